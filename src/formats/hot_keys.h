// The hot-key table: which prompts carry hot keys, and how many.
#pragma once

#include <array>
#include <cstdint>
#include <string>

// The keys of every prompt number up to the highest that takes any, one
// entry each (hot_keys.cc).
extern const std::array<uint8_t, 655> kKeysByPrompt;

// The number of hot keys that prompt `promptNumber` carries: 0, 1, 2, 3, 4
// or 6. Depends on the number alone.
inline int ExpectedKeys(uint16_t promptNumber) {
  return promptNumber < kKeysByPrompt.size() ? kKeysByPrompt[promptNumber] : 0;
}

// The keys that stand in for those of a keyed prompt stored without any:
// `keyCount` asterisks and one blank.
std::string PlaceholderKeys(int keyCount);

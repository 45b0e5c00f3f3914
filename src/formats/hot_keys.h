// The hot-key table: which prompts carry hot keys, and how many.
#pragma once

#include <cstdint>
#include <string>

// The number of hot keys that prompt `promptNumber` carries: 0, 1, 2, 3, 4
// or 6. Depends on the number alone.
int ExpectedKeys(uint16_t promptNumber);

// The keys that stand in for those of a keyed prompt stored without any:
// `keyCount` asterisks and one blank.
std::string PlaceholderKeys(int keyCount);

#include "formats/hot_keys.h"

#include <array>
#include <cstddef>

namespace {

struct KeyRange {
  uint16_t first;
  uint16_t last;
  uint8_t keys;
};

// The prompts that RemoteAccess 2.x itself reads with hot keys, and how
// many keys each takes. The board fixes these numbers, not the file: a
// language file stores a prompt's keys but not their count, so the table
// is the board's, written out here. Every other prompt takes none.
constexpr std::array<KeyRange, 23> kKeyRanges = {{
    {1, 2, 1},     {57, 57, 1},   {68, 68, 3},   {115, 115, 3}, {199, 199, 4},
    {264, 268, 1}, {289, 297, 1}, {326, 326, 2}, {327, 327, 1}, {409, 410, 1},
    {424, 431, 1}, {445, 452, 1}, {459, 459, 1}, {462, 465, 1}, {561, 569, 1},
    {603, 603, 6}, {608, 608, 3}, {610, 610, 3}, {612, 612, 3}, {622, 622, 6},
    {627, 627, 2}, {631, 631, 3}, {654, 654, 2},
}};

constexpr size_t kTableSize = kKeyRanges.back().last + 1;
static_assert(kTableSize == 655, "hot_keys.h declares the table's size");

// The ranges spread out into one entry per prompt number, so that a lookup
// is an index instead of a search.
constexpr std::array<uint8_t, kTableSize> SpreadRanges() noexcept {
  std::array<uint8_t, kTableSize> table{};
  for (const KeyRange& range : kKeyRanges) {
    for (size_t prompt = range.first; prompt <= range.last; ++prompt) table[prompt] = range.keys;
  }
  return table;
}

}  // namespace

constinit const std::array<uint8_t, 655> kKeysByPrompt = SpreadRanges();

std::string PlaceholderKeys(int keyCount) {
  return std::string(static_cast<size_t>(keyCount), '*') + ' ';
}

#include "formats/hot_keys.h"

#include <array>

namespace {

struct KeyRange {
  uint16_t first;
  uint16_t last;
  int keys;
};

// Every prompt number that carries hot keys; all others carry none.
constexpr std::array<KeyRange, 23> kKeyRanges = {{
    {1, 2, 1},     {57, 57, 1},   {68, 68, 3},   {115, 115, 3}, {199, 199, 4},
    {264, 268, 1}, {289, 297, 1}, {326, 326, 2}, {327, 327, 1}, {409, 410, 1},
    {424, 431, 1}, {445, 452, 1}, {459, 459, 1}, {462, 465, 1}, {561, 569, 1},
    {603, 603, 6}, {608, 608, 3}, {610, 610, 3}, {612, 612, 3}, {622, 622, 6},
    {627, 627, 2}, {631, 631, 3}, {654, 654, 2},
}};

}  // namespace

int ExpectedKeys(uint16_t promptNumber) {
  for (const KeyRange& range : kKeyRanges) {
    if (promptNumber >= range.first && promptNumber <= range.last) return range.keys;
  }
  return 0;
}

std::string PlaceholderKeys(int keyCount) {
  return std::string(static_cast<size_t>(keyCount), '*') + ' ';
}

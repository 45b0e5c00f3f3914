/*
 * Checks the lookup from a 16-bit prompt number to the count of keys it takes, and the asterisk
 * text built for a count. The lookup is sampled at the edges of its ranges, then compared with a
 * second table over all numbers, so a changed entry fails until both agree.
 */
#include "formats/hot_keys.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(ExpectedKeysTest, RangeEndsAndNeighbours) {
  // Numbers just outside a range catch off-by-one bounds: 263 and 269 take none, while 264 and 268
  // take one.
  struct Row { uint16_t prompt; int keys; } rows[] = {
      {0, 0},   {1, 1},   {2, 1},   {3, 0},   {56, 0},  {57, 1},  {58, 0},
      {68, 3},  {115, 3}, {199, 4}, {263, 0}, {264, 1}, {268, 1}, {269, 0},
      {288, 0}, {289, 1}, {297, 1}, {298, 0}, {326, 2}, {327, 1}, {328, 0},
      {408, 0}, {409, 1}, {410, 1}, {411, 0}, {424, 1}, {431, 1}, {432, 0},
      {445, 1}, {452, 1}, {459, 1}, {461, 0}, {462, 1}, {465, 1}, {466, 0},
      {560, 0}, {561, 1}, {569, 1}, {570, 0}, {603, 6}, {608, 3}, {609, 0},
      {610, 3}, {612, 3}, {622, 6}, {627, 2}, {631, 3}, {654, 2}, {655, 0},
      {65535, 0},
  };
  for (const Row& row : rows) EXPECT_EQ(row.keys, ExpectedKeys(row.prompt)) << row.prompt;
}

// The whole table, written out here prompt by prompt: every number from 0
// to 65535 takes the keys listed, and every number not listed takes none.
TEST(ExpectedKeysTest, EveryPromptNumber) {
  struct Listed { uint16_t first; uint16_t last; int keys; } listed[] = {
      {1, 2, 1},     {57, 57, 1},   {68, 68, 3},   {115, 115, 3}, {199, 199, 4},
      {264, 268, 1}, {289, 297, 1}, {326, 326, 2}, {327, 327, 1}, {409, 410, 1},
      {424, 431, 1}, {445, 452, 1}, {459, 459, 1}, {462, 465, 1}, {561, 569, 1},
      {603, 603, 6}, {608, 608, 3}, {610, 610, 3}, {612, 612, 3}, {622, 622, 6},
      {627, 627, 2}, {631, 631, 3}, {654, 654, 2},
  };
  std::vector<int> keys(65536, 0);
  for (const Listed& row : listed) {
    for (uint32_t prompt = row.first; prompt <= row.last; ++prompt) keys[prompt] = row.keys;
  }
  // The counter is wider than a prompt number because a uint16_t would wrap from 65535 to 0 and
  // never end the loop.
  for (uint32_t prompt = 0; prompt <= 65535; ++prompt) {
    // ASSERT stops at the first mismatch, so one wrong range doesn't report every number in it.
    ASSERT_EQ(keys[prompt], ExpectedKeys(static_cast<uint16_t>(prompt))) << prompt;
  }
}

TEST(PlaceholderKeysTest, AsterisksAndABlank) {
  // The blank comes on top of the count: one key gives two characters.
  EXPECT_EQ("* ", PlaceholderKeys(1));
  EXPECT_EQ("*** ", PlaceholderKeys(3));
  EXPECT_EQ("****** ", PlaceholderKeys(6));
}

}  // namespace

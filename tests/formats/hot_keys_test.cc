#include "formats/hot_keys.h"

#include <gtest/gtest.h>

namespace {

TEST(ExpectedKeysTest, RangeEndsAndNeighbours) {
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

TEST(ExpectedKeysTest, Totals) {
  int keyed = 0;
  int single = 0;
  int byCount[8] = {};
  for (uint32_t prompt = 0; prompt <= 65535; ++prompt) {
    int keys = ExpectedKeys(static_cast<uint16_t>(prompt));
    ASSERT_LE(keys, 6);
    ++byCount[keys];
    if (keys > 0) ++keyed;
    if (keys == 1) ++single;
  }
  EXPECT_EQ(62, keyed);
  EXPECT_EQ(50, single);
  EXPECT_EQ(3, byCount[2]);
  EXPECT_EQ(6, byCount[3]);
  EXPECT_EQ(1, byCount[4]);
  EXPECT_EQ(0, byCount[5]);
  EXPECT_EQ(2, byCount[6]);
}

TEST(PlaceholderKeysTest, AsterisksAndABlank) {
  EXPECT_EQ("* ", PlaceholderKeys(1));
  EXPECT_EQ("*** ", PlaceholderKeys(3));
  EXPECT_EQ("****** ", PlaceholderKeys(6));
}

}  // namespace

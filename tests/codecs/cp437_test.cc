#include "codecs/cp437.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Cp437Test, EveryByteRoundTripsThroughItsCharacter) {
  for (int byte = 0; byte < 256; ++byte) {
    const char32_t character = Cp437ToUnicode(static_cast<uint8_t>(byte));
    EXPECT_EQ(byte, UnicodeToCp437(character)) << byte;
    std::string utf8;
    AppendUtf8(utf8, character);
    char32_t decoded = 0;
    EXPECT_EQ(utf8.size(), DecodeUtf8(utf8, 0, decoded)) << byte;
    EXPECT_EQ(character, decoded) << byte;
  }
}

TEST(Cp437Test, Characters) {
  struct Row { char32_t character; int byte; } rows[] = {
      {U'A', 0x41},
      {U'\t', 0x09},     // a control stays the same byte
      {U'░', 0xB0},
      {U'ü', 0x81},
      {U'█', 0xDB},
      {U'\u00A0', 0xFF},  // no-break space
      {U'À', -1},        // CP437 has no capital A with grave
      {U'’', -1},        // nor a curly apostrophe
      {U'\uFFFD', -1},    // nor the replacement character
      {U'☺', -1},        // the PC's picture for 0x01 is not mapped onto the control
      {U'⌂', -1},        // nor the one for 0x7F
  };
  for (const Row& row : rows) EXPECT_EQ(row.byte, UnicodeToCp437(row.character)) << uint32_t{row.character};
}

TEST(Utf8Test, Decoding) {
  struct Row { std::string bytes; size_t length; char32_t character; } rows[] = {
      {"A", 1, U'A'},
      {"\xC3\xBC", 2, U'ü'},
      {"\xE2\x96\x91", 3, U'░'},
      {"\xF0\x9F\x98\x80", 4, U'\U0001F600'},
      {"\xEF\xBF\xBD", 3, U'\uFFFD'},
      {"\xB0", 0, 0},              // a continuation byte alone: a CP437 light shade
      {"\xC3", 0, 0},              // cut short
      {"\xC3" "A", 0, 0},          // a lead without its continuation
      {"\xC0\xAF", 0, 0},          // overlong "/"
      {"\xE0\x80\xAF", 0, 0},      // overlong
      {"\xED\xA0\x80", 0, 0},      // a surrogate
      {"\xF4\x90\x80\x80", 0, 0},  // beyond U+10FFFF
      {"\xFF", 0, 0},              // never in UTF-8
  };
  for (const Row& row : rows) {
    char32_t character = 0;
    EXPECT_EQ(row.length, DecodeUtf8(row.bytes, 0, character)) << row.bytes;
    if (row.length > 0) {
      EXPECT_EQ(row.character, character) << row.bytes;
    }
  }
  char32_t character = 0;
  EXPECT_EQ(0u, DecodeUtf8("ab", 2, character));  // nothing left
}

TEST(Utf8Test, WholeTexts) {
  struct Row {
    std::string text;
    bool valid;
    bool multibyte;
    std::string cp437;  // what Utf8ToCp437 gives, a column for each character
    bool converts;
    size_t faultIndex;  // in characters
    uint32_t replacements;
  } rows[] = {
      {"LINES=3", true, false, "LINES=3", true, 0, 0},
      {"1:Y\xE2\x96\x91\xE2\x96\x91: \xC3\xBC", true, true, "1:Y\xB0\xB0: \x81", true, 0, 0},
      {"a\xC3\x80" "b", true, true, "a?b", false, 1, 0},    // capital A with grave: no CP437 byte
      {"ab\xE2\x80\x99", true, true, "ab?", false, 2, 0},  // a curly apostrophe
      {"x\xB0y", false, false, "x\xB0y", false, 1, 0},      // a CP437 light shade is not UTF-8
      {"\xC3\xBCz\xFF", false, true, "\x81z\xFF", false, 2, 0},
      {"\xEF\xBF\xBD-\xEF\xBF\xBD", true, true, "?-?", false, 0, 2},  // U+FFFD, an editor's lost byte
  };
  for (const Row& row : rows) {
    Utf8Count count;
    CountUtf8(row.text, count);
    EXPECT_EQ(row.valid, count.invalid == 0) << row.text;
    EXPECT_EQ(row.valid, IsValidUtf8(row.text)) << row.text;
    EXPECT_EQ(row.multibyte, count.multibyte > 0) << row.text;
    std::string out;
    Utf8Faults faults;
    Utf8ToCp437(row.text, out, faults);
    EXPECT_EQ(row.converts, !faults.found) << row.text;
    EXPECT_EQ(row.cp437, out) << row.text;
    EXPECT_EQ(row.replacements, faults.replacements) << row.text;
    if (!row.converts) {
      EXPECT_EQ(row.faultIndex, faults.first.index) << row.text;
    }
  }
  Utf8Faults character;
  std::string out;
  Utf8ToCp437("\xE2\x80\x99", out, character);
  ASSERT_TRUE(character.found);
  EXPECT_FALSE(character.first.invalid);
  EXPECT_EQ(U'\u2019', character.first.character);
  Utf8Faults byte;
  Utf8ToCp437("\xB0", out, byte);
  ASSERT_TRUE(byte.found);
  EXPECT_TRUE(byte.first.invalid);
  EXPECT_EQ(0xB0, byte.first.byte);
  EXPECT_EQ(0u, byte.first.index);  // counted from where this text began in `out`
}

TEST(Utf8Test, Cp437ToUtf8GivesEveryCharacter) {
  std::string out;
  Cp437ToUtf8("A\xB0\x81", out);
  EXPECT_EQ("A\xE2\x96\x91\xC3\xBC", out);
}

}  // namespace

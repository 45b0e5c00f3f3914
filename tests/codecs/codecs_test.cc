#include "codecs/codecs.h"
#include "codecs/byte_scan.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

TEST(UpperCaseTest, OnlyAsciiLettersChange) {
  EXPECT_EQ("ENGLISH.DAT", UpperCase("english.DaT"));
  EXPECT_EQ("C:\\RA\\LANG", UpperCase("c:\\ra\\lang"));
  EXPECT_EQ("\x84\x94\x81{`@[", UpperCase("\x84\x94\x81{`@["));  // code-page letters stay
  EXPECT_EQ("", UpperCase(""));
}

TEST(FormatDecimalTest, Table) {
  struct Row { int32_t value; const char* text; } rows[] = {
      {0, "0"}, {650, "650"}, {65535, "65535"}, {-1, "-1"},
      {2147483647, "2147483647"}, {INT32_MIN, "-2147483648"},
  };
  for (const Row& row : rows) EXPECT_EQ(row.text, FormatDecimal(row.value)) << row.value;
}

TEST(PaddedDecimalTest, Table) {
  struct Row { uint32_t value; size_t digits; const char* text; } rows[] = {
      {0, 3, "000"},   {7, 3, "007"},     {42, 3, "042"},     {999, 3, "999"},
      {1000, 3, "1000"}, {65535, 3, "65535"},  // never cut: the digits it needs
      {0, 1, "0"},     {5, 0, "5"},       {4294967295u, 1, "4294967295"}, {12, 6, "000012"},
  };
  for (const Row& row : rows) EXPECT_EQ(row.text, PaddedDecimal(row.value, row.digits)) << row.value;
}

TEST(QuoteTextTest, ControlBytesAsTheirHexAndACut) {
  struct Row { std::string text; size_t longest; std::string quoted; } rows[] = {
      {"COUNT=3", SIZE_MAX, "\"COUNT=3\""},
      {"", SIZE_MAX, "\"\""},
      {std::string("a\0\x01\x1F\x7F$\x80\xFF", 8), SIZE_MAX, "\"a$00$01$1F$7F$\x80\xFF\""},
      {"\x1B[0m", SIZE_MAX, "\"$1B[0m\""},
      {"abcdef", 4, "\"abcd...\""},
      {"abcd", 4, "\"abcd\""},
  };
  for (const Row& row : rows) EXPECT_EQ(row.quoted, QuoteText(row.text, row.longest));
}

TEST(HexByteTest, Table) {
  struct Row { uint8_t value; const char* text; } rows[] = {
      {0x00, "00"}, {0x0F, "0F"}, {0xA0, "A0"}, {0xAB, "AB"}, {0xFF, "FF"},
  };
  for (const Row& row : rows) EXPECT_EQ(row.text, HexByte(row.value)) << int{row.value};
}

TEST(ParseHexPairTest, Table) {
  struct Row { const char* pair; bool valid; uint8_t value; } rows[] = {
      {"1F", true, 0x1F}, {"0E", true, 0x0E}, {"0A", true, 0x0A}, {"ff", true, 0xFF},
      {"0e", true, 0x0E},   // lower case is as good as upper
      {"aB", true, 0xAB},   // and they mix
      {"ZZ", false, 0},     // not hex at all
      {"g0", false, 0},     // first not hex
      {"0.", false, 0},     // second not hex
      {"$4", false, 0},     // "$" is not a digit
      {" 7", false, 0},     // nor is a blank
  };
  for (const Row& row : rows) {
    uint8_t value = 0;
    EXPECT_EQ(row.valid, ParseHexPair(row.pair[0], row.pair[1], value)) << row.pair;
    EXPECT_EQ(row.value, value) << row.pair;
  }
}

TEST(EscapeTextTest, Table) {
  struct Row { std::string text; std::string escaped; } rows[] = {
      {"", ""},
      {"a$b", "a$24b"},
      {"\r\n", "$0D$0A"},
      {std::string("\x00\x01\x20\x24\x7F\x80\xFF", 7), std::string("\x00$01 $24$7F\x80\xFF", 13)},
      {"\x1A\x1B\x1F", "$1A$1B$1F"},
      {"\xB0 ", "\xB0 "},  // filler and blank are never escaped
  };
  for (const Row& row : rows) EXPECT_EQ(row.escaped, EscapeText(row.text));
}

TEST(EscapeTextTest, NeverCuts) {
  std::string plain(255, 'A');
  EXPECT_EQ(plain, EscapeText(plain));
  EXPECT_EQ(765u, EscapeText(std::string(255, '\x01')).size());
  std::string tail = std::string(253, 'A') + "\x01" + "B";
  EXPECT_EQ(std::string(253, 'A') + "$01B", EscapeText(tail));
}

TEST(UnescapeTextTest, Table) {
  struct Row { std::string text; std::string plain; } rows[] = {
      {"", ""},
      {"A", "A"},
      {"$41$42", "AB"},
      {"A$41B", "AAB"},
      {"x$00y", std::string("x\0y", 3)},
      {"$2441", "$41"},      // a decoded byte is not looked at again
      {"$24$24", "$$"},
      {"$1b", "\x1B"},       // either case
      {"$1B", "\x1B"},
      {"$ZZ", "$ZZ"},        // not hex: a literal "$"
      {"$$41", "$A"},        // the first "$" escapes nothing, the second does
      {"$0.25", "$0.25"},    // a price
      {"US$1 per", "US$1 per"},
      {"$", "$"},            // a short "$" stays as it stands
      {"ab$", "ab$"},
      {"$4", "$4"},          // with its one follower
      {"x$0D$", "x\r$"},
  };
  for (const Row& row : rows) EXPECT_EQ(row.plain, UnescapeText(row.text)) << row.text;
  std::string long255(255, 'q');
  EXPECT_EQ(long255, UnescapeText(long255));
}

TEST(EscapeTextTest, UnescapeGivesBackEveryByte) {
  for (int byte = 0; byte < 256; ++byte) {
    std::string text(1, static_cast<char>(byte));
    EXPECT_EQ(text, UnescapeText(EscapeText(text))) << byte;
  }
  std::mt19937 random(20261222);
  for (int round = 0; round < 2000; ++round) {
    std::string text(random() % 256, '\0');
    for (char& c : text) c = static_cast<char>(random());
    ASSERT_EQ(text, UnescapeText(EscapeText(text)));
  }
}

TEST(ParseIntegerTest, Table) {
  struct Row { std::string text; bool valid; int32_t value; } rows[] = {
      {"12", true, 12},
      {" 12", true, 12},
      {"   650", true, 650},
      {"012", true, 12},
      {"+12", true, 12},
      {"-12", true, -12},
      {"$0C", true, 12},
      {"$1f", true, 31},
      {"$1F", true, 31},
      {"-$10", true, -16},
      {"$28A", true, 650},
      {"2147483647", true, 2147483647},
      {"-2147483648", true, INT32_MIN},
      {"$FFFFFFFF", true, -1},
      {"$0FFFFFFFF", true, -1},
      {"$80000000", true, INT32_MIN},
      {"0000000000000001", true, 1},
      {"12 ", false, 0},          // a trailing blank
      {"", false, 0},             // nothing at all
      {"   ", false, 0},          // blanks only
      {"$", false, 0},            // "$" without digits
      {"+", false, 0},            // a sign alone
      {"-", false, 0},            // a sign alone
      {"1e3", false, 0},          // a letter after the digits
      {"- 1", false, 0},          // a blank after the sign
      {"$-1", false, 0},          // a sign after the "$"
      {"+-1", false, 0},          // a second sign
      {"2147483648", false, 0},   // one above the range
      {"-2147483649", false, 0},  // one below the range
      {"$100000000", false, 0},   // nine significant hex digits
      {"\t1", false, 0},          // a tab is not a blank
      {"$G", false, 0},           // not a hex digit
      {"1:", false, 0},           // something after the digits
  };
  for (const Row& row : rows) {
    ParsedInteger parsed = ParseInteger(row.text);
    EXPECT_EQ(row.valid, parsed.valid) << row.text;
    EXPECT_EQ(row.value, parsed.value) << row.text;
  }
}

// The block scans must find what a byte-by-byte look finds: every byte
// value, at every place in runs of every length around the 8- and 16-byte
// blocks, with a second candidate after it that must not win.
// Both scans find the byte a bytewise look finds, for every length that
// takes the blocks, the words and their overlapping last ones, and every
// place of it; the copying one copies every byte before it.
TEST(FirstBelowSpaceOrTest, AgreesWithBytewiseLook) {
  for (size_t size = 0; size <= 40; ++size) {
    for (size_t at = 0; at < size; ++at) {
      for (int value = 0; value < 256; ++value) {
        std::string run(size, 'A');
        run[at] = static_cast<char>(value);
        if (at + 1 < size) run[size - 1] = '\x01';
        size_t expected = size;
        for (size_t i = 0; i < size; ++i) {
          const uint8_t byte = static_cast<uint8_t>(run[i]);
          if (byte < 0x20 || byte == '$' || byte == 0x7F) { expected = i; break; }
        }
        ASSERT_EQ(expected, FirstBelowSpaceOr(run.data(), size, '$', 0x7F)) << size << " " << at << " " << value;
        std::string copy(size, '?');
        ASSERT_EQ(expected, CopyUpToBelowSpaceOr(copy.data(), run.data(), size, '$', 0x7F)) << size << " " << at;
        ASSERT_EQ(run.substr(0, expected), copy.substr(0, expected)) << size << " " << at << " " << value;
      }
    }
  }
  EXPECT_EQ(0u, FirstBelowSpaceOr("", 0, 0, 0));
}

}  // namespace

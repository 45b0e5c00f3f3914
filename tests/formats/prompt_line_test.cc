#include "formats/prompt_line.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string F(int count) { return std::string(static_cast<size_t>(count), '\xB0'); }

// Record -> line, as Decompile writes it.
TEST(AppendPromptLineTest, GoldenLines) {
  struct Row { uint16_t prompt; std::string record; std::string line; } rows[] = {
      {1, "\x0EY More?\xFF", "001 0E 1:Y" + F(5) + ": More?"},
      {68, "\x0EYNQ OK\xFF", "068 0E 3:YNQ" + F(3) + ": OK"},
      {5, "\x07Hi\r\n", "005 07 0:" + F(6) + ": Hi$0D$0A"},
      {603, "\x0E\xFF", "603 0E 6:******: "},                        // bare keyed: placeholders
      {1, "\x0E\xFF", "001 0E 1:*" + F(5) + ": "},
      {3, "\x0E\xFF", "003 0E -1:" + F(5) + ": "},                    // no keys expected, no space
      {3, "\x0E" "abc\xFF", "003 0E -1:" + F(5) + ": abc"},           // keyed without a space
      {3, "\x0E a b\xFF", "003 0E 0:" + F(6) + ": a b"},              // keyed, begins with a space
      {3, "\x0E" "ABCDEFG x\xFF", "003 0E 7:ABCDEF: x"},              // seventh key cut off
      {3, "\x0E" "ABCDEFGHIJ x\xFF", "003 0E 10:ABCDE: x"},
      {1, "\x0EHello", "001 0E 0:" + F(6) + ": Hello"},               // keyed prompt, plain record
      {1, "\x0EYN go\xFF", "001 0E 2:YN" + F(4) + ": go"},            // more keys than expected
      {7, "\x07", "007 07 0:" + F(6) + ": "},                         // colour alone
      {7, "", "007 00 0:" + F(6) + ": "},                             // no bytes at all
      {1, "\x0E$ x\xFF", "001 0E 1:$24" + F(5) + ": x"},              // a key that needs escaping
      {1000, "\x07x", "1000 07 0:" + F(6) + ": x"},                  // the digits it needs
      {7, "\x07Password: ", "007 07 0:" + F(6) + ": Password:$20"},  // a final blank that survives
      {9, std::string("\x07" "a\0b", 4), std::string("009 07 0:") + F(6) + ": a" + '\0' + "b"},
      {999, "\x07x", "999 07 0:" + F(6) + ": x"},
      {32000, "\x07x", "32000 07 0:" + F(6) + ": x"},                // the columns shift along
      {65535, "\x07x", "65535 07 0:" + F(6) + ": x"},
      {5, "\x07Hi  ", "005 07 0:" + F(6) + ": Hi $20"},               // only the last blank escaped
      {5, "\x07 ", "005 07 0:" + F(6) + ": $20"},
      {5, "\x07\r\n ", "005 07 0:" + F(6) + ": $0D$0A$20"},
  };
  for (const Row& row : rows) {
    std::string line = "kept: ";
    AppendPromptLine(line, row.prompt, row.record);
    EXPECT_EQ("kept: " + row.line, line) << row.prompt;
  }
}

// Line -> record, as Compile reads it.
TEST(ParsePromptLineTest, GoldenRecords) {
  struct Row { uint16_t prompt; std::string line; std::string record; } rows[] = {
      {1, "001 0E 1:Y" + F(5) + ": More?", "\x0EY More?\xFF"},
      {68, "068 0E 3:YNQ" + F(3) + ": OK", "\x0EYNQ OK\xFF"},
      {5, "005 07 0:" + F(6) + ": Hi$0D$0A", "\x07Hi\r\n"},
      {603, "603 0E 6:******: ", "\x0E****** \xFF"},
      {1, "001 0E 1:$24: x", "\x0E$ x\xFF"},
      {12, "012 07 0:" + F(6) + ": x", "\x07x"},
      {12, " 12 07 0:" + F(6) + ": x", "\x07x"},
      {12, "+12 07 0:" + F(6) + ": x", "\x07x"},
      {12, "$0C 07 0:" + F(6) + ": x", "\x07x"},
      {1000, "1000 07 0:" + F(6) + ": x", "\x07x"},                   // the columns shift by one
      {5, "005 0e 0:" + F(6) + ": x", "\x0Ex"},                       // hex digits in either case
      {5, "005 07 0:" + F(6) + ": $1b$0.25 US$1", "\x07\x1B$0.25 US$1"},
      {5, "005 07 1:Q" + F(5) + ": x", "\x07x"},                      // keys on a keyless prompt dropped
      {5, "005 07", "\x07"},                                           // keyless, ends before its text
      {5, "005 07 0:", "\x07"},
      {5, "005 07 0:" + F(6), "\x07"},
      {5, "005 07 0:" + F(6) + ":", "\x07"},                           // the blank of ": " stripped
      {1, "001 0E 1:Y" + F(5) + ":", "\x0EY \xFF"},                   // likewise, with keys
      {1, "001 0E 1:" + F(2) + "Y" + F(2) + ": t", "\x0EY t\xFF"},      // filler dropped anywhere
      {1, "001 0E 1: Y    : t", "\x0EY t\xFF"},                       // and blanks, as filler
      {5, "005 07 0:" + F(6) + ": a\tb", "\x07" "a\tb"},               // a raw tab kept, with a warning
  };
  PromptLine parsed;  // one for all rows, as Compile reuses it
  for (const Row& row : rows) {
    EXPECT_TRUE(ParsePromptLine(row.prompt, row.line, parsed)) << row.line << ": " << parsed.error.message;
    EXPECT_EQ(row.record, parsed.record) << row.line;
  }
  EXPECT_TRUE(parsed.warned);
  EXPECT_EQ(19u, parsed.warning.column);
  EXPECT_EQ("prompt 5: a raw control byte (TAB, $09) in the text is kept as it stands; write it as $09 "
            "to make it visible",
            parsed.warning.message);
}

TEST(ParsePromptLineTest, MalformedLines) {
  struct Row { uint16_t prompt; std::string line; uint32_t column; std::string message; } rows[] = {
      // "12 " has a trailing blank: the columns shifted.
      {12, "12  07 0:" + F(6) + ": x", 1, "expected prompt 12 in columns 1 to 3, found \"12 \""},
      {12, "013 07 0:" + F(6) + ": x", 1, "expected prompt 12, found 13 (a line deleted or moved?)"},
      {12, "011 07 0:" + F(6) + ": x", 1, "expected prompt 12, found 11 (a line repeated or moved?)"},
      {12, "", 1, "expected prompt 12, found an empty line (empty lines may only follow the last prompt)"},
      {12, "garbage", 1, "expected prompt 12 in columns 1 to 3, found \"garbage\""},
      // Prompt 1000 in the three digits that could not hold it.
      {1000, "100 07 0:" + F(6) + ": x", 1,
       "expected prompt 1000 in columns 1 to 4, found \"100 \" (prompt numbers from 1000 up take all their digits)"},
      {12, "012 0", 5, "prompt 12: the line ends before its colour, two hex digits at columns 5 and 6"},
      {12, "012", 4, "prompt 12: the line ends before its colour, two hex digits at columns 5 and 6"},
      {5, "005 0G 0:" + F(6) + ": x", 5, "prompt 5: expected the colour as two hex digits, found \"0G\""},
      {1, "001 0E", 7, "prompt 1 takes 1 key: the line ends before its key count"},
      {1, "001 0E 2:YN" + F(4) + ": x", 8, "prompt 1 takes 1 key: expected the figure 1, found \"2\""},
      {1, "001 0E x:Y" + F(5) + ": x", 8, "prompt 1 takes 1 key: expected the figure 1, found \"x\""},
      {1, "001 0E 1:", 10, "prompt 1 takes 1 key: the line ends before them"},
      {1, "001 0E 1:YN" + F(4) + ": go", 10, "prompt 1 takes 1 key, found 2 (\"YN\")"},
      {326, "326 0E 2:JNA" + F(3) + ": x", 10, "prompt 326 takes 2 keys, found 3 (\"JNA\")"},
      {326, "326 0E 2:" + F(6) + ": x", 10, "prompt 326 takes 2 keys, found none"},
      {1, "001 0E 1:" + std::string(20, 'K') + ": t", 10,
       "prompt 1 takes 1 key, found 20 (\"" + std::string(20, 'K') + "\")"},
      {1, "001 0E 1:Y more", 10, "prompt 1: the keys column does not end in \": \""},
      // The blank after the keys column's colon dropped: the text would be lost.
      {326, "326 0E 2:JN" + F(4) + ":Use this", 10,
       "prompt 326: the keys column does not end in \": \" (a blank missing after the colon at column 16?)"},
      {1, "001 0E 1:Y\t" + F(4) + ": x", 11, "prompt 1: a raw control byte (TAB, $09) among the keys; write it as $09"},
      {3, "003 07 junk here!Hi", 16,
       "prompt 3 takes no keys: expected \": \" at columns 16 and 17, found \"e!\" (the columns shifted: a filler "
       "dropped or added, or a character of more than one byte?)"},
      {5, "005 07 0:" + F(7) + ": x", 16,
       "prompt 5 takes no keys: expected \": \" at columns 16 and 17, found \"\xB0:\" (the columns shifted: a "
       "filler dropped or added, or a character of more than one byte?)"},
      {1, "001 0E 1:Y" + F(5) + ": " + std::string(252, 'x'), 18,
       "prompt 1 holds 256 bytes; colour, keys and text may hold 255 at most"},
      {5, "005 07 0:" + F(6) + ": " + std::string(255, 'x'), 18,
       "prompt 5 holds 256 bytes; colour, keys and text may hold 255 at most"},
  };
  PromptLine parsed;
  for (const Row& row : rows) {
    EXPECT_FALSE(ParsePromptLine(row.prompt, row.line, parsed)) << row.line;
    EXPECT_EQ(row.column, parsed.error.column) << row.line;
    EXPECT_EQ(row.message, parsed.error.message) << row.line;
  }
  EXPECT_TRUE(ParsePromptLine(5, "005 07 0:" + F(6) + ": " + std::string(254, 'x'), parsed));
}

TEST(ParseLinesLineTest, Table) {
  const std::string range = "LINES= takes the number of prompts, from 0 to 65535, found ";
  struct Row { const char* line; bool valid; uint16_t count; uint32_t column; std::string message; } rows[] = {
      {"LINES=650", true, 650, 0, ""},
      {"lines=650", true, 650, 0, ""},
      {"LINES=   650", true, 650, 0, ""},
      {"LINES=$28a", true, 650, 0, ""},
      {"LINES=0", true, 0, 0, ""},
      {"LINES=65535", true, 65535, 0, ""},
      {"LINES=65536", false, 0, 7, range + "65536"},  // more than a file can count
      {"LINES=-1", false, 0, 7, range + "-1"},
      {"LINES=650 ", false, 0, 7, range + "\"650 \""},  // something after the number
      {"LINES=", false, 0, 7, range + "\"\""},          // no number
      // The first six characters are " LINES".
      {" LINES=650", false, 0, 1, "expected \"LINES=\" and the number of prompts, found \" LINES=650\""},
      {"COUNT=650", false, 0, 1, "expected \"LINES=\" and the number of prompts, found \"COUNT=650\""},
      {"", false, 0, 1, "expected \"LINES=\" and the number of prompts, found an empty line"},
  };
  for (const Row& row : rows) {
    uint16_t count = 0;
    LineFinding error;
    EXPECT_EQ(row.valid, ParseLinesLine(row.line, count, error)) << row.line;
    EXPECT_EQ(row.count, count) << row.line;
    EXPECT_EQ(row.column, error.column) << row.line;
    EXPECT_EQ(row.message, error.message) << row.line;
  }
}

}  // namespace

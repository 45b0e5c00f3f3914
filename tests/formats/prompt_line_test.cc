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
      {1, "001 0E 1:Y" + F(5) + ": a\xFF", "\x0EY a\xFF\xFF"},          // 0xFF ends a text with keys
      {5, "005 07 0:" + F(6) + ": a\xFF" "b", "\x07" "a\xFF" "b"},        // and stands inside one without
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

// A line that fits may still not say what was meant: a text gives one
// warning at most, that of its leftmost such place, in characters.
TEST(ParsePromptLineTest, OneWarningWhereATextMayNotSayWhatWasMeant) {
  const std::string k = "005 07 0:" + F(6) + ": ";  // the text begins at column 18
  const std::string dollar = ", not a dollar sign and two characters; write $24 for a literal $ ";
  const std::string utf8 = "? the line was typed as UTF-8 into a CP437 file";
  const std::string latin1 = "? the line was typed in Latin-1 or Windows-1252 into a CP437 file";
  const std::string ansi = " in Windows-1252; the line was typed in Windows-1252 (ANSI) into a CP437 file: write ";
  struct Row { std::string line; uint32_t column; std::string message; } rows[] = {
      {k + "$10 per year, $25 for life", 18, "prompt 5: $10 gives the control byte DLE, $10" + dollar + "(\"$2410\")"},
      {k + "Only $25 for life", 23, "prompt 5: $25 gives \"%\"" + dollar + "(\"$2425\")"},
      {k + "Cost: $19.95", 24, "prompt 5: $19 gives the control byte EM, $19" + dollar + "(\"$2419\")"},
      {k + "$20 per month", 18, "prompt 5: $20 gives \" \"" + dollar + "(\"$2420\")"},
      {"001 0E 1:Y" + F(5) + ": $25", 18, "prompt 1: $25 gives \"%\"" + dollar + "(\"$2425\")"},
      {k + "M\xC3\xBCller", 19,
       "prompt 5: the bytes $C3 $BC between letters (\"\xE2\x94\x9C\xE2\x95\x9D\") are \xC3\xBC in UTF-8; did you mean "
       "\xC3\xBC (CP437's \xC3\xBC is $81)" + utf8},
      {k + "It\xE2\x80\x99s", 20,
       "prompt 5: the bytes $E2 $80 $99 between letters (\"\xCE\x93\xC3\x87\xC3\x96\") are \xE2\x80\x99 in UTF-8; did "
       "you mean \xE2\x80\x99 (CP437 has no \xE2\x80\x99)" + utf8},
      {k + "J\xF6rg", 19,
       "prompt 5: byte $F6 between letters (\"\xC3\xB7\") is \xC3\xB6 in Latin-1 and Windows-1252; did you mean "
       "\xC3\xB6 (CP437's \xC3\xB6 is $94)" + latin1},
      {k + "M\xFCller", 19,
       "prompt 5: byte $FC between letters (\"\xE2\x81\xBF\") is \xC3\xBC in Latin-1 and Windows-1252; did you mean "
       "\xC3\xBC (CP437's \xC3\xBC is $81)" + latin1},
      {k + "J\xE4ger", 19,
       "prompt 5: byte $E4 between letters (\"\xCE\xA3\") is \xC3\xA4 in Latin-1 and Windows-1252; did you mean "
       "\xC3\xA4 (CP437's \xC3\xA4 is $84)" + latin1},
      {k + "It\x92s", 20, "prompt 5: byte $92 (\"\xC3\x86\") is \xE2\x80\x99" + ansi + "' instead"},
      {k + "Say \x93hi\x94 now", 22,
       "prompt 5: bytes $93 and $94 (\"\xC3\xB4\", \"\xC3\xB6\") are \xE2\x80\x9C and \xE2\x80\x9D" + ansi + "\" instead"},
      {k + "Mot de passe\xA0:", 30, "prompt 5: byte $A0 (\"\xC3\xA1\") is a no-break space" + ansi + "a blank instead"},
      // The leftmost place gives the warning.
      {k + "M\xC3\xBCller\t", 19,
       "prompt 5: the bytes $C3 $BC between letters (\"\xE2\x94\x9C\xE2\x95\x9D\") are \xC3\xBC in UTF-8; did you mean "
       "\xC3\xBC (CP437's \xC3\xBC is $81)" + utf8},
      {k + "a\t$25", 19,
       "prompt 5: a raw control byte (TAB, $09) in the text is kept as it stands; write it as $09 to make it visible"},
      // What Decompile writes, and what CP437 texts hold as they are meant.
      {k + "Name:$20", 0, ""},
      {k + "Name: $20$20", 0, ""},
      {k + "$07 Time is up$07", 0, ""},
      {k + "$1B[1;33mHi$1B[0m$0D$0A", 0, ""},
      {k + "$16$01$0E AVATAR", 0, ""},
      {k + "US$1 per $ 5 $$24", 0, ""},
      {k + "M\x81ller, M\x94glich, Hyv\x84\x84 y\x94t\x84", 0, ""},
      {k + "20\xF8" "C \xC9\xCD\xBB \xC4\xC4 a", 0, ""},
      {k + "\x93ter, caf\x82 \x92", 0, ""},
  };
  PromptLine parsed;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    ASSERT_TRUE(ParsePromptLine(row.line[2] == '1' ? 1 : 5, row.line, parsed)) << parsed.error.message;
    EXPECT_EQ(!row.message.empty(), parsed.warned);
    if (!parsed.warned) continue;
    EXPECT_EQ(row.column, parsed.warning.column);
    EXPECT_EQ(row.message, parsed.warning.message);
  }
}

// Where a line that does not fit leaves the reading: at the prompt it
// stands for, so that one line deleted or added is one error.
TEST(ParsePromptLineTest, ALineOutOfPlaceGoesOnFromItsNumber) {
  struct Row { uint16_t prompt; std::string line; uint32_t resume; } rows[] = {
      {12, "013 07 0:" + F(6) + ": x", 13},        // a line deleted before it
      {12, "011 07 0:" + F(6) + ": x", 11},        // a line repeated
      {12, "012 0G 0:" + F(6) + ": x", 12},        // its own number, another fault
      {12, "12  07 0:" + F(6) + ": x", 12},        // its number, the column shifted
      {12, " 14 07", 14},
      {1000, "100 07 0:" + F(6) + ": x", 1000},    // 1000 in three digits
      {12, "", 0},
      {12, "garbage", 0},
      {12, "012 07 0:" + F(6) + ": " + std::string(5000, 'x'), 12},
  };
  PromptLine parsed;
  for (const Row& row : rows) {
    EXPECT_FALSE(ParsePromptLine(row.prompt, row.line, parsed)) << row.line;
    EXPECT_EQ(row.resume, parsed.resume) << row.line;
  }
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
       "prompt 5 takes no keys: expected \": \" at columns 16 and 17, found \"\xE2\x96\x91:\" (the columns shifted: a "
       "filler dropped or added, or a character of more than one byte?)"},
      {1, "001 0E 1:Y" + F(5) + ": " + std::string(252, 'x'), 18,
       "prompt 1 holds 256 bytes (colour 1, keys 1, blank 1, text 252, key marker 1); a prompt may hold 255 at "
       "most: shorten the text by 1 byte"},
      {5, "005 07 0:" + F(6) + ": " + std::string(255, 'x'), 18,
       "prompt 5 holds 256 bytes (colour 1, text 255); a prompt may hold 255 at most: shorten the text by 1 byte"},
      {5, "005 07 0:" + F(6) + ": $0D$0A" + std::string(255, 'x'), 18,
       "prompt 5 holds 258 bytes (colour 1, text 257); a prompt may hold 255 at most: shorten the text by 3 bytes"},
      // The board reads a record that ends in 0xFF as one with keys.
      {5, "005 07 0:" + F(6) + ": Mot de passe :\xFF", 32,
       "prompt 5 takes no keys, but its text ends in byte $FF (a no-break space), which the board reads as the mark "
       "of a prompt with keys, taking its first word for them; write a plain blank, $20, instead"},
      {5, "005 07 0:" + F(6) + ": x$ff", 19,
       "prompt 5 takes no keys, but its text ends in byte $FF, which the board reads as the mark of a prompt with "
       "keys, taking its first word for them; write a plain blank, $20, instead"},
      {5, "005 07 0:" + F(6) + ": \xFF", 18,
       "prompt 5 takes no keys, but its text ends in byte $FF (a no-break space), which the board reads as the mark "
       "of a prompt with keys, taking its first word for them; write a plain blank, $20, instead"},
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

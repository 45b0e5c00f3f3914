#include "convert/convert.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "convert/statuses.h"
#include "formats/language_file.h"
#include "formats/text_form.h"
#include "test_support.h"

namespace {

const std::string F(int count) { return std::string(static_cast<size_t>(count), '\xB0'); }

// Record -> line, as Decompile writes it.
TEST(RecordToFieldsTest, GoldenLines) {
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
      {1000, "\x07x", "100 07 0:" + F(6) + ": x"},
      {9, std::string("\x07" "a\0b", 4), std::string("009 07 0:") + F(6) + ": a" + '\0' + "b"},
  };
  PromptFields fields;  // one for all rows, as Decompile reuses it
  for (const Row& row : rows) {
    RecordToFields(row.prompt, row.record, fields);
    std::string line;
    AppendPromptLine(line, row.prompt, fields.colour, fields.keysField, fields.text);
    EXPECT_EQ(row.line, line) << row.prompt;
  }
}

// Line -> record, as Compile reads it.
TEST(LineToRecordTest, GoldenRecords) {
  struct Row { uint16_t prompt; std::string line; std::string record; } rows[] = {
      {1, "001 0E 1:Y" + F(5) + ": More?", "\x0EY More?\xFF"},
      {68, "068 0E 3:YNQ" + F(3) + ": OK", "\x0EYNQ OK\xFF"},
      {5, "005 07 0:" + F(6) + ": Hi$0D$0A", "\x07Hi\r\n"},
      {603, "603 0E 6:******: ", "\x0E****** \xFF"},
      {1, "001 0E 1:$24: x", "\x0E$ x\xFF"},
      {1, "001 0E 1:YN" + F(4) + ": go", "\x0EYN go\xFF"},            // more keys than the count
      {12, "012 07 0:" + F(6) + ": x", "\x07x"},
      {12, " 12 07 0:" + F(6) + ": x", "\x07x"},
      {12, "+12 07 0:" + F(6) + ": x", "\x07x"},
      {12, "$0C 07 0:" + F(6) + ": x", "\x07x"},
      {5, "005 0e 0:" + F(6) + ": x", "\x0Fx"},                       // lower case counts as 15
      {5, "005 07 1:Q" + F(5) + ": x", "\x07x"},                      // keys on a keyless prompt dropped
      {5, "005 07", "\x07"},                                           // keyless, ends before its text
      {5, "005 07 0:", "\x07"},
      {1, "001 0E 1:Y more", "\x0E  more\xFF"},  // no ": ": no keys, one character dropped
      {1, "001 0E 1:", "\x0E \xFF"},
      {1, "001 0E 1", "\x0E \xFF"},
      {1, "001 0E 1:" + std::string(20, 'K') + ": t", "\x0E" + std::string(15, 'K') + " t\xFF"},
      {1, "001 0E 1:" + F(2) + "Y" + F(2) + ": t", "\x0EY t\xFF"},      // filler dropped anywhere
  };
  std::string record;  // one for all rows, as Compile reuses it
  for (const Row& row : rows) {
    EXPECT_TRUE(LineToRecord(row.prompt, row.line, record)) << row.line;
    EXPECT_EQ(row.record, record) << row.line;
  }
}

TEST(LineToRecordTest, MalformedLines) {
  struct Row { uint16_t prompt; std::string line; } rows[] = {
      {12, "12  07 0:" + F(6) + ": x"},    // "12 " has a trailing blank
      {12, "013 07 0:" + F(6) + ": x"},    // the wrong prompt
      {12, ""},                            // an empty line
      {12, ";comment"},                    // a comment where a prompt belongs
      {12, "012 0"},                       // ends inside the colour column
      {12, "012"},                         // likewise
      {1, "001 0E"},                       // keyed, ends before the count
      {1, "001 0E "},                      // likewise
      {1, "001 0E 2:YN" + F(4) + ": x"},   // wrong key count
      {1, "001 0E x:Y" + F(5) + ": x"},    // count not a digit
      {1, "001 0E 1:Y" + F(5) + ": " + std::string(253, 'x')},  // record of 256 bytes
      {5, "005 07 0:" + F(6) + ": " + std::string(255, 'x')},   // record of 256 bytes
  };
  for (const Row& row : rows) {
    std::string record;
    EXPECT_FALSE(LineToRecord(row.prompt, row.line, record)) << row.line;
  }
  std::string record;
  EXPECT_TRUE(LineToRecord(5, "005 07 0:" + F(6) + ": " + std::string(254, 'x'), record));
}

TEST(ParseLinesLineTest, Table) {
  struct Row { const char* line; bool valid; uint16_t count; } rows[] = {
      {"LINES=650", true, 650},
      {"lines=650", true, 650},
      {"LINES=   650", true, 650},
      {"LINES=$28a", true, 650},
      {"LINES=65537", true, 1},
      {"LINES=-1", true, 65535},
      {"LINES=0", true, 0},
      {"LINES=650 ", false, 0},  // something after the number
      {" LINES=650", false, 0},  // the first six characters are " LINES"
      {"LINES=", false, 0},      // no number
      {"COUNT=650", false, 0},   // no "LINES="
      {"", false, 0},
  };
  for (const Row& row : rows) {
    uint16_t count = 0;
    EXPECT_EQ(row.valid, ParseLinesLine(row.line, count)) << row.line;
    EXPECT_EQ(row.count, count) << row.line;
  }
}

// A conversion tells its reporter of each prompt as it is handled, and of
// the summary only once the target is in place; a refused one reports the
// prompts before the refusal and no summary.
TEST(ConversionReportTest, ProgressAndSummary) {
  Scratch scratch;
  std::string corrupt = BuildLanguageFile(KeyedRecords(3, 4), SignatureBlock());
  corrupt[6] = corrupt[7] = '\0';  // slot 3, where prompt 2 ends, points back to offset 0
  struct Row {
    const char* what;
    std::string input;
    bool decompile;
    int code;
    std::vector<uint16_t> progress;
    int summaryCount;  // -1: no summary
  } rows[] = {
      {.what = "decompile", .input = BuildLanguageFile(KeyedRecords(3, 4), SignatureBlock()),
       .decompile = true, .code = 0, .progress = {1, 2, 3}, .summaryCount = 3},
      {.what = "decompile, corrupt third slot", .input = corrupt, .decompile = true,
       .code = kCorruptLanguageFile, .progress = {1}, .summaryCount = -1},
      {.what = "compile", .input = KeyedTextForm(3, 4), .decompile = false, .code = 0,
       .progress = {1, 2, 3}, .summaryCount = 3},
      {.what = "compile, no prompts", .input = "LINES=0\r\n", .decompile = false, .code = 0,
       .progress = {}, .summaryCount = 0},
      {.what = "compile, cut short", .input = "LINES=4\r\n" + KeyedTextForm(3, 4).substr(9), .decompile = false,
       .code = kMalformedTextForm, .progress = {1, 2, 3}, .summaryCount = -1},
  };
  for (const Row& row : rows) {
    const std::string input = scratch.Path(row.decompile ? "X.RAL" : "X.DAT");
    const std::string target = scratch.Path(row.decompile ? "X.DAT" : "X.RAL");
    WriteWholeFile(input, row.input);
    RecordingReporter reporter;
    const ConversionResult result =
        row.decompile ? Decompile(input, target, reporter) : Compile(input, target, reporter);
    EXPECT_EQ(row.code, result.code) << row.what;
    EXPECT_EQ(row.progress, reporter.progress) << row.what;
    EXPECT_EQ(row.summaryCount, reporter.summaryCount) << row.what;
    EXPECT_EQ(row.summaryCount < 0 ? "" : target, reporter.summaryFile) << row.what;
    EXPECT_TRUE(reporter.diagnostics.empty()) << row.what;
    unlink(target.c_str());
  }
}

}  // namespace

#include "convert/convert.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "convert/statuses.h"
#include "formats/language_file.h"
#include "formats/text_form.h"
#include "test_support.h"

namespace {

// A conversion tells its reporter of each prompt as it is handled, and of
// the summary only once the target is in place; a refused one reports the
// prompts before the refusal, no summary, and where and why it refused.
TEST(ConversionReportTest, ProgressSummaryAndRefusal) {
  Scratch scratch;
  std::string corrupt = BuildLanguageFile(KeyedRecords(3, 4));
  corrupt[6] = corrupt[7] = '\0';  // slot 3, where prompt 2 ends, points back to offset 0
  struct Row {
    const char* what;
    std::string input;
    bool decompile;
    int code;
    std::vector<uint16_t> progress;
    int summaryCount;          // -1: no summary
    uint32_t line;             // of the first diagnostic
    std::string diagnostic;    // its message; "" for none
  } rows[] = {
      {.what = "decompile", .input = BuildLanguageFile(KeyedRecords(3, 4)),
       .decompile = true, .code = 0, .progress = {1, 2, 3}, .summaryCount = 3, .line = 0, .diagnostic = ""},
      {.what = "decompile, corrupt third slot", .input = corrupt, .decompile = true,
       .code = kCorruptLanguageFile, .progress = {1}, .summaryCount = -1, .line = 0,
       .diagnostic = "slot 3 (byte 6) points to byte 0, before byte 855, where prompt 2 begins"},
      {.what = "compile", .input = KeyedTextForm(3, 4), .decompile = false, .code = 0,
       .progress = {1, 2, 3}, .summaryCount = 3, .line = 0, .diagnostic = ""},
      {.what = "compile, no prompts", .input = "LINES=0\r\n", .decompile = false, .code = 0,
       .progress = {}, .summaryCount = 0, .line = 0, .diagnostic = ""},
      {.what = "compile, cut short", .input = "LINES=4\r\n" + KeyedTextForm(3, 4).substr(9), .decompile = false,
       .code = kMalformedTextForm, .progress = {1, 2, 3}, .summaryCount = -1, .line = 1,
       .diagnostic = "LINES=4, but the file ends after prompt 3 (line 4)"},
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
    if (row.diagnostic.empty()) {
      EXPECT_TRUE(reporter.diagnostics.empty()) << row.what;
    } else {
      ASSERT_FALSE(reporter.diagnostics.empty()) << row.what;
      EXPECT_EQ(input, reporter.diagnostics[0].file) << row.what;
      EXPECT_EQ(row.line, reporter.diagnostics[0].line) << row.what;
      EXPECT_EQ(Severity::kError, reporter.diagnostics[0].severity) << row.what;
      EXPECT_EQ(row.diagnostic, reporter.diagnostics[0].message) << row.what;
    }
    unlink(target.c_str());
  }
}

// Compiling is lines in and a language file out: a text form in memory
// gives the language file built, or the refusal and what it says, with no
// file touched.
TEST(CompileTextFormTest, LinesInLanguageFileOut) {
  const std::string three = KeyedTextForm(3, 4);
  std::string many;
  for (int e = 0; e < 100; ++e) many += "\xC3\xA9";
  struct Row {
    const char* what;
    std::string textForm;
    int code;
    std::vector<std::string> records;  // of the language file built, when code is 0
    std::vector<std::string> diagnostics;  // "LINE:COLUMN severity message", in order
  } rows[] = {
      {"three prompts", three, 0, KeyedRecords(3, 4), {}},
      {"UTF-8 with its byte-order mark", "\xEF\xBB\xBFLINES=1\r\n001 07 1:\xC3\xBC\xE2\x96\x91: M\xC3\xBCller\r\n", 0,
       {"\x07\x81 M\x81ller\xFF"}, {}},
      {"no prompts", "LINES=0\n", 0, {}, {}},
      {"a byte-order mark alone", "\xEF\xBB\xBF", kMalformedTextForm, {},
       {"1:0 error the file is empty; expected \"LINES=\" and the number of prompts",
        "1:0 note the file is read as UTF-8, as its byte-order mark says"}},
      {"a raw tab, kept with a warning", "LINES=1\n001 07 1:K: a\tb\n", 0, {"\x07K a\tb\xFF"},
       {"2:14 warning prompt 1: a raw control byte (TAB, $09) in the text is kept as it stands; write it as $09 "
        "to make it visible"}},
      // Every error in one run, the reading going on from a line's own number.
      {"a line deleted", "LINES=3\r\n" + three.substr(three.find("002")), kMalformedTextForm, {},
       {"2:1 error expected prompt 1, found 2 (a line deleted or moved?)"}},
      {"three faults", "LINES=4\r\n001 0G 1:K: a\r\n003 07 1:K: b\r\n004 07 0:xxxxxxxxxx\r\n", kMalformedTextForm, {},
       {"2:5 error prompt 1: expected the colour as two hex digits, found \"0G\"",
        "3:1 error expected prompt 2, found 3 (a line deleted or moved?)",
        "4:16 error prompt 4 takes no keys: expected \": \" at columns 16 and 17, found \"xx\" (the columns shifted: a "
        "filler dropped or added, or a character of more than one byte?)"}},
      {"columns after a tab count to its tab stop",
       "LINES=3\r\n001 07 1:K: a\r\n002 07 1:K: b\r\n003 07 0:\xB0\xB0\xB0\xB0\xB0\xB0: a\tb\xFF\r\n", kMalformedTextForm, {},
       {"4:26 error prompt 3 takes no keys, but its text ends in byte $FF (a no-break space), which the board reads "
        "as the mark of a prompt with keys, taking its first word for them; write a plain blank, $20, instead"}},
      // The filler 0xB0 marks a CP437 text form, however much of it reads as UTF-8.
      {"CP437 with the filler, its text full of UTF-8", "LINES=1\r\n001 07 1:K\xB0\xB0\xB0\xB0\xB0: " + many, 0,
       {"\x07K " + many + "\xFF"}, {}},
      {"UTF-16 with its byte-order mark", std::string("\xFF\xFEL\0=\0", 6), kMalformedTextForm, {},
       {"1:1 error expected \"LINES=\" and the number of prompts, found \"L=\"",
        "1:0 note the file is read as UTF-16 (little-endian), as its byte-order mark says"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TextFormReader reader;
    StartTextForm(row.textForm, reader);
    RecordingReporter reporter;
    const Compiled compiled = CompileTextForm(reader, {"X.DAT", "X.RAL"}, reporter);
    EXPECT_EQ(row.code, compiled.result.code);
    if (row.code == 0) {
      EXPECT_TRUE(BuildLanguageFile(row.records) == compiled.language.bytes);
    }
    std::vector<std::string> diagnostics;
    for (const Diagnostic& diagnostic : reporter.diagnostics) {
      const char* severity = diagnostic.severity == Severity::kError     ? "error"
                             : diagnostic.severity == Severity::kWarning ? "warning"
                                                                         : "note";
      diagnostics.push_back(std::to_string(diagnostic.line) + ":" + std::to_string(diagnostic.column) + " " +
                            severity + " " + diagnostic.message);
    }
    EXPECT_EQ(row.diagnostics, diagnostics);
  }
}

}  // namespace

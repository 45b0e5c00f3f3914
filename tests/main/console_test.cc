/*
 * Pins the exact bytes of the texts that the console functions build, and the choices that the
 * command line parser makes, by calling these functions directly without running the program. Most
 * tests hold a table of inputs with their expected results, and a loop passes each row to one
 * function. The command line rows build their expected refusals with the same text functions that
 * a later test compares with literal wording, so a change of wording shows there and not in the
 * rows. The tests share no state and can run in any order.
 */
#include "main/console.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace {

TEST(ConsoleTest, BannerAndUsageBytes) {
  EXPECT_EQ(kBanner, BannerText());
  EXPECT_EQ(kUsage, UsageText());
}

// In these rows a refused command line shows the usage text and yields no base name, yet it can
// keep its mode: /C with two names gives kCompile and an empty name. The second character picks
// the mode, so /Dx works as /D. Letters are raised in the whole of a path with backslashes, but
// only after the last slash of /home/sysop/ra/english, unless keepDirectoryCase is false. Bytes
// from 0x80 up, such as 0x84, stay as they are.
TEST(ParseCommandLineTest, ModeAndNames) {
  // The unusual rows, those that show the usage text or whose system does
  // not tell upper from lower case in names, name their fields.
  struct Row {
    std::vector<std::string> arguments;
    Mode mode;
    const char* base;
    bool usage = false;
    std::string refusal = "";
    bool keepDirectoryCase = true;
    bool version = false;
  } rows[] = {
      {.arguments = {}, .mode = Mode::kNone, .base = "", .usage = true},
      // A name with a blank and no quotes, in a batch file.
      {.arguments = {"/C", "english", "german"}, .mode = Mode::kCompile, .base = "", .usage = true,
       .refusal = ExtraArgumentText("german")},
      {.arguments = {"/x", "ENGLISH"}, .mode = Mode::kNone, .base = "", .usage = true,
       .refusal = UnknownSwitchText("/x")},
      {.arguments = {"/x", "a", "b"}, .mode = Mode::kNone, .base = "", .usage = true,
       .refusal = UnknownSwitchText("/x")},
      // A switch of one byte has no second byte to select a mode with.
      {.arguments = {"D", "ENGLISH"}, .mode = Mode::kNone, .base = "", .usage = true,
       .refusal = UnknownSwitchText("D")},
      {.arguments = {"/?"}, .mode = Mode::kNone, .base = "", .usage = true},
      {.arguments = {"-?", "x"}, .mode = Mode::kNone, .base = "", .usage = true},
      {.arguments = {"-h"}, .mode = Mode::kNone, .base = "", .usage = true},
      {.arguments = {"--help", "x", "y"}, .mode = Mode::kNone, .base = "", .usage = true},
      {.arguments = {"--version"}, .mode = Mode::kNone, .base = "", .version = true},
      {.arguments = {"-H"}, .mode = Mode::kNone, .base = "", .usage = true,
       .refusal = UnknownSwitchText("-H")},
      {.arguments = {"/V"}, .mode = Mode::kNone, .base = "", .usage = true,
       .refusal = UnknownSwitchText("/V")},
      {.arguments = {"--"}, .mode = Mode::kNone, .base = "", .usage = true,
       .refusal = UnknownSwitchText("--")},
      {{"/decompile", "english"}, Mode::kDecompile, "ENGLISH"},
      {{"-c", "english"}, Mode::kCompile, "ENGLISH"},
      {{"-p", "english"}, Mode::kPreview, "ENGLISH"},
      {{"/Dx", "e"}, Mode::kDecompile, "E"},
      {{"/D"}, Mode::kDecompile, ""},
      {{"/C", "english.ral"}, Mode::kCompile, "ENGLISH.RAL"},
      {{"/C", "c:\\ra\\lang\\english"}, Mode::kCompile, "C:\\RA\\LANG\\ENGLISH"},
      {{"/D", "/home/sysop/ra/english"}, Mode::kDecompile, "/home/sysop/ra/ENGLISH"},
      {.arguments = {"/D", "/home/sysop/ra/english"}, .mode = Mode::kDecompile, .base = "/HOME/SYSOP/RA/ENGLISH",
       .keepDirectoryCase = false},
      {{"/D", "sub/"}, Mode::kDecompile, "sub/"},
      {{"/D", "\x84ngl\x94sh"}, Mode::kDecompile, "\x84NGL\x94SH"},
  };
  for (const Row& row : rows) {
    CommandLine commandLine = ParseCommandLine(row.arguments, row.keepDirectoryCase);
    // The first row has no arguments, so element 0 can't be read for its label.
    std::string what = row.arguments.empty() ? "(none)" : row.arguments[0];
    EXPECT_EQ(row.usage, commandLine.showUsage) << what;
    EXPECT_EQ(row.version, commandLine.showVersion) << what;
    EXPECT_EQ(row.refusal, commandLine.refusal) << what;
    EXPECT_EQ(row.mode, commandLine.mode) << what;
    EXPECT_EQ(row.base, commandLine.baseName) << what;
  }
}

// The names have no directory part, so every letter is raised, and comparing whole strings catches
// a name that comes back even one character short.
TEST(ParseCommandLineTest, LongNamesAreNeverCut) {
  for (size_t length : {76u, 77u, 78u, 79u, 200u, 255u}) {
    CommandLine commandLine = ParseCommandLine({"/D", std::string(length, 'a')}, true);
    EXPECT_EQ(std::string(length, 'A'), commandLine.baseName);
  }
}

TEST(ConsoleTest, ProgressLine) {
  // The number has two decimals and is padded on the left, which keeps every line the same length.
  // 1 of 650 is 0.1538 and shows as 0.15. Rounding lets 100.00 appear before the last prompt, as
  // at 65534 of 65535.
  struct Row { uint16_t current; uint16_t count; const char* text; } rows[] = {
      {1, 650, "Progress :   0.15%\r"},
      {1, 3, "Progress :  33.33%\r"},
      {2, 3, "Progress :  66.67%\r"},
      {3, 3, "Progress : 100.00%\r"},
      {1, 1, "Progress : 100.00%\r"},
      {1, 32, "Progress :   3.13%\r"},     // 3.125: a half rounds up
      {1, 16000, "Progress :   0.01%\r"},  // 0.00625
      {1, 65535, "Progress :   0.00%\r"},
      {65534, 65535, "Progress : 100.00%\r"},  // 99.998 rounds up
      {65527, 65535, "Progress :  99.99%\r"},
  };
  for (const Row& row : rows) {
    const auto line = ProgressText(row.current, row.count);  // 18 characters and the CR
    EXPECT_EQ(row.text, std::string(line.data(), line.size())) << row.current << "/" << row.count;
  }
}

TEST(ConsoleTest, DiagnosticLines) {
  // A line of 0 leaves out both numbers, and a column of 0 leaves out the column alone. The last
  // field, where given, marks the message as UTF-8; without it a byte such as 0xE9 passes through
  // unchanged.
  struct Row { Diagnostic diagnostic; const char* text; } rows[] = {
      {{"ENGLISH.DAT", 324, 1, Severity::kError, "expected prompt 300, found 301"},
       "ENGLISH.DAT:324:1: error: expected prompt 300, found 301\n"},
      {{"ENGLISH.DAT", 25, 0, Severity::kNote, "LF line ends"}, "ENGLISH.DAT:25: note: LF line ends\n"},
      {{"ENGLISH.RAL", 0, 0, Severity::kWarning, "cut"}, "ENGLISH.RAL: warning: cut\n"},
      // Control bytes never reach the console raw, so a diagnostic stays one line.
      {{"A\x1B[2J\n.DAT", 1, 2, Severity::kError, "x\ty\r"}, "A$1B[2J$0A.DAT:1:2: error: x$09y$0D\n"},
      // A message that quotes a text form is UTF-8, shown as UTF-8 here;
      // what is not UTF-8 in it shows as $XX.
      {{"X.DAT", 3, 4, Severity::kError, "found \"\xE2\x96\x91:\" \xFF", true},
       "X.DAT:3:4: error: found \"\xE2\x96\x91:\" $FF\n"},
      // Names and the system's words stand as the system gives them.
      {{"caf\xE9.DAT", 0, 0, Severity::kError, "caf\xE9"}, "caf\xE9.DAT: error: caf\xE9\n"},
  };
  for (const Row& row : rows) EXPECT_EQ(row.text, DiagnosticText(row.diagnostic));
}

TEST(ConsoleTest, RefusedCommandLines) {
  EXPECT_EQ("unexpected argument \"german\": expected a switch and one name (a name with blanks in it goes in double "
            "quotes)",
            ExtraArgumentText("german"));
  EXPECT_EQ("unknown switch \"/X\": expected /Decompile, /Compile or /Preview (any switch whose second character is D, C or P), "
            "or /? for help",
            UnknownSwitchText("/X"));
  EXPECT_EQ("unknown switch \"-$1B\": expected /Decompile, /Compile or /Preview (any switch whose second character is D, C or P), "
            "or /? for help",
            UnknownSwitchText("-\x1B"));  // a control byte is shown, not sent
}

TEST(ConsoleTest, SummaryAndErrorReport) {
  // The summary ends in CR LF, unlike a diagnostic, which ends in LF, and a progress line, which
  // ends in a bare CR.
  EXPECT_EQ("Created ENGLISH.DAT with 650 language-prompts.\r\n", SummaryText("ENGLISH.DAT", 650));
  EXPECT_EQ("Created X.RAL with 0 language-prompts.\r\n", SummaryText("X.RAL", 0));
  // A progress line leaves the cursor on its own line, so the report starts with a CR LF of its
  // own.
  EXPECT_EQ("\r\nError occured with : ENGLISH.RAL\r\n", ErrorReportText("ENGLISH.RAL"));
}

}  // namespace

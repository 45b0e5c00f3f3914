// Whole-program tests: each row runs the built program in a scratch
// directory holding the row's files, and checks the console bytes, the exit
// status and every file left in the directory afterwards.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "formats/hot_keys.h"
#include "formats/language_file.h"
#include "program_runner.h"
#include "test_support.h"

namespace {

// A row's expected status where Windows reports the same failure with its own code.
constexpr int kSameOnWindows = -1;

// Progress lines 1..upTo of `count`; printf's rounding is exact for the
// counts used here, which have no halves.
std::string Progress(int upTo, int count) {
  std::string text;
  for (int current = 1; current <= upTo; ++current) {
    char line[32];
    std::snprintf(line, sizeof line, "Progress : %6.2f%%\r", current * 100.0 / count);
    text += line;
  }
  return text;
}

const std::string kF6 = "\xB0\xB0\xB0\xB0\xB0\xB0";

// `count` prompts, each in the form its hot keys ask for: prompt p says
// "Prompt p", with the keys "K" repeated as often as it expects.
std::vector<std::string> Records(int count) {
  std::vector<std::string> records;
  for (int p = 1; p <= count; ++p) {
    int keys = ExpectedKeys(p);
    std::string text = "Prompt " + std::to_string(p);
    std::string record(1, keys == 0 ? '\x07' : '\x0E');
    if (keys > 0) record.append(static_cast<size_t>(keys), 'K').append(" ");
    record.append(text);
    if (keys > 0) record.append("\xFF");
    records.push_back(record);
  }
  return records;
}

std::string Lines(int count) {
  std::string lines;
  for (int p = 1; p <= count; ++p) {
    int keys = ExpectedKeys(p);
    std::string text = "Prompt " + std::to_string(p);
    lines += NumberColumn(p) + (keys == 0 ? " 07 0:" + kF6
                                     : " 0E " + std::to_string(keys) + ":" + std::string(keys, 'K') +
                                           std::string(6 - keys, '\xB0'));
    lines += ": " + text + "\r\n";
  }
  return lines;
}

std::string Ral(int count) { return BuildLanguageFile(Records(count), SignatureBlock()); }
std::string Ral(const std::vector<std::string>& records) {
  return BuildLanguageFile(records, SignatureBlock());
}
std::string Dat(int count) { return TextFormHeader(count) + Lines(count); }

// Where the Windows build ends otherwise than a row says: with its own code
// for the same failure, or with other console bytes (it upper-cases a name
// whole, directories included).
struct OnWindows {
  int status = kSameOnWindows;
  std::optional<std::string> output = std::nullopt;
};

struct Case {
  const char* name;
  std::vector<std::string> arguments;
  Files before;
  std::string output;
  int status;
  Files after;
  OnWindows windows = {};
};

Files Plus(Files files, const std::string& name, const std::string& content) {
  files[name] = content;
  return files;
}

void RunCase(const Case& row) {
  SCOPED_TRACE(row.name);
  Scratch scratch;
  CreateFiles(scratch.directory, row.before);
  RunOptions options;
  options.arguments = row.arguments;
  options.directory = scratch.directory;
  RunResult result = RunProgram(options);
  const bool windows = TestingWindowsBuild();
  int status = windows && row.windows.status != kSameOnWindows ? row.windows.status : row.status;
  EXPECT_EQ(status, result.status);
  EXPECT_EQ(windows && row.windows.output ? *row.windows.output : row.output, result.output);
  EXPECT_EQ("", result.errors);
  EXPECT_EQ("", Difference(row.after, Snapshot(scratch.directory)));
}

Files Both(int count) { return {{"X.RAL", Ral(count)}, {"X.DAT", Dat(count)}}; }

std::vector<Case> DriverCases() {
  return {
      {"no arguments", {}, {}, kBanner + kUsage, 0, {}},
      {"three arguments", {"/D", "x", "y"}, {{"X.RAL", Ral(1)}}, kBanner + kUsage, 0, {{"X.RAL", Ral(1)}}},
      {"no mode", {"/x", "x"}, {{"X.RAL", Ral(1)}}, kBanner, 0, {{"X.RAL", Ral(1)}}},
      {"one-byte switch", {"D", "x"}, {{"X.RAL", Ral(1)}}, kBanner, 0, {{"X.RAL", Ral(1)}}},
      {"switch alone", {"/D"}, {}, kBanner + ErrorReport(".RAL"), 2, {}},
      {"missing language file", {"/Decompile", "none"}, {}, kBanner + ErrorReport("NONE.RAL"), 2, {}},
      {"missing text form", {"-c", "none"}, {}, kBanner + ErrorReport("NONE.DAT"), 2, {}},
      {"missing directory", {"/D", "nodir/x"}, {}, kBanner + ErrorReport("nodir/X.RAL"), 2, {},
       OnWindows{.status = 3, .output = kBanner + ErrorReport("NODIR/X.RAL")}},
      {"a file as directory", {"/D", "X.RAL/x"}, {{"X.RAL", kPrevious}},
       kBanner + ErrorReport("X.RAL/X.RAL"), 20, {{"X.RAL", kPrevious}}, OnWindows{.status = 3}},
      {"language file is a directory", {"/D", "x"}, {{"X.RAL", kDirectory}},
       kBanner + ErrorReport("X.RAL"), 21, {{"X.RAL", kDirectory}}, OnWindows{.status = 5}},
      {"text form is a directory", {"/C", "x"}, {{"X.DAT", kDirectory}},
       kBanner + ErrorReport("X.DAT"), 21, {{"X.DAT", kDirectory}}, OnWindows{.status = 5}},
      // Windows finds "SUB" whatever its case; elsewhere the directory keeps it.
      {"directory in lower case", {"/D", "sub/x"}, {{"sub", kDirectory}, {"sub/X.RAL", Ral(1)}},
       kBanner + Progress(1, 1) + SummaryLine("sub/X.DAT", 1), 0,
       {{"sub", kDirectory}, {"sub/X.RAL", Ral(1)}, {"sub/X.DAT", Dat(1)}},
       OnWindows{.output = kBanner + Progress(1, 1) + SummaryLine("SUB/X.DAT", 1)}},
  };
}

std::vector<Case> DecompileCases() {
  Files withOld = {{"X.RAL", Ral(3)}, {"X.DAT", kPrevious}};
  std::vector<std::string> odd = {"\x0E\xFF", "\x0E\xFF", "", "\x0E" "ab\xFF", "\x07" "a$b\x1B[0m\r\n"};
  std::string oddDat = TextFormHeader(5) + "001 0E 1:*\xB0\xB0\xB0\xB0\xB0: \r\n" + "002 0E 1:*\xB0\xB0\xB0\xB0\xB0: \r\n" +
                       "003 00 0:" + kF6 + ": \r\n" + "004 0E -1:\xB0\xB0\xB0\xB0\xB0: ab\r\n" +
                       "005 07 0:" + kF6 + ": a$24b$1B[0m$0D$0A\r\n";
  return {
      {"one prompt", {"/D", "x"}, {{"X.RAL", Ral(1)}}, kBanner + Progress(1, 1) + SummaryLine("X.DAT", 1), 0, Both(1)},
      {"three prompts", {"/d", "x"}, {{"X.RAL", Ral(3)}}, kBanner + Progress(3, 3) + SummaryLine("X.DAT", 3), 0, Both(3)},
      {"650 prompts", {"/D", "x"}, {{"X.RAL", Ral(650)}},
       kBanner + Progress(650, 650) + SummaryLine("X.DAT", 650), 0, Both(650)},
      {"replaces the text form, keeping it as its backup", {"/D", "x"}, withOld,
       kBanner + Progress(3, 3) + SummaryLine("X.DAT", 3), 0, Plus(Both(3), "X.DAT.BAK", kPrevious)},
      {"no prompts", {"/D", "x"}, {{"X.RAL", Ral(0)}}, kBanner + SummaryLine("X.DAT", 0), 0,
       {{"X.RAL", Ral(0)}, {"X.DAT", TextFormHeader(0)}}},
      {"placeholders, empty and escaped records", {"/D", "x"}, {{"X.RAL", Ral(odd)}},
       kBanner + Progress(5, 5) + SummaryLine("X.DAT", 5), 0, {{"X.RAL", Ral(odd)}, {"X.DAT", oddDat}}},
      {"text form to replace is a directory", {"/D", "x"}, {{"X.RAL", Ral(1)}, {"X.DAT", kDirectory}},
       kBanner + ErrorReport("X.DAT"), 21, {{"X.RAL", Ral(1)}, {"X.DAT", kDirectory}}, OnWindows{.status = 5}},
      {"too short for its count", {"/D", "x"}, Plus(withOld, "X.RAL", "\x01"), kBanner + ErrorReport("X.RAL"),
       100, Plus(withOld, "X.RAL", "\x01")},
      {"slot beyond the end", {"/D", "x"}, Plus(withOld, "X.RAL", std::string("\x01\x00\x40\x40", 4)),
       kBanner + ErrorReport("X.RAL"), 100, Plus(withOld, "X.RAL", std::string("\x01\x00\x40\x40", 4))},
  };
}

std::string Text(int count, const std::string& lines) {
  return "LINES=" + std::to_string(count) + "\r\n" + lines;
}

std::vector<Case> CompileCases() {
  Files withOld = {{"X.RAL", kPrevious}};
  auto failing = [&withOld](const char* name, const std::string& dat, const std::string& output) {
    return Case{name, {"/C", "x"}, Plus(withOld, "X.DAT", dat), output, 255, Plus(withOld, "X.DAT", dat)};
  };
  const std::string line1 = "001 0E 1:K\xB0\xB0\xB0\xB0\xB0: Prompt 1\r\n";
  const std::string line2 = "002 0E 1:K\xB0\xB0\xB0\xB0\xB0: Prompt 2\r\n";
  const std::string line3 = "003 07 0:" + kF6 + ": Prompt 3\r\n";
  const std::string commented = ";top\r\nLINES=3\r\n;a\r\n" + line1 + ";b\r\n;c\r\n" + line2 + line3;
  std::string forms = "lines=12\r\n" + Lines(8) + "009 07 0:" + kF6 + ": Prompt 9\r\n" + " 10 07 0:" + kF6 +
                      ": Prompt 10\r\n" + "+11 07 0:" + kF6 + ": Prompt 11\r\n" + "$0C 07 0:" + kF6 + ": Prompt 12\r\n";
  std::string odd = "LINES=3\r\n001 0E 1:K more\r\n002 0E 1:Y" + std::string(5, '\xB0') + ": x\r\n" +
                    "003 07 1:Q\xB0\xB0\xB0\xB0\xB0: Prompt 3\r\n";
  std::vector<std::string> oddRecords = {"\x0E  more\xFF", "\x0EY x\xFF", "\x07Prompt 3"};
  std::string big = "LINES=300\r\n";
  for (int p = 1; p <= 300; ++p) {
    const int keys = ExpectedKeys(p);
    big += NumberColumn(p) + " 07 " + std::to_string(keys) + ":" + std::string(keys, 'K') +
           std::string(6 - keys, '\xB0') + ": " + std::string(keys ? 248 - keys : 250, 'x') + "\r\n";
  }
  return {
      {"one prompt", {"/C", "x"}, {{"X.DAT", Dat(1)}}, kBanner + Progress(1, 1) + SummaryLine("X.RAL", 1), 0, Both(1)},
      {"three prompts", {"/c", "x"}, {{"X.DAT", Dat(3)}}, kBanner + Progress(3, 3) + SummaryLine("X.RAL", 3), 0, Both(3)},
      {"650 prompts", {"/C", "x"}, {{"X.DAT", Dat(650)}},
       kBanner + Progress(650, 650) + SummaryLine("X.RAL", 650), 0, Both(650)},
      {"replaces the language file, keeping it as its backup", {"/C", "x"}, {{"X.DAT", Dat(3)}, {"X.RAL", kPrevious}},
       kBanner + Progress(3, 3) + SummaryLine("X.RAL", 3), 0, Plus(Both(3), "X.RAL.BAK", kPrevious)},
      {"comments between prompt lines", {"/C", "x"}, {{"X.DAT", commented}},
       kBanner + Progress(3, 3) + SummaryLine("X.RAL", 3), 0, {{"X.DAT", commented}, {"X.RAL", Ral(3)}}},
      {"lower-case lines= and number forms", {"/C", "x"}, {{"X.DAT", forms}},
       kBanner + Progress(12, 12) + SummaryLine("X.RAL", 12), 0, {{"X.DAT", forms}, {"X.RAL", Ral(12)}}},
      {"keyed line without separator, keys on a keyless prompt", {"/C", "x"}, {{"X.DAT", odd}},
       kBanner + Progress(3, 3) + SummaryLine("X.RAL", 3), 0, {{"X.DAT", odd}, {"X.RAL", Ral(oddRecords)}}},
      {"language file to replace is a directory", {"/C", "x"}, {{"X.DAT", Dat(1)}, {"X.RAL", kDirectory}},
       kBanner + ErrorReport("X.RAL"), 21, {{"X.DAT", Dat(1)}, {"X.RAL", kDirectory}}, OnWindows{.status = 5}},
      {"no prompts", {"/C", "x"}, {{"X.DAT", "LINES=0\r\n"}}, kBanner + SummaryLine("X.RAL", 0), 0,
       {{"X.DAT", "LINES=0\r\n"}, {"X.RAL", Ral(0)}}},
      {"lines after the count are not read", {"/C", "x"}, {{"X.DAT", Text(1, line1 + "garbage\r\n")}},
       kBanner + Progress(1, 1) + SummaryLine("X.RAL", 1), 0,
       {{"X.DAT", Text(1, line1 + "garbage\r\n")}, {"X.RAL", Ral(1)}}},
      failing("empty text form", "", kBanner + ErrorReport("X.DAT")),
      failing("no LINES= line", "COUNT=3\r\n" + Lines(3), kBanner + ErrorReport("X.DAT")),
      failing("count does not parse", "LINES=3 \r\n" + Lines(3), kBanner + ErrorReport("X.DAT")),
      failing("blank before LINES=", " LINES=3\r\n" + Lines(3), kBanner + ErrorReport("X.DAT")),
      failing("wrong prompt number", Text(3, line1 + line3), kBanner + Progress(1, 3) + ErrorReport("X.DAT")),
      failing("number followed by a blank", Text(3, line1 + line2 + "3   07 0:" + kF6 + ": x\r\n"),
              kBanner + Progress(2, 3) + ErrorReport("X.DAT")),
      failing("wrong key count", Text(1, "001 0E 2:KK\xB0\xB0\xB0\xB0: x\r\n"), kBanner + ErrorReport("X.DAT")),
      failing("empty line among prompts", Text(3, line1 + "\r\n" + line2 + line3),
              kBanner + Progress(1, 3) + ErrorReport("X.DAT")),
      failing("text form ends early", Text(3, line1 + line2), kBanner + Progress(2, 3) + ErrorReport("X.DAT")),
      failing("comment after the last line", Text(3, line1 + line2 + ";end\r\n"),
              kBanner + Progress(2, 3) + ErrorReport("X.DAT")),
      failing("ends inside the colour column", Text(3, line1 + line2 + "003 0\r\n"),
              kBanner + Progress(2, 3) + ErrorReport("X.DAT")),
      failing("ends before the key count", Text(3, line1 + "002 0E\r\n" + line3),
              kBanner + Progress(1, 3) + ErrorReport("X.DAT")),
      failing("record over 255 bytes", Text(1, "001 0E 1:K\xB0\xB0\xB0\xB0\xB0: " + std::string(253, 'x') + "\r\n"),
              kBanner + ErrorReport("X.DAT")),
      failing("line over 4096 characters", Text(1, "001 0E 1:K\xB0\xB0\xB0\xB0\xB0: " + std::string(5000, '$') + "\r\n"),
              kBanner + ErrorReport("X.DAT")),
      failing("prompt 1000", Text(1000, Lines(1000)), kBanner + Progress(999, 1000) + ErrorReport("X.DAT")),
      {"index too large for the format", {"/C", "x"}, Plus(withOld, "X.DAT", "LINES=40000\r\n" + Lines(3)),
       kBanner + ErrorReport("X.RAL"), 101, Plus(withOld, "X.DAT", "LINES=40000\r\n" + Lines(3))},
      // 300 records of 251 bytes: the 256th would begin above offset 65280.
      {"prompts too large for the format", {"/C", "x"}, Plus(withOld, "X.DAT", big),
       kBanner + Progress(255, 300) + ErrorReport("X.RAL"), 101, Plus(withOld, "X.DAT", big)},
  };
}

// A console that is closed, full or no longer read loses the text only: the
// status and the files are those of a run whose console is read.
TEST(ProgramTest, ConsoleThatCannotBeWritten) {
  struct ConsoleRow { const char* what; Console console; } consoles[] = {
      {"standard output closed", Console::kClosed},
      {"standard output full", Console::kDevFull},
      {"pipe closed unread", Console::kEarlyClosedPipe},
  };
  struct Run { std::vector<std::string> arguments; Files before; int status; Files after; } runs[] = {
      {{"/D", "x"}, {{"X.RAL", Ral(650)}, {"X.DAT", kPrevious}}, 0, Plus(Both(650), "X.DAT.BAK", kPrevious)},
      {{"/C", "x"}, {{"X.DAT", Dat(650)}, {"X.RAL", kPrevious}}, 0, Plus(Both(650), "X.RAL.BAK", kPrevious)},
      {{"/D", "none"}, {}, 2, {}},
  };
  for (const ConsoleRow& console : consoles) {
    for (const Run& run : runs) {
      SCOPED_TRACE(std::string(console.what) + ", " + run.arguments[0] + " " + run.arguments[1]);
      Scratch scratch;
      CreateFiles(scratch.directory, run.before);
      RunOptions options;
      options.arguments = run.arguments;
      options.directory = scratch.directory;
      options.console = console.console;
      RunResult result = RunProgram(options);
      EXPECT_EQ(0, result.signal);
      EXPECT_EQ(run.status, result.status);
      EXPECT_EQ("", result.errors);
      EXPECT_EQ("", Difference(run.after, Snapshot(scratch.directory)));
    }
  }
}

TEST(ProgramTest, CommandLine) {
  for (const Case& row : DriverCases()) RunCase(row);
}

TEST(ProgramTest, Decompile) {
  for (const Case& row : DecompileCases()) RunCase(row);
}

TEST(ProgramTest, Compile) {
  for (const Case& row : CompileCases()) RunCase(row);
}

}  // namespace

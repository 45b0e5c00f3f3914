// Whole-program tests: each row runs the built program in a scratch
// directory holding the row's files, and checks the console bytes, the exit
// status and every file left in the directory afterwards.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "formats/hot_keys.h"
#include "convert/statuses.h"
#include "formats/language_file.h"
#include "program_cases.h"
#include "program_runner.h"
#include "test_support.h"

namespace {

// Makes matching language files and text forms in memory and uses them as the input and the
// expected result of conversion runs. Records and Lines describe the same prompts in the two
// forms, and Ral and Dat complete them into whole files, so one pair serves both directions. Three
// table functions turn these files, and damaged variants of them, into rows that the tests pass
// one by one to RunCase. Two more tests take their runs from ConsoleRuns and compare a pipe with a
// terminal, first by the bytes and then by the number of writes.
const std::string kF6 = "\xB0\xB0\xB0\xB0\xB0\xB0";

// `count` prompts, each in the form its hot keys ask for: prompt p says
// "Prompt p", with the keys "K" repeated as often as it expects.
std::vector<std::string> Records(int count) {
  // A keyed record is the colour byte, the keys, a blank, the text and a closing 0xFF; a keyless
  // one is the colour and the text alone. Prompt 1 takes one key and gives 0E, "K", a blank,
  // "Prompt 1" and FF, 12 bytes; prompt 3 takes none and gives 07 and "Prompt 3", 9 bytes.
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

// The prompts of Records as text-form lines. The two must change together: if colour, keys or text
// differ between them, the file pairs no longer match and the conversion rows fail. Prompt 1
// becomes "001 0E 1:K", five fillers, ": Prompt 1" and CR LF.
std::string Lines(int count) {
  std::string lines;
  for (int p = 1; p <= count; ++p) {
    int keys = ExpectedKeys(p);
    std::string text = "Prompt " + std::to_string(p);
    // Keys and fillers together fill six columns, so that with a three-digit number the ": "
    // stands at columns 16 and 17 on keyed and keyless lines alike. The key count must lie from 0
    // to 6: outside that range one of the two string lengths would be negative, turn into a huge
    // size, and the constructor would throw.
    lines += NumberColumn(p) + (keys == 0 ? " 07 0:" + kF6
                                     : " 0E " + std::to_string(keys) + ":" + std::string(keys, 'K') +
                                           std::string(6 - keys, '\xB0'));
    lines += ": " + text + "\r\n";
  }
  return lines;
}

// Takes the regular prompts of Records; the overload below takes records written out by hand, for
// contents that Records cannot make, such as an empty record or one of 301 bytes.
std::string Ral(int count) { return BuildLanguageFile(Records(count)); }
std::string Ral(const std::vector<std::string>& records) {
  return BuildLanguageFile(records);
}
// The header already brings the LINES= line, so Lines must not add one of its own.
std::string Dat(int count) { return TextFormHeader(count) + Lines(count); }

std::string Diagnostic(const std::string& file, int line, int column, const std::string& severity,
                       const std::string& message) {
  return DiagnosticLine(file, line, column, severity, message);
}

// What a directory where a file is looked for is reported with.
std::string DirectoryInTheWay(const std::string& file, const std::string& doing) {
  // Two messages in this order, the system's error and then the note. `doing` is the failed step:
  // "cannot open for reading" for the input, "cannot create" for the output.
  return SystemError(file, doing, "Is a directory") +
         Diagnostic(file, 0, 0, "note", "a directory stands where the file is looked for");
}

// The switch is quoted just as it was typed, so "/x" keeps its case and "D" gets no slash.
std::string UnknownSwitch(const std::string& switchText) {
  return Diagnostic("LEXIMILL", 0, 0, "error",
                    "unknown switch \"" + switchText +
                        "\": expected /Decompile, /Compile or /Preview (any switch whose second character is D, C or P), or /? "
                        "for help");
}

// The directory after a conversion that found no earlier target. It is the same for /D and /C, so
// the rows of both directions expect it.
Files Both(int count) { return {{"X.RAL", Ral(count)}, {"X.DAT", Dat(count)}}; }

// Each row gives name, arguments, files before, console bytes, status and files after, with what
// differs on Windows at its end. Names are expected in upper case, but the directory part stays as
// typed except on Windows: "nodir/x" is reported as nodir/X.RAL there and as NODIR/X.RAL on
// Windows. Statuses 2, 20 and 21 are the Linux error numbers for a missing file, a file used as a
// directory and a directory used as a file; the Windows build ends with that system's own codes.
std::vector<Case> DriverCases() {
  return {
      {"no arguments", {}, {}, kBanner + kUsage, 0, {}},
      // A name with a blank in a batch file, without its quotes.
      WithErrors({"three arguments", {"/C", "english", "german"}, {{"ENGLISH.DAT", Dat(1)}}, kBanner + kUsage,
                  kUnknownSwitch, {{"ENGLISH.DAT", Dat(1)}}},
                 Diagnostic("LEXIMILL", 0, 0, "error",
                            "unexpected argument \"german\": expected a switch and one name (a name with blanks in it "
                            "goes in double quotes)")),
      {"--version", {"--version"}, {}, kBanner, 0, {}},
      {"--version with a name", {"--version", "x"}, {{"X.RAL", Ral(1)}}, kBanner, 0, {{"X.RAL", Ral(1)}}},
      WithErrors({"/V is no version switch", {"/V"}, {}, kBanner + kUsage, kUnknownSwitch, {}}, UnknownSwitch("/V")),
      {"help", {"/?"}, {}, kBanner + kUsage, 0, {}},
      {"help, the DOS way with a dash", {"-?", "x"}, {{"X.RAL", Ral(1)}}, kBanner + kUsage, 0, {{"X.RAL", Ral(1)}}},
      {"help, the Unix way", {"-h"}, {}, kBanner + kUsage, 0, {}},
      {"help, the long Unix way", {"--help", "x"}, {{"X.RAL", Ral(1)}}, kBanner + kUsage, 0, {{"X.RAL", Ral(1)}}},
      WithErrors({"a switch that selects nothing", {"/x", "x"}, {{"X.RAL", Ral(1)}}, kBanner + kUsage,
                  kUnknownSwitch, {{"X.RAL", Ral(1)}}},
                 UnknownSwitch("/x")),
      // A one-byte switch has no second byte to select a mode with.
      WithErrors({"one-byte switch", {"D", "x"}, {{"X.RAL", Ral(1)}}, kBanner + kUsage, kUnknownSwitch,
                  {{"X.RAL", Ral(1)}}},
                 UnknownSwitch("D")),
      WithErrors({"switch alone", {"/D"}, {}, kBanner + ErrorReport(".RAL"), 2, {}},
                 SystemError(".RAL", "cannot open for reading", "No such file or directory")),
      WithErrors({"missing language file", {"/Decompile", "none"}, {}, kBanner + ErrorReport("NONE.RAL"), 2, {}},
                 SystemError("NONE.RAL", "cannot open for reading", "No such file or directory")),
      WithErrors({"missing text form", {"-c", "none"}, {}, kBanner + ErrorReport("NONE.DAT"), 2, {}},
                 SystemError("NONE.DAT", "cannot open for reading", "No such file or directory")),
      WithErrors({"missing directory", {"/D", "nodir/x"}, {}, kBanner + ErrorReport("nodir/X.RAL"), 2, {},
                  OnWindows{.status = 3, .output = kBanner + ErrorReport("NODIR/X.RAL")}},
                 SystemError(TestingWindowsBuild() ? "NODIR/X.RAL" : "nodir/X.RAL", "cannot open for reading",
                             "No such file or directory")),
      WithErrors({"a file as directory", {"/D", "X.RAL/x"}, {{"X.RAL", kPrevious}},
                  kBanner + ErrorReport("X.RAL/X.RAL"), 20, {{"X.RAL", kPrevious}}, OnWindows{.status = 3}},
                 SystemError("X.RAL/X.RAL", "cannot open for reading", "Not a directory")),
      WithErrors({"language file is a directory", {"/D", "x"}, {{"X.RAL", kDirectory}},
                  kBanner + ErrorReport("X.RAL"), 21, {{"X.RAL", kDirectory}}, OnWindows{.status = 5}},
                 DirectoryInTheWay("X.RAL", "cannot open for reading")),
      WithErrors({"text form is a directory", {"/C", "x"}, {{"X.DAT", kDirectory}},
                  kBanner + ErrorReport("X.DAT"), 21, {{"X.DAT", kDirectory}}, OnWindows{.status = 5}},
                 DirectoryInTheWay("X.DAT", "cannot open for reading")),
      // Windows finds "SUB" whatever its case; elsewhere the directory keeps it.
      {"directory in lower case", {"/D", "sub/x"}, {{"sub", kDirectory}, {"sub/X.RAL", Ral(1)}},
       kBanner + Progress(1, 1) + SummaryLine("sub/X.DAT", 1), 0,
       {{"sub", kDirectory}, {"sub/X.RAL", Ral(1)}, {"sub/X.DAT", Dat(1)}},
       OnWindows{.output = kBanner + Progress(1, 1) + SummaryLine("SUB/X.DAT", 1)}},
  };
}

std::vector<Case> DecompileCases() {
  // A good language file beside an earlier X.DAT: a successful run must move the old text to
  // X.DAT.BAK, and a refused one must leave it in place with no backup.
  Files withOld = {{"X.RAL", Ral(3)}, {"X.DAT", kPrevious}};
  // Two records of colour and key marker alone, an empty one, a marked one with no blank after its
  // keys, and one full of bytes to escape. The literals "\x0E" "ab" and "\x07" "a" must stay
  // split: a hex escape takes in every hex digit that follows, so joined up the a and b would
  // become part of the escape.
  std::vector<std::string> odd = {"\x0E\xFF", "\x0E\xFF", "", "\x0E" "ab\xFF", "\x07" "a$b\x1B[0m\r\n"};
  // The bare marked records show "*" as their key, and the empty record shows colour 00. The
  // figure -1 of prompt 4 takes two columns and is followed by five fillers instead of six, so its
  // ": " still stands at columns 16 and 17. In prompt 5 the dollar sign itself is escaped as $24,
  // since a plain one would start an escape when the text is read back.
  std::string oddDat = TextFormHeader(5) + "001 0E 1:*\xB0\xB0\xB0\xB0\xB0: \r\n" + "002 0E 1:*\xB0\xB0\xB0\xB0\xB0: \r\n" +
                       "003 00 0:" + kF6 + ": \r\n" + "004 0E -1:\xB0\xB0\xB0\xB0\xB0: ab\r\n" +
                       "005 07 0:" + kF6 + ": a$24b$1B[0m$0D$0A\r\n";
  // Puts the damaged X.RAL in place of the good one and expects the same files before and after,
  // so a row also fails when the old X.DAT is changed or a backup appears. The lambda holds
  // withOld by reference and may not outlive this function.
  auto refused = [&withOld](const char* name, const std::string& ral, const std::string& errors) {
    Files before = Plus(withOld, "X.RAL", ral);
    Case row{name, {"/D", "x"}, before, kBanner + ErrorReport("X.RAL"), kCorruptLanguageFile, before};
    row.errors = errors;
    return row;
  };
  // One colour byte and 300 characters, 301 bytes in all. Cut to 255 it keeps the colour and 254
  // characters, which is the text the row expects.
  const std::string longRecord = "\x07" + std::string(300, 'x');
  // In the last row the string needs its explicit length of 4: built from the plain literal it
  // would end at the zero byte of the prompt count and be one byte long, which is the case of the
  // row before it.
  return {
      {"one prompt", {"/D", "x"}, {{"X.RAL", Ral(1)}}, kBanner + Progress(1, 1) + SummaryLine("X.DAT", 1), 0, Both(1)},
      {"1000 prompts: numbers from 1000 up take all their digits", {"/D", "x"}, {{"X.RAL", Ral(1000)}},
       kBanner + Progress(1000, 1000) + SummaryLine("X.DAT", 1000), 0, Both(1000)},
      WithErrors({"a record over 255 bytes is cut, with a warning", {"/D", "x"}, {{"X.RAL", Ral({longRecord})}},
                  kBanner + Progress(1, 1) + SummaryLine("X.DAT", 1), 0,
                  {{"X.RAL", Ral({longRecord})},
                   {"X.DAT", TextFormHeader(1) + "001 07 0:" + kF6 + ": " + std::string(254, 'x') + "\r\n"}}},
                 Diagnostic("X.RAL", 0, 0, "warning", "prompt 1's record is 301 bytes long; only its first 255 are kept")),
      {"three prompts", {"/d", "x"}, {{"X.RAL", Ral(3)}}, kBanner + Progress(3, 3) + SummaryLine("X.DAT", 3), 0, Both(3)},
      {"650 prompts", {"/D", "x"}, {{"X.RAL", Ral(650)}},
       kBanner + Progress(650, 650) + SummaryLine("X.DAT", 650), 0, Both(650)},
      {"replaces the text form, keeping it as its backup", {"/D", "x"}, withOld,
       kBanner + Progress(3, 3) + SummaryLine("X.DAT", 3), 0, Plus(Both(3), "X.DAT.BAK", kPrevious)},
      {"no prompts", {"/D", "x"}, {{"X.RAL", Ral(0)}}, kBanner + SummaryLine("X.DAT", 0), 0,
       {{"X.RAL", Ral(0)}, {"X.DAT", TextFormHeader(0)}}},
      {"placeholders, empty and escaped records", {"/D", "x"}, {{"X.RAL", Ral(odd)}},
       kBanner + Progress(5, 5) + SummaryLine("X.DAT", 5), 0, {{"X.RAL", Ral(odd)}, {"X.DAT", oddDat}}},
      WithErrors({"text form to replace is a directory", {"/D", "x"}, {{"X.RAL", Ral(1)}, {"X.DAT", kDirectory}},
                  kBanner + ErrorReport("X.DAT"), 21, {{"X.RAL", Ral(1)}, {"X.DAT", kDirectory}}, OnWindows{.status = 5}},
                 DirectoryInTheWay("X.DAT", "cannot create")),
      refused("too short for its count", "\x01",
              Diagnostic("X.RAL", 0, 0, "error",
                         "the file is 1 byte long, too short for the 2-byte prompt count that a language file begins "
                         "with")),
      refused("slot beyond the end", std::string("\x01\x00\x40\x40", 4),
              Diagnostic("X.RAL", 0, 0, "error", "slot 1 (byte 2) points to byte 16384, beyond the end of the file (4 bytes)")),
  };
}

std::string Text(int count, const std::string& lines) {
  return "LINES=" + std::to_string(count) + "\r\n" + lines;
}

std::vector<Case> CompileCases() {
  // Only the language file is here; each row adds its own X.DAT. A refused compilation must leave
  // X.RAL with its old bytes and make no X.RAL.BAK.
  Files withOld = {{"X.RAL", kPrevious}};
  // A text form refused with status 255, its console bytes and standard error.
  auto failing = [&withOld](const char* name, const std::string& dat, const std::string& output,
                            const std::string& errors) {
    // The same set of files goes in as before and after, since a refusal may change nothing in the
    // directory.
    Case row{name, {"/C", "x"}, Plus(withOld, "X.DAT", dat), output, kMalformedTextForm, Plus(withOld, "X.DAT", dat)};
    row.errors = errors;
    return row;
  };
  auto error = [](int line, int column, const std::string& message) {
    return Diagnostic("X.DAT", line, column, "error", message);
  };
  // These three lines are byte for byte what Lines(3) gives, so Ral(3) is the expected result
  // wherever they are joined in order, with or without comments between them.
  const std::string line1 = "001 0E 1:K\xB0\xB0\xB0\xB0\xB0: Prompt 1\r\n";
  const std::string line2 = "002 0E 1:K\xB0\xB0\xB0\xB0\xB0: Prompt 2\r\n";
  const std::string line3 = "003 07 0:" + kF6 + ": Prompt 3\r\n";
  // Comments stand before LINES=, right after it and between prompts, the three places that the
  // text forms made by Dat do not cover together.
  const std::string commented = ";top\r\nLINES=3\r\n;a\r\n" + line1 + ";b\r\n;c\r\n" + line2 + line3;
  // After the last prompt, comments and empty lines are accepted, and the byte 1A ends the text.
  // Without that byte the word garbage would count as a further prompt line and be refused, as a
  // later row shows.
  const std::string trailing = Text(1, line1 + ";end\r\n\r\n;more\r\n\x1Agarbage after the end mark");
  // Prompts 9 to 12 write their numbers as 009, blank and 10, +11 and $0C, which is hexadecimal
  // for 12. Each form fills the three number columns; a number followed by blanks is refused in a
  // row below.
  std::string forms = "lines=12\r\n" + Lines(8) + "009 07 0:" + kF6 + ": Prompt 9\r\n" + " 10 07 0:" + kF6 +
                      ": Prompt 10\r\n" + "+11 07 0:" + kF6 + ": Prompt 11\r\n" + "$0C 07 0:" + kF6 + ": Prompt 12\r\n";
  // Keys written on a prompt that takes none are dropped.
  const std::string keysOnKeyless = Text(3, line1 + line2 + "003 07 1:Q\xB0\xB0\xB0\xB0\xB0: Prompt 3\r\n");
  std::string lineFeeds = Dat(3);
  // Once the CR is erased, `at` is the index of the LF that followed it, so searching on from
  // there skips no line end.
  for (size_t at = lineFeeds.find("\r\n"); at != std::string::npos; at = lineFeeds.find("\r\n", at)) {
    lineFeeds.erase(at, 1);
  }
  // The filler byte B0 becomes U+2591, three bytes in UTF-8, so the columns only fit when they are
  // counted in characters. The result must still be the language file of the CP437 text.
  const std::string utf8 = IconvCp437ToUtf8(Dat(3));
  std::string deleted = Dat(300);
  // Searching with the line end in front finds 150 only as a line's number; the + 2 then steps
  // over that CR LF to the line's first character.
  const size_t of150 = deleted.find("\r\n150 ") + 2;
  deleted.erase(of150, deleted.find("\r\n", of150) + 2 - of150);
  std::string allFaulty;
  std::string twentyOfThem;
  for (int p = 1; p <= 25; ++p) {
    // G is no hex digit, so the colour is at fault on every line. Prompt 1 also has the wrong key
    // figure, 0 instead of 1, but a line gives one error and the colour is checked first.
    allFaulty += NumberColumn(p) + " 0G 0:" + kF6 + ": x\r\n";
    // Just the first 20 messages are expected in full; the other 5 of the 25 are counted in the
    // note added after the loop.
    if (p <= 20) twentyOfThem += error(p + 1, 5, "prompt " + std::to_string(p) + ": expected the colour as two hex digits, found \"0G\"");
  }
  twentyOfThem += Diagnostic("X.DAT", 0, 0, "note", "5 more errors");
  // The typographic apostrophe has no CP437 byte, so this line cannot come out of the conversion
  // and is joined on in UTF-8. The error names column 20, counted in characters: the text starts
  // at 18 and the apostrophe is its third character. Counted in bytes it would be 32, as each of
  // the six fillers takes three.
  const std::string apostrophe = IconvCp437ToUtf8(Text(3, line1 + line2)) + "003 07 0:" +
                                 IconvCp437ToUtf8(kF6) + ": It\xE2\x80\x99s\r\n";
  std::string big = "LINES=300\r\n";
  for (int p = 1; p <= 300; ++p) {
    const int keys = ExpectedKeys(p);
    // Every record comes to 251 bytes: with k keys it is colour 1, keys k, blank 1, text 248 - k
    // and marker 1; without keys it is colour 1 and text 250. By the row's message record 256
    // would begin at 65446, which is 255 × 251 = 64005 after the 1441 bytes in front of the first
    // record. Record 255 begins at 65195, still within the limit of 65280, so progress reaches
    // 255.
    big += NumberColumn(p) + " 07 " + std::to_string(keys) + ":" + std::string(keys, 'K') +
           std::string(6 - keys, '\xB0') + ": " + std::string(keys ? 248 - keys : 250, 'x') + "\r\n";
  }
  // In refused rows the progress lines stop before the first fault, though reading goes on to
  // collect further errors: faults at prompts 2, 3 and 5 leave Progress(1, 5). With LINES=40000
  // there is no progress at all, as the count alone is too large, but the early end of the file is
  // still reported. There the last record would begin at 120840: 80841 bytes before the first
  // record and one byte for each of the 39999 records ahead of it.
  return {
      {"one prompt", {"/C", "x"}, {{"X.DAT", Dat(1)}}, kBanner + Progress(1, 1) + SummaryLine("X.RAL", 1), 0, Both(1)},
      {"three prompts", {"/c", "x"}, {{"X.DAT", Dat(3)}}, kBanner + Progress(3, 3) + SummaryLine("X.RAL", 3), 0, Both(3)},
      {"650 prompts", {"/C", "x"}, {{"X.DAT", Dat(650)}},
       kBanner + Progress(650, 650) + SummaryLine("X.RAL", 650), 0, Both(650)},
      {"1000 prompts", {"/C", "x"}, {{"X.DAT", Dat(1000)}},
       kBanner + Progress(1000, 1000) + SummaryLine("X.RAL", 1000), 0, Both(1000)},
      {"replaces the language file, keeping it as its backup", {"/C", "x"}, {{"X.DAT", Dat(3)}, {"X.RAL", kPrevious}},
       kBanner + Progress(3, 3) + SummaryLine("X.RAL", 3), 0, Plus(Both(3), "X.RAL.BAK", kPrevious)},
      {"comments between prompt lines", {"/C", "x"}, {{"X.DAT", commented}},
       kBanner + Progress(3, 3) + SummaryLine("X.RAL", 3), 0, {{"X.DAT", commented}, {"X.RAL", Ral(3)}}},
      {"comments, empty lines and an end mark after the last prompt", {"/C", "x"}, {{"X.DAT", trailing}},
       kBanner + Progress(1, 1) + SummaryLine("X.RAL", 1), 0, {{"X.DAT", trailing}, {"X.RAL", Ral(1)}}},
      {"lower-case lines= and number forms", {"/C", "x"}, {{"X.DAT", forms}},
       kBanner + Progress(12, 12) + SummaryLine("X.RAL", 12), 0, {{"X.DAT", forms}, {"X.RAL", Ral(12)}}},
      {"keys on a keyless prompt", {"/C", "x"}, {{"X.DAT", keysOnKeyless}},
       kBanner + Progress(3, 3) + SummaryLine("X.RAL", 3), 0, {{"X.DAT", keysOnKeyless}, {"X.RAL", Ral(3)}}},
      {"LF line ends", {"/C", "x"}, {{"X.DAT", lineFeeds}},
       kBanner + Progress(3, 3) + SummaryLine("X.RAL", 3), 0, {{"X.DAT", lineFeeds}, {"X.RAL", Ral(3)}}},
      {"UTF-8", {"/C", "x"}, {{"X.DAT", utf8}},
       kBanner + Progress(3, 3) + SummaryLine("X.RAL", 3), 0, {{"X.DAT", utf8}, {"X.RAL", Ral(3)}}},
      WithErrors({"language file to replace is a directory", {"/C", "x"}, {{"X.DAT", Dat(1)}, {"X.RAL", kDirectory}},
                  kBanner + ErrorReport("X.RAL"), 21, {{"X.DAT", Dat(1)}, {"X.RAL", kDirectory}}, OnWindows{.status = 5}},
                 DirectoryInTheWay("X.RAL", "cannot create")),
      {"no prompts", {"/C", "x"}, {{"X.DAT", "LINES=0\r\n"}}, kBanner + SummaryLine("X.RAL", 0), 0,
       {{"X.DAT", "LINES=0\r\n"}, {"X.RAL", Ral(0)}}},
      failing("empty text form", "", kBanner + ErrorReport("X.DAT"),
              error(1, 0, "the file is empty; expected \"LINES=\" and the number of prompts")),
      failing("no LINES= line", "COUNT=3\r\n" + Lines(3), kBanner + ErrorReport("X.DAT"),
              error(1, 1, "expected \"LINES=\" and the number of prompts, found \"COUNT=3\"")),
      failing("count does not parse", "LINES=3 \r\n" + Lines(3), kBanner + ErrorReport("X.DAT"),
              error(1, 7, "LINES= takes the number of prompts, from 0 to 65535, found \"3 \"")),
      failing("count above 65535", "LINES=65536\r\n" + Lines(3), kBanner + ErrorReport("X.DAT"),
              error(1, 7, "LINES= takes the number of prompts, from 0 to 65535, found 65536")),
      failing("blank before LINES=", " LINES=3\r\n" + Lines(3), kBanner + ErrorReport("X.DAT"),
              error(1, 1, "expected \"LINES=\" and the number of prompts, found \" LINES=3\"")),
      failing("a prompt line deleted", Text(3, line1 + line3), kBanner + Progress(1, 3) + ErrorReport("X.DAT"),
              error(3, 1, "expected prompt 2, found 3 (a line deleted or moved?)")),
      failing("number followed by a blank", Text(3, line1 + line2 + "3   07 0:" + kF6 + ": x\r\n"),
              kBanner + Progress(2, 3) + ErrorReport("X.DAT"),
              error(4, 1, "expected prompt 3 in columns 1 to 3, found \"3  \"")),
      failing("wrong key count figure", Text(1, "001 0E 2:KK\xB0\xB0\xB0\xB0: x\r\n"), kBanner + ErrorReport("X.DAT"),
              error(2, 8, "prompt 1 takes 1 key: expected the figure 1, found \"2\"")),
      failing("keyed line without its \": \"", Text(1, "001 0E 1:K more\r\n"), kBanner + ErrorReport("X.DAT"),
              error(2, 10, "prompt 1: the keys column does not end in \": \"")),
      failing("colour not hex", Text(1, "001 0G 1:K\xB0\xB0\xB0\xB0\xB0: x\r\n"), kBanner + ErrorReport("X.DAT"),
              error(2, 5, "prompt 1: expected the colour as two hex digits, found \"0G\"")),
      failing("empty line among prompts", Text(3, line1 + "\r\n" + line2 + line3),
              kBanner + Progress(1, 3) + ErrorReport("X.DAT"),
              error(3, 1, "expected prompt 2, found an empty line (empty lines may only follow the last prompt)")),
      // Every error in one run: each line at fault once, the reading going on
      // from the number a line holds; the console's bytes as for the first.
      failing("three faults in one file, three errors",
              Text(5, line1 + "002 0G 1:K\xB0\xB0\xB0\xB0\xB0: Prompt 2\r\n" + "004 07 0:" + kF6 + ": Prompt 4\r\n" +
                          "005 07 0:" + kF6 + "xx\r\n"),
              kBanner + Progress(1, 5) + ErrorReport("X.DAT"),
              error(3, 5, "prompt 2: expected the colour as two hex digits, found \"0G\"") +
                  error(4, 1, "expected prompt 3, found 4 (a line deleted or moved?)") +
                  error(5, 16,
                        "prompt 5 takes no keys: expected \": \" at columns 16 and 17, found \"xx\" (the columns "
                        "shifted: a filler dropped or added, or a character of more than one byte?)")),
      failing("one line deleted of 300, one error", deleted, kBanner + Progress(149, 300) + ErrorReport("X.DAT"),
              Diagnostic("X.DAT", 174, 1, "error", "expected prompt 150, found 151 (a line deleted or moved?)")),
      failing("more than 20 errors", Text(25, allFaulty), kBanner + ErrorReport("X.DAT"), twentyOfThem),
      failing("text form ends early", Text(3, line1 + line2), kBanner + Progress(2, 3) + ErrorReport("X.DAT"),
              error(1, 1, "LINES=3, but the file ends after prompt 2 (line 3)")),
      failing("comment after the last line", Text(3, line1 + line2 + ";end\r\n"),
              kBanner + Progress(2, 3) + ErrorReport("X.DAT"),
              error(1, 1, "LINES=3, but the file ends after prompt 2 (line 3)")),
      failing("ends early, with LF line ends", "LINES=3\n" + line1.substr(0, line1.size() - 2) + "\n",
              kBanner + Progress(1, 3) + ErrorReport("X.DAT"),
              error(1, 1, "LINES=3, but the file ends after prompt 1 (line 2)") +
                  Diagnostic("X.DAT", 1, 0, "note", "the file has LF line ends; they are read as CR LF")),
      failing("prompt lines after the count", Text(1, line1 + "garbage\r\n"),
              kBanner + Progress(1, 1) + ErrorReport("X.DAT"),
              error(1, 1, "LINES=1, but prompt lines go on at line 3") +
                  Diagnostic("X.DAT", 3, 1, "note", "raise LINES= to the number of prompts, or remove the lines from here on")),
      failing("ends inside the colour column", Text(3, line1 + line2 + "003 0\r\n"),
              kBanner + Progress(2, 3) + ErrorReport("X.DAT"),
              error(4, 5, "prompt 3: the line ends before its colour, two hex digits at columns 5 and 6")),
      failing("ends before the key count", Text(3, line1 + "002 0E\r\n" + line3),
              kBanner + Progress(1, 3) + ErrorReport("X.DAT"),
              error(3, 7, "prompt 2 takes 1 key: the line ends before its key count")),
      failing("record over 255 bytes", Text(1, "001 0E 1:K\xB0\xB0\xB0\xB0\xB0: " + std::string(253, 'x') + "\r\n"),
              kBanner + ErrorReport("X.DAT"),
              error(2, 18,
                    "prompt 1 holds 257 bytes (colour 1, keys 1, blank 1, text 253, key marker 1); a prompt may hold "
                    "255 at most: shorten the text by 2 bytes")),
      failing("line over 4096 characters", Text(1, "001 0E 1:K\xB0\xB0\xB0\xB0\xB0: " + std::string(5000, '$') + "\r\n"),
              kBanner + ErrorReport("X.DAT"), error(2, 4097, "the line is longer than 4096 characters")),
      failing("prompt 1000 in three digits", Text(1000, Lines(999) + "100 07 0:" + kF6 + ": Prompt 1000\r\n"),
              kBanner + Progress(999, 1000) + ErrorReport("X.DAT"),
              error(1001, 1,
                    "expected prompt 1000 in columns 1 to 4, found \"100 \" (prompt numbers from 1000 up take all "
                    "their digits)")),
      failing("a character that CP437 lacks", apostrophe, kBanner + Progress(2, 3) + ErrorReport("X.DAT"),
              error(4, 20, "U+2019 \"\xE2\x80\x99\" has no CP437 byte") +
                  Diagnostic("X.DAT", 2, 0, "note", "the file is read as UTF-8, since it is valid UTF-8 throughout")),
      WithErrors({"index too large for the format", {"/C", "x"}, Plus(withOld, "X.DAT", "LINES=40000\r\n" + Lines(3)),
                  kBanner + ErrorReport("X.RAL"), kLanguageFileTooLarge,
                  Plus(withOld, "X.DAT", "LINES=40000\r\n" + Lines(3))},
                 Diagnostic("X.RAL", 0, 0, "error",
                            "40000 prompts do not fit a language file: after its index and the signature block, and "
                            "with one byte for each record before it (every record holds at least its colour byte), "
                            "the last record would begin at byte 120840, beyond byte 65280, the last at which a "
                            "record may begin; a language file holds at most 21480 prompts") +
                     Diagnostic("X.DAT", 1, 7, "note", "the count comes from here") +
                     error(1, 1, "LINES=40000, but the file ends after prompt 3 (line 4)")),
      // 300 records of 251 bytes: the 256th would begin above offset 65280.
      WithErrors({"prompts too large for the format", {"/C", "x"}, Plus(withOld, "X.DAT", big),
                  kBanner + Progress(255, 300) + ErrorReport("X.RAL"), kLanguageFileTooLarge,
                  Plus(withOld, "X.DAT", big)},
                 Diagnostic("X.RAL", 0, 0, "error",
                            "prompt 256 does not fit: its record would begin at byte 65446, 166 bytes beyond byte "
                            "65280, the last at which a record may begin") +
                     Diagnostic("X.DAT", 257, 1, "note", "prompt 256 is here")),
  };
}

TEST(ProgramTest, CommandLine) {
  // The table is a temporary that the range-based loop keeps alive to its end, so the reference to
  // the row stays valid during RunCase.
  for (const Case& row : DriverCases()) RunCase(row);
}

TEST(ProgramTest, Decompile) {
  for (const Case& row : DecompileCases()) RunCase(row);
}

TEST(ProgramTest, Compile) {
  for (const Case& row : CompileCases()) RunCase(row);
}

// The runs of a console check: a conversion of each kind and a refusal,
// each in a directory of its own.
struct ConsoleRun {
  const char* what;
  std::vector<std::string> arguments;
  Files before;
  int messages;    // the messages on standard output: banner, progress lines, summary or report
  int pipeWrites;  // the writes they take off a terminal
};

// With 650 prompts a successful run has 1 banner, 650 progress lines and 1 summary, 652 messages.
// The refused text form promises 650 prompts but holds 2, which gives the banner, 2 progress lines
// and the report, 4 in all. Usage is the banner and the usage text. A change to a prompt count
// here must change `messages` with it.
std::vector<ConsoleRun> ConsoleRuns() {
  return {
      // The banner and progress once the last prompt is handled, while the
      // target is made; the summary once it is in place.
      {"decompile", {"/D", "x"}, {{"X.RAL", Ral(650)}, {"X.DAT", kPrevious}}, 652, 2},
      {"compile", {"/C", "x"}, {{"X.DAT", Dat(650)}}, 652, 2},
      // A run that ends early writes all at its end.
      {"compile refused after prompt 2", {"/C", "x"}, {{"X.DAT", Text(650, Lines(2))}}, 4, 1},
      {"usage", {}, {}, 2, 1},
  };
}

// On a terminal and in a pipe the console's bytes are the same, and so is
// standard error, which comes after them.
TEST(ProgramTest, TheConsoleBytesAreTheSameOnATerminalAndInAPipe) {
  if (TestingWindowsBuild()) GTEST_SKIP() << "wine gives a program on a terminal a console of its own";
  for (const ConsoleRun& run : ConsoleRuns()) {
    SCOPED_TRACE(run.what);
    // Index 0 holds the run in a pipe and index 1 the run on a terminal.
    RunResult results[2];
    for (const Console console : {Console::kPipe, Console::kTerminal}) {
      Scratch scratch;
      CreateFiles(scratch.directory, run.before);
      RunOptions options = InDirectory(scratch.directory, run.arguments);
      options.console = console;
      results[console == Console::kPipe ? 0 : 1] = RunProgram(options);
    }
    EXPECT_EQ(results[0].status, results[1].status);
    // Compared as a truth value, so a failure prints the short message and not two texts of some
    // 650 lines.
    EXPECT_TRUE(results[0].output == results[1].output) << "the console bytes differ";
    EXPECT_EQ(results[0].errors, results[1].errors);
  }
}

// The writes that reach standard output, counted by strace: on a terminal
// one for each message, as a person watches them come; elsewhere the
// banner and the progress lines in one, the summary or report in another.
TEST(ProgramTest, OffATerminalTheConsoleIsWrittenInTwoWrites) {
  if (TestingWindowsBuild()) GTEST_SKIP() << "strace traces the Linux program";
  // The shell returns a non-zero status when it cannot find or start strace; the output of the
  // probe itself is discarded.
  if (std::system("strace -V >/dev/null 2>&1") != 0) {
    // FAIL leaves the test at once, so the skip below is reached only where the tools are
    // optional.
    if (ToolsRequired()) FAIL() << "strace is missing";
    GTEST_SKIP() << "needs strace";
  }
  for (const ConsoleRun& run : ConsoleRuns()) {
    for (const Console console : {Console::kPipe, Console::kTerminal}) {
      SCOPED_TRACE(std::string(run.what) + (console == Console::kPipe ? " in a pipe" : " on a terminal"));
      Scratch scratch;
      CreateFiles(scratch.directory, run.before);
      const std::string trace = scratch.Path("writes.trace");
      // The trace goes beside the files, named after them, where Snapshot does not matter.
      RunOptions options = InDirectory(scratch.directory, run.arguments);
      options.console = console;
      // The variable makes the runner start the program under strace, so it must be set before
      // RunProgram. Only write calls are traced, without signal lines or strace's own messages,
      // and -o sends the trace to a file, which keeps it out of the program's standard error.
      setenv("LEXIMILL_TEST_WRAPPER", ("strace -qq -e trace=write -e signal=none -o " + trace).c_str(), 1);
      const RunResult result = RunProgram(options);
      // The environment belongs to the whole test process, so the variable is removed right after
      // the run and before any check; otherwise later runs would be traced too.
      unsetenv("LEXIMILL_TEST_WRAPPER");
      const std::string log = ReadWholeFile(trace);
      int writes = 0;
      // The comma after the 1 limits the match to standard output: writes to descriptor 2 or to 10
      // and above do not count.
      for (size_t at = log.find("write(1,"); at != std::string::npos; at = log.find("write(1,", at + 1)) ++writes;
      const int expected = console == Console::kTerminal ? run.messages : run.pipeWrites;
      // A failure shows the first 2000 characters of the trace, as a terminal run can have
      // hundreds of lines.
      EXPECT_EQ(expected, writes) << log.substr(0, 2000);
      // The runs end with different statuses, one of them a refusal, so no single value is
      // expected. An exit status on Linux lies from 0 to 255, so -1 cannot be one.
      EXPECT_NE(-1, result.status);
    }
  }
}

}  // namespace

// Whole-program tests of how a run finds its files: as DOS finds them,
// whatever their case, and with the extension dropped from a name given
// with one; and the refusal of a name that could be several files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "convert/statuses.h"
#include "program_cases.h"
#include "program_runner.h"
#include "test_support.h"

namespace {

std::string Ral() { return BuildLanguageFile(KeyedRecords(3, 4)); }

// The text form that Decompile writes of Ral(), and that Compile turns back
// into it.
std::string Dat() {
  const std::string lines = KeyedTextForm(3, 4);
  return TextFormHeader(3) + lines.substr(lines.find("\r\n") + 2);
}

std::string Done(const std::string& target) { return kBanner + Progress(3, 3) + SummaryLine(target, 3); }

std::string Note(const std::string& file, const std::string& message) {
  return DiagnosticLine(file, 0, 0, "note", message);
}

TEST(NamesTest, FilesAreFoundAsDosFindsThem) {
  const std::string ambiguous =
      DiagnosticLine("ENGLISH.RAL", 0, 0, "error",
                     "expected one file of this name, found 2 that differ only in case; rename or remove all but "
                     "one, nothing was written");
  const std::vector<Case> rows = {
      {"a lower-case input", {"/D", "english"}, {{"english.ral", Ral()}}, Done("ENGLISH.DAT"), 0,
       {{"english.ral", Ral()}, {"ENGLISH.DAT", Dat()}}},
      {"a mixed-case input", {"/C", "english"}, {{"English.Dat", Dat()}}, Done("ENGLISH.RAL"), 0,
       {{"English.Dat", Dat()}, {"ENGLISH.RAL", Ral()}}},
      // Replaced under its own name, never joined by a second file.
      {"a lower-case target", {"/D", "english"}, {{"ENGLISH.RAL", Ral()}, {"english.dat", kPrevious}},
       Done("english.dat"), 0, {{"ENGLISH.RAL", Ral()}, {"english.dat", Dat()}, {"english.dat.BAK", kPrevious}},
       {.output = Done("ENGLISH.DAT"),
        .after = Files{{"ENGLISH.RAL", Ral()}, {"english.dat", Dat()}, {"ENGLISH.DAT.BAK", kPrevious}}}},
      {"the name as given wins", {"/D", "english"}, {{"ENGLISH.RAL", Ral()}, {"english.ral", kPrevious}},
       Done("ENGLISH.DAT"), 0, {{"ENGLISH.RAL", Ral()}, {"english.ral", kPrevious}, {"ENGLISH.DAT", Dat()}},
       {.skip = true}},
      WithErrors({"two that differ only in case", {"/D", "english"},
                  {{"english.ral", Ral()}, {"English.Ral", Ral()}, {"ENGLISH.DAT", kPrevious}},
                  kBanner + ErrorReport("ENGLISH.RAL"), kAmbiguousName,
                  {{"english.ral", Ral()}, {"English.Ral", Ral()}, {"ENGLISH.DAT", kPrevious}}, {.skip = true}},
                 ambiguous + Note("English.Ral", "found this one") + Note("english.ral", "found this one")),
      WithErrors({"a name with its extension", {"/D", "english.ral"}, {{"ENGLISH.RAL", Ral()}}, Done("ENGLISH.DAT"), 0,
                  {{"ENGLISH.RAL", Ral()}, {"ENGLISH.DAT", Dat()}}},
                 Note("ENGLISH.RAL.RAL", "no such file, so ENGLISH.RAL is read; give the name without .RAL")),
      WithErrors({"another tool's extension, in lower case", {"/C", "english.ral"}, {{"english.dat", Dat()}},
                  Done("ENGLISH.RAL"), 0, {{"english.dat", Dat()}, {"ENGLISH.RAL", Ral()}}},
                 Note("ENGLISH.RAL.DAT", "no such file, so ENGLISH.DAT is read; give the name without .RAL")),
      {"a name whose file has the extension twice", {"/D", "x.ral"}, {{"X.RAL.RAL", Ral()}, {"X.RAL", kPrevious}},
       Done("X.RAL.DAT"), 0, {{"X.RAL.RAL", Ral()}, {"X.RAL", kPrevious}, {"X.RAL.DAT", Dat()}}},
      WithErrors({"with its extension, but missing", {"/D", "none.ral"}, {}, kBanner + ErrorReport("NONE.RAL.RAL"), 2,
                  {}},
                 SystemError("NONE.RAL.RAL", "cannot open for reading", "No such file or directory")),
  };
  for (const Case& row : rows) RunCase(row);
}

// The page is found the same way: a page in lower case is replaced under
// its own name, and a name given with .HTM loses it. Its bytes are the
// preview tests' concern; here only which files there are.
TEST(NamesTest, ThePageIsFoundTheSameWay) {
  struct Row {
    const char* what;
    std::vector<std::string> arguments;
    Files before;
    std::string output;
    std::string errors;
    std::vector<std::string> after;
  } rows[] = {
      {"a lower-case page", {"/P", "english"}, {{"english.dat", Dat()}, {"english.htm", kPrevious}},
       Done(TestingWindowsBuild() ? "ENGLISH.HTM" : "english.htm"), "", {"english.dat", "english.htm"}},
      {"a page's name", {"/P", "x.htm"}, {{"X.DAT", Dat()}}, Done("X.HTM"),
       Note("X.HTM.DAT", "no such file, so X.DAT is read; give the name without .HTM"), {"X.DAT", "X.HTM"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Scratch scratch;
    CreateFiles(scratch.directory, row.before);
    const RunResult result = RunIn(scratch.directory, row.arguments);
    EXPECT_EQ(0, result.status);
    EXPECT_EQ(row.output, result.output);
    EXPECT_EQ(row.errors, result.errors);
    EXPECT_EQ(row.after, ListDirectory(scratch.directory));
    EXPECT_NE(kPrevious, ReadWholeFile(scratch.Path(row.after.back())));
  }
}

// A directory whose name is made of "Zu" (U+30C2, 83 61 in code page 932,
// whose second byte is the letter a), beside one named "A" (U+30A2, 83 41,
// which upper-casing that byte would give): Windows in Japanese reads the
// file in the first, and upper-cases no byte of its name.
TEST(NamesTest, UpperCasingLeavesDoubleByteCharactersAlone) {
  if (!TestingWindowsBuild()) GTEST_SKIP() << "code pages with double-byte characters are Windows'";
  Scratch scratch;
  // Wine takes its code page from the locale, which is made here: it need
  // not be installed, only its definition, which Debian's locales has.
  const std::string locales = scratch.Path("locales");
  const std::string make = "localedef -i ja_JP -f UTF-8 " + locales + "/ja_JP.UTF-8 >/dev/null 2>&1";
  if (std::system(("mkdir -p " + locales + " && " + make).c_str()) != 0) {
    if (ToolsRequired()) FAIL() << "the locale ja_JP.UTF-8 could not be made";
    GTEST_SKIP() << "needs localedef and the definition of ja_JP (Debian's locales)";
  }
  const std::string zu = "\xE3\x83\x82";  // U+30C2 in UTF-8, as the directory is named on disk
  const std::string a = "\xE3\x82\xA2";   // U+30A2
  const std::string language = BuildLanguageFile(KeyedRecords(3, 4));
  const std::string other = BuildLanguageFile({"\x07x"});
  CreateFiles(scratch.directory, {{zu, kDirectory}, {zu + "/ENGLISH.RAL", language}, {a, kDirectory},
                                  {a + "/ENGLISH.RAL", other}});
  RunOptions options = InDirectory(scratch.directory, {"/D", zu + "/english"});
  options.environment = {{"LOCPATH", locales}, {"LC_ALL", "ja_JP.UTF-8"}};
  const RunResult result = RunProgram(options);
  EXPECT_EQ(0, result.status);
  EXPECT_EQ(Done("\x83\x61/ENGLISH.DAT"), result.output);  // the name in code page 932
  EXPECT_EQ(Dat(), ReadWholeFile(scratch.Path(zu + "/ENGLISH.DAT")));
  EXPECT_EQ("<missing>", ReadWholeFile(scratch.Path(a + "/ENGLISH.DAT")));
}

}  // namespace

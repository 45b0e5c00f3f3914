// Whole-program tests of the preview page: /P writes NAME.HTM from NAME.DAT
// (compared with a golden page byte for byte), refuses every text form that
// /C refuses exactly as /C does, and keeps the previous page when its own
// write fails.
#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "program_cases.h"
#include "program_runner.h"
#include "test_support.h"

namespace {

// The golden page of kThreePrompts, which `leximill /P three` writes as
// THREE.HTM: tests/golden/THREE.HTM.
const std::string kGoldenPage = "THREE.HTM";

// One prompt with keys and a blank at its end; one with control bytes,
// markup, quotes, CP437 box characters, a lone LF and a lone CR; and one
// blinking on a background.
const std::string kThreePrompts =
    "; Three prompts for the preview page.\r\n"
    "LINES=3\r\n"
    "001 0E 1:Y\xB0\xB0\xB0\xB0\xB0: Continue? [Y]es \r\n"
    "002 0C 1:N\xB0\xB0\xB0\xB0\xB0: $07<Tom & \"Jerry's\"> $1B[5m$0D$0A\xC9\xCD\xBB$0Aa$0Db\r\n"
    ";\r\n"
    "003 9E 0:\xB0\xB0\xB0\xB0\xB0\xB0: Password: \r\n";

// The first line where two pages differ, or "" when they are the same.
std::string FirstDifference(const std::string& expected, const std::string& actual) {
  size_t start = 0;
  for (int line = 1;; ++line) {
    const size_t expectedEnd = expected.find('\n', start);
    const size_t actualEnd = actual.find('\n', start);
    const std::string wanted = expected.substr(start, expectedEnd == std::string::npos ? expectedEnd : expectedEnd - start);
    const std::string got = actual.substr(start, actualEnd == std::string::npos ? actualEnd : actualEnd - start);
    if (wanted != got || (expectedEnd == std::string::npos) != (actualEnd == std::string::npos)) {
      return "line " + std::to_string(line) + ": expected\n" + wanted + "\ngot\n" + got;
    }
    if (expectedEnd == std::string::npos) return "";
    start = expectedEnd + 1;
  }
}

// A run in `directory` whose files may grow to `fileSizeLimit` bytes.
RunResult RunLimited(const std::string& directory, const std::vector<std::string>& arguments, long fileSizeLimit) {
  RunOptions options = InDirectory(directory, arguments);
  options.fileSizeLimit = fileSizeLimit;
  return RunProgram(options);
}

TEST(PreviewTest, TheThreePromptPageIsTheGoldenPage) {
  const std::string golden = Golden(kGoldenPage);
  Scratch scratch;
  WriteWholeFile(scratch.Path("THREE.DAT"), kThreePrompts);
  RunResult result = RunIn(scratch.directory, {"/P", "three"});
  EXPECT_EQ(0, result.status);
  EXPECT_EQ(kBanner + Progress(3, 3) + SummaryLine("THREE.HTM", 3), result.output);
  EXPECT_EQ("", result.errors);
  EXPECT_EQ("", FirstDifference(golden, ReadWholeFile(scratch.Path("THREE.HTM"))));
  EXPECT_EQ((std::vector<std::string>{"THREE.DAT", "THREE.HTM"}), ListDirectory(scratch.directory));
}

TEST(PreviewTest, ModeNamesAndFiles) {
  const std::string golden = Golden(kGoldenPage);
  const std::string done = kBanner + Progress(3, 3) + SummaryLine("THREE.HTM", 3);
  const Files dat = {{"THREE.DAT", kThreePrompts}};
  const Files page = {{"THREE.DAT", kThreePrompts}, {"THREE.HTM", golden}};
  const Case rows[] = {
      {"/P", {"/P", "three"}, dat, done, 0, page},
      {"-p", {"-p", "three"}, dat, done, 0, page},
      {"/preview", {"/preview", "three"}, dat, done, 0, page},
      {"replaces the page, leaves the language file alone", {"/P", "three"},
       {{"THREE.DAT", kThreePrompts}, {"THREE.HTM", kPrevious}, {"THREE.RAL", kPrevious}}, done, 0,
       {{"THREE.DAT", kThreePrompts}, {"THREE.HTM", golden}, {"THREE.RAL", kPrevious}}},
      // The heading names the text form without its directory: the same page.
      {"in a directory", {"/P", "sub/three"}, {{"sub", kDirectory}, {"sub/THREE.DAT", kThreePrompts}},
       kBanner + Progress(3, 3) + SummaryLine("sub/THREE.HTM", 3), 0,
       {{"sub", kDirectory}, {"sub/THREE.DAT", kThreePrompts}, {"sub/THREE.HTM", golden}},
       {.output = kBanner + Progress(3, 3) + SummaryLine("SUB/THREE.HTM", 3)}},
      WithErrors({"missing text form", {"/P", "none"}, {}, kBanner + ErrorReport("NONE.DAT"), 2, {}},
                 SystemError("NONE.DAT", "cannot open for reading", "No such file or directory")),
      WithErrors({"page is a directory", {"/P", "three"}, {{"THREE.DAT", kThreePrompts}, {"THREE.HTM", kDirectory}},
                  kBanner + ErrorReport("THREE.HTM"), 21, {{"THREE.DAT", kThreePrompts}, {"THREE.HTM", kDirectory}},
                  {.status = 5}},
                 SystemError("THREE.HTM", "cannot create", "Is a directory") +
                     DiagnosticLine("THREE.HTM", 0, 0, "note", "a directory stands where the file is looked for")),
  };
  for (const Case& row : rows) RunCase(row);
}

TEST(PreviewTest, NoPromptsGiveAPageWithAnEmptyTable) {
  Scratch scratch;
  WriteWholeFile(scratch.Path("X.DAT"), "LINES=0\r\n");
  RunResult result = RunIn(scratch.directory, {"/P", "x"});
  EXPECT_EQ(0, result.status);
  EXPECT_EQ(kBanner + SummaryLine("X.HTM", 0), result.output);
  const std::string page = ReadWholeFile(scratch.Path("X.HTM"));
  EXPECT_EQ(0u, page.find("<!DOCTYPE html>\n")) << page;
  EXPECT_NE(std::string::npos, page.find("<h1>X.DAT: 0 language-prompts</h1>"));
  const std::string end = "<tbody>\n</tbody>\n</table>\n</body>\n</html>\n";
  EXPECT_EQ(page.size() - end.size(), page.rfind(end));
}

// Every row's number shows whole, as the text form writes it: 1000 and
// 1001 are not taken for 100.
TEST(PreviewTest, EveryPromptNumberShowsWhole) {
  Scratch scratch;
  WriteWholeFile(scratch.Path("X.DAT"), KeyedTextForm(1001, 1));
  ASSERT_EQ(0, RunIn(scratch.directory, {"/P", "x"}).status);
  const std::string page = ReadWholeFile(scratch.Path("X.HTM"));
  size_t rows = 0;
  for (size_t at = page.find("<tr id=\"p"); at != std::string::npos; at = page.find("<tr id=\"p", at + 1)) {
    ++rows;
    // Appended piece by piece: GCC 12 takes `"..." + std::string` here for
    // an overlapping copy (-Wrestrict), wrongly.
    std::string anchor = "p";
    anchor += std::to_string(rows);
    std::string head = "<tr id=\"";
    head.append(anchor).append("\"><td class=\"n\"><a href=\"#").append(anchor).append("\">");
    head.append(NumberColumn(rows)).append("</a>");
    EXPECT_EQ(head, page.substr(at, head.size()));
  }
  EXPECT_EQ(1001u, rows);
  EXPECT_NE(std::string::npos, page.find("<a href=\"#p1001\">1001</a>"));
}

// The heading names the text form without its directory, as the system
// reads names: on POSIX systems a colon is a character of the name.
TEST(PreviewTest, TheHeadingNamesTheFileAsTheSystemReadsNames) {
  if (TestingWindowsBuild()) GTEST_SKIP() << "on Windows a colon ends a drive, and no name holds one";
  Scratch scratch;
  WriteWholeFile(scratch.Path("A:B.DAT"), kThreePrompts);
  ASSERT_EQ(0, RunIn(scratch.directory, {"/P", "a:b"}).status);
  const std::string page = ReadWholeFile(scratch.Path("A:B.HTM"));
  EXPECT_NE(std::string::npos, page.find("<h1>A:B.DAT: 3 language-prompts</h1>"));
  EXPECT_NE(std::string::npos, page.find("compiled into A:B.RAL."));
}

// The prompt lines of KeyedTextForm, without its LINES= line.
std::string Lines(int count) {
  const std::string text = KeyedTextForm(count, 5);
  return text.substr(text.find('\n') + 1);
}

// Whatever /C refuses, /P refuses with the same status, console text and
// diagnostics, and it writes no page: the previous page, the language file
// and the text form stay as they were.
TEST(PreviewTest, RefusesWhatCompileRefusesTheSameWay) {
  const std::string line1 = "001 07 1:K\xB0\xB0\xB0\xB0\xB0: x\r\n";
  const std::string line2 = "002 07 1:K\xB0\xB0\xB0\xB0\xB0: x\r\n";
  const std::string line3 = "003 07 0:\xB0\xB0\xB0\xB0\xB0\xB0: x\r\n";
  struct Row { const char* name; std::optional<std::string> dat; } rows[] = {
      {"missing text form", std::nullopt},
      {"text form is a directory", kDirectory},
      {"empty text form", ""},
      {"no LINES= line", "COUNT=3\r\n" + Lines(3)},
      {"count does not parse", "LINES=3 \r\n" + Lines(3)},
      {"wrong prompt number", "LINES=3\r\n" + line1 + line3},
      {"wrong key count", "LINES=1\r\n001 07 2:KK\xB0\xB0\xB0\xB0: x\r\n"},
      {"empty line among prompts", "LINES=3\r\n" + line1 + "\r\n" + line2 + line3},
      {"text form ends early", "LINES=5\r\n" + Lines(3)},
      {"comment after the last line", "LINES=4\r\n" + Lines(3) + ";end\r\n"},
      {"ends inside the colour column", "LINES=3\r\n" + Lines(2) + "003 0\r\n"},
      {"record over 255 bytes", "LINES=1\r\n001 07 1:K\xB0\xB0\xB0\xB0\xB0: " + std::string(253, 'x') + "\r\n"},
      {"line over 4096 characters", "LINES=1\r\n001 07 1:K\xB0\xB0\xB0\xB0\xB0: " + std::string(5000, '$') + "\r\n"},
      {"prompt 1000 in three digits",
       "LINES=1000\r\n" + KeyedTextForm(999, 1).substr(11) + "100 07 0:\xB0\xB0\xB0\xB0\xB0\xB0: x\r\n"},
      {"keys column without its \": \"", "LINES=1\r\n001 07 1:K more\r\n"},
      {"count above 65535", "LINES=65536\r\n" + Lines(3)},
      {"prompt lines after the count", "LINES=2\r\n" + Lines(3)},
      {"index too large for a language file", "LINES=40000\r\n" + Lines(3)},
      {"prompts too large for a language file", KeyedTextForm(300, 248)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Files before = {{"X.RAL", kPrevious}, {"X.HTM", kPrevious}};
    if (row.dat) before["X.DAT"] = *row.dat;
    Scratch compiled;
    CreateFiles(compiled.directory, before);
    const RunResult compile = RunIn(compiled.directory, {"/C", "x"});
    ASSERT_NE(0, compile.status);
    Scratch previewed;
    CreateFiles(previewed.directory, before);
    const RunResult preview = RunIn(previewed.directory, {"/P", "x"});
    EXPECT_EQ(compile.status, preview.status);
    EXPECT_EQ(compile.output, preview.output);
    EXPECT_EQ(compile.errors, preview.errors);
    EXPECT_EQ("", Difference(before, Snapshot(previewed.directory)));
  }
}

// A file-size limit that cuts the page anywhere, inside the first write or
// inside the last one, fails with EFBIG and keeps the previous page.
TEST(PreviewTest, APageCutShortKeepsThePreviousPage) {
  if (TestingWindowsBuild()) GTEST_SKIP() << "a file-size limit is a POSIX resource limit";
  Scratch scratch;
  const std::string dat = KeyedTextForm(300, 100);
  WriteWholeFile(scratch.Path("X.DAT"), dat);
  ASSERT_EQ(0, RunIn(scratch.directory, {"/P", "x"}).status);
  const std::string finished = ReadWholeFile(scratch.Path("X.HTM"));
  ASSERT_GT(finished.size(), 65536u + 8192u) << "the page must take more than one write";
  for (const size_t limit : {size_t{0}, size_t{4096}, size_t{65536}, finished.size() - 1}) {
    SCOPED_TRACE(limit);
    WriteWholeFile(scratch.Path("X.HTM"), kPrevious);
    const RunResult result = RunLimited(scratch.directory, {"/P", "x"}, static_cast<long>(limit));
    EXPECT_EQ(EFBIG, result.status);
    EXPECT_EQ(kBanner + Progress(300, 300) + ErrorReport("X.HTM"), result.output);
    EXPECT_EQ(kPrevious, ReadWholeFile(scratch.Path("X.HTM")));
    EXPECT_EQ((std::vector<std::string>{"X.DAT", "X.HTM"}), ListDirectory(scratch.directory));
  }
  WriteWholeFile(scratch.Path("X.HTM"), kPrevious);
  EXPECT_EQ(0, RunLimited(scratch.directory, {"/P", "x"}, static_cast<long>(finished.size())).status);
  EXPECT_EQ(finished, ReadWholeFile(scratch.Path("X.HTM")));
}

}  // namespace

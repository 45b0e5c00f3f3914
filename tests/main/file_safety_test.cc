// Whole-program tests of the file layer: a failed write or create leaves the
// previous target exactly as it was and no temporary file behind.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "formats/language_file.h"
#include "program_runner.h"
#include "test_support.h"

namespace {

const std::string kOld = "the previous file, which must survive";
const std::string kErrorPrefix = "\r\nError occured with : ";

// A language file of `count` plain prompts of `size` bytes each.
std::string LanguageFile(int count, size_t size) {
  return BuildLanguageFile(std::vector<std::string>(static_cast<size_t>(count), std::string(size, 'x')),
                           SignatureBlock());
}

// A text form of `count` prompts (at most 56, where only prompts 1 and 2
// carry a hot key) with 200-character texts.
std::string TextForm(int count) {
  std::string text = "LINES=" + std::to_string(count) + "\r\n";
  for (int p = 1; p <= count; ++p) {
    char number[8];
    snprintf(number, sizeof number, "%03d", p);
    text += std::string(number) + (p <= 2 ? " 07 1:K\xB0\xB0\xB0\xB0\xB0: " : " 07 0:\xB0\xB0\xB0\xB0\xB0\xB0: ") +
            std::string(200, 'x') + "\r\n";
  }
  return text;
}

struct Outcome {
  RunResult result;
  std::vector<std::string> files;
  std::string target;
};

struct Scratch {
  std::string directory = MakeScratchDirectory();
  ~Scratch() { RemoveTree(directory); }
  std::string Path(const std::string& name) const { return directory + "/" + name; }
};

// ERROR_ACCESS_DENIED, which the Windows build returns.
constexpr int kWindowsAccessDenied = 5;

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(FileSafetyTest, FileSizeLimitFailsWithEfbigAndKeepsTheTarget) {
  if (TestingWindowsBuild()) GTEST_SKIP() << "a file-size limit is a POSIX resource limit";
  struct Row { const char* what; std::vector<std::string> arguments; const char* input; std::string inputBytes; const char* target; } rows[] = {
      {"decompile", {"/D", "x"}, "X.RAL", LanguageFile(50, 200), "X.DAT"},
      {"compile", {"/C", "x"}, "X.DAT", TextForm(50), "X.RAL"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Scratch scratch;
    WriteWholeFile(scratch.Path(row.input), row.inputBytes);
    WriteWholeFile(scratch.Path(row.target), kOld);
    RunOptions options;
    options.arguments = row.arguments;
    options.directory = scratch.directory;
    options.fileSizeLimit = 4096;
    RunResult result = RunProgram(options);
    EXPECT_EQ(EFBIG, result.status);
    EXPECT_TRUE(EndsWith(result.output, kErrorPrefix + row.target + "\r\n")) << result.output;
    EXPECT_EQ(kOld, ReadWholeFile(scratch.Path(row.target)));
    EXPECT_EQ((std::vector<std::string>{"X.DAT", "X.RAL"}), ListDirectory(scratch.directory));
  }
}

// On POSIX the run is an unprivileged user's, for whom the modes count. On
// Windows a file without write bits is a read-only file, which even an
// administrator may not replace; a directory has no such attribute.
TEST(FileSafetyTest, UnwritablePlacesFailBeforeAnythingIsWritten) {
  const bool windows = TestingWindowsBuild();
  RunOptions probe;
  if (!windows && !RunUnprivileged(probe)) GTEST_SKIP() << "needs root to run as an unprivileged user";
  struct Row { const char* what; bool lockDirectory; bool lockTarget; bool onWindows; } rows[] = {
      {"directory may not be written", true, false, false},
      {"target is write-protected", false, true, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    if (windows && !row.onWindows) continue;
    Scratch scratch;
    WriteWholeFile(scratch.Path("X.RAL"), LanguageFile(3, 10));
    WriteWholeFile(scratch.Path("X.DAT"), kOld);
    chmod(scratch.Path("X.RAL").c_str(), 0644);
    chmod(scratch.Path("X.DAT").c_str(), row.lockTarget ? 0444 : 0666);
    chmod(scratch.directory.c_str(), row.lockDirectory ? 0555 : 0777);
    RunOptions options = probe;
    options.arguments = {"/D", "x"};
    options.directory = scratch.directory;
    RunResult result = RunProgram(options);
    EXPECT_EQ(windows ? kWindowsAccessDenied : EACCES, result.status);
    EXPECT_EQ("LEXIMILL v1.0   The easy way to edit the RA language file.\r\n\r\n" + kErrorPrefix +
                  "X.DAT\r\n",
              result.output);
    EXPECT_EQ(kOld, ReadWholeFile(scratch.Path("X.DAT")));
    EXPECT_EQ((std::vector<std::string>{"X.DAT", "X.RAL"}), ListDirectory(scratch.directory));
  }
}

TEST(FileSafetyTest, PermissionsOfNewAndReplacedTargets) {
  if (TestingWindowsBuild()) GTEST_SKIP() << "Windows files have no POSIX modes";
  Scratch scratch;
  WriteWholeFile(scratch.Path("X.RAL"), LanguageFile(3, 10));
  RunOptions options;
  options.arguments = {"/D", "x"};
  options.directory = scratch.directory;
  mode_t mask = umask(027);
  RunResult result = RunProgram(options);
  umask(mask);
  ASSERT_EQ(0, result.status);
  struct stat status;
  ASSERT_EQ(0, stat(scratch.Path("X.DAT").c_str(), &status));
  EXPECT_EQ(0640u, status.st_mode & 07777u);  // 0666 less the umask

  chmod(scratch.Path("X.DAT").c_str(), 0604);
  ASSERT_EQ(0, RunProgram(options).status);
  ASSERT_EQ(0, stat(scratch.Path("X.DAT").c_str(), &status));
  EXPECT_EQ(0604u, status.st_mode & 07777u);  // kept on replace
}

TEST(FileSafetyTest, ASymbolicLinkKeepsPointingAtTheReplacedFile) {
  if (TestingWindowsBuild()) GTEST_SKIP() << "symbolic links are a POSIX matter here";
  Scratch scratch;
  WriteWholeFile(scratch.Path("X.RAL"), LanguageFile(3, 10));
  mkdir(scratch.Path("real").c_str(), 0755);
  WriteWholeFile(scratch.Path("real/X.DAT"), kOld);
  ASSERT_EQ(0, symlink("real/X.DAT", scratch.Path("X.DAT").c_str()));
  RunOptions options;
  options.arguments = {"/D", "x"};
  options.directory = scratch.directory;
  ASSERT_EQ(0, RunProgram(options).status);
  struct stat status;
  ASSERT_EQ(0, lstat(scratch.Path("X.DAT").c_str(), &status));
  EXPECT_TRUE(S_ISLNK(status.st_mode));
  EXPECT_NE(kOld, ReadWholeFile(scratch.Path("real/X.DAT")));
  EXPECT_EQ(std::vector<std::string>{"X.DAT"}, ListDirectory(scratch.Path("real")));
}

}  // namespace

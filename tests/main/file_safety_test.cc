// Whole-program tests of the file layer: a failed write or create leaves the
// previous target exactly as it was and no temporary file behind.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

#include "formats/hot_keys.h"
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

// A text form of `count` prompts, each with the hot keys it expects ("K"
// as often as needed) and a text of `textLength` characters.
std::string TextForm(int count, size_t textLength = 200) {
  std::string text = "LINES=" + std::to_string(count) + "\r\n";
  for (int p = 1; p <= count; ++p) {
    char number[8];
    snprintf(number, sizeof number, "%03d", p);
    const size_t keys = static_cast<size_t>(ExpectedKeys(static_cast<uint16_t>(p)));
    text += std::string(number) + " 07 " + std::to_string(keys) + ":" + std::string(keys, 'K') +
            std::string(6 - keys, '\xB0') + ": " + std::string(textLength, 'x') + "\r\n";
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

// Windows' own codes, which the Windows build returns.
constexpr int kWindowsAccessDenied = 5;  // ERROR_ACCESS_DENIED
constexpr int kWindowsDiskFull = 112;    // ERROR_DISK_FULL
// STATUS_CONTROL_C_EXIT (0xC000013A), the status of a program that Ctrl-C
// ended, as the low byte that reaches a POSIX parent.
constexpr int kWindowsInterrupted = 0x3A;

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

// A directory on a small file system of its own, mounted for the length of
// a test; `mounted` is false where mounting is not allowed.
struct SmallDisk {
  std::string directory = MakeScratchDirectory();
  bool mounted = mount("leximill-test", directory.c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                       "size=64k,mode=0755") == 0;
  ~SmallDisk() {
    if (mounted) umount2(directory.c_str(), MNT_DETACH);
    RemoveTree(directory);
  }
  std::string Path(const std::string& name) const { return directory + "/" + name; }
};

// Writes the file `name` until the disk holding it is full.
void FillDisk(const std::string& name) {
  int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  const std::string block(4096, 'f');
  while (write(fd, block.data(), block.size()) > 0) {
  }
  close(fd);
}

// With the input and the previous target in place the disk is filled, so
// that the new file cannot be written: the write fails with the system's
// code for a full disk, and the previous target stays as it was, with no
// temporary file left behind.
TEST(FileSafetyTest, FullDiskFailsWithItsCodeAndKeepsTheTarget) {
  struct Row { const char* what; std::vector<std::string> arguments; const char* input; std::string inputBytes; const char* target; } rows[] = {
      {"decompile", {"/D", "x"}, "X.RAL", LanguageFile(50, 200), "X.DAT"},
      {"compile", {"/C", "x"}, "X.DAT", TextForm(50), "X.RAL"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    SmallDisk disk;
    if (!disk.mounted) GTEST_SKIP() << "needs the right to mount a small file system";
    WriteWholeFile(disk.Path(row.input), row.inputBytes);
    WriteWholeFile(disk.Path(row.target), kOld);
    ASSERT_EQ(row.inputBytes, ReadWholeFile(disk.Path(row.input)));
    ASSERT_EQ(kOld, ReadWholeFile(disk.Path(row.target)));
    FillDisk(disk.Path("FILLER"));
    RunOptions options;
    options.arguments = row.arguments;
    options.directory = disk.directory;
    RunResult result = RunProgram(options);
    EXPECT_EQ(TestingWindowsBuild() ? kWindowsDiskFull : ENOSPC, result.status);
    EXPECT_TRUE(EndsWith(result.output, kErrorPrefix + row.target + "\r\n")) << result.output;
    EXPECT_EQ("", result.errors);
    EXPECT_EQ(kOld, ReadWholeFile(disk.Path(row.target)));
    EXPECT_EQ((std::vector<std::string>{"FILLER", "X.DAT", "X.RAL"}), ListDirectory(disk.directory));
  }
}

// Ctrl-C while the new file is being written (the run waits on a console
// that is not read) removes the temporary file and leaves the previous
// target as it was; the run ends as an interrupted one, never with 0.
TEST(FileSafetyTest, InterruptionRemovesTheTemporaryFile) {
  struct Row { const char* what; std::vector<std::string> arguments; const char* input; std::string inputBytes; const char* target; } rows[] = {
      {"decompile", {"/D", "x"}, "X.RAL", LanguageFile(650, 20), "X.DAT"},
      {"compile", {"/C", "x"}, "X.DAT", TextForm(650, 20), "X.RAL"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Scratch scratch;
    WriteWholeFile(scratch.Path(row.input), row.inputBytes);
    WriteWholeFile(scratch.Path(row.target), kOld);
    RunOptions options;
    options.arguments = row.arguments;
    options.directory = scratch.directory;
    options.interruption = SIGINT;
    RunResult result = RunProgram(options);
    if (TestingWindowsBuild()) {
      EXPECT_EQ(kWindowsInterrupted, result.status);
    } else {
      EXPECT_EQ(SIGINT, result.signal);
    }
    EXPECT_EQ("", result.errors);
    EXPECT_EQ(kOld, ReadWholeFile(scratch.Path(row.target)));
    EXPECT_EQ((std::vector<std::string>{"X.DAT", "X.RAL"}), ListDirectory(scratch.directory));
  }
}

}  // namespace

// Whole-program tests of the file layer: a failed write or create leaves the
// previous target exactly as it was and no temporary file behind, and an
// input cut short anywhere is refused or converted, never anything else.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "convert/statuses.h"
#include "formats/language_file.h"
#include "program_cases.h"
#include "program_runner.h"
#include "test_support.h"

namespace {

// A language file of `count` plain prompts of `size` bytes each.
std::string LanguageFile(int count, size_t size) {
  return BuildLanguageFile(std::vector<std::string>(static_cast<size_t>(count), std::string(size, 'x')));
}

// Windows' own codes, which the Windows build returns.
constexpr int kWindowsAccessDenied = 5;  // ERROR_ACCESS_DENIED
constexpr int kWindowsDiskFull = 112;    // ERROR_DISK_FULL

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Runs the conversion in `scratch` with the file-size limit (-1 for none).
RunResult Convert(const Scratch& scratch, const Conversion& conversion, long fileSizeLimit) {
  RunOptions options = InDirectory(scratch.directory, conversion.arguments);
  options.fileSizeLimit = fileSizeLimit;
  return RunProgram(options);
}

// Where a file-size limit cuts the finished target: inside each part of
// the file, so that each part's write is the one that fails.
struct Cut {
  const char* where;
  size_t limit;
};

std::vector<Cut> TextFormCuts(const std::string& text) {
  size_t header = 0;
  for (int line = 0; line < 24; ++line) header = text.find("\r\n", header) + 2;
  return {{"at its start", 0},
          {"inside the header", header / 2},
          {"at the end of the header", header},
          {"inside the prompt lines", header + (text.size() - header) / 2},
          {"at its last byte", text.size() - 1}};
}

std::vector<Cut> LanguageFileCuts(const std::string& bytes) {
  const size_t records = 2 * (static_cast<unsigned char>(bytes[0]) + 256 * static_cast<unsigned char>(bytes[1])) +
                         2 + kSignatureBlockSize;
  const size_t index = records - kSignatureBlockSize;
  return {{"at its start", 0},
          {"inside the count", 1},
          {"inside the index", index / 2},
          {"at the end of the index", index},
          {"inside the signature block", index + kSignatureBlockSize / 2},
          {"inside the first record", records + 1},
          {"inside the records", records + (bytes.size() - records) / 2},
          {"at its last byte", bytes.size() - 1}};
}

// Small files are written only when the conversion ends, large ones also
// while it runs, whenever a buffer is full.
TEST(FileSafetyTest, AFullDiskAnywhereFailsWithEfbigAndKeepsTheTarget) {
  if (TestingWindowsBuild()) GTEST_SKIP() << "a file-size limit is a POSIX resource limit";
  const Conversion conversions[] = {
      {"small decompile", {"/D", "x"}, "X.RAL", BuildLanguageFile(KeyedRecords(10, 20)), "X.DAT"},
      {"large decompile", {"/D", "x"}, "X.RAL", BuildLanguageFile(KeyedRecords(300, 100)), "X.DAT"},
      {"small compile", {"/C", "x"}, "X.DAT", KeyedTextForm(10, 20), "X.RAL"},
      {"large compile", {"/C", "x"}, "X.DAT", KeyedTextForm(300, 100), "X.RAL"},
  };
  for (const Conversion& conversion : conversions) {
    SCOPED_TRACE(conversion.what);
    Scratch scratch;
    WriteWholeFile(scratch.Path(conversion.input), conversion.inputBytes);
    ASSERT_EQ(0, Convert(scratch, conversion, -1).status);
    const std::string finished = ReadWholeFile(scratch.Path(conversion.target));
    const bool textForm = std::string(conversion.target) == "X.DAT";
    for (const Cut& cut : textForm ? TextFormCuts(finished) : LanguageFileCuts(finished)) {
      SCOPED_TRACE(std::string("cut ") + cut.where);
      WriteWholeFile(scratch.Path(conversion.target), kPrevious);
      RunResult result = Convert(scratch, conversion, static_cast<long>(cut.limit));
      EXPECT_EQ(EFBIG, result.status);
      EXPECT_TRUE(EndsWith(result.output, ErrorReport(conversion.target))) << result.output;
      EXPECT_EQ(kPrevious, ReadWholeFile(scratch.Path(conversion.target)));
      EXPECT_EQ((std::vector<std::string>{"X.DAT", "X.RAL"}), ListDirectory(scratch.directory));
    }
    // A limit of exactly the file's size is no cut at all.
    WriteWholeFile(scratch.Path(conversion.target), kPrevious);
    EXPECT_EQ(0, Convert(scratch, conversion, static_cast<long>(finished.size())).status);
    EXPECT_EQ(finished, ReadWholeFile(scratch.Path(conversion.target)));
  }
}

// On POSIX the run is an unprivileged user's, for whom the modes count. On
// Windows a file without write bits is a read-only file, which even an
// administrator may not replace; a directory has no such attribute.
TEST(FileSafetyTest, UnwritablePlacesFailBeforeAnythingIsWritten) {
  const bool windows = TestingWindowsBuild();
  RunOptions probe;
  if (!windows && !RunUnprivileged(probe)) GTEST_SKIP() << "needs root to run as an unprivileged user";
  const Conversion conversions[] = {
      {"decompile", {"/D", "x"}, "X.RAL", LanguageFile(3, 10), "X.DAT"},
      {"compile", {"/C", "x"}, "X.DAT", KeyedTextForm(3, 10), "X.RAL"},
  };
  struct Row { const char* what; bool lockDirectory; bool lockTarget; bool onWindows; } rows[] = {
      {.what = "directory may not be written", .lockDirectory = true, .lockTarget = false, .onWindows = false},
      {.what = "target is write-protected", .lockDirectory = false, .lockTarget = true, .onWindows = true},
  };
  for (const Conversion& conversion : conversions) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(conversion.what) + ", " + row.what);
      if (windows && !row.onWindows) continue;
      Scratch scratch(TemporaryDirectoryFor(probe));
      WriteWholeFile(scratch.Path(conversion.input), conversion.inputBytes);
      WriteWholeFile(scratch.Path(conversion.target), kPrevious);
      chmod(scratch.Path(conversion.input).c_str(), 0644);
      chmod(scratch.Path(conversion.target).c_str(), row.lockTarget ? 0444 : 0666);
      chmod(scratch.directory.c_str(), row.lockDirectory ? 0555 : 0777);
      RunOptions options = probe;
      options.arguments = conversion.arguments;
      options.directory = scratch.directory;
      RunResult result = RunProgram(options);
      EXPECT_EQ(windows ? kWindowsAccessDenied : EACCES, result.status);
      EXPECT_EQ(kBanner + ErrorReport(conversion.target), result.output);
      EXPECT_EQ(kPrevious, ReadWholeFile(scratch.Path(conversion.target)));
      EXPECT_EQ(conversion.inputBytes, ReadWholeFile(scratch.Path(conversion.input)));
      EXPECT_EQ((std::vector<std::string>{"X.DAT", "X.RAL"}), ListDirectory(scratch.directory));
    }
  }
}

TEST(FileSafetyTest, PermissionsOfNewAndReplacedTargets) {
  if (TestingWindowsBuild()) GTEST_SKIP() << "Windows files have no POSIX modes";
  Scratch scratch;
  WriteWholeFile(scratch.Path("X.RAL"), LanguageFile(3, 10));
  RunOptions options = InDirectory(scratch.directory, {"/D", "x"});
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
  WriteWholeFile(scratch.Path("real/X.DAT"), kPrevious);
  ASSERT_EQ(0, symlink("real/X.DAT", scratch.Path("X.DAT").c_str()));
  RunOptions options = InDirectory(scratch.directory, {"/D", "x"});
  ASSERT_EQ(0, RunProgram(options).status);
  struct stat status;
  ASSERT_EQ(0, lstat(scratch.Path("X.DAT").c_str(), &status));
  EXPECT_TRUE(S_ISLNK(status.st_mode));
  EXPECT_NE(kPrevious, ReadWholeFile(scratch.Path("real/X.DAT")));
  // The backup stands beside the file that was replaced.
  EXPECT_EQ(kPrevious, ReadWholeFile(scratch.Path("real/X.DAT.BAK")));
  EXPECT_EQ((std::vector<std::string>{"X.DAT", "X.DAT.BAK"}), ListDirectory(scratch.Path("real")));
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
  const Conversion rows[] = {
      {"decompile", {"/D", "x"}, "X.RAL", LanguageFile(50, 200), "X.DAT"},
      {"compile", {"/C", "x"}, "X.DAT", KeyedTextForm(50, 200), "X.RAL"},
  };
  for (const Conversion& row : rows) {
    SCOPED_TRACE(row.what);
    SmallDisk disk;
    if (!disk.mounted) GTEST_SKIP() << "needs the right to mount a small file system";
    WriteWholeFile(disk.Path(row.input), row.inputBytes);
    WriteWholeFile(disk.Path(row.target), kPrevious);
    ASSERT_EQ(row.inputBytes, ReadWholeFile(disk.Path(row.input)));
    ASSERT_EQ(kPrevious, ReadWholeFile(disk.Path(row.target)));
    FillDisk(disk.Path("FILLER"));
    RunResult result = RunIn(disk.directory, row.arguments);
    EXPECT_EQ(TestingWindowsBuild() ? kWindowsDiskFull : ENOSPC, result.status);
    EXPECT_TRUE(EndsWith(result.output, ErrorReport(row.target))) << result.output;
    ExpectErrors(SystemError(row.target, "cannot write", "No space left on device"), result.errors);
    EXPECT_EQ(kPrevious, ReadWholeFile(disk.Path(row.target)));
    EXPECT_EQ((std::vector<std::string>{"FILLER", "X.DAT", "X.RAL"}), ListDirectory(disk.directory));
  }
}

// Prompts of every shape: keyed, bare keyed, empty, escaped and plain.
std::vector<std::string> MixedRecords() {
  std::vector<std::string> records = KeyedRecords(12, 6);
  records[4] = "\x07" "a$b\x1B[0m\r\n";
  records[5] = "";
  records[6] = "\x0E\xFF";
  records[7] = std::string("\x0F\x00\x1A\xFF end", 8);
  return records;
}

TEST(FileSafetyTest, ALanguageFileCutAtEveryLengthIsRefusedOrConverted) {
  // A short signature block keeps the file, and so the sweep, small.
  const std::string whole = BuildLanguageFile(MixedRecords(), "SIG");
  Scratch scratch;
  RunOptions options = InDirectory(scratch.directory, {"/D", "x"});
  for (size_t length = 0; length <= whole.size(); ++length) {
    SCOPED_TRACE("length " + std::to_string(length));
    WriteWholeFile(scratch.Path("X.RAL"), whole.substr(0, length));
    WriteWholeFile(scratch.Path("X.DAT"), kPrevious);
    RunResult result = RunProgram(options);
    ASSERT_EQ(0, result.signal);
    ASSERT_TRUE(result.status == 0 || result.status == kCorruptLanguageFile) << result.status;
    std::vector<std::string> names = {"X.DAT", "X.RAL"};
    if (result.status == 0) {
      EXPECT_EQ("", TextFormFlaw(ReadWholeFile(scratch.Path("X.DAT")), MixedRecords().size()));
      EXPECT_EQ(kPrevious, ReadWholeFile(scratch.Path("X.DAT.BAK")));
      names = {"X.DAT", "X.DAT.BAK", "X.RAL"};
    } else {
      EXPECT_EQ(kPrevious, ReadWholeFile(scratch.Path("X.DAT")));
    }
    if (length == whole.size()) {
      EXPECT_EQ(0, result.status) << "the whole file must convert";
    }
    EXPECT_EQ(names, ListDirectory(scratch.directory));
    unlink(scratch.Path("X.DAT.BAK").c_str());
  }
}

TEST(FileSafetyTest, ATextFormCutAtEveryLineIsRefusedOrCompiled) {
  Scratch scratch;
  WriteWholeFile(scratch.Path("X.RAL"), BuildLanguageFile(MixedRecords()));
  RunOptions options = InDirectory(scratch.directory, {"/D", "x"});
  ASSERT_EQ(0, RunProgram(options).status);
  const std::string whole = ReadWholeFile(scratch.Path("X.DAT"));
  options.arguments = {"/C", "x"};
  ASSERT_EQ(0, RunProgram(options).status);
  const std::string compiled = ReadWholeFile(scratch.Path("X.RAL"));
  // Each line is cut before its CR LF and after it.
  std::vector<size_t> cuts = {0};
  for (size_t end = whole.find("\r\n"); end != std::string::npos; end = whole.find("\r\n", end + 2)) {
    cuts.push_back(end);
    cuts.push_back(end + 2);
  }
  for (size_t cut : cuts) {
    SCOPED_TRACE("cut at " + std::to_string(cut) + " of " + std::to_string(whole.size()));
    WriteWholeFile(scratch.Path("X.DAT"), whole.substr(0, cut));
    WriteWholeFile(scratch.Path("X.RAL"), kPrevious);
    unlink(scratch.Path("X.RAL.BAK").c_str());  // left by the run before
    RunResult result = RunProgram(options);
    ASSERT_EQ(0, result.signal);
    // Only the last line may lose its line end and still compile whole.
    const bool complete = cut + 2 >= whole.size();
    EXPECT_EQ(complete ? 0 : kMalformedTextForm, result.status);
    EXPECT_EQ(complete ? compiled : kPrevious, ReadWholeFile(scratch.Path("X.RAL")));
    EXPECT_EQ(complete ? (std::vector<std::string>{"X.DAT", "X.RAL", "X.RAL.BAK"})
                       : (std::vector<std::string>{"X.DAT", "X.RAL"}),
              ListDirectory(scratch.directory));
  }
}

}  // namespace

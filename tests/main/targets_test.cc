// Whole-program tests of what stands at a conversion's names: a target
// that is the input itself or not a regular file is refused before
// anything is written, links are followed or fail with their code, an
// input that is a stream is read in order, and a replaced target is kept
// as its backup with its owner.
#include <fcntl.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "convert/statuses.h"
#include "formats/language_file.h"
#include "program_cases.h"
#include "program_runner.h"
#include "test_support.h"

namespace {

constexpr int kPrompts = 3;

std::string Language() { return BuildLanguageFile(KeyedRecords(kPrompts, 10)); }

// The text form that Decompile writes of Language(), and that Compile
// turns back into it.
std::string TextForm() {
  const std::string lines = KeyedTextForm(kPrompts, 10);
  return TextFormHeader(kPrompts) + lines.substr(lines.find("\r\n") + 2);
}

std::string Converted(const std::string& target) {
  return kBanner + Progress(kPrompts, kPrompts) + SummaryLine(target, kPrompts);
}

std::string Refused(const std::string& target) { return kBanner + ErrorReport(target); }

std::string SameFileError(const std::string& target, const std::string& input) {
  return target + ": error: expected a file other than " + input + ", found " + input +
         " itself under another name; nothing was written\n";
}

std::string SpecialFileError(const std::string& target, const std::string& found) {
  return target + ": error: expected a regular file to replace, found " + found + "; nothing was written\n";
}

std::string InputBackupWarning(const std::string& target, const std::string& input) {
  return target + ": warning: could not keep the previous file as " + target + ".BAK: that name is the input " +
         input + " itself, which a run never replaces; it was replaced without a backup\n";
}

std::string BackupWarning(const std::string& target, int code) {
  return target + ": warning: could not keep the previous file as " + target + ".BAK (system error " +
         std::to_string(code) + "); it was replaced without a backup\n";
}

// Where the Windows build ends otherwise than a row says, or cannot be
// shown the row at all under wine.
struct OnWindows {
  bool skip = false;
  int status = -1;  // -1: as on POSIX
  std::optional<std::string> errors = std::nullopt;
  std::optional<Files> after = std::nullopt;
};

struct Row {
  const char* what;
  std::vector<std::string> arguments;
  Files before;
  int status;
  std::string output;
  std::string errors;
  Files after;
  OnWindows windows = {};
};

// Runs the row; false when its files could not be made (a device node
// needs root), and the row was not run.
bool RunRow(const Row& row) {
  SCOPED_TRACE(row.what);
  const bool windows = TestingWindowsBuild();
  if (windows && row.windows.skip) return true;
  Scratch scratch;
  if (!CreateFiles(scratch.directory, row.before)) return false;
  RunResult result = RunIn(scratch.directory, row.arguments);
  EXPECT_EQ(0, result.signal);
  EXPECT_EQ(windows && row.windows.status != -1 ? row.windows.status : row.status, result.status);
  EXPECT_EQ(row.output, result.output);
  ExpectErrors(windows && row.windows.errors ? *row.windows.errors : row.errors, result.errors);
  EXPECT_EQ("", Difference(windows && row.windows.after ? *row.windows.after : row.after,
                           Snapshot(scratch.directory)));
  return true;
}

// Runs every row; the test is skipped, after the others, when some could
// not be made.
void RunRows(const std::vector<Row>& rows) {
  std::string notRun;
  for (const Row& row : rows) {
    if (!RunRow(row)) notRun += std::string(notRun.empty() ? "" : "; ") + row.what;
  }
  if (!notRun.empty()) GTEST_SKIP() << "needs root to make a device node: " << notRun;
}

// Refused before anything is written, whatever the way to the same file:
// a symbolic link, one through "..", or a hard link.
TEST(TargetsTest, ATargetThatIsTheInputItselfIsRefused) {
  const Files dat = {{"X.DAT", TextForm()}};
  RunRows({
      {"decompile onto a link to the language file", {"/D", "x"},
       {{"X.RAL", Language()}, {"X.DAT", SymbolicLink("X.RAL")}}, kTargetIsInput, Refused("X.DAT"),
       SameFileError("X.DAT", "X.RAL"), {{"X.RAL", Language()}, {"X.DAT", SymbolicLink("X.RAL")}}},
      {"compile onto a link through ..", {"/C", "x"},
       Plus(Plus(dat, "sub", kDirectory), "X.RAL", SymbolicLink("sub/../X.DAT")), kTargetIsInput,
       Refused("X.RAL"), SameFileError("X.RAL", "X.DAT"),
       Plus(Plus(dat, "sub", kDirectory), "X.RAL", SymbolicLink("sub/../X.DAT"))},
      {"compile onto a hard link to the text form", {"/C", "x"}, Plus(dat, "X.RAL", HardLink("X.DAT")),
       kTargetIsInput, Refused("X.RAL"), SameFileError("X.RAL", "X.DAT"), Plus(dat, "X.RAL", TextForm())},
      {"a preview page that is a link to its text form", {"/P", "x"}, Plus(dat, "X.HTM", SymbolicLink("X.DAT")),
       kTargetIsInput, Refused("X.HTM"), SameFileError("X.HTM", "X.DAT"), Plus(dat, "X.HTM", SymbolicLink("X.DAT"))},
  });
}

// A device or a FIFO, named directly or through a link, is neither
// replaced nor opened (a FIFO with no reader would hold the run).
TEST(TargetsTest, ATargetThatIsNotARegularFileIsRefused) {
  const Files ral = {{"X.RAL", Language()}};
  const Files dat = {{"X.DAT", TextForm()}};
  const std::string fifo = "a FIFO or pipe";
  RunRows({
      {"decompile onto a FIFO", {"/D", "x"}, Plus(ral, "X.DAT", kFifo), kTargetNotRegularFile,
       Refused("X.DAT"), SpecialFileError("X.DAT", fifo), Plus(ral, "X.DAT", kFifo)},
      {"compile onto a link to a FIFO", {"/C", "x"}, Plus(Plus(dat, "X.RAL", SymbolicLink("pipe")), "pipe", kFifo),
       kTargetNotRegularFile, Refused("X.RAL"), SpecialFileError("X.RAL", fifo),
       Plus(Plus(dat, "X.RAL", SymbolicLink("pipe")), "pipe", kFifo)},
      {"a preview page onto a FIFO", {"/P", "x"}, Plus(dat, "X.HTM", kFifo), kTargetNotRegularFile,
       Refused("X.HTM"), SpecialFileError("X.HTM", fifo), Plus(dat, "X.HTM", kFifo)},
      // The link's text names no file, but the system follows it to the
      // console's pipe, which wine shows a Windows program as a device.
      {"decompile onto a link to standard output", {"/D", "x"}, Plus(ral, "X.DAT", SymbolicLink("/dev/stdout")),
       kTargetNotRegularFile, Refused("X.DAT"), SpecialFileError("X.DAT", fifo),
       Plus(ral, "X.DAT", SymbolicLink("/dev/stdout")), OnWindows{.errors = SpecialFileError("X.DAT", "a device")}},
      {"decompile onto a device", {"/D", "x"}, Plus(ral, "X.DAT", kDevice), kTargetNotRegularFile,
       Refused("X.DAT"), SpecialFileError("X.DAT", "a device"), Plus(ral, "X.DAT", kDevice)},
      {"compile onto a link to a device", {"/C", "x"}, Plus(Plus(dat, "X.RAL", SymbolicLink("null")), "null", kDevice),
       kTargetNotRegularFile, Refused("X.RAL"), SpecialFileError("X.RAL", "a device"),
       Plus(Plus(dat, "X.RAL", SymbolicLink("null")), "null", kDevice)},
  });
}

// Windows keeps NUL, CON, AUX, PRN, COM1-9 and LPT1-9 for its devices
// whatever the extension. NUL is there on every system: NUL.DAT reads as
// empty and NUL.RAL is refused as a target before the input is read.
TEST(TargetsTest, WindowsDeviceNamesAreNeverFilesToReplace) {
  if (!TestingWindowsBuild()) GTEST_SKIP() << "only Windows keeps these names for devices";
  RunRows({
      {"compile onto NUL", {"/C", "nul"}, {}, kTargetNotRegularFile, Refused("NUL.RAL"),
       SpecialFileError("NUL.RAL", "a device"), {}},
      {"compile onto NUL in a directory", {"/C", "sub/nul"}, {{"sub", kDirectory}}, kTargetNotRegularFile,
       Refused("SUB/NUL.RAL"), SpecialFileError("SUB/NUL.RAL", "a device"), {{"sub", kDirectory}}},
  });
  // The other devices may or may not be there to open; the run fails one
  // way or another, and no file appears.
  for (const char* device : {"con", "aux", "prn", "com1", "com9", "lpt1", "lpt9", "nul"}) {
    for (const char* mode : {"/C", "/D"}) {
      // Reading a serial port waits for its first byte: only NUL is read.
      if (std::string(mode) == "/D" && std::string(device) != "nul") continue;
      SCOPED_TRACE(std::string(mode) + " " + device);
      Scratch scratch;
      RunResult result = RunIn(scratch.directory, {mode, device});
      EXPECT_EQ(0, result.signal);
      EXPECT_NE(0, result.status);
      EXPECT_EQ(0u, result.output.rfind(kBanner, 0));
      EXPECT_NE(std::string::npos, result.output.find("Error occured with : ")) << result.output;
      EXPECT_EQ(std::vector<std::string>{}, ListDirectory(scratch.directory));
    }
  }
}

// The file a link names is written and the link stays, also where that
// file does not exist yet; a link that cannot be followed fails with the
// system's code and changes nothing.
TEST(TargetsTest, LinksAreFollowedOrFailWithTheirCode) {
  if (TestingWindowsBuild()) GTEST_SKIP() << "symbolic links are a POSIX matter here";
  const Files ral = {{"X.RAL", Language()}};
  const Files dangling = Plus(Plus(ral, "X.DAT", SymbolicLink("elsewhere/X.DAT")), "elsewhere", kDirectory);
  const Files loop = Plus(ral, "X.DAT", SymbolicLink("X.DAT"));
  // A name part longer than any file name may be.
  const Files tooLong = Plus(ral, "X.DAT", SymbolicLink(std::string(300, 'A')));
  RunRows({
      {"a dangling link: the file it names is created", {"/D", "x"}, dangling, 0, Converted("X.DAT"), "",
       Plus(dangling, "elsewhere/X.DAT", TextForm())},
      {"a link to itself", {"/D", "x"}, loop, ELOOP, Refused("X.DAT"),
       SystemError("X.DAT", "cannot create", "Too many levels of symbolic links"), loop},
      {"a link to a name too long", {"/D", "x"}, tooLong, ENAMETOOLONG, Refused("X.DAT"),
       SystemError("X.DAT", "cannot create", "File name too long"), tooLong},
  });
}

// One generation: a replaced file goes to NAME.EXT.BAK in place of an
// older backup, and where none can be made the run warns and succeeds. A
// symbolic link in the backup's place is replaced, never written through;
// a name of the input itself there (a hard link, or the file that the
// input's own symbolic link names) is never replaced: the run warns. Windows
// follows the symbolic link to the input, and warns there too.
TEST(TargetsTest, TheReplacedFileIsKeptAsItsBackup) {
  const Files ral = {{"X.RAL", Language()}, {"X.DAT", kPrevious}};
  const Files dat = {{"X.DAT", TextForm()}, {"X.RAL", kPrevious}};
  const Files blocked = Plus(Plus(ral, "X.DAT.BAK", kDirectory), "X.DAT.BAK/keep", "kept");
  const Files converted = {{"X.DAT", TextForm()}, {"X.RAL", Language()}, {"X.RAL.BAK", kPrevious}};
  // The input is a link to real.BAK, and the target a link to real: the
  // backup of real would take the input's own name.
  const Files linked = {{"X.RAL", SymbolicLink("real.BAK")}, {"real.BAK", Language()},
                        {"X.DAT", SymbolicLink("real")}, {"real", kPrevious}};
  const Files linkedTextForm = {{"X.DAT", SymbolicLink("real.BAK")}, {"real.BAK", TextForm()},
                                {"X.RAL", SymbolicLink("real")}, {"real", kPrevious}};
  RunRows({
      {"an older backup is replaced", {"/C", "x"}, Plus(dat, "X.RAL.BAK", "an older backup"), 0,
       Converted("X.RAL"), "", converted},
      {"a hard link to the input in the backup's place", {"/C", "x"}, Plus(dat, "X.RAL.BAK", HardLink("X.DAT")), 0,
       Converted("X.RAL"), InputBackupWarning("X.RAL", "X.DAT"), Plus(converted, "X.RAL.BAK", TextForm())},
      {"decompile: the backup's name is the input's file", {"/D", "x"}, linked, 0, Converted("X.DAT"),
       "X.DAT: warning: could not keep the previous file as real.BAK: that name is the input X.RAL itself, "
       "which a run never replaces; it was replaced without a backup\n",
       Plus(linked, "real", TextForm()), OnWindows{.skip = true}},
      {"compile: the backup's name is the input's file", {"/C", "x"}, linkedTextForm, 0, Converted("X.RAL"),
       "X.RAL: warning: could not keep the previous file as real.BAK: that name is the input X.DAT itself, "
       "which a run never replaces; it was replaced without a backup\n",
       Plus(linkedTextForm, "real", Language()), OnWindows{.skip = true}},
      {"a symbolic link to the input in the backup's place", {"/D", "x"},
       Plus(ral, "X.DAT.BAK", SymbolicLink("X.RAL")), 0, Converted("X.DAT"), "",
       {{"X.RAL", Language()}, {"X.DAT", TextForm()}, {"X.DAT.BAK", kPrevious}},
       OnWindows{.errors = InputBackupWarning("X.DAT", "X.RAL"),
                 .after = Files{{"X.RAL", Language()}, {"X.DAT", TextForm()}, {"X.DAT.BAK", SymbolicLink("X.RAL")}}}},
      {"a directory in the backup's place", {"/D", "x"}, blocked, 0, Converted("X.DAT"),
       BackupWarning("X.DAT", EISDIR), Plus(blocked, "X.DAT", TextForm()),
       OnWindows{.errors = BackupWarning("X.DAT", 5)}},  // ERROR_ACCESS_DENIED
  });
}

// Writes `bytes` into the FIFO `name` from a process of its own, once a
// reader has opened it; it gives up after a while should none come.
pid_t FeedFifo(const std::string& name, const std::string& bytes) {
  pid_t child = fork();
  if (child != 0) return child;
  alarm(30);
  int fd = open(name.c_str(), O_WRONLY);
  for (size_t done = 0; fd >= 0 && done < bytes.size();) {
    ssize_t count = write(fd, bytes.data() + done, bytes.size() - done);
    if (count <= 0) break;  // the reader has stopped reading
    done += static_cast<size_t>(count);
  }
  _exit(0);
}

// A FIFO or a pipe as input is read in order, the language file whole up
// to its longest and the text form line by line.
TEST(TargetsTest, AnInputThatIsAStreamIsReadInOrder) {
  struct StreamRow {
    const char* what;
    std::vector<std::string> arguments;
    const char* input;
    std::string fed;
    int status;
    std::string output;
    Files after;
  } rows[] = {
      {"decompile from a FIFO", {"/D", "x"}, "X.RAL", Language(), 0, Converted("X.DAT"),
       {{"X.RAL", kFifo}, {"X.DAT", TextForm()}}},
      {"compile from a FIFO", {"/C", "x"}, "X.DAT", TextForm(), 0, Converted("X.RAL"),
       {{"X.DAT", kFifo}, {"X.RAL", Language()}}},
      // Longer than a language file may be: refused, with only 65536 bytes read.
      {"decompile from a FIFO that does not end", {"/D", "x"}, "X.RAL", std::string(200000, 'x'),
       kCorruptLanguageFile, Refused("X.RAL"), {{"X.RAL", kFifo}}},
  };
  for (const StreamRow& row : rows) {
    SCOPED_TRACE(row.what);
    Scratch scratch;
    ASSERT_EQ(0, mkfifo(scratch.Path(row.input).c_str(), 0644));
    pid_t feeder = FeedFifo(scratch.Path(row.input), row.fed);
    ASSERT_GT(feeder, 0);
    RunResult result = RunIn(scratch.directory, row.arguments);
    kill(feeder, SIGKILL);  // if it is still waiting
    waitpid(feeder, nullptr, 0);
    EXPECT_EQ(row.status, result.status);
    EXPECT_EQ(row.output, result.output);
    // A refused input is the reader's to report, not this test's.
    if (row.status == 0) {
      EXPECT_EQ("", result.errors);
    }
    EXPECT_EQ("", Difference(row.after, Snapshot(scratch.directory)));
  }
}

// Run as root the replaced file keeps another user's owner and its
// set-user-ID bit; run as that user on someone else's file it becomes the
// user's and loses the set-group-ID bit, which would otherwise stand for a
// group not its own, but keeps its set-id bits on a file of the user's own.
TEST(TargetsTest, TheReplacedFileKeepsItsOwnerOrLosesItsSetIdBits) {
  if (TestingWindowsBuild()) GTEST_SKIP() << "owners and set-id bits are a POSIX matter";
  RunOptions unprivileged;
  if (!RunUnprivileged(unprivileged)) GTEST_SKIP() << "needs root to give files to another user";
  const uid_t user = unprivileged.user;
  const gid_t group = unprivileged.group;
  struct OwnerRow {
    const char* what;
    bool asUser;
    uid_t owner;
    gid_t ownerGroup;
    mode_t mode;
    uid_t expectedOwner;
    gid_t expectedGroup;
    mode_t expectedMode;
  } rows[] = {
      {"root replaces the user's file", false, user, group, 04755, user, group, 04755},
      {"the user replaces root's file", true, 0, 0, 02666, user, group, 0666},
      {"the user replaces a file of the user's own", true, user, group, 02666, user, group, 02666},
      // The kernel clears set-user-ID on a write by an unprivileged
      // process, so the mode is put back once every byte is written.
      {"the user replaces a set-user-ID file of the user's own", true, user, group, 04755, user, group, 04755},
  };
  for (const OwnerRow& row : rows) {
    SCOPED_TRACE(row.what);
    Scratch scratch(TemporaryDirectoryFor(unprivileged));
    ASSERT_TRUE(CreateFiles(scratch.directory, {{"X.RAL", Language()}, {"X.DAT", kPrevious}}));
    chmod(scratch.directory.c_str(), 0777);
    chmod(scratch.Path("X.RAL").c_str(), 0644);
    ASSERT_EQ(0, chown(scratch.Path("X.DAT").c_str(), row.owner, row.ownerGroup));
    ASSERT_EQ(0, chmod(scratch.Path("X.DAT").c_str(), row.mode));
    RunOptions options = row.asUser ? unprivileged : RunOptions{};
    options.arguments = {"/D", "x"};
    options.directory = scratch.directory;
    RunResult result = RunProgram(options);
    EXPECT_EQ(0, result.status);
    EXPECT_EQ(Converted("X.DAT"), result.output);
    EXPECT_EQ("", result.errors);
    EXPECT_EQ("", Difference({{"X.RAL", Language()}, {"X.DAT", TextForm()}, {"X.DAT.BAK", kPrevious}},
                             Snapshot(scratch.directory)));
    struct stat status;
    ASSERT_EQ(0, stat(scratch.Path("X.DAT").c_str(), &status));
    EXPECT_EQ(row.expectedOwner, status.st_uid);
    EXPECT_EQ(row.expectedGroup, status.st_gid);
    EXPECT_EQ(row.expectedMode, status.st_mode & 07777u);
    // The backup is the previous file itself, with its owner and bits.
    ASSERT_EQ(0, stat(scratch.Path("X.DAT.BAK").c_str(), &status));
    EXPECT_EQ(row.owner, status.st_uid);
    EXPECT_EQ(row.mode, status.st_mode & 07777u);
  }
}

// A run whose output is byte for byte the file already at its target
// leaves the target and its backup as they are, and reports as usual: a
// second mistaken /D keeps the backup of the edits that the first made.
// Each row's files are those after a first run; the second is checked.
TEST(TargetsTest, AnOutputThatIsTheTargetAlreadyReplacesNothing) {
  const std::string edits = "the sysop's edits\r\n";
  struct SameRow {
    const char* what;
    std::vector<std::string> arguments;
    Files before;
    const char* target;
    std::string output;
  } rows[] = {
      {"decompile twice over an edited text form", {"/D", "x"},
       {{"X.RAL", Language()}, {"X.DAT", TextForm()}, {"X.DAT.BAK", edits}}, "X.DAT", Converted("X.DAT")},
      {"compile twice over a language file edited elsewhere", {"/C", "x"},
       {{"X.DAT", TextForm()}, {"X.RAL", Language()}, {"X.RAL.BAK", edits}}, "X.RAL", Converted("X.RAL")},
      {"preview twice", {"/P", "x"}, {{"X.DAT", TextForm()}, {"X.HTM", ""}}, "X.HTM", Converted("X.HTM")},
  };
  for (SameRow& row : rows) {
    SCOPED_TRACE(row.what);
    Scratch scratch;
    ASSERT_TRUE(CreateFiles(scratch.directory, row.before));
    if (row.output == Converted("X.HTM")) {
      // The page as a first run writes it.
      ASSERT_EQ(0, RunIn(scratch.directory, row.arguments).status);
      row.before["X.HTM"] = ReadWholeFile(scratch.Path("X.HTM"));
    }
    struct stat first;
    ASSERT_EQ(0, stat(scratch.Path(row.target).c_str(), &first));
    RunResult result = RunIn(scratch.directory, row.arguments);
    EXPECT_EQ(0, result.status);
    EXPECT_EQ(row.output, result.output);
    EXPECT_EQ("", result.errors);
    EXPECT_EQ("", Difference(row.before, Snapshot(scratch.directory)));
    // The very file, not a new one with the same bytes.
    struct stat second;
    ASSERT_EQ(0, stat(scratch.Path(row.target).c_str(), &second));
    EXPECT_EQ(first.st_ino, second.st_ino);
    EXPECT_EQ(first.st_nlink, second.st_nlink);
  }
}

// A run refused once its target is created neither writes the target nor
// opens it for writing: something that watches the file (a board that
// reloads its language file when it changes) sees no write. On POSIX the
// target is not opened at all.
TEST(TargetsTest, ARefusedRunNeverOpensTheTargetForWriting) {
  std::string shortText = TextForm();
  shortText.replace(shortText.find("LINES=3"), 7, "LINES=9");  // its lines end before its count
  std::string corrupt = Language();
  corrupt[4] = '\0';  // slot 2 points back to the start
  corrupt[5] = '\0';
  const Conversion rows[] = {
      {"compile of a text form cut short", {"/C", "x"}, "X.DAT", shortText, "X.RAL"},
      {"decompile of a record that cannot be read", {"/D", "x"}, "X.RAL", corrupt, "X.DAT"},
  };
  for (const Conversion& row : rows) {
    SCOPED_TRACE(row.what);
    Scratch scratch;
    WriteWholeFile(scratch.Path(row.input), row.inputBytes);
    WriteWholeFile(scratch.Path(row.target), kPrevious);
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, scratch.Path(row.target).c_str(), IN_ALL_EVENTS), 0);
    RunResult result = RunIn(scratch.directory, row.arguments);
    EXPECT_NE(0, result.status);
    uint32_t seen = 0;
    alignas(inotify_event) char events[4096];
    for (ssize_t size; (size = read(watch, events, sizeof events)) > 0;) {
      for (ssize_t at = 0; at < size;) {
        const auto* event = reinterpret_cast<const inotify_event*>(events + at);
        seen |= event->mask;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    close(watch);
    EXPECT_EQ(0u, seen & (IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF)) << std::hex << seen;
    if (!TestingWindowsBuild()) {
      EXPECT_EQ(0u, seen & IN_OPEN) << std::hex << seen;
    }
    EXPECT_EQ(kPrevious, ReadWholeFile(scratch.Path(row.target)));
  }
}

}  // namespace

// Whole-program tests of a run that is interrupted, or cut off from its
// console: the previous target stays exactly as it was, no temporary file
// stays behind, and a broken console changes nothing but the console text.
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "convert/statuses.h"
#include "formats/language_file.h"
#include "program_runner.h"
#include "test_support.h"

namespace {

// Enough prompts that their progress lines overfill a one-page console.
constexpr int kPrompts = 800;
constexpr size_t kTextSize = 20;

// Whether the running program writes a temporary file in `directory`:
// one named there (LXMnnnnn.TMP), or one without a name that it holds
// open, a file of the directory other than `input` and `target` (it
// shows as "#" and a number, "(deleted)"). Under wine the file is named,
// and wine's server may be the one to hold it open.
bool WritesTemporaryFile(const RunningProgram& running, const std::string& directory, const std::string& input,
                         const std::string& target) {
  for (const std::string& name : ListDirectory(directory)) {
    if (name.size() == 12 && name.rfind("LXM", 0) == 0 && name.compare(8, 4, ".TMP") == 0) return true;
  }
  const std::string descriptors = "/proc/" + std::to_string(running.pid) + "/fd";
  for (const std::string& entry : ListDirectory(descriptors)) {
    char pointed[4096];
    const ssize_t size = readlink((descriptors + "/" + entry).c_str(), pointed, sizeof pointed - 1);
    if (size <= 0) continue;
    const std::string name(pointed, static_cast<size_t>(size));
    if (name.rfind(directory + "/", 0) != 0) continue;
    const std::string base = name.substr(directory.size() + 1);
    if (base != input && base != target) return true;
  }
  return false;
}

std::string LanguageFile() { return BuildLanguageFile(KeyedRecords(kPrompts, kTextSize)); }

// The sample language file with slot `prompt` pointing back to offset 0,
// which the reader refuses after showing the prompts before it.
std::string CorruptLanguageFile(int prompt) {
  std::string bytes = LanguageFile();
  bytes[2 * static_cast<size_t>(prompt)] = '\0';
  bytes[2 * static_cast<size_t>(prompt) + 1] = '\0';
  return bytes;
}

std::string TextForm() { return KeyedTextForm(kPrompts, kTextSize); }

// The text form with a count above its lines: it ends before its count.
std::string CutTextForm() {
  std::string text = TextForm();
  return text.replace(0, text.find('\r'), "LINES=" + std::to_string(kPrompts + 100));
}

// Waits until the stalled console holds so much that not even one more
// progress line (19 bytes) fits, so that the run is stopped in its middle;
// false when that has not happened within ten seconds.
bool WaitUntilConsoleIsFull(const RunningProgram& running) {
  constexpr int kProgressLineSize = 19;
  for (int waited = 0; waited < 10000; ++waited) {
    int waiting = 0;
    if (ioctl(running.output, FIONREAD, &waiting) == 0 &&
        waiting > kStalledPipeSize - kProgressLineSize) {
      return true;
    }
    usleep(1000);
  }
  return false;
}

// Waits until the run has ended, leaving it to FinishProgram to collect;
// false when it has not ended within ten seconds. An interrupted run must
// end while its console is still stalled: were the console read first, a
// Windows run, whose interruption handler starts on a thread of its own,
// could go on and finish before the handler runs.
bool WaitUntilEnded(const RunningProgram& running) {
  for (int waited = 0; waited < 10000; ++waited) {
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(running.pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid == running.pid) {
      return true;
    }
    usleep(1000);
  }
  return false;
}

// STATUS_CONTROL_C_EXIT (0xC000013A), the status of a Windows program that
// Ctrl-C ended, as the low byte that reaches a POSIX parent.
constexpr int kWindowsInterrupted = 0x3A;

// On Windows only Ctrl-C (SIGINT under wine) has a meaning of its own.
// Elsewhere every signal whose default action ends the process: those a
// sysop sends, timers and limits (SIGXCPU is a CPU-time limit), and a
// real-time one.
std::vector<int> Interruptions() {
  if (TestingWindowsBuild()) return {SIGINT, 0};
  return {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
          SIGRTMIN + 1, 0};
}

TEST(InterruptionTest, ASignalInTheMiddleKeepsTheTargetAndLeavesNoTemporaryFile) {
  const Conversion conversions[] = {
      {"decompile", {"/D", "x"}, "X.RAL", LanguageFile(), "X.DAT"},
      {"compile", {"/C", "x"}, "X.DAT", TextForm(), "X.RAL"},
  };
  for (const Conversion& conversion : conversions) {
    // Signal 0 sends nothing: the stalled run, once read, ends normally.
    for (int signal : Interruptions()) {
      SCOPED_TRACE(std::string(conversion.what) + ", signal " + std::to_string(signal));
      Scratch scratch;
      WriteWholeFile(scratch.Path(conversion.input), conversion.inputBytes);
      WriteWholeFile(scratch.Path(conversion.target), kPrevious);
      RunOptions options = InDirectory(scratch.directory, conversion.arguments);
      options.console = Console::kStalledPipe;
      RunningProgram running = StartProgram(options);
      EXPECT_TRUE(WaitUntilConsoleIsFull(running));
      EXPECT_TRUE(WritesTemporaryFile(running, scratch.directory, conversion.input, conversion.target))
          << "the run is not writing its target";
      if (signal != 0) {
        kill(running.pid, signal);
        EXPECT_TRUE(WaitUntilEnded(running)) << "the run did not end on the signal";
      }
      RunResult result = FinishProgram(running);
      EXPECT_EQ(0u, result.output.rfind(kBanner, 0));
      if (signal == 0) {
        EXPECT_EQ(0, result.status);
        EXPECT_TRUE(kPrevious != ReadWholeFile(scratch.Path(conversion.target))) << "the target stayed";
        const std::string backup = std::string(conversion.target) + ".BAK";
        EXPECT_TRUE(kPrevious == ReadWholeFile(scratch.Path(backup))) << "the target was not kept";
        std::vector<std::string> names = {"X.DAT", "X.RAL", backup};
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, ListDirectory(scratch.directory));
        continue;
      }
      EXPECT_EQ((std::vector<std::string>{"X.DAT", "X.RAL"}), ListDirectory(scratch.directory));
      if (TestingWindowsBuild()) {
        EXPECT_EQ(kWindowsInterrupted, result.status);
      } else {
        EXPECT_EQ(signal, result.signal);
        EXPECT_EQ(-1, result.status);
      }
      EXPECT_EQ(std::string::npos, result.output.find("Created")) << "the run was not stopped";
      // Compared as truths: a difference of whole files would fill the log.
      EXPECT_TRUE(kPrevious == ReadWholeFile(scratch.Path(conversion.target))) << "the target changed";
      EXPECT_TRUE(conversion.inputBytes == ReadWholeFile(scratch.Path(conversion.input))) << "the input changed";
    }
  }
}

// A file-size limit (RLIMIT_FSIZE) for a run, in bytes; -1 for none.
struct FileSizeLimit {
  long bytes = -1;
};

// A run whose console may be broken: its arguments, the files before it,
// and its status with a working console.
struct ConsoleRun {
  const char* what;
  std::vector<std::string> arguments;
  Files before;
  int status;
  FileSizeLimit limit = {};
};

// Runs the row in a scratch directory of its own with the given console;
// `after` is what the directory then holds.
RunResult RunWithConsole(const ConsoleRun& row, Console console, Files& after) {
  Scratch scratch;
  CreateFiles(scratch.directory, row.before);
  RunOptions options = InDirectory(scratch.directory, row.arguments);
  options.fileSizeLimit = row.limit.bytes;
  options.console = console;
  RunResult result = RunProgram(options);
  after = Snapshot(scratch.directory);
  return result;
}

// Each conversion runs once with a working console, then with each broken
// one: the status, standard error and the files must be the same, and no
// signal may end it.
TEST(BrokenConsoleTest, ARunEndsAsItWouldWithAWorkingConsole) {
  const ConsoleRun rows[] = {
      {"decompile", {"/D", "x"}, {{"X.RAL", LanguageFile()}, {"X.DAT", kPrevious}}, 0},
      {"decompile of a missing file", {"/D", "none"}, {}, ENOENT},
      {"decompile of a corrupt file", {"/D", "x"}, {{"X.RAL", CorruptLanguageFile(400)}, {"X.DAT", kPrevious}},
       kCorruptLanguageFile},
      {"compile", {"/C", "x"}, {{"X.DAT", TextForm()}, {"X.RAL", kPrevious}}, 0},
      {"compile of a text form cut short", {"/C", "x"}, {{"X.DAT", CutTextForm()}, {"X.RAL", kPrevious}}, 255},
      {"compile onto a full disk", {"/C", "x"}, {{"X.DAT", TextForm()}, {"X.RAL", kPrevious}}, EFBIG,
       FileSizeLimit{10000}},
  };
  const struct { const char* what; Console console; } consoles[] = {
      {"closed", Console::kClosed},
      {"closed with standard input", Console::kClosedWithInput},
      {"/dev/full", Console::kDevFull},
      {"pipe closed before the run", Console::kEarlyClosedPipe},
      {"pipe closed after one byte", Console::kHeadPipe},
  };
  for (const ConsoleRun& row : rows) {
    SCOPED_TRACE(row.what);
    if (row.limit.bytes >= 0 && TestingWindowsBuild()) continue;  // a POSIX resource limit
    Files expected;
    RunResult working = RunWithConsole(row, Console::kPipe, expected);
    EXPECT_EQ(row.status, working.status);  // ENOENT is also what Windows calls a missing file
    // The files before, and the replaced target's backup where the run succeeded.
    EXPECT_EQ(row.before.size() + (row.status == 0 ? 1 : 0), expected.size()) << "a file was left behind";
    for (const auto& broken : consoles) {
      SCOPED_TRACE(std::string("console ") + broken.what);
      // Under wine the Windows program's standard handles stand on the Unix
      // descriptors 0 and 1, which wine's own files take once both are
      // closed; a real Windows process has no numbered descriptors to share.
      if (broken.console == Console::kClosedWithInput && TestingWindowsBuild()) continue;
      Files after;
      RunResult result = RunWithConsole(row, broken.console, after);
      EXPECT_EQ(working.status, result.status);
      EXPECT_EQ(0, result.signal);
      EXPECT_EQ(working.errors, result.errors);
      EXPECT_TRUE(expected == after) << "the files differ";
      if (broken.console == Console::kHeadPipe) {
        EXPECT_EQ("L", result.output);
      }
    }
  }
}

// With standard input and output closed and no /dev to fill them from (a
// chroot or a container without it), the files of the run must still not
// take those numbers: the console text would land inside the new file.
TEST(BrokenConsoleTest, WithoutDevNullNoConsoleTextReachesTheFiles) {
  if (TestingWindowsBuild()) GTEST_SKIP() << "standard handles on Windows are not numbered descriptors";
  if (!CanHideDevices()) GTEST_SKIP() << "needs a mount namespace of its own, which needs root";
  const std::string lines = TextForm();
  const std::string decompiled = TextFormHeader(kPrompts) + lines.substr(lines.find("\r\n") + 2);
  const ConsoleRun rows[] = {
      {"decompile", {"/D", "x"}, {{"X.RAL", LanguageFile()}}, 0},
      {"compile", {"/C", "x"}, {{"X.DAT", decompiled}}, 0},
  };
  const Files after = {{"X.RAL", LanguageFile()}, {"X.DAT", decompiled}};
  for (const ConsoleRun& row : rows) {
    SCOPED_TRACE(row.what);
    Scratch scratch;
    CreateFiles(scratch.directory, row.before);
    RunOptions options = InDirectory(scratch.directory, row.arguments);
    options.console = Console::kClosedWithInput;
    options.withoutDevices = true;
    RunResult result = RunProgram(options);
    EXPECT_EQ(0, result.signal);
    EXPECT_EQ(0, result.status);
    EXPECT_EQ("", result.errors);
    // Compared as a truth: a difference of whole files would fill the log.
    EXPECT_TRUE(Difference(after, Snapshot(scratch.directory)).empty()) << Difference(after, Snapshot(scratch.directory));
  }
}

}  // namespace

// Runs the built program as a sysop would, in a directory of its own, and
// captures its console bytes and status.
#pragma once

#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

// How standard output is connected for a run.
enum class Console {
  kPipe,              // a pipe read to its end
  kClosed,            // closed
  kClosedWithInput,   // closed, and standard input closed too
  kDevFull,           // /dev/full: every write fails with ENOSPC
  kEarlyClosedPipe,   // a pipe whose reader has gone before the run starts
  kHeadPipe,          // a pipe whose reader takes one byte and goes, like `| head -c 1`
  kStalledPipe,       // a one-page pipe that nobody reads until FinishProgram
  kTerminal,          // a pseudo-terminal in raw mode, read to its end
};

// The capacity of a kStalledPipe console.
inline constexpr int kStalledPipeSize = 4096;

struct RunOptions {
  std::vector<std::string> arguments;
  std::string directory;          // the working directory of the run
  long fileSizeLimit = -1;        // RLIMIT_FSIZE in bytes, -1 for none
  uid_t user = static_cast<uid_t>(-1);  // run as this user when root
  gid_t group = static_cast<gid_t>(-1);  // and this group
  Console console = Console::kPipe;
  bool withoutDevices = false;    // /dev empty, as in a container without it
  std::vector<std::pair<std::string, std::string>> environment = {};  // variables set for the run
  std::string program;            // run this copy of the program, "" for the program itself
};

struct RunResult {
  int status = -1;       // exit status, or -1 when a signal ended the run
  int signal = 0;        // the signal that ended it
  std::string output;    // standard output
  std::string errors;    // standard error
};

// The options of a run of `arguments` in `directory`, its console a pipe,
// for a test to set more of them.
RunOptions InDirectory(const std::string& directory, const std::vector<std::string>& arguments);

// Runs the program to its end.
RunResult RunProgram(const RunOptions& options);

// RunProgram(InDirectory(directory, arguments)).
RunResult RunIn(const std::string& directory, const std::vector<std::string>& arguments);

// A run started by StartProgram that FinishProgram has not yet waited for.
struct RunningProgram {
  pid_t pid = -1;
  Console console = Console::kPipe;
  int output = -1;  // read end of the console pipe, or -1
  int errors = -1;  // read end of the standard-error pipe
};

// Starts the program and returns at once. Interruption signals are in
// their default state in the child, whatever the test process has.
RunningProgram StartProgram(const RunOptions& options);

// Reads the console (as its mode says) and standard error to their ends,
// and waits for the run to end.
RunResult FinishProgram(RunningProgram& running);

// Whether the program under test is the Windows build (run under wine).
bool TestingWindowsBuild();

// The argument vector that starts the program: the wrapper (wine) if any,
// then the program.
std::vector<std::string> ProgramCommand();

// Sets options.user and options.group to an unprivileged user when the
// tests run as root, and options.program to a copy of the program that the
// user may run: the build may stand where only root may go (a home of mode
// 0700). Returns false when the tests do not run as root.
bool RunUnprivileged(RunOptions& options);

// A temporary directory that the run's user (options.user, or this
// process's) may reach, for scratch directories of a run as that user: the
// system's temporary directory (TMPDIR, else /tmp) when the user may search
// it and every directory above it, else /tmp, /var/tmp or /dev/shm.
std::string TemporaryDirectoryFor(const RunOptions& options);

// Whether a test that lacks a tool it needs (strace, a locale's
// definition) must fail rather than be skipped: CI, which installs them,
// sets LEXIMILL_REQUIRE_TOOLS.
bool ToolsRequired();

// Whether a run may have an empty /dev (RunOptions::withoutDevices): that
// needs a mount namespace of its own, which needs root.
bool CanHideDevices();

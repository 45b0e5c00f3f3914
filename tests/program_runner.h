// Runs the built program as a sysop would, in a directory of its own, and
// captures its console bytes and status.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

// How standard output is connected for a run.
enum class Console { kPipe, kClosed, kDevFull, kEarlyClosedPipe };

struct RunOptions {
  std::vector<std::string> arguments;
  std::string directory;          // the working directory of the run
  long fileSizeLimit = -1;        // RLIMIT_FSIZE in bytes, -1 for none
  uid_t user = static_cast<uid_t>(-1);  // run as this user when root
  gid_t group = static_cast<gid_t>(-1);  // and this group
  Console console = Console::kPipe;
  // A signal sent to the run once it has filled a small console pipe that
  // is not read, so that it arrives while the output file is being written
  // (the run then waits on its next console line); 0 for none.
  int interruption = 0;
};

struct RunResult {
  int status = -1;       // exit status, or -1 when a signal ended the run
  int signal = 0;        // the signal that ended it
  std::string output;    // standard output
  std::string errors;    // standard error
};

RunResult RunProgram(const RunOptions& options);

// Whether the program under test is the Windows build (run under wine).
bool TestingWindowsBuild();

// The argument vector that starts the program: the wrapper (wine) if any,
// then the program.
std::vector<std::string> ProgramCommand();

// Sets options.user and options.group to an unprivileged user when the
// tests run as root; returns false when they do not.
bool RunUnprivileged(RunOptions& options);

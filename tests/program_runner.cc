#include "program_runner.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <sstream>

#include "test_support.h"

#ifndef LEXIMILL_PROGRAM
#error "LEXIMILL_PROGRAM must name the program under test"
#endif

bool TestingWindowsBuild() {
  const char* platform = getenv("LEXIMILL_TEST_PLATFORM");
  return platform != nullptr && std::strcmp(platform, "windows") == 0;
}

std::vector<std::string> ProgramCommand() {
  std::vector<std::string> command;
  if (const char* wrapper = getenv("LEXIMILL_TEST_WRAPPER")) {
    std::istringstream words(wrapper);
    for (std::string word; words >> word;) command.push_back(word);
  }
  const char* program = getenv("LEXIMILL_TEST_PROGRAM");
  command.push_back(program != nullptr ? program : LEXIMILL_PROGRAM);
  return command;
}

namespace {

// Whether the user may search `path` and every directory above it: asked
// of the system by a child that has become that user.
bool CanReach(const std::string& path, uid_t user, gid_t group) {
  pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    const bool become = setgroups(0, nullptr) == 0 && setgid(group) == 0 && setuid(user) == 0;
    _exit(become && access(path.c_str(), X_OK) == 0 ? 0 : 1);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A copy of the program in a directory of its own, both open to every user,
// removed when the test process ends.
struct ProgramCopy {
  std::string directory;
  std::string program;
  explicit ProgramCopy(const std::string& place) : directory(MakeScratchDirectory(place)) {
    const std::string original = ProgramCommand().back();
    const size_t slash = original.find_last_of('/');
    program = directory + "/" + (slash == std::string::npos ? original : original.substr(slash + 1));
    WriteWholeFile(program, ReadWholeFile(original));
    chmod(program.c_str(), 0755);
    chmod(directory.c_str(), 0755);
  }
  ProgramCopy(const ProgramCopy&) = delete;
  ProgramCopy& operator=(const ProgramCopy&) = delete;
  ~ProgramCopy() { RemoveTree(directory); }
};

}  // namespace

std::string TemporaryDirectoryFor(const RunOptions& options) {
  const uid_t user = options.user != static_cast<uid_t>(-1) ? options.user : geteuid();
  const gid_t group = options.group != static_cast<gid_t>(-1) ? options.group : getegid();
  const char* base = getenv("TMPDIR");
  std::vector<std::string> places;
  if (base != nullptr && *base) places.emplace_back(base);
  places.insert(places.end(), {"/tmp", "/var/tmp", "/dev/shm"});
  for (const std::string& place : places) {
    if (CanReach(place, user, group)) return place;
  }
  return places.front();
}

bool RunUnprivileged(RunOptions& options) {
  if (geteuid() != 0) return false;
  const passwd* nobody = getpwnam("nobody");
  options.user = nobody != nullptr ? nobody->pw_uid : 65534;
  options.group = nobody != nullptr ? nobody->pw_gid : 65534;
  static const ProgramCopy copy(TemporaryDirectoryFor(options));
  options.program = copy.program;
  return true;
}

namespace {

std::string Drain(int fd) {
  std::string bytes;
  char buffer[65536];
  for (;;) {
    ssize_t count = read(fd, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    bytes.append(buffer, static_cast<size_t>(count));
  }
  return bytes;
}

// Puts every signal back to its default action and unblocks it, as in a
// fresh login shell.
void ResetSignals() {
  for (int number = 1; number < NSIG; ++number) signal(number, SIG_DFL);  // fails for SIGKILL, SIGSTOP
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

// Gives this process a mount namespace of its own with an empty file system
// over /dev; false where that is not allowed.
bool HideDevices() {
  return unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         mount("leximill-test", "/dev", "tmpfs", MS_NOSUID, "size=16k,mode=0755") == 0;
}

// Makes `fd` the descriptor `target` and closes the original.
void MoveDescriptor(int fd, int target) {
  if (fd == target) return;
  dup2(fd, target);
  close(fd);
}

[[noreturn]] void StartChild(const RunOptions& options, int outWrite, int errWrite) {
  ResetSignals();
  const bool closeInput = options.console == Console::kClosedWithInput;
  dup2(errWrite, STDERR_FILENO);
  if (closeInput) {
    close(STDIN_FILENO);
  } else {
    MoveDescriptor(open("/dev/null", O_RDONLY), STDIN_FILENO);
  }
  // Standard output last, so that no descriptor opened here takes the place
  // of a closed one.
  if (options.console == Console::kClosed || closeInput) {
    close(STDOUT_FILENO);
  } else if (options.console == Console::kDevFull) {
    MoveDescriptor(open("/dev/full", O_WRONLY), STDOUT_FILENO);
  } else if (options.console == Console::kTerminal) {
    // The terminal's other side, in raw mode, so that its bytes arrive as
    // written (no CR added before an LF).
    termios mode;
    if (tcgetattr(outWrite, &mode) != 0) _exit(126);
    cfmakeraw(&mode);
    if (tcsetattr(outWrite, TCSANOW, &mode) != 0) _exit(126);
    dup2(outWrite, STDOUT_FILENO);
  } else {
    dup2(outWrite, STDOUT_FILENO);
  }
  if (chdir(options.directory.c_str()) != 0) _exit(126);
  if (options.withoutDevices && !HideDevices()) _exit(126);
  // A signal whose default dumps core leaves no core file among the files.
  rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  if (options.fileSizeLimit >= 0) {
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{static_cast<rlim_t>(options.fileSizeLimit), static_cast<rlim_t>(options.fileSizeLimit)};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  if (options.user != static_cast<uid_t>(-1)) {
    if (setgroups(0, nullptr) != 0 || setgid(options.group) != 0 || setuid(options.user) != 0) {
      _exit(126);
    }
  }
  for (const auto& [variable, value] : options.environment) setenv(variable.c_str(), value.c_str(), 1);
  std::vector<std::string> command = ProgramCommand();
  if (!options.program.empty()) command.back() = options.program;
  for (const std::string& argument : options.arguments) command.push_back(argument);
  std::vector<char*> argv;
  for (std::string& word : command) argv.push_back(word.data());
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  _exit(127);
}

// Reads one byte of the console, then closes it, as `head -c 1` does.
std::string ReadOneByte(int fd) {
  char byte = 0;
  ssize_t count = 0;
  while ((count = read(fd, &byte, 1)) < 0 && errno == EINTR) {
  }
  return count == 1 ? std::string(1, byte) : std::string();
}

}  // namespace

RunningProgram StartProgram(const RunOptions& options) {
  int out[2];
  int err[2];
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) std::abort();
  if (options.console == Console::kTerminal) {
    // A terminal takes the pipe's place: the child writes to its one side,
    // opened here before the child starts, so that the other side, which
    // the parent reads, meets its end only when the child has closed it.
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) std::abort();
    const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal < 0) std::abort();
    close(out[0]);
    close(out[1]);
    out[0] = master;
    out[1] = terminal;
  }
  if (options.console == Console::kStalledPipe &&
      fcntl(out[1], F_SETPIPE_SZ, kStalledPipeSize) != kStalledPipeSize) {
    std::abort();
  }
  pid_t child = fork();
  if (child < 0) std::abort();
  if (child == 0) StartChild(options, out[1], err[1]);
  close(out[1]);
  close(err[1]);
  RunningProgram running;
  running.pid = child;
  running.console = options.console;
  running.output = out[0];
  running.errors = err[0];
  if (options.console == Console::kEarlyClosedPipe) {
    close(running.output);  // like `| head -c 0`: nobody reads the console
    running.output = -1;
  }
  return running;
}

RunResult FinishProgram(RunningProgram& running) {
  RunResult result;
  if (running.output >= 0) {
    result.output = running.console == Console::kHeadPipe ? ReadOneByte(running.output)
                                                          : Drain(running.output);
    close(running.output);
    running.output = -1;
  }
  result.errors = Drain(running.errors);
  close(running.errors);
  running.errors = -1;
  int status = 0;
  while (waitpid(running.pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

RunResult RunProgram(const RunOptions& options) {
  // Now and then wine cannot start a program at all: it fails to map its
  // shared user data ("failed to map the shared user data: c0000018") when
  // address-space randomisation has put something where that goes, and ends
  // with status 1 before the program has run or written a byte. Such a run
  // is tried again, twice at most; a program that itself ends so every time
  // is still reported as it ends.
  const bool wrapped = getenv("LEXIMILL_TEST_WRAPPER") != nullptr;
  RunResult result;
  for (int attempt = 0; attempt < 3; ++attempt) {
    RunningProgram running = StartProgram(options);
    result = FinishProgram(running);
    if (!wrapped || result.status != 1 || !result.output.empty()) break;
  }
  return result;
}

RunOptions InDirectory(const std::string& directory, const std::vector<std::string>& arguments) {
  RunOptions options;
  options.arguments = arguments;
  options.directory = directory;
  return options;
}

RunResult RunIn(const std::string& directory, const std::vector<std::string>& arguments) {
  return RunProgram(InDirectory(directory, arguments));
}

bool ToolsRequired() { return getenv("LEXIMILL_REQUIRE_TOOLS") != nullptr; }

bool CanHideDevices() {
  pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) _exit(HideDevices() ? 0 : 1);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

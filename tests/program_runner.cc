#include "program_runner.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <sstream>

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

bool RunUnprivileged(RunOptions& options) {
  if (geteuid() != 0) return false;
  const passwd* nobody = getpwnam("nobody");
  options.user = nobody != nullptr ? nobody->pw_uid : 65534;
  options.group = nobody != nullptr ? nobody->pw_gid : 65534;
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

// Makes `fd` the descriptor `target` and closes the original.
void MoveDescriptor(int fd, int target) {
  if (fd == target) return;
  dup2(fd, target);
  close(fd);
}

[[noreturn]] void StartChild(const RunOptions& options, int outWrite, int errWrite) {
  MoveDescriptor(open("/dev/null", O_RDONLY), STDIN_FILENO);
  dup2(errWrite, STDERR_FILENO);
  // Standard output last, so that no descriptor opened here takes the place
  // of a closed one.
  if (options.console == Console::kClosed) {
    close(STDOUT_FILENO);
  } else if (options.console == Console::kDevFull) {
    MoveDescriptor(open("/dev/full", O_WRONLY), STDOUT_FILENO);
  } else {
    dup2(outWrite, STDOUT_FILENO);
  }
  if (outWrite > STDERR_FILENO) close(outWrite);
  if (errWrite > STDERR_FILENO) close(errWrite);
  if (chdir(options.directory.c_str()) != 0) _exit(126);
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
  std::vector<std::string> command = ProgramCommand();
  for (const std::string& argument : options.arguments) command.push_back(argument);
  std::vector<char*> argv;
  for (std::string& word : command) argv.push_back(word.data());
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  _exit(127);
}

// Longer than any console line that the program writes while converting.
constexpr int kLongestConsoleWrite = 64;

// Waits until `fd`, the read end of a pipe of `capacity` bytes, holds so
// much that the next console write cannot go in, or until the child has
// ended; gives up after 20 seconds.
void WaitForFullPipe(int fd, int capacity, pid_t child) {
  for (int waited = 0; waited < 20000; ++waited) {
    int queued = 0;
    if (ioctl(fd, FIONREAD, &queued) == 0 && queued > capacity - kLongestConsoleWrite) return;
    siginfo_t info;
    info.si_pid = 0;
    if (waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid != 0) {
      return;
    }
    usleep(1000);
  }
}

}  // namespace

RunResult RunProgram(const RunOptions& options) {
  int out[2];
  int err[2];
  if (pipe(out) != 0 || pipe(err) != 0) std::abort();
  int capacity = 0;
  if (options.interruption != 0) {
    capacity = fcntl(out[0], F_SETPIPE_SZ, 4096);
    if (capacity < 0) std::abort();
  }
  pid_t child = fork();
  if (child == 0) {
    close(out[0]);
    close(err[0]);
    StartChild(options, out[1], err[1]);
  }
  close(out[1]);
  close(err[1]);
  RunResult result;
  if (options.interruption != 0) {
    WaitForFullPipe(out[0], capacity, child);
    kill(child, options.interruption);
  }
  if (options.console == Console::kEarlyClosedPipe) {
    close(out[0]);  // like `| head -c 0`: nobody reads the console
  } else {
    result.output = Drain(out[0]);
    close(out[0]);
  }
  result.errors = Drain(err[0]);
  close(err[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

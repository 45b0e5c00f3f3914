// The process on POSIX systems: its set-up, its signals, its end and its
// standard streams. An interruption or an early end removes the pending
// temporary file of the file layer (pending_posix.h), where there is one:
// the handlers are installed only once the file layer names one.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "codecs/cp437.h"
#include "platform/pending_posix.h"
#include "platform/process.h"

char pendingTemporary[PATH_MAX + 32];

namespace {

// The signals whose default action ends the process, besides the real-time
// ones: where a named temporary file is written, each first removes it.
// SIGPIPE and SIGXFSZ are ignored instead, so that the write fails and the
// run reports it.
constexpr int kEndingSignals[] = {
    SIGHUP, SIGINT, SIGQUIT, SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGUSR1, SIGSEGV,
    SIGUSR2, SIGALRM, SIGTERM, SIGXCPU, SIGVTALRM, SIGPROF, SIGSYS,
#ifdef __linux__
    SIGSTKFLT, SIGIO, SIGPWR,
#endif
};

// Every signal that ends the process unless it is handled.
sigset_t EndingSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  for (int signal : kEndingSignals) sigaddset(&signals, signal);
#ifdef SIGRTMIN
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) sigaddset(&signals, signal);
#endif
  return signals;
}

// Removes the temporary file, then lets the signal end the process as it
// would have, so that the caller sees the usual status of that signal.
void OnInterruption(int signal) {
  RemovePendingTemporary();
  // Neither can fail for a signal that was just delivered.
  (void)::signal(signal, SIG_DFL);
  (void)raise(signal);
}

// Makes the descriptor `opened` the number `fd`.
int MoveTo(int opened, int fd) {
  if (opened == fd) return 0;
  int code = dup2(opened, fd) == fd ? 0 : errno;
  close(opened);
  return code;
}

// Fills the closed standard descriptor `fd`, the lowest free number: on
// the null device, or where there is none (a chroot or a container without
// /dev) on one end of a pipe whose other end is closed, so that a read
// finds the end at once and a write fails (SIGPIPE is ignored) instead of
// waiting.
int FillDescriptor(int fd) {
  const bool input = fd == STDIN_FILENO;
  int opened = open("/dev/null", (input ? O_RDONLY : O_WRONLY) | O_NOCTTY);
  if (opened >= 0) return MoveTo(opened, fd);
  int ends[2];
  if (pipe(ends) != 0) return errno;
  // The read end has taken `fd` itself, the lowest free number; for an
  // output, moving the write end there closes the read end.
  const int kept = input ? ends[0] : ends[1];
  const int other = input ? ends[1] : ends[0];
  if (other != fd) close(other);
  return MoveTo(kept, fd);
}

// Fills each of standard input, output and error that is closed. Otherwise
// a file the run opens would take that number, and the console text
// written to descriptor 1 would land inside the new file.
int FillClosedStandardDescriptors() {
  // One poll, which waits for nothing, tells which of the three is closed.
  pollfd streams[3] = {{STDIN_FILENO, 0, 0}, {STDOUT_FILENO, 0, 0}, {STDERR_FILENO, 0, 0}};
  if (poll(streams, 3, 0) < 0) return errno;
  for (const pollfd& stream : streams) {
    if ((stream.revents & POLLNVAL) == 0) continue;
    int code = FillDescriptor(stream.fd);
    if (code != 0) return code;
  }
  return 0;
}

// Writes all of `text` to descriptor `fd`, or as much as a closed or full
// stream takes.
void WriteStream(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t count = write(fd, text.data(), text.size());
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return;  // a closed or full console loses the text, nothing more
    text.remove_prefix(static_cast<size_t>(count));
  }
}

}  // namespace

sigset_t HoldInterruptions() {
  const sigset_t signals = EndingSignals();
  sigset_t previous;
  sigprocmask(SIG_BLOCK, &signals, &previous);
  return previous;
}

void ReleaseInterruptions(const sigset_t& previous) { sigprocmask(SIG_SETMASK, &previous, nullptr); }

void RemovePendingTemporary() {
  if (pendingTemporary[0] != '\0') unlink(pendingTemporary);
  pendingTemporary[0] = '\0';
}

void WriteStandardOutput(std::string_view text) { WriteStream(STDOUT_FILENO, text); }

bool AppendConsoleCharacter(std::string& out, char32_t character) {
  AppendUtf8(out, character);
  return true;
}

bool StandardOutputIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

std::string SystemMessage(int code) {
  // The program runs one thread, so strerror's one buffer serves.
  std::string message = std::strerror(code);
  while (!message.empty() && (message.back() == '.' || message.back() == '\n')) message.pop_back();
  return message;
}

void WriteStandardError(std::string_view text) { WriteStream(STDERR_FILENO, text); }

int PrepareProcess() {
  // signal fails only for a number that is not a signal. A write to a
  // closed pipe, a closed console among them, then fails instead.
  (void)signal(SIGPIPE, SIG_IGN);
  int code = FillClosedStandardDescriptors();
  if (code != 0) return code;
  // A file-size limit then fails the write with EFBIG, which is reported
  // and cleaned up, instead of killing the run.
  (void)signal(SIGXFSZ, SIG_IGN);
  return 0;
}

void GuardPendingTemporary() {
  static bool guarded = false;
  if (guarded) return;
  guarded = true;
  const sigset_t ending = EndingSignals();
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = OnInterruption;
  action.sa_mask = ending;
  // Blocked meanwhile, so that an ignored signal that comes before its
  // action is put back stays pending, and is then discarded.
  const sigset_t unblocked = HoldInterruptions();
  for (int signal = 1; signal < NSIG; ++signal) {
    if (sigismember(&ending, signal) != 1) continue;
    // One call sets the handler and tells the action before it: a signal
    // that the caller has us ignore (a background job) stays ignored.
    struct sigaction previous;
    if (sigaction(signal, &action, &previous) == 0 && previous.sa_handler == SIG_IGN) {
      sigaction(signal, &previous, nullptr);
    }
  }
  ReleaseInterruptions(unblocked);
}

void EndProcess(int status) {
  RemovePendingTemporary();
  std::exit(status);
}


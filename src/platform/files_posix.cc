// The file and process layer on POSIX systems. Both share the one pending
// temporary file, which an interruption or an early end must remove.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/files.h"
#include "platform/process.h"

namespace {

// The temporary file that is still open, so that an interruption or an
// early end can remove it. Only one output file is open at a time. A fixed
// array, since the signal handler reads it and may not allocate.
char pendingTemporary[PATH_MAX + 32];

// The signals whose default action ends the process, besides the real-time
// ones: each first removes the temporary file. SIGPIPE and SIGXFSZ are
// ignored instead, so that the write fails and the run reports it.
constexpr int kEndingSignals[] = {
    SIGHUP, SIGINT, SIGQUIT, SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGUSR1, SIGSEGV,
    SIGUSR2, SIGALRM, SIGTERM, SIGXCPU, SIGVTALRM, SIGPROF, SIGSYS,
#ifdef __linux__
    SIGSTKFLT, SIGIO, SIGPWR,
#endif
};

// The most symbolic links followed one after another, as the system allows.
constexpr int kMostLinks = 40;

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

// Blocks the ending signals while the pending name changes, so that a
// handler never sees a file that exists but is not yet recorded.
sigset_t BlockInterruptions() {
  const sigset_t signals = EndingSignals();
  sigset_t previous;
  sigprocmask(SIG_BLOCK, &signals, &previous);
  return previous;
}

void RestoreSignals(const sigset_t& previous) { sigprocmask(SIG_SETMASK, &previous, nullptr); }

void RemovePendingTemporary() {
  if (pendingTemporary[0] != '\0') unlink(pendingTemporary);
  pendingTemporary[0] = '\0';
}

// Removes the temporary file, then lets the signal end the process as it
// would have, so that the caller sees the usual status of that signal.
void OnInterruption(int signal) {
  RemovePendingTemporary();
  // Neither can fail for a signal that was just delivered.
  (void)::signal(signal, SIG_DFL);
  (void)raise(signal);
}

int FileDescriptor(intptr_t handle) { return static_cast<int>(handle); }

// The permission bits that a plain create would give a new file.
uint32_t NewFileMode() {
  mode_t mask = umask(0);
  umask(mask);
  return 0666u & ~static_cast<uint32_t>(mask);
}

std::string DirectoryPart(const std::string& name) {
  size_t slash = name.rfind('/');
  return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

// The name of the file that `name` stands for, every symbolic link on the
// way followed, so that the file is replaced and the links stay. A dangling
// link gives the name it points to, the file to create. Fails with the
// system's code where a link cannot be followed (too long, a loop, no
// permission to look).
int ResolveLinks(const std::string& name, std::string& resolved) {
  resolved = name;
  for (int followed = 0;; ++followed) {
    struct stat status;
    if (lstat(resolved.c_str(), &status) != 0) return errno == ENOENT ? 0 : errno;
    if (!S_ISLNK(status.st_mode)) return 0;
    if (followed == kMostLinks) return ELOOP;
    char pointed[PATH_MAX];
    const ssize_t size = readlink(resolved.c_str(), pointed, sizeof pointed);
    if (size < 0) return errno;
    if (size == 0) return ENOENT;
    if (static_cast<size_t>(size) >= sizeof pointed) return ENAMETOOLONG;
    // A relative link counts from the directory that holds it.
    std::string next = pointed[0] == '/' ? std::string() : DirectoryPart(resolved);
    next.append(pointed, static_cast<size_t>(size));
    if (next.size() >= PATH_MAX) return ENAMETOOLONG;
    resolved = std::move(next);
  }
}

TargetKind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return TargetKind::kRegularFile;
  if (S_ISCHR(mode) || S_ISBLK(mode)) return TargetKind::kDevice;
  if (S_ISFIFO(mode)) return TargetKind::kFifo;
  return TargetKind::kOther;
}

// The owner and group of a target that is replaced, which its new file keeps.
struct Owner {
  bool known = false;
  uid_t user = 0;
  gid_t group = 0;
};

// The code that a plain create of file.target would fail with, or 0; also
// what stands there, the permission bits and owner the new file must keep
// or get, and the name of the backup. A target that is not a regular file
// is never opened: a device could act on the open itself, and a FIFO would
// wait for a reader.
int ProbeTarget(OutputFile& file, Owner& owner) {
  struct stat status;
  if (stat(file.target.c_str(), &status) != 0) {
    if (errno != ENOENT) return errno;
    file.mode = NewFileMode();
    return 0;
  }
  if (S_ISDIR(status.st_mode)) return EISDIR;
  file.identity = {static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino), true};
  file.existing = KindOf(status.st_mode);
  if (file.existing != TargetKind::kRegularFile) return 0;
  int probe = open(file.target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (probe < 0) return errno;
  close(probe);
  file.mode = static_cast<uint32_t>(status.st_mode) & 07777u;
  owner = {true, status.st_uid, status.st_gid};
  file.backup = file.target + ".BAK";
  return 0;
}

// Whether `name`, as the system follows it, is a file that is neither a
// regular file nor a directory; if so, records what it is in `file`. This
// also sees through links whose text names no path, such as /dev/stdout
// on a pipe.
bool FindSpecialFile(const std::string& name, OutputFile& file) {
  struct stat status;
  if (stat(name.c_str(), &status) != 0 || S_ISREG(status.st_mode) || S_ISDIR(status.st_mode)) return false;
  file.identity = {static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino), true};
  file.existing = KindOf(status.st_mode);
  return true;
}

// Gives the new file `fd` the owner and group of the file it replaces, as
// far as the process may, and the permission bits `mode`. Whatever of the
// owner and group cannot be kept, the set-user-ID and set-group-ID bits are
// dropped, so that they never come to stand for someone else. The owner is
// set first: changing it clears those bits.
int KeepOwnerAndMode(int fd, const Owner& owner, uint32_t& mode) {
  struct stat own;
  if (owner.known && fstat(fd, &own) == 0 && (own.st_uid != owner.user || own.st_gid != owner.group)) {
    if (fchown(fd, owner.user, owner.group) != 0) {
      // One who may not give the file away may still keep its group.
      if (own.st_gid != owner.group) (void)fchown(fd, static_cast<uid_t>(-1), owner.group);
      mode &= ~static_cast<uint32_t>(S_ISUID | S_ISGID);
    }
  }
  return fchmod(fd, static_cast<mode_t>(mode)) == 0 ? 0 : errno;
}

// Makes `backup` a second name of the file `target`, in place of whatever
// stood under that name, so that the file outlives the rename over it.
int KeepBackup(const std::string& target, const std::string& backup) {
  if (unlink(backup.c_str()) != 0 && errno != ENOENT) return errno;
  return link(target.c_str(), backup.c_str()) == 0 ? 0 : errno;
}

// Makes a rename that has just happened survive a power cut: until the
// directory is synced, the system may forget the new name.
void SyncDirectory(const std::string& name) {
  std::string directory = DirectoryPart(name);
  int fd = open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);  // the new file is already in place; this only hastens it
  close(fd);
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

int OpenInput(const std::string& name, InputFile& file) {
  CloseInput(file);
  int fd = open(name.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat status;
  if (fstat(fd, &status) != 0) {
    int code = errno;
    close(fd);
    return code;
  }
  if (S_ISDIR(status.st_mode)) {
    close(fd);
    return EISDIR;
  }
  file.handle = fd;
  file.identity = {static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino), true};
  return 0;
}

int ReadInput(InputFile& file, char* destination, size_t size, size_t& got) {
  got = 0;
  for (;;) {
    ssize_t count = read(FileDescriptor(file.handle), destination, size);
    if (count >= 0) {
      got = static_cast<size_t>(count);
      return 0;
    }
    if (errno != EINTR) return errno;
  }
}

void CloseInput(InputFile& file) {
  if (file.handle >= 0) close(FileDescriptor(file.handle));  // read only: nothing is lost
  file.handle = -1;
}

int CreateOutput(const std::string& target, OutputFile& file) {
  DiscardOutput(file);
  file.existing = TargetKind::kNone;
  file.identity = {};
  file.backup.clear();
  file.backupError = 0;
  if (FindSpecialFile(target, file)) {
    file.target = target;
    return 0;
  }
  int code = ResolveLinks(target, file.target);
  if (code != 0) return code;
  Owner owner;
  if ((code = ProbeTarget(file, owner)) != 0) return code;
  if (file.existing != TargetKind::kNone && file.existing != TargetKind::kRegularFile) return 0;
  std::string pattern = DirectoryPart(file.target) + ".leximill-XXXXXX";
  if (pattern.size() >= sizeof pendingTemporary) return ENAMETOOLONG;
  sigset_t previous = BlockInterruptions();
  std::memcpy(pendingTemporary, pattern.c_str(), pattern.size() + 1);
  int fd = mkostemp(pendingTemporary, O_CLOEXEC);
  code = fd < 0 ? errno : 0;
  if (fd < 0) pendingTemporary[0] = '\0';
  if (fd >= 0) file.temporary = pendingTemporary;
  RestoreSignals(previous);
  if (code != 0) return code;
  file.handle = fd;
  if ((code = KeepOwnerAndMode(fd, owner, file.mode)) != 0) {
    DiscardOutput(file);
    return code;
  }
  return 0;
}

int WriteOutput(OutputFile& file, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t count = write(FileDescriptor(file.handle), bytes.data(), bytes.size());
    if (count < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<size_t>(count));
  }
  return 0;
}

int CommitOutput(OutputFile& file) {
  int fd = FileDescriptor(file.handle);
  int code = 0;
  // EINVAL: a file that cannot be synced (a special file) has nothing to lose.
  if (fsync(fd) != 0 && errno != EINVAL) code = errno;
  if (code != 0) {
    DiscardOutput(file);
    return code;
  }
  file.handle = -1;
  if (close(fd) != 0) {
    code = errno;
    DiscardOutput(file);
    return code;
  }
  sigset_t previous = BlockInterruptions();
  // Before the rename, while the previous file still has its name.
  if (!file.backup.empty()) file.backupError = KeepBackup(file.target, file.backup);
  if (rename(file.temporary.c_str(), file.target.c_str()) != 0) {
    code = errno;
    RemovePendingTemporary();
  }
  pendingTemporary[0] = '\0';
  file.temporary.clear();
  RestoreSignals(previous);
  if (code == 0) SyncDirectory(file.target);
  return code;
}

void DiscardOutput(OutputFile& file) {
  if (file.handle >= 0) close(FileDescriptor(file.handle));
  file.handle = -1;
  if (file.temporary.empty()) return;
  file.temporary.clear();
  sigset_t previous = BlockInterruptions();
  RemovePendingTemporary();
  RestoreSignals(previous);
}

void WriteStandardOutput(std::string_view text) { WriteStream(STDOUT_FILENO, text); }

void WriteStandardError(std::string_view text) { WriteStream(STDERR_FILENO, text); }

int PrepareProcess() {
  // signal fails only for a number that is not a signal. A write to a
  // closed pipe, a closed console among them, then fails instead.
  (void)signal(SIGPIPE, SIG_IGN);
  int code = FillClosedStandardDescriptors();
  if (code != 0) return code;
  // A file-size limit then fails the write with EFBIG, which is reported
  // and cleaned up, instead of killing the run with the temporary file left.
  (void)signal(SIGXFSZ, SIG_IGN);
  const sigset_t ending = EndingSignals();
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = OnInterruption;
  action.sa_mask = ending;
  // Blocked meanwhile, so that an ignored signal that comes before its
  // action is put back stays pending, and is then discarded.
  const sigset_t unblocked = BlockInterruptions();
  for (int signal = 1; signal < NSIG; ++signal) {
    if (sigismember(&ending, signal) != 1) continue;
    // One call sets the handler and tells the action before it: a signal
    // that the caller has us ignore (a background job) stays ignored.
    struct sigaction previous;
    if (sigaction(signal, &action, &previous) == 0 && previous.sa_handler == SIG_IGN) {
      sigaction(signal, &previous, nullptr);
    }
  }
  RestoreSignals(unblocked);
  return 0;
}

void EndProcess(int status) {
  RemovePendingTemporary();
  std::exit(status);
}

bool FileNamesAreCaseSensitive() { return true; }

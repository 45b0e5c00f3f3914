// The file layer on POSIX systems. Where the system offers it (Linux's
// O_TMPFILE), the temporary file being written has no name until the
// commit, so that it needs no clean-up; elsewhere it is named and recorded
// as pending (pending_posix.h), so that an interruption or an early end
// removes it.
#include <fcntl.h>
#include <signal.h>
#ifdef __linux__
#include <sys/random.h>
#endif
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "platform/files.h"
#include "platform/files_system.h"
#include "platform/pending_posix.h"

namespace {

// The most symbolic links followed one after another, as the system allows.
constexpr int kMostLinks = 40;

int FileDescriptor(intptr_t handle) { return static_cast<int>(handle); }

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
    std::string next(pointed[0] == '/' ? std::string_view() : DirectoryPart(resolved));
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

FileIdentity IdentityOf(const struct stat& status) {
  return {static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino), true};
}

// The code that a plain create of file.target would fail with, or 0; also
// what stands there, and for a regular file the permission bits, owner and
// size the commit needs. The target is never opened here: a device could
// act on the open itself, a FIFO would wait for a reader, and whatever
// watches a regular file would see it opened for writing. Whether it may
// be written is asked as the process itself is let in, with its effective
// user and groups.
int ProbeTarget(OutputFile& file) {
  struct stat status;
  if (stat(file.target.c_str(), &status) != 0) return errno == ENOENT ? 0 : errno;
  if (S_ISDIR(status.st_mode)) return EISDIR;
  file.identity = IdentityOf(status);
  file.existing = KindOf(status.st_mode);
  if (file.existing != TargetKind::kRegularFile) return 0;
  if (faccessat(AT_FDCWD, file.target.c_str(), W_OK, AT_EACCESS) != 0) return errno;
  file.permissions = static_cast<uint32_t>(status.st_mode) & 07777u;
  file.owner = {true, static_cast<uint32_t>(status.st_uid), static_cast<uint32_t>(status.st_gid)};
  file.comparison.size = static_cast<uint64_t>(status.st_size);
  file.comparison.differs = false;
  return 0;
}

// Whether `name`, as the system follows it, is a file that is neither a
// regular file nor a directory; if so, records what it is in `file`. This
// also sees through links whose text names no path, such as /dev/stdout
// on a pipe.
bool FindSpecialFile(const std::string& name, OutputFile& file) {
  struct stat status;
  if (stat(name.c_str(), &status) != 0 || S_ISREG(status.st_mode) || S_ISDIR(status.st_mode)) return false;
  file.identity = IdentityOf(status);
  file.existing = KindOf(status.st_mode);
  return true;
}

// The value of the next temporary name this process tries: the first
// drawn at random (or, where the system gives no random bytes, from the
// clock and the process), each next one a step on from the last.
uint32_t NameValue() {
  static uint32_t value = 0;
  static bool drawn = false;
  if (drawn) return value = NextNameValue(value);
  drawn = true;
#ifdef __linux__
  if (getrandom(&value, sizeof value, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof value)) return value;
#endif
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);  // cannot fail for this clock
  return value = static_cast<uint32_t>(now.tv_nsec) ^ (static_cast<uint32_t>(getpid()) << 12);
}

// Gives a new temporary name in `directory` to what `make` makes under
// it (an exclusive create, or a link, both of which fail with EEXIST on a
// name that is taken), trying further names while one is taken; `name`
// is then that name, or "" when none was made.
template <typename Make>
int MakeNamed(std::string_view directory, std::string& name, Make make) {
  for (uint32_t attempt = 0; attempt < kNameAttempts; ++attempt) {
    name = TemporaryName(directory, NameValue());
    if (make(name.c_str())) return 0;
    if (errno != EEXIST) break;
  }
  const int code = errno;
  name.clear();
  return code;
}

// Creates a named temporary file for writing, exclusively, with `mode`.
int CreateNamedFile(std::string_view directory, mode_t mode, std::string& name, int& fd) {
  return MakeNamed(directory, name, [&](const char* attempt) {
    fd = open(attempt, O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, mode);
    return fd >= 0;
  });
}

// The mode a temporary file is created with: what a plain create gives a
// new target, which it then keeps; for a replaced target no more than
// the owner's, until the commit gives it the target's own.
mode_t CreationMode(const OutputFile& file) { return file.existing == TargetKind::kRegularFile ? 0600 : 0666; }

// Creates the temporary file with a name, recorded as pending, so that
// an interruption removes it: the way of systems without unnamed files.
int CreateNamedTemporary(OutputFile& file) {
  const std::string_view directory = DirectoryPart(file.target);
  if (directory.size() + 16 > sizeof pendingTemporary) return ENAMETOOLONG;
  GuardPendingTemporary();
  const sigset_t previous = HoldInterruptions();
  int fd = -1;
  const int code = CreateNamedFile(directory, CreationMode(file), file.temporary, fd);
  if (code == 0) {
    std::memcpy(pendingTemporary, file.temporary.c_str(), file.temporary.size() + 1);
    file.handle = fd;
  }
  ReleaseInterruptions(previous);
  return code;
}

// Creates the temporary file without a name in the target's directory
// (Linux's O_TMPFILE), so that however the process ends it leaves no
// file. Fails with ENOTSUP where the system or the file system has no
// such files, or where /proc, through which the commit names the file,
// is not there.
int CreateUnnamedTemporary(OutputFile& file) {
#ifdef O_TMPFILE
  const std::string directory(DirectoryPart(file.target));
  const int fd = open(directory.empty() ? "." : directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC,
                      CreationMode(file));
  if (fd < 0) {
    // EISDIR: a kernel that does not know O_TMPFILE; EOPNOTSUPP: a file
    // system that does not offer it.
    return errno == EISDIR || errno == EOPNOTSUPP || errno == EINVAL ? ENOTSUP : errno;
  }
  if (access("/proc/self/fd", X_OK) != 0) {
    close(fd);  // nothing was written to it
    return ENOTSUP;
  }
  file.handle = fd;
  return 0;
#else
  static_cast<void>(file);
  return ENOTSUP;
#endif
}

// Names the unnamed temporary file beside the target, through its entry
// in /proc, which any process may link that opened the file.
int NameUnnamedTemporary(OutputFile& file) {
  char entry[32];
  (void)std::snprintf(entry, sizeof entry, "/proc/self/fd/%d", FileDescriptor(file.handle));
  return MakeNamed(DirectoryPart(file.target), file.temporary, [&](const char* attempt) {
    return linkat(AT_FDCWD, entry, AT_FDCWD, attempt, AT_SYMLINK_FOLLOW) == 0;
  });
}

// Gives the new file `fd` the owner and group `owner`, as far as the
// process may, and the permission bits `permissions`. Whatever of the
// owner and group cannot be kept, the set-user-ID and set-group-ID bits
// are dropped, so that they never come to stand for someone else. Called
// once every byte is written, since a write by an unprivileged process
// clears those bits, and the owner is set first, since changing it clears
// them too. A file system that cannot set modes at all (ENOSYS, EPERM,
// ENOTSUP from fchmod on a file of the process's own) keeps the mode it gave.
int KeepOwnerAndMode(int fd, const FileOwner& owner, uint32_t permissions) {
  struct stat own;
  if (fstat(fd, &own) != 0) return errno;
  if (own.st_uid != owner.user || own.st_gid != owner.group) {
    if (fchown(fd, owner.user, owner.group) != 0) {
      // One who may not give the file away may still keep its group.
      if (own.st_gid != owner.group) (void)fchown(fd, static_cast<uid_t>(-1), owner.group);
      permissions &= ~static_cast<uint32_t>(S_ISUID | S_ISGID);
    }
  }
  if (fchmod(fd, static_cast<mode_t>(permissions)) == 0) return 0;
  return errno == ENOSYS || errno == EPERM || errno == ENOTSUP || errno == EOPNOTSUPP ? 0 : errno;
}

// Syncs the file `fd`; one that cannot be synced (EINVAL: a special file)
// has nothing to lose.
int SyncFile(int fd) { return fsync(fd) == 0 || errno == EINVAL ? 0 : errno; }

// Writes all the bytes of the file `from`, from where it stands, to `to`.
int CopyBytes(int from, int to) {
  char piece[16384];
  for (;;) {
    const ssize_t got = read(from, piece, sizeof piece);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (got == 0) return 0;
    std::string_view bytes(piece, static_cast<size_t>(got));
    while (!bytes.empty()) {
      const ssize_t count = write(to, bytes.data(), bytes.size());
      if (count < 0 && errno == EINTR) continue;
      if (count < 0) return errno;
      bytes.remove_prefix(static_cast<size_t>(count));
    }
  }
}

// Copies the target into a new file under a temporary name in
// `directory`, with the target's owner and modes as far as the process
// may give them, and syncs it: a backup where a second name cannot be
// made (a file system without hard links, a link count at its limit).
// `name` is that file's name, for the caller to rename or remove.
int CopyTarget(const OutputFile& file, std::string_view directory, std::string& name) {
  const int from = open(file.target.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (from < 0) return errno;
  int to = -1;
  int code = CreateNamedFile(directory, 0600, name, to);
  if (code == 0) code = CopyBytes(from, to);
  if (code == 0) code = KeepOwnerAndMode(to, file.owner, file.permissions);
  if (code == 0) code = SyncFile(to);
  if (to >= 0 && close(to) != 0 && code == 0) code = errno;
  close(from);  // read only: nothing is lost
  return code;
}

// Keeps the target under `backup`: a second name of it (or, where that
// cannot be made, a copy) under a temporary name, then renamed over
// `backup`, so that whatever stood there stays whole until the backup is.
// A name of `input` under `backup` is left alone (isInput), and so is one
// that already names the target. Whatever else stood there is replaced,
// never written through nor removed through: it may be a link to
// another file, which stays as it was.
int KeepBackup(const OutputFile& file, const std::string& backup, const FileIdentity& input, bool& isInput) {
  struct stat status;
  if (lstat(backup.c_str(), &status) == 0) {
    const FileIdentity standing = IdentityOf(status);
    if (SameFile(standing, input)) {
      isInput = true;
      return 0;
    }
    if (SameFile(standing, file.identity)) return 0;
    if (S_ISDIR(status.st_mode)) return EISDIR;  // what the rename would say
  } else if (errno != ENOENT) {
    return errno;
  }
  const std::string_view directory = DirectoryPart(backup);
  std::string name;
  int code = MakeNamed(directory, name, [&](const char* attempt) { return link(file.target.c_str(), attempt) == 0; });
  if (code != 0) code = CopyTarget(file, directory, name);
  if (code == 0 && rename(name.c_str(), backup.c_str()) != 0) code = errno;
  if (code != 0 && !name.empty()) unlink(name.c_str());  // not wanted without its name
  return code;
}

// Makes the renames that have just happened survive a power cut: until
// the directory is synced, the system may forget the new names. A
// directory that the process may write but not read cannot be opened to
// be synced, and one whose file system does not sync directories (EINVAL)
// needs no sync; any other failure is the system's word that the names
// may not last.
int SyncDirectory(const std::string& name) {
  const std::string directory(DirectoryPart(name));
  const int fd = open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno == EACCES ? 0 : errno;
  const int code = SyncFile(fd);
  close(fd);  // read only: nothing is lost
  return code;
}

// Removes the temporary file under its name, recorded as pending or not.
void RemoveTemporary(OutputFile& file) {
  if (pendingTemporary[0] != '\0') {
    RemovePendingTemporary();
  } else if (!file.temporary.empty()) {
    unlink(file.temporary.c_str());  // the target is as it was; nothing more can be done
  }
  file.temporary.clear();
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
  file.gathered.size = 0;
  file.permissions = 0;
  file.owner = {};
  file.comparison = Comparison{};
  if (FindSpecialFile(target, file)) {
    file.target = target;
    return 0;
  }
  int code = ResolveLinks(target, file.target);
  if (code != 0) return code;
  if ((code = ProbeTarget(file)) != 0) return code;
  if (file.existing != TargetKind::kNone && file.existing != TargetKind::kRegularFile) return 0;
  code = CreateUnnamedTemporary(file);
  return code == ENOTSUP ? CreateNamedTemporary(file) : code;
}

int WriteTemporary(OutputFile& file, std::string_view bytes) {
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

int ReplaceTarget(OutputFile& file, const FileIdentity& input, CommitOutcome& outcome) {
  const int fd = FileDescriptor(file.handle);
  int code = file.owner.known ? KeepOwnerAndMode(fd, file.owner, file.permissions) : 0;
  if (code == 0) code = SyncFile(fd);
  const bool named = !file.temporary.empty();
  if (code == 0 && named) {
    file.handle = -1;
    if (close(fd) != 0) code = errno;
  }
  if (code != 0) {
    DiscardOutput(file);
    return code;
  }
  outcome.synced = true;
  // The names change with the signals that end the process held off, so
  // that no handler runs between them; only SIGKILL (or a power cut) can
  // leave a temporary name behind here.
  const sigset_t previous = HoldInterruptions();
  // Before the rename, while the previous file still has its name.
  if (!outcome.backup.empty()) {
    outcome.backupError = KeepBackup(file, outcome.backup, input, outcome.backupIsInput);
  }
  if (!named) {
    code = NameUnnamedTemporary(file);
    file.handle = -1;
    if (close(fd) != 0 && code == 0) code = errno;
  }
  if (code == 0 && rename(file.temporary.c_str(), file.target.c_str()) != 0) code = errno;
  if (code != 0) {
    RemoveTemporary(file);
  } else {
    pendingTemporary[0] = '\0';  // the file has the target's name
    file.temporary.clear();
  }
  ReleaseInterruptions(previous);
  if (code != 0) return code;
  code = SyncDirectory(file.target);
  outcome.inPlace = code != 0;
  return code;
}

void DiscardOutput(OutputFile& file) {
  if (file.handle >= 0) close(FileDescriptor(file.handle));  // the file is removed in any case
  file.handle = -1;
  file.gathered.size = 0;
  CloseInput(file.comparison.target);
  if (file.temporary.empty()) return;
  const sigset_t previous = HoldInterruptions();
  RemoveTemporary(file);
  ReleaseInterruptions(previous);
}

std::string_view DirectoryPart(std::string_view name) {
  const size_t slash = name.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : name.substr(0, slash + 1);
}

bool FileNamesAreCaseSensitive() { return true; }

bool IsDirectory(const std::string& name) {
  struct stat status;
  return stat(name.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool CanWriteDirectoryOf(const std::string& name) {
  const std::string directory(DirectoryPart(name));
  // As the process itself is let in: its effective user and groups.
  if (faccessat(AT_FDCWD, directory.empty() ? "." : directory.c_str(), W_OK | X_OK, AT_EACCESS) == 0) return true;
  return errno != EACCES && errno != EROFS && errno != EPERM;
}

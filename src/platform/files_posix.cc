// The file layer on POSIX systems. The temporary file being written is
// recorded as pending (pending_posix.h), so that an interruption or an
// early end removes it.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <utility>

#include "platform/files.h"
#include "platform/files_system.h"
#include "platform/pending_posix.h"

namespace {

// The most symbolic links followed one after another, as the system allows.
constexpr int kMostLinks = 40;

int FileDescriptor(intptr_t handle) { return static_cast<int>(handle); }

// The permission bits that a plain create would give a new file.
uint32_t NewFileMode() {
  mode_t mask = umask(0);
  umask(mask);
  return 0666u & ~static_cast<uint32_t>(mask);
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

// The owner and group of a target that is replaced, which its new file keeps.
struct Owner {
  bool known = false;
  uid_t user = 0;
  gid_t group = 0;
};

// The code that a plain create of file.target would fail with, or 0; also
// what stands there, and the permission bits and owner the new file must
// keep or get. A target that is not a regular file
// is never opened: a device could act on the open itself, and a FIFO would
// wait for a reader.
int ProbeTarget(OutputFile& file, Owner& owner) {
  struct stat status;
  if (stat(file.target.c_str(), &status) != 0) {
    if (errno != ENOENT) return errno;
    file.permissions = NewFileMode();
    return 0;
  }
  if (S_ISDIR(status.st_mode)) return EISDIR;
  file.identity = {static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino), true};
  file.existing = KindOf(status.st_mode);
  if (file.existing != TargetKind::kRegularFile) return 0;
  int probe = open(file.target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (probe < 0) return errno;
  close(probe);
  file.permissions = static_cast<uint32_t>(status.st_mode) & 07777u;
  owner = {true, status.st_uid, status.st_gid};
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
int KeepOwnerAndMode(int fd, const Owner& owner, uint32_t& permissions) {
  struct stat own;
  if (owner.known && fstat(fd, &own) == 0 && (own.st_uid != owner.user || own.st_gid != owner.group)) {
    if (fchown(fd, owner.user, owner.group) != 0) {
      // One who may not give the file away may still keep its group.
      if (own.st_gid != owner.group) (void)fchown(fd, static_cast<uid_t>(-1), owner.group);
      permissions &= ~static_cast<uint32_t>(S_ISUID | S_ISGID);
    }
  }
  return fchmod(fd, static_cast<mode_t>(permissions)) == 0 ? 0 : errno;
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
  const std::string directory(DirectoryPart(name));
  int fd = open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);  // the new file is already in place; this only hastens it
  close(fd);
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
  if (FindSpecialFile(target, file)) {
    file.target = target;
    return 0;
  }
  int code = ResolveLinks(target, file.target);
  if (code != 0) return code;
  Owner owner;
  if ((code = ProbeTarget(file, owner)) != 0) return code;
  if (file.existing != TargetKind::kNone && file.existing != TargetKind::kRegularFile) return 0;
  std::string pattern(DirectoryPart(file.target));
  pattern += ".leximill-XXXXXX";
  if (pattern.size() >= sizeof pendingTemporary) return ENAMETOOLONG;
  const sigset_t previous = HoldInterruptions();
  std::memcpy(pendingTemporary, pattern.c_str(), pattern.size() + 1);
  int fd = mkostemp(pendingTemporary, O_CLOEXEC);
  code = fd < 0 ? errno : 0;
  if (fd < 0) pendingTemporary[0] = '\0';
  if (fd >= 0) file.temporary = pendingTemporary;
  ReleaseInterruptions(previous);
  if (code != 0) return code;
  file.handle = fd;
  if ((code = KeepOwnerAndMode(fd, owner, file.permissions)) != 0) {
    DiscardOutput(file);
    return code;
  }
  return 0;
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

int ReplaceTarget(OutputFile& file, CommitOutcome& outcome) {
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
  outcome.synced = true;
  const sigset_t previous = HoldInterruptions();
  // Before the rename, while the previous file still has its name.
  if (!outcome.backup.empty()) outcome.backupError = KeepBackup(file.target, outcome.backup);
  if (rename(file.temporary.c_str(), file.target.c_str()) != 0) {
    code = errno;
    RemovePendingTemporary();
  }
  pendingTemporary[0] = '\0';
  file.temporary.clear();
  ReleaseInterruptions(previous);
  if (code == 0) SyncDirectory(file.target);
  return code;
}

void DiscardOutput(OutputFile& file) {
  if (file.handle >= 0) close(FileDescriptor(file.handle));
  file.handle = -1;
  file.gathered.size = 0;
  if (file.temporary.empty()) return;
  file.temporary.clear();
  const sigset_t previous = HoldInterruptions();
  RemovePendingTemporary();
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

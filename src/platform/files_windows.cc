// The file layer on Windows. Names go to the system as the bytes typed,
// through the ANSI functions, and every failure returns GetLastError(). The
// temporary file being written is named (Windows XP has no unnamed files)
// and recorded as pending (pending_windows.h), so that an interruption or
// an early end removes it.
#include "platform/pending_windows.h"

#include <cstring>
#include <string>
#include <utility>

#include "platform/files.h"
#include "platform/files_system.h"

namespace {

// The most bytes that one ReadFile or WriteFile call moves.
constexpr size_t kLargestTransfer = size_t{1} << 30;
// The attributes that a replaced file keeps; read-only never gets this far.
constexpr DWORD kKeptAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// The code of the call that has just failed; never 0, so that a failure is
// never taken for success.
int LastError() {
  DWORD code = GetLastError();
  return code != 0 ? static_cast<int>(code) : ERROR_GEN_FAILURE;
}

HANDLE HandleOf(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// The part of `remaining` that one transfer call moves.
DWORD TransferSize(size_t remaining, size_t largest) {
  return static_cast<DWORD>(remaining < largest ? remaining : largest);
}

// The identity of the open file `handle`; unknown for what is not a file on
// a disk (a pipe, a device), which the system gives none.
FileIdentity IdentityOf(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION information;
  if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &information)) {
    return {};
  }
  return {information.dwVolumeSerialNumber,
          (uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow, true};
}

TargetKind KindOfType(DWORD type) {
  switch (type) {
    case FILE_TYPE_DISK: return TargetKind::kRegularFile;
    case FILE_TYPE_CHAR: return TargetKind::kDevice;
    case FILE_TYPE_PIPE: return TargetKind::kFifo;
    default: return TargetKind::kOther;
  }
}

// What stands at `name`, looked at through a handle that may neither read
// nor write it, so that the look conflicts with no one's sharing and acts
// on no device: kNone when it cannot be opened that way.
TargetKind LookAt(const std::string& name, FileIdentity& identity) {
  HANDLE look = CreateFileA(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (look == INVALID_HANDLE_VALUE) return TargetKind::kNone;
  const TargetKind kind = KindOfType(GetFileType(look));
  identity = IdentityOf(look);
  CloseHandle(look);  // opened only to look; nothing was read or written
  return kind;
}

// Whether the last part of `name` is one that Windows keeps for a device
// whatever its extension: CON, PRN, AUX, NUL, COM1 to COM9 or LPT1 to LPT9,
// in any case, blanks before the extension ignored. Such a name is never
// opened for a look, since opening a serial port or a printer can act on it.
bool IsDeviceName(const std::string& name) {
  std::string base = name.substr(DirectoryPart(name).size());
  base = base.substr(0, base.find('.'));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  for (char& byte : base) {
    if (byte >= 'a' && byte <= 'z') byte = static_cast<char>(byte - 'a' + 'A');
  }
  if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL") return true;
  return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
         base[3] >= '1' && base[3] <= '9';
}

// The code that a plain create of file.target would fail with, or 0; also
// what stands there, and the attributes that the new file is created with
// (those that a replaced target keeps, or none for a new one), and the
// size that the output is compared with. No target is opened for writing.
int ProbeTarget(OutputFile& file) {
  const std::string& target = file.target;
  if (IsDeviceName(target)) {
    file.existing = TargetKind::kDevice;
    return 0;
  }
  WIN32_FILE_ATTRIBUTE_DATA data;
  const DWORD found =
      GetFileAttributesExA(target.c_str(), GetFileExInfoStandard, &data) ? data.dwFileAttributes : INVALID_FILE_ATTRIBUTES;
  if (found == INVALID_FILE_ATTRIBUTES) {
    int code = LastError();
    if (code == ERROR_FILE_NOT_FOUND) {
      file.attributes = FILE_ATTRIBUTE_NORMAL;
      return 0;
    }
    // A pipe or a device under a name of its own has no attributes to show.
    file.existing = LookAt(target, file.identity);
    return file.existing != TargetKind::kNone && file.existing != TargetKind::kRegularFile ? 0 : code;
  }
  // What CreateFileA reports for a directory.
  if ((found & FILE_ATTRIBUTE_DIRECTORY) != 0) return ERROR_ACCESS_DENIED;
  // Looked at before the probe below, which fails where the target is the
  // run's own input, open for reading, so that the caller can tell why.
  file.existing = LookAt(target, file.identity);
  if (file.existing == TargetKind::kNone) file.existing = TargetKind::kRegularFile;
  if (file.existing != TargetKind::kRegularFile) return 0;
  // What CreateFileA reports for a read-only file. The attribute is checked
  // here too, since the open below succeeds on a read-only file where the
  // system lets an administrator write anything (wine run as root), and the
  // file must stay read-only all the same.
  if ((found & FILE_ATTRIBUTE_READONLY) != 0) return ERROR_ACCESS_DENIED;
  // The access that replacing the file takes, asked for without opening it
  // for writing: whatever watches it sees no write, and the open fails
  // where the rename would (no right to delete it, or another program
  // that holds it open without letting it be deleted, the run's own input
  // among them).
  HANDLE probe = CreateFileA(target.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (probe == INVALID_HANDLE_VALUE) return LastError();
  CloseHandle(probe);  // opened only to learn that it can be; nothing was written
  file.attributes = (found & kKeptAttributes) != 0 ? (found & kKeptAttributes) : FILE_ATTRIBUTE_NORMAL;
  file.comparison.size = (uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
  file.comparison.differs = false;
  return 0;
}

// The value of the next temporary name this process tries: the first from
// the process and the time, so that it differs between processes and
// between runs, each next one a step on from the last.
uint32_t NameValue() {
  static uint32_t value = 0;
  static bool drawn = false;
  if (drawn) return value = NextNameValue(value);
  drawn = true;
  return value = GetCurrentProcessId() * 2654435761u + GetTickCount();
}

// Creates `name` exclusively for writing, with `attributes`, and records it
// as pending; ERROR_FILE_EXISTS when the name is taken.
int CreateTemporary(const std::string& name, uint32_t attributes, HANDLE& handle) {
  if (name.size() >= sizeof pendingTemporary) return ERROR_FILENAME_EXCED_RANGE;
  LockPending();
  // FILE_SHARE_DELETE lets an interruption remove the file while it is open.
  handle = CreateFileA(name.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                       attributes, nullptr);
  int code = handle == INVALID_HANDLE_VALUE ? LastError() : 0;
  if (code == 0) {
    std::memcpy(pendingTemporary, name.c_str(), name.size() + 1);
    pendingHandle = handle;
  }
  UnlockPending();
  return code == ERROR_ALREADY_EXISTS ? ERROR_FILE_EXISTS : code;
}

// Syncs the file `name` to the disk.
int SyncNamedFile(const std::string& name) {
  HANDLE handle = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return LastError();
  int code = FlushFileBuffers(handle) ? 0 : LastError();
  if (!CloseHandle(handle) && code == 0) code = LastError();
  return code;
}

// Copies the file `target` to a new temporary file, syncs it, then renames
// that over `backup`, so that whatever stood there stays whole until the
// backup is. Whatever stood under that name is replaced, never written
// through nor deleted through: it may be a link to another file. A name
// of `input` there is left alone (isInput), and so is one of the target.
int KeepBackup(const OutputFile& file, const std::string& backup, const FileIdentity& input, bool& isInput) {
  FileIdentity standing;
  if (LookAt(backup, standing) != TargetKind::kNone) {
    if (SameFile(standing, input)) {
      isInput = true;
      return 0;
    }
    if (SameFile(standing, file.identity)) return 0;
  }
  const std::string_view directory = DirectoryPart(backup);
  int code = ERROR_FILE_EXISTS;
  for (uint32_t attempt = 0; attempt < kNameAttempts && code == ERROR_FILE_EXISTS; ++attempt) {
    const std::string copy = TemporaryName(directory, NameValue());
    if (!CopyFileA(file.target.c_str(), copy.c_str(), TRUE)) {
      code = LastError();
      if (code == ERROR_ALREADY_EXISTS) code = ERROR_FILE_EXISTS;
      continue;
    }
    code = SyncNamedFile(copy);
    if (code == 0 && MoveFileExA(copy.c_str(), backup.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return 0;
    }
    if (code == 0) code = LastError();
    DeleteFileA(copy.c_str());  // the copy is not wanted without its name
  }
  return code;
}

}  // namespace

int OpenInput(const std::string& name, InputFile& file) {
  CloseInput(file);
  // A directory fails here with ERROR_ACCESS_DENIED, as Windows reports it.
  HANDLE handle = CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return LastError();
  file.handle = reinterpret_cast<intptr_t>(handle);
  file.identity = IdentityOf(handle);
  return 0;
}

int ReadInput(InputFile& file, char* destination, size_t size, size_t& got) {
  got = 0;
  DWORD count = 0;
  if (!ReadFile(HandleOf(file.handle), destination, TransferSize(size, kLargestTransfer), &count,
                nullptr)) {
    int code = LastError();
    // The end of a file, and of a pipe whose writer has gone.
    if (code == ERROR_HANDLE_EOF || code == ERROR_BROKEN_PIPE) return 0;
    return code;
  }
  got = count;
  return 0;
}

void CloseInput(InputFile& file) {
  if (file.handle != -1) CloseHandle(HandleOf(file.handle));  // read only: nothing is lost
  file.handle = -1;
}

int CreateOutput(const std::string& target, OutputFile& file) {
  DiscardOutput(file);
  file.target = target;
  file.existing = TargetKind::kNone;
  file.identity = {};
  file.gathered.size = 0;
  file.comparison = Comparison{};
  int code = ProbeTarget(file);
  if (code != 0) return code;
  if (file.existing != TargetKind::kNone && file.existing != TargetKind::kRegularFile) return 0;
  const std::string_view directory = DirectoryPart(file.target);
  for (uint32_t attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string name = TemporaryName(directory, NameValue());
    HANDLE handle = INVALID_HANDLE_VALUE;
    code = CreateTemporary(name, file.attributes, handle);
    if (code == ERROR_FILE_EXISTS) continue;
    if (code != 0) return code;
    file.handle = reinterpret_cast<intptr_t>(handle);
    file.temporary = name;
    return 0;
  }
  return code;
}

int WriteTemporary(OutputFile& file, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD count = 0;
    if (!WriteFile(HandleOf(file.handle), bytes.data(), TransferSize(bytes.size(), kLargestTransfer),
                   &count, nullptr)) {
      return LastError();
    }
    if (count == 0) return ERROR_WRITE_FAULT;  // no progress and no reason given
    bytes.remove_prefix(count);
  }
  return 0;
}

int ReplaceTarget(OutputFile& file, const FileIdentity& input, CommitOutcome& outcome) {
  HANDLE handle = HandleOf(file.handle);
  if (!FlushFileBuffers(handle)) {
    int code = LastError();
    DiscardOutput(file);
    return code;
  }
  outcome.synced = true;
  LockPending();
  file.handle = -1;
  pendingHandle = INVALID_HANDLE_VALUE;
  int code = CloseHandle(handle) ? 0 : LastError();
  // A copy while the previous file still has its name; under the lock, so
  // that Ctrl-C never leaves a copy behind.
  if (code == 0 && !outcome.backup.empty()) {
    outcome.backupError = KeepBackup(file, outcome.backup, input, outcome.backupIsInput);
  }
  if (code == 0 && !MoveFileExA(file.temporary.c_str(), file.target.c_str(),
                                MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    code = LastError();
  }
  if (code == 0) {
    pendingTemporary[0] = '\0';  // the name is the target's now
  } else {
    RemovePendingTemporary(true);
  }
  file.temporary.clear();
  UnlockPending();
  return code;
}

void DiscardOutput(OutputFile& file) {
  file.gathered.size = 0;
  CloseInput(file.comparison.target);
  if (file.handle == -1 && file.temporary.empty()) return;
  LockPending();
  if (file.handle != -1 && HandleOf(file.handle) != pendingHandle) {
    CloseHandle(HandleOf(file.handle));  // the file is removed next in any case
  }
  file.handle = -1;
  file.temporary.clear();
  RemovePendingTemporary(true);
  UnlockPending();
}

std::string_view DirectoryPart(std::string_view name) {
  size_t end = 0;
  for (size_t i = 0; i < name.size(); ++i) {
    const char byte = name[i];
    if (IsDBCSLeadByte(static_cast<BYTE>(byte)) && i + 1 < name.size()) {
      ++i;
    } else if (byte == '\\' || byte == '/' || byte == ':') {
      end = i + 1;
    }
  }
  return name.substr(0, end);
}

bool FileNamesAreCaseSensitive() { return false; }

bool IsDirectory(const std::string& name) {
  const DWORD attributes = GetFileAttributesA(name.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Windows tells whether a directory may be written only by trying; the
// system's message says what is wrong.
bool CanWriteDirectoryOf(const std::string& name) {
  static_cast<void>(name);
  return true;
}

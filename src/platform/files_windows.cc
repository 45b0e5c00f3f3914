// The file and process layer on Windows. Names go to the system as the
// bytes typed, through the ANSI functions, and every failure returns
// GetLastError(). Both share the one pending temporary file, which an
// interruption or an early end must remove.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/files.h"
#include "platform/process.h"

namespace {

// Room for the name of a temporary file, kept for clean-up.
constexpr size_t kLongestTemporaryName = 4096;
// How many names CreateOutput tries before it gives up.
constexpr uint32_t kNameAttempts = 1000;
// The most bytes that one ReadFile or WriteFile call moves.
constexpr size_t kLargestTransfer = size_t{1} << 30;
// The most bytes that one console write moves: old consoles refuse large ones.
constexpr size_t kLargestConsoleWrite = 16384;
// The attributes that a replaced file keeps; read-only never gets this far.
constexpr DWORD kKeptAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// The temporary file that is still open, so that an interruption or an
// early end can remove it. Only one output file is open at a time.
char pendingTemporary[kLongestTemporaryName];
HANDLE pendingHandle = INVALID_HANDLE_VALUE;

// Held while a temporary file is created, renamed or removed and its name
// recorded, so that the interruption handler, which runs on a thread of its
// own, never misses a file that exists. A flag set and cleared with
// interlocked exchanges: it needs no initialisation and cannot fail, so the
// handler may take it at any moment, and it ends the process holding it.
LONG volatile pendingLock = 0;

// Takes the pending lock, waiting while the other thread holds it: the main
// thread holds it for a create, close, rename or delete, the interruption
// handler until the process ends.
void LockPending() {
  while (InterlockedCompareExchange(&pendingLock, 1, 0) != 0) Sleep(1);
}

// Gives the pending lock back.
void UnlockPending() { InterlockedExchange(&pendingLock, 0); }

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

// Removes the pending temporary file and forgets it. With `closeHandle` its
// handle is closed first; the interruption handler leaves it open, since the
// main thread may be using it, and relies on FILE_SHARE_DELETE instead: the
// file goes when the ending process closes the handle. Call with the lock held.
void RemovePendingTemporary(bool closeHandle) {
  if (closeHandle && pendingHandle != INVALID_HANDLE_VALUE) {
    CloseHandle(pendingHandle);  // the file is removed next in any case
  }
  pendingHandle = INVALID_HANDLE_VALUE;
  if (pendingTemporary[0] != '\0') {
    DeleteFileA(pendingTemporary);  // nothing more can be done when this fails
  }
  pendingTemporary[0] = '\0';
}

// Runs on a thread of its own on Ctrl-C, Ctrl-Break or when the console
// closes: removes the temporary file and, with the lock still held so that
// the main thread creates or renames nothing more, ends the process at once
// with the status of a program that Ctrl-C ended. Ending it here, rather
// than through the system's own handler, leaves no run that was cut short
// with a status that looks like success.
BOOL WINAPI OnInterruption(DWORD event) {
  static_cast<void>(event);
  LockPending();
  RemovePendingTemporary(false);
  TerminateProcess(GetCurrentProcess(), STATUS_CONTROL_C_EXIT);
  return FALSE;  // reached only should the process fail to end
}

// The directory part of `name`, up to and with its last "\", "/" or the ":"
// of a drive; empty for a bare file name. The second byte of a double-byte
// character in the system's ANSI code page is never taken for a separator.
std::string DirectoryPart(const std::string& name) {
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
// what stands there, the attributes that the new file is created with (those
// that a replaced target keeps, or none for a new one) and the name of the
// backup. A target that is not a file on a disk is not opened for writing.
int ProbeTarget(OutputFile& file) {
  const std::string& target = file.target;
  if (IsDeviceName(target)) {
    file.existing = TargetKind::kDevice;
    return 0;
  }
  const DWORD found = GetFileAttributesA(target.c_str());
  if (found == INVALID_FILE_ATTRIBUTES) {
    int code = LastError();
    if (code == ERROR_FILE_NOT_FOUND) {
      file.mode = FILE_ATTRIBUTE_NORMAL;
      return 0;
    }
    // A pipe or a device under a name of its own has no attributes to show.
    file.existing = LookAt(target, file.identity);
    return file.existing != TargetKind::kNone && file.existing != TargetKind::kRegularFile ? 0 : code;
  }
  // What CreateFileA reports for a directory.
  if ((found & FILE_ATTRIBUTE_DIRECTORY) != 0) return ERROR_ACCESS_DENIED;
  // Looked at before the write probe, which fails where the target is the
  // run's own input, open for reading, so that the caller can tell why.
  file.existing = LookAt(target, file.identity);
  if (file.existing == TargetKind::kNone) file.existing = TargetKind::kRegularFile;
  if (file.existing != TargetKind::kRegularFile) return 0;
  // What CreateFileA reports for a read-only file. The attribute is checked
  // here too, since the open below succeeds on a read-only file where the
  // system lets an administrator write anything (wine run as root), and the
  // file must stay read-only all the same.
  if ((found & FILE_ATTRIBUTE_READONLY) != 0) return ERROR_ACCESS_DENIED;
  HANDLE probe = CreateFileA(target.c_str(), GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (probe == INVALID_HANDLE_VALUE) return LastError();
  CloseHandle(probe);  // opened only to learn that it can be; nothing was written
  file.mode = (found & kKeptAttributes) != 0 ? (found & kKeptAttributes) : FILE_ATTRIBUTE_NORMAL;
  file.backup = target + ".BAK";
  return 0;
}

// Try `attempt` at a name for a temporary file in `directory`: ".leximill-"
// and eight hex digits, a sequence that differs between processes.
std::string TemporaryName(const std::string& directory, uint32_t attempt) {
  uint32_t value = GetCurrentProcessId() * 2654435761u + GetTickCount() + attempt * 40503u;
  std::string name = directory + ".leximill-";
  for (int shift = 28; shift >= 0; shift -= 4) name += "0123456789ABCDEF"[(value >> shift) & 0xFu];
  return name;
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

// Copies the file `target` to a new temporary file, then renames that over
// `backup`. Whatever stood under that name is replaced, never written
// through nor deleted through: it may be a link to another file, the run's
// own input among them.
int KeepBackup(const std::string& target, const std::string& backup) {
  const std::string directory = DirectoryPart(backup);
  int code = ERROR_FILE_EXISTS;
  for (uint32_t attempt = 0; attempt < kNameAttempts && code == ERROR_FILE_EXISTS; ++attempt) {
    const std::string copy = TemporaryName(directory, attempt);
    if (!CopyFileA(target.c_str(), copy.c_str(), TRUE)) {
      code = LastError();
      if (code == ERROR_ALREADY_EXISTS) code = ERROR_FILE_EXISTS;
      continue;
    }
    if (MoveFileExA(copy.c_str(), backup.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return 0;
    code = LastError();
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
  file.backup.clear();
  file.backupError = 0;
  int code = ProbeTarget(file);
  if (code != 0) return code;
  if (file.existing != TargetKind::kNone && file.existing != TargetKind::kRegularFile) return 0;
  const std::string directory = DirectoryPart(file.target);
  for (uint32_t attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string name = TemporaryName(directory, attempt);
    HANDLE handle = INVALID_HANDLE_VALUE;
    code = CreateTemporary(name, file.mode, handle);
    if (code == ERROR_FILE_EXISTS) continue;
    if (code != 0) return code;
    file.handle = reinterpret_cast<intptr_t>(handle);
    file.temporary = name;
    return 0;
  }
  return code;
}

int WriteOutput(OutputFile& file, std::string_view bytes) {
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

int CommitOutput(OutputFile& file) {
  HANDLE handle = HandleOf(file.handle);
  if (!FlushFileBuffers(handle)) {
    int code = LastError();
    DiscardOutput(file);
    return code;
  }
  LockPending();
  file.handle = -1;
  pendingHandle = INVALID_HANDLE_VALUE;
  int code = CloseHandle(handle) ? 0 : LastError();
  // A copy while the previous file still has its name; under the lock, so
  // that Ctrl-C never leaves a copy behind.
  if (code == 0 && !file.backup.empty()) file.backupError = KeepBackup(file.target, file.backup);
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

namespace {

// Writes all of `text` to the standard handle `which`, or as much as a
// closed or broken stream takes.
void WriteStream(DWORD which, std::string_view text) {
  HANDLE stream = GetStdHandle(which);
  if (stream == nullptr || stream == INVALID_HANDLE_VALUE) return;  // no console: text lost
  while (!text.empty()) {
    DWORD written = 0;
    if (!WriteFile(stream, text.data(), TransferSize(text.size(), kLargestConsoleWrite), &written,
                   nullptr) ||
        written == 0) {
      return;  // a closed or broken console loses the text, nothing more
    }
    text.remove_prefix(written);
  }
}

}  // namespace

void WriteStandardOutput(std::string_view text) { WriteStream(STD_OUTPUT_HANDLE, text); }

void WriteStandardError(std::string_view text) { WriteStream(STD_ERROR_HANDLE, text); }

int PrepareProcess() {
  // A name on an empty or unready drive fails with its code instead of
  // waiting on a message box.
  // SetErrorMode returns the mode it replaces, which is then kept as well.
  const UINT quiet = SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX;
  SetErrorMode(SetErrorMode(quiet) | quiet);
  // WriteStandardOutput passes bytes straight to WriteFile; binary mode makes any
  // output of the C runtime itself just as byte-exact. Without a standard
  // output there is nothing to set, and a failure leaves only that runtime
  // output translated.
  HANDLE console = GetStdHandle(STD_OUTPUT_HANDLE);
  if (console != nullptr && console != INVALID_HANDLE_VALUE && _fileno(stdout) >= 0) {
    _setmode(_fileno(stdout), _O_BINARY);
  }
  // Should this fail, an interruption ends the run as it would anyway, only
  // without removing the temporary file.
  SetConsoleCtrlHandler(OnInterruption, TRUE);
  return 0;
}

void EndProcess(int status) {
  LockPending();
  RemovePendingTemporary(true);
  UnlockPending();
  std::exit(status);
}

bool FileNamesAreCaseSensitive() { return false; }

// Files as the operating system gives them: an input read in order from
// its start, and an output that replaces its target only once it is
// complete. Every function that can fail returns 0 or the system's own
// error code for the failure (errno on POSIX, GetLastError on Windows);
// none of them throws, prints or ends the process.
//
// Output is never written in place: CreateOutput makes a new temporary file
// beside the target, and only CommitOutput, after every byte is on disk,
// renames it over the target. Until then the previous target is untouched,
// and a failed run, an interrupted one or an OutputFile that goes out of
// scope uncommitted removes the temporary file. The temporary file stands
// beside the target and is named ".leximill-" and a few random characters;
// one left behind by a run that could not clean up (SIGKILL, a power cut)
// holds nothing of value and may be deleted.
//
// A replaced target is kept as its backup, the target's name and ".BAK",
// linked (POSIX) or copied (Windows) before the new file takes its place,
// so that there is no moment without the target.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// What identifies a file whatever the name it is reached by: its device
// and inode (POSIX), or its volume serial number and file index (Windows).
struct FileIdentity {
  uint64_t device = 0;
  uint64_t index = 0;
  bool known = false;  // false for what the system gives no identity (a pipe, a device)
};

// Whether both identities are known and name one and the same file.
inline bool SameFile(const FileIdentity& first, const FileIdentity& second) {
  return first.known && second.known && first.device == second.device && first.index == second.index;
}

// A file open for reading. Closed when it goes out of scope.
struct InputFile {
  InputFile() = default;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  InputFile(InputFile&& other) noexcept;
  InputFile& operator=(InputFile&& other) noexcept;
  ~InputFile();

  intptr_t handle = -1;
  FileIdentity identity;  // of the file opened
};

// Opens `name` for reading. A name that is a directory fails as the system
// reports a directory where a file is expected (EISDIR on POSIX,
// ERROR_ACCESS_DENIED on Windows). Anything else that can be opened (a
// FIFO, a pipe, a device) is read in order, as a stream.
[[nodiscard]] int OpenInput(const std::string& name, InputFile& file);

// Reads the next bytes of the file, up to `size` of them, into
// `destination`; `got` is 0 only at the end of the file.
[[nodiscard]] int ReadInput(InputFile& file, char* destination, size_t size, size_t& got);

// Reads the file from where it stands to its end into `bytes`, but never
// more than `limit` + 1 bytes: `bytes` longer than `limit` means the file
// is longer than the caller accepts.
[[nodiscard]] int ReadInputUpTo(InputFile& file, size_t limit, std::string& bytes);

// Closes the file; closing a file that is not open does nothing.
void CloseInput(InputFile& file);

// What stood at the target's name when CreateOutput looked.
enum class TargetKind {
  kNone,         // nothing: the target is new
  kRegularFile,  // a file, which the commit replaces
  kDevice,       // a device (on Windows also a name such as NUL, CON or COM1)
  kFifo,         // a FIFO or a pipe
  kOther,        // a socket or another special file
};

// A temporary file that replaces `target` once committed. Discarded, with
// the target as it was, when it goes out of scope uncommitted. Only one
// output file is open at a time.
struct OutputFile {
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&& other) noexcept;
  ~OutputFile();

  intptr_t handle = -1;
  std::string target;     // the file that CommitOutput replaces, symbolic links followed
  std::string temporary;  // the name of the file being written
  uint32_t mode = 0;      // permission bits (Windows: attributes) the target will have
  TargetKind existing = TargetKind::kNone;  // what stood at the target
  FileIdentity identity;  // of what stood there
  std::string backup;     // the name the replaced file is kept under; "" for no backup
  int backupError = 0;    // after the commit: why the backup could not be made, or 0
};

// Fails, before anything is created, with the code that a plain create of
// `target` would give; then creates the temporary file exclusively in the
// directory of the file that `target` names, following symbolic links (a
// dangling one names the file to create; one that cannot be followed fails
// with its code). `existing` and `identity` tell what stands at the target
// even when this fails, so that the caller can refuse a target that is its
// own input. A target that is not a regular file (see TargetKind) is
// neither opened nor replaced: nothing is created, and the caller must
// refuse it. The file that replaces an existing target keeps its
// permission bits and, where the process may set them, its owner and
// group; where it may not, the set-user-ID and set-group-ID bits are dropped.
[[nodiscard]] int CreateOutput(const std::string& target, OutputFile& file);

// Appends all of `bytes` to the temporary file.
[[nodiscard]] int WriteOutput(OutputFile& file, std::string_view bytes);

// Syncs and closes the temporary file, keeps the target under `backup`
// (unless that is empty), and renames the temporary file over the target.
// On failure the temporary file is removed and the target is as it was. A
// backup that cannot be made does not fail the commit: its code is left in
// `backupError`.
[[nodiscard]] int CommitOutput(OutputFile& file);

// Closes and removes the temporary file; the target is as it was.
void DiscardOutput(OutputFile& file);

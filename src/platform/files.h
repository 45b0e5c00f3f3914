// Files as the operating system gives them: an input read in order from
// its start, and an output that replaces its target only once it is
// complete. Every function that can fail returns 0 or the system's own
// error code for the failure (errno on POSIX, GetLastError on Windows);
// none of them throws, prints or ends the process.
//
// The life of an output, and what each step guarantees:
//
//   OutputFile output;
//   int code = CreateOutput(target, output);  // a temporary file beside the target
//   ... refuse a target that output.existing says is no regular file ...
//   code = WriteOutput(output, bytes);        // as often as needed
//   CommitOutcome done = CommitOutput(output, Backup::kKeep);
//
// Output is never written in place. Until CommitOutput has renamed the
// temporary file over the target, the previous target is untouched; a
// failed step, an interruption, or an OutputFile that goes out of scope
// uncommitted removes the temporary file (DiscardOutput). The temporary
// file stands beside the target and is named ".leximill-" and a few random
// characters; one left behind by a run that could not clean up (SIGKILL,
// a power cut) holds nothing of value and may be deleted.
//
// With Backup::kKeep a replaced target is kept as its backup, the
// target's name and ".BAK", linked (POSIX) or copied (Windows) before the
// new file takes its place, so that there is no moment without the target.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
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

// The directory part of `name`, as the system reads names: up to and with
// its last "/" (POSIX), or its last "\", "/" or the ":" of a drive
// (Windows, where the second byte of a double-byte character is never
// taken for a separator); empty for a bare file name.
std::string_view DirectoryPart(std::string_view name);

// Whether file names on this system tell upper from lower case.
bool FileNamesAreCaseSensitive();

// Whether `name` is a directory.
bool IsDirectory(const std::string& name);

// Whether the directory that holds `name` may be written by this process,
// as far as the system tells before anything is tried; true where it
// cannot tell.
bool CanWriteDirectoryOf(const std::string& name);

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

// The bytes an output gathers before it hands them to the system.
inline constexpr size_t kOutputChunk = 65536;

// The written bytes an output has gathered, in one buffer that grows to
// hold the largest piece reserved.
struct GatheredBytes {
  std::unique_ptr<char[]> bytes;
  size_t size = 0;      // bytes gathered
  size_t capacity = 0;  // bytes the buffer holds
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
  GatheredBytes gathered;  // written bytes not yet handed to the system
  uint32_t permissions = 0;  // POSIX: the permission bits the new file gets
  uint32_t attributes = 0;   // Windows: the attributes the new file gets
  TargetKind existing = TargetKind::kNone;  // what stood at the target
  FileIdentity identity;  // of what stood there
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

// Appends `bytes` to the temporary file. They are gathered and handed to
// the system in chunks of about kOutputChunk bytes, the rest on commit; a
// failure of any of those writes is returned by the call that made it.
[[nodiscard]] int WriteOutput(OutputFile& file, std::string_view bytes);

// Gives `room` for up to `size` bytes at the end of what is written, for
// the caller to fill and then hand over with TakeOutput, so that a piece
// is built where it is gathered; the bytes gathered before may be handed
// to the system first.
[[nodiscard]] int ReserveOutput(OutputFile& file, size_t size, char*& room);

// Takes the bytes put at the room of the last ReserveOutput, up to `end`.
void TakeOutput(OutputFile& file, const char* end);

// Whether the commit keeps the file it replaces as its backup.
enum class Backup { kNone, kKeep };

// What CommitOutput did.
struct CommitOutcome {
  int code = 0;          // 0, or why the target was not replaced
  bool synced = false;   // the new file's bytes had reached the disk: a failure came in replacing the target
  std::string backup;    // the name the replaced file was to be kept under; "" for none
  int backupError = 0;   // why it could not be kept there, or 0
};

// Writes out the gathered bytes, syncs and closes the temporary file, keeps
// a replaced target under its backup name when `backup` asks for it, and
// renames the temporary file over the target. On failure the temporary
// file is removed and the target is as it was. A backup that cannot be
// made does not fail the commit: its code is left in backupError.
[[nodiscard]] CommitOutcome CommitOutput(OutputFile& file, Backup backup);

// Closes and removes the temporary file; the target is as it was.
void DiscardOutput(OutputFile& file);

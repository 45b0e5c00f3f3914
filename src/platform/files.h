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
//   CommitOutcome done = CommitOutput(output, Backup::kKeep, input.identity);
//
// Output is never written in place. Until CommitOutput has renamed the
// temporary file over the target, the previous target is untouched; a
// failed step, an interruption, or an OutputFile that goes out of scope
// uncommitted leaves no temporary file (DiscardOutput). Where the system
// offers it (Linux's O_TMPFILE), the temporary file has no name while it
// is written, and goes with the process however that ends; it is named
// only just before the rename. Elsewhere (other systems, file systems
// that refuse O_TMPFILE, Windows) it is named from the start, and the
// process layer removes it on an interruption. Its name, in DOS's 8.3
// form so that DOS programs sharing the directory can read it, is "LXM",
// five characters of 0-9 and A-Z, and ".TMP"; one left behind by a run
// that could not clean up (SIGKILL, a power cut) holds nothing of value
// and may be deleted.
//
// With Backup::kKeep a replaced target is kept as its backup, the
// target's name and ".BAK": a second name (POSIX) or a copy of the
// previous file made under a temporary name, synced and renamed over the
// backup's name before the new file takes the target's, so that there is
// no moment without the target, nor without the older backup until the
// new one is whole.
//
// An output that is byte for byte the file already at its target replaces
// nothing: the target and its backup stay as they are.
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

// The owner and group of a target that is replaced (POSIX), which its
// new file keeps where the process may give them.
struct FileOwner {
  bool known = false;
  uint32_t user = 0;
  uint32_t group = 0;
};

// The target as it stood when the output was created, read in step with
// the bytes handed to the system, so that an output that is byte for
// byte the target is known to be one before the commit. The target is
// opened for reading only once bytes are handed over.
struct Comparison {
  InputFile target;      // open while every byte so far matched
  uint64_t size = 0;     // the target's size when CreateOutput looked
  uint64_t matched = 0;  // the bytes found the same so far
  bool differs = true;   // a byte differs, the sizes do, or the target could not be read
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
  std::string temporary;  // the name of the file being written; "" while it has none
  GatheredBytes gathered;  // written bytes not yet handed to the system
  uint32_t permissions = 0;  // POSIX: the permission bits of the replaced target
  uint32_t attributes = 0;   // Windows: the attributes the new file gets
  FileOwner owner;           // POSIX: the owner of the replaced target
  TargetKind existing = TargetKind::kNone;  // what stood at the target
  FileIdentity identity;  // of what stood there
  Comparison comparison;  // of the bytes written with the replaced target's
};

// Fails, before anything is created, with the code that a plain create of
// `target` would give (the target is not opened for that: its
// permissions are asked); then creates the temporary file exclusively in the
// directory of the file that `target` names, following symbolic links (a
// dangling one names the file to create; one that cannot be followed fails
// with its code). `existing` and `identity` tell what stands at the target
// even when this fails, so that the caller can refuse a target that is its
// own input. A target that is not a regular file (see TargetKind) is
// neither opened nor replaced: nothing is created, and the caller must
// refuse it. A new file gets the permission bits that a plain create gives.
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

// ReserveOutput where the room is there already, which it is for every
// piece but the one that fills a chunk: so it is found without a call.
[[nodiscard]] inline int ReserveOutputQuickly(OutputFile& file, size_t size, char*& room) {
  GatheredBytes& gathered = file.gathered;
  if (gathered.size >= kOutputChunk || gathered.size + size > gathered.capacity) return ReserveOutput(file, size, room);
  room = gathered.bytes.get() + gathered.size;
  return 0;
}

// Takes the bytes put at the room of the last ReserveOutput, up to `end`.
inline void TakeOutput(OutputFile& file, const char* end) {
  file.gathered.size = static_cast<size_t>(end - file.gathered.bytes.get());
}

// Whether the commit keeps the file it replaces as its backup.
enum class Backup { kNone, kKeep };

// What CommitOutput did.
struct CommitOutcome {
  int code = 0;           // 0, or why the commit failed
  bool synced = false;    // the new file's bytes had reached the disk: a failure came in replacing the target
  bool inPlace = false;   // the new file had replaced the target: a failure came in syncing its directory
  bool unchanged = false;  // the output was byte for byte the target, which was left as it was
  std::string backup;     // the name the replaced file was to be kept under; "" for none
  int backupError = 0;    // why it could not be kept there, or 0
  bool backupIsInput = false;  // no backup was kept: its name is a name of the input
};

// Writes out the gathered bytes and, unless they are byte for byte the
// target (outcome.unchanged: nothing else is done), gives the new file
// the replaced target's owner and permission bits (as far as the process
// may; a file system that cannot set modes keeps the mode it gave),
// syncs it, keeps the replaced target under its backup name when
// `backup` asks for it, renames the new file over the target and syncs
// the directory. The file `input` is never replaced, written or removed:
// a backup name that is a name of it keeps no backup (backupIsInput).
// On failure before the rename the temporary file is removed and the
// target is as it was; a failed sync of the directory after it is a
// failure too (inPlace). A backup that cannot be made does not fail the
// commit: its code is left in backupError, and the older backup stays.
[[nodiscard]] CommitOutcome CommitOutput(OutputFile& file, Backup backup, const FileIdentity& input);

// Closes and removes the temporary file; the target is as it was.
void DiscardOutput(OutputFile& file);

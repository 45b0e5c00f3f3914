// What the file layer does alike on every system: the owning types' moves
// and ends, reading a bounded input whole, and gathering an output's bytes
// into chunks, on top of the calls that files_posix.cc and
// files_windows.cc give.
#include "platform/files.h"

#include <utility>

#include "platform/files_system.h"

InputFile::InputFile(InputFile&& other) noexcept
    : handle(std::exchange(other.handle, -1)), identity(other.identity) {}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
  if (this != &other) {
    CloseInput(*this);
    handle = std::exchange(other.handle, -1);
    identity = other.identity;
  }
  return *this;
}

InputFile::~InputFile() { CloseInput(*this); }

int ReadInputUpTo(InputFile& file, size_t limit, std::string& bytes) {
  bytes.clear();
  bytes.reserve(limit + 1);
  // Read in pieces, so that only what the file holds is ever touched.
  char piece[16384];
  while (bytes.size() <= limit) {
    const size_t room = limit + 1 - bytes.size();
    size_t got = 0;
    int code = ReadInput(file, piece, room < sizeof piece ? room : sizeof piece, got);
    if (code != 0) return code;
    if (got == 0) break;
    bytes.append(piece, got);
  }
  return 0;
}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : handle(std::exchange(other.handle, -1)),
      target(std::move(other.target)),
      temporary(std::exchange(other.temporary, std::string())),
      pending(std::move(other.pending)),
      permissions(other.permissions),
      attributes(other.attributes),
      existing(other.existing),
      identity(other.identity) {}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this != &other) {
    DiscardOutput(*this);
    handle = std::exchange(other.handle, -1);
    target = std::move(other.target);
    temporary = std::exchange(other.temporary, std::string());
    pending = std::move(other.pending);
    permissions = other.permissions;
    attributes = other.attributes;
    existing = other.existing;
    identity = other.identity;
  }
  return *this;
}

OutputFile::~OutputFile() { DiscardOutput(*this); }

int WriteOutput(OutputFile& file, std::string_view bytes) {
  // A large piece with nothing gathered before it goes out as it is.
  if (file.pending.empty() && bytes.size() >= kOutputChunk) return WriteTemporary(file, bytes);
  if (file.pending.capacity() < kOutputChunk) file.pending.reserve(kOutputChunk + kOutputChunk / 4);
  file.pending.append(bytes);
  if (file.pending.size() < kOutputChunk) return 0;
  const int code = WriteTemporary(file, file.pending);
  file.pending.clear();
  return code;
}

CommitOutcome CommitOutput(OutputFile& file, Backup backup) {
  CommitOutcome outcome;
  if (!file.pending.empty()) {
    outcome.code = WriteTemporary(file, file.pending);
    file.pending.clear();
    if (outcome.code != 0) {
      DiscardOutput(file);
      return outcome;
    }
  }
  if (backup == Backup::kKeep && file.existing == TargetKind::kRegularFile) outcome.backup = file.target + ".BAK";
  outcome.code = ReplaceTarget(file, outcome.backup, outcome.backupError);
  return outcome;
}

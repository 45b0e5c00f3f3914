// What the file layer does alike on every system: the owning types' moves
// and ends, reading a bounded input whole, and gathering an output's bytes
// into chunks, on top of the calls that files_posix.cc and
// files_windows.cc give.
#include "platform/files.h"

#include <algorithm>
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
      gathered{std::move(other.gathered.bytes), std::exchange(other.gathered.size, 0),
               std::exchange(other.gathered.capacity, 0)},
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
    gathered.bytes = std::move(other.gathered.bytes);
    gathered.size = std::exchange(other.gathered.size, 0);
    gathered.capacity = std::exchange(other.gathered.capacity, 0);
    permissions = other.permissions;
    attributes = other.attributes;
    existing = other.existing;
    identity = other.identity;
  }
  return *this;
}

OutputFile::~OutputFile() { DiscardOutput(*this); }

namespace {

// Hands the gathered bytes to the system.
int WriteGathered(OutputFile& file) {
  GatheredBytes& gathered = file.gathered;
  if (gathered.size == 0) return 0;
  const int code = WriteTemporary(file, std::string_view(gathered.bytes.get(), gathered.size));
  gathered.size = 0;
  return code;
}

}  // namespace

int ReserveOutput(OutputFile& file, size_t size, char*& room) {
  GatheredBytes& gathered = file.gathered;
  if (gathered.size >= kOutputChunk || gathered.size + size > gathered.capacity) {
    if (const int code = WriteGathered(file); code != 0) return code;
  }
  if (size > gathered.capacity) {
    // Nothing is gathered now, so a larger buffer need keep nothing.
    gathered.capacity = std::max(size, 2 * kOutputChunk);
    gathered.bytes = std::make_unique_for_overwrite<char[]>(gathered.capacity);
  }
  room = gathered.bytes.get() + gathered.size;
  return 0;
}

void TakeOutput(OutputFile& file, const char* end) {
  file.gathered.size = static_cast<size_t>(end - file.gathered.bytes.get());
}

int WriteOutput(OutputFile& file, std::string_view bytes) {
  if (bytes.size() >= kOutputChunk) {
    // A large piece goes out as it is, after what was gathered before it.
    if (const int code = WriteGathered(file); code != 0) return code;
    return WriteTemporary(file, bytes);
  }
  char* room = nullptr;
  if (const int code = ReserveOutput(file, bytes.size(), room); code != 0) return code;
  TakeOutput(file, std::copy(bytes.begin(), bytes.end(), room));
  return 0;
}

CommitOutcome CommitOutput(OutputFile& file, Backup backup) {
  CommitOutcome outcome;
  if ((outcome.code = WriteGathered(file)) != 0) {
    DiscardOutput(file);
    return outcome;
  }
  if (backup == Backup::kKeep && file.existing == TargetKind::kRegularFile) outcome.backup = file.target + ".BAK";
  outcome.code = ReplaceTarget(file, outcome);
  return outcome;
}

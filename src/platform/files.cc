// What the file layer does alike on every system: the owning types' moves
// and ends, reading a bounded input whole, gathering an output's bytes
// into chunks and comparing them with the target's, and the names of
// temporary files, on top of the calls that files_posix.cc and
// files_windows.cc give.
#include "platform/files.h"

#include <algorithm>
#include <cstring>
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
      owner(other.owner),
      existing(other.existing),
      identity(other.identity),
      comparison(std::move(other.comparison)) {}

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
    owner = other.owner;
    existing = other.existing;
    identity = other.identity;
    comparison = std::move(other.comparison);
  }
  return *this;
}

OutputFile::~OutputFile() { DiscardOutput(*this); }

std::string TemporaryName(std::string_view directory, uint32_t value) {
  constexpr char kCharacters[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string name(directory);
  name += "LXM";
  for (int character = 0; character < 5; ++character) {
    name += kCharacters[value % 36];
    value /= 36;
  }
  name += ".TMP";
  return name;
}

namespace {

// Stops comparing: the output is not the target's bytes.
void StopComparing(Comparison& comparison) {
  comparison.differs = true;
  CloseInput(comparison.target);
}

// Compares `bytes`, about to be handed to the system, with the bytes of
// the target `name` at the same place, read in pieces so that memory
// stays flat. A byte that differs, a target too short, or one that cannot
// be opened or read (the run goes on, and replaces it) ends the comparison.
void Compare(const std::string& name, Comparison& comparison, std::string_view bytes) {
  if (comparison.differs) return;
  if (bytes.size() > comparison.size - comparison.matched) return StopComparing(comparison);
  if (comparison.target.handle == -1 && OpenInput(name, comparison.target) != 0) return StopComparing(comparison);
  char piece[16384];
  while (!bytes.empty()) {
    size_t got = 0;
    if (ReadInput(comparison.target, piece, std::min(sizeof piece, bytes.size()), got) != 0 || got == 0 ||
        std::memcmp(piece, bytes.data(), got) != 0) {
      return StopComparing(comparison);
    }
    bytes.remove_prefix(got);
    comparison.matched += got;
  }
}

// Whether every byte of the output matched the target, and the target
// ends where the output does; the comparison is over.
bool MatchedWhole(Comparison& comparison) {
  if (!comparison.differs && comparison.matched == comparison.size && comparison.target.handle != -1) {
    char beyond = 0;
    size_t got = 0;
    comparison.differs = ReadInput(comparison.target, &beyond, 1, got) != 0 || got != 0;
  } else if (!comparison.differs && comparison.size != 0) {
    comparison.differs = true;  // a target longer than the output
  }
  CloseInput(comparison.target);
  return !comparison.differs;
}

// Hands `bytes` to the system, after comparing them with the target's.
int HandOver(OutputFile& file, std::string_view bytes) {
  Compare(file.target, file.comparison, bytes);
  return WriteTemporary(file, bytes);
}

// Hands the gathered bytes to the system.
int WriteGathered(OutputFile& file) {
  GatheredBytes& gathered = file.gathered;
  if (gathered.size == 0) return 0;
  const int code = HandOver(file, std::string_view(gathered.bytes.get(), gathered.size));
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

int WriteOutput(OutputFile& file, std::string_view bytes) {
  if (bytes.size() >= kOutputChunk) {
    // A large piece goes out as it is, after what was gathered before it.
    if (const int code = WriteGathered(file); code != 0) return code;
    return HandOver(file, bytes);
  }
  char* room = nullptr;
  if (const int code = ReserveOutput(file, bytes.size(), room); code != 0) return code;
  TakeOutput(file, std::copy(bytes.begin(), bytes.end(), room));
  return 0;
}

CommitOutcome CommitOutput(OutputFile& file, Backup backup, const FileIdentity& input) {
  CommitOutcome outcome;
  Comparison& comparison = file.comparison;
  if (comparison.matched == 0 && comparison.target.handle == -1 && file.gathered.size != comparison.size) {
    // The whole output is at hand, and its size tells it from the target's
    // without a byte read.
    comparison.differs = true;
  }
  if ((outcome.code = WriteGathered(file)) != 0) {
    DiscardOutput(file);
    return outcome;
  }
  if (MatchedWhole(file.comparison)) {
    // Nothing to replace: a second run over the same input keeps the backup.
    DiscardOutput(file);
    outcome.unchanged = true;
    return outcome;
  }
  if (backup == Backup::kKeep && file.existing == TargetKind::kRegularFile) outcome.backup = file.target + ".BAK";
  outcome.code = ReplaceTarget(file, input, outcome);
  return outcome;
}

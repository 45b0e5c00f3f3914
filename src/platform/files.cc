// What the file layer does alike on every system: the owning types' moves
// and ends, and reading a bounded input whole, on top of the calls that
// files_posix.cc and files_windows.cc give.
#include <utility>

#include "platform/files.h"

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
      temporary(std::move(other.temporary)),
      mode(other.mode),
      existing(other.existing),
      identity(other.identity),
      backup(std::move(other.backup)),
      backupError(other.backupError) {
  other.temporary.clear();
}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this != &other) {
    DiscardOutput(*this);
    handle = std::exchange(other.handle, -1);
    target = std::move(other.target);
    temporary = std::move(other.temporary);
    other.temporary.clear();
    mode = other.mode;
    existing = other.existing;
    identity = other.identity;
    backup = std::move(other.backup);
    backupError = other.backupError;
  }
  return *this;
}

OutputFile::~OutputFile() { DiscardOutput(*this); }

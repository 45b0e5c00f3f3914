/*
 * Buffers file access through 8192-byte views: ViewWrite gathers bytes and passes a full buffer to
 * ViewFlush, while ViewRead refills from the wanted offset on a miss. ViewWrite can leave bytes
 * waiting, so a writer must finish with ViewFlush.
 */
#include "formats/files.h"

#include <cstring>

int ViewFlush(const OutputFile& file, WriteView& view) {
  if (view.used == 0) return 0;
  int code = WriteOutput(file, view.position, view.buffer.data(), view.used);
  // The view is unchanged on failure, so another flush would write the same bytes at the same
  // offset.
  if (code != 0) return code;
  view.position += view.used;
  view.used = 0;
  return 0;
}

int ViewWrite(const OutputFile& file, WriteView& view, std::string_view bytes) {
  while (!bytes.empty()) {
    if (view.used == view.buffer.size()) {
      int code = ViewFlush(file, view);
      if (code != 0) return code;
    }
    size_t room = view.buffer.size() - view.used;
    size_t part = bytes.size() < room ? bytes.size() : room;
    std::memcpy(view.buffer.data() + view.used, bytes.data(), part);
    view.used += part;
    bytes.remove_prefix(part);
  }
  return 0;
}

uint64_t ViewPosition(const WriteView& view) { return view.position + view.used; }

bool ViewHolds(const ReadView& view, uint64_t offset) {
  // The first test keeps the unsigned subtraction from wrapping; at position 100 with size 50,
  // offset 149 is held, 150 is not.
  return offset >= view.position && offset - view.position < view.size;
}

int ViewRead(const InputFile& file, ReadView& view, uint64_t offset,
             unsigned char* destination, size_t size, size_t& got) {
  got = 0;
  while (got < size) {
    uint64_t at = offset + got;
    if (!ViewHolds(view, at)) {
      view.position = at;
      // The old bytes do not belong to the new position.
      view.size = 0;
      int code = ReadInput(file, at, view.buffer.data(), view.buffer.size(), view.size);
      if (code != 0) return code;
      if (view.size == 0) return 0;  // end of the file
    }
    size_t start = static_cast<size_t>(at - view.position);
    size_t available = view.size - start;
    size_t part = size - got < available ? size - got : available;
    std::memcpy(destination + got, view.buffer.data() + start, part);
    got += part;
  }
  return 0;
}

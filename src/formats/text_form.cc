#include "formats/text_form.h"

#include <cstring>

#include "codecs/byte_scan.h"
#include "codecs/codecs.h"
#include "formats/prompt_line.h"
#include "version.h"

namespace {

constexpr char kCarriageReturn = '\r';
constexpr char kLineFeed = '\n';
constexpr char kEndOfFileByte = '\x1A';

bool EndsLine(char byte) {
  return byte == kCarriageReturn || byte == kLineFeed || byte == kEndOfFileByte;
}

// The first CR, LF or 0x1A in [begin, end), or `end`. This is the one
// loop that sees every byte of a text form, so it jumps from one byte
// below 0x20 to the next.
const char* FindLineStop(const char* begin, const char* end) {
  const char* at = begin;
  for (;;) {
    at += FirstBelowSpaceOr(at, static_cast<size_t>(end - at), 0, 0);
    if (at == end || EndsLine(*at)) return at;
    ++at;  // a control byte inside the line
  }
}

// Reads into `destination`, from the file or the bytes in memory, up to
// `room` bytes; sets `got` to what came (0 at the end).
int ReadSource(TextFormReader& reader, char* destination, size_t room, size_t& got) {
  if (reader.file != nullptr) return ReadInput(*reader.file, destination, room, got);
  got = reader.memory.size() < room ? reader.memory.size() : room;
  std::memcpy(destination, reader.memory.data(), got);
  reader.memory.remove_prefix(got);
  return 0;
}

// Writes `character` in UTF-8 at `out`; returns the end.
char* PutUtf8(char* out, char32_t character) {
  if (character < 0x80) {
    *out++ = static_cast<char>(character);
  } else if (character < 0x800) {
    *out++ = static_cast<char>(0xC0 | (character >> 6));
    *out++ = static_cast<char>(0x80 | (character & 0x3F));
  } else if (character < 0x10000) {
    *out++ = static_cast<char>(0xE0 | (character >> 12));
    *out++ = static_cast<char>(0x80 | ((character >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (character & 0x3F));
  } else {
    *out++ = static_cast<char>(0xF0 | (character >> 18));
    *out++ = static_cast<char>(0x80 | ((character >> 12) & 0x3F));
    *out++ = static_cast<char>(0x80 | ((character >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (character & 0x3F));
  }
  return out;
}

// What stands for a UTF-16 code unit that is no character (a surrogate
// without its other half, a last byte alone): a byte that no UTF-8 holds,
// so that the reading of the line refuses it where it stands.
constexpr char kNoCharacter = '\xFF';

// The UTF-16 code unit at raw[at].
char32_t UnitAt(const TextFormReader& reader, size_t at) {
  const auto byte = [&reader](size_t index) { return static_cast<char32_t>(static_cast<uint8_t>(reader.raw[index])); };
  return reader.mark == ByteOrderMark::kUtf16BigEndian ? byte(at) << 8 | byte(at + 1) : byte(at + 1) << 8 | byte(at);
}

// Converts the UTF-16 in `raw` to UTF-8 at the end of the buffer, as many
// whole characters as there is room for; what is left (half a character)
// waits for more.
void ConvertUtf16(TextFormReader& reader) {
  char* out = reader.buffer.data() + reader.size;
  char* const last = reader.buffer.data() + reader.buffer.size() - 4;  // room for the longest character
  size_t at = 0;
  while (at + 2 <= reader.rawSize && out <= last) {
    const char32_t unit = UnitAt(reader, at);
    if (unit < 0xD800 || unit > 0xDFFF) {
      out = PutUtf8(out, unit);
      at += 2;
    } else if (unit <= 0xDBFF && at + 4 > reader.rawSize && !reader.rawDrained) {
      break;  // the other half is still to come
    } else if (const char32_t low = unit <= 0xDBFF && at + 4 <= reader.rawSize ? UnitAt(reader, at + 2) : 0;
               low >= 0xDC00 && low <= 0xDFFF) {
      out = PutUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
      at += 4;
    } else {
      *out++ = kNoCharacter;
      at += 2;
    }
  }
  if (reader.rawDrained && at + 1 == reader.rawSize && out <= last) {
    *out++ = kNoCharacter;  // a last byte alone
    ++at;
  }
  std::memmove(reader.raw.data(), reader.raw.data() + at, reader.rawSize - at);
  reader.rawSize -= at;
  reader.size = static_cast<size_t>(out - reader.buffer.data());
}

// Reads more UTF-16 and converts it; sets `got` to the bytes of UTF-8 that
// came of it.
int ReadMoreUtf16(TextFormReader& reader, size_t& got) {
  const size_t before = reader.size;
  while (reader.size == before && !(reader.rawDrained && reader.rawSize == 0)) {
    if (!reader.rawDrained && reader.rawSize < reader.raw.size()) {
      size_t read = 0;
      int code = ReadSource(reader, reader.raw.data() + reader.rawSize, reader.raw.size() - reader.rawSize, read);
      if (code != 0) return code;
      reader.rawSize += read;
      reader.rawDrained = read == 0;
    }
    ConvertUtf16(reader);
  }
  got = reader.size - before;
  reader.drained = got == 0;
  return 0;
}

// Reads more after the bytes in the buffer; sets `got` to what came.
int ReadMore(TextFormReader& reader, size_t& got) {
  if (reader.mark == ByteOrderMark::kUtf16LittleEndian || reader.mark == ByteOrderMark::kUtf16BigEndian) {
    return ReadMoreUtf16(reader, got);
  }
  int code = ReadSource(reader, reader.buffer.data() + reader.size, reader.buffer.size() - reader.size, got);
  if (code != 0) return code;
  reader.size += got;
  reader.drained = got == 0;
  return 0;
}

// Turns the reading to UTF-16 once its mark is seen: the bytes after the
// mark are UTF-16 to convert, from the buffer and then from the source.
void StartUtf16(TextFormReader& reader, ByteOrderMark mark) {
  reader.mark = mark;
  const std::string_view rest(reader.bytes + 2, reader.size - 2);
  if (reader.file == nullptr) {
    reader.memory = rest;  // bytes in memory are converted from where they stand
  } else {
    std::memcpy(reader.raw.data(), rest.data(), rest.size());
    reader.rawSize = rest.size();
  }
  reader.bytes = reader.buffer.data();
  reader.position = 0;
  reader.size = 0;
  reader.drained = false;
}

// Looks at the first bytes of the file, once, and skips a byte-order mark
// if they are one: UTF-8's, or UTF-16's in either byte order, after which
// the file is read as UTF-16. A pipe may hand them over a byte at a time.
int Start(TextFormReader& reader) {
  reader.started = true;
  size_t got = 0;
  while (reader.size < 3 && !reader.drained) {
    int code = ReadMore(reader, got);
    if (code != 0) return code;
  }
  if (reader.size >= 3 && std::memcmp(reader.bytes, "\xEF\xBB\xBF", 3) == 0) {
    reader.mark = ByteOrderMark::kUtf8;
    reader.position = 3;
  } else if (reader.size >= 2 && std::memcmp(reader.bytes, "\xFF\xFE", 2) == 0) {
    StartUtf16(reader, ByteOrderMark::kUtf16LittleEndian);
  } else if (reader.size >= 2 && std::memcmp(reader.bytes, "\xFE\xFF", 2) == 0) {
    StartUtf16(reader, ByteOrderMark::kUtf16BigEndian);
  }
  return 0;
}

// Whether the buffer holds an unread byte, reading more when it is empty.
int Refill(TextFormReader& reader, bool& available) {
  if (!reader.started) {
    int code = Start(reader);
    if (code != 0) return code;
  }
  available = reader.position < reader.size;
  if (available || reader.drained) return 0;
  reader.position = 0;
  reader.size = 0;
  size_t got = 0;
  int code = ReadMore(reader, got);
  available = got > 0;
  return code;
}

// Whether `count` unread bytes are at hand, reading more where fewer are:
// the bytes left are first moved to the buffer's start, so that the
// buffer holds them and what follows them.
int LookAhead(TextFormReader& reader, size_t count, bool& available) {
  available = reader.size - reader.position >= count;
  while (!available && !reader.drained) {
    const size_t left = reader.size - reader.position;
    std::memmove(reader.buffer.data(), reader.bytes + reader.position, left);
    reader.position = 0;
    reader.size = left;
    size_t got = 0;
    int code = ReadMore(reader, got);
    if (code != 0) return code;
    available = reader.size - reader.position >= count;
  }
  return 0;
}

// The header block with "LINES=" and the count on line 6, each of its 24
// lines followed by CR LF. Fixed text: sysops know the file by it and
// their scripts look for its lines, so its words stay letter for letter,
// their slips included ("forground-color", "write then as", "Only a view
// can be changed").
std::string HeaderText(uint16_t promptCount) {
  const std::string stars = ";" + std::string(76, '*');
  const std::string filler(1, kFillerChar);
  const std::string lines[] = {
      "; " + std::string(kTitleLine),
      ";",
      stars,
      "; We start with the number of actual lines. This is extra, but needed.",
      stars,
      "LINES=" + FormatDecimal(promptCount),
      stars,
      "; Write the colors also in the hexadecimal way. As you already might have",
      ";   known: BbbbHfff or <1 bit: Blink><3 bits: background-color>",
      ";                      <1 bit: High-lighted><3 bits: forground-color>",
      ";",
      "; All keys have a number at front of it. 0:" + std::string(6, kFillerChar) + " are not changeable.",
      ";   The figure gives you the number of EXPECTED keys. Do not enter any other",
      ";   number of keys. The gray background (" + filler + "=Alt-176) will be ignored.",
      ";",
      "; Use $ (Alt-36) to define characters in the ASCII-range of",
      ";     0 ..  31,  36 and 127. You have to write then as a hexadecimal figure.",
      ";   $00 .. $1F, $24 and $7F. Case insensitive.",
      stars,
      ";RAL number (Zero padded) (May not be changed).",
      ";|  Color byte (hexadecimal).",
      ";|  |  Optional keys. (Only a view can be changed).",
      ";|  |  |         The language text itself.",
      ";V  V  V         V",
  };
  std::string text;
  for (const std::string& line : lines) text.append(line).append("\r\n");
  return text;
}

}  // namespace

int WriteTextFormHeader(OutputFile& file, uint16_t promptCount) { return WriteOutput(file, HeaderText(promptCount)); }

int WritePromptLine(OutputFile& file, uint16_t number, std::string_view record) {
  // The line is put together where the output gathers it.
  char* line = nullptr;
  if (const int code = ReserveOutputQuickly(file, PromptLineRoom(record.size()) + 2, line); code != 0) return code;
  char* end = PutPromptLine(line, number, record);
  *end++ = kCarriageReturn;
  *end++ = kLineFeed;
  TakeOutput(file, end);
  return 0;
}

namespace {

void StartReader(TextFormReader& reader) {
  reader.memory = {};
  reader.rawSize = 0;
  reader.rawDrained = false;
  reader.position = 0;
  reader.size = 0;
  reader.drained = false;
  reader.started = false;
  reader.mark = ByteOrderMark::kNone;
  reader.insideLine = false;
  reader.linesRead = 0;
}

}  // namespace

void StartTextForm(InputFile& file, TextFormReader& reader) {
  StartReader(reader);
  reader.file = &file;
  reader.bytes = reader.buffer.data();
}

void StartTextForm(std::string_view bytes, TextFormReader& reader) {
  StartReader(reader);
  reader.file = nullptr;
  reader.bytes = bytes.data();
  reader.size = bytes.size();
  reader.drained = true;
  (void)Start(reader);  // reads nothing, so it cannot fail
}

namespace {

// Moves the line into its own storage, before the buffer it views is
// filled anew.
void KeepLine(TextLine& line) {
  if (line.text.data() == line.storage.data()) return;
  line.storage.assign(line.text);
  line.text = line.storage;
}

// Adds `piece` to the line, which then stands in its own storage.
void AddToLine(TextLine& line, const char* piece, size_t size) {
  KeepLine(line);
  line.storage.append(piece, size);
  line.text = line.storage;
}

}  // namespace

int ReadTextLine(TextFormReader& reader, TextLine& line) {
  line.storage.clear();
  line.text = {};
  line.overlong = false;
  line.endedByLineFeed = false;
  line.endedByEndMark = false;
  line.number = ++reader.linesRead;
  reader.insideLine = false;
  bool available = false;
  for (;;) {
    if (reader.position >= reader.size) {
      int code = Refill(reader, available);
      if (code != 0) return code;
      if (!available) return 0;
    }
    // The bytes of the line that stand in the buffer, up to its end.
    const char* begin = reader.bytes + reader.position;
    const char* end = reader.bytes + reader.size;
    const char* stop = FindLineStop(begin, end);
    const size_t room = kLongestRawLine - line.text.size();
    const size_t run = static_cast<size_t>(stop - begin);
    if (run > room) {
      // One byte beyond the limit shows it is passed; nothing more is read.
      AddToLine(line, begin, room + 1);
      reader.position += room + 1;
      line.overlong = true;
      return 0;
    }
    reader.position += run;
    if (stop != end && line.text.empty()) {
      line.text = std::string_view(begin, run);  // the whole line, where it stands
      break;
    }
    AddToLine(line, begin, run);
    if (stop != end) break;
  }
  const char ender = reader.bytes[reader.position];
  if (ender == kEndOfFileByte) {
    line.endedByEndMark = true;  // never consumed here
    reader.insideLine = true;
    return 0;
  }
  ++reader.position;
  if (ender == kLineFeed) {
    line.endedByLineFeed = true;
    return 0;
  }
  // A CR: an LF right after it belongs to it, and so does a CR LF after it.
  if (reader.position < reader.size && reader.bytes[reader.position] == kLineFeed) {
    ++reader.position;
    return 0;
  }
  if (reader.size - reader.position < 2) {
    KeepLine(line);  // the buffer's bytes move
    int code = LookAhead(reader, 2, available);
    if (code != 0) return code;
  }
  const size_t left = reader.size - reader.position;
  if (left >= 1 && reader.bytes[reader.position] == kLineFeed) {
    ++reader.position;
  } else if (left >= 2 && reader.bytes[reader.position] == kCarriageReturn &&
             reader.bytes[reader.position + 1] == kLineFeed) {
    reader.position += 2;
  }
  return 0;
}

int AtTextEnd(TextFormReader& reader, bool& atEnd) {
  bool available = reader.position < reader.size;
  int code = available ? 0 : Refill(reader, available);
  atEnd = !available || reader.bytes[reader.position] == kEndOfFileByte;
  return code;
}

void SkipEndOfFileMark(TextFormReader& reader) {
  ++reader.position;
  if (reader.insideLine) --reader.linesRead;
  reader.insideLine = false;
}

uint32_t DisplayColumn(std::string_view line, uint32_t column) {
  if (column == 0) return 0;
  uint32_t display = 1;
  for (size_t index = 0; index + 1 < column; ++index) {
    display = index < line.size() && line[index] == '\t' ? (display + 7) / 8 * 8 + 1 : display + 1;
  }
  return display;
}

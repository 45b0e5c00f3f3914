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

// Reads more into the empty buffer; sets `got` to what came.
int ReadMore(TextFormReader& reader, size_t& got) {
  int code = ReadInput(*reader.file, reader.buffer.data() + reader.size, reader.buffer.size() - reader.size, got);
  if (code != 0) return code;
  reader.size += got;
  reader.drained = got == 0;
  return 0;
}

// Looks at the first bytes of the file, once, and skips UTF-8's byte-order
// mark if they are one. A pipe may hand them over a byte at a time.
int Start(TextFormReader& reader) {
  reader.started = true;
  size_t got = 0;
  while (reader.size < 3 && !reader.drained) {
    int code = ReadMore(reader, got);
    if (code != 0) return code;
  }
  if (reader.size >= 3 && std::memcmp(reader.bytes, "\xEF\xBB\xBF", 3) == 0) {
    reader.byteOrderMark = true;
    reader.position = 3;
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
  if (const int code = ReserveOutput(file, PromptLineRoom(record.size()) + 2, line); code != 0) return code;
  char* end = PutPromptLine(line, number, record);
  *end++ = kCarriageReturn;
  *end++ = kLineFeed;
  TakeOutput(file, end);
  return 0;
}

namespace {

void StartReader(TextFormReader& reader) {
  reader.position = 0;
  reader.size = 0;
  reader.drained = false;
  reader.started = false;
  reader.byteOrderMark = false;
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
  line.number = ++reader.linesRead;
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
  if (ender == kEndOfFileByte) return 0;  // never consumed
  ++reader.position;
  if (ender == kLineFeed) {
    line.endedByLineFeed = true;
    return 0;
  }
  // A CR: an LF right after it belongs to it.
  if (reader.position >= reader.size) {
    KeepLine(line);
    int code = Refill(reader, available);
    if (code != 0) return code;
    if (!available) return 0;
  }
  if (reader.bytes[reader.position] == kLineFeed) ++reader.position;
  return 0;
}

int AtTextEnd(TextFormReader& reader, bool& atEnd) {
  bool available = reader.position < reader.size;
  int code = available ? 0 : Refill(reader, available);
  atEnd = !available || reader.bytes[reader.position] == kEndOfFileByte;
  return code;
}

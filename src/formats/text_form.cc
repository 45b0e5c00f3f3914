#include "formats/text_form.h"

#include <algorithm>
#include <cstring>

#include "codecs/codecs.h"
#include "codecs/words.h"

namespace {

constexpr char kCarriageReturn = '\r';
constexpr char kLineFeed = '\n';
constexpr char kEndOfFileByte = '\x1A';
// The text form goes to the file in pieces of about this size; a whole
// text form of a full language file is larger, and memory stays flat.
constexpr size_t kWriteChunk = 65536;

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
  int code = ReadInput(reader.file, reader.buffer.data() + reader.size,
                       reader.buffer.size() - reader.size, got);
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
  if (reader.size >= 3 && std::memcmp(reader.buffer.data(), "\xEF\xBB\xBF", 3) == 0) {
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

// Writes out what is pending once it has grown to a chunk.
int FlushWhenFull(TextFormWriter& writer) {
  if (writer.pending.size() < kWriteChunk) return 0;
  int code = WriteOutput(writer.file, writer.pending);
  writer.pending.clear();
  return code;
}

// The header block with "LINES=" and the count on line 6, each of its 24
// lines followed by CR LF.
std::string HeaderText(uint16_t promptCount) {
  const std::string stars = ";" + std::string(76, '*');
  const std::string lines[] = {
      "; LEXIMILL v1.0   The easy way to edit the RA language file.",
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
      "; All keys have a number at front of it. 0:\xB0\xB0\xB0\xB0\xB0\xB0 are not changeable.",
      ";   The figure gives you the number of EXPECTED keys. Do not enter any other",
      ";   number of keys. The gray background (\xB0=Alt-176) will be ignored.",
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

size_t NumberColumnWidth(uint16_t number) {
  if (number < 1000) return 3;
  size_t digits = 1;
  for (uint16_t rest = number; rest >= 10; rest = static_cast<uint16_t>(rest / 10)) ++digits;
  return digits < 3 ? 3 : digits;
}

namespace {

// AppendPromptLine, and the line's CR LF after it when `lineEnd` is set.
void AppendLine(std::string& out, uint16_t number, uint8_t colour, std::string_view keysField,
                std::string_view text, bool lineEnd) {
  // The line is put together in one buffer and appended once: five digits,
  // the colour and its blanks, ": ", the final "$20", CR LF, and three bytes
  // for each byte of keys and text at the most.
  constexpr size_t kFixed = 5 + 4 + 2 + 3 + 2;
  char stackLine[kFixed + static_cast<size_t>(3) * 320];
  std::string longLine;  // only for keys and text longer than a record holds
  const size_t room = kFixed + 3 * (keysField.size() + text.size());
  if (room > sizeof stackLine) longLine.resize(room);
  char* const line = room > sizeof stackLine ? longLine.data() : stackLine;
  char* next = line;
  if (number <= 999) {
    PutPadNumber3(number, next);
    next += 3;
  } else {
    const std::string digits = FormatDecimal(number);
    next = std::copy(digits.begin(), digits.end(), next);
  }
  *next++ = ' ';
  PutHexByte(colour, next);
  next += 2;
  *next++ = ' ';
  next = PutEscapedText(next, keysField);
  *next++ = ':';
  *next++ = ' ';
  next = PutEscapedText(next, text);
  if (!text.empty() && text.back() == ' ') {
    next[-1] = '$';  // the last blank, written so that no editor strips it
    *next++ = '2';
    *next++ = '0';
  }
  if (lineEnd) {
    *next++ = kCarriageReturn;
    *next++ = kLineFeed;
  }
  out.append(line, static_cast<size_t>(next - line));
}

}  // namespace

void AppendPromptLine(std::string& out, uint16_t number, uint8_t colour,
                      std::string_view keysField, std::string_view text) {
  AppendLine(out, number, colour, keysField, text, false);
}

int CreateTextForm(const std::string& name, TextFormWriter& writer) {
  writer.pending.clear();
  writer.pending.reserve(kWriteChunk + 1024);
  return CreateOutput(name, writer.file);
}

int WriteTextFormHeader(TextFormWriter& writer, uint16_t promptCount) {
  writer.pending += HeaderText(promptCount);
  return FlushWhenFull(writer);
}

int WritePromptLine(TextFormWriter& writer, uint16_t number, uint8_t colour,
                    std::string_view keysField, std::string_view text) {
  AppendLine(writer.pending, number, colour, keysField, text, true);
  return FlushWhenFull(writer);
}

int CommitTextForm(TextFormWriter& writer) {
  int code = WriteOutput(writer.file, writer.pending);
  writer.pending.clear();
  if (code != 0) {
    DiscardOutput(writer.file);
    return code;
  }
  return CommitOutput(writer.file);
}

int OpenTextForm(const std::string& name, TextFormReader& reader) {
  reader.position = 0;
  reader.size = 0;
  reader.drained = false;
  reader.started = false;
  reader.byteOrderMark = false;
  reader.linesRead = 0;
  return OpenInput(name, reader.file);
}

int ReadTextLine(TextFormReader& reader, TextLine& line) {
  line.text.clear();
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
    const char* begin = reader.buffer.data() + reader.position;
    const char* end = reader.buffer.data() + reader.size;
    const char* stop = FindLineStop(begin, end);
    const size_t room = kLongestRawLine - line.text.size();
    const size_t run = static_cast<size_t>(stop - begin);
    if (run > room) {
      // One byte beyond the limit shows it is passed; nothing more is read.
      line.text.append(begin, room + 1);
      reader.position += room + 1;
      line.overlong = true;
      return 0;
    }
    line.text.append(begin, run);
    reader.position += run;
    if (stop != end) break;
  }
  const char ender = reader.buffer[reader.position];
  if (ender == kEndOfFileByte) return 0;  // never consumed
  ++reader.position;
  if (ender == kLineFeed) {
    line.endedByLineFeed = true;
    return 0;
  }
  // A CR: an LF right after it belongs to it.
  if (reader.position >= reader.size) {
    int code = Refill(reader, available);
    if (code != 0) return code;
    if (!available) return 0;
  }
  if (reader.buffer[reader.position] == kLineFeed) ++reader.position;
  return 0;
}

int AtTextEnd(TextFormReader& reader, bool& atEnd) {
  bool available = reader.position < reader.size;
  int code = available ? 0 : Refill(reader, available);
  atEnd = !available || reader.buffer[reader.position] == kEndOfFileByte;
  return code;
}

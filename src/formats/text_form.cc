#include "formats/text_form.h"

#include <cstring>

#include "codecs/codecs.h"

namespace {

constexpr char kCarriageReturn = '\r';
constexpr char kLineFeed = '\n';
constexpr char kEndOfFileByte = '\x1A';
// The text form goes to the file in pieces of about this size; a whole
// text form of a full language file is larger, and memory stays flat.
constexpr size_t kWriteChunk = 65536;

constexpr uint64_t kEveryByte = 0x0101010101010101u;
constexpr uint64_t kEveryHighBit = 0x8080808080808080u;

// Whether some byte of `word` is `byte`; exact (the well-known borrow test).
constexpr bool HoldsByte(uint64_t word, char byte) {
  const uint64_t matches = word ^ (kEveryByte * static_cast<unsigned char>(byte));
  return ((matches - kEveryByte) & ~matches & kEveryHighBit) != 0;
}

// The first CR or 0x1A in [begin, end), or `end`. Eight bytes at a time,
// since this is the one loop that sees every byte of a text form.
const char* FindLineStop(const char* begin, const char* end) {
  const char* at = begin;
  for (; end - at >= 8; at += 8) {
    uint64_t word = 0;
    std::memcpy(&word, at, 8);
    if (HoldsByte(word, kCarriageReturn) || HoldsByte(word, kEndOfFileByte)) break;
  }
  while (at != end && *at != kCarriageReturn && *at != kEndOfFileByte) ++at;
  return at;
}

// Whether the buffer holds an unread byte, reading more when it is empty.
int Refill(TextFormReader& reader, bool& available) {
  available = reader.position < reader.size;
  if (available || reader.drained) return 0;
  size_t got = 0;
  int code = ReadInput(reader.file, reader.buffer.data(), reader.buffer.size(), got);
  if (code != 0) return code;
  reader.position = 0;
  reader.size = got;
  reader.drained = got == 0;
  available = got > 0;
  return 0;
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

void AppendPromptLine(std::string& out, uint16_t number, uint8_t colour,
                      std::string_view keysField, std::string_view text) {
  char columns[7] = {'0', '0', '0', ' ', '0', '0', ' '};  // number, blank, colour, blank
  PutPadNumber3(number, columns);
  PutHexByte(colour, columns + 4);
  out.append(columns, sizeof columns);
  AppendEscaped(out, keysField);
  out.append(": ");
  AppendEscaped(out, text);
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
  AppendPromptLine(writer.pending, number, colour, keysField, text);
  writer.pending.append("\r\n");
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
  return OpenInput(name, reader.file);
}

int ReadTextLine(TextFormReader& reader, TextLine& line) {
  line.text.clear();
  line.overlong = false;
  bool available = false;
  for (;;) {
    int code = Refill(reader, available);
    if (code != 0) return code;
    if (!available) return 0;
    // The bytes of the line that stand in the buffer, up to a CR or 0x1A.
    const char* begin = reader.buffer.data() + reader.position;
    const char* end = reader.buffer.data() + reader.size;
    const char* stop = FindLineStop(begin, end);
    const size_t room = kLongestTextLine - line.text.size();
    const size_t run = static_cast<size_t>(stop - begin);
    line.text.append(begin, run < room ? run : room);
    if (run > room) line.overlong = true;
    reader.position += run;
    if (stop != end) break;
  }
  if (reader.buffer[reader.position] == kEndOfFileByte) return 0;  // never consumed
  ++reader.position;  // the CR
  int code = Refill(reader, available);
  if (code != 0) return code;
  if (available && reader.buffer[reader.position] == kLineFeed) ++reader.position;
  return 0;
}

int AtTextEnd(TextFormReader& reader, bool& atEnd) {
  bool available = false;
  int code = Refill(reader, available);
  atEnd = !available || reader.buffer[reader.position] == kEndOfFileByte;
  return code;
}

int ReadDataLine(TextFormReader& reader, TextLine& line) {
  for (;;) {
    int code = ReadTextLine(reader, line);
    bool atEnd = false;
    if (code == 0) code = AtTextEnd(reader, atEnd);
    if (code != 0) return code;
    if (atEnd || line.text.empty() || line.text.front() != ';') return 0;
  }
}

#include "formats/text_form.h"

#include <cstddef>

#include "codecs/codecs.h"

namespace {

constexpr char kCarriageReturn = '\r';
constexpr char kLineFeed = '\n';
constexpr int kEndOfFileByte = 0x1A;
constexpr int kNoByte = -1;

// The header block with "LINES=" and the count on line 6.
std::string HeaderText(uint16_t entryCount) {
  const std::string stars = ";" + std::string(76, '*');
  const std::string lines[] = {
      "; LEXIMILL v1.0   The easy way to edit the RA language file.",
      ";",
      stars,
      "; We start with the number of actual lines. This is extra, but needed.",
      stars,
      "LINES=" + FormatDecimal(entryCount),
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
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// The next byte without consuming it, or kNoByte at the end of the file or
// after a read error (which is kept in reader.error).
int PeekByte(TextFormReader& reader) {
  const ReadView& view = reader.view;
  if (ViewHolds(view, reader.offset)) return view.buffer[reader.offset - view.position];
  if (reader.error != 0) return kNoByte;
  unsigned char byte = 0;
  size_t got = 0;
  reader.error = ViewRead(reader.file, reader.view, reader.offset, &byte, 1, got);
  return reader.error == 0 && got == 1 ? byte : kNoByte;
}

// Copies the bytes of the current line that stand in the read buffer, up
// to a CR or 0x1A, into the line (as far as its bound allows).
void TakeBufferedBytes(TextFormReader& reader, TextLine& line) {
  const ReadView& view = reader.view;
  size_t start = static_cast<size_t>(reader.offset - view.position);
  size_t end = start;
  while (end < view.size && view.buffer[end] != kCarriageReturn && view.buffer[end] != kEndOfFileByte) {
    ++end;
  }
  size_t room = kLongestTextLine - line.text.size();
  size_t kept = end - start < room ? end - start : room;
  line.text.append(view.buffer.begin() + static_cast<std::ptrdiff_t>(start),
                   view.buffer.begin() + static_cast<std::ptrdiff_t>(start + kept));
  if (kept < end - start) line.overlong = true;
  reader.offset += end - start;
}

}  // namespace

int CreateTextForm(const std::string& name, TextFormWriter& writer) {
  return CreateOutput(name, writer.file);
}

int WriteTextFormHeader(TextFormWriter& writer, uint16_t entryCount) {
  return ViewWrite(writer.file, writer.view, HeaderText(entryCount));
}

std::string FormatPromptLine(uint16_t number, uint8_t colour, std::string_view keysField,
                             std::string_view text) {
  std::string line = PadNumber3(number);
  line.reserve(20 + keysField.size() + text.size());
  line.append(" ").append(HexByte(colour)).append(" ").append(EscapeText(keysField));
  return line.append(": ").append(EscapeText(text));
}

int WritePromptLine(TextFormWriter& writer, uint16_t number, uint8_t colour,
                    std::string_view keysField, std::string_view text) {
  std::string line = FormatPromptLine(number, colour, keysField, text);
  return ViewWrite(writer.file, writer.view, line.append("\r\n"));
}

int CloseTextForm(TextFormWriter& writer) {
  int code = ViewFlush(writer.file, writer.view);
  if (code != 0) {
    DiscardOutput(writer.file);
    return code;
  }
  return CommitOutput(writer.file);
}

void DiscardTextForm(TextFormWriter& writer) { DiscardOutput(writer.file); }

int OpenTextForm(const std::string& name, TextFormReader& reader) {
  return OpenInput(name, reader.file);
}

void CloseTextForm(TextFormReader& reader) { CloseInput(reader.file); }

TextLine ReadTextLine(TextFormReader& reader) {
  TextLine line;
  int byte = PeekByte(reader);
  while (byte != kNoByte && byte != kCarriageReturn && byte != kEndOfFileByte) {
    TakeBufferedBytes(reader, line);
    byte = PeekByte(reader);
  }
  if (byte == kCarriageReturn) {
    ++reader.offset;
    if (PeekByte(reader) == kLineFeed) ++reader.offset;
  }
  return line;
}

bool AtTextEnd(TextFormReader& reader) {
  int byte = PeekByte(reader);
  return byte == kNoByte || byte == kEndOfFileByte;
}

TextLine ReadDataLine(TextFormReader& reader) {
  for (;;) {
    TextLine line = ReadTextLine(reader);
    if (AtTextEnd(reader) || line.text.empty() || line.text.front() != ';') return line;
  }
}

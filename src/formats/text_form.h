// The text form: the editable CP437 rendering of a language file, with
// CR LF line ends. A 24-line header block (line 6 is "LINES=" and the prompt
// count), then one line per prompt:
//
//   001 0E 1:Y░░░░░: More?
//   ^   ^  ^         ^
//   |   |  |         the escaped text, from position 18
//   |   |  the keys column: key count, ":", keys, filler 0xB0
//   |   the colour byte in hex
//   the prompt number, three digits
//
// Lines starting with ";" are comments.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "formats/files.h"

// The longest line that ReadTextLine delivers whole.
inline constexpr size_t kLongestTextLine = 4096;

// The text form being written, through a temporary file.
struct TextFormWriter {
  OutputFile file;
  WriteView view;
};

// Prepares to replace `name`; fails as a plain create of it would.
int CreateTextForm(const std::string& name, TextFormWriter& writer);

// Writes the 24 header lines, each followed by CR LF.
int WriteTextFormHeader(TextFormWriter& writer, uint16_t entryCount);

// The line of a prompt, without its line end: number, colour, the escaped
// keys column after one blank, ": " and the escaped text.
std::string FormatPromptLine(uint16_t number, uint8_t colour, std::string_view keysField,
                             std::string_view text);

// Writes FormatPromptLine and CR LF.
int WritePromptLine(TextFormWriter& writer, uint16_t number, uint8_t colour,
                    std::string_view keysField, std::string_view text);

// Writes out every byte and replaces the target with the new file.
int CloseTextForm(TextFormWriter& writer);

// Drops the new file; the target stays as it was.
void DiscardTextForm(TextFormWriter& writer);

// The text form open for reading.
struct TextFormReader {
  InputFile file;
  ReadView view;
  uint64_t offset = 0;  // the next byte to read
  int error = 0;        // the first read error, kept until the run ends
};

// A line as read: its text, and whether it went beyond kLongestTextLine
// (the text then holds only the first kLongestTextLine characters).
struct TextLine {
  std::string text;
  bool overlong = false;
};

int OpenTextForm(const std::string& name, TextFormReader& reader);

void CloseTextForm(TextFormReader& reader);

// Reads up to the next CR or 0x1A or the end of the file, then skips the
// CR and an LF right after it. An LF alone and 0x00 are ordinary bytes; a
// 0x1A ends the file. At the end of the file the line is empty.
TextLine ReadTextLine(TextFormReader& reader);

// Whether no byte is left, or the next one is 0x1A.
bool AtTextEnd(TextFormReader& reader);

// The next line that is not a comment; a comment or empty line that ends
// the file is handed back too.
TextLine ReadDataLine(TextFormReader& reader);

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
// Lines starting with ";" are comments. The file is written and read as a
// stream, in order, so that memory stays flat however long it is.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files.h"

// The longest line that ReadTextLine delivers whole.
inline constexpr size_t kLongestTextLine = 4096;

// Appends the line of a prompt, without its line end, to `out`: number,
// colour, the escaped keys column after one blank, ": " and the escaped
// text.
void AppendPromptLine(std::string& out, uint16_t number, uint8_t colour,
                      std::string_view keysField, std::string_view text);

// The text form being written, through a temporary file.
struct TextFormWriter {
  OutputFile file;
  std::string pending;  // bytes not yet handed to the file
};

// Prepares to replace `name`; fails as a plain create of it would.
[[nodiscard]] int CreateTextForm(const std::string& name, TextFormWriter& writer);

// Writes the 24 header lines, "LINES=" and the count on line 6.
[[nodiscard]] int WriteTextFormHeader(TextFormWriter& writer, uint16_t promptCount);

// Writes the prompt's line (AppendPromptLine) and CR LF.
[[nodiscard]] int WritePromptLine(TextFormWriter& writer, uint16_t number, uint8_t colour,
                                  std::string_view keysField, std::string_view text);

// Writes out every byte, syncs the file and renames it over the target.
[[nodiscard]] int CommitTextForm(TextFormWriter& writer);

// The text form open for reading, read in order through a buffer.
struct TextFormReader {
  InputFile file;
  std::array<char, 16384> buffer{};
  size_t position = 0;  // the next unread byte of the buffer
  size_t size = 0;      // the bytes the buffer holds
  bool drained = false;  // the file has no more bytes beyond the buffer
};

// A line as read: its text, and whether it went beyond kLongestTextLine
// (the text then holds only the first kLongestTextLine characters).
struct TextLine {
  std::string text;
  bool overlong = false;
};

[[nodiscard]] int OpenTextForm(const std::string& name, TextFormReader& reader);

// Reads up to the next CR or 0x1A or the end of the file into `line`, then
// skips the CR and an LF right after it. An LF alone and 0x00 are ordinary
// bytes; a 0x1A ends the file. At the end of the file the line is empty.
[[nodiscard]] int ReadTextLine(TextFormReader& reader, TextLine& line);

// Sets `atEnd`: whether no byte is left, or the next one is 0x1A.
[[nodiscard]] int AtTextEnd(TextFormReader& reader, bool& atEnd);

// Reads the next line that is not a comment; a comment or empty line that
// ends the file is handed back too.
[[nodiscard]] int ReadDataLine(TextFormReader& reader, TextLine& line);

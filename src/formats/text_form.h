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
// stream, in order, so that memory stays flat however long it is. It is
// written in CP437 with CR LF; it is read with any line ends, and its
// bytes are handed on undecoded, for the reader's caller to take as CP437
// or as UTF-8.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files.h"

// The longest line, in characters, that a text form may hold.
inline constexpr size_t kLongestTextLine = 4096;
// The most bytes a line may take: four for each character, the longest
// that UTF-8 writes.
inline constexpr size_t kLongestRawLine = 4 * kLongestTextLine;

// Appends the line of a prompt, without its line end, to `out`: number,
// colour, the escaped keys column after one blank, ": " and the escaped
// text. Numbers up to 999 take three digits, padded with "0"; larger ones
// take the digits they need, the columns after them shifting along. A
// text that ends in a blank ends in "$20" instead, so that an editor that
// strips trailing blanks changes nothing.
void AppendPromptLine(std::string& out, uint16_t number, uint8_t colour,
                      std::string_view keysField, std::string_view text);

// The width of the number column of prompt `number`: 3, or the number of
// digits of a number from 1000 up.
size_t NumberColumnWidth(uint16_t number);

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
  std::array<char, 65536> buffer;  // filled as it is read; never zeroed, which would touch every page
  size_t position = 0;      // the next unread byte of the buffer
  size_t size = 0;          // the bytes the buffer holds
  bool drained = false;     // the file has no more bytes beyond the buffer
  bool started = false;     // the file's first bytes have been looked at
  bool byteOrderMark = false;  // the file began with UTF-8's byte-order mark
  uint32_t linesRead = 0;
};

// A line as read: its bytes, undecoded, without its line end.
struct TextLine {
  std::string text;
  uint32_t number = 0;           // counted from 1, as an editor counts lines
  bool overlong = false;         // more than kLongestRawLine bytes: `text` holds
                                 // the first of them, and the rest is not read
  bool endedByLineFeed = false;  // ended by an LF with no CR before it
};

[[nodiscard]] int OpenTextForm(const std::string& name, TextFormReader& reader);

// Reads the next line into `line`: up to the next CR, LF or 0x1A, or the
// end of the file. A CR, a CR LF or an LF alone ends the line and is
// skipped; a 0x1A ends the file and is never read past. UTF-8's byte-order
// mark at the start of the file is not part of the first line. An overlong
// line is not read to its end: the reading stops there.
[[nodiscard]] int ReadTextLine(TextFormReader& reader, TextLine& line);

// Sets `atEnd`: whether no byte is left, or the next one is 0x1A.
[[nodiscard]] int AtTextEnd(TextFormReader& reader, bool& atEnd);

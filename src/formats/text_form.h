// The text form: the editable CP437 rendering of a language file, with
// CR LF line ends. A 24-line header block (line 6 is "LINES=" and the prompt
// count), then one line per prompt (prompt_line.h). Lines starting with ";"
// are comments. The file is written and read as a stream, in order, so
// that memory stays flat however long it is. It is written in CP437 with
// CR LF; it is read with any line ends, and its bytes are handed on
// undecoded, for the reader's caller to take as CP437 or as UTF-8.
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

// Writes the 24 header lines, "LINES=" and the count on line 6.
[[nodiscard]] int WriteTextFormHeader(OutputFile& file, uint16_t promptCount);

// Writes the line of prompt `number` from its record (PutPromptLine) and
// CR LF.
[[nodiscard]] int WritePromptLine(OutputFile& file, uint16_t number, std::string_view record);

// The byte-order mark that a text form begins with, if any.
enum class ByteOrderMark { kNone, kUtf8, kUtf16LittleEndian, kUtf16BigEndian };

// A text form being read, in order: from a file through a buffer, or from
// bytes in memory. A text form in UTF-16 is read through `raw` and handed
// on as UTF-8, so that its reader sees it as a text form in UTF-8.
struct TextFormReader {
  InputFile* file = nullptr;       // the file read from; null for bytes in memory
  std::string_view memory;         // bytes in memory still to be converted from UTF-16
  std::array<char, 65536> buffer;  // filled as it is read; never zeroed, which would touch every page
  std::array<char, 65536> raw;     // UTF-16 read and not yet converted
  size_t rawSize = 0;
  bool rawDrained = false;         // no UTF-16 is left to read beyond `raw`
  const char* bytes = nullptr;     // the bytes at hand: the buffer's, or those in memory
  size_t position = 0;      // the next unread byte of them
  size_t size = 0;          // how many there are
  bool drained = false;     // the file has no more bytes beyond the buffer
  bool started = false;     // the file's first bytes have been looked at
  ByteOrderMark mark = ByteOrderMark::kNone;
  bool insideLine = false;  // the line read last was ended by 0x1A, not by a line end
  uint32_t linesRead = 0;
};

// A line as read: its bytes, undecoded, without its line end. Not copied:
// its text may view its own storage.
struct TextLine {
  TextLine() = default;
  TextLine(const TextLine&) = delete;
  TextLine& operator=(const TextLine&) = delete;

  std::string_view text;  // in the reader's bytes, or in `storage`; valid until the next read
  std::string storage;    // the line, where it does not stand whole in the reader's bytes
  uint32_t number = 0;           // counted from 1, as an editor counts lines
  bool overlong = false;         // more than kLongestRawLine bytes: `text` holds
                                 // the first of them, and the rest is not read
  bool endedByLineFeed = false;  // ended by an LF with no CR before it
  bool endedByEndMark = false;   // ended by 0x1A, DOS's end-of-file mark
};

// Starts reading the text form from `file`, open at its start, which must
// outlive the reading.
void StartTextForm(InputFile& file, TextFormReader& reader);

// Starts reading the text form from `bytes`, which must outlive the
// reading.
void StartTextForm(std::string_view bytes, TextFormReader& reader);

// Reads the next line into `line`: up to the next CR, LF or 0x1A, or the
// end of the file. line.text stays valid until the next read. A CR, a CR
// LF, an LF alone, or a CR CR LF (what an editor writes that takes a file
// of CR LF for one of LF) ends the line and is skipped; a 0x1A ends the
// file and is not read past (SkipEndOfFileMark). A byte-order mark at the
// start of the file is not part of the first line. An overlong line is not
// read to its end: the reading stops there.
[[nodiscard]] int ReadTextLine(TextFormReader& reader, TextLine& line);

// Sets `atEnd`: whether no byte is left, or the next one is 0x1A.
[[nodiscard]] int AtTextEnd(TextFormReader& reader, bool& atEnd);

// Whether the reading, at its end as AtTextEnd said, stands at a 0x1A.
inline bool AtEndOfFileMark(const TextFormReader& reader) {
  return reader.position < reader.size && reader.bytes[reader.position] == '\x1A';
}

// Steps over the 0x1A at which the reading stands, so that the bytes after
// DOS's end-of-file mark can be read on; a line that the mark stood inside
// goes on under its own number.
void SkipEndOfFileMark(TextFormReader& reader);

// The display column of the character at `column` (counted from 1) of a
// line whose characters, up to there, are the CP437 bytes `line`: as GCC
// and the GNU Coding Standards count, one a character, a tab to the next
// of the tab stops every 8 columns. 0 stays 0, the line as a whole.
uint32_t DisplayColumn(std::string_view line, uint32_t column);

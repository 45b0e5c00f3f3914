// One prompt line of the text form, in both directions: written from a
// record as Decompile writes it, and read back into the record as Compile
// reads it, with the reason when it cannot be.
//
//   001 0E 1:Y░░░░░: More?
//   ^   ^  ^         ^
//   |   |  |         the escaped text, from column 18
//   |   |  the keys column: key count, ":", keys, filler 0xB0, then ": "
//   |   the colour byte in hex
//   the prompt number: three digits, or all of them from 1000 up
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "formats/text_form.h"

// The width of the keys column as Decompile writes it, before escaping:
// the count, ":", and six keys or filler.
inline constexpr size_t kKeysColumnWidth = 8;

// The most bytes PutPromptLine writes for a record of `recordSize` bytes:
// five digits, the colour and its blanks, the escaped keys column, ": ",
// and three bytes for each byte of the record and a final "$20".
constexpr size_t PromptLineRoom(size_t recordSize) { return 5 + 4 + 3 * kKeysColumnWidth + 2 + 3 * recordSize + 2; }

// Writes the line of prompt `number` from its record, without a line end,
// at `out`, which must have PromptLineRoom(record.size()) bytes of room;
// returns the end. The colour, the keys column and the text are those the
// board reads from the record (ReadPromptRecord). A keyed record whose
// keys no blank ends shows the count -1, so that it stands out; a bare
// keyed record of a prompt that takes keys gets PlaceholderKeys. Numbers
// up to 999 take three digits, padded with "0"; larger ones take the
// digits they need, the columns after them shifting along. A text that
// ends in a blank ends in "$20" instead, so that an editor that strips
// trailing blanks changes nothing.
char* PutPromptLine(char* out, uint16_t number, std::string_view record);

// PutPromptLine, appended to `out`.
void AppendPromptLine(std::string& out, uint16_t number, std::string_view record);

// The width of the number column of prompt `number`: 3, or the number of
// digits of a number from 1000 up.
size_t NumberColumnWidth(uint16_t number);

// A finding about one line of the text form: the column it points at,
// counted in characters from 1 (0 for the line as a whole), and what it
// says, in UTF-8: what was expected and what was found, the line's
// characters quoted as they look in CP437.
struct LineFinding {
  uint32_t column = 0;
  std::string message;
};

// The finding for a line longer than a text form may hold.
LineFinding OverlongLineFinding();

// What ParsePromptLine makes of a line. Not copied: its record views its
// own bytes.
struct PromptLine {
  PromptLine() = default;
  PromptLine(const PromptLine&) = delete;
  PromptLine& operator=(const PromptLine&) = delete;

  std::string_view record;  // the record, when the line fits; in `bytes`
  LineFinding error;        // why it does not, when it does not
  uint32_t resume = 0;      // the prompt the line stands for, which the reading goes on
                            // from: the one asked for, unless the line holds another
                            // number (that one) or none (0)
  bool warned = false;      // whether the line, which fits, has a warning
  LineFinding warning;
  // Room for the record of the longest line: its colour, a byte for each
  // character, a blank and the KeyMarker.
  std::array<char, kLongestTextLine + 3> bytes;
  std::string keys;  // room for the keys while they are read
};

// Builds the record of prompt `promptNumber` from its line, one CP437 byte
// per character. False, with parsed.error, when the line does not fit the
// layout: longer than kLongestTextLine, the wrong number, a colour that is not two hex digits, a keys
// column whose keys are not exactly the prompt's number or that has no end,
// a line without keys whose ": " is not in its place, a record over 255
// bytes, a prompt without keys whose text ends in the KeyMarker 0xFF (the
// board would take it for a prompt with keys). The line fits with a
// warning, one at most, where its text holds a raw control byte, an
// escape that looks like a dollar sign ("$25" is "%"), or a character
// likely typed in another encoding (misencoding.h).
[[nodiscard]] bool ParsePromptLine(uint16_t promptNumber, std::string_view line, PromptLine& parsed);

// Parses the "LINES=" line ("LINES=" in any case, then a number from 0 to
// 65535) into the prompt count; false, with `error`, otherwise.
[[nodiscard]] bool ParseLinesLine(std::string_view line, uint16_t& promptCount, LineFinding& error);

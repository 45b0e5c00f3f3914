// CP437, the code page of the IBM PC and of the board's screens, and
// UTF-8, the encoding of today's editors: the characters of the upper half
// of CP437 (0x80-0xFF), and the encoding and decoding of UTF-8.
//
// Only the upper half has characters of its own here. Bytes 0x00-0x7F are
// ASCII; the PC also drew pictures for the control bytes (a heart for
// 0x03, a note for 0x0D), but a caller's terminal takes those bytes as
// controls (0x07 rings, 0x0D returns), so no picture is mapped onto them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The Unicode character of CP437 byte `byte`: the byte itself below 0x80,
// the code page's character above (0xB0 gives U+2591, light shade).
char32_t Cp437ToUnicode(uint8_t byte);

// The CP437 byte of Unicode character `character`, or -1 when CP437 has no
// such character: the character itself below U+0080, the byte of the code
// page's upper half above.
int UnicodeToCp437(char32_t character);

// Appends the UTF-8 encoding of `character` (at most U+10FFFF, not a
// surrogate) to `out`.
void AppendUtf8(std::string& out, char32_t character);

// Decodes the UTF-8 character that begins at text[position]: returns its
// length in bytes (1 to 4) and sets `character`, or returns 0 when the
// bytes there are not valid UTF-8 (a stray continuation byte, a sequence
// cut short, an overlong form, a surrogate, or beyond U+10FFFF).
size_t DecodeUtf8(std::string_view text, size_t position, char32_t& character);

// Whether `text` is valid UTF-8 throughout.
[[nodiscard]] bool IsValidUtf8(std::string_view text);

// Where a UTF-8 text cannot be taken as CP437: the character's position,
// counted in characters from 0, and either the bytes there are not UTF-8
// (`invalid`, `byte` the first of them) or CP437 lacks `character`.
struct Utf8Fault {
  size_t index = 0;
  bool invalid = false;
  uint8_t byte = 0;
  char32_t character = 0;
};

// What Utf8ToCp437 found that CP437 cannot take.
struct Utf8Faults {
  bool found = false;         // a character that is not UTF-8, or that CP437 lacks
  Utf8Fault first;            // the first of them, when found
  uint32_t replacements = 0;  // U+FFFD characters, an editor's mark for a byte it could not read
};

// The CP437 byte of each UTF-8 character of `text`, one per character,
// appended to `out`, so that the text's columns keep their places: a
// character that CP437 lacks stands as "?", a byte that is not UTF-8 as
// itself. `faults` tells of the first of them and counts U+FFFD; it is
// added to, not cleared, so that it may count over several texts.
void Utf8ToCp437(std::string_view text, std::string& out, Utf8Faults& faults);

// The UTF-8 encoding of the CP437 bytes `text`, appended to `out`.
void Cp437ToUtf8(std::string_view text, std::string& out);

// "U+2019": a character's code point, for a message: four hex digits, or
// six beyond U+FFFF.
std::string CodePointText(char32_t character);

// The CP437 bytes `text` in double quotes for a message, each character in
// UTF-8 and every control byte as "$" and two hex digits, cut after
// `longest` bytes with "..." before the closing quote.
std::string QuoteCharacters(std::string_view text, size_t longest = SIZE_MAX);

// What CountUtf8 finds in a text read as UTF-8.
struct Utf8Count {
  uint32_t multibyte = 0;  // characters of more than one byte
  uint32_t invalid = 0;    // bytes that begin no valid character, each counted
  uint32_t fillers = 0;    // of those, the bytes 0xB0 (kFillerChar)
};

// Adds to `count` the characters of more than one byte of `text` and the
// bytes in it that are not UTF-8 (a stray continuation byte, a sequence cut
// short, an overlong form, a surrogate, or beyond U+10FFFF).
void CountUtf8(std::string_view text, Utf8Count& count);

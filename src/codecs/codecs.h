// Field codecs: the small, pure text transformations that every field of a
// text-form line passes through. Texts are byte strings in CP437; nothing
// here looks at the locale.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The byte 0xB0 (light shade) that fills out the keys column.
inline constexpr char kFillerChar = '\xB0';

// Every byte from 'a' to 'z' becomes its upper-case letter; all other bytes,
// the upper half of the code page among them, stay as they are.
std::string UpperCase(std::string_view text);

// The value in decimal: no leading zeros, no blanks, "-" before a negative.
std::string FormatDecimal(int32_t value);

// Exactly three characters: the first three digits of the number, or the
// number padded on the left with "0" (7 -> "007", 1000 -> "100"). The
// number column of the text form is three characters wide, as the first
// tools of the format wrote it, so a number from 1000 up loses digits.
std::string PadNumber3(uint16_t number);

// PadNumber3(number), put into digits[0..2].
void PutPadNumber3(uint16_t number, char* digits);

// Two upper-case hexadecimal digits (0xAB -> "AB").
std::string HexByte(uint8_t value);

// HexByte(value), put into digits[0..1].
void PutHexByte(uint8_t value, char* digits);

// The byte that two hexadecimal digits of either case stand for ("1F" and
// "1f" both give 0x1F); false, with `value` untouched, when either
// character is not a hex digit.
[[nodiscard]] bool ParseHexPair(char first, char second, uint8_t& value);

// Writes every byte 0x01-0x1F, "$" and 0x7F as "$" and two hex digits and
// copies every other byte. Never cuts: 255 bytes give at most 765 characters.
std::string EscapeText(std::string_view text);

// EscapeText(text), appended to `out`.
void AppendEscaped(std::string& out, std::string_view text);

// EscapeText(text), written at `out`, which must have room for three bytes
// for each byte of `text`; returns the end of what was written.
char* PutEscapedText(char* out, std::string_view text);

// Decodes every "$" followed by two hex digits of either case into the
// byte they stand for, left to right; a decoded byte is never looked at
// again. Any other "$" stays a literal "$", and what follows it is read on
// ("$0.25" and "US$1 per" stay as they are). Never reads beyond the text.
std::string UnescapeText(std::string_view text);

// The index of the first control byte of `text` (0x01-0x1F or 0x7F: the
// escape set without "$"), or `text`'s size when there is none.
size_t FirstControlByte(std::string_view text);

// UnescapeText(text), appended to `out`. Returns FirstControlByte(text),
// found in the same pass.
size_t AppendUnescaped(std::string& out, std::string_view text);

// The result of ParseInteger: valid with its value, or invalid with 0.
struct ParsedInteger {
  bool valid = false;
  int32_t value = 0;
};

// Parses leading blanks (0x20 only), an optional sign, then decimal digits
// or "$" and hex digits of either case, running to the end of the text.
// Decimal must fit the signed 32-bit range; hex may have at most 8
// significant digits and reads as a 32-bit two's-complement value.
[[nodiscard]] ParsedInteger ParseInteger(std::string_view text);

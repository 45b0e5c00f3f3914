// Field codecs: the small, pure text transformations that every field of a
// text-form line, and every number and quoted text of a message, passes
// through. Texts are byte strings in CP437; nothing here looks at the
// locale. This is the one home of the hex digits, the decimal digits, the
// control-byte test and the "$XX" form of a byte.
#pragma once

#include <charconv>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The byte 0xB0 (light shade) that fills out the keys column and the
// frame of the signature block.
inline constexpr char kFillerChar = '\xB0';

// The sixteen hexadecimal digits, upper case, by value.
inline constexpr std::string_view kHexDigits = "0123456789ABCDEF";

// Every byte from 'a' to 'z' becomes its upper-case letter; all other bytes,
// the upper half of the code page among them, stay as they are.
std::string UpperCase(std::string_view text);

// The value in decimal: no leading zeros, no blanks, "-" before a negative.
template <std::integral Integer>
std::string FormatDecimal(Integer value) {
  char digits[24];
  const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
  (void)error;  // 24 characters hold every 64-bit value
  return std::string(digits, end);
}

// `value` in decimal, padded on the left with "0" to at least `leastDigits`
// digits (7 and 3 give "007", 1000 and 3 give "1000"), written at `out`,
// which must have room for ten digits or `leastDigits`; returns the end.
char* PutPaddedDecimal(char* out, uint32_t value, size_t leastDigits);

// PutPaddedDecimal as a string.
std::string PaddedDecimal(uint32_t value, size_t leastDigits);

// Two upper-case hexadecimal digits (0xAB -> "AB").
std::string HexByte(uint8_t value);

// HexByte(value), written at `out`; returns the end.
inline char* PutHexByte(char* out, uint8_t value) {
  out[0] = kHexDigits[value >> 4];
  out[1] = kHexDigits[value & 0x0F];
  return out + 2;
}

// The byte that two hexadecimal digits of either case stand for ("1F" and
// "1f" both give 0x1F); false, with `value` untouched, when either
// character is not a hex digit.
[[nodiscard]] bool ParseHexPair(char first, char second, uint8_t& value);

// Whether `byte` is a control byte: 0x00-0x1F or 0x7F. A terminal acts on
// these instead of showing them, so the tool never shows one raw in a
// message and writes them as "$XX" in the text form (0x00 aside, which is
// written as it stands).
constexpr bool IsControlByte(uint8_t byte) { return byte < 0x20 || byte == 0x7F; }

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

// The index of the first control byte of `text` other than 0x00 (the
// bytes that EscapeText writes as "$XX", "$" aside), or `text`'s size when
// there is none.
size_t FirstControlByte(std::string_view text);

// What PutUnescapedText finds in a text as it unescapes it.
struct UnescapeFindings {
  size_t firstControl = 0;  // FirstControlByte(text)
  size_t firstEscape = 0;   // where the first "$" that escapes a byte stands, or text's size
  bool highBytes = false;   // whether the text holds a byte of 0x80 or above
};

// UnescapeText(text), written at `out`, which must have room for as many
// bytes as `text` has (never more are written); returns the end of what was
// written. `found` tells what the same pass found in `text`.
char* PutUnescapedText(char* out, std::string_view text, UnescapeFindings& found);

// UnescapeText(text), appended to `out`. Returns FirstControlByte(text),
// found in the same pass.
size_t AppendUnescaped(std::string& out, std::string_view text);

// `text` in double quotes for a message, every control byte written as "$"
// and two hex digits, cut after `longest` bytes with "..." before the
// closing quote.
std::string QuoteText(std::string_view text, size_t longest = SIZE_MAX);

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

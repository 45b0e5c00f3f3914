#include "codecs/codecs.h"

#include <charconv>

namespace {

constexpr std::string_view kHexAlphabet = "0123456789ABCDEF";

bool InEscapeSet(unsigned char byte) {
  return (byte >= 0x01 && byte <= 0x1F) || byte == '$' || byte == 0x7F;
}

uint8_t HexDigitValue(char c) {
  size_t position = kHexAlphabet.find(c);
  return position == std::string_view::npos ? 15 : static_cast<uint8_t>(position);
}

bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }

// The value of a hex digit of either case, or -1.
int AnyCaseHexValue(char c) {
  if (IsDecimalDigit(c)) return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

ParsedInteger Invalid() { return ParsedInteger{}; }

// Hex digits to the end of the text, at most 8 significant ones.
ParsedInteger ParseHexDigits(std::string_view digits, bool negative) {
  if (digits.empty()) return Invalid();
  uint32_t value = 0;
  int significant = 0;
  for (char c : digits) {
    int digit = AnyCaseHexValue(c);
    if (digit < 0) return Invalid();
    if (significant > 0 || digit != 0) ++significant;
    if (significant > 8) return Invalid();
    value = (value << 4) | static_cast<uint32_t>(digit);
  }
  if (negative) value = 0u - value;
  return ParsedInteger{true, static_cast<int32_t>(value)};
}

// Decimal digits to the end of the text, within the signed 32-bit range.
ParsedInteger ParseDecimalDigits(std::string_view digits, bool negative) {
  if (digits.empty()) return Invalid();
  const int64_t limit = negative ? 2147483648LL : 2147483647LL;
  int64_t magnitude = 0;
  for (char c : digits) {
    if (!IsDecimalDigit(c)) return Invalid();
    magnitude = magnitude * 10 + (c - '0');
    if (magnitude > limit) return Invalid();
  }
  return ParsedInteger{true, static_cast<int32_t>(negative ? -magnitude : magnitude)};
}

}  // namespace

std::string UpperCase(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 0x20);
  }
  return result;
}

std::string FormatDecimal(int32_t value) {
  char digits[16];
  auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
  (void)error;  // 16 characters always hold a 32-bit value
  return std::string(digits, end);
}

std::string PadNumber3(uint16_t number) {
  std::string digits = FormatDecimal(number);
  if (digits.size() > 3) digits.resize(3);
  return std::string(3 - digits.size(), '0') + digits;
}

std::string HexByte(uint8_t value) {
  return {kHexAlphabet[value >> 4], kHexAlphabet[value & 0x0F]};
}

uint8_t HexToByte(char first, char second) {
  return static_cast<uint8_t>(HexDigitValue(first) * 16 + HexDigitValue(second));
}

std::string EscapeText(std::string_view text) {
  std::string result;
  result.reserve(text.size() + 16);
  size_t runStart = 0;  // the first byte not yet copied
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char byte = static_cast<unsigned char>(text[i]);
    if (!InEscapeSet(byte)) continue;
    result.append(text.substr(runStart, i - runStart));
    const char sequence[3] = {'$', kHexAlphabet[byte >> 4], kHexAlphabet[byte & 0x0F]};
    result.append(sequence, 3);
    runStart = i + 1;
  }
  result.append(text.substr(runStart));
  return result;
}

std::string UnescapeText(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    size_t dollar = text.find('$', i);
    if (dollar == std::string_view::npos || dollar + 2 >= text.size()) {
      result.append(text.substr(i));  // a "$" without two followers stays
      break;
    }
    result.append(text.substr(i, dollar - i));
    result += static_cast<char>(HexToByte(text[dollar + 1], text[dollar + 2]));
    i = dollar + 3;
  }
  return result;
}

ParsedInteger ParseInteger(std::string_view text) {
  size_t start = text.find_first_not_of(' ');
  if (start == std::string_view::npos) return Invalid();
  text.remove_prefix(start);
  bool negative = false;
  if (text.front() == '+' || text.front() == '-') {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (!text.empty() && text.front() == '$') {
    return ParseHexDigits(text.substr(1), negative);
  }
  return ParseDecimalDigits(text, negative);
}

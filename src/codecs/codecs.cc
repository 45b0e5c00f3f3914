#include "codecs/codecs.h"

#include "codecs/byte_scan.h"

#include <array>
#include <charconv>
#include <cstring>

namespace {

// The bytes that EscapeText writes as "$XX": the control bytes but 0x00,
// and "$" itself.
constexpr bool InEscapeSet(unsigned char byte) { return (IsControlByte(byte) && byte != 0x00) || byte == '$'; }

// InEscapeSet for every byte, looked up once per byte of every text.
constexpr std::array<bool, 256> EscapeSetTable() {
  std::array<bool, 256> table{};
  for (int byte = 0; byte < 256; ++byte) table[byte] = InEscapeSet(static_cast<unsigned char>(byte));
  return table;
}

constexpr std::array<bool, 256> kEscapeSet = EscapeSetTable();

// A control byte that EscapeText writes as "$XX".
bool IsEscapedControl(char c) { return kEscapeSet[static_cast<unsigned char>(c)] && c != '$'; }

// The value of every byte as a hex digit of either case, or kNotHex.
constexpr uint8_t kNotHex = 0xFF;

constexpr std::array<uint8_t, 256> HexValueTable() {
  std::array<uint8_t, 256> table{};
  for (int byte = 0; byte < 256; ++byte) {
    int value = kNotHex;
    if (byte >= '0' && byte <= '9') value = byte - '0';
    if (byte >= 'A' && byte <= 'F') value = byte - 'A' + 10;
    if (byte >= 'a' && byte <= 'f') value = byte - 'a' + 10;
    table[static_cast<size_t>(byte)] = static_cast<uint8_t>(value);
  }
  return table;
}

constexpr std::array<uint8_t, 256> kHexValue = HexValueTable();

// "000" to "999", back to back.
constexpr std::array<char, 3000> ThreeDigitsTable() {
  std::array<char, 3000> table{};
  for (size_t value = 0; value < 1000; ++value) {
    table[3 * value] = static_cast<char>('0' + value / 100);
    table[3 * value + 1] = static_cast<char>('0' + value / 10 % 10);
    table[3 * value + 2] = static_cast<char>('0' + value % 10);
  }
  return table;
}

constexpr std::array<char, 3000> kThreeDigits = ThreeDigitsTable();

bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }

// The value of a hex digit of either case, or -1.
int AnyCaseHexValue(char c) {
  const uint8_t value = kHexValue[static_cast<unsigned char>(c)];
  return value == kNotHex ? -1 : value;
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

char* PutPaddedDecimal(char* out, uint32_t value, size_t leastDigits) {
  if (value < 1000 && leastDigits == 3) {
    // Every prompt number up to 999, from a table of them.
    std::memcpy(out, kThreeDigits.data() + size_t{3} * value, 3);
    return out + 3;
  }
  char digits[10];
  size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  for (size_t pad = count; pad < leastDigits; ++pad) *out++ = '0';
  while (count > 0) *out++ = digits[--count];
  return out;
}

std::string PaddedDecimal(uint32_t value, size_t leastDigits) {
  std::string text(leastDigits > 10 ? leastDigits : 10, '0');
  text.resize(static_cast<size_t>(PutPaddedDecimal(text.data(), value, leastDigits) - text.data()));
  return text;
}

std::string HexByte(uint8_t value) {
  std::string digits(2, '0');
  PutHexByte(digits.data(), value);
  return digits;
}

bool ParseHexPair(char first, char second, uint8_t& value) {
  const int high = AnyCaseHexValue(first);
  const int low = AnyCaseHexValue(second);
  if (high < 0 || low < 0) return false;
  value = static_cast<uint8_t>(high * 16 + low);
  return true;
}

char* PutEscapedText(char* out, std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    // The plain run up to the next byte that may need escaping, at once.
    const size_t run = CopyUpToBelowSpaceOr(out, text.data() + i, text.size() - i, '$', 0x7F);
    out += run;
    i += run;
    if (i == text.size()) break;
    const unsigned char byte = static_cast<unsigned char>(text[i++]);
    if (kEscapeSet[byte]) {
      *out++ = '$';
      out = PutHexByte(out, byte);
    } else {
      *out++ = static_cast<char>(byte);  // 0x00, which is not escaped
    }
  }
  return out;
}

void AppendEscaped(std::string& out, std::string_view text) {
  const size_t start = out.size();
  out.resize(start + 3 * text.size());
  const char* end = PutEscapedText(out.data() + start, text);
  out.resize(static_cast<size_t>(end - out.data()));
}

std::string EscapeText(std::string_view text) {
  std::string result;
  AppendEscaped(result, text);
  return result;
}

size_t FirstControlByte(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    i += FirstBelowSpaceOr(text.data() + i, text.size() - i, 0x7F, 0x7F);
    if (i == text.size() || IsEscapedControl(text[i])) return i;
    ++i;  // a 0x00
  }
  return text.size();
}

char* PutUnescapedText(char* out, std::string_view text, UnescapeFindings& found) {
  // A decoded byte is shorter than its "$" form, so what is written never
  // outgrows the text. The plain runs are copied a block at a time, each
  // special byte on its own.
  const size_t size = text.size();
  const char* const bytes = text.data();
  found = {size, size, false};
  size_t read = 0;
  while (read < size) {
    // The run's room: what is still to read, which `out` has room for.
    const size_t run = byte_scan::ScanBelowSpaceOr(out, bytes + read, size - read, '$', 0x7F, &found.highBytes);
    out += run;
    read += run;
    if (read == size) break;
    const char c = bytes[read];
    if (c == '$' && read + 2 < size) {
      const uint8_t high = kHexValue[static_cast<unsigned char>(bytes[read + 1])];
      const uint8_t low = kHexValue[static_cast<unsigned char>(bytes[read + 2])];
      if (high != kNotHex && low != kNotHex) {
        *out++ = static_cast<char>(high * 16 + low);
        if (found.firstEscape == size) found.firstEscape = read;
        read += 3;  // a decoded byte is never looked at again
        continue;
      }
    } else if (found.firstControl == size && IsEscapedControl(c)) {
      found.firstControl = read;
    }
    *out++ = c;  // a "$" that escapes nothing stays a "$"
    ++read;
  }
  return out;
}

size_t AppendUnescaped(std::string& out, std::string_view text) {
  const size_t start = out.size();
  out.resize(start + text.size());
  UnescapeFindings found;
  const char* end = PutUnescapedText(out.data() + start, text, found);
  out.resize(static_cast<size_t>(end - out.data()));
  return found.firstControl;
}

std::string QuoteText(std::string_view text, size_t longest) {
  const bool cut = text.size() > longest;
  if (cut) text = text.substr(0, longest);
  std::string quoted = "\"";
  for (char byte : text) {
    const uint8_t value = static_cast<uint8_t>(byte);
    if (IsControlByte(value)) {
      quoted += '$';
      quoted += kHexDigits[value >> 4];
      quoted += kHexDigits[value & 0x0F];
    } else {
      quoted += byte;
    }
  }
  quoted += cut ? "...\"" : "\"";
  return quoted;
}

std::string UnescapeText(std::string_view text) {
  std::string result;
  (void)AppendUnescaped(result, text);  // its control bytes are not asked for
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

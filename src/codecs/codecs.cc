#include "codecs/codecs.h"

#include <array>
#include <charconv>
#include <cstring>

namespace {

constexpr std::string_view kHexAlphabet = "0123456789ABCDEF";

constexpr bool InEscapeSet(unsigned char byte) {
  return (byte >= 0x01 && byte <= 0x1F) || byte == '$' || byte == 0x7F;
}

// InEscapeSet for every byte, looked up once per byte of every text.
constexpr std::array<bool, 256> EscapeSetTable() {
  std::array<bool, 256> table{};
  for (int byte = 0; byte < 256; ++byte) table[byte] = InEscapeSet(static_cast<unsigned char>(byte));
  return table;
}

constexpr std::array<bool, 256> kEscapeSet = EscapeSetTable();

constexpr uint64_t kEveryByte = 0x0101010101010101u;
constexpr uint64_t kEveryHighBit = 0x8080808080808080u;

// Whether some byte of `word` is zero; exact (the well-known borrow test).
constexpr bool HasZeroByte(uint64_t word) { return ((word - kEveryByte) & ~word & kEveryHighBit) != 0; }

// Whether some byte of `word` may be a control byte: below 0x20, or 0x7F.
// Also true for 0x00, which is not one; never false for a word that holds one.
constexpr bool MayHoldControl(uint64_t word) {
  const bool below20 = ((word - kEveryByte * 0x20) & ~word & kEveryHighBit) != 0;
  return below20 || HasZeroByte(word ^ (kEveryByte * 0x7F));
}

// Whether some byte of `word` may be in the escape set: a control byte or
// "$". Never false for a word that holds a byte to escape.
constexpr bool MayNeedEscape(uint64_t word) {
  return MayHoldControl(word) || HasZeroByte(word ^ (kEveryByte * '$'));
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

void PutPadNumber3(uint16_t number, char* digits) {
  char all[5];  // a 16-bit number has at most five digits
  size_t count = 0;
  do {
    all[4 - count++] = static_cast<char>('0' + number % 10);
    number = static_cast<uint16_t>(number / 10);
  } while (number > 0);
  const char* first = all + 5 - count;
  for (size_t i = 0; i < 3; ++i) {
    // Up to three digits are padded on the left; of more, the first three stay.
    digits[i] = count >= 3 ? first[i] : (i < 3 - count ? '0' : first[i - (3 - count)]);
  }
}

std::string PadNumber3(uint16_t number) {
  std::string digits(3, '0');
  PutPadNumber3(number, digits.data());
  return digits;
}

void PutHexByte(uint8_t value, char* digits) {
  digits[0] = kHexAlphabet[value >> 4];
  digits[1] = kHexAlphabet[value & 0x0F];
}

std::string HexByte(uint8_t value) {
  std::string digits(2, '0');
  PutHexByte(value, digits.data());
  return digits;
}

bool ParseHexPair(char first, char second, uint8_t& value) {
  const int high = AnyCaseHexValue(first);
  const int low = AnyCaseHexValue(second);
  if (high < 0 || low < 0) return false;
  value = static_cast<uint8_t>(high * 16 + low);
  return true;
}

namespace {

// Puts `byte`, escaped when it is in the escape set, at `next`; returns
// where the next byte goes.
char* PutEscaped(char* next, char byte) {
  const unsigned char value = static_cast<unsigned char>(byte);
  if (!kEscapeSet[value]) {
    *next = byte;
    return next + 1;
  }
  next[0] = '$';
  next[1] = kHexAlphabet[value >> 4];
  next[2] = kHexAlphabet[value & 0x0F];
  return next + 3;
}

}  // namespace

void AppendEscaped(std::string& out, std::string_view text) {
  // Room for the longest result first, every byte escaped; then the bytes
  // go straight into it and the string is cut back to what was written.
  const size_t start = out.size();
  out.resize(start + 3 * text.size());
  char* next = out.data() + start;
  size_t i = 0;
  // Eight bytes at a time: a word with no byte that may need escaping is
  // copied whole. Most text is plain, and this loop sees every byte of a
  // text form.
  for (; i + 8 <= text.size(); i += 8) {
    uint64_t word = 0;
    std::memcpy(&word, text.data() + i, 8);
    if (!MayNeedEscape(word)) {
      std::memcpy(next, &word, 8);
      next += 8;
      continue;
    }
    for (size_t j = i; j < i + 8; ++j) next = PutEscaped(next, text[j]);
  }
  for (; i < text.size(); ++i) next = PutEscaped(next, text[i]);
  out.resize(static_cast<size_t>(next - out.data()));
}

std::string EscapeText(std::string_view text) {
  std::string result;
  AppendEscaped(result, text);
  return result;
}

size_t FirstControlByte(std::string_view text) {
  const auto isControl = [](char c) { return kEscapeSet[static_cast<unsigned char>(c)] && c != '$'; };
  size_t i = 0;
  // Eight bytes at a time, looking closer only at a word that may hold one.
  for (; i + 8 <= text.size(); i += 8) {
    uint64_t word = 0;
    std::memcpy(&word, text.data() + i, 8);
    if (!MayHoldControl(word)) continue;
    for (size_t j = i; j < i + 8; ++j) {
      if (isControl(text[j])) return j;
    }
  }
  for (; i < text.size(); ++i) {
    if (isControl(text[i])) return i;
  }
  return text.size();
}

size_t AppendUnescaped(std::string& out, std::string_view text) {
  size_t firstControl = text.size();
  size_t copied = 0;  // text[0, copied) stands in `out` already
  size_t i = 0;
  // Looks at the byte at i, and moves i past it, or past the "$" and the two
  // hex digits it decodes; a decoded byte is never looked at again.
  const auto take = [&] {
    uint8_t byte = 0;
    if (text[i] == '$' && i + 2 < text.size() && ParseHexPair(text[i + 1], text[i + 2], byte)) {
      out.append(text.data() + copied, i - copied);
      out += static_cast<char>(byte);
      i += 3;
      copied = i;
      return;
    }
    if (firstControl == text.size() && text[i] != '$' && kEscapeSet[static_cast<unsigned char>(text[i])]) {
      firstControl = i;
    }
    ++i;  // a "$" that escapes nothing stays a "$"
  };
  while (i + 8 <= text.size()) {
    // Eight plain bytes at a time; the bytes of any other word one by one.
    uint64_t word = 0;
    std::memcpy(&word, text.data() + i, 8);
    if (!MayNeedEscape(word)) {
      i += 8;
      continue;
    }
    const size_t end = i + 8;
    while (i < end) take();  // take() moves i on
  }
  while (i < text.size()) take();
  out.append(text.data() + copied, text.size() - copied);
  return firstControl;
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

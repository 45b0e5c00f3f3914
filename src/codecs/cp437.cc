/*
 * Converts between CP437 bytes, Unicode characters and UTF-8 text. One table gives the characters
 * of the upper 128 bytes, and a copy sorted at compile time answers the reverse question; bytes
 * below 0x80 map to themselves both ways. The conversion from UTF-8 and the counting of its
 * sequences both step through a text with the same strict decoder, and both move on by a single
 * byte where it refuses. Results are appended to the caller's string, and findings go into a
 * struct that the caller passes in.
 */
#include "codecs/cp437.h"

#include <algorithm>
#include <array>

#include "codecs/byte_scan.h"
#include "codecs/codecs.h"

namespace {

// The characters of CP437 bytes 0x80 to 0xFF, in order.
constexpr std::array<char32_t, 128> kUpperHalf = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80 Çüéâäàåç
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88 êëèïîìÄÅ
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90 ÉæÆôöòûù
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98 ÿÖÜ¢£¥₧ƒ
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0 áíóúñÑªº
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8 ¿⌐¬½¼¡«»
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0 ░▒▓│┤╡╢╖
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8 ╕╣║╗╝╜╛┐
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0 └┴┬├─┼╞╟
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8 ╚╔╩╦╠═╬╧
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0 ╨╤╥╙╘╒╓╫
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8 ╪┘┌█▄▌▐▀
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0 αßΓπΣσµτ
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8 ΦΘΩδ∞φε∩
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0 ≡±≥≤⌠⌡÷≈
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8 °∙·√ⁿ²■ and no-break space
};

struct Reverse {
  char32_t character;
  uint8_t byte;
};

// The upper half sorted by character, for a binary search.
constexpr std::array<Reverse, 128> SortedByCharacter() {
  std::array<Reverse, 128> sorted{};
  for (size_t i = 0; i < kUpperHalf.size(); ++i) {
    sorted[i] = {kUpperHalf[i], static_cast<uint8_t>(0x80 + i)};
  }
  // The table in byte order is not in character order (0x80 is U+00C7, 0x81 U+00FC, 0x82 U+00E9),
  // and std::lower_bound needs ascending characters.
  std::sort(sorted.begin(), sorted.end(),
            [](const Reverse& a, const Reverse& b) { return a.character < b.character; });
  return sorted;
}

constexpr std::array<Reverse, 128> kByCharacter = SortedByCharacter();

// The cast matters where char is signed: 0xC3 would read as -61 and fail every lead-byte range
// test. `position` must lie inside the text.
uint8_t ByteAt(std::string_view text, size_t position) {
  return static_cast<uint8_t>(text[position]);
}

}  // namespace

char32_t Cp437ToUnicode(uint8_t byte) { return byte < 0x80 ? byte : kUpperHalf[byte - 0x80]; }

// Gives the byte, or -1 when CP437 has no such character; U+00E9 gives 0x82.
int UnicodeToCp437(char32_t character) {
  if (character < 0x80) return static_cast<int>(character);
  auto found = std::lower_bound(kByCharacter.begin(), kByCharacter.end(), character,
                                [](const Reverse& entry, char32_t c) { return entry.character < c; });
  // The search stops at the first entry not below the character, which may be a different one, or
  // the end for anything above U+25A0, so both are tested.
  return found != kByCharacter.end() && found->character == character ? found->byte : -1;
}

// Takes the character as given, without testing for surrogates or values above 0x10FFFF. U+2591
// becomes E2 96 91.
void AppendUtf8(std::string& out, char32_t character) {
  if (character < 0x80) {
    out += static_cast<char>(character);
  } else if (character < 0x800) {
    out += static_cast<char>(0xC0 | (character >> 6));
    out += static_cast<char>(0x80 | (character & 0x3F));
  } else if (character < 0x10000) {
    out += static_cast<char>(0xE0 | (character >> 12));
    out += static_cast<char>(0x80 | ((character >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (character & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (character >> 18));
    out += static_cast<char>(0x80 | ((character >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((character >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (character & 0x3F));
  }
}

// Returns the sequence's length, 1 to 4, or 0 with `character` untouched when no valid sequence
// starts at `position`.
size_t DecodeUtf8(std::string_view text, size_t position, char32_t& character) {
  if (position >= text.size()) return 0;
  const uint8_t lead = ByteAt(text, position);
  size_t length = 0;
  char32_t value = 0;
  char32_t smallest = 0;  // the least value of that length: below it, an overlong form
  if (lead < 0x80) {
    character = lead;
    return 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, value = lead & 0x1F, smallest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, value = lead & 0x0F, smallest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, value = lead & 0x07, smallest = 0x10000;
  } else {
    return 0;  // a continuation byte, or a lead that no valid sequence has
  }
  // A sequence cut off by the end of the text is refused before its missing bytes are read.
  if (text.size() - position < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    const uint8_t next = ByteAt(text, position + i);
    if ((next & 0xC0) != 0x80) return 0;
    value = (value << 6) | (next & 0x3F);
  }
  // The lead byte alone cannot rule these out: E0 80 80 would give 0, F4 90 80 80 would give
  // 0x110000, and ED A0 80 the surrogate 0xD800.
  if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  character = value;
  return length;
}

bool IsValidUtf8(std::string_view text) {
  Utf8Count count;
  CountUtf8(text, count);
  return count.invalid == 0;
}

void Utf8ToCp437(std::string_view text, std::string& out, Utf8Faults& faults) {
  const size_t start = out.size();
  size_t position = 0;
  while (position < text.size()) {
    const uint8_t byte = ByteAt(text, position);
    if (byte < 0x80) {
      out += static_cast<char>(byte);
      ++position;
      continue;
    }
    char32_t character = 0;
    const size_t length = DecodeUtf8(text, position, character);
    const int cp437 = length == 0 ? -1 : UnicodeToCp437(character);
    if (cp437 < 0) {
      if (length > 0 && character == 0xFFFD) ++faults.replacements;
      // Only the first fault is kept, at its offset in what this call appended. The whole struct
      // is assigned, so the running count of replacements is passed through to survive.
      if (!faults.found) faults = {true, {out.size() - start, length == 0, byte, length == 0 ? 0 : character}, faults.replacements};
    }
    // Each step appends exactly one byte: the CP437 byte, an undecodable byte as it stands, or "?"
    // for a valid character that CP437 lacks, such as U+20AC.
    out += cp437 >= 0 ? static_cast<char>(cp437) : length == 0 ? static_cast<char>(byte) : '?';
    position += length == 0 ? 1 : length;
  }
}

void Cp437ToUtf8(std::string_view text, std::string& out) {
  for (char byte : text) AppendUtf8(out, Cp437ToUnicode(static_cast<uint8_t>(byte)));
}

std::string QuoteCharacters(std::string_view text, size_t longest) {
  // What QuoteText adds, the quotes and the "$XX" of control bytes, is
  // ASCII, which CP437 and UTF-8 write alike.
  std::string quoted;
  // The cut is made while one byte is still one character, so `longest` counts characters and no
  // UTF-8 sequence is split.
  Cp437ToUtf8(QuoteText(text, longest), quoted);
  return quoted;
}

// Adds to the counts already in `count` and does not reset them.
void CountUtf8(std::string_view text, Utf8Count& count) {
  size_t position = 0;
  while (position < text.size()) {
    // This test also ensures progress, since the scan then passes over at least one byte.
    if (static_cast<uint8_t>(text[position]) < 0x80) {
      // ASCII, the most of any text form, passed over a block at a time.
      position += FirstHighByte(text.data() + position, text.size() - position);
      continue;
    }
    char32_t character = 0;
    const size_t length = DecodeUtf8(text, position, character);
    if (length == 0) {
      ++count.invalid;
      // 0xB0 has the form of a continuation byte and can never lead a sequence, so a filler left
      // raw in CP437 lands here, counted as invalid too.
      if (text[position] == kFillerChar) ++count.fillers;
      ++position;
    } else {
      ++count.multibyte;
      position += length;
    }
  }
}

std::string CodePointText(char32_t character) {
  std::string text = "U+";
  // Starts at the highest digit: four digits up to U+FFFF ("U+00E9"), six above it ("U+01F600").
  for (int shift = character > 0xFFFF ? 20 : 12; shift >= 0; shift -= 4) text += kHexDigits[(character >> shift) & 0xF];
  return text;
}

#include "formats/misencoding.h"

#include <cstdint>

#include "codecs/byte_scan.h"
#include "codecs/codecs.h"
#include "codecs/cp437.h"

namespace {

uint8_t ByteAt(std::string_view text, size_t index) { return static_cast<uint8_t>(text[index]); }

// Whether CP437 byte `byte` is a letter of the Latin alphabets: ASCII's,
// the accented letters 0x80-0x9A and 0xA0-0xA5, and ß. CP437's Greek
// letters are not counted: between Latin letters they are a misread byte.
bool IsLatinLetter(uint8_t byte) {
  return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= 0x80 && byte <= 0x9A) ||
         (byte >= 0xA0 && byte <= 0xA5) || byte == 0xE1;
}

bool IsBlank(uint8_t byte) { return byte == ' '; }

// The letter that Latin-1 and Windows-1252 have at `byte` where CP437 has
// no Latin letter there, or 0.
char32_t AnsiLetter(uint8_t byte) {
  if (IsLatinLetter(byte)) return 0;
  if (byte == 0x9C) return 0x0153;  // œ
  if (byte == 0x9E) return 0x017E;  // ž
  if (byte == 0xAA || byte == 0xB5 || byte == 0xBA) return byte;  // ª µ º
  if (byte >= 0xC0 && byte != 0xD7 && byte != 0xF7) return byte;  // À-ÿ but × and ÷
  return 0;
}

// Whether the byte at `index` is a Latin letter; false beyond the text.
bool LetterAt(std::string_view text, size_t index) { return index < text.size() && IsLatinLetter(ByteAt(text, index)); }

// ` ("Æ")`: how CP437 shows the bytes.
std::string Shown(std::string_view bytes) { return " (" + QuoteCharacters(bytes) + ")"; }

// "$C3 $BC": the bytes in hex.
std::string HexBytes(std::string_view bytes) {
  std::string text;
  for (char byte : bytes) {
    if (!text.empty()) text += ' ';
    text += '$' + HexByte(static_cast<uint8_t>(byte));
  }
  return text;
}

// "ü (CP437's ü is $81)" or "’ (CP437 has no ’)".
std::string MeantCharacter(char32_t character) {
  std::string text;
  AppendUtf8(text, character);
  const int byte = UnicodeToCp437(character);
  std::string note = " (CP437 has no ";
  if (byte >= 0) {
    note = " (CP437's ";
    AppendUtf8(note, character);
    return text + note + " is $" + HexByte(static_cast<uint8_t>(byte)) + ")";
  }
  AppendUtf8(note, character);
  return text + note + ")";
}

// Tells of the `length` bytes at `index` of `text`, which are `character`
// in `encoding`, typed between two letters as `typedAs`.
bool Found(std::string_view text, size_t index, size_t length, char32_t character, std::string_view encoding,
           std::string_view typedAs, Misencoding& found) {
  const std::string_view bytes = text.substr(index, length);
  found.index = index;
  found.message = (length > 1 ? "the bytes " : "byte ") + HexBytes(bytes) + " between letters" + Shown(bytes) +
                  (length > 1 ? " are " : " is ");
  AppendUtf8(found.message, character);
  found.message.append(" in ").append(encoding).append("; did you mean ").append(MeantCharacter(character));
  found.message.append("? the line was typed ").append(typedAs).append(" into a CP437 file");
  return true;
}

// A character typed as UTF-8 between two letters.
bool Utf8Between(std::string_view text, size_t index, Misencoding& found) {
  char32_t character = 0;
  const size_t length = DecodeUtf8(text, index, character);
  if (length < 2 || index == 0 || !LetterAt(text, index - 1) || !LetterAt(text, index + length)) return false;
  return Found(text, index, length, character, "UTF-8", "as UTF-8", found);
}

// A Latin-1 or Windows-1252 letter between two letters.
bool AnsiLetterBetween(std::string_view text, size_t index, Misencoding& found) {
  const char32_t letter = AnsiLetter(ByteAt(text, index));
  if (letter == 0 || index == 0 || !LetterAt(text, index - 1) || !LetterAt(text, index + 1)) return false;
  return Found(text, index, 1, letter, "Latin-1 and Windows-1252", "in Latin-1 or Windows-1252", found);
}

// Whether a 0x94, Windows-1252's closing quote, stands after `from` at the
// end of a word.
bool ClosingQuoteAfter(std::string_view text, size_t from) {
  for (size_t close = text.find('\x94', from); close != std::string_view::npos; close = text.find('\x94', close + 1)) {
    if (!LetterAt(text, close + 1)) return true;
  }
  return false;
}

// Windows-1252's punctuation where CP437 has letters: ’ (0x92) after a
// letter and before a small one, “ (0x93) opening a word with a ” (0x94)
// ending one later, and the no-break space (0xA0) before ":" or ";",
// inside guillemets or between digits.
bool AnsiPunctuation(std::string_view text, size_t index, Misencoding& found) {
  const uint8_t byte = ByteAt(text, index);
  const uint8_t before = index > 0 ? ByteAt(text, index - 1) : ' ';
  const uint8_t after = index + 1 < text.size() ? ByteAt(text, index + 1) : ' ';
  std::string_view what;  // what the bytes are in Windows-1252
  std::string_view instead;
  if (byte == 0x92 && IsLatinLetter(before) && after >= 'a' && after <= 'z') {
    what = "byte $92 (\"\xC3\x86\") is \xE2\x80\x99";
    instead = "'";
  } else if (byte == 0x93 && IsBlank(before) && !IsBlank(after) && ClosingQuoteAfter(text, index + 1)) {
    what = "bytes $93 and $94 (\"\xC3\xB4\", \"\xC3\xB6\") are \xE2\x80\x9C and \xE2\x80\x9D";
    instead = "\"";
  } else if (byte == 0xA0 && (after == ':' || after == ';' || after == 0xAF || before == 0xAE ||
                              (before >= '0' && before <= '9' && after >= '0' && after <= '9'))) {
    what = "byte $A0 (\"\xC3\xA1\") is a no-break space";
    instead = "a blank";
  } else {
    return false;
  }
  found.index = index;
  // Appended piece by piece: GCC 12 takes `std::string + ...` here for an
  // overlapping copy (-Wrestrict), wrongly.
  found.message.assign(what);
  found.message.append(" in Windows-1252; the line was typed in Windows-1252 (ANSI) into a CP437 file: write ");
  found.message.append(instead).append(" instead");
  return true;
}

}  // namespace

bool FindMisencoding(std::string_view text, size_t highByte, Misencoding& found) {
  for (size_t index = highByte; index < text.size();) {
    // Most of these stand after a letter; a run of box characters, none.
    const uint8_t byte = ByteAt(text, index);
    const bool afterLetter = index > 0 && IsLatinLetter(ByteAt(text, index - 1));
    if ((afterLetter && (Utf8Between(text, index, found) || AnsiLetterBetween(text, index, found))) ||
        ((byte == 0x92 || byte == 0x93 || byte == 0xA0) && AnsiPunctuation(text, index, found))) {
      return true;
    }
    ++index;
    index += FirstHighByte(text.data() + index, text.size() - index);
  }
  return false;
}

#include "formats/prompt_line.h"

#include <algorithm>
#include <utility>

#include "codecs/byte_scan.h"
#include "codecs/codecs.h"
#include "codecs/cp437.h"
#include "formats/hot_keys.h"
#include "formats/language_file.h"
#include "formats/misencoding.h"
#include "formats/prompt_record.h"
#include "formats/text_form.h"

namespace {

// How much of a line a message quotes at most.
constexpr size_t kLongestQuote = 40;

// The keys column of a prompt without keys.
constexpr std::string_view kNoKeysColumn = "0:\xB0\xB0\xB0\xB0\xB0\xB0";
static_assert(kNoKeysColumn.size() == kKeysColumnWidth && kNoKeysColumn[2] == kFillerChar);

// The names of the control bytes, for a message that names one.
constexpr std::string_view kControlNames[32] = {
    "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "TAB", "LF",
    "VT",  "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
    "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};

// "ESC, $1B": the name and the escaped form of a control byte.
std::string ControlName(char byte) {
  const unsigned char value = static_cast<unsigned char>(byte);
  std::string name(value == 0x7F ? "DEL" : kControlNames[value]);
  return name + ", $" + HexByte(value);
}

// "1 key" or "3 keys".
std::string Keys(int count) { return FormatDecimal(count) + (count == 1 ? " key" : " keys"); }

std::string Quote(std::string_view text) { return QuoteCharacters(text, kLongestQuote); }

// The keys column of a record, before escaping: the key count, ":", the
// keys and filler, cut to kKeysColumnWidth; written at `out`, returns the end.
char* PutKeysColumn(char* out, uint16_t number, std::string_view record, const PromptRecord& prompt) {
  const int expected = ExpectedKeys(number);
  std::string_view keys = prompt.keys;
  int count = prompt.separated ? static_cast<int>(keys.size()) : -1;
  std::string placeholder;
  if (record.size() == 2 && expected > 0) {
    // A bare keyed record: placeholders stand in for the keys it lacks.
    placeholder = PlaceholderKeys(expected);
    keys = std::string_view(placeholder).substr(0, placeholder.size() - 1);  // without its blank
    count = expected;
  }
  char column[kKeysColumnWidth + 16];
  char* end = column;
  if (count < 0) {
    *end++ = '-';
    *end++ = '1';
  } else {
    end = PutPaddedDecimal(end, static_cast<uint32_t>(count), 1);
  }
  *end++ = ':';
  end = std::copy_n(keys.data(), std::min(keys.size(), kKeysColumnWidth), end);
  std::fill_n(end, 6, kFillerChar);
  return PutEscapedText(out, std::string_view(column, kKeysColumnWidth));
}

// The number column of prompt `number`, or its value read; invalid when
// the column does not hold a number.
ParsedInteger ParseNumberColumn(std::string_view column) {
  // The common three digits, read at once.
  if (column.size() == 3 && column[0] >= '0' && column[0] <= '9' && column[1] >= '0' && column[1] <= '9' &&
      column[2] >= '0' && column[2] <= '9') {
    return {true, (column[0] - '0') * 100 + (column[1] - '0') * 10 + (column[2] - '0')};
  }
  return ParseInteger(column);
}

// The first word of `line` (up to a blank), as a message quotes what it
// found instead of a number.
std::string_view FirstWord(std::string_view line) {
  const size_t blank = line.find(' ');
  return line.substr(0, blank == std::string_view::npos ? line.size() : blank);
}

bool Fail(LineFinding& error, size_t index, std::string message) {
  error.column = static_cast<uint32_t>(index + 1);
  error.message = std::move(message);
  return false;
}

// The first three digits of a number from 100 up (1000 gives "100"), as a
// column of three digits would have cut it.
std::string FirstThreeDigits(uint32_t number) {
  while (number > 999) number /= 10;
  return PaddedDecimal(number, 3);
}

std::string PromptName(uint16_t promptNumber) { return "prompt " + FormatDecimal(promptNumber); }

// Why the number column of `line` does not hold `promptNumber`: the line
// is empty, its column holds no number, or another one. Kept apart from
// CheckNumber, which runs for every line, since only a faulty line needs it.
[[gnu::noinline]] bool NumberFault(uint16_t promptNumber, std::string_view line, const ParsedInteger& number,
                                   LineFinding& error) {
  const std::string expected = "expected " + PromptName(promptNumber);
  if (line.empty()) {
    return Fail(error, 0, expected + ", found an empty line (empty lines may only follow the last prompt)");
  }
  const size_t width = NumberColumnWidth(promptNumber);
  if (!number.valid) {
    // A word longer than the column shows what the line is; a shorter one
    // is shown with the column's blanks, which may be what is wrong.
    const std::string_view word = FirstWord(line);
    const std::string_view column = line.substr(0, width);
    const std::string hint = promptNumber > 999 && word == FirstThreeDigits(promptNumber)
                                 ? " (prompt numbers from 1000 up take all their digits)"
                                 : "";
    return Fail(error, 0,
                expected + " in columns 1 to " + FormatDecimal(width) + ", found " +
                    Quote(word.size() > width ? word : column) + hint);
  }
  const uint16_t found = static_cast<uint16_t>(number.value);
  return Fail(error, 0,
              expected + ", found " + FormatDecimal(found) +
                  (found > promptNumber ? " (a line deleted or moved?)" : " (a line repeated or moved?)"));
}

// The prompt that a line whose number column does not hold `promptNumber`
// stands for, so that the reading goes on from it: the number of its first
// word; `promptNumber` itself where that word holds it with a fault of the
// column (a blank after it), or holds its first three digits (a number from
// 1000 up written in three); 0 where the line begins with no number.
[[gnu::noinline]] uint32_t ResumeNumber(uint16_t promptNumber, std::string_view line) {
  const size_t start = line.find_first_not_of(' ');
  if (start == std::string_view::npos) return 0;
  const std::string_view word = FirstWord(line.substr(start));
  const ParsedInteger number = ParseInteger(word);
  if (!number.valid) return 0;
  const uint16_t found = static_cast<uint16_t>(number.value);
  if (found == promptNumber || (promptNumber > 999 && word == FirstThreeDigits(promptNumber))) return promptNumber;
  return found;
}

// The number column: false unless it holds `promptNumber`, read as a
// 16-bit number, its value modulo 65536, as the readers of the format read
// this column.
bool CheckNumber(uint16_t promptNumber, std::string_view line, LineFinding& error) {
  const ParsedInteger number = line.empty() ? ParsedInteger{} : ParseNumberColumn(line.substr(0, NumberColumnWidth(promptNumber)));
  if (number.valid && static_cast<uint16_t>(number.value) == promptNumber) return true;
  return NumberFault(promptNumber, line, number, error);
}

// Why the colour at `colourAt` is not two hex digits.
[[gnu::noinline]] bool ColourFault(uint16_t promptNumber, std::string_view line, size_t colourAt,
                                   LineFinding& error) {
  if (line.size() < colourAt + 2) {
    return Fail(error, line.size() < colourAt ? line.size() : colourAt,
                PromptName(promptNumber) + ": the line ends before its colour, two hex digits at columns " +
                    FormatDecimal(colourAt + 1) + " and " + FormatDecimal(colourAt + 2));
  }
  return Fail(error, colourAt,
              PromptName(promptNumber) + ": expected the colour as two hex digits, found " +
                  Quote(line.substr(colourAt, 2)));
}

// The colour's two digits, at `colourAt`.
bool ParseColour(uint16_t promptNumber, std::string_view line, size_t colourAt, uint8_t& colour,
                 LineFinding& error) {
  if (line.size() >= colourAt + 2 && ParseHexPair(line[colourAt], line[colourAt + 1], colour)) return true;
  return ColourFault(promptNumber, line, colourAt, error);
}

// Where the keys of a keyed line end, from the keys column on: `keysText`
// up to its ": " (or up to a final ":", whose blank an editor stripped),
// and where the text begins.
bool FindKeysEnd(uint16_t promptNumber, std::string_view line, size_t keysAt, std::string_view& keysText,
                 size_t& textAt, LineFinding& error) {
  const std::string_view region = line.substr(keysAt);
  const size_t end = region.find(": ");
  if (end != std::string_view::npos) {
    keysText = region.substr(0, end);
    textAt = keysAt + end + 2;
    return true;
  }
  if (region.back() == ':') {
    keysText = region.substr(0, region.size() - 1);
    textAt = line.size();
    return true;
  }
  const size_t colon = region.find(':');
  std::string hint;
  if (colon != std::string_view::npos) {
    hint = " (a blank missing after the colon at column " + FormatDecimal(keysAt + colon + 1) + "?)";
  }
  return Fail(error, keysAt, PromptName(promptNumber) + ": the keys column does not end in \": \"" + hint);
}

// The keys of a keyed line (filler and blanks dropped), from the keys
// column on, put into the record at `end` with the blank after them; false
// when the keys column has no end or holds what no key can be.
bool ParseKeyed(uint16_t promptNumber, int keyCount, std::string_view line, size_t keysAt,
                PromptLine& parsed, char*& end, size_t& textAt) {
  if (line.size() <= keysAt) {
    return Fail(parsed.error, keysAt, PromptName(promptNumber) + " takes " + Keys(keyCount) + ": the line ends before them");
  }
  std::string_view keysText;
  if (!FindKeysEnd(promptNumber, line, keysAt, keysText, textAt, parsed.error)) return false;
  const size_t control = FirstControlByte(keysText);
  if (control < keysText.size()) {
    return Fail(parsed.error, keysAt + control,
                PromptName(promptNumber) + ": a raw control byte (" + ControlName(keysText[control]) +
                    ") among the keys; write it as $" + HexByte(static_cast<uint8_t>(keysText[control])));
  }
  std::string& keys = parsed.keys;
  keys.clear();
  (void)AppendUnescaped(keys, keysText);  // its control bytes were looked for above
  // Neither the filler nor a blank can be a key.
  keys.erase(std::remove_if(keys.begin(), keys.end(), [](char key) { return key == kFillerChar || key == ' '; }),
             keys.end());
  if (keys.size() != static_cast<size_t>(keyCount)) {
    const std::string found = keys.empty() ? "none" : FormatDecimal(keys.size()) + " (" + Quote(EscapeText(keys)) + ")";
    const std::string hint = keys.find(':') != std::string::npos ? " (a blank missing after the keys column's colon?)" : "";
    return Fail(parsed.error, keysAt, PromptName(promptNumber) + " takes " + Keys(keyCount) + ", found " + found + hint);
  }
  end = std::copy(keys.begin(), keys.end(), end);
  *end++ = kKeySeparator;
  return true;
}

// Why the ": " after the keys column at `separator` is not where it belongs.
[[gnu::noinline]] bool KeylessFault(uint16_t promptNumber, std::string_view line, size_t separator,
                                    LineFinding& error) {
  return Fail(error, separator,
              PromptName(promptNumber) + " takes no keys: expected \": \" at columns " + FormatDecimal(separator + 1) +
                  " and " + FormatDecimal(separator + 2) + ", found " + Quote(line.substr(separator, 2)) +
                  " (the columns shifted: a filler dropped or added, or a character of more than one byte?)");
}

// Where the text of a line without keys begins, after its keys column;
// false when the ": " after the keys column is not where it belongs.
bool ParseKeyless(uint16_t promptNumber, std::string_view line, size_t keysAt, size_t& textAt,
                  LineFinding& error) {
  const size_t separator = keysAt + kKeysColumnWidth;
  textAt = std::min(separator + 2, line.size());
  // A line that ends before its text has an empty one, whatever its keys
  // column holds; one that ends in the ":" has lost the blank after it.
  if (line.size() <= separator ||
      (line[separator] == ':' && (line.size() == separator + 1 || line[separator + 1] == ' '))) {
    return true;
  }
  return KeylessFault(promptNumber, line, separator, error);
}

// The keys column of a keyed line: the figure of its key count, then keys,
// put into the record at `end`.
bool ParseKeysColumn(uint16_t promptNumber, int keyCount, std::string_view line, size_t keysAt,
                     PromptLine& parsed, char*& end, size_t& textAt) {
  if (keyCount == 0) return ParseKeyless(promptNumber, line, keysAt, textAt, parsed.error);
  if (line.size() <= keysAt) {
    return Fail(parsed.error, line.size(),
                PromptName(promptNumber) + " takes " + Keys(keyCount) + ": the line ends before its key count");
  }
  if (line[keysAt] != static_cast<char>('0' + keyCount)) {
    return Fail(parsed.error, keysAt,
                PromptName(promptNumber) + " takes " + Keys(keyCount) + ": expected the figure " +
                    FormatDecimal(keyCount) + ", found " + Quote(line.substr(keysAt, 1)));
  }
  // The colon after the figure is not examined; the keys follow it.
  return ParseKeyed(promptNumber, keyCount, line, keysAt + 2, parsed, end, textAt);
}

void Warn(PromptLine& parsed, size_t column, std::string message) {
  parsed.warned = true;
  parsed.warning.column = static_cast<uint32_t>(column + 1);
  parsed.warning.message = std::move(message);
}

// The warning for a raw control byte in the text, at `control` of it.
[[gnu::noinline]] void WarnOfControlByte(uint16_t promptNumber, std::string_view text, size_t textAt,
                                         size_t control, PromptLine& parsed) {
  Warn(parsed, textAt + control,
       PromptName(promptNumber) + ": a raw control byte (" + ControlName(text[control]) +
           ") in the text is kept as it stands; write it as $" + HexByte(static_cast<uint8_t>(text[control])) +
           " to make it visible");
}

// Whether the rest of a text, from `from`, is blanks alone, written as they
// are or as "$20".
bool OnlyBlanksFrom(std::string_view text, size_t from) {
  for (size_t at = from; at < text.size(); ++at) {
    if (text[at] == ' ') continue;
    if (text.compare(at, 3, "$20") != 0) return false;
    at += 2;
  }
  return true;
}

// Whether the escape at `at` of `text`, standing for `byte`, is one that
// Decompile never writes and that is more likely a "$" meant as itself: a
// printable byte other than "$" ("$25" gives "%"; Decompile writes such
// bytes as they are), but for the blanks that end a text ("Name:$20"), or
// one of the control bytes $10 to $19 after a blank and before a digit, a
// ".", a ",", a blank or the end ("$10 per month", "$19.95").
bool LooksLikeADollar(std::string_view text, size_t at, uint8_t byte) {
  const size_t next = at + 3;
  if (!IsControlByte(byte)) return byte != '$' && (byte != ' ' || !OnlyBlanksFrom(text, next));
  if (byte < 0x10 || byte > 0x19 || (at > 0 && text[at - 1] != ' ')) return false;
  return next == text.size() || (text[next] >= '0' && text[next] <= '9') || text[next] == '.' ||
         text[next] == ',' || text[next] == ' ';
}

// The first escape of `text` that LooksLikeADollar, from the escape at
// `from` on, or `text`'s size. The escapes are found as UnescapeText finds
// them, left to right.
size_t FirstDollarLikeEscape(std::string_view text, size_t from) {
  for (size_t at = from; at != std::string_view::npos && at + 2 < text.size(); at = text.find('$', at)) {
    uint8_t byte = 0;
    if (!ParseHexPair(text[at + 1], text[at + 2], byte)) {
      ++at;
      continue;
    }
    if (LooksLikeADollar(text, at, byte)) return at;
    at += 3;
  }
  return text.size();
}

// The warning for an escape that FirstDollarLikeEscape found at `at` of the text.
[[gnu::noinline]] void WarnOfEscape(uint16_t promptNumber, std::string_view text, size_t textAt, size_t at,
                                    PromptLine& parsed) {
  uint8_t byte = 0;
  (void)ParseHexPair(text[at + 1], text[at + 2], byte);  // FirstDollarLikeEscape found two hex digits
  const std::string escape(text.substr(at, 3));
  const std::string gives = IsControlByte(byte) ? "the control byte " + ControlName(static_cast<char>(byte))
                                                : QuoteCharacters(std::string(1, static_cast<char>(byte)));
  Warn(parsed, textAt + at,
       PromptName(promptNumber) + ": " + escape + " gives " + gives +
           ", not a dollar sign and two characters; write $24 for a literal $ (\"$24" + escape.substr(1) + "\")");
}

// The one warning a text may give, that of the leftmost place: a raw
// control byte, an escape that looks like a dollar sign, or a character
// likely typed in another encoding; `found` tells where PutUnescapedText
// saw a control byte, the first escape and any byte of 0x80 or above, so
// that a text without them is not looked at again.
void WarnOfText(uint16_t promptNumber, std::string_view text, size_t textAt, const UnescapeFindings& found,
                PromptLine& parsed) {
  if (!found.highBytes && found.firstEscape == text.size() && found.firstControl == text.size()) return;
  size_t first = found.firstControl;
  const size_t escape = found.firstEscape == text.size()
                            ? text.size()
                            : FirstDollarLikeEscape(text, found.firstEscape);
  if (escape < first) first = escape;
  Misencoding misencoding;
  if (found.highBytes && FindMisencoding(text, FirstHighByte(text.data(), text.size()), misencoding) &&
      misencoding.index < first) {
    Warn(parsed, textAt + misencoding.index, PromptName(promptNumber) + ": " + misencoding.message);
  } else if (first == text.size()) {
    return;
  } else if (first == found.firstControl) {
    WarnOfControlByte(promptNumber, text, textAt, first, parsed);
  } else {
    WarnOfEscape(promptNumber, text, textAt, escape, parsed);
  }
}

// The refusal of a text of a prompt without keys that ends in the
// KeyMarker, from `text` at `textAt`: the board would read the record as
// keyed, its first word as keys.
[[gnu::noinline]] bool EndsInKeyMarker(uint16_t promptNumber, std::string_view text, size_t textAt,
                                       LineFinding& error) {
  const bool raw = text.back() == kKeyMarker;
  const size_t at = raw ? text.size() - 1 : text.size() - 3;  // a raw 0xFF, or "$FF"
  return Fail(error, textAt + at,
              PromptName(promptNumber) + " takes no keys, but its text ends in byte $FF" +
                  (raw ? std::string(" (a no-break space)") : std::string()) +
                  ", which the board reads as the mark of a prompt with keys, taking its first word for them; "
                  "write a plain blank, $20, instead");
}

// The refusal of a record over 255 bytes: what its bytes are (the text's
// counted unescaped, "$0D" as one), and by how many to shorten the text.
[[gnu::noinline]] bool RecordTooLong(uint16_t promptNumber, int keyCount, size_t size, size_t textAt,
                                     LineFinding& error) {
  const size_t keys = static_cast<size_t>(keyCount);
  const std::string parts = keyCount > 0 ? "colour 1, keys " + FormatDecimal(keys) + ", blank 1, text " +
                                               FormatDecimal(size - keys - 3) + ", key marker 1"
                                         : "colour 1, text " + FormatDecimal(size - 1);
  const size_t over = size - kLongestRecord;
  return Fail(error, textAt,
              PromptName(promptNumber) + " holds " + FormatDecimal(size) + " bytes (" + parts +
                  "); a prompt may hold 255 at most: shorten the text by " + FormatDecimal(over) +
                  (over == 1 ? " byte" : " bytes"));
}

}  // namespace

size_t NumberColumnWidth(uint16_t number) {
  size_t digits = 3;
  for (uint32_t bound = 1000; number >= bound && bound <= 10000; bound *= 10) ++digits;
  return digits;
}

char* PutPromptLine(char* out, uint16_t number, std::string_view record) {
  const PromptRecord prompt = ReadPromptRecord(record);
  out = PutPaddedDecimal(out, number, 3);
  *out++ = ' ';
  out = PutHexByte(out, prompt.colour);
  *out++ = ' ';
  if (prompt.keyed) {
    out = PutKeysColumn(out, number, record, prompt);
  } else {
    out = std::copy(kNoKeysColumn.begin(), kNoKeysColumn.end(), out);
  }
  *out++ = ':';
  *out++ = ' ';
  // A bare keyed record's placeholders come with no text.
  const std::string_view text = prompt.keyed && record.size() == 2 ? std::string_view() : prompt.text;
  out = PutEscapedText(out, text);
  if (!text.empty() && text.back() == ' ') {
    out[-1] = '$';  // the last blank, written so that no editor strips it
    *out++ = '2';
    *out++ = '0';
  }
  return out;
}

void AppendPromptLine(std::string& out, uint16_t number, std::string_view record) {
  const size_t start = out.size();
  out.resize(start + PromptLineRoom(record.size()));
  char* end = PutPromptLine(out.data() + start, number, record);
  out.resize(static_cast<size_t>(end - out.data()));
}

LineFinding OverlongLineFinding() {
  return {static_cast<uint32_t>(kLongestTextLine + 1),
          "the line is longer than " + FormatDecimal(kLongestTextLine) + " characters"};
}

bool ParseLinesLine(std::string_view line, uint16_t& promptCount, LineFinding& error) {
  constexpr std::string_view kExpected = "expected \"LINES=\" and the number of prompts, found ";
  if (line.empty()) return Fail(error, 0, std::string(kExpected) + "an empty line");
  if (UpperCase(line.substr(0, 6)) != "LINES=") return Fail(error, 0, std::string(kExpected) + Quote(line));
  const ParsedInteger count = ParseInteger(line.substr(6));
  constexpr std::string_view kRange = "LINES= takes the number of prompts, from 0 to 65535, found ";
  if (!count.valid) return Fail(error, 6, std::string(kRange) + Quote(line.substr(6)));
  if (count.value < 0 || count.value > 65535) return Fail(error, 6, std::string(kRange) + FormatDecimal(count.value));
  promptCount = static_cast<uint16_t>(count.value);
  return true;
}

bool ParsePromptLine(uint16_t promptNumber, std::string_view line, PromptLine& parsed) {
  parsed.record = {};
  parsed.warned = false;
  parsed.resume = promptNumber;
  // The record's room holds the record of a line up to this long.
  if (line.size() > kLongestTextLine) {
    parsed.error = OverlongLineFinding();
    parsed.resume = ResumeNumber(promptNumber, line);
    return false;
  }
  if (!CheckNumber(promptNumber, line, parsed.error)) {
    parsed.resume = ResumeNumber(promptNumber, line);
    return false;
  }
  // The colour's two digits stand after the number and one blank.
  const size_t colourAt = NumberColumnWidth(promptNumber) + 1;
  uint8_t colour = 0;
  if (!ParseColour(promptNumber, line, colourAt, colour, parsed.error)) return false;
  char* const record = parsed.bytes.data();
  char* end = record;
  *end++ = static_cast<char>(colour);
  const int keyCount = ExpectedKeys(promptNumber);
  size_t textAt = 0;
  // The keys column stands after the colour and one blank.
  if (!ParseKeysColumn(promptNumber, keyCount, line, colourAt + 3, parsed, end, textAt)) return false;
  const std::string_view text = line.substr(textAt);
  UnescapeFindings found;
  char* const textStart = end;
  end = PutUnescapedText(end, text, found);
  if (keyCount == 0 && end != textStart && end[-1] == kKeyMarker) {
    return EndsInKeyMarker(promptNumber, text, textAt, parsed.error);
  }
  if (keyCount > 0) *end++ = kKeyMarker;
  const size_t size = static_cast<size_t>(end - record);
  if (size > kLongestRecord) return RecordTooLong(promptNumber, keyCount, size, textAt, parsed.error);
  WarnOfText(promptNumber, text, textAt, found, parsed);
  parsed.record = std::string_view(record, size);
  return true;
}

// One line of the text form to one record, or the reason it cannot be.
#include "codecs/codecs.h"
#include "convert/convert.h"
#include "formats/hot_keys.h"
#include "formats/language_file.h"
#include "formats/text_form.h"

namespace {

// How much of a line a message quotes at most.
constexpr size_t kLongestQuote = 40;
// The width of the keys column as Decompile writes it: the count, ":",
// and six keys or filler.
constexpr size_t kKeysColumnWidth = 8;

// The names of the control bytes, for a warning that names one.
constexpr std::string_view kControlNames[32] = {
    "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "TAB", "LF",
    "VT",  "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
    "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};

bool IsRawControl(char byte) {
  const unsigned char value = static_cast<unsigned char>(byte);
  return (value >= 0x01 && value <= 0x1F) || value == 0x7F;
}

// "ESC, $1B": the name and the escaped form of a control byte.
std::string ControlName(char byte) {
  const unsigned char value = static_cast<unsigned char>(byte);
  std::string name(value == 0x7F ? "DEL" : kControlNames[value]);
  return name + ", $" + HexByte(value);
}

std::string Number(uint32_t value) { return FormatDecimal(static_cast<int32_t>(value)); }

// "1 key" or "3 keys".
std::string Keys(int count) { return Number(static_cast<uint32_t>(count)) + (count == 1 ? " key" : " keys"); }

// ParseInteger of a number column, the common three digits read at once.
ParsedInteger ParseNumberColumn(std::string_view column) {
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

// The keys (filler and blanks dropped) and the text of a keyed line, from
// the keys column on; false when the keys column has no end or holds what
// no key can be.
bool ParseKeyed(uint16_t promptNumber, int keyCount, std::string_view line, size_t keysAt,
                PromptLine& parsed, std::string_view& text, size_t& textAt) {
  const auto prompt = [promptNumber] { return "prompt " + Number(promptNumber); };
  if (line.size() <= keysAt) {
    return Fail(parsed.error, keysAt, prompt() + " takes " + Keys(keyCount) + ": the line ends before them");
  }
  const std::string_view region = line.substr(keysAt);
  const size_t end = region.find(": ");
  std::string_view keysText;
  if (end != std::string_view::npos) {
    keysText = region.substr(0, end);
    textAt = keysAt + end + 2;
  } else if (region.back() == ':') {
    keysText = region.substr(0, region.size() - 1);  // ": " with its blank stripped
    textAt = line.size();
  } else {
    const size_t colon = region.find(':');
    std::string hint;
    if (colon != std::string_view::npos) {
      hint = " (a blank missing after the colon at column " + Number(static_cast<uint32_t>(keysAt + colon + 1)) + "?)";
    }
    return Fail(parsed.error, keysAt, prompt() + ": the keys column does not end in \": \"" + hint);
  }
  text = line.substr(textAt);
  const size_t control = FirstControlByte(keysText);
  if (control < keysText.size()) {
    return Fail(parsed.error, keysAt + control,
                prompt() + ": a raw control byte (" + ControlName(keysText[control]) +
                    ") among the keys; write it as $" + HexByte(static_cast<uint8_t>(keysText[control])));
  }
  std::string keys;
  for (char key : UnescapeText(keysText)) {
    if (key != kFillerChar && key != ' ') keys += key;  // neither can be a key
  }
  if (keys.size() != static_cast<size_t>(keyCount)) {
    const std::string found = keys.empty() ? "none" : Number(static_cast<uint32_t>(keys.size())) + " (" + QuoteText(EscapeText(keys)) + ")";
    const std::string hint = keys.find(':') != std::string::npos ? " (a blank missing after the keys column's colon?)" : "";
    return Fail(parsed.error, keysAt, prompt() + " takes " + Keys(keyCount) + ", found " + found + hint);
  }
  parsed.record += keys;
  parsed.record += ' ';
  return true;
}

// The text of a line without keys, from the keys column on; false when the
// ": " after the keys column is not where it belongs.
bool ParseKeyless(uint16_t promptNumber, std::string_view line, size_t keysAt, PromptLine& parsed,
                  std::string_view& text, size_t& textAt) {
  const size_t separator = keysAt + kKeysColumnWidth;
  textAt = separator + 2;
  // A line that ends before its text has an empty one, whatever its keys
  // column holds; one that ends in the ":" has lost the blank after it.
  if (line.size() > separator &&
      (line[separator] != ':' || (line.size() > separator + 1 && line[separator + 1] != ' '))) {
    return Fail(parsed.error, separator,
                "prompt " + Number(promptNumber) + " takes no keys: expected \": \" at columns " +
                    Number(static_cast<uint32_t>(separator + 1)) + " and " + Number(static_cast<uint32_t>(separator + 2)) +
                    ", found " + QuoteText(line.substr(separator, 2)) +
                    " (the columns shifted: a filler dropped or added, or a character of more than one byte?)");
  }
  text = textAt < line.size() ? line.substr(textAt) : std::string_view();
  if (textAt > line.size()) textAt = line.size();
  return true;
}

}  // namespace

std::string QuoteText(std::string_view text) {
  std::string quoted = "\"";
  const bool cut = text.size() > kLongestQuote;
  for (char byte : text.substr(0, cut ? kLongestQuote : text.size())) {
    if (IsRawControl(byte) || byte == '\0') {
      quoted += '$';
      quoted += HexByte(static_cast<uint8_t>(byte));
    } else {
      quoted += byte;
    }
  }
  return quoted + (cut ? "...\"" : "\"");
}

bool ParseLinesLine(std::string_view line, uint16_t& promptCount, LineFinding& error) {
  constexpr std::string_view kExpected = "expected \"LINES=\" and the number of prompts, found ";
  if (line.empty()) return Fail(error, 0, std::string(kExpected) + "an empty line");
  if (UpperCase(line.substr(0, 6)) != "LINES=") return Fail(error, 0, std::string(kExpected) + QuoteText(line));
  const ParsedInteger count = ParseInteger(line.substr(6));
  constexpr std::string_view kRange = "LINES= takes the number of prompts, from 0 to 65535, found ";
  if (!count.valid) return Fail(error, 6, std::string(kRange) + QuoteText(line.substr(6)));
  if (count.value < 0 || count.value > 65535) return Fail(error, 6, std::string(kRange) + FormatDecimal(count.value));
  promptCount = static_cast<uint16_t>(count.value);
  return true;
}

bool ParsePromptLine(uint16_t promptNumber, std::string_view line, PromptLine& parsed) {
  parsed.record.clear();
  parsed.warned = false;
  // The messages are made only for a line that has one.
  const auto prompt = [promptNumber] { return "prompt " + Number(promptNumber); };
  const auto expected = [&prompt] { return "expected " + prompt() + ", found "; };
  if (line.empty()) {
    return Fail(parsed.error, 0, expected() + "an empty line (empty lines may only follow the last prompt)");
  }
  const size_t width = NumberColumnWidth(promptNumber);
  const ParsedInteger number = ParseNumberColumn(line.substr(0, width));
  if (!number.valid) {
    // A word longer than the column shows what the line is; a shorter one
    // is shown with the column's blanks, which may be what is wrong.
    const std::string_view word = FirstWord(line);
    const std::string_view column = line.substr(0, width);
    const std::string hint = promptNumber > 999 && word == PadNumber3(promptNumber)
                                 ? " (prompt numbers from 1000 up take all their digits)"
                                 : "";
    return Fail(parsed.error, 0,
                "expected " + prompt() + " in columns 1 to " + Number(static_cast<uint32_t>(width)) + ", found " +
                    QuoteText(word.size() > width ? word : column) + hint);
  }
  const uint16_t found = static_cast<uint16_t>(number.value);  // modulo 65536, as LINES= once was
  if (found != promptNumber) {
    return Fail(parsed.error, 0,
                expected() + Number(found) +
                    (found > promptNumber ? " (a line deleted or moved?)" : " (a line repeated or moved?)"));
  }
  // The colour's two digits stand after the number and one blank.
  const size_t colourAt = width + 1;
  uint8_t colour = 0;
  if (line.size() < colourAt + 2) {
    return Fail(parsed.error, line.size() < colourAt ? line.size() : colourAt,
                prompt() + ": the line ends before its colour, two hex digits at columns " +
                    Number(static_cast<uint32_t>(colourAt + 1)) + " and " + Number(static_cast<uint32_t>(colourAt + 2)));
  }
  if (!ParseHexPair(line[colourAt], line[colourAt + 1], colour)) {
    return Fail(parsed.error, colourAt,
                prompt() + ": expected the colour as two hex digits, found " + QuoteText(line.substr(colourAt, 2)));
  }
  parsed.record.assign(1, static_cast<char>(colour));
  const size_t keysAt = colourAt + 3;  // after the colour and one blank
  const int keyCount = ExpectedKeys(promptNumber);
  std::string_view text;
  size_t textAt = 0;
  if (keyCount > 0) {
    if (line.size() <= keysAt) {
      return Fail(parsed.error, line.size(), prompt() + " takes " + Keys(keyCount) + ": the line ends before its key count");
    }
    if (line[keysAt] != static_cast<char>('0' + keyCount)) {
      return Fail(parsed.error, keysAt,
                  prompt() + " takes " + Keys(keyCount) + ": expected the figure " + Number(static_cast<uint32_t>(keyCount)) +
                      ", found " + QuoteText(line.substr(keysAt, 1)));
    }
    // The colon after the figure is not examined; the keys follow it.
    if (!ParseKeyed(promptNumber, keyCount, line, keysAt + 2, parsed, text, textAt)) return false;
  } else if (!ParseKeyless(promptNumber, line, keysAt, parsed, text, textAt)) {
    return false;
  }
  const size_t control = AppendUnescaped(parsed.record, text);
  if (control < text.size()) {
    parsed.warned = true;
    parsed.warning.column = static_cast<uint32_t>(textAt + control + 1);
    parsed.warning.message = prompt() + ": a raw control byte (" + ControlName(text[control]) +
                             ") in the text is kept as it stands; write it as $" +
                             HexByte(static_cast<uint8_t>(text[control])) + " to make it visible";
  }
  if (keyCount > 0) parsed.record += kKeyMarker;
  if (parsed.record.size() > kLongestRecord) {
    return Fail(parsed.error, textAt,
                prompt() + " holds " + Number(static_cast<uint32_t>(parsed.record.size())) +
                    " bytes; colour, keys and text may hold 255 at most");
  }
  return true;
}

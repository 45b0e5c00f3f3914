#include "formats/preview_page.h"

#include <algorithm>
#include <array>

#include "codecs/codecs.h"
#include "codecs/cp437.h"
#include "formats/hot_keys.h"
#include "formats/prompt_record.h"
#include "version.h"

namespace {

// The 16 colours of the PC's text mode, as its VGA palette draws them:
// 0-7 plain, 8-F high intensity (brown is dark yellow with its green
// halved, as the hardware draws it).
struct PaletteColour {
  const char* name;
  const char* rgb;
};
constexpr std::array<PaletteColour, 16> kPalette = {{
    {"black", "#000000"},      {"blue", "#0000AA"},        {"green", "#00AA00"},
    {"cyan", "#00AAAA"},       {"red", "#AA0000"},         {"magenta", "#AA00AA"},
    {"brown", "#AA5500"},      {"light grey", "#AAAAAA"},  {"dark grey", "#555555"},
    {"light blue", "#5555FF"}, {"light green", "#55FF55"}, {"light cyan", "#55FFFF"},
    {"light red", "#FF5555"},  {"light magenta", "#FF55FF"}, {"yellow", "#FFFF55"},
    {"white", "#FFFFFF"},
}};

constexpr uint8_t kBlinkBit = 0x80;
constexpr char32_t kReplacementCharacter = 0xFFFD;
constexpr std::string_view kMiddleDot = "\xC2\xB7";  // U+00B7, how a final blank shows

// Everything but the colour classes, which are made from the palette.
// Font sizes and widths are in px and em, which every browser knows; the
// screen cell is about 80 columns of a monospace font wide.
constexpr std::string_view kStyleSheet =
    "body{margin:16px 24px;background:#F0F0EA;color:#202020;"
    "font-family:Verdana,\"DejaVu Sans\",Arial,sans-serif;font-size:13px}\n"
    "h1{font-size:20px;margin:0 0 4px}\n"
    "h2{font-size:16px;margin:20px 0 6px}\n"
    "p{margin:4px 0}\n"
    "table{border-collapse:collapse}\n"
    "th,td{border:1px solid #C4C4BC;padding:3px 6px;text-align:left;vertical-align:top}\n"
    "th{background:#E2E2DA}\n"
    ".scr,.chart td,.key{font-family:Consolas,\"Lucida Console\",\"DejaVu Sans Mono\",\"Courier New\",monospace}\n"
    ".scr{background:#000000;color:#AAAAAA;font-size:16px;line-height:20px;width:48em;white-space:pre}\n"
    ".chart td{font-size:14px;padding:2px 6px;text-align:center}\n"
    ".legend td{white-space:nowrap}\n"
    ".sw{display:inline-block;width:14px;height:14px;border:1px solid #808080;"
    "vertical-align:middle;margin-right:4px}\n"
    ".n a{color:#202020;text-decoration:none}\n"
    ".key{font-size:14px}\n"
    ".d{color:#6A6A64;font-size:11px;white-space:nowrap}\n"
    ".odd{color:#B00000}\n"
    ".c{background:#303030;color:#C8C8C8;border:1px solid #808080;padding:0 1px;"
    "font-family:Verdana,\"DejaVu Sans\",Arial,sans-serif;font-size:10px;vertical-align:middle}\n"
    ".end{color:#707070}\n"
    ".e{border-left:1px dotted #808080}\n"
    ".ff{display:block;height:0;border-top:1px dashed #808080;margin:3px 0}\n"
    ".none{color:#808080;font-family:Verdana,\"DejaVu Sans\",Arial,sans-serif;font-size:11px;font-style:italic}\n"
    ".k{animation:leximill-blink 1s step-end infinite}\n"
    "@keyframes leximill-blink{50%{color:transparent}}\n";

// Appends one character of text, escaped where HTML or XML needs it.
void AppendCharacter(std::string& out, char32_t character) {
  switch (character) {
    case '<': out += "&lt;"; break;
    case '>': out += "&gt;"; break;
    case '&': out += "&amp;"; break;
    case '"': out += "&quot;"; break;
    case '\'': out += "&#39;"; break;
    default: AppendUtf8(out, character);
  }
}

// Whether `character` is a control character, which no page may hold:
// a control byte, or one of Unicode's second set of them (U+0080-U+009F).
bool IsControlCharacter(char32_t character) {
  return character < 0x80 ? IsControlByte(static_cast<uint8_t>(character)) : character < 0xA0;
}

// "fE b0", with " k" when the colour blinks: the classes of a colour byte.
std::string ColourClasses(uint8_t colour) {
  std::string classes = "f";
  classes += kHexDigits[colour & 0x0F];
  classes += " b";
  classes += kHexDigits[(colour >> 4) & 0x07];
  if ((colour & kBlinkBit) != 0) classes += " k";
  return classes;
}

// "yellow on black", with ", blinking" when the colour blinks.
std::string ColourWords(uint8_t colour) {
  std::string words = kPalette[colour & 0x0F].name;
  words += " on ";
  words += kPalette[(colour >> 4) & 0x07].name;
  if ((colour & kBlinkBit) != 0) words += ", blinking";
  return words;
}

// The colour rules: .f0-.fF text, .b0-.b7 background, .s0-.sF swatches.
void AppendColourRules(std::string& out) {
  for (size_t index = 0; index < kPalette.size(); ++index) {
    out += ".f";
    out += kHexDigits[index];
    out += "{color:";
    out += kPalette[index].rgb;
    out += "}\n";
  }
  for (size_t index = 0; index < 8; ++index) {
    out += ".b";
    out += kHexDigits[index];
    out += "{background:";
    out += kPalette[index].rgb;
    out += "}\n";
  }
  for (size_t index = 0; index < kPalette.size(); ++index) {
    out += ".s";
    out += kHexDigits[index];
    out += "{background:";
    out += kPalette[index].rgb;
    out += "}\n";
  }
}

// A legend cell: the swatch of palette colour `index`, `digit` and its name.
void AppendLegendCell(std::string& out, size_t index, char digit) {
  out += "<td><span class=\"sw s";
  out += kHexDigits[index];
  out += "\"></span>";
  out += digit;
  out += ' ';
  out += kPalette[index].name;
  out += "</td>";
}

// The legend: which digit gives which colour, for each half of the byte.
void AppendLegend(std::string& out) {
  struct LegendRow {
    const char* heading;
    size_t firstColour;
    size_t firstDigit;
  };
  constexpr LegendRow kRows[] = {
      {"Text (second digit)", 0, 0},
      {"Text, high intensity", 8, 8},
      {"Background (first digit)", 0, 0},
      {"Background, blinking text", 0, 8},
  };
  out += "<table class=\"legend\">\n<tbody>\n";
  for (const LegendRow& row : kRows) {
    out += "<tr><th>";
    out += row.heading;
    out += "</th>";
    for (size_t column = 0; column < 8; ++column) {
      AppendLegendCell(out, row.firstColour + column, kHexDigits[row.firstDigit + column]);
    }
    out += "</tr>\n";
  }
  out += "</tbody>\n</table>\n";
}

// The chart of colour bytes 00-7F, each written in its own colours.
void AppendChart(std::string& out) {
  out += "<table class=\"chart\">\n<thead><tr><th></th>";
  for (char digit : kHexDigits) {
    out += "<th>";
    out += digit;
    out += "</th>";
  }
  out += "</tr></thead>\n<tbody>\n";
  for (unsigned background = 0; background < 8; ++background) {
    out += "<tr><th>";
    out += kHexDigits[background];
    out += "</th>";
    for (unsigned foreground = 0; foreground < 16; ++foreground) {
      const uint8_t colour = static_cast<uint8_t>(background << 4 | foreground);
      out += "<td class=\"";
      out += ColourClasses(colour);
      out += "\">";
      out += HexByte(colour);
      out += "</td>";
    }
    out += "</tr>\n";
  }
  out += "</tbody>\n</table>\n";
}

// The keys cell: the keys, and how many the prompt takes; marked when the
// record holds another number of keys than that.
void AppendKeysCell(std::string& out, const PagePrompt& prompt) {
  out += "<td class=\"keys\">";
  if (prompt.keyed || prompt.takesKeys > 0) {
    out += "<span class=\"key\">";
    AppendScreenText(out, prompt.keys);
    out += "</span> ";
    const bool odd = !prompt.keyed || prompt.keys.size() != static_cast<size_t>(prompt.takesKeys);
    out += odd ? "<span class=\"d odd\">takes " : "<span class=\"d\">takes ";
    out += FormatDecimal(prompt.takesKeys);
    if (odd) {
      out += ", has ";
      out += FormatDecimal(prompt.keys.size());
    }
    out += "</span>";
  }
  out += "</td>";
}

}  // namespace

PagePrompt ReadPagePrompt(uint16_t number, std::string_view record) {
  const PromptRecord read = ReadPromptRecord(record);
  PagePrompt prompt;
  prompt.number = number;
  prompt.takesKeys = ExpectedKeys(number);
  prompt.colour = read.colour;
  prompt.keyed = read.keyed;
  prompt.keys = read.keys;
  prompt.text = read.text;
  return prompt;
}

// The columns of a caller's screen, where a text wraps.
constexpr size_t kScreenColumns = 80;

constexpr uint8_t kEscape = 0x1B;
constexpr uint8_t kFormFeed = 0x0C;

// What an ANSI terminal's Select Graphic Rendition (ESC [ ... m) sets: the
// PC's colour byte, BbbbHfff.
uint8_t ApplySgr(uint8_t colour, std::string_view parameters) {
  // ANSI's colour numbers 0-7 (black, red, green, yellow, blue, magenta,
  // cyan, white) in the PC's order of the same colours.
  constexpr uint8_t kPcColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  size_t at = 0;
  do {
    const size_t semicolon = std::min(parameters.find(';', at), parameters.size());
    const std::string_view digits = parameters.substr(at, semicolon - at);
    const ParsedInteger value = digits.empty() ? ParsedInteger{true, 0} : ParseInteger(digits);
    at = semicolon + 1;
    if (!value.valid) continue;
    const int n = value.value;
    if (n == 0) colour = 0x07;                                                   // reset: light grey on black
    if (n == 1) colour |= 0x08;                                                  // bold, as high intensity
    if (n == 22) colour &= ~0x08;
    if (n == 5 || n == 6) colour |= kBlinkBit;
    if (n == 25) colour &= ~kBlinkBit;
    if (n >= 30 && n <= 37) colour = static_cast<uint8_t>((colour & 0xF8) | kPcColour[n - 30]);
    if (n == 39) colour = static_cast<uint8_t>((colour & 0xF8) | 0x07);
    if (n >= 40 && n <= 47) colour = static_cast<uint8_t>((colour & 0x8F) | kPcColour[n - 40] << 4);
    if (n == 49) colour &= 0x8F;
  } while (at <= parameters.size());
  return colour;
}

// The length of the ANSI colour sequence (ESC "[", digits and ";", "m")
// that begins at text[at], or 0 where none does.
size_t SgrLength(std::string_view text, size_t at) {
  if (at + 2 >= text.size() || text[at + 1] != '[') return 0;
  for (size_t end = at + 2; end < text.size(); ++end) {
    if (text[end] == 'm') return end + 1 - at;
    if ((text[end] < '0' || text[end] > '9') && text[end] != ';') return 0;
  }
  return 0;
}

// The screen cell as it is written, and the column the next character
// takes on the row.
struct Screen {
  std::string& out;
  size_t column = 0;
};

void OpenColour(Screen& screen, uint8_t colour) {
  screen.out += "<span class=\"";
  screen.out += ColourClasses(colour);
  screen.out += "\">";
}

// Goes to the next row before a character that the row has no column left
// for, as the caller's screen does.
void TakeColumn(Screen& screen) {
  if (screen.column == kScreenColumns) {
    screen.out += "<br class=\"w\" />";
    screen.column = 0;
  }
  ++screen.column;
}

// A control byte, as a small mark that reads "$XX".
void AppendMark(std::string& out, uint8_t byte) {
  out += "<span class=\"c\">$";
  out += HexByte(byte);
  out += "</span>";
}

void AppendScreenText(std::string& out, std::string_view text) {
  size_t end = text.size();
  while (end > 0 && text[end - 1] == ' ') --end;
  for (size_t position = 0; position < end; ++position) {
    const uint8_t byte = static_cast<uint8_t>(text[position]);
    if (byte == '\r' && position + 1 < end && text[position + 1] == '\n') {
      out += "<br />";
      ++position;
    } else if (byte == '\r') {
      out += "<br class=\"cr\" />";
    } else if (byte == '\n') {
      out += "<br class=\"lf\" />";
    } else if (IsControlByte(byte)) {
      AppendMark(out, byte);
    } else {
      AppendCharacter(out, Cp437ToUnicode(byte));
    }
  }
  if (end == text.size()) return;
  out += "<span class=\"end\">";
  for (size_t blank = end; blank < text.size(); ++blank) out += kMiddleDot;
  out += "</span>";
}

void AppendScreen(std::string& out, std::string_view text, uint8_t colour) {
  Screen screen{out};
  size_t end = text.size();
  while (end > 0 && text[end - 1] == ' ') --end;
  OpenColour(screen, colour);
  for (size_t position = 0; position < end; ++position) {
    const uint8_t byte = static_cast<uint8_t>(text[position]);
    const size_t sgr = byte == kEscape ? SgrLength(text, position) : 0;
    if (sgr > 0) {
      // The sequence itself, shown when the mark is pointed at.
      const std::string_view sequence = text.substr(position + 1, sgr - 1);
      out += "</span><span class=\"e\" title=\"$1B";
      out += sequence;
      out += "\"></span>";
      colour = ApplySgr(colour, sequence.substr(1, sequence.size() - 2));
      OpenColour(screen, colour);
      position += sgr - 1;
    } else if (byte == '\r' && position + 1 < end && text[position + 1] == '\n') {
      out += "<br />";
      screen.column = 0;
      ++position;
    } else if (byte == '\r' || byte == '\n') {
      out += byte == '\r' ? "<br class=\"cr\" />" : "<br class=\"lf\" />";
      screen.column = 0;
    } else if (byte == kFormFeed) {
      AppendMark(out, byte);
      out += "<span class=\"ff\"></span>";  // the screen cleared
      screen.column = 0;
    } else if (IsControlByte(byte)) {
      AppendMark(out, byte);
    } else {
      TakeColumn(screen);
      AppendCharacter(out, Cp437ToUnicode(byte));
    }
  }
  if (end < text.size()) {
    out += "<span class=\"end\">";
    for (size_t blank = end; blank < text.size(); ++blank) {
      TakeColumn(screen);
      out += kMiddleDot;
    }
    out += "</span>";
  }
  out += "</span>";
}

void AppendFileName(std::string& out, std::string_view name) {
  if (IsValidUtf8(name)) {
    char32_t character = 0;
    for (size_t position = 0; position < name.size();) {
      position += DecodeUtf8(name, position, character);
      AppendCharacter(out, IsControlCharacter(character) ? kReplacementCharacter : character);
    }
    return;
  }
  for (char byte : name) {
    const char32_t character = Cp437ToUnicode(static_cast<uint8_t>(byte));
    AppendCharacter(out, IsControlCharacter(character) ? kReplacementCharacter : character);
  }
}

void AppendPageHead(std::string& out, std::string_view fileName, std::string_view languageName,
                    uint16_t promptCount) {
  std::string heading;
  AppendFileName(heading, fileName);
  heading += ": ";
  heading += FormatDecimal(promptCount);
  heading += " language-prompts";
  out += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n"
         "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" />\n"
         "<meta http-equiv=\"X-UA-Compatible\" content=\"IE=edge\" />\n<title>";
  out += heading;
  out += "</title>\n<style type=\"text/css\">\n";
  out += kStyleSheet;
  AppendColourRules(out);
  out += "</style>\n</head>\n<body>\n<h1>";
  out += heading;
  out += "</h1>\n<p>Every prompt as a caller's screen shows it once this text form is compiled into ";
  AppendFileName(out, languageName);
  out += ". Made by LEXIMILL v";
  out += kVersionText;
  out += " /P.</p>\n"
         "<h2>Colours</h2>\n"
         "<p>A colour byte is two hexadecimal digits, the background first and then the text: "
         "1F is white on blue. Add 8 to the first digit and the text blinks: "
         "9F is white on blue, blinking.</p>\n";
  AppendLegend(out);
  out += "<p>Colour bytes 00 to 7F in their own colours; 80 to FF look the same, blinking.</p>\n";
  AppendChart(out);
  out += "<h2>Prompts</h2>\n"
         "<p>A prompt shows as a caller's screen of 80 columns shows it: ANSI colour sequences (ESC [ ... m) "
         "change the colours, each leaving a faint mark that shows the sequence when pointed at, a form feed "
         "clears the screen (a dashed line), and a long text wraps at the 80th column. Other control bytes show "
         "as a small mark with their $XX form, line ends as line breaks, and blanks at the end of a prompt as "
         "faint dots.</p>\n"
         "<table class=\"prompts\">\n"
         "<thead><tr><th>No.</th><th>Colour</th><th>Keys</th><th>On the caller's screen</th></tr></thead>\n"
         "<tbody>\n";
}

void AppendPageRow(std::string& out, const PagePrompt& prompt) {
  // Appended piece by piece: GCC 12 takes `"p" + std::string` here for an
  // overlapping copy (-Wrestrict), wrongly.
  std::string anchor = "p";
  anchor += FormatDecimal(prompt.number);
  out += "<tr id=\"";
  out += anchor;
  out += "\"><td class=\"n\"><a href=\"#";
  out += anchor;
  out += "\">";
  out += PaddedDecimal(prompt.number, 3);
  out += "</a></td><td class=\"a\">";
  out += HexByte(prompt.colour);
  out += "<br /><span class=\"d\">";
  out += ColourWords(prompt.colour);
  out += "</span></td>";
  AppendKeysCell(out, prompt);
  out += "<td class=\"scr\">";
  if (prompt.text.empty()) {
    out += "<span class=\"none\">no text</span>";
  } else {
    AppendScreen(out, prompt.text, prompt.colour);
  }
  out += "</td></tr>\n";
}

void AppendPageEnd(std::string& out) { out += "</tbody>\n</table>\n</body>\n</html>\n"; }

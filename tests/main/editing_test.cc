// Whole-program tests of a text form edited as sysops edit it today: the
// sample's text form, as Decompile writes it, changed the way an editor or
// a tool changes it, then compiled. Each row either compiles, status 0, to
// exactly the language file meant, or is refused, status 255, with the
// previous language file untouched and a diagnostic on the line at fault.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "convert/statuses.h"
#include "formats/language_file.h"
#include "program_cases.h"
#include "program_runner.h"
#include "test_support.h"

#ifndef LEXIMILL_SAMPLE
#error "LEXIMILL_SAMPLE must name the sample language file"
#endif

namespace {

// Must match the sample's LINES=720. With the 24 header lines the text form has 744 lines, which
// is why a line added after the last prompt is reported at 745. The expected progress and summary
// use this count too.
constexpr int kSamplePrompts = 720;
// The header's 24 lines come before the line of prompt 1.
constexpr size_t kHeaderLines = 24;

using Lines = std::vector<std::string>;

Lines SplitLines(const std::string& text) {
  Lines lines;
  size_t start = 0;
  for (size_t end = text.find("\r\n"); end != std::string::npos; end = text.find("\r\n", start)) {
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// Puts the end after every line, the last one included, so splitting and joining gives back a text
// that ends in CR LF unchanged. Passing another end converts the whole file's line ends.
std::string JoinLines(const Lines& lines, const std::string& end = "\r\n") {
  std::string text;
  for (const std::string& line : lines) text += line + end;
  return text;
}

// The index in the lines of prompt `prompt`'s line.
size_t LineOf(int prompt) { return kHeaderLines + static_cast<size_t>(prompt) - 1; }

// Replaces the first `from` in line `index` (from 0) with `to`.
std::string EditLine(const std::string& text, size_t index, const std::string& from, const std::string& to) {
  Lines lines = SplitLines(text);
  // A reference into the vector, so the replacement below changes the line that JoinLines then
  // writes out. The index is not checked and must lie within the text.
  std::string& line = lines[index];
  const size_t at = line.find(from);
  // Stops the run when the row's text is not in the line. Going on would pass npos to replace,
  // which throws without saying which edit no longer fits the sample.
  if (at == std::string::npos) std::abort();
  line.replace(at, from.size(), to);
  return JoinLines(lines);
}

// Replaces the first `from` in the line of prompt `prompt` with `to`.
std::string EditPrompt(const std::string& text, int prompt, const std::string& from, const std::string& to) {
  // The search starts at the prompt number and so covers the colour and keys columns too. Rows
  // therefore quote enough to hit the right place, such as "006 0B" for the colour or "2:YN" for
  // the keys.
  return EditLine(text, LineOf(prompt), from, to);
}

// The index of the "LINES=" line.
constexpr size_t kLinesLine = 5;

// The edit sees the header lines as well, so one meant for prompts alone has to skip them itself.
// It may change a line's length, as each line is joined again afterwards.
std::string EveryLine(const std::string& text, const std::function<void(std::string&)>& edit) {
  Lines lines = SplitLines(text);
  for (std::string& line : lines) edit(line);
  return JoinLines(lines);
}

// Every prompt line with `edit` applied to its keys column (columns 8-15).
std::string KeysColumns(const std::string& text, const std::function<void(std::string&)>& edit) {
  Lines lines = SplitLines(text);
  // Starts at index 24, the line of prompt 1. Each line from there on must have at least 7
  // characters, or substr throws.
  for (size_t index = kHeaderLines; index < lines.size(); ++index) {
    std::string keys = lines[index].substr(7, 8);
    edit(keys);
    // Replaces the same eight bytes, so an edit that keeps the length leaves the colon at column
    // 16 and the text behind it in place.
    lines[index].replace(7, 8, keys);
  }
  return JoinLines(lines);
}

// Lowers A to F in the two characters after each dollar sign, so $1B becomes $1b; digits and other
// characters stay.
void LowerHexAfterDollars(std::string& line) {
  // The test on the size makes sure that both characters exist. A dollar sign too near the end
  // stops the loop, which loses nothing, since any later one would be nearer still.
  for (size_t at = line.find('$'); at != std::string::npos && at + 2 < line.size(); at = line.find('$', at + 1)) {
    for (size_t digit = at + 1; digit <= at + 2; ++digit) {
      if (line[digit] >= 'A' && line[digit] <= 'F') line[digit] = static_cast<char>(line[digit] + 0x20);
    }
  }
}

// One row of the table. The function takes the whole text form and returns the whole edited file.
// A changed record is given as the language file holds it, the colour byte first and then the
// text, with prompts counted from 1. Literals such as "\x0B" "Checking" are split because C is a
// hex digit and would otherwise join the escape. An empty errors string on a row with status 0
// demands that standard error stays empty.
struct Edit {
  const char* what;
  std::function<std::string(const std::string&)> apply;
  int status;
  // For status 0: the records that differ from the sample's, by prompt.
  std::vector<std::pair<int, std::string>> changedRecords;
  // For a refusal: the diagnostics on standard error; for a compile, the
  // warnings there.
  std::string errors;
};

// Builds the line as the program prints it, with line and column counted from 1. Rows that expect
// several diagnostics add them up in the order they are printed.
std::string Error(int line, int column, const std::string& message) {
  return "ENGLISH.DAT:" + std::to_string(line) + ":" + std::to_string(column) + ": error: " + message + "\n";
}

// A note on a line, or on its column `column` when that is not 0.
std::string Note(int line, const std::string& message, int column = 0) {
  // Column 0 gives "ENGLISH.DAT:12: note: ..." and column 1 gives "ENGLISH.DAT:725:1: note: ...".
  const std::string place = std::to_string(line) + (column > 0 ? ":" + std::to_string(column) : std::string());
  return "ENGLISH.DAT:" + place + ": note: " + message + "\n";
}

std::string Warning(int line, int column, const std::string& message) {
  return "ENGLISH.DAT:" + std::to_string(line) + ":" + std::to_string(column) + ": warning: " + message + "\n";
}

// A note on the file as a whole.
std::string FileNote(const std::string& message) { return "ENGLISH.DAT: note: " + message + "\n"; }

// Expected only with a refusal: the rows whose UTF-8 file compiles want nothing at all on standard
// error.
const std::string kUtf8Note = Note(12, "the file is read as UTF-8, since it is valid UTF-8 throughout");

// Shared by three rows that differ in encoding or column. The text of prompt 6 has 44 characters
// and starts at column 18, so a byte added at its end stands at column 62.
const std::string kEndsInMarker =
    "prompt 6 takes no keys, but its text ends in byte $FF (a no-break space), which the board reads as the mark of "
    "a prompt with keys, taking its first word for them; write a plain blank, $20, instead";

// Every line end of the text form made `end`.
std::string LineEnds(const std::string& text, const std::string& end) { return JoinLines(SplitLines(text), end); }

// The text form in UTF-16 of the byte order asked for, with its mark, or
// without it.
std::string Utf16(const std::string& text, bool bigEndian, bool mark) {
  // Goes through UTF-8 to get each character's code point, which the loop below decodes and writes
  // as one 16-bit unit.
  const std::string utf8 = IconvCp437ToUtf8(text);
  std::string bytes;
  if (mark) bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (size_t at = 0; at < utf8.size();) {
    // The text form's characters are all of the first plane.
    const unsigned char lead = static_cast<unsigned char>(utf8[at]);
    // Lengths up to three bytes are enough, because they reach U+FFFF. A character beyond that
    // would need four bytes here and two units in UTF-16, and neither is handled.
    const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : 3;
    // Keeps the payload bits of the first byte; each later byte then adds six. The filler, E2 96
    // 91, goes from 0x2 to 0x96 to 0x2591, which is written as 25 91 in big-endian order and 91 25
    // in little-endian.
    unsigned unit = length == 1 ? lead : lead & (length == 2 ? 0x1F : 0x0F);
    for (size_t i = 1; i < length; ++i) unit = unit << 6 | (static_cast<unsigned char>(utf8[at + i]) & 0x3F);
    at += length;
    const char high = static_cast<char>(unit >> 8);
    const char low = static_cast<char>(unit & 0xFF);
    // The braces make a string of exactly these two bytes, so the zero high byte of a plain ASCII
    // character is kept.
    bytes += bigEndian ? std::string{high, low} : std::string{low, high};
  }
  return bytes;
}

// The text form as an editor that read it as Latin-1 saves it in UTF-8.
std::string Latin1AsUtf8(const std::string& text) {
  // Takes each byte as the code point of the same number. From 0x80 up that needs two bytes of
  // UTF-8, so the filler 0xB0 becomes C2 B0, a degree sign.
  std::string utf8;
  for (char c : text) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      utf8 += c;
    } else {
      utf8 += static_cast<char>(0xC0 | byte >> 6);
      utf8 += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  return utf8;
}

// Builds the table that the test walks through. Each function gets the unedited text form, so no
// row builds on another, and a row can be added or moved without touching the rest.
std::vector<Edit> Edits() {
  // Six filler bytes, which together with "0:" fill the eight columns of a prompt without keys.
  // Rows that use one filler fewer or more shift the colon away from column 16. The functions
  // capture it by value because they outlive this call.
  const std::string sixteen = "\xB0\xB0\xB0\xB0\xB0\xB0";
  return {
      {"as Decompile wrote it", [](const std::string& text) { return text; }, 0, {}, ""},
      {"iconv -f CP437 -t UTF-8", IconvCp437ToUtf8, 0, {}, ""},
      {"UTF-8 with a byte-order mark",
       [](const std::string& text) { return "\xEF\xBB\xBF" + IconvCp437ToUtf8(text); }, 0, {}, ""},
      {"dos2unix: LF line ends", [](const std::string& text) { return JoinLines(SplitLines(text), "\n"); }, 0, {}, ""},
      {"UTF-8 and LF line ends",
       [](const std::string& text) { return JoinLines(SplitLines(IconvCp437ToUtf8(text)), "\n"); }, 0, {}, ""},
      {"trailing blanks stripped",
       [](const std::string& text) {
         // Strips the header lines too. On a prompt with no text this would also take the blank
         // after the colon at column 16, and the row still expects the same language file.
         return EveryLine(text, [](std::string& line) {
           while (!line.empty() && line.back() == ' ') line.pop_back();
         });
       },
       0, {}, ""},
      {"colours and escapes in lower case",
       [](const std::string& text) {
         return EveryLine(text, [](std::string& line) {
           // Comments and the LINES= line have no colour column, and an empty line has no
           // characters to index at all.
           if (line.empty() || line[0] == ';' || line.rfind("LINES=", 0) == 0) return;
           // Indexes 4 and 5 are columns 5 and 6, the two hex digits of the colour.
           for (size_t at = 4; at <= 5; ++at) {
             if (line[at] >= 'A' && line[at] <= 'F') line[at] = static_cast<char>(line[at] + 0x20);
           }
           LowerHexAfterDollars(line);
         });
       },
       0, {}, ""},
      {"blanks for the filler of every keys column",
       [](const std::string& text) {
         // Only the filler turns into a blank; the key count, the colon and the keys stay, and so
         // does the column's width.
         return KeysColumns(text, [](std::string& keys) {
           for (char& c : keys) {
             if (c == '\xB0') c = ' ';
           }
         });
       },
       0, {}, ""},
      {"comments between prompts, and comments, empty lines and Ctrl-Z after the last",
       [](const std::string& text) {
         Lines lines = SplitLines(text);
         // Moves prompt 400 and all later prompts down a line, which must not matter, since
         // prompts are known by their numbers and not by their lines.
         lines.insert(lines.begin() + static_cast<long>(LineOf(400)), "; the file menu follows");
         lines.push_back(";");
         lines.push_back("");
         // The Ctrl-Z comes after the joined text and has no line end of its own. Nothing but the
         // end of the file follows it, unlike in the row with two joined halves, which is refused.
         return JoinLines(lines) + "\x1A";
       },
       0, {}, ""},
      {"a price with a dollar sign",
       [](const std::string& text) { return EditPrompt(text, 6, "please...", "please, $0.25 a minute"); }, 0,
       {{6, "\x0B" "Checking the user file, one moment please, $0.25 a minute"}}, ""},
      {"a raw tab typed into a text",
       [](const std::string& text) { return EditPrompt(text, 6, "one moment", "one\tmoment"); }, 0,
       {{6, "\x0B" "Checking the user file, one\tmoment please..."}},
       "ENGLISH.DAT:30:45: warning: prompt 6: a raw control byte (TAB, $09) in the text is kept as it stands; "
       "write it as $09 to make it visible\n"},
      {"a prompt line deleted",
       [](const std::string& text) {
         Lines lines = SplitLines(text);
         lines.erase(lines.begin() + static_cast<long>(LineOf(300)));
         return JoinLines(lines);
       },
       kMalformedTextForm, {}, Error(324, 1, "expected prompt 300, found 301 (a line deleted or moved?)")},
      {"two lines swapped",
       [](const std::string& text) {
         Lines lines = SplitLines(text);
         // The lines now run 101, 100, 102. After each mismatch the next number expected is the
         // one found plus 1: 101 where 100 was due makes 102 due, 100 makes 101 due, and 102 puts
         // the count right again. Hence three errors for one swap.
         std::swap(lines[LineOf(100)], lines[LineOf(101)]);
         return JoinLines(lines);
       },
       kMalformedTextForm, {},
       Error(124, 1, "expected prompt 100, found 101 (a line deleted or moved?)") +
           Error(125, 1, "expected prompt 102, found 100 (a line repeated or moved?)") +
           Error(126, 1, "expected prompt 101, found 102 (a line deleted or moved?)")},
      {"a third key on a prompt that takes two",
       [](const std::string& text) { return EditPrompt(text, 326, "2:YN\xB0\xB0\xB0\xB0", "2:YNA\xB0\xB0\xB0"); },
       kMalformedTextForm, {}, Error(350, 10, "prompt 326 takes 2 keys, found 3 (\"YNA\")")},
      {"no blank after the keys column",
       [](const std::string& text) { return EditPrompt(text, 326, ": Use", ":Use"); }, kMalformedTextForm, {},
       Error(350, 10,
             "prompt 326: the keys column does not end in \": \" (a blank missing after the colon at column 16?)")},
      {"a filler dropped on a prompt without keys",
       [sixteen](const std::string& text) { return EditPrompt(text, 6, "0:" + sixteen, "0:\xB0\xB0\xB0\xB0\xB0"); },
       kMalformedTextForm, {},
       Error(30, 16,
             "prompt 6 takes no keys: expected \": \" at columns 16 and 17, found \" C\" (the columns shifted: a filler "
             "dropped or added, or a character of more than one byte?)")},
      {"a colour that is not hex", [](const std::string& text) { return EditPrompt(text, 6, "006 0B", "006 0G"); },
       kMalformedTextForm, {}, Error(30, 5, "prompt 6: expected the colour as two hex digits, found \"0G\"")},
      {"LINES= lower than the prompts",
       [](const std::string& text) { return EditLine(text, kLinesLine, "LINES=720", "LINES=700"); },
       kMalformedTextForm, {},
       Error(6, 1, "LINES=700, but prompt lines go on at line 725") +
           Note(725, "raise LINES= to the number of prompts, or remove the lines from here on", 1)},
      {"LINES= above 65535",
       [](const std::string& text) { return EditLine(text, kLinesLine, "LINES=720", "LINES=65536"); },
       kMalformedTextForm, {}, Error(6, 7, "LINES= takes the number of prompts, from 0 to 65535, found 65536")},
      {"a curly apostrophe in UTF-8",
       [](const std::string& text) { return EditPrompt(IconvCp437ToUtf8(text), 6, "one moment", "one\xE2\x80\x99moment"); },
       kMalformedTextForm, {}, Error(30, 45, "U+2019 \"\xE2\x80\x99\" has no CP437 byte") + kUtf8Note},
      {"an editor's replacement characters",
       [](const std::string& text) {
         std::string replaced;
         for (char c : text) replaced += static_cast<unsigned char>(c) >= 0x80 ? std::string("\xEF\xBF\xBD") : std::string(1, c);
         return replaced;
       },
       kMalformedTextForm, {},
       Error(25, 11,
             "U+FFFD \"\xEF\xBF\xBD\" has no CP437 byte: an editor writes it for a byte it could not read, and the byte "
             "is lost") +
           FileNote("its prompt lines hold 4316 U+FFFD \"\xEF\xBF\xBD\": the editor that saved it could not read it, and the "
                    "bytes it replaced are lost; take the file from its backup (or decompile the language file again), "
                    "or open the original as CP437 (vim: :e ++enc=cp437)") +
           kUtf8Note},
      // Every error in one run, at the lines as they stand.
      {"three faults: a colour, a line deleted and a key too many",
       [](const std::string& text) {
         Lines lines = SplitLines(EditPrompt(EditPrompt(text, 6, "006 0B", "006 0X"), 326, "2:YN", "2:YNA"));
         lines.erase(lines.begin() + static_cast<long>(LineOf(51)));
         return JoinLines(lines);
       },
       kMalformedTextForm, {},
       Error(30, 5, "prompt 6: expected the colour as two hex digits, found \"0X\"") +
           Error(75, 1, "expected prompt 51, found 52 (a line deleted or moved?)") +
           Error(349, 10, "prompt 326 takes 2 keys, found 3 (\"YNA\")")},
      // Quoted characters show as characters.
      {"a filler added on a prompt without keys",
       [sixteen](const std::string& text) { return EditPrompt(text, 6, "0:" + sixteen, "0:\xB0" + sixteen); },
       kMalformedTextForm, {},
       Error(30, 16,
             "prompt 6 takes no keys: expected \": \" at columns 16 and 17, found \"\xE2\x96\x91:\" (the columns shifted: "
             "a filler dropped or added, or a character of more than one byte?)")},
      // Columns count to the tab stops.
      {"a tab before a fault",
       [](const std::string& text) { return EditPrompt(text, 6, "Checking", "\tChecking") + ""; }, 0,
       {{6, "\x0B\tChecking the user file, one moment please..."}},
       "ENGLISH.DAT:30:18: warning: prompt 6: a raw control byte (TAB, $09) in the text is kept as it stands; "
       "write it as $09 to make it visible\n"},
      {"a tab before a fault further on",
       [](const std::string& text) {
         // The tab at column 18 runs to the next stop, so "Checking" starts at column 25. The 44
         // characters of the text then end at column 68, and the added byte stands at 69 instead
         // of 62.
         return EditPrompt(EditPrompt(text, 6, "Checking", "\tChecking"), 6, "please...", "please...\xFF");
       },
       kMalformedTextForm, {}, Error(30, 69, kEndsInMarker)},
      // The board reads a record that ends in 0xFF as one with keys.
      {"a no-break space typed at the end of a text, in UTF-8",
       [](const std::string& text) { return EditPrompt(IconvCp437ToUtf8(text), 6, "please...", "please...\xC2\xA0"); },
       kMalformedTextForm, {}, Error(30, 62, kEndsInMarker) + kUtf8Note},
      {"a raw 0xFF at the end of a text",
       [](const std::string& text) { return EditPrompt(text, 6, "please...", "please...\xFF"); }, kMalformedTextForm,
       {}, Error(30, 62, kEndsInMarker)},
      // Letters typed in another encoding: kept, with a warning.
      {"nano in a UTF-8 terminal: u-umlaut typed as UTF-8 into the CP437 file",
       [](const std::string& text) { return EditPrompt(text, 6, "Checking", "M\xC3\xBCller"); }, 0,
       {{6, "\x0BM\xC3\xBCller the user file, one moment please..."}},
       Warning(30, 19,
               "prompt 6: the bytes $C3 $BC between letters (\"\xE2\x94\x9C\xE2\x95\x9D\") are \xC3\xBC in UTF-8; did you "
               "mean \xC3\xBC (CP437's \xC3\xBC is $81)? the line was typed as UTF-8 into a CP437 file")},
      {"vim or emacs taking the file for Latin-1: u-umlaut as $FC",
       [](const std::string& text) { return EditPrompt(text, 6, "Checking", "M\xFCller"); }, 0,
       {{6, "\x0BM\xFCller the user file, one moment please..."}},
       Warning(30, 19,
               "prompt 6: byte $FC between letters (\"\xE2\x81\xBF\") is \xC3\xBC in Latin-1 and Windows-1252; did you "
               "mean \xC3\xBC (CP437's \xC3\xBC is $81)? the line was typed in Latin-1 or Windows-1252 into a CP437 file")},
      {"Notepad saving as ANSI: o-umlaut as $F6",
       [](const std::string& text) { return EditPrompt(text, 6, "Checking", "Pr\xF6" "fung"); }, 0,
       {{6, "\x0BPr\xF6" "fung the user file, one moment please..."}},
       Warning(30, 20,
               "prompt 6: byte $F6 between letters (\"\xC3\xB7\") is \xC3\xB6 in Latin-1 and Windows-1252; did you "
               "mean \xC3\xB6 (CP437's \xC3\xB6 is $94)? the line was typed in Latin-1 or Windows-1252 into a CP437 file")},
      {"Notepad saving as ANSI: a curly apostrophe as $92",
       [](const std::string& text) { return EditPrompt(text, 6, "one moment", "one\x92s moment"); }, 0,
       {{6, "\x0B" "Checking the user file, one\x92s moment please..."}},
       Warning(30, 45,
               "prompt 6: byte $92 (\"\xC3\x86\") is \xE2\x80\x99 in Windows-1252; the line was typed in Windows-1252 "
               "(ANSI) into a CP437 file: write ' instead")},
      {"Notepad saving as ANSI: a no-break space before a colon as $A0",
       [](const std::string& text) { return EditPrompt(text, 6, "please...", "please\xA0:"); }, 0,
       {{6, "\x0B" "Checking the user file, one moment please\xA0:"}},
       Warning(30, 59,
               "prompt 6: byte $A0 (\"\xC3\xA1\") is a no-break space in Windows-1252; the line was typed in "
               "Windows-1252 (ANSI) into a CP437 file: write a blank instead")},
      {"a price: $10 per year, $25 for life",
       [](const std::string& text) {
         // Both prices read as escapes: $10 gives byte 0x10 and $25 gives a percent sign. Only the
         // first draws a warning, since it makes a control byte. In the earlier row $0.25 stays as
         // typed, because "0." is not two hex digits.
         return EditPrompt(text, 6, "Checking the user file, one moment please...", "$10 per year, $25 for life");
       },
       0, {{6, "\x0B\x10 per year, % for life"}},
       Warning(30, 18,
               "prompt 6: $10 gives the control byte DLE, $10, not a dollar sign and two characters; write $24 for a "
               "literal $ (\"$2410\")")},
      // Line ends, encodings and marks that editors and tools write.
      {"CR CR LF: vim's ff=dos over a file read with LF line ends",
       [](const std::string& text) { return LineEnds(text, "\r\r\n"); }, 0, {}, ""},
      {"UTF-16, little-endian, with its mark: Notepad's Unicode",
       [](const std::string& text) { return Utf16(text, false, true); }, 0, {}, ""},
      {"UTF-16, big-endian, with its mark", [](const std::string& text) { return Utf16(text, true, true); }, 0, {},
       ""},
      {"UTF-16 without its mark", [](const std::string& text) { return Utf16(text, false, false); },
       kMalformedTextForm, {},
       Error(1, 1,
             "every second byte of the file is 0, as in UTF-16 without its byte-order mark; save it as UTF-8, CP437, "
             "or UTF-16 with its mark")},
      {"two halves joined by copy /b, a Ctrl-Z between them",
       [](const std::string& text) {
         Lines lines = SplitLines(text);
         lines[LineOf(361)] = "\x1A" + lines[LineOf(361)];
         return JoinLines(lines);
       },
       kMalformedTextForm, {},
       Error(385, 1, "a DOS end-of-file mark (Ctrl-Z) ends the text form here, but prompt lines follow (files joined?)") +
           Note(385, "the first of them; remove the Ctrl-Z, or the lines from here on")},
      // A file that an editor misread is told so once.
      {"emacs taking the file for Latin-1 and saving it as UTF-8: a degree sign for every filler", Latin1AsUtf8,
       kMalformedTextForm, {},
       Error(25, 11,
             "the keys column holds \xC2\xB0 (U+00B0) where the filler \xE2\x96\x91 belongs, as in 718 lines: an editor "
             "read this CP437 file as Latin-1, where $B0 is \xC2\xB0, and saved it as UTF-8, which changed every "
             "character from $80 up; iconv -f UTF-8 -t LATIN1 gives its bytes back") +
           FileNote("the 61 errors of the file as it stands come from this") + kUtf8Note},
      {"UTF-8 but for two letters typed in Latin-1",
       [](const std::string& text) {
         // The two letters are put in after the conversion, so 0xFC and 0xE9 stay raw bytes that
         // are not valid UTF-8. Put in before it, they would be converted along with the rest.
         return EditPrompt(EditPrompt(IconvCp437ToUtf8(text), 6, "Checking", "M\xFCller"), 7, "name", "n\xE9m");
       },
       kMalformedTextForm, {},
       Error(30, 19,
             "byte $FC is not UTF-8, though the rest of the file is (in Latin-1 it is \xC3\xBC, typed by an editor that "
             "took the file for Latin-1?)") +
           Error(31, 24,
                 "byte $E9 is not UTF-8, though the rest of the file is (in Latin-1 it is \xC3\xA9, typed by an editor "
                 "that took the file for Latin-1?)") +
           Note(12, "the file is read as UTF-8, since it is valid UTF-8 throughout but for 2 bytes")},
      {"garbage after the last prompt", [](const std::string& text) { return text + "THE END\r\n"; },
       kMalformedTextForm, {},
       Error(6, 1, "LINES=720, but prompt lines go on at line 745") +
           Note(745, "raise LINES= to the number of prompts, or remove the lines from here on", 1)},
  };
}

class EditingTest : public testing::Test {
 protected:
  // The sample's text form, as the program writes it.
  static void SetUpTestSuite() {
    Scratch scratch;
    sample_ = new std::string(ReadWholeFile(LEXIMILL_SAMPLE));
    // The name on disk is in upper case although the command line says "english", because the
    // program raises the base name.
    WriteWholeFile(scratch.Path("ENGLISH.RAL"), *sample_);
    RunOptions options = InDirectory(scratch.directory, {"/D", "english"});
    const RunResult result = RunProgram(options);
    // Every edit starts from this text form, so the run ends here if it could not be made.
    if (result.status != 0) std::abort();
    // Read into memory while the scratch directory is still in scope; the tests don't use that
    // directory.
    textForm_ = new std::string(ReadWholeFile(scratch.Path("ENGLISH.DAT")));
  }
  static void TearDownTestSuite() {
    delete sample_;
    delete textForm_;
  }
  static std::string* sample_;
  static std::string* textForm_;
};

std::string* EditingTest::sample_ = nullptr;
std::string* EditingTest::textForm_ = nullptr;

TEST_F(EditingTest, EveryEditCompilesAsMeantOrIsRefusedWhereItIs) {
  std::vector<std::string> sampleRecords;
  // An ASSERT, because the loop below indexes these records by prompt number.
  ASSERT_TRUE(SplitLanguageFile(*sample_, sampleRecords));
  for (const Edit& edit : Edits()) {
    SCOPED_TRACE(edit.what);
    // A fresh directory for each row, so the listings below show only what this row's run left
    // behind.
    Scratch scratch;
    const std::string edited = edit.apply(*textForm_);
    WriteWholeFile(scratch.Path("ENGLISH.DAT"), edited);
    // An earlier language file with known content shows what the run did to it: a refusal must
    // leave it in place, and a success must move it to the backup.
    WriteWholeFile(scratch.Path("ENGLISH.RAL"), kPrevious);
    const RunResult result = RunIn(scratch.directory, {"/C", "english"});
    EXPECT_EQ(edit.status, result.status);
    // Comparing inside EXPECT_TRUE prints the short message on failure and not two whole files.
    EXPECT_TRUE(edited == ReadWholeFile(scratch.Path("ENGLISH.DAT"))) << "the text form changed";
    const std::string compiled = ReadWholeFile(scratch.Path("ENGLISH.RAL"));
    if (edit.status == 0) {
      // The language file replaced is kept as its backup.
      EXPECT_EQ((std::vector<std::string>{"ENGLISH.DAT", "ENGLISH.RAL", "ENGLISH.RAL.BAK"}),
                ListDirectory(scratch.directory));
      EXPECT_EQ(kPrevious, ReadWholeFile(scratch.Path("ENGLISH.RAL.BAK")));
      std::vector<std::string> records = sampleRecords;
      // Starts from the sample's records and replaces those the row names; prompt 6 is at index 5.
      // All others must come out unchanged, so an edit that spills into another prompt fails the
      // comparison of the whole file.
      for (const auto& [prompt, record] : edit.changedRecords) records[static_cast<size_t>(prompt) - 1] = record;
      EXPECT_TRUE(BuildLanguageFile(records) == compiled) << "not the language file meant";
      EXPECT_EQ(kBanner + Progress(kSamplePrompts, kSamplePrompts) + SummaryLine("ENGLISH.RAL", kSamplePrompts),
                result.output);
    } else {
      // No backup appears here, because nothing was replaced.
      EXPECT_EQ((std::vector<std::string>{"ENGLISH.DAT", "ENGLISH.RAL"}), ListDirectory(scratch.directory));
      EXPECT_EQ(kPrevious, compiled);
      // Only the end of the output is checked, as the row does not fix what was printed before the
      // error report. The size is tested first, since the unsigned subtraction would wrap on a
      // shorter output.
      EXPECT_TRUE(result.output.size() >= ErrorReport("ENGLISH.DAT").size() &&
                  result.output.compare(result.output.size() - ErrorReport("ENGLISH.DAT").size(),
                                        std::string::npos, ErrorReport("ENGLISH.DAT")) == 0)
          << result.output.substr(result.output.size() > 80 ? result.output.size() - 80 : 0);
    }
    // A row with expected diagnostics has them checked whether it compiles or not, which covers
    // warnings too. A new refusal row needs its errors filled in, because with an empty string
    // neither branch looks at standard error.
    if (!edit.errors.empty()) {
      ExpectErrors(edit.errors, result.errors);
    } else if (edit.status == 0) {
      EXPECT_EQ("", result.errors);
    }
  }
}

}  // namespace

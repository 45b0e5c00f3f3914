// The preview page: one self-contained HTML file that shows every prompt
// of a language file as a caller's screen shows it. UTF-8, inline CSS, no
// script, no external fonts or images, and only HTML and CSS that old
// browsers render (Internet Explorer 8 among them: the blink is a CSS
// animation, which a browser that lacks it skips). The page is also
// well-formed XML, and it depends on its input alone, so that the same
// prompts always give the same bytes.
//
//   heading     the file's name and the prompt count
//   colours     the 16 foreground and 8 background colours with their hex
//               digits, and the chart of all 128 colour bytes
//   prompts     one table row per prompt, anchored as #p<number>: the
//               number, the colour byte, the hot keys and how many the
//               prompt takes, and the text in a black "screen" cell
//
// Pure: records in, bytes out. The page is appended to a string piece by
// piece, head, rows and end, so that its writer can hand it on in chunks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// One prompt as the board reads its record.
struct PagePrompt {
  uint16_t number = 0;
  uint8_t colour = 0;     // BbbbHfff: blink, background, high intensity, foreground
  int takesKeys = 0;      // the keys the prompt takes (ExpectedKeys)
  bool keyed = false;     // the record ends in KeyMarker
  std::string_view keys;  // the key bytes of a keyed record
  std::string_view text;  // the text the caller sees
};

// Reads the record of prompt `number` as the board and Decompile read it
// (ReadPromptRecord), with the keys the prompt takes. The views point into
// `record`, which must outlive the result.
PagePrompt ReadPagePrompt(uint16_t number, std::string_view record);

// Appends the bytes of a screen text as HTML: CP437 bytes as their
// characters, escaped where HTML needs it; CR LF, a lone CR and a lone LF
// as a line break; every other control byte (0x00-0x1F, 0x7F) as a small
// mark that reads "$XX"; the blanks that end the text as faint dots.
void AppendScreenText(std::string& out, std::string_view text);

// Appends the screen cell's content for a text shown in `colour`, as a
// caller's ANSI terminal of 80 columns shows it: spans in the colour's
// classes; an ANSI colour sequence (ESC "[", numbers and ";", "m": reset,
// bold as high intensity, blink, the eight colours of text and background)
// changing the colour from where it stands, with a faint mark whose title
// is the sequence ("$1B[1;33m"); a row that holds 80 characters going on
// on the next (a break of class "w"); a form feed, which clears the
// screen, as its mark and a dashed line; everything else as
// AppendScreenText shows it. Control bytes take no column.
void AppendScreen(std::string& out, std::string_view text, uint8_t colour);

// Appends a file name for the heading: as UTF-8 when it is valid UTF-8,
// otherwise byte by byte as CP437; escaped for HTML, with any control
// character shown as U+FFFD.
void AppendFileName(std::string& out, std::string_view name);

// Appends everything before the first prompt row: the document head with
// its style sheet, the heading that names `fileName` (the text form) and
// `languageName` (the language file it compiles to) with `promptCount`,
// the colour legend and chart, and the head of the prompt table.
void AppendPageHead(std::string& out, std::string_view fileName, std::string_view languageName,
                    uint16_t promptCount);

// Appends the table row of one prompt, on a line of its own.
void AppendPageRow(std::string& out, const PagePrompt& prompt);

// Appends the end of the prompt table and of the page.
void AppendPageEnd(std::string& out);

// The two conversions: language file to text form, and back. Each reads
// its input, writes its target through a temporary file that replaces the
// target only once it is complete, and tells the reporter of its progress.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "convert/reporter.h"
#include "formats/language_file.h"
#include "formats/text_form.h"
#include "platform/files.h"

// The outcome of a conversion: code 0, or the status to end with and the
// name of the file that the failure concerns.
struct ConversionResult {
  int code = 0;
  std::string name;
};

// The fields of one prompt line, taken from a record.
struct PromptFields {
  uint8_t colour = 0;
  std::string keysField;  // 8 characters: count, ":", keys, filler
  std::string_view text;  // a view into the record
};

// Splits the record of prompt `promptNumber` into the fields of its line;
// fields.text views into `record`, which must outlive it. A bare keyed
// record of a prompt that carries keys gets placeholder keys.
void RecordToFields(uint16_t promptNumber, std::string_view record, PromptFields& fields);

// A finding about one line of the text form: the column it points at,
// counted in characters from 1 (0 for the line as a whole), and what it
// says: what was expected and what was found.
struct LineFinding {
  uint32_t column = 0;
  std::string message;
};

// What ParsePromptLine makes of a line.
struct PromptLine {
  std::string record;     // the record, when the line fits
  LineFinding error;      // why it does not, when it does not
  bool warned = false;    // whether the line, which fits, has a warning
  LineFinding warning;
};

// Builds the record of prompt `promptNumber` from its line, one CP437 byte
// per character. False, with parsed.error, when the line does not fit the
// layout: the wrong number, a colour that is not two hex digits, a keys
// column whose keys are not exactly the prompt's number or that has no end,
// a line without keys whose ": " is not in its place, a record over 255
// bytes. A raw control byte in the text fits, with a warning.
[[nodiscard]] bool ParsePromptLine(uint16_t promptNumber, std::string_view line, PromptLine& parsed);

// Parses the "LINES=" line ("LINES=" in any case, then a number from 0 to
// 65535) into the prompt count; false, with `error`, otherwise.
[[nodiscard]] bool ParseLinesLine(std::string_view line, uint16_t& promptCount, LineFinding& error);

// `text` in double quotes for a message, its control bytes written as
// "$" and two hex digits, cut after 40 characters.
std::string QuoteText(std::string_view text);

// Writes the text form `datName` from the language file `ralName`.
[[nodiscard]] ConversionResult Decompile(const std::string& ralName, const std::string& datName,
                                         Reporter& reporter);

// Opens the text form `datName` in `reader` and creates `output`, the
// temporary file of `targetName`; a target that cannot be written, that is the text form
// itself or that is not a regular file is refused before any line is read.
// Then reads the text form and builds its language file in memory, in
// `writer`, checking every line to the end of the file, with a progress
// step per prompt. The file is read as UTF-8 when it begins with UTF-8's
// byte-order mark, or when it is valid UTF-8 throughout and holds a
// character of more than one byte; otherwise as CP437. A refusal names
// `datName`, or `ralName` when the prompts do not fit a language file, and
// reports where and why. Nothing is written to `output`. The caller keeps
// `reader` open until the target is committed: on Windows an open input
// cannot be written, not even through a backup that is a hard link to it.
[[nodiscard]] ConversionResult CompileTextForm(const std::string& datName, const std::string& ralName,
                                               const std::string& targetName, TextFormReader& reader,
                                               OutputFile& output, LanguageWriter& writer,
                                               Reporter& reporter);

// Writes the language file `ralName` from the text form `datName`.
[[nodiscard]] ConversionResult Compile(const std::string& datName, const std::string& ralName,
                                       Reporter& reporter);

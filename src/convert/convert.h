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

// Builds the record of prompt `promptNumber` from its line. Fails, returning
// false, when the line does not fit the layout: a wrong number, a line that
// ends inside its colour column or before its key count, a wrong key count,
// or a record longer than 255 bytes.
[[nodiscard]] bool LineToRecord(uint16_t promptNumber, std::string_view line, std::string& record);

// Parses the "LINES=" line (any case) into the prompt count, modulo 65536.
[[nodiscard]] bool ParseLinesLine(std::string_view line, uint16_t& promptCount);

// Writes the text form `datName` from the language file `ralName`.
[[nodiscard]] ConversionResult Decompile(const std::string& ralName, const std::string& datName,
                                         Reporter& reporter);

// Reads the text form that `reader` has open (the file `datName`) and
// builds its language file in memory, in `writer`, checking every line, with
// a progress step per prompt. A refusal names `datName`, or `ralName` when
// the prompts do not fit a language file. Nothing is written to any file.
[[nodiscard]] ConversionResult CompileTextForm(TextFormReader& reader, const std::string& datName,
                                               const std::string& ralName, LanguageWriter& writer,
                                               Reporter& reporter);

// Writes the language file `ralName` from the text form `datName`.
[[nodiscard]] ConversionResult Compile(const std::string& datName, const std::string& ralName,
                                       Reporter& reporter);

// The two conversions: language file to text form, and back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The outcome of a conversion: code 0, or the status to end with and the
// name of the file that the failure concerns.
struct ConversionResult {
  int code = 0;
  std::string name;
};

// Status of a text form that does not fit its layout.
inline constexpr int kMalformedTextForm = 255;

// The fields of one prompt line, taken from a record.
struct PromptFields {
  uint8_t colour = 0;
  std::string keysField;  // 8 characters: count, ":", keys, filler
  std::string text;
};

// Splits the record of prompt `promptNumber` into the fields of its line.
// A bare keyed record of a prompt that carries keys gets placeholder keys.
PromptFields RecordToFields(uint16_t promptNumber, std::string_view record);

// Builds the record of prompt `promptNumber` from its line. Fails, returning
// false, when the line does not fit the layout: a wrong number, a line that
// ends inside its colour column or before its key count, a wrong key count,
// or a record longer than 255 bytes.
bool LineToRecord(uint16_t promptNumber, std::string_view line, std::string& record);

// Parses the "LINES=" line (any case) into the prompt count, modulo 65536.
bool ParseLinesLine(std::string_view line, uint16_t& entryCount);

// Writes the text form `datName` from the language file `ralName`, with a
// progress line per prompt and the summary line.
ConversionResult Decompile(const std::string& ralName, const std::string& datName);

// Writes the language file `ralName` from the text form `datName`, with a
// progress line per prompt and the summary line.
ConversionResult Compile(const std::string& datName, const std::string& ralName);

// The three conversions: a language file to its text form (Decompile), a
// text form back to its language file (Compile), and a text form to its
// preview page (Preview, in preview.h). Each reads its input, writes its
// target through a temporary file that replaces the target only once it is
// complete (targets.h), and tells the reporter of its progress.
#pragma once

#include <string>

#include "convert/reporter.h"
#include "formats/language_file.h"
#include "formats/text_form.h"

// The outcome of a conversion: code 0, or the status to end with and the
// name of the file that the failure concerns.
struct ConversionResult {
  int code = 0;
  std::string name;
};

// Writes the text form `datName` from the language file `ralName`.
[[nodiscard]] ConversionResult Decompile(const std::string& ralName, const std::string& datName,
                                         Reporter& reporter);

// The names a compile reports under: the text form it reads, and the
// language file it builds.
struct CompileNames {
  const std::string& datName;
  const std::string& ralName;
};

// What CompileTextForm gives: the language file built, or why not.
struct Compiled {
  ConversionResult result;
  LanguageWriter language;  // count, index, signature block and records, when result.code is 0
};

// Reads the text form from `reader` to its end and builds its language file
// in memory, checking every line, with a progress step per prompt. The file
// is read as UTF-8 when it begins with UTF-8's byte-order mark, or when it
// is valid UTF-8 throughout and holds a character of more than one byte;
// otherwise as CP437. A refusal names names.datName, or names.ralName when
// the prompts do not fit a language file, and reports where and why.
[[nodiscard]] Compiled CompileTextForm(TextFormReader& reader, const CompileNames& names, Reporter& reporter);

// Writes the language file `ralName` from the text form `datName`.
[[nodiscard]] ConversionResult Compile(const std::string& datName, const std::string& ralName,
                                       Reporter& reporter);

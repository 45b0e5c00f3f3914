// The preview page of a text form: what callers will see, without
// touching the language file.
#pragma once

#include <string>

#include "convert/convert.h"
#include "convert/reporter.h"

// Reads the text form `datName` and checks and compiles it in memory
// exactly as Compile does, with the same progress and the same refusals (a
// refusal names `datName`, or `ralName` when the prompts do not fit a
// language file), then writes the preview page `htmName` in place of the
// language file, through a temporary file that replaces it once complete.
// `ralName` itself is never opened.
[[nodiscard]] ConversionResult Preview(const std::string& datName, const std::string& ralName,
                                       const std::string& htmName, Reporter& reporter);

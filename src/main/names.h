// The files a run reads and writes, found as DOS finds them: whatever their
// case, and with the extension dropped from a name given with one.
#pragma once

#include <string>

#include "convert/convert.h"
#include "convert/reporter.h"
#include "main/console.h"

// The names of a run's files.
struct RunNames {
  std::string datName;  // the text form
  std::string ralName;  // the language file
  std::string htmName;  // the preview page
};

// Finds the names of the files that the command line's conversion reads
// and writes. A name that does not exist as given stands for the one entry
// of its directory that matches it without regard to case, for the input
// and for a target that exists, which is then replaced under its own name;
// a new target keeps the upper-case name. A base name that ends in .RAL,
// .DAT or .HTM, whose input does not exist, loses that extension when the
// input then does, with a note. A name that matches several entries is
// refused (status 105) before anything is opened. The notes and the
// refusal go to `reporter`.
[[nodiscard]] ConversionResult FindRunNames(const CommandLine& commandLine, RunNames& names, Reporter& reporter);

// The checks a conversion makes at the edges of writing its target: before
// anything is written, that the target may be written at all; after the
// commit, that the file it replaced was kept.
#pragma once

#include <string>

#include "convert/convert.h"
#include "convert/reporter.h"
#include "platform/files.h"

// Refuses, with a report, the target `targetName` that `output` was created
// for when what stands there is not a regular file, or is `input` (the file
// `inputName`) itself under another name; {} when it may be written. It
// looks only at what CreateOutput found, so it holds whether that
// succeeded or not.
[[nodiscard]] ConversionResult RefuseTarget(const InputFile& input, const std::string& inputName,
                                            const OutputFile& output, const std::string& targetName,
                                            Reporter& reporter);

// Warns when the committed `output` could not keep the file it replaced as
// its backup; the conversion itself has succeeded all the same.
void WarnOfLostBackup(const OutputFile& output, const std::string& targetName, Reporter& reporter);

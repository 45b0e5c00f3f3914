// The life of a conversion's files, the same for every conversion:
//
//   ConversionFiles files;
//   result = OpenSource(files, inputName, reporter);  // the input, for reading
//   ... read what must be read before the target is touched ...
//   result = CreateTarget(files, targetName, reporter);  // refused unless it may be written
//   ... WriteOutput(files.output, bytes) ...
//   result = CommitTarget(files, Backup::kKeep, count, reporter);
//
// Each step returns {} or the result to end the run with; a run that ends
// early leaves the target as it was (OutputFile discards itself).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "convert/convert.h"
#include "convert/reporter.h"
#include "platform/files.h"

// What a conversion was doing when the system refused it, for the
// diagnostic that gives the system's reason.
inline constexpr std::string_view kOpeningForReading = "cannot open for reading";
inline constexpr std::string_view kReading = "cannot read";
inline constexpr std::string_view kWriting = "cannot write";
inline constexpr std::string_view kSyncing = "cannot sync its directory";

// Reports that the system refused a step with `code`: "`name`: error:
// `doing`: " and the system's own reason, with a note of the likely cause
// where it is plain (a directory where a file is expected, a directory
// that cannot be written); returns {code, name}.
[[nodiscard]] ConversionResult SystemFailure(int code, const std::string& name, std::string_view doing,
                                             Reporter& reporter);

// The input of a conversion and the output that replaces its target.
struct ConversionFiles {
  std::string inputName;
  std::string targetName;
  InputFile input;
  OutputFile output;
};

// Opens the input `inputName`; fails with the system's code, reported.
[[nodiscard]] ConversionResult OpenSource(ConversionFiles& files, const std::string& inputName, Reporter& reporter);

// Creates the temporary file that replaces `targetName`. Refuses, with a
// report, a target that is the input itself under another name (status
// 103) or is not a regular file (104), whether or not the create worked;
// otherwise fails with the create's code, reported.
[[nodiscard]] ConversionResult CreateTarget(ConversionFiles& files, const std::string& targetName,
                                            Reporter& reporter);

// The first steps of Compile and Preview: opens the text form
// names.datName, creates the target `targetName` (refused, as
// CreateTarget refuses, before any line is read), and compiles the text
// form in memory (CompileTextForm). `files` keeps both open for the commit.
[[nodiscard]] Compiled CompileToTarget(ConversionFiles& files, const CompileNames& names,
                                       const std::string& targetName, Reporter& reporter);

// Commits the output over the target, keeping the replaced file as its
// backup when `backup` asks for it (a backup that cannot be made, or
// whose name is a name of the input, is a warning), then reports the
// summary: the target written with `count` prompts. An output that is
// byte for byte the target leaves it and its backup as they are, and
// reports the same summary. A directory that cannot be synced once the new
// file is in place fails with the system's code, and a note that the new
// file may not survive a power loss. The input stays open until the
// target is in place: on Windows an open input cannot be written, not
// even through a backup that is a hard link to it.
[[nodiscard]] ConversionResult CommitTarget(ConversionFiles& files, Backup backup, uint16_t count,
                                            Reporter& reporter);

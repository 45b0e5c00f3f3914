/*
 * Carries a conversion's files from opening the input to putting the target in place, and turns
 * each failure into a report plus a ConversionResult with a code and a file name. The
 * ConversionFiles handed from step to step holds the shared state: OpenSource fills in the input,
 * whose identity CreateTarget compares with the target's and CommitTarget passes on to the commit,
 * so the input must be opened first. CompileToTarget chains the opening, the creation and the
 * compile in memory, and leaves writing and committing to its caller.
 */
#include "convert/targets.h"

#include <cerrno>

#include "codecs/codecs.h"
#include "convert/statuses.h"
#include "formats/text_form.h"
#include "platform/process.h"

namespace {

// How the report names what stands at a target that is not a regular file.
const char* KindText(TargetKind kind) {
  // CreateTarget asks only after ruling out kNone and kRegularFile, so the default never has to
  // describe either of them.
  switch (kind) {
    case TargetKind::kDevice: return "a device";
    case TargetKind::kFifo: return "a FIFO or pipe";
    default: return "a socket or other special file";
  }
}

// For the tool's own statuses, which have no system message to look up; system codes go through
// SystemFailure.
ConversionResult Refuse(int status, const std::string& targetName, const std::string& message,
                        Reporter& reporter) {
  reporter.Report({targetName, 0, 0, Severity::kError, message});
  return {status, targetName};
}

// What a step on the target does: it makes a new file, or replaces one.
std::string_view TargetStep(const OutputFile& output) {
  // Depends on `existing` as CreateOutput left it, so it means nothing before that call.
  return output.existing == TargetKind::kNone ? "cannot create" : "cannot replace";
}

// The name of the directory that holds `name`, for a message.
std::string DirectoryName(const std::string& name) {
  const std::string_view directory = DirectoryPart(name);
  return directory.empty() ? std::string(".") : std::string(directory);
}

}  // namespace

ConversionResult SystemFailure(int code, const std::string& name, std::string_view doing, Reporter& reporter) {
  reporter.Report({name, 0, 0, Severity::kError, std::string(doing) + ": " + SystemMessage(code)});
  // The directory note wins over the one below, so at most one cause is given. The second is tried
  // only for steps on the target, since reading needs no writable directory.
  if (IsDirectory(name)) {
    reporter.Report({name, 0, 0, Severity::kNote,
                     "a directory stands where the file is looked for"});
  } else if (doing != kOpeningForReading && doing != kReading && !CanWriteDirectoryOf(name)) {
    reporter.Report({name, 0, 0, Severity::kNote,
                     "the directory " + DirectoryName(name) +
                         " cannot be written, and the new file is made there before it takes the name"});
  }
  return {code, name};
}

ConversionResult OpenSource(ConversionFiles& files, const std::string& inputName, Reporter& reporter) {
  files.inputName = inputName;
  const int code = OpenInput(inputName, files.input);
  if (code != 0) return SystemFailure(code, inputName, kOpeningForReading, reporter);
  return {};
}

ConversionResult CreateTarget(ConversionFiles& files, const std::string& targetName, Reporter& reporter) {
  files.targetName = targetName;
  // The code is held back until both refusals are tested: a device that also makes the create fail
  // ends with 104, not with a system code.
  const int code = CreateOutput(targetName, files.output);
  // What CreateOutput found at the target counts even when it failed.
  if (SameFile(files.input.identity, files.output.identity)) {
    return Refuse(kTargetIsInput, targetName,
                  "expected a file other than " + files.inputName + ", found " + files.inputName +
                      " itself under another name; nothing was written",
                  reporter);
  }
  if (files.output.existing != TargetKind::kNone && files.output.existing != TargetKind::kRegularFile) {
    return Refuse(kTargetNotRegularFile, targetName,
                  std::string("expected a regular file to replace, found ") + KindText(files.output.existing) +
                      "; nothing was written",
                  reporter);
  }
  if (code != 0) return SystemFailure(code, targetName, TargetStep(files.output), reporter);
  return {};
}

Compiled CompileToTarget(ConversionFiles& files, const CompileNames& names, const std::string& targetName,
                         Reporter& reporter) {
  ConversionResult result = OpenSource(files, names.datName, reporter);
  // The language is empty on failure, so callers must check result.code before using its bytes.
  if (result.code != 0) return {result, {}};
  // Created before the text form is read, so that a target that cannot be
  // written is reported first, before any line of the text form.
  if ((result = CreateTarget(files, targetName, reporter)).code != 0) return {result, {}};
  TextFormReader reader;
  StartTextForm(files.input, reader);
  return CompileTextForm(reader, names, reporter);
}

ConversionResult CommitTarget(ConversionFiles& files, Backup backup, uint16_t count, Reporter& reporter) {
  // Taken before the commit, so that it describes the target as it was found at creation.
  const std::string_view step = TargetStep(files.output);
  const CommitOutcome outcome = CommitOutput(files.output, backup, files.input.identity);
  // Neither backup warning ends the run; the outcome's code still decides the result.
  if (outcome.backupError != 0) {
    reporter.Report({files.targetName, 0, 0, Severity::kWarning,
                     "could not keep the previous file as " + outcome.backup + " (system error " +
                         FormatDecimal(outcome.backupError) + "); it was replaced without a backup"});
  }
  if (outcome.backupIsInput) {
    reporter.Report({files.targetName, 0, 0, Severity::kWarning,
                     "could not keep the previous file as " + outcome.backup + ": that name is the input " +
                         files.inputName + " itself, which a run never replaces; it was replaced without a backup"});
  }
  // Tested before the general failure below, which would report a file already in place as not
  // written or not replaced. No summary follows, and the code returned is the system's.
  if (outcome.inPlace) {
    ConversionResult result = SystemFailure(outcome.code, files.targetName, kSyncing, reporter);
    reporter.Report({files.targetName, 0, 0, Severity::kNote,
                     "the new file is in place, but the system did not confirm its name on the disk: "
                     "it may not survive a power loss"});
    return result;
  }
  // A failure before the data was synced is reported as "cannot write"; a later one, over an
  // existing file, as "cannot replace".
  if (outcome.code != 0) return SystemFailure(outcome.code, files.targetName, outcome.synced ? step : kWriting, reporter);
  reporter.Summary(files.targetName, count);
  return {};
}

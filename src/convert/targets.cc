#include "convert/targets.h"

#include "codecs/codecs.h"
#include "convert/statuses.h"

namespace {

// How the report names what stands at a target that is not a regular file.
const char* KindText(TargetKind kind) {
  switch (kind) {
    case TargetKind::kDevice: return "a device";
    case TargetKind::kFifo: return "a FIFO or pipe";
    default: return "a socket or other special file";
  }
}

ConversionResult Refuse(int status, const std::string& targetName, const std::string& message,
                        Reporter& reporter) {
  reporter.Report({targetName, 0, 0, Severity::kError, message});
  return {status, targetName};
}

}  // namespace

ConversionResult RefuseTarget(const InputFile& input, const std::string& inputName,
                              const OutputFile& output, const std::string& targetName,
                              Reporter& reporter) {
  if (SameFile(input.identity, output.identity)) {
    return Refuse(kTargetIsInput, targetName,
                  "expected a file other than " + inputName + ", found " + inputName +
                      " itself under another name; nothing was written",
                  reporter);
  }
  if (output.existing != TargetKind::kNone && output.existing != TargetKind::kRegularFile) {
    return Refuse(kTargetNotRegularFile, targetName,
                  std::string("expected a regular file to replace, found ") + KindText(output.existing) +
                      "; nothing was written",
                  reporter);
  }
  return {};
}

void WarnOfLostBackup(const OutputFile& output, const std::string& targetName, Reporter& reporter) {
  if (output.backupError == 0) return;
  reporter.Report({targetName, 0, 0, Severity::kWarning,
                   "could not keep the previous file as " + output.backup + " (system error " +
                       FormatDecimal(output.backupError) + "); it was replaced without a backup"});
}

// Decompile: the language file, read whole, to its text form, one line per
// prompt.
#include "codecs/codecs.h"
#include "convert/convert.h"
#include "convert/statuses.h"
#include "convert/targets.h"
#include "formats/language_file.h"
#include "formats/text_form.h"

namespace {

// Refuses the language file `ralName`, saying what is wrong with it.
ConversionResult Corrupt(const std::string& ralName, const std::string& fault, Reporter& reporter) {
  reporter.Report({ralName, 0, 0, Severity::kError, fault});
  return {kCorruptLanguageFile, ralName};
}

}  // namespace

ConversionResult Decompile(const std::string& ralName, const std::string& datName, Reporter& reporter) {
  ConversionFiles files;
  ConversionResult result = OpenSource(files, ralName, reporter);
  if (result.code != 0) return result;
  // The whole file, and one byte more than the format allows, which is
  // enough to know that it is too long. A stream (a FIFO, a pipe) is read
  // the same way, in order.
  std::string bytes;
  int code = ReadInputUpTo(files.input, kLongestLanguageFile, bytes);
  if (code != 0) return SystemFailure(code, ralName, kReading, reporter);
  LanguageReader reader;
  std::string fault;
  if (!ReadFileHead(bytes, reader, fault)) return Corrupt(ralName, fault, reporter);
  if ((result = CreateTarget(files, datName, reporter)).code != 0) return result;
  if ((code = WriteTextFormHeader(files.output, reader.promptCount)) != 0) {
    return SystemFailure(code, datName, kWriting, reporter);
  }
  std::string_view record;
  for (uint32_t prompt = 1; prompt <= reader.promptCount; ++prompt) {
    // A corrupt slot is found as its prompt comes, after the progress of
    // the prompts before it; the previous text form stays as it was.
    if (!ReadRecord(reader, record, fault)) return Corrupt(ralName, fault, reporter);
    const uint16_t number = static_cast<uint16_t>(prompt);
    if (reader.lastRecordLength > kLongestRecord) {
      reporter.Report({ralName, 0, 0, Severity::kWarning,
                       "prompt " + FormatDecimal(number) + "'s record is " + FormatDecimal(reader.lastRecordLength) +
                           " bytes long; only its first 255 are kept"});
    }
    if ((code = WritePromptLine(files.output, number, record)) != 0) {
      return SystemFailure(code, datName, kWriting, reporter);
    }
    reporter.Progress(number, reader.promptCount);
  }
  return CommitTarget(files, Backup::kKeep, reader.promptCount, reporter);
}

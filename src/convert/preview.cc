// Preview: the text form, checked and compiled in memory as Compile does,
// to its preview page.
#include "convert/preview.h"

#include <string_view>

#include "convert/statuses.h"
#include "convert/targets.h"
#include "formats/language_file.h"
#include "formats/preview_page.h"
#include "formats/text_form.h"

namespace {

// The name without its directory, as the heading shows it, so that the
// page does not depend on where the run was started.
std::string_view WithoutDirectory(std::string_view name) { return name.substr(DirectoryPart(name).size()); }

// Refuses a language file built in memory that does not read back, which
// no text form should give: reported as the file that cannot be read.
ConversionResult BuildFault(const std::string& ralName, const std::string& fault, Reporter& reporter) {
  reporter.Report({ralName, 0, 0, Severity::kError, "the language file built in memory does not read back: " + fault});
  return {kCorruptLanguageFile, ralName};
}

// Writes the page of the language file built in `bytes` to `output`: the
// prompts are read back from the records, as the board will read them. A
// built file that does not read back is a fault of the build, reported as
// a language file that cannot be read. The page goes out a row at a time,
// so that memory stays flat: a page of many control bytes is much larger
// than its language file.
ConversionResult WritePage(std::string_view bytes, const std::string& datName, const std::string& ralName,
                           const std::string& htmName, OutputFile& output, Reporter& reporter) {
  LanguageReader reader;
  std::string fault;  // none: the file was built a moment ago
  if (!ReadFileHead(bytes, reader, fault)) return BuildFault(ralName, fault, reporter);
  std::string piece;
  AppendPageHead(piece, WithoutDirectory(datName), WithoutDirectory(ralName), reader.promptCount);
  if (const int code = WriteOutput(output, piece); code != 0) return SystemFailure(code, htmName, kWriting, reporter);
  std::string_view record;
  for (uint32_t prompt = 1; prompt <= reader.promptCount; ++prompt) {
    if (!ReadRecord(reader, record, fault)) return BuildFault(ralName, fault, reporter);
    piece.clear();
    AppendPageRow(piece, ReadPagePrompt(static_cast<uint16_t>(prompt), record));
    if (const int code = WriteOutput(output, piece); code != 0) return SystemFailure(code, htmName, kWriting, reporter);
  }
  piece.clear();
  AppendPageEnd(piece);
  if (const int code = WriteOutput(output, piece); code != 0) return SystemFailure(code, htmName, kWriting, reporter);
  return {};
}

}  // namespace

ConversionResult Preview(const std::string& datName, const std::string& ralName, const std::string& htmName,
                         Reporter& reporter) {
  ConversionFiles files;
  const Compiled compiled = CompileToTarget(files, {datName, ralName}, htmName, reporter);
  if (compiled.result.code != 0) return compiled.result;
  ConversionResult result = WritePage(compiled.language.bytes, datName, ralName, htmName, files.output, reporter);
  if (result.code != 0) return result;
  // A page is derived from its text form: it needs no backup.
  return CommitTarget(files, Backup::kNone, compiled.language.promptCount, reporter);
}

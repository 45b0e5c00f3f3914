#include "convert/preview.h"

#include <string_view>

#include "convert/statuses.h"
#include "formats/language_file.h"
#include "formats/preview_page.h"
#include "formats/text_form.h"
#include "platform/files.h"

namespace {

// The page goes to the file in pieces of about this size: a page of many
// control bytes is much larger than its language file, and memory stays
// flat.
constexpr size_t kWriteChunk = 65536;

// The name without its directory, as the heading shows it, so that the
// page does not depend on where the run was started.
std::string_view WithoutDirectory(std::string_view name) {
  const size_t separator = name.find_last_of("/\\:");
  return separator == std::string_view::npos ? name : name.substr(separator + 1);
}

// Writes `page` out once it has grown to a chunk.
int FlushWhenFull(OutputFile& output, std::string& page) {
  if (page.size() < kWriteChunk) return 0;
  const int code = WriteOutput(output, page);
  page.clear();
  return code;
}

// Writes the page `htmName` of the language file built in `bytes` to
// `output`: the prompts are read back from the records, as the board will
// read them. A built file that does not read back is a fault of the
// build, reported as a language file that cannot be read.
ConversionResult WritePage(std::string_view bytes, const std::string& datName,
                           const std::string& ralName, const std::string& htmName,
                           OutputFile& output) {
  LanguageReader reader;
  std::string fault;  // none: the file was built a moment ago
  if (!ReadFileHead(bytes, reader, fault)) return {kCorruptLanguageFile, ralName};
  std::string page;
  page.reserve(kWriteChunk + 8192);
  AppendPageHead(page, WithoutDirectory(datName), WithoutDirectory(ralName), reader.promptCount);
  std::string_view record;
  for (uint32_t prompt = 1; prompt <= reader.promptCount; ++prompt) {
    if (!ReadRecord(reader, record, fault)) return {kCorruptLanguageFile, ralName};
    AppendPageRow(page, ReadPagePrompt(static_cast<uint16_t>(prompt), record));
    if (const int code = FlushWhenFull(output, page); code != 0) return {code, htmName};
  }
  AppendPageEnd(page);
  if (const int code = WriteOutput(output, page); code != 0) return {code, htmName};
  return {};
}

}  // namespace

ConversionResult Preview(const std::string& datName, const std::string& ralName,
                         const std::string& htmName, Reporter& reporter) {
  TextFormReader reader;
  OutputFile output;
  LanguageWriter writer;
  ConversionResult result = CompileTextForm(datName, ralName, htmName, reader, output, writer, reporter);
  if (result.code != 0) return result;
  output.backup.clear();  // a page is derived from its text form: it needs no backup
  result = WritePage(writer.bytes, datName, ralName, htmName, output);
  if (result.code != 0) return result;
  if (const int code = CommitOutput(output); code != 0) return {code, htmName};
  reporter.Summary(htmName, writer.promptCount);
  return {};
}

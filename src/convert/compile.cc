#include "codecs/codecs.h"
#include "convert/convert.h"
#include "convert/statuses.h"
#include "convert/targets.h"
#include "formats/hot_keys.h"
#include "formats/language_file.h"
#include "formats/text_form.h"
#include "platform/files.h"

namespace {

// The most key bytes a record takes from its keys column. The first
// compiler of the format collected keys into a 15-byte field and dropped
// the rest, and text forms written for it compile to the same records here.
constexpr size_t kLongestKeys = 15;
// Number column and separator, colour column and separator.
constexpr size_t kNumberColumns = 4;
constexpr size_t kColourColumns = 3;
// The keys column and ": " of a prompt without keys, skipped unread.
constexpr size_t kKeylessColumns = 10;

// The escaped keys and text of a keyed line, from just after the key
// count's colon, appended to the record with a blank and KeyMarker.
void AppendKeyedBody(std::string_view rest, std::string& record) {
  const size_t separator = rest.find(": ");
  std::string keys = UnescapeText(rest.substr(0, separator == std::string_view::npos ? 0 : separator));
  if (keys.size() > kLongestKeys) keys.resize(kLongestKeys);
  for (char key : keys) {
    if (key != kFillerChar) record += key;
  }
  if (separator != std::string_view::npos) {
    rest.remove_prefix(separator + 2);
  } else if (!rest.empty()) {
    rest.remove_prefix(1);
  }
  record += ' ';
  AppendUnescaped(record, rest);
  record += kKeyMarker;
}

// Compiles the prompt lines into the language file whose head is written,
// until its count is reached; a text form that ends sooner is malformed.
ConversionResult CompilePrompts(TextFormReader& reader, LanguageWriter& writer,
                                const std::string& datName, const std::string& ralName,
                                Reporter& reporter) {
  TextLine line;
  std::string record;
  for (uint32_t prompt = 1; prompt <= writer.promptCount; ++prompt) {
    int code = ReadDataLine(reader, line);
    if (code != 0) return {code, datName};
    const uint16_t number = static_cast<uint16_t>(prompt);
    if (line.overlong || !LineToRecord(number, line.text, record)) return {kMalformedTextForm, datName};
    if (!AppendRecord(writer, record)) return {kLanguageFileTooLarge, ralName};
    reporter.Progress(number, writer.promptCount);
    bool atEnd = false;
    if ((code = AtTextEnd(reader, atEnd)) != 0) return {code, datName};
    // A text form that ends before its count is reached is cut short.
    if (atEnd && prompt < writer.promptCount) return {kMalformedTextForm, datName};
  }
  return {};
}

}  // namespace

bool ParseLinesLine(std::string_view line, uint16_t& promptCount) {
  const std::string upper = UpperCase(line);
  if (!std::string_view(upper).starts_with("LINES=")) return false;
  ParsedInteger count = ParseInteger(std::string_view(upper).substr(6));
  if (!count.valid) return false;
  promptCount = static_cast<uint16_t>(count.value);  // modulo 65536
  return true;
}

bool LineToRecord(uint16_t promptNumber, std::string_view line, std::string& record) {
  ParsedInteger number = ParseInteger(line.substr(0, 3));
  if (!number.valid || static_cast<uint16_t>(number.value) != promptNumber) return false;
  if (line.size() < kNumberColumns + 2) return false;  // ends inside the colour column
  record.assign(1, static_cast<char>(HexToByte(line[kNumberColumns], line[kNumberColumns + 1])));
  std::string_view rest = line.substr(kNumberColumns + kColourColumns < line.size()
                                          ? kNumberColumns + kColourColumns
                                          : line.size());
  const int keyCount = ExpectedKeys(promptNumber);
  if (keyCount > 0) {
    if (rest.empty()) return false;  // ends before its key count
    ParsedInteger count = ParseInteger(rest.substr(0, 1));
    if (!count.valid || count.value != keyCount) return false;
    AppendKeyedBody(rest.substr(rest.size() < 2 ? rest.size() : 2), record);
  } else {
    AppendUnescaped(record, rest.substr(rest.size() < kKeylessColumns ? rest.size() : kKeylessColumns));
  }
  return record.size() <= kLongestRecord;
}

ConversionResult CompileTextForm(TextFormReader& reader, const std::string& datName,
                                 const std::string& ralName, LanguageWriter& writer,
                                 Reporter& reporter) {
  TextLine linesLine;
  int code = ReadDataLine(reader, linesLine);
  if (code != 0) return {code, datName};
  uint16_t promptCount = 0;
  if (linesLine.overlong || !ParseLinesLine(linesLine.text, promptCount)) {
    return {kMalformedTextForm, datName};
  }
  if (!WriteFileHead(writer, promptCount)) return {kLanguageFileTooLarge, ralName};
  return CompilePrompts(reader, writer, datName, ralName, reporter);
}

ConversionResult Compile(const std::string& datName, const std::string& ralName,
                         Reporter& reporter) {
  TextFormReader reader;
  int code = OpenTextForm(datName, reader);
  if (code != 0) return {code, datName};
  // Created before the text form is read, so that a target that cannot be
  // written is reported first, before any line of the text form.
  OutputFile output;
  code = CreateOutput(ralName, output);
  ConversionResult refusal = RefuseTarget(reader.file, datName, output, ralName, reporter);
  if (refusal.code != 0) return refusal;
  if (code != 0) return {code, ralName};
  LanguageWriter writer;
  ConversionResult result = CompileTextForm(reader, datName, ralName, writer, reporter);
  if (result.code != 0) return result;
  // The whole file in one write, once every record is known.
  if ((code = WriteOutput(output, writer.bytes)) != 0) return {code, ralName};
  if ((code = CommitOutput(output)) != 0) return {code, ralName};
  WarnOfLostBackup(output, ralName, reporter);
  reporter.Summary(ralName, writer.promptCount);
  return {};
}

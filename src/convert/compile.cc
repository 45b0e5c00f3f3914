#include "codecs/codecs.h"
#include "convert/convert.h"
#include "formats/hot_keys.h"
#include "formats/language_file.h"
#include "formats/text_form.h"
#include "main/console.h"

namespace {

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
  record += UnescapeText(rest);
  record += kKeyMarker;
}

}  // namespace

bool ParseLinesLine(std::string_view line, uint16_t& entryCount) {
  const std::string upper = UpperCase(line);
  if (upper.find("LINES=") == std::string::npos) return false;
  ParsedInteger count = ParseInteger(std::string_view(upper).substr(6));
  if (!count.valid) return false;
  entryCount = static_cast<uint16_t>(count.value);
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
    record += UnescapeText(rest.substr(rest.size() < kKeylessColumns ? rest.size() : kKeylessColumns));
  }
  return record.size() <= kLongestRecord;
}

namespace {

// Compiles the prompt lines into a language file whose head is written,
// until its count is reached; a text form that ends sooner is malformed.
ConversionResult CompilePrompts(TextFormReader& reader, LanguageWriter& writer,
                                const std::string& datName, const std::string& ralName) {
  std::string record;
  for (uint32_t prompt = 1; prompt <= writer.entryCount; ++prompt) {
    TextLine line = ReadDataLine(reader);
    if (reader.error != 0) return {reader.error, datName};
    const uint16_t number = static_cast<uint16_t>(prompt);
    if (line.overlong || !LineToRecord(number, line.text, record)) {
      return {kMalformedTextForm, datName};
    }
    int code = AppendPrompt(writer, record);
    if (code != 0) return {code, ralName};
    ShowProgress(number, writer.entryCount);
    bool atEnd = AtTextEnd(reader);
    if (reader.error != 0) return {reader.error, datName};
    // A text form that ends before its count is reached is cut short.
    if (atEnd && prompt < writer.entryCount) return {kMalformedTextForm, datName};
  }
  return {};
}

}  // namespace

ConversionResult Compile(const std::string& datName, const std::string& ralName) {
  TextFormReader reader;
  int code = OpenTextForm(datName, reader);
  if (code != 0) return {code, datName};
  LanguageWriter writer;
  code = CreateLanguageFile(ralName, writer);
  if (code != 0) {
    CloseTextForm(reader);
    return {code, ralName};
  }
  ConversionResult result;
  uint16_t entryCount = 0;
  TextLine linesLine = ReadDataLine(reader);
  if (reader.error != 0) {
    result = {reader.error, datName};
  } else if (linesLine.overlong || !ParseLinesLine(linesLine.text, entryCount)) {
    result = {kMalformedTextForm, datName};
  } else if ((code = WriteFileHead(writer, entryCount)) != 0) {
    result = {code, ralName};
  } else {
    result = CompilePrompts(reader, writer, datName, ralName);
  }
  CloseTextForm(reader);
  if (result.code != 0) {
    DiscardLanguageFile(writer);
    return result;
  }
  if ((code = CloseLanguageFile(writer)) != 0) return {code, ralName};
  ShowSummary(ralName, entryCount);
  return result;
}

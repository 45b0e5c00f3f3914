#include "codecs/codecs.h"
#include "convert/convert.h"
#include "convert/statuses.h"
#include "convert/targets.h"
#include "formats/hot_keys.h"
#include "formats/language_file.h"
#include "formats/text_form.h"
#include "platform/files.h"

namespace {

constexpr std::string_view kNoKeysField = "0:\xB0\xB0\xB0\xB0\xB0\xB0";
constexpr size_t kKeysFieldLength = 8;
// The filler that follows the keys, cut with them to kKeysFieldLength: six
// bytes fill the column of a prompt without keys ("0:" and six).
constexpr size_t kFillerAfterKeys = 6;

// The keys column of a keyed record's body (the record without its colour
// byte and KeyMarker), and its text after the first blank. The key count
// is the position of that blank: a body without one counts -1 keys, which
// the line shows as it is, so that such a record stands out.
void SplitKeyedBody(std::string_view body, PromptFields& fields) {
  const size_t space = body.find(' ');
  const int32_t keyCount = space == std::string_view::npos ? -1 : static_cast<int32_t>(space);
  fields.keysField = FormatDecimal(keyCount);
  fields.keysField += ':';
  if (keyCount > 0) fields.keysField += body.substr(0, space);
  fields.keysField.append(kFillerAfterKeys, kFillerChar);
  fields.keysField.resize(kKeysFieldLength);
  fields.text = space == std::string_view::npos ? body : body.substr(space + 1);
}

// Reads the whole language file, which `input` keeps open: at most one
// byte more than the format allows, which is enough to know that it is too
// long. A stream (a FIFO, a pipe) is read the same way, in order.
int ReadLanguageFile(const std::string& name, InputFile& input, std::string& bytes) {
  int code = OpenInput(name, input);
  if (code == 0) code = ReadInputUpTo(input, kLongestLanguageFile, bytes);
  return code;
}

// Refuses the language file `ralName`, saying what is wrong with it.
ConversionResult Corrupt(const std::string& ralName, const std::string& fault, Reporter& reporter) {
  reporter.Report({ralName, 0, 0, Severity::kError, fault});
  return {kCorruptLanguageFile, ralName};
}

}  // namespace

void RecordToFields(uint16_t promptNumber, std::string_view record, PromptFields& fields) {
  fields.colour = 0;
  fields.keysField = kNoKeysField;
  fields.text = {};
  if (record.empty()) return;  // no colour byte: colour 00, no text
  fields.colour = static_cast<uint8_t>(record[0]);
  std::string_view body = record.substr(1);
  const int keyCount = ExpectedKeys(promptNumber);
  if (body.size() == 1 && body[0] == kKeyMarker && keyCount > 0) {
    // A bare keyed record: placeholder keys, and no text.
    SplitKeyedBody(PlaceholderKeys(keyCount), fields);
    fields.text = {};
  } else if (!body.empty() && body.back() == kKeyMarker) {
    body.remove_suffix(1);
    SplitKeyedBody(body, fields);
  } else {
    fields.text = body;
  }
}

ConversionResult Decompile(const std::string& ralName, const std::string& datName,
                           Reporter& reporter) {
  InputFile input;
  std::string bytes;
  int code = ReadLanguageFile(ralName, input, bytes);
  if (code != 0) return {code, ralName};
  LanguageReader reader;
  std::string fault;
  if (!ReadFileHead(bytes, reader, fault)) return Corrupt(ralName, fault, reporter);
  TextFormWriter writer;
  code = CreateTextForm(datName, writer);
  ConversionResult refusal = RefuseTarget(input, ralName, writer.file, datName, reporter);
  if (refusal.code != 0) return refusal;
  if (code != 0) return {code, datName};
  if ((code = WriteTextFormHeader(writer, reader.promptCount)) != 0) return {code, datName};
  std::string_view record;
  PromptFields fields;
  for (uint32_t prompt = 1; prompt <= reader.promptCount; ++prompt) {
    // A corrupt slot is found as its prompt comes, after the progress of
    // the prompts before it; the previous text form stays as it was.
    if (!ReadRecord(reader, record, fault)) return Corrupt(ralName, fault, reporter);
    const uint16_t number = static_cast<uint16_t>(prompt);
    if (reader.lastRecordLength > kLongestRecord) {
      reporter.Report({ralName, 0, 0, Severity::kWarning,
                       "prompt " + FormatDecimal(number) + "'s record is " +
                           FormatDecimal(static_cast<int32_t>(reader.lastRecordLength)) +
                           " bytes long; only its first 255 are kept"});
    }
    RecordToFields(number, record, fields);
    code = WritePromptLine(writer, number, fields.colour, fields.keysField, fields.text);
    if (code != 0) return {code, datName};
    reporter.Progress(number, reader.promptCount);
  }
  if ((code = CommitTextForm(writer)) != 0) return {code, datName};
  WarnOfLostBackup(writer.file, datName, reporter);
  reporter.Summary(datName, reader.promptCount);
  return {};
}

#include "codecs/codecs.h"
#include "convert/convert.h"
#include "formats/hot_keys.h"
#include "formats/language_file.h"
#include "formats/text_form.h"
#include "main/console.h"

namespace {

constexpr std::string_view kNoKeysField = "0:\xB0\xB0\xB0\xB0\xB0\xB0";
constexpr size_t kKeysFieldLength = 8;

// The keys column of a keyed record's body (the record without its colour
// byte and KeyMarker), and its text after the first blank.
void SplitKeyedBody(std::string_view body, PromptFields& fields) {
  const size_t space = body.find(' ');
  const int32_t keyCount = space == std::string_view::npos ? -1 : static_cast<int32_t>(space);
  std::string keysField = FormatDecimal(keyCount) + ":";
  if (keyCount > 0) keysField += body.substr(0, space);
  keysField += std::string(6, kFillerChar);
  keysField.resize(kKeysFieldLength);
  fields.keysField = keysField;
  fields.text = std::string(space == std::string_view::npos ? body : body.substr(space + 1));
}

}  // namespace

PromptFields RecordToFields(uint16_t promptNumber, std::string_view record) {
  PromptFields fields;
  fields.keysField = kNoKeysField;
  if (record.empty()) return fields;  // no colour byte: colour 00, no text
  fields.colour = static_cast<uint8_t>(record[0]);
  std::string_view body = record.substr(1);
  std::string placeholder;
  const int keyCount = ExpectedKeys(promptNumber);
  if (body.size() == 1 && body[0] == kKeyMarker && keyCount > 0) {
    placeholder = PlaceholderKeys(keyCount);  // a bare keyed record
    placeholder.push_back(kKeyMarker);
    body = placeholder;
  }
  if (!body.empty() && body.back() == kKeyMarker) {
    body.remove_suffix(1);
    SplitKeyedBody(body, fields);
  } else {
    fields.text = std::string(body);
  }
  return fields;
}

ConversionResult Decompile(const std::string& ralName, const std::string& datName) {
  LanguageReader reader;
  int code = OpenLanguageFile(ralName, reader);
  if (code != 0) return {code, ralName};
  TextFormWriter writer;
  code = CreateTextForm(datName, writer);
  if (code != 0) {
    CloseLanguageFile(reader);
    return {code, datName};
  }
  ConversionResult result;
  if ((code = WriteTextFormHeader(writer, reader.entryCount)) != 0) result = {code, datName};
  std::string record;
  for (uint32_t prompt = 1; result.code == 0 && prompt <= reader.entryCount; ++prompt) {
    if ((code = ReadEntry(reader, record)) != 0) {
      result = {code, ralName};
      break;
    }
    const uint16_t number = static_cast<uint16_t>(prompt);
    PromptFields fields = RecordToFields(number, record);
    code = WritePromptLine(writer, number, fields.colour, fields.keysField, fields.text);
    if (code != 0) {
      result = {code, datName};
      break;
    }
    ShowProgress(number, reader.entryCount);
  }
  CloseLanguageFile(reader);
  if (result.code != 0) {
    DiscardTextForm(writer);
    return result;
  }
  if ((code = CloseTextForm(writer)) != 0) return {code, datName};
  ShowSummary(datName, reader.entryCount);
  return result;
}

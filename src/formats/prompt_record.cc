/*
 * Splits a record into colour, keys and text by trimming one view from both ends, copying nothing.
 */
#include "formats/prompt_record.h"

PromptRecord ReadPromptRecord(std::string_view record) {
  PromptRecord prompt;
  if (record.empty()) return prompt;
  prompt.colour = static_cast<uint8_t>(record[0]);
  std::string_view body = record.substr(1);
  if (!body.empty() && body.back() == kKeyMarker) {
    body.remove_suffix(1);
    prompt.keyed = true;
    // Later blanks belong to the text: "YN Go on?" gives keys "YN" and text "Go on?".
    const size_t blank = body.find(kKeySeparator);
    if (blank != std::string_view::npos) {
      prompt.separated = true;
      prompt.keys = body.substr(0, blank);
      body.remove_prefix(blank + 1);
    }
  }
  prompt.text = body;
  return prompt;
}

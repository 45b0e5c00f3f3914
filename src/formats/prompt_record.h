// A prompt's record as the board reads it, the one reading that Decompile
// and the preview page share. After its colour byte a record takes one of
// three forms:
//
//   plain       the text (its last byte not 0xFF)
//   keyed       the keys (none of them a blank), one blank, the text, 0xFF
//   bare keyed  0xFF alone
//
// A record is keyed exactly when its last byte after the colour byte is
// the KeyMarker 0xFF; its keys are the bytes before the first blank and
// its text is everything after that blank up to the marker.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The byte that ends a keyed record.
inline constexpr char kKeyMarker = '\xFF';

// The byte that ends the keys of a keyed record.
inline constexpr char kKeySeparator = ' ';

// One record, read. The views point into the record, which must outlive it.
struct PromptRecord {
  uint8_t colour = 0;      // BbbbHfff; 00 for an empty record, which has no colour byte
  bool keyed = false;      // the record ends in KeyMarker
  bool separated = false;  // keyed, and a blank ends its keys
  std::string_view keys;   // a keyed record's keys, up to that blank (none without one)
  std::string_view text;   // what follows the keys and the blank, up to the marker; all
                           // after the colour byte for a plain record, or a keyed one
                           // without a blank
};

// Reads `record` as the board does. Inline: it runs for every prompt that
// is decompiled or shown.
inline PromptRecord ReadPromptRecord(std::string_view record) {
  PromptRecord prompt;
  if (record.empty()) return prompt;
  prompt.colour = static_cast<uint8_t>(record[0]);
  std::string_view body = record.substr(1);
  if (!body.empty() && body.back() == kKeyMarker) {
    body.remove_suffix(1);
    prompt.keyed = true;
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

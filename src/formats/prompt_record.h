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

// Reads `record` as the board does.
PromptRecord ReadPromptRecord(std::string_view record);

// Which way a text form is meant: as CP437 bytes, or as UTF-8 characters,
// each taken as its CP437 byte. UTF-8's byte-order mark decides at once;
// otherwise the file is UTF-8 when it is valid UTF-8 throughout and holds
// at least one character of more than one byte. A file that Decompile
// wrote is never taken for UTF-8: its header holds the filler 0xB0, which
// UTF-8 does not allow there. Until one line decides, both ways stay
// possible, so that the file is read once, line by line.
#pragma once

#include <cstdint>

#include "formats/text_form.h"

struct EncodingVote {
  bool byteOrderMark = false;
  bool cp437Possible = true;
  bool utf8Possible = true;
  bool multibyte = false;            // a character of more than one byte was seen
  uint32_t firstMultibyteLine = 0;   // the line it was seen on
};

// Counts what `reader` found at the start of the file: a byte-order mark
// decides for UTF-8. CountLine calls it; call it also once the file is read,
// for a file that holds the mark alone.
void CountStart(EncodingVote& vote, const TextFormReader& reader);

// Counts the line read last from `reader` into the vote.
void CountLine(EncodingVote& vote, const TextFormReader& reader, const TextLine& line);

// Whether one way has been ruled out, so that the other is the file's.
inline bool Decided(const EncodingVote& vote) { return !vote.utf8Possible || !vote.cp437Possible; }

// Whether the file is to be read as UTF-8, as far as its lines so far tell.
inline bool ReadAsUtf8(const EncodingVote& vote) {
  return vote.utf8Possible && (vote.byteOrderMark || vote.multibyte);
}

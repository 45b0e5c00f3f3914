// Which way a text form is meant: as CP437 bytes, or as UTF-8 characters,
// each taken as its CP437 byte. A byte-order mark (UTF-8's, or UTF-16's,
// which the reader turns into UTF-8) decides at once; otherwise the file is
// UTF-8 when it is valid UTF-8 but for a few bytes and holds characters of
// more than one byte, eight at least for each byte that is not UTF-8, and
// none of those the filler 0xB0. A file that Decompile wrote is never taken
// for UTF-8: its header and every keys column hold the filler, which UTF-8
// does not allow there. Until
// one line decides, both ways stay possible, so that the file is read once,
// line by line.
#pragma once

#include <cstdint>

#include "codecs/cp437.h"
#include "formats/text_form.h"

struct EncodingVote {
  ByteOrderMark mark = ByteOrderMark::kNone;
  bool cp437Possible = true;
  bool utf8Possible = true;
  Utf8Count count;                  // in the lines counted, until UTF-8 is ruled out
  uint32_t firstMultibyteLine = 0;  // where a character of more than one byte was seen first
};

// Counts what `reader` found at the start of the file: a byte-order mark
// decides for UTF-8. CountLine calls it; call it also once the file is read,
// for a file that holds the mark alone.
void CountStart(EncodingVote& vote, const TextFormReader& reader);

// Counts the line read last from `reader` into the vote. UTF-8 is ruled
// out by a filler 0xB0 that is not part of a character, and once the bytes
// that are not UTF-8 are many and outnumber its characters of more than
// one byte.
void CountLine(EncodingVote& vote, const TextFormReader& reader, const TextLine& line);

// Whether the file is to be read as UTF-8, as far as its lines so far tell.
inline bool ReadAsUtf8(const EncodingVote& vote) {
  return vote.utf8Possible && (vote.mark != ByteOrderMark::kNone ||
                               (vote.count.multibyte > 0 && uint64_t{vote.count.invalid} * 8 <= vote.count.multibyte));
}

#include "formats/text_encoding.h"

#include "codecs/cp437.h"

void CountStart(EncodingVote& vote, const TextFormReader& reader) {
  if (!reader.byteOrderMark) return;
  vote.byteOrderMark = true;
  vote.cp437Possible = false;
}

void CountLine(EncodingVote& vote, const TextFormReader& reader, const TextLine& line) {
  CountStart(vote, reader);
  // After the mark, the lines are checked as they are decoded.
  if (vote.byteOrderMark) return;
  // An overlong line is refused whichever way it is read, and its cut may
  // fall inside a character.
  if (!vote.utf8Possible || line.overlong) return;
  const bool hadMultibyte = vote.multibyte;
  if (!IsValidUtf8(line.text, vote.multibyte)) vote.utf8Possible = false;
  if (vote.multibyte && !hadMultibyte) vote.firstMultibyteLine = line.number;
}

#include "formats/text_encoding.h"

namespace {

// Bytes that are not UTF-8, beyond which, when they also outnumber the
// characters of more than one byte, a file is no longer taken for UTF-8.
constexpr uint32_t kManyInvalidBytes = 16;

}  // namespace

void CountStart(EncodingVote& vote, const TextFormReader& reader) {
  if (reader.mark == ByteOrderMark::kNone) return;
  vote.mark = reader.mark;
  vote.cp437Possible = false;
}

void CountLine(EncodingVote& vote, const TextFormReader& reader, const TextLine& line) {
  CountStart(vote, reader);
  // After a mark, the lines are checked as they are decoded.
  if (vote.mark != ByteOrderMark::kNone) return;
  // An overlong line is refused whichever way it is read, and its cut may
  // fall inside a character.
  if (!vote.utf8Possible || line.overlong) return;
  const uint32_t before = vote.count.multibyte;
  CountUtf8(line.text, vote.count);
  if (vote.count.multibyte > 0 && before == 0) vote.firstMultibyteLine = line.number;
  // The filler 0xB0 alone, where UTF-8 has none, is the mark of a text
  // form in CP437: Decompile writes it in the header and every keys column.
  if (vote.count.fillers > 0 ||
      (vote.count.invalid > kManyInvalidBytes && vote.count.invalid > vote.count.multibyte)) {
    vote.utf8Possible = false;
  }
}

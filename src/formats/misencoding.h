// Characters of a CP437 text that were likely typed in another encoding:
// an editor that took the text form for UTF-8, Latin-1 or Windows-1252
// ("ANSI") writes a letter as bytes that CP437 reads as something else. A
// letter typed as UTF-8 between two letters ("M├╝ller"), a Latin-1 letter
// that CP437 has as a box or a sign ("J÷rg"), and Windows-1252's curly
// quotes and no-break space (0x92, 0x93 with 0x94, 0xA0) where they stand
// as punctuation. Such bytes may be meant, so they are only pointed out.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// A likely misencoded character: where its bytes begin in the text, and
// what they are likely meant to be, in UTF-8.
struct Misencoding {
  size_t index = 0;
  std::string message;
};

// Finds the first likely misencoded character in the CP437 bytes `text`,
// looking at `highByte` and on, where the first byte of 0x80 or above
// stands (FirstHighByte); false when there is none.
[[nodiscard]] bool FindMisencoding(std::string_view text, size_t highByte, Misencoding& found);

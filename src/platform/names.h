// File names as DOS, where the language files come from, finds them:
// whatever their case. On POSIX systems, whose names tell upper from lower
// case, a name that does not exist is looked for in its directory without
// regard to case; Windows finds a file whatever its case by itself.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// What LookUpName found for a name.
struct NameLookup {
  std::string name;                  // the name to use: the one given, or the one entry that matched it
  bool found = false;                // it exists as given, or one entry matched it
  std::vector<std::string> matches;  // every entry that matched it without regard to case, when it did
                                     // not exist as given; more than one makes the name ambiguous
};

// Looks `name` up: when it exists as given (a file, a directory, a link
// even if dangling), or cannot be looked for, it is kept; otherwise the
// entries of its directory whose names differ from its last part only in
// the case of ASCII letters are its matches, and one match alone is the
// name to use.
NameLookup LookUpName(const std::string& name);

// The length in bytes of the character that begins at name[at]: 2 for the
// lead byte of a double-byte character in the process's ANSI code page on
// Windows (with a byte after it), 1 otherwise.
size_t CharacterLength(std::string_view name, size_t at);

// The properties that the fuzz targets check, as plain functions so that the
// ordinary test build can replay every stored input through the very same
// code. Each check converts real files in a private scratch directory with
// Decompile and Compile and returns "" when every property holds, or a
// description of the first one that does not.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Any bytes as a language file: read in memory, the reader refuses them
// exactly when their index does not describe them, and delivers every
// record otherwise; Decompile refuses them with status 100 and
// leaves the previous text form as it was, or writes a well-formed text
// form with one line per prompt; no temporary file stays behind. A file
// whose records meet the round-trip conditions must also round-trip.
std::string CheckDecompile(std::string_view bytes);

// Any bytes as a text form: Compile refuses them with status 101 or 255 and
// leaves the previous language file as it was, or writes a language file
// that reads back prompt by prompt; no temporary file stays behind. When the
// compiled records meet the round-trip conditions, decompiling and compiling
// the result again gives the same language file byte for byte. The same
// text form with LF line ends for its CR LF, and converted from CP437 to
// UTF-8, compiles to the same status and language file.
std::string CheckCompile(std::string_view bytes);

// Builds a language file that meets the round-trip conditions from the
// bytes, and checks that it decompiles and compiles back to the same
// records, and that its text form is the same after another round.
std::string CheckRoundTrip(std::string_view bytes);

// The records of a language file that meets the round-trip conditions,
// drawn from the bytes: at most 2000 prompts, each in the form its hot keys
// ask for, all fitting the format's offsets.
std::vector<std::string> ConformingRecords(std::string_view bytes);

// Whether decompiling and compiling records in the writer's layout must
// give them back unchanged: at most 2000 prompts; a prompt with k > 0 hot
// keys is colour, k keys (none a blank or 0xB0), a blank, text and 0xFF; a
// prompt without keys has a colour byte and its body does not end in 0xFF;
// no record over 255 bytes; every record begins at or below offset 65280
// and the file ends at or below 65535.
bool MeetsRoundTripConditions(const std::vector<std::string>& records);

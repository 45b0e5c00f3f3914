// What files.cc asks of files_posix.cc and files_windows.cc, and what it
// gives them: the steps of an output that each system takes its own way.
// For the platform layer alone; callers use files.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files.h"

// The most names a temporary file is tried under before the create gives up.
inline constexpr uint32_t kNameAttempts = 100;

// The name of a temporary file in `directory` (which ends with its
// separator, or is empty): "LXM", five characters of 0-9 and A-Z drawn
// from `value`, and ".TMP", twelve characters in DOS's 8.3 form.
std::string TemporaryName(std::string_view directory, uint32_t value);

// The value of the next name to try after `value`: a step that runs
// through every 32-bit value before it comes back.
inline uint32_t NextNameValue(uint32_t value) { return value * 1664525u + 1013904223u; }

// Writes all of `bytes` to the temporary file at once.
[[nodiscard]] int WriteTemporary(OutputFile& file, std::string_view bytes);

// Gives the new file the replaced target's owner and modes (POSIX),
// syncs and closes it (then sets outcome.synced), keeps the target under
// outcome.backup (unless that is empty; never where that name is a name
// of `input`; a failure leaves its code in outcome.backupError), renames
// the new file over the target and syncs the directory (a failure there
// sets outcome.inPlace). On failure before the rename the temporary file
// is removed and the target is as it was.
[[nodiscard]] int ReplaceTarget(OutputFile& file, const FileIdentity& input, CommitOutcome& outcome);

// What files.cc asks of files_posix.cc and files_windows.cc: the steps of
// an output that each system takes its own way. For the platform layer
// alone; callers use files.h.
#pragma once

#include <string>
#include <string_view>

#include "platform/files.h"

// Writes all of `bytes` to the temporary file at once.
[[nodiscard]] int WriteTemporary(OutputFile& file, std::string_view bytes);

// Syncs and closes the temporary file (then sets outcome.synced), keeps
// the target under outcome.backup (unless that is empty; a failure leaves
// its code in outcome.backupError), and renames the temporary file over
// the target. On failure the temporary file is removed and the target is
// as it was.
[[nodiscard]] int ReplaceTarget(OutputFile& file, CommitOutcome& outcome);

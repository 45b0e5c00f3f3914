// The one temporary file that an output is being written to, shared by the
// file layer (files_windows.cc), which creates, renames and removes it,
// and the process layer (process_windows.cc), whose interruption handler
// and early end remove it. For the platform layer alone.
#pragma once

#include "platform/windows_system.h"

#include <cstddef>

// Room for the name of a temporary file, kept for clean-up.
inline constexpr size_t kLongestTemporaryName = 4096;

// The temporary file that is still open, and its handle, so that an
// interruption or an early end can remove it; empty and
// INVALID_HANDLE_VALUE when there is none. Change them only with the lock
// held. Only one output file is open at a time.
extern char pendingTemporary[kLongestTemporaryName];
extern HANDLE pendingHandle;

// Takes the pending lock, waiting while the other thread holds it: the main
// thread holds it for a create, close, rename or delete, the interruption
// handler until the process ends.
void LockPending();

// Gives the pending lock back.
void UnlockPending();

// Removes the pending temporary file and forgets it. With `closeHandle` its
// handle is closed first; the interruption handler leaves it open, since the
// main thread may be using it, and relies on FILE_SHARE_DELETE instead: the
// file goes when the ending process closes the handle. Call with the lock held.
void RemovePendingTemporary(bool closeHandle);

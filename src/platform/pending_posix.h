// The one named temporary file that an output is being written to, shared
// by the file layer (files_posix.cc), which creates, renames and removes
// it, and the process layer (process_posix.cc), whose interruption handler
// and early end remove it. An unnamed temporary file (O_TMPFILE) needs
// none of this: it goes with the process. For the platform layer alone.
#pragma once

#include <limits.h>
#include <signal.h>

// The name of the pending temporary file; empty when there is none. A
// fixed array, since the interruption handler reads it and may not
// allocate. Change it only while interruptions are held.
extern char pendingTemporary[PATH_MAX + 32];

// Installs, once, the handlers that remove the pending temporary file when
// a signal would end the process: called before a named one is first
// created, so that a run that names none installs no handler at all.
void GuardPendingTemporary();

// Blocks the signals that end the process, so that a handler never sees
// a file that exists but is not yet recorded, or the reverse; returns the
// mask to give back to ReleaseInterruptions.
sigset_t HoldInterruptions();

// Puts back the signal mask that HoldInterruptions replaced.
void ReleaseInterruptions(const sigset_t& previous);

// Removes the pending temporary file, if any, and forgets it.
void RemovePendingTemporary();

// The exit statuses of the tool's own refusals. Every other failure ends
// with the system's own error code for the file operation that failed.
#pragma once

// The language file is too short for its count and index, longer than
// 65535 bytes, or its index points outside the file or backwards.
inline constexpr int kCorruptLanguageFile = 100;

// The prompts do not fit the format's 16-bit offsets.
inline constexpr int kLanguageFileTooLarge = 101;

// The text form does not fit its layout.
inline constexpr int kMalformedTextForm = 255;

// Argument 1 selects no mode and asks for no help, or an argument follows
// the name: a slip in a batch file.
inline constexpr int kUnknownSwitch = 102;

// The target is the input itself under another name (a symbolic or hard
// link): a conversion never overwrites the file it reads.
inline constexpr int kTargetIsInput = 103;

// A name matches several files that differ only in case (on a system
// whose names tell upper from lower case): which one is meant is not
// plain, so nothing is read or written.
inline constexpr int kAmbiguousName = 105;

// The target is not a regular file (a device, a FIFO, a socket; on Windows
// also a device name such as NUL or COM1 with any extension): it is neither
// written through nor replaced.
inline constexpr int kTargetNotRegularFile = 104;

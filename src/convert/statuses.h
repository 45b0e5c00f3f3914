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

// Argument 1 selects no mode and asks for no help: a typo in a batch file.
inline constexpr int kUnknownSwitch = 102;

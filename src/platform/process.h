// The process as the operating system gives it: its set-up, its end and
// its two standard streams.
#pragma once

#include <string>
#include <string_view>

// Sets up the process: on POSIX a closed standard input, output or error
// filled (on the null device, or on a pipe where there is none, so that no
// file the run opens takes its number), standard output as a byte stream,
// a broken pipe and a file-size limit not fatal; on Windows, Ctrl-C first
// removing a temporary file (on POSIX the file layer sees to that itself).
// Returns 0, or the system's code when a closed standard stream cannot be
// filled; the run must then stop before it opens any file.
[[nodiscard]] int PrepareProcess();

// Removes a temporary file that is still open, then ends the process with
// `status`.
[[noreturn]] void EndProcess(int status);

// Writes `text` to standard output at once, byte for byte. A closed or
// broken console only loses the text: it never ends the run.
void WriteStandardOutput(std::string_view text);

// Writes `text` to standard error at once, byte for byte, as
// WriteStandardOutput does for standard output.
void WriteStandardError(std::string_view text);

// Appends `character` to `out` in the encoding that standard error is
// shown in: UTF-8 on POSIX systems; on Windows the console's output code
// page, or the OEM code page (that of a new console) where the process has
// no console. False, with nothing appended, where that encoding lacks it.
[[nodiscard]] bool AppendConsoleCharacter(std::string& out, char32_t character);

// Whether standard output is a terminal (on Windows, a console), where a
// person watches each message as it comes.
bool StandardOutputIsTerminal();

// The system's own words for its error code `code` (strerror on POSIX,
// FormatMessage on Windows), without a final period or line end.
std::string SystemMessage(int code);

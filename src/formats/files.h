// The file layer that every conversion reads and writes through, and the
// console. Every function that can fail returns 0 or the system's own error
// code for the failure (errno on POSIX, GetLastError on Windows); none of
// them throws or ends the process, except EndProcess.
//
// Output is never written in place: CreateOutput makes a new temporary file
// beside the target, and only CommitOutput, after every byte is on disk,
// renames it over the target. Until then the previous target is untouched,
// and an interrupted or failed run removes the temporary file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// A file opened for reading only.
struct InputFile {
  intptr_t handle = -1;
};

// Opens `name` for reading. A name that is a directory fails as the system
// reports a directory where a file is expected (EISDIR on POSIX,
// ERROR_ACCESS_DENIED on Windows).
int OpenInput(const std::string& name, InputFile& file);

// The length of the file in bytes.
int InputLength(const InputFile& file, uint64_t& length);

// Reads up to `size` bytes from byte `offset` into `destination`; `got` is
// the number read, less than `size` only at the end of the file.
int ReadInput(const InputFile& file, uint64_t offset, unsigned char* destination,
              size_t size, size_t& got);

// Closes the file; closing a file that is not open does nothing.
void CloseInput(InputFile& file);

// A temporary file that will replace `target` once committed.
struct OutputFile {
  intptr_t handle = -1;
  std::string target;     // the file that CommitOutput replaces
  std::string temporary;  // the name of the file being written
  uint32_t mode = 0;      // permission bits (Windows: attributes) the target will have
};

// Fails, before anything is created, with the code that a plain create of
// `target` would give; then creates the temporary file exclusively in the
// target's own directory.
int CreateOutput(const std::string& target, OutputFile& file);

// Writes all `size` bytes at byte `offset` of the temporary file.
int WriteOutput(const OutputFile& file, uint64_t offset, const unsigned char* data,
                size_t size);

// Syncs and closes the temporary file and renames it over the target. On
// failure the temporary file is removed and the target is as it was.
int CommitOutput(OutputFile& file);

// Closes and removes the temporary file; the target is as it was.
void DiscardOutput(OutputFile& file);

// Writes console text to standard output at once. A closed or broken
// console only loses the text: it never ends the run.
void WriteConsole(std::string_view text);

// Sets up the process: on POSIX a closed standard input, output or error
// opened on the null device (so that no file the run opens takes its
// number), standard output as a byte stream, a broken pipe no longer fatal,
// and interruption signals that first remove a temporary file.
void PrepareProcess();

// Removes a temporary file that is still open, then ends the process.
[[noreturn]] void EndProcess(int status);

// Whether file names on this system tell upper from lower case.
bool FileNamesAreCaseSensitive();

// A buffered writer at its own position in an output file, so that one
// file can be written at two places at once (a language file's index and
// its records) with few system calls.
struct WriteView {
  uint64_t position = 0;  // file offset of buffer[0]
  size_t used = 0;        // bytes waiting in the buffer
  std::array<unsigned char, 8192> buffer{};
};

// Appends the bytes at the view's position.
int ViewWrite(const OutputFile& file, WriteView& view, std::string_view bytes);

// Writes out what the buffer holds.
int ViewFlush(const OutputFile& file, WriteView& view);

// The offset in the file at which the view's next byte will stand.
uint64_t ViewPosition(const WriteView& view);

// A buffered reader of an input file, so that small reads at nearby
// positions cost one system call per buffer.
struct ReadView {
  uint64_t position = 0;  // file offset of buffer[0]
  size_t size = 0;        // valid bytes in the buffer
  std::array<unsigned char, 8192> buffer{};
};

// Whether the byte at file offset `offset` stands in the view's buffer.
bool ViewHolds(const ReadView& view, uint64_t offset);

// Reads up to `size` bytes at `offset`; `got` is less than `size` only at
// the end of the file.
int ViewRead(const InputFile& file, ReadView& view, uint64_t offset,
             unsigned char* destination, size_t size, size_t& got);

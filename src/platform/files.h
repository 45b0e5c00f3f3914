// Files as the operating system gives them: an input read in order from
// its start, and an output that replaces its target only once it is
// complete. Every function that can fail returns 0 or the system's own
// error code for the failure (errno on POSIX, GetLastError on Windows);
// none of them throws, prints or ends the process.
//
// Output is never written in place: CreateOutput makes a new temporary file
// beside the target, and only CommitOutput, after every byte is on disk,
// renames it over the target. Until then the previous target is untouched,
// and a failed run, an interrupted one or an OutputFile that goes out of
// scope uncommitted removes the temporary file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// A file open for reading. Closed when it goes out of scope.
struct InputFile {
  InputFile() = default;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  InputFile(InputFile&& other) noexcept;
  InputFile& operator=(InputFile&& other) noexcept;
  ~InputFile();

  intptr_t handle = -1;
};

// Opens `name` for reading. A name that is a directory fails as the system
// reports a directory where a file is expected (EISDIR on POSIX,
// ERROR_ACCESS_DENIED on Windows).
[[nodiscard]] int OpenInput(const std::string& name, InputFile& file);

// Reads the next bytes of the file, up to `size` of them, into
// `destination`; `got` is 0 only at the end of the file.
[[nodiscard]] int ReadInput(InputFile& file, char* destination, size_t size, size_t& got);

// Reads the file from where it stands to its end into `bytes`, but never
// more than `limit` + 1 bytes: `bytes` longer than `limit` means the file
// is longer than the caller accepts.
[[nodiscard]] int ReadInputUpTo(InputFile& file, size_t limit, std::string& bytes);

// Closes the file; closing a file that is not open does nothing.
void CloseInput(InputFile& file);

// A temporary file that replaces `target` once committed. Discarded, with
// the target as it was, when it goes out of scope uncommitted. Only one
// output file is open at a time.
struct OutputFile {
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&& other) noexcept;
  ~OutputFile();

  intptr_t handle = -1;
  std::string target;     // the file that CommitOutput replaces
  std::string temporary;  // the name of the file being written
  uint32_t mode = 0;      // permission bits (Windows: attributes) the target will have
};

// Fails, before anything is created, with the code that a plain create of
// `target` would give; then creates the temporary file exclusively in the
// target's own directory.
[[nodiscard]] int CreateOutput(const std::string& target, OutputFile& file);

// Appends all of `bytes` to the temporary file.
[[nodiscard]] int WriteOutput(OutputFile& file, std::string_view bytes);

// Syncs and closes the temporary file and renames it over the target. On
// failure the temporary file is removed and the target is as it was.
[[nodiscard]] int CommitOutput(OutputFile& file);

// Closes and removes the temporary file; the target is as it was.
void DiscardOutput(OutputFile& file);

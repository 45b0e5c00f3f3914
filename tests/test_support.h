// Scratch directories and whole files for the tests.
#pragma once

#include <string>
#include <vector>

// A new empty directory under the system's temporary directory.
std::string MakeScratchDirectory();

// Removes a directory and everything in it.
void RemoveTree(const std::string& path);

// A scratch directory that goes, with everything in it, when this does.
struct Scratch {
  std::string directory = MakeScratchDirectory();
  ~Scratch() { RemoveTree(directory); }
  std::string Path(const std::string& name) const { return directory + "/" + name; }
};

// A conversion as a whole-program test runs it: the arguments, the input
// file it reads with that file's bytes, and the target it writes.
struct Conversion {
  const char* what;
  std::vector<std::string> arguments;
  const char* input;
  std::string inputBytes;
  const char* target;
};

void WriteWholeFile(const std::string& name, const std::string& bytes);

// The file's bytes, or "<missing>" when it cannot be read.
std::string ReadWholeFile(const std::string& name);

// The names in a directory, sorted, without "." and "..".
std::vector<std::string> ListDirectory(const std::string& path);

// A language file of the given records, laid out as the writer lays it out
// but built here independently; `signature` goes between index and records.
std::string BuildLanguageFile(const std::vector<std::string>& records,
                              const std::string& signature);

// The number column of a prompt line: the first three digits of the prompt
// number, padded to three with "0" (7 gives "007", 1000 gives "100").
std::string NumberColumn(size_t prompt);

// The 24 header lines of a text form of `count` prompts, each with CR LF.
std::string TextFormHeader(int count);

// `count` records, each in the form its prompt's hot keys ask for: colour
// 07, then for a prompt with keys one "K" per key, a blank, the text and
// 0xFF; the text is `textSize` bytes "x" (at most 246).
std::vector<std::string> KeyedRecords(int count, size_t textSize);

// A text form of the same prompts: "LINES=" and the count, then one line
// per prompt with its keys column, all with CR LF.
std::string KeyedTextForm(int count, size_t textSize);

// "" when the text form of `count` prompts is well formed: the 24 header
// lines with "LINES=" and the count on line 6, then one line per prompt that
// begins with its number and colour column, every line ended by CR LF and
// none holding a byte that would end or split a line when read back;
// otherwise what is wrong.
std::string TextFormFlaw(const std::string& text, size_t count);

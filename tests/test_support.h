// What every suite shares: the golden console texts, scratch directories,
// whole files, language files and text forms built independently of the
// code under test, and a reporter that records.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "convert/reporter.h"

// The bytes of the golden file `name` under tests/golden: the fixed texts
// and blocks of the tool, written there by hand from their definitions.
std::string Golden(const std::string& name);

// The banner, as the program prints it before anything else.
extern const std::string kBanner;

// The lines of the usage text.
extern const std::string kUsage;

// The 839-byte signature block that stands between index and records.
extern const std::string kSignature;

// What stands in a target before a run that must leave it alone.
extern const std::string kPrevious;

// CR LF, "Error occured with : " and the name, CR LF.
std::string ErrorReport(const std::string& name);

// "Created <name> with <count> language-prompts." and CR LF.
std::string SummaryLine(const std::string& name, int count);

// A new empty directory under `place`, or under the system's temporary
// directory (TMPDIR, else /tmp) when `place` is empty.
std::string MakeScratchDirectory(const std::string& place = "");

// Removes a directory and everything in it.
void RemoveTree(const std::string& path);

// A scratch directory that goes, with everything in it, when this does.
struct Scratch {
  std::string directory;
  explicit Scratch(const std::string& place = "") : directory(MakeScratchDirectory(place)) {}
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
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

// The names in a directory, sorted, hidden ones too, without "." and "..".
std::vector<std::string> ListDirectory(const std::string& path);

// Files by their path below a directory, with their content.
using Files = std::map<std::string, std::string>;

// `files`, with `name` added or its content replaced by `content`.
Files Plus(Files files, const std::string& name, const std::string& content);

// The content that stands for a directory in Files.
extern const std::string kDirectory;

// The contents that stand for a FIFO and for a device in Files; CreateFiles
// makes a FIFO, and a device node of its own for the null device.
extern const std::string kFifo;
extern const std::string kDevice;

// The content that stands for a symbolic link to `target` in Files.
std::string SymbolicLink(const std::string& target);

// For CreateFiles only: a hard link to the file `name` of the same Files,
// which Snapshot then shows with that file's content.
std::string HardLink(const std::string& name);

// Every entry under the directory, hidden ones too, with its content,
// named by its path below it ("sub", "sub/X.DAT"); a directory's content
// is kDirectory, a symbolic link's SymbolicLink of where it points, a
// FIFO's kFifo and a device's kDevice. None of them is opened.
Files Snapshot(const std::string& directory);

// Creates the files (and, for kDirectory, the directories, and for the
// other markers above, the links and special files) in `directory`; false
// when one of them could not be made (a device node needs root).
bool CreateFiles(const std::string& directory, const Files& files);

// A compact description of where two file sets differ; "" when they agree.
std::string Difference(const Files& expected, const Files& actual);

// A language file of the given records, laid out as the writer lays it out
// but built here independently; `signature` goes between index and records.
std::string BuildLanguageFile(const std::vector<std::string>& records,
                              const std::string& signature = kSignature);

// The records of a language file as its count and index lay them out, each
// whole, read here independently of the code under test; false when the
// index does not describe the file.
bool SplitLanguageFile(std::string_view bytes, std::vector<std::string>& records);

// Progress lines 1..upTo of `count`, as printf rounds them: exact for the
// counts the tests use, which have no halves.
std::string Progress(int upTo, int count);

// The number column of a prompt line: the prompt number, padded to three
// digits with "0" (7 gives "007", 1000 gives "1000").
std::string NumberColumn(size_t prompt);

// The CP437 bytes as UTF-8, converted by the C library's iconv, not by
// the code under test.
std::string IconvCp437ToUtf8(const std::string& cp437);

// The UTF-8 text in CP437, converted by the C library's iconv a character
// at a time, with "U+XXXX" for a character that CP437 lacks: what the
// Windows build writes on a console of code page 437.
std::string IconvUtf8ToCp437(const std::string& utf8);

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

// Keeps what a conversion reports, for a test to look at.
class RecordingReporter : public Reporter {
 public:
  void Progress(uint16_t current, uint16_t count) override;
  void Summary(const std::string& fileName, uint16_t count) override;
  void Report(const Diagnostic& diagnostic) override;

  std::vector<uint16_t> progress;  // each `current`, in order
  uint16_t progressCount = 0;      // the `count` of the last progress step
  std::string summaryFile;         // "" until Summary
  int summaryCount = -1;
  std::vector<Diagnostic> diagnostics;
};

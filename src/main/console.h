// The command line and everything the tool writes to the console. All
// console text on standard output is CP437 with CR LF line ends;
// diagnostics go to standard error, one line each, after it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "convert/convert.h"
#include "convert/reporter.h"

enum class Mode { kNone, kDecompile, kCompile, kPreview };

// What the command line asks for.
struct CommandLine {
  bool showUsage = false;    // no argument, a help switch, an unknown one, or one argument too many
  bool showVersion = false;  // --version
  Mode mode = Mode::kNone;
  std::string refusal;       // why the command line is refused, for a diagnostic; "" when it is not
  std::string baseName;      // argument 2, upper-cased: the files' name without their extensions
};

// The two banner lines: the title and an empty line.
std::string BannerText();

// The lines of the usage text.
std::string UsageText();

// The name without its extension, upper-cased: ASCII letters only, and
// never a byte of a double-byte character (CharacterLength). With
// `keepDirectoryCase` only the part after the last "/" is upper-cased, so
// that a directory on a system with case-sensitive names is still found.
std::string BaseName(std::string_view argument, bool keepDirectoryCase);

// The mode and names that the arguments (the program's own name excluded)
// select. The second byte of argument 1 picks the mode: D, C or P, any case;
// argument 2 is the name. "/?", "-?", "-h" and "--help", the help requests
// of DOS, Windows and Unix, ask for the usage text, and "--version" for the
// banner alone; any other argument 1 is an unknown switch, refused, and so
// is a third argument after a switch that picks a mode.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments,
                             bool keepDirectoryCase);

// What the diagnostic for an argument 1 that selects no mode says.
std::string UnknownSwitchText(std::string_view switchText);

// What the diagnostic for an argument after the name says.
std::string ExtraArgumentText(std::string_view argument);

// The length of a progress line: 18 characters and a bare CR.
inline constexpr size_t kProgressLineSize = 19;

// "Progress : " and the percentage with two decimals in a field of 6, "%",
// and a bare CR. Halves round up.
std::array<char, kProgressLineSize> ProgressText(uint16_t current, uint16_t count);

// ProgressText, written at `out`, which must have room for
// kProgressLineSize bytes; returns the end.
char* PutProgressText(char* out, uint16_t current, uint16_t count);

// "Created <fileName> with <number> language-prompts." and CR LF.
std::string SummaryText(std::string_view fileName, uint16_t number);

// CR LF, "Error occured with : " and the name, CR LF. The words, and their
// slip ("occured"), are those batch files and sysops have long matched.
std::string ErrorReportText(std::string_view name);

// "FILE:LINE:COLUMN: error: message" and LF, the form that editors jump to;
// the line and the column are left out where they are 0. Every control
// byte shows as "$XX"; a UTF-8 message (Diagnostic::utf8) shows in the
// console's encoding (AppendConsoleCharacter), with "$XX", the character's
// CP437 byte, for what that lacks.
std::string DiagnosticText(const Diagnostic& diagnostic);

// What the run writes to its two standard streams. Standard output goes
// out at once, message by message, on a terminal; elsewhere (a log, a
// pipe) its bytes are the same, gathered into as few writes as possible:
// the banner and the progress lines once the last prompt is handled, then
// the summary or the error report.
// Diagnostics are held until the last message on standard output is out,
// so that where both streams meet each diagnostic begins a line of its own.
struct Console {
  // Gathered in pieces of this size at the most, so that memory stays flat
  // however many prompts there are.
  static constexpr size_t kRoom = 65536;
  bool interactive = false;              // standard output is a terminal
  std::unique_ptr<char[]> output = std::make_unique_for_overwrite<char[]>(kRoom);  // gathered for standard output
  size_t gathered = 0;                   // bytes of it
  std::vector<std::string> diagnostics;  // held for standard error
};

// Writes `text` to standard output, or gathers it.
void Print(Console& console, std::string_view text);

// Holds the diagnostic for standard error.
void Hold(Console& console, const Diagnostic& diagnostic);

// Writes out what is gathered for standard output, then the diagnostics.
void Flush(Console& console);

// Prints the usage text, and holds a diagnostic that says why the command
// line is refused, if it is.
void PrintUsage(Console& console, const CommandLine& commandLine);

// Ends the run with the result's code as its status. A failure first
// prints the error report for the file it names and, where the system
// refused a step, a diagnostic with the system's reason.
[[noreturn]] void EndRun(Console& console, const ConversionResult& result);

// Tells the console what a conversion reports: progress and summary lines
// for standard output, diagnostics for standard error.
class ConsoleReporter : public Reporter {
 public:
  explicit ConsoleReporter(Console& console) : console_(console) {}
  void Progress(uint16_t current, uint16_t count) override;
  void Summary(const std::string& fileName, uint16_t count) override;
  void Report(const Diagnostic& diagnostic) override;

 private:
  Console& console_;
};

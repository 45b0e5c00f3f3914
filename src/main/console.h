// The command line and everything the tool writes to the console. All
// console text on standard output is CP437 with CR LF line ends, written at
// once; diagnostics go to standard error, one line each.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "convert/convert.h"
#include "convert/reporter.h"

enum class Mode { kNone, kDecompile, kCompile, kPreview };

// What the command line asks for.
struct CommandLine {
  bool showUsage = false;      // no argument, more than two, a help switch, or an unknown one
  bool unknownSwitch = false;  // argument 1 selects no mode and asks for no help
  Mode mode = Mode::kNone;
  std::string switchText;      // argument 1
  std::string datName;         // the text form
  std::string ralName;         // the language file
};

// The two banner lines: the title and an empty line.
std::string BannerText();

// The lines of the usage text.
std::string UsageText();

// The name without its extension, upper-cased. With `keepDirectoryCase`
// only the part after the last "/" is upper-cased, so that a directory on
// a system with case-sensitive names is still found.
std::string BaseName(std::string_view argument, bool keepDirectoryCase);

// The mode and names that the arguments (the program's own name excluded)
// select. The second byte of argument 1 picks the mode: D, C or P, any case.
// "/?", "-?", "-h" and "--help", the help requests of DOS, Windows and Unix,
// ask for the usage text; any other argument 1 is an unknown switch.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments,
                             bool keepDirectoryCase);

// Prints the usage text, and for an unknown switch a diagnostic on
// standard error that names it.
void PrintUsage(const CommandLine& commandLine);

// What the diagnostic for an argument 1 that selects no mode says.
std::string UnknownSwitchText(std::string_view switchText);

// The length of a progress line: 18 characters and a bare CR.
inline constexpr size_t kProgressLineSize = 19;

// "Progress : " and the percentage with two decimals in a field of 6, "%",
// and a bare CR. Halves round up.
std::array<char, kProgressLineSize> ProgressText(uint16_t current, uint16_t count);

// "Created <fileName> with <number> language-prompts." and CR LF.
std::string SummaryText(std::string_view fileName, uint16_t number);

// CR LF, "Error occured with : " and the name, CR LF. The words, and their
// slip ("occured"), are those batch files and sysops have long matched.
std::string ErrorReportText(std::string_view name);

// "FILE:LINE:COLUMN: error: message" and LF, the form that editors jump to;
// the line and the column are left out where they are 0.
std::string DiagnosticText(const Diagnostic& diagnostic);

// Ends the run with the result's code as its status; a failure first
// prints the error report for the file it names.
[[noreturn]] void EndRun(const ConversionResult& result);

// Prints what a conversion reports: progress and summary lines on standard
// output, diagnostics on standard error.
class ConsoleReporter : public Reporter {
 public:
  void Progress(uint16_t current, uint16_t count) override;
  void Summary(const std::string& fileName, uint16_t count) override;
  void Report(const Diagnostic& diagnostic) override;
};

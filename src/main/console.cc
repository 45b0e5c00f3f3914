#include "main/console.h"

#include "codecs/codecs.h"
#include "platform/process.h"
#include "version.h"

std::string BannerText() {
  std::string banner(kTitleLine);
  banner += "\r\n\r\n";
  return banner;
}

std::string UsageText() {
  // Fixed text: sysops' notes and batch files quote it, so its words stay
  // letter for letter, their slips included ("without the extension will"
  // without the comma of the line above it, "at the time").
  return "\r\n"
         "Syntax : LEXIMILL /{Decompile|Compile} <file>\r\n"
         "\r\n"
         "/Decompile <file> without the extension, will create a file\r\n"
         "                  with the same name and the extension .DAT\r\n"
         "                  This file can be edited with your favourite editor.\r\n"
         "\r\n"
         "/Compile <file> without the extension will create a file\r\n"
         "                with the same name and the extension .RAL\r\n"
         "                This file is RA2.x ready.\r\n"
         "\r\n"
         "LEXIMILL will only handle 1 file at the time.\r\n";
}

std::string BaseName(std::string_view argument, bool keepDirectoryCase) {
  size_t slash = keepDirectoryCase ? argument.rfind('/') : std::string_view::npos;
  if (slash == std::string_view::npos) return UpperCase(argument);
  return std::string(argument.substr(0, slash + 1)) + UpperCase(argument.substr(slash + 1));
}

CommandLine ParseCommandLine(const std::vector<std::string>& arguments,
                             bool keepDirectoryCase) {
  CommandLine commandLine;
  if (arguments.empty() || arguments.size() > 2) {
    commandLine.showUsage = true;
    return commandLine;
  }
  const std::string& switchText = arguments[0];
  commandLine.switchText = switchText;
  if (switchText.size() >= 2) {
    char selector = UpperCase(switchText.substr(1, 1))[0];
    if (selector == 'D') commandLine.mode = Mode::kDecompile;
    if (selector == 'C') commandLine.mode = Mode::kCompile;
    if (selector == 'P') commandLine.mode = Mode::kPreview;
  }
  if (commandLine.mode == Mode::kNone) {
    const bool help = switchText == "/?" || switchText == "-?" || switchText == "-h" || switchText == "--help";
    commandLine.showUsage = true;
    commandLine.unknownSwitch = !help;
  }
  std::string base = arguments.size() == 2 ? BaseName(arguments[1], keepDirectoryCase) : "";
  commandLine.datName = base + ".DAT";
  commandLine.ralName = base + ".RAL";
  return commandLine;
}

void PrintUsage(const CommandLine& commandLine) {
  WriteStandardOutput(UsageText());
  if (commandLine.unknownSwitch) {
    WriteStandardError(DiagnosticText({"LEXIMILL", 0, 0, Severity::kError, UnknownSwitchText(commandLine.switchText)}));
  }
}

std::string UnknownSwitchText(std::string_view switchText) {
  return "unknown switch " + QuoteText(switchText) +
         ": expected /Decompile, /Compile or /Preview (any switch whose second character is D, C or P), or /? for help";
}

std::array<char, kProgressLineSize> ProgressText(uint16_t current, uint16_t count) {
  // Hundredths of a percent, rounded half up, in exact integer arithmetic.
  const uint32_t hundredths =
      static_cast<uint32_t>((uint64_t{current} * 20000 + count) / (2 * uint64_t{count}));
  const uint32_t whole = hundredths / 100;  // at most 100
  std::array<char, kProgressLineSize> line = {'P', 'r', 'o', 'g', 'r', 'e', 's', 's', ' ', ':',
                                              ' ', ' ', ' ', ' ', '.', ' ', ' ', '%', '\r'};
  line[13] = static_cast<char>('0' + whole % 10);
  if (whole >= 10) line[12] = static_cast<char>('0' + whole / 10 % 10);
  if (whole >= 100) line[11] = '1';
  line[15] = static_cast<char>('0' + hundredths % 100 / 10);
  line[16] = static_cast<char>('0' + hundredths % 10);
  return line;
}

std::string SummaryText(std::string_view fileName, uint16_t number) {
  return "Created " + std::string(fileName) + " with " + FormatDecimal(number) +
         " language-prompts.\r\n";
}

std::string ErrorReportText(std::string_view name) {
  return "\r\nError occured with : " + std::string(name) + "\r\n";
}

std::string DiagnosticText(const Diagnostic& diagnostic) {
  std::string text = diagnostic.file;
  if (diagnostic.line > 0) {
    text += ':' + FormatDecimal(diagnostic.line);
    if (diagnostic.column > 0) text += ':' + FormatDecimal(diagnostic.column);
  }
  switch (diagnostic.severity) {
    case Severity::kError: text += ": error: "; break;
    case Severity::kWarning: text += ": warning: "; break;
    case Severity::kNote: text += ": note: "; break;
  }
  return text + diagnostic.message + '\n';
}

void EndRun(const ConversionResult& result) {
  if (result.code != 0) WriteStandardOutput(ErrorReportText(result.name));
  EndProcess(result.code);
}

void ConsoleReporter::Progress(uint16_t current, uint16_t count) {
  const std::array<char, kProgressLineSize> line = ProgressText(current, count);
  WriteStandardOutput(std::string_view(line.data(), line.size()));
}

void ConsoleReporter::Summary(const std::string& fileName, uint16_t count) {
  WriteStandardOutput(SummaryText(fileName, count));
}

void ConsoleReporter::Report(const Diagnostic& diagnostic) {
  WriteStandardError(DiagnosticText(diagnostic));
}

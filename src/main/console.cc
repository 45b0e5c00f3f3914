#include "main/console.h"

#include <algorithm>
#include <cstring>

#include "codecs/codecs.h"
#include "codecs/cp437.h"
#include "platform/names.h"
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
         "/Preview <file> without the extension will create a page\r\n"
         "                with the same name and the extension .HTM\r\n"
         "                It shows every prompt as your callers will see it.\r\n"
         "\r\n"
         "LEXIMILL will only handle 1 file at the time.\r\n";
}

namespace {

// `text` upper-cased character by character, so that the second byte of a
// double-byte character, which may look like a letter, stays as it is.
std::string UpperCaseCharacters(std::string_view text) {
  std::string result(text);
  for (size_t at = 0; at < result.size();) {
    const size_t length = CharacterLength(result, at);
    if (length == 1) result[at] = UpperCase(result.substr(at, 1))[0];
    at += length;
  }
  return result;
}

}  // namespace

std::string BaseName(std::string_view argument, bool keepDirectoryCase) {
  size_t slash = keepDirectoryCase ? argument.rfind('/') : std::string_view::npos;
  if (slash == std::string_view::npos) return UpperCaseCharacters(argument);
  return std::string(argument.substr(0, slash + 1)) + UpperCaseCharacters(argument.substr(slash + 1));
}

CommandLine ParseCommandLine(const std::vector<std::string>& arguments,
                             bool keepDirectoryCase) {
  CommandLine commandLine;
  if (arguments.empty()) {
    commandLine.showUsage = true;
    return commandLine;
  }
  const std::string& switchText = arguments[0];
  if (switchText.size() >= 2) {
    char selector = UpperCase(switchText.substr(1, 1))[0];
    if (selector == 'D') commandLine.mode = Mode::kDecompile;
    if (selector == 'C') commandLine.mode = Mode::kCompile;
    if (selector == 'P') commandLine.mode = Mode::kPreview;
  }
  if (commandLine.mode == Mode::kNone) {
    const bool help = switchText == "/?" || switchText == "-?" || switchText == "-h" || switchText == "--help";
    commandLine.showVersion = switchText == "--version";
    commandLine.showUsage = !commandLine.showVersion;
    if (!help && !commandLine.showVersion) commandLine.refusal = UnknownSwitchText(switchText);
    return commandLine;
  }
  if (arguments.size() > 2) {
    // A slip in a batch file, such as a name with a blank and no quotes,
    // that a run must not pass over as if it had done what was meant.
    commandLine.showUsage = true;
    commandLine.refusal = ExtraArgumentText(arguments[2]);
    return commandLine;
  }
  commandLine.baseName = arguments.size() == 2 ? BaseName(arguments[1], keepDirectoryCase) : "";
  return commandLine;
}

void PrintUsage(Console& console, const CommandLine& commandLine) {
  Print(console, UsageText());
  if (!commandLine.refusal.empty()) Hold(console, {"LEXIMILL", 0, 0, Severity::kError, commandLine.refusal});
}

std::string UnknownSwitchText(std::string_view switchText) {
  return "unknown switch " + QuoteText(switchText) +
         ": expected /Decompile, /Compile or /Preview (any switch whose second character is D, C or P), or /? for help";
}

std::string ExtraArgumentText(std::string_view argument) {
  return "unexpected argument " + QuoteText(argument) +
         ": expected a switch and one name (a name with blanks in it goes in double quotes)";
}

char* PutProgressText(char* out, uint16_t current, uint16_t count) {
  // Hundredths of a percent, rounded half up, in exact integer arithmetic.
  const uint32_t hundredths =
      static_cast<uint32_t>((uint64_t{current} * 20000 + count) / (2 * uint64_t{count}));
  const uint32_t whole = hundredths / 100;  // at most 100
  std::memcpy(out, "Progress :    .  %\r", kProgressLineSize);
  out[13] = static_cast<char>('0' + whole % 10);
  if (whole >= 10) out[12] = static_cast<char>('0' + whole / 10 % 10);
  if (whole >= 100) out[11] = '1';
  out[15] = static_cast<char>('0' + hundredths % 100 / 10);
  out[16] = static_cast<char>('0' + hundredths % 10);
  return out + kProgressLineSize;
}

std::array<char, kProgressLineSize> ProgressText(uint16_t current, uint16_t count) {
  std::array<char, kProgressLineSize> line;
  PutProgressText(line.data(), current, count);
  return line;
}

std::string SummaryText(std::string_view fileName, uint16_t number) {
  return "Created " + std::string(fileName) + " with " + FormatDecimal(number) +
         " language-prompts.\r\n";
}

std::string ErrorReportText(std::string_view name) {
  return "\r\nError occured with : " + std::string(name) + "\r\n";
}

namespace {

void AppendHexByte(std::string& out, uint8_t byte) { out.append(1, '$').append(HexByte(byte)); }

// Appends `text` as standard error shows it: every control byte as "$"
// and two hex digits, so that a diagnostic stays one line and sends the
// terminal nothing; with `utf8`, the characters of the UTF-8 text in the
// console's encoding, and where it lacks one, the "$XX" of the
// character's CP437 byte (its code point, for one that CP437 lacks too).
void AppendShown(std::string& out, std::string_view text, bool utf8) {
  for (size_t at = 0; at < text.size();) {
    const uint8_t byte = static_cast<uint8_t>(text[at]);
    char32_t character = 0;
    const size_t length = utf8 && byte >= 0x80 ? DecodeUtf8(text, at, character) : 0;
    if (IsControlByte(byte) || (utf8 && byte >= 0x80 && length == 0)) {
      AppendHexByte(out, byte);
      ++at;
    } else if (length == 0) {
      out += static_cast<char>(byte);
      ++at;
    } else {
      at += length;
      if (AppendConsoleCharacter(out, character)) continue;
      const int cp437 = UnicodeToCp437(character);
      if (cp437 >= 0) {
        AppendHexByte(out, static_cast<uint8_t>(cp437));
      } else {
        out += CodePointText(character);
      }
    }
  }
}

}  // namespace

std::string DiagnosticText(const Diagnostic& diagnostic) {
  std::string text;
  AppendShown(text, diagnostic.file, false);
  if (diagnostic.line > 0) {
    text += ':' + FormatDecimal(diagnostic.line);
    if (diagnostic.column > 0) text += ':' + FormatDecimal(diagnostic.column);
  }
  switch (diagnostic.severity) {
    case Severity::kError: text += ": error: "; break;
    case Severity::kWarning: text += ": warning: "; break;
    case Severity::kNote: text += ": note: "; break;
  }
  AppendShown(text, diagnostic.message, diagnostic.utf8);
  return text + '\n';
}

namespace {

// Writes out what is gathered for standard output.
void FlushOutput(Console& console) {
  if (console.gathered > 0) WriteStandardOutput(std::string_view(console.output.get(), console.gathered));
  console.gathered = 0;
}

}  // namespace

void Print(Console& console, std::string_view text) {
  if (!console.interactive && console.gathered + text.size() > Console::kRoom) FlushOutput(console);
  if (console.interactive || text.size() > Console::kRoom) {
    WriteStandardOutput(text);
    return;
  }
  // cppcheck takes a text made for the call (Print(console, UsageText()))
  // for one gone before it is used, wrongly: it lives until the call ends.
  // cppcheck-suppress danglingTemporaryLifetime
  std::copy(text.begin(), text.end(), console.output.get() + console.gathered);
  console.gathered += text.size();
}

void Hold(Console& console, const Diagnostic& diagnostic) { console.diagnostics.push_back(DiagnosticText(diagnostic)); }

void Flush(Console& console) {
  FlushOutput(console);
  std::string errors;
  for (const std::string& diagnostic : console.diagnostics) errors += diagnostic;
  if (!errors.empty()) WriteStandardError(errors);
  console.diagnostics.clear();
}

void EndRun(Console& console, const ConversionResult& result) {
  if (result.code != 0) Print(console, ErrorReportText(result.name));
  Flush(console);
  EndProcess(result.code);
}

void ConsoleReporter::Progress(uint16_t current, uint16_t count) {
  if (!console_.interactive && console_.gathered + kProgressLineSize <= Console::kRoom) {
    // Put together where it is gathered: the one message of every prompt.
    PutProgressText(console_.output.get() + console_.gathered, current, count);
    console_.gathered += kProgressLineSize;
  } else {
    const std::array<char, kProgressLineSize> line = ProgressText(current, count);
    Print(console_, std::string_view(line.data(), line.size()));
  }
  // The last step goes out while the target is still being made, so that a
  // console that takes nothing holds the run up before the target is
  // replaced, not after.
  if (current == count) FlushOutput(console_);
}

void ConsoleReporter::Summary(const std::string& fileName, uint16_t count) {
  Print(console_, SummaryText(fileName, count));
}

void ConsoleReporter::Report(const Diagnostic& diagnostic) { Hold(console_, diagnostic); }

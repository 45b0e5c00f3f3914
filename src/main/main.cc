// LEXIMILL: decompiles a RemoteAccess 2.x language file NAME.RAL into its
// editable text form NAME.DAT, compiles that text form back, and shows it
// as a preview page NAME.HTM.
#include <string>
#include <vector>

#include "convert/convert.h"
#include "convert/preview.h"
#include "convert/statuses.h"
#include "main/console.h"
#include "main/names.h"
#include "platform/files.h"
#include "platform/process.h"

namespace {

// Runs the conversion that the command line selects, on the files it names.
ConversionResult RunConversion(const CommandLine& commandLine, Reporter& reporter) {
  RunNames names;
  ConversionResult found = FindRunNames(commandLine, names, reporter);
  if (found.code != 0) return found;
  switch (commandLine.mode) {
    case Mode::kDecompile: return Decompile(names.ralName, names.datName, reporter);
    case Mode::kCompile: return Compile(names.datName, names.ralName, reporter);
    case Mode::kPreview: return Preview(names.datName, names.ralName, names.htmName, reporter);
    case Mode::kNone: break;
  }
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  // A closed standard stream that cannot be filled would let a file the
  // run opens take its number: stop before any is opened.
  if (int code = PrepareProcess(); code != 0) {
    // Lost where standard error is the stream that could not be filled.
    WriteStandardError(DiagnosticText(
        {"LEXIMILL", 0, 0, Severity::kError, "cannot fill a closed standard stream: " + SystemMessage(code)}));
    EndProcess(code);
  }
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
  Console console;
  console.interactive = StandardOutputIsTerminal();
  Print(console, BannerText());
  const CommandLine commandLine = ParseCommandLine(arguments, FileNamesAreCaseSensitive());
  if (commandLine.showUsage) PrintUsage(console, commandLine);
  if (commandLine.showUsage || commandLine.showVersion) {
    Flush(console);
    EndProcess(commandLine.refusal.empty() ? 0 : kUnknownSwitch);
  }
  ConsoleReporter reporter(console);
  EndRun(console, RunConversion(commandLine, reporter));
}

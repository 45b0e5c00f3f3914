// LEXIMILL: decompiles a RemoteAccess 2.x language file NAME.RAL into its
// editable text form NAME.DAT, and compiles that text form back.
#include <string>
#include <vector>

#include "convert/convert.h"
#include "main/console.h"
#include "platform/process.h"

int main(int argc, char** argv) {
  // A closed standard stream that cannot be filled would let a file the
  // run opens take its number: stop before any is opened.
  if (int code = PrepareProcess(); code != 0) EndProcess(code);
  std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
  const CommandLine commandLine = ReadCommandLine(arguments);
  ConsoleReporter reporter;
  ConversionResult result;
  if (commandLine.mode == Mode::kDecompile && !commandLine.showUsage) {
    result = Decompile(commandLine.ralName, commandLine.datName, reporter);
  } else if (commandLine.mode == Mode::kCompile && !commandLine.showUsage) {
    result = Compile(commandLine.datName, commandLine.ralName, reporter);
  }
  CheckIoResult(result.code, result.name);
  EndProcess(0);
}

// LEXIMILL: decompiles a RemoteAccess 2.x language file NAME.RAL into its
// editable text form NAME.DAT, compiles that text form back, and shows it
// as a preview page NAME.HTM.
#include <string>
#include <vector>

#include "convert/convert.h"
#include "convert/preview.h"
#include "convert/statuses.h"
#include "main/console.h"
#include "platform/process.h"

namespace {

// The preview page's name: the text form's, with ".HTM" for ".DAT".
std::string PageName(const std::string& datName) {
  return datName.substr(0, datName.size() - 4) + ".HTM";
}

}  // namespace

int main(int argc, char** argv) {
  // A closed standard stream that cannot be filled would let a file the
  // run opens take its number: stop before any is opened.
  if (int code = PrepareProcess(); code != 0) EndProcess(code);
  std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
  const CommandLine commandLine = ReadCommandLine(arguments);
  if (commandLine.unknownSwitch) EndProcess(kUnknownSwitch);
  ConsoleReporter reporter;
  ConversionResult result;
  if (commandLine.mode == Mode::kDecompile && !commandLine.showUsage) {
    result = Decompile(commandLine.ralName, commandLine.datName, reporter);
  } else if (commandLine.mode == Mode::kCompile && !commandLine.showUsage) {
    result = Compile(commandLine.datName, commandLine.ralName, reporter);
  } else if (commandLine.mode == Mode::kPreview && !commandLine.showUsage) {
    result = Preview(commandLine.datName, commandLine.ralName, PageName(commandLine.datName), reporter);
  }
  CheckIoResult(result.code, result.name);
  EndProcess(0);
}

#include "main/names.h"

#include <string_view>
#include <vector>

#include "codecs/codecs.h"
#include "convert/statuses.h"
#include "platform/names.h"

namespace {

// The extensions of the tool's files, as a base name may end in them.
constexpr std::string_view kExtensions[] = {".RAL", ".DAT", ".HTM"};

RunNames NamesOf(const std::string& baseName) { return {baseName + ".DAT", baseName + ".RAL", baseName + ".HTM"}; }

// The name the conversion reads, and the one it writes.
std::string& InputOf(Mode mode, RunNames& names) { return mode == Mode::kDecompile ? names.ralName : names.datName; }

std::string& TargetOf(Mode mode, RunNames& names) {
  switch (mode) {
    case Mode::kDecompile: return names.datName;
    case Mode::kCompile: return names.ralName;
    default: return names.htmName;
  }
}

// Refuses `name`, which matches several files that differ only in case.
ConversionResult RefuseAmbiguous(const std::string& name, const std::vector<std::string>& matches,
                                 Reporter& reporter) {
  reporter.Report({name, 0, 0, Severity::kError,
                   "expected one file of this name, found " + FormatDecimal(matches.size()) +
                       " that differ only in case; rename or remove all but one, nothing was written"});
  for (const std::string& match : matches) reporter.Report({match, 0, 0, Severity::kNote, "found this one"});
  return {kAmbiguousName, name};
}

// Looks `name` up and takes the name found; refuses one that is ambiguous.
ConversionResult TakeLookup(std::string& name, Reporter& reporter) {
  NameLookup lookup = LookUpName(name);
  if (lookup.matches.size() > 1) return RefuseAmbiguous(name, lookup.matches, reporter);
  name = lookup.name;
  return {};
}

// The base name without the tool's extension it ends in, or "" when it
// ends in none.
std::string WithoutExtension(const std::string& baseName) {
  if (baseName.size() < 4) return "";
  const std::string ending = UpperCase(std::string_view(baseName).substr(baseName.size() - 4));
  for (std::string_view extension : kExtensions) {
    if (ending == extension) return baseName.substr(0, baseName.size() - 4);
  }
  return "";
}

}  // namespace

ConversionResult FindRunNames(const CommandLine& commandLine, RunNames& names, Reporter& reporter) {
  const Mode mode = commandLine.mode;
  names = NamesOf(commandLine.baseName);
  const std::string shorter = WithoutExtension(commandLine.baseName);
  if (!shorter.empty() && !LookUpName(InputOf(mode, names)).found) {
    RunNames dropped = NamesOf(shorter);
    if (LookUpName(InputOf(mode, dropped)).found) {
      const std::string given = InputOf(mode, names);
      const std::string extension = commandLine.baseName.substr(shorter.size());
      reporter.Report({given, 0, 0, Severity::kNote,
                       "no such file, so " + InputOf(mode, dropped) + " is read; give the name without " + extension});
      names = dropped;
    }
  }
  ConversionResult result = TakeLookup(InputOf(mode, names), reporter);
  if (result.code == 0) result = TakeLookup(TargetOf(mode, names), reporter);
  return result;
}

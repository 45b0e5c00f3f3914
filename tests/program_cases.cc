/*
 * Runs one row of a whole-program table and compares everything the run left behind. RunCase fills
 * a scratch directory from the row, runs the program in it, then checks status, console bytes,
 * standard error and files, taking the row's Windows values where it gives them. Expected
 * diagnostics come from DiagnosticLine and SystemError, and WithoutSystemReasons finds the
 * system's reason by the very wording these two produce, so the three must change together.
 */
#include "program_cases.h"

#include <gtest/gtest.h>


#include "program_runner.h"

Case WithErrors(Case row, const std::string& errors) {
  row.errors = errors;
  return row;
}

std::string DiagnosticLine(const std::string& file, int line, int column, const std::string& severity,
                           const std::string& message) {
  // Appended piece by piece: GCC 12 takes `":" + std::string` for an
  // overlapping copy (-Wrestrict), wrongly.
  std::string place = file;
  if (line > 0) place.append(":").append(std::to_string(line));
  if (column > 0) place.append(":").append(std::to_string(column));
  return place.append(": ").append(severity).append(": ").append(message).append("\n");
}

std::string SystemError(const std::string& file, const std::string& doing, const std::string& reason) {
  return DiagnosticLine(file, 0, 0, "error", doing + ": " + reason);
}

void ExpectErrors(const std::string& expected, const std::string& actual) {
  if (TestingWindowsBuild()) {
    // The tests run it without a console, where it writes in the OEM code
    // page, 437 under wine.
    EXPECT_EQ(WithoutSystemReasons(IconvUtf8ToCp437(expected)), WithoutSystemReasons(actual));
  } else {
    EXPECT_EQ(expected, actual);
  }
}

std::string WithoutSystemReasons(const std::string& errors) {
  // A step not listed here keeps its reason, so for the Windows build that line would be compared
  // word for word.
  static const char* const kSteps[] = {"cannot open for reading", "cannot read", "cannot write", "cannot create",
                                       "cannot replace", "cannot sync its directory"};
  std::string kept;
  size_t start = 0;
  while (start < errors.size()) {
    size_t end = errors.find('\n', start);
    if (end == std::string::npos) end = errors.size();
    std::string line = errors.substr(start, end - start);
    for (const char* step : kSteps) {
      const std::string marker = std::string(": error: ") + step + ": ";
      const size_t at = line.find(marker);
      if (at != std::string::npos) {
        // "X.RAL: error: cannot read: Is a directory" becomes "X.RAL: error: cannot read:
        // <reason>".
        line = line.substr(0, at + marker.size()) + "<reason>";
        break;
      }
    }
    // A last line without an LF gains one here, on both sides of a comparison alike.
    kept += line + "\n";
    start = end + 1;
  }
  return kept;
}

void RunCase(const Case& row) {
  SCOPED_TRACE(row.name);
  if (TestingWindowsBuild() && row.windows.skip) return;
  Scratch scratch;
  CreateFiles(scratch.directory, row.before);
  RunResult result = RunIn(scratch.directory, row.arguments);
  const bool windows = TestingWindowsBuild();
  int status = windows && row.windows.status != kSameOnWindows ? row.windows.status : row.status;
  EXPECT_EQ(status, result.status);
  EXPECT_EQ(windows && !row.windows.output.empty() ? row.windows.output : row.output, result.output);
  ExpectErrors(row.errors, result.errors);
  // Difference gives names, not contents, so a failure prints a short list.
  EXPECT_EQ("", Difference(windows && row.windows.after ? *row.windows.after : row.after, Snapshot(scratch.directory)));
}

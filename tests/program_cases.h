// Whole-program table rows: the arguments and the files before a run, and
// the console bytes, status, standard error and files after it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "test_support.h"

// A row's expected status where Windows reports the same failure with its own code.
inline constexpr int kSameOnWindows = -1;

// Where the Windows build ends otherwise than a row says: with its own code
// for the same failure, or with other console bytes (it upper-cases a name
// whole, directories included).
struct OnWindows {
  int status = kSameOnWindows;
  std::string output{};  // empty for the same bytes: every run prints its banner
  std::optional<Files> after = std::nullopt;  // the files after the run, where they differ
  bool skip = false;     // the row means nothing on Windows (or under wine)
};

struct Case {
  const char* name;
  std::vector<std::string> arguments;
  Files before;
  std::string output;
  int status;
  Files after;
  OnWindows windows = {};
  std::string errors{};  // standard error
};

// The row, whose run also writes `errors` on standard error.
Case WithErrors(Case row, const std::string& errors);

// "FILE:LINE:COLUMN: SEVERITY: MESSAGE" and LF; LINE and COLUMN are left
// out where they are 0.
std::string DiagnosticLine(const std::string& file, int line, int column, const std::string& severity,
                           const std::string& message);

// The diagnostic of a step the system refused: "FILE: error: DOING: " and
// the system's reason, as Linux words it. The Windows build words the
// reason its own way, which RunCase then does not compare.
std::string SystemError(const std::string& file, const std::string& doing, const std::string& reason);

// `errors` with the system's reason in every SystemError line taken out.
std::string WithoutSystemReasons(const std::string& errors);

// Expects the standard error a run wrote to be `expected`, whose quoted
// characters are UTF-8; for the Windows build, which writes them in CP437,
// but for the system's reasons, which it words its own way.
void ExpectErrors(const std::string& expected, const std::string& actual);

// Runs the row in a scratch directory of its own and checks all it expects.
void RunCase(const Case& row);

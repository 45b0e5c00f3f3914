// Whole-program table rows: the arguments and the files before a run, and
// the console bytes, status, standard error and files after it.
#pragma once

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

// Runs the row in a scratch directory of its own and checks all it expects.
void RunCase(const Case& row);

#include "program_cases.h"

#include <gtest/gtest.h>

#include "program_runner.h"

Case WithErrors(Case row, const std::string& errors) {
  row.errors = errors;
  return row;
}

void RunCase(const Case& row) {
  SCOPED_TRACE(row.name);
  Scratch scratch;
  CreateFiles(scratch.directory, row.before);
  RunResult result = RunIn(scratch.directory, row.arguments);
  const bool windows = TestingWindowsBuild();
  int status = windows && row.windows.status != kSameOnWindows ? row.windows.status : row.status;
  EXPECT_EQ(status, result.status);
  EXPECT_EQ(windows && !row.windows.output.empty() ? row.windows.output : row.output, result.output);
  EXPECT_EQ(row.errors, result.errors);
  EXPECT_EQ("", Difference(row.after, Snapshot(scratch.directory)));
}

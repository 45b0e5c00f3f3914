// Replays the fuzz targets' stored inputs in the ordinary build: every seed,
// every input that once broke a property, and the bundled sample, each
// through the same check that its fuzz target runs.
#include <gtest/gtest.h>

#include <string>

#include "fuzz_checks.h"
#include "test_support.h"

#ifndef LEXIMILL_FUZZ_INPUTS
#error "LEXIMILL_FUZZ_INPUTS must name tests/fuzz"
#endif
#ifndef LEXIMILL_SAMPLE
#error "LEXIMILL_SAMPLE must name the sample language file"
#endif

namespace {

enum class Target { kDecompile, kCompile, kRoundTrip };

std::string RunCheck(Target target, const std::string& bytes) {
  return target == Target::kDecompile ? CheckDecompile(bytes)
         : target == Target::kCompile ? CheckCompile(bytes)
                                      : CheckRoundTrip(bytes);
}

// Runs every file of tests/fuzz/<kind>/<name> through the target's check;
// returns how many there were.
size_t ReplayDirectory(Target target, const std::string& kind, const std::string& name) {
  const std::string directory = std::string(LEXIMILL_FUZZ_INPUTS) + "/" + kind + "/" + name;
  size_t replayed = 0;
  for (const std::string& file : ListDirectory(directory)) {
    if (file == "README.md" || file[0] == '.') continue;  // notes, placeholders
    EXPECT_EQ("", RunCheck(target, ReadWholeFile(directory + "/" + file))) << kind << "/" << name << "/" << file;
    ++replayed;
  }
  return replayed;
}

TEST(FuzzReplayTest, Seeds) {
  EXPECT_LT(0u, ReplayDirectory(Target::kDecompile, "seeds", "decompile"));
  EXPECT_LT(0u, ReplayDirectory(Target::kCompile, "seeds", "compile"));
  EXPECT_LT(0u, ReplayDirectory(Target::kRoundTrip, "seeds", "round_trip"));
}

TEST(FuzzReplayTest, Regressions) {
  ReplayDirectory(Target::kDecompile, "regressions", "decompile");
  ReplayDirectory(Target::kCompile, "regressions", "compile");
  ReplayDirectory(Target::kRoundTrip, "regressions", "round_trip");
}

// The sample is too large to keep a copy among the seeds; CI adds it and its
// text form to the fuzzers' working corpora.
TEST(FuzzReplayTest, Sample) {
  const std::string sample = ReadWholeFile(LEXIMILL_SAMPLE);
  ASSERT_NE("<missing>", sample);
  EXPECT_EQ("", RunCheck(Target::kDecompile, sample));
}

}  // namespace

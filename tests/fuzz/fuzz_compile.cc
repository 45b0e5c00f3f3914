// libFuzzer target: any bytes as a text form, through CheckCompile.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_checks.h"

// Aborts, which libFuzzer reports as a crash, when a property does not hold.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string flaw = CheckCompile(std::string(data, data + size));
  if (!flaw.empty()) {
    std::fprintf(stderr, "property violated: %s\n", flaw.c_str());
    std::abort();
  }
  return 0;
}

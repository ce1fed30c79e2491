// Fuzz target: arbitrary bytes as a session of command lines for the command loop.
#include <cstdio>
#include <cstdlib>

#include "fuzz/harness.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzInit();
  SilenceStdout();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string failure = RunSession(data, size);
  if (!failure.empty()) {
    fprintf(stderr, "RunSession: %s\n", failure.c_str());
    abort();
  }
  return 0;
}

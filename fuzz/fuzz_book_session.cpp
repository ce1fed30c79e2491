// Fuzz target: arbitrary bytes as a session of book and searchmoves lines.
#include <cstdio>
#include <cstdlib>

#include "fuzz/harness.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzInit();
  SilenceStdout();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string failure = RunBookSession(data, size);
  if (!failure.empty()) {
    fprintf(stderr, "RunBookSession: %s\n", failure.c_str());
    abort();
  }
  return 0;
}

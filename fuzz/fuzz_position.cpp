// Fuzz target: arbitrary bytes as a FEN, then generation, make and unmake, FEN, evaluation and search.
#include <cstdio>
#include <cstdlib>

#include "fuzz/harness.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzInit();
  SilenceStdout();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string failure = CheckPosition(data, size);
  if (!failure.empty()) {
    fprintf(stderr, "CheckPosition: %s\n", failure.c_str());
    abort();
  }
  return 0;
}

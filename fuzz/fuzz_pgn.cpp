// Fuzz target: PGN text read, its games written out and read back.
#include <cstdio>
#include <cstdlib>

#include "fuzz/harness.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzInit();
  SilenceStdout();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string failure = CheckPgn(data, size);
  if (!failure.empty()) {
    fprintf(stderr, "CheckPgn: %s\n", failure.c_str());
    abort();
  }
  return 0;
}

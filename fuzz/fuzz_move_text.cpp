// Fuzz target: a FEN line and a coordinate move text, parsed, written back and played.
#include <cstdio>
#include <cstdlib>

#include "fuzz/harness.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzInit();
  SilenceStdout();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string failure = CheckMoveText(data, size);
  if (!failure.empty()) {
    fprintf(stderr, "CheckMoveText: %s\n", failure.c_str());
    abort();
  }
  return 0;
}

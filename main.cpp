// Program entry: options, start-up in its fixed order, the command loop.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "board/bitboard.h"
#include "board/board.h"
#include "search/threads.h"
#include "search/tt.h"
#include "shell/commands.h"
#include "shell/console.h"
#include "tools/bench.h"

namespace {

int32_t ArgumentToInt(const char* text) {
  const long value = strtol(text, nullptr, 10);
  return value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : int32_t(value);
}

}  // namespace

int main(int argc, char** argv) {
  int hashMegabytes = 0;
  int threads = 0;
  bool threadsGiven = false;
  // "bench [DEPTH]": the bench positions instead of the command loop.
  bool bench = false;
  int benchDepth = 0;
  for (int i = 1; i < argc; i++) {
    if (strcmp(argv[i], "-log") == 0) OpenLog();
    if (strcmp(argv[i], "bench") == 0) bench = true;
    if (strcmp(argv[i - 1], "bench") == 0) benchDepth = int(std::clamp(strtol(argv[i], nullptr, 10), 0L, 63L));
    if (strcmp(argv[i - 1], "-hash") == 0) hashMegabytes = ArgumentToInt(argv[i]);
    if (strcmp(argv[i - 1], "-threads") == 0) {
      threads = ArgumentToInt(argv[i]);
      threadsGiven = true;
    }
  }

  SetHighlight(true);
  Emit("\n");
  Emit("Tavin 5.8.5 QZ");
  Emit(" (");
  Emit("16-July-2008");
  Emit(")\n\n");
  SetHighlight(false);

  InitConsoleInput();
  InitTables();
  InitHashKeys();
  AllocHashTables();
  if (hashMegabytes != 0) {
    Emit("resize hash:\n");
    ResizeHashTables(hashMegabytes);
  }
  if (threadsGiven) SetThreadsOption(threads);
  Emit("\n");
  if (bench) {
    RunBench(benchDepth);
    CloseLog();
    return 0;
  }
  SetInitialPosition(GameBoard);

  CommandLoop();
  CloseLog();
  return 0;
}

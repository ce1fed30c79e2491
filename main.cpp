// Program entry: options, start-up in its fixed order, the command loop.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "board/bitboard.h"
#include "board/board.h"
#include "search/state.h"
#include "search/threads.h"
#include "search/tt.h"
#include "shell/commands.h"
#include "shell/console.h"
#include "shell/input.h"
#include "shell/version.h"
#include "tools/bench.h"

namespace {

int32_t ArgumentToInt(const char* text) {
  const long value = strtol(text, nullptr, 10);
  return value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : int32_t(value);
}
const char* const Usage =
    "usage: tavin [-log] [-hash MEGABYTES] [-threads N] [bench [DEPTH]]\n"
    "  -log            append everything read and printed to tavin.log\n"
    "  -hash N         hash tables of N megabytes\n"
    "  -threads N      search with N threads\n"
    "  bench [DEPTH]   search the bench positions, print the node count and exit\n"
    "  --help          this text\n"
    "  --version       the name and version\n"
    "Commands are read from standard input; type help for their list.\n";

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; i++) {
    if (strcmp(argv[i], "--help") == 0) {
      Emit(Usage);
      return 0;
    }
    if (strcmp(argv[i], "--version") == 0) {
      EmitF("%s (%s)\n", EngineName, EngineDate);
      return 0;
    }
  }
  int hashMegabytes = 0;
  int threads = 0;
  bool threadsGiven = false;
  // "bench [DEPTH]": the bench positions instead of the command loop.
  bool bench = false;
  int benchDepth = 0;
  for (int i = 1; i < argc; i++) {
    if (strcmp(argv[i], "-log") == 0) OpenLog();
    if (strcmp(argv[i], "bench") == 0) bench = true;
    if (strcmp(argv[i - 1], "bench") == 0) benchDepth = int(std::clamp(strtol(argv[i], nullptr, 10), 0L, long(LastDepth)));
    if (strcmp(argv[i - 1], "-hash") == 0) hashMegabytes = ArgumentToInt(argv[i]);
    if (strcmp(argv[i - 1], "-threads") == 0) {
      threads = ArgumentToInt(argv[i]);
      threadsGiven = true;
    }
  }

  SetHighlight(true);
  EmitF("\n%s (%s)\n\n", EngineName, EngineDate);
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

// Program entry: options, start-up in its fixed order, the command loop.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "board/bitboard.h"
#include "board/board.h"
#include "search/tt.h"
#include "shell/commands.h"
#include "shell/console.h"

int main(int argc, char** argv) {
  int hashMegabytes = 0;
  for (int i = 1; i < argc; i++) {
    if (strcmp(argv[i], "-log") == 0) OpenLog();
    if (strcmp(argv[i - 1], "-hash") == 0) {
      const long value = strtol(argv[i], nullptr, 10);
      hashMegabytes = value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : int(value);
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
  Emit("\n");
  SetInitialPosition(GameBoard);

  CommandLoop();
  CloseLog();
  return 0;
}

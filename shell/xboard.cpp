// The xboard command set and the analysis loop.
#include <cstring>

#include "board/makemove.h"
#include "search/search.h"
#include "search/state.h"
#include "search/think.h"
#include "search/threads.h"
#include "shell/commands.h"
#include "shell/console.h"
#include "shell/poll.h"
#include "shell/report.h"

void XboardCommand(const char*) {
  UciMode = 0;
  XboardMode = 1;
  Emit("\nfeature myname=\"");
  Emit("Tavin 5.8.5 QZ");
  Emit("\" setboard=1 analyze=1 colors=0 san=0 ping=1 name=1 done=1\n\n");
}

void NewCommand(const char*) {
  ForceMode = 0;
  SetInitialPosition(GameBoard);
}

void ForceCommand(const char*) { ForceMode = 1; }

void UndoCommand(const char*) { UnmakeMove(GameBoard); }

void RemoveCommand(const char*) {
  UnmakeMove(GameBoard);
  UnmakeMove(GameBoard);
}

void ResultCommand(const char*) {
  ForceMode = 0;
  SetInitialPosition(GameBoard);
}

void SetboardCommand(const char* line) {
  // The position follows "setboard" and one blank; a shorter line has none.
  ReadFen(GameBoard, strlen(line) > 9 ? line + 9 : "");
}

void PingCommand(const char* line) {
  char reply[InputLineSize];
  snprintf(reply, sizeof reply, "%s", line);
  reply[1] = 'o';
  Emit(reply);
  Emit("\n");
}

void AnalyzeCommand(const char*) {
  BeginSearchRun(ModeAnalyze);
  const Board position = GameBoard;
  if (!UciMode) PrintPositionEcho(position);
  const ParallelRun run(position);

  int alpha = -InfScore, beta = InfScore;
  for (IterationDepth = 1; IterationDepth < 64; IterationDepth++) {
    const int score = SearchRoot(position, alpha, beta, IterationDepth);
    if (StopRequest != StopNone) break;
    if (score <= alpha) {
      PrintReport(position, IterationDepth, score, "?");
      alpha = -InfScore, beta = InfScore;
      IterationDepth--;
      continue;
    }
    BestPv = PvTable[0];
    if (score >= beta) {
      PrintReport(position, IterationDepth, score, "!");
      alpha = -InfScore, beta = InfScore;
      IterationDepth--;
    } else {
      PrintReport(position, IterationDepth, score, "");
      alpha = score - 50, beta = score + 50;
    }
  }
}

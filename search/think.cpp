// The think driver: iterative deepening over aspiration windows, the soft time limit, and the
// output and playing of the chosen move.
#include "search/think.h"

#include <chrono>
#include <thread>

#include "board/makemove.h"
#include "board/move.h"
#include "board/movegen.h"
#include "search/ordering.h"
#include "search/search.h"
#include "search/state.h"
#include "search/tt.h"
#include "shell/console.h"
#include "shell/report.h"

namespace {

constexpr int AspirationMargin = 50;
constexpr int LastIteration = MaxPly - 1;

// The move when a stop came before any iteration completed: the best root move of the stopped
// iteration if its first move was searched, else the move the root tries first.
MoveCode FallbackMove(const Board& position) {
  if (PvTable[0].count > 0) return PvTable[0].moves[0];
  MoveList list;
  GenerateAll(list, position);
  if (list.count == 0) return 0;
  const TransEntry* entry = ProbeHash(position);
  ScoreMoves(list, position, entry ? entry->move : 0, KillerMoves[0]);
  PickMove(list, 0);
  return list.entries[0].move;
}

bool HasLegalMove(const Board& position) {
  MoveList list;
  GenerateAll(list, position);
  return list.count > 0;
}

// Under "go infinite" the answer waits for "stop" (or "quit", which ends the process in the poll).
void WaitForStop() {
  while (StopRequest == StopNone) {
    PollInput();
    if (StopRequest != StopNone) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace

void Think(Board& game) {
  BeginSearchRun(ModeThink);
  Board position = game;
  if (!UciMode) PrintPositionEcho(position);

  int alpha = -InfScore;
  int beta = InfScore;
  MoveCode bestMove = 0;
  bool completed = false;
  for (IterationDepth = 1; IterationDepth <= LastIteration; IterationDepth++) {
    const int depth = IterationDepth;
    const int score = SearchRoot(position, alpha, beta, depth);
    if (StopRequest != StopNone) break;

    const char* mark = "";
    if (score > alpha) BestPv = PvTable[0];
    if (score > alpha && score < beta) {
      alpha = score - AspirationMargin;
      beta = score + AspirationMargin;
      if (NowMs() - SearchStartTicks >= SoftLimitMs) StopRequest = StopMoveNow;
    } else {
      mark = score <= alpha ? "?" : "!";
      alpha = -InfScore;
      beta = InfScore;
      IterationDepth--;
    }
    PrintReport(position, depth, score, mark);
    bestMove = BestPv.count > 0 ? BestPv.moves[0] : 0;
    completed = true;
  }

  if (StopRequest == StopNone && InfiniteSearch && UciMode) WaitForStop();
  if (StopRequest == StopAbort) return;
  StopRequest = StopMoveNow;

  if (bestMove == 0 && !completed) bestMove = FallbackMove(position);
  if (bestMove == 0 && !HasLegalMove(position)) {
    // No move to play: a UCI front end still needs its answer, the null move.
    if (UciMode) Emit("\nbestmove 0000\n");
    return;
  }
  if (bestMove == 0) bestMove = FallbackMove(position);
  PrintBestMove(bestMove);
  PlayGameMove(game, bestMove);
}

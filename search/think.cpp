// The think driver: iterative deepening over aspiration windows, the soft time limit, and the
// output and playing of the chosen move.
#include "search/think.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "board/makemove.h"
#include "board/move.h"
#include "board/movegen.h"
#include "search/ordering.h"
#include "search/search.h"
#include "search/state.h"
#include "search/threads.h"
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
  KeepRootMoves(list);
  if (list.count == 0) return 0;
  TransEntry entry;
  ScoreMoves(list, position, ProbeHash(position, entry) ? entry.move : 0, KillerMoves[0]);
  PickMove(list, 0);
  return list.entries[0].move;
}

bool MateWithin(int score, int moves) {
  return moves > 0 && score > MateThreshold && MateScore - score <= 2 * moves - 1;
}

// The reply the main line expects to the move played, else the table's move after it; 0 when
// neither is a legal reply.
MoveCode ExpectedReply(const Board& position, MoveCode move) {
  Board after = position;
  MakeMove(after, move);
  MoveCode reply = 0;
  if (BestPv.count >= 2 && BestPv.moves[0] == move) reply = BestPv.moves[1];
  else if (TransEntry entry; ProbeHash(after, entry)) reply = entry.move;
  return reply != 0 && IsLegalMove(after, reply) ? reply : 0;
}

// Under "go infinite", and while pondering, the answer waits for "stop" or the ponderhit (or
// "quit", which ends the process in the poll; an xboard pondering also ends without a move on
// any line but its expected move and the clock).
void WaitForAnswer() {
  // A node budget already spent must not end the wait at once.
  Limits.nodes = UINT64_MAX;
  while (StopRequest == StopNone && (Limits.pondering || (UciMode && Limits.infinite))) {
    PollInput();
    if (StopRequest != StopNone) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void RunThink(Board& game) {
  ExpectedReplyMove = 0;
  BeginSearchRun(ModeThink);
  Board position = game;
  if (!UciMode) PrintPositionEcho(position);
  const ParallelRun run(position);

  int alpha = -InfScore;
  int beta = InfScore;
  MoveCode bestMove = 0;
  bool completed = false;
  const int lastDepth = std::min(LastIteration, Limits.depth);
  for (IterationDepth = 1; IterationDepth <= lastDepth; IterationDepth++) {
    const int depth = IterationDepth;
    const int score = SearchRoot(position, alpha, beta, depth);
    if (StopRequest != StopNone) break;

    const char* mark = "";
    if (score > alpha) BestPv = PvTable[0];
    const bool mateFound = score > alpha && MateWithin(score, Limits.mateMoves);
    if (score > alpha && score < beta) {
      alpha = score - AspirationMargin;
      beta = score + AspirationMargin;
      // The soft limit is not in force while the search still ponders.
      if (!Limits.pondering && NowMs() - SearchStartTicks - Limits.budgetStartMs >= Limits.softMs)
        StopRequest = StopMoveNow;
    } else {
      mark = score <= alpha ? "?" : "!";
      alpha = -InfScore;
      beta = InfScore;
      IterationDepth--;
    }
    PrintReport(position, depth, score, mark);
    bestMove = BestPv.count > 0 ? BestPv.moves[0] : 0;
    completed = true;
    if (mateFound) break;
  }

  // A search that ran out of depth, mates or nodes still answers only when told to. (Outside
  // UCI only the pondering waits: "go infinite" typed there is a long think.)
  const bool waits = Limits.pondering || (UciMode && Limits.infinite);
  if (waits && StopRequest == StopMoveNow && Limits.nodesReached) StopRequest = StopNone;
  if (waits && StopRequest == StopNone) WaitForAnswer();
  if (StopRequest == StopAbort) return;
  StopRequest = StopMoveNow;

  if (bestMove == 0 && !completed) bestMove = FallbackMove(position);
  if (bestMove == 0 && !HasLegalMove(position)) {
    // No move to play: a UCI front end still needs its answer, the null move.
    if (UciMode) Emit("\nbestmove 0000\n");
    return;
  }
  if (bestMove == 0) bestMove = FallbackMove(position);
  ExpectedReplyMove = PonderOption ? ExpectedReply(position, bestMove) : 0;
  PrintBestMove(bestMove, ExpectedReplyMove);
  PlayGameMove(game, bestMove);
}

}  // namespace

void Think(Board& game) {
  RunThink(game);
  // The limits of a go line hold for its own search only.
  Limits = SearchLimitSet{};
}

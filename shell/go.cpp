// The go command: the clock words, the limits of the one search it starts, and pondering.
#include <algorithm>
#include <string>

#include "board/move.h"
#include "board/movegen.h"
#include "search/state.h"
#include "search/think.h"
#include "shell/clock.h"
#include "shell/commands.h"
#include "shell/console.h"
#include "shell/input.h"

namespace {

// The legal moves among the words from word n on, up to the first word that is not a move.
void ReadSearchMoves(const char* line, int n, SearchLimitSet& limits) {
  for (;; n++) {
    const std::string text(NthWord(line, n));
    const MoveCode move = text.empty() ? 0 : ParseMove(GameBoard, text.c_str());
    if (move == 0) return;
    if (IsLegalMove(GameBoard, move) && limits.rootMoveCount < MaxMoves)
      limits.rootMoves[limits.rootMoveCount++] = move;
  }
}

}  // namespace

void GoCommand(const char* line) {
  // "go perft N": the count in the form perft-debugging tools read, not a search.
  if (NthWord(line, 1) == "perft") return CountPerft(WordToInt(NthWord(line, 2), 1), UciMode != 0);

  const bool clock = GoClockWords(line, GameBoard.side);
  ForceMode = 0;
  // A finished game has no move to search for; a UCI front end still gets its "bestmove 0000".
  if (!UciMode && !HasLegalMove(GameBoard)) {
    ClaimGameEnd();
    return;
  }

  SearchLimitSet limits;
  bool bounded = false;  // depth, nodes or mate: a search that ends without a clock
  bool ponder = false;
  int32_t moveTime = -1;
  for (int n = 1;; n++) {
    const std::string_view word = NthWord(line, n);
    if (word.empty()) break;
    // A limit word without a number after it is passed over.
    const std::string_view next = NthWord(line, n + 1);
    const bool number = WordToInt(next, -1) == WordToInt(next, 0);
    const int32_t value = WordToInt(next, 0);
    if (word == "infinite") {
      limits.infinite = 1;
    } else if (word == "ponder") {
      ponder = true;
    } else if (word == "searchmoves") {
      ReadSearchMoves(line, n + 1, limits);
    } else if (!number) {
      continue;
    } else if (word == "depth") {
      limits.depth = std::clamp(value, 0, int(LastDepth));
      bounded = true;
    } else if (word == "nodes") {
      limits.nodes = uint64_t(std::max(value, 0));
      bounded = true;
    } else if (word == "mate") {
      // No mate is shorter than one move: a count below that is no limit at all.
      if (value > 0) limits.mateMoves = std::min(value, MaxPly);
      bounded = bounded || value > 0;
    } else if (word == "movetime") {
      moveTime = std::max(value, 0);
    }
  }

  // The budget of this search alone; the game clock keeps the one its words set.
  SetGoBudget(limits, clock, moveTime, bounded);
  // Only a UCI front end answers the pondering with "ponderhit" or "stop"; the budget then counts
  // from the ponderhit, else from the arrival of the go line.
  if (ponder && UciMode) limits.pondering = 1;
  else limits.budgetStartMs = std::min(CommandLineArrivalMs() - NowMs(), 0);

  Limits = limits;
  // The book answers a game's think: under UCI one on the clock or a movetime, never an analysis
  // (infinite), a pondering or a search bounded by depth, nodes or mate.
  const bool useBook = !bounded && !limits.infinite && !ponder && (!UciMode || clock || moveTime >= 0);
  ThinkAndClaim(useBook);
  // Outside the budget of this go line: the pondering thinks on the clock.
  PonderAfterMove();
}

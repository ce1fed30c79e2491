// The go command: the clock words, the limits of the one search it starts, and pondering.
#include <algorithm>
#include <iterator>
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

// The words of a go line that are no move: the list of searchmoves ends at the first of them.
constexpr std::string_view GoWords[] = {"searchmoves", "ponder", "wtime", "btime", "winc",     "binc",    "movestogo",
                                        "depth",       "nodes",  "mate",  "movetime", "infinite", "perft"};

// The searchmoves of the line: every word after "searchmoves" up to the next word of go. A word
// that is no legal move of the game position is named in one line and passed over. False, with
// one line, when the line has searchmoves but none of them is a legal move: then no search runs.
bool ReadSearchMoves(const char* line, SearchLimitSet& limits) {
  int n = 1;
  while (!NthWord(line, n).empty() && NthWord(line, n) != "searchmoves") n++;
  if (NthWord(line, n).empty()) return true;
  for (n++;; n++) {
    const std::string text(NthWord(line, n));
    if (text.empty() || std::find(std::begin(GoWords), std::end(GoWords), text) != std::end(GoWords)) break;
    const MoveCode move = ParseMove(GameBoard, text.c_str());
    if (move == 0 || !IsLegalMove(GameBoard, move)) {
      EmitF(UciMode ? "info string searchmoves: %s is no legal move here, passed over\n"
                    : "searchmoves: %s is no legal move here, passed over\n",
            text.c_str());
      continue;
    }
    MoveCode* const end = limits.rootMoves + limits.rootMoveCount;
    if (std::find(limits.rootMoves, end, move) == end && limits.rootMoveCount < MaxMoves)
      limits.rootMoves[limits.rootMoveCount++] = move;
  }
  if (limits.rootMoveCount > 0) return true;
  Emit(UciMode ? "info string go refused: no legal move among the searchmoves\n"
               : "go refused: no legal move among the searchmoves\n");
  return false;
}

}  // namespace

void GoCommand(const char* line) {
  // "go perft N": the count in the form perft-debugging tools read, not a search.
  if (NthWord(line, 1) == "perft") return CountPerft(NthWord(line, 2), UciMode != 0);

  // A line refused for its searchmoves leaves the clock and the mode as they were.
  SearchLimitSet limits;
  if (!ReadSearchMoves(line, limits)) return;
  const bool clock = GoClockWords(line, GameBoard.side);
  ForceMode = 0;
  // A finished game has no move to search for; a UCI front end still gets its "bestmove 0000".
  if (!UciMode && !HasLegalMove(GameBoard)) {
    ClaimGameEnd();
    return;
  }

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

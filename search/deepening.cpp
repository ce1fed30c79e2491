// The iterative-deepening loop, the start of a search run, and the fixed-depth driver.
#include "search/deepening.h"

#include <algorithm>

#include "search/ordering.h"
#include "search/search.h"
#include "search/tablebases.h"
#include "search/threads.h"
#include "shell/console.h"
#include "shell/report.h"

namespace {

// The window around the last score that the next iteration is searched with.
constexpr int AspirationMargin = 50;

// A score inside (alpha, beta) closes the next window around it and gives true; a fail high or
// low opens the full window, for the same depth again.
bool NextWindow(int score, int& alpha, int& beta) {
  if (score > alpha && score < beta) {
    alpha = score - AspirationMargin;
    beta = score + AspirationMargin;
    return true;
  }
  alpha = -InfScore;
  beta = InfScore;
  return false;
}

bool MateWithin(int score, int moves) {
  return moves > 0 && score > MateThreshold && MateScore - score <= 2 * moves - 1;
}

void BeginSearchRun(int mode) {
  SearchMode = mode;
  StopRequest = StopNone;
  NodeCount = 0;
  QNodeCount = 0;
  TbHitCount = 0;
  SearchStartTicks = NowMs();
  ClearHistory();
  BestPv.count = 0;
  // A run that ends before its first root search must not take the last run's line for its own.
  PvTable[0].count = 0;
  Limits.nodesReached = 0;
}

}  // namespace

DeepeningResult Deepen(const Board& position, const DeepeningPlan& plan, PvLine& line) {
  const bool mainThread = ThreadIndex == 0;
  DeepeningResult result{};
  int alpha = -InfScore;
  int beta = InfScore;
  bool again = false;
  ClearMultiPvTable();
  for (int depth = 1; depth <= plan.lastDepth; depth++) {
    // A helper goes on to a depth that its pattern does not skip; a window that failed is
    // searched again at its own depth.
    if (!mainThread && !again) depth = HelperDepth(depth, plan.lastDepth);
    // The option may change during the search: an iteration keeps the count it began with.
    const int lines = plan.lines > 0 ? plan.lines : int(MultiPV);
    const int score = SearchRoot(position, alpha, beta, depth, lines);
    if (StopRequest != StopNone) break;
    // Several lines are searched until each score is exact, wherever it falls.
    if (lines > 1) {
      alpha = -InfScore;
      beta = InfScore;
    }
    const bool raised = score > alpha;
    const bool inWindow = NextWindow(score, alpha, beta);
    again = !inWindow;
    if (raised) {
      line = PvTable[0];
      result.lineDepth = depth;
      result.lineScore = score;
      result.lineBound = !inWindow;
      // Now, before later iterations replace the table's moves that continue it.
      result.shownLine = WholeLine(position, line, depth);
    }
    if (inWindow) {
      result.score = score;
      IterationCompleted(depth);
    }
    result.move = line.count > 0 ? line.moves[0] : 0;
    result.completed = true;
    const bool mateFound = raised && MateWithin(score, Limits.mateMoves);
    if (!mainThread) {
      if ((inWindow && depth == plan.lastDepth) || mateFound) {
        HelperReachedTheEnd();
        break;
      }
      if (!inWindow) depth--;
      continue;
    }

    // The soft limit is not in force while the search still ponders. Past it the next iteration
    // finds the stop at once.
    if (inWindow && !Limits.pondering && BudgetSpentMs() >= Limits.softMs)
      StopRequest = StopMoveNow;
    const IterationInfo info{position, depth, score, inWindow ? "" : raised ? "!" : "?", inWindow};
    const bool done = plan.afterIteration != nullptr && plan.afterIteration(info, plan.context);
    if (!inWindow) depth--;
    if (mateFound || done) break;
  }
  return result;
}

DeepeningResult RunSearch(const Board& position, const DeepeningPlan& plan) {
  BeginSearchRun(plan.mode);
  if (plan.echo) PrintPositionEcho(position);
  // Before the helpers wake: they search the root moves that this leaves.
  RankRootMoves(position);
  const ParallelRun run(position, plan);
  DeepeningResult result = Deepen(position, plan, BestPv);
  if (plan.finish != nullptr) plan.finish(position, result, plan.context);
  else {
    TakeBestThreadLine(result);
    // A helper that completed the last depth ended the search as the main thread's own last
    // iteration would have.
    if (StoppedAtHelpersEnd() && !Limits.nodesReached) StopRequest = StopNone;
  }
  return result;
}

SearchResult SearchFixedDepth(const Board& board, int depth) {
  DeepeningPlan plan;
  plan.mode = ModeFixedDepth;
  plan.lastDepth = std::clamp(depth, 1, int(LastDepth));
  const DeepeningResult deepened = RunSearch(board, plan);

  SearchResult result;
  result.score = deepened.score;
  result.line = BestPv;
  result.nodes = NodeCount;
  result.qnodes = QNodeCount;
  return result;
}

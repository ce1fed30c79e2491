// The think driver: its reports, the wait for its answer, and the output and playing of the
// chosen move.
#include "search/think.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "board/makemove.h"
#include "board/move.h"
#include "board/movegen.h"
#include "book/polyglot.h"
#include "search/deepening.h"
#include "search/ordering.h"
#include "search/search.h"
#include "search/state.h"
#include "search/strength.h"
#include "search/threads.h"
#include "search/tt.h"
#include "shell/console.h"
#include "shell/report.h"

namespace {

// What a think carries to its callbacks: the game board the move is played on and, when the
// think plays weakened (search/strength.h), its plan and the lines it keeps.
struct ThinkContext {
  Board* game;
  bool weakened;
  bool pondered;  // began as a pondering, whose answer waits for the front end anyway
  WeakPlay weak;
  WeakLines kept;
};

// The first iterations of a weakened think complete whatever its node budget, so that even the
// lowest rating sees what a piece left en prise costs.
constexpr int32_t WeakFirstDepth = 2;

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

// The reply the line of the move played expects (its second move), else the table's move after
// it, else the reply that the move ordering tries first; 0 when there is no legal reply.
MoveCode ExpectedReply(const Board& position, const PlayedLine& played) {
  if (played.line.count >= 2) return played.line.moves[1];
  Board after = position;
  MakeMove(after, played.line.moves[0]);
  if (TransEntry entry; ProbeHash(after, entry) && IsLegalMove(after, entry.move)) return entry.move;
  MoveList list;
  GenerateAll(list, after);
  if (list.count == 0) return 0;
  ScoreMoves(list, after, 0, 0);
  PickMove(list, 0);
  return list.entries[0].move;
}

// The line of the move played: the root line of a weakened pick, the main line when it begins
// with the move, else the move alone, unscored.
PlayedLine LineOfMove(const Board& position, const ThinkContext& think, const DeepeningResult& result,
                      MoveCode move) {
  PlayedLine played{};
  played.depth = result.lineDepth;
  PvLine line{};
  line.moves[0] = move;
  line.count = 1;
  if (think.weakened) {
    for (int i = 0; i < think.kept.count; i++) {
      if (think.kept.lines[i].moves[0] != move) continue;
      line = think.kept.lines[i];
      played.depth = think.kept.depth;
      played.score = think.kept.scores[i];
      played.scored = true;
      break;
    }
  }
  if (!played.scored && result.completed && result.shownLine.count > 0 && result.shownLine.moves[0] == move) {
    line = result.shownLine;
    played.score = result.lineScore;
    played.bound = result.lineBound;
    played.scored = true;
  }
  played.line = WholeLine(position, line, played.depth);
  return played;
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

// A weakened think answers no sooner than its share of the time (the poll still keeps the hard
// limit and obeys "stop", "?" and "quit" meanwhile).
void WaitOutWeakThink() {
  const int32_t answerMs = WeakAnswerMs(Limits);
  StopHelpers();
  StopRequest = StopNone;
  Limits.nodes = UINT64_MAX;
  while (StopRequest == StopNone && BudgetSpentMs() < answerMs) {
    PollInput();
    if (StopRequest != StopNone) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// After each iteration of a weakened think: the report, the lines kept, and the node budget,
// which holds from the first iterations on.
bool WeakIteration(const IterationInfo& info, void* context) {
  ThinkContext& think = *static_cast<ThinkContext*>(context);
  ReportIteration(info, nullptr);
  KeepWeakLines(think.kept, info.depth, think.weak.lines);
  // The lines as the report showed them, while the table still holds their continuations.
  if (think.kept.depth == info.depth) {
    for (int i = 0; i < think.kept.count; i++)
      think.kept.lines[i] = WholeLine(info.root, think.kept.lines[i], info.depth);
  }
  if (info.depth < WeakFirstDepth) return false;
  if (SearchNodes() >= think.weak.nodes) return true;
  Limits.nodes = think.weak.nodes;
  return false;
}

// The end of a think: the answer waits when it must, then the move is printed and played on the
// game board (the context).
void Answer(const Board& position, const DeepeningResult& result, void* context) {
  ThinkContext& think = *static_cast<ThinkContext*>(context);
  Board& game = *think.game;
  // A search that ran out of depth, mates or nodes still answers only when told to. (Outside
  // UCI only the pondering waits: "go infinite" typed there is a long think.)
  const bool waits = Limits.pondering || (UciMode && Limits.infinite);
  if (waits && StopRequest == StopMoveNow && Limits.nodesReached) {
    StopHelpers();
    StopRequest = StopNone;
  }
  if (waits && StopRequest == StopNone) WaitForAnswer();
  // Not after "stop" or "?", nor past the time: only a search that its budget or its depth ended.
  if (think.weakened && !think.pondered && (StopRequest == StopNone || Limits.nodesReached)) WaitOutWeakThink();
  if (StopRequest == StopAbort) return;
  StopRequest = StopMoveNow;

  // The move, the line and the last report are the best thread's; a weakened think keeps the
  // main thread's lines. In xboard a helper's line is shown as the last thinking line.
  DeepeningResult chosen = result;
  if (!think.weakened && TakeBestThreadLine(chosen) && !UciMode)
    PrintReport(position, chosen.lineDepth, chosen.lineScore, chosen.lineBound ? "!" : "");
  MoveCode bestMove = chosen.move;
  if (think.weakened && think.kept.count > 0) bestMove = PickWeakMove(think.kept, think.weak.spreadCp);
  if (bestMove == 0 && !chosen.completed) bestMove = FallbackMove(position);
  if (bestMove == 0 && !HasLegalMove(position)) {
    // No move to play: a UCI front end still needs its answer, the null move.
    if (UciMode) {
      PrintFinalUciReport(position, PlayedLine{});
      Emit("\nbestmove 0000\n");
    }
    return;
  }
  if (bestMove == 0) bestMove = FallbackMove(position);
  const PlayedLine played = LineOfMove(position, think, chosen, bestMove);
  if (UciMode) PrintFinalUciReport(position, played);
  ExpectedReplyMove = PonderOption ? ExpectedReply(position, played) : 0;
  PrintBestMove(bestMove, ExpectedReplyMove);
  PlayGameMove(game, bestMove);
}

}  // namespace

bool PlayBookMove(Board& game) {
  const MoveCode move = PickBookMove(game, Limits.rootMoves, Limits.rootMoveCount);
  if (move == 0) return false;
  ExpectedReplyMove = 0;
  PrintBookReport(game, move);
  PrintBestMove(move);
  PlayGameMove(game, move);
  Limits = SearchLimitSet{};
  return true;
}

void Think(Board& game) {
  ExpectedReplyMove = 0;
  // The game board is searched as it stands now.
  const Board position = game;
  ThinkContext think{&game, ThinkIsWeakened(Limits), Limits.pondering != 0, {}, {}};
  DeepeningPlan plan;
  plan.mode = ModeThink;
  plan.lastDepth = std::min(LastDepth, Limits.depth);
  plan.echo = !UciMode;
  plan.afterIteration = ReportIteration;
  plan.finish = Answer;
  plan.context = &think;
  if (think.weakened) {
    think.weak = WeakPlayAt(Strength.elo);
    plan.lines = think.weak.lines;
    plan.afterIteration = WeakIteration;
  }
  RunSearch(position, plan);
  // The limits of a go line hold for its own search only.
  Limits = SearchLimitSet{};
}

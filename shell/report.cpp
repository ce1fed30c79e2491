// Search reports: the position echo, the iteration report in both protocols, the final move.
#include "shell/report.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "board/makemove.h"
#include "board/move.h"
#include "board/movegen.h"
#include "search/state.h"
#include "search/tablebases.h"
#include "search/threads.h"
#include "shell/console.h"

namespace {

// Appends printf-formatted text to a fixed line buffer, dropping what does not fit.
struct LineBuffer {
  char text[8192];
  size_t length = 0;
  void Add(const char* format, ...) TAVIN_PRINTF_FORMAT(2, 3) {
    va_list args;
    va_start(args, format);
    const int written = vsnprintf(text + length, sizeof text - length, format, args);
    va_end(args);
    if (written > 0) length = std::min(sizeof text - 1, length + size_t(written));
  }
};

// The root's score (see ShownRootScore): a tablebase score stays in the cp form.
void AddUciScore(LineBuffer& out, int score) {
  score = ShownRootScore(score);
  if (score > MateThreshold) out.Add(" score mate %d", (MateScore - score) / 2 + 1);
  else if (score < -MateThreshold) out.Add(" score mate -%d", (MateScore + score) / 2);
  else out.Add(" score cp %d", score);
}

// The tablebase hits, only while tables are loaded.
void AddTbHits(LineBuffer& out) {
  if (TbLargest > 0) out.Add(" tbhits %llu", (unsigned long long)SearchTbHits());
}

void PrintUciReport(int depth) {
  const int32_t elapsed = NowMs() - SearchStartTicks;
  const uint64_t nodes = SearchNodes();
  for (MultiPvEntry& entry : MultiPvTable) entry.reported = 0;
  for (int k = 1; k <= MultiPV; k++) {
    int chosen = -1;
    for (int i = 0; i < MultiPvCapacity && MultiPvTable[i].line.count > 0; i++) {
      const MultiPvEntry& entry = MultiPvTable[i];
      if (entry.reported || entry.score <= -InfScore) continue;
      if (chosen < 0 || entry.score > MultiPvTable[chosen].score) chosen = i;
    }
    if (chosen < 0) continue;
    MultiPvEntry& entry = MultiPvTable[chosen];
    entry.reported = 1;
    LineBuffer out;
    out.Add("info multipv %d depth %d", k, depth);
    AddUciScore(out, entry.score);
    out.Add(" nodes %llu", (unsigned long long)nodes);
    AddTbHits(out);
    out.Add(" time %d pv ", elapsed);
    char move[MoveTextSize];
    for (int i = 0; i < entry.line.count; i++) out.Add("%s ", MoveToText(entry.line.moves[i], move));
    out.Add("\n");
    Emit(out.text);
  }
  if (elapsed >= 1) {
    EmitF("info time %d nodes %llu nps %llu\n", elapsed, (unsigned long long)nodes,
          (unsigned long long)(nodes / uint64_t(elapsed) * 1000));
  }
}

// xboard reads a mate in N moves as 100000 + N and being mated in N as -100000 - N; the console
// keeps the raw score.
int ShownScore(int score) {
  score = ShownRootScore(score);
  if (!XboardMode) return score;
  if (score > MateThreshold) return 100000 + (MateScore - score) / 2 + 1;
  if (score < -MateThreshold) return -100000 - (MateScore + score) / 2;
  return score;
}

void PrintXboardReport(const Board& root, int depth, int score, const char* mark) {
  const int32_t elapsed = NowMs() - SearchStartTicks;
  LineBuffer out;
  out.Add(" %2d %9d  %7d  %12llu \t", depth, ShownScore(score), elapsed / 10,
          (unsigned long long)SearchNodes());
  Board copy = root;
  int number = copy.ply / 2 + 1;
  char san[MoveTextSize];
  for (int i = 0; i < BestPv.count; i++) {
    const MoveCode move = BestPv.moves[i];
    if (!IsLegalMove(copy, move)) break;
    if (copy.side == White) out.Add("%d. ", number++);
    else if (i == 0) out.Add("%d. ... ", number++);
    out.Add("%s", MoveToSan(copy, move, san));
    MakeMove(copy, move);
    if (copy.checkers) {
      if (score + i == MateScore - 1 || i == score + MateScore - 1) {
        out.Add("#%sMate in %d}", score > 0 ? " {+" : " {-", i / 2 + 1);
      } else {
        out.Add("+");
      }
    }
    if (i == 0) out.Add("%s", mark);
    out.Add(" ");
  }
  out.Add("\n");
  Emit(out.text);
}

}  // namespace

void PrintPositionEcho(const Board& board) {
  Emit("\n");
  Emit(WriteFen(board).c_str());
  Emit("\n\n");
}

void PrintReport(const Board& root, int depth, int score, const char* mark) {
  if (UciMode) PrintUciReport(depth);
  else PrintXboardReport(root, depth, score, mark);
}

bool ReportIteration(const IterationInfo& info, void*) {
  PrintReport(info.root, info.depth, info.score, info.mark);
  return false;
}

void PrintFinalUciReport(const Board& root, const DeepeningResult& result, MoveCode move) {
  LineBuffer out;
  if (move == 0) {
    out.Add("info depth 0 score %s\n", root.checkers ? "mate 0" : "cp 0");
    Emit(out.text);
    return;
  }
  const int32_t elapsed = NowMs() - SearchStartTicks;
  const uint64_t nodes = SearchNodes();
  const bool ownLine = result.completed && BestPv.count > 0 && BestPv.moves[0] == move;
  out.Add("info depth %d", int(result.lineDepth));
  if (ownLine) {
    AddUciScore(out, result.lineScore);
    if (result.lineBound) out.Add(" lowerbound");
  }
  out.Add(" nodes %llu", (unsigned long long)nodes);
  AddTbHits(out);
  out.Add(" time %d", elapsed);
  if (elapsed >= 1) out.Add(" nps %llu", (unsigned long long)(nodes / uint64_t(elapsed) * 1000));
  out.Add(" pv");
  char text[MoveTextSize];
  if (ownLine) {
    for (int i = 0; i < BestPv.count; i++) out.Add(" %s", MoveToText(BestPv.moves[i], text));
  } else {
    out.Add(" %s", MoveToText(move, text));
  }
  out.Add("\n");
  Emit(out.text);
}

void PrintBookReport(const Board& root, MoveCode move) {
  char text[MoveTextSize];
  if (UciMode) return EmitF("info string book move %s\n", MoveToText(move, text));
  EmitF(" %2d %9d  %7d  %12d \tbook %s\n", 0, 0, 0, 0, MoveToSan(root, move, text));
}

char* GameMoveText(MoveCode move, char* buffer) {
  if (XboardMode && (move & CastlingFlag)) {
    std::strcpy(buffer, File(MoveTo(move)) > File(MoveFrom(move)) ? "O-O" : "O-O-O");
    return buffer;
  }
  return MoveToText(move, buffer);
}

void PrintBestMove(MoveCode move, MoveCode ponder) {
  char text[MoveTextSize];
  GameMoveText(move, text);
  if (UciMode) {
    char reply[MoveTextSize];
    if (ponder != 0) EmitF("\nbestmove %s ponder %s\n", text, MoveToText(ponder, reply));
    else EmitF("\nbestmove %s\n", text);
    return;
  }
  SetHighlight(true);
  EmitF("\nmove %s\n\n", text);
  SetHighlight(false);
}

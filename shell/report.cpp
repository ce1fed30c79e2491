// Search reports: the position echo, the iteration report in both protocols, the final move.
#include "shell/report.h"

#include <algorithm>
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
#include "search/tt.h"
#include "shell/console.h"
#include "shell/game.h"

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
  // The distance to mate is in plies and UCI wants moves: MateScore - 3 gives 3 / 2 + 1 = mate 2,
  // and -MateScore + 2 gives mate -1.
  if (score > MateThreshold) out.Add(" score mate %d", (MateScore - score) / 2 + 1);
  else if (score < -MateThreshold) out.Add(" score mate -%d", (MateScore + score) / 2);
  else out.Add(" score cp %d", score);
}

// The tablebase hits, only while tables are loaded.
void AddTbHits(LineBuffer& out) {
  if (TbLargest > 0) out.Add(" tbhits %llu", (unsigned long long)SearchTbHits());
}

// The lines of the iteration in the order they are shown, best first (at most MultiPV of them);
// returns their count.
int ShownLines(const MultiPvEntry* shown[MultiPvCapacity]) {
  for (MultiPvEntry& entry : MultiPvTable) entry.reported = 0;
  int count = 0;
  for (int k = 1; k <= MultiPV; k++) {
    int chosen = -1;
    for (int i = 0; i < MultiPvCapacity && MultiPvTable[i].line.count > 0; i++) {
      const MultiPvEntry& entry = MultiPvTable[i];
      if (entry.reported || entry.score <= -InfScore) continue;
      if (chosen < 0 || entry.score > MultiPvTable[chosen].score) chosen = i;
    }
    if (chosen < 0) continue;
    MultiPvTable[chosen].reported = 1;
    shown[count++] = &MultiPvTable[chosen];
  }
  return count;
}

void PrintUciReport(const Board& root, int depth) {
  const int32_t elapsed = NowMs() - SearchStartTicks;
  const uint64_t nodes = SearchNodes();
  const MultiPvEntry* shown[MultiPvCapacity];
  const int count = ShownLines(shown);
  for (int k = 0; k < count; k++) {
    const MultiPvEntry& entry = *shown[k];
    LineBuffer out;
    out.Add("info multipv %d depth %d", k + 1, depth);
    AddUciScore(out, entry.score);
    out.Add(" nodes %llu", (unsigned long long)nodes);
    AddTbHits(out);
    out.Add(" time %d pv ", elapsed);
    const PvLine line = WholeLine(root, entry.line, depth);
    char move[MoveTextSize];
    for (int i = 0; i < line.count; i++) out.Add("%s ", MoveToText(line.moves[i], move));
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
  // MateScore - 3 becomes 100002, and -MateScore + 4 becomes -100002.
  if (score > MateThreshold) return 100000 + (MateScore - score) / 2 + 1;
  if (score < -MateThreshold) return -100000 - (MateScore + score) / 2;
  return score;
}

// One thinking line: depth, score, time in centiseconds, nodes, and the line in SAN.
void PrintXboardLine(const Board& root, int depth, int score, const char* mark, const PvLine& line) {
  const int32_t elapsed = NowMs() - SearchStartTicks;
  LineBuffer out;
  out.Add(" %2d %9d  %7d  %12llu \t", depth, ShownScore(score), elapsed / 10,
          (unsigned long long)SearchNodes());
  Board copy = root;
  int number = copy.ply / 2 + 1;
  char san[MoveTextSize];
  for (int i = 0; i < line.count; i++) {
    const MoveCode move = line.moves[i];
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

// The main line, or with several lines each of them in the order UCI shows them.
void PrintXboardReport(const Board& root, int depth, int score, const char* mark) {
  if (MultiPV <= 1) return PrintXboardLine(root, depth, score, mark, WholeLine(root, BestPv, depth));
  const MultiPvEntry* shown[MultiPvCapacity];
  const int count = ShownLines(shown);
  for (int k = 0; k < count; k++)
    PrintXboardLine(root, depth, shown[k]->score, "", WholeLine(root, shown[k]->line, depth));
}

}  // namespace

PvLine WholeLine(const Board& root, const PvLine& line, int depth) {
  PvLine whole;
  whole.count = 0;
  Board board = root;
  const int longest = std::min(depth, PvCapacity);
  // The search's own moves, then the table's while the line is shorter than the depth; each
  // legal, and none after the end of the game or a repeated position (the search's draw).
  for (int i = 0; whole.count < PvCapacity; i++) {
    MoveCode move = 0;
    if (i < line.count) move = line.moves[i];
    else if (TransEntry entry; whole.count < longest && ProbeHash(board, entry)) move = entry.move;
    if (move == 0 || !IsLegalMove(board, move)) break;
    MakeMove(board, move);
    whole.moves[whole.count++] = move;
    if (EarlierOccurrences(board) > 0 || GameEndText(board) != nullptr) break;
  }
  return whole;
}

void PrintPositionEcho(const Board& board) {
  Emit("\n");
  Emit(WriteFen(board).c_str());
  Emit("\n\n");
}

void PrintReport(const Board& root, int depth, int score, const char* mark) {
  if (UciMode) PrintUciReport(root, depth);
  else PrintXboardReport(root, depth, score, mark);
}

bool ReportIteration(const IterationInfo& info, void*) {
  PrintReport(info.root, info.depth, info.score, info.mark);
  return false;
}

void PrintFinalUciReport(const Board& root, const PlayedLine& played) {
  LineBuffer out;
  if (played.line.count == 0) {
    out.Add("info depth 0 score %s\n", root.checkers ? "mate 0" : "cp 0");
    Emit(out.text);
    return;
  }
  const int32_t elapsed = NowMs() - SearchStartTicks;
  const uint64_t nodes = SearchNodes();
  out.Add("info depth %d", int(played.depth));
  if (played.scored) {
    AddUciScore(out, played.score);
    if (played.bound) out.Add(" lowerbound");
  }
  out.Add(" nodes %llu", (unsigned long long)nodes);
  AddTbHits(out);
  out.Add(" time %d", elapsed);
  if (elapsed >= 1) out.Add(" nps %llu", (unsigned long long)(nodes / uint64_t(elapsed) * 1000));
  out.Add(" pv");
  char text[MoveTextSize];
  for (int i = 0; i < played.line.count; i++) out.Add(" %s", MoveToText(played.line.moves[i], text));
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
    // With the king's move written as taking its rook, the target is the rook's file: e1 to h1
    // gives O-O, e1 to a1 gives O-O-O.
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

// Every line printed about a search: the position echo, iteration reports and the final move.
#pragma once

#include "board/board.h"
#include "search/deepening.h"

void PrintPositionEcho(const Board& board);
void PrintReport(const Board& root, int depth, int score, const char* mark);
// The report of a completed iteration, as the think and the analysis print it after each one
// (a deepening plan's afterIteration; it never ends the deepening).
bool ReportIteration(const IterationInfo& info, void* context);
// The line a report shows for a root line searched to the depth: the search's own moves, then,
// while it is shorter than the depth, the transposition table's moves (probed, never written),
// each legal, ending after a move that ends the game (mate, stalemate, the fifty-move rule,
// repetition, too little material) or repeats a position (which the search scores as a draw).
PvLine WholeLine(const Board& root, const PvLine& line, int depth);

// The move a think plays with its root line (WholeLine's, move first), the depth that line was
// searched to and, when known, its score.
struct PlayedLine {
  PvLine line;  // empty: the root has no legal move
  int32_t depth;
  int32_t score;
  bool scored;  // the score is the line's own
  bool bound;   // the score is a lower bound (the iteration failed high)
};
// UCI: the last report of a search, just before its move: the totals of nodes and time, and the
// line of the move played. A root without a legal move reports depth 0, mated or a draw.
void PrintFinalUciReport(const Board& root, const PlayedLine& played);
// The line that says the move is played from the opening book: UCI "info string book move e2e4",
// else a thinking line of depth, score, time and nodes 0 with "book e4" for its line.
void PrintBookReport(const Board& root, MoveCode move);
// A move as the protocol in use sends it: coordinates (a Chess960 castling as the king taking its
// rook), but xboard's O-O and O-O-O for a Chess960 castling.
char* GameMoveText(MoveCode move, char* buffer);
// The final move line; in UCI mode a ponder move, when not 0, follows as the expected reply.
void PrintBestMove(MoveCode move, MoveCode ponder = 0);

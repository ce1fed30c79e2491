// Every line printed about a search: the position echo, iteration reports and the final move.
#pragma once

#include "board/board.h"
#include "search/deepening.h"

void PrintPositionEcho(const Board& board);
void PrintReport(const Board& root, int depth, int score, const char* mark);
// The report of a completed iteration, as the think and the analysis print it after each one
// (a deepening plan's afterIteration; it never ends the deepening).
bool ReportIteration(const IterationInfo& info, void* context);
// UCI: the last report of a search, just before its move: the totals of nodes and time, and the
// main line (BestPv) when it starts with the move played, else the move alone. A root without a
// legal move reports depth 0, mated or a draw.
void PrintFinalUciReport(const Board& root, const DeepeningResult& result, MoveCode move);
// The line that says the move is played from the opening book: UCI "info string book move e2e4",
// else a thinking line of depth, score, time and nodes 0 with "book e4" for its line.
void PrintBookReport(const Board& root, MoveCode move);
// A move as the protocol in use sends it: coordinates (a Chess960 castling as the king taking its
// rook), but xboard's O-O and O-O-O for a Chess960 castling.
char* GameMoveText(MoveCode move, char* buffer);
// The final move line; in UCI mode a ponder move, when not 0, follows as the expected reply.
void PrintBestMove(MoveCode move, MoveCode ponder = 0);

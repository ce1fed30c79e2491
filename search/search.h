// The searches: quiescence, the main alpha-beta search, one root iteration, and a fixed-depth
// driver for tools, tests and benchmarks. All of them run on SearchBoard.
#pragma once

#include <cstdint>

#include "board/board.h"
#include "search/state.h"

// Captures, promotions and (while q is 2 or less) quiet checks, from a stand-pat score; every
// check is answered with all evasions.
int Quiescence(int alpha, int beta, int ply, int q);

// One node below the root, ply 1 to 64. afterNull is 1 when a null move led here.
int AlphaBeta(int alpha, int beta, int depth, int ply, int afterNull);

// One iteration: copies the position into SearchBoard, searches every root move and stores the
// result. Leaves the main line in PvTable[0] and one record per root move in MultiPvTable. The
// result is meaningless when StopRequest is set afterwards.
int SearchRoot(const Board& position, int alpha, int beta, int depth);

// Leaves in a generated root list only the moves of a "searchmoves" list, when it has one.
void KeepRootMoves(MoveList& list);

struct SearchResult {
  int32_t score;
  PvLine line;
  uint64_t nodes;
  uint64_t qnodes;
};

// Iterative deepening to the given depth (1 to 63) with the think driver's aspiration rule, no
// time limit and no input; killers and history are cleared first, the hash table is not.
SearchResult SearchFixedDepth(const Board& board, int depth);

// The aspiration rule of the drivers: a score inside (alpha, beta) closes the next window around
// it and returns true; a fail high or low opens the full window for the same depth again.
bool NextWindow(int score, int& alpha, int& beta);

// Starts a search run of a driver: its mode, no stop request, node counters at 0, the start
// time, cleared killers and history, and no main line yet.
void BeginSearchRun(int mode);

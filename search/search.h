// The searches: quiescence, the main alpha-beta search and one root iteration. All of them run on
// SearchBoard; the iterative deepening that calls the root is search/deepening.h.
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

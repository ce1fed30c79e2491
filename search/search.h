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
// result. Leaves the main line in PvTable[0] and one record per root move in MultiPvTable. With
// one line the window (alpha, beta) holds for the main line and every other record is a bound in
// the order tried. With more, the best lines come first in the table, best first, each with its
// exact score; the window is only the first guess at the main line, and the score returned is
// exact wherever it lies. The result is meaningless when StopRequest is set afterwards; with
// several lines the table is then empty.
int SearchRoot(const Board& position, int alpha, int beta, int depth, int lines);

// Empties the root records: a search run's first iteration has no earlier lines to try first.
void ClearMultiPvTable();

// Leaves in a generated root list only the moves of a "searchmoves" list, when it has one, and
// of those only the ones that keep the tablebases' best result, when the root is in the tables.
void KeepRootMoves(MoveList& list);

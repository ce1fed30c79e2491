// Syzygy endgame tablebases: loading them, ranking the root moves by them, and the search's
// probe. The one unit that speaks to the probing library (Debian's libfathom).
#pragma once

#include <cstdint>
#include <string_view>

#include "board/board.h"
#include "board/movegen.h"
#include "search/state.h"

// The most pieces on the board that the search probes with: the smaller of the tables' largest
// piece count and the SyzygyProbeLimit option, and 0 while no tables are loaded. The search tests
// this one global before any other condition of the probe.
extern int32_t TbProbePieces;
// The least remaining depth at which the search probes (SyzygyProbeDepth).
extern int32_t TbProbeDepth;
// The largest piece count of the loaded tables (0: none loaded).
extern int32_t TbLargest;

// Set by the root ranking at the start of each search run, on the main thread, before the helpers
// wake: the root moves that keep the tables' best result (none when the root is not in the tables),
// and that result as the reports show it.
extern int32_t TbBestRootCount;
extern MoveCode TbBestRootMoves[MaxMoves];
extern bool TbRootKnown;
extern int32_t TbRootScore;

// Whether this build can read tables at all.
bool TablebasesBuilt();

// The options. Each prints one line when the build has no tablebase support. A path (folders
// joined by ':' (';' on Windows); empty or "<empty>" for none) is checked first: a folder that cannot be read, or
// a path without a table file, is refused with one line and the tables loaded before stay. A
// path that loads prints the number of tables and the largest piece count.
void SetSyzygyPath(std::string_view path);
void SetSyzygyProbeDepth(int32_t depth);
void SetSyzygy50MoveRule(int32_t on);
void SetSyzygyProbeLimit(int32_t pieces);

// Ranks the root moves of the position (the searchmoves list, when it has one, first narrows
// them) from the DTZ tables, or the WDL tables where DTZ is missing, and keeps the best ones in
// TbBestRootMoves. Main thread only, before the search starts: the library's root probes are not
// reentrant.
void RankRootMoves(const Board& position);

// The WDL probe of the search, safe on every search thread. Meant for a position just reached by a
// capture or pawn move (fifty-move counter 0), no castling right, at most TbProbePieces pieces.
// Returns true and the score at this ply when the tables know it: a win is TbWinScore - ply, a
// loss its negative, a draw 0 (cursed wins and blessed losses too, under Syzygy50MoveRule).
bool ProbeWdl(const Board& board, int ply, int& score);

// The score a report shows for the root: the tables' verdict when the root is in them, unless the
// search has found a mate.
inline int ShownRootScore(int score) {
  return TbRootKnown && score > -MateThreshold && score < MateThreshold ? TbRootScore : score;
}

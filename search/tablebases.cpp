// Syzygy endgame tablebases through libfathom: the path and its check, the root ranking and the
// search's WDL probe. Without the library (TAVIN_TABLEBASES unset) the options only say so.
//
// Of the library's calls, tb_init, tb_free and the root probes (tb_probe_root_dtz,
// tb_probe_root_wdl) are not reentrant: they run on the main thread only, with no search running
// (the options wait for the command loop) or before the helpers wake (RankRootMoves). The WDL
// probe, tb_probe_wdl, is safe on every search thread at once.
#include "search/tablebases.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>

#include "board/move.h"
#include "platform/platform.h"
#include "search/search.h"
#include "shell/console.h"

#ifdef TAVIN_TABLEBASES
#include <tbprobe.h>
#endif

int32_t TbProbePieces = 0;
int32_t TbProbeDepth = 1;
int32_t TbLargest = 0;
int32_t TbBestRootCount = 0;
MoveCode TbBestRootMoves[MaxMoves];
bool TbRootKnown = false;
int32_t TbRootScore = 0;

namespace {

int32_t ProbeLimit = 7;
bool Rule50 = true;

void SetProbePieces() { TbProbePieces = std::min(TbLargest, ProbeLimit); }

bool Refused(const char* option) {
  if (TablebasesBuilt()) return false;
  EmitF("%s%s: not built with tablebase support\n", InfoPrefix(), option);
  return true;
}

struct TableCount {
  int wdl = 0;
  int dtz = 0;
};

// Counts the table files of every folder of the path; false, with the line that says so, when a
// folder cannot be read.
bool CountTables(const std::string& path, TableCount& count) {
  size_t start = 0;
  while (start <= path.size()) {
    const size_t end = std::min(path.find(PathListSeparator, start), path.size());
    const std::string folder = path.substr(start, end - start);
    start = end + 1;
    if (folder.empty()) continue;
    std::error_code error;
    std::filesystem::directory_iterator files(folder, error);
    if (error) {
      EmitF("%sSyzygyPath %s refused: folder %s cannot be read\n", InfoPrefix(), path.c_str(), folder.c_str());
      return false;
    }
    for (const std::filesystem::directory_entry& file : files) {
      const std::string extension = file.path().extension().string();
      count.wdl += extension == ".rtbw";
      count.dtz += extension == ".rtbz";
    }
  }
  return true;
}

#ifdef TAVIN_TABLEBASES

// The library numbers squares from a1 (bit 0) to h8, file by file within a rank: the board's
// bitboards with the files of each rank in the opposite order, and FlipSquare of a square.
uint64_t LibraryBits(Bitboard set) {
  set = ((set >> 1) & 0x5555555555555555ull) | ((set & 0x5555555555555555ull) << 1);
  set = ((set >> 2) & 0x3333333333333333ull) | ((set & 0x3333333333333333ull) << 2);
  return ((set >> 4) & 0x0F0F0F0F0F0F0F0Full) | ((set & 0x0F0F0F0F0F0F0F0Full) << 4);
}

// The piece sets of a position as the probes take them.
struct LibraryPosition {
  uint64_t white, black, kings, queens, rooks, bishops, knights, pawns;
  unsigned ep;
  bool whiteToMove;
};

LibraryPosition ToLibrary(const Board& board) {
  const auto both = [&](int type) {
    return LibraryBits(board.pieces[MakePiece(type, White)] | board.pieces[MakePiece(type, Black)]);
  };
  return {LibraryBits(board.occupied[White]), LibraryBits(board.occupied[Black]), both(King), both(Queen),
          both(Rook), both(Bishop), both(Knight), both(Pawn),
          board.epSquare == NoSquare ? 0u : unsigned(FlipSquare(board.epSquare)), board.side == White};
}

// The library's move word for one of ours: to (bits 0-5), from (6-11), promotion (12-14, queen 1
// to knight 4).
unsigned LibraryMove(MoveCode move) {
  const int promotion = MovePromotion(move);
  const unsigned promotes = promotion == 0 ? 0u : unsigned(Queen + 1 - PieceTypeOf(promotion));
  return unsigned(FlipSquare(MoveTo(move))) | unsigned(FlipSquare(MoveFrom(move))) << 6 | promotes << 12;
}

// Whether a position since the last capture or pawn move has occurred twice: then the root
// ranking takes no win for granted that needs the whole fifty-move budget.
bool HasRepeated(const Board& board) {
  int since = 0;
  while (since < board.undoCount && board.undo[board.undoCount - 1 - since].move != 0) {
    const MoveCode move = board.undo[board.undoCount - 1 - since].move;
    since++;
    if (MoveCaptured(move) || PieceTypeOf(MovePiece(move)) == Pawn) break;
  }
  // The keys of the positions before the last `since` moves, and the current one.
  const auto key = [&](int back) { return back == 0 ? board.hashKey : board.undo[board.undoCount - back].hashKey; };
  for (int i = 0; i < since; i++)
    for (int j = i + 1; j <= since; j++)
      if (key(i) == key(j)) return true;
  return false;
}

// The root probes' results: a large record, filled once per search run.
TbRootMoves RootResults;

#endif

}  // namespace

bool TablebasesBuilt() {
#ifdef TAVIN_TABLEBASES
  return true;
#else
  return false;
#endif
}

#ifdef TAVIN_TABLEBASES
namespace {

// Reads the path into the library unless it holds it already; false when no table could be read.
bool LoadOnce(const std::string& path, std::string& loadedPath) {
  if (path == loadedPath && TB_LARGEST > 0) return true;
  loadedPath = path;
  return tb_init(path.c_str()) && TB_LARGEST > 0;
}

}  // namespace
#endif

void SetSyzygyPath(std::string_view value) {
  if (Refused("SyzygyPath")) return;
  const std::string path(value == "<empty>" ? std::string_view() : value);
  TableCount count;
  if (!CountTables(path, count)) return;
  if (!path.empty() && count.wdl + count.dtz == 0)
    return EmitF("%sSyzygyPath %s refused: no tablebase files there\n", InfoPrefix(), path.c_str());
#ifdef TAVIN_TABLEBASES
  // The library is never freed and never reads the same path twice: once tables have been probed,
  // its tb_free followed by tb_init unmaps them twice and ends the process (a front end sends the
  // path again before every game). Tablebases off is the engine's own switch.
  static std::string loadedPath;
  const bool wasLoaded = TbLargest > 0;
  TbLargest = 0;
  if (path.empty()) {
    if (wasLoaded) EmitF("%stablebases off\n", InfoPrefix());
  } else if (!LoadOnce(path, loadedPath)) {
    EmitF("%sSyzygyPath %s: no table could be read, tablebases off\n", InfoPrefix(), path.c_str());
  } else {
    TbLargest = int32_t(TB_LARGEST);
    EmitF("%sfound %d WDL and %d DTZ tablebase files, up to %d pieces\n", InfoPrefix(), count.wdl, count.dtz,
          int(TbLargest));
  }
#endif
  SetProbePieces();
}

void SetSyzygyProbeDepth(int32_t depth) {
  if (!Refused("SyzygyProbeDepth")) TbProbeDepth = depth;
}

void SetSyzygy50MoveRule(int32_t on) {
  if (!Refused("Syzygy50MoveRule")) Rule50 = on != 0;
}

void SetSyzygyProbeLimit(int32_t pieces) {
  if (Refused("SyzygyProbeLimit")) return;
  ProbeLimit = pieces;
  SetProbePieces();
}

void RankRootMoves(const Board& position) {
  TbBestRootCount = 0;
  TbRootKnown = false;
  if (TbProbePieces == 0) return;
#ifdef TAVIN_TABLEBASES
  if ((position.castling & 15) != 0 || PopCount(Occupancy(position)) > TbProbePieces) return;
  MoveList list;
  GenerateAll(list, position);
  KeepRootMoves(list);
  if (list.count == 0) return;
  const LibraryPosition p = ToLibrary(position);
  const unsigned fifty = unsigned(std::max(position.fifty, 0));
  if (!tb_probe_root_dtz(p.white, p.black, p.kings, p.queens, p.rooks, p.bishops, p.knights, p.pawns, fifty, 0,
                         p.ep, p.whiteToMove, HasRepeated(position), Rule50, &RootResults) &&
      !tb_probe_root_wdl(p.white, p.black, p.kings, p.queens, p.rooks, p.bishops, p.knights, p.pawns, fifty, 0,
                         p.ep, p.whiteToMove, Rule50, &RootResults))
    return;
  TbHitCount += RootResults.size;

  // The rank of each of our moves (the library ranks a win in reach of the fifty-move rule 1000,
  // a cursed one below 900, a draw 0, losses the same way below 0); the best rank is kept.
  int32_t ranks[MaxMoves];
  int32_t best = INT32_MIN;
  for (int i = 0; i < list.count; i++) {
    ranks[i] = INT32_MIN;
    const unsigned word = LibraryMove(list.entries[i].move);
    for (unsigned r = 0; r < RootResults.size; r++)
      if (RootResults.moves[r].move == word) ranks[i] = RootResults.moves[r].tbRank;
    // A move the tables do not rank leaves the verdict unknown.
    if (ranks[i] == INT32_MIN) return;
    best = std::max(best, ranks[i]);
  }
  for (int i = 0; i < list.count; i++)
    if (ranks[i] == best) TbBestRootMoves[TbBestRootCount++] = list.entries[i].move;
  // Under the fifty-move rule a win past it is a draw.
  const int32_t decisive = Rule50 ? 900 : 1;
  TbRootKnown = true;
  TbRootScore = best >= decisive ? TbWinScore : best <= -decisive ? -TbWinScore : 0;
#endif
}

bool ProbeWdl(const Board& board, int ply, int& score) {
#ifdef TAVIN_TABLEBASES
  const LibraryPosition p = ToLibrary(board);
  const unsigned wdl = tb_probe_wdl(p.white, p.black, p.kings, p.queens, p.rooks, p.bishops, p.knights, p.pawns,
                                    0, 0, p.ep, p.whiteToMove);
  if (wdl == TB_RESULT_FAILED) return false;
  TbHitCount++;
  // Loss, blessed loss, draw, cursed win, win: the side to move's result, with and without the
  // fifty-move rule.
  constexpr int Outcome[2][5] = {{-1, -1, 0, 1, 1}, {-1, 0, 0, 0, 1}};
  score = Outcome[Rule50][wdl] * (TbWinScore - ply);
  return true;
#else
  (void)board;
  (void)ply;
  (void)score;
  return false;
#endif
}

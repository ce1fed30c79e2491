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
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "board/move.h"
#include "platform/platform.h"
#include "search/search.h"
#include "search/tablebase_files.h"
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

namespace {

// One table file the library may read: its name in the folder the library is given, and where it
// is (the file itself, links resolved, so that the same file reached another way is the same).
struct TableFile {
  std::string name;
  std::string place;
  bool operator==(const TableFile&) const = default;
};

// The usable tables of a path, by name.
struct TableSet {
  std::vector<TableFile> files;
  int wdl = 0;
  int dtz = 0;
  // The folders, for the library to read as they are when no file of a table's name was left
  // out (it opens only the table names it knows); empty when it must read links to the files.
  std::string folders;
};

// Reads the folders of the path and checks each table file in them: a file that fails is named in
// one line and left out, a name found again in a later folder is the one of the first (as the
// library looks in the folders in turn). False, with the line that says so, when a folder cannot
// be read or nothing there can be used.
bool CollectTables(const std::string& path, TableSet& set) {
  struct Found {
    std::string name;
    std::string ending;
    TableKind kind;
    std::string file;
  };
  std::vector<Found> found;
  bool anyTableName = false;
  bool tableLeftOut = false;
  for (const std::string& folder : SplitTablePath(path)) {
    set.folders += (set.folders.empty() ? "" : std::string(1, PathListSeparator)) + folder;
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error) {
      EmitF("%sSyzygyPath %s refused: folder %s cannot be read\n", InfoPrefix(), path.c_str(), folder.c_str());
      return false;
    }
    std::vector<std::filesystem::path> names;
    for (const std::filesystem::directory_entry& entry : entries) names.push_back(entry.path());
    std::sort(names.begin(), names.end());
    for (const std::filesystem::path& file : names) {
      const std::string name = file.filename().string();
      const std::string extension = file.extension().string();
      if (extension != ".rtbw" && extension != ".rtbz") continue;
      anyTableName = true;
      Found table{name, "", TableWdl, file.string()};
      const bool taken = std::any_of(found.begin(), found.end(), [&](const Found& f) { return f.name == name; });
      if (taken) continue;
      const bool standard = ParseTableFileName(name, table.ending, table.kind);
      const std::string fault =
          standard ? TableFileFault(table.file, table.ending, table.kind) : "no standard table has this name";
      if (!fault.empty()) {
        tableLeftOut = tableLeftOut || standard;
        EmitF("%sSyzygyPath: %s left out: %s\n", InfoPrefix(), table.file.c_str(), fault.c_str());
        continue;
      }
      found.push_back(table);
    }
  }
  for (const Found& table : found) {
    // The library reads a DTZ table only beside its WDL table.
    if (table.kind == TableDtz &&
        std::none_of(found.begin(), found.end(),
                     [&](const Found& f) { return f.kind == TableWdl && f.ending == table.ending; })) {
      EmitF("%sSyzygyPath: %s left out: no %s.rtbw beside it\n", InfoPrefix(), table.file.c_str(),
            table.ending.c_str());
      continue;
    }
    std::error_code error;
    const std::filesystem::path place = std::filesystem::canonical(table.file, error);
    set.files.push_back({table.name, error ? table.file : place.string()});
    (table.kind == TableWdl ? set.wdl : set.dtz)++;
  }
  std::sort(set.files.begin(), set.files.end(), [](const TableFile& a, const TableFile& b) { return a.name < b.name; });
  if (tableLeftOut) set.folders.clear();
  if (!set.files.empty()) return true;
  if (anyTableName)
    EmitF("%sSyzygyPath %s refused: no table file there can be used\n", InfoPrefix(), path.c_str());
  else
    EmitF("%sSyzygyPath %s refused: no tablebase files there\n", InfoPrefix(), path.c_str());
  return false;
}

#ifdef TAVIN_TABLEBASES

// The folder the library reads when a file was left out: links to the checked files only, so that
// it never opens one that failed. It lives while the library may open its files (the library maps
// each table at its first probe), and goes when it is replaced or the engine ends.
struct LinkFolder {
  std::filesystem::path place;
  ~LinkFolder() { Remove(); }
  void Remove() {
    std::error_code error;
    if (!place.empty()) std::filesystem::remove_all(place, error);
    place.clear();
  }
};

// A new folder of links to the files, or "" when the system makes no links here.
std::string MakeLinkFolder(const TableSet& set, LinkFolder& folder) {
  std::error_code error;
  const std::filesystem::path temp = std::filesystem::temp_directory_path(error);
  if (error) return "";
  std::random_device random;
  for (int attempt = 0; attempt < 8 && folder.place.empty(); attempt++) {
    const std::filesystem::path place = temp / ("tavin-syzygy-" + std::to_string(random()));
    if (std::filesystem::create_directory(place, error)) folder.place = place;
  }
  if (folder.place.empty()) return "";
  for (const TableFile& file : set.files) {
    const std::filesystem::path link = folder.place / file.name;
    std::filesystem::create_symlink(file.place, link, error);
    if (error) std::filesystem::create_hard_link(file.place, link, error);
    if (error) {
      folder.Remove();
      return "";
    }
  }
  return folder.place.string();
}

// The library's one life. Debian's build of it (a 2019 snapshot) frees its tables badly when set
// up again (freed memory read, mappings unmapped twice), so it is set up once; another set of
// tables then needs a new engine. Built from the newer source, it is set up again between
// searches, when no thread probes.
#ifdef TAVIN_FATHOM_FROM_SOURCE
constexpr bool LibraryReloads = true;
#else
constexpr bool LibraryReloads = false;
#endif

struct LibraryState {
  bool set = false;  // tb_init has read tables
  TableSet tables;
  int32_t largest = 0;
  LinkFolder folder;
};
LibraryState Library;

// Debian's build maps a WDL table and reads its header at the table's first probe, and two threads
// that probe a table first at once may both read it (one copy lost). So each WDL table is probed
// once here, on one thread, before any search: a legal position of its ending, White to move,
// from a fixed sequence of placements, with no capture to make (the library probes the tables
// after the captures first, and stops at one that is absent).
void ProbeEachTableOnce(const TableSet& set) {
  uint64_t seed = 0x9E3779B97F4A7C15ull;
  const auto next = [&seed]() {
    seed ^= seed << 13;
    seed ^= seed >> 7;
    seed ^= seed << 17;
    return seed;
  };
  for (const TableFile& file : set.files) {
    std::string ending;
    TableKind kind;
    if (!ParseTableFileName(file.name, ending, kind) || kind != TableWdl) continue;
    for (int attempt = 0; attempt < 1000; attempt++) {
      char grid[64];
      std::fill(grid, grid + 64, '1');
      bool placed = true;
      bool white = true;
      for (const char piece : ending) {
        if (piece == 'v') {
          white = false;
          continue;
        }
        // A pawn stands between the second and the seventh rank.
        int square = 0;
        int tries = 0;
        do square = int(next() % 64);
        while (tries++ < 64 && (grid[square] != '1' || (piece == 'P' && (square < 8 || square >= 56))));
        placed = placed && grid[square] == '1';
        grid[square] = white ? piece : char(piece - 'A' + 'a');
      }
      if (!placed) continue;
      std::string fen;
      for (int rank = 7; rank >= 0; rank--) {
        fen.append(grid + rank * 8, 8);
        if (rank > 0) fen += '/';
      }
      Board board;
      if (!ReadFen(board, (fen + " w - - 0 1").c_str())) continue;
      if (IsAttacked(board, board.kingSquare[Black], White)) continue;
      MoveList moves;
      GenerateAll(moves, board);
      if (std::any_of(moves.entries, moves.entries + moves.count,
                      [](const auto& entry) { return MoveCaptured(entry.move) != 0; }))
        continue;
      const LibraryPosition p = ToLibrary(board);
      tb_probe_wdl(p.white, p.black, p.kings, p.queens, p.rooks, p.bishops, p.knights, p.pawns, 0, 0, p.ep,
                   p.whiteToMove);
      break;
    }
  }
}

// Gives the library the tables; false, with the line that says so, when it takes none.
bool LoadLibrary(const std::string& path, const TableSet& set) {
  LinkFolder folder;
  const std::string place = set.folders.empty() ? MakeLinkFolder(set, folder) : set.folders;
  if (place.empty()) {
    EmitF("%sSyzygyPath %s refused: no folder of links to its tables can be made\n", InfoPrefix(), path.c_str());
    return false;
  }
  const bool read = tb_init(place.c_str()) && TB_LARGEST > 0;
  // The library has let go of the folder before (its tables are those of this one now).
  Library.folder.Remove();
  Library.folder.place = folder.place;
  folder.place.clear();
  Library.set = true;
  Library.tables = read ? set : TableSet();
  Library.largest = read ? int32_t(TB_LARGEST) : 0;
  if (!read) EmitF("%sSyzygyPath %s: no table could be read, tablebases off\n", InfoPrefix(), path.c_str());
  if (read && !LibraryReloads) ProbeEachTableOnce(set);
  return read;
}

#endif

}  // namespace

void SetSyzygyPath(std::string_view value) {
  if (Refused("SyzygyPath")) return;
  const std::string path(value == "<empty>" ? std::string_view() : value);
  const bool wasOn = TbLargest > 0;
  if (SplitTablePath(path).empty()) {
    // Tablebases off is the engine's own switch: the library keeps what it holds.
    TbLargest = 0;
    SetProbePieces();
    if (wasOn) EmitF("%stablebases off\n", InfoPrefix());
    return;
  }
  TableSet set;
  if (!CollectTables(path, set)) return;
#ifdef TAVIN_TABLEBASES
  if (!Library.set || Library.tables.files != set.files) {
    if (Library.set && !LibraryReloads)
      return EmitF("%sSyzygyPath %s refused: the engine must be restarted to change tables\n", InfoPrefix(),
                   path.c_str());
    TbLargest = 0;
    SetProbePieces();
    if (!LoadLibrary(path, set)) return;
  }
  TbLargest = Library.largest;
  EmitF("%sfound %d WDL and %d DTZ tablebase files, up to %d pieces\n", InfoPrefix(), set.wdl, set.dtz,
        int(TbLargest));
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

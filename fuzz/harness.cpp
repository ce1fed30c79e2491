// Fuzz harnesses: arbitrary bytes as a position, as a move text and as a command session, each
// checked against the board's invariants. Shared by the libFuzzer targets and the corpus replay.
#include "fuzz/harness.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string_view>
#include <vector>

#include "board/bitboard.h"
#include "board/board.h"
#include "board/makemove.h"
#include "board/move.h"
#include "board/movegen.h"
#include "book/polyglot.h"
#include "eval/eval.h"
#include "search/deepening.h"
#include "search/search.h"
#include "search/state.h"
#include "search/threads.h"
#include "search/tt.h"
#include "shell/commands.h"
#include "shell/console.h"
#include "shell/input.h"
#include "shell/clock.h"
#include "shell/options.h"
#include "shell/poll.h"
#include "tests/build_paths.h"
#include "tools/pgn.h"
#include "fuzz/table_damage.h"

namespace {

// The write end of the pipe that stands in for standard input. It stays open and empty, except
// for the one stop line that a session puts in front of each of its lines.
int InputWriteEnd = -1;

// Boards are large (the undo stack), so the harnesses keep theirs here rather than on the stack.
Board Position;
Board Child;
Board Grandchild;
Board Scratch;
MoveList Moves;
MoveList Replies;
MoveList Others;

// A legal position: one king a side, on the squares the board names, and the side that has just
// moved not in check.
bool IsLegalPosition(const Board& board) {
  return board.pieceCount[WhiteKing] == 1 && board.pieceCount[BlackKing] == 1 &&
         board.mailbox[board.kingSquare[White]] == WhiteKing &&
         board.mailbox[board.kingSquare[Black]] == BlackKing &&
         !IsAttacked(board, board.kingSquare[board.side ^ 1], board.side);
}

// Whether the position the moves started from was legal. A FEN may give any number of kings, or
// a king in check with the other side to move (which can then be taken). From such a start the
// checkers set and the king squares mean nothing (moves keep the checkers set incrementally, and
// only new checks are found), so only placement, counts, material and key are held.
bool FromLegalStart = true;

// Every field that a move and its unmake must give back; undo records above the count are free.
bool SameBoard(const Board& a, const Board& b) {
  if (std::memcmp(a.pieces, b.pieces, sizeof a.pieces) != 0) return false;
  if (std::memcmp(a.occupied, b.occupied, sizeof a.occupied) != 0) return false;
  if (std::memcmp(a.mailbox, b.mailbox, sizeof a.mailbox) != 0) return false;
  if (std::memcmp(a.pieceCount, b.pieceCount, sizeof a.pieceCount) != 0) return false;
  if (a.castling != b.castling || a.checkers != b.checkers || a.epSquare != b.epSquare) return false;
  if (a.fifty != b.fifty || a.hashKey != b.hashKey || a.ply != b.ply || a.side != b.side) return false;
  // An unmade king move puts the king square back on the king's origin, which is the square
  // the board named only when the colour has one king.
  if (FromLegalStart && (a.kingSquare[0] != b.kingSquare[0] || a.kingSquare[1] != b.kingSquare[1]))
    return false;
  if (a.material[0] != b.material[0] || a.material[1] != b.material[1]) return false;
  if (a.undoCount != b.undoCount) return false;
  for (int i = 0; i < a.undoCount; ++i) {
    const UndoEntry &x = a.undo[i], &y = b.undo[i];
    if (x.move != y.move || x.checkers != y.checkers || x.fifty != y.fifty ||
        x.castling != y.castling || x.epSquare != y.epSquare || (x.move != 0 && x.hashKey != y.hashKey))
      return false;
  }
  return true;
}

bool IsConsistent(const Board& board) {
  return FromLegalStart ? BoardIsConsistent(board) : PlacementIsConsistent(board);
}

bool Contains(const MoveList& list, MoveCode move) {
  for (int i = 0; i < list.count; ++i)
    if (list.entries[i].move == move) return true;
  return false;
}

std::string MoveName(const char* what, MoveCode move) {
  char text[MoveTextSize];
  return std::string(what) + " " + MoveToText(move, text);
}

// Bytes up to the first NUL (as a C string sees them), at most 4095 of them.
std::string AsText(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), std::min<size_t>(size, 4095));
  return text.substr(0, strlen(text.c_str()));
}

// The legality promise of the generators: from a legal start, the mover's king is not attacked
// once the move is made.
bool LeavesOwnKingSafe(const Board& after) {
  const int mover = after.side ^ 1;
  if (!FromLegalStart) return true;
  return !IsAttacked(after, after.kingSquare[mover], after.side);
}

// Make and unmake of every move of the board, checked; with replies, one ply further.
std::string CheckMoves(const Board& board, Board& after, MoveList& list, Board* deeper,
                       MoveList* replies) {
  GenerateAll(list, board);
  for (int i = 0; i < list.count; ++i) {
    const MoveCode move = list.entries[i].move;
    char text[MoveTextSize];
    MoveToText(move, text);
    if (ParseMove(board, text) != move) return MoveName("coordinate text does not parse back:", move);
    after = board;
    if (!MakeMove(after, move)) return MoveName("a generated move is refused:", move);
    if (!IsConsistent(after)) return MoveName("inconsistent board after", move);
    if (!LeavesOwnKingSafe(after)) return MoveName("a generated move leaves the king in check:", move);
    if (deeper && replies) {
      const std::string failure = CheckMoves(after, *deeper, *replies, nullptr, nullptr);
      if (!failure.empty()) return MoveName("after", move) + ": " + failure;
    }
    UnmakeMove(after);
    if (!SameBoard(after, board)) return MoveName("unmake does not restore the board after", move);
  }
  return {};
}

// The other generators against GenerateAll (moves are compared as whole words).
std::string CheckGenerators(const Board& board) {
  GenerateAll(Moves, board);
  // A list that filled up has dropped moves the other generators may still give.
  if (Moves.count >= MaxMoves) return {};
  GenerateCaptures(Others, board);
  if (board.checkers) {
    if (Others.count != Moves.count) return "in check, the captures generator is not the evasions";
    for (int i = 0; i < Others.count; ++i)
      if (Others.entries[i].move != Moves.entries[i].move) return "in check, the generators differ";
    return {};
  }
  const int captures = Others.count;
  for (int i = 0; i < captures; ++i) {
    const MoveCode move = Others.entries[i].move;
    if (!Contains(Moves, move)) return MoveName("a capture that is no legal move:", move);
    if (!IsTactical(move)) return MoveName("a quiet move among the captures:", move);
  }
  GenerateChecks(Others, board);
  for (int i = captures; i < Others.count; ++i) {
    const MoveCode move = Others.entries[i].move;
    if (!Contains(Moves, move)) return MoveName("a check that is no legal move:", move);
    Scratch = board;
    MakeMove(Scratch, move);
    if (!Scratch.checkers) return MoveName("a move from the checks generator gives no check:", move);
  }
  return {};
}

}  // namespace

void SilenceStdout() {
  const int null = open("/dev/null", O_WRONLY);
  if (null < 0) return;
  dup2(null, STDOUT_FILENO);
  close(null);
}

QuietStdout::QuietStdout() : saved_(dup(STDOUT_FILENO)) {
  const int null = open("/dev/null", O_WRONLY);
  if (null >= 0) {
    dup2(null, STDOUT_FILENO);
    close(null);
  }
}

QuietStdout::~QuietStdout() {
  if (saved_ < 0) return;
  dup2(saved_, STDOUT_FILENO);
  close(saved_);
}

namespace {

// The table folders a session names in a SyzygyPath value (also of egtpath): "%g" the project's
// 3- and 4-piece tables, "%d" a copy with damaged files, "%j" random bytes named as tables.
std::string GoodTables, DamagedTables, JunkTables;

void MakeTableFolders() {
  GoodTables = TAVIN_FUZZ_TABLES;
  // In the working directory (a build folder's), where one that a fuzzer's abrupt end leaves
  // behind is swept away with the build.
  const std::string base = "tavin-fuzz-tables-" + std::to_string(getpid());
  DamagedTables = base + "/damaged";
  JunkTables = base + "/junk";
  CopyDamaged(GoodTables, DamagedTables);
  std::filesystem::create_directories(JunkTables);
  for (const char* name : {"KQvK.rtbw", "KRvK.rtbw", "KPvK.rtbz", "KRvKR.rtbw"}) RandomFile(JunkTables + "/" + name, 2000);
  static const std::string removed = base;
  atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(removed, ignored);
  });
}

std::string WithTableFolders(std::string line) {
  const std::pair<const char*, const std::string*> tokens[] = {
      {"%g", &GoodTables}, {"%d", &DamagedTables}, {"%j", &JunkTables}};
  for (const auto& [token, folder] : tokens)
    for (size_t at = line.find(token); at != std::string::npos; at = line.find(token, at + folder->size()))
      line.replace(at, 2, *folder);
  return line;
}

}  // namespace

void FuzzInit() {
  if (InputWriteEnd >= 0) return;
  MakeTableFolders();
  int ends[2];
  if (pipe(ends) != 0) {
    perror("pipe");
    _exit(1);
  }
  dup2(ends[0], STDIN_FILENO);
  close(ends[0]);
  InputWriteEnd = ends[1];
  fcntl(InputWriteEnd, F_SETFL, O_NONBLOCK);
  InitConsoleInput();
  InitTables();
  InitHashKeys();
  AllocHashTables();
  ResizeHashTables(1);
}

std::string CheckPosition(const uint8_t* data, size_t size) {
  const std::string text = AsText(data, size);
  const std::string before = WriteFen(Position);
  const uint64_t keyBefore = Position.hashKey;
  std::string fault;
  if (!ReadFen(Position, text.c_str(), &fault)) {
    if (fault.empty()) return "a FEN refused without its fault";
    if (WriteFen(Position) != before || Position.hashKey != keyBefore) return "a refused FEN changed the board";
    return {};
  }
  FromLegalStart = IsLegalPosition(Position);
  if (!IsConsistent(Position)) return "inconsistent board after reading the FEN";

  // written back, the FEN reads as the same position
  const std::string fen = WriteFen(Position);
  ReadFen(Scratch, fen.c_str());
  if (WriteFen(Scratch) != fen || Scratch.hashKey != Position.hashKey ||
      std::memcmp(Scratch.mailbox, Position.mailbox, sizeof Position.mailbox) != 0)
    return "the written FEN does not read back as the same position: " + fen;

  std::string failure = CheckMoves(Position, Child, Moves, &Grandchild, &Replies);
  if (!failure.empty()) return failure;
  failure = CheckGenerators(Position);
  if (!failure.empty()) return failure;

  if (!Position.checkers) {
    Scratch = Position;
    MakeNullMove(Scratch);
    if (!IsConsistent(Scratch)) return "inconsistent board after a null move";
    UnmakeNullMove(Scratch);
    if (!SameBoard(Scratch, Position)) return "unmaking the null move does not restore the board";
  }

  // With the pieces of a game (at most sixteen a side) no score reaches the mate range; a FEN
  // with thirty queens may.
  const int score = Evaluate(Position, -InfScore, InfScore);
  const bool gamePieces = std::popcount(Position.occupied[White]) <= 16 &&
                          std::popcount(Position.occupied[Black]) <= 16;
  if (gamePieces && (score <= -MateThreshold || score >= MateThreshold))
    return "an evaluation in the mate range";

  // A shallow search from an empty table; its line must be playable. With more pieces than a
  // game has, or a few dozen queens and pawns on their last ranks, the capture search alone can
  // run for minutes (a real search is held by its clock), so it gets a node budget instead.
  // Only from a possible start, as every way into the engine refuses the others: from two kings
  // of a colour, a take-back can leave the king square on the other king, and a check kept from
  // before it then stands on no line to the king.
  if (!FromLegalStart || std::popcount(Occupancy(Position)) > 32) return {};
  ResizeHashTables(1);
  Limits.nodes = 200000;
  const SearchResult result = SearchFixedDepth(Position, 1);
  Limits = SearchLimitSet{};
  if (result.line.count < 0 || result.line.count > PvCapacity) return "a line of impossible length";
  Scratch = Position;
  for (int i = 0; i < result.line.count; ++i) {
    const MoveCode move = result.line.moves[i];
    if (!IsLegalMove(Scratch, move)) return MoveName("the search's line holds an illegal move:", move);
    PlayGameMove(Scratch, move);
  }
  if (!IsConsistent(Scratch)) return "inconsistent board after playing the search's line";
  return {};
}

std::string CheckMoveText(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  const size_t lineEnd = text.find('\n');
  if (lineEnd == std::string::npos) {
    SetInitialPosition(Position);
  } else {
    const std::string fen = AsText(data, lineEnd);
    if (!ReadFen(Position, fen.c_str())) SetInitialPosition(Position);
    text = text.substr(lineEnd + 1);
  }
  text = AsText(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  FromLegalStart = IsLegalPosition(Position);

  const MoveCode move = ParseMove(Position, text.c_str());
  if (move == 0) return {};
  char written[MoveTextSize];
  MoveToText(move, written);
  // The squares always come back as they were given; a promotion letter only when it names one.
  if (std::strncmp(written, text.c_str(), 4) != 0) return "the move's squares are not those of the text";
  if (MovePiece(move) != Position.mailbox[MoveFrom(move)]) return "the move's piece is not the one on its square";
  if (!IsLegalMove(Position, move)) return {};

  char san[MoveTextSize];
  if (MoveToSan(Position, move, san)[0] == '\0') return "an empty SAN text";
  if (ParseSan(Position, san) != move) return MoveName("the SAN text does not read back as", move);
  Child = Position;
  PlayGameMove(Child, move);
  if (!IsConsistent(Child)) return MoveName("inconsistent board after", move);
  UnmakeMove(Child);
  if (!SameBoard(Child, Position)) return MoveName("unmake does not restore the board after", move);
  return {};
}

std::string CheckPgn(const uint8_t* data, size_t size) {
  const std::vector<PgnGame> games = ReadPgn(std::string_view(reinterpret_cast<const char*>(data), size));
  for (const PgnGame& game : games) {
    std::string fault;
    if (!GameStartPosition(game, Scratch, fault)) {
      if (!game.items.empty() && game.items.back().kind == PgnMove) return "moves read from a start that cannot be played";
      continue;
    }
    std::string moves;
    for (const PgnItem& item : game.items) {
      if (item.kind != PgnMove) continue;
      if (!IsLegalMove(Scratch, item.move)) return MoveName("an illegal move read:", item.move);
      moves += PgnSan(Scratch, item.move) + " ";
      PlayGameMove(Scratch, item.move);
    }
    const std::string written = WritePgn(game);
    // Output is text: no byte of it may cut a line (a NUL) or act on a terminal.
    for (const char c : written)
      if (((unsigned char)c < 0x20 && c != '\n' && c != '\t') || c == 0x7F) return "a written game holds a control byte";
    const std::vector<PgnGame> again = ReadPgn(written);
    if (again.size() != 1) return "a written game reads back as " + std::to_string(again.size()) + " games";
    if (!again[0].error.empty()) return "a written game reads back with an error: " + again[0].error;
    if (again[0].result != game.result) return "a written game reads back with another result";
    GameStartPosition(again[0], Scratch, fault);
    std::string movesAgain;
    for (const PgnItem& item : again[0].items) {
      if (item.kind != PgnMove) continue;
      movesAgain += PgnSan(Scratch, item.move) + " ";
      PlayGameMove(Scratch, item.move);
    }
    if (movesAgain != moves) return "a written game reads back with other moves: " + movesAgain + "/ " + moves;
  }
  return {};
}

// Every session starts as a fresh engine on a pipe would: UCI, default limits and options, one
// thread and a small table.
void StartFreshEngine() {
  UciMode = 1;
  XboardMode = 0;
  ForceMode = 0;
  Limits = SearchLimitSet{};
  PonderOption = 0;
  MultiPV = 1;
  SetThreadCount(1);
  GameClock = TimeControl{};
  ResizeHashTables(1);
}

std::string RunSession(const uint8_t* data, size_t size) {
  StartFreshEngine();
  SetOwnBook(0);
  SetBookFile("<empty>");
  SetInitialPosition(GameBoard);

  std::string text;
  size_t at = 0;
  while (at < size) {
    // Cut as the input reader cuts: whole lines; then trailing line ends and blanks go, and tabs
    // become blanks.
    text.clear();
    while (at < size) {
      const char c = char(data[at++]);
      if (c == '\n') break;
      text += c;
    }
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
    for (char& c : text)
      if (c == '\t') c = ' ';
    while (!text.empty() && text.back() == ' ') text.pop_back();
    const char* line = text.c_str();

    // "quit" ends the session (the loop would return); what is left of the input is never read.
    if (MatchCommand(line, "quit", 1)) break;
    // Files: only names in the working directory, so that no device or pipe is ever read.
    const bool fileCommand = MatchCommand(line, "epdtest", 3) || MatchCommand(line, "load", 2) ||
                             MatchCommand(line, "mt", 2);
    if (fileCommand && std::strchr(line, '/')) continue;
    // Perft and table sizes are kept small enough for thousands of sessions a minute.
    const bool goPerft = MatchCommand(line, "go", 2) && NthWord(line, 1) == "perft";
    const bool perft = MatchCommand(line, "perft", 2) || goPerft;
    if (perft && WordToInt(NthWord(line, goPerft ? 2 : 1), 1) > 3) continue;
    // The option a line sets, in any of its forms: no table above 16 MB, no more than 4 threads.
    std::string_view value;
    const OptionEntry* option = nullptr;
    if (MatchCommand(line, "setoption", 8)) {
      option = FindOption(OptionName(line));
      value = OptionValue(line);
    } else if (MatchCommand(line, "option", 6)) {
      option = XboardOption(line, value);
    } else if (MatchCommand(line, "memory", 6) || MatchCommand(line, "cores", 5)) {
      option = FindOption(MatchCommand(line, "cores", 5) ? "Threads" : "Hash");
      value = NthWord(line, 1);
    }
    const std::string_view name = option != nullptr ? option->name : "";
    if ((name == "Hash" && WordToInt(value, 1) > 16) || (name == "Threads" && WordToInt(value, 1) > 4)) continue;
    // A book, as the file commands' files, only from the working directory; tables only from the
    // session's folders, and no tbverify of a folder elsewhere.
    if (name == "Book File" && std::strchr(line, '/')) continue;
    const bool tables = name == "SyzygyPath" || MatchCommand(line, "egtpath", 7) || MatchCommand(line, "tbverify", 8);
    if (tables && std::strchr(line, '/')) continue;
    if (tables) {
      text = WithTableFolders(text);
      line = text.c_str();
    }

    // A stop waits in the input for whatever search the line starts, so that every search ends
    // at its first poll ("stop" for a think or an analysis, "exit" for the EPD test and between
    // perft's root moves).
    const char* stop = perft || MatchCommand(line, "epdtest", 3) ? "exit\n" : "stop\n";
    if (write(InputWriteEnd, stop, strlen(stop)) < 0) return "the input pipe is full";
    HandleLine(line);
    std::string unread;
    while (InputWaiting() && !InputHasEnded()) ReadInputLine(unread);
    DropPendingLines();

    // The start of the game is what the board gives back when every move is taken back.
    Scratch = GameBoard;
    while (Scratch.undoCount > 0) UnmakeMove(Scratch);
    FromLegalStart = IsLegalPosition(Scratch);
    if (!IsConsistent(GameBoard)) return std::string("inconsistent game board after: ") + line;
  }
  return {};
}

namespace {

// The files a book session chooses its Book File among, made once in a folder of their own.
std::vector<std::string> BookFiles;
std::filesystem::path BookFolder;

void RemoveBookFolder() {
  std::error_code ignored;
  if (!BookFolder.empty()) std::filesystem::remove_all(BookFolder, ignored);
}

// A move of a book entry: the squares counted from a1 rank by rank, from in bits 6-11.
uint16_t BookEntryWord(const char* text) {
  const auto square = [](const char* p) { return (p[1] - '1') * 8 + (p[0] - 'a'); };
  return uint16_t(square(text) << 6 | square(text + 2));
}

void PutBigEndian(std::string& out, uint64_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; i--) out += char(value >> (8 * i));
}

// A small book in key order: the start, 1. e4 and 1. e4 e5, each with a move that is no legal
// move there (e2e5; castling through pieces) and one of weight 0.
std::string SmallBook() {
  struct Entry {
    uint64_t key;
    uint16_t move, weight;
  };
  std::vector<Entry> entries;
  const struct {
    const char* moves;
    const char* bookMoves[4];
    uint16_t weights[4];
  } positions[] = {
      {"", {"e2e4", "d2d4", "g1f3", "e2e5"}, {10, 5, 0, 7}},
      {"e2e4", {"e7e5", "c7c5", nullptr, nullptr}, {3, 1, 0, 0}},
      {"e2e4 e7e5", {"g1f3", "e1h1", nullptr, nullptr}, {1, 1, 0, 0}},
  };
  for (const auto& position : positions) {
    SetInitialPosition(Scratch);
    for (int n = 0; !NthWord(position.moves, n).empty(); n++)
      PlayGameMove(Scratch, ParseMove(Scratch, std::string(NthWord(position.moves, n)).c_str()));
    for (int i = 0; i < 4 && position.bookMoves[i] != nullptr; i++)
      entries.push_back({PolyglotKey(Scratch), BookEntryWord(position.bookMoves[i]), position.weights[i]});
  }
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
  std::string bytes;
  for (const Entry& entry : entries) {
    PutBigEndian(bytes, entry.key, 8);
    PutBigEndian(bytes, entry.move, 2);
    PutBigEndian(bytes, entry.weight, 2);
    PutBigEndian(bytes, 0, 4);
  }
  return bytes;
}

void MakeBookFiles() {
  if (!BookFiles.empty()) return;
  char pattern[] = "/tmp/tavin-fuzz-books-XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    perror("mkdtemp");
    _exit(1);
  }
  BookFolder = pattern;
  atexit(RemoveBookFolder);
  std::filesystem::create_directories(BookFolder / "a b");
  const std::string book = SmallBook();
  std::string reversed;
  for (size_t at = book.size(); at >= 16; at -= 16) reversed += book.substr(at - 16, 16);
  uint64_t state = 0x9e3779b97f4a7c15ull;
  std::string random;
  for (int i = 0; i < 64 * 16; i++) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    random += char(state >> 56);
  }
  const struct {
    const char* name;
    std::string bytes;
  } files[] = {
      {"book.bin", book}, {"a b/book.bin", book}, {"cut.bin", book.substr(0, book.size() - 5)},
      {"reversed.bin", reversed}, {"random.bin", random}, {"empty.bin", ""},
  };
  for (const auto& file : files) {
    const std::string path = (BookFolder / file.name).string();
    FILE* out = fopen(path.c_str(), "wb");
    if (out == nullptr || fwrite(file.bytes.data(), 1, file.bytes.size(), out) != file.bytes.size()) _exit(1);
    fclose(out);
    BookFiles.push_back(path);
  }
  const std::string fifo = (BookFolder / "fifo.bin").string();
  if (mkfifo(fifo.c_str(), 0600) == 0) BookFiles.push_back(fifo);
  BookFiles.push_back((BookFolder / "a b").string());
  BookFiles.push_back("/dev/zero");
  BookFiles.push_back((BookFolder / "missing.bin").string());
  BookFiles.push_back("<empty>");
}

// Reads the session's bytes one at a time; 0 once they have run out.
struct ByteReader {
  const uint8_t* data;
  size_t size, at = 0;
  uint8_t Next() { return at < size ? data[at++] : 0; }
};

// The words as a line, with the blanks and tabs around it and between its words that the byte
// chooses; the last word (a path) is written as it is.
std::string Spaced(const std::vector<std::string>& words, uint8_t how) {
  constexpr const char* Blanks[] = {" ", "  ", "\t", " \t "};
  constexpr const char* Ends[] = {"", " ", "\t", "  \t"};
  std::string line = Ends[how & 3];
  for (size_t i = 0; i < words.size(); i++) {
    if (i > 0) line += Blanks[(how >> 2) & 3];
    line += words[i];
  }
  return line + Ends[(how >> 4) & 3];
}

// Words of searchmoves that are no legal move in some or every position.
constexpr const char* DamagedMoveWords[] = {"e3e4", "a2a5", "zz", "e2e4q", "0000", "e7e5", "h1h8", "a9a1",
                                            "\x01\x02", "e2", "e2e4e4", "\xC3\xA9", "g1g1", "O-O"};
constexpr const char* PerftDepthWords[] = {"1", "2", "+1", "0", "-3", "x", "3x", "64", ""};

// The output of one line given to the command loop's line handler (standard output caught in a
// file), with a stop waiting in the input for the search it starts.
std::string CaughtOutput(const std::string& line, const char* stop) {
  FILE* caught = tmpfile();
  if (caught == nullptr) return "(no file to catch the output)";
  fflush(stdout);
  const int saved = dup(STDOUT_FILENO);
  dup2(fileno(caught), STDOUT_FILENO);
  if (write(InputWriteEnd, stop, strlen(stop)) < 0) perror("write");
  HandleLine(line.c_str());
  std::string unread;
  while (InputWaiting() && !InputHasEnded()) ReadInputLine(unread);
  DropPendingLines();
  dup2(saved, STDOUT_FILENO);
  close(saved);
  std::string out;
  rewind(caught);
  char buffer[4096];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, caught)) > 0) out.append(buffer, got);
  fclose(caught);
  return out;
}

// The moves of the lines that start with the word, in their order.
std::vector<std::string> WordsAfter(const std::string& out, const std::string& start) {
  std::vector<std::string> found;
  for (size_t at = 0; (at = out.find(start, at)) != std::string::npos; at += start.size()) {
    if (at > 0 && out[at - 1] != '\n') continue;
    const size_t end = out.find_first_of(" \n", at + start.size());
    found.push_back(out.substr(at + start.size(), end == std::string::npos ? std::string::npos : end - at - start.size()));
  }
  return found;
}

// The checks of a go line's answer, against the legal searchmoves (none: any legal move).
std::string CheckGoAnswer(const std::string& line, const std::string& out, const std::vector<MoveCode>& allowed,
                          bool listGiven) {
  const std::vector<std::string> moves = WordsAfter(out, "bestmove ");
  const std::vector<std::string> bookMoves = WordsAfter(out, "info string book move ");
  if (listGiven && allowed.empty()) {
    if (!moves.empty()) return "a go line with no legal searchmove was searched: " + line;
    if (out.find("info string go refused: no legal move among the searchmoves\n") == std::string::npos)
      return "a go line with no legal searchmove was not refused: " + line;
    return {};
  }
  if (moves.size() != 1) return "not one bestmove (" + std::to_string(moves.size()) + ") after: " + line;
  if (!bookMoves.empty() && (bookMoves.size() != 1 || bookMoves[0] != moves[0]))
    return "a book move other than the bestmove after: " + line;
  if (!HasLegalMove(GameBoard)) return moves[0] == "0000" ? "" : "a bestmove with no legal move: " + line;
  const MoveCode move = ParseMove(GameBoard, moves[0].c_str());
  if (move == 0 || !IsLegalMove(GameBoard, move)) return "an illegal bestmove " + moves[0] + " after: " + line;
  if (!allowed.empty() && std::find(allowed.begin(), allowed.end(), move) == allowed.end())
    return "the bestmove " + moves[0] + " is none of the searchmoves of: " + line;
  return {};
}

}  // namespace

std::string RunBookSession(const uint8_t* data, size_t size) {
  MakeBookFiles();
  FromLegalStart = true;
  StartFreshEngine();
  SetOwnBook(1);
  {
    QuietStdout quiet;
    SetBookFile(BookFiles[0]);
  }
  SetInitialPosition(GameBoard);
  ByteReader bytes{data, size};
  // At most 64 lines a session, so that each stays short.
  for (int lines = 0; bytes.at < bytes.size && lines < 64; lines++) {
    const uint8_t kind = bytes.Next() % 6;
    const uint8_t how = bytes.Next();
    std::vector<std::string> words;
    std::string failure;
    if (kind == 0) {
      words = {"setoption", "name", "Book", "File", "value", BookFiles[bytes.Next() % BookFiles.size()]};
    } else if (kind == 1) {
      words = {"setoption", "name", "OwnBook", "value", bytes.Next() % 4 == 0 ? "false" : "true"};
    } else if (kind == 2) {
      // A few plies from the start: along the book's line, or any legal moves.
      const uint8_t plies = bytes.Next();
      words = {"position", "startpos", "moves"};
      SetInitialPosition(Scratch);
      for (int ply = 0; ply < (plies & 7); ply++) {
        GenerateAll(Moves, Scratch);
        if (Moves.count == 0) break;
        const char* const BookLine[] = {"e2e4", "e7e5", "g1f3"};
        MoveCode move = Moves.entries[bytes.Next() % Moves.count].move;
        if ((plies & 8) != 0 && ply < 3) move = ParseMove(Scratch, BookLine[ply]);
        char text[MoveTextSize];
        words.push_back(MoveToText(move, text));
        PlayGameMove(Scratch, move);
      }
    } else if (kind == 3 || kind == 4) {
      // A game think (the book may answer) or a search bounded by depth, with searchmoves.
      words = kind == 3 ? std::vector<std::string>{"go", "wtime", "60000", "btime", "60000"}
                        : std::vector<std::string>{"go", "depth", "2"};
      const uint8_t count = bytes.Next() % 6;
      std::vector<MoveCode> allowed;
      if (count > 0) words.push_back("searchmoves");
      GenerateAll(Moves, GameBoard);
      for (int i = 0; i < count; i++) {
        const uint8_t pick = bytes.Next();
        std::string word;
        if (pick < 128 && Moves.count > 0) {
          char text[MoveTextSize];
          word = MoveToText(Moves.entries[pick % Moves.count].move, text);
        } else {
          word = DamagedMoveWords[pick % std::size(DamagedMoveWords)];
        }
        const MoveCode move = ParseMove(GameBoard, word.c_str());
        if (move != 0 && IsLegalMove(GameBoard, move)) allowed.push_back(move);
        words.push_back(word);
      }
      if (count > 0 && (how & 64) != 0) words.insert(words.end(), {"movetime", "100"});
      const std::string line = Spaced(words, how);
      failure = CheckGoAnswer(line, CaughtOutput(line, "stop\n"), allowed, count > 0);
      words.clear();
    } else {
      const std::string depth = PerftDepthWords[bytes.Next() % std::size(PerftDepthWords)];
      words = {"go", "perft"};
      if (!depth.empty()) words.push_back(depth);
      const std::string line = Spaced(words, how);
      const std::string out = CaughtOutput(line, "exit\n");
      const bool refused = depth != "1" && depth != "2" && depth != "+1";
      if ((out.rfind("info string perft depth ", 0) == 0) != refused) failure = "perft depth misread: " + line;
      words.clear();
    }
    if (!words.empty()) {
      const std::string line = Spaced(words, how);
      const std::string out = CaughtOutput(line, "stop\n");
      // The book's path with a blank in it is opened whole.
      if (kind == 0 && words.back() == BookFiles[1] && out.find("info string book " + BookFiles[1] + ": ") != 0)
        failure = "the book under a path with a blank was not opened: " + out;
      if (out.find("nknown") != std::string::npos) failure = "a line not understood: " + line;
    }
    if (!failure.empty()) return failure;
    if (!IsConsistent(GameBoard)) return "inconsistent game board";
  }
  return {};
}

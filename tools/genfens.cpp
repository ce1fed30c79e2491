// Opening positions for data generation, as OpenBench asks for them: "genfens N seed S book
// <None|FILE> [extra]" prints N lines "info string genfens FEN". Each position is a start (the
// book's positions in turn, the first chosen by the seed, or the initial position) followed by a
// few random legal plies, and is kept only when a short search finds it neither side's win.
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "board/makemove.h"
#include "board/movegen.h"
#include "search/deepening.h"
#include "search/state.h"
#include "search/tt.h"
#include "shell/commands.h"
#include "shell/console.h"
#include "shell/game.h"
#include "shell/input.h"
#include "tools/file_lines.h"

namespace {

// Random plies after the start: more after the initial position than after a book's opening.
constexpr int InitialPlies = 8;
constexpr int BookPlies = 2;
// The short search that judges a position, and the score beyond which it is one side's win.
constexpr int JudgeDepth = 6;
constexpr uint64_t JudgeNodes = 200000;
constexpr int BalancedCp = 300;
// Positions a run may try for each one it wants, before it gives up on the rest.
constexpr int TriesPerPosition = 1000;
constexpr uint64_t MaxPositions = 1000000;

// One line: why, and the words that did not read (when there are some).
void Refuse(const char* why, std::string_view words) {
  if (words.empty()) return EmitF("%sgenfens: %s\n", InfoPrefix(), why);
  EmitF("%sgenfens: %s: %.*s\n", InfoPrefix(), why, int(words.size()), words.data());
}

bool ReadCount(std::string_view word, uint64_t& value) {
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  return !word.empty() && error == std::errc() && end == word.data() + word.size();
}

// Reads a book's line as a playable position.
bool ReadPosition(Board& board, const std::string& line) {
  return ReadEpd(board, line.c_str(), nullptr, Chess960Mode) && PositionProblem(board) == nullptr &&
         GameEndText(board) == nullptr;
}

// The lines of the book's playable positions, a FEN or EPD line each; false, with one line, when
// the file cannot be read or holds none.
bool ReadBook(const std::string& name, std::vector<std::string>& positions) {
  FILE* file = OpenRegularFile(name.c_str());
  if (file == nullptr) {
    Refuse("cannot read the book", name);
    return false;
  }
  std::string line;
  for (;;) {
    const FileLineResult read = ReadFileLine(file, line, WorkMayGoOn);
    if (read == FileEnd || read == FileStopped) break;
    if (read != FileLine || IsBlankLine(line)) continue;
    TabsToBlanks(line);
    Board board;
    if (ReadPosition(board, line)) positions.push_back(line);
  }
  fclose(file);
  if (positions.empty()) Refuse("no playable position in the book", name);
  return !positions.empty();
}

// Plays the plies at random; false when the game ends on the way or at the end.
bool PlayRandomPlies(Board& board, int plies, uint64_t& random) {
  for (int i = 0; i < plies; i++) {
    MoveList list;
    GenerateAll(list, board);
    if (list.count == 0) return false;
    MakeMove(board, list.entries[RandomWordFrom(random) % uint64_t(list.count)].move);
    if (GameEndText(board) != nullptr) return false;
  }
  return true;
}

bool Balanced(const Board& board) {
  Limits = SearchLimitSet{};
  Limits.nodes = JudgeNodes;
  const SearchResult result = SearchFixedDepth(board, JudgeDepth);
  Limits = SearchLimitSet{};
  return result.score > -BalancedCp && result.score < BalancedCp;
}

}  // namespace

void GenfensCommand(const char* line) {
  uint64_t wanted = 0;
  uint64_t seed = 0;
  if (!ReadCount(NthWord(line, 1), wanted) || wanted < 1 || wanted > MaxPositions)
    return Refuse("the count must be 1 to 1000000", NthWord(line, 1));
  if (NthWord(line, 2) != "seed" || !ReadCount(NthWord(line, 3), seed))
    return Refuse("a seed must follow the count, as in genfens 10 seed 1 book None", RestAfterWords(line, 2));
  if (NthWord(line, 4) != "book" || NthWord(line, 5).empty())
    return Refuse("a book (None or a file) must follow the seed", RestAfterWords(line, 4));
  // The words after the book (OpenBench's extra) are not needed here.
  const std::string bookName(NthWord(line, 5));
  std::vector<std::string> book;
  const bool useBook = bookName != "None" && bookName != "none";
  if (useBook && !ReadBook(bookName, book)) return;

  // The same seed gives the same positions: the searches run in the same order from an empty table.
  ClearHashTables();
  uint64_t random = seed;
  uint64_t next = useBook ? seed % book.size() : 0;
  uint64_t found = 0;
  for (uint64_t tries = 0; found < wanted && tries < wanted * TriesPerPosition; tries++) {
    if (tries % 64 == 63 && !WorkMayGoOn()) return;
    Board board;
    if (useBook) {
      ReadPosition(board, book[next]);
      next = (next + 1) % book.size();
    } else {
      SetInitialPosition(board, Chess960Mode);
    }
    const int plies = (useBook ? BookPlies : InitialPlies) + int(RandomWordFrom(random) % 2);
    if (!PlayRandomPlies(board, plies, random) || !Balanced(board)) continue;
    EmitF("info string genfens %s\n", WriteFen(board).c_str());
    found++;
  }
  if (found < wanted)
    EmitF("%sgenfens: found %llu of %llu positions\n", InfoPrefix(), (unsigned long long)found,
          (unsigned long long)wanted);
}

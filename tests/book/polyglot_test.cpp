// Polyglot books: the format's keys of its published positions, the moves of a tiny book against
// polyglot's own dump of it, the reading of entry moves, the weighted choice and refused files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "board/makemove.h"
#include "board/move.h"
#include "board/movegen.h"
#include "book/polyglot.h"
#include "tests/build_paths.h"

namespace {

const std::string BookDir = std::string(TAVIN_TEST_DATA) + "/book";

Board AfterMoves(const std::vector<std::string>& moves, const char* fen = InitialFen) {
  Board board;
  EXPECT_TRUE(ReadFen(board, fen));
  for (const std::string& text : moves) {
    const MoveCode move = ParseMove(board, text.c_str());
    EXPECT_TRUE(IsLegalMove(board, move)) << text;
    MakeMove(board, move);
  }
  return board;
}

// The examples that the format's description gives: castling rights lost by a king's move, en
// passant files that count (f7f5 beside the pawn on e5, c2c4 beside the pawn on b4) and one that
// does not (d7d5, with no white pawn beside it).
TEST(PolyglotKey, PublishedPositions) {
  const struct {
    std::vector<std::string> moves;
    uint64_t key;
  } cases[] = {
      {{}, 0x463b96181691fc9cull},
      {{"e2e4"}, 0x823c9b50fd114196ull},
      {{"e2e4", "d7d5"}, 0x0756b94461c50fb0ull},
      {{"e2e4", "d7d5", "e4e5"}, 0x662fafb965db29d4ull},
      {{"e2e4", "d7d5", "e4e5", "f7f5"}, 0x22a48b5a8e47ff78ull},
      {{"e2e4", "d7d5", "e4e5", "f7f5", "e1e2"}, 0x652a607ca3f242c1ull},
      {{"e2e4", "d7d5", "e4e5", "f7f5", "e1e2", "e8f7"}, 0x00fdd303c946bdd9ull},
      {{"a2a4", "b7b5", "h2h4", "b5b4", "c2c4"}, 0x3c8123ea7b067637ull},
      {{"a2a4", "b7b5", "h2h4", "b5b4", "c2c4", "b4c3", "a1a3"}, 0x5c3f9b829b279560ull},
  };
  for (const auto& c : cases) {
    const Board board = AfterMoves(c.moves);
    EXPECT_EQ(PolyglotKey(board), c.key) << ::testing::PrintToString(c.moves);
  }
  // The same position read from a FEN keys alike, whatever its en passant field says.
  Board fen;
  ASSERT_TRUE(ReadFen(fen, "rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 2"));
  EXPECT_EQ(PolyglotKey(fen), 0x0756b94461c50fb0ull);
}

// The move of the position whose SAN (without check signs) is the text, or 0.
MoveCode MoveOfSan(const Board& board, const std::string& san) {
  MoveList list;
  GenerateAll(list, board);
  char text[MoveTextSize];
  for (int i = 0; i < list.count; i++) {
    const MoveCode move = list.entries[i].move;
    if (IsLegalMove(board, move) && san == MoveToSan(board, move, text)) return move;
  }
  return 0;
}

// Every move of polyglot's dump of the tiny book for both colours ("3. Bc4{67%}": the move and
// its share of the weights) is a book move of its position with that share, the castlings (the
// king taking its rook in the file) and a move from an en passant position among them.
TEST(PolyglotBook, MovesMatchPolyglotDump) {
  SetBookFile(BookDir + "/tiny.bin");
  ASSERT_TRUE(BookOpen());
  int checked = 0;
  for (const char* colour : {"white", "black"}) {
    std::ifstream dump(BookDir + "/tiny_" + colour + ".txt");
    ASSERT_TRUE(dump) << colour;
    std::string line;
    while (std::getline(dump, line)) {
      if (!std::regex_search(line, std::regex("^[0-9]+: "))) continue;
      Board board = AfterMoves({});
      std::istringstream words(line.substr(line.find(' ') + 1));
      std::string word;
      while (words >> word) {
        if (std::regex_match(word, std::regex("[0-9]+\\."))) continue;
        std::smatch match;
        const bool shown = std::regex_match(word, match, std::regex("(.+)\\{([0-9]+)%\\}"));
        const std::string san = shown ? match[1].str() : word;
        const MoveCode move = MoveOfSan(board, san);
        ASSERT_NE(move, 0u) << san << " in " << line;
        if (shown) {
          BookMoveList list;
          ProbeBook(board, list);
          unsigned total = 0, weight = 0;
          for (int i = 0; i < list.count; i++) {
            total += list.entries[i].weight;
            if (list.entries[i].move == move) weight = list.entries[i].weight;
          }
          ASSERT_GT(weight, 0u) << san << " in " << line;
          EXPECT_EQ((weight * 100 + total / 2) / total, unsigned(std::stoi(match[2].str()))) << san << " in " << line;
          checked++;
        }
        MakeMove(board, move);
      }
    }
  }
  EXPECT_EQ(checked, 38);
  SetBookFile("<empty>");
  EXPECT_FALSE(BookOpen());
}

// An entry move in the format's bits: to in bits 0-5, from in 6-11 (a1 = 0, h8 = 63), the
// promotion piece in 12-14.
uint16_t EntryMove(const char* from, const char* to, int promotion = 0) {
  const auto square = [](const char* name) { return (name[1] - '1') * 8 + (name[0] - 'a'); };
  return uint16_t(promotion << 12 | square(from) << 6 | square(to));
}

std::string MoveText(MoveCode move) {
  char text[MoveTextSize];
  return move == 0 ? "none" : MoveToText(move, text);
}

TEST(PolyglotBook, EntryMovesReadAsTheFormatWritesThem) {
  Board promotion = AfterMoves({}, "4k3/P7/8/8/8/8/8/R3K2R w KQ - 0 1");
  const struct {
    uint16_t entry;
    const char* move;  // as the engine writes it, "none" when the entry is skipped
  } cases[] = {
      {EntryMove("a7", "a8", 4), "a7a8q"}, {EntryMove("a7", "a8", 1), "a7a8n"},
      {EntryMove("a7", "a8", 2), "a7a8b"}, {EntryMove("a7", "a8", 3), "a7a8r"},
      {EntryMove("a7", "a8", 5), "none"},  {EntryMove("a7", "a8"), "none"},
      {EntryMove("e1", "h1"), "e1g1"},     {EntryMove("e1", "a1"), "e1c1"},
      {EntryMove("e1", "g1"), "e1g1"},     {EntryMove("e1", "e3"), "none"},
      {EntryMove("h1", "h8"), "h1h8"},     {EntryMove("e8", "d8"), "none"},
  };
  for (const auto& c : cases) EXPECT_EQ(MoveText(BookEntryMove(promotion, c.entry)), c.move) << c.entry;
  // Without the right the king taking its rook is no move at all, nor a rook taking its king.
  const Board noRights = AfterMoves({}, "4k3/8/8/8/8/8/8/R3K2R w - - 0 1");
  EXPECT_EQ(BookEntryMove(noRights, EntryMove("e1", "h1")), 0u);
  // Black castles on its own rank.
  const Board black = AfterMoves({}, "r3k2r/8/8/8/8/8/8/4K3 b kq - 0 1");
  EXPECT_EQ(MoveText(BookEntryMove(black, EntryMove("e8", "a8"))), "e8c8");
}

// A book file of the given entries (key, move, weight), written as the format lays them out.
class WrittenBook : public testing::Test {
 protected:
  struct Entry {
    uint64_t key;
    uint16_t move, weight;
  };
  std::string Write(const std::string& name, std::vector<Entry> entries, int extraBytes = 0) {
    const std::string path = testing::TempDir() + "/" + std::to_string(getpid()) + "-" + name;
    std::ofstream out(path, std::ios::binary);
    for (const Entry& e : entries) {
      unsigned char bytes[16] = {};
      for (int i = 0; i < 8; i++) bytes[i] = uint8_t(e.key >> (56 - 8 * i));
      bytes[8] = uint8_t(e.move >> 8), bytes[9] = uint8_t(e.move);
      bytes[10] = uint8_t(e.weight >> 8), bytes[11] = uint8_t(e.weight);
      out.write(reinterpret_cast<const char*>(bytes), 16);
    }
    for (int i = 0; i < extraBytes; i++) out.put('x');
    paths_.push_back(path);
    return path;
  }
  void TearDown() override {
    SetBookFile("<empty>");
    SetOwnBook(0);
    for (const std::string& path : paths_) std::remove(path.c_str());
  }
  std::vector<std::string> paths_;
};

constexpr uint64_t StartKey = 0x463b96181691fc9cull;

// A two-move book with a weight-0 move and one that is not legal between them: over 1,000 draws
// of a fixed generator the heavier move comes about three times as often as the other, and the
// weight-0 and the illegal move never.
TEST_F(WrittenBook, ChoiceFollowsTheWeights) {
  SetBookFile(Write("two.bin", {{StartKey - 1, EntryMove("e2", "e4"), 50},
                                {StartKey, EntryMove("d2", "d4"), 3},
                                {StartKey, EntryMove("e2", "e4"), 0},
                                {StartKey, EntryMove("e2", "e5"), 40},
                                {StartKey, EntryMove("g1", "f3"), 1},
                                {StartKey + 1, EntryMove("e2", "e4"), 50}}));
  const Board start = AfterMoves({});
  BookMoveList list;
  ProbeBook(start, list);
  ASSERT_EQ(list.count, 3);
  std::mt19937_64 random(20080716);
  int d4 = 0, nf3 = 0;
  for (int draw = 0; draw < 1000; draw++) {
    const std::string move = MoveText(ChooseBookMove(list, random()));
    d4 += move == "d2d4";
    nf3 += move == "g1f3";
  }
  EXPECT_EQ(d4 + nf3, 1000);
  EXPECT_GT(d4, 650);
  EXPECT_LT(d4, 850);
  // Only weight-0 moves: none to play.
  BookMoveList zero;
  zero.entries[zero.count++] = {list.entries[1].move, 0};
  EXPECT_EQ(ChooseBookMove(zero, 12345), 0u);
  // The game's pick plays only while OwnBook is on, and never on a Chess960 board.
  EXPECT_EQ(PickBookMove(start), 0u);
  SetOwnBook(1);
  const std::string picked = MoveText(PickBookMove(start));
  EXPECT_TRUE(picked == "d2d4" || picked == "g1f3") << picked;
  Board chess960 = AfterMoves({});
  ASSERT_TRUE(ReadFen(chess960, InitialFen, nullptr, true));
  EXPECT_EQ(PickBookMove(chess960), 0u);
}

// A file that is no book is refused and the book set before stays; an unreadable path too.
TEST_F(WrittenBook, RefusedFilesKeepTheBook) {
  const std::string good = Write("good.bin", {{StartKey, EntryMove("c2", "c4"), 1}});
  SetBookFile(good);
  const Board start = AfterMoves({});
  for (const std::string& bad :
       {Write("odd.bin", {{StartKey, EntryMove("e2", "e4"), 1}}, 5), Write("empty.bin", {}),
        Write("unsorted.bin", {{StartKey, EntryMove("e2", "e4"), 1}, {StartKey - 1, EntryMove("d2", "d4"), 1}}),
        testing::TempDir() + "/no-such-book.bin", testing::TempDir()}) {
    SetBookFile(bad);
    BookMoveList list;
    ProbeBook(start, list);
    ASSERT_EQ(list.count, 1) << bad;
    EXPECT_EQ(MoveText(list.entries[0].move), "c2c4") << bad;
  }
}

}  // namespace

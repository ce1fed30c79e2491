// Hash table sizing, refused sizes, the replacement rule and the mate-score adjustment.
#include <gtest/gtest.h>

#include "eval/pawns.h"
#include "helpers.h"
#include "search/state.h"
#include "search/tt.h"
#include "shell/console.h"

namespace {

struct SizeCase {
  int32_t megabytes;
  int32_t entries;
  int32_t pawnEntries;
  const char* printed;
};

const SizeCase SizeCases[] = {
    {1, 41506, 312, "main hash:    41506 nodes = 0.95 MB\npawn hash:      312 nodes = 0.05 MB\n"},
    {16, 664098, 4993, "main hash:   664098 nodes = 15.20 MB\npawn hash:     4993 nodes = 0.80 MB\n"},
    {64, 2656392, 19972, "main hash:  2656392 nodes = 60.80 MB\npawn hash:    19972 nodes = 3.20 MB\n"},
    {32, 1328196, 9986, "main hash:  1328196 nodes = 30.40 MB\npawn hash:     9986 nodes = 1.60 MB\n"},
};

class HashTableTest : public testing::Test {
 protected:
  // The entry stored for the board, which must be there.
  static TransEntry Stored(const Board& board) {
    TransEntry entry{};
    EXPECT_TRUE(ProbeHash(board, entry));
    return entry;
  }

  void TearDown() override {
    UciMode = 1;
    ResizeHashTables(32);
  }
};

TEST_F(HashTableTest, ResizeGivesTheCountsAndLines) {
  UciMode = 0;
  for (const SizeCase& c : SizeCases) {
    testing::internal::CaptureStdout();
    EXPECT_TRUE(ResizeHashTables(c.megabytes));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed) << c.megabytes;
    EXPECT_EQ(HashEntryCount, c.entries);
    EXPECT_EQ(PawnEntryCount, c.pawnEntries);
  }
}

TEST_F(HashTableTest, StartUpAllocationMatchesThirtyTwoMegabytes) {
  UciMode = 0;
  testing::internal::CaptureStdout();
  AllocHashTables();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "main hash:  1328196 nodes = 30.40 MB\npawn hash:     9986 nodes = 1.60 MB\n");
  EXPECT_EQ(HashEntryCount, 1328196);
  EXPECT_EQ(PawnEntryCount, 9986);
  UciMode = 1;
  testing::internal::CaptureStdout();
  ResizeHashTables(1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(HashTableTest, RefusedSizesKeepTheTables) {
  ResizeHashTables(16);
  const Board board = FromFen(InitialFen);
  HashAge = 7;
  StoreHash(board, 0, 3, 42, BoundExact, 0, 0);
  for (int32_t megabytes : {0, -5, MaxHashMegabytes + 1, INT32_MAX}) {
    UciMode = 0;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(ResizeHashTables(megabytes)) << megabytes;
    const std::string text = testing::internal::GetCapturedStdout();
    EXPECT_NE(text.find("refused"), std::string::npos) << text;
    EXPECT_EQ(text.find("info string"), std::string::npos);
    UciMode = 1;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(ResizeHashTables(megabytes));
    EXPECT_EQ(testing::internal::GetCapturedStdout().rfind("info string ", 0), 0u);
    EXPECT_EQ(HashEntryCount, 664098);
    EXPECT_EQ(PawnEntryCount, 4993);
  }
  EXPECT_EQ(Stored(board).score, 42);
  // The largest size the option takes is more memory than this machine has: the system refuses
  // it, in one line, and the table keeps what it held.
  UciMode = 1;
  testing::internal::CaptureStdout();
  EXPECT_FALSE(ResizeHashTables(MaxHashMegabytes));
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "info string hash size 1048576 MB cannot be allocated: keeping the tables of 664098 entries\n");
  EXPECT_EQ(Stored(board).score, 42);
}

TEST_F(HashTableTest, ResizeDiscardsStoredResults) {
  const Board board = FromFen(InitialFen);
  StoreHash(board, 0, 3, 42, BoundExact, 0, 0);
  TransEntry entry;
  ASSERT_TRUE(ProbeHash(board, entry));
  ResizeHashTables(16);
  EXPECT_FALSE(ProbeHash(board, entry));
}

TEST_F(HashTableTest, KeyFoldsCastlingAndEnPassantIntoTheLowByte) {
  const Board a = FromFen("4k3/8/8/8/4P3/8/8/4K2R b K e3 0 1");
  EXPECT_EQ(TableKey(a), a.hashKey ^ 1 ^ 44);
  const Board b = FromFen("4k3/8/8/8/4P3/8/8/4K2R b - - 0 1");
  EXPECT_EQ(TableKey(b), b.hashKey ^ 64);
}

TEST_F(HashTableTest, MateAndTablebaseScoresAreStoredRelativeToTheNode) {
  const Board board = FromFen(InitialFen);
  // Mate found 4 plies below a node at ply 5: stored as mate in 5 from the node.
  StoreHash(board, 0, 6, 32767 - 9, BoundExact, 0, 5);
  EXPECT_EQ(Stored(board).score, 32763);
  EXPECT_EQ(ScoreFromTable(Stored(board).score, 3), 32760);
  StoreHash(board, 0, 7, -(32767 - 9), BoundExact, 0, 5);
  EXPECT_EQ(Stored(board).score, -32763);
  EXPECT_EQ(ScoreFromTable(-32763, 3), -32760);
  // A tablebase win found at ply 7 of a search, stored at a node of ply 5: read at ply 3 of
  // another, it is still two plies below that node.
  StoreHash(board, 0, 8, TbWinScore - 7, BoundExact, 0, 5);
  EXPECT_EQ(Stored(board).score, TbWinScore - 2);
  EXPECT_EQ(ScoreFromTable(Stored(board).score, 3), TbWinScore - 5);
  EXPECT_EQ(ScoreFromTable(ScoreToTable(-(TbWinScore - 7), 5), 3), -(TbWinScore - 5));
  // Evaluations are kept as they are.
  for (int score : {-TbWinThreshold, -100, 0, TbWinThreshold}) {
    EXPECT_EQ(ScoreToTable(score, 9), score);
    EXPECT_EQ(ScoreFromTable(score, 9), score);
  }
}

TEST_F(HashTableTest, ReplacementKeepsDeeperResultsOfTheSameSearch) {
  const Board board = FromFen("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
  const MoveCode move = LegalMove(board, "e2e4");
  HashAge = 10;
  StoreHash(board, move, 5, 11, BoundLower, MarkMateThreat, 0);
  StoreHash(board, 0, 3, 22, BoundUpper, 0, 0);
  const TransEntry entry = Stored(board);
  EXPECT_EQ(entry.score, 11);
  EXPECT_EQ(entry.depth, 5);
  EXPECT_EQ(entry.move, move);
  EXPECT_EQ(entry.marks, MarkMateThreat);
  EXPECT_EQ(entry.bound, BoundLower);
  EXPECT_EQ(entry.age, 10);
  EXPECT_EQ(entry.lock, uint32_t(TableKey(board)));

  StoreHash(board, 0, 5, 33, BoundExact, 0, 0);  // equal depth replaces
  EXPECT_EQ(Stored(board).score, 33);

  HashAge = 11;  // a new root search replaces anything
  StoreHash(board, 0, 1, 44, BoundUpper, 0, 0);
  EXPECT_EQ(Stored(board).score, 44);
  EXPECT_EQ(Stored(board).depth, 1);

  // A negative depth is stored in 16 bits and then counts as deeper than any other.
  StoreHash(board, 0, -1, 55, BoundUpper, 0, 0);
  EXPECT_EQ(Stored(board).depth, 65535);
  StoreHash(board, 0, 60, 66, BoundUpper, 0, 0);
  EXPECT_EQ(Stored(board).score, 55);
}

// Every field survives the packing at the ends of its range, and a slot whose words come from two
// different stores (as when two threads write it at once) is refused rather than mixed.
TEST_F(HashTableTest, PackedSlotsKeepEveryFieldAndRefuseTornWrites) {
  const Board board = FromFen("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
  const MoveCode move = LegalMove(board, "e2e4");
  HashAge = 255;
  StoreHash(board, move, 65535, -51200, BoundExact, MarkSingleReply | MarkMateThreat, 0);
  TransEntry entry = Stored(board);
  EXPECT_EQ(entry.move, move);
  EXPECT_EQ(entry.score, -51200);
  EXPECT_EQ(entry.depth, 65535);
  EXPECT_EQ(entry.age, 255);
  EXPECT_EQ(entry.marks, MarkSingleReply | MarkMateThreat);
  EXPECT_EQ(entry.bound, BoundExact);

  TransSlot& slot = TransTable[TableKey(board) % uint64_t(HashEntryCount)];
  const TransSlot first = slot;
  HashAge = 0;
  StoreHash(board, 0, 2, 77, BoundUpper, 0, 0);
  const TransSlot second = slot;
  slot = {first.data, second.meta};
  EXPECT_FALSE(ProbeHash(board, entry));
  slot = {second.data, first.meta};
  EXPECT_FALSE(ProbeHash(board, entry));
  slot = second;
  EXPECT_EQ(Stored(board).score, 77);
}

}  // namespace

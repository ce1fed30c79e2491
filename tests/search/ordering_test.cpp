// Ordering keys, the selection order of equal keys, and the history and killer tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "helpers.h"
#include "search/ordering.h"
#include "search/see.h"
#include "search/state.h"

namespace {

// Looks the move up by scanning the list. A missing move also returns 0, which is a valid key for
// a quiet move without history, so the recorded failure is what tells the two apart.
int KeyOf(const MoveList& list, MoveCode move) {
  for (int i = 0; i < list.count; i++)
    if (list.entries[i].move == move) return list.entries[i].sortKey;
  ADD_FAILURE() << "move not in list";
  return 0;
}

TEST(Ordering, KeysByClass) {
  ClearHistory();
  // White: pawn e7 can promote, knight e2, rook h1 can take the h7 pawn.
  const Board board = FromFen("k7/4P2p/8/8/8/8/4N3/4K2R w - - 0 1");
  MoveList list;
  GenerateAll(list, board);
  const MoveCode quietKiller = LegalMove(board, "e2c3");
  const MoveCode rookTakes = LegalMove(board, "h1h7");
  const MoveCode queening = LegalMove(board, "e7e8q");
  const MoveCode quiet = LegalMove(board, "e2g3");
  // History is indexed by moving piece and target square, so this entry belongs to e2g3 and leaves
  // e2c3 at zero.
  HistoryTable[WhiteKnight][MoveTo(quiet)] = 77;

  ScoreMoves(list, board, quietKiller, quietKiller);
  EXPECT_EQ(KeyOf(list, quietKiller), HashMoveKey);  // hash move beats killer
  EXPECT_EQ(KeyOf(list, rookTakes), TacticalKey + StaticExchange(board, rookTakes));
  // The h7 pawn is undefended, since the black king is far away on a8, so the exchange wins
  // exactly 100.
  EXPECT_EQ(KeyOf(list, rookTakes), TacticalKey + 100);
  EXPECT_EQ(KeyOf(list, queening), TacticalKey + StaticExchange(board, queening));
  EXPECT_EQ(KeyOf(list, quiet), 77);

  ScoreMoves(list, board, 0, quietKiller);
  EXPECT_EQ(KeyOf(list, quietKiller), KillerKey);
  ScoreMoves(list, board, rookTakes, 0);
  EXPECT_EQ(KeyOf(list, rookTakes), HashMoveKey);

  // A hash move that is not in the list changes nothing.
  const MoveCode foreign = MakeMoveCode(0, 1, WhiteQueen, 0, 0);
  ScoreMoves(list, board, foreign, 0);
  // Scoring again overwrites the earlier killer key: with no killer passed, e2c3 falls back to its
  // empty history.
  EXPECT_EQ(KeyOf(list, quietKiller), 0);
  EXPECT_EQ(KeyOf(list, quiet), 77);
  ClearHistory();
}

TEST(Ordering, PickMoveOrderOfEqualKeys) {
  MoveList list;
  list.count = 4;
  const int keys[4] = {5, 7, 7, 9};
  for (int i = 0; i < 4; i++) list.entries[i] = {MoveCode(100 + i), keys[i]};
  std::vector<MoveCode> tried;
  for (int start = 0; start < list.count; start++) {
    PickMove(list, start);
    tried.push_back(list.entries[start].move);
  }
  // Of the two moves with key 7, the later one in the list, 102, comes out before 101. Tie order
  // decides which move is searched first, so changing it can change node counts.
  EXPECT_EQ(tried, (std::vector<MoveCode>{103, 102, 101, 100}));
}

TEST(Ordering, HistoryUpdatesAndHalving) {
  ClearHistory();
  const Board board = FromFen("k7/4P2p/8/8/8/8/4N3/4K2R w - - 0 1");
  const MoveCode quiet = LegalMove(board, "e2c3");
  const MoveCode capture = LegalMove(board, "h1h7");
  const MoveCode promotion = LegalMove(board, "e7e8q");
  int32_t& counter = HistoryTable[WhiteKnight][MoveTo(quiet)];

  UpdateHistory(capture, 9);
  EXPECT_EQ(HistoryTable[WhiteRook][MoveTo(capture)], 0);
  UpdateHistory(promotion, 3);
  // A promotion without capture does count as history, by depth squared: 3 * 3 = 9.
  EXPECT_EQ(HistoryTable[WhitePawn][MoveTo(promotion)], 9);

  HistoryTable[BlackBishop][10] = 7;
  counter = 8000;
  UpdateHistory(quiet, 10);
  // 8000 + 10 * 10 = 8100 is still under the limit, so nothing is halved.
  EXPECT_EQ(counter, 8100);
  EXPECT_EQ(HistoryTable[BlackBishop][10], 7);
  counter = 8000;
  UpdateHistory(quiet, 14);
  // 8000 + 14 * 14 = 8196 passes the limit, and every counter checked here is halved, rounding
  // down: 8196 to 4098, 7 to 3, 9 to 4.
  EXPECT_EQ(counter, 4098);
  EXPECT_EQ(HistoryTable[BlackBishop][10], 3);
  EXPECT_EQ(HistoryTable[WhitePawn][MoveTo(promotion)], 4);

  // Clearing the history must empty the killer slots too.
  KillerMoves[5] = quiet;
  ClearHistory();
  EXPECT_EQ(counter, 0);
  EXPECT_EQ(KillerMoves[5], 0u);
}

}  // namespace

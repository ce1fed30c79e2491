// Move words and texts, the generators' special cases, make and unmake of special moves, and the
// undo stack and move list limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "board/makemove.h"
#include "board/move.h"
#include "board/movegen.h"
#include "tests/build_paths.h"
#include "tests/eval/suite_positions.h"

namespace {

constexpr int Sq(const char* name) { return (name[0] - 'a') + 8 * ('8' - name[1]); }

Board TestBoard;
MoveList List;

std::vector<std::string> Texts(const MoveList& list) {
  std::vector<std::string> texts;
  for (int i = 0; i < list.count; ++i) {
    char text[MoveTextSize];
    texts.push_back(MoveToText(list.entries[i].move, text));
  }
  return texts;
}

bool Has(const std::vector<std::string>& texts, const char* move) {
  return std::find(texts.begin(), texts.end(), move) != texts.end();
}

// The legal move of the position with this coordinate text; fails the test when there is none.
MoveCode Legal(const Board& board, const char* text) {
  const MoveCode move = ParseMove(board, text);
  EXPECT_TRUE(IsLegalMove(board, move)) << text << " in " << WriteFen(board);
  return move;
}

TEST(MoveWord, FieldsAndCoordinateText) {
  char text[MoveTextSize];
  EXPECT_EQ(MakeMoveCode(52, 36, 2, 0, 0), 10548u);
  EXPECT_STREQ(MoveToText(10548, text), "e2e4");
  EXPECT_EQ(MakeMoveCode(60, 62, 12, 0, 0), 53180u);
  EXPECT_STREQ(MoveToText(53180, text), "e1g1");
  EXPECT_EQ(MakeMoveCode(4, 2, 13, 0, 0), 53380u);
  EXPECT_EQ(MakeMoveCode(4, 6, 13, 0, 0), 53636u);
  EXPECT_STREQ(MoveToText(MakeMoveCode(Sq("b2"), Sq("a1"), BlackPawn, WhiteRook, BlackKnight), text),
               "b2a1n");
}

struct SanCase {
  const char* fen;
  const char* move;
  const char* san;
};

TEST(MoveToSan, NamedCases) {
  const SanCase cases[] = {
      {InitialFen, "e2e4", "e4"},
      {InitialFen, "g1f3", "Nf3"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", "O-O"},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8c8", "O-O-O"},
      {"4k3/8/8/8/8/8/1p6/R3K3 b - - 0 1", "b2a1n", "bxa1=N"},
      {"k7/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8q", "e8=Q"},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", "exd6"},
      {"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "b1d2", "Nbd2"},
      {"4k3/8/8/8/8/R7/8/R3K3 w - - 0 1", "a1a2", "R1a2"},
      {"4k3/8/8/8/8/Q7/8/Q1Q1K3 w - - 0 1", "a1b2", "Qa1b2"},
      // the f3 knight is pinned, so only the b1 knight reaches d2
      {"4k3/8/8/7b/8/5N2/8/1N1K4 w - - 0 1", "b1d2", "Nd2"},
      // a bishop also attacking the square does not disambiguate a knight
      {"4k3/8/8/8/8/8/3B4/1N2K3 w - - 0 1", "b1c3", "Nc3"},
      {"4k3/8/8/3p4/8/2N5/8/4K3 w - - 0 1", "c3d5", "Nxd5"},
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", "e1d1", "Kd1"},
  };
  for (const SanCase& c : cases) {
    ReadFen(TestBoard, c.fen);
    char text[MoveTextSize];
    EXPECT_STREQ(MoveToSan(TestBoard, Legal(TestBoard, c.move), text), c.san) << c.fen;
  }
}

// SAN in: every legal move of the suites' positions (normal chess and Chess960) reads back from
// its own SAN, with its check sign too.
TEST(ParseSan, EveryLegalMoveReadsBackFromItsSan) {
  int moves = 0;
  const auto check = [&](Board& board) {
    MoveList list;
    GenerateAll(list, board);
    for (int i = 0; i < list.count; i++) {
      char text[MoveTextSize];
      const std::string san = MoveToSan(board, list.entries[i].move, text);
      EXPECT_EQ(ParseSan(board, san), list.entries[i].move) << san << " in " << WriteFen(board);
      EXPECT_EQ(ParseSan(board, san + "+"), list.entries[i].move) << san;
      moves++;
    }
  };
  ForEachSuitePosition({"wac.epd", "perftsuite.epd"}, [&](Board& board, const char*) { check(board); });
  const int normalMoves = moves;
  FILE* file = std::fopen((std::string(TAVIN_TEST_DATA) + "/chess960.epd").c_str(), "r");
  ASSERT_NE(file, nullptr);
  char line[4096];
  while (std::fgets(line, sizeof line, file))
    if (ReadEpd(TestBoard, line, nullptr, true) == 1) check(TestBoard);
  std::fclose(file);
  EXPECT_GT(normalMoves, 10000);
  EXPECT_GT(moves - normalMoves, 1000);
}

// The forms games in the wild write, and the texts that name no move or more than one.
TEST(ParseSan, LenientFormsAndRefusals) {
  const SanCase cases[] = {
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", "0-0"},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8c8", "0-0-0"},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8c8", "O-O-O+"},
      {"k7/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8q", "e8Q"},
      {"k7/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8n", "e8=N"},
      {"k7/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8r", "e8r"},
      {"4k3/8/8/8/8/8/1p6/R3K3 b - - 0 1", "b2a1b", "bxa1=B"},
      {InitialFen, "g1f3", "Ngf3"},
      {InitialFen, "g1f3", "Ng1f3"},
      {InitialFen, "g1f3", "Ng1-f3"},
      {InitialFen, "e2e4", "e2e4"},
      {InitialFen, "e2e4", "e4!?"},
      {"4k3/8/8/3p4/8/2N5/8/4K3 w - - 0 1", "c3d5", "Nc3xd5"},
      {"4k3/8/8/3p4/8/2N5/8/4K3 w - - 0 1", "c3d5", "Nd5"},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", "exd6"},
      // a bishop on b2 and a pawn of the b-file: the capital letter is the bishop
      {"4k3/8/8/8/8/2p5/1P6/1B2K3 w - - 0 1", "b2c3", "bxc3"},
      {"4k3/8/8/8/8/2p5/1P6/1B2K3 w - - 0 1", "b1c2", "Bc2"},
  };
  for (const SanCase& c : cases) {
    ReadFen(TestBoard, c.fen);
    EXPECT_EQ(ParseSan(TestBoard, c.san), Legal(TestBoard, c.move)) << c.san << " in " << c.fen;
  }
  const SanCase refused[] = {
      {"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "", "Nd2"},  // two knights reach d2
      {InitialFen, "", "e5"},
      {InitialFen, "", "Nf6"},
      {InitialFen, "", "O-O"},
      {InitialFen, "", "Bc4"},
      {"k7/4P3/8/8/8/8/8/4K3 w - - 0 1", "", "e8"},  // a promotion needs its piece
      {"k7/4P3/8/8/8/8/8/4K3 w - - 0 1", "", "e8=K"},
      {InitialFen, "", ""},
      {InitialFen, "", "+"},
      {InitialFen, "", "Zz9"},
      {InitialFen, "", "e4e4e4e4e4e4e4e4e4"},
      {InitialFen, "", "Nxxf3"},
  };
  for (const SanCase& c : refused) {
    ReadFen(TestBoard, c.fen);
    EXPECT_EQ(ParseSan(TestBoard, c.san), 0u) << c.san << " in " << c.fen;
  }
}

TEST(ParseMove, RejectsMalformedTextsAndFillsFields) {
  SetInitialPosition(TestBoard);
  for (const char* text : {"e2e4x", "E2E4", "e2e9", "e2", "", "e3e4", "i2i4"})
    EXPECT_EQ(ParseMove(TestBoard, text), 0u) << text;
  EXPECT_EQ(ParseMove(TestBoard, "e2e4"), 10548u);

  ReadFen(TestBoard, "k7/4P3/8/8/8/8/8/4K3 w - - 0 1");
  EXPECT_EQ(ParseMove(TestBoard, "e7e8Q"), 0u);
  EXPECT_EQ(ParseMove(TestBoard, "e7e8x"), 0u);
  EXPECT_EQ(MovePromotion(ParseMove(TestBoard, "e7e8q")), WhiteQueen);
  EXPECT_FALSE(IsLegalMove(TestBoard, ParseMove(TestBoard, "e7e8")));

  ReadFen(TestBoard, "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1");
  EXPECT_EQ(MoveCaptured(ParseMove(TestBoard, "e5d6")), BlackPawn);

  // A straight push onto an en-passant square given for the wrong side stays a plain push.
  ReadFen(TestBoard, "4k3/8/8/8/8/8/4P3/4K3 w - e3 0 1");
  EXPECT_EQ(TestBoard.epSquare, 44);
  const MoveCode push = Legal(TestBoard, "e2e3");
  EXPECT_EQ(MoveCaptured(push), 0);
  MakeMove(TestBoard, push);
  EXPECT_TRUE(BoardIsConsistent(TestBoard));
  EXPECT_EQ(TestBoard.pieceCount[WhitePawn], 1);
}

struct GenerationCase {
  const char* fen;
  std::vector<const char*> present;
  std::vector<const char*> absent;
};

TEST(Generation, PinsEnPassantChecksAndCastling) {
  const GenerationCase cases[] = {
      // a pawn pinned on its file pushes but does not capture
      {"4r2k/8/3p1p2/4P3/8/8/8/4K3 w - - 0 1", {"e5e6"}, {"e5d6", "e5f6"}},
      // en passant that would open the rank to the king
      {"8/8/8/KPp4r/8/8/8/4k3 w - c6 0 1", {"b5b6"}, {"b5c6"}},
      // en passant does not answer a discovered check, but does take a checking pawn
      {"4b3/8/8/1K1pP3/8/8/8/4k3 w - d6 0 1", {"b5b6"}, {"e5d6"}},
      {"8/8/8/3pP3/4K3/8/8/7k w - d6 0 1", {"e5d6", "e4d5"}, {}},
      // no en passant without the pawn behind the square
      {"4k3/8/8/4P3/8/8/8/4K3 w - d6 0 1", {"e5e6"}, {"e5d6"}},
      // double check: king moves only
      {"4k3/8/8/8/8/5n2/3N4/r3K3 w - - 0 1", {"e1e2", "e1f2"}, {"d2f3", "d2b1", "e1f1"}},
      // the king cannot step back along the checking line
      {"4k3/8/8/8/8/8/8/r3K3 w - - 0 1", {"e1e2", "e1d2"}, {"e1f1", "e1d1"}},
      // castling through attacked f1 or d1 is not generated, b1 attacked does not matter
      {"4k3/8/b7/8/8/8/8/R3K2R w KQ - 0 1", {"e1c1"}, {"e1g1"}},
      {"4k3/8/8/8/6b1/8/8/R3K2R w KQ - 0 1", {"e1g1"}, {"e1c1"}},
      {"4k3/8/8/8/8/n7/8/R3K2R w KQ - 0 1", {"e1c1", "e1g1"}, {}},
  };
  for (const GenerationCase& c : cases) {
    ReadFen(TestBoard, c.fen);
    GenerateAll(List, TestBoard);
    const auto texts = Texts(List);
    for (const char* move : c.present) EXPECT_TRUE(Has(texts, move)) << c.fen << " " << move;
    for (const char* move : c.absent) EXPECT_FALSE(Has(texts, move)) << c.fen << " " << move;
    if (PopCount(TestBoard.checkers) == 2) {
      for (const auto& text : texts) EXPECT_EQ(text.substr(0, 2), "e1") << c.fen;
    }
  }
}

TEST(Generation, InitialOrderAndCapturesAndChecks) {
  SetInitialPosition(TestBoard);
  GenerateAll(List, TestBoard);
  const std::vector<std::string> expected = {
      "h2h3", "h2h4", "g2g3", "g2g4", "f2f3", "f2f4", "e2e3", "e2e4", "d2d3", "d2d4",
      "c2c3", "c2c4", "b2b3", "b2b4", "a2a3", "a2a4", "g1h3", "g1f3", "b1c3", "b1a3"};
  EXPECT_EQ(Texts(List), expected);

  // push promotions count as captures; promotions come queen, rook, bishop, knight
  ReadFen(TestBoard, "1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1");
  GenerateCaptures(List, TestBoard);
  EXPECT_EQ(Texts(List), (std::vector<std::string>{"a7a8q", "a7a8r", "a7a8b", "a7a8n", "a7b8q",
                                                   "a7b8r", "a7b8b", "a7b8n"}));

  // checks are appended behind the captures
  ReadFen(TestBoard, "4k3/8/8/3p4/8/2N5/8/R3K3 w - - 0 1");
  GenerateCaptures(List, TestBoard);
  EXPECT_EQ(Texts(List), std::vector<std::string>{"c3d5"});
  GenerateChecks(List, TestBoard);
  EXPECT_EQ(Texts(List), (std::vector<std::string>{"c3d5", "a1a8"}));
  ReadFen(TestBoard, "4k3/8/8/8/4N3/8/8/4K3 w - - 0 1");
  List.count = 0;
  GenerateChecks(List, TestBoard);
  EXPECT_EQ(Texts(List), (std::vector<std::string>{"e4f6", "e4d6"}));
}

// Out of check, the capture generator gives exactly the captures and promotions of the full
// list, in the full list's order, over the suites' positions and every position a move away.
TEST(Generation, CapturesAreTheTacticalMovesOfTheFullListInItsOrder) {
  int compared = 0;
  const auto compare = [&compared](const Board& board) {
    if (board.checkers) return;
    MoveList all, captures;
    GenerateAll(all, board);
    GenerateCaptures(captures, board);
    std::vector<MoveCode> expected, got;
    for (int i = 0; i < all.count; i++)
      if (IsTactical(all.entries[i].move)) expected.push_back(all.entries[i].move);
    for (int i = 0; i < captures.count; i++) got.push_back(captures.entries[i].move);
    ASSERT_EQ(got, expected) << WriteFen(board);
    compared++;
  };
  ForEachSuitePosition({"perftsuite.epd", "wac.epd", "bk.epd"}, [&](Board& board, const char*) {
    compare(board);
    MoveList moves;
    GenerateAll(moves, board);
    for (int i = 0; i < moves.count; i++) {
      MakeMove(board, moves.entries[i].move);
      compare(board);
      UnmakeMove(board);
    }
  });
  EXPECT_GT(compared, 10000);
}

TEST(Generation, ListNeverOverflows) {
  // far more pieces than a game allows: 278 queen moves, no pins
  ReadFen(TestBoard, "kQQQQQQQ/Q6Q/Q6Q/Q6Q/Q3Q2Q/Q6Q/Q6Q/QQQQQQQK w - - 0 1");
  GenerateAll(List, TestBoard);
  EXPECT_EQ(List.count, MaxMoves);
  ReadFen(TestBoard, "3Q4/1Q4Q1/4Q3/2Q4R/Q4Q2/3Q4/1Q4Rp/1K1BBNNk w - - 0 1");
  GenerateAll(List, TestBoard);
  EXPECT_EQ(List.count, 218);
}

TEST(MakeMove, SpecialMovesAndTheirUndo) {
  SetInitialPosition(TestBoard);
  const uint64_t initialKey = TestBoard.hashKey;
  MakeMove(TestBoard, Legal(TestBoard, "e2e4"));
  EXPECT_EQ(TestBoard.epSquare, 44);
  EXPECT_EQ(TestBoard.fifty, 0);
  EXPECT_EQ(TestBoard.ply, 1);
  EXPECT_EQ(TestBoard.side, Black);
  EXPECT_EQ(TestBoard.hashKey, initialKey ^ PieceKey[52][2] ^ PieceKey[36][2] ^ SideKey);
  UnmakeMove(TestBoard);
  MakeMove(TestBoard, Legal(TestBoard, "g1f3"));
  EXPECT_EQ(TestBoard.epSquare, NoSquare);
  EXPECT_EQ(TestBoard.fifty, 1);

  ReadFen(TestBoard, "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 3 1");
  MakeMove(TestBoard, Legal(TestBoard, "e1g1"));
  EXPECT_EQ(TestBoard.mailbox[Sq("g1")], WhiteKing);
  EXPECT_EQ(TestBoard.mailbox[Sq("f1")], WhiteRook);
  EXPECT_EQ(TestBoard.castling, 28);
  EXPECT_EQ(TestBoard.fifty, 4);
  UnmakeMove(TestBoard);
  EXPECT_EQ(TestBoard.castling, 15);
  EXPECT_EQ(TestBoard.mailbox[Sq("h1")], WhiteRook);
  MakeMove(TestBoard, Legal(TestBoard, "h1h8"));
  EXPECT_EQ(TestBoard.castling, CastleWhiteLong | CastleBlackLong);
  UnmakeMove(TestBoard);
  MakeMove(TestBoard, Legal(TestBoard, "e1e2"));
  EXPECT_EQ(TestBoard.castling, CastleBlackShort | CastleBlackLong);

  ReadFen(TestBoard, "3rk3/4P3/8/8/8/8/8/4K3 w - - 0 1");
  MakeMove(TestBoard, Legal(TestBoard, "e7d8q"));
  EXPECT_EQ(TestBoard.material[White], 1200);
  EXPECT_EQ(TestBoard.material[Black], 0);
  EXPECT_EQ(TestBoard.pieceCount[WhitePawn], 0);
  EXPECT_EQ(TestBoard.pieceCount[WhiteQueen], 1);
  EXPECT_EQ(TestBoard.checkers, SquareBit(Sq("d8")));

  ReadFen(TestBoard, "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1");
  MakeMove(TestBoard, Legal(TestBoard, "e5d6"));
  EXPECT_EQ(TestBoard.mailbox[Sq("d5")], NoPiece);
  EXPECT_EQ(TestBoard.material[Black], 0);
  UnmakeMove(TestBoard);
  EXPECT_EQ(TestBoard.mailbox[Sq("d5")], BlackPawn);
  EXPECT_EQ(TestBoard.epSquare, Sq("d6"));
  EXPECT_TRUE(BoardIsConsistent(TestBoard));
}

// Every move of a three-ply walk from positions with castling rights both kept and lost, en
// passant, promotions with and without captures and captures of a rook on its home square.
void ExpectKeyAfterMatches(Board& board, int depth, int& moves) {
  if (!board.checkers) {
    const uint64_t predicted = KeyAfterNull(board);
    MakeNullMove(board);
    EXPECT_EQ(predicted, PositionKey(board.hashKey, board.castling, board.epSquare)) << "null move";
    UnmakeNullMove(board);
  }
  MoveList list;
  GenerateAll(list, board);
  for (int i = 0; i < list.count; ++i) {
    const MoveCode move = list.entries[i].move;
    const uint64_t predicted = KeyAfter(board, move);
    MakeMove(board, move);
    moves++;
    if (predicted != PositionKey(board.hashKey, board.castling, board.epSquare)) {
      char text[MoveTextSize];
      ADD_FAILURE() << MoveToText(move, text) << " leading to " << WriteFen(board);
    }
    if (depth > 1) ExpectKeyAfterMatches(board, depth - 1, moves);
    UnmakeMove(board);
  }
}

TEST(MakeMove, KeyAfterPredictsTheKeyOfEveryMove) {
  const char* const fens[] = {
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
      "rnbqkbnr/pp1p1ppp/8/2pPp3/8/8/PPP1PPPP/RNBQKBNR w KQkq e6 0 3",
      "r3k2r/1P4P1/8/8/8/8/1p4p1/R3K2R b KQkq - 0 1",
  };
  for (const char* fen : fens) {
    ReadFen(TestBoard, fen);
    int moves = 0;
    ExpectKeyAfterMatches(TestBoard, 3, moves);
    EXPECT_GT(moves, 1000) << fen;
  }
  // Chess960 castlings: the king onto its rook's square, the rook onto the king's, either staying
  const char* const chess960[] = {
      "rk5r/8/8/8/8/8/8/RK5R w KQkq - 0 1",
      "2rk3r/8/8/8/8/8/8/2RK3R w KQkq - 0 1",
      "r3k1r1/1pp2ppp/8/8/8/3b4/1PP2PPP/R3K1R1 w GAga - 0 1",
  };
  for (const char* fen : chess960) {
    ReadFen(TestBoard, fen, nullptr, true);
    int moves = 0;
    ExpectKeyAfterMatches(TestBoard, 3, moves);
    EXPECT_GT(moves, 1000) << fen;
  }
}

struct CheckersCase {
  const char* fen;
  const char* move;
  std::vector<const char*> checkers;
};

TEST(MakeMove, IncrementalCheckers) {
  const CheckersCase cases[] = {
      {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", {"f1"}},
      {"k7/3p4/8/4P3/8/8/8/4K2B b - - 0 1", "d7d5", {}},
      {"k7/8/8/3pP3/8/8/8/4K2B w - d6 0 1", "e5d6", {"h1"}},
      {"1k6/8/8/8/8/8/1Q6/1R2K3 w - - 0 1", "b2e5", {"b1", "e5"}},
      {"4k3/8/8/8/8/8/4N3/4R1K1 w - - 0 1", "e2c3", {"e1"}},
      {"4k3/8/8/8/8/8/8/Rr2K3 w - - 0 1", "a1b1", {}},
      {"3k4/8/8/8/8/8/8/R3K3 w Q - 0 1", "e1c1", {"d1"}},
  };
  for (const CheckersCase& c : cases) {
    ReadFen(TestBoard, c.fen);
    MakeMove(TestBoard, Legal(TestBoard, c.move));
    Bitboard expected = 0;
    for (const char* square : c.checkers) expected |= SquareBit(Sq(square));
    EXPECT_EQ(TestBoard.checkers, expected) << c.fen << " " << c.move;
    EXPECT_TRUE(BoardIsConsistent(TestBoard)) << c.fen;
  }
}

TEST(UndoStack, EmptyUnmakesAndLongGames) {
  SetInitialPosition(TestBoard);
  UnmakeMove(TestBoard);
  UnmakeNullMove(TestBoard);
  EXPECT_EQ(WriteFen(TestBoard), InitialFen);

  // 1000 plies of knights shuffling: the oldest records go, the search keeps its headroom
  const char* cycle[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
  for (int ply = 0; ply < 1000; ++ply) PlayGameMove(TestBoard, Legal(TestBoard, cycle[ply % 4]));
  EXPECT_EQ(TestBoard.undoCount, UndoCapacity - SearchHeadroom);
  EXPECT_EQ(TestBoard.ply, 1000);
  EXPECT_EQ(TestBoard.fifty, 1000);
  EXPECT_EQ(TestBoard.undo[TestBoard.undoCount - 1].move,
            MakeMoveCode(Sq("f6"), Sq("g8"), BlackKnight, 0, 0));
  EXPECT_EQ(TestBoard.hashKey, 0x932427D80AA9E058u);
  for (int i = 0; i < TestBoard.undoCount; ++i) UnmakeMove(TestBoard);
  EXPECT_TRUE(BoardIsConsistent(TestBoard));
}

}  // namespace

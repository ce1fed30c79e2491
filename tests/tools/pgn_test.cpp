// The PGN reader against the forms games are written in and against broken games, and the writer:
// what it writes reads back as the same game.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "board/bitboard.h"
#include "board/board.h"
#include "board/makemove.h"
#include "board/move.h"
#include "tools/pgn.h"

namespace {

class PgnTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    InitTables();
    InitHashKeys();
  }
};

// The moves of the main line in coordinate notation, blank-separated.
std::string Moves(const PgnGame& game) {
  std::string moves;
  for (const PgnItem& item : game.items) {
    if (item.kind != PgnMove) continue;
    char text[MoveTextSize];
    if (!moves.empty()) moves += ' ';
    moves += MoveToText(item.move, text);
  }
  return moves;
}

std::vector<PgnItemKind> Kinds(const PgnGame& game, bool withMoves) {
  std::vector<PgnItemKind> kinds;
  for (const PgnItem& item : game.items)
    if (withMoves || item.kind != PgnMove) kinds.push_back(item.kind);
  return kinds;
}

struct ReadCase {
  const char* name;
  std::string text;
  size_t games;
  const char* moves;  // of the last game
  const char* result;
  std::vector<PgnItemKind> others;  // the last game's items but its moves, in order
};

TEST_F(PgnTest, ReadsTheFormsGamesAreWrittenIn) {
  const ReadCase cases[] = {
      {"the seven tag roster and others, CR LF line ends",
       "[Event \"E\"]\r\n[Site \"S\"]\r\n[Date \"2024.01.01\"]\r\n[Round \"1\"]\r\n[White \"W\"]\r\n[Black \"B\"]\r\n"
       "[Result \"1-0\"]\r\n[ECO \"C20\"]\r\n\r\n1. e4 e5 2. Nf3 1-0\r\n",
       1, "e2e4 e7e5 g1f3", "1-0", {}},
      {"move numbers with and without blanks, Black's dots",
       "1.e4 e5 2.Nf3 2...Nc6 3. Bb5 3... a6 4 Ba4 *", 1, "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4", "*", {}},
      {"comments, comments to the line end, NAGs and marks",
       "1. e4 {best by test} e5 ; to the end ( of line\n2. Nf3 $1 Nc6!? 3. Bb5?! a6?? 4. Ba4! Nf6!! 5. O-O? *", 1,
       "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6 e1g1", "*",
       {PgnComment, PgnLineComment, PgnNag, PgnNag, PgnNag, PgnNag, PgnNag, PgnNag, PgnNag}},
      {"nested variations, parentheses and braces inside them",
       "1. e4 (1. d4 d5 (1... Nf6 2. c4 {a ( b}) 2. c4) 1... e5 (1... c5 ; ) here\n2. Nf3) 2. Nf3 *", 1,
       "e2e4 e7e5 g1f3", "*", {PgnVariation, PgnVariation}},
      {"% escape lines", "% a note\n[Event \"x\"]\n\n1. e4\n%skip this (line\ne5 *", 1, "e2e4 e7e5", "*", {}},
      {"castling both ways, also with zeros",
       "1. e4 e5 2. Nf3 Nc6 3. Bc4 Bc5 4. O-O d6 5. d3 Bg4 6. Nc3 Qd7 7. Be3 0-0-0 *", 0, "", "", {}},
      {"captures and checks", "1. e4 d5 2. exd5 Qxd5 3. Nc3 Qe5+ 4. Be2 Qxe2+ 5. Ngxe2 *", 1,
       "e2e4 d7d5 e4d5 d8d5 b1c3 d5e5 f1e2 e5e2 g1e2", "*", {}},
      {"promotions with and without =, disambiguation by file",
       "[FEN \"4k3/1P4P1/8/8/8/8/4K3/R6R w - - 0 1\"]\n\n1. b8=Q+ Kd7 2. g8Q Kc6 3. Rad1 Kc5 4. Rhe1 *", 1,
       "b7b8q e8d7 g7g8q d7c6 a1d1 c6c5 h1e1", "*", {}},
      {"a FEN with its SetUp, Black to move",
       "[SetUp \"1\"]\n[FEN \"4k3/8/8/8/8/8/4P3/4K3 b - - 0 30\"]\n\n30... Kd7 31. e4 *", 1, "e8d7 e2e4", "*", {}},
      {"Chess960 from the Variant tag, castling as the king takes its rook",
       "[Variant \"Chess960\"]\n[FEN \"5k1r/5p2/8/8/8/8/5P2/5K1R w Hh - 0 1\"]\n\n1. O-O O-O 2. Kh1 *", 1,
       "f1h1 f8h8 g1h1", "*", {}},
      {"Chess960 named fischerandom",
       "[Variant \"fischerandom\"]\n[FEN \"5k1r/8/8/8/8/8/8/5K1R w Hh - 0 1\"]\n\n1. O-O *", 1, "f1h1", "*", {}},
      {"games without tags, each ended by its result", "1. e4 1-0 1. d4 0-1\n1. c4 1/2-1/2", 3, "c2c4", "1/2-1/2",
       {}},
      {"a game without its result, ended by the next one's tags",
       "[Event \"a\"]\n[Result \"0-1\"]\n\n1. e4 e5\n[Event \"b\"]\n\n1. d4 *", 2, "d2d4", "*", {}},
      {"a byte order mark and a lone CR", "\xEF\xBB\xBF[Event \"a\"]\r\r1. e4 e5\r*", 1, "e2e4 e7e5", "*", {}},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<PgnGame> games = ReadPgn(c.text);
    if (c.games == 0) {
      // only that every move read
      ASSERT_EQ(games.size(), 1u);
      EXPECT_EQ(games[0].error, "");
      EXPECT_NE(Moves(games[0]).find("e1g1"), std::string::npos) << Moves(games[0]);
      EXPECT_NE(Moves(games[0]).find("c1e3 e8c8"), std::string::npos) << Moves(games[0]);
      continue;
    }
    ASSERT_EQ(games.size(), c.games);
    for (const PgnGame& game : games) EXPECT_EQ(game.error, "") << game.errorLine;
    const PgnGame& game = games.back();
    EXPECT_EQ(Moves(game), c.moves);
    EXPECT_EQ(game.result, c.result);
    EXPECT_EQ(Kinds(game, false), c.others);
    EXPECT_EQ(game.unread, "");
  }
}

TEST_F(PgnTest, KeepsTagsCommentsMarksAndVariationsAsWritten) {
  const std::vector<PgnGame> games = ReadPgn(
      "[Event \"A \\\"quoted\\\" name\"]\n[Annotator \"C:\\\\x\"]\n[Result \"1-0\"]\n\n"
      "{before} 1. e4 {best by test} e5 ; to the end\n2. Nf3 $1 Nc6!? (2... d6 {Philidor} (2... f5)) 1-0\n");
  ASSERT_EQ(games.size(), 1u);
  const PgnGame& game = games[0];
  ASSERT_EQ(game.tags.size(), 3u);
  EXPECT_EQ(game.tags[0].name, "Event");
  EXPECT_EQ(game.tags[0].value, "A \"quoted\" name");
  EXPECT_EQ(*TagValue(game, "Annotator"), "C:\\x");
  EXPECT_EQ(game.firstLine, 1);
  ASSERT_EQ(game.items.size(), 10u);
  EXPECT_EQ(game.items[0].text, "before");
  EXPECT_EQ(game.items[2].text, "best by test");
  EXPECT_EQ(game.items[4].text, " to the end");
  EXPECT_EQ(game.items[6].nag, 1);
  EXPECT_EQ(game.items[8].nag, 5);
  EXPECT_EQ(game.items[9].text, "(2... d6 {Philidor} (2... f5))");
}

struct BrokenCase {
  const char* name;
  std::string text;
  size_t games;
  const char* moves;  // of the first game, up to what did not read
  const char* error;  // the start of the first game's message
  const char* unread;
  int errorLine;
};

// The starts of games as lichess and other sites write them: the names of normal chess and of
// Chess960 in the Variant tag, and castling rights that no rook can use, which are dropped with
// a note.
TEST_F(PgnTest, VariantNamesAndStaleCastlingRightsOfRealFiles) {
  struct StartCase {
    const char* tags;
    bool chess960;
    const char* fen;  // the start, written back
    const char* note;
  };
  const StartCase cases[] = {
      {"[Variant \"From Position\"]\n[FEN \"r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3\"]", false,
       "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3", ""},
      {"[Variant \"Standard\"]", false, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", ""},
      {"[Variant \"Chess\"]", false, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", ""},
      {"[Variant \"Chess960\"]\n[FEN \"5k1r/8/8/8/8/8/8/5K1R w Hh - 0 1\"]", true, "5k1r/8/8/8/8/8/8/5K1R w Kk - 0 1", ""},
      {"[Variant \"Fischerandom\"]\n[FEN \"5k1r/8/8/8/8/8/8/5K1R w Hh - 0 1\"]", true, "5k1r/8/8/8/8/8/8/5K1R w Kk - 0 1",
       ""},
      {"[Variant \"Standard\"]\n[FEN \"1rr3k1/p3ppbp/3pbnp1/7P/qP1BP1P1/5P2/1PPQ4/1NKR1B1R b Kq - 0 1\"]", false,
       "1rr3k1/p3ppbp/3pbnp1/7P/qP1BP1P1/5P2/1PPQ4/1NKR1B1R b - - 0 1",
       "castling 'Kq' of the FEN tag, which no rook can use, dropped"},
      {"[FEN \"r3k2r/8/8/8/8/8/8/R3K1R1 w KQkq - 0 1\"]", false, "r3k2r/8/8/8/8/8/8/R3K1R1 w Qkq - 0 1",
       "castling 'K' of the FEN tag, which no rook can use, dropped"},
      {"[Variant \"Chess960\"]\n[FEN \"5k1r/8/8/8/8/8/8/5K2 w Hh - 0 1\"]", true, "5k1r/8/8/8/8/8/8/5K2 w k - 0 1",
       "castling 'H' names no rook on the first rank, dropped in the FEN tag"},
  };
  for (const StartCase& c : cases) {
    SCOPED_TRACE(c.tags);
    const std::vector<PgnGame> games = ReadPgn(std::string(c.tags) + "\n\n*\n");
    ASSERT_EQ(games.size(), 1u);
    EXPECT_EQ(games[0].error, "");
    Board board;
    std::string note;
    ASSERT_TRUE(GameStartPosition(games[0], board, note));
    EXPECT_EQ(bool(board.chess960), c.chess960);
    EXPECT_EQ(WriteFen(board), c.fen);
    EXPECT_EQ(note, c.note);
  }
}

// A game that stops reading keeps its moves up to there and the rest of its text; the games
// after it read as if it were whole.
TEST_F(PgnTest, ABrokenGameKeepsItsTextAndSpoilsNoOther) {
  const std::string next = "\n\n[Event \"next\"]\n\n1. d4 d5 *\n";
  const BrokenCase cases[] = {
      {"an illegal move", "[Event \"a\"]\n\n1. e4 e5 2. Ke3 Nf6 1-0" + next, 2, "e2e4 e7e5", "an illegal move: Ke3",
       "2. Ke3 Nf6", 3},
      {"a move text that does not read", "1. e4 e5\n2. Nf3 @@@ Nc6 *" + next, 2, "e2e4 e7e5 g1f3",
       "a move text that does not read: @@@", "@@@ Nc6", 2},
      {"a null move", "1. e4 -- 2. d4 *" + next, 2, "e2e4", "a move text that does not read: --", "-- 2. d4", 1},
      {"a comment left open", "[Event \"a\"]\n\n1. e4 {open\n2. d4" + next, 2, "e2e4", "a comment that is not closed",
       "{open\n2. d4", 3},
      {"a comment left open after a move number", "1. e4 e5 2. {open" + next, 2, "e2e4 e7e5",
       "a comment that is not closed", "2. {open", 1},
      {"a variation left open", "[Event \"a\"]\n\n1. e4 (1. d4 e5 1-0" + next, 2, "e2e4",
       "a variation that is not closed", "(1. d4 e5 1-0", 3},
      {"a ) without its (", "1. e4 ) e5 *" + next, 2, "e2e4", "a move text that does not read: )", ") e5", 1},
      {"a NAG that does not read", "1. e4 $x e5 *" + next, 2, "e2e4", "a NAG that does not read", "$x e5", 1},
      {"a FEN that does not read", "[FEN \"8/8/8 w\"]\n\n1. e4 *" + next, 2, "", "the FEN does not read", "1. e4", 1},
      {"a FEN with a NUL", std::string("[FEN \"4k3/8/8/8/8/8/8/4K3 w - - 0 1") + '\0' + "\"]\n\n1. Kd1 *" + next, 2, "",
       "the FEN does not read (a control byte, \\x00)", "1. Kd1", 1},
      {"a FEN that cannot be played", "[FEN \"4k3/8/8/8/8/8/8/4KK2 w - - 0 1\"]\n\n1. Kd1 *" + next, 2, "",
       "the FEN cannot be played", "1. Kd1", 1},
      {"Chess960 castling rights without the Variant tag",
       "[FEN \"5k1r/8/8/8/8/8/8/5K1R w Hh - 0 1\"]\n\n1. O-O *" + next, 2, "", "the FEN does not read", "1. O-O", 1},
      {"a variant not played here", "[Variant \"Atomic\"]\n\n1. e4 *" + next, 2, "",
       "the variant Atomic is not played here", "1. e4", 1},
      {"a move cut off at the end of the text", "1. e4 e", 1, "e2e4", "a move text that does not read: e", "e", 1},
      {"text that is no game", "hello world" + next, 2, "", "a move text that does not read: hello",
       "hello world", 1},
  };
  for (const BrokenCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<PgnGame> games = ReadPgn(c.text);
    ASSERT_EQ(games.size(), c.games);
    EXPECT_EQ(Moves(games[0]), c.moves);
    EXPECT_EQ(games[0].error.substr(0, std::string(c.error).size()), c.error) << games[0].error;
    EXPECT_EQ(games[0].unread, c.unread);
    EXPECT_EQ(games[0].errorLine, c.errorLine);
    if (c.games == 2) {
      EXPECT_EQ(games[1].error, "");
      EXPECT_EQ(Moves(games[1]), "d2d4 d7d5");
      EXPECT_EQ(*TagValue(games[1], "Event"), "next");
    }
  }
  // A tag pair that does not read is kept as a comment; the game reads on.
  const std::vector<PgnGame> badTag = ReadPgn("[Event \"a\"\n[Site \"b\"]\n\n1. e4 *");
  ASSERT_EQ(badTag.size(), 1u);
  EXPECT_EQ(badTag[0].error, "a tag pair that does not read");
  EXPECT_EQ(Moves(badTag[0]), "e2e4");
  EXPECT_EQ(badTag[0].items[0].text, "[Event \"a\"");
  EXPECT_TRUE(ReadPgn("").empty());
  EXPECT_TRUE(ReadPgn(" \n\r\n% only a note\n").empty());
}

// The writer's text reads back as the same game: tags, moves, comments, marks, variations and
// result; what a broken game did not read comes back as comments, and then reads.
TEST_F(PgnTest, WrittenGamesReadBackTheSame) {
  const std::string text =
      "[Event \"A \\\"quoted\\\" name\"]\n[Result \"1-0\"]\n\n"
      "{before} 1. e4 {best by test} e5 ; to the end\n2. Nf3 $1 Nc6!? (2... d6 {Philidor} (2... f5\n3. exf5)) "
      "3. Bb5 a6 4. Ba4 Nf6 5. O-O Be7 6. Re1 b5 7. Bb3 d6 8. c3 O-O 9. h3 Nb8 10. d4 Nbd7 11. c4 c6 12. cxb5 "
      "axb5 13. Nc3 Bb7 14. Bg5 b4 15. Nb1 h6 16. Bh4 c5 17. dxe5 Nxe4 18. Bxe7 Qxe7 19. exd6 Qf6 20. Nbd2 "
      "Nxd6 21. Nc4 Nxc4 22. Bxc4 Nb6 23. Ne5 Rae8 24. Bxf7+ Rxf7 25. Nxf7 Rxe1+ 26. Qxe1 Kxf7 27. Qe3 Qg5 "
      "28. Qxg5 hxg5 29. b3 Ke6 30. a3 Kd6 31. axb4 cxb4 32. Ra5 Nd5 33. f3 Bc8 34. Kf2 Bf5 35. Ra7 g6 36. "
      "Ra6+ Kc5 37. Ke1 Nf4 38. g3 Nxh3 39. Kd2 Kb5 40. Rd6 Kc5 41. Ra6 Nf2 42. g4 Bd3 43. Re6 1-0\n"
      "[Variant \"Chess960\"]\n[FEN \"5k1r/5p2/8/8/8/8/5P2/5K1R w Hh - 0 1\"]\n\n1. O-O O-O 2. Kh1 *\n"
      "[SetUp \"1\"]\n[FEN \"4k3/1P4P1/8/8/8/8/4K3/R6R w - - 0 1\"]\n\n1. b8Q+ Kd7 2. g8=Q Kc6 3. Rad1 *\n"
      "[Event \"broken\"]\n\n1. e4 e5 2. Ke3 {a brace } ; and a line\n3. Nf3 0-1\n"
      // a comment's second line opens as a tag pair would: what follows it on that line in the
      // written text must not close one
      "[Event \"tag-like\"]\n\n1. d4 {open\n[Name \"x} ; y\n{z \"]\nw} *\n";
  const std::vector<PgnGame> games = ReadPgn(text);
  ASSERT_EQ(games.size(), 5u);
  for (size_t i = 0; i < games.size(); i++) {
    SCOPED_TRACE(i);
    const std::string written = WritePgn(games[i]);
    for (size_t start = 0, end; start < written.size(); start = end + 1) {
      end = written.find('\n', start);
      EXPECT_LE(end - start, 79u) << written.substr(start, end - start);
    }
    const std::vector<PgnGame> again = ReadPgn(written);
    ASSERT_EQ(again.size(), 1u) << written;
    EXPECT_EQ(again[0].error, "") << written;
    ASSERT_EQ(again[0].tags.size(), games[i].tags.size());
    for (size_t t = 0; t < games[i].tags.size(); t++) {
      EXPECT_EQ(again[0].tags[t].name, games[i].tags[t].name);
      EXPECT_EQ(again[0].tags[t].value, games[i].tags[t].value);
    }
    EXPECT_EQ(Moves(again[0]), Moves(games[i]));
    EXPECT_EQ(again[0].result, games[i].result);
    if (games[i].error.empty()) {
      ASSERT_EQ(again[0].items.size(), games[i].items.size()) << written;
      for (size_t k = 0; k < games[i].items.size(); k++) {
        // a comment to the line end comes back as a comment in braces
        const auto kind = [](PgnItemKind read) { return read == PgnLineComment ? PgnComment : read; };
        EXPECT_EQ(kind(again[0].items[k].kind), kind(games[i].items[k].kind));
        EXPECT_EQ(again[0].items[k].text, games[i].items[k].text);
        EXPECT_EQ(again[0].items[k].nag, games[i].items[k].nag);
      }
    }
  }
  EXPECT_NE(WritePgn(games[0]).find("24. Bxf7+ Rxf7"), std::string::npos);
  EXPECT_NE(WritePgn(games[1]).find("1. O-O O-O 2. Kh1 *"), std::string::npos);
  EXPECT_NE(WritePgn(games[2]).find("1. b8=Q+ Kd7 2. g8=Q Kc6 3. Rad1 *"), std::string::npos);
  EXPECT_NE(WritePgn(games[3]).find("1. e4 e5 {2. Ke3 {a brace } { ; and a line\n3. Nf3} 0-1"), std::string::npos)
      << WritePgn(games[3]);
}

// The export form has comments in braces only: those to the line end, in variations too, and a
// text with a closing brace goes on in a second comment.
TEST_F(PgnTest, ExportFormWritesEveryCommentInBraces) {
  const std::vector<PgnGame> games =
      ReadPgn("1. e4 ; plain\ne5 ; with } brace\n(1... c5 ; a ) here\n2. Nf3 ; x } y\n) 2. Nf3 *");
  ASSERT_EQ(games.size(), 1u);
  const std::string written = WritePgn(games[0]);
  EXPECT_EQ(written, "\n1. e4 { plain} 1... e5 { with } { brace} (1... c5 { a ) here}\n2. Nf3 ; x } y\n) 2. Nf3 *\n\n");
}

// Texts built at random from the characters of PGN never break the reader, and every game it
// reads writes out as text that reads back as that game.
TEST_F(PgnTest, RandomTextsReadAndWriteBack) {
  const std::string alphabet = "[]{}();$!?\n\n\"%*-/. 0123456789abcdefghKQRBNOx=+#e4e4Nf3  Event";
  std::mt19937 random(12345);
  int games = 0, moves = 0;
  for (int round = 0; round < 3000; round++) {
    std::string text;
    const int length = int(random() % 240);
    // Often a real opening, so that the moves after it have a position to be read in.
    if (round % 2 == 0) text = "[Event \"r\"]\n1. e4 e5 2. Nf3 Nc6 ";
    for (int i = 0; i < length; i++) text += alphabet[random() % alphabet.size()];
    for (const PgnGame& game : ReadPgn(text)) {
      games++;
      moves += int(Moves(game).size());
      const std::string written = WritePgn(game);
      const std::vector<PgnGame> again = ReadPgn(written);
      ASSERT_EQ(again.size(), 1u) << text << "\n---\n" << written;
      EXPECT_EQ(Moves(again[0]), Moves(game)) << text;
      EXPECT_EQ(again[0].result, game.result) << text;
    }
  }
  EXPECT_GT(games, 3000);
  EXPECT_GT(moves, 10000);
}

TEST_F(PgnTest, LinesOfMovesWithNumbersAndSigns) {
  Board board;
  ReadFen(board, "r1bqkbnr/pppp1ppp/2n5/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 2 4");
  const MoveCode mate = ParseSan(board, "Qxf7");
  EXPECT_EQ(PgnSan(board, mate), "Qxf7#");
  EXPECT_EQ(PgnLine(board, &mate, 1, "[%eval #0]"), "4. Qxf7# {[%eval #0]}");
  // from Black's move: numbered, and again after the comment
  ReadFen(board, "rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2");
  const MoveCode first = ParseSan(board, "Nc6");
  Board after = board;
  MakeMove(after, first);
  const MoveCode second = ParseSan(after, "Bb5");
  MakeMove(after, second);
  const MoveCode line[] = {first, second, ParseSan(after, "a6"), first};
  EXPECT_EQ(PgnLine(board, line, 3, "c"), "2... Nc6 {c} 3. Bb5 a6");
  EXPECT_EQ(PgnLine(board, line, 3), "2... Nc6 3. Bb5 a6");
  // an illegal move ends the line
  EXPECT_EQ(PgnLine(board, line, 4), "2... Nc6 3. Bb5 a6");
}

// What VisibleBytes writes as \xNN: control bytes (line ends and tabs only when lines are kept),
// and for messages the bytes that are no part of a UTF-8 character; a character is left whole.
TEST(PgnBytes, VisibleBytes) {
  using namespace std::string_literals;
  struct Case {
    std::string text;
    bool keepLines, plainText;
    std::string shown;
  };
  const Case cases[] = {
      {"a\0b"s, true, false, "a\\x00b"},
      {"line\nnext\ttab\r\x7F", true, false, "line\nnext\ttab\\x0D\\x7F"},
      {"line\nnext\ttab", false, false, "line\\x0Anext\\x09tab"},
      {"caf\xC3\xA9 \xE2\x82\xAC", false, true, "caf\xC3\xA9 \xE2\x82\xAC"},
      {"\xFF\xC3(\xE2\x82 \xC0\x80", false, true, "\\xFF\\xC3(\\xE2\\x82 \\xC0\\x80"},
      {"Latin-1 \xE9t\xE9", true, false, "Latin-1 \xE9t\xE9"},
      {"Latin-1 \xE9t\xE9", true, true, "Latin-1 \\xE9t\\xE9"},
      {"", true, true, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(VisibleBytes(c.text, c.keepLines, c.plainText), c.shown) << testing::PrintToString(c.text);
}

}  // namespace

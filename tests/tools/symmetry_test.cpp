// The evaluation symmetry checker and the "mt" file test: a faulty evaluator is caught at the
// first asymmetric position, and the engine's evaluation passes over the shared suites.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <stdlib.h>

#include "board/bitboard.h"
#include "board/board.h"
#include "eval/eval.h"
#include "eval/pawns.h"
#include "tests/build_paths.h"
#include "tools/symmetry.h"

namespace {

constexpr Bitboard SeventhRankBits = 0x00FF000000000000ull;

// A deliberately broken term: White's rooks on the seventh earn 20, Black's on the second are
// forgotten.
int ForgetsBlackSeventh(const Board& board, int alpha, int beta) {
  const int bonus = 20 * PopCount(board.pieces[WhiteRook] & SeventhRankBits);
  return Evaluate(board, alpha, beta) + (board.side == White ? bonus : -bonus);
}

class SymmetryTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    InitTables();
    InitHashKeys();
    ASSERT_TRUE(AllocPawnTable(9986));
  }

  // A file of its own for each test: the tests of this suite run side by side as processes.
  std::string WriteTempFile(const char* text) {
    std::string path = (std::filesystem::temp_directory_path() / "tavin-mt-XXXXXX").string();
    const int fd = mkstemp(path.data());
    EXPECT_GE(fd, 0);
    FILE* file = fdopen(fd, "wb");
    std::fputs(text, file);
    std::fclose(file);
    written_.push_back(path);
    return path;
  }

  void TearDown() override {
    for (const std::string& path : written_) std::remove(path.c_str());
    written_.clear();
  }

  std::vector<std::string> written_;

  Board board{};
};

TEST_F(SymmetryTest, CheckerCatchesABrokenTerm) {
  const char* fen = "4k3/R7/8/8/8/8/8/4K3 w - - 0 1";
  ASSERT_EQ(ReadFen(board, fen), 1);
  int e1 = 0, e2 = 0;
  EXPECT_TRUE(EvaluationIsSymmetric(board, e1, e2));
  EXPECT_EQ(e1, e2);
  EXPECT_EQ(board.side, Black);  // left mirrored
  ASSERT_EQ(ReadFen(board, fen), 1);
  EXPECT_FALSE(EvaluationIsSymmetric(board, e1, e2, ForgetsBlackSeventh));
  EXPECT_EQ(e1 - e2, 20);
}

TEST_F(SymmetryTest, FileTestStopsAtTheFirstAsymmetricPosition) {
  const std::string path = WriteTempFile(
      "4k3/8/8/8/8/8/8/R3K3 w - - 0 1\r\n"
      "4k3/R7/8/8/8/8/8/4K3 w - - 0 1\n"
      "4k3/R7/8/8/8/8/8/4K3 b - - 0 1\n");
  testing::internal::CaptureStdout();
  MirrorTestFile(board, path.c_str(), ForgetsBlackSeventh);
  const std::string out = testing::internal::GetCapturedStdout();
  // one line end is removed: the CR of the first line stays
  std::string expected =
      "4k3/8/8/8/8/8/8/R3K3 w - - 0 1\r\n"
      "4k3/R7/8/8/8/8/8/4K3 w - - 0 1\n"
      "Incorrect evaluation:\ne1 = 678\ne2 = 658\n";
#ifdef _WIN32
  // GoogleTest reads the captured output back as text there, which turns CR LF into LF.
  expected.erase(expected.find('\r'), 1);
#endif
  EXPECT_EQ(out, expected);
  EXPECT_EQ(board.side, Black);  // the last position read, mirrored
}

// Each line is taken whole, however long: a long tail stays with its position, and the asymmetric
// position after it is still found. Blank lines are skipped; tabs separate the fields.
TEST_F(SymmetryTest, FileTestTakesEachLineWholeAndSkipsBlankOnes) {
  const std::string tail(5000, 'x');
  const std::string path = WriteTempFile(("4k3/8/8/8/8/8/8/R3K3 w - - 0 1 " + tail + "\n\n  \t\n" +
                                          "4k3/R7/8/8/8/8/8/4K3\tw - - 0 1\n").c_str());
  testing::internal::CaptureStdout();
  MirrorTestFile(board, path.c_str(), ForgetsBlackSeventh);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "4k3/8/8/8/8/8/8/R3K3 w - - 0 1 " + tail +
                                                        "\n4k3/R7/8/8/8/8/8/4K3\tw - - 0 1\n"
                                                        "Incorrect evaluation:\ne1 = 678\ne2 = 658\n");
}

TEST_F(SymmetryTest, FileTestOverTheSuitesPrintsOnlyThePositions) {
  for (const char* name : {"perftsuite.epd", "wac.epd", "bk.epd"}) {
    const std::string path = std::string(TAVIN_TEST_DATA) + "/" + name;
    testing::internal::CaptureStdout();
    MirrorTestFile(board, path.c_str());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("Incorrect evaluation"), std::string::npos) << name;
    EXPECT_GT(out.size(), 1000u) << name;
  }
}

TEST_F(SymmetryTest, FileTestWithoutAFile) {
  testing::internal::CaptureStdout();
  MirrorTestFile(board, "/nonexistent/positions.epd");
  MirrorTestFile(board, "");
  MirrorTestFile(board, nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Can't open file: /nonexistent/positions.epd\n");
}

}  // namespace

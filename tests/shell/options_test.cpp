// The option table: setoption lines of every kind, values out of range or not values at all, and
// which options act during a search.
#include <gtest/gtest.h>

#include <string>

#include "search/state.h"
#include "search/tt.h"
#include "shell/console.h"
#include "shell/options.h"

namespace {

// Runs one option line and returns exactly what it printed, newline included; an empty string
// means the line was taken without a word.
std::string Set(const char* line) {
  testing::internal::CaptureStdout();
  SetOptionLine(line);
  return testing::internal::GetCapturedStdout();
}

class OptionLines : public testing::Test {
 protected:
  // The hash options act on real tables.
  static void SetUpTestSuite() {
    // Runs once before the first test of the suite, so its tests share one allocation of the
    // tables.
    UciMode = 1;
    AllocHashTables();
  }
  // The options are globals that outlive a test, so each test starts from the same values; UciMode
  // is among them because a test below turns it off.
  void SetUp() override {
    UciMode = 1;
    MultiPV = 1;
    PonderOption = 0;
  }
  void TearDown() override {
    MultiPV = 1;
    PonderOption = 0;
  }
};

TEST_F(OptionLines, SpinValuesAreClampedOrRefusedWithOneLine) {
  // The rows run in order on one MultiPV, so a row can rest on the one before: "5 lines" sets 5,
  // and the last three rows expect that 5 to be still there. A number out of range is clamped (0
  // to 1, 100000 to 128), while a missing or non-numeric value changes nothing.
  const struct {
    const char* line;
    const char* output;
    int multiPv;  // MultiPV after the line
  } cases[] = {
      {"setoption name MultiPV value 3", "", 3},
      {"setoption name multipv value 4", "", 4},
      {"setoption name MultiPV value 0", "info string MultiPV value 0 out of range: using 1\n", 1},
      {"setoption name MultiPV value 100000", "info string MultiPV value 100000 out of range: using 128\n", 128},
      {"setoption name MultiPV value 5 lines", "", 5},
      {"setoption name MultiPV", "info string MultiPV value (none) refused: a number from 1 to 128\n", 5},
      {"setoption name MultiPV value many", "info string MultiPV value many refused: a number from 1 to 128\n", 5},
      {"setoption name Ponder value true", "", 5},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Set(c.line), c.output) << c.line;
    EXPECT_EQ(MultiPV, c.multiPv) << c.line;
  }

  // A refused size keeps the tables as they are.
  const int32_t entries = HashEntryCount;
  EXPECT_EQ(Set("setoption name Hash value lots"), "info string Hash value lots refused: a number from 1 to 1048576\n");
  EXPECT_EQ(HashEntryCount, entries);
}

TEST_F(OptionLines, ChecksButtonsAndNames) {
  EXPECT_EQ(Set("setoption name Ponder value true"), "");
  EXPECT_EQ(PonderOption, 1);
  // Ponder is 1 at this point, so a refused word wrongly read as false would show as 0.
  EXPECT_EQ(Set("setoption name Ponder value yes"), "info string Ponder value yes refused: true or false\n");
  EXPECT_EQ(PonderOption, 1) << "a refused value leaves the option as it was";
  EXPECT_EQ(Set("setoption name PONDER value false"), "");
  EXPECT_EQ(PonderOption, 0);

  EXPECT_EQ(Set("setoption name Clear Hash"), "");
  // The doubled space must still name the button; an unmatched name would print the unknown option
  // line.
  EXPECT_EQ(Set("setoption name Clear  Hash value 1"), "") << "a button ignores any value";
  EXPECT_EQ(Set("setoption name Nothing value 3"), "info string unknown option Nothing\n");
  EXPECT_EQ(Set("setoption name"), "info string setoption without an option name\n");

  UciMode = 0;
  EXPECT_EQ(Set("setoption name MultiPV value 0"), "MultiPV value 0 out of range: using 1\n")
      << "outside UCI the lines go without the info prefix";
}

// An unknown name gives false, just as a known option that has to wait does.
TEST(OptionTable, OnlyMultiPvActsDuringASearch) {
  EXPECT_TRUE(OptionActsDuringSearch("setoption name multipv value 2"));
  EXPECT_FALSE(OptionActsDuringSearch("setoption name Hash value 2"));
  EXPECT_FALSE(OptionActsDuringSearch("setoption name Threads value 2"));
  EXPECT_FALSE(OptionActsDuringSearch("setoption name Nothing value 2"));
}

}  // namespace

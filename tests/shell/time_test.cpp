// The time budget and the commands that set it.
#include <gtest/gtest.h>

#include <climits>

#include "search/state.h"
#include "shell/clock.h"
#include "shell/console.h"
#include "shell/poll.h"

namespace {

// Checks how clock commands and go lines become a soft and a hard limit in milliseconds, and how
// command words are parsed. The commands leave their result in the global GameClock, and Now
// copies it out for comparison. An increment or a fixed time per move stays there for the next
// command, so the order of calls within a test matters. The overhead test also reads ClockLimits
// and SetGoBudget, which give the limits with the Move Overhead taken off.
struct Limits {
  int32_t soft, hard, increment;
};

// These are the stored values before any overhead: with overheadMs at 200, soft still reads 1500
// where ClockLimits gives 1300.
Limits Now() { return {GameClock.softMs, GameClock.hardMs, GameClock.incrementMs}; }

class TimeCommands : public testing::Test {
 protected:
  // GameClock outlives a test, so an increment or fixed time left by one would shift the budgets
  // of the next.
  void SetUp() override { GameClock = TimeControl{}; }
};

TEST_F(TimeCommands, BudgetFromTheRemainingTime) {
  EXPECT_EQ(CalcTimePerMove(60000, 1000), 2500);
  EXPECT_EQ(CalcTimePerMove(1000, 300), 25) << "an increment of a fifth of the clock or more is not added";
  EXPECT_EQ(CalcTimePerMove(0, 0), 0);
  EXPECT_EQ(CalcTimePerMove(-500, 1000), 0) << "a clock that has run out leaves no time";
  EXPECT_EQ(CalcTimePerMove(INT32_MAX, INT32_MAX), INT32_MAX / 40);
}

TEST_F(TimeCommands, XboardClockCommands) {
  TimeCommand("time 6000");
  // The time command counts hundredths of a second: 6000 is 60000 ms, a fortieth of that is 1500,
  // and the hard limit is three times the soft one.
  EXPECT_EQ(Now().soft, 1500);
  EXPECT_EQ(Now().hard, 4500);
  TimeCommand("time");
  EXPECT_EQ(Now().soft, 1500) << "without a value nothing changes";

  LevelCommand("level 40 5 2");
  EXPECT_EQ(Now().increment, 2000);
  LevelCommand("level 40 5");
  EXPECT_EQ(Now().increment, 2000);

  StCommand("st 2.5");
  EXPECT_EQ(Now().soft, 2360) << "2.5 s less the time the answer needs to reach the front end";
  EXPECT_EQ(Now().hard, 2360);
  // A fixed time per move holds whatever the clock says, until a level.
  TimeCommand("time 6000");
  EXPECT_EQ(Now().soft, 2360);
  // The explicit 0 also clears the increment of 2000 held so far; with it the budget below would
  // be 1500 + 2000 = 3500.
  LevelCommand("level 40 5 0");
  TimeCommand("time 6000");
  EXPECT_EQ(Now().soft, 1500);
}

TEST_F(TimeCommands, HugeAndNegativeValuesAreClamped) {
  TimeCommand("time 99999999999");
  EXPECT_EQ(Now().soft, INT32_MAX / 40) << "the clock is clamped to what a signed 32-bit count holds";
  EXPECT_EQ(Now().hard, 3 * (INT32_MAX / 40));
  TimeCommand("time -100");
  EXPECT_EQ(Now().soft, 0);
  // The time lines come before st, because a fixed time per move would keep them from changing the
  // limits.
  StCommand("st 1e30");
  EXPECT_EQ(Now().soft, MoveTimeLimit(INT32_MAX));
  StCommand("st -3");
  EXPECT_EQ(Now().soft, 0);
  // The increment is given in seconds, and 99999999 of them in milliseconds no longer fit 32 bits.
  LevelCommand("level 0 0 99999999");
  EXPECT_EQ(Now().increment, INT32_MAX);
}

TEST_F(TimeCommands, GoClockWordsForTheSideToMove) {
  GoClockWords("go wtime 1000 winc 500", White);
  EXPECT_EQ(Now().soft, 25) << "an increment of half the clock is not added";
  EXPECT_EQ(Now().increment, 500);

  GoClockWords("go wtime 60000 btime 1000 winc 300 binc 7", Black);
  // 1000 / 40 + 7 = 32; the 7 is below a fifth of the clock (200), so it is added.
  EXPECT_EQ(Now().soft, 32) << "the line's own increment counts";
  EXPECT_EQ(Now().hard, 96);
  EXPECT_EQ(Now().increment, 7);

  EXPECT_FALSE(GoClockWords("go movetime 500 depth 3", White));
  EXPECT_EQ(Now().soft, 32) << "a go without clock words keeps the limits";

  EXPECT_FALSE(GoClockWords("go infinite wtime 1000", White));
  EXPECT_EQ(Now().soft, 32) << "clock words after infinite do not count, and infinite leaves no budget";
  EXPECT_EQ(Now().hard, 96);
  EXPECT_TRUE(GoClockWords("go btime 10 wtime 4000", White));
  // 4000 / 40 + 7 = 107. The 7 came from a line for Black: a single increment is held, not one for
  // each side.
  EXPECT_EQ(Now().soft, 107) << "a line without an increment keeps the one held before";
}

// The whole line is read before the budget is set: the words may come in any order, and the
// increment is that of the line itself, also on the first move of a game.
TEST_F(TimeCommands, GoClockWordsInAnyOrder) {
  const char* const orders[] = {
      "go wtime 20000 btime 20000 winc 2000 binc 2000",
      "go winc 2000 binc 2000 wtime 20000 btime 20000",
      "go binc 2000 wtime 20000 winc 2000 btime 20000",
  };
  for (const char* line : orders) {
    // Without this reset the second line would find the first one's increment already held, and a
    // budget set too early would go unnoticed.
    GameClock = TimeControl{};
    EXPECT_TRUE(GoClockWords(line, White)) << line;
    EXPECT_EQ(Now().soft, 20000 / 40 + 2000) << line;
    EXPECT_EQ(Now().hard, 3 * (20000 / 40 + 2000)) << line;
    EXPECT_EQ(Now().increment, 2000) << line;
  }
  GameClock = TimeControl{};
  EXPECT_TRUE(GoClockWords("go winc 1000 movestogo 9 wtime 60000", White));
  EXPECT_EQ(Now().soft, 6990) << "the spread over the moves to go counts the line's increment too";
}

// With movestogo the clock is spread over the moves left, and even the last move of a period
// keeps its hard limit at half of the clock or less.
TEST_F(TimeCommands, MovesToGoSpreadsTheClock) {
  // Rows with 1000 ms or more fit (clock - 100) / (moves + 1), plus the increment if it is added:
  // 59900 / 10 + 1000 = 6990. The hard limit is three times the soft one unless the cap is lower,
  // as in 450 rather than 900.
  const struct {
    const char* line;
    int32_t increment, soft, hard;
  } cases[] = {
      {"go wtime 4000 btime 4000 movestogo 40", 0, 95, 285},
      {"go movestogo 40 wtime 4000", 0, 95, 285},
      {"go wtime 1000 movestogo 1", 0, 450, 450},
      {"go wtime 1000 movestogo 2", 0, 300, 450},
      {"go wtime 60000 movestogo 9", 1000, 6990, 20970},
      {"go wtime 100 movestogo 1", 1000, 45, 45},
      {"go wtime 0 movestogo 1", 0, 0, 0},
      {"go wtime -50 movestogo 3", 0, 0, 0},
      {"go wtime 99999999999 movestogo 1", 0, INT32_MAX / 2 - 50, INT32_MAX / 2 - 50},
      {"go wtime 60000 movestogo 0", 0, 1500, 4500},
      {"go wtime 60000 movestogo 99999999999", 0, 0, 0},
  };
  for (const auto& c : cases) {
    // These lines carry no increment and so use the held one, which each row must set for itself.
    GameClock.incrementMs = c.increment;
    EXPECT_TRUE(GoClockWords(c.line, White)) << c.line;
    EXPECT_EQ(Now().soft, c.soft) << c.line;
    EXPECT_EQ(Now().hard, c.hard) << c.line;
  }
}

// The Move Overhead is set aside by every budget of the clock and of a fixed time per move, and
// by nothing else; at 0 every budget is as it was.
TEST_F(TimeCommands, MoveOverheadIsSetAsideByEveryBudget) {
  for (int32_t overhead : {0, 200}) {
    // This also drops the fixed time that st left in the previous pass, which would make the time
    // command below ineffective.
    GameClock = TimeControl{};
    GameClock.overheadMs = overhead;
    TimeCommand("time 6000");
    EXPECT_EQ(ClockLimits().softMs, 1500 - overhead);
    // The overhead comes off after the tripling: 4500 - 200 = 4300, not 3 * 1300.
    EXPECT_EQ(ClockLimits().hardMs, 4500 - overhead);
    EXPECT_EQ(Now().soft, 1500) << "the clock itself is kept as it was given";

    GoClockWords("go wtime 60000 winc 1000", White);
    SearchLimitSet limits;
    SetGoBudget(limits, true, -1, false);
    EXPECT_EQ(limits.softMs, 2500 - overhead);
    SetGoBudget(limits, false, 1000, false);
    EXPECT_EQ(limits.softMs, MoveTimeLimit(1000) - overhead) << "movetime";
    EXPECT_EQ(limits.hardMs, MoveTimeLimit(1000) - overhead);
    // The same limits object still holds the movetime budget, so the call has to overwrite it.
    SetGoBudget(limits, false, -1, true);
    EXPECT_EQ(limits.hardMs, NoTimeLimitMs) << "a depth or node search keeps no time limit";

    StCommand("st 1");
    EXPECT_EQ(ClockLimits().hardMs, MoveTimeLimit(1000) - overhead) << "st";
  }
  GameClock = TimeControl{};
  GameClock.overheadMs = 5000;
  StCommand("st 1");
  EXPECT_EQ(ClockLimits().softMs, 0) << "more overhead than time leaves none, not less than none";
}

TEST(CommandWords, MatchingAndWords) {
  EXPECT_TRUE(MatchCommand("q", "quit", 1));
  EXPECT_TRUE(MatchCommand("an 3", "analyze", 2));
  EXPECT_FALSE(MatchCommand("a", "analyze", 2));
  EXPECT_FALSE(MatchCommand("quitx", "quit", 1));
  EXPECT_FALSE(MatchCommand("", "quit", 1));
  // Words count from 0 with the command itself, and a run of spaces separates like one.
  EXPECT_EQ(NthWord("go   wtime  5", 2), "5");
  EXPECT_EQ(NthWord("go", 1), "");
  // The second argument is returned only when no number can be read.
  EXPECT_EQ(WordToInt("12abc", 0), 12);
  EXPECT_EQ(WordToInt("abc", 7), 7);
  EXPECT_EQ(WordToInt("-99999999999", 0), INT32_MIN);
}

}  // namespace

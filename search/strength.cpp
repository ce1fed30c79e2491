// The weakened think: the node budget and the spread of each rating, the lines kept for the
// pick, and the pick itself.
#include "search/strength.h"

#include <algorithm>
#include <cmath>

#include "shell/console.h"

StrengthSetting Strength;

namespace {

// The ratings measured against Stockfish 15.1 (bench/strength_ladder.sh): the node budget and
// the spread at each, interpolated between them (the budget geometrically). The top entry is
// full strength, which scored 36 % (-102 +- 44 Elo) against Stockfish at 2000 at 10+0.1; its
// budget only shapes the curve below it. Between 1800 and the top Stockfish's scale climbs
// steeply: 1800 already needs a deep search with little spread. At the bottom the spread counts
// for more than the budget: fewer wild moves, not more nodes, brought 1400 up to Stockfish's.
struct StrengthAnchor {
  int32_t elo;
  double nodes;
  int32_t spreadCp;
};
constexpr StrengthAnchor Anchors[] = {
    {StrengthEloMin, 700, 170},
    {1400, 1500, 130},
    {1800, 150000, 20},
    {StrengthEloMax, 1000000, 0},
};

// The lines a weakened think chooses among.
constexpr int32_t WeakLineCount = 4;

}  // namespace

WeakPlay WeakPlayAt(int32_t elo) {
  elo = std::clamp(elo, StrengthEloMin, StrengthEloMax);
  if (elo >= StrengthEloMax) return WeakPlay{UINT64_MAX, 1, 0};
  int i = 0;
  while (Anchors[i + 1].elo < elo) i++;
  const StrengthAnchor& low = Anchors[i];
  const StrengthAnchor& high = Anchors[i + 1];
  const double t = double(elo - low.elo) / double(high.elo - low.elo);
  const double nodes = low.nodes * std::pow(high.nodes / low.nodes, t);
  const int32_t spread = int32_t(std::lround(low.spreadCp + t * (high.spreadCp - low.spreadCp)));
  return WeakPlay{uint64_t(nodes), spread > 0 ? WeakLineCount : 1, spread};
}

bool ThinkIsWeakened(const SearchLimitSet& limits) {
  return Strength.limited && Strength.elo < StrengthEloMax && !limits.infinite && limits.depth == LastDepth &&
         limits.nodes == UINT64_MAX && limits.mateMoves == 0 && limits.softMs != NoTimeLimitMs;
}

void KeepWeakLines(WeakLines& kept, int32_t depth, int32_t lines) {
  int count = 0;
  for (int i = 0; i < std::min(lines, int(MultiPvCapacity)); i++) {
    const MultiPvEntry& entry = MultiPvTable[i];
    if (entry.line.count == 0 || entry.score <= -InfScore) break;
    kept.lines[count] = entry.line;
    kept.scores[count] = entry.score;
    count++;
  }
  // A stopped iteration leaves no lines: the last complete ones stay.
  if (count == 0) return;
  kept.count = count;
  kept.depth = depth;
}

MoveCode PickWeakMove(const WeakLines& kept, int32_t spreadCp) {
  if (kept.count == 0) return 0;
  if (kept.scores[0] > MateThreshold || spreadCp <= 0) return kept.lines[0].moves[0];
  int chosen = 0;
  int64_t chosenValue = INT64_MIN;
  for (int i = 0; i < kept.count; i++) {
    const int64_t value = int64_t(kept.scores[i]) + int64_t(RandomWord() % uint64_t(spreadCp + 1));
    if (value > chosenValue) {
      chosen = i;
      chosenValue = value;
    }
  }
  return kept.lines[chosen].moves[0];
}

int32_t WeakAnswerMs(const SearchLimitSet& limits) { return std::min(limits.softMs / 2, limits.hardMs); }

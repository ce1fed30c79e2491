// The bench: a fixed set of positions, each searched to a fixed depth from an empty table. Its
// total node count is the search's signature, which changes only when the search tree does.
#pragma once

#include <cstdint>

struct BenchPosition {
  const char* fen;
  int depth;
};

constexpr int BenchPositionCount = 30;
extern const BenchPosition BenchPositions[BenchPositionCount];

// Searches every bench position from an empty table, to its own depth or, when depth is above
// 0, to that depth; prints a line for each, then the total nodes and the speed. Returns the
// total nodes.
uint64_t RunBench(int depth);

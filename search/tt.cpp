// The transposition table: sizing of both hash tables, probing and the replacement rule.
#include "search/tt.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "eval/pawns.h"
#include "search/state.h"
#include "shell/console.h"

TransEntry* TransTable = nullptr;
int32_t HashEntryCount = 0;
uint8_t HashAge = 0;

namespace {

// Both counts come from one figure in megabytes: 95 % for the main table, 5 % for the pawns.
constexpr double TransEntryBytes = 24.0;
constexpr double PawnEntryBytes = 168.0;
constexpr int32_t DefaultEntryCount = 1328196;
constexpr int32_t DefaultPawnCount = 9986;

void PrintSizes() {
  if (UciMode) return;
  EmitF("main hash: %8ld nodes = ", long(HashEntryCount));
  EmitF("%.2lf MB\n", HashEntryCount * TransEntryBytes / 1048576.0);
  EmitF("pawn hash: %8ld nodes = ", long(PawnEntryCount));
  EmitF("%.2lf MB\n", PawnEntryCount * PawnEntryBytes / 1048576.0);
}

void RefuseResize(const char* reason, int32_t megabytes) {
  EmitF("%shash size %d MB %s: keeping the tables of %d entries\n", UciMode ? "info string " : "",
        int(megabytes), reason, int(HashEntryCount));
}

}  // namespace

void AllocHashTables() {
  // calloc zero-fills, so every move starts as 0 and no lock is ever written by chance.
  TransEntry* table = static_cast<TransEntry*>(calloc(size_t(DefaultEntryCount), sizeof(TransEntry)));
  if (table == nullptr || !AllocPawnTable(DefaultPawnCount)) {
    Emit("Unable to allocate the hash tables\n");
    exit(1);
  }
  free(TransTable);
  TransTable = table;
  HashEntryCount = DefaultEntryCount;
  PrintSizes();
}

bool ResizeHashTables(int32_t megabytes) {
  if (megabytes < 1) {
    RefuseResize("refused (at least 1 MB)", megabytes);
    return false;
  }
  const double entries = 0.95 * megabytes * 1048576.0 / TransEntryBytes;
  const double pawnEntries = megabytes * 0.05 * 1048576.0 / PawnEntryBytes;
  if (entries >= 2147483648.0) {
    RefuseResize("refused (too large)", megabytes);
    return false;
  }
  const int32_t count = int32_t(entries);
  const int32_t pawnCount = int32_t(pawnEntries);

  // The new tables are had before the old ones go, so a failure leaves a usable table.
  TransEntry* table = static_cast<TransEntry*>(calloc(size_t(count), sizeof(TransEntry)));
  if (table == nullptr) {
    RefuseResize("cannot be allocated", megabytes);
    return false;
  }
  if (!AllocPawnTable(pawnCount)) {
    free(table);
    RefuseResize("cannot be allocated", megabytes);
    return false;
  }
  free(TransTable);
  TransTable = table;
  HashEntryCount = count;
  PrintSizes();
  return true;
}

void ClearHashTables() {
  memset(TransTable, 0, size_t(HashEntryCount) * sizeof(TransEntry));
  ClearPawnTable();
  HashAge = 0;
}

const TransEntry* ProbeHash(const Board& board) {
  const uint64_t key = TableKey(board);
  const TransEntry* entry = &TransTable[key % uint64_t(HashEntryCount)];
  return entry->lock == uint32_t(key) ? entry : nullptr;
}

void StoreHash(const Board& board, MoveCode move, int depth, int score, int bound, int marks, int ply) {
  const uint64_t key = TableKey(board);
  TransEntry& entry = TransTable[key % uint64_t(HashEntryCount)];
  // Depths compare as unsigned 16-bit values, so a negative depth counts as a very deep one.
  if (entry.age == HashAge && entry.depth > uint16_t(depth)) return;
  entry.age = HashAge;
  entry.depth = uint16_t(depth);
  entry.score = ScoreToTable(score, ply);
  entry.marks = uint8_t(marks);
  entry.lock = uint32_t(key);
  entry.move = move;
  entry.bound = uint8_t(bound);
}

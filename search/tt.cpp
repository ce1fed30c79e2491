// The transposition table: sizing of both hash tables, probing and the replacement rule.
#include "search/tt.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "eval/pawns.h"
#include "search/state.h"
#include "search/threads.h"
#include "shell/console.h"

TransSlot* TransTable = nullptr;
int32_t HashEntryCount = 0;
std::atomic<uint8_t> HashAge = 0;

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

// Slot words are read and written whole, without ordering: the check word catches a slot that
// another thread was rewriting.
inline uint64_t LoadWord(const uint64_t& word) { return __atomic_load_n(&word, __ATOMIC_RELAXED); }
inline void StoreWord(uint64_t& word, uint64_t value) { __atomic_store_n(&word, value, __ATOMIC_RELAXED); }

inline uint32_t CheckWord(uint32_t lock, uint64_t data, uint64_t meta) {
  return lock ^ uint32_t(data) ^ uint32_t(data >> 32) ^ uint32_t(meta);
}

void RefuseResize(const char* reason, int32_t megabytes) {
  EmitF("%shash size %d MB %s: keeping the tables of %d entries\n", UciMode ? "info string " : "",
        int(megabytes), reason, int(HashEntryCount));
}

}  // namespace

void AllocHashTables() {
  // calloc zero-fills, so every move starts as 0 and no lock is ever written by chance.
  TransSlot* table = static_cast<TransSlot*>(calloc(size_t(DefaultEntryCount), sizeof(TransSlot)));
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
  TransSlot* table = static_cast<TransSlot*>(calloc(size_t(count), sizeof(TransSlot)));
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
  ResizeHelperPawnTables();
  return true;
}

void ClearHashTables() {
  memset(TransTable, 0, size_t(HashEntryCount) * sizeof(TransSlot));
  ClearPawnTable();
  ClearHelperPawnTables();
  HashAge = 0;
}

bool ProbeHash(const Board& board, TransEntry& entry) {
  const uint64_t key = TableKey(board);
  const TransSlot& slot = TransTable[key % uint64_t(HashEntryCount)];
  const uint64_t data = LoadWord(slot.data);
  const uint64_t meta = LoadWord(slot.meta);
  const uint32_t lock = CheckWord(uint32_t(meta >> 32), data, meta);
  if (lock != uint32_t(key)) return false;
  entry.age = uint8_t(meta >> 16);
  entry.depth = uint16_t(meta);
  entry.score = int32_t(uint32_t(data >> 32));
  entry.marks = uint8_t((meta >> 24) & 0x0F);
  entry.lock = lock;
  entry.move = MoveCode(uint32_t(data));
  entry.bound = uint8_t((meta >> 24) & 0xF0);
  return true;
}

void StoreHash(const Board& board, MoveCode move, int depth, int score, int bound, int marks, int ply) {
  const uint64_t key = TableKey(board);
  TransSlot& slot = TransTable[key % uint64_t(HashEntryCount)];
  const uint8_t age = HashAge.load(std::memory_order_relaxed);
  // Depths compare as unsigned 16-bit values, so a negative depth counts as a very deep one.
  const uint64_t held = LoadWord(slot.meta);
  if (uint8_t(held >> 16) == age && uint16_t(held) > uint16_t(depth)) return;
  const uint64_t data = uint64_t(uint32_t(move)) | uint64_t(uint32_t(ScoreToTable(score, ply))) << 32;
  const uint32_t low = uint32_t(uint16_t(depth)) | uint32_t(age) << 16 |
                       uint32_t((marks & 0x0F) | (bound & 0xF0)) << 24;
  StoreWord(slot.data, data);
  StoreWord(slot.meta, uint64_t(CheckWord(uint32_t(key), data, low)) << 32 | low);
}

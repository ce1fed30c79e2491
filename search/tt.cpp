// The transposition table: sizing of both hash tables, probing and the replacement rule.
#include "search/tt.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "eval/pawns.h"
#include "platform/platform.h"
#include "search/state.h"
#include "search/threads.h"
#include "shell/console.h"

TransSlot* TransTable = nullptr;
int64_t HashEntryCount = 0;
std::atomic<uint8_t> HashAge = 0;

namespace {

// The main table is a large allocation of its own (in 2 MB pages where the system grants them:
// a probe is a random load, and with small pages nearly every probe would also miss the address
// translation cache). It reads as zeros.
size_t TransTableBytes = 0;

size_t TableBytes(int64_t count) { return size_t(count) * sizeof(TransSlot); }

void FreeTransTable() {
  FreeLarge(TransTable, TransTableBytes);
  TransTable = nullptr;
  TransTableBytes = 0;
}

// Both counts come from one figure in megabytes: 95 % for the main table, 5 % for the pawns.
constexpr double TransEntryBytes = 24.0;
constexpr double PawnEntryBytes = 168.0;
constexpr int32_t DefaultEntryCount = 1328196;
constexpr int32_t DefaultPawnCount = 9986;

void PrintSizes() {
  if (UciMode) return;
  EmitF("main hash: %8lld nodes = ", (long long)HashEntryCount);
  EmitF("%.2lf MB\n", HashEntryCount * TransEntryBytes / 1048576.0);
  EmitF("pawn hash: %8ld nodes = ", long(PawnEntryCount));
  EmitF("%.2lf MB\n", PawnEntryCount * PawnEntryBytes / 1048576.0);
}

void RefuseResize(const char* reason, int32_t megabytes) {
  EmitF("%shash size %d MB %s: keeping the tables of %lld entries\n", UciMode ? "info string " : "",
        int(megabytes), reason, (long long)HashEntryCount);
}

}  // namespace

void AllocHashTables() {
  // The mapping reads as zeros, so every move starts as 0 and no lock is ever written by chance.
  // Its pages are left untouched here, to keep the start-up short.
  auto* table = static_cast<TransSlot*>(AllocateLarge(TableBytes(DefaultEntryCount), false));
  if (table == nullptr || !AllocPawnTable(DefaultPawnCount)) {
    Emit("Unable to allocate the hash tables\n");
    exit(1);
  }
  FreeTransTable();
  TransTable = table;
  TransTableBytes = TableBytes(DefaultEntryCount);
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
  if (megabytes > MaxHashMegabytes) {
    RefuseResize("refused (too large)", megabytes);
    return false;
  }
  const int64_t count = int64_t(entries);
  const int32_t pawnCount = int32_t(pawnEntries);

  // The new tables are had before the old ones go, so a failure leaves a usable table.
  // Every page is written once here, so that the search meets no page faults of its own.
  auto* table = static_cast<TransSlot*>(AllocateLarge(TableBytes(count), true));
  if (table == nullptr) {
    RefuseResize("cannot be allocated", megabytes);
    return false;
  }
  if (!AllocPawnTable(pawnCount)) {
    FreeLarge(table, TableBytes(count));
    RefuseResize("cannot be allocated", megabytes);
    return false;
  }
  FreeTransTable();
  TransTable = table;
  TransTableBytes = TableBytes(count);
  HashEntryCount = count;
  PrintSizes();
  ResizeHelperPawnTables();
  return true;
}

void ClearHashTables() {
  memset(TransTable, 0, TableBytes(HashEntryCount));
  ClearPawnTable();
  ClearHelperPawnTables();
  HashAge = 0;
}

void StoreHash(const Board& board, MoveCode move, int depth, int score, int bound, int marks, int ply) {
  const uint64_t key = TableKey(board);
  TransSlot& slot = SlotOf(key);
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

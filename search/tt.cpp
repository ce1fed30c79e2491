// The transposition table: sizing of both hash tables, probing and the replacement rule.
#include "search/tt.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <sys/mman.h>

#include "eval/pawns.h"
#include "search/state.h"
#include "search/threads.h"
#include "shell/console.h"

TransSlot* TransTable = nullptr;
int32_t HashEntryCount = 0;
std::atomic<uint8_t> HashAge = 0;

namespace {

// The main table is a mapping of its own, in whole 2 MB pages on a 2 MB boundary, and asks the
// system for transparent huge pages: a probe is a random load, and with small pages nearly every
// probe would also miss the address translation cache. Where huge pages are not granted the
// table works the same on small ones. A fresh anonymous mapping reads as zeros.
constexpr size_t HugePageBytes = size_t(2) << 20;
size_t TransTableBytes = 0;

size_t MappedBytes(int32_t count) {
  const size_t bytes = size_t(count) * sizeof(TransSlot);
  return (bytes + HugePageBytes - 1) / HugePageBytes * HugePageBytes;
}

// A zeroed table of count slots, or null when the system refuses the memory. With touch, every
// page is written once here, so that the search meets no page faults of its own.
TransSlot* MapTransTable(int32_t count, bool touch) {
  const size_t bytes = MappedBytes(count);
  // Mapped with a page of room, then trimmed to the aligned part.
  void* mapped = mmap(nullptr, bytes + HugePageBytes, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  const uintptr_t start = reinterpret_cast<uintptr_t>(mapped);
  const uintptr_t aligned = (start + HugePageBytes - 1) / HugePageBytes * HugePageBytes;
  if (aligned > start) munmap(mapped, aligned - start);
  const size_t tail = start + HugePageBytes - aligned;
  if (tail > 0) munmap(reinterpret_cast<void*>(aligned + bytes), tail);
  void* table = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
  madvise(table, bytes, MADV_HUGEPAGE);
#endif
  if (touch) memset(table, 0, bytes);
  return static_cast<TransSlot*>(table);
}

void UnmapTransTable() {
  if (TransTable != nullptr) munmap(TransTable, TransTableBytes);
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
  // The mapping reads as zeros, so every move starts as 0 and no lock is ever written by chance.
  // Its pages are left untouched here, to keep the start-up short.
  TransSlot* table = MapTransTable(DefaultEntryCount, false);
  if (table == nullptr || !AllocPawnTable(DefaultPawnCount)) {
    Emit("Unable to allocate the hash tables\n");
    exit(1);
  }
  UnmapTransTable();
  TransTable = table;
  TransTableBytes = MappedBytes(DefaultEntryCount);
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
  TransSlot* table = MapTransTable(count, true);
  if (table == nullptr) {
    RefuseResize("cannot be allocated", megabytes);
    return false;
  }
  if (!AllocPawnTable(pawnCount)) {
    munmap(table, MappedBytes(count));
    RefuseResize("cannot be allocated", megabytes);
    return false;
  }
  UnmapTransTable();
  TransTable = table;
  TransTableBytes = MappedBytes(count);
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

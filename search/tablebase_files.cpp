// The published table facts, the path's folders and the checks of one table file.
//
// The layout checked is the one the probing code (fathom) reads when it first probes a table: a
// magic number, a flags byte, for each of the table's parts (one for an ending without pawns, one
// per file of the leading pawn otherwise, and each twice when the two sides to move are stored
// apart) the order of the pieces, then each part's compression header (block size, index bits,
// block count, code lengths, symbol tree), then the distance maps of a DTZ file, then the index,
// size and data blocks. The probing code trusts all of it: a symbol tree with a loop recurses
// until the stack ends, a symbol past the tree or a piece list that is not the ending's reads
// past its tables. Those are refused here. A small file (all of the 3- and 4-piece ones, a few
// hundred of 5 and 6) is read whole and its checksum compared too; the index and data blocks of
// a larger one are left to tbverify, which reads every byte.
#include "search/tablebase_files.h"

#include "platform/platform.h"
#include "search/md5.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace {

constexpr uint8_t HexValue(char c) {
  return uint8_t(c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : 0);
}

template <size_t N>
constexpr PublishedTable Row(const char (&ending)[N], uint64_t wdlBytes, uint64_t dtzBytes, const char (&wdlMd5)[33],
                             const char (&dtzMd5)[33]) {
  static_assert(N <= sizeof(PublishedTable::ending));
  PublishedTable row{};
  for (size_t i = 0; i < N; i++) row.ending[i] = ending[i];
  row.bytes[TableWdl] = wdlBytes;
  row.bytes[TableDtz] = dtzBytes;
  for (int i = 0; i < 16; i++) {
    row.md5[TableWdl][i] = uint8_t(HexValue(wdlMd5[2 * i]) << 4 | HexValue(wdlMd5[2 * i + 1]));
    row.md5[TableDtz][i] = uint8_t(HexValue(dtzMd5[2 * i]) << 4 | HexValue(dtzMd5[2 * i + 1]));
  }
  return row;
}

// Built by the compiler: the raw checksums, no text, in the binary.
constexpr PublishedTable Published[] = {
#include "search/syzygy_published.inc"
};

constexpr const char* Extensions[2] = {".rtbw", ".rtbz"};
constexpr uint32_t Magic[2] = {0x5d23e871, 0xa50c66d7};

// The probing code's limits: the symbols of a part, and its code lengths in a 64-bit word.
constexpr uint32_t MaxSymbols = 4096;
constexpr int MaxCodeLength = 32;

// The head of a file, read once; every read is checked against its end.
struct Head {
  std::vector<uint8_t> bytes;
  uint64_t fileBytes = 0;
  size_t at = 0;
  mutable bool cut = false;  // a read went past the head read, short of the file's end
  bool Has(size_t count) const {
    if (at <= bytes.size() && count <= bytes.size() - at) return true;
    cut = cut || at + uint64_t(count) <= fileBytes;
    return false;
  }
  uint32_t U16(size_t offset) const { return uint32_t(bytes[offset]) | uint32_t(bytes[offset + 1]) << 8; }
  uint32_t U32(size_t offset) const { return U16(offset) | U16(offset + 2) << 16; }
};

// The pieces of an ending by the probing code's numbers: 1-6 White's pawn to king, 9-14 Black's.
struct Material {
  int count[16] = {};
  int pieces = 0;
  int pawns[2] = {0, 0};  // the leading pawns' colour first
  bool hasPawns = false;
  bool twoKingEncoding = false;  // no piece type held once but the kings
};

Material MaterialOf(std::string_view ending) {
  static constexpr std::string_view Letters = "PNBRQK";
  Material m;
  int colour = 0;
  for (const char c : ending) {
    if (c == 'v') {
      colour = 8;
      continue;
    }
    m.count[colour + 1 + int(Letters.find(c))]++;
    m.pieces++;
  }
  m.pawns[0] = m.count[1];
  m.pawns[1] = m.count[9];
  m.hasPawns = m.pawns[0] + m.pawns[1] > 0;
  if (m.pawns[1] > 0 && (m.pawns[0] == 0 || m.pawns[0] > m.pawns[1])) std::swap(m.pawns[0], m.pawns[1]);
  int single = 0;
  for (const int n : m.count) single += n == 1;
  m.twoKingEncoding = !m.hasPawns && single == 2;
  return m;
}

// One part's piece list and order (the nibbles at shift of the bytes at `at`): every piece of the
// ending once, each type in one run, the leading pawns first, and an order within the groups.
bool PieceOrderFits(const Head& head, size_t at, int shift, const Material& m) {
  const bool morePawns = m.hasPawns && m.pawns[1] > 0;
  int seen[16] = {};
  int pieces[16];
  for (int i = 0; i < m.pieces; i++) {
    pieces[i] = (head.bytes[at + 1 + morePawns + i] >> shift) & 15;
    // A type seen before must continue the run it began.
    if (seen[pieces[i]] > 0 && pieces[i - 1] != pieces[i]) return false;
    seen[pieces[i]]++;
  }
  for (int p = 0; p < 16; p++)
    if (seen[p] != m.count[p]) return false;
  // The groups as the index counts them: the leading group, Black's or White's other pawns, then
  // each run of like pieces.
  int groups = 1;
  int k = m.hasPawns ? m.pawns[0] : m.twoKingEncoding ? 2 : 3;
  if (m.hasPawns) {
    for (int i = 0; i < k; i++)
      if ((pieces[i] & 7) != 1 || pieces[i] != pieces[0]) return false;
    if (morePawns) {
      for (int i = k; i < k + m.pawns[1]; i++)
        if ((pieces[i] & 7) != 1 || pieces[i] == pieces[0]) return false;
      k += m.pawns[1];
      groups++;
    }
  }
  for (int i = k; i < m.pieces; i++) groups += i == k || pieces[i] != pieces[i - 1];
  const int order = (head.bytes[at] >> shift) & 15;
  const int order2 = morePawns ? (head.bytes[at + 1] >> shift) & 15 : 15;
  return order < groups && (!morePawns || (order2 < groups && order2 != order));
}

// One part's compression header at head.at, which it passes. Reports the bytes its size and data
// blocks take, and its flags byte.
bool PairsFit(Head& head, TableKind kind, uint64_t& blockBytes, uint8_t& flags) {
  if (!head.Has(1)) return false;
  const size_t at = head.at;
  flags = head.bytes[at];
  if (flags & 0x80) {
    // One value for every position of the part.
    if (!head.Has(2)) return false;
    head.at += 2;
    return kind != TableWdl || head.bytes[at + 1] <= 4;
  }
  if (!head.Has(12)) return false;
  const int blockSize = head.bytes[at + 1];
  const int idxBits = head.bytes[at + 2];
  const uint64_t realBlocks = head.U32(at + 4);
  const uint64_t blocks = realBlocks + head.bytes[at + 3];
  const int maxLen = head.bytes[at + 8];
  const int minLen = head.bytes[at + 9];
  if (blockSize >= 32 || idxBits < 1 || idxBits > 40 || minLen < 1 || maxLen < minLen || maxLen > MaxCodeLength)
    return false;
  const int lengths = maxLen - minLen + 1;
  if (!head.Has(12 + 2 * size_t(lengths))) return false;
  const uint32_t symbols = head.U16(at + 10 + 2 * size_t(lengths));
  const size_t tree = at + 12 + 2 * size_t(lengths);
  if (symbols == 0 || symbols >= MaxSymbols) return false;
  head.at = tree;
  if (!head.Has(3 * size_t(symbols) + (symbols & 1))) return false;
  head.at = tree + 3 * size_t(symbols) + (symbols & 1);

  // The symbol tree: a symbol is a leaf or a pair of symbols of the tree, and no symbol contains
  // itself (walked without recursion: 0 unseen, 1 on the way, 2 done).
  const auto left = [&](uint32_t s) { return uint32_t(head.bytes[tree + 3 * s + 1] & 15) << 8 | head.bytes[tree + 3 * s]; };
  const auto right = [&](uint32_t s) { return uint32_t(head.bytes[tree + 3 * s + 2]) << 4 | head.bytes[tree + 3 * s + 1] >> 4; };
  std::vector<uint8_t> state(symbols, 0);
  std::vector<uint32_t> stack;
  for (uint32_t root = 0; root < symbols; root++) {
    if (state[root] == 2) continue;
    stack.push_back(root);
    while (!stack.empty()) {
      const uint32_t s = stack.back();
      if (right(s) == 0xfff) {
        // A leaf: its value (a WDL table's is a result, 0 to 4).
        if (kind == TableWdl && left(s) > 4) return false;
        state[s] = 2;
        stack.pop_back();
        continue;
      }
      if (left(s) >= symbols || right(s) >= symbols) return false;
      state[s] = 1;
      bool waits = false;
      for (const uint32_t child : {left(s), right(s)}) {
        if (state[child] == 1) return false;
        if (state[child] == 0) {
          stack.push_back(child);
          waits = true;
        }
      }
      if (!waits) {
        state[s] = 2;
        stack.pop_back();
      }
    }
  }

  // The canonical code: the first code of each length (in a 64-bit word, as the decoder keeps
  // them), and the symbol each code decodes to, which must be in the tree.
  uint64_t base[MaxCodeLength + 1];
  const auto offset = [&](int i) { return uint64_t(head.U16(at + 10 + 2 * size_t(i))); };
  base[lengths - 1] = 0;
  for (int i = lengths - 2; i >= 0; i--) base[i] = (base[i + 1] + offset(i) - offset(i + 1)) / 2;
  for (int i = 0; i < lengths; i++) base[i] <<= 64 - (minLen + i);
  // The codes of length minLen + i are those from base[i] up to the least base of the shorter
  // lengths (the decoder takes the first length whose base the code reaches).
  uint64_t ceiling = ~0ull;
  bool open = true;  // the ceiling is past every 64-bit code
  for (int i = 0; i < lengths; i++) {
    if (open || base[i] < ceiling) {
      const uint64_t top = open ? ~0ull - base[i] : ceiling - 1 - base[i];
      if (offset(i) + (top >> (64 - (minLen + i))) >= symbols) return false;
      ceiling = base[i];
      open = false;
    }
  }
  if (realBlocks > (uint64_t(1) << 40) >> blockSize) return false;
  blockBytes = 2 * blocks + (realBlocks << blockSize);
  return true;
}

bool LayoutFits(Head& head, std::string_view ending, TableKind kind, uint64_t fileBytes) {
  if (!head.Has(5) || head.U32(0) != Magic[kind]) return false;
  const Material m = MaterialOf(ending);
  const bool split = kind == TableWdl && (head.bytes[4] & 1);
  const int parts = m.hasPawns ? 4 : 1;
  const size_t orderBytes = size_t(m.pieces) + 1 + (m.hasPawns && m.pawns[1] > 0);
  head.at = 5;
  for (int t = 0; t < parts; t++) {
    if (!head.Has(orderBytes)) return false;
    if (!PieceOrderFits(head, head.at, 0, m) || (split && !PieceOrderFits(head, head.at, 4, m))) return false;
    head.at += orderBytes;
  }
  head.at += head.at & 1;
  uint64_t blockBytes = 0;
  uint8_t flags[4] = {};
  for (int t = 0; t < parts; t++) {
    // A DTZ part's flags tell its maps; a WDL part may come twice (split), for each side to move.
    for (int side = 0; side < 1 + split; side++) {
      uint64_t bytes = 0;
      uint8_t partFlags = 0;
      if (!PairsFit(head, kind, bytes, partFlags)) return false;
      if (side == 0) flags[t] = partFlags;
      blockBytes += bytes;
    }
  }
  if (kind == TableDtz) {
    // The maps from stored values to distances, four a part: bytes, or 16-bit words (flag 16).
    for (int t = 0; t < parts; t++) {
      if (!(flags[t] & 2)) continue;
      if (flags[t] & 16) head.at += head.at & 1;
      for (int i = 0; i < 4; i++) {
        if (!head.Has(flags[t] & 16 ? 2 : 1)) return false;
        head.at += flags[t] & 16 ? 2 + 2 * size_t(head.U16(head.at)) : 1 + size_t(head.bytes[head.at]);
      }
    }
    head.at += head.at & 1;
  }
  return head.at <= fileBytes && blockBytes <= fileBytes - head.at;
}

// A file up to this size is read whole and compared with its published checksum; of a larger one
// the head is read (first this much, more while the layout reaches past it, up to its limit).
constexpr uint64_t WholeFileBytes = uint64_t(1) << 20;
constexpr size_t FirstHeadBytes = size_t(1) << 16;
constexpr size_t MostHeadBytes = size_t(1) << 24;

bool ReadHead(const std::string& file, size_t bytes, Head& head) {
  std::ifstream in(file, std::ios::binary);
  head.bytes.resize(bytes);
  head.at = 0;
  head.cut = false;
  return bool(in.read(reinterpret_cast<char*>(head.bytes.data()), std::streamsize(bytes)));
}

}  // namespace

const PublishedTable* FindPublishedTable(std::string_view ending) {
  const auto found = std::lower_bound(std::begin(Published), std::end(Published), ending,
                                      [](const PublishedTable& row, std::string_view e) { return row.ending < e; });
  return found != std::end(Published) && found->ending == ending ? found : nullptr;
}

bool ParseTableFileName(std::string_view fileName, std::string& ending, TableKind& kind) {
  for (const TableKind k : {TableWdl, TableDtz}) {
    const std::string_view extension = Extensions[k];
    if (fileName.size() > extension.size() && fileName.substr(fileName.size() - extension.size()) == extension) {
      ending = std::string(fileName.substr(0, fileName.size() - extension.size()));
      kind = k;
      return FindPublishedTable(ending) != nullptr;
    }
  }
  return false;
}

std::vector<std::string> SplitTablePath(std::string_view path) {
  std::vector<std::string> folders;
  std::vector<std::filesystem::path> seen;
  size_t start = 0;
  while (start <= path.size()) {
    const size_t end = std::min(path.find(PathListSeparator, start), path.size());
    const std::string folder(path.substr(start, end - start));
    start = end + 1;
    if (folder.empty()) continue;
    // The folder itself where it exists, else its written form made plain ("A/./" is "A").
    std::error_code error;
    std::filesystem::path same = std::filesystem::canonical(folder, error);
    if (error) same = (std::filesystem::absolute(folder, error) / "").lexically_normal();
    if (std::find(seen.begin(), seen.end(), same) != seen.end()) continue;
    seen.push_back(same);
    folders.push_back(folder);
  }
  return folders;
}

std::string TableFileFault(const std::string& file, std::string_view ending, TableKind kind) {
  const PublishedTable* published = FindPublishedTable(ending);
  if (published == nullptr) return "no standard table has this name";
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error)) return "not a regular file";
  const uint64_t bytes = std::filesystem::file_size(file, error);
  if (error) return "cannot be read";
  if (bytes != published->bytes[kind])
    return std::to_string(bytes) + " bytes where the published file has " + std::to_string(published->bytes[kind]);
  Head head;
  head.fileBytes = bytes;
  size_t headBytes = bytes <= WholeFileBytes ? size_t(bytes) : FirstHeadBytes;
  for (;;) {
    if (!ReadHead(file, headBytes, head)) return "cannot be read";
    if (head.U32(0) != Magic[kind]) return kind == TableWdl ? "no WDL table header" : "no DTZ table header";
    if (LayoutFits(head, ending, kind, bytes)) break;
    if (!head.cut || headBytes >= MostHeadBytes) return "damaged table header";
    headBytes = size_t(std::min<uint64_t>(bytes, 8 * uint64_t(headBytes)));
  }
  if (bytes <= WholeFileBytes) {
    Md5 md5;
    Md5Add(md5, head.bytes.data(), head.bytes.size());
    uint8_t digest[16];
    Md5Finish(md5, digest);
    if (!std::equal(digest, digest + 16, published->md5[kind])) return "checksum differs from the published one";
  }
  return "";
}

// MD5 as RFC 1321 gives it: 64-byte blocks, four rounds of sixteen steps each.
#include "search/md5.h"

#include <cstring>

namespace {

// One constant for each step, indexed by the step number across all four rounds, so the order of
// the entries matters as much as their values.
constexpr uint32_t Sines[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
// Row is the round, column the step within it modulo 4: step 17 is in round 1, column 1, and
// rotates by 9.
constexpr int Shifts[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// n must lie between 1 and 31: at 0 the right shift would be by the full 32 bits, which is
// undefined.
uint32_t Rotate(uint32_t x, int n) { return x << n | x >> (32 - n); }

void Compress(uint32_t state[4], const uint8_t* block) {
  uint32_t words[16];
  // Built byte by byte, low byte first, so neither the host's byte order nor the block's alignment
  // matters.
  for (int i = 0; i < 16; i++)
    words[i] = uint32_t(block[4 * i]) | uint32_t(block[4 * i + 1]) << 8 | uint32_t(block[4 * i + 2]) << 16 |
               uint32_t(block[4 * i + 3]) << 24;
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  for (int i = 0; i < 64; i++) {
    const int round = i / 16;
    uint32_t f;
    int word;
    switch (round) {
      case 0: f = (b & c) | (~b & d); word = i; break;
      case 1: f = (d & b) | (~d & c); word = (5 * i + 1) % 16; break;
      case 2: f = b ^ c ^ d; word = (3 * i + 5) % 16; break;
      default: f = c ^ (b | ~d); word = (7 * i) % 16; break;
    }
    // The old d is held back because a takes it only after the sum for b has used the old a.
    const uint32_t next = d;
    d = c;
    c = b;
    b += Rotate(a + f + Sines[i] + words[word], Shifts[round][i % 4]);
    a = next;
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}

}  // namespace

// Tops up a partial block first, compresses whole blocks straight from the input and keeps the
// rest: with 10 bytes held, 70 more give 54 to the block and leave 16.
void Md5Add(Md5& md5, const void* data, size_t bytes) {
  const uint8_t* in = static_cast<const uint8_t*>(data);
  size_t held = size_t(md5.length % 64);
  md5.length += bytes;
  if (held > 0) {
    const size_t take = bytes < 64 - held ? bytes : 64 - held;
    std::memcpy(md5.block + held, in, take);
    in += take;
    bytes -= take;
    held += take;
    // Returning here keeps the final copy, which writes from the block's start, off the bytes
    // held.
    if (held < 64) return;
    Compress(md5.state, md5.block);
  }
  for (; bytes >= 64; in += 64, bytes -= 64) Compress(md5.state, in);
  std::memcpy(md5.block, in, bytes);
}

void Md5Finish(Md5& md5, uint8_t digest[16]) {
  // Taken before the padding, which Md5Add counts into length too.
  const uint64_t bits = md5.length * 8;
  static constexpr uint8_t Pad[64] = {0x80};
  // Pads to 56 bytes modulo 64, leaving room for the 8 length bytes: a remainder of 55 adds 1
  // byte, 56 adds 64.
  Md5Add(md5, Pad, 1 + (119 - md5.length % 64) % 64);
  uint8_t tail[8];
  for (int i = 0; i < 8; i++) tail[i] = uint8_t(bits >> (8 * i));
  Md5Add(md5, tail, 8);
  for (int i = 0; i < 16; i++) digest[i] = uint8_t(md5.state[i / 4] >> (8 * (i % 4)));
}

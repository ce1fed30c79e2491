// MD5 (RFC 1321), for comparing table files with their published checksums.
#pragma once

#include <cstddef>
#include <cstdint>

struct Md5 {
  uint32_t state[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
  uint64_t length = 0;  // bytes so far
  uint8_t block[64];    // the unfinished block, length % 64 bytes of it
};

void Md5Add(Md5& md5, const void* data, size_t bytes);
// The digest of everything added; the record is spent.
void Md5Finish(Md5& md5, uint8_t digest[16]);

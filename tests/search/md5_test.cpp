// MD5 against the test suite of RFC 1321, whole and fed in pieces that cross its 64-byte blocks.
#include "search/md5.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Feeds the text to one Md5 in chunks of piece bytes and returns the digest in lowercase hex.
// piece must be above zero, or the loop would never advance through a text that isn't empty.
std::string Hex(const std::string& text, size_t piece) {
  Md5 md5;
  // An empty text skips the loop, so its digest comes from Md5Finish alone.
  for (size_t at = 0; at < text.size(); at += piece) Md5Add(md5, text.data() + at, std::min(piece, text.size() - at));
  uint8_t digest[16];
  Md5Finish(md5, digest);
  std::string hex;
  // High nibble first, so the byte 0xd4 becomes "d4".
  for (const uint8_t byte : digest) hex += "0123456789abcdef"[byte >> 4], hex += "0123456789abcdef"[byte & 15];
  return hex;
}

TEST(Md5, MatchesTheTestSuiteOfItsDefinition) {
  const struct {
    std::string text;
    const char* digest;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  // With the 80-digit text, 63 splits into 63 and 17, the second piece straddling the block
  // boundary; 64 fills one block exactly and leaves 16; 1000 passes any of these texts in a single
  // call.
  for (const auto& c : cases)
    for (const size_t piece : {size_t(1), size_t(7), size_t(63), size_t(64), size_t(1000)})
      EXPECT_EQ(Hex(c.text, piece), c.digest) << '"' << c.text << "\" in pieces of " << piece;
}

}  // namespace

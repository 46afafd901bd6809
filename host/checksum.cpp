/*
 * Computes CRC-32 and SHA-256 over data that may arrive in pieces. The CRC needs no context: each
 * result is the input to the next call, and tables built at compile time fold in eight bytes at a
 * time. SHA-256 keeps its progress in a context that must go through init, any number of updates
 * and one final, in that order. Update and final gather bytes into 64-byte blocks and hand each to
 * sha256_block.
 */
#include "host/checksum.h"

#include <array>
#include <cstdio>
#include <cstring>

namespace {

// Eight tables: table 0 is the classic byte-at-a-time table, tables 1..7
// let eight bytes be folded in at once.
constexpr std::array<std::array<uint32_t, 256>, 8> make_crc_tables() {
  std::array<std::array<uint32_t, 256>, 8> t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    // Eight steps of one bit each. For i = 128 the first seven only shift it down to 1; the eighth
    // then yields 0xEDB88320.
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[0][i] = c;
  }
  // t[k][i] is the effect of byte i with k zero bytes after it. Table 0 must be complete first, as
  // each step looks up in it.
  for (uint32_t i = 0; i < 256; ++i)
    for (int k = 1; k < 8; ++k) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xff];
  return t;
}
constexpr auto kCrc = make_crc_tables();

inline uint32_t load_le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

inline uint32_t load_be32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
         static_cast<uint32_t>(p[3]);
}

// n must lie in 1..31, since n = 0 would shift by 32, which is undefined.
inline uint32_t rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

constexpr uint32_t kK[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

}  // namespace

uint32_t crc32_update(uint32_t crc, const void* data, size_t length) {
  // Returning here means a null pointer is never touched when there is nothing to read.
  if (length == 0) return crc;
  const uint8_t* p = static_cast<const uint8_t*>(data);
  // Undoes the inversion made on return, so a call can continue from the last result.
  uint32_t c = ~crc;
  while (length >= 8) {
    uint32_t lo = load_le32(p) ^ c;
    uint32_t hi = load_le32(p + 4);
    // The first byte has seven more behind it and takes table 7, the last takes table 0. The old
    // CRC is used up in lo.
    c = kCrc[7][lo & 0xff] ^ kCrc[6][(lo >> 8) & 0xff] ^ kCrc[5][(lo >> 16) & 0xff] ^ kCrc[4][lo >> 24] ^
        kCrc[3][hi & 0xff] ^ kCrc[2][(hi >> 8) & 0xff] ^ kCrc[1][(hi >> 16) & 0xff] ^ kCrc[0][hi >> 24];
    p += 8;
    length -= 8;
  }
  while (length-- > 0) c = kCrc[0][(c ^ *p++) & 0xff] ^ (c >> 8);
  return ~c;
}

void sha256_init(Sha256Context* context) {
  static constexpr uint32_t kInit[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                        0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  std::memcpy(context->state, kInit, sizeof kInit);
  context->total = 0;
  context->fill = 0;
  std::memset(context->block, 0, sizeof context->block);
}

void sha256_block(uint32_t state[8], const uint8_t* block) {
  uint32_t w[64];
  for (int i = 0; i < 16; ++i) w[i] = load_be32(block + 4 * i);
  for (int i = 16; i < 64; ++i) {
    uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
    uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
  for (int i = 0; i < 64; ++i) {
    uint32_t s1 = rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25);
    uint32_t ch = (e & f) ^ (~e & g);
    uint32_t t1 = h + s1 + ch + kK[i] + w[i];
    uint32_t s0 = rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22);
    uint32_t maj = (a & b) ^ (a & c) ^ (b & c);
    uint32_t t2 = s0 + maj;
    // Shifting starts at h, so each variable is copied before it is overwritten; e needs the old
    // d.
    h = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  state[4] += e;
  state[5] += f;
  state[6] += g;
  state[7] += h;
}

void sha256_update(Sha256Context* context, const void* data, size_t length) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  context->total += length;
  if (context->fill > 0) {
    // With 10 bytes waiting and 70 arriving, 54 complete the block and the other 16 are buffered
    // at the end.
    size_t take = 64 - context->fill;
    if (take > length) take = length;
    std::memcpy(context->block + context->fill, p, take);
    context->fill += static_cast<uint32_t>(take);
    p += take;
    length -= take;
    if (context->fill < 64) return;
    sha256_block(context->state, context->block);
    context->fill = 0;
  }
  while (length >= 64) {
    sha256_block(context->state, p);
    p += 64;
    length -= 64;
  }
  if (length > 0) {
    std::memcpy(context->block, p, length);
    context->fill = static_cast<uint32_t>(length);
  }
}

void sha256_final_hex(Sha256Context* context, char* out) {
  const uint64_t bits = context->total * 8;
  uint8_t* b = context->block;
  uint32_t n = context->fill;
  b[n++] = 0x80;
  // The length needs the last 8 bytes. A message of 55 bytes leaves n = 56 and fits one block; 56
  // bytes give n = 57 and need a second.
  if (n > 56) {
    std::memset(b + n, 0, 64 - n);
    sha256_block(context->state, b);
    n = 0;
  }
  std::memset(b + n, 0, 56 - n);
  for (int i = 0; i < 8; ++i) b[56 + i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
  sha256_block(context->state, b);
  context->fill = 0;
  // Each call writes 8 digits and a NUL that the next one overwrites; the last NUL lands in
  // out[64].
  for (int i = 0; i < 8; ++i) std::snprintf(out + 8 * i, 9, "%08x", static_cast<unsigned>(context->state[i]));
}

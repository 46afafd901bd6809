// CRC-32 (zlib's) and SHA-256 (FIPS 180-4).
#pragma once

#include <cstddef>
#include <cstdint>

// The standard CRC-32 (reflected polynomial 0xEDB88320), continuing from
// `crc` (start with 0); `crc` unchanged for length 0.
uint32_t crc32_update(uint32_t crc, const void* data, size_t length);

struct Sha256Context {
  uint32_t state[8];
  uint64_t total;     // bytes hashed so far
  uint8_t block[64];  // the block being filled
  uint32_t fill;      // bytes in `block`
};

constexpr size_t kSha256HexSize = 65;  // 64 hexadecimal digits and a NUL

void sha256_init(Sha256Context* context);
void sha256_update(Sha256Context* context, const void* data, size_t length);
// Finishes the hash and writes it as 64 lower-case hexadecimal digits and a
// NUL to out (kSha256HexSize bytes).
void sha256_final_hex(Sha256Context* context, char* out);
// The compression of one 64-byte block into the state.
void sha256_block(uint32_t state[8], const uint8_t* block);

/*
 * Checks the CRC-32 and SHA-256 functions against known values for prefixes of one data file,
 * against the same data fed in random pieces, and against published test vectors. load() supplies
 * the file and its table, and sha_of() runs the whole init, update and final sequence over one
 * buffer.
 */
#include "host/checksum.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/import_fixtures.h"
#include "support/test_files.h"

namespace {

struct Expected {
  size_t length;
  uint32_t crc;
  std::string sha;
};

// data.bin and the CRC-32 and SHA-256 that Python's zlib and hashlib give for
// its prefixes.
bool load(std::string* data, std::vector<Expected>* table) {
  *data = read_file(import_fixture("checksums/data.bin"));
  std::istringstream in(read_file(import_fixture("checksums/data.txt")));
  Expected e;
  std::string crc;
  // The CRC is read as text because it is hexadecimal, which >> does not parse into an integer by
  // default; reading ends at the first incomplete row.
  while (in >> e.length >> crc >> e.sha) {
    e.crc = static_cast<uint32_t>(std::stoul(crc, nullptr, 16));
    table->push_back(e);
  }
  // An empty table counts as failure, or the loop over it would pass without checking a value.
  return !data->empty() && !table->empty();
}

std::string sha_of(const void* data, size_t n) {
  Sha256Context c;
  sha256_init(&c);
  sha256_update(&c, data, n);
  char hex[kSha256HexSize];
  sha256_final_hex(&c, hex);
  return hex;
}

TEST(Checksum, PrefixesMatchZlibAndHashlib) {
  std::string data;
  std::vector<Expected> table;
  ASSERT_TRUE(load(&data, &table));
  for (const Expected& e : table) {
    SCOPED_TRACE(e.length);
    EXPECT_EQ(crc32_update(0, data.data(), e.length), e.crc);
    EXPECT_EQ(sha_of(data.data(), e.length), e.sha);
  }
}

TEST(Checksum, RandomPiecesGiveTheWholeValue) {
  std::string data;
  std::vector<Expected> table;
  ASSERT_TRUE(load(&data, &table));
  const Expected& whole = table.back();
  ASSERT_EQ(whole.length, data.size());
  std::mt19937 rng(7);
  for (int round = 0; round < 20; ++round) {
    // Pieces from 0 bytes up to a little over a block, and now and then large.
    std::uniform_int_distribution<size_t> small(0, 70), large(0, 300000);
    uint32_t crc = 0;
    Sha256Context c;
    sha256_init(&c);
    size_t at = 0;
    while (at < data.size()) {
      // About one piece in eight is drawn from the large range. A piece of 0 bytes leaves the
      // position unchanged and the loop draws again.
      size_t n = (rng() % 8 == 0) ? large(rng) : small(rng);
      n = std::min(n, data.size() - at);
      crc = crc32_update(crc, data.data() + at, n);
      sha256_update(&c, data.data() + at, n);
      at += n;
    }
    char hex[kSha256HexSize];
    sha256_final_hex(&c, hex);
    EXPECT_EQ(crc, whole.crc) << "round " << round;
    EXPECT_EQ(std::string(hex), whole.sha) << "round " << round;
  }
}

TEST(Checksum, Crc32OfNothingLeavesTheValue) {
  EXPECT_EQ(crc32_update(0, nullptr, 0), 0u);
  EXPECT_EQ(crc32_update(0x12345678u, "x", 0), 0x12345678u);
  // Nine bytes use both paths: one step of eight and a single byte after it.
  EXPECT_EQ(crc32_update(0, "123456789", 9), 0xCBF43926u);  // the check value of the CRC-32 catalogue
}

TEST(Checksum, Fips180Vectors) {
  EXPECT_EQ(sha_of("", 0), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha_of("abc", 3), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  const std::string two_blocks = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
  // These 56 bytes leave no room for the length after the 0x80 byte, so a second block is needed.
  EXPECT_EQ(sha_of(two_blocks.data(), two_blocks.size()),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  const std::string long_message =
      "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopq"
      "rstu";
  EXPECT_EQ(sha_of(long_message.data(), long_message.size()),
            "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1");
  // 1000000 is 64 x 15625, so the buffer is empty at the end and the padding fills a block of its
  // own.
  const std::string million(1000000, 'a');
  EXPECT_EQ(sha_of(million.data(), million.size()), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

}  // namespace

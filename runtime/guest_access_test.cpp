/*
 * Checks the guest register and memory accessors bit by bit against a context whose registers
 * start out full of poison. Each register test fills a context through poisoned(), makes one or
 * more calls, then compares whole registers with the expected pattern and, for results, some
 * neighbours with the poison. Since the poison is nonzero, a write that leaves part of a register
 * stale shows up as clearly as one that spills into the next register. The last test needs no
 * context and works on a local buffer.
 */
#include "runtime/guest_access.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>

namespace {

constexpr uint64_t kPoisonX = 0xa5a5a5a5a5a5a5a5ull;
constexpr uint8_t kPoisonV = 0x5a;

GuestContext poisoned() {
  GuestContext ctx{};
  for (uint64_t& r : ctx.x) r = kPoisonX;
  for (GuestVReg& v : ctx.v) std::memset(v.b, kPoisonV, 16);
  return ctx;
}

// The 16 bytes of a v register holding `low` (4 or 8 bytes) and zeros.
std::array<uint8_t, 16> scalar_bytes(const void* low, size_t size) {
  std::array<uint8_t, 16> b{};
  // The value goes to the front because the low lane of a v register is its first bytes in
  // little-endian order.
  std::memcpy(b.data(), low, size);
  return b;
}
std::array<uint8_t, 16> bytes_of(const GuestVReg& v) {
  std::array<uint8_t, 16> b;
  std::memcpy(b.data(), v.b, 16);
  return b;
}

// Each kind of result: what x0 holds afterwards (all 64 bits), and that no
// v register is touched.
TEST(GuestAccessTest, IntegerResultsFillX0ByTheirRule) {
  struct Case {
    const char* what;
    std::function<void(GuestContext*)> set;
    uint64_t x0;
  };
  // The int and word rows differ only in the upper half: the low bits 0x80000000 become
  // 0xffffffff80000000 as an int but 0x0000000080000000 as a word.
  const Case cases[] = {
      {"int -1 sign-extended", [](GuestContext* c) { guest_return_int(c, -1); }, ~0ull},
      {"int INT32_MIN sign-extended", [](GuestContext* c) { guest_return_int(c, INT32_MIN); }, 0xffffffff80000000ull},
      {"int 7", [](GuestContext* c) { guest_return_int(c, 7); }, 7},
      {"word keeps the upper half zero", [](GuestContext* c) { guest_return_word(c, 0x80000000u); }, 0x80000000ull},
      {"word of a negative int", [](GuestContext* c) { guest_return_word(c, static_cast<uint32_t>(-5)); },
       0x00000000fffffffbull},
      {"bool true is 1", [](GuestContext* c) { guest_return_bool(c, true); }, 1},
      {"bool false is 0", [](GuestContext* c) { guest_return_bool(c, false); }, 0},
      {"pointer, all 64 bits", [](GuestContext* c) { guest_return_pointer(c, 0x7fff12345678abcdull); },
       0x7fff12345678abcdull},
      {"int64 -2", [](GuestContext* c) { guest_return_int64(c, -2); }, 0xfffffffffffffffeull},
  };
  for (const Case& k : cases) {
    // A fresh context for each row, so that a value left by an earlier row cannot satisfy a later
    // one.
    GuestContext ctx = poisoned();
    k.set(&ctx);
    EXPECT_EQ(ctx.x[0], k.x0) << k.what;
    EXPECT_EQ(ctx.x[1], kPoisonX) << k.what;
    for (const GuestVReg& v : ctx.v) EXPECT_EQ(v.b[0], kPoisonV) << k.what;
  }
}

TEST(GuestAccessTest, FloatResultsClearTheRestOfTheirRegisters) {
  GuestContext ctx = poisoned();
  // Negative zero equals 0.0f in a float comparison, so only comparing bytes proves that the sign
  // bit survived.
  const float f = -0.0f;
  guest_return_float(&ctx, f);
  EXPECT_EQ(bytes_of(ctx.v[0]), scalar_bytes(&f, 4));
  EXPECT_EQ(ctx.v[1].b[0], kPoisonV);
  EXPECT_EQ(ctx.x[0], kPoisonX);

  ctx = poisoned();
  const double d = -1.5;
  guest_return_double(&ctx, d);
  EXPECT_EQ(bytes_of(ctx.v[0]), scalar_bytes(&d, 8));
  EXPECT_EQ(ctx.x[0], kPoisonX);

  ctx = poisoned();
  const float m[4] = {1.0f, -2.0f, 3.5f, -0.0f};
  guest_return_vector(&ctx, m[0], m[1], m[2], m[3]);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(bytes_of(ctx.v[i]), scalar_bytes(&m[i], 4)) << "s" << i;
  EXPECT_EQ(ctx.v[4].b[0], kPoisonV);

  // Poison again: s3 still holds m[3] from the four-element call.
  ctx = poisoned();
  guest_return_vector(&ctx, m[0], m[1], m[2]);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(bytes_of(ctx.v[i]), scalar_bytes(&m[i], 4)) << "s" << i;
  EXPECT_EQ(ctx.v[3].b[0], kPoisonV) << "a vector3 leaves s3 alone";
}

TEST(GuestAccessTest, ArgumentsReadTheirViewOfTheRegister) {
  GuestContext ctx = poisoned();
  // The upper half is all ones, so the 64-bit views must keep it while the 32-bit views must drop
  // it.
  ctx.x[2] = 0xffffffff80000001ull;
  EXPECT_EQ(guest_pointer(&ctx, 2), 0xffffffff80000001ull);
  EXPECT_EQ(guest_int64(&ctx, 2), static_cast<int64_t>(0xffffffff80000001ull));
  EXPECT_EQ(guest_int(&ctx, 2), INT32_MIN + 1);
  EXPECT_EQ(guest_uint(&ctx, 2), 0x80000001u);
  ctx.x[3] = 0x12345678fffffffeull;  // the upper half of a w argument is not read
  EXPECT_EQ(guest_int(&ctx, 3), -2);

  const float f = 2.5f;
  const double d = -0.25;
  std::memcpy(ctx.v[5].b, &f, 4);  // bytes 4..15 stay poisoned
  std::memcpy(ctx.v[6].b, &d, 8);
  EXPECT_EQ(guest_float(&ctx, 5), f);
  EXPECT_EQ(guest_double(&ctx, 6), d);
}

TEST(GuestAccessTest, SettersWriteTheWholeRegister) {
  GuestContext ctx = poisoned();
  // A store of only 32 bits would leave 0xa5a5a5a5ffffffff here.
  guest_set_word(&ctx, 1, 0xffffffffu);
  EXPECT_EQ(ctx.x[1], 0x00000000ffffffffull) << "a w write clears the upper half";
  guest_set_int64(&ctx, 2, -1);
  EXPECT_EQ(ctx.x[2], ~0ull);
  guest_set_pointer(&ctx, 3, 0x1234);
  EXPECT_EQ(ctx.x[3], 0x1234u);
  const float f = 1.0f;
  guest_set_float(&ctx, 7, f);
  EXPECT_EQ(bytes_of(ctx.v[7]), scalar_bytes(&f, 4));
  const double d = 3.0;
  guest_set_double(&ctx, 8, d);
  EXPECT_EQ(bytes_of(ctx.v[8]), scalar_bytes(&d, 8));
}

TEST(GuestAccessTest, MemoryAtAnyAlignment) {
  alignas(8) uint8_t buffer[24] = {};
  // The buffer is 8-aligned, so this address is misaligned for a uint64_t. The write covers bytes
  // 3 to 10, which makes bytes 2 and 11 the neighbours that must stay zero.
  const uint64_t odd = guest_addr(buffer) + 3;
  guest_write<uint64_t>(odd, 0x0102030405060708ull);
  EXPECT_EQ(guest_read<uint64_t>(odd), 0x0102030405060708ull);
  EXPECT_EQ(buffer[3], 0x08);  // little-endian, like the game
  EXPECT_EQ(buffer[2], 0);
  EXPECT_EQ(buffer[11], 0);
  EXPECT_EQ(guest_ptr<uint8_t>(odd), buffer + 3);
  guest_write<float>(odd + 9, -1.0f);
  EXPECT_EQ(guest_read<float>(odd + 9), -1.0f);
}

}  // namespace

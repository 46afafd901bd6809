#include "engine113/cond_select.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine113/guest_memory.h"
#include "engine113/hooks.h"
#include "engine113/jit.h"
#include "engine113/testdata/guest_fixture.h"

namespace {

// Which instructions become selects: a wrong yes runs an instruction whose
// effects a select cannot undo, or loses flags the guest reads.
TEST(CondSelect, ArmShapes) {
  struct Case {
    uint32_t word;
    bool select;
    const char* what;
  };
  const Case cases[] = {
      {0x10200002, true, "eorne r0, r0, r2"},
      {0x13A01001, true, "movne r1, #1"},
      {0xB2800064, true, "addlt r0, r0, #100"},
      {0xA2600000, true, "rsbge r0, r0, #0"},
      {0x1080000F, true, "addne r0, r0, pc"},
      {0x11A0E000, true, "movne lr, r0"},
      {0x10810312, true, "addne r0, r1, r2, lsl r3"},
      {0xE0200002, false, "eor (always)"},
      {0xF0200002, false, "condition 1111"},
      {0x10300002, false, "eorsne: sets flags"},
      {0x13100C01, false, "tstne: sets flags"},
      {0x11A0F00E, false, "movne pc, lr"},
      {0x1080F312, false, "addne pc, r0, r2, lsl r3"},
      {0x1081031F, false, "addne r0, r1, pc, lsl r3: unpredictable"},
      {0x10800F12, false, "addne r0, r0, r2, lsl pc: unpredictable"},
      {0x108F0312, false, "addne r0, pc, r2, lsl r3: unpredictable"},
      {0x112FFF1E, false, "bxne lr"},
      {0x110F0000, false, "mrsne r0, cpsr"},
      {0x1129F000, false, "msrne cpsr_f, r0"},
      {0x10000291, false, "mulne r0, r1, r2"},
      {0x11D000B0, false, "ldrhne r0, [r0]"},
      {0x15900000, false, "ldrne r0, [r0]"},
      {0x15800000, false, "strne r0, [r0]"},
      {0x0A000000, false, "beq"},
      {0x1F000001, false, "svcne #1"},
      {0x13400000, false, "movtne r0, #0"},
  };
  for (const Case& c : cases) EXPECT_EQ(cond_select_arm(c.word), c.select) << c.what;
}

TEST(CondSelect, ThumbShapes) {
  struct Case {
    uint16_t branch, inst, next;
    bool select;
    const char* what;
  };
  const Case cases[] = {
      {0xD000, 0x4050, 0x3101, true, "beq; eors r0, r2; adds r1, #1"},
      {0xD000, 0x3201, 0x4288, true, "beq; adds r2, #1; cmp r0, r1"},
      {0xDA00, 0x431A, 0x1843, true, "bge; orrs r2, r3; adds r3, r0, r1"},
      {0xD400, 0x0043, 0x3B00, true, "bmi; lsls r3, r0, #1; subs r3, #0"},
      {0xD300, 0x4699, 0x4152, true, "bcc; mov r9, r3 (no flags); adcs r2, r2"},
      {0xD100, 0x4050, 0x2101, true, "bne; eors (NZ); movs r1, #1 (NZ)"},
      {0xD100, 0xA001, 0xE7FE, true, "bne; add r0, pc, #4 (no flags); b ."},
      {0xD100, 0xB082, 0xBD00, true, "bne; sub sp, #8; pop {pc}"},
      {0xD001, 0x4050, 0x3101, false, "beq past two instructions"},
      {0xDE00, 0x4050, 0x3101, false, "condition 1110"},
      {0xDF00, 0x4050, 0x3101, false, "svc"},
      {0xE000, 0x4050, 0x3101, false, "b (always)"},
      {0xD000, 0x4042, 0x4152, false, "eors; adcs reads C"},
      {0xD000, 0x3201, 0x2101, false, "adds (NZCV); movs (NZ) keeps C and V"},
      {0xD000, 0x0080, 0x0009, false, "lsls #2 (NZC); lsls #0 keeps C"},
      {0xD000, 0x0080, 0x0049, true, "lsls #2 (NZC); lsls #1 (NZC)"},
      {0xD000, 0x4050, 0xD000, false, "eors; beq reads the flags"},
      {0xD000, 0x6008, 0x3101, false, "str"},
      {0xD000, 0x6800, 0x3101, false, "ldr"},
      {0xD000, 0x2800, 0x3101, false, "cmp (writes no register)"},
      {0xD000, 0x4208, 0x3101, false, "tst"},
      {0xD000, 0x4697, 0x3101, false, "mov pc, r2"},
      {0xD000, 0x4410, 0x3101, false, "add r0, r2: two low registers"},
      {0xD000, 0x4710, 0x3101, false, "bx r2"},
      {0xD000, 0xF000, 0xF800, false, "bl"},
      {0xD000, 0xB401, 0x3101, false, "push"},
      {0xD000, 0xDF01, 0x3101, false, "svc #1"},
  };
  for (const Case& c : cases) EXPECT_EQ(cond_select_thumb(c.branch, c.inst, c.next), c.select) << c.what;
}

// Guest code built from words, run with operands on both sides of each
// condition; the results are those of the C++ models.
class CondSelectRun : public ::testing::Test {
 protected:
  void SetUp() override { ctx_ = guest_fixture::context(); }
  uint32_t run(uint32_t fn, uint32_t a, uint32_t b) { return static_cast<uint32_t>(guest_call_113(ctx_, fn, {a, b})); }
  static uint32_t thumb(std::vector<uint16_t> halves) {
    if (halves.size() % 2) halves.push_back(0x46C0);
    std::vector<uint32_t> words(halves.size() / 2);
    std::memcpy(words.data(), halves.data(), words.size() * 4);
    return place(words);
  }
  static uint32_t place(const std::vector<uint32_t>& words) {
    const uint32_t size = static_cast<uint32_t>(words.size() * 4);
    const uint32_t at = guest_host_data_alloc(size, 0x1000);
    std::memcpy(guest_memory_base() + at, words.data(), size);
    jit_code_range_add(at, at + size);
    return at;
  }
  GuestContext113* ctx_ = nullptr;
};

const uint32_t kOperands[][2] = {
    {0, 0},
    {1, 1},
    {1, 2},
    {2, 1},
    {3, 3},
    {0x1000, 0},
    {0x1000, 0x1000},
    {0x80000000, 1},
    {1, 0x80000000},
    {0x7FFFFFFF, 0xFFFFFFFF},
    {0xFFFFFFFF, 0x7FFFFFFF},
    {0xFFFFFFFF, 0xFFFFFFFF},
    {0xFFFFFFF0, 2},
    {5, 0xFFFFFFF8},
    {0x12345678, 0x9ABCDEF1},
    {0x9ABCDEF1, 0x12345678},
};

struct ArmFlags {
  bool n, z, c, v;
};
ArmFlags sub_flags(uint32_t a, uint32_t b) {
  const uint32_t r = a - b;
  return {(r >> 31) != 0, r == 0, a >= b, (((a ^ b) & (a ^ r)) >> 31) != 0};
}

TEST_F(CondSelectRun, ArmConditionsAfterEachFlagSetter) {
  const uint32_t fn = place({
      0xE3A02000,  // mov r2, #0
      0xE1100001,  // tst r0, r1
      0x12822001,  // addne r2, r2, #1
      0x02822002,  // addeq r2, r2, #2
      0xE1500001,  // cmp r0, r1
      0x43822004,  // orrmi r2, r2, #4
      0x53822008,  // orrpl r2, r2, #8
      0xC3822010,  // orrgt r2, r2, #16
      0x33822020,  // orrcc r2, r2, #32
      0x63822040,  // orrvs r2, r2, #64
      0x83822080,  // orrhi r2, r2, #128
      0xE1700181,  // cmn r0, r1, lsl #3
      0x03822C01,  // orreq r2, r2, #256
      0x13822C02,  // orrne r2, r2, #512
      0xE3300A01,  // teq r0, #4096
      0x03822B01,  // orreq r2, r2, #1024
      0xE0903001,  // adds r3, r0, r1
      0x43822B02,  // orrmi r2, r2, #2048
      0x23822A01,  // orrcs r2, r2, #4096
      0xE1B030A1,  // lsrs r3, r1, #1
      0x03822A02,  // orreq r2, r2, #8192
      0x23822901,  // orrcs r2, r2, #16384
      0xE1A00002,  // mov r0, r2
      0xE12FFF1E,  // bx lr
  });
  for (const auto& [a, b] : kOperands) {
    uint32_t want = (a & b) != 0 ? 1 : 2;
    const ArmFlags f = sub_flags(a, b);
    want |= f.n ? 4 : 8;
    if (!f.z && f.n == f.v) want |= 16;
    if (!f.c) want |= 32;
    if (f.v) want |= 64;
    if (f.c && !f.z) want |= 128;
    want |= a + (b << 3) == 0 ? 256 : 512;
    if (a == 0x1000) want |= 1024;
    if (((a + b) >> 31) != 0) want |= 2048;
    if (a + b < a) want |= 4096;
    if ((b >> 1) == 0) want |= 8192;
    if (b & 1) want |= 16384;
    EXPECT_EQ(run(fn, a, b), want) << a << ", " << b;
  }
}

// The chain's conditions still come from the compare after its first
// instruction overwrote the compared register; a conditional instruction
// that starts a block.
TEST_F(CondSelectRun, ArmChainsAndBlockStarts) {
  const uint32_t chain = place({
      0xE3500000,  // cmp r0, #0
      0x13A00001,  // movne r0, #1
      0x03A00005,  // moveq r0, #5
      0xE12FFF1E,  // bx lr
  });
  const uint32_t starts = place({
      0xE350000A,  // cmp r0, #10
      0xEAFFFFFF,  // b next (the block ends)
      0xB2800064,  // addlt r0, r0, #100
      0xA2600000,  // rsbge r0, r0, #0
      0xE12FFF1E,  // bx lr
  });
  for (const auto& [a, b] : kOperands) {
    EXPECT_EQ(run(chain, a, b), a != 0 ? 1u : 5u) << a;
    EXPECT_EQ(run(starts, a, b), static_cast<int32_t>(a) < 10 ? a + 100 : 0 - a) << a;
  }
}

// Thumb: B<c> past one instruction, with the condition from the flag
// setter's result (EQ, NE, PL) or the flags (LT, CS); an instruction that
// sets no flags; a branch whose target reads the flags stays a branch.
TEST_F(CondSelectRun, ThumbBranchesPastOneInstruction) {
  const uint32_t fn = thumb({
      0x2200,  // movs r2, #0
      0x4691,  // mov r9, r2
      0x4208,  // tst r0, r1
      0xD000,  // beq 1f
      0x3201,  // adds r2, #1
      0x4288,  // 1: cmp r0, r1
      0xDA01,  // bge 2f (past two)
      0x2302,  // movs r3, #2
      0xE000,  // b 3f
      0x2300,  // 2: movs r3, #0
      0x4288,  // 3: cmp r0, r1
      0xDA00,  // bge 4f
      0x431A,  // orrs r2, r3
      0x1843,  // 4: adds r3, r0, r1
      0xD300,  // bcc 5f
      0x4699,  // mov r9, r3
      0x2800,  // 5: cmp r0, #0
      0xD400,  // bmi 6f
      0x0043,  // lsls r3, r0, #1
      0x3B00,  // 6: subs r3, #0
      0xD100,  // bne 7f
      0x3210,  // adds r2, #16
      0x1C10,  // 7: adds r0, r2, #0
      0x4058,  // eors r0, r3
      0x464B,  // mov r3, r9
      0x4058,  // eors r0, r3
      0x4770,  // bx lr
  });
  const uint32_t live = thumb({
      0x2200,  // movs r2, #0
      0x4288,  // cmp r0, r1
      0xD100,  // bne 1f
      0x4042,  // eors r2, r0
      0x4152,  // 1: adcs r2, r2 (reads C)
      0x1C10,  // adds r0, r2, #0
      0x4770,  // bx lr
  });
  for (const auto& [a, b] : kOperands) {
    const bool less = static_cast<int32_t>(a) < static_cast<int32_t>(b);
    uint32_t r2 = (a & b) != 0 ? 1 : 0;
    if (less) r2 |= 2;
    uint32_t r3 = a + b, r9 = 0;
    if (r3 < a) r9 = r3;
    if (static_cast<int32_t>(a) >= 0) r3 = a << 1;
    if (r3 == 0) r2 += 16;
    EXPECT_EQ(run(fn | 1, a, b), r2 ^ r3 ^ r9) << a << ", " << b;
    EXPECT_EQ(run(live | 1, a, b), (a == b ? a : 0) * 2 + (a >= b ? 1 : 0)) << a << ", " << b;
  }
}

// A hook on the instruction a branch skips keeps the branch: the hook runs
// exactly when the instruction does.
TEST_F(CondSelectRun, HookedShapesStayBranches) {
  static uint32_t hits = 0;
  const uint32_t fn = thumb({
      0x2200,  // movs r2, #0
      0x4208,  // tst r0, r1
      0xD000,  // beq 1f
      0x3201,  // adds r2, #1 (hooked)
      0x4288,  // 1: cmp r0, r1
      0x1C10,  // adds r0, r2, #0
      0x4770,  // bx lr
  });
  jit_hook_pre(
      fn + 6, [](GuestContext113*, uint32_t, uint64_t) { ++hits; }, 0, "cond_select_test");
  uint32_t expected_hits = 0;
  for (const auto& [a, b] : kOperands) {
    const uint32_t taken = (a & b) != 0 ? 1 : 0;
    expected_hits += taken;
    EXPECT_EQ(run(fn | 1, a, b), taken) << a << ", " << b;
  }
  EXPECT_EQ(hits, expected_hits);
}

// A block thousands of instructions long, across pages, selects all along:
// no block ends between an instruction made a select and its select.
TEST_F(CondSelectRun, LongBlocks) {
  constexpr int kRounds = 1500;
  std::vector<uint32_t> words = {0xE3A02000};  // mov r2, #0
  for (int i = 0; i < kRounds; ++i) {
    words.push_back(0xE3100001);  // tst r0, #1
    words.push_back(0x10822001);  // addne r2, r2, r1
    words.push_back(0x02822001);  // addeq r2, r2, #1
    words.push_back(0xE1A000E0);  // ror r0, r0, #1
  }
  words.push_back(0xE1A00002);  // mov r0, r2
  words.push_back(0xE12FFF1E);  // bx lr
  const uint32_t fn = place(words);
  for (const auto& [a, b] : kOperands) {
    uint32_t r2 = 0, x = a;
    for (int i = 0; i < kRounds; ++i) {
      r2 += (x & 1) ? b : 1;
      x = (x >> 1) | (x << 31);
    }
    EXPECT_EQ(run(fn, a, b), r2) << a << ", " << b;
  }
}

}  // namespace

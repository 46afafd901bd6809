// The key words' queries and edits, the reserved soft-button values and
// GameClass::Rand on the real rand shim.
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/core/state/keys.guest.h"
#include "game/engine/platform/platform_state.h"
#include "runtime/entry/script_run.h"
#include "runtime/fixed_clock.h"
#include "runtime/libc_time.h"
#include "support/game_object_fixture.h"

namespace {

// Calls the guest entry points on the fixture's game object, so a test can set a word directly in
// game() and read it back through a method, or the reverse.
class KeysTest : public GameObjectTest {
 protected:
  // The object's address goes first because the methods take it as argument 0; args then start at
  // argument 1.
  uint64_t method(GuestFn fn, std::initializer_list<uint64_t> args = {}) {
    std::vector<uint64_t> x{game_addr()};
    x.insert(x.end(), args);
    return call_with(fn, x);
  }
  // Going through uint32_t zero-extends negatives: -7 is passed as 0xFFFFFFF9 with the upper 32
  // bits clear.
  static uint64_t w(int32_t v) { return static_cast<uint32_t>(v); }
};

// Each operation on the words {state, trigger, repeat, base, wait} =
// {0x21, 0x100020, 0x400, 0x8, 3}: its result and the words it leaves.
TEST_F(KeysTest, KeyOperations) {
  struct Words {
    uint32_t state, trigger, repeat, base;
    int32_t wait;
  };
  struct Case {
    const char* name;
    GuestFn fn;
    std::vector<uint64_t> args;
    int64_t result;  // -2: no result
    Words after;
  };
  // The five values all differ and none is 0, so an edit that reaches the wrong word shows up in
  // the comparison.
  const Words start{0x21, 0x100020, 0x400, 0x8, 3};
  const std::vector<Case> cases = {
      {"KeyState hit", GameClass_KeyState, {0x1}, 1, start},
      {"KeyState miss", GameClass_KeyState, {0x2}, 0, start},
      {"KeyState mask 0", GameClass_KeyState, {0}, 0, start},
      {"KeyTrigger decide", GameClass_KeyTrigger, {0x100000}, 1, start},
      {"KeyTrigger mask 0", GameClass_KeyTrigger, {0}, 0, start},
      {"KeyTrigger other", GameClass_KeyTrigger, {0x400000}, 0, start},
      {"KeyRepeat hit", GameClass_KeyRepeat, {0xC00}, 1, start},
      {"KeyRepeat miss", GameClass_KeyRepeat, {0x1}, 0, start},
      {"KeyState high bit", GameClass_KeyState, {0x80000000u}, 0, start},
      {"AddKeyState", GameClass_AddKeyState, {0x80000002u}, -2, {0x80000023u, 0x100020, 0x400, 0x8, 3}},
      {"AddTrigger", GameClass_AddTrigger, {0x400000}, -2, {0x21, 0x500020, 0x400, 0x8, 3}},
      {"DelTrigger", GameClass_DelTrigger, {0x20}, -2, {0x21, 0x100000, 0x400, 0x8, 3}},
      {"DelTrigger all", GameClass_DelTrigger, {0xFFFFFFFFu}, -2, {0x21, 0, 0x400, 0x8, 3}},
      {"ClearKey keeps the wait", GameClass_ClearKey, {}, -2, {0, 0, 0, 0, 3}},
  };
  // The words are set back to start for each case because the edits change the shared object;
  // without it ClearKey's zeros would leak into a case added after it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameClass& g = game();
    g.key_state = start.state, g.key_trigger = start.trigger, g.key_repeat = start.repeat;
    g.key_repeat_base = start.base, g.key_repeat_wait = start.wait;
    ctx_->x[0] = ~0ull;
    std::vector<uint64_t> x{game_addr()};
    x.insert(x.end(), c.args.begin(), c.args.end());
    const uint64_t r = call_with(c.fn, x);
    // The edits set no return value, so what the call hands back is compared only for the queries,
    // whose results are 0 or 1.
    if (c.result != -2) {
      EXPECT_EQ(r, static_cast<uint64_t>(c.result));
    }
    EXPECT_EQ(g.key_state, c.after.state);
    EXPECT_EQ(g.key_trigger, c.after.trigger);
    EXPECT_EQ(g.key_repeat, c.after.repeat);
    EXPECT_EQ(g.key_repeat_base, c.after.base);
    EXPECT_EQ(g.key_repeat_wait, c.after.wait);
  }
}

TEST_F(KeysTest, AddedTriggerAnswersUntilTheWordIsRewritten) {
  EXPECT_EQ(method(GameClass_KeyTrigger, {0x10}), 0u);
  method(GameClass_AddTrigger, {0x10});
  // Asking does not consume the bit; it stays set until the word itself is written.
  EXPECT_EQ(method(GameClass_KeyTrigger, {0x10}), 1u);
  game().key_trigger = 0;  // the next step's update
  EXPECT_EQ(method(GameClass_KeyTrigger, {0x10}), 0u);
}

// Bits 10 and up are not scanned: 1 << 12 alone gives -1, while bits 3 and 5 together give 3.
TEST_F(KeysTest, LowestHeldKeyAmongTheFirstTen) {
  const struct {
    uint32_t held;
    int32_t index;
  } cases[] = {{0, -1}, {1u << 3 | 1u << 5, 3}, {1u << 12, -1}, {1u << 9, 9}, {1u << 10 | 1u << 31, -1}, {0x3FF, 0}};
  for (const auto& c : cases) {
    game().key_state = c.held;
    EXPECT_EQ(static_cast<int32_t>(method(GameClass_GetKeyStateIndex)), c.index) << std::hex << c.held;
  }
}

TEST_F(KeysTest, ReservedSoftValues) {
  method(GameClass_ReserveSoft, {w(-7), w(12)});
  EXPECT_EQ(game().reserve_soft[0], -7);
  EXPECT_EQ(game().reserve_soft[1], 12);
  // An index other than 0 or 1 answers 0 without touching the array, negative ones included.
  const struct { int32_t i, value; } cases[] = {{0, -7}, {1, 12}, {2, 0}, {-1, 0}, {INT_MIN, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(static_cast<int32_t>(method(GameClass_GetReserveSoft, {w(c.i)})), c.value) << c.i;
}

// Fixes the clock that the first draw takes its seed from, which makes the sequence repeatable.
class RandTest : public KeysTest {
 protected:
  void SetUp() override {
    KeysTest::SetUp();
    libc_fixed_clock_enable();
    libc_fixed_clock_set_frame(90);  // 1,700,000,001.5 s
  }
  // The hook and the environment variable outlive a test object, so they are undone here, before
  // the base fixture goes.
  void TearDown() override {
    libc_set_rand_hook(nullptr);
    script_run_reset_for_tests();
    unsetenv("TRX_RAND_LOG");
    KeysTest::TearDown();
  }
  // Hides the C library's rand inside these tests, which is why the oracle spells out std::rand.
  int32_t rand(int32_t n) { return static_cast<int32_t>(method(GameClass_Rand, {w(n)})); }
};

// Seeded once from the clock (seconds x 1000 + ms cut to 32 bits), then
// glibc's sequence: Rand(1) draws and gives 0, Rand(0) does not draw, a
// negative n gives the draw's remainder with the draw's sign.
TEST_F(RandTest, DrawsFromTheClockSeededSequence) {
  // The cast keeps the low 32 bits: 1700000001500 becomes 3487919580.
  std::srand(static_cast<uint32_t>(1700000001500ull));
  const int32_t ns[] = {7, 1, 0, -5, INT_MIN, 100, 0, 1, 256, -1, 3};
  std::vector<int> oracle;
  for (int32_t n : ns)
    if (n != 0) oracle.push_back(std::rand());
  // The first drawing call has to replace this seed; if it did not, the draws would not match the
  // oracle.
  libc_srand(999);  // whatever ran before
  // Advances only for a nonzero n, which keeps it in step with the oracle: 11 arguments, 9 draws.
  size_t drawn = 0;
  for (int32_t n : ns) {
    SCOPED_TRACE(n);
    const uint64_t calls = libc_rand_calls();
    ctx_->x[0] = ~0ull;
    const int32_t got = rand(n);
    if (n == 0) {
      EXPECT_EQ(got, 0);
      EXPECT_EQ(ctx_->x[0], 0u) << "a 32-bit result";
      EXPECT_EQ(libc_rand_calls(), calls) << "no draw";
      continue;
    }
    EXPECT_EQ(libc_rand_calls(), calls + 1);
    const int64_t r = oracle[drawn++] & 0x7fffffff;
    // A 31-bit draw is always below 2^31, the size of INT_MIN, so it is its own remainder. For
    // other negatives the divisor is the size of n: -5 divides by 5.
    const int64_t want = n == INT_MIN ? r : r % (n < 0 ? -int64_t{n} : n);
    EXPECT_EQ(got, want);
    EXPECT_EQ(ctx_->x[0] >> 32, 0u);
    if (n == 1) {
      EXPECT_EQ(got, 0);
    }
  }
  EXPECT_TRUE(platform_state().rand_seeded);
}

// Holds for whatever is drawn: the masked draw is not negative, so its remainder by -5 is 0 to 4.
TEST_F(RandTest, NegativeRangeStaysBelowItsSize) {
  for (int i = 0; i < 300; ++i) {
    const int32_t v = rand(-5);
    ASSERT_GE(v, 0);
    ASSERT_LE(v, 4);
  }
}

// Steps the seed with 32-bit wraparound and returns its bits 16 to 30, so 0 to 32767. From seed 1
// the first result is 1103527590 >> 16 = 16838.
uint32_t lcg(uint32_t* seed) {
  *seed = *seed * 1103515245u + 12345u;
  return (*seed >> 16) & 0x7fffu;
}

// The scripted override finds n in Rand's frame above the rand call.
TEST_F(RandTest, ScriptedOverrideReadsTheArgument) {
  setenv("TRX_RAND_LOG", "1", 1);
  script_rand_fixed_enable();
  libc_set_rand_hook(script_rand_override);
  // Has to equal the override's starting seed, and lcg must be called once per Rand call in the
  // same order, or the expected values drift.
  uint32_t seed = 1;
  testing::internal::CaptureStderr();
  const int32_t seven = rand(7);
  const int32_t minus_five = rand(-5);
  const std::string log = testing::internal::GetCapturedStderr();
  // 16838 % 7 = 3, and Rand's own remainder by 7 leaves that 3 as it is.
  const uint32_t first = lcg(&seed);
  EXPECT_EQ(seven, static_cast<int32_t>(first % 7));
  // The override answers lcg mod n as unsigned; Rand then takes its remainder by -5.
  const uint32_t second = lcg(&seed) % static_cast<uint32_t>(-5);
  EXPECT_EQ(minus_five, static_cast<int32_t>(second % 5));
  // The log shows the override's answer and the n it found, printed as unsigned: -5 appears as
  // 4294967291, which is 2^32 - 5.
  EXPECT_NE(log.find("Rand(7) -> " + std::to_string(first % 7)), std::string::npos) << log;
  EXPECT_NE(log.find("Rand(4294967291) -> "), std::string::npos) << log;
}

}  // namespace

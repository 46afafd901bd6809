// The rule, level-cap and cheat hooks on 1.1.3: the level forms re-done by
// the hook on real Thumb code under the recompiler (qemu-arm runs the same
// code unhooked as the reference), and the handlers on 1.1.3 records in
// guest memory, the game functions they call being a recording Thumb
// function of the guest-code fixture.
#include "engine113/tweak_rules113.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "engine113/game113.h"
#include "engine113/guest_memory.h"
#include "engine113/hooks.h"
#include "engine113/testdata/guest_fixture.h"
#include "enhance/tweak_level_table.h"
#include "enhance/tweak_state.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Condition nibble with N as its top bit. The fixture functions get 1 and 2 as their third and
// fourth arguments, and 1 - 2 is negative with a borrow, so N is set and C is clear.
constexpr uint32_t kNzcvLess = 0x8;  // cmp 1, 2: N set, Z, C and V clear

template <typename T>
T rd(uint32_t a) {
  return guest_load_113<T>(a, "test");
}
template <typename T>
void wr(uint32_t a, T v) {
  guest_store_113<T>(a, v, "test");
}

// The recording game function's words (snippets_asm.S).
struct Record6 {
  // record() copies this struct byte for byte from guest memory, so field order and size must
  // match the words the Thumb function writes: four register arguments, two stack arguments, then
  // the call count.
  uint32_t args[6];
  uint32_t calls;
};

// Gives each test a zeroed game object that the hooks find as they would in the game: the fixed
// app-object word points to app_, whose first word points to game_. The guest context belongs to
// the fixture image, so the registers and words changed here have to be put back.
class Rules113 : public ::testing::Test {
 protected:
  // A skip leaves img_ null, and TearDown relies on that to tell that nothing was set up. Both
  // resets run before any test sets a cap or rate, so settings from an earlier test do not carry
  // over.
  void SetUp() override {
    if (!guest_fixture::kAvailable) GTEST_SKIP() << "no guest-code fixture (arm-linux-gnueabi-gcc, qemu-arm)";
    img_ = &guest_fixture::image();
    ctx_ = guest_fixture::context();
    saved_sp_ = ctx_->r[13];
    tweak_reset_for_tests();
    tweak113_reset_for_tests();
    // Clears the recorded arguments and the call count, which record() reads as the first 28
    // bytes. Tests can then compare the count with an absolute number.
    std::memset(guest_memory_base() + img_->at("record6_args"), 0, 40);
    // The block has to reach past the highest GameClass offset the tests touch, 0x48A58. Zero
    // filling matters too: fields a test does not write, such as the current party index in the
    // cheat test, are read as 0.
    game_ = guest_heap_calloc(1, 0x50000);
    app_ = guest_heap_calloc(1, 16);
    wr<uint32_t>(app_, game_);
    saved_app_word_ = rd<uint32_t>(kGame113AppObjectWord);
    wr<uint32_t>(kGame113AppObjectWord, app_);
  }
  // GoogleTest runs this even after a skip in SetUp, hence the null test. The app word is restored
  // before the game object is freed, so it does not keep pointing at released guest memory.
  void TearDown() override {
    if (img_ == nullptr) return;
    wr<uint32_t>(kGame113AppObjectWord, saved_app_word_);
    ctx_->r[13] = saved_sp_;
    guest_heap_free(game_);
    guest_heap_free(app_);
    tweak_reset_for_tests();
    tweak113_reset_for_tests();
  }
  // The recording function's address as a hook would see it.
  uint32_t game_fn() const { return img_->at("thumb_record6"); }
  Record6 record() const {
    Record6 r;
    std::memcpy(&r, guest_memory_base() + img_->at("record6_args"), sizeof r);
    return r;
  }
  // The game function stores `value` at `address` and returns `result`.
  void game_fn_does(uint32_t address, uint32_t value, uint32_t result) const {
    wr<uint32_t>(img_->at("record6_at"), address);
    wr<uint32_t>(img_->at("record6_value"), value);
    wr<uint32_t>(img_->at("record6_result"), result);
  }
  // r0..r3 and stack words for a hook at a function entry.
  void enter(std::initializer_list<uint32_t> regs, std::initializer_list<uint32_t> stack = {}) {
    // Moves sp at least 256 bytes below the saved value, which leaves room for the stack words,
    // and rounds down to the 8-byte alignment the ARM calling convention wants at a function
    // entry. Stack word i lands at sp + 4 * i, so {0, 0, 2} puts 2 at sp + 8.
    ctx_->r[13] = (saved_sp_ - 256) & ~7u;
    // r0 to r3 start at zero so that arguments a test leaves out have a known value. Higher
    // registers keep what they held unless the list reaches them.
    for (uint32_t k = 0; k < 4; ++k) ctx_->r[k] = 0;
    uint32_t i = 0;
    for (uint32_t v : regs)
      if (i < 13) ctx_->r[i++] = v;  // never sp and above
    i = 0;
    for (uint32_t v : stack) wr<uint32_t>(ctx_->r[13] + 4 * i++, v);
    ctx_->r[14] = 0x1234;
  }
  // The site offset selects the rule, while the address is that of the recording function. When a
  // handler calls the game function it has hooked, the call lands in the recorder and its
  // arguments can be checked.
  int rules(uint32_t site) { return tweak113_rules(ctx_, game_fn(), site); }
  // A BattleClass with its 13 records.
  uint32_t battle() {
    // Allocated on first use and kept for the rest of the test. The 13 records end at 0x180 + 13 *
    // 0x780 = 0x6300, and the battle fields used by the tests, up to 0x73B0, lie above them within
    // the 0x8000 bytes.
    if (battle_ == 0) battle_ = guest_heap_calloc(1, 0x8000);
    return battle_;
  }
  // Records 0 to 4 are the party and the enemies start at 5; battler(5) is at 0x180 + 0x2580 =
  // 0x2700 from the battle.
  uint32_t battler(int i) { return battle() + 0x180 + 0x780 * static_cast<uint32_t>(i); }

  const guest_fixture::Image* img_ = nullptr;
  GuestContext113* ctx_ = nullptr;
  uint32_t saved_sp_ = 0, saved_app_word_ = 0, game_ = 0, app_ = 0, battle_ = 0;
};

// ---- Level forms on real Thumb code ----------------------------------------

uint64_t reference(const std::string& call) {
  // Runs one fixture function under qemu and parses its output as a name followed by a hexadecimal
  // result. A failed run or unreadable output gives all ones, whose low half is -1 and so cannot
  // pass for the expected -56.
  int status = 0;
  std::istringstream out(
      guest_fixture::run({guest_fixture::qemu(), guest_fixture::path("fixture_ref"), call}, &status));
  std::string name, hex;
  if (status != 0 || !(out >> name >> hex)) return ~uint64_t{0};
  return std::stoull(hex, nullptr, 16);
}

TEST_F(Rules113, LevelFormsReadUnsignedWithTheFlagsAsBefore) {
  // The static flag registers the hooks once per process, even if the test is repeated. The
  // invalidation has to follow the registration, so that code translated earlier is translated
  // again with the hooks in place.
  static bool hooked = false;
  if (!hooked) {
    hooked = true;
    jit_hook_replace(img_->at("thumb_level_ldrsb_at"), tweak113_level_index, 0xC40D0, "test ldrsb");
    jit_hook_replace(img_->at("thumb_level_asrs_at"), tweak113_level_index, 0xC40E4, "test asrs");
    jit_invalidate(img_->code_start, img_->code_end - img_->code_start);
  }
  tweak_level_cap_set(150);
  struct Case {
    const char* fn;
    uint32_t in;
  } cases[] = {{"thumb_level_ldrsb", 200}, {"thumb_level_asrs", 200u << 24}};
  // 200 is 0xC8, which has its top bit set: sign extension makes it 200 - 256 = -56. The shift
  // case starts from 0xC8000000, where an arithmetic shift by 24 also gives -56 and a logical one
  // gives 200.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fn);
    // The low half of the result is the level and the high half the flags. The flags are checked
    // because the replaced instruction sits after a cmp whose outcome has to survive the hook.
    const uint64_t ours = guest_call_113(ctx_, img_->fn(c.fn), {c.in, 0, 1, 2});
    EXPECT_EQ(static_cast<uint32_t>(ours), 200u) << "a level of 200 reads as 200";
    EXPECT_EQ(ours >> 32, kNzcvLess) << "the flags of the cmp before it";
    const uint64_t ref = reference(std::string(c.fn) + ":" + std::to_string(c.in) + ",0,1,2");
    EXPECT_EQ(static_cast<int32_t>(ref), -56) << "the game's own instruction reads it signed";
  }
}

TEST_F(Rules113, CeilingLiteralsFollowTheCap) {
  static bool hooked = false;
  if (!hooked) {
    hooked = true;
    jit_hook_replace(img_->at("thumb_level_limit_at"), tweak113_hp_ceiling, 0xC26DC, "test 9998");
    jit_hook_replace(img_->at("thumb_level_restore_at"), tweak113_hp_ceiling, 0x958D6, "test restore");
    jit_invalidate(img_->code_start, img_->code_end - img_->code_start);
  }
  // One battler-sized record; the restore site reads the target's maximum HP at +0x28. Above cap
  // 99 the result is the larger of that maximum and 9999, so 40000 passes through while 5000 gives
  // 9999. At cap 99 even a maximum of 40000 leaves 9999.
  const uint32_t target = guest_heap_calloc(1, 0x780);
  struct Case {
    int cap;
    int32_t target_max_hp;
    uint32_t limit, restore;
  } cases[] = {
      {99, 40000, 9998, 9999},     // the game's limits at cap 99
      {150, 40000, 32766, 40000},  // HP limit - 1; the restore takes the target's maximum
      {150, 5000, 32766, 9999},    // never below the literal
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cap);
    SCOPED_TRACE(c.target_max_hp);
    tweak_level_cap_set(c.cap);
    wr<int32_t>(target + 0x28, c.target_max_hp);
    EXPECT_EQ(static_cast<uint32_t>(guest_call_113(ctx_, img_->fn("thumb_level_limit"), {})), c.limit);
    EXPECT_EQ(static_cast<uint32_t>(guest_call_113(ctx_, img_->fn("thumb_level_restore"), {target})), c.restore);
  }
  guest_heap_free(target);
}

// ---- Level handlers on 1.1.3 records -----------------------------------------

// The game's table of 99 levels, EXP k * 1000 at level k + 1.
uint32_t game_table() {
  // 893 bytes are a two-byte header, with the level count in byte 1, plus 99 entries of 9 bytes
  // each.
  const uint32_t t = guest_heap_calloc(1, 893);
  auto* p = guest_memory_base() + t;
  p[1] = 99;
  for (uint32_t k = 0; k < 99; ++k) {
    const uint32_t exp = k * 1000;
    uint8_t* e = p + 2 + 9 * k;
    e[0] = 0x03;  // HP 1000 + 10k
    e[1] = static_cast<uint8_t>(0xE8 + k);
    e[3] = static_cast<uint8_t>(100 + k);
    e[4] = static_cast<uint8_t>(10 + k);
    // EXP is stored big-endian in the last four bytes of an entry. For k = 50 it is 50000 =
    // 0xC350, stored as 00 00 C3 50, which makes 50000 the threshold of level 51.
    e[5] = static_cast<uint8_t>(exp >> 24);
    e[6] = static_cast<uint8_t>(exp >> 16);
    e[7] = static_cast<uint8_t>(exp >> 8);
    e[8] = static_cast<uint8_t>(exp);
  }
  return t;
}

TEST_F(Rules113, BootExtendsTheTableOnceWhateverTheCap) {
  const uint32_t table = game_table();
  wr<uint32_t>(game_ + 0x20474, table);
  // This site expects the GameClass in r6. The handler follows the table pointer at +0x20474,
  // builds the longer table in a guest block of its own and replaces the pointer, after which the
  // game's instruction still runs.
  ctx_->r[6] = game_;
  testing::internal::CaptureStderr();
  EXPECT_EQ(tweak113_level_cap(ctx_, 0x100BF5D2, 0xBF5D2), kJitHookRunOriginal);
  const std::string log = testing::internal::GetCapturedStderr();
  const uint32_t block = tweak113_level_block();
  ASSERT_NE(block, 0u);
  EXPECT_EQ(rd<uint32_t>(game_ + 0x20474), block) << "at cap 99 too";
  // The expected bytes come from the shared builder applied to the same source table, so the guest
  // block is compared in full. Entries are indexed from zero, so index 254 is LV255.
  uint8_t want[kLevelTableExtBytes];
  tweak_level_table_build(want, guest_memory_base() + table);
  EXPECT_EQ(std::memcmp(guest_memory_base() + block, want, sizeof want), 0);
  const TweakLevelEntry top = tweak_level_entry(want, 254);
  EXPECT_EQ(log, "level: table extended to LV255 (LV255: EXP " + std::to_string(static_cast<uint32_t>(top.exp)) +
                     "), cap LV99\n");

  // The block itself is left alone; so are a count other than 99 and a
  // table that does not lie in guest memory.
  testing::internal::CaptureStderr();
  tweak113_level_cap(ctx_, 0x100BF5D2, 0xBF5D2);
  guest_memory_base()[table + 1] = 98;
  wr<uint32_t>(game_ + 0x20474, table);
  tweak113_level_cap(ctx_, 0x100BF5D2, 0xBF5D2);
  EXPECT_EQ(rd<uint32_t>(game_ + 0x20474), table);
  // Only 256 bytes remain between this address and the end of the 32-bit space, too few for an
  // 893-byte table, so the handler has to reject the pointer before reading through it.
  wr<uint32_t>(game_ + 0x20474, 0xFFFFFF00u);
  tweak113_level_cap(ctx_, 0x100BF5D2, 0xBF5D2);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  guest_heap_free(table);
}

TEST_F(Rules113, LoopsStopAtTheCap) {
  const uint32_t table = game_table();
  struct Case {
    const char* what;
    int cap;
    bool extended;
    int32_t total;
    int32_t level;  // -1: the register is left as it was
  } cases[] = {
      {"cap 99 leaves the game's loop", 99, true, 2000000000, -1},
      {"cap 150, a large total", 150, true, 2000000000, 150},
      {"cap 150, below level 2", 150, true, 999, 1},
      {"cap 150, at level 51", 150, true, 50000, 51},
      {"cap 255 on the game's own table stops at 99", 255, false, 2000000000, 99},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The previous case may have left the pointer on an extended block. Forgetting that block and
    // pointing back at the 99-level table makes each case start from the same state, extended or
    // not as it asks.
    tweak113_reset_for_tests();
    tweak_level_cap_set(c.cap);
    wr<uint32_t>(game_ + 0x20474, table);
    if (c.extended) {
      ctx_->r[6] = game_;
      testing::internal::CaptureStderr();
      tweak113_level_cap(ctx_, 0x100BF5D2, 0xBF5D2);
      testing::internal::GetCapturedStderr();
    }
    // Each site with its registers: (total, GameClass, level).
    struct Site {
      uint32_t offset;
      int total, game, level;
    } sites[] = {{0xC2532, 4, 6, 5}, {0xC44CA, 6, 5, 4}, {0xC6080, 6, 4, 5}};
    for (const Site& s : sites) {
      SCOPED_TRACE(s.offset);
      // Fills all registers with a marker, so an untouched level register shows as 0x7777 and a
      // handler that took its inputs from the wrong registers for a site would be noticed. This
      // overwrites sp as well, which TearDown restores.
      for (uint32_t& r : ctx_->r) r = 0x7777;
      ctx_->r[s.total] = static_cast<uint32_t>(c.total);
      ctx_->r[s.game] = game_;
      // The level is the highest one whose EXP the total reaches, bounded by the cap and by the
      // table's own count: 999 is short of the 1000 for level 2 and gives 1, and cap 255 on a
      // table of 99 entries gives 99.
      EXPECT_EQ(tweak113_level_loop(ctx_, 0x10000000 + s.offset, s.offset), kJitHookRunOriginal);
      EXPECT_EQ(static_cast<int32_t>(ctx_->r[s.level]), c.level < 0 ? 0x7777 : c.level);
    }
  }
  guest_heap_free(table);
}

// SetLV and the highest index count from zero, so cap 150 bounds SetLV at 149 and cap 255 gives
// 254. The highest-level test compares a level counted from one, so 149 is still below cap 150. At
// cap 99 each of these sites keeps the game's values.
TEST_F(Rules113, CapSites) {
  struct Case {
    const char* what;
    int cap;
    uint32_t site;
    uint32_t r0, r1;
    int result;
    uint32_t want_r0, want_pc;
  } cases[] = {
      {"SetLV 200 at cap 150", 150, 0xC40E0, 200, 0, 0, 149, 0},
      {"SetLV 149 at cap 150", 150, 0xC40E0, 149, 0, 0, 149, 0},
      {"SetLV 200 at cap 99", 99, 0xC40E0, 200, 0, 0, 200, 0},
      {"highest index at cap 255", 255, 0xC614A, 98, 0, 0, 254, 0},
      {"highest index at cap 99", 99, 0xC614A, 98, 0, 0, 98, 0},
      {"highest-level test below the cap", 150, 0xC6E14, 0, 149, kJitHookContinue, 0, 0x100C6E1A},
      {"highest-level test at the cap", 150, 0xC6E14, 0, 150, kJitHookContinue, 0, 0x100C7024},
      {"highest-level test at cap 99", 99, 0xC6E14, 0, 150, 0, 0, 0x100C6E14},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tweak_level_cap_set(c.cap);
    ctx_->r[0] = c.r0;
    ctx_->r[1] = c.r1;
    ctx_->r[15] = 0x10000000 + c.site;
    EXPECT_EQ(tweak113_level_cap(ctx_, 0x10000000 + c.site, c.site), c.result);
    // This site answers by moving the pc to one of two branch targets and continuing there; the
    // others answer in r0. At cap 99 the pc must stay on the site.
    if (c.site == 0xC6E14)
      EXPECT_EQ(ctx_->r[15], c.want_pc);
    else
      EXPECT_EQ(ctx_->r[0], c.want_r0);
  }
}

TEST_F(Rules113, AddExpKeepsAnExpAboveTheCeiling) {
  tweak_level_cap_set(150);
  wr<int32_t>(game_ + 0x2049C, 1);               // party 1
  // Parties are rows of eight 4-byte member ids, so party 1 starts 32 bytes in. The handler goes
  // from the party and the slot to the member id, then to that member's 1220-byte record, where
  // EXP is at +0x38.
  wr<int32_t>(game_ + 0x204A0 + 32 + 4 * 2, 7);  // slot 2: member 7
  const uint32_t member = game_ + 0x19208 + 1220 * 7;
  enter({0, 9999999, 0, 0}, {0, 0, 2});  // sp + 8: slot 2
  ctx_->r[4] = game_;
  ctx_->r[5] = 12000000;
  struct Case {
    int32_t exp, want;
  } cases[] = {{15000000, 15000000}, {5000000, 9999999}};
  for (const Case& c : cases) {
    wr<int32_t>(member + 0x38, c.exp);
    // r1 holds the ceiling and is overwritten by the handler, so it is set anew for each case. The
    // result is the larger of the ceiling and the member's present EXP: 15000000 stays, 5000000
    // gives 9999999.
    ctx_->r[1] = 9999999;
    tweak113_level_cap(ctx_, 0x100C6178, 0xC6178);
    EXPECT_EQ(static_cast<int32_t>(ctx_->r[1]), c.want);
  }
  // A slot outside the party's eight changes nothing.
  wr<uint32_t>(ctx_->r[13] + 8, 8);
  wr<int32_t>(member + 0x38, 15000000);
  ctx_->r[1] = 9999999;
  tweak113_level_cap(ctx_, 0x100C6178, 0xC6178);
  EXPECT_EQ(ctx_->r[1], 9999999u);
}

// ---- Rule groups on the 1.1.3 offsets -----------------------------------------

TEST_F(Rules113, AttacksPassSixArgumentsAndScaleOnThe113Records) {
  tweak_difficulty_set(2);
  const uint32_t b = battle(), enemy = battler(5), party = battler(0);
  wr<int32_t>(enemy + 0x10, 1);
  wr<int32_t>(enemy + 0x28, 1000);  // max HP
  wr<int32_t>(enemy + 0x2C, 800);   // HP
  wr<int32_t>(battler(6) + 0x28, 0);
  // The recorder stores -100 as the party member's damage during the call, so the handler can
  // scale it only after the call returns: -100 * 1.5 = -150. Returning 77 shows that the game's
  // result is handed on in r0.
  game_fn_does(party + 0xC4, static_cast<uint32_t>(-100), 77);
  enter({b, enemy, party, 3}, {4, 5});
  testing::internal::CaptureStderr();
  EXPECT_EQ(rules(0x94070), kJitHookReturn);
  const std::string log = testing::internal::GetCapturedStderr();
  const Record6 r = record();
  EXPECT_EQ(std::vector<uint32_t>(r.args, r.args + 6), (std::vector<uint32_t>{b, enemy, party, 3, 4, 5}));
  EXPECT_EQ(ctx_->r[0], 77u);
  EXPECT_EQ(rd<int32_t>(party + 0xC4), -150) << "hard: damage to the party x1.5";
  // Maximum and current HP grow by the same factor, 1000 to 1500 and 800 to 1200, so the enemy
  // keeps its share of health.
  EXPECT_EQ(rd<int32_t>(enemy + 0x28), 1500);
  EXPECT_EQ(rd<int32_t>(enemy + 0x2C), 1200);
  EXPECT_EQ(log, "difficulty: hard, 1 enemies' HP x150%\n") << "no \"hit:\" line";
}

TEST_F(Rules113, PartyRecordsEndAtTheFifth) {
  tweak_invincible_set(1);
  const uint32_t b = battle();
  struct Case {
    int index;
    int result;
  } cases[] = {{0, kJitHookReturn}, {4, kJitHookReturn}, {5, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    const uint32_t who = battler(c.index);
    wr<int32_t>(who + 0x2C, 0);
    // The blocked KO clears the 0x81C0 bits and sets HP to 1; the unrelated bit 0x4 has to
    // survive. Record 5 is an enemy, so the handler returns 0 and logs nothing.
    wr<uint32_t>(who + 0xB0, 0x81C0 | 0x4);
    enter({b, who});
    testing::internal::CaptureStderr();
    EXPECT_EQ(rules(0x83794), c.result);
    const std::string log = testing::internal::GetCapturedStderr();
    if (c.result == 0) {
      EXPECT_EQ(log, "");
      continue;
    }
    EXPECT_EQ(rd<int32_t>(who + 0x2C), 1);
    EXPECT_EQ(rd<uint32_t>(who + 0xB0), 0x4u);
    char want[64];
    std::snprintf(want, sizeof want, "invincible: KO of party +%#x blocked\n", who - b);
    EXPECT_EQ(log, want);
  }
}

// The hook clears the pending amounts and their flags before the game function runs, and returns 0
// so that the function then works on the emptied fields. Bit 0x1 at +0xB8 is not part of the
// damage and stays.
TEST_F(Rules113, ReflectionDamageCancelsOnThe113Offsets) {
  tweak_invincible_set(1);
  const uint32_t b = battle(), who = battler(1);
  wr<int32_t>(who + 0xC4, -300);
  wr<int32_t>(who + 0xC8, -5);
  wr<uint32_t>(who + 0xDC, 0x80);
  wr<uint32_t>(who + 0xB8, 0x10000 | 0x1);
  enter({b, who});
  EXPECT_EQ(rules(0x96584), 0);
  EXPECT_EQ(rd<int32_t>(who + 0xC4), 0);
  EXPECT_EQ(rd<int32_t>(who + 0xC8), 0);
  EXPECT_EQ(rd<uint32_t>(who + 0xDC), 0u);
  EXPECT_EQ(rd<uint32_t>(who + 0xB8), 0x1u);

  // Losing continues the story: nothing cancelled, the notice once.
  wr<uint32_t>(b + 0x737C, 0x2);
  wr<int32_t>(who + 0xC4, -300);
  testing::internal::CaptureStderr();
  rules(0x96584);
  // The second call shows that the notice is logged once per battle state, not once per hit.
  rules(0x96584);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "invincible: off in this battle (losing continues the story)\n");
  EXPECT_EQ(rd<int32_t>(who + 0xC4), -300);
}

TEST_F(Rules113, RewardsCallWithTwoArgumentsAndLogNoMoney) {
  // Set before the first rule call because the switch is remembered once read; the reset in SetUp
  // has made the handlers forget an earlier reading.
  setenv("TRX_REWARD_LOG", "1", 1);
  tweak_reward_rates_set(200, 50, 100);
  const uint32_t b = battle();
  wr<int32_t>(game_ + 0x15D8C, 100);  // the game's own EXP, Gold, AP rates
  wr<int32_t>(game_ + 0x15D90, 100);
  wr<int32_t>(game_ + 0x15D94, 100);
  wr<int32_t>(b + 0x73B0, 10);       // Gold before
  game_fn_does(b + 0x73B0, 410, 0);  // the game adds 400 Gold
  enter({b, 6, 7, 8});
  testing::internal::CaptureStderr();
  EXPECT_EQ(rules(0x927A8), kJitHookReturn);
  const std::string log = testing::internal::GetCapturedStderr();
  unsetenv("TRX_REWARD_LOG");
  const Record6 r = record();
  // 7 and 8 were in r2 and r3 at entry and must not reach the game function, which gets two
  // arguments here.
  EXPECT_EQ(std::vector<uint32_t>(r.args, r.args + 4), (std::vector<uint32_t>{b, 6, 0, 0}));
  // The rate applies to the gain, not to the total: 410 - 10 = 400, half of that is 200, and 10 +
  // 200 = 210.
  EXPECT_EQ(rd<int32_t>(b + 0x73B0), 210) << "Gold at 50 %";
  EXPECT_EQ(rd<int32_t>(game_ + 0x15D8C), 100) << "the game's own rate back";
  char want[256];
  const unsigned at = game_fn();
  std::snprintf(want, sizeof want,
                "rewards: %#x with exp 200%% gil 50%% ap 100%% (the game's own rates 100 / 100 / 100)\n"
                "rewards: after %#x: battle exp 0 gil 210 ap 0\n",
                at, at);
  EXPECT_EQ(log, want);
}

TEST_F(Rules113, EncounterAndRunCallTheGameWithTheirArguments) {
  tweak_encounter_rate_set(50);
  game_fn_does(0, 0, 40);
  enter({0x111, 0x222, 0, 0});
  EXPECT_EQ(rules(0xB5890), kJitHookReturn);
  // The game's result of 40 is scaled to 50 %. With r2 set to 1 the handler steps aside instead
  // and the recorder is not called.
  EXPECT_EQ(ctx_->r[0], 20u);
  enter({0x111, 0x222, 1, 0});
  EXPECT_EQ(rules(0xB5890), 0) << "only with r2 and r3 both 0";

  // Always run: MoveCharaControl re-run; inside it the speed is halved
  // unless below the walking frames of the object behind GameClass+0x40474.
  tweak_always_run_set(1);
  const uint32_t field_object = guest_heap_calloc(1, 0x200);
  wr<uint32_t>(game_ + 0x40474, field_object);
  wr<uint8_t>(field_object + 0x11E, 4);
  game_fn_does(0, 0, 9);
  enter({0x333, 2});
  EXPECT_EQ(rules(0xA5AB8), kJitHookReturn);
  // Counts from the start of the test: one call from the encounter rule and one from
  // MoveCharaControl.
  EXPECT_EQ(record().calls, 2u);
  enter({0x333, 2});
  // The hook on MoveCharaControl has already returned, so the mark that it is running must be gone
  // and the speed rule must not apply.
  EXPECT_EQ(rules(0xA7450), 0) << "only while MoveCharaControl runs";
  guest_heap_free(field_object);
}

TEST_F(Rules113, MapLayerGuardReads28ByteRecords) {
  const uint32_t field = guest_heap_calloc(1, 0xD000), layers = guest_heap_calloc(3, 28);
  wr<int32_t>(field + 0xBF28, 3);
  wr<uint32_t>(field + 0xBF2C, layers);
  // Bytes 0 to 2 of a layer flag its arrays, and the matching pointers are at +0x10, +0x14 and
  // +0x18. Array 1 of layer 1 is flagged with a null pointer; the others have a nonzero one and
  // must keep their flags. Filling layers 1 and 2 also checks the 28-byte stride.
  wr<uint8_t>(layers + 28 + 1, 1);  // layer 1: array 1 flagged, its pointer +0x14 null
  wr<uint8_t>(layers + 28 + 0, 1);
  wr<uint32_t>(layers + 28 + 0x10, 0x20000000);  // array 0 loaded
  wr<uint8_t>(layers + 2 * 28 + 2, 1);
  wr<uint32_t>(layers + 2 * 28 + 0x18, 0x20000000);
  enter({field, 1, 2});
  testing::internal::CaptureStderr();
  EXPECT_EQ(rules(0xA7D28), kJitHookReturn);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "guard: map layer 1 has array 1 flagged but not loaded: read as empty (the game would crash on it)\n");
  const Record6 r = record();
  EXPECT_EQ(std::vector<uint32_t>(r.args, r.args + 3), (std::vector<uint32_t>{field, 1, 2}));
  // The flag is cleared in the layer record itself, and the game function is then called with its
  // original arguments.
  EXPECT_EQ(rd<uint8_t>(layers + 28 + 1), 0);
  EXPECT_EQ(rd<uint8_t>(layers + 28 + 0), 1);
  EXPECT_EQ(rd<uint8_t>(layers + 2 * 28 + 2), 1);
  guest_heap_free(field);
  guest_heap_free(layers);
}

TEST_F(Rules113, ScriptGuardNamesTheMissingSecondCharacter) {
  const uint32_t field = guest_heap_calloc(1, 0xD000), op = guest_heap_calloc(1, 8);
  // The 64 character records are 200 bytes apart and get event ids 100 to 163. The command names
  // its two characters in bytes 4 and 5: 101 exists and 7 does not, so the operation is skipped.
  for (int k = 0; k < 64; ++k) wr<int32_t>(field + 0xBC4 + 200 * static_cast<uint32_t>(k), 100 + k);
  const uint8_t command[] = {0x5A, 3, 0, 0, 101, 7};
  std::memcpy(guest_memory_base() + op, command, sizeof command);
  enter({field, op});
  testing::internal::CaptureStderr();
  EXPECT_EQ(rules(0xB74E8), kJitHookReturn);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "guard: script op 0x5a for event 7 without a character: skipped (the game would crash)\n");
  // Both present: the game runs it.
  guest_memory_base()[op + 5] = 102;
  EXPECT_EQ(rules(0xB74E8), 0);
  guest_heap_free(field);
  guest_heap_free(op);
}

TEST_F(Rules113, CheatsOnThe113GameClass) {
  ASSERT_NE(cheat_operation_113(), nullptr);
  wr<int32_t>(game_ + 0x166DC, 3);
  wr<int32_t>(game_ + 0x207A8, 1);
  wr<int32_t>(game_ + 0x20504, 500);
  testing::internal::CaptureStderr();
  EXPECT_EQ(cheat_operation_113()(1), 1);
  EXPECT_EQ(rd<int32_t>(game_ + 0x20504), 10500);
  // Refill: party 0's members 2 and 3, then an id outside 0..23 ends it.
  wr<int32_t>(game_ + 0x204A0, 2);
  wr<int32_t>(game_ + 0x204A4, 3);
  // 24 is the first id past the valid range and ends the list, so member 4 behind it must keep MP
  // 0. The log counts two members: the one that is down is included, as its MP is refilled while
  // its HP stays 0.
  wr<int32_t>(game_ + 0x204A8, 24);
  wr<int32_t>(game_ + 0x204AC, 4);
  for (uint32_t id : {2u, 3u, 4u}) {
    const uint32_t m = game_ + 0x19208 + 1220 * id;
    wr<int32_t>(m + 0x118, id == 3 ? 0 : 5);  // member 3 is down: HP stays 0
    wr<int32_t>(m + 0x1F0, 900);
    wr<int32_t>(m + 0x1F4, 90);
  }
  EXPECT_EQ(tweak_cheat_113(0), 1);
  EXPECT_EQ(rd<int32_t>(game_ + 0x19208 + 1220 * 2 + 0x118), 900);
  EXPECT_EQ(rd<int32_t>(game_ + 0x19208 + 1220 * 3 + 0x118), 0);
  EXPECT_EQ(rd<int32_t>(game_ + 0x19208 + 1220 * 3 + 0x11C), 90);
  EXPECT_EQ(rd<int32_t>(game_ + 0x19208 + 1220 * 4 + 0x11C), 0);
  // A menu open or something running: refused.
  wr<uint8_t>(game_ + 0x48A58, 1);
  EXPECT_EQ(tweak_cheat_113(1), 0);
  // The menu byte is cleared again before the other word is set, so each condition is shown to
  // refuse the cheat by itself.
  wr<uint8_t>(game_ + 0x48A58, 0);
  wr<int32_t>(game_ + 0x3EF5C, 1);
  EXPECT_EQ(tweak_cheat_113(1), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "cheat: gil 500 -> 10500\ncheat: refill HP / MP of 2 party members\n"
            "cheat: not now (only on the field with nothing running)\n"
            "cheat: not now (only on the field with nothing running)\n");
  // With the app word at zero there is no game object to find, which gives -1 rather than the 0 of
  // a refusal. TearDown puts the saved word back.
  wr<uint32_t>(kGame113AppObjectWord, 0);
  EXPECT_EQ(tweak_cheat_113(1), -1);
}

}  // namespace

/*
 * Checks the extended level table and the level-cap hook against values worked by hand. The table
 * tests build straight from synthetic tables and read the result back through the game's own
 * LevelTable. The hook tests load guest registers as the game would hold them at a site, call
 * tweak_level_hook, then compare registers, game memory and the log text. The extension registered
 * with rule_level_table_extension_set is global, so each test that sets it also has it withdrawn.
 */
#include "enhance/tweak_level.h"

#include <algorithm>
#include <string>
#include <vector>

#include "enhance/hook_dispatchers.h"
#include "enhance/tweak_game_fixture.h"
#include "game/core/state/level_table.h"
#include "game/engine/platform/memory_lists.guest.h"
#include "game/engine/platform/memory_lists.h"
#include "runtime/rule_limits.h"
#include "support/game_data_builder.h"

namespace {

using namespace tweak_game;

// These must equal the sites the hook switches on: an unknown site falls to its default case and
// changes nothing.
constexpr uint64_t kBootSite = 0x3dd240, kSetLvSite = 0x3e350c, kAddExpSite = 0x3e69e8;

struct Level {
  int32_t hp, mp, stat;
  uint32_t exp;
};

// The game's table: level L + 1 at entry L.
std::vector<uint8_t> game_table(Level (*level)(int)) {
  std::vector<gamedata::Level> levels;
  for (int i = 0; i < 99; ++i) {
    const Level l = level(i);
    levels.push_back({static_cast<int16_t>(l.hp), static_cast<int16_t>(l.mp), static_cast<uint8_t>(l.stat), l.exp});
  }
  return gamedata::level_section(levels).bytes;
}

// The argument is the level less one, so level 99 is i = 98: HP 1,000 + 50 x 98 = 5,900. EXP is
// quadratic, which makes its step grow from level to level.
Level steady(int i) { return {1000 + 50 * i, 10 + 5 * i, 2 + i, static_cast<uint32_t>(1000 * i * i)}; }
// Set close to the limits: level 99 has HP 32,686 and EXP 1,960,000,000. EXP is linear, so the
// step stays 20,000,000 and passes the ceiling ten levels on.
Level steep(int i) { return {32000 + 7 * i, 9000 + 10 * i, 250, static_cast<uint32_t>(20000000u * i)}; }
// Level 99 has HP 1,080, MP 10 and stat 2. MP loses 5 a level, so it is 5 at level 100 and would
// be 0 at 101, where the lower bound of 1 holds it.
Level falling(int i) { return {5000 - 40 * i, 500 - 5 * i, 100 - i, static_cast<uint32_t>(100 * i)}; }

// Level `level` of the table as the game's rules read it.
void expect_level(const uint8_t* table, int level, const Level& want) {
  // Levels above 99 can be read here only while the table is the registered extension, as its
  // count word still says 99.
  const LevelEntry e = LevelTable(guest_addr(table)).entry(level - 1);
  EXPECT_EQ(e.hp, want.hp) << level;
  EXPECT_EQ(e.mp, want.mp) << level;
  EXPECT_EQ(e.stat, want.stat) << level;
  EXPECT_EQ(e.exp, want.exp) << level;
}

TEST(TweakLevelTable, EachColumnGoesOnAtTheRateFromLevelNinety) {
  // The rows worked by hand: at level 99 + A, HP 5,900 + 450 A / 9, MP 500 +
  // 45 A / 9, stat 100 + A (255 at most); EXP 9,604,000 + 195,000 A + 1,000 A
  // (A + 1): the step of 195,000 at level 99 grows by 18,000 / 9 a level.
  const std::vector<uint8_t> src = game_table(steady);
  // Filled with a non-zero byte, so the zero tail checked below must come from the build itself.
  std::vector<uint8_t> ext(kLevelTableExtBytes, 0xee);
  rule_level_table_extension_set(guest_addr(ext.data()), kLevelTableExtLevels);
  tweak_level_table_build(ext.data(), src.data());
  EXPECT_TRUE(std::equal(src.begin(), src.end(), ext.begin())) << "the game's 893 bytes, its count 99 included";
  // The 255 entries end at byte 2 + 9 x 255 = 2,297, which leaves 14 bytes of the 2,311.
  EXPECT_TRUE(std::all_of(ext.begin() + 2 + 9 * 255, ext.end(), [](uint8_t b) { return b == 0; }));
  struct Row {
    int level;
    Level want;
  } rows[] = {
      {99, {5900, 500, 100, 9604000}},   {100, {5950, 505, 101, 9801000}},    {101, {6000, 510, 102, 10000000}},
      {154, {8650, 775, 155, 23409000}}, {254, {13650, 1275, 255, 64009000}}, {255, {13700, 1280, 255, 64516000}},
  };
  for (const Row& r : rows) {
    expect_level(ext.data(), r.level, r.want);
  }
  // Withdrawn while ext still exists, so the registration does not point at a freed vector.
  rule_level_table_extension_set(0, 0);
}

TEST(TweakLevelTable, ValuesStayWithinTheirFields) {
  struct Row {
    Level (*table)(int);
    int level;
    Level want;
  } rows[] = {
      // 32,767 HP and MP at most, EXP capped at 2,147,483,647 (reached at LV109).
      {steep, 100, {32693, 9990, 250, 1980000000u}},
      {steep, 108, {32749, 10070, 250, 2140000000u}},
      {steep, 109, {32756, 10080, 250, 2147483647u}},
      {steep, 255, {32767, 11540, 250, 2147483647u}},
      // Falling columns stop at 1.
      {falling, 100, {1040, 5, 1, 9900}},
      {falling, 101, {1000, 1, 1, 10000}},
      {falling, 255, {1, 1, 1, 25400}},
  };
  for (const Row& r : rows) {
    const std::vector<uint8_t> src = game_table(r.table);
    std::vector<uint8_t> ext(kLevelTableExtBytes);
    // Each row builds into its own buffer, so the registration has to move along with it.
    rule_level_table_extension_set(guest_addr(ext.data()), kLevelTableExtLevels);
    tweak_level_table_build(ext.data(), src.data());
    expect_level(ext.data(), r.level, r.want);
  }
  rule_level_table_extension_set(0, 0);
}

// Adds to the game fixture a level table held in a block of the game's allocator, which is what
// the hook asks tracked_block_end about.
class TweakLevelHookTest : public TweakGameTest {
 protected:
  void TearDown() override {
    memory_lists_reset_for_tests();
    // The base reset frees the extended blocks the hook made and withdraws the registered
    // extension.
    TweakGameTest::TearDown();
  }

  // The game's table in a game allocation of `size` bytes, stored in the game
  // object as LoadBootData stores it.
  uint64_t load_table(int32_t size, const std::vector<uint8_t>& bytes, bool tracked = true) {
    uint64_t table = 0;
    if (tracked) {
      GuestContext* ctx = ctx_;
      startMemoryCtrlUse(ctx);
      // The size goes in through argument 0, and the block's address is read back from the same
      // place after the call.
      guest_set_word(ctx, 0, static_cast<uint32_t>(size));
      MALLOC_CTRL_(ctx);
      endMemoryCtrlUse(ctx);
      table = guest_pointer(ctx, 0);
    } else {
      // Kept in a member because the game object goes on pointing at it after this returns.
      untracked_.assign(static_cast<size_t>(size), 0);
      table = guest_addr(untracked_.data());
    }
    // Cut to the smaller of the two sizes: an allocation of 600 bytes gets only the first 600 of
    // the 893.
    std::copy(bytes.begin(), bytes.begin() + std::min<size_t>(bytes.size(), static_cast<size_t>(size)),
              guest_ptr<uint8_t>(table));
    set<uint64_t>(game(), kLevelTable, table);
    return table;
  }
  // The hook takes the game object from x19 and goes on only if x25 is that plus kStoryWords;
  // another offset plays a library with a different layout.
  std::string boot(uint64_t x25_offset = kStoryWords) {
    ctx_->x[19] = game();
    ctx_->x[25] = game() + x25_offset;
    StderrCapture err;
    EXPECT_EQ(tweak_level_hook(ctx_, kBootSite), 0);
    return err.take();
  }
  uint64_t table() const { return get<uint64_t>(game(), kLevelTable); }

  std::vector<uint8_t> untracked_;
};

TEST_F(TweakLevelHookTest, TheBootExtendsTheGamesTableOnceWhateverTheCap) {
  const std::vector<uint8_t> src = game_table(steady);
  const uint64_t own = load_table(893, src);
  EXPECT_EQ(boot(), "level: table extended to LV255 (LV255: EXP 64516000, HP 13700 MP 1280 stat 255), cap LV99\n");
  const uint64_t ext = table();
  ASSERT_NE(ext, own);
  EXPECT_EQ(LevelTable(ext).count(), 255) << "the game's rules read all 255 levels";
  EXPECT_EQ(LevelTable(ext).exp(99), 9801000u);
  EXPECT_EQ(LevelTable(own).count(), 99);
  // The count is big-endian, so its low byte is the second one.
  EXPECT_EQ(guest_read<uint8_t>(ext + 1), 99) << "the count word is the game's";
  // An extended block is not extended again.
  EXPECT_EQ(boot(), "");
  EXPECT_EQ(table(), ext);
  // A reload brings a fresh table: extended anew, the cap in the log.
  tweak_level_cap_set(150);
  // The new block's address is not among those the hook made, so it counts as a game table again.
  load_table(893, src);
  EXPECT_EQ(boot(), "level: table extended to LV255 (LV255: EXP 64516000, HP 13700 MP 1280 stat 255), cap LV150\n");
  EXPECT_NE(table(), ext);
  EXPECT_EQ(LevelTable(table()).count(), 255);
  // The first extended block can still be read, since the hook keeps its blocks until the reset;
  // only the registration has moved on.
  EXPECT_EQ(LevelTable(ext).count(), 99) << "only the table in force reads past its count";
}

TEST_F(TweakLevelHookTest, ATableThatIsNotTheGames99LevelsIsKeptAndSaidOnce) {
  std::vector<uint8_t> src = game_table(steady);
  const std::string kept = "level: the level table is not the game's 99 levels inside its allocation";
  // Each row breaks one condition: the count, the length of the allocation, or its being a game
  // allocation at all.
  struct Case {
    const char* what;
    int32_t size;
    uint8_t count;
    bool tracked;
  } cases[] = {
      {"a count of 98", 893, 98, true},
      {"an allocation shorter than 893 bytes", 600, 99, true},
      {"no game allocation to check", 893, 99, false},
  };
  // Summed over the three rows, because the logged-once flag lasts from one to the next.
  int logged = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    src[1] = c.count;
    const uint64_t own = load_table(c.size, src, c.tracked);
    const std::string log = boot();
    logged += count_of(log, kept);
    EXPECT_EQ(table(), own);
    EXPECT_EQ(count_of(log, "extended"), 0);
  }
  EXPECT_EQ(logged, 1);
  // The layout differs (x25 elsewhere): said each time, nothing changed.
  src[1] = 99;
  const uint64_t own = load_table(893, src);
  // The offset is eight bytes past kStoryWords. The message shows x25 less the game object, and no
  // flag limits it.
  EXPECT_EQ(boot(0x19fe0), "level: table pointer not at GameClass+0x213f8 (0x19fe0), not extended\n");
  EXPECT_EQ(table(), own);
  // No table: nothing.
  set<uint64_t>(game(), kLevelTable, 0);
  EXPECT_EQ(boot(), "");
}

TEST_F(TweakLevelHookTest, SetLvStopsAtTheCapAboveNinetyNine) {
  // A cap of 150 allows indexes up to 149, so 199 is cut and 120 passes. At 99 the hook leaves x0
  // alone.
  struct Case {
    int cap;
    int32_t index, result;
  } cases[] = {
      {150, 199, 149}, {150, 149, 149}, {150, 120, 120}, {255, 300, 254}, {99, 199, 199} /* the game's own clamp */};
  for (const Case& c : cases) {
    tweak_level_cap_set(c.cap);
    ctx_->x[0] = static_cast<uint32_t>(c.index);
    tweak_level_hook(ctx_, kSetLvSite);
    EXPECT_EQ(ctx_->x[0], static_cast<uint32_t>(c.result)) << c.cap << " " << c.index;
  }
}

TEST_F(TweakLevelHookTest, AddExpKeepsTheEarnedExpAboveALoweredCap) {
  // Turns on the AddExp line compared below; the fixture's reset unsets the variable again.
  setenv("TRX_LEVEL_LOG", "1", 1);
  const uint64_t m = member(6);
  set<int32_t>(game(), kPartySet, 1);
  // Each party has eight 4-byte ids, so party 1 starts 32 bytes in and slot 2 lies 8 further.
  set<int32_t>(game(), kPartyIds + 32 + 4 * 2, 6);
  struct Case {
    int32_t exp, new_exp, ceiling, result;
  } cases[] = {{5000, 5400, 3000, 5000}, {2000, 2400, 3000, 3000}, {3000, 3400, 3000, 3000}};
  // The result is the larger of the earned EXP and the ceiling: 5,000 lifts 3,000, while 2,000
  // leaves it as it is.
  for (const Case& c : cases) {
    set<int32_t>(m, kMemberExp, c.exp);
    ctx_->x[0] = static_cast<uint32_t>(c.new_exp);
    ctx_->x[1] = static_cast<uint32_t>(c.ceiling);
    // The hook reads the active party at x22 + 0x2c, and 0x213f8 + 0x2c is 0x21424, kPartySet.
    ctx_->x[22] = game() + kLevelTable;
    ctx_->x[24] = m;
    ctx_->x[25] = 2;
    StderrCapture err;
    tweak_level_hook(ctx_, kAddExpSite);
    EXPECT_EQ(ctx_->x[1], static_cast<uint32_t>(c.result)) << c.exp;
    EXPECT_EQ(err.take(), "level: AddExp member 6 exp " + std::to_string(c.exp) + " -> " + std::to_string(c.new_exp) +
                              " (threshold LV99 3000)\n");
  }
  // A slot outside the party's eight names no member.
  ctx_->x[25] = 9;
  StderrCapture err;
  tweak_level_hook(ctx_, kAddExpSite);
  EXPECT_EQ(count_of(err.take(), "AddExp member -1 "), 1);
}

TEST_F(TweakLevelHookTest, RestoreCeilingsFollowTheTargetsMaximumsAboveNinetyNine) {
  const uint64_t target = battler(2);
  set<int32_t>(target, kMaxHp, 12000);
  set<int32_t>(target, kMaxMp, 1500);
  // The last row starts above the target's 12,000 and stays at 20,000, as the hook only ever
  // raises a ceiling. The fourth site keeps its ceiling in x10, the others in x9.
  struct Case {
    uint64_t site;
    int reg;
    int32_t ceiling, at150;
  } cases[] = {{0x3a1470, 9, 9999, 12000},
               {0x3a1480, 9, 999, 1500},
               {0x3a1494, 9, 9999, 12000},
               {0x3a1498, 10, 999, 1500},
               {0x3a1470, 9, 20000, 20000}};
  // The pass at 99 shows that the same registers go through untouched while the cap is not lifted.
  for (int cap : {99, 150}) {
    tweak_level_cap_set(cap);
    for (const Case& c : cases) {
      ctx_->x[19] = target;
      ctx_->x[c.reg] = static_cast<uint32_t>(c.ceiling);
      tweak_level_hook(ctx_, c.site);
      EXPECT_EQ(ctx_->x[c.reg], static_cast<uint32_t>(cap == 99 ? c.ceiling : c.at150)) << cap << std::hex << c.site;
    }
  }
}

TEST_F(TweakLevelHookTest, APointOfAnUnplacedFunctionIsSaidOnce) {
  ctx_->x[0] = 199;
  tweak_level_cap_set(150);
  StderrCapture err;
  tweak_level_hook(ctx_, 0);
  tweak_level_hook(ctx_, 0);
  EXPECT_EQ(err.take(), "level: a level-cap point without its place in this library: left to the game\n");
  // With this cap the SetLV site would have cut 199 to 149, so the unchanged value shows that site
  // 0 reaches no clamp.
  EXPECT_EQ(ctx_->x[0], 199u);
}

}  // namespace

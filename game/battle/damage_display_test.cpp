// The numbers and words over hit battlers on real effects of a built effect
// pack: the digit cells and rows, the shift that centres them, mirroring,
// the vertical clamp, the word rows by language; then the result display
// that starts them battler by battler with its staggering, hold time,
// reaction effect and the move of the hit into the totals.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <vector>

#include "game/battle/battle_pools.guest.h"
#include "game/battle/battle_results.guest.h"
#include "game/battle/battlers_fixture.h"
#include "game/battle/damage_display.guest.h"
#include "game/battle/effect_work.guest.h"
#include "game/core/top/game_accessors.guest.h"
#include "game/engine/scene/efc_ctrl.guest.h"
#include "game/engine/scene/efc_ctrl.h"
#include "game/engine/scene/obj_ctrl.h"
#include "render/frame_lists.h"
#include "render/gl_context.h"

namespace {

using battle_test::effect;

// These addresses must equal the ones damage_display.cpp reads. SetUp writes its own rows and
// sizes there, so the expected rectangles depend on the values below and not on the library's
// data.
constexpr uint64_t kWordRows = 0x3187b0, kMissSize = 0x6f618, kStunSize = 0x6f6c8;
constexpr int16_t kAnime = 2;
// Lengths that tell the effects apart: numbers, miss, stun, alternative
// numbers; the reaction effect of a party member and of an enemy.
constexpr uint32_t kNumberLength = 40, kMissLength = 24, kStunLength = 30, kAltLength = 36;
constexpr uint32_t kReactionLength = 50, kEnemyReactionLength = 52;
// Must equal the image size SetUp gives texture 2, because cells() multiplies texture coordinates
// by it to get back to texels: 0.0625 x 256 = 16, the second digit cell.
constexpr float kTextureSize = 256.0f;

// The images come after an event layer, so five images make six layers. That layer counts in the
// centring formula but takes no digit.
efc_test::Effect display_effect(int images, uint32_t length) {
  return battle_test::display_effect(images, length, kAnime);
}

// Fixture with every battler on an object of its own and texture 2 ready to draw. A test fills in
// a hit, plays a display, then reads the started effect either from its layers or from the quads
// it draws.
class DamageDisplayTest : public BattlersTest {
 protected:
  void SetUp() override {
    BattlersTest::SetUp();
    call(BattleClass_InitEffectWork, {self(), 35});
    // The order inside the first group is the variant number the display code asks for: 0 numbers,
    // 1 miss, 2 stun, 3 alternative numbers. The second group holds the reaction effects, party
    // first, then enemy. Reordering either group makes the length checks fail.
    use_effects(battle_test::effect_pack({{display_effect(5, kNumberLength), display_effect(2, kMissLength),
                                           display_effect(1, kStunLength), display_effect(5, kAltLength)},
                                          {effect({}, kReactionLength), effect({}, kEnemyReactionLength)}}));
    std::vector<anm_test::Blob> sections(7, battle_test::anime_with_images({{-1, -1}}));
    use_animes(battle_test::anime_pack(
        {{sections[0]}, {sections[1]}, {sections[2]}, {sections[3]}, {sections[4]}, {sections[5]}, {sections[6]}}));
    KelTexture& t = texture(2);
    gl_ctx_gen_textures(1, &t.texture_name);
    t.env_mode = 0x2100;  // modulate
    t.color = {1, 1, 1, 1};
    t.image_width = t.image_height = t.texture_width = t.texture_height = 256;
    // One row number per language index, six in all. A word's v is 176 + 16 x row, so language 1
    // with row 2 reads from v 208. The rows are out of order on purpose of the lookup: a language
    // index used directly as the row would give 192 there.
    image().write(kWordRows, std::array<int32_t, 6>{0, 2, 3, 1, 0, 4});
    // Width first, height four bytes later, the order in which play_word reads the pair.
    image().write(kMissSize, std::array<float, 2>{64.0f, 16.0f});
    image().write(kStunSize, std::array<float, 2>{56.0f, 14.0f});
    for (int i = 0; i < kBattlers; ++i) {
      objects_[i] = KelObjCtrl{};
      // With height 100 the lower limit is 275 - 50 - 8 = 217, far below the upper limit of 16, so
      // only a test that sets its own height meets the crossing of the two.
      objects_[i].anchor_height = 100.0f;
      act(i).object = guest_addr(&objects_[i]);
      // Battlers 0 to 4 form the party and the rest the enemies. The result display cases rely on
      // this split for hold times and the choice of reaction effect.
      act(i).side = i < 5 ? 0 : 1;
    }
  }
  // Replaces status word 3 as a whole and sets only the pending changes, HP at the base and MP 8
  // bytes on. The totals at +4 and +12 keep what they held.
  void hit(int i, uint32_t bits, int32_t hp, int32_t mp = 0) {
    act(i).in_use = 1;
    st(i, 3) = bits;
    at(i, kBtlHitHp) = hp;
    at(i, kBtlHitHp + 8) = mp;
  }
  // The same storage seen as unsigned, so that status bits can be set and compared without sign
  // trouble.
  uint32_t& uword(int i, size_t offset) { return reinterpret_cast<uint32_t&>(at(i, offset)); }
  int32_t& timer(int i, int k) { return at(i, kBtlStatusTimers + 4 * static_cast<size_t>(k)); }
  // A zero result comes back as a null pointer, which is how a refused display is recognised.
  KelEfcCtrl* damage(int i, bool hp) {
    return guest_ptr<KelEfcCtrl>(call(BattleClass_PlayDamageEfc, {self(), act_addr(i), hp ? 1u : 0u}));
  }
  KelEfcCtrl* word(int i, bool stun) {
    return guest_ptr<KelEfcCtrl>(call(stun ? BattleClass_PlayStanEfc : BattleClass_PlayMissEfc, {self(), act_addr(i)}));
  }
  // Index 0 is the event layer, so callers count image layers from 1. Neither the index nor the
  // layer slots are checked here.
  KelAnmCtrl* layer(const KelEfcCtrl* e, int i) {
    return guest_ptr<KelAnmCtrl>(guest_ptr<EfcRefObj>(e->refs)[i].anime);
  }
  // The result display cases compare this list in order, so they also fix the order in which
  // effects are started.
  std::vector<KelEfcCtrl*> effects() {
    std::vector<KelEfcCtrl*> out;
    for (uint64_t c : active(GetEfcManager)) out.push_back(guest_ptr<KelEfcCtrl>(c));
    return out;
  }
  // The started effects by length.
  std::map<uint32_t, KelEfcCtrl*> by_length() {
    // Effects of equal length share one entry and the later one wins: HP and MP digits together
    // would leave a single entry under 40. Use effects() where both matter.
    std::map<uint32_t, KelEfcCtrl*> out;
    for (KelEfcCtrl* e : effects()) out[e->efc_data.effect_length] = e;
    return out;
  }
  void clear_effects() {
    for (uint64_t c : active(GetEfcManager)) call(BattleClass_FreeEfcCtrl, {self(), c});
  }
  // The cells drawn from texture 2, in drawing order: u, v of each quad's
  // top left, in texels.
  std::vector<std::array<float, 2>> cells(const KelEfcCtrl* e) {
    KelGraphics3D& g = make_graphics(640, 384);
    call(KelEfcCtrl_Exec, {guest_addr(e)});
    // Emptied between the step and the drawing, so that the records read below come from this one
    // draw call.
    gl_frame_clear_lists();
    call(KelEfcCtrl_Draw, {guest_addr(e), guest_addr(&g), 0});
    std::vector<std::array<float, 2>> out;
    for (const DrawRecord& d : gl_frame.draws) {
      if (d.texture != static_cast<int32_t>(texture(2).texture_name)) continue;
      // Each quad takes six vertices. The bound also accepts a last group of four or five, which
      // the inner loop cuts off at the end of the record; a shorter remainder is ignored.
      for (uint32_t q = d.first; q + 3 < d.first + d.count; q += 6) {
        // Starts above any texel position, so the first vertex replaces it. Taking the minimum
        // finds the cell's left and top edge whatever the vertex order, also when the effect is
        // mirrored.
        float u = 1e9f, v = 1e9f;
        for (uint32_t k = q; k < q + 6 && k < d.first + d.count; ++k) {
          u = std::min(u, gl_frame.vertices[k].uv[0] * kTextureSize);
          v = std::min(v, gl_frame.vertices[k].uv[1] * kTextureSize);
        }
        out.push_back({u, v});
      }
    }
    return out;
  }

  // The battlers hold the guest addresses of these elements, so they have to stay in place for the
  // whole test.
  KelObjCtrl objects_[kBattlers];
};

// The cells are listed from the most significant digit on, as the layers are filled.
struct NumberCase {
  std::string what;
  bool hp;
  int32_t value;
  std::vector<std::array<float, 2>> cells;  // u, v in drawing order
  float offset_x;                           // the shift of every digit
};

// Five image layers after the event layer: n digits in layers 1 to n, the
// others empty; X = 8 x (6 - n) - 8.
TEST_F(DamageDisplayTest, NumbersAtTheFrameLists) {
  // For -1234 the divisor starts at 1000 and gives 1, 2, 3, 4, each times 16 for u. The event
  // layer is passed over without using up a digit. The sign picks the row: +56 adds 16 to the HP
  // row, and MP +70 gives 32 + 16 = 48. Zero is not above zero, so it stays in the loss row and
  // still shows one digit. With 99999 all five image layers are full and the shift is 8 x 1 - 8 =
  // 0.
  const std::vector<NumberCase> cases = {
      {"-1234: loss digits", true, -1234, {{16, 0}, {32, 0}, {48, 0}, {64, 0}}, 8.0f},
      {"+56: recovery row", true, 56, {{80, 16}, {96, 16}}, 24.0f},
      {"0: one zero in the loss row", true, 0, {{0, 0}}, 32.0f},
      {"MP -5: the MP row", false, -5, {{80, 32}}, 32.0f},
      {"MP +70: MP recovery", false, 70, {{112, 48}, {0, 48}}, 24.0f},
      {"99999", true, -99999, {{144, 0}, {144, 0}, {144, 0}, {144, 0}, {144, 0}}, 0.0f},
  };
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(c.what);
    clear_effects();
    hit(3, c.hp ? 0x10 : 0x20, c.hp ? c.value : 0, c.hp ? 0 : c.value);
    KelEfcCtrl* e = damage(3, c.hp);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->efc_data.effect_length, kNumberLength);
    // The exact list also proves that layers past the last digit draw nothing from texture 2; the
    // loop below looks only at the filled ones.
    EXPECT_EQ(cells(e), c.cells);
    for (int i = 1; i <= static_cast<int>(c.cells.size()); ++i) {
      KelAnmCtrl* a = layer(e, i);
      EXPECT_EQ(a->offset.x, c.offset_x) << i;
      EXPECT_EQ(a->image_rect.w, 15.0f);
      EXPECT_EQ(a->image_rect.h, 15.0f);
      EXPECT_TRUE(a->playing);
      EXPECT_FALSE(a->release_images) << "texture 2 stays when the effect ends";
    }
  }
}

TEST_F(DamageDisplayTest, NoNumberWithoutItsBit) {
  struct Case {
    std::string what;
    uint32_t bits;
    bool hp;
  };
  for (const Case& c :
       std::vector<Case>{{"HP without bit 4", 0x20, true}, {"MP without bit 5", 0x10, false}, {"neither", 0, true}}) {
    SCOPED_TRACE(c.what);
    // Both changes are non-zero, so only the missing bit can hold the number back. In the first
    // two cases the bit of the other number is set, which catches swapped masks.
    hit(2, c.bits, -10, -10);
    EXPECT_EQ(damage(2, c.hp), nullptr);
    // The bit is tested before the effect is started, so nothing may be left running either.
    EXPECT_TRUE(effects().empty());
  }
}

TEST_F(DamageDisplayTest, TheAlternativeNumbers) {
  // Any non-zero value here selects variant 3 in place of variant 0; the digits are filled in the
  // same way.
  battle().action_flags[3] = 1;
  hit(1, 0x10, -7);
  KelEfcCtrl* e = damage(1, true);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->efc_data.effect_length, kAltLength);
}

// The battler's mirroring, undone by a locked object, redone by the
// mirrored layout; the drawn order of the digits turns with it.
TEST_F(DamageDisplayTest, Mirroring) {
  struct Case {
    std::string what;
    uint8_t mirrors, lock;
    uint32_t layout;
    int32_t flip;
  };
  // The three steps apply in order to bit 0: the battler sets it, a locked object clears it, the
  // layout sets it again. The fourth case passes through 1, 0, 1 and would end at 0 if the lock
  // came last.
  const std::vector<Case> cases = {
      {"plain", 0, 0, 0, 0},
      {"mirrored battler", 1, 0, 0, 1},
      {"mirrored battler, locked object", 1, 1, 0, 0},
      {"locked object, mirrored layout", 1, 1, 4, 1},
      {"mirrored layout", 0, 0, 4, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clear_effects();
    act(4).effect_flag = c.mirrors;
    objects_[4].mirrored = c.lock;
    battle().battle_flags = c.layout;
    hit(4, 0x10, -12);
    KelEfcCtrl* e = damage(4, true);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->flip & 1, c.flip);
    // Numbers and words share the same start step, so the word must turn exactly as the number
    // does.
    KelEfcCtrl* m = word(4, false);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->flip & 1, c.flip);
  }
}

// y within 16 and 275 - h / 2 - 8: the effect starts at y 0.
TEST_F(DamageDisplayTest, TheVerticalClamp) {
  struct Case {
    float height, y;
  };
  // The lower limit is applied last and wins when the two cross. Height 500 gives 275 - 250 - 8 =
  // 17, so 16 still holds; 520 gives 7 and 600 gives -33, both above the 16 line.
  for (const Case& c : std::vector<Case>{{100.0f, 16.0f}, {500.0f, 16.0f}, {520.0f, 7.0f}, {600.0f, -33.0f}}) {
    SCOPED_TRACE(c.height);
    clear_effects();
    objects_[6].anchor_height = c.height;
    // The HP bit is needed because the next line uses the returned effect without a null check.
    hit(6, 0x10 | 0x40000000, -3);
    EXPECT_EQ(damage(6, true)->position.y, c.y);
    // The limit depends on the object's height and not on the size of the word, so all three
    // displays end at the same y.
    EXPECT_EQ(word(6, false)->position.y, c.y);
    EXPECT_EQ(word(6, true)->position.y, c.y);
  }
}

// The words in every image layer: u 8 (miss) or 80 (stun), the row of the
// language, the sizes of the library's data.
TEST_F(DamageDisplayTest, WordsByLanguage) {
  struct Case {
    int32_t language;
    bool stun;
    Rectf rect;
  };
  // Language 3 has row 1, so v = 176 + 16 = 192; language 5 has row 4, so v = 240.
  const std::vector<Case> cases = {
      {0, false, {8, 176, 64, 16}}, {1, false, {8, 208, 64, 16}}, {3, true, {80, 192, 56, 14}},
      {5, true, {80, 240, 56, 14}}, {9, false, {8, 176, 64, 16}},  // no such language: row 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    clear_effects();
    game().language = c.language;
    // No bits are set: unlike the numbers, the words do not look at status word 3 before they
    // start.
    hit(7, 0, 0);
    KelEfcCtrl* e = word(7, c.stun);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->efc_data.effect_length, c.stun ? kStunLength : kMissLength);
    const int layers = c.stun ? 1 : 2;
    for (int i = 1; i <= layers; ++i) {
      const Rectf r = layer(e, i)->image_rect;
      EXPECT_EQ(r.x, c.rect.x);
      EXPECT_EQ(r.y, c.rect.y);
      EXPECT_EQ(r.w, c.rect.w);
      EXPECT_EQ(r.h, c.rect.h);
    }
    // One quad per image layer, since the miss word is repeated in both of its layers.
    EXPECT_EQ(cells(e).size(), static_cast<size_t>(layers));
  }
}

// ---- The result display ----

class ResultDisplayTest : public DamageDisplayTest {
 protected:
  // Only the low byte of the returned register carries the bool, so the rest is masked off.
  bool run() { return (call(BattleClass_DamageActionExec, {self()}) & 0xff) != 0; }
  void request(bool hold) {
    battle().action_flags[0] = 1;
    battle().action_flags[1] = hold ? 1 : 0;
    battle().action_flags[2] = 1;
  }
};

// HP then MP digits on a party member, then the stun: each starts when the
// one before has run its length; the hold is half the longest one's end.
TEST_F(ResultDisplayTest, DigitsAreStaggeredAndHeldForTheParty) {
  hit(1, 0x1 | 0x10 | 0x20 | 0x40000000, -40, -8);
  request(true);
  // A leftover count that the new hold time must replace: 95 is expected, not 98.
  battle().wait_count = 3;
  EXPECT_TRUE(run());
  std::vector<KelEfcCtrl*> e = effects();
  ASSERT_EQ(e.size(), 3u);
  // In order of starting: HP digits, MP digits, stun.
  std::vector<float> times;
  for (KelEfcCtrl* c : e) {
    EXPECT_TRUE(c->playing);
    times.push_back(c->time);
  }
  // A negative time is a delay. The MP digits wait for 40 frames of HP digits, and the stun waits
  // for both, 40 + 40.
  EXPECT_EQ(times, (std::vector<float>{0.0f, -40.0f, -80.0f}));
  // Half of the stun's 30 frames plus its delay of 80.
  EXPECT_EQ(battle().wait_count, 15 + 80);
  EXPECT_EQ(battle().wait_flags & 0xa, 0xau);
  EXPECT_EQ(battle().action_flags[0], 0);
  EXPECT_EQ(battle().action_flags[2], 0);
  EXPECT_EQ(battle().action_flags[3], 0);
}

// One battler's result and everything the display should leave behind. The last two fields are the
// returned bool and bit 0x8 of wait_flags, which can be set even when the hold time is 0.
struct DisplayCase {
  std::string what;
  int who;
  uint32_t bits;  // status word 3
  int32_t hp, mp;
  uint32_t added;  // hitStatusB
  uint32_t word1;  // status word 1
  bool acting, hold_request, script_request;
  std::vector<uint32_t> lengths;  // of the effects started, in order
  std::vector<float> times;
  int32_t wait;  // btlWaitFrames after (from 0)
  bool result, wait8;
};

TEST_F(ResultDisplayTest, WhatEachResultShows) {
  // The hold time is the largest of half length plus delay: a 24-frame miss and 40-frame digits,
  // both at once, give max(12, 20) = 20. The reaction effect does not count, since its 50 frames
  // would give 25 where 20 is expected. A hit with neither digit bit shows the miss word, as in
  // the last case, unless bit 0x40 is set.
  const std::vector<DisplayCase> cases = {
      // HP and MP digits come from one effect (equal lengths): a 30-frame
      // display after 40-frame digits is the stun word.
      {"HP digits of 40, then 30 frames: held 30 / 2 + 40",
       1,
       0x1 | 0x10 | 0x40000000,
       -40,
       0,
       0,
       0,
       false,
       true,
       false,
       {kNumberLength, kStunLength},
       {0, -40},
       55,
       true,
       true},
      {"a miss, then MP at once",
       2,
       0x3 | 0x20,
       0,
       -6,
       0,
       0,
       false,
       true,
       false,
       {kMissLength, kNumberLength},
       {0, 0},
       20,
       true,
       true},
      // Party digits were due: the step is held all the same.
      {"a death pending shows nothing", 2, 0x1 | 0x10, -90, 0, 0x80, 0, false, true, false, {}, {}, 0, true, true},
      {"a battler already down shows nothing",
       2,
       0x1 | 0x10,
       -90,
       0,
       0,
       0x80,
       false,
       true,
       false,
       {},
       {},
       0,
       true,
       true},
      {"enemies only: shown, no hold time",
       6,
       0x1 | 0x10,
       -30,
       0,
       0,
       0,
       false,
       true,
       false,
       {kNumberLength},
       {0},
       0,
       false,
       false},
      {"enemies only, the enemy acting: the step is held",
       6,
       0x1 | 0x10,
       -30,
       0,
       0,
       0,
       true,
       true,
       false,
       {kNumberLength},
       {0},
       0,
       true,
       true},
      {"the script's request gives enemies a hold time",
       6,
       0x1 | 0x10,
       -30,
       0,
       0,
       0,
       false,
       false,
       true,
       {kNumberLength},
       {0},
       20,
       false,
       true},
      {"kinds without digits show no miss", 2, 0x1 | 0x40, 0, 0, 0, 0, false, true, false, {}, {}, 0, false, false},
      {"no hit display", 2, 0x1 | 0x10 | 0x20000000, -5, 0, 0, 0, false, true, false, {}, {}, 0, true, true},
      {"neither hit nor miss: only the stun",
       2,
       0x10 | 0x40000000,
       -5,
       0,
       0,
       0,
       false,
       true,
       false,
       {kStunLength},
       {0},
       15,
       true,
       true},
      {"no display for this battler", 2, 0x1 | 0x10 | 0x800, -5, 0, 0, 0, false, true, false, {}, {}, 0, false, false},
      {"the reaction effect for a loss",
       2,
       0x1 | 0x8 | 0x10,
       -5,
       0,
       0,
       0,
       false,
       true,
       false,
       {kReactionLength, kNumberLength},
       {0, 0},
       20,
       true,
       true},
      {"no reaction effect for a gain",
       2,
       0x1 | 0x8 | 0x10,
       5,
       0,
       0,
       0,
       false,
       true,
       false,
       {kNumberLength},
       {0},
       20,
       true,
       true},
      {"an enemy's reaction effect",
       7,
       0x1 | 0x8,
       0,
       -3,
       0,
       0,
       false,
       true,
       false,
       {kEnemyReactionLength, kMissLength},
       {0, 0},
       0,
       false,
       false},
  };
  for (const DisplayCase& c : cases) {
    SCOPED_TRACE(c.what);
    clear_effects();
    // A run moves the hit into the totals and changes the status words, so each case needs fresh
    // battlers. Object and side are then set again; the comma keeps both assignments in the loop
    // body.
    for (int i = 0; i < kBattlers; ++i) reset(i);
    for (int i = 0; i < kBattlers; ++i) act(i).object = guest_addr(&objects_[i]), act(i).side = i < 5 ? 0 : 1;
    // Cleared so that an expected 0 cannot be confused with a value from the case before.
    battle().wait_count = 0;
    battle().wait_flags = 0;
    battle().idle_request = 0;
    hit(c.who, c.bits, c.hp, c.mp);
    uword(c.who, kBtlHitStatus + 8) = c.added;
    st(c.who, 1) = c.word1;
    act(c.who).action_busy = c.acting ? 1 : 0;
    request(c.hold_request);
    battle().script_flags[2] = c.script_request ? 1 : 0;
    EXPECT_EQ(run(), c.result);
    std::vector<uint32_t> lengths;
    std::vector<float> times;
    for (KelEfcCtrl* e : effects()) {
      lengths.push_back(e->efc_data.effect_length);
      times.push_back(e->time);
    }
    EXPECT_EQ(lengths, c.lengths);
    EXPECT_EQ(times, c.times);
    EXPECT_EQ(battle().wait_count, c.wait);
    EXPECT_EQ((battle().wait_flags & 0x2) != 0, c.wait > 0);
    EXPECT_EQ((battle().wait_flags & 0x8) != 0, c.wait8);
    EXPECT_EQ(battle().script_flags[2], 0);
    // Worked out from the row: bit 0x8 and a loss of either kind. A gain of 5 with the bit set
    // must leave both marks at 0.
    const bool reaction = (c.bits & 0x8) != 0 && (c.hp < 0 || c.mp < 0);
    EXPECT_EQ(act(c.who).flags[kBtlResultEffectShown], reaction ? 1 : 0);
    EXPECT_EQ(battle().idle_request, reaction ? 1 : 0);
  }
}

TEST_F(ResultDisplayTest, TheReactionEffectGoesTowardTheFirstTargetMirrored) {
  hit(3, 0x1 | 0x8, -1);
  act(3).effect_flag = 1;
  // The first target slot takes the battler's address, while the effect is expected to aim at that
  // battler's object.
  guest_write<uint64_t>(act_addr(3) + kBtlActionTargets, act_addr(8));
  request(true);
  run();
  // Looked up by length because other effects may start beside the reaction effect and their order
  // does not matter here.
  const std::map<uint32_t, KelEfcCtrl*> e = by_length();
  ASSERT_EQ(e.count(kReactionLength), 1u);
  EXPECT_EQ(e.at(kReactionLength)->base_obj, guest_addr(&objects_[3]));
  EXPECT_EQ(e.at(kReactionLength)->target_obj, guest_addr(&objects_[8]));
  EXPECT_EQ(e.at(kReactionLength)->priority, 7);
  EXPECT_EQ(e.at(kReactionLength)->flip & 1, 1);
}

// After the display every hit is moved into its totals and marked shown;
// 0x800000 only when bits 0x3 of btlFlags were clear; bit 0x2 of btlFlags
// cleared; the two status word 4 bits taken off.
TEST_F(ResultDisplayTest, TheHitMovesIntoTheTotals) {
  // Bit 0x100 has to survive in each pass. The passes differ in the low two bits: both clear, 0x2
  // set, 0x1 set.
  for (uint32_t flags : {0x100u, 0x102u, 0x101u}) {
    SCOPED_TRACE(flags);
    clear_effects();
    // Everything is filled in again on each pass because the run before has already moved it. Bit
    // 0x800 suppresses the display, and 0x4000 is there to show that unrelated bits stay.
    hit(5, 0x1 | 0x800 | 0x4000, -20, -4);  // no display, but a hit
    // Totals that are already non-zero show that the hit is added and not copied: -7 - 20 = -27
    // and -1 - 4 = -5.
    at(5, kBtlHitHp + 4) = -7;
    at(5, kBtlHitHp + 12) = -1;
    uword(5, kBtlHitStatus) = 0x4;
    uword(5, kBtlHitStatus + 4) = 0x10;
    uword(5, kBtlHitStatus + 8) = 0x20;
    // Not the word that st(5, 3) reaches: the checks below expect different values in the two. The
    // 0x1 must outlast the two high bits.
    act(5).status[3] = 0x80000000u | 0x100000u | 0x1;
    st(5, 2) = 0x80000 | 0x10000000 | 0x3;
    // The timer has to fall to 0 together with bit 0x80000 of status word 2, which is bit 19.
    timer(5, 19) = 9;
    hit(9, 0, -3);  // no result: left as it is
    battle().action_word = flags;
    request(false);
    battle().action_flags[3] = 1;
    EXPECT_FALSE(run());
    EXPECT_EQ(battle().action_flags[2], 0);
    EXPECT_EQ(battle().action_flags[3], 0);
    EXPECT_EQ(at(5, kBtlHitHp + 4), -27);
    EXPECT_EQ(at(5, kBtlHitHp + 12), -5);
    EXPECT_EQ(at(5, kBtlHitHp), 0);
    EXPECT_EQ(at(5, kBtlHitHp + 8), 0);
    EXPECT_EQ(uword(5, kBtlHitStatus + 4), 0x14u);
    EXPECT_EQ(uword(5, kBtlHitStatus + 12), 0x20u);
    EXPECT_EQ(uword(5, kBtlHitStatus), 0u);
    EXPECT_EQ(uword(5, kBtlHitStatus + 8), 0u);
    EXPECT_EQ(st(5, 3), 0x4000u | 0x400 | ((flags & 0x3) == 0 ? 0x800000u : 0u));
    EXPECT_EQ(act(5).status[3], 0x1u);
    EXPECT_EQ(st(5, 2), 0x3u);
    EXPECT_EQ(timer(5, 19), 0);
    EXPECT_EQ(at(9, kBtlHitHp), -3);
    EXPECT_EQ(st(9, 3), 0u);
    EXPECT_EQ(battle().action_word, flags & ~0x2u);
  }
}

TEST_F(ResultDisplayTest, NothingRequested) {
  hit(2, 0x1 | 0x10, -5);
  // A requested run would clear this bit, so finding it unchanged shows that the step left the
  // battle's flags alone.
  battle().action_word = 0x2;
  EXPECT_FALSE(run());
  EXPECT_TRUE(effects().empty());
  EXPECT_EQ(at(2, kBtlHitHp), -5);
  EXPECT_EQ(battle().action_word, 0x2u);
}

}  // namespace

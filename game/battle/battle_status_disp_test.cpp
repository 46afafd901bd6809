// A battler's tints, fades and pulses on its model's two textures, read back
// from the palette controller's slots against the same palette operations
// made on a reference slot, and through the renderer's texture environment;
// the status icons; the wait effect's release.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "game/battle/battle_pools.guest.h"
#include "game/battle/battle_status_disp.guest.h"
#include "game/battle/effect_work.guest.h"
#include "game/core/ctrl/palette_ctrl.guest.h"
#include "game/engine/graphics/graphics3d.h"
#include "game/engine/graphics/shapes.guest.h"
#include "game/engine/scene/efc_ctrl.h"
#include "game/engine/scene/obj_ctrl.h"
#include "render/gl_context.h"
#include "render/gl_enums.h"
#include "support/battle_fixture.h"

namespace {

constexpr int kTex[2] = {40, 41};
// Must differ from both entries of kTex, or the reference operations would write into a slot under
// test.
constexpr int kRef = 50;

// A palette operation and its arguments after the palette and the slot.
struct Op {
  GuestFn fn;
  // The palette address and slot are left out because reference() puts them in front.
  std::vector<uint64_t> args;
};

class BattleStatusDisp : public BattleEffectTest {
 protected:
  // object_ and images_ are fixture members because the battler and the model keep only their
  // addresses, which must stay valid through the guest calls.
  void SetUp() override {
    BattleEffectTest::SetUp();
    call(BattleClass_InitEffectWork, {self(), 35});
    for (int n : {kTex[0], kTex[1], kRef}) texture(n).texture_name = 0x2000u + static_cast<uint32_t>(n);
    images_[0] = guest_addr(&texture(kTex[0]));
    images_[1] = guest_addr(&texture(kTex[1]));
    object_.anime.image_list = guest_addr(images_);
    object_.anime.image_count = 2;
    battler(0);
  }
  // Battler 3 in use on side `side` with a normal rate and multipliers.
  BTLACT& battler(int32_t side) {
    BTLACT& b = act(3);
    // Wipes the record, so any field a test needs has to be set after this call and not before.
    std::memset(static_cast<void*>(&b), 0, sizeof b);
    b.id = 3;
    b.in_use = 1;
    b.side = side;
    // Zero would not be neutral here: a rate of 0 is below 16 and would start the slow pulse in
    // tests that expect none.
    b.atb_rate = 16;
    b.status_timer[0] = b.status_timer[1] = 32;
    b.status_interval[0] = 32;
    b.object = guest_addr(&object_);
    return b;
  }
  uint64_t pal() { return guest_addr(&game().palette_ctrl); }
  PaletteWork& slot(int n) { return game().palette_ctrl.slot[n]; }
  // Every slot and texture in a state that each palette operation changes.
  void dirty() {
    for (int n : {kTex[0], kTex[1], kRef}) {
      call(PaletteCtrlClass_SetPaletteEvent, {pal(), static_cast<uint32_t>(n), 1, 0x12345678u, 50, 9, 1, 3});
      texture(n).color = {0.5f, 0.5f, 0.5f, 0.5f};
    }
  }
  // The reference slot as the palette operations leave it: reset, its
  // original colours, then `ops` (each a function and its arguments after
  // the slot).
  void reference(const std::vector<Op>& ops) {
    // The same two steps that tint_texture begins with; an empty list of operations therefore
    // stands for original colours and no event.
    call(PaletteCtrlClass_ResetPaletteEvent, {pal(), kRef});
    call(PaletteCtrlClass_SetOriginalPalette, {pal(), kRef});
    for (const Op& op : ops) {
      std::vector<uint64_t> x = {pal(), kRef};
      x.insert(x.end(), op.args.begin(), op.args.end());
      call_with(op.fn, x);
    }
  }
  // The slot is compared byte by byte, then the texture's mode and two colours, since those are
  // what a bind passes on to the renderer.
  void expect_like_reference() {
    for (int n : kTex) {
      SCOPED_TRACE(n);
      EXPECT_EQ(std::memcmp(&slot(n), &slot(kRef), sizeof(PaletteWork)), 0);
      const KelTexture &t = texture(n), &r = texture(kRef);
      EXPECT_EQ(t.env_mode, r.env_mode);
      EXPECT_EQ(std::memcmp(&t.color, &r.color, sizeof(color4f)), 0);
      EXPECT_EQ(std::memcmp(&t.add_color, &r.add_color, sizeof(color4f)), 0);
    }
  }
  void status_pal() { call(BattleClass_SetStatusPal, {self(), act_addr(3)}); }
  void status_disp() { call(BattleClass_SetChrStatusDisp, {self(), act_addr(3)}); }

  KelObjCtrl object_{};
  uint64_t images_[2] = {};
};

// These three builders repeat the argument order and the literals of the game code: 255 for kFull,
// 64 for kFadeLevel, 2 and 6 for the pulse. A change to a constant there needs the same change
// here.
Op color(uint32_t c1, uint32_t c2) { return {PaletteCtrlClass_SetPaletteColor, {0, c1, 255, c2, 255}}; }
Op fade(uint32_t c) { return {PaletteCtrlClass_CreatePaletteFade, {0, c, 64}}; }
Op pulse(uint32_t c, uint32_t frames) { return {PaletteCtrlClass_SetPaletteEvent, {2, c, frames, 6, 0, 0}}; }
// No masking here, so the argument must stay within 0 to 255; 256 would spill into the
// neighbouring channel.
uint32_t grey(uint32_t g) { return g << 24 | g << 16 | g << 8 | 0xff; }

struct TintCase {
  std::string what;
  int32_t side;
  uint8_t chara_model;
  // Counted from 0 like the status array, although the case names count the words from 1: "word 4"
  // is word[3].
  uint32_t word[4];
  // The last three are copied to status_timer[0], status_timer[1] and status_interval[0], in that
  // order.
  int32_t petrify, rate, m320, m324, m332;
  std::vector<Op> ops;
};

TEST_F(BattleStatusDisp, TintsFadesAndPulsesByStatus) {
  const uint32_t k0 = 0;
  // Many rows carry extra bits that must lose. The defeated one also has fade bit 12, pulse bit 26
  // and a rate of 24, yet expects no operation. The three petrifying rows follow the integer
  // formula: count 20 gives c = 96, then 95 * 143 / 255 + 112 = 165 and 24640 / 255 = 96.
  const std::vector<TintCase> cases = {
      {"normal: original colours", 0, 0, {k0, 0, 0, 0}, 0, 16, 32, 32, 32, {}},
      {"defeated: original colours only", 1, 0, {0x80 | 0x1000, 1u << 26, 0, 0}, 0, 24, 40, 32, 32, {}},
      {"stone", 0, 0, {0x40, 1u << 26, 0, 0}, 0, 16, 32, 32, 32, {color(0x707070ff, 0x9a9a9aff)}},
      {"stop", 1, 0, {0x1000, 0x2 | (1u << 26), 0, 0}, 0, 16, 32, 32, 32, {color(0xffffffff, 0x808080ff)}},
      {"petrifying, count 0", 0, 0, {0x100, 0, 0, 0}, 0, 16, 32, 32, 32, {color(grey(219), grey(38))}},
      {"petrifying, count 10", 0, 0, {0x100, 0, 0, 0}, 10, 16, 32, 32, 32, {color(grey(192), grey(67))}},
      {"petrifying, count 20, pulsing",
       1,
       0,
       {0x100 | 0x1000, 1u << 3, 0, 0},
       20,
       16,
       32,
       32,
       32,
       {color(grey(165), grey(96)), pulse(0xffff00ff, 96)}},
      {"enemy fade by bit 12 before 11", 1, 0, {0x1800, 0, 0, 0}, 0, 16, 32, 32, 32, {fade(0x804000ff)}},
      {"enemy fade by bit 11", 1, 0, {0x0800 | 0x10, 0, 0, 0}, 0, 16, 32, 32, 32, {fade(0x008080ff)}},
      {"enemy fade by bit 9", 1, 0, {0x0200, 0, 0, 0}, 0, 16, 32, 32, 32, {fade(0xff0000ff)}},
      {"enemy fade by bit 3", 1, 0, {0x0008, 0, 0, 0}, 0, 16, 32, 32, 32, {fade(0x808000ff)}},
      {"enemy fade by bit 2", 1, 0, {0x0004, 0, 0, 0}, 0, 16, 32, 32, 32, {fade(0x000000ff)}},
      {"enemy fade by bit 14", 1, 0, {0x4000 | 1, 0, 0, 0}, 0, 16, 32, 32, 32, {fade(0x800080ff)}},
      {"enemy fade by bit 1", 1, 0, {0x0002, 0, 0, 0}, 0, 16, 32, 32, 32, {fade(0x008000ff)}},
      {"enemy fade by bit 0", 1, 0, {0x0001, 0, 0, 0}, 0, 16, 32, 32, 32, {fade(0x008000ff)}},
      {"no fade for bits 4, 5 and 13", 1, 0, {0x2030, 0, 0, 0}, 0, 16, 32, 32, 32, {}},
      {"no fade for a matching-free bit", 1, 0, {0x10000, 0, 0, 0}, 0, 16, 32, 32, 32, {}},
      {"no fade for a player", 0, 0, {0x1000, 0, 0, 0}, 0, 16, 32, 32, 32, {}},
      {"no fade for an enemy shown like a player", 1, 1, {0x1000, 0, 0, 0}, 0, 16, 32, 32, 32, {}},
      {"pulse word 2 bit 26 first", 0, 0, {0, (1u << 26) | 0xe8, 4, 4}, 0, 24, 40, 32, 32, {pulse(0xff00ffff, 96)}},
      {"pulse word 4 bit 2", 0, 0, {0, 0xe8, 0, 4}, 0, 24, 40, 32, 32, {pulse(0x00ffffff, 96)}},
      {"pulse word 2 bit 5", 0, 0, {0, 0xe0, 0, 0}, 0, 24, 40, 32, 32, {pulse(0x00ff00ff, 96)}},
      {"pulse word 2 bit 6", 0, 0, {0, 0xc0, 0, 0}, 0, 24, 40, 32, 32, {pulse(0x008000ff, 96)}},
      {"pulse word 2 bit 7", 0, 0, {0, 0x80, 0, 0}, 0, 24, 40, 32, 32, {pulse(0xff0000ff, 96)}},
      {"haste with +320 above 32: red for 160", 0, 0, {0, 0, 0, 0}, 0, 24, 40, 32, 32, {pulse(0xff0000ff, 160)}},
      {"slow", 0, 0, {0, 0, 0, 0}, 0, 8, 40, 32, 32, {pulse(0xffffffff, 160)}},
      {"+320 above 32", 0, 0, {0, 0, 0, 0}, 0, 16, 40, 24, 24, {pulse(0x00ffffff, 160)}},
      {"+324 below 32", 0, 0, {0, 0, 0, 0}, 0, 16, 24, 24, 24, {pulse(0x00ff80ff, 160)}},
      {"+332 below 32", 0, 0, {0, 0, 0, 0}, 0, 16, 24, 40, 24, {pulse(0xffff00ff, 160)}},
      {"+320 below 32", 0, 0, {0, 0, 0, 0}, 0, 16, 24, 40, 40, {pulse(0x008080ff, 160)}},
      {"+324 above 32", 0, 0, {0, 0, 0, 0}, 0, 16, 32, 40, 40, {pulse(0x008000ff, 160)}},
      {"+332 above 32", 0, 0, {0, 0, 0, 0}, 0, 16, 32, 32, 40, {pulse(0x808000ff, 160)}},
      {"an enemy fades and pulses",
       1,
       0,
       {0x0200, 1u << 7, 0, 0},
       0,
       16,
       32,
       32,
       32,
       {fade(0xff0000ff), pulse(0xff0000ff, 96)}},
  };
  for (const TintCase& c : cases) {
    SCOPED_TRACE(c.what);
    BTLACT& b = battler(c.side);
    b.flags[kBtlCharaModel] = c.chara_model;
    // Set beforehand to show that SetStatusPal tints in spite of the hold and then clears it.
    b.flags[kBtlPaletteHold] = 1;
    for (int k = 0; k < 4; ++k) b.status[k] = c.word[k];
    // Reached by byte offset, as in the game code, and written after battler() because that call
    // zeroes the record.
    guest_write<int32_t>(act_addr(3) + kBtlPetrifyCount, c.petrify);
    b.atb_rate = c.rate;
    b.status_timer[0] = c.m320;
    b.status_timer[1] = c.m324;
    b.status_interval[0] = c.m332;
    // The order matters: dirty, then build the reference, then run the code under test, then
    // compare.
    dirty();
    reference(c.ops);
    status_pal();
    expect_like_reference();
    EXPECT_EQ(b.flags[kBtlPaletteHold], 0);
  }
}

// The stone tint as the renderer's texture environment gets it.
TEST_F(BattleStatusDisp, TheTintReachesTheTextureEnvironment) {
  KelGraphics3D& g = make_graphics(640, 384);
  uint32_t name = 0;
  // A name from GL replaces the invented one of SetUp, since this texture is really bound.
  gl("glGenTextures", {1, guest_addr(&name)});
  texture(kTex[1]).texture_name = name;
  battler(0).status[0] = 0x40;
  status_pal();
  // Taken before the bind, so the environment is compared with what the tint left in the texture.
  const color4f want = texture(kTex[1]).color, want_add = texture(kTex[1]).add_color;
  EXPECT_NEAR(want.r, 0x70 / 255.0f, 1e-6);
  EXPECT_NEAR(want_add.r, 0x9a / 255.0f, 1e-6);
  // A white draw colour and a zero add colour are neutral, so the values that arrive are those of
  // the texture.
  color4f white = {1, 1, 1, 1};
  g.add_color = {0, 0, 0, 0};
  call(KelGraphics3D_BindTexture_color, {guest_addr(&g), guest_addr(&texture(kTex[1])), guest_addr(&white)});
  EXPECT_EQ(gl_context.bound_texture, name);
  // In this mode GL mixes the fragment colour and the environment colour by the texel. A black
  // texel shows the fragment colour, here 0x9a / 255 or about 0.604, and a white one the
  // environment colour, 0x70 / 255 or about 0.439.
  EXPECT_EQ(gl_context.tex_env_mode, gl::BLEND);
  EXPECT_EQ(gl_context.tex_env_color[0], want.r);
  EXPECT_EQ(gl_context.tex_env_color[1], want.g);
  EXPECT_EQ(gl_context.tex_env_color[2], want.b);
  EXPECT_EQ(gl_context.color[0], want_add.r);
  gl("glDeleteTextures", {1, guest_addr(&name)});
}

TEST_F(BattleStatusDisp, NothingForARecordNotInUseOrWithoutAModel) {
  BTLACT& b = battler(1);
  b.status[0] = 0x40;
  b.in_use = 0;
  // With in_use at 0 the function returns before it touches the hold, so the 1 must still be
  // there.
  b.flags[kBtlPaletteHold] = 1;
  dirty();
  // A copy, not a reference, because the slot itself is what might change.
  const PaletteWork before = slot(kTex[0]);
  status_pal();
  EXPECT_EQ(std::memcmp(&before, &slot(kTex[0]), sizeof before), 0);
  EXPECT_EQ(b.flags[kBtlPaletteHold], 1);
  b.in_use = 1;
  // In use but without a model: the slots stay untouched as before, yet the hold is now cleared,
  // since that happens before the object check.
  b.object = 0;
  status_pal();
  EXPECT_EQ(std::memcmp(&before, &slot(kTex[0]), sizeof before), 0);
  EXPECT_EQ(b.flags[kBtlPaletteHold], 0);
}

// ---- icons ----

TEST_F(BattleStatusDisp, TheIconIsTheFirstMatchingStatus) {
  struct Case {
    std::string what;
    int32_t side;
    uint8_t chara_model, icon_hold;
    uint32_t word1, word2;
    uint8_t shown;
    int32_t icon;       // +2104 after (-1 kept)
    uint8_t disp_flag;  // +1285 after
  };
  // Several words hold two matching bits to test the order: 0x0208 has bits 9 and 3 and gives 10,
  // 0x0500 has bits 8 and 10 and gives 5. The row for bit 0 also sets bit 29 of the second word,
  // whose icon 7 must lose to 8.
  const std::vector<Case> cases = {
      {"bits 0 and 12 give 4", 0, 0, 0, 0x1001, 0, 1, 4, 1},
      {"bit 11", 0, 0, 0, 0x0801, 0, 1, 2, 1},
      {"bit 9", 0, 0, 0, 0x0208, 0, 1, 10, 1},
      {"bit 3", 0, 0, 0, 0x4008, 0, 1, 1, 1},
      {"bit 14", 0, 0, 0, 0x4004, 0, 1, 6, 1},
      {"bit 2", 0, 0, 0, 0x0006, 0, 1, 0, 1},
      {"bit 1", 0, 0, 0, 0x0003, 0, 1, 9, 1},
      {"bit 0", 0, 0, 0, 0x0001, 1u << 29, 1, 8, 1},
      {"word 2 bit 29", 0, 0, 0, 0x0100, 1u << 29, 1, 7, 1},
      {"bit 8", 0, 0, 0, 0x0500, 0, 1, 5, 1},
      {"bit 10", 0, 0, 0, 0x0400, 0, 1, 3, 1},
      {"no match", 0, 0, 0, 0x2030, 0, 0, -1, 1},
      {"defeated", 0, 0, 0, 0x1080, 0, 0, -1, 1},
      {"word 2 bit 0", 0, 0, 0, 0x1000, 1, 0, -1, 1},
      {"an enemy without a model gets none", 1, 0, 0, 0x1001, 0, 7, -1, 0},
      {"an enemy shown like a player", 1, 1, 0, 0x1001, 0, 1, 4, 1},
      {"the icon hold hides it", 0, 0, 1, 0x1001, 0, 0, -1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BTLACT& b = battler(c.side);
    b.flags[kBtlCharaModel] = c.chara_model;
    b.flags[kBtlIconHold] = c.icon_hold;
    b.status[0] = c.word1;
    b.status[1] = c.word2;
    // Neither 7 here nor -1 below is written by the icon step, which stores 0 or 1 and an icon
    // from 0 to 10. Finding them afterwards means the field was not touched, as for the enemy
    // without a model.
    b.shown = 7;
    b.shown_param = -1;
    status_disp();
    EXPECT_EQ(b.shown, c.shown);
    EXPECT_EQ(b.shown_param, c.icon);
    EXPECT_EQ(b.status_shown, c.disp_flag);
  }
}

// The palette hold keeps the tints; without it the icon step re-tints.
TEST_F(BattleStatusDisp, ThePaletteHoldKeepsTheTints) {
  for (uint8_t hold : {1, 0}) {
    SCOPED_TRACE(int{hold});
    BTLACT& b = battler(0);
    b.status[0] = 0x40;
    b.flags[kBtlPaletteHold] = hold;
    dirty();
    const PaletteWork before = slot(kTex[0]);
    // Built in both rounds but compared only when the hold is off; with the hold on, the dirtied
    // slot itself must survive.
    reference({color(0x707070ff, 0x9a9a9aff)});
    status_disp();
    if (hold != 0) {
      EXPECT_EQ(std::memcmp(&before, &slot(kTex[0]), sizeof before), 0);
      // The icon step leaves the hold standing, so a later call would skip the tints as well.
      EXPECT_EQ(b.flags[kBtlPaletteHold], 1);
    } else {
      expect_like_reference();
    }
  }
}

// ---- the wait effect ----

TEST_F(BattleStatusDisp, TheWaitEffectGoesBackToThePool) {
  BTLACT& b = battler(0);
  // Without an effect the data is still cleared.
  b.wait_effect_data = 0x1122334455667788ull;
  b.effect_work2[0] = 9;
  // The neighbour of the cleared element, there to show that only element 0 is reset.
  b.effect_work2[1] = 10;
  call(BattleClass_ClsWaitEffect, {self(), act_addr(3)});
  EXPECT_EQ(b.wait_effect_data, 0u);
  EXPECT_EQ(b.effect_work2[0], 0);
  EXPECT_EQ(b.effect_work2[1], 10);

  // The free count must come back to this after each release; a controller that was not returned
  // would leave it one lower.
  const size_t free_before = free_count(GetEfcManager);
  struct Case {
    GuestFn fn;
    bool clears_data;
    bool icon_off;
  };
  // The three functions share the release and differ around it: the first also clears the effect
  // data, the last also turns off the icon and status_shown, and the middle one does neither.
  const Case cases[] = {
      {BattleClass_ClsWaitEffect, true, false},
      {BattleClass_ReleaseWaitEffect, false, false},
      {BattleClass_SetChrStatusNoDisp, false, true},
  };
  for (const Case& c : cases) {
    const uint64_t e = call(BattleClass_AllocEfcCtrl, {self()});
    // Stops the test here, as the next line writes through this address.
    ASSERT_NE(e, 0u);
    // Set so that the release has a hold to clear; SetUp leaves the battler without an effect, so
    // it is attached by hand below.
    guest_ptr<KelEfcCtrl>(e)->persistent = true;
    b.wait_effect = e;
    b.wait_effect_data = 5;
    b.effect_work2[0] = 6;
    b.shown = b.status_shown = 1;
    call(c.fn, {self(), act_addr(3)});
    EXPECT_EQ(b.wait_effect, 0u);
    // The controller is read after its release, which works because the pool keeps the storage of
    // a freed entry.
    EXPECT_FALSE(guest_ptr<KelEfcCtrl>(e)->persistent);
    EXPECT_TRUE(active(GetEfcManager).empty());
    EXPECT_EQ(free_count(GetEfcManager), free_before);
    EXPECT_EQ(b.wait_effect_data, c.clears_data ? 0u : 5u);
    EXPECT_EQ(b.effect_work2[0], c.clears_data ? 0 : 6);
    EXPECT_EQ(b.shown, c.icon_off ? 0 : 1);
    EXPECT_EQ(b.status_shown, c.icon_off ? 0 : 1);
  }
}

}  // namespace

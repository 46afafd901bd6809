// The battle's picture: each phase's frame against the drawing calls it
// stands for, the battle's fixed order (the frame list and the hook sites it
// passes, the sprite passes' lists), the back attack's mirror, the
// background's zoom, the count-down digits, the item result, and the
// arithmetic bit for bit against the AArch64 reference.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "game/battle/battle_class.h"
#include "game/battle/battle_draw.guest.h"
#include "game/battle/battle_draw_fixture.h"
#include "game/battle/battle_messages.guest.h"
#include "game/battle/battle_param_windows.guest.h"
#include "game/battle/battle_pools.guest.h"
#include "game/core/draw/chara_model.guest.h"
#include "game/core/draw/strings.guest.h"
#include "game/core/draw/windows.guest.h"
#include "game/core/top/game_strings.guest.h"
#include "game/engine/graphics/images.guest.h"
#include "game/engine/graphics/shapes.guest.h"
#include "game/engine/scene/anm_data.guest.h"
#include "render/gl_context.h"
#include "support/aarch64_reference.h"
#include "support/anm_blob.h"

namespace {

class BattleDrawTest : public BattleDrawFixture {
 protected:
  // The frame of the scene's draw in `phase` with `steps`.
  Vertices scene(int32_t phase, int32_t steps = 0) {
    battle().phase = phase;
    battle().phase_steps = steps;
    return vertices([&] { call(BattleClass_BattleSceneDraw, {bc(), self()}); });
  }
  void battle_draw() { call(BattleClass_BattleDraw, {bc(), self()}); }
  void fill(uint32_t colour) {
    g().color = colour;
    call(KelGraphics3D_FillRect, {self(), 0, 0, 640, 384});
  }
  void effect(int k) { call(BattleClass_ScreenEffectDraw, {bc(), self(), effect_at(k), 0, 0, 640, 384}); }
};

// Each phase's frame: white; the entry flash over the battle; the battle
// alone; the battle with the item result; nothing; the pause screen with
// its blinking icon; a phase past the table nothing either.
TEST_F(BattleDrawTest, EachPhaseDrawsItsFrame) {
  EXPECT_EQ(scene(0), reference([&] { fill(0xffffffffu); }));
  for (int32_t c : {0, 10}) {
    SCOPED_TRACE(c);
    const uint32_t alpha = c == 0 ? 255 : 0;
    const Vertices got = scene(1, c);
    EXPECT_EQ(got, reference([&] {
                battle_draw();
                fill(0xffffff00u | alpha);
              }));
  }
  Vertices got = scene(2);
  EXPECT_EQ(got, reference([&] { battle_draw(); }));
  battle().drop_ids[0] = 3, battle().drop_counts[0] = 1;
  got = scene(3);
  EXPECT_EQ(got, reference([&] {
              battle_draw();
              call(BattleClass_BattleResultDraw, {bc(), self()});
            }));
  EXPECT_TRUE(scene(4).empty());
  for (int32_t blink : {0, 8, 15, 16}) {
    SCOPED_TRACE(blink);
    gc()->main_func_count = blink;
    const uint32_t icon = 4 + static_cast<uint32_t>((blink / 8) % 2);
    const Vertices pause = scene(5);
    EXPECT_EQ(pause, reference([&] {
                battle_draw();
                call(GameClass_SetColor, {game(), self(), 0x000000a0u});
                call(GameClass_FillRect, {game(), 0, 0, 640, 384});
                call(GameClass_DrawWindow, {game(), self(), 240, 168, 160, 48, 160});
                call(GameClass_SetColor, {game(), self(), 0xffffffffu});
                call(GameClass_DrawString, {game(), self(), message(19), 320, 192, 18});
                call(GameClass_DrawIcon, {game(), self(), icon, 36, 0, 160, 0xffffff00u}, {397.0f, 213.0f});
              }));
  }
  EXPECT_TRUE(scene(6).empty());
  EXPECT_TRUE(scene(-1).empty());
}

// The entry flash's alpha falls from 255 to 0 over ten steps, kept within
// 0..255 outside them.
TEST_F(BattleDrawTest, EntryFlashAlpha) {
  const struct {
    int32_t c;
    float alpha;
  } cases[] = {{0, 255}, {5, 127}, {10, 0}, {12, 0}, {-3, 255}, {1, 229}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.c);
    const Vertices v = scene(1, k.c);
    ASSERT_FALSE(v.empty());
    EXPECT_FLOAT_EQ(v.back()[5], k.alpha / 255.0f);
  }
}

// The background over the entry: zoom 1.25 and alpha 128 at step 0, the
// image's own size four pixels wider and opaque at step 10 and in the main
// phase, moved by the shake only while its flag is set.
TEST_F(BattleDrawTest, BackgroundZoomFadeAndShake) {
  const struct {
    int32_t phase, c;
    uint32_t shake_flags;
    std::array<int, 4> rect;
    float alpha;
  } cases[] = {
      {1, 0, 0, {255, 154, 130, 75}, 128}, {1, 10, 0, {268, 162, 104, 60}, 255}, {1, 5, 0, {261, 158, 117, 68}, 192},
      {2, 0, 0, {268, 162, 104, 60}, 255}, {2, 0, 1, {275, 159, 104, 60}, 255},  {2, 0, 2, {268, 162, 104, 60}, 255},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::to_string(k.phase) + "/" + std::to_string(k.c) + "/" + std::to_string(k.shake_flags));
    battle().phase = k.phase;
    battle().phase_steps = k.c;
    battle().bg_shake[0] = static_cast<int32_t>(k.shake_flags);
    battle().bg_shake[1] = 7;
    battle().bg_shake[2] = -3;
    gl_frame_clear_lists();
    call(BattleClass_DrawBtlBg, {bc(), self()});
    ASSERT_EQ(gl_frame.draws.size(), 1u);
    EXPECT_EQ(bounds(gl_frame.draws[0].first, gl_frame.draws[0].count), k.rect);
    EXPECT_FLOAT_EQ(gl_frame.vertices[gl_frame.draws[0].first].col[3], k.alpha / 255.0f);
  }
  textures_[12].texture_name = 0;
  set_effect(0, 0xff000000u);
  EXPECT_EQ(vertices([&] {
              call(BattleClass_DrawBtlBg, {bc(), self()});
            }),
            reference([&] { effect(0); }))
      << "without the image the lowest screen effect still shows";
  // A background fade started with its alpha in the top byte shows its own
  // red, green and blue.
  std::memset(battle().screen_effect[0], 0, sizeof battle().screen_effect[0]);
  call(BattleClass_StartScreenFadeBg, {bc(), 0xc0204060u, 0xc0204060u, 0, 0});
  EXPECT_EQ(vertices([&] {
              call(BattleClass_DrawBtlBg, {bc(), self()});
            }),
            reference([&] {
              call(GameClass_SetColor, {game(), self(), 0x204060c0u});
              call(GameClass_FillRect, {game(), 0, 0, 640, 384});
            }));
}

// The battle's fixed order as one frame: the background and its screen
// effect, the tint (none at alpha 0), the field's screen effect, the top
// message, the party and enemy windows or the bottom message, the widgets
// and the topmost screen effect.
TEST_F(BattleDrawTest, BattleDrawOrder) {
  set_effect(0, 0x10203000u);
  set_effect(1, 0x40506000u);
  set_effect(2, 0x70809000u);
  call(BattleClass_StartTopMessage, {bc(), text("top"), 30});
  const uint64_t widget = new_widget();
  add(widget, new_text_button(1, "wid", 500, 40, 80, 24));
  battle().widget = widget;
  party(1);
  set_size(16);  // the size the bottom window leaves
  for (const bool bottom : {false, true})
    for (const float alpha : {0.0f, 0.5f}) {
      SCOPED_TRACE(std::string(bottom ? "bottom" : "windows") + (alpha > 0 ? ", tint" : ""));
      battle().bottom_active = bottom ? 1 : 0;
      battle().tint[0] = 1.0f, battle().tint[1] = 0.5f, battle().tint[2] = 0.25f, battle().tint[3] = alpha;
      EXPECT_EQ(vertices([&] { battle_draw(); }), reference([&] {
                  call(BattleClass_DrawBtlBg, {bc(), self()});
                  if (alpha > 0) fill(0xff7f3f7fu);
                  effect(1);
                  call(BattleClass_TopMessageDraw, {bc(), self()});
                  if (bottom) {
                    call(BattleClass_BottomMsgDraw, {bc(), self()});
                  } else {
                    call(BattleClass_DrawPlayerParamWindow, {bc(), self()});
                    call(BattleClass_DrawEnemyParamWindow, {bc(), self()});
                  }
                  call(MenuWidget_Draw, {widget, self()});
                  effect(2);
                }));
    }
  battle().bottom_active = 0;
  battle().tint[3] = 0.0f;
  battle().target_select = 1;
  EXPECT_EQ(vertices([&] { battle_draw(); }), reference([&] {
              call(BattleClass_DrawBtlBg, {bc(), self()});
              effect(1);
              call(BattleClass_TopMessageDraw, {bc(), self()});
              call(BattleClass_DrawPlayerParamWindowTargetMode, {bc(), self()});
              call(MenuWidget_Draw, {widget, self()});
              effect(2);
            }));
  EXPECT_EQ(gl_context.depth_test, 1) << "depth test back on at the end";
}

// The sites the battle passes, in order, and the sprite passes' lists: the
// object controls and the effects up to priority 6 below the status
// displays (drawn only past the entry phase), those of 7 and more above.
TEST_F(BattleDrawTest, SpritePassesAroundTheStatusDisplays) {
  object_control(5);
  effect_control(0, 6, true);
  effect_control(1, 7, true);
  effect_control(2, -4, true);
  effect_control(3, 30, true);
  effect_control(4, 2, false);
  guest_hook_switch_set(kHookSwitchEnhance | kHookSwitchCtrlUi, true);
  for (const int32_t phase : {1, 2}) {
    SCOPED_TRACE(phase);
    battle().phase = phase;
    record_sprites(true);
    battle_draw();
    record_sprites(false);
    std::vector<uint64_t> expected = {0x385278, 0x386d64, 0x38527c, 0x37ba38};
    if (phase > 1) expected.push_back(0x386f3c);
    expected.insert(expected.end(),
                    {0x37ba38, 0x385548, 0x387f48, 0x387ffc, 0x388648, 0x38869c, 0x3886a0, 0x385418, 0x385424});
    EXPECT_EQ(sites(), expected);
    ASSERT_EQ(passes().size(), 2u);
    EXPECT_EQ(passes()[0], (std::vector<std::pair<int32_t, uint64_t>>{{-4, efc(2)}, {5, obj_addr()}, {6, efc(0)}}));
    EXPECT_EQ(passes()[1], (std::vector<std::pair<int32_t, uint64_t>>{{7, efc(1)}, {30, efc(3)}}));
  }
}

// A back attack: the field drawn under a matrix mirroring x about 245 and
// restored afterwards; the count-down digits inside it still read tens then
// units; the command cursor, drawn outside it, placed at 490 - x and
// flipped.
TEST_F(BattleDrawTest, BackAttackMirrorsTheField) {
  battle().phase = 2;
  countdown_battler(0, 42, 100.0f, 200.0f);
  menu_on(1, 60.0f, 150.0f);
  for (const bool back : {false, true}) {
    SCOPED_TRACE(back);
    battle().battle_flags = back ? 4u : 0u;
    guest_hook_switch_set(kHookSwitchEnhance | kHookSwitchCtrlUi, true);
    record_sprites(true);
    gl_frame_clear_lists();
    battle_draw();
    record_sprites(false);
    guest_hook_switch_set(kHookSwitchEnhance | kHookSwitchCtrlUi, false);
    ASSERT_EQ(status_matrix().size(), 1u);
    const std::array<float, 16>& m = status_matrix()[0];
    EXPECT_FLOAT_EQ(m[0], back ? -1.0f : 1.0f);
    EXPECT_FLOAT_EQ(m[12], back ? 490.0f : 0.0f);
    EXPECT_FLOAT_EQ(m[5], 1.0f);
    EXPECT_FLOAT_EQ(gl_ctx_top(gl_context.modelview)[0], 1.0f) << "matrix restored";
    EXPECT_FLOAT_EQ(gl_ctx_top(gl_context.modelview)[12], 0.0f);
    const std::vector<std::array<float, 2>> q = digit_quads();
    ASSERT_EQ(q.size(), 2u);
    // Unmirrored: tens at X, units at X + 16 (X = 100 - 16 = 84).
    EXPECT_FLOAT_EQ(q[0][0], back ? 490.0f - 100.0f - 16.0f : 84.0f);
    EXPECT_FLOAT_EQ(q[1][0], back ? 490.0f - 84.0f - 16.0f : 100.0f);
    EXPECT_LT(q[0][0], q[1][0]) << "tens on the left";
    EXPECT_EQ(digit_of(0), 4);
    EXPECT_EQ(digit_of(1), 2);
    ASSERT_EQ(cursor().size(), 1u);
    EXPECT_FLOAT_EQ(cursor()[0].x, back ? 490.0f - 70.0f : 70.0f);
    EXPECT_FLOAT_EQ(cursor()[0].y, 170.0f);
    EXPECT_EQ(cursor()[0].flip, back ? 1u : 0u);
    EXPECT_EQ(cursor()[0].anime, 1u);
    EXPECT_EQ(cursor()[0].alpha, 160u);
  }
}

// Which sites each branch passes: the bottom message's site instead of the
// cursor's and the windows'; target selection's wide window, then the
// controller look's site with the battle and the drawing object in x0 and
// x1; the command cursor only over a shown object of an open menu.
TEST_F(BattleDrawTest, BranchSitesAndTheCursor) {
  guest_hook_switch_set(kHookSwitchEnhance | kHookSwitchCtrlUi, true);
  battle().bottom_active = 1;
  record_sprites(true);
  battle_draw();
  record_sprites(false);
  EXPECT_EQ(sites(),
            (std::vector<uint64_t>{0x385278, 0x386d64, 0x38527c, 0x37ba38, 0x37ba38, 0x38540c, 0x385418, 0x385424}));
  battle().bottom_active = 0;
  battle().target_select = 1;
  record_sprites(true);
  battle_draw();
  record_sprites(false);
  EXPECT_EQ(sites(), (std::vector<uint64_t>{0x385278, 0x386d64, 0x38527c, 0x37ba38, 0x37ba38, 0x385548, 0x38778c,
                                            0x3877dc, 0x387bbc, 0x38555c, 0x385418, 0x385424}));
  ASSERT_EQ(at(0x38555c).size(), 1u);
  EXPECT_EQ(at(0x38555c)[0].x[0], bc());
  EXPECT_EQ(at(0x38555c)[0].x[1], self());
  battle().target_select = 0;
  const struct {
    std::string what;
    std::function<void()> set;
    bool drawn;
  } cursors[] = {
      {"open menu", [] {}, true},
      {"menu closed", [this] { battle().menu_open = 0; }, false},
      {"no battler", [this] { battle().menu_battler = 0; }, false},
      {"object hidden", [this] { menu_object_.anime.visible = false; }, false},
      {"no object", [this] { battle().act[1].object = 0; }, false},
  };
  for (const auto& c : cursors) {
    SCOPED_TRACE(c.what);
    menu_on(1, 60.0f, 150.0f);
    menu_object_.anime.visible = true;
    c.set();
    record_sprites(true);
    battle_draw();
    record_sprites(false);
    EXPECT_EQ(cursor().size(), c.drawn ? 1u : 0u);
  }
}

// The count-down count: 7 shows the units alone, 42 both digits in reading
// order, an enemy's moved up and to the middle; mirrored the digits trade
// places and are flipped; nothing while an action runs, without the digit
// image, or for a battler hidden by its status.
TEST_F(BattleDrawTest, CountDownDigits) {
  const struct {
    std::string what;
    int32_t n, side;
    bool back;
    std::vector<std::pair<float, int>> quads;  // left edge, digit
  } cases[] = {
      {"7", 7, 0, false, {{100, 7}}},
      {"42", 42, 0, false, {{84, 4}, {100, 2}}},
      {"42 mirrored", 42, 0, true, {{100, 4}, {84, 2}}},
      {"99 enemy", 99, 1, false, {{84, 9}, {100, 9}}},
      {"10", 10, 0, false, {{84, 1}, {100, 0}}},
      {"123", 123, 0, false, {{84, 2}, {100, 3}}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    countdown_battler(k.side == 1 ? 5 : 0, k.n, 100.0f, 200.0f, k.side);
    battle().battle_flags = k.back ? 4u : 0u;
    gl_frame_clear_lists();
    call(BattleClass_StatusDispDraw, {bc(), self()});
    const std::vector<std::array<float, 2>> q = digit_quads();
    ASSERT_EQ(q.size(), k.quads.size());
    for (size_t i = 0; i < q.size(); ++i) {
      EXPECT_FLOAT_EQ(q[i][0], k.quads[i].first);
      EXPECT_FLOAT_EQ(q[i][1], k.side == 1 ? 176.0f : 192.0f);
      EXPECT_EQ(digit_of(i), k.quads[i].second);
    }
    clear_battlers();
  }
  const struct {
    std::string what;
    std::function<void(BTLACT&)> change;
  } hidden[] = {
      {"action running", [](BTLACT& b) { b.action_busy = 1; }},
      {"count-down off", [](BTLACT& b) { b.status[1] &= ~1u; }},
      {"stone", [](BTLACT& b) { b.status[0] |= 0x40; }},
      {"hidden by status 2 bit 10", [](BTLACT& b) { b.status[1] |= 1u << 10; }},
      {"not in use", [](BTLACT& b) { b.in_use = 0; }},
      {"object hidden", [this](BTLACT&) { object_.anime.visible = false; }},
      {"no digit image", [this](BTLACT&) { gc()->texture_manager.texture_count = 2; }},
  };
  for (const auto& h : hidden) {
    SCOPED_TRACE(h.what);
    BTLACT& b = countdown_battler(0, 42, 100.0f, 200.0f);
    h.change(b);
    EXPECT_TRUE(vertices([&] { call(BattleClass_StatusDispDraw, {bc(), self()}); }).empty());
    gc()->texture_manager.texture_count = 13;
    object_.anime.visible = true;
    clear_battlers();
  }
}

// A battler's status icon: animation +2104 of the interface's status set
// (set 3) at frame step counter + 2 x id, at the object's point in whole
// units, flipped with the object, alpha 255, as the set's own draw gives it;
// none while the icon is off or not shown, without an animation, for a
// hidden object or a battler hidden by its status.
TEST_F(BattleDrawTest, StatusIcons) {
  // Sets 0-3: one part (8 + 4k wide) on texture 1; animations 0-2 of four
  // frames, frame f placing it at (10 k + 3 f, f).
  std::array<anm_test::Blob, 4> blobs;
  std::array<KelAnmData, 4> sets{};
  std::array<KelAnmCtrl, 4> ctrls{};
  const std::array<uint64_t, 2> list = {guest_addr(&textures_[1]), guest_addr(&textures_[2])};
  for (int k = 0; k < 4; ++k) {
    std::vector<anm_test::Frame> frames;
    for (int16_t f = 0; f < 4; ++f) frames.push_back({1, {{0, static_cast<int16_t>(10 * k + 3 * f), f}}});
    const anm_test::Anime a{frames, {}};
    blobs[k] = anm_test::build({0, 1}, {{0, 1, 2, static_cast<int16_t>(8 + 4 * k), 6}}, {a, a, a});
    call(KelAnmData_SetData, {guest_addr(&sets[k]), guest_addr(blobs[k].bytes.data()), 0});
    ctrls[k].image_list = guest_addr(list.data());
    ctrls[k].image_count = 2;
  }
  gc()->ui_anm_data = guest_addr(sets.data());
  gc()->ui_anm_ctrl = guest_addr(ctrls.data());
  // Battler i showing icon `anime` on the fixture's object at (x, y), its
  // point (px, py) away; no count-down.
  const auto icon_battler = [this](int i, int32_t anime, float x, float y, float px, float py,
                                   int32_t flip) -> BTLACT& {
    BTLACT& b = battle().act[i];
    std::memset(static_cast<void*>(&b), 0, sizeof b);
    b.in_use = 1;
    b.id = i;
    b.status_shown = 1;
    b.shown = 1;
    b.shown_param = anime;
    b.object = guest_addr(&object_);
    object_.anime.visible = true;
    object_.anime.position = {x, y, 0.0f};
    object_.anime.offset = {px, py, 0.0f};
    object_.flip = flip;
    return b;
  };
  const auto status_icon = [&](int32_t anime, int32_t frame_no, float x, float y, int32_t flip) {
    return reference([&] {
      call(GameClass_DrawBtlStatusAnime,
           {game(), self(), static_cast<uint32_t>(anime), static_cast<uint32_t>(frame_no), static_cast<uint32_t>(flip),
            255},
           {x, y});
    });
  };
  const struct {
    std::string what;
    int i;
    int32_t anime, step;
    float x, y, px, py;
    int32_t flip;
    int32_t frame_no;
    float at_x, at_y;
  } cases[] = {
      {"battler 0, animation 2", 0, 2, 1, 100.0f, 150.0f, 0.0f, 0.0f, 0, 1, 100.0f, 150.0f},
      {"battler 1: two frames on", 1, 0, 1, 100.0f, 150.0f, 0.0f, 0.0f, 0, 3, 100.0f, 150.0f},
      {"the point in whole units", 0, 1, 0, 100.6f, 150.2f, 10.7f, -20.9f, 0, 0, 111.0f, 129.0f},
      {"flipped object", 0, 1, 2, 100.0f, 150.0f, 0.0f, 0.0f, 1, 2, 100.0f, 150.0f},
      {"flip word's bit 0", 0, 1, 2, 100.0f, 150.0f, 0.0f, 0.0f, 6, 2, 100.0f, 150.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    icon_battler(c.i, c.anime, c.x, c.y, c.px, c.py, c.flip);
    battle().step_counter = c.step;
    const Vertices want = status_icon(c.anime, c.frame_no, c.at_x, c.at_y, c.flip & 1);
    EXPECT_EQ(vertices([&] { call(BattleClass_StatusDispDraw, {bc(), self()}); }), want);
    EXPECT_NE(status_icon(c.anime, (c.frame_no + 1) % 4, c.at_x, c.at_y, c.flip & 1), want) << "the frame matters";
    clear_battlers();
  }
  const struct {
    std::string what;
    std::function<void(BTLACT&)> change;
  } hidden[] = {
      {"icon off", [](BTLACT& b) { b.status_shown = 0; }},
      {"battler not shown", [](BTLACT& b) { b.shown = 0; }},
      {"no animation", [](BTLACT& b) { b.shown_param = -1; }},
      {"object hidden", [this](BTLACT&) { object_.anime.visible = false; }},
      {"no object", [](BTLACT& b) { b.object = 0; }},
      {"defeated", [](BTLACT& b) { b.status[0] |= 0x80; }},
      {"hidden by status 2 bit 10", [](BTLACT& b) { b.status[1] |= 1u << 10; }},
  };
  for (const auto& h : hidden) {
    SCOPED_TRACE(h.what);
    h.change(icon_battler(0, 1, 100.0f, 150.0f, 0.0f, 0.0f, 0));
    EXPECT_TRUE(vertices([&] { call(BattleClass_StatusDispDraw, {bc(), self()}); }).empty());
    clear_battlers();
  }
  object_.flip = 0;
}

// The item result: title and window, drops in two columns (slot 3 of 2
// items at (344, 111), its name 16 further, the count right-aligned at
// 568), ids past the table and icon bytes above 23 as the screen skips them,
// and the fade's black veil.
TEST_F(BattleDrawTest, ItemResultScreen) {
  item(3, "potion", 5);
  item(7, "ether", 23);
  item(9, "stone", 24);
  BattleClass& b = battle();
  b.drop_ids[3] = 3, b.drop_counts[3] = 2;
  b.drop_ids[0] = 7, b.drop_counts[0] = 1;
  b.drop_ids[9] = 9, b.drop_counts[9] = 4;
  b.drop_ids[4] = 640, b.drop_counts[4] = 1;
  b.drop_ids[5] = 7, b.drop_counts[5] = 0;
  b.drop_ids[6] = 0, b.drop_counts[6] = 3;
  auto row = [&](uint64_t name, int32_t k, int32_t count, float x, float y) {
    call(GameClass_SetColor, {game(), self(), 0xffffffffu});
    if (k <= 23) call(GameClass_DrawIcon, {game(), self(), word(58 + 2 * k), 17, 0, 255, 0xffffff00u}, {x, y});
    call(GameClass_DrawString, {game(), self(), name, word(static_cast<int>(x) + 16), word(static_cast<int>(y)), 17});
    call(GameClass_DrawValueString,
         {game(), word(count), word(static_cast<int>(x) + 224), word(static_cast<int>(y)), 20});
  };
  for (const int32_t fade : {0, 96}) {
    SCOPED_TRACE(fade);
    b.result_fade = fade;
    EXPECT_EQ(vertices([&] {
                call(BattleClass_BattleResultDraw, {bc(), self()});
              }),
              reference([&] {
                call(GameClass_DrawWindow, {game(), self(), 0, 0, 640, 32, 160});
                call(GameClass_SetColor, {game(), self(), 0xffffffffu});
                call(GameClass_DrawString, {game(), self(), message(264), 320, 16, 18});
                call(GameClass_DrawWindow, {game(), self(), 48, 53, 544, 200, 160});
                row(gc()->items[7].name, 23, 1, 72, 72);
                row(gc()->items[3].name, 5, 2, 344, 111);
                row(gc()->items[9].name, 24, 4, 344, 228);
                if (fade > 0) {
                  call(GameClass_SetColor, {game(), self(), 0x00000060u});
                  call(GameClass_FillRect, {game(), 0, 0, 640, 384});
                }
              }));
  }
}

// Entry sites answering nonzero end their functions: the scene draw, the
// background, the status displays; the site before the background hands
// it the battle object the hook leaves; switched off, no site is reached.
TEST_F(BattleDrawTest, HookSitesChangeWhatFollows) {
  battle().phase = 2;
  countdown_battler(0, 42, 100.0f, 200.0f);
  const Vertices whole = vertices([&] { battle_draw(); });
  EXPECT_TRUE(recorded().empty()) << "switched off";
  guest_hook_switch_set(kHookSwitchEnhance | kHookSwitchCtrlUi, true);
  answer_at(0x384fd8);
  EXPECT_TRUE(vertices([&] { call(BattleClass_BattleSceneDraw, {bc(), self()}); }).empty());
  answer_at(0x386d64);
  Vertices v = vertices([&] { call(BattleClass_DrawBtlBg, {bc(), self()}); });
  EXPECT_TRUE(v.empty());
  answer_at(0x386f3c);
  EXPECT_TRUE(vertices([&] { call(BattleClass_StatusDispDraw, {bc(), self()}); }).empty());
  answer_at(0);
  // The hook hands DrawBtlBg a second battle whose background is shaken.
  other_battle().bg_shake[0] = 1;
  other_battle().bg_shake[1] = 9;
  replace_x0_at(0x385278, guest_addr(&other_battle()));
  gl_frame_clear_lists();
  call(BattleClass_DrawBtlBg, {guest_addr(&other_battle()), self()});
  const std::array<int, 4> shaken = bounds(gl_frame.draws[0].first, gl_frame.draws[0].count);
  gl_frame_clear_lists();
  battle_draw();
  EXPECT_EQ(bounds(gl_frame.draws[0].first, gl_frame.draws[0].count), shaken);
  replace_x0_at(0, 0);
  guest_hook_switch_set(kHookSwitchEnhance | kHookSwitchCtrlUi, false);
  EXPECT_EQ(vertices([&] { battle_draw(); }), whole);
}

// The background's place and colour, the count-down digits' places, the
// tint's packing and the flash alpha against the AArch64 reference.
TEST_F(BattleDrawTest, ArithmeticMatchesTheAarch64Reference) {
  Aarch64Reference ref(TRX_BATTLE_DRAW_REF);
  if (const char* why = ref.missing()) GTEST_SKIP() << why;
  auto u = [](int32_t v) { return static_cast<uint32_t>(v); };
  auto f = [](float v) { return std::bit_cast<uint32_t>(v); };
  const int32_t sizes[][2] = {{100, 60}, {637, 383}, {1, 1}, {2048, 1024}};
  for (const int32_t phase : {1, 2})
    for (const int32_t c : {0, 1, 3, 7, 9, 10, 11, -1, -20, 2147483647})
      for (const auto& sz : sizes)
        for (const uint32_t flags : {0u, 1u}) {
          battle().phase = phase, battle().phase_steps = c;
          battle().bg_shake[0] = static_cast<int32_t>(flags), battle().bg_shake[1] = -13, battle().bg_shake[2] = 5;
          textures_[12].image_width = sz[0], textures_[12].image_height = sz[1];
          gl_frame_clear_lists();
          call(BattleClass_DrawBtlBg, {bc(), self()});
          const std::vector<uint32_t> got = background_words();
          ref.add_ints(Aarch64Reference::line("bg", {u(phase), u(c), flags, u(-13), 5, u(sz[0]), u(sz[1])}),
                       [got] { return got; });
        }
  const float xs[] = {100.0f, 100.7f, -3.5f, 250.25f, 1e6f};
  const float sizes_f[][2] = {{32.0f, 48.0f}, {33.0f, 47.5f}, {0.0f, 0.0f}};
  for (const float x : xs)
    for (const auto& wh : sizes_f)
      for (const int32_t side : {0, 1})
        for (const int32_t n : {7, 42, 99, 0, -5})
          for (const bool back : {false, true}) {
            countdown_battler(side == 1 ? 5 : 0, n, x, 200.5f, side, wh[0], wh[1]);
            battle().battle_flags = back ? 4u : 0u;
            gl_frame_clear_lists();
            call(BattleClass_StatusDispDraw, {bc(), self()});
            const std::vector<uint32_t> got = digit_words(back);
            ref.add_ints(Aarch64Reference::line("digits", {f(x), f(200.5f), f(object_point_y()), f(wh[0]), f(wh[1]),
                                                           u(side), u(n), back ? 1u : 0u}),
                         [got] { return got; });
            clear_battlers();
          }
  const float tints[][4] = {{1.0f, 0.5f, 0.25f, 0.5f},
                            {2.0f, -1.0f, 0.999f, 1.0f},
                            {std::nanf(""), 1e20f, -1e20f, 0.01f},
                            {0.0039f, 0.5f, 0.75f, 3.0f}};
  battle().bottom_active = 1;
  guest_hook_switch_set(kHookSwitchEnhance, true);
  for (const auto& t : tints) {
    std::memcpy(battle().tint, t, sizeof t);
    battle_draw();
    const std::vector<uint32_t> got = {colour_at_bottom_site()};
    ref.add_ints(Aarch64Reference::line("tint", {f(t[0]), f(t[1]), f(t[2]), f(t[3])}), [got] { return got; });
  }
  guest_hook_switch_set(kHookSwitchEnhance, false);
  battle().bottom_active = 0;
  for (const int32_t c : {0, 1, 5, 9, 10, 11, -1, -100, 2147483647, -2147483647 - 1}) {
    const Vertices v = scene(1, c);
    const std::vector<uint32_t> got = {static_cast<uint32_t>(std::lround(v.back()[5] * 255.0f))};
    ref.add_ints(Aarch64Reference::line("flash", {u(c)}), [got] { return got; });
  }
  ref.check();
}

}  // namespace

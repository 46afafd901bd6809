// The controller look's draw hook on the widget kit's drawing fixture: the
// engine's real sprite and particle managers drawn 20 units higher in
// battle, hidden and re-run buttons, member rows with the pad's highlight,
// list widgets with their pick list, the skipped draws; and the band's own
// status texts and MP window against the game's drawString and DrawWindow.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "enhance/ctrlui_band.h"
#include "enhance/ctrlui_flags.h"
#include "enhance/ctrlui_state.h"
#include "enhance/hook_dispatchers.h"
#include "enhance/padui120.h"
#include "enhance/wide_state.h"
#include "game/core/draw/strings.guest.h"
#include "game/core/draw/windows.guest.h"
#include "game/core/top/game_shims.guest.h"
#include "game/engine/graphics/images.guest.h"
#include "game/engine/scene/particle.guest.h"
#include "game/engine/scene/particle.h"
#include "game/engine/scene/scene_pool.guest.h"
#include "game/engine/scene/scene_pool.h"
#include "game/engine/scene/sprite.guest.h"
#include "game/engine/text/font.guest.h"
#include "game/ui/member_items.guest.h"
#include "game/ui/ui_provider.h"
#include "game/ui/widget_fixture.h"
#include "runtime/hook_switches.h"

namespace {

// What the hook saw at each call: the site, the re-entry, and the fields
// of x0 the re-run changes.
struct Seen {
  // The values are copied at entry because the rules restore the fields before the draw returns,
  // when a test could no longer see them.
  uint64_t site;
  uint64_t x0;
  int32_t state;
  uint8_t b4, highlight, b9;
  uint64_t pick_list;
};
// In call order: for a function that is run again, element 0 is the game's own call and element 1
// the re-run.
std::vector<Seen> g_seen;

int recording_hook(GuestContext* c, uint64_t site) {
  const uint64_t p = c->x[0];
  Seen s{site, p, 0, 0, 0, 0, ctrlui_pick_list};
  // Only at these two entries is x0 known to be an item with these offsets; at the others the four
  // fields stay 0.
  if (site == 0x3ac178 || site == 0x3ae7fc) {
    s.state = guest_read<int32_t>(p + 0xa4);
    s.b4 = guest_read<uint8_t>(p + 0xb4);
    s.highlight = guest_read<uint8_t>(p + 0xb8);
    s.b9 = guest_read<uint8_t>(p + 0xb9);
  }
  // Recorded before the real hook runs, since that hook may re-enter this one; pushing afterwards
  // would list the nested call first.
  g_seen.push_back(s);
  return ctrlui_draw_hook(c, site);
}

// Routes the draw hook through recording_hook and starts each test in battle with the look on.
// Tests either draw through the game's functions and study g_seen and the vertices, or call hook()
// for the bare return value.
class CtrlUiDrawTest : public WidgetTest {
 protected:
  static constexpr uint64_t kPackShifts = 0x6f6b8;  // where color4f::ToRGBA reads its shift counts

  void SetUp() override {
    WidgetTest::SetUp();
    image().write(kPackShifts, std::array<int32_t, 2>{16, 8});
    // The look's state is global and outlives a test, so it is cleared before the binding and the
    // settings are put in.
    reset();
    padui_bind_120();
    // Setting 2 turns the look on without waiting for a pad; 0 turns it off, and 1 stays inactive
    // until a pad is pressed.
    ctrlui_settings_apply(2, 0);
    // Scene 4 is battle; tests write 3 to this field for the field scene.
    set_i32(0x175f8, 4);
    guest_hook_install(GuestHook::kCtrlUiDraw, recording_hook);
    guest_hook_switch_set(kHookSwitchCtrlUi, true);
    g_seen.clear();
  }
  void TearDown() override {
    // The switch goes off first, so nothing drawn while the fixture is torn down can reach the
    // hook.
    guest_hook_switch_set(kHookSwitchCtrlUi, false);
    reset();
    WidgetTest::TearDown();
  }
  static void reset() {
    ctrlui_reset_for_tests();
    ctrlui_band_reset_for_tests();
    enh_wide_reset_for_tests();
    ctrlui_pick_list = 0;
  }
  void set_i32(uint64_t field, int32_t v) { guest_write<int32_t>(game() + field, v); }
  void set_u8(uint64_t field, uint8_t v) { guest_write<uint8_t>(game() + field, v); }
  void set_ptr(uint64_t field, uint64_t v) { guest_write<uint64_t>(game() + field, v); }
  // Calls the hook directly, past the recorder, so g_seen stays empty. A result of 1 means the
  // game's function is to be skipped, 0 that it goes on.
  int hook(uint64_t pc, uint64_t x0 = 0, uint64_t x1 = 0) {
    ctx()->x[0] = x0;
    ctx()->x[1] = x1;
    return ctrlui_draw_hook(ctx(), pc);
  }
  // The y of the first vertex drawn.
  static float first_y(const Vertices& v) { return v.empty() ? -1e9f : v[0][1]; }
  // Two calls mean the function was run again, one that the hook passed or hid it, and none that
  // the hook was not reached.
  int calls_at(uint64_t site) const {
    int n = 0;
    for (const Seen& s : g_seen) n += s.site == site ? 1 : 0;
    return n;
  }
};

// ---- The battle pictures ------------------------------------------------------

TEST_F(CtrlUiDrawTest, SpritesDrawTwentyHigherInBattleOnce) {
  KelObjectAllocater sprites{};
  const KelTexture tex = texture(16, 16, 16, 16);
  const uint64_t list = guest_addr(&sprites);
  call(KelObjectAllocater_KelSprite_Create, {list, 4});
  call(KelSpriteManager_Reset, {list});
  // Places a 4 by 4 sprite at x 8, y 30, the position the expected vertices below are measured
  // from.
  call(KelSpriteManager_SetImage, {list, guest_addr(&tex), 0, 0, 0xFFFFFFFFu, 9}, {8, 30, 4, 4, 0, 0, 4, 4});
  const auto draw = [&] { return vertices([&] { call(KelSpriteManager_Draw, {list, self()}); }); };
  // In battle the y is 30 - 20 = 10. With the look off even the recorder is not reached, hence 0
  // calls. The last row repeats the first to show that switching the look off and on again leaves
  // the lift working.
  struct Case {
    const char* what;
    int scene, look;
    float y;
    int calls;
  } cases[] = {
      {"battle", 4, 2, 10, 2}, {"field", 3, 2, 30, 1}, {"look off", 4, 0, 30, 0}, {"battle again", 4, 2, 10, 2}};
  for (const Case& c : cases) {
    set_i32(0x175f8, c.scene);
    ctrlui_settings_apply(c.look, 0);
    g_seen.clear();
    const Vertices v = draw();
    // Six vertices are one quad made of two triangles; twelve would mean that the first entry had
    // drawn as well as the re-run.
    ASSERT_EQ(v.size(), 6u) << c.what;
    EXPECT_EQ(first_y(v), c.y) << c.what;
    EXPECT_EQ(v[0][0], 8.0f) << c.what;
    EXPECT_EQ(calls_at(0x37ba38), c.calls) << c.what;
  }
  // A flag left set would make lifted_picture pass every later picture unlifted.
  EXPECT_FALSE(g_ctrlui_band.reentry_picture);
  call(KelObjectAllocater_KelSprite_Release, {list});
}

TEST_F(CtrlUiDrawTest, ParticlesDrawTwentyHigherInBattle) {
  KelObjectAllocater pool{};
  const KelTexture tex = texture(8, 8, 8, 8);
  call(KelObjectAllocater_KelParticle_Create, {guest_addr(&pool), 2});
  KelParticle* p = guest_ptr<KelParticle>(call(KelObjectAllocater_KelParticle_Alloc, {guest_addr(&pool)}));
  p->kind = 1;
  p->texture = guest_addr(&tex);
  p->life = 5;
  p->delay = 1;
  call(KelParticle_SetPosition, {guest_addr(p)}, {100, 50, 7});
  call(KelParticle_SetTextureUV, {guest_addr(p)}, {2, 0, 4, 2});
  call(KelParticle_SetSize, {guest_addr(p)}, {99, 99});
  call(KelParticle_SetColor, {guest_addr(p)}, {1, 0, 0, 0.5f});
  const auto draw = [&] { return vertices([&] { call(KelParticleManager_Draw, {guest_addr(&pool), self()}); }); };
  const Vertices lifted = draw();
  ASSERT_EQ(lifted.size(), 6u);
  // The same vertex lies at 49 on the field, as checked below, so the lift gives 49 - 20 = 29.
  EXPECT_EQ(first_y(lifted), 29.0f);
  EXPECT_EQ(calls_at(0x3776b8), 2);
  set_i32(0x175f8, 3);
  EXPECT_EQ(first_y(draw()), 49.0f) << "the matrix was put back";
  // No graphics object: the game draws as it is.
  set_i32(0x175f8, 4);
  ctx()->x[0] = guest_addr(&pool);
  ctx()->x[1] = 0;
  // The hook must decline before pushing a matrix, because there is no graphics object to push it
  // on.
  EXPECT_EQ(ctrlui_draw_hook(ctx(), 0x3776b8), 0);
  call(KelObjectAllocater_KelParticle_Release, {guest_addr(&pool)});
}

// ---- Buttons ----------------------------------------------------------------------

TEST_F(CtrlUiDrawTest, ButtonsTheLookHides) {
  const auto draw = [&](uint64_t b) { return vertices([&] { call(JobsMenuButton_Draw, {b, self()}); }); };
  // The bar differs from the plain button only in y, width and height, so it is recognised by its
  // geometry and not by id or pointer. The last row shows that the Map id hides a button only in
  // scene 3.
  struct Case {
    const char* what;
    int scene;
    float y, w, h;
    int32_t id;
    bool touch_button;
    bool hidden;
  } cases[] = {
      {"a plain battle button", 4, 100, 80, 30, 1, false, false},
      {"the battle's touch button", 4, 100, 80, 30, 1, true, true},
      {"the touch pad's bar", 4, 8, 136, 40, 1, false, true},
      {"Disembark on the field", 3, 100, 80, 30, 0x10000, false, true},
      {"Map on the field", 3, 100, 80, 30, 0x10001, false, true},
      {"Map in battle", 4, 100, 80, 30, 0x10001, false, false},
  };
  for (const Case& c : cases) {
    const uint64_t b = new_button(1, c.id, -1, "Go", 10, int32_t(c.y), int32_t(c.w), int32_t(c.h));
    item(b)->id = c.id;
    set_i32(0x175f8, c.scene);
    // Written on every pass, because a new button may reuse the address of the deleted one and
    // would then match a stale pointer.
    set_ptr(0x44cc0, c.touch_button ? b : 0);
    EXPECT_EQ(draw(b).empty(), c.hidden) << c.what;
    delete_item(b);
  }
}

// A live button is drawn in its plain state 0 (byte + 0xb4 cleared from
// state 5) and gets both back afterwards.
TEST_F(CtrlUiDrawTest, LiveButtonsRedrawnInTheirPlainState) {
  set_i32(0x175f8, 3);
  // Opens the menu, and the next line sets its mode to 8, the condition under which the state 6
  // button counts as live.
  set_u8(0x34460, 1);
  set_i32(0x34470, 8);
  const uint64_t sub5 = new_widget();
  set_ptr(0x35070, sub5);
  // A nonzero pick makes sub5 the current pick list. The second and third rows differ only in
  // that, which shows that a state 5 button is live through its list. b4_in_rerun is checked only
  // for live rows.
  struct Case {
    const char* what;
    int32_t state;
    uint64_t pick;
    bool live;
    uint8_t b4_in_rerun;
  } cases[] = {
      {"a type-6 button in menu mode 8", 6, 0, true, 1},
      {"a type-5 button of the picked list", 5, 1, true, 0},
      {"a type-5 button of another list", 5, 0, false, 1},
      {"a type-2 button", 2, 0, false, 1},
  };
  for (const Case& c : cases) {
    const uint64_t b = new_button(0, 1, -1, "Go", 10, 100, 80, 30);
    guest_write<int32_t>(b + 0xa4, c.state);
    // Starts at 1 so that both the clearing for state 5 and the write-back afterwards can be seen.
    guest_write<uint8_t>(b + 0xb4, 1);
    ctrlui_pick_list = c.pick != 0 ? sub5 : 0;
    g_seen.clear();
    call(JobsMenuButton_Draw, {b, self()});
    // A button that is not live passes straight through, so only its first entry is recorded.
    ASSERT_EQ(g_seen.size(), c.live ? 2u : 1u) << c.what;
    if (c.live) {
      EXPECT_EQ(g_seen[1].state, 0) << c.what;
      EXPECT_EQ(g_seen[1].b4, c.b4_in_rerun) << c.what;
    }
    // Checked for all rows: live buttons must get the state back, the others must never have lost
    // it.
    EXPECT_EQ(guest_read<int32_t>(b + 0xa4), c.state) << c.what;
    EXPECT_EQ(guest_read<uint8_t>(b + 0xb4), 1) << c.what;
    EXPECT_FALSE(g_ctrlui_band.reentry_button);
    delete_item(b);
  }
  // The re-run draws the button in state 0, not the game's look of state 6.
  const uint64_t b = new_button(0, 1, -1, "Go", 10, 100, 80, 30);
  // The menu is still open in mode 8, so this button is live and the hook redraws it in state 0.
  guest_write<int32_t>(b + 0xa4, 6);
  const Vertices live = vertices([&] { call(JobsMenuButton_Draw, {b, self()}); });
  // With the hook off the reference below is the game's own state 6 drawing, which has to differ
  // from the one just captured.
  guest_hook_switch_set(kHookSwitchCtrlUi, false);
  EXPECT_NE(live, reference([&] { call(JobsMenuButton_Draw, {b, self()}); }));
  delete_item(b);
}

// ---- Member rows ----------------------------------------------------------------

TEST_F(CtrlUiDrawTest, MemberRowsShowThePadHighlight) {
  MEMBER_STATUS& member = gc()->members[3];
  member.id = static_cast<int8_t>(0xFF);
  const uint64_t row = call(operator_new, {sizeof(JobsMenuMemberInfoItem)});
  // With y 100 and height 50 this row works out as index 100 / 50 + 0.5 = 2.5, cut to 2, which is
  // the selected row in the first case.
  call(JobsMenuMemberInfoItem_ctor, {row, guest_addr(&member), guest_addr(&ctrl_), 10, 100, 300, 50});
  // 7 and 9 are values the hook never writes to these bytes, so a missed restore cannot go
  // unnoticed.
  guest_write<uint8_t>(row + 0xb8, 7);
  guest_write<uint8_t>(row + 0xb9, 9);
  // The target list widget: its item list holds `row` as item 0 and
  // another as item 1.
  const uint64_t other = call(operator_new, {sizeof(JobsMenuMemberInfoItem)});
  call(JobsMenuMemberInfoItem_ctor, {other, guest_addr(&member), guest_addr(&ctrl_), 10, 150, 300, 50});
  // A hand-built stand for the list, reached by raw addresses: targets + 0x20 leads to node, node
  // + 0x10 to control, and control + 0xb0 to the array of items. The buffers must stay alive and
  // unmoved until the last draw.
  std::vector<uint64_t> vtable(8, 0), control(0x100 / 8, 0), node(4, 0), targets(0x100 / 8, 0);
  vtable[6] = guest_image_addr(0x3f583c);
  const uint64_t array[2] = {row, other};
  control[0] = guest_addr(vtable.data());
  const uint64_t array_at = guest_addr(array);
  std::memcpy(reinterpret_cast<uint8_t*>(control.data()) + 0xb0, &array_at, 8);
  // Matches the two entries in array; a larger number would let a lookup run past its end.
  guest_write<int32_t>(guest_addr(control.data()) + 0xac, 2);
  node[2] = guest_addr(control.data());
  guest_write<uint64_t>(guest_addr(targets.data()) + 0x20, guest_addr(node.data()));
  const uint64_t target_list = guest_addr(targets.data());
  // member_highlight treats the list as being picked only while this field and ctrlui_pick_list
  // hold the same nonzero address.
  set_ptr(0x35078, target_list);

  // The selected member counts items of the target list, so 0 names this row and 1 the other one.
  // The last case repeats the first with the menu closed, which alone is enough to leave the row
  // to the game.
  struct Case {
    const char* what;
    uint8_t menu;
    int32_t mode, target, kind, row_selected, member_selected;
    bool picking;
    int highlight;  // -1: not re-run
  } cases[] = {
      {"target mode 1 on this row", 1, 0, 1, 0, 2, 0, false, 1},
      {"target mode 1 on another row", 1, 0, 1, 0, 3, 0, false, 0},
      {"kind 1 in the target list", 1, 3, 0, 1, 0, 0, true, 1},
      {"kind 1 outside it", 1, 3, 0, 1, 0, 0, false, -1},
      {"mode 4 picking this member", 1, 4, 2, 0, 0, 0, true, 1},
      {"mode 4 picking another", 1, 4, 2, 0, 0, 1, true, 0},
      {"any other mode", 1, 3, 0, 0, 0, 0, true, -1},
      {"the battle menu closed", 0, 0, 1, 0, 2, 0, false, -1},
  };
  for (const Case& c : cases) {
    set_u8(0x34460, c.menu);
    set_i32(0x34470, c.mode);
    set_i32(0x344a0, c.target);
    set_i32(0x34714, c.kind);
    set_i32(0x34498, c.row_selected);
    set_i32(0x34490, c.member_selected);
    ctrlui_pick_list = c.picking ? target_list : 0;
    g_seen.clear();
    // The draw goes through the row's virtual slot, with the registers set by hand. The marker in
    // x30, the link register, shows later that the return address survived the nested run.
    ctx()->x[0] = row;
    ctx()->x[1] = self();
    ctx()->x[30] = kReturnMarker;
    guest_call_indirect(ctx(), ui::slot_address(row, kSlotDraw));
    // A highlight of -1 makes member_info return 0 before any write, so there is no second entry.
    ASSERT_EQ(g_seen.size(), c.highlight < 0 ? 1u : 2u) << c.what;
    if (c.highlight >= 0) {
      EXPECT_EQ(g_seen[1].highlight, c.highlight) << c.what;
      EXPECT_EQ(g_seen[1].b9, 0) << c.what;
    }
    // Holds for rows left to the game too, whose bytes must not be touched at all.
    EXPECT_EQ(guest_read<uint8_t>(row + 0xb8), 7) << c.what;
    EXPECT_EQ(guest_read<uint8_t>(row + 0xb9), 9) << c.what;
    EXPECT_EQ(ctx()->x[30], kReturnMarker) << c.what;
  }
  delete_item(row);
  delete_item(other);
}

// ---- List widgets ---------------------------------------------------------------------

TEST_F(CtrlUiDrawTest, WidgetsDrawWithTheirPickList) {
  const uint64_t outer = new_widget();
  add(outer, new_button(1, 1, -1, "Go", 10, 100, 80, 30));
  // Not a real widget: the value is only compared and put back, and it marks the list that was
  // current before the draw.
  ctrlui_pick_list = 0x1234;
  const Vertices v = vertices([&] { call(MenuWidget_Draw, {outer, self()}); });
  EXPECT_FALSE(v.empty());
  EXPECT_EQ(ctrlui_pick_list, 0x1234u) << "put back";
  // The widget's draw ran again with itself as the pick list, its button
  // inside that run.
  std::vector<std::pair<uint64_t, uint64_t>> calls;
  for (const Seen& s : g_seen) calls.push_back({s.site, s.pick_list});
  // The first entry still sees the old list; the re-run and the button inside it see outer. The
  // button appears once because it is not live and is not run again.
  const std::vector<std::pair<uint64_t, uint64_t>> want = {{0x4138e4, 0x1234}, {0x4138e4, outer}, {0x3ac178, outer}};
  EXPECT_EQ(calls, want);
  EXPECT_FALSE(g_ctrlui_band.reentry_widget);
  // The battle widget the look never draws.
  set_ptr(0x4bbb8, outer);
  EXPECT_TRUE(vertices([&] { call(MenuWidget_Draw, {outer, self()}); }).empty());
  // The pointer stays set; only the scene changes, so this isolates the battle condition.
  set_i32(0x175f8, 3);
  EXPECT_FALSE(vertices([&] { call(MenuWidget_Draw, {outer, self()}); }).empty()) << "drawn outside battle";
}

// ---- The draws skipped outright ---------------------------------------------------------

TEST_F(CtrlUiDrawTest, SkippedDrawsAndTheirConditions) {
  // Made-up addresses are enough, because the slide pad rule compares the pointer and does not
  // read through it.
  const uint64_t pad = 0x5000, other = 0x6000;
  set_ptr(0x44cb0, pad);
  // The null slide pad row guards the p != 0 test, without which an empty field would match a null
  // argument. The last row is an address the switch does not list, so it falls to the default.
  struct Case {
    const char* what;
    uint64_t pc;
    int scene;
    uint64_t x0;
    int want;
  } cases[] = {
      {"DrawLR", 0x40f06c, 3, 0, 1},
      {"DrawPlayerIconList", 0x40fcc0, 3, 0, 1},
      {"the scroll bar in battle", 0x4187e4, 4, 0, 1},
      {"the scroll bar on the field", 0x4187e4, 3, 0, 0},
      {"the battle's slide pad", 0x419458, 4, pad, 1},
      {"another slide pad", 0x419458, 4, other, 0},
      {"no slide pad", 0x419458, 4, 0, 0},
      {"not a draw-hook entry", 0x419010, 4, 0, 0},
  };
  for (const Case& c : cases) {
    set_i32(0x175f8, c.scene);
    EXPECT_EQ(hook(c.pc, c.x0), c.want) << c.what;
  }
  // The target cursor takes the game's graphics object: none, no lift.
  set_i32(0x175f8, 4);
  gc()->graphics = 0;
  // x1 does hold a graphics object here, so a result of 0 proves that the cursor rule looks at the
  // game's field instead.
  EXPECT_EQ(hook(0x397850, 0, self()), 0);
  gc()->graphics = self();
  // Nothing without the look or without the game.
  ctrlui_settings_apply(1, 0);
  EXPECT_EQ(hook(0x40f06c), 0) << "auto before a pad press";
  ctrlui_settings_apply(2, 0);
  // Comes last because the pointer is not put back within this test.
  image().write(kGameClassPointer, uint64_t{0});
  EXPECT_EQ(hook(0x40f06c), 0) << "no game";
}

// ---- The band's own drawing ------------------------------------------------------

class CtrlUiBandDrawTest : public CtrlUiDrawTest {
 protected:
  // Every register of the caller filled with its own pattern.
  void scribble() {
    // Each register gets a different value, so a swap shows up as well as a loss: x2 becomes
    // 0x1111000000020202, and word 2 of v1 becomes 0xab000006.
    for (int i = 0; i < 31; ++i) ctx()->x[i] = 0x1111000000000000ull + 0x10101u * static_cast<uint64_t>(i);
    for (int i = 0; i < 32; ++i)
      for (int k = 0; k < 4; ++k) ctx()->v[i].w[k] = 0xab000000u + static_cast<uint32_t>(i * 4 + k);
    before_ = *ctx();
  }
  // x0..x30 (x3 apart), sp and v0..v31 as scribble left them.
  void expect_registers_back(uint64_t x3) {
    // x3 is given by the caller because ctrlui_band_text_x returns the next x in it.
    for (int i = 0; i < 31; ++i) EXPECT_EQ(ctx()->x[i], i == 3 ? x3 : before_.x[i]) << "x" << i;
    EXPECT_EQ(ctx()->sp, before_.sp);
    EXPECT_EQ(std::memcmp(ctx()->v, before_.v, sizeof before_.v), 0) << "v0..v31";
  }
  // Draws the expected text with the game's own function, so the comparison covers every vertex
  // and not just positions.
  void draw_string(const char* s, int32_t x, int32_t y) {
    call(GameClass_drawString, {game(), text(s), word(x), word(y)});
  }
  // The glyphs of the texts drawn, made and uploaded as a frame's sync does.
  void glyphs() {
    // The string holds every character the band tests draw, and 19 is its length. A new text with
    // other characters must extend both, before the sync uploads them.
    call(KelFont_CheckStringGlyphEnable, {font_, text("HPM/0123456789Ether"), 19, 1});
    call(KelFont_Sync, {font_, 1});
  }
  int32_t width(const char* s) { return int32_t(call(KelGraphics3D_GetStringWidth, {self(), text(s)})); }

  GuestContext before_{};
  // Static because the layout hook that writes it is a lambda without captures; -1 means its site
  // was never reached.
  static inline int no_widen_seen_ = -1;
};

TEST_F(CtrlUiBandDrawTest, StatusTextsAndTheNextX) {
  uint32_t value = 725;
  // With these numbers the expected x3 values are 164, 167, 213 and 282 for columns 0 to 3.
  const int base = 12, cb = 10, y = 200;
  gc()->color = 0xffffffffu;
  glyphs();
  struct Case {
    int column;
    uint64_t value;
    int x3;
  } cases[] = {{0, 0, base + cb + 142}, {1, 0, base + cb + 145}, {2, 0, base + cb + 191}, {3, 1, base + 2 * cb + 250}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.column);
    scribble();
    ctx()->x[4] = y;
    // x4 carries the y and is set after the snapshot, so the snapshot has to follow or the
    // register check would fail.
    before_.x[4] = y;
    const Vertices drawn =
        vertices([&] { ctrlui_band_text_x(ctx(), c.column, base, c.value != 0 ? guest_addr(&value) : 0); });
    expect_registers_back(uint64_t(c.x3));
    if (c.column == 1) {
      EXPECT_EQ(drawn, reference([&] {
                  draw_string("HP", base + cb + 80, y);
                  draw_string("MP", base + 2 * cb + 191, y);
                }));
    } else if (c.column == 3) {
      // The number is right-aligned: its right edge stays at 12 + 20 + 191 + 97 = 320, whatever
      // its width.
      const int32_t w = width("725");
      EXPECT_EQ(drawn, reference([&] {
                  draw_string("/", base + 2 * cb + 191 + 62, y);
                  draw_string("725", base + 2 * cb + 191 + 97 - w, y);
                }));
    } else {
      EXPECT_TRUE(drawn.empty());
    }
  }
  // A value above 9999 draws nothing; x3 still moves.
  value = 10000;
  ctx()->x[4] = y;
  EXPECT_TRUE(vertices([&] { ctrlui_band_text_x(ctx(), 3, base, guest_addr(&value)); }).empty());
  // The next x is 12 + 20 + 250 = 282, the same as for a value that is drawn, so the layout does
  // not depend on it.
  EXPECT_EQ(ctx()->x[3], uint64_t(base + 2 * cb + 250));
}

TEST_F(CtrlUiBandDrawTest, MpWindowBesideTheBand) {
  // Large enough to hold the record pointer written at 0x6e20 below.
  std::vector<uint8_t> battle(0x7000, 0);
  std::vector<uint8_t> record(0x40, 0);
  const uint64_t name = text("Ether");
  std::memcpy(record.data() + 0x8, &name, 8);
  const int32_t most = 120, now = 45;
  std::memcpy(record.data() + 0x34, &most, 4);
  std::memcpy(record.data() + 0x38, &now, 4);
  const uint64_t record_at = guest_addr(record.data());
  gc()->color = 0xffffffffu;
  glyphs();
  std::memcpy(battle.data() + 0x6e20, &record_at, 8);
  scribble();
  no_widen_seen_ = -1;
  // Notes ctrlui_no_widen at the moment this site is reached, since the flag is back at 0 once the
  // draw is over. Returning 0 lets the game's function go on.
  guest_hook_install(GuestHook::kEnhLayout, [](GuestContext*, uint64_t site) {
    if (site == 0x3e1998) no_widen_seen_ = ctrlui_no_widen;
    return 0;
  });
  // On only for this one draw, so the reference further down is drawn without the layout hook.
  guest_hook_switch_set(kHookSwitchEnhance, true);
  const Vertices drawn = vertices([&] { ctrlui_band_mp_draw(ctx(), guest_addr(battle.data()), self()); });
  guest_hook_switch_set(kHookSwitchEnhance, false);
  expect_registers_back(before_.x[3]);
  EXPECT_EQ(no_widen_seen_, 1) << "the band's window is not widened";
  EXPECT_EQ(ctrlui_no_widen, 0);
  const int32_t w = width("45/120");
  EXPECT_EQ(drawn, reference([&] {
              // The texts keep 12 units from the sides of a window at x 4 and 124 wide: they start
              // at 4 + 12 = 16, and the numbers end at 4 + 124 - 12 = 116.
              call(GameClass_DrawWindow, {game(), self(), 4, 255, 124, 109, 160});
              draw_string("Ether", 16, 261);
              draw_string("MP", 16, 289);
              draw_string("45/120", 116 - w, 313);
            }));
  // Values outside 0..9999 (maximum 1..9999) draw nothing.
  const int32_t bad[][2] = {{0, 0}, {10000, 5}, {120, -1}, {120, 10000}};
  for (const auto& b : bad) {
    // The battle buffer holds the record's address, so overwriting the record in place is enough
    // for the next draw to see it.
    std::memcpy(record.data() + 0x34, &b[0], 4);
    std::memcpy(record.data() + 0x38, &b[1], 4);
    EXPECT_TRUE(vertices([&] { ctrlui_band_mp_draw(ctx(), guest_addr(battle.data()), self()); }).empty())
        << b[0] << " " << b[1];
  }
}

}  // namespace

// The battle band: its geometry for each margin, the party rows, the band
// and window placements with their restore, the party shift, the target
// pick and the battler's sprite top, on a synthetic image holding the game
// object and the records the rules read.
#include "enhance/ctrlui_band.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "enhance/ctrlui_state.h"
#include "enhance/tweak_game_fixture.h"
#include "enhance/wide_state.h"
#include "game/core/data/data_tables.h"
#include "runtime/frame_count.h"
#include "runtime/image.h"

namespace {

class CtrlUiBandTest : public TweakGameTest {
 protected:
  static constexpr uint64_t kArea = 0x580000;  // the test's records, after the game object
  static constexpr uint64_t kPartyCount = 0x4f0100;

  void SetUp() override {
    TweakGameTest::SetUp();
    reset();
    image_.write<uint64_t>(0x45ca60, image_.addr(kPartyCount));
    image_.write<int32_t>(kPartyCount, 5);
    set<int32_t>(game(), 0x175f8, 4);
    ctrlui_settings_apply(2, 0);
  }
  void TearDown() override {
    reset();
    unsetenv("TRX_PARTY_K");
    TweakGameTest::TearDown();
  }
  static void reset() {
    ctrlui_reset_for_tests();
    ctrlui_band_reset_for_tests();
    enh_wide_reset_for_tests();
    guest_frame_count = 0;
  }
  // Wide margins mx (up to the 16:9 limit of my) and my.
  static void margins(int mx, int my) {
    g_wide.canvas_width = mx > 0 ? 640 + 2 * mx : 0;
    g_wide.canvas_width_exact = float(g_wide.canvas_width);
    g_wide.canvas_height = my > 0 ? float(384 + 2 * my) : 0.0f;
    ASSERT_EQ(enh_wide_margin_x(), mx);
    ASSERT_EQ(enh_wide_margin_y(), my);
  }
  // n zeroed bytes of game memory.
  uint64_t alloc(uint64_t n) {
    const uint64_t at = image_.addr(kArea + next_);
    next_ += (n + 15) & ~uint64_t{15};
    return at;
  }
  static float f32(uint64_t object, uint64_t offset) { return guest_read<float>(object + offset); }
  static void put_f32(uint64_t object, uint64_t offset, float v) { guest_write<float>(object + offset, v); }

  uint64_t next_ = 0;
};

// The 1.2.0 registers: argument slots 0..7 are x0..x7, slot 8 the word at
// sp, float slots the low singles of v0..v3, registers by number.
TEST_F(CtrlUiBandTest, RegistersOfThe120Game) {
  GuestContext* c = ctx_.get();
  const uint64_t stack = alloc(32);
  c->sp = stack;
  const CtrlUiRegs r = ctrlui_regs_120(c);
  for (int i = 0; i < 31; ++i) c->x[i] = 0x100 + i;
  guest_write<uint64_t>(stack, 0xabcdef);
  EXPECT_EQ(r.arg(0), 0x100u);
  EXPECT_EQ(r.arg(7), 0x107u);
  EXPECT_EQ(r.arg(8), 0xabcdefu);
  EXPECT_EQ(r.reg(21), 0x115u);
  r.set_arg(8, 0xfffff830);
  EXPECT_EQ(guest_read<uint64_t>(stack), 0xfffff830u);
  EXPECT_EQ(c->x[8], 0x108u) << "slot 8 is not x8";
  r.set_arg(3, 44);
  r.set_reg(10, 7);
  EXPECT_EQ(c->x[3], 44u);
  EXPECT_EQ(c->x[10], 7u);
  r.set_arg_float(2, -1000.0f);
  EXPECT_EQ(r.arg_float(2), -1000.0f);
  EXPECT_EQ(c->v[2].w[0], 0xc47a0000u);
}

// Captures standard error while it lives.
std::string captured(const std::function<void()>& f) {
  testing::internal::CaptureStderr();
  f();
  return testing::internal::GetCapturedStderr();
}

TEST_F(CtrlUiBandTest, GeometryFollowsTheMargins) {
  struct Case {
    int m, my;
    int wb, cb, size, x, tx, shift, band_x, right, party;
  } cases[] = {
      // No widescreen: Wb 396, cb 10; the party shift trunc(640 x 0.693 + 0.5) - 388.
      {0, 0, 396, 10, 76, 132, 96, 232, 64, 632, 56},
      {21, 0, 396, 10, 76, 111, 138, 253, 85, 653, 64},
      {22, 0, 396, 10, 76, 110, 140, 254, 86, 654, 64},
      // Wb min(2m + 352, 440) = 440, cb (88 - 12) / 3 = 25, shift min(505 - 432, 188) = 73.
      {44, 13, 440, 25, 121, 88, 140, 232, 64, 676, 73},
      {30, 6, 412, 16, 94, 102, 140, 246, 78, 662, 67},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("margin " + std::to_string(c.m));
    margins(c.m, c.my);
    EXPECT_EQ(ctrlui_band_width(c.m), c.wb);
    EXPECT_EQ(ctrlui_band_column(c.m), c.cb);
    EXPECT_EQ(ctrlui_band_size(), c.size);
    int x = 0, tx = 0, shift = 0, width = 0;
    ctrlui_band_layout(&x, &tx, &shift, &width);
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(tx, c.tx);
    EXPECT_EQ(shift, c.shift);
    EXPECT_EQ(width, c.wb);
    EXPECT_EQ(ctrlui_band_x(), c.band_x);
    int right = 0, inset = 0;
    ctrlui_band_edges(&right, &inset);
    EXPECT_EQ(right, c.right);
    EXPECT_EQ(inset, 4);
    EXPECT_EQ(ctrlui_party_shift(), c.party);
    float ox = 0, oy = 0;
    EXPECT_EQ(ctrlui_target_origin(&ox, &oy), 1);
    EXPECT_EQ(ox, float(132 - c.m));
    EXPECT_EQ(oy, float(255 + c.my));
  }
  ctrlui_settings_apply(0, 0);
  float ox = -1, oy = -1;
  EXPECT_EQ(ctrlui_target_origin(&ox, &oy), 0);
  EXPECT_EQ(ox, -1.0f) << "left alone with the look off";
}

TEST_F(CtrlUiBandTest, PartyShiftFromTheEnvironmentIsLimited) {
  margins(44, 13);
  struct Case {
    const char* value;
    int want;
  } cases[] = {
      {"-5", 0},
      {"0", 0},
      {"100", 100},
      {"188", 188},
      {"189", 188},
      {"5000", 188},
      {"12abc", 73},
      {"abc", 73},
      {"", 73},
      {"1e3", 73},
      {"99999999999999999999", 73},
  };
  for (const Case& c : cases) {
    setenv("TRX_PARTY_K", c.value, 1);
    EXPECT_EQ(ctrlui_party_shift(), c.want) << "TRX_PARTY_K=" << c.value;
  }
}

TEST_F(CtrlUiBandTest, RowsFollowTheActivePartyCountAndLogChanges) {
  struct Case {
    int32_t raw;
    int count, row;
    bool logged;
  } cases[] = {
      {5, 5, 21, true}, {5, 5, 21, false}, {0, 5, 21, true}, {6, 5, 21, true},
      {1, 1, 26, true}, {4, 4, 26, true},  {3, 3, 26, true}, {2, 2, 26, true},
  };
  for (const Case& c : cases) {
    image_.write<int32_t>(kPartyCount, c.raw);
    int count = 0, row = 0;
    const std::string log = captured([&] { ctrlui_band_rows(&count, &row); });
    EXPECT_EQ(count, c.count) << c.raw;
    EXPECT_EQ(row, c.row) << c.raw;
    EXPECT_EQ(log, c.logged ? "ctrlui: battle band, g_ActivePartyCount " + std::to_string(c.raw) + "\n" : "") << c.raw;
  }
  // No count word: 5.
  image_.write<uint64_t>(0x45ca60, 0);
  int count = 0, row = 0;
  captured([&] { ctrlui_band_rows(&count, &row); });
  EXPECT_EQ(count, 5);
  EXPECT_EQ(row, 21);
}

TEST_F(CtrlUiBandTest, BandPlacementLaysTheListOut) {
  margins(44, 13);
  image_.write<int32_t>(kPartyCount, 4);
  const uint64_t left = alloc(0x100), right = alloc(0x100);
  guest_write<int32_t>(left + 0xac, 7);
  int y = 0;
  captured([&] { ctrlui_band_place_left(left); });
  captured([&] { y = ctrlui_band_place(right, 1, 2); });
  EXPECT_EQ(y, 268);
  captured([&] { ctrlui_band_place_right(right); });
  struct Want {
    uint64_t list;
    float x, w;
  } wants[] = {{left, -40, 124}, {right, 88, 140}};
  for (const Want& w : wants) {
    EXPECT_EQ(f32(w.list, 0x28), w.x);
    EXPECT_EQ(f32(w.list, 0x2c), 268.0f);
    EXPECT_EQ(f32(w.list, 0x30), w.w);
    EXPECT_EQ(f32(w.list, 0x34), 4 * 26 + 4.0f);
    EXPECT_EQ(f32(w.list, 0xd0), w.w);
    EXPECT_EQ(f32(w.list, 0xd4), 26.0f);
    EXPECT_EQ(f32(w.list, 0xd8), w.w / 2);
    EXPECT_EQ(f32(w.list, 0xdc), 13.0f);
    EXPECT_EQ(i32(w.list, 0xac), 0);
  }
  EXPECT_EQ(ctrlui_is_band_window(right), 1) << "the last one placed";
  EXPECT_EQ(ctrlui_is_band_window(left), 0);
  // In battle the member-status list control counts as the band too.
  set<uint64_t>(game(), 0x4bbd0, left);
  EXPECT_EQ(ctrlui_is_band_window(left), 1);
  set<int32_t>(game(), 0x175f8, 3);
  EXPECT_EQ(ctrlui_is_band_window(left), 0);
  EXPECT_EQ(ctrlui_is_band_window(0), 0);
}

// A window placed and restored, with its row icons from the magic table.
TEST_F(CtrlUiBandTest, WindowPlaceThenRestore) {
  margins(44, 13);
  // The magic table of 4 records; the band reads the bytes at + 0x18 (the
  // kind) and + 0x19 (the icon).
  const uint8_t records[4][2] = {{1, 9}, {1, 5}, {2, 0}, {3, 7}};
  std::vector<MGC_DATA> table(4);
  for (int i = 0; i < 4; ++i) {
    table[i].param2 = records[i][0];
    table[i].mp_cost = records[i][1];
  }
  set<uint64_t>(game(), 0x343c0, guest_addr(table.data()));
  set<int32_t>(game(), 0x343c8, 4);
  set<int32_t>(game(), 0x4bb98, 2);
  // The window: rows numbered 1 (icon 5), 2 (kind 2 without icon), 3
  // (kind 3), 4 (past the table's count), 0 and 2001 (not magic rows).
  const int32_t numbers[] = {1, 2, 3, 4, 0, 2001};
  const uint64_t entries = alloc(6 * 24);
  for (int i = 0; i < 6; ++i) {
    guest_write<int32_t>(entries + 24 * i + 0x10, numbers[i]);
    guest_write<int32_t>(entries + 24 * i + 0x14, 77);
  }
  const uint64_t window = alloc(0x100);
  const float geometry[] = {30, 40, 200, 90};
  const float item[] = {180, 44, 90, 22};
  for (int i = 0; i < 4; ++i) {
    put_f32(window, 0x28 + 4 * i, geometry[i]);
    put_f32(window, 0xd0 + 4 * i, item[i]);
  }
  guest_write<int32_t>(window + 0xac, 3);
  guest_write<int32_t>(window + 0xc0, 6);
  guest_write<uint64_t>(window + 0xc8, entries);

  EXPECT_EQ(ctrlui_window_slot(window), -1);
  ctrlui_window_place(window);
  EXPECT_EQ(ctrlui_window_slot(window), 0);
  EXPECT_EQ(f32(window, 0x28), 34.0f);
  EXPECT_EQ(f32(window, 0x2c), 268.0f);
  EXPECT_EQ(f32(window, 0x30), 200.0f) << "the width is kept";
  EXPECT_EQ(f32(window, 0x34), 109.0f);
  EXPECT_EQ(f32(window, 0xd4), 22.0f);
  EXPECT_EQ(f32(window, 0xdc), 11.0f);
  EXPECT_EQ(i32(window, 0xac), 0);
  EXPECT_EQ(get<uint8_t>(window, 0xb0), 1);
  const int32_t placed[] = {5, -1, -1, -1, 77, 77};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(guest_read<int32_t>(entries + 24 * i + 0x14), placed[i]) << "row " << i;
  // Placed again (the game laid it out anew): from the saved geometry, same slot.
  put_f32(window, 0x28, 500);
  ctrlui_window_place(window);
  EXPECT_EQ(ctrlui_window_slot(window), 0);
  EXPECT_EQ(f32(window, 0x28), 34.0f);

  ctrlui_window_restore(window);
  EXPECT_EQ(ctrlui_window_slot(window), -1);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(f32(window, 0x28 + 4 * i), geometry[i]);
    EXPECT_EQ(f32(window, 0xd0 + 4 * i), item[i]);
  }
  EXPECT_EQ(i32(window, 0xac), 3);
  const int32_t restored[] = {-1, -1, -1, -1, 77, 77};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(guest_read<int32_t>(entries + 24 * i + 0x14), restored[i]) << "row " << i;
  // A record in no slot is left alone.
  put_f32(window, 0x28, 1);
  ctrlui_window_restore(window);
  EXPECT_EQ(f32(window, 0x28), 1.0f);

  // Outside list mode 2 the rows keep their icons; nine windows share eight
  // slots, the ninth taking slot 0.
  set<int32_t>(game(), 0x4bb98, 1);
  guest_write<int32_t>(entries + 0x14, 77);
  ctrlui_window_place(window);
  EXPECT_EQ(guest_read<int32_t>(entries + 0x14), 77);
  std::vector<uint64_t> others;
  for (int i = 0; i < 8; ++i) others.push_back(alloc(0x100));
  for (uint64_t w : others) ctrlui_window_place(w);
  EXPECT_EQ(ctrlui_window_slot(others[6]), 7);
  EXPECT_EQ(ctrlui_window_slot(others[7]), 0);
  EXPECT_EQ(ctrlui_window_slot(window), -1);
}

// Battlers remembered for the party shift move together, or not at all
// while one of them is busy.
TEST_F(CtrlUiBandTest, PartyShiftMovesTheRememberedBattlers) {
  margins(44, 13);
  struct Battler {
    uint64_t record, sprite;
  };
  std::vector<Battler> battlers;
  for (int i = 0; i < 8; ++i) {
    Battler b{alloc(0x840), alloc(0x200)};
    guest_write<uint64_t>(b.record + 0x648, b.sprite);
    guest_write<int32_t>(b.record + 0x63c, 100 + i);
    for (uint64_t f : {0x1c, 0x28, 0x184, 0x190}) put_f32(b.sprite, f, 10.0f * i);
    battlers.push_back(b);
  }
  for (int i = 0; i < 7; ++i) ctrlui_note_window(battlers[i].record);
  ctrlui_note_window(battlers[0].record);  // already there
  EXPECT_EQ(g_ctrlui_band.shift_count, 6) << "a seventh is ignored";

  guest_write<uint8_t>(battlers[3].sprite + 0x178, 1);
  ctrlui_party_shift_apply();
  EXPECT_EQ(g_ctrlui_band.shift_applied, 0) << "postponed while a battler is busy";
  EXPECT_EQ(i32(battlers[0].record, 0x63c), 100);
  guest_write<uint8_t>(battlers[3].sprite + 0x178, 0);
  ctrlui_party_shift_apply();
  EXPECT_EQ(g_ctrlui_band.shift_applied, 73);
  for (int i = 0; i < 8; ++i) {
    const int moved = i < 6 ? 73 : 0;
    EXPECT_EQ(i32(battlers[i].record, 0x63c), 100 + i + moved) << i;
    for (uint64_t f : {0x1c, 0x28, 0x184, 0x190}) EXPECT_EQ(f32(battlers[i].sprite, f), 10.0f * i + moved) << i;
  }
  // Applied once only; the look off takes it back to 0.
  ctrlui_party_shift_apply();
  EXPECT_EQ(i32(battlers[0].record, 0x63c), 173);
  ctrlui_settings_apply(0, 0);
  ctrlui_party_shift_apply();
  EXPECT_EQ(g_ctrlui_band.shift_applied, 0);
  EXPECT_EQ(i32(battlers[0].record, 0x63c), 100);
  EXPECT_EQ(f32(battlers[5].sprite, 0x190), 50.0f);

  // More than 600 frames later the list starts again.
  guest_frame_count = 601;
  ctrlui_note_window(battlers[7].record);
  EXPECT_EQ(g_ctrlui_band.shift_count, 1);
  EXPECT_EQ(g_ctrlui_band.shift_records[0], battlers[7].record);
  guest_frame_count = 1201;
  ctrlui_note_window(battlers[6].record);
  EXPECT_EQ(g_ctrlui_band.shift_count, 2) << "exactly 600 frames keep the list";
  ctrlui_note_window(0);
  EXPECT_EQ(g_ctrlui_band.shift_count, 2);
}

// The target pick finds the item list among the widget's children and
// scrolls the row into view once per new (list, row).
TEST_F(CtrlUiBandTest, TargetPickScrollsTheRowIntoView) {
  const uint64_t vtable_other = alloc(0x40), vtable_items = alloc(0x40);
  guest_write<uint64_t>(vtable_other + 0x30, guest_image_addr(0x3f4278));
  guest_write<uint64_t>(vtable_items + 0x30, guest_image_addr(0x3f583c));
  const uint64_t other = alloc(0x100), control = alloc(0x100), list = alloc(0x100);
  guest_write<uint64_t>(other, vtable_other);
  guest_write<uint64_t>(control, vtable_items);
  const uint64_t node2 = alloc(0x20), node1 = alloc(0x20);
  guest_write<uint64_t>(node1 + 0x10, other);
  guest_write<uint64_t>(node1, node2);
  guest_write<uint64_t>(node2 + 0x10, control);
  guest_write<uint64_t>(list + 0x20, node1);
  // Five items of height 40 at y 0, 40, ..., in a view 100 high.
  const uint64_t array = alloc(5 * 8);
  std::vector<uint64_t> items;
  for (int i = 0; i < 5; ++i) {
    const uint64_t it = alloc(0x100);
    put_f32(it, 0x2c, 40.0f * i);
    put_f32(it, 0x34, 40.0f);
    guest_write<uint64_t>(array + 8 * i, it);
    items.push_back(it);
  }
  guest_write<uint64_t>(control + 0xb0, array);
  guest_write<int32_t>(control + 0xac, 5);
  put_f32(control, 0x34, 100.0f);

  struct Case {
    int row;
    float scroll_before;
    float scroll_after;
    const char* log;
  } cases[] = {
      {0, 0, 0, ""},
      {3, 0, -60, "ctrlui: target pick scroll 0 -> -60 for member 3\n"},
      {3, 0, 0, ""},  // the same pair again: no scroll
      {4, -60, -100, "ctrlui: target pick scroll -60 -> -100 for member 4\n"},
      {1, -100, -40, "ctrlui: target pick scroll -100 -> -40 for member 1\n"},
      {0, 30, 0, "ctrlui: target pick scroll 30 -> 0 for member 0\n"},  // never above 0
  };
  for (const Case& c : cases) {
    put_f32(control, 0x54, c.scroll_before);
    uint64_t picked = 0;
    const std::string log = captured([&] { picked = ctrlui_target_pick(list, c.row); });
    EXPECT_EQ(picked, items[c.row]) << c.row;
    EXPECT_EQ(f32(control, 0x54), c.scroll_after) << c.row;
    EXPECT_EQ(log, c.log) << c.row;
  }
  EXPECT_EQ(ctrlui_target_pick(list, -1), 0u);
  EXPECT_EQ(ctrlui_target_pick(list, 5), 0u);
  guest_write<uint64_t>(node2 + 0x10, other);
  EXPECT_EQ(ctrlui_target_pick(list, 1), 0u) << "no item list among the children";
  EXPECT_EQ(ctrlui_target_pick(0, 1), 0u);
}

TEST_F(CtrlUiBandTest, BattleButtonsKeptHidden) {
  margins(44, 13);
  const uint64_t b = alloc(0x100);
  struct Case {
    const char* what;
    float x, y, w, h;
    int32_t id, kind;
    uint8_t targeting;
    int look;
    int scene;
    int hidden;
  } cases[] = {
      {"the touch pad's bar", 0, 21, 136, 40, 0, 0, 0, 2, 4, 1},
      {"the bar outside battle", 0, 21, 136, 40, 0, 0, 0, 2, 3, 0},
      {"y 8 stays unshifted", 0, 8, 136, 40, 0, 0, 0, 2, 4, 1},
      {"another size", 0, 21, 136, 41, 0, 0, 0, 2, 4, 0},
      {"moved off screen", -1001, 100, 10, 10, 0, 0, 0, 0, 4, 1},
      {"a command button", 0, 246, 10, 10, -3, 0, 0, 2, 4, 1},
      {"a command button with the look off", 0, 246, 10, 10, -3, 0, 0, 0, 4, 0},
      {"id -6", 0, 246, 10, 10, -6, 0, 0, 2, 4, 0},
      {"kind 163 while targeting", 0, 246, 10, 10, 7, 163, 1, 0, 4, 1},
      {"kind 163 otherwise", 0, 246, 10, 10, 7, 163, 0, 0, 4, 0},
  };
  for (const Case& c : cases) {
    put_f32(b, 0x28, c.x);
    put_f32(b, 0x2c, c.y);
    put_f32(b, 0x30, c.w);
    put_f32(b, 0x34, c.h);
    set<int32_t>(b, 0x8, c.id);
    set<int32_t>(b, 0xa8, c.kind);
    set<uint8_t>(game(), 0x4c9cc, c.targeting);
    set<int32_t>(game(), 0x175f8, c.scene);
    ctrlui_settings_apply(c.look, 0);
    EXPECT_EQ(ctrlui_battle_button_hidden(b), c.hidden) << c.what;
    EXPECT_EQ(ctrlui_battle_button_hidden_thunk(b), c.hidden) << c.what;
  }
}

// The sprite top on a built 8-bit sprite: the first row with a visible
// pixel over all parts, alpha-0 colours skipped, broken tables 0.
class SpriteTopTest : public CtrlUiBandTest {
 protected:
  void SetUp() override {
    CtrlUiBandTest::SetUp();
    battler_ = alloc(0x840);
    sprite_ = alloc(0x200);
    set<uint64_t>(game(), 0x4bba0, battler_);
    set<uint64_t>(battler_, 0x648, sprite_);
    // Image 1: 8-bit, stride 16, 16 rows; palette 1 visible, 2 transparent.
    image1_ = alloc(0x60);
    pixels_ = alloc(1028 + 16 * 16);
    set<int32_t>(image1_, 0x10, 2);
    set<uint32_t>(image1_, 0x40, 16);
    set<uint64_t>(image1_, 0x48, pixels_);
    set<uint8_t>(pixels_, 4 + 4 * 1 + 3, 255);
    set<uint8_t>(pixels_, 4 + 4 * 2 + 3, 0);
    images_ = alloc(16);
    set<uint64_t>(images_, 8, image1_);
    // Two cells of image 1: (0, 0) 8 x 8 and (8, 0) 8 x 8.
    cells_ = alloc(20);
    const int16_t cells[2][5] = {{1, 0, 0, 8, 8}, {1, 8, 0, 8, 8}};
    for (int c = 0; c < 2; ++c)
      for (int k = 0; k < 5; ++k) set<int16_t>(cells_, 10 * c + 2 * k, cells[c][k]);
    // Frame 2 uses part list 1: three parts (cell -1, cell 0 at +10, cell 1 at +2).
    refs_ = alloc(3 * 20);
    const int16_t refs[3][2] = {{-1, 0}, {0, 10}, {1, 2}};
    for (int r = 0; r < 3; ++r) {
      set<int16_t>(refs_, 20 * r, refs[r][0]);
      set<int16_t>(refs_, 20 * r + 4, refs[r][1]);
    }
    lists_ = alloc(16);
    set<int16_t>(lists_, 8 + 2, 3);
    set<int32_t>(lists_, 8 + 4, 0);
    frames_ = alloc(48);
    set<int32_t>(frames_, 32 + 4, 1);
    set<int32_t>(sprite_, 0xfc, 2);
    set<uint64_t>(sprite_, 0x138, frames_);
    set<uint64_t>(sprite_, 0x148, lists_);
    set<uint64_t>(sprite_, 0x150, refs_);
    set<uint64_t>(sprite_, 0x130, cells_);
    set<uint64_t>(sprite_, 0x98, images_);
  }
  void pixel(int x, int y, uint8_t index) { set<uint8_t>(pixels_, 1028 + 16 * y + x, index); }
  int top() {
    int row = -7;
    return enh_battler_sprite_top(&row) != 0 ? row : -1;
  }

  uint64_t battler_ = 0, sprite_ = 0, image1_ = 0, pixels_ = 0, images_ = 0, cells_ = 0, refs_ = 0, lists_ = 0,
           frames_ = 0;
};

TEST_F(SpriteTopTest, FirstVisibleRowOverTheParts) {
  EXPECT_EQ(top(), -1) << "no visible pixel";
  pixel(3, 5, 2);  // transparent colour in cell 0
  EXPECT_EQ(top(), -1);
  pixel(4, 6, 1);  // cell 0 row 6 + 10
  EXPECT_EQ(top(), 16);
  pixel(9, 7, 1);  // cell 1 row 7 + 2
  EXPECT_EQ(top(), 9);
  pixel(12, 1, 2);
  EXPECT_EQ(top(), 9) << "alpha 0 skipped";
  // The fallback frame when the current one is negative.
  set<int32_t>(sprite_, 0xfc, -1);
  set<int32_t>(sprite_, 0xf4, 2);
  EXPECT_EQ(top(), 9);
  set<int32_t>(sprite_, 0xf4, 513);
  EXPECT_EQ(top(), -1) << "frame out of range";
  set<int32_t>(sprite_, 0xfc, 2);
  // A cell of another image kind is passed over.
  set<int32_t>(image1_, 0x10, 1);
  EXPECT_EQ(top(), -1);
  set<int32_t>(image1_, 0x10, 2);
  EXPECT_EQ(top(), 9);
}

TEST_F(SpriteTopTest, BrokenTablesGiveNothing) {
  pixel(9, 7, 1);
  ASSERT_EQ(top(), 9);
  struct Case {
    const char* what;
    std::function<void()> brk;
  } cases[] = {
      {"a part count of 17", [&] { set<int16_t>(lists_, 8 + 2, 17); }},
      {"a part list index off the mapped memory", [&] { set<int32_t>(frames_, 32 + 4, 0x7fffffff); }},
      {"cells off the mapped memory", [&] { set<uint64_t>(sprite_, 0x130, 0x1000); }},
      {"a first part far away", [&] { set<int32_t>(lists_, 8 + 4, -0x1000000); }},
      {"no images", [&] { set<uint64_t>(sprite_, 0x98, 0); }},
      {"an unmapped pixel block", [&] { set<uint64_t>(image1_, 0x48, 0x10); }},
      {"no battler", [&] { set<uint64_t>(game(), 0x4bba0, 0); }},
      {"no game", [&] { image_.write<uint64_t>(kGameClassPointer, 0); }},
  };
  for (const Case& c : cases) {
    // Each breakage on the same working sprite.
    c.brk();
    EXPECT_EQ(top(), -1) << c.what;
    SetUp();
    pixel(9, 7, 1);
    ASSERT_EQ(top(), 9) << "rebuilt after " << c.what;
  }
}

}  // namespace

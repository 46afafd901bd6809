// The layout-table work of the text fit on a layout made by the data-set
// builder and system messages read by the game's reader: the command
// window narrowed to its widest label (and its 30-frame hold), the layout-id
// shifts in nested scopes, values the game rewrote, the item lists, fitted
// labels at the renderer's text scale, the patches and the save-info arrow.
#include "enhance/textfit_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "enhance/ctrlui_state.h"
#include "enhance/enh_calls.h"
#include "enhance/enh_frame.h"
#include "enhance/hook_dispatchers.h"
#include "enhance/wide_state.h"
#include "render/layout.h"
#include "runtime/java_state.h"
#include "support/menu_fixture.h"

namespace {

// Puts known global state, a made layout table, a two-letter font and eleven messages in place, so
// the expected numbers below can be worked out by hand: an a is 10 units wide, a b 5. The text
// fit, the wide picture, the controller look and the renderer's layout state are globals that
// outlive a test, so SetUp resets all four once the menu fixture is up.
class TextFitTest : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    textfit_reset_for_tests();
    enh_wide_reset_for_tests();
    ctrlui_reset_for_tests();
    gl_layout_reset_for_tests();
    // The widths below are written into glyphs found by lookup, so the font must be prepared
    // first.
    prepare("ab");
    glyph('a').width = 10;
    glyph('b').width = 5;
    // Entries 0..419, each at its own place; the command rows name the
    // messages 1..10.
    entries_.assign(420, {});
    for (int n = 0; n < 420; ++n) {
      gamedata::LayoutEntry& e = entries_[static_cast<size_t>(n)];
      e.type = 1;
      e.x = static_cast<uint16_t>(n);
      e.y = static_cast<int16_t>(n % 50);
      e.w = 60;
      e.h = 30;
      e.flags = 3;
    }
    // The ten rows sit 30 units apart from y 20 down and keep the height of 30 from the loop
    // above. Their param is the number of the system message that serves as the label.
    for (int i = 0; i < 10; ++i) {
      entries_[51 + i].param = static_cast<int16_t>(i + 1);
      entries_[51 + i].x = 424;
      entries_[51 + i].y = static_cast<int16_t>(20 + 30 * i);
      entries_[51 + i].w = 200;
    }
    use_layout(entries_);
    // Message 1 measures 150, the others less.
    use_messages({"", std::string(15, 'a'), "bb", "ab", "b", "aab", "a", "bbb", "ba", "aa", "b"});
  }
  void TearDown() override {
    // Without these resets a shrink, a hold count or a label scale still switched on would carry
    // over into whatever runs next in the process.
    textfit_reset_for_tests();
    ctrlui_reset_for_tests();
    gl_layout_reset_for_tests();
    MenuTest::TearDown();
  }
  // Returns a reference into guest memory, so a test can change a width between two frames.
  KelFontGlyph& glyph(int32_t code) { return *guest_ptr<KelFontGlyph>(lookup(code)); }
  // A layout record's big-endian field.
  int32_t field(int id, int off) {
    // A record is 14 bytes and the table starts with 2 bytes of its own: id 51 begins at 2 + 14 *
    // 51 = 716. The offsets used are 1 param, 3 x, 5 y, 9 width, 11 height and 13 the flag byte.
    // Values are read as signed 16 bits, so the bytes f8 30 come back as -2000.
    const uint64_t r = gc()->layout_table + 2 + 14 * static_cast<uint64_t>(id);
    return static_cast<int16_t>(guest_read<uint8_t>(r + off) << 8 | guest_read<uint8_t>(r + off + 1));
  }
  void set_field(int id, int off, int32_t v) {
    const uint64_t r = gc()->layout_table + 2 + 14 * static_cast<uint64_t>(id);
    guest_write<uint8_t>(r + off, static_cast<uint8_t>(v >> 8));
    guest_write<uint8_t>(r + off + 1, static_cast<uint8_t>(v));
  }
  int32_t x(int id) { return field(id, 3); }
  int32_t y(int id) { return field(id, 5); }
  int32_t width(int id) { return field(id, 9); }
  int32_t height(int id) { return field(id, 11); }
  int32_t flags(int id) { return guest_read<uint8_t>(gc()->layout_table + 2 + 14 * static_cast<uint64_t>(id) + 13); }
  // The table's bytes as they stand.
  std::vector<uint8_t> table() {
    const auto* p = guest_ptr<const uint8_t>(gc()->layout_table);
    // The length follows entries_, so a test that resizes entries_ has to call use_layout before
    // it takes a snapshot.
    return {p, p + 2 + 14 * entries_.size()};
  }
  // The ten command rows from the first one's rectangle down by `pitch`, and
  // the widget on row 51 at the first rectangle.
  void expect_command_rows(MenuLayoutRect first, int32_t pitch, int32_t flag_byte) {
    for (int i = 0; i < 10; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(x(51 + i), first.x);
      EXPECT_EQ(y(51 + i), first.y + pitch * i);
      EXPECT_EQ(width(51 + i), first.w);
      EXPECT_EQ(height(51 + i), first.h);
      EXPECT_EQ(flags(51 + i), flag_byte);
    }
    // Widget 0 is expected to follow row 51, which needs it to stand on that row's rectangle
    // before the first frame.
    const MenuWidgetEntry& w = menu().widget[0];
    EXPECT_EQ((std::array<int32_t, 4>{w.x, w.y, w.w, w.h}),
              (std::array<int32_t, 4>{first.x, first.y, first.w, first.h}));
  }
  void look(bool on) { ctrlui_settings_apply(on ? 2 : 0, 0); }
  // One frame of the command window, its log kept.
  std::string frame(int margin) {
    // The log is checked as well as the table: an empty string means the frame reported no new
    // label width.
    testing::internal::CaptureStderr();
    textfit_cmd_window_update(margin, ctrlui_active() == 1);
    return testing::internal::GetCapturedStderr();
  }

  std::vector<gamedata::LayoutEntry> entries_;
};

TEST_F(TextFitTest, CommandWindowNarrowsToItsWidestLabel) {
  // The message entries are 8-byte guest addresses, so + 8 is message 1. A wrong font width would
  // upset the numbers below, hence the ASSERT.
  ASSERT_EQ(enh_text_width(guest_read<uint64_t>(gc()->system_messages.entries + 8)), 150);
  // Two widgets on command rows, one moved by the game.
  menu().widget[0] = {51, 424, 20, 200, 30, 0};
  menu().widget[1] = {53, 10, 10, 10, 10, 0};
  look(true);
  // 196 less the label's 150 gives the shrink of 46, and 207 less 46 the row width of 161. The
  // rows move right by the same 46, from 424 to 470, and close up from a pitch of 30 to 25.
  EXPECT_EQ(frame(0), "enh: cmd window label width 150 -> shrink 46 row w 161\n");
  EXPECT_TRUE(textfit_cmd_narrowed());
  EXPECT_EQ(g_textfit.shrink, 46);
  expect_command_rows({470, 14, 161, 25}, 25, 16);
  EXPECT_EQ(menu().widget[1].x, 10) << "a widget off its row stays";
  EXPECT_EQ(frame(0), "") << "the same labels are not measured again";

  // Off: narrowed for 30 more frames, then everything back.
  look(false);
  // The 30th update after the look goes off still shows the narrow rows; the 31st restores place,
  // size and flags together.
  for (int f = 0; f < 30; ++f) frame(0);
  EXPECT_TRUE(textfit_cmd_narrowed());
  EXPECT_EQ(width(51), 161);
  frame(0);
  EXPECT_FALSE(textfit_cmd_narrowed());
  expect_command_rows({424, 20, 200, 30}, 30, 3);
}

TEST_F(TextFitTest, LabelsThatDoNotMeasureKeepTheLastShrink) {
  look(true);
  frame(0);
  ASSERT_EQ(g_textfit.shrink, 46);
  // Row 55 now names a message beyond the table, row 56 an empty one.
  set_field(55, 1, 4000);
  EXPECT_EQ(frame(0), "");
  EXPECT_EQ(g_textfit.shrink, 46);
  set_field(55, 1, 0);
  EXPECT_EQ(frame(0), "");
  EXPECT_EQ(g_textfit.shrink, 46);
  // A label wider than 196 gives no shrink.
  set_field(55, 1, 1);
  glyph('a').width = 14;  // 210
  // With the a at 14, message 1 measures 15 * 14 = 210, past the limit of 196, so the shrink stops
  // at 0 instead of going to -14 and the rows get the full 207. The message numbers change too,
  // because labels that stay the same are not measured again.
  set_field(52, 1, 1);
  EXPECT_EQ(frame(0), "enh: cmd window label width 210 -> shrink 0 row w 207\n");
}

TEST_F(TextFitTest, LayoutIdsShiftInNestedScopes) {
  set_field(0x93, 3, 100);
  set_field(2, 3, 199);
  set_field(1, 3, 199);
  set_field(6, 3, 300);
  set_field(9, 3, 50);
  set_field(36, 3, 423);
  EXPECT_TRUE(enh_layout_id_known(0x93));
  EXPECT_TRUE(enh_layout_id_known(42));
  EXPECT_FALSE(enh_layout_id_known(22));
  EXPECT_FALSE(enh_layout_id_known(50));
  // The result counts the ids handled: 49 with the full table, 25 in the later test whose table
  // count is 40.
  EXPECT_EQ(enh_layout_id_shift(22, 0), 49);
  // Id 0x93 moves left by the whole margin: 100 - 22 = 78.
  EXPECT_EQ(x(0x93), 78);
  EXPECT_EQ(x(51), 424) << "factor 0";
  // The game rewrites a shifted value: it becomes the unshifted one.
  set_field(0x93, 3, 200);
  // The record holds 200 where the last shift left 78, which shows that the game wrote it. So 200
  // becomes the new base and 200 - 22 = 178 follows; working on from the old base would put 78
  // back over the game's value.
  enh_layout_id_shift(22, 0);
  EXPECT_EQ(x(0x93), 178);
  enh_layout_id_shift(0, 0);
  EXPECT_EQ(x(0x93), 200);

  // Narrowed with a shrink of 46: a scope adds the extras.
  look(true);
  frame(0);
  // The frame above ran with margin 0, so the margin that leaving a scope falls back to is set by
  // hand here. The check of id 0x93 after the outer leave depends on it.
  g_textfit.last_x = 22;
  enh_layout_scope(true, 22);
  // The right edge of id 43 stays at 43 + 60 = 89 + 14 = 103 while its left edge moves by the
  // shrink; id 42 grows by the same 46.
  EXPECT_EQ(x(43), 43 + 46);
  EXPECT_EQ(width(43), 60 - 46);
  EXPECT_EQ(width(42), 60 + 46);
  EXPECT_EQ(x(36), 423 + 18);
  EXPECT_EQ(x(0x93), 178);
  EXPECT_EQ(x(1), 199) << "scope 1 leaves the member-info ids";
  // Only the outermost enter and its matching leave change the table, so enters and leaves have to
  // be paired.
  enh_layout_scope(true, 22);  // nested: nothing more
  EXPECT_EQ(x(43), 89);
  enh_layout_scope(false, 22);
  EXPECT_EQ(x(43), 89) << "the inner leave changes nothing";
  enh_layout_scope(false, 22);
  EXPECT_EQ(x(43), 43);
  EXPECT_EQ(width(42), 60);
  EXPECT_EQ(x(0x93), 178) << "scope 0 with the last frame's x";

  // The member-info scope in the main menu (mode 0).
  menu().is_open = 1;
  menu().mode = 0;
  textfit_member_scope(true);
  EXPECT_EQ(x(2), 199 - 14);
  EXPECT_EQ(y(2), 2 + 20);
  EXPECT_EQ(x(1), 199 + 84);
  EXPECT_EQ(y(1), 1 + 10);
  EXPECT_EQ(x(6), 300 + 46);
  EXPECT_EQ(y(6), 6 - 10);
  EXPECT_EQ(x(9), 50);
  EXPECT_EQ(y(9), 9 - 10);
  EXPECT_EQ(x(43), 43) << "only the member-info ids";
  textfit_member_scope(false);
  // SetUp gives entry n the y n % 50, so for these four ids the untouched y equals the id.
  for (int id : {1, 2, 6, 9}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(y(id), id);
  }
  EXPECT_EQ(x(2), 199);
  // Another mode, or a save scene, leaves them.
  menu().mode = 3;
  textfit_member_scope(true);
  EXPECT_EQ(y(2), 2);
  menu().mode = 7;
  gc()->save_scene_open = 1;
  textfit_member_scope(true);
  EXPECT_EQ(y(2), 2);
}

TEST_F(TextFitTest, ATableTooShortIsLeftAlone) {
  // Memory for 100 records is there, but the table's own count says 40. The count has to decide,
  // which puts the ids from 40 up, the command rows among them, out of reach.
  entries_.resize(100);
  use_layout(entries_, 40);  // a count below the ids
  EXPECT_EQ(enh_layout_id_shift(22, 0), 25) << "only the ids below the count";
  look(true);
  EXPECT_EQ(frame(0), "") << "no command rows, nothing measured";
  // -1 means that no shrink has been measured yet, unlike 0, which a label that is too wide gives.
  EXPECT_EQ(g_textfit.shrink, -1);
  gc()->layout_table = 0;
  EXPECT_EQ(enh_layout_id_shift(22, 0), 0);
}

TEST_F(TextFitTest, CommandItemListsFollowTheShrink) {
  // Laid out to the byte offsets asserted below, since the text fit reaches the lists through
  // guest addresses only.
  struct Item {
    uint64_t word = 0x77;
    int32_t id = 5;
    uint8_t pad[0x28 - 12] = {};
    float x = 0, y = 0, w = 0, h = 0;
    uint8_t mid[0xac - 0x38] = {};
    int32_t count = 0;
    uint64_t subs[16] = {};
  };
  static_assert(offsetof(Item, x) == 0x28 && offsetof(Item, count) == 0xac && offsetof(Item, subs) == 0xb0);
  Item list0, list1, sub_a, sub_b;
  list0.x = 10;
  list0.w = 100;
  list1.x = 300;
  list1.w = 120;
  // A sub-item is widened with its list only when the two widths match, here 100 and 100.
  sub_a.w = 100;
  sub_b.w = 90;
  list0.count = 2;
  list0.subs[0] = guest_addr(&sub_a);
  list0.subs[1] = guest_addr(&sub_b);
  textfit_label_record(0, guest_addr(&list0));
  textfit_label_record(1, guest_addr(&list1));
  look(true);
  // The frame also logs the command window's own line, so the list lines are searched for rather
  // than compared whole. List 0 grows by the shrink, 100 + 46; list 1 gives up the same amount on
  // its left side, 300 + 46 and 120 - 46.
  const std::string log = frame(0);
  EXPECT_NE(log.find("enh: item list 0 x 10 w 146\n"), std::string::npos) << log;
  EXPECT_NE(log.find("enh: item list 1 x 346 w 74\n"), std::string::npos) << log;
  EXPECT_EQ(list0.w, 146.0f);
  EXPECT_EQ(sub_a.w, 146.0f);
  EXPECT_EQ(sub_b.w, 90.0f) << "a sub-item of another width stays";
  EXPECT_EQ(list1.x, 346.0f);
  EXPECT_EQ(list1.w, 74.0f);
  // The game moves list 1: it is forgotten.
  list1.x = 0;
  // list1.x no longer holds the 346 the text fit wrote, so the restore on the 31st frame passes
  // list 1 by. Its width stays at 74 instead of going back to 120, while list 0 returns to 100.
  look(false);
  for (int f = 0; f < 31; ++f) frame(0);
  EXPECT_EQ(list0.w, 100.0f);
  EXPECT_EQ(sub_a.w, 100.0f);
  EXPECT_EQ(list1.x, 0.0f);
  EXPECT_EQ(list1.w, 74.0f);
}

// Sites of the fitted labels: the scale in the renderer's layout state.
TEST_F(TextFitTest, LabelsWiderThanTheirSpaceAreScaled) {
  const GlLayoutState& st = gl_layout_state();
  // The sites come in pairs 4 bytes apart: the hook at the first sets the scale for a label, the
  // hook at the second ends it.
  auto at_site = [&](uint64_t site) { EXPECT_TRUE(textfit_hook(ctx(), site)); };
  // DrawMagic: 148 units.
  ctx()->x[1] = text(std::string(14, 'a') + "aab");  // 165: scaled
  at_site(0x40d8a4);
  EXPECT_EQ(st.text_scale_on, 1);
  EXPECT_FLOAT_EQ(st.text_scale_x, 148.0f / 165.0f);
  EXPECT_FLOAT_EQ(st.text_scale_y, 148.0f / 165.0f);
  EXPECT_EQ(st.text_anchor_mode, 0);
  at_site(0x40d8a8);
  EXPECT_EQ(st.text_scale_on, 0) << "ended at the next site";
  ctx()->x[1] = text(std::string(14, 'a') + "bb");  // 150
  at_site(0x40d8a4);
  EXPECT_EQ(st.text_scale_on, 1);
  at_site(0x40d8a8);
  ctx()->x[1] = text(std::string(14, 'a') + "b");  // 145 fits
  at_site(0x40d8a4);
  EXPECT_EQ(st.text_scale_on, 0);

  // A button: its width less x and 2; twice as wide: 0.5 and 0.75.
  struct Button {
    uint8_t head[0x30] = {};
    float width = 0;
    uint8_t mid[0xb4 - 0x34] = {};
    uint8_t plain = 0;
  } button;
  // The space is 62 - 10 - 2 = 50 for a label of 100, hence 0.5 across. The height shrinks less,
  // to 0.75, whereas the milder case above gave both axes the same scale.
  button.width = 62;
  ctx()->x[19] = guest_addr(&button);
  ctx()->x[2] = text(std::string(10, 'a'));  // 100
  ctx()->x[3] = 10;
  struct Anchor {
    uint32_t flags;
    int32_t mode;
  };
  // The alignment flags map to anchor modes: 0 to 0, 4 to 2, and 2 to 1 in the centred case below.
  for (Anchor a : {Anchor{0, 0}, Anchor{4, 2}}) {
    ctx()->x[5] = a.flags;
    at_site(0x3ac788);
    EXPECT_EQ(st.text_scale_on, 1);
    EXPECT_FLOAT_EQ(st.text_scale_x, 0.5f);
    EXPECT_FLOAT_EQ(st.text_scale_y, 0.75f);
    EXPECT_EQ(st.text_anchor_mode, a.mode);
    at_site(0x3ac78c);
  }
  // Centred: the width less 72, plus 68 while the byte at +0xb4 is 0.
  button.width = 162;
  ctx()->x[5] = 2;
  at_site(0x3ac7ec);
  EXPECT_EQ(st.text_scale_on, 0) << "162 - 72 + 68 = 158 holds 100";
  at_site(0x3ac7f0);
  // With the byte set the 68 units are not added, and 162 - 72 = 90 is too little for 100.
  button.plain = 1;
  at_site(0x3ac7ec);
  EXPECT_EQ(st.text_scale_on, 1);
  EXPECT_EQ(st.text_anchor_mode, 1);
  at_site(0x3ac7f0);
  // The first line alone is 200 units wide against a space of 90, so it is the line feed that
  // keeps the scale off.
  ctx()->x[2] = text(std::string(20, 'a') + "\nb");
  at_site(0x3ac7ec);
  EXPECT_EQ(st.text_scale_on, 0) << "a text with a line feed is left alone";

  // DrawLayoutData: only while layout 311 is drawn, 480 - x3.
  ctx()->x[2] = 311;
  textfit_layout_draw(ctx());
  // x2 carries the layout id at the draw and the text at the label site, so the draw hook has to
  // run before the register is reused.
  ctx()->x[2] = text(std::string(30, 'a'));  // 300
  ctx()->x[3] = 200;
  ctx()->x[5] = 0;
  at_site(0x3e8500);
  EXPECT_EQ(st.text_scale_on, 1);
  EXPECT_FLOAT_EQ(st.text_scale_x, 280.0f / 300.0f);
  ctx()->x[2] = 312;
  textfit_layout_draw(ctx());
  EXPECT_EQ(st.text_scale_on, 0) << "the layout draw ends a pending scale";
  ctx()->x[2] = text(std::string(30, 'a'));
  at_site(0x3e8600);
  EXPECT_EQ(st.text_scale_on, 0);

  // The main menu: x25 - 4, only from x25 5 on, centre or left.
  ctx()->x[1] = text("aaaaa");  // 50
  ctx()->x[4] = 4 | 2;
  // 29 - 4 leaves 25 units for a label of 50.
  ctx()->x[25] = 29;
  at_site(0x40a5d8);
  EXPECT_FLOAT_EQ(st.text_scale_x, 0.5f);
  EXPECT_EQ(st.text_anchor_mode, 1);
  at_site(0x40a5dc);
  ctx()->x[4] = 4;
  at_site(0x40a5d8);
  EXPECT_EQ(st.text_anchor_mode, 0) << "only the centre bit counts";
  at_site(0x40a5dc);
  // At 4 no space would be left, and a scale of 0 would make the label vanish.
  ctx()->x[25] = 4;
  at_site(0x40a5d8);
  EXPECT_EQ(st.text_scale_on, 0);
  EXPECT_FALSE(textfit_hook(ctx(), 0x40a5e0)) << "not a site";
}

TEST_F(TextFitTest, ListDrawerLabels) {
  const GlLayoutState& st = gl_layout_state();
  struct Owner {
    uint8_t head[0x14] = {};
    int32_t wide = 0;
  } owner;
  struct Row {
    uint8_t head[0xb1] = {};
    uint8_t focus = 0;
  } row;
  ctx()->x[27] = guest_addr(&owner);
  ctx()->x[20] = guest_addr(&row);
  ctx()->x[2] = text(std::string(10, 'a'));  // 100
  // Float registers 12 and 14 hold the box's x and width, so the box runs from 20 to 120.
  guest_set_float(ctx(), 12, 20.0f);
  guest_set_float(ctx(), 14, 100.0f);
  struct Case {
    const char* name;
    uint32_t flags;
    int32_t x3;
    int32_t wide;
    uint8_t focus;
    float scale;  // 0: none
    int32_t anchor;
  };
  // Left aligned, the space is 120 - 10 - 20 = 90. A positive owner word puts 56 in place of the
  // 10 and leaves 44; the focus byte's 22 comes on top of the 10 and leaves 68. Centred at 70,
  // there are 40 units up to 110, twice that is 80, and the focus byte takes it down to 60.
  const Case kCases[] = {
      {"left: box end less 10 less x3", 0, 20, 0, 0, 90.0f / 100.0f, 0},
      {"left with a positive owner word: less 56", 0, 20, 1, 0, 44.0f / 100.0f, 0},
      {"left with the row's focus byte: less 22", 0, 20, 0, 1, 68.0f / 100.0f, 0},
      {"centred: twice the nearer side", 2, 70, 0, 0, 80.0f / 100.0f, 1},
      {"centred with the focus byte: less 20", 2, 70, 0, 1, 60.0f / 100.0f, 1},
      {"right aligned: no space", 4, 20, 0, 0, 0, 0},
      {"left, short label fits", 0, -200, 0, 0, 0, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The bits of 0xab00 must not disturb the choice of alignment, and the battle case below
    // expects them to be kept.
    ctx()->x[5] = 0xab00 | c.flags;
    // -200 goes in as 0xffffff38 with the upper half of the register clear, so the hook has to
    // read x3 as a signed 32-bit number. The space is then 110 + 200 = 310.
    ctx()->x[3] = static_cast<uint32_t>(c.x3);
    owner.wide = c.wide;
    row.focus = c.focus;
    EXPECT_TRUE(textfit_hook(ctx(), 0x3f4ed0));
    EXPECT_EQ(st.text_scale_on, c.scale > 0 ? 1 : 0);
    if (c.scale > 0) {
      EXPECT_FLOAT_EQ(st.text_scale_x, c.scale);
      EXPECT_EQ(st.text_anchor_mode, c.anchor);
    }
    EXPECT_TRUE(textfit_hook(ctx(), 0x3f4ed4));
  }
  // A centred label in a band target column of the battle: moved to the
  // box's x + 38 and left aligned with bit 0.
  look(true);
  gc()->scene = 4;
  // The last case left the owner word and the focus byte at 0, so the plain margin of 10 applies.
  // The label moves from 170 to 124 + 38 = 162 and has 224 - 10 - 162 = 52 units for its 100.
  guest_set_float(ctx(), 12, 124.0f);
  ctx()->x[5] = 0xab00 | 2;
  ctx()->x[3] = 170;
  textfit_hook(ctx(), 0x3f4edc);
  EXPECT_EQ(guest_int(ctx(), 3), 162);
  EXPECT_EQ(ctx()->x[5], 0xab01u);
  EXPECT_FLOAT_EQ(st.text_scale_x, (124.0f + 100.0f - 10.0f - 162.0f) / 100.0f);
  textfit_hook(ctx(), 0x3f4ee0);
  gc()->scene = 3;
  ctx()->x[5] = 0xab00 | 2;
  ctx()->x[3] = 170;
  textfit_hook(ctx(), 0x3f4edc);
  EXPECT_EQ(guest_int(ctx(), 3), 170) << "outside battle";
}

TEST_F(TextFitTest, SaveScreenLayoutPatch) {
  set_field(290, 5, 40);
  set_field(295, 3, 10);
  set_field(296, 3, 20);
  const std::vector<uint8_t> before = table();
  textfit_save_layout(true);
  struct Want {
    int id, x, y;
  };
  const Want kWant[] = {{288, 32, 75},  {289, 289, 289 % 50}, {290, 290, 21},      {291, 132, 75}, {294, 140, 93},
                        {295, 304, 93}, {301, 595, 93},       {297, 488, 75},      {298, 36, 93},  {299, 226, 93},
                        {300, 204, 93}, {307, 307, -2000},    {310, 310, -2000},   {311, 280, 75}, {312, 580, 75},
                        {296, 274, 93}, {306, 560, 93},       {292, 292, 292 % 50}};
  // Rows 289 and 292 are listed to show that neighbours of patched rows keep their place. The y of
  // -2000 on 307 and 310 lies far above the picture.
  for (const Want& w : kWant) {
    SCOPED_TRACE(w.id);
    EXPECT_EQ(x(w.id), w.x);
    EXPECT_EQ(y(w.id), w.y);
  }
  // A second call must neither patch on top of the patch nor save the patched bytes as the ones to
  // put back; the comparison with the first snapshot covers the latter.
  textfit_save_layout(true);
  EXPECT_EQ(x(295), 304) << "applied once";
  textfit_save_layout(false);
  EXPECT_EQ(table(), before) << "put back";
  // Fewer than 314 records: nothing.
  entries_.resize(313);
  use_layout(entries_);
  const std::vector<uint8_t> short_table = table();
  // 313 records still hold ids 0 to 312, so the rows checked above all exist. The patch is refused
  // as a whole, not applied to the part that fits.
  textfit_save_layout(true);
  EXPECT_EQ(table(), short_table);
}

TEST_F(TextFitTest, SaveInfoAndMenuRowPatchesPerLanguage) {
  const std::vector<uint8_t> before = table();
  menu().is_open = 1;
  menu().mode = 15;
  textfit_save_info_layout();
  EXPECT_EQ(table(), before) << "only with the look";
  look(true);
  struct Case {
    int language, x;
  };
  // The language changes the x of row 349 alone. Each round ends with the patch taken off, so the
  // next one starts from the game's own bytes.
  for (Case c : {Case{0, 196}, Case{2, 202}, Case{1, 216}, Case{5, 216}}) {
    SCOPED_TRACE(c.language);
    java_language_store(c.language);
    textfit_save_info_layout();
    EXPECT_EQ(x(349), c.x);
    EXPECT_EQ(y(349), 145);
    EXPECT_EQ(x(351), 220);
    EXPECT_EQ(y(351), 58);
    EXPECT_EQ(x(352), 268);
    EXPECT_EQ(y(352), 42);
    EXPECT_EQ(x(353), 268);
    EXPECT_EQ(y(353), 76);
    menu().mode = 0;
    textfit_save_info_layout();
    EXPECT_EQ(table(), before) << "put back";
    menu().mode = 15;
  }
  java_language_store(1);
  // The config menu's first page: row 410 65 units lower.
  menu().mode = 8;
  menu().config_page = 0;
  textfit_menu_row_patch();
  // The height becomes -35, so it has to be read back as a signed value.
  EXPECT_EQ(height(410), 30 - 65);
  // The game rewrites the record: its bytes are saved anew and patched.
  set_field(410, 11, 100);
  // The row is still patched when the game writes 100, so the new bytes must replace the saved
  // ones first: 100 - 65 = 35. Keeping the first copy would bring back 30 on the other page.
  textfit_menu_row_patch();
  EXPECT_EQ(height(410), 35);
  menu().config_page = 1;
  textfit_menu_row_patch();
  EXPECT_EQ(height(410), 100) << "the game's rewritten value comes back";
}

TEST_F(TextFitTest, SaveInfoArrowMovesOnlyOnTheConfirmPage) {
  // Float register 1 carries the arrow's y into the hook and the result out again.
  auto arrow = [&](float y) {
    guest_set_float(ctx(), 1, y);
    saveinfo_hook(ctx(), 0x3f6460);
    return guest_float(ctx(), 1);
  };
  EXPECT_EQ(arrow(300), 300.0f);
  // The hook at this address starts the confirm page and the one at 0x3ee8c0 ends it; in between
  // the arrow sits 8 units lower.
  saveinfo_hook(ctx(), 0x3ee8bc);
  // The capture spans both calls below to show that only the first move is logged.
  testing::internal::CaptureStderr();
  EXPECT_EQ(arrow(300), 308.0f);
  EXPECT_EQ(arrow(200), 208.0f);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "saveinfo: confirm-page down arrow y 300 -> 308\n");
  EXPECT_EQ(saveinfo_arrow_y(10), 18.0f);
  saveinfo_hook(ctx(), 0x3ee8c0);
  EXPECT_EQ(arrow(300), 300.0f);
  EXPECT_EQ(saveinfo_arrow_y(10), 10.0f);
}

}  // namespace

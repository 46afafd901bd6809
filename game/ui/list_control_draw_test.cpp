// The grid list's drawing at the renderer's frame lists, each part compared
// with the drawing calls it stands for: the frame, the cells' windows and
// styles, the entries' icons, texts (white or grey) and counts, the header
// row, the scissor rectangles, the cursor, the blinking arrows, the font
// size; and the hook sites of the draw.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "game/core/draw/strings.guest.h"
#include "game/core/draw/text.guest.h"
#include "game/core/draw/windows.guest.h"
#include "game/engine/text/font.guest.h"
#include "game/ui/list_fixture.h"

namespace {

class ListDrawTest : public ListTest {
 protected:
  void SetUp() override {
    ListTest::SetUp();
    cell(0, 0, 8, 40, 16, 16);  // the hand cursor
    // The arrows 4 to 7 and the entry icons 12 and 13, each its own size and place.
    const int icons[] = {4, 5, 6, 7, 12, 13};
    for (int k = 0; k < static_cast<int>(std::size(icons)); ++k)
      cell(icons[k], static_cast<int16_t>(k % 2), static_cast<int16_t>(4 * k), static_cast<int16_t>(2 * k),
           static_cast<int16_t>(10 + k), static_cast<int16_t>(12 + k));
    gc()->frame_counter = 21;
    for (const char* s : {"Potion", "Ether", "Title", "x", "12", "1", "3", "Two\nlines"}) prepare(s);
  }

  Vertices draw_list(uint64_t l) {
    return vertices([&] { call(JobsMenuListControl_Draw, {l, self()}); });
  }
  // The clip rectangles of the draws of the last drawing, in order.
  static std::vector<std::array<int, 4>> clips() {
    std::vector<std::array<int, 4>> out;
    for (const DrawRecord& d : gl_frame.draws) out.push_back({d.clip_x, d.clip_y, d.clip_w, d.clip_h});
    return out;
  }
  void border(int32_t x, int32_t y, int32_t w, int32_t h, int32_t style, bool flag = true) {
    call_stack(GameClass_DrawBorderWindow, {game(), self(), word(x), word(y), word(w), word(h), 160, word(style)},
               {0, flag ? 1u : 0u});
  }
  void colour(uint32_t c) { call(GameClass_SetColor, {game(), self(), c}); }
  void string(const char* s, int32_t x, int32_t y, int32_t align) {
    call(GameClass_DrawString, {game(), self(), text(s), word(x), word(y), word(align)});
  }
  void icon(int32_t n, float x, float y, int32_t anchor, int32_t alpha) {
    call(GameClass_DrawIcon, {game(), self(), word(n), word(anchor), 0, word(alpha), 0xFFFFFF00u}, {x, y});
  }
  int32_t icon_width(int32_t n) {
    int32_t w = 0, h = 0;
    call(GameClass_GetIconSize, {game(), word(n), guest_addr(&w), guest_addr(&h)});
    return w;
  }
  void cursor(int32_t x, int32_t y, int32_t t) { call(GameClass_DrawMoveCursor, {game(), word(x), word(y), word(t)}); }
};

// ---- Frame and cells ----------------------------------------------------------------------

// Create(0): the grid still draws rows x columns empty windows of style 0,
// behind the frame of the list's type, clipped to the view inset by 2.
TEST_F(ListDrawTest, EmptyGridDrawsEveryCellInItsFrame) {
  struct Case {
    const char* name;
    int32_t frame_type;
    std::function<void()> frame;
  };
  const Case cases[] = {
      {"window", 1,
       [this] {
         call(GameClass_DrawWindow, {game(), self(), 0, 0, 130, 70, 160});
       }},
      {"window frame", 2,
       [this] {
         call_stack(GameClass_DrawWindowFrame, {game(), self(), 20, 0, 0, 130, 70, 160}, {0xFFFFFF00u});
       }},
      {"none", 3, [] {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint64_t l = new_list(0, 2, 3, 40, 30, 10, 20, 130, 70);
    ASSERT_NE(list(l)->items, 0u);
    list(l)->frame_type = c.frame_type;
    gl_frame_clear_lists();
    c.frame();
    const size_t frame_draws = gl_frame.draws.size();
    const Vertices want = reference([&] {
      c.frame();
      for (int32_t y : {2, 32})
        for (int32_t x : {2, 42, 82}) border(x, y, 40, 30, 0);
    });
    EXPECT_EQ(draw_list(l), want);
    const std::vector<std::array<int, 4>> clip = clips();
    ASSERT_GT(clip.size(), frame_draws);
    for (size_t k = frame_draws; k < clip.size(); ++k)
      EXPECT_EQ(clip[k], (std::array<int, 4>{12, 22, 126, 66})) << "draw " << k;
    EXPECT_FALSE(gl_context.scissor_test) << "the scissor reset";
    delete_list(l);
  }
}

// One entry in the first of two cells: its window's style, icon, text in
// white or grey, count; the second cell past the entries is an empty
// window of style 0.
TEST_F(ListDrawTest, EntryLooks) {
  struct Case {
    const char* name;
    bool enabled;
    int32_t icon;
    const char* message;
    int32_t count;
    int32_t mode, selected, touch_down;
    uint8_t confirm, tracking, dragging, highlight, multi;
    int32_t style;
  };
  const Case cases[] = {
      {"white text", true, -1, "Potion", -1, 0, -1, -1, 0, 0, 0, 1, 0, 0},
      {"grey text", false, -1, "Potion", -1, 0, -1, -1, 0, 0, 0, 1, 0, 0},
      {"icon and text: 8 more", true, 12, "Ether", -1, 0, -1, -1, 0, 0, 0, 1, 0, 0},
      {"icon alone", true, 13, nullptr, -1, 0, -1, -1, 0, 0, 0, 1, 0, 0},
      {"count 12", true, -1, "Potion", 12, 0, -1, -1, 0, 0, 0, 1, 0, 0},
      {"count 1 without text", false, -1, nullptr, 1, 0, -1, -1, 0, 0, 0, 1, 0, 0},
      {"count 0: no number", true, -1, "Potion", 0, 0, -1, -1, 0, 0, 0, 1, 0, 0},
      {"wrapped text", true, -1, "Two\nlines", -1, 0, -1, -1, 0, 0, 0, 1, 1, 0},
      {"selected: the highlight", true, -1, "x", -1, 0, 0, -1, 0, 0, 0, 1, 0, 1},
      {"selected without highlight", true, -1, "x", -1, 0, 0, -1, 0, 0, 0, 0, 0, 0},
      {"selected and armed", true, -1, "x", -1, 0, 0, -1, 1, 1, 0, 1, 0, 2},
      {"pressed without highlight", true, -1, "x", -1, 0, 0, -1, 0, 1, 0, 0, 0, 2},
      {"dragged without highlight", true, -1, "x", -1, 0, 0, -1, 0, 1, 1, 0, 0, 0},
      {"mode 2: the touched entry", true, -1, "x", -1, 2, -1, 0, 0, 0, 0, 1, 0, 1},
      {"mode 2: the selected one is not current", true, -1, "x", -1, 2, 0, 1, 0, 0, 0, 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint64_t l = new_list(1, 1, 2, 100, 40, 0, 0, 204, 44);
    list(l)->frame_type = 0;
    list(l)->text_offset_x = 6.5f;
    list(l)->text_offset_y = 20.7f;
    list(l)->text_align = 17;
    set_entry(l, 0, c.enabled, c.icon, c.message, c.count);
    item(l)->select_mode = c.mode;
    list(l)->selected_index = c.selected;
    list(l)->touch_down_index = c.touch_down;
    list(l)->confirm_armed = c.confirm;
    list(l)->tracking = c.tracking;
    list(l)->drag_started = c.dragging;
    list(l)->highlight_selected = c.highlight;
    list(l)->multi_line_text = c.multi;
    const uint32_t text_colour = c.enabled ? 0xFFFFFFFFu : 0x808080FFu;
    colour(0x10203040u);
    const Vertices want = reference([&] {
      border(2, 2, 100, 40, c.style, c.highlight != 0);
      int32_t x = 8;  // (int)(6.5 + 2)
      if (c.icon >= 0) {
        icon(c.icon, 8, 22.7f, 17, 255);
        x += icon_width(c.icon) + (c.message != nullptr ? 8 : 0);
      }
      colour(text_colour);
      if (c.message != nullptr) {
        if (c.multi != 0)
          call(GameClass_DrawStringMultiLine, {game(), self(), text(c.message), word(x), 22, 17, word(-1)});
        else
          string(c.message, x, 22, 17);
      }
      if (c.count >= 1) string(std::to_string(c.count).c_str(), 70, 22, 20);
      border(102, 2, 100, 40, 0, c.highlight != 0);
    });
    colour(0x10203040u);
    EXPECT_EQ(draw_list(l), want);
    delete_list(l);
  }
}

// A header row over 3 columns: entry 0 centred across the row in the
// current colour; entries 1 and 2 never drawn; the rest as usual.
TEST_F(ListDrawTest, HeaderRowSpansTheColumns) {
  const uint64_t l = new_list(5, 2, 3, 40, 30, 0, 0, 124, 64);
  list(l)->header_row = 1;
  list(l)->frame_type = 0;
  list(l)->text_align = 0;
  set_entry(l, 0, false, 12, "Title", 7);
  set_entry(l, 1, true, -1, "Potion");
  set_entry(l, 2, true, -1, "Ether");
  set_entry(l, 3, true, -1, "x");
  colour(0x336699FFu);
  const Vertices want = reference([&] {
    border(2, 2, 120, 30, 0);
    string("Title", 62, 17, 18);
    border(2, 32, 40, 30, 0);
    colour(0xFFFFFFFFu);
    string("x", 2, 32, 0);
    border(42, 32, 40, 30, 0);
    colour(0x808080FFu);
    border(82, 32, 40, 30, 0);
  });
  colour(0x336699FFu);
  EXPECT_EQ(draw_list(l), want);
  delete_list(l);
}

// Scrolled: only the rows and columns that reach into the inset view, at
// the truncated offsets; the arrows where content is hidden.
TEST_F(ListDrawTest, ScrolledCellsAndArrows) {
  const uint64_t l = new_list(0, 5, 3, 50, 30, 0, 0, 80, 60);  // range (-70, -94)
  list(l)->frame_type = 0;
  item(l)->scroll_offset = {-10.5f, -45.7f};
  const Vertices want = reference([&] {
    for (int32_t y : {-13, 16, 46})
      for (int32_t x : {-8, 41}) border(x, y, 50, 30, 0);
    icon(6, 40, 0, 10, 160);
    icon(4, 40, 60, 34, 160);
  });
  EXPECT_EQ(draw_list(l), want);
  // At the top only the down arrow; at the bottom only the up arrow.
  struct Case {
    float y;
    bool up, down;
  };
  for (const Case c : {Case{0, false, true}, Case{-93.5f, true, true}, Case{-94, true, false}}) {
    SCOPED_TRACE(c.y);
    item(l)->scroll_offset = {0, c.y};
    list(l)->show_scroll_arrows = 0;
    const Vertices cells = draw_list(l);
    list(l)->show_scroll_arrows = 1;
    Vertices with = cells;
    const Vertices up = vertices([&] { icon(6, 40, 0, 10, 160); });
    const Vertices down = vertices([&] { icon(4, 40, 60, 34, 160); });
    if (c.up) with.insert(with.end(), up.begin(), up.end());
    if (c.down) with.insert(with.end(), down.begin(), down.end());
    EXPECT_EQ(draw_list(l), with);
  }
  delete_list(l);
}

// The arrows alternate between their two icons every 8 logic steps, by the
// step counter that Update copies.
TEST_F(ListDrawTest, ArrowsBlinkByLogicSteps) {
  const uint64_t l = new_list(0, 5, 1, 50, 30, 0, 0, 50, 60);
  list(l)->frame_type = 0;
  list(l)->row_count = 5;
  item(l)->scroll_offset = {0, -30};
  struct Case {
    uint32_t steps;
    int32_t phase;
  };
  for (const Case c : {Case{0, 0}, Case{7, 0}, Case{8, 1}, Case{15, 1}, Case{16, 0}, Case{1001, 1}}) {
    SCOPED_TRACE(c.steps);
    gc()->main_func_count = c.steps;
    gc()->frame_counter = 3;  // the frame counter is not the clock here
    call(JobsMenuListControl_Update, {l});
    EXPECT_EQ(list(l)->step_count, static_cast<int32_t>(c.steps));
    const Vertices want = reference([&] {
      border(2, -28, 50, 30, 0);
      border(2, 2, 50, 30, 0);
      border(2, 32, 50, 30, 0);
      icon(6 + c.phase, 25, 0, 10, 160);
      icon(4 + c.phase, 25, 60, 34, 160);
    });
    EXPECT_EQ(draw_list(l), want);
  }
  delete_list(l);
}

// The list's text size while the entries are drawn, the font's own size
// restored afterwards; below 1 the current size serves.
TEST_F(ListDrawTest, TextSizeIsRestored) {
  for (int32_t size : {30, 0}) {
    SCOPED_TRACE(size);
    set_size(30);
    prepare("Potion");
    set_size(20);
    const uint64_t l = new_list(1, 1, 1, 100, 40, 0, 0, 104, 44);
    list(l)->frame_type = 0;
    list(l)->text_size = size;
    set_entry(l, 0, true, -1, "Potion");
    const Vertices want = reference([&] {
      border(2, 2, 100, 40, 0);
      if (size > 0) set_size(size);
      colour(0xFFFFFFFFu);
      string("Potion", 2, 2, 18);
      set_size(20);
    });
    EXPECT_EQ(draw_list(l), want);
    EXPECT_EQ(f().current_size, 20.0f);
    delete_list(l);
  }
  // Without a font nothing is resized.
  const uint64_t l = new_list(0, 1, 1, 100, 40, 0, 0, 104, 44);
  list(l)->text_size = 30;
  g().font = 0;
  draw_list(l);
  g().font = font_;
  EXPECT_EQ(f().current_size, 20.0f);
  delete_list(l);
}

// The cursor beside the selected entry, clipped from 32 units left of the
// view; at row and column -1 when the selected entry was not drawn.
TEST_F(ListDrawTest, CursorBesideTheSelectedEntry) {
  struct Case {
    const char* name;
    int32_t selected;
    float scroll_y;
    int32_t x, y;
  };
  const Case cases[] = {
      {"entry 3: row 1, column 1", 3, 0, 40, 29},
      {"scrolled", 3, -7.5f, 40, 21},
      {"not drawn", 9, 0, -40, -31},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint64_t l = new_list(10, 5, 2, 40, 30, 100, 50, 84, 64);
    list(l)->frame_type = 0;
    list(l)->show_cursor = 1;
    list(l)->show_scroll_arrows = 0;
    list(l)->selected_index = c.selected;
    list(l)->update_count = 5;
    item(l)->scroll_offset.y = c.scroll_y;
    const Vertices all = draw_list(l);
    const std::vector<std::array<int, 4>> clip = clips();
    list(l)->show_cursor = 0;
    Vertices want = draw_list(l);
    const Vertices hand = reference([&] { cursor(c.x, c.y, 5); });
    want.insert(want.end(), hand.begin(), hand.end());
    EXPECT_EQ(all, want);
    EXPECT_EQ(clip.back(), (std::array<int, 4>{68, 50, 80, 64})) << "the cursor's scissor";
    EXPECT_EQ(clip.front(), (std::array<int, 4>{102, 52, 80, 60})) << "the cells' scissor";
    EXPECT_FALSE(gl_context.scissor_test);
    delete_list(l);
  }
}

// ---- Hook sites ---------------------------------------------------------------------------

struct Seen {
  uint64_t site;
  uint64_t x0, x1, x2, x3, x5, x8, x20, x24, x27;
  float s0, s12, s14;
};
std::vector<Seen> seen;
std::function<void(GuestContext*, uint64_t)> on_site;

int record_site(GuestContext* c, uint64_t site) {
  if (site < 0x3f4980 || site > 0x3f5344) return 0;  // the drawing helpers' own sites
  seen.push_back({site, c->x[0], c->x[1], c->x[2], c->x[3], c->x[5], c->x[8], c->x[20], c->x[24], c->x[27],
                  guest_float(c, 0), guest_float(c, 12), guest_float(c, 14)});
  if (on_site) on_site(c, site);
  return 1;  // ignored everywhere in the list's draw
}

class ListDrawHookTest : public ListDrawTest {
 protected:
  void SetUp() override {
    ListDrawTest::SetUp();
    seen.clear();
    on_site = nullptr;
    guest_hook_install(GuestHook::kCtrlUi, record_site);
    guest_hook_install(GuestHook::kEnhText, record_site);
  }
  void TearDown() override {
    on_site = nullptr;
    guest_hook_switch_set(kHookSwitchCtrlUi, false);
    guest_hook_switch_set(kHookSwitchEnhance, false);
    ListDrawTest::TearDown();
  }
  static std::vector<uint64_t> sites() {
    std::vector<uint64_t> out;
    for (const Seen& s : seen) out.push_back(s.site);
    return out;
  }
};

// The sites in the order of the draw, each behind its switch, with the
// registers the host reads there.
TEST_F(ListDrawHookTest, SitesAndTheirRegisters) {
  const uint64_t l = new_list(3, 2, 2, 60, 30, 0, 0, 124, 40);  // one row hidden below
  list(l)->frame_type = 0;
  list(l)->text_offset_x = 4;
  set_entry(l, 0, true, -1, "Potion", 3);
  set_entry(l, 1, true, -1, "Two\nlines");
  list(l)->multi_line_text = 0;
  item(l)->scroll_offset.y = -5;
  draw_list(l);
  EXPECT_TRUE(seen.empty()) << "both switches off";
  guest_hook_switch_set(kHookSwitchCtrlUi, true);
  guest_hook_switch_set(kHookSwitchEnhance, true);
  draw_list(l);
  const std::vector<uint64_t> want = {0x3f4980,                      // entry
                                      0x3f4d6c, 0x3f4ed0, 0x3f4ed4,  // entry 0: one line, then the count
                                      0x3f4d6c, 0x3f4ed0, 0x3f4ed4,  // entry 1
                                      0x3f4d6c, 0x3f4ed4,            // entry 2 without text
                                      0x3f4c08,                      // the empty cell
                                      0x3f4f8c,                      // the cursor decision
                                      0x3f50b8, 0x3f5118};           // the two arrows
  EXPECT_EQ(sites(), want);
  ASSERT_EQ(seen.size(), want.size());
  EXPECT_EQ(seen[0].x0, l);
  EXPECT_EQ(seen[0].x1, self());
  EXPECT_EQ(seen[1].x20, l);
  EXPECT_EQ(seen[1].x2, 2u) << "the cell's x";
  EXPECT_EQ(seen[4].x2, 62u);
  EXPECT_EQ(seen[9].x2, 62u);
  EXPECT_EQ(seen[9].x20, l);
  // The text sites: the text, its x and alignment, the cell's x and width,
  // the list and the entry.
  const Seen& t = seen[5];
  EXPECT_EQ(std::string(guest_ptr<const char>(t.x2)), "Two\nlines");
  EXPECT_EQ(t.x3, 66u);
  EXPECT_EQ(t.x5 & 0xff, 18u);
  EXPECT_EQ(t.s12, 62.0f);
  EXPECT_EQ(t.s14, 60.0f);
  EXPECT_EQ(t.x20, l);
  EXPECT_EQ(t.x27, guest_addr(entry(l, 1)));
  EXPECT_EQ(seen[2].x27, guest_addr(entry(l, 0)));
  EXPECT_EQ(seen[10].x8 & 0xff, 0u) << "the cursor flag starts as showCursor";
  EXPECT_EQ(seen[10].x24, static_cast<uint32_t>(-1)) << "no entry selected";
  EXPECT_EQ(seen[11].s0, 62.0f);
  EXPECT_EQ(seen[11].x2, 6u);
  EXPECT_EQ(seen[12].x2, 4u);
  // Wrapped texts: before and after the call, then the common site.
  list(l)->multi_line_text = 1;
  seen.clear();
  draw_list(l);
  const std::vector<uint64_t> wrapped = {0x3f4980, 0x3f4d6c, 0x3f4edc, 0x3f4ee0, 0x3f4ed4, 0x3f4d6c, 0x3f4edc, 0x3f4ee0,
                                         0x3f4ed4, 0x3f4d6c, 0x3f4ed4, 0x3f4c08, 0x3f4f8c, 0x3f50b8, 0x3f5118};
  EXPECT_EQ(sites(), wrapped);
  delete_list(l);
}

// The controller look's uses: the cursor forced onto a row and column, a
// cell moved off screen, an arrow moved and changed, the text moved.
TEST_F(ListDrawHookTest, HooksChangeWhatIsDrawn) {
  const uint64_t l = new_list(3, 2, 2, 60, 30, 0, 0, 124, 40);
  list(l)->frame_type = 0;
  set_entry(l, 1, true, -1, "Potion");
  item(l)->scroll_offset.y = -5;
  // Entries 0 to 2 and the empty cell, the cursor when shown, the arrows.
  const auto picture = [&](int32_t text_x, int32_t empty_x, bool hand, int32_t up_icon, float up_x) {
    return reference([&] {
      border(2, -3, 60, 30, 0);
      colour(0x808080FFu);
      border(62, -3, 60, 30, 0);
      colour(0xFFFFFFFFu);
      string("Potion", text_x, -3, 18);
      border(2, 27, 60, 30, 0);
      colour(0x808080FFu);
      border(empty_x, 27, 60, 30, 0);
      if (hand) cursor(0, 24, 0);  // row 1 (top 25), column 0
      icon(up_icon, up_x, 0, 10, 160);
      icon(4, 62, 40, 34, 160);
    });
  };
  struct Case {
    const char* name;
    std::function<void(GuestContext*, uint64_t)> hook;
    std::function<Vertices()> want;
  };
  const Case cases[] = {
      {"nothing changed", [](GuestContext*, uint64_t) {}, [&] { return picture(62, 62, false, 6, 62); }},
      {"the cursor forced onto row 1, column 0",
       [](GuestContext* c, uint64_t site) {
         if (site != 0x3f4f8c) return;
         c->x[8] = 1;
         c->x[24] = 1;
         guest_write<int32_t>(c->sp + 0x40, 0);
       },
       [&] { return picture(62, 62, true, 6, 62); }},
      {"the empty cell off screen",
       [](GuestContext* c, uint64_t site) {
         if (site == 0x3f4c08) c->x[2] = static_cast<uint32_t>(-2000);
       },
       [&] { return picture(62, -2000, false, 6, 62); }},
      {"the up arrow moved and its icon changed",
       [](GuestContext* c, uint64_t site) {
         if (site != 0x3f50b8) return;
         guest_set_float(c, 0, 100);
         c->x[2] = 12;
       },
       [&] { return picture(62, 62, false, 12, 100); }},
      {"the text moved",
       [](GuestContext* c, uint64_t site) {
         if (site == 0x3f4ed0) c->x[3] = 90;
       },
       [&] { return picture(90, 62, false, 6, 62); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Vertices want = c.want();
    guest_hook_switch_set(kHookSwitchCtrlUi, false);
    guest_hook_switch_set(kHookSwitchEnhance, false);
    on_site = c.hook;
    EXPECT_EQ(draw_list(l), picture(62, 62, false, 6, 62)) << "switched off";
    guest_hook_switch_set(kHookSwitchCtrlUi, true);
    guest_hook_switch_set(kHookSwitchEnhance, true);
    EXPECT_EQ(draw_list(l), want);
    on_site = nullptr;
  }
  delete_list(l);
}

// Cells of width and height 0: every cell lies at the view's corner and
// its window is empty; the texts are drawn there, and nothing runs away.
TEST_F(ListDrawTest, EmptyCellsStayDefined) {
  const uint64_t l = new_list(4, 2, 2, 0, 0, 0, 0, 100, 60);
  list(l)->frame_type = 0;
  for (int32_t i = 0; i < 4; ++i) set_entry(l, i, i % 2 == 0, -1, "x");
  const Vertices want = reference([&] {
    for (int32_t i = 0; i < 4; ++i) {
      colour(i % 2 == 0 ? 0xFFFFFFFFu : 0x808080FFu);
      string("x", 2, 2, 18);
    }
  });
  EXPECT_EQ(draw_list(l), want);
  delete_list(l);
}

// A list with a vast number of rows draws the same cells as a short one:
// only the visible rows are visited.
TEST_F(ListDrawTest, ManyRowsDrawOnlyTheVisibleOnes) {
  const uint64_t shorter = new_list(0, 40, 4, 40, 30, 0, 0, 124, 94);
  const uint64_t vast = new_list(0, 0x7fffffff, 0x7fffffff, 40, 30, 0, 0, 124, 94);
  for (uint64_t l : {shorter, vast}) {
    list(l)->frame_type = 0;
    list(l)->show_scroll_arrows = 0;
    item(l)->scroll_offset = {0, -301.5f};
  }
  // Rows 10 to 13 of columns 0 to 3.
  const Vertices want = reference([&] {
    for (int32_t y : {1, 30, 60, 90})
      for (int32_t x : {2, 42, 82, 122}) border(x, y, 40, 30, 0);
  });
  EXPECT_EQ(draw_list(shorter), want);
  EXPECT_EQ(draw_list(vast), want);
  delete_list(shorter);
  delete_list(vast);
}

}  // namespace

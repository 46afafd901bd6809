// The scroll bar and the slider: construction, thumb drags, paging and
// stepping beside the thumb, the target's offset, the slider's report, and
// their drawing with its hook sites.
#include <cmath>
#include <limits>
#include <vector>

#include "game/core/draw/chara_model.guest.h"
#include "game/core/draw/scroll_bar.guest.h"
#include "game/core/draw/windows.guest.h"
#include "game/engine/graphics/shapes.guest.h"
#include "game/ui/scroll_bar.guest.h"
#include "game/ui/ui_provider.h"
#include "game/ui/widget_fixture.h"

namespace {

class BarTest : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    // The bar image: caps of 10 at both ends, thumb ends of 4.
    for (int n = 12; n <= 16; ++n) cell(n, 1, 0, 0, 24, 10);
    for (int n = 17; n <= 19; ++n) cell(n, 1, 0, 0, 20, 4);
  }
  uint64_t new_scroll_bar(uint64_t target, int32_t total, int32_t page, int32_t h = 200) {
    const uint64_t b = call(operator_new, {sizeof(JobsMenuScrollBar)});
    call(JobsMenuScrollBar_ctor, {b, target, word(total), word(page), 602, 64, 26, word(h)});
    return b;
  }
  uint64_t new_slider(int32_t range, int32_t thumb, int32_t w = 200, int32_t h = 30) {
    const uint64_t b = call(operator_new, {sizeof(JobsMenuHolizontalBar)});
    call(JobsMenuHolizontalBar_ctor, {b, word(range), word(thumb), 100, 50, word(w), word(h)});
    return b;
  }
  // A touch operation with point (x, y).
  void touch(GuestFn fn, uint64_t b, float x, float y) {
    point_ = {x, y};
    call(fn, {b, guest_addr(&point_)});
  }
  struct Thumb {
    int32_t pos, length, travel;
  };
  Thumb thumb(uint64_t b) {
    int32_t r[3] = {-1, -1, -1};
    call(JobsMenuScrollBar_GetThumbParam, {b, guest_addr(&r[0]), guest_addr(&r[1]), guest_addr(&r[2])});
    return {r[0], r[1], r[2]};
  }
  Vertices draw(uint64_t b) {
    return vertices([&] { call_draw(b); });
  }
  void call_draw(uint64_t b) {
    ctx()->x[0] = b;
    ctx()->x[1] = self();
    ctx()->x[30] = kReturnMarker;
    guest_call_indirect(ctx(), ui::slot_address(b, kSlotDraw));
  }
  vector2 point_{};
};

// The range is the total beyond the page, never below 0; the page is kept
// as given.
TEST_F(BarTest, ScrollBarRangeFromTotalAndPage) {
  struct Case {
    int32_t total, page, range;
  } cases[] = {{300, 100, 200}, {100, 100, 0}, {50, 100, 0}, {300, -20, 300}, {0, 0, 0}};
  for (const Case& c : cases) {
    const uint64_t b = new_scroll_bar(0, c.total, c.page);
    const JobsMenuScrollBar* s = ui::scroll_bar(b);
    EXPECT_EQ(s->range, c.range) << c.total << " " << c.page;
    EXPECT_EQ(s->page_size, c.page);
    EXPECT_EQ(s->position, 0);
    EXPECT_EQ(s->target, 0u);
    EXPECT_EQ(item(b)->w, 26.0f);
    EXPECT_EQ(item(b)->content_size.y, 200.0f);
    EXPECT_EQ(item(b)->vtable, ui_vtable(UiVtable::kJobsMenuScrollBar));
    delete_item(b);
  }
}

// The thumb's place comes from the bar maths with the bar's height: track
// 180 between the caps, 200 of 300 scrollable.
TEST_F(BarTest, ThumbParameters) {
  const uint64_t b = new_scroll_bar(0, 300, 100);
  struct Case {
    int32_t position, pos;
  } cases[] = {{0, 10}, {100, 70}, {200, 130}};
  for (const Case& c : cases) {
    ui::scroll_bar(b)->position = c.position;
    const Thumb t = thumb(b);
    EXPECT_EQ(t.pos, c.pos) << c.position;
    EXPECT_EQ(t.length, 60);
    EXPECT_EQ(t.travel, 120);
  }
  delete_item(b);
}

// Only a press on the thumb, ends included, starts a drag.
TEST_F(BarTest, ScrollBarPressOnTheThumbStartsADrag) {
  struct Case {
    float y;
    bool drags;
  } cases[] = {{69.9f, false}, {70.0f, true}, {100.0f, true}, {130.0f, true}, {130.1f, false}};
  for (const Case& c : cases) {
    const uint64_t b = new_scroll_bar(0, 300, 100);
    ui::scroll_bar(b)->position = 100;
    touch(JobsMenuScrollBar_TouchDown, b, 10.0f, c.y);
    EXPECT_EQ(ui::scroll_bar(b)->thumb_dragging, c.drags ? 1 : 0) << c.y;
    if (c.drags) {
      EXPECT_EQ(ui::scroll_bar(b)->drag_start_position, 100);
    }
    touch(JobsMenuScrollBar_TouchUp, b, 10.0f, c.y);
    EXPECT_EQ(ui::scroll_bar(b)->thumb_dragging, 0);
    delete_item(b);
  }
}

// Moving the finger by the travel moves the position by the range; the
// result stays within 0..range and the target follows with its fling
// stopped.
TEST_F(BarTest, ScrollBarDragMovesTheTarget) {
  struct Case {
    float dy;
    int32_t position;
  } cases[] = {{120.0f, 200}, {60.0f, 200}, {-30.0f, 50}, {-15.0f, 75}, {-200.0f, 0}, {500.0f, 200}, {1.0f, 101}};
  for (const Case& c : cases) {
    const uint64_t target = new_item(0, 0, 300, 100);
    item(target)->scroll_velocity = {3.0f, -4.0f};
    const uint64_t b = new_scroll_bar(target, 300, 100);
    ui::scroll_bar(b)->position = 100;
    touch(JobsMenuScrollBar_TouchDown, b, 10.0f, 100.0f);
    touch(JobsMenuScrollBar_TouchMove, b, 10.0f, 100.0f + c.dy);
    EXPECT_EQ(ui::scroll_bar(b)->position, c.position) << c.dy;
    EXPECT_EQ(item(target)->scroll_offset.y, -static_cast<float>(c.position));
    EXPECT_EQ(item(target)->scroll_velocity.x, 0.0f);
    EXPECT_EQ(item(target)->scroll_velocity.y, 0.0f);
    EXPECT_EQ(item(b)->dragging, 0) << "the bar never drag-scrolls itself";
    delete_item(b);
    delete_item(target);
  }
}

// A finger held below the thumb pages once per frame until the thumb
// reaches it; above it pages back.
TEST_F(BarTest, ScrollBarPagesPerFrameUntilTheThumbReachesTheFinger) {
  const uint64_t target = new_item(0, 0, 300, 100);
  const uint64_t b = new_scroll_bar(target, 300, 80);
  // range 220, travel 180 x 220 / 300 = 132, thumb 48 long.
  std::vector<int32_t> seen;
  touch(JobsMenuScrollBar_TouchDown, b, 10.0f, 150.0f);
  EXPECT_EQ(ui::scroll_bar(b)->thumb_dragging, 0);
  for (int k = 0; k < 4; ++k) {
    touch(JobsMenuScrollBar_TouchMove, b, 10.0f, 150.0f);
    seen.push_back(ui::scroll_bar(b)->position);
  }
  EXPECT_EQ(seen, (std::vector<int32_t>{80, 160, 160, 160}));
  seen.clear();
  for (int k = 0; k < 3; ++k) {
    touch(JobsMenuScrollBar_TouchMove, b, 10.0f, 12.0f);
    seen.push_back(ui::scroll_bar(b)->position);
  }
  EXPECT_EQ(seen, (std::vector<int32_t>{80, 0, 0}));
  EXPECT_EQ(item(target)->scroll_offset.y, 0.0f);
  delete_item(b);
  delete_item(target);
}

// With nothing to scroll or a page below 1, presses change nothing, and the
// target's offset is still forced on every move.
TEST_F(BarTest, ScrollBarWithoutPagingStillForcesTheTarget) {
  struct Case {
    int32_t total, page;
  } cases[] = {{100, 100}, {50, 100}, {300, -20}, {300, 0}};
  for (const Case& c : cases) {
    const uint64_t target = new_item(0, 0, 300, 100);
    const uint64_t b = new_scroll_bar(target, c.total, c.page);
    item(target)->scroll_offset.y = -40.0f;
    touch(JobsMenuScrollBar_TouchDown, b, 10.0f, 199.0f);
    touch(JobsMenuScrollBar_TouchMove, b, 10.0f, 199.0f);
    EXPECT_EQ(ui::scroll_bar(b)->position, 0) << c.total << " " << c.page;
    EXPECT_EQ(item(target)->scroll_offset.y, -0.0f);
    delete_item(b);
    delete_item(target);
  }
}

// Update follows the target's offset, clamped; NaN counts as 0. Without a
// target the position stays.
TEST_F(BarTest, ScrollBarUpdateFollowsTheTarget) {
  const uint64_t target = new_item(0, 0, 300, 100);
  const uint64_t b = new_scroll_bar(target, 300, 100);
  struct Case {
    float offset;
    int32_t position;
  } cases[] = {{-150.0f, 150}, {-150.9f, 150}, {-500.0f, 200}, {30.0f, 0}, {std::nanf(""), 0}, {-1.0f, 1}};
  for (const Case& c : cases) {
    item(target)->scroll_offset.y = c.offset;
    call(JobsMenuScrollBar_Update, {b});
    EXPECT_EQ(ui::scroll_bar(b)->position, c.position) << c.offset;
  }
  ui::scroll_bar(b)->target = 0;
  ui::scroll_bar(b)->position = 7;
  call(JobsMenuScrollBar_Update, {b});
  EXPECT_EQ(ui::scroll_bar(b)->position, 7);
  delete_item(b);
  delete_item(target);
}

// Initialize drops the target and the drag and empties the bar.
TEST_F(BarTest, InitializeResetsBothBars) {
  const uint64_t target = new_item(0, 0, 300, 100);
  const uint64_t b = new_scroll_bar(target, 300, 100);
  ui::scroll_bar(b)->position = 50;
  ui::scroll_bar(b)->thumb_dragging = 1;
  call(JobsMenuScrollBar_Initialize, {b});
  EXPECT_EQ(ui::scroll_bar(b)->target, 0u);
  EXPECT_EQ(ui::scroll_bar(b)->thumb_dragging, 0);
  EXPECT_EQ(ui::scroll_bar(b)->range, 0);
  EXPECT_EQ(ui::scroll_bar(b)->position, 0);
  EXPECT_EQ(ui::scroll_bar(b)->page_size, 100);
  const uint64_t s = new_slider(100, 24);
  ui::slider(s)->value = 30;
  ui::slider(s)->thumb_dragging = 1;
  call(JobsMenuHolizontalBar_Initialize, {s});
  EXPECT_EQ(ui::slider(s)->range, 0);
  EXPECT_EQ(ui::slider(s)->value, 0);
  EXPECT_EQ(ui::slider(s)->thumb_dragging, 0);
  EXPECT_EQ(ui::slider(s)->thumb_length, 24);
  delete_item(s);
  delete_item(b);
  delete_item(target);
}

// The bar draws what the bar drawing draws with its state, at alpha 160;
// the controller look's entry hook can hide it.
TEST_F(BarTest, ScrollBarDrawAndItsEntryHook) {
  const uint64_t b = new_scroll_bar(0, 300, 100);
  ui::scroll_bar(b)->position = 120;
  const Vertices expected = reference([&] {
    call_stack(GameClass_DrawScrollBar, {game(), self(), 120, 200, 100, 0, 0, 200}, {160});
  });
  EXPECT_EQ(draw(b), expected);
  guest_hook_install(GuestHook::kCtrlUiDraw, [](GuestContext*, uint64_t site) { return site == 0x4187e4 ? 1 : 0; });
  EXPECT_EQ(draw(b), expected) << "switched off";
  guest_hook_switch_set(kHookSwitchCtrlUi, true);
  EXPECT_TRUE(draw(b).empty());
  guest_hook_switch_set(kHookSwitchCtrlUi, false);
  delete_item(b);
}

// ---- The slider ------------------------------------------------------------------------------

// Range 100, thumb 24 on a 200 wide bar: travel 172; at value 50 the thumb
// spans x 88..112. A drag starts on the thumb grown by the horizontal touch
// margin, wherever the press lies in y; presses beside it step instead.
TEST_F(BarTest, SliderDragBand) {
  struct Case {
    float x, y;
    bool drags;
  } cases[] = {{77.9f, 15.0f, false},  {78.0f, 15.0f, true},  {100.0f, 15.0f, true}, {122.0f, 15.0f, true},
               {122.1f, 15.0f, false}, {100.0f, 90.0f, true}, {10.0f, 100.0f, false}};
  for (const Case& c : cases) {
    const uint64_t s = new_slider(100, 24);
    item(s)->touch_margin = {10.0f, 10.0f};
    ui::slider(s)->value = 50;
    touch(JobsMenuHolizontalBar_TouchDown, s, c.x, c.y);
    EXPECT_EQ(ui::slider(s)->thumb_dragging, c.drags ? 1 : 0) << c.x << ", " << c.y;
    if (c.drags) {
      EXPECT_EQ(ui::slider(s)->drag_start_value, 50);
    }
    delete_item(s);
  }
}

// A drag across the whole travel changes the value by the range; it never
// leaves 0..range.
TEST_F(BarTest, SliderDrag) {
  struct Case {
    float dx;
    int32_t value;
  } cases[] = {{172.0f, 100}, {86.0f, 100}, {43.0f, 75}, {-86.0f, 0}, {-400.0f, 0}, {1.0f, 50}, {2.0f, 51}};
  for (const Case& c : cases) {
    const uint64_t s = new_slider(100, 24);
    ui::slider(s)->value = 50;
    touch(JobsMenuHolizontalBar_TouchDown, s, 100.0f, 15.0f);
    touch(JobsMenuHolizontalBar_TouchMove, s, 100.0f + c.dx, 15.0f);
    EXPECT_EQ(ui::slider(s)->value, c.value) << c.dx;
    EXPECT_EQ(item(s)->dragging, 0);
    delete_item(s);
  }
}

// Held beside the thumb the value steps by one per frame, within 0..range;
// a slider without range does not step.
TEST_F(BarTest, SliderStepsBesideTheThumb) {
  struct Case {
    int32_t range, value;
    float x;
    std::vector<int32_t> values;
  } cases[] = {
      {100, 50, 10.0f, {49, 48, 47}},     {100, 50, 190.0f, {51, 52, 53}}, {100, 1, 2.5f, {0, 0, 0}},
      {100, 99, 199.0f, {100, 100, 100}}, {0, 0, 199.0f, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    const uint64_t s = new_slider(c.range, 24);
    ui::slider(s)->value = c.value;
    touch(JobsMenuHolizontalBar_TouchDown, s, c.x, 15.0f);
    std::vector<int32_t> seen;
    for (int k = 0; k < 3; ++k) {
      touch(JobsMenuHolizontalBar_TouchMove, s, c.x, 15.0f);
      seen.push_back(ui::slider(s)->value);
    }
    EXPECT_EQ(seen, c.values) << c.range << " " << c.value << " " << c.x;
    delete_item(s);
  }
}

// Through its widget: a thumb drag's end is reported as (1, id, 0); steps
// by pressing beside the thumb are not.
TEST_F(BarTest, SliderReportsTheEndOfADragOnly) {
  const uint64_t w = new_widget();
  const uint64_t s = new_slider(100, 24);
  item(s)->id = 9;
  ui::slider(s)->value = 50;
  add(w, s);
  // The slider lies at (100, 50): the thumb at screen x 188..212.
  tap(w, 200.0f, 60.0f, {{243.0f, 60.0f}});
  EXPECT_EQ(ui::slider(s)->value, 75);
  EXPECT_EQ(widget(w)->result_kind, 1);
  EXPECT_EQ(widget(w)->result_id, 9);
  EXPECT_EQ(widget(w)->result_value, 0);
  widget(w)->result_kind = 0;
  tap(w, 110.0f, 60.0f, {{110.0f, 60.0f}});
  EXPECT_LT(ui::slider(s)->value, 75);
  EXPECT_EQ(widget(w)->result_kind, 0);
  EXPECT_EQ(ui::slider(s)->thumb_dragging, 0);
}

// The slider's frame, filled track, thumb icon and thumb frame, at value 50:
// thumbX 86.
TEST_F(BarTest, SliderDraw) {
  const uint64_t s = new_slider(100, 24);
  ui::slider(s)->value = 50;
  const auto expected = [&](int32_t icon_x, int32_t frame_x) {
    return reference([&] {
      g().color = 0x000000FFu;
      call(KelGraphics3D_FillRect, {self(), 1, 1, 199, 29});
      call_stack(GameClass_DrawBorderWindow, {game(), self(), 0, 0, 200, 30, 255, 0}, {0, 0});
      call_stack(KelGraphics3D_FillRect_colours, {self(), 2, 2, 86, 26, 0x00C8C8FFu, 0xFFFFFFFFu, 0x00C8C8FFu},
                 {0xFFFFFFFFu});
      call_stack(GameClass_DrawIconEx, {game(), self(), 179, 24, 26, 9, 0, 255}, {0xFFFFFFFFu},
                 {static_cast<float>(icon_x), 2.0f});
      call_stack(GameClass_DrawWindowFrame, {game(), self(), 171, word(frame_x), 2, 24, 26, 255}, {0xFFFFFFFFu});
    });
  };
  g().color = 0x12345678u;
  EXPECT_EQ(draw(s), expected(88, 88));
  ui::slider(s)->value = 0;
  EXPECT_NE(draw(s), expected(88, 88)) << "the thumb moves with the value";
  delete_item(s);
}

// Before the track, the thumb and its frame the controller look sees the
// calls' arguments (the bar in x20) and may move them.
TEST_F(BarTest, SliderDrawHookSites) {
  const uint64_t s = new_slider(100, 24);
  ui::slider(s)->value = 50;
  static std::vector<uint64_t> seen;
  static uint64_t bar;
  seen.clear();
  bar = s;
  guest_hook_install(GuestHook::kCtrlUi, [](GuestContext* c, uint64_t site) {
    if (site < 0x418b4c || site >= 0x418d00) return 0;  // the window drawing's own sites
    seen.push_back(site);
    EXPECT_EQ(c->x[20], bar);
    if (site == 0x418c38) {
      EXPECT_EQ(c->x[3], 86u);
      EXPECT_EQ(c->x[4], 26u);
      EXPECT_EQ(c->x[5], 0x00C8C8FFu);
      EXPECT_EQ(guest_read<uint32_t>(c->sp), 0xFFFFFFFFu);
      c->x[1] = static_cast<uint32_t>(-2000);
    }
    if (site == 0x418c74) {
      EXPECT_EQ(guest_float(c, 0), 88.0f);
      guest_set_float(c, 0, 40.0f);
    }
    if (site == 0x418ca8) {
      EXPECT_EQ(c->x[3], 88u);
      c->x[3] = 50;
    }
    return 0;
  });
  guest_hook_switch_set(kHookSwitchCtrlUi, true);
  const Vertices moved = draw(s);
  guest_hook_switch_set(kHookSwitchCtrlUi, false);
  EXPECT_EQ(seen, (std::vector<uint64_t>{0x418c38, 0x418c74, 0x418ca8}));
  EXPECT_EQ(moved, reference([&] {
              g().color = 0x000000FFu;
              call(KelGraphics3D_FillRect, {self(), 1, 1, 199, 29});
              call_stack(GameClass_DrawBorderWindow, {game(), self(), 0, 0, 200, 30, 255, 0}, {0, 0});
              call_stack(KelGraphics3D_FillRect_colours,
                         {self(), word(-2000), 2, 86, 26, 0x00C8C8FFu, 0xFFFFFFFFu, 0x00C8C8FFu}, {0xFFFFFFFFu});
              call_stack(GameClass_DrawIconEx, {game(), self(), 179, 24, 26, 9, 0, 255}, {0xFFFFFFFFu}, {40.0f, 2.0f});
              call_stack(GameClass_DrawWindowFrame, {game(), self(), 171, 50, 2, 24, 26, 255}, {0xFFFFFFFFu});
            }));
  delete_item(s);
}

}  // namespace

// The widget's routing of touch 0 through MenuWidget::Update on the real
// touch panel, with items in game memory: which item a press activates and
// with what point, moves, slides over other items, releases, updates without
// touch, the held-frame counts, and the widget's own operations.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "game/ui/widget_fixture.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

using MenuWidgetTest = WidgetTest;

// One press against one item: whether it activates it, and the point its
// TouchDown got.
TEST_F(MenuWidgetTest, PressActivatesTheItemItLandsOnWithThePointRelativeToIt) {
  struct Case {
    const char* name;
    float x, y, w, h;  // the item
    float mx, my;      // its touch margin
    bool catch_all;
    float px, py;  // the press
    bool activated;
    float rx, ry;  // the TouchDown point
  };
  const Case cases[] = {
      {"inside", 100, 100, 50, 40, 0, 0, false, 110, 120, true, 10, 20},
      {"top-left edge", 100, 100, 50, 40, 0, 0, false, 100, 100, true, 0, 0},
      {"bottom-right edge", 100, 100, 50, 40, 0, 0, false, 150, 140, true, 50, 40},
      {"just outside", 100, 100, 50, 40, 0, 0, false, 150.5f, 120, false, 0, 0},
      {"margin, negative point", 100, 100, 50, 40, 10, 6, false, 95, 97, true, -5, -3},
      {"margin's far edge", 100, 100, 50, 40, 10, 6, false, 160, 146, true, 60, 46},
      {"beyond the margin", 100, 100, 50, 40, 10, 6, false, 89.5f, 120, false, 0, 0},
      {"screen corner is on screen", 600, 350, 40, 34, 0, 0, false, 640, 384, true, 40, 34},
      {"half a unit off screen", 600, 0, 50, 50, 0, 0, false, 640.5f, 10, false, 0, 0},
      {"off screen, catching all", 600, 0, 50, 50, 0, 0, true, 640.5f, 10, true, 40.5f, 10},
      {"elsewhere, catching all", 0, 0, 10, 10, 0, 0, true, 300, 200, true, 300, 200},
      {"NaN point", 0, 0, 640, 384, 0, 0, false, kNaN, kNaN, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint64_t w = new_widget();
    const uint64_t it = new_item(c.x, c.y, c.w, c.h);
    item(it)->touch_margin = {c.mx, c.my};
    item(it)->catch_all_touches = c.catch_all ? 1 : 0;
    add(w, it);
    down(c.px, c.py);
    step(w);
    EXPECT_EQ(widget(w)->active_item, c.activated ? it : 0);
    EXPECT_EQ(item(it)->active, c.activated ? 1 : 0);
    EXPECT_EQ(item(it)->pressed, c.activated ? 1 : 0);
    EXPECT_EQ(widget(w)->touched, c.activated ? 1 : 0);
    EXPECT_EQ(widget(w)->selected_item, c.activated ? it : 0);
    if (c.activated) {
      EXPECT_EQ(item(it)->start_point.x, c.rx);
      EXPECT_EQ(item(it)->start_point.y, c.ry);
    }
    up();
    step(w);
    destroy_widget(w);
  }
}

// A NaN press on a catch-all item activates it with the NaN point; moving
// with NaN starts no drag.
TEST_F(MenuWidgetTest, NaNTouchStartsNoDrag) {
  const uint64_t w = new_widget();
  const uint64_t it = new_item(0, 0, 100, 100);
  item(it)->catch_all_touches = 1;
  add(w, it);
  down(kNaN, 5);
  step(w);
  ASSERT_EQ(widget(w)->active_item, it);
  move(500, 5);
  step(w);
  EXPECT_EQ(item(it)->dragging, 0) << "the length from a NaN start is NaN";
}

TEST_F(MenuWidgetTest, OverlappingItemsGiveThePressToTheOneAddedLater) {
  const uint64_t w = new_widget();
  const uint64_t a = new_item(0, 0, 100, 100), b = new_item(50, 50, 100, 100);
  add(w, a);
  add(w, b);
  down(75, 75);
  step(w);
  EXPECT_EQ(widget(w)->active_item, b);
  EXPECT_EQ(item(b)->start_point.x, 25.0f);
  EXPECT_EQ(item(a)->pressed, 0);
  EXPECT_EQ(item(a)->touch_inside, 0);
  EXPECT_EQ(item(a)->active, 0);
  // Outside b, the press reaches a.
  up();
  step(w);
  down(20, 20);
  step(w);
  EXPECT_EQ(widget(w)->active_item, a);
}

// A release on the active item: TouchUp (releasedItem), then Leave (drag
// cleared), activeItem cleared, touched set; the result stays empty for a
// plain item.
TEST_F(MenuWidgetTest, ReleaseOnTheActiveItemCallsTouchUpThenLeave) {
  const uint64_t w = new_widget();
  const uint64_t it = new_item(10, 10, 200, 100);
  add(w, it);
  down(20, 20);
  step(w);
  move(60, 20);
  step(w);
  EXPECT_EQ(item(it)->dragging, 1);
  EXPECT_EQ(item(it)->cur_point.x, 50.0f);
  EXPECT_EQ(widget(w)->touched, 1) << "a move of the active item";
  up();
  step(w);
  EXPECT_EQ(widget(w)->released_item, it);
  EXPECT_EQ(widget(w)->active_item, 0u);
  EXPECT_EQ(widget(w)->touched, 1);
  EXPECT_EQ(item(it)->active, 0);
  EXPECT_EQ(item(it)->pressed, 0);
  EXPECT_EQ(item(it)->dragging, 0) << "Leave ran after TouchUp";
  EXPECT_EQ(widget(w)->result_kind, 0);
  // The next step without touch: nothing touched.
  step(w);
  EXPECT_EQ(widget(w)->touched, 0);
}

// After SetActiveItem and an update without touch the item has lost its
// flag but is still activeItem: a press activates nothing, and its release
// reaches the item wherever it lands.
TEST_F(MenuWidgetTest, StaleActiveItemTakesTheNextReleaseWhereverItLands) {
  const uint64_t w = new_widget();
  const uint64_t b = new_button(3, 7, -1, "OK", 0, 0, 100, 40);
  const uint64_t other = new_item(300, 300, 100, 50);
  add(w, b);
  add(w, other);
  call(MenuWidget_SetActiveItem, {w, b});
  EXPECT_EQ(item(b)->active, 1);
  step(w);
  EXPECT_EQ(item(b)->active, 0);
  EXPECT_EQ(widget(w)->active_item, b);
  down(320, 320);
  step(w);
  EXPECT_EQ(item(other)->pressed, 0) << "no press activates while activeItem is set";
  EXPECT_EQ(widget(w)->active_item, b);
  EXPECT_EQ(widget(w)->touched, 0);
  up();
  step(w);
  EXPECT_EQ(widget(w)->released_item, b);
  EXPECT_EQ(widget(w)->result_kind, 1);
  EXPECT_EQ(widget(w)->result_id, 7);
  EXPECT_EQ(widget(w)->result_value, 0);
  EXPECT_EQ(widget(w)->active_item, 0u);
  EXPECT_EQ(item(b)->cur_point.x, 320.0f);
}

// A touch that slides from the active item over another: TouchEnter and
// TouchLeave only; at the release the entered item gets TouchLeave.
TEST_F(MenuWidgetTest, SlidingOverAnotherItemEntersAndLeavesIt) {
  const uint64_t w = new_widget();
  const uint64_t a = new_item(0, 0, 50, 50), b = new_item(100, 0, 50, 50);
  add(w, a);
  add(w, b);
  struct Step {
    int action;  // 0 move, 1 up
    float x, y;
    uint8_t b_inside;
    uint8_t touched;
  };
  down(10, 10);
  step(w);
  const Step steps[] = {
      {0, 120, 10, 1, 1},    {0, 200, 10, 0, 1}, {0, 150, 50, 1, 1},
      {0, 150.5f, 50, 0, 1}, {0, 149, 1, 1, 1},  {1, 0, 0, 0, 1},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << "to (" << s.x << ", " << s.y << ")" << (s.action == 1 ? " up" : ""));
    if (s.action == 0)
      move(s.x, s.y);
    else
      up();
    step(w);
    EXPECT_EQ(item(b)->touch_inside, s.b_inside);
    EXPECT_EQ(item(b)->pressed, 0);
    EXPECT_EQ(item(b)->active, 0);
    EXPECT_EQ(widget(w)->touched, s.touched);
  }
  EXPECT_EQ(widget(w)->released_item, a) << "the release went to the active item";
  EXPECT_EQ(item(a)->cur_point.x, 149.0f);
}

// Held frames: counted per update while pressed, moved into the last count
// at the release.
TEST_F(MenuWidgetTest, HeldFramesCountUpdatesWhilePressed) {
  const uint64_t w = new_widget();
  const uint64_t it = new_item(0, 0, 100, 100);
  add(w, it);
  down(5, 5);
  step(w);
  EXPECT_EQ(item(it)->held_frames, 1) << "the press step's own update";
  step(w);
  step(w);
  EXPECT_EQ(item(it)->held_frames, 3);
  up();
  step(w);
  EXPECT_EQ(item(it)->held_frames_last, 3);
  EXPECT_EQ(item(it)->held_frames, 0);
}

// A disabled item gets neither touches nor Update but is drawn; an invisible
// one gets touches and is not drawn.
TEST_F(MenuWidgetTest, DisabledAndInvisibleItems) {
  const uint64_t w = new_widget();
  const uint64_t off = new_text_button(1, nullptr, 0, 0, 100, 100);
  const uint64_t hidden = new_text_button(2, nullptr, 200, 0, 100, 100);
  item(off)->enabled = 0;
  item(hidden)->visible = 0;
  add(w, off);
  add(w, hidden);
  down(50, 50);
  step(w);
  EXPECT_EQ(widget(w)->active_item, 0u);
  EXPECT_EQ(item(off)->pressed, 0);
  up();
  step(w);
  tap(w, 250, 50);
  EXPECT_EQ(widget(w)->result_id, 2) << "the invisible button fired";
  // A plain item, disabled while pressed, stops counting.
  const uint64_t plain = new_item(400, 0, 100, 100);
  add(w, plain);
  down(450, 50);
  step(w);
  item(plain)->enabled = 0;
  step(w);
  step(w);
  EXPECT_EQ(item(plain)->held_frames, 1);
  // Drawing: the disabled box and not the invisible one.
  gl_frame_clear_lists();
  call(MenuWidget_Draw, {w, self()});
  ASSERT_EQ(gl_frame.draws.size(), 1u);
  EXPECT_EQ(gl_frame.draws[0].clip_x, 0);
  EXPECT_EQ(gl_frame.draws[0].clip_w, 100);
  up();
  step(w);
}

// An update without touch (no edge, nothing held): an item that is active
// gets TouchLeave and Leave and loses its flag; activeItem stays.
TEST_F(MenuWidgetTest, UpdateWithoutTouchLeavesActiveItems) {
  const uint64_t w = new_widget();
  const uint64_t it = new_item(0, 0, 100, 100);
  add(w, it);
  call(MenuWidget_SetActiveItem, {w, it});
  item(it)->pressed = 1;
  item(it)->dragging = 1;
  item(it)->held_frames = 4;
  step(w);
  EXPECT_EQ(item(it)->active, 0);
  EXPECT_EQ(item(it)->pressed, 0);
  EXPECT_EQ(item(it)->dragging, 0) << "Leave ran";
  EXPECT_EQ(item(it)->held_frames_last, 4) << "TouchLeave ran";
  EXPECT_EQ(widget(w)->active_item, it);
  EXPECT_EQ(widget(w)->touched, 0);
}

// The result is cleared at every update; resultIndex is not.
TEST_F(MenuWidgetTest, UpdateClearsTheResultButNotTheIndex) {
  const uint64_t w = new_widget();
  call(MenuWidget_SetResultParam, {w, 1, 2, 3});
  widget(w)->result_index = 9;
  widget(w)->touched = 1;
  step(w);
  EXPECT_EQ(widget(w)->result_kind, 0);
  EXPECT_EQ(widget(w)->result_id, 0);
  EXPECT_EQ(widget(w)->result_value, 0);
  EXPECT_EQ(widget(w)->result_index, 9);
  EXPECT_EQ(widget(w)->touched, 0);
}

TEST_F(MenuWidgetTest, ActiveAndSelectState) {
  const uint64_t w = new_widget();
  const uint64_t a = new_item(0, 0, 10, 10), b = new_item(20, 0, 10, 10), stray = new_item(0, 0, 1, 1);
  item(b)->selectable = 0;
  add(w, a);
  add(w, b);
  call(MenuWidget_SetActiveItem, {w, a});
  EXPECT_EQ(widget(w)->active_item, a);
  EXPECT_EQ(widget(w)->selected_item, a);
  call(MenuWidget_SetActiveItem, {w, b});
  EXPECT_EQ(widget(w)->active_item, b);
  EXPECT_EQ(item(a)->active, 0) << "cleared without Leave";
  EXPECT_EQ(widget(w)->selected_item, a) << "b is not selectable";
  call(MenuWidget_SetActiveItem, {w, stray});
  EXPECT_EQ(widget(w)->active_item, 0u) << "not in the list";
  EXPECT_EQ(item(b)->active, 0);
  call(MenuWidget_SetActiveItem, {w, a});
  item(a)->pressed = 1;
  call(MenuWidget_SetResultParam, {w, 1, 5, 6});
  widget(w)->touched = 1;
  call(MenuWidget_ResetActiveItem, {w});
  EXPECT_EQ(widget(w)->active_item, 0u);
  EXPECT_EQ(item(a)->active, 0);
  EXPECT_EQ(item(a)->pressed, 0) << "Leave ran";
  EXPECT_EQ(widget(w)->touched, 0);
  EXPECT_EQ(widget(w)->result_id, 5) << "kept by ResetActiveItem";
  call(MenuWidget_SetActiveItem, {w, a});
  call(MenuWidget_ResetSelectState, {w});
  EXPECT_EQ(widget(w)->result_kind, 0);
  EXPECT_EQ(widget(w)->result_id, 0);
  EXPECT_EQ(widget(w)->result_value, 0);
  EXPECT_EQ(widget(w)->selected_item, a) << "kept";
  call(MenuWidget_ResetResultParam, {w});
  call(MenuWidget_SetActiveItem, {w, a});
  call(MenuWidget_Initialize, {w});
  EXPECT_EQ(widget(w)->active_item, 0u);
  EXPECT_EQ(widget(w)->selected_item, 0u);
  EXPECT_EQ(items_of(widget(w)->items).size(), 2u) << "Initialize keeps the items";
  delete_item(stray);
}

TEST_F(MenuWidgetTest, AddRemoveAndGetItems) {
  const uint64_t w = new_widget();
  const uint64_t a = new_item(0, 0, 1, 1), b = new_item(0, 0, 1, 1), c = new_item(0, 0, 1, 1);
  item(a)->id = 4;
  item(b)->id = 5;
  item(c)->id = 4;
  add(w, 0);
  EXPECT_EQ(widget(w)->items.count, 0);
  add(w, a);
  add(w, b);
  add(w, c);
  EXPECT_EQ(item(a)->owner, w);
  EXPECT_EQ(items_of(widget(w)->items), (std::vector<uint64_t>{a, b, c}));
  EXPECT_EQ(call(MenuWidget_GetItem, {w, 4}), a) << "the first with the id";
  EXPECT_EQ(call(MenuWidget_GetItem, {w, 5}), b);
  EXPECT_EQ(call(MenuWidget_GetItem, {w, 6}), 0u);
  call(MenuWidget_RemoveItem, {w, 0});
  const uint64_t stray = new_item(0, 0, 1, 1);
  call(MenuWidget_RemoveItem, {w, stray});
  EXPECT_EQ(widget(w)->items.count, 3);
  call(MenuWidget_RemoveItem, {w, b});
  EXPECT_EQ(items_of(widget(w)->items), (std::vector<uint64_t>{a, c}));
  EXPECT_EQ(call(MenuWidget_GetItem, {w, 5}), 0u);
  call(MenuWidget_RemoveItem, {w, a});
  call(MenuWidget_RemoveItem, {w, c});
  EXPECT_EQ(widget(w)->items.count, 0);
  EXPECT_EQ(widget(w)->items.head, 0u);
  EXPECT_EQ(widget(w)->items.tail, 0u);
  const uint64_t d = new_item(0, 0, 1, 1);
  add(w, d);
  EXPECT_EQ(widget(w)->items.count, 1);
  EXPECT_EQ(widget(w)->items.head, widget(w)->items.tail);
  EXPECT_EQ(items_of(widget(w)->items), (std::vector<uint64_t>{d}));
  call(MenuWidget_Clear, {w});
  EXPECT_EQ(widget(w)->items.count, 0);
  delete_item(stray);
}

// Draw: per visible item, push, scissor to the truncated rectangle,
// translate to its corner, its Draw, scissor off, pop; the matrix is back
// afterwards.
TEST_F(MenuWidgetTest, DrawClipsAndMovesEachVisibleItem) {
  const uint64_t w = new_widget();
  const uint64_t a = new_text_button(1, nullptr, 10, 20, 30, 40);
  const uint64_t b = new_text_button(2, nullptr, 0, 0, 640, 384);
  set_rect(a, 10.7f, 20.2f, 30.9f, 40.5f);
  set_rect(b, 100.5f, 50.25f, 64, 32);
  add(w, a);
  add(w, b);
  gl_frame_clear_lists();
  call(MenuWidget_Draw, {w, self()});
  ASSERT_EQ(gl_frame.draws.size(), 2u);
  const DrawRecord& da = gl_frame.draws[0];
  EXPECT_EQ((std::array<int, 4>{da.clip_x, da.clip_y, da.clip_w, da.clip_h}), (std::array<int, 4>{10, 20, 30, 40}));
  const DrawRecord& db = gl_frame.draws[1];
  EXPECT_EQ((std::array<int, 4>{db.clip_x, db.clip_y, db.clip_w, db.clip_h}), (std::array<int, 4>{100, 50, 64, 32}));
  // The box of b at its corner, by the untruncated position.
  EXPECT_EQ(corner(db), (std::array<float, 2>{100.5f, 50.25f}));
  EXPECT_FALSE(gl_context.scissor_test);
  EXPECT_EQ(g().stack_depth, 0) << "every push popped";
}

TEST_F(MenuWidgetTest, DrawAndUpdateHooks) {
  const uint64_t w = new_widget();
  const uint64_t it = new_text_button(1, nullptr, 0, 0, 640, 384);
  add(w, it);
  static int answer;
  static std::vector<uint64_t> sites;
  sites.clear();
  // The widget's own sites; the box's fill has one of its own.
  guest_hook_install(GuestHook::kEnhLayout, [](GuestContext*, uint64_t site) {
    if (site != 0x4138e4) return 0;
    sites.push_back(site);
    return answer;
  });
  guest_hook_install(GuestHook::kCtrlUiDraw, [](GuestContext*, uint64_t site) {
    sites.push_back(site | 1);
    return answer;
  });
  struct Case {
    uint32_t switches;
    int answer;
    size_t draws;
    std::vector<uint64_t> sites;
  };
  const Case cases[] = {
      {0, 1, 1, {}},
      {kHookSwitchEnhance, 0, 1, {0x4138e4}},
      {kHookSwitchEnhance, 1, 0, {0x4138e4}},
      {kHookSwitchCtrlUi, 1, 0, {0x4138e5}},
      {kHookSwitchEnhance | kHookSwitchCtrlUi, 0, 1, {0x4138e4, 0x4138e5}},
  };
  for (const Case& c : cases) {
    guest_hook_switch_set(kHookSwitchEnhance | kHookSwitchCtrlUi, false);
    guest_hook_switch_set(c.switches, true);
    answer = c.answer;
    sites.clear();
    gl_frame_clear_lists();
    call(MenuWidget_Draw, {w, self()});
    EXPECT_EQ(gl_frame.draws.size(), c.draws) << c.switches << " " << c.answer;
    EXPECT_EQ(sites, c.sites);
  }
  guest_hook_switch_set(kHookSwitchEnhance | kHookSwitchCtrlUi, false);
}

// The pad UI's hook sees every Update with the widget and the caller.
TEST_F(MenuWidgetTest, UpdateTellsThePadUiHookTheWidgetAndCaller) {
  const uint64_t w = new_widget();
  static std::vector<std::pair<uint64_t, uint64_t>> seen;
  seen.clear();
  guest_hook_install(GuestHook::kPadUiMenuWidgetUpdate, [](GuestContext* c, uint64_t site) {
    EXPECT_EQ(site, 0x4134a4u);
    seen.emplace_back(c->x[0], c->x[30]);
    return 1;
  });
  step(w);
  step(w);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], std::make_pair(w, kReturnMarker));
}

// A hook at the on-screen test widening the bounds lets a press at x 700 hit.
TEST_F(MenuWidgetTest, TextHookWidensTheScreenBoundsOfAPress) {
  const uint64_t w = new_widget();
  const uint64_t it = new_item(660, 100, 80, 40);
  add(w, it);
  static std::vector<std::array<float, 4>> bounds;
  bounds.clear();
  guest_hook_install(GuestHook::kEnhText, [](GuestContext* c, uint64_t site) {
    EXPECT_EQ(site, 0x4135a8u);
    bounds.push_back({guest_float(c, 0), guest_float(c, 1), guest_float(c, 2), guest_float(c, 3)});
    guest_set_float(c, 0, -100.0f);
    guest_set_float(c, 2, 840.0f);
    return 0;
  });
  down(700, 120);
  step(w);
  EXPECT_EQ(widget(w)->active_item, 0u) << "the enhancement switch is off";
  EXPECT_TRUE(bounds.empty());
  up();
  step(w);
  guest_hook_switch_set(kHookSwitchEnhance, true);
  down(700, 120);
  step(w);
  guest_hook_switch_set(kHookSwitchEnhance, false);
  EXPECT_EQ(widget(w)->active_item, it);
  ASSERT_EQ(bounds.size(), 1u);
  EXPECT_EQ(bounds[0], (std::array<float, 4>{0, 0, 640, 384}));
}

// With either switch on, a nonzero layout hook at AddItem adds nothing.
TEST_F(MenuWidgetTest, LayoutHookAtAddItemCanRefuseTheItem) {
  const uint64_t w = new_widget();
  const uint64_t it = new_item(0, 0, 1, 1);
  static std::vector<std::pair<uint64_t, uint64_t>> seen;
  seen.clear();
  guest_hook_install(GuestHook::kEnhLayout, [](GuestContext* c, uint64_t site) {
    EXPECT_EQ(site, 0x413988u);
    seen.emplace_back(c->x[0], c->x[1]);
    return 1;
  });
  for (uint32_t s : {kHookSwitchEnhance, kHookSwitchCtrlUi}) {
    guest_hook_switch_set(s, true);
    add(w, it);
    guest_hook_switch_set(s, false);
  }
  EXPECT_EQ(widget(w)->items.count, 0);
  EXPECT_EQ(item(it)->owner, 0u);
  EXPECT_EQ(seen, (std::vector<std::pair<uint64_t, uint64_t>>{{w, it}, {w, it}}));
  add(w, it);
  EXPECT_EQ(widget(w)->items.count, 1) << "both switches off: no hook";
}

}  // namespace

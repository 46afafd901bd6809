// The list of child items: its record and life cycle, the child under a
// point, taps and drags through MenuWidget::Update on the real touch panel
// (activation, its sound, decisions, the drag decision), the linked item's
// scroll, the fling, and the drawing of the children, the frame and the
// arrows with the save scene's hook.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <functional>
#include <vector>

#include "game/core/draw/strings.guest.h"
#include "game/core/draw/windows.guest.h"
#include "game/engine/graphics/graphics3d.guest.h"
#include "game/ui/list_fixture.h"

namespace {

// The view at (100, 50), 200 x 100, content 200 x 300: range (0, -200).
constexpr float kX = 100, kY = 50;

class ItemListTest : public ListTest {
 protected:
  // A widget with an item list of n slots; children 0 .. placed by rects.
  uint64_t widget_with_list(int32_t n, std::initializer_list<std::array<float, 4>> rects, int32_t mode = 0) {
    w_ = new_widget();
    l_ = new_item_list(n, kX, kY, 200, 100, 200, 300);
    item(l_)->id = 40;
    item(l_)->select_mode = mode;
    int32_t k = 0;
    for (const auto& r : rects) {
      put_child(l_, k, r[0], r[1], r[2], r[3], 500 + k);
      ++k;
    }
    add_list(w_, l_);
    return l_;
  }
  // Touch steps at points of the view.
  int32_t press(float x, float y) { return press_at(kX + x, kY + y); }
  int32_t drag_to(float x, float y) { return move_to(kX + x, kY + y); }
  int32_t release() { return lift(); }
  std::array<int32_t, 3> result() { return {widget(w_)->result_kind, widget(w_)->result_id, widget(w_)->result_value}; }
  std::vector<int> active_flags() {
    std::vector<int> out;
    for (int32_t k = 0; k < item_list(l_)->item_count; ++k)
      out.push_back(child(l_, k) != 0 ? item(child(l_, k))->active : -1);
    return out;
  }

  uint64_t l_ = 0;
};

TEST_F(ItemListTest, InitializeCreateAndRelease) {
  const uint64_t l = new_item_list(3, 1, 2, 3, 4, 0, 0);
  const JobsMenuItemListControl& c = *item_list(l);
  EXPECT_EQ(
      (std::array<int32_t, 5>{c.frame_type, c.drag_decide_value, c.activate_sound, c.active_index, c.touch_index}),
      (std::array<int32_t, 5>{1, -1, -1, 0, -1}));
  EXPECT_EQ((std::array<int, 7>{c.show_scroll_arrows, c.tracking, c.confirm_armed, c.drag_started, c.activate_on_touch,
                                c.drag_decides, c.deactivate_on_touch}),
            (std::array<int, 7>{1, 0, 0, 0, 1, 0, 0}));
  EXPECT_EQ(std::bit_cast<uint32_t>(c.drag_decide_distance), 0x7F7FFFEEu);
  EXPECT_EQ(c.linked_item, 0u);
  EXPECT_EQ(c.active_item, 0u);
  EXPECT_EQ((std::array<float, 4>{item(l)->x, item(l)->y, item(l)->w, item(l)->h}), (std::array<float, 4>{1, 2, 3, 4}));
  ASSERT_EQ(c.item_count, 3);
  for (int32_t k = 0; k < 3; ++k) EXPECT_EQ(child(l, k), 0u);
  EXPECT_EQ(ui::slot_address(l, kSlotTouchDown), guest_image_addr(0x3f583c)) << "the pad UI's class test";
  EXPECT_EQ(ui::slot_address(l, kSlotDraw), EngineSlot(JobsMenuItemListControl_Draw).address());
  EXPECT_EQ(ui::slot_address(l, kSlotLeave), EngineSlot(JobsMenuItemListControl_Leave).address());
  // Enter and Leave reset the touch state and keep the active index.
  for (int slot : {kSlotEnter, kSlotLeave}) {
    SCOPED_TRACE(slot);
    JobsMenuItemListControl* w = item_list(l);
    w->tracking = w->confirm_armed = w->drag_started = 1;
    w->active_item = 0x1234;
    w->touch_index = 5;
    w->active_index = 2;
    item(l)->pressed = 1;
    item(l)->scroll_velocity = item(l)->start_point = item(l)->cur_point = {1, 2};
    guest_call_slot(l, slot);
    EXPECT_EQ((std::array<int, 3>{c.tracking, c.confirm_armed, c.drag_started}), (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(c.active_item, 0u);
    EXPECT_EQ(c.touch_index, 0);
    EXPECT_EQ(c.active_index, 2);
    EXPECT_EQ(item(l)->scroll_velocity.y, 0.0f);
    EXPECT_EQ(item(l)->cur_point.x, 0.0f);
    EXPECT_EQ(item(l)->pressed, slot == kSlotLeave ? 0 : 1) << "MenuItem::Leave only at Leave";
  }
  // Children with captions are deleted with the list; a null slot is skipped.
  put_child(l, 0, 0, 0, 10, 10, 1);
  put_child(l, 2, 0, 0, 10, 10, 3);
  call(MenuItem_SetText, {child(l, 2), text("owned")});
  call(JobsMenuItemListControl_Create, {l, word(-4)});
  EXPECT_EQ(c.item_count, 0) << "a negative count: an empty list";
  EXPECT_NE(c.items, 0u);
  call(JobsMenuItemListControl_Create, {l, 2});
  put_child(l, 1, 0, 0, 10, 10, 2);
  item_list(l)->activate_sound = 4;
  call(JobsMenuItemListControl_Release, {l});
  EXPECT_EQ(c.items, 0u);
  EXPECT_EQ(c.item_count, 0);
  EXPECT_EQ(c.activate_sound, -1);
}

// The child under a point: the higher slot where children overlap; a
// disabled child lets the point through; edges count; the scroll moves
// the children.
TEST_F(ItemListTest, ChildUnderAPoint) {
  struct Case {
    const char* name;
    float scroll_y, x, y;
    bool disable_top;
    int32_t index;
  };
  const Case cases[] = {
      {"the overlap: the higher slot", 0, 30, 30, false, 2},
      {"only the lower one", 0, 5, 5, false, 0},
      {"the top one disabled", 0, 30, 30, true, 0},
      {"an edge", 0, 50, 50, false, 2},
      {"outside every child", 0, 150, 5, false, -1},
      {"scrolled onto the lowest child", -100, 30, 30, false, 3},
      {"the null slot between them is skipped", 0, 160, 95, false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint64_t l = new_item_list(5, 0, 0, 200, 100, 200, 300);
    put_child(l, 0, 0, 0, 40, 40, 1);
    put_child(l, 2, 20, 20, 30, 30, 3);
    put_child(l, 3, 0, 120, 50, 20, 4);
    if (c.disable_top) item(child(l, 2))->enabled = 0;
    item(l)->scroll_offset.y = c.scroll_y;
    vector2 p{c.x, c.y};
    EXPECT_EQ(static_cast<int32_t>(call(JobsMenuItemListControl_CalcTouchIndex, {l, guest_addr(&p)})), c.index);
    delete_list(l);
  }
}

// Taps: the child pressed becomes the active one (selectable and pressed
// until the release), and a tap decides it in mode 0 with sound 1;
// toggling children flip; a child that is not touchable is hit but never
// active, so never decided.
TEST_F(ItemListTest, TapsActivateAndDecide) {
  widget_with_list(3, {{0, 0, 100, 40}, {0, 40, 100, 40}, {100, 0, 100, 80}});
  item(child(l_, 1))->toggles = 1;
  item(child(l_, 2))->touchable = 0;
  press(10, 50);
  EXPECT_EQ(active_flags(), (std::vector<int>{0, 1, 0}));
  EXPECT_EQ(item_list(l_)->active_item, child(l_, 1));
  EXPECT_EQ(item(child(l_, 1))->pressed, 1);
  EXPECT_EQ(item(child(l_, 1))->selectable, 1);
  EXPECT_EQ(release(), 1);
  EXPECT_EQ(result(), (std::array<int32_t, 3>{1, 501, 1}));
  EXPECT_EQ(item(child(l_, 1))->pressed, 0);
  EXPECT_EQ(item(child(l_, 1))->toggled, 1);
  // The untouchable child: hit, nothing activated, nothing decided.
  EXPECT_EQ(press(150, 10), 0);
  EXPECT_EQ(item_list(l_)->touch_index, 2);
  EXPECT_EQ(item_list(l_)->active_index, 1);
  EXPECT_EQ(active_flags(), (std::vector<int>{0, 1, 0}));
  EXPECT_EQ(release(), 0);
  EXPECT_EQ(result()[0], 0);
  // A press on no child.
  press(5, 95);
  EXPECT_EQ(item_list(l_)->touch_index, -1);
  release();
  EXPECT_EQ(result()[0], 0);
  // A drag of 18 units decides nothing.
  press(10, 10);
  drag_to(10, 28);
  EXPECT_EQ(release(), 0);
  EXPECT_EQ(result()[0], 0);
  EXPECT_EQ(item_list(l_)->active_index, 0) << "activated at the press all the same";
}

// Mode 1: a first tap activates (with the activation sound), a second
// decides (sound 1, no activation sound). SetActiveItem moves the flags
// but not the index, so a press on that child is a first press again.
TEST_F(ItemListTest, SecondTapModeAndTheActivationSound) {
  widget_with_list(3, {{0, 0, 60, 60}, {60, 0, 60, 60}, {120, 0, 60, 60}}, 1);
  item_list(l_)->activate_sound = 9;
  struct Tap {
    float x;
    int32_t press_sound, release_sound, decided, active_index;
  };
  const Tap taps[] = {{70, 9, 0, -1, 1}, {70, 0, 1, 1, 1}, {10, 9, 0, -1, 0}, {10, 0, 1, 0, 0}};
  for (const Tap& t : taps) {
    SCOPED_TRACE(t.x);
    EXPECT_EQ(press(t.x, 10), t.press_sound);
    EXPECT_EQ(release(), t.release_sound);
    EXPECT_EQ(result(), t.decided >= 0 ? (std::array<int32_t, 3>{1, 500 + t.decided, t.decided})
                                       : (std::array<int32_t, 3>{0, 0, 0}));
    EXPECT_EQ(item_list(l_)->active_index, t.active_index);
  }
  call(JobsMenuItemListControl_SetActiveItem, {l_, 2});
  EXPECT_EQ(active_flags(), (std::vector<int>{0, 0, 1}));
  EXPECT_EQ(item_list(l_)->active_index, 0);
  EXPECT_EQ(item_list(l_)->active_item, child(l_, 2));
  EXPECT_EQ(static_cast<int32_t>(call(JobsMenuItemListControl_GetActiveItemID, {l_})), 2);
  EXPECT_EQ(press(130, 10), 9) << "not the active index: the activation sound again";
  EXPECT_EQ(item_list(l_)->confirm_armed, 0);
  EXPECT_EQ(release(), 0);
  EXPECT_EQ(result()[0], 0);
  EXPECT_EQ(press(130, 10), 0);
  EXPECT_EQ(release(), 1);
  EXPECT_EQ(result(), (std::array<int32_t, 3>{1, 502, 2}));
  call(JobsMenuItemListControl_ClearActiveItem, {l_});
  EXPECT_EQ(active_flags(), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(item_list(l_)->active_item, 0u);
  EXPECT_EQ(static_cast<int32_t>(call(JobsMenuItemListControl_GetActiveItemID, {l_})), -1);
}

// Without activation on touch no tap decides; with deactivation every
// child loses its flag at the press and at the release.
TEST_F(ItemListTest, ActivationSettings) {
  widget_with_list(2, {{0, 0, 60, 60}, {60, 0, 60, 60}});
  item_list(l_)->activate_on_touch = 0;
  item_list(l_)->activate_sound = 9;
  EXPECT_EQ(press(10, 10), 0);
  EXPECT_EQ(item_list(l_)->active_index, -1);
  release();
  EXPECT_EQ(result()[0], 0);
  item_list(l_)->activate_on_touch = 1;
  item_list(l_)->deactivate_on_touch = 1;
  call(JobsMenuItemListControl_SetActiveItem, {l_, 1});
  press(10, 10);
  EXPECT_EQ(active_flags(), (std::vector<int>{1, 0})) << "cleared, then child 0 activated";
  EXPECT_EQ(release(), 1);
  EXPECT_EQ(result(), (std::array<int32_t, 3>{1, 500, 0}));
  EXPECT_EQ(active_flags(), (std::vector<int>{0, 0}));
  EXPECT_EQ(item_list(l_)->active_item, 0u);
}

// The drag decision: on every move beyond the distance while the pressed
// child is active, (1, the list's id, the value) and the index; the
// release then decides nothing more.
TEST_F(ItemListTest, DragDecidesOnEveryMoveBeyondTheDistance) {
  widget_with_list(2, {{0, 0, 200, 60}, {0, 60, 200, 60}});
  item_list(l_)->drag_decides = 1;
  item_list(l_)->drag_decide_distance = 30;
  item_list(l_)->drag_decide_value = 77;
  press(50, 10);
  struct Move {
    float x;
    bool reports;
  };
  const Move moves[] = {{70, false}, {75, false}, {80, false}, {80.5f, true}, {90, true}, {60, false}, {95, true}};
  widget(w_)->result_index = -9;
  bool reported = false;
  for (const Move& m : moves) {
    SCOPED_TRACE(m.x);
    drag_to(m.x, 10);
    reported = reported || m.reports;
    EXPECT_EQ(result(), m.reports ? (std::array<int32_t, 3>{1, 40, 77}) : (std::array<int32_t, 3>{0, 0, 0}));
    EXPECT_EQ(widget(w_)->result_index, reported ? 0 : -9) << "the active index, from the first report on";
  }
  EXPECT_EQ(release(), 0);
  EXPECT_EQ(result()[0], 0);
  // A child that is not active reports nothing.
  press(50, 70);
  item(child(l_, 1))->active = 0;
  drag_to(100, 70);
  drag_to(150, 70);
  EXPECT_EQ(result()[0], 0);
  release();
}

// The linked item follows the list's scroll at the same relative position
// while dragging and flinging, unless it is active itself; SyncScroll
// gives an axis without range offset 0.
TEST_F(ItemListTest, LinkedItemFollowsTheScroll) {
  widget_with_list(1, {{0, 0, 200, 300}});
  const uint64_t linked = new_item(0, 0, 50, 100);
  item(linked)->content_size = {80, 150};  // range (-30, -50)
  item_list(l_)->linked_item = linked;
  press(50, 80);
  drag_to(50, 60);  // the drag starts
  drag_to(50, 20);  // -60 of -200
  EXPECT_EQ(item(l_)->scroll_offset.y, -60.0f);
  EXPECT_EQ(item(linked)->scroll_offset.y, -15.0f) << "0.3 of -50, truncated";
  EXPECT_EQ(item(linked)->scroll_offset.x, 0.0f) << "no horizontal range: 0";
  item(linked)->active = 1;
  drag_to(50, 0);
  EXPECT_EQ(item(l_)->scroll_offset.y, -80.0f);
  EXPECT_EQ(item(linked)->scroll_offset.y, -15.0f) << "an active linked item keeps its place";
  item(linked)->active = 0;
  // The widget's Leave at the release clears the velocity: no fling then.
  release();
  EXPECT_EQ(item(l_)->scroll_offset.y, -80.0f);
  EXPECT_EQ(item(l_)->scroll_velocity.y, 0.0f);
  // A fling of Update, 0.8 less a step, truncated.
  item(l_)->scroll_velocity.y = -20;
  call(JobsMenuItemListControl_Update, {l_});
  EXPECT_EQ(item(l_)->scroll_offset.y, -100.0f);
  EXPECT_EQ(item(linked)->scroll_offset.y, -25.0f);
  EXPECT_EQ(item(l_)->scroll_velocity.y, -19.0f);
  call(JobsMenuItemListControl_Update, {l_});
  EXPECT_EQ(item(l_)->scroll_offset.y, -119.0f);
  EXPECT_EQ(item(linked)->scroll_offset.y, -29.0f);
  // Not while touched.
  item(l_)->touch_inside = 1;
  call(JobsMenuItemListControl_Update, {l_});
  EXPECT_EQ(item(l_)->scroll_offset.y, -119.0f);
  item(l_)->touch_inside = 0;
  // SyncScroll alone, and SetScrollOffset's clamp.
  vector2 p{-3.7f, -500};
  call(JobsMenuItemListControl_SetScrollOffset, {l_, guest_addr(&p)});
  EXPECT_EQ(item(l_)->scroll_offset.x, 0.0f);
  EXPECT_EQ(item(l_)->scroll_offset.y, -200.0f);
  call(JobsMenuItemListControl_SyncScroll, {l_});
  EXPECT_EQ(item(linked)->scroll_offset.y, -50.0f);
  item_list(l_)->linked_item = 0;
  call(JobsMenuItemListControl_SyncScroll, {l_});
  delete_item(linked);
}

// ---- Drawing ------------------------------------------------------------------------------

class ItemListDrawTest : public ItemListTest {
 protected:
  void SetUp() override {
    ItemListTest::SetUp();
    const int icons[] = {4, 5, 6, 7};
    for (int k = 0; k < 4; ++k)
      cell(icons[k], static_cast<int16_t>(k % 2), static_cast<int16_t>(4 * k), static_cast<int16_t>(2 * k),
           static_cast<int16_t>(10 + k), static_cast<int16_t>(12 + k));
  }
  Vertices draw(uint64_t l) {
    return vertices([&] { call(JobsMenuItemListControl_Draw, {l, self()}); });
  }
  // Child c drawn at pos as the list draws it.
  void child_at(uint64_t c, float x, float y) {
    call(KelGraphics3D_PushMatrix, {self()});
    call(KelGraphics3D_Translate, {self()}, {x, y, 0});
    call(MenuTextButton_Draw, {c, self()});
    call(KelGraphics3D_PopMatrix, {self()});
  }
  void arrow(int32_t n, float x, float y, int32_t anchor) {
    call(GameClass_DrawIcon, {game(), self(), word(n), word(anchor), 0, 160, 0xFFFFFF00u}, {x, y});
  }
  uint64_t box(uint64_t l, int32_t k, float x, float y, float w, float h) {
    const uint64_t c = new_text_button(k, nullptr, 0, 0, 1, 1);
    set_rect(c, x, y, w, h);
    guest_write<uint64_t>(item_list(l)->items + 8ull * static_cast<uint64_t>(k), c);
    return c;
  }
};

// The frame of each type, the children that overlap the view at their
// scrolled places (in slot order, invisible ones left out), the view's
// scissor, and the arrows by the frame counter.
TEST_F(ItemListDrawTest, FrameChildrenAndArrows) {
  struct Case {
    int32_t frame_type;
    std::function<void()> frame;
  };
  const Case cases[] = {
      {3,
       [this] {
         call_stack(GameClass_DrawBorderWindow, {game(), self(), 0, 0, 200, 100, 160, 0}, {0, 0});
       }},
      {2,
       [this] {
         call_stack(GameClass_DrawWindowFrame, {game(), self(), 20, 0, 0, 200, 100, 160}, {0xFFFFFF00u});
       }},
      {1,
       [this] {
         call(GameClass_DrawWindow, {game(), self(), 0, 0, 200, 100, 160});
       }},
      {0, [] {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frame_type);
    const uint64_t l = new_item_list(6, kX, kY, 200, 100, 200, 300);
    item_list(l)->frame_type = c.frame_type;
    const uint64_t a = box(l, 0, 0, 0, 200, 40);      // above the view once scrolled
    const uint64_t b = box(l, 1, 10, 60, 50, 40.5f);  // partly visible
    const uint64_t d = box(l, 3, 20, 100, 30, 30);    // in view
    const uint64_t e = box(l, 4, 0, 200, 10, 10);     // below the view
    const uint64_t f = box(l, 5, 60, 100, 10, 10);    // invisible
    item(f)->visible = 0;
    item(l)->scroll_offset.y = -60.5f;
    gc()->frame_counter = 8;  // phase 1
    static_cast<void>(a);
    static_cast<void>(e);
    gl_frame_clear_lists();
    c.frame();
    const size_t frame_draws = gl_frame.draws.size();
    const Vertices want = reference([&] {
      c.frame();
      child_at(b, 10, -0.5f);
      child_at(d, 20, 39.5f);
      arrow(7, 100, 0, 10);
      arrow(5, 100, 100, 34);
    });
    EXPECT_EQ(draw(l), want);
    ASSERT_GE(gl_frame.draws.size(), frame_draws + 2);
    EXPECT_EQ(gl_frame.draws[frame_draws].clip_x, 100);
    EXPECT_EQ(gl_frame.draws[frame_draws].clip_y, 50);
    EXPECT_EQ(gl_frame.draws[frame_draws].clip_w, 200);
    EXPECT_EQ(gl_frame.draws[frame_draws].clip_h, 100);
    EXPECT_FALSE(gl_context.scissor_test);
    EXPECT_EQ(g().stack_depth, 0);
    delete_list(l);
  }
}

// The arrows: up while scrolled down, down while content lies below, the
// two icons alternating every 8 frames; the save scene's hook before the
// down arrow moves it (s1), behind no switch.
TEST_F(ItemListDrawTest, ArrowsAndTheSaveInfoHook) {
  const uint64_t l = new_item_list(0, kX, kY, 200, 100, 200, 300);
  item_list(l)->frame_type = 0;
  struct Case {
    float y;
    int32_t frames;
    bool up, down;
  };
  for (const Case c :
       {Case{0, 0, false, true}, Case{-1, 7, true, true}, Case{-200, 8, true, false}, Case{-100, 23, true, true}}) {
    SCOPED_TRACE(c.y);
    item(l)->scroll_offset.y = c.y;
    gc()->frame_counter = c.frames;
    const int32_t phase = (c.frames / 8) % 2;
    const Vertices got = draw(l);
    Vertices want;
    if (c.up) want = vertices([&] { arrow(6 + phase, 100, 0, 10); });
    if (c.down) {
      const Vertices v = vertices([&] { arrow(4 + phase, 100, 100, 34); });
      want.insert(want.end(), v.begin(), v.end());
    }
    EXPECT_EQ(got, want);
  }
  static std::vector<uint64_t> sites;
  sites.clear();
  guest_hook_install(GuestHook::kSaveInfo, [](GuestContext* c, uint64_t site) {
    sites.push_back(site);
    guest_set_float(c, 1, guest_float(c, 1) + 8);
    return 1;
  });
  item(l)->scroll_offset.y = 0;
  gc()->frame_counter = 0;
  EXPECT_EQ(draw(l), reference([&] { arrow(4, 100, 108, 34); })) << "the down arrow 8 lower";
  EXPECT_EQ(sites, (std::vector<uint64_t>{0x3f6460}));
  item(l)->scroll_offset.y = -200;
  sites.clear();
  draw(l);
  EXPECT_TRUE(sites.empty()) << "only before a down arrow";
  item_list(l)->show_scroll_arrows = 0;
  item(l)->scroll_offset.y = -100;
  EXPECT_TRUE(draw(l).empty());
  EXPECT_TRUE(sites.empty());
  delete_list(l);
}

}  // namespace

// The base item's operations called as the game calls them (drag threshold,
// scrolling and its clamps, captions, held frames), the virtual tables of the
// four classes, the item list's ownership (persistent items survive every
// removal), the panel and the text button.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

#include "game/ui/ui_provider.h"
#include "game/ui/widget_fixture.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

class MenuItemTest : public WidgetTest {
 protected:
  // A touch operation called with point p, as the widget calls it.
  void touch(GuestFn fn, uint64_t it, float x, float y) {
    point_ = {x, y};
    call(fn, {it, guest_addr(&point_)});
  }
  vector2 point_{};
};

TEST_F(MenuItemTest, ConstructorAndInitializeGiveTheDefaults) {
  const uint64_t it = new_item(1, 2, 3, 4);
  call(MenuItem_SetText, {it, text("abc")});
  item(it)->id = 9;
  item(it)->owner = 0x1234;
  item(it)->toggled = 1;
  call(MenuItem_Initialize, {it});
  const MenuItem& m = *item(it);
  EXPECT_EQ(m.vtable, ui_vtable(UiVtable::kMenuItem));
  EXPECT_EQ(m.id, 0);
  EXPECT_EQ(m.owner, 0u);
  EXPECT_EQ(m.text, 0u);
  EXPECT_EQ(m.toggled, 0);
  EXPECT_EQ((std::array<int, 6>{m.enabled, m.visible, m.touchable, m.selectable, m.catch_all_touches, m.persistent}),
            (std::array<int, 6>{1, 1, 1, 1, 0, 0}));
  EXPECT_EQ(m.x, 0.0f);
  EXPECT_EQ(m.font_size, -1);
  EXPECT_EQ(m.text_color, -1);
  EXPECT_EQ(m.align, 18);
  EXPECT_EQ(std::bit_cast<uint32_t>(m.spare_limits[0]), 0x7F7FFFEEu);
  EXPECT_EQ(m.spare_limits[1], 0.0f);
  delete_item(it);
  // A subclass's fields in the item's tail padding stay.
  const uint64_t b = new_button(4, 1, 12, "b", 0, 0, 10, 10);
  call(MenuItem_Initialize, {b});
  EXPECT_EQ(button(b)->kind, 4);
  EXPECT_EQ(item(b)->id, 0);
  delete_item(b);
}

// TouchMove: the drag starts at a distance of 18.0 from the press and the
// move that starts it does not scroll.
TEST_F(MenuItemTest, DragStartsAtEighteenUnits) {
  struct Case {
    float x, y;
    uint8_t dragging;
  };
  const Case cases[] = {{18.0f, 0, 1},     {17.9f, 0, 0},     {0, -18.0f, 1},
                        {10.8f, 14.4f, 1}, {10.8f, 14.3f, 0}, {kNaN, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ")");
    const uint64_t it = new_item(0, 0, 100, 40);
    item(it)->content_size = {300, 300};
    touch(MenuItem_TouchDown, it, 0, 0);
    touch(MenuItem_TouchMove, it, c.x, c.y);
    EXPECT_EQ(item(it)->dragging, c.dragging);
    EXPECT_EQ(item(it)->scroll_offset.x, 0.0f);
    EXPECT_EQ(item(it)->scroll_offset.y, 0.0f);
    EXPECT_EQ(item(it)->prev_point.x, 0.0f);
    delete_item(it);
  }
}

// While dragging, the offset moves by the step, truncated toward zero and
// clamped between the content's end and 0 (min first, max second).
TEST_F(MenuItemTest, DragScrollsWithTruncationAndClamps) {
  struct Case {
    const char* name;
    float cw, ch;  // content (the item is 100 x 40)
    float ox, oy;  // offset before
    float dx, dy;  // the dragged step
    float wx, wy;  // offset after
  };
  const Case cases[] = {
      {"no move", 300, 300, -10, -10, 0, 0, -10, -10},
      {"0.6 from 0", 300, 40, 0, 0, 0.6f, 0, 0, 0},
      {"0.6 from -10", 300, 40, -10, 0, 0.6f, 0, -9, 0},
      {"-0.6 from -10", 300, 40, -10, 0, -0.6f, 0, -10, 0},
      {"to the end", 300, 200, -150, -100, -100, -100, -200, -160},
      {"not past 0", 300, 200, -5, -5, 50, 50, 0, 0},
      {"content equal to size", 100, 40, 0, 0, -30, 25, 0, 0},
      {"no content", 0, 0, 0, 0, -3, -2, 100, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint64_t it = new_item(0, 0, 100, 40);
    item(it)->content_size = {c.cw, c.ch};
    touch(MenuItem_TouchDown, it, 50, 20);
    touch(MenuItem_TouchMove, it, 50, 60);  // starts the drag
    ASSERT_EQ(item(it)->dragging, 1);
    item(it)->scroll_offset = {c.ox, c.oy};
    touch(MenuItem_TouchMove, it, 50 + c.dx, 60 + c.dy);
    EXPECT_EQ(item(it)->scroll_offset.x, c.wx);
    EXPECT_EQ(item(it)->scroll_offset.y, c.wy);
    delete_item(it);
  }
}

// SetScrollOffset clamps the same way; NaN and huge values truncate as the
// processor does.
TEST_F(MenuItemTest, SetScrollOffsetClamps) {
  struct Case {
    float px, py, wx, wy;
  };
  const Case cases[] = {
      {-50.7f, -20.2f, -50, -20}, {10, 10, 0, 0},         {-1000, -1000, -200, -160},
      {kNaN, kNaN, 0, 0},         {-3e9f, 3e9f, -200, 0},
  };
  const uint64_t it = new_item(0, 0, 100, 40);
  item(it)->content_size = {300, 200};
  for (const Case& c : cases) {
    touch(MenuItem_SetScrollOffset, it, c.px, c.py);
    EXPECT_EQ(item(it)->scroll_offset.x, c.wx) << c.px;
    EXPECT_EQ(item(it)->scroll_offset.y, c.wy) << c.py;
  }
  delete_item(it);
}

TEST_F(MenuItemTest, ScrollMinimumAndTouchMove) {
  const uint64_t it = new_item(0, 0, 100, 40);
  struct Case {
    float cw, ch, wx, wy;
  };
  for (const Case& c : {Case{300, 100, -200, -60}, Case{80, 40, 0, 0}, Case{100.5f, 10, -0.5f, 0}}) {
    item(it)->content_size = {c.cw, c.ch};
    call(MenuItem_CalcScrollMin, {it});
    EXPECT_EQ(guest_float(ctx(), 0), c.wx) << c.cw;
    EXPECT_EQ(guest_float(ctx(), 1), c.wy) << c.ch;
  }
  touch(MenuItem_TouchDown, it, 5, 6);
  touch(MenuItem_TouchMove, it, 2, 10);
  call(MenuItem_CalcTouchMove, {it});
  EXPECT_EQ(guest_float(ctx(), 0), -3.0f);
  EXPECT_EQ(guest_float(ctx(), 1), 4.0f);
  delete_item(it);
}

TEST_F(MenuItemTest, TouchOperationsSetFlagsAndPoints) {
  const uint64_t w = new_widget();
  const uint64_t it = new_item(0, 0, 100, 40);
  // Without owner TouchUp only updates the item.
  touch(MenuItem_TouchDown, it, 3, 4);
  EXPECT_EQ((std::array<int, 3>{item(it)->pressed, item(it)->touch_inside, item(it)->dragging}),
            (std::array<int, 3>{1, 1, 0}));
  call(MenuItem_Update, {it});
  call(MenuItem_Update, {it});
  touch(MenuItem_TouchMove, it, 30, 4);
  touch(MenuItem_TouchUp, it, 40, 5);
  EXPECT_EQ(item(it)->cur_point.x, 40.0f);
  EXPECT_EQ(item(it)->pressed, 0);
  EXPECT_EQ(item(it)->touch_inside, 0);
  EXPECT_EQ(item(it)->dragging, 1) << "kept until the next press or Leave";
  EXPECT_EQ(item(it)->held_frames_last, 2);
  EXPECT_EQ(widget(w)->released_item, 0u);
  call(MenuItem_Update, {it});
  EXPECT_EQ(item(it)->held_frames, 0) << "not pressed";
  add(w, it);
  touch(MenuItem_TouchDown, it, 3, 4);
  EXPECT_EQ(item(it)->dragging, 0);
  touch(MenuItem_TouchUp, it, 3, 4);
  EXPECT_EQ(widget(w)->released_item, it);
  touch(MenuItem_TouchEnter, it, 1, 1);
  EXPECT_EQ(item(it)->touch_inside, 1);
  item(it)->pressed = 1;
  item(it)->held_frames = 7;
  touch(MenuItem_TouchLeave, it, 1, 1);
  EXPECT_EQ((std::array<int, 4>{item(it)->touch_inside, item(it)->pressed, item(it)->held_frames_last,
                                item(it)->held_frames}),
            (std::array<int, 4>{0, 0, 7, 0}));
  item(it)->held_frames = 3;
  item(it)->dragging = 1;
  call(MenuItem_Leave, {it});
  EXPECT_EQ(item(it)->dragging, 0);
  EXPECT_EQ(item(it)->held_frames, 0);
  EXPECT_EQ(item(it)->held_frames_last, 7) << "Leave keeps the last count";
}

TEST_F(MenuItemTest, SetTextKeepsAnOwnCopy) {
  const uint64_t it = new_item(0, 0, 1, 1);
  std::string source = "abc";
  call(MenuItem_SetText, {it, guest_addr(source.data())});
  source[0] = 'x';
  EXPECT_EQ(caption(it), "abc");
  EXPECT_NE(item(it)->text, guest_addr(source.data()));
  call(MenuItem_SetText, {it, text("")});
  EXPECT_EQ(caption(it), "");
  call(MenuItem_SetText, {it, 0});
  EXPECT_EQ(item(it)->text, 0u);
  call(MenuItem_SetText, {it, text("again")});
  call(MenuItem_Finalize, {it});
  EXPECT_EQ(item(it)->text, 0u);
  delete_item(it);
}

// The slots of each class: the table's order, the class's own touch-down
// in slot 6 (the pad UI tells classes by it).
TEST_F(MenuItemTest, VirtualTablesHoldEachClassesOperationsInSlotOrder) {
  struct Case {
    UiVtable table;
    std::array<GuestFn, kMenuItemSlotCount> slots;
  };
  const Case cases[] = {
      {UiVtable::kMenuItem,
       {MenuItem_dtor, MenuItem_delete, MenuItem_Initialize, MenuItem_Finalize, MenuItem_Enter, MenuItem_Leave,
        MenuItem_TouchDown, MenuItem_TouchMove, MenuItem_TouchUp, MenuItem_TouchEnter, MenuItem_TouchLeave,
        MenuItem_Update, MenuItem_Draw, MenuItem_Unused, MenuItem_SetScrollOffset}},
      {UiVtable::kMenuPanel,
       {MenuPanel_dtor, MenuPanel_delete, MenuPanel_Initialize, MenuPanel_Finalize, MenuItem_Enter, MenuItem_Leave,
        MenuPanel_TouchDown, MenuPanel_TouchMove, MenuPanel_TouchUp, MenuItem_TouchEnter, MenuItem_TouchLeave,
        MenuPanel_Update, MenuPanel_Draw, MenuItem_Unused, MenuItem_SetScrollOffset}},
      {UiVtable::kMenuTextButton,
       {MenuTextButton_dtor, MenuTextButton_delete, MenuItem_Initialize, MenuItem_Finalize, MenuItem_Enter,
        MenuItem_Leave, MenuItem_TouchDown, MenuItem_TouchMove, MenuTextButton_TouchUp, MenuItem_TouchEnter,
        MenuItem_TouchLeave, MenuTextButton_Update, MenuTextButton_Draw, MenuItem_Unused, MenuItem_SetScrollOffset}},
      {UiVtable::kJobsMenuButton,
       {JobsMenuButton_dtor, JobsMenuButton_delete, JobsMenuButton_Initialize, JobsMenuButton_Finalize, MenuItem_Enter,
        MenuItem_Leave, JobsMenuButton_TouchDown, JobsMenuButton_TouchMove, JobsMenuButton_TouchUp,
        JobsMenuButton_TouchEnter, JobsMenuButton_TouchLeave, JobsMenuButton_Update, JobsMenuButton_Draw,
        MenuItem_Unused, MenuItem_SetScrollOffset}},
  };
  for (const Case& c : cases) {
    const uint64_t table = ui_vtable(c.table);
    for (int s = 0; s < kMenuItemSlotCount; ++s)
      EXPECT_EQ(guest_lookup_function(guest_read<uint64_t>(table + 8ull * s)), c.slots[s])
          << "table " << static_cast<int>(c.table) << " slot " << s;
  }
  // The panel's touch-down sits at its image offset.
  EXPECT_EQ(guest_read<uint64_t>(ui_vtable(UiVtable::kMenuPanel) + 8 * kSlotTouchDown), guest_image_addr(0x412d00));
  // Constructors store their class's table.
  const uint64_t p = new_panel(1, 0, 0, 10, 10), t = new_text_button(2, "t", 0, 0, 10, 10),
                 b = new_button(3, 3, -1, "b", 0, 0, 10, 10);
  EXPECT_EQ(item(p)->vtable, ui_vtable(UiVtable::kMenuPanel));
  EXPECT_EQ(item(t)->vtable, ui_vtable(UiVtable::kMenuTextButton));
  EXPECT_EQ(item(b)->vtable, ui_vtable(UiVtable::kJobsMenuButton));
  for (uint64_t it : {p, t, b}) delete_item(it);
}

// Persistent items are finalised (their caption freed) but never deleted:
// by RemoveItem, RemoveAll, the widget's Clear and Finalize and the
// destructors of the widget and of a panel. The test deletes them itself at
// the end; a double free or a leak shows under the sanitizers.
TEST_F(MenuItemTest, PersistentItemsSurviveEveryRemoval) {
  auto keep = [&](const char* name) {
    const uint64_t it = new_text_button(1, name, 0, 0, 10, 10);
    item(it)->persistent = 1;
    return it;
  };
  std::vector<uint64_t> kept;
  // RemoveItem and Clear of a widget, then its destructor.
  const uint64_t w = new_widget();
  for (const char* name : {"a", "b", "c"}) {
    kept.push_back(keep(name));
    add(w, kept.back());
    add(w, new_text_button(2, "owned", 0, 0, 10, 10));
  }
  call(MenuWidget_RemoveItem, {w, kept[0]});
  call(MenuWidget_Clear, {w});
  EXPECT_EQ(widget(w)->items.count, 0);
  kept.push_back(keep("d"));
  add(w, kept.back());
  add(w, new_text_button(2, "owned", 0, 0, 10, 10));
  call(MenuWidget_Finalize, {w});
  kept.push_back(keep("e"));
  add(w, kept.back());
  add(w, new_button(3, 4, -1, "owned button", 0, 0, 10, 10));
  destroy_widget(w);
  // A panel: ClearItems, then its destructor through its owner widget.
  const uint64_t w2 = new_widget();
  const uint64_t p = new_panel(5, 0, 0, 100, 100);
  add(w2, p);
  kept.push_back(keep("f"));
  call(MenuPanel_AddItem, {p, kept.back()});
  call(MenuPanel_AddItem, {p, new_text_button(2, "owned", 0, 0, 10, 10)});
  call(MenuPanel_ClearItems, {p});
  EXPECT_EQ(panel(p)->children.count, 0);
  kept.push_back(keep("g"));
  call(MenuPanel_AddItem, {p, kept.back()});
  call(MenuPanel_AddItem, {p, new_panel(6, 0, 0, 10, 10)});
  destroy_widget(w2);
  for (uint64_t it : kept) {
    EXPECT_EQ(item(it)->text, 0u) << "finalised";
    EXPECT_EQ(item(it)->id, 1) << "still alive";
    delete_item(it);
  }
}

// The item list: removal of each node fixes the links; an empty list's next
// node is head and tail; a list that owns no items leaves them alive.
TEST_F(MenuItemTest, CollectionLinksAndOwnership) {
  MenuItemCollection c{};
  const uint64_t list = guest_addr(&c);
  call(MenuItemCollection_ctor, {list});
  EXPECT_EQ((std::array<int, 2>{c.owns_nodes, c.owns_items}), (std::array<int, 2>{1, 1}));
  std::vector<uint64_t> its;
  for (int k = 0; k < 4; ++k) {
    its.push_back(new_item(0, 0, 1, 1));
    item(its.back())->id = k;
    call(MenuItemCollection_AddItem, {list, its.back()});
  }
  call(MenuItemCollection_AddItem, {list, 0});
  EXPECT_EQ(c.count, 4);
  EXPECT_EQ(item(its[0])->owner, 0u) << "the collection does not set the owner";
  EXPECT_EQ(call(MenuItemCollection_GetItem, {list, 2}), its[2]);
  // Middle, head, tail, last.
  for (int k : {1, 0, 3, 2}) {
    call(MenuItemCollection_RemoveItem, {list, its[static_cast<size_t>(k)]});
    std::vector<uint64_t> left = items_of(c);
    // Walking back from the tail gives the same nodes.
    std::vector<uint64_t> back;
    for (uint64_t n = c.tail; n != 0; n = guest_ptr<MenuItemNode>(n)->prev)
      back.insert(back.begin(), guest_ptr<MenuItemNode>(n)->item);
    EXPECT_EQ(back, left);
    EXPECT_EQ(static_cast<int>(left.size()), c.count);
  }
  EXPECT_EQ(c.head, 0u);
  EXPECT_EQ(c.tail, 0u);
  const uint64_t one = new_item(0, 0, 1, 1);
  call(MenuItemCollection_AddItem, {list, one});
  EXPECT_EQ(c.head, c.tail);
  EXPECT_NE(c.head, 0u);
  // Not owning items: RemoveAll finalises and keeps them.
  c.owns_items = 0;
  call(MenuItemCollection_RemoveAll, {list});
  EXPECT_EQ(c.count, 0);
  call(MenuItemCollection_dtor, {list});
  delete_item(one);
}

// A panel gives a press to its first child that it hits, in its scrolled
// coordinates; the child acts for the panel's owner while it is called.
TEST_F(MenuItemTest, PanelRoutesTouchesToItsFirstHitChild) {
  const uint64_t w = new_widget();
  const uint64_t p = new_panel(10, 100, 100, 300, 200);
  item(p)->scroll_offset = {-20, -10};
  const uint64_t first = new_text_button(11, "first", 0, 0, 100, 100);
  const uint64_t second = new_text_button(12, "second", 50, 50, 100, 100);
  const uint64_t off = new_text_button(13, "off", 0, 0, 300, 200);
  item(off)->enabled = 0;
  call(MenuPanel_AddItem, {p, off});
  call(MenuPanel_AddItem, {p, first});
  call(MenuPanel_AddItem, {p, second});
  add(w, p);
  EXPECT_EQ(item(first)->owner, 0u);
  // (175, 175) on screen: (75, 75) in the panel, (95, 85) with the scroll:
  // inside both children.
  down(175, 175);
  step(w);
  EXPECT_EQ(panel(p)->active_child, first);
  EXPECT_EQ(item(first)->active, 1);
  EXPECT_EQ(item(first)->start_point.x, 95.0f);
  EXPECT_EQ(item(first)->start_point.y, 85.0f);
  EXPECT_EQ(item(first)->owner, 0u) << "restored after the call";
  EXPECT_EQ(item(second)->pressed, 0);
  EXPECT_EQ(widget(w)->selected_item, first) << "the panel was selected: its child takes over";
  move(170, 175);
  step(w);
  EXPECT_EQ(item(first)->cur_point.x, 90.0f);
  move(171, 176);
  step(w);
  up();
  step(w);
  EXPECT_EQ(widget(w)->result_kind, 1);
  EXPECT_EQ(widget(w)->result_id, 11) << "the child's result in the panel's owner";
  EXPECT_EQ(widget(w)->released_item, first) << "the child's TouchUp ran last";
  EXPECT_EQ(panel(p)->active_child, 0u);
  EXPECT_EQ(item(first)->active, 0);
  // Without a child hit, the panel drags its own content.
  item(p)->content_size = {1000, 1000};
  item(p)->scroll_offset = {0, 0};
  tap(w, 390, 290, {{390, 250}, {380, 240}});
  EXPECT_EQ(panel(p)->active_child, 0u);
  EXPECT_EQ(item(p)->scroll_offset.x, -10.0f);
  EXPECT_EQ(item(p)->scroll_offset.y, -10.0f);
}

TEST_F(MenuItemTest, PanelUpdatesAndDrawsItsChildrenUnclipped) {
  const uint64_t w = new_widget();
  const uint64_t p = new_panel(10, 100, 50, 50, 50);
  item(p)->scroll_offset = {-5, -3};
  const uint64_t child = new_item(0, 0, 10, 10);
  const uint64_t box = new_text_button(1, nullptr, 20, 10, 200, 30);
  const uint64_t hidden = new_text_button(2, nullptr, 0, 0, 10, 10);
  item(hidden)->visible = 0;
  for (uint64_t c : {child, box, hidden}) call(MenuPanel_AddItem, {p, c});
  add(w, p);
  item(child)->pressed = 1;
  call(MenuPanel_Update, {p});
  EXPECT_EQ(item(child)->held_frames, 1);
  item(p)->pressed = 1;
  call(MenuPanel_Update, {p});
  EXPECT_EQ(item(p)->held_frames, 0) << "the panel's own count is not advanced";
  gl_frame_clear_lists();
  call(MenuWidget_Draw, {w, self()});
  ASSERT_EQ(gl_frame.draws.size(), 1u);
  EXPECT_EQ(corner(gl_frame.draws[0]), (std::array<float, 2>{115, 57}));
  const DrawRecord& d = gl_frame.draws[0];
  EXPECT_EQ((std::array<int, 4>{d.clip_x, d.clip_y, d.clip_w, d.clip_h}), (std::array<int, 4>{100, 50, 50, 50}))
      << "the widget clips the panel; the panel does not clip its children";
}

// A text button fires where the touch lifts inside it, edges included, drag
// or not.
TEST_F(MenuItemTest, TextButtonFiresOnReleaseInsideItsRectangle) {
  struct Case {
    float x, y;
    int32_t kind;
  };
  const Case cases[] = {{40, 20, 1},   {40, 0, 1},     {0, 20, 1},  {40.5f, 0, 0},
                        {-0.5f, 0, 0}, {10, 20.5f, 0}, {kNaN, 0, 0}};
  const uint64_t w = new_widget();
  const uint64_t b = new_text_button(21, "t", 100, 100, 40, 20);
  add(w, b);
  for (const Case& c : cases) {
    call(MenuWidget_ResetResultParam, {w});
    touch(MenuItem_TouchDown, b, 1, 1);
    touch(MenuTextButton_TouchUp, b, c.x, c.y);
    EXPECT_EQ(widget(w)->result_kind, c.kind) << c.x << ", " << c.y;
    EXPECT_EQ(widget(w)->result_id, c.kind == 1 ? 21 : 0);
  }
  // Through the widget: a drag that ends on the far corner fires.
  tap(w, 101, 101, {{140, 120}});
  EXPECT_EQ(widget(w)->result_id, 21);
  EXPECT_EQ(item(b)->dragging, 0);
  tap(w, 101, 101, {{140.5f, 100}});
  EXPECT_EQ(widget(w)->result_kind, 0);
  // Drawn: grey box, green while active, the caption centred.
  prepare("t");
  gl_frame_clear_lists();
  call(MenuTextButton_Draw, {b, self()});
  ASSERT_GE(gl_frame.draws.size(), 2u) << "the box and the caption";
  const float* grey = gl_frame.vertices[gl_frame.draws[0].first].col;
  EXPECT_NEAR(grey[0], 0x80 / 255.0f, 1e-6f);
  EXPECT_NEAR(grey[3], 0x80 / 255.0f, 1e-6f);
  item(b)->active = 1;
  gl_frame_clear_lists();
  call(MenuTextButton_Draw, {b, self()});
  ASSERT_GE(gl_frame.draws.size(), 2u);
  const float* green = gl_frame.vertices[gl_frame.draws[0].first].col;
  EXPECT_EQ((std::array<float, 3>{green[0], green[1], green[2]}), (std::array<float, 3>{0, 1, 0}));
  EXPECT_EQ(g().color, 0xFFFFFF80u) << "the caption's colour";
}

}  // namespace

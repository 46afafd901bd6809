// The world-map screen: the places and the list of each tab, tab switches,
// the row choice that centres its place, the map drag, the marker tap, the
// pinch, the blink cycles of the markers, the screen without a usable map
// image, and its end.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "game/core/draw/windows.guest.h"
#include "game/engine/graphics/touch_panel.h"
#include "game/menu/world_map_fixture.h"
#include "game/ui/menu_widget.guest.h"
#include "runtime/guest_hooks.h"
#include "runtime/hook_switches.h"
#include "support/aarch64_reference.h"

namespace world_map_test {
namespace {

using mapdata::Event;
using Rows = std::vector<std::pair<int32_t, std::string>>;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The tab buttons' and a list row's centres.
constexpr float kTab1X = 451, kTab2X = 577, kTabY = 22;

// Events 0-7: places of both kinds with ties, a hidden one, one without a
// place kind, a kind that is never listed, and a chara event.
std::vector<Event> mixed_events() {
  Event chara = mapdata::chara_event(7, 9, 9);
  chara.header[47] = 3;
  chara.header[49] = 17;
  chara.header[51] = 2;
  return {place(0, 3, 4, 2, 10, 5), place(1, 5, 5, 2, 11, 1),
          place(2, 6, 1, 2, 12, 5), hidden(place(3, 7, 7, 2, 13, 0)),
          place(4, 8, 8, 0, 14, 0), place(5, 1, 2, 3, 15, 0x8000),
          place(6, 2, 2, 4, 16, 0), chara};
}

TEST_F(WorldMapTest, PlacesAndTheListOfEachTab) {
  events(mixed_events());
  open();
  ASSERT_EQ(menu().world_map_place_count, 6);
  struct Want {
    int32_t kind, name, x, y, w, h, order;
  };
  const Want want[6] = {{2, 10, 3, 4, 2, 3, 5},      {2, 11, 5, 5, 2, 3, 1}, {2, 12, 6, 1, 2, 3, 5},
                        {3, 15, 1, 2, 2, 3, 0x8000}, {4, 16, 2, 2, 2, 3, 0}, {3, 17, 0, 0, 1, 1, 2}};
  for (int j = 0; j < 6; ++j) {
    SCOPED_TRACE(j);
    const WorldMapPlace& p = place_record(j);
    EXPECT_EQ(p.in_use, 1);
    EXPECT_EQ(p.kind, want[j].kind);
    EXPECT_EQ(p.name, want[j].name);
    EXPECT_EQ(p.cell_x, want[j].x);
    EXPECT_EQ(p.cell_y, want[j].y);
    EXPECT_EQ(p.width, want[j].w);
    EXPECT_EQ(p.height, want[j].h);
    EXPECT_EQ(p.order, want[j].order);
  }
  EXPECT_EQ(menu().world_map_cells[0], kCellsW);
  EXPECT_EQ(menu().world_map_cells[1], kCellsH);
  EXPECT_EQ(menu().world_map_kind, 0);
  // Order 1, then the tie at order 5 in event order.
  EXPECT_EQ(rows(), (Rows{{1, "s11"}, {0, "s10"}, {2, "s12"}}));
  EXPECT_EQ(list_item().id, 2);
  EXPECT_EQ(list().row_count, 3);
  EXPECT_EQ(list().selected_index, -1);
  EXPECT_EQ((std::array<float, 4>{list_item().x, list_item().y, list_item().w, list_item().h}),
            (std::array<float, 4>{kListX, kListY, kListW, kListH}));
  EXPECT_EQ(list().cell_height, kRowHeight);

  const MenuWidget& tabs = *guest_ptr<MenuWidget>(menu().world_map_tabs);
  const uint64_t tab1 = call(MenuWidget_GetItem, {menu().world_map_tabs, 1});
  ASSERT_NE(tab1, 0u);
  EXPECT_EQ(tabs.selected_item, tab1);
  EXPECT_EQ(guest_ptr<MenuItem>(tab1)->x, 388.0f);
  EXPECT_EQ(guest_ptr<const char>(guest_ptr<MenuItem>(tab1)->text), std::string("m490"));
  EXPECT_EQ(guest_ptr<JobsMenuButton>(tab1)->highlight_selected, 1);
  const uint64_t back = call(MenuWidget_GetItem, {menu().world_map_list_widget, 1});
  ASSERT_NE(back, 0u);
  EXPECT_EQ(guest_ptr<const char>(guest_ptr<MenuItem>(back)->text), std::string("m440"));
  // The map image came from the pack under the formatted name.
  EXPECT_EQ(map_image().image_width, kImageW);
  EXPECT_EQ(map_image().image_height, kImageH);
  EXPECT_NE(map_image().texture_name, 0u);

  menu_touch(kTouchDown, kTab2X, kTabY);
  menu_touch(kTouchUp, kTab2X, kTabY);
  EXPECT_EQ(menu().world_map_kind, 1);
  EXPECT_EQ(rows(), (Rows{{5, "s17"}, {3, "s15"}})) << "kinds 0 and 4 are never listed";
}

// The scroll bar's range: the rows' height and 4, less the view.
TEST_F(WorldMapTest, ScrollBarSpansTheRows) {
  for (int n : {0, 3, 12}) {
    SCOPED_TRACE(n);
    std::vector<Event> evs;
    for (int k = 0; k < n; ++k) evs.push_back(place(static_cast<int16_t>(k), 1, 1, 2, 1, 0));
    events(evs);
    open();
    const MenuWidget& w = *guest_ptr<MenuWidget>(menu().world_map_list_widget);
    ASSERT_EQ(w.items.count, 3);
    const uint64_t node = w.items.head;
    const uint64_t bar = guest_ptr<MenuItemNode>(guest_ptr<MenuItemNode>(node)->next)->item;
    const int32_t view = static_cast<int32_t>(292.0f / kRowHeight * kRowHeight);
    EXPECT_EQ(guest_ptr<JobsMenuScrollBar>(bar)->range, std::max(0, n * 44 + 4 - view));
    EXPECT_EQ(guest_ptr<MenuItem>(bar)->x, 608.0f);
    EXPECT_EQ(guest_ptr<MenuItem>(bar)->selectable, 0);
    on_menu(MenuClass_MenuEnd);
  }
}

// More than 256 places of one kind: the first 256 by index are listed.
TEST_F(WorldMapTest, AtMost256PlacesOfAKindAreListed) {
  std::vector<Event> evs;
  for (int k = 0; k < 300; ++k)
    evs.push_back(place(static_cast<int16_t>(k), 1, 1, 2, 1, static_cast<uint16_t>(299 - k)));
  events(evs);
  open();
  ASSERT_EQ(list().item_count, 256);
  EXPECT_EQ(rows().front().first, 255);
  EXPECT_EQ(rows().back().first, 0);
}

// Each tab keeps its selection and scroll while the other is shown; the
// first visit has none.
TEST_F(WorldMapTest, TabSwitchesRestoreSelectionAndScroll) {
  std::vector<Event> evs;
  for (int k = 0; k < 10; ++k) evs.push_back(place(static_cast<int16_t>(k), 1, 1, 2, 1, static_cast<uint16_t>(k)));
  for (int k = 10; k < 18; ++k) evs.push_back(place(static_cast<int16_t>(k), 1, 1, 3, 1, static_cast<uint16_t>(k)));
  events(evs);
  open();
  const auto switch_to = [&](float x) {
    menu_touch(kTouchDown, x, kTabY);
    menu_touch(kTouchUp, x, kTabY);
  };
  list().selected_index = 4;
  list_item().scroll_offset = {0.0f, -88.0f};
  switch_to(kTab2X);
  ASSERT_EQ(menu().world_map_kind, 1);
  EXPECT_EQ(list().selected_index, -1);
  EXPECT_EQ(list_item().scroll_offset.y, 0.0f);
  list().selected_index = 2;
  list_item().scroll_offset = {0.0f, -44.0f};
  const uint64_t shown = menu().world_map_list;
  switch_to(kTab2X);
  EXPECT_EQ(menu().world_map_list, shown) << "the shown tab is not rebuilt";
  switch_to(kTab1X);
  ASSERT_EQ(menu().world_map_kind, 0);
  EXPECT_EQ(list().selected_index, 4);
  EXPECT_EQ(list_item().scroll_offset.y, -88.0f);
  switch_to(kTab2X);
  EXPECT_EQ(list().selected_index, 2);
  EXPECT_EQ(list_item().scroll_offset.y, -44.0f);
}

// A row choice sets the target so that the place is centred, as far as the
// limits allow; the map eases there over the following steps.
TEST_F(WorldMapTest, ARowChoiceCentresItsPlace) {
  struct Case {
    uint8_t x, y;
    float zoom;
  };
  for (const Case c : {Case{10, 5, 2.0f}, Case{0, 0, 2.0f}, Case{19, 9, 2.0f}, Case{19, 9, 3.5f}, Case{10, 5, 1.0f}}) {
    SCOPED_TRACE(testing::Message() << int(c.x) << "," << int(c.y) << " zoom " << c.zoom);
    events({place(0, c.x, c.y, 2, 1, 0)});
    open();
    menu().world_map_zoom = {c.zoom, c.zoom};
    const double lim = 384.0 - 384.0 * c.zoom;
    const double want_x = std::clamp(192.0 - cell_x(c.x), lim, 0.0);
    const double want_y = std::clamp(192.0 - cell_y(c.y), lim, 0.0);
    choose_row(0);
    EXPECT_NEAR(menu().world_map_target.x, want_x, 1e-3);
    EXPECT_NEAR(menu().world_map_target.y, want_y, 1e-3);
    int steps = 0;
    while (steps < 200 && (menu().world_map_pos.x != menu().world_map_target.x ||
                           menu().world_map_pos.y != menu().world_map_target.y)) {
      menu_step();
      ++steps;
    }
    EXPECT_EQ(menu().world_map_pos.x, menu().world_map_target.x);
    EXPECT_EQ(menu().world_map_pos.y, menu().world_map_target.y);
    on_menu(MenuClass_MenuEnd);
  }
}

// One finger drags the map within its limits; at zoom 1 they are 0 and 0.
TEST_F(WorldMapTest, DragWithinTheLimits) {
  struct Case {
    float zoom, dx, dy, want_x, want_y;
  };
  for (const Case c : {Case{1.0f, -30, -20, 0, 0}, Case{2.0f, -30, -20, -30, -20}, Case{2.0f, 30, 20, 0, 0},
                       Case{2.0f, -500, -500, -384, -384}}) {
    SCOPED_TRACE(testing::Message() << c.zoom << " " << c.dx << "," << c.dy);
    events({});
    open();
    menu().world_map_zoom = {c.zoom, c.zoom};
    menu_touch(kTouchDown, 200, 200);
    menu_touch(kTouchMove, 200 + c.dx, 200 + c.dy);
    EXPECT_EQ(menu().world_map_pos.x, c.want_x);
    EXPECT_EQ(menu().world_map_pos.y, c.want_y);
    EXPECT_EQ(menu().world_map_target.x, menu().world_map_pos.x);
    menu_touch(kTouchUp, 200 + c.dx, 200 + c.dy);
    on_menu(MenuClass_MenuEnd);
  }
}

// A tap on a marker selects its row and scrolls the list to it; a touch
// that moved more than 5 units is no tap.
TEST_F(WorldMapTest, AMarkerTapSelectsItsRow) {
  std::vector<Event> evs;
  for (int k = 0; k < 9; ++k) evs.push_back(place(static_cast<int16_t>(k), 1, 1, 2, 1, static_cast<uint16_t>(k)));
  evs.push_back(place(9, 12, 6, 2, 1, 0x100));
  evs.push_back(place(10, 4, 8, 3, 1, 0));
  struct Case {
    float dx, dy, off_x;
    int32_t want_row;
    int32_t want_sound;
  };
  for (const Case c : {Case{0, 0, 1, 9, 1}, Case{3, 4, 1, 9, 1}, Case{5.1f, 0, 1, -1, 0}, Case{0, 0, -9.9f, 9, 1},
                       Case{0, 0, -10.2f, -1, 0}, Case{0, 0, 11.9f, 9, 1}, Case{0, 0, 12.2f, -1, 0}}) {
    SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy << " at " << c.off_x);
    events(evs);
    open();
    const float x = static_cast<float>(cell_x(12)) + c.off_x, y = static_cast<float>(cell_y(6)) + 1.0f;
    menu_touch(kTouchDown, x, y);
    if (c.dx != 0 || c.dy != 0) menu_touch(kTouchMove, x + c.dx, y + c.dy);
    menu_touch(kTouchUp, x + c.dx, y + c.dy);
    EXPECT_EQ(list().selected_index, c.want_row);
    EXPECT_EQ(sound_requested(), c.want_sound);
    for (int k = 0; k < 10; ++k) menu_step();
    if (c.want_row == 9) {
      EXPECT_LT(list_item().scroll_offset.y, 0.0f) << "scrolled to the row";
    } else {
      EXPECT_EQ(list_item().scroll_offset.y, 0.0f);
    }
    on_menu(MenuClass_MenuEnd);
  }
}

// Pinching out from 3.4 stops at 3.5 and keeps the image point under the
// fingers' midpoint.
TEST_F(WorldMapTest, PinchKeepsThePointUnderTheFingers) {
  events({});
  open();
  menu().world_map_zoom = {3.4f, 3.4f};
  menu().world_map_pos = menu().world_map_target = {-300.0f, -200.0f};
  const double before_x = (200.0 - menu().world_map_pos.x) / (3.4 * 384.0 / kImageW);
  const double before_y = (150.0 - menu().world_map_pos.y) / (3.4 * 384.0 / kImageH);
  touch(kTouchDown, 0, 150, 150);
  touch(kTouchDown, 1, 250, 150);
  menu_step();
  touch(kTouchMove, 0, 130, 150);
  touch(kTouchMove, 1, 270, 150);
  menu_step();
  EXPECT_EQ(menu().world_map_zoom.x, 3.5f);
  EXPECT_EQ(menu().world_map_zoom.y, 3.5f);
  EXPECT_NEAR((200.0 - menu().world_map_pos.x) / (3.5 * 384.0 / kImageW), before_x, 1e-3);
  EXPECT_NEAR((150.0 - menu().world_map_pos.y) / (3.5 * 384.0 / kImageH), before_y, 1e-3);
  EXPECT_EQ(menu().world_map_target.x, menu().world_map_pos.x);
}

// The cancel key and the back button close the menu; a tap on the list's
// container stops the easing.
TEST_F(WorldMapTest, CancelAndBackClose) {
  events({place(0, 10, 5, 2, 1, 0)});
  open();
  menu_step(0x400000);
  EXPECT_EQ(menu().state, 2);
  EXPECT_EQ(sound_requested(), 1);
  on_menu(MenuClass_MenuEnd);
  open();
  menu_touch(kTouchDown, 576, 364);
  menu_touch(kTouchUp, 576, 364);
  EXPECT_EQ(menu().state, 2);
  on_menu(MenuClass_MenuEnd);
  open();
  menu().world_map_zoom = {2.0f, 2.0f};
  menu().world_map_target = {-100.0f, -100.0f};
  menu_touch(kTouchDown, 600, 250);
  EXPECT_EQ(menu().world_map_target.x, 0.0f) << "the target is the position again";
}

// ---- Drawing ------------------------------------------------------------------------------

class WorldMapDrawTest : public WorldMapTest {
 protected:
  void SetUp() override {
    WorldMapTest::SetUp();
    // Icons of sizes no other cell has: the player, the two vehicles.
    cell(165, 1, 0, 0, 23, 17);
    cell(170, 1, 0, 0, 25, 19);
    cell(171, 1, 0, 0, 27, 21);
  }
  // Whether some draw of the frame spans a w x h rectangle in the colour.
  static bool has_rect(const Frame& f, int w, int h, const std::array<float, 4>* colour = nullptr,
                       std::array<long, 2>* at = nullptr) {
    for (const DrawRecord& d : f.draws) {
      if (d.count == 0) continue;
      float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
      for (uint32_t k = 0; k < d.count; ++k) {
        const FrameVertex& v = f.vertices[d.first + k];
        x0 = std::min(x0, v.pos[0]), y0 = std::min(y0, v.pos[1]);
        x1 = std::max(x1, v.pos[0]), y1 = std::max(y1, v.pos[1]);
      }
      if (std::lround(x1 - x0) != w || std::lround(y1 - y0) != h) continue;
      if (colour != nullptr) {
        const FrameVertex& v = f.vertices[d.first];
        if (std::fabs(v.col[0] - (*colour)[0]) > 0.01f || std::fabs(v.col[1] - (*colour)[1]) > 0.01f ||
            std::fabs(v.col[2] - (*colour)[2]) > 0.01f)
          continue;
      }
      if (at != nullptr) *at = {std::lround(x0), std::lround(y0)};
      return true;
    }
    return false;
  }
  static bool uses_texture(const Frame& f, uint32_t name) {
    return std::any_of(f.draws.begin(), f.draws.end(),
                       [name](const DrawRecord& d) { return d.texture == static_cast<int32_t>(name); });
  }
};

// The player shows 18 of every 24 frames, the vehicles 12 of 24, the
// selected place's frame 24 of 32.
TEST_F(WorldMapDrawTest, BlinkCycles) {
  events({place(0, 10, 5, 2, 1, 0)});
  vehicle(1, 2, 2);
  vehicle(2, 6, 6);
  open();
  list().selected_index = 0;
  const std::array<float, 4> red{250 / 255.0f, 20 / 255.0f, 30 / 255.0f, 1.0f};
  struct Count {
    const char* what;
    int period, want;
    std::function<bool(const Frame&)> seen;
  };
  const std::vector<Count> counts = {
      {"player", 24, 18, [](const Frame& f) { return has_rect(f, 23, 17); }},
      {"vehicle 1", 24, 12, [](const Frame& f) { return has_rect(f, 25, 19); }},
      {"vehicle 2", 24, 12, [](const Frame& f) { return has_rect(f, 27, 21); }},
      {"selection frame", 32, 24, [&red](const Frame& f) { return has_rect(f, 6, 6, &red); }},
  };
  for (const Count& c : counts) {
    SCOPED_TRACE(c.what);
    int seen = 0;
    for (int k = 0; k < c.period; ++k) {
      gc()->frame_counter = 1000 * c.period + k;
      if (c.seen(menu_frame())) ++seen;
    }
    EXPECT_EQ(seen, c.want);
  }
}

// A vehicle needs its map byte, its flag and a shown chara.
TEST_F(WorldMapDrawTest, VehicleConditions) {
  struct Case {
    bool on_map, flag, shown, want;
  };
  for (const Case c : {Case{true, true, true, true}, Case{false, true, true, false}, Case{true, false, true, false},
                       Case{true, true, false, false}}) {
    SCOPED_TRACE(testing::Message() << c.on_map << c.flag << c.shown);
    events({});
    vehicle(1, 2, 2, c.on_map, c.flag, c.shown);
    open();
    gc()->frame_counter = 0;
    EXPECT_EQ(has_rect(menu_frame(), 25, 19), c.want);
    on_menu(MenuClass_MenuEnd);
  }
}

// Without a usable map image the screen shows only the list frame and the
// widgets; without texture slot 11 the step closes the menu, with an image
// that did not load or gives no cell size the list still works.
TEST_F(WorldMapDrawTest, NoUsableMapImage) {
  struct Case {
    const char* what;
    int slots, image_w, image_h, cells_w;
    bool closes;
  };
  for (const Case c : {Case{"no slot 11", 11, 420, 216, kCellsW, true}, Case{"not loaded", 33, 0, 0, kCellsW, false},
                       Case{"36 wide", 33, 36, 216, kCellsW, false}, Case{"36 high", 33, 420, 36, kCellsW, false},
                       Case{"no cells", 33, 420, 216, 0, false}}) {
    SCOPED_TRACE(c.what);
    if (c.image_w == 0)
      serve({"other.icp"});
    else
      serve({kImageName}, c.image_w, c.image_h);
    gc()->texture_manager.texture_count = c.slots;
    field().map_width = c.cells_w;
    events({place(0, 10, 5, 2, 1, 0)});
    open();
    menu_frame();  // the drawing's GL state, as the comparison's frame finds it
    const Frame got = menu_frame();
    const Frame want = drawn([&] {
      call(GameClass_DrawWindow, {game(), self(), 388, 44, 252, 292, 255});
      call(MenuWidget_Draw, {menu().world_map_tabs, self()});
      call(MenuWidget_Draw, {menu().world_map_list_widget, self()});
    });
    expect_same(got, want);
    choose_row(0);
    EXPECT_EQ(menu().state, c.closes ? 2 : 1);
    EXPECT_EQ(menu().world_map_target.x, 0.0f);
    if (!c.closes) {
      EXPECT_EQ(list().selected_index, 0) << "the list works";
    }
    on_menu(MenuClass_MenuEnd);
    gc()->texture_manager.texture_count = 33;
  }
}

// The image spans 384 x zoom units from the position; a marker of the listed
// kind is a 2 x zoom square at its cell's screen point, the other kind none.
TEST_F(WorldMapDrawTest, TheMapImageAndMarkers) {
  struct Case {
    float zoom, x, y;
  };
  for (const Case c : {Case{1.0f, 0.0f, 0.0f}, Case{2.0f, -50.0f, -30.0f}}) {
    SCOPED_TRACE(c.zoom);
    events({place(0, 10, 5, 2, 1, 0), place(1, 4, 4, 3, 1, 0)});
    open();
    menu().world_map_zoom = {c.zoom, c.zoom};
    menu().world_map_pos = menu().world_map_target = {c.x, c.y};
    gc()->frame_counter = 0;
    const Frame f = menu_frame();
    EXPECT_TRUE(uses_texture(f, map_image().texture_name));
    const int side = static_cast<int>(384 * c.zoom);
    std::array<long, 2> image_at{}, marker_at{};
    EXPECT_TRUE(has_rect(f, side, side, nullptr, &image_at));
    EXPECT_EQ(image_at, (std::array<long, 2>{static_cast<long>(c.x), static_cast<long>(c.y)}));
    const std::array<float, 4> red{250 / 255.0f, 20 / 255.0f, 30 / 255.0f, 1.0f};
    const std::array<float, 4> blue{40 / 255.0f, 60 / 255.0f, 240 / 255.0f, 1.0f};
    const int mark = static_cast<int>(2 * c.zoom);
    EXPECT_TRUE(has_rect(f, mark, mark, &red, &marker_at)) << "a marker of the listed kind";
    EXPECT_NEAR(static_cast<double>(marker_at[0]), cell_x(10), 1.0);
    EXPECT_NEAR(static_cast<double>(marker_at[1]), cell_y(5), 1.0);
    EXPECT_FALSE(has_rect(f, mark, mark, &blue)) << "the other kind is not drawn";
    on_menu(MenuClass_MenuEnd);
  }
}

// The enhancement sites: the set-ups' entries (a nonzero answer skips the
// list's build), the drawing's sites with the scissor's arguments, the
// graphics object in x19 and the list frame's x in x2, read again after
// each site, the frame's call returning to its site; and the marker tap's
// start point read again from s0 after its site.
TEST_F(WorldMapDrawTest, EnhancementSites) {
  constexpr uint64_t kDrawWindow = 0x3e1998;
  guest_hook_install(GuestHook::kEnhLayout, record_hook);
  guest_hook_switch_set(kHookSwitchEnhance, true);
  events({place(0, 12, 6, 2, 1, 0)});
  hook_action() = [](GuestContext* c, uint64_t site) {
    if (site == 0x40fc64) guest_set_word(c, 2, 400);
  };
  open();
  std::vector<uint64_t> entries;
  for (uint64_t s : sites())
    if (s == 0x3fa330 || s == 0x411810) entries.push_back(s);
  EXPECT_EQ(entries, (std::vector<uint64_t>{0x3fa330, 0x411810}));
  hooks().clear();
  menu_frame();
  std::vector<MenuHookSeen> seen;
  for (const MenuHookSeen& h : hooks())
    if ((h.site >= 0x40f640 && h.site <= 0x40fc64) || h.site == kDrawWindow) seen.push_back(h);
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ((std::array<uint64_t, 5>{seen[0].site, seen[1].site, seen[2].site, seen[3].site, seen[4].site}),
            (std::array<uint64_t, 5>{0x40f6f0, 0x40f6f8, 0x40fc54, 0x40fc64, kDrawWindow}));
  EXPECT_EQ((std::array<uint64_t, 4>{seen[0].x[1], seen[0].x[2], seen[0].x[3], seen[0].x[4]}),
            (std::array<uint64_t, 4>{0, 0, 384, 384}));
  EXPECT_EQ(seen[1].x[19], self());
  EXPECT_EQ(seen[3].x[2], 388u);
  EXPECT_EQ(seen[4].x[2], 400u) << "the frame's x read again after its site";
  EXPECT_EQ(seen[4].x[30], image().addr(0x40fc7c));

  // A tap 100 units left of the marker, moved onto it at the start point's site.
  hook_action() = [](GuestContext* c, uint64_t site) {
    if (site == 0x4021bc) guest_set_float(c, 0, guest_float(c, 0) + 100.0f);
  };
  const float x = static_cast<float>(cell_x(12)) - 99.0f, y = static_cast<float>(cell_y(6)) + 1.0f;
  menu_touch(kTouchDown, x, y);
  menu_touch(kTouchUp, x, y);
  EXPECT_EQ(list().selected_index, 0);
  hook_action() = nullptr;

  // The list's build skipped by its entry's answer: the tab switch leaves no list.
  guest_hook_install(GuestHook::kEnhLayout, [](GuestContext*, uint64_t site) { return site == 0x411810 ? 1 : 0; });
  menu_touch(kTouchDown, kTab2X, kTabY);
  menu_touch(kTouchUp, kTab2X, kTabY);
  EXPECT_EQ(menu().world_map_kind, 0);
  EXPECT_NE(menu().world_map_list, 0u) << "the old list stays";
  guest_hook_install(GuestHook::kEnhLayout, nullptr);
}

// MenuEnd frees the records, both containers and the image.
TEST_F(WorldMapTest, MenuEndFreesEverything) {
  events(mixed_events());
  open();
  menu_touch(kTouchDown, kTab2X, kTabY);
  menu_touch(kTouchUp, kTab2X, kTabY);
  ASSERT_NE(map_image().texture_name, 0u);
  on_menu(MenuClass_MenuEnd);
  EXPECT_EQ(menu().world_map_places, 0u);
  EXPECT_EQ(menu().world_map_tabs, 0u);
  EXPECT_EQ(menu().world_map_list_widget, 0u);
  EXPECT_EQ(menu().world_map_list, 0u);
  EXPECT_EQ(map_image().texture_name, 0u);
}

}  // namespace
}  // namespace world_map_test

namespace world_map_test {
namespace {

#ifndef TRX_WORLD_MAP_REF
#define TRX_WORLD_MAP_REF nullptr
#endif

uint32_t fw(float v) { return std::bit_cast<uint32_t>(v); }
uint32_t iw(int32_t v) { return static_cast<uint32_t>(v); }
Aarch64Reference::Result floats(const std::vector<float>& v) {
  std::vector<uint32_t> w;
  for (float f : v) w.push_back(fw(f));
  return Aarch64Reference::Result::floats(w);
}

// The screen points, the row choice's target, the easing with its limits and
// the pinch, bit for bit against AArch64.
TEST_F(WorldMapTest, ArithmeticMatchesTheReference) {
  Aarch64Reference ref(TRX_WORLD_MAP_REF);
  const float zooms[] = {1.0f, 1.3f, 2.0f, 2.7182817f, 3.5f};
  const float positions[] = {0.0f, -17.25f, -123.456f, -700.1f};
  for (int32_t w : {37, 420, 1000, 4099})
    for (int32_t cells : {1, 7, 20, 255})
      for (float z : zooms)
        for (float p : positions)
          for (int32_t c : {0, 3, 19, 254}) {
            world_map::Geometry g;
            ASSERT_TRUE(world_map::geometry(w, w + 5, cells, cells + 1, z, z * 1.5f, p, p * 0.5f, &g));
            const vector2 got{world_map::screen_x(g, c), world_map::screen_y(g, c)};
            ref.add(Aarch64Reference::line("point", {iw(w), iw(w + 5), iw(cells), iw(cells + 1), fw(z), fw(z * 1.5f),
                                                     fw(p), fw(p * 0.5f), iw(c), iw(c)}),
                    [r = floats({got.x, got.y})] { return r; });
          }

  events({place(0, 19, 9, 2, 1, 0), place(1, 0, 0, 3, 1, 0), place(2, 7, 3, 3, 1, 1)});
  open();
  for (float z : zooms)
    for (float p : positions) {
      for (int tab = 0; tab < 2; ++tab) {
        for (int r = 0; r < (tab == 0 ? 1 : 2); ++r) {
          menu().world_map_zoom = {z, z};
          menu().world_map_pos = menu().world_map_target = {p, p * 0.5f};
          choose_row(r);
          const WorldMapPlace& pl = place_record(rows()[static_cast<size_t>(r)].first);
          ref.add(Aarch64Reference::line("centre", {iw(kImageW), iw(kImageH), iw(kCellsW), iw(kCellsH), fw(z), fw(z),
                                                    fw(p), fw(p * 0.5f), iw(pl.cell_x), iw(pl.cell_y)}),
                  [r = floats({menu().world_map_target.x, menu().world_map_target.y})] { return r; });
          menu_step();
        }
        menu_touch(kTouchDown, tab == 0 ? kTab2X : kTab1X, kTabY);
        menu_touch(kTouchUp, tab == 0 ? kTab2X : kTab1X, kTabY);
      }
    }

  const auto state = [this] {
    const MenuClass& m = menu();
    return floats({m.world_map_zoom.x, m.world_map_zoom.y, m.world_map_pos.x, m.world_map_pos.y, m.world_map_target.x,
                   m.world_map_target.y});
  };
  const float settle_zooms[] = {0.5f, 1.0f, 2.25f, 3.5f, 4.0f, kNaN};
  const float settle_values[] = {0.0f, -3.0f, -100.5f, -1000.0f, 50.0f, -0.0f, kNaN};
  for (float z : settle_zooms)
    for (float p : settle_values)
      for (float t : settle_values) {
        menu().world_map_zoom = {z, 2.0f};
        menu().world_map_pos = {p, t};
        menu().world_map_target = {t, p};
        on_menu(MenuClass_ExecWorldMap);
        ref.add(Aarch64Reference::line("settle", {fw(z), fw(2.0f), fw(p), fw(t), fw(t), fw(p)}),
                [r = state()] { return r; });
      }

  struct Fingers {
    vector2 b0, b1, c0, c1;
  };
  const Fingers fingers[] = {
      {{150, 150}, {250, 150}, {130, 150}, {270, 150}},
      {{100, 100}, {300, 300}, {110, 110}, {290, 290}},
      {{10, 20}, {30, 40}, {10, 20}, {30, 40}},
      {{-50, 200}, {500, 100}, {-80, 210}, {520, 90}},
      {{0, 0}, {1, 1}, {0, 0}, {200, 300}},
  };
  for (float z : {1.0f, 1.75f, 3.4f})
    for (float p : {0.0f, -33.3f, -400.0f})
      for (const Fingers& f : fingers) {
        KelTouchPanel& t = panel();
        t.last_count = 2;
        t.trigger[0] = t.trigger[1] = false;
        t.held[0] = t.held[1] = true;
        t.release[0] = false;
        t.before[0] = f.b0, t.before[1] = f.b1, t.position[0] = f.c0, t.position[1] = f.c1;
        t.output_scale = {1.0f, 1.0f};
        t.offset = {0.0f, 0.0f};
        menu().world_map_zoom = {z, z};
        menu().world_map_pos = menu().world_map_target = {p, p * 0.5f};
        on_menu(MenuClass_ExecWorldMap);
        ref.add(Aarch64Reference::line(
                    "pinch", {iw(kImageW), iw(kImageH), fw(z), fw(z), fw(p), fw(p * 0.5f), fw(f.b0.x), fw(f.b0.y),
                              fw(f.b1.x), fw(f.b1.y), fw(f.c0.x), fw(f.c0.y), fw(f.c1.x), fw(f.c1.y)}),
                [r = state()] { return r; });
      }
  if (ref.missing()) GTEST_SKIP() << ref.missing();
  ref.check();
}

}  // namespace
}  // namespace world_map_test

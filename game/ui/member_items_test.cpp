// The equipment list with a fighter and member in game memory, the arrow
// button's placement and blink, and the member information item's window,
// panel and hand cursors.
#include <array>
#include <string>
#include <vector>

#include "game/core/data/message_tables.guest.h"
#include "game/core/draw/member_panel.guest.h"
#include "game/core/draw/strings.guest.h"
#include "game/core/draw/text.guest.h"
#include "game/core/draw/windows.guest.h"
#include "game/core/state/btlact.h"
#include "game/ui/member_items.guest.h"
#include "game/ui/ui_provider.h"
#include "game/ui/widget_fixture.h"
#include "runtime/guest_hooks.h"
#include "runtime/hook_switches.h"
#include "support/game_data_builder.h"

namespace {

using ui::equip_list;
using ui::member_item;
using ui::move_button;

class MemberItemsTest : public WidgetTest {
 protected:
  static constexpr int kMember = 3;
  void SetUp() override {
    WidgetTest::SetUp();
    member().id = kMember;
    battler_.member = guest_addr(&member());
    battler_.hand_item[0] = 10;
    battler_.hand_item[1] = 0;
    gc()->items[10].kind = 2;
    gc()->items[10].name = text("Sword");
    gc()->items[5].equip_flags = 1;  // takes both hands
    gc()->items[5].name = text("Axe");
    messages_.assign(80, text("-"));
    messages_[73] = text("Both");
    messages_[74] = text("Right");
    messages_[75] = text("Left");
    gc()->system_messages.entries = guest_addr(messages_.data());
    gc()->system_messages.count = 80;
  }
  MEMBER_STATUS& member() { return gc()->members[kMember]; }
  uint64_t new_list(int32_t selected) {
    const uint64_t l = call(operator_new, {sizeof(JobsMenuEquipList)});
    call(JobsMenuEquipList_ctor, {l, guest_addr(&battler_), word(selected)});
    item(l)->id = 6;
    return l;
  }
  // A release at x that started there.
  void release(uint64_t l, float x) {
    item(l)->start_point = {x, 20.0f};
    point_ = {x, 20.0f};
    call(JobsMenuEquipList_TouchUp, {l, guest_addr(&point_)});
  }
  Vertices draw(uint64_t it) {
    return vertices([&] {
      ctx()->x[0] = it;
      ctx()->x[1] = self();
      ctx()->x[30] = kReturnMarker;
      guest_call_indirect(ctx(), ui::slot_address(it, kSlotDraw));
    });
  }
  bool sound_requested() { return gc()->sound_ctrl.request[1] != 0 && gc()->sound_ctrl.id[1] == 1; }

  BTLACT battler_{};
  std::vector<uint64_t> messages_;
  vector2 point_{};
};

// The column is x / 294 truncated toward zero: hand 0 above -294 and below
// 294, hand 1 from 294 below 588, nothing (and no sound) outside. Tapping
// the selected hand with an item confirms; the other hand is selected.
TEST_F(MemberItemsTest, EquipListColumns) {
  struct Case {
    float x;
    bool sound;
    int32_t kind, value, index, selected;
  } cases[] = {
      {-294.0f, false, 0, 0, -1, 0}, {-293.9f, true, 1, 1, 0, 0}, {293.9f, true, 1, 1, 0, 0},
      {294.0f, true, 1, 0, 1, 1},    {587.9f, true, 1, 0, 1, 1},  {588.0f, false, 0, 0, -1, 0},
  };
  const uint64_t w = new_widget();
  const uint64_t l = new_list(0);
  add(w, l);
  for (const Case& c : cases) {
    equip_list(l)->selected_part = 0;
    widget(w)->result_kind = 0;
    widget(w)->result_value = -1;
    widget(w)->result_index = -1;
    gc()->sound_ctrl.request[1] = 0;
    gc()->sound_ctrl.id[1] = 0;
    release(l, c.x);
    EXPECT_EQ(sound_requested(), c.sound) << c.x;
    EXPECT_EQ(widget(w)->result_kind, c.kind) << c.x;
    if (c.kind == 1) {
      EXPECT_EQ(widget(w)->result_id, 6);
      EXPECT_EQ(widget(w)->result_value, c.value) << c.x;
    }
    EXPECT_EQ(widget(w)->result_index, c.index) << c.x;
    EXPECT_EQ(equip_list(l)->selected_part, c.selected) << c.x;
  }
}

// The selected hand without an item plays the sound and reports nothing;
// a hand the rules refuse keeps the old selection; a drag is no tap.
TEST_F(MemberItemsTest, EquipListRefusals) {
  const uint64_t w = new_widget();
  const uint64_t l = new_list(1);
  add(w, l);
  release(l, 300.0f);
  EXPECT_TRUE(sound_requested());
  EXPECT_EQ(widget(w)->result_kind, 0);
  EXPECT_EQ(equip_list(l)->selected_part, 1);
  // Hand 0 holds a two-handed item: hand 1 is closed.
  member().equip[0] = 5;
  equip_list(l)->selected_part = 0;
  gc()->sound_ctrl.request[1] = 0;
  release(l, 300.0f);
  EXPECT_TRUE(sound_requested());
  EXPECT_EQ(widget(w)->result_kind, 0);
  EXPECT_EQ(equip_list(l)->selected_part, 0);
  // A drag.
  member().equip[0] = 0;
  gc()->sound_ctrl.request[1] = 0;
  tap(w, 326.0f + 300.0f, 300.0f, {{326.0f + 340.0f, 300.0f}});
  EXPECT_FALSE(sound_requested());
  EXPECT_EQ(widget(w)->result_kind, 0);
  EXPECT_EQ(equip_list(l)->selected_part, 0);
}

// The two hands' cells, labels and items; a two-handed item labels its hand
// 73, an id beyond the item table draws no icon or name; the hook before
// each item cell sees its x.
TEST_F(MemberItemsTest, EquipListDraw) {
  const uint64_t l = new_list(0);
  const auto expected = [&](const char* label0, uint32_t colour1, bool item0) {
    return reference([&] {
      for (int i = 0; i < 2; ++i) {
        const uint32_t x0 = 294u * i, style = i == 0 ? 1 : 0;
        call_stack(GameClass_DrawBorderWindow, {game(), self(), x0 + 2, 2, 60, 44, 160, style}, {0, 0});
        call_stack(GameClass_DrawBorderWindow, {game(), self(), x0 + 62, 2, 234, 44, 160, style}, {0, 0});
        call(GameClass_SetColor, {game(), self(), i == 0 ? 0xFFFFFFFFu : colour1});
        call(GameClass_DrawString, {game(), self(), text(i == 0 ? label0 : "Left"), x0 + 32, 24, 18});
      }
      if (item0) {
        call(GameClass_DrawIcon, {game(), self(), 62, 17, 0, 255, 0xFFFFFF00u}, {70.0f, 24.0f});
        call(GameClass_SetColor, {game(), self(), 0xFFFFFFFFu});
        call(GameClass_DrawString, {game(), self(), text("Sword"), 92, 24, 17});
      }
    });
  };
  EXPECT_EQ(draw(l), expected("Right", 0xFFFFFFFFu, true));
  member().equip[0] = 5;
  EXPECT_EQ(draw(l), expected("Both", 0x808080FFu, true));
  member().equip[0] = 0;
  battler_.hand_item[0] = 700;
  EXPECT_EQ(draw(l), expected("Right", 0xFFFFFFFFu, false));
  battler_.hand_item[0] = 10;
  static std::vector<uint64_t> xs;
  xs.clear();
  guest_hook_install(GuestHook::kCtrlUi, [](GuestContext* c, uint64_t site) {
    if (site == 0x3ae07c) xs.push_back(c->x[2]);
    return 0;
  });
  guest_hook_switch_set(kHookSwitchCtrlUi, true);
  draw(l);
  guest_hook_switch_set(kHookSwitchCtrlUi, false);
  EXPECT_EQ(xs, (std::vector<uint64_t>{62, 356}));
  delete_item(l);
}

// Anchors place the icon around the point; the arrow alternates its two
// cells every 8 logic steps.
TEST_F(MemberItemsTest, ArrowButton) {
  const uint64_t icons = ui_role(UiRole::kArrowIcons);
  const int32_t first = guest_read<int32_t>(icons + 4);
  cell(first, 1, 0, 0, 24, 32);
  struct Case {
    int32_t anchor;
    float x, y;
  } cases[] = {{20, 610.0f, 12.0f}, {17, 634.0f, 12.0f}, {0, 634.0f, 28.0f}, {36, 610.0f, -4.0f}, {34, 622.0f, -4.0f}};
  for (const Case& c : cases) {
    const uint64_t b = call(operator_new, {sizeof(JobsMenuMoveButton)});
    call(JobsMenuMoveButton_ctor, {b, 1, 7, 634, 28, word(c.anchor)});
    EXPECT_EQ(item(b)->x, c.x) << c.anchor;
    EXPECT_EQ(item(b)->y, c.y) << c.anchor;
    EXPECT_EQ(item(b)->w, 24.0f);
    EXPECT_EQ(item(b)->h, 32.0f);
    EXPECT_EQ(item(b)->id, 7);
    EXPECT_EQ(move_button(b)->icon_id, first);
    delete_item(b);
  }
  const uint64_t b = call(operator_new, {sizeof(JobsMenuMoveButton)});
  call(JobsMenuMoveButton_ctor, {b, 1, 7, 634, 28, 20});
  for (uint32_t steps : {0u, 7u, 8u, 15u, 16u}) {
    gc()->main_func_count = steps;
    call(JobsMenuMoveButton_Update, {b});
    const int32_t icon = first + static_cast<int32_t>((steps / 8) % 2);
    EXPECT_EQ(draw(b), reference([&] {
                call(GameClass_DrawIcon, {game(), self(), word(icon), 9, 0, 160, 0xFFFFFF00u}, {0.0f, 0.0f});
              }))
        << steps;
  }
  call(JobsMenuMoveButton_Initialize, {b});
  EXPECT_EQ(move_button(b)->icon_id, -1);
  EXPECT_EQ(move_button(b)->button_type, 0);
  delete_item(b);
}

// The member item: background, window style by press or activity, the
// panel unless the member byte is 0xFF, the blinking hand's alphas 0, 127
// and 255 by frame, the swaying hand after its hook.
TEST_F(MemberItemsTest, MemberInfoItemDraw) {
  const uint64_t it = call(operator_new, {sizeof(JobsMenuMemberInfoItem)});
  call(JobsMenuMemberInfoItem_ctor, {it, guest_addr(&member()), guest_addr(&ctrl_), 10, 20, 300, 100});
  EXPECT_EQ(member_item(it)->no_background, 1);
  member().id = static_cast<int8_t>(0xFF);
  member_item(it)->no_background = 0;
  member_item(it)->show_blink_hand = 1;
  struct Blink {
    int32_t frame;
    uint32_t alpha;
  } blinks[] = {{0, 0}, {1, 127}, {2, 255}, {3, 0}};
  for (const Blink& b : blinks) {
    gc()->frame_counter = b.frame;
    EXPECT_EQ(draw(it), reference([&] {
                call(GameClass_SetColor_int, {game(), 0x00000080u});
                call(GameClass_FillRect, {game(), 0, 0, 300, 100});
                call_stack(GameClass_DrawBorderWindow, {game(), self(), 0, 0, 300, 100, 255, 0}, {0, 0});
                call(GameClass_DrawCursor, {game(), 2, 36, 0, b.alpha});
              }))
        << b.frame;
  }
  // Highlight by press instead of activity; the swaying hand and its hook.
  member_item(it)->show_blink_hand = 0;
  member_item(it)->no_background = 1;
  member_item(it)->show_hand = 1;
  member_item(it)->highlight_on_press = 1;
  item(it)->active = 1;
  item(it)->pressed = 1;
  static uint64_t style;
  guest_hook_install(GuestHook::kCtrlUi, [](GuestContext* c, uint64_t site) {
    if (site == 0x3ae8b4) style = c->x[7];
    if (site == 0x3ae9f0) c->x[1] = 40;
    return 0;
  });
  guest_hook_switch_set(kHookSwitchCtrlUi, true);
  const Vertices hooked = draw(it);
  guest_hook_switch_set(kHookSwitchCtrlUi, false);
  EXPECT_EQ(style, 2u);
  EXPECT_EQ(hooked, reference([&] {
              call_stack(GameClass_DrawBorderWindow, {game(), self(), 0, 0, 300, 100, 255, 2}, {0, 0});
              call(GameClass_DrawCursor_sway, {game(), 40, 34, 0, 255, 1});
            }));
  item(it)->pressed = 0;
  EXPECT_EQ(draw(it), reference([&] {
              call_stack(GameClass_DrawBorderWindow, {game(), self(), 0, 0, 300, 100, 255, 0}, {0, 0});
              call(GameClass_DrawCursor_sway, {game(), 0, 34, 0, 255, 1});
            }));
  delete_item(it);
}

// With a member the panel follows the window: kind 0 the full panel at
// (0, -3) on the menu's configured page, kinds 1 and 2 the compact panel
// at (-64, -2), any other kind none. The layout entries read (and the
// origin each is drawn from) show which panel was drawn.
struct EntryRead {
  int32_t entry, x, y;
  bool operator==(const EntryRead&) const = default;
};
std::vector<EntryRead> g_entries;
int record_entry(GuestContext* c, uint64_t site) {
  if (site == 0x3e82a0 + 0x94) g_entries.push_back({guest_int(c, 2), guest_int(c, 3), guest_int(c, 4)});
  return 0;
}
std::vector<EntryRead> entries(std::initializer_list<std::array<int32_t, 2>> ranges, int32_t x, int32_t y) {
  std::vector<EntryRead> out;
  for (const auto& r : ranges)
    for (int32_t n = r[0]; n <= r[1]; ++n) out.push_back({n, x, y});
  return out;
}

TEST_F(MemberItemsTest, MemberInfoItemPanels) {
  std::vector<gamedata::LayoutEntry> layout(36, gamedata::LayoutEntry{1, 73, 10, 4, 0, 0, 0, 0, 0});
  const std::vector<uint8_t> file = gamedata::layout_file(layout);
  gc()->layout_table = guest_addr(file.data());
  gc()->menu.config_page = 1;
  member().job = 2;
  const uint64_t it = call(operator_new, {sizeof(JobsMenuMemberInfoItem)});
  call(JobsMenuMemberInfoItem_ctor, {it, guest_addr(&member()), guest_addr(&ctrl_), 10, 20, 300, 100});
  guest_hook_install(GuestHook::kEnhText, record_entry);
  guest_hook_switch_set(kHookSwitchEnhance, true);
  struct Case {
    int32_t kind;
    std::vector<EntryRead> want;
  };
  std::vector<EntryRead> full = entries({{1, 4}, {13, 16}, {18, 21}}, 0, -3);
  full.push_back({22, member().battle_mark * 16, -3});
  const Case cases[] = {
      {0, full},
      {1, entries({{23, 34}}, -64 + 30, -2)},
      {2, entries({{23, 34}}, -64 + 30, -2)},
      {3, {}},
  };
  for (const Case& c : cases) {
    member_item(it)->panel_kind = c.kind;
    g_entries.clear();
    draw(it);
    std::vector<EntryRead> want = c.want;
    if (c.kind == 1 || c.kind == 2) want.push_back({35, -64, -2});
    EXPECT_EQ(g_entries, want) << "kind " << c.kind;
  }
  guest_hook_switch_set(kHookSwitchEnhance, false);
  delete_item(it);
}

}  // namespace

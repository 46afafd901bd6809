// The equipment screen on the member screens' fixture: its steps by the
// library's dispatch table (slot choice, candidate list, the waits after a
// change of order), taking off and putting on through the equipment rules
// and the bag, the member change and its switch, and the drawing observed
// at the layout draws, the hook points and the frame lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "game/core/top/dialog.guest.h"
#include "game/menu/equip_screen.guest.h"
#include "game/menu/member_screen_fixture.h"

namespace {

constexpr uint32_t kOrderKey = 0x200000, kPrevious = 0x82, kNext = 0x208, kAnyOther = 0x10;
constexpr int32_t kStateSlots = 1, kStateList = 2, kStateSlotsWait = 10, kStateListWait = 11;
constexpr uint64_t kSlotWindowSite = 0x40dda0, kListFrameSite = 0x40e6ac, kIconStripSite = 0x40e7cc;
constexpr uint64_t kDrawEquip = 0x40db44, kCancelSite = 0x400458;

class EquipScreenTest : public MemberScreenTest {
 protected:
  void SetUp() override {
    MemberScreenTest::SetUp();
    kept_draw_hook_ = guest_hook_slots[static_cast<int>(GuestHook::kCtrlUiDraw)].load();
    guest_hook_install(GuestHook::kCtrlUiDraw, record_hook);
  }
  void TearDown() override {
    guest_hook_install(GuestHook::kCtrlUiDraw, kept_draw_hook_);
    MemberScreenTest::TearDown();
  }
  // The screen open on party slot 0 (member 0), in slot choice.
  void open() {
    open_screen(kMenuEquip);
    ASSERT_EQ(menu().sub_state, kStateSlots);
  }
  // One step of the screen with this step's keys and released widget; the
  // sound it asked for.
  int32_t step(uint32_t trigger = 0, uint32_t repeat = 0, int32_t release = 0) {
    return direct(MenuClass_EquipFunc, trigger, repeat, 0, release);
  }
  // The list of slot s opened by its button.
  void list_of(int32_t s) {
    menu().equip_slot = s;
    ASSERT_EQ(step(kConfirm), 1);
    ASSERT_EQ(menu().sub_state, kStateList);
  }
  std::vector<LayoutSeen> draw() {
    return layouts([this] { on_menu(MenuClass_DrawEquip, {self()}); });
  }
  std::string help_text(const std::vector<LayoutSeen>& l) {
    const LayoutSeen* s = find(l, 205);
    return s != nullptr ? s->message : "";
  }

  GuestHookFn kept_draw_hook_ = nullptr;
};

// Confirming a slot: a locked slot, a hand beside a two-handed item and the
// blocking word refuse; an open slot opens its list with the preview.
TEST_F(EquipScreenTest, ConfirmingASlot) {
  const struct {
    const char* name;
    int32_t slot;
    uint32_t lock;
    int16_t other_hand;
    int32_t word40;
    int32_t sound, state;
  } cases[] = {
      {"locked slot", 2, 1u << 2, 0, 0, 3, kStateSlots},
      {"hand beside a two-handed item", 1, 0, kGreatsword, 0, 3, kStateSlots},
      {"blocked by word 40", 0, 0, 0, 1, 0, kStateSlots},
      {"open hand", 1, 0, kSword, 0, 1, kStateList},
      {"open slot by its button", 3, 0, 0, 0, 1, kStateList},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    open();
    wear(0, {c.other_hand, 0, 0, 0, 0});
    member(0).equip_lock = c.lock;
    menu().equip_slot = c.slot;
    menu().config_page = c.word40;
    const bool by_button = c.slot == 3;
    EXPECT_EQ(step(by_button ? 0 : kConfirm, 0, by_button ? 10003 : 0), c.sound);
    EXPECT_EQ(menu().sub_state, c.state);
    on_menu(MenuClass_MenuEnd);
  }
}

// A slot without candidates lists the empty entry alone, previewed; with
// candidates the cursor and the preview start on the first item, whose
// stats statusAfter shows.
TEST_F(EquipScreenTest, TheCandidateList) {
  open();
  list_of(4);
  EXPECT_EQ(entries(), (std::vector<int32_t>{0}));
  EXPECT_EQ(menu().equip_preview_index, 0);
  EXPECT_EQ(gc()->temp_cursor, 0);
  EXPECT_EQ(step(kCancel), 1);
  EXPECT_EQ(menu().sub_state, kStateSlots);

  stock(kSword, 3);
  stock(kSword2, 1);
  const int32_t attack_before = menu().compare_values[0][7];
  list_of(0);
  ASSERT_EQ(entries().size(), 3u);
  EXPECT_EQ(entries()[0], 0);
  EXPECT_EQ(gc()->temp_cursor, 1);
  EXPECT_EQ(gc()->temp_cursor_copy2, 1);
  EXPECT_EQ(menu().equip_preview_index, 1);
  EXPECT_EQ(menu().scroll_rows, 3);
  EXPECT_NE(menu().compare_values[1][7], attack_before) << "the previewed weapon's attack";
  EXPECT_EQ(menu().compare_values[0][7], attack_before);
  EXPECT_EQ(slots(0)[0], 0) << "a preview changes nothing";
}

// The empty entry takes the slot's item off and keeps the list, rebuilt
// with the cursor on the empty entry; with 99 of it in the bag the dialog
// with message 50 shows and the item stays. Equipping goes back to the
// slot choice.
TEST_F(EquipScreenTest, TakingOffAndPuttingOn) {
  open();
  wear(0, {kSword, 0, 0, 0, 0});
  stock(kSword2, 1);
  list_of(0);
  ASSERT_EQ(step(0, kUp), 1);
  ASSERT_EQ(gc()->temp_cursor, 0);
  step();  // the preview follows the cursor
  EXPECT_EQ(menu().equip_preview_index, 0);
  EXPECT_EQ(step(kConfirm), 1);
  EXPECT_EQ(slots(0)[0], 0);
  EXPECT_EQ(count(kSword), 1);
  EXPECT_EQ(menu().sub_state, kStateList) << "taking off keeps the list";
  EXPECT_EQ(gc()->temp_cursor, 0);
  EXPECT_EQ(menu().equip_preview_index, 0);
  EXPECT_EQ(entries(), (std::vector<int32_t>{0, kSword2, kSword}));
  EXPECT_EQ(menu().compare_values[0][7], menu().compare_values[1][7]);

  ASSERT_EQ(step(0, kDown), 1);
  step();
  EXPECT_EQ(step(kConfirm), 1);
  EXPECT_EQ(slots(0)[0], kSword2);
  EXPECT_EQ(count(kSword2), 0);
  EXPECT_EQ(menu().sub_state, kStateSlots) << "equipping goes back to the slots";

  list_of(0);
  stock(kSword2, 99);
  gc()->temp_cursor = gc()->temp_cursor_copy = 0;
  EXPECT_EQ(step(kConfirm), 3);
  EXPECT_EQ(gc()->dialog_open, 1);
  EXPECT_EQ(dialog_text(), "m50");
  EXPECT_EQ(slots(0)[0], kSword2);
  EXPECT_EQ(count(kSword2), 99);
  EXPECT_EQ(menu().sub_state, kStateList);
  EXPECT_EQ(step(kCancel), 0) << "nothing while the dialog is open";
  EXPECT_EQ(menu().sub_state, kStateList);
}

// Up on the first row and down on the last do nothing; the slot cursor
// wraps both ways; a released row moves the cursor, the scroll following.
TEST_F(EquipScreenTest, ListEndsAndSlotWrap) {
  open();
  struct Move {
    int32_t from;
    uint32_t repeat;
    int32_t release;
    int32_t to, sound;
  };
  const Move slot_moves[] = {
      {0, kUp, 0, 4, 1},
      {4, kDown, 0, 0, 1},
      {2, kDown, 0, 3, 1},
      {1, 0, 10004, 4, 1},
  };
  for (const auto& c : slot_moves) {
    menu().equip_slot = c.from;
    EXPECT_EQ(step(0, c.repeat, c.release), c.sound) << c.from;
    EXPECT_EQ(menu().equip_slot, c.to) << c.from;
  }
  for (int id : {kSword, kSword2, kDagger, kGreatsword}) stock(id, 1);
  list_of(0);
  const int32_t last = menu().scroll_rows - 1;
  ASSERT_EQ(last, 4);
  const Move list_moves[] = {
      {0, kUp, 0, 0, 0},
      {last, kDown, 0, last, 0},
      {1, kDown, 0, 2, 1},
      {3, 0, 20000, 0, 1},
  };
  for (const auto& c : list_moves) {
    gc()->temp_cursor = gc()->temp_cursor_copy = c.from;
    menu().scroll_pos = 0;
    EXPECT_EQ(step(0, c.repeat, c.release), c.sound) << c.from;
    EXPECT_EQ(gc()->temp_cursor, c.to) << c.from;
    EXPECT_EQ(gc()->temp_cursor_copy, c.to) << c.from;
  }
  menu().scroll_height = 80;  // two rows of 40 in view
  gc()->temp_cursor = gc()->temp_cursor_copy = 2;
  step(0, kDown);
  EXPECT_EQ(menu().scroll_pos, 4 * 40 - 80) << "row 3 scrolled into view";
  gc()->temp_cursor = gc()->temp_cursor_copy = 1;
  step(0, kUp);
  EXPECT_EQ(menu().scroll_pos, 0);
}

// The change of order cycles 0, 1, 2, 0, the list rebuilt in the new order,
// and the order's help text shows until the next key or released touch.
TEST_F(EquipScreenTest, TheOrderAndItsHelp) {
  open();
  stock(kSword, 1);
  stock(kSword2, 1);
  for (int32_t want : {1, 2, 0}) {
    SCOPED_TRACE(want);
    EXPECT_EQ(step(kOrderKey), 1);
    EXPECT_EQ(menu().equip_sort_mode, want);
    EXPECT_EQ(menu().sub_state, kStateSlotsWait);
    EXPECT_EQ(help_text(draw()), "m" + std::to_string(300 + want)) << "slot 0's entry of the order";
    EXPECT_EQ(step(), 0);
    EXPECT_EQ(menu().sub_state, kStateSlotsWait) << "waiting";
    EXPECT_EQ(step(kAnyOther), 0);
    EXPECT_EQ(menu().sub_state, kStateSlots);
    EXPECT_EQ(help_text(draw()), "") << "an empty slot has no help";
  }
  // A pass-1 order (flag bit 0) puts the weapons last: both are weapons, so
  // the second pass decides (A1 30 before 20).
  menu().equip_sort_mode = 0;
  list_of(0);
  EXPECT_EQ(entries(), (std::vector<int32_t>{0, kSword2, kSword}));
  EXPECT_EQ(help_text(draw()), "help7");
  EXPECT_TRUE(seen_at(0x40f06c).empty()) << "no arrows in the list";
  ASSERT_EQ(step(0, kUp), 1);
  EXPECT_EQ(menu().equip_preview_index, 0);
  EXPECT_EQ(help_text(draw()), "") << "the empty entry has no help";
  ASSERT_EQ(step(0, kDown), 1);
  EXPECT_EQ(step(0, 0, 394), 1);
  EXPECT_EQ(menu().sub_state, kStateListWait);
  EXPECT_EQ(help_text(draw()), "m301");
  // The wait ends with a released touch.
  touch_event(kTouchDown, 10, 10);
  call(KelTouchPanel_Update, {panel_addr()});
  touch_event(kTouchUp);
  call(KelTouchPanel_Update, {panel_addr()});
  step();
  EXPECT_EQ(menu().sub_state, kStateList);
}

// Take off all and the optimum: done, or refused with the dialog.
TEST_F(EquipScreenTest, TakeOffAllAndTheOptimum) {
  open();
  wear(0, {kSword, 0, kHelm, 0, 0});
  EXPECT_EQ(step(0, 0, 169), 1);
  EXPECT_EQ(slots(0), (std::array<int16_t, 5>{0, 0, 0, 0, 0}));
  EXPECT_EQ(count(kSword), 1);
  EXPECT_EQ(count(kHelm), 1);
  EXPECT_EQ(step(0, 0, 168), 1);
  EXPECT_EQ(slots(0), (std::array<int16_t, 5>{kSword, 0, kHelm, 0, 0}));
  EXPECT_EQ(menu().compare_values[0][7], menu().compare_values[1][7]);

  stock(kSword, 99);
  EXPECT_EQ(step(0, 0, 169), 3);
  EXPECT_EQ(dialog_text(), "m50");
  EXPECT_EQ(menu().equip_dialog_open, 1);
  EXPECT_EQ(slots(0)[0], kSword);
  call(GameClass_CloseDialog, {game()});
  EXPECT_EQ(step(0, 0, 168), 3);
  EXPECT_EQ(dialog_text(), "m50");
}

// Member changes: the keys, the slide's change step and the icons change
// the member while they are on (the list rebuilt for the new member's
// slot); with the flag word's bit 1 nothing changes and no arrows draw.
TEST_F(EquipScreenTest, MemberChanges) {
  open();
  wear(1, {kSword, 0, 0, 0, 0});
  const struct {
    bool off;
    uint32_t repeat;
    int32_t slide;
    int32_t to, sound;
  } cases[] = {
      {false, kNext, 0, 1, 1}, {false, kPrevious, 0, 2, 1}, {false, 0, -1, 1, 1},
      {true, kNext, 0, 0, 0},  {true, kPrevious, 0, 0, 0},  {true, 0, -1, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.off << " " << c.repeat << " " << c.slide);
    menu().current_member = 0;
    no_member_change(c.off);
    if (c.slide != 0) {  // the slide out ends in this step's MoveSlide
      menu().slide_state = 3;
      menu().slide_dir = c.slide;
      menu().slide_offset = 640 * c.slide;
    }
    EXPECT_EQ(step(0, c.repeat), c.sound);
    EXPECT_EQ(menu().current_member, c.to);
    menu().slide_state = 0;
  }
  // A tap on slot 1's icon (four icons from x 464, 44 wide) or on the
  // member window's right arrow (164: x 20, width 300, centre y 28).
  const struct {
    bool off;
    float x, y;
    int32_t to, sound;
  } taps[] = {{false, 520, 10, 1, 1},
              {true, 520, 10, 0, 0},
              {false, 306, 28, 1, 1},
              {true, 306, 28, 0, 0},
              {false, 200, 28, 0, 0}};
  for (const auto& c : taps) {
    SCOPED_TRACE(testing::Message() << c.off << " " << c.x);
    menu().current_member = 0;
    no_member_change(c.off);
    touch_event(kTouchDown, c.x, c.y);
    call(KelTouchPanel_Update, {panel_addr()});
    touch_event(kTouchUp);
    call(KelTouchPanel_Update, {panel_addr()});
    EXPECT_EQ(step(), c.sound);
    EXPECT_EQ(menu().current_member, c.to);
  }
  no_member_change(false);
  menu().current_member = 1;
  EXPECT_EQ(menu().compare_values[0][7], menu().compare_values[1][7]);
  const auto lr = [this] {
    draw();
    return seen_at(0x40f06c).size();
  };
  EXPECT_EQ(lr(), 1u) << "arrows while changes are on";
  no_member_change(true);
  EXPECT_EQ(lr(), 0u);
}

// The comparison: a stat that rises is green with icon 132, one that falls
// red with icon 133, an equal one white with 131; the value shown is the
// stat after the change.
TEST_F(EquipScreenTest, TheComparison) {
  open();
  stock(kSword, 1);
  list_of(0);
  // Entries 191-200 show stats 2-11; 191 rises, 192 falls, the rest equal.
  for (int k = 0; k < 13; ++k) menu().compare_values[0][k] = menu().compare_values[1][k] = 10 + k;
  menu().compare_values[1][2] = 50;
  menu().compare_values[1][3] = 1;
  const std::vector<LayoutSeen> l = draw();
  std::vector<LayoutSeen> values;
  for (const LayoutSeen& s : l)
    if (s.id == 204) values.push_back(s);
  ASSERT_EQ(values.size(), 10u);
  EXPECT_EQ(values[0].colour, 0x4aff4affu);
  EXPECT_EQ(values[0].value, 50);
  EXPECT_EQ(values[1].colour, 0xff423affu);
  EXPECT_EQ(values[1].value, 1);
  for (int k = 2; k < 10; ++k) {
    EXPECT_EQ(values[k].colour, kWhite) << k;
    EXPECT_EQ(values[k].value, 12 + k) << k;
    EXPECT_EQ(values[k].dx, 10 * k) << k;
    EXPECT_EQ(values[k].dy, 4 * k) << k;
  }
  const Frame f = drawn([this] { on_menu(MenuClass_DrawEquip, {self()}); });
  EXPECT_TRUE(shows(f, icon_alone(132, 200, 310, 9)));
  EXPECT_TRUE(shows(f, icon_alone(133, 210, 314, 9)));
  EXPECT_TRUE(shows(f, icon_alone(131, 220, 318, 9)));
  EXPECT_FALSE(shows(f, icon_alone(132, 210, 314, 9)));
  // No comparison in the slot view.
  step(kCancel);
  for (const LayoutSeen& s : draw()) EXPECT_NE(s.id, 204);
}

// The drawing's order and its hook points: the slot windows and the list
// frames with their arguments in the registers, the icon strip after the
// last site; the list rows and the dimming only where the view asks.
TEST_F(EquipScreenTest, TheDrawing) {
  open();
  wear(0, {kGreatsword, 0, kHelm, 0, 999});
  stock(kSword, 2);
  std::vector<LayoutSeen> l = draw();
  const std::vector<int32_t> order = ids(l);
  ASSERT_GE(order.size(), 6u);
  EXPECT_EQ(std::vector<int32_t>(order.begin(), order.begin() + 6),
            (std::vector<int32_t>{164, 165, 162, 163, 166, 175}));
  const LayoutSeen* hand = find(l, 170);
  ASSERT_NE(hand, nullptr);
  EXPECT_EQ(hand->message, "m73") << "a hand held with both hands";
  const LayoutSeen* other = find(l, 171);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->colour, kGrey);
  EXPECT_EQ(other->message, "m75");
  std::vector<int32_t> items;
  for (const LayoutSeen& s : l)
    if (s.id == 190) items.push_back(s.value), items.push_back(s.dy);
  EXPECT_EQ(items, (std::vector<int32_t>{kGreatsword, 0, kHelm, 88})) << "id 999 is no item";
  const std::vector<const MenuHookSeen*> windows = seen_at(kSlotWindowSite);
  ASSERT_EQ(windows.size(), 5u);
  for (int s = 0; s < 5; ++s) {
    EXPECT_EQ(static_cast<int32_t>(windows[s]->x[2]), 110) << s;
    EXPECT_EQ(static_cast<int32_t>(windows[s]->x[3]), 62 + 44 * s) << s;
    EXPECT_EQ(static_cast<int32_t>(windows[s]->x[4]), 220) << s;
  }
  const std::vector<const MenuHookSeen*> frames = seen_at(kListFrameSite);
  ASSERT_EQ(frames.size(), 5u) << "the list rows plus 5";
  EXPECT_EQ(static_cast<int32_t>(frames[1]->x[3]), 62 + 40);
  const std::vector<uint64_t> at = sites();
  EXPECT_EQ(at.front(), kDrawEquip);
  const auto strip = std::find(at.begin(), at.end(), kIconStripSite);
  ASSERT_NE(strip, at.end());
  ASSERT_NE(strip + 1, at.end());
  EXPECT_EQ(*(strip + 1), 0x40fcc0u) << "the icon strip after its site";
  EXPECT_EQ(help_text(l), "help2") << "the selected slot's item";

  // A hook moves the slot windows: the window is drawn where it says.
  hook_action() = [](GuestContext* c, uint64_t site) {
    if (site == kSlotWindowSite) c->x[2] = 400;
  };
  guest_hook_switch_set(kHookSwitchCtrlUi, true);
  const Frame moved = drawn([this] { on_menu(MenuClass_DrawEquip, {self()}); });
  guest_hook_switch_set(kHookSwitchCtrlUi, false);
  hook_action() = nullptr;
  const Frame plain = drawn([this] { on_menu(MenuClass_DrawEquip, {self()}); });
  const Frame alone = drawn([this] {
    call_stack(GameClass_DrawBorderWindow, {game(), self(), 400, 62, 220, 44, 255, 0}, {0, 0});
  });
  EXPECT_TRUE(shows(moved, alone));
  EXPECT_FALSE(shows(plain, alone));
}

// Cancel in the slot choice asks for the main menu after its sound, with
// the hook between them seeing the menu in x0 (the list's cancel goes back
// to the slots).
TEST_F(EquipScreenTest, Cancelling) {
  open();
  guest_hook_switch_set(kHookSwitchCtrlUi, true);
  hooks().clear();
  EXPECT_EQ(step(0, 0, 390), 1);
  guest_hook_switch_set(kHookSwitchCtrlUi, false);
  EXPECT_EQ(menu().next_mode, kMenuMain);
  const std::vector<const MenuHookSeen*> at = seen_at(kCancelSite);
  ASSERT_EQ(at.size(), 1u);
  EXPECT_EQ(at[0]->x[0], menu_addr());
  menu().next_mode = kMenuEquip;
  list_of(0);
  EXPECT_EQ(step(kCancel), 1);
  EXPECT_EQ(menu().sub_state, kStateSlots);
  EXPECT_EQ(menu().next_mode, kMenuEquip);
}

// An empty party slot shows the screen without a member: the background
// and the icon strip.
TEST_F(EquipScreenTest, AnEmptySlot) {
  open();
  menu().current_member = 5;
  const std::vector<LayoutSeen> l = draw();
  EXPECT_TRUE(l.empty());
  EXPECT_EQ(seen_at(kIconStripSite).size(), 1u);
  EXPECT_EQ(seen_at(0x40fcc0).size(), 1u) << "the icon strip";
  EXPECT_TRUE(seen_at(kSlotWindowSite).empty());
  EXPECT_TRUE(seen_at(kListFrameSite).empty());
}

// The dispatch table: states 3-9 and past 11 do nothing; a value the table
// does not name is the translated switch's fatal error.
TEST_F(EquipScreenTest, TheDispatchTable) {
  open();
  for (int32_t state : {3, 9, 12, -1}) {
    menu().sub_state = state;
    EXPECT_EQ(step(kConfirm, kDown, 10001), 0) << state;
    EXPECT_EQ(menu().sub_state, state);
    EXPECT_EQ(menu().equip_slot, 0);
  }
  menu().sub_state = 0;
  menu().equip_slot = 3;
  step();
  EXPECT_EQ(menu().sub_state, kStateSlots);
  EXPECT_EQ(menu().equip_slot, 0);
  image().write<uint16_t>(0x319e16 + 2 * 5, 7);
  menu().sub_state = 5;
  EXPECT_EXIT(step(), testing::ExitedWithCode(1), "jump table");
}

}  // namespace

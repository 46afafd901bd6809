// The main menu's step and drawing on the menus' fixture: entries chosen by
// keys and touches, the member choice, the picture toggle, cancelling; the
// drawing observed at the layout draws (their colour and substitution
// value), the hook points' registers and the frame lists.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "game/engine/graphics/images.guest.h"
#include "game/engine/text/font.h"
#include "game/menu/main_menu.guest.h"
#include "game/menu/main_menu_fixture.h"
#include "game/menu/menu_modes.guest.h"
#include "game/ui/item_list_control.guest.h"

namespace {

// Address of the hook site passed before each layout draw; the drawing tests read the layout's id
// from register x2 there.
constexpr uint64_t kLayoutDraw = 0x3e82a0;

// Runs the selection step alone through direct(), without the fade or mode change of a whole menu
// step, so a test sees what one call left in the menu's fields.
class MainMenuStepTest : public MainMenuTest {
 protected:
  // Returns the effect sound this one step asked for, or 0; direct() clears the sound control
  // first, so a sound from an earlier step can't show up here.
  int32_t select(uint32_t trigger = 0, uint32_t repeat = 0, int32_t press = 0, int32_t release = 0) {
    return direct(MenuClass_MenuSelectFunc, trigger, repeat, press, release);
  }
  // Only the low byte of the kept result is tested, so whatever the register holds above it has no
  // influence.
  bool closes() const { return (last_result() & 0xff) != 0; }
  // The low 16 bits of a slot's picture key hold the model number. An empty slot's key of -1 would
  // read as 65535 here, so empty slots are compared on the whole key instead.
  int32_t key_job(int slot) { return menu().member_model_key[slot] & 0xffff; }
};

// Sub-state 0, one step from the cursor given: what the keys and touches do.
TEST_F(MainMenuStepTest, ChoosingAnEntry) {
  struct Case {
    const char* what;
    uint32_t enable;
    std::vector<int32_t> party;
    int32_t cursor;
    uint32_t trigger, repeat;
    int32_t press, release;
    int32_t sound, cursor_after, next_mode, sub_state;
    bool closes;
  };
  // Entry k is enabled by bit k + 1: entry 3 by bit 4, entry 4 by bit 5 and the save entry, 9, by
  // bit 10.
  const uint32_t no3 = kAllEntries & ~(1u << 4), no4 = kAllEntries & ~(1u << 5);
  // An accepted entry asks for mode cursor + 1, as cursor 2 gives 3 and cursor 7 gives 8. Touch
  // ids are layout ids, 51 + entry: press 56 is entry 5, release 58 is entry 7. Sound 1 goes with
  // accepted choices, key moves and closing, sound 3 with a refused confirmation, and a press
  // stays silent.
  const Case cases[] = {
      {"confirm on an unavailable entry", no3, {0}, 3, kConfirm, 0, 0, 0, 3, 3, 0, 0, false},
      {"confirm the item entry", kAllEntries, {0}, 2, kConfirm, 0, 0, 0, 1, 2, 3, 0, false},
      {"a release on an entry confirms the cursor's", kAllEntries, {0}, 7, 0, 0, 0, 58, 1, 7, 8, 0, false},
      {"confirm wins over a move", kAllEntries, {0}, 6, kConfirm, kDown, 0, 0, 1, 6, 7, 0, false},
      {"the save entry while the save check says no", kAllEntries, {0}, 9, kConfirm, 0, 0, 0, 3, 9, 0, 0, false},
      {"the save entry without its bit", kAllEntries & ~(1u << 10), {0}, 9, kConfirm, 0, 0, 0, 3, 9, 0, 0, false},
      {"a cursor above 9", kAllEntries, {0}, 12, kConfirm, 0, 0, 0, 3, 12, 0, 0, false},
      {"a member entry asks for a member", kAllEntries, {-1, -1, 5}, 4, kConfirm, 0, 0, 0, 1, 4, 0, 1, false},
      {"a member entry with an empty party", kAllEntries, {}, 0, kConfirm, 0, 0, 0, 3, 0, 0, 0, false},
      {"the item entry with an empty party", kAllEntries, {}, 2, kConfirm, 0, 0, 0, 1, 2, 3, 0, false},
      {"up from 0 wraps to 9", kAllEntries, {0}, 0, 0, kUp, 0, 0, 1, 9, 0, 0, false},
      {"down from 9 wraps to 0", kAllEntries, {0}, 9, 0, kDown, 0, 0, 1, 0, 0, 0, false},
      {"up onto an unavailable entry", no4, {0}, 5, 0, kUp, 0, 0, 1, 4, 0, 0, false},
      {"a press moves the cursor silently", kAllEntries, {0}, 2, 0, 0, 56, 0, 0, 5, 0, 0, false},
      {"a press off the entries", kAllEntries, {0}, 2, 0, 0, 391, 0, 0, 2, 0, 0, false},
      {"cancel closes", kAllEntries, {0}, 2, kCancel, 0, 0, 0, 1, 2, 0, 0, true},
      {"back released closes", kAllEntries, {0}, 2, 0, 0, 0, 390, 1, 2, 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    party(c.party);
    open_active(kMenuMain, c.enable);
    // Set after opening, so the step starts from the row's cursor whatever opening left there.
    menu().main_cursor = c.cursor;
    EXPECT_EQ(select(c.trigger, c.repeat, c.press, c.release), c.sound);
    EXPECT_EQ(menu().main_cursor, c.cursor_after);
    EXPECT_EQ(menu().next_mode, c.next_mode);
    EXPECT_EQ(menu().sub_state, c.sub_state);
    EXPECT_EQ(closes(), c.closes);
    // In the party {-1, -1, 5} the first two slots are empty, so the member choice has to start at
    // slot 2. Rows that stay in sub-state 0 say nothing about the current member.
    if (c.sub_state == 1) {
      EXPECT_EQ(menu().current_member, 2) << "the first occupied slot";
    }
    // Expected after every row, so refused, silent and closing steps must leave this pair the same
    // as an accepted choice does.
    EXPECT_EQ(gc()->reserve_soft[0], 9);
    EXPECT_EQ(gc()->reserve_soft[1], 1);
    on_menu(MenuClass_MenuEnd);
  }
}

// The save entry asks the field's save check (its common event run to its
// end) at each confirmation, and only when its bit is set.
TEST_F(MainMenuStepTest, TheSaveEntryAsksTheSaveCheck) {
  struct Case {
    const char* what;
    uint32_t enable;
    bool yes;
    uint32_t trigger, repeat;
    int32_t sound, next_mode, lines;
  };
  // The third row has the check answer yes but clears bit 10: sound 3 with no script line run
  // means the bit is tested before the event is started. The last row moves off the save entry,
  // which must not run the event either.
  const Case cases[] = {
      {"the check says yes", kAllEntries, true, kConfirm, 0, 1, kMenuSave, 1},
      {"the check says no", kAllEntries, false, kConfirm, 0, 3, kMenuMain, 1},
      {"no bit: not asked", kAllEntries & ~(1u << 10), true, kConfirm, 0, 3, kMenuMain, 0},
      {"a move asks nothing", kAllEntries, true, 0, kDown, 1, kMenuMain, 0},
  };
  party({0});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    open_active(kMenuMain, c.enable);
    menu().main_cursor = 9;
    save_check(c.yes);
    // The counter is static and shared by all rows. Clearing it once the menu is open leaves only
    // the lines run by the step under test, and the event has one line, so the count equals the
    // number of times it was asked.
    script_lines() = 0;
    EXPECT_EQ(select(c.trigger, c.repeat), c.sound);
    EXPECT_EQ(menu().next_mode, c.next_mode);
    EXPECT_EQ(script_lines(), c.lines);
    on_menu(MenuClass_MenuEnd);
  }
}

// Real touches through the step: the press moves the cursor at once, the
// release confirms; cancel starts the closing fade.
TEST_F(MainMenuStepTest, ATapPressesThenConfirms) {
  party({0, 1});
  open_active(kMenuMain);
  const MenuLayoutRect r = entry_rect(6);
  // Entry 6 has its rectangle at (40, 222), so the touch lands at (50, 232), well inside it.
  menu_touch(kTouchDown, static_cast<float>(r.x + 10), static_cast<float>(r.y + 10));
  EXPECT_EQ(menu().main_cursor, 6);
  EXPECT_EQ(sound_requested(), 0);
  // The press has only moved the cursor; the mode must not be requested until the finger is
  // lifted.
  EXPECT_EQ(menu().next_mode, kMenuMain);
  menu_touch(kTouchUp);
  EXPECT_EQ(sound_requested(), 1);
  EXPECT_EQ(menu().next_mode, kMenuFormation);
  // The release only sets next_mode; it takes one more step for mode itself to follow.
  menu_step();
  EXPECT_EQ(menu().mode, kMenuFormation);
  on_menu(MenuClass_MenuEnd);
  open_active(kMenuMain);
  // Here the whole menu step runs instead of select(), so the selection's closing answer shows up
  // as state 2, the fade, and not as a return value.
  menu_step(kCancel);
  EXPECT_EQ(menu().state, 2);
}

// Sub-state 1 (the member of entry 4, the equipment), one step each.
TEST_F(MainMenuStepTest, ChoosingAMember) {
  struct Case {
    const char* what;
    std::vector<int32_t> party;
    int32_t open_mode;
    uint32_t trigger, repeat;
    int32_t press, release;
    int32_t sound, current_after, next_mode, sub_state;
  };
  // Slots 0, 2 and 5 are occupied. From slot 2, up passes over slot 1 to reach 0, and down passes
  // over 3 and 4 to reach 5.
  const std::vector<int32_t> p = {0, -1, 2, -1, -1, 5};
  // Icon ids are 20000 + slot in the first strip and 20008 + slot in the second, so 20013 is slot
  // 5 and 20010 is slot 2. A press moves the current member, while a release confirms the one
  // already current: releasing on 20005 opens mode 5 for member 2, not 5. Unlike the entries,
  // moving between members makes no sound.
  const Case cases[] = {
      {"confirm", p, kMenuMain, kConfirm, 0, 0, 0, 1, 2, 5, 1},
      {"confirm with an empty party", {}, kMenuMain, kConfirm, 0, 0, 0, 3, 2, 0, 1},
      {"a release on an occupied icon", p, kMenuMain, 0, 0, 0, 20005, 1, 2, 5, 1},
      {"a release on an icon of the second strip", p, kMenuMain, 0, 0, 0, 20010, 1, 2, 5, 1},
      {"a release on an empty icon", p, kMenuMain, 0, 0, 0, 20003, 0, 2, 0, 1},
      {"a press on an occupied icon", p, kMenuMain, 0, 0, 20013, 0, 0, 5, 0, 1},
      {"a press on an empty icon", p, kMenuMain, 0, 0, 20001, 0, 0, 2, 0, 1},
      {"up skips the empty slot", p, kMenuMain, 0, kUp, 0, 0, 0, 0, 0, 1},
      {"down skips the empty slots", p, kMenuMain, 0, kDown, 0, 0, 0, 5, 0, 1},
      {"cancel from a menu opened as the main menu", p, kMenuMain, kCancel, 0, 0, 0, 1, 2, 0, 0},
      {"cancel from a menu opened as the formation", p, kMenuFormation, 0, 0, 0, 390, 1, 2, 0, 0},
      {"cancel from a menu opened by the shop", p, kMenuShop, kCancel, 0, 0, 0, 1, 2, kMenuShop, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    party(c.party);
    open_active(kMenuMain);
    menu().main_cursor = 4;
    menu().sub_state = 1;
    menu().current_member = 2;
    // The menu is really opened as the main menu and only the remembered opening mode is replaced,
    // so the rows differ just in where cancel leads: back to sub-state 0, or to the shop's mode
    // with the sub-state kept.
    menu().open_mode = c.open_mode;
    EXPECT_EQ(select(c.trigger, c.repeat, c.press, c.release), c.sound);
    EXPECT_EQ(menu().current_member, c.current_after);
    EXPECT_EQ(menu().next_mode, c.next_mode);
    EXPECT_EQ(menu().sub_state, c.sub_state);
    EXPECT_FALSE(closes());
    on_menu(MenuClass_MenuEnd);
  }
}

// The party lists' report: a row of an occupied slot opens the screen with
// that member; an empty slot's row, or a row outside the party, nothing.
// Either list's pressed row becomes the other's active row.
TEST_F(MainMenuStepTest, ThePartyListsChooseAndKeepOneRow) {
  party({0, -1, 2});
  struct Case {
    int32_t slot;
    int32_t current_after, next_mode;
  };
  // Entry 1 leads to mode 2. Slot 2 is occupied and becomes the current member; slot 1 is empty
  // and slot 9 lies beyond the party, so both leave member 0 current and request no mode.
  for (const Case& c : {Case{2, 2, 2}, Case{1, 0, 0}, Case{9, 0, 0}}) {
    SCOPED_TRACE(c.slot);
    open_active(kMenuMain);
    menu().main_cursor = 1;
    menu().sub_state = 1;
    menu().current_member = 0;
    MenuWidget* w = ui::widget(menu().party_lists);
    // The report is written straight into the lists' container, as if a row had just been chosen,
    // so no touch has to be played.
    w->result_kind = 1;
    w->result_value = c.slot;
    // Confirm is held down as well. Had the keys been handled, member 0 would have been confirmed
    // with sound 1 and mode 2 requested even for the rejected slots.
    EXPECT_EQ(select(kConfirm), 0) << "the report comes before the keys";
    EXPECT_EQ(menu().current_member, c.current_after);
    EXPECT_EQ(menu().next_mode, c.next_mode);
    on_menu(MenuClass_MenuEnd);
  }
  open_active(kMenuMain);
  menu().sub_state = 1;
  const uint64_t info = party_list(0), names = party_list(1);
  ASSERT_NE(info, 0u);
  ASSERT_NE(names, 0u);
  // Run in both directions, since either list may be the one touched.
  for (const auto& [pressed, other] : {std::pair{names, info}, std::pair{info, names}}) {
    // Clears the row left by the previous direction, so an active row found in this list
    // afterwards can only come from the step.
    call(JobsMenuItemListControl_ClearActiveItem, {other});
    ui::item(list_row(pressed, 2))->active = 1;
    select();
    EXPECT_EQ(ui::item_list(other)->active_item, list_row(other, 2));
    // Checks all eight rows, so a second row left active beside row 2 is caught too.
    for (int k = 0; k < 8; ++k) EXPECT_EQ(ui::item(list_row(other, k))->active, k == 2 ? 1 : 0) << k;
    call(JobsMenuItemListControl_ClearActiveItem, {pressed});
  }
}

// The picture toggle loads every occupied slot's picture in the other style
// (style 1 takes the job's model, 7; style 0 the member's own, 30 + id) and
// keeps the sub-state.
TEST_F(MainMenuStepTest, ThePictureToggleReloadsInTheOtherStyle) {
  party({0, -1, 2});
  // The party has to be set before opening: the pictures' keys are already expected to match its
  // members right after it.
  open_active(kMenuMain);
  EXPECT_EQ(key_job(0), 30);
  EXPECT_EQ(key_job(2), 32);
  // Each round switches to style 1 by key and back to style 0 by releasing on layout 391, so the
  // second round starts from the same style as the first.
  for (const int32_t sub : {0, 1}) {
    SCOPED_TRACE(sub);
    menu().sub_state = sub;
    EXPECT_EQ(select(kPicture), 1);
    EXPECT_EQ(menu().picture_style, 1);
    EXPECT_EQ(key_job(0), 7);
    EXPECT_EQ(key_job(2), 7);
    // Compared whole, because the slot must stay marked as having no picture and not be given the
    // job's model.
    EXPECT_EQ(menu().member_model_key[1], -1) << "the empty slot";
    EXPECT_EQ(menu().sub_state, sub);
    EXPECT_EQ(select(0, 0, 0, 391), 1);
    EXPECT_EQ(menu().picture_style, 0);
    EXPECT_EQ(key_job(0), 30);
    EXPECT_EQ(key_job(2), 32);
    EXPECT_EQ(menu().next_mode, kMenuMain);
  }
}

// ---- Drawing ----

struct LayoutDraw {
  int32_t id;
  uint32_t colour;
  int32_t value;  // substitution value 0
  bool operator==(const LayoutDraw&) const = default;
};

// Observes drawing through the layout hook: each layout draw is logged with the colour and value
// in force at that moment, and hooks() keeps the registers seen at the other sites. The hook runs
// only while a switch is on, which layouts() sees to for a single draw.
class MainMenuDrawTest : public MainMenuTest {
 protected:
  void SetUp() override {
    MainMenuTest::SetUp();
    // Kept so that TearDown can put it back; the hook slots are global and would otherwise carry
    // this hook into later tests.
    kept_layout_hook_ = guest_hook_slots[static_cast<int>(GuestHook::kEnhLayout)].load();
    guest_hook_install(GuestHook::kEnhLayout, record_hook);
    hook_action() = [this](GuestContext* c, uint64_t site) {
      // Colour and substitution value are globals that change from one draw to the next, so they
      // have to be copied here and can't be read after the frame.
      if (site == kLayoutDraw) layouts_.push_back({guest_int(c, 2), g().color, gc()->user_value[0]});
    };
    names_ = {0, 0};
    short_name_ = "Dune";
    long_name_ = "The Long Road Through The Sunken Halls";
    // The table holds bare addresses, so the strings and the table are members that must outlive
    // every draw and must not be resized or reassigned while in use. Map 1 picks this entry; entry
    // 0 stays null.
    names_[1] = guest_addr(short_name_.data());
    gc()->map_names.entries = guest_addr(names_.data());
    gc()->map_names.count = 2;
    gc()->field.map_no = 1;
  }
  void TearDown() override {
    // The action captures this fixture, so it must be gone before the fixture is destroyed.
    hook_action() = nullptr;
    guest_hook_install(GuestHook::kEnhLayout, kept_layout_hook_);
    MainMenuTest::TearDown();
  }

  // The layout draws of one DrawMainMenu with the hooks' switches on.
  std::vector<LayoutDraw> layouts(int32_t param) {
    guest_hook_switch_set(kHookSwitchEnhance | kHookSwitchCtrlUi, true);
    // Both logs are emptied first, so the returned draws and a later seen() describe this call
    // alone.
    layouts_.clear();
    hooks().clear();
    on_menu(MenuClass_DrawMainMenu, {self(), static_cast<uint32_t>(param)});
    guest_hook_switch_set(kHookSwitchEnhance | kHookSwitchCtrlUi, false);
    return layouts_;
  }
  std::vector<int32_t> ids(const std::vector<LayoutDraw>& l) {
    std::vector<int32_t> out;
    for (const LayoutDraw& d : l) out.push_back(d.id);
    return out;
  }
  // Gives the first pass through a site, or null if it was not reached. The pointer leads into
  // hooks() and must not be used after the next layouts(), which clears it.
  const MenuHookSeen* seen(uint64_t site) {
    for (const MenuHookSeen& s : hooks())
      if (s.site == site) return &s;
    return nullptr;
  }
  void use_long_name() { names_[1] = guest_addr(long_name_.data()); }

  std::vector<LayoutDraw> layouts_;
  std::vector<uint64_t> names_;
  std::string short_name_, long_name_;
  GuestHookFn kept_layout_hook_ = nullptr;
};

constexpr uint32_t kWhite = 0xffffffffu, kGrey = 0x808080ffu;

// The headers by (param, sub-state), the entries white or grey, money and
// seconds as substitution values, the member prompt of sub-state 1.
TEST_F(MainMenuDrawTest, TheLayoutsPerParamAndSubState) {
  party({0});
  // Clearing bit 4 greys entry 3. Entry 9 keeps its bit but is grey too, because the save check
  // answers no unless a test sets it.
  open_active(kMenuMain, kAllEntries & ~(1u << 4));
  gc()->money[gc()->item_bag] = 4321;
  gc()->play_time_ms = 125999;
  std::vector<int32_t> entries;
  for (int k = 0; k < 10; ++k) entries.push_back(51 + k);
  const auto concat = [](std::vector<int32_t> a, const std::vector<int32_t>& b) {
    for (int32_t v : b) a.push_back(v);
    return a;
  };
  menu().sub_state = 0;
  std::vector<LayoutDraw> l = layouts(kMenuMain);
  // Three headers come first, so entry k is at index 3 + k, layout 37 with the money at 13 and
  // layout 41 with the play time at 16.
  EXPECT_EQ(ids(l), concat(concat({42, 43, 44}, entries), {37, 38, 39, 41}));
  for (int k = 0; k < 10; ++k) {
    EXPECT_EQ(l[3 + k].colour, k == 3 || k == 9 ? kGrey : kWhite) << "entry " << k;
  }
  EXPECT_EQ(l[13].value, 4321);
  // 125999 ms tells truncation from rounding, which would give 126.
  EXPECT_EQ(l[16].value, 125) << "seconds, truncated";
  EXPECT_EQ(ids(layouts(kMenuSuspend)), ids(l)) << "behind the suspend screen";
  menu().sub_state = 1;
  menu().main_cursor = 4;
  l = layouts(kMenuMain);
  EXPECT_EQ(ids(l), (std::vector<int32_t>{42, 47, 48, 49}));
  EXPECT_STREQ(guest_ptr<const char>(gc()->user_message[0]), "m27");
  // Sub-state 1 is still set, yet the suspend screen's background shows the entries and not the
  // member prompt: only the main menu's own param looks at the sub-state.
  EXPECT_EQ(ids(layouts(kMenuSuspend)), concat(concat({42, 43, 44}, entries), {37, 38, 39, 41}));
  EXPECT_EQ(ids(layouts(kMenuFormation)), concat({42, 45, 46}, entries));
}

// Entry 9 is white while the save check says yes; every frame asks it once.
TEST_F(MainMenuDrawTest, TheSaveEntryFollowsTheSaveCheck) {
  party({0});
  open_active(kMenuMain);
  // Going back to yes after a no shows that the answer is taken afresh for each frame and not
  // remembered.
  for (const bool yes : {true, false, true}) {
    SCOPED_TRACE(yes);
    save_check(yes);
    script_lines() = 0;
    const std::vector<LayoutDraw> l = layouts(kMenuMain);
    ASSERT_GT(l.size(), 12u);
    // Index 12 is three headers plus entry 9, whose layout is 51 + 9 = 60.
    EXPECT_EQ(l[12].id, 60);
    EXPECT_EQ(l[12].colour, yes ? kWhite : kGrey);
    EXPECT_EQ(script_lines(), 1);
  }
}

// The play time's seconds from the 64-bit milliseconds, kept within an int.
TEST_F(MainMenuDrawTest, ThePlayTimeInSeconds) {
  party({0});
  open_active(kMenuMain);
  struct Case {
    int64_t ms;
    int32_t seconds;
  };
  for (const Case& c :
       {Case{0, 0}, Case{999, 0}, Case{86'400'000, 86'400}, Case{int64_t{INT_MAX} * 1000 + 999, INT_MAX},
        Case{int64_t{1} << 50, INT_MAX}, Case{-5000, 0}}) {
    gc()->play_time_ms = c.ms;
    const std::vector<LayoutDraw> l = layouts(kMenuMain);
    ASSERT_FALSE(l.empty());
    EXPECT_EQ(l.back().id, 41);
    EXPECT_EQ(l.back().value, c.seconds) << c.ms;
  }
}

// The hand: swaying at full alpha while an entry is chosen; in any other
// sub-state still, blinking 192 on odd steps and 64 on even ones. Only the
// main menu itself draws it.
TEST_F(MainMenuDrawTest, TheCursor) {
  party({0});
  open_active(kMenuMain);
  struct Case {
    int32_t sub_state, mode_count;
    uint64_t alpha, sway;
  };
  // Each sub-state is tried with an odd and an even step count: in sub-state 0 the count makes no
  // difference, in sub-state 2 it selects the alpha.
  for (const Case& c : {Case{0, 3, 255, 1}, Case{0, 4, 255, 1}, Case{2, 3, 192, 0}, Case{2, 4, 64, 0}}) {
    SCOPED_TRACE(c.mode_count);
    menu().sub_state = c.sub_state;
    menu().mode_count = c.mode_count;
    menu().main_cursor = 3;
    layouts(kMenuMain);
    const MenuHookSeen* s = seen(0x40a6c8);
    ASSERT_NE(s, nullptr);
    const MenuLayoutRect r = entry_rect(3);
    // Entry 3 is at (40, 126) with height 30, so the hand is expected at x 32 and y 126 + 15 - 16
    // = 125.
    EXPECT_EQ(static_cast<int32_t>(s->x[1]), r.x - 8);
    EXPECT_EQ(static_cast<int32_t>(s->x[2]), r.y + r.h / 2 - 16);
    EXPECT_EQ(s->x[4], c.alpha);
    EXPECT_EQ(s->x[5], c.sway);
  }
  layouts(kMenuSuspend);
  EXPECT_EQ(seen(0x40a6c8), nullptr);
}

// The map name at the layout's x with alignment 9 when it fits, centred on
// the layout (alignment 10) when wider; x25 holds the width at the hook.
TEST_F(MainMenuDrawTest, TheMapName) {
  party({0});
  open_active(kMenuMain);
  struct Case {
    bool wide;
    int32_t x;
    uint64_t align;
  };
  // The short name starts at x 200; the wide one is centred at 200 + 100 / 2 = 250. The wide case
  // comes last because use_long_name() changes the table for the rest of the test.
  for (const Case& c : {Case{false, kMapNameRect.x, 9}, Case{true, kMapNameRect.x + kMapNameRect.w / 2, 10}}) {
    SCOPED_TRACE(c.wide);
    if (c.wide) use_long_name();
    layouts(kMenuMain);
    const MenuHookSeen* s = seen(0x40a5d8);
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(guest_ptr<const char>(s->x[1]), c.wide ? long_name_.c_str() : short_name_.c_str());
    EXPECT_EQ(static_cast<int32_t>(s->x[2]), c.x);
    EXPECT_EQ(static_cast<int32_t>(s->x[3]), kMapNameRect.y);
    EXPECT_EQ(s->x[4], c.align);
    EXPECT_EQ(s->x[25], static_cast<uint64_t>(kMapNameRect.w));
    // The site just after the name's must be passed as well, so hooks on both sides of that draw
    // get their turn.
    EXPECT_NE(seen(0x40a5dc), nullptr);
  }
}

// A hook before the name that changes x2 and x4 moves the name: the frame
// holds the text as drawn at the new place and alignment.
TEST_F(MainMenuDrawTest, AHookMovesTheName) {
  party({0});
  open_active(kMenuMain);
  prepare(short_name_);
  // Replaces the fixture's recording action, so layouts_ is not filled in this test; the frames'
  // vertices are compared instead.
  hook_action() = [](GuestContext* c, uint64_t site) {
    if (site != 0x40a5d8) return;
    c->x[2] = 420;
    c->x[4] = 0;
  };
  guest_hook_switch_set(kHookSwitchEnhance, true);
  const Frame moved = drawn([this] { on_menu(MenuClass_DrawMainMenu, {self(), 0}); });
  guest_hook_switch_set(kHookSwitchEnhance, false);
  hook_action() = nullptr;
  // The menu's drawing may leave another colour set, and the vertices carry colour, so the
  // reference text needs white to match byte for byte.
  g().color = 0xffffffffu;
  // The reference is the same string drawn alone at the x and alignment the hook writes, with the
  // layout's own y, which the hook leaves untouched.
  const Frame alone = drawn([this] {
    call(KelGraphics3D_DrawString,
         {self(), guest_addr(short_name_.data()), 420, static_cast<uint32_t>(kMapNameRect.y), 0});
  });
  const Frame plain = drawn([this] { on_menu(MenuClass_DrawMainMenu, {self(), 0}); });
  // An empty reference would be found in every frame and prove nothing.
  ASSERT_FALSE(alone.vertices.empty());
  const auto holds = [&](const Frame& f) {
    const size_t n = alone.vertices.size();
    // Looks for the reference as one unbroken run of vertices at any offset. Adding n on the left
    // keeps the unsigned bound from wrapping when the frame has fewer vertices than the text.
    for (size_t at = 0; at + n <= f.vertices.size(); ++at)
      if (std::memcmp(&f.vertices[at], alone.vertices.data(), n * sizeof(FrameVertex)) == 0) return true;
    return false;
  };
  EXPECT_TRUE(holds(moved));
  EXPECT_FALSE(holds(plain));
}

// An entry hook that answers nonzero, behind either switch, draws nothing.
TEST_F(MainMenuDrawTest, AnEntryHookSkipsTheDrawing) {
  party({0});
  open_active(kMenuMain);
  // Takes the place of the recording hook until TearDown restores the slot. It answers 1 at the
  // entry site only, so other sites go on as usual.
  guest_hook_install(GuestHook::kEnhLayout, [](GuestContext*, uint64_t site) { return site == 0x409e80 ? 1 : 0; });
  for (const uint32_t on : {kHookSwitchEnhance, kHookSwitchCtrlUi}) {
    guest_hook_switch_set(on, true);
    const Frame f = drawn([this] { on_menu(MenuClass_DrawMainMenu, {self(), 0}); });
    guest_hook_switch_set(on, false);
    EXPECT_TRUE(f.draws.empty()) << on;
  }
  // The hook is still installed and would still answer 1, so drawing here shows that it isn't
  // consulted with both switches off.
  EXPECT_FALSE(drawn([this] { on_menu(MenuClass_DrawMainMenu, {self(), 0}); }).draws.empty()) << "both off";
}

// Behind the formation: the entries clipped to layout 45 and dimmed by a
// half-black fill over it, then message 35 as stored, centred in layout 62,
// at font size 12 in a small-font language (16 afterwards).
TEST_F(MainMenuDrawTest, TheFormationBackground) {
  party({0});
  open_active(kMenuFormation);
  for (const int32_t language : {0, 1}) {
    SCOPED_TRACE(language);
    gc()->language = language;
    // The size has to be sampled at the text's own site, since it is back at 16 by the time the
    // draw returns.
    float size_at_text = 0;
    hook_action() = [&](GuestContext* c, uint64_t site) {
      if (site == 0x40a310 && c != nullptr) size_at_text = guest_ptr<KelFont>(g().font)->current_size;
    };
    guest_hook_switch_set(kHookSwitchCtrlUi, true);
    hooks().clear();
    const Frame f = drawn([this] { on_menu(MenuClass_DrawMainMenu, {self(), 7}); });
    guest_hook_switch_set(kHookSwitchCtrlUi, false);
    const MenuHookSeen* s = seen(0x40a310);
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(guest_ptr<const char>(s->x[1]), "m35");
    EXPECT_EQ(static_cast<int32_t>(s->x[3]), kMessageRect.y + kMessageRect.h / 2);
    EXPECT_EQ(s->x[4], 17u);
    EXPECT_EQ(static_cast<int32_t>(s->x[5]), kMessageRect.w);
    EXPECT_EQ(size_at_text, language == 1 ? 12.0f : 16.0f);
    EXPECT_EQ(guest_ptr<KelFont>(g().font)->current_size, 16.0f);
    std::vector<uint64_t> entry_sites;
    // One pass is expected for each of the ten entries, with x2 equal to the x of 40 that all
    // entry rectangles share.
    for (const MenuHookSeen& h : hooks())
      if (h.site == 0x40a0bc) entry_sites.push_back(h.x[2]);
    EXPECT_EQ(entry_sites, std::vector<uint64_t>(10, 40)) << "each entry window at its layout x";
    bool dimmed = false;
    for (const DrawRecord& d : f.draws) {
      // A draw without vertices has no bounds and no first vertex to read.
      if (d.count == 0) continue;
      const std::array<int, 4> b = bounds(d.first, d.count);
      const FrameVertex& v = f.vertices[d.first];
      // The fill is recognised by its box matching layout 45 exactly, black in its first vertex
      // and an alpha of 128 / 255, about 0.502, compared with a tolerance because it is a float.
      if (b == std::array<int, 4>{kFormationRect.x, kFormationRect.y, kFormationRect.w, kFormationRect.h} &&
          v.col[0] == 0.0f && std::abs(v.col[3] - 128.0f / 255.0f) < 1e-6f) {
        dimmed = true;
        // The clip recorded with the fill shows that the formation's clipping was in force when it
        // was drawn.
        EXPECT_EQ((std::array<int32_t, 4>{d.clip_x, d.clip_y, d.clip_w, d.clip_h}),
                  (std::array<int32_t, 4>{kFormationRect.x, kFormationRect.y, kFormationRect.w, kFormationRect.h}));
      }
    }
    EXPECT_TRUE(dimmed);
    // The action refers to size_at_text, which ends with this round, so it must not stay installed
    // past it.
    hook_action() = nullptr;
  }
}

}  // namespace

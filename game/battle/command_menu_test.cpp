// The command menu's first level and the target selection: the command list
// and its usable flags, the command widget, its input under real touches
// (picks, taps on the field and on waiting players, drags), and the target
// list, its field touches and the cursor moves between battlers.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "game/battle/battle_commands.guest.h"
#include "game/battle/battler_params.guest.h"
#include "game/battle/command_menu.guest.h"
#include "game/battle/equip_change.guest.h"
#include "game/battle/skill_lists.guest.h"
#include "game/battle/target_cursors.guest.h"
#include "game/battle/target_select.guest.h"
#include "game/battle/turn_flow_fixture.h"
#include "game/core/ctrl/sound_ctrl.h"
#include "game/core/state/magic.guest.h"
#include "game/core/top/game_class.h"
#include "game/engine/graphics/touch_panel.guest.h"
#include "game/engine/graphics/touch_panel.h"
#include "game/engine/scene/anm_data.h"
#include "game/engine/scene/obj_ctrl.h"
#include "game/ui/list_control.guest.h"
#include "game/ui/menu_item.guest.h"
#include "game/ui/menu_item.h"
#include "game/ui/menu_widget.guest.h"
#include "game/ui/ui_calls.h"
#include "game/ui/ui_provider.h"
#include "runtime/guest_hooks.h"
#include "support/aarch64_reference.h"

namespace {

using turn_fields::kListFlags;
using turn_fields::kTargetFlags;

constexpr size_t kCommandAbilities = 692, kCommandEnabled = 948;
constexpr uint64_t kTargetItems = 0x3184b0, kTargetRect = 0x6fbb0, kBackColours = 0x6f600;
constexpr size_t kTargetWork = 31824;  // flags, kind, start kind, target id, target, draw wait
constexpr uint64_t kObjVisible = 142, kObjBoxW = 176, kObjBoxH = 180, kObjDrawX = 184, kObjDrawY = 188;

class CommandMenuTest : public TurnFlowTest {
 protected:
  void SetUp() override {
    TurnFlowTest::SetUp();
    make_view_graphics(480, 320);
    call(KelTouchPanel_Initialize, {panel()});
    for (JobsMenuListControl& l : lists_) {
      const uint64_t a = guest_addr(&l);
      call(MenuItem_ctor, {a});
      guest_write<uint64_t>(a, ui_vtable(UiVtable::kJobsMenuListControl));
      call_slot(a, kSlotInitialize);
      guest_ptr<MenuItem>(a)->persistent = 1;
    }
    for (MenuWidget& w : widgets_) {
      call(MenuWidget_ctor, {guest_addr(&w)});
      call(MenuWidget_Initialize, {guest_addr(&w)});
    }
    game().ui_anm_data = guest_addr(&anm_);  // no cells: the arrows get no size
    battle().command_lists = guest_addr(lists_.data());
    battle().menu_widgets = guest_addr(widgets_.data());
    // The widget items' handlers: pills, group buttons, list, back button.
    const uint8_t items[11] = {168, 0, 171, 0, 201, 201, 201, 192, 201, 201, 178};
    for (uint64_t k = 0; k < 11; ++k) image().write<uint8_t>(kTargetItems + k, items[k]);
    image().write(kTargetRect, std::array<float, 4>{4.0f, 56.0f, 136.0f, 216.0f});
    image().write(kBackColours, std::array<int32_t, 2>{20, 0x00ff00});
    party_count_ = 3;
    for (int i = 0; i < 3; ++i) player(i, 100 + 40 * i);
    for (int i = 5; i < 7; ++i) enemy(i, 100 + 60 * (i - 5));
    std::strcpy(member(0).name, "Ann");
    battle().schedule[0] = 2;
    battle().menu_next_allowed = 1;
    open_menu(0);
  }
  void TearDown() override {
    for (MenuWidget& w : widgets_) call(MenuWidget_Finalize, {guest_addr(&w)});
    for (JobsMenuListControl& l : lists_) call(JobsMenuListControl_Release, {guest_addr(&l)});
    guest_hook_install(GuestHook::kEnhLayout, nullptr);
    guest_hook_install(GuestHook::kCtrlUi, nullptr);
    TurnFlowTest::TearDown();
  }

  void call_slot(uint64_t it, int slot) {
    ctx()->x[0] = it;
    ctx()->x[30] = kReturnMarker;
    guest_call_indirect(ctx(), ui::slot_address(it, slot));
  }
  void place(int i, float x, float y, float w, float h) {
    KelObjCtrl& o = objects_[static_cast<size_t>(i)];
    o.position = {x, y, 0.0f};
    o.anchor_width = w;
    o.anchor_height = h;
    const uint64_t a = guest_addr(&o);
    guest_write<uint8_t>(a + kObjVisible, 1);
    guest_write<float>(a + kObjBoxW, w);
    guest_write<float>(a + kObjBoxH, h);
    guest_write<float>(a + kObjDrawX, x);
    guest_write<float>(a + kObjDrawY, y);
  }
  // A waiting party battler at (200, y), 32 x 48.
  void player(int i, float y) {
    fighter(i);
    act(i).side = 0;
    act(i).unit_no = i;
    act(i).status[2] = 0x80000u;
    act(i).base_y = static_cast<int32_t>(y);
    act(i).object = guest_addr(&objects_[static_cast<size_t>(i)]);
    place(i, 200.0f, y, 32.0f, 48.0f);
  }
  void enemy(int i, float y) {
    fighter(i);
    act(i).side = 1;
    act(i).base_x = 320;
    act(i).base_y = static_cast<int32_t>(y);
    act(i).object = guest_addr(&objects_[static_cast<size_t>(i)]);
    place(i, 320.0f, y, 48.0f, 48.0f);
  }
  // Battler i's command abilities, each switched on unless listed in `off`.
  void abilities(int i, std::initializer_list<int32_t> ids, std::initializer_list<int32_t> off = {}) {
    int k = 0;
    for (int32_t id : ids) {
      at(i, kCommandAbilities + 4 * static_cast<size_t>(k++)) = id;
      reinterpret_cast<uint8_t*>(&act(i))[kCommandEnabled + static_cast<size_t>(id)] = 1;
    }
    for (int32_t id : off) reinterpret_cast<uint8_t*>(&act(i))[kCommandEnabled + static_cast<size_t>(id)] = 0;
    at(i, kCommandAbilities + 4 * static_cast<size_t>(k)) = -1;
  }
  void open_menu(int i) {
    battle().menu_open = 1;
    battle().menu_battler = act_addr(i);
    battle().menu_state = 1;
  }
  void build_menu(int i) {
    call(BattleClass_CheckBattleMenuCommand, {self(), act_addr(i)});
    call(BattleClass_SetBtlPlayerCommand, {self()});
  }

  uint64_t panel() { return guest_addr(&view_->touch_panel); }
  KelTouchPanel& touch() { return view_->touch_panel; }
  // A logic step's touch flags as the battle's main step takes them, then fn.
  void menu_step(GuestFn fn) {
    call(KelTouchPanel_Update, {panel()});
    BattleClass& bc = battle();
    bc.touch_byte4 = touch().trigger[0];
    bc.touch_byte6 = touch().held[0];
    bc.tap = 0;
    if (touch().release[0]) {
      const vector2 d{touch().position[0].x - touch().start[0].x, touch().position[0].y - touch().start[0].y};
      if (d.x * d.x + d.y * d.y <= 25.0f) bc.tap = 1;
    }
    result_ = call(fn, {self()});
  }
  void event(int32_t action, float x, float y) {
    call(KelTouchPanel_SetData, {panel(), static_cast<uint32_t>(action), 0}, {x, y});
  }
  void tap_at(GuestFn fn, float x, float y) {
    event(kTouchDown, x, y);
    menu_step(fn);
    event(kTouchUp, x, y);
    menu_step(fn);
  }
  void clear_sound() { game().sound_ctrl.request[1] = 0, game().sound_ctrl.id[1] = 0; }
  bool se1() { return game().sound_ctrl.request[1] != 0 && game().sound_ctrl.id[1] == 1; }

  MenuWidget& widget(int k) { return widgets_[static_cast<size_t>(k)]; }
  JobsMenuListControl& list(int k) { return lists_[static_cast<size_t>(k)]; }
  MenuItem& list_item(int k) { return *reinterpret_cast<MenuItem*>(&lists_[static_cast<size_t>(k)]); }
  JobsMenuListItem& entry(int k, int i) { return guest_ptr<JobsMenuListItem>(list(k).items)[i]; }
  std::vector<int32_t> entry_ids(int k) {
    std::vector<int32_t> v;
    for (int i = 0; i < list(k).item_count; ++i) v.push_back(entry(k, i).user_value);
    return v;
  }
  uint64_t item(int k, int32_t id) {
    return call(MenuWidget_GetItem, {guest_addr(&widget(k)), static_cast<uint32_t>(id)});
  }
  int32_t* target_work() { return reinterpret_cast<int32_t*>(reinterpret_cast<uint8_t*>(&battle()) + kTargetWork); }
  uint64_t& target() { return *reinterpret_cast<uint64_t*>(target_work() + 4); }
  int entry_index(int k, int32_t id) {
    for (int i = 0; i < list(k).item_count; ++i)
      if (entry(k, i).user_value == id) return i;
    return -1;
  }
  static std::vector<int32_t> sorted(std::vector<int32_t> v) {
    std::sort(v.begin(), v.end());
    return v;
  }
  std::vector<int32_t> queue_ids() {
    std::vector<int32_t> v;
    BattleClass& bc = battle();
    for (int32_t k = bc.menu_queue_head; k != bc.menu_queue_tail; k = (k + 1) % 13)
      v.push_back(bc.menu_queue[k] != 0 ? guest_ptr<BTLACT>(bc.menu_queue[k])->id : -1);
    return v;
  }

  std::array<JobsMenuListControl, 6> lists_{};
  std::array<MenuWidget, 6> widgets_{};
  std::array<KelObjCtrl, 13> objects_{};
  KelAnmData anm_{};
  uint64_t result_ = 0;
};

// The list holds every command ability up to the first negative id; a
// command is usable when its slot is on (or under status1 0x20000, always
// tested) and IsAbilityUse allows it; 3 and 4 are usable whatever happens.
TEST_F(CommandMenuTest, CommandsAndTheirUsableFlags) {
  block_set(5, 0x20);
  block_set(3, 0x20);
  struct Case {
    const char* name;
    uint32_t status0, status1;
    std::vector<int32_t> usable;  // of ids 1, 2, 3, 4, 5
  };
  const Case cases[] = {
      {"slot 2 off", 0, 0, {1, 0, 1, 1, 1}},
      {"status1 0x20000 tests the switched-off slot", 0, 0x20000, {1, 1, 1, 1, 1}},
      {"a blocking status greys 5 but not 3", 0x20, 0, {1, 0, 1, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    abilities(0, {1, 2, 3, 4, 5}, {2});
    act(0).status[0] = c.status0;
    act(0).status[1] = c.status1;
    build_menu(0);
    EXPECT_EQ(battle().command_count, 5);
    std::vector<int32_t> got, shown;
    for (int32_t id = 1; id <= 5; ++id) got.push_back(battle().command_usable[id]);
    for (int i = 0; i < 5; ++i) shown.push_back(entry(0, i).enabled);
    EXPECT_EQ(got, c.usable);
    EXPECT_EQ(shown, c.usable) << "the open list's entries follow";
  }
  // 3 and 4 are usable even when they are not listed.
  abilities(0, {1});
  call(BattleClass_CheckBattleMenuCommand, {self(), act_addr(0)});
  EXPECT_EQ(battle().command_count, 1);
  EXPECT_EQ(battle().command_usable[3], 1);
  EXPECT_EQ(battle().command_usable[4], 1);
  EXPECT_EQ(battle().command_usable[2], 0);
}

int hook_answer = 0;
std::vector<uint64_t> hook_sites;
uint64_t hook_x21 = 0, hook_x19 = 0;
int record_hook(GuestContext* c, uint64_t site) {
  if (site < 0x393e9c || site > 0x39410c) return 0;  // the widget kit's own sites
  hook_sites.push_back(site);
  if (site == 0x394034) hook_x19 = c->x[19], hook_x21 = c->x[21];
  return hook_answer;
}

// The command widget: the list (rows of 36 in the provider's rectangle),
// the member-name button and two hidden arrows; the entry hook's nonzero
// answer builds nothing; the controller look's sites see the battle in x19
// and the name button in x21.
TEST_F(CommandMenuTest, TheCommandWidget) {
  abilities(0, {1, 3, 4});
  guest_hook_install(GuestHook::kEnhLayout, record_hook);
  guest_hook_install(GuestHook::kCtrlUi, record_hook);
  guest_hook_switch_set(kHookSwitchEnhance, true);
  hook_answer = 1;
  hook_sites.clear();
  build_menu(0);
  EXPECT_EQ(widget(0).items.count, 0) << "the hook built it";
  EXPECT_EQ(hook_sites, (std::vector<uint64_t>{0x393e9c}));
  hook_answer = 0;
  hook_sites.clear();
  guest_hook_switch_set(kHookSwitchCtrlUi, true);
  build_menu(0);
  EXPECT_EQ(hook_sites, (std::vector<uint64_t>{0x393e9c, 0x394034, 0x3940c4}));
  ASSERT_NE(item(0, 3), 0u);
  EXPECT_EQ(item(0, 3), guest_addr(&list(0)));
  EXPECT_EQ(list(0).row_count, 3);
  EXPECT_EQ(list(0).item_count, 3);
  EXPECT_EQ(list(0).cell_height, 36.0f);
  EXPECT_EQ(list(0).text_offset_y, 18.0f);
  EXPECT_EQ(list(0).cell_width, 136.0f);
  EXPECT_EQ(list(0).text_offset_x, 68.0f);
  EXPECT_EQ(list(0).text_size, 18);
  EXPECT_EQ(list_item(0).x, 4.0f);
  EXPECT_EQ(list_item(0).y, 56.0f);
  EXPECT_EQ(list_item(0).h, 216.0f);
  const uint64_t name = item(0, 7);
  ASSERT_NE(name, 0u);
  EXPECT_EQ(hook_x21, name);
  EXPECT_EQ(hook_x19, self());
  EXPECT_EQ(guest_ptr<JobsMenuButton>(name)->kind, 3);
  EXPECT_STREQ(guest_ptr<char>(guest_ptr<MenuItem>(name)->text), "Ann");
  EXPECT_EQ(guest_ptr<MenuItem>(name)->x, 500.0f);
  for (uint64_t arrow : battle().command_work) {
    ASSERT_NE(arrow, 0u);
    EXPECT_EQ(guest_ptr<MenuItem>(arrow)->visible, 0);
    EXPECT_EQ(guest_ptr<MenuItem>(arrow)->touchable, 0);
  }
  EXPECT_EQ(widget(0).items.count, 4);
  // Nothing without an open menu.
  battle().menu_open = 0;
  call(MenuWidget_Finalize, {guest_addr(&widget(0))});
  call(BattleClass_SetBtlPlayerCommand, {self()});
  EXPECT_EQ(widget(0).items.count, 0);
  guest_hook_switch_set(kHookSwitchEnhance, false);
  guest_hook_switch_set(kHookSwitchCtrlUi, false);
}

// A tap on the field outside the command window confirms the highlighted
// command: a command with target bits opens target selection on them.
TEST_F(CommandMenuTest, ATapOnTheFieldConfirmsTheHighlightedCommand) {
  command_set<uint8_t>(5, kTargetFlags, 0x04);
  abilities(0, {5, 3});
  build_menu(0);
  list(0).selected_index = 0;
  clear_sound();
  tap_at(BattleClass_BattleMenuMain, 300.0f, 200.0f);
  EXPECT_EQ(battle().menu_index, 5);
  EXPECT_EQ(battle().menu_delay, 2);
  EXPECT_TRUE(se1());
  EXPECT_EQ(battle().target_select, 1);
  EXPECT_EQ(target_work()[0], 0x04) << "flags";
  EXPECT_EQ(target_work()[1], 4) << "single enemy";
  EXPECT_EQ(sorted(entry_ids(3)), (std::vector<int32_t>{5, 6}));
  // An unusable command does nothing.
  battle().target_select = 0;
  battle().menu_index = -1;
  abilities(0, {5, 3}, {5});
  build_menu(0);
  list(0).selected_index = 0;
  tap_at(BattleClass_BattleMenuMain, 300.0f, 200.0f);
  EXPECT_EQ(battle().menu_index, -1);
  EXPECT_EQ(battle().target_select, 0);
}

// Holding a vertical drag steps the cursor at once and then on hold frames
// 14, 19, 24 ...
TEST_F(CommandMenuTest, AHeldVerticalDragRepeats) {
  abilities(0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  build_menu(0);
  list(0).selected_index = 0;
  event(kTouchDown, 300.0f, 100.0f);
  menu_step(BattleClass_BattleMenuMain);
  std::vector<int32_t> stepped;
  for (int f = 2; f <= 26; ++f) {
    event(kTouchMove, 300.0f, 160.0f);
    const int32_t before = list(0).selected_index;
    menu_step(BattleClass_BattleMenuMain);
    if (list(0).selected_index != before) stepped.push_back(touch().hold_frames[0]);
  }
  ASSERT_FALSE(stepped.empty());
  EXPECT_EQ(std::vector<int32_t>(stepped.begin() + 1, stepped.end()), (std::vector<int32_t>{14, 19, 24}));
  event(kTouchUp, 300.0f, 160.0f);
  menu_step(BattleClass_BattleMenuMain);
}

// A tap on a waiting player's character hands it the menu: the others keep
// their order and the previous battler goes last; in the mirrored layout the
// boxes sit at 490 - x.
TEST_F(CommandMenuTest, ATapOnAWaitingPlayerSwitches) {
  for (bool mirror : {false, true}) {
    SCOPED_TRACE(mirror ? "mirrored" : "plain");
    battle().battle_flags = mirror ? 4 : 0;
    for (uint64_t& q : battle().menu_queue) q = 0;
    battle().menu_queue_head = battle().menu_queue_tail = 0;
    open_menu(0);
    abilities(0, {1, 3});
    build_menu(0);
    for (int i : {1, 2}) call(BattleClass_AddMenuQueue, {self(), act_addr(i)});
    const float x = mirror ? 290.0f : 200.0f;
    tap_at(BattleClass_BattleMenuMain, x, 180.0f);  // battler 2 at y 180
    EXPECT_EQ(battle().menu_battler, act_addr(2));
    EXPECT_EQ(queue_ids(), (std::vector<int32_t>{1, 0}));
  }
  battle().battle_flags = 0;
}

// The target list of a command that allows only all enemies holds the group
// entry; a tap on any enemy confirms kind 5; a tap on the ground confirms
// the selected entry.
TEST_F(CommandMenuTest, TargetTapsOnTheField) {
  call(BattleClass_StartSelectTarget, {self(), 0x08});
  EXPECT_EQ(target_work()[1], 5);
  EXPECT_EQ(target_work()[6], 1) << "draw wait";
  EXPECT_EQ(entry_ids(3), (std::vector<int32_t>{-4}));
  list(3).selected_index = 0;
  tap_at(BattleClass_SelectTargetExec, 320.0f, 160.0f);  // enemy 6
  EXPECT_EQ(result_ & 0xff, 1u);
  EXPECT_EQ(target_work()[1], 5);
  EXPECT_EQ(target_work()[3], -4);
  EXPECT_EQ(target(), act_addr(6));

  call(BattleClass_StartSelectTarget, {self(), 0x04});
  EXPECT_EQ(sorted(entry_ids(3)), (std::vector<int32_t>{5, 6}));
  list(3).selected_index = entry_index(3, 6);
  tap_at(BattleClass_SelectTargetExec, 300.0f, 300.0f);  // the ground
  EXPECT_EQ(result_ & 0xff, 1u);
  EXPECT_EQ(target_work()[3], 6);
  EXPECT_EQ(target(), act_addr(6));
  EXPECT_EQ(target_work()[1], 4);
}

// A battler falling between steps rebuilds the list with a draw wait.
TEST_F(CommandMenuTest, AFallenBattlerRebuildsTheTargetList) {
  call(BattleClass_StartSelectTarget, {self(), 0x04});
  target_work()[6] = 0;
  act(6).status[0] = 0x80;
  menu_step(BattleClass_SelectTargetExec);
  EXPECT_EQ(entry_ids(3), (std::vector<int32_t>{5}));
  EXPECT_EQ(target_work()[6], 1);
  EXPECT_EQ(result_ & 0xff, 0u);
}

// The kinds a command's bits allow.
TEST_F(CommandMenuTest, AllowedKinds) {
  struct Case {
    int32_t flags, kind;
    bool allowed;
  };
  const Case cases[] = {{0x01, 0, true}, {0x02, 0, false}, {0x02, 1, true}, {0x04, 4, true},  {0x08, 4, false},
                        {0x08, 5, true}, {0x00, 2, true},  {0x00, 3, true}, {0x00, -1, true}, {0x00, 8, true}};
  for (const Case& c : cases) {
    target_work()[0] = c.flags;
    EXPECT_EQ(call(BattleClass_IsSelectTargetKindAllowed, {self(), static_cast<uint32_t>(c.kind)}) & 0xff,
              c.allowed ? 1u : 0u)
        << c.flags << " " << c.kind;
  }
}

// The cursor moves between party battlers by baseY: nearest wins, ties to
// the lower id, 384 or more never; without one, direction 1 wraps to the
// highest id and 2 to the lowest.
TEST_F(CommandMenuTest, MovingTheTargetBetweenPlayers) {
  struct Case {
    const char* name;
    std::array<int32_t, 3> y;
    int from, direction, to;
    bool found;
  };
  const Case cases[] = {
      {"down to the nearest", {100, 200, 150}, 0, 2, 2, true},
      {"up to the nearest", {100, 200, 150}, 1, 1, 2, true},
      {"a tie goes to the lower id", {100, 150, 150}, 0, 2, 1, true},
      {"384 away never wins: wrap to the lowest id", {600, 500, 50}, 2, 2, 0, true},
      {"nothing above: the highest id", {100, 200, 300}, 0, 1, 2, true},
      {"another direction", {100, 200, 300}, 0, 3, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int i = 0; i < 3; ++i) act(i).base_y = c.y[static_cast<size_t>(i)];
    target() = act_addr(c.from);
    EXPECT_EQ(call(BattleClass_MoveTargetPlayer, {self(), static_cast<uint32_t>(c.direction)}) & 0xff,
              c.found ? 1u : 0u);
    EXPECT_EQ(target(), act_addr(c.to));
  }
}

// Between enemies: the test of the direction, the smallest squared distance
// with the direction's axis doubled across it, and nothing at 0x88000 or
// beyond.
TEST_F(CommandMenuTest, MovingTheTargetBetweenEnemies) {
  struct Case {
    const char* name;
    std::array<std::array<int32_t, 2>, 3> xy;  // enemies 5, 6, 7
    int direction, to;
    bool found;
  };
  const Case cases[] = {
      {"right: the nearer", {{{100, 100}, {200, 100}, {300, 100}}}, 8, 6, true},
      {"left: none", {{{100, 100}, {200, 100}, {300, 100}}}, 4, 5, false},
      {"below: dx counts twice", {{{100, 100}, {140, 130}, {100, 160}}}, 2, 7, true},
      {"right: dy counts twice", {{{100, 100}, {130, 130}, {160, 100}}}, 8, 7, true},
      {"too far", {{{0, 0}, {700, 500}, {0, 0}}}, 8, 5, false},
  };
  enemy(7, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int i = 0; i < 3; ++i) {
      act(5 + i).base_x = c.xy[static_cast<size_t>(i)][0];
      act(5 + i).base_y = c.xy[static_cast<size_t>(i)][1];
    }
    if (std::string(c.name) == "too far") act(7).in_use = 0;
    target() = act_addr(5);
    EXPECT_EQ(call(BattleClass_MoveTargetEnemy, {self(), static_cast<uint32_t>(c.direction)}) & 0xff,
              c.found ? 1u : 0u);
    EXPECT_EQ(target(), act_addr(c.to));
  }
}

}  // namespace

namespace {

using turn_fields::kCommandFlags;
using turn_fields::kCostKind;
using turn_fields::kItemList;

// The skill and item lists: the command opens its list from the game's
// temporary list (the bag's items, the member's magic), with the usable
// flags, captions and icons of each entry.
class SkillListTest : public CommandMenuTest {
 protected:
  static constexpr int kItemCommand = 7, kMagicCommand = 8;

  void SetUp() override {
    CommandMenuTest::SetUp();
    magic_.assign(16, MGC_DATA{});
    game().mgc_table = guest_addr(magic_.data());
    game().magic_count = static_cast<int32_t>(magic_.size());
    game().bag_order = guest_addr(game().item_list[0]);
    game().bag_counts = guest_addr(game().item_count[0]);
    for (int id = 1; id < 40; ++id) game().items[id].use_flags = 4;  // items the item command takes
    command_set<uint16_t>(kItemCommand, kListFlags, 0x101);
    command_set<uint8_t>(kItemCommand, kItemList, 1);
    command_set<uint16_t>(kMagicCommand, kListFlags, 0x1);
    command_set<uint8_t>(kMagicCommand, kItemList, 2);  // category 1
    for (int m = 1; m < 16; ++m) magic_[static_cast<size_t>(m)].category = 1;
    battle().menu_index = kItemCommand;
  }
  void bag(std::initializer_list<std::pair<int32_t, int32_t>> items) {
    std::fill(std::begin(game().item_list[0]), std::end(game().item_list[0]), 0);
    std::fill(std::begin(game().item_count[0]), std::end(game().item_count[0]), 0);
    int p = 0;
    for (auto [id, n] : items) {
      game().item_list[0][p++] = id;
      game().item_count[0][id] = n;
    }
  }
  void learn(std::initializer_list<int32_t> ids) {
    for (int32_t m : ids) call(GameClass_LearnMagic, {game_addr(), 0, static_cast<uint32_t>(m)});
  }
  void open(int command) {
    battle().menu_index = command;
    call(BattleClass_StartBattleMenuSkill, {self(), 1, 0});
  }
  std::vector<int32_t> ids(int n) {
    const int32_t* v = reinterpret_cast<int32_t*>(battle().command_work_ff);
    return std::vector<int32_t>(v, v + n);
  }
  uint64_t game_addr() { return guest_addr(&game()); }
};

// Rows = m / k + m % k: 5 items in 3 columns take 3 rows (9 cells), 4 in 2
// take 2; the list sits in the provider's rectangle with rows of 212 / 6.
TEST_F(SkillListTest, ListSizes) {
  struct Case {
    const char* name;
    uint16_t list_flags;
    int items, columns, count;
  };
  const Case cases[] = {
      {"5 in 3 columns", 0x105, 5, 3, 9},
      {"4 in 2 columns", 0x101, 4, 2, 4},
      {"none: one row", 0x101, 0, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    command_set<uint16_t>(kItemCommand, kListFlags, c.list_flags);
    std::vector<std::pair<int32_t, int32_t>> in;
    bag({});
    for (int i = 0; i < c.items; ++i) game().item_list[0][i] = 10 + i, game().item_count[0][10 + i] = 1;
    open(kItemCommand);
    EXPECT_EQ(battle().menu_state, 3);
    EXPECT_EQ(battle().skill_words[0], c.columns);
    EXPECT_EQ(battle().skill_words[1], c.count);
    EXPECT_EQ(list(1).item_count, c.count);
    EXPECT_EQ(list(1).column_count, c.columns);
    EXPECT_EQ(list(1).row_count, c.count / c.columns);
    EXPECT_EQ(list(1).cell_height, 35.0f);
    EXPECT_EQ(list(1).cell_width, static_cast<float>(588 / c.columns));
    EXPECT_EQ(list_item(1).x, 8.0f);
    EXPECT_EQ(list_item(1).h, 208.0f);
    ASSERT_NE(item(1, 4), 0u);
    ASSERT_NE(item(1, 2), 0u) << "the back button";
    EXPECT_EQ(widget(1).selected_item, guest_addr(&list(1)));
    for (int i = 0; i < c.items; ++i) {
      EXPECT_EQ(entry(1, i).user_value, 10 + i);
      EXPECT_EQ(entry(1, i).enabled, 1);
      EXPECT_EQ(entry(1, i).count, 1);
    }
  }
}

// A row of zeros inside the magic list is dropped; two columns test three
// entries, so a zero pair followed by magic stays.
TEST_F(SkillListTest, EmptyRowsOfTheMagicList) {
  struct Case {
    const char* name;
    uint16_t list_flags;
    std::vector<int32_t> learned;
    std::vector<int32_t> ids;
  };
  const Case cases[] = {
      {"3 columns", 0x5, {1, 2, 3, 7, 8, 9}, {1, 2, 3, 7, 8, 9}},
      {"2 columns", 0x1, {1, 2, 5, 6}, {1, 2, 0, 0, 5, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::memset(member(0).learn_magic, 0, sizeof(member(0).learn_magic));
    for (int32_t m : c.learned) call(GameClass_LearnMagic, {game_addr(), 0, static_cast<uint32_t>(m)});
    command_set<uint16_t>(kMagicCommand, kListFlags, c.list_flags);
    open(kMagicCommand);
    EXPECT_EQ(battle().menu_state, 2);
    EXPECT_EQ(ids(static_cast<int>(c.ids.size())), c.ids);
  }
}

// The magic rules: learned (skipped under the random-ability state), the
// status rule, and the cost: kind 0 free, 1 against MP, 3 never.
TEST_F(SkillListTest, UsableMagic) {
  learn({1, 2, 3});
  magic_set<uint8_t>(1, kCostKind, 0);
  magic_set<uint8_t>(2, kCostKind, 3);
  magic_set<uint8_t>(3, kCostKind, 1);
  magic_[3].mp_cost = 5;
  struct Case {
    const char* name;
    int32_t mp;
    bool use1, random;
    std::vector<int32_t> usable;  // magic 1, 2, 3
  };
  const Case cases[] = {
      {"0 MP: the free one", 0, true, false, {1, 0, 0}},
      {"enough MP", 5, true, false, {1, 0, 1}},
      {"not in the usable set", 5, false, false, {0, 0, 1}},
      {"random abilities skip the learned test", 5, false, true, {1, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    act(0).mp = c.mp;
    act(0).status[3] = c.random ? 0x40000000u : 0;
    std::memset(member(0).use_magic, 0, sizeof(member(0).use_magic));
    for (int m : {2, 3}) member(0).use_magic[0] |= static_cast<uint8_t>(1u << m);
    if (c.use1) member(0).use_magic[0] |= 2;
    open(kMagicCommand);
    std::vector<int32_t> got;
    for (int i = 0; i < 3; ++i) got.push_back(battle().command_work_zero[i]);
    EXPECT_EQ(got, c.usable);
    EXPECT_EQ(entry(1, 0).icon_id, 106 + (c.usable[0] ? 0 : 1)) << "type 1's icon";
    EXPECT_EQ(entry(1, 1).icon_id, 107) << "never usable";
    EXPECT_EQ(entry(1, 0).user_value, 1);
  }
}

// The item list with the equipment row: the row scrolled out of view, the
// first item selected; tapping the row opens the equipment change on the
// member's main hand.
TEST_F(SkillListTest, TheEquipmentRow) {
  command_set<uint16_t>(kItemCommand, kListFlags, 0x103);
  bag({{10, 2}, {11, 1}, {12, 1}, {13, 1}, {14, 1}, {15, 1}, {16, 1}, {17, 1}, {18, 1}, {19, 1}, {20, 1}, {21, 1}});
  open(kItemCommand);
  EXPECT_EQ(list(1).header_row, 1);
  EXPECT_EQ(list(1).item_count, 14);
  EXPECT_EQ(list(1).row_count, 7);
  EXPECT_EQ(list(1).selected_index, 2);
  EXPECT_EQ(list_item(1).scroll_offset.y, -35.0f);
  EXPECT_EQ(entry(1, 0).user_value, -2);
  EXPECT_EQ(entry(1, 2).user_value, 10);
  EXPECT_EQ(entry(1, 2).count, 2);
  // A tap on the row (scrolled back into view) opens the equipment change.
  member(0).main_hand = 1;
  list(1).selected_index = 0;
  tap_at(BattleClass_BattleMenuItem, 300.0f, 300.0f);
  EXPECT_EQ(battle().menu_state, 5) << "hand 1";
  EXPECT_NE(battle().equip_work, 0u);
  EXPECT_EQ(guest_ptr<JobsMenuEquipList>(battle().equip_work)->selected_part, 1);
}

// An item without target bits is used at once; asked for a single target it
// opens the choice with bits 5; an item the command does not take is refused.
TEST_F(SkillListTest, SelectingAnItem) {
  bag({{10, 1}});
  input(0).count = 0;
  EXPECT_EQ(call(BattleClass_SelectItem, {self(), act_addr(0), 10, 1}) & 0xff, 1u);
  EXPECT_EQ(battle().target_select, 1);
  EXPECT_EQ(target_work()[0], 5);
  EXPECT_EQ(input(0).ids[0], 10);
  EXPECT_EQ(input(0).kind, 2);
  battle().target_select = 0;
  game().items[12].use_flags = 0;
  EXPECT_EQ(call(BattleClass_SelectItem, {self(), act_addr(0), 12, 0}) & 0xff, 0u);
  EXPECT_EQ(call(BattleClass_SelectItem, {self(), act_addr(0), 0, 0}) & 0xff, 0u);
  // With the command's own target bits.
  command_set<uint16_t>(kItemCommand, kCommandFlags, 0x8);
  command_set<uint8_t>(kItemCommand, kTargetFlags, 0x02);
  EXPECT_EQ(call(BattleClass_SelectItem, {self(), act_addr(0), 10, 0}) & 0xff, 1u);
  EXPECT_EQ(target_work()[0], 0x02);
}

// Back to the command list by the cancel key.
TEST_F(SkillListTest, CancelReturnsToTheCommands) {
  bag({{10, 1}});
  open(kItemCommand);
  battle().state_flags = 0xf0001;
  game().key_trigger = 0x400000;
  clear_sound();
  call(BattleClass_BattleMenuItem, {self()});
  EXPECT_EQ(battle().menu_state, 1);
  EXPECT_EQ(battle().state_flags, 1u);
  EXPECT_TRUE(se1());
  game().key_trigger = 0;
}

}  // namespace

namespace {

// The equipment change: the bag's weapons for a hand, the remove entry, the
// hands switched by a swipe, an equip that rebuilds the commands.
class EquipChangeTest : public SkillListTest {
 protected:
  static constexpr uint64_t kKindRules = 0x319ee7;
  static constexpr int kSword = 20, kAxe = 21, kClub = 23, kArmour = 22;
  static constexpr int kBladeCommand = 9;  // usable with a kind-1 weapon in hand

  void SetUp() override {
    SkillListTest::SetUp();
    std::array<uint8_t, 23> rules{};
    rules.fill(71);                                                      // hand weapons
    for (int k = 17; k <= 22; ++k) rules[static_cast<size_t>(k)] = 112;  // kinds 18-23 slot 3
    image().write(kKindRules, rules);
    for (int id : {kSword, kAxe, kClub}) game().items[id].kind = 1;
    game().items[kArmour].kind = 18;
    member(0).equip_kinds = 0x7fffff;
    command_set<int16_t>(kBladeCommand, turn_fields::kWeaponKinds, 0x2);
  }
  void open_hand(int hand) { call(BattleClass_StartBattleMenuEquipChange, {self(), static_cast<uint32_t>(hand), 0}); }
};

// The list: the items the hand may take, then the remove entry in the right
// column when the hand holds an item and the bag has at most 98 of it; at
// least two cells.
TEST_F(EquipChangeTest, TheListAndTheRemoveEntry) {
  struct Case {
    const char* name;
    int16_t held;
    std::vector<std::pair<int32_t, int32_t>> bag;
    std::vector<int32_t> ids;
    int32_t count;
  };
  const Case cases[] = {
      {"empty hand, nothing fits: 2 cells", 0, {{kArmour, 1}}, {-1, -1}, 2},
      {"one item: remove beside it", kSword, {{kAxe, 1}, {kArmour, 2}}, {kAxe, 0}, 2},
      {"two items: the left cell of the row left empty", kSword, {{kAxe, 1}, {kClub, 1}}, {kAxe, kClub, -1, 0}, 4},
      {"99 of the held item: no remove entry", kSword, {{kSword, 99}}, {kSword, -1}, 2},
      {"98 of it: remove", kSword, {{kSword, 98}}, {kSword, 0}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    member(0).equip[0] = c.held;
    bag({});
    int p = 0;
    for (auto [id, n] : c.bag) game().item_list[0][p++] = id, game().item_count[0][id] = n;
    open_hand(0);
    EXPECT_EQ(battle().menu_state, 4);
    EXPECT_EQ(battle().skill_words[1], c.count);
    EXPECT_EQ(list(5).item_count, c.count);
    EXPECT_EQ(list(5).row_count, c.count / 2);
    EXPECT_EQ(list(5).cell_height, 33.0f) << "169 / 5";
    EXPECT_EQ(ids(static_cast<int>(c.ids.size())), c.ids);
    for (size_t i = 0; i < c.ids.size(); ++i) {
      if (c.ids[i] == 0) {
        EXPECT_EQ(entry(5, static_cast<int>(i)).enabled, 1) << "the remove entry";
      }
    }
    ASSERT_NE(battle().equip_work, 0u);
    EXPECT_EQ(widget(5).selected_item, battle().equip_work);
    EXPECT_NE(item(5, 8), 0u) << "the scroll bar";
  }
}

// A horizontal swipe moves to the other hand once; the same direction again
// does nothing.
TEST_F(EquipChangeTest, SwipesSwitchHands) {
  bag({{kAxe, 1}});
  open_hand(0);
  clear_sound();
  event(kTouchDown, 300.0f, 360.0f);  // below the hands
  menu_step(BattleClass_BattleMenuEquipChange);
  event(kTouchMove, 360.0f, 360.0f);
  menu_step(BattleClass_BattleMenuEquipChange);
  EXPECT_EQ(battle().menu_state, 5);
  EXPECT_EQ(guest_ptr<JobsMenuEquipList>(battle().equip_work)->selected_part, 1);
  EXPECT_TRUE(se1());
  event(kTouchUp, 360.0f, 360.0f);
  menu_step(BattleClass_BattleMenuEquipChange);
  clear_sound();
  event(kTouchDown, 300.0f, 360.0f);
  menu_step(BattleClass_BattleMenuEquipChange);
  event(kTouchMove, 360.0f, 360.0f);
  menu_step(BattleClass_BattleMenuEquipChange);
  EXPECT_EQ(guest_ptr<JobsMenuEquipList>(battle().equip_work)->selected_part, 1);
  EXPECT_FALSE(se1());
  event(kTouchUp, 360.0f, 360.0f);
  menu_step(BattleClass_BattleMenuEquipChange);
}

// Equipping from the list puts the item in the hand and rebuilds the
// battler: a weapon-bound command becomes usable, and the screen stays
// open on the same hand.
TEST_F(EquipChangeTest, EquippingRebuildsTheCommands) {
  // The battler's commands come from the member's ability slots again.
  member(0).slot[0] = kBladeCommand;
  member(0).slot[1] = 3;
  member(0).slot_count = 2;
  call(BattleClass_SetBtlPlayerAbility, {self(), act_addr(0)});
  build_menu(0);
  EXPECT_EQ(battle().command_count, 2);
  EXPECT_EQ(battle().command_usable[kBladeCommand], 0);
  bag({{kSword, 1}});
  battle().menu_index = kItemCommand;
  open_hand(0);
  list(5).selected_index = 0;
  tap_at(BattleClass_BattleMenuEquipChange, 100.0f, 110.0f);
  EXPECT_EQ(member(0).equip[0], kSword);
  EXPECT_EQ(act(0).hand_item[0], kSword);
  EXPECT_EQ(battle().command_usable[kBladeCommand], 1);
  EXPECT_EQ(battle().menu_state, 4);
  EXPECT_EQ(ids(2), (std::vector<int32_t>{-1, 0})) << "the remove entry alone";
  // Back to the item list by the back button's id through the cancel key.
  game().key_trigger = 0x400000;
  call(BattleClass_BattleMenuEquipChange, {self()});
  game().key_trigger = 0;
  EXPECT_EQ(battle().menu_state, 3);
}

}  // namespace

namespace {

// What a picked command does next, by its record: the random-ability command
// reopens the menu with the random state, a list command opens its list,
// target bits start the target choice, anything else is committed.
TEST_F(SkillListTest, WhatAPickedCommandDoesNext) {
  command_set<uint16_t>(10, kCommandFlags, 0x400);
  command_set<uint8_t>(11, kTargetFlags, 0x01);
  bag({{10, 1}});
  struct Case {
    const char* name;
    int command;
    int32_t mode;
    uint8_t open, targets;
  };
  const Case cases[] = {
      {"random abilities", 10, 0, 1, 0},
      {"the item list", kItemCommand, 3, 1, 0},
      {"targets", 11, 1, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open_menu(0);
    battle().target_select = 0;
    act(0).status[3] = 0x20000000u;
    battle().menu_index = c.command;
    call(BattleClass_StartSelectCommand, {self(), 0});
    EXPECT_EQ(battle().menu_state, c.mode);
    EXPECT_EQ(battle().menu_open, c.open);
    EXPECT_EQ(battle().target_select, c.targets);
    if (c.command == 10) {
      EXPECT_EQ(act(0).status[3], 0x40000000u);
      EXPECT_EQ(battle().menu_battler, act_addr(0));
      EXPECT_EQ(battle().menu_delay, 4) << "opened again";
    }
  }
}

// 638 items in 3 columns make 214 rows, 642 cells: the list keeps 640.
TEST_F(SkillListTest, TheListKeepsAtMost640Entries) {
  command_set<uint16_t>(kItemCommand, kListFlags, 0x105);
  for (int id = 1; id <= 638; ++id) game().items[id].use_flags = 4;
  bag({});
  for (int i = 0; i < 638; ++i) game().item_list[0][i] = i + 1, game().item_count[0][i + 1] = 1;
  open(kItemCommand);
  EXPECT_EQ(battle().skill_words[1], 640);
  EXPECT_EQ(list(1).item_count, 640);
  EXPECT_EQ(ids(3), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(entry(1, 637).user_value, 638);
  EXPECT_EQ(entry(1, 639).user_value, -1);
}

// A swipe with both |dx| and |dy| above 20 moves the selection diagonally.
TEST_F(SkillListTest, DiagonalSwipes) {
  command_set<uint16_t>(kItemCommand, kListFlags, 0x105);
  bag({{10, 1}, {11, 1}, {12, 1}, {13, 1}, {14, 1}, {15, 1}});
  open(kItemCommand);
  list(1).selected_index = 0;
  clear_sound();
  event(kTouchDown, 300.0f, 300.0f);
  menu_step(BattleClass_BattleMenuItem);
  event(kTouchMove, 340.0f, 340.0f);
  menu_step(BattleClass_BattleMenuItem);
  EXPECT_EQ(list(1).selected_index, 4);
  EXPECT_TRUE(se1());
  event(kTouchUp, 340.0f, 340.0f);
  menu_step(BattleClass_BattleMenuItem);
}

// The name button and a horizontal swipe hand the menu to the next waiting
// player, which shows the arrows first.
TEST_F(CommandMenuTest, TheNameButtonAndASwipeSwitchPlayers) {
  abilities(0, {1, 3});
  abilities(1, {1, 3});
  build_menu(0);
  call(BattleClass_AddMenuQueue, {self(), act_addr(1)});
  menu_step(BattleClass_BattleMenuMain);
  for (uint64_t arrow : battle().command_work) EXPECT_EQ(guest_ptr<MenuItem>(arrow)->visible, 1);
  tap_at(BattleClass_BattleMenuMain, 560.0f, 28.0f);
  EXPECT_EQ(battle().menu_battler, act_addr(1));
  EXPECT_EQ(queue_ids(), (std::vector<int32_t>{0}));
  // The menu of battler 1 is built, then swiped away.
  call(BattleClass_CheckBattleMenuCommand, {self(), act_addr(1)});
  call(BattleClass_SetBtlPlayerCommand, {self()});
  event(kTouchDown, 300.0f, 330.0f);
  menu_step(BattleClass_BattleMenuMain);
  event(kTouchMove, 360.0f, 330.0f);
  menu_step(BattleClass_BattleMenuMain);
  EXPECT_EQ(battle().menu_battler, act_addr(0));
  EXPECT_EQ(queue_ids(), (std::vector<int32_t>{1}));
  EXPECT_FALSE(touch().latched[0]);
  event(kTouchUp, 360.0f, 330.0f);
  menu_step(BattleClass_BattleMenuMain);
}

// A horizontal drag switches between one enemy and all once per press; the
// next press switches back to the saved entry.
TEST_F(CommandMenuTest, OneOrAllOncePerPress) {
  call(BattleClass_StartSelectTarget, {self(), 0x0c});
  EXPECT_EQ(sorted(entry_ids(3)), (std::vector<int32_t>{-4, 5, 6}));
  ASSERT_NE(item(3, -4), 0u) << "the group button";
  list(3).selected_index = entry_index(3, 5);
  auto swipe = [&](float to) {
    event(kTouchDown, 300.0f, 330.0f);
    menu_step(BattleClass_SelectTargetExec);
    event(kTouchMove, to, 330.0f);
    menu_step(BattleClass_SelectTargetExec);
    event(kTouchMove, to + 60.0f, 330.0f);
    menu_step(BattleClass_SelectTargetExec);
    event(kTouchUp, to + 60.0f, 330.0f);
    menu_step(BattleClass_SelectTargetExec);
  };
  swipe(360.0f);
  EXPECT_EQ(entry(3, list(3).selected_index).user_value, -4);
  swipe(240.0f);
  EXPECT_EQ(entry(3, list(3).selected_index).user_value, 5);
}

// The side pill and group button sit at 4 and 76, or at 422 and 350 in the
// mirrored layout; the back button and the cancel key end the choice.
TEST_F(CommandMenuTest, TheTargetWidgetsButtons) {
  for (bool mirror : {false, true}) {
    SCOPED_TRACE(mirror ? "mirrored" : "plain");
    battle().battle_flags = mirror ? 4 : 0;
    call(BattleClass_StartSelectTarget, {self(), 0x07});
    EXPECT_EQ(target_work()[1], 0);
    EXPECT_EQ(entry_ids(3).back(), -2);
    ASSERT_NE(item(3, -2), 0u);
    ASSERT_NE(item(3, -5), 0u);
    EXPECT_EQ(guest_ptr<MenuItem>(item(3, -2))->x, mirror ? 350.0f : 76.0f);
    EXPECT_EQ(guest_ptr<MenuItem>(item(3, -5))->x, mirror ? 422.0f : 4.0f);
    EXPECT_EQ(guest_ptr<MenuItem>(item(3, -5))->y, 233.0f);
    EXPECT_EQ(guest_ptr<JobsMenuButton>(item(3, -5))->window_alpha, 160);
    ASSERT_NE(item(3, 2), 0u);
    EXPECT_EQ(guest_ptr<MenuItem>(item(3, 2))->text_color, 0x00ff00) << "the library's colour setting";
  }
  battle().battle_flags = 0;
  clear_sound();
  tap_at(BattleClass_SelectTargetExec, 560.0f, 28.0f);
  EXPECT_EQ(battle().target_select, 0);
  EXPECT_TRUE(se1());
  call(BattleClass_StartSelectTarget, {self(), 0x04});
  game().key_trigger = 0x400000;
  menu_step(BattleClass_SelectTargetExec);
  game().key_trigger = 0;
  EXPECT_EQ(battle().target_select, 0);
}

// Touching an enemy while player battlers are listed switches to the single
// enemy choice only when the command allows single enemies.
TEST_F(CommandMenuTest, TouchingTheOtherSide) {
  for (int32_t flags : {0x01, 0x05}) {
    SCOPED_TRACE(flags);
    call(BattleClass_StartSelectTarget, {self(), static_cast<uint32_t>(flags)});
    list(3).selected_index = 0;
    event(kTouchDown, 320.0f, 160.0f);  // enemy 6
    menu_step(BattleClass_SelectTargetExec);
    event(kTouchUp, 320.0f, 160.0f);
    menu_step(BattleClass_SelectTargetExec);
    if (flags == 0x05) {
      EXPECT_EQ(target_work()[1], 4);
      EXPECT_EQ(entry(3, list(3).selected_index).user_value, 6);
    } else {
      EXPECT_EQ(target_work()[1], 0);
      EXPECT_EQ(sorted(entry_ids(3)), (std::vector<int32_t>{0, 1, 2}));
    }
  }
}

// The layout hook at an entry may run the function itself through its image
// address and answer nonzero: the function then does nothing more.
int rerun_depth = 0;
int rerun_hook(GuestContext* c, uint64_t site) {
  if (site != 0x396ee4 || rerun_depth > 0) return 0;
  ++rerun_depth;
  const uint64_t x0 = c->x[0], x1 = c->x[1], x30 = c->x[30];
  c->x[1] = 5;  // the hook's own kind
  guest_call_indirect(c, guest_image_addr(site));
  c->x[0] = x0, c->x[1] = x1, c->x[30] = x30;
  --rerun_depth;
  return 1;
}
TEST_F(CommandMenuTest, TheLayoutHookRunsTheTargetListItself) {
  guest_hook_install(GuestHook::kEnhLayout, rerun_hook);
  guest_hook_switch_set(kHookSwitchEnhance, true);
  target_work()[0] = 0x0c;
  call(BattleClass_InitTargetCursor, {self(), 4});
  guest_hook_switch_set(kHookSwitchEnhance, false);
  EXPECT_EQ(target_work()[1], 5) << "the hook's run, not the caller's";
  EXPECT_EQ(target_work()[2], 5);
  EXPECT_EQ(sorted(entry_ids(3)), (std::vector<int32_t>{-4, 5, 6}));
  EXPECT_EQ(widget(3).items.count, 3) << "list, group button, back button: built once";
}

}  // namespace

namespace {

// With the cursor memory, the member's remembered entry is selected when the
// list opens; an item remembered as used from a hand opens that hand's
// equipment change; without the memory the list starts at its first entry.
TEST_F(SkillListTest, TheRememberedEntry) {
  bag({{10, 1}, {11, 1}, {12, 1}});
  memory(0).ids[0] = 12;
  struct Case {
    const char* name;
    uint8_t memory, equip_flag;
    int16_t hand1;
    int32_t mode, selected;
  };
  const Case cases[] = {
      {"remembered item", 1, 0, 0, 3, 2},
      {"no memory", 0, 0, 0, 3, -1},
      {"used from hand 1", 1, 1, 12, 5, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    battle().menu_main_flag = c.memory;
    memory(0).equip_flags[0] = c.equip_flag;
    member(0).equip[1] = c.hand1;
    list(1).selected_index = -1;
    open(kItemCommand);
    EXPECT_EQ(battle().menu_state, c.mode);
    if (c.mode == 5) {
      EXPECT_EQ(guest_ptr<JobsMenuEquipList>(battle().equip_work)->selected_part, 1);
    } else if (c.selected >= 0) {
      EXPECT_EQ(list(1).selected_index, c.selected);
    } else {
      EXPECT_NE(list(1).selected_index, 2);
    }
  }
  battle().menu_main_flag = 0;
}

}  // namespace

#ifndef TRX_TARGET_TOUCH_REF
#define TRX_TARGET_TOUCH_REF nullptr
#endif

namespace {

// The depth keys and touch boxes of a field touch against the AArch64
// reference, over fractional, negative, saturating and NaN positions, plain
// and mirrored.
TEST_F(CommandMenuTest, KeysAndBoxesAgainstTheReference) {
  Aarch64Reference ref(TRX_TARGET_TOUCH_REF);
  if (const char* why = ref.missing()) GTEST_SKIP() << why;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::array<std::array<float, 4>, 5> places[] = {
      {{{200.0f, 100.0f, 32.0f, 48.0f},
        {210.5f, 140.25f, 33.0f, 47.3f},
        {199.9f, 180.75f, 31.5f, 49.1f},
        {320.0f, 100.0f, 48.0f, 48.0f},
        {330.3f, 160.6f, 47.7f, 50.5f}}},
      {{{-50.25f, 1e9f, 0.5f, 3.0f},
        {1e10f, -1e10f, 7.25f, 0.1f},
        {nan, 12.0f, 5.0f, nan},
        {490.0f, -0.75f, 1e-3f, 16777217.0f},
        {0.0f, 21474836.0f, 100.0f, 100.0f}}},
  };
  const int battlers[5] = {0, 1, 2, 5, 6};
  auto bits = [](float f) { return std::bit_cast<uint32_t>(f); };
  for (const auto& set : places) {
    for (bool mirror : {false, true}) {
      battle().battle_flags = mirror ? 4 : 0;
      for (int k = 0; k < 5; ++k) {
        const auto& p = set[static_cast<size_t>(k)];
        place(battlers[k], p[0], p[1], p[2], p[3]);
      }
      call(BattleClass_StartSelectTarget, {self(), 0x05});
      event(kTouchDown, 600.0f, 380.0f);
      menu_step(BattleClass_SelectTargetExec);
      const KelTouchPanel& t = touch();
      ASSERT_EQ(t.rect_count, 7);
      for (int k = 2; k < t.rect_count; ++k) {
        const TouchRect r = t.rects[k];
        const BTLACT& b = act(r.id);
        const KelObjCtrl& o = *guest_ptr<KelObjCtrl>(b.object);
        const uint32_t side = static_cast<uint32_t>(b.side);
        ref.add_floats(Aarch64Reference::line("box", {bits(o.position.x), bits(o.position.y), bits(o.anchor_width),
                                                      bits(o.anchor_height), side, mirror ? 1u : 0u}),
                       [r, bits] {
                         return std::vector<uint32_t>{bits(r.x), bits(r.y), bits(r.w), bits(r.h)};
                       });
        const uint32_t key = static_cast<uint32_t>(game().sort_keys[k - 2]);
        ref.add_ints(
            Aarch64Reference::line("key", {bits(o.position.y), bits(o.anchor_height), static_cast<uint32_t>(b.id)}),
            [key] { return std::vector<uint32_t>{key}; });
      }
      event(kTouchUp, 600.0f, 380.0f);
      menu_step(BattleClass_SelectTargetExec);
    }
  }
  battle().battle_flags = 0;
  ref.check();
}

}  // namespace

namespace {

int answer_one(GuestContext*, uint64_t) { return 1; }

// Each list's entry hook answering nonzero leaves the function at once.
TEST_F(SkillListTest, EntryHooksThatAnswerReturnAtOnce) {
  bag({{10, 1}});
  guest_hook_install(GuestHook::kEnhLayout, answer_one);
  guest_hook_switch_set(kHookSwitchEnhance, true);
  battle().menu_state = 1;
  open(kItemCommand);
  EXPECT_EQ(battle().menu_state, 1);
  EXPECT_EQ(widget(1).items.count, 0);
  call(BattleClass_StartBattleMenuEquipChange, {self(), 0, 0});
  EXPECT_EQ(battle().menu_state, 1);
  EXPECT_EQ(battle().equip_work, 0u);
  call(BattleClass_InitTargetCursor, {self(), 4});
  EXPECT_EQ(widget(3).items.count, 0);
  guest_hook_switch_set(kHookSwitchEnhance, false);
  open(kItemCommand);
  EXPECT_EQ(battle().menu_state, 3) << "switched off, the function runs";
}

// An item without target bits is used at once: the command is committed and
// the menu closes.
TEST_F(SkillListTest, AnItemWithoutTargetsIsUsedAtOnce) {
  bag({{10, 1}});
  input(0).count = 0;
  EXPECT_EQ(call(BattleClass_SelectItem, {self(), act_addr(0), 10, 0}) & 0xff, 1u);
  EXPECT_EQ(battle().target_select, 0);
  EXPECT_EQ(battle().menu_open, 0);
  EXPECT_EQ(battle().menu_battler, 0u);
}

// Putting the held weapon back through the remove entry greys the weapon's
// command again.
TEST_F(EquipChangeTest, RemovingTheWeaponGreysItsCommand) {
  member(0).slot[0] = kBladeCommand;
  member(0).slot[1] = 3;
  member(0).slot_count = 2;
  member(0).equip[0] = kSword;
  call(BattleClass_SetBtlEquipParam, {self(), act_addr(0)});
  call(BattleClass_SetBtlPlayerAbility, {self(), act_addr(0)});
  build_menu(0);
  EXPECT_EQ(battle().command_usable[kBladeCommand], 1);
  bag({});
  battle().menu_index = kItemCommand;
  open_hand(0);
  EXPECT_EQ(ids(2), (std::vector<int32_t>{-1, 0}));
  list(5).selected_index = 1;
  tap_at(BattleClass_BattleMenuEquipChange, 400.0f, 110.0f);  // the right-hand cell
  EXPECT_EQ(member(0).equip[0], 0);
  EXPECT_EQ(game().item_count[0][kSword], 1) << "back in the bag";
  EXPECT_EQ(act(0).hand_item[0], 0);
  EXPECT_EQ(battle().command_usable[kBladeCommand], 0);
  // A locked hand changes nothing.
  member(0).equip[0] = kSword;
  member(0).equip_lock = 1;
  game().item_count[0][kSword] = 0;
  open_hand(0);
  list(5).selected_index = 1;
  tap_at(BattleClass_BattleMenuEquipChange, 400.0f, 110.0f);
  EXPECT_EQ(member(0).equip[0], kSword);
}

}  // namespace

namespace {

// A tap on the highlighted entry of the command list picks it; a tap on the
// highlighted entry of the target list confirms it.
TEST_F(CommandMenuTest, TapsOnTheListsEntries) {
  command_set<uint8_t>(5, kTargetFlags, 0x04);
  abilities(0, {3, 5});
  build_menu(0);
  list(0).selected_index = 1;
  tap_at(BattleClass_BattleMenuMain, 60.0f, 110.0f);  // entry 1: rows of 36 from y 56
  EXPECT_EQ(battle().menu_index, 5);
  EXPECT_EQ(battle().target_select, 1);
  ASSERT_EQ(list(3).item_count, 2);
  list(3).selected_index = 1;
  const int32_t second = entry(3, 1).user_value;
  tap_at(BattleClass_SelectTargetExec, 60.0f, 110.0f);
  EXPECT_EQ(result_ & 0xff, 1u);
  EXPECT_EQ(target_work()[3], second);
  EXPECT_EQ(target(), act_addr(second));
}

}  // namespace

namespace {

// The cursors target selection draws, seen at the cursor's entry site: id
// and alpha; the widgets drawn, seen at the widget's entry site. Both are
// answered, so nothing is drawn.
std::vector<std::pair<int32_t, int32_t>> cursor_calls;
std::vector<uint64_t> widgets_drawn;
int cursor_hook(GuestContext* c, uint64_t site) {
  if (site == 0x4138e4) widgets_drawn.push_back(c->x[0]);
  if (site == 0x397850) cursor_calls.emplace_back(static_cast<int32_t>(c->x[1]), static_cast<int32_t>(c->x[2]));
  return site == 0x4138e4 || site == 0x397850 ? 1 : 0;
}

// One battler at 255 and kept as the target; a group in a three-step wave
// of alpha by id and counter; the all-allies entry of start kind 11 leaves
// out the battler entering the command; nothing while the list is rebuilt
// or nothing is selected.
TEST_F(CommandMenuTest, TheSelectionsCursors) {
  using Calls = std::vector<std::pair<int32_t, int32_t>>;
  guest_hook_install(GuestHook::kCtrlUiDraw, cursor_hook);
  guest_hook_switch_set(kHookSwitchCtrlUi, true);
  auto draw = [&] {
    cursor_calls.clear();
    widgets_drawn.clear();
    call(BattleClass_SelectTargetDraw, {self(), graphics_addr()});
    return cursor_calls;
  };
  call(BattleClass_StartSelectTarget, {self(), 0x0c});
  target_work()[6] = 0;
  list(3).selected_index = entry_index(3, 6);
  target() = 0;
  EXPECT_EQ(draw(), (Calls{{6, 255}}));
  EXPECT_EQ(target(), act_addr(6));
  EXPECT_EQ(widgets_drawn, (std::vector<uint64_t>{battle().menu_widgets + 3 * sizeof(MenuWidget)}));
  list(3).selected_index = entry_index(3, -4);
  battle().frame_counter = 0;
  EXPECT_EQ(draw(), (Calls{{5, 255}, {6, 0}, {7, 127}, {8, 255}, {9, 0}, {10, 127}, {11, 255}, {12, 0}}));
  entry(3, list(3).selected_index).user_value = -6;
  battle().frame_counter = 2;
  const Calls everyone = draw();
  ASSERT_EQ(everyone.size(), 13u);
  for (int32_t k = 0; k < 13; ++k) EXPECT_EQ(everyone[k], std::make_pair(k, (k + 2) % 3 * 255 / 2));
  target_work()[6] = 1;
  EXPECT_TRUE(draw().empty()) << "rebuilt this frame";
  EXPECT_TRUE(widgets_drawn.empty());
  target_work()[6] = 0;
  list(3).selected_index = -1;
  EXPECT_TRUE(draw().empty()) << "nothing selected";

  call(BattleClass_StartSelectTarget, {self(), 0x07});
  target_work()[6] = 0;
  list(3).selected_index = entry_index(3, -2);
  battle().frame_counter = 1;
  for (const int32_t start : {1, 11}) {
    SCOPED_TRACE(start);
    target_work()[2] = start;
    EXPECT_EQ(draw(), start == 11 ? (Calls{{1, 255}, {2, 0}}) : (Calls{{0, 127}, {1, 255}, {2, 0}}));
  }
  guest_hook_switch_set(kHookSwitchCtrlUi, false);
  guest_hook_install(GuestHook::kCtrlUiDraw, nullptr);
}

}  // namespace

// The battle main step's tests: the battle steps' fixture with the battle's
// touch widget built as the scene's set-up builds it (the side list of four
// buttons and the auto-battle cancel button), real touches through the
// engine's touch panel, and the schedule held by a long count-down wait.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "game/battle/battle_main.guest.h"
#include "game/battle/battle_steps_fixture.h"
#include "game/engine/platform/cxx_runtime.guest.h"
#include "game/ui/item_list_control.guest.h"
#include "game/ui/menu_button.guest.h"
#include "game/ui/menu_item.guest.h"
#include "game/ui/menu_item.h"
#include "game/ui/menu_widget.guest.h"
#include "game/ui/ui_calls.h"
#include "game/ui/ui_provider.h"

class BattleMainFixture : public BattleStepsTest {
 protected:
  // The side list's places: in (only the tab shows) and out.
  static constexpr float kIn = 586.0f, kOut = 480.0f, kListY = 275.0f;
  enum Side { kTab, kAuto, kPause, kEscape };

  void SetUp() override {
    BattleStepsTest::SetUp();
    BattleClass& bc = battle();
    bc.widget = call(operator_new, {sizeof(MenuWidget)});
    call(MenuWidget_ctor, {bc.widget});
    bc.side_list = call(operator_new, {sizeof(JobsMenuItemListControl)});
    std::memset(guest_ptr<void>(bc.side_list), 0, sizeof(JobsMenuItemListControl));
    call(MenuItem_ctor, {bc.side_list});
    list().vtable = ui_vtable(UiVtable::kJobsMenuItemListControl);
    call_slot(bc.side_list, kSlotInitialize);
    list().id = 100;
    call(JobsMenuItemListControl_Create, {bc.side_list, 4});
    call(JobsMenuItemListControl_SetSize, {bc.side_list, 586, 275, 160, 109});
    JobsMenuItemListControl* l = guest_ptr<JobsMenuItemListControl>(bc.side_list);
    l->drag_decides = 1;
    l->drag_decide_distance = 24.0f;
    l->drag_decide_value = -100;
    l->deactivate_on_touch = 1;
    const int32_t places[4][5] = {
        {8, 2, 2, 54, 105}, {-1, 56, 2, 101, 35}, {-1, 56, 37, 101, 35}, {-1, 56, 72, 101, 35}};
    for (uint64_t k = 0; k < 4; ++k) {
      const int32_t* p = places[k];
      const uint64_t b = button(2, 100, p[0], p[1], p[2], p[3], p[4]);
      guest_ptr<MenuItem>(b)->enabled = 1;
      if (k != kTab) guest_ptr<MenuItem>(b)->toggles = 1;
      guest_write<uint64_t>(l->items + 8 * k, b);
    }
    call(MenuWidget_AddItem, {bc.widget, bc.side_list});
    bc.auto_cancel = button(3, 200, -1, 498, 8, 140, 40);
    cancel().enabled = cancel().visible = 0;
    call(MenuWidget_AddItem, {bc.widget, bc.auto_cancel});
    bc.phase = 3;
    hold_schedule();
  }
  void TearDown() override {
    call(MenuWidget_Finalize, {battle().widget});
    call(MenuWidget_dtor, {battle().widget});
    call(operator_delete, {battle().widget});
    BattleStepsTest::TearDown();
  }

  uint64_t button(int32_t kind, int32_t id, int32_t value, int32_t x, int32_t y, int32_t w, int32_t h) {
    auto u = [](int32_t v) { return static_cast<uint64_t>(static_cast<uint32_t>(v)); };
    const uint64_t b = call(operator_new, {sizeof(JobsMenuButton)});
    call_stack(JobsMenuButton_ctor, {b, u(kind), u(id), u(value), 0, u(x), u(y), u(w)}, {u(h)});
    return b;
  }
  void call_slot(uint64_t it, int slot) {
    ctx()->x[0] = it;
    ctx()->x[30] = kReturnMarker;
    guest_call_indirect(ctx(), ui::slot_address(it, slot));
  }
  // The schedule kept from running: a count-down wait of many steps.
  void hold_schedule() {
    battle().wait_flags = 2;
    battle().wait_count = 1 << 30;
  }

  MenuItem& list() { return *guest_ptr<MenuItem>(battle().side_list); }
  MenuItem& side(int k) {
    return *guest_ptr<MenuItem>(guest_read<uint64_t>(guest_ptr<JobsMenuItemListControl>(battle().side_list)->items +
                                                     8 * static_cast<uint64_t>(k)));
  }
  int32_t& tab_state() { return guest_ptr<JobsMenuButton>(guest_addr(&side(kTab)))->value; }
  MenuItem& cancel() { return *guest_ptr<MenuItem>(battle().auto_cancel); }
  MenuWidget& widget() { return *guest_ptr<MenuWidget>(battle().widget); }

  // One logic step: the panel's update, then the battle's main step.
  void main_step() {
    update();
    call(BattleClass_BattleMain, {self()});
  }
  void press(float x, float y) {
    touch(kTouchDown, x, y);
    main_step();
  }
  void drag(float x, float y) {
    touch(kTouchMove, x, y);
    main_step();
  }
  void lift() {
    touch(kTouchUp, 0.0f, 0.0f);
    main_step();
  }
  void tap_at(float x, float y) {
    press(x, y);
    lift();
  }
  void clear_sounds() {
    for (int t = 0; t < 3; ++t) game().sound_ctrl.request[t] = 0, game().sound_ctrl.id[t] = 0;
  }
};

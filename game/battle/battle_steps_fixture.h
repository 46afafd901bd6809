// The battle step tests: the battlers' fixture with the engine's view and
// touch panel, touches as the platform delivers them, and the shake and
// screen-effect records by word.
#pragma once

#include <gtest/gtest.h>

#include "game/battle/battlers_fixture.h"
#include "game/engine/graphics/touch_panel.guest.h"
#include "game/engine/graphics/touch_panel.h"
#include "game/engine/scene/obj_ctrl.h"

class BattleStepsTest : public BattlersTest {
 protected:
  static constexpr uint64_t kResultAfterFade = 0x6f480, kResultTapWait = 0x6f5b8;

  void SetUp() override {
    BattlersTest::SetUp();
    make_view_graphics(480, 320);
    call(KelTouchPanel_Initialize, {panel()});
  }
  uint64_t panel() { return guest_addr(&view_->touch_panel); }
  void touch(int32_t action, float x, float y) {
    call(KelTouchPanel_SetData, {panel(), static_cast<uint32_t>(action), 0}, {x, y});
  }
  void update() { call(KelTouchPanel_Update, {panel()}); }
  // A press and its release, each followed by a panel update: the release
  // frame is the one the steps see.
  void tap() {
    touch(kTouchDown, 100.0f, 100.0f);
    update();
    touch(kTouchUp, 100.0f, 100.0f);
    update();
  }
  void step(GuestFn fn) { call(fn, {self()}); }
  int32_t* shake() { return battle().battle_shake; }
  int32_t* effect(int k) { return reinterpret_cast<int32_t*>(battle().screen_effect[k]); }
  float lift(const KelObjCtrl& o) { return guest_read<float>(guest_addr(&o) + 200); }
  uint32_t display(const KelObjCtrl& o) { return guest_read<uint32_t>(guest_addr(&o) + 372); }
};

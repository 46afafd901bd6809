// The action stack on the battle scene fixture: the schedule's dispatch
// order, a battler's top entry and its place in the acting table.
#pragma once

#include "game/battle/battle_actions.guest.h"
#include "game/battle/battle_scene_fixture.h"

class ActionStackTest : public BattleSceneTest {
 protected:
  // The schedule's order: the serial lowered, then the dispatcher.
  bool step() {
    call(BattleClass_RecalcActionSerial, {self()});
    return (call(BattleClass_ChrActionExec, {self()}) & 0xff) != 0;
  }
  BtlActionEntry& top(int i) { return act(i).action_stack[act(i).action_index]; }
  bool in_table(int i) {
    for (int32_t e : battle().acting)
      if (e == i) return true;
    return false;
  }
};

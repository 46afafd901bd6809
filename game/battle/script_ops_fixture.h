// The battle script operations' tests: the battle rules' fixture with one
// running context whose owner and actor is battler 3 (a party battler of
// member 2) and the party of three; the game library's byte tables are
// written by each test, index by index, with the entry values it wants.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>

#include "game/battle/battle_script.h"
#include "support/battle_fixture.h"

class ScriptOpsTest : public BattleTest {
 protected:
  static constexpr int kActor = 3;

  void SetUp() override {
    BattleTest::SetUp();
    set_party_count(4);
    player(kActor, 2);
    battle().script_context = 0;
    BattleScriptContext& c = context();
    c.ownerId = c.actorId = c.foundIdA = c.foundIdB = kActor;
  }
  BattleScriptContext& context() { return battle().script_contexts[0]; }
  void no_actor() { context().actorId = -1; }
  void no_script() { battle().script_context = -1; }

  // Element i of the byte table at `table` holds entries[i].
  void table(uint64_t table, std::initializer_list<uint8_t> entries) {
    uint64_t i = 0;
    for (uint8_t e : entries) image().write<uint8_t>(table + i++, e);
  }
  void entry(uint64_t table, uint32_t index, uint8_t e) { image().write<uint8_t>(table + index, e); }

  // The record's words and bytes by offset.
  int32_t& word(int i, size_t offset) {
    return *reinterpret_cast<int32_t*>(reinterpret_cast<uint8_t*>(&act(i)) + offset);
  }
  uint8_t& byte(int i, size_t offset) { return reinterpret_cast<uint8_t*>(&act(i))[offset]; }
};

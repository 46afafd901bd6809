// The physical rules' tests: BattleTest with a party attacker (record 0,
// member 0) and an enemy target (record 5), both neutral, item records with
// the test's flags and kinds, and calls of the rules as the game makes them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "game/battle/physical_attack.guest.h"
#include "game/battle/physical_damage.guest.h"
#include "support/battle_fixture.h"
#include "support/battler_builder.h"
#include "support/rand_script.h"

class PhysicalRulesTest : public BattleTest {
 public:
  // For the table rows' set-ups, which take the fixture.
  using BattleTest::act;
  using BattleTest::battle;
  using GameObjectTest::game;

  static constexpr int kPlayer = 0, kEnemy = 5;
  static constexpr uint32_t kNoSpread = 1u << 25;  // word 4

  void SetUp() override {
    BattleTest::SetUp();
    fresh();
  }
  // The battle and the first two member records zeroed, then the two
  // battlers set up again (item records are left as the test wrote them).
  void fresh() {
    reset_battle();
    for (int m : {0, 1}) std::memset(static_cast<void*>(&game().members[m]), 0, sizeof(MEMBER_STATUS));
    player(kPlayer, kPlayer);
    enemy(kEnemy, 0);
    b(kPlayer).neutral().side(0).level(10).strength(20).attack(30).hp(100).max_hp(100);
    b(kEnemy).neutral().side(1).hp(500).max_hp(500).defence(10);
  }

  BattlerBuilder b(int i) { return BattlerBuilder(act(i)); }
  MemberTerms terms(int m) { return MemberTerms(game().members[m]); }
  // Item id's flags and kind.
  void item(int id, uint16_t flags, uint8_t kind = 1) {
    game().items[id].equip_flags = flags;
    game().items[id].kind = kind;
  }

  int32_t damage(int a, int t, int32_t rate = 100) {
    return static_cast<int32_t>(call(BattleClass_CalcPhysicAttackDmg, {self(), act_addr(a), act_addr(t), w(rate)}));
  }
  void blow(int a, int t, bool reverse = false) {
    call(BattleClass_SetNormalPhysicAttack, {self(), act_addr(a), act_addr(t), reverse ? 1u : 0u});
  }
  static uint64_t w(int32_t v) { return static_cast<uint32_t>(v); }

  int32_t& hit_hp(int i) { return battlers::word_at(&act(i), kBtlHitHp); }
  int32_t& hit_mp(int i) { return battlers::word_at(&act(i), kBtlHitMp); }
  uint32_t& word(int i, size_t offset) { return battlers::uword_at(&act(i), offset); }
};

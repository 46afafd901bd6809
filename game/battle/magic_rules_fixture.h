// The magic rules' tests: the physical rules' party caster (record 0,
// member 0) and enemy target (record 5), a magic table of 32 records
// written through the rule fields' offsets, the library's byte
// tables of the formula, HP, MP, restore and effect kinds and of the
// parameters GetCharacterParam reads, and calls of the rules as the game
// makes them.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>

#include "game/battle/battle_provider.h"
#include "game/battle/magic_attack.guest.h"
#include "game/battle/magic_damage.guest.h"
#include "game/battle/magic_rules.h"
#include "game/battle/physical_rules_fixture.h"

// Writes the fields of one magic record at the offsets the rules read.
class MagicBuilder {
 public:
  explicit MagicBuilder(MGC_DATA& m) : m_(m) {}
  MagicBuilder& type(uint8_t v) { return put<uint8_t>(0, v); }
  MagicBuilder& cost(uint8_t v) { return put<uint8_t>(1, v); }
  MagicBuilder& hit_rate(uint8_t v) { return put<uint8_t>(2, v); }
  MagicBuilder& magic_flags(uint8_t v) { return put<uint8_t>(3, v); }
  MagicBuilder& effect_class(int16_t v) { return put<int16_t>(4, v); }
  MagicBuilder& effect_kind(int16_t v) { return put<int16_t>(5, v); }
  MagicBuilder& ref_target(uint16_t v) { return put<uint16_t>(6, v); }
  MagicBuilder& formula(int16_t v) { return put<int16_t>(7, v); }
  MagicBuilder& value(int16_t v) { return put<int16_t>(8, v); }
  MagicBuilder& time(int16_t v) { return put<int16_t>(9, v); }
  MagicBuilder& status_value(int16_t v) { return put<int16_t>(10, v); }
  MagicBuilder& special(int16_t v) { return put<int16_t>(11, v); }
  MagicBuilder& timed_statuses(uint32_t v) { return put<uint32_t>(12, v); }
  MagicBuilder& elements(uint8_t v) { return put<uint8_t>(13, v); }
  MagicBuilder& status_kind(uint8_t v) { return put<uint8_t>(14, v); }
  MagicBuilder& status_bits(int16_t v) { return put<int16_t>(15, v); }
  MagicBuilder& flags(uint16_t v) { return put<uint16_t>(16, v); }
  MagicBuilder& effect_id(int k, int16_t v) { return put<int16_t>(17 + k, v); }
  MagicBuilder& effect_arg(int k, uint8_t v) { return put<uint8_t>(20 + k, v); }
  MagicBuilder& palette(uint8_t v) { return put<uint8_t>(23, v); }
  MagicBuilder& effect_flags(uint16_t v) { return put<uint16_t>(24, v); }

 private:
  template <typename T>
  MagicBuilder& put(int k, T v) {
    const int32_t* f = guest_ptr<int32_t>(battle_role(BattleRole::kMagicRuleFields));
    std::memcpy(reinterpret_cast<uint8_t*>(&m_) + f[k], &v, sizeof v);
    return *this;
  }
  MGC_DATA& m_;
};

// The library's byte tables of the magic rules, as the tests lay them out
// unless a test writes its own.
struct MagicTables {
  static constexpr uint64_t kFormula = 0x3184ea, kHpKinds = 0x3184f2, kMpKinds = 0x3184f6;
  static constexpr uint64_t kRestore = 0x3184fa, kEffects = 0x3184fe, kParams = 0x318118;
  static void write(SyntheticImage& image) {
    image.write(kFormula, std::array<uint8_t, 8>{0, 15, 27, 37, 0, 0, 0, 0});
    image.write(kHpKinds, std::array<uint8_t, 4>{0, 4, 9, 23});
    image.write(kMpKinds, std::array<uint8_t, 4>{0, 4, 9, 20});
    image.write(kRestore, std::array<uint8_t, 4>{0, 4, 8, 14});
    image.write(kEffects, std::array<uint8_t, 5>{0, 6, 12, 22, 25});
    // GetCharacterParam: level, strength, attack, the two magic stats.
    image.write(kParams, std::array<uint8_t, 8>{0, 3, 12, 15, 27, 47, 50, 97});
  }
};

class MagicRulesTest : public PhysicalRulesTest {
 public:
  static constexpr int kSpell = 3;  // the caster's magic

  void SetUp() override {
    PhysicalRulesTest::SetUp();
    MagicTables::write(image());
    magics_.fill(MGC_DATA{});
    game().mgc_table = guest_addr(magics_.data());
    game().magic_count = static_cast<int32_t>(magics_.size());
    fresh();
  }
  // The physical rules' two battlers, the caster casting magic kSpell, both
  // taking magic at the normal rates (32, 100).
  void fresh() {
    PhysicalRulesTest::fresh();
    b(kPlayer).action_command(1, kSpell);
    neutral_magic(kPlayer);
    neutral_magic(kEnemy);
  }
  void neutral_magic(int i) { b(i).magic_damage_rate(32).magic_damage_percent(100); }

  MagicBuilder spell(int id = kSpell) { return MagicBuilder(magics_.at(static_cast<size_t>(id))); }
  uint64_t spell_addr(int id = kSpell) { return guest_addr(&magics_.at(static_cast<size_t>(id))); }
  // These records chosen, in order.
  void choose(std::initializer_list<int> ids) {
    int n = 0;
    for (int i : ids) battle().targets[n++] = act_addr(i);
    battle().target_count = n;
  }

  int32_t& sword(int i, size_t offset) { return battlers::word_at(&act(i), offset); }
  uint32_t& st(int i, int k) { return act(i).status[k - 1]; }

  std::array<MGC_DATA, 32> magics_{};
};

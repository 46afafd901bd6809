// Battler records for the battle rules' tests, field by field under the
// names the rules give them (status words 0-3 are the record's status[0..3]):
//
//   BattlerBuilder(act(0)).neutral().side(0).level(10).strength(20).attack(30);
//
// neutral() leaves the record zeroed but for its id, in use, rates of 32
// (attack dealt, damage taken, in 32nds) and percents of 100 (damage taken,
// damage dealt), both hands asked for (-1). The member's terms go through
// MemberTerms on its MEMBER_STATUS.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "game/battle/battlers.h"
#include "game/battle/magic_rules.h"
#include "game/core/state/btlact.h"
#include "game/core/state/member_status.h"
#include "runtime/guest_access.h"

// Writes test values straight into a battler record that the caller owns, so there is no final
// build step and each setter takes effect at once. Setters return the builder for chaining, and
// most go through one private byte copy at a field offset, while a few assign named members. A
// chain normally starts with neutral(), because it clears whatever earlier setters wrote. No value
// is range-checked or reconciled with another field. The second class does the same for a member
// record, but has no clearing step.
class BattlerBuilder {
 public:
  explicit BattlerBuilder(BTLACT& b) : b_(b) {}

  BattlerBuilder& neutral() {
    // The id and the member link are saved because the memset below clears the whole record; a
    // battler already linked by BattleTest::player stays linked.
    const int32_t id = b_.id;
    const uint64_t member = b_.member;
    std::memset(static_cast<void*>(&b_), 0, sizeof b_);
    b_.id = id;
    b_.member = member;
    b_.in_use = 1;
    // These have to follow the clear, which leaves them at 0. A rate of 32 is 32/32 and a percent
    // of 100 is 100/100, so neither changes an amount, and -1 differs from the cleared hand value
    // 0.
    return physic_attack_rate(32).physic_damage_rate(32).physic_damage_percent(100).damage_rate(100).use_hand(-1);
  }

  // Identity.
  BattlerBuilder& in_use(bool v) { return byte(0, v ? 1 : 0); }
  BattlerBuilder& id(int32_t v) { return set(offsetof(BTLACT, id), v); }
  // BattleTest::player uses side 0 and BattleTest::enemy uses side 1.
  BattlerBuilder& side(int32_t v) { return set(offsetof(BTLACT, side), v); }
  // Takes a guest address, not a host pointer, and stores it without touching the member record
  // itself.
  BattlerBuilder& member(uint64_t address) {
    b_.member = address;
    return *this;
  }
  // Level and HP.
  BattlerBuilder& level(int32_t v) { return set(offsetof(BTLACT, level), v); }
  // Not clamped to max_hp, and both are 0 after neutral(), so a test that depends on their ratio
  // has to set both.
  BattlerBuilder& hp(int32_t v) { return set(offsetof(BTLACT, hp), v); }
  BattlerBuilder& max_hp(int32_t v) { return set(offsetof(BTLACT, max_hp), v); }
  BattlerBuilder& mp(int32_t v) { return set(offsetof(BTLACT, mp), v); }
  // Stats and the attack.
  BattlerBuilder& strength(int32_t v) { return set(offsetof(BTLACT, stat), v); }
  // The stats are consecutive 32-bit words: strength at +0, vitality at +4, and the pair from
  // magic_stats() at +8 and +12.
  BattlerBuilder& vitality(int32_t v) { return set(offsetof(BTLACT, stat) + 4, v); }
  BattlerBuilder& attack(int32_t v) { return set(offsetof(BTLACT, attack), v); }
  BattlerBuilder& attack_multiplier(int32_t v) { return set(kBtlAttackMultiplier, v); }
  BattlerBuilder& accuracy(int32_t v) { return set(kBtlAccuracy, v); }
  BattlerBuilder& defence(int32_t v) { return set(kBtlDefence, v); }
  BattlerBuilder& evasion(int32_t v) { return set(kBtlEvasion, v); }
  // Elements and races.
  BattlerBuilder& attack_element(uint32_t v) { return set(kBtlAttackElement, v); }
  BattlerBuilder& killer_races(uint32_t v) { return set(kBtlKillerRaces, v); }
  BattlerBuilder& action_element(uint32_t v) { return set(kBtlActionElement, v); }
  BattlerBuilder& action_killer_races(uint32_t v) { return set(kBtlActionKillerRaces, v); }
  BattlerBuilder& races(uint32_t v) { return set(kBtlRaces, v); }
  BattlerBuilder& killer_resist(uint32_t v) { return set(kBtlKillerResist, v); }
  // Each of the four element masks is replaced whole by its setter, and the same bit may be set in
  // several of them at once.
  BattlerBuilder& weak(uint32_t v) { return set(offsetof(BTLACT, element_weak), v); }
  BattlerBuilder& resist(uint32_t v) { return set(offsetof(BTLACT, element_resist), v); }
  BattlerBuilder& immune(uint32_t v) { return set(offsetof(BTLACT, element_immune), v); }
  BattlerBuilder& absorb(uint32_t v) { return set(offsetof(BTLACT, element_absorb), v); }
  BattlerBuilder& row(int32_t v) { return set(offsetof(BTLACT, row), v); }
  // Status word k (0-3): set to v, or bits added.
  BattlerBuilder& status(int k, uint32_t v) {
    // Replaces the whole word, so bits added earlier are lost: with_status(2, 1).status(2, 4)
    // leaves 4, while status(2, 4).with_status(2, 1) leaves 5. The index k is not checked.
    b_.status[k] = v;
    return *this;
  }
  BattlerBuilder& with_status(int k, uint32_t bits) {
    b_.status[k] |= bits;
    return *this;
  }
  // Rates.
  BattlerBuilder& physic_attack_rate(int32_t v) { return set(kBtlPhysicAttackRate, v); }
  // Counted in 32nds, unlike the percent setter below: 48 here means 48/32, or one and a half
  // times, which is 150 there.
  BattlerBuilder& physic_damage_rate(int32_t v) { return set(kBtlPhysicDamageRate, v); }
  BattlerBuilder& physic_damage_percent(int32_t v) { return set(kBtlPhysicDamagePercent, v); }
  BattlerBuilder& damage_rate(int32_t v) { return set(kBtlDamageRate, v); }
  // Forced results: a fixed damage (turned on) and the rule bytes 0-2.
  BattlerBuilder& fixed_damage(int32_t v) {
    // The switch is a separate byte, so a fixed damage of 0 is still turned on. Among these
    // setters only neutral() clears it again.
    byte(kBtlFixedDamageOn, 1);
    return set(kBtlFixedDamage, v);
  }
  // The flags are adjacent single bytes, so a k above 2 would write into whatever follows them.
  BattlerBuilder& rule_flag(int k, uint8_t v) { return byte(kBtlRuleFlags + static_cast<size_t>(k), v); }
  // Hands and weapons.
  BattlerBuilder& special_flag(bool v) { return byte(offsetof(BTLACT, dual_wield), v ? 1 : 0); }
  BattlerBuilder& main_hand(int32_t v) { return set(offsetof(BTLACT, hand_mode), v); }
  // Sets both hands together; the weapon kinds are not derived from the items and need
  // hand_weapon_kinds().
  BattlerBuilder& hand_items(int32_t h0, int32_t h1) {
    b_.hand_item[0] = h0;
    b_.hand_item[1] = h1;
    return *this;
  }
  BattlerBuilder& hand_weapon_kinds(int32_t k0, int32_t k1) {
    b_.hand_attr[0] = k0;
    b_.hand_attr[1] = k1;
    return *this;
  }
  BattlerBuilder& use_hand(int32_t v) { return set(kBtlUseHand, v); }
  BattlerBuilder& weapon_item(int32_t v) { return set(kBtlWeaponItemId, v); }
  // Boost percentages.
  BattlerBuilder& damage_boost_rate(int32_t v) { return timer(battlers::kTimerDamageBoost, v); }
  BattlerBuilder& stat_boost_rate(int32_t v) { return timer(battlers::kTimerStatBoost, v); }
  BattlerBuilder& strength_boost_rate(int32_t v) { return timer(battlers::kTimerStrengthBoost, v); }
  BattlerBuilder& vitality_boost_rate(int32_t v) { return timer(battlers::kTimerVitalityBoost, v); }
  BattlerBuilder& boost_attack_rate(int32_t v) { return timer(battlers::kTimerBoostAttack, v); }
  BattlerBuilder& boost_damage_taken_rate(int32_t v) { return timer(battlers::kTimerBoostDamageTaken, v); }
  // The element shift's mode and elements.
  BattlerBuilder& element_shift(int32_t mode, uint32_t elements) {
    // Mode and element mask occupy two separate timer slots. The cast only fits the mask to the
    // signed parameter; its bit pattern is what gets stored.
    timer(battlers::kTimerShiftMode, mode);
    return timer(battlers::kTimerShiftElements, static_cast<int32_t>(elements));
  }
  // The attack application's fields.
  BattlerBuilder& value_a(int32_t v) { return set(kBtlValueA, v); }
  BattlerBuilder& attack_status(uint32_t bits, int32_t chance) {
    set(kBtlAttackStatus, bits);
    // The bits and their chance are always written as a pair, so a second call replaces both.
    return set(kBtlAttackStatusChance, chance);
  }
  BattlerBuilder& status_guard(uint32_t v) { return set(kBtlStatusGuard, v); }
  BattlerBuilder& blink_count(int32_t v) { return timer(battlers::kTimerBlinkCount, v); }
  BattlerBuilder& hit_hp_total(int32_t v) { return set(kBtlHitHpTotal, v); }
  BattlerBuilder& hit_mp_total(int32_t v) { return set(kBtlHitMpTotal, v); }
  BattlerBuilder& action_command(int32_t command, int32_t magic) {
    set(kBtlActionCommand, command);
    return set(kBtlActionMagic, magic);
  }

  // The magic rules' fields.
  BattlerBuilder& magic_stats(int32_t m1, int32_t m2) {
    set(offsetof(BTLACT, stat) + 8, m1);
    return set(offsetof(BTLACT, stat) + 12, m2);
  }
  BattlerBuilder& magic_defence(int32_t v) { return set(magic::kMagicDefence, v); }
  BattlerBuilder& magic_evasion(int32_t v) { return set(magic::kMagicEvasion, v); }
  BattlerBuilder& magic_damage_rate(int32_t v) { return set(magic::kMagicDamageRate, v); }
  BattlerBuilder& magic_damage_percent(int32_t v) { return set(magic::kMagicDamagePercent, v); }
  BattlerBuilder& magic_status_guard(uint32_t v) { return set(magic::kMagicStatusGuard, v); }
  BattlerBuilder& action_kind(int32_t v) { return set(kBtlActionKind, v); }
  BattlerBuilder& action_item(int32_t v) { return set(kBtlActionItem, v); }

  // Returns the caller's own record, not a copy, so later setters show through this reference.
  BTLACT& record() { return b_; }

 private:
  template <typename T>
  BattlerBuilder& set(size_t offset, T v) {
    // The number of bytes written is the size of T, deduced from the argument, so v must have
    // exactly the field's width. The offset counts bytes from the start of the record and is not
    // checked against its end.
    std::memcpy(reinterpret_cast<uint8_t*>(&b_) + offset, &v, sizeof v);
    return *this;
  }
  // The uint8_t parameter keeps the write to one byte; passing an int directly to set() would also
  // overwrite the three bytes after it.
  BattlerBuilder& byte(size_t offset, uint8_t v) { return set(offset, v); }
  // Slots are 4 bytes wide, so k = 3 lands 12 bytes past the start of the timers.
  BattlerBuilder& timer(int k, int32_t v) { return set(kBtlStatusTimers + 4 * static_cast<size_t>(k), v); }

  // Held by reference, so the record must outlive the builder.
  BTLACT& b_;
};

// The member terms the battle rules read.
class MemberTerms {
 public:
  // Accepts the reference that BattleTest::player returns, which is the member record already
  // linked to that battler. Terms not set here keep their previous values.
  explicit MemberTerms(MEMBER_STATUS& m) : m_(m) {}
  MemberTerms& physic_revision(int32_t v) { return value(kMemberPhysicRevision, v); }
  MemberTerms& magic_revision(int32_t v) { return value(kMemberMagicRevision, v); }
  MemberTerms& attack_up_at_high_hp(int32_t v) { return value(kMemberAttackUpAtHighHp, v); }
  MemberTerms& attack_up_at_low_hp(int32_t v) { return value(kMemberAttackUpAtLowHp, v); }
  MemberTerms& hp_absorb_rate(int32_t v) { return value(kMemberHpAbsorbRate, v); }
  MemberTerms& mp_gain_rate(int32_t v) { return value(kMemberMpGainRate, v); }
  MemberTerms& equip_rule_flags(uint32_t v) {
    // Replaces the whole flag word, so all wanted bits belong in one call.
    m_.rule_flags = v;
    return *this;
  }

 private:
  MemberTerms& value(int k, int32_t v) {
    // Here k is an element index into the effect array, not a byte offset as in
    // BattlerBuilder::set, and it is not bounds-checked.
    m_.effect[k] = v;
    return *this;
  }
  MEMBER_STATUS& m_;
};

// The physical damage formula against its reference form built for AArch64
// (game/battle/reference/physical_damage_ref.c, -fwrapv) over generated
// battler pairs: extreme stats, every status bit the formula tests, the
// hands' items with and without long range, with and without a member
// record. The words of a case are laid out as the reference's structs.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "game/battle/generated_words.h"
#include "game/battle/physical_rules_fixture.h"
#include "support/aarch64_reference.h"

#ifdef TRX_PHYSICAL_DAMAGE_REF
constexpr const char* kPhysicalDamageRef = TRX_PHYSICAL_DAMAGE_REF;
#else
// Without a configured path the test gets a null here and leaves it to ref.missing() to have the
// case skipped.
constexpr const char* kPhysicalDamageRef = nullptr;
#endif

namespace {

// Word indices of the attacker, the target and the battle.
enum A : int {
  // The order of these names is the layout of a case: next() writes by them, run() reads by them,
  // and the same words go to the reference as one flat line. Moving or adding one shifts all that
  // follow, so the reference's struct has to change with it.
  kSide,
  kInUse,
  kLevel,
  kHp,
  kMaxHp,
  kStrength,
  kAttack,
  kMultiplier,
  kElement,
  kKiller,
  kActionElement,
  kActionKiller,
  kRow,
  kStatus,
  // The four status words take the slots from kStatus on, so the next name starts four later; the
  // two-element hand arrays below do the same.
  kAttackRate = kStatus + 4,
  kDamageRate,
  kFixedOn,
  kFixed,
  kRule2,
  kSpecial,
  kKinds,
  kItems = kKinds + 2,
  kUseHand = kItems + 2,
  kWeapon,
  kDamageBoost,
  kStatBoost,
  kStrengthBoost,
  kBoostAttack,
  kHasMember,
  kRevision,
  kUpHigh,
  kUpLow,
  kMemberRules,
  kEquipIgnores,
  kAttackerWords
};
enum T : int {
  // These indices count from the start of the target's block, which follows the attacker's 39
  // words.
  kTSide,
  kTHp,
  kTVitality,
  kTDefence,
  kTRaces,
  kTKillerResist,
  kTWeak,
  kTResist,
  kTImmune,
  kTAbsorb,
  kTRow,
  kTStatus,
  kTDamageRate = kTStatus + 4,
  kTDamagePercent,
  kTStatBoost,
  kTVitalityBoost,
  kTBoostTaken,
  kTShiftMode,
  kTShiftElements,
  kTargetWords
};
enum G : int {
  kLevelField,
  kStrengthField,
  kEnemyStrengthField,
  kFieldElement,
  kFieldRate,
  kFieldTime,
  // The last argument of the damage formula, followed by the raw value that the random source will
  // answer with.
  kRate,
  kRawDraw,
  kItemFlags,
  kBattleWords = kItemFlags + 4
};
constexpr int kWords = int{kAttackerWords} + int{kTargetWords} + int{kBattleWords};
// Pins the layout at 39 + 22 + 12 = 73 words, so a name added on this side alone stops the build.
static_assert(kAttackerWords == 39 && kTargetWords == 22 && kBattleWords == 12);

class Cases : public GeneratedWords {
 public:
  explicit Cases(uint32_t seed) : GeneratedWords(seed) {}

  // Values come from one seeded generator in a fixed order, so a new or moved draw changes every
  // case after it.
  std::vector<uint32_t> next() {
    std::vector<uint32_t> w(kWords);
    uint32_t* a = w.data();
    uint32_t* t = a + kAttackerWords;
    uint32_t* g = t + kTargetWords;
    a[kSide] = pick({0, 1});
    a[kInUse] = chance(8) ? 0 : 1;
    a[kLevel] = num(1, 99);
    a[kHp] = num(0, 9999);
    // A maximum of 0 reaches the branch that takes the HP fraction as 0. HP is drawn separately
    // and may exceed the maximum, which gives fractions above 100.
    a[kMaxHp] = chance(16) ? 0 : num(1, 9999);
    a[kStrength] = num(0, 255);
    a[kAttack] = num(0, 999);
    a[kMultiplier] = num(0, 255);
    a[kElement] = elements();
    a[kKiller] = elements();
    // A 0 here sends the formula to the attacker's own element, so both sources get used.
    a[kActionElement] = chance(2) ? 0 : elements();
    a[kActionKiller] = chance(2) ? 0 : elements();
    a[kRow] = pick({0, 1});
    for (int k = 0; k < 4; ++k) a[kStatus + k] = status();
    a[kAttackRate] = num(0, 64);
    a[kDamageRate] = num(0, 200);
    // This flag and kRule2 each end the formula early, so they are set only by chance to let other
    // cases run through it.
    a[kFixedOn] = chance(16) ? 1 : 0;
    a[kFixed] = num(0, 99999);
    a[kRule2] = chance(16) ? 1 : 0;
    a[kSpecial] = pick({0, 1});
    for (int h = 0; h < 2; ++h) {
      a[kKinds + h] = pick({0, 0, 1, 3, 15});
      a[kItems + h] = item();
    }
    a[kUseHand] = pick({0xffffffffu, 0xffffffffu, 0, 1});
    a[kWeapon] = item();
    a[kDamageBoost] = num(0, 300);
    a[kStatBoost] = num(0, 300);
    a[kStrengthBoost] = num(0, 300);
    a[kBoostAttack] = num(0, 300);
    a[kHasMember] = chance(8) ? 0 : 1;
    // The range passes both ends of the revision clamp: -200 gives 0 per cent and 300 gives 200.
    a[kRevision] = num(-200, 300);
    // Values of 0 and below check that the HP bonuses count only when positive.
    a[kUpHigh] = num(-50, 200);
    a[kUpLow] = num(-50, 200);
    // The and of two draws leaves each rule bit set in about a quarter of the cases instead of
    // half.
    a[kMemberRules] = rng_() & rng_();
    a[kEquipIgnores] = chance(4) ? 1 : 0;

    t[kTSide] = pick({0, 1});
    t[kTHp] = num(0, 9999);
    // Goes past 256, where the vitality factor reaches its floor of 0.
    t[kTVitality] = num(0, 300);
    t[kTDefence] = num(0, 999);
    t[kTRaces] = elements();
    t[kTKillerResist] = elements();
    t[kTWeak] = elements();
    t[kTResist] = elements();
    t[kTImmune] = chance(4) ? elements() : 0;
    t[kTAbsorb] = chance(4) ? elements() : 0;
    t[kTRow] = pick({0, 1});
    for (int k = 0; k < 4; ++k) t[kTStatus + k] = status();
    t[kTDamageRate] = num(0, 64);
    t[kTDamagePercent] = num(0, 300);
    t[kTStatBoost] = num(0, 300);
    t[kTVitalityBoost] = num(0, 300);
    t[kTBoostTaken] = num(0, 300);
    // The remainder covers modes 0 to 5, that is the four working shifts and two without effect;
    // the other cases take a whole random word.
    t[kTShiftMode] = chance(8) ? rng_() : static_cast<uint32_t>(rng_() % 6);
    t[kTShiftElements] = elements();

    g[kLevelField] = num(-100, 100);
    g[kStrengthField] = num(-100, 100);
    g[kEnemyStrengthField] = num(-100, 100);
    g[kFieldElement] = elements();
    g[kFieldRate] = num(0, 300);
    // The last value is -1 as a signed number, which the formula treats as no field element, like
    // 0.
    g[kFieldTime] = pick({0, 0, 1, 20, 0xffffffffu});
    // The last value is -100. It and 0 both take the path that leaves base unscaled.
    g[kRate] = pick({100, 100, 0, 50, 250, 0xffffff9cu});
    g[kRawDraw] = rng_();
    for (int k = 0; k < 4; ++k) g[kItemFlags + k] = rng_() & 0xffff;
    return w;
  }

 private:
  // A hand or weapon item: none, one of the four with flags, one without a
  // record.
  uint32_t item() { return pick({0, 0, 1, 2, 3, 4, 700, 0xffffffffu}); }
};

// The cases share one fixture, so run() has to write every word of its case each time, or a value
// from the case before would leak in.
class PhysicalDamageRefTest : public PhysicalRulesTest {
 protected:
  // The case's words into the two records, the member, the items and the
  // battle; the damage, the spread's n, the target's word 2, the
  // attacker's word 3.
  std::vector<uint32_t> run(const std::vector<uint32_t>& w) {
    const uint32_t* a = w.data();
    const uint32_t* t = a + kAttackerWords;
    const uint32_t* g = t + kTargetWords;
    auto s = [](uint32_t v) { return static_cast<int32_t>(v); };
    MEMBER_STATUS& m = game().members[kPlayer];
    m.effect[kMemberPhysicRevision] = s(a[kRevision]);
    m.effect[kMemberAttackUpAtHighHp] = s(a[kUpHigh]);
    m.effect[kMemberAttackUpAtLowHp] = s(a[kUpLow]);
    m.rule_flags = a[kMemberRules];
    // Item 5 is set up once by the test with the bit the formula asks for as kIgnoreBackRow;
    // wearing it or not switches that exemption.
    m.equip[2] = static_cast<int16_t>(a[kEquipIgnores] != 0 ? 5 : 0);
    // Only items 1-4 get flags from the case, so item 5 keeps its own.
    for (int k = 0; k < 4; ++k) game().items[1 + k].equip_flags = static_cast<uint16_t>(g[kItemFlags + k]);

    BattlerBuilder ab = b(kPlayer);
    ab.neutral()
        .member(a[kHasMember] != 0 ? member_address() : 0)
        .in_use(a[kInUse] != 0)
        .side(s(a[kSide]))
        .level(s(a[kLevel]))
        .hp(s(a[kHp]))
        .max_hp(s(a[kMaxHp]))
        .strength(s(a[kStrength]))
        .attack(s(a[kAttack]))
        .attack_multiplier(s(a[kMultiplier]))
        .attack_element(a[kElement])
        .killer_races(a[kKiller])
        .action_element(a[kActionElement])
        .action_killer_races(a[kActionKiller])
        .row(s(a[kRow]))
        .physic_attack_rate(s(a[kAttackRate]))
        .damage_rate(s(a[kDamageRate]))
        .rule_flag(2, static_cast<uint8_t>(a[kRule2]))
        .special_flag(a[kSpecial] != 0)
        .hand_weapon_kinds(s(a[kKinds]), s(a[kKinds + 1]))
        .hand_items(s(a[kItems]), s(a[kItems + 1]))
        .use_hand(s(a[kUseHand]))
        .weapon_item(s(a[kWeapon]))
        .damage_boost_rate(s(a[kDamageBoost]))
        .stat_boost_rate(s(a[kStatBoost]))
        .strength_boost_rate(s(a[kStrengthBoost]))
        .boost_attack_rate(s(a[kBoostAttack]));
    for (int k = 0; k < 4; ++k) ab.status(k, a[kStatus + k]);
    if (a[kFixedOn] != 0) ab.fixed_damage(s(a[kFixed]));

    BattlerBuilder tb = b(kEnemy);
    tb.neutral()
        .side(s(t[kTSide]))
        .hp(s(t[kTHp]))
        .vitality(s(t[kTVitality]))
        .defence(s(t[kTDefence]))
        .races(t[kTRaces])
        .killer_resist(t[kTKillerResist])
        .weak(t[kTWeak])
        .resist(t[kTResist])
        .immune(t[kTImmune])
        .absorb(t[kTAbsorb])
        .row(s(t[kTRow]))
        .physic_damage_rate(s(t[kTDamageRate]))
        .physic_damage_percent(s(t[kTDamagePercent]))
        .stat_boost_rate(s(t[kTStatBoost]))
        .vitality_boost_rate(s(t[kTVitalityBoost]))
        .boost_damage_taken_rate(s(t[kTBoostTaken]))
        .element_shift(s(t[kTShiftMode]), t[kTShiftElements]);
    for (int k = 0; k < 4; ++k) tb.status(k, t[kTStatus + k]);

    // The indices mirror the formula's layout of six words per side. The second side's level is
    // not set, since the formula reads the level percentage for side 0 only.
    int32_t* field = reinterpret_cast<int32_t*>(battle().field_param);
    field[0] = s(g[kLevelField]);
    field[3] = s(g[kStrengthField]);
    field[6 + 3] = s(g[kEnemyStrengthField]);
    battle().field_element[0] = s(g[kFieldElement]);
    battle().field_element[1] = s(g[kFieldRate]);
    battle().field_element[2] = s(g[kFieldTime]);

    // Must be in place before the damage call, as it supplies the draw and records the bound asked
    // for.
    RandAnswer rand(g[kRawDraw]);
    const int32_t p = damage(kPlayer, kEnemy, s(g[kRate]));
    // 0 means no draw was made. It cannot be mistaken for a real bound, because the spread is at
    // least 128.
    uint32_t n = 0;
    if (rand.draws().size() == 1) n = static_cast<uint32_t>(rand.draws()[0]);
    if (rand.draws().size() > 1) n = 0xdead;  // more than one draw: never the reference's answer
    // The two status words carry the formula's side effects: the shown shift on the target and the
    // damage-boost mark, bit 31, on the attacker. Indices here start at 0, so they are words 3 and
    // 4 in the formula's counting.
    return {static_cast<uint32_t>(p), n, act(kEnemy).status[2], act(kPlayer).status[3]};
  }
  uint64_t member_address() { return at(game().members[kPlayer]); }
};

TEST_F(PhysicalDamageRefTest, MatchesTheAarch64ReferenceOverGeneratedPairs) {
  Aarch64Reference ref(kPhysicalDamageRef);
  if (const char* why = ref.missing()) GTEST_SKIP() << why;
  item(5, 0x2000, 17);
  // The fixed seed gives the same pairs on each run, so a mismatch can be repeated.
  Cases cases(0x5eed0099u);
  constexpr int kPairs = 100000;
  for (int i = 0; i < kPairs; ++i) {
    std::vector<uint32_t> w = cases.next();
    // The words are captured by copy, so the call stays valid after this pass of the loop has
    // ended.
    ref.add_ints(Aarch64Reference::line("dmg", w), [this, w] { return run(w); });
  }
  ref.check();
}

}  // namespace

// The two magic HP formulas against their reference form built for AArch64
// (game/battle/reference/magic_damage_ref.c, -fwrapv) over generated
// caster and target pairs: extreme stats and values, every status bit the
// formulas test, boosts of the magic stats, items used as magic, with and
// without a member record, and up to four further chosen targets. The words
// of a case are laid out as the reference's structs.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "game/battle/generated_words.h"
#include "game/battle/magic_rules_fixture.h"
#include "support/aarch64_reference.h"

#ifdef TRX_MAGIC_DAMAGE_REF
// The test hands this path to Aarch64Reference and skips with the reason that missing() gives, so
// a build without the macro still compiles this file.
constexpr const char* kMagicDamageRef = TRX_MAGIC_DAMAGE_REF;
#else
constexpr const char* kMagicDamageRef = nullptr;
#endif

namespace {

using namespace battlers;

// Word offsets of the caster's block. The order is also the order of the words sent to the
// reference, so an entry can move only together with its field in the reference's struct. kStatus
// takes four words, 7 to 10, which puts kRule2 at 11. The four words from kMagic1Up on must stay
// adjacent because magic_boosts reads them as a run.
enum C : int {
  kSide,
  kInUse,
  kLevel,
  kHp,
  kMaxHp,
  kMagic1,
  kMagic2,
  kStatus,
  kRule2 = kStatus + 4,
  kFixedOn,
  kFixed,
  kActionElement,
  kActionKiller,
  kActionKind,
  kItemPower,
  kHasMember,
  kMagicRevision,
  kSpellRevision,
  kDamageRate,
  kDamageBoost,
  kStatBoost,
  kMagic1Up,
  kMagic2Up,
  kMagic1Boost,
  kMagic2Boost,
  kCasterWords
};
// Target offsets, counted from the end of the caster's block. The status words fill 12 to 15, and
// the four from kTMagic1Up are read as one run, as for the caster.
enum T : int {
  kTSide,
  kTHp,
  kTMaxHp,
  kTMagic1,
  kTMagic2,
  kTMagicDefence,
  kTRaces,
  kTKillerResist,
  kTWeak,
  kTResist,
  kTImmune,
  kTAbsorb,
  kTStatus,
  kTDamageRate = kTStatus + 4,
  kTDamagePercent,
  kTStatBoost,
  kTMagic1Up,
  kTMagic2Up,
  kTMagic1Boost,
  kTMagic2Boost,
  kTShiftMode,
  kTShiftElements,
  kTargetWords
};
// Battle offsets. kMagicField spans two words, the formula table eight, and kChosenStatus eight
// more: two status words for each of four chosen targets.
enum G : int {
  kLevelField,
  kMagicField,
  kFieldElement = kMagicField + 2,
  kFieldRate,
  kFieldTime,
  kRawDraw,
  kFormulaEntries,
  kChosen = kFormulaEntries + 8,
  kChosenStatus,
  kBattleWords = kChosenStatus + 8
};
// Magic offsets. kParam3 and kPower reach the guest only as arguments of the normal attack
// formula; the other words go into the magic's record.
enum M : int {
  kPower,
  kParam3,
  kFormula,
  kValue,
  kTime,
  kRefTarget,
  kElements,
  kFlags,
  kEffectKind,
  kMagicType,
  kMagicWords
};
// Each count is converted to int first, since the four come from different enum types and C++20
// deprecates arithmetic between those.
constexpr int kWords = int{kCasterWords} + int{kTargetWords} + int{kBattleWords} + int{kMagicWords};
// Pins the block sizes, so a word added on this side alone stops the build. Two swapped entries
// keep the counts and are not caught here.
static_assert(kCasterWords == 28 && kTargetWords == 25 && kBattleWords == 24 && kMagicWords == 10);

// Formula types 1-8 as the cases' table maps them (the physical entry is
// shown by hand elsewhere).
constexpr std::array<uint8_t, 8> kEntries = {0, 15, 27, 0, 15, 27, 0, 15};
// run() gives the caster kItem when the case carries an item power and kNoItem when that word is
// all ones.
constexpr int kItem = 7, kNoItem = 900;

// Fills the words in a fixed order from a seeded generator. Inserting, removing or moving a draw
// therefore changes the words of the cases that follow.
class Cases : public GeneratedWords {
 public:
  explicit Cases(uint32_t seed) : GeneratedWords(seed) {}

  std::vector<uint32_t> next() {
    // One vector holds the four blocks back to back, caster, target, battle, magic; run() steps
    // through it with the same offsets.
    std::vector<uint32_t> w(kWords);
    uint32_t* c = w.data();
    uint32_t* t = c + kCasterWords;
    uint32_t* g = t + kTargetWords;
    uint32_t* m = g + kBattleWords;
    c[kSide] = pick({0, 1});
    c[kInUse] = chance(8) ? 0 : 1;
    c[kLevel] = num(1, 99);
    c[kHp] = num(0, 9999);
    c[kMaxHp] = num(1, 9999);
    c[kMagic1] = num(0, 255);
    c[kMagic2] = num(0, 255);
    for (int k = 0; k < 4; ++k) c[kStatus + k] = status();
    // The rule byte and the fixed damage settle the result before the formula, so in a case with
    // either one the drawn stats do not show in the change.
    c[kRule2] = chance(16) ? 1 : 0;
    c[kFixedOn] = chance(16) ? 1 : 0;
    c[kFixed] = num(0, 99999);
    c[kActionElement] = chance(2) ? 0 : elements();
    c[kActionKiller] = chance(2) ? 0 : elements();
    c[kActionKind] = pick({0, 1, 2, 2, 3});
    // A real power is masked to 0 to 255, so it can never equal the all-ones marker.
    c[kItemPower] = chance(4) ? 0xffffffffu : rng_() & 0xff;  // all ones: no item record
    c[kHasMember] = chance(8) ? 0 : 1;
    c[kMagicRevision] = num(-200, 300);
    c[kSpellRevision] = num(-200, 300);
    c[kDamageRate] = num(0, 200);
    c[kDamageBoost] = num(0, 300);
    c[kStatBoost] = num(-100, 300);
    c[kMagic1Up] = num(0, 300);
    c[kMagic2Up] = num(0, 300);
    c[kMagic1Boost] = num(0, 300);
    c[kMagic2Boost] = num(0, 300);

    t[kTSide] = pick({0, 1});
    t[kTHp] = num(0, 9999);
    t[kTMaxHp] = num(1, 9999);
    t[kTMagic1] = num(0, 255);
    t[kTMagic2] = num(0, 255);
    t[kTMagicDefence] = num(0, 300);
    t[kTRaces] = elements();
    t[kTKillerResist] = elements();
    t[kTWeak] = elements();
    t[kTResist] = elements();
    t[kTImmune] = chance(4) ? elements() : 0;
    t[kTAbsorb] = chance(4) ? elements() : 0;
    for (int k = 0; k < 4; ++k) t[kTStatus + k] = status();
    t[kTDamageRate] = num(0, 200);
    t[kTDamagePercent] = num(0, 300);
    t[kTStatBoost] = num(-100, 300);
    t[kTMagic1Up] = num(0, 300);
    t[kTMagic2Up] = num(0, 300);
    t[kTMagic1Boost] = num(0, 300);
    t[kTMagic2Boost] = num(0, 300);
    // Mostly 0 to 5, now and then a full 32-bit word, so modes far outside the small range and
    // negative ones are covered too.
    t[kTShiftMode] = chance(8) ? rng_() : static_cast<uint32_t>(rng_() % 6);
    t[kTShiftElements] = elements();

    g[kLevelField] = num(-100, 100);
    g[kMagicField] = num(-100, 100);
    g[kMagicField + 1] = num(-100, 100);
    g[kFieldElement] = elements();
    g[kFieldRate] = num(0, 300);
    g[kFieldTime] = pick({0, 0, 1, 20, 0xffffffffu});
    g[kRawDraw] = rng_();
    // The reference gets the formula table as words of the case. The test writes the same kEntries
    // into the image, and the two must agree or the sides would run different formulas.
    for (int k = 0; k < 8; ++k) g[kFormulaEntries + k] = kEntries[static_cast<size_t>(k)];
    // 0 to 4 targets. The fourth one's status pair ends at kChosenStatus + 7, the last word of the
    // block.
    g[kChosen] = rng_() % 5;
    // 0xcc0 keeps bits 6, 7, 10 and 11. In the first status word bit 7 means down, which takes a
    // target out of the count that the division among targets uses.
    for (int k = 0; k < 8; ++k) g[kChosenStatus + k] = chance(3) ? (rng_() & 0xcc0u) : 0;

    m[kPower] = num(0, 200);
    m[kParam3] = pick({0, 1});
    // 0, 9 and all ones lie outside the formula types 1 to 8; all ones becomes -1 in the record's
    // 16-bit field.
    m[kFormula] = pick({0, 1, 1, 2, 2, 3, 4, 5, 6, 6, 7, 8, 8, 9, 0xffffffffu});
    // Narrowed to 16 bits and sign-extended, so the reference's word equals what the record's
    // field reads back: 0x8001 becomes 0xffff8001, which is -32767. One case in eight draws from
    // the whole 16-bit range, the rest from 0 to 255.
    m[kValue] =
        static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(rng_() % 8 == 0 ? rng_() : rng_() % 256)));
    m[kTime] =
        static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(rng_() % 8 == 0 ? rng_() : rng_() % 200)));
    m[kRefTarget] = pick({0, 1, 2});
    m[kElements] = rng_() & 0xff;
    m[kFlags] = rng_() & 0xffff;
    m[kEffectKind] = pick({0, 1, 2, 3, 4});
    m[kMagicType] = pick({0, 1, 2, 3});
    return w;
  }
};

class MagicDamageRefTest : public MagicRulesTest {
 protected:
  // The chosen targets take slots 8 to 11, clear of the caster and the target, so the target
  // itself is never among them.
  static constexpr int kCaster = 0, kTarget = 5, kFirstChosen = 8;

  // The percents of the magic stats' boosts: the two ups, the two boosts.
  void magic_boosts(int i, const uint32_t* w) {
    // The timers stand in the order of the words from kMagic1Up and kTMagic1Up; a change of order
    // here or there would give a boost to the wrong stat.
    const int timers[4] = {kTimerMagic1Up, kTimerMagic2Up, kTimerMagic1Boost, kTimerMagic2Boost};
    for (int k = 0; k < 4; ++k) timer(&act(i), timers[k]) = static_cast<int32_t>(w[k]);
  }

  // The case's words into the two records, the member, the item, the magic
  // and the battle; the change, the spread's n, the caster's words 2 and 4
  // and the target's word 3.
  std::vector<uint32_t> run(const std::vector<uint32_t>& words, bool normal) {
    const uint32_t* c = words.data();
    const uint32_t* t = c + kCasterWords;
    const uint32_t* g = t + kTargetWords;
    const uint32_t* m = g + kBattleWords;
    auto s = [](uint32_t v) { return static_cast<int32_t>(v); };
    // The reset goes before every write, since the loop over the chosen targets fills just this
    // case's count of slots.
    reset_battle();
    MEMBER_STATUS& member = game().members[kCaster];
    member.effect[kMemberMagicRevision] = s(c[kMagicRevision]);
    member.effect[magic::kMemberSpellRevision] = s(c[kSpellRevision]);
    // Without an item the cast below still writes 0xff into item kItem, but the caster then names
    // kNoItem and does not refer to it.
    const bool item = c[kItemPower] != 0xffffffffu;
    game().items[kItem].param4 = static_cast<uint8_t>(c[kItemPower]);

    BattlerBuilder cb = b(kCaster);
    cb.neutral()
        .member(c[kHasMember] != 0 ? at(game().members[kCaster]) : 0)
        .in_use(c[kInUse] != 0)
        .side(s(c[kSide]))
        .level(s(c[kLevel]))
        .hp(s(c[kHp]))
        .max_hp(s(c[kMaxHp]))
        .magic_stats(s(c[kMagic1]), s(c[kMagic2]))
        .rule_flag(2, static_cast<uint8_t>(c[kRule2]))
        .action_element(c[kActionElement])
        .action_killer_races(c[kActionKiller])
        .action_kind(s(c[kActionKind]))
        .action_item(item ? kItem : kNoItem)
        .action_command(1, kSpell)
        .damage_rate(s(c[kDamageRate]))
        .damage_boost_rate(s(c[kDamageBoost]))
        .stat_boost_rate(s(c[kStatBoost]));
    for (int k = 0; k < 4; ++k) cb.status(k, c[kStatus + k]);
    // Calling the setter is what turns fixed damage on, whatever the value, so it runs for flagged
    // cases only.
    if (c[kFixedOn] != 0) cb.fixed_damage(s(c[kFixed]));
    magic_boosts(kCaster, c + kMagic1Up);

    BattlerBuilder tb = b(kTarget);
    tb.neutral()
        .side(s(t[kTSide]))
        .hp(s(t[kTHp]))
        .max_hp(s(t[kTMaxHp]))
        .magic_stats(s(t[kTMagic1]), s(t[kTMagic2]))
        .magic_defence(s(t[kTMagicDefence]))
        .races(t[kTRaces])
        .killer_resist(t[kTKillerResist])
        .weak(t[kTWeak])
        .resist(t[kTResist])
        .immune(t[kTImmune])
        .absorb(t[kTAbsorb])
        .magic_damage_rate(s(t[kTDamageRate]))
        .magic_damage_percent(s(t[kTDamagePercent]))
        .stat_boost_rate(s(t[kTStatBoost]))
        .element_shift(s(t[kTShiftMode]), t[kTShiftElements]);
    for (int k = 0; k < 4; ++k) tb.status(k, t[kTStatus + k]);
    magic_boosts(kTarget, t + kTMagic1Up);

    // The parameters are indexed here as 32-bit words: the level at 0, the two magic words six
    // apart at 4 and 10.
    int32_t* field = reinterpret_cast<int32_t*>(battle().field_param);
    field[0] = s(g[kLevelField]);
    field[4] = s(g[kMagicField]);
    field[6 + 4] = s(g[kMagicField + 1]);
    battle().field_element[0] = s(g[kFieldElement]);
    battle().field_element[1] = s(g[kFieldRate]);
    battle().field_element[2] = s(g[kFieldTime]);
    for (uint32_t k = 0; k < g[kChosen]; ++k) {
      BTLACT& e = act(kFirstChosen + static_cast<int>(k));
      e.in_use = 1;
      e.status[0] = g[kChosenStatus + 2 * k];
      e.status[1] = g[kChosenStatus + 2 * k + 1];
      battle().targets[k] = act_addr(kFirstChosen + static_cast<int>(k));
    }
    battle().target_count = static_cast<int32_t>(g[kChosen]);

    // Cleared first so that record fields which the case does not set cannot carry over from the
    // previous pair.
    magics_[kSpell] = MGC_DATA{};
    spell()
        .formula(static_cast<int16_t>(m[kFormula]))
        .value(static_cast<int16_t>(m[kValue]))
        .time(static_cast<int16_t>(m[kTime]))
        .ref_target(static_cast<uint16_t>(m[kRefTarget]))
        .elements(static_cast<uint8_t>(m[kElements]))
        .flags(static_cast<uint16_t>(m[kFlags]))
        .effect_kind(static_cast<int16_t>(m[kEffectKind]))
        .type(static_cast<uint8_t>(m[kMagicType]));

    RandAnswer rand(g[kRawDraw]);
    const uint64_t ca = act_addr(kCaster), ta = act_addr(kTarget);
    const int32_t v = static_cast<int32_t>(
        normal ? call(BattleClass_CalcNormalMagicAttackDmg, {self(), ca, ta, m[kParam3], m[kPower]})
               : call(BattleClass_CalcMagicDmg, {self(), ca, ta}));
    // n stays 0 when the formula makes no draw.
    uint32_t n = 0;
    if (rand.draws().size() == 1) n = static_cast<uint32_t>(rand.draws()[0]);
    if (rand.draws().size() > 1) n = 0xdead;  // more than one draw: never the reference's answer
    // The order of these five words is the order of the reference's answer.
    return {static_cast<uint32_t>(v), n, act(kCaster).status[1], act(kCaster).status[3], act(kTarget).status[2]};
  }
};

TEST_F(MagicDamageRefTest, MatchesTheAarch64ReferenceOverGeneratedPairs) {
  Aarch64Reference ref(kMagicDamageRef);
  if (const char* why = ref.missing()) GTEST_SKIP() << why;
  // Written before any case runs, since the guest formulas choose their handler from this table.
  for (size_t k = 0; k < kEntries.size(); ++k) image().write<uint8_t>(MagicTables::kFormula + k, kEntries[k]);
  Cases cases(0x5eed0100u);
  constexpr int kPairs = 100000;
  for (int i = 0; i < kPairs; ++i) {
    const std::vector<uint32_t> w = cases.next();
    // Even cases run the normal attack formula and odd ones the magic formula, 50000 pairs each.
    const bool normal = i % 2 == 0;
    // The lambda holds its own copy of the words, so it stays valid after this iteration's vector
    // is gone.
    ref.add_ints(Aarch64Reference::line(normal ? "normal" : "magic", w), [this, w, normal] { return run(w, normal); });
  }
  ref.check();
}

}  // namespace

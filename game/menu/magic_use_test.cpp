// MenuClass::UseMagic on the builder's magic records: the restore formulas
// worked by hand, the split over the whole party, the statuses, the full
// restore with the host's limits, the picture reload, the payment, and the
// rand shim's draws in their order.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdint>
#include <vector>

#include "game/menu/item_use_fixture.h"
#include "game/menu/magic_use.guest.h"
#include "support/aarch64_reference.h"

#ifndef TRX_MAGIC_AMOUNT_REF
// A build that names no reference still compiles; the reference test then hands over a null
// pointer and skips if the reference reports that it is missing.
#define TRX_MAGIC_AMOUNT_REF nullptr
#endif

namespace {

using gamedata::MagicFields;

constexpr uint32_t kKo = 0x80, kStone = 0x40;

// Casts through the guest's own UseMagic. The party and the menu keep their values from one cast
// to the next, so a test that expects fresh members sets them again.
class MagicUseTest : public ItemUseTest {
 protected:
  // Caster (member 0, slot 0): level 10, stat 150 at +516, stat 50 at
  // +520, HP and MP full. Slot 1 low on HP and without MP; slot 2 full.
  static Stats caster() { return {400, 400, 50, 50, 10, 150, 50, 0}; }
  // The order is HP, maximum HP, MP, maximum MP, level, the stats at +516 and +520, condition.
  static Stats low() { return {100, 1000, 0, 500, 1, 10, 10, 0}; }
  static Stats full() { return {1000, 1000, 500, 500, 1, 10, 10, 0}; }
  void members(const std::array<Stats, 3>& s) {
    for (int id = 0; id < 3; ++id) stats(id, s[id]);
  }
  // The target goes through the menu's fields, not through arguments, so both are written before
  // the call. The result is a bool, of which only the low byte of the register counts; the mask
  // drops whatever lies above it.
  bool use(int32_t id, bool all, int32_t slot, bool pay) {
    menu().target_all = all ? 1 : 0;
    menu().target_slot = slot;
    return (on_menu(MenuClass_UseMagic, {w(id), pay ? 1u : 0u}) & 0xff) != 0;
  }
};

// The power comes before the multiplier, so hp_formula(6, 10, 20) means P 10 and M 20. The default
// flag 0x20 turns the variance off; tests that want the draws pass 0. With values_of 2 the
// percentage formulas read the target instead of the caster.
MagicFields hp_formula(uint8_t formula, uint8_t p, uint8_t m, uint8_t flags = 0x20, uint8_t values_of = 0) {
  MagicFields f;
  f.restored = 1;
  f.effect_class = 2;
  f.formula = formula;
  f.power = p;
  f.multiplier = m;
  f.flags = flags;
  f.values_of = values_of;
  return f;
}
MagicFields mp_formula(uint8_t formula, uint8_t p, uint8_t m) {
  MagicFields f = hp_formula(formula, p, m);
  f.restored = 2;
  return f;
}
// In the tests below, action 2 clears the mask's bits and action 1 sets or toggles them. A full
// restore follows the status step, which is how one record can revive a member and then fill it.
MagicFields status(uint8_t action, uint16_t mask, uint8_t full = 0) {
  MagicFields f;
  f.status_action = action;
  f.status_mask = mask;
  f.full_restore = full;
  return f;
}
MagicFields full_restore(uint8_t kind) { return status(0, 0, kind); }

// Every case's results worked by hand; the variance is off (flag 0x20 or
// formula 6) and formula 7's range 1 draws a 0.
TEST_F(MagicUseTest, EffectsWorkedByHand) {
  struct Case {
    const char* what;
    MagicFields magic;
    bool all;
    int32_t slot;
    std::array<Stats, 3> party;
    bool effect;
    std::array<int32_t, 3> hp, mp;
    std::array<uint32_t, 3> condition;
    int32_t se;  // the last effect sound, 0 none
    uint64_t draws;
    int32_t hp_limit = 9999, mp_limit = 999;
  };
  // MP 10 of 500 with full HP: this caster lacks MP but not HP. The MP cases use it to show that
  // the split counts members below their maximum HP even when MP is restored.
  Stats low_mp = caster();
  low_mp.mp = 10;
  low_mp.max_mp = 500;
  Stats half = low();
  half.hp = 500;
  // Has 500 HP left despite the fallen bit, so the case proves that the bit, not the HP, keeps a
  // member out of the count and the healing.
  Stats fallen = half;
  fallen.condition = kKo;
  Stats lacks_hp = full();
  lacks_hp.hp = 900;
  // Lacks HP but no MP. Together with lacks_hp it brings the HP count to two, while low_mp alone
  // lacks MP: 298 is halved to 149, and low_mp goes from 10 to 159.
  Stats half_full_mp = half;
  half_full_mp.mp = 500;
  // 15 / 16 is 0 in whole numbers, so the revive has to raise the result to 1; the expected draw
  // count of 0 shows that no random part is added.
  Stats ko15{0, 15, 0, 10, 1, 10, 10, kKo};
  Stats stoned = low();
  stoned.condition = kStone | 0x01;
  Stats ko_poisoned = low();
  ko_poisoned.condition = kKo | 0x01;
  // Maximum values above the default limits make the restored amount visible: 1 HP plus 9999 gives
  // 10000, so the limit is added to the HP and is not a ceiling for it. With 32767 the sum passes
  // 20000 and is cut there.
  Stats big{1, 20000, 0, 12000, 1, 10, 10, 0};
  // The percentage cases in numbers, all at 50 %: the target's maximum of 1000 gives 500, the
  // caster's 400 gives 200, the target's missing 900 gives 450; each is added to the 100 HP of
  // slot 1.
  const Case cases[] = {
      {"formula 1: level 10, stat 150 (125 adjusted), M 1, P 10: B 298",
       hp_formula(1, 10, 1),
       false,
       1,
       {caster(), low(), full()},
       true,
       {400, 398, 1000},
       {50, 0, 500},
       {0, 0, 0},
       2,
       0},
      {"formula 2 reads the stat at +520 (50): B 132",
       hp_formula(2, 10, 1),
       false,
       1,
       {caster(), low(), full()},
       true,
       {400, 232, 1000},
       {50, 0, 500},
       {0, 0, 0},
       2,
       0},
      {"formula 1 with M 0 counts M as 1",
       hp_formula(1, 10, 0),
       false,
       1,
       {caster(), low(), full()},
       true,
       {400, 398, 1000},
       {50, 0, 500},
       {0, 0, 0},
       2,
       0},
      {"formula 3 of the target's maximum HP: 50 %",
       hp_formula(3, 50, 0, 0x20, 2),
       false,
       1,
       {caster(), low(), full()},
       true,
       {400, 600, 1000},
       {50, 0, 500},
       {0, 0, 0},
       2,
       0},
      {"formula 3 of the caster's maximum HP",
       hp_formula(3, 50, 0),
       false,
       1,
       {caster(), low(), full()},
       true,
       {400, 300, 1000},
       {50, 0, 500},
       {0, 0, 0},
       2,
       0},
      {"formula 4 of the caster's HP",
       hp_formula(4, 50, 0),
       false,
       1,
       {caster(), low(), full()},
       true,
       {400, 300, 1000},
       {50, 0, 500},
       {0, 0, 0},
       2,
       0},
      {"formula 5 of the target's missing HP",
       hp_formula(5, 50, 0, 0x20, 2),
       false,
       1,
       {caster(), low(), full()},
       true,
       {400, 550, 1000},
       {50, 0, 500},
       {0, 0, 0},
       2,
       0},
      {"formula 6: M x P on all, neither split nor varied",
       hp_formula(6, 10, 20, 0),
       true,
       0,
       {caster(), low(), half},
       true,
       {400, 300, 700},
       {50, 0, 0},
       {0, 0, 0},
       2,
       0},
      {"formula 7: M plus Rand(1)",
       hp_formula(7, 1, 30),
       false,
       1,
       {caster(), low(), full()},
       true,
       {400, 130, 1000},
       {50, 0, 500},
       {0, 0, 0},
       2,
       1},
      {"formula 7 with a range of 0 draws nothing",
       hp_formula(7, 0, 30),
       false,
       1,
       {caster(), low(), full()},
       true,
       {400, 130, 1000},
       {50, 0, 500},
       {0, 0, 0},
       2,
       0},
      {"all targets, two below their maximum HP: halved",
       hp_formula(1, 10, 1),
       true,
       0,
       {caster(), low(), half},
       true,
       {400, 249, 649},
       {50, 0, 0},
       {0, 0, 0},
       2,
       0},
      {"all targets, one below: not halved",
       hp_formula(1, 10, 1),
       true,
       0,
       {caster(), low(), full()},
       true,
       {400, 398, 1000},
       {50, 0, 500},
       {0, 0, 0},
       2,
       0},
      {"a fallen member neither counts nor heals",
       hp_formula(1, 10, 1),
       true,
       0,
       {caster(), low(), fallen},
       true,
       {400, 398, 500},
       {50, 0, 0},
       {0, 0, kKo},
       2,
       0},
      {"MP magic on all: one lacks HP, two lack MP: not halved",
       mp_formula(1, 10, 1),
       true,
       0,
       {low_mp, low(), full()},
       true,
       {400, 100, 1000},
       {308, 298, 500},
       {0, 0, 0},
       2,
       0},
      {"MP magic on all: two lack HP, one lacks MP: halved",
       mp_formula(1, 10, 1),
       true,
       0,
       {low_mp, lacks_hp, half_full_mp},
       true,
       {400, 900, 500},
       {159, 500, 500},
       {0, 0, 0},
       2,
       0},
      {"a restore on a full target changes nothing",
       hp_formula(1, 10, 1),
       false,
       2,
       {caster(), low(), full()},
       false,
       {400, 100, 1000},
       {50, 0, 500},
       {0, 0, 0},
       0,
       0},
      {"revive at maximum HP 15: 1 HP",
       status(2, 0x80),
       false,
       1,
       {caster(), ko15, full()},
       true,
       {400, 1, 1000},
       {50, 0, 500},
       {0, 0, 0},
       60,
       0},
      {"a cure without 0x40 leaves a stoned member whole",
       status(2, 0x01),
       false,
       1,
       {caster(), stoned, full()},
       false,
       {400, 100, 1000},
       {50, 0, 500},
       {0, kStone | 0x01, 0},
       0,
       0},
      {"a cure with 0x40 frees it",
       status(2, 0x41),
       false,
       1,
       {caster(), stoned, full()},
       true,
       {400, 100, 1000},
       {50, 0, 500},
       {0, 0, 0},
       2,
       0},
      {"a cure without 0x80 leaves a fallen member alone",
       status(2, 0x01),
       false,
       1,
       {caster(), ko_poisoned, full()},
       false,
       {400, 100, 1000},
       {50, 0, 500},
       {0, kKo | 0x01, 0},
       0,
       0},
      {"the cap above 99: 32767 HP, clamped to the maximum",
       full_restore(1),
       false,
       1,
       {caster(), big, full()},
       true,
       {400, 20000, 1000},
       {50, 0, 500},
       {0, 0, 0},
       2,
       0,
       32767,
       9999},
      {"the cap of 99: 9999 HP",
       full_restore(1),
       false,
       1,
       {caster(), big, full()},
       true,
       {400, 10000, 1000},
       {50, 0, 500},
       {0, 0, 0},
       2,
       0},
      {"full restore 3: the HP and the MP limit",
       full_restore(3),
       false,
       1,
       {caster(), big, full()},
       true,
       {400, 20000, 1000},
       {50, 9999, 500},
       {0, 0, 0},
       2,
       0,
       32767,
       9999},
      {"full restore 2: MP alone",
       full_restore(2),
       false,
       1,
       {caster(), low(), full()},
       true,
       {400, 100, 1000},
       {50, 500, 500},
       {0, 0, 0},
       2,
       0},
      {"full restore on a full member: nothing",
       full_restore(3),
       false,
       2,
       {caster(), low(), full()},
       false,
       {400, 100, 1000},
       {50, 0, 500},
       {0, 0, 0},
       0,
       0},
      {"a member revived in the cure is restored in full",
       status(2, 0x80, 1),
       false,
       1,
       {caster(), ko15, full()},
       true,
       {400, 15, 1000},
       {50, 0, 500},
       {0, 0, 0},
       60,
       0},
      {"a fallen member gets no full restore",
       full_restore(1),
       false,
       1,
       {caster(), ko15, full()},
       false,
       {400, 0, 1000},
       {50, 0, 500},
       {0, kKo, 0},
       0,
       0},
  };
  // Record 0 is a filler that makes case i magic id i + 1, so records and cases must stay in the
  // same order.
  std::vector<gamedata::Record> records{gamedata::magic_fields({})};
  for (const Case& c : cases) records.push_back(gamedata::magic_fields(c.magic));
  load_magic(records);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    members(c.party);
    limits(c.hp_limit, c.mp_limit);
    // Reading a track's sound also clears it. This drops what an earlier case left, so the check
    // at the end sees this cast's sound or 0.
    heard(1);
    // The counter runs on over the cases, so only the difference belongs to this cast.
    const uint64_t before = libc_rand_calls();
    EXPECT_EQ(use(static_cast<int32_t>(i + 1), c.all, c.slot, false), c.effect);
    EXPECT_EQ(libc_rand_calls() - before, c.draws);
    for (int id = 0; id < 3; ++id) {
      EXPECT_EQ(member(id).hp, c.hp[id]) << id;
      EXPECT_EQ(member(id).mp, c.mp[id]) << id;
      EXPECT_EQ(member(id).condition, c.condition[id]) << id;
    }
    EXPECT_EQ(heard(1), c.se);
  }
}

// The variance: V = B x 3 / 100 once, Rand(max(2, V)) per standing target;
// formula 7 draws its range first. Draws in slot order, then the revive's.
TEST_F(MagicUseTest, DrawsInTheirOrder) {
  MagicFields small = hp_formula(3, 1, 0, 0, 2);  // 1 % of the target's 1000; B 2, V 0: Rand(2)
  // P 40 is the range of formula 7 and M 100 its fixed part; flags 0 leave the variance on, so a
  // standing target draws twice.
  MagicFields seven = hp_formula(7, 40, 100, 0);
  MagicFields revive = status(2, 0x80);
  load_magic({gamedata::magic_fields({}), gamedata::magic_fields(small), gamedata::magic_fields(seven),
              gamedata::magic_fields(revive)});
  // draws(n) gives the sequence from its beginning, so the indices below run on over the three
  // casts: the first takes 0, the second 1 to 6, the third 7.
  const std::vector<int32_t> r = draws(5);

  Stats half = low();
  half.hp = 500;
  members({caster(), low(), half});
  uint64_t before = libc_rand_calls();
  EXPECT_TRUE(use(1, false, 1, false));
  EXPECT_EQ(libc_rand_calls() - before, 1u);
  // The fixed 10 is one percent of the maximum of 1000; 10 x 3 / 100 is 0 and is raised to 2, so
  // the variance adds 0 or 1.
  EXPECT_EQ(member(1).hp, 100 + 10 + r[0] % 2) << "Rand(2) on a small B";

  // Formula 7 on all: B = (100 x 40 x (12 x 256 / 9 + 256)) >> 8 = 9328,
  // not split (one below), V 279; each standing target draws Rand(40) then
  // Rand(279), the full ones too, the caster first.
  members({caster(), low(), full()});
  before = libc_rand_calls();
  EXPECT_TRUE(use(2, true, 0, false));
  EXPECT_EQ(libc_rand_calls() - before, 6u);
  const std::vector<int32_t> r2 = draws(7);
  // Indices 1 and 2 went to the caster, so slot 1 has 3 and 4. The largest sum is 100 + 100 + 39 +
  // 278 = 517, well below the maximum.
  EXPECT_EQ(member(1).hp, std::min(1000, 100 + 100 + r2[3] % 40 + r2[4] % 279));

  // A maximum of 160 makes H = 10, enough for the random part to show: the revived member gets 10
  // to 19 HP.
  Stats ko{0, 160, 0, 10, 1, 10, 10, kKo};
  members({caster(), ko, full()});
  before = libc_rand_calls();
  EXPECT_TRUE(use(3, false, 1, false));
  EXPECT_EQ(libc_rand_calls() - before, 1u);
  EXPECT_EQ(member(1).hp, 10 + draws(8)[7] % 10) << "H = 160 / 16 plus Rand(H)";
  EXPECT_EQ(member(1).condition, 0u);
}

// Add and toggle: the bits 0x10 and 0x20 of the mask toggle, the others are
// set; two casts bring the word back; each change reloads every member's
// picture (key, animation 0, picture index) and asks for its sounds on the
// second track.
TEST_F(MagicUseTest, ToggleTwiceAndThePictures) {
  load_magic({gamedata::magic_fields({}), gamedata::magic_fields(status(1, 0x30)),
              gamedata::magic_fields(status(1, 0x2000)), gamedata::magic_fields(status(1, 0x0030))});
  member(1).condition = 0x10;
  // 0x10 ^ 0x30 is 0x20, and 0x20 ^ 0x30 is 0x10 again.
  for (const uint32_t want : {0x20u, 0x10u}) {
    for (int s = 0; s < 3; ++s) {
      // Values that a reload must overwrite: if it skipped a member, the -1, 9 or 5 would still
      // stand.
      menu().member_model_key[s] = -1;
      menu().member_anm_index[s] = 9;
      guest_write<int32_t>(menu().anm_ctrl[s] + 132, 5);
    }
    heard(2);
    EXPECT_TRUE(use(1, false, 1, false));
    EXPECT_EQ(member(1).condition, want);
    EXPECT_EQ(heard(2), 45);
    EXPECT_EQ(heard(1), 0);
    for (int s = 0; s < 3; ++s) {
      EXPECT_EQ(menu().member_model_key[s] & 0xffff, 30 + s) << "reloaded " << s;
      EXPECT_EQ(menu().member_anm_index[s], s);
      EXPECT_EQ(guest_read<int32_t>(menu().anm_ctrl[s] + 132), 0);
    }
  }
  EXPECT_TRUE(use(2, false, 1, false));
  EXPECT_EQ(member(1).condition, 0x2010u);
  EXPECT_EQ(heard(2), 55);
  menu().member_model_key[1] = -1;
  EXPECT_FALSE(use(2, false, 1, false)) << "set again: no change";
  EXPECT_EQ(heard(2), 0);
  EXPECT_EQ(menu().member_model_key[1], -1) << "no reload without a change";
  member(1).condition = kKo;
  EXPECT_FALSE(use(3, false, 1, false)) << "a fallen member is not toggled";
  EXPECT_EQ(member(1).condition, kKo);
  menu().picture_style = 1;
  member(2).condition = 0;
  EXPECT_TRUE(use(3, false, 2, false));
  EXPECT_EQ(menu().member_model_key[2] & 0xffff, 7) << "in the menu's picture style";
}

// The amount's fixed point against AArch64: levels, stats from a save below
// the game's range (the caster's rebuild caps them at 255 above; below, the
// products wrap in 32 bits), the record's smallest and largest values. The target starts at 0 HP of INT_MAX, so
// it shows B (0 for a negative B).
TEST_F(MagicUseTest, AmountMatchesTheReference) {
  Aarch64Reference ref(TRX_MAGIC_AMOUNT_REF);
  struct Record {
    uint8_t formula, m, p;
  };
  // Kept beside the records in the same order: use() takes only the id k + 1, while the reference
  // needs the formula, M and P themselves.
  std::vector<Record> kinds;
  std::vector<gamedata::Record> records{gamedata::magic_fields({})};
  // 4 formulas x 3 multipliers x 2 powers give 24 records, each cast with 27 pairs of level and
  // stat: 648 comparisons.
  for (const uint8_t formula : {1, 2, 6, 9})
    for (const uint8_t m : {0, 1, 255})
      for (const uint8_t p : {1, 255}) {
        kinds.push_back({formula, m, p});
        records.push_back(gamedata::magic_fields(hp_formula(formula, p, m)));
      }
  load_magic(records);
  for (size_t k = 0; k < kinds.size(); ++k)
    for (const int32_t level : {1, 99, 256})
      for (const int32_t stat : {0, 99, 100, 101, 150, 255, -100, -2000000000, INT_MIN}) {
        Stats c = caster();
        c.stat3 = c.stat4 = stat;
        stats(0, c);
        // The member stores level - 1, so level 256 is the highest the byte can hold, as 255.
        member(0).level = static_cast<uint8_t>(level - 1);
        // Setting the target anew removes the previous amount, and the maximum of INT_MAX keeps
        // the result from being clamped.
        stats(1, {0, INT_MAX, 0, 50});
        use(static_cast<int32_t>(k + 1), false, 1, false);
        const auto u = [](int32_t v) { return static_cast<uint32_t>(v); };
        // The HP is copied into the lambda now, because the next pass writes this member again
        // before the reference is checked.
        ref.add(Aarch64Reference::line("amount", {kinds[k].formula, u(level), u(stat), kinds[k].m, kinds[k].p}),
                [hp = member(1).hp] { return Aarch64Reference::Result::ints({static_cast<uint32_t>(hp)}); });
      }
  if (ref.missing()) GTEST_SKIP() << ref.missing();
  ref.check();
}

// The caster pays the cost only for an effect and only when asked.
TEST_F(MagicUseTest, PaymentFollowsTheEffect) {
  // B is 10 x 1 without variance, against the 900 HP that slot 1 lacks; the cost of 12 takes the
  // caster from 50 to 38.
  MagicFields heal = hp_formula(6, 1, 10);
  heal.cost = 12;
  load_magic({gamedata::magic_fields({}), gamedata::magic_fields(heal)});
  const struct {
    const char* what;
    int32_t slot;
    bool pay;
    bool effect;
    int32_t caster_mp;
  } cases[] = {
      {"paid with an effect", 1, true, true, 38},
      {"no effect: MP kept", 2, true, false, 50},
      {"not paying", 1, false, true, 50},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    members({caster(), low(), full()});
    EXPECT_EQ(use(1, false, c.slot, c.pay), c.effect);
    EXPECT_EQ(member(0).mp, c.caster_mp);
  }
}

// Bad input: an id outside the magic table reads no record and changes
// nothing; a target or caster slot with an id beyond the member records is
// an empty slot; an empty caster slot reads as level 1 without stats.
TEST_F(MagicUseTest, OutsideTheTablesAndEmptySlots) {
  load_magic({gamedata::magic_fields({}), gamedata::magic_fields(hp_formula(1, 10, 1))});
  members({caster(), low(), full()});
  // 2 is the first id past the table, and 1 << 16 would become the valid id 0 if it were cut to 16
  // bits.
  for (const int32_t id : {2, -1, INT_MIN, 1 << 16}) {
    SCOPED_TRACE(id);
    // Asks for all targets and for payment, so that a record read by mistake would show in the HP
    // or the MP.
    EXPECT_FALSE(use(id, true, 0, true));
    EXPECT_EQ(member(1).hp, 100);
    EXPECT_EQ(member(0).mp, 50);
    EXPECT_EQ(heard(1), 0);
  }
  gc()->party_ids[0][3] = 40;
  EXPECT_FALSE(use(1, false, 3, false)) << "a slot naming no record";
  EXPECT_FALSE(use(1, false, 8, false)) << "a slot outside the party";
  menu().current_member = 5;  // empty: L 1, stat 0, so A 0
  EXPECT_TRUE(use(1, false, 1, false));
  // In numbers: 256 / 9 = 28, 28 + 256 = 284, 10 x 284 = 2840 and 2840 >> 8 = 11, so the target
  // ends at 111.
  EXPECT_EQ(member(1).hp, 100 + ((10 * ((1 * 256) / 9 + 256)) >> 8));
}

}  // namespace

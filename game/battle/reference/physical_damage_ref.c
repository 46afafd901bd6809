/* Reference form of the physical damage formula, written plainly in C and
 * compiled for AArch64 with -fwrapv (signed sums and products wrap, the
 * shifts of negative values are arithmetic, divisions are the processor's).
 *
 * "dmg": one attacker, one target and the battle's fields, in the word
 * order of the struct below. Output: the damage, the n of the spread draw
 * (0 without one), the target's status word 2 and the attacker's status
 * word 3 afterwards. */
#include <stdint.h>
#include <stdio.h>

#define REF_NO_SINE_TABLE
#include "element_point_ref.h"
#include "ref_common.h"

/* Computes the damage of one physical attack, positive for a loss and negative when the target
   absorbs the element. dmg() copies the input words into three records, leaves early for the two
   fixed results, and otherwise combines a base factor and an attack value, both in 64ths. Element,
   race, defence, revision and row then scale the value before one shift by 12 removes both
   fractions. The helpers mark status words in the local records, which are written out last. */
typedef int32_t s32;

struct Attacker {
  s32 side, in_use, level, hp, max_hp, strength, attack, multiplier;
  u32 element, killer, action_element, action_killer;
  s32 row;
  u32 status[4];
  s32 attack_rate, damage_rate, fixed_on, fixed, rule2, special;
  s32 kinds[2], items[2], use_hand, weapon;
  s32 damage_boost, stat_boost, strength_boost, boost_attack;
  s32 has_member, revision, up_high, up_low;
  u32 member_rules;
  s32 equip_ignores_back_row;
};
struct Target {
  s32 side, hp, vitality, defence;
  u32 races, killer_resist, weak, resist, immune, absorb;
  s32 row;
  u32 status[4];
  s32 damage_rate, damage_percent, stat_boost, vitality_boost, boost_taken, shift_mode;
  u32 shift_elements;
};
struct Battle {
  s32 level_field, strength_field, enemy_strength_field;
  u32 field_element;
  s32 field_rate, field_time, rate;
  u32 raw_draw;
  u32 item_flags[4]; /* items 1-4; every other id has none */
};

#define WORDS(T) ((int)(sizeof(T) / 4))

static s32 max(s32 a, s32 b) { return a > b ? a : b; }
static s32 min(s32 a, s32 b) { return a < b ? a : b; }
static int on(u32 w, int bit) { return (w >> bit) & 1u; }

/* stat x S' / 100 over the boosts that are on: S' the sum, less 100 for
 * the second. */
static s32 boosted(s32 v, int on1, s32 r1, int on2, s32 r2) {
  /* Rates of 130 and 150 together give 180, so 50 becomes 90. With neither on the sum is 0 and the
     stat returns unchanged. */
  s32 sum = 0, n = 0;
  if (on1) sum += r1, n++;
  if (on2) sum += r2, n++;
  if (sum <= 0) return v;
  return v * (sum - 100 * (n - 1)) / 100;
}

/* The range test also keeps the index inside the four stored words. */
static u32 flags_of(const struct Battle* g, s32 id) { return id >= 1 && id <= 4 ? g->item_flags[id - 1] : 0u; }

static s32 element_point(const struct Battle* g, struct Target* t, u32 e) {
  const struct element_target et = {t->weak,      t->resist,     t->immune,     t->absorb,
                                    t->status[1], &t->status[2], t->shift_mode, t->shift_elements};
  return element_point_ref(g->field_time, g->field_element, g->field_rate, &et, e);
}

static s32 revision(struct Attacker* a, s32 d) {
  const u32 w = a->status[0];
  /* The order matters for rounding: with both bits set, 101 becomes 151 and then 75. */
  if (on(w, 9)) d = d + (d >> 1);
  if (on(w, 14)) d = d >> 1;
  if (w & 0x30u) d = 0;
  if (a->in_use && a->side == 0) {
    const s32 rev = a->has_member ? a->revision : 0;
    const s32 r = min(200, max(0, rev + 100));
    d = max(0, d * r / 100);
  }
  if (on(a->status[1], 19)) {
    d = d * a->damage_boost / 100;
    a->status[3] |= 0x80000000u;
  }
  return d * a->damage_rate / 100;
}

/* Returns 1 when the back row still halves damage, 0 when something lifts that rule. */
static int range_back(const struct Battle* g, const struct Attacker* a) {
  if (a->side == 0) {
    /* A chosen hand looks at its weapon alone. With -1 both hands are searched, and special asks
       for the flag on both instead of on either. */
    if (a->use_hand != -1) {
      if (a->weapon != 0 && (flags_of(g, a->weapon) & 0x20u)) return 0;
    } else {
      int n = 0;
      for (int h = 0; h < 2; h++)
        if (a->items[h] > 0 && a->kinds[h] > 0 && (flags_of(g, a->items[h]) & 0x20u)) n++;
      if (a->special ? n == 2 : n >= 1) return 0;
    }
    if (a->has_member && (a->member_rules & 0x10u)) return 0;
  }
  if (on(a->status[2], 13) || (a->status[1] & 0x8400u)) return 0;
  const int equip = a->in_use && a->side == 0 && a->has_member && a->equip_ignores_back_row;
  return !equip;
}

static int dmg(const u32* in, u32* out) {
  struct Attacker a;
  struct Target t;
  struct Battle g;
  memcpy(&a, in, sizeof a);
  memcpy(&t, in + WORDS(a), sizeof t);
  /* The records take 39, 22 and 12 words, in this order. */
  memcpy(&g, in + WORDS(a) + WORDS(t), sizeof g);
  s32 p = 0, drawn = 0;

  if (a.rule2) {
    /* A target with 500 HP takes 499. Both early exits skip the draw and leave the status words as
       they came in. */
    p = t.hp - 1;
    goto done;
  }
  if (a.fixed_on) {
    p = a.fixed;
    goto done;
  }
  s32 base, power;
  const int player = a.side == 0;
  if (!player) {
    power = max(0, a.attack + a.attack * g.enemy_strength_field / 100);
    base = a.multiplier * 64;
  } else {
    const s32 level = max(0, a.level + a.level * g.level_field / 100);
    s32 s = boosted(a.strength, on(a.status[1], 26), a.strength_boost, on(a.status[3], 2), a.stat_boost);
    s = max(0, s + s * g.strength_field / 100);
    /* In 64ths, never below 1.0: level 20 and strength 30 give 4 * 110 = 440, or 6.875. */
    base = max(64, 4 * (level + 3 * s));
    power = a.attack;
    /* The percentage of HP left; the test avoids dividing by a maximum of 0. */
    const s32 fraction = a.max_hp == 0 ? 0 : a.hp * 100 / a.max_hp;
    const s32 high = a.has_member ? a.up_high : 0, low = a.has_member ? a.up_low : 0;
    /* up_high grows with the HP left and up_low with the HP lost, the second on the power already
       raised. At 40% HP, power 100 with 50 for each becomes 120 and then 156. */
    if (high > 0) power = power + ((power * high / 100) * fraction) / 100;
    if (low > 0) power = power + ((power * low / 100) * (100 - fraction)) / 100;
  }
  if (g.rate >= 1) base = base * g.rate / 100;

  u32 e = a.action_element, k = a.action_killer;
  /* A zero falls back to the attacker's own element or killer word, except for a side 0 attacker
     with bit 18 set. */
  if (!(player && on(a.status[3], 18))) {
    if (e == 0) e = a.element;
    if (k == 0) k = a.killer;
  }
  const s32 pe = element_point(&g, &t, e);
  const s32 ae = pe < 0 ? -pe : pe;
  s32 race = (t.races & k) ? 24 : 16;
  if (t.killer_resist & k) race >>= 1;

  /* Taken from the power before attack_rate and the doubling below; the floor of 128 also keeps
     the divisor of the draw above 0. */
  const s32 spread = max(128, power * 64 / 20);
  /* Either bit doubles the attack value and drops the target's defence altogether. */
  const int beast = (t.status[0] & 0x30u) != 0;
  const s32 y = beast ? power * 128 : power * 64;
  const s32 d = beast ? 0 : ((t.defence * 64) >> on(t.status[0], 14)) >> on(t.status[1], 19);
  p = a.attack_rate * y / 32;
  if (on(a.status[3], 28)) p = p * a.boost_attack / 100;
  if (!on(a.status[3], 25)) {
    drawn = spread;
    p = p + (s32)((g.raw_draw & 0x7fffffffu) % (u32)spread);
  }
  /* Attacker bit 14 bypasses defence, both target rates, vitality and the boost on damage taken. */
  if (!on(a.status[1], 14)) {
    p = max(0, p - d);
    p = p * t.damage_rate / 32;
    if (!(pe < 0 && t.damage_percent <= 100)) p = p * t.damage_percent / 100;
    if (t.side == 0) {
      const s32 v =
          max(0, boosted(t.vitality, on(t.status[1], 26), t.vitality_boost, on(t.status[3], 2), t.stat_boost));
      /* Vitality 64 leaves 192/256, or three quarters; 256 or more leaves nothing. */
      p = p * max(0, 256 - v) / 256;
    }
    if (on(t.status[3], 28)) p = p * t.boost_taken / 100;
  }
  if (on(a.status[3], 10)) p = p * 150 / 100;
  p = ((p * ae) / 16) * race / 16;
  p = revision(&a, p);
  /* Each back row halves on its own, so two of them leave a quarter. */
  if (range_back(&g, &a)) {
    if (a.row == 1) p >>= 1;
    if (t.row == 1) p >>= 1;
  }
  if (on(t.status[1], 20)) p >>= 1;
  /* An attack value of 5120 (80.0) with a base of 440 gives 2252800, and the shift by 12 makes
     550. */
  p = max((p * base) >> 12, 0);
  /* revision() has already turned the value to 0 for this bit, so 1 has to be set after it and
     before the sign. */
  if (on(a.status[0], 5)) p = 1;
  if (pe < 0) p = -p;
done:
  out[0] = (u32)p;
  out[1] = (u32)drawn;
  out[2] = t.status[2];
  out[3] = a.status[3];
  return 4;
}

static const struct ref_entry kEntries[] = {{"dmg", dmg}};

int main(void) {
  static u32 in[128], out[8];
  return ref_main(kEntries, sizeof kEntries / sizeof kEntries[0], ref_no_memory, in, 128, out);
}

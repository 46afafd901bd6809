/* Reference form of the two magic HP formulas, written plainly in C and
 * compiled for AArch64 with -fwrapv (signed sums and products wrap, the
 * shifts of negative values are arithmetic, divisions are the processor's).
 *
 * "normal": the normal magic attack with a power; "magic": the magic
 * record's formula. One caster, one target, the battle's fields, the magic
 * and the chosen targets, in the word order of the structs below. Output:
 * the HP change, the n of the spread draw (0 without one), the caster's
 * status words 2 and 4 and the target's status word 3 afterwards. */
#include <stdint.h>
#include <stdio.h>

#define REF_NO_SINE_TABLE
#include "element_point_ref.h"
#include "ref_common.h"

/* Computes the signed HP change that one caster's magic makes on one target, negative for a loss
   and positive for a gain. The entry functions share formula(), which copies the input words into
   four records and settles the two fixed results. Otherwise normal() or magic() builds a value in
   64ths, scales it by element, stat, defence and revision, and drops the fraction at the end. Both
   work on local copies of the records, whose status words collect marks on the way. finish() must
   therefore come last, as it reports those words. */
typedef int32_t s32;

/* The member order is the input's word order: each member is a 4-byte word, so there is no
   padding, and inserting one shifts every word after it. status[n] holds status word n + 1. */
struct Caster {
  s32 side, in_use, level, hp, max_hp, magic1, magic2;
  u32 status[4];
  s32 rule2, fixed_on, fixed;
  u32 action_element, action_killer;
  s32 action_kind, item_power, has_member, magic_revision, spell_revision, damage_rate;
  s32 damage_boost, stat_boost, magic1_up, magic2_up, magic1_boost, magic2_boost;
};
struct Target {
  s32 side, hp, max_hp, magic1, magic2, magic_defence;
  u32 races, killer_resist, weak, resist, immune, absorb;
  u32 status[4];
  s32 damage_rate, damage_percent;
  s32 stat_boost, magic1_up, magic2_up, magic1_boost, magic2_boost, shift_mode;
  u32 shift_elements;
};
struct Battle {
  s32 level_field, magic_field[2];
  u32 field_element;
  s32 field_rate, field_time;
  u32 raw_draw;
  s32 formula_entries[8];
  s32 chosen;              /* 0-4 chosen targets besides the target */
  u32 chosen_status[4][2]; /* their status words 1 and 2 */
};
struct Magic {
  s32 power, param3; /* the normal attack's */
  s32 formula, value, time, ref_target, elements, flags, effect_kind, magic_type;
};

#define WORDS(T) ((int)(sizeof(T) / 4))

static s32 max(s32 a, s32 b) { return a > b ? a : b; }
static s32 min(s32 a, s32 b) { return a < b ? a : b; }
static int on(u32 w, int bit) { return (w >> bit) & 1u; }

/* Active rates add up, less 100 for each one beyond the first: 150 and 120 give 170, so 40 becomes
   68. A sum of 0 or less, as when no boost is on, returns the stat unchanged. */
static s32 boosted3(s32 v, int o1, s32 r1, int o2, s32 r2, int o3, s32 r3) {
  s32 sum = 0, n = 0;
  if (o1) sum += r1, n++;
  if (o2) sum += r2, n++;
  if (o3) sum += r3, n++;
  if (sum <= 0) return v;
  return v * (sum - 100 * (n - 1)) / 100;
}

/* GetCharacterParam(b, 4, 3 or 4): the magic stat under its boosts and the
 * side's percent 4, at least 0. */
static s32 param(const struct Battle* g, s32 side, const u32* st, s32 m1, s32 m2, s32 up1, s32 up2, s32 b1, s32 b2,
                 s32 sb, int which) {
  s32 v = which == 3 ? boosted3(m1, on(st[3], 3), up1, on(st[1], 26), b1, on(st[3], 2), sb)
                     : boosted3(m2, on(st[3], 4), up2, on(st[1], 26), b2, on(st[3], 2), sb);
  /* Side 0 uses the first percentage, any other side the second. It is added to the stat, so 80
     with -25 gives 60. */
  const s32 pc = g->magic_field[side != 0 ? 1 : 0];
  v = v + v * pc / 100;
  return v < 0 ? 0 : v;
}
static s32 caster_param(const struct Battle* g, const struct Caster* c, int which) {
  return param(g, c->side, c->status, c->magic1, c->magic2, c->magic1_up, c->magic2_up, c->magic1_boost,
               c->magic2_boost, c->stat_boost, which);
}
static s32 target_param(const struct Battle* g, const struct Target* t, int which) {
  return param(g, t->side, t->status, t->magic1, t->magic2, t->magic1_up, t->magic2_up, t->magic1_boost,
               t->magic2_boost, t->stat_boost, which);
}

static s32 element_point(const struct Battle* g, struct Target* t, u32 e) {
  /* status2 points into the target itself, so a shift's mark lands in the status word 3 that
     finish() reports. */
  const struct element_target et = {t->weak,      t->resist,     t->immune,     t->absorb,
                                    t->status[1], &t->status[2], t->shift_mode, t->shift_elements};
  return element_point_ref(g->field_time, g->field_element, g->field_rate, &et, e);
}

/* CalcRevisionDmg, the magic form. */
static s32 revision(struct Caster* c, s32 d) {
  const u32 w = c->status[0];
  if (on(w, 3)) d = d >> 1;
  if (on(w, 14)) d = d >> 1;
  if (on(w, 5)) d = 0;
  /* Only a side 0 caster in use takes this percentage, held to 0-200: a revision of -30 leaves
     70%. Without a member it counts as 0, which is 100%. */
  if (c->in_use && c->side == 0) {
    const s32 rev = c->has_member ? c->magic_revision : 0;
    const s32 r = min(200, max(0, rev + 100));
    d = max(0, d * r / 100);
  }
  if (on(c->status[1], 19)) {
    d = d * c->damage_boost / 100;
    /* The mark is part of the output, so revision() has to run before finish(). */
    c->status[3] |= 0x80000000u;
  }
  return d * c->damage_rate / 100;
}

static s32 defence(const struct Battle* g, const struct Target* t, s32 h, s32 pe) {
  /* The cap at 255 keeps the factor below from going negative. A defence of 51 lets 204/255, or
     80%, through. */
  const s32 d = min(255, (t->status[0] & 0x20u) ? 0 : t->magic_defence);
  h = ((255 - d) * h) / 255;
  if (!(pe < 0 && t->damage_rate <= 100)) h = (h * t->damage_rate) / 32;
  /* Both magic stats of a side 0 target count together: 128 and 128 halve the value, and a sum of
     512 or more leaves 0. */
  if (t->side == 0) h = (h * max(0, 512 - (target_param(g, t, 3) + target_param(g, t, 4)))) / 512;
  return h;
}

/* n must not be 0, since it is the divisor; both callers pass at least 128. The result is 0 to n -
   1, and a second draw in one case would show as 0xdead in the output. */
static s32 draw(const struct Battle* g, s32 n, s32* drawn) {
  *drawn = *drawn == 0 ? n : (s32)0xdead;
  return (s32)((g->raw_draw & 0x7fffffffu) % (u32)n);
}

/* The result is in 64ths. Off side 0, a stat of 40 gives 640, or 10.0; on side 0, a stat of 30 at
   level 20 with no level change gives 80 * 64 / 9 + 64 = 632. */
static s32 base_value(const struct Battle* g, const struct Caster* c, int which) {
  const s32 m = caster_param(g, c, which);
  if (c->side != 0) return max(m, 1) * 16;
  const s32 l = max(0, c->level + c->level * g->level_field / 100);
  return ((2 * m + l) * 64) / 9 + 64;
}

static int finish(u32* out, s32 v, s32 drawn, const struct Caster* c, const struct Target* t) {
  out[0] = (u32)v;
  out[1] = (u32)drawn;
  out[2] = c->status[1];
  out[3] = c->status[3];
  out[4] = t->status[2];
  return 5;
}

static int normal(struct Caster*, struct Target*, const struct Battle*, const struct Magic*, u32*);
static int magic(struct Caster*, struct Target*, const struct Battle*, const struct Magic*, u32*);

/* One case of either formula: the rule byte and the fixed damage first. */
static int formula(const u32* in, u32* out, int is_normal) {
  struct Caster c;
  struct Target t;
  struct Battle g;
  struct Magic m;
  /* The records lie back to back in the input, 28, 25, 24 and 10 words long, and the offsets
     follow from their sizes. */
  memcpy(&c, in, sizeof c);
  memcpy(&t, in + WORDS(c), sizeof t);
  memcpy(&g, in + WORDS(c) + WORDS(t), sizeof g);
  memcpy(&m, in + WORDS(c) + WORDS(t) + WORDS(g), sizeof m);
  /* This rule wins over the fixed value and leaves the target 1 HP: 500 HP gives -499. Neither
     exit draws or marks a status word. */
  if (c.rule2) return finish(out, 1 - t.hp, 0, &c, &t);
  if (c.fixed_on) return finish(out, c.fixed, 0, &c, &t);
  return is_normal ? normal(&c, &t, &g, &m, out) : magic(&c, &t, &g, &m, out);
}
static int normal_entry(const u32* in, u32* out) { return formula(in, out, 1); }
static int magic_entry(const u32* in, u32* out) { return formula(in, out, 0); }

static int normal(struct Caster* cp, struct Target* tp, const struct Battle* gp, const struct Magic* mp, u32* out) {
  struct Caster c = *cp;
  struct Target t = *tp;
  const struct Battle g = *gp;
  const struct Magic m = *mp;
  s32 drawn = 0;
  const s32 b = base_value(&g, &c, m.param3 ? 3 : 4);
  const s32 pe = element_point(&g, &t, c.action_element);
  const s32 ae = pe < 0 ? -pe : pe;
  /* Sixteenths: a race match gives 1.5 times. Resistance halves the rate with or without a match,
     so 24 becomes 12 and 16 becomes 8. */
  s32 r = (t.races & c.action_killer) ? 24 : 16;
  if (t.killer_resist & c.action_killer) r >>= 1;
  s32 u = m.power * 64;
  /* The spread is up to a twentieth of the value: power 100 gives 6400 plus 0 to 319. Below power
     40 the floor of 128 takes over. */
  if (!on(c.status[3], 25)) u = u + draw(&g, max(128, u / 20), &drawn);
  /* With power 100, a draw of 0, neutral rates and b = 632 this gives 63200. Defence 51 makes it
     50560, and the final shift by 6 gives 790. */
  s32 h = (((((u * ae) / 16) * r) / 16) * b) >> 6;
  if (c.side != t.side && !on(c.status[1], 14)) h = defence(&g, &t, h, pe);
  const s32 r2 = revision(&c, h);
  const s32 v = ((r2 >= 64 ? r2 >> 6 : 0) * t.damage_percent) / 100;
  return finish(out, pe < 0 ? v : -v, drawn, &c, &t);
}

static int magic(struct Caster* cp, struct Target* tp, const struct Battle* gp, const struct Magic* mp, u32* out) {
  struct Caster c = *cp;
  struct Target t = *tp;
  const struct Battle g = *gp;
  const struct Magic m = *mp;
  s32 drawn = 0;
  /* These bits must be set before the calculation reads the status words: bit 14 skips defence and
     bit 25 the spread. */
  if (m.flags & 0x400) c.status[1] |= 0x8000u;
  if (m.flags & 0x10) c.status[1] |= 0x4000u;
  if (m.flags & 0x20) c.status[3] |= 0x02000000u;
  const s32 pe = element_point(&g, &t, (u32)m.elements);
  const s32 ae = pe < 0 ? -pe : pe;
  const s32 ref_hp = m.ref_target == 2 ? t.hp : c.hp, ref_max = m.ref_target == 2 ? t.max_hp : c.max_hp;
  const s32 type = m.formula;
  s32 v = 0;
  /* The formula number picks a table entry, and entries other than 0, 15 and 27 leave v at 0. A
     time below 1 counts as 1; 25 percent of a maximum of 800 HP gives 200. */
  if (type >= 1 && type <= 8) {
    const s32 e = g.formula_entries[type - 1];
    if (e == 0) v = m.value * max(1, m.time);
    if (e == 15) v = (m.value * ref_max) / 100;
    if (e == 27) v = (m.value * ref_hp) / 100;
  }
  /* 64 is a factor of 1.0, so only formulas 1 and 2 scale with a stat or, for action kind 2, with
     the item's power. */
  s32 b = 64;
  if (type == 1 || type == 2) {
    if (c.action_kind == 2) {
      b = max(1, c.item_power) * 16;
    } else {
      b = base_value(&g, &c, type == 1 ? 3 : 4);
    }
  }
  s32 u = v * 64;
  if (type != 8 && !(m.flags & 0x20) && !on(c.status[3], 25)) u = u + draw(&g, max(128, u / 20), &drawn);
  s32 h = (((u * ae) / 16) * b) >> 6;
  if (c.side != t.side && !(m.flags & 0x10) && !on(c.status[1], 14) && type != 6 && type != 8 && m.effect_kind != 3)
    h = defence(&g, &t, h, pe);
  if (m.magic_type != 0 && (type == 1 || type == 2) && c.action_kind != 2) {
    h = revision(&c, h);
    /* This second percentage multiplies the one already applied in revision(), under the same
       0-200 limits. */
    if ((m.magic_type == 1 || m.magic_type == 2) && c.side == 0 && c.in_use) {
      const s32 spell = c.has_member ? c.spell_revision : 0;
      h = max(0, h * min(200, max(0, spell + 100)) / 100);
    }
  }
  if (on(t.status[1], 20) && type != 8 && c.side != t.side) h >>= 1;
  s32 s = h >> 6;
  if (!(m.flags & 0x100)) {
    s32 n = 0;
    /* Only listed targets with these status bits clear count. Off side 0, two of them leave 650
       thousandths, three 533 and four 475; a side 0 target takes half from two upwards. */
    for (s32 i = 0; i < g.chosen && i < 4; i++)
      if (!(g.chosen_status[i][0] & 0xc0u) && !(g.chosen_status[i][1] & 0xc00u)) n++;
    if (n >= 2) s = (s * (t.side == 0 ? 500 : 300 + 700 / n)) / 1000;
  }
  /* A negative value is cut to 0 before the sign is set, so only an absorbed element can turn the
     loss into a gain. */
  const s32 out_v = (max(s, 0) * t.damage_percent) / 100;
  return finish(out, pe < 0 ? out_v : -out_v, drawn, &c, &t);
}

static const struct ref_entry kEntries[] = {{"normal", normal_entry}, {"magic", magic_entry}};

int main(void) {
  /* The four records take 87 words of the input buffer, and finish() writes five. */
  static u32 in[160], out[8];
  return ref_main(kEntries, sizeof kEntries / sizeof kEntries[0], ref_no_memory, in, 160, out);
}

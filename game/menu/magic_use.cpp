// A magic applied outside battle to the member or members chosen in the
// menu (MenuClass::UseMagic): the restore amount, the statuses, the full
// restore, the pictures reloaded after a status change and the caster's
// payment. The magic screen casts with payment, the item effects without.
//
// Bad input (magic records, members and the party come from the player's
// files and the save): a magic id outside the magic table gives false
// without reading a record; a party slot whose id names no member record
// counts as empty; a caster slot without a member reads as a record of
// zeros (level 1, no stats). Levels, stats and the record's values wrap in
// the formulas as the processor's 32 bits do.
#include <algorithm>
#include <cstddef>

#include "game/battle/battle_targets.guest.h"
#include "game/core/ctrl/sound_ctrl.guest.h"
#include "game/core/data/data_tables.guest.h"
#include "game/core/data/data_tables.h"
#include "game/core/state/job_status.guest.h"
#include "game/core/state/keys.guest.h"
#include "game/core/state/levels.guest.h"
#include "game/core/state/member_status.h"
#include "game/core/state/party.guest.h"
#include "game/core/top/app.h"
#include "game/core/top/game_class.h"
#include "game/engine/resource/resource_calls.h"
#include "game/menu/magic_use.guest.h"
#include "game/menu/menu_class.h"
#include "game/menu/menu_pictures.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"
#include "runtime/rule_limits.h"

namespace {

using engine::call_args;

// The magic record's effect fields.
constexpr uint64_t kRestoredValue = offsetof(MGC_DATA, value[0]);  // u16: 1 HP, 2 MP
constexpr uint64_t kEffectClass = offsetof(MGC_DATA, value[1]);    // u16: the amount rules for class 2
constexpr uint64_t kValuesOf = offsetof(MGC_DATA, value[2]);       // u16: 2 the target's, else the caster's
constexpr uint64_t kFormula = offsetof(MGC_DATA, value[3]);        // s16
constexpr uint64_t kPower = offsetof(MGC_DATA, value[4]);          // s16 P
constexpr uint64_t kMultiplier = offsetof(MGC_DATA, value[5]);     // s16 M
constexpr uint64_t kFullRestore = offsetof(MGC_DATA, value[9]);    // s16: 1 HP, 2 MP, 3 both
constexpr uint64_t kStatusAction = offsetof(MGC_DATA, condition_byte);
constexpr uint64_t kStatusMask = offsetof(MGC_DATA, condition_mask);  // s16 S
constexpr uint64_t kMagicFlags = offsetof(MGC_DATA, param8);          // u8
static_assert(kRestoredValue == 0x22 && kEffectClass == 0x24 && kValuesOf == 0x26 && kFormula == 0x28);
static_assert(kPower == 0x2a && kMultiplier == 0x2c && kFullRestore == 0x34);
static_assert(kStatusAction == 0x3e && kStatusMask == 0x40 && kMagicFlags == 0x42);

constexpr uint32_t kNoVariance = 0x20;
constexpr int32_t kRestoreHp = 1, kRestoreMp = 2, kAmountClass = 2, kTargetValues = 2;
constexpr int32_t kAddToggle = 1, kCure = 2;
constexpr int32_t kFullHp = 1, kFullMp = 2, kFullBoth = 3;
constexpr uint32_t kToggled = 0x30, kToggleSound = 0x30, kStatusSound = 0x2000;
constexpr uint32_t kKnockedOut = 0x80, kStone = 0x40;
constexpr int32_t kRecovered = 2, kRevived = 60, kToggleSe = 45, kStatusSe = 55;
constexpr int32_t kPartySlots = 8, kMemberRecords = 24;

MenuClass* menu_of(uint64_t self) { return guest_ptr<MenuClass>(self); }
uint64_t word(int32_t v) { return static_cast<uint32_t>(v); }
uint64_t sound() { return game_address() + offsetof(GameClass, sound_ctrl); }

// The record of party slot s; null for an empty slot or an id that names no
// member record.
MEMBER_STATUS* slot_member(GuestFrame& frame, GuestContext* ctx, int32_t s) {
  const int32_t id =
      s >= 0 && s < kPartySlots
          ? static_cast<int32_t>(call_args(frame, ctx, GameClass_GetPartyMemberID, {game_address(), word(s)}))
          : -1;
  if (id < 0 || id >= kMemberRecords) return nullptr;
  return guest_ptr<MEMBER_STATUS>(call_args(frame, ctx, GameClass_GetPartyMemberData, {game_address(), word(s)}));
}
bool standing(const MEMBER_STATUS* m) { return (m->condition & 0xff) <= 63; }

int32_t rand_below(GuestFrame& frame, GuestContext* ctx, int32_t n) {
  return static_cast<int32_t>(call_args(frame, ctx, GameClass_Rand, {game_address(), word(n)}));
}
void add_hp(GuestFrame& frame, GuestContext* ctx, int32_t s, int32_t d) {
  call_args(frame, ctx, GameClass_AddHitPoint, {game_address(), word(s), word(d)});
}
void add_mp(GuestFrame& frame, GuestContext* ctx, int32_t s, int32_t d) {
  call_args(frame, ctx, GameClass_AddMagicPoint, {game_address(), word(s), word(d)});
}
void effect_sound(GuestFrame& frame, GuestContext* ctx, int32_t id) {
  call_args(frame, ctx, SoundCtrlClass_ReserveSE, {sound(), word(id)});
}
void second_track(GuestFrame& frame, GuestContext* ctx, int32_t id) {
  call_args(frame, ctx, SoundCtrlClass_ReserveSE2, {sound(), word(id)});
}

struct Targets {
  int32_t first, last;
};

// The amount's base B before the split: formula 6 M x P; every other
// (M at least 1) x P x ((L + A) x 256 / 9 + 256) >> 8.
int32_t base_amount(GuestFrame& frame, GuestContext* ctx, const MEMBER_STATUS& caster, int32_t formula, int32_t p,
                    int32_t mult) {
  if (formula == 6) return arm::mul(mult, p);
  const int32_t level = arm::add(static_cast<int32_t>(caster.level), 1);
  int32_t a = 2;
  if (formula == 1 || formula == 2) {
    const int32_t stat = formula == 1 ? caster.stat[3] : caster.stat[4];
    a = arm::mul(
        2, static_cast<int32_t>(call_args(frame, ctx, GameClass_CalcParamLimitAdjust, {game_address(), word(stat)})));
  }
  const int32_t scale = arm::add(arm::div(arm::mul(arm::add(level, a), 256), 9), 256);
  return arm::shr(arm::mul(arm::mul(std::max(1, mult), p), scale), 8);
}

// Step 1, the HP or MP restore; true for an effect.
bool restore_amount(GuestFrame& frame, GuestContext* ctx, uint64_t magic, const MEMBER_STATUS& caster, Targets t,
                    bool all) {
  const int32_t restored = guest_read<uint16_t>(magic + kRestoredValue);
  if ((restored != kRestoreHp && restored != kRestoreMp) || guest_read<uint16_t>(magic + kEffectClass) != kAmountClass)
    return false;
  const int32_t formula = guest_read<int16_t>(magic + kFormula);
  const int32_t p = guest_read<int16_t>(magic + kPower), mult = guest_read<int16_t>(magic + kMultiplier);
  int32_t b = base_amount(frame, ctx, caster, formula, p, mult);
  const bool variance = formula != 6 && (guest_read<uint8_t>(magic + kMagicFlags) & kNoVariance) == 0;
  if (formula != 6 && all) {
    int32_t count = 0;
    for (int32_t s = 0; s < kPartySlots; ++s) {
      const MEMBER_STATUS* m = slot_member(frame, ctx, s);
      if (m != nullptr && standing(m) && m->hp != m->max_hp) ++count;
    }
    if (count >= 2)
      b = static_cast<int32_t>(call_args(frame, ctx, BattleClass_CalcTargetDivDamage,
                                         {game_address() + offsetof(GameClass, battle), 0, word(b), word(count)}));
  }
  const int32_t v = arm::div(arm::mul(b, 3), 100);
  const bool by_target = guest_read<uint16_t>(magic + kValuesOf) == kTargetValues;
  bool effect = false;
  for (int32_t s = t.first; s <= t.last; ++s) {
    const MEMBER_STATUS* m = slot_member(frame, ctx, s);
    if (m == nullptr || !standing(m)) continue;
    const MEMBER_STATUS& r = by_target ? *m : caster;
    int32_t amount = b;
    switch (formula) {
      case 3:
        amount = arm::div(arm::mul(r.max_hp, p), 100);
        break;
      case 4:
        amount = arm::div(arm::mul(r.hp, p), 100);
        break;
      case 5:
        amount = arm::div(arm::mul(arm::sub(r.max_hp, r.hp), p), 100);
        break;
      case 7:
        amount = arm::add(mult, rand_below(frame, ctx, std::max(p, 0)));
        break;
      default:
        break;
    }
    if (variance) amount = arm::add(amount, rand_below(frame, ctx, std::max(2, v)));
    m = slot_member(frame, ctx, s);
    if (restored == kRestoreMp) {
      if (m->mp >= m->max_mp) continue;
      add_mp(frame, ctx, s, amount);
    } else {
      if (m->hp >= m->max_hp) continue;
      add_hp(frame, ctx, s, amount);
    }
    effect_sound(frame, ctx, kRecovered);
    effect = true;
  }
  return effect;
}

// Step 2, the statuses; true when a status word changed.
bool change_statuses(GuestFrame& frame, GuestContext* ctx, uint64_t magic, Targets t) {
  const int32_t action = guest_read<uint8_t>(magic + kStatusAction);
  if (action != kAddToggle && action != kCure) return false;
  const uint32_t mask = static_cast<uint32_t>(static_cast<int32_t>(guest_read<int16_t>(magic + kStatusMask)));
  bool changed = false;
  for (int32_t s = t.first; s <= t.last; ++s) {
    MEMBER_STATUS* m = slot_member(frame, ctx, s);
    if (m == nullptr) continue;
    const uint32_t before = m->condition;
    uint32_t after = before;
    if (action == kAddToggle) {
      if (!standing(m)) continue;
      after = ((mask & kToggled) ^ before) | (mask & ~kToggled);
      if (after == before) continue;
      m->condition = after;
      if ((mask & kStatusSound) != 0) second_track(frame, ctx, kStatusSe);
      if ((mask & kToggleSound) != 0) second_track(frame, ctx, kToggleSe);
    } else {
      if ((before & kKnockedOut) != 0) {
        if ((mask & kKnockedOut) == 0) continue;
        const int32_t h = arm::div(m->max_hp, 16);
        add_hp(frame, ctx, s, std::max(1, arm::add(h, rand_below(frame, ctx, std::max(0, h)))));
        m = slot_member(frame, ctx, s);
      } else if ((before & kStone) != 0 && (mask & kStone) == 0) {
        continue;
      }
      after = m->condition & ~mask;
      if (after == before) continue;
      m->condition = after;
      effect_sound(frame, ctx, (mask & kKnockedOut) != 0 ? kRevived : kRecovered);
    }
    changed = true;
  }
  return changed;
}

// Step 3, the full restore with the host's limits; true for an effect.
bool full_restore(GuestFrame& frame, GuestContext* ctx, uint64_t magic, Targets t) {
  const int32_t kind = guest_read<int16_t>(magic + kFullRestore);
  if (kind != kFullHp && kind != kFullMp && kind != kFullBoth) return false;
  const uint32_t mask = static_cast<uint32_t>(static_cast<int32_t>(guest_read<int16_t>(magic + kStatusMask)));
  bool effect = false;
  for (int32_t s = t.first; s <= t.last; ++s) {
    const MEMBER_STATUS* m = slot_member(frame, ctx, s);
    if (m == nullptr || !standing(m)) continue;
    const bool hp_low = m->hp < m->max_hp, mp_low = m->mp < m->max_mp;
    int32_t se = kRecovered;
    if (kind == kFullBoth) {
      if (!hp_low && !mp_low) continue;
      add_hp(frame, ctx, s, rule_hp_limit());
      add_mp(frame, ctx, s, rule_mp_limit());
    } else if (kind == kFullMp) {
      if (!mp_low) continue;
      add_mp(frame, ctx, s, rule_mp_limit());
    } else {
      if (!hp_low) continue;
      add_hp(frame, ctx, s, rule_hp_limit());
      if ((mask & kKnockedOut) != 0) se = kRevived;
    }
    effect_sound(frame, ctx, se);
    effect = true;
  }
  return effect;
}

}  // namespace

// w1 the magic id, w2 whether the caster pays. x19 the menu.
GUEST_NAMED(MenuClass_UseMagic, "MenuClass::UseMagic(int, bool)") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20, 21));
  const uint64_t self = ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_uint(ctx, 1);
  ctx->x[21] = guest_uint(ctx, 2) & 0xff;
  const int32_t caster_slot = menu_of(self)->current_member;
  const MEMBER_STATUS* caster = slot_member(frame, ctx, caster_slot);
  if (caster != nullptr)
    call_args(frame, ctx, GameClass_SetMemberEquipStatus_member, {game_address(), guest_addr(caster)});
  const uint64_t magic = call_args(frame, ctx, GameClass_GetMgcData, {game_address(), ctx->x[20]});
  if (magic == 0) {
    guest_return_bool(ctx, false);
    return;
  }
  const MEMBER_STATUS none{};
  const MenuClass* m = menu_of(self);
  const bool all = m->target_all == 1;
  const Targets t = all ? Targets{0, kPartySlots - 1} : Targets{m->target_slot, m->target_slot};
  bool effect = restore_amount(frame, ctx, magic, caster != nullptr ? *caster : none, t, all);
  const bool changed = change_statuses(frame, ctx, magic, t);
  effect = full_restore(frame, ctx, magic, t) || changed || effect;
  if (changed) menu::load_party_pictures(frame, ctx, self, menu_of(self)->picture_style == 1);
  if (ctx->x[21] != 0 && effect) {
    const int32_t cost = guest_read<uint8_t>(magic + offsetof(MGC_DATA, mp_cost));
    add_mp(frame, ctx, caster_slot, arm::neg(cost));
  }
  guest_return_bool(ctx, effect);
}

// A battler's numbers: a party member's totals copied in (the five base
// stats soft-capped), the hands and their weapons, the gauge length from the
// speed, and the enemies' rows from their screen boxes.
//
// The member record's attribute words, inflicted status, its chance, status
// guard and automatic timed statuses are read from the span between the
// per-hand arrays (+548 ... +571) and the usable-magic counts (+608), in the
// order the battle names them: eight s16 at +572, then four words at +588,
// +592, +596 and +600. The member's switched-off ability slots are the word
// at +144, the first of the span between the learned-ability bits' word and
// the look override. An enemy's two hand items are its record's last two
// s16 (+74, +76).
//
// Safe forms: an enemy record the table does not hold gives empty hands; a
// battler without an object control has a box of its base point alone.
#include <cstring>

#include "game/battle/battle_class.h"
#include "game/battle/battler_params.guest.h"
#include "game/battle/battlers.h"
#include "game/core/data/data_tables.guest.h"
#include "game/core/data/data_tables.h"
#include "game/core/state/ability_lists.guest.h"
#include "game/core/state/job_status.guest.h"
#include "game/core/state/keys.guest.h"
#include "game/core/state/member_status.h"
#include "game/core/top/app.h"
#include "game/core/top/game_class.h"
#include "game/engine/resource/resource_calls.h"
#include "game/engine/scene/obj_ctrl.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"

using namespace engine;
using namespace battlers;

namespace {

constexpr uint64_t kMemberStatusGuard = 596;
constexpr uint64_t kMemberAutoMagicStatus = 600;
constexpr uint64_t kEnemyHandItems = 74;   // s16[2]
constexpr uint64_t kMemberSlotsOff = 144;  // u32: bit j, ability slot j switched off

// BTLACT: the command abilities (+688 count, +692 ids, +948 one byte per
// id), the random abilities drawn (+1012 count, +1016 four ids).
constexpr size_t kCommandAbilityCount = 688, kCommandAbilities = 692, kCommandEnabled = 948;
constexpr size_t kRandomCount = 1012, kRandomAbilities = 1016;
constexpr int32_t kCommandSlots = 64;
constexpr uint32_t kRandomState = 0x40000000u, kRandomDrawn = 0x20000000u;  // status word 4

// BTLACT: the eight element and race words +108 ... +136, the inflicted
// status and its chance +140 / +144, the status guard +148, timed-status
// immunities +152 and innate timed statuses +156.
constexpr size_t kAttributeWords = 108;
constexpr size_t kAttackStatus = 140, kAttackStatusChance = 144, kStatusGuard = 148;
constexpr size_t kMagicStatusGuard = 152, kAutoMagicStatus = 156;

uint64_t member_record(int32_t n) {
  return game_address() + offsetof(GameClass, members) + static_cast<uint64_t>(static_cast<int64_t>(n)) * 1220;
}

int32_t limit_adjust(GuestFrame& frame, GuestContext* ctx, int32_t v) {
  return static_cast<int32_t>(
      call_args(frame, ctx, GameClass_CalcParamLimitAdjust, {game_address(), static_cast<uint32_t>(v)}));
}

// The weapon kind (1-15) of item i, 0 when it is none.
int32_t weapon_kind(GuestFrame& frame, GuestContext* ctx, int32_t i) {
  const uint64_t rec = call_args(frame, ctx, GameClass_GetItemData, {game_address(), static_cast<uint32_t>(i)});
  if (rec == 0) return 0;
  const int32_t kind = guest_ptr<ITEM_DATA>(rec)->kind;
  return kind >= 1 && kind <= 15 ? kind : 0;
}

struct Box {
  int32_t right, top, bottom;
};
Box box_of(BTLACT* b) {
  float w = 0.0f, h = 0.0f;
  if (b->object != 0) {
    w = guest_ptr<KelObjCtrl>(b->object)->anchor_width;
    h = guest_ptr<KelObjCtrl>(b->object)->anchor_height;
  }
  const int32_t right = arm::f2i(w * 0.5f + static_cast<float>(b->base_x));
  const int32_t top = arm::f2i(static_cast<float>(b->base_y) - h * 0.5f);
  const int32_t bottom = arm::f2i(static_cast<float>(top) + h - 1.0f);
  return {right, top, bottom};
}

bool standing_enemy(BTLACT* b) { return b->in_use != 0 && (status1(b) & 0xffu) < 0x40; }

}  // namespace

GUEST_NAMED(BattleClass_SetMemberStatus, "BattleClass::SetMemberStatus(BTLACT&, int)") {
  GuestFrame frame(ctx, kPlace, 96, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 1);
  ctx->x[20] = member_record(guest_int(ctx, 2));
  BTLACT* b = guest_ptr<BTLACT>(ctx->x[19]);
  const MEMBER_STATUS* m = guest_ptr<MEMBER_STATUS>(ctx->x[20]);
  b->member = ctx->x[20];
  b->level = arm::add(static_cast<int32_t>(m->level), 1);
  b->max_hp = m->max_hp;
  b->max_mp = m->max_mp;
  static constexpr int kStatOrder[4] = {0, 2, 3, 4};  // strength, vitality, the two magic stats
  for (int k = 0; k < 4; ++k) {
    const int32_t v = guest_ptr<MEMBER_STATUS>(ctx->x[20])->stat[kStatOrder[k]];
    const int32_t adjusted = limit_adjust(frame, ctx, v);
    guest_ptr<BTLACT>(ctx->x[19])->stat[k] = adjusted;
  }
  const int32_t speed = limit_adjust(frame, ctx, guest_ptr<MEMBER_STATUS>(ctx->x[20])->stat[1]);
  b = guest_ptr<BTLACT>(ctx->x[19]);
  m = guest_ptr<MEMBER_STATUS>(ctx->x[20]);
  b->attack = m->attack_total;
  b->hit = m->attack;
  for (int k = 0; k < 4; ++k) b->defence[k] = m->defence[k];
  b->speed = speed;
  for (uint64_t k = 0; k < 8; ++k)
    uword_at(b, kAttributeWords + 4 * k) =
        static_cast<uint32_t>(static_cast<int32_t>(guest_read<int16_t>(ctx->x[20] + kMemberAttributeWords + 2 * k)));
  uword_at(b, kAttackStatus) = guest_read<uint32_t>(ctx->x[20] + kMemberTotalStatus);
  word_at(b, kAttackStatusChance) = guest_read<int32_t>(ctx->x[20] + kMemberTotalStatusChance);
  uword_at(b, kStatusGuard) = guest_read<uint32_t>(ctx->x[20] + kMemberStatusGuard);
  uword_at(b, kMagicStatusGuard) = 0;
  uword_at(b, kAutoMagicStatus) = guest_read<uint32_t>(ctx->x[20] + kMemberAutoMagicStatus);
}

GUEST_NAMED(BattleClass_SetBtlEquipParam, "BattleClass::SetBtlEquipParam(BTLACT&)") {
  GuestFrame frame(ctx, kPlace, 96, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 1);
  BTLACT* b = guest_ptr<BTLACT>(ctx->x[19]);
  int32_t i0 = 0, i1 = 0;
  if (b->side == 0) {
    const MEMBER_STATUS* m = guest_ptr<MEMBER_STATUS>(member_record(b->unit_no));
    i0 = m->equip[0];
    i1 = m->equip[1];
  } else {
    const uint64_t e =
        call_args(frame, ctx, GameClass_GetEnemyData, {game_address(), static_cast<uint32_t>(b->unit_no)});
    if (e != 0) {
      i0 = guest_read<int16_t>(e + kEnemyHandItems);
      i1 = guest_read<int16_t>(e + kEnemyHandItems + 2);
    }
  }
  b = guest_ptr<BTLACT>(ctx->x[19]);
  b->hand_attr[0] = b->hand_attr[1] = 0;
  b->hand_item[0] = i0;
  b->hand_item[1] = i1;
  const int32_t w0 = weapon_kind(frame, ctx, i0);
  const int32_t w1 = weapon_kind(frame, ctx, i1);
  b = guest_ptr<BTLACT>(ctx->x[19]);
  b->hand_mode = 0;
  if (w0 != 0 || w1 != 0) {
    b->dual_wield = (w0 != 0 && w1 != 0) ? 1 : 0;
    if (w0 != 0) {
      b->hand_attr[0] = w0;
      b->hand_mode = 1;
      if (w1 != 0) {
        b->hand_attr[1] = w1;
        b->hand_mode = 3;
      }
    } else {
      b->hand_attr[1] = w1;
      b->hand_mode = 2;
    }
    return;
  }
  b->dual_wield = 0;
  if (b->side != 0 || b->member == 0) {
    b->hand_mode = 1;
    return;
  }
  b->hand_mode = static_cast<int32_t>(1u << (guest_ptr<MEMBER_STATUS>(b->member)->main_hand & 31u));
}

// The count at which the battler's gauge is full.
GUEST_NAMED(BattleClass_CalcMyTimer, "BattleClass::CalcMyTimer(BTLACT&)") {
  const BattleClass* battle = guest_ptr<BattleClass>(guest_pointer(ctx, 0));
  BTLACT* b = guest_ptr<BTLACT>(guest_pointer(ctx, 1));
  const Boost boosts[] = {{(status2(b) & bit(26)) != 0, word_at(b, kSpeedPercent)},
                          {(status4(b) & bit(2)) != 0, word_at(b, kTurn2Value)}};
  int32_t s = boosted(b->speed, boosts);
  if (s < 1) s = 1;
  int32_t q = arm::div(arm::mul(battle->time_unit, battle->party_speed), s);
  if (q < 1) q = 1;
  const int32_t r = arm::mul(16, q);
  guest_return_int(ctx, r < 1 ? 1 : r);
}

// Each standing enemy is in the back row when a standing enemy whose right
// edge lies further right overlaps it vertically.
GUEST_NAMED(BattleClass_CheckEnemyPosition, "BattleClass::CheckEnemyPosition()") {
  const uint64_t self = guest_pointer(ctx, 0);
  for (int32_t a = kFirstEnemy; a < kBattlers; ++a) {
    BTLACT* A = guest_ptr<BTLACT>(battler_addr(self, a));
    if (!standing_enemy(A)) continue;
    A->row = 0;
    const Box ab = box_of(A);
    for (int32_t k = kFirstEnemy; k < kBattlers; ++k) {
      if (k == a) continue;
      BTLACT* B = guest_ptr<BTLACT>(battler_addr(self, k));
      if (!standing_enemy(B)) continue;
      const Box bb = box_of(B);
      if (ab.right < bb.right && ab.bottom > bb.top && ab.top < bb.bottom) {
        A->row = 1;
        break;
      }
    }
  }
}

// The command abilities a party battler has in this battle: its set ability
// slots, or the random abilities drawn once under the random-ability state
// followed by the two fixed commands.
GUEST_NAMED(BattleClass_SetBtlPlayerAbility, "BattleClass::SetBtlPlayerAbility(BTLACT&)") {
  GuestFrame frame(ctx, kPlace, 96, GuestSaves{}.x(19, 20, 21, 22));
  ctx->x[19] = guest_pointer(ctx, 1);
  BTLACT* b = guest_ptr<BTLACT>(ctx->x[19]);
  if (b->unit_no < 0) return;
  uint8_t* rec = reinterpret_cast<uint8_t*>(b);
  for (int k = 0; k < kCommandSlots; ++k) word_at(b, kCommandAbilities + 4 * static_cast<size_t>(k)) = -1;
  std::memset(rec + kCommandEnabled, 0, kCommandSlots);
  const uint64_t m = b->member;
  if (m == 0) return;
  auto enable = [&](int32_t id) {
    if (id >= 0 && id < kCommandSlots) guest_ptr<uint8_t>(ctx->x[19])[kCommandEnabled + static_cast<size_t>(id)] = 1;
  };
  if ((status4(b) & kRandomState) == 0) {
    int32_t n = 0;
    const int32_t count = guest_ptr<MEMBER_STATUS>(m)->slot_count;
    const uint32_t off = guest_read<uint32_t>(m + kMemberSlotsOff);
    for (int32_t j = 0; j < count && j < 6; ++j) {
      const int32_t a = guest_ptr<MEMBER_STATUS>(m)->slot[j];
      if (a <= 0 || a > 63) continue;
      word_at(b, kCommandAbilities + 4 * static_cast<size_t>(n)) = a;
      ++n;
      rec[kCommandEnabled + static_cast<size_t>(a)] = (off & (1u << (j & 31))) == 0 ? 1 : 0;
    }
    word_at(b, kCommandAbilityCount) = n;
    return;
  }
  auto command_of = [&](int32_t passive) {
    const uint64_t p =
        call_args(frame, ctx, GameClass_GetPassiveAbilityData, {game_address(), static_cast<uint32_t>(passive)});
    return p != 0 ? static_cast<int32_t>(guest_ptr<PASSIVEABILITY_DATA>(p)->command) : 0;
  };
  int32_t k = 0;
  if ((status4(b) & kRandomDrawn) == 0) {
    call_args(frame, ctx, GameClass_CreateMemberSelectAbilityList, {game_address(), m, 1});
    b = guest_ptr<BTLACT>(ctx->x[19]);
    word_at(b, kRandomCount) = 0;
    for (int j = 0; j < 4; ++j) word_at(b, kRandomAbilities + 4 * static_cast<size_t>(j)) = -1;
    GameClass* g = game_object();
    int32_t c = g->select_ability_count;
    if (c > 128) c = 128;
    int32_t left = 0;
    for (int32_t j = 0; j < c; ++j) left += g->select_ability_ids[j] >= 1 ? 1 : 0;
    const int32_t picks = c < 4 ? c : 4;
    for (int32_t t = 0; t < picks && left > 0; ++t) {
      int32_t r = 0;
      do {
        r = static_cast<int32_t>(call_args(frame, ctx, GameClass_Rand, {game_address(), static_cast<uint32_t>(c)}));
      } while (r < 0 || r >= c || game_object()->select_ability_ids[r] < 1);
      const int32_t e = game_object()->select_ability_ids[r];
      const int32_t command = command_of(e);
      b = guest_ptr<BTLACT>(ctx->x[19]);
      word_at(b, kRandomAbilities + 4 * static_cast<size_t>(k)) = e;
      word_at(b, kCommandAbilities + 4 * static_cast<size_t>(k)) = command;
      enable(command);
      game_object()->select_ability_ids[r] = -1;
      --left;
      k = ++word_at(b, kRandomCount);
    }
    status4(guest_ptr<BTLACT>(ctx->x[19])) |= kRandomDrawn;
  } else {
    const int32_t n = word_at(b, kRandomCount);
    for (k = 0; k < n && k < 4; ++k) {
      const int32_t command =
          command_of(word_at(guest_ptr<BTLACT>(ctx->x[19]), kRandomAbilities + 4 * static_cast<size_t>(k)));
      word_at(guest_ptr<BTLACT>(ctx->x[19]), kCommandAbilities + 4 * static_cast<size_t>(k)) = command;
      enable(command);
    }
  }
  b = guest_ptr<BTLACT>(ctx->x[19]);
  word_at(b, kCommandAbilities + 4 * static_cast<size_t>(k)) = 3;
  word_at(b, kCommandAbilities + 4 * static_cast<size_t>(k + 1)) = 4;
  enable(3);
  enable(4);
  word_at(b, kCommandAbilityCount) = k;
}

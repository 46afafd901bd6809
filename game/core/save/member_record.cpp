// The member records of a slot record: 209 bytes per member id that keep
// what the member rules cannot recompute (name, job, EXP, HP and MP,
// bonuses, condition, equipment, ability slots, learned bits, the job
// block of members 0-7); everything derived is rebuilt on load.
//
// Safe forms (a save is outside input): the writer stores at most 47 name
// bytes, cut on a character start; the reader copies at most 47 and
// terminates. Equipment ids outside 0-639 load as 0, job levels and their
// caps clamp to 0-20, and a saved ability id outside the passive ability
// table, or one that would reach past the six slots, is not placed.
#include <cstddef>

#include "game/core/save/member_record.guest.h"
#include "game/core/save/save_io.h"
#include "game/core/state/abilities.guest.h"
#include "game/core/state/job_status.guest.h"

using namespace engine;
using namespace save_io;
namespace m = save_member;

namespace {

constexpr int32_t kJobLevels = 20;
constexpr int32_t kSlotEntries = 6;

MEMBER_STATUS* member_at(uint64_t a) { return guest_ptr<MEMBER_STATUS>(a); }

Bytes member_bytes(GuestContext* ctx) {
  return {guest_pointer(ctx, 2) + save_slot::kMembers + static_cast<uint64_t>(static_cast<int64_t>(guest_int(ctx, 3)))};
}

// The name's length in the record: at most 47 bytes, not ending inside a
// UTF-8 character.
uint32_t name_length(const MEMBER_STATUS& s) {
  uint32_t n = 0;
  while (n < sizeof(s.name) && s.name[n] != 0) ++n;
  if (n <= m::kNameMax) return n;
  n = m::kNameMax;
  while (n > 0 && (static_cast<uint8_t>(s.name[n]) & 0xC0) == 0x80) --n;
  return n;
}

int8_t job_level(uint32_t byte) { return static_cast<int8_t>(byte > kJobLevels ? kJobLevels : byte); }

// Frees the ability occupying slot position p (its head and its marks).
void clear_ability_at(MEMBER_STATUS& s, int32_t p, int32_t count) {
  const int32_t v = s.slot[p];
  if (v == 0) return;
  const int32_t head = v < 0 ? p + v : p;
  if (head < 0 || head >= kSlotEntries) return;
  s.slot[head] = 0;
  for (int32_t q = head + 1; q < count && q < kSlotEntries && s.slot[q] < 0; ++q) s.slot[q] = 0;
}

}  // namespace

GUEST_NAMED(GameClass_SetMemberData, "GameClass::SetMemberData(MEMBER_STATUS&, char*, int)") {
  const MEMBER_STATUS& s = *member_at(guest_pointer(ctx, 1));
  const Bytes r = member_bytes(ctx);
  const uint32_t length = name_length(s);
  r.put8(m::kNameLength, length);
  for (uint32_t i = 0; i < length; ++i) r.put8(1 + i, static_cast<uint8_t>(s.name[i]));
  r.put8(m::kJob, s.job);
  r.put8(m::kBattleMark, static_cast<uint32_t>(s.battle_mark));
  r.put32(m::kExp, s.exp);
  r.put16(m::kHp, static_cast<uint32_t>(s.hp));
  r.put16(m::kMp, static_cast<uint32_t>(s.mp));
  r.put16(m::kMaxHpUp, static_cast<uint16_t>(s.max_hp_up));
  r.put16(m::kMaxMpUp, static_cast<uint16_t>(s.max_mp_up));
  r.put8(m::kCondition, s.condition | ((s.condition >> 12) & 2));
  if (s.id <= 7) {
    r.put8(m::kJp, static_cast<uint32_t>(s.jp));
    for (int j = 0; j < kJobLevels; ++j) {
      r.put8(m::kJobLevel + j, static_cast<uint8_t>(s.job_level[j]));
      r.put8(m::kJobLevelMax + j, static_cast<uint8_t>(s.job_level_max[j]));
      r.put16(m::kJobAp + 2 * j, s.job_ap[j]);
    }
  }
  for (int e = 0; e < 5; ++e) r.put16(m::kEquip + 2 * e, static_cast<uint16_t>(s.equip[e]));
  r.put8(m::kEquipLock, s.equip_lock);
  for (int k = 0; k < kSlotEntries; ++k) r.put8(m::kSlots + k, s.slot[k] > 0 ? static_cast<uint32_t>(s.slot[k]) : 0);
  for (size_t i = 0; i < sizeof(s.learn_magic); ++i) r.put8(m::kLearnMagic + i, s.learn_magic[i]);
  for (size_t i = 0; i < sizeof(s.learn_ability); ++i) r.put8(m::kLearnAbility + i, s.learn_ability[i]);
}

GUEST_NAMED(GameClass_ReadMemberData, "GameClass::ReadMemberData(MEMBER_STATUS&, char*, int)") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20, 21, 22));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  ctx->x[21] = member_bytes(ctx).at;
  const Bytes r{ctx->x[21]};
  MEMBER_STATUS& s = *member_at(ctx->x[20]);

  const uint32_t length = r.u8(m::kNameLength) > m::kNameMax ? m::kNameMax : r.u8(m::kNameLength);
  for (uint32_t i = 0; i < length; ++i) s.name[i] = static_cast<char>(r.u8(1 + i));
  s.name[length] = 0;
  s.job = static_cast<uint8_t>(r.u8(m::kJob));
  s.battle_mark = static_cast<int32_t>(r.u8(m::kBattleMark));
  s.exp = r.u32(m::kExp);
  const uint32_t hp = r.u16(m::kHp), mp = r.u16(m::kMp);
  ctx->x[22] = hp << 16 | mp;
  s.max_hp_up = static_cast<int16_t>(r.s16(m::kMaxHpUp));
  s.max_mp_up = static_cast<int16_t>(r.s16(m::kMaxMpUp));
  const uint32_t condition = r.u8(m::kCondition);
  s.condition = (condition & 2) != 0 ? (condition & ~2u) | 0x2000 : condition;
  if (s.id <= 7) {
    s.jp = static_cast<int32_t>(r.u8(m::kJp));
    for (int j = 0; j < kJobLevels; ++j) {
      s.job_level[j] = job_level(r.u8(m::kJobLevel + j));
      s.job_level_max[j] = job_level(r.u8(m::kJobLevelMax + j));
      s.job_ap[j] = static_cast<uint16_t>(r.u16(m::kJobAp + 2 * j));
    }
  }
  s.job = static_cast<uint8_t>(r.u8(m::kJob));
  call_args(frame, ctx, GameClass_SetJobStatus, {ctx->x[19], ctx->x[20], 1});

  MEMBER_STATUS& t = *member_at(ctx->x[20]);
  for (int e = 0; e < 5; ++e) {
    const int32_t id = r.s16(m::kEquip + 2 * e);
    t.equip[e] = static_cast<int16_t>(id >= 0 && id < kItemIds ? id : 0);
  }
  t.equip_lock = r.u8(m::kEquipLock);

  const GameClass* g = game_of(ctx->x[19]);
  for (int32_t k = 0; k < kSlotEntries; ++k) {
    const int32_t id = static_cast<int32_t>(r.u8(m::kSlots + k));
    if (id == 0 || id >= g->passive_ability_count) continue;
    const int32_t size = guest_ptr<PASSIVEABILITY_DATA>(g->passive_ability_data)[id].slot_size;
    const int32_t count = t.slot_count;
    if (k + size > count || k + size > kSlotEntries) continue;
    if (size == 0) {
      t.slot[k] = static_cast<int16_t>(id);
      continue;
    }
    for (int32_t p = k; p < k + size; ++p) clear_ability_at(t, p, count);
    t.slot[k] = static_cast<int16_t>(id);
    for (int32_t j = 1; j < size; ++j) t.slot[k + j] = static_cast<int16_t>(-j);
  }
  for (size_t i = 0; i < sizeof(t.learn_magic); ++i) t.learn_magic[i] = static_cast<uint8_t>(r.u8(m::kLearnMagic + i));
  for (size_t i = 0; i < sizeof(t.learn_ability); ++i)
    t.learn_ability[i] = static_cast<uint8_t>(r.u8(m::kLearnAbility + i));

  call_args(frame, ctx, GameClass_InitMemberAbilitySlot, {ctx->x[19], ctx->x[20], 0});
  call_args(frame, ctx, GameClass_SetJobStatus, {ctx->x[19], ctx->x[20], 0});
  MEMBER_STATUS& u = *member_at(ctx->x[20]);
  const int32_t saved_hp = static_cast<int32_t>(ctx->x[22] >> 16), saved_mp = static_cast<int32_t>(ctx->x[22] & 0xffff);
  u.hp = saved_hp < u.max_hp ? saved_hp : u.max_hp;
  u.mp = saved_mp < u.max_mp ? saved_mp : u.max_mp;
}

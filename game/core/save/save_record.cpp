// The slot record: the whole persistent game state in 15,196 bytes,
// written from the game state by GameClass::SetGameData and applied by
// GameClass::GetGameData; GameClass::SaveGameData and LoadGameData move it
// between memory and slot n of the save file.
//
// The saved field position is the player chara's record: CellX, CellY and
// MappedDir as the position, direction and Layer as the further position
// word; the map-name index and the map number are the field's. The two
// event-script values beside the story bytes are the field's two run
// counters, the third a field word of its own.
//
// Safe forms (a save is outside input, written by both game versions):
// before anything is applied, a record whose party set or item bag is not
// 0-2, whose party ids are not -1 or 0-23, or one of whose members has a
// job outside the job table is refused like a bad check byte (false, the
// state unchanged). While applying, item counts clamp to 0-99 and listed
// item ids outside -1..639 become 0 (the member records' own safe forms are
// theirs). Slots outside 0-15 are refused.
#include <cstddef>

#include "game/core/ctrl/sound_ctrl.guest.h"
#include "game/core/save/member_record.guest.h"
#include "game/core/save/save_io.h"
#include "game/core/save/save_record.guest.h"
#include "game/core/save/save_slots.guest.h"
#include "game/engine/platform/files.guest.h"
#include "game/field/field_save.guest.h"
#include "runtime/arith.h"
#include "runtime/time_shims.guest.h"

using namespace engine;
using namespace save_io;
namespace s = save_slot;

namespace {

constexpr int32_t kBags = 3;
constexpr int32_t kPartySlots = 8;

uint8_t check_byte(uint64_t record) { return save_record_check_byte(guest_ptr<const uint8_t>(record)); }

// The record may be applied: the fields that index the game's tables hold
// indices inside them.
bool applicable(const GameClass* g, const Bytes& r) {
  if (r.s8(s::kPartySet) < 0 || r.s8(s::kPartySet) >= kBags) return false;
  if (r.s8(s::kItemBag) < 0 || r.s8(s::kItemBag) >= kBags) return false;
  for (size_t i = 0; i < kBags * kPartySlots; ++i) {
    const int32_t id = r.s8(s::kPartyIds + i);
    if (id < -1 || id >= kMemberRecords) return false;
  }
  for (size_t id = 0; id < kMemberRecords; ++id)
    if (static_cast<int32_t>(r.u8(s::kMembers + s::kMemberSize * id + save_member::kJob)) >= g->job_count) return false;
  return true;
}

// The day and time of now in UTC, through the C library's time and gmtime.
void put_date(GuestFrame& frame, GuestContext* ctx, const Bytes& r, uint64_t seconds) {
  guest_set_pointer(ctx, 0, seconds);
  frame.call(libc_time);
  guest_set_pointer(ctx, 0, seconds);
  frame.call(libc_gmtime);
  const uint64_t tm = guest_pointer(ctx, 0);
  if (tm == 0) return;
  constexpr size_t kFields[6] = {5, 4, 3, 2, 1, 0};  // tm_year, tm_mon, tm_mday, tm_hour, tm_min, tm_sec
  for (size_t i = 0; i < 6; ++i) r.put8(s::kDate + i, guest_read<uint32_t>(tm + 4 * kFields[i]));
}

// The members of a record: SetMemberData or ReadMemberData for ids 0-23.
void members(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t record, GuestFn fn) {
  for (uint32_t id = 0; id < kMemberRecords; ++id)
    call_args(frame, ctx, fn,
              {self, self + offsetof(GameClass, members) + sizeof(MEMBER_STATUS) * id, record, s::kMemberSize * id});
}

// Byte 13 of the system block names the slot (not the suspend slot).
void note_slot(GameClass* g, int32_t slot) {
  if (slot == kSaveSuspendRecord || g->system_save == 0) return;
  const uint64_t at = g->system_save + kSaveLastSlotByte;
  if (guest_read<uint8_t>(at) != static_cast<uint8_t>(slot)) {
    guest_write<uint8_t>(at, static_cast<uint8_t>(slot));
    g->system_save_dirty = 1;
  }
}

}  // namespace

GUEST_NAMED(GameClass_SetGameData, "GameClass::SetGameData(char*)") {
  constexpr uint64_t kClock = 0;
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  const Bytes r{ctx->x[20]};
  const GameClass* g = game_of(ctx->x[19]);
  r.put8(s::kVersion, kSaveRecordUsed);
  r.put16(s::kSaveFlags, static_cast<uint32_t>(g->save_flags));
  r.put32(s::kPlayTime, static_cast<uint32_t>(arm::div<int64_t>(g->play_time_ms, 1000)));
  for (int b = 0; b < kBags; ++b) r.put32(s::kMoney + 4 * b, static_cast<uint32_t>(g->money[b]));
  r.put8(s::kStoryNo, static_cast<uint32_t>(g->story_no));
  r.put8(s::kStoryReached, static_cast<uint32_t>(g->story_reached));
  r.put16(s::kStoryBits, static_cast<uint32_t>(g->story_save_bits));
  r.put16(s::kGlobalFlags, static_cast<uint32_t>(g->global_flags));
  for (int k = 5; k < 9; ++k) r.put8(s::kConfigHigh + (k - 5), static_cast<uint32_t>(g->config[k]));
  r.put8(s::kConfigHigh + 4, g->minimap_setting);
  r.put8(s::kRefValueA, static_cast<uint32_t>(g->field.run_counter[0]));
  r.put8(s::kRefValueB, static_cast<uint32_t>(g->field.run_counter[1]));
  r.put8(s::kItemBag, static_cast<uint32_t>(g->item_bag));
  for (int b = 0; b < kBags; ++b)
    for (int i = 0; i < kItemIds; ++i) {
      r.put8(s::kBags + s::kBagSize * b + i, static_cast<uint32_t>(g->item_count[b][i]));
      r.put16(s::kBags + s::kBagSize * b + s::kBagListAt + 2 * i, static_cast<uint32_t>(g->item_list[b][i]));
    }
  r.put8(s::kPartySet, static_cast<uint32_t>(g->party_set));
  for (int p = 0; p < kBags; ++p)
    for (int k = 0; k < kPartySlots; ++k)
      r.put8(s::kPartyIds + kPartySlots * p + k, static_cast<uint32_t>(g->party_ids[p][k]));
  for (int i = 0; i < 3; ++i) r.put8(s::kPartyEntry + i, g->party_entry[i]);
  for (int i = 0; i < 5; ++i) r.put8(s::kMemory + i, static_cast<uint32_t>(g->memory[i]));
  for (int b = 0; b < kBags; ++b) {
    for (int i = 0; i < 32; ++i) r.put8(s::kLearnMagic + 32 * b + i, g->spell_bits[b][i]);
    for (int i = 0; i < 16; ++i) r.put8(s::kLearnAbility + 16 * b + i, g->learn_ability_global[b][i]);
  }
  for (int i = 0; i < 3; ++i) r.put8(s::kLearnJob + i, g->job_bits >> (8 * i));

  members(frame, ctx, ctx->x[19], ctx->x[20], GameClass_SetMemberData);

  const GameClass* h = game_of(ctx->x[19]);
  const FieldChara& player = h->field.charas[0];
  r.put16(s::kMapName, static_cast<uint32_t>(h->field.map_no));
  r.put16(s::kMapNo, static_cast<uint32_t>(h->field.current_map));
  r.put8(s::kPosX, static_cast<uint32_t>(player.cell_x));
  r.put8(s::kPosY, static_cast<uint32_t>(player.cell_y));
  r.put8(s::kPosDir, static_cast<uint32_t>(player.mapped_dir));
  r.put8(s::kPosParam, static_cast<uint32_t>(player.layer));
  call_args(frame, ctx, FieldClass_SaveData, {ctx->x[19] + offsetof(GameClass, field), ctx->x[20], s::kFieldBlock});

  const GameClass* k = game_of(ctx->x[19]);
  r.put16(s::kDungeon0, static_cast<uint32_t>(k->teleport[0]));
  r.put8(s::kDungeon3, static_cast<uint32_t>(k->teleport[3]));
  r.put8(s::kDungeon1, static_cast<uint32_t>(k->teleport[1]));
  r.put8(s::kDungeon2, static_cast<uint32_t>(k->teleport[2]));
  r.put8(s::kRefValueC, static_cast<uint32_t>(k->field.ref_value_c));
  r.put8(s::kSettingsMark, 1);
  constexpr int kSettingOrder[5] = {0, 1, 2, 4, 3};
  for (int i = 0; i < 5; ++i) r.put8(s::kSettings + i, static_cast<uint32_t>(k->config[kSettingOrder[i]]));
  put_date(frame, ctx, r, frame.local(kClock));
  r.put8(kSaveCheckByte, check_byte(r.at));
}

GUEST_NAMED(GameClass_GetGameData, "GameClass::GetGameData(char*)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  const Bytes r{ctx->x[20]};
  if (r.u8(s::kVersion) != kSaveRecordUsed || check_byte(r.at) != r.u8(kSaveCheckByte) ||
      !applicable(game_of(ctx->x[19]), r))
    return guest_return_bool(ctx, false);

  GameClass* g = game_of(ctx->x[19]);
  g->play_time_ms = int64_t{static_cast<int32_t>(r.u32(s::kPlayTime))} * 1000;
  for (int b = 0; b < kBags; ++b) g->money[b] = static_cast<int32_t>(r.u32(s::kMoney + 4 * b));
  g->field.scenario_no = r.s8(s::kStoryNo);
  g->story_reached = r.s8(s::kStoryReached);
  g->save_flags = r.s16(s::kSaveFlags);
  g->story_save_bits = r.s16(s::kStoryBits);
  g->global_flags = r.s16(s::kGlobalFlags);
  for (int k = 5; k < 9; ++k) g->config[k] = r.s8(s::kConfigHigh + (k - 5));
  g->minimap_setting = static_cast<uint32_t>(r.s8(s::kConfigHigh + 4));
  g->field.run_counter[0] = r.s8(s::kRefValueA);
  g->field.run_counter[1] = r.s8(s::kRefValueB);
  g->item_bag = r.s8(s::kItemBag);
  g->bag_counts = ctx->x[19] + offsetof(GameClass, item_count) + sizeof(g->item_count[0]) * uint32_t(g->item_bag);
  g->bag_order = ctx->x[19] + offsetof(GameClass, item_list) + sizeof(g->item_list[0]) * uint32_t(g->item_bag);
  for (int b = 0; b < kBags; ++b)
    for (int i = 0; i < kItemIds; ++i) {
      const uint32_t count = r.u8(s::kBags + s::kBagSize * b + i);
      g->item_count[b][i] = static_cast<int32_t>(count > 99 ? 99 : count);
      const int32_t id = r.s16(s::kBags + s::kBagSize * b + s::kBagListAt + 2 * i);
      g->item_list[b][i] = id >= -1 && id < kItemIds ? id : 0;
    }
  g->party_set = r.s8(s::kPartySet);
  for (int p = 0; p < kBags; ++p)
    for (int k = 0; k < kPartySlots; ++k) g->party_ids[p][k] = r.s8(s::kPartyIds + kPartySlots * p + k);
  for (int i = 0; i < 3; ++i) g->party_entry[i] = static_cast<uint8_t>(r.u8(s::kPartyEntry + i));
  for (int i = 0; i < 5; ++i) g->memory[i] = static_cast<int32_t>(r.u8(s::kMemory + i));
  for (int b = 0; b < kBags; ++b) {
    for (int i = 0; i < 32; ++i) g->spell_bits[b][i] = static_cast<uint8_t>(r.u8(s::kLearnMagic + 32 * b + i));
    for (int i = 0; i < 16; ++i)
      g->learn_ability_global[b][i] = static_cast<uint8_t>(r.u8(s::kLearnAbility + 16 * b + i));
  }
  g->job_bits = r.u8(s::kLearnJob) | r.u8(s::kLearnJob + 1) << 8 | r.u8(s::kLearnJob + 2) << 16;

  members(frame, ctx, ctx->x[19], ctx->x[20], GameClass_ReadMemberData);

  GameClass* h = game_of(ctx->x[19]);
  FieldChara& player = h->field.charas[0];
  h->field.map_no = r.s16(s::kMapName);
  h->field.current_map = r.s16(s::kMapNo);
  player.cell_x = static_cast<int32_t>(r.u8(s::kPosX));
  player.cell_y = static_cast<int32_t>(r.u8(s::kPosY));
  player.mapped_dir = static_cast<int32_t>(r.u8(s::kPosDir));
  player.layer = static_cast<int32_t>(r.u8(s::kPosParam));
  call_args(frame, ctx, FieldClass_LoadData, {ctx->x[19] + offsetof(GameClass, field), ctx->x[20], s::kFieldBlock});

  GameClass* k = game_of(ctx->x[19]);
  k->teleport[0] = r.s16(s::kDungeon0);
  k->teleport[3] = static_cast<int32_t>(r.u8(s::kDungeon3));
  k->teleport[1] = static_cast<int32_t>(r.u8(s::kDungeon1));
  k->teleport[2] = static_cast<int32_t>(r.u8(s::kDungeon2));
  k->field.ref_value_c = static_cast<int32_t>(r.u8(s::kRefValueC));
  if (r.u8(s::kSettingsMark) == 1) {
    constexpr int kSettingOrder[5] = {0, 1, 2, 4, 3};
    for (int i = 0; i < 5; ++i) k->config[kSettingOrder[i]] = static_cast<int32_t>(r.u8(s::kSettings + i));
    const uint64_t sound = ctx->x[19] + offsetof(GameClass, sound_ctrl);
    call_args(frame, ctx, SoundCtrlClass_SetBGMVolume, {sound, static_cast<uint32_t>(k->config[0])});
    call_args(frame, ctx, SoundCtrlClass_SetSEVolume, {sound, static_cast<uint32_t>(game_of(ctx->x[19])->config[1])});
    call_args(frame, ctx, SetFixScreen, {game_of(ctx->x[19])->config[4] != 0 ? 1u : 0u});
  }
  guest_return_bool(ctx, true);
}

GUEST_NAMED(GameClass_SaveGameData, "GameClass::SaveGameData(int)") {
  constexpr uint64_t kBuffer = 0;
  GuestFrame frame(ctx, kPlace, 64, GuestSaves{}.x(19, 20, 21));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_uint(ctx, 1);
  const int32_t slot = static_cast<int32_t>(ctx->x[20]);
  if (!slot_ok(slot)) return guest_return_bool(ctx, false);
  const uint64_t data = new_bytes(frame, ctx, frame.local(kBuffer), kRecordSize);
  if (data == 0) return guest_return_bool(ctx, false);
  call_memset(frame, ctx, data, 0, kSaveRecordSize);
  note_save(game_of(ctx->x[19]));
  call_args(frame, ctx, GameClass_SetGameData, {ctx->x[19], data});
  ctx->x[21] = write_range(frame, ctx, ctx->x[19], slot_offset(slot), data, kRecordSize);
  if (ctx->x[21] != 0) {
    note_slot(game_of(ctx->x[19]), slot);
    call_args(frame, ctx, GameClass_LoadSaveSlotInfo, {ctx->x[19], ctx->x[20]});
  }
  free_bytes(frame, ctx, frame.local(kBuffer));
  guest_return_bool(ctx, ctx->x[21] != 0);
}

GUEST_NAMED(GameClass_LoadGameData, "GameClass::LoadGameData(int)") {
  constexpr uint64_t kBuffer = 0, kFile = 16;
  GuestFrame frame(ctx, kPlace, 64, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_uint(ctx, 1);
  const int32_t slot = static_cast<int32_t>(ctx->x[20]);
  if (!slot_ok(slot)) return guest_return_bool(ctx, false);
  const uint64_t data = read_new(frame, ctx, frame.local(kBuffer), frame.local(kFile), slot_offset(slot), kRecordSize);
  if (data == 0) return guest_return_bool(ctx, false);
  if ((call_args(frame, ctx, GameClass_GetGameData, {ctx->x[19], data}) & 0xff) == 0)
    return guest_return_bool(ctx, false);
  note_slot(game_of(ctx->x[19]), static_cast<int32_t>(ctx->x[20]));
  guest_return_bool(ctx, true);
}

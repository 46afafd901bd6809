// The start data file: the members of a new game, their names, jobs, levels,
// equipment, ability slots and learned abilities and magic.
//
// Bad input (the file is the player's): a member count above the 24 member
// records reads 24 records; a job outside the job table, or a record or a
// learning list running past the file, ends the reading with a false result:
// the members read whole so far stay the member count. Equipment ids outside
// the item table load as 0. A default name longer than the 47 bytes the name
// field holds is cut there.
#include <cstring>

#include "game/core/data/message_tables.h"
#include "game/core/data/table_reader.h"
#include "game/core/state/abilities.guest.h"
#include "game/core/state/job_status.guest.h"
#include "game/core/state/level_table.h"
#include "game/core/state/start_data.guest.h"
#include "game/core/state/state_provider.h"
#include "game/engine/platform/bytearray.h"
#include "game/engine/platform/files.guest.h"
#include "game/engine/resource/file_manager.guest.h"
#include "game/engine/resource/resource_calls.h"

namespace {

using engine::call_args;

constexpr int32_t kMemberWord = 4;  // header bytes of the section offsets
constexpr int32_t kLearnWord = 8;
constexpr int32_t kSlotAbilities = 6;
constexpr int32_t kLearnAbilityIds = 128;
constexpr int32_t kLearnMagicIds = 256;

void member_call(GuestFrame& frame, GuestContext* ctx, GuestFn fn, uint64_t game, MEMBER_STATUS& m, uint64_t arg) {
  call_args(frame, ctx, fn, {game, guest_addr(&m), arg});
}

void set_bit(uint8_t* bits, int32_t id) { bits[id / 8] |= static_cast<uint8_t>(1u << (id % 8)); }

// Member i's default name, cut to the name field.
void copy_name(GameClass* g, MEMBER_STATUS& m, int32_t i) {
  const char* name = guest_ptr<const char>(table_string(g->default_names, i));
  const size_t n = strnlen(name, sizeof m.name - 1);
  std::memcpy(m.name, name, n);
  m.name[n] = '\0';
}

// One member record; false when it is bad or runs past the file.
bool read_member(GuestFrame& frame, GuestContext* ctx, TableReader& r, int32_t i) {
  GameClass* g = r.g();
  MEMBER_STATUS& m = g->members[i];
  copy_name(g, m, i);
  r.skip(r.sbyte());
  m.chara = static_cast<uint8_t>(r.ubyte());
  m.job_mask = static_cast<uint8_t>(r.ubyte());
  m.job = static_cast<uint8_t>(r.ubyte());
  const int32_t v = static_cast<int32_t>(r.ubyte());
  const int32_t level = std::min(g->start_level_cap, std::max(1, v) - 1);
  m.level = static_cast<uint8_t>(level);
  m.exp = LevelTable(g->level_table).exp(level);
  m.max_hp_up = 0;
  m.max_mp_up = 0;
  m.max_hp_up2 = static_cast<int16_t>(r.ubyte());
  m.max_mp_up2 = static_cast<int16_t>(r.ubyte());
  for (int16_t& s : m.stat_up) s = static_cast<int16_t>(r.ubyte());
  if (r.overrun()) return false;
  if (m.job >= g->job_count) {
    char what[64];
    std::snprintf(what, sizeof what, "member %d: job %d outside the %d jobs", i, m.job, g->job_count);
    data_failure_record(what);
    return false;
  }
  member_call(frame, ctx, GameClass_SetJobStatus, r.game(), m, 1);
  m.main_hand = static_cast<uint8_t>(r.ubyte());
  for (int16_t& e : m.equip) {
    const uint32_t id = r.short_big();
    e = static_cast<int16_t>(id < static_cast<uint32_t>(kItemCount) ? id : 0);
  }
  m.equip_lock = r.ubyte();
  int32_t abilities[kSlotAbilities];
  for (int32_t& a : abilities) a = static_cast<int16_t>(r.short_big());
  if (r.overrun()) return false;
  for (const int32_t a : abilities)
    member_call(frame, ctx, GameClass_AddMemberSlotAbility, r.game(), m, static_cast<uint32_t>(a));
  m.summary_index = static_cast<uint16_t>(r.ubyte());
  m.summary_byte = static_cast<uint8_t>(r.ubyte());
  m.start_byte = static_cast<uint8_t>(r.ubyte());
  m.default_pose = static_cast<uint8_t>(r.ubyte());
  m.model_extra = static_cast<uint8_t>(r.ubyte());
  m.start_word = 0;
  m.job_flags = r.ubyte();
  return !r.overrun();
}

bool read_members(GuestFrame& frame, GuestContext* ctx, TableReader& r) {
  int32_t count = 0;
  if (!r.open(kMemberWord, &count)) return false;
  count = std::min(count, kMemberRecords);
  r.g()->member_count = count;
  for (int32_t i = 0; i < count; ++i) {
    if (!read_member(frame, ctx, r, i)) {
      r.g()->member_count = i;
      return false;
    }
  }
  return true;
}

// The learning lists of the first members; false when they run past the file.
bool read_learning(GuestFrame& frame, GuestContext* ctx, TableReader& r) {
  if (!r.seek(kLearnWord, 1)) return false;
  const int32_t lists = static_cast<int32_t>(r.ubyte());
  for (int32_t i = 0; lists != 0 && 2 * i < lists && i < r.g()->member_count; ++i) {
    MEMBER_STATUS& m = r.g()->members[i];
    const uint32_t abilities = r.ubyte();
    for (uint32_t k = 0; k < abilities; ++k) {
      const int32_t id = static_cast<int16_t>(r.short_big());
      if (r.overrun()) return false;
      if (id < 0 || id >= kLearnAbilityIds) continue;
      set_bit(m.learn_ability, id);
      member_call(frame, ctx, GameClass_InitMemberAbilitySlot, r.game(), m, 0);
      member_call(frame, ctx, GameClass_SetJobStatus, r.game(), m, 0);
    }
    const uint32_t magic = r.ubyte();
    for (uint32_t k = 0; k < magic; ++k) {
      const int32_t id = static_cast<int16_t>(r.short_big());
      if (r.overrun()) return false;
      if (id >= 0 && id < kLearnMagicIds) set_bit(m.learn_magic, id);
    }
  }
  return !r.overrun();
}

}  // namespace

GUEST_NAMED(GameClass_ReadStartData, "GameClass::ReadStartData()") {
  GuestFrame frame(ctx, kPlace, 48 + sizeof(bytearray), kLoaderSaves);
  DataFailureScope scope("start data");
  const uint64_t game = guest_pointer(ctx, 0);
  call_args(frame, ctx, KelFileManager_LoadFile,
            {game + offsetof(GameClass, file_manager), state_role(StateRole::kStartDataFileName)});
  const bytearray file = guest_bytearray_result(ctx);
  const uint64_t local = frame.local(0);
  guest_write<bytearray>(local, file);
  guest_set_pointer(ctx, 0, game);
  guest_set_pointer(ctx, 1, file.data);
  TableReader r(frame, ctx);
  bool whole = file.data != 0;
  if (whole) {
    data_extent_note(file.data, file.size);
    whole = read_members(frame, ctx, r) && read_learning(frame, ctx, r);
    r.close();
    data_extent_forget(file.data);
  }
  guest_set_pointer(ctx, 0, local);
  frame.call(bytearray_free);
  GameClass* g = r.g();
  reinterpret_cast<uint8_t*>(&g->job_bits)[0] |= 1u << 1;
  for (int32_t i = 0; i < std::min(g->member_count, kMemberRecords); ++i) {
    MEMBER_STATUS& m = g->members[i];
    member_call(frame, ctx, GameClass_SetJobStatus, game, m, 0);
    m.condition = 0;
    m.hp = m.max_hp;
    m.mp = m.max_mp;
  }
  guest_return_bool(ctx, whole);
}

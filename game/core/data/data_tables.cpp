// The loaders of the master data's tables and their getters: each loader
// sets the game object's cursor on its section, reads the signed 16-bit
// count and the records in file order, and closes the cursor again.
//
// Bad input (the master data is the player's): a header or section offset
// outside the file's known extent loads no record; a table that cannot be
// allocated loads none; records that run past the file stop the table at
// the last whole record (the count is lowered to it). Each is recorded as a
// data failure; the loaders still answer true. Getters answer null for an
// index outside their table.
#include "game/core/data/data_tables.guest.h"
#include "game/core/data/rom_reader.guest.h"
#include "game/core/data/rom_reader.h"
#include "game/core/data/table_reader.h"
#include "game/core/state/state_provider.h"
#include "game/core/top/game_class.h"
#include "game/engine/platform/memory_lists.guest.h"
#include "runtime/guest_frame.h"

namespace {

// The common scheme: count, table, records until the count or the file's
// end; `fill` reads record i (its texts too) into the table. The count read
// lands in *count_field (lowered to the whole records read), the table in
// *data_field.
template <typename Record, typename Fill>
void read_table(TableReader& r, int32_t header, int32_t GameClass::*count_field, uint64_t GameClass::*data_field,
                Fill fill) {
  int32_t count = 0;
  if (!r.open(header, &count)) {
    r.g()->*count_field = 0;
    r.g()->*data_field = 0;
    return;
  }
  r.g()->*count_field = count;
  const uint64_t data = r.allocate(count, sizeof(Record));
  r.g()->*data_field = data;
  if (data == 0) count = 0;
  int32_t i = 0;
  for (; i < count; ++i) {
    fill(r, *guest_ptr<Record>(data + static_cast<uint64_t>(i) * sizeof(Record)));
    if (r.overrun()) break;
  }
  if (i < count) r.g()->*count_field = i;
  r.close();
}

// A loader's body: its frame, the failures named by its table.
#define TABLE_LOADER(table_name)                   \
  GuestFrame frame(ctx, kPlace, 48, kLoaderSaves); \
  DataFailureScope scope(table_name);              \
  TableReader r(frame, ctx)

void fill_magic(TableReader& r, MGC_DATA& m) {
  r.skip_texts(2);
  m.category = static_cast<uint8_t>(r.ubyte());
  m.level = static_cast<uint8_t>(r.ubyte());
  m.param1 = r.int_big();
  m.param2 = static_cast<uint8_t>(r.ubyte());
  m.mp_cost = static_cast<uint8_t>(r.ubyte());
  m.param3 = static_cast<uint8_t>(r.ubyte());
  m.param4 = static_cast<uint16_t>(r.short_big());
  m.param5 = static_cast<uint16_t>(r.short_big());
  m.use_flags = static_cast<uint8_t>(r.ubyte());
  m.param9 = static_cast<uint8_t>(r.ubyte());
  for (int k = 0; k <= 10; ++k) {
    if (k == 7) {
      m.value_long = r.int_big();
    } else if (k == 10) {
      m.value_word = static_cast<uint16_t>(r.short_big());
    } else {
      m.value[k] = static_cast<uint16_t>(r.ubyte());
    }
  }
  m.param6 = static_cast<uint8_t>(r.ubyte());
  m.param7 = static_cast<uint8_t>(r.ubyte());
  m.condition_byte = static_cast<uint8_t>(r.ubyte());
  m.condition_mask = static_cast<uint16_t>(r.short_big());
  m.param8 = static_cast<uint16_t>(r.short_big());
  for (int k = 0; k < 3; ++k) {
    m.pair_value[k] = static_cast<uint16_t>(r.short_big());
    m.pair_byte[k] = static_cast<uint8_t>(r.ubyte());
  }
  m.pair_value[3] = static_cast<uint16_t>(r.ubyte());
  m.pair_byte[3] = static_cast<uint8_t>(r.ubyte());
  for (uint8_t& b : m.param10) b = static_cast<uint8_t>(r.ubyte());
  m.param11 = static_cast<uint16_t>(r.short_big());
}

void fill_job(TableReader& r, JOB_DATA& j) {
  r.skip_texts(2);
  j.member_mask = static_cast<uint8_t>(r.ubyte());
  for (int k = 0; k < 2; ++k) {
    j.model_job[k] = static_cast<uint8_t>(r.ubyte());
    j.model_pose[k] = static_cast<uint8_t>(r.ubyte());
  }
  j.equip_kinds = r.int_big();
  j.hp_rate = static_cast<uint8_t>(r.ubyte());
  j.mp_rate = static_cast<uint8_t>(r.ubyte());
  for (uint8_t& b : j.stat_rate) b = static_cast<uint8_t>(r.ubyte());
  j.equip_group = static_cast<uint8_t>(r.ubyte());
  j.slots = static_cast<uint8_t>(r.ubyte());
  for (uint8_t& b : j.innate_ability) b = static_cast<uint8_t>(r.ubyte());
  for (int k = 0; k < kJobLevels; ++k) {
    j.ap_table[k] = static_cast<int16_t>(r.short_big());
    j.reward_kind[k] = static_cast<uint8_t>(r.ubyte());
    j.reward_value[k] = static_cast<int16_t>(r.short_big());
  }
  j.param1 = static_cast<uint8_t>(r.ubyte());
  j.flags = static_cast<uint8_t>(r.ubyte());
}

void fill_command(TableReader& r, COMMANDABILITY_DATA& c) {
  r.skip_texts(2);
  c.param1 = static_cast<uint16_t>(r.short_big());
  c.param2 = static_cast<uint8_t>(r.ubyte());
  c.param3 = static_cast<uint16_t>(r.short_big());
  c.param4 = static_cast<uint8_t>(r.ubyte());
  c.param5 = static_cast<uint16_t>(r.short_big());
  c.param6 = static_cast<uint16_t>(r.short_big());
  c.param7 = static_cast<uint8_t>(r.ubyte());
  c.command_flags = static_cast<uint16_t>(r.short_big());
  c.magic_category = r.int_big();
  c.param8 = static_cast<uint16_t>(r.short_big());
  c.param9 = static_cast<uint8_t>(r.ubyte());
  c.param10 = static_cast<uint16_t>(r.short_big());
  c.member_mask = static_cast<uint8_t>(r.ubyte());
  c.order = static_cast<uint8_t>(r.ubyte());
  c.flags = static_cast<uint8_t>(r.ubyte());
}

void fill_passive(TableReader& r, PASSIVEABILITY_DATA& p) {
  r.skip_texts(2);
  p.slot_size = static_cast<uint8_t>(r.ubyte());
  p.stat_mask = static_cast<uint8_t>(r.ubyte());
  p.stat_add = static_cast<uint8_t>(r.ubyte());
  p.stat_rate = static_cast<uint8_t>(r.ubyte());
  p.group = static_cast<uint8_t>(r.ubyte());
  p.rank = static_cast<uint8_t>(r.ubyte());
  p.command = static_cast<uint8_t>(r.ubyte());
  p.magic_level = static_cast<uint16_t>(r.short_big());
  p.equip_kinds = r.int_big();
  p.guard = static_cast<int16_t>(r.short_big());
  p.rule = static_cast<int16_t>(r.short_big());
  p.attr = static_cast<uint8_t>(r.ubyte());
  for (int k = 0; k < 2; ++k) {
    p.effect[k] = static_cast<uint8_t>(r.ubyte());
    p.effect_value[k] = static_cast<uint8_t>(r.ubyte());
  }
  p.menu_order = static_cast<uint8_t>(r.ubyte());
  p.menu_kind = static_cast<uint8_t>(r.ubyte());
}

void fill_fusion(TableReader& r, FUSION_DATA& f) {
  f.magic = static_cast<int16_t>(r.short_big());
  f.rate = static_cast<uint8_t>(r.ubyte());
  for (FUSION_PART& p : f.part) {
    p.kind = static_cast<uint16_t>(r.ubyte());
    p.id = static_cast<int16_t>(r.short_big());
  }
}

// A first byte of 0xFF is a whole absent record, left as allocated; any other
// is the length of the enemy's text.
void fill_enemy(TableReader& r, ENEMY_DATA& e) {
  const uint32_t first = r.ubyte();
  if (first == 0xff) return;
  r.skip(static_cast<int32_t>(first));
  e.param1 = static_cast<uint8_t>(r.ubyte());
  e.param2 = static_cast<uint8_t>(r.ubyte());
  e.param3 = r.int_big();
  e.param4 = r.int_big();
  e.param5 = r.int_big();
  e.param6 = static_cast<uint8_t>(r.ubyte());
  for (uint8_t& b : e.param7) b = static_cast<uint8_t>(r.ubyte());
  e.param8 = static_cast<uint16_t>(r.short_big());
  e.param9 = static_cast<uint8_t>(r.ubyte());
  e.param10 = static_cast<uint16_t>(r.short_big());
  e.param11 = r.int_big();
  e.param12 = r.int_big();
  e.param13[0] = static_cast<uint8_t>(r.ubyte());
  for (int k = 0; k < 3; ++k) {
    e.param13[k + 1] = static_cast<uint8_t>(r.ubyte());
    e.param14[k] = static_cast<uint16_t>(r.short_big());
  }
  e.param15 = static_cast<uint16_t>(r.short_big());
  e.param16 = static_cast<uint8_t>(r.ubyte());
  e.param17 = static_cast<uint8_t>(r.ubyte());
  e.param18 = static_cast<uint16_t>(r.short_big());
  e.param19 = static_cast<uint16_t>(r.short_big());
}

void fill_item(TableReader& r, ITEM_DATA& it) {
  it.kind = static_cast<uint8_t>(r.ubyte());
  it.price = r.int_big();
  it.param1 = static_cast<uint8_t>(r.ubyte());
  it.passive_ability = static_cast<uint8_t>(r.ubyte());
  it.param2 = static_cast<uint16_t>(r.short_big());
  it.param3 = static_cast<uint16_t>(r.short_big());
  it.param4 = static_cast<uint8_t>(r.ubyte());
  it.param5 = static_cast<uint8_t>(r.ubyte());
  it.use_flags = static_cast<uint16_t>(r.short_big());
  it.flag_word2 = static_cast<uint16_t>(r.short_big());
  it.flag_word3 = static_cast<uint16_t>(r.short_big());
  it.equip_flags = static_cast<uint16_t>(r.short_big());
  it.element = static_cast<uint8_t>(r.ubyte());
  it.element_guard[0] = it.element;
  for (int k = 1; k < 4; ++k) it.element_guard[k] = static_cast<uint8_t>(r.ubyte());
  it.flags = static_cast<uint16_t>(r.short_big());
  it.type = static_cast<uint8_t>(r.ubyte());
  it.status = static_cast<uint8_t>(r.ubyte());
  it.attr = r.int24();
  for (uint16_t& p : it.power) p = static_cast<uint16_t>(r.ubyte());
  for (int16_t& s : it.stat_up) s = static_cast<int16_t>(r.sbyte());
  it.effect = static_cast<uint16_t>(r.ubyte());
  it.effect_value = static_cast<uint16_t>(r.ubyte());
  for (uint16_t& p : it.param6) p = static_cast<uint16_t>(r.ubyte());
  it.param7 = static_cast<uint16_t>(r.short_big());
  it.param8 = static_cast<int16_t>(r.sbyte());
  it.equip_jobs = r.int24();
}

// Record i of a table of `count` records, or null.
uint64_t record(uint64_t data, int32_t count, int32_t i, uint64_t size) {
  if (data == 0 || i < 0 || i >= count) return 0;
  return data + static_cast<uint64_t>(i) * size;
}

}  // namespace

// ---- Loaders ---------------------------------------------------------------------------

// The 640 records inside the game object; records from the count on get kind
// 25, so that unused ids never stay in a bag.
GUEST_NAMED(GameClass_LoadItemData, "GameClass::LoadItemData(char*)") {
  TABLE_LOADER("item table");
  int32_t count = 0;
  int32_t read = 0;
  if (r.open(kMasterItems, &count)) {
    for (; read < count && read < kItemCount; ++read) {
      r.skip_texts(2);
      fill_item(r, r.g()->items[read]);
      if (r.overrun()) {
        r.g()->items[read] = ITEM_DATA{};  // cut short by the file's end: unused
        break;
      }
    }
    r.close();
  }
  for (int32_t i = read; i < kItemCount; ++i) r.g()->items[i].kind = 25;
  guest_return_bool(ctx, true);
}

GUEST_NAMED(GameClass_LoadMagicData, "GameClass::LoadMagicData(char*)") {
  TABLE_LOADER("magic table");
  read_table<MGC_DATA>(r, kMasterMagic, &GameClass::magic_count, &GameClass::mgc_table, fill_magic);
  guest_return_bool(ctx, true);
}

GUEST_NAMED(GameClass_LoadJobData, "GameClass::LoadJobData(char*)") {
  TABLE_LOADER("job table");
  read_table<JOB_DATA>(r, kMasterJobs, &GameClass::job_count, &GameClass::job_table, fill_job);
  guest_return_bool(ctx, true);
}

// Also the menu's command lists, one byte and one s32 per command ability,
// left zero.
GUEST_NAMED(GameClass_LoadCommandAbility, "GameClass::LoadCommandAbility(char*)") {
  TABLE_LOADER("command ability table");
  read_table<COMMANDABILITY_DATA>(r, kMasterCommand, &GameClass::command_ability_count,
                                  &GameClass::command_ability_data, fill_command);
  const int32_t count = r.g()->command_ability_count > 0 ? r.g()->command_ability_count : 0;
  const uint64_t flags = r.allocate(count, 1);
  r.g()->command_list_flags = flags;
  const uint64_t ids = r.allocate(count, 4);
  r.g()->command_list_ids = ids;
  guest_return_bool(ctx, true);
}

GUEST_NAMED(GameClass_LoadPassiveAbility, "GameClass::LoadPassiveAbility(char*)") {
  TABLE_LOADER("passive ability table");
  read_table<PASSIVEABILITY_DATA>(r, kMasterPassive, &GameClass::passive_ability_count,
                                  &GameClass::passive_ability_data, fill_passive);
  guest_return_bool(ctx, true);
}

GUEST_NAMED(GameClass_LoadFusionData, "GameClass::LoadFusionData(char*)") {
  TABLE_LOADER("fusion table");
  read_table<FUSION_DATA>(r, kMasterFusions, &GameClass::fusion_count, &GameClass::fusion_data, fill_fusion);
  guest_return_bool(ctx, true);
}

GUEST_NAMED(GameClass_LoadMonsterData, "GameClass::LoadMonsterData(char*)") {
  TABLE_LOADER("enemy table");
  read_table<ENEMY_DATA>(r, kMasterEnemies, &GameClass::enemy_count, &GameClass::enemy_data, fill_enemy);
  guest_return_bool(ctx, true);
}

// ---- Getters ---------------------------------------------------------------------------

// Ids 0..639 (compared unsigned), else null.
GUEST_NAMED(GameClass_GetItemData, "GameClass::GetItemData(int)") {
  const uint64_t game = guest_pointer(ctx, 0);
  const uint32_t i = guest_uint(ctx, 1);
  guest_return_pointer(ctx, i < kItemCount ? game + offsetof(GameClass, items) + i * sizeof(ITEM_DATA) : 0);
}

GUEST_NAMED(GameClass_GetMgcData, "GameClass::GetMgcData(int)") {
  const GameClass* g = game_of(guest_pointer(ctx, 0));
  guest_return_pointer(ctx, record(g->mgc_table, g->magic_count, guest_int(ctx, 1), sizeof(MGC_DATA)));
}

GUEST_NAMED(GameClass_GetJobData, "GameClass::GetJobData(int)") {
  const GameClass* g = game_of(guest_pointer(ctx, 0));
  guest_return_pointer(ctx, record(g->job_table, g->job_count, guest_int(ctx, 1), sizeof(JOB_DATA)));
}

GUEST_NAMED(GameClass_GetCommandAbilityData, "GameClass::GetCommandAbilityData(int)") {
  const GameClass* g = game_of(guest_pointer(ctx, 0));
  guest_return_pointer(
      ctx, record(g->command_ability_data, g->command_ability_count, guest_int(ctx, 1), sizeof(COMMANDABILITY_DATA)));
}

GUEST_NAMED(GameClass_GetPassiveAbilityData, "GameClass::GetPassiveAbilityData(int)") {
  const GameClass* g = game_of(guest_pointer(ctx, 0));
  guest_return_pointer(
      ctx, record(g->passive_ability_data, g->passive_ability_count, guest_int(ctx, 1), sizeof(PASSIVEABILITY_DATA)));
}

GUEST_NAMED(GameClass_GetEnemyData, "GameClass::GetEnemyData(int)") {
  const GameClass* g = game_of(guest_pointer(ctx, 0));
  guest_return_pointer(ctx, record(g->enemy_data, g->enemy_count, guest_int(ctx, 1), sizeof(ENEMY_DATA)));
}

GUEST_NAMED(GameClass_GetFusionData, "GameClass::GetFusionData(int)") {
  const GameClass* g = game_of(guest_pointer(ctx, 0));
  guest_return_pointer(ctx, record(g->fusion_data, g->fusion_count, guest_int(ctx, 1), sizeof(FUSION_DATA)));
}

// The first fusion record, from record 0 up, whose magic is m; null when none.
GUEST_NAMED(GameClass_GetFusionToInvokeMagic, "GameClass::GetFusionToInvokeMagic(int)") {
  const GameClass* g = game_of(guest_pointer(ctx, 0));
  const int32_t m = guest_int(ctx, 1);
  for (int32_t i = 0; i < g->fusion_count && g->fusion_data != 0; ++i) {
    const uint64_t f = g->fusion_data + static_cast<uint64_t>(i) * sizeof(FUSION_DATA);
    if (guest_ptr<FUSION_DATA>(f)->magic == m) {
      guest_return_pointer(ctx, f);
      return;
    }
  }
  guest_return_pointer(ctx, 0);
}

// Map name i for 0 < i < the names' count; otherwise the default text.
GUEST_NAMED(GameClass_GetMapName, "GameClass::GetMapName(int)") {
  const GameClass* g = game_of(guest_pointer(ctx, 0));
  const int32_t i = guest_int(ctx, 1);
  const MyLocalStringArray& names = g->map_names;
  if (i > 0 && i < names.count && names.entries != 0) {
    guest_return_pointer(ctx, guest_read<uint64_t>(names.entries + 8 * static_cast<uint64_t>(i)));
    return;
  }
  guest_return_pointer(ctx, state_role(StateRole::kMapNameDefault));
}

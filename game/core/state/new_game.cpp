// The new game: the playing state reset to the start of the current story
// part (the start data then gives the members).
//
// Bad input (the story-part table is the player's): a start party set or
// item bag outside 0-2 takes set or bag 0, a start member outside 0-23 an
// empty slot, and a field data file of 286 bytes or fewer gives the chara
// animation speed 0.
#include <algorithm>
#include <cstring>

#include "game/core/ctrl/sound_ctrl.guest.h"
#include "game/core/state/items.guest.h"
#include "game/core/state/new_game.guest.h"
#include "game/core/state/party.guest.h"
#include "game/core/state/state_provider.h"
#include "game/core/top/game_class.h"
#include "game/engine/platform/files.guest.h"
#include "game/engine/resource/resource_calls.h"
#include "game/field/field_flags.guest.h"
#include "game/field/field_party.guest.h"
#include "runtime/guest_frame.h"

namespace {

using engine::call_args;

constexpr int32_t kPartySets = 3;
constexpr int32_t kMemoryStart = 10;
constexpr int32_t kFullVolume = 100;
constexpr int32_t kAnimeSpeedByte = 286;  // of the field data file

GameClass* game_of(uint64_t game) { return guest_ptr<GameClass>(game); }
uint64_t field_of(uint64_t game) { return game + offsetof(GameClass, field); }

int32_t within_sets(int32_t n) { return n >= 0 && n < kPartySets ? n : 0; }
int32_t start_member(int32_t id) { return id >= 0 && id < kMemberRecords ? id : -1; }

// The member records the previous start data left.
int32_t counted_members(const GameClass* g) { return std::min(std::max(g->member_count, 0), kMemberRecords); }

// The field's part of the reset: map, flags and variables, the saved
// position (the player chara's layer, cell and direction), the dungeon
// values, the state byte.
void reset_field_start(GuestFrame& frame, GuestContext* ctx, uint64_t game, bool clear_flags) {
  game_of(game)->field.current_map = 0;
  if (clear_flags) call_args(frame, ctx, FieldClass_InitFlagAndVariableOfStart, {field_of(game)});
  FieldChara& player = game_of(game)->field.charas[0];
  player.layer = 0;
  player.cell_x = 0;
  player.cell_y = 0;
  player.mapped_dir = 0;
  call_args(frame, ctx, GameClass_InitDegeonReset, {game});
  game_of(game)->field.state_byte = 0;
}

uint8_t field_data_byte(const GameClass* g, int32_t at) {
  if (g->system_data_source == 0 || g->field_data_size <= at) return 0;
  return guest_read<uint8_t>(g->system_data_source + static_cast<uint64_t>(at));
}

void reset_members_and_settings(GuestFrame& frame, GuestContext* ctx, uint64_t game) {
  GameClass* g = game_of(game);
  g->field.scenario_no = 0;
  for (auto& set : g->party_ids)
    for (int32_t& id : set) id = -1;
  g->player_anime_speed = field_data_byte(g, kAnimeSpeedByte);
  std::memset(g->party_entry, 0, sizeof g->party_entry);
  g->save_flags = 0;
  for (int32_t& m : g->memory) m = kMemoryStart;
  g->global_flags = 0;
  g->story_save_bits = 0;
  std::memset(g->spell_bits, 0, sizeof g->spell_bits);
  std::memset(g->learn_ability_global, 0, sizeof g->learn_ability_global);
  g->job_bits = 0;
  for (int32_t i = 0; i < counted_members(game_of(game)); ++i) {
    call_args(frame, ctx, MEMBER_STATUS_Init, {guest_addr(&game_of(game)->members[i])});
    MEMBER_STATUS& m = game_of(game)->members[i];
    std::memset(m.job_level_max, static_cast<uint8_t>(game_of(game)->start_job_level_max), sizeof m.job_level_max);
  }
  g = game_of(game);
  g->config[0] = kFullVolume;
  g->config[1] = kFullVolume;
  const uint64_t sound = game + offsetof(GameClass, sound_ctrl);
  call_args(frame, ctx, SoundCtrlClass_SetVolume, {sound, uint32_t(kFullVolume)});
  call_args(frame, ctx, SoundCtrlClass_SetVolume, {sound, static_cast<uint32_t>(game_of(game)->config[1])});
  g = game_of(game);
  g->config[2] = 0;
  g->config[3] = 0;
  g->config[4] = 0;
  call_args(frame, ctx, SetFixScreen, {g->config[4] != 0 ? 1u : 0u});
  const uint64_t start = state_role(StateRole::kConfigStart);
  for (int k = 0; k < 4; ++k) game_of(game)->config[5 + k] = guest_read<int32_t>(start + 4u * k);
  game_of(game)->minimap_setting = 1;  // config[9]
}

void reset_bags_and_party(GuestFrame& frame, GuestContext* ctx, uint64_t game) {
  GameClass* g = game_of(game);
  g->bag_sort_order = 0;
  g->party_set = within_sets(g->start_party_set);
  std::memset(g->money, 0, sizeof g->money);
  std::memset(g->item_count, 0, sizeof g->item_count);
  std::memset(g->item_list, 0, sizeof g->item_list);
  g->play_time_ms = 0;
  const int32_t bag = within_sets(g->start_item_bag);
  g->item_bag = bag;
  g->bag_counts = guest_addr(g->item_count[bag]);
  g->bag_order = guest_addr(g->item_list[bag]);
  const int32_t member0 = start_member(g->start_member0);
  call_args(frame, ctx, FieldClass_SetPartyMember, {field_of(game), 0, static_cast<uint32_t>(member0)});
  g = game_of(game);
  g->party_ids[0][0] = member0;
  g->party_ids[1][0] = start_member(g->start_member1);
  g->battle.auto_battle = 0;
  g->menu.menu_change_flags = 0xFFFFFFFFu;
  g->menu.ability_sort_mode = -1;
  g->menu.equip_sort_mode = -1;
  for (int32_t i = 0; i < counted_members(g); ++i) {
    MEMBER_STATUS& m = g->members[i];
    m.battle_command = 0xFFFF;
    m.battle_target = -1;
    std::memset(m.battle_memory, 0xFF, 8);
    std::memset(m.battle_memory + 8, 0x01, 4);
    for (uint16_t& c : m.cursor_memory) c = 0xFFFF;
  }
}

}  // namespace

GUEST_NAMED(GameClass_InitGameData, "GameClass::InitGameData()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  reset_members_and_settings(frame, ctx, ctx->x[19]);
  reset_field_start(frame, ctx, ctx->x[19], true);
  reset_bags_and_party(frame, ctx, ctx->x[19]);
}

GUEST_NAMED(GameClass_InitFieldStartState, "GameClass::InitFieldStartState(bool)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  reset_field_start(frame, ctx, ctx->x[19], (guest_uint(ctx, 1) & 0xff) != 0);
}

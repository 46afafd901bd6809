// Entering a map: the story part made current, the map's entry fetched from
// the story's map data pack and read, the player placed, the chip attribute
// tables built, the event tables built from the map's and the common events,
// every event chara's animation bound and the per-map state of events,
// triggers and menus reset. Beside it, the releases that take the field's
// resources, common events, charas' images and animations down.
//
// Safe forms (map entries and the attribute file are the player's): an
// entry that does not fit its copy (map_entry_fits: map info, layers,
// zones, events and lines) answers false before anything is read, like a
// map missing from the index, with a line in the data failure record; the attribute tables are kept per chip image
// slot (slot 1 alone gets its own, not one read from id -1's block); a start
// direction byte outside CharaDirTable starts the player facing entry 0.
#include <algorithm>
#include <string>

#include "game/battle/battle_buffers.guest.h"
#include "game/core/ctrl/palette_ctrl.guest.h"
#include "game/core/data/message_tables.guest.h"
#include "game/core/data/rom_reader.guest.h"
#include "game/core/data/rom_reader.h"
#include "game/core/data/story_data.guest.h"
#include "game/core/top/app.h"
#include "game/core/top/game_class.h"
#include "game/core/top/game_shims.guest.h"
#include "game/engine/platform/buffers.guest.h"
#include "game/engine/platform/files.guest.h"
#include "game/engine/resource/resource_calls.h"
#include "game/engine/scene/anm_ctrl.guest.h"
#include "game/engine/scene/efc_ctrl.guest.h"
#include "game/field/chara_anime.guest.h"
#include "game/field/event_queries.guest.h"
#include "game/field/event_tables.guest.h"
#include "game/field/field_chara.guest.h"
#include "game/field/field_images.guest.h"
#include "game/field/field_object.guest.h"
#include "game/field/field_party.guest.h"
#include "game/field/field_pending.guest.h"
#include "game/field/field_provider.h"
#include "game/field/field_scene.guest.h"
#include "game/field/field_states.guest.h"
#include "game/field/map_files.guest.h"
#include "game/field/map_files.h"
#include "game/field/map_load.guest.h"
#include "game/field/map_scroll.guest.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"
#include "runtime/guest_hooks.h"

using namespace engine;

namespace {

constexpr int32_t kMapFirst = 137, kMapLast = 139;  // system data words: the story's first and last map
constexpr int32_t kCharas = 64;
constexpr int32_t kHeaderRow = 64;
constexpr int32_t kStackRecords = 10, kRecordWords = 7, kWaitWords = 3;
constexpr int32_t kTriggers = 32;

FieldClass* field_of(uint64_t self) { return guest_ptr<FieldClass>(self); }

uint64_t create_array(GuestFrame& frame, GuestContext* ctx, int32_t size, int32_t rows, int32_t cols) {
  guest_set_word(ctx, 0, static_cast<uint32_t>(size));
  guest_set_word(ctx, 1, static_cast<uint32_t>(rows));
  guest_set_word(ctx, 2, static_cast<uint32_t>(cols));
  frame.call(createArray2D);
  return guest_pointer(ctx, 0);
}

void call_self(GuestFrame& frame, GuestContext* ctx, GuestFn fn) {
  guest_set_pointer(ctx, 0, ctx->x[19]);
  frame.call(fn);
}

// Step 9: a zeroed table of 256 rows of 11 ints per chip image slot in use,
// filled from the attribute file (x19 the field).
void build_chip_tables(GuestFrame& frame, GuestContext* ctx) {
  constexpr uint64_t kFile = 0;
  ctx->x[21] = call_game_malloc(frame, ctx, 2 * 8);
  field_of(ctx->x[19])->chip_table = ctx->x[21];
  for (int32_t slot = 0; slot < 2; ++slot) {
    if (field_of(ctx->x[19])->chip_images[slot].image == -1) continue;
    const uint64_t t = create_array(frame, ctx, 4, kChipRows, kChipInts);
    guest_write<uint64_t>(ctx->x[21] + 8 * static_cast<uint64_t>(slot), t);
  }
  guest_set_pointer(ctx, 0, game_address());
  guest_set_pointer(ctx, 1, field_role(FieldRole::kChipAttributeName));
  frame.call(GameClass_CreateDataBuffer);
  const bytearray file = guest_bytearray_result(ctx);
  guest_write<bytearray>(frame.local(kFile), file);
  if (file.data != 0) data_extent_note(file.data, file.size);
  for (int32_t slot = 0; slot < 2; ++slot) {
    const int32_t id = field_of(ctx->x[19])->chip_images[slot].image;
    if (id == -1) continue;
    guest_set_pointer(ctx, 0, ctx->x[19]);
    guest_set_pointer(ctx, 1, guest_read<bytearray>(frame.local(kFile)).data);
    guest_set_word(ctx, 2, static_cast<uint32_t>(slot));
    guest_set_word(ctx, 3, static_cast<uint32_t>(id));
    frame.call(FieldClass_LoadChipAttribute);
  }
  const uint64_t data = guest_read<bytearray>(frame.local(kFile)).data;
  if (data != 0) {
    data_extent_forget(data);
    call_game_free(frame, ctx, data);
  }
}

// Step 10: the event tables for the map's m events and the common events
// after them (x19 the field, x20 the entry, x22 the event section offset).
void build_event_tables(GuestFrame& frame, GuestContext* ctx, bool resume) {
  const int32_t m = guest_read<uint8_t>(ctx->x[20] + ctx->x[22] + 4);
  call_self(frame, ctx, FieldClass_GetCommonEventCount);
  const int32_t total = arm::add(m, guest_int(ctx, 0));
  ctx->x[23] = static_cast<uint32_t>(total);
  field_of(ctx->x[19])->event_count = m;
  const uint64_t headers = create_array(frame, ctx, 1, total, kHeaderRow);
  field_of(ctx->x[19])->event_headers = headers;
  field_of(ctx->x[19])->event_lines = call_game_malloc(frame, ctx, arm::mul(total, 8));
  field_of(ctx->x[19])->event_line_counts = call_game_malloc(frame, ctx, arm::mul(total, 4));
  field_of(ctx->x[19])->wait_records = create_array(frame, ctx, 4, total, kWaitWords);
  field_of(ctx->x[19])->event_stacks = call_game_malloc(frame, ctx, arm::mul(total, 8));
  for (int32_t i = 0; i < total; ++i) {
    const uint64_t stack = create_array(frame, ctx, 4, kStackRecords, kRecordWords);
    guest_write<uint64_t>(field_of(ctx->x[19])->event_stacks + 8 * static_cast<uint64_t>(i), stack);
  }
  field_of(ctx->x[19])->stack_depths = call_game_malloc(frame, ctx, arm::mul(total, 4));
  const FieldClass* f = field_of(ctx->x[19]);
  for (int32_t k = m; k < total; ++k) {
    const uint64_t c = static_cast<uint64_t>(k - m), i = static_cast<uint64_t>(k);
    guest_write<uint64_t>(f->event_headers + 8 * i, guest_read<uint64_t>(f->common_headers + 8 * c));
    guest_write<uint64_t>(f->event_lines + 8 * i, guest_read<uint64_t>(f->common_lines + 8 * c));
    guest_write<int32_t>(f->event_line_counts + 4 * i, guest_read<int32_t>(f->common_line_counts + 4 * c));
  }
  guest_set_pointer(ctx, 0, ctx->x[19]);
  guest_set_pointer(ctx, 1, ctx->x[20]);
  guest_set_word(ctx, 2, static_cast<uint32_t>(ctx->x[22] + 5));
  guest_set_pointer(ctx, 3, f->event_headers);
  guest_set_pointer(ctx, 4, f->event_lines);
  guest_set_pointer(ctx, 5, f->event_line_counts);
  guest_set_word(ctx, 6, static_cast<uint32_t>(m));
  frame.call(FieldClass_LoadEventData);
  for (int32_t i = 0; i < m; ++i) {
    guest_set_pointer(ctx, 0, ctx->x[19]);
    guest_set_word(ctx, 1, static_cast<uint32_t>(i));
    guest_set_word(ctx, 2, resume ? 1 : 0);
    frame.call(FieldClass_InitEventData);
  }
}

// Steps 2-5: false for a map outside the story's range (nothing changed), a
// map not in the index or an entry that does not fit its copy.
bool fetch_entry(GuestFrame& frame, GuestContext* ctx, int32_t map) {
  const uint64_t system = field_of(ctx->x[19])->system_data;
  auto word = [&](int32_t at) {
    guest_set_pointer(ctx, 0, system);
    guest_set_word(ctx, 1, static_cast<uint32_t>(at));
    frame.call(GetBuffToWord);
    return guest_int(ctx, 0);
  };
  const int32_t first = word(kMapFirst), last = word(kMapLast);
  if (map < first || map > last) return false;
  GameClass* g = game_object();
  if (field_of(ctx->x[19])->scenario_no != g->story_loaded_no) {
    g->story_no = field_of(ctx->x[19])->scenario_no;
    guest_set_pointer(ctx, 0, game_address());
    frame.call(GameClass_LoadStoryGameData);
  }
  g = game_object();
  g->story_reached = std::max(g->story_reached, std::max(g->story_no, g->story_loaded_no));
  field_of(ctx->x[19])->current_map = map;
  guest_set_pointer(ctx, 0, game_address());
  guest_set_word(ctx, 1, static_cast<uint32_t>(map));
  frame.call(GameClass_ReadBuffPackAndHeaderMap);
  ctx->x[20] = guest_pointer(ctx, 0);
  if (ctx->x[20] == 0) return false;
  uint64_t begin = 0, end = 0;
  if (data_extent_of(ctx->x[20], &begin, &end) &&
      !map_entry_fits(guest_ptr<const uint8_t>(ctx->x[20]), static_cast<int64_t>(end - ctx->x[20]))) {
    const std::string line = "map " + std::to_string(map) + ": its entry does not fit its data, not entered";
    data_failure_record(line.c_str());
    return false;
  }
  return true;
}

}  // namespace

// Enters a map at (layer, x, y, direction), layer -1 at the map's own
// start; with resume the charas stay as the suspend data restored them.
GUEST_FUNCTION(FieldClass_LoadMap, 0x3b1bd4, "FieldClass::LoadMap(int, int, int, int, int, bool)") {
  HOOK_OBSERVE(ctx, interp_hook, kOffset);
  HOOK_OBSERVE(ctx, script_trace_hook, kOffset);
  GuestFrame frame(ctx, kOffset, 96, GuestSaves{}.x(19, 20, 21, 22, 23, 24, 25, 26));
  ctx->x[19] = guest_pointer(ctx, 0);
  const int32_t map = guest_int(ctx, 1);
  int32_t layer = guest_int(ctx, 2), x = guest_int(ctx, 3), y = guest_int(ctx, 4), dir = guest_int(ctx, 5);
  const bool resume = (guest_uint(ctx, 6) & 0xFF) != 0;
  ctx->x[24] = resume ? 1 : 0;
  if (!fetch_entry(frame, ctx, map)) return guest_return_bool(ctx, false);
  // Step 6: the event section offset, then the map info.
  guest_set_pointer(ctx, 0, game_address());
  guest_set_pointer(ctx, 1, ctx->x[20]);
  guest_set_word(ctx, 2, 0);
  frame.call(GameClass_SetRomRead);
  guest_set_pointer(ctx, 0, game_address());
  frame.call(GameClass_RomReadIntBig);
  ctx->x[22] = guest_uint(ctx, 0);
  guest_set_pointer(ctx, 0, ctx->x[19]);
  guest_set_pointer(ctx, 1, ctx->x[20] + 4);
  guest_set_word(ctx, 2, 0);
  frame.call(FieldClass_LoadMapInfo);
  // Step 7.
  if (ctx->x[24] == 0) {
    FieldClass* f = field_of(ctx->x[19]);
    f->map_name_flag = f->map_name_default;
    f->map_param1[0] = f->map_param1[1];
    f->map_param2[0] = f->map_param2[1];
    f->map_param7[0] = f->map_param7[1];
    call_self(frame, ctx, FieldClass_InitChara);
    if (layer == -1) {
      const FieldClass* g = field_of(ctx->x[19]);
      layer = g->default_start[0];
      x = g->default_start[1];
      y = g->default_start[2];
      dir = g->default_start[3];
      if (dir >= kCharaDirEntries) dir = 0;  // the map's byte indexes CharaDirTable
    }
    guest_set_pointer(ctx, 0, ctx->x[19]);
    guest_set_word(ctx, 1, static_cast<uint32_t>(layer));
    guest_set_word(ctx, 2, static_cast<uint32_t>(x));
    guest_set_word(ctx, 3, static_cast<uint32_t>(y));
    guest_set_word(ctx, 4, static_cast<uint32_t>(dir));
    frame.call(FieldClass_InitPlayer);
    FieldClass* g = field_of(ctx->x[19]);
    g->look_index = guest_read<FieldChara>(g->player_chara).slot;
  }
  call_self(frame, ctx, FieldClass_InitScroll);
  build_chip_tables(frame, ctx);
  build_event_tables(frame, ctx, ctx->x[24] != 0);
  guest_set_pointer(ctx, 0, game_address());
  frame.call(GameClass_GetControlMemberPos);
  guest_set_word(ctx, 1, guest_uint(ctx, 0));
  guest_set_pointer(ctx, 0, ctx->x[19]);
  frame.call(FieldClass_SetControlMember);
  // Step 12: every event chara's animation.
  for (ctx->x[25] = 0; ctx->x[25] < kCharas; ++ctx->x[25]) {
    FieldChara& c = field_of(ctx->x[19])->charas[ctx->x[25]];
    if (c.event_id == -1) continue;
    guest_set_pointer(ctx, 0, ctx->x[19]);
    guest_set_pointer(ctx, 1, guest_addr(&c));
    frame.call(FieldClass_SetCharaAnimeControl);
  }
  call_self(frame, ctx, FieldClass_ResetPaletteChangeAll);
  call_self(frame, ctx, FieldClass_InitWaitInfo);
  FieldClass* f = field_of(ctx->x[19]);
  for (FieldTrigger& t : f->triggers) t = FieldTrigger{};
  f->trigger_count = 0;
  static_assert(sizeof(f->triggers) / sizeof(f->triggers[0]) == kTriggers);
  call_self(frame, ctx, FieldClass_InitEventInfo);
  call_self(frame, ctx, FieldClass_InitEventObserveTarget);
  f = field_of(ctx->x[19]);
  f->control_steps = 0;
  f->run_counter[0] = 0;
  f->run_counter[1] = 0;
  f->suspend_saved = 0;
  guest_return_bool(ctx, true);
}

// ---- Releases ---------------------------------------------------------------------------

GUEST_NAMED(FieldClass_InitShadowAnime, "FieldClass::InitShadowAnime()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  for (ctx->x[20] = 0; ctx->x[20] <= kCharas; ++ctx->x[20]) {
    FieldClass* f = field_of(ctx->x[19]);
    guest_set_pointer(ctx, 0,
                      ctx->x[20] < kCharas ? guest_addr(&f->shadow_anime[ctx->x[20]]) : guest_addr(&f->shadow_extra));
    frame.call(KelAnmCtrl_Initialize);
  }
}

GUEST_NAMED(FieldClass_ReleaseCharaAnime, "FieldClass::ReleaseCharaAnime()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  for (ctx->x[20] = 0; ctx->x[20] < kCharas; ++ctx->x[20]) {
    guest_set_pointer(ctx, 0, guest_addr(&field_of(ctx->x[19])->chara_anime[ctx->x[20]]));
    frame.call(KelAnmCtrl_Release);
  }
}

// The shared animation controls and effect controls that LoadResource made.
GUEST_NAMED(FieldClass_ReleaseResource, "FieldClass::ReleaseResource()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  for (ctx->x[20] = 0; static_cast<int64_t>(ctx->x[20]) < field_of(ctx->x[19])->shared_anime_count; ++ctx->x[20]) {
    guest_set_pointer(ctx, 0, field_of(ctx->x[19])->shared_anime + sizeof(KelAnmCtrl) * ctx->x[20]);
    frame.call(KelAnmCtrl_Release);
  }
  if (field_of(ctx->x[19])->shared_anime != 0) call_game_free(frame, ctx, field_of(ctx->x[19])->shared_anime);
  field_of(ctx->x[19])->shared_anime = 0;
  field_of(ctx->x[19])->shared_anime_count = 0;
  for (ctx->x[20] = 0; static_cast<int64_t>(ctx->x[20]) < field_of(ctx->x[19])->shared_effect_count; ++ctx->x[20]) {
    const uint64_t at = field_of(ctx->x[19])->shared_effects + 8 * ctx->x[20];
    const uint64_t c = guest_read<uint64_t>(at);
    if (c == 0) continue;
    guest_set_pointer(ctx, 0, c);
    frame.call(KelEfcCtrl_Release);
    call_game_free(frame, ctx, c);
    guest_write<uint64_t>(field_of(ctx->x[19])->shared_effects + 8 * ctx->x[20], 0);
  }
  if (field_of(ctx->x[19])->shared_effects != 0) call_game_free(frame, ctx, field_of(ctx->x[19])->shared_effects);
  field_of(ctx->x[19])->shared_effects = 0;
  field_of(ctx->x[19])->shared_effect_count = 0;
}

// Each common event's line table and header, then the three tables.
GUEST_NAMED(FieldClass_ReleaseCommonEvent, "FieldClass::ReleaseCommonEvent()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  auto free_slot = [&](uint64_t at) {
    const uint64_t p = guest_read<uint64_t>(at);
    if (p == 0) return;
    call_game_free(frame, ctx, p);
    guest_write<uint64_t>(at, 0);
  };
  for (ctx->x[20] = 0; static_cast<int64_t>(ctx->x[20]) < field_of(ctx->x[19])->common_event_count; ++ctx->x[20]) {
    if (field_of(ctx->x[19])->common_lines != 0) free_slot(field_of(ctx->x[19])->common_lines + 8 * ctx->x[20]);
    if (field_of(ctx->x[19])->common_headers != 0) free_slot(field_of(ctx->x[19])->common_headers + 8 * ctx->x[20]);
  }
  free_slot(ctx->x[19] + offsetof(FieldClass, common_line_counts));
  free_slot(ctx->x[19] + offsetof(FieldClass, common_lines));
  free_slot(ctx->x[19] + offsetof(FieldClass, common_headers));
  field_of(ctx->x[19])->common_event_count = 0;
}

GUEST_NAMED(FieldClass_ReleaseAll, "FieldClass::ReleaseAll()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  for (GuestFn step : {FieldClass_ReleaseProcess, FieldClass_ReleaseEffect, FieldClass_FieldImageDispose,
                       FieldClass_ReleaseResource, FieldClass_InitShadowAnime, FieldClass_ReleaseCommonEvent})
    call_self(frame, ctx, step);
}

// The message window's line buffers, their list and the text buffer, then
// the window's state reset.
GUEST_NAMED(FieldClass_ReleaseMessageInfo, "FieldClass::ReleaseMessageInfo()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  if (field_of(ctx->x[19])->message.lines != 0) {
    for (ctx->x[20] = 0; static_cast<int64_t>(ctx->x[20]) < field_of(ctx->x[19])->message.line_count; ++ctx->x[20]) {
      const uint64_t at = field_of(ctx->x[19])->message.lines + 8 * ctx->x[20];
      const uint64_t p = guest_read<uint64_t>(at);
      if (p == 0) continue;
      call_game_free(frame, ctx, p);
      guest_write<uint64_t>(field_of(ctx->x[19])->message.lines + 8 * ctx->x[20], 0);
    }
    call_game_free(frame, ctx, field_of(ctx->x[19])->message.lines);
    field_of(ctx->x[19])->message.lines = 0;
  }
  if (field_of(ctx->x[19])->message.name != 0) {
    call_game_free(frame, ctx, field_of(ctx->x[19])->message.name);
    field_of(ctx->x[19])->message.name = 0;
  }
  call_self(frame, ctx, FieldClass_InitMessageInfo);
}

// Every chara's image let go: the 64 chara images and the resource images
// still referenced.
GUEST_NAMED(FieldClass_ReleaseCharaImages, "FieldClass::ReleaseCharaImages()") {
  constexpr int32_t kCharaTexture = 44, kResourceTexture = 111;
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  call_self(frame, ctx, FieldClass_ReleaseProcess);
  for (ctx->x[20] = 0; ctx->x[20] < kCharas; ++ctx->x[20]) {
    guest_set_pointer(ctx, 0, game_address() + offsetof(GameClass, palette_ctrl));
    guest_set_word(ctx, 1, static_cast<uint32_t>(kCharaTexture + static_cast<int32_t>(ctx->x[20])));
    frame.call(PaletteCtrlClass_DisposeImage);
    FieldClass* f = field_of(ctx->x[19]);
    f->chara_images[ctx->x[20]].image = -1;
    f->charas[ctx->x[20]].image_slot = -1;
    f->charas[ctx->x[20]].flags &= ~kCharaFlagImageDirty;
  }
  for (ctx->x[20] = 0; ctx->x[20] < 16; ++ctx->x[20]) {
    if (field_of(ctx->x[19])->resource_slots[ctx->x[20]].loaded <= 0) continue;
    guest_set_pointer(ctx, 0, game_address() + offsetof(GameClass, palette_ctrl));
    guest_set_word(ctx, 1, static_cast<uint32_t>(kResourceTexture + static_cast<int32_t>(ctx->x[20])));
    frame.call(PaletteCtrlClass_DisposeImage);
    field_of(ctx->x[19])->resource_slots[ctx->x[20]].loaded = 0;
  }
}

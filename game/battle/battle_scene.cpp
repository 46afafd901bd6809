// The battle scene's life cycle: the scene's set-up (battler records,
// queues, effect work, the battle script and the touch widgets), its tear
// down, the small clears and the battle script's buffer, and the end of a
// battle (the party's state written back, the battle's images and memory
// released, the next game mode asked for).
//
// Bad input: the battle-script file's table, entry and word offsets are
// checked in 64 bits against the loaded buffer (outside: no such entry);
// the cancel button's caption is read inside the system message table.
#include <cstring>

#include "game/battle/battle_class.h"
#include "game/battle/battle_scene.guest.h"
#include "game/battle/battlers.h"
#include "game/battle/command_menu.h"
#include "game/battle/effect_work.guest.h"
#include "game/core/ctrl/palette_ctrl.guest.h"
#include "game/core/ctrl/sound_ctrl.guest.h"
#include "game/core/data/message_tables.guest.h"
#include "game/core/data/message_tables.h"
#include "game/core/state/btlact.guest.h"
#include "game/core/state/member_status.h"
#include "game/core/top/app.guest.h"
#include "game/core/top/app.h"
#include "game/core/top/game_class.h"
#include "game/core/top/game_step.guest.h"
#include "game/core/top/game_strings.guest.h"
#include "game/engine/platform/bytearray.h"
#include "game/engine/platform/libc_calls.h"
#include "game/engine/resource/resource_calls.h"
#include "game/engine/scene/anm_ctrl.guest.h"
#include "game/ui/item_list_control.guest.h"
#include "game/ui/list_control.guest.h"
#include "game/ui/menu_button.guest.h"
#include "game/ui/menu_item.guest.h"
#include "game/ui/menu_item.h"
#include "game/ui/menu_widget.guest.h"
#include "game/ui/ui_calls.h"
#include "game/ui/ui_provider.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"
#include "runtime/guest_hooks.h"

using namespace engine;

namespace {

constexpr uint32_t kDownOrStone = 0xC0;  // status word 1: KO, stone
constexpr uint32_t kAfterBattleRecovery = 0x100;
constexpr uint32_t kKeptConditions = 0x20FF;
constexpr int32_t kFirstBattleTexture = 12;
constexpr int32_t kTextureSlots = 512;
constexpr int32_t kBattleMemoryList = 5;

BattleClass* battle_of(uint64_t p) { return guest_ptr<BattleClass>(p); }
uint64_t w32(int32_t v) { return static_cast<uint32_t>(v); }

constexpr int32_t kSideButtons = 4, kCommandMenus = 6;
constexpr int32_t kSideListId = 100, kCancelId = 200;
constexpr int32_t kCancelCaption = 502;  // entry of the system message table, unparsed
constexpr int32_t kKeepLastCommand = 8;  // configuration: 1 keeps each member's last command
constexpr int32_t kSlotKindCounted = 4;  // a slot of this kind also clears its counter

uint64_t script_buffer(uint64_t game) { return game + offsetof(GameClass, battle_script_buffer); }

// The side list's buttons: kind 2, id 100, value, caption (a system message,
// or none), rectangle; whether it is a switch.
struct SideButton {
  int32_t value, message, x, y, w, h;
  bool toggles;
};
constexpr SideButton kSide[kSideButtons] = {
    {8, -1, 2, 2, 54, 105, false},     // slide tab
    {-1, 471, 56, 2, 101, 35, true},   // auto battle
    {-1, 469, 56, 37, 101, 35, true},  // pause
    {-1, 470, 56, 72, 101, 35, true},  // escape
};

// An array of objects made with new[]: the element count in the 8 bytes in
// front of the first, as the game's C++ runtime keeps it.
uint64_t new_object_array(GuestFrame& frame, GuestContext* ctx, uint64_t size, int32_t n) {
  const uint64_t p = call_new_array(frame, ctx, 8 + size * static_cast<uint64_t>(n));
  guest_write<uint64_t>(p, static_cast<uint64_t>(n));
  return p + 8;
}
void delete_object_array(GuestFrame& frame, GuestContext* ctx, uint64_t first) {
  call_delete_array(frame, ctx, first - 8);
}

// A list control made as its class's constructor makes it: the MenuItem
// part, the class's table, then its own initialisation through item slot 2.
uint64_t construct_list(GuestFrame& frame, GuestContext* ctx, uint64_t at, uint64_t size, UiVtable table) {
  call_memset(frame, ctx, at, 0, size);
  call_args(frame, ctx, MenuItem_ctor, {at});
  ui::item(at)->vtable = ui_vtable(table);
  ui::call_slot(frame, ctx, at, kSlotInitialize);
  return at;
}

using command_menu::new_button;

// The side list with its four buttons, the cancel button, the six command
// lists and the six command widgets (x19 the battle).
void make_widgets(GuestFrame& frame, GuestContext* ctx) {
  ctx->x[20] = call_new(frame, ctx, sizeof(MenuWidget));
  call_args(frame, ctx, MenuWidget_ctor, {ctx->x[20]});
  call_args(frame, ctx, MenuWidget_Initialize, {ctx->x[20]});
  battle_of(ctx->x[19])->widget = ctx->x[20];

  ctx->x[20] = call_new(frame, ctx, sizeof(JobsMenuItemListControl));
  construct_list(frame, ctx, ctx->x[20], sizeof(JobsMenuItemListControl), UiVtable::kJobsMenuItemListControl);
  ui::item(ctx->x[20])->id = kSideListId;
  battle_of(ctx->x[19])->side_list = ctx->x[20];
  call_args(frame, ctx, JobsMenuItemListControl_Create, {ctx->x[20], kSideButtons});
  call_args(frame, ctx, JobsMenuItemListControl_SetSize, {ctx->x[20], 586, 275, 160, 109});
  JobsMenuItemListControl* l = ui::item_list(ctx->x[20]);
  l->drag_decides = 1;
  l->drag_decide_distance = 24.0f;
  l->drag_decide_value = -100;
  l->deactivate_on_touch = 1;
  for (ctx->x[21] = 0; ctx->x[21] < kSideButtons; ++ctx->x[21]) {
    const SideButton& s = kSide[ctx->x[21]];
    const uint64_t caption =
        s.message < 0 ? 0 : call_args(frame, ctx, GameClass_GetSystemMessage, {game_address(), w32(s.message)});
    const uint64_t b = new_button(frame, ctx, 2, kSideListId, s.value, caption, s.x, s.y, s.w, s.h);
    MenuItem* m = ui::item(b);
    m->enabled = 1;
    if (s.toggles) m->toggles = 1;
    guest_write<uint64_t>(ui::item_list(battle_of(ctx->x[19])->side_list)->items + 8 * ctx->x[21], b);
  }
  BattleClass* bc = battle_of(ctx->x[19]);
  ui::item(guest_read<uint64_t>(ui::item_list(bc->side_list)->items + 8))->toggled = bc->auto_battle;
  call_args(frame, ctx, MenuWidget_AddItem, {bc->widget, bc->side_list});

  const uint64_t caption = table_string(game_object()->system_messages, kCancelCaption);
  ctx->x[20] = new_button(frame, ctx, 3, kCancelId, -1, caption, 498, 8, 140, 40);
  JobsMenuButton* cancel = guest_ptr<JobsMenuButton>(ctx->x[20]);
  cancel->blink = 1;
  ui::item(ctx->x[20])->enabled = 0;
  ui::item(ctx->x[20])->visible = 0;
  cancel->window_alpha = 160;
  battle_of(ctx->x[19])->auto_cancel = ctx->x[20];
  call_args(frame, ctx, MenuWidget_AddItem, {battle_of(ctx->x[19])->widget, ctx->x[20]});

  ctx->x[20] = new_object_array(frame, ctx, sizeof(JobsMenuListControl), kCommandMenus);
  battle_of(ctx->x[19])->command_lists = ctx->x[20];
  for (ctx->x[21] = 0; ctx->x[21] < kCommandMenus; ++ctx->x[21]) {
    const uint64_t list = battle_of(ctx->x[19])->command_lists + sizeof(JobsMenuListControl) * ctx->x[21];
    construct_list(frame, ctx, list, sizeof(JobsMenuListControl), UiVtable::kJobsMenuListControl);
    ui::item(list)->persistent = 1;
  }
  ctx->x[20] = new_object_array(frame, ctx, sizeof(MenuWidget), kCommandMenus);
  battle_of(ctx->x[19])->menu_widgets = ctx->x[20];
  for (ctx->x[21] = 0; ctx->x[21] < kCommandMenus; ++ctx->x[21]) {
    const uint64_t w = battle_of(ctx->x[19])->menu_widgets + sizeof(MenuWidget) * ctx->x[21];
    call_args(frame, ctx, MenuWidget_ctor, {w});
    call_args(frame, ctx, MenuWidget_Initialize, {w});
  }
}

// The members' remembered commands and slot values reset for a new battle.
void reset_members() {
  GameClass* g = game_object();
  const bool keep = g->config[kKeepLastCommand] == 1;
  for (int32_t i = 0; i < g->member_count && i < kMemberRecords; ++i) {
    MEMBER_STATUS& m = g->members[i];
    if (!keep) {
      m.battle_command = 0xFFFF;
      m.battle_target = -1;
    }
    for (int j = 0; j < 4; ++j) {
      const uint16_t kind = m.cursor_memory[j];  // kinds, values, counters: 4 u16 each
      if (kind == 0) continue;
      m.cursor_memory[4 + j] = 0xFFFF;
      if (kind == kSlotKindCounted) m.cursor_memory[8 + j] = 0;
    }
  }
}

// The fields a new scene starts from (x19 the battle).
void reset_fields(BattleClass* b) {
  b->bg_fade = 0;
  for (int32_t& id : b->acting) id = -1;
  b->bottom_active = 0;
  b->bottom_paged = 1;
  std::memset(reinterpret_cast<uint8_t*>(b) + 80, 0, 352 - 80);
  b->script_flags[0] = 1;
  b->script_flags[1] = 0;
  b->bottom_lines = 0;
  b->command_input = 1;
  b->menu_open = 0;
  b->idle_request = 0;
  std::memset(b->action_flags + 2, 0, 4);
  b->menu_next_allowed = 1;
  b->action_sequence = -1;
  b->action_start_word = 0;
  b->phase = 0;
  b->next_phase = 0;
  b->tap_wait = 0;
  b->target_select = 0;
  b->script_flags[2] = 0;
  b->top_message_shown = 0;
  b->bottom_line_count = 0;
  b->action_flags[0] = 0;
  b->magic_damage_word = 0;
  b->attack_effect_flag = 0;
}

bool standing(const BTLACT& a) { return (a.status[0] & kDownOrStone) == 0; }

// The after-battle recovery of `max` by `percent`: at least 1 while the
// percentage is positive.
int32_t recovery(int32_t max, int32_t percent) {
  if (percent <= 0) return 0;
  const int32_t v = arm::div(arm::mul(max, percent), 100);
  return v < 1 ? 1 : v;
}

void write_back_party(BattleClass* b) {
  const int32_t n = battlers::party_slots();
  if (n <= 0) return;
  int32_t hp_share = 0, mp_share = 0;
  for (int32_t i = 0; i < n; ++i) {
    const BTLACT& a = b->act[i];
    if (a.in_use == 0 || !standing(a)) continue;
    const MEMBER_STATUS* m = guest_ptr<MEMBER_STATUS>(a.member);
    hp_share = arm::add(hp_share, m->effect[17]);
    mp_share = arm::add(mp_share, m->effect[18]);
  }
  const bool recover = (b->state_flags & kAfterBattleRecovery) != 0;
  for (int32_t i = 0; i < n; ++i) {
    BTLACT& a = b->act[i];
    if (a.in_use == 0) continue;
    MEMBER_STATUS* m = guest_ptr<MEMBER_STATUS>(a.member);
    m->hp = a.hp;
    m->mp = a.mp;
    if (standing(a) && recover) {
      m->hp = arm::add(m->hp, recovery(a.max_hp, arm::add(m->effect[15], hp_share)));
      m->mp = arm::add(m->mp, recovery(a.max_mp, arm::add(m->effect[16], mp_share)));
    }
    if (m->hp > m->max_hp) m->hp = m->max_hp;
    if (m->mp > m->max_mp) m->mp = m->max_mp;
    if ((a.status[0] & 2) != 0) a.status[0] = (a.status[0] & ~3u) | 1;
    m->model_override = 0;
    m->condition = a.status[0] & kKeptConditions;
  }
}

}  // namespace

GUEST_FUNCTION(BattleClass_ClearAttackTargets, 0x382da0, "BattleClass::ClearAttackTargets()") {
  BattleClass* b = battle_of(guest_pointer(ctx, 0));
  std::memset(reinterpret_cast<uint8_t*>(b) + 32412, 0, 32520 - 32412);
}

GUEST_FUNCTION(BattleClass_ClearMagicTargets, 0x382dc0, "BattleClass::ClearMagicTargets()") {
  BattleClass* b = battle_of(guest_pointer(ctx, 0));
  std::memset(reinterpret_cast<uint8_t*>(b) + 32520, 0, 32632 - 32520);
}

GUEST_FUNCTION(BattleClass_ClearSubstituteTargets, 0x382dec, "BattleClass::ClearSubstituteTargets()") {
  BattleClass* b = battle_of(guest_pointer(ctx, 0));
  std::memset(reinterpret_cast<uint8_t*>(b) + 32632, 0, 32744 - 32632);
}

// The battle-script file loaded; only when it loads are the script contexts
// (all bytes 0xFF but the s32 at +24, 255), variables and work reset.
// Without the file no context runs: the running index becomes -1 (a stale
// index would have the schedule wait for a context that never ends) and
// the contexts and variables stay as they were.
GUEST_FUNCTION(BattleClass_LoadBattleScript, 0x382fac, "BattleClass::LoadBattleScript()") {
  GuestFrame frame(ctx, kOffset, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  const bool loaded = (call_args(frame, ctx, BufferControl_Load, {script_buffer(game_address())}) & 0xFF) != 0;
  battle_of(ctx->x[19])->script_context = -1;
  if (loaded) {
    BattleClass* b = battle_of(ctx->x[19]);
    for (int32_t k = 0; k < kScriptContexts; ++k) {
      std::memset(&b->script_contexts[k], 0xFF, sizeof b->script_contexts[k]);
      b->script_contexts[k].opcode = 255;
    }
    std::memset(b->battle_script_flags, 0, sizeof b->battle_script_flags);
    std::memset(b->script_variables, 0, sizeof b->script_variables);
    std::memset(b->script_work, 0, sizeof b->script_work);
  }
  guest_return_bool(ctx, loaded);
}

GUEST_FUNCTION(BattleClass_ClearActingTable, 0x38304c, "BattleClass::ClearActingTable()") {
  BattleClass* b = battle_of(guest_pointer(ctx, 0));
  b->action_start_word = 0;
  for (int32_t& id : b->acting) id = -1;
}

GUEST_FUNCTION(BattleClass_InitShake, 0x383074, "BattleClass::InitShake(int*)") {
  std::memset(guest_ptr<int32_t>(guest_pointer(ctx, 1)), 0, 7 * sizeof(int32_t));
}

// Whether word w of entry e of the script table a is 0 or more: the table's
// offset a little-endian s32 in the header, the entry's a big-endian u32 in
// the table, the word a big-endian s16 of the entry. Every place is checked
// against the loaded data; one outside it (or no data) is false.
GUEST_FUNCTION(BattleClass_IsBattleScriptEnabled, 0x383084, "BattleClass::IsBattleScriptEnabled(int, int, int)") {
  GuestFrame frame(ctx, kOffset, 48, GuestSaves{}.x(19, 20, 21));
  ctx->x[19] = guest_uint(ctx, 1);
  ctx->x[20] = guest_uint(ctx, 2);
  ctx->x[21] = guest_uint(ctx, 3);
  const int64_t e = static_cast<int32_t>(ctx->x[21]);
  if (e == -1) {
    guest_return_bool(ctx, false);
    return;
  }
  call_args(frame, ctx, BufferControl_Get, {script_buffer(game_address())});
  const bytearray data = guest_bytearray_result(ctx);
  const int64_t size = data.size;
  auto inside = [size](int64_t at, int64_t n) { return at >= 0 && at <= size - n; };
  const int64_t a = static_cast<int32_t>(ctx->x[19]), w = static_cast<int32_t>(ctx->x[20]);
  bool enabled = false;
  const int64_t table_at = 4 + 4 * a;
  if (data.data != 0 && inside(table_at, 4)) {
    const int64_t t = guest_read<int32_t>(data.data + static_cast<uint64_t>(table_at));
    const int64_t entry_at = t + 4 * e;
    if (inside(entry_at, 4)) {
      const int64_t v = __builtin_bswap32(guest_read<uint32_t>(data.data + static_cast<uint64_t>(entry_at)));
      const int64_t word_at = t + v + 2 * w;
      if (inside(word_at, 2))
        enabled = static_cast<int16_t>(
                      __builtin_bswap16(guest_read<uint16_t>(data.data + static_cast<uint64_t>(word_at)))) >= 0;
    }
  }
  guest_return_bool(ctx, enabled);
}

// Every line below the count freed and cleared, then the line array.
GUEST_FUNCTION(BattleClass_ReleaseBottomMessage, 0x383310, "BattleClass::ReleaseBottomMessage()") {
  GuestFrame frame(ctx, kOffset, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  for (ctx->x[20] = 0; static_cast<int32_t>(ctx->x[20]) < battle_of(ctx->x[19])->bottom_line_count; ++ctx->x[20]) {
    const uint64_t lines = battle_of(ctx->x[19])->bottom_lines;
    if (lines != 0) call_game_free_at(frame, ctx, lines + 8 * ctx->x[20]);
  }
  call_game_free_at(frame, ctx, ctx->x[19] + offsetof(BattleClass, bottom_lines));
  battle_of(ctx->x[19])->bottom_line_count = 0;
  battle_of(ctx->x[19])->bottom_first = 0;
}

GUEST_FUNCTION(BattleClass_ReleaseBattleScript, 0x3835a4, "BattleClass::ReleaseBattleScript()") {
  GuestFrame frame(ctx, kOffset, 16);
  call_args(frame, ctx, BufferControl_Release, {script_buffer(game_address())});
}

GUEST_FUNCTION(BattleClass_BattleSceneInit, 0x382470, "BattleClass::BattleSceneInit()") {
  HOOK_ENTRY(ctx, enh_layout_hook, kOffset);
  GuestFrame frame(ctx, kOffset, 48, GuestSaves{}.x(19, 20, 21));
  ctx->x[19] = guest_pointer(ctx, 0);
  call_args(frame, ctx, App_setMemoryListType, {app_address(), kBattleMemoryList});
  BattleClass* b = battle_of(ctx->x[19]);
  b->acting_count = 0;
  b->menu_queue_head = b->menu_queue_tail = 0;
  b->end_mode = game_object()->battle_return_scene;
  b->action_queue_head = b->action_queue_tail = 0;
  for (ctx->x[20] = 0; ctx->x[20] < static_cast<uint64_t>(kBattlers); ++ctx->x[20]) {
    call_args(frame, ctx, BTLACT_Init, {battlers::battler_addr(ctx->x[19], static_cast<int32_t>(ctx->x[20]))});
    b = battle_of(ctx->x[19]);
    b->act[ctx->x[20]].id = static_cast<int32_t>(ctx->x[20]);
    b->menu_queue[ctx->x[20]] = 0;
    b->action_queue[ctx->x[20]] = 0;
    b->queue_copy[ctx->x[20]] = 0;
  }
  b->script_target_count = 0;
  const int32_t n = battlers::party_slots();
  if (n > 0) std::memset(b->script_targets, 0, 8 * static_cast<size_t>(n));
  uint8_t* raw = reinterpret_cast<uint8_t*>(b);
  std::memset(raw + 32640, 0, 32744 - 32640);
  std::memset(raw + 40, 0, 56 - 40);
  b->boss_dead_work = 0;
  std::memset(raw + 32412, 0, 32524 - 32412);
  std::memset(raw + 32528, 0, 32636 - 32528);
  call_args(frame, ctx, BattleClass_InitEffectWork, {ctx->x[19], 35});
  b = battle_of(ctx->x[19]);
  b->command_count = 0;
  for (int32_t& id : b->command_ids) id = -1;
  std::memset(b->command_usable, 0, sizeof b->command_usable);
  std::memset(b->command_work_ff, 0xFF, sizeof b->command_work_ff);
  std::memset(b->command_work_zero, 0, sizeof b->command_work_zero);
  call_args(frame, ctx, BattleClass_LoadBattleScript, {ctx->x[19]});
  reset_fields(battle_of(ctx->x[19]));
  reset_members();
  if (battle_of(ctx->x[19])->script_entry > 0 &&
      (call_args(frame, ctx, BattleClass_IsBattleScriptEnabled,
                 {ctx->x[19], 0, 4, w32(battle_of(ctx->x[19])->script_entry)}) &
       0xFF) == 0)
    battle_of(ctx->x[19])->script_entry = 0;
  make_widgets(frame, ctx);
  b = battle_of(ctx->x[19]);
  b->touch_byte4 = b->touch_byte6 = 0;
  b->tap = 0;
  b->step_counter = 0;
  call_args(frame, ctx, App_resetMemoryListType, {app_address()});
}

// The scene torn down: the bottom message, the effect work and the battle
// script released, the auto switch kept for the next battle, every widget
// deleted. The holders keep their old values.
GUEST_NAMED(BattleClass_BattleSceneEnd, "BattleClass::BattleSceneEnd()") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20, 21));
  ctx->x[19] = guest_pointer(ctx, 0);
  battle_of(ctx->x[19])->bottom_active = 0;
  battle_of(ctx->x[19])->bottom_paged = 1;
  call_args(frame, ctx, BattleClass_ReleaseBottomMessage, {ctx->x[19]});
  call_args(frame, ctx, BattleClass_ReleaseEffectWork, {ctx->x[19]});
  call_args(frame, ctx, BattleClass_ReleaseBattleScript, {ctx->x[19]});
  BattleClass* b = battle_of(ctx->x[19]);
  b->forced_party = 0;
  if (b->side_list != 0 && ui::item_list(b->side_list)->items != 0) {
    const uint64_t auto_switch = guest_read<uint64_t>(ui::item_list(b->side_list)->items + 8);
    if (auto_switch != 0) b->auto_battle = ui::item(auto_switch)->toggled;
  }
  ctx->x[20] = b->widget;
  if (ctx->x[20] != 0) {
    call_args(frame, ctx, MenuWidget_Finalize, {ctx->x[20]});
    call_args(frame, ctx, MenuWidget_dtor, {ctx->x[20]});
    call_delete(frame, ctx, ctx->x[20]);
  }
  ctx->x[20] = battle_of(ctx->x[19])->menu_widgets;
  if (ctx->x[20] != 0) {
    for (ctx->x[21] = 0; ctx->x[21] < kCommandMenus; ++ctx->x[21])
      call_args(frame, ctx, MenuWidget_Finalize, {ctx->x[20] + sizeof(MenuWidget) * ctx->x[21]});
    for (ctx->x[21] = kCommandMenus; ctx->x[21]-- > 0;)
      call_args(frame, ctx, MenuWidget_dtor, {ctx->x[20] + sizeof(MenuWidget) * ctx->x[21]});
    delete_object_array(frame, ctx, ctx->x[20]);
  }
  ctx->x[20] = battle_of(ctx->x[19])->command_lists;
  if (ctx->x[20] != 0) {
    for (ctx->x[21] = 0; ctx->x[21] < kCommandMenus; ++ctx->x[21])
      call_args(frame, ctx, JobsMenuListControl_Release, {ctx->x[20] + sizeof(JobsMenuListControl) * ctx->x[21]});
    for (ctx->x[21] = kCommandMenus; ctx->x[21]-- > 0;)
      call_args(frame, ctx, MenuItem_dtor, {ctx->x[20] + sizeof(JobsMenuListControl) * ctx->x[21]});
    delete_object_array(frame, ctx, ctx->x[20]);
  }
}

GUEST_NAMED(BattleClass_EndBattle, "BattleClass::EndBattle()") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20, 21));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[21] = game_address();
  battle_of(ctx->x[19])->battle_flags = 0;
  battle_of(ctx->x[19])->bottom_active = 0;
  battle_of(ctx->x[19])->bottom_paged = 1;
  call_args(frame, ctx, BattleClass_ReleaseBottomMessage, {ctx->x[19]});
  write_back_party(battle_of(ctx->x[19]));
  for (ctx->x[20] = 0; ctx->x[20] < static_cast<uint64_t>(kBattlers); ++ctx->x[20]) {
    const BTLACT& a = battle_of(ctx->x[19])->act[ctx->x[20]];
    if (a.in_use == 0) continue;
    const uint64_t act = guest_addr(&a);
    call_args(frame, ctx, KelAnmCtrl_Release, {act + offsetof(BTLACT, anim)});
    call_args(frame, ctx, KelAnmCtrl_Release, {act + offsetof(BTLACT, anim) + sizeof(KelAnmCtrl)});
  }
  const uint64_t palette = ctx->x[21] + offsetof(GameClass, palette_ctrl);
  for (ctx->x[20] = kFirstBattleTexture; ctx->x[20] < static_cast<uint64_t>(kTextureSlots); ++ctx->x[20]) {
    call_args(frame, ctx, PaletteCtrlClass_ResetPaletteEvent, {palette, ctx->x[20]});
    call_args(frame, ctx, PaletteCtrlClass_DisposeImage, {palette, ctx->x[20]});
  }
  BattleClass* b = battle_of(ctx->x[19]);
  b->phase = 0;
  b->next_phase = 0;
  if ((b->end_flags & 8) != 0 && (b->end_flags & 2) != 0 && (b->state_flags & 0x200) != 0) b->end_mode = 3;
  if ((battle_of(ctx->x[19])->end_flags & 4) == 0)
    call_args(frame, ctx, SoundCtrlClass_ReserveBGM, {ctx->x[21] + offsetof(GameClass, sound_ctrl), 0, 0});
  call_args(frame, ctx, App_releaseMemoryList, {app_address(), kBattleMemoryList});
  call_args(frame, ctx, GameClass_ModeChange, {ctx->x[21], static_cast<uint32_t>(battle_of(ctx->x[19])->end_mode)});
}

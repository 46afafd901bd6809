// The field menu's mode machine: opening (MenuInit), the set-up of each
// mode (InitMenuMode), the per-step controller with its mode change, fades
// and the item detail window's wait (MenuFunc), the drawing of the current
// mode and the fade veil (DrawMenu), closing (MenuEnd), and the small
// members beside them (the world-map block, member pictures, the shop's
// modes and selling price).
//
// Everything allocated while the menu opens or changes mode belongs to
// memory list 6, which MenuEnd frees whole; the three containers are plain
// heap objects. Animation control 23 is never released by MenuEnd: its block
// goes with list 6.
//
// Bad input (the shop's script bytes, the party and member records are the
// player's data): the ware count is used within 0-64; a member picture is
// loaded only for a record 0-23 (a party slot's or the name input's) and a
// present control; set-ups
// that need the current member skip the member's steps when its slot is
// empty; the job list is read only within its 20 entries; a help opened
// from mode 12 returns without setting that mode up again (which would
// never end).
#include <algorithm>
#include <cstddef>

#include "game/core/ctrl/palette_ctrl.guest.h"
#include "game/core/ctrl/sound_ctrl.guest.h"
#include "game/core/data/data_tables.guest.h"
#include "game/core/data/data_tables.h"
#include "game/core/data/message_tables.guest.h"
#include "game/core/data/message_tables.h"
#include "game/core/draw/chara_model.guest.h"
#include "game/core/draw/windows.guest.h"
#include "game/core/save/save_scene.guest.h"
#include "game/core/state/ability_lists.guest.h"
#include "game/core/state/job_status.guest.h"
#include "game/core/state/keys.guest.h"
#include "game/core/state/member_status.h"
#include "game/core/state/party.guest.h"
#include "game/core/state/temp_list.guest.h"
#include "game/core/top/app.guest.h"
#include "game/core/top/app.h"
#include "game/core/top/dialog.guest.h"
#include "game/core/top/game_class.h"
#include "game/core/top/game_strings.guest.h"
#include "game/engine/graphics/graphics3d.h"
#include "game/engine/graphics/shapes.guest.h"
#include "game/engine/graphics/touch_panel.h"
#include "game/engine/platform/cxx_runtime.guest.h"
#include "game/engine/platform/memory_lists.guest.h"
#include "game/engine/platform/platform_functions.guest.h"
#include "game/engine/resource/resource_calls.h"
#include "game/engine/scene/anm_ctrl.guest.h"
#include "game/engine/scene/anm_ctrl.h"
#include "game/math/math_helpers.guest.h"
#include "game/menu/ability_screen.guest.h"
#include "game/menu/config_screen.guest.h"
#include "game/menu/equip_candidates.guest.h"
#include "game/menu/equip_screen.guest.h"
#include "game/menu/formation_screen.guest.h"
#include "game/menu/help_screen.guest.h"
#include "game/menu/item_draw.guest.h"
#include "game/menu/item_func.guest.h"
#include "game/menu/job_screen.guest.h"
#include "game/menu/magic_screen.guest.h"
#include "game/menu/main_menu.guest.h"
#include "game/menu/member_select.guest.h"
#include "game/menu/member_stats.h"
#include "game/menu/menu_class.h"
#include "game/menu/menu_lists.guest.h"
#include "game/menu/menu_modes.guest.h"
#include "game/menu/menu_pictures.h"
#include "game/menu/menu_widgets.guest.h"
#include "game/menu/name_input.guest.h"
#include "game/menu/shop_draw.guest.h"
#include "game/menu/shop_screen.guest.h"
#include "game/menu/status_screen.guest.h"
#include "game/menu/suspend_screen.guest.h"
#include "game/menu/widget_sets.guest.h"
#include "game/menu/world_map.guest.h"
#include "game/ui/menu_item.h"
#include "game/ui/menu_widget.guest.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"

namespace {

using engine::call_args;
using engine::call_args_stack;

// Between memory_list and memory_list_back this is the list selected for allocations. The
// animation control blocks come from it, so they live until MenuEnd releases the whole list.
constexpr int32_t kMenuMemoryList = 6;
constexpr int kAnmCtrls = 24;
constexpr int kReleasedCtrls = 22;  // controls 0-21 with their picture slots; 22 after them, 23 never
constexpr int32_t kPictureSlotBase = 11;
constexpr uint64_t kAnmCtrlSize = 240;
constexpr uint64_t kWorldMapDefault = 0x6f830;  // the world-map block's zoom and target defaults (16 bytes)
constexpr int kJobListEntries = 20;
constexpr int32_t kShopWareLimit = 64;
constexpr int32_t kBagSlots = 640;
constexpr int32_t kMemberRecords = 24;
constexpr uint32_t kCancelKeys = 0x400000, kAnyKey = 0xffffffffu;
// Tied to two other numbers: DrawMenu's 51 per step, so that 5 x 51 = 255 is full alpha, and
// MenuFunc's tests of state_count > 4. Changing the fade's length means changing all three
// together.
constexpr int32_t kFadeSteps = 5;
constexpr uint32_t kJobChangedFlag = 1u, kOptimumFlag = 2u;
constexpr int32_t kJobChangeMessage = 43, kOptimumMessage = 46;
constexpr int32_t kNameInputAnime = 16;
constexpr uint32_t kKnockedOut = 0x80;

MenuClass* menu_of(uint64_t self) { return guest_ptr<MenuClass>(self); }
GameClass* gc_of(uint64_t gc) { return guest_ptr<GameClass>(gc); }
// Goes through uint32_t so that a negative value fills just the low half of the register: -1
// becomes 0x00000000ffffffff, not sixty-four set bits.
uint64_t word(int32_t v) { return static_cast<uint32_t>(v); }
uint64_t app() { return app_address(); }
// The palette controller is embedded in GameClass, so its address is the game's address plus an
// offset and no pointer is loaded. The sound controller below is reached the same way.
uint64_t palette(uint64_t gc) { return gc + offsetof(GameClass, palette_ctrl); }
uint64_t sound(uint64_t gc) { return gc + offsetof(GameClass, sound_ctrl); }
// The three container pointers lie side by side from party_lists on, so n = 2 is 16 bytes past it.
// n must be 0-2, and the layout of those fields must not change.
uint64_t container_slot(uint64_t self, int n) { return self + offsetof(MenuClass, party_lists) + 8ull * n; }

// Pairs with memory_list_back. MenuInit and InitMenuMode have no return between the two calls;
// adding one would leave list 6 selected for whatever allocates next.
void memory_list(GuestFrame& frame, GuestContext* ctx, int32_t type) {
  call_args(frame, ctx, App_setMemoryListType, {app(), word(type)});
}
void memory_list_back(GuestFrame& frame, GuestContext* ctx) { call_args(frame, ctx, App_resetMemoryListType, {app()}); }

// Finalize, destroy and delete the container at its slot, which is cleared.
void drop_container(GuestFrame& frame, GuestContext* ctx, uint64_t slot) {
  // A slot holding 0 is skipped, and the slot is zeroed at the end, so dropping the same slot
  // twice is harmless. MenuInit relies on this when no container is left from an earlier opening,
  // and MenuEnd leaves the slots ready for the next one.
  const uint64_t w = guest_read<uint64_t>(slot);
  if (w == 0) return;
  call_args(frame, ctx, MenuWidget_Finalize, {w});
  call_args(frame, ctx, MenuWidget_dtor, {w});
  call_args(frame, ctx, operator_delete, {w});
  guest_write<uint64_t>(slot, 0);
}

// Destroy and delete without Finalize (the world-map containers).
void delete_container(GuestFrame& frame, GuestContext* ctx, uint64_t slot) {
  // Unlike drop_container this leaves the old pointer in the slot. ReleaseWorldMap, which calls
  // it, zeroes the slots afterwards through clear_world_map.
  const uint64_t w = guest_read<uint64_t>(slot);
  if (w == 0) return;
  call_args(frame, ctx, MenuWidget_dtor, {w});
  call_args(frame, ctx, operator_delete, {w});
}

// 3112-3167 cleared, 3168-3183 from the game's default.
void clear_world_map(uint64_t self) {
  // The pointers are overwritten, not freed. An owner that still holds the containers or the
  // places array has to delete them first, as ReleaseWorldMap does.
  MenuClass* m = menu_of(self);
  m->world_map_tabs = m->world_map_list_widget = m->world_map_list = m->world_map_places = 0;
  m->world_map_kind = m->world_map_place_count = 0;
  m->world_map_cells[0] = m->world_map_cells[1] = 0;
  m->world_map_pos = {0.0f, 0.0f};
  // The 16 default bytes are two pairs of floats: the zoom is read from the first 8 bytes and the
  // target from the next 8.
  m->world_map_zoom = guest_read<vector2>(guest_image_addr(kWorldMapDefault));
  m->world_map_target = guest_read<vector2>(guest_image_addr(kWorldMapDefault + 8));
}

// Picture slot n + 11 disposed, key n forgotten, control n released.
void release_picture(GuestFrame& frame, GuestContext* ctx, uint64_t self, int32_t n) {
  // Control n and picture slot n + 11 belong together: party slot 0 uses picture slot 11, and
  // control 21 uses slot 32. The index n is not checked here, so callers must pass 0-23.
  call_args(frame, ctx, PaletteCtrlClass_DisposeImage, {palette(game_address()), word(arm::add(n, kPictureSlotBase))});
  // Back to the value MenuInit gives a fresh control, so the next load_picture does not hand over
  // the key of a picture that was just disposed.
  menu_of(self)->member_model_key[n] = -1;
  const uint64_t anm = menu_of(self)->anm_ctrl[n];
  if (anm != 0) call_args(frame, ctx, KelAnmCtrl_Release, {anm});
}

// Controls 8-21 (the job pictures), then 22.
void release_job_pictures(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  // Starts at 8 because controls 0-7 hold the party's pictures, which must survive when the job
  // pictures go.
  for (int32_t i = 8; i < kReleasedCtrls; ++i) release_picture(frame, ctx, self, i);
  const uint64_t anm = menu_of(self)->anm_ctrl[kReleasedCtrls];
  if (anm != 0) call_args(frame, ctx, KelAnmCtrl_Release, {anm});
}

// The record number of the member in a party slot. Callers treat a result outside 0-23 as a slot
// without a member.
int32_t party_id(GuestFrame& frame, GuestContext* ctx, int32_t slot) {
  return static_cast<int32_t>(call_args(frame, ctx, GameClass_GetPartyMemberID, {game_address(), word(slot)}));
}
uint64_t party_member(GuestFrame& frame, GuestContext* ctx, int32_t slot) {
  return call_args(frame, ctx, GameClass_GetPartyMemberData, {game_address(), word(slot)});
}

// The picture of a member record into control k (picture slot k + 11):
// ReadPlayerJobModel's key kept, animation `anime` selected.
void load_picture(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t record, int32_t k, bool b1, bool style,
                  uint32_t flags, int32_t anime) {
  // Without a record or a control nothing changes, and the stored key stays as it was. Set-ups can
  // therefore call this for a control that was never allocated.
  const uint64_t anm = menu_of(self)->anm_ctrl[k];
  if (record == 0 || anm == 0) return;
  call_args_stack(frame, ctx, GameClass_ReadPlayerJobModel,
                  {game_address(), record, anm, word(arm::add(k, kPictureSlotBase)),
                   word(menu_of(self)->member_model_key[k]), b1 ? 1u : 0u, style ? 1u : 0u, flags},
                  {1});
  // The new key is the call's result, still in register 0. It has to be stored before the
  // SetAnimeID call below, which puts its own arguments and result there.
  menu_of(self)->member_model_key[k] = guest_int(ctx, 0);
  call_args(frame, ctx, KelAnmCtrl_SetAnimeID, {menu_of(self)->anm_ctrl[k], word(anime)});
}
// Gives 0x80 or 0, not 1 or 0, because the value is passed on unchanged as the flags argument of
// ReadPlayerJobModel.
uint32_t knocked_out(uint64_t record) { return guest_ptr<MEMBER_STATUS>(record)->condition & kKnockedOut; }

// The member picture of party slot s, when the slot holds a member.
void party_picture(GuestFrame& frame, GuestContext* ctx, uint64_t self, int32_t s, bool style) {
  // The id is checked before the record is fetched. For an empty slot the function returns early,
  // leaving the slot's control, key and picture index as they were.
  const int32_t id = party_id(frame, ctx, s);
  if (id < 0 || id >= kMemberRecords) return;
  const uint64_t r = party_member(frame, ctx, s);
  if (r == 0) return;
  load_picture(frame, ctx, self, r, s, true, style, knocked_out(r), 0);
  // Party slot s draws from control s again. This undoes any reordering of member_anm_index made
  // since the last load.
  menu_of(self)->member_anm_index[s] = s;
}
void party_pictures(GuestFrame& frame, GuestContext* ctx, uint64_t self, bool style) {
  for (int32_t s = 0; s < 8; ++s) party_picture(frame, ctx, self, s, style);
}

// A notice of a system message, expanded or as the table stores it.
void start_dialog(GuestFrame& frame, GuestContext* ctx, int32_t message, bool stored = false) {
  const uint64_t gc = game_address();
  // The stored form reads the table entry directly, while the other goes through GetSystemMessage.
  // Job change uses the first, optimum equipment the second.
  const uint64_t text = stored ? table_string(gc_of(gc)->system_messages, message)
                               : call_args(frame, ctx, GameClass_GetSystemMessage, {gc, word(message)});
  call_args(frame, ctx, GameClass_StartDialog, {gc, 0, 0, text, 101, 0, 1});
}

// These bits live in the game object, not in the menu. Set-ups clear their own bit on entry and
// set it again when the action is carried out, so a bit left from an earlier visit does not
// remain.
void flag_clear(uint32_t bits) { game_object()->menu_result_flags &= ~bits; }
void flag_set(uint32_t bits) { game_object()->menu_result_flags |= bits; }

// Takes a party slot, but SetMemberEquipStatus is given the record number, so the slot is
// translated first. Slot 2 holding record 5 passes 5.
void equip_status(GuestFrame& frame, GuestContext* ctx, int32_t slot) {
  call_args(frame, ctx, GameClass_SetMemberEquipStatus, {game_address(), word(party_id(frame, ctx, slot))});
}

// Modes 0 and 7; the sub-state the mode starts in.
int32_t main_setup(GuestFrame& frame, GuestContext* ctx, uint64_t self, int32_t mode, bool first) {
  // MenuInit passes first as true and ChangeMode as false. Coming back from another screen
  // therefore keeps the cursor and the picture style the player left.
  if (first) {
    menu_of(self)->picture_style = 0;
    menu_of(self)->main_cursor = 2;
    call_args(frame, ctx, MenuClass_InitMenuItemCtrl, {self, 0});
  }
  // Runs on every entry, not just the first, because other screens use the same controls and may
  // have replaced or released their pictures.
  party_pictures(frame, ctx, self, menu_of(self)->picture_style == 1);
  if (mode == kMenuFormation) {
    // The formation cursor starts at the position GetNextMemberPos finds, and -1 in first_choice
    // means that no member has been picked up for a swap yet.
    const int32_t s = static_cast<int32_t>(call_args(frame, ctx, GameClass_GetNextMemberPos, {game_address(), 0, 1}));
    menu_of(self)->cursor_index = s;
    menu_of(self)->first_choice = -1;
  }
  int32_t sub = 0;
  // A menu opened as a shop reaches this mode through ChangeMode with first false, so the party
  // lists were not built above and are built here. It starts in sub-state 1, not 0.
  if (menu_of(self)->open_mode == kMenuShop) {
    call_args(frame, ctx, MenuClass_InitMenuItemCtrl, {self, 0});
    menu_of(self)->main_cursor = 4;
    sub = 1;
  }
  MenuClass* m = menu_of(self);
  m->slide_state = m->slide_offset = m->slide_dir = 0;
  return sub;
}

void ability_setup(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  const uint64_t member = party_member(frame, ctx, menu_of(self)->current_member);
  // Cleared before the request is looked at, so the flag ends up set only when this entry really
  // changed a job.
  flag_clear(kJobChangedFlag);
  // Here 2 is a request from the job screen to change the job, not the sub-state to start in. It
  // is replaced by 0 below, so ChangeMode then opens the ability screen in sub-state 0.
  if (menu_of(self)->next_sub_state == 2 && member != 0) {
    // The cursor is checked against the 20 entries of job_list before it is used as an index.
    const int32_t at = menu_of(self)->job_cursor;
    const int32_t job = at >= 0 && at < kJobListEntries ? menu_of(self)->job_list[at] : 0;
    call_args(frame, ctx, GameClass_ChangeJob, {game_address(), member, word(job)});
    flag_set(kJobChangedFlag);
    // Loaded after ChangeJob, since the picture depends on the member's job. The job pictures in
    // controls 8-22 are released next; the party's own, in 0-7, are left alone.
    party_picture(frame, ctx, self, menu_of(self)->current_member, true);
    release_job_pictures(frame, ctx, self);
    start_dialog(frame, ctx, kJobChangeMessage, true);
    menu_of(self)->next_sub_state = 0;
  }
  if (member == 0) return;
  // Built after a possible job change, so that the list is made from the member's new job.
  call_args(frame, ctx, MenuClass_CreateSelectAbilityList, {self, member});
  const MEMBER_STATUS* r = guest_ptr<MEMBER_STATUS>(member);
  // Starts at index innate_count when the member has slots. With slot_count 4 and innate_count 1
  // the cursor is 1; with slot_count 0 it is 0.
  menu_of(self)->ability_cursor = r->slot_count > 0 ? static_cast<int16_t>(r->innate_count) : 0;
}

void item_setup(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  MenuClass* m = menu_of(self);
  // All four positions start at 0, so nothing carries over from the last visit to the bag.
  m->equip_slot = m->target_slot = m->cursor_index = m->item_cursor = 0;
  call_args(frame, ctx, GameClass_MakeList, {game_address(), 4, 0, 1});
  m = menu_of(self);
  m->item_tab = 0;
  m->item_target_all = 0;
  m->item_list_length = 2;
  m->item_sort_shown = 0;
  GameClass* g = game_object();
  g->bag_sort_order = 0;
  // Finds the last slot with a nonzero count, not the number of items, so gaps inside the bag
  // still belong to the list. Without a count table the length stays at 2.
  if (g->bag_counts != 0)
    for (int32_t i = 0; i < kBagSlots; ++i)
      if (guest_read<int32_t>(g->bag_counts + 4ull * static_cast<uint64_t>(i)) != 0) m->item_list_length = i + 1;
  // Rounded up to an even number because the list has two columns. If the last used slot is 6, the
  // length is 7, then 8, giving 4 rows. An empty bag gives 2, which is 1 row.
  m->item_list_length = std::max(2, arm::add(m->item_list_length, m->item_list_length & 1));
  if (m->item_cursor > arm::sub(m->item_list_length, 1)) m->item_cursor = arm::sub(m->item_list_length, 1);
  m->scroll_rows = arm::div(m->item_list_length, 2);
}

void magic_setup(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  const uint64_t member = party_member(frame, ctx, menu_of(self)->current_member);
  equip_status(frame, ctx, menu_of(self)->current_member);
  menu_of(self)->magic_command = 0;
  // Without a member scroll_rows keeps the 0 that InitMenuMode wrote before this set-up.
  if (member == 0) return;
  const uint64_t gc = game_address();
  call_args(frame, ctx, GameClass_CreateMemberMenuCommand, {gc, member});
  call_args(frame, ctx, GameClass_InitTempList, {gc});
  const GameClass* g = gc_of(gc);
  // The first command's spell list is made only when the member has a command and the id table
  // exists. The temporary list was emptied just before, so without commands it stays empty.
  if (g->command_list_count > 0 && g->command_list_ids != 0) {
    const int32_t command =
        guest_read<int32_t>(g->command_list_ids + 4ull * static_cast<uint32_t>(menu_of(self)->magic_command));
    call_args(frame, ctx, GameClass_MakeList_Mgc, {gc, member, word(command), 0});
  }
  menu_of(self)->scroll_rows = gc_of(gc)->command_list_count;
}

void equip_setup(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  menu_of(self)->config_page = 0;  // word 40
  equip_status(frame, ctx, menu_of(self)->current_member);
  // Holds during this set-up alone: InitMenuMode writes sub_state 0 after the set-up returns, and
  // ChangeMode may then put a requested sub-state in its place.
  menu_of(self)->sub_state = 1;
  call_args(frame, ctx, MenuClass_ResetWidget, {self, 1, 1});
  const uint64_t member = party_member(frame, ctx, menu_of(self)->current_member);
  // Taken before any optimum request is handled, so the screen has figures to show on a plain
  // entry too.
  if (member != 0) menu::view_stats(frame, ctx, self, member);
  flag_clear(kOptimumFlag);
  // 3 is the request for the strongest equipment. As with the job change, it is used up here and
  // replaced by 0, so the screen does not open in sub-state 3.
  if (menu_of(self)->next_sub_state != 3) return;
  flag_set(kOptimumFlag);
  if (member != 0) {
    // The equipment changes in this call, so the stats are taken again afterwards; the ones from
    // above would show the old equipment.
    call_args(frame, ctx, MenuClass_SetEquipStrong, {self, member});
    menu::view_stats(frame, ctx, self, member);
  }
  start_dialog(frame, ctx, kOptimumMessage);
  menu_of(self)->next_sub_state = 0;
}

void shop_setup(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  party_pictures(frame, ctx, self, true);
  MenuClass* m = menu_of(self);
  // Both flags are worked out below and have to be ready before ShopInitInternal runs at the end.
  m->shop_can_sell = m->shop_has_equip = 0;
  m->cursor_index = m->trade_num = m->trade_id = m->trade_price = 0;
  const uint64_t gc = game_address();
  // The result is used as a count: anything above 0 means the bag list holds something, and
  // selling is offered.
  if (static_cast<int32_t>(call_args(frame, ctx, GameClass_MakeList, {gc, 4, 0, 1})) > 0)
    menu_of(self)->shop_can_sell = 1;
  // The count comes from script data, so it is clamped before it bounds the loop: -1 gives no
  // wares and 200 gives 64.
  const int32_t wares = std::clamp(gc_of(gc)->shop_count, 0, kShopWareLimit);
  for (int32_t i = 0; i < wares; ++i) {
    const int32_t id = gc_of(gc)->shop_goods[i];
    // An id of 0 is an empty place in the middle of the list, so the search goes on instead of
    // stopping there.
    if (id == 0) continue;
    const uint64_t item = call_args(frame, ctx, GameClass_GetItemData, {gc, word(id)});
    if (item == 0) continue;
    const uint8_t kind = guest_ptr<ITEM_DATA>(item)->kind;
    // One ware of a kind from 1 to 23 other than 15 is enough. A shop selling only kinds 15 and 24
    // leaves the flag at 0.
    if (kind >= 1 && kind <= 23 && kind != 15) menu_of(self)->shop_has_equip = 1;
  }
  call_args(frame, ctx, MenuClass_ShopInitInternal, {self, 0});
}

void name_input_setup(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  // This is a record number, not a party slot, because the member being named need not be in the
  // party. The picture goes to control 0, which otherwise belongs to party slot 0.
  const int32_t record = menu_of(self)->name_input_member;
  if (record < 0 || record >= kMemberRecords) return;
  load_picture(frame, ctx, self, guest_addr(&game_object()->members[record]), 0, true, false, 0, kNameInputAnime);
  menu_of(self)->member_anm_index[0] = 0;
}

// The current mode's step; its result (bit 0 starts the closing fade).
uint32_t run_step(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  // The step's result is passed on just for the modes that return it. Job, ability, equipment,
  // status, formation, configuration and suspend answer 0 whatever their function leaves behind,
  // so they cannot start the closing fade.
  const auto step = [&](GuestFn fn) { return static_cast<uint32_t>(call_args(frame, ctx, fn, {self})); };
  const auto update_lists = [&]() {
    // Main and formation update the party lists before their step, so the step works with this
    // frame's list state.
    const uint64_t w = menu_of(self)->party_lists;
    if (w != 0) call_args(frame, ctx, MenuWidget_Update, {w});
  };
  switch (menu_of(self)->mode) {
    case kMenuMain:
      update_lists();
      return step(MenuClass_MenuSelectFunc);
    case kMenuJob:
      step(MenuClass_JobFunc);
      return 0;
    case kMenuAbility:
      step(MenuClass_AbilityFunc);
      return 0;
    case kMenuItem:
      return step(MenuClass_ItemFunc);
    case kMenuMagic:
      return step(MenuClass_MagicFunc);
    case kMenuEquip:
      step(MenuClass_EquipFunc);
      return 0;
    case kMenuStatus:
      step(MenuClass_StatusFunc);
      return 0;
    case kMenuFormation:
      update_lists();
      step(MenuClass_FormationFunc);
      return 0;
    case kMenuConfig:
      step(MenuClass_ConfigFunc);
      return 0;
    case kMenuSuspend:
      step(MenuClass_SuspendFunc);
      return 0;
    case kMenuSave:
      // The save scene was started by the set-up, so the single step of this mode just sends the
      // menu back to the main mode at the next MenuFunc.
      menu_of(self)->next_mode = kMenuMain;
      return 0;
    case kMenuHelp:
      return step(MenuClass_HelpFunc);
    case kMenuShop:
      return step(MenuClass_ShopFunc);
    case kMenuNameInput:
      return step(MenuClass_NameInputFunc);
    case kMenuWorldMap:
      return step(MenuClass_ExecWorldMap);
    default:
      return 0;
  }
}

void draw_mode(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t g) {
  const auto draw = [&](GuestFn fn) { call_args(frame, ctx, fn, {self, g}); };
  // Main, formation and suspend share one picture. The mode is passed along so that DrawMainMenu
  // can tell them apart, and container 0 is drawn after it, on top.
  const auto main_menu = [&](int32_t as) {
    call_args(frame, ctx, MenuClass_DrawMainMenu, {self, g, word(as)});
    call_args(frame, ctx, MenuClass_DrawMenuItemCtrl, {self, g, 0});
  };
  switch (menu_of(self)->mode) {
    case kMenuMain:
    case kMenuFormation:
    case kMenuSuspend:
      main_menu(menu_of(self)->mode);
      break;
    case kMenuJob:
      draw(MenuClass_DrawJob);
      break;
    case kMenuAbility:
      draw(MenuClass_DrawAbility);
      break;
    case kMenuItem:
      draw(MenuClass_DrawItem);
      break;
    case kMenuMagic:
      draw(MenuClass_DrawMagic);
      break;
    case kMenuEquip:
      draw(MenuClass_DrawEquip);
      break;
    case kMenuStatus: {
      const int32_t slot = menu_of(self)->current_member;
      const uint64_t member = party_member(frame, ctx, slot);
      call_args(frame, ctx, MenuClass_DrawStatus, {self, g, member, word(slot)});
      call_args(frame, ctx, MenuClass_DrawLR, {self, 208, 0});
      break;
    }
    case kMenuConfig:
      draw(MenuClass_DrawConfig);
      break;
    case kMenuSave:
      call_args(frame, ctx, GameClass_DrawMenuBG, {game_address(), g});
      break;
    case kMenuHelp:
      // Modes 0 and 1 of the help draw the column list and 2 draws a page. Any higher value draws
      // nothing.
      if (menu_of(self)->help_mode <= 1)
        draw(MenuClass_DrawHelpColumn);
      else if (menu_of(self)->help_mode == 2)
        draw(MenuClass_DrawHelpPage);
      break;
    case kMenuShop:
      draw(MenuClass_DrawShop);
      break;
    case kMenuNameInput:
      draw(MenuClass_DrawNameInput);
      break;
    case kMenuWorldMap:
      draw(MenuClass_DrawWorldMap);
      break;
    default:
      break;
  }
}

// Under the ARM64 calling convention x19-x22 belong to the caller. A function that keeps its own
// values there has to name them to its frame.
constexpr GuestSaves kSelfSaves = GuestSaves{}.x(19, 20, 21, 22);

}  // namespace

// Makes the file-local party_pictures available outside this source.
void menu::load_party_pictures(GuestFrame& frame, GuestContext* ctx, uint64_t self, bool style) {
  party_pictures(frame, ctx, self, style);
}
// s should be a party slot 0-7, because it also indexes the eight entries of member_anm_index.
void menu::load_slot_picture(GuestFrame& frame, GuestContext* ctx, uint64_t self, int32_t s, bool style) {
  party_picture(frame, ctx, self, s, style);
}

GUEST_NAMED(MenuClass_MenuInit, "MenuClass::MenuInit(int, bool)") {
  GuestFrame frame(ctx, kPlace, 64, kSelfSaves);
  // The arguments are moved to x19-x21 first, since the calls below reuse the argument registers.
  const uint64_t self = ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_uint(ctx, 1);
  // A bool argument is defined in its low byte only, so the rest of the register is masked off.
  ctx->x[21] = guest_uint(ctx, 2) & 0xff;
  memory_list(frame, ctx, kMenuMemoryList);
  for (int n = 0; n < 3; ++n) {
    // Containers left from an earlier opening are dropped before new ones take their slots.
    drop_container(frame, ctx, container_slot(self, n));
    const uint64_t w = call_args(frame, ctx, operator_new, {sizeof(MenuWidget)});
    call_args(frame, ctx, MenuWidget_ctor, {w});
    call_args(frame, ctx, MenuWidget_Initialize, {w});
    guest_write<uint64_t>(container_slot(self, n), w);
  }
  MenuClass* m = menu_of(self);
  m->is_closed = 0;
  m->open_flag = static_cast<uint8_t>(ctx->x[21]);
  m->item_cursor = m->equip_slot = m->target_slot = m->screen_word52 = 0;
  m->is_open = 1;
  m->main_cursor = m->cursor_index = 0;
  m->sub_state = 0;
  m->next_sub_state = -1;
  m->slide_state = m->slide_offset = m->slide_dir = 0;
  // The controls and their keys must exist before InitMenuMode at the end: load_picture passes the
  // key along and does nothing when the control is 0.
  for (int i = 0; i < kAnmCtrls; ++i) {
    const uint64_t anm = call_args(frame, ctx, MALLOC_, {kAnmCtrlSize});
    menu_of(self)->anm_ctrl[i] = anm;
    call_args(frame, ctx, KelAnmCtrl_Initialize, {anm});
    menu_of(self)->member_model_key[i] = -1;
  }
  m = menu_of(self);
  m->wait_tap = 0;
  m->item_detail_id = 0;
  const int32_t mode = static_cast<int32_t>(ctx->x[20]);
  // mode and next_mode are equal, so the first MenuFunc makes no mode change. open_mode keeps how
  // the menu was opened; main_setup tests it for the shop.
  m->mode = m->next_mode = m->open_mode = mode;
  // The first 1 makes main_setup build the party lists; the second starts the opening fade at
  // state 0.
  call_args(frame, ctx, MenuClass_InitMenuMode, {self, word(mode), 1, 1});
  memory_list_back(frame, ctx);
}

GUEST_NAMED(MenuClass_InitMenuMode, "MenuClass::InitMenuMode(int, bool, bool)") {
  GuestFrame frame(ctx, kPlace, 64, kSelfSaves);
  const uint64_t self = ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_uint(ctx, 1);
  ctx->x[21] = guest_uint(ctx, 2) & 0xff;
  ctx->x[22] = guest_uint(ctx, 3) & 0xff;
  const int32_t mode = static_cast<int32_t>(ctx->x[20]);
  memory_list(frame, ctx, kMenuMemoryList);
  MenuClass* m = menu_of(self);
  // Cleared before the switch because set-ups such as item_setup and magic_setup write their own
  // scroll_rows, which a later reset would wipe out.
  m->saved_scroll = 0;
  m->scroll_speed = 0.0f;
  m->scroll_pos = m->scroll_rows = m->scroll_layout_id = m->scroll_top = 0;
  int32_t sub = 0;
  bool widgets = true;
  switch (mode) {
    case kMenuMain:
    case kMenuFormation:
      sub = main_setup(frame, ctx, self, mode, ctx->x[21] != 0);
      break;
    case kMenuJob:
      m->cursor_index = m->job_cursor = 0;
      call_args(frame, ctx, MenuClass_CreateJobList, {self, party_member(frame, ctx, m->current_member)});
      break;
    case kMenuAbility:
      ability_setup(frame, ctx, self);
      break;
    case kMenuItem:
      item_setup(frame, ctx, self);
      break;
    case kMenuMagic:
      magic_setup(frame, ctx, self);
      break;
    case kMenuEquip:
      equip_setup(frame, ctx, self);
      break;
    case kMenuStatus:
      equip_status(frame, ctx, m->current_member);
      menu_of(self)->status_page = 0;
      break;
    case kMenuConfig:
      m->cursor_index = m->config_page = 0;
      break;
    case kMenuSave:
      call_args(frame, ctx, GameClass_StartSaveScene, {game_address(), 0});
      menu_of(self)->next_mode = kMenuMain;
      // Neither sub_state nor the widgets are touched for this mode, which lasts until the next
      // MenuFunc takes up next_mode.
      widgets = false;
      break;
    case kMenuHelpReturn:
      call_args(frame, ctx, MenuClass_ReturnFromHelp, {self});
      break;
    case kMenuShop:
      shop_setup(frame, ctx, self);
      break;
    case kMenuNameInput:
      name_input_setup(frame, ctx, self);
      break;
    case kMenuWorldMap:
      call_args(frame, ctx, MenuClass_ClearWorldMap, {self});
      call_args(frame, ctx, MenuClass_SetWorldMapParam, {self});
      break;
    // Help and suspend need no set-up of their own here. They still get the scroll reset above and
    // sub-state 0 below.
    default:
      break;
  }
  if (widgets) {
    menu_of(self)->sub_state = sub;
    call_args(frame, ctx, MenuClass_ResetWidget, {self, 1, 1});
  }
  memory_list_back(frame, ctx);
  m = menu_of(self);
  // Set when MenuInit calls, so the screen fades in on opening. ChangeMode and ReturnFromHelp pass
  // 0 and the running state goes on without a fade.
  if (ctx->x[22] != 0) m->state = m->state_count = 0;
  // MenuFunc writes this count into the controls as their time, so clearing it restarts the
  // animations with the new mode.
  m->mode_count = 0;
  guest_return_bool(ctx, true);
}

// The sub-state a screen asked for is taken after the mode's own set-up.
GUEST_NAMED(MenuClass_ChangeMode, "MenuClass::ChangeMode()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  const uint64_t self = ctx->x[19] = guest_pointer(ctx, 0);
  MenuClass* m = menu_of(self);
  m->mode_count = 0;
  m->mode = m->next_mode;
  call_args(frame, ctx, MenuClass_InitMenuMode, {self, word(m->next_mode), 0, 0});
  // -1 means that no sub-state was asked for, while 0 is a real request. The widgets are reset a
  // second time because the set-up's own reset ran with the earlier sub_state.
  if (menu_of(self)->next_sub_state >= 0) {
    menu_of(self)->sub_state = menu_of(self)->next_sub_state;
    call_args(frame, ctx, MenuClass_ResetWidget, {self, 1, 1});
  }
  menu_of(self)->next_sub_state = -1;
  call_args(frame, ctx, GameClass_SetRemainDialog, {game_address(), 0});
}

GUEST_NAMED(MenuClass_ReturnFromHelp, "MenuClass::ReturnFromHelp()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  const uint64_t self = ctx->x[19] = guest_pointer(ctx, 0);
  MenuClass* m = menu_of(self);
  // Read once into a local, and both mode fields are set to it, so the next MenuFunc sees no
  // further change to make.
  const int32_t back = m->help_return_mode;
  m->mode = m->next_mode = back;
  m->mode_count = 0;
  if (back != kMenuHelpReturn) call_args(frame, ctx, MenuClass_InitMenuMode, {self, word(back), 0, 0});
  if (menu_of(self)->next_sub_state >= 0) {
    menu_of(self)->sub_state = menu_of(self)->next_sub_state;
    call_args(frame, ctx, MenuClass_ResetWidget, {self, 1, 1});
  }
  menu_of(self)->next_sub_state = -1;
  call_args(frame, ctx, GameClass_SetRemainDialog, {game_address(), 0});
  // Must come after InitMenuMode, whose configuration case sets config_page to 0. Help is
  // therefore left on page 2 of the configuration.
  if (menu_of(self)->help_return_mode == kMenuConfig) menu_of(self)->config_page = 2;
}

// One step of the menu; the result is true once the closing fade has finished. State 0 fades in, 1
// runs the mode and 2 fades out. The mode steps and animations run in state 1 only.
GUEST_FUNCTION(MenuClass_MenuFunc, 0x3fa684, "MenuClass::MenuFunc()") {
  GuestFrame frame(ctx, kOffset, 32, GuestSaves{}.x(19, 20));
  const uint64_t self = ctx->x[19] = guest_pointer(ctx, 0);
  menu_of(self)->is_closed = 0;
  // Checked at the start, so a mode requested by a step takes effect in the following call. In
  // state 1 the new mode's first step then runs in that same call, with mode_count 0.
  if (menu_of(self)->next_mode != menu_of(self)->mode) call_args(frame, ctx, MenuClass_ChangeMode, {self});
  MenuClass* m = menu_of(self);
  switch (m->state) {
    case 2:
      // The step that ends the menu leaves state_count at 1. Four more calls bring it to 5, and
      // the fifth reports the menu closed.
      if (m->state_count > 4) m->is_closed = 1;
      break;
    case 1: {
      call_args(frame, ctx, MenuClass_MoveWidget, {self});
      // While the detail window waits, the mode's step is skipped and the function returns before
      // the counters advance, so the animations stand still. The press that ends the wait is not
      // seen by the mode's step in this call.
      if (menu_of(self)->wait_tap != 0) {
        const uint64_t gc = game_address();
        call_args(frame, ctx, GameClass_ReserveSoft, {gc, 0, 1});
        bool end = (call_args(frame, ctx, GameClass_KeyTrigger, {gc, kCancelKeys}) & 0xff) != 0;
        if (!end) {
          const uint64_t panel = call_args(frame, ctx, GetTouchInfo, {});
          end = panel != 0 && guest_ptr<KelTouchPanel>(panel)->release[0];
        }
        if (!end) end = (call_args(frame, ctx, GameClass_KeyTrigger, {gc, kAnyKey}) & 0xff) != 0;
        if (end) {
          call_args(frame, ctx, SoundCtrlClass_ReserveSE, {sound(gc), 1});
          call_args(frame, ctx, MenuClass_ResetWidget, {self, 1, 1});
          menu_of(self)->wait_tap = 0;
        }
        guest_return_bool(ctx, false);
        return;
      }
      ctx->x[20] = run_step(frame, ctx, self);
      for (int i = 0; i < kAnmCtrls; ++i) {
        const uint64_t anm = menu_of(self)->anm_ctrl[i];
        if (anm == 0) continue;
        // The time is written from mode_count before each Exec, so all controls run in step and
        // start at 0 after a mode change.
        guest_ptr<KelAnmCtrl>(anm)->time = static_cast<float>(menu_of(self)->mode_count);
        call_args(frame, ctx, KelAnmCtrl_Exec, {anm});
      }
      if ((ctx->x[20] & 1) != 0) {
        menu_of(self)->state = 2;
        menu_of(self)->state_count = 0;
      }
      break;
    }
    case 0:
      // Opening starts at 0 and each call adds 1, so the sixth call finds 5 and switches to state
      // 1. The first mode step runs in the seventh.
      if (m->state_count > 4) {
        m->state = 1;
        m->state_count = arm::add(m->state_count, 1);
      }
      break;
    default:
      break;
  }
  m = menu_of(self);
  // Taken before the counters move on and returned below. is_closed is cleared at the top of each
  // call, so it tells of this call alone.
  const bool closed = m->is_closed != 0;
  m->mode_count = arm::add(m->mode_count, 1);
  m->state_count = arm::add(m->state_count, 1);
  guest_return_bool(ctx, closed);
}

// A black veil of alpha 51 x (steps left) over the screen while a fade runs.
GUEST_NAMED(MenuClass_DrawMenu, "MenuClass::DrawMenu(KelGraphics3D*)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  const uint64_t self = ctx->x[19] = guest_pointer(ctx, 0);
  const uint64_t g = ctx->x[20] = guest_pointer(ctx, 1);
  draw_mode(frame, ctx, self, g);
  const MenuClass* m = menu_of(self);
  // -1 stands for no fade. It differs from 0, for which the rectangle is still drawn, fully
  // transparent.
  int32_t v = -1;
  // Closing darkens with the count: 1 gives alpha 51 and 5 or more gives 255. Opening runs the
  // other way: count 0 gives 255, 2 gives 153 and 5 gives 0.
  if (m->state == 2)
    v = static_cast<int32_t>(call_args(frame, ctx, MATH_MIN, {word(kFadeSteps), word(m->state_count)}));
  else if (m->state == 0)
    v = static_cast<int32_t>(call_args(frame, ctx, MATH_MAX, {0, word(arm::sub(kFadeSteps, m->state_count))}));
  if (v < 0) return;
  const uint64_t gc = game_address();
  const uint32_t colour =
      static_cast<uint32_t>(call_args(frame, ctx, GameClass_GetColor, {gc, 0, 0, 0, word(arm::mul(51, v))}));
  guest_ptr<KelGraphics3D>(g)->color = colour;
  call_args(frame, ctx, KelGraphics3D_FillRect, {g, 0, 0, 640, 384});
}

GUEST_NAMED(MenuClass_MenuEnd, "MenuClass::MenuEnd()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  const uint64_t self = ctx->x[19] = guest_pointer(ctx, 0);
  menu_of(self)->is_open = 0;
  call_args(frame, ctx, MenuClass_ReleaseWorldMap, {self});
  for (int32_t i = 0; i < kReleasedCtrls; ++i) release_picture(frame, ctx, self, i);
  const uint64_t last = menu_of(self)->anm_ctrl[kReleasedCtrls];
  if (last != 0) call_args(frame, ctx, KelAnmCtrl_Release, {last});
  // The blocks are about to be freed with the list. A slot of 0 is what load_picture,
  // release_picture and MenuFunc take as no control.
  for (int i = 0; i < kAnmCtrls; ++i) menu_of(self)->anm_ctrl[i] = 0;
  for (int n = 0; n < 3; ++n) drop_container(frame, ctx, container_slot(self, n));
  // Comes last because the releases above still work on control blocks that were allocated from
  // this list.
  call_args(frame, ctx, App_releaseMemoryList, {app(), word(kMenuMemoryList)});
}

GUEST_NAMED(MenuClass_GetMenuWidget, "MenuClass::GetMenuWidget(int)") {
  // Read as unsigned, so a single comparison also covers negative numbers: -1 becomes 0xffffffff
  // and answers 0.
  const uint32_t n = guest_uint(ctx, 1);
  guest_return_pointer(ctx,
                       n < 3 ? guest_read<uint64_t>(container_slot(guest_pointer(ctx, 0), static_cast<int>(n))) : 0);
}

GUEST_NAMED(MenuClass_ReleaseWorldMap, "MenuClass::ReleaseWorldMap()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  const uint64_t self = ctx->x[19] = guest_pointer(ctx, 0);
  // The places array, the list container and the tabs are deleted while their pointers are still
  // there; clear_world_map then zeroes them. Calling this without a world map deletes nothing.
  const uint64_t places = menu_of(self)->world_map_places;
  if (places != 0) call_args(frame, ctx, operator_delete_array, {places});
  delete_container(frame, ctx, self + offsetof(MenuClass, world_map_list_widget));
  delete_container(frame, ctx, self + offsetof(MenuClass, world_map_tabs));
  clear_world_map(self);
}

GUEST_NAMED(MenuClass_ClearWorldMap, "MenuClass::ClearWorldMap()") { clear_world_map(guest_pointer(ctx, 0)); }

GUEST_NAMED(MenuClass_ReleaseMemberModel, "MenuClass::ReleaseMemberModel(int)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  const uint64_t self = ctx->x[19] = guest_pointer(ctx, 0);
  const int32_t n = guest_int(ctx, 1);
  // Accepts 22 and 23 too, which dispose picture slots 33 and 34. Numbers outside 0-23 are
  // ignored.
  if (n >= 0 && n < kAnmCtrls) release_picture(frame, ctx, self, n);
}

// 1 for an item that sells for 1 (flag 0x10), else half the price toward zero.
GUEST_NAMED(MenuClass_GetSellPrice, "MenuClass::GetSellPrice(ITEM_DATA*)") {
  // The item must be a real record, as it is read without a check. The flag word is at offset 38
  // and the price at 20: a price of 25 gives 12, and a price of 1 without the flag gives 0.
  const uint64_t item = guest_pointer(ctx, 1);
  if ((guest_read<uint16_t>(item + 38) & 0x10) != 0) {
    guest_return_int(ctx, 1);
    return;
  }
  guest_return_int(ctx, arm::div(guest_read<int32_t>(item + 20), 2));
}

GUEST_NAMED(MenuClass_IsShopBuyMode, "MenuClass::IsShopBuyMode()") {
  // The shop's sub-states fall into two ranges, 0-5 for buying and 6-8 for selling. Negative
  // values and those from 9 up belong to neither, so both tests can be false at once.
  const int32_t s = menu_of(guest_pointer(ctx, 0))->sub_state;
  guest_return_bool(ctx, s >= 0 && s <= 5);
}
GUEST_NAMED(MenuClass_IsShopSellMode, "MenuClass::IsShopSellMode()") {
  const int32_t s = menu_of(guest_pointer(ctx, 0))->sub_state;
  guest_return_bool(ctx, s >= 6 && s <= 8);
}

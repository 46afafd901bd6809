// The rules of using and discarding bag items from the item screen: which
// items may be selected for use (IsItemSelect), the discard (IsItemDelete),
// what selecting an item starts (UseItem: its field event, the target
// panel, the memory screen or the detail window) and what an item does to
// a member (ItemEffect, handing released magic to UseMagic).
//
// Bad input (the bag, item records and the party come from the player's
// files and the save): a list slot outside the bag's 640 slots reads as
// empty, as does a bag without its slot list; an id of 640 or more has no
// record and is refused like an empty slot; a party slot whose id names no
// member record counts as empty.
#include <cstddef>

#include "game/core/ctrl/sound_ctrl.guest.h"
#include "game/core/data/data_tables.guest.h"
#include "game/core/data/data_tables.h"
#include "game/core/data/message_tables.guest.h"
#include "game/core/data/message_tags.guest.h"
#include "game/core/state/items.guest.h"
#include "game/core/state/job_status.guest.h"
#include "game/core/state/levels.guest.h"
#include "game/core/state/member_status.h"
#include "game/core/state/party.guest.h"
#include "game/core/top/app.h"
#include "game/core/top/dialog.guest.h"
#include "game/core/top/game_class.h"
#include "game/engine/resource/resource_calls.h"
#include "game/field/event_runtime.guest.h"
#include "game/field/field_rules.guest.h"
#include "game/menu/bag_slots.h"
#include "game/menu/item_screen.guest.h"
#include "game/menu/item_use.guest.h"
#include "game/menu/magic_use.guest.h"
#include "game/menu/memory_list.guest.h"
#include "game/menu/menu_class.h"
#include "game/menu/widget_sets.guest.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"
#include "runtime/rule_limits.h"

namespace {

using engine::call_args;

constexpr uint32_t kFieldUse = 1, kLocked = 2, kSavePoint = 8, kConsumed = 0x10, kEventDoesAll = 0x20;
constexpr uint16_t kNoDiscard = 8;
constexpr uint32_t kSaveEntry = 0x400;  // the main menu's save entry
constexpr int32_t kPanelTypes = 8, kWholeParty = 4, kRaiseHp = 7, kRaiseMp = 8, kMemoryItem = 17;
constexpr int32_t kDetailState = 4, kTargetState = 5, kMemoryState = 6;
constexpr int32_t kDiscardQuestion = 48, kDiscardValue = 15;
constexpr int32_t kAccepted = 1, kRaised = 2, kRefused = 3;
constexpr int32_t kPartySlots = 8, kMemberRecords = 24;

MenuClass* menu_of(uint64_t self) { return guest_ptr<MenuClass>(self); }
uint64_t word(int32_t v) { return static_cast<uint32_t>(v); }
uint64_t sound() { return game_address() + offsetof(GameClass, sound_ctrl); }
uint64_t field() { return game_address() + offsetof(GameClass, field); }

bool equipment(const ITEM_DATA& item) { return item.kind >= 1 && item.kind <= 23 && item.kind != 15; }

// The id in slot `slot` of the bag's ordered slot list; 0 for an empty slot.
int32_t slot_id(int32_t slot) { return menu::bag_slot_raw(slot); }
const ITEM_DATA* item_of(GuestFrame& frame, GuestContext* ctx, int32_t id) {
  return guest_ptr<const ITEM_DATA>(call_args(frame, ctx, GameClass_GetItemData, {game_address(), word(id)}));
}
void effect_sound(GuestFrame& frame, GuestContext* ctx, int32_t id) {
  call_args(frame, ctx, SoundCtrlClass_ReserveSE, {sound(), word(id)});
}
void take_one(GuestFrame& frame, GuestContext* ctx, int32_t id) {
  call_args(frame, ctx, GameClass_AddItem, {game_address(), word(id), word(-1)});
}
bool yes(uint64_t v) { return (v & 0xff) != 0; }

}  // namespace

GUEST_NAMED(MenuClass_IsItemSelect, "MenuClass::IsItemSelect(int)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  const uint64_t self = ctx->x[19] = guest_pointer(ctx, 0);
  const int32_t id = slot_id(guest_int(ctx, 1));
  const ITEM_DATA* item = id != 0 ? item_of(frame, ctx, id) : nullptr;
  bool ok = false;
  if (item != nullptr) {
    const uint32_t u = item->use_flags;
    if ((u & kSavePoint) != 0 && (menu_of(self)->menu_enable & kSaveEntry) != 0 &&
        yes(call_args(frame, ctx, FieldClass_IsSaveEnabled, {field()}))) {
      ok = true;
    } else if ((u & kLocked) != 0 && game_object()->field.item_block != 0) {
      ok = false;
    } else {
      ok = (u & kFieldUse) != 0 || equipment(*item);
    }
  }
  guest_return_bool(ctx, ok);
}

// w2: ask first (the discard dialog) rather than discard at once.
GUEST_NAMED(MenuClass_IsItemDelete, "MenuClass::IsItemDelete(int, bool)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = word(slot_id(guest_int(ctx, 1)));
  ctx->x[20] = guest_uint(ctx, 2) & 0xff;
  const int32_t id = guest_int(ctx, 19);
  const ITEM_DATA* item = id > 0 ? item_of(frame, ctx, id) : nullptr;
  if (item == nullptr || (item->equip_flags & kNoDiscard) != 0) {
    effect_sound(frame, ctx, kRefused);
    guest_return_bool(ctx, false);
    return;
  }
  const uint64_t gc = game_address();
  if (ctx->x[20] != 0) {
    effect_sound(frame, ctx, kAccepted);
    call_args(frame, ctx, GameClass_SetUserValue, {gc, word(kDiscardValue), word(id)});
    const uint64_t text = call_args(frame, ctx, GameClass_GetSystemMessage, {gc, word(kDiscardQuestion)});
    call_args(frame, ctx, GameClass_StartDialog, {gc, 1, 0, text, 101, 2, 1});
  } else {
    take_one(frame, ctx, id);
  }
  guest_return_bool(ctx, true);
}

// The item under the cursor; true when the menu is to close. The argument
// is not used.
GUEST_NAMED(MenuClass_UseItem, "MenuClass::UseItem(int)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  const uint64_t self = ctx->x[19] = guest_pointer(ctx, 0);
  const int32_t id = slot_id(menu_of(self)->item_cursor);
  ctx->x[20] = word(id);
  const ITEM_DATA* item = item_of(frame, ctx, id);
  if (item == nullptr) {
    guest_return_bool(ctx, false);
    return;
  }
  if (equipment(*item)) {
    menu_of(self)->sub_state = kDetailState;
  } else {
    if (item->param2 != 0)
      call_args(frame, ctx, FieldClass_CallItemEvent, {field(), word(arm::sub<int32_t>(item->param2, 1))});
    if ((item->use_flags & kEventDoesAll) != 0) {
      if ((item->use_flags & kConsumed) != 0) take_one(frame, ctx, id);
      guest_return_bool(ctx, true);
      return;
    }
    const int32_t t = item->param1;
    if (t <= kPanelTypes) {
      menu_of(self)->item_target_all = t == kWholeParty ? 1 : 0;
      menu_of(self)->target_slot =
          static_cast<int32_t>(call_args(frame, ctx, GameClass_GetNextMemberPos, {game_address(), 0, 1}));
      const uint64_t ids = call_args(frame, ctx, GameClass_GetPartyMemberIDList, {game_address()});
      call_args(frame, ctx, MenuClass_ReadMenuImage_All,
                {self, ids, kPartySlots, menu_of(self)->picture_style == 1 ? 1u : 0u});
      menu_of(self)->sub_state = kTargetState;
    } else if (t == kMemoryItem) {
      menu_of(self)->target_slot = 0;
      call_args(frame, ctx, MenuClass_CreateMemoryList, {self});
      menu_of(self)->sub_state = kMemoryState;
    } else {
      guest_return_bool(ctx, false);
      return;
    }
  }
  call_args(frame, ctx, MenuClass_ResetWidget, {self, 1, 1});
  guest_return_bool(ctx, false);
}

// x1 the item record, w2 the party slot, w3 the item's id; true when it had
// an effect (the item is then consumed under its use flag 0x10).
GUEST_NAMED(MenuClass_ItemEffect, "MenuClass::ItemEffect(ITEM_DATA*, int, int)") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20, 21, 22));
  const uint64_t self = ctx->x[19] = guest_pointer(ctx, 0);
  const uint64_t record = ctx->x[20] = guest_pointer(ctx, 1);
  const int32_t slot = guest_int(ctx, 2);
  ctx->x[21] = word(slot);
  ctx->x[22] = guest_uint(ctx, 3);
  const auto done = [&](bool v) { guest_return_bool(ctx, v); };
  if (record == 0 || slot < 0 || slot >= kPartySlots) return done(false);
  const int32_t member_id =
      static_cast<int32_t>(call_args(frame, ctx, GameClass_GetPartyMemberID, {game_address(), word(slot)}));
  if (member_id < 0 || member_id >= kMemberRecords) return done(false);
  const ITEM_DATA* item = guest_ptr<const ITEM_DATA>(record);
  const int32_t t = item->param1;
  if (t == kRaiseHp || t == kRaiseMp) {
    const MEMBER_STATUS* m =
        guest_ptr<MEMBER_STATUS>(call_args(frame, ctx, GameClass_GetPartyMemberData, {game_address(), word(slot)}));
    const bool hp = t == kRaiseHp;
    const bool below = hp ? m->max_hp < rule_hp_limit() : m->max_mp < rule_mp_limit();
    if ((m->condition & 0xff) > 63 || !below) return done(false);
    effect_sound(frame, ctx, kRaised);
    const int32_t amount = static_cast<int16_t>(item->power[0]);
    call_args(frame, ctx, hp ? GameClass_AddMaxHitPoint : GameClass_AddMaxMagicPoint,
              {game_address(), word(slot), word(amount)});
    call_args(frame, ctx, GameClass_SetPartyMemberJobStatus, {game_address(), word(slot)});
  } else {
    if (item->param3 == 0) return done(false);
    if (!yes(call_args(frame, ctx, MenuClass_UseMagic, {self, item->param3, 0}))) return done(false);
  }
  item = guest_ptr<const ITEM_DATA>(ctx->x[20]);
  if ((item->use_flags & kConsumed) != 0) take_one(frame, ctx, guest_int(ctx, 22));
  done(true);
}

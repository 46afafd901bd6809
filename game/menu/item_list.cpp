// The item screen's list: its length after the bag changed
// (CalcItemListSelectCount), the equipment rule (IsEquipItem), an item's
// first parameter (GetItemParam) and the drawing of one item row, usable
// or dimmed (DrawMenuItem), and of an item's icon and name (DrawItemName).
//
// Bad input (the bag's slots and item records come from the save and the
// player's files): a slot whose id names no record is an empty cell; the
// parameter of an id without a record is 0.
#include <cstddef>

#include "game/core/data/data_tables.guest.h"
#include "game/core/data/data_tables.h"
#include "game/core/draw/strings.guest.h"
#include "game/core/draw/text.guest.h"
#include "game/core/top/app.h"
#include "game/core/top/game_class.h"
#include "game/core/top/game_step.guest.h"
#include "game/engine/graphics/graphics_calls.h"
#include "game/engine/resource/resource_calls.h"
#include "game/field/field_rules.guest.h"
#include "game/menu/bag_slots.h"
#include "game/menu/item_list.guest.h"
#include "game/menu/menu_class.h"
#include "game/menu/shop_data.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"

namespace {

using engine::call_args;
using engine::call_args_float;

constexpr uint32_t kFieldUse = 1, kLocked = 2, kSavePoint = 8;
constexpr uint32_t kSaveEntry = 0x400;  // the main menu's save entry
constexpr int32_t kFieldMode = 3, kFieldOnly = 13, kTeleport = 14;
constexpr uint32_t kWhite = 0xffffffffu, kGrey = 0x808080ffu, kIconColour = 0xffffff00u;

MenuClass* menu_of(uint64_t self) { return guest_ptr<MenuClass>(self); }
uint64_t word(int32_t v) { return static_cast<uint32_t>(v); }
uint64_t field() { return game_address() + offsetof(GameClass, field); }
bool yes(uint64_t v) { return (v & 0xff) != 0; }
bool equipment(const ITEM_DATA& item) { return item.kind >= 1 && item.kind <= 23 && item.kind != 15; }

// Whether the row of `item` is drawn usable (else dimmed).
bool usable(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t record) {
  const ITEM_DATA* item = guest_ptr<const ITEM_DATA>(record);
  const uint32_t u = item->use_flags;
  if ((u & kSavePoint) != 0)
    return (menu_of(self)->menu_enable & kSaveEntry) != 0 &&
           yes(call_args(frame, ctx, FieldClass_IsSaveEnabled, {field()}));
  const bool blocked = (u & kLocked) != 0 && game_object()->field.item_block != 0;
  if ((u & kFieldUse) != 0) {
    const int32_t t = item->param1;
    if (t == 0) return false;
    if (t == kTeleport)
      return yes(call_args(frame, ctx, GameClass_ModeCheck, {game_address(), kFieldMode})) &&
             yes(call_args(frame, ctx, FieldClass_IsTeleportEnabled, {field()})) && !blocked;
    if (t == kFieldOnly)
      return yes(call_args(frame, ctx, GameClass_ModeCheck, {game_address(), kFieldMode})) && !blocked;
    return !blocked;
  }
  return equipment(*item) && !blocked;
}

void kind_icon(GuestFrame& frame, GuestContext* ctx, uint32_t kind, bool dimmed, int32_t x, int32_t y, int32_t align) {
  const int32_t n = shop::kind_icon(kind);
  if (n == 0) return;
  call_args_float(
      frame, ctx, GameClass_DrawIcon,
      {game_address(), game_object()->graphics, word(dimmed ? arm::add(n, 1) : n), word(align), 0, 255, kIconColour},
      {static_cast<float>(x), static_cast<float>(y)});
}

}  // namespace

// The cells: the last filled slot + 1, even, at least 2; the cursor kept
// inside them and the rows (two cells a row) for the scroll.
GUEST_NAMED(MenuClass_CalcItemListSelectCount, "MenuClass::CalcItemListSelectCount()") {
  MenuClass* m = menu_of(guest_pointer(ctx, 0));
  int32_t n = 2;
  for (int32_t i = 0; i < menu::kBagSlots; ++i)
    if (menu::bag_slot_id(i) != 0) n = i + 1;
  if ((n & 1) != 0) n = n + 1;
  m->item_list_length = n;
  if (m->item_cursor >= n - 1) m->item_cursor = n - 1;
  m->scroll_rows = n / 2 + n % 2;
}

GUEST_NAMED(MenuClass_IsEquipItem, "MenuClass::IsEquipItem(ITEM_DATA*)") {
  const uint64_t item = guest_pointer(ctx, 1);
  guest_return_bool(ctx, item != 0 && equipment(*guest_ptr<const ITEM_DATA>(item)));
}

GUEST_NAMED(MenuClass_GetItemParam, "MenuClass::GetItemParam(int)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t item = call_args(frame, ctx, GameClass_GetItemData, {game_address(), guest_uint(ctx, 1)});
  guest_return_int(ctx, item != 0 ? static_cast<int16_t>(guest_ptr<const ITEM_DATA>(item)->power[0]) : 0);
}

// x1 the item (nothing when null), w2 its count, w3 and w4 the row's place,
// w5 the alignment. x19 the menu, x20 the item, w21-w24 the rest.
GUEST_NAMED(MenuClass_DrawMenuItem, "MenuClass::DrawMenuItem(ITEM_DATA*, int, int, int, int)") {
  GuestFrame frame(ctx, kPlace, 64, GuestSaves{}.x(19, 20, 21, 22).x(23, 24));
  const uint64_t self = ctx->x[19] = guest_pointer(ctx, 0);
  const uint64_t item = ctx->x[20] = guest_pointer(ctx, 1);
  ctx->x[21] = guest_uint(ctx, 2);
  ctx->x[22] = guest_uint(ctx, 3);
  ctx->x[23] = guest_uint(ctx, 4);
  ctx->x[24] = guest_uint(ctx, 5);
  if (item == 0) return;
  const bool ok = usable(frame, ctx, self, item);
  const int32_t count = guest_int(ctx, 21), x = guest_int(ctx, 22), y = guest_int(ctx, 23), align = guest_int(ctx, 24);
  kind_icon(frame, ctx, guest_ptr<const ITEM_DATA>(item)->kind, !ok, arm::add(x, 29), y, align);
  call_args(frame, ctx, GameClass_SetColor_int, {game_address(), ok ? kWhite : kGrey});
  const uint64_t name = guest_ptr<const ITEM_DATA>(item)->name;
  if (name != 0)
    call_args(frame, ctx, GameClass_DrawString_graphics,
              {game_address(), name, word(arm::add(x, 53)), word(y), word(arm::add(align & 0x38, 1))});
  call_args(frame, ctx, GameClass_DrawValueString,
            {game_address(), word(count), word(arm::add(x, 280)), word(y), word(align | 4)});
}

// x1 the item, w2 and w3 the place: its kind icon, never dimmed, and its
// name in white 24 units on.
GUEST_NAMED(MenuClass_DrawItemName, "MenuClass::DrawItemName(ITEM_DATA*, int, int)") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20, 21));
  const uint64_t item = ctx->x[19] = guest_pointer(ctx, 1);
  ctx->x[20] = guest_uint(ctx, 2);
  ctx->x[21] = guest_uint(ctx, 3);
  if (item == 0) return;
  const int32_t x = guest_int(ctx, 20), y = guest_int(ctx, 21);
  kind_icon(frame, ctx, guest_ptr<const ITEM_DATA>(item)->kind, false, x, y, 9);
  call_args(frame, ctx, GameClass_SetColor_int, {game_address(), kWhite});
  const uint64_t name = guest_ptr<const ITEM_DATA>(item)->name;
  if (name != 0)
    call_args(frame, ctx, GameClass_DrawString_graphics, {game_address(), name, word(arm::add(x, 24)), word(y), 9});
}

// Members of the item screen that the magic screen shares: the party's
// member pictures (ReadMenuImage_All) and the target panel's marks and
// drawing (DrawUseSelectChar).
//
// Bad input: a list entry whose party slot names no member record loads
// no picture (the picture loader's rule); the target list's rows are read
// within the rows it was made with.
#include <algorithm>
#include <cstddef>

#include "game/core/top/app.h"
#include "game/engine/resource/resource_calls.h"
#include "game/menu/item_screen.guest.h"
#include "game/menu/menu_class.h"
#include "game/menu/menu_pictures.h"
#include "game/ui/menu_item.h"
#include "game/ui/menu_widget.guest.h"
#include "runtime/guest_frame.h"

namespace {

using engine::call_args;

constexpr uint64_t kListSelected = 224;  // the target list's selected row
constexpr uint64_t kRowSelected = offsetof(JobsMenuMemberInfoItem, show_hand);
constexpr uint64_t kRowAllMarked = offsetof(JobsMenuMemberInfoItem, show_blink_hand);
static_assert(kRowSelected == 184 && kRowAllMarked == 185);
constexpr int32_t kTargetRows = 8;

MenuClass* menu_of(uint64_t self) { return guest_ptr<MenuClass>(self); }

}  // namespace

// x1 the member ids, w2 their count, w3 the picture style flag. x19 the
// menu, x20 the ids, w21 the count, w22 the index, w23 the style.
GUEST_NAMED(MenuClass_ReadMenuImage_All, "MenuClass::ReadMenuImage_All(int*, int, bool)") {
  GuestFrame frame(ctx, kPlace, 64, GuestSaves{}.x(19, 20, 21, 22, 23));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  ctx->x[21] = guest_uint(ctx, 2);
  ctx->x[23] = guest_uint(ctx, 3) & 0xff;
  for (ctx->x[22] = 0; guest_int(ctx, 22) < guest_int(ctx, 21); ctx->x[22] = guest_uint(ctx, 22) + 1u) {
    const int32_t i = guest_int(ctx, 22);
    if (guest_read<int32_t>(ctx->x[20] + 4ull * static_cast<uint32_t>(i)) == -1) continue;
    menu::load_slot_picture(frame, ctx, ctx->x[19], i, ctx->x[23] != 0);
  }
}

// w5: every row marked (the whole party is the target). The rectangle in
// w2-w4 is not used.
GUEST_NAMED(MenuClass_DrawUseSelectChar, "MenuClass::DrawUseSelectChar(KelGraphics3D*, int, int, int, bool)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  const uint64_t self = ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  const bool all = (guest_uint(ctx, 5) & 0xff) != 0;
  const uint64_t w = menu_of(self)->target_list;
  if (w == 0) return;
  const uint64_t list = call_args(frame, ctx, MenuWidget_GetItem, {w, 0});
  if (list != 0) {
    const JobsMenuItemListControl* l = ui::item_list(list);
    const uint64_t selected = guest_read<uint64_t>(list + kListSelected);
    const int32_t rows = l->items != 0 ? std::min(l->item_count, kTargetRows) : 0;
    for (int32_t k = 0; k < rows; ++k) {
      const uint64_t row = guest_read<uint64_t>(l->items + 8ull * static_cast<uint32_t>(k));
      if (row == 0) continue;
      const bool enabled = ui::item(row)->touchable != 0;
      guest_write<uint8_t>(row + kRowSelected, enabled && !all && row == selected ? 1 : 0);
      guest_write<uint8_t>(row + kRowAllMarked, enabled && all ? 1 : 0);
    }
  }
  call_args(frame, ctx, MenuWidget_Draw, {menu_of(self)->target_list, ctx->x[20]});
}

// What the battle's command menu, its lists and the target selection share:
// the menu's lists and widgets by index, the list settings they apply, the
// touch panel's state of touch 0 and the drag's repeat rule.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "game/battle/battle_class.h"
#include "game/battle/battle_provider.h"
#include "game/core/ctrl/sound_ctrl.guest.h"
#include "game/core/top/app.h"
#include "game/core/top/game_class.h"
#include "game/engine/graphics/graphics_calls.h"
#include "game/engine/graphics/touch_panel.guest.h"
#include "game/engine/graphics/touch_panel.h"
#include "game/engine/platform/platform_functions.guest.h"
#include "game/engine/resource/resource_calls.h"
#include "game/ui/menu_button.guest.h"
#include "game/ui/menu_item.h"
#include "game/ui/menu_widget.guest.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"

namespace command_menu {

// The list and widget of each role, by index in the battle's arrays.
constexpr int32_t kCommandMenu = 0, kEquipMenu = 5, kMenuLists = 6;
// Widget item ids.
constexpr int32_t kBackId = 2, kCommandListId = 3, kSubListId = 4, kTargetListId = 5, kEquipItemId = 6;
constexpr int32_t kNameButtonId = 7, kScrollBarId = 8;
// The field outside the menus, as touch areas.
constexpr int32_t kFieldArea = 10000;
constexpr uint32_t kKeyCancel = 0x400000;
// A drag counts once touch 0 is this far from its start; a step of it this far.
constexpr float kDragStart = 24.0f, kDragStep = 20.0f;

inline BattleClass* battle(uint64_t self) { return guest_ptr<BattleClass>(self); }
inline uint64_t list_at(uint64_t self, int32_t k) {
  return battle(self)->command_lists + sizeof(JobsMenuListControl) * static_cast<uint64_t>(static_cast<int64_t>(k));
}
inline uint64_t widget_at(uint64_t self, int32_t k) {
  return battle(self)->menu_widgets + sizeof(MenuWidget) * static_cast<uint64_t>(static_cast<int64_t>(k));
}
inline uint64_t list_entry_at(uint64_t list, int32_t i) {
  return ui::list(list)->items + sizeof(JobsMenuListItem) * static_cast<uint64_t>(static_cast<int64_t>(i));
}
inline uint32_t w32(int32_t v) { return static_cast<uint32_t>(v); }
// The target selection's work after its active byte.
struct TargetSelectWork {
  int32_t flags;
  int32_t kind;
  int32_t start_kind;
  int32_t target_id;
  uint64_t target;  // BTLACT*
  int32_t draw_wait;
};
constexpr size_t kTargetWork = 31824;
static_assert(offsetof(BattleClass, target_group) == kTargetWork + offsetof(TargetSelectWork, kind));
static_assert(offsetof(BattleClass, target_work8) == kTargetWork + offsetof(TargetSelectWork, target));
static_assert(offsetof(BattleClass, target_delay) == kTargetWork + offsetof(TargetSelectWork, draw_wait));
inline TargetSelectWork& select_work(uint64_t self) { return *guest_ptr<TargetSelectWork>(self + kTargetWork); }
// The user value of a list's entry i.
inline int32_t entry_id(uint64_t list, int32_t i) { return ui::list_entry(list_entry_at(list, i))->user_value; }
// The command entry being entered, taken within the two entries a command
// has, so that its sub-list (1, 2) and target list (3, 4) stay in the arrays.
int32_t entry_index(uint64_t self);

inline void play_se(GuestFrame& frame, GuestContext* ctx) {
  engine::call_args(frame, ctx, SoundCtrlClass_ReserveSE, {game_address() + offsetof(GameClass, sound_ctrl), 1});
}
inline KelTouchPanel* touch_panel(GuestFrame& frame, GuestContext* ctx) {
  return guest_ptr<KelTouchPanel>(engine::call_args(frame, ctx, GetTouchInfo, {}));
}

// A list's look. `align` below 0 keeps the list's own.
struct ListLook {
  int32_t id;
  int32_t style;
  int32_t columns;
  int32_t rows;
  float column_width;
  int32_t row_height;
  float text_x;
  int32_t text_size;
  int32_t align;
};
inline void apply_look(uint64_t list, const ListLook& k, uint64_t rect) {
  MenuItem* m = ui::item(list);
  JobsMenuListControl* l = ui::list(list);
  m->id = k.id;
  l->frame_type = k.style;
  l->column_count = k.columns;
  l->row_count = k.rows;
  l->cell_width = k.column_width;
  l->cell_height = static_cast<float>(k.row_height);
  l->text_offset_y = static_cast<float>(k.row_height) * 0.5f;
  l->text_offset_x = k.text_x;
  l->text_size = k.text_size;
  if (k.align >= 0) l->text_align = k.align;
  std::memcpy(&m->x, guest_ptr<uint8_t>(rect), 16);
}
// The row height of a list: `room` / (listRowParameter + extra), 0 when
// the divisor is 0.
inline int32_t row_height(int32_t room, int32_t extra) {
  const int32_t p = guest_ptr<int32_t>(battle_role(BattleRole::kListRowParameter))[0];
  return arm::div(room, arm::add(p, extra));
}

// Whether a held drag is evaluated this frame: a fresh press, or a hold of
// 11 frames or more on every fifth frame from the 14th.
inline bool drag_due(const KelTouchPanel* t) {
  if (t->latched[0]) return true;
  const int32_t held = t->hold_frames[0];
  return t->held[0] && held >= 11 && arm::rem(arm::sub(held, 4), 5) == 0;
}
// The selected entry of a list, -1 when it is outside the entries.
inline int32_t selected_entry(uint64_t list) {
  const JobsMenuListControl* l = ui::list(list);
  const int32_t s = l->selected_index;
  return s >= 0 && s < l->item_count ? s : -1;
}

// A new JobsMenuButton (kind, id, value, caption, rectangle).
inline uint64_t new_button(GuestFrame& frame, GuestContext* ctx, int32_t kind, int32_t id, int32_t value,
                           uint64_t caption, int32_t x, int32_t y, int32_t w, int32_t h) {
  const uint64_t b = engine::call_new(frame, ctx, sizeof(JobsMenuButton));
  engine::call_args_stack(frame, ctx, JobsMenuButton_ctor,
                          {b, w32(kind), w32(id), w32(value), caption, w32(x), w32(y), w32(w)}, {w32(h)});
  return b;
}

// The frame's touch areas replaced by one field area, queried at the start
// of touch 0.
inline void query_field(GuestFrame& frame, GuestContext* ctx, float x, float y, float w, float h) {
  const uint64_t panel = guest_addr(touch_panel(frame, ctx));
  engine::call_args(frame, ctx, KelTouchPanel_StartTouchRectCheck, {panel});
  engine::call_args_float(frame, ctx, KelTouchPanel_SetTouchRect, {panel, w32(kFieldArea)}, {x, y, w, h});
  engine::call_args(frame, ctx, KelTouchPanel_GetHitStartTouchRectID, {panel, 0});
}

// A held drag of touch 0 that counts this frame, over a widget holding the
// list `list_id`: its movement in *d.
inline bool drag_move(GuestFrame& frame, GuestContext* ctx, uint64_t widget, int32_t list_id, vector2* d) {
  const uint64_t panel = guest_addr(touch_panel(frame, ctx));
  engine::call_args(frame, ctx, KelTouchPanel_CalcMoveLength, {panel, 0});
  if (!(guest_float(ctx, 0) > kDragStart)) return false;
  if (engine::call_args(frame, ctx, MenuWidget_GetItem, {widget, w32(list_id)}) == 0) return false;
  if (!drag_due(guest_ptr<KelTouchPanel>(panel))) return false;
  engine::call_args(frame, ctx, KelTouchPanel_CalcMovePosition, {panel, 0});
  *d = vector2{guest_float(ctx, 0), guest_float(ctx, 1)};
  return true;
}
inline float magnitude(float v) { return v < 0.0f ? -v : v; }

}  // namespace command_menu

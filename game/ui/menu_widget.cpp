// MenuWidget, the container of touch items: once a logic step it turns the
// touch panel's touch 0 into calls of its items' touch operations (the last
// added item first: later items lie on top), and in the draw pass it draws
// the visible items, each clipped to its rectangle. Items that fire store the
// widget's result.
#include <cstddef>

#include "game/engine/graphics/graphics3d.guest.h"
#include "game/engine/graphics/graphics_calls.h"
#include "game/engine/graphics/touch_panel.guest.h"
#include "game/engine/graphics/touch_panel.h"
#include "game/engine/platform/platform_functions.guest.h"
#include "game/math/vectors.guest.h"
#include "game/ui/menu_collection.guest.h"
#include "game/ui/menu_item.h"
#include "game/ui/menu_widget.guest.h"
#include "game/ui/ui_calls.h"
#include "runtime/arith.h"
#include "runtime/guest_hooks.h"

namespace {

using namespace ui;

// The site inside Update where the on-screen bounds are set up.
constexpr uint64_t kOnScreenSite = 0x4135a8;

// Compares addresses along the whole list; an empty list gives false. SetActiveItem uses it to
// refuse an item that this widget does not hold.
bool in_list(uint64_t self, uint64_t it) {
  for (uint64_t n = widget(self)->items.head; n != 0; n = node(n)->next)
    if (node(n)->item == it) return true;
  return false;
}

// Leave on every item whose active flag is set, the flag cleared on all.
void leave_active(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  for (uint64_t n = widget(self)->items.head; n != 0; n = node(n)->next) {
    const uint64_t it = node(n)->item;
    // Leave runs while the flag is still set, and the flag is cleared afterwards whatever the
    // handler did. The next link is read after the call, so a handler must not free the node being
    // visited.
    if (item(it)->active != 0) call_slot(frame, ctx, it, kSlotLeave);
    item(it)->active = 0;
  }
}

void reset_active(GuestContext* ctx, GuestNamedPlace* place, bool result) {
  GuestFrame frame(ctx, place, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  // Cleared before the Leave calls, so their handlers already find the widget without an active
  // item. The selected item is kept.
  widget(ctx->x[19])->active_item = 0;
  leave_active(frame, ctx, ctx->x[19]);
  MenuWidget* w = widget(ctx->x[19]);
  w->touched = 0;
  if (result) w->result_kind = w->result_id = w->result_value = 0;
}

enum class TouchState { kPress, kRelease, kHeld, kNone };

TouchState touch_state(const KelTouchPanel* t) {
  // The order decides when several flags are set at once: a press wins over a release, and a
  // release over a held touch. Only touch 0 is looked at.
  if (t->trigger[0]) return TouchState::kPress;
  if (t->release[0]) return TouchState::kRelease;
  if (t->held[0]) return TouchState::kHeld;
  return TouchState::kNone;
}

}  // namespace

GUEST_NAMED(MenuWidget_ctor, "MenuWidget::MenuWidget()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  MenuWidget* w = widget(ctx->x[19]);
  w->active_item = w->selected_item = w->released_item = 0;
  w->touched = 0;
  guest_set_pointer(ctx, 0, items_of(ctx->x[19]));
  frame.call(MenuItemCollection_ctor);
  w = widget(ctx->x[19]);
  // result_index is zeroed here alone; Initialize, Update and the reset methods clear just the
  // other three result fields.
  w->result_kind = w->result_id = w->result_value = w->result_index = 0;
}

GUEST_NAMED(MenuWidget_dtor, "MenuWidget::~MenuWidget()") {
  on_list(ctx, kPlace, offsetof(MenuWidget, items), MenuItemCollection_dtor);
}

GUEST_NAMED(MenuWidget_Initialize, "MenuWidget::Initialize()") {
  MenuWidget* w = widget(guest_pointer(ctx, 0));
  w->active_item = w->selected_item = 0;
  w->result_kind = w->result_id = w->result_value = 0;
  w->touched = 0;
  w->items.owns_nodes = 1;
}

GUEST_NAMED(MenuWidget_Finalize, "MenuWidget::Finalize()") {
  on_list(ctx, kPlace, offsetof(MenuWidget, items), MenuItemCollection_RemoveAll);
}

GUEST_NAMED(MenuWidget_Clear, "MenuWidget::Clear()") {
  on_list(ctx, kPlace, offsetof(MenuWidget, items), MenuItemCollection_RemoveAll);
}

GUEST_FUNCTION(MenuWidget_AddItem, 0x413988, "MenuWidget::AddItem(MenuItem*)") {
  HOOK_ENTRY_WHEN(ctx, enh_layout_hook, kHookSwitchEnhance | kHookSwitchCtrlUi, kOffset);
  GuestFrame frame(ctx, kOffset, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  // A null item is ignored, so the owner write below has a real item to work on.
  if (ctx->x[20] == 0) return;
  guest_set_pointer(ctx, 0, items_of(ctx->x[19]));
  guest_set_pointer(ctx, 1, ctx->x[20]);
  frame.call(MenuItemCollection_AddItem);
  // Items report through this pointer: MenuTextButton::TouchUp passes it to SetResultParam, and a
  // panel lends it to its children during touch calls.
  item(ctx->x[20])->owner = ctx->x[19];
}

GUEST_NAMED(MenuWidget_RemoveItem, "MenuWidget::RemoveItem(MenuItem*)") {
  GuestFrame frame(ctx, kPlace, 16);
  if (guest_pointer(ctx, 1) == 0) return;
  // Only the first argument is replaced, by the list; the item is still in the second one for the
  // collection's call.
  guest_set_pointer(ctx, 0, items_of(guest_pointer(ctx, 0)));
  frame.call(MenuItemCollection_RemoveItem);
}

GUEST_NAMED(MenuWidget_GetItem, "MenuWidget::GetItem(int)") {
  on_list(ctx, kPlace, offsetof(MenuWidget, items), MenuItemCollection_GetItem);
}

GUEST_NAMED(MenuWidget_SetActiveItem, "MenuWidget::SetActiveItem(MenuItem*)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  widget(ctx->x[19])->active_item = 0;
  // The flags are dropped without calling Leave, unlike in leave_active.
  for (uint64_t n = widget(ctx->x[19])->items.head; n != 0; n = node(n)->next) item(node(n)->item)->active = 0;
  // With null or an item of another widget, the method ends here, having only cleared the active
  // state.
  if (ctx->x[20] == 0 || !in_list(ctx->x[19], ctx->x[20])) return;
  widget(ctx->x[19])->active_item = ctx->x[20];
  // Enter runs with active_item already pointing at the item but before its active flag is set,
  // since the flag is written after the call.
  call_slot(frame, ctx, ctx->x[20], kSlotEnter);
  MenuItem* m = item(ctx->x[20]);
  m->active = 1;
  // An item that is not selectable becomes active but leaves the earlier selection in place.
  if (m->selectable != 0) widget(ctx->x[19])->selected_item = ctx->x[20];
}

GUEST_NAMED(MenuWidget_ResetActiveItem, "MenuWidget::ResetActiveItem()") { reset_active(ctx, kPlace, false); }

// Differs from ResetActiveItem only in that it also clears the result kind, id and value.
GUEST_NAMED(MenuWidget_ResetSelectState, "MenuWidget::ResetSelectState()") { reset_active(ctx, kPlace, true); }

GUEST_NAMED(MenuWidget_ResetResultParam, "MenuWidget::ResetResultParam()") {
  MenuWidget* w = widget(guest_pointer(ctx, 0));
  w->result_kind = w->result_id = w->result_value = 0;
}

GUEST_NAMED(MenuWidget_SetResultParam, "MenuWidget::SetResultParam(int, int, int)") {
  MenuWidget* w = widget(guest_pointer(ctx, 0));
  // Overwrites what is there, so if two items fire in one step the later call is the one that
  // remains.
  w->result_kind = guest_int(ctx, 1);
  w->result_id = guest_int(ctx, 2);
  w->result_value = guest_int(ctx, 3);
}

// x19 the widget, x20 the node, x21 the item; locals: the touch point, the
// point relative to the item, and the argument of a touch operation.
GUEST_FUNCTION(MenuWidget_Update, 0x4134a4, "MenuWidget::Update()") {
  HOOK_OBSERVE(ctx, padui_menuwidget_update_hook, kOffset);
  GuestFrame frame(ctx, kOffset, 16 + 32 + 32, GuestSaves{}.x(19, 20, 21));
  const uint64_t point = frame.local(0), rel = frame.local(8), arg = frame.local(16);
  ctx->x[19] = guest_pointer(ctx, 0);
  MenuWidget* w = widget(ctx->x[19]);
  // A result lasts from one Update to the next: it is cleared here even if no touch follows, so it
  // must be read after the Update that stored it and before the next one.
  w->result_kind = w->result_id = w->result_value = 0;
  w->touched = 0;
  // Starting at the tail offers a touch to the topmost item first.
  for (ctx->x[20] = widget(ctx->x[19])->items.tail; ctx->x[20] != 0; ctx->x[20] = node(ctx->x[20])->prev) {
    ctx->x[21] = node(ctx->x[20])->item;
    if (item(ctx->x[21])->enabled == 0 || item(ctx->x[21])->touchable == 0) continue;
    frame.call(GetTouchInfo);
    const uint64_t panel = guest_pointer(ctx, 0);
    // Without a touch panel there is no touch to route.
    if (panel == 0) break;
    guest_set_pointer(ctx, 0, panel);
    guest_set_word(ctx, 1, 0);
    frame.call(KelTouchPanel_GetPosition);
    const vector2 p{guest_float(ctx, 0), guest_float(ctx, 1)};
    guest_write<vector2>(point, p);
    const uint64_t self = ctx->x[19], it = ctx->x[21];
    const vector2 r{p.x - item(it)->x, p.y - item(it)->y};
    guest_write<vector2>(rel, r);
    // Inside this switch, continue goes straight on to the next item, while break leads to the
    // check of x20 below it.
    switch (touch_state(guest_ptr<KelTouchPanel>(panel))) {
      case TouchState::kPress: {
        const bool hit = hit_with_margin(frame, ctx, rel, item(it));
        guest_set_pointer(ctx, 0, point);
        // The press must also lie on the screen, given as 0, 0, 640, 384. For an item at x 600
        // with a width of 80, a touch at 650 is 50 into the item but past 640, so it is not taken.
        guest_set_float(ctx, 0, 0.0f);
        guest_set_float(ctx, 1, 0.0f);
        guest_set_float(ctx, 2, 640.0f);
        guest_set_float(ctx, 3, 384.0f);
        HOOK_OBSERVE(ctx, enh_text_hook, kOnScreenSite);
        guest_set_pointer(ctx, 0, point);
        frame.call(vector2_IsPointIn);
        // A bool comes back in the low byte of the register and the bits above it are not defined,
        // hence the mask.
        const bool on_screen = (guest_uint(ctx, 0) & 0xff) != 0;
        // While an item is active, no other can take a press, not even one that catches all
        // touches.
        if (widget(self)->active_item != 0) continue;
        // catch_all_touches overrides both the hit and the screen test, so such an item also keeps
        // the press from those nearer the head.
        if (!((hit && on_screen) || item(it)->catch_all_touches != 0)) continue;
        guest_set_pointer(ctx, 0, self);
        guest_set_pointer(ctx, 1, it);
        // Must come before TouchDown: MenuPanel::TouchDown checks whether the panel is the
        // selected item, which is set in this call, to hand the selection on to its child.
        frame.call(MenuWidget_SetActiveItem);
        call_touch(frame, ctx, ctx->x[21], kSlotTouchDown, arg, guest_read<vector2>(rel));
        widget(ctx->x[19])->touched = 1;
        // Zero marks the press as taken. The check after the switch then ends the walk, so items
        // further down never see it.
        ctx->x[20] = 0;
        break;
      }
      case TouchState::kRelease:
        if (widget(self)->active_item == it) {
          // TouchUp comes first, while the item is still the widget's active one; Leave follows
          // for every item still flagged. The walk then goes on, so that lower items can get their
          // TouchLeave.
          call_touch(frame, ctx, it, kSlotTouchUp, arg, r);
          widget(ctx->x[19])->active_item = 0;
          leave_active(frame, ctx, ctx->x[19]);
          widget(ctx->x[19])->touched = 1;
        } else if (item(it)->active != 0 || item(it)->touch_inside != 0) {
          call_touch(frame, ctx, it, kSlotTouchLeave, arg, r);
          item(ctx->x[21])->touch_inside = 0;
          widget(ctx->x[19])->touched = 1;
        }
        break;
      case TouchState::kHeld:
        // The active item receives moves wherever the touch goes, even outside its rectangle,
        // which is what makes dragging work.
        if (widget(self)->active_item == it) {
          call_touch(frame, ctx, it, kSlotTouchMove, arg, r);
          widget(ctx->x[19])->touched = 1;
        } else {
          const MenuItem* m = item(it);
          const bool inside = 0.0f <= r.x && r.x <= m->w && 0.0f <= r.y && r.y <= m->h;
          // Enter and leave are sent by comparing the position with touch_inside. This branch does
          // not write that flag itself, so the item's handlers have to keep it up to date, or the
          // same call would repeat in each step.
          if (inside && m->touch_inside == 0)
            call_touch(frame, ctx, it, kSlotTouchEnter, arg, r);
          else if (!inside && m->touch_inside != 0)
            call_touch(frame, ctx, it, kSlotTouchLeave, arg, r);
        }
        break;
      case TouchState::kNone:
        if (item(it)->active != 0 || item(it)->touch_inside != 0) call_touch(frame, ctx, it, kSlotTouchLeave, arg, r);
        // The flag is read again, since TouchLeave may have changed it; Leave is called only if it
        // is still set.
        if (item(ctx->x[21])->active != 0) call_slot(frame, ctx, ctx->x[21], kSlotLeave);
        item(ctx->x[21])->active = 0;
        break;
    }
    if (ctx->x[20] == 0) break;
  }
  // A second walk, after the touch has been routed, so an item's Update sees the outcome of this
  // step. It also runs when there is no touch panel, and it includes enabled items that are not
  // touchable.
  for (ctx->x[20] = widget(ctx->x[19])->items.head; ctx->x[20] != 0; ctx->x[20] = node(ctx->x[20])->next) {
    ctx->x[21] = node(ctx->x[20])->item;
    if (item(ctx->x[21])->enabled != 0) call_slot(frame, ctx, ctx->x[21], kSlotUpdate);
  }
}

// x19 the widget, x20 the graphics object, x21 the node.
GUEST_FUNCTION(MenuWidget_Draw, 0x4138e4, "MenuWidget::Draw(KelGraphics3D&)") {
  HOOK_ENTRY(ctx, enh_layout_hook, kOffset);
  HOOK_ENTRY(ctx, ctrlui_draw_hook, kOffset);
  GuestFrame frame(ctx, kOffset, 48, GuestSaves{}.x(19, 20, 21));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  // Head to tail, the reverse of the touch order, so the item drawn last is the first to be
  // offered a press.
  for (ctx->x[21] = widget(ctx->x[19])->items.head; ctx->x[21] != 0; ctx->x[21] = node(ctx->x[21])->next) {
    const uint64_t it = node(ctx->x[21])->item;
    if (item(it)->visible == 0) continue;
    const uint64_t g = ctx->x[20];
    guest_set_pointer(ctx, 0, g);
    frame.call(KelGraphics3D_PushMatrix);
    const MenuItem* m = item(it);
    // The scissor takes the item's rectangle in the widget's coordinates, while the translation
    // below moves the origin to the item's corner. That is why an item draws from (0, 0), as
    // MenuTextButton::Draw does with its box.
    engine::call_args(frame, ctx, KelGraphics3D_SetScissor,
                      {g, static_cast<uint32_t>(arm::f2i(m->x)), static_cast<uint32_t>(arm::f2i(m->y)),
                       static_cast<uint32_t>(arm::f2i(m->w)), static_cast<uint32_t>(arm::f2i(m->h))});
    m = item(it);
    guest_set_pointer(ctx, 0, g);
    guest_set_float(ctx, 0, m->x);
    guest_set_float(ctx, 1, m->y);
    guest_set_float(ctx, 2, 0.0f);
    frame.call(KelGraphics3D_Translate);
    call_draw(frame, ctx, it, ctx->x[20]);
    // Scissor and matrix are both undone for each item, so neither the clipping nor the offset
    // carries over to the next.
    guest_set_pointer(ctx, 0, ctx->x[20]);
    frame.call(KelGraphics3D_ResetScissor);
    guest_set_pointer(ctx, 0, ctx->x[20]);
    frame.call(KelGraphics3D_PopMatrix);
  }
}

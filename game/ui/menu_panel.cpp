// Two item classes of the kit: MenuPanel, an item holding child items in its
// own scrolled coordinates (the first child that a press hits takes the
// touch), and MenuTextButton, a filled box with a caption that reports its id
// when a touch lifts on it.
#include <cstddef>

#include "game/engine/graphics/graphics3d.guest.h"
#include "game/engine/graphics/graphics3d.h"
#include "game/engine/graphics/graphics_calls.h"
#include "game/engine/graphics/images.guest.h"
#include "game/engine/graphics/shapes.guest.h"
#include "game/math/vectors.guest.h"
#include "game/ui/menu_collection.guest.h"
#include "game/ui/menu_item.guest.h"
#include "game/ui/menu_item.h"
#include "game/ui/menu_panel.guest.h"
#include "game/ui/menu_widget.guest.h"
#include "game/ui/ui_calls.h"
#include "game/ui/ui_provider.h"
#include "runtime/arith.h"

namespace {

using namespace ui;

// Both callers run this after the base constructor, so the values set here are the ones that
// remain. The content size starts out equal to the item's own size: a 200 by 80 rectangle gives a
// content_size of {200, 80}.
void set_rect(uint64_t self, int32_t id, int32_t x, int32_t y, int32_t w, int32_t h) {
  MenuItem* m = item(self);
  m->id = id;
  m->x = static_cast<float>(x);
  m->y = static_cast<float>(y);
  m->w = static_cast<float>(w);
  m->h = static_cast<float>(h);
  m->content_size = {m->w, m->h};
}

// The panel (x19) forwards a touch operation to its active child, with the
// point moved into the child's coordinates and the child's owner replaced by
// the panel's for the call.
void forward_to_child(GuestFrame& frame, GuestContext* ctx, int slot, vector2 p, uint64_t arg) {
  // Needs the panel in x19 and a non-zero active_child, which TouchMove and TouchUp check before
  // they call. Scroll and position are both subtracted: a point at (100, 80) in a panel scrolled
  // by (0, -20) reaches a child at (30, 40) as (70, 60).
  const uint64_t self = ctx->x[19];
  const uint64_t child = panel(self)->active_child;
  const MenuItem* c = item(child);
  const vector2 scroll = item(self)->scroll_offset;
  const vector2 rel{p.x - scroll.x - c->x, p.y - scroll.y - c->y};
  // The child and its real owner sit in x20 and x21, registers a callee preserves, so both are
  // still there after the touch call. The caller's frame must therefore save them. TouchUp also
  // reads the child from x20 once this returns.
  ctx->x[20] = child;
  ctx->x[21] = c->owner;
  // MenuTextButton::TouchUp reports to the item's owner, so the child borrows the panel's for the
  // call. If the panel has no owner, the child gets 0 too and a button reports nothing.
  item(child)->owner = item(self)->owner;
  call_touch(frame, ctx, child, slot, arg, rel);
  item(ctx->x[20])->owner = ctx->x[21];
}

void panel_construct(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  guest_set_pointer(ctx, 0, self);
  frame.call(MenuItem_ctor);
  // Written after the base constructor so that the panel's own table is the one that stays.
  item(self)->vtable = ui_vtable(UiVtable::kMenuPanel);
  guest_set_pointer(ctx, 0, children_of(self));
  frame.call(MenuItemCollection_ctor);
  panel(self)->active_child = 0;
}

void text_button_construct(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  guest_set_pointer(ctx, 0, self);
  frame.call(MenuItem_ctor);
  item(self)->vtable = ui_vtable(UiVtable::kMenuTextButton);
}

}  // namespace

// ---- MenuPanel ---------------------------------------------------------------------------

GUEST_NAMED(MenuPanel_ctor, "MenuPanel::MenuPanel()") {
  GuestFrame frame(ctx, kPlace, 16);
  panel_construct(frame, ctx, guest_pointer(ctx, 0));
}

GUEST_NAMED(MenuPanel_ctor_rect, "MenuPanel::MenuPanel(int, int, int, int, int)") {
  const uint64_t self = guest_pointer(ctx, 0);
  // The arguments are read before the first call, because constructing the base part reuses the
  // argument registers.
  const int32_t id = guest_int(ctx, 1), x = guest_int(ctx, 2), y = guest_int(ctx, 3), w = guest_int(ctx, 4),
                h = guest_int(ctx, 5);
  GuestFrame frame(ctx, kPlace, 16);
  panel_construct(frame, ctx, self);
  set_rect(self, id, x, y, w, h);
}

GUEST_NAMED(MenuPanel_dtor, "MenuPanel::~MenuPanel()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  // As in C++ destructors generally, the object takes its own class's vtable again before it is
  // torn down. The child list is then destroyed before the base part, the reverse of the order in
  // panel_construct.
  item(ctx->x[19])->vtable = ui_vtable(UiVtable::kMenuPanel);
  free_text(frame, ctx, ctx->x[19]);
  guest_set_pointer(ctx, 0, children_of(ctx->x[19]));
  frame.call(MenuItemCollection_dtor);
  guest_set_pointer(ctx, 0, ctx->x[19]);
  frame.call(MenuItem_dtor);
}

GUEST_NAMED(MenuPanel_delete, "MenuPanel::~MenuPanel() [deleting]") { delete_object(ctx, kPlace, MenuPanel_dtor); }

GUEST_NAMED(MenuPanel_Initialize, "MenuPanel::Initialize()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  frame.call(MenuItem_Initialize);
  MenuPanel* p = panel(ctx->x[19]);
  p->active_child = 0;
  // A panel's list gets both ownership flags, whereas MenuWidget::Initialize sets just owns_nodes.
  p->children.owns_nodes = 1;
  p->children.owns_items = 1;
}

GUEST_NAMED(MenuPanel_Finalize, "MenuPanel::Finalize()") {
  GuestFrame frame(ctx, kPlace, 16);
  frame.call(MenuItem_Finalize);
}

GUEST_NAMED(MenuPanel_ClearItems, "MenuPanel::ClearItems()") {
  on_list(ctx, kPlace, offsetof(MenuPanel, children), MenuItemCollection_RemoveAll);
}

// Unlike MenuWidget::AddItem, this stores no owner in the child. The touch operations lend it the
// panel's owner for the length of a call instead.
GUEST_NAMED(MenuPanel_AddItem, "MenuPanel::AddItem(MenuItem*)") {
  on_list(ctx, kPlace, offsetof(MenuPanel, children), MenuItemCollection_AddItem);
}

GUEST_NAMED(MenuPanel_RemoveItem, "MenuPanel::RemoveItem(MenuItem*)") {
  on_list(ctx, kPlace, offsetof(MenuPanel, children), MenuItemCollection_RemoveItem);
}

// x19 the panel, x20 the node, then the child, x21 the child's owner.
GUEST_FUNCTION(MenuPanel_TouchDown, 0x412d00, "MenuPanel::TouchDown(vector2&)") {
  GuestFrame frame(ctx, kOffset, 16 + 32 + 16, GuestSaves{}.x(19, 20, 21));
  const uint64_t rel_at = frame.local(0), arg = frame.local(8);
  ctx->x[19] = guest_pointer(ctx, 0);
  // Copied out before the base call, since the argument registers need not survive it.
  const vector2 p = guest_read<vector2>(guest_pointer(ctx, 1));
  frame.call(MenuItem_TouchDown);
  const vector2 scroll = item(ctx->x[19])->scroll_offset;
  const vector2 local{p.x - scroll.x, p.y - scroll.y};
  // Walks from the head, so where children overlap the one nearer the head wins.
  // MenuWidget::Update starts at the tail instead.
  for (ctx->x[20] = panel(ctx->x[19])->children.head; ctx->x[20] != 0; ctx->x[20] = node(ctx->x[20])->next) {
    const uint64_t child = node(ctx->x[20])->item;
    const MenuItem* c = item(child);
    if (c->enabled == 0 || c->touchable == 0) continue;
    guest_write<vector2>(rel_at, vector2{local.x - c->x, local.y - c->y});
    const bool hit = hit_with_margin(frame, ctx, rel_at, c);
    // A child still active from an earlier press keeps the touch, so no other child can take this
    // one.
    if (panel(ctx->x[19])->active_child != 0) continue;
    // A child with catch_all_touches takes the press even when the point misses it, which also
    // keeps it from the children after it.
    if (!hit && item(child)->catch_all_touches == 0) continue;
    panel(ctx->x[19])->active_child = child;
    // From here x20 holds the child and no longer the node, so the loop must not go round again;
    // the return below sees to that.
    ctx->x[20] = child;
    ctx->x[21] = item(child)->owner;
    item(child)->owner = item(ctx->x[19])->owner;
    call_touch(frame, ctx, child, kSlotTouchDown, arg, guest_read<vector2>(rel_at));
    item(ctx->x[20])->owner = ctx->x[21];
    item(ctx->x[20])->active = 1;
    // Moves the selection from the panel to the child. MenuWidget::SetActiveItem runs before this
    // operation and selects the panel if it is selectable; only in that case does the child
    // replace it. The child's own selectable flag is not asked.
    const uint64_t owner = item(ctx->x[19])->owner;
    if (owner != 0 && widget(owner)->selected_item == ctx->x[19]) widget(owner)->selected_item = ctx->x[20];
    return;
  }
}

GUEST_NAMED(MenuPanel_TouchMove, "MenuPanel::TouchMove(vector2&)") {
  GuestFrame frame(ctx, kPlace, 16 + 32 + 16, GuestSaves{}.x(19, 20, 21));
  ctx->x[19] = guest_pointer(ctx, 0);
  // Without an active child the base class handles the move, with the argument registers still as
  // they came in. With one, the base is bypassed, whereas TouchUp runs the base in both cases.
  if (panel(ctx->x[19])->active_child == 0) {
    frame.call(MenuItem_TouchMove);
    return;
  }
  forward_to_child(frame, ctx, kSlotTouchMove, guest_read<vector2>(guest_pointer(ctx, 1)), frame.local(0));
}

GUEST_NAMED(MenuPanel_TouchUp, "MenuPanel::TouchUp(vector2&)") {
  GuestFrame frame(ctx, kPlace, 16 + 32 + 16, GuestSaves{}.x(19, 20, 21));
  ctx->x[19] = guest_pointer(ctx, 0);
  const vector2 p = guest_read<vector2>(guest_pointer(ctx, 1));
  frame.call(MenuItem_TouchUp);
  if (panel(ctx->x[19])->active_child == 0) return;
  forward_to_child(frame, ctx, kSlotTouchUp, p, frame.local(0));
  // Cleared only after the child's TouchUp has run, so the handler is entered before these two
  // resets. Setting active_child to 0 is what lets the next press pick a child again.
  item(ctx->x[20])->active = 0;
  panel(ctx->x[19])->active_child = 0;
}

GUEST_NAMED(MenuPanel_Update, "MenuPanel::Update()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  // The next link is read after the child's Update returns, so the current node must still exist
  // then.
  for (ctx->x[20] = panel(ctx->x[19])->children.head; ctx->x[20] != 0; ctx->x[20] = node(ctx->x[20])->next) {
    const uint64_t child = node(ctx->x[20])->item;
    if (item(child)->enabled != 0) call_slot(frame, ctx, child, kSlotUpdate);
  }
}

// Children are not clipped by the panel.
GUEST_NAMED(MenuPanel_Draw, "MenuPanel::Draw(KelGraphics3D&)") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20, 21));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  for (ctx->x[21] = panel(ctx->x[19])->children.head; ctx->x[21] != 0; ctx->x[21] = node(ctx->x[21])->next) {
    const uint64_t child = node(ctx->x[21])->item;
    if (item(child)->visible == 0) continue;
    // Each visible child gets its own push and pop, so the offsets of one child do not add to
    // those of the next.
    guest_set_pointer(ctx, 0, ctx->x[20]);
    frame.call(KelGraphics3D_PushMatrix);
    // Scroll plus position mirrors the subtraction in TouchDown. With a scroll of -50 and a child
    // at y 120, the child is drawn at 70, and a touch at 70 gives 70 + 50 - 120 = 0, its top edge.
    engine::call_args_float(frame, ctx, KelGraphics3D_Translate, {ctx->x[20]},
                            {item(ctx->x[19])->scroll_offset.x, item(ctx->x[19])->scroll_offset.y, 0.0f});
    engine::call_args_float(frame, ctx, KelGraphics3D_Translate, {ctx->x[20]}, {item(child)->x, item(child)->y, 0.0f});
    call_draw(frame, ctx, child, ctx->x[20]);
    guest_set_pointer(ctx, 0, ctx->x[20]);
    frame.call(KelGraphics3D_PopMatrix);
  }
}

// ---- MenuTextButton ----------------------------------------------------------------------

GUEST_NAMED(MenuTextButton_ctor, "MenuTextButton::MenuTextButton()") {
  GuestFrame frame(ctx, kPlace, 16);
  text_button_construct(frame, ctx, guest_pointer(ctx, 0));
}

GUEST_NAMED(MenuTextButton_ctor_text, "MenuTextButton::MenuTextButton(int, char const*, int, int, int, int)") {
  const uint64_t self = guest_pointer(ctx, 0), text = guest_pointer(ctx, 2);
  const int32_t id = guest_int(ctx, 1), x = guest_int(ctx, 3), y = guest_int(ctx, 4), w = guest_int(ctx, 5),
                h = guest_int(ctx, 6);
  GuestFrame frame(ctx, kPlace, 16);
  text_button_construct(frame, ctx, self);
  set_rect(self, id, x, y, w, h);
  copy_text(frame, ctx, self, text);
}

GUEST_NAMED(MenuTextButton_dtor, "MenuTextButton::~MenuTextButton()") {
  GuestFrame frame(ctx, kPlace, 16);
  frame.call(MenuItem_dtor);
}

GUEST_NAMED(MenuTextButton_delete, "MenuTextButton::~MenuTextButton() [deleting]") {
  delete_object(ctx, kPlace, MenuTextButton_dtor);
}

// The empty body also means that no base Update is called from here.
GUEST_NAMED(MenuTextButton_Update, "MenuTextButton::Update()") {}

// A drag still fires; only where the touch lifted counts.
GUEST_NAMED(MenuTextButton_TouchUp, "MenuTextButton::TouchUp(vector2&)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  const vector2 p = guest_read<vector2>(guest_pointer(ctx, 1));
  frame.call(MenuItem_TouchUp);
  const MenuItem* m = item(ctx->x[19]);
  // The point is relative to the item and the edges count as inside: on a 100 by 40 button (100,
  // 40) fires and (101, 40) does not. No margin is added, unlike the hit test for a press.
  const bool inside = 0.0f <= p.x && p.x <= m->w && 0.0f <= p.y && p.y <= m->h;
  if (!inside || m->owner == 0) return;
  // Stores kind 1, the button's id and value 0 in the widget. For a button inside a panel, the
  // owner is the one lent by forward_to_child.
  engine::call_args(frame, ctx, MenuWidget_SetResultParam, {m->owner, 1, static_cast<uint32_t>(m->id), 0});
}

GUEST_NAMED(MenuTextButton_Draw, "MenuTextButton::Draw(KelGraphics3D&)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  KelGraphics3D* g = guest_ptr<KelGraphics3D>(ctx->x[20]);
  // The colour follows the active flag, which a press sets through MenuWidget::SetActiveItem, or
  // through MenuPanel::TouchDown for a child, and which is cleared once the touch has lifted.
  g->color = item(ctx->x[19])->active != 0 ? 0x00FF0080u : 0x80808080u;
  engine::call_args(frame, ctx, KelGraphics3D_FillRect,
                    {ctx->x[20], 0, 0, static_cast<uint32_t>(arm::f2i(item(ctx->x[19])->w)),
                     static_cast<uint32_t>(arm::f2i(item(ctx->x[19])->h))});
  // Comes after the box is filled, so scrolling shifts the caption and not the box. The matrix is
  // not restored here: MenuWidget::Draw and MenuPanel::Draw wrap the call in a push and a pop, and
  // another caller would have to do the same.
  engine::call_args_float(frame, ctx, KelGraphics3D_Translate, {ctx->x[20]},
                          {item(ctx->x[19])->scroll_offset.x, item(ctx->x[19])->scroll_offset.y, 0.0f});
  guest_ptr<KelGraphics3D>(ctx->x[20])->color = 0xFFFFFF80u;
  const MenuItem* m = item(ctx->x[19]);
  // A button without caption draws only its box.
  if (m->text == 0) return;
  // The text position is the middle of the item: a 100 by 40 button passes (50, 20).
  engine::call_args(frame, ctx, KelGraphics3D_DrawString,
                    {ctx->x[20], m->text, static_cast<uint32_t>(arm::f2i(m->w * 0.5f)),
                     static_cast<uint32_t>(arm::f2i(m->h * 0.5f)), 18});
}

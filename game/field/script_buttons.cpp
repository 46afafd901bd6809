// The touch buttons that event scripts put on the field screen: adding,
// updating and removing them, and their per-step sync with the field's own
// controls. Their reset and release are the field's state resets.
//
// A button keeps its own heap copy of its caption (the script's text is
// frame-temporary).
#include <cstddef>

#include "game/core/top/app.h"
#include "game/core/top/game_class.h"
#include "game/engine/graphics/images.guest.h"
#include "game/engine/resource/resource_calls.h"
#include "game/field/field_class.h"
#include "game/field/field_mode.guest.h"
#include "game/field/field_rules.guest.h"
#include "game/field/script_buttons.guest.h"
#include "game/ui/menu_button.guest.h"
#include "game/ui/menu_item.guest.h"
#include "game/ui/menu_item.h"
#include "game/ui/menu_widget.guest.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"
#include "runtime/guest_hooks.h"

using engine::call_args;

namespace {

constexpr int32_t kSlots = 8;
constexpr uint32_t kScriptItemBit = 0x10000;  // marks a script button's item id
constexpr int32_t kButtonKind = 3;
constexpr int32_t kNewButtonState = 200;
constexpr int32_t kCaptionMargin = 16, kNarrowCaptionSize = 14;
constexpr uint32_t kMenuChangeBit = 1;

FieldClass* field_of(uint64_t f) { return guest_ptr<FieldClass>(f); }
MenuItem* item_of(uint64_t b) { return guest_ptr<MenuItem>(b); }
JobsMenuButton* button_of(uint64_t b) { return guest_ptr<JobsMenuButton>(b); }
uint64_t word(int32_t v) { return static_cast<uint32_t>(v); }

bool call_bool(GuestFrame& frame, GuestContext* ctx, GuestFn fn, std::initializer_list<uint64_t> args) {
  return (call_args(frame, ctx, fn, args) & 0xff) != 0;
}

void clear_slot(FieldClass* f, int k) {
  f->script_buttons[k] = 0;
  f->script_ids[k] = -1;
  f->script_push[k] = 0;
  f->script_follow[k] = 0;
}

// The first slot whose button is present with the id, or -1.
int find_button(const FieldClass* f, int32_t id) {
  for (int k = 0; k < kSlots; ++k)
    if (f->script_buttons[k] != 0 && f->script_ids[k] == id) return k;
  return -1;
}

// Both bytes of the enabled-and-visible word.
void set_shown(uint64_t b, bool show) {
  item_of(b)->enabled = show ? 1 : 0;
  item_of(b)->visible = show ? 1 : 0;
}

}  // namespace

// w1 id, x2 caption, w3 x, w4 y, w5 w, w6 h, w7 select-push, [sp] follow
// the system button: the button of the id updated, else a new one in the
// first free slot (none: nothing).
GUEST_FUNCTION(FieldClass_AddScriptButton, 0x3d5c54,
               "FieldClass::AddScriptButton(int, char const*, int, int, int, int, bool, bool)") {
  HOOK_ENTRY(ctx, enh_layout_hook, kOffset);
  const uint64_t self = guest_pointer(ctx, 0), text = guest_pointer(ctx, 2);
  const int32_t id = guest_int(ctx, 1);
  const int32_t x = guest_int(ctx, 3), y = guest_int(ctx, 4), w = guest_int(ctx, 5), h = guest_int(ctx, 6);
  const uint8_t push = (guest_uint(ctx, 7) & 0xff) != 0 ? 1 : 0;
  const uint8_t follow = guest_read<uint8_t>(ctx->sp) != 0 ? 1 : 0;
  GuestFrame frame(ctx, kOffset, 48, GuestSaves{}.x(19, 20, 21, 22));
  ctx->x[19] = self;
  ctx->x[22] = text;

  const int k = find_button(field_of(self), id);
  if (k >= 0) {
    ctx->x[20] = field_of(self)->script_buttons[k];
    call_args(frame, ctx, MenuItem_SetText, {ctx->x[20], ctx->x[22]});
    MenuItem* m = item_of(ctx->x[20]);
    m->x = static_cast<float>(x);
    m->y = static_cast<float>(y);
    m->w = static_cast<float>(w);
    m->h = static_cast<float>(h);
    FieldClass* f = field_of(ctx->x[19]);
    f->script_push[k] = push;
    f->script_follow[k] = follow;
    return;
  }

  int free = -1;
  for (int s = 0; s < kSlots && free < 0; ++s)
    if (field_of(self)->script_buttons[s] == 0 && field_of(self)->script_ids[s] < 0) free = s;
  if (free < 0) return;
  ctx->x[21] = static_cast<uint64_t>(free);

  ctx->x[20] = engine::call_new(frame, ctx, sizeof(JobsMenuButton));
  engine::call_args_stack(frame, ctx, JobsMenuButton_ctor,
                          {ctx->x[20], word(kButtonKind), static_cast<uint32_t>(id) | kScriptItemBit, word(-1),
                           ctx->x[22], word(x), word(y), word(w)},
                          {word(h)});
  set_shown(ctx->x[20], false);
  button_of(ctx->x[20])->window_alpha = kNewButtonState;
  const int32_t width =
      static_cast<int32_t>(call_args(frame, ctx, KelGraphics3D_GetStringWidth, {game_object()->graphics, ctx->x[22]}));
  if (width > arm::sub(w, kCaptionMargin)) item_of(ctx->x[20])->font_size = kNarrowCaptionSize;

  FieldClass* f = field_of(ctx->x[19]);
  const int s = static_cast<int>(ctx->x[21]);
  f->script_buttons[s] = ctx->x[20];
  f->script_ids[s] = id;
  f->script_push[s] = push;
  f->script_follow[s] = follow;
  call_args(frame, ctx, MenuWidget_AddItem, {f->widget, ctx->x[20]});
}

// w1 id: the first button with the id leaves its widget (the selection reset
// first when it is the active item) and its slot is freed.
GUEST_NAMED(FieldClass_RemoveScriptButton, "FieldClass::RemoveScriptButton(int)") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20, 21, 22));
  ctx->x[19] = guest_pointer(ctx, 0);
  const int k = find_button(field_of(ctx->x[19]), guest_int(ctx, 1));
  if (k < 0) return;
  ctx->x[20] = static_cast<uint64_t>(k);
  ctx->x[21] = field_of(ctx->x[19])->script_buttons[k];
  ctx->x[22] = item_of(ctx->x[21])->owner;
  if (guest_ptr<MenuWidget>(ctx->x[22])->active_item == ctx->x[21])
    call_args(frame, ctx, MenuWidget_ResetSelectState, {ctx->x[22]});
  call_args(frame, ctx, MenuWidget_RemoveItem, {ctx->x[22], ctx->x[21]});
  clear_slot(field_of(ctx->x[19]), static_cast<int>(ctx->x[20]));
}

// Shown while the player may move and the menu switch is allowed, hidden
// while an event holds the player or a main mode change is pending; a
// follower then takes the system-menu button's state.
GUEST_NAMED(FieldClass_SyncScriptButton, "FieldClass::SyncScriptButton()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  bool show = false;
  if (!call_bool(frame, ctx, FieldClass_CheckSyncEventActive, {ctx->x[19]}) &&
      !call_bool(frame, ctx, FieldClass_IsUpdateNextMainMode, {ctx->x[19]}))
    show = call_bool(frame, ctx, FieldClass_IsMovePlayerActive, {ctx->x[19]}) &&
           (game_object()->menu.menu_change_flags & kMenuChangeBit) != 0;
  FieldClass* f = field_of(ctx->x[19]);
  for (int k = 0; k < kSlots; ++k) {
    const uint64_t b = f->script_buttons[k];
    if (b == 0 || f->script_ids[k] < 0) continue;
    set_shown(b, show);
    if (f->script_follow[k] == 0) continue;
    const uint64_t system = f->pad_buttons[0];
    item_of(b)->enabled = item_of(system)->enabled;
    item_of(b)->visible = item_of(system)->visible;
    button_of(b)->window_alpha = button_of(system)->window_alpha;
    item_of(b)->text_color = item_of(system)->text_color;
  }
}

GUEST_NAMED(FieldClass_IsScriptButtonSelectPushEnable, "FieldClass::IsScriptButtonSelectPushEnable()") {
  const FieldClass* f = field_of(guest_pointer(ctx, 0));
  for (int k = 0; k < kSlots; ++k)
    if (f->script_buttons[k] != 0 && f->script_ids[k] >= 0 && f->script_push[k] != 0)
      return guest_return_bool(ctx, true);
  guest_return_bool(ctx, false);
}

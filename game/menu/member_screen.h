// What the status and equipment screens share: the calls they make on the
// game object (sound, keys, colours, layout entries, substitutions, font
// sizes) and the bordered window drawn from the registers after a hook
// that may move it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/core/ctrl/sound_ctrl.guest.h"
#include "game/core/data/message_tables.h"
#include "game/core/data/message_tags.guest.h"
#include "game/core/draw/layout.guest.h"
#include "game/core/draw/text.guest.h"
#include "game/core/draw/windows.guest.h"
#include "game/core/state/keys.guest.h"
#include "game/core/top/app.h"
#include "game/core/top/game_class.h"
#include "game/engine/graphics/graphics3d.h"
#include "game/engine/graphics/touch_panel.h"
#include "game/engine/platform/platform_functions.guest.h"
#include "game/engine/resource/resource_calls.h"
#include "game/engine/text/font.guest.h"
#include "game/menu/menu_class.h"
#include "runtime/guest_frame.h"
#include "runtime/guest_hooks.h"

namespace member_screen {

constexpr uint32_t kWhite = 0xffffffffu, kGrey = 0x808080ffu, kLightBlue = 0x00e9ffffu;

inline MenuClass* menu_of(uint64_t self) { return guest_ptr<MenuClass>(self); }
inline uint64_t word(int32_t v) { return static_cast<uint32_t>(v); }

inline void se(GuestFrame& frame, GuestContext* ctx, int32_t id) {
  engine::call_args(frame, ctx, SoundCtrlClass_ReserveSE, {game_address() + offsetof(GameClass, sound_ctrl), word(id)});
}
inline bool trigger(GuestFrame& frame, GuestContext* ctx, uint32_t mask) {
  return (engine::call_args(frame, ctx, GameClass_KeyTrigger, {game_address(), mask}) & 0xff) != 0;
}
inline bool repeat(GuestFrame& frame, GuestContext* ctx, uint32_t mask) {
  return (engine::call_args(frame, ctx, GameClass_KeyRepeat, {game_address(), mask}) & 0xff) != 0;
}
inline void colour(GuestFrame& frame, GuestContext* ctx, uint32_t c) {
  engine::call_args(frame, ctx, GameClass_SetColor_int, {game_address(), c});
}
inline void layout(GuestFrame& frame, GuestContext* ctx, int32_t id, int32_t dx, int32_t dy) {
  engine::call_args(frame, ctx, GameClass_DrawLayoutData_graphics, {game_address(), word(id), word(dx), word(dy)});
}
inline void layout_list(GuestFrame& frame, GuestContext* ctx, int32_t first, int32_t last, int32_t dx) {
  engine::call_args(frame, ctx, GameClass_DrawLayoutDataList, {game_address(), word(first), word(last), word(dx), 0});
}
inline void user_value(GuestFrame& frame, GuestContext* ctx, int32_t v) {
  engine::call_args(frame, ctx, GameClass_SetUserValue, {game_address(), 0, word(v)});
}
inline void user_message(GuestFrame& frame, GuestContext* ctx, uint64_t text) {
  engine::call_args(frame, ctx, GameClass_SetUserMessage, {game_address(), 0, text});
}
// System message n as the table stores it (the empty text outside it).
inline uint64_t stored_message(int32_t n) { return table_string(game_object()->system_messages, n); }
// The font's size, when the drawing object has a font.
inline void font_size(GuestFrame& frame, GuestContext* ctx, uint64_t g, int32_t size) {
  const uint64_t font = guest_ptr<KelGraphics3D>(g)->font;
  if (font != 0) engine::call_args(frame, ctx, KelFont_SetSize, {font, word(size), 0});
}

// Touch 0 was released in this step (no view: no touch).
inline bool touch_released(GuestFrame& frame, GuestContext* ctx) {
  const uint64_t panel = engine::call_args(frame, ctx, GetTouchInfo, {});
  return panel != 0 && guest_ptr<KelTouchPanel>(panel)->release[0] != 0;
}

// GameClass::DrawBorderWindow (g, x, y, w, h, 255, 0, kind, false), its
// arguments in the registers at the controller look's hook, which may
// rewrite them.
inline void hooked_border_window(GuestFrame& frame, GuestContext* ctx, uint64_t g, int32_t x, int32_t y, int32_t w,
                                 int32_t h, int32_t kind, uint64_t site) {
  const uint64_t args[8] = {game_address(), g, word(x), word(y), word(w), word(h), 255, 0};
  for (int n = 0; n < 8; ++n) guest_set_pointer(ctx, n, args[n]);
  HOOK_OBSERVE(ctx, ctrlui_hook, site);
  engine::call_args_stack(frame, ctx, GameClass_DrawBorderWindow,
                          {ctx->x[0], ctx->x[1], ctx->x[2], ctx->x[3], ctx->x[4], ctx->x[5], ctx->x[6], ctx->x[7]},
                          {word(kind), 0});
}

}  // namespace member_screen

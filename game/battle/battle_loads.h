// What the battle's image loaders share: a file name formed into a 64-byte
// buffer and loaded as an ICP image, and the reference-work texture of a key.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "game/battle/battle_text.guest.h"
#include "game/core/ctrl/palette_ctrl.guest.h"
#include "game/core/top/app.h"
#include "game/core/top/game_accessors.guest.h"
#include "game/core/top/game_class.h"
#include "game/engine/resource/resource_calls.h"
#include "game/engine/resource/texture_manager.guest.h"
#include "runtime/guest_frame.h"

namespace battle {

using engine::call_args;

constexpr int32_t kNameSize = 64;

inline uint64_t palette() { return game_address() + offsetof(GameClass, palette_ctrl); }

// The name formed from `format` and up to three ints into the 64 bytes at
// `name`, loaded as an ICP image into texture n.
inline void load_named(GuestFrame& frame, GuestContext* ctx, uint64_t name, uint64_t format,
                       std::initializer_list<int32_t> v, int32_t n) {
  guest_set_pointer(ctx, 0, name);
  guest_set_word(ctx, 1, kNameSize);
  guest_set_pointer(ctx, 2, format);
  int r = 3;
  for (int32_t x : v) guest_set_word(ctx, r++, static_cast<uint32_t>(x));
  frame.call(BattleFormatToBuffer);
  call_args(frame, ctx, PaletteCtrlClass_ReadResourceImageForICP, {palette(), name, static_cast<uint32_t>(n)});
}

inline uint64_t texture_manager(GuestFrame& frame, GuestContext* ctx) {
  frame.call(GetTextureManager);
  return guest_pointer(ctx, 0);
}

// The reference-work texture keyed `key`, found with one more user or
// newly taken; 0 when the range is full.
inline uint64_t reference_work(GuestFrame& frame, GuestContext* ctx, int32_t key) {
  const uint64_t m = texture_manager(frame, ctx);
  const uint64_t t = call_args(frame, ctx, KelTextureManager_GetReferenceWork, {m, static_cast<uint32_t>(key)});
  if (t != 0) return t;
  return call_args(frame, ctx, KelTextureManager_AllocReferenceWork,
                   {texture_manager(frame, ctx), static_cast<uint32_t>(key)});
}

}  // namespace battle

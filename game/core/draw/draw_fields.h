// What the drawing helpers read of the game object, and the calls they make
// through the caller's guest frame.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/core/top/game_class.h"
#include "game/engine/graphics/graphics_calls.h"
#include "game/engine/resource/texture.h"
#include "game/engine/scene/anm_ctrl.h"
#include "game/engine/scene/anm_data.h"
#include "runtime/guest.h"
#include "runtime/guest_frame.h"

namespace draw {

inline GameClass* game(uint64_t gc) { return guest_ptr<GameClass>(gc); }
inline uint64_t graphics_of(uint64_t gc) { return game(gc)->graphics; }
inline uint64_t texture_manager_of(uint64_t gc) { return gc + offsetof(GameClass, texture_manager); }
inline uint64_t window_primitive_of(uint64_t gc) { return gc + offsetof(GameClass, window_primitive); }
inline uint64_t sprite_of(uint64_t gc) { return gc + offsetof(GameClass, sprite); }
inline uint32_t frame_counter(uint64_t gc) { return static_cast<uint32_t>(game(gc)->frame_counter); }
inline int32_t line_width_limit(uint64_t gc) { return game(gc)->line_width_limit; }
// Interface image set n and the texture list of its animation control.
inline uint64_t ui_anm_data(uint64_t gc, int n = 0) {
  return game(gc)->ui_anm_data + sizeof(KelAnmData) * static_cast<uint64_t>(n);
}
inline uint64_t ui_textures(uint64_t gc, int n = 0) {
  return guest_ptr<KelAnmCtrl>(game(gc)->ui_anm_ctrl)[n].image_list;
}
// The texture array of the texture manager (its first field).
inline uint64_t texture_array(uint64_t gc) { return guest_read<uint64_t>(texture_manager_of(gc)); }

// One UV cell of the interface image set: texture number, u, v, width, height.
struct UvCell {
  int32_t t, u, v, w, h;
};

using engine::call_args;
using engine::call_args_float;
using engine::call_args_stack;
inline uint64_t word(int32_t v) { return static_cast<uint32_t>(v); }

}  // namespace draw

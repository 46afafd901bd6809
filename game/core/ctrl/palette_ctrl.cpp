// PaletteCtrlClass: the colouring of the game's 512 numbered images.
//
// Safe form: a slot number outside 0..511 resets no slot (the texture lookup
// already gives nothing there).
#include "game/core/ctrl/palette_ctrl.h"

#include "game/core/ctrl/palette_ctrl.guest.h"
#include "game/core/top/game_accessors.guest.h"
#include "game/engine/resource/resource_calls.h"
#include "game/engine/resource/resource_provider.h"
#include "game/engine/resource/texture.guest.h"
#include "game/engine/resource/texture.h"
#include "render/gl_enums.h"
#include "runtime/guest_frame.h"

using namespace engine;

// A colour set's starting colours: GL_MODULATE, white, the default add colour.
void palette_start_colors(PaletteColorSet& set) {
  set.env_mode = static_cast<int32_t>(gl::MODULATE);
  set.color = {1.0f, 1.0f, 1.0f, 1.0f};
  set.add_color = guest_read<color4f>(resource_role(ResourceRole::kTextureDefaultAddColor));
}

// Slot n idle with all three sets at their starting colours.
void palette_reset_slot(uint64_t self, int32_t n) {
  if (n < 0 || n >= kPaletteSlots) return;
  PaletteWork& w = guest_ptr<PaletteCtrlClass>(self)->slot[n];
  w.flags = 0;
  w.event_kind = 0;
  w.counter = 0;
  w.length = 0;
  w.repeat = 0;
  w.phase = 0;
  w.delay = 0;
  palette_start_colors(w.spare_colors);
  palette_start_colors(w.start_colors);
  palette_start_colors(w.target_colors);
}

// Texture n released when it exists with a GL name; slot n reset.
GUEST_NAMED(PaletteCtrlClass_DisposeImage, "PaletteCtrlClass::DisposeImage(int)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  const int32_t n = guest_int(ctx, 1);
  const uint64_t texture = call_args(frame, ctx, GetTexture, {static_cast<uint64_t>(static_cast<uint32_t>(n))});
  if (texture != 0 && guest_ptr<KelTexture>(texture)->texture_name != 0)
    call_args(frame, ctx, KelTexture_Release, {texture});
  palette_reset_slot(self, n);
}

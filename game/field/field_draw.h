// Shared by the field's drawing: the draw list's layout, the screen and the
// helpers of the map, chara and frame drawing.
#pragma once

#include <cstdint>

#include "runtime/guest_frame.h"

struct FieldClass;

namespace field_draw {

constexpr int32_t kScreenWidth = 640, kScreenHeight = 384;
// 256 effects, 64 charas and layers 0-3: the list never overflows.
constexpr int32_t kDrawnEffects = 256, kDrawnCharas = 64, kDrawnLayers = 4;
constexpr int32_t kDrawListLength = kDrawnEffects + kDrawnCharas + kDrawnLayers;
constexpr uint32_t kCharaEntry = 0x01000000u, kLayerEntry = 0x02000000u, kEffectEntry = 0x04000000u;
constexpr uint32_t kGlNearest = 0x2600, kGlLinear = 0x2601;
constexpr uint32_t kDamageFlash = 0x00800040u;  // green 128, alpha 64

// The field's texture filter: GL_NEAREST in view mode 1 for a texture whose
// nearest-filter byte (its image's flag, kept by the loader) is set, else
// GL_LINEAR.
uint32_t texture_filter(uint64_t texture, int32_t view_mode);
// The damage flash's rule: the player moves by a trigger and takes poison or
// floor damage.
bool damage_flash_due(GuestFrame& frame, GuestContext* ctx, uint64_t self);
// g's colour, then the whole logical screen filled.
void fill_screen(GuestFrame& frame, GuestContext* ctx, uint64_t g, uint32_t colour);
// A row of the map from `top` to `bottom` (view units) through the view:
// false when its unprojected top lies below 0 or its bottom above the
// destination's height; else the map x of the screen's left end (0) and right
// end (`width`) at the row's top in ends. `scratch`: 48 bytes of the caller's
// frame; `views`: the three inverse view matrices of the map pass.
bool row_ends(GuestFrame& frame, GuestContext* ctx, uint64_t g, uint64_t views, uint64_t scratch, float top,
              float bottom, float width, float destination, float ends[2]);

// The 3D fade band's alpha percentage at row y of a layer, s the sine of the
// oblique angle in 1/4096.
int32_t fade_band(const FieldClass* f, int32_t layer, int32_t y, int32_t s);

}  // namespace field_draw

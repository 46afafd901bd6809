// The field object's images: the textures of the chip images, the charas and
// the counted resource slots given back to the palette controller.
#include "game/field/field_scene.h"

#include "game/core/ctrl/palette_ctrl.guest.h"
#include "game/core/top/app.h"
#include "game/engine/resource/resource_calls.h"
#include "game/field/field_scene.guest.h"
#include "runtime/guest_frame.h"

namespace {

using engine::call_args;

// Slots 44 to 107 for k from 0 to 63, so the run fits between 43 and 108 in kFieldTextures.
constexpr int32_t kCharaTexture = 44;      // chara image slot k
constexpr int32_t kResourceTexture = 111;  // resource slot k
constexpr int32_t kFieldTextures[] = {43, 108, 109};
constexpr int32_t kLastTexture = 110;

FieldClass* field_of(uint64_t self) { return guest_ptr<FieldClass>(self); }

void dispose(GuestFrame& frame, GuestContext* ctx, int32_t texture) {
  call_args(frame, ctx, PaletteCtrlClass_DisposeImage,
            {game_address() + offsetof(GameClass, palette_ctrl), static_cast<uint32_t>(texture)});
}

}  // namespace

void field_scene::dispose_chara_images(GuestFrame& frame, GuestContext* ctx) {
  for (ctx->x[20] = 0; ctx->x[20] < 64; ++ctx->x[20]) {
    const uint64_t k = ctx->x[20];
    dispose(frame, ctx, kCharaTexture + static_cast<int32_t>(k));
    FieldClass* f = field_of(ctx->x[19]);
    // Just the image number is emptied and one flag bit cleared. The record's palette and the
    // chara's other flags survive, so flags of kCharaFlagImageDirty | 0x0C03 end as 0x0C03.
    f->chara_images[k].image = -1;
    f->charas[k].image_slot = -1;
    f->charas[k].flags &= ~kCharaFlagImageDirty;
  }
  for (ctx->x[20] = 0; ctx->x[20] < 16; ++ctx->x[20]) {
    const uint64_t k = ctx->x[20];
    // A count of zero or below holds no texture here and keeps its value, so -1 stays -1. A count
    // of 5 at k = 15 gives one dispose of texture 126, not five, and then becomes 0.
    if (field_of(ctx->x[19])->resource_slots[k].loaded <= 0) continue;
    dispose(frame, ctx, kResourceTexture + static_cast<int32_t>(k));
    field_of(ctx->x[19])->resource_slots[k].loaded = 0;
  }
}

GUEST_NAMED(FieldClass_FieldImageDispose, "FieldClass::FieldImageDispose()") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  // Together with the chara slots and kLastTexture this covers 43 to 110 without a gap.
  for (const int32_t t : kFieldTextures) dispose(frame, ctx, t);
  FieldChipImage* chips = field_of(ctx->x[19])->chip_images;
  chips[0] = FieldChipImage{-1, {0, 0, 0}};
  chips[1] = FieldChipImage{-1, {0, 0, 0}};
  field_scene::dispose_chara_images(frame, ctx);
  dispose(frame, ctx, kLastTexture);
}

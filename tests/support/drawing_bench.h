// The drawing object of the benchmarks: a synthetic image with the colour
// unpacking's shift counts, a current guest context and a constructed
// KelGraphics3D under the game's 2-D matrices on a 640 x 384 drawable, whose
// draws land in the renderer's frame lists; textures with GL names.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "game/engine/graphics/graphics3d.guest.h"
#include "game/engine/graphics/graphics3d.h"
#include "game/engine/resource/texture.h"
#include "render/frame_lists.h"
#include "render/gl_context.h"
#include "render/gl_enums.h"
#include "render/gpu.h"
#include "render/overlay.h"
#include "support/guest_context.h"
#include "support/synthetic_image.h"

class BenchDrawing {
 public:
  static constexpr uint64_t kUnpackShifts = 0x6f798;  // color4f::FromRGBA's shift counts

  BenchDrawing() {
    gl_ctx_reset_for_tests();
    gl_frame_discard();
    gpu_presentation.drawable_w = gpu_presentation.target_w = 640;
    gpu_presentation.drawable_h = gpu_presentation.target_h = 384;
    image.write(kUnpackShifts, std::array<int32_t, 2>{-16, -8});
    std::memset(static_cast<void*>(&g), 0, sizeof g);
    call(KelGraphics3D_ctor, {graphics()});
    call(KelGraphics3D_SetViewPort, {graphics(), 0, 0, 640, 384});
    ctx->x[0] = graphics();
    guest_set_float(ctx, 0, 640);
    guest_set_float(ctx, 1, 384);
    KelGraphics3D_Set2DModeMatrix(ctx);
  }
  ~BenchDrawing() { gl_frame_discard(); }
  BenchDrawing(const BenchDrawing&) = delete;
  BenchDrawing& operator=(const BenchDrawing&) = delete;

  // A translated function with integer and pointer arguments; x0 afterwards.
  uint64_t call(GuestFn fn, std::initializer_list<uint64_t> args) {
    int n = 0;
    for (uint64_t a : args) ctx->x[n++] = a;
    fn(ctx, 0);
    return ctx->x[0];
  }
  uint64_t graphics() { return guest_addr(&g); }
  // A texture record with a fresh GL name, white, of texture size tw x th.
  static KelTexture texture(int32_t tw, int32_t th) {
    KelTexture t{};
    gl_ctx_gen_textures(1, &t.texture_name);
    t.env_mode = static_cast<int32_t>(gl::MODULATE);
    t.color = {1, 1, 1, 1};
    t.texture_width = tw;
    t.texture_height = th;
    return t;
  }

  SyntheticImage image;
  ScopedGuestContext ctx{ScopedGuestContext::kCurrent};
  KelGraphics3D g;
};

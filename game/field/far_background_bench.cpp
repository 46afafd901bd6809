// A frame of the far background with three layers (layer 0 and two tiled
// layers of 320 x 192: 19 control draws), and a frame of the background
// layer animation covering the 640 x 384 view with 64 x 64 tiles (8 rows of
// 13), both through the drawing object into the renderer's frame lists under
// the field's 2D view. Given per frame (per_frame, in seconds: 1u is 1 us).
// The frame lists are emptied after every frame.
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "game/engine/graphics/graphics3d.guest.h"
#include "game/engine/graphics/graphics3d.h"
#include "game/engine/scene/anm_ctrl.guest.h"
#include "game/engine/scene/anm_ctrl.h"
#include "game/field/far_background.guest.h"
#include "game/field/field_camera.guest.h"
#include "game/field/field_class.h"
#include "game/math/matrix44.guest.h"
#include "game/math/projection.guest.h"
#include "support/anm_blob.h"
#include "support/drawing_bench.h"

namespace {

class FarBench : public BenchDrawing {
 public:
  // Animations 0 to 2, each one cell of w x h showing texture k.
  FarBench(int16_t w, int16_t h) : field_(std::make_unique<FieldClass>()) {
    std::memset(static_cast<void*>(field_.get()), 0, sizeof(FieldClass));
    // A 640 x 384 view as the drawing object's destination.
    view_ = std::make_unique<KelView>();
    std::memset(static_cast<void*>(view_.get()), 0, sizeof(KelView));
    view_->width = 640;
    view_->height = 384;
    g.view = guest_addr(view_.get());
    std::vector<anm_test::Anime> animes;
    std::vector<anm_test::Part> parts;
    for (int16_t k = 0; k < 3; ++k) {
      parts.push_back({k, 0, 0, w, h});
      animes.push_back({{{1, {{k, 0, 0}}}}, {}});
      textures_[k] = texture(512, 256);
    }
    blob_ = anm_test::build({0, 1, 2}, parts, animes).bytes;
    for (int k = 0; k < 4; ++k) {
      const uint64_t c = guest_addr(&controls_[k]);
      call(KelAnmCtrl_Initialize, {c});
      call(KelAnmCtrl_SetAnimeData, {c, guest_addr(blob_.data()), 0});
      for (int j = 0; j < 3; ++j)
        call(KelAnmCtrl_SetImageList, {c, static_cast<uint64_t>(j), guest_addr(&textures_[j])});
      call(KelAnmCtrl_SetAnimeID, {c, static_cast<uint64_t>(k % 3)});
    }
    FieldClass& f = *field_;
    f.system_data = guest_addr(system_.data());
    system_[152] = 2;
    f.view_width = 640;
    f.view_height = 384;
    f.scale_2d = 1;
    call(FieldClass_Set2DMode, {self(), graphics()});
    const uint64_t v = guest_addr(&f.projection_views[0]);
    ctx->x[0] = v;
    guest_set_float(ctx, 0, 0);
    guest_set_float(ctx, 1, 0);
    guest_set_float(ctx, 2, 640);
    guest_set_float(ctx, 3, 384);
    matrix44_ViewPort(ctx, 0);
    call(matrix44_Invert, {v});
    for (uint64_t k = 1; k <= 2; ++k) {
      const uint64_t m = v + 64 * k;
      call(matrix44_Copy, {m, call(KelGraphics3D_GetMatrix, {graphics(), k == 1 ? 1u : 0u})});
      call(matrix44_Invert, {m});
    }
  }
  ~FarBench() {
    for (KelAnmCtrl& c : controls_) call(KelAnmCtrl_Release, {guest_addr(&c)});
  }
  uint64_t self() { return guest_addr(field_.get()); }
  FieldClass& field() { return *field_; }
  uint64_t control(int k) { return guest_addr(&controls_[k]); }

  // Frames of `fn` on the field and the drawing object.
  void run(benchmark::State& state, GuestFn fn) {
    size_t draws = 0;
    for (auto _ : state) {
      call(fn, {self(), graphics()});
      draws = gl_frame.draws.size();
      benchmark::DoNotOptimize(draws);
      gl_frame_clear_lists();
    }
    state.counters["draws"] = static_cast<double>(draws);
    state.counters["per_frame"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  }

 private:
  std::unique_ptr<FieldClass> field_;
  std::unique_ptr<KelView> view_;
  std::array<uint8_t, 320> system_{};
  std::vector<uint8_t> blob_;
  std::array<KelTexture, 3> textures_{};
  std::array<KelAnmCtrl, 4> controls_{};
};

void BM_DrawFarThreeLayers(benchmark::State& state) {
  FarBench b(320, 192);
  FieldClass& f = b.field();
  f.far_present = 1;
  for (int k = 0; k < 3; ++k) f.far_layers[k] = b.control(k);
  f.far_rect[2] = 320;
  f.far_rect[3] = 192;
  f.far_offset_x[1] = f.far_offset_x[2] = 40;
  f.far_offset_y[1] = f.far_offset_y[2] = 100;
  b.run(state, FieldClass_DrawFar);
}
BENCHMARK(BM_DrawFarThreeLayers);

void BM_DrawBGLayerAnimeFullView(benchmark::State& state) {
  FarBench b(64, 64);
  FieldClass& f = b.field();
  f.bg_present = 1;
  f.bg_control = b.control(3);
  f.bg_rect[2] = f.bg_rect[3] = 64;
  b.run(state, FieldClass_DrawBGLayerAnime);
}
BENCHMARK(BM_DrawBGLayerAnimeFullView);

}  // namespace

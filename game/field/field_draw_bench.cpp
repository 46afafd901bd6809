// One frame of the field's sorted pass into the frame lists: the draw list
// of 4 layers, 64 charas and 32 effects sorted (SortIndexOfChara inside
// DrawMapAll), then 4 layers whose every visible cell holds a chip (on a
// 64 x 64 map, the view inside it), the 64 charas (a quarter with shadows)
// and the effects drawn, in seconds per frame (per_frame: 1u is 1 us). The
// frame's draws are counted in `draws`.
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <vector>

#include "enhance/hook_dispatchers.h"
#include "enhance/wide_state.h"
#include "game/engine/graphics/graphics3d.guest.h"
#include "game/engine/resource/texture.h"
#include "game/engine/scene/anm_ctrl.h"
#include "game/engine/scene/efc_ctrl.h"
#include "game/engine/scene/primitive.guest.h"
#include "game/engine/scene/primitive.h"
#include "game/field/field_camera.guest.h"
#include "game/field/field_map_draw.guest.h"
#include "game/field/map_records.h"
#include "game/math/matrix44.guest.h"
#include "game/math/projection.guest.h"
#include "render/layout.h"
#include "runtime/guest_hooks.h"
#include "runtime/hook_switches.h"
#include "support/bench_game.h"
#include "support/chara_system_bytes.h"

namespace {

constexpr int kSize = 64, kLayers = 4, kCharas = 64, kEffects = 32;
constexpr int kTextures = 112, kChipTexture = 108, kCharaTexture = 110, kShadowTexture = 111;
constexpr uint32_t kShown = 0x0C00, kShadow = 0x0008;
constexpr int32_t kScroll = 512;

class FieldFrame : public BenchGameScreen {
 public:
  FieldFrame() {
    FieldClass& f = game->field;
    // The destination the rows are tested against: a 640 x 384 view.
    std::memset(static_cast<void*>(&view_), 0, sizeof view_);
    view_.width = 640;
    view_.height = 384;
    g.view = guest_addr(&view_);
    system_.fill(0);
    field_test::fill_chara_system(system_.data());
    system_[88] = 8;  // alpha levels
    f.system_data = guest_addr(system_.data());

    for (int k = 0; k < kTextures; ++k) textures_[k] = KelTexture{};
    textures_[kChipTexture] = texture(512, 512);
    textures_[kChipTexture + 1] = texture(512, 512);
    textures_[kCharaTexture] = texture(32, 32);
    textures_[kShadowTexture] = texture(32, 16);
    game->texture_manager.textures = guest_addr(textures_.data());
    game->texture_manager.texture_count = kTextures;
    for (KelPrimitive& p : primitives_) call(KelPrimitive_Init, {guest_addr(&p), 4, 1, 3276});
    f.primitives = guest_addr(primitives_.data());

    // Chip rows without animation; layers 0 and 2 show runs of neighbouring
    // chips, 1 and 3 scattered chips of both images.
    row_.fill(0);
    page_.fill(guest_addr(row_.data()));
    slots_ = {guest_addr(page_.data()), guest_addr(page_.data())};
    f.chip_table = guest_addr(slots_.data());
    for (int l = 0; l < kLayers; ++l) {
      for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
          const int runs = ((x & 15) | ((y & 15) << 4)) + 1;
          const int scattered = ((x * 7 + y * 13 + l) % 255 + 1) | (((x + y) & 1) << 8);
          cells_[l][static_cast<size_t>(y * kSize + x)] =
              static_cast<uint16_t>((l % 2 == 0 ? runs : scattered) & 0x1FF);
        }
      layers_[l] = FieldMapLayer{};
      layers_[l].has_cells = 1;
      layers_[l].cells = guest_addr(cells_[l].data());
      scroll_[l] = FieldScrollInfo{};
      scroll_[l].x = scroll_[l].y = kScroll;  // the view wholly inside the map
      scroll_[l].draw_x = scroll_[l].draw_y = kScroll;
    }
    f.layers = guest_addr(layers_.data());
    f.layer_count = kLayers;
    f.layer_split = 1;
    f.map_width = f.map_height = kSize;
    f.scroll_infos = guest_addr(scroll_.data());

    for (int k = 0; k < kCharas; ++k) {
      FieldChara& c = f.charas[k];
      std::memset(static_cast<void*>(&c), 0, sizeof c);
      c.flags = kShown | (k % 4 == 0 ? kShadow : 0);
      c.layer = k % kLayers;
      c.slot = k;
      c.image_slot = 0;
      c.alpha_level = 8;
      c.cell_x = kScroll / 32 + (k * 5) % 20;
      c.cell_y = kScroll / 32 + (k * 3) % 12;
      c.pixel_x = 32 * c.cell_x + 16;
      c.pixel_y = 32 * c.cell_y + 16;
      figure(f.chara_anime[k], chara_list_, 32);
      figure(f.shadow_anime[k], shadow_list_, 16);
    }
    chara_list_ = guest_addr(&textures_[kCharaTexture]);
    shadow_list_ = guest_addr(&textures_[kShadowTexture]);
    for (int k = 0; k < kEffects; ++k) {
      effects_[k] = KelEfcCtrl{};
      effects_[k].priority = (k * 37) % 9;
      f.effect_list[k] = guest_addr(&effects_[k]);
    }
    f.effect_count = kEffects;

    // The map pass's 2D view and inverse matrices.
    f.view_width = 640;
    f.view_height = 384;
    f.scale_2d = 1;
    f.view_vector = vector3{1, 1, 1};
    call(FieldClass_Set2DMode, {field(), graphics()});
    const uint64_t v = guest_addr(&f.projection_views[0]);
    ctx->x[0] = v;
    guest_set_float(ctx, 0, 0);
    guest_set_float(ctx, 1, 0);
    guest_set_float(ctx, 2, f.view_width);
    guest_set_float(ctx, 3, f.view_height);
    matrix44_ViewPort(ctx, 0);
    call(matrix44_Invert, {v});
    for (int k = 1; k <= 2; ++k) {
      const uint64_t m = v + 64 * static_cast<uint64_t>(k);
      call(matrix44_Copy, {m, call(KelGraphics3D_GetMatrix, {graphics(), static_cast<uint64_t>(k == 1 ? 1 : 0)})});
      call(matrix44_Invert, {m});
    }
  }
  ~FieldFrame() {
    for (KelPrimitive& p : primitives_) call(KelPrimitive_Release, {guest_addr(&p)});
  }

  void frame() {
    call(FieldClass_DrawMapAll, {field(), graphics(), guest_addr(&game->field.view_matrix)});
    drawn_ = gl_frame.draws.size();
    end_frame();
  }
  // The whole map draw (FieldClass::DrawMapField) at a zoom factor.
  void map_frame(float zoom) {
    ctx->x[0] = field();
    ctx->x[1] = graphics();
    guest_set_float(ctx, 0, zoom);
    ctx->x[30] = 0x1234;
    FieldClass_DrawMapField(ctx, 0);
    drawn_ = gl_frame.draws.size();
    end_frame();
  }
  size_t drawn_last() const { return drawn_; }

 private:
  uint64_t field() { return guest_addr(&game->field); }
  // A control drawing an image of `size` texels square from its one texture.
  static void figure(KelAnmCtrl& a, uint64_t& list, int32_t size) {
    a.visible = true;
    a.draw_mode = kAnmDrawImage;
    a.image_list = guest_addr(&list);
    a.image_count = 1;
    a.image_rect = Rectf{0, 0, static_cast<float>(size), static_cast<float>(size)};
    a.scale = a.scale2 = vector3{1, 1, 1};
    a.color = 0xFFFFFFFFu;
  }

  KelView view_;
  std::array<uint8_t, 512> system_{};
  std::array<KelTexture, kTextures> textures_{};
  std::array<KelPrimitive, 2 * kLayers> primitives_{};
  std::array<int32_t, kChipInts> row_{};
  std::array<uint64_t, kChipRows> page_{};
  std::array<uint64_t, 2> slots_{};
  std::array<std::array<uint16_t, kSize * kSize>, kLayers> cells_{};
  std::array<FieldMapLayer, kLayers> layers_{};
  std::array<FieldScrollInfo, kLayers> scroll_{};
  std::array<KelEfcCtrl, kEffects> effects_{};
  uint64_t chara_list_ = 0, shadow_list_ = 0;
  size_t drawn_ = 0;
};

void BM_FieldSortedPass(benchmark::State& state) {
  FieldFrame world;
  for (auto _ : state) {
    world.frame();
    benchmark::DoNotOptimize(world.drawn_last());
  }
  state.counters["draws"] = static_cast<double>(world.drawn_last());
  state.counters["per_frame"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FieldSortedPass);

// The field map's whole draw with the layout hook on: at zoom 1.25 on a
// 684-wide canvas (the hook's larger view, view widening and unit-scale
// effects around the game's draw), and without zoom or a wider canvas (the
// hook lets the game draw), in seconds per frame (per_frame).
void BM_FieldMapZoomed(benchmark::State& state) {
  FieldFrame world;
  const bool zoomed = state.range(0) != 0;
  enh_wide_reset_for_tests();
  guest_hook_install(GuestHook::kEnhLayout, enh_layout_hook);
  guest_hook_switch_set(kHookSwitchEnhance, true);
  if (zoomed) enh_wide_canvas_store(g_wide, WideCanvas{684, 684.0f, 0.0f});
  gl_set_field_zoom(zoomed ? 1.25f : 1.0f);
  for (auto _ : state) {
    world.map_frame(1.0f);
    benchmark::DoNotOptimize(world.drawn_last());
  }
  gl_set_field_zoom(1.0f);
  guest_hook_switch_set(kHookSwitchEnhance, false);
  enh_wide_reset_for_tests();
  state.counters["draws"] = static_cast<double>(world.drawn_last());
  state.counters["per_frame"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FieldMapZoomed)->ArgName("zoomed")->Arg(0)->Arg(1);

}  // namespace

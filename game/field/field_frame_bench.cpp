// One 60 Hz frame of the fixture game's field with 64 charas: a logic step
// of every chara (MoveChara), the view following the player (MoveScroll),
// the field's sorted pass of both layers and the charas (DrawMapField) into
// the renderer's frame lists and map layers on a view scaled up 1.5 times,
// then the lists and layers emptied for the next frame. The field is the
// in-process twin's (field_run_world.h): map 1 with its walker and stander
// and 61 more of them (random walkers and standers, all three images), its
// chip sheets and chara images loaded by LoadMap. Given per frame
// (per_frame, in seconds: 1u is 1 us), with the frame's draws in `draws`.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "game/core/data/rom_reader.h"
#include "game/core/top/app.guest.h"
#include "game/core/top/app.h"
#include "game/engine/graphics/graphics3d.guest.h"
#include "game/engine/graphics/graphics3d.h"
#include "game/engine/platform/files.guest.h"
#include "game/engine/platform/memory_lists.guest.h"
#include "game/engine/platform/memory_lists.h"
#include "game/engine/scene/anm_ctrl.guest.h"
#include "game/field/field_map_draw.guest.h"
#include "game/field/field_run_world.h"
#include "game/field/field_step.guest.h"
#include "game/field/map_load.guest.h"
#include "game/field/map_scroll.guest.h"
#include "game/ui/menu_item.h"
#include "render/frame_lists.h"
#include "render/gl_context.h"
#include "render/gl_enums.h"
#include "render/gpu.h"
#include "render/map_layers.h"
#include "render/overlay.h"
#include "runtime/game_object.h"
#include "runtime/guest.h"
#include "support/bench_storage.h"
#include "support/guest_context.h"
#include "support/synthetic_image.h"

namespace {

namespace fx = mapdata::fixture;

constexpr int kDrawW = 960, kDrawH = 576;
constexpr size_t kSystemSize = 320;

// Map 1 with 61 more chara events on the floor right of the wall: every
// third a stander, the others random walkers in their rectangles.
std::vector<uint8_t> crowded_map1() {
  mapdata::Map m = fx::map1();
  const int16_t images[] = {fx::kLeaderImage, fx::kWalkerImage, fx::kStanderImage};
  for (int i = 0; i < 61; ++i) {
    const int x = 11 + i % 17, y = 5 + (i / 17) * 3;
    m.events.push_back(fx::fixture_chara(static_cast<int16_t>(10 + i), static_cast<uint8_t>(x), static_cast<uint8_t>(y),
                                         images[i % 3], i % 3 == 0 ? 0 : 2, 1));
  }
  return mapdata::build(m).bytes;
}

// The game object as App::initApp builds it over a synthetic image, a guest
// context, the JNI environment and a storage folder, with the fixture
// field's data; the host field_run::World asks for.
class FieldFrameWorld {
 public:
  FieldFrameWorld() : ctx_(ScopedGuestContext::kCurrent), storage_("trx-field-frame") {
    gl_ctx_reset_for_tests();
    gl_frame_discard();
    gpu_presentation.drawable_w = gpu_presentation.target_w = kDrawW;
    gpu_presentation.drawable_h = gpu_presentation.target_h = kDrawH;
    std::memset(static_cast<void*>(&app_), 0, sizeof app_);
    image_.write<uint64_t>(kGameClassPointer, guest_addr(&app_));
    image_.write<uint64_t>(0x45cb48, guest_addr(block_sizes_));  // the file blocks' sizes
    image_.write_bytes(0x73351, "res/r%02d_%02d", 14);           // the resource files' pattern
    memory_lists_reset_for_tests();
    call(SetStorageDirectory);
    call(startMemoryCtrlUse);
    call(App_initApp, {guest_addr(&app_)});
    prepare_field();
    world_.install(*this, guest_ptr<uint8_t>(game().field.system_data),
                   {{fx::kMap1, crowded_map1()}, {fx::kCommonMap, mapdata::build(fx::fixture_common_events()).bytes}});
    field_run::World::serve_images(*this);
    make_graphics();
    world_.make_primitives(*this);
  }
  ~FieldFrameWorld() {
    world_.release_primitives(*this);
    gl_map_layers_reset_for_tests();
    gl_frame_discard();
    rom_reader_reset_for_tests();
    memory_lists_reset_for_tests();
    image_.write<uint64_t>(kGameClassPointer, 0);
  }
  FieldFrameWorld(const FieldFrameWorld&) = delete;
  FieldFrameWorld& operator=(const FieldFrameWorld&) = delete;

  // Map 1 entered at its start, the view set up; the number of charas on it.
  int enter() {
    if (!storage_.ok()) return 0;
    call(releaseMemoryList, {4});
    call(setMemoryListType, {4});
    const uint64_t ok = call(FieldClass_LoadMap, {field_addr(), fx::kMap1, uint32_t(-1), 0, 0, 0, 0});
    call(resetMemoryListType);
    if ((ok & 0xFF) == 0) return 0;
    world_.prepare_draw(*this);
    // The slide pad the player's control reads, untouched.
    std::memset(static_cast<void*>(&pad_), 0, sizeof pad_);
    pad_.scale = 1;
    game().field.slide_pad = guest_addr(&pad_);
    int n = 0;
    for (const FieldChara& c : game().field.charas) n += c.event_id != -1;
    return n;
  }
  void frame() {
    call(FieldClass_MoveChara, {field_addr()});
    call(FieldClass_MoveScroll, {field_addr()});
    ctx_->x[0] = field_addr();
    ctx_->x[1] = guest_addr(&graphics_);
    guest_set_float(ctx_, 0, 1.0f);
    FieldClass_DrawMapField(ctx_, 0);
  }
  static void end_frame() {
    call_static(releaseMemoryList, 0);
    gl_map_layers_reset_frame();
    gl_frame_clear_lists();
  }

  // What field_run::World asks of its host.
  uint64_t call(GuestFn fn, std::initializer_list<uint64_t> x = {}) {
    int n = 0;
    for (uint64_t v : x) ctx_->x[n++] = v;
    fn(ctx_, 0);
    return ctx_->x[0];
  }
  SyntheticImage& image() { return image_; }
  GameClass& game() { return *guest_ptr<GameClass>(app_.game); }
  uint64_t load(const std::vector<uint8_t>& bytes) {
    const uint64_t p = call(MALLOC_, {bytes.size()});
    if (p != 0 && !bytes.empty()) std::memcpy(guest_ptr<uint8_t>(p), bytes.data(), bytes.size());
    return p;
  }
  void write_storage(const std::string& name, const std::vector<uint8_t>& bytes) {
    storage_.write_storage(name, bytes);
  }

 private:
  static void call_static(GuestFn fn, uint64_t a) {
    GuestContext* c = guest_current_context();
    c->x[0] = a;
    fn(c, 0);
  }
  uint64_t field_addr() { return guest_addr(&game().field); }
  // The field's system record and its free chip image slots and charas.
  void prepare_field() {
    FieldClass& f = game().field;
    f.system_data = call(MALLOC_, {kSystemSize});
    std::memset(guest_ptr<uint8_t>(f.system_data), 0, kSystemSize);
    for (FieldChipImage& c : f.chip_images) c.image = -1;
    for (FieldChara& c : f.charas) c.event_id = -1;
    for (FieldCharaImage& r : f.chara_images) r = FieldCharaImage{-1, 0, 0};
  }
  // A drawing object on a view of the drawable's size, blending as the game
  // draws.
  void make_graphics() {
    std::memset(static_cast<void*>(&view_), 0, sizeof view_);
    view_.width = kDrawW;
    view_.height = kDrawH;
    call(KelGraphics3D_ctor, {guest_addr(&graphics_)});
    graphics_.view = guest_addr(&view_);
    call(KelGraphics3D_SetViewPort, {guest_addr(&graphics_), 0, 0, kDrawW, kDrawH});
    gl_shim("glEnable", {gl::BLEND});
    gl_shim("glBlendFunc", {gl::SRC_ALPHA, gl::ONE_MINUS_SRC_ALPHA});
  }
  // A GLES entry point of the shim table by name.
  void gl_shim(const char* name, std::initializer_list<uint64_t> x) {
    for (uint64_t i = 0; i < gles_shim_table_count; ++i)
      if (std::strcmp(gles_shim_table[i].name, name) == 0) call(gles_shim_table[i].fn, x);
  }

  ScopedGuestContext ctx_;
  BenchStorage storage_;
  SyntheticImage image_;
  App app_;
  KelGraphics3D graphics_{};
  KelView view_{};
  JobsMenuSlidePad pad_{};
  field_run::World world_;
  uint32_t block_sizes_[6] = {4, 4, 8, 2, 2, 5};
};

void BM_FieldFrame(benchmark::State& state) {
  FieldFrameWorld w;
  const int charas = w.enter();
  if (charas != 64) {
    state.SkipWithError("map 1 did not load with 64 charas");
    return;
  }
  w.frame();
  const size_t draws = gl_frame.draws.size();
  FieldFrameWorld::end_frame();
  for (auto _ : state) {
    w.frame();
    benchmark::DoNotOptimize(gl_frame.draws.size());
    FieldFrameWorld::end_frame();
  }
  state.counters["per_frame"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["draws"] = static_cast<double>(draws);
  state.counters["charas"] = charas;
}
BENCHMARK(BM_FieldFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

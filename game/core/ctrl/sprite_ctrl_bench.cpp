// SpriteClass::Draw of a full registry: 256 records over the twelve layers,
// in turn whole images, parts of images and animations in image mode, into
// the renderer's frame lists under the game's 2-D matrices. Draw
// empties the registry, so every pass first copies the full table back and
// empties the frame lists (BM_SpriteRegistryRestore times that step alone).
// Given per Draw (per_draw, in seconds: 1u is 1 us).
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <memory>

#include "game/core/ctrl/sprite_ctrl.guest.h"
#include "game/core/ctrl/sprite_ctrl.h"
#include "game/core/top/app.h"
#include "game/core/top/game_class.h"
#include "game/engine/scene/anm_ctrl.guest.h"
#include "game/engine/scene/anm_ctrl.h"
#include "runtime/game_object.h"
#include "support/drawing_bench.h"

namespace {

// Builds a game object just complete enough for Draw, fills its registry through the real add
// functions and keeps a snapshot in full. The records hold addresses of members here (the
// animation controls), so the object must stay at one address while the snapshot is in use.
class Registry : public BenchDrawing {
 public:
  Registry() {
    for (KelTexture& t : textures) {
      t = texture(64, 64);
      t.image_width = t.image_height = 32;
    }
    std::memset(static_cast<void*>(&app), 0, sizeof app);
    // A zeroed table leaves the records' text pointers null; Draw and Reset free any text they
    // find, even in records past last.
    std::memset(static_cast<void*>(game.get()), 0, sizeof(GameClass));
    app.game = guest_addr(game.get());
    image.write<uint64_t>(kGameClassPointer, guest_addr(&app));
    game->graphics = graphics();
    game->texture_manager.textures = guest_addr(textures.data());
    game->texture_manager.texture_count = static_cast<int32_t>(textures.size());
    call(SpriteClass_Init, {self()});
    for (int i = 0; i < kSpriteRecords; ++i) {
      const uint64_t layer = static_cast<uint32_t>(i % kSpriteLayers), x = static_cast<uint32_t>(2 * i), y = 100;
      const uint64_t t = static_cast<uint32_t>(i % 4);
      // Since 3 and 4 both divide 12, a layer holds a single kind of record and texture index:
      // layer 4 gets i = 4, 16, 28, which are all image parts of texture 0.
      switch (i % 3) {
        case 0:
          call(SpriteClass_ImgSet, {self(), t, x, y, layer, 0, 200});
          break;
        case 1:  // layer, flags and alpha on the stack
          // Three 8-byte slots need 24 bytes; 32 keeps the stack pointer 16-byte aligned.
          ctx->sp -= 32;
          guest_write<uint64_t>(ctx->sp, layer);
          guest_write<uint64_t>(ctx->sp + 8, 0);
          guest_write<uint64_t>(ctx->sp + 16, 255);
          call(SpriteClass_ImgUVSet, {self(), t, x, y, 8, 8, 16, 16});
          ctx->sp += 32;
          break;
        default: {
          // i runs 2, 5, ... 254 here, so the index runs 0 to 84 and no control is shared between
          // records.
          KelAnmCtrl& a = anime[static_cast<size_t>(i / 3)];
          call(KelAnmCtrl_Initialize, {guest_addr(&a)});
          a.image_list = guest_addr(&image_list);
          a.image_rect = {0, 0, 16, 16};
          a.position = {static_cast<float>(x), 200, 0};
          a.priority = static_cast<int32_t>(layer);
          call(SpriteClass_AnmSet, {self(), guest_addr(&a)});
          break;
        }
      }
    }
    // The snapshot must hold no string records: Draw frees their texts, so a second replay of the
    // same copy would use freed pointers.
    full = game->sprite;
  }
  ~Registry() {
    call(SpriteClass_Reset, {self()});
    image.write<uint64_t>(kGameClassPointer, 0);
  }

  uint64_t self() { return guest_addr(&game->sprite); }
  void restore() {
    // Also brings last back to 255, which Draw left at -1.
    std::memcpy(static_cast<void*>(&game->sprite), &full, sizeof full);
    gl_frame_clear_lists();
  }

  std::array<KelTexture, 4> textures{};
  uint64_t image_list = guest_addr(&textures[1]);
  std::array<KelAnmCtrl, kSpriteRecords / 3 + 1> anime{};
  App app;
  std::unique_ptr<GameClass> game = std::make_unique<GameClass>();
  SpriteClass full{};
};

template <bool kDraw>
void run(benchmark::State& state) {
  auto r = std::make_unique<Registry>();
  // A refused add would leave last below 255 and shorten the measured work.
  if (r->game->sprite.last != kSpriteRecords - 1) state.SkipWithError("the registry is not full");
  for (auto _ : state) {
    r->restore();
    if (kDraw) r->call(SpriteClass_Draw, {r->self(), r->graphics(), guest_addr(r->textures.data())});
    benchmark::DoNotOptimize(gl_frame.draws.size());
  }
  // restore clears the lists on every pass, so this counts the last pass alone, at one draw per
  // record.
  if (kDraw && gl_frame.draws.size() != kSpriteRecords) state.SkipWithError("not every record was drawn");
  // Inverted rate is elapsed time over iterations: 1000 passes in 0.05 s give 50u. The restore is
  // included.
  state.counters["per_draw"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_SpriteRegistryDraw(benchmark::State& state) { run<true>(state); }
void BM_SpriteRegistryRestore(benchmark::State& state) { run<false>(state); }
BENCHMARK(BM_SpriteRegistryDraw);
BENCHMARK(BM_SpriteRegistryRestore);

}  // namespace

// An effect of 24 layers (images, rectangles and circles, every other one a
// child), each with eight tracks whose keys interpolate: KelEfcData's
// SetViewParam at a running time, its Draw through the drawing object into
// the renderer's frame lists under the game's 2-D matrices, and both as one
// frame. Given per call (per_call, in seconds: 1u is 1 us). The frame lists
// are emptied after every call.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "game/engine/scene/efc_data.guest.h"
#include "game/engine/scene/efc_data.h"
#include "game/engine/scene/efc_draw.guest.h"
#include "game/math/table_sine.h"
#include "support/drawing_bench.h"
#include "support/efc_blob.h"

namespace {

constexpr uint64_t kPackShifts = 0x6f6b8;  // color4f::ToRGBA's shift counts
constexpr int kLayers = 24;

efc_test::Effect effect() {
  using efc_test::Track;
  efc_test::Effect e;
  e.length = 60;
  // Keys at 0, 30 and 60, each interpolating toward the record after its own.
  const Track lerp{{{0, 1, 0}, {30, 1, 1}, {60, 0, 2}}};
  const int16_t types[3] = {efc_blob::kImage, efc_blob::kRect, efc_blob::kCircle};
  for (int i = 0; i < kLayers; ++i) {
    efc_test::Layer l;
    l.content_type = types[i % 3];
    l.child = i % 2;
    l.tracks.assign(8, lerp);
    e.layers.push_back(l);
  }
  e.images = {efc_test::image(1, 0, 0, 16, 16), efc_test::image(1, 16, 0, 16, 16), efc_test::image(1, 0, 16, 16, 16)};
  e.rects = {efc_test::rect(1, 1, 10, 6), efc_test::rect(1, 0, 20, 12), efc_test::rect(1, 1, 16, 16)};
  e.circles = {efc_test::circle(1, 1, 8, 12, 1, 0.5f), efc_test::circle(1, 0, 16, 16, 0.5f, 1),
               efc_test::circle(1, 1, 12, 8, 1, 1)};
  e.anchors = {{0, 1, 0, 1}, {0, 0, 0, 2}, {0, 2, 0, 0}};
  e.positions = {{0, 0, 0}, {40, 20, 0}, {-30, 10, 0}};
  e.orbits = {{0, 0, 10}, {90, 10, 10}, {180, 20, 0}};
  e.rotations = {0, 90, 45};
  e.scales = {{1, 1, 1}, {2, 0.5f, 1}, {1, 1.5f, 1}};
  e.colours = {{1, 1, 1, 1}, {1, 0.5f, 0.25f, 0.75f}, {0.5f, 1, 1, 1}};
  e.blends = {1, 2, 1};
  return e;
}

struct Bench : BenchDrawing {
  KelTexture texture = BenchDrawing::texture(64, 64);
  std::vector<uint8_t> blob;
  KelEfcData d{};
  std::vector<KeyFrameParam> params;
  std::vector<EfcRefObj> refs;
  vector3 position{0, 0, 0};

  Bench() {
    image.write(kPackShifts, std::array<int32_t, 2>{16, 8});
    for (int k = 0; k < gmath::kSineTableEntries; ++k)
      image.write<float>(gmath::kSineTableOffset + 4 * k, static_cast<float>(std::sin(k * M_PI / 1440.0)));
    const efc_test::Blob b = efc_test::build(effect());
    blob.assign(64, 0);
    blob.insert(blob.end(), b.bytes.begin(), b.bytes.end());
    call(KelEfcData_SetData, {guest_addr(&d), guest_addr(blob.data()) + 64, 0});
    d.screen_width = 640;
    d.screen_height = 384;
    params.assign(kLayers, KeyFrameParam{});
    refs.assign(kLayers, EfcRefObj{});
    for (EfcRefObj& r : refs) r.image = guest_addr(&texture);
  }

  void evaluate(int32_t t) {
    call(KelEfcData_SetViewParam, {guest_addr(&d), guest_addr(params.data()), static_cast<uint32_t>(t), 0, 0, 0});
  }
  void draw() {
    ctx->sp -= 16;
    guest_write<uint64_t>(ctx->sp, 0);
    guest_write<uint64_t>(ctx->sp + 8, static_cast<uint32_t>(-1));
    call(KelEfcData_Draw, {guest_addr(&d), guest_addr(&g), guest_addr(refs.data()), guest_addr(params.data()),
                           guest_addr(&position), 0, 0, 0xFFFFFFFFu});
    ctx->sp += 16;
    benchmark::DoNotOptimize(gl_frame.draws.size());
    gl_frame_clear_lists();
  }
};

void per_call(benchmark::State& state) {
  state.counters["per_call"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_EfcSetViewParam(benchmark::State& state) {
  Bench b;
  int32_t t = 0;
  for (auto _ : state) b.evaluate(t++ % 60);
  per_call(state);
}
BENCHMARK(BM_EfcSetViewParam);

void BM_EfcDraw(benchmark::State& state) {
  Bench b;
  b.evaluate(17);
  for (auto _ : state) b.draw();
  per_call(state);
}
BENCHMARK(BM_EfcDraw);

void BM_EfcSetViewParamAndDraw(benchmark::State& state) {
  Bench b;
  int32_t t = 0;
  for (auto _ : state) {
    b.evaluate(t++ % 60);
    b.draw();
  }
  per_call(state);
}
BENCHMARK(BM_EfcSetViewParamAndDraw);

}  // namespace

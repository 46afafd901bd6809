// Each upscale kernel on a 256 x 256 pixel-art sprite (ms per image), and the
// worker's whole job (pixel-art test and kernel) for comparison.
//   build/tests/render_bench --benchmark_filter=Upscale
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "render/upscale.h"
#include "render/upscale_kernels.h"

namespace {

constexpr int kSide = 256;

// Overlapping blobs of a 12-colour palette, outlined, on a transparent
// background: flat areas, edges in every direction and transparency, as the
// game's sprites have.
std::vector<uint8_t> sprite() {
  // Copied out as bytes on a little-endian machine, 0xFF1A1C2C becomes 2C 1C 1A FF, so alpha is
  // 255; texels left at 0 are transparent.
  static const uint32_t palette[12] = {0xFF1A1C2C, 0xFF5D275D, 0xFFB13E53, 0xFFEF7D57, 0xFFFFCD75, 0xFFA7F070,
                                       0xFF38B764, 0xFF257179, 0xFF29366F, 0xFF3B5DC9, 0xFF41A6F6, 0xFF73EFF7};
  std::vector<uint32_t> t(kSide * kSide, 0);
  uint32_t seed = 12345;
  // The fixed seed and wrapping unsigned arithmetic draw the same sprite on each run, so timings
  // can be compared.
  auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
  for (int blob = 0; blob < 60; ++blob) {
    // The shift drops the low bits, which repeat quickly in this kind of generator, and leaves 24
    // bits, so the int is never negative. Centres run from 32 to 223 and radii from 6 to 31, so
    // blobs stay within 0 to 255.
    const int cx = 32 + static_cast<int>(next() >> 8) % 192, cy = 32 + static_cast<int>(next() >> 8) % 192;
    const int r = 6 + static_cast<int>(next() >> 8) % 26;
    const uint32_t fill = palette[(next() >> 8) % 12];
    for (int y = cy - r - 1; y <= cy + r + 1; ++y)
      for (int x = cx - r - 1; x <= cx + r + 1; ++x) {
        if (x < 0 || y < 0 || x >= kSide || y >= kSide) continue;
        // Doubling the vertical part flattens the circle into an ellipse. With r = 10, d up to 63
        // takes the fill and 64 to 100 the outline colour.
        const int d = (x - cx) * (x - cx) + 2 * (y - cy) * (y - cy);
        if (d <= r * r) t[y * kSide + x] = d >= (r - 2) * (r - 2) ? palette[0] : fill;
      }
  }
  std::vector<uint8_t> b(t.size() * 4);
  std::memcpy(b.data(), t.data(), b.size());
  return b;
}

// Factor must be the kernel's own scale, since it sizes the output: 16 x 262,144 bytes = 4 MiB for
// xbr4x.
template <void (*Kernel)(const uint8_t*, int32_t, int32_t, uint8_t*), int Factor>
void BM_Kernel(benchmark::State& state) {
  const std::vector<uint8_t> src = sprite();
  std::vector<uint8_t> dst(src.size() * Factor * Factor);
  for (auto _ : state) {
    Kernel(src.data(), kSide, kSide, dst.data());
    // Keeps the optimiser from dropping the kernel's writes, which nothing else reads.
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_UpscaleJobXbr4x(benchmark::State& state) {
  UpscaleJob job;
  job.image = std::make_shared<const std::vector<uint8_t>>(sprite());
  job.width = job.height = kSide;
  job.scale = 4;
  job.generation = 1;
  // The job isn't forced, so a sprite that failed the test would yield no image and the loop would
  // not time the kernel.
  if (!upscale_colour_test(job.image->data(), kSide, kSide)) {
    state.SkipWithError("the benchmark sprite must pass the pixel-art test");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(upscale_worker_run(job).image);
}

}  // namespace

BENCHMARK(BM_Kernel<scale2x, 2>)->Name("Upscale/scale2x/256x256")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Kernel<scale3x, 3>)->Name("Upscale/scale3x/256x256")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Kernel<xbr2x, 2>)->Name("Upscale/xbr2x/256x256")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Kernel<xbr4x, 4>)->Name("Upscale/xbr4x/256x256")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpscaleJobXbr4x)->Name("Upscale/job_xbr4x/256x256")->Unit(benchmark::kMillisecond);

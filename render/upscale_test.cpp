// The upscaler with its real worker thread: modes, candidacy and verdicts,
// the in-flight table, the cache, the per-frame budget, the fixed clock, and
// the worker's own rules.
#include "render/upscale.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <tuple>

#include "render/upscale_kernels.h"
#include "runtime/libc_time.h"
#include "support/gl_harness.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Every texture write, with the frame of the test it happened in.
struct Write {
  int frame;
  uint32_t name;
  int32_t w, h;
  uint64_t hash;
  bool operator==(const Write&) const = default;
  bool operator<(const Write& o) const {
    // The frame is compared first, so sorted writes stay grouped by frame, and the name, size and
    // hash only order the writes inside one frame.
    return std::tie(frame, name, w, h, hash) < std::tie(o.frame, o.name, o.w, o.h, o.hash);
  }
};
// Filled by the recording backend for scale 1 writes as well as upscaled ones. Tests clear it just
// before the step they measure, so that the writes of the preparing uploads don't count.
std::vector<Write> g_writes;
// Advanced after the hand-off in frame(), so uploads made between two frames carry the same number
// as the hand-off that follows them.
int g_frame = 0;

// Maps a GPU handle back to its texture name by a linear search of the table. A handle that no
// record holds gives 0xFFFFFFFF.
uint32_t name_of(WGPUTexture t) {
  for (const auto& e : texture_table())
    if (e.second.gpu_texture == t) return e.first;
  return 0xFFFFFFFF;
}

// Copies the FakeGpu function table and replaces just write_texture, which notes the write and
// then forwards it, so that gpu() can still read the texels back. The table is a function static
// because callers keep using the returned pointer after this returns.
const TextureGpuBackend* recording_backend() {
  static TextureGpuBackend b = [] {
    TextureGpuBackend r = *FakeGpu::backend();
    r.write_texture = [](WGPUTexture t, const uint8_t* rgba, int32_t w, int32_t h) {
      g_writes.push_back(Write{g_frame, name_of(t), w, h, image_hash(rgba, w, h)});
      FakeGpu::backend()->write_texture(t, rgba, w, h);
    };
    return r;
  }();
  return &b;
}

// A pixel-art sprite: a diamond of one colour with a dark outline on a
// transparent background (3 colours, about half transparent).
Bytes sprite(int w, int h, uint32_t colour) {
  Bytes b(static_cast<size_t>(w) * h * 4, 0);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Doubled coordinates measure from texel centres without fractions. For 16x16, d is 16 *
      // (|2x-15| + |2y-15|) and the limits below are 179 and 230: texel (7,7) gives 32 and gets
      // the colour, a sum of 12 gives 192 and gets the outline, and a sum of 16 gives 256 and
      // stays transparent.
      const int d = std::abs(2 * x + 1 - w) * h + std::abs(2 * y + 1 - h) * w;  // diamond distance
      uint32_t v = 0;
      if (d < w * h * 7 / 10)
        v = 0xFF000000u | colour;
      else if (d < w * h * 9 / 10)
        v = 0xFF101010u;
      // The value is copied in host byte order. On a little-endian machine 0xFF2080F0 becomes the
      // bytes F0 80 20 FF, so the low byte of the colour argument is red and alpha comes last.
      std::memcpy(&b[(static_cast<size_t>(y) * w + x) * 4], &v, 4);
    }
  }
  return b;
}

// Opaque, a different colour at nearly every texel: fails the pixel-art test.
Bytes photo(int w, int h) {
  Bytes b(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &b[(static_cast<size_t>(y) * w + x) * 4];
      // Red and green wrap every 64 texels, so up to 64x64 each texel has a red and green pair of
      // its own: 4096 colours at 64x64, 256 at 16x16. On larger images the pairs repeat and x * y
      // varies the blue.
      p[0] = static_cast<uint8_t>(x * 4);
      p[1] = static_cast<uint8_t>(y * 4);
      p[2] = static_cast<uint8_t>(x * y);
      p[3] = 255;
    }
  return b;
}

// The expected image: the kernel run directly over the whole source, with no worker, cache or
// cells involved. The caller must pass the kernel's own factor as s, since the buffer is sized
// from it: 16x16 at 2 turns 1024 bytes into 4096.
Bytes scaled(void (*kernel)(const uint8_t*, int32_t, int32_t, uint8_t*), const Bytes& src, int w, int h, int s) {
  Bytes out(src.size() * s * s);
  kernel(src.data(), w, h, out.data());
  return out;
}

// Fixture that starts every test with a reset upscaler, an empty write log and frame 0. Tests
// upload() textures, step the hand-off with frame() or drain(), and then compare the records, the
// texels in gpu_ and g_writes with what they expect.
class Upscaler : public GlHarness {
 public:
  void SetUp() override {
    GlHarness::SetUp();
    unsetenv("TRX_UPSCALE_LOG");
    upscale_reset_for_tests();
    FakeGpu::current() = &gpu_;
    texture_set_gpu_backend(recording_backend());
    g_writes.clear();
    g_frame = 0;
  }
  void TearDown() override {
    upscale_reset_for_tests();
    // The clock switch is a global that several tests turn on. Left on, it would change how the
    // hand-off waits in the tests that follow.
    g_fixed_clock.on.store(0);
    unsetenv("TRX_UPSCALE_LOG");
    GlHarness::TearDown();
  }

  TextureRecord& upload(uint32_t name, int w, int h, const Bytes& rgba, bool map_sheet = false) {
    TextureRecord& r = texture_record_for(name);
    // Set before texture_store, because the store is what leads to the upscaler and the flag
    // decides whether a sheet is a candidate. It is written on each call, so uploading a name
    // again without the argument clears it.
    r.map_sheet = map_sheet ? 1 : 0;
    texture_store(r, name, w, h, gl::RGBA, rgba.data());
    return r;
  }
  // One end of frame.
  void frame() {
    // The hand-off is called only when it reports work, while the frame number advances either
    // way.
    if (upscale_handoff_pending()) upscale_frame_handoff();
    ++g_frame;
  }
  // Frames until the hand-off has nothing left to do; the number of frames.
  int drain() {
    // Bounds the wait by real time, so a worker that never answers makes the test fail instead of
    // hang.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int frames = 0;
    while (upscale_handoff_pending()) {
      frame();
      ++frames;
      if (std::chrono::steady_clock::now() > give_up) {
        ADD_FAILURE() << "the upscaler never finished";
        break;
      }
      // Leaves the worker time to run between frames. How many frames drain() takes therefore
      // depends on its speed, unless the fixed clock makes the hand-off wait for it.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return frames;
  }
  // The texels now on the fake GPU, or empty bytes if the record has no texture there. The name
  // must be in the table, since the result of texture_find is dereferenced unchecked.
  Bytes gpu(uint32_t name) {
    const FakeGpu::Tex* t = gpu_.texture_of(*texture_find(name));
    return t != nullptr ? t->texels : Bytes{};
  }
  static size_t count(const std::string& log, const std::string& what) {
    size_t n = 0;
    for (size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1)) ++n;
    return n;
  }
};

TEST_F(Upscaler, ModeTableAndTheSameModeTwice) {
  const Bytes s = sprite(16, 16, 0x2080F0);
  upload(1, 16, 16, s);
  upload(2, 1, 1, Bytes{1, 2, 3, 4});  // no candidate: nothing kept to submit again
  // Drops the scale 1 writes of the two uploads, so the loop below sees just what the mode change
  // writes.
  g_writes.clear();
  const int32_t first_generation = upscale_generation();
  testing::internal::CaptureStderr();
  upscale_set_mode(1);
  EXPECT_EQ(upscale_generation(), first_generation + 1);
  EXPECT_EQ(upscale_worker_pending(), 1u) << "the candidate is submitted again";
  for (const Write& w : g_writes) EXPECT_EQ(w.name, 1u) << "only the candidate is written";
  drain();
  const int writes = gpu_.writes;
  const int32_t generation = upscale_generation();
  upscale_set_mode(1);
  EXPECT_EQ(gpu_.writes, writes) << "nothing resubmitted";
  EXPECT_EQ(upscale_generation(), generation);
  // A number outside the mode table acts as off. It is a real change from mode 1, so it logs one
  // line, whereas the repeated mode 1 above logged none.
  upscale_set_mode(7);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(count(log, "[gl1] sprite upscale: scale2x\n"), 1u) << log;
  EXPECT_EQ(count(log, "[gl1] sprite upscale: off\n"), 1u) << "mode 7 is off";
  EXPECT_EQ(upscale_scale(), 0);

  // The rows run in order and build on each other: the two off rows expect three units because
  // mode 3 set that budget just before them. Moved to the front, they would see another value.
  struct Case {
    int mode;
    int32_t scale;
    uint64_t budget;
  } cases[] = {{1, 2, kUpscaleCacheUnit},
               {2, 3, 2 * kUpscaleCacheUnit},
               {3, 4, 3 * kUpscaleCacheUnit},
               {0, 0, 3 * kUpscaleCacheUnit},
               {-1, 0, 3 * kUpscaleCacheUnit}};
  for (const Case& c : cases) {
    upscale_set_mode(c.mode);
    EXPECT_EQ(upscale_scale(), c.scale) << c.mode;
    EXPECT_FALSE(upscale_xbrz());
    EXPECT_EQ(upscale_cache_budget(), c.budget) << c.mode << ": off keeps the budget";
  }
}

TEST_F(Upscaler, XbrzModesUseTheBuiltInKernels) {
  // The whole test rests on no scaler being registered, which is why the xBRZ test below puts
  // nullptr back.
  ASSERT_EQ(upscale_xbrz_scaler(), nullptr);
  upload(1, 16, 16, sprite(16, 16, 0x40C040));
  testing::internal::CaptureStderr();
  upscale_set_mode(2);  // scale3x
  drain();
  const int32_t generation = upscale_generation();
  const uint64_t hash = texture_find(1)->upscaled_hash;
  // Without a scaler, mode 4 resolves to the kernel and scale already in use. The generation must
  // therefore stay, or finished images would be thrown away and made again.
  upscale_set_mode(4);  // xbrz3x: the same kernel, nothing changes
  EXPECT_EQ(upscale_generation(), generation);
  EXPECT_EQ(upscale_scale(), 3);
  EXPECT_FALSE(upscale_xbrz());
  // Asks for the missing scaler a second time. The notices counted below must still appear once
  // per mode, not once per request.
  upscale_set_mode(2);
  upscale_set_mode(4);
  upscale_set_mode(3);  // xbr4x
  drain();
  const int32_t generation4 = upscale_generation();
  upscale_set_mode(5);  // xbrz4x
  EXPECT_EQ(upscale_generation(), generation4);
  EXPECT_EQ(upscale_scale(), 4);
  EXPECT_FALSE(upscale_xbrz());
  upscale_set_mode(5);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(count(log, "[gl1] upscale: xBRZ is not part of this build; xbrz3x uses scale3x\n"), 1u) << log;
  EXPECT_EQ(count(log, "[gl1] upscale: xBRZ is not part of this build; xbrz4x uses xbr4x\n"), 1u) << log;
  EXPECT_EQ(count(log, "sprite upscale: xbrz"), 0u) << log;
  EXPECT_EQ(hash, upscale_key_hash(texture_find(1)->pixels.data(), 16, 16, false, false))
      << "the key is the built-in kernel's";
  EXPECT_EQ(texture_find(1)->gpu_scale, 4);
}

TEST_F(Upscaler, XbrzModesWithAScalerCarryTheirFlagAndKeys) {
  // A nearest-neighbour scaler, whose output is easy to predict. Target texel (x, y) reads source
  // (x / f, y / f): with f = 3 and w = 16, target (47, 47) reads index 15 * 16 + 15 = 255, the
  // last source texel.
  upscale_set_xbrz_scaler([](size_t f, const uint32_t* s, uint32_t* t, int32_t w, int32_t h, XbrzColourFormat,
                             const XbrzConfig&, int32_t, int32_t) {
    for (int32_t y = 0; y < h * static_cast<int32_t>(f); ++y)
      for (int32_t x = 0; x < w * static_cast<int32_t>(f); ++x) t[y * w * f + x] = s[(y / f) * w + x / f];
  });
  const Bytes s = sprite(16, 16, 0x40C040);
  upload(1, 16, 16, s);
  upscale_set_mode(4);
  EXPECT_TRUE(upscale_xbrz());
  drain();
  // Removed only after drain(), when the job that needs it has finished, and before the checks, so
  // that a failing one can't leave it registered for other tests.
  upscale_set_xbrz_scaler(nullptr);
  const TextureRecord& r = *texture_find(1);
  EXPECT_EQ(r.gpu_scale, 3);
  // The key is the image hash combined with a fixed constant. Scale3x and xBRZ share scale 3, so
  // without it both results for one image would land on the same cache entry.
  EXPECT_EQ(r.upscaled_hash, image_hash(s.data(), 16, 16) ^ 0xb72b72b72b72b72bull);
  Bytes nearest(s.size() * 9);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 48; ++x) std::memcpy(&nearest[(y * 48 + x) * 4], &s[((y / 3) * 16 + x / 3) * 4], 4);
  EXPECT_EQ(gpu(1), nearest);
}

TEST_F(Upscaler, SpriteWaitsAtScaleOneThenShowsTheScale2xImage) {
  setenv("TRX_UPSCALE_LOG", "1", 1);
  g_fixed_clock.on.store(1);  // the hand-off waits: one frame, a fixed log
  upscale_set_mode(1);
  const Bytes s = sprite(16, 16, 0x2080F0);
  TextureRecord& r = upload(9, 16, 16, s);
  EXPECT_EQ(r.pending_scale, 2);
  EXPECT_EQ(r.gpu_scale, 1);
  EXPECT_EQ(gpu(9), s) << "shown at scale 1 meanwhile";
  testing::internal::CaptureStderr();
  // Exactly one frame, since under the fixed clock the hand-off waits for the worker's result
  // before it returns.
  EXPECT_EQ(drain(), 1);
  upscale_log_stats();
  const std::string log = testing::internal::GetCapturedStderr();
  const uint64_t key = image_hash(s.data(), 16, 16);
  EXPECT_EQ(r.pending_scale, 0);
  EXPECT_EQ(r.gpu_scale, 2);
  EXPECT_EQ(r.upscaled_hash, key);
  EXPECT_EQ(r.gpu_width, 32);
  EXPECT_EQ(gpu(9), scaled(scale2x, s, 16, 16, 2));
  EXPECT_EQ(upscale_verdict_get(key), 1);
  char line[96];
  // The log shows the low 32 bits of the key, hence the cast. The pattern stops before the
  // milliseconds, which differ from run to run.
  std::snprintf(line, sizeof line, "[gl1] upscale: 16x16 -> 32x32 mode scale2x hash %08x ms ",
                static_cast<uint32_t>(key));
  EXPECT_EQ(count(log, line), 1u) << log;
  EXPECT_EQ(count(log, "[gl1] upscale queue: frame 1 done 1 left 0 frames 1\n"), 1u) << log;
  // The source is 16 * 16 * 4 = 1024 bytes and the cached image 32 * 32 * 4 = 4096. The extra
  // texels are 1024 - 256 = 768.
  EXPECT_EQ(count(log,
                  "[gl1] upscale stats: runs 1 cache_hits 0 cache_bytes 4096 evictions 0 "
                  "gpu_texels_extra 768 src_bytes 1024 inflight 0\n"),
            1u)
      << log;
}

TEST_F(Upscaler, OffAndBackServesTheCacheWithoutAJob) {
  upscale_set_mode(1);
  const Bytes a = sprite(16, 16, 0x2080F0), b = sprite(32, 16, 0xF08020);
  upload(1, 16, 16, a);
  upload(2, 32, 16, b);
  drain();
  const UpscaleCacheStats before = upscale_cache_stats();
  EXPECT_EQ(before.runs, 2u);

  upscale_set_mode(0);
  for (uint32_t name : {1u, 2u}) {
    const TextureRecord& r = *texture_find(name);
    EXPECT_EQ(r.gpu_scale, 1);
    EXPECT_EQ(r.upscaled_hash, 0u);
  }
  EXPECT_EQ(gpu(1), a);
  EXPECT_EQ(upscale_cache_stats().total_bytes, before.total_bytes) << "off keeps the cache";

  upscale_set_mode(1);
  EXPECT_EQ(upscale_worker_pending(), 0u) << "no new job";
  EXPECT_EQ(upscale_inflight_size(), 0u);
  EXPECT_EQ(upscale_queue_size(), 2u) << "served through the upload queue";
  EXPECT_TRUE(upscale_batch_running());
  EXPECT_EQ(texture_find(1)->pending_scale, 2);
  // Switches off and on again before any frame has served the queue. If the old entries survived,
  // the queue would hold four uploads instead of two.
  upscale_set_mode(0);
  upscale_set_mode(1);
  EXPECT_EQ(upscale_queue_size(), 2u) << "each mode change empties the queue";
  drain();
  // Two textures times two returns to mode 1 make four hits. The first pair counts although its
  // uploads were dropped from the queue.
  EXPECT_EQ(upscale_cache_stats().hits, before.hits + 4);
  EXPECT_EQ(upscale_cache_stats().runs, 2u);
  EXPECT_EQ(gpu(1), scaled(scale2x, a, 16, 16, 2));
  EXPECT_EQ(gpu(2), scaled(scale2x, b, 32, 16, 2));
}

TEST_F(Upscaler, IdenticalTexturesShareOneJob) {
  upscale_set_mode(1);
  const Bytes s = sprite(24, 24, 0x30A0A0);
  upload(3, 24, 24, s);
  upload(4, 24, 24, s);
  // Taken after both names have been written at scale 1, so any further write must come from the
  // repeated upload of name 3.
  const int waiting_writes = gpu_.writes;
  upload(3, 24, 24, s);  // the same name again waits as it was
  EXPECT_EQ(gpu_.writes, waiting_writes) << "not written again at scale 1";
  EXPECT_EQ(upscale_worker_pending(), 1u);
  EXPECT_EQ(upscale_inflight_size(), 1u);
  drain();
  EXPECT_EQ(upscale_cache_stats().runs, 1u);
  for (uint32_t name : {3u, 4u}) {
    EXPECT_EQ(texture_find(name)->gpu_scale, 2) << name;
    EXPECT_EQ(gpu(name), scaled(scale2x, s, 24, 24, 2)) << name;
  }
  // Re-uploading the same image shows it as it is: no job, no write.
  const int writes = gpu_.writes;
  upload(4, 24, 24, s);
  EXPECT_EQ(gpu_.writes, writes);
  EXPECT_EQ(texture_find(4)->gpu_scale, 2);
}

TEST_F(Upscaler, FailedVerdictStaysAtScaleOneAndIsNotTestedAgain) {
  upscale_set_mode(3);
  const Bytes p = photo(64, 64);
  TextureRecord& r = upload(5, 64, 64, p);
  drain();
  const uint64_t key = image_hash(p.data(), 64, 64);
  // The verdict is stored under the hash of the pixels and not under the texture name, which is
  // why name 6 below needs no job for the same image.
  EXPECT_EQ(upscale_verdict_get(key), 0);
  EXPECT_EQ(r.pending_scale, 0);
  EXPECT_EQ(r.gpu_scale, 1);
  EXPECT_EQ(gpu(5), p);
  upload(6, 64, 64, p);
  EXPECT_EQ(upscale_worker_pending(), 0u) << "the verdict is kept per image";
  EXPECT_FALSE(upscale_handoff_pending());
  EXPECT_EQ(texture_find(6)->gpu_scale, 1);
  // A run counts an image that was made, so a failed pixel-art test adds none.
  EXPECT_EQ(upscale_cache_stats().runs, 0u);
}

TEST_F(Upscaler, MapSheetCellByCellWithItsOwnKey) {
  upscale_set_mode(1);
  // Opaque, many colours (it would fail the pixel-art test), and diagonal
  // stripes across the cell borders.
  Bytes sheet = photo(512, 512);
  // Stripes five texels wide do not line up with the 32-texel cells, so they cross the borders.
  // There, scaling the sheet whole gives other texels than scaling cell by cell, which the last
  // check of this test relies on.
  for (int y = 0; y < 512; ++y)
    for (int x = 0; x < 512; ++x)
      if (((x + y) / 5) % 2) std::memcpy(&sheet[(static_cast<size_t>(y) * 512 + x) * 4], "\0\0\0\xff", 4);
  ASSERT_FALSE(upscale_colour_test(sheet.data(), 512, 512));
  TextureRecord& r = upload(8, 512, 512, sheet, true);
  ASSERT_FALSE(r.pixels.empty()) << "a map sheet is a candidate";
  drain();
  EXPECT_EQ(r.gpu_scale, 2);
  // A sheet has its own constant in the key, because the same pixels scaled as an ordinary image
  // give a different result and must not share its cache entry.
  EXPECT_EQ(r.upscaled_hash, image_hash(sheet.data(), 512, 512) ^ 0xce11ce11ce11ce11ull);
  EXPECT_NE(r.upscaled_hash, upscale_key_hash(sheet.data(), 512, 512, false, false));
  Bytes want(sheet.size() * 4);
  Bytes cell(32 * 32 * 4), out(64 * 64 * 4);
  for (int cr = 0; cr < 16; ++cr)
    for (int cc = 0; cc < 16; ++cc) {
      // Cuts one cell out of the sheet: 128 bytes are 32 texels. For cr = 1, cc = 2 it starts at
      // source row 32, column 64, and the scaled cell goes to row 64, column 128 of the result, in
      // rows of 256 bytes.
      for (int y = 0; y < 32; ++y) std::memcpy(&cell[y * 128], &sheet[((cr * 32 + y) * 512 + cc * 32) * 4], 128);
      scale2x(cell.data(), 32, 32, out.data());
      for (int y = 0; y < 64; ++y) std::memcpy(&want[((cr * 64 + y) * 1024 + cc * 64) * 4], &out[y * 256], 256);
    }
  const Bytes shown = gpu(8);
  // Compared as a plain truth value, so that a mismatch doesn't print two 4 MiB buffers.
  EXPECT_TRUE(shown == want) << "cell by cell";
  EXPECT_FALSE(shown == scaled(scale2x, sheet, 512, 512, 2)) << "not as one image";
}

// The flag alone does not make a map sheet. At 64x64 the key, the scaling in one piece and the
// pixel-art test are those of any other image.
TEST_F(Upscaler, AMapSheetOfAnotherSizeIsAnOrdinaryImage) {
  upscale_set_mode(1);
  const Bytes s = sprite(64, 64, 0x8040C0), p = photo(64, 64);
  TextureRecord& a = upload(12, 64, 64, s, true);
  TextureRecord& b = upload(13, 64, 64, p, true);
  drain();
  EXPECT_EQ(a.upscaled_hash, image_hash(s.data(), 64, 64)) << "no map-sheet tweak";
  EXPECT_EQ(gpu(12), scaled(scale2x, s, 64, 64, 2)) << "in one piece";
  EXPECT_EQ(b.gpu_scale, 1) << "the pixel-art test applies";
  EXPECT_EQ(upscale_verdict_get(image_hash(p.data(), 64, 64)), 0);
}

TEST_F(Upscaler, ASpecialImageSkipsThePixelArtTest) {
  upscale_set_mode(1);
  const Bytes p = photo(16, 16);
  ASSERT_FALSE(upscale_colour_test(p.data(), 16, 16));
  TextureRecord& r = texture_record_for(14);
  // The record is filled by hand and submitted directly, so the size, the pixels and the special
  // flag must all be in place before the call.
  r.width = r.height = 16;
  r.format = gl::RGBA;
  r.pixels = p;
  r.special_image = 1;
  upscale_submit_texture(r, p.data(), 14);
  drain();
  EXPECT_EQ(r.gpu_scale, 2);
  EXPECT_EQ(gpu(14), scaled(scale2x, p, 16, 16, 2));
  // The stored verdict is 1 although the colour test fails for these pixels, so the flag overrides
  // the test's answer.
  EXPECT_EQ(upscale_verdict_get(image_hash(p.data(), 16, 16)), 1);
}

// A texture uploaded again while its first image is being scaled shows only
// what the second upload gives, whatever comes back for the first.
TEST_F(Upscaler, AReuploadWhileWaitingKeepsTheNewImage) {
  g_fixed_clock.on.store(1);  // both results come back in the same frame
  const Bytes s = sprite(16, 16, 0x2080F0), p = photo(16, 16);
  struct Case {
    const char* name;
    const Bytes &first, &second;
    int32_t scale;
    Bytes shown;
  } cases[] = {
      {"a failing image replaces a waiting sprite", s, p, 1, p},
      {"a sprite replaces a waiting failing image", p, s, 2, scaled(scale2x, s, 16, 16, 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs an empty cache and no stored verdicts. Otherwise the second case would
    // already know both images from the first and submit no jobs.
    upscale_reset_for_tests();
    texture_table_clear();
    upscale_set_mode(1);
    upload(1, 16, 16, c.first);
    upload(1, 16, 16, c.second);
    // The second upload does not withdraw the first job. Both results come back, and the record
    // has to take the one that belongs to its current pixels.
    EXPECT_EQ(upscale_worker_pending(), 2u);
    frame();
    const TextureRecord& r = *texture_find(1);
    EXPECT_EQ(r.pending_scale, 0);
    EXPECT_EQ(r.gpu_scale, c.scale);
    EXPECT_EQ(gpu(1), c.shown);
  }
}

TEST_F(Upscaler, LogLinesOfABatch) {
  setenv("TRX_UPSCALE_LOG", "1", 1);
  g_fixed_clock.on.store(1);
  upscale_set_mode(1);
  const Bytes s = sprite(16, 16, 0x2080F0), p = photo(16, 16), sheet = photo(512, 512);
  upload(1, 16, 16, s);
  upload(2, 16, 16, p);
  upload(3, 512, 512, sheet, true);
  testing::internal::CaptureStderr();
  // One frame is enough for the whole batch: the fixed clock waits for the three results, and the
  // uploads of 4 MiB for the sheet and 4 KiB for the sprite fit the frame budget together.
  frame();
  const std::string log = testing::internal::GetCapturedStderr();
  char line[96];
  std::snprintf(line, sizeof line, "[gl1] upscale: 512x512 -> 1024x1024 mode scale2x cell32 hash %08x ms ",
                static_cast<uint32_t>(texture_find(3)->upscaled_hash));
  EXPECT_EQ(count(log, line), 1u) << log;
  EXPECT_EQ(count(log, "[gl1] upscale: 16x16 -> 32x32 mode scale2x hash "), 1u) << "one line per image" << log;
  EXPECT_EQ(count(log, "[gl1] upscale queue: frame 1 done 3 left 0 frames 1\n"), 1u)
      << "the failed image counts as done" << log;
}

TEST_F(Upscaler, CacheEvictsLeastRecentlyUsedWithinTheBudget) {
  constexpr uint64_t MiB = 1 << 20;
  // The vector holds 16 bytes whatever size is claimed. The cache counts four bytes for each texel
  // of the last argument, so 20 * MiB / 4 counts as 20 MiB without allocating it.
  auto img = [] { return std::make_shared<const Bytes>(16, 0); };
  EXPECT_EQ(upscale_cache_budget(), 64 * MiB);
  upscale_cache_put(1, 2, img(), 20 * MiB / 4);
  upscale_cache_put(2, 2, img(), 20 * MiB / 4);
  upscale_cache_put(3, 2, img(), 20 * MiB / 4);
  EXPECT_NE(upscale_cache_get(1, 2), nullptr);  // a recent hit protects 1
  EXPECT_EQ(upscale_cache_get(1, 3), nullptr) << "the scale is part of the key";
  // Holds a reference across the later evictions and also makes entry 2 more recent than entry 3,
  // which leaves 3 as the one to go.
  UpscaleImage shared = upscale_cache_get(2, 2);
  upscale_cache_put(4, 2, img(), 20 * MiB / 4);  // 80 MiB: 3 is the least recent
  EXPECT_EQ(upscale_cache_get(3, 2), nullptr);
  EXPECT_NE(upscale_cache_get(1, 2), nullptr);
  UpscaleCacheStats s = upscale_cache_stats();
  EXPECT_EQ(s.total_bytes, 60 * MiB);
  EXPECT_EQ(s.evictions, 1u);
  EXPECT_EQ(s.runs, 4u);
  // The hits are 1, 2 and 1 again. The lookups of the wrong scale and of the evicted entry 3 are
  // misses and do not count.
  EXPECT_EQ(s.hits, 3u);

  upscale_cache_put(4, 2, img(), 1);  // present: neither replaced nor moved
  EXPECT_EQ(upscale_cache_stats().runs, 4u);
  // Evicts the three remaining entries, for four evictions in total, and still keeps the new one
  // at 100 MiB against a budget of 64. The newest image stays even when it can't fit.
  upscale_cache_put(5, 2, img(), 100 * MiB / 4);  // larger than the budget on its own
  s = upscale_cache_stats();
  EXPECT_EQ(upscale_cache_size(), 1u);
  EXPECT_EQ(s.total_bytes, 100 * MiB);
  EXPECT_EQ(s.evictions, 4u);
  EXPECT_NE(upscale_cache_get(5, 2), nullptr);
  EXPECT_EQ(shared.use_count(), 1) << "an evicted image lives on with its last holder";
  // The key equals hash times scale with the overflow dropped: all ones is -1, and -1 * 4 = -4,
  // which is 0xFFFFFFFFFFFFFFFC.
  EXPECT_EQ(upscale_cache_key(0xFFFFFFFFFFFFFFFFull, 4), 0xFFFFFFFFFFFFFFFCull) << "mod 2^64";
}

TEST_F(Upscaler, ResultForADeletedTextureIsCachedAndSkipped) {
  upscale_set_mode(1);
  const Bytes s = sprite(16, 16, 0x808000);
  upload(7, 16, 16, s);
  ASSERT_TRUE(texture_delete(7));
  // Cleared after the upload's own scale 1 write, so anything found later would be a write for the
  // deleted texture.
  g_writes.clear();
  drain();
  EXPECT_EQ(upscale_cache_stats().runs, 1u);
  EXPECT_TRUE(g_writes.empty());
  EXPECT_EQ(upscale_queue_size(), 0u);
  EXPECT_FALSE(upscale_batch_running());
}

TEST_F(Upscaler, ModeChangeMidFlightDropsTheOldWork) {
  upscale_set_mode(1);
  const Bytes s = sprite(32, 32, 0x5050F0);
  upload(1, 32, 32, s);
  // Changes the mode with the scale 2 job still outstanding. Its result belongs to an older
  // generation; had it been kept, the cache would hold two images below.
  upscale_set_mode(2);
  drain();
  EXPECT_EQ(texture_find(1)->gpu_scale, 3);
  EXPECT_EQ(gpu(1), scaled(scale3x, s, 32, 32, 3));
  EXPECT_EQ(upscale_cache_size(), 1u) << "the scale-2 result was dropped, not cached";
  EXPECT_EQ(upscale_worker_pending(), 0u);
}

// The upload queue's budget, with entries queued by hand.
TEST_F(Upscaler, UploadQueueBudgetPerFrame) {
  upscale_set_mode(1);
  struct Entry {
    uint32_t name;
    int w, h;
  };
  // 9 MiB, then four of 2.25 MiB; at scale 2 an entry is w x h x 16 bytes.
  const Entry entries[] = {{1, 768, 768}, {2, 384, 384}, {3, 384, 384}, {4, 384, 384}, {5, 384, 384}};
  for (const Entry& e : entries) {
    TextureRecord& r = texture_record_for(e.name);
    r.width = e.w;
    r.height = e.h;
    // The record waits for the same scale and hash that its queue entry carries, as it would after
    // a real submit. No worker job is involved.
    r.pending_scale = 2;
    r.pending_hash = 100 + e.name;
    const uint64_t bytes = static_cast<uint64_t>(e.w) * e.h * 16;
    upscale_queue_upload(UpscaleUpload{100 + e.name, 2, bytes, std::make_shared<const Bytes>(bytes, 7), {e.name}});
  }
  std::vector<std::vector<uint32_t>> per_frame;
  // In the second frame 2, 3 and 4 add up to 6.75 MiB, and 5 would make it 9, so it waits for the
  // third. The limit of ten frames ends the loop if the queue never empties.
  while (upscale_handoff_pending() && per_frame.size() < 10) {
    g_writes.clear();
    frame();
    per_frame.emplace_back();
    for (const Write& w : g_writes) per_frame.back().push_back(w.name);
  }
  // The first entry always (even over budget); then 8 MiB: three of 2.25 MiB.
  EXPECT_EQ(per_frame, (std::vector<std::vector<uint32_t>>{{1}, {2, 3, 4}, {5}}));
}

TEST_F(Upscaler, BurstSpreadsOverFramesWithinTheBudget) {
  upscale_set_mode(1);
  constexpr int kSprites = 10;
  // The colour depends on i, so the ten images have different hashes and do not share a job. At
  // scale 2 each one is 512 * 1024 * 4 bytes = 2 MiB.
  for (int i = 0; i < kSprites; ++i) upload(20 + i, 256, 512, sprite(256, 512, 0x010101u * (i + 1) + 0x400000));
  std::vector<uint64_t> bytes_per_frame;
  std::vector<int> uploads_per_frame;
  int upscaled = 0;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (upscale_handoff_pending() && std::chrono::steady_clock::now() < give_up) {
    g_writes.clear();
    frame();
    uint64_t bytes = 0;
    for (const Write& w : g_writes) bytes += static_cast<uint64_t>(w.w) * w.h * 4;
    bytes_per_frame.push_back(bytes);
    uploads_per_frame.push_back(static_cast<int>(g_writes.size()));
    upscaled += static_cast<int>(g_writes.size());
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Equality also proves that no sprite was written twice while the burst was spread out.
  EXPECT_EQ(upscaled, kSprites);
  int frames_with_uploads = 0;
  for (size_t f = 0; f < bytes_per_frame.size(); ++f) {
    EXPECT_LE(bytes_per_frame[f], kUpscaleFrameBudget) << "frame " << f;
    frames_with_uploads += uploads_per_frame[f] > 0;
  }
  // Ten images at four a frame need at least three frames. A slow worker may spread them over
  // more, so this is a lower bound.
  EXPECT_GE(frames_with_uploads, 3) << "at most four 2 MiB images a frame";
  for (int i = 0; i < kSprites; ++i) EXPECT_EQ(texture_find(20 + i)->gpu_scale, 2);
}

// Under the fixed clock the same uploads give the same GPU writes in the same
// frames, however the worker's timing falls.
TEST_F(Upscaler, FixedClockRunsAreIdentical) {
  g_fixed_clock.on.store(1);
  // Starts from scratch on each call, frame counter included. A cache left from the first run
  // would turn the second run's jobs into hits and shift its writes.
  auto run = [this] {
    upscale_reset_for_tests();
    texture_table_clear();
    g_writes.clear();
    g_frame = 0;
    upscale_set_mode(1);
    const Bytes a = sprite(16, 16, 0x2080F0), b = sprite(32, 32, 0x20F080), c = sprite(8, 24, 0xF02080);
    upload(1, 16, 16, a);
    upload(2, 32, 32, b);
    upload(3, 16, 16, a);
    frame();
    EXPECT_EQ(texture_find(1)->gpu_scale, 2) << "all jobs applied in their frame";
    EXPECT_EQ(texture_find(2)->gpu_scale, 2);
    // Uploads name 2 again with another image and size, so this frame mixes a new job with the
    // cache hit for name 4.
    upload(2, 8, 24, c);
    upload(4, 16, 16, a);  // a cache hit is applied at once
    EXPECT_EQ(texture_find(4)->gpu_scale, 2);
    frame();
    upscale_set_mode(3);
    frame();
    upscale_set_mode(1);  // cache hits again
    frame();
    frame();
    // Frames come first in the order: sorting keeps them and orders the
    // writes within each frame, where the table's order carries no meaning.
    std::vector<Write> w = g_writes;
    std::sort(w.begin(), w.end());
    return w;
  };
  const std::vector<Write> first = run();
  const std::vector<Write> second = run();
  EXPECT_EQ(first.size(), second.size());
  EXPECT_TRUE(first == second);
  // Two empty logs would also be equal, so the run must have written something for the comparison
  // to mean anything.
  EXPECT_GT(first.size(), 10u);
}

// ---- The worker on its own -------------------------------------------------------------

UpscaleJob job(int w, int h, int scale, const Bytes& rgba, int32_t generation = 1) {
  UpscaleJob j;
  j.key_hash = image_hash(rgba.data(), w, h);
  // The job owns a copy of the pixels, shared by pointer with the worker thread, so the caller's
  // buffer may go away while the job waits.
  j.image = std::make_shared<const Bytes>(rgba);
  j.width = w;
  j.height = h;
  j.scale = scale;
  j.generation = generation;
  return j;
}

TEST_F(Upscaler, WorkerDropsOtherGenerationsAndRestartsAfterStop) {
  const Bytes s = sprite(8, 8, 0x123456);
  upscale_worker_submit(job(8, 8, 2, s, 5));  // the worker accepts generation 1
  upscale_worker_submit(job(8, 8, 2, s, 1));
  // Passing true waits for the outstanding work. The job of generation 5 yields no result at all,
  // so one entry comes back for the two submits.
  std::vector<UpscaleResult> r = upscale_worker_take_results(true);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].generation, 1);
  EXPECT_EQ(r[0].verdict, 1);
  ASSERT_NE(r[0].image, nullptr);
  EXPECT_EQ(*r[0].image, scaled(scale2x, s, 8, 8, 2));
  EXPECT_GE(r[0].ms, 0.0);
  EXPECT_EQ(upscale_worker_pending(), 0u);

  upscale_worker_stop();
  // The worker must be told the new generation before the submit, or the job of generation 3 would
  // be dropped like the one above.
  upscale_worker_set_generation(3);
  upscale_worker_submit(job(8, 8, 3, s, 3));  // a new thread
  r = upscale_worker_take_results(true);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(*r[0].image, scaled(scale3x, s, 8, 8, 3));
}

TEST_F(Upscaler, WorkerResultsWithoutImage) {
  const Bytes s = sprite(8, 8, 0x123456);
  struct Case {
    const char* name;
    UpscaleJob job;
    uint8_t verdict;
  };
  UpscaleJob short_image = job(8, 8, 2, s);
  // 9x8 texels need 288 bytes and the image holds 256. The job is refused with verdict 0 even
  // though it is forced.
  short_image.width = 9;  // the image holds fewer texels than the job names
  short_image.forced = 1;
  // Forced, so the verdict is 1 without a test, but scale 1000 gives no output. A passing verdict
  // therefore doesn't guarantee an image, and users of a result must check the pointer.
  UpscaleJob no_kernel = job(8, 8, 1000, s);
  no_kernel.forced = 1;
  Case cases[] = {
      {"failed pixel-art test", job(64, 64, 2, photo(64, 64)), 0},
      {"image shorter than its size", short_image, 0},
      {"output that cannot be made", no_kernel, 1},
  };
  for (Case& c : cases) upscale_worker_submit(c.job);
  std::vector<UpscaleResult> r = upscale_worker_take_results(true);
  ASSERT_EQ(r.size(), 3u);
  // Results are matched to cases by index, which relies on the worker returning them in the order
  // they were submitted.
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(r[i].image, nullptr) << cases[i].name;
    EXPECT_EQ(r[i].verdict, cases[i].verdict) << cases[i].name;
  }
}

TEST(UpscaleOutputBytes, SixtyFourBitSizesWithinAnyTexture) {
  // Sizes count four bytes per texel: 2x2 at scale 2 is 4 * 4 * 4 = 64. The rows cover the limit
  // of 2 GiB from both sides, sizes that are zero or negative, and scales just outside 2 to 4.
  struct Case {
    int32_t w, h, s;
    bool ok;
    uint64_t bytes;
  } cases[] = {
      {2, 2, 2, true, 64},
      {256, 512, 4, true, 1024ull * 2048 * 4},
      {512, 512, 3, true, 1536ull * 1536 * 4},
      {16384, 8192, 2, true, 1ull << 31},  // exactly 2 GiB
      {16385, 8192, 2, false, 0},
      {65536, 65536, 2, false, 0},          // 2^36 bytes: 0 in 32 bits
      {INT32_MAX, INT32_MAX, 4, false, 0},  // beyond 64 bits as a product of texels
      {0, 8, 2, false, 0},
      {8, -1, 2, false, 0},
      {8, 8, 1, false, 0},
      {8, 8, 5, false, 0},
  };
  for (const Case& c : cases) {
    uint64_t bytes = 0;
    EXPECT_EQ(upscale_output_bytes(c.w, c.h, c.s, &bytes), c.ok) << c.w << "x" << c.h << " x" << c.s;
    // The size is compared only on success; the test expects nothing of the output value when the
    // call returns false.
    if (c.ok) {
      EXPECT_EQ(bytes, c.bytes);
    }
  }
}

}  // namespace

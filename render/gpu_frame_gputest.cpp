// Start-up, surfaces and present modes, screenshots, map-layer passes, the
// frame lists' hand-over, shutdown and device loss, on the real back end.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

#include "render/gpu_test_util.h"
#include "render/upscale.h"

// Last: the X11 headers define macros such as None.
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

using namespace gputest;
using namespace webgpu;

namespace {
const float kRed[4] = {1, 0, 0, 1};
const float kGreen[4] = {0, 1, 0, 1};
const float kBlue[4] = {0, 0, 1, 1};
const float kWhite[4] = {1, 1, 1, 1};

// Matches any part of the captured text. An argument that ends in a newline also pins the end of
// the logged line, so "surface yes\n" fails if more words follow on that line.
bool contains(const std::string& log, const std::string& line) { return log.find(line) != std::string::npos; }

// The process id in the name keeps test runs that go on at the same time from writing over each
// other's files. No folder is created here, so a name with a slash in it gives a path in a folder
// that is missing, which the write-failure test needs.
std::string temp_path(const char* name) {
  return (std::filesystem::temp_directory_path() / ("trx_gputest_" + std::to_string(getpid()) + "_" + name)).string();
}
}  // namespace

// ---- Start-up ----------------------------------------------------------------

TEST(GpuStartup, OffscreenStartLogsEachStepInOrder) {
  // The back end is chosen from the environment during gpu_init, so the variable has to be set
  // before the call.
  setenv("TRX_GPU", "gles", 1);
  reset_presentation();
  testing::internal::CaptureStderr();
  // A width of 0 is raised to 1, which is why the ready line below reads 1x1. The null first
  // argument means no surface source, so the start is offscreen.
  int started = gpu_init(nullptr, 0, 1);
  std::string log = testing::internal::GetCapturedStderr();
  ASSERT_EQ(started, 0) << log;
  size_t a = log.find("[gl1] adapter: llvmpipe");
  size_t b = log.find("), backend 8\n");
  size_t m = log.find("[gl1] max texture size 16384\n");
  size_t r = log.find("[gl1] WebGPU ready: 1x1, surface no (offscreen)\n");
  EXPECT_NE(a, std::string::npos) << log;
  EXPECT_LT(a, b);
  EXPECT_LT(b, m);
  EXPECT_LT(m, r) << log;
  EXPECT_EQ(gpu_presentation.max_texture_size, 16384);
  EXPECT_TRUE(gpu_state.ready);
  EXPECT_FALSE(gpu_state.surface);
  // With no surface to ask for its formats, the format stays at BGRA8Unorm, the same value that
  // gpu_choose_surface_format gives for an empty list.
  EXPECT_EQ(gpu_state.surface_format, WGPUTextureFormat_BGRA8Unorm);
  // The default texture is on the GPU, one opaque white texel.
  EXPECT_NE(gpu_state.default_texture.gpu_texture, nullptr);
  EXPECT_EQ(gpu_state.default_texture.gpu_width, 1);
  gpu_shutdown();
  EXPECT_FALSE(gpu_state.ready);
  EXPECT_FALSE(gpu_state.device);
  EXPECT_FALSE(gpu_state.instance);
  EXPECT_EQ(gpu_state.default_texture.gpu_texture, nullptr);
}

// Walks through the not-ready state after a failed start: frames, shutdown and texture uploads
// must all work without a device, and a later start must not be held back by what the failed one
// left.
TEST(GpuStartup, UnavailableBackEndFailsAndShutdownStaysSafe) {
  reset_presentation();
  setenv("TRX_GPU", "d3d12", 1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(gpu_init(nullptr, 64, 48), -1);
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(contains(log, "[gl1] adapter request failed: ")) << log;
  EXPECT_FALSE(contains(log, "WebGPU ready"));
  EXPECT_FALSE(gpu_state.ready);
  // Before start-up and after a failed one, a frame only empties the lists.
  push_quad({64, 48}, 0, 0, 8, 8, kRed, plain_draw({64, 48}), plain_uniform());
  // Set to a real index so that the check for -1 below shows gpu_end_frame resetting it even when
  // nothing can be drawn.
  gl_overlay_start = 0;
  gpu_end_frame();
  EXPECT_TRUE(gl_frame.draws.empty());
  EXPECT_TRUE(gl_frame.vertices.empty());
  EXPECT_EQ(gl_overlay_start, -1);
  gpu_shutdown();
  gpu_shutdown();
  // Uploads only record sizes.
  std::vector<uint8_t> px(4 * 3 * 2, 255);
  // The 24 bytes are 3 x 2 texels of four bytes. With no device the record gets its size but no
  // GPU texture.
  TextureRecord& rec = make_texture(40, 3, 2, px);
  EXPECT_EQ(rec.gpu_texture, nullptr);
  EXPECT_EQ(rec.gpu_width, 3);
  texture_table_clear();
  // The renderer starts again after a failed start.
  setenv("TRX_GPU", "gles", 1);
  ASSERT_EQ(gpu_init(nullptr, 64, 48), 0);
  gpu_shutdown();
  reset_presentation();
}

// The logged back end is the number of the WGPUBackendType value: 7 is OpenGL, where the "gles"
// tests look for 8.
TEST(GpuStartup, OpenGlBackEndOnRequest) {
  reset_presentation();
  setenv("TRX_GPU", "gl", 1);
  testing::internal::CaptureStderr();
  int rc = gpu_init(nullptr, 16, 16);
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(rc, 0) << log;
  EXPECT_TRUE(contains(log, "), backend 7\n")) << log;
  gpu_shutdown();
  setenv("TRX_GPU", "gles", 1);
  reset_presentation();
}

TEST(GpuStartup, BackEndTableOfTheEnvironment) {
  const std::vector<WGPUBackendType> in_turn = {WGPUBackendType_Vulkan, WGPUBackendType_OpenGLES};
  // A null gpu or cpu leaves the variable unset, which differs from an empty string: the last row
  // sets TRX_GPU_CPU to "" and still gets Vulkan. The rows also show that TRX_GPU_CPU wins over
  // TRX_GPU, and that names are case-sensitive, so "GLES" counts as no choice and gives the list
  // of two.
  struct Case {
    const char* gpu;
    const char* cpu;
    WGPUBackendType want;
    std::vector<WGPUBackendType> tried;
  } cases[] = {{"d3d11", nullptr, WGPUBackendType_D3D11, {WGPUBackendType_D3D11}},
               {"d3d12", nullptr, WGPUBackendType_D3D12, {WGPUBackendType_D3D12}},
               {"metal", nullptr, WGPUBackendType_Metal, {WGPUBackendType_Metal}},
               {"vulkan", nullptr, WGPUBackendType_Vulkan, {WGPUBackendType_Vulkan}},
               {"gl", nullptr, WGPUBackendType_OpenGL, {WGPUBackendType_OpenGL}},
               {"gles", nullptr, WGPUBackendType_OpenGLES, {WGPUBackendType_OpenGLES}},
               {"GLES", nullptr, WGPUBackendType_Undefined, in_turn},
               {nullptr, nullptr, WGPUBackendType_Undefined, in_turn},
               {"gles", "1", WGPUBackendType_Vulkan, {WGPUBackendType_Vulkan}},
               {nullptr, "", WGPUBackendType_Vulkan, {WGPUBackendType_Vulkan}}};
  for (const Case& c : cases) {
    if (c.gpu)
      setenv("TRX_GPU", c.gpu, 1);
    else
      unsetenv("TRX_GPU");
    if (c.cpu)
      setenv("TRX_GPU_CPU", c.cpu, 1);
    else
      unsetenv("TRX_GPU_CPU");
    // Both functions read the environment on each call, so the rows need no restart between them.
    EXPECT_EQ(gpu_backend_from_env(), c.want) << (c.gpu ? c.gpu : "(unset)");
    EXPECT_EQ(gpu_backends_to_try(), c.tried) << (c.gpu ? c.gpu : "(unset)");
    // Ties the table to the limit kGpuMaxBackendsTried: a longer list of back ends needs a larger
    // limit.
    EXPECT_LE(c.tried.size(), kGpuMaxBackendsTried);
  }
  // The environment belongs to the whole process. Left set, this variable would send the later
  // tests to Vulkan whatever they put in TRX_GPU.
  unsetenv("TRX_GPU_CPU");
  setenv("TRX_GPU", "gles", 1);
}

// Without TRX_GPU the start-up tries Vulkan, which Debian's software driver
// does not give, then OpenGL ES; every back end refused is a clear failure.
TEST(GpuStartup, BackEndsInTurnAndTheirFailures) {
  struct Case {
    const char* gpu;
    bool refuse;
    int rc;
    const char* error;    // gpu_start_error()
    const char* backend;  // the adapter taken
  } cases[] = {
      {nullptr, false, 0, "", "), backend 8\n"},
      {"gles", false, 0, "", "), backend 8\n"},
      {"vulkan", false, -1, "vulkan: no adapter (", nullptr},
      {nullptr, true, -1, "vulkan: refused (TRX_GPU_REFUSE); gles: refused (TRX_GPU_REFUSE)", nullptr},
      {"gles", true, -1, "gles: refused (TRX_GPU_REFUSE)", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.gpu ? c.gpu : "(unset)") + (c.refuse ? " refused" : ""));
    reset_presentation();
    if (c.gpu)
      setenv("TRX_GPU", c.gpu, 1);
    else
      unsetenv("TRX_GPU");
    // The refusal holds for this one start. It is removed right after gpu_init and before the
    // checks, so the next row starts without it.
    if (c.refuse) setenv("TRX_GPU_REFUSE", "1", 1);
    testing::internal::CaptureStderr();
    const int rc = gpu_init(nullptr, 16, 16);
    std::string log = testing::internal::GetCapturedStderr();
    unsetenv("TRX_GPU_REFUSE");
    EXPECT_EQ(rc, c.rc) << log;
    // rfind with position 0 can match at the start only, so this is a prefix test. The Vulkan row
    // needs that: its expected text stops at the open bracket, and what follows depends on the
    // driver.
    EXPECT_EQ(std::string(gpu_start_error()).rfind(c.error, 0), 0u) << gpu_start_error();
    EXPECT_EQ(gpu_state.ready, rc == 0 ? 1 : 0);
    // The Null back end accepts commands without drawing anything, so a start that took it would
    // look like a success while the frames stayed empty.
    EXPECT_FALSE(contains(log, "), backend 1\n")) << "the Null adapter: " << log;
    if (c.backend) {
      EXPECT_TRUE(contains(log, c.backend)) << log;
    } else {
      EXPECT_FALSE(contains(log, "WebGPU ready")) << log;
    }
    // Runs after failed starts too, so each row begins with no device or instance from the row
    // before.
    gpu_shutdown();
  }
  setenv("TRX_GPU", "gles", 1);
  reset_presentation();
}

TEST(GpuStartup, TargetSizeRules) {
  struct Case {
    // The first five columns are the drawable size, the texture limit, the supersample factor and
    // the post mode; tw and th are the expected target.
    int w, h, max_tex, ss, post, tw, th;
  } cases[] = {
      {5000, 3000, 16384, 2, 0, 8192, 4915},                                      // f = 8192 / 5000
      {4096, 2160, 4096, 2, 0, 4096, 2160},                                       // f = 1
      {1280, 720, 8192, 2, 0, 2560, 1440},   {1920, 1080, 8192, 1, 2, 683, 384},  // sharp: m = 2.8125
      {1920, 1080, 8192, 2, 2, 683, 384},                                         // sharp wins over supersample
      {640, 384, 8192, 1, 2, 640, 384},                                           // m = 1: scale 1
      {320, 200, 8192, 1, 2, 320, 200},      {1280, 720, 8192, 1, 1, 1280, 720},
  };
  for (const Case& c : cases) {
    reset_presentation();
    gpu_presentation.drawable_w = c.w;
    gpu_presentation.drawable_h = c.h;
    gpu_presentation.max_texture_size = c.max_tex;
    gpu_presentation.supersample = c.ss;
    gpu_presentation.post = static_cast<uint32_t>(c.post);
    // With supersample 2 the factor is lowered where the target would pass 8192 or the texture
    // limit: 5000 x 3000 gets 8192 / 5000 = 1.6384, and 3000 x 1.6384 = 4915.2 gives 4915. Post
    // mode 2 divides instead, by the smaller of w / 640 and h / 384 but not by less than 1: 1920 x
    // 1080 has 3 and 2.8125, so the target is 682.67, rounded to 683, by 384. For 320 x 200 the
    // ratio is about 0.52, so the size stays as it is.
    gpu_compute_target_size();
    EXPECT_EQ(gpu_presentation.target_w, c.tw) << c.w << "x" << c.h;
    EXPECT_EQ(gpu_presentation.target_h, c.th) << c.w << "x" << c.h;
  }
  reset_presentation();
  // Before start-up the setters only record.
  gpu_resize(0, 0);
  // Zero sizes are raised to 1, so the target size worked out from them is never empty.
  EXPECT_EQ(gpu_presentation.drawable_w, 1);
  EXPECT_EQ(gpu_presentation.drawable_h, 1);
  testing::internal::CaptureStderr();
  // The same options are set twice and the log is compared as a whole, so the second call must
  // print nothing. The target size is worked out even though no device exists yet.
  gpu_set_image_options(1, 1, 0);
  gpu_set_image_options(1, 1, 0);
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(log, "[gl1] image options: filter 1, supersample 1, post 0 (target 1x1 for 1x1)\n");
  reset_presentation();
}

TEST(GpuStartup, PresentModeChoicesAndSurfaceFormats) {
  // vsync, low latency, Mailbox, Immediate -> mode
  EXPECT_EQ(gpu_choose_present_mode(false, true, true, true), WGPUPresentMode_Immediate);
  // With vsync off, Immediate is preferred, then Mailbox. Fifo is what remains, and it needs no
  // availability flag because WebGPU requires each surface to support it.
  EXPECT_EQ(gpu_choose_present_mode(false, true, true, false), WGPUPresentMode_Mailbox);
  EXPECT_EQ(gpu_choose_present_mode(false, false, false, false), WGPUPresentMode_Fifo);
  // With vsync on, Mailbox needs both low latency and support by the surface; otherwise the choice
  // is Fifo. Immediate is not used here even when it is available, since it can tear.
  EXPECT_EQ(gpu_choose_present_mode(true, true, true, true), WGPUPresentMode_Mailbox);
  EXPECT_EQ(gpu_choose_present_mode(true, false, true, true), WGPUPresentMode_Fifo);
  EXPECT_EQ(gpu_choose_present_mode(true, true, false, true), WGPUPresentMode_Fifo);
  const WGPUTextureFormat only_half[] = {WGPUTextureFormat_RGBA16Float};
  // A surface that offers just one format gets that format, though it is not a plain 8-bit one. An
  // empty list falls back to BGRA8Unorm.
  EXPECT_EQ(gpu_choose_surface_format(only_half, 1), WGPUTextureFormat_RGBA16Float);
  EXPECT_EQ(gpu_choose_surface_format(nullptr, 0), WGPUTextureFormat_BGRA8Unorm);
  const WGPUTextureFormat listed[] = {WGPUTextureFormat_RGBA8UnormSrgb, WGPUTextureFormat_RGBA16Float,
                                      WGPUTextureFormat_BGRA8Unorm, WGPUTextureFormat_RGBA8Unorm};
  // The list order does not decide by itself: the sRGB and half-float entries come first and are
  // passed over for the plain 8-bit format.
  EXPECT_EQ(gpu_choose_surface_format(listed, 4), WGPUTextureFormat_BGRA8Unorm);
}

// ---- Windows and surfaces -----------------------------------------------------

class GpuWindow : public ::testing::Test {
 protected:
  // SDL picks its video driver inside SDL_Init, so SDL_VIDEODRIVER is set before it. The renderer
  // is shut down and its settings and frame counters are reset first, because the tests compare
  // exact counts such as the number of presented frames.
  void SetUp() override {
    setenv("TRX_GPU", "gles", 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    gpu_shutdown();
    reset_presentation();
    gpu_frame_reset_for_tests();
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    window_ = SDL_CreateWindow("trx gputest", 0, 0, 96, 64, SDL_WINDOW_ALLOW_HIGHDPI);
    ASSERT_NE(window_, nullptr) << SDL_GetError();
  }
  // The order matters: the surface is built on the X11 window, so the renderer goes first, then
  // the window, then SDL. GoogleTest also calls this after a failed assertion in SetUp, hence the
  // null check. TRX_NO_VSYNC is removed here so that it goes away even when its test stops early.
  void TearDown() override {
    gpu_shutdown();
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    SDL_Quit();
    unsetenv("TRX_NO_VSYNC");
    reset_presentation();
  }
  // Owned by the fixture; null until SetUp has created the window.
  SDL_Window* window_ = nullptr;
};

TEST_F(GpuWindow, SurfaceFromTheX11WindowPresentsFrames) {
  testing::internal::CaptureStderr();
  ASSERT_EQ(gpu_create_for_window(window_, nullptr, nullptr), 0);
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(contains(log, "SDL video driver x11, window 96x64 pixels\n")) << log;
  EXPECT_TRUE(
      contains(log, "[gl1] present mode: Mailbox (vsync on, low latency on, Mailbox available on this surface)\n"))
      << log;
  EXPECT_TRUE(contains(log, "[gl1] WebGPU ready: 96x64, surface yes\n")) << log;
  // The format comes from what this surface offers, so it differs from the BGRA8Unorm of an
  // offscreen start.
  EXPECT_EQ(gpu_state.surface_format, WGPUTextureFormat_RGBA8Unorm);
  EXPECT_EQ(gpu_mailbox_available(), 1);
  EXPECT_EQ(gpu_present_is_fifo(), 0);
  for (int i = 0; i < 3; ++i) {
    push_quad(target_space(), 0, 0, 48, 64, kRed, plain_draw(target_space()), plain_uniform());
    gpu_end_frame();
  }
  EXPECT_EQ(gpu_frame_stats.presented, 3u);

  testing::internal::CaptureStderr();
  // Four calls give four lines. The repeated vsync call prints nothing, and switching low latency
  // off while vsync is off prints nothing either, because the mode stays Immediate. The change
  // shows once vsync is back on: the choice is then Fifo, although Mailbox is available.
  gpu_set_vsync(0);
  gpu_set_vsync(0);
  gpu_set_low_latency(0);
  gpu_set_vsync(1);
  log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(log,
            "[gl1] vsync off\n"
            "[gl1] present mode: Immediate (vsync off, low latency on, Mailbox available on this surface)\n"
            "[gl1] vsync on\n"
            "[gl1] present mode: Fifo (vsync on, low latency off, Mailbox available on this surface)\n");
  EXPECT_EQ(gpu_present_is_fifo(), 1);

  // A new drawable size: targets and surface follow.
  SDL_SetWindowSize(window_, 120, 80);
  gpu_resize(120, 80);
  // The colour target is rebuilt inside gpu_resize, before the next frame is drawn.
  EXPECT_EQ(wgpuTextureGetWidth(gpu_state.window_color.get()), 120u);
  gpu_end_frame();
  EXPECT_EQ(gpu_frame_stats.presented, 4u);
  gpu_resize(120, 80);  // same size: nothing
}

TEST_F(GpuWindow, NoVsyncDecidesTheFirstConfiguration) {
  // Has to be set before the window is taken over, because the first configuration of the surface
  // already uses it. No gpu_set_vsync call is made in this test.
  setenv("TRX_NO_VSYNC", "1", 1);
  testing::internal::CaptureStderr();
  ASSERT_EQ(gpu_create_for_window(window_, nullptr, nullptr), 0);
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(
      contains(log, "[gl1] present mode: Immediate (vsync off, low latency on, Mailbox available on this surface)\n"))
      << log;
  EXPECT_EQ(gpu_present.vsync, 0);
}

TEST_F(GpuWindow, ReleaseAndReplaceTheSurface) {
  ASSERT_EQ(gpu_create_for_window(window_, nullptr, nullptr), 0);
  // Without a source there is nothing to build a surface from, so the call reports -1.
  EXPECT_EQ(gpu_replace_surface(nullptr, 10, 10), -1);
  gpu_release_surface();
  EXPECT_FALSE(gpu_state.surface);
  EXPECT_EQ(gpu_state.surface_configured, 0);
  // Releasing the surface leaves the device and the targets alive, so a frame can still run; it
  // just adds nothing to the presented count.
  gpu_end_frame();  // drawn, not presented
  EXPECT_EQ(gpu_frame_stats.presented, 0u);

  SDL_SysWMinfo info;
  // SDL wants the caller to fill in the version before SDL_GetWindowWMInfo, which fails when it
  // does not know the version given.
  SDL_VERSION(&info.version);
  ASSERT_EQ(SDL_GetWindowWMInfo(window_, &info), SDL_TRUE);
  GpuSurfaceSource src;
  src.kind = GpuSurfaceSource::kXlib;
  // The display and the window still belong to SDL and are only borrowed here, so the window must
  // outlive the surface made from them.
  src.display = info.info.x11.display;
  src.window = info.info.x11.window;
  testing::internal::CaptureStderr();
  EXPECT_EQ(gpu_replace_surface(&src, 0, 64), 0);
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(contains(log, "[gl1] new surface 1x64\n")) << log;
  EXPECT_EQ(gpu_presentation.drawable_w, 1);
  gpu_end_frame();
  // The frame drawn without a surface was not counted, so this is the first one presented.
  EXPECT_EQ(gpu_frame_stats.presented, 1u);
}

TEST(GpuWindowFailures, NoVideoDriverAndUnsupportedDrivers) {
  testing::internal::CaptureStderr();
  // SDL has no video driver at this point, which is logged as "(none)". The failure code here is
  // 1, where a failed gpu_init gives -1.
  EXPECT_EQ(gpu_create_for_window(nullptr, nullptr, nullptr), 1);
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(log, "unsupported SDL video driver (none)\n");

  // The dummy driver does create windows, but they have no native handle from which a surface
  // could be made. The failure must come from the driver check and leave the renderer not ready.
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
  SDL_Window* w = SDL_CreateWindow("trx", 0, 0, 32, 32, 0);
  ASSERT_NE(w, nullptr);
  testing::internal::CaptureStderr();
  EXPECT_EQ(gpu_create_for_window(w, nullptr, nullptr), 1);
  log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(log, "unsupported SDL video driver dummy\n");
  EXPECT_FALSE(gpu_state.ready);
  gpu_shutdown();
  SDL_DestroyWindow(w);
  SDL_Quit();
  setenv("SDL_VIDEODRIVER", "x11", 1);
}

// ---- Screenshots ----------------------------------------------------------------

class GpuShot : public GpuTest {
 protected:
  // WebGPU wants the row length of a texture-to-buffer copy to be a multiple of 256, so each row
  // read back here ends in 232 bytes of padding that must not reach the image. A width of 64 gives
  // exactly 256 bytes and would not test this.
  int width() const override { return 70; }  // 280 bytes a row, padded to 512
  int height() const override { return 20; }
};

TEST_F(GpuShot, RgbPngOfTheWindowTargetWithOverlays) {
  gpu_set_image_options(0, 2, 0);  // game drawn supersampled, overlays at window size
  // With supersample 2 the frame target is 140 x 40 for a window of 70 x 20, so this quad fills
  // it.
  push_quad(target_space(), 0, 0, 140, 40, kRed, plain_draw(target_space()), plain_uniform());
  // The index of the first overlay draw. It is set between the two pushes: draw 0 belongs to the
  // game and draw 1, in window pixels, is the overlay.
  gl_overlay_start = 1;
  push_quad(window_space(), 60, 10, 70, 20, kGreen, plain_draw(window_space()), plain_uniform());
  std::string path = temp_path("shot.png");
  std::string name = path;  // the request outlives the caller's string
  gpu_request_screenshot(name.c_str());
  name.assign(name.size(), 'x');
  testing::internal::CaptureStderr();
  gpu_end_frame();
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(log, "[gl1] screenshot " + path + "\n");

  int w = 0, h = 0, comp = 0;
  // The file is opened straight after gpu_end_frame, so that call must have read the image back
  // and finished writing it before it returns.
  ASSERT_EQ(stbi_info(path.c_str(), &w, &h, &comp), 1);
  EXPECT_EQ(w, 70);
  EXPECT_EQ(h, 20);
  EXPECT_EQ(comp, 3);
  unsigned char* img = stbi_load(path.c_str(), &w, &h, &comp, 3);
  ASSERT_NE(img, nullptr);
  auto at = [&](int x, int y) {
    // The decoded image has no padding: a row is 70 x 3 = 210 bytes, so pixel (60, 10) starts at
    // byte (10 x 70 + 60) x 3 = 2280.
    const unsigned char* p = img + (y * 70 + x) * 3;
    return std::vector<int>{p[0], p[1], p[2]};
  };
  EXPECT_EQ(at(0, 0), (std::vector<int>{255, 0, 0}));
  // The overlay covers x 60 to 69 and y 10 to 19. The points at x 59 and at y 9 lie just outside
  // it, so a shift by one pixel or a flipped image would show.
  EXPECT_EQ(at(59, 19), (std::vector<int>{255, 0, 0}));
  EXPECT_EQ(at(60, 10), (std::vector<int>{0, 255, 0}));
  EXPECT_EQ(at(69, 19), (std::vector<int>{0, 255, 0}));
  EXPECT_EQ(at(69, 9), (std::vector<int>{255, 0, 0}));
  stbi_image_free(img);
  std::remove(path.c_str());

  // The request is forgotten: the next frame writes nothing.
  testing::internal::CaptureStderr();
  gpu_end_frame();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(GpuShot, WriteFailureIsLoggedAndTheRequestDropped) {
  std::string bad = temp_path("no-such-folder/shot.png");
  // Only one request is held at a time, so the later call wins and first.png must not appear.
  gpu_request_screenshot("first.png");
  gpu_request_screenshot(bad.c_str());  // replaces the first
  testing::internal::CaptureStderr();
  gpu_end_frame();
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(log, "[gl1] screenshot " + bad + ": write failed\n");
  EXPECT_FALSE(std::filesystem::exists("first.png"));
}

TEST_F(GpuShot, DrawBoxLinesOnAScreenshotFrame) {
  setenv("TRX_DRAWBOX", "1", 1);
  gpu_frame_reset_for_tests();
  DrawRecord d = plain_draw(target_space());
  d.blend = 1;
  d.blend_src = 0x302;
  d.blend_dst = 0x303;
  d.clip_w = 70;
  push_quad(target_space(), 35, 0, 70, 10, kRed, d, plain_uniform());
  std::string path = temp_path("box.png");
  gpu_request_screenshot(path.c_str());
  testing::internal::CaptureStderr();
  gpu_end_frame();
  std::string log = testing::internal::GetCapturedStderr();
  unsetenv("TRX_DRAWBOX");
  // The box is printed with its last covered pixels, not its end coordinates: the quad from 35 to
  // 70 and from 0 to 10 appears as 35 0 69 9. The n 6 stands for the six vertices of the quad's
  // two triangles.
  EXPECT_TRUE(contains(log, "drawbox 0 map 1 tex -1 n 6 blend 1 s/d 0x302/0x303 sc 0 0 70 20 box 35 0 69 9\n")) << log;
  std::remove(path.c_str());
}

TEST(GpuShotNotReady, ARequestEndsWithAFrameBeforeStartUp) {
  // Makes sure there is no device, whatever ran before, so that the request meets a renderer that
  // is not ready.
  gpu_shutdown();
  reset_presentation();
  gpu_frame_reset_for_tests();
  std::string path = temp_path("early.png");
  gpu_request_screenshot(path.c_str());
  gpu_end_frame();  // not ready: nothing taken, the request is over
  setenv("TRX_GPU", "gles", 1);
  ASSERT_EQ(gpu_init(nullptr, 16, 16), 0);
  testing::internal::CaptureStderr();
  gpu_end_frame();
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(contains(log, "screenshot")) << log;
  EXPECT_FALSE(std::filesystem::exists(path));
  // Does nothing when the test passes; after a failed check, which does not stop the test, it
  // removes the file.
  std::remove(path.c_str());
  gpu_shutdown();
  reset_presentation();
}

TEST(GpuShotRows, BytesPerRowAndBufferSizes) {
  // Four bytes a pixel, rounded up to a multiple of 256: 1280 gives 5120, already a multiple; 1366
  // gives 5464, raised to 22 x 256 = 5632; 1 gives 4, raised to 256.
  EXPECT_EQ(gpu_screenshot_bytes_per_row(1280), 5120u);
  EXPECT_EQ(gpu_screenshot_bytes_per_row(1366), 5632u);
  EXPECT_EQ(gpu_screenshot_bytes_per_row(1), 256u);
  // The size needed, but at least 65536, times 1.5 and rounded up to a multiple of 256. So 65537
  // becomes 98305.5 and then 385 x 256 = 98560, and 100000 becomes 150000 and then 150016.
  EXPECT_EQ(gpu_buffer_size_for(256), 98304u);
  EXPECT_EQ(gpu_buffer_size_for(65536), 98304u);
  EXPECT_EQ(gpu_buffer_size_for(65537), 98560u);
  EXPECT_EQ(gpu_buffer_size_for(100000), 150016u);
  reset_presentation();
  gpu_presentation.drawable_w = gpu_presentation.drawable_h = 1000;
  gpu_presentation.post = 1;
  PostUniform u = gpu_post_uniform();
  // The scale is the smaller of w / 640 and h / 384: for 1000 x 1000 that is 1.5625 rather than
  // 2.604. The picture is then 384 x 1.5625 = 600 high, and half of the 400 rows left over is the
  // offset of 200.
  EXPECT_FLOAT_EQ(u.k, 1.5625f);
  EXPECT_FLOAT_EQ(u.box_y, 200.0f);
  EXPECT_EQ(u.mode, 1u);
  gpu_presentation.drawable_w = 1920;
  gpu_presentation.drawable_h = 1080;
  u = gpu_post_uniform();
  // Here the height decides: 1080 / 384 = 2.8125 is less than 1920 / 640 = 3, so no rows are left
  // over above or below.
  EXPECT_FLOAT_EQ(u.k, 2.8125f);
  EXPECT_FLOAT_EQ(u.box_y, 0.0f);
  reset_presentation();
}

// ---- Frame buffers, map layers, kept lists ------------------------------------------

class GpuFrame : public GpuTest {};

TEST_F(GpuFrame, UniformSlotsAndBufferGrowth) {
  UniformRecord u = plain_uniform();
  for (int i = 0; i < 3; ++i) {
    float col[4] = {0.25f * float(i + 1), 0, 0, 1};
    push_quad(target_space(), float(i * 4), 0, float(i * 4 + 4), 4, col, plain_draw(target_space()), u);
  }
  gpu_end_frame();
  // Three small draws need far less than the smallest buffer, so both buffers have the minimum of
  // 65536 x 1.5 bytes.
  EXPECT_EQ(gpu_state.uniform_capacity, 98304u);
  EXPECT_EQ(gpu_state.vertex_capacity, 98304u);
  auto img = read_frame_target();
  // 0.25 x 255 is 63.75, so the driver's rounding may move the value by one step; hence the
  // tolerance.
  EXPECT_NEAR(pixel(img, 32, 0, 0).r, 64, 1);
  EXPECT_NEAR(pixel(img, 32, 4, 0).r, 128, 1);
  EXPECT_NEAR(pixel(img, 32, 8, 0).r, 191, 1);
  // 3,000 vertices (120,000 bytes) grow the vertex buffer to 1.5 times.
  WGPUBuffer before = gpu_state.vertex_buffer.get();
  for (int i = 0; i < 500; ++i) push_quad(target_space(), 0, 0, 1, 1, kWhite, plain_draw(target_space()), u);
  gpu_end_frame();
  EXPECT_NE(gpu_state.vertex_buffer.get(), before);
  // A WebGPU buffer has a fixed size, so growing means making a new one. For 120,000 bytes the new
  // size is 180,000, rounded up to 704 x 256 = 180,224.
  EXPECT_EQ(gpu_state.vertex_capacity, gpu_buffer_size_for(500 * 6 * sizeof(FrameVertex)));
}

TEST_F(GpuFrame, MapLayerTargetsGetOnePassEachInFirstUseOrder) {
  // The same number names the layer as a draw's target and as a texture id. It does not fit a
  // positive int32_t, so it is cast here and cast back for texture_find.
  const int32_t A = static_cast<int32_t>(0xF0000001u), B = static_cast<int32_t>(0xF0000002u);
  Space sa{16, 16}, sb{8, 8};
  // Sends a draw to a layer instead of the frame. The target size is taken from the space of the
  // vertices, so layer coordinates are pixels of the layer.
  auto layer_draw = [](Space s, int32_t target) {
    DrawRecord d = plain_draw(s);
    d.target = target;
    d.target_w = s.w;
    d.target_h = s.h;
    return d;
  };
  const float yellow[4] = {1, 1, 0, 1};
  push_quad(target_space(), 0, 24, 32, 32, yellow, plain_draw(target_space()), plain_uniform());  // 0
  push_quad(target_space(), 0, 28, 32, 32, yellow, plain_draw(target_space()), plain_uniform());  // 1
  push_quad(sa, 0, 0, 16, 16, kRed, layer_draw(sa, A), plain_uniform());                          // 2
  push_quad(sa, 0, 0, 8, 16, kGreen, layer_draw(sa, A), plain_uniform());                         // 3
  push_quad(sb, 0, 0, 8, 8, kWhite, layer_draw(sb, B), plain_uniform());                          // 4
  // Comes after the draw to B but still belongs to the single pass of A, behind draws 2 and 3.
  push_quad(sa, 0, 0, 4, 4, kBlue, layer_draw(sa, A), plain_uniform());                           // 5
  UniformRecord tu = replace_uniform();
  DrawRecord da = texture_draw(A);
  // Reads a layer that draws in the same frame fill. The layer passes therefore have to run before
  // the frame's own pass, even though frame draws 0 and 1 were pushed first.
  push_quad(target_space(), 0, 0, 16, 16, kWhite, da, tu);  // 6: shows A 1:1
  DrawRecord db = texture_draw(B);
  push_quad(target_space(), 16, 0, 24, 8, kWhite, db, tu);  // 7: shows B 1:1
  gpu_end_frame();

  const TextureRecord* ra = texture_find(static_cast<uint32_t>(A));
  ASSERT_NE(ra, nullptr);
  EXPECT_EQ(ra->gpu_width, 16);
  EXPECT_EQ(ra->width, 16);
  EXPECT_EQ(ra->host_texture, 1);
  EXPECT_EQ(ra->wrap_s, 0x812Fu);
  EXPECT_EQ(ra->min_filter, 0x2601u);
  // B is the 8 x 8 layer, so its pass ran last. If draw 5 had opened a second pass for A, the
  // width would be 16.
  EXPECT_EQ(gpu_state.layer_depth_width, 8) << "the last pass's size";
  auto img = read_frame_target();

  EXPECT_EQ(pixel(img, 32, 1, 1).b, 255) << "draw 5 over draws 2 and 3";
  EXPECT_EQ(pixel(img, 32, 6, 10).g, 255) << "draw 3 over draw 2";
  EXPECT_EQ(pixel(img, 32, 12, 10).r, 255) << "draw 2";
  EXPECT_EQ(pixel(img, 32, 12, 10).g, 0);
  EXPECT_EQ(pixel(img, 32, 20, 4).g, 255) << "draw 4 in target B";
  EXPECT_EQ(pixel(img, 32, 20, 4).r, 255);
  EXPECT_EQ(pixel(img, 32, 20, 12).r, 0) << "outside B's quad: the frame clear";
  EXPECT_EQ(pixel(img, 32, 5, 26).g, 255) << "frame draws stay out of the layers";

  // The nearest filter setting makes the layer records nearest and drops
  // their bind groups.
  gpu_set_image_options(2, 1, 0);
  push_quad(sa, 0, 0, 16, 16, kRed, layer_draw(sa, A), plain_uniform());
  gpu_end_frame();
  // The record had 0x2601 after the first frame, so the change reaches a layer texture that
  // already exists.
  EXPECT_EQ(texture_find(static_cast<uint32_t>(A))->min_filter, 0x2600u);
}

TEST_F(GpuFrame, PreviousFrameListsAndTheRepeatFlag) {
  push_quad(target_space(), 0, 0, 4, 4, kRed, plain_draw(target_space()), plain_uniform());
  push_quad(target_space(), 0, 0, 4, 4, kGreen, plain_draw(target_space()), plain_uniform());
  gl_overlay_start = 1;
  gpu_end_frame();
  EXPECT_EQ(gpu_frame_draw_count(), 2u);
  // Only the draws before the overlay start are kept, so one of the two remains. The vertices are
  // kept whole: two quads of six make 12.
  EXPECT_EQ(gpu_previous_frame.lists.draws.size(), 1u);
  EXPECT_EQ(gpu_previous_frame.lists.vertices.size(), 12u);
  // A repeated frame is not kept.
  gpu_repeat_flag = 1;
  // Three draws against the one already kept, so that keeping this frame by mistake would change
  // the count below.
  push_quad(target_space(), 0, 0, 4, 4, kBlue, plain_draw(target_space()), plain_uniform());
  push_quad(target_space(), 0, 0, 4, 4, kBlue, plain_draw(target_space()), plain_uniform());
  push_quad(target_space(), 0, 0, 4, 4, kBlue, plain_draw(target_space()), plain_uniform());
  gpu_end_frame();
  // gpu_end_frame clears the flag itself, so it applies to one frame and must be set again for the
  // next repeat.
  EXPECT_EQ(gpu_repeat_flag, 0);
  EXPECT_EQ(gpu_previous_frame.lists.draws.size(), 1u);
  EXPECT_TRUE(gl_frame.draws.empty());
}

TEST_F(GpuFrame, OffscreenWaitsForTheGpuEveryFourthFrame) {
  for (int i = 0; i < 9; ++i) gpu_end_frame();
  // Of the nine frames, the fourth and the eighth wait.
  EXPECT_EQ(gpu_frame_stats.idle_waits, 2u);
}

TEST_F(GpuFrame, FrameTimeLogWithTheUpscaleLog) {
  setenv("TRX_UPSCALE_LOG", "1", 1);
  // A threshold of 0 ms makes any measured frame slow enough to be logged.
  setenv("TRX_FRAME_LOG_MS", "0", 1);
  gpu_frame_reset_for_tests();
  upscale_set_mode(0);  // the mode setter reads TRX_UPSCALE_LOG
  testing::internal::CaptureStderr();
  gpu_end_frame();
  // A frame time runs from one gpu_end_frame to the next, so the first call gives only the
  // starting point. The pause keeps the interval clearly above the threshold of 0.
  usleep(2000);
  gpu_end_frame();
  std::string log = testing::internal::GetCapturedStderr();
  unsetenv("TRX_UPSCALE_LOG");
  unsetenv("TRX_FRAME_LOG_MS");
  // Run once the variables are gone, so that the later tests do not keep the logging settings.
  gpu_frame_reset_for_tests();
  upscale_reset_for_tests();
  // The resets leave the frame counter alone, so it still holds the number of the second frame,
  // the one that was logged.
  int frame = gpu_frame_number();
  EXPECT_TRUE(contains(log, "[gl1] frame: " + std::to_string(frame) + " ms ")) << log;
  EXPECT_EQ(log.find("[gl1] frame: " + std::to_string(frame - 1) + " ms "), std::string::npos)
      << "no line for the first measured frame";
}

// ---- Errors, device loss, shutdown -------------------------------------------------

TEST_F(GpuFrame, ScissorsOutsideTheTargetAreClampedNotRejected) {
  // WebGPU rejects a scissor that reaches outside the target, and the error would spoil the
  // commands of the whole frame. Here x from -8 to 56 is cut to 0 to 32, and y from 30 to 40 is
  // cut to 30 to 32, so only the last two rows are painted.
  DrawRecord d = plain_draw(target_space());
  d.clip_x = -8;
  d.clip_w = 64;  // wider than the 32-pixel target
  d.clip_y = 30;
  d.clip_h = 10;
  push_quad(target_space(), 0, 0, 32, 32, kRed, d, plain_uniform());
  testing::internal::CaptureStderr();
  gpu_end_frame();
  // Errors arrive through a callback. The tick lets a pending one run while stderr is still
  // captured, so the empty log means that none was raised.
  wgpuDeviceTick(gpu_state.device.get());
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(log, "");
  auto img = read_frame_target();
  EXPECT_EQ(pixel(img, 32, 0, 31).r, 255);
  EXPECT_EQ(pixel(img, 32, 31, 30).r, 255);
  EXPECT_EQ(pixel(img, 32, 0, 29).r, 0);
}

// A texture of zero width is invalid.
static void make_invalid_texture() {
  WGPUTextureDescriptor td{};
  td.usage = WGPUTextureUsage_TextureBinding;
  td.dimension = WGPUTextureDimension_2D;
  td.size = {0, 4, 1};
  td.format = WGPUTextureFormat_RGBA8Unorm;
  td.mipLevelCount = 1;
  td.sampleCount = 1;
  // A failed creation still returns an object, which the handle releases at the end of the
  // function. The failure itself is reported through the error callback, and the tick below gives
  // it a chance to run.
  GpuHandle<WGPUTexture> t(wgpuDeviceCreateTexture(gpu_state.device.get(), &td));
  wgpuDeviceTick(gpu_state.device.get());
}

TEST_F(GpuFrame, ValidationErrorsAreLogged) {
  testing::internal::CaptureStderr();
  make_invalid_texture();
  gpu_end_frame();
  std::string log = testing::internal::GetCapturedStderr();
  // The 2 is the number of the validation error type. Without the strict setting the error is only
  // logged, and the renderer stays ready.
  EXPECT_TRUE(contains(log, "[gl1] WebGPU error 2: ")) << log;
  EXPECT_TRUE(gpu_state.ready);
}

TEST_F(GpuFrame, StrictModeAbortsAtTheFirstError) {
  // This style starts the test program afresh for the child process instead of continuing from a
  // plain fork, which is unreliable once a graphics driver has started threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The block runs in the child process, so the strict setting does not reach the other tests. The
  // child must both die and print the given text.
  EXPECT_DEATH(
      {
        setenv("TRX_GPU_STRICT", "1", 1);
        make_invalid_texture();
        gpu_end_frame();
      },
      "WebGPU error 2: ");
}

TEST_F(GpuFrame, DeviceLossIsLoggedUnlessDestroyed) {
  testing::internal::CaptureStderr();
  const char msg[] = "gone";
  // The callback is called directly with made-up arguments. The first reason stands for a real
  // loss and is logged; the second, Destroyed, is the normal result of releasing a device and must
  // stay silent.
  gpu_device_lost_callback(nullptr, 1, WGPUStringView{msg, 4}, nullptr, nullptr);
  gpu_device_lost_callback(nullptr, WGPUDeviceLostReason_Destroyed, WGPUStringView{msg, 4}, nullptr, nullptr);
  // A destroyed device: nothing is rebuilt, frames keep being submitted.
  wgpuDeviceDestroy(gpu_state.device.get());
  push_quad(target_space(), 0, 0, 4, 4, kRed, plain_draw(target_space()), plain_uniform());
  gpu_end_frame();
  gpu_end_frame();
  std::string log = testing::internal::GetCapturedStderr();
  // The first and last positions are equal when the text occurs no more than once, and the next
  // check shows that it does occur.
  EXPECT_EQ(log.find("device lost: gone"), log.rfind("device lost: gone"));
  EXPECT_TRUE(contains(log, "[gl1] device lost: gone\n")) << log;
  EXPECT_TRUE(gpu_state.ready);
}

TEST_F(GpuFrame, ShutdownEmptiesEverythingAndIsSafeTwice) {
  std::vector<uint8_t> px = {1, 2, 3, 4};
  make_texture(50, 1, 1, px);
  make_texture(51, 1, 1, px);
  ASSERT_TRUE(texture_delete(51));  // deleted before shutdown: released once
  UniformRecord u = plain_uniform();
  u.tex_on = 1;
  DrawRecord d = texture_draw(50);
  push_quad(target_space(), 0, 0, 4, 4, kRed, d, u);
  gpu_end_frame();
  // Shows that the frame has filled the caches; otherwise finding them empty after the shutdown
  // would prove nothing.
  EXPECT_NE(main_pipeline_keys(), 0u);
  EXPECT_FALSE(gpu_state.sampler_cache.empty());
  gpu_shutdown();
  EXPECT_TRUE(texture_table().empty());
  EXPECT_TRUE(gpu_state.pipeline_cache.empty());
  EXPECT_TRUE(gpu_state.specialised_cache.empty());
  EXPECT_TRUE(gpu_state.specialised_modules.empty());
  EXPECT_TRUE(gpu_state.specialised_pending.empty());
  EXPECT_TRUE(gpu_state.sampler_cache.empty());
  EXPECT_FALSE(gpu_state.instance);
  EXPECT_FALSE(gpu_state.queue);
  EXPECT_FALSE(gpu_state.post_pipeline);
  EXPECT_FALSE(gpu_state.post_plain_pipeline);
  EXPECT_FALSE(gpu_state.uniform_bind_group);
  // The capacity has to go back to 0 together with its buffer. A leftover value would tell the
  // next start that there is room in a buffer that no longer exists.
  EXPECT_EQ(gpu_state.vertex_capacity, 0u);
  EXPECT_EQ(gpu_state.surface_format, WGPUTextureFormat_BGRA8Unorm);
  gpu_shutdown();
  push_quad(target_space(), 0, 0, 4, 4, kRed, plain_draw(target_space()), plain_uniform());
  // After shutdown a frame behaves as it does before start-up: the lists are emptied and nothing
  // is drawn, so they cannot grow while there is no device.
  gpu_end_frame();
  EXPECT_TRUE(gl_frame.draws.empty());
}

// The back end where no display exists (no EGL, so no adapter) and where the
// Dawn library cannot be found. Run without an X server.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>

#include "render/gpu.h"

TEST(GpuNoDisplay, MissingLibraryGivesAClearError) {
  if (webgpu::loaded()) GTEST_SKIP() << "Dawn is already loaded in this process";
  EXPECT_FALSE(webgpu::load_from("/nonexistent/libwebgpu_wrapper.so"));
  std::string why = webgpu::load_error();
  EXPECT_NE(why.find("cannot load the Dawn library /nonexistent/libwebgpu_wrapper.so"), std::string::npos) << why;
  EXPECT_FALSE(webgpu::loaded());
}

TEST(GpuNoDisplay, NoAdapterFailsStartUpAndShutdownIsSafe) {
  if (std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr)
    GTEST_SKIP() << "needs a process without a display";
  // Without TRX_GPU Dawn would hand out its Null adapter here: every back
  // end tried is named with why it failed instead.
  struct Case {
    const char* gpu;
    const char* error;  // gpu_start_error(), each adapter's message cut out
  } cases[] = {{"gles", "gles: no adapter ()"}, {nullptr, "vulkan: no adapter (); gles: no adapter ()"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gpu ? c.gpu : "(unset)");
    if (c.gpu)
      setenv("TRX_GPU", c.gpu, 1);
    else
      unsetenv("TRX_GPU");
    testing::internal::CaptureStderr();
    EXPECT_EQ(gpu_init(nullptr, 64, 48), -1);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("[gl1] adapter request failed: "), std::string::npos) << log;
    EXPECT_EQ(log.find("WebGPU ready"), std::string::npos) << log;
    EXPECT_EQ(std::regex_replace(gpu_start_error(), std::regex(R"(\([^)]*\))"), "()"), c.error) << gpu_start_error();
    EXPECT_FALSE(gpu_state.ready);
    gpu_shutdown();
    gpu_shutdown();
    gpu_end_frame();
    EXPECT_TRUE(gl_frame.draws.empty());
  }
}

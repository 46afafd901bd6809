// The back end where no display exists (no EGL, so no adapter) and where the
// Dawn library cannot be found. Run without an X server.
#include <gtest/gtest.h>

#include <cstdlib>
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
  setenv("TRX_GPU", "gles", 1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(gpu_init(nullptr, 64, 48), -1);
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("[gl1] adapter request failed: "), std::string::npos) << log;
  EXPECT_FALSE(gpu_state.ready);
  gpu_shutdown();
  gpu_shutdown();
  gpu_end_frame();
  EXPECT_TRUE(gl_frame.draws.empty());
}

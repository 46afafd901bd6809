// The GLES entry points as the loader binds them: names, results in x0,
// the trace window of TRX_GL_TRACE and the call counts.
#include <filesystem>
#include <set>

#include "support/gl_harness.h"
#include "support/gles_names.h"

namespace {

using GlesEntryTest = GlHarness;

// The set drops repeated names, so the size check counts distinct ones. The loop then proves that
// each expected name is among them, which a bare count would not.
TEST_F(GlesEntryTest, TheFortyFiveEntryPointsAreBoundByName) {
  const auto& names = kGlesImportNames;
  ASSERT_EQ(std::size(names), 45u);
  std::set<std::string> table;
  for (uint64_t i = 0; i < gles_shim_table_count; ++i) table.insert(gles_shim_table[i].name);
  EXPECT_EQ(table.size(), 45u);
  for (const char* n : names) EXPECT_EQ(table.count(n), 1u) << n;
}

TEST_F(GlesEntryTest, Results) {
  auto str = [](uint64_t p) { return std::string(reinterpret_cast<const char*>(p)); };
  const std::string ext = "GL_OES_framebuffer_object GL_OES_compressed_paletted_texture";
  EXPECT_EQ(str(gl("glGetString", {gl::VENDOR})), "TesseraRealms-Recomp");
  EXPECT_EQ(str(gl("glGetString", {gl::RENDERER})), "GLES1 state tracker");
  EXPECT_EQ(str(gl("glGetString", {gl::VERSION})), "OpenGL ES-CM 1.1");
  EXPECT_EQ(str(gl("glGetString", {gl::EXTENSIONS})), ext);
  EXPECT_EQ(str(gl("glGetString", {0x1234})), ext);
  // Both sides are addresses, so this compares pointers rather than text. Bit 32 is set in the
  // second argument and must be ignored.
  EXPECT_EQ(gl("glGetString", {gl::VENDOR}), gl("glGetString", {0x100000000ull | gl::VENDOR}))
      << "a GLenum is the low 32 bits";
  ctx_->x[0] = ~uint64_t{0};
  EXPECT_EQ(gl("glCheckFramebufferStatus", {0x1234}), 0x8CD5u) << "all 64 bits of x0 written";
  // glGetError takes no arguments, so x0 keeps its ones until the shim writes it; a write of the
  // low half alone would leave 0xFFFFFFFF00000000.
  ctx_->x[0] = ~uint64_t{0};
  EXPECT_EQ(gl("glGetError"), 0u);
  gl("glEnable", {0x1234});
  EXPECT_EQ(gl("glGetError"), 0u) << "no error state";
  EXPECT_EQ(gl("glIsTexture", {0xFFFFFFFF00000000ull}), 0u) << "name 0 in the low 32 bits";
}

TEST_F(GlesEntryTest, NinthArgumentOfTexImageOnTheGuestStack) {
  use_fake_gpu();
  const uint8_t px[4] = {9, 8, 7, 6};
  gl("glBindTexture", {gl::TEXTURE_2D, 3});
  // Saved to show that passing an argument on the guest stack leaves sp where it was.
  uint64_t sp = ctx_->sp;
  gl("glTexImage2D", {gl::TEXTURE_2D, 0, gl::RGBA, 1, 1, 0, gl::RGBA, gl::UNSIGNED_BYTE}, {}, {a(px)});
  EXPECT_EQ(ctx_->sp, sp);
  const FakeGpu::Tex* t = gpu_.texture_of(*texture_find(3));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->texels, std::vector<uint8_t>(px, px + 4));
}

TEST_F(GlesEntryTest, FloatArgumentsAreTheLowWordsOfV0ToV3) {
  gl("glColor4f", {}, {0.125f, 0.25f, 0.5f, 0.75f});  // the harness fills the upper words with garbage
  EXPECT_EQ(gl_context.color[0], 0.125f);
  EXPECT_EQ(gl_context.color[3], 0.75f);
  gl("glTranslatef", {}, {1, 2, 3});
  // The matrix is stored by columns, so a translation lands in elements 12, 13 and 14: x = 1 is in
  // 12 and z = 3 in 14.
  EXPECT_EQ(gl_context.modelview.entry[0][12], 1.0f);
  EXPECT_EQ(gl_context.modelview.entry[0][14], 3.0f);
}

TEST_F(GlesEntryTest, TraceWindowParsing) {
  struct Case {
    const char* value;
    int32_t first, last;
  };
  // A leading '-' is a sign and a later one separates the two numbers. "5-3" is kept in that
  // order, and "+7-x" yields 0 for the part without digits.
  const Case cases[] = {
      {"120", 120, 120}, {"100-102", 100, 102}, {"5-3", 5, 3},   {"abc", 0, 0},
      {"-4", -4, -4},    {"+7-x", 7, 0},        {"12x", 12, 12}, {"99999999999", 2147483647, 2147483647}};
  for (const Case& c : cases) {
    // -9 is no expected result, so an output the parser failed to write would be noticed.
    int32_t f = -9, l = -9;
    gl_trace_parse_window(c.value, &f, &l);
    EXPECT_EQ(f, c.first) << c.value;
    EXPECT_EQ(l, c.last) << c.value;
  }
}

TEST_F(GlesEntryTest, TraceWindowSelectsTheFramesThatFollow) {
  struct Case {
    const char* value;
    std::vector<int> traced;  // frames whose draws are traced, counting from 0
  };
  // "0" and "abc" both give the window 0 to 0, yet trace nothing: the window is first evaluated
  // when frame 0 ends, for frame 1. The empty string leaves the default empty window in place.
  const Case cases[] = {{"3", {3}}, {"2-4", {2, 3, 4}}, {"5-3", {}}, {"abc", {}}, {"0", {}}, {"", {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // The reset clears the read flag, so the variable set next is picked up at the first end of
    // frame of this case.
    gl_trace_reset_for_tests();
    setenv("TRX_GL_TRACE", c.value, 1);
    std::vector<int> traced;
    std::string want_log;
    testing::internal::CaptureStderr();
    for (int frame = 0; frame < 8; ++frame) {
      // The flag is looked at before the frame is finished, since it was decided at the end of the
      // previous frame. The log line for frame + 1 therefore appears one pass earlier than its
      // entry in traced.
      if (gl_frame_traced) traced.push_back(frame);
      gl_trace_frame_finished();  // the end of this frame
      if (std::find(c.traced.begin(), c.traced.end(), frame + 1) != c.traced.end())
        want_log += "[gl1] trace frame " + std::to_string(frame + 1) + "\n";
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), want_log);
    unsetenv("TRX_GL_TRACE");
    EXPECT_EQ(traced, c.traced);
    EXPECT_EQ(gl_render_frame_number(), 8);
  }
}

TEST_F(GlesEntryTest, CallCountsAndCallTrace) {
  char tmpl[] = "/tmp/trx-calls-XXXXXX";
  std::filesystem::path dir = mkdtemp(tmpl);
  std::string path = (dir / "calls.txt").string();
  ASSERT_TRUE(gl_call_trace_open(path.c_str()));
  gl("glBindTexture", {gl::TEXTURE_2D, 4});
  gl("glBindTexture", {gl::TEXTURE_2D, 5});
  // These two calls are left out of counts and trace, which is why the frame line reports 4 calls
  // and not 6.
  gl("glGetError");
  gl("glIsTexture", {4});
  gl("glDrawElements", {gl::TRIANGLES, 6, gl::UNSIGNED_SHORT, 0});
  gl("glColor4f", {}, {1, 0.5f, 0, 1});
  EXPECT_EQ(gl_call_total(kCall_glBindTexture), 2u);
  EXPECT_EQ(gl_call_frame(kCall_glBindTexture), 2u);
  EXPECT_EQ(gl_call_total(kCall_glDrawElements), 1u);
  // The frame number is advanced by gl_trace_frame_finished, which this test doesn't call, so the
  // line says frame 0. Ending the frame clears the frame count and keeps the total.
  gl_trace_end_frame();
  EXPECT_EQ(gl_call_frame(kCall_glBindTexture), 0u);
  EXPECT_EQ(gl_call_total(kCall_glBindTexture), 2u);
  // A null pixel pointer is passed on the stack, and the line must land after the frame line.
  gl("glTexImage2D", {gl::TEXTURE_2D, 1, gl::RGBA, 2, 3, 0, gl::RGBA, gl::UNSIGNED_BYTE}, {}, {0});
  // Closing flushes the last line, which was written after the flush at the end of the frame, so
  // the file has to be closed before it is read back.
  gl_call_trace_close();
  std::string text;
  if (FILE* f = std::fopen(path.c_str(), "r")) {
    char buf[512];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    std::fclose(f);
  }
  std::filesystem::remove_all(dir);
  EXPECT_EQ(text,
            "glBindTexture(0xde1, 4)\n"
            "glBindTexture(0xde1, 5)\n"
            "glDrawElements(0x4, 6, 0x1403, (nil))\n"
            "glColor4f(1, 0.5, 0, 1)\n"
            "---- frame 0: 4 calls\n"
            "glTexImage2D(0xde1, 1, 0x1908, 2x3, 0, 0x1908, 0x1401, (nil))\n");
  EXPECT_STREQ(gl_call_name(kCall_glViewport), "glViewport");
}

}  // namespace

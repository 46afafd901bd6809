// The GL state tracker: defaults, matrix stacks, clamps, ignored enums and
// texture names.
#include "support/gl_harness.h"

namespace {

using GlContextTest = GlHarness;

constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Makes no GL call first, so it checks the state in which the fixture hands the context to a test.
TEST_F(GlContextTest, ProgramStartValues) {
  const GlContext& c = gl_context;
  // The flags hold only 0 or 1, so a sum of 0 means that each one is off.
  EXPECT_EQ(c.texture_2d + c.blend + c.depth_test + c.alpha_test + c.fog + c.scissor_test + c.cull_face, 0);
  for (const GlClientArray* a : {&c.vertex_array, &c.color_array, &c.texcoord_array, &c.normal_array}) {
    EXPECT_EQ(a->size, 4);
    EXPECT_EQ(a->type, gl::FLOAT);
    EXPECT_EQ(a->stride, 0);
    EXPECT_EQ(a->pointer, 0u);
    EXPECT_EQ(a->enabled, 0);
  }
  for (float f : c.color) EXPECT_EQ(f, 1.0f);
  EXPECT_EQ(c.matrix_mode, gl::MODELVIEW);
  for (const GlMatrixStack* s : {&c.modelview, &c.projection, &c.texture}) {
    EXPECT_EQ(s->depth, 0);
    EXPECT_EQ(std::memcmp(s->entry[0], kIdentity, sizeof kIdentity), 0);
    // Entry 1 stands for the entries above the base, which start as zeros and not as the identity.
    for (float f : s->entry[1]) EXPECT_EQ(f, 0.0f);
  }
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(c.viewport[i], 0);
    EXPECT_EQ(c.scissor[i], 0);
    EXPECT_EQ(c.clear_color[i], 0.0f);
    EXPECT_EQ(c.fog_color[i], 0.0f);
    EXPECT_EQ(c.tex_env_color[i], 0.0f);
  }
  EXPECT_EQ(c.blend_src, gl::ONE);
  EXPECT_EQ(c.blend_dst, gl::ZERO);
  EXPECT_EQ(c.alpha_func, gl::ALWAYS);
  EXPECT_EQ(c.alpha_ref, 0.0f);
  EXPECT_EQ(c.depth_func, gl::LESS);
  EXPECT_EQ(c.depth_mask, 1);
  EXPECT_EQ(c.fog_mode, static_cast<int32_t>(gl::EXP));
  EXPECT_EQ(c.fog_density, 1.0f);
  EXPECT_EQ(c.fog_start, 0.0f);
  EXPECT_EQ(c.fog_end, 1.0f);
  EXPECT_EQ(c.tex_env_mode, gl::MODULATE);
  EXPECT_EQ(c.bound_texture, 0u);
  EXPECT_EQ(gl_next_texture_name, 1u);
}

TEST_F(GlContextTest, ThirtyThreePushesThenPops) {
  // Integer arguments go in the first list and float arguments in the second, so a call with
  // floats alone passes an empty first list.
  gl("glTranslatef", {}, {1, 2, 3});
  // From depth 0, 31 pushes reach index 31 and the remaining two are dropped.
  for (int i = 0; i < 33; ++i) gl("glPushMatrix");
  EXPECT_EQ(gl_context.modelview.depth, 31);
  // Changes the top alone. Entry 30 must keep the translation that the pushes copied upward, which
  // shows that each level has its own storage.
  gl("glLoadIdentity");
  EXPECT_EQ(std::memcmp(gl_context.modelview.entry[31], kIdentity, sizeof kIdentity), 0);
  EXPECT_EQ(gl_context.modelview.entry[30][12], 1.0f) << "the pushes beyond the 31st changed nothing";
  for (int i = 0; i < 31; ++i) gl("glPopMatrix");
  EXPECT_EQ(gl_context.modelview.depth, 0);
  // The z of the first translation is still in the base entry after the pushes, the identity load
  // and the pops.
  EXPECT_EQ(gl_context.modelview.entry[0][14], 3.0f);
  gl("glPopMatrix");
  EXPECT_EQ(gl_context.modelview.depth, 0) << "the first entry is never popped";
  // Pushes and pops moved only the modelview stack, the one selected by default.
  EXPECT_EQ(gl_context.projection.depth, 0);
}

TEST_F(GlContextTest, MatrixModeSelectsTheStack) {
  gl("glMatrixMode", {gl::TEXTURE});
  // Goes to the texture stack alone; the other two must keep a zero x translation.
  gl("glTranslatef", {}, {0.5f, 0, 0});
  EXPECT_EQ(gl_context.texture.entry[0][12], 0.5f);
  EXPECT_EQ(gl_context.modelview.entry[0][12], 0.0f);
  EXPECT_EQ(gl_context.projection.entry[0][12], 0.0f);
  gl("glMatrixMode", {gl::PROJECTION});
  gl("glPushMatrix");
  EXPECT_EQ(gl_context.projection.depth, 1);
  // No stack has this mode, so gl_ctx_current_stack falls back to modelview. The translation that
  // follows must land there and not in projection, which was selected just before.
  gl("glMatrixMode", {0x9999});
  gl("glTranslatef", {}, {0, 0.25f, 0});
  EXPECT_EQ(gl_context.modelview.entry[0][13], 0.25f);
  EXPECT_EQ(gl_context.matrix_mode, 0x9999u) << "stored unchecked";
}

TEST_F(GlContextTest, TranslateMultipliesOnTheRight) {
  // M = scale (2, 3, 4) with translation (1, 1, 1); M x T(1, 1, 1) moves by (2, 3, 4).
  const float m[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 1, 1, 1, 1};
  gl("glLoadMatrixf", {a(m)});
  gl("glTranslatef", {}, {1, 1, 1});
  const float* top = gl_context.modelview.entry[0];
  // Traced for x: 2 * 1 + 1 = 3; y gives 3 * 1 + 1 = 4 and z gives 4 * 1 + 1 = 5. Multiplying on
  // the left would give 2 for all three.
  EXPECT_EQ(top[12], 3.0f);
  EXPECT_EQ(top[13], 4.0f);
  EXPECT_EQ(top[14], 5.0f);
  EXPECT_EQ(top[15], 1.0f);
  // The scale column is unchanged, as a translation touches only the last column.
  EXPECT_EQ(top[0], 2.0f);
}

TEST_F(GlContextTest, StoredValuesAndClamps) {
  // One table row: a label for failure messages, the GL call to make, and a check on the context
  // afterwards.
  struct Case {
    const char* what;
    std::function<void(GlHarness&)> call;
    std::function<bool()> holds;
  };
  const Case cases[] = {
      {"alpha ref above 1", [](GlHarness& h) { h.gl("glAlphaFunc", {gl::GREATER}, {1.5f}); },
       [] { return gl_context.alpha_func == gl::GREATER && gl_context.alpha_ref == 1.0f; }},
      {"alpha ref below 0", [](GlHarness& h) { h.gl("glAlphaFunc", {gl::LESS}, {-2.0f}); },
       [] { return gl_context.alpha_ref == 0.0f; }},
      {"alpha ref NaN", [](GlHarness& h) { h.gl("glAlphaFunc", {gl::LESS}, {std::nanf("")}); },
       [] { return gl_context.alpha_ref == 0.0f; }},
      {"fog mode as float", [](GlHarness& h) { h.gl("glFogf", {gl::FOG_MODE}, {9729.0f}); },
       [] { return gl_context.fog_mode == static_cast<int32_t>(gl::LINEAR); }},
      {"fog mode through fogfv",
       [](GlHarness& h) {
         // The fraction is cut off, giving 2049, the value of GL_EXP2. Rounding to nearest would
         // give 2050 and fail the check.
         static const float v[4] = {2049.9f, 0, 0, 0};
         h.gl("glFogfv", {gl::FOG_MODE, a(v)});
       },
       [] { return gl_context.fog_mode == static_cast<int32_t>(gl::EXP2); }},
      {"fog colour",
       [](GlHarness& h) {
         static const float v[4] = {0.1f, 0.2f, 0.3f, 0.4f};
         h.gl("glFogfv", {gl::FOG_COLOR, a(v)});
       },
       [] {
         // Exact float comparison is sound here, because the four values are copied and never
         // computed with.
         return gl_context.fog_color[0] == 0.1f && gl_context.fog_color[1] == 0.2f && gl_context.fog_color[2] == 0.3f &&
                gl_context.fog_color[3] == 0.4f;
       }},
      {"fog density start end",
       [](GlHarness& h) {
         // Three different values, so that storing one in another's field would show.
         h.gl("glFogf", {gl::FOG_DENSITY}, {0.5f});
         h.gl("glFogf", {gl::FOG_START}, {10.0f});
         h.gl("glFogf", {gl::FOG_END}, {20.0f});
       },
       [] { return gl_context.fog_density == 0.5f && gl_context.fog_start == 10.0f && gl_context.fog_end == 20.0f; }},
      {"env mode through envfv",
       [](GlHarness& h) {
         // One float is enough: for the mode, gl_ctx_tex_envfv reads params[0] alone. 7681 is the
         // value of GL_REPLACE.
         static const float v = 7681.0f;
         h.gl("glTexEnvfv", {gl::TEXTURE_ENV, gl::TEXTURE_ENV_MODE, a(&v)});
       },
       [] { return gl_context.tex_env_mode == gl::REPLACE; }},
      {"colour unclamped",
       [](GlHarness& h) {
         h.gl("glColor4f", {}, {2.0f, -1.0f, 0.5f, 3.0f});
       },
       [] { return gl_context.color[0] == 2.0f && gl_context.color[1] == -1.0f && gl_context.color[3] == 3.0f; }},
      {"clear colour unclamped",
       [](GlHarness& h) {
         h.gl("glClearColor", {}, {1.5f, 0, 0, -1});
       },
       [] { return gl_context.clear_color[0] == 1.5f && gl_context.clear_color[3] == -1.0f; }},
      {"depth mask", [](GlHarness& h) { h.gl("glDepthMask", {0}); }, [] { return gl_context.depth_mask == 0; }},
      {"blend func as given",
       [](GlHarness& h) {
         // Neither value is checked as a blend factor; both are kept as passed.
         h.gl("glBlendFunc", {0x1234, 0x5678});
       },
       [] { return gl_context.blend_src == 0x1234u && gl_context.blend_dst == 0x5678u; }},
      {"normal pointer size 3",
       [](GlHarness& h) {
         // The GL call has no size argument. The 3 expected in size comes from
         // gl_ctx_normal_pointer and replaces the starting 4.
         h.gl("glNormalPointer", {gl::BYTE, 3, 0x1000});
       },
       [] {
         return gl_context.normal_array.size == 3 && gl_context.normal_array.type == gl::BYTE &&
                gl_context.normal_array.stride == 3 && gl_context.normal_array.pointer == 0x1000;
       }},
      {"vertex pointer unchecked",
       [](GlHarness& h) {
         // The cast turns -7 into 2^64 - 7, whose low 32 bits read back as -7 in an int32_t. The
         // type 0x55 and the negative stride must be stored just as they come.
         h.gl("glVertexPointer", {uint64_t(-7), 0x55, uint64_t(-4), 8});
       },
       [] {
         return gl_context.vertex_array.size == -7 && gl_context.vertex_array.type == 0x55u &&
                gl_context.vertex_array.stride == -4 && gl_context.vertex_array.pointer == 8;
       }},
      {"viewport and scissor as given",
       [](GlHarness& h) {
         h.gl("glViewport", {uint64_t(-5), 6, 7, 8});
         // A negative height is kept in the record as well; the setter does not reject or clamp
         // it.
         h.gl("glScissor", {1, 2, 3, uint64_t(-4)});
       },
       [] { return gl_context.viewport[0] == -5 && gl_context.viewport[3] == 8 && gl_context.scissor[3] == -4; }},
      {"every capability",
       [](GlHarness& h) {
         for (uint32_t cap :
              {gl::TEXTURE_2D, gl::BLEND, gl::DEPTH_TEST, gl::ALPHA_TEST, gl::FOG, gl::SCISSOR_TEST, gl::CULL_FACE})
           h.gl("glEnable", {cap});
         // Turning one flag off after all were turned on shows that glDisable clears its own flag
         // and leaves the other six set.
         h.gl("glDisable", {gl::FOG});
       },
       [] {
         const GlContext& c = gl_context;
         return c.texture_2d && c.blend && c.depth_test && c.alpha_test && !c.fog && c.scissor_test && c.cull_face;
       }},
      {"every client array",
       [](GlHarness& h) {
         for (uint32_t arr : {gl::VERTEX_ARRAY, gl::NORMAL_ARRAY, gl::COLOR_ARRAY, gl::TEXTURE_COORD_ARRAY})
           h.gl("glEnableClientState", {arr});
         // Same pattern for the arrays: only the colour array may end up off.
         h.gl("glDisableClientState", {gl::COLOR_ARRAY});
       },
       [] {
         const GlContext& c = gl_context;
         return c.vertex_array.enabled && c.normal_array.enabled && !c.color_array.enabled && c.texcoord_array.enabled;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row starts from the program-start values, so a result left by an earlier row, such as
    // alpha_ref = 0, cannot make a later check pass. Rows can be reordered freely.
    gl_ctx_reset_for_tests();
    c.call(*this);
    EXPECT_TRUE(c.holds());
  }
}

TEST_F(GlContextTest, UnknownEnumsChangeNothing) {
  // Nines differ from every start value these calls could overwrite, so a wrongly stored parameter
  // would show in the comparison below.
  static const float v[4] = {9, 9, 9, 9};
  const std::function<void(GlHarness&)> calls[] = {
      [](GlHarness& h) { h.gl("glEnable", {0x0B50}); },  // GL_LIGHTING: not tracked
      [](GlHarness& h) { h.gl("glDisable", {0x1234}); },
      [](GlHarness& h) { h.gl("glEnableClientState", {gl::INDEX_ARRAY}); },
      [](GlHarness& h) { h.gl("glDisableClientState", {gl::INDEX_ARRAY}); },
      [](GlHarness& h) { h.gl("glFogf", {0x1234}, {5.0f}); },
      [](GlHarness& h) {
        h.gl("glFogfv", {0x1234, a(v)});
      },
      [](GlHarness& h) {
        // The mode name and value are valid here and only the target is unknown; the next call has
        // a valid target and an unknown name. Both have to match before anything is stored.
        h.gl("glTexEnvi", {0x1234, gl::TEXTURE_ENV_MODE, gl::REPLACE});
      },
      [](GlHarness& h) {
        h.gl("glTexEnvi", {gl::TEXTURE_ENV, 0x1234, gl::REPLACE});
      },
      [](GlHarness& h) {
        h.gl("glTexEnvfv", {gl::TEXTURE_ENV, 0x1234, a(v)});
      },
      [](GlHarness& h) {
        // The colour name is valid, so the unknown target alone must stop the four floats from
        // being copied.
        h.gl("glTexEnvfv", {0x1234, gl::TEXTURE_ENV_COLOR, a(v)});
      },
      [](GlHarness& h) { h.gl("glLineWidth", {}, {4.0f}); },
      [](GlHarness& h) {
        h.gl("glBindFramebuffer", {0x8D40, 3});
      },
      [](GlHarness& h) {
        h.gl("glDeleteFramebuffers", {1, a(v)});
      },
      [](GlHarness& h) {
        h.gl("glDeleteRenderbuffers", {1, a(v)});
      },
      [](GlHarness& h) { h.gl("glFlush"); },
      [](GlHarness& h) { h.gl("glFinish"); },
      [](GlHarness& h) { h.gl("glLoadMatrixf", {0}); },
      [](GlHarness& h) {
        // A null pointer for a known name is ignored too, ahead of any read through it.
        h.gl("glFogfv", {gl::FOG_COLOR, 0});
      },
  };
  // Taken after the table is built but before any of its calls run, since the lambdas act only
  // when invoked.
  GlContext before = gl_context;
  testing::internal::CaptureStderr();
  for (const auto& call : calls) call(*this);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "ignored without a message";
  // Compares the whole record at once, including all 32 entries of each matrix stack, so a change
  // to any field is caught.
  EXPECT_EQ(std::memcmp(&before, &gl_context, sizeof(GlContext)), 0);
  EXPECT_TRUE(gl_frame.draws.empty());
}

TEST_F(GlContextTest, TextureNames) {
  uint32_t names[3] = {};
  // Gives name 2 a table entry without generating it, which makes the generator step over it: 1 is
  // free, 2 is taken, then 3 and 4 follow, leaving the counter at 5.
  gl("glBindTexture", {gl::TEXTURE_2D, 2});
  gl("glGenTextures", {3, a(names)});
  EXPECT_EQ(names[0], 1u);
  EXPECT_EQ(names[1], 3u);
  EXPECT_EQ(names[2], 4u);
  EXPECT_EQ(gl_next_texture_name, 5u);
  EXPECT_EQ(texture_find(1), nullptr) << "names handed out are not reserved";
  uint32_t again = 0;
  gl("glGenTextures", {1, a(&again)});
  // Names 1, 3 and 4 still have no entry, yet they are not handed out again, because the search
  // starts at the counter.
  EXPECT_EQ(again, 5u);

  // Deleting the bound name unbinds it, with or without a record.
  gl("glBindTexture", {gl::TEXTURE_2D, 40});
  // Removes the entry behind the context's back, so the delete below meets a name that is bound
  // but has no entry.
  texture_delete(40);
  uint32_t del = 40;
  gl("glDeleteTextures", {1, a(&del)});
  EXPECT_EQ(gl_context.bound_texture, 0u);

  gl("glBindTexture", {gl::TEXTURE_2D, 0});
  gl("glBindTexture", {gl::TEXTURE_2D, 3});
  // Zero is skipped without ending the loop, so name 2 after it is still deleted. The bound name 3
  // is not in the list and stays bound.
  uint32_t zero_and_two[2] = {0, 2};
  gl("glDeleteTextures", {2, a(zero_and_two)});
  EXPECT_EQ(gl_context.bound_texture, 3u);
  EXPECT_EQ(texture_find(2), nullptr);
  EXPECT_NE(texture_find(0), nullptr) << "binding 0 made a record; deleting 0 does nothing";
  EXPECT_NE(texture_find(3), nullptr);

  // Name 0 does have an entry at this point, so the answer comes from the explicit test for 0.
  EXPECT_EQ(gl("glIsTexture", {0}), 0u);
  EXPECT_EQ(gl("glIsTexture", {3}), 1u);
  EXPECT_EQ(gl("glIsTexture", {2}), 0u);
  EXPECT_EQ(gl("glIsTexture", {5}), 0u) << "generated, never bound";
}

}  // namespace

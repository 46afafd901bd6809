// The OpenGL ES 1 shims as the game reaches them: Thumb code of the stand-in
// library calls its GL imports, which the loader bound to the shims' stubs,
// and the renderer's state tracker and frame lists show the effect.
#include "engine113/gles113.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine113/chip_hook113.h"
#include "engine113/guest_memory.h"
#include "engine113/hooks.h"
#include "engine113/jit.h"
#include "engine113/threads113.h"
#include "render/frame_lists.h"
#include "render/gl_context.h"
#include "render/gl_enums.h"
#include "render/layout.h"
#include "render/overlay.h"
#include "render/presentation.h"
#include "render/texture_table.h"
#include "support/gles_names.h"
#ifdef TRX113_GAMECORE
#include "engine113/testdata/media_fixture.h"
#endif

namespace {

#if defined(TRX113_GAMECORE) && TRX_TEST_HOOKS

using media_fixture::bits;
using media_fixture::gl;
using media_fixture::GuestBlock;
using ::testing::HasSubstr;

// Written in GL's column order, though the identity reads the same either way.
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Each test gets a freshly loaded library, a reset tracker and empty frame lists, so state set by
// one does not leak into the next.
class Gles113 : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(media_fixture::load());
    gl_ctx_reset_for_tests();
    gl_layout_reset_for_tests();
    gl_frame_discard();
    // The map-sheet flag is set separately from the context, so it is cleared here by its own
    // call.
    gl_set_map_sheet_upload(0);
    gpu_presentation = GpuPresentation{};
    // Drawable and target have the same size, so no presentation scaling comes into play.
    gpu_presentation.drawable_w = gpu_presentation.target_w = 640;
    gpu_presentation.drawable_h = gpu_presentation.target_h = 384;
  }
  void TearDown() override {
    // Recorded draws and textures go first and the library last, since the context can still hold
    // pointers into its guest data.
    gl_frame_discard();
    texture_table_clear();
    gl_ctx_reset_for_tests();
    media_fixture::unload();
  }
  static uint64_t host(uint32_t address) { return reinterpret_cast<uint64_t>(guest_memory_base()) + address; }
};
using Gles113DeathTest = Gles113;

TEST(Gles113Table, TheFortyFiveNamesInOrder) {
  const auto& names = kGlesImportNames;
  ASSERT_EQ(std::size(names), kGlesShimCount113);
  for (uint32_t i = 0; i < kGlesShimCount113; ++i) {
    EXPECT_STREQ(kGlesShims113[i].name, names[i]) << i;
    EXPECT_EQ(gles_shim_113(names[i]), kGlesShims113[i].fn) << names[i];
    // Comparing each pair shows that no two names share a function, which the lookup above would
    // not reveal.
    for (uint32_t j = 0; j < i; ++j) EXPECT_NE(kGlesShims113[i].fn, kGlesShims113[j].fn) << names[i];
  }
  EXPECT_EQ(gles_shim_113("glColor4ub"), nullptr);
  EXPECT_EQ(gles_shim_113("glclear"), nullptr) << "names compare exactly";
}

// The loader binds each of the library's 45 GL imports to a stub of its own
// name; calls through the library's table of them reach the shims.
TEST_F(Gles113, TheLoaderBindsEveryImportToItsStub) {
  for (uint32_t i = 0; i < kGlesShimCount113; ++i) {
    SCOPED_TRACE(kGlesShims113[i].name);
    bool found = false;
    // The loop runs on after a match, because one import may have several relocations and each has
    // to lead to the stub.
    for (const gamecore113::Reloc& r : media_fixture::lib::kRelocs) {
      if (std::strcmp(r.symbol, kGlesShims113[i].name) != 0) continue;
      const uint32_t word = guest_load_113<uint32_t>(kGuestLibraryBase + r.offset, "test");
      // A type 2 relocation adds the word found in the file to the symbol's address, so that word
      // is taken off before the stub is looked up; for the other types the word is the stub
      // address itself.
      EXPECT_STREQ(jit_stub_name(r.type == 2 ? word - r.file_word : word), kGlesShims113[i].name);
      found = true;
    }
    EXPECT_TRUE(found) << "no relocation binds it";
  }
}

// The Part's edge cases and the state each entry writes, called from Thumb
// code with the arguments in r0-r3 and on the stack.
TEST_F(Gles113, EntriesWriteTheTrackerState) {
  // The cases share this block: the matrix at 0 to 63, four floats at 64, the mode float at 80,
  // pointer targets from 100 and texture names from 160.
  GuestBlock block(256);
  // Different scales and a translation make it differ from the identity and from its own
  // transpose.
  const float m[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 5, 6, 7, 1};
  block.put(m, 16);  // at 0
  const float four[4] = {0.125f, 0.25f, 0.5f, 0.75f};
  block.put(four, 4, 64);
  const float mode_float[1] = {8448.9f};  // MODULATE, truncated
  block.put(mode_float, 1, 80);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const GlContext& c = gl_context;
  // The call and the expectation are kept apart, so the loop below can reset the tracker before
  // each case.
  struct Case {
    const char* what;
    std::function<void()> run;
    std::function<void()> check;
  };
  const Case cases[] = {
      {"glAlphaFunc clamps 1.5 to 1",
       [] {
         gl("glAlphaFunc", {gl::GREATER, bits(1.5f)});
       },
       [&] {
         EXPECT_EQ(c.alpha_func, gl::GREATER);
         EXPECT_EQ(c.alpha_ref, 1.0f);
       }},
      {"glAlphaFunc clamps -0.5 to 0",
       [] {
         gl("glAlphaFunc", {gl::LESS, bits(-0.5f)});
       },
       [&] { EXPECT_EQ(bits(c.alpha_ref), bits(0.0f)); }},
      {"glAlphaFunc keeps 0.25, stores NaN as 0",
       [&] {
         gl("glAlphaFunc", {gl::GEQUAL, bits(0.25f)});
         // Checked here already, because the NaN call overwrites the value before the check step
         // runs.
         EXPECT_EQ(c.alpha_ref, 0.25f);
         gl("glAlphaFunc", {gl::GEQUAL, bits(nan)});
       },
       [&] { EXPECT_EQ(bits(c.alpha_ref), bits(0.0f)); }},
      {"glPushMatrix stops above depth 30; the copy goes one up",
       [&] {
         gl("glLoadMatrixf", {block.at()});
         // Starting from depth 0, the push at depth 30 still goes to 31 and the remaining nine
         // have no effect, so the entries used are 0 to 31.
         for (int i = 0; i < 40; ++i) gl("glPushMatrix");
       },
       [&] {
         EXPECT_EQ(c.modelview.depth, 31);
         // Each push copies the current matrix upwards, so the one loaded at the bottom has to
         // turn up in the top entry.
         EXPECT_EQ(std::memcmp(c.modelview.entry[31], m, sizeof m), 0);
         EXPECT_EQ(c.projection.depth, 0);
       }},
      {"glPopMatrix at depth 0 does nothing",
       [] {
         gl("glPushMatrix");
         // One push and three pops: the last two meet depth 0 and must not take it below.
         for (int i = 0; i < 3; ++i) gl("glPopMatrix");
       },
       [&] { EXPECT_EQ(c.modelview.depth, 0); }},
      {"glMatrixMode 0x1234 then glLoadIdentity changes the model-view stack",
       [&] {
         gl("glMatrixMode", {gl::PROJECTION});
         // Both stacks hold the same matrix first, so the check can tell which one glLoadIdentity
         // changed under the unknown mode.
         gl("glLoadMatrixf", {block.at()});
         gl("glMatrixMode", {gl::MODELVIEW});
         gl("glLoadMatrixf", {block.at()});
         gl("glMatrixMode", {0x1234});
         gl("glLoadIdentity");
       },
       [&] {
         EXPECT_EQ(c.matrix_mode, 0x1234u);
         EXPECT_EQ(std::memcmp(c.modelview.entry[0], kIdentity, sizeof kIdentity), 0);
         EXPECT_EQ(std::memcmp(c.projection.entry[0], m, sizeof m), 0);
       }},
      {"the texture stack for TEXTURE; glTranslatef on the current stack",
       [] {
         gl("glMatrixMode", {gl::TEXTURE});
         gl("glTranslatef", {bits(1.5f), bits(-2.0f), bits(0.25f)});
       },
       [&] {
         EXPECT_EQ(c.texture.entry[0][12], 1.5f);
         EXPECT_EQ(c.texture.entry[0][13], -2.0f);
         EXPECT_EQ(c.texture.entry[0][14], 0.25f);
         // The model-view stack still has the identity from the reset, so a 0 shows the
         // translation stayed on the texture stack.
         EXPECT_EQ(c.modelview.entry[0][12], 0.0f);
       }},
      {"glFogf FOG_MODE 9729.0 stores the mode 9729; density, start and end the float; others ignored",
       [] {
         gl("glFogf", {gl::FOG_MODE, bits(9729.0f)});
         gl("glFogf", {gl::FOG_DENSITY, bits(0.5f)});
         gl("glFogf", {gl::FOG_START, bits(10.0f)});
         gl("glFogf", {gl::FOG_END, bits(90.0f)});
         // The colour needs four values, so the single-float entry must leave it alone.
         gl("glFogf", {gl::FOG_COLOR, bits(7.0f)});
       },
       [&] {
         // The float's value is converted, not its bits: 9729.0f has to become the integer 9729.
         EXPECT_EQ(c.fog_mode, 9729);
         EXPECT_EQ(c.fog_density, 0.5f);
         EXPECT_EQ(c.fog_start, 10.0f);
         EXPECT_EQ(c.fog_end, 90.0f);
         EXPECT_EQ(c.fog_color[0], 0.0f);
       }},
      {"glFogfv FOG_COLOR copies four floats; FOG_END takes the first",
       [&] {
         gl("glFogfv", {gl::FOG_COLOR, block.at(64)});
         gl("glFogfv", {gl::FOG_END, block.at(64)});
         // A null array passes the shim's range check untouched, and the tracker must then keep
         // the colour set before.
         gl("glFogfv", {gl::FOG_COLOR, 0});
       },
       [&] {
         EXPECT_EQ(std::memcmp(c.fog_color, four, sizeof four), 0);
         EXPECT_EQ(c.fog_end, 0.125f);
       }},
      {"glTexEnvfv: the colour, the mode truncated, other targets ignored",
       [&] {
         gl("glTexEnvfv", {gl::TEXTURE_ENV, gl::TEXTURE_ENV_COLOR, block.at(64)});
         gl("glTexEnvfv", {gl::TEXTURE_ENV, gl::TEXTURE_ENV_MODE, block.at(80)});
         // If the target were not tested, this call would store 0.125 truncated to 0 and the mode
         // check would see it.
         gl("glTexEnvfv", {0x1234, gl::TEXTURE_ENV_MODE, block.at(64)});
       },
       [&] {
         EXPECT_EQ(std::memcmp(c.tex_env_color, four, sizeof four), 0);
         EXPECT_EQ(c.tex_env_mode, 8448u);
       }},
      {"glTexEnvi sets the mode only for TEXTURE_ENV and TEXTURE_ENV_MODE",
       [] {
         gl("glTexEnvi", {gl::TEXTURE_ENV, gl::TEXTURE_ENV_MODE, gl::REPLACE});
         // These two follow the valid call, so if either were taken it would replace the mode just
         // set.
         gl("glTexEnvi", {gl::TEXTURE_ENV, gl::TEXTURE_ENV_COLOR, gl::ADD});
         gl("glTexEnvi", {0x1234, gl::TEXTURE_ENV_MODE, gl::DECAL});
       },
       [&] { EXPECT_EQ(c.tex_env_mode, gl::REPLACE); }},
      {"glDepthMask reads the low byte of the flag",
       [] {
         // The word is not zero but its low byte is, so the mask must end up off.
         gl("glDepthMask", {0x100});
         gl("glDepthFunc", {gl::LEQUAL});
       },
       [&] {
         EXPECT_EQ(c.depth_mask, 0);
         EXPECT_EQ(c.depth_func, gl::LEQUAL);
       }},
      {"glEnable and glDisable: the seven capabilities; others ignored",
       [] {
         for (uint32_t cap : {gl::CULL_FACE, gl::FOG, gl::DEPTH_TEST, gl::ALPHA_TEST, gl::BLEND, gl::SCISSOR_TEST,
                              gl::TEXTURE_2D, 0x0B50u})
           gl("glEnable", {cap});
         // Switching fog off among enabled neighbours shows that a disable touches its own flag
         // alone.
         gl("glDisable", {gl::FOG});
         gl("glDisable", {0x0B50});
       },
       [&] {
         // The sum counts flags stored as 0 or 1: seven were enabled and fog is checked
         // separately, so six remain.
         EXPECT_EQ(c.cull_face + c.depth_test + c.alpha_test + c.blend + c.scissor_test + c.texture_2d, 6);
         EXPECT_EQ(c.fog, 0);
       }},
      {"glEnableClientState and glDisableClientState: the four arrays; others ignored",
       [] {
         for (uint32_t a :
              {gl::VERTEX_ARRAY, gl::NORMAL_ARRAY, gl::COLOR_ARRAY, gl::TEXTURE_COORD_ARRAY, gl::INDEX_ARRAY})
           gl("glEnableClientState", {a});
         gl("glDisableClientState", {gl::NORMAL_ARRAY});
       },
       [&] {
         EXPECT_EQ(c.vertex_array.enabled, 1);
         EXPECT_EQ(c.normal_array.enabled, 0);
         EXPECT_EQ(c.color_array.enabled, 1);
         EXPECT_EQ(c.texcoord_array.enabled, 1);
       }},
      {"the pointer entries keep base + address; 0 stays null; the normal array has size 3",
       [&] {
         gl("glVertexPointer", {3, gl::SHORT, 12, 0});
         gl("glColorPointer", {4, gl::UNSIGNED_BYTE, 0, block.at(100)});
         gl("glTexCoordPointer", {2, gl::FLOAT, 8, block.at(120)});
         // The type comes first here, as the entry takes no size; the tracker fills in 3 by
         // itself.
         gl("glNormalPointer", {gl::BYTE, 3, block.at(140)});
       },
       [&] {
         EXPECT_EQ(c.vertex_array.pointer, 0u);
         EXPECT_EQ(c.vertex_array.size, 3);
         EXPECT_EQ(c.vertex_array.type, gl::SHORT);
         EXPECT_EQ(c.vertex_array.stride, 12);
         EXPECT_EQ(c.color_array.pointer, host(block.at(100)));
         EXPECT_EQ(c.texcoord_array.pointer, host(block.at(120)));
         EXPECT_EQ(c.texcoord_array.stride, 8);
         EXPECT_EQ(c.normal_array.pointer, host(block.at(140)));
         EXPECT_EQ(c.normal_array.size, 3);
         EXPECT_EQ(c.normal_array.type, gl::BYTE);
       }},
      {"colours, viewport, scissor, blend factors",
       [] {
         // Values outside 0 to 1 are sent on purpose: the tracker stores the colour as given,
         // unlike the alpha reference, which it clamps.
         gl("glColor4f", {bits(0.5f), bits(-1.0f), bits(2.0f), bits(0.0f)});
         // The negative x travels as its 32-bit pattern and has to come back as -5.
         gl("glViewport", {static_cast<uint32_t>(-5), 6, 700, 400});
         gl("glScissor", {1, 2, 3, 4});
         gl("glBlendFunc", {gl::SRC_ALPHA, gl::ONE_MINUS_SRC_ALPHA});
         gl("glLineWidth", {bits(3.0f)});
       },
       [&] {
         const float colour[4] = {0.5f, -1.0f, 2.0f, 0.0f};
         EXPECT_EQ(std::memcmp(c.color, colour, sizeof colour), 0);
         EXPECT_EQ(c.viewport[0], -5);
         EXPECT_EQ(c.viewport[2], 700);
         EXPECT_EQ(c.scissor[3], 4);
         EXPECT_EQ(c.blend_src, gl::SRC_ALPHA);
         EXPECT_EQ(c.blend_dst, gl::ONE_MINUS_SRC_ALPHA);
       }},
      {"names: glGenTextures writes them, glBindTexture makes the record, glIsTexture, glDeleteTextures",
       [&] {
         gl("glGenTextures", {3, block.at(160)});
         // The second generated name, stored 4 bytes into the array, is the one bound; the third
         // stays unbound for the comparison below.
         gl("glBindTexture", {gl::TEXTURE_2D, block.host<uint32_t>(160)[1]});
         EXPECT_EQ(gl("glIsTexture", {block.host<uint32_t>(160)[1]}), 1u);
         EXPECT_EQ(gl("glIsTexture", {block.host<uint32_t>(160)[2]}), 0u) << "named but never bound";
         // Offset 164 holds the second name, so the texture still bound is the one deleted.
         gl("glDeleteTextures", {1, block.at(164)});
         gl("glGenTextures", {0, 0});
         // Read as signed this count is -1. With a null pointer, both this call and the one before
         // must return without touching memory.
         gl("glDeleteTextures", {0xFFFFFFFFu, 0});
       },
       [&] {
         const uint32_t* names = block.host<uint32_t>(160);
         EXPECT_EQ(names[0], 1u);
         EXPECT_EQ(names[1], 2u);
         EXPECT_EQ(names[2], 3u);
         // The check step may call entries as well: the deleted name must no longer count as a
         // texture.
         EXPECT_EQ(gl("glIsTexture", {2}), 0u);
         EXPECT_EQ(c.bound_texture, 0u) << "deleting the bound texture unbinds it";
       }},
      {"results: framebuffer complete, no error",
       [] {
         EXPECT_EQ(gl("glCheckFramebufferStatus", {0x8D40}), 36053u);
         // An unknown capability would raise an error in a real driver; here the next call must
         // still report none.
         gl("glEnable", {0xFFFF});
         EXPECT_EQ(gl("glGetError"), 0u);
         gl("glBindFramebuffer", {0x8D40, 3});
         gl("glDeleteFramebuffers", {1, 0x10});
         gl("glDeleteRenderbuffers", {1, 0x10});
         gl("glFinish");
         gl("glFlush");
       },
       [&] { EXPECT_EQ(std::memcmp(&c, &gl_context_initial(), sizeof c), 0) << "no state changed"; }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Expectations such as depth 0 or an identity matrix rely on starting from the initial state,
    // so no case may build on the one before.
    gl_ctx_reset_for_tests();
    k.run();
    k.check();
  }
}

TEST_F(Gles113, GetStringAnswersGuestCopiesMadeOnce) {
  // Looks the address up in guest memory and takes the length from the guest string, since the
  // answer is a guest address and not a host pointer.
  auto text = [](uint32_t address) {
    return std::string(static_cast<const char*>(guest_span_113(address, 1, "test")), guest_strlen_113(address, "test"));
  };
  const uint32_t vendor = gl("glGetString", {gl::VENDOR});
  EXPECT_EQ(text(vendor), "TesseraRealms-Recomp");
  EXPECT_EQ(text(gl("glGetString", {gl::RENDERER})), "GLES1 state tracker");
  EXPECT_EQ(text(gl("glGetString", {gl::VERSION})), "OpenGL ES-CM 1.1");
  const uint32_t extensions = gl("glGetString", {gl::EXTENSIONS});
  EXPECT_EQ(text(extensions), "GL_OES_framebuffer_object GL_OES_compressed_paletted_texture");
  // Comparing addresses and not text proves the fallback hands out the stored copy instead of
  // making another.
  EXPECT_EQ(gl("glGetString", {0x1234}), extensions);
  EXPECT_EQ(gl("glGetString", {gl::VENDOR}), vendor) << "the same guest address every time";
  EXPECT_GE(vendor, kGuestHeapBase) << "on the guest heap";
}

TEST_F(Gles113, ClearColorTakesFourRawFloatsInR0ToR3) {
  media_fixture::call("fixture_gl_clear_color");
  // The negative and the above-one value show that the clear colour is stored raw, and distinct
  // numbers show the order of the registers.
  const float want[4] = {0.25f, 0.5f, -0.75f, 2.0f};
  EXPECT_EQ(std::memcmp(gl_context.clear_color, want, sizeof want), 0)
      << gl_context.clear_color[0] << " " << gl_context.clear_color[1] << " " << gl_context.clear_color[2] << " "
      << gl_context.clear_color[3];
}

TEST_F(Gles113, TexImage2DTakesItsStackWordsAndCountsTheUpload) {
  // 3 x 2 RGBA: rows of 12 bytes (already a multiple of 4).
  GuestBlock pixels(24);
  // Each byte is different, from 1 to 10 x 23 + 1 = 231, so a row or channel mix-up cannot go
  // unnoticed.
  for (uint32_t i = 0; i < 24; ++i) pixels.host<uint8_t>()[i] = static_cast<uint8_t>(10 * i + 1);
  gl("glBindTexture", {gl::TEXTURE_2D, 7});
  // The totals run for the whole process and other tests upload too, so the test compares
  // differences.
  const GlUploadStats113 before = gl_upload_stats_113();
  // Guest code makes the upload, so height, format, type and pixels really arrive as stack words.
  media_fixture::call("fixture_gl_upload", {pixels.at(), 3, 2});
  const TextureRecord* r = texture_find(7);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->width, 3);
  EXPECT_EQ(r->height, 2);
  EXPECT_EQ(r->format, gl::RGBA);
  // The record keeps the converted copy of a small texture: the pixels arrived.
  EXPECT_EQ(r->pixels, std::vector<uint8_t>(pixels.host<uint8_t>(), pixels.host<uint8_t>() + 24));
  const GlUploadStats113 after = gl_upload_stats_113();
  EXPECT_EQ(after.count, before.count + 1);
  EXPECT_GE(after.ms, before.ms);

  // A compressed upload is counted too: an 8-bit paletted 2 x 2 texture.
  GuestBlock data(1024 + 4);
  // The palette has 256 entries of 4 bytes, 1024 in all, so entry 3 begins at byte 12; the four
  // one-byte indices follow, making 1028.
  data.host<uint8_t>()[4 * 3] = 200;  // palette entry 3: red 200
  data.host<uint8_t>()[1024] = 3;
  gl("glCompressedTexImage2D", {gl::TEXTURE_2D, 0, gl::PALETTE8_RGBA8_OES, 2, 2, 0, 1028, data.at()});
  EXPECT_EQ(gl_upload_stats_113().count, before.count + 2);
  EXPECT_EQ(texture_find(7)->width, 2);
  EXPECT_EQ(texture_find(7)->map_sheet, 0) << "the chip loader is not running";
  // A null pixel pointer uploads zeros; a level above 0 is ignored but counted.
  gl("glTexImage2D", {gl::TEXTURE_2D, 0, gl::RGBA, 5, 5, 0, gl::RGBA, gl::UNSIGNED_BYTE, 0});
  EXPECT_EQ(texture_find(7)->width, 5);
  // A 9 x 9 RGBA image needs 324 bytes, but only 256 are left after 0xFFFFFF00. The call survives
  // because the shim checks the range for level 0 alone.
  gl("glTexImage2D", {gl::TEXTURE_2D, 1, gl::RGBA, 9, 9, 0, gl::RGBA, gl::UNSIGNED_BYTE, 0xFFFFFF00});
  EXPECT_EQ(texture_find(7)->width, 5);
  EXPECT_EQ(gl_upload_stats_113().count, before.count + 4);
}

// Vertices in guest memory: a triangle of float pairs, with a colour array.
struct Arrays {
  // One block holds positions at 0, colours at 64 and indices at 128. Its 4096 bytes also leave
  // room for index 255, whose float pair ends at byte 2048.
  GuestBlock block{4096};
  Arrays() {
    const float tri[6] = {-1, -1, 1, -1, 0, 1};
    block.put(tri, 6);
    const uint8_t colours[12] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255};
    block.put(colours, 12, 64);
    const uint16_t indices[3] = {0, 1, 2};
    block.put(indices, 3, 128);
  }
};

TEST_F(Gles113, NullVertexPointerDrawsNothing) {
  Arrays a;
  gl("glViewport", {0, 0, 640, 384});
  gl("glEnableClientState", {gl::VERTEX_ARRAY});
  gl("glVertexPointer", {2, gl::FLOAT, 0, 0});
  EXPECT_EQ(gl_context.vertex_array.pointer, 0u);
  gl("glDrawArrays", {gl::TRIANGLES, 0, 3});
  // Valid index data do not help without vertices: the indexed draw must come to nothing as well.
  gl("glDrawElements", {gl::TRIANGLES, 3, gl::UNSIGNED_SHORT, a.block.at(128)});
  EXPECT_TRUE(gl_frame.draws.empty());
  // The same draw with a real pointer is the control; it shows that the null pointer alone kept
  // the list empty.
  gl("glVertexPointer", {2, gl::FLOAT, 0, a.block.at()});
  gl("glDrawArrays", {gl::TRIANGLES, 0, 3});
  ASSERT_EQ(gl_frame.draws.size(), 1u);
  EXPECT_EQ(gl_frame.draws[0].count, 3u);
}

// Draws whose data leave guest memory are skipped, with one line a frame;
// the same draws inside it are made.
TEST_F(Gles113, DrawsOutsideGuestMemoryAreSkipped) {
  Arrays a;
  const uint32_t gap = guest_stack_alloc(0x10000) - 0x10000 - 16;  // the last bytes below a stack: its gap
  struct Case {
    const char* what;
    std::function<void()> setup;
    const char* entry;
    std::initializer_list<uint32_t> args;
  };
  // One float pair fits here, so the first vertex is inside and the second starts exactly at the
  // end of the space.
  const uint32_t end = 0xFFFFFFF8u;  // 8 bytes before the end of the space
  const Case cases[] = {
      {"vertex array running past the end of the space",
       [&] {
         gl("glVertexPointer", {2, gl::FLOAT, 0, end});
       },
       "glDrawArrays",
       {gl::TRIANGLES, 0, 3}},
      {"a large first",
       [&] {
         // Each vertex takes 8 bytes, so element 0x20000000 lies 2^32 bytes after the array, past
         // the end wherever the block is.
         gl("glVertexPointer", {2, gl::FLOAT, 0, a.block.at()});
       },
       "glDrawArrays",
       {gl::TRIANGLES, 0x20000000, 3}},
      {"a negative first reaches below the array",
       [&] {
         // The elements are 0xFFFFFFFF, 0 and 1; because the numbering wraps, the shim tests the
         // full 32-bit range, which cannot fit.
         gl("glVertexPointer", {2, gl::FLOAT, 0, a.block.at()});
       },
       "glDrawArrays",
       {gl::TRIANGLES, static_cast<uint32_t>(-1), 3}},
      {"a stride that walks out",
       [&] {
         // Element 2 lies 0xFFFFFFE0 bytes on, which carries it past the end of the space from the
         // block's address.
         gl("glVertexPointer", {2, gl::FLOAT, 0x7FFFFFF0, a.block.at()});
       },
       "glDrawArrays",
       {gl::TRIANGLES, 0, 3}},
      {"a negative stride that walks below 0x10000",
       [&] {
         // Element 1 would start at 0x10000 and element 2 below zero, so the lower bound is what
         // fails.
         gl("glVertexPointer", {2, gl::FLOAT, static_cast<uint32_t>(-0x10000000), 0x10010000});
       },
       "glDrawArrays",
       {gl::TRIANGLES, 0, 3}},
      {"an array in a stack's gap",
       [&] {
         // Two vertices fill just the 16 bytes below the stack: inside the 32-bit space, yet not
         // usable memory, so a bounds test alone would miss it.
         gl("glVertexPointer", {2, gl::FLOAT, 0, gap});
       },
       "glDrawArrays",
       {gl::TRIANGLES, 0, 2}},
      {"a colour array outside",
       [&] {
         gl("glVertexPointer", {2, gl::FLOAT, 0, a.block.at()});
         gl("glEnableClientState", {gl::COLOR_ARRAY});
         // The vertex array is good here, so the skip can come only from the enabled colour array
         // at its low address.
         gl("glColorPointer", {4, gl::UNSIGNED_BYTE, 0, 0x8000});
       },
       "glDrawArrays",
       {gl::TRIANGLES, 0, 3}},
      {"a texture-coordinate array outside",
       [&] {
         gl("glVertexPointer", {2, gl::FLOAT, 0, a.block.at()});
         gl("glEnableClientState", {gl::TEXTURE_COORD_ARRAY});
         gl("glTexCoordPointer", {2, gl::FLOAT, 0, end});
       },
       "glDrawArrays",
       {gl::TRIANGLES, 0, 3}},
      {"index data outside",
       [&] {
         // Three 16-bit indices need 6 bytes and 4 are left, so the draw is dropped before an
         // index is read.
         gl("glVertexPointer", {2, gl::FLOAT, 0, a.block.at()});
       },
       "glDrawElements",
       {gl::TRIANGLES, 3, gl::UNSIGNED_SHORT, end + 4}},
      {"an index past the array's reach",
       [&] {
         // From here 4096 bytes remain, enough for 512 float pairs; index 0xFFFF reaches far
         // beyond, though the other two indices are fine.
         gl("glVertexPointer", {2, gl::FLOAT, 0, 0xFFFFF000u});
         a.block.host<uint16_t>(128)[1] = 0xFFFF;
       },
       "glDrawElements",
       {gl::TRIANGLES, 3, gl::UNSIGNED_SHORT, a.block.at(128)}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    gl_ctx_reset_for_tests();
    gl_frame_discard();
    // The last case overwrites this index, so it is put back before each setup.
    a.block.host<uint16_t>(128)[1] = 1;
    gl("glViewport", {0, 0, 640, 384});
    gl("glEnableClientState", {gl::VERTEX_ARRAY});
    k.setup();
    // A skip is logged once per frame, so without a new frame every case after the first would log
    // nothing.
    lockstep_frame_advance();
    ::testing::internal::CaptureStderr();
    gl(k.entry, k.args);
    // Repeated within the same frame: the second draw is dropped too but must not add a line.
    gl(k.entry, k.args);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(gl_frame.draws.empty());
    EXPECT_THAT(log, HasSubstr(std::string("[gl1] ") + k.entry + "(mode 0x4, count"));
    EXPECT_THAT(log, HasSubstr("data outside guest memory, draw skipped (frame " +
                               std::to_string(guest_frame_counter_113()) + ")\n"));
    EXPECT_EQ(log.find("[gl1]"), log.rfind("[gl1]")) << "one line a frame: " << log;
  }

  // In range: the same kinds of draws are made, the unused normal array
  // outside memory does not matter, nor a disabled colour array.
  gl_ctx_reset_for_tests();
  gl_frame_discard();
  // A fresh frame again, so that a wrong skip below would be logged and the empty output means
  // something.
  lockstep_frame_advance();
  gl("glViewport", {0, 0, 640, 384});
  gl("glEnableClientState", {gl::VERTEX_ARRAY});
  gl("glEnableClientState", {gl::NORMAL_ARRAY});
  // Both bad pointers must be ignored: the draw path does not read normals, and the colour array
  // stays disabled.
  gl("glNormalPointer", {gl::FLOAT, 0, end});
  gl("glColorPointer", {4, gl::UNSIGNED_BYTE, 0, end});
  gl("glVertexPointer", {2, gl::FLOAT, 0, a.block.at()});
  ::testing::internal::CaptureStderr();
  gl("glDrawArrays", {gl::TRIANGLES, 0, 3});
  gl("glDrawElements", {gl::TRIANGLES, 3, gl::UNSIGNED_SHORT, a.block.at(128)});
  // The colour bytes serve as indices here; the largest, 255, needs bytes 2040 to 2047 of the
  // 4096-byte block.
  gl("glDrawElements", {gl::TRIANGLES, 3, gl::UNSIGNED_BYTE, a.block.at(64)});  // indices 255, 0, 0
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(gl_frame.draws.size(), 3u) << "an index of 255 still reads inside the block";
  // An array ending exactly at the end of the space is inside.
  gl_frame_discard();
  // Three float pairs take 24 bytes, and 0xFFFFFFE8 + 24 is exactly 2^32. The end is exclusive, so
  // one byte more would be outside.
  gl("glVertexPointer", {2, gl::FLOAT, 0, 0xFFFFFFE8u});
  gl("glDrawArrays", {gl::TRIANGLES, 0, 3});
  EXPECT_EQ(gl_frame.draws.size(), 1u);
}

// Pointers the tracker reads or writes outside guest memory stop the
// program, naming the function.
TEST_F(Gles113DeathTest, BadPointersStopNamingTheFunction) {
  // Exactly 16 bytes remain from here to the end of the space; the cases below are measured
  // against that.
  const uint32_t end = 0xFFFFFFF0u;
  struct Case {
    const char* entry;
    std::initializer_list<uint32_t> args;
  };
  // Most cases overrun by a little: the matrix needs 64 bytes of 16, the fog colour 16 of 8, the
  // environment colour 16 of 12, five names 20 of 16, and the 4 x 4 image 64 of 48. The delete
  // count needs almost 8 GiB, so its size must be computed in 64 bits. The compressed data start
  // at a low address outside usable guest memory.
  const Case cases[] = {
      {"glLoadMatrixf", {end}},
      {"glFogfv", {gl::FOG_COLOR, end + 8}},
      {"glTexEnvfv", {gl::TEXTURE_ENV, gl::TEXTURE_ENV_COLOR, end + 4}},
      {"glGenTextures", {5, end}},
      {"glDeleteTextures", {0x7FFFFFFF, 0x20000000}},
      {"glTexImage2D", {gl::TEXTURE_2D, 0, gl::RGBA, 4, 4, 0, gl::RGBA, gl::UNSIGNED_BYTE, end - 32}},
      {"glCompressedTexImage2D", {gl::TEXTURE_2D, 0, gl::PALETTE8_RGBA8_OES, 2, 2, 0, 1028, 0x8000}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.entry);
    // Each call dies in a child process, so the loop goes on with the next entry. The pattern
    // leaves the numbers open but requires the function's name.
    EXPECT_DEATH(gl(k.entry, k.args), std::string("FATAL: ") + k.entry +
                                          ": guest range 0x[0-9a-f]+\\.\\.\\+0x[0-9a-f]+ "
                                          "outside guest memory");
  }
}

// While the map chip loader runs (its hook's nested call), a compressed
// upload is tagged as a map sheet; the same upload outside it is not.
TEST_F(Gles113, UploadsInsideTheChipLoaderAreMapSheets) {
  // A function-local static registers the hook once per process, even when the test is repeated.
  static const bool hooked = [] {
    jit_hook_replace(0x100A81C8, enh_chip_hook_113, 0, "FieldClass::LoadChipImage");
    return true;
  }();
  ASSERT_TRUE(hooked);
  // Blocks translated before the hook was set would run on without it, so the translations of this
  // range, which includes the hooked address, are dropped.
  jit_invalidate(0x10000000, 0x200000);
  gl("glBindTexture", {gl::TEXTURE_2D, 9});
  GuestBlock data(1024 + 4);
  GuestBlock words(36);
  // Nine words give the library's helper room for the longest upload call; the compressed one uses
  // eight, and the last is filler.
  const uint32_t args[9] = {gl::TEXTURE_2D, 0, gl::PALETTE8_RGBA8_OES, 2, 2, 0, 1028, data.at(), 0};
  words.put(args, 9);
  // The hooked loader makes the upload from inside its own call, so the chip-loading state is on
  // just while the shim runs.
  media_fixture::call("fixture_load_chip", {media_fixture::gl_index("glCompressedTexImage2D"), words.at()});
  EXPECT_EQ(texture_find(9)->map_sheet, 1);
  EXPECT_FALSE(enh_chip_loading_113());
  gl("glCompressedTexImage2D", {gl::TEXTURE_2D, 0, gl::PALETTE8_RGBA8_OES, 2, 2, 0, 1028, data.at()});
  // The texture is the same as before, so a 0 shows that a later upload clears the tag instead of
  // keeping it.
  EXPECT_EQ(texture_find(9)->map_sheet, 0);
}

#endif

}  // namespace

// The drawing object's images, text and point projection: corners and
// texture coordinates by transform and anchor, images at the renderer, the
// quads written into an element primitive, text drawn through the font at
// its projected point, numbers, and points mapped to clip, device and window
// coordinates.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "game/engine/graphics/images.guest.h"
#include "game/engine/graphics/shapes.guest.h"
#include "game/engine/scene/primitive.guest.h"
#include "game/engine/scene/primitive.h"
#include "game/engine/text/font_text.guest.h"
#include "game/math/matrix44.guest.h"
#include "support/drawing_fixture.h"

namespace {

using Corners = std::array<float, 8>;

class ImagesTest : public DrawingTest {
 protected:
  Corners corners(float x, float y, float w, float h, int32_t transform, int32_t anchor) {
    Corners c;
    c.fill(-99);
    call(KelGraphics3D_CalcImageDrawPosition,
         {self(), guest_addr(c.data()), static_cast<uint32_t>(transform), static_cast<uint32_t>(anchor)}, {x, y, w, h});
    EXPECT_EQ(ctx()->x[0], 1u);
    return c;
  }
  // A call with arguments past the eighth on the guest stack.
  void call_stack(GuestFn fn, std::initializer_list<uint64_t> x, std::initializer_list<float> s,
                  std::initializer_list<uint64_t> stack) {
    const uint64_t area = (8 * stack.size() + 15) & ~uint64_t{15};
    ctx()->sp -= area;
    uint64_t at = ctx()->sp;
    for (uint64_t v : stack) {
      guest_write<uint64_t>(at, v);
      at += 8;
    }
    call(fn, x, s);
    ctx()->sp += area;
  }
};

// The placement rows in the provider's assignment of codes 1..7 (1..3 keep w
// by h, 4..7 occupy h by w); every other code places the image as it is. An
// image 4 wide and 2 high at (10, 20): corners top-left, top-right,
// bottom-left, bottom-right.
TEST_F(ImagesTest, TransformsPlaceTheCorners) {
  const Corners as_is = {10, 20, 14, 20, 10, 22, 14, 22};
  struct Case {
    int32_t code;
    const char* what;
    Corners want;
  };
  const Case cases[] = {
      {0, "as is", as_is},
      {1, "mirror left-right", {14, 20, 10, 20, 14, 22, 10, 22}},
      {2, "mirror top-bottom", {10, 22, 14, 22, 10, 20, 14, 20}},
      {3, "half turn", {14, 22, 10, 22, 14, 20, 10, 20}},
      {4, "mirror about the main diagonal", {10, 20, 10, 24, 12, 20, 12, 24}},
      {5, "quarter turn clockwise", {12, 20, 12, 24, 10, 20, 10, 24}},
      {6, "quarter turn anticlockwise", {10, 24, 10, 20, 12, 24, 12, 20}},
      {7, "mirror about the other diagonal", {12, 24, 12, 20, 10, 24, 10, 20}},
      {-1, "negative: as is", as_is},
      {8, "8: as is", as_is},
      {12, "12: as is", as_is},
  };
  for (const Case& c : cases) EXPECT_EQ(corners(10, 20, 4, 2, c.code, 0), c.want) << c.code << " " << c.what;

  // The offset comes last: at 2^24, x + 3 rounds to 2^24 + 4 before the
  // centring's -1 (added first, the corner would land on 2^24 + 2).
  const Corners far = corners(16777216, 0, 3, 1, 0, 2);
  EXPECT_EQ(far[0], 16777215);
  EXPECT_EQ(far[2], 16777220);

  // A null corner array: false, nothing written.
  call(KelGraphics3D_CalcImageDrawPosition, {self(), 0, 0, 0}, {1, 2, 3, 4});
  EXPECT_EQ(ctx()->x[0], 0u);
}

// The anchor offset from the sizes truncated to ints, halved toward zero;
// transforms with bit 4 exchange the sizes, also code 12 which places the
// image as it is.
TEST_F(ImagesTest, AnchorsOffsetTheCorners) {
  struct Case {
    const char* what;
    float w, h;
    int32_t transform, anchor;
    float ox, oy;  // the offset of the first corner from its unanchored place
  };
  const float big = 1e10f;
  const Case cases[] = {
      {"none", 5, 3, 0, 0, 0, 0},
      {"9 (DrawImage's): none of the bits", 5, 3, 0, 9, 0, 0},
      {"2 centres: an odd width 5 gives -2", 5, 3, 0, 2, -2, 0},
      {"a width of -5 gives +2", -5, 3, 0, 2, 2, 0},
      {"4 right", 5, 3, 0, 4, -5, 0},
      {"2 wins over 4", 5, 3, 0, 6, -2, 0},
      {"16 centres vertically", 5, 3, 0, 16, 0, -1},
      {"32 bottom", 5, 3, 0, 32, 0, -3},
      {"16 wins over 32", 5, 3, 0, 48, 0, -1},
      {"both axes", 5, 3, 0, 2 | 32, -2, -3},
      {"sizes truncate: 4.9 by 2.9", 4.9f, 2.9f, 0, 4 | 32, -4, -2},
      {"a quarter turn with anchor 4: the height", 5, 3, 5, 4, -3, 0},
      {"a quarter turn centred vertically: the width", 5, 3, 6, 16, 0, -2},
      {"code 12 exchanges the sizes too", 5, 3, 12, 4 | 32, -3, -5},
      {"a saturated width", big, 3, 0, 4, -2147483647.0f, 0},
      {"a saturated negative width wraps", -big, 3, 0, 4, -2147483648.0f, 0},
      {"NaN counts as 0", std::numeric_limits<float>::quiet_NaN(), 3, 0, 4 | 32, 0, -3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Corners plain = corners(100, 50, c.w, c.h, c.transform, 0);
    const Corners anchored = corners(100, 50, c.w, c.h, c.transform, c.anchor);
    if (std::isnan(c.w)) {
      EXPECT_EQ(anchored[1] - plain[1], c.oy);
      continue;
    }
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(anchored[2 * k], plain[2 * k] + c.ox) << k;
      EXPECT_EQ(anchored[2 * k + 1], plain[2 * k + 1] + c.oy) << k;
    }
  }
}

TEST_F(ImagesTest, TextureCoordinates) {
  // A 100 x 50 image in a 128 x 64 texture: the source edges truncated.
  KelTexture t = texture(100, 50, 128, 64);
  std::array<float, 8> uv;
  uv.fill(-1);
  call(KelGraphics3D_CalcImageTexCoord, {self(), guest_addr(uv.data()), guest_addr(&t)}, {1.9f, 0, 3.6f, 8});
  EXPECT_EQ(ctx()->x[0], 1u);
  const float l = 1 / 128.0f, r = 5 / 128.0f, b = 8 / 64.0f;
  EXPECT_EQ(uv, (std::array<float, 8>{l, 0, r, 0, l, b, r, b}));
  // No texture coordinates without a GL name or an array.
  uv.fill(-1);
  KelTexture none = t;
  none.texture_name = 0;
  call(KelGraphics3D_CalcImageTexCoord, {self(), guest_addr(uv.data()), guest_addr(&none)}, {1, 2, 3, 4});
  EXPECT_EQ(ctx()->x[0], 0u);
  EXPECT_EQ(uv[0], -1);
  call(KelGraphics3D_CalcImageTexCoord, {self(), 0, guest_addr(&t)}, {1, 2, 3, 4});
  EXPECT_EQ(ctx()->x[0], 0u);
}

// DrawImageEx at the renderer: one strip of the placed corners with the
// texture's coordinates, tinted; the GL state it leaves.
TEST_F(ImagesTest, DrawImageExAtTheRenderer) {
  KelTexture t = texture(8, 8, 16, 8);
  g().tex_env_mode = static_cast<int32_t>(gl::MODULATE);
  const std::string name = std::to_string(t.texture_name);
  const Lines calls = gl_calls([&] {
    call(KelGraphics3D_DrawImageEx, {self(), guest_addr(&t), 1, 0x336699cc, 2}, {100, 50, 8, 4, 0, 0, 8, 4});
  });
  const Lines want_names = {"glEnable",
                            "glBindTexture",
                            "glColor4f",
                            "glVertexPointer",
                            "glEnableClientState",
                            "glDisableClientState",
                            "glTexCoordPointer",
                            "glEnableClientState",
                            "glDrawArrays",
                            "glDisableClientState",
                            "glDisable"};
  EXPECT_EQ(names(calls), want_names) << "no glTexEnvi: the mode is already GL_MODULATE";
  EXPECT_EQ(calls[1], "glBindTexture(0xde1, " + name + ")");
  EXPECT_EQ(calls[3].rfind("glVertexPointer(2, 0x1406, 0, ", 0), 0u) << "two components";
  EXPECT_EQ(calls[8], "glDrawArrays(0x5, 0, 4)");

  ASSERT_EQ(gl_frame.draws.size(), 1u);
  const DrawRecord& d = gl_frame.draws[0];
  EXPECT_EQ(d.texture, static_cast<int32_t>(t.texture_name));
  EXPECT_EQ(gl_frame.uniforms[d.uniform].tex_on, 1u);
  const std::vector<FrameVertex> v = submitted(d, gl::TRIANGLE_STRIP);
  // Mirrored left-right and centred: x from 96 to 104.
  EXPECT_EQ(positions(v), (std::vector<std::array<float, 2>>{{104, 50}, {96, 50}, {104, 54}, {96, 54}}));
  const float u[4][2] = {{0, 0}, {0.5f, 0}, {0, 0.5f}, {0.5f, 0.5f}};
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(v[k].uv[0], u[k][0]);
    EXPECT_EQ(v[k].uv[1], u[k][1]);
    EXPECT_FLOAT_EQ(v[k].col[0], 0x33 / 255.0f);
    EXPECT_FLOAT_EQ(v[k].col[3], 0xcc / 255.0f);
  }
  EXPECT_EQ(gl_context.texture_2d, 0);
  EXPECT_EQ(gl_context.vertex_array.enabled, 1);
  EXPECT_EQ(gl_context.color_array.enabled + gl_context.texcoord_array.enabled, 0);

  // A texture whose own mode is GL_BLEND: set for the draw, GL_MODULATE after.
  t.env_mode = static_cast<int32_t>(gl::BLEND);
  const Lines blended = gl_calls([&] {
    call(KelGraphics3D_DrawImageEx, {self(), guest_addr(&t), 0, 0xffffffff, 0}, {0, 0, 8, 8, 0, 0, 8, 8});
  });
  EXPECT_EQ(blended[2], "glTexEnvi(0x2300, 0x2200, 3042)");
  EXPECT_EQ(blended.back(), "glTexEnvi(0x2300, 0x2200, 8448)");
  EXPECT_EQ(g().tex_env_mode, static_cast<int32_t>(gl::MODULATE));

  // No GL name: no GL call at all.
  t.texture_name = 0;
  EXPECT_TRUE(gl_calls([&] {
                call(KelGraphics3D_DrawImageEx, {self(), guest_addr(&t), 0, 0xffffffff, 0}, {0, 0, 8, 8, 0, 0, 8, 8});
                call(KelGraphics3D_DrawImage, {self(), guest_addr(&t), 0, 255}, {0, 0, 8, 8, 0, 0, 8, 8});
              }).empty());
}

// DrawImage: white with the low byte of the alpha, at the top-left corner.
TEST_F(ImagesTest, DrawImageIsWhiteWithTheAlphasLowByte) {
  KelTexture t = texture(8, 8, 8, 8);
  gl_frame_clear_lists();
  call(KelGraphics3D_DrawImage, {self(), guest_addr(&t), 0, 300}, {10, 20, 8, 8, 0, 0, 8, 8});
  ASSERT_EQ(gl_frame.draws.size(), 1u);
  const std::vector<FrameVertex> v = submitted(gl_frame.draws[0], gl::TRIANGLE_STRIP);
  EXPECT_EQ(v[0].pos[0], 10) << "anchor 9: the top-left corner";
  EXPECT_EQ(v[0].pos[1], 20);
  EXPECT_EQ(v[3].pos[0], 18);
  for (int c = 0; c < 3; ++c) EXPECT_EQ(v[0].col[c], 1.0f);
  EXPECT_FLOAT_EQ(v[0].col[3], 44 / 255.0f);
}

// SetImagePrimitiveEx: two triangles (P0, P1, P2), (P1, P2, P3) with their
// texture coordinates in the list; nothing bound or drawn.
TEST_F(ImagesTest, SetImagePrimitiveExWritesTwoTriangles) {
  KelTexture t = texture(32, 32, 64, 32);
  KelElementPrimitive e{};
  call(KelElementPrimitive_ctor, {guest_addr(&e)});
  call(KelElementPrimitive_Init, {guest_addr(&e), 2, gl::TRIANGLES, kPrimitiveTexCoords, 128});
  EXPECT_TRUE(gl_calls([&] {
                call(KelGraphics3D_SetImagePrimitiveEx, {self(), guest_addr(&e), guest_addr(&t), 1, 2, 0x12345678, 32},
                     {10, 20, 16, 8, 0, 0, 32, 16});
              }).empty());
  // Mirrored top-bottom and anchored at the bottom: y from 12 to 20.
  const float xy[4][2] = {{10, 20}, {26, 20}, {10, 12}, {26, 12}};
  const float uv[4][2] = {{0, 0}, {0.5f, 0}, {0, 0.5f}, {0.5f, 0.5f}};
  ASSERT_EQ(e.vertex_count, 6);
  ASSERT_EQ(e.tex_coord_count, 6);
  const float* vert = guest_ptr<float>(e.vertices);
  const float* tc = guest_ptr<float>(e.tex_coords);
  const int order[6] = {0, 1, 2, 1, 2, 3};
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(vert[3 * i], xy[order[i]][0]);
    EXPECT_EQ(vert[3 * i + 1], xy[order[i]][1]);
    EXPECT_EQ(vert[3 * i + 2], 0);
    EXPECT_EQ(tc[2 * i], uv[order[i]][0]);
    EXPECT_EQ(tc[2 * i + 1], uv[order[i]][1]);
  }
  const int32_t* counts = guest_ptr<int32_t>(e.index_counts);
  EXPECT_EQ(counts[0], 0);
  EXPECT_EQ(counts[1], 6) << "element list 1";
  // No GL name: nothing written.
  t.texture_name = 0;
  call(KelGraphics3D_SetImagePrimitiveEx, {self(), guest_addr(&e), guest_addr(&t), 1, 0, 0, 0},
       {0, 0, 16, 8, 0, 0, 32, 16});
  EXPECT_EQ(e.vertex_count, 6);
  call(KelElementPrimitive_Release, {guest_addr(&e)});
}

TEST_F(ImagesTest, TextureSwitchesAndBinding) {
  EXPECT_EQ(gl_calls([&] {
              call(KelGraphics3D_SetTextureEnable, {self(), 1});
              call(KelGraphics3D_SetTextureEnable, {self(), 0x100});  // the low byte: off
            }),
            (Lines{"glEnable(0xde1)", "glDisable(0xde1)"}));
  KelTexture t = texture(4, 4, 4, 4);
  g().tex_env_mode = static_cast<int32_t>(gl::BLEND);
  EXPECT_EQ(names(gl_calls([&] {
              call(KelGraphics3D_BindTexture, {self(), guest_addr(&t)});
            })),
            (Lines{"glBindTexture", "glTexEnvi"}));
  EXPECT_EQ(g().bound_texture, t.texture_name);
  EXPECT_EQ(g().tex_env_mode, static_cast<int32_t>(gl::MODULATE));
  EXPECT_EQ(names(gl_calls([&] {
              call(KelGraphics3D_BindTexture, {self(), guest_addr(&t)});
            })),
            (Lines{"glBindTexture"}));
  EXPECT_TRUE(gl_calls([&] { call(KelGraphics3D_ReadPixels, {self(), guest_addr(&t)}); }).empty());
}

// ---- Text --------------------------------------------------------------------------------------

// A created font at display scale 1, its glyphs for the tests' texts
// uploaded, and a viewport of 512 x 256 under a projection that maps game
// units to its pixels exactly: the text point's projection gives the point
// back, so the font's translation shows where the text goes.
class TextTest : public ImagesTest {
 protected:
  void SetUp() override {
    ImagesTest::SetUp();
    create(1.0f, 24);
    set_size(16);
    f().shadow = 0;
    prepare("0123456789 -abAB");
    glyph_of('a').width = 3;
    glyph_of('b').width = 4;
    g().font = font_;
    call(KelGraphics3D_SetViewPort, {self(), 0, 0, 512, 256});
    matrix44 p{};
    p.m[0] = 1 / 256.0f;
    p.m[5] = -1 / 128.0f;
    p.m[10] = p.m[15] = 1;
    p.m[12] = -1;
    p.m[13] = 1;
    g().matrix[kMatrixProjection] = p;
  }
  KelFontGlyph& glyph_of(int32_t code) { return *guest_ptr<KelFontGlyph>(lookup(code)); }

  // The font's translations of its text, one a drawn line.
  static std::vector<std::string> translations(const Lines& calls) {
    std::vector<std::string> out;
    for (const std::string& l : calls)
      if (l.rfind("glTranslatef(", 0) == 0) out.push_back(l);
    return out;
  }
  // The characters the frame lists draw, from their atlas cells (spaces
  // draw nothing).
  std::string drawn_text() {
    std::string s;
    const int32_t side = static_cast<int32_t>(f().cell_size);
    for (size_t q = 0; q + 6 <= gl_frame.vertices.size(); q += 6) {
      const FrameVertex& v = gl_frame.vertices[q];
      const int32_t tx = static_cast<int32_t>(std::lround(v.uv[0] * static_cast<float>(f().atlas_width)));
      const int32_t ty = static_cast<int32_t>(std::lround(v.uv[1] * static_cast<float>(f().atlas_height)));
      const int32_t index = ty / side * f().columns + tx / side;
      for (int32_t i = 0; i < kFontSlots; ++i)
        if (record(i).index == index && record(i).code != 0) s += static_cast<char>(record(i).code);
    }
    return s;
  }
};

// Alignment by the text's width (2 half, 4 all of it) and by the font's
// size in drawing units (16 half, 32 all of it); the matrices come back.
TEST_F(TextTest, DrawStringAlignsAndProjects) {
  ASSERT_EQ(f().scaled_size_int, 13);  // 16 x 24 / 29
  const int32_t line = static_cast<int32_t>(static_cast<float>(f().scaled_size_int) / f().pixel_ratio);
  ASSERT_EQ(line, 15);
  struct Case {
    int32_t align;
    std::string at;
  };
  const Case cases[] = {
      {0, "glTranslatef(100, 50, 0)"},  {2, "glTranslatef(97, 50, 0)"},  // a width of 7 moves x by -3
      {4, "glTranslatef(93, 50, 0)"},   {6, "glTranslatef(97, 50, 0)"},   {16, "glTranslatef(100, 43, 0)"},
      {32, "glTranslatef(100, 35, 0)"}, {48, "glTranslatef(100, 43, 0)"}, {2 | 32, "glTranslatef(97, 35, 0)"},
  };
  const matrix44 model_view = g().matrix[0], projection = g().matrix[1];
  for (const Case& c : cases) {
    SCOPED_TRACE(c.align);
    gl_frame_clear_lists();
    const Lines calls = gl_calls([&] {
      EXPECT_EQ(call(KelGraphics3D_DrawString, {self(), text("ab"), 100, 50, static_cast<uint32_t>(c.align)}), 7u);
    });
    EXPECT_EQ(translations(calls), (std::vector<std::string>{c.at}));
    EXPECT_EQ(drawn_text(), "ab");
    EXPECT_EQ(std::memcmp(&g().matrix[0], &model_view, sizeof model_view), 0);
    EXPECT_EQ(std::memcmp(&g().matrix[1], &projection, sizeof projection), 0);
    EXPECT_EQ(g().matrix_mode, kMatrixModelView);
    EXPECT_EQ(g().stack_depth, 0);
    EXPECT_EQ(g().bound_texture, f().atlas.texture_name);
  }
  // Under the text: the 2-D projection of the viewport, drawn in the colour.
  g().color = 0x11223344;
  g().tex_env_mode = static_cast<int32_t>(gl::BLEND);
  const Lines calls = gl_calls([&] { call(KelGraphics3D_DrawString, {self(), text("A"), 0, 0, 0}); });
  EXPECT_EQ(calls[1], "glTexEnvi(0x2300, 0x2200, 8448)") << "the font binding ensures GL_MODULATE";
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "glTexEnvi(0x2300, 0x2200, 8448)"), 1);
  EXPECT_EQ(names(Lines(calls.begin() + 2, calls.begin() + 8)),
            (Lines{"glPushMatrix", "glMatrixMode", "glLoadMatrixf", "glLoadMatrixf", "glMatrixMode", "glLoadMatrixf"}));
  EXPECT_EQ(names(calls).back(), "glPopMatrix");
  EXPECT_FLOAT_EQ(gl_context.color[0], 0x11 / 255.0f);
  EXPECT_FLOAT_EQ(gl_context.color[3], 0x44 / 255.0f);

  // No font: 0, no GL call.
  g().font = 0;
  ctx()->x[0] = ~0ull;
  EXPECT_TRUE(gl_calls([&] { EXPECT_EQ(call(KelGraphics3D_DrawString, {self(), text("ab"), 0, 0, 2}), 0u); }).empty());
  EXPECT_TRUE(gl_calls([&] { call(KelGraphics3D_DrawStringR, {self(), text("ab"), 0, 0, 2, 100}); }).empty());
}

// The text point through the model-view and the projection, then to pixels
// from the viewport's top; its x and y are not added.
TEST_F(TextTest, TheTextPointIsProjected) {
  g().viewport[0] = 40;
  g().viewport[1] = 30;
  call(matrix44_Translate, {guest_addr(&g().matrix[0])}, {20, -10, 0});
  EXPECT_EQ(translations(gl_calls([&] {
              call(KelGraphics3D_DrawString, {self(), text("a"), 5, 6, 0});
            })),
            (std::vector<std::string>{"glTranslatef(25, -4, 0)"}));
}

// DrawStringR aligns by the wrapped text's width and height and draws its
// lines through the font.
TEST_F(TextTest, DrawStringRAlignsByTheWrappedSize) {
  int32_t w = 0, h = 0;
  call(KelFont_GetStringSizeR, {font_, text("ab\nba"), guest_addr(&w), guest_addr(&h), 100, 0, 0});
  ASSERT_EQ(w, 7);
  ASSERT_EQ(h, 2 * 16 + 2);  // two lines of the integer size, 2 units apart
  EXPECT_EQ(call(KelGraphics3D_GetStringWidthR, {self(), text("ab\nba"), 100}), 7u);
  EXPECT_EQ(call(KelGraphics3D_GetStringHeightR, {self(), text("ab\nba"), 100}), 34u);
  struct Case {
    int32_t align;
    std::vector<std::string> at;
  };
  const Case cases[] = {
      {0, {"glTranslatef(100, 50, 0)", "glTranslatef(100, 66, 0)"}},
      {2 | 16, {"glTranslatef(97, 33, 0)", "glTranslatef(97, 49, 0)"}},
      {4 | 32, {"glTranslatef(93, 16, 0)", "glTranslatef(93, 32, 0)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.align);
    gl_frame_clear_lists();
    const Lines calls = gl_calls([&] {
      call(KelGraphics3D_DrawStringR, {self(), text("ab\nba"), 100, 50, static_cast<uint32_t>(c.align), 100});
    });
    EXPECT_EQ(translations(calls), c.at);
    EXPECT_EQ(drawn_text(), "abba");
    EXPECT_EQ(g().stack_depth, 0);
    EXPECT_EQ(names(calls).back(), "glPopMatrix");
  }
}

TEST_F(TextTest, GetStringWidthBindsTheAtlas) {
  g().tex_env_mode = static_cast<int32_t>(gl::BLEND);
  const Lines calls = gl_calls([&] { EXPECT_EQ(call(KelGraphics3D_GetStringWidth, {self(), text("abba")}), 14u); });
  EXPECT_EQ(calls[0], "glBindTexture(0xde1, " + std::to_string(f().atlas.texture_name) + ")");
  EXPECT_EQ(calls[1], "glTexEnvi(0x2300, 0x2200, 8448)");
  EXPECT_EQ(g().bound_texture, f().atlas.texture_name);
  EXPECT_TRUE(gl_frame.draws.empty()) << "measured, not drawn";
  // The wrapped measures bind nothing of their own: no texture recorded, no
  // environment mode.
  g().bound_texture = 12345;
  g().tex_env_mode = static_cast<int32_t>(gl::BLEND);
  for (GuestFn fn : {KelGraphics3D_GetStringWidthR, KelGraphics3D_GetStringHeightR}) {
    const Lines measured = names(gl_calls([&] { call(fn, {self(), text("ab"), 0}); }));
    EXPECT_EQ(std::count(measured.begin(), measured.end(), "glTexEnvi"), 0);
    EXPECT_EQ(g().bound_texture, 12345u);
  }
}

// The format: "%", the zero flag, the width, the conversion; the text within
// 32 bytes, a width that does not fit cut at 31 characters.
TEST_F(TextTest, DrawNumberFormats) {
  struct Case {
    int32_t value, digits;
    bool zero;
    std::string drawn;  // without spaces, which draw nothing
    int32_t spaces;
  };
  const Case cases[] = {
      {42, 5, true, "00042", 0},
      {42, 5, false, "42", 3},
      {-7, 4, true, "-007", 0},
      {123456, 3, true, "123456", 0},
      {42, 0, true, "42", 0},  // no width: the zero flag alone
      {42, -3, false, "42", 0},
      {5, 31, true, std::string(30, '0') + "5", 0},
      {5, 40, true, std::string(31, '0'), 0},  // cut at 31
      {5, 40, false, "", 31},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.value << " " << c.digits << " " << c.zero);
    gl_frame_clear_lists();
    const uint32_t width =
        static_cast<uint32_t>(call(KelGraphics3D_DrawNumber, {self(), static_cast<uint32_t>(c.value), 100, 50, 0,
                                                              static_cast<uint32_t>(c.digits), c.zero ? 1u : 0u}));
    EXPECT_EQ(drawn_text(), c.drawn);
    int32_t want = c.spaces * glyph_of(' ').width;
    for (char ch : c.drawn) want += glyph_of(ch).width;
    EXPECT_EQ(width, static_cast<uint32_t>(want)) << "the result of DrawString";
  }
  // Aligned like any text.
  const Lines calls = gl_calls([&] { call(KelGraphics3D_DrawNumber, {self(), 42, 100, 50, 4, 5, 1}); });
  const int32_t w = 3 * glyph_of('0').width + glyph_of('4').width + glyph_of('2').width;
  EXPECT_EQ(translations(calls), (std::vector<std::string>{"glTranslatef(" + std::to_string(100 - w) + ", 50, 0)"}));
}

// ---- Point projection ---------------------------------------------------------------------------

TEST_F(ImagesTest, PointsProjected) {
  // The game's 2-D matrices on the 640 x 384 viewport.
  call(KelGraphics3D_Set2DModeMatrix, {self()}, {640, 384});
  struct Case {
    vector3 p;
    std::array<float, 2> window;  // UnProject: y up from the bottom
    std::array<float, 3> device;  // UnProjectRatio1
  };
  const Case cases[] = {
      {{320, 192, 0}, {320, 192}, {0, 0, 0}},  // the centre
      {{0, 0, 0}, {0, 384}, {-1, 1, 0}},       // the top-left corner
      {{640, 384, 512}, {640, 0}, {1, -1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.p.x << " " << c.p.y);
    call(KelGraphics3D_UnProject, {self(), guest_addr(&c.p)});
    EXPECT_EQ(guest_float(ctx(), 0), c.window[0]);
    EXPECT_EQ(guest_float(ctx(), 1), c.window[1]);
    call(KelGraphics3D_UnProjectRatio1, {self(), guest_addr(&c.p)});
    EXPECT_EQ(guest_float(ctx(), 0), c.device[0]);
    EXPECT_EQ(guest_float(ctx(), 1), c.device[1]);
    EXPECT_NEAR(guest_float(ctx(), 2), c.p.z == 0 ? -1 : -2, 1e-6);  // glOrtho's depth: -z / 512 - 1
  }

  // Clip coordinates with w: a projection that doubles w.
  matrix44 p{};
  p.m[0] = p.m[5] = p.m[10] = 1;
  p.m[15] = 2;
  g().matrix[0] = p;
  g().matrix[1] = p;
  const vector3 q{1, 2, 3};
  call(KelGraphics3D_UnProjectRatio, {self(), guest_addr(&q)});
  EXPECT_EQ((std::array<float, 4>{guest_float(ctx(), 0), guest_float(ctx(), 1), guest_float(ctx(), 2),
                                  guest_float(ctx(), 3)}),
            (std::array<float, 4>{1, 2, 3, 4}));
  call(KelGraphics3D_UnProjectRatio1, {self(), guest_addr(&q)});
  EXPECT_EQ((std::array<float, 3>{guest_float(ctx(), 0), guest_float(ctx(), 1), guest_float(ctx(), 2)}),
            (std::array<float, 3>{0.25f, 0.5f, 0.75f}));
  EXPECT_EQ(guest_float(ctx(), 3), 4);  // w, the depth the 3D view compares
  // The viewport's x and y are not added.
  g().viewport[0] = 100;
  g().viewport[1] = 50;
  call(KelGraphics3D_UnProject, {self(), guest_addr(&q)});
  EXPECT_EQ(guest_float(ctx(), 0), 320 + 0.25f * 320);
  EXPECT_EQ(guest_float(ctx(), 1), 192 + 0.5f * 192);
}

// Project: (pos, z0, w0) through a; x and y times v.w, z and w from v; then
// through b and c. The engine's matrices are not used.
TEST_F(ImagesTest, ProjectUsesItsOwnMatrices) {
  matrix44 a, b, c;
  call(matrix44_Translate, {guest_addr(&a)}, {1, 2, 3});
  call(matrix44_Scale, {guest_addr(&b)}, {2, 3, 4, 5});
  call(matrix44_Translate, {guest_addr(&c)}, {10, 20, 30});
  std::memset(static_cast<void*>(&g().matrix), 0, sizeof g().matrix);
  const vector2 pos{5, 7};
  const vector4 v{-1, -1, 0.5f, 2};
  call(KelGraphics3D_Project,
       {self(), guest_addr(&pos), guest_addr(&v), guest_addr(&a), guest_addr(&b), guest_addr(&c)});
  // a: (6, 9, 3, 1); v: (12, 18, 0.5, 2); b: (24, 54, 2, 10); c: (124, 254, 302, 10).
  EXPECT_EQ((std::array<float, 4>{guest_float(ctx(), 0), guest_float(ctx(), 1), guest_float(ctx(), 2),
                                  guest_float(ctx(), 3)}),
            (std::array<float, 4>{124, 254, 302, 10}));
}

}  // namespace

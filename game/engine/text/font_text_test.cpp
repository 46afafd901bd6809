#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "game/engine/platform/memory_lists.guest.h"
#include "game/engine/platform/memory_lists.h"
#include "game/engine/text/font.guest.h"
#include "game/engine/text/font.h"
#include "game/engine/text/font_text.guest.h"
#include "support/font_fixture.h"

namespace {

uint64_t arg(int32_t v) { return static_cast<uint32_t>(v); }
template <typename T>
uint64_t addr(T* p) {
  return guest_addr(p);
}

class FontTextTest : public FontTest {
 protected:
  void SetUp() override {
    FontTest::SetUp();
    gl("glViewport", {0, 0, 640, 384});
  }
  int32_t width_of(const std::string& s) {
    call(KelFont_GetStringWidth, {font_, text(s)});
    return w0();
  }
  int32_t draw(const std::string& s, int32_t x, int32_t y, uint32_t colour) {
    call(KelFont_DrawString_draw, {font_, text(s), arg(x), arg(y), colour});
    return w0();
  }
  KelFontGlyph& glyph_of(int32_t code) {
    const uint64_t g = lookup(code);
    EXPECT_NE(g, 0u) << code;
    return *guest_ptr<KelFontGlyph>(g);
  }

  // A call with arguments past the eighth in 8-byte slots at sp.
  uint64_t call_stacked(GuestFn fn, std::initializer_list<uint64_t> x, std::initializer_list<uint64_t> stack) {
    const uint64_t area = (8 * stack.size() + 15) & ~uint64_t{15};
    ctx()->sp -= area;
    uint64_t at = ctx()->sp;
    for (uint64_t v : stack) {
      guest_write<uint64_t>(at, v);
      at += 8;
    }
    const uint64_t r = call(fn, x);
    ctx()->sp += area;
    return r;
  }
  // The full DrawStringR, drawing in white without a width.
  void draw_wrapped(const std::string& s, int32_t x, int32_t y, int32_t* w, int32_t* h, int32_t* n) {
    call_stacked(KelFont_DrawStringR, {font_, text(s), arg(x), arg(y), 0xffffffff, 1, addr(w), addr(h)},
                 {0, addr(n), 0});
  }

  struct Wrapped {
    int32_t width = 0, height = 0, count = 0;
    std::vector<std::string> lines;
  };
  // GetStringSizeR with a line count and lines; the copies are freed.
  Wrapped wrap(const std::string& s, int32_t max_width) {
    Wrapped r;
    r.width = r.height = r.count = -7;
    std::vector<uint64_t> lines(64, 0);
    call(KelFont_GetStringSizeR,
         {font_, text(s), addr(&r.width), addr(&r.height), arg(max_width), addr(&r.count), addr(lines.data())});
    for (int32_t i = 0; i < r.count && i < 64; ++i) {
      r.lines.emplace_back(guest_ptr<const char>(lines[i]));
      call(FREE_, {lines[i]});
    }
    return r;
  }
};

// ---- One line -------------------------------------------------------------------------------

TEST_F(FontTextTest, WidthsAreGlyphWidthsOverTheDisplayScaleRoundedUp) {
  create(1.5f, 24);
  set_size(16);
  EXPECT_EQ(width_of(""), 0);
  prepare("ab");
  glyph_of('a').width = 10;
  glyph_of('b').width = 11;
  EXPECT_EQ(width_of("ab"), 7 + 8);
  EXPECT_EQ(width_of("abba"), 7 + 8 + 8 + 7);
  // On the Java side's own widths.
  const std::string hello = "Hello, w\xc3\xb6rld";
  prepare(hello);
  int32_t want = 0;
  for (int32_t code : std::initializer_list<int32_t>{'H', 'e', 'l', 'l', 'o', ',', ' ', 'w', 0xb6c3, 'r', 'l', 'd'})
    want += static_cast<int32_t>(std::ceil(static_cast<float>(glyph_of(code).width) / 1.5f));
  EXPECT_EQ(width_of(hello), want);
  EXPECT_GT(want, 40);
}

// Shadow first, one unit right and down in a fifth of the colour and 0.8 of
// its alpha, then the text; spaces and line feeds advance the pen without a
// quad.
TEST_F(FontTextTest, DrawStringDrawsTheShadowThenTheText) {
  create(1.0f, 24);
  set_size(16);
  f().shadow = 1;
  prepare("A B\n");
  gl_frame_clear_lists();
  trace_gl_calls();
  const int32_t width = draw("A B\n", 10, 20, 0xff8000ff);
  const std::vector<std::string> calls = traced_gl_calls();
  const KelFontGlyph a = glyph_of('A'), space = glyph_of(' '), b = glyph_of('B'), lf = glyph_of('\n');
  EXPECT_EQ(width, a.width + space.width + b.width + lf.width);

  ASSERT_EQ(calls.size(), 20u);
  const std::string name = std::to_string(f().atlas.texture_name);
  EXPECT_EQ(calls[0], "glEnable(0xde1)");
  EXPECT_EQ(calls[1], "glBindTexture(0xde1, " + name + ")");
  EXPECT_EQ(calls[2], "glPushMatrix()");
  EXPECT_EQ(calls[3], "glTranslatef(10, 20, 0)");
  EXPECT_EQ(calls[4].rfind("glVertexPointer(2, 0x1406, 0, ", 0), 0u) << calls[4];
  EXPECT_EQ(calls[5], "glEnableClientState(0x8074)");
  EXPECT_EQ(calls[6], "glDisableClientState(0x8076)");
  EXPECT_EQ(calls[7].rfind("glTexCoordPointer(2, 0x1406, 0, ", 0), 0u) << calls[7];
  EXPECT_EQ(calls[8], "glEnableClientState(0x8078)");
  EXPECT_EQ(calls[9].rfind("glColor4f(0.2, 0.10", 0), 0u) << calls[9];
  EXPECT_EQ(calls[10], "glPushMatrix()");
  EXPECT_EQ(calls[11], "glTranslatef(1, 1, 0)");
  EXPECT_EQ(calls[12], "glDrawArrays(0x4, 0, 12)");
  EXPECT_EQ(calls[13], "glPopMatrix()");
  EXPECT_EQ(calls[14].rfind("glColor4f(1, 0.50", 0), 0u) << calls[14];
  EXPECT_EQ(calls[15], "glDrawArrays(0x4, 0, 12)");
  EXPECT_EQ(calls[16], "glDisableClientState(0x8078)");
  EXPECT_EQ(calls[17], "glDisableClientState(0x8076)");
  EXPECT_EQ(calls[18], "glPopMatrix()");
  EXPECT_EQ(calls[19], "glDisable(0xde1)");

  // The frame lists: 12 vertices each pass (A and B), the shadow's offset by
  // (1, 1), at the glyphs' cells.
  std::vector<const FrameVertex*> v;
  for (const DrawRecord& d : gl_frame.draws) {
    EXPECT_EQ(d.texture, static_cast<int32_t>(f().atlas.texture_name));
    EXPECT_EQ(d.topology, kTopologyTriangles);
    for (uint32_t i = 0; i < d.count; ++i) v.push_back(&gl_frame.vertices[d.first + i]);
  }
  ASSERT_EQ(v.size(), 24u);
  const float g = 128 / 255.0f;
  const float shadow[4] = {0.2f, g * 0.2f, 0.0f, 0.8f}, colour[4] = {1.0f, g, 0.0f, 1.0f};
  struct Quad {
    const KelFontGlyph* glyph;
    int32_t pen;
  };
  const Quad quads[2] = {{&a, 0}, {&b, a.width + space.width}};
  const int corner_x[6] = {0, 0, 1, 1, 0, 1}, corner_y[6] = {0, 1, 0, 0, 1, 1};
  for (int pass = 0; pass < 2; ++pass)
    for (int q = 0; q < 2; ++q)
      for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(std::to_string(pass) + " " + std::to_string(q) + " " + std::to_string(k));
        const FrameVertex& x = *v[static_cast<size_t>(pass * 12 + q * 6 + k)];
        const KelFontGlyph& r = *quads[q].glyph;
        const float offset = pass == 0 ? 1.0f : 0.0f;
        EXPECT_FLOAT_EQ(x.pos[0], 10 + offset + static_cast<float>(quads[q].pen + corner_x[k] * r.width));
        EXPECT_FLOAT_EQ(x.pos[1], 20 + offset + static_cast<float>(corner_y[k] * r.height));
        const int32_t tx = r.index % 21 * 24, ty = r.index / 21 * 24;
        EXPECT_FLOAT_EQ(x.uv[0], static_cast<float>(tx + corner_x[k] * r.width) / 512.0f);
        EXPECT_FLOAT_EQ(x.uv[1], static_cast<float>(ty + corner_y[k] * r.height) / 256.0f);
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(x.col[c], pass == 0 ? shadow[c] : colour[c], 1e-6f) << c;
      }
  // Texturing off again, the vertex array left on.
  EXPECT_EQ(gl_context.texture_2d, 0);
  EXPECT_EQ(gl_context.vertex_array.enabled, 1);
  EXPECT_EQ(gl_context.texcoord_array.enabled, 0);

  // Without the shadow: one pass.
  f().shadow = 0;
  gl_frame_clear_lists();
  draw("A", 0, 0, 0xffffffff);
  ASSERT_EQ(gl_frame.vertices.size(), 6u);
  EXPECT_FLOAT_EQ(gl_frame.vertices[0].pos[0], 0.0f);
}

// Glyphs rendered in this call are measured but drawn only after the next
// upload; a glyph missing mid-text (the queue was full) ends the text there.
TEST_F(FontTextTest, TextsWithoutUploadedGlyphsAreMeasuredNotDrawn) {
  create(1.0f, 24);
  set_size(16);
  gl_frame_clear_lists();
  trace_gl_calls();
  const int32_t width = draw("AB", 0, 0, 0xffffffff);
  EXPECT_EQ(width, glyph_of('A').width + glyph_of('B').width);
  const std::vector<std::string> calls = traced_gl_calls();
  EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const std::string& c) { return c.rfind("glDraw", 0) == 0; }),
            0);
  EXPECT_EQ(calls.back(), "glDisable(0xde1)");
  EXPECT_TRUE(gl_frame.vertices.empty());
  sync(true);
  draw("AB", 0, 0, 0xffffffff);
  EXPECT_EQ(gl_frame.vertices.size(), 12u);

  // A glyph that cannot be made (here: no atlas image) ends the text there:
  // the width so far, nothing drawn.
  const uint64_t image = f().atlas_pixels;
  f().atlas_pixels = 0;
  gl_frame_clear_lists();
  EXPECT_EQ(draw("AZB", 0, 0, 0xffffffff), glyph_of('A').width);
  f().atlas_pixels = image;
  EXPECT_TRUE(gl_frame.vertices.empty());
  EXPECT_EQ(gl_context.texture_2d, 0);
}

// An end mark inside a text ends it.
TEST_F(FontTextTest, AnEndMarkEndsTheText) {
  create(1.0f, 24);
  set_size(16);
  prepare("ABCD");
  gl_frame_clear_lists();
  EXPECT_EQ(draw("AB\xff"
                 "CD",
                 0, 0, 0xffffffff),
            width_of("AB"));
  EXPECT_EQ(gl_frame.vertices.size(), 12u);
  EXPECT_EQ(width_of("\xfe"
                     "AB"),
            0);
}

// ---- Word ends -------------------------------------------------------------------------------

TEST_F(FontTextTest, CalcWordEndByLanguage) {
  struct Case {
    int32_t type;
    std::string bytes;
    int32_t end;  // byte offset; -1 for null
  };
  const std::string jp = "\xe6\x97\xa5\xe6\x9c\xac";  // two characters
  const Case cases[] = {
      {1, "well-known words", 5},  // after the hyphen
      {1, "a-b c", 3},             // a hyphen that is the second character
      {1, "word", 4},
      {1, " text", 1},
      {1, "\ntext", 1},
      {1, "ab\ncd", 2},
      {1, "ab cd", 2},
      {1, "oui !", 3},
      {1,
       "ab\xff"
       "cd",
       2},  // an end mark ends the word
      {1,
       "ab\xfc\x80\x80\x80\x80\x80"
       "cd",
       2},  // so does a six-byte character
      {1, "\xc2\xab mot", 2},
      {1, "", -1},
      {2, "oui !", 5},
      {2, "oui ?", 5},
      {2, "a %b c", 4},  // the punctuation joins, the word goes on
      {2, "a :", 3},
      {2, "a ;b", 4},
      {2, "fin \xc2\xbb", 6},
      {2, "\xc2\xab mot", 6},  // the guillemet and its space join the word
      {2, "\xc2\xab mot et", 6},
      {2, "\xc2\xab", 2},
      {2, "\xc2\xab ", 3},
      {2, "ab cd", 2},
      {2, "a-b-c d", 4},
      {2, "", -1},
      {0, jp, 3},
      {0, "ab", 1},
      {0, "a", 1},
      {0, "a\xff", 1},
      {6, jp, 3},
      {7, " x", 1},
      {8, "\nx", 1},
      {3, "ab cd", 2},
      {9, "ab cd", 2},
      {-1, "ab cd", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " '" + c.bytes + "'");
    const uint64_t s = text(c.bytes);
    const uint64_t end = call(CalcWordEnd, {s, arg(c.type)});
    EXPECT_EQ(end == 0 ? -1 : static_cast<int64_t>(end - s), c.end);
  }
  EXPECT_EQ(call(CalcWordEnd, {0, 1}), 0u);
}

// ---- Wrapped texts ---------------------------------------------------------------------------

TEST_F(FontTextTest, LineFeedsBreakLinesWithoutAWidth) {
  create(1.0f, 24);
  set_size(16);
  call(startMemoryCtrlUse);
  call(initMemoryList);
  call(FREE_, {call(MALLOC_, {1})});  // the first tracked allocation sets the lists up
  call(setMemoryListType, {3});
  int32_t w = 0, h = 0, n = 0;
  uint64_t lines[4] = {};
  call(KelFont_GetStringSizeR, {font_, text("ab\ncd\nef"), addr(&w), addr(&h), 0, addr(&n), addr(lines)});
  call(resetMemoryListType);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(h, 3 * 16 + 4);
  EXPECT_EQ(w, std::max({width_of("ab"), width_of("cd"), width_of("ef")}));
  const char* want[3] = {"ab", "cd", "ef"};
  for (int i = 0; i < 3; ++i) {
    ASSERT_NE(lines[i], 0u);
    EXPECT_STREQ(guest_ptr<const char>(lines[i]), want[i]);
    EXPECT_EQ(guest_ptr<MemoryBlockHeader>(lines[i] - kMemoryBlockHeaderSize)->type, 3);  // a copy of its own
  }
  EXPECT_EQ(lines[3], 0u);

  struct Case {
    std::string bytes;
    int32_t max_width;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"ab\n\ncd", 0, {"ab", "\n", "cd"}},
      {"ab\n", 0, {"ab"}},
      {"\nab", 0, {"\n", "ab"}},
      {"  aa\nbb", 0, {"aa", "bb"}},
      {"  aa\nbb", -1, {"  aa", "bb"}},  // below 0: leading spaces kept
      {"aa bb cc", 0, {"aa bb cc"}},
      {"aa bb cc", -1, {"aa bb cc"}},
      {"ab\xff"
       "cd",
       0,
       {"ab"}},
      {"ab cd\xff"
       "ef",
       0,
       {"ab cd"}},
      {"ab\n\xff", 0, {"ab"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes + " " + std::to_string(c.max_width));
    const Wrapped r = wrap(c.bytes, c.max_width);
    EXPECT_EQ(r.lines, c.lines);
    EXPECT_EQ(r.count, static_cast<int32_t>(c.lines.size()));
    EXPECT_EQ(r.height, r.count * 16 + 2 * std::max(0, r.count - 1));
  }
  // Nothing to wrap.
  for (const char* s : {"", static_cast<const char*>(nullptr)}) {
    w = h = n = -7;
    call(KelFont_GetStringSizeR, {font_, s ? text(s) : 0, addr(&w), addr(&h), 100, addr(&n), 0});
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(n, 0);
  }
}

// Words that would make the line wider than maxWidth start the next line.
TEST_F(FontTextTest, WordsWrapAtTheWidth) {
  create(1.0f, 24);
  set_size(16);
  const int32_t aaa = width_of("aaa"), aaa_space = width_of("aaa ");
  ASSERT_LT(aaa, aaa_space);
  ASSERT_LT(aaa_space, width_of("aaa bbb"));
  struct Case {
    std::string bytes;
    int32_t type, max_width;
    std::vector<std::string> lines;
  };
  const int32_t four = width_of("aaaa");
  const Case cases[] = {
      // The first word with its space fits: the line keeps the space.
      {"aaa bbb", 1, aaa_space, {"aaa ", "bbb"}},
      // Even that does not fit: the next line starts at the space, skipped...
      {"aaa bbb", 1, aaa_space - 1, {"aaa", "bbb"}},
      {"aaa a", 1, aaa_space - 1, {"aaa", "a"}},
      // ...but kept in language type 8 (which breaks between characters).
      {"aaa a", 8, aaa_space - 1, {"aaa", " a"}},
      {"aaa a", 0, aaa_space - 1, {"aaa", "a"}},
      // A word wider than the line alone gets a line of its own.
      {"aaaaaaaa bb", 1, four, {"aaaaaaaa", "bb"}},
      {"aaaaaaaa\nbb", 1, four, {"aaaaaaaa", "bb"}},
      {"aa aaaaaaaa", 1, std::max(four, width_of("aa ")), {"aa ", "aaaaaaaa"}},
      {"aaaaaaaa", 1, four, {"aaaaaaaa"}},
      {"aaaaaaaa", 1, 1, {"aaaaaaaa"}},
      {"aaaa", 0, 1, {"a", "a", "a", "a"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes + " type " + std::to_string(c.type) + " max " + std::to_string(c.max_width));
    f().language_type = c.type;
    const Wrapped r = wrap(c.bytes, c.max_width);
    EXPECT_EQ(r.lines, c.lines);
    int32_t widest = 0;
    for (const std::string& l : c.lines) widest = std::max(widest, width_of(l));
    EXPECT_EQ(r.width, widest);
  }
  // French: the space before ! stays with the word.
  const int32_t oui = width_of("oui ");
  f().language_type = 2;
  EXPECT_EQ(wrap("oui ! non", oui).lines, (std::vector<std::string>{"oui !", "non"}));
  f().language_type = 1;
  EXPECT_EQ(wrap("oui ! non", oui).lines.front(), "oui ");
}

// Lines longer than the 1,024-byte buffer are neither cut nor written past it.
TEST_F(FontTextTest, LongLinesAreWhole) {
  create(1.0f, 24);
  set_size(16);
  const std::string long_line(1500, 'a');
  const Wrapped one = wrap(long_line, 0);
  ASSERT_EQ(one.lines.size(), 1u);
  EXPECT_EQ(one.lines[0], long_line);
  EXPECT_EQ(one.width, width_of(long_line));
  const std::string words = std::string(1100, 'b') + " c " + std::string(1030, 'd');
  const Wrapped two = wrap(words, width_of(std::string(1100, 'b') + " c "));
  EXPECT_EQ(two.lines, (std::vector<std::string>{std::string(1100, 'b') + " c ", std::string(1030, 'd')}));
  // Drawn too: every glyph of the long line is on screen.
  sync(true);
  gl_frame_clear_lists();
  call(KelFont_DrawStringR_draw, {font_, text(long_line), 0, 0, 0xffffffff, 0});
  EXPECT_EQ(gl_frame.vertices.size(), 1500u * 6);
}

// Line i is at int(fma(i, step, y) + 2 x max(0, i - 1)), step the integer
// size at the display scale; the height counts the lines in logical units.
TEST_F(FontTextTest, LinesAreDrawnOneStepApart) {
  create(1.3f, 24);
  set_size(16);
  prepare("abcd");
  gl_frame_clear_lists();
  int32_t w = 0, h = 0, n = 0;
  draw_wrapped("a\nb\nc\nd", 7, 5, &w, &h, &n);
  ASSERT_EQ(n, 4);
  EXPECT_EQ(h, 4 * 16 + 6);
  ASSERT_EQ(gl_frame.vertices.size(), 4u * 6);
  const float step = 1.3f * 16.0f;
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const int32_t want =
        static_cast<int32_t>(std::fmaf(static_cast<float>(i), step, 5.0f) + static_cast<float>(2 * std::max(0, i - 1)));
    EXPECT_FLOAT_EQ(gl_frame.vertices[static_cast<size_t>(i) * 6].pos[1], static_cast<float>(want));
    EXPECT_FLOAT_EQ(gl_frame.vertices[static_cast<size_t>(i) * 6].pos[0], 7.0f);
  }
  EXPECT_EQ(gl_context.texture_2d, 0);
}

TEST_F(FontTextTest, TheShortDrawStringRReturnsTheWidth) {
  create(1.0f, 24);
  set_size(16);
  prepare("ab cd");
  gl_frame_clear_lists();
  const uint64_t width = call(KelFont_DrawStringR_draw, {font_, text("ab cd"), 3, 4, 0xffffffff, arg(-1)});
  EXPECT_EQ(static_cast<int32_t>(width), width_of("ab cd"));
  EXPECT_EQ(gl_frame.vertices.size(), 4u * 6);
}

// The NS forms convert a copy in memory-list type 0, pass it on and free it.
TEST_F(FontTextTest, PlatformStringFormsWorkOnAScratchCopy) {
  create(1.0f, 24);
  set_size(16);
  prepare("ab cd");
  call(startMemoryCtrlUse);
  call(initMemoryList);
  const uint64_t kept = call(MALLOC_, {1});  // the first tracked allocation sets the lists up
  const int32_t blocks = memory_lists().block_count;
  EXPECT_EQ(static_cast<int32_t>(call(KelFont_GetStringWidthNS, {font_, text("ab cd")})), width_of("ab cd"));
  EXPECT_EQ(call(KelFont_GetStringWidthNS, {font_, 0}), 0u);
  gl_frame_clear_lists();
  EXPECT_EQ(static_cast<int32_t>(call(KelFont_DrawStringNS, {font_, text("ab"), 0, 0, 0xffffffff, 1})), width_of("ab"));
  EXPECT_EQ(gl_frame.vertices.size(), 12u);
  EXPECT_EQ(call(KelFont_DrawStringNS, {font_, 0, 0, 0, 0xffffffff, 1}), 0u);
  int32_t w = -7, h = -7;
  call(KelFont_GetStringSizeRNS, {font_, 0, addr(&w), addr(&h), 0});
  EXPECT_EQ(w, -7);  // untouched
  EXPECT_EQ(h, -7);
  call(KelFont_GetStringSizeRNS, {font_, text("ab\ncd"), addr(&w), addr(&h), 0});
  EXPECT_EQ(w, std::max(width_of("ab"), width_of("cd")));
  EXPECT_EQ(h, 2 * 16 + 2);
  gl_frame_clear_lists();
  w = h = -7;
  call_stacked(KelFont_DrawStringRNS, {font_, text("ab\ncd"), 0, 0, 0xffffffff, 1, addr(&w), addr(&h)}, {0});
  EXPECT_EQ(h, 2 * 16 + 2);
  EXPECT_EQ(gl_frame.vertices.size(), 4u * 6);
  w = h = -7;
  call_stacked(KelFont_DrawStringRNS, {font_, 0, 0, 0, 0xffffffff, 1, addr(&w), addr(&h)}, {0});
  EXPECT_EQ(w, -7);
  EXPECT_EQ(memory_lists().block_count, blocks);  // every copy freed
  call(FREE_, {kept});
}

}  // namespace

#include "game/engine/text/font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "game/engine/text/font.guest.h"
#include "game/engine/text/local_strings.h"
#include "host/fonts.h"
#include "support/font_fixture.h"

namespace {

// UTF-8 of a code point below U+10000.
std::string utf8(uint32_t cp) {
  std::string s;
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    s += static_cast<char>(0xc0 | cp >> 6);
    s += static_cast<char>(0x80 | (cp & 0x3f));
  } else {
    s += static_cast<char>(0xe0 | cp >> 12);
    s += static_cast<char>(0x80 | (cp >> 6 & 0x3f));
    s += static_cast<char>(0x80 | (cp & 0x3f));
  }
  return s;
}
int32_t packed(const std::string& s) { return text::pack_char(reinterpret_cast<const uint8_t*>(s.c_str())); }

// What the host's drawFont answers: the advance and the alpha of a K x K image.
struct Rendered {
  int32_t advance = 0, side = 0;
  std::vector<uint8_t> alpha;
};
Rendered render(const std::string& ch, float size, int32_t cell) {
  const int32_t side = std::min(font_height(size), cell);
  std::vector<uint32_t> out(static_cast<size_t>(side) * side + 2);
  font_draw_text(ch.c_str(), static_cast<int64_t>(ch.size()), size, cell, out.data(), static_cast<int64_t>(out.size()));
  Rendered r;
  r.advance = static_cast<int32_t>(out[0]);
  r.side = static_cast<int32_t>(out[1]);
  for (size_t i = 2; i < out.size(); ++i) r.alpha.push_back(static_cast<uint8_t>(out[i] >> 24));
  return r;
}

std::string doubled(float f) {
  char s[64];
  std::snprintf(s, sizeof s, "%f", static_cast<double>(f));
  return s;
}

using FontAtlasTest = FontTest;

TEST_F(FontAtlasTest, InitLeavesAnEmptyFont) {
  EXPECT_EQ(f().cell_size, 0.0f);
  EXPECT_EQ(f().pixel_ratio, 1.0f);
  EXPECT_EQ(f().display_scale, 1.0f);
  EXPECT_EQ(f().slot_count, kFontSlots);
  EXPECT_EQ(f().shadow, 0);
  EXPECT_EQ(f().glyphs, 0u);
  EXPECT_EQ(f().atlas_pixels, 0u);
  EXPECT_EQ(f().atlas.texture_name, 0u);
  EXPECT_EQ(f().atlas.color.r, 1.0f);  // KelTexture::Initialize's defaults
  EXPECT_EQ(f().pending_count, 0);
  for (const KelFontHeightEntry& e : f().height_cache) EXPECT_EQ(e.used, 0);
}

TEST_F(FontAtlasTest, CreateBuildsTheAtlasFromTheJavaHeight) {
  JniRecorder jni;
  trace_gl_calls();
  create(1.0f, 24);
  // The Java height of 24 is ceil(24 x 75 / 64) = 29.
  EXPECT_EQ(f().base_size, 24.0f);
  EXPECT_EQ(f().pixel_ratio, 24.0f / 29.0f);
  EXPECT_EQ(f().cell_size, 24.0f);
  EXPECT_EQ(f().atlas_width, 512);
  EXPECT_EQ(f().atlas_height, 256);
  EXPECT_EQ(f().columns, 21);
  EXPECT_EQ(f().slot_count, 200);
  EXPECT_EQ(f().current_size, 24.0f);
  const float scaled = 24.0f / 29.0f * 24.0f * 1.0f;
  EXPECT_EQ(f().scaled_size, scaled);
  EXPECT_EQ(f().scaled_size_int, 19);
  EXPECT_EQ(f().font_height, font_height(scaled));
  EXPECT_EQ(f().height_cache[0].used, 1);
  EXPECT_EQ(f().height_cache[0].size, 19.0f);
  EXPECT_EQ(f().height_cache[1].used, 0);
  // Each Java call looks its method up first; the float goes as a double.
  EXPECT_EQ(jni.lines(),
            (std::vector<std::string>{
                "GetStaticMethodID getFontHeight (F)I", "CallStaticIntMethod getFontHeight 24.000000",
                "GetStaticMethodID getFontHeight (F)I", "CallStaticIntMethod getFontHeight " + doubled(scaled)}));

  // Record 199 first in the free list, each linked to the one below.
  EXPECT_EQ(f().mru_head, 0u);
  EXPECT_EQ(f().mru_tail, 0u);
  EXPECT_EQ(f().free_glyphs, guest_addr(&record(199)));
  for (int32_t i = 0; i < kFontSlots; ++i) {
    EXPECT_EQ(record(i).index, i);
    EXPECT_EQ(record(i).next, i == 0 ? 0u : guest_addr(&record(i - 1)));
    EXPECT_EQ(record(i).code, 0);
  }

  // The atlas: a zeroed 512 x 256 GL_ALPHA image in a texture of its own.
  const uint32_t name = f().atlas.texture_name;
  ASSERT_NE(name, 0u);
  for (int32_t i = 0; i < 512 * 256; ++i) ASSERT_EQ(guest_ptr<uint8_t>(f().atlas_pixels)[i], 0) << i;
  const std::vector<std::string> calls = traced_gl_calls();
  const std::string n = std::to_string(name);
  char upload[128];
  std::snprintf(upload, sizeof upload, "glTexImage2D(0xde1, 0, 0x1906, 512x256, 0, 0x1906, 0x1401, %p)",
                guest_ptr<void>(f().atlas_pixels));
  const std::vector<std::string> tail = {
      "glBindTexture(0xde1, " + n + ")",       "glTexParameteri(0xde1, 0x2801, 9728)",
      "glTexParameteri(0xde1, 0x2800, 9728)",  "glTexParameteri(0xde1, 0x2802, 33071)",
      "glTexParameteri(0xde1, 0x2803, 33071)", upload};
  ASSERT_GE(calls.size(), tail.size());
  EXPECT_EQ(std::vector<std::string>(calls.end() - static_cast<long>(tail.size()), calls.end()), tail);
  const TextureRecord* r = texture_find(name);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->width, 512);
  EXPECT_EQ(r->height, 256);
}

TEST_F(FontAtlasTest, TheSizedConstructorCreates) {
  const uint64_t other = call(operator_new, {sizeof(KelFont)});
  guest_ptr<KelFont>(other)->display_scale = 7.0f;  // Init resets it to 1 first
  call(KelFont_ctor_size, {other, 24});
  const KelFont& o = *guest_ptr<KelFont>(other);
  EXPECT_EQ(o.display_scale, 1.0f);
  EXPECT_EQ(o.cell_size, 24.0f);
  EXPECT_EQ(o.columns, 21);
  EXPECT_NE(o.atlas_pixels, 0u);
  call(KelFont_dtor, {other});
  call(operator_delete, {other});
}

// Larger display scales: the cell and the atlas follow the scaled size.
TEST_F(FontAtlasTest, CreateAtOtherScales) {
  struct Case {
    float scale;
    float cell;
    int32_t width, height, columns;
  };
  // s = int(scale x 24), h = ceil(s x 75 / 64), cell = ceil(max(s, s x s / h)).
  const Case cases[] = {{1.5f, 36, 1024, 512, 28}, {2.0f, 48, 1024, 512, 21}, {0.5f, 12, 256, 128, 21}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scale);
    create(c.scale, 24);
    EXPECT_EQ(f().cell_size, c.cell);
    EXPECT_EQ(f().atlas_width, c.width);
    EXPECT_EQ(f().atlas_height, c.height);
    EXPECT_EQ(f().columns, c.columns);
    call(KelFont_Release, {font_});
  }
}

// Glyph cell 22 is at column 1, row 1: the image fills the top left of the
// cell at pixel (24, 24); the rest of the atlas stays zero.
TEST_F(FontAtlasTest, AGlyphFillsItsCell) {
  create(1.0f, 24);
  f().free_glyphs = guest_addr(&record(22));
  JniRecorder jni;
  const uint64_t g = make_glyph('A', 16);
  ASSERT_EQ(g, guest_addr(&record(22)));
  const float scaled = 24.0f / 29.0f * 16.0f;
  const Rendered want = render("A", scaled, 24);
  ASSERT_EQ(want.side, 16);  // a 16-pixel image in a 24-pixel cell
  const KelFontGlyph& r = record(22);
  EXPECT_EQ(r.code, 'A');
  EXPECT_EQ(r.size, 16);
  EXPECT_EQ(r.width, std::min(want.advance, 24));
  EXPECT_EQ(r.height, 16);
  EXPECT_EQ(r.uploaded, 0);
  EXPECT_EQ(f().mru_head, g);
  EXPECT_EQ(f().mru_tail, g);
  EXPECT_EQ(f().free_glyphs, guest_addr(&record(21)));
  EXPECT_EQ(f().current_size, 16.0f);  // the glyph's size stays the current size
  int lit = 0;
  for (int32_t y = 0; y < 256; ++y)
    for (int32_t x = 0; x < 512; ++x) {
      const bool inside = x >= 24 && x < 40 && y >= 24 && y < 40;
      const uint8_t want_alpha = inside ? want.alpha[static_cast<size_t>((y - 24) * 16 + x - 24)] : 0;
      ASSERT_EQ(atlas_at(x, y), want_alpha) << x << "," << y;
      lit += want_alpha != 0;
    }
  EXPECT_GT(lit, 20);  // the letter has pixels
  // The lookup at the current size (24) queued A at 24 before the size changed.
  EXPECT_EQ(f().pending_count, 1);
  EXPECT_EQ(f().pending_sizes[0], 24);
  const std::vector<std::string> lines = jni.lines();
  ASSERT_GE(lines.size(), 6u);
  const std::vector<std::string> drawing(lines.end() - 6, lines.end());
  EXPECT_EQ(drawing, (std::vector<std::string>{"GetStaticMethodID drawFont (Ljava/lang/String;IF)[I", "NewStringUTF A",
                                               "CallStaticObjectMethod drawFont A 24 " + doubled(scaled),
                                               "GetArrayLength", "GetIntArrayElements", "ReleaseIntArrayElements"}));
  // Made again: the glyph is found, nothing is rendered.
  set_size(16);
  jni.clear();
  EXPECT_EQ(make_glyph('A', 16), g);
  EXPECT_EQ(jni.count("CallStaticObjectMethod"), 0);
}

// A space or an ideographic space is at least half the scaled size wide.
TEST_F(FontAtlasTest, SpacesAreAtLeastHalfTheScaledSize) {
  create(1.0f, 24);
  const float scaled = 24.0f / 29.0f * 16.0f;
  for (uint32_t cp : {0x20u, 0x3000u, 0x41u}) {
    SCOPED_TRACE(cp);
    const std::string ch = utf8(cp);
    const uint64_t g = make_glyph(packed(ch), 16);
    ASSERT_NE(g, 0u);
    const int32_t advance = std::min(render(ch, scaled, 24).advance, 24);
    const int32_t want = cp == 0x41 ? advance : std::max(advance, static_cast<int32_t>(scaled * 0.5f));
    EXPECT_EQ(guest_ptr<KelFontGlyph>(g)->width, want);
  }
  EXPECT_EQ(static_cast<int32_t>(scaled * 0.5f), 6);  // 13.24 x 0.5
}

// Answers the host never gives: an image side larger than the cell, arrays
// shorter than side x side + 2 elements, none at all. Only what lies inside
// both the cell and the array is copied.
TEST_F(FontAtlasTest, OversizedOrShortGlyphImagesCopyWhatFits) {
  create(1.0f, 24);
  JniRecorder jni;
  struct Case {
    const char* what;
    bool null;
    int32_t advance, side, elements;
    int32_t width, height;
    int32_t rows, columns;  // the lit part of the cell
  };
  const Case cases[] = {
      {"side 30 in a 24 cell", false, 10, 30, 30 * 30 + 2, 10, 24, 24, 24},
      {"side 16, five rows", false, 12, 16, 2 + 16 * 5, 12, 16, 5, 16},
      {"side 16, a row and a half", false, 12, 16, 2 + 16 + 8, 12, 16, 2, 16},
      {"advance only", false, 9, 0, 1, 9, 0, 0, 0},
      {"no array", true, 0, 0, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    call(KelFont_ClearGlyphCache, {font_});
    std::memset(guest_ptr(f().atlas_pixels), 0, 512 * 256);
    jni.answer("drawFont", [&](GuestContext* ctx) {
      EXPECT_EQ(static_cast<int32_t>(ctx->x[4]), 24);  // the cell
      ctx->x[0] = 0;
      if (c.null) return;
      JniObject* a = jni_int_array_new(c.elements);
      auto* e = static_cast<int32_t*>(a->data);
      if (c.elements > 0) e[0] = c.advance;
      if (c.elements > 1) e[1] = c.side;
      // Pixel (x, y) of the image: coverage 1 + x + y.
      for (int32_t i = 2; i < c.elements; ++i) {
        const int32_t y = (i - 2) / c.side, x = (i - 2) % c.side;
        e[i] = static_cast<int32_t>(static_cast<uint32_t>(1 + x + y) << 24);
      }
      ctx->x[0] = guest_addr(a);
    });
    const uint64_t g = make_glyph('B', 16);
    ASSERT_NE(g, 0u);
    EXPECT_EQ(guest_ptr<KelFontGlyph>(g)->width, c.width);
    EXPECT_EQ(guest_ptr<KelFontGlyph>(g)->height, c.height);
    // Record 199 is cell 199: column 10, row 9.
    ASSERT_EQ(guest_ptr<KelFontGlyph>(g)->index, 199);
    const int32_t tx = 10 * 24, ty = 9 * 24;
    for (int32_t y = 0; y < 256; ++y)
      for (int32_t x = 0; x < 512; ++x) {
        const int32_t cx = x - tx, cy = y - ty;
        bool lit = cx >= 0 && cx < c.columns && cy >= 0 && cy < c.rows;
        if (lit && c.elements < 2 + c.side * c.side) lit = 2 + cy * c.side + cx < c.elements;
        ASSERT_EQ(atlas_at(x, y), lit ? 1 + cx + cy : 0) << x << "," << y;
      }
  }
}

TEST_F(FontAtlasTest, LookupsQueueEachCodeAndSizeOnce) {
  create(1.0f, 24);
  set_size(16);
  EXPECT_EQ(lookup('x'), 0u);
  set_size(20);
  EXPECT_EQ(lookup('x'), 0u);
  set_size(16);
  EXPECT_EQ(lookup('x'), 0u);
  ASSERT_EQ(f().pending_count, 2);
  EXPECT_EQ(f().pending_codes[0], 'x');
  EXPECT_EQ(f().pending_sizes[0], 16);
  EXPECT_EQ(f().pending_codes[1], 'x');
  EXPECT_EQ(f().pending_sizes[1], 20);
  // The queue holds 200: a new code then is neither found nor queued.
  for (int32_t i = 0; i < 198; ++i) lookup(packed(utf8(0x100 + static_cast<uint32_t>(i))));
  ASSERT_EQ(f().pending_count, 200);
  EXPECT_EQ(lookup('y'), 0u);
  EXPECT_EQ(f().pending_count, 200);
  EXPECT_EQ(f().pending_codes[199], packed(utf8(0x100 + 197)));
  // Rendered in queue order, each at its size; the queue empties. Each is
  // first looked up at the current size: x at 20 is found as x at 16, which
  // the first entry made, and is not made.
  sync(false);
  EXPECT_EQ(f().pending_count, 0);
  EXPECT_EQ(f().upload_pending, 1);
  EXPECT_EQ(record(199).code, 'x');
  EXPECT_EQ(record(199).size, 16);
  EXPECT_EQ(record(198).code, packed(utf8(0x100)));
  EXPECT_EQ(record(1).code, packed(utf8(0x100 + 197)));
  EXPECT_EQ(f().free_glyphs, guest_addr(&record(0)));
  EXPECT_EQ(f().current_size, 16.0f);
}

// The 201st glyph takes the cell of the least recently used one; a glyph
// looked up in between is not the one taken.
TEST_F(FontAtlasTest, TheLeastRecentlyUsedGlyphIsEvicted) {
  create(1.0f, 24);
  set_size(16);
  std::vector<uint64_t> made;
  for (uint32_t i = 0; i < 200; ++i) made.push_back(make_glyph(packed(utf8(0x100 + i)), 16));
  for (uint32_t i = 0; i < 200; ++i) ASSERT_EQ(made[i], guest_addr(&record(199 - static_cast<int32_t>(i))));
  EXPECT_EQ(f().free_glyphs, 0u);
  EXPECT_EQ(f().mru_tail, made[0]);
  EXPECT_EQ(lookup(packed(utf8(0x100))), made[0]);  // now the most recently used
  EXPECT_EQ(f().mru_head, made[0]);
  EXPECT_EQ(f().mru_tail, made[1]);

  const std::string newcomer = utf8(0x4e00);
  const uint64_t g = make_glyph(packed(newcomer), 16);
  EXPECT_EQ(g, made[1]);  // the cell of the second glyph made
  EXPECT_EQ(guest_ptr<KelFontGlyph>(g)->code, packed(newcomer));
  EXPECT_EQ(f().mru_head, g);
  EXPECT_EQ(f().mru_tail, made[2]);
  EXPECT_EQ(guest_ptr<KelFontGlyph>(made[2])->next, 0u);
  EXPECT_EQ(lookup(packed(utf8(0x100))), made[0]);
  EXPECT_EQ(lookup(packed(utf8(0x101))), 0u);  // evicted
  // The whole cell is the newcomer's: nothing of the evicted glyph is left.
  const Rendered want = render(newcomer, 24.0f / 29.0f * 16.0f, 24);
  const int32_t index = guest_ptr<KelFontGlyph>(g)->index;
  const int32_t tx = index % 21 * 24, ty = index / 21 * 24;
  for (int32_t y = 0; y < 24; ++y)
    for (int32_t x = 0; x < 24; ++x)
      ASSERT_EQ(atlas_at(tx + x, ty + y), x < want.side && y < want.side ? want.alpha[y * want.side + x] : 0)
          << x << "," << y;
  // The used list is whole: 200 records from head to tail and back.
  int n = 0;
  uint64_t prev = 0;
  for (uint64_t at = f().mru_head; at != 0; at = guest_ptr<KelFontGlyph>(at)->next, ++n) {
    EXPECT_EQ(guest_ptr<KelFontGlyph>(at)->prev, prev);
    prev = at;
  }
  EXPECT_EQ(n, 200);
  EXPECT_EQ(prev, f().mru_tail);
}

TEST_F(FontAtlasTest, AllocGlyphTakesFreeRecordsDownwardsThenTheTail) {
  create(1.0f, 24);
  record(199).code = 5;
  record(199).size = 16;
  record(199).uploaded = 1;
  EXPECT_EQ(call(KelFont_AllocGlyph, {font_}), guest_addr(&record(199)));
  EXPECT_EQ(record(199).code, 0);
  EXPECT_EQ(record(199).size, 16);  // kept, with the index
  EXPECT_EQ(record(199).uploaded, 0);
  EXPECT_EQ(record(199).next, 0u);
  EXPECT_EQ(call(KelFont_AllocGlyph, {font_}), guest_addr(&record(198)));
  f().free_glyphs = 0;
  EXPECT_EQ(call(KelFont_AllocGlyph, {font_}), 0u);  // none free and none in use
}

TEST_F(FontAtlasTest, HeightCacheKeepsEightSizes) {
  create(1.0f, 24);  // caches the truncated scaled size 19
  JniRecorder jni;
  const float ratio = 24.0f / 29.0f;
  // Sizes are cached by their truncated scaled size (x 24 / 29): 11 (9.10)
  // takes the height asked for 12 (9.93).
  set_size(12);
  set_size(11);
  EXPECT_EQ(jni.count("CallStaticIntMethod getFontHeight"), 1);
  EXPECT_EQ(f().font_height, font_height(ratio * 12.0f));
  const int32_t sizes[] = {10, 16, 19, 22, 26, 30};  // 8, 13, 15, 18, 21, 24
  for (int32_t size : sizes) set_size(size);
  EXPECT_EQ(jni.count("CallStaticIntMethod getFontHeight"), 7);
  for (const KelFontHeightEntry& e : f().height_cache) EXPECT_EQ(e.used, 1);
  jni.clear();
  for (int32_t size : {10, 16, 19, 22, 26, 30, 24, 12}) {
    set_size(size);
    EXPECT_EQ(f().font_height, font_height(ratio * static_cast<float>(size)));
  }
  EXPECT_TRUE(jni.lines().empty());
  // A ninth size is asked for every time it is set.
  set_size(40);
  set_size(40);
  EXPECT_EQ(jni.count("CallStaticIntMethod getFontHeight"), 2);
  EXPECT_EQ(f().font_height, font_height(ratio * 40.0f));
}

TEST_F(FontAtlasTest, SyncRendersAndUploadsWhenAsked) {
  create(1.0f, 24);
  set_size(16);
  lookup('A');
  lookup('B');
  const uint32_t name = f().atlas.texture_name;
  auto gpu_alpha = [&]() {
    const FakeGpu::Tex* t = gpu_.texture_of(*texture_find(name));
    std::vector<uint8_t> a;
    for (size_t i = 3; i < t->texels.size(); i += 4) a.push_back(t->texels[i]);
    return a;
  };
  const std::vector<uint8_t> blank = gpu_alpha();
  trace_gl_calls();
  sync(false);  // renders, no upload
  EXPECT_TRUE(traced_gl_calls().empty());
  EXPECT_EQ(f().pending_count, 0);
  EXPECT_EQ(f().upload_pending, 1);
  const uint64_t a = lookup('A');
  ASSERT_NE(a, 0u);
  EXPECT_EQ(guest_ptr<KelFontGlyph>(a)->uploaded, 0);
  EXPECT_EQ(gpu_alpha(), blank);

  trace_gl_calls();
  sync(true);  // nothing queued, but the atlas changed: the upload
  const std::string n = std::to_string(name);
  char upload[128];
  std::snprintf(upload, sizeof upload, "glTexImage2D(0xde1, 0, 0x1906, 512x256, 0, 0x1906, 0x1401, %p)",
                guest_ptr<void>(f().atlas_pixels));
  EXPECT_EQ(traced_gl_calls(),
            (std::vector<std::string>{"glEnable(0xde1)", "glBindTexture(0xde1, " + n + ")",
                                      "glTexParameteri(0xde1, 0x2801, 9728)", "glTexParameteri(0xde1, 0x2800, 9728)",
                                      "glTexParameteri(0xde1, 0x2802, 33071)", "glTexParameteri(0xde1, 0x2803, 33071)",
                                      upload, "glDisable(0xde1)"}));
  const std::vector<uint8_t> atlas(guest_ptr<uint8_t>(f().atlas_pixels),
                                   guest_ptr<uint8_t>(f().atlas_pixels) + 512 * 256);
  EXPECT_EQ(gpu_alpha(), atlas);
  EXPECT_NE(atlas, blank);
  EXPECT_EQ(guest_ptr<KelFontGlyph>(a)->uploaded, 1);
  EXPECT_EQ(guest_ptr<KelFontGlyph>(lookup('B'))->uploaded, 1);
  EXPECT_EQ(f().upload_pending, 0);
  trace_gl_calls();
  sync(true);  // unchanged: no upload
  EXPECT_TRUE(traced_gl_calls().empty());
  // Queued glyphs and an upload in one call.
  lookup('C');
  sync(true);
  EXPECT_EQ(guest_ptr<KelFontGlyph>(lookup('C'))->uploaded, 1);
  const std::vector<uint8_t> uploaded = gpu_alpha();
  EXPECT_TRUE(std::equal(uploaded.begin(), uploaded.end(), guest_ptr<uint8_t>(f().atlas_pixels)));
}

TEST_F(FontAtlasTest, ResumeRemakesADeletedAtlasTexture) {
  create(1.0f, 24);
  set_size(16);
  prepare("A");
  uint32_t name = f().atlas.texture_name;
  gl("glDeleteTextures", {1, guest_addr(&name)});
  ASSERT_EQ(gl("glIsTexture", {name}) & 0xff, 0u);
  call(KelFont_Resume, {font_});
  const uint32_t now = f().atlas.texture_name;
  ASSERT_NE(now, 0u);
  EXPECT_EQ(gl("glIsTexture", {now}) & 0xff, 1u);
  const TextureRecord* r = texture_find(now);
  ASSERT_NE(r, nullptr);
  const FakeGpu::Tex* t = gpu_.texture_of(*r);
  ASSERT_NE(t, nullptr);
  for (int32_t i = 0; i < 512 * 256; ++i)
    ASSERT_EQ(t->texels[static_cast<size_t>(i) * 4 + 3], guest_ptr<uint8_t>(f().atlas_pixels)[i]) << i;
  EXPECT_EQ(guest_ptr<KelFontGlyph>(lookup('A'))->uploaded, 1);  // the glyphs stay

  // A font without a GL name has nothing to resume.
  call(KelFont_Release, {font_});
  trace_gl_calls();
  call(KelFont_Resume, {font_});
  EXPECT_TRUE(traced_gl_calls().empty());
}

TEST_F(FontAtlasTest, ClearGlyphCacheForgetsGlyphsAndQueue) {
  create(1.0f, 24);
  set_size(16);
  prepare("AB");
  lookup('C');
  const std::vector<uint8_t> atlas(guest_ptr<uint8_t>(f().atlas_pixels),
                                   guest_ptr<uint8_t>(f().atlas_pixels) + 512 * 256);
  call(KelFont_ClearGlyphCache, {font_});
  EXPECT_EQ(f().mru_head, 0u);
  EXPECT_EQ(f().mru_tail, 0u);
  EXPECT_EQ(f().pending_count, 0);
  EXPECT_EQ(f().pending_codes[0], 0);
  EXPECT_EQ(f().upload_pending, 0);
  EXPECT_EQ(f().free_glyphs, guest_addr(&record(199)));
  for (int32_t i = 0; i < kFontSlots; ++i) {
    EXPECT_EQ(record(i).code, 0);
    EXPECT_EQ(record(i).width, 0);
    EXPECT_EQ(record(i).index, i);
    EXPECT_EQ(record(i).next, i == 0 ? 0u : guest_addr(&record(i - 1)));
  }
  EXPECT_TRUE(std::equal(atlas.begin(), atlas.end(), guest_ptr<uint8_t>(f().atlas_pixels)));
  EXPECT_EQ(lookup('A'), 0u);
}

TEST_F(FontAtlasTest, CheckStringGlyphEnableQueuesOrRendersTheText) {
  create(1.0f, 24);
  set_size(16);
  auto check = [&](const std::string& s, int32_t length, bool now) {
    return call(KelFont_CheckStringGlyphEnable, {font_, text(s), static_cast<uint32_t>(length), now ? 1u : 0u}) & 0xff;
  };
  EXPECT_EQ(check("ABC", 2, false), 0u);  // two bytes: A and B
  EXPECT_EQ(f().pending_count, 2);
  EXPECT_EQ(check("ABC", 3, true), 1u);
  EXPECT_EQ(f().pending_count, 0);
  EXPECT_EQ(f().upload_pending, 1);
  EXPECT_NE(lookup('C'), 0u);
  JniRecorder jni;
  EXPECT_EQ(check("CAB", 3, false), 1u);  // all there: no Java call
  EXPECT_TRUE(jni.lines().empty());
  // The walk ends at an end mark and at a six-byte character (code -1).
  EXPECT_EQ(check("D\xff"
                  "E",
                  3, false),
            0u);
  EXPECT_EQ(check("F\xfc\x80\x80\x80\x80\x80"
                  "G",
                  8, false),
            0u);
  ASSERT_EQ(f().pending_count, 2);
  EXPECT_EQ(f().pending_codes[0], 'D');
  EXPECT_EQ(f().pending_codes[1], 'F');
  EXPECT_EQ(check("", 0, false), 1u);
  EXPECT_EQ(call(KelFont_CheckStringGlyphEnable, {font_, 0, 5, 0}) & 0xff, 1u);
}

TEST_F(FontAtlasTest, CharWidthAndLanguageType) {
  create(1.0f, 24);
  set_size(16);
  EXPECT_EQ(static_cast<int32_t>(call(KelFont_GetCharWidth, {font_, 'W'})), 0);  // absent: queued
  sync(false);
  EXPECT_EQ(static_cast<int32_t>(call(KelFont_GetCharWidth, {font_, 'W'})),
            guest_ptr<KelFontGlyph>(lookup('W'))->width);
  EXPECT_GT(guest_ptr<KelFontGlyph>(lookup('W'))->width, 0);
  EXPECT_EQ(static_cast<int32_t>(call(KelFont_SetLanguageType, {font_, 2})), 2);
  EXPECT_EQ(f().language_type, 2);
}

// A scaled size below 1 leaves the font empty; such a font makes no glyphs,
// so its texts stop at once, and it uploads nothing.
TEST_F(FontAtlasTest, AnEmptyFontMakesNoGlyphs) {
  JniRecorder jni;
  create(0.01f, 24);
  EXPECT_TRUE(jni.lines().empty());
  EXPECT_EQ(f().glyphs, 0u);
  EXPECT_EQ(f().atlas_pixels, 0u);
  EXPECT_EQ(f().cell_size, 0.0f);
  EXPECT_EQ(call(KelFont_CheckStringGlyphEnable, {font_, text("ab"), 2, 1}) & 0xff, 1u);
  EXPECT_EQ(f().pending_count, 0);
  EXPECT_EQ(make_glyph('a', 16), 0u);
  trace_gl_calls();
  sync(true);
  EXPECT_TRUE(traced_gl_calls().empty());
  EXPECT_EQ(jni.count("CallStaticObjectMethod"), 0);
  call(KelFont_ClearGlyphCache, {font_});
  EXPECT_EQ(f().glyphs, 0u);
}

TEST_F(FontAtlasTest, ReleaseFreesTheAtlasAndEmptiesTheFont) {
  create(1.0f, 24);
  set_size(16);
  prepare("A");
  const uint32_t name = f().atlas.texture_name;
  call(KelFont_Release, {font_});
  EXPECT_EQ(gl("glIsTexture", {name}) & 0xff, 0u);
  EXPECT_EQ(f().glyphs, 0u);
  EXPECT_EQ(f().atlas_pixels, 0u);
  EXPECT_EQ(f().glyph_buffer, 0u);
  EXPECT_EQ(f().atlas.texture_name, 0u);
  EXPECT_EQ(f().cell_size, 0.0f);
  EXPECT_EQ(f().pixel_ratio, 1.0f);
  EXPECT_EQ(f().current_size, 16.0f);  // not Init's
  call(KelFont_Release, {font_});      // again: nothing left to free
}

}  // namespace

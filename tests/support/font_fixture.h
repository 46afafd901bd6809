// The engine's font tests: a KelFont in game memory (constructed, released
// and deleted as the game does) on the engine fixture's real Java side (its
// main face DejaVu Sans, standing in, in a font folder of the test's own) and
// renderer; the font's JNI calls are recorded by support/jni_recorder.h.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "game/engine/platform/cxx_runtime.guest.h"
#include "game/engine/text/font.guest.h"
#include "game/engine/text/font.h"
#include "host/fonts.h"
#include "runtime/jni.h"
#include "support/engine_fixture.h"
#include "support/jni_recorder.h"
#include "support/stand_in_fonts.h"

class FontTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    stand_in_fonts_make(root_ / "fonts");
    font_ = call(operator_new, {sizeof(KelFont)});
    call(KelFont_ctor, {font_});
    f().language_type = 1;
  }
  void TearDown() override {
    call(KelFont_dtor, {font_});
    call(operator_delete, {font_});
    stand_in_fonts_drop();
    EngineTest::TearDown();
  }

  KelFont& f() { return *guest_ptr<KelFont>(font_); }
  KelFontGlyph& record(int32_t i) { return guest_ptr<KelFontGlyph>(f().glyphs)[i]; }
  int32_t index_of(uint64_t glyph) const {
    return static_cast<int32_t>((glyph - guest_ptr<KelFont>(font_)->glyphs) / sizeof(KelFontGlyph));
  }
  // Create(size) at a display scale.
  void create(float scale, int32_t size) {
    f().display_scale = scale;
    call(KelFont_Create, {font_, static_cast<uint32_t>(size)});
  }
  void set_size(int32_t size) { call(KelFont_SetSize, {font_, static_cast<uint32_t>(size), 0}); }
  uint64_t lookup(int32_t code) { return call(KelFont_GetUniCharGlyph, {font_, static_cast<uint32_t>(code)}); }
  uint64_t make_glyph(int32_t code, int32_t size) {
    return call(KelFont_CreateUniCharGlyph, {font_, static_cast<uint32_t>(code), static_cast<uint32_t>(size)});
  }
  void sync(bool upload) { call(KelFont_Sync, {font_, upload ? 1u : 0u}); }
  // The glyphs of a text rendered and uploaded, so that it is drawn.
  void prepare(const std::string& s) {
    call(KelFont_CheckStringGlyphEnable, {font_, text(s), static_cast<uint32_t>(s.size()), 1});
    sync(true);
  }
  // The atlas pixel (x, y).
  uint8_t atlas_at(int32_t x, int32_t y) {
    return guest_ptr<uint8_t>(f().atlas_pixels)[static_cast<int64_t>(y) * f().atlas_width + x];
  }

  uint64_t font_ = 0;
};

// The engine's font tests: a KelFont in game memory (constructed, released
// and deleted as the game does) on the engine fixture's real Java side (its
// main face DejaVu Sans, standing in, in a font folder of the test's own) and
// renderer, and a recorder of the font's JNI calls, which sits in the JNI
// function table in front of the real functions.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "game/engine/platform/cxx_runtime.guest.h"
#include "game/engine/text/font.guest.h"
#include "game/engine/text/font.h"
#include "host/fonts.h"
#include "runtime/jni.h"
#include "support/engine_fixture.h"
#include "support/stand_in_fonts.h"

// Records the calls of a few JNI functions, one line each:
//   "GetStaticMethodID drawFont (Ljava/lang/String;IF)[I"
//   "CallStaticIntMethod getFontHeight 19.862068"     (the double in d0)
//   "CallStaticObjectMethod drawFont A 24 13.241379"  (string, int, double)
//   "NewStringUTF A", "GetArrayLength", "GetIntArrayElements", "ReleaseIntArrayElements"
// A drawFont answer may be replaced (answer_draw_font): the Java side at the
// edge, for answers the host never gives.
class JniRecorder {
 public:
  JniRecorder() {
    current() = this;
    table_ = guest_ptr<uint64_t>(guest_read<uint64_t>(jni_env()));
    hook<113>("GetStaticMethodID");
    hook<114>("CallStaticObjectMethod");
    hook<129>("CallStaticIntMethod");
    hook<167>("NewStringUTF");
    hook<171>("GetArrayLength");
    hook<187>("GetIntArrayElements");
    hook<195>("ReleaseIntArrayElements");
  }
  ~JniRecorder() {
    for (auto& [slot, original] : saved_) table_[slot] = original;
    current() = nullptr;
  }
  JniRecorder(const JniRecorder&) = delete;
  JniRecorder& operator=(const JniRecorder&) = delete;

  std::vector<std::string> lines;
  // Given (text, cell, size): the int array to answer instead (a JniObject*
  // as a guest address, 0 for null).
  std::function<uint64_t(const std::string&, int32_t, double)> answer_draw_font;

  int count(const std::string& prefix) const {
    int n = 0;
    for (const std::string& l : lines) n += l.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
  }

 private:
  static JniRecorder*& current() {
    static JniRecorder* r = nullptr;
    return r;
  }
  static const char* text_of(uint64_t object) {
    const auto* o = guest_ptr<const JniObject>(object);
    return o != nullptr && o->text != nullptr ? o->text : "(null)";
  }
  template <int Slot>
  static void record(GuestContext* ctx, uint64_t) {
    JniRecorder* r = current();
    const double d0 = guest_double(ctx, 0);
    char number[64];
    std::snprintf(number, sizeof number, "%f", d0);
    std::string line;
    switch (Slot) {
      case 113:
        line = std::string("GetStaticMethodID ") + guest_ptr<const char>(ctx->x[2]) + " " +
               guest_ptr<const char>(ctx->x[3]);
        break;
      case 114:
        line = std::string("CallStaticObjectMethod ") + text_of(ctx->x[2]) + " " + text_of(ctx->x[3]) + " " +
               std::to_string(static_cast<int32_t>(ctx->x[4])) + " " + number;
        break;
      case 129:
        line = std::string("CallStaticIntMethod ") + text_of(ctx->x[2]) + " " + number;
        break;
      case 167:
        line = std::string("NewStringUTF ") + guest_ptr<const char>(ctx->x[1]);
        break;
      default:
        line = r->names_[Slot];
        break;
    }
    r->lines.emplace_back(line);
    if (Slot == 114 && r->answer_draw_font && std::string(text_of(ctx->x[2])) == "drawFont") {
      ctx->x[0] = r->answer_draw_font(text_of(ctx->x[3]), static_cast<int32_t>(ctx->x[4]), d0);
      return;
    }
    guest_call_indirect(ctx, r->saved_[Slot]);
  }
  template <int Slot>
  void hook(const char* name) {
    names_[Slot] = name;
    saved_[Slot] = table_[Slot];
    table_[Slot] = guest_thunk_for(&record<Slot>, name);
  }

  uint64_t* table_;
  std::map<int, uint64_t> saved_;
  std::map<int, std::string> names_;
};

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

// A font of the benchmarks: a KelFont created at size 24 and set to 16 on a
// stand-in rasteriser, with the JNI globals the font reaches the Java side
// through; released again with bench_font_release.
#pragma once

#include <cstdint>

#include "game/engine/platform/cxx_runtime.guest.h"
#include "game/engine/platform/platform_provider.h"
#include "game/engine/text/font.guest.h"
#include "game/engine/text/font.h"
#include "runtime/java_methods.h"
#include "runtime/jni.h"

// call(fn, {args}) runs a translated function and gives x0.
template <typename Call>
uint64_t bench_font_create(Call&& call, const JavaFontRasteriser* rasteriser, uint8_t shadow) {
  java_font_rasteriser_set(rasteriser);
  jni_env_build();
  engine_jni_globals_set(jni_env(), guest_addr(jni_activity()));
  const uint64_t font = call(operator_new, {sizeof(KelFont)});
  call(KelFont_ctor, {font});
  guest_ptr<KelFont>(font)->display_scale = 1.0f;
  call(KelFont_Create, {font, 24});
  guest_ptr<KelFont>(font)->shadow = shadow;
  guest_ptr<KelFont>(font)->language_type = 1;
  call(KelFont_SetSize, {font, 16, 0});
  return font;
}
template <typename Call>
void bench_font_release(Call&& call, uint64_t font) {
  call(KelFont_dtor, {font});
  call(operator_delete, {font});
  engine_jni_globals_set(0, 0);
  jni_reset_for_tests();
}

// The static Java methods of the game's activity, answered by the host.
#pragma once

#include <cstdint>

#include "runtime/java_state.h"

struct GuestContext;
struct JniObject;

// The thirty CallStatic*Method slots: mode 0 arguments in registers from x3
// and v0 (then the stack), 1 a guest va_list in x3, 2 a jvalue array in x3.
void java_call_static(GuestContext* ctx, int mode);

// The arguments of a static call, one 8-byte value per parameter of the
// signature (at most 17): D and F as the bits of a double, the rest as
// 64-bit integers.
struct JavaCallArgs {
  uint64_t value[17];
  int count;
};
void java_call_args(GuestContext* ctx, int mode, const char* signature, JavaCallArgs* out);

// The host's font rasteriser (host/fonts.h), installed at start-up:
// getFontHeight and drawFont answer through it, and stop the program while
// none is installed. The record must outlive its use.
struct JavaFontRasteriser {
  int (*height)(float size);
  int (*draw_text)(const char* text, int64_t length, float size, int limit, uint32_t* out, int64_t out_count);
};
void java_font_rasteriser_set(const JavaFontRasteriser* rasteriser);

// createEditText with a string object (null or another kind: no text).
void java_create_edit_text(const JniObject* text, int n);
JniObject* java_load_asset(int64_t offset, int64_t length);
JniObject* java_load_texture(const JniObject* png);
JniObject* java_load_file(const char* path);

// The raw resources by index (0 the walking animation, 1 and 2 its images).
constexpr int kJavaRawResources = 3;
extern const char* const java_raw_resource_names[kJavaRawResources];

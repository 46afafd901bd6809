// Byte buffers, the read cursor and string utilities: numbers and short
// strings at an offset of a data blob (mostly big-endian), a global read
// cursor over one blob, string copies, colour blends on packed colours, one
// textured quad drawn straight through OpenGL ES, a Java boolean query and
// the JNI environment.
//
// Choices made here: ReadBuffString2 with a negative
// length field returns an empty string and moves past the length field only;
// the colour blends limit every channel to 0 .. 255, and so does
// ScaleColorBrightness (HSBColor leaves a brightened grey above 255).
#include <bit>
#include <cstring>

#include "game/engine/platform/buffers.guest.h"
#include "game/engine/platform/jni_calls.h"
#include "game/engine/platform/libc_calls.h"
#include "game/engine/platform/memory_list_calls.h"
#include "game/engine/platform/memory_lists.guest.h"
#include "game/engine/platform/platform_provider.h"
#include "game/engine/platform/platform_state.h"
#include "game/engine/platform/utility.guest.h"
#include "game/math/colours.guest.h"
#include "game/math/math_types.h"
#include "render/gl_enums.h"
#include "render/gles_entry.guest.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"

using namespace engine;

namespace {

// The byte at buf + off (off sign-extended).
uint32_t byte_at(uint64_t buf, int32_t off) { return guest_read<uint8_t>(buf + static_cast<int64_t>(off)); }
uint32_t big32(uint64_t p) {
  return uint32_t{guest_read<uint8_t>(p)} << 24 | uint32_t{guest_read<uint8_t>(p + 1)} << 16 |
         uint32_t{guest_read<uint8_t>(p + 2)} << 8 | guest_read<uint8_t>(p + 3);
}
uint32_t little32(uint64_t p) {
  return uint32_t{guest_read<uint8_t>(p + 3)} << 24 | uint32_t{guest_read<uint8_t>(p + 2)} << 16 |
         uint32_t{guest_read<uint8_t>(p + 1)} << 8 | guest_read<uint8_t>(p);
}

PlatformState& state() { return platform_state(); }
uint64_t cursor() { return state().cursor_buffer + static_cast<int64_t>(state().cursor_position); }
void advance(int32_t n) { state().cursor_position = arm::add(state().cursor_position, n); }

// A cursor number reader: `bytes` bytes at the cursor through `read`; 0 and
// no move without a buffer.
template <typename Read>
void read_cursor(GuestContext* ctx, int32_t bytes, Read read) {
  if (state().cursor_buffer == 0) {
    guest_return_word(ctx, 0);
    return;
  }
  const uint32_t value = read(cursor());
  advance(bytes);
  guest_return_word(ctx, value);
}
template <typename Read>
void read_cursor_float(GuestContext* ctx, Read read) {
  if (state().cursor_buffer == 0) {
    guest_return_float(ctx, 0.0f);
    return;
  }
  const uint32_t value = read(cursor());
  advance(4);
  guest_return_float(ctx, std::bit_cast<float>(value));
}

// Channel k (0 red .. 3 alpha) of 0xRRGGBBAA.
int32_t channel(uint32_t c, int k) { return static_cast<int32_t>((c >> (24 - 8 * k)) & 0xff); }
uint32_t limit_channel(float v) {
  const int32_t i = arm::f2i(v);  // toward zero; 0 for a NaN
  return static_cast<uint32_t>(i < 0 ? 0 : i > 255 ? 255 : i);
}
uint32_t pack(const uint32_t (&ch)[4]) { return ch[0] << 24 | ch[1] << 16 | ch[2] << 8 | ch[3]; }

}  // namespace

// ---- Reading at an offset ---------------------------------------------------------

GUEST_NAMED(GetBuffToByte, "GetBuffToByte(char*, int)") {
  guest_return_word(ctx, byte_at(guest_pointer(ctx, 0), guest_int(ctx, 1)));
}

// (signed) buf[off] x 256 + buf[off + 1].
GUEST_NAMED(GetBuffToWord, "GetBuffToWord(char*, int)") {
  const uint64_t buf = guest_pointer(ctx, 0);
  const int32_t off = guest_int(ctx, 1);
  const int32_t high = static_cast<int8_t>(byte_at(buf, off));
  guest_return_word(ctx, static_cast<uint32_t>(high * 256 + static_cast<int32_t>(byte_at(buf, arm::add(off, 1)))));
}

GUEST_NAMED(GetBuffToWordLittle, "GetBuffToWordLittle(char*, int)") {
  const uint64_t buf = guest_pointer(ctx, 0);
  const int32_t off = guest_int(ctx, 1);
  const int32_t high = static_cast<int8_t>(byte_at(buf, arm::add(off, 1)));
  guest_return_word(ctx, static_cast<uint32_t>(high * 256 + static_cast<int32_t>(byte_at(buf, off))));
}

GUEST_NAMED(GetBuffToLong, "GetBuffToLong(char*, int)") {
  guest_return_word(ctx, big32(guest_pointer(ctx, 0) + static_cast<int64_t>(guest_int(ctx, 1))));
}

GUEST_NAMED(GetBuffToLongLittle, "GetBuffToLongLittle(char*, int)") {
  guest_return_word(ctx, little32(guest_pointer(ctx, 0) + static_cast<int64_t>(guest_int(ctx, 1))));
}

GUEST_NAMED(GetBuffToFloat, "GetBuffToFloat(char*, int)") {
  guest_return_float(ctx, std::bit_cast<float>(big32(guest_pointer(ctx, 0) + static_cast<int64_t>(guest_int(ctx, 1)))));
}

// The length byte at buf[off] and the text after it, as a new copy.
GUEST_NAMED(GetBuffToString, "GetBuffToString(char*, int)") {
  GuestFrame frame(ctx, kPlace, 32);
  const uint64_t at = guest_pointer(ctx, 0) + static_cast<int64_t>(guest_int(ctx, 1));
  guest_return_pointer(ctx, call_text_copy(frame, ctx, at + 1, guest_read<uint8_t>(at)));
}

// ---- Writing at an offset ----------------------------------------------------------

GUEST_NAMED(SetWordToBuff, "SetWordToBuff(int, char*, int)") {
  const uint32_t v = guest_uint(ctx, 0);
  const uint64_t at = guest_pointer(ctx, 1) + static_cast<int64_t>(guest_int(ctx, 2));
  guest_write<uint8_t>(at, static_cast<uint8_t>(v >> 8));
  guest_write<uint8_t>(at + 1, static_cast<uint8_t>(v));
}

GUEST_NAMED(SetInt24ToBuff, "SetInt24ToBuff(int, char*, int)") {
  const uint32_t v = guest_uint(ctx, 0);
  const uint64_t at = guest_pointer(ctx, 1) + static_cast<int64_t>(guest_int(ctx, 2));
  guest_write<uint8_t>(at, static_cast<uint8_t>(v >> 16));
  guest_write<uint8_t>(at + 1, static_cast<uint8_t>(v >> 8));
  guest_write<uint8_t>(at + 2, static_cast<uint8_t>(v));
}

GUEST_NAMED(SetLongToBuff, "SetLongToBuff(int, char*, int)") {
  const uint32_t v = guest_uint(ctx, 0);
  const uint64_t at = guest_pointer(ctx, 1) + static_cast<int64_t>(guest_int(ctx, 2));
  for (int i = 0; i < 4; ++i) guest_write<uint8_t>(at + i, static_cast<uint8_t>(v >> (24 - 8 * i)));
}

// The length modulo 256, then the text without its terminator.
GUEST_NAMED(SetStringToBuff, "SetStringToBuff(char const*, char*, int)") {
  GuestFrame frame(ctx, kPlace, 32);
  const uint64_t text = guest_pointer(ctx, 0);
  const uint64_t at = guest_pointer(ctx, 1) + static_cast<int64_t>(guest_int(ctx, 2));
  const uint64_t n = call_strlen(frame, ctx, text);
  guest_write<uint8_t>(at, static_cast<uint8_t>(n));
  if (n > 0) call_memcpy(frame, ctx, at + 1, text, n);
}

// ---- The read cursor -------------------------------------------------------------------

GUEST_NAMED(SetReadBuff, "SetReadBuff(char*, int)") {
  state().cursor_buffer = guest_pointer(ctx, 0);
  state().cursor_position = guest_int(ctx, 1);
  guest_return_word(ctx, static_cast<uint32_t>(state().cursor_position));
}

GUEST_NAMED(ClearReadBuff, "ClearReadBuff()") {
  state().cursor_buffer = 0;
  state().cursor_position = -1;
  guest_return_word(ctx, static_cast<uint32_t>(-1));
}

GUEST_NAMED(GetReadBuffPosition, "GetReadBuffPosition()") {
  guest_return_word(ctx, static_cast<uint32_t>(state().cursor_position));
}

GUEST_NAMED(GetReadBuffPointer, "GetReadBuffPointer()") { guest_return_pointer(ctx, cursor()); }

GUEST_NAMED(SkipReadBuff, "SkipReadBuff(int)") {
  if (state().cursor_buffer != 0) advance(guest_int(ctx, 0));
}

GUEST_NAMED(ReadBuffByte, "ReadBuffByte()") {
  read_cursor(ctx, 1, [](uint64_t p) { return uint32_t{guest_read<uint8_t>(p)}; });
}

GUEST_NAMED(ReadBuffChar, "ReadBuffChar()") {
  read_cursor(ctx, 1, [](uint64_t p) { return uint32_t{guest_read<uint8_t>(p)}; });
}

GUEST_NAMED(ReadBuffShort, "ReadBuffShort()") {
  read_cursor(ctx, 2, [](uint64_t p) { return uint32_t{guest_read<uint8_t>(p + 1)} << 8 | guest_read<uint8_t>(p); });
}

GUEST_NAMED(ReadBuffShortBig, "ReadBuffShortBig()") {
  read_cursor(ctx, 2, [](uint64_t p) { return uint32_t{guest_read<uint8_t>(p)} << 8 | guest_read<uint8_t>(p + 1); });
}

GUEST_NAMED(ReadBuffInt, "ReadBuffInt()") { read_cursor(ctx, 4, little32); }

GUEST_NAMED(ReadBuffIntBig, "ReadBuffIntBig()") { read_cursor(ctx, 4, big32); }

GUEST_NAMED(ReadBuffFloat, "ReadBuffFloat()") { read_cursor_float(ctx, little32); }

GUEST_NAMED(ReadBuffFloatBig, "ReadBuffFloatBig()") { read_cursor_float(ctx, big32); }

// A length-byte string: a new copy; the cursor moves past it.
GUEST_NAMED(ReadBuffString, "ReadBuffString()") {
  GuestFrame frame(ctx, kPlace, 32);
  const uint64_t at = cursor();
  const int32_t n = guest_read<uint8_t>(at);
  const uint64_t copy = call_text_copy(frame, ctx, at + 1, n);
  advance(n + 1);
  guest_return_pointer(ctx, copy);
}

// As ReadBuffString, then copied again by ChangeFormatCStringToUTF8NS; the
// first copy is freed.
GUEST_NAMED(ReadBuffStringUTF8, "ReadBuffStringUTF8()") {
  GuestFrame frame(ctx, kPlace, 32);
  frame.call(ReadBuffString);
  const uint64_t first = guest_pointer(ctx, 0);
  frame.call(ChangeFormatCStringToUTF8NS);
  const uint64_t second = guest_pointer(ctx, 0);
  guest_set_pointer(ctx, 0, first);
  frame.call(FREE_);
  guest_return_pointer(ctx, second);
}

GUEST_NAMED(SkipBuffString, "SkipBuffString()") {
  advance(static_cast<int32_t>(guest_read<uint8_t>(cursor())) + 1);
  guest_return_word(ctx, static_cast<uint32_t>(state().cursor_position));
}

// A string with a signed big-endian 16-bit length: a new copy; the cursor
// moves past it. A negative length gives an empty string.
GUEST_NAMED(ReadBuffString2, "ReadBuffString2()") {
  GuestFrame frame(ctx, kPlace, 32);
  const uint64_t at = cursor();
  const int32_t length =
      static_cast<int16_t>(static_cast<uint16_t>(guest_read<uint8_t>(at) << 8 | guest_read<uint8_t>(at + 1)));
  const int32_t n = length > 0 ? length : 0;
  const uint64_t copy = call_text_copy(frame, ctx, at + 2, n);
  advance(2 + n);
  guest_return_pointer(ctx, copy);
}

// ---- Strings and numbers ------------------------------------------------------------------

GUEST_NAMED(CopyString, "CopyString(char const*)") {
  GuestFrame frame(ctx, kPlace, 32);
  const uint64_t text = guest_pointer(ctx, 0);
  const uint64_t n = call_strlen(frame, ctx, text) + 1;
  guest_set_word(ctx, 0, static_cast<uint32_t>(n));
  frame.call(MALLOC_);
  const uint64_t copy = guest_pointer(ctx, 0);
  call_strcpy(frame, ctx, copy, text);
  guest_return_pointer(ctx, copy);
}

// The decimal digits at the start: no sign, no blanks, wrapping in 32 bits.
GUEST_NAMED(ATOI, "ATOI(char const*)") {
  uint64_t p = guest_pointer(ctx, 0);
  int32_t value = 0;
  if (p != 0) {
    for (uint8_t c; (c = guest_read<uint8_t>(p)) >= '0' && c <= '9'; ++p)
      value = arm::add(arm::mul(value, 10), static_cast<int32_t>(c - '0'));
  }
  guest_return_word(ctx, static_cast<uint32_t>(value));
}

// ---- Colours, drawing and Java ----------------------------------------------------------------

// Per channel c1 + (c2 - c1) x t, one fused multiply-add.
GUEST_NAMED(LerpColor, "LerpColor(unsigned int, unsigned int, float)") {
  const uint32_t c1 = guest_uint(ctx, 0), c2 = guest_uint(ctx, 1);
  const float t = guest_float(ctx, 0);
  uint32_t ch[4];
  for (int k = 0; k < 4; ++k) {
    const float a = static_cast<float>(channel(c1, k)), b = static_cast<float>(channel(c2, k));
    ch[k] = limit_channel(std::fmaf(b - a, t, a));
  }
  guest_return_word(ctx, pack(ch));
}

// w = max(0, 1 - t - s) / (1 - s); per channel c1 x w + c2 x t, two products.
GUEST_NAMED(CrossFadeColor, "CrossFadeColor(unsigned int, unsigned int, float, float)") {
  const uint32_t c1 = guest_uint(ctx, 0), c2 = guest_uint(ctx, 1);
  const float t = guest_float(ctx, 0), s = guest_float(ctx, 1);
  const float rest = (1.0f - t) - s;
  const float w = (rest > 0.0f ? rest : 0.0f) / (1.0f - s);
  uint32_t ch[4];
  for (int k = 0; k < 4; ++k) {
    const float a = static_cast<float>(channel(c1, k)) * w;
    const float b = static_cast<float>(channel(c2, k)) * t;
    ch[k] = limit_channel(a + b);
  }
  guest_return_word(ctx, pack(ch));
}

// Red, green and blue through HSBColor with the brightness scaled; alpha kept.
GUEST_NAMED(ScaleColorBrightness, "ScaleColorBrightness(unsigned int, float)") {
  GuestFrame frame(ctx, kPlace, 48);
  const uint32_t c = guest_uint(ctx, 0);
  const float k = guest_float(ctx, 0);
  const uint64_t hsb = frame.local(0);
  guest_set_pointer(ctx, 0, hsb);
  for (int i = 0; i < 3; ++i) guest_set_word(ctx, 1 + i, static_cast<uint32_t>(channel(c, i)));
  frame.call(HSBColor_SetRGBColor);
  guest_write<float>(hsb + offsetof(HSBColor, brightness), guest_read<float>(hsb + offsetof(HSBColor, brightness)) * k);
  guest_set_pointer(ctx, 0, hsb);
  frame.call(HSBColor_BuildRGBColor);
  const HSBColor out = guest_read<HSBColor>(hsb);
  auto limit = [](int32_t v) { return static_cast<uint32_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
  const uint32_t ch[4] = {limit(out.r), limit(out.g), limit(out.b), static_cast<uint32_t>(channel(c, 3))};
  guest_return_word(ctx, pack(ch));
}

// One textured, coloured quad from static arrays, through OpenGL ES; the
// vertex array stays enabled afterwards.
GUEST_NAMED(DrawTextureQuad,
            "DrawTextureQuad(int, unsigned int, float, float, float, float, float, float, float, float)") {
  GuestFrame frame(ctx, kPlace, 32);
  const uint32_t texture = guest_uint(ctx, 0), colour = guest_uint(ctx, 1);
  float f[8];
  for (int i = 0; i < 8; ++i) f[i] = guest_float(ctx, i);
  const float left = f[0], top = f[1], right = f[2], bottom = f[3];
  PlatformState& s = state();
  const float vertices[12] = {left, top, 0, right, top, 0, left, bottom, 0, right, bottom, 0};
  const float tex[8] = {f[4], f[5], f[6], f[5], f[4], f[7], f[6], f[7]};
  std::memcpy(s.quad_vertices, vertices, sizeof vertices);
  std::memcpy(s.quad_tex_coords, tex, sizeof tex);
  for (int v = 0; v < 4; ++v)
    for (int k = 0; k < 4; ++k) s.quad_colours[4 * v + k] = static_cast<uint8_t>(channel(colour, k));

  auto gl = [&](GuestFn fn, std::initializer_list<uint64_t> args) {
    int n = 0;
    for (uint64_t a : args) guest_set_pointer(ctx, n++, a);
    frame.call(fn);
  };
  gl(glEnable, {gl::TEXTURE_2D});
  gl(glBindTexture, {gl::TEXTURE_2D, texture});
  gl(glVertexPointer, {3, gl::FLOAT, 0, guest_addr(s.quad_vertices)});
  gl(glEnableClientState, {gl::VERTEX_ARRAY});
  gl(glColorPointer, {4, gl::UNSIGNED_BYTE, 0, guest_addr(s.quad_colours)});
  gl(glEnableClientState, {gl::COLOR_ARRAY});
  gl(glTexCoordPointer, {2, gl::FLOAT, 0, guest_addr(s.quad_tex_coords)});
  gl(glEnableClientState, {gl::TEXTURE_COORD_ARRAY});
  gl(glDrawArrays, {gl::TRIANGLE_STRIP, 0, 4});
  gl(glDisableClientState, {gl::TEXTURE_COORD_ARRAY});
  gl(glDisableClientState, {gl::COLOR_ARRAY});
  gl(glDisable, {gl::TEXTURE_2D});
}

// A static Java method without arguments returning boolean, named by a
// constant of the game's data.
GUEST_NAMED(QueryJavaFlag, "QueryJavaFlag()") {
  GuestFrame frame(ctx, kPlace, 32);
  const uint64_t answer = jni_call_static(frame, ctx, platform_role(PlatformRole::kQueryJavaFlagMethod),
                                          platform_role(PlatformRole::kBooleanSignature), kJniCallStaticBooleanMethod);
  guest_return_bool(ctx, (answer & 0xff) != 0);
}

GUEST_NAMED(GetJNIEnv, "GetJNIEnv()") { guest_return_pointer(ctx, engine_jni_env()); }

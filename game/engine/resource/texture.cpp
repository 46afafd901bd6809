// The image formats (PNG, IN and ICP) and KelTexture. Encoded images are
// decoded by the Java side's loadTexture; an ICP image's decoded pixels carry
// a palette and colour indices, uploaded as a paletted texture.
//
// Safe forms (the images are the player's files): a decoded image whose sizes
// are not positive, an answer shorter than 2 + width x height elements, or a
// texture size whose byte count does not fit an int fails the decoding; an
// ICP channel map naming 3 to 127 is refused (each channel's number is where
// its byte goes in the three-byte group; a channel no entry names gives 0);
// an IN or ICP buffer shorter than its header, an ICP header whose sizes are
// not positive and one whose upload (texture width x height + 1,024 bytes
// from stream byte 4) does not lie inside the decoded stream are refused.
// The operations that treat the pixel copy as RGBA texture-size rows
// (SetImage2D, Flush, CopyTexture, CopyImage) leave a texture without a pixel
// copy or with a paletted one alone (a paletted copy is smaller than that),
// and SetImage2D copies no row of a width that is not positive.
//
// Release keeps the fields the texture manager keeps (index, referenceId,
// referenceCount, owner): every load releases first, and a reference-work
// texture is loaded after it was taken.
#include "game/engine/resource/texture.h"

#include <cstring>

#include "game/engine/platform/bytearray.h"
#include "game/engine/platform/files.guest.h"
#include "game/engine/platform/jni_calls.h"
#include "game/engine/platform/libc_calls.h"
#include "game/engine/resource/file_manager.guest.h"
#include "game/engine/resource/resource_calls.h"
#include "game/engine/resource/resource_provider.h"
#include "game/engine/resource/texture.guest.h"
#include "game/math/rect.guest.h"
#include "render/gl_enums.h"
#include "render/gles_entry.guest.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"

using namespace engine;

namespace {

KelTexture* tex(uint64_t self) { return guest_ptr<KelTexture>(self); }

// The image fields at their defaults (the provider's format, envMode and add
// colour); the manager's fields are left as they are.
void image_defaults(KelTexture* t) {
  t->generated = false;
  t->texture_name = 0;
  t->render_buffer = 0;
  t->frame_buffer = 0;
  t->format = guest_read<int32_t>(resource_role(ResourceRole::kTextureDefaultFormat));
  t->env_mode = guest_read<int32_t>(resource_role(ResourceRole::kTextureDefaultEnvMode));
  t->color = color4f{1, 1, 1, 1};
  t->add_color = guest_read<color4f>(resource_role(ResourceRole::kTextureDefaultAddColor));
  t->image_width = t->image_height = 0;
  t->texture_width = t->texture_height = 0;
  t->pixels = 0;
  t->file_name = 0;
  t->nearest_flag = 0;
  t->min_filter = t->mag_filter = 0;
}

// A pixel copy of RGBA texture-size rows.
bool has_rgba_copy(const KelTexture* t) { return t->pixels != 0 && t->format != kTexturePaletted; }

int32_t upper_pow2(GuestFrame& frame, GuestContext* ctx, int32_t n) {
  guest_set_word(ctx, 0, static_cast<uint32_t>(n));
  frame.call(calcUpper2Pow);
  return guest_int(ctx, 0);
}

void bind(GuestFrame& frame, GuestContext* ctx, uint32_t name) {
  call_args(frame, ctx, glBindTexture, {gl::TEXTURE_2D, name});
}
void tex_parameter(GuestFrame& frame, GuestContext* ctx, uint32_t pname, int32_t value) {
  call_args(frame, ctx, glTexParameteri, {gl::TEXTURE_2D, pname, static_cast<uint32_t>(value)});
}
void upload_rgba(GuestFrame& frame, GuestContext* ctx, int32_t w, int32_t h, uint64_t pixels) {
  call_args_stack(
      frame, ctx, glTexImage2D,
      {gl::TEXTURE_2D, 0, gl::RGBA, static_cast<uint32_t>(w), static_cast<uint32_t>(h), 0, gl::RGBA, gl::UNSIGNED_BYTE},
      {pixels});
}
void upload_paletted(GuestFrame& frame, GuestContext* ctx, int32_t w, int32_t h, uint64_t stream) {
  call_args(frame, ctx, glCompressedTexImage2D,
            {gl::TEXTURE_2D, 0, gl::PALETTE8_RGBA8_OES, static_cast<uint32_t>(w), static_cast<uint32_t>(h), 0,
             static_cast<uint32_t>(w * h + kPaletteBytes), stream + kIcpStreamSkip});
}
uint32_t gl_error(GuestFrame& frame, GuestContext* ctx) {
  frame.call(glGetError);
  return guest_uint(ctx, 0);
}
bool is_texture(GuestFrame& frame, GuestContext* ctx, uint32_t name) {
  call_args(frame, ctx, glIsTexture, {name});
  return (guest_uint(ctx, 0) & 0xff) != 0;
}

// The common step of every creating operation: a GL name, bound, linear
// filters (stored), clamped wraps.
bool create_gl(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  call_args(frame, ctx, glGenTextures, {1, self + offsetof(KelTexture, texture_name)});
  const uint32_t name = tex(self)->texture_name;
  if (name == 0) return false;
  tex(self)->generated = true;
  bind(frame, ctx, name);
  tex_parameter(frame, ctx, gl::TEXTURE_MIN_FILTER, gl::LINEAR);
  tex_parameter(frame, ctx, gl::TEXTURE_MAG_FILTER, gl::LINEAR);
  tex(self)->min_filter = tex(self)->mag_filter = gl::LINEAR;
  tex_parameter(frame, ctx, gl::TEXTURE_WRAP_S, gl::CLAMP_TO_EDGE);
  tex_parameter(frame, ctx, gl::TEXTURE_WRAP_T, gl::CLAMP_TO_EDGE);
  return true;
}

void release(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  guest_set_pointer(ctx, 0, self);
  frame.call(KelTexture_Release);
}

uint64_t type11_alloc(GuestFrame& frame, GuestContext* ctx, int32_t n) {
  call_set_memory_type(frame, ctx, 11);
  const uint64_t p = call_game_malloc(frame, ctx, n);
  call_reset_memory_type(frame, ctx);
  return p;
}

// The Java side's decoding of an encoded image: the int array's elements and
// their count (its JNI array in *array), or 0.
struct Decoded {
  uint64_t array = 0;
  uint64_t elements = 0;
  int32_t width = 0, height = 0;
};
bool decode(GuestFrame& frame, GuestContext* ctx, uint64_t data_ref, Decoded* out) {
  const bytearray data = guest_read<bytearray>(data_ref);
  const uint64_t bytes = jni_call(frame, ctx, kJniNewByteArray, {static_cast<uint32_t>(data.size)});
  if (bytes == 0) return false;
  if (data.size > 0)
    jni_call(frame, ctx, kJniSetByteArrayRegion, {bytes, 0, static_cast<uint32_t>(data.size), data.data});
  const uint64_t method = jni_static_method(frame, ctx, resource_role(ResourceRole::kLoadTextureMethod),
                                            resource_role(ResourceRole::kLoadTextureSignature));
  const uint64_t array = jni_call(frame, ctx, kJniCallStaticObjectMethod, {engine_activity_class(), method, bytes});
  if (array == 0) return false;
  const int32_t count = static_cast<int32_t>(jni_call(frame, ctx, kJniGetArrayLength, {array}));
  const uint64_t elements = jni_call(frame, ctx, kJniGetIntArrayElements, {array, 0});
  out->array = array;
  out->elements = elements;
  if (count >= 2 && elements != 0) {
    out->width = guest_read<int32_t>(elements);
    out->height = guest_read<int32_t>(elements + 4);
    if (out->width > 0 && out->height > 0 && int64_t{count} >= 2 + int64_t{out->width} * out->height) return true;
  }
  jni_call(frame, ctx, kJniReleaseIntArrayElements, {array, elements, 0});
  return false;
}
void release_decoded(GuestFrame& frame, GuestContext* ctx, const Decoded& d) {
  jni_call(frame, ctx, kJniReleaseIntArrayElements, {d.array, d.elements, 0});
}

// An ICP channel map (the first pixel's bytes in memory order): each names
// the stream byte 0..2 it carries, or nothing (128 or more).
bool channel_map_valid(const uint8_t* map) {
  for (int c = 0; c < 4; ++c)
    if (map[c] > 2 && map[c] < 128) return false;
  return true;
}
// Three stream bytes from one 4-byte pixel.
void unpack_pixel(uint8_t* out, const uint8_t* pixel, const uint8_t* map) {
  for (int c = 0; c < 4; ++c)
    if (map[c] <= 2) out[map[c]] = pixel[c];
}

// The bytearray `data` + skip as a local bytearray for a decoding call.
uint64_t sub_bytes(uint64_t local, uint64_t data, int32_t size, int32_t skip) {
  guest_write<bytearray>(local, bytearray{data + static_cast<uint64_t>(skip), size - skip, true, {}});
  return local;
}

// A frame with a bytearray and four ints as locals.
constexpr uint64_t kBytesLocal = 0;
constexpr uint64_t kSizesLocal = sizeof(bytearray);
constexpr uint64_t kLoadFrame = 16 + sizeof(bytearray) + 16 + 16;

struct Sizes {
  int32_t w, h, tw, th;
};

}  // namespace

// ---- Decoding --------------------------------------------------------------------------

// RGBA rows of the texture size (memory-list type 11) with the image at the
// top left and zeros around it, or null.
GUEST_NAMED(LoadImageBuffer, "LoadImageBuffer(bytearray&, int&, int&, int&, int&)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t data = guest_pointer(ctx, 0);
  const uint64_t rw = guest_pointer(ctx, 1), rh = guest_pointer(ctx, 2);
  const uint64_t rtw = guest_pointer(ctx, 3), rth = guest_pointer(ctx, 4);
  Decoded d;
  if (!decode(frame, ctx, data, &d)) {
    guest_return_pointer(ctx, 0);
    return;
  }
  const int32_t tw = upper_pow2(frame, ctx, d.width), th = upper_pow2(frame, ctx, d.height);
  const int64_t bytes = int64_t{tw} * th * 4;
  if (bytes > INT32_MAX) {
    release_decoded(frame, ctx, d);
    guest_return_pointer(ctx, 0);
    return;
  }
  guest_write<int32_t>(rw, d.width);
  guest_write<int32_t>(rh, d.height);
  guest_write<int32_t>(rtw, tw);
  guest_write<int32_t>(rth, th);
  const uint64_t pixels = type11_alloc(frame, ctx, static_cast<int32_t>(bytes));
  if (pixels != 0) {
    const auto* in = guest_ptr<const uint32_t>(d.elements) + 2;
    uint8_t* out = guest_ptr<uint8_t>(pixels);
    for (int32_t y = 0; y < d.height; ++y)
      for (int32_t x = 0; x < d.width; ++x) {
        uint32_t argb;
        std::memcpy(&argb, in + int64_t{y} * d.width + x, 4);
        uint8_t* p = out + (int64_t{y} * tw + x) * 4;
        p[0] = static_cast<uint8_t>(argb >> 16);
        p[1] = static_cast<uint8_t>(argb >> 8);
        p[2] = static_cast<uint8_t>(argb);
        p[3] = static_cast<uint8_t>(argb >> 24);
      }
  }
  release_decoded(frame, ctx, d);
  guest_return_pointer(ctx, pixels);
}

// The unpacked ICP stream, three bytes of every decoded pixel, in a block of
// width x height x 4 bytes (memory-list type 11), or null.
GUEST_NAMED(LoadICPDataBuffer, "LoadICPDataBuffer(bytearray&, int&)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t data = guest_pointer(ctx, 0);
  const uint64_t rsize = guest_pointer(ctx, 1);
  Decoded d;
  if (!decode(frame, ctx, data, &d)) {
    guest_return_pointer(ctx, 0);
    return;
  }
  const int64_t pixel_count = int64_t{d.width} * d.height;
  uint8_t map[4];
  std::memcpy(map, guest_ptr<const uint8_t>(d.elements + 8), 4);
  if (pixel_count * 4 > INT32_MAX || !channel_map_valid(map)) {
    release_decoded(frame, ctx, d);
    guest_return_pointer(ctx, 0);
    return;
  }
  const int32_t size = static_cast<int32_t>(pixel_count * 4);
  guest_write<int32_t>(rsize, size);
  const uint64_t stream = type11_alloc(frame, ctx, size);
  if (stream != 0) {
    const auto* in = guest_ptr<const uint8_t>(d.elements + 8);
    uint8_t* out = guest_ptr<uint8_t>(stream);
    for (int64_t i = 0; i < pixel_count; ++i) unpack_pixel(out + 3 * i, in + 4 * i, map);
  }
  release_decoded(frame, ctx, d);
  guest_return_pointer(ctx, stream);
}

// The unpacking alone, on whole 4-byte pixels of `in`.
GUEST_NAMED(UnpackICPBytes, "UnpackICPBytes(unsigned char*, unsigned char const*, int)") {
  uint8_t* out = guest_ptr<uint8_t>(guest_pointer(ctx, 0));
  const uint8_t* in = guest_ptr<const uint8_t>(guest_pointer(ctx, 1));
  const int32_t size = guest_int(ctx, 2);
  if (size < 4) return;
  uint8_t map[4];
  std::memcpy(map, in, 4);
  if (!channel_map_valid(map)) return;
  for (int64_t p = 0; p + 4 <= size; p += 4) unpack_pixel(out + 3 * (p / 4), in + p, map);
}

// ---- KelTexture -------------------------------------------------------------------------

GUEST_NAMED(KelTexture_Initialize, "KelTexture::Initialize()") {
  KelTexture* t = tex(guest_pointer(ctx, 0));
  image_defaults(t);
  t->index = 0;
  t->reference_id = 0;
  t->reference_count = 0;
  t->owner = 0;
}

GUEST_NAMED(KelTexture_Release, "KelTexture::Release()") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  if (tex(self)->frame_buffer != 0)
    call_args(frame, ctx, glDeleteFramebuffers, {1, self + offsetof(KelTexture, frame_buffer)});
  if (tex(self)->render_buffer != 0)
    call_args(frame, ctx, glDeleteRenderbuffers, {1, self + offsetof(KelTexture, render_buffer)});
  if (tex(self)->generated && is_texture(frame, ctx, tex(self)->texture_name))
    call_args(frame, ctx, glDeleteTextures, {1, self + offsetof(KelTexture, texture_name)});
  call_game_free(frame, ctx, tex(self)->pixels);
  call_game_free(frame, ctx, tex(self)->file_name);
  image_defaults(tex(self));
}

GUEST_NAMED(KelTexture_Gen, "KelTexture::Gen()") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  call_args(frame, ctx, glGenTextures, {1, self + offsetof(KelTexture, texture_name)});
  if (tex(self)->texture_name != 0) tex(self)->generated = true;
  guest_return_bool(ctx, tex(self)->texture_name != 0);
}

GUEST_NAMED(KelTexture_Bind, "KelTexture::Bind()") {
  GuestFrame frame(ctx, kPlace, 16);
  bind(frame, ctx, tex(guest_pointer(ctx, 0))->texture_name);
}

GUEST_NAMED(KelTexture_CreateTexture, "KelTexture::CreateTexture()") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  release(frame, ctx, self);
  guest_set_pointer(ctx, 0, self);
  frame.call(KelTexture_Gen);
}

// An empty RGBA texture of the powers of two around w x h, with a zeroed
// pixel copy.
GUEST_NAMED(KelTexture_CreateTexture_size, "KelTexture::CreateTexture(int, int)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  const int32_t w = guest_int(ctx, 1), h = guest_int(ctx, 2);
  release(frame, ctx, self);
  if (!create_gl(frame, ctx, self)) {
    guest_return_bool(ctx, false);
    return;
  }
  const int32_t tw = upper_pow2(frame, ctx, w), th = upper_pow2(frame, ctx, h);
  const int64_t bytes = int64_t{tw} * th * 4;
  const uint64_t pixels = bytes <= INT32_MAX ? type11_alloc(frame, ctx, static_cast<int32_t>(bytes)) : 0;
  if (pixels == 0) {
    guest_return_bool(ctx, false);
    return;
  }
  tex(self)->pixels = pixels;
  call_memset(frame, ctx, pixels, 0, static_cast<uint64_t>(bytes));
  upload_rgba(frame, ctx, tw, th, pixels);
  KelTexture* t = tex(self);
  t->image_width = w;
  t->image_height = h;
  t->texture_width = tw;
  t->texture_height = th;
  guest_return_bool(ctx, true);
}

// A texture of exactly w x h from the caller's pixels; no pixel copy.
GUEST_NAMED(KelTexture_CreateTexture_pixels, "KelTexture::CreateTexture(char*, int, int)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  const uint64_t rgba = guest_pointer(ctx, 1);
  const int32_t w = guest_int(ctx, 2), h = guest_int(ctx, 3);
  release(frame, ctx, self);
  if (!create_gl(frame, ctx, self)) {
    guest_return_bool(ctx, false);
    return;
  }
  upload_rgba(frame, ctx, w, h, rgba);
  KelTexture* t = tex(self);
  t->image_width = t->texture_width = w;
  t->image_height = t->texture_height = h;
  guest_return_bool(ctx, true);
}

GUEST_NAMED(KelTexture_CopyTexture, "KelTexture::CopyTexture(KelTexture*)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  const uint64_t src = guest_pointer(ctx, 1);
  release(frame, ctx, self);
  if (src == 0 || tex(src)->texture_name == 0 || !has_rgba_copy(tex(src)) || !create_gl(frame, ctx, self)) {
    guest_return_bool(ctx, false);
    return;
  }
  const KelTexture* s = tex(src);
  KelTexture* t = tex(self);
  t->image_width = s->image_width;
  t->image_height = s->image_height;
  t->texture_width = s->texture_width;
  t->texture_height = s->texture_height;
  const int64_t bytes = int64_t{t->texture_width} * t->texture_height * 4;
  const uint64_t pixels = type11_alloc(frame, ctx, static_cast<int32_t>(bytes));
  if (pixels == 0) {
    guest_return_bool(ctx, false);
    return;
  }
  tex(self)->pixels = pixels;
  call_memcpy(frame, ctx, pixels, tex(src)->pixels, static_cast<uint64_t>(bytes));
  upload_rgba(frame, ctx, tex(self)->texture_width, tex(self)->texture_height, pixels);
  guest_return_bool(ctx, true);
}

// src's pixels over this texture's, as one block of the smaller sizes.
GUEST_NAMED(KelTexture_CopyImage, "KelTexture::CopyImage(KelTexture*)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  const uint64_t src = guest_pointer(ctx, 1);
  if (src == 0 || tex(src)->texture_name == 0 || !has_rgba_copy(tex(src)) || tex(self)->texture_name == 0 ||
      !has_rgba_copy(tex(self))) {
    guest_return_bool(ctx, false);
    return;
  }
  bind(frame, ctx, tex(self)->texture_name);
  const KelTexture* s = tex(src);
  const KelTexture* t = tex(self);
  const int64_t w = t->texture_width < s->texture_width ? t->texture_width : s->texture_width;
  const int64_t h = t->texture_height < s->texture_height ? t->texture_height : s->texture_height;
  if (w > 0 && h > 0) call_memcpy(frame, ctx, t->pixels, s->pixels, static_cast<uint64_t>(w * h * 4));
  t = tex(self);
  upload_rgba(frame, ctx, t->texture_width, t->texture_height, t->pixels);
  guest_return_bool(ctx, true);
}

GUEST_NAMED(KelTexture_SetFileName, "KelTexture::SetFileName(char const*)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  const uint64_t name = guest_pointer(ctx, 1);
  call_game_free(frame, ctx, tex(self)->file_name);
  call_set_memory_type(frame, ctx, 11);
  const uint64_t copy = call_game_strdup(frame, ctx, name);
  call_reset_memory_type(frame, ctx);
  tex(self)->file_name = copy;
}

// An IN or ICP image in memory to a texture.
GUEST_NAMED(KelTexture_LoadTextureFromICPBuffer, "KelTexture::LoadTextureFromICPBuffer(bytearray&)") {
  GuestFrame frame(ctx, kPlace, kLoadFrame);
  const uint64_t self = guest_pointer(ctx, 0);
  const bytearray data = guest_read<bytearray>(guest_pointer(ctx, 1));
  release(frame, ctx, self);
  const auto* p = guest_ptr<const uint8_t>(data.data);
  const bool in = data.data != 0 && data.size >= kInHeaderSize && p[0] == 'I' && p[1] == 'N';
  const bool icp = data.data != 0 && data.size >= kIcpHeaderSize && p[0] == 'I' && p[1] == 'C' && p[2] == 'P';
  const uint64_t local = frame.local(kBytesLocal);
  const uint64_t sizes = frame.local(kSizesLocal);
  if (icp) {
    const uint8_t flags = p[3];
    auto half = [p](int at) { return static_cast<int16_t>(p[at] | p[at + 1] << 8); };
    const int32_t iw = half(4), ih = half(6), tw = half(8), th = half(10);
    if (iw <= 0 || ih <= 0 || tw <= 0 || th <= 0) {
      guest_return_bool(ctx, false);
      return;
    }
    call_args(frame, ctx, LoadICPDataBuffer, {sub_bytes(local, data.data, data.size, kIcpHeaderSize), sizes});
    const uint64_t stream = guest_pointer(ctx, 0);
    if (stream == 0) {
      guest_return_bool(ctx, false);
      return;
    }
    const int64_t stream_size = guest_read<int32_t>(sizes);
    if (kIcpStreamSkip + int64_t{tw} * th + kPaletteBytes > stream_size) {
      call_game_free(frame, ctx, stream);
      guest_return_bool(ctx, false);
      return;
    }
    if (!create_gl(frame, ctx, self)) {
      guest_return_bool(ctx, false);
      return;
    }
    upload_paletted(frame, ctx, tw, th, stream);
    KelTexture* t = tex(self);
    t->pixels = stream;
    t->image_width = iw;
    t->image_height = ih;
    t->texture_width = tw;
    t->texture_height = th;
    t->nearest_flag = flags & 1;
    t->format = kTexturePaletted;
    guest_return_bool(ctx, true);
    return;
  }
  if (!in) {
    guest_return_bool(ctx, false);
    return;
  }
  const uint8_t flags = p[3];
  call_args(frame, ctx, LoadImageBuffer,
            {sub_bytes(local, data.data, data.size, kInHeaderSize), sizes, sizes + 4, sizes + 8, sizes + 12});
  const uint64_t pixels = guest_pointer(ctx, 0);
  if (pixels == 0) {
    guest_return_bool(ctx, false);
    return;
  }
  const Sizes s = guest_read<Sizes>(sizes);
  call_args(frame, ctx, KelTexture_CreateTexture_pixels,
            {self, pixels, static_cast<uint32_t>(s.tw), static_cast<uint32_t>(s.th)});
  if ((guest_uint(ctx, 0) & 0xff) == 0) {
    guest_return_bool(ctx, false);
    return;
  }
  KelTexture* t = tex(self);
  t->pixels = pixels;
  t->image_width = s.w;
  t->image_height = s.h;
  t->texture_width = s.tw;
  t->texture_height = s.th;
  t->format = kTextureRgba;
  t->nearest_flag = flags & 1;
  guest_return_bool(ctx, true);
}

namespace {

// An encoded image to a new RGBA texture that keeps the decoded pixels.
bool load_png(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t data_ref, uint64_t sizes) {
  call_args(frame, ctx, LoadImageBuffer, {data_ref, sizes, sizes + 4, sizes + 8, sizes + 12});
  const uint64_t pixels = guest_pointer(ctx, 0);
  if (pixels == 0) return false;
  const Sizes s = guest_read<Sizes>(sizes);
  call_args(frame, ctx, KelTexture_CreateTexture_pixels,
            {self, pixels, static_cast<uint32_t>(s.tw), static_cast<uint32_t>(s.th)});
  if ((guest_uint(ctx, 0) & 0xff) == 0) return false;
  KelTexture* t = tex(self);
  t->pixels = pixels;
  t->image_width = s.w;
  t->image_height = s.h;
  t->texture_width = s.tw;
  t->texture_height = s.th;
  return true;
}

// The file loaders: the whole file through the file manager (or the loose
// file), decoded; the name is kept whenever the file was read.
void load_file(GuestContext* ctx, GuestNamedPlace* place, bool png) {
  GuestFrame frame(ctx, place, kLoadFrame);
  const uint64_t self = guest_pointer(ctx, 0);
  const uint64_t name = guest_pointer(ctx, 1);
  const uint64_t files = guest_pointer(ctx, 2);
  release(frame, ctx, self);
  if (name == 0) {
    guest_return_bool(ctx, false);
    return;
  }
  if (files != 0)
    call_args(frame, ctx, KelFileManager_LoadFile, {files, name});
  else
    call_args(frame, ctx, loadFile, {name, 0});
  const bytearray data = guest_bytearray_result(ctx);
  if (data.data == 0) {
    guest_return_bool(ctx, false);
    return;
  }
  const uint64_t local = frame.local(kBytesLocal);
  guest_write<bytearray>(local, data);
  bool ok;
  if (png) {
    ok = load_png(frame, ctx, self, local, frame.local(kSizesLocal));
  } else {
    call_args(frame, ctx, KelTexture_LoadTextureFromICPBuffer, {self, local});
    ok = (guest_uint(ctx, 0) & 0xff) != 0;
  }
  call_args(frame, ctx, bytearray_free, {local});
  call_args(frame, ctx, KelTexture_SetFileName, {self, name});
  guest_return_bool(ctx, ok);
}

}  // namespace

GUEST_NAMED(KelTexture_LoadTextureFromPNGFile, "KelTexture::LoadTextureFromPNGFile(char const*, KelFileManager*)") {
  load_file(ctx, kPlace, true);
}

GUEST_NAMED(KelTexture_LoadTextureFromICPFile, "KelTexture::LoadTextureFromICPFile(char const*, KelFileManager*)") {
  load_file(ctx, kPlace, false);
}

GUEST_NAMED(KelTexture_LoadTextureFromPNGBuffer, "KelTexture::LoadTextureFromPNGBuffer(bytearray&)") {
  GuestFrame frame(ctx, kPlace, kLoadFrame);
  const uint64_t self = guest_pointer(ctx, 0);
  const uint64_t data = guest_pointer(ctx, 1);
  release(frame, ctx, self);
  guest_return_bool(ctx, load_png(frame, ctx, self, data, frame.local(kSizesLocal)));
}

// Pastes a rectangle of RGBA pixels (rows of srcWidth pixels) into the pixel
// copy at (dstX, dstY), cut at the image's size, and uploads the whole copy.
// srcWidth and srcHeight are the stack arguments.
GUEST_NAMED(KelTexture_SetImage2D, "KelTexture::SetImage2D(char*, int, int, int, int, int, int, int, int)") {
  const uint64_t self = guest_pointer(ctx, 0);
  const uint64_t src = guest_pointer(ctx, 1);
  const int32_t dst_x = guest_int(ctx, 2), dst_y = guest_int(ctx, 3);
  const int32_t width = guest_int(ctx, 4), height = guest_int(ctx, 5);
  const int32_t src_x = guest_int(ctx, 6), src_y = guest_int(ctx, 7);
  const int32_t src_width = static_cast<int32_t>(guest_read<uint64_t>(ctx->sp));
  const int32_t src_height = static_cast<int32_t>(guest_read<uint64_t>(ctx->sp + 8));
  GuestFrame frame(ctx, kPlace, 16);
  if (tex(self)->texture_name == 0 || !has_rgba_copy(tex(self))) return;
  const KelTexture* t = tex(self);
  const int32_t right_limit = arm::add(dst_x, width < src_width ? width : src_width);
  const int32_t right = right_limit < t->image_width ? right_limit : t->image_width;
  const int32_t bottom_limit = arm::add(dst_y, height < src_height ? height : src_height);
  const int32_t bottom = bottom_limit < t->image_height ? bottom_limit : t->image_height;
  const int32_t rows = arm::sub(bottom, dst_y);
  const int64_t row_bytes = (int64_t{right} - dst_x) * 4;
  for (int32_t r = 0; r < rows && row_bytes > 0; ++r) {
    t = tex(self);
    const int64_t from = ((int64_t{src_y} + r) * src_width + src_x) * 4;
    const int64_t to = ((int64_t{dst_y} + r) * t->texture_width + dst_x) * 4;
    call_memcpy(frame, ctx, t->pixels + static_cast<uint64_t>(to), src + static_cast<uint64_t>(from),
                static_cast<uint64_t>(row_bytes));
  }
  t = tex(self);
  bind(frame, ctx, t->texture_name);
  t = tex(self);
  upload_rgba(frame, ctx, t->texture_width, t->texture_height, t->pixels);
}

GUEST_NAMED(KelTexture_SetImage2D_bytes, "KelTexture::SetImage2D(bytearray&, int, int)") {
  GuestFrame frame(ctx, kPlace, kLoadFrame);
  const uint64_t self = guest_pointer(ctx, 0);
  const uint64_t data = guest_pointer(ctx, 1);
  const int32_t x = guest_int(ctx, 2), y = guest_int(ctx, 3);
  if (tex(self)->texture_name == 0) return;
  const uint64_t sizes = frame.local(kSizesLocal);
  call_args(frame, ctx, LoadImageBuffer, {data, sizes, sizes + 4, sizes + 8, sizes + 12});
  const uint64_t pixels = guest_pointer(ctx, 0);
  if (pixels == 0) return;
  const Sizes s = guest_read<Sizes>(sizes);
  call_args_stack(frame, ctx, KelTexture_SetImage2D,
                  {self, pixels, static_cast<uint32_t>(x), static_cast<uint32_t>(y), static_cast<uint32_t>(s.w),
                   static_cast<uint32_t>(s.h), 0, 0},
                  {static_cast<uint32_t>(s.tw), static_cast<uint32_t>(s.th)});
  call_game_free(frame, ctx, pixels);
}

GUEST_NAMED(KelTexture_SetInterpolateFilter,
            "KelTexture::SetInterpolateFilter(KelTexture::INTERPOLATE_FILTER, KelTexture::INTERPOLATE_FILTER)") {
  GuestFrame frame(ctx, kPlace, 16);
  KelTexture* t = tex(guest_pointer(ctx, 0));
  const int32_t min = guest_int(ctx, 1), mag = guest_int(ctx, 2);
  t->min_filter = min;
  t->mag_filter = mag;
  tex_parameter(frame, ctx, gl::TEXTURE_MIN_FILTER, min);
  tex_parameter(frame, ctx, gl::TEXTURE_MAG_FILTER, mag);
}

GUEST_NAMED(KelTexture_ApplyInterpolateFilter, "KelTexture::ApplyInterpolateFilter()") {
  GuestFrame frame(ctx, kPlace, 16);
  const KelTexture t = *tex(guest_pointer(ctx, 0));
  tex_parameter(frame, ctx, gl::TEXTURE_MIN_FILTER, t.min_filter);
  tex_parameter(frame, ctx, gl::TEXTURE_MAG_FILTER, t.mag_filter);
}

GUEST_NAMED(KelTexture_ChangeInterpolateFilter, "KelTexture::ChangeInterpolateFilter(int, int)") {
  GuestFrame frame(ctx, kPlace, 16);
  const int32_t min = guest_int(ctx, 1), mag = guest_int(ctx, 2);
  tex_parameter(frame, ctx, gl::TEXTURE_MIN_FILTER, min);
  tex_parameter(frame, ctx, gl::TEXTURE_MAG_FILTER, mag);
}

GUEST_NAMED(KelTexture_SetWrapMode, "KelTexture::SetWrapMode(KelTexture::WRAP_MODE, KelTexture::WRAP_MODE)") {
  GuestFrame frame(ctx, kPlace, 16);
  const int32_t s = guest_int(ctx, 1), t = guest_int(ctx, 2);
  tex_parameter(frame, ctx, gl::TEXTURE_WRAP_S, s);
  tex_parameter(frame, ctx, gl::TEXTURE_WRAP_T, t);
}

// The RGBA pixel copy uploaded again (no data: zeros).
GUEST_NAMED(KelTexture_Flush, "KelTexture::Flush()") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  const KelTexture* t = tex(self);
  if ((t->texture_name == 0 && t->pixels != 0) || t->format == kTexturePaletted) return;
  bind(frame, ctx, t->texture_name);
  t = tex(self);
  upload_rgba(frame, ctx, t->texture_width, t->texture_height, t->pixels);
}

// A new GL texture from the pixel copy after the context was lost; a GL
// error leaves the old name in the record.
GUEST_NAMED(KelTexture_ReCreate, "KelTexture::ReCreate()") {
  GuestFrame frame(ctx, kPlace, 32);
  const uint64_t self = guest_pointer(ctx, 0);
  if (tex(self)->texture_name == 0 || tex(self)->pixels == 0) {
    guest_return_bool(ctx, true);
    return;
  }
  const uint64_t name_local = frame.local(0);
  guest_write<uint32_t>(name_local, 0);
  call_args(frame, ctx, glGenTextures, {1, name_local});
  const uint32_t name = guest_read<uint32_t>(name_local);
  auto fail = [ctx] { guest_return_bool(ctx, false); };
  if (gl_error(frame, ctx) != gl::NO_ERROR || name == 0) return fail();
  bind(frame, ctx, name);
  if (gl_error(frame, ctx) != gl::NO_ERROR) return fail();
  tex_parameter(frame, ctx, gl::TEXTURE_MIN_FILTER, tex(self)->min_filter);
  tex_parameter(frame, ctx, gl::TEXTURE_MAG_FILTER, tex(self)->mag_filter);
  if (gl_error(frame, ctx) != gl::NO_ERROR) return fail();
  tex_parameter(frame, ctx, gl::TEXTURE_WRAP_S, gl::CLAMP_TO_EDGE);
  tex_parameter(frame, ctx, gl::TEXTURE_WRAP_T, gl::CLAMP_TO_EDGE);
  if (gl_error(frame, ctx) != gl::NO_ERROR) return fail();
  const KelTexture t = *tex(self);
  bool uploaded = true;
  if (t.format == kTextureRgba || t.format == kTextureRgbaToo)
    upload_rgba(frame, ctx, t.texture_width, t.texture_height, t.pixels);
  else if (t.format == kTexturePaletted)
    upload_paletted(frame, ctx, t.texture_width, t.texture_height, t.pixels);
  else
    uploaded = false;
  if (uploaded && gl_error(frame, ctx) != gl::NO_ERROR) return fail();
  if (!is_texture(frame, ctx, name)) return fail();
  tex(self)->texture_name = name;
  guest_return_bool(ctx, true);
}

GUEST_NAMED(KelTexture_ReCreateCheck, "KelTexture::ReCreateCheck()") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  const KelTexture* t = tex(self);
  if (t->texture_name != 0 && t->pixels != 0 && !is_texture(frame, ctx, t->texture_name)) {
    for (int attempt = 0; attempt < 4; ++attempt) {
      call_args(frame, ctx, glEnable, {gl::TEXTURE_2D});
      guest_set_pointer(ctx, 0, self);
      frame.call(KelTexture_ReCreate);
      if ((guest_uint(ctx, 0) & 0xff) != 0) break;
    }
  }
  guest_return_bool(ctx, true);
}

GUEST_NAMED(KelTexture_InitReferenceWork, "KelTexture::InitReferenceWork()") {
  KelTexture* t = tex(guest_pointer(ctx, 0));
  t->reference_id = 0;
  t->reference_count = 0;
}

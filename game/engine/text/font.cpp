// KelFont's atlas and glyph cache: 200 square cells in one GL_ALPHA texture,
// glyphs rendered by the Java side's drawFont into their cell of the atlas
// image kept in memory, a most recently used list over the cells (a new glyph
// takes a free record, 199 down to 0, then the least recently used one), a
// queue of 200 glyphs waiting to be rendered, 8 cached font heights, and the
// upload of the whole atlas image.
//
// Safe forms: a glyph image side larger than the cell, or an int array
// shorter than side x side + 2 elements (or none at all), copies only the
// pixels that lie inside both; a font without an atlas image (its texture
// could not be made, or Create met a scaled size below 1, which leaves the
// font as Init left it) creates no glyphs, so that its texts stop as with a
// full queue, and uploads nothing.
#include "game/engine/text/font.h"

#include <cmath>
#include <cstring>

#include "game/engine/platform/jni_calls.h"
#include "game/engine/platform/libc_calls.h"
#include "game/engine/resource/resource_calls.h"
#include "game/engine/resource/resource_provider.h"
#include "game/engine/resource/texture.guest.h"
#include "game/engine/text/font.guest.h"
#include "game/engine/text/local_strings.guest.h"
#include "game/math/math_calls.h"
#include "game/math/rect.guest.h"
#include "render/gl_enums.h"
#include "render/gles_entry.guest.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"

using namespace engine;

namespace {

constexpr int32_t kSpace = 0x20;
constexpr int32_t kIdeographicSpace = 0x8080e3;  // U+3000, bytes E3 80 80

KelFont* font(uint64_t self) { return guest_ptr<KelFont>(self); }
KelFontGlyph* glyph(uint64_t g) { return guest_ptr<KelFontGlyph>(g); }
uint64_t glyph_at(const KelFont* f, int32_t i) { return f->glyphs + sizeof(KelFontGlyph) * static_cast<uint64_t>(i); }
uint64_t atlas_of(uint64_t self) { return self + offsetof(KelFont, atlas); }
int32_t cell(const KelFont* f) { return arm::f2i(f->cell_size); }

// getFontHeight(size), looked up before the call; the size goes as a double.
int32_t java_font_height(GuestFrame& frame, GuestContext* ctx, float size) {
  const uint64_t method = jni_static_method(frame, ctx, resource_role(ResourceRole::kFontHeightMethod),
                                            resource_role(ResourceRole::kFontHeightSignature));
  guest_set_double(ctx, 0, static_cast<double>(size));
  return static_cast<int32_t>(jni_call(frame, ctx, kJniCallStaticIntMethod, {engine_activity_class(), method}));
}

void set_size(GuestFrame& frame, GuestContext* ctx, uint64_t self, int32_t size) {
  guest_set_pointer(ctx, 0, self);
  guest_set_word(ctx, 1, static_cast<uint32_t>(size));
  guest_set_word(ctx, 2, 0);
  frame.call(KelFont_SetSize);
}

void bind_atlas(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  guest_set_pointer(ctx, 0, atlas_of(self));
  frame.call(KelTexture_Bind);
}
// Nearest filters and clamped wraps on the bound texture.
void atlas_parameters(GuestFrame& frame, GuestContext* ctx) {
  call_args(frame, ctx, glTexParameteri, {gl::TEXTURE_2D, gl::TEXTURE_MIN_FILTER, gl::NEAREST});
  call_args(frame, ctx, glTexParameteri, {gl::TEXTURE_2D, gl::TEXTURE_MAG_FILTER, gl::NEAREST});
  call_args(frame, ctx, glTexParameteri, {gl::TEXTURE_2D, gl::TEXTURE_WRAP_S, gl::CLAMP_TO_EDGE});
  call_args(frame, ctx, glTexParameteri, {gl::TEXTURE_2D, gl::TEXTURE_WRAP_T, gl::CLAMP_TO_EDGE});
}
// The whole atlas image as GL_ALPHA bytes into the bound texture.
void upload_image(GuestFrame& frame, GuestContext* ctx, const KelFont* f, uint64_t image) {
  call_args_stack(frame, ctx, glTexImage2D,
                  {gl::TEXTURE_2D, 0, gl::ALPHA, static_cast<uint32_t>(f->atlas_width),
                   static_cast<uint32_t>(f->atlas_height), 0, gl::ALPHA, gl::UNSIGNED_BYTE},
                  {image});
}

// Records i = 0..199 with their cell numbers, each free record linked to the
// one below it: the free list runs 199, 198, ..., 0.
void link_free_list(KelFont* f) {
  for (int32_t i = 0; i < kFontSlots; ++i) {
    KelFontGlyph* g = glyph(glyph_at(f, i));
    g->index = i;
    g->next = i == 0 ? 0 : glyph_at(f, i - 1);
  }
  f->free_glyphs = glyph_at(f, kFontSlots - 1);
}

// Puts a record that is in no list at the head of the used list.
void push_head(KelFont* f, uint64_t g) {
  glyph(g)->prev = 0;
  glyph(g)->next = f->mru_head;
  if (f->mru_head != 0) glyph(f->mru_head)->prev = g;
  f->mru_head = g;
  if (f->mru_tail == 0) f->mru_tail = g;
}

void clear_queue(KelFont* f) {
  std::memset(f->pending_codes, 0, sizeof f->pending_codes);
  std::memset(f->pending_sizes, 0, sizeof f->pending_sizes);
  f->pending_count = 0;
}

// Renders every queued glyph (the count read again after each, as a lookup
// at another size may queue one more), then empties the queue.
void render_queue(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  for (int32_t i = 0; i < font(self)->pending_count; ++i) {
    guest_set_pointer(ctx, 0, self);
    guest_set_word(ctx, 1, static_cast<uint32_t>(font(self)->pending_codes[i]));
    guest_set_word(ctx, 2, static_cast<uint32_t>(font(self)->pending_sizes[i]));
    frame.call(KelFont_CreateUniCharGlyph);
  }
  clear_queue(font(self));
  font(self)->upload_pending = 1;
}

// A font without an atlas image has nothing to upload.
void upload_atlas(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  font(self)->upload_pending = 0;
  if (font(self)->atlas_pixels == 0) return;
  call_args(frame, ctx, glEnable, {gl::TEXTURE_2D});
  bind_atlas(frame, ctx, self);
  atlas_parameters(frame, ctx);
  upload_image(frame, ctx, font(self), font(self)->atlas_pixels);
  call_args(frame, ctx, glDisable, {gl::TEXTURE_2D});
  for (uint64_t g = font(self)->mru_head; g != 0; g = glyph(g)->next) glyph(g)->uploaded = 1;
}

}  // namespace

// ---- Life cycle -----------------------------------------------------------------------------

// fontHeight, currentSize, freeGlyphs and languageType are left as they are;
// nothing owned is freed.
GUEST_NAMED(KelFont_Init, "KelFont::Init()") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  KelFont* f = font(self);
  f->base_size = f->cell_size = f->scaled_size = 0;
  f->scaled_size_int = f->columns = f->atlas_width = f->atlas_height = 0;
  f->pixel_ratio = 1.0f;
  f->slot_count = kFontSlots;
  guest_set_pointer(ctx, 0, atlas_of(self));
  frame.call(KelTexture_Initialize);
  f->atlas_pixels = f->glyphs = f->mru_head = f->mru_tail = f->glyph_buffer = 0;
  f->display_scale = 1.0f;
  f->shadow = 0;
  std::memset(f->height_cache, 0, sizeof f->height_cache);
  clear_queue(f);
  f->upload_pending = 0;
}

GUEST_NAMED(KelFont_ctor, "KelFont::KelFont()") {
  GuestFrame frame(ctx, kPlace, 16);
  frame.call(KelFont_Init);  // x0 is this
}

GUEST_NAMED(KelFont_ctor_size, "KelFont::KelFont(int)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  const int32_t size = guest_int(ctx, 1);
  frame.call(KelFont_Init);
  guest_set_pointer(ctx, 0, self);
  guest_set_word(ctx, 1, static_cast<uint32_t>(size));
  frame.call(KelFont_Create);
}

// The atlas for a base size: cells of the Java font's size at the display
// scale, a power-of-two atlas about 15 cells wide, 200 free records and the
// zeroed atlas image in a GL_ALPHA texture.
GUEST_NAMED(KelFont_Create, "KelFont::Create(int)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  const int32_t size = guest_int(ctx, 1);
  const float s = static_cast<float>(arm::f2i(font(self)->display_scale * static_cast<float>(size)));
  if (s < 1.0f) return;  // no Java height for it: the font stays empty
  const float h = static_cast<float>(java_font_height(frame, ctx, s));
  font(self)->base_size = static_cast<float>(size);
  font(self)->pixel_ratio = s / h;
  font(self)->cell_size = std::ceil(gmath::call_maxf(frame, ctx, s, s * s / h));
  set_size(frame, ctx, self, size);

  font(self)->slot_count = kFontSlots;
  guest_set_word(ctx, 0, static_cast<uint32_t>(arm::f2i(font(self)->cell_size * kFontAtlasColumns)));
  frame.call(calcUpper2Pow);
  const int32_t w = guest_int(ctx, 0);
  const int32_t columns = arm::f2i(static_cast<float>(w) / font(self)->cell_size);
  const int32_t rows = arm::div(kFontSlots, columns) + (arm::rem(kFontSlots, columns) != 0 ? 1 : 0);
  guest_set_word(ctx, 0, static_cast<uint32_t>(arm::f2i(static_cast<float>(rows) * font(self)->cell_size)));
  frame.call(calcUpper2Pow);
  const int32_t h_px = guest_int(ctx, 0);
  font(self)->columns = columns;
  font(self)->atlas_width = w;
  font(self)->atlas_height = h_px;

  const uint64_t glyphs = call_new_array(frame, ctx, sizeof(KelFontGlyph) * kFontSlots);
  call_memset(frame, ctx, glyphs, 0, sizeof(KelFontGlyph) * kFontSlots);
  font(self)->glyphs = glyphs;
  font(self)->mru_head = font(self)->mru_tail = 0;
  link_free_list(font(self));

  const int64_t side = arm::f2i(std::ceil(font(self)->cell_size));
  font(self)->glyph_buffer = call_new_array(frame, ctx, static_cast<uint64_t>(side * side * 4));

  const uint64_t bytes = static_cast<uint64_t>(int64_t{w} * h_px);
  const uint64_t image = call_new_array(frame, ctx, bytes);
  call_memset(frame, ctx, image, 0, bytes);
  guest_set_pointer(ctx, 0, atlas_of(self));
  frame.call(KelTexture_CreateTexture);
  if ((guest_uint(ctx, 0) & 0xff) == 0) {
    call_delete_array(frame, ctx, image);
    return;
  }
  call_args(frame, ctx, glBindTexture, {gl::TEXTURE_2D, font(self)->atlas.texture_name});
  atlas_parameters(frame, ctx);
  upload_image(frame, ctx, font(self), image);
  font(self)->atlas_pixels = image;
}

GUEST_NAMED(KelFont_Release, "KelFont::Release()") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  guest_set_pointer(ctx, 0, atlas_of(self));
  frame.call(KelTexture_Release);
  for (uint64_t owned : {font(self)->atlas_pixels, font(self)->glyphs, font(self)->glyph_buffer})
    if (owned != 0) call_delete_array(frame, ctx, owned);
  guest_set_pointer(ctx, 0, self);
  frame.call(KelFont_Init);
}

GUEST_NAMED(KelFont_dtor, "KelFont::~KelFont()") {
  KelFont_Release(ctx);  // a tail call
}

// ---- Sizes ----------------------------------------------------------------------------------

// The flag is not used. The Java height comes from the first cache entry of
// the truncated scaled size, or from the Java side (stored while an entry is
// free).
GUEST_NAMED(KelFont_SetSize, "KelFont::SetSize(int, bool)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  const int32_t size = guest_int(ctx, 1);
  KelFont* f = font(self);
  f->current_size = static_cast<float>(size);
  f->scaled_size = f->pixel_ratio * static_cast<float>(size) * f->display_scale;
  f->scaled_size_int = arm::f2i(f->scaled_size);
  const float key = static_cast<float>(f->scaled_size_int);
  for (const KelFontHeightEntry& e : f->height_cache)
    if (e.used != 0 && e.size == key) {
      f->font_height = arm::f2i(e.height);
      return;
    }
  const int32_t height = java_font_height(frame, ctx, f->scaled_size);
  f = font(self);
  f->font_height = height;
  for (KelFontHeightEntry& e : f->height_cache)
    if (e.used == 0) {
      e = KelFontHeightEntry{1, {}, key, static_cast<float>(height)};
      return;
    }
}

GUEST_NAMED(KelFont_SetLanguageType, "KelFont::SetLanguageType(int)") {
  const int32_t type = guest_int(ctx, 1);
  font(guest_pointer(ctx, 0))->language_type = type;
  guest_return_word(ctx, static_cast<uint32_t>(type));
}

// ---- Glyphs ---------------------------------------------------------------------------------

// The glyph of (code, current size), made the most recently used; null when
// absent, after queueing it unless it is queued already or the queue is full.
GUEST_NAMED(KelFont_GetUniCharGlyph, "KelFont::GetUniCharGlyph(int)") {
  KelFont* f = font(guest_pointer(ctx, 0));
  const int32_t code = guest_int(ctx, 1);
  for (uint64_t g = f->mru_head; g != 0; g = glyph(g)->next) {
    KelFontGlyph* r = glyph(g);
    if (r->code != code || static_cast<float>(r->size) != f->current_size) continue;
    if (g != f->mru_head) {
      glyph(r->prev)->next = r->next;
      if (r->next != 0)
        glyph(r->next)->prev = r->prev;
      else
        f->mru_tail = r->prev;
      push_head(f, g);
    }
    guest_return_pointer(ctx, g);
    return;
  }
  if (f->pending_count <= kFontSlots - 1) {
    for (int32_t i = 0; i < f->pending_count; ++i)
      if (f->pending_codes[i] == code && static_cast<float>(f->pending_sizes[i]) == f->current_size) {
        guest_return_pointer(ctx, 0);
        return;
      }
    f->pending_codes[f->pending_count] = code;
    f->pending_sizes[f->pending_count] = arm::f2i(f->current_size);
    f->pending_count += 1;
  }
  guest_return_pointer(ctx, 0);
}

GUEST_NAMED(KelFont_GetCharWidth, "KelFont::GetCharWidth(int)") {
  GuestFrame frame(ctx, kPlace, 16);
  frame.call(KelFont_GetUniCharGlyph);
  const uint64_t g = guest_pointer(ctx, 0);
  guest_return_word(ctx, static_cast<uint32_t>(g == 0 ? 0 : glyph(g)->width));
}

// A free record, else the least recently used one (taken off the list's
// tail), cleared but for its size and cell; null only for a font without
// records.
GUEST_NAMED(KelFont_AllocGlyph, "KelFont::AllocGlyph()") {
  KelFont* f = font(guest_pointer(ctx, 0));
  uint64_t g = f->free_glyphs;
  if (g != 0) {
    f->free_glyphs = glyph(g)->next;
  } else {
    g = f->mru_tail;
    if (g != 0) {
      f->mru_tail = glyph(g)->prev;
      if (f->mru_tail != 0)
        glyph(f->mru_tail)->next = 0;
      else
        f->mru_head = 0;
    }
  }
  if (g != 0) {
    KelFontGlyph* r = glyph(g);
    r->code = r->width = r->height = 0;
    r->uploaded = 0;
    r->prev = r->next = 0;
  }
  guest_return_pointer(ctx, g);
}

// Renders (code, size) through drawFont into a record's cell of the atlas
// image; the size stays the current size afterwards. The GL texture has the
// glyph from the next upload on.
GUEST_NAMED(KelFont_CreateUniCharGlyph, "KelFont::CreateUniCharGlyph(int, int)") {
  constexpr uint64_t kCharLocal = 0;  // the character's bytes and a zero byte
  GuestFrame frame(ctx, kPlace, 32);
  const uint64_t self = guest_pointer(ctx, 0);
  const int32_t code = guest_int(ctx, 1), size = guest_int(ctx, 2);
  frame.call(KelFont_GetUniCharGlyph);                                      // x0, x1 as given
  if (guest_pointer(ctx, 0) != 0 || font(self)->atlas_pixels == 0) return;  // the glyph, or none
  set_size(frame, ctx, self, size);
  const int32_t side = cell(font(self));
  call_memset(frame, ctx, font(self)->glyph_buffer, 0, static_cast<uint64_t>(int64_t{side} * side * 4));
  guest_set_pointer(ctx, 0, self);
  frame.call(KelFont_AllocGlyph);
  const uint64_t g = guest_pointer(ctx, 0);
  if (g == 0) return;
  glyph(g)->code = code;
  glyph(g)->size = arm::f2i(font(self)->current_size);
  glyph(g)->uploaded = 0;

  const uint64_t method = jni_static_method(frame, ctx, resource_role(ResourceRole::kDrawFontMethod),
                                            resource_role(ResourceRole::kDrawFontSignature));
  const uint64_t chars = frame.local(kCharLocal);
  guest_write<int32_t>(chars, code);
  guest_write<uint8_t>(chars + 4, 0);
  const uint64_t string = jni_call(frame, ctx, kJniNewStringUTF, {chars});
  guest_set_double(ctx, 0, static_cast<double>(font(self)->scaled_size));
  const uint64_t array = jni_call(frame, ctx, kJniCallStaticObjectMethod,
                                  {engine_activity_class(), method, string, static_cast<uint32_t>(side)});
  int64_t count = 0;
  uint64_t elements = 0;
  if (array != 0) {
    count = static_cast<int32_t>(jni_call(frame, ctx, kJniGetArrayLength, {array}));
    elements = jni_call(frame, ctx, kJniGetIntArrayElements, {array, 0});
    if (elements == 0) count = 0;
  }
  auto element = [&](int64_t i) {
    return i < count ? guest_read<int32_t>(elements + 4 * static_cast<uint64_t>(i)) : 0;
  };
  const int32_t k = element(1);
  glyph(g)->width = gmath::call_min(frame, ctx, element(0), side);
  glyph(g)->height = gmath::call_min(frame, ctx, k, side);
  if (code == kSpace || code == kIdeographicSpace)
    glyph(g)->width =
        arm::f2i(gmath::call_maxf(frame, ctx, static_cast<float>(glyph(g)->width), font(self)->scaled_size * 0.5f));
  uint8_t* buffer = guest_ptr<uint8_t>(font(self)->glyph_buffer);
  const int32_t inside = k < side ? k : side;
  for (int32_t y = 0; y < inside; ++y)
    for (int32_t x = 0; x < inside; ++x) {
      const int64_t i = 2 + int64_t{y} * k + x;
      if (i >= count) break;
      uint8_t* px = buffer + (int64_t{y} * side + x) * 4;
      px[0] = px[1] = px[2] = 255;
      px[3] = static_cast<uint8_t>(static_cast<uint32_t>(element(i)) >> 24);
    }
  if (array != 0) jni_call(frame, ctx, kJniReleaseIntArrayElements, {array, elements, 0});

  KelFont* f = font(self);
  const int32_t index = glyph(g)->index;
  const int32_t row = f->columns == 0 ? 0 : arm::div(index, f->columns);
  const int32_t column = index - row * f->columns;
  const int64_t tx = int64_t{column} * side, ty = int64_t{row} * side;
  uint8_t* atlas = guest_ptr<uint8_t>(f->atlas_pixels);
  for (int32_t y = 0; y < side; ++y)
    for (int32_t x = 0; x < side; ++x)
      atlas[(ty + y) * f->atlas_width + tx + x] = buffer[(int64_t{y} * side + x) * 4 + 3];
  push_head(f, g);
  guest_return_pointer(ctx, g);
}

// Whether every character up to byteLength bytes (or the terminator) has a
// glyph at the current size; absent ones are queued, and with renderNow the
// queue is rendered at once.
GUEST_NAMED(KelFont_CheckStringGlyphEnable, "KelFont::CheckStringGlyphEnable(char const*, int, bool)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0), text = guest_pointer(ctx, 1);
  const int32_t length = guest_int(ctx, 2);
  const bool render_now = (guest_uint(ctx, 3) & 0xff) != 0;
  if (text == 0 || guest_read<uint8_t>(text) == 0) {
    guest_return_bool(ctx, true);
    return;
  }
  bool all = true;
  for (int32_t pos = 0; pos < length && guest_read<uint8_t>(text + static_cast<uint64_t>(pos)) != 0;) {
    const uint64_t p = text + static_cast<uint64_t>(pos);
    guest_set_pointer(ctx, 0, p);
    frame.call(GetUTF8Size);
    const int32_t size = guest_int(ctx, 0);
    if (size <= 0) break;
    guest_set_pointer(ctx, 0, p);
    frame.call(GetUTF8Char);
    const int32_t code = guest_int(ctx, 0);
    if (code == -1) break;
    guest_set_pointer(ctx, 0, self);
    guest_set_word(ctx, 1, static_cast<uint32_t>(code));
    frame.call(KelFont_GetUniCharGlyph);
    if (guest_pointer(ctx, 0) == 0) all = false;
    pos += size;
  }
  if (!all && render_now && font(self)->pending_count > 0) render_queue(frame, ctx, self);
  guest_return_bool(ctx, all || render_now);
}

// Renders the queued glyphs; uploads the atlas when asked and it changed.
GUEST_NAMED(KelFont_Sync, "KelFont::Sync(bool)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  const bool upload = (guest_uint(ctx, 1) & 0xff) != 0;
  if (font(self)->pending_count > 0) {
    render_queue(frame, ctx, self);
    if (upload) upload_atlas(frame, ctx, self);
  } else if (font(self)->upload_pending != 0 && upload) {
    upload_atlas(frame, ctx, self);
  }
}

// A new GL name for an atlas that had one, and the whole image again; the
// glyphs keep their records and flags.
GUEST_NAMED(KelFont_Resume, "KelFont::Resume()") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  if (font(self)->atlas.texture_name == 0) return;
  do {
    guest_set_pointer(ctx, 0, atlas_of(self));
    frame.call(KelTexture_Gen);
  } while ((guest_uint(ctx, 0) & 0xff) == 0);
  bind_atlas(frame, ctx, self);
  atlas_parameters(frame, ctx);
  upload_image(frame, ctx, font(self), font(self)->atlas_pixels);
}

// Forgets every glyph and queued code; the atlas image keeps its pixels.
GUEST_NAMED(KelFont_ClearGlyphCache, "KelFont::ClearGlyphCache()") {
  KelFont* f = font(guest_pointer(ctx, 0));
  if (f->glyphs != 0) {
    std::memset(guest_ptr(f->glyphs), 0, sizeof(KelFontGlyph) * kFontSlots);
    link_free_list(f);
  }
  f->mru_head = f->mru_tail = 0;
  clear_queue(f);
  f->upload_pending = 0;
}

/*
 * Translates the guest's GL calls into calls on the renderer's state tracker. A caller looks a
 * shim up by name in the table at the end and runs it with the guest context; the shim unpacks its
 * argument words, turns guest addresses into host pointers and passes the call on, gives a fixed
 * answer, or does nothing. Pointers read during the call are range-checked there, but client array
 * pointers are stored unchecked, because their extent is known only at the draw, which reads them
 * back from gl_context. Both upload shims run through one timer that feeds the running totals.
 */
#include "engine113/gles113.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstring>

#include "engine113/chip_hook113.h"
#include "engine113/guest_memory.h"
#include "engine113/threads113.h"
#include "render/gl_context.h"
#include "render/gl_draw.h"
#include "render/gl_enums.h"
#include "render/texture_table.h"

namespace {

// Running totals that nothing here resets, so a reader wanting one frame's share takes the
// difference of two readings.
GlUploadStats113 g_uploads{0, 0.0};
// All ones stands for no frame logged yet; starting at 0 would swallow a skip reported in frame 0.
uint64_t g_skip_logged_frame = ~uint64_t{0};

uint32_t arg(GuestContext113* ctx, uint32_t n) { return guest_arg_113(ctx, n); }
int32_t iarg(GuestContext113* ctx, uint32_t n) { return static_cast<int32_t>(guest_arg_113(ctx, n)); }
// The word already holds the float's bits, so it is reinterpreted, not converted: 0x3F800000 must
// give 1.0, where a numeric cast would give 1065353216.0.
float farg(GuestContext113* ctx, uint32_t n) { return std::bit_cast<float>(guest_arg_113(ctx, n)); }

// A pointer argument as the tracker keeps it: base + address, 0 staying null.
uint64_t host_address(uint32_t address) {
  // Adding the base to 0 would give a non-null host pointer, and draw_reads and the array checks
  // would then take an unset array for a set one.
  return address == 0 ? 0 : reinterpret_cast<uint64_t>(guest_memory_base()) + address;
}

// The host pointer of `bytes` bytes at a guest address the tracker reads or
// writes; null for 0, fatal (naming the function) for a range outside guest
// memory.
template <class T>
T* checked(uint32_t address, uint64_t bytes, const char* who) {
  // Null is let through before the range check, since it is a valid argument for some entries:
  // glTexImage2D without pixels still has to reach the tracker.
  if (address == 0) return nullptr;
  return static_cast<T*>(guest_span_113(address, bytes, who));
}

// ---- Draw checks -------------------------------------------------------------------

// Whether elements lo..hi of a client array, as the draw path reads them
// (its stride, or size x component size when 0; min(size, 4) components),
// lie in guest memory.
bool array_in_guest_memory(const GlClientArray& a, uint32_t lo, uint32_t hi) {
  if (a.size <= 0) return true;  // nothing is read
  // A stride of 0 means tightly packed, so float pairs advance by 2 x 4 = 8 bytes.
  const int64_t bytes = gl::type_bytes(a.type);
  const int64_t stride = a.stride != 0 ? a.stride : int64_t{a.size} * bytes;
  // The stored pointer is a host address; taking the base off gives the guest address back. The
  // sums use 128 bits because a packed stride can reach about 2^33 and an element number 2^32,
  // whose product no longer fits 64.
  const __int128 start = static_cast<__int128>(a.pointer - reinterpret_cast<uint64_t>(guest_memory_base()));
  const __int128 first = start + static_cast<__int128>(lo) * stride;
  const __int128 last = start + static_cast<__int128>(hi) * stride;
  // A negative stride puts the last element lowest. From 0x10010000 with stride -0x10000000,
  // element 2 starts at -0x0FFF0000, so the low end has to be the smaller of the two.
  const __int128 low = std::min(first, last);
  // The last element adds just the components read, not a whole stride. Float pairs at 0xFFFFFFE8,
  // elements 0 to 2, end at 0xFFFFFFF8 + 8 = 0x100000000.
  const __int128 high = std::max(first, last) + std::min(a.size, 4) * bytes;
  // This has to come before the casts below, which would wrap a negative or too large bound into a
  // plausible guest address.
  if (low < 0 || high > static_cast<__int128>(kGuestSpaceSize)) return false;
  return guest_range_ok_113(static_cast<uint32_t>(low), static_cast<uint64_t>(high - low));
}

// Whether every array the draw path reads for elements lo..hi lies in guest
// memory: the vertex array, and the colour and texture-coordinate arrays
// when enabled with a pointer (the normal array is never read).
bool arrays_in_guest_memory(uint32_t lo, uint32_t hi) {
  const GlContext& c = gl_context;
  // The vertex array is checked without looking at its enabled flag, because both callers ask
  // draw_reads first.
  if (!array_in_guest_memory(c.vertex_array, lo, hi)) return false;
  // A disabled or null array may keep a stale pointer from an earlier draw; that must not cause a
  // skip.
  if (c.color_array.enabled && c.color_array.pointer != 0 && !array_in_guest_memory(c.color_array, lo, hi))
    return false;
  if (c.texcoord_array.enabled && c.texcoord_array.pointer != 0 && !array_in_guest_memory(c.texcoord_array, lo, hi))
    return false;
  return true;
}

// Whether the draw path reads anything at all for a draw of `count`.
bool draw_reads(int32_t count) {
  // A false answer bypasses the range checks but not the draw call itself, which still goes to the
  // tracker.
  return count > 0 && gl_context.vertex_array.enabled && gl_context.vertex_array.pointer != 0;
}

// Both draw entries share the one remembered frame, so the first skip in a frame is reported and
// later ones stay silent, whichever entry they come from.
void log_skipped(const char* what, uint32_t mode, int32_t count) {
  const uint64_t frame = guest_frame_counter_113();
  if (frame == g_skip_logged_frame) return;
  g_skip_logged_frame = frame;
  gl_log("%s(mode %#x, count %d): data outside guest memory, draw skipped (frame %llu)\n", what, mode, count,
         static_cast<unsigned long long>(frame));
}

// Finds the smallest and largest index, so the arrays can be checked once for the whole span. The
// count must be positive: with none the result is the inverted range 0xFFFFFFFF to 0.
template <class T>
void index_range(const T* indices, int32_t count, uint32_t* lo, uint32_t* hi) {
  uint32_t least = ~uint32_t{0}, most = 0;
  for (int32_t i = 0; i < count; ++i) {
    T v;
    // Copied byte-wise because the guest's index address need not be aligned for T.
    std::memcpy(&v, indices + i, sizeof v);
    least = std::min<uint32_t>(least, v);
    most = std::max<uint32_t>(most, v);
  }
  *lo = least;
  *hi = most;
}

// ---- The shims -----------------------------------------------------------------------

void glAlphaFunc(GuestContext113* ctx) { gl_ctx_alpha_func(arg(ctx, 0), farg(ctx, 1)); }
// The tracker is not told of framebuffer binds, so later draws keep going into the same frame
// lists.
void glBindFramebuffer(GuestContext113*) {}
void glBindTexture(GuestContext113* ctx) { gl_ctx_bind_texture(arg(ctx, 0), arg(ctx, 1)); }
void glBlendFunc(GuestContext113* ctx) { gl_ctx_blend_func(arg(ctx, 0), arg(ctx, 1)); }
// A fixed answer, matching the framebuffer entries that do nothing: a guest that tests for
// completeness carries on.
void glCheckFramebufferStatus(GuestContext113* ctx) { guest_return_113(ctx, gl::FRAMEBUFFER_COMPLETE); }
void glClear(GuestContext113* ctx) { gl_ctx_clear(arg(ctx, 0)); }

void glClearColor(GuestContext113* ctx) { gl_ctx_clear_color(farg(ctx, 0), farg(ctx, 1), farg(ctx, 2), farg(ctx, 3)); }

void glColor4f(GuestContext113* ctx) { gl_ctx_color(farg(ctx, 0), farg(ctx, 1), farg(ctx, 2), farg(ctx, 3)); }

// Stores the address without a range check; how many elements are read is known when a draw comes,
// and glDrawArrays and glDrawElements check it then.
void glColorPointer(GuestContext113* ctx) {
  gl_ctx_color_pointer(iarg(ctx, 0), arg(ctx, 1), iarg(ctx, 2), host_address(arg(ctx, 3)));
}

// Runs the upload and adds it to the totals. The count rises even when the tracker ignores the
// call, as for a level above 0. The steady clock keeps a change of the system time out of the sum.
template <class F>
void timed_upload(F upload) {
  const auto start = std::chrono::steady_clock::now();
  upload();
  const auto end = std::chrono::steady_clock::now();
  g_uploads.count += 1;
  g_uploads.ms += std::chrono::duration<double, std::milli>(end - start).count();
}

// target, level, internalformat, width; on the stack height, border,
// imageSize, data.
void glCompressedTexImage2D(GuestContext113* ctx) {
  // Words 0 to 3 are registers and 4 onwards stack words, so border, word 5, is passed over and
  // imageSize is word 6.
  const int32_t level = iarg(ctx, 1), width = iarg(ctx, 3), height = iarg(ctx, 4), size = iarg(ctx, 6);
  const uint32_t format = arg(ctx, 2), data = arg(ctx, 7);
  // Other levels are handed on unchecked, since the tracker ignores them. A negative size counts
  // as 0 bytes, because converting it to 64 unsigned bits would give a huge range.
  const uint8_t* bytes =
      level == 0 ? checked<const uint8_t>(data, size > 0 ? static_cast<uint64_t>(size) : 0, "glCompressedTexImage2D")
                 : reinterpret_cast<const uint8_t*>(host_address(data));
  // Set before the upload, which tags the texture record from it, and set on each call so that a 1
  // left by the chip loader does not mark later textures.
  gl_set_map_sheet_upload(enh_chip_loading_113() ? 1 : 0);
  timed_upload([&] { gl_ctx_compressed_tex_image(level, format, width, height, size, bytes); });
}

void glDeleteFramebuffers(GuestContext113*) {}
void glDeleteRenderbuffers(GuestContext113*) {}

void glDeleteTextures(GuestContext113* ctx) {
  const int32_t n = iarg(ctx, 0);
  // A count of 0 or less ends here; a negative one would turn into an enormous byte count in the
  // product below.
  if (n <= 0) return;
  gl_ctx_delete_textures(n, checked<const uint32_t>(arg(ctx, 1), uint64_t{4} * n, "glDeleteTextures"));
}

void glDepthFunc(GuestContext113* ctx) { gl_ctx_depth_func(arg(ctx, 0)); }
// The flag is a byte-sized boolean in a 32-bit word, so the upper bits are dropped: 0x100 counts
// as false.
void glDepthMask(GuestContext113* ctx) { gl_ctx_depth_mask(arg(ctx, 0) & 0xFF); }
void glDisable(GuestContext113* ctx) { gl_ctx_set_capability(arg(ctx, 0), 0); }
void glDisableClientState(GuestContext113* ctx) { gl_ctx_client_state(arg(ctx, 0), 0); }

void glDrawArrays(GuestContext113* ctx) {
  const uint32_t mode = arg(ctx, 0);
  const int32_t first = iarg(ctx, 1), count = iarg(ctx, 2);
  if (draw_reads(count)) {
    // The draw path numbers the elements first + i in 32 bits.
    const int64_t last = int64_t{first} + count - 1;
    uint32_t lo = static_cast<uint32_t>(first), hi = static_cast<uint32_t>(last);
    // With first -1 and count 3 the elements are 0xFFFFFFFF, 0 and 1, so the range becomes the
    // whole 32 bits. With first -5 the last is -3, nothing wraps, and the two casts above are
    // right as they stand.
    if (first < 0 && last >= 0) lo = 0, hi = ~uint32_t{0};  // wraps past 0xFFFFFFFF
    if (!arrays_in_guest_memory(lo, hi)) return log_skipped("glDrawArrays", mode, count);
  }
  gl_ctx_draw_arrays(mode, first, count);
}

void glDrawElements(GuestContext113* ctx) {
  const uint32_t mode = arg(ctx, 0), type = arg(ctx, 2), indices = arg(ctx, 3);
  const int32_t count = iarg(ctx, 1);
  // An unknown index type gives size 0, which leaves out the checks and passes the type on for the
  // tracker to judge.
  const int size = type == gl::UNSIGNED_BYTE ? 1 : type == gl::UNSIGNED_SHORT ? 2 : type == gl::UNSIGNED_INT ? 4 : 0;
  if (draw_reads(count) && indices != 0 && size != 0) {
    // Widened first: a count near 2^31 times 4 bytes does not fit 32 bits.
    const uint64_t bytes = uint64_t{static_cast<uint32_t>(count)} * size;
    // The index data must pass before index_range reads them; the arrays can be checked only
    // afterwards, as their span comes from those indices.
    if (!guest_range_ok_113(indices, bytes)) return log_skipped("glDrawElements", mode, count);
    const uint8_t* data = guest_memory_base() + indices;
    uint32_t lo = 0, hi = 0;
    if (size == 1)
      index_range(data, count, &lo, &hi);
    else if (size == 2)
      index_range(reinterpret_cast<const uint16_t*>(data), count, &lo, &hi);
    else
      index_range(reinterpret_cast<const uint32_t*>(data), count, &lo, &hi);
    // The whole span between the extremes is tested, so indices 0 and 65535 alone need everything
    // between them in guest memory as well.
    if (!arrays_in_guest_memory(lo, hi)) return log_skipped("glDrawElements", mode, count);
  }
  gl_ctx_draw_elements(mode, count, type, host_address(indices));
}

void glEnable(GuestContext113* ctx) { gl_ctx_set_capability(arg(ctx, 0), 1); }
void glEnableClientState(GuestContext113* ctx) { gl_ctx_client_state(arg(ctx, 0), 1); }
void glFinish(GuestContext113*) {}
void glFlush(GuestContext113*) {}
void glFogf(GuestContext113* ctx) { gl_ctx_fogf(arg(ctx, 0), farg(ctx, 1)); }

void glFogfv(GuestContext113* ctx) {
  const uint32_t pname = arg(ctx, 0);
  // The colour is four floats; for the other names one float is required, so a single value at the
  // very end of memory is accepted.
  gl_ctx_fogfv(pname, checked<const float>(arg(ctx, 1), pname == gl::FOG_COLOR ? 16 : 4, "glFogfv"));
}

void glGenTextures(GuestContext113* ctx) {
  const int32_t n = iarg(ctx, 0);
  if (n <= 0) return;
  gl_ctx_gen_textures(n, checked<uint32_t>(arg(ctx, 1), uint64_t{4} * n, "glGenTextures"));
}

// The tracker's handling of a bad enum leaves no error behind, so the guest is told there was
// none.
void glGetError(GuestContext113* ctx) { guest_return_113(ctx, gl::NO_ERROR); }

// The answers, guest heap copies made on the first call and kept.
void glGetString(GuestContext113* ctx) {
  struct Texts {
    uint32_t vendor, renderer, version, extensions;
  };
  // Made on the first call, not at program start, because the copies need the guest heap. Keeping
  // them gives the guest the same addresses each time.
  static const Texts texts = {guest_strdup("TesseraRealms-Recomp"), guest_strdup("GLES1 state tracker"),
                              guest_strdup("OpenGL ES-CM 1.1"),
                              guest_strdup("GL_OES_framebuffer_object GL_OES_compressed_paletted_texture")};
  switch (arg(ctx, 0)) {
    case gl::VENDOR:
      return guest_return_113(ctx, texts.vendor);
    case gl::RENDERER:
      return guest_return_113(ctx, texts.renderer);
    case gl::VERSION:
      return guest_return_113(ctx, texts.version);
    // Covers the extension query and unknown names alike, so the guest does not get null.
    default:
      return guest_return_113(ctx, texts.extensions);
  }
}

void glIsTexture(GuestContext113* ctx) { guest_return_113(ctx, gl_ctx_is_texture(arg(ctx, 0)) ? 1 : 0); }
void glLineWidth(GuestContext113*) {}
void glLoadIdentity(GuestContext113*) { gl_ctx_load_identity(); }

void glLoadMatrixf(GuestContext113* ctx) {
  const float* m = checked<const float>(arg(ctx, 0), 64, "glLoadMatrixf");
  if (m == nullptr) return;
  // The guest address may be unaligned for floats, so the tracker gets an aligned local copy.
  float copy[16];
  std::memcpy(copy, m, sizeof copy);
  gl_ctx_load_matrix(copy);
}

void glMatrixMode(GuestContext113* ctx) { gl_ctx_matrix_mode(arg(ctx, 0)); }

void glNormalPointer(GuestContext113* ctx) {
  // This entry has no size argument, so its words sit one place earlier than in the other pointer
  // entries.
  gl_ctx_normal_pointer(arg(ctx, 0), iarg(ctx, 1), host_address(arg(ctx, 2)));
}

void glPopMatrix(GuestContext113*) { gl_ctx_pop_matrix(); }
void glPushMatrix(GuestContext113*) { gl_ctx_push_matrix(); }
void glScissor(GuestContext113* ctx) { gl_ctx_scissor(iarg(ctx, 0), iarg(ctx, 1), iarg(ctx, 2), iarg(ctx, 3)); }

void glTexCoordPointer(GuestContext113* ctx) {
  gl_ctx_texcoord_pointer(iarg(ctx, 0), arg(ctx, 1), iarg(ctx, 2), host_address(arg(ctx, 3)));
}

void glTexEnvfv(GuestContext113* ctx) {
  const uint32_t target = arg(ctx, 0), pname = arg(ctx, 1);
  uint64_t bytes = 0;  // the tracker reads nothing for the others
  if (target == gl::TEXTURE_ENV && pname == gl::TEXTURE_ENV_COLOR) bytes = 16;
  if (target == gl::TEXTURE_ENV && pname == gl::TEXTURE_ENV_MODE) bytes = 4;
  gl_ctx_tex_envfv(target, pname, checked<const float>(arg(ctx, 2), bytes, "glTexEnvfv"));
}

void glTexEnvi(GuestContext113* ctx) { gl_ctx_tex_envi(arg(ctx, 0), arg(ctx, 1), iarg(ctx, 2)); }

// target, level, internalformat, width; on the stack height, border, format,
// type, pixels.
void glTexImage2D(GuestContext113* ctx) {
  // The internal format, word 2, and border, word 5, are not passed on; the tracker works from
  // format and type.
  const int32_t level = iarg(ctx, 1), width = iarg(ctx, 3), height = iarg(ctx, 4);
  const uint32_t format = arg(ctx, 6), type = arg(ctx, 7), pixels = arg(ctx, 8);
  const uint8_t* data =
      level == 0 ? checked<const uint8_t>(pixels, texture_upload_bytes(width, height, format, type), "glTexImage2D")
                 : reinterpret_cast<const uint8_t*>(host_address(pixels));
  timed_upload([&] { gl_ctx_tex_image(level, width, height, format, type, data); });
}

void glTexParameteri(GuestContext113* ctx) { gl_ctx_tex_parameter(arg(ctx, 0), arg(ctx, 1), iarg(ctx, 2)); }
void glTranslatef(GuestContext113* ctx) { gl_ctx_translate(farg(ctx, 0), farg(ctx, 1), farg(ctx, 2)); }

void glVertexPointer(GuestContext113* ctx) {
  gl_ctx_vertex_pointer(iarg(ctx, 0), arg(ctx, 1), iarg(ctx, 2), host_address(arg(ctx, 3)));
}

void glViewport(GuestContext113* ctx) { gl_ctx_viewport(iarg(ctx, 0), iarg(ctx, 1), iarg(ctx, 2), iarg(ctx, 3)); }

}  // namespace

// One token gives both the string and the function, so a row cannot pair a name with another
// entry's shim.
#define GLES_SHIM(name) \
  { #name, name }
// A missing row would leave a null name, which gles_shim_113 would pass to strcmp; an extra row
// does not compile. Change the count in the header together with the rows.
const GlesShim113 kGlesShims113[kGlesShimCount113] = {
    GLES_SHIM(glAlphaFunc),
    GLES_SHIM(glBindFramebuffer),
    GLES_SHIM(glBindTexture),
    GLES_SHIM(glBlendFunc),
    GLES_SHIM(glCheckFramebufferStatus),
    GLES_SHIM(glClear),
    GLES_SHIM(glClearColor),
    GLES_SHIM(glColor4f),
    GLES_SHIM(glColorPointer),
    GLES_SHIM(glCompressedTexImage2D),
    GLES_SHIM(glDeleteFramebuffers),
    GLES_SHIM(glDeleteRenderbuffers),
    GLES_SHIM(glDeleteTextures),
    GLES_SHIM(glDepthFunc),
    GLES_SHIM(glDepthMask),
    GLES_SHIM(glDisable),
    GLES_SHIM(glDisableClientState),
    GLES_SHIM(glDrawArrays),
    GLES_SHIM(glDrawElements),
    GLES_SHIM(glEnable),
    GLES_SHIM(glEnableClientState),
    GLES_SHIM(glFinish),
    GLES_SHIM(glFlush),
    GLES_SHIM(glFogf),
    GLES_SHIM(glFogfv),
    GLES_SHIM(glGenTextures),
    GLES_SHIM(glGetError),
    GLES_SHIM(glGetString),
    GLES_SHIM(glIsTexture),
    GLES_SHIM(glLineWidth),
    GLES_SHIM(glLoadIdentity),
    GLES_SHIM(glLoadMatrixf),
    GLES_SHIM(glMatrixMode),
    GLES_SHIM(glNormalPointer),
    GLES_SHIM(glPopMatrix),
    GLES_SHIM(glPushMatrix),
    GLES_SHIM(glScissor),
    GLES_SHIM(glTexCoordPointer),
    GLES_SHIM(glTexEnvfv),
    GLES_SHIM(glTexEnvi),
    GLES_SHIM(glTexImage2D),
    GLES_SHIM(glTexParameteri),
    GLES_SHIM(glTranslatef),
    GLES_SHIM(glVertexPointer),
    GLES_SHIM(glViewport),
};
#undef GLES_SHIM

// A linear search over the table, suited to binding imports once rather than to a lookup per call.
// The caller has to handle null.
GuestShim113 gles_shim_113(const char* name) {
  for (const GlesShim113& row : kGlesShims113)
    if (std::strcmp(row.name, name) == 0) return row.fn;
  return nullptr;
}

GlUploadStats113 gl_upload_stats_113() { return g_uploads; }

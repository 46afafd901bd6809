// The OpenGL ES 1.x functions the game imports: each reads its arguments
// from the guest registers (AArch64: integers and pointers in x0.., floats in
// s0..; the ninth argument on the guest stack) and calls the state tracker,
// the texture table or the draw path.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "render/gl_context.h"
#include "render/gl_draw.h"
#include "render/gl_enums.h"
#include "render/gl_trace.h"
#include "render/gles_entry.guest.h"
#include "render/texture_table.h"
#include "runtime/image.h"

namespace {

// glGetString hands out the addresses of these arrays, so they need static storage: the guest may
// keep the pointer for as long as it runs.
constexpr char kVendor[] = "TesseraRealms-Recomp";
constexpr char kRenderer[] = "GLES1 state tracker";
constexpr char kVersion[] = "OpenGL ES-CM 1.1";
constexpr char kExtensions[] = "GL_OES_framebuffer_object GL_OES_compressed_paletted_texture";

uint32_t g_dump_counter = 0;

// TRX_DUMP_TEX: byte RGB / RGBA uploads written as PAM files, as they arrive.
void dump_tex(int32_t width, int32_t height, uint32_t format, uint32_t type, const uint8_t* pixels) {
  const char* folder = std::getenv("TRX_DUMP_TEX");
  // The counter advances before the filters below, so the number in a file name is the position of
  // the upload among all glTexImage2D calls. Skipped uploads leave gaps in the numbering.
  uint32_t n = g_dump_counter++;
  if (folder == nullptr || type != gl::UNSIGNED_BYTE || pixels == nullptr ||
      (format != gl::RGB && format != gl::RGBA) || width <= 0 || height <= 0)
    return;
  int depth = format == gl::RGB ? 3 : 4;
  char path[4096];
  int len = std::snprintf(path, sizeof path, "%s/tex%03d_%dx%d.pam", folder, static_cast<int>(n), width, height);
  // snprintf returns the length it wanted to write, so a value at or above the buffer size means
  // the path was cut off. Such a dump is dropped instead of going to a wrong file name.
  if (len < 0 || static_cast<size_t>(len) >= sizeof path) return;
  FILE* f = std::fopen(path, "wb");
  if (f == nullptr) return;
  std::fprintf(f, "P7\nWIDTH %d\nHEIGHT %d\nDEPTH %d\nMAXVAL 255\nTUPLTYPE %s\nENDHDR\n", width, height, depth,
               depth == 3 ? "RGB" : "RGB_ALPHA");
  // The texels are taken as one contiguous block, width * height * depth bytes: a 2x3 RGBA image
  // is 2 * 3 * 4 = 24. Widening to size_t first keeps the product from overflowing int.
  std::fwrite(pixels, 1, static_cast<size_t>(width) * static_cast<size_t>(height) * depth, f);
  std::fclose(f);
}

// Offsets from the guest image base, not absolute addresses, and tied to one build of the guest
// image. The range is half open: the end offset is the first one outside the function.
constexpr uint64_t kChipLoaderStart = 0x3bb5e0;  // FieldClass::LoadChipImage(int, int, int)
constexpr uint64_t kChipLoaderEnd = 0x3bb768;

bool in_chip_loader(uint64_t address) {
  if (guest_image.base == nullptr) return false;
  // An address below the base wraps around to a huge unsigned offset, which the upper bound then
  // rejects, so no separate check is needed.
  uint64_t off = address - guest_image_base();
  return off >= kChipLoaderStart && off < kChipLoaderEnd;
}

// The map-sheet test of glCompressedTexImage2D: whether the return address
// in x30, or one of the next 7 frame records from x29, lies in the field's
// map-chip loader.
bool called_from_chip_loader(const GuestContext* ctx) {
  // x30 covers a direct call from the loader. The walk below covers a call that came through
  // helper functions, whose own return addresses were saved in frame records.
  if (in_chip_loader(ctx->x[30])) return true;
  uint64_t fp = ctx->x[29];
  uint64_t lo = reinterpret_cast<uint64_t>(ctx->stack_base);
  uint64_t hi = reinterpret_cast<uint64_t>(ctx->stack_end);
  // The limit also ends the walk if damaged records form a loop.
  for (int i = 0; i < 7; ++i) {
    // A zero link marks the end of the chain. A misaligned value or one in the first 4096 bytes
    // can't be a frame record, so the walk gives up before reading through it.
    if (fp == 0 || fp % 8 != 0 || fp < 4096) return false;
    // Frame records live on the guest stack: never follow one outside it.
    if (ctx->stack_base != nullptr && (fp < lo || fp > hi - 16)) return false;
    // An AArch64 frame record holds the caller's x29 at offset 0 and the saved return address at
    // offset 8. The return address is tested before the walk moves on to the caller's record.
    if (in_chip_loader(guest_read<uint64_t>(fp + 8))) return true;
    fp = guest_read<uint64_t>(fp);
  }
  return false;
}

}  // namespace

uint32_t gl_dump_tex_counter() { return g_dump_counter; }
void gl_dump_tex_reset_for_tests() { g_dump_counter = 0; }

// Counts a call and, while the call trace is open, writes its line.
#define COUNT(name, ...)                                              \
  do {                                                                \
    if (gl_call_count(kCall_##name)) gl_call_trace_line(__VA_ARGS__); \
  } while (0)

// Integer and float arguments are numbered separately, so the function is integer 0 and the
// reference value is float 0, although it comes second in the C signature. COUNT evaluates its
// format arguments only when a line is to be written, so they must not carry side effects the shim
// relies on.
GUEST_SHIM(gles, glAlphaFunc, "glAlphaFunc") {
  COUNT(glAlphaFunc, "glAlphaFunc(%#x, %g)", guest_uint(ctx, 0), guest_float(ctx, 0));
  gl_ctx_alpha_func(guest_uint(ctx, 0), guest_float(ctx, 0));
}

// The call is counted and traced but changes no state, so binding a framebuffer doesn't redirect
// later draws.
GUEST_SHIM(gles, glBindFramebuffer, "glBindFramebuffer") {
  COUNT(glBindFramebuffer, "glBindFramebuffer(%#x, %u)", guest_uint(ctx, 0), guest_uint(ctx, 1));
}

GUEST_SHIM(gles, glBindTexture, "glBindTexture") {
  COUNT(glBindTexture, "glBindTexture(%#x, %u)", guest_uint(ctx, 0), guest_uint(ctx, 1));
  gl_ctx_bind_texture(guest_uint(ctx, 0), guest_uint(ctx, 1));
}

GUEST_SHIM(gles, glBlendFunc, "glBlendFunc") {
  COUNT(glBlendFunc, "glBlendFunc(%#x, %#x)", guest_uint(ctx, 0), guest_uint(ctx, 1));
  gl_ctx_blend_func(guest_uint(ctx, 0), guest_uint(ctx, 1));
}

GUEST_SHIM(gles, glCheckFramebufferStatus, "glCheckFramebufferStatus") {
  COUNT(glCheckFramebufferStatus, "glCheckFramebufferStatus(%#x)", guest_uint(ctx, 0));
  // The target is ignored: whatever framebuffer the guest asks about is reported as complete.
  guest_return_word(ctx, gl::FRAMEBUFFER_COMPLETE);
}

GUEST_SHIM(gles, glClear, "glClear") {
  COUNT(glClear, "glClear(%#x)", guest_uint(ctx, 0));
  gl_ctx_clear(guest_uint(ctx, 0));
}

GUEST_SHIM(gles, glClearColor, "glClearColor") {
  COUNT(glClearColor, "glClearColor(%g, %g, %g, %g)", guest_float(ctx, 0), guest_float(ctx, 1), guest_float(ctx, 2),
        guest_float(ctx, 3));
  gl_ctx_clear_color(guest_float(ctx, 0), guest_float(ctx, 1), guest_float(ctx, 2), guest_float(ctx, 3));
}

GUEST_SHIM(gles, glColor4f, "glColor4f") {
  COUNT(glColor4f, "glColor4f(%g, %g, %g, %g)", guest_float(ctx, 0), guest_float(ctx, 1), guest_float(ctx, 2),
        guest_float(ctx, 3));
  gl_ctx_color(guest_float(ctx, 0), guest_float(ctx, 1), guest_float(ctx, 2), guest_float(ctx, 3));
}

GUEST_SHIM(gles, glColorPointer, "glColorPointer") {
  COUNT(glColorPointer, "glColorPointer(%d, %#x, %d, %p)", guest_int(ctx, 0), guest_uint(ctx, 1), guest_int(ctx, 2),
        guest_ptr<void>(guest_pointer(ctx, 3)));
  // The pointer goes on as the raw register value and nothing is read through it here. In OpenGL
  // ES a client array is read when a draw call uses it, so the guest may fill the memory after
  // this call.
  gl_ctx_color_pointer(guest_int(ctx, 0), guest_uint(ctx, 1), guest_int(ctx, 2), ctx->x[3]);
}

GUEST_SHIM(gles, glCompressedTexImage2D, "glCompressedTexImage2D") {
  COUNT(glCompressedTexImage2D, "glCompressedTexImage2D(%#x, %d, %#x, %dx%d, %d, %d, %p)", guest_uint(ctx, 0),
        guest_int(ctx, 1), guest_uint(ctx, 2), guest_int(ctx, 3), guest_int(ctx, 4), guest_int(ctx, 5),
        guest_int(ctx, 6), guest_ptr<void>(guest_pointer(ctx, 7)));
  // The flag is written on each call, with 0 as well as 1, so the answer for one upload can't
  // carry over to the next. It has to be set before the upload below starts.
  gl_set_map_sheet_upload(called_from_chip_loader(ctx) ? 1 : 0);
  // Target (argument 0) and border (argument 5) appear in the trace line but are not passed on.
  // Argument 6 is the size of the compressed data in bytes.
  gl_ctx_compressed_tex_image(guest_int(ctx, 1), guest_uint(ctx, 2), guest_int(ctx, 3), guest_int(ctx, 4),
                              guest_int(ctx, 6), guest_ptr<const uint8_t>(ctx->x[7]));
}

GUEST_SHIM(gles, glDeleteFramebuffers, "glDeleteFramebuffers") {
  COUNT(glDeleteFramebuffers, "glDeleteFramebuffers(%d, %p)", guest_int(ctx, 0),
        guest_ptr<void>(guest_pointer(ctx, 1)));
}

GUEST_SHIM(gles, glDeleteRenderbuffers, "glDeleteRenderbuffers") {
  COUNT(glDeleteRenderbuffers, "glDeleteRenderbuffers(%d, %p)", guest_int(ctx, 0),
        guest_ptr<void>(guest_pointer(ctx, 1)));
}

GUEST_SHIM(gles, glDeleteTextures, "glDeleteTextures") {
  COUNT(glDeleteTextures, "glDeleteTextures(%d, %p)", guest_int(ctx, 0), guest_ptr<void>(guest_pointer(ctx, 1)));
  gl_ctx_delete_textures(guest_int(ctx, 0), guest_ptr<const uint32_t>(ctx->x[1]));
}

GUEST_SHIM(gles, glDepthFunc, "glDepthFunc") {
  COUNT(glDepthFunc, "glDepthFunc(%#x)", guest_uint(ctx, 0));
  gl_ctx_depth_func(guest_uint(ctx, 0));
}

GUEST_SHIM(gles, glDepthMask, "glDepthMask") {
  // A GLboolean is one byte and the calling convention leaves the upper bits of the register
  // unspecified, so they are masked off: 0x100 counts as false.
  COUNT(glDepthMask, "glDepthMask(%u)", static_cast<unsigned>(ctx->x[0] & 0xFF));
  gl_ctx_depth_mask(static_cast<uint32_t>(ctx->x[0] & 0xFF));
}

GUEST_SHIM(gles, glDisable, "glDisable") {
  COUNT(glDisable, "glDisable(%#x)", guest_uint(ctx, 0));
  // Shares its setter with glEnable, with 0 for off and 1 for on; the client-state pair works in
  // the same way.
  gl_ctx_set_capability(guest_uint(ctx, 0), 0);
}

GUEST_SHIM(gles, glDisableClientState, "glDisableClientState") {
  COUNT(glDisableClientState, "glDisableClientState(%#x)", guest_uint(ctx, 0));
  gl_ctx_client_state(guest_uint(ctx, 0), 0);
}

GUEST_SHIM(gles, glDrawArrays, "glDrawArrays") {
  COUNT(glDrawArrays, "glDrawArrays(%#x, %d, %d)", guest_uint(ctx, 0), guest_int(ctx, 1), guest_int(ctx, 2));
  gl_ctx_draw_arrays(guest_uint(ctx, 0), guest_int(ctx, 1), guest_int(ctx, 2));
}

GUEST_SHIM(gles, glDrawElements, "glDrawElements") {
  COUNT(glDrawElements, "glDrawElements(%#x, %d, %#x, %p)", guest_uint(ctx, 0), guest_int(ctx, 1), guest_uint(ctx, 2),
        guest_ptr<void>(guest_pointer(ctx, 3)));
  gl_ctx_draw_elements(guest_uint(ctx, 0), guest_int(ctx, 1), guest_uint(ctx, 2), ctx->x[3]);
}

GUEST_SHIM(gles, glEnable, "glEnable") {
  COUNT(glEnable, "glEnable(%#x)", guest_uint(ctx, 0));
  gl_ctx_set_capability(guest_uint(ctx, 0), 1);
}

GUEST_SHIM(gles, glEnableClientState, "glEnableClientState") {
  COUNT(glEnableClientState, "glEnableClientState(%#x)", guest_uint(ctx, 0));
  gl_ctx_client_state(guest_uint(ctx, 0), 1);
}

// Nothing is waited for: the call is counted and traced, and control returns to the guest at once.
// glFlush behaves alike.
GUEST_SHIM(gles, glFinish, "glFinish") { COUNT(glFinish, "glFinish()"); }

GUEST_SHIM(gles, glFlush, "glFlush") { COUNT(glFlush, "glFlush()"); }

GUEST_SHIM(gles, glFogf, "glFogf") {
  COUNT(glFogf, "glFogf(%#x, %g)", guest_uint(ctx, 0), guest_float(ctx, 0));
  gl_ctx_fogf(guest_uint(ctx, 0), guest_float(ctx, 0));
}

GUEST_SHIM(gles, glFogfv, "glFogfv") {
  COUNT(glFogfv, "glFogfv(%#x, %p)", guest_uint(ctx, 0), guest_ptr<void>(guest_pointer(ctx, 1)));
  gl_ctx_fogfv(guest_uint(ctx, 0), guest_ptr<const float>(ctx->x[1]));
}

GUEST_SHIM(gles, glGenTextures, "glGenTextures") {
  COUNT(glGenTextures, "glGenTextures(%d, %p)", guest_int(ctx, 0), guest_ptr<void>(guest_pointer(ctx, 1)));
  gl_ctx_gen_textures(guest_int(ctx, 0), guest_ptr<uint32_t>(ctx->x[1]));
}

// Answers NO_ERROR whatever earlier calls did, so a guest loop that drains errors ends on its
// first pass. The call is neither counted nor traced.
GUEST_SHIM(gles, glGetError, "glGetError") { guest_return_word(ctx, gl::NO_ERROR); }

GUEST_SHIM(gles, glGetString, "glGetString") {
  COUNT(glGetString, "glGetString(%#x)", guest_uint(ctx, 0));
  const char* s;
  switch (guest_uint(ctx, 0)) {
    case gl::VENDOR:
      s = kVendor;
      break;
    case gl::RENDERER:
      s = kRenderer;
      break;
    case gl::VERSION:
      s = kVersion;
      break;
    // EXTENSIONS and unknown names share this branch, so the guest gets a readable string for
    // whatever value it passes, never a null pointer.
    default:
      s = kExtensions;
      break;
  }
  guest_return_pointer(ctx, guest_addr(s));
}

// Not counted or traced, like glGetError. The name is the low 32 bits of x0.
GUEST_SHIM(gles, glIsTexture, "glIsTexture") { guest_return_bool(ctx, gl_ctx_is_texture(guest_uint(ctx, 0))); }

GUEST_SHIM(gles, glLineWidth, "glLineWidth") {
  COUNT(glLineWidth, "glLineWidth(%g)", guest_float(ctx, 0));
  gl_ctx_line_width(guest_float(ctx, 0));
}

GUEST_SHIM(gles, glLoadIdentity, "glLoadIdentity") {
  COUNT(glLoadIdentity, "glLoadIdentity()");
  gl_ctx_load_identity();
}

GUEST_SHIM(gles, glLoadMatrixf, "glLoadMatrixf") {
  COUNT(glLoadMatrixf, "glLoadMatrixf(%p)", guest_ptr<void>(guest_pointer(ctx, 0)));
  // A null matrix leaves the current one as it was, though the call has been counted by then.
  // Without this return the copy below would read from address 0.
  if (ctx->x[0] == 0) return;
  float m[16];
  // Copying 16 floats, 64 bytes, into a local array works for any guest alignment, which a cast to
  // a float pointer would not promise.
  std::memcpy(m, guest_ptr<void>(guest_pointer(ctx, 0)), sizeof m);
  gl_ctx_load_matrix(m);
}

GUEST_SHIM(gles, glMatrixMode, "glMatrixMode") {
  COUNT(glMatrixMode, "glMatrixMode(%#x)", guest_uint(ctx, 0));
  gl_ctx_matrix_mode(guest_uint(ctx, 0));
}

GUEST_SHIM(gles, glNormalPointer, "glNormalPointer") {
  COUNT(glNormalPointer, "glNormalPointer(%#x, %d, %p)", guest_uint(ctx, 0), guest_int(ctx, 1),
        guest_ptr<void>(guest_pointer(ctx, 2)));
  // A normal has a fixed three components, so there is no size argument and type, stride and
  // pointer each sit one register earlier than in the other pointer calls.
  gl_ctx_normal_pointer(guest_uint(ctx, 0), guest_int(ctx, 1), ctx->x[2]);
}

GUEST_SHIM(gles, glPopMatrix, "glPopMatrix") {
  COUNT(glPopMatrix, "glPopMatrix()");
  gl_ctx_pop_matrix();
}

GUEST_SHIM(gles, glPushMatrix, "glPushMatrix") {
  COUNT(glPushMatrix, "glPushMatrix()");
  gl_ctx_push_matrix();
}

GUEST_SHIM(gles, glScissor, "glScissor") {
  COUNT(glScissor, "glScissor(%d, %d, %d, %d)", guest_int(ctx, 0), guest_int(ctx, 1), guest_int(ctx, 2),
        guest_int(ctx, 3));
  gl_ctx_scissor(guest_int(ctx, 0), guest_int(ctx, 1), guest_int(ctx, 2), guest_int(ctx, 3));
}

GUEST_SHIM(gles, glTexCoordPointer, "glTexCoordPointer") {
  COUNT(glTexCoordPointer, "glTexCoordPointer(%d, %#x, %d, %p)", guest_int(ctx, 0), guest_uint(ctx, 1),
        guest_int(ctx, 2), guest_ptr<void>(guest_pointer(ctx, 3)));
  gl_ctx_texcoord_pointer(guest_int(ctx, 0), guest_uint(ctx, 1), guest_int(ctx, 2), ctx->x[3]);
}

GUEST_SHIM(gles, glTexEnvfv, "glTexEnvfv") {
  COUNT(glTexEnvfv, "glTexEnvfv(%#x, %#x, %p)", guest_uint(ctx, 0), guest_uint(ctx, 1),
        guest_ptr<void>(guest_pointer(ctx, 2)));
  gl_ctx_tex_envfv(guest_uint(ctx, 0), guest_uint(ctx, 1), guest_ptr<const float>(ctx->x[2]));
}

GUEST_SHIM(gles, glTexEnvi, "glTexEnvi") {
  COUNT(glTexEnvi, "glTexEnvi(%#x, %#x, %d)", guest_uint(ctx, 0), guest_uint(ctx, 1), guest_int(ctx, 2));
  gl_ctx_tex_envi(guest_uint(ctx, 0), guest_uint(ctx, 1), guest_int(ctx, 2));
}

GUEST_SHIM(gles, glTexImage2D, "glTexImage2D") {
  // x0 to x7 carry the first eight arguments, so the pixel pointer is the 64-bit word at the guest
  // stack pointer. It is read without moving sp, which the caller still owns.
  uint64_t pixels = guest_read<uint64_t>(ctx->sp);
  COUNT(glTexImage2D, "glTexImage2D(%#x, %d, %#x, %dx%d, %d, %#x, %#x, %p)", guest_uint(ctx, 0), guest_int(ctx, 1),
        guest_uint(ctx, 2), guest_int(ctx, 3), guest_int(ctx, 4), guest_int(ctx, 5), guest_uint(ctx, 6),
        guest_uint(ctx, 7), reinterpret_cast<void*>(pixels));
  const uint8_t* data = guest_ptr<const uint8_t>(pixels);
  // Runs for each call, even with dumping off, because the upload counter advances in here.
  dump_tex(guest_int(ctx, 3), guest_int(ctx, 4), guest_uint(ctx, 6), guest_uint(ctx, 7), data);
  // The pixel format comes from argument 6. The internal format in argument 2 is traced but not
  // handed to the tracker, and neither are target and border.
  gl_ctx_tex_image(guest_int(ctx, 1), guest_int(ctx, 3), guest_int(ctx, 4), guest_uint(ctx, 6), guest_uint(ctx, 7),
                   data);
}

GUEST_SHIM(gles, glTexParameteri, "glTexParameteri") {
  COUNT(glTexParameteri, "glTexParameteri(%#x, %#x, %d)", guest_uint(ctx, 0), guest_uint(ctx, 1), guest_int(ctx, 2));
  // The value travels as a plain int, so enum values such as LINEAR (0x2601) show up in decimal in
  // the trace, here as 9729.
  gl_ctx_tex_parameter(guest_uint(ctx, 0), guest_uint(ctx, 1), guest_int(ctx, 2));
}

GUEST_SHIM(gles, glTranslatef, "glTranslatef") {
  COUNT(glTranslatef, "glTranslatef(%g, %g, %g)", guest_float(ctx, 0), guest_float(ctx, 1), guest_float(ctx, 2));
  gl_ctx_translate(guest_float(ctx, 0), guest_float(ctx, 1), guest_float(ctx, 2));
}

GUEST_SHIM(gles, glVertexPointer, "glVertexPointer") {
  COUNT(glVertexPointer, "glVertexPointer(%d, %#x, %d, %p)", guest_int(ctx, 0), guest_uint(ctx, 1), guest_int(ctx, 2),
        guest_ptr<void>(guest_pointer(ctx, 3)));
  gl_ctx_vertex_pointer(guest_int(ctx, 0), guest_uint(ctx, 1), guest_int(ctx, 2), ctx->x[3]);
}

GUEST_SHIM(gles, glViewport, "glViewport") {
  COUNT(glViewport, "glViewport(%d, %d, %d, %d)", guest_int(ctx, 0), guest_int(ctx, 1), guest_int(ctx, 2),
        guest_int(ctx, 3));
  gl_ctx_viewport(guest_int(ctx, 0), guest_int(ctx, 1), guest_int(ctx, 2), guest_int(ctx, 3));
}

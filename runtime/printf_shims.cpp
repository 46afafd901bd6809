// The guest printf family over guest_printf_core.
#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "runtime/guest.h"
#include "runtime/guest_args.h"
#include "runtime/libc_shims.h"
#include "runtime/log.h"
#include "runtime/printf_shims.guest.h"

namespace {

// The terminator takes one byte, so at most 4095 characters reach the stream.
constexpr uint64_t kStreamText = 4096;

// The text is built on the stack and then handed to fputs. With stream 0 nothing is written, but
// the format is still run and its length returned. The count is that of the whole text, even when
// the buffer cut it.
void print_to_stream(GuestContext* ctx, uint64_t guest_stream, const char* format, GuestArgSource* args) {
  char text[kStreamText];
  int n = guest_printf_core(text, sizeof text, format, args);
  if (guest_stream != 0) std::fputs(text, libc_stream_map(guest_stream));
  guest_return_int(ctx, n);
}

// One flag for each form, so a cut in one does not silence the other. They are atomic because
// several guest threads may print at once.
std::atomic<bool> g_cut_vsnprintf{false}, g_cut_vsprintf{false};

// exchange gives back the old value, so one caller alone logs even when threads race. `wanted`
// counts the terminator: callers pass n + 1.
void note_cut(std::atomic<bool>& told, const char* form, int64_t wanted, uint64_t size) {
  if (!told.exchange(true))
    log_printf("libc: %s needs %lld bytes but the buffer holds %llu: cut to the buffer\n", form,
               static_cast<long long>(wanted), static_cast<unsigned long long>(size));
}

}  // namespace

// Stream and format take x0 and x1, so the variable arguments start at x2 and, for floating point,
// at d0.
GUEST_SHIM(libc, libc_fprintf, "fprintf") {
  GuestArgSource args;
  guest_args_from_registers(&args, ctx, 2, 0);
  print_to_stream(ctx, ctx->x[0], guest_ptr<const char>(ctx->x[1]), &args);
}

// Same path as fprintf, but x2 holds the address of the caller's va_list.
GUEST_SHIM(libc, libc_vfprintf, "vfprintf") {
  GuestArgSource args;
  guest_args_from_va_list(&args, ctx, ctx->x[2]);
  print_to_stream(ctx, ctx->x[0], guest_ptr<const char>(ctx->x[1]), &args);
}

// buffer, size, flag, object size, format, va_list. The text never goes past
// the object size when the caller gave one (all ones: unknown).
GUEST_SHIM(libc, libc_vsnprintf_chk, "__vsnprintf_chk") {
  // The flag in x2 is not read.
  uint64_t size = ctx->x[1], object_size = ctx->x[3];
  GuestArgSource args;
  guest_args_from_va_list(&args, ctx, ctx->x[5]);
  // The smaller of the two limits: size 100 with object size 8 gives 8, so 7 characters and the
  // terminator. All ones is never below the size, so then the size alone counts.
  uint64_t bound = size;
  if (size > object_size) bound = object_size;
  int n = guest_printf_core(guest_ptr<char>(ctx->x[0]), bound, guest_ptr<const char>(ctx->x[4]), &args);
  // Told only when the object size did the cutting. A cut at the caller's own size is ordinary
  // snprintf behaviour and stays silent.
  if (bound < size && static_cast<uint64_t>(n) >= bound) note_cut(g_cut_vsnprintf, "__vsnprintf_chk", n + 1, bound);
  guest_return_int(ctx, n);
}

// buffer, flag, object size, format, va_list: bounded by the object size.
GUEST_SHIM(libc, libc_vsprintf_chk, "__vsprintf_chk") {
  uint64_t object_size = ctx->x[2];
  GuestArgSource args;
  guest_args_from_va_list(&args, ctx, ctx->x[4]);
  int n = guest_printf_core(guest_ptr<char>(ctx->x[0]), object_size, guest_ptr<const char>(ctx->x[3]), &args);
  // A length equal to the object size is already a cut, as the terminator needs one byte more.
  if (static_cast<uint64_t>(n) >= object_size) note_cut(g_cut_vsprintf, "__vsprintf_chk", n + 1, object_size);
  guest_return_int(ctx, n);
}

// result pointer, format, va_list: measured, then formatted into a host
// allocation the game frees with free().
GUEST_SHIM(libc, libc_vasprintf, "vasprintf") {
  uint64_t result = ctx->x[0];
  const char* format = guest_ptr<const char>(ctx->x[1]);
  // Two sources over the same va_list: the measuring pass uses up its own, and the second pass
  // must start again at the first argument.
  GuestArgSource measure, fill;
  guest_args_from_va_list(&measure, ctx, ctx->x[2]);
  guest_args_from_va_list(&fill, ctx, ctx->x[2]);
  int n = guest_printf_core(nullptr, 0, format, &measure);
  char* text = static_cast<char*>(std::malloc(static_cast<size_t>(n) + 1));
  // On failure the caller's pointer is cleared and -1 returned.
  if (text == nullptr) {
    if (result != 0) guest_write<uint64_t>(result, 0);
    guest_return_int(ctx, -1);
    return;
  }
  guest_printf_core(text, static_cast<uint64_t>(n) + 1, format, &fill);
  // The block now belongs to the game; with no place to store its address it is freed here, and
  // the length is still returned.
  if (result != 0)
    guest_write<uint64_t>(result, guest_addr(text));
  else
    std::free(text);
  guest_return_int(ctx, n);
}

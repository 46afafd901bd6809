// The guest C library: files, memory, strings, sorting, errors, process and
// system queries. Guest pointers are host pointers, so buffers and strings go
// to the host C runtime unchanged.
#include "runtime/libc_shims.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "runtime/guest.h"
#include "runtime/guest_args.h"
#include "runtime/libc_shims.guest.h"
#include "runtime/log.h"

// The test is half-open: the first byte of the area counts as a standard stream and the byte just
// past it does not. Comparing before subtracting keeps an address below the area from wrapping
// round to a huge unsigned offset.
bool libc_is_std_stream(uint64_t guest_stream) {
  uint64_t area = guest_addr(guest_stdio_area);
  return guest_stream >= area && guest_stream - area < kGuestStdioSize;
}

// Translates a guest stream into a host one. Inside the stdio area the record index decides:
// offset 0 gives stdin, one record size further gives stdout, and later records give stderr. Any
// other value is taken to be a host FILE* that fopen handed to the guest, so it is only cast back.
// Null also passes through as null.
FILE* libc_stream_map(uint64_t guest_stream) {
  if (libc_is_std_stream(guest_stream)) {
    switch ((guest_stream - guest_addr(guest_stdio_area)) / kGuestFileRecordSize) {
      case 0:
        return stdin;
      case 1:
        return stdout;
      default:
        return stderr;
    }
  }
  return reinterpret_cast<FILE*>(guest_stream);
}

// Adds 'b' when the mode lacks it, so that a host with a text mode does not translate line ends:
// "r" becomes "rb", "r+" becomes "r+b", and "rb" stays. At most 14 characters are taken, which
// leaves room in the 16 bytes for the added 'b' and the terminator.
void libc_fopen_mode(const char* game_mode, char out[16]) {
  size_t n = strnlen(game_mode, 14);
  std::memcpy(out, game_mode, n);
  out[n] = '\0';
  if (std::strchr(out, 'b') == nullptr) {
    out[n] = 'b';
    out[n + 1] = '\0';
  }
}

namespace {

// Borrowed, not owned: the table must stay alive for as long as shims may use it. The release
// store in libc_file_hooks_set pairs with the acquire load in file_hooks, so a thread that sees
// the pointer also sees the filled-in table.
std::atomic<const LibcFileHooks*> g_file_hooks{nullptr};

// The shim name serves only the fatal message, which tells which call came before the hooks were
// set.
const LibcFileHooks& file_hooks(const char* shim) {
  const LibcFileHooks* hooks = g_file_hooks.load(std::memory_order_acquire);
  if (hooks == nullptr) guest_fatal("%s: no file hooks installed", shim);
  return *hooks;
}

}  // namespace

void libc_file_hooks_set(const LibcFileHooks* hooks) { g_file_hooks.store(hooks, std::memory_order_release); }

namespace {

// Makes an optional guest string printable. One byte is probed, so the caller still has to pass a
// terminated string.
const char* text_or_null(uint64_t p) { return guest_memory_readable(p, 1) ? guest_ptr<const char>(p) : "(null)"; }

// A stream argument: null (with EINVAL) for a null guest pointer, which the
// host C runtime would dereference.
FILE* stream_arg(uint64_t guest_stream) {
  if (guest_stream == 0) {
    errno = EINVAL;
    return nullptr;
  }
  return libc_stream_map(guest_stream);
}

// Logs a checked form's first cut once per form.
void note_cut(std::atomic<bool>& told, const char* form, uint64_t wanted, uint64_t size) {
  // The exchange sets the flag and reads its old value in one step, so when several threads cut at
  // once just one of them logs.
  if (!told.exchange(true))
    log_printf("libc: %s needs %llu bytes but the buffer holds %llu: cut to the buffer\n", form,
               static_cast<unsigned long long>(wanted), static_cast<unsigned long long>(size));
}

// One flag for each form, so that a cut in one does not silence the first report of another.
std::atomic<bool> g_cut_memcpy{false}, g_cut_memmove{false}, g_cut_strcpy{false}, g_cut_strcat{false};

// Shared by the checked memcpy and memmove, which take the destination size in x3. The length is
// clamped and the call goes on: 40 bytes into a 32-byte buffer copies 32 and returns the
// destination as usual.
void checked_copy(GuestContext* ctx, std::atomic<bool>& told, const char* form) {
  uint64_t dst = ctx->x[0], src = ctx->x[1], n = ctx->x[2], dst_size = ctx->x[3];
  if (n > dst_size) {
    note_cut(told, form, n, dst_size);
    n = dst_size;
  }
  std::memmove(guest_ptr<void>(dst), guest_ptr<const void>(src), n);
  guest_return_pointer(ctx, dst);
}

// Per thread: the guest comparator of the running qsort, and the context the
// sort was called on (used when the thread has no current context).
thread_local uint64_t t_qsort_comparator = 0;
thread_local GuestContext* t_qsort_context = nullptr;

// Bridges the host qsort to the guest comparator. The comparator and fallback context come from
// the thread-local values, because the host callback has no parameter for them.
int qsort_host_comparator(const void* a, const void* b) {
  GuestContext* ctx = guest_current_context();
  if (ctx == nullptr) ctx = t_qsort_context;
  const uint64_t args[2] = {guest_addr(a), guest_addr(b)};
  // The guest returns a 32-bit int, so only the low half of the result counts: 0x00000000FFFFFFFF
  // has to be read as -1, not as a large positive number.
  return static_cast<int32_t>(static_cast<uint32_t>(guest_call(ctx, t_qsort_comparator, 2, args)));
}

}  // namespace

// ---- Files --------------------------------------------------------------------------------------

GUEST_SHIM(libc, libc_fopen, "fopen") {
  const char* path = guest_ptr<const char>(ctx->x[0]);
  const char* game_mode = guest_ptr<const char>(ctx->x[1]);
  FILE* file = nullptr;
  if (path != nullptr && game_mode != nullptr) {
    char mode[16];
    libc_fopen_mode(game_mode, mode);
    file = file_hooks("fopen").open(path, mode);
  } else {
    errno = EINVAL;
  }
  // The guest reads this same errno through the __errno shim, and logging may change it, so the
  // value from the open is kept across the log call.
  int saved_errno = errno;
  log_printf("[fopen] %s %s -> %s\n", path != nullptr ? path : "(null)", game_mode != nullptr ? game_mode : "(null)",
             file != nullptr ? "ok" : "FAIL");
  errno = saved_errno;
  guest_return_pointer(ctx, guest_addr(file));
}

GUEST_SHIM(libc, libc_fclose, "fclose") {
  uint64_t guest_stream = ctx->x[0];
  FILE* file = stream_arg(guest_stream);
  if (file == nullptr) {
    guest_return_int(ctx, EOF);
    return;
  }
  // The host's own standard streams stay open (the program logs through them).
  if (libc_is_std_stream(guest_stream)) {
    guest_return_int(ctx, std::fflush(file));
    return;
  }
  int result = 0;
  // The hook is asked first. A nonzero answer means it has dealt with the stream and result holds
  // what the guest gets; on zero the stream is still open and the host fclose below must close it.
  if (file_hooks("fclose").close(file, &result) != 0) {
    guest_return_int(ctx, result);
    return;
  }
  guest_return_int(ctx, std::fclose(file));
}

GUEST_SHIM(libc, libc_fread, "fread") {
  FILE* file = stream_arg(ctx->x[3]);
  // Returns the number of whole items read, as the host does. A null stream reads nothing and
  // gives 0, with errno set by stream_arg.
  guest_return_int64(ctx, file != nullptr ? std::fread(guest_ptr<void>(ctx->x[0]), ctx->x[1], ctx->x[2], file) : 0);
}

GUEST_SHIM(libc, libc_fwrite, "fwrite") {
  FILE* file = stream_arg(ctx->x[3]);
  guest_return_int64(ctx,
                     file != nullptr ? std::fwrite(guest_ptr<const void>(ctx->x[0]), ctx->x[1], ctx->x[2], file) : 0);
}

GUEST_SHIM(libc, libc_fseek, "fseek") {
  FILE* file = stream_arg(ctx->x[0]);
  int whence = static_cast<int>(ctx->x[2]);
  // A null stream fails through the short circuit before fseeko is reached. The whence number is
  // passed on unchanged, so guest and host must agree on its values.
  guest_return_int(ctx, file != nullptr && fseeko(file, static_cast<off_t>(ctx->x[1]), whence) == 0 ? 0 : -1);
}

GUEST_SHIM(libc, libc_ftell, "ftell") {
  FILE* file = stream_arg(ctx->x[0]);
  guest_return_int64(ctx, file != nullptr ? static_cast<int64_t>(ftello(file)) : int64_t{-1});
}

// Does not go through stream_arg, because null is a valid argument here and not an EINVAL.
GUEST_SHIM(libc, libc_fflush, "fflush") {
  // A null stream flushes every host stream.
  guest_return_int(ctx, std::fflush(ctx->x[0] == 0 ? nullptr : libc_stream_map(ctx->x[0])));
}

GUEST_SHIM(libc, libc_fputc, "fputc") {
  FILE* file = stream_arg(ctx->x[1]);
  guest_return_int(ctx, file != nullptr ? std::fputc(static_cast<int>(ctx->x[0]), file) : EOF);
}

// Stores the position as a plain 64-bit offset. On failure -1 is stored if there is somewhere to
// store it, and a null output pointer makes the call fail even when the offset could be read.
GUEST_SHIM(libc, libc_fgetpos, "fgetpos") {
  FILE* file = stream_arg(ctx->x[0]);
  uint64_t out = ctx->x[1];
  int64_t position = file != nullptr ? static_cast<int64_t>(ftello(file)) : -1;
  if (position < 0) position = -1;
  if (out != 0) guest_write<int64_t>(out, position);
  guest_return_int(ctx, position < 0 || out == 0 ? -1 : 0);
}

GUEST_SHIM(libc, libc_syslog, "syslog") {
  GuestArgSource args;
  // Priority and format take the first two registers, so the variable arguments start after them.
  // The priority is not logged.
  guest_args_from_registers(&args, ctx, 2, 0);
  char text[1024];
  guest_printf_core(text, sizeof text, guest_ptr<const char>(ctx->x[1]), &args);
  log_printf("[syslog] %s\n", text);
}

// The syslog shim writes straight to the program's log, so there is no connection to open or
// close.
GUEST_SHIM(libc, libc_openlog, "openlog") {}
GUEST_SHIM(libc, libc_closelog, "closelog") {}

GUEST_SHIM(libc, libc_android_set_abort_message, "android_set_abort_message") {
  log_printf("[abort message] %s\n", text_or_null(ctx->x[0]));
}

// ---- Memory -------------------------------------------------------------------------------------

GUEST_SHIM(libc, libc_malloc, "malloc") { guest_return_pointer(ctx, guest_addr(std::malloc(ctx->x[0]))); }
// Guest blocks are host heap blocks, so malloc, calloc, realloc and free must all stay on the same
// host heap.
GUEST_SHIM(libc, libc_calloc, "calloc") { guest_return_pointer(ctx, guest_addr(std::calloc(ctx->x[0], ctx->x[1]))); }
// When the host cannot grow the block the guest gets null and its old block stays valid.
GUEST_SHIM(libc, libc_realloc, "realloc") {
  guest_return_pointer(ctx, guest_addr(std::realloc(guest_ptr<void>(ctx->x[0]), ctx->x[1])));
}
namespace {
std::atomic<void (*)(uint64_t)> g_free_observer{nullptr};
}  // namespace

// Passing null turns the observer off.
void libc_free_observer_set(void (*observer)(uint64_t block)) { g_free_observer = observer; }

GUEST_SHIM(libc, libc_free, "free") {
  // The observer runs before the release, while no other allocation can yet be given this address.
  // It is also called for a null block.
  if (void (*observer)(uint64_t) = g_free_observer.load(std::memory_order_relaxed)) observer(ctx->x[0]);
  std::free(guest_ptr<void>(ctx->x[0]));
}

GUEST_SHIM(libc, libc_posix_memalign, "posix_memalign") {
  uint64_t out = ctx->x[0], alignment = ctx->x[1], size = ctx->x[2];
  // Larger alignments would need the Windows aligned allocator, whose blocks cannot be given to
  // the plain free used by the free shim.
  if (alignment > 16)
    guest_fatal("posix_memalign alignment %llu: not supported on Windows", static_cast<unsigned long long>(alignment));
  if (out == 0) {
    guest_return_int(ctx, EINVAL);
    return;
  }
  void* p = std::malloc(size);  // the host heap aligns to 16
  guest_write<uint64_t>(out, guest_addr(p));
  // Errors are the return value here, not errno. A null block for a size of zero still counts as
  // success.
  guest_return_int(ctx, p != nullptr || size == 0 ? 0 : ENOMEM);
}

// Copies with memmove, so overlapping ranges are copied correctly too. x0 is left untouched and so
// already holds the destination, which is the return value; memmove, memset, strcpy and strcat
// rely on the same thing.
GUEST_SHIM(libc, libc_memcpy, "memcpy") {
  std::memmove(guest_ptr<void>(ctx->x[0]), guest_ptr<const void>(ctx->x[1]), ctx->x[2]);
}
GUEST_SHIM(libc, libc_memmove, "memmove") {
  std::memmove(guest_ptr<void>(ctx->x[0]), guest_ptr<const void>(ctx->x[1]), ctx->x[2]);
}
GUEST_SHIM(libc, libc_memcpy_chk, "__memcpy_chk") { checked_copy(ctx, g_cut_memcpy, "__memcpy_chk"); }
GUEST_SHIM(libc, libc_memmove_chk, "__memmove_chk") { checked_copy(ctx, g_cut_memmove, "__memmove_chk"); }

GUEST_SHIM(libc, libc_memset, "memset") {
  std::memset(guest_ptr<void>(ctx->x[0]), static_cast<uint8_t>(ctx->x[1]), ctx->x[2]);
}

GUEST_SHIM(libc, libc_memchr, "memchr") {
  guest_return_pointer(
      ctx, guest_addr(std::memchr(guest_ptr<const void>(ctx->x[0]), static_cast<int>(ctx->x[1]), ctx->x[2])));
}

// ---- Strings ------------------------------------------------------------------------------------

GUEST_SHIM(libc, libc_strlen, "strlen") { guest_return_int64(ctx, std::strlen(guest_ptr<const char>(ctx->x[0]))); }
GUEST_SHIM(libc, libc_strlen_chk, "__strlen_chk") {
  guest_return_int64(ctx, std::strlen(guest_ptr<const char>(ctx->x[0])));
}

GUEST_SHIM(libc, libc_strcmp, "strcmp") {
  guest_return_int(ctx, std::strcmp(guest_ptr<const char>(ctx->x[0]), guest_ptr<const char>(ctx->x[1])));
}
GUEST_SHIM(libc, libc_strncmp, "strncmp") {
  guest_return_int(ctx, std::strncmp(guest_ptr<const char>(ctx->x[0]), guest_ptr<const char>(ctx->x[1]), ctx->x[2]));
}

GUEST_SHIM(libc, libc_strcpy, "strcpy") { std::strcpy(guest_ptr<char>(ctx->x[0]), guest_ptr<const char>(ctx->x[1])); }

// Cuts to the buffer and still terminates: "hello" into 4 bytes reports 6 needed and stores "hel"
// plus the terminator. With 6 bytes it fits exactly, as n leaves out the terminator. A size of
// zero writes nothing.
GUEST_SHIM(libc, libc_strcpy_chk, "__strcpy_chk") {
  uint64_t dst = ctx->x[0], dst_size = ctx->x[2];
  const char* src = guest_ptr<const char>(ctx->x[1]);
  uint64_t n = std::strlen(src);
  if (n >= dst_size) {
    note_cut(g_cut_strcpy, "__strcpy_chk", n + 1, dst_size);
    if (dst_size > 0) {
      std::memmove(guest_ptr<char>(dst), src, dst_size - 1);
      guest_ptr<char>(dst)[dst_size - 1] = '\0';
    }
  } else {
    std::memmove(guest_ptr<char>(dst), src, n + 1);
  }
  guest_return_pointer(ctx, dst);
}

GUEST_SHIM(libc, libc_strcat, "strcat") { std::strcat(guest_ptr<char>(ctx->x[0]), guest_ptr<const char>(ctx->x[1])); }

// The size in x2 is that of the whole destination, including the text already there. With 8 bytes,
// 5 in use and "abcd" to add, 10 are needed: room is 2, so "ab" is appended and the terminator
// lands at index 7.
GUEST_SHIM(libc, libc_strcat_chk, "__strcat_chk") {
  uint64_t dst = ctx->x[0], dst_size = ctx->x[2];
  const char* src = guest_ptr<const char>(ctx->x[1]);
  char* d = guest_ptr<char>(dst);
  // Bounded, so an unterminated destination is not read past its end; have then equals dst_size.
  uint64_t have = strnlen(d, dst_size);
  uint64_t n = std::strlen(src);
  if (have + n >= dst_size) {
    note_cut(g_cut_strcat, "__strcat_chk", have + n + 1, dst_size);
    if (have < dst_size) {  // else the buffer holds no terminator: nothing can be appended
      uint64_t room = dst_size - have - 1;
      std::memmove(d + have, src, room);
      d[have + room] = '\0';
    }
  } else {
    std::memmove(d + have, src, n + 1);
  }
  guest_return_pointer(ctx, dst);
}

// A search for 0 finds the terminator, as in the host function, and no match gives null.
GUEST_SHIM(libc, libc_strchr, "strchr") {
  guest_return_pointer(ctx, guest_addr(std::strchr(guest_ptr<const char>(ctx->x[0]), static_cast<int>(ctx->x[1]))));
}

GUEST_SHIM(libc, libc_strstr, "strstr") {
  guest_return_pointer(ctx,
                       guest_addr(std::strstr(guest_ptr<const char>(ctx->x[0]), guest_ptr<const char>(ctx->x[1]))));
}

// ---- Sorting, errors, process and system -------------------------------------------------------

GUEST_SHIM(libc, libc_qsort, "qsort") {
  uint64_t base = ctx->x[0], count = ctx->x[1], size = ctx->x[2], comparator = ctx->x[3];
  uint64_t saved_x0 = ctx->x[0];  // a void function: x0 stays as it was
  // Saved and restored because a guest comparator may itself call qsort on this thread; the outer
  // sort must find its own comparator and context again afterwards.
  uint64_t saved_comparator = t_qsort_comparator;
  GuestContext* saved_context = t_qsort_context;
  t_qsort_comparator = comparator;
  t_qsort_context = ctx;
  std::qsort(guest_ptr<void>(base), count, size, qsort_host_comparator);
  t_qsort_comparator = saved_comparator;
  t_qsort_context = saved_context;
  ctx->x[0] = saved_x0;
}

// Hands out the address of the host's errno for the calling thread, so errors set by host calls
// and by these shims reach the guest without copying.
GUEST_SHIM(libc, libc_errno, "__errno") { guest_return_pointer(ctx, guest_addr(&errno)); }

GUEST_SHIM(libc, libc_stack_chk_fail, "__stack_chk_fail") { guest_fatal("guest stack protector tripped"); }

GUEST_SHIM(libc, libc_abort, "abort") { guest_fatal("guest abort()"); }

GUEST_SHIM(libc, libc_exit, "exit") {
  int code = static_cast<int>(ctx->x[0]);
  log_printf("guest exit(%d)\n", code);
  // _exit does not write out buffered stdio data, so it has to be flushed first.
  std::fflush(nullptr);
  // Other guest threads may still run: the host's exit handlers are not run under them.
  _exit(code);
}

// Reports success without recording the handler. Guest exit handlers are therefore not run by the
// exit shim, and __cxa_finalize has nothing to do.
GUEST_SHIM(libc, libc_cxa_atexit, "__cxa_atexit") { guest_return_int(ctx, 0); }
GUEST_SHIM(libc, libc_cxa_finalize, "__cxa_finalize") {}

// Answers as for a property that is not set: an empty value and length 0, whatever the name.
GUEST_SHIM(libc, libc_system_property_get, "__system_property_get") {
  if (ctx->x[1] != 0) guest_write<char>(ctx->x[1], '\0');
  guest_return_int(ctx, 0);
}

// Zero is also what getauxval gives for an entry that does not exist.
GUEST_SHIM(libc, libc_getauxval, "getauxval") { guest_return_int64(ctx, 0); }
// Returns without calling the guest's callback, as if no modules were loaded.
GUEST_SHIM(libc, libc_dl_iterate_phdr, "dl_iterate_phdr") { guest_return_int(ctx, 0); }
// Performs no system call: every number gets the result 0, and errno is left alone.
GUEST_SHIM(libc, libc_syscall, "syscall") { guest_return_int64(ctx, 0); }

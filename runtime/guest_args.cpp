/*
 * Walks the variadic arguments of a guest call and formats them with a printf parser of its own.
 * One of the two setup functions must fill a GuestArgSource first; after that each fetch moves its
 * cursors, so arguments must be taken in call order. The formatter rebuilds every directive it
 * accepts, takes star width, star precision and value in that order, and leaves the conversion
 * itself to the host. The text goes through Output, which counts everything but stores only what
 * fits.
 */
#include "runtime/guest_args.h"

#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/guest.h"
#include "runtime/host_layer.h"
#include "runtime/log.h"
#include "runtime/printf_convert.h"

bool guest_memory_readable(uint64_t address, uint64_t size) {
  if (address == 0) return false;
  return host_readable(reinterpret_cast<const void*>(address), size);
}

namespace {

// `size` bytes at `address` lie inside the context's guest stack.
bool in_guest_stack(const GuestContext* ctx, uint64_t address, uint64_t size) {
  // Without a context or a stack there are no bounds to trust, so the caller falls back on the
  // memory query.
  if (ctx == nullptr || ctx->stack_base == nullptr) return false;
  uint64_t base = guest_addr(ctx->stack_base);
  uint64_t end = guest_addr(ctx->stack_end);
  // Compares the room left with size instead of adding size to address, which could wrap. The test
  // address <= end comes first so that the subtraction cannot wrap either.
  return address >= base && address <= end && end - address >= size;
}

// Returns 0 for a stack outside the context's bounds, which makes next_stack_slot query each slot.
// A stack exactly at the end still counts as known, so its slots read 0 without a query.
uint64_t stack_limit_for(const GuestContext* ctx, uint64_t stack) {
  if (ctx == nullptr || ctx->stack_base == nullptr) return 0;
  if (stack < guest_addr(ctx->stack_base) || stack > guest_addr(ctx->stack_end)) return 0;
  return guest_addr(ctx->stack_end);
}

// An 8-byte slot of a register save area: read when it lies in the guest
// stack or in readable memory, else 0.
uint64_t read_save_slot(const GuestContext* ctx, uint64_t address) {
  if (in_guest_stack(ctx, address, 8) || guest_memory_readable(address, 8)) return guest_read<uint64_t>(address);
  return 0;
}

uint64_t next_stack_slot(GuestArgSource* s) {
  uint64_t address = s->stack;
  // The cursor moves even when the slot cannot be read, so later arguments keep their positions.
  s->stack += 8;
  if (s->stack_limit != 0) {
    // A slot with fewer than 8 bytes left before the limit reads 0 rather than crossing it.
    if (address < s->stack_limit && s->stack_limit - address >= 8) return guest_read<uint64_t>(address);
    return 0;
  }
  if (guest_memory_readable(address, 8)) return guest_read<uint64_t>(address);
  return 0;
}

}  // namespace

void guest_args_from_registers(GuestArgSource* source, GuestContext* context, int first_x, int first_v) {
  *source = GuestArgSource{};
  source->context = context;
  source->mode = kGuestArgsRegisters;
  source->next_x = first_x;
  source->next_v = first_v;
  source->stack = context != nullptr ? context->sp : 0;
  source->stack_limit = stack_limit_for(context, source->stack);
}

void guest_args_from_va_list(GuestArgSource* source, GuestContext* context, uint64_t va_list_address) {
  *source = GuestArgSource{};
  source->context = context;
  source->mode = kGuestArgsVaList;
  // Stays all zero when the record cannot be read. Zero offsets mean used-up save areas, so every
  // fetch then goes to the stack path.
  GuestVaList va{};
  if (in_guest_stack(context, va_list_address, sizeof va) || guest_memory_readable(va_list_address, sizeof va))
    std::memcpy(&va, reinterpret_cast<const void*>(va_list_address), sizeof va);
  source->stack = va.stack;
  source->gr_top = va.gr_top;
  source->vr_top = va.vr_top;
  source->gr_offs = va.gr_offs;
  source->vr_offs = va.vr_offs;
  source->stack_limit = stack_limit_for(context, va.stack);
}

uint64_t guest_arg_next_int(GuestArgSource* s) {
  if (s->mode == kGuestArgsRegisters) {
    // Integers and doubles count their registers separately but spill to the same stack cursor,
    // which keeps spilled arguments of both kinds in call order.
    if (s->next_x < 8) {
      int n = s->next_x++;
      return s->context != nullptr && n >= 0 ? s->context->x[n] : 0;
    }
    return next_stack_slot(s);
  }
  if (s->gr_offs < 0) {
    int32_t offs = s->gr_offs;
    // Steps towards 0, where the save area ends and the stack takes over. With three named
    // integers the offset starts at -40 and gives five slots: -40, -32, -24, -16 and -8.
    s->gr_offs += 8;
    // The upper bound keeps all 8 bytes below gr_top. An offset under -64 reads 0 but has still
    // advanced, so -72 yields one zero and then the first real slot.
    if (offs >= -64 && offs <= -8) return read_save_slot(s->context, s->gr_top + static_cast<int64_t>(offs));
    return 0;
  }
  return next_stack_slot(s);
}

double guest_arg_next_double(GuestArgSource* s) {
  uint64_t bits = 0;
  if (s->mode == kGuestArgsRegisters) {
    if (s->next_v < 8) {
      int n = s->next_v++;
      if (s->context != nullptr && n >= 0) bits = s->context->v[n].d[0];
    } else {
      bits = next_stack_slot(s);
    }
  } else if (s->vr_offs < 0) {
    int32_t offs = s->vr_offs;
    // Saved v registers are 16 bytes apart, though a double fills only the low 8 bytes of each;
    // hence the bound of -8 below.
    s->vr_offs += 16;
    if (offs >= -128 && offs <= -8) bits = read_save_slot(s->context, s->vr_top + static_cast<int64_t>(offs));
  } else {
    bits = next_stack_slot(s);
  }
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

// ---- Formatter -----------------------------------------------------------------------------------

namespace {

using printf_convert::emit_value;
using printf_convert::kMaxDigits;
using printf_convert::kScratch;

struct Output {
  char* out;
  uint64_t size;
  // Length of the full text, including characters that did not fit; it is also the next write
  // position.
  int64_t count = 0;

  void put(char c) {
    // With size 0 nothing is stored, so out may be null.
    if (static_cast<uint64_t>(count) < size) out[count] = c;
    ++count;
  }
  void put(const char* text, uint64_t n) {
    for (uint64_t i = 0; i < n; ++i) put(text[i]);
  }
};

// A string conversion: never cut.
void emit_string(Output& o, const char* directive, int stars, const int* star, const char* text) {
  char scratch[kScratch];
  // The first attempt uses the stack buffer; its result is taken as the full length, and a longer
  // text is converted again into a buffer of that length plus the terminator.
  int n = printf_convert::host(scratch, sizeof scratch, directive, stars, star, text);
  if (n < 0) return;
  if (static_cast<size_t>(n) < kScratch) {
    o.put(scratch, static_cast<uint64_t>(n));
    return;
  }
  std::vector<char> whole(static_cast<size_t>(n) + 1);
  int m = printf_convert::host(whole.data(), whole.size(), directive, stars, star, text);
  if (m < 0) return;
  // Clamped in case the second pass reports more than the buffer was sized for.
  o.put(whole.data(), static_cast<uint64_t>(m) < whole.size() ? static_cast<uint64_t>(m) : whole.size() - 1);
}

uint64_t page_size() {
  static const uint64_t page = [] {
    long p = sysconf(_SC_PAGESIZE);
    return p > 0 ? static_cast<uint64_t>(p) : uint64_t{4096};
  }();
  return page;
}

// The bytes of the guest string at `p` that may be read: up to its
// terminator, at most `limit` bytes (limit < 0: no limit), and never into a
// page that cannot be read. *whole is false when an unreadable page cut it.
uint64_t readable_extent(uint64_t p, int64_t limit, bool* whole) {
  // The byte at p must already be known to be readable, since only the following pages are checked
  // here.
  const uint64_t page = page_size();
  uint64_t scanned = 0;
  uint64_t cur = p;
  *whole = true;
  for (;;) {
    // With 4096-byte pages, cur = 4100 gives page_end 8192 and a chunk of 4092 bytes.
    uint64_t page_end = (cur / page + 1) * page;
    uint64_t chunk = page_end - cur;
    if (limit >= 0 && chunk > static_cast<uint64_t>(limit) - scanned) chunk = static_cast<uint64_t>(limit) - scanned;
    if (const void* z = std::memchr(reinterpret_cast<const void*>(cur), 0, chunk))
      return scanned + (reinterpret_cast<uint64_t>(z) - cur);
    scanned += chunk;
    // Tested before the next page is queried: a precision that ends exactly at the page boundary
    // needs nothing beyond it, so the string still counts as whole.
    if (limit >= 0 && scanned >= static_cast<uint64_t>(limit)) return scanned;
    // page_end wraps to 0 after the last page of the address space.
    if (page_end == 0 || !guest_memory_readable(page_end, 1)) {
      *whole = false;
      return scanned;
    }
    cur = page_end;
  }
}

std::atomic<bool> g_told_n{false};

}  // namespace

int guest_printf_core(char* out, uint64_t size, const char* format, GuestArgSource* source) {
  Output o{out, size};
  const char* p = format != nullptr ? format : "";
  while (*p != '\0') {
    if (*p != '%') {
      o.put(*p++);
      continue;
    }
    if (p[1] == '%') {
      o.put('%');
      p += 2;
      continue;
    }
    const char* start = p++;
    // Besides the two digit runs of at most kMaxDigits each, a directive needs up to 11
    // characters: the percent sign, five flags, the point, two l, the conversion and the
    // terminator. Any addition must still fit.
    char dir[32];
    size_t dn = 0;
    dir[dn++] = '%';
    bool too_long = false;

    // Flags: each kept once, so that any run of them fits.
    bool seen[5] = {};
    static const char kFlags[] = "-+ #0";
    // The terminator has to be tested separately, because strchr also finds it in kFlags and the
    // index would then be 5, past the end of seen.
    while (*p != '\0') {
      const char* f = std::strchr(kFlags, *p);
      if (f == nullptr) break;
      if (!seen[f - kFlags]) {
        seen[f - kFlags] = true;
        dir[dn++] = *p;
      }
      ++p;
    }
    // Width.
    int star[2];
    int stars = 0;
    if (*p == '*') {
      // Only the low 32 bits count, as the caller may leave garbage above an int. A negative width
      // goes to the host unchanged and means left-aligned.
      star[stars++] = static_cast<int>(static_cast<uint32_t>(guest_arg_next_int(source)));
      dir[dn++] = '*';
      ++p;
    } else {
      int digits = 0;
      while (*p >= '0' && *p <= '9') {
        // Extra digits are skipped rather than ending the parse, so the conversion is still found
        // and its argument still taken.
        if (digits++ < kMaxDigits)
          dir[dn++] = *p;
        else
          too_long = true;
        ++p;
      }
    }
    // Precision.
    int64_t precision = -1;
    if (*p == '.') {
      dir[dn++] = '.';
      ++p;
      // A point without digits means precision 0, not a missing precision.
      precision = 0;
      if (*p == '*') {
        int v = static_cast<int>(static_cast<uint32_t>(guest_arg_next_int(source)));
        star[stars++] = v;
        dir[dn++] = '*';
        // Used only to bound the string scan; the host gets the raw value in star and itself
        // treats a negative precision as absent.
        precision = v < 0 ? -1 : v;
        ++p;
      } else {
        int digits = 0;
        while (*p >= '0' && *p <= '9') {
          if (digits++ < kMaxDigits)
            dir[dn++] = *p;
          else
            too_long = true;
          precision = precision * 10 + (*p - '0');
          // Capped at each digit so that a long run cannot overflow the 64-bit value.
          if (precision > INT_MAX) precision = INT_MAX;
          ++p;
        }
      }
    }
    // Length modifiers: read, not copied.
    int h = 0;
    bool wide = false;
    while (*p != '\0' && std::strchr("hlLqjzt", *p) != nullptr) {
      if (*p == 'h')
        ++h;
      else
        wide = true;
      ++p;
    }
    if (*p == '\0') {  // the format ends inside the directive
      o.put(start, static_cast<uint64_t>(p - start));
      break;
    }
    const char conv = *p++;
    // Any modifier other than h wins, so %hld is 64 bits; two or more h give 8.
    const int bits = wide ? 64 : h >= 2 ? 8 : h == 1 ? 16 : 32;

    switch (conv) {
      case 'd':
      case 'i':
      case 'o':
      case 'u':
      case 'x':
      case 'X': {
        // Fetched before the too_long test, so that a directive that prints nothing still uses up
        // its argument and the next one gets the right value.
        uint64_t raw = guest_arg_next_int(source);
        if (too_long) break;
        // The value is widened to 64 bits below, so the host directive is given ll whatever the
        // guest wrote. For %hhd, 0x1FF is first cut to 0xFF and prints as -1; %hhu prints 255.
        dir[dn++] = 'l';
        dir[dn++] = 'l';
        dir[dn++] = conv;
        dir[dn] = '\0';
        if (conv == 'd' || conv == 'i') {
          long long v = bits == 64   ? static_cast<long long>(static_cast<int64_t>(raw))
                        : bits == 32 ? static_cast<int32_t>(raw)
                        : bits == 16 ? static_cast<int16_t>(raw)
                                     : static_cast<int8_t>(raw);
          emit_value(o, dir, stars, star, v);
        } else {
          unsigned long long v = bits == 64   ? raw
                                 : bits == 32 ? static_cast<uint32_t>(raw)
                                 : bits == 16 ? static_cast<uint16_t>(raw)
                                              : static_cast<uint8_t>(raw);
          emit_value(o, dir, stars, star, v);
        }
        break;
      }
      case 'a':
      case 'A':
      case 'e':
      case 'E':
      case 'f':
      case 'F':
      case 'g':
      case 'G': {
        double v = guest_arg_next_double(source);
        if (too_long) break;
        dir[dn++] = conv;
        dir[dn] = '\0';
        emit_value(o, dir, stars, star, v);
        break;
      }
      case 'c': {
        int v = static_cast<int>(static_cast<uint32_t>(guest_arg_next_int(source)));
        if (too_long) break;
        dir[dn++] = 'c';
        dir[dn] = '\0';
        emit_value(o, dir, stars, star, v);
        break;
      }
      case 'p': {
        uint64_t v = guest_arg_next_int(source);
        if (too_long) break;
        char text[24];
        // Built as text and padded through %s, so a null pointer prints as 0x0 and a width still
        // applies.
        std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(v));
        dir[dn++] = 's';
        dir[dn] = '\0';
        emit_string(o, dir, stars, star, text);
        break;
      }
      case 's': {
        uint64_t v = guest_arg_next_int(source);
        if (too_long) break;
        dir[dn++] = 's';
        dir[dn] = '\0';
        // Covers null and unreadable pointers alike; width and precision apply to the replacement
        // text too.
        if (!guest_memory_readable(v, 1)) {
          emit_string(o, dir, stars, star, "(null)");
          break;
        }
        bool whole = true;
        uint64_t n = readable_extent(v, precision, &whole);
        if (whole) {
          emit_string(o, dir, stars, star, reinterpret_cast<const char*>(v));
        } else {
          // The copy supplies the terminator that the readable part lacks, so the host stops
          // before the unreadable page.
          std::string readable(reinterpret_cast<const char*>(v), n);
          emit_string(o, dir, stars, star, readable.c_str());
        }
        break;
      }
      default:
        // The exchange runs only for n, so other unknown conversions do not use up the single
        // notice, and only one thread can log it.
        if (conv == 'n' && !g_told_n.exchange(true))
          log_printf("printf: %%n in a guest format is not supported; it is printed as text\n");
        o.put(start, static_cast<uint64_t>(p - start));
        break;
    }
  }
  // The terminator follows the text if it fits, else takes the last byte: size 4 with six
  // characters puts it at out[3].
  if (size > 0) out[static_cast<uint64_t>(o.count) < size ? o.count : size - 1] = '\0';
  return o.count > INT_MAX ? INT_MAX : static_cast<int>(o.count);
}

/*
 * Formats printf text for the guest into a host buffer, with the guest's own argument rules and
 * the host's number formatting. A GuestArgs113 cursor is first set on registers and stack or on an
 * argument list in memory. guest_vformat then walks the format, takes each argument from the
 * cursor by its guest size and rebuilds the directive for the host. The sprintf entry points
 * format into a per-thread buffer and copy the result to guest memory only at the end. Even a
 * conversion that prints nothing must take its argument, or later ones would be misread.
 */
#include "engine113/format113.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>

#include "engine113/guest_memory.h"
#include "engine113/libc113_shims.h"
#include "runtime/printf_convert.h"

// ---- Argument sources ----------------------------------------------------------------------------

namespace {

uint32_t read_word(uint64_t address, uint64_t stack_top) {
  // A read past the top of the stack, or past the guest space when no top is known, gives 0. The
  // 64-bit address keeps the + 4 from wrapping.
  if (stack_top != 0 ? address + 4 > stack_top : address + 4 > kGuestSpaceSize) return 0;
  return guest_load_113<uint32_t>(static_cast<uint32_t>(address), "printf argument");
}

uint32_t word_at_position(GuestArgs113* a, uint32_t position) {
  // Positions 0 to 3 are r0 to r3 and the rest lie on the stack: position 5 is at sp + 4.
  if (position < 4) return a->ctx->r[position];
  return read_word(uint64_t{a->sp} + 4ull * (position - 4), a->stack_top);
}

}  // namespace

void guest_args_registers_113(GuestArgs113* args, GuestContext113* ctx, uint32_t first) {
  *args = GuestArgs113{};
  args->ctx = ctx;
  // `first` skips the named arguments: sprintf passes 2, so reading starts at r2. r13 must still
  // have its value from the call.
  args->position = first;
  args->sp = ctx->r[13];
  args->stack_top = guest_stack_top_113(ctx->r[13]);
}

void guest_args_list_113(GuestArgs113* args, uint32_t address) {
  *args = GuestArgs113{};
  args->from_list = 1;
  args->address = address;
  args->stack_top = guest_stack_top_113(address);
}

uint32_t guest_arg_word_113(GuestArgs113* a) {
  if (a->from_list) {
    const uint32_t w = read_word(a->address, a->stack_top);
    a->address += 4;
    return w;
  }
  return word_at_position(a, a->position++);
}

uint64_t guest_arg_dword_113(GuestArgs113* a) {
  uint32_t low, high;
  if (a->from_list) {
    // Eight-byte values are aligned: a list at 0x1004 moves on to 0x1008.
    a->address = (a->address + 7) & ~uint64_t{7};
    low = read_word(a->address, a->stack_top);
    high = read_word(a->address + 4, a->stack_top);
    a->address += 8;
  } else {
    // The pair must start at an even position. After sprintf's "%d" took r2, a double skips r3 and
    // comes from the stack.
    a->position += a->position & 1;
    low = word_at_position(a, a->position);
    high = word_at_position(a, a->position + 1);
    a->position += 2;
  }
  return low | uint64_t{high} << 32;
}

// ---- The engine ---------------------------------------------------------------------------------------

namespace {

using printf_convert::emit_value;
using printf_convert::kMaxDigits;

struct Output {
  char* out;
  uint32_t size;
  uint32_t count = 0;

  // One byte is held back for the terminator, so count stays at most size - 1. Text that does not
  // fit is dropped, and count tells what was stored, not what was wanted.
  uint32_t room() const { return size == 0 ? 0 : size - 1 - count; }
  void put(const char* text, uint64_t n) {
    const uint32_t take = n < room() ? static_cast<uint32_t>(n) : room();
    std::memcpy(out + count, text, take);
    count += take;
  }
  void put(char c) { put(&c, 1); }
  void fill(char c, uint64_t n) {
    const uint32_t take = n < room() ? static_cast<uint32_t>(n) : room();
    std::memset(out + count, c, take);
    count += take;
  }
};

// A string conversion, padded to its width, never cut but by its precision.
// A width or precision beyond an int's range prints nothing, as the host's
// formatter does.
void emit_string(Output& o, const char* text, uint64_t length, int64_t width, bool left) {
  if (width > INT_MAX) return;
  const uint64_t pad = width > 0 && static_cast<uint64_t>(width) > length ? static_cast<uint64_t>(width) - length : 0;
  if (!left) o.fill(' ', pad);
  o.put(text, length);
  if (left) o.fill(' ', pad);
}

// The 64 characters suffice because the parser keeps the text short: the percent sign, five flags,
// two numbers of ten digits, a dot, two length letters, the conversion and the zero make 31.
struct Directive {
  char text[64];
  int n = 0;
  void add(char c) { text[n++] = c; }
  void add(const char* s) {
    while (*s) add(*s++);
  }
  const char* finish(char conversion) {
    add(conversion);
    text[n] = '\0';
    return text;
  }
};

}  // namespace

uint32_t guest_vformat(char* destination, uint32_t size, const char* format, GuestArgs113* args) {
  Output o{destination, size};
  const char* p = format;
  while (*p != '\0') {
    if (*p != '%') {
      const char* next = std::strchr(p, '%');
      const size_t n = next == nullptr ? std::strlen(p) : static_cast<size_t>(next - p);
      o.put(p, n);
      p += n;
      continue;
    }
    if (p[1] == '%') {
      o.put('%');
      p += 2;
      continue;
    }
    const char* start = p++;
    // The rebuilt host directive: each flag once, the width and precision as
    // written (at most 10 digits each), the length letters replaced.
    Directive d;
    d.add('%');
    bool seen[5] = {};
    bool left = false;
    static const char kFlags[] = " #+-0";
    // strchr also finds the terminating zero, so the end of the format has to be tested first.
    while (const char* f = *p != '\0' ? std::strchr(kFlags, *p) : nullptr) {
      if (!seen[f - kFlags]) {
        seen[f - kFlags] = true;
        d.add(*p);
      }
      if (*p == '-') left = true;
      ++p;
    }
    bool too_long = false;
    int star[2];
    int stars = 0;
    int64_t width = -1;
    if (*p == '*') {
      const auto w = static_cast<int32_t>(guest_arg_word_113(args));
      star[stars++] = w;
      d.add('*');
      ++p;
      // A negative star width means left-aligned with its magnitude; the 64-bit negation also
      // holds for the lowest int.
      if (w < 0) left = true;
      width = w < 0 ? -int64_t{w} : w;
    } else {
      int digits = 0;
      while (*p >= '0' && *p <= '9') {
        if (digits++ < kMaxDigits) {
          d.add(*p);
          width = (width < 0 ? 0 : width) * 10 + (*p - '0');
        } else {
          // An overlong number makes the conversion print nothing, but its argument is still taken
          // below.
          too_long = true;
        }
        ++p;
      }
    }
    int64_t precision = -1;
    if (*p == '.') {
      d.add('.');
      ++p;
      precision = 0;
      if (*p == '*') {
        const auto v = static_cast<int32_t>(guest_arg_word_113(args));
        star[stars++] = v;
        d.add('*');
        // A negative star precision counts as none given, while a bare dot means 0.
        precision = v < 0 ? -1 : v;
        ++p;
      } else {
        int digits = 0;
        while (*p >= '0' && *p <= '9') {
          if (digits++ < kMaxDigits) {
            d.add(*p);
            precision = precision * 10 + (*p - '0');
          } else {
            too_long = true;
          }
          ++p;
        }
      }
    }
    int h = 0;
    bool wide = false;
    while (*p != '\0' && std::strchr("hlLqjzt", *p) != nullptr) {
      if (*p == 'h') ++h;
      // Only these read two words for an integer; a single l, z or t stays one 32-bit word on the
      // guest.
      if (*p == 'L' || *p == 'q' || *p == 'j' || (*p == 'l' && p[1] == 'l')) wide = true;
      if (*p == 'l' && p[1] == 'l') ++p;
      ++p;
    }
    if (*p == '\0') {  // the format ends inside the conversion: its text as it is
      o.put(start, static_cast<uint64_t>(p - start));
      break;
    }
    const char conversion = *p++;
    switch (conversion) {
      case 'd':
      case 'i':
      case 'u':
      case 'o':
      case 'x':
      case 'X': {
        const uint64_t raw = wide ? guest_arg_dword_113(args) : guest_arg_word_113(args);
        if (too_long) break;
        const bool is_signed = conversion == 'd' || conversion == 'i';
        if (wide) {
          d.add("ll");
          const char* directive = d.finish(conversion);
          if (is_signed)
            emit_value(o, directive, stars, star, static_cast<long long>(raw));
          else
            emit_value(o, directive, stars, star, static_cast<unsigned long long>(raw));
        } else {
          d.add(h >= 2 ? "hh" : h == 1 ? "h" : "");
          const char* directive = d.finish(conversion);
          if (is_signed)
            emit_value(o, directive, stars, star, static_cast<int>(static_cast<int32_t>(raw)));
          else
            emit_value(o, directive, stars, star, static_cast<unsigned>(raw));
        }
        break;
      }
      case 'e':
      case 'E':
      case 'f':
      case 'F':
      case 'g':
      case 'G':
      case 'a':
      case 'A': {
        // Floats arrive as doubles in two words, and L changes nothing here.
        const uint64_t bits = guest_arg_dword_113(args);
        if (too_long) break;
        double value;
        std::memcpy(&value, &bits, sizeof value);
        emit_value(o, d.finish(conversion), stars, star, value);
        break;
      }
      case 'c': {
        const uint32_t value = guest_arg_word_113(args);
        if (too_long) break;
        emit_value(o, d.finish('c'), stars, star, static_cast<int>(value));
        break;
      }
      case 's': {
        const uint32_t address = guest_arg_word_113(args);
        if (too_long || precision > INT_MAX) break;
        const char* text = "(null)";
        uint64_t length = 6;
        if (address != 0) {
          // With a precision the guest text need not end in a zero, so the scan is limited to that
          // many bytes.
          length = precision >= 0 ? libc_guest_strnlen_113(address, static_cast<uint32_t>(precision), "printf %s")
                                  : std::strlen(libc_guest_string_113(address, "printf %s"));
          text = reinterpret_cast<const char*>(guest_memory_base() + address);
        } else if (precision >= 0 && static_cast<uint64_t>(precision) < length) {
          // "%.3s" of a null pointer prints "(nu".
          length = static_cast<uint64_t>(precision);
        }
        emit_string(o, text, length, width, left);
        break;
      }
      case 'p': {
        const uint32_t value = guest_arg_word_113(args);
        if (too_long) break;
        char text[16];
        // Flags, width and precision are ignored, and null prints as 0x0.
        const int n = std::snprintf(text, sizeof text, "0x%x", value);
        o.put(text, static_cast<uint64_t>(n));
        break;
      }
      case 'n':
        // The pointer is taken to keep the order, but nothing is written through it.
        guest_arg_word_113(args);
        break;
      default:
        o.put(start, static_cast<uint64_t>(p - start));
        break;
    }
  }
  if (size > 0) destination[o.count] = '\0';
  return o.count;
}

// ---- sprintf and vsprintf ---------------------------------------------------------------------------

namespace {

// Every call on a thread returns the same buffer, so a result must be copied out before the next
// format call.
char* thread_buffer() {
  thread_local std::unique_ptr<char[]> buffer;
  if (!buffer) buffer = std::make_unique<char[]>(kFormatBuffer113);
  return buffer.get();
}

void format_to_guest(GuestContext113* ctx, const char* who, GuestArgs113* args) {
  const uint32_t destination = ctx->r[0];
  const char* format = libc_guest_string_113(ctx->r[1], who);
  char* text = thread_buffer();
  const uint32_t n = guest_vformat(text, kFormatBuffer113, format, args);
  // The text is finished before the destination is touched, so a %s argument may overlap it. The
  // span covers n + 1 bytes, the zero included.
  std::memcpy(guest_span_113(destination, uint64_t{n} + 1, who), text, uint64_t{n} + 1);
  guest_return_113(ctx, n);
}

}  // namespace

void libc113_sprintf(GuestContext113* ctx) {
  GuestArgs113 args;
  guest_args_registers_113(&args, ctx, 2);
  format_to_guest(ctx, "sprintf", &args);
}

void libc113_vsprintf(GuestContext113* ctx) {
  GuestArgs113 args;
  guest_args_list_113(&args, ctx->r[2]);
  format_to_guest(ctx, "vsprintf", &args);
}

#include "runtime/guest_args.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <type_traits>
#include <vector>

#include "runtime/guest.h"
#include "support/guest_context.h"

namespace {

// A guest call's variadic arguments laid out as the AArch64 caller does:
// integers and pointers in x registers, doubles in v registers, the rest in
// 8-byte stack slots at sp.
class RegisterArgs {
 public:
  explicit RegisterArgs(int first_x = 0, int first_v = 0) : nx_(first_x), nv_(first_v) {
    for (auto& r : ctx_->x) r = 0xBAD0BAD0BAD0BAD0ull;  // garbage in unused registers
  }

  template <typename T>
  void add(T value) {
    if constexpr (std::is_floating_point_v<T>) {
      double d = static_cast<double>(value);
      if (nv_ < 8) {
        guest_set_double(ctx_, nv_++, d);
      } else {
        uint64_t bits;
        std::memcpy(&bits, &d, 8);
        stack_.push_back(bits);
      }
    } else {
      uint64_t bits;
      if constexpr (std::is_pointer_v<T>)
        bits = guest_addr(value);
      else if constexpr (std::is_signed_v<T>)
        bits = static_cast<uint64_t>(static_cast<int64_t>(value));
      else
        bits = static_cast<uint64_t>(value);
      add_raw(bits);
    }
  }
  // An integer register or slot with exactly these 64 bits.
  void add_raw(uint64_t bits) {
    if (nx_ < 8)
      ctx_->x[nx_++] = bits;
    else
      stack_.push_back(bits);
  }

  GuestArgSource source(int first_x = 0, int first_v = 0) {
    uint64_t end = guest_addr(ctx_->stack_end);
    ctx_->sp = (end - 8 * stack_.size() - 64) & ~uint64_t{15};
    for (size_t i = 0; i < stack_.size(); ++i) guest_write<uint64_t>(ctx_->sp + 8 * i, stack_[i]);
    GuestArgSource s;
    guest_args_from_registers(&s, ctx_, first_x, first_v);
    return s;
  }
  GuestContext* ctx() { return ctx_; }

 private:
  ScopedGuestContext ctx_;
  int nx_, nv_;
  std::vector<uint64_t> stack_;
};

std::string run_core(const char* format, GuestArgSource* source, int* length = nullptr) {
  std::vector<char> out(8192, '#');
  int n = guest_printf_core(out.data(), out.size(), format, source);
  if (length != nullptr) *length = n;
  EXPECT_GE(n, 0);
  return std::string(out.data(), static_cast<size_t>(n) < out.size() ? static_cast<size_t>(n) : out.size() - 1);
}

template <typename... A>
std::string guest_format(const char* format, A... args) {
  RegisterArgs regs;
  (regs.add(args), ...);
  GuestArgSource s = regs.source();
  int n = 0;
  std::string text = run_core(format, &s, &n);
  EXPECT_EQ(static_cast<size_t>(n), text.size()) << format;
  return text;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
#pragma GCC diagnostic ignored "-Wformat"
#pragma GCC diagnostic ignored "-Wformat-extra-args"
template <typename... A>
std::string host_format(const char* format, A... args) {
  char buf[8192];
  int n = std::snprintf(buf, sizeof buf, format, args...);
  EXPECT_GE(n, 0) << format;
  return std::string(buf, static_cast<size_t>(n));
}
#pragma GCC diagnostic pop

// The guest format and the host format (usually the same text) on the same values.
#define EXPECT_AS_HOST2(guest_fmt, host_fmt, ...) \
  EXPECT_EQ(guest_format(guest_fmt, __VA_ARGS__), host_format(host_fmt, __VA_ARGS__)) << "format " << guest_fmt
#define EXPECT_AS_HOST(fmt, ...) EXPECT_AS_HOST2(fmt, fmt, __VA_ARGS__)

TEST(PrintfCoreTest, IntegerDirectivesMatchHost) {
  EXPECT_AS_HOST("%d|%i", INT_MIN, INT_MAX);
  EXPECT_AS_HOST("[%5d][%-5d][%05d][%+d][% d][%+05d]", 42, 42, -42, 42, 42, -42);
  EXPECT_AS_HOST("[%.3d][%8.3d][%-8.3d][%.0d][%5.0d]", 7, -7, 7, 0, 0);
  EXPECT_AS_HOST("[%u][%x][%X][%o]", 4294967295u, 0xdeadbeefu, 0xdeadbeefu, 0777u);
  EXPECT_AS_HOST("[%#x][%#X][%#o][%#.0o][%#x]", 255u, 255u, 8u, 0u, 0u);
  EXPECT_AS_HOST("[%-#10x][%#010x][%+u][% u]", 255u, 255u, 5u, 5u);
  EXPECT_AS_HOST("[%hhd][%hhu][%hhx]", 0x1FF, 0x1FF, 0x1FF);
  EXPECT_AS_HOST("[%hd][%hu][%hX]", 0x18000, 0x18000, 0x18000);
  EXPECT_AS_HOST("[%ld][%lu][%lx]", INT64_MIN, UINT64_MAX, 0x123456789abcdefull);
  EXPECT_AS_HOST("[%lld][%llu][%llo]", INT64_MIN, UINT64_MAX, UINT64_MAX);
  EXPECT_AS_HOST("[%zu][%zd][%zx]", SIZE_MAX, static_cast<ssize_t>(-5), SIZE_MAX);
  EXPECT_AS_HOST("[%jd][%ju][%td][%tx]", INTMAX_MIN, UINTMAX_MAX, static_cast<ptrdiff_t>(-9),
                 static_cast<ptrdiff_t>(-1));
  // L and q are 64-bit integer modifiers.
  EXPECT_AS_HOST2("[%Ld][%qu][%Lx]", "[%lld][%llu][%llx]", INT64_MIN, UINT64_MAX, 0xfedcba9876543210ull);
  // A modifier run mixing h and l is 64 bits; three h are 8 bits.
  EXPECT_AS_HOST2("[%hld][%hhhd]", "[%lld][%hhd]", INT64_MIN, 0x17F);
}

TEST(PrintfCoreTest, IntArgumentsUseOnlyTheirLowBits) {
  // The caller leaves garbage above a 32-bit argument in its register.
  RegisterArgs regs;
  regs.add_raw(0xDEADBEEF00000007ull);
  regs.add_raw(0xDEADBEEFFFFFFFF9ull);
  regs.add_raw(0xDEADBEEF00000041ull);
  regs.add_raw(0xDEADBEEF00000005ull);  // star width
  regs.add_raw(0x1111111100000003ull);
  GuestArgSource s = regs.source();
  EXPECT_EQ(run_core("%d %u %c|%*d", &s), "7 4294967289 A|    3");
}

TEST(PrintfCoreTest, CharStringAndPointerDirectivesMatchHost) {
  EXPECT_AS_HOST("[%c][%5c][%-3c]", 'A', 'b', 'c');
  EXPECT_AS_HOST2("[%lc]", "[%c]", 'B');
  EXPECT_AS_HOST("[%s][%10s][%-10s][%.3s][%10.2s][%s]", "abc", "abc", "abc", "abcdef", "abcdef", "");
  EXPECT_AS_HOST2("[%ls][%-6ls]", "[%s][%-6s]", "wide", "w");
  int object = 0;
  EXPECT_AS_HOST("[%p][%20p][%-20p]", static_cast<void*>(&object), static_cast<void*>(&object),
                 static_cast<void*>(&object));
}

TEST(PrintfCoreTest, FloatDirectivesMatchHost) {
  EXPECT_AS_HOST("[%f][%5.2f][%e][%E][%g][%G]", 3.14159, 3.14159, 3.14159, -1e-10, 0.0001, 1e20);
  EXPECT_AS_HOST("[%a][%A][%.3a]", 1.0, -0.1, 3.0);
  EXPECT_AS_HOST("[%.0f][%#.0f][%+.3e][%010.3f][% f][%-12.4g]", 2.5, 2.5, 12345.678, -3.5, 1.0, 1.0 / 3);
  EXPECT_AS_HOST("[%f][%F][%f][%e][%f]", INFINITY, -INFINITY, NAN, -0.0, DBL_MAX);
  EXPECT_AS_HOST("[%g][%.20g][%#g][%.0e]", 1e-300, 0.1, 1.0, 5e10);
  EXPECT_AS_HOST2("[%Lf][%lf][%Lg]", "[%f][%f][%g]", 1.5, 2.5, 3.5);
}

TEST(PrintfCoreTest, StarWidthAndPrecisionMatchHost) {
  EXPECT_AS_HOST("[%*d][%*d][%-*d]", 5, 42, -5, 42, 4, 1);
  EXPECT_AS_HOST("[%.*f][%.*f][%.*d]", 2, 3.14159, -1, 3.14159, -3, 7);
  EXPECT_AS_HOST("[%*.*s][%*.*f][%-*.*x]", 8, 3, "abcdef", -10, 2, 1.5, 6, 4, 0xabu);
  EXPECT_AS_HOST("[%0*d][%+*.*d]", 6, -12, 7, 3, 5);
  // A run of repeated flags means each flag once.
  EXPECT_AS_HOST2("[%+ +0 +0-# 8x][%--+-+5d]", "[%+ 0-#8x][%-+5d]", 255u, 9);
}

TEST(PrintfCoreTest, MixedArgumentsSpillToTheStackInOrder) {
  // Nine integers and nine doubles: x0..x7 and v0..v7, then the stack in
  // call order (integer 9 before double 9 because it comes first).
  EXPECT_AS_HOST("%d %f %d %f %d %f %d %f %d %f %d %f %d %f %d %f %d %f|%s %g", 1, 1.5, 2, 2.5, 3, 3.5, 4, 4.5, 5, 5.5,
                 6, 6.5, 7, 7.5, 8, 8.5, 9, 9.5, "tail", 10.25);
}

TEST(PrintfCoreTest, EdgeCasesOfTheGuestLibrary) {
  struct Case {
    const char* format;
    std::vector<uint64_t> ints;
    std::vector<double> doubles;
    const char* expected;
  };
  const Case cases[] = {
      {"%5.2f", {}, {3.14159}, " 3.14"},
      {"%-4d|", {static_cast<uint64_t>(-7)}, {}, "-7  |"},
      {"%p", {0}, {}, "0x0"},
      {"%10p|%-6p|", {0, 0}, {}, "       0x0|0x0   |"},
      {"%s|%8s", {0, 0}, {}, "(null)|  (null)"},
      {"%%|100%%", {}, {}, "%|100%"},
      {"%n|%5n", {}, {}, "%n|%5n"},
      {"a%yb%5kc", {}, {}, "a%yb%5kc"},
      {"%1$d", {5}, {}, "%1$d"},
      {"[%5%]", {}, {}, "[%5%]"},
      {"abc%5", {}, {}, "abc%5"},
      {"abc%-0", {}, {}, "abc%-0"},
      {"x%.3l", {}, {}, "x%.3l"},
      {"end%", {}, {}, "end%"},
      // An over-long width cannot be an int: nothing is printed, the argument is still taken.
      {"[%99999999999d][%d]", {1, 2}, {}, "[][2]"},
      // Repeated flags never overflow the directive.
      {"[%-----------------------------------5d]", {3}, {}, "[3    ]"},
  };
  for (const Case& c : cases) {
    RegisterArgs regs;
    for (uint64_t v : c.ints) regs.add_raw(v);
    for (double d : c.doubles) regs.add(d);
    GuestArgSource s = regs.source();
    EXPECT_EQ(run_core(c.format, &s), c.expected) << c.format;
  }
}

TEST(PrintfCoreTest, PercentNWritesNothing) {
  int target = 1234;
  EXPECT_EQ(guest_format("x%ny", &target), "x%ny");
  EXPECT_EQ(guest_format("%hhn%lln", &target, &target), "%hhn%lln");
  EXPECT_EQ(target, 1234);
}

TEST(PrintfCoreDeathTest, PercentNIsLoggedOncePerProcess) {
  int target = 0;
  // A fresh process: the notice has not been given yet.
  EXPECT_EXIT(
      {
        guest_format("%n", &target);
        guest_format("a%nb%n", &target, &target);
        std::fputs("END", stderr);
        std::fflush(stderr);
        _exit(0);
      },
      testing::ExitedWithCode(0), "^printf: %n in a guest format is not supported; it is printed as text\nEND$");
}

TEST(PrintfCoreTest, BufferBoundsAndReturnedLength) {
  GuestArgSource s{};
  char buf[8];
  std::memset(buf, '#', sizeof buf);
  EXPECT_EQ(guest_printf_core(buf, 4, "abcdef", &s), 6);
  EXPECT_STREQ(buf, "abc");
  EXPECT_EQ(buf[4], '#');
  std::memset(buf, '#', sizeof buf);
  EXPECT_EQ(guest_printf_core(buf, 0, "abcdef", &s), 6);
  EXPECT_EQ(buf[0], '#');
  EXPECT_EQ(guest_printf_core(nullptr, 0, "abcdef", &s), 6);
  std::memset(buf, '#', sizeof buf);
  EXPECT_EQ(guest_printf_core(buf, 1, "abcdef", &s), 6);
  EXPECT_EQ(buf[0], '\0');
  EXPECT_EQ(buf[1], '#');
  // A conversion cut by the buffer still counts whole.
  RegisterArgs regs;
  regs.add(123456);
  GuestArgSource r = regs.source();
  std::memset(buf, '#', sizeof buf);
  EXPECT_EQ(guest_printf_core(buf, 5, "ab%d", &r), 8);
  EXPECT_STREQ(buf, "ab12");
  // A null format is empty text.
  EXPECT_EQ(guest_printf_core(buf, sizeof buf, nullptr, &s), 0);
  EXPECT_STREQ(buf, "");
}

TEST(PrintfCoreTest, LongConversions) {
  // Numbers are cut at 511 characters, strings never.
  std::string number = guest_format("%600d", 5);
  EXPECT_EQ(number.size(), 511u);
  EXPECT_EQ(number, host_format("%600d", 5).substr(0, 511));
  std::string padded = guest_format("%700s", "x");
  EXPECT_EQ(padded, host_format("%700s", "x"));
  std::string long_text(5000, 'q');
  long_text[4999] = 'z';
  EXPECT_EQ(guest_format("<%s>", long_text.c_str()), "<" + long_text + ">");
  // A NUL character is output and counted.
  EXPECT_EQ(guest_format("a%cb", 0), std::string("a\0b", 3));
}

// Two pages: the first readable, the second not.
class GuardedPages : public testing::Test {
 protected:
  void SetUp() override {
    page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    void* p = mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(p, MAP_FAILED);
    base_ = static_cast<char*>(p);
    ASSERT_EQ(mprotect(base_ + page_, page_, PROT_NONE), 0);
  }
  void TearDown() override { munmap(base_, 2 * page_); }
  char* readable_end() { return base_ + page_; }
  char* unreadable() { return base_ + page_; }
  size_t page_ = 0;
  char* base_ = nullptr;
};

TEST_F(GuardedPages, StringsNeverReadUnreadableMemory) {
  EXPECT_FALSE(guest_memory_readable(guest_addr(unreadable()), 1));
  EXPECT_TRUE(guest_memory_readable(guest_addr(base_), 1));
  EXPECT_FALSE(guest_memory_readable(guest_addr(readable_end() - 4), 8));
  EXPECT_FALSE(guest_memory_readable(0, 1));
  // A pointer into unmapped memory prints (null).
  EXPECT_EQ(guest_format("[%s]", unreadable()), "[(null)]");
  // A string that runs into an unreadable page is cut at the page end.
  std::memcpy(readable_end() - 3, "abc", 3);
  EXPECT_EQ(guest_format("[%s]", readable_end() - 3), "[abc]");
  // A precision within the readable part reads no further.
  EXPECT_EQ(guest_format("[%.2s]", readable_end() - 3), "[ab]");
  std::memcpy(readable_end() - 4, "xyz", 4);
  EXPECT_EQ(guest_format("[%5s]", readable_end() - 4), "[  xyz]");
}

// ---- va_list sources ---------------------------------------------------------------------------

// A va_list as the guest's va_start builds it, in the context's guest stack:
// the general save area (8 x 8 bytes) below gr_top, the vector save area
// (8 x 16 bytes) below vr_top, and the stack arguments at __stack.
class GuestVaListTest : public testing::Test {
 protected:
  void SetUp() override {
    uint64_t end = guest_addr(ctx_->stack_end);
    stack_args_ = (end - 256) & ~uint64_t{15};
    gr_top_ = stack_args_ - 64;
    vr_top_ = gr_top_ - 64;
    va_addr_ = vr_top_ - 128 - 64;
    for (uint64_t a = va_addr_; a < end; a += 8) guest_write<uint64_t>(a, 0xEEEEEEEEEEEEEEEEull);
  }
  // named_x / named_v: registers taken by the named arguments.
  void build(int named_x, int named_v, const std::vector<uint64_t>& gr, const std::vector<double>& vr,
             const std::vector<uint64_t>& stack) {
    for (size_t i = 0; i < gr.size(); ++i) guest_write<uint64_t>(gr_top_ - 64 + 8 * (named_x + i), gr[i]);
    for (size_t i = 0; i < vr.size(); ++i) {
      guest_write<double>(vr_top_ - 128 + 16 * (named_v + i), vr[i]);
      guest_write<uint64_t>(vr_top_ - 128 + 16 * (named_v + i) + 8, 0x7777777777777777ull);
    }
    for (size_t i = 0; i < stack.size(); ++i) guest_write<uint64_t>(stack_args_ + 8 * i, stack[i]);
    GuestVaList va{stack_args_, gr_top_, vr_top_, -8 * (8 - named_x), -16 * (8 - named_v)};
    guest_write(va_addr_, va);
  }
  std::string format(const char* fmt) {
    GuestArgSource s;
    guest_args_from_va_list(&s, ctx_, va_addr_);
    return run_core(fmt, &s);
  }
  static uint64_t bits(double d) {
    uint64_t b;
    std::memcpy(&b, &d, 8);
    return b;
  }

  ScopedGuestContext ctx_;
  uint64_t stack_args_ = 0, gr_top_ = 0, vr_top_ = 0, va_addr_ = 0;
};

TEST_F(GuestVaListTest, SaveAreasPartlyUsedThenTheStack) {
  const char* text = "str";
  // Three named integer arguments (as vsnprintf's buffer, size, format): five
  // integers in the save area; one named double: seven doubles there.
  build(3, 1, {1, static_cast<uint64_t>(-2), guest_addr(text), 0x1234, 5}, {0.5, 1.5, 2.5, 3.5, 4.5, 5.5, 6.5},
        {6, bits(7.5), 0xFFFFFFFF00000007ull, bits(8.25)});
  EXPECT_EQ(format("%d %d %s %x %d %f %.1f %.1f %.1f %.1f %.1f %.1f | %d %.1f %d %.2f"),
            host_format("%d %d %s %x %d %f %.1f %.1f %.1f %.1f %.1f %.1f | %d %.1f %d %.2f", 1, -2, text, 0x1234, 5,
                        0.5, 1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 6, 7.5, 7, 8.25));
}

TEST_F(GuestVaListTest, FullSaveAreasReadOnlyTheStack) {
  build(8, 8, {}, {}, {42, bits(2.75), guest_addr("s")});
  EXPECT_EQ(format("%d %.2f %s"), "42 2.75 s");
}

TEST_F(GuestVaListTest, TheGuestVaListIsNotChanged) {
  build(6, 7, {10, 20}, {1.0}, {30});
  GuestVaList before = guest_read<GuestVaList>(va_addr_);
  EXPECT_EQ(format("%d %d %g %d"), "10 20 1 30");
  EXPECT_EQ(format("%d %d %g %d"), "10 20 1 30");  // a second pass sees the same arguments
  GuestVaList after = guest_read<GuestVaList>(va_addr_);
  EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
}

TEST_F(GuestVaListTest, ArgumentsPastTheGuestStackReadZero) {
  GuestVaList va{guest_addr(ctx_->stack_end) - 8, gr_top_, vr_top_, 0, 0};
  guest_write<uint64_t>(va.stack, 99);
  guest_write(va_addr_, va);
  EXPECT_EQ(format("%d %d %s %f"), "99 0 (null) 0.000000");
}

TEST_F(GuestVaListTest, OffsetsOutsideTheSaveAreasReadZero) {
  // gr_top right after an inaccessible page: a slot below the 64-byte save
  // area must not be read.
  size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  char* p = static_cast<char*>(mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(p, MAP_FAILED);
  ASSERT_EQ(mprotect(p, page, PROT_NONE), 0);
  uint64_t area = guest_addr(p + page);
  for (int i = 0; i < 8; ++i) guest_write<uint64_t>(area + 8 * i, 100 + i);
  GuestVaList va{stack_args_, area + 64, area + 64, -72, -144};
  guest_write<uint64_t>(stack_args_, 7);
  guest_write(va_addr_, va);
  // -72 is outside the area (0), then the eight saved slots, then the stack.
  EXPECT_EQ(format("%d %d %d|%d %d"), "0 100 101|102 103");
  EXPECT_EQ(format("%d %d %d %d %d %d %d %d %d %d"), "0 100 101 102 103 104 105 106 107 7");
  // The vector area: -144 is outside (0.0), then the low halves of the eight slots.
  for (int i = 0; i < 8; ++i) {
    guest_write<double>(area + 16 * i, 1.5 + i);
    guest_write<uint64_t>(area + 16 * i + 8, 0xFFFFFFFFFFFFFFFFull);
  }
  va = GuestVaList{stack_args_, area + 64, area + 128, 0, -144};
  guest_write<uint64_t>(stack_args_, bits(0.25));
  guest_write(va_addr_, va);
  EXPECT_EQ(format("%.2f %.2f %.2f %.2f %.2f %.2f %.2f %.2f %.2f %.2f"),
            "0.00 1.50 2.50 3.50 4.50 5.50 6.50 7.50 8.50 0.25");
  munmap(p, 2 * page);
}

TEST_F(GuestVaListTest, NullOrUnreadableRecordGivesZeros) {
  GuestArgSource s;
  guest_args_from_va_list(&s, ctx_, 0);
  EXPECT_EQ(run_core("%d %s %g", &s), "0 (null) 0");
  // A __stack outside any known guest stack pointing at unmapped memory.
  size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  void* p = mmap(nullptr, page, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(p, MAP_FAILED);
  GuestVaList va{guest_addr(p), 0, 0, 0, 0};
  guest_write(va_addr_, va);
  EXPECT_EQ(format("%d %x"), "0 0");
  munmap(p, page);
  // Outside the guest stack but readable: read as it is.
  uint64_t host_slots[2] = {11, 12};
  GuestVaList heap_va{guest_addr(host_slots), 0, 0, 0, 0};
  guest_write(va_addr_, heap_va);
  EXPECT_EQ(format("%d %d"), "11 12");
}

TEST(GuestRegisterArgsTest, StackSlotsPastTheGuestStackReadZero) {
  ScopedGuestContext ctx;
  ctx->sp = guest_addr(ctx->stack_end) - 8;
  guest_write<uint64_t>(ctx->sp, 77);
  for (int i = 0; i < 8; ++i) ctx->x[i] = i;
  GuestArgSource s;
  guest_args_from_registers(&s, ctx, 6, 0);
  EXPECT_EQ(run_core("%d %d %d %d %p", &s), "6 7 77 0 0x0");
  // Doubles from v[first_v] on, then the stack.
  for (int i = 0; i < 8; ++i) guest_set_double(ctx, i, i + 0.5);
  guest_args_from_registers(&s, ctx, 8, 7);
  EXPECT_EQ(run_core("%.1f %.1f", &s), "7.5 0.0");
  EXPECT_EQ(guest_arg_next_int(&s), 0u);
  EXPECT_EQ(guest_arg_next_double(&s), 0.0);
}

TEST(GuestRegisterArgsTest, NextIntAndDoubleKeepTheirOwnRegisterOrder) {
  RegisterArgs regs(0, 0);
  regs.add(1);
  regs.add(2.0);
  regs.add(3);
  GuestArgSource s = regs.source();
  EXPECT_EQ(guest_arg_next_double(&s), 2.0);
  EXPECT_EQ(guest_arg_next_int(&s), 1u);
  EXPECT_EQ(guest_arg_next_int(&s), 3u);
}

}  // namespace

namespace {

std::vector<unsigned char> unhex(const std::string& s) {
  std::vector<unsigned char> v;
  for (size_t i = 0; i + 1 < s.size(); i += 2)
    v.push_back(static_cast<unsigned char>(std::stoi(s.substr(i, 2), nullptr, 16)));
  return v;
}

// Save areas and stack slots as a real AArch64 va_start left them (see
// testdata/va_list_aarch64.c), placed in a guest stack: the formatter gives
// the text the AArch64 C library gave.
TEST(GuestVaListAbiTest, MatchesARealAArch64VaList) {
  std::string path = std::string(TRX_SOURCE_DIR) + "/runtime/testdata/va_list_aarch64.txt";
  std::ifstream in(path);
  ASSERT_TRUE(in.good());
  const char* formats[] = {"%d %f %lld %c %g %d %d %d %d %d %d|%.2f %.2f %.2f %.2f %.2f %.2f %.2f|%x %hhd %.3e %u",
                           "%d %d %d %d %d %d %d %d %d %d"};
  for (const char* format : formats) {
    std::string expected, offsets, gr, vr, stack;
    ASSERT_TRUE(std::getline(in, expected) && std::getline(in, offsets) && std::getline(in, gr) &&
                std::getline(in, vr) && std::getline(in, stack));
    int gr_offs = 0, vr_offs = 0;
    ASSERT_EQ(std::sscanf(offsets.c_str(), "%d %d", &gr_offs, &vr_offs), 2);
    ScopedGuestContext ctx;
    uint64_t stack_args = guest_addr(ctx->stack_end) - 4096;
    uint64_t gr_top = stack_args - 256, vr_top = gr_top - 256, va = vr_top - 512;
    std::vector<unsigned char> g = unhex(gr), v = unhex(vr), s = unhex(stack);
    ASSERT_EQ(g.size(), 64u);
    ASSERT_EQ(v.size(), 128u);
    ASSERT_EQ(s.size(), 128u);
    std::memcpy(guest_ptr<void>(gr_top - 64), g.data(), 64);
    std::memcpy(guest_ptr<void>(vr_top - 128), v.data(), 128);
    std::memcpy(guest_ptr<void>(stack_args), s.data(), 128);
    guest_write(va, GuestVaList{stack_args, gr_top, vr_top, gr_offs, vr_offs});
    GuestArgSource source;
    guest_args_from_va_list(&source, ctx, va);
    EXPECT_EQ(run_core(format, &source), expected);
  }
}

}  // namespace

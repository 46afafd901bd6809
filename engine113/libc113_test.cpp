#include "engine113/libc113.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "engine113/guest_memory.h"
#include "engine113/sl113.h"
#include "engine113/testdata/guest_blocks.h"
#include "engine113/testdata/libc_fixture.h"
#include "engine113/threads113.h"
#include "enhance/tweak_clock.h"
#include "enhance/tweak_speed.h"
#include "enhance/tweak_state.h"
#include "runtime/host_layer.h"

namespace {

// The speed code's clock, injected: the game-speed offset follows it.
std::atomic<int64_t> g_speed_clock_ns{0};
const TweakBinding kSpeedClock{[] { return g_speed_clock_ns.load(); }, nullptr, nullptr, nullptr, nullptr};

// The game-speed offset the guest clocks add becomes `offset`: fast-forward
// x2 switched on at an injected time, which then moves on by `offset`.
void speed_offset_set(int64_t offset) {
  tweak_reset_for_tests();
  tweak_binding_install(&kSpeedClock);
  g_speed_clock_ns.store(int64_t{2000000000});
  tweak_fast_forward_set(1);
  g_speed_clock_ns.store(int64_t{2000000000} + offset);
  ASSERT_EQ(tweak_clock_offset(), offset);
}

}  // namespace

namespace {

using ::testing::HasSubstr;

// ---- The table and the data symbols ---------------------------------------------------------

TEST(LibcTable, HoldsTheImportsInOrder) {
  static const char* const kNames[] = {"malloc",
                                       "calloc",
                                       "realloc",
                                       "free",
                                       "_Znwj",
                                       "_Znaj",
                                       "_ZdlPv",
                                       "_ZdaPv",
                                       "memcpy",
                                       "memmove",
                                       "memset",
                                       "memcmp",
                                       "memchr",
                                       "__aeabi_memcpy",
                                       "__aeabi_memcpy4",
                                       "__aeabi_memcpy8",
                                       "__aeabi_memmove",
                                       "__aeabi_memmove4",
                                       "__aeabi_memmove8",
                                       "__aeabi_memset",
                                       "__aeabi_memset4",
                                       "__aeabi_memset8",
                                       "__aeabi_memclr",
                                       "__aeabi_memclr4",
                                       "__aeabi_memclr8",
                                       "strlen",
                                       "strcmp",
                                       "strncmp",
                                       "strcpy",
                                       "strcat",
                                       "strchr",
                                       "strstr",
                                       "sprintf",
                                       "vsprintf",
                                       "fopen",
                                       "fclose",
                                       "fread",
                                       "fwrite",
                                       "fseek",
                                       "ftell",
                                       "fgetpos",
                                       "fputs",
                                       "fputc",
                                       "sin",
                                       "cos",
                                       "tan",
                                       "acos",
                                       "atan",
                                       "atan2",
                                       "exp",
                                       "log",
                                       "pow",
                                       "floor",
                                       "ceil",
                                       "sqrt",
                                       "rint",
                                       "ldexp",
                                       "ceilf",
                                       "rintf",
                                       "sqrtf",
                                       "lrand48",
                                       "srand48",
                                       "clock_gettime",
                                       "usleep",
                                       "abort",
                                       "exit",
                                       "raise",
                                       "__stack_chk_fail",
                                       "__cxa_pure_virtual",
                                       "__cxa_atexit",
                                       "__cxa_finalize",
                                       "__cxa_guard_acquire",
                                       "__cxa_guard_release",
                                       "__gnu_Unwind_Find_exidx",
                                       "__errno",
                                       "qsort",
                                       "pthread_create",
                                       "pthread_join",
                                       "pthread_key_create",
                                       "pthread_key_delete",
                                       "pthread_getspecific",
                                       "pthread_setspecific",
                                       "pthread_mutex_lock",
                                       "pthread_mutex_unlock"};
  static_assert(sizeof kNames / sizeof kNames[0] == kLibcShimCount113);
  for (uint32_t i = 0; i < kLibcShimCount113; ++i) {
    SCOPED_TRACE(kNames[i]);
    EXPECT_STREQ(kLibcShims113[i].name, kNames[i]);
    ASSERT_NE(kLibcShims113[i].fn, nullptr);
    EXPECT_EQ(libc_shim_113(kNames[i]), kLibcShims113[i].fn);
  }
  // The size variants and the C++ operators share one shim.
  EXPECT_EQ(libc_shim_113("__aeabi_memcpy8"), libc_shim_113("__aeabi_memcpy"));
  EXPECT_EQ(libc_shim_113("__aeabi_memset4"), libc_shim_113("__aeabi_memset"));
  EXPECT_EQ(libc_shim_113("__aeabi_memclr8"), libc_shim_113("__aeabi_memclr"));
  EXPECT_EQ(libc_shim_113("_Znaj"), libc_shim_113("_Znwj"));
  EXPECT_EQ(libc_shim_113("_ZdaPv"), libc_shim_113("_ZdlPv"));
  EXPECT_NE(libc_shim_113("__aeabi_memset"), libc_shim_113("memset"));  // the AEABI argument order
  for (const char* other : {"printf", "Malloc", "malloc ", "", "pthread_cond_wait"})
    EXPECT_EQ(libc_shim_113(other), nullptr) << other;
  EXPECT_EQ(libc_shim_113(nullptr), nullptr);
}

TEST(LibcHostData, BlocksAreMadeOnceAndKept) {
  ASSERT_EQ(guest_memory_init(), 0);
  const uint8_t* base = guest_memory_base();

  const uint32_t sf = libc_host_data("__sF");
  ASSERT_NE(sf, 0u);
  EXPECT_EQ(sf % 8, 0u);
  EXPECT_GE(sf, kGuestHostDataBase);
  EXPECT_EQ(libc_host_data("__sF"), sf);
  EXPECT_EQ(kGuestStdioSize113, 252u);
  EXPECT_TRUE(std::all_of(base + sf, base + sf + 252, [](uint8_t b) { return b == 0; }));

  const uint32_t guard = libc_host_data("__stack_chk_guard");
  ASSERT_NE(guard, 0u);
  EXPECT_EQ(libc_host_data("__stack_chk_guard"), guard);
  uint32_t value;
  std::memcpy(&value, base + guard, 4);
  EXPECT_EQ(value, kStackGuard113);
  EXPECT_EQ(value & 0xFF, 0u);

  const uint32_t upper = libc_host_data("_toupper_tab_");
  ASSERT_NE(upper, 0u);
  EXPECT_EQ(libc_host_data("_toupper_tab_"), upper);
  uint32_t table;
  std::memcpy(&table, base + upper, 4);
  ASSERT_GE(table, kGuestHostDataBase);
  auto entry = [&](int i) {
    int16_t e;
    std::memcpy(&e, base + table + 2 * i, 2);
    return e;
  };
  EXPECT_EQ(entry(0), -1);  // EOF
  for (int c = 0; c < 256; ++c) {
    const int expected = c >= 'a' && c <= 'z' ? c - 32 : c;
    EXPECT_EQ(entry(1 + c), expected) << c;
  }

  // Other names go to the sound shims' interface ids.
  EXPECT_NE(libc_host_data("SL_IID_ENGINE"), 0u);
  EXPECT_EQ(libc_host_data("SL_IID_ENGINE"), sl_iid_lookup_113("SL_IID_ENGINE"));
  EXPECT_EQ(libc_host_data("SL_IID_SEEK"), 0u);
  EXPECT_EQ(libc_host_data("__sF "), 0u);
  EXPECT_EQ(libc_host_data(nullptr), 0u);
}

// ---- Guest code against glibc -------------------------------------------------------------------

class LibcCode : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!guest_fixture::kAvailable) GTEST_SKIP() << "no guest-code fixture (arm-linux-gnueabi-gcc, qemu-arm)";
    img_ = &libc_fixture::image();
    ctx_ = guest_fixture::context();
    out_ = guest_heap_alloc(1 << 16);
  }
  void TearDown() override {
    if (out_ != 0) guest_heap_free(out_);
  }
  // The text a snippet case writes under the engine.
  std::string run(const std::string& name, uint32_t which) {
    const auto n = static_cast<uint32_t>(guest_call_113(ctx_, img_->fn(name), {out_, which}));
    return std::string(reinterpret_cast<const char*>(guest_memory_base() + out_), n);
  }
  uint64_t call(const std::string& import, std::initializer_list<uint32_t> args) {
    return libc_fixture::call(ctx_, import, args);
  }
  // The cases, ARM and Thumb, against the same code under qemu-arm with glibc.
  void expect_reference(const std::vector<std::pair<std::string, std::vector<uint32_t>>>& cases) {
    std::vector<std::string> calls;
    std::vector<std::string> ours;
    for (const char* set : {"arm_", "thumb_"}) {
      for (const auto& [name, which] : cases) {
        for (const uint32_t w : which) {
          calls.push_back(set + name + ":" + std::to_string(w));
          ours.push_back(run(set + name, w));
        }
      }
    }
    int status = 0;
    const std::vector<std::string> texts = libc_fixture::reference(calls, &status);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(texts.size(), calls.size());
    for (size_t i = 0; i < calls.size(); ++i) EXPECT_EQ(ours[i], texts[i]) << calls[i];
  }
  static std::vector<uint32_t> all(uint32_t count) {
    std::vector<uint32_t> v(count);
    for (uint32_t i = 0; i < count; ++i) v[i] = i;
    return v;
  }

  const guest_fixture::Image* img_ = nullptr;
  GuestContext113* ctx_ = nullptr;
  uint32_t out_ = 0;
};

// sprintf with doubles, 64-bit values, widths, precisions, stars, flags and
// length letters, and vsprintf through va_lists that gcc makes.
TEST_F(LibcCode, FormatsAsGlibc) { expect_reference({{"libc_format", all(16)}, {"libc_vformat", all(4)}}); }

// qsort of 1, 7, 8 and 1,000 ints, 1,000 records of 12 bytes and 100 of 3
// bytes with guest comparators (distinct keys: one right order).
TEST_F(LibcCode, SortsAsGlibc) { expect_reference({{"libc_sort", all(6)}}); }

// srand48 of the default seed, of 0 and of -1 then 12345: six numbers each.
TEST_F(LibcCode, RandomNumbersAsGlibc) { expect_reference({{"libc_rand", {1, 2, 3}}}); }

// Every maths shim on 28 values, with zeros, infinities, subnormals and
// values outside the domain: the same bits (any NaN for a NaN).
TEST_F(LibcCode, MathsAsGlibc) { expect_reference({{"libc_math", {0}}}); }

// Unseeded, the generator starts at 0x1234ABCD330E (glibc starts at 0): the
// sequence of srand48(0x1234ABCD) in a process that has not used it.
using LibcCodeDeathTest = LibcCode;

TEST_F(LibcCodeDeathTest, RandomStartsAtTheDefaultState) {
  int status = 0;
  const std::vector<std::string> seeded = libc_fixture::reference({"arm_libc_rand:1"}, &status);
  ASSERT_EQ(seeded.size(), 1u);
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process
  EXPECT_EXIT(
      {
        const std::string first = run("thumb_libc_rand", 0);
        std::fprintf(stderr, "%s\n", first.c_str());
        std::exit(first == seeded[0] ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  GTEST_FLAG_SET(death_test_style, style);
  EXPECT_THAT(seeded[0], ::testing::StartsWith("851401618,"));
}

// ---- qsort ------------------------------------------------------------------------------------------

class LibcSort : public LibcCode {
 protected:
  uint32_t counter(const char* set) { return img_->at(std::string(set) + "compare_calls"); }
  uint32_t calls(const char* set) { return guest_load_113<uint32_t>(counter(set), "test"); }
  std::vector<int32_t> ints(uint32_t at, uint32_t n) {
    std::vector<int32_t> v(n);
    std::memcpy(v.data(), guest_memory_base() + at, n * 4);
    return v;
  }
  uint32_t array(const std::vector<int32_t>& values) {
    const uint32_t at = guest_heap_alloc(static_cast<uint32_t>(values.size() * 4 + 64));
    std::memcpy(guest_memory_base() + at, values.data(), values.size() * 4);
    std::memset(guest_memory_base() + at + values.size() * 4, 0xA5, 64);
    return at;
  }
};

// Below 8 elements only the insertion sort runs: a sorted array of 7 costs
// 6 comparisons. At 8 one partition runs first (median of three: 3; the
// upward scan to the first element not below the pivot: 5; the downward
// scan: 3), then the parts of 3 and 4 are insertion-sorted (2 + 3): 16.
TEST_F(LibcSort, SevenInsertionSortedEightPartitioned) {
  for (const char* set : {"arm_", "thumb_"}) {
    SCOPED_TRACE(set);
    for (const auto& [n, expected] : {std::pair{7u, 6u}, std::pair{8u, 16u}, std::pair{1u, 0u}}) {
      std::vector<int32_t> sorted(n);
      for (uint32_t i = 0; i < n; ++i) sorted[i] = static_cast<int32_t>(i * 10);
      const uint32_t at = array(sorted);
      guest_store_113<uint32_t>(counter(set), 0, "test");
      call("qsort", {at, n, 4, img_->fn(std::string(set) + "compare_counted")});
      EXPECT_EQ(calls(set), expected) << n;
      EXPECT_EQ(ints(at, n), sorted);
      guest_heap_free(at);
    }
    // Reversed, 7 elements: every comparison moves one (21 of them).
    const uint32_t at = array({6, 5, 4, 3, 2, 1, 0});
    guest_store_113<uint32_t>(counter(set), 0, "test");
    call("qsort", {at, 7, 4, img_->fn(std::string(set) + "compare_counted")});
    EXPECT_EQ(calls(set), 21u);
    EXPECT_EQ(ints(at, 7), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6}));
    guest_heap_free(at);
  }
}

// Equal keys in any order, and a comparator that finds every element below
// every other: the scans stay inside the array, whose elements are only
// moved about.
TEST_F(LibcSort, StaysInsideTheArray) {
  std::vector<int32_t> values(300);
  for (uint32_t i = 0; i < values.size(); ++i) values[i] = static_cast<int32_t>((i * 7919u) % 5);
  for (const char* cmp : {"arm_compare_counted", "thumb_compare_below"}) {
    SCOPED_TRACE(cmp);
    const uint32_t at = array(values);
    call("qsort", {at, static_cast<uint32_t>(values.size()), 4, img_->fn(cmp)});
    std::vector<int32_t> got = ints(at, static_cast<uint32_t>(values.size()));
    if (std::string(cmp) == "arm_compare_counted") {
      EXPECT_TRUE(std::is_sorted(got.begin(), got.end()));
    }
    std::sort(got.begin(), got.end());
    std::vector<int32_t> want = values;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
    const uint8_t* tail = guest_memory_base() + at + values.size() * 4;
    EXPECT_TRUE(std::all_of(tail, tail + 64, [](uint8_t b) { return b == 0xA5; }));
    guest_heap_free(at);
  }
  // No elements, one element, or elements of no size: no comparison.
  guest_store_113<uint32_t>(counter("arm_"), 0, "test");
  call("qsort", {0, 0, 4, img_->fn("arm_compare_counted")});
  call("qsort", {0x20000000, 5, 0, img_->fn("arm_compare_counted")});
  EXPECT_EQ(calls("arm_"), 0u);
}

using LibcSortDeathTest = LibcSort;

// count x size is taken in 64 bits: an array that wraps past 2^32 is fatal,
// not a small one.
TEST_F(LibcSortDeathTest, ArrayOutsideGuestMemoryIsFatal) {
  const uint32_t cmp = img_->fn("arm_compare_counted");
  EXPECT_DEATH(call("qsort", {0x20000000, 0x10000, 0x10001, cmp}), "^FATAL: qsort: guest range 0x20000000");
  EXPECT_DEATH(call("qsort", {0x8000, 2, 4, cmp}), "^FATAL: qsort: guest range 0x8000");
}

// ---- Memory and strings -------------------------------------------------------------------------------

class LibcShims : public LibcCode {
 protected:
  // A guest copy of bytes (16 spare zero bytes after), freed at the end.
  uint32_t bytes(const std::string& text) {
    const uint32_t at = blocks_.block(static_cast<uint32_t>(text.size() + 16));
    std::memcpy(guest_memory_base() + at, text.data(), text.size());
    return at;
  }
  std::string read(uint32_t at, size_t n) { return std::string(reinterpret_cast<char*>(guest_memory_base() + at), n); }
  void TearDown() override {
    blocks_.free_all();
    LibcCode::TearDown();
  }
  uint32_t r0(const std::string& import, std::initializer_list<uint32_t> args) {
    return static_cast<uint32_t>(call(import, args));
  }
  GuestBlocks113 blocks_;
};

TEST_F(LibcShims, MemoryFunctions) {
  // Overlapping copies, forwards and backwards, in every spelling; r0 stays
  // the destination.
  for (const char* copy : {"memcpy", "memmove", "__aeabi_memcpy", "__aeabi_memcpy4", "__aeabi_memcpy8",
                           "__aeabi_memmove", "__aeabi_memmove4", "__aeabi_memmove8"}) {
    SCOPED_TRACE(copy);
    const uint32_t b = bytes("0123456789");
    EXPECT_EQ(r0(copy, {b + 2, b, 6}), b + 2);
    EXPECT_EQ(read(b, 10), "0101234589");
    EXPECT_EQ(r0(copy, {b, b + 3, 7}), b);
    EXPECT_EQ(read(b, 10), "1234589589");
    EXPECT_EQ(r0(copy, {0, 0, 0}), 0u);  // nothing to copy: no pointer is looked at
  }
  const uint32_t b = bytes("abcdefgh");
  EXPECT_EQ(r0("memset", {b, 0x178, 3}), b);  // the byte is r1's low 8 bits
  EXPECT_EQ(read(b, 8), "xxxdefgh");
  for (const char* set : {"__aeabi_memset", "__aeabi_memset4", "__aeabi_memset8"}) {
    call(set, {b + 1, 2, 'y'});  // destination, length, byte
    EXPECT_EQ(read(b, 8), "xyydefgh") << set;
  }
  const uint64_t cleared = libc_counters_113().memclr_bytes;
  for (const char* clear : {"__aeabi_memclr", "__aeabi_memclr4", "__aeabi_memclr8"}) call(clear, {b + 4, 2});
  EXPECT_EQ(read(b, 8), std::string("xyyd\0\0gh", 8));
  EXPECT_EQ(libc_counters_113().memclr_bytes - cleared, 6u);

  const uint32_t x = bytes("ab\x80z"), y = bytes("ab\x01z");
  EXPECT_GT(static_cast<int32_t>(r0("memcmp", {x, y, 4})), 0);  // unsigned bytes
  EXPECT_LT(static_cast<int32_t>(r0("memcmp", {y, x, 4})), 0);
  EXPECT_EQ(r0("memcmp", {x, y, 2}), 0u);
  EXPECT_EQ(r0("memcmp", {x, 0, 0}), 0u);
  EXPECT_EQ(r0("memchr", {x, 0x180, 4}), x + 2);
  EXPECT_EQ(r0("memchr", {x, 'z', 3}), 0u);
  EXPECT_EQ(r0("memchr", {x, 'a', 0}), 0u);
}

TEST_F(LibcShims, StringFunctions) {
  const uint32_t s = bytes("hello world");
  EXPECT_EQ(r0("strlen", {s}), 11u);
  EXPECT_EQ(r0("strlen", {s + 11}), 0u);
  const uint32_t hi = bytes("\x80"), lo = bytes("a");
  EXPECT_GT(static_cast<int32_t>(r0("strcmp", {hi, lo})), 0);
  EXPECT_EQ(r0("strcmp", {s, bytes("hello world")}), 0u);
  EXPECT_LT(static_cast<int32_t>(r0("strcmp", {bytes("hello"), s})), 0);
  EXPECT_EQ(r0("strncmp", {s, bytes("help"), 3}), 0u);
  EXPECT_LT(static_cast<int32_t>(r0("strncmp", {s, bytes("help"), 4})), 0);
  EXPECT_EQ(r0("strncmp", {s, hi, 0}), 0u);

  const uint32_t d = bytes(std::string(32, '\x7f'));
  EXPECT_EQ(r0("strcpy", {d, bytes("abc")}), d);
  EXPECT_EQ(read(d, 5), std::string("abc\0\x7f", 5));
  EXPECT_EQ(r0("strcat", {d, bytes("de")}), d);
  EXPECT_EQ(read(d, 7), std::string("abcde\0\x7f", 7));

  EXPECT_EQ(r0("strchr", {s, 'o'}), s + 4);
  EXPECT_EQ(r0("strchr", {s, 0x100 | 'w'}), s + 6);
  EXPECT_EQ(r0("strchr", {s, 0}), s + 11);  // the terminator counts
  EXPECT_EQ(r0("strchr", {s, 'q'}), 0u);
  EXPECT_EQ(r0("strstr", {s, bytes("o w")}), s + 4);
  EXPECT_EQ(r0("strstr", {s, bytes("")}), s);
  EXPECT_EQ(r0("strstr", {s, bytes("worlds")}), 0u);
}

TEST_F(LibcShims, HeapFunctionsAndTheirCounters) {
  const LibcCounters113 before = libc_counters_113();
  const uint32_t a = r0("malloc", {100});
  const uint32_t b = r0("_Znwj", {20});
  const uint32_t c = r0("_Znaj", {30});
  const uint32_t z = r0("calloc", {10, 7});
  for (uint32_t p : {a, b, c, z}) EXPECT_GE(p, kGuestHeapBase);
  EXPECT_TRUE(std::all_of(guest_memory_base() + z, guest_memory_base() + z + 70, [](uint8_t v) { return v == 0; }));
  EXPECT_EQ(libc_counters_113().alloc_bytes - before.alloc_bytes, 100u + 20 + 30 + 70);
  std::memcpy(guest_memory_base() + a, "keep", 4);
  const uint32_t grown = r0("realloc", {a, 5000});
  EXPECT_EQ(read(grown, 4), "keep");
  EXPECT_EQ(libc_counters_113().alloc_bytes - before.alloc_bytes, 220u);  // realloc is not counted
  EXPECT_EQ(r0("calloc", {0x10000, 0x10001}), 0u);                        // count x size past 32 bits
  call("free", {grown});
  call("_ZdlPv", {b});
  call("_ZdaPv", {c});
  call("free", {z});
  call("free", {0});
  std::string problem;
  EXPECT_TRUE(guest_heap_check(&problem)) << problem;
}

// Every pointer and length goes through the checked access: a bad one stops
// the program naming the shim, where the real functions would scribble.
using LibcShimsDeathTest = LibcShims;

TEST_F(LibcShimsDeathTest, BadPointersAreFatal) {
  const uint32_t s = bytes("text");
  struct Case {
    const char* import;
    std::vector<uint32_t> args;
    const char* line;
  };
  const Case cases[] = {
      {"memcpy", {0x100, s, 4}, "^FATAL: memcpy: guest range 0x100"},
      {"memcpy", {s, 0xFFFFFFF0u, 0x20}, "^FATAL: memcpy: guest range 0xfffffff0"},
      {"__aeabi_memclr", {0x20000000, 0xF0000000u}, "^FATAL: __aeabi_memclr: guest range"},
      {"strlen", {0x1234}, "^FATAL: strlen: guest string at 0x1234"},
      {"strcpy", {0x10, s}, "^FATAL: strcpy: guest range 0x10"},
      {"memchr", {0xFFFFFFF0u, 1, 0x100}, "^FATAL: memchr: guest range 0xfffffff0"},
      {"clock_gettime", {1, 0x2000}, "^FATAL: clock_gettime: guest range 0x2000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.import);
    EXPECT_DEATH(
        guest_call_113(ctx_, libc_fixture::stub(c.import), static_cast<uint32_t>(c.args.size()), c.args.data()),
        c.line);
  }
}

// ---- Random numbers ------------------------------------------------------------------------------------

// srand48 (0) then lrand48 gives the first value for the state 0x330E; the
// state is locked, so threads that draw together get exactly the numbers of
// the sequence, each once.
TEST_F(LibcShims, RandomNumbersAreOneSequenceAcrossThreads) {
  call("srand48", {0});
  EXPECT_EQ(r0("lrand48", {}), 366850414u);
  constexpr int kThreads = 4, kDraws = 20000;
  call("srand48", {77});
  std::vector<uint32_t> sequence(kThreads * kDraws);
  for (uint32_t& v : sequence) v = r0("lrand48", {});
  call("srand48", {77});
  const uint64_t calls_before = libc_counters_113().lrand48_calls;
  GuestShim113 lrand48 = libc_shim_113("lrand48");
  std::vector<std::vector<uint32_t>> drawn(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      GuestContext113 c{};
      for (int i = 0; i < kDraws; ++i) {
        lrand48(&c);
        drawn[t].push_back(c.r[0]);
      }
    });
  }
  for (std::thread& t : threads) t.join();
  std::vector<uint32_t> all;
  for (const auto& d : drawn) all.insert(all.end(), d.begin(), d.end());
  std::sort(all.begin(), all.end());
  std::sort(sequence.begin(), sequence.end());
  EXPECT_EQ(all, sequence);
  EXPECT_EQ(libc_counters_113().lrand48_calls - calls_before, uint64_t{kThreads} * kDraws);
}

// ---- Time ------------------------------------------------------------------------------------------------

struct TimeWords {
  uint32_t sec, nsec;
};

class LibcClock : public LibcShims {
 protected:
  TimeWords now(uint32_t clock) {
    const uint32_t ts = bytes(std::string(8, '\xff'));
    EXPECT_EQ(r0("clock_gettime", {clock, ts}), 0u);
    return guest_load_113<TimeWords>(ts, "test");
  }
  void TearDown() override {
    lockstep_fixed_clock_set(false);
    tweak_reset_for_tests();
    tweak_binding_install(nullptr);
    LibcShims::TearDown();
  }
  static int64_t ns(TimeWords t) { return int64_t{t.sec} * 1000000000 + t.nsec; }
};

TEST_F(LibcClock, HostClocksWithoutTheFixedClock) {
  HostTimespec wall{}, mono{};
  host_clock_gettime(0, &wall);
  host_clock_gettime(1, &mono);
  const TimeWords guest_wall = now(0), guest_mono = now(1), guest_other = now(7), guest_coarse = now(5);
  EXPECT_NEAR(static_cast<double>(guest_wall.sec), static_cast<double>(wall.sec), 2.0);
  EXPECT_NEAR(static_cast<double>(guest_mono.sec), static_cast<double>(mono.sec), 2.0);
  EXPECT_NEAR(static_cast<double>(guest_other.sec), static_cast<double>(mono.sec), 2.0);
  EXPECT_NEAR(static_cast<double>(guest_coarse.sec), static_cast<double>(mono.sec), 2.0);
  EXPECT_LT(guest_wall.nsec, 1000000000u);
  // The game-speed offset moves every clock, the nanoseconds kept in range.
  speed_offset_set(int64_t{3600} * 1000000000 + 999999999);
  const TimeWords ahead = now(1);
  EXPECT_NEAR(static_cast<double>(ns(ahead) - ns(guest_mono)) / 1e9, 3601.0, 2.0);
  EXPECT_LT(ahead.nsec, 1000000000u);
}

// Under the fixed clock every clock id reads frame x 1e9 / 60 + 1000 s; the
// offset is added to that too, also when it is negative.
TEST_F(LibcClock, FixedClockFollowsTheFrames) {
  lockstep_fixed_clock_set(true);
  const uint64_t frame = guest_frame_counter_113();
  const int64_t expected = static_cast<int64_t>(frame * 1000000000ull / 60) + 1000000000000;
  for (uint32_t clock : {0u, 1u, 5u, 99u}) EXPECT_EQ(ns(now(clock)), expected) << clock;
  lockstep_frame_advance();
  lockstep_frame_advance();
  EXPECT_EQ(ns(now(1)), static_cast<int64_t>((frame + 2) * 1000000000ull / 60) + 1000000000000);
  speed_offset_set(-1500000001);
  const TimeWords behind = now(0);
  EXPECT_EQ(ns(behind), static_cast<int64_t>((frame + 2) * 1000000000ull / 60) + 1000000000000 - 1500000001);
  EXPECT_LT(behind.nsec, 1000000000u);
}

// A thread without a lockstep slot sleeps on the host, fixed clock or not.
TEST_F(LibcClock, UsleepOutsideLockstepSleepsOnTheHost) {
  for (bool fixed : {false, true}) {
    lockstep_fixed_clock_set(fixed);
    const uint64_t start = host_monotonic_ns();
    EXPECT_EQ(r0("usleep", {30000}), 0u);
    EXPECT_GE(host_monotonic_ns() - start, 29000000u) << fixed;
  }
}

// ---- Process and C++ runtime -------------------------------------------------------------------------------

TEST_F(LibcShimsDeathTest, FatalLines) {
  struct Case {
    const char* import;
    std::vector<uint32_t> args;
    const char* line;
  };
  const Case cases[] = {
      {"abort", {}, "^FATAL: guest abort\\(\\)\n"},
      {"raise", {6}, "^FATAL: guest raise\\(6\\)\n"},
      {"raise", {0xFFFFFFFFu}, "^FATAL: guest raise\\(-1\\)\n"},
      // Called from guest code, lr is the return address into it.
      {"__stack_chk_fail", {}, "^FATAL: guest stack protector failure \\(lr 0xf000000\\)\n"},
      {"__cxa_pure_virtual", {}, "^FATAL: pure virtual call \\(lr 0xf000000\\)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.import);
    EXPECT_DEATH(
        guest_call_113(ctx_, libc_fixture::stub(c.import), static_cast<uint32_t>(c.args.size()), c.args.data()),
        c.line);
  }
}

// exit logs its code, flushes every stream (here the game's text on the
// standard output record, still in the host's buffer) and ends the process
// with the code.
TEST_F(LibcShimsDeathTest, ExitFlushesAndEndsWithTheCode) {
  char folder[] = "/tmp/trx113_exit_XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string out = std::string(folder) + "/stdout.txt";
  const uint32_t text = bytes("written before exit\n");
  const uint32_t stdout_record = libc_host_data("__sF") + kGuestFileSize113;
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "fast");  // the child writes the file this process reads
  EXPECT_EXIT(
      {
        if (std::freopen(out.c_str(), "w", stdout) == nullptr) std::abort();
        std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
        call("fputs", {text, stdout_record});
        call("exit", {3});
      },
      ::testing::ExitedWithCode(3), "guest exit\\(3\\)\n");
  GTEST_FLAG_SET(death_test_style, style);
  std::ifstream in(out);
  const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(written, "written before exit\n");
  std::remove(out.c_str());
  rmdir(folder);
}

TEST_F(LibcShims, CxaRuntime) {
  EXPECT_EQ(r0("__cxa_atexit", {0x10000000, 0x20000000, 0}), 0u);
  call("__cxa_finalize", {0});
  EXPECT_EQ(r0("__gnu_Unwind_Find_exidx", {0x10001234, 0x20000000}), 0u);
}

// A guard: done (first byte's bit 0): 0 at once; free: the caller makes the
// object (1), and until it releases, other threads wait; after the release
// the word is 1 and everyone answers 0.
TEST_F(LibcShims, StaticGuards) {
  const uint32_t done = bytes(std::string("\x01\x00\x00\x00", 4));
  EXPECT_EQ(r0("__cxa_guard_acquire", {done}), 0u);
  const uint32_t done_odd = bytes(std::string("\x03\x01\x00\x00", 4));
  EXPECT_EQ(r0("__cxa_guard_acquire", {done_odd}), 0u);

  const uint32_t guard = bytes(std::string(4, '\0'));
  EXPECT_EQ(r0("__cxa_guard_acquire", {guard}), 1u);
  EXPECT_EQ(read(guard, 4), std::string("\0\x01\0\0", 4));
  GuestShim113 acquire = libc_shim_113("__cxa_guard_acquire");
  std::atomic<int> answered{0};
  std::atomic<uint32_t> results{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 3; ++i) {
    waiters.emplace_back([&] {
      GuestContext113 c{};
      c.r[0] = guard;
      acquire(&c);
      results.fetch_add(c.r[0] + 1);
      answered.fetch_add(1);
    });
  }
  host_usleep(50000);
  EXPECT_EQ(answered.load(), 0);  // all wait for the object
  call("__cxa_guard_release", {guard});
  for (std::thread& t : waiters) t.join();
  EXPECT_EQ(results.load(), 3u);  // each answered 0
  EXPECT_EQ(guest_load_113<uint32_t>(guard, "test"), 1u);
  EXPECT_EQ(r0("__cxa_guard_acquire", {guard}), 0u);
}

// Each thread has its own errno cell, the same on every call.
TEST_F(LibcShims, ErrnoCellPerThread) {
  const uint32_t mine = r0("__errno", {});
  EXPECT_GE(mine, kGuestHostDataBase);
  EXPECT_EQ(mine % 4, 0u);
  EXPECT_EQ(r0("__errno", {}), mine);
  GuestShim113 errno_shim = libc_shim_113("__errno");
  uint32_t other = 0, again = 0;
  std::thread([&] {
    GuestContext113 c{};
    errno_shim(&c);
    other = c.r[0];
    errno_shim(&c);
    again = c.r[0];
  }).join();
  EXPECT_NE(other, mine);
  EXPECT_EQ(again, other);
  EXPECT_NE(other, 0u);
}

}  // namespace

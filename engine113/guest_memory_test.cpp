/*
 * Checks the guest address space through its public calls and through the raw bytes behind
 * guest_memory_base. The heap tests share a fixture that maps the space, empties the heap before a
 * test and walks its lists afterwards; they read block headers directly to see the size granted.
 * Other tests cover host data, stacks with their gaps and the checked access calls. Carved stacks
 * and host data stay for the life of the process, so those tests compare addresses with one
 * another instead of expecting fixed places.
 */
#include "engine113/guest_memory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "runtime/host_layer.h"

namespace {

// The first eight of the 16 bytes in front of a heap block: the size granted, which can exceed the
// size asked, and 1 while handed out, 0 once freed.
struct Header {
  uint32_t size;
  uint32_t in_use;
};

// Takes the address the allocator answered and checks nothing, so it also reads a freed block's
// header; the realloc cases use that to see in_use drop to 0.
Header header(uint32_t block) {
  Header h;
  std::memcpy(&h, guest_memory_base() + block - 16, sizeof h);
  return h;
}

uint32_t read32(uint32_t address) {
  uint32_t v;
  std::memcpy(&v, guest_memory_base() + address, 4);
  return v;
}

// A heap of its own for each case (test builds only).
void reset_heap() {
#if TRX_TEST_HOOKS
  guest_heap_test_reset();
#endif
}

class GuestHeap : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(guest_memory_init(), 0);
    // The macro stands in a plain expression, so it must be defined, as 0 or 1. Without the reset
    // the exact addresses and used counts below would not hold.
    if (!TRX_TEST_HOOKS) GTEST_SKIP() << "needs the test build's heap reset";
    reset_heap();
  }
  void TearDown() override {
    std::string problem;
    EXPECT_TRUE(guest_heap_check(&problem)) << problem;
  }
};

// No case depends on another, since the heap is emptied in between. A block costs its rounded size
// plus a 16-byte header: small requests go up to a class such as 16, 32, 64 or 1024, those above
// 65,536 to a multiple of 4096.
TEST_F(GuestHeap, EdgeCases) {
  struct Case {
    const char* name;
    std::function<void()> run;
  };
  const Case cases[] = {
      {"0 bytes give a 16-byte block",
       [] {
         const uint32_t a = guest_heap_alloc(0);
         EXPECT_EQ(a % 16, 0u);
         EXPECT_EQ(header(a).size, 16u);
         EXPECT_EQ(guest_heap_used(), 32u);
       }},
      {"65,536 bytes are a small block of class 65,536",
       [] {
         const uint32_t a = guest_heap_alloc(65536);
         EXPECT_EQ(header(a).size, 65536u);
         EXPECT_EQ(guest_heap_used(), 65536u + 16);
       }},
      {"65,537 bytes are a large block of 69,632 bytes on a page",
       [] {
         guest_heap_alloc(100);  // the cursor off the page
         const uint32_t a = guest_heap_alloc(65537);
         EXPECT_EQ(a % 4096, 0u);
         EXPECT_EQ(header(a).size, 69632u);
         EXPECT_EQ(header(a).in_use, 1u);
         // 65,537 bytes round up to 17 pages, 69,632. The used count runs to the block's end and
         // so includes the first block and the padding up to the page.
         EXPECT_EQ(guest_heap_used(), a + 69632u - kGuestHeapBase);
       }},
      {"a freed 409,600-byte block serves 204,800 bytes whole",
       [] {
         const uint32_t a = guest_heap_alloc(409600);
         guest_heap_free(a);
         // 409,600 is exactly 2 x 204,800, the limit at which a free block is still taken. It is
         // not split, so its header keeps the full size.
         const uint32_t b = guest_heap_alloc(204800);
         EXPECT_EQ(b, a);
         EXPECT_EQ(header(b).size, 409600u);
       }},
      {"but not 200,000 bytes (200,704 rounded: more than twice)",
       [] {
         const uint32_t a = guest_heap_alloc(409600);
         guest_heap_free(a);
         // 200,000 rounds up to 49 pages, 200,704 bytes; twice that is 401,408, short of 409,600,
         // so a new block is cut.
         const uint32_t b = guest_heap_alloc(200000);
         EXPECT_NE(b, a);
         EXPECT_EQ(header(b).size, 200704u);
       }},
      {"the best fit among free large blocks, the first of equal sizes",
       [] {
         const uint32_t big = guest_heap_alloc(300 * 1024);
         const uint32_t first = guest_heap_alloc(200 * 1024);
         const uint32_t second = guest_heap_alloc(200 * 1024);
         const uint32_t mid = guest_heap_alloc(250 * 1024);
         for (uint32_t a : {big, first, second, mid}) guest_heap_free(a);
         // 190 KiB rounds to 192 KiB, so the four free blocks are all large enough and below the
         // limit of 384 KiB. The 200 KiB pair goes first, then 250 KiB before 300 KiB, although
         // the largest was freed first.
         EXPECT_EQ(guest_heap_alloc(190 * 1024), first);
         EXPECT_EQ(guest_heap_alloc(190 * 1024), second);
         EXPECT_EQ(guest_heap_alloc(190 * 1024), mid);
       }},
      {"a freed small block is the next of its class",
       [] {
         const uint32_t a = guest_heap_alloc(40);
         const uint32_t b = guest_heap_alloc(64);
         guest_heap_free(a);
         guest_heap_free(b);
         // 40 and 64 bytes share class 64, whose list is last in, first out: b, freed last, is the
         // first to return.
         EXPECT_EQ(guest_heap_alloc(33), b);
         EXPECT_EQ(guest_heap_alloc(60), a);
         EXPECT_EQ(guest_heap_alloc(64), b + 80);  // the list is empty: cut at the cursor
       }},
      {"calloc of 0x10000 x 0x10000 answers 0 without allocating",
       [] {
         // The product is 2^32, which in 32 bits would be 0 and pass for a request of 0 bytes.
         EXPECT_EQ(guest_heap_calloc(0x10000, 0x10000), 0u);
         EXPECT_EQ(guest_heap_used(), 0u);
       }},
      {"calloc zeroes a block used before",
       [] {
         const uint32_t a = guest_heap_alloc(48);
         std::memset(guest_memory_base() + a, 0xab, 48);
         guest_heap_free(a);
         const uint32_t b = guest_heap_calloc(6, 8);
         // Only a reused block proves the zeroing, as fresh heap memory reads as zero anyway; 6 x
         // 8 asks for the 48 bytes just freed.
         ASSERT_EQ(b, a);
         for (int i = 0; i < 48; ++i) EXPECT_EQ(guest_memory_base()[b + i], 0) << i;
       }},
      {"realloc to a smaller size keeps the address and the size",
       [] {
         const uint32_t a = guest_heap_alloc(1000);
         EXPECT_EQ(guest_heap_realloc(a, 10), a);
         EXPECT_EQ(header(a).size, 1024u);
       }},
      {"realloc to a larger size moves the contents and frees the old block",
       [] {
         const uint32_t a = guest_heap_alloc(32);
         for (uint32_t i = 0; i < 32; ++i) guest_memory_base()[a + i] = static_cast<uint8_t>(i + 1);
         const uint32_t b = guest_heap_realloc(a, 100000);
         ASSERT_NE(b, a);
         for (uint32_t i = 0; i < 32; ++i) EXPECT_EQ(guest_memory_base()[b + i], i + 1) << i;
         EXPECT_EQ(header(a).in_use, 0u);
         EXPECT_EQ(guest_heap_alloc(20), a);
       }},
      {"realloc of 0 allocates; to 0 frees and answers 0",
       [] {
         const uint32_t a = guest_heap_realloc(0, 24);
         EXPECT_EQ(header(a).size, 32u);
         EXPECT_EQ(guest_heap_realloc(a, 0), 0u);
         EXPECT_EQ(header(a).in_use, 0u);
       }},
      {"free(0) does nothing",
       [] {
         guest_heap_free(0);
         EXPECT_EQ(guest_heap_used(), 0u);
       }},
      {"strdup copies the terminating zero",
       [] {
         const uint32_t s = guest_strdup("tessera");
         EXPECT_STREQ(reinterpret_cast<const char*>(guest_memory_base() + s), "tessera");
         EXPECT_EQ(header(s).size, 16u);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset_heap();
    // An ASSERT that fails inside a case returns from its lambda only, so the heap check and the
    // later cases still run.
    c.run();
    std::string problem;
    EXPECT_TRUE(guest_heap_check(&problem)) << problem;
  }
}

// Never-touched memory from 0x10000 up reads as zero: the heap, the
// library's place, the end of the space.
TEST_F(GuestHeap, UntouchedMemoryIsZero) {
  for (uint32_t a : {0x10000u, 0x1F000000u, 0x6789ABC0u, 0xEFFFFFF0u, 0xFFFFFFFCu}) EXPECT_EQ(read32(a), 0u) << a;
}

// Threads allocate, grow and free at the same time, with a tag in a block's first and last word:
// memory given to two threads, or overwritten by the allocator, shows a foreign tag. Seeds are
// fixed, so a thread repeats its random draws from run to run.
TEST_F(GuestHeap, EightThreadsThenConsistent) {
  constexpr int kThreads = 8;
  struct Live {
    uint32_t address;
    uint32_t size;
    uint32_t tag;
  };
  std::vector<std::vector<Live>> kept(kThreads);
  std::vector<std::thread> threads;
  std::vector<int> damaged(kThreads, 0);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &kept, &damaged] {
      std::mt19937 random(static_cast<uint32_t>(t) * 7919u + 1);
      std::vector<Live>& live = kept[t];
      auto intact = [](const Live& b) { return read32(b.address) == b.tag && read32(b.address + b.size - 4) == b.tag; };
      for (uint32_t step = 0; step < 4000; ++step) {
        if (live.size() < 40 && random() % 3 != 0) {
          const uint32_t pick = random() % 100;
          const uint32_t size = pick < 60   ? 4 + random() % 200
                                : pick < 90 ? 256 + random() % 8000
                                : pick < 97 ? 65536
                                            : 65537 + random() % 300000;
          const uint32_t a = pick % 5 == 0 ? guest_heap_calloc(1, size) : guest_heap_alloc(size);
          // Steps stay below 4000 and so fit under the thread number in the top byte: no two
          // allocations share a tag.
          const uint32_t tag = static_cast<uint32_t>(t) << 24 | step;
          // Rounded up to a whole word, 5 bytes to 8, for the last tag. This can pass the size
          // asked but not the block, whose size is a multiple of 16. With 4 bytes both tags are
          // one word.
          const uint32_t end = (size + 3) & ~3u;
          std::memcpy(guest_memory_base() + a, &tag, 4);
          std::memcpy(guest_memory_base() + a + end - 4, &tag, 4);
          live.push_back({a, end, tag});
        } else if (!live.empty()) {
          const size_t i = random() % live.size();
          if (!intact(live[i])) ++damaged[t];
          if (random() % 4 == 0) {
            const uint32_t grown = live[i].size * 2 + 8;
            const uint32_t a = guest_heap_realloc(live[i].address, grown);
            if (read32(a) != live[i].tag) ++damaged[t];
            live[i].address = a;
            // realloc carried the first tag over, but the old last tag now lies inside the block,
            // so the new last word needs its own.
            std::memcpy(guest_memory_base() + a + ((grown + 3) & ~3u) - 4, &live[i].tag, 4);
            live[i].size = (grown + 3) & ~3u;
          } else {
            guest_heap_free(live[i].address);
            live[i] = live.back();
            live.pop_back();
          }
        }
      }
    });
  }
  for (std::thread& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(damaged[t], 0) << "thread " << t;

  // The survivors are intact and do not overlap.
  std::vector<Live> all;
  for (const auto& v : kept) all.insert(all.end(), v.begin(), v.end());
  std::sort(all.begin(), all.end(), [](const Live& a, const Live& b) { return a.address < b.address; });
  for (size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(read32(all[i].address), all[i].tag);
    EXPECT_EQ(header(all[i].address).in_use, 1u);
    if (i > 0) {
      // Uses the granted size, so rounding counts too: a block must end before the next one's
      // header starts. The 64-bit sum cannot wrap.
      EXPECT_LE(uint64_t{all[i - 1].address} + header(all[i - 1].address).size, all[i].address - 16);
    }
  }
  std::string problem;
  EXPECT_TRUE(guest_heap_check(&problem)) << problem;
}

using GuestHeapDeathTest = GuestHeap;

// The fatal calls run in a child process, so this heap stays intact for the check in TearDown.
TEST_F(GuestHeapDeathTest, MisuseIsFatal) {
  const uint32_t a = guest_heap_alloc(100);
  const uint32_t big = guest_heap_alloc(100000);
  guest_heap_free(guest_heap_alloc(8));
  const uint32_t freed = guest_heap_alloc(8);
  guest_heap_free(freed);
  EXPECT_DEATH(guest_heap_free(freed), "^FATAL: guest free\\(0x[0-9a-f]+\\): not an allocated block\n");
  // In turn: inside a small block, off the 16-byte grid, a page into a large block, outside the
  // heap, in the inaccessible first 64 KiB, past the cursor. The header of 0x10 would sit at
  // address 0, so it must be refused before any header is read.
  for (uint32_t bad :
       {a + 16, a + 4, big + 4096, kGuestLibraryBase + 0x100, 0x10u, guest_heap_used() + kGuestHeapBase + 64}) {
    char expected[96];
    std::snprintf(expected, sizeof expected, "^FATAL: guest free\\(%#x\\): not an allocated block\n", bad);
    EXPECT_DEATH(guest_heap_free(bad), expected) << std::hex << bad;
  }
  EXPECT_DEATH(guest_heap_realloc(a + 8, 300), "^FATAL: guest realloc\\(0x[0-9a-f]+\\): not an allocated block\n");
}

TEST_F(GuestHeapDeathTest, ExhaustionIsFatal) {
  // A large request that does not fit: its size and the header's page.
  EXPECT_DEATH(guest_heap_alloc(0xE0000000u), "^FATAL: guest heap exhausted \\(3758100480 bytes asked\\)\n");
  // 0xFFFFFFFF rounds up to 2^32 and the header's page adds 4096. In 32 bits the sum would wrap to
  // 4096 and seem to fit.
  EXPECT_DEATH(guest_heap_alloc(0xFFFFFFFFu), "^FATAL: guest heap exhausted \\(4294971392 bytes asked\\)\n");
  // A small one when the cursor is near the end: class size + 16.
  EXPECT_DEATH(
      {
        guest_heap_alloc(0xD0000000u - 0x2000);  // the cursor at 0xEFFFF000
        guest_heap_alloc(100);
        guest_heap_alloc(65536);
      },
      "^FATAL: guest heap exhausted \\(65552 bytes asked\\)\n");
}

// The same requests through the fallible form: 0 where the heap stops, and
// the heap stays whole and usable.
TEST_F(GuestHeap, TryAllocAnswersZeroWhereAllocStops) {
  EXPECT_EQ(guest_heap_try_alloc(0xE0000000u), 0u);
  EXPECT_EQ(guest_heap_try_alloc(0xFFFFFFFFu), 0u);
  // The header takes up the first page, so the block runs from 0x20001000 to 0xEFFFF000 and leaves
  // 4096 bytes: enough for the 100-byte request, too few for 65,536 + 16.
  const uint32_t big = guest_heap_try_alloc(0xD0000000u - 0x2000);  // the cursor at 0xEFFFF000
  ASSERT_NE(big, 0u);
  const uint32_t small = guest_heap_try_alloc(100);
  ASSERT_NE(small, 0u);
  EXPECT_EQ(guest_heap_try_alloc(65536), 0u);     // small class, no room left
  EXPECT_EQ(guest_heap_try_alloc(1u << 20), 0u);  // large, no room left
  guest_heap_free(small);
  EXPECT_EQ(guest_heap_try_alloc(100), small);  // the free list still serves
  guest_heap_free(small);
  guest_heap_free(big);
  reset_heap();  // the cursor stands at the end: give later tests a heap
}

// Without the address space to map, the set-up fails softly with the
// system's error number (a fresh process: the space is not mapped yet).
TEST(GuestMemoryDeathTest, ReservationFailureIsLogged) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers need the address space this test takes away";
#else
  // The threadsafe style starts the child as a new run of the test binary, without the mapping an
  // earlier test may have made here. The old style is restored below for later tests.
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto without_space = [] {
    // Must run in the child only: a lowered hard limit cannot be raised again without privilege
    // and would stay for later tests. 2 GiB is half of what the space needs.
    rlimit limit;
    limit.rlim_cur = limit.rlim_max = uint64_t{1} << 31;
    setrlimit(RLIMIT_AS, &limit);
    std::exit(guest_memory_init() == -1 && guest_memory_base() == nullptr ? 3 : 4);
  };
  EXPECT_EXIT(without_space(), ::testing::ExitedWithCode(3),
              "^mmap: cannot reserve the 4 GiB guest space \\(error 12\\)\n$");
  GTEST_FLAG_SET(death_test_style, style);
#endif
}

// Earlier tests may have taken host data, so only order, alignment and content are checked.
// Alignments 0 and 2 both come out as 4.
TEST(GuestHostData, AlignedAndZeroed) {
  ASSERT_EQ(guest_memory_init(), 0);
  const uint32_t a = guest_host_data_alloc(4, 0);
  const uint32_t b = guest_host_data_alloc(24, 8);
  const uint32_t c = guest_host_data_alloc(3, 2);
  const uint32_t d = guest_host_data_alloc(64, 64);
  EXPECT_GE(a, kGuestHostDataBase);
  EXPECT_EQ(a % 4, 0u);
  EXPECT_EQ(b % 8, 0u);
  EXPECT_GE(b, a + 4);
  EXPECT_EQ(c % 4, 0u);
  EXPECT_GE(c, b + 24);
  EXPECT_EQ(d % 64, 0u);
  for (uint32_t i = 0; i < 24; ++i) EXPECT_EQ(guest_memory_base()[b + i], 0);
  EXPECT_LE(d + 64, kGuestHostDataEnd);
}

TEST(GuestHostDataDeathTest, FullIsFatal) {
  ASSERT_EQ(guest_memory_init(), 0);
  // The area is 0xF00000 bytes, 15 MiB, so 16 MiB cannot fit even when it is empty.
  EXPECT_DEATH(guest_host_data_alloc(16u << 20, 4), "^FATAL: host data area full\n");
}

TEST(GuestStacks, GapBelowEachStack) {
  ASSERT_EQ(guest_memory_init(), 0);
  const uint32_t top = guest_stack_alloc(0x20000);
  // Were top 0x0F000000, the first stack would start at 0x0EFE0000, its gap at 0x0EFD0000, and
  // next would be 0x0EFD0000: the gap's lowest address is the second stack's top.
  const uint32_t next = guest_stack_alloc(0x8000);  // rounded to 64 KiB
  EXPECT_LE(top, kGuestStacksTop);
  EXPECT_EQ(next, top - 0x20000 - kGuestStackGap);
  // Its bytes are usable and start zeroed.
  EXPECT_EQ(read32(top - 4), 0u);
  EXPECT_EQ(read32(top - 0x20000), 0u);
  std::memset(guest_memory_base() + top - 0x20000, 1, 0x20000);
  const uint32_t gap = top - 0x20000 - kGuestStackGap;
  EXPECT_FALSE(guest_stack_gap_touches(top - 0x20000, 0x20000));
  EXPECT_TRUE(guest_stack_gap_touches(gap, 1));
  EXPECT_TRUE(guest_stack_gap_touches(top - 0x20000 - 1, 1));
  EXPECT_TRUE(guest_stack_gap_touches(gap - 4, 8));  // from the stack below into the gap
  EXPECT_FALSE(guest_stack_gap_touches(gap - 4, 4));
  EXPECT_TRUE(guest_stack_gap_touches(kGuestStacksLow, 0x07000000));  // a range over all stacks
  EXPECT_FALSE(guest_stack_gap_touches(gap, 0));
}

// Each address of a stack knows its stack's top (the top itself counts, an
// empty stack's sp); gaps, the heap and the stacks not yet carved hold none.
TEST(GuestStacks, TopOfTheStackHoldingAnAddress) {
  ASSERT_EQ(guest_memory_init(), 0);
  const uint32_t upper = guest_stack_alloc(0x20000);
  const uint32_t lower = guest_stack_alloc(0x10000);
  ASSERT_EQ(lower, upper - 0x20000 - kGuestStackGap);
  struct Case {
    uint32_t address;
    uint64_t top;
  };
  // lower is also the first byte of the gap under the upper stack. The lookup must answer a top
  // there, not 0, while lower - 0x10000 is the stack's lowest byte and one less already falls in a
  // gap.
  const Case cases[] = {
      {upper - 4, upper},       {upper - 0x20000, upper}, {upper, upper},
      {lower, lower},           {lower - 1, lower},       {lower - 0x10000, lower},
      {upper - 0x20000 - 1, 0},  // the gap between the two
      {lower - 0x10000 - 1, 0},  // the gap below the lower, not a stack yet
      {kGuestStacksLow, 0},     {kGuestHeapBase, 0},      {kGuestHostDataBase + 16, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(guest_stack_top_113(c.address), c.top) << std::hex << c.address;
}

// The gap below a stack, the first 64 KiB and what lies past the space's end
// cannot be read at all (the probe reads without touching).
TEST(GuestStacks, GapsAndEndsAreInaccessible) {
  ASSERT_EQ(guest_memory_init(), 0);
  const uint32_t top = guest_stack_alloc(0x10000);
  const uint8_t* base = guest_memory_base();
  // The gap begins one byte under the stack and reaches down to top - 0x20000. The byte below that
  // is readable again, because stack space not yet carved is ordinary memory.
  EXPECT_TRUE(host_readable(base + top - 0x10000, 0x10000));
  EXPECT_FALSE(host_readable(base + top - 0x10000 - 1, 1));
  EXPECT_FALSE(host_readable(base + top - 0x20000, 1));
  EXPECT_TRUE(host_readable(base + top - 0x20000 - 1, 1));
  EXPECT_FALSE(host_readable(base + 0x100, 1));
  EXPECT_FALSE(host_readable(base + kGuestLowEnd - 1, 1));
  EXPECT_TRUE(host_readable(base + kGuestLowEnd, 1));
  EXPECT_TRUE(host_readable(base + kGuestSpaceSize - 1, 1));
  // The constant is 64 bits wide, so this is the byte after the last guest address and not address
  // 0 again.
  EXPECT_FALSE(host_readable(base + kGuestSpaceSize, 1));
  EXPECT_TRUE(guest_memory_holds(base + kGuestSpaceSize));
}

TEST(GuestStacksDeathTest, OutOfStackSpaceIsFatal) {
  ASSERT_EQ(guest_memory_init(), 0);
  EXPECT_DEATH(guest_stack_alloc(0x08000000), "^FATAL: out of guest stack space\n");
}

TEST(GuestAccess, SpansInsideTheSpace) {
  ASSERT_EQ(guest_memory_init(), 0);
  uint8_t* base = guest_memory_base();
  EXPECT_EQ(guest_span_113(0x10000, 4, "t"), base + 0x10000);
  EXPECT_EQ(guest_span_113(0xFFFFFFFC, 4, "t"), base + 0xFFFFFFFCu);
  EXPECT_EQ(guest_span_113(0x0, 0, "t"), base);  // an empty range is not checked
  // An odd address works because load and store go through memcpy. The low byte EF lands at
  // 0x30000001 and BE at 0x30000002.
  guest_store_113<uint16_t>(0x30000001, 0xBEEF, "t");
  EXPECT_EQ(guest_load_113<uint16_t>(0x30000001, "t"), 0xBEEF);
  EXPECT_EQ(guest_load_113<uint8_t>(0x30000002, "t"), 0xBE);

  // Strings: to the zero, or to the end of the space.
  std::memcpy(base + 0x30001000, "hello", 6);
  bool terminated = false;
  EXPECT_EQ(guest_strlen_113(0x30001000, "t", &terminated), 5u);
  EXPECT_TRUE(terminated);
  std::memset(base + 0xFFFFFFF0u, 'x', 16);
  EXPECT_EQ(guest_strlen_113(0xFFFFFFF0u, "t", &terminated), 16u);
  EXPECT_FALSE(terminated);
  std::memset(base + 0xFFFEFFF8u, 'y', 16);  // across a 64 KiB boundary
  base[0xFFFF0008u] = 0;
  EXPECT_EQ(guest_strlen_113(0xFFFEFFF8u, "t", &terminated), 16u);
  EXPECT_TRUE(terminated);
  // These addresses lie above the heap, out of reach of its reset, and UntouchedMemoryIsZero
  // expects the last word of the space to be zero in any test order.
  std::memset(base + 0xFFFEFFF8u, 0, 16);
  std::memset(base + 0xFFFFFFF0u, 0, 16);
}

TEST(GuestAccessDeathTest, RangesOutsideAreFatal) {
  ASSERT_EQ(guest_memory_init(), 0);
  EXPECT_DEATH(guest_span_113(0x8000, 4, "fopen"),
               "^FATAL: fopen: guest range 0x8000\\.\\.\\+0x4 outside guest memory\n");
  EXPECT_DEATH(guest_span_113(0xFFFF, 2, "read"), "^FATAL: read: guest range 0xffff");
  EXPECT_DEATH(guest_span_113(0xFFFFFFFC, 8, "memcpy"), "^FATAL: memcpy: guest range 0xfffffffc\\.\\.\\+0x8 outside");
  // The end is computed in 64 bits: a sum that wraps in 32 is still outside.
  EXPECT_DEATH(guest_span_113(0x20000000, 0xFFFFFFFFu, "memset"), "^FATAL: memset: guest range 0x20000000");
  EXPECT_DEATH(guest_strlen_113(0x20, "strlen"), "^FATAL: strlen: guest string at 0x20 outside guest memory\n");
  const uint32_t top = guest_stack_alloc(0x10000);
  // The gap's lowest address, under 0x10000 of stack and 0x10000 of gap. The range tested next has
  // 16 bytes in the gap and 16 in the stack.
  const uint32_t gap = top - 0x20000;
  char expected[96];
  std::snprintf(expected, sizeof expected, "^FATAL: read: guest stack overflow at %#x\n", gap + 0xFFF0);
  EXPECT_DEATH(guest_span_113(gap + 0xFFF0, 32, "read"), expected);
  // A string that runs from a stack up into the gap of the stack above.
  const uint32_t below = guest_stack_alloc(0x10000);
  // Filled without a zero, the stack sends the scan on to its own top, which is the first gap byte
  // and the address reported.
  std::memset(guest_memory_base() + below - 0x10000, 'z', 0x10000);
  std::snprintf(expected, sizeof expected, "^FATAL: strlen: guest stack overflow at %#x\n", below);
  EXPECT_DEATH(guest_strlen_113(below - 0x10000, "strlen"), expected);
}

}  // namespace

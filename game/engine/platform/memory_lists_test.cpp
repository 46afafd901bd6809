#include "game/engine/platform/memory_lists.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "game/engine/platform/memory_lists.guest.h"
#include "game/engine/scene/tracked_block.h"
#include "support/engine_fixture.h"

namespace {

constexpr int32_t kHeader = kMemoryBlockHeaderSize;

class MemoryListsTest : public EngineTest {
 protected:
  // The game's start-up order: control on, then the lists initialised.
  void start() {
    call(startMemoryCtrlUse);
    call(initMemoryList);
  }
  uint64_t malloc_(int32_t n) { return call(MALLOC_, {static_cast<uint32_t>(n)}); }
  void free_(uint64_t p) { call(FREE_, {p}); }
  int32_t blocks() { return static_cast<int32_t>(call(getMemoryBlockCount)); }
  int32_t bytes_in_use() { return static_cast<int32_t>(call(getMemoryUseSize)); }
  void set_type(int32_t t) { call(setMemoryListType, {static_cast<uint32_t>(t)}); }
  void reset_type() { call(resetMemoryListType); }
  static const MemoryBlockHeader& header(uint64_t data) { return *guest_ptr<MemoryBlockHeader>(data - kHeader); }
  static bool zero_filled(uint64_t p, size_t n) {
    for (size_t i = 0; i < n; ++i)
      if (guest_read<uint8_t>(p + i) != 0) return false;
    return true;
  }
  // The blocks of a list, newest first, with their links checked.
  static std::vector<uint64_t> list(int type) {
    std::vector<uint64_t> out;
    uint64_t prev = guest_addr(&memory_lists().heads[type]);
    for (uint64_t b = memory_lists().heads[type].next; b != 0; b = guest_ptr<MemoryBlockHeader>(b)->next) {
      EXPECT_EQ(guest_ptr<MemoryBlockHeader>(b)->prev, prev) << "list " << type;
      prev = b;
      out.push_back(guest_ptr<MemoryBlockHeader>(b)->data);
    }
    return out;
  }
};

TEST_F(MemoryListsTest, TrackedBlocksCountHeaderAndRoundedSize) {
  start();
  struct Case {
    int32_t asked;
    int32_t header_size;  // what _MALLOC hands _MALLOC_CTRL: at least 1
    int32_t counted;      // header plus data rounded up to 8
  };
  const Case cases[] = {
      {0, 1, kHeader + 8}, {-5, 1, kHeader + 8}, {13, 13, kHeader + 16}, {16, 16, kHeader + 16}, {1, 1, kHeader + 8}};
  int32_t serial = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asked);
    const int32_t blocks_before = blocks(), bytes_before = bytes_in_use();
    const uint64_t p = malloc_(c.asked);
    ASSERT_NE(p, 0u);
    EXPECT_EQ(p % 8, 0u);
    EXPECT_TRUE(zero_filled(p, static_cast<size_t>(c.counted - kHeader)));
    const MemoryBlockHeader& h = header(p);
    EXPECT_EQ(h.data, p);
    EXPECT_EQ(h.size, c.header_size);
    EXPECT_EQ(h.type, 1);  // the type after initialisation
    EXPECT_EQ(h.serial, serial++);
    EXPECT_EQ(call(getMemoryHeader, {p}), p - kHeader);
    EXPECT_EQ(blocks(), blocks_before + 1);
    EXPECT_EQ(bytes_in_use(), bytes_before + c.counted);
    free_(p);
    EXPECT_EQ(blocks(), blocks_before);
    EXPECT_EQ(bytes_in_use(), bytes_before);
  }
  EXPECT_EQ(memory_lists().serial, serial);  // freeing does not lower it
  free_(0);                                  // _FREE of null does nothing
  EXPECT_EQ(blocks(), 0);
}

TEST_F(MemoryListsTest, ReleasingAListFreesItsBlocksNewestFirstAndNoOthers) {
  start();
  const uint64_t first = malloc_(1);  // type 1; it initialises the lists
  set_type(2);
  const uint64_t other = malloc_(24);
  set_type(4);
  const uint64_t a = malloc_(10), middle = malloc_(40), b = malloc_(20), c = malloc_(30);
  set_type(5);
  const uint64_t later = malloc_(1);
  EXPECT_EQ(list(4), (std::vector<uint64_t>{c, b, middle, a}));
  EXPECT_EQ(header(c).prev, guest_addr(&memory_lists().heads[4]));  // the newest points at its head
  EXPECT_EQ(blocks(), 7);
  const int32_t kept_bytes = 3 * kHeader + 8 + 24 + 8;

  // Unlinking from the middle keeps both neighbours linked.
  free_(middle);
  EXPECT_EQ(list(4), (std::vector<uint64_t>{c, b, a}));
  EXPECT_EQ(blocks(), 6);
  const uint64_t d = malloc_(8);  // type 5
  // The three blocks of type 4 go, newest first; the other lists keep theirs.
  call(releaseMemoryList, {4});
  EXPECT_TRUE(list(4).empty());
  EXPECT_EQ(memory_lists().heads[4].next, 0u);
  EXPECT_EQ(list(2), (std::vector<uint64_t>{other}));
  EXPECT_EQ(list(5), (std::vector<uint64_t>{d, later}));
  EXPECT_EQ(list(1), (std::vector<uint64_t>{first}));
  EXPECT_EQ(blocks(), 4);
  EXPECT_EQ(bytes_in_use(), kept_bytes + kHeader + 8);
  call(releaseMemoryListALL);
  EXPECT_EQ(blocks(), 0);
  EXPECT_EQ(bytes_in_use(), 0);
  for (int t = 0; t < kMemoryListTypes; ++t) EXPECT_TRUE(list(t).empty()) << t;
}

TEST_F(MemoryListsTest, TheTypeStackPushesAndPops) {
  start();
  malloc_(1);  // the first tracked allocation, which initialises again
  struct Step {
    const char* op;
    int32_t arg;
    int32_t current, count;
  };
  // From an empty stack with type 1 current.
  const Step steps[] = {
      {"set", 6, 6, 1},   {"set", 9, 9, 2},   {"reset", 0, 6, 1},
      {"reset", 0, 1, 0}, {"reset", 0, 0, 0},                      // popping the empty stack makes type 0 current
      {"set", 3, 3, 1},   {"set", 7, 7, 2},   {"count", 0, 7, 0},  // resetMemoryTypeStackCount keeps the type
      {"reset", 0, 0, 0},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string(s.op) + " " + std::to_string(s.arg));
    if (std::strcmp(s.op, "set") == 0) set_type(s.arg);
    if (std::strcmp(s.op, "reset") == 0) reset_type();
    if (std::strcmp(s.op, "count") == 0) call(resetMemoryTypeStackCount);
    EXPECT_EQ(memory_lists().current, s.current);
    EXPECT_EQ(memory_lists().stack_count, s.count);
  }
  // New blocks join the current type.
  set_type(8);
  EXPECT_EQ(header(malloc_(4)).type, 8);
  EXPECT_EQ(list(8).size(), 1u);
}

TEST_F(MemoryListsTest, StrdupTmpCopiesIntoTypeZeroAndKeepsTheType) {
  start();
  malloc_(1);
  for (int pushed : {0, 2}) {
    SCOPED_TRACE(pushed);
    for (int i = 0; i < pushed; ++i) set_type(3 + i);
    const int32_t current = memory_lists().current, count = memory_lists().stack_count;
    const uint64_t copy = call(STRDUP_TMP_, {text("scratch text")});
    EXPECT_STREQ(guest_ptr<const char>(copy), "scratch text");
    EXPECT_EQ(header(copy).type, 0);
    EXPECT_EQ(header(copy).size, 13);
    EXPECT_EQ(memory_lists().current, current);
    EXPECT_EQ(memory_lists().stack_count, count);
  }
  // _STRDUP copies into the current type.
  set_type(6);
  const uint64_t copy = call(STRDUP_, {text("")});
  EXPECT_STREQ(guest_ptr<const char>(copy), "");
  EXPECT_EQ(header(copy).type, 6);
  EXPECT_EQ(header(copy).size, 1);
  EXPECT_EQ(list(0).size(), 2u);
  call(releaseMemoryList, {0});
  EXPECT_EQ(blocks(), 2);
}

// The first tracked allocation initialises again and so drops what was pushed
// since initMemoryList: the matching pop finds the stack empty.
TEST_F(MemoryListsTest, TheFirstAllocationDropsThePushesBeforeIt) {
  call(startMemoryCtrlUse);
  call(initMemoryList);
  EXPECT_FALSE(memory_lists().initialised);  // initMemoryList does not set the mark
  set_type(1);
  EXPECT_EQ(memory_lists().stack_count, 1);
  const uint64_t game = malloc_(100);
  EXPECT_TRUE(memory_lists().initialised);
  EXPECT_EQ(memory_lists().stack_count, 0);
  EXPECT_EQ(header(game).type, 1);
  reset_type();
  EXPECT_EQ(memory_lists().current, 0);

  // Only the first: once the mark is set, pushes survive allocations.
  set_type(4);
  malloc_(8);
  reset_type();
  EXPECT_EQ(memory_lists().current, 0);
  EXPECT_EQ(memory_lists().stack_count, 0);

  // _STRDUP_TMP as the first tracked allocation: the initialisation makes
  // type 1 current and empties the stack, so the copy joins type 1 and the
  // pop leaves type 0 current.
  memory_lists_reset_for_tests();
  call(startMemoryCtrlUse);
  call(initMemoryList);
  set_type(5);
  const uint64_t copy = call(STRDUP_TMP_, {text("x")});
  EXPECT_EQ(header(copy).type, 1);
  EXPECT_EQ(memory_lists().current, 0);
  EXPECT_EQ(memory_lists().stack_count, 0);
}

TEST_F(MemoryListsTest, InitMemoryListEmptiesTheHeadsWithoutFreeing) {
  start();
  set_type(3);
  const uint64_t kept = malloc_(32);
  call(initMemoryList);
  EXPECT_TRUE(list(3).empty());
  EXPECT_EQ(blocks(), 0);
  EXPECT_EQ(bytes_in_use(), 0);
  EXPECT_EQ(memory_lists().current, 1);
  EXPECT_EQ(memory_lists().serial, 0);
  std::free(guest_ptr<void>(kept - kHeader));  // the block is the caller's now
}

TEST_F(MemoryListsTest, WithControlOffNothingIsCounted) {
  start();
  malloc_(1);
  call(endMemoryCtrlUse);
  const int32_t blocks_before = blocks(), bytes_before = bytes_in_use();
  for (int32_t n : {0, 1, 13, 100}) {
    SCOPED_TRACE(n);
    const uint64_t p = call(MALLOC_, {static_cast<uint32_t>(n)});
    ASSERT_NE(p, 0u);
    EXPECT_TRUE(zero_filled(p, static_cast<size_t>(std::max(n, 1))));
    EXPECT_EQ(blocks(), blocks_before);
    EXPECT_EQ(bytes_in_use(), bytes_before);
    free_(p);  // plain free: no header in front
    EXPECT_EQ(blocks(), blocks_before);
  }
  // _MALLOC_CTRL with control off asks the C library for the size as it is.
  const uint64_t zero = call(MALLOC_CTRL_, {0});
  call(FREE_CTRL_, {zero});
  EXPECT_EQ(call(MALLOC_CTRL_, {static_cast<uint32_t>(-5)}), 0u);  // -5 widened: more than any heap
  EXPECT_EQ(blocks(), blocks_before);
  call(startMemoryCtrlUse);
}

// A live tracked block is known by its address alone: neither a block made
// with control off, nor a freed one, nor a plain buffer whose front bytes
// have a header's shape is taken for one, and no byte in front of them is read.
TEST_F(MemoryListsTest, LiveTrackedBlocksAreKnownByTheirAddress) {
  start();
  const uint64_t a = malloc_(24), b = call(STRDUP_, {text("text")});
  EXPECT_TRUE(memory_block_tracked(a));
  EXPECT_TRUE(memory_block_tracked(b));
  EXPECT_EQ(tracked_block_end(a), a + 24);
  EXPECT_EQ(tracked_block_end(b), b + 5);
  // The header is the game's memory: a size written there counts only within
  // the size the block was made with.
  MemoryBlockHeader* ha = guest_ptr<MemoryBlockHeader>(a - kHeader);
  for (const auto& [size, end] : {std::pair{1000, 24}, std::pair{10, 10}, std::pair{-1, 0}}) {
    SCOPED_TRACE(size);
    ha->size = size;
    EXPECT_EQ(tracked_block_end(a), end != 0 ? a + static_cast<uint64_t>(end) : 0u);
  }
  ha->size = 24;
  ha->data = a + 8;
  EXPECT_EQ(tracked_block_end(a), 0u) << "a header naming other data";
  ha->data = a;
  free_(a);
  EXPECT_FALSE(memory_block_tracked(a));
  EXPECT_EQ(tracked_block_end(a), 0u);
  EXPECT_TRUE(memory_block_tracked(b));

  // A buffer behind a copy of a header that names it.
  std::vector<uint8_t> bytes(kHeader + 16, 0);
  const uint64_t fake = guest_addr(bytes.data()) + kHeader;
  MemoryBlockHeader h{};
  h.data = fake;
  h.size = 16;
  std::memcpy(bytes.data(), &h, sizeof h);
  EXPECT_FALSE(memory_block_tracked(fake));
  EXPECT_EQ(tracked_block_end(fake), 0u);

  call(endMemoryCtrlUse);
  const uint64_t plain = malloc_(8);
  EXPECT_FALSE(memory_block_tracked(plain));
  EXPECT_EQ(tracked_block_end(plain), 0u);
  free_(plain);
  call(startMemoryCtrlUse);

  call(releaseMemoryListALL);
  EXPECT_FALSE(memory_block_tracked(b));
}

TEST_F(MemoryListsTest, TheUntrackedCompanions) {
  start();
  const uint64_t plain = call(MALLOC_NOCTRL_, {24});
  ASSERT_NE(plain, 0u);
  EXPECT_TRUE(zero_filled(plain, 24));
  call(FREE_NOCTRL_, {plain});
  EXPECT_EQ(call(MALLOC_ALIGN_, {0}), 0u);
  EXPECT_EQ(call(MALLOC_ALIGN_, {static_cast<uint32_t>(-8)}), 0u);
  const uint64_t aligned = call(MALLOC_ALIGN_, {13});
  ASSERT_NE(aligned, 0u);
  EXPECT_TRUE(zero_filled(aligned, 16));
  call(FREE_ALIGN_, {aligned});
  EXPECT_EQ(blocks(), 0);
  EXPECT_EQ(bytes_in_use(), 0);
}

// A C library that runs out of memory: a tracked _MALLOC returns null and
// nothing is linked or counted. In a child, under an address-space limit.
class MemoryListsDeathTest : public MemoryListsTest {
 protected:
  // 0 when a 256 MiB _MALLOC under a limit 64 MiB above what the process
  // maps now returns null and counts nothing.
  int malloc_under_a_limit() {
    long vm_kb = 0;
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind("VmSize:", 0) == 0) vm_kb = std::atol(line.c_str() + 7);
    const rlim_t limit = static_cast<rlim_t>(vm_kb + 64 * 1024) * 1024;
    const rlimit r{limit, limit};
    if (vm_kb == 0 || setrlimit(RLIMIT_AS, &r) != 0) return 3;
    const int32_t blocks_before = blocks(), bytes_before = bytes_in_use(), serial = memory_lists().serial;
    const uint64_t newest = memory_lists().heads[1].next;
    const uint64_t p = malloc_(256 << 20);
    if (p != 0) return 1;
    const bool counted = blocks() != blocks_before || bytes_in_use() != bytes_before ||
                         memory_lists().serial != serial || memory_lists().heads[1].next != newest;
    return counted ? 2 : 0;
  }
};

TEST_F(MemoryListsDeathTest, AFailedMallocCountsNothing) {
  start();
  malloc_(1);
  EXPECT_EXIT(std::_Exit(malloc_under_a_limit()), testing::ExitedWithCode(0), "");
}

}  // namespace

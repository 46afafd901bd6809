#include "runtime/guest_dispatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

#include "runtime/guest_named.h"
#include "support/synthetic_image.h"

namespace {

void fn_a(GuestContext*, uint64_t) {}
void fn_b(GuestContext*, uint64_t) {}
void fn_c(GuestContext*, uint64_t) {}
const GuestFn kFns[] = {fn_a, fn_b, fn_c};

// Offsets around the records (every one of a map up to 4,000 records, an
// even spread of 100 and the last of a larger one), at the ends of both
// maps and beyond, in the gaps, misaligned ones, and random ones over [0, span).
std::vector<uint64_t> probes(const GuestDispatchMaps& maps, uint64_t span, int random_count) {
  std::vector<uint64_t> out = {0, 1, 2, 3, 4, 8, 16, ~uint64_t{0}, ~uint64_t{0} - 3, span - 1, span};
  auto around = [&](uint64_t off) {
    for (int64_t d : {-17, -16, -8, -5, -4, -3, -2, -1, 0, 1, 2, 3, 4, 5, 8, 12, 16, 17}) out.push_back(off + d);
  };
  auto around_records = [&](uint64_t count, auto offset_of) {
    const uint64_t step = count <= 4000 ? 1 : count / 100;
    for (uint64_t i = 0; i < count; i += step) around(offset_of(i));
    if (count > 0) around(offset_of(count - 1));
  };
  around_records(maps.function_count, [&](uint64_t i) { return maps.functions[i].offset; });
  around_records(maps.import_count, [&](uint64_t i) { return maps.imports[i].offset; });
  std::mt19937_64 rng(11);
  for (int i = 0; i < random_count; ++i) out.push_back(rng() % span);
  for (int i = 0; i < random_count / 4; ++i) out.push_back((rng() % span) & ~uint64_t{3});
  return out;
}

// The index answers every probe exactly as the searched maps do.
void expect_same_answers(const GuestDispatchMaps& maps, uint64_t span, int random_count = 20000) {
  GuestDispatchIndex index(maps);
  for (uint64_t off : probes(maps, span, random_count)) {
    GuestFn want = guest_find_function(maps.functions, maps.function_count, maps.imports, maps.import_count, off);
    ASSERT_EQ(index.find(off), want) << std::hex << "+0x" << off;
  }
}

// The same with placed functions, probed around them too.
void expect_same_answers(const GuestDispatchMaps& maps, const std::vector<GuestFunctionEntry>& placed, uint64_t span,
                         int random_count) {
  GuestDispatchIndex index(maps, placed.data(), placed.size());
  std::vector<uint64_t> offsets = probes(maps, span, random_count);
  for (const GuestFunctionEntry& e : placed)
    for (int64_t d : {-8, -4, -2, 0, 2, 4, 8}) offsets.push_back(e.offset + d);
  for (uint64_t off : offsets) {
    GuestFn want = guest_find_function(maps.functions, maps.function_count, placed.data(), placed.size(), maps.imports,
                                       maps.import_count, off);
    ASSERT_EQ(index.find(off), want) << std::hex << "+0x" << off;
  }
}

// Function starts spread over the game's code range with uneven gaps, some
// without a host function, and stubs 16 bytes apart after them.
struct GameSizedMaps {
  std::vector<GuestFunctionEntry> functions;
  std::vector<GuestImportEntry> imports;
  GameSizedMaps() {
    constexpr uint64_t kFirst = 0x342af0, kLast = 0x4374e0, kCount = 3833;
    std::mt19937 rng(5);
    std::vector<uint64_t> offsets = {kFirst, kLast};
    while (offsets.size() < kCount) offsets.push_back(kFirst + 4 * (rng() % ((kLast - kFirst) / 4)));
    std::sort(offsets.begin(), offsets.end());
    offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
    for (uint64_t off : offsets) functions.push_back({off, rng() % 50 == 0 ? nullptr : kFns[rng() % 3]});
    for (uint64_t i = 0; i < 1902; ++i)
      imports.push_back({0x437510 + 16 * i, i % 100 == 7 ? nullptr : kFns[i % 3], "stub"});
  }
  GuestDispatchMaps maps() const { return {functions.data(), functions.size(), imports.data(), imports.size()}; }
};

TEST(DispatchIndexTest, GeneratedMapsAnswerAsTheSearch) {
  const GuestDispatchMaps maps{guest_function_map, guest_function_map_count, guest_import_map, guest_import_map_count};
  ASSERT_GT(maps.function_count, 0u);
  GuestDispatchIndex index(maps);
  EXPECT_TRUE(index.functions_indexed());
  EXPECT_TRUE(index.imports_indexed());
  expect_same_answers(maps, 0x600000, 200000);
}

TEST(DispatchIndexTest, GameSizedMapsAnswerAsTheSearch) {
  GameSizedMaps game;
  GuestDispatchIndex index(game.maps());
  EXPECT_TRUE(index.functions_indexed());
  EXPECT_TRUE(index.imports_indexed());
  EXPECT_LE(index.table_bytes(), 600u << 10);  // 4-byte slots over the code, not bytes
  expect_same_answers(game.maps(), 0x600000, 50000);
  // Spot checks of what the search gives there.
  EXPECT_EQ(index.find(0x342af0), game.functions.front().fn);
  EXPECT_EQ(index.find(0x342af4), game.functions[1].offset == 0x342af4 ? game.functions[1].fn : nullptr);
  EXPECT_EQ(index.find(0x4374e0), game.functions.back().fn);
  EXPECT_EQ(index.find(0x4374e4), nullptr);
  EXPECT_EQ(index.find(0x437510), fn_a);
  EXPECT_EQ(index.find(0x437518), nullptr);
  EXPECT_EQ(index.find(0x437510 + 16 * 1901), kFns[1901 % 3]);
  EXPECT_EQ(index.find(0x437510 + 16 * 1902), nullptr);
  EXPECT_EQ(index.find(0x437510 + 16 * 7), nullptr);  // a record without a host function
}

// Maps of every shape the search accepts, whether the index takes them or
// searches them itself.
TEST(DispatchIndexTest, OddMapsAnswerAsTheSearch) {
  struct Case {
    const char* what;
    std::vector<GuestFunctionEntry> functions;
    std::vector<GuestImportEntry> imports;
    bool functions_indexed, imports_indexed;
  };
  const std::vector<Case> cases = {
      {"empty", {}, {}, true, true},
      {"one function", {{0x100, fn_a}}, {}, true, true},
      {"one function at 0", {{0, fn_a}}, {}, true, true},
      {"one stub", {}, {{0x5000, fn_b, "b"}}, true, true},
      {"misaligned starts", {{0x1001, fn_a}, {0x1002, fn_b}, {0x1007, fn_c}}, {{0x2003, fn_a, "a"}}, true, true},
      {"widely aligned starts",
       {{0x10000, fn_a}, {0x30000, fn_b}},
       {{0x40000, fn_c, "c"}, {0x80000, fn_a, "a"}},
       true,
       true},
      {"a start twice: the first record answers",
       {{0x1000, fn_a}, {0x1010, fn_b}, {0x1010, fn_c}, {0x1010, fn_a}, {0x1020, fn_c}},
       {},
       true,
       true},
      {"function records without a host function",
       {{0x1000, nullptr}, {0x1004, fn_a}, {0x1008, nullptr}},
       {{0x1008, fn_b, "shadowed by the null record"}, {0x100c, fn_c, "c"}},
       true,
       true},
      {"stubs out of order and twice",
       {{0x1000, fn_a}},
       {{0x5010, fn_b, "b"}, {0x5000, fn_c, "c"}, {0x5010, fn_a, "shadowed"}, {0x4ff0, nullptr, "null"}},
       true,
       true},
      {"stubs among the function starts",
       {{0x1000, fn_a}, {0x1010, fn_b}, {0x1020, fn_c}},
       {{0x1010, fn_c, "behind a start"}, {0x1018, fn_a, "in a gap"}, {0x0ff0, fn_b, "before"}},
       true,
       true},
      {"functions out of order",
       {{0x1010, fn_a}, {0x1000, fn_b}, {0x1020, fn_c}, {0x1008, fn_a}},
       {{0x1000, fn_c, "c"}, {0x2000, fn_a, "a"}},
       false,
       false},
      // Far apart alone is no obstacle: the slots are as large as the common alignment.
      {"far apart",
       {{0x10, fn_a}, {0x10 + (1ull << 40), fn_b}},
       {{0x20, fn_c, "c"}, {0x20 + (1ull << 50), fn_a, "a"}},
       true,
       true},
      {"functions too sparse",
       {{0x10, fn_a}, {0x14, fn_b}, {0x10 + (1ull << 40), fn_c}},
       {{0x20, fn_c, "c"}},
       false,
       false},
      {"stubs too sparse",
       {{0x10, fn_a}, {0x14, fn_b}},
       {{0x100, fn_c, "c"}, {0x110, fn_b, "b"}, {0x100 + (1ull << 40), fn_a, "far"}},
       true,
       false},
      {"ends of the offset range",
       {{0, fn_a}, {~uint64_t{0} - 3, fn_b}},
       {{~uint64_t{0} - 15, fn_c, "c"}},
       false,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const GuestDispatchMaps maps{c.functions.data(), c.functions.size(), c.imports.data(), c.imports.size()};
    GuestDispatchIndex index(maps);
    EXPECT_EQ(index.functions_indexed(), c.functions_indexed);
    EXPECT_EQ(index.imports_indexed(), c.imports_indexed);
    expect_same_answers(maps, 0x100000, 2000);
  }
}

// Functions the library placed by name: looked up after the function map and
// before the stubs, in a table of their own, or searched where the function
// map or they themselves cannot have one.
TEST(DispatchIndexTest, PlacedFunctionsAnswerAsTheSearch) {
  GameSizedMaps game;
  // Between the function starts, one beyond the last, and one on a stub.
  std::vector<GuestFunctionEntry> placed;
  for (uint64_t off = 0x342b00; off < 0x4374e0; off += 0x1f4)
    if (std::none_of(game.functions.begin(), game.functions.end(), [&](auto& f) { return f.offset == off; }))
      placed.push_back({off, kFns[off % 3]});
  placed.push_back({0x437500, fn_b});
  placed.push_back({0x437510, fn_c});  // the first stub's offset: the placed function answers
  GuestDispatchIndex index(game.maps(), placed.data(), placed.size());
  EXPECT_TRUE(index.functions_indexed());
  EXPECT_TRUE(index.placed_indexed());
  EXPECT_TRUE(index.imports_indexed());
  EXPECT_EQ(index.find(placed[0].offset), placed[0].fn);
  EXPECT_EQ(index.find(0x437510), fn_c);
  EXPECT_EQ(index.find(0x437520), kFns[1]);
  expect_same_answers(game.maps(), placed, 0x600000, 20000);

  struct Case {
    const char* what;
    std::vector<GuestFunctionEntry> functions, placed;
    std::vector<GuestImportEntry> imports;
    bool placed_indexed;
  };
  const std::vector<Case> cases = {
      {"none placed", {{0x1000, fn_a}}, {}, {{0x2000, fn_b, "b"}}, true},
      {"placed without a function map", {}, {{0x1004, fn_b}}, {{0x2000, fn_c, "c"}}, true},
      {"placed at a start: the function map answers", {{0x1000, fn_a}}, {{0x1000, fn_b}, {0x1008, fn_c}}, {}, true},
      {"placed out of order: searched",
       {{0x1000, fn_a}},
       {{0x1010, fn_b}, {0x1008, fn_c}},
       {{0x2000, fn_a, "a"}},
       false},
      {"placed too sparse: searched",
       {{0x1000, fn_a}},
       {{0x1004, fn_b}, {0x1008, fn_a}, {0x1004 + (1ull << 40), fn_c}},
       {},
       false},
      {"functions out of order: all searched", {{0x1010, fn_a}, {0x1000, fn_b}}, {{0x1004, fn_c}}, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const GuestDispatchMaps maps{c.functions.data(), c.functions.size(), c.imports.data(), c.imports.size()};
    EXPECT_EQ(GuestDispatchIndex(maps, c.placed.data(), c.placed.size()).placed_indexed(), c.placed_indexed);
    expect_same_answers(maps, c.placed, 0x100000, 2000);
  }
}

TEST(DispatchIndexTest, MoreRecordsThanTheTableCanNameAreSearched) {
  std::vector<GuestFunctionEntry> functions;
  for (uint64_t i = 0; i < 65536; ++i) functions.push_back({0x1000 + 4 * i, kFns[i % 3]});
  std::vector<GuestImportEntry> imports;
  for (uint64_t i = 0; i < 65536; ++i) imports.push_back({0x100000 + 16 * i, kFns[i % 3], "stub"});
  const GuestDispatchMaps many_functions{functions.data(), functions.size(), nullptr, 0};
  const GuestDispatchMaps many_stubs{functions.data(), 100, imports.data(), imports.size()};
  EXPECT_FALSE(GuestDispatchIndex(many_functions).functions_indexed());
  EXPECT_FALSE(GuestDispatchIndex(many_stubs).imports_indexed());
  expect_same_answers(many_functions, 0x200000, 2000);
  expect_same_answers(many_stubs, 0x600000, 500);
  // Just within the limit, both are tables.
  const GuestDispatchMaps at_limit{functions.data(), 65535, imports.data(), 65535};
  EXPECT_TRUE(GuestDispatchIndex(at_limit).functions_indexed());
  EXPECT_TRUE(GuestDispatchIndex(at_limit).imports_indexed());
  expect_same_answers(at_limit, 0x600000, 500);
}

// The dispatcher itself, for the generated maps and for installed ones.
TEST(DispatchIndexTest, DispatcherLooksUpThroughTheIndex) {
  SyntheticImage image;
  auto expect_dispatcher_matches = [&](const GuestDispatchMaps& maps) {
    for (uint64_t off : probes(maps, image.size(), 5000)) {
      if (off >= image.size()) continue;
      ASSERT_EQ(guest_lookup_function(image.addr(off)),
                guest_find_function(maps.functions, maps.function_count, maps.imports, maps.import_count, off))
          << std::hex << "+0x" << off;
    }
  };
  const GuestDispatchMaps generated{guest_function_map, guest_function_map_count, guest_import_map,
                                    guest_import_map_count};
  expect_dispatcher_matches(generated);

  GameSizedMaps game;
  GuestDispatchMaps installed = game.maps();
  guest_set_dispatch_maps(&installed);
  expect_dispatcher_matches(installed);
  // Another installation replaces the index, as does putting the generated maps back.
  const GuestFunctionEntry one[] = {{0x342af0, fn_c}};
  GuestDispatchMaps small{one, 1, nullptr, 0};
  guest_set_dispatch_maps(&small);
  expect_dispatcher_matches(small);
  EXPECT_EQ(guest_lookup_function(image.addr(0x437510)), nullptr);
  guest_set_dispatch_maps(nullptr);
  expect_dispatcher_matches(generated);
}

// A placement rebuilds the generated maps' index; maps a test installed keep
// their own, and get the placed functions once the generated maps are back.
TEST(DispatchIndexTest, TheDispatcherReachesPlacedFunctions) {
  SyntheticImage image;
  const GuestFunctionEntry placed[] = {{0x500004, fn_b}, {0x500010, fn_c}};
  GuestContext ctx{};
  guest_dispatch_placed_set(placed, std::size(placed));
  EXPECT_EQ(guest_lookup_function(image.addr(0x500004)), fn_b);
  EXPECT_EQ(guest_lookup_function(image.addr(0x500008)), nullptr);
  static int calls;
  static const GuestFunctionEntry counted[] = {{0x500020, [](GuestContext*, uint64_t) { ++calls; }}};
  guest_dispatch_placed_set(counted, 1);
  guest_call_indirect(&ctx, image.addr(0x500020));
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(guest_lookup_function(image.addr(0x500004)), nullptr);  // the earlier table is gone

  const GuestFunctionEntry one[] = {{0x342af0, fn_a}};
  GuestDispatchMaps small{one, 1, nullptr, 0};
  guest_set_dispatch_maps(&small);
  guest_dispatch_placed_set(placed, std::size(placed));
  EXPECT_EQ(guest_lookup_function(image.addr(0x500004)), nullptr);
  EXPECT_EQ(guest_lookup_function(image.addr(0x342af0)), fn_a);
  guest_set_dispatch_maps(nullptr);
  EXPECT_EQ(guest_lookup_function(image.addr(0x500004)), fn_b);
  guest_dispatch_placed_set(nullptr, 0);
  EXPECT_EQ(guest_lookup_function(image.addr(0x500004)), nullptr);
}

// The first lookups of a process, from many threads at once, all see the
// generated maps' index complete.
TEST(DispatchIndexDeathTest, FirstLookupsFromManyThreads) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process: nothing looked up yet
  EXPECT_EXIT(
      {
        SyntheticImage image;
        std::vector<std::thread> threads;
        std::atomic<int> wrong{0};
        for (int t = 0; t < 8; ++t)
          threads.emplace_back([&, t] {
            for (uint64_t i = 0; i < guest_function_map_count; ++i) {
              const GuestFunctionEntry& e = guest_function_map[(i + 37 * t) % guest_function_map_count];
              if (guest_lookup_function(image.addr(e.offset)) != e.fn) ++wrong;
              if (guest_lookup_function(image.addr(e.offset + 2)) != nullptr) ++wrong;
            }
          });
        for (std::thread& th : threads) th.join();
        std::exit(wrong == 0 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  GTEST_FLAG_SET(death_test_style, "fast");
}

}  // namespace

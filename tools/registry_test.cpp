// The registration forms end to end: testdata/named_fixture.cpp goes through
// the generator into this executable's own tables, and the functions
// registered by name are placed in libgamecore_named.so, which exports them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "runtime/guest.h"
#include "runtime/guest_named.h"
#include "runtime/image.h"
#include "runtime/loader.h"
#include "support/game_fixture.h"
#include "testdata/named_fixture.guest.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

TEST(Registry, AFunctionSeesItsOffsetAndIsInTheFunctionMap) {
  GuestContext ctx{};
  fixture_at_offset(&ctx);
  EXPECT_EQ(ctx.x[0], 0x1230u);
  ASSERT_EQ(guest_function_map_count, 1u);
  EXPECT_EQ(guest_function_map[0].offset, 0x1230u);
  EXPECT_EQ(guest_function_map[0].fn, &fixture_at_offset);
  EXPECT_STREQ(guest_function_names[0], "Fixture::AtOffset()");
}

TEST(Registry, NamedFunctionsAreListedByNameOutsideTheFunctionMap) {
  struct Row {
    const char* name;
    GuestFn fn;
    std::vector<std::string> symbols;
    bool pending;
  };
  const Row rows[] = {
      {"Fixture::Fixture()", fixture_constructor, {"_ZN7FixtureC1Ev", "_ZN7FixtureC2Ev"}, false},
      {"Fixture::Later(char const*)", fixture_later, {"_ZN7Fixture5LaterEPKc"}, true},
      {"Fixture::Name() const", fixture_name, {"_ZNK7Fixture4NameEv"}, false},
      {"Fixture::Read(void*, int)", fixture_read, {"_ZN7Fixture4ReadEPvi"}, false},
      {"Fixture::Sum(long, long)", fixture_sum, {"_ZN7Fixture3SumEll"}, false},
  };
  ASSERT_EQ(guest_named_function_count, std::size(rows));
  for (size_t i = 0; i < std::size(rows); ++i) {
    const GuestNamedEntry& e = guest_named_functions[i];
    SCOPED_TRACE(rows[i].name);
    EXPECT_STREQ(e.name, rows[i].name);
    EXPECT_EQ(e.fn, rows[i].fn);
    EXPECT_EQ(e.pending, rows[i].pending);
    std::vector<std::string> symbols;
    for (const char* const* s = e.symbols; *s != nullptr; ++s) symbols.emplace_back(*s);
    EXPECT_EQ(symbols, rows[i].symbols);
    EXPECT_EQ(e.place->fn, e.fn);
    EXPECT_STREQ(e.place->name, e.name);
    for (uint64_t k = 0; k < guest_function_map_count; ++k) EXPECT_NE(guest_function_map[k].fn, e.fn);
  }
  EXPECT_EQ(guest_named_functions[2].place, &fixture_name_place);
}

TEST(Registry, ANamedFunctionIsCalledDirectlyOrThroughItsThunk) {
  GuestContext ctx{};
  fixture_name(&ctx);  // the body sees its game name
  EXPECT_STREQ(reinterpret_cast<const char*>(ctx.x[0]), "Fixture::Name() const");
  fixture_constructor(&ctx);  // and its place
  EXPECT_EQ(ctx.x[1], guest_addr(&fixture_constructor_place));

  uint64_t sum = guest_named_address(fixture_sum);
  EXPECT_EQ(guest_named_address(fixture_sum), sum);  // one thunk, made once
  EXPECT_EQ(guest_named_place_address(&fixture_sum_place), sum);
  EXPECT_NE(guest_named_address(fixture_name), sum);
  EXPECT_STREQ(guest_thunk_name(sum), "Fixture::Sum(long, long)");
  EXPECT_EQ(guest_lookup_function(sum), &fixture_sum);
  const uint64_t args[2] = {40, 2};
  EXPECT_EQ(guest_call(&ctx, sum, 2, args), 42u);
}

TEST(RegistryDeathTest, OnlyNamedFunctionsHaveANamedAddress) {
  EXPECT_DEATH(guest_named_address(fixture_at_offset), "is not registered by name");
}

TEST(RegistryDeathTest, ANamedPendingEntryStopsTheProgramWhenReached) {
  GuestContext ctx{};
  EXPECT_DEATH(fixture_later(&ctx), "FATAL: Fixture::Later\\(char const\\*\\) is not built yet");
  const uint64_t later = guest_named_address(fixture_later);
  EXPECT_DEATH(guest_call(&ctx, later, 0, nullptr), "Fixture::Later\\(char const\\*\\) is not built yet");
}

// ---- Placement in a loaded library ---------------------------------------------

class PlacementTest : public testing::Test {
 protected:
  void SetUp() override {
    if (game_fixture_named_path() == nullptr) GTEST_SKIP() << "no libgamecore_named.so (no clang)";
  }
  void TearDown() override { guest_image_release(); }

  // Loads the library (edited by `edit`), returning what the loader logged.
  template <typename Edit>
  std::string load(Edit edit) {
    ElfBytes elf(read_file_bytes(game_fixture_named_path()));
    edit(elf);
    testing::internal::CaptureStderr();
    guest_load_elf_bytes(elf.bytes.data(), elf.bytes.size(), "named");
    return testing::internal::GetCapturedStderr();
  }
  std::string load() {
    return load([](ElfBytes&) {});
  }
  static uint64_t image_word(const char* symbol) { return guest_read<uint64_t>(guest_symbol_lookup(symbol)); }

  GuestContext ctx_{};
};

TEST_F(PlacementTest, ExportedNamesAreReachedAtTheLibrarysAddresses) {
  const std::string log = load();
  const uint64_t sum = guest_symbol_lookup("_ZN7Fixture3SumEll");
  ASSERT_NE(sum, 0u);
  EXPECT_EQ(guest_named_address(fixture_sum), sum);
  EXPECT_EQ(guest_named_address(fixture_name), guest_symbol_lookup("_ZNK7Fixture4NameEv"));
  // C1 and C2 at one entry.
  EXPECT_EQ(guest_named_address(fixture_constructor), guest_symbol_lookup("_ZN7FixtureC1Ev"));
  EXPECT_EQ(guest_lookup_function(guest_symbol_lookup("_ZN7FixtureC2Ev")), &fixture_constructor);

  // Addresses in the library's own data reach the registered functions: a
  // function pointer, and slot 0 of a virtual table an object holds.
  EXPECT_EQ(image_word("named_game_sum"), sum);
  const uint64_t args[2] = {40, 2};
  EXPECT_EQ(guest_call(&ctx_, image_word("named_game_sum"), 2, args), 42u);
  const uint64_t vtable = image_word("named_game_object");
  const uint64_t read_args[3] = {image_word("named_game_object"), 0, 7};
  EXPECT_EQ(guest_call(&ctx_, guest_read<uint64_t>(vtable), 3, read_args), 1007u);

  // What the library does not export stays a thunk, counted in one line.
  const uint64_t later = guest_named_address(fixture_later);
  EXPECT_STREQ(guest_thunk_name(later), "Fixture::Later(char const*)");
  EXPECT_THAT(log, HasSubstr("named functions: 4 placed; 1 of 5 functions registered by name are not in this "
                             "library's symbols (TRX_LOG_NAMED=1 lists them)\n"));
  EXPECT_THAT(log, Not(HasSubstr("does not export")));
  // Exported functions no registration names are not reached.
  EXPECT_EQ(guest_lookup_function(guest_symbol_lookup("_Z16named_game_otheri")), nullptr);

  // A release forgets the placement: the thunks serve again.
  guest_image_release();
  const uint64_t thunk = guest_named_address(fixture_sum);
  EXPECT_STREQ(guest_thunk_name(thunk), "Fixture::Sum(long, long)");
  EXPECT_EQ(guest_call(&ctx_, thunk, 2, args), 42u);
}

TEST_F(PlacementTest, TheSwitchListsEachFunctionTheLibraryDoesNotExport) {
  setenv("TRX_LOG_NAMED", "1", 1);
  const std::string log = load();
  unsetenv("TRX_LOG_NAMED");
  EXPECT_THAT(log, HasSubstr("named Fixture::Later(char const*): the library does not export "
                             "_ZN7Fixture5LaterEPKc: not placed\n"));
  EXPECT_THAT(log, HasSubstr("named functions: 4 placed; 1 of 5 functions registered by name are not in this "
                             "library's symbols\n"));
  // Only the missing one is listed.
  EXPECT_THAT(log, Not(HasSubstr("Fixture::Sum(long, long): the library")));
}

TEST_F(PlacementTest, AReloadPlacesAgainInTheNewImage) {
  load();
  load();  // a load releases the image before it
  EXPECT_EQ(guest_named_address(fixture_sum), guest_symbol_lookup("_ZN7Fixture3SumEll"));
  EXPECT_EQ(guest_lookup_function(guest_named_address(fixture_sum)), &fixture_sum);
}

TEST_F(PlacementTest, SymbolsThatCannotBePlacedAreLoggedAndLeftOut) {
  // Name at the function map's 0x1230, Read misaligned, the constructor's
  // two symbols outside the image and at 0x1230, Sum at Name's entry.
  uint64_t name_entry = 0;
  const std::string log = load([&](ElfBytes& elf) {
    name_entry = elf.symbol_value("_ZNK7Fixture4NameEv");
    elf.set<uint64_t>(elf.symbol("_ZNK7Fixture4NameEv") + 8, 0x1230);
    elf.set<uint64_t>(elf.symbol("_ZN7Fixture4ReadEPvi") + 8, elf.symbol_value("_ZN7Fixture4ReadEPvi") + 2);
    elf.set<uint64_t>(elf.symbol("_ZN7FixtureC1Ev") + 8, 0x40000000);
    elf.set<uint64_t>(elf.symbol("_ZN7FixtureC2Ev") + 8, 0x1230);
    elf.set<uint64_t>(elf.symbol("_ZN7Fixture3SumEll") + 8, name_entry);
  });
  EXPECT_THAT(log, HasSubstr("named Fixture::Name() const: _ZNK7Fixture4NameEv at +0x1230 is where "
                             "Fixture::AtOffset() is registered: not placed\n"));
  EXPECT_THAT(log, HasSubstr("named Fixture::Read(void*, int): _ZN7Fixture4ReadEPvi at +"));
  EXPECT_THAT(log, HasSubstr("is no code address of the image: not placed\n"));
  EXPECT_THAT(log, HasSubstr("named Fixture::Fixture(): _ZN7FixtureC1Ev at +0x40000000 is no code address"));
  EXPECT_THAT(log, HasSubstr("named Fixture::Fixture(): _ZN7FixtureC2Ev at +0x1230 is where"));
  // Found but rejected: logged without the switch, and not counted as missing.
  EXPECT_THAT(log, HasSubstr("named functions: 1 placed, 3 rejected; 1 of 5 functions registered by name are not "
                             "in this library's symbols (TRX_LOG_NAMED=1 lists them)\n"));
  // Not "does not export": each is logged once, by its reason.
  EXPECT_THAT(log, Not(HasSubstr("Fixture::Name() const: the library does not export")));

  EXPECT_EQ(guest_lookup_function(guest_image_addr(0x1230)), &fixture_at_offset);
  EXPECT_STREQ(guest_thunk_name(guest_named_address(fixture_name)), "Fixture::Name() const");
  EXPECT_STREQ(guest_thunk_name(guest_named_address(fixture_read)), "Fixture::Read(void*, int)");
  EXPECT_EQ(guest_named_address(fixture_sum), guest_image_addr(name_entry));
  EXPECT_EQ(guest_lookup_function(guest_image_addr(name_entry)), &fixture_sum);
}

}  // namespace

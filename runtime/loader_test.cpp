/*
 * Drives the loader with an AArch64 fixture library, or with edited copies of its bytes, and
 * compares the resulting guest_image, the relocated memory and the stderr log with values read
 * from the same file. ElfBytes supplies the expected side (symbol values, relocation records,
 * dynamic entries), while image_u64 reads what the loader made of them. Some tests hold the image
 * in a LoadedImage; others call the loader directly, and where an image stays they release it
 * themselves. The image is one process-wide global, so state left by one test would be seen by the
 * next. Tests built on the fixture skip when it is absent; those on import names, thunk entries
 * and unreadable paths run without it.
 */
#include "runtime/loader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "runtime/guest.h"
#include "runtime/guest_data_imports.h"
#include "runtime/image.h"
#include "support/game_fixture.h"
#include "support/guest_context.h"
#include "support/synthetic_image.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// A file edited so that the loader refuses it (or a record of it): what the
// edit is, the edit, and the log line it gives.
template <typename File>
struct EditCase {
  // Streamed into the assertions, since the cases of a table share the same loop and would
  // otherwise fail indistinguishably.
  const char* what;
  // A plain function pointer is enough because the edits are lambdas without captures. Each works
  // in place on a copy made for that case alone.
  void (*edit)(File&);
  // How strictly this is matched depends on the table: rejections compare the whole log with a
  // fixed prefix plus this text, while the relocation cases only look for it as a substring.
  const char* line;
};

// AArch64 relocation types as they stand in the low 32 bits of a record's info field; the high 32
// bits hold the symbol index.
constexpr uint32_t kAbs64 = 257, kGlobDat = 1025, kJumpSlot = 1026, kRelative = 1027;
// The order matters to SecondLoadReleasesTheFirstImage: it redirects entry 0 to the value of entry
// 1 and uses entry 2 as the symbol left untouched.
const char* const kJniNames[] = {
    "Java_com_orvane_android_1googleplay_tsl_1gp_MainActivity_init",
    "Java_com_orvane_android_1googleplay_tsl_1gp_MainActivity_render",
    "Java_com_orvane_android_1googleplay_tsl_1gp_MainActivity_touch",
    "Java_com_orvane_android_1googleplay_tsl_1gp_MainActivity_sizeChange",
};

// Reads the file anew on each call, so an edit made for one case can't carry over into the next.
std::vector<uint8_t> fixture_bytes() { return read_file_bytes(game_fixture_path()); }

// Has to be a macro: GTEST_SKIP returns from the function it stands in, so inside a helper
// function it would leave the test running. The do/while makes it a single statement.
#define REQUIRE_FIXTURE()                                                     \
  do {                                                                        \
    if (game_fixture_path() == nullptr) GTEST_SKIP() << "no AArch64 fixture"; \
  } while (0)

// Takes an offset from the image base, not a guest address, and reads loaded memory after
// relocation. ElfBytes::get reads the file instead, so the two can differ for the same variable.
uint64_t image_u64(uint64_t off) { return guest_read<uint64_t>(guest_image_addr(off)); }
// Comparing slots with this value relies on guest_thunk_for giving the same thunk whenever it is
// asked for the same function and name.
uint64_t missing_thunk() { return guest_thunk_for(guest_missing_import, "missing_import"); }

// Loads bytes, returning the result and what the loader logged.
struct Logged {
  // 0 or -1 as the loader returned it; -1 alone doesn't tell whether an image stayed loaded, so
  // callers look at guest_image.base as well.
  int result;
  // Everything written to stderr during the load, including the closing summary when there is one.
  std::string log;
};
// The image name is fixed to "lib", which is why expected rejection lines start with "lib: ". An
// image that loads is left in guest_image for the caller to release. Must not be called while
// another stderr capture is active, as googletest allows one at a time.
Logged load_logged(const std::vector<uint8_t>& bytes) {
  testing::internal::CaptureStderr();
  int r = guest_load_elf_bytes(bytes.data(), bytes.size(), "lib");
  return {r, testing::internal::GetCapturedStderr()};
}

// Takes the whole unedited fixture through the path-based entry point and checks each thing the
// loader leaves behind: the summary line, the block size, segment contents and the recorded
// tables.
TEST(LoaderTest, LoadsTheFixture) {
  REQUIRE_FIXTURE();
  ElfBytes elf(fixture_bytes());
  testing::internal::CaptureStderr();
  LoadedImage image(game_fixture_path());
  std::string log = testing::internal::GetCapturedStderr();
  ASSERT_EQ(image.result(), 0) << log;
  char summary[512];
  // Built after the load because the base address is only known then.
  std::snprintf(summary, sizeof summary, "image %s at %#llx, 0x40000 bytes, 0 unresolved\n", game_fixture_path(),
                static_cast<unsigned long long>(guest_image_base()));
  EXPECT_THAT(log, HasSubstr(summary));

  // The last segment ends at 0x30001: the block runs to the next 64 KiB boundary.
  EXPECT_EQ(guest_image.size, 0x40000u);
  // Segment contents, and zeros past the file part (.bss and the tail).
  EXPECT_STREQ(guest_ptr<char>(guest_image_addr(elf.symbol_value("fixture_table"))), "fixture table");
  // 5 is the variable's initial value in the file, so it shows that file contents were copied; the
  // 0 expected next shows memory that starts out cleared.
  EXPECT_EQ(guest_read<int32_t>(guest_image_addr(elf.symbol_value("fixture_counter"))), 5);
  EXPECT_EQ(guest_read<int32_t>(guest_image_addr(elf.symbol_value("fixture_init_log"))), 0);
  // Samples the first eight bytes of each 4 KiB page, sixteen reads in all. The segment's final
  // byte, at 0x30000, is itself zero, so the first read expects 0 as well.
  for (uint64_t off = 0x30000; off < 0x40000; off += 0x1000) EXPECT_EQ(image_u64(off), 0u) << off;

  // Initialiser array and dynamic tables recorded.
  EXPECT_EQ(guest_image.init_array, elf.dynamic_value(25));
  // The size is in bytes: four entries of eight bytes, namely the first initialiser, 0, all ones
  // and the second initialiser.
  EXPECT_EQ(guest_image.init_array_size, 32u);
  // dynstr and dynsym are host pointers into the block, whereas init_array above is kept as an
  // offset; the expected values differ in form for that reason.
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(guest_image.dynstr), guest_image.base + elf.dynamic_value(5));
  EXPECT_EQ(guest_image.dynsym, guest_image.base + elf.dynamic_value(6));
  EXPECT_GT(guest_image.dynsym_count, 30u);
}

// Follows each relocation kind that needs no import from its record in the file to the value
// stored in the image.
TEST(LoaderTest, AppliesRelocationsOfDefinedSymbols) {
  REQUIRE_FIXTURE();
  ElfBytes elf(fixture_bytes());
  LoadedImage image(game_fixture_path());
  ASSERT_EQ(image.result(), 0);
  // Gives the relocated content of a pointer variable, not the variable's own address.
  auto ptr_at = [&](const char* var) { return image_u64(elf.symbol_value(var)); };
  // RELATIVE: base + addend (a static int holding 7).
  EXPECT_EQ(guest_read<int32_t>(ptr_at("fixture_rel_ptr")), 7);
  // A relocation record is 24 bytes: target offset at 0, info at 8, addend at 16. For a relative
  // record the addend alone locates the object.
  EXPECT_EQ(ptr_at("fixture_rel_ptr"), guest_image_base() + elf.get<uint64_t>(elf.relocation(kRelative, "") + 16));
  // ABS64: base + st_value + addend.
  EXPECT_EQ(ptr_at("fixture_abs_ptr"), guest_image_addr(elf.symbol_value("fixture_counter")));
  // The addend here is 8, so the pointer lands inside the table rather than at its start.
  EXPECT_EQ(ptr_at("fixture_abs_addend_ptr"), guest_image_addr(elf.symbol_value("fixture_table") + 8));
  // GLOB_DAT of a defined symbol fills its GOT slot.
  uint64_t got = elf.get<uint64_t>(elf.relocation(kGlobDat, "fixture_counter"));
  // The record's first field is the slot's offset in the image, so reading through it gives the
  // bound address.
  EXPECT_EQ(image_u64(got), guest_image_addr(elf.symbol_value("fixture_counter")));
  // The initialiser array's entries are ABS64 relocations of the functions.
  EXPECT_EQ(image_u64(guest_image.init_array), guest_image_addr(elf.symbol_value("fixture_init_first")));
  // The 0 and all-ones entries must come through unchanged. Had the base been added to them,
  // guest_run_init_array would no longer recognise them as entries to skip.
  EXPECT_EQ(image_u64(guest_image.init_array + 8), 0u);
  EXPECT_EQ(image_u64(guest_image.init_array + 16), ~uint64_t{0});
}

// Covers an addend on a GLOB_DAT record by writing one into the file; a loader that stored only
// the symbol's address would come out 8 too low.
TEST(LoaderTest, GlobDatOfDefinedSymbolAddsTheAddend) {
  REQUIRE_FIXTURE();
  ElfBytes elf(fixture_bytes());
  uint64_t rec = elf.relocation(kGlobDat, "fixture_counter");
  elf.set<uint64_t>(rec + 16, 8);
  LoadedImage image(elf.bytes);
  ASSERT_EQ(image.result(), 0);
  EXPECT_EQ(image_u64(elf.get<uint64_t>(rec)), guest_image_addr(elf.symbol_value("fixture_counter")) + 8);
}

// Covers objects the library expects from the host: the address stored must be that of host data,
// not of anything inside the image.
TEST(LoaderTest, BindsDataImports) {
  REQUIRE_FIXTURE();
  ElfBytes elf(fixture_bytes());
  LoadedImage image(game_fixture_path());
  ASSERT_EQ(image.result(), 0);
  auto ptr_at = [&](const char* var) { return image_u64(elf.symbol_value(var)); };
  // ABS64 against __sF (versioned LIBC) with addend 152: the second stream record.
  EXPECT_EQ(ptr_at("fixture_stdout_ptr"), guest_addr(guest_stdio_area) + 152);
  // "__sF@LIBC" in the name binds like "__sF".
  EXPECT_EQ(ptr_at("fixture_versioned_data_ptr"), guest_addr(guest_stdio_area));
  // The interface ids are pointer variables holding their records.
  uint64_t engine_got = elf.get<uint64_t>(elf.relocation(kGlobDat, "SL_IID_ENGINE"));
  uint64_t play_got = elf.get<uint64_t>(elf.relocation(kGlobDat, "SL_IID_PLAY"));
  EXPECT_EQ(image_u64(engine_got), guest_addr(sl_iid_data("SL_IID_ENGINE")));
  // Two steps of indirection: the GOT slot holds the address of the id variable, the variable
  // holds the address of its record, and the record's first word is 1 for the engine and 2 for the
  // player.
  EXPECT_EQ(guest_read<uint32_t>(guest_read<uint64_t>(image_u64(engine_got))), 1u);
  EXPECT_EQ(guest_read<uint32_t>(guest_read<uint64_t>(image_u64(play_got))), 2u);
}

// Weak imports must not make the load fail. Functions and data differ: a function always gets
// something callable, while a data slot is left as it was.
TEST(LoaderTest, WeakImportsBindOrKeepTheirFileValue) {
  REQUIRE_FIXTURE();
  ElfBytes elf(fixture_bytes());
  uint64_t data_got = elf.get<uint64_t>(elf.relocation(kGlobDat, "fixture_weak_data"));
  // Taken from the file, since the slot's offset in the image has to be translated to a file
  // offset first. Comparing with this value rather than 0 tells "left alone" from "cleared".
  uint64_t file_value = elf.get<uint64_t>(elf.file_offset(data_got));
  testing::internal::CaptureStderr();
  LoadedImage image(game_fixture_path());
  std::string log = testing::internal::GetCapturedStderr();
  ASSERT_EQ(image.result(), 0) << log;  // neither is counted
  // The weak function without a shim binds to the stopping thunk.
  EXPECT_EQ(image_u64(elf.symbol_value("fixture_weak_func_ptr")), missing_thunk());
  EXPECT_EQ(image_u64(elf.get<uint64_t>(elf.relocation(kJumpSlot, "fixture_weak_func"))), missing_thunk());
  // The weak data symbol without host data keeps what the file had.
  EXPECT_EQ(image_u64(data_got), file_value);
  // This variable's relocation is skipped too, so it keeps its null value, which is what guest
  // code tests for.
  EXPECT_EQ(image_u64(elf.symbol_value("fixture_weak_data_ptr")), 0u);
  EXPECT_THAT(log, HasSubstr("no host data for fixture_weak_data\n"));
  EXPECT_THAT(log, Not(HasSubstr("unresolved import")));
}

// Turns the same symbol from weak to global, so that the missing host data becomes an error while
// the image itself is kept.
TEST(LoaderTest, DataImportWithoutHostDataIsCounted) {
  REQUIRE_FIXTURE();
  ElfBytes elf(fixture_bytes());
  uint64_t sym = elf.symbol("fixture_weak_data");
  // Byte 4 of a symbol holds the binding in its high four bits and the type in the low four. Only
  // the binding changes: 0x21, a weak object, would become 0x11.
  elf.set<uint8_t>(sym + 4, static_cast<uint8_t>(0x10 | (elf.get<uint8_t>(sym + 4) & 0xF)));  // global
  Logged r = load_logged(elf.bytes);
  EXPECT_EQ(r.result, -1);
  EXPECT_THAT(r.log, HasSubstr("no host data for fixture_weak_data\nunresolved import fixture_weak_data\n"));
  // The count goes by relocation records, not by distinct symbols.
  EXPECT_THAT(r.log, HasSubstr(", 2 unresolved\n"));  // its GLOB_DAT and its ABS64
  ASSERT_NE(guest_image.base, nullptr);               // the image stays loaded
  guest_image_release();
}

// Accepts either outcome for each name, depending on whether a shim is registered, but demands
// that the thunk and the log agree about it.
TEST(LoaderTest, FunctionImportsBindToShimsOrTheStoppingThunk) {
  REQUIRE_FIXTURE();
  ElfBytes elf(fixture_bytes());
  testing::internal::CaptureStderr();
  LoadedImage image(game_fixture_path());
  std::string log = testing::internal::GetCapturedStderr();
  ASSERT_EQ(image.result(), 0);
  // Each import lands on a thunk named after its shim, or on the stopping one.
  for (const char* name : {"strlen", "glClear", "slCreateEngine", "fixture_missing_func"}) {
    uint64_t slot = image_u64(elf.get<uint64_t>(elf.relocation(kJumpSlot, name)));
    const char* bound = guest_thunk_name(slot);
    // Null would mean that the slot doesn't hold a thunk address; stopping here keeps the string
    // comparisons below from being given a null name.
    ASSERT_NE(bound, nullptr) << name;
    if (slot == missing_thunk()) {
      EXPECT_STREQ(bound, "missing_import");
      EXPECT_THAT(log, HasSubstr(std::string("no shim for import ") + name + "\n"));
    } else {
      EXPECT_STREQ(bound, name);
    }
  }
  // fixture_missing_func@V1 is bound as fixture_missing_func.
  EXPECT_EQ(image_u64(elf.get<uint64_t>(elf.relocation(kJumpSlot, "fixture_missing_func@V1"))), missing_thunk());
  // The log must show the name after the cut, as that is the name a shim would be registered
  // under.
  EXPECT_THAT(log, Not(HasSubstr("@V1")));
}

// Calls the resolver directly, with no library loaded. The cut is at the first '@', so both the
// "@" and "@@" forms of a version work.
TEST(LoaderTest, ImportNamesAreCutAtTheVersionAndTo127Characters) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(guest_import_resolve("__sF@LIBC", true), guest_addr(guest_stdio_area));
  EXPECT_EQ(guest_import_resolve("SL_IID_VOLUME@@OPENSLES", true), guest_addr(sl_iid_data("SL_IID_VOLUME")));
  // With this and the next name, one character too many and a missing prefix, the match has to be
  // exact.
  EXPECT_EQ(guest_import_resolve("__sFx", true), 0u);
  EXPECT_EQ(guest_import_resolve("sF", true), 0u);
  std::string long_name(200, 'a');
  // 200 letters plus a version come down to the first 127 letters, as the log check below
  // confirms. Binding to the stopping thunk can't show the length by itself.
  EXPECT_EQ(guest_import_resolve((long_name + "@V").c_str(), false), missing_thunk());
  EXPECT_EQ(guest_import_resolve("some_function@V2", false), missing_thunk());
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_THAT(log, HasSubstr("no host data for __sFx\nno host data for sF\n"));
  EXPECT_THAT(log, HasSubstr("no shim for import " + std::string(127, 'a') + "\n"));
  EXPECT_THAT(log, HasSubstr("no shim for import some_function\n"));
  // The five interface ids are told apart; other names are not ids.
  const char* ids[] = {"SL_IID_ENGINE", "SL_IID_PLAY", "SL_IID_VOLUME", "SL_IID_BUFFERQUEUE",
                       "SL_IID_ANDROIDSIMPLEBUFFERQUEUE"};
  for (uint32_t i = 0; i < 5; ++i) {
    // The result is the address of a pointer variable, so the record is reached by one more read,
    // as guest code would do it.
    auto* var = static_cast<const uint64_t*>(sl_iid_data(ids[i]));
    ASSERT_NE(var, nullptr);
    // The first word of each record follows the order of the list above: 1 for the engine up to 5
    // for the last.
    EXPECT_EQ(guest_read<uint32_t>(*var), i + 1);
  }
  EXPECT_EQ(sl_iid_data("SL_IID_SEEK"), nullptr);
}

// EXPECT_DEATH runs the statement in a child process, so resolving the import and stopping on the
// call both happen there and the test process goes on.
TEST(LoaderDeathTest, CallingAnImportWithoutShimStops) {
  ScopedGuestContext ctx;
  EXPECT_DEATH(guest_call_indirect(ctx, guest_import_resolve("nothing_here", false)),
               "FATAL: call to an import with no shim");
}

// A symbol table lists imports next to exports; only those with a definition in the library may be
// returned, and only on a full name match.
TEST(LoaderTest, SymbolLookupFindsDefinedSymbolsOnly) {
  REQUIRE_FIXTURE();
  ElfBytes elf(fixture_bytes());
  LoadedImage image(game_fixture_path());
  ASSERT_EQ(image.result(), 0);
  for (const char* name : kJniNames) {
    EXPECT_EQ(guest_symbol_lookup(name), guest_image_addr(elf.symbol_value(name))) << name;
    // Guards the comparison above: with a symbol value of 0, the expected address would merely be
    // the image base.
    EXPECT_NE(elf.symbol_value(name), 0u);
  }
  EXPECT_EQ(guest_symbol_lookup("strlen"), 0u);  // undefined
  // A common prefix of all four exported names, which must not match any of them.
  EXPECT_EQ(guest_symbol_lookup("Java_com_orvane_android_1googleplay_tsl_1gp_MainActivity"), 0u);
}

// Symbol lookup depends on the section headers, but the initialiser array comes from the dynamic
// table and must still be found without them.
TEST(LoaderTest, LibraryWithoutSectionHeadersLoadsWithoutSymbols) {
  REQUIRE_FIXTURE();
  LoadedImage image(game_fixture_nosections_path());
  ASSERT_EQ(image.result(), 0);
  EXPECT_EQ(guest_image.size, 0x40000u);
  EXPECT_EQ(guest_image.dynsym, nullptr);
  EXPECT_EQ(guest_symbol_lookup(kJniNames[0]), 0u);
  EXPECT_EQ(guest_image.init_array_size, 32u);
}

// Moves the end of the last loadable segment around 64 KiB boundaries. An end of 0x30000 is
// already aligned and stays, while 0x30001 goes up to 0x40000.
TEST(LoaderTest, ImageSizeIsTheHighestEndRoundedTo64KiB) {
  REQUIRE_FIXTURE();
  struct Case {
    // end is one past the segment's last byte, as an offset in the image; size is the block
    // expected for it.
    uint64_t end, size;
  } cases[] = {{0x30000, 0x30000}, {0x30001, 0x40000}, {0x2ffff, 0x30000}, {0x20001, 0x30000}, {0x40000, 0x40000}};
  for (const Case& c : cases) {
    ElfBytes elf(fixture_bytes());
    uint64_t ph = elf.phdr(elf.last_phdr(1));
    // The memory size is the wanted end minus the segment's start address, which the program
    // header holds at byte 16.
    elf.set<uint64_t>(ph + 40, c.end - elf.get<uint64_t>(ph + 16));  // p_memsz
    // Shrinking the memory size below the file size would get the file rejected, so the file size
    // at byte 32 is lowered along with it.
    if (elf.get<uint64_t>(ph + 40) < elf.get<uint64_t>(ph + 32)) elf.set<uint64_t>(ph + 32, elf.get<uint64_t>(ph + 40));
    Logged r = load_logged(elf.bytes);
    ASSERT_NE(guest_image.base, nullptr) << r.log;
    EXPECT_EQ(guest_image.size, c.size) << std::hex << c.end;
    guest_image_release();
  }
}

// Records the order of initialiser calls; changes x30 as a callee may.
std::string g_init_calls;
// Overwriting x30, the link register, lets the test see whether guest_run_init_array puts the
// caller's value back.
void init_first(GuestContext* ctx, uint64_t) {
  g_init_calls += "1";
  ctx->x[30] = 0xbad;
}
void init_second(GuestContext* ctx, uint64_t) {
  g_init_calls += "2";
  ctx->x[30] = 0xbad2;
}

TEST(LoaderTest, InitArrayRunsInOrderSkipping0AndAllOnes) {
  REQUIRE_FIXTURE();
  ElfBytes elf(fixture_bytes());
  LoadedImage image(game_fixture_path());
  ASSERT_EQ(image.result(), 0);
  // The initialisers' offsets dispatch to host recorders.
  const GuestFunctionEntry functions[] = {{elf.symbol_value("fixture_init_first"), init_first},
                                          {elf.symbol_value("fixture_init_second"), init_second}};
  // The maps point at the local table, so they must be withdrawn before the test returns; that
  // happens right after the run.
  GuestDispatchMaps maps{functions, 2, nullptr, 0};
  guest_set_dispatch_maps(&maps);
  ScopedGuestContext ctx;
  // A recognisable value that neither recorder writes, checked again after the run.
  ctx->x[30] = 0x1234;
  // The string is shared with the next test, so each one empties it before recording.
  g_init_calls.clear();
  guest_run_init_array(ctx);
  guest_set_dispatch_maps(nullptr);
  EXPECT_EQ(g_init_calls, "12");  // a 0 or -1 entry would have stopped the program
  EXPECT_EQ(ctx->x[30], 0x1234u);
}

// Needs no library: a local array stands in for the image and the entries are host thunks, so the
// runner is tested apart from relocation and the dispatch maps.
TEST(LoaderTest, InitArrayEntriesMayBeThunks) {
  uint8_t block[0x10000] = {};
  // Must be restored before the test ends, because guest_image points into this function's stack
  // until then.
  GuestImage saved = guest_image;
  guest_image = GuestImage{};
  guest_image.base = block;
  guest_image.size = sizeof block;
  uint64_t entries[] = {guest_thunk_for(init_second, "init_second"), 0, ~uint64_t{0},
                        guest_thunk_for(init_first, "init_first"), guest_thunk_for(init_second, "init_second")};
  std::memcpy(block + 0x100, entries, sizeof entries);
  guest_image.init_array = 0x100;
  g_init_calls.clear();
  ScopedGuestContext ctx;
  // Only whole eight-byte entries count. Sizes 0 and 7 run nothing, 8 runs one entry, 39 covers
  // four (second, 0, all ones, first) and gives "21", and 40 adds the fifth for "212". The bars
  // separate the rounds.
  for (uint64_t size : {0ull, 7ull, 8ull, 39ull, 40ull}) {
    guest_image.init_array_size = size;
    guest_run_init_array(ctx);
    g_init_calls += "|";
  }
  guest_image = saved;
  EXPECT_EQ(g_init_calls, "||2|21|212|");
}

// Each malformed file is rejected with its own line and leaves no image.
TEST(LoaderTest, RejectsFilesWhoseTablesLieOutsideTheFileOrImage) {
  REQUIRE_FIXTURE();
  const EditCase<ElfBytes> cases[] = {
      {"header cut short", [](ElfBytes& e) { e.bytes.resize(40); }, "header cut short"},
      {"program headers cut off", [](ElfBytes& e) { e.bytes.resize(e.phdr(e.phnum() - 1) + 20); },
       "program headers outside the file"},
      {"program header offset past the end", [](ElfBytes& e) { e.set<uint64_t>(32, ~uint64_t{0} - 8); },
       "program headers outside the file"},
      {"file cut inside a segment",
       [](ElfBytes& e) { e.bytes.resize(e.get<uint64_t>(e.phdr(e.last_phdr(1)) + 8) + 16); },
       "segment outside the file"},
      {"segment offset past the end", [](ElfBytes& e) { e.set<uint64_t>(e.phdr(e.last_phdr(1)) + 8, e.bytes.size()); },
       "segment outside the file"},
      {"segment offset wrapping", [](ElfBytes& e) { e.set<uint64_t>(e.phdr(e.last_phdr(1)) + 8, ~uint64_t{0} - 4); },
       "segment outside the file"},
      {"file size above memory size", [](ElfBytes& e) { e.set<uint64_t>(e.phdr(e.first_phdr(1)) + 40, 4); },
       "segment larger in the file than in memory"},
      {"end wrapping around", [](ElfBytes& e) { e.set<uint64_t>(e.phdr(e.last_phdr(1)) + 16, ~uint64_t{0} - 0x100); },
       "segment beyond the largest image"},
      {"image far too large", [](ElfBytes& e) { e.set<uint64_t>(e.phdr(e.last_phdr(1)) + 40, kGuestImageMaxSize); },
       "segment beyond the largest image"},
      {"no loadable segment",
       [](ElfBytes& e) {
         // Retypes every loadable program header (type 1) as a note (type 4), leaving the headers
         // themselves well formed.
         for (int i = 0; i < e.phnum(); ++i)
           if (e.get<uint32_t>(e.phdr(i)) == 1) e.set<uint32_t>(e.phdr(i), 4);
       },
       "no loadable segment"},
      {"dynamic array past the end",
       [](ElfBytes& e) { e.set<uint64_t>(e.phdr(e.first_phdr(2)) + 8, e.bytes.size() - 8); },
       "dynamic table outside the file"},
      {"dynamic array offset wrapping",
       [](ElfBytes& e) { e.set<uint64_t>(e.phdr(e.first_phdr(2)) + 8, ~uint64_t{0} - 15); },
       "dynamic table outside the file"},
      {"dynamic array with no end before the end of the file",
       [](ElfBytes& e) {
         // Moves the array to the last 32 bytes of the file, room for exactly two 16-byte entries.
         // Both get the nonzero tag 1, so the scan meets no terminating 0 tag before the file
         // ends.
         e.set<uint64_t>(e.phdr(e.first_phdr(2)) + 8, e.bytes.size() - 32);
         e.set<uint64_t>(e.bytes.size() - 32, 1);
         e.set<uint64_t>(e.bytes.size() - 16, 1);
       },
       "dynamic table outside the file"},
      {"relocation table too long", [](ElfBytes& e) { e.set<uint64_t>(e.dynamic_entry(8) + 8, 0x40000); },
       "relocation table outside the image"},
      {"relocation table wrapping",
       [](ElfBytes& e) {
         // The address becomes 2^64 - 24 and the size 48, so their sum wraps around to 24. A check
         // on the sum alone would take the table for one inside the image.
         e.set<uint64_t>(e.dynamic_entry(7) + 8, ~uint64_t{0} - 23);
         e.set<uint64_t>(e.dynamic_entry(8) + 8, 48);
       },
       "relocation table outside the image"},
      {"PLT relocation table outside", [](ElfBytes& e) { e.set<uint64_t>(e.dynamic_entry(23) + 8, 0x3fff0); },
       "PLT relocation table outside the image"},
      {"string table outside", [](ElfBytes& e) { e.set<uint64_t>(e.dynamic_entry(5) + 8, 0x40000); },
       "string table outside the image"},
      {"symbol table outside", [](ElfBytes& e) { e.set<uint64_t>(e.dynamic_entry(6) + 8, 1ull << 40); },
       "symbol table outside the image"},
      {"initialiser array outside", [](ElfBytes& e) { e.set<uint64_t>(e.dynamic_entry(27) + 8, 0x40000); },
       "initialiser array outside the image"},
      {"section headers past the end", [](ElfBytes& e) { e.set<uint64_t>(40, e.bytes.size() - 64); },
       "section headers outside the file"},
      {"dynamic symbol section outside",
       [](ElfBytes& e) {
         // The file header keeps the section table's offset at byte 40 and its entry count at byte
         // 60. Each header is 64 bytes, with the type at 4 and the size at 32; type 11 is the
         // dynamic symbol table. A size equal to the whole image pushes any table not starting at
         // 0 past the end.
         uint64_t shoff = e.get<uint64_t>(40);
         for (int i = 0; i < e.get<uint16_t>(60); ++i)
           if (e.get<uint32_t>(shoff + 64 * i + 4) == 11) e.set<uint64_t>(shoff + 64 * i + 32, 0x40000);
       },
       "dynamic symbol table outside the image"},
  };
  for (const auto& c : cases) {
    ElfBytes elf(fixture_bytes());
    c.edit(elf);
    Logged r = load_logged(elf.bytes);
    EXPECT_EQ(r.result, -1) << c.what;
    // Full equality, so a rejection may log this one line and nothing more, neither a second
    // complaint nor a summary.
    EXPECT_EQ(r.log, std::string("lib: malformed ELF: ") + c.line + "\n") << c.what;
    EXPECT_EQ(guest_image.base, nullptr) << c.what;
    // Keeps the cases apart: if one were accepted after all, its image would not reach the next
    // round.
    guest_image_release();
  }
}

// A bad relocation record is logged and counted; the others are applied and
// the image stays.
TEST(LoaderTest, CountsRelocationRecordsThatPointOutside) {
  REQUIRE_FIXTURE();
  // The image is 0x40000 bytes and a relocated slot takes eight. A target of 0x3fffc has only four
  // of them inside, and 2^64 - 4 plus eight wraps to 4, so a plain test of the sum would let it
  // through.
  const EditCase<ElfBytes> cases[] = {
      {"target past the image", [](ElfBytes& e) { e.set<uint64_t>(e.relocation(kRelative, ""), 0x40000); },
       "relocation target +0x40000 outside the image\n"},
      {"target straddling the end",
       [](ElfBytes& e) { e.set<uint64_t>(e.relocation(kAbs64, "fixture_counter"), 0x3fffc); },
       "relocation target +0x3fffc outside the image\n"},
      {"target wrapping", [](ElfBytes& e) { e.set<uint64_t>(e.relocation(kJumpSlot, "glClear"), ~uint64_t{0} - 3); },
       "relocation target +0xfffffffffffffffc outside the image\n"},
      {"symbol index past the image",
       [](ElfBytes& e) {
         uint64_t rec = e.relocation(kGlobDat, "fixture_counter");
         // Puts the largest 32-bit symbol index in the high half and keeps the type in the low
         // half, so the type is still handled and the index is what fails.
         e.set<uint64_t>(rec + 8, (0xffffffffull << 32) | kGlobDat);
       },
       "relocation symbol 4294967295 outside the image\n"},
      {"name outside the image", [](ElfBytes& e) { e.set<uint32_t>(e.symbol("glClear"), 0xfffffff0u); },
       "relocation symbol "},
      {"unhandled type",
       [](ElfBytes& e) {
         uint64_t rec = e.relocation(kRelative, "");
         // A 32-bit write at byte 8 replaces only the type, the low half in little-endian order;
         // the symbol index stays.
         e.set<uint32_t>(rec + 8, 1024);  // R_AARCH64_COPY
       },
       "unhandled relocation type 1024\n"},
  };
  for (const auto& c : cases) {
    ElfBytes elf(fixture_bytes());
    c.edit(elf);
    Logged r = load_logged(elf.bytes);
    EXPECT_EQ(r.result, -1) << c.what;
    EXPECT_THAT(r.log, HasSubstr(c.line)) << c.what;
    EXPECT_THAT(r.log, HasSubstr(", 1 unresolved\n")) << c.what << r.log;
    // Stops the test here if there is no image, as the next check reads from it.
    ASSERT_NE(guest_image.base, nullptr) << c.what;
    // An untouched relocation is applied all the same.
    EXPECT_EQ(image_u64(elf.symbol_value("fixture_abs_addend_ptr")),
              guest_image_addr(elf.symbol_value("fixture_table") + 8))
        << c.what;
    guest_image_release();
  }
}

// The identification bytes and the machine are checked before anything else:
// each refusal names what is wrong and leaves no image.
TEST(LoaderTest, RejectsWhatIsNoLittleEndian64BitAArch64Elf) {
  REQUIRE_FIXTURE();
  // The machine number is the 16-bit value at byte 18, the class is byte 4 and the byte order byte
  // 5. Files with a wrong class or byte order get a line that names the value found.
  const EditCase<std::vector<uint8_t>> cases[] = {
      {"empty", [](std::vector<uint8_t>& b) { b.clear(); }, "not an AArch64 ELF"},
      {"too short for the machine", [](std::vector<uint8_t>& b) { b.resize(19); }, "not an AArch64 ELF"},
      {"bad magic", [](std::vector<uint8_t>& b) { b[1] = 'e'; }, "not an AArch64 ELF"},
      {"magic cut short", [](std::vector<uint8_t>& b) { b.resize(3); }, "not an AArch64 ELF"},
      {"x86-64", [](std::vector<uint8_t>& b) { b[18] = 62; }, "not an AArch64 ELF"},
      {"32-bit ARM", [](std::vector<uint8_t>& b) { b[18] = 40, b[19] = 0; }, "not an AArch64 ELF"},
      {"no machine", [](std::vector<uint8_t>& b) { b[18] = 0; }, "not an AArch64 ELF"},
      {"32-bit class", [](std::vector<uint8_t>& b) { b[4] = 1; }, "not an AArch64 ELF: class 1 is not 64-bit"},
      {"no class", [](std::vector<uint8_t>& b) { b[4] = 0; }, "not an AArch64 ELF: class 0 is not 64-bit"},
      {"unknown class", [](std::vector<uint8_t>& b) { b[4] = 3; }, "not an AArch64 ELF: class 3 is not 64-bit"},
      {"big-endian",
       [](std::vector<uint8_t>& b) {
         b[5] = 2;
         std::swap(b[18], b[19]);  // the machine as a big-endian file spells it
       },
       "not an AArch64 ELF: byte order 2 is not little-endian"},
      {"no byte order", [](std::vector<uint8_t>& b) { b[5] = 0; },
       "not an AArch64 ELF: byte order 0 is not little-endian"},
      // The class is refused before the rest of the header is needed.
      {"32-bit header cut short",
       [](std::vector<uint8_t>& b) {
         b[4] = 1;
         // 52 bytes is the size of a 32-bit ELF header, less than the 64 of a 64-bit one. Such a
         // file must be refused for its class, not for being short.
         b.resize(52);
       },
       "not an AArch64 ELF: class 1 is not 64-bit"},
      {"big-endian and x86-64",
       [](std::vector<uint8_t>& b) {
         // With two faults at once, the expected line shows that the byte order is reported ahead
         // of the machine.
         b[5] = 2;
         b[18] = 62;
       },
       "not an AArch64 ELF: byte order 2 is not little-endian"},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> bytes = fixture_bytes();
    c.edit(bytes);
    Logged r = load_logged(bytes);
    EXPECT_EQ(r.result, -1) << c.what;
    EXPECT_EQ(r.log, std::string("lib: ") + c.line + "\n") << c.what;
    EXPECT_EQ(guest_image.base, nullptr) << c.what;
  }
}

// Whether any page of [p, p + n) is still mapped.
bool mapped(const uint8_t* p, uint64_t n) {
  // mincore fills one byte per page, so the page count is rounded up; 0x40000 bytes need 64.
  std::vector<unsigned char> pages((n + 4095) / 4096);
  // The call fails when the range contains unmapped pages. Only that result matters here; which
  // pages are resident is ignored.
  return mincore(const_cast<uint8_t*>(p), n, pages.data()) == 0;
}

// A second load replaces the first image: its block is unmapped, and the
// tables, symbols and contents are the new file's.
TEST(LoaderTest, SecondLoadReleasesTheFirstImage) {
  REQUIRE_FIXTURE();
  ElfBytes first(fixture_bytes());
  ElfBytes second(fixture_bytes());
  // The second file's init entry point names another function, and its table holds other text.
  const char* init = kJniNames[0];
  // Byte 8 of a symbol is its value. After this, looking up the init name must give the address of
  // the render function, which tells the new symbol table from the old one.
  second.set<uint64_t>(second.symbol(init) + 8, second.symbol_value(kJniNames[1]));
  second.set<char>(second.file_offset(second.symbol_value("fixture_table")), 'F');

  testing::internal::CaptureStderr();
  ASSERT_EQ(guest_load_elf_bytes(first.bytes.data(), first.bytes.size(), "first"), 0);
  // Saved now because the next load overwrites guest_image, and with it the only other note of
  // where the old block was.
  uint8_t* old_base = guest_image.base;
  const uint64_t old_size = guest_image.size;
  ASSERT_EQ(guest_load_elf_bytes(second.bytes.data(), second.bytes.size(), "second"), 0);
  testing::internal::GetCapturedStderr();
  // The old block is gone (or the new one took its place).
  EXPECT_TRUE(guest_image.base == old_base || !mapped(old_base, old_size));
  // Symbol values from the first file serve as expected values, since the edits changed no
  // addresses except that of the init name.
  EXPECT_EQ(guest_symbol_lookup(init), guest_image_addr(first.symbol_value(kJniNames[1])));
  EXPECT_EQ(guest_symbol_lookup(kJniNames[2]), guest_image_addr(first.symbol_value(kJniNames[2])));
  EXPECT_STREQ(guest_ptr<char>(guest_image_addr(first.symbol_value("fixture_table"))), "Fixture table");
  EXPECT_EQ(guest_image.dynsym, guest_image.base + second.dynamic_value(6));
  EXPECT_EQ(image_u64(guest_image.init_array), guest_image_addr(second.symbol_value("fixture_init_first")));

  // A library without section headers after one with them: no symbols are left over.
  old_base = guest_image.base;
  testing::internal::CaptureStderr();
  ASSERT_EQ(guest_load_elf(game_fixture_nosections_path()), 0);
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(guest_image.base == old_base || !mapped(old_base, old_size));
  EXPECT_EQ(guest_image.dynsym, nullptr);
  EXPECT_EQ(guest_symbol_lookup(init), 0u);

  // A refused file or one that cannot be read releases the image before it and leaves none.
  for (int refused = 0; refused < 2; ++refused) {
    testing::internal::CaptureStderr();
    ASSERT_EQ(guest_load_elf(game_fixture_path()), 0);
    old_base = guest_image.base;
    // Round 0 fails on the content of the file, round 1 on reading it at all; the earlier image
    // must be gone in both.
    if (refused == 0) {
      std::vector<uint8_t> x86 = fixture_bytes();
      x86[18] = 62;
      EXPECT_EQ(guest_load_elf_bytes(x86.data(), x86.size(), "x86"), -1);
    } else {
      EXPECT_EQ(guest_load_elf("/nonexistent/libgamecore.so"), -1);
    }
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(guest_image.base, nullptr) << refused;
    EXPECT_EQ(guest_symbol_lookup(kJniNames[2]), 0u) << refused;
    // No new block is mapped after a failed load, so unlike above there is no allowance for the
    // address being reused.
    EXPECT_FALSE(mapped(old_base, old_size)) << refused;
  }
  guest_image_release();
}

// Releasing unmaps only what the loader mapped: an image a test installed is left alone.
TEST(LoaderTest, ReleaseLeavesAnImageTheLoaderDidNotMap) {
  REQUIRE_FIXTURE();
  testing::internal::CaptureStderr();
  ASSERT_EQ(guest_load_elf(game_fixture_path()), 0);
  testing::internal::GetCapturedStderr();
  // Saved because the synthetic image takes over guest_image, while the loaded block has to be
  // checked after that.
  uint8_t* loaded = guest_image.base;
  const uint64_t loaded_size = guest_image.size;
  {
    SyntheticImage image(0x10000);
    // guest_image no longer describes the loaded block at this point, so the loader has to go by
    // its own record of what it mapped.
    guest_image_release();  // the loaded block goes; the installed image stays
    EXPECT_EQ(guest_image_base(), image.base());
    EXPECT_FALSE(mapped(loaded, loaded_size));
    image.write<uint64_t>(0x100, 42);  // still writable
    EXPECT_EQ(image_u64(0x100), 42u);
  }
  guest_image = GuestImage{};  // what the synthetic image put back was the released one
}

TEST(LoaderTest, ReportsAFileThatCannotBeRead) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(guest_load_elf("/nonexistent/libgamecore.so"), -1);
  // A folder exists but can't be read as a file; it must end in the same line as a missing path,
  // not in an ELF complaint.
  EXPECT_EQ(guest_load_elf("/"), -1);  // a folder
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "cannot read /nonexistent/libgamecore.so\ncannot read /\n");
  EXPECT_EQ(guest_image.base, nullptr);
}

}  // namespace

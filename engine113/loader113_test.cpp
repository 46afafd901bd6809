// The loader on the stand-in for the 1.1.3 game library
// (tests/fixtures/gamecore113): a real ARM shared library built by the GNU
// tools, its variants and its corrupt copies; what they hold is read from
// the files by the fixture's builder (gamecore113_fixture.h).
#include "engine113/loader113.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine113/game113.h"
#include "engine113/guest_memory.h"
#include "engine113/jit.h"
#include "engine113/libc113.h"
#include "engine113/testdata/guest_fixture.h"
#ifdef TRX113_GAMECORE
#include "gamecore113_fixture.h"
#endif

namespace {

#if defined(TRX113_GAMECORE) && TRX_TEST_HOOKS

using ::testing::HasSubstr;
using ::testing::Not;
namespace lib = gamecore113::main_library;

constexpr uint32_t kBase = kGuestLibraryBase;
const std::string kJni = "Java_com_orvane_android_1googleplay_tsl_1gp_MainActivity_";

std::string hex(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "%#x", v);
  return text;
}

uint32_t word_at(uint32_t address) { return guest_load_113<uint32_t>(address, "test"); }

std::string string_at(uint32_t address) {
  return std::string(static_cast<const char*>(guest_span_113(address, 1, "test")), guest_strlen_113(address, "test"));
}

std::vector<uint8_t> file_bytes(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint32_t export_value(const char* name) {
  for (const gamecore113::Export& e : lib::kExports)
    if (std::strcmp(e.name, name) == 0) return e.value;
  ADD_FAILURE() << "the fixture exports no " << name;
  return 0;
}

struct Loaded {
  int result;
  std::string log;
};

Loaded load(const char* path) {
  ::testing::internal::CaptureStderr();
  const int result = guest_load_elf_113(path);
  return {result, ::testing::internal::GetCapturedStderr()};
}

// Whether every byte of the main library's segments is zero in guest memory.
bool library_range_zero() {
  for (const gamecore113::Load& l : lib::kLoads) {
    const auto* p = static_cast<const uint8_t*>(guest_span_113(kBase + l.vaddr, l.memsz, "test"));
    for (uint32_t i = 0; i < l.memsz; ++i)
      if (p[i] != 0) return false;
  }
  return true;
}

class Library113 : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(guest_memory_init(), 0);
    guest_library_test_reset_113();
  }
  void TearDown() override { guest_library_test_reset_113(); }

  void load_ok(const char* path) {
    const Loaded r = load(path);
    ASSERT_EQ(r.result, 0) << r.log;
    log_ = r.log;
  }
  uint32_t symbol(const std::string& name) {
    const uint32_t address = guest_library_symbol(name.c_str());
    EXPECT_NE(address, 0u) << name;
    return address;
  }
  uint64_t call(uint32_t address, std::initializer_list<uint32_t> args) {
    return guest_call_113(guest_fixture::context(), address, args);
  }
  uint64_t call(const std::string& name, std::initializer_list<uint32_t> args) { return call(symbol(name), args); }
  // The fixture's call log: the n-th record {id, argc, args...}, and the count.
  std::vector<uint32_t> recorded(uint32_t n) {
    const uint32_t at = symbol("fixture_calls") + n * gamecore113::kCallRecordBytes;
    std::vector<uint32_t> record = {word_at(at), word_at(at + 4)};
    for (uint32_t i = 0; i < record[1] && i < gamecore113::kCallArgs; ++i) record.push_back(word_at(at + 8 + 4 * i));
    return record;
  }
  uint32_t calls() { return word_at(symbol("fixture_call_count")); }

  std::string log_;
};
using Library113DeathTest = Library113;

TEST_F(Library113, LoadsEverySegmentAndLogsIt) {
  // Whatever lay where the zero-filled parts go is cleared.
  for (const gamecore113::Load& l : lib::kLoads)
    std::memset(guest_span_113(kBase + l.vaddr + l.filesz, l.memsz - l.filesz, "test"), 0xAB, l.memsz - l.filesz);
  setenv("TRX_LOG_LOADER", "1", 1);
  load_ok(lib::kPath);
  unsetenv("TRX_LOG_LOADER");
  for (const gamecore113::Load& l : lib::kLoads)
    EXPECT_THAT(log_, HasSubstr("LOAD " + hex(l.vaddr) + ".." + hex(l.vaddr + l.memsz) + " (file " + hex(l.filesz) +
                                " bytes)\n"));
  EXPECT_THAT(log_,
              HasSubstr("relocated: REL " + std::to_string(lib::kRelCount) + ", PLT " + std::to_string(lib::kPltCount) +
                        " entries; " + std::to_string(lib::kSymbolCount) + " symbols\n"));
  EXPECT_THAT(log_, Not(HasSubstr("DT_INIT/FINI")));

  // Each segment holds its file bytes (the relocated words aside), then zeros.
  const std::vector<uint8_t> file = file_bytes(lib::kPath);
  ASSERT_FALSE(file.empty());
  for (const gamecore113::Load& l : lib::kLoads) {
    SCOPED_TRACE(hex(l.vaddr));
    const auto* guest = static_cast<const uint8_t*>(guest_span_113(kBase + l.vaddr, l.memsz, "test"));
    uint32_t differing = 0;
    for (uint32_t at = 0; at < l.memsz; ++at) {
      bool relocated = false;
      for (const gamecore113::Reloc& r : lib::kRelocs)
        relocated = relocated || (l.vaddr + at >= r.offset && l.vaddr + at < r.offset + 4);
      const uint8_t expected = at < l.filesz ? file[l.offset + at] : 0;
      if (!relocated && guest[at] != expected) ++differing;
    }
    EXPECT_EQ(differing, 0u);
  }

  // One library per process: a second load is refused, the first stays.
  const Loaded again = load(lib::kPath);
  EXPECT_EQ(again.result, -1);
  EXPECT_EQ(again.log, std::string(lib::kPath) + ": a library is already loaded\n");
  EXPECT_EQ(guest_library_symbol("fixture_calls"), kBase + export_value("fixture_calls"));
}

// Every relocation's word, against what the builder read from the file:
// RELATIVE adds the base, ABS32 adds the bound value to the word's addend,
// GLOB_DAT and JUMP_SLOT take the bound value.
TEST_F(Library113, EveryRelocationWritesItsWord) {
  load_ok(lib::kPath);
  for (const gamecore113::Reloc& r : lib::kRelocs) {
    SCOPED_TRACE(std::string(r.symbol) + " at " + hex(r.offset));
    const uint32_t word = word_at(kBase + r.offset);
    uint32_t bound = 0;
    if (r.symbol[0] == '\0') {
      bound = 0;
    } else if (guest_library_symbol(r.symbol) != 0) {
      bound = guest_library_symbol(r.symbol);  // defined here
    } else if (const char* stub = jit_stub_name(r.type == 2 ? word - r.file_word : word)) {
      EXPECT_STREQ(stub, r.symbol);  // an imported function
      bound = r.type == 2 ? word - r.file_word : word;
    } else {
      bound = libc_host_data(r.symbol);  // an imported object
    }
    switch (r.type) {
      case 23:
        EXPECT_EQ(word, r.file_word + kBase);
        break;
      case 2:
        EXPECT_EQ(word, r.file_word + bound);
        break;
      case 21:
      case 22:
        EXPECT_EQ(word, bound);
        break;
      default:
        ADD_FAILURE() << "type " << r.type;
    }
  }
}

TEST_F(Library113, ImportsBindByTheirKindAndName) {
  load_ok(lib::kPath);
  auto reloc_word = [](uint32_t type, const char* symbol) {
    for (const gamecore113::Reloc& r : lib::kRelocs)
      if (r.type == type && std::strcmp(r.symbol, symbol) == 0) return word_at(kBase + r.offset);
    ADD_FAILURE() << "no relocation of type " << type << " to " << symbol;
    return 0u;
  };

  // ABS32 with its addend: standard output's record inside the 252-byte,
  // 8-aligned __sF block; GLOB_DAT reaches the same block from code.
  const uint32_t stdio = libc_host_data("__sF");
  ASSERT_NE(stdio, 0u);
  EXPECT_EQ(stdio % 8, 0u);
  EXPECT_EQ(reloc_word(2, "__sF"), stdio + 84);
  EXPECT_EQ(reloc_word(2, "SL_IID_ENGINE"), libc_host_data("SL_IID_ENGINE"));
  EXPECT_EQ(static_cast<uint32_t>(call("fixture_stdout_from_code", {})), stdio + 84);
  EXPECT_EQ(static_cast<uint32_t>(call("fixture_stack_guard", {})), kStackGuard113);
  // RELATIVE: the pointer reaches the library's own word (7).
  EXPECT_EQ(word_at(word_at(symbol("fixture_local_address"))), 7u);

  // strlen: its GLOB_DAT and JUMP_SLOT share one stub at 0x0F000000 + 8n,
  // which runs the C library's shim.
  const uint32_t strlen_stub = reloc_word(22, "strlen");
  EXPECT_EQ(reloc_word(21, "strlen"), strlen_stub);
  EXPECT_EQ(static_cast<uint32_t>(call("fixture_strlen_address", {})), strlen_stub);
  EXPECT_GT(strlen_stub, kGuestStubBase);
  EXPECT_EQ((strlen_stub - kGuestStubBase) % 8, 0u);
  EXPECT_STREQ(jit_stub_name(strlen_stub), "strlen");
  EXPECT_EQ(static_cast<uint32_t>(call("fixture_strlen", {guest_strdup("tessera")})), 7u);
  // A maths import of libm.so binds to the C library's table as well.
  double two = 2.0, root;
  uint64_t bits;
  std::memcpy(&bits, &two, 8);
  bits = call("fixture_sqrt", {static_cast<uint32_t>(bits), static_cast<uint32_t>(bits >> 32)});
  std::memcpy(&root, &bits, 8);
  EXPECT_EQ(root, std::sqrt(2.0));

  // An object no one makes binds 0, with its line.
  EXPECT_THAT(log_, HasSubstr("no host data for fixture_missing_data\n"));
  EXPECT_EQ(static_cast<uint32_t>(call("fixture_missing_data_address", {})), 0u);
  // Functions without a shim still get a stub of their own name.
  EXPECT_THAT(log_, HasSubstr("no shim for import fixture_missing_func\n"));
  for (const char* name : {"fixture_missing_func", "glClear", "slCreateEngine"})
    EXPECT_STREQ(jit_stub_name(reloc_word(22, name)), name);

  // Bound once per symbol: asking again registers nothing.
  const uint32_t stubs = jit_stub_test_count();
  ::testing::internal::CaptureStderr();
  for (uint32_t i = 0; i <= lib::kSymbolCount; ++i) elf_resolve_symbol_113(i);
  const std::string again = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(jit_stub_test_count(), stubs);
  EXPECT_EQ(elf_resolve_symbol_113(0), 0u);
  EXPECT_EQ(elf_resolve_symbol_113(lib::kSymbolCount), 0u);
  // A binding of 0 is looked up again.
  EXPECT_THAT(again, HasSubstr("no host data for fixture_missing_data\n"));
  EXPECT_THAT(again, Not(HasSubstr("no shim")));
}

TEST_F(Library113DeathTest, AFunctionWithoutShimStopsWhenCalled) {
  load_ok(lib::kPath);
  EXPECT_DEATH(call("fixture_call_missing", {}), "FATAL: call to import fixture_missing_func: no shim\n");
}

// The initialisers {ctor, 0, -1, ctor2} run in order under the recompiler:
// the first (ARM) leaves a text made with malloc and sprintf, the second
// (Thumb) follows it.
TEST_F(Library113, InitialisersRunInArrayOrder) {
  load_ok(lib::kPath);
  setenv("TRX_LOG_LOADER", "1", 1);
  ::testing::internal::CaptureStderr();
  guest_run_init_array_113(guest_fixture::context());
  const std::string log = ::testing::internal::GetCapturedStderr();
  unsetenv("TRX_LOG_LOADER");
  EXPECT_EQ(log, "init_array[0] = " + hex(lib::kInitArray[0]) + "\ninit_array[3] = " + hex(lib::kInitArray[3]) + "\n");
  EXPECT_EQ(lib::kInitArray[0] & 1, 0u);
  EXPECT_EQ(lib::kInitArray[3] & 1, 1u);
  EXPECT_EQ(string_at(symbol("fixture_init_order")), "AB");
  const uint32_t text = word_at(symbol("fixture_ctor_text"));
  EXPECT_GE(text, kGuestHeapBase);
  EXPECT_EQ(string_at(text), "ctor 42 ok");
}

// Without TRX_LOG_LOADER a load and its initialisers log only what needs a
// reader: an initialiser that is not run and the imports without a shim.
TEST_F(Library113, WithoutTheSwitchTheLoaderIsQuiet) {
  unsetenv("TRX_LOG_LOADER");
  load_ok(gamecore113::dt_init_library::kPath);
  EXPECT_EQ(log_,
            "DT_INIT/FINI present (ignored)\nno host data for fixture_missing_data\nno shim for import "
            "fixture_missing_func\n");
  ::testing::internal::CaptureStderr();
  guest_run_init_array_113(guest_fixture::context());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(string_at(symbol("fixture_init_order")), "AB");  // they did run
}

TEST_F(Library113, DtInitIsLoggedAndNeverRun) {
  load_ok(gamecore113::dt_init_library::kPath);
  EXPECT_THAT(log_, HasSubstr("DT_INIT/FINI present (ignored)\n"));
  ::testing::internal::CaptureStderr();
  guest_run_init_array_113(guest_fixture::context());
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(string_at(symbol("fixture_init_order")), "AB");
  EXPECT_EQ(word_at(kBase + gamecore113::dt_init_library::kDtInitRan), 0u);
}

// The first four executable segments are the code ranges; a fifth is loaded
// and runs, but is not one of them.
TEST_F(Library113, OnlyFourExecutableSegmentsAreCodeRanges) {
  namespace five = gamecore113::five_exec_library;
  load_ok(five::kPath);
  uint32_t seen = 0;
  for (const gamecore113::Load& l : five::kLoads) {
    SCOPED_TRACE(hex(l.vaddr));
    const uint32_t start = kBase + l.vaddr, last = start + l.memsz - 1;
    if ((l.flags & 1) == 0) {
      EXPECT_FALSE(guest_library_code_contains(start));
      continue;
    }
    ++seen;
    EXPECT_EQ(guest_library_code_contains(start), seen <= 4);
    EXPECT_EQ(guest_library_code_contains(last), seen <= 4);
    EXPECT_FALSE(guest_library_code_contains(last + 1));
    EXPECT_TRUE(jit_code_readable(start));
  }
  EXPECT_EQ(seen, 5u);
  // fixture_extra3, in the fifth segment, runs.
  EXPECT_FALSE(guest_library_code_contains((five::kExtra3 & ~1u) + kBase));
  EXPECT_EQ(static_cast<uint32_t>(call(kBase + five::kExtra3, {41})), 44u);
}

TEST_F(Library113, LookupsFindDefinedSymbolsOnly) {
  EXPECT_EQ(guest_library_symbol("fixture_calls"), 0u);  // nothing loaded
  EXPECT_FALSE(guest_library_code_contains(kBase));
  load_ok(lib::kPath);
  struct Case {
    std::string name;
    uint32_t expected;
  };
  const Case cases[] = {
      {kJni + "init", kBase + export_value((kJni + "init").c_str())},
      {"fixture_strlen", kBase + export_value("fixture_strlen")},
      {"fixture_calls", kBase + export_value("fixture_calls")},
      {"strlen", 0},             // only an undefined entry
      {"BattleClass_Setup", 0},  // not exported
      {"fixture_call", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(guest_library_symbol(c.name.c_str()), c.expected) << c.name;
  EXPECT_EQ(guest_library_symbol("fixture_strlen") & 1, 0u);  // ARM
  // The six entry points are Thumb code; each records its call. init starts
  // the stand-in's counting guest thread, which would outlive the library
  // and run into the next test's: the calls run in a child process, which
  // ends with 0 when every check held (a failed check is printed there).
  const auto entry_calls = [&] {
    const char* entries[] = {"sizeChange", "init", "render", "touch", "pause", "resume"};
    for (uint32_t i = 0; i < 6; ++i) {
      SCOPED_TRACE(entries[i]);
      const uint32_t address = symbol(kJni + entries[i]);
      EXPECT_EQ(address & 1, 1u);
      EXPECT_TRUE(guest_library_code_contains(address & ~1u));
      call(address, {0x0F100010, 0x0F100020, 5, 6, 7, 8});
      const std::vector<uint32_t> record = recorded(i);
      ASSERT_GE(record.size(), 2u);  // returns: the child fails
      EXPECT_EQ(record[0], i + 1);
      const std::vector<uint32_t> args = {0x0F100010, 0x0F100020, 5, 6, 7, 8};
      EXPECT_EQ(std::vector<uint32_t>(record.begin() + 2, record.end()),
                std::vector<uint32_t>(args.begin(), args.begin() + record[1]));
    }
    std::fflush(stdout);
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  };
  EXPECT_EXIT(entry_calls(), ::testing::ExitedWithCode(0), "");
}

TEST_F(Library113, Sha256IsTheFilesDigest) {
  EXPECT_STREQ(guest_library_sha256(), "");
  load_ok(lib::kPath);
  EXPECT_STREQ(guest_library_sha256(), lib::kSha256);  // Python's hashlib
  EXPECT_STREQ(guest_library_sha256(), lib::kSha256);
}

// The data words the host reads lie where the engine's constants say, and
// the game functions it calls by address are Thumb entries in the code
// ranges that take their arguments as the game's do.
TEST_F(Library113, GameWordsAndFunctionsLieAtTheLibrarysAddresses) {
  load_ok(lib::kPath);
  const uint32_t words[] = {kGame113AppObjectWord, kGame113PartyCountWord, kGame113MinimapRightWord,
                            kGame113MenuRowsWord};
  for (uint32_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(hex(words[i]));
    EXPECT_EQ(lib::kPlacedData[i].address, words[i]);
    EXPECT_EQ(static_cast<uint32_t>(call("fixture_data_word", {i})), 0u);
    guest_store_113<uint32_t>(words[i], 0xA5000000u + i, "test");
    EXPECT_EQ(static_cast<uint32_t>(call("fixture_data_word", {i})), 0xA5000000u + i);
  }
  // Whole functions the handlers replace also answer a value of their own.
  const auto check = [&](const gamecore113::Placed& p, bool whole) {
    SCOPED_TRACE(p.name);
    EXPECT_TRUE(guest_library_code_contains(p.address & ~1u));
    const uint32_t n = calls();
    uint32_t args[gamecore113::kCallArgs];
    for (uint32_t i = 0; i < gamecore113::kCallArgs; ++i) args[i] = 0x100 * p.id + i;
    const auto result = static_cast<uint32_t>(guest_call_113(guest_fixture::context(), p.address, p.argc, args));
    ASSERT_EQ(calls(), n + 1);
    std::vector<uint32_t> expected = {p.id, p.argc};
    expected.insert(expected.end(), args, args + p.argc);
    EXPECT_EQ(recorded(n), expected);
    EXPECT_EQ(result == lib::kWholeResult + p.id, whole) << result;
  };
  for (const gamecore113::Placed& p : lib::kPlacedCode) check(p, false);
  for (const gamecore113::Placed& p : lib::kPlacedWhole) check(p, true);
}

// Every corrupt copy is refused with its line before anything is written:
// no segment byte, no stub, no code range.
TEST_F(Library113, MalformedFilesAreRefusedBeforeAnythingIsWritten) {
  const uint32_t stubs = jit_stub_test_count();
  const uint32_t return_stub = word_at(kGuestStubBase);
  std::vector<gamecore113::Corrupt> cases(std::begin(gamecore113::kCorrupt), std::end(gamecore113::kCorrupt));
  cases.push_back({gamecore113::kNoSectionsPath, "no dynsym/dynamic"});
  for (const gamecore113::Corrupt& c : cases) {
    SCOPED_TRACE(c.file);
    const Loaded r = load(c.file);
    EXPECT_EQ(r.result, -1);
    EXPECT_EQ(r.log, std::string(c.file) + ": " + c.message + "\n");
    EXPECT_TRUE(library_range_zero());
    EXPECT_EQ(jit_stub_test_count(), stubs);
    EXPECT_EQ(word_at(kGuestStubBase), return_stub);
    EXPECT_FALSE(jit_code_readable(kBase));
    EXPECT_EQ(guest_library_symbol("fixture_calls"), 0u);
    EXPECT_STREQ(guest_library_sha256(), "");
  }
  // The library itself still loads after them.
  load_ok(lib::kPath);
}

TEST_F(Library113, WhatIsNoLibraryFileIsRefused) {
  char dir[] = "/tmp/trx_loader113_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string folder = dir, missing = folder + "/missing.so", fifo = folder + "/fifo.so",
                    large = folder + "/large.so";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  {
    std::ofstream out(large, std::ios::binary);
    out.write(
        "\x7f"
        "ELF",
        4);
  }
  ASSERT_EQ(truncate(large.c_str(), kGuestLibraryMaxFile113 + 1), 0);
  const struct {
    std::string path, line;
  } cases[] = {
      {missing, "cannot open " + missing + "\n"},
      {folder, folder + ": not a regular file\n"},
      {fifo, fifo + ": not a regular file\n"},  // and no wait for a writer
      {large, large + ": larger than 256 MiB (268435457 bytes)\n"},
  };
  for (const auto& c : cases) {
    const Loaded r = load(c.path.c_str());
    EXPECT_EQ(r.result, -1) << c.path;
    EXPECT_EQ(r.log, c.line);
  }
  unlink(large.c_str());
  unlink(fifo.c_str());
  rmdir(dir);
}

// The table interface checks what it is given as the load does.
TEST_F(Library113, ARelocationTableOutsideTheFileIsNotApplied) {
  load_ok(lib::kPath);
  const uint32_t size = static_cast<uint32_t>(file_bytes(lib::kPath).size());
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(elf_apply_relocs_113(size - 4, 8, "extra"), -1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            std::string(lib::kPath) + ": malformed ELF: extra table outside the file\n");
  EXPECT_EQ(elf_apply_relocs_113(0, 0, "extra"), 0);
}

TEST_F(Library113DeathTest, AnUnsupportedRelocationTypeStops) {
  namespace tls = gamecore113::tls_library;
  EXPECT_DEATH(guest_load_elf_113(tls::kPath), "FATAL: relocation type " + std::to_string(tls::kUnsupportedType) +
                                                   " at " + hex(tls::kUnsupportedOffset) + "\n");
}

#endif

}  // namespace

#include "runtime/enh_hook_game.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "enhance/tweak_rules.h"
#include "host/save_checks.h"
#include "runtime/guest.h"
#include "runtime/guest_hooks.h"
#include "runtime/jni.h"
#include "support/synthetic_image.h"
#include "support/test_files.h"

namespace {

namespace fs = std::filesystem;

// ---- Fakes of the layers above and of the game's functions ---------------------

struct Fakes {
  bool pack_on = false;
  // False makes the translator return null while the pack still counts as on, the case in which
  // the game must keep its own block.
  bool pack_translates = true;
  struct Translate {
    uint64_t block;
    uint64_t limit;
    int a, b, c;
  };
  std::vector<Translate> translations;
  std::vector<uint64_t> rule_sites;
  struct Checked {
    std::string name, path;
    uint64_t data;
    int size;
  };
  std::vector<Checked> checked;
  // The game's functions.
  int message_runs = 0;
  uint64_t message_x1 = 0;
  uint32_t message_w2 = 0;
  int save_loads = 0;
  std::vector<uint8_t> save_bytes;
};
Fakes f;

bool fake_pack_active() { return f.pack_on; }
// The three ints arrive in the hook's order w4, w5, w3. The copy comes from malloc because the
// hook releases it with free, and its number tells one load's block from the next: the second call
// gives "translated 2".
char* fake_translate(const char* block, uint64_t limit, int a, int b, int c, int* out_size) {
  f.translations.push_back({guest_addr(block), limit, a, b, c});
  if (!f.pack_translates) return nullptr;
  char* copy = static_cast<char*>(std::malloc(32));
  std::snprintf(copy, 32, "translated %zu", f.translations.size());
  *out_size = static_cast<int>(std::strlen(copy));
  return copy;
}
// The result varies with the site and is never 0, so it cannot be mistaken for the answer for an
// unclaimed site: 0x38a760 gives 0x60 | 1 = 0x61.
int fake_rules_hook(GuestContext*, uint64_t site) {
  f.rule_sites.push_back(site);
  return static_cast<int>(site & 0xff) | 1;
}
void fake_check_slots(const char* name, const char* path, uint8_t* data, int size) {
  f.checked.push_back({name, path, guest_addr(data), size});
}

// The message data's file ends 64 bytes after its start.
uint64_t g_data_start = 0;
// The 0 for other data means no known end and sends the hook to probing readable memory.
uint64_t fake_data_end(uint64_t data) { return data == g_data_start ? data + 64 : 0; }

// The rule site lookup and the save read check are the real ones, so the tests cover the actual
// site list and the actual error exits.
const EnhHookGameSeams kSeams{fake_pack_active, fake_translate,   tweak_is_rules_site, fake_rules_hook,
                              save_read_check,  fake_check_slots, fake_data_end};

// GameClass::LoadMessageData_UTF8 and loadSaveFile with their entry sites.
void fake_load_message_data(GuestContext* ctx, uint64_t) {
  HOOK_ENTRY(ctx, enh_hook_game, kSiteLoadMessageData);
  ++f.message_runs;
  f.message_x1 = ctx->x[1];
  f.message_w2 = guest_uint(ctx, 2);
}
// Entered twice per checked load: the outer entry's hook calls back in through the dispatch map,
// the inner entry does the load, and the hook's result 1 then makes the outer one leave at
// HOOK_ENTRY. That is why save_loads rises by one, not two.
void fake_load_save_file(GuestContext* ctx, uint64_t) {
  HOOK_ENTRY(ctx, enh_hook_game, kSiteLoadSaveFile);
  ++f.save_loads;
  const std::string path = std::string(java_files_path()) + "/" + guest_ptr<const char>(guest_pointer(ctx, 0));
  const std::string bytes = read_file(path);
  // The bytes are kept in the record so that the pointer returned in x0 is still valid when the
  // slot check and the test look at it.
  f.save_bytes.assign(bytes.begin(), bytes.end());
  guest_return_pointer(ctx, guest_addr(f.save_bytes.data()));
  ctx->x[1] = f.save_bytes.size();
  ctx->x[30] = 0xbad0;  // as the function's own calls may leave it
}

const GuestFunctionEntry kGameFunctions[] = {{kSiteLoadSaveFile, fake_load_save_file},
                                             {kSiteLoadMessageData, fake_load_message_data}};

class EnhHookGameTest : public testing::Test {
 protected:
  void SetUp() override {
    f = Fakes{};
    guest_hooks_reset_for_tests();
    enh_hook_game_seams_set(&kSeams);
    const GuestDispatchMaps maps{kGameFunctions, std::size(kGameFunctions), nullptr, 0};
    guest_set_dispatch_maps(&maps);
    ctx_ = guest_context_new();
    // mkdtemp writes the final name over the X characters, so this has to be a writable array.
    char pattern[] = "/tmp/trx-hooks-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    java_paths_set(dir_.c_str(), "", "");
  }
  void TearDown() override {
    enh_hook_game_reset_for_tests();
    enh_hook_game_seams_set(nullptr);
    guest_set_dispatch_maps(nullptr);
    java_paths_set("", "", "");
    fs::remove_all(dir_);
    guest_context_free(ctx_);
  }

  void load_messages(uint64_t data, int32_t offset) {
    ctx_->x[0] = 0x9000;
    ctx_->x[1] = data;
    // Only w2 carries the offset; the upper half is filled with ones to show that the hook ignores
    // it. An offset of -1 must still be read as -1, and 8 as 8.
    ctx_->x[2] = 0xffffffff00000000ull | static_cast<uint32_t>(offset);
    ctx_->x[3] = 33;
    ctx_->x[4] = 44;
    ctx_->x[5] = 55;
    fake_load_message_data(ctx_, 0);
  }

  SyntheticImage image_;
  GuestContext* ctx_ = nullptr;
  std::string dir_;
};

TEST_F(EnhHookGameTest, WithThePackOffTheMessagesLoadUnchanged) {
  char data[64] = "messages";
  load_messages(guest_addr(data), 8);
  EXPECT_EQ(f.message_runs, 1);
  EXPECT_EQ(f.message_x1, guest_addr(data));
  EXPECT_EQ(f.message_w2, 8u);
  EXPECT_TRUE(f.translations.empty());
}

TEST_F(EnhHookGameTest, WithThePackOnTheGameReadsTheTranslatedBlock) {
  f.pack_on = true;
  char data[64] = "messages";
  g_data_start = guest_addr(data);
  // The block starts at offset 8 of 64 known bytes, which leaves 64 - 8 = 56 for the translator.
  load_messages(guest_addr(data), 8);
  ASSERT_EQ(f.translations.size(), 1u);
  EXPECT_EQ(f.translations[0].block, guest_addr(data) + 8);
  EXPECT_EQ(f.translations[0].limit, 56u) << "to the end of its file";
  EXPECT_EQ(f.translations[0].a, 44);  // w4
  EXPECT_EQ(f.translations[0].b, 55);  // w5
  EXPECT_EQ(f.translations[0].c, 33);  // w3
  EXPECT_EQ(f.message_runs, 1);        // the game function runs, on the new block
  // x1 now points at the block itself, so the offset in w2 has to become 0 or the game would read
  // past the start of the translation.
  EXPECT_EQ(f.message_x1, guest_addr(enh_hook_game_kept_block()));
  EXPECT_STREQ(enh_hook_game_kept_block(), "translated 1");
  EXPECT_EQ(f.message_w2, 0u);
  EXPECT_EQ(ctx_->x[2], 0u);  // a w write: the upper half too

  // The next load frees the previous block and keeps its own.
  load_messages(guest_addr(data), 0);
  EXPECT_STREQ(enh_hook_game_kept_block(), "translated 2");
  // No data, or no translation: the game's own block, nothing kept.
  load_messages(0, 4);
  // Null data returns before the translator is asked, so the count stays at 2; the earlier block
  // was already freed on entry to the hook.
  EXPECT_EQ(f.translations.size(), 2u);
  EXPECT_EQ(enh_hook_game_kept_block(), nullptr);
  f.pack_translates = false;
  // Here the translator is asked and declines, so neither register may change.
  load_messages(guest_addr(data), 4);
  EXPECT_EQ(f.message_x1, guest_addr(data));
  EXPECT_EQ(f.message_w2, 4u);
  EXPECT_EQ(enh_hook_game_kept_block(), nullptr);
}

// The block is read only inside the message data's file: an offset outside
// it leaves nothing to read. Without a known file, only as far as memory is
// readable, and never more than 64 MiB.
TEST_F(EnhHookGameTest, TheBlocksLimitIsItsFilesEndOrTheReadableMemory) {
  f.pack_on = true;
  f.pack_translates = false;
  char data[64] = "messages";
  g_data_start = guest_addr(data);
  // Offset 64 is exactly the end and leaves 64 - 64 = 0 bytes. Offset 65 lies past the end and -1
  // before the start; both are refused with a limit of 0.
  load_messages(guest_addr(data), 64);
  load_messages(guest_addr(data), 65);
  load_messages(guest_addr(data), -1);

  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  void* mapped = mmap(nullptr, 3 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(mapped, MAP_FAILED);
  // With the third page unreadable, exactly two pages can be read from the start. The fake knows
  // no end for this mapping, so the limit comes from the probes.
  ASSERT_EQ(mprotect(static_cast<char*>(mapped) + 2 * page, page, PROT_NONE), 0);
  const uint64_t start = guest_addr(mapped);
  // These cover an aligned and an unaligned start, a block that crosses into the second page, the
  // last readable byte and the first unreadable one. With 4,096-byte pages the limits are 8192,
  // 8191, 4106, 1 and 0.
  const int32_t offsets[] = {0, 1, static_cast<int32_t>(page) - 10, 2 * static_cast<int32_t>(page) - 1,
                             2 * static_cast<int32_t>(page)};
  for (int32_t offset : offsets) load_messages(start, offset);
  munmap(mapped, 3 * page);
  // The mapping is two pages larger than the cap, so the cap and not the end of memory has to stop
  // the probing.
  const size_t large = kMessageBlockLimit + 2 * page;
  void* zeros = mmap(nullptr, large, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(zeros, MAP_FAILED);
  load_messages(guest_addr(zeros), 0);
  munmap(zeros, large);

  std::vector<uint64_t> limits;
  for (const Fakes::Translate& t : f.translations) limits.push_back(t.limit);
  // The limits are compared in call order, beginning with the three offsets that leave nothing to
  // read.
  std::vector<uint64_t> expected = {0, 0, 0};
  for (int32_t offset : offsets) expected.push_back(2 * page - static_cast<uint64_t>(offset));
  expected.push_back(kMessageBlockLimit);
  EXPECT_EQ(limits, expected);
}

TEST_F(EnhHookGameTest, RuleSitesGoToTheRuleTweaksAndTheirResultIsTheEntryResult) {
  const uint64_t kRuleSites[] = {0x389d34, 0x38a760, 0x399ac8, 0x39c4f8, 0x39c950, 0x39c9ac,
                                 0x39ca08, 0x39f1fc, 0x39fd44, 0x3a1314, 0x3a2904, 0x3ab008,
                                 0x3b780c, 0x3ba3f0, 0x3bb03c, 0x3cf588, 0x3d292c};
  for (uint64_t site : kRuleSites) EXPECT_EQ(enh_hook_game(ctx_, site), static_cast<int>(site & 0xff) | 1) << site;
  EXPECT_EQ(f.rule_sites, std::vector<uint64_t>(std::begin(kRuleSites), std::end(kRuleSites)));
  // Another site is not theirs.
  EXPECT_EQ(enh_hook_game(ctx_, 0x3b7810), 0);
  // 0x3b7810 is four bytes past the rule site 0x3b780c, so a site must match exactly to reach the
  // rules hook.
  EXPECT_EQ(f.rule_sites.size(), std::size(kRuleSites));
}

TEST_F(EnhHookGameTest, TheCheckedSaveLoadRunsTheGamesLoadOnceAndReturnsItsResult) {
  write_file(fs::path(dir_) / "save.bin", std::string(260000, 's'));
  static char name[] = "save.bin";
  ctx_->x[0] = guest_addr(name);
  ctx_->x[30] = 0x4444;
  fake_load_save_file(ctx_, 0);
  EXPECT_EQ(f.save_loads, 1);
  EXPECT_EQ(ctx_->x[0], guest_addr(f.save_bytes.data()));
  EXPECT_EQ(ctx_->x[1], 260000u);
  EXPECT_EQ(ctx_->x[30], 0x4444u);  // kept across the game's own call
  ASSERT_EQ(f.checked.size(), 1u);
  // The load has replaced x0 by the time of the slot check, so the right name here shows that the
  // hook copied it beforehand.
  EXPECT_EQ(f.checked[0].name, "save.bin");
  EXPECT_EQ(f.checked[0].path, dir_ + "/save.bin");
  // Data and size are taken from x0 and x1 after the game's load, not from what the caller passed
  // in.
  EXPECT_EQ(f.checked[0].data, guest_addr(f.save_bytes.data()));
  EXPECT_EQ(f.checked[0].size, 260000);

  // The next load is checked again: the re-entry flag is down.
  write_file(fs::path(dir_) / "save.bin", std::string(1000, 't'));
  ctx_->x[0] = guest_addr(name);
  fake_load_save_file(ctx_, 0);
  EXPECT_EQ(f.save_loads, 2);
  ASSERT_EQ(f.checked.size(), 2u);
  EXPECT_EQ(f.checked[1].size, 1000);
}

// The game's load throws an int (a file that went away between the check and
// the load): the throw reaches the game's caller, and the next load is
// checked again.
void throwing_load_save_file(GuestContext* ctx, uint64_t) {
  // For the outer entry the exception comes out of this line, from the hook's nested call, so only
  // the inner entry reaches the counter.
  HOOK_ENTRY(ctx, enh_hook_game, kSiteLoadSaveFile);
  ++f.save_loads;
  throw 1;
}

int g_read_checks = 0;
// The real check would end the process here, because this test creates no save file.
void counting_read_check(const char*) { ++g_read_checks; }

TEST_F(EnhHookGameTest, AThrowOfTheGamesLoadPassesAndTheNextLoadIsCheckedAgain) {
  const EnhHookGameSeams seams{fake_pack_active, fake_translate,      tweak_is_rules_site,
                               fake_rules_hook,  counting_read_check, fake_check_slots,
                               nullptr};
  enh_hook_game_seams_set(&seams);
  // The map has to name the throwing function as well, since the hook reaches the game's load
  // through it.
  const GuestFunctionEntry throwing[] = {{kSiteLoadSaveFile, throwing_load_save_file}};
  const GuestDispatchMaps maps{throwing, 1, nullptr, 0};
  guest_set_dispatch_maps(&maps);
  static char name[] = "save.bin";
  g_read_checks = 0;
  for (int attempt = 1; attempt <= 2; ++attempt) {
    ctx_->x[0] = guest_addr(name);
    ctx_->x[30] = 0x4444;
    EXPECT_THROW(throwing_load_save_file(ctx_, 0), int);
    EXPECT_EQ(f.save_loads, attempt);
    EXPECT_EQ(g_read_checks, attempt);  // through the check each time, not straight to the game's load
    // Unwinding runs the destructor of the hook's guard, which restores x30 and lowers the
    // re-entry flag.
    EXPECT_EQ(ctx_->x[30], 0x4444u);
  }
  // The slot check follows the game's load, so a throw skips it.
  EXPECT_TRUE(f.checked.empty());
}

// Tests that end the process run it in a child (gtest's death tests).
using EnhHookGameDeathTest = EnhHookGameTest;

TEST_F(EnhHookGameDeathTest, ASaveThatCannotBeReadEndsTheProgramBeforeTheGameSeesIt) {
  // In this style the child starts the test binary again and runs SetUp itself, so its temporary
  // folder has another name; the patterns below therefore match the folder with a wildcard.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  static char name[] = "save.bin";
  ctx_->x[0] = guest_addr(name);
  EXPECT_EXIT(fake_load_save_file(ctx_, 0), testing::ExitedWithCode(1),
              "ERROR: Error: Error Code 1\n\n.*/save.bin could not be opened\\.");
  // A folder in its place opens but cannot be read.
  fs::create_directory(fs::path(dir_) / "save.bin");
  EXPECT_EXIT(fake_load_save_file(ctx_, 0), testing::ExitedWithCode(1),
              "ERROR: Error: Error Code 101\n\n.*/save.bin could not be read\\.");
}

TEST_F(EnhHookGameDeathTest, ASaveLoadWithoutTheChecksStops) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // With no seams the hook stops before it reads the name or calls the game's load, so no file is
  // needed.
  enh_hook_game_seams_set(nullptr);
  static char name[] = "save.bin";
  ctx_->x[0] = guest_addr(name);
  EXPECT_DEATH(fake_load_save_file(ctx_, 0), "loadSaveFile: the save checks are not installed");
}

}  // namespace

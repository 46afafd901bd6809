// The chip guard, the diagnostic hooks and the save-load hook on 1.1.3:
// handlers on Thumb code of the guest-code fixture, and the installers in
// child processes (hooks stay for the life of a process).
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "engine113/chip_hook113.h"
#include "engine113/guest_memory.h"
#include "engine113/hooks.h"
#include "engine113/jni113.h"
#include "engine113/save_hook113.h"
#include "engine113/script113.h"
#include "engine113/testdata/guest_fixture.h"
#include "engine113/threads113.h"
#include "engine113/trace_hooks113.h"
#include "host/save_checks.h"
#include "support/save_builder.h"

namespace {

using ::testing::HasSubstr;

// Drives the chip, random-number, trace and save-load handlers and compares what they leave in
// registers, guest memory and standard error with exact expected values. Handlers are either
// called directly with hand-set registers or reached through fixture code with a hook on it. The
// image and context are shared by the whole process, so tests measure depth and frame relative to
// the current values, and the trace state is reset before and after each test. Installer cases run
// inside EXPECT_EXIT, so that the hooks and environment variables they set end with the child.
class Diag113 : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!guest_fixture::kAvailable) GTEST_SKIP() << "no guest-code fixture (arm-linux-gnueabi-gcc, qemu-arm)";
    img_ = &guest_fixture::image();
    ctx_ = guest_fixture::context();
    trace_hooks_reset_for_tests_113();
  }
  void TearDown() override { trace_hooks_reset_for_tests_113(); }
  const guest_fixture::Image* img_ = nullptr;
  GuestContext113* ctx_ = nullptr;
};
using Diag113DeathTest = Diag113;

// ---- Chip loader ------------------------------------------------------------------

struct ChipSeen {
  bool loading;
  uint32_t depth;
};
// At namespace scope because the stub takes a plain function pointer, which can't carry a test's
// own state.
std::vector<ChipSeen> g_chip_seen;
void chip_probe(GuestContext113* ctx) { g_chip_seen.push_back({enh_chip_loading_113(), ctx->depth}); }

TEST_F(Diag113, TheChipLoaderRunsNestedAndItsInnerCallDirectly) {
  // A static, so the hook and the stub are registered once per process even if the test is
  // repeated. The invalidation comes after the hook, so that code translated earlier does not go
  // on running without it.
  static const uint32_t stub = [this] {
    jit_hook_replace(img_->at("thumb_chip_nested"), enh_chip_hook_113, 0, "test chip");
    jit_invalidate(img_->code_start, img_->code_end - img_->code_start);
    return jit_stub_register(chip_probe, "chip probe");
  }();
  // The vector outlives the test, so a repeated run would otherwise count the calls of the run
  // before.
  g_chip_seen.clear();
  EXPECT_FALSE(enh_chip_loading_113());
  // The baseline for the two depth checks. The test's guest call adds one level and the hook's own
  // guest call a second, hence depth + 2. The second probe also reads depth + 2; another nested
  // guest call would have made it depth + 3.
  const uint32_t depth = ctx_->depth;
  guest_call_113(ctx_, img_->fn("thumb_chip_nested"), {stub, 1});
  ASSERT_EQ(g_chip_seen.size(), 2u);
  EXPECT_TRUE(g_chip_seen[0].loading);
  EXPECT_TRUE(g_chip_seen[1].loading);
  EXPECT_EQ(g_chip_seen[0].depth, depth + 2) << "the hook's own guest call";
  EXPECT_EQ(g_chip_seen[1].depth, depth + 2) << "the call from inside itself runs directly";
  EXPECT_FALSE(enh_chip_loading_113());
}

// ---- Random numbers ------------------------------------------------------------

uint32_t rand_call(GuestContext113* ctx, uint32_t n, int (*handler)(GuestContext113*, uint32_t, uint64_t),
                   int* result = nullptr) {
  // A marker no test expects back, so a handler that claims to have answered but left r0 alone is
  // noticed. The value put in r14 is the return address that the log line must show.
  ctx->r[0] = 0xAAAA;
  ctx->r[1] = n;
  ctx->r[14] = 0x10001235;
  const int r = handler(ctx, 0x100CA628, 0);
  if (result != nullptr) *result = r;
  return ctx->r[0];
}

TEST_F(Diag113, TheFixedGeneratorDrawsTheSameNumbersEachRun) {
  // A model of the generator, kept in step by hand. From state 1 the first step gives 1103527590,
  // whose upper half is 16838, so Rand(10) must be 8.
  uint32_t state = 1;
  auto next = [&](uint32_t n) {
    state = state * 1103515245u + 12345u;
    return ((state >> 16) & 0x7FFFu) % n;
  };
  int result = 0;
  EXPECT_EQ(rand_call(ctx_, 10, trace_rand_fixed_113, &result), 8u) << "16838 mod 10";
  EXPECT_EQ(result, kJitHookReturn);
  // r1 held 10 on entry, so a zero here was written by the handler.
  EXPECT_EQ(ctx_->r[1], 0u);
  // The first draw was checked against a literal; this moves the model past it so that both states
  // agree again.
  next(10);
  // Neither call has a matching next(), so a handler that advanced its state here would fail the
  // Rand(256) check below. Zero also needs its own answer, as a remainder by 0 is undefined.
  EXPECT_EQ(rand_call(ctx_, 1, trace_rand_fixed_113), 0u);
  EXPECT_EQ(rand_call(ctx_, 0, trace_rand_fixed_113), 0u);
  EXPECT_EQ(rand_call(ctx_, 256, trace_rand_fixed_113), next(256)) << "Rand(1) and Rand(0) kept the state";
  EXPECT_EQ(rand_call(ctx_, 7, trace_rand_fixed_113), next(7));

  // Set only after five calls, yet the line is numbered 1: the handler notices the variable late,
  // and its count leaves out the draws that were not logged.
  setenv("TRX_RAND_LOG", "1", 1);
  testing::internal::CaptureStderr();
  const uint32_t got = rand_call(ctx_, 100, trace_rand_fixed_113);
  const std::string log = testing::internal::GetCapturedStderr();
  unsetenv("TRX_RAND_LOG");
  EXPECT_EQ(log, "rand-fixed 1: Rand(100) -> " + std::to_string(got) + " frame " +
                     std::to_string(guest_frame_counter_113()) + " lr 10001235\n");
}

TEST_F(Diag113, ForceBackGivesTwo255sFromItsFrame) {
  // The option's state belongs to the process, so it is cleared here and again at the end.
  script_test_reset_113();
  // Relative to the current frame, because earlier tests may have advanced the counter. Two frames
  // ahead leaves room for the check before the frame.
  const uint64_t from = guest_frame_counter_113() + 2;
  ASSERT_TRUE(script_event_option("--force-back", std::to_string(from).c_str()));
  int result = 0;
  rand_call(ctx_, 256, trace_force_back_113, &result);
  EXPECT_EQ(result, kJitHookRunOriginal) << "before the frame";
  while (guest_frame_counter_113() < from) lockstep_frame_advance();
  // This call falls in the active frame but must not use up one of the two forced values, which
  // both still come below.
  rand_call(ctx_, 10, trace_force_back_113, &result);
  EXPECT_EQ(result, kJitHookRunOriginal) << "only Rand(256)";
  testing::internal::CaptureStderr();
  EXPECT_EQ(rand_call(ctx_, 256, trace_force_back_113, &result), 255u);
  EXPECT_EQ(result, kJitHookReturn);
  // The frame does not advance between the two forced calls, so they are counted by call and not
  // by frame.
  EXPECT_EQ(rand_call(ctx_, 256, trace_force_back_113, &result), 255u);
  rand_call(ctx_, 256, trace_force_back_113, &result);
  EXPECT_EQ(result, kJitHookRunOriginal) << "then the game's";
  const std::string f = std::to_string(guest_frame_counter_113());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "force-back: Rand(256) -> 255 (1 of 2) at frame " + f +
                                                        "\nforce-back: Rand(256) -> 255 (2 of 2) at frame " + f + "\n");
  script_test_reset_113();
}

TEST_F(Diag113, PositionsAreLoggedWhenTheyChange) {
  const uint32_t chara = guest_heap_calloc(1, 0x20);
  ctx_->r[1] = chara;
  testing::internal::CaptureStderr();
  // Three calls must give two lines: (3, 4) is printed once, its repeat is silent, and the change
  // to (3, 5) is printed again.
  for (int32_t y : {4, 4, 5}) {
    guest_store_113<int32_t>(chara + 0x0C, 3, "test");
    guest_store_113<int32_t>(chara + 0x10, y, "test");
    trace_position_113(ctx_, 0x100A5AB8, 0);
  }
  // Two calls in the same frame must print only one line.
  trace_battle_menu_113(ctx_, 0x1008BF90, 0);
  trace_battle_menu_113(ctx_, 0x1008BF90, 0);
  const std::string f = std::to_string(guest_frame_counter_113());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[pos] frame " + f + " player (3, 4)\n[pos] frame " + f +
                                                        " player (3, 5)\n[pos] frame " + f + " BattleMenuMain\n");
  guest_heap_free(chara);
}

// Each TRX113_HOOKS word registers its set: the names at the addresses, one
// child process per case.
TEST_F(Diag113DeathTest, EachHooksWordRegistersItsSet) {
  // A name of "?" is what an address without a hook reports. Those entries check that a word does
  // not install more than its set: "probe" leaves 0x1007CF4C free and "decide" leaves 0x1007451C
  // free.
  struct Case {
    const char* words;
    std::vector<std::pair<uint32_t, const char*>> names;
  } cases[] = {
      {"probe",
       {{0x100A0CD0, "FieldClass::SetMapChange"},
        {0x100A1E62, "FieldClass::SetMapChangeLoad"},
        {0x1007DE2C, "BattleClass::InitAppearEnemy"},
        {0x100A1EE6, "FieldClass::SetNextMode"},
        {0x100A1F64, "FieldClass::LoadMap"},
        {0x1009D4E8, "BattleClass::LoadFormation"},
        {0x100CA628, "GameClass::Rand"},
        {0x1007CF4C, "?"}}},
      {"pos", {{0x100A5AB8, "FieldClass::MoveCharaControl"}, {0x1008BF90, "BattleClass::BattleMenuMain"}}},
      {"saveprobe", {{0x1007CF4C, "loadSaveFile(probe)"}, {0x100A0CD0, "FieldClass::SetMapChange"}}},
      {"decide",
       {{0x100CA628, "GameClass::Rand(decide)"},
        {0x100750C8, "KelGraphics3D::GetStringWidth(decide)"},
        {0x1007451C, "?"}}},
      {"decidehot",
       {{0x1007451C, "KelGraphics3D::DrawImageEx(decide)"}, {0x100750C8, "KelGraphics3D::GetStringWidth(decide)"}}},
      {"hot", {{0x1007451C, "KelGraphics3D::DrawImageEx"}, {0x100750C8, "KelGraphics3D::GetStringWidth"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words);
    // The child clears TRX113_RAND_FIXED because the fixed generator would register Rand under
    // another name and fail the "probe" case. A wrong name exits with 1, which fails the expected
    // code 0.
    EXPECT_EXIT(
        {
          setenv("TRX113_HOOKS", c.words, 1);
          unsetenv("TRX113_RAND_FIXED");
          script_install_trace_hooks();
          for (const auto& [address, name] : c.names)
            if (std::strcmp(jit_hook_name(address), name) != 0) {
              // Standard error is unbuffered, so the line gets out although _Exit flushes no
              // streams.
              std::fprintf(stderr, "%#x: %s\n", address, jit_hook_name(address));
              std::_Exit(1);
            }
          std::_Exit(0);
        },
        testing::ExitedWithCode(0), "");
  }
}

TEST_F(Diag113DeathTest, TheFixedGeneratorIsAnnouncedAndSaveprobeMeetsTheSaveHook) {
  // Both variables want the hook on Rand. The bracketed name at the end shows that the fixed
  // generator gets the address and not the probe.
  EXPECT_EXIT(
      {
        setenv("TRX113_RAND_FIXED", "1", 1);
        setenv("TRX113_HOOKS", "probe", 1);
        script_install_trace_hooks();
        std::fprintf(stderr, "[%s]\n", jit_hook_name(0x100CA628));
        std::_Exit(0);
      },
      testing::ExitedWithCode(0), "rand-fixed: on \\(GameClass::Rand = fixed LCG\\)\n\\[GameClass::Rand\\(fixed\\)\\]");
  // The probe and the save hook both claim 0x1007CF4C. The second registration must end the
  // process with code 1, so the _Exit(0) after it is not reached.
  EXPECT_EXIT(
      {
        unsetenv("TRX113_RAND_FIXED");
        setenv("TRX113_HOOKS", "saveprobe", 1);
        script_install_trace_hooks();
        save_install_load_hook();
        std::_Exit(0);
      },
      testing::ExitedWithCode(1), "hook loadSaveFile: 0x1007cf4c already hooked");
}

// ---- Save loading -----------------------------------------------------------------

// The game's files folder in a temporary folder, a save in it, and the hook
// called as loadSaveFile is: (result record, name), the fixture's stand-in
// storing the data address and size put before the name.
class SaveLoad113 : public Diag113 {
 protected:
  void SetUp() override {
    Diag113::SetUp();
    // GTEST_SKIP leaves only the base SetUp, so a skipped test still arrives here, with img_ null.
    if (img_ == nullptr) return;
    char templ[] = "/tmp/trx_saveload113_XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    dir_ = templ;
    jni_env_init_113(dir_.c_str(), dir_.c_str(), (dir_ + "/main.obb").c_str(), dir_.c_str());
    save_checks_reset_for_tests();
  }
  void TearDown() override {
    // dir_ stays empty when SetUp was skipped, and then there is nothing to remove.
    if (!dir_.empty()) std::system(("rm -rf '" + dir_ + "'").c_str());
    Diag113::TearDown();
  }
  // Calls the hook for `name` with the game "reading" `bytes`; the data
  // address.
  uint32_t load(const std::string& name, const std::string& bytes) {
    // The extra byte keeps the allocation above zero for empty content.
    const uint32_t data = guest_heap_alloc(static_cast<uint32_t>(bytes.size()) + 1);
    std::memcpy(guest_memory_base() + data, bytes.data(), bytes.size());
    // Two words for address and size, the name, and a terminating zero that calloc supplies: 8 +
    // length + 1. The hook gets the address 8 bytes in, as if the name stood alone.
    const uint32_t text = guest_heap_calloc(1, static_cast<uint32_t>(name.size()) + 9);
    guest_store_113<uint32_t>(text, data, "test");
    guest_store_113<uint32_t>(text + 4, static_cast<uint32_t>(bytes.size()), "test");
    std::memcpy(guest_memory_base() + text + 8, name.data(), name.size());
    record_ = guest_heap_calloc(1, 8);
    ctx_->r[0] = record_;
    ctx_->r[1] = text + 8;
    result_ = save_load_hook_113(ctx_, img_->at("thumb_load_save"), 0);
    return data;
  }
  std::string dir_;
  uint32_t record_ = 0;
  int result_ = 0;
};
using SaveLoad113DeathTest = SaveLoad113;

TEST_F(SaveLoad113, ADamagedSlotIsHiddenFromTheGame) {
  const SaveBuilder save = SaveBuilder().used(0, 10).damaged(2, 20);
  // The same bytes go to the file and to the guest buffer, but only the buffer is expected to
  // change.
  std::ofstream(dir_ + "/save.bin", std::ios::binary) << save.str();
  setenv("TRX113_SAVE_LOG", "", 1);
  testing::internal::CaptureStderr();
  const uint32_t data = load("save.bin", save.str());
  const std::string log = testing::internal::GetCapturedStderr();
  unsetenv("TRX113_SAVE_LOG");
  EXPECT_EQ(result_, kJitHookReturn);
  EXPECT_EQ(ctx_->r[0], record_);
  EXPECT_EQ(guest_load_113<uint32_t>(record_, "test"), data) << "the game's own function ran";
  // Slot 2's first byte is overwritten in the guest's copy, while slot 0 keeps its 3.
  EXPECT_EQ(guest_memory_base()[data + SaveBuilder::record_at(2)], 0xFE);
  EXPECT_EQ(guest_memory_base()[data + SaveBuilder::record_at(0)], 3);
  char line[128];
  std::snprintf(line, sizeof line, "[save] loadSaveFile(save.bin): buffer %#x size 260000\n", data);
  EXPECT_THAT(log, HasSubstr(line));
  EXPECT_THAT(log, HasSubstr("slot 2 is damaged"));
}

// A path longer than 1,300 bytes is checked whole: a cut one would name a
// file that is not there and stop the program.
TEST_F(SaveLoad113, ALongPathChecksTheRightFile) {
  std::string name;
  // Six folders of 240 letters and a slash plus the file name make 1,453 bytes, while each part
  // stays under the usual 255-byte limit for one name. mkdir creates one level at a time, hence
  // the call in each round.
  for (int i = 0; i < 6; ++i) {
    name += std::string(240, static_cast<char>('a' + i)) + "/";
    mkdir((dir_ + "/" + name).c_str(), 0755);
  }
  name += "tsl.bin";
  ASSERT_GT(dir_.size() + 1 + name.size(), 1300u);
  std::ofstream(dir_ + "/" + name, std::ios::binary) << "tsl";
  load(name, "tsl");
  EXPECT_EQ(result_, kJitHookReturn);
}

TEST_F(SaveLoad113DeathTest, AnUnreadableSaveStopsBeforeTheGameReadsIt) {
  // No save.bin was written to the fresh folder, so the check fails even though the guest buffer
  // has content.
  EXPECT_EXIT(load("save.bin", "x"), testing::ExitedWithCode(1), "Error Code 1");
}

}  // namespace

// The game object as App::initApp builds it on the real allocator (pools,
// members, party, textures, the battle object's set-up), a failed
// allocation, the release of pools with controls in use, the end of a scene,
// the screen ratios, the font's rebuild, the language switches and the pack
// file; App::run's hook and the frames without a game object.
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "game/battle/battle_class.guest.h"
#include "game/core/ctrl/palette_ctrl.guest.h"
#include "game/core/top/app.guest.h"
#include "game/core/top/game_accessors.guest.h"
#include "game/core/top/game_object.guest.h"
#include "game/engine/graphics/images.guest.h"
#include "game/engine/graphics/shapes.guest.h"
#include "game/engine/resource/file_manager.h"
#include "game/engine/resource/texture.guest.h"
#include "game/engine/scene/anm_ctrl.h"
#include "game/engine/scene/scene_pool.guest.h"
#include "game/engine/text/font.guest.h"
#include "game/engine/text/font.h"
#include "game/math/math_helpers.guest.h"
#include "render/frame_lists.h"
#include "runtime/guest_hooks.h"
#include "runtime/hook_switches.h"
#include "runtime/jni.h"
#include "support/game_object_fixture.h"
#include "support/jni_recorder.h"

namespace {

using GameObject = GameObjectTest;

// Drives the game object through its guest functions and then reads the shared records directly.
// Tests that need pools, textures or the file manager begin with init_app, which puts a newly
// allocated game object in the App; the others use the fixture's own. Several tests first fill
// fields with values the code does not produce, so that a skipped write can be told from a real
// one. The helpers walk linked lists in guest memory, following the next pointer at offset 8; the
// one here turns each control's address into its index in the pool.
std::vector<int32_t> free_list_indices(const KelObjectAllocater& pool, size_t size) {
  std::vector<int32_t> out;
  // The size bound stops a list that loops back on itself: a pool of 1024 yields at most 1025
  // entries, and the comparison then fails instead of hanging.
  for (uint64_t c = pool.free_list; c != 0 && out.size() <= static_cast<size_t>(pool.count);
       c = guest_read<uint64_t>(c + 8))
    out.push_back(static_cast<int32_t>((c - pool.controls) / size));
  return out;
}

// Tells whether blocks were freed by counting what is still linked under one memory-list type; an
// empty list has a zero next pointer in its head.
int blocks_of_type(int type) {
  int n = 0;
  for (uint64_t b = memory_lists().heads[type].next; b != 0; b = guest_read<uint64_t>(b + 8)) ++n;
  return n;
}

TEST_F(GameObject, InitAppBuildsTheGameObject) {
  init_app();
  ASSERT_NE(app().game, 0u);
  // The App must now hold an object from the allocator, not the one the fixture made.
  EXPECT_NE(app().game, guest_addr(own_game_.get()));
  GameClass& g = game();
  EXPECT_EQ(g.app, app_addr());
  EXPECT_EQ(memory_lists().current, 0);  // the type pushed for it is popped again
  // The animation pool: 1024 controls, the free list from the last to the first.
  EXPECT_EQ(g.anm_manager.count, 1024);
  EXPECT_EQ(g.anm_manager.head, 0u);
  EXPECT_EQ(g.anm_manager.tail, 0u);
  std::vector<int32_t> expected(1024);
  // Index 1023 is handed out first and index 0 last, so a change in the order of the free list
  // shows up here even when the count stays right.
  for (int32_t i = 0; i < 1024; ++i) expected[i] = 1023 - i;
  EXPECT_EQ(free_list_indices(g.anm_manager, sizeof(KelAnmCtrl)), expected);
  EXPECT_EQ(g.obj_manager.count, 32);
  EXPECT_EQ(g.efc_manager.count, 256);
  EXPECT_EQ(g.particle_manager.count, 512);
  EXPECT_EQ(g.sprite_manager.count, 128);
  for (const KelObjectAllocater* p : {&g.obj_manager, &g.efc_manager, &g.particle_manager, &g.sprite_manager}) {
    EXPECT_NE(p->controls, 0u);
    EXPECT_NE(p->free_list, 0u);
    EXPECT_EQ(p->head, 0u);
  }
  for (int32_t i = 0; i < kMemberRecords; ++i) EXPECT_EQ(g.members[i].id, i);
  for (const auto& set : g.party_ids)
    for (int32_t id : set) EXPECT_EQ(id, -1);
  EXPECT_EQ(g.texture_manager.texture_count, 512);
  EXPECT_NE(g.texture_manager.textures, 0u);
  EXPECT_EQ(g.line_width_limit, 640);
  EXPECT_EQ(g.step_repeat, 1);
  EXPECT_EQ(g.sound_ctrl.volume[0], 100);
  EXPECT_EQ(g.sound_ctrl.fade_mode, -1);
  EXPECT_EQ(g.sprite.last, -1);
  // The battle object's set-up.
  const BattleClass& b = g.battle;
  // Checked byte by byte, since 0xFF in every byte makes each integer of the record read -1.
  // ASSERT stops at the first wrong byte and prints its index.
  const auto* appear = reinterpret_cast<const uint8_t*>(b.appear);
  for (size_t i = 0; i < sizeof b.appear; ++i) ASSERT_EQ(appear[i], 0xFF) << i;
  EXPECT_EQ(b.appear_count, 0);
  EXPECT_EQ(b.tap_wait, 0);
  EXPECT_EQ(b.action_sequence, -1);
  for (int32_t id : b.acting) EXPECT_EQ(id, -1);
  EXPECT_EQ(b.background[0], 0);
  // It ran before the texture table existed: the range starts at 35 and
  // reaches no texture until the battle sets it again.
  EXPECT_EQ(g.texture_manager.reference_first, 35);
  // The end lies below the start of 35, so a walk from first to last covers nothing.
  EXPECT_EQ(g.texture_manager.reference_last, -1);
  EXPECT_EQ(app().key_state_extra, 0u);
  EXPECT_EQ(app().key_trigger_extra, 0u);
}

TEST_F(GameObject, BattleInitOnADirtyRecord) {
  BattleClass& b = game().battle;
  // With 0xA5 in every byte, a zero found afterwards must have been written by the call, and a
  // field that still shows the pattern was left alone.
  std::memset(&b, 0xA5, sizeof b);
  call(BattleClass_init, {at(b)});
  EXPECT_EQ(b.tap_wait, 0);
  EXPECT_EQ(b.appear_count, 0);
  for (uint8_t v : b.tap_wait_param) EXPECT_EQ(v, 0);
  EXPECT_EQ(b.action_sequence, -1);
  EXPECT_EQ(b.action_start_word, 0);
  for (int32_t id : b.acting) EXPECT_EQ(id, -1);
  EXPECT_EQ(b.background[0], 0);
  EXPECT_EQ(b.background[1], 0);
  EXPECT_EQ(b.step_counter, static_cast<int32_t>(0xA5A5A5A5));  // others as they were
  EXPECT_EQ(b.act[0].in_use, 0xA5);
  EXPECT_EQ(b.music, static_cast<int32_t>(0xA5A5A5A5));
}

// In a child: App::initApp with the address space limited to what is in
// use; exits 0 when the game object stayed null and the
// memory-list type was restored.
class FailedAllocation : public GameObjectTest {
 protected:
  // Does not return: the exit code carries the result, 0 for success, 3 when a game object exists
  // and 4 when only the memory-list type is wrong.
  void init_app_limited() {
    call(startMemoryCtrlUse);
    // The first number in statm is the process's total size in pages, so multiplying by the page
    // size gives the address space in use in bytes.
    long pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    const rlim_t used = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
    // The game object's block comes from a new mapping, which the limit refuses.
    mallopt(M_MMAP_THRESHOLD, 128 << 10);
    // The limit equals what is already mapped, so a further mapping fails. With the threshold
    // above, requests of 131072 bytes or more that find no free block go to mmap and meet that
    // refusal.
    const rlimit limit{used, used};
    setrlimit(RLIMIT_AS, &limit);
    call(App_initApp, {app_addr()});
    // _exit skips destructors and exit handlers, which could themselves fail under the limit.
    _exit(app().game != 0 ? 3 : memory_lists().current != 0 ? 4 : 0);
  }
};

TEST_F(FailedAllocation, LeavesNoGameObject) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers' allocators reserve their own address space";
#else
  // A fresh process, whose heap holds no free block the size of the game object.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The limited call runs in a child process, so the lowered address space does not reach the
  // other tests.
  EXPECT_EXIT(init_app_limited(), testing::ExitedWithCode(0), "");
#endif
}

TEST_F(GameObject, ReleaseFinalisesTheControlsInUseOnce) {
  init_app();
  const uint64_t pool = at(game().anm_manager);
  for (int i = 0; i < 2; ++i) {
    const uint64_t c = call(KelObjectAllocater_KelAnmCtrl_Alloc, {pool});
    ASSERT_NE(c, 0u);
    // Type 10 gives the image lists a memory list of their own, so the count before and after the
    // release covers these two blocks alone. The reset below restores the previous type in each
    // round.
    call(setMemoryListType, {10});
    // Sixteen bytes make room for the two 8-byte entries that image_count announces.
    guest_ptr<KelAnmCtrl>(c)->image_list = call(MALLOC_, {16});
    guest_ptr<KelAnmCtrl>(c)->image_count = 2;
    call(resetMemoryListType);
  }
  ASSERT_EQ(blocks_of_type(10), 2);
  call(GameClass_release, {game_addr()});
  EXPECT_EQ(blocks_of_type(10), 0);
  for (const KelObjectAllocater* p : {&game().anm_manager, &game().obj_manager, &game().efc_manager,
                                      &game().particle_manager, &game().sprite_manager}) {
    EXPECT_EQ(p->controls, 0u);
    EXPECT_EQ(p->count, 0);
    EXPECT_EQ(p->head, 0u);
    EXPECT_EQ(p->free_list, 0u);
  }
  EXPECT_EQ(game().texture_manager.textures, 0u);
  // GameClass_release empties the managers but keeps the record itself allocated, which is why its
  // fields can be read above. The test frees it and clears the App's pointer so that no stale
  // address remains.
  call(FREE_, {game_addr()});
  app().game = 0;
}

TEST_F(GameObject, ReleaseAppFreesTheGameObjectAndTheFont) {
  use_fonts();
  init_app();
  KelGraphics3D& g = make_graphics(640, 384);
  call(App_initFont, {app_addr(), guest_addr(&g)});
  ASSERT_NE(app().font, 0u);
  call(App_releaseApp, {app_addr()});
  EXPECT_EQ(app().game, 0u);
  EXPECT_EQ(app().font, 0u);
  // Zero blocks over the whole allocator shows that more than the two pointers was cleared: the
  // memory behind them was given back as well.
  EXPECT_EQ(memory_lists().block_count, 0);
  call(App_releaseApp, {app_addr()});  // nothing left to release
  EXPECT_EQ(app().game, 0u);
}

// Scenes whose end is built: the overlays closed, the music fade cancelled,
// and the boot logos disposed for scene 0 only.
TEST_F(GameObject, EndSceneByNumber) {
  init_app();
  const struct {
    int32_t scene;
    bool logos;
  } cases[] = {{-1, false}, {0, true}, {2, false}, {5, false}, {6, false}, {7, false}};
  KelTexture* textures = guest_ptr<KelTexture>(game().texture_manager.textures);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scene);
    // Made anew for each case so that all three names start non-zero. Texture 12 is the control:
    // it sits between the two logos and must survive every scene number.
    for (int n : {11, 12, 13}) call(KelTexture_CreateTexture_size, {at(textures[n]), 4, 4});
    game().dialog_remain = 1;
    // Starts a fade so that its cancellation can be seen.
    game().sound_ctrl.fade_mode = kFadeIn;
    call(GameClass_EndScene, {game_addr(), static_cast<uint32_t>(c.scene)});
    EXPECT_EQ(game().dialog_remain, 0);
    EXPECT_EQ(game().sound_ctrl.fade_mode, kFadeNone);
    // Compares two truths: the name is zero exactly when the case expects the logos gone, so scene
    // 0 needs a zero and scene 2 a non-zero name.
    EXPECT_EQ(textures[11].texture_name == 0, c.logos);
    EXPECT_NE(textures[12].texture_name, 0u);
    EXPECT_EQ(textures[13].texture_name == 0, c.logos);
    for (int n : {11, 12, 13}) call(KelTexture_Release, {at(textures[n])});
  }
}

// The ratios are measured against 640 x 384, the scale is the smaller one, and each adjustment is
// the scale divided by its ratio. For 1280 x 384 the ratios are 2 and 1, the scale 1, the
// adjustments 0.5 and 1; one ratio above 1 is enough to set scaled_up.
TEST_F(GameObject, ScreenRatiosFromTheViewport) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    float w, h;
    float rx, ry, scale, ax, ay;
    uint8_t up;
  } cases[] = {
      {1200, 720, 1.875f, 1.875f, 1.875f, 1.0f, 1.0f, 1},
      {640, 384, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0},
      {1280, 384, 2.0f, 1.0f, 1.0f, 0.5f, 1.0f, 1},
      {320, 384, 0.5f, 1.0f, 0.5f, 1.0f, 0.5f, 0},
      // A NaN ratio is never the smaller one and never above 1.
      {nan, 384, nan, 1.0f, 1.0f, nan, 1.0f, 0},
      {nan, nan, nan, nan, nan, nan, nan, 0},
  };
  KelGraphics3D& g = make_graphics(640, 384);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
    g.viewport[2] = c.w;
    g.viewport[3] = c.h;
    // Neither expected value is 7, so a flag that was not written fails the check.
    app().scaled_up = 7;
    call(App_setScreenRatio, {app_addr(), guest_addr(&g)});
    // NaN compares unequal even to itself, so a plain equality check would reject the NaN cases.
    auto same = [](float a, float b) { return (std::isnan(a) && std::isnan(b)) || a == b; };
    EXPECT_PRED2(same, app().screen_ratio[0], c.rx);
    EXPECT_PRED2(same, app().screen_ratio[1], c.ry);
    EXPECT_PRED2(same, app().screen_scale, c.scale);
    EXPECT_PRED2(same, app().screen_ratio_adjust[0], c.ax);
    EXPECT_PRED2(same, app().screen_ratio_adjust[1], c.ay);
    EXPECT_EQ(app().scaled_up, c.up);
  }
}

TEST_F(GameObject, CheckFontRebuildsOnlyWhenTheDestinationChanges) {
  use_fonts();
  KelGraphics3D& g = make_graphics(1280, 720);
  call(App_checkFont, {app_addr(), guest_addr(&g)});
  const uint64_t first = app().font;
  ASSERT_NE(first, 0u);
  EXPECT_EQ(app().font_width, 1280);
  EXPECT_EQ(app().font_height, 720);
  // The smaller of 1280 / 640 = 2 and 720 / 384 = 1.875. After the resize below it is the smaller
  // of 3 and 2.8125.
  EXPECT_EQ(guest_ptr<KelFont>(first)->display_scale, 1.875f);
  EXPECT_EQ(guest_ptr<KelFont>(first)->shadow, 1);
  EXPECT_EQ(guest_ptr<KelFont>(first)->current_size, 16.0f);

  resize(1920, 1080);
  call(App_checkFont, {app_addr(), guest_addr(&g)});
  ASSERT_NE(app().font, 0u);
  const KelFont& rebuilt = *guest_ptr<KelFont>(app().font);
  EXPECT_EQ(rebuilt.display_scale, 2.8125f);
  EXPECT_EQ(rebuilt.shadow, 1);
  EXPECT_EQ(app().font_width, 1920);
  EXPECT_EQ(app().font_height, 1080);

  // The same size again: the font stays as it is.
  const uint64_t kept = app().font;
  // Marks the font object: a rebuilt one would be back at size 16. The address alone would not
  // prove it, because the allocator could hand out the same block again.
  guest_ptr<KelFont>(kept)->current_size = 12.0f;
  call(App_checkFont, {app_addr(), guest_addr(&g)});
  EXPECT_EQ(app().font, kept);
  EXPECT_EQ(guest_ptr<KelFont>(kept)->current_size, 12.0f);
}

TEST_F(GameObject, LanguageSwitches) {
  use_fonts();
  KelGraphics3D& g = make_graphics(640, 384);
  call(App_initFont, {app_addr(), guest_addr(&g)});
  KelFont& font = *guest_ptr<KelFont>(app().font);
  // SetLanguage over the activity's language codes: (game language, font language).
  const struct {
    // A font of 99 means that the switch left the font alone, as for 8, 9 and -1, which still set
    // game language 1.
    int32_t lang, language, font;
  } cases[] = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2},  {3, 3, 3},  {4, 4, 4},  {5, 1, 5},
               {6, 5, 6}, {7, 5, 7}, {8, 1, 99}, {9, 1, 99}, {-1, 1, 99}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lang);
    // No case expects 42 as a result of SetLanguage, so the old value cannot pass for a new one.
    game().language = 42;
    font.language_type = 99;
    call(GameClass_SetLanguage, {game_addr(), static_cast<uint32_t>(c.lang)});
    EXPECT_EQ(game().language, c.language);
    EXPECT_EQ(font.language_type, c.font);
  }
  const struct {
    // The last two rows keep both marker values, because an index outside 0-5 returns before
    // anything is written.
    int32_t n, language, font;
  } index_cases[] = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}, {5, 5, 6}, {6, 42, 99}, {-1, 42, 99}};
  for (const auto& c : index_cases) {
    SCOPED_TRACE(c.n);
    game().language = 42;
    font.language_type = 99;
    call(GameClass_SetLanguageIndex, {game_addr(), static_cast<uint32_t>(c.n)});
    EXPECT_EQ(game().language, c.language);
    EXPECT_EQ(font.language_type, c.font);
  }
  for (int32_t language : {-5, -1, 0, 1, 2, 3, 4, 5, 6, 7, 8}) {
    SCOPED_TRACE(language);
    game().language = language;
    call(GameClass_IsSmallFontUseLanguage, {game_addr()});
    EXPECT_EQ(ctx_->x[0], language == 1 || language == 2 ? 1u : 0u);
  }
}

// Neither init_app nor App_initFont runs here, so the App has no font and only the game's own
// field can change.
TEST_F(GameObject, LanguageWithoutAFontSetsTheGameLanguageAlone) {
  call(GameClass_SetLanguage, {game_addr(), 3});
  EXPECT_EQ(game().language, 3);
  call(GameClass_SetLanguageIndex, {game_addr(), 5});
  EXPECT_EQ(game().language, 5);
}

TEST_F(GameObject, PackFileNameFromTheActivity) {
  init_app();
  JniRecorder jni;
  // Longer than the 256 bytes that are kept, so the stored name must be its first 256 characters.
  const std::string long_name(300, 'p');
  const struct {
    std::string answer;
    std::string stored;
  } cases[] = {{"main.obb", "main.obb"}, {long_name, long_name.substr(0, 256)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer.size());
    jni.answer("getPackFileName", [&](GuestContext* ctx) {
      ctx->x[0] = guest_addr(jni_byte_array_from(c.answer.data(), static_cast<int64_t>(c.answer.size())));
    });
    // The key already fits in one byte, so the mask in SetPackFile leaves it as it is.
    call(GameClass_SetPackFile, {game_addr(), 0x5c});
    const KelFileManager& m = game().file_manager;
    ASSERT_NE(m.file_name, 0u);
    EXPECT_EQ(std::string(guest_ptr<const char>(m.file_name)), c.stored);
    EXPECT_EQ(game().window_primitive.list_count, 2);
  }
  // No name from the activity: an empty one.
  jni.answer("getPackFileName", [](GuestContext* ctx) { ctx->x[0] = 0; });
  // The file manager still holds the long name from the last case, so the empty result shows that
  // a missing name replaces the old one.
  call(GameClass_SetPackFile, {game_addr(), 0x5c});
  ASSERT_NE(game().file_manager.file_name, 0u);
  EXPECT_EQ(std::string(guest_ptr<const char>(game().file_manager.file_name)), "");

  // The filler makes the byte after the name visible.
  std::vector<char> out(16, 'x');
  jni.answer("getPackFileName", [&](GuestContext* ctx) { ctx->x[0] = guest_addr(jni_byte_array_from("tsl.pk", 6)); });
  call(GameClass_GetPackFileName, {game_addr(), guest_addr(out.data())});
  // Reads seven bytes: the six that were copied and the untouched x behind them, which shows that
  // no closing zero is written.
  EXPECT_EQ(std::string(out.data(), 7), "tsl.pkx");
}

TEST_F(GameObject, FramesWithoutAGameObject) {
  app().game = 0;
  KelGraphics3D& g = make_graphics(640, 384);
  // The hook takes a plain function, so its lambda can capture nothing and has to report through
  // statics. They are reset below because they outlive a single run of the test.
  static int seen;
  static uint64_t site;
  seen = 0;
  site = 0;
  guest_hook_install(GuestHook::kInterp, [](GuestContext*, uint64_t s) {
    ++seen;
    site = s;
    return 1;  // not a result App::run tests
  });
  guest_hook_switch_set(kHookSwitchInterp, true);
  call(App_run, {app_addr(), guest_addr(&g)});
  EXPECT_EQ(ctx_->x[0], 0u);
  EXPECT_EQ(seen, 1);
  EXPECT_EQ(site, 0x3adc20u);
  EXPECT_EQ(app().graphics, 0u);
  call(App_draw, {app_addr(), guest_addr(&g), 1});
  EXPECT_EQ(ctx_->x[0], 0u);
  EXPECT_EQ(seen, 1);  // the draw has no hook
}

TEST_F(GameObject, MemoryListForwarders) {
  call(startMemoryCtrlUse);
  call(FREE_, {call(MALLOC_, {1})});  // the lists set up
  const int32_t before = memory_lists().current;
  call(App_setMemoryListType, {app_addr(), 4});
  EXPECT_EQ(memory_lists().current, 4);
  // The block is filed under the type current at its allocation, so it still counts as type 4
  // after the reset below.
  call(MALLOC_, {32});
  call(App_resetMemoryListType, {app_addr()});
  EXPECT_EQ(memory_lists().current, before);
  EXPECT_EQ(blocks_of_type(4), 1);
  call(App_releaseMemoryList, {app_addr(), 4});
  EXPECT_EQ(blocks_of_type(4), 0);
  // Allocated under the restored type, so the release of all lists has a block to free outside
  // type 4.
  call(MALLOC_, {32});
  call(App_releaseMemoryListALL, {app_addr()});
  EXPECT_EQ(memory_lists().block_count, 0);
  call(App_initMemoryList, {app_addr()});
  EXPECT_EQ(memory_lists().stack_count, 0);
}

}  // namespace

namespace {

// The scale here is the larger ratio, where the viewport version takes the smaller: 1280 / 640 = 2
// and 720 / 384 = 1.875 give scale 2 and a vertical adjustment of 2 / 1.875, about 1.067.
TEST_F(GameObject, ScreenRatiosFromTheScreen) {
  KelGraphics3D& g = make_graphics(1280, 720);
  // The call receives only the App, so the view has to be placed in the shared graphics state
  // first.
  graphics_state().view = g.view;
  call(App_setScreenRatioFromScreen, {app_addr()});
  EXPECT_EQ(app().screen_ratio[0], 2.0f);
  EXPECT_EQ(app().screen_ratio[1], 1.875f);
  EXPECT_EQ(app().screen_scale, 2.0f);  // the larger ratio
  EXPECT_EQ(app().screen_ratio_adjust[0], 1.0f);
  EXPECT_EQ(app().screen_ratio_adjust[1], 2.0f / 1.875f);
  EXPECT_EQ(app().scaled_up, 1);
  resize(320, 192);
  call(App_setScreenRatioFromScreen, {app_addr()});
  EXPECT_EQ(app().screen_scale, 0.5f);
  EXPECT_EQ(app().scaled_up, 0);
}

// App::fillRect on the game object's drawing object: its colour becomes the
// drawing colour, one quad in that colour reaches the renderer.
TEST_F(GameObject, FillRectInAColour) {
  KelGraphics3D& g = make_graphics(640, 384);
  game().graphics = graphics_addr();
  // Empties the frame's lists so that the single draw counted below can only come from this call.
  gl_frame_clear_lists();
  call(App_fillRect, {app_addr(), 10, 20, 30, 40, 0x336699ccu});
  EXPECT_EQ(g.color, 0x336699ccu);
  ASSERT_EQ(gl_frame.draws.size(), 1u);
  const FrameVertex& v = gl_frame.vertices[gl_frame.draws[0].first];
  // Component 0 comes from the colour's top byte, 0x33 = 51, so 51 / 255 = 0.2. Component 3 comes
  // from its lowest byte, 0xcc = 204, giving 0.8.
  EXPECT_FLOAT_EQ(v.col[0], 0x33 / 255.0f);
  EXPECT_FLOAT_EQ(v.col[3], 0xcc / 255.0f);
}

// App::stringWidth measures with the game object's drawing object and its font.
TEST_F(GameObject, StringWidthOnTheGameDrawingObject) {
  use_fonts();
  KelGraphics3D& g = make_graphics(640, 384);
  call(App_initFont, {app_addr(), graphics_addr()});
  g.font = app().font;
  game().graphics = graphics_addr();
  const uint64_t text = this->text("Bartz");
  // Measured directly on the same drawing object as the reference, so the App's forwarder must
  // agree exactly and not merely return something plausible.
  const int32_t direct = static_cast<int32_t>(call(KelGraphics3D_GetStringWidth, {graphics_addr(), text}));
  call(App_stringWidth, {app_addr(), text});
  EXPECT_GT(w0(), 0);
  EXPECT_EQ(w0(), direct);
  call(App_stringWidth, {app_addr(), this->text("Bartz Butz")});
  EXPECT_GT(w0(), direct);
}

}  // namespace

namespace {

// The engine managers reached through g_App, and texture n of the table.
TEST_F(GameObject, ManagerAccessors) {
  // The accessors must return addresses inside this game object, so each expected value is the
  // address of a member and not a copy.
  init_app();
  GameClass& g = game();
  const struct {
    GuestFn fn;
    uint64_t want;
  } cases[] = {
      {GetFileManager, at(g.file_manager)},
      {GetTextureManager, at(g.texture_manager)},
      {GetAnmManager, at(g.anm_manager)},
      {GetObjManager, at(g.obj_manager)},
      {GetEfcManager, at(g.efc_manager)},
      {GetParticleManager, at(g.particle_manager)},
      {GetSpriteManager, at(g.sprite_manager)},
      {GetSoundManager, at(g.sound_manager)},
      {GetSoundDataManager, at(g.sound_data_manager)},
  };
  for (const auto& c : cases) EXPECT_EQ(call(c.fn), c.want);
  const uint64_t textures = g.texture_manager.textures;
  const struct {
    int32_t n;
    uint64_t want;
  } texture_cases[] = {{0, textures},
                       {12, textures + 12 * sizeof(KelTexture)},
                       {511, textures + 511 * sizeof(KelTexture)},
                       {512, 0},
                       {-1, 0}};
  for (const auto& c : texture_cases) EXPECT_EQ(call(GetTexture, {static_cast<uint32_t>(c.n)}), c.want) << c.n;
}

}  // namespace

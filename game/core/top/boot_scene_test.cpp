// The boot scene: its steps with their fades, skips and wipe, the
// identification file, the interface animation set's binding, the opening
// picture in the frame lists, the frame capture and the release of the logos.
#include "game/core/top/boot_scene.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/core/top/boot_scene.guest.h"
#include "game/core/top/top_provider.h"
#include "game/engine/graphics/graphics3d.h"
#include "game/engine/platform/files.guest.h"
#include "game/engine/resource/texture.guest.h"
#include "game/engine/resource/texture.h"
#include "game/engine/resource/texture_manager.guest.h"
#include "game/engine/scene/anm_ctrl.h"
#include "game/engine/scene/anm_data.h"
#include "game/engine/text/font.guest.h"
#include "game/engine/text/font.h"
#include "render/frame_lists.h"
#include "support/anm_blob.h"
#include "support/game_object_fixture.h"
#include "support/stand_in_fonts.h"

namespace {

constexpr uint64_t kBtlPlayerNumWord = 0x45ca60;

class BootSceneTest : public GameObjectTest {
 protected:
  void SetUp() override {
    GameObjectTest::SetUp();
    image().write(kBtlPlayerNumWord, guest_addr(&players_));
    call(SetStorageDirectory);  // as the view's initialisation sets it
  }
  void TearDown() override {
    graphics_state().view = 0;
    GameObjectTest::TearDown();
  }
  void step() { call(GameClass_BootScene, {game_addr()}); }
  void put_step(int32_t s, int32_t counter) {
    game().title_state = s;
    game().scene_counter = counter;
  }
  // The storage folder's file `name` with `bytes` (removed when null).
  void put(const std::string& name, const std::vector<uint8_t>* bytes) {
    const std::filesystem::path p = storage_path(name);
    std::filesystem::create_directories(p.parent_path());
    if (bytes == nullptr) {
      std::filesystem::remove(p);
      return;
    }
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  }
  void init() { call(GameClass_BootSceneInit, {game_addr()}); }
  // A view whose touch panel GetTouchInfo returns.
  KelTouchPanel& touch() {
    std::memset(static_cast<void*>(&view_), 0, sizeof view_);
    graphics_state().view = guest_addr(&view_);
    return view_.touch_panel;
  }
  KelAnmCtrl& ctrl(int i) { return guest_ptr<KelAnmCtrl>(game().ui_anm_ctrl)[i]; }
  KelAnmData& data(int i) { return guest_ptr<KelAnmData>(game().ui_anm_data)[i]; }
  uint64_t slot(int n) { return call(KelTextureManager_Get, {at(game().texture_manager), static_cast<uint32_t>(n)}); }
  std::vector<int32_t> wipe() {
    const GameClass& g = game();
    return {g.wipe_active, g.wipe_phase, g.wipe_state, g.wipe_kind[0], g.wipe_kind[1], g.wipe_counter, g.wipe_scene};
  }
  std::vector<int32_t> boot_wipe() {
    const int32_t* b = guest_ptr<int32_t>(top_role(TopRole::kBootWipe));
    return {1, b[0], b[1], b[2], b[3], b[4], b[5]};
  }

  int32_t players_ = 5;
  KelView view_;
};

// Without input: the steps, their counters and fades in order, the master
// data already loaded; the wipe starts in the 214th logic step in language 0
// and in the 124th in others, with the fades 17 .. 255 up and 238 .. 0 down.
TEST_F(BootSceneTest, StepsWithoutInputReachTheWipe) {
  init_app();
  game().boot_loaded = 1;
  for (int32_t language : {0, 1, 3}) {
    SCOPED_TRACE(language);
    std::memset(&game().wipe_active, 0, 28);
    game().language = language;
    put_step(0, 0);
    game().scene_fade = 99;
    std::vector<int32_t> fades[13];
    int32_t steps = 0;
    while (game().wipe_active == 0 && steps < 400) {
      const int32_t s = game().title_state;
      step();
      ++steps;
      ASSERT_GE(s, 0);
      ASSERT_LE(s, 12);
      fades[s].push_back(game().scene_fade);
      if (game().title_state < s) FAIL() << "step " << s << " went back to " << game().title_state;
    }
    EXPECT_EQ(steps, language == 0 ? 214 : 124);
    EXPECT_EQ(game().title_state, 12);
    EXPECT_EQ(wipe(), boot_wipe());
    std::vector<int32_t> up, down;
    for (int k = 1; k <= 15; ++k) up.push_back(17 * k), down.push_back(17 * (15 - k));
    EXPECT_EQ(fades[0], std::vector<int32_t>{0});
    EXPECT_EQ(fades[1], std::vector<int32_t>{0});
    if (language == 0) {
      EXPECT_EQ(fades[2], up);
      EXPECT_EQ(fades[3], std::vector<int32_t>(60, 255));
      EXPECT_EQ(fades[4], down);
    } else {
      EXPECT_TRUE(fades[2].empty() && fades[3].empty() && fades[4].empty()) << "no notice";
    }
    EXPECT_EQ(fades[5], up);
    EXPECT_EQ(fades[6], std::vector<int32_t>{255});
    EXPECT_EQ(fades[7], std::vector<int32_t>(30, 255));
    EXPECT_EQ(fades[8], down);
    EXPECT_EQ(fades[9], up);
    EXPECT_EQ(fades[10], std::vector<int32_t>(30, 255));
    EXPECT_EQ(fades[11], down);
  }
}

// One step from (step, counter) with a decide key, the back-and-decide key
// or a tap, against the same step without input.
TEST_F(BootSceneTest, SkipsByStep) {
  struct Case {
    int32_t step, counter;
    int32_t plain_step, plain_counter;  // without input
    int32_t skip_step, skip_counter;    // with a skip
    bool wipe;                          // the skip starts the wipe
  };
  const Case cases[] = {
      {0, 0, 1, 0, 1, 0, false},      {1, 0, 2, 0, 2, 0, false},    {2, 3, 2, 4, 4, 15, false},
      {2, 14, 3, 0, 4, 15, false},    {3, 10, 3, 11, 4, 15, false}, {3, 59, 4, 15, 4, 15, false},
      {4, 9, 4, 8, 4, 8, false},      {4, 1, 5, 0, 5, 0, false},    {7, 5, 7, 6, 7, 6, true},
      {7, 29, 8, 15, 8, 15, true},    {8, 15, 8, 14, 8, 14, true},  {9, 2, 9, 3, 9, 3, true},
      {10, 29, 11, 15, 11, 15, true}, {11, 1, 12, 0, 12, 0, true},  {12, 0, 12, 0, 12, 0, true},
      {13, 4, 13, 4, 13, 4, true},    {-1, 4, -1, 4, -1, 4, false},
  };
  enum Input { kNone, kDecide, kOther, kTap };
  for (const Case& c : cases) {
    for (Input input : {kNone, kDecide, kOther, kTap}) {
      SCOPED_TRACE(testing::Message() << "step " << c.step << " counter " << c.counter << " input " << input);
      std::memset(&game().wipe_active, 0, 28);
      game().language = 0;
      game().key_trigger = input == kDecide ? 0x100000u : input == kOther ? 0x20u : 0x400000u;
      touch().trigger[0] = input == kTap;
      put_step(c.step, c.counter);
      step();
      const bool skip = input != kNone;
      EXPECT_EQ(game().title_state, skip ? c.skip_step : c.plain_step);
      EXPECT_EQ(game().scene_counter, skip ? c.skip_counter : c.plain_counter);
      const bool wipe_on = (skip && c.wipe) || c.step == 12;
      EXPECT_EQ(game().wipe_active, wipe_on ? 1 : 0);
      if (wipe_on) {
        EXPECT_EQ(wipe(), boot_wipe());
      }
    }
  }
  // The second touch slot and a release do not skip.
  touch().trigger[1] = true;
  touch().release[0] = true;
  game().key_trigger = 0;
  put_step(2, 3);
  step();
  EXPECT_EQ(game().title_state, 2);
  EXPECT_EQ(game().scene_counter, 4);
}

// The master data load of step 6, and of a skip in step 5: on success the
// message-dependent data is set (the item names linked) and the sequence
// goes on, with a skip straight to the wipe; on failure the error scene
// starts at once with the boot's message, the names left alone.
TEST_F(BootSceneTest, MasterDataLoad) {
  init_app();
  const char* name = "Potion";
  const uint64_t names[2] = {guest_addr(name), guest_addr(name)};
  game().item_texts.entries = guest_addr(names);
  game().item_texts.count = 2;
  struct Case {
    const char* what;
    int32_t step, counter;
    bool skip, loaded;
    int32_t after_step, after_counter;
  };
  const Case cases[] = {
      {"step 6", 6, 15, false, true, 7, 0},           {"step 6 skipped", 6, 15, true, true, 12, 15},
      {"step 5 skipped", 5, 3, true, true, 12, 4},    {"step 6 fails", 6, 15, false, false, 6, 15},
      {"step 5 skip fails", 5, 3, true, false, 5, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::memset(&game().wipe_active, 0, 28);
    game().scene = game().next_scene = kSceneBoot;
    game().error_message = 0;
    game().boot_loaded = c.loaded ? 1 : 0;
    guest_write<uint64_t>(guest_addr(&game().items[0]), 0);
    game().key_trigger = c.skip ? 0x20u : 0;
    put_step(c.step, c.counter);
    step();
    EXPECT_EQ(game().title_state, c.after_step);
    EXPECT_EQ(game().scene_counter, c.after_counter);
    if (c.loaded) {
      EXPECT_EQ(guest_read<uint64_t>(guest_addr(&game().items[0])), guest_addr(name)) << "names linked";
      EXPECT_EQ(game().scene, kSceneBoot);
      EXPECT_EQ(game().next_scene, kSceneBoot);
      EXPECT_EQ(game().error_message, 0u);
      EXPECT_EQ(game().wipe_active, c.skip ? 1 : 0);
      if (c.skip) {
        EXPECT_EQ(wipe(), boot_wipe());
      }
    } else {
      EXPECT_EQ(guest_read<uint64_t>(guest_addr(&game().items[0])), 0u) << "no message-dependent data";
      EXPECT_EQ(game().scene, kSceneError);
      EXPECT_EQ(game().next_scene, kSceneError);
      EXPECT_EQ(game().wipe_scene, kSceneError);
      EXPECT_EQ(game().wipe_active, 0);
      EXPECT_EQ(game().error_message, top_role(TopRole::kBootErrorMessage));
    }
  }
  game().item_texts = {};
  game().scene = kSceneBoot;
}

// The identification file: "TQE" names the sibling variant (4 player
// battlers); "TSL", other content, a cut file and no file change nothing.
TEST_F(BootSceneTest, IdentificationFile) {
  init_app();
  const std::string name = guest_ptr<const char>(top_role(TopRole::kBootIdentFile));
  EXPECT_EQ(name, "core/ident.bin");
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool present;
    int32_t variant, players;
  };
  const Case cases[] = {
      {"TQE", {'T', 'Q', 'E'}, true, 1, 4},
      {"TQE and more", {'T', 'Q', 'E', 'x', 0}, true, 1, 4},
      {"TSL", {'T', 'S', 'L'}, true, 0, 5},
      {"other", {'T', 'Q', 'X'}, true, 0, 5},
      {"lower case", {'t', 'q', 'e'}, true, 0, 5},
      {"two bytes", {'T', 'Q'}, true, 0, 5},
      {"one byte", {'T'}, true, 0, 5},
      {"empty", {}, true, 0, 5},
      {"missing", {}, false, 0, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    players_ = 5;
    game().game_variant = 7;
    put(name, c.present ? &c.bytes : nullptr);
    init();
    EXPECT_EQ(game().game_variant, c.variant);
    EXPECT_EQ(players_, c.players);
    EXPECT_EQ(game().title_state, 0);
    EXPECT_EQ(game().scene_counter, 0);
  }
  // Without BtlPlayerNum's word the variant is still taken.
  image().write(kBtlPlayerNumWord, uint64_t{0});
  const std::vector<uint8_t> tqe = {'T', 'Q', 'E'};
  put(name, &tqe);
  init();
  EXPECT_EQ(game().game_variant, 1);
}

// The interface animation file: one control and data object per animation,
// each control's images at their slots (number + 1, none for a negative
// number), and always the four sets the game indexes.
TEST_F(BootSceneTest, InterfaceAnimationBinding) {
  init_app();
  const std::string name = guest_ptr<const char>(top_role(TopRole::kBootAnimationFile));
  const anm_test::Blob a = anm_test::build({0, -1, 5}, {{0, 0, 0, 8, 8}}, {{{{1, {{0, 0, 0}}}}, {}}});
  const anm_test::Blob b = anm_test::build({10}, {{0, 0, 0, 4, 4}}, {});
  // A file of n animations from the blobs at their places.
  auto file = [](int32_t count, const std::vector<const anm_test::Blob*>& blobs, std::vector<int32_t> offsets = {}) {
    std::vector<uint8_t> out(4 + 4 * blobs.size());
    std::memcpy(out.data(), &count, 4);
    for (size_t i = 0; i < blobs.size(); ++i) {
      int32_t at = static_cast<int32_t>(out.size());
      if (i < offsets.size()) at = offsets[i];
      std::memcpy(out.data() + 4 + 4 * i, &at, 4);
      out.insert(out.end(), blobs[i]->bytes.begin(), blobs[i]->bytes.end());
    }
    return out;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool present;
    std::vector<int> bound;  // per set from 0: 0 none, 1 blob a, 2 blob b
  };
  const std::vector<uint8_t> five = [&] {
    std::vector<const anm_test::Blob*> blobs(5, &b);
    blobs[0] = &a;
    return file(5, blobs);
  }();
  const Case cases[] = {
      {"two", file(2, {&a, &b}), true, {1, 2, 0, 0}},
      {"five", five, true, {1, 2, 2, 2, 2}},
      // Cut to the words the file holds, the offsets then point into them.
      {"count past the offsets", file(1000000, {&a, &b}), true, {0, 0, 0, 0}},
      {"huge count", file(0x7fffffff, {&a}), true, {0, 0, 0, 0}},
      {"negative count", file(-3, {&a}), true, {0, 0, 0, 0}},
      {"offset past the end", file(2, {&a, &b}, {12, 1 << 30}), true, {1, 0, 0, 0}},
      {"offset in the offset words", file(2, {&a, &b}, {8, 12}), true, {0, 1, 0, 0}},
      {"negative offset", file(2, {&a, &b}, {-8, 12}), true, {0, 1, 0, 0}},
      {"offset into the offsets", file(1, {&a}, {0}), true, {0, 0, 0, 0}},
      {"two bytes", {1, 0}, true, {0, 0, 0, 0}},
      {"empty", {}, true, {0, 0, 0, 0}},
      {"missing", {}, false, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    put(name, c.present ? &c.bytes : nullptr);
    init();
    ASSERT_NE(game().ui_anm_ctrl, 0u);
    ASSERT_NE(game().ui_anm_data, 0u);
    EXPECT_EQ(game().ui_anm_file_size, c.present ? static_cast<int32_t>(c.bytes.size()) : 0);
    if (c.present && !c.bytes.empty()) {
      ASSERT_NE(game().ui_anm_file, 0u);
      EXPECT_EQ(std::memcmp(guest_ptr<uint8_t>(game().ui_anm_file), c.bytes.data(), c.bytes.size()), 0);
    }
    for (int i = 0; i < static_cast<int>(c.bound.size()); ++i) {
      SCOPED_TRACE(i);
      const KelAnmCtrl& k = ctrl(i);
      const KelAnmData& d = data(i);
      EXPECT_EQ(k.draw_mode, kAnmDrawData);
      if (c.bound[i] == 0) {
        EXPECT_EQ(d.data, 0u);
        EXPECT_EQ(d.texture_count, 0);
        EXPECT_EQ(k.anm_data.data, 0u);
        continue;
      }
      EXPECT_NE(d.data, 0u);
      EXPECT_EQ(k.anm_data.data, d.data) << "the control holds its data object's binding";
      if (c.bound[i] == 1) {
        ASSERT_EQ(k.image_count, 3);
        EXPECT_EQ(guest_read<uint64_t>(k.image_list), slot(1));
        EXPECT_EQ(guest_read<uint64_t>(k.image_list + 8), 0u);
        EXPECT_EQ(guest_read<uint64_t>(k.image_list + 16), slot(6));
      } else {
        ASSERT_EQ(k.image_count, 1);
        EXPECT_EQ(guest_read<uint64_t>(k.image_list), slot(11));
      }
    }
  }
}

TEST(BootAnimationFile, CountAndOffsetsStayInsideTheFile) {
  struct Case {
    const char* what;
    std::vector<int32_t> words;
    int32_t size;  // bytes of the file given
    int32_t count;
    std::vector<int64_t> offsets;  // animations 0 .. count (one past the last)
  };
  const Case cases[] = {
      {"whole", {2, 12, 16, 0, 0}, 20, 2, {12, 16, -1}},
      {"count cut", {5, 12, 16, 0}, 16, 3, {-1, -1, -1, -1}},
      {"offset at the end", {1, 8}, 8, 1, {-1, -1}},
      {"offsets in the words", {2, 4, 11, 0}, 16, 2, {-1, -1, -1}},
      {"negative", {-1, 8, 0}, 12, 0, {-1}},
      {"short", {0}, 3, 0, {-1}},
      {"INT_MIN offset", {1, INT32_MIN, 0}, 12, 1, {-1, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const uint64_t data = guest_addr(c.words.data());
    EXPECT_EQ(boot_animation_count(data, c.size), c.count);
    for (size_t i = 0; i < c.offsets.size(); ++i)
      EXPECT_EQ(boot_animation_offset(data, c.size, static_cast<int32_t>(i)), c.offsets[i]) << i;
    EXPECT_EQ(boot_animation_offset(data, c.size, -1), -1);
  }
  EXPECT_EQ(boot_animation_count(0, 100), 0);
}

// The opening picture: the white screen, the notice in black with the fade's
// alpha, the logo whole and centred in white with the fade's alpha.
class BootDrawTest : public BootSceneTest {
 protected:
  void SetUp() override {
    BootSceneTest::SetUp();
    init_app();
    start_memory_lists();
    game().graphics = guest_addr(&make_graphics(640, 384));
    image().write(0x6f798, std::array<int32_t, 2>{-16, -8});  // color4f::FromRGBA's shift counts
    make_logo(11, 100, 60);
    make_logo(13, 33, 21);
  }
  void make_logo(int n, int32_t w, int32_t h) {
    call(KelTexture_CreateTexture_size, {slot(n), static_cast<uint32_t>(w), static_cast<uint32_t>(h)});
  }
  // One frame's drawing in the frame's temporary list, freed after it as a
  // frame frees it.
  void draw() {
    gl_frame_clear_lists();
    call(setMemoryListType, {0});
    call(GameClass_BootSceneDraw, {game_addr(), graphics_addr()});
    call(resetMemoryListType);
    call(releaseMemoryList, {0});
  }
  static std::array<float, 4> colour(const DrawRecord& d, uint32_t i = 0) {
    const float* c = gl_frame.vertices[d.first + i].col;
    return {c[0], c[1], c[2], c[3]};
  }
  // The smallest and largest x and y of the draw's vertices.
  static std::array<float, 4> extent(const DrawRecord& d) {
    std::array<float, 4> e = {1e9f, 1e9f, -1e9f, -1e9f};
    for (uint32_t i = 0; i < d.count; ++i) {
      const float* p = gl_frame.vertices[d.first + i].pos;
      e = {std::min(e[0], p[0]), std::min(e[1], p[1]), std::max(e[2], p[0]), std::max(e[3], p[1])};
    }
    return e;
  }
  void expect_white_screen() {
    ASSERT_GE(gl_frame.draws.size(), 1u);
    const DrawRecord& fill = gl_frame.draws[0];
    EXPECT_EQ(fill.texture, -1);
    EXPECT_EQ(colour(fill), (std::array<float, 4>{1, 1, 1, 1}));
    EXPECT_EQ(extent(fill), (std::array<float, 4>{0, 0, 640, 384}));
  }
};

TEST_F(BootDrawTest, LogoCentredWithTheFade) {
  struct Case {
    int32_t step, fade, slot;
    float x, y, w, h;
  };
  const Case cases[] = {
      {5, 119, 11, 270, 162, 100, 60}, {6, 255, 11, 270, 162, 100, 60}, {8, 17, 11, 270, 162, 100, 60},
      {9, 34, 13, 303, 181, 33, 21},   {11, 0, 13, 303, 181, 33, 21},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    game().title_state = c.step;
    game().scene_fade = c.fade;
    draw();
    expect_white_screen();
    ASSERT_EQ(gl_frame.draws.size(), 2u);
    const DrawRecord& logo = gl_frame.draws[1];
    EXPECT_EQ(logo.texture, static_cast<int32_t>(guest_ptr<KelTexture>(slot(c.slot))->texture_name));
    EXPECT_EQ(extent(logo), (std::array<float, 4>{c.x, c.y, c.x + c.w, c.y + c.h}));
    EXPECT_EQ(colour(logo), (std::array<float, 4>{1, 1, 1, static_cast<float>(c.fade) / 255.0f}));
  }
  // A logo slot without a texture leaves the white screen alone.
  call(KelTexture_Release, {slot(13)});
  game().title_state = 10;
  draw();
  expect_white_screen();
  EXPECT_EQ(gl_frame.draws.size(), 1u);
}

TEST_F(BootDrawTest, WhiteScreenOutsideTheNoticeAndLogos) {
  for (int32_t step : {0, 1, 12, 13, -1}) {
    SCOPED_TRACE(step);
    game().title_state = step;
    game().scene_fade = 255;
    draw();
    expect_white_screen();
    EXPECT_EQ(gl_frame.draws.size(), 1u);
  }
}

TEST_F(BootDrawTest, NoticeInBlackWithTheFade) {
  use_fonts();
  if (!stand_in_fonts_add_cjk(root_ / "fonts")) GTEST_SKIP() << "no CJK collection";
  call(App_initFont, {app_addr(), graphics_addr()});
  call(KelFont_SetLanguageType, {app().font, 0});
  guest_ptr<KelFont>(app().font)->shadow = 0;
  graphics_->font = app().font;
  const char* notice = guest_ptr<const char>(top_role(TopRole::kBootNotice));
  call(KelFont_CheckStringGlyphEnable, {app().font, guest_addr(notice), static_cast<uint32_t>(std::strlen(notice)), 1});
  call(KelFont_Sync, {app().font, 1});
  // The glyphs the drawing asks for, made as the frames' syncs make them.
  game().title_state = 3;
  for (int frame = 0; frame < 8; ++frame) {
    draw();
    call(KelFont_Sync, {app().font, 1});
  }
  const int32_t atlas = static_cast<int32_t>(guest_ptr<KelFont>(app().font)->atlas.texture_name);
  for (int32_t step : {2, 3, 4}) {
    SCOPED_TRACE(step);
    game().title_state = step;
    game().scene_fade = 17 * step;
    draw();
    expect_white_screen();
    // One draw per line, each line centred on x 320 (its left edge left of
    // it, by at most half the screen), the three lines 18 units apart and
    // centred on y 192 as a block.
    ASSERT_EQ(gl_frame.draws.size(), 4u);
    std::vector<float> tops;
    for (size_t i = 1; i < gl_frame.draws.size(); ++i) {
      SCOPED_TRACE(i);
      const DrawRecord& d = gl_frame.draws[i];
      EXPECT_EQ(d.texture, atlas);
      EXPECT_EQ(colour(d), (std::array<float, 4>{0, 0, 0, static_cast<float>(17 * step) / 255.0f}));
      const float left = gl_frame.vertices[d.first].pos[0];
      EXPECT_LT(left, 320);
      EXPECT_GT(left, 160);
      tops.push_back(extent(d)[1]);
    }
    EXPECT_FLOAT_EQ(tops[1] - tops[0], 18);
    EXPECT_FLOAT_EQ(tops[2] - tops[1], 18);
    EXPECT_GT(tops[1], 192 - 18);
    EXPECT_LT(tops[1], 192);
  }
}

TEST_F(BootDrawTest, CaptureAndReleaseOfTheLogos) {
  call(KelTexture_CreateTexture_size, {at(game().capture_texture), 64, 64});
  const uint32_t name = game().capture_texture.texture_name;
  ASSERT_NE(name, 0u);
  EXPECT_TRUE(gl_calls([&] { call(GameClass_CaptureScreen, {game_addr(), 0}); }).empty()) << "no graphics";
  const Lines calls = gl_calls([&] { call(GameClass_CaptureScreen, {game_addr(), graphics_addr()}); });
  bool uploaded = false;
  for (const std::string& l : calls) uploaded |= l.rfind("glTexImage2D", 0) == 0 || l.rfind("glTexSubImage2D", 0) == 0;
  EXPECT_TRUE(uploaded) << "the capture texture is flushed";

  make_logo(12, 8, 8);
  call(GameClass_ReleaseBootImages, {game_addr()});
  EXPECT_EQ(guest_ptr<KelTexture>(slot(11))->texture_name, 0u);
  EXPECT_EQ(guest_ptr<KelTexture>(slot(13))->texture_name, 0u);
  EXPECT_NE(guest_ptr<KelTexture>(slot(12))->texture_name, 0u);
}

}  // namespace

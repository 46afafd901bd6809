// The game object's sound, sprite and palette controls as the game object's
// set-up and release use them: the sound control's idle state on a dirty
// record, the fade cancel and the update-thread calls; the sprite registry's
// clearing, count and release of the strings it owns; an image's disposal
// at the renderer and the reset of its slot.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "game/core/ctrl/palette_ctrl.guest.h"
#include "game/core/ctrl/palette_ctrl.h"
#include "game/core/ctrl/sound_ctrl.guest.h"
#include "game/core/ctrl/sound_ctrl.h"
#include "game/core/ctrl/sprite_ctrl.guest.h"
#include "game/core/ctrl/sprite_ctrl.h"
#include "game/engine/platform/memory_lists.guest.h"
#include "game/engine/resource/resource_provider.h"
#include "game/engine/resource/texture.guest.h"
#include "game/engine/resource/texture_manager.guest.h"
#include "support/game_object_fixture.h"

namespace {

using CtrlTest = GameObjectTest;

TEST_F(CtrlTest, SoundInitGivesTheIdleStateAndKeepsTablesAndStartTime) {
  SoundCtrlClass& s = game().sound_ctrl;
  // Every byte starts at 0xA5, a value that matches none of the idle values checked below, so a
  // field passes only if Init wrote it. The same pattern later proves which fields Init leaves
  // alone.
  std::memset(&s, 0xA5, sizeof s);
  call(SoundCtrlClass_Init, {at(s)});
  for (int t = 0; t < kSoundTracks; ++t) {
    SCOPED_TRACE(t);
    EXPECT_EQ(s.request[t], 0);
    EXPECT_EQ(s.flag[t], 0);
    EXPECT_EQ(s.batch_request[t], 0);
    EXPECT_EQ(s.batch_flag[t], 0);
    EXPECT_EQ(s.starting[t], 0);
    EXPECT_EQ(s.played[t], 0);
    EXPECT_EQ(s.kind[t], -1);
    EXPECT_EQ(s.id[t], -1);
    EXPECT_EQ(s.batch_kind[t], -1);
    EXPECT_EQ(s.batch_id[t], -1);
    EXPECT_EQ(s.volume[t], 100);
    // The last id rests at 0, unlike the current and batch ids, which use -1 for none.
    EXPECT_EQ(s.last_id[t], 0);
  }
  EXPECT_EQ(s.batch_ready, 0);
  EXPECT_EQ(s.suspended, 0);
  EXPECT_EQ(s.in_update, 0);
  EXPECT_EQ(s.pending_music_volume, -1);
  EXPECT_EQ(s.current_bgm, 0);
  EXPECT_EQ(s.fade_mode, -1);
  EXPECT_EQ(s.fade_count, 0);
  EXPECT_EQ(s.fade_length, 0);
  EXPECT_EQ(s.reserved0, 0);
  EXPECT_EQ(s.reserved1, 0);
  EXPECT_EQ(s.reserved2, 0u);
  EXPECT_EQ(s.reserved3, 0u);
  // Left as they were.
  EXPECT_EQ(s.se_loop_table, 0xA5A5A5A5A5A5A5A5ull);
  EXPECT_EQ(s.bgm_loop_table, 0xA5A5A5A5A5A5A5A5ull);
  // The cast turns the unsigned literal into the negative number that the signed count holds after
  // the fill.
  EXPECT_EQ(s.se_loop_count, static_cast<int32_t>(0xA5A5A5A5));
  EXPECT_EQ(s.bgm_loop_count, static_cast<int32_t>(0xA5A5A5A5));
  EXPECT_EQ(s.music_start_time, 0xA5A5A5A5A5A5A5A5ull);
}

TEST_F(CtrlTest, SoundFadeCancelAndTheUpdateThreadThatNeverStarts) {
  SoundCtrlClass& s = game().sound_ctrl;
  s.fade_mode = kFadeOutStop;
  s.fade_count = 7;
  s.fade_length = 30;
  // Cancelling changes only the mode. The count and length keep 7 and 30, so they say nothing
  // about whether a fade is running.
  call(SoundCtrlClass_BGMFadeInit, {at(s)});
  EXPECT_EQ(s.fade_mode, kFadeNone);
  EXPECT_EQ(s.fade_count, 7);
  EXPECT_EQ(s.fade_length, 30);

  const SoundCtrlClass before = s;
  ctx_->x[0] = 0xdead;
  call(SoundCtrlClass_StartUpdateThread, {at(s)});
  // The start reports 1 across the whole 64-bit register, yet neither call may change a byte of
  // the record.
  EXPECT_EQ(ctx_->x[0], 1u);
  call(SoundCtrlClass_EndUpdateThread, {at(s)});
  EXPECT_EQ(std::memcmp(&before, &s, sizeof s), 0);
}

TEST_F(CtrlTest, SpriteInitClearsEveryRecordAndEmptiesTheRegistry) {
  SpriteClass& s = game().sprite;
  std::memset(&s, 0x5A, sizeof s);
  call(SpriteClass_Init, {at(s)});
  EXPECT_EQ(s.last, -1);
  // Checking raw bytes covers each field of each record, and any padding, without naming them.
  const auto* bytes = reinterpret_cast<const uint8_t*>(s.records);
  EXPECT_TRUE(std::all_of(bytes, bytes + sizeof s.records, [](uint8_t b) { return b == 0; }));
  call(SpriteClass_GetRegistry, {at(s)});
  EXPECT_EQ(ctx_->x[0], ~uint64_t{0});  // -1, sign-extended
}

TEST_F(CtrlTest, SpriteResetFreesTheOwnedStringsAndKeepsTheRest) {
  SpriteClass& s = game().sprite;
  call(SpriteClass_Init, {at(s)});
  call(startMemoryCtrlUse);
  // The baseline is taken after the memory control has started, so the difference counts just the
  // two strings allocated below.
  const int32_t blocks = memory_lists().block_count;
  s.records[0].text = call(MALLOC_, {8});
  s.records[255].text = call(MALLOC_, {16});
  s.records[0].type = 7;
  s.records[0].color = 0x11223344;
  // With last at 3, record 255 lies well beyond it. Its string must still be freed, so Reset
  // cannot stop its walk at last.
  s.last = 3;
  // Without this check, the later return to the baseline would also pass if the allocations were
  // never counted.
  ASSERT_EQ(memory_lists().block_count, blocks + 2);
  call(SpriteClass_GetRegistry, {at(s)});
  EXPECT_EQ(w0(), 3);

  call(SpriteClass_Reset, {at(s)});
  EXPECT_EQ(memory_lists().block_count, blocks);
  // The pointers must be cleared as well as freed, or a second Reset would meet the stale
  // addresses again.
  EXPECT_EQ(s.records[0].text, 0u);
  EXPECT_EQ(s.records[255].text, 0u);
  // Reset drops the text but keeps the other fields, whereas Init wipes whole records.
  EXPECT_EQ(s.records[0].type, 7);
  EXPECT_EQ(s.records[0].color, 0x11223344u);
  EXPECT_EQ(s.last, -1);
  call(SpriteClass_GetRegistry, {at(s)});
  EXPECT_EQ(w0(), -1);
}

// Adds a texture manager of 512 textures, one for each palette slot, to the game object. It is
// released before the base fixture is torn down, because it lives inside that object.
class PaletteTest : public GameObjectTest {
 protected:
  void SetUp() override {
    GameObjectTest::SetUp();
    call(startMemoryCtrlUse);
    call(KelTextureManager_Create, {at(game().texture_manager), 512});
  }
  void TearDown() override {
    call(KelTextureManager_Release, {at(game().texture_manager)});
    GameObjectTest::TearDown();
  }
  KelTexture& texture(int n) { return guest_ptr<KelTexture>(game().texture_manager.textures)[n]; }
  // Checks the state palette_reset_slot leaves: idle timing fields and three colour sets at their
  // starting colours.
  void expect_reset(int n) {
    const PaletteWork& w = game().palette_ctrl.slot[n];
    EXPECT_EQ(w.flags, 0u);
    EXPECT_EQ(w.event_kind, 0);
    EXPECT_EQ(w.counter, 0);
    EXPECT_EQ(w.length, 0);
    EXPECT_EQ(w.repeat, 0);
    EXPECT_EQ(w.phase, 0);
    EXPECT_EQ(w.delay, 0);
    // Read from the same provider address the reset uses, so the expectation follows the data
    // instead of repeating numbers.
    const color4f add = guest_read<color4f>(resource_role(ResourceRole::kTextureDefaultAddColor));
    for (const PaletteColorSet* set : {&w.spare_colors, &w.start_colors, &w.target_colors}) {
      // 0x2100 is GL_MODULATE.
      EXPECT_EQ(set->env_mode, 0x2100);
      EXPECT_EQ(set->color.r, 1.0f);
      EXPECT_EQ(set->color.g, 1.0f);
      EXPECT_EQ(set->color.b, 1.0f);
      EXPECT_EQ(set->color.a, 1.0f);
      EXPECT_EQ(std::memcmp(&set->add_color, &add, sizeof add), 0);
    }
  }
  // Fills the slot with 0x3C bytes, which match no reset value, so a 32-bit counter reads
  // 0x3C3C3C3C until something resets it.
  void dirty(int n) {
    PaletteWork& w = game().palette_ctrl.slot[n];
    std::memset(&w, 0x3C, sizeof w);
  }
};

TEST_F(PaletteTest, DisposeReleasesATextureWithAGlNameAndResetsItsSlot) {
  call(KelTexture_CreateTexture_size, {at(texture(11)), 8, 8});
  // DisposeImage releases only a texture whose GL name is nonzero, so the test means nothing
  // without one.
  ASSERT_NE(texture(11).texture_name, 0u);
  dirty(11);
  dirty(12);
  const Lines lines = names(gl_calls([&] { call(PaletteCtrlClass_DisposeImage, {at(game().palette_ctrl), 11}); }));
  EXPECT_NE(std::find(lines.begin(), lines.end(), "glDeleteTextures"), lines.end());
  EXPECT_EQ(texture(11).texture_name, 0u);
  expect_reset(11);
  EXPECT_EQ(game().palette_ctrl.slot[12].counter, 0x3C3C3C3C);  // its neighbour untouched
}

// Texture 13 never received an image, so its name is 0 and the release is skipped. The slot reset
// does not depend on that check.
TEST_F(PaletteTest, DisposeWithoutAnImageStillResetsTheSlot) {
  dirty(13);
  const Lines lines = names(gl_calls([&] { call(PaletteCtrlClass_DisposeImage, {at(game().palette_ctrl), 13}); }));
  EXPECT_EQ(std::find(lines.begin(), lines.end(), "glDeleteTextures"), lines.end());
  expect_reset(13);
}

TEST_F(PaletteTest, DisposeOutsideTheTableTouchesNothing) {
  // The slots after the array are the sprite registry's first words.
  game().sprite.last = 77;
  // The first and last valid slots are marked, so an implementation that clamped a bad number to 0
  // or 511 would be caught.
  dirty(0);
  dirty(511);
  // One below the table, one past its end and the largest int. Going through uint32_t passes -1 as
  // the 32-bit word 0xffffffff, which the callee reads back as -1.
  for (int n : {-1, 512, 0x7fffffff})
    call(PaletteCtrlClass_DisposeImage, {at(game().palette_ctrl), uint64_t(uint32_t(n))});
  EXPECT_EQ(game().sprite.last, 77);
  EXPECT_EQ(game().palette_ctrl.slot[0].counter, 0x3C3C3C3C);
  EXPECT_EQ(game().palette_ctrl.slot[511].counter, 0x3C3C3C3C);
}

}  // namespace

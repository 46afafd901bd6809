// The title scene's start and end on the game object as App::initApp builds
// it (its pools and texture manager): the logo effect of the language, the
// menu widget, the new-game state and the music request; the end releasing
// the effect work and both widgets (the sanitizer build's leak check sees a
// widget left behind).
#include <gtest/gtest.h>

#include <vector>

#include "game/battle/effect_work.guest.h"
#include "game/core/save/save_fixture.h"
#include "game/core/top/title_scene.guest.h"
#include "game/core/top/top_provider.h"
#include "game/engine/platform/cxx_runtime.guest.h"
#include "game/engine/scene/efc_ctrl.h"
#include "game/ui/menu_item.h"
#include "game/ui/menu_widget.guest.h"
#include "support/battle_fixture.h"

namespace {

using battle_test::effect;
using battle_test::resource;
using efc_test::Effect;

class TitleLifeTest : public SaveOver<BattleEffectTest> {
 protected:
  void SetUp() override {
    SaveOver<BattleEffectTest>::SetUp();
    call(SetSaveDirectory);
    write_save(SaveBuilder{});
    std::vector<std::vector<Effect>> groups(8);
    groups[7].assign(76, effect({resource(6, 0, 0)}, 30));
    groups[7][71] = effect({resource(6, 0, 0)}, 40);
    groups[7][75] = effect({resource(6, 0, 0)}, 50);
    use_effects(battle_test::effect_pack(groups));
  }
};

TEST_F(TitleLifeTest, StartPlaysTheLogoOfTheLanguageAndEndReleasesAll) {
  struct Case {
    int32_t language;
    uint32_t length;
  };
  for (const Case& c : {Case{0, 40}, Case{1, 50}, Case{2, 50}}) {
    SCOPED_TRACE(c.language);
    game().language = c.language;
    game().title_state = 77;
    game().title_selected = 4;
    game().title_logo[0] = 9.0f;
    guest_write<uint8_t>(top_role(TopRole::kPresetStart), 1);
    call(GameClass_TitleSceneInit, {game_addr()});
    const KelEfcCtrl* e = guest_ptr<KelEfcCtrl>(game().title_effect);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->efc_data.effect_length, c.length);
    EXPECT_EQ(e->in_use, 0) << "the title drives the control itself";
    EXPECT_EQ(e->managed, 0);
    EXPECT_EQ(e->position.x, 0.0f);
    EXPECT_EQ(e->flip, 0);
    EXPECT_EQ(game().title_state, 0);
    EXPECT_EQ(game().title_selected, -1);
    EXPECT_EQ(game().title_logo[0], 0.0f);
    EXPECT_EQ(game().title_widget2, 0u);
    ASSERT_NE(game().title_items, 0u);
    EXPECT_EQ(guest_ptr<MenuWidget>(game().title_items)->items.count, 2) << "new game and help";
    EXPECT_EQ(guest_read<uint8_t>(top_role(TopRole::kPresetStart)), 0);
    EXPECT_EQ(game().sound_ctrl.id[0], 0) << "BGM 0";

    // A second widget is released as well.
    const uint64_t second = call(operator_new, {sizeof(MenuWidget)});
    call(MenuWidget_ctor, {second});
    call(MenuWidget_Initialize, {second});
    game().title_widget2 = second;
    call(GameClass_TitleSceneEnd, {game_addr()});
    EXPECT_EQ(game().title_items, 0u);
    EXPECT_EQ(game().title_widget2, 0u);
    EXPECT_EQ(guest_ptr<KelEfcCtrl>(game().title_effect)->efc_data.data, 0u) << "the effect work released";
  }
}

// A key during the logo puts the animation at its last frame and stops it;
// the logo is advanced one frame a step before that.
TEST_F(TitleLifeTest, AKeyDuringTheLogoEndsItAtItsLastFrame) {
  call(GameClass_TitleSceneInit, {game_addr()});
  KelEfcCtrl* e = guest_ptr<KelEfcCtrl>(game().title_effect);
  ASSERT_NE(e, nullptr);
  call(GameClass_TitleScene, {game_addr()});  // step 0
  call(GameClass_TitleScene, {game_addr()});  // step 1, no key
  EXPECT_EQ(game().title_state, 1);
  EXPECT_GT(e->time, 0.0f) << "advanced by the title";
  EXPECT_LT(e->time, 40.0f);
  game().key_trigger = 0x20;
  call(GameClass_TitleScene, {game_addr()});
  game().key_trigger = 0;
  EXPECT_EQ(game().title_state, 2);
  EXPECT_EQ(e->time, 40.0f);
  EXPECT_FALSE(e->playing);
  call(GameClass_TitleScene, {game_addr()});
  EXPECT_EQ(e->time, 40.0f) << "held there";
  call(GameClass_TitleSceneEnd, {game_addr()});
}

// An effect pack without the logo: no effect, and the prompt's condition
// holds at once (the drawing reads the null control as finished).
TEST_F(TitleLifeTest, WithoutTheLogoThereIsNoEffect) {
  use_effects(battle_test::effect_pack({{effect({resource(6, 0, 0)})}}));
  call(GameClass_TitleSceneInit, {game_addr()});
  EXPECT_EQ(game().title_effect, 0u);
  call(GameClass_TitleScene, {game_addr()});
  EXPECT_EQ(game().title_state, 1);
  call(GameClass_TitleSceneEnd, {game_addr()});
}

}  // namespace

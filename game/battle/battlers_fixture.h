// The battler tests: the battle effects' fixture with the party slot count N
// behind its image word, the game library's constants and the timed-status
// switch's table in the image (status s takes handler s + 1), enemy records
// and items held by the test, and a battler record reset between cases.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "game/battle/battle_provider.h"
#include "game/battle/effect_work.guest.h"
#include "game/core/data/data_tables.h"
#include "game/core/state/btlact.guest.h"
#include "game/core/state/member_status.h"
#include "game/engine/scene/efc_ctrl.h"
#include "runtime/guest_hooks.h"
#include "support/battle_fixture.h"

class BattlersTest : public BattleEffectTest {
 protected:
  static constexpr uint64_t kPartyCountWord = 0x45ca60, kHandlerTable = 0x318503;
  static constexpr uint64_t kModelSize = 0x6f450, kDeathReset = 0x6f718, kRateMask = 0x6f590;
  static constexpr uint64_t kCommandStatusMask = 0x6f5c0;  // words 2 and 3 kept by a cleared command

  void SetUp() override {
    BattleEffectTest::SetUp();
    image().write<uint64_t>(kPartyCountWord, guest_addr(&party_count_));
    const int32_t* values = guest_ptr<int32_t>(battle_role(BattleRole::kMagicStatusHandlers));
    for (uint64_t s = 0; s < 18; ++s) image().write<uint8_t>(kHandlerTable + s, static_cast<uint8_t>(values[s]));
    image().write(kModelSize, std::array<float, 2>{40.0f, 56.0f});
    image().write(kDeathReset, std::array<int32_t, 2>{100, -7});
    image().write<uint64_t>(kRateMask, 0xfffffff0fffff000ull);
    image().write<uint64_t>(kCommandStatusMask, 0xfff7fffffffff00full);
    enemies_.assign(4, ENEMY_DATA{});
    bind_enemies();
    battle().time_unit = 30;
    for (int i = 0; i < kBattlers; ++i) {
      call(BTLACT_Init, {act_addr(i)});
      act(i).id = i;
    }
  }
  void TearDown() override {
    guest_hook_switch_set(kHookSwitchEnhance, false);
    guest_hook_switch_set(kHookSwitchCtrlUi, false);
    BattleEffectTest::TearDown();
  }

  void bind_enemies() {
    game().enemy_data = guest_addr(enemies_.data());
    game().enemy_count = static_cast<int32_t>(enemies_.size());
  }
  // Enemy record i's byte, s16, s8 or word at a byte offset.
  template <typename T>
  void enemy_set(int i, uint64_t at, T v) {
    guest_write<T>(guest_addr(&enemies_[static_cast<size_t>(i)]) + at, v);
  }
  // The result display's number effect (effect 0, five digit layers) of
  // this length in the effect work.
  void use_digit_effect(uint32_t length) {
    call(BattleClass_InitEffectWork, {self(), 35});
    use_effects(battle_test::effect_pack({{battle_test::display_effect(5, length, 2)}}));
    std::vector<anm_test::Blob> sections(3, battle_test::anime_with_images({{-1, -1}}));
    use_animes(battle_test::anime_pack({{sections[0]}, {sections[1]}, {sections[2]}}));
  }
  // The started effects of this length.
  std::vector<KelEfcCtrl*> effects_of_length(uint32_t length) {
    std::vector<KelEfcCtrl*> out;
    for (uint64_t c : active(GetEfcManager))
      if (guest_ptr<KelEfcCtrl>(c)->efc_data.effect_length == length) out.push_back(guest_ptr<KelEfcCtrl>(c));
    return out;
  }
  // Layer i's image rectangle of a started effect.
  Rectf layer_rect(const KelEfcCtrl* e, int i) {
    return guest_ptr<KelAnmCtrl>(guest_ptr<EfcRefObj>(e->refs)[i].anime)->image_rect;
  }
  MEMBER_STATUS& member(int n) { return game().members[n]; }
  // Battler record i cleared as a new battle leaves it.
  void reset(int i) {
    call(BTLACT_Init, {act_addr(i)});
    act(i).id = i;
  }
  uint32_t& st(int i, int word) { return act(i).status[word - 1]; }
  int32_t& at(int i, size_t offset) {
    return *reinterpret_cast<int32_t*>(reinterpret_cast<uint8_t*>(&act(i)) + offset);
  }
  using BattleEffectTest::at;

  int32_t party_count_ = 4;
  std::vector<ENEMY_DATA> enemies_;
};

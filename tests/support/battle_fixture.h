// The battle's effect tests: the game object as App::initApp builds it (its
// pools and texture manager), the battle object inside it, the game library's
// format texts and sub-kind table written into the synthetic image, packs and
// tables placed in game allocations (their extent known) or outside the
// memory lists, ICP images served from the game's pack, and texture uploads
// counted.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "game/battle/battle_class.h"
#include "game/core/data/data_tables.h"
#include "game/core/state/member_status.h"
#include "game/core/top/game_accessors.guest.h"
#include "game/engine/platform/files.guest.h"
#include "game/engine/platform/memory_lists.guest.h"
#include "game/engine/resource/file_manager.guest.h"
#include "game/engine/resource/texture.h"
#include "game/engine/scene/scene_pool.h"
#include "support/battle_pack.h"
#include "support/game_object_fixture.h"
#include "support/served_images.h"

class BattleEffectTest : public ServedImagesOver<GameObjectTest> {
 public:
  // The game library's data the code reads.
  static constexpr uint64_t kPackImageFormat = 0x70748, kBattleImageFormat = 0x730ca, kSubKinds = 0x3184c9;
  static constexpr uint64_t kPackShifts = 0x6f6b8, kUnpackShifts = 0x6f798;
  // Sub-kinds 0-5 as the table maps them here.
  enum : int16_t { kSource = 0, kTarget = 1, kWeapon = 2, kReference = 3, kGeneral4 = 4, kGeneral5 = 5 };

  // The game library's data the effect player reads (also for other
  // fixtures that play the battle's effects).
  static void write_library_data(SyntheticImage& image) {
    image.write(kPackShifts, std::array<int32_t, 2>{16, 8});
    image.write(kUnpackShifts, std::array<int32_t, 2>{-16, -8});
    write_text(image, kPackImageFormat, "btl/pk%d_%d_%d");
    write_text(image, kBattleImageFormat, "btl/im%d_%d");
    image.write(kSubKinds, std::array<uint8_t, 6>{0, 74, 60, 88, 102, 102});
  }
  static void write_text(SyntheticImage& image, uint64_t offset, const std::string& s) {
    for (size_t k = 0; k <= s.size(); ++k) image.write<char>(offset + k, k < s.size() ? s[k] : '\0');
  }

 protected:
  static int& uploads() { return texture_uploads(); }

  void SetUp() override {
    GameObjectTest::SetUp();
    write_library_data(image());
    call(SetStorageDirectory);
    init_app();
    texture_set_gpu_backend(counting_gpu());
    uploads() = 0;
  }

  void write_text(uint64_t offset, const std::string& s) { write_text(image(), offset, s); }

  // Bytes in a game allocation of their own size (the extent known).
  uint64_t tracked(const std::vector<uint8_t>& b) {
    const uint64_t p = call(MALLOC_, {static_cast<uint32_t>(b.size())});
    std::memcpy(guest_ptr<uint8_t>(p), b.data(), b.size());
    return p;
  }
  // Bytes outside the memory lists, room in front (read as the game reads).
  uint64_t untracked(const std::vector<uint8_t>& b) {
    loose_.emplace_back(64, 0);
    loose_.back().insert(loose_.back().end(), b.begin(), b.end());
    return guest_addr(loose_.back().data()) + 64;
  }
  void use_effects(const battle_test::Pack& p) { game().battle_effect_pack = tracked(p.bytes); }
  void use_animes(const battle_test::Pack& p) { game().battle_anime_pack = tracked(p.bytes); }
  void use_weapons(const std::vector<uint8_t>& t) { game().weapon_anime_table = tracked(t); }

  BattleClass& battle() { return game().battle; }
  uint64_t self() { return at(game().battle); }
  BTLACT& act(int i) { return battle().act[i]; }
  uint64_t act_addr(int i) { return at(battle().act[i]); }

  KelObjectAllocater& pool(GuestFn accessor) { return *guest_ptr<KelObjectAllocater>(call(accessor)); }
  // The active list's controls, in order.
  std::vector<uint64_t> active(GuestFn accessor) {
    std::vector<uint64_t> out;
    for (uint64_t c = pool(accessor).head; c != 0; c = guest_ptr<PooledHeader>(c)->next) out.push_back(c);
    return out;
  }
  size_t free_count(GuestFn accessor) {
    size_t n = 0;
    for (uint64_t c = pool(accessor).free_list; c != 0; c = guest_ptr<PooledHeader>(c)->next) ++n;
    return n;
  }
  KelTexture& texture(int32_t n) { return *guest_ptr<KelTexture>(call(GetTexture, {static_cast<uint32_t>(n)})); }
  std::string loaded_name(int32_t n) {
    const KelTexture& t = texture(n);
    return t.format != 0 && t.file_name != 0 ? guest_ptr<const char>(t.file_name) : "";
  }
  static uint32_t w(int32_t v) { return static_cast<uint32_t>(v); }

  std::deque<std::vector<uint8_t>> loose_;
};

// The battle rules' tests: the battle object inside the fixture's game
// object with its battler records at their offsets, N party slots (the
// library's int behind the word at 0x45ca60), party battlers linked to the
// game object's member records, enemy and magic records in tables of the
// game object, and the game library's command masks and target-kind table
// written into the synthetic image. The acting table starts free and the
// action counter at -1, as the battle's set-up leaves them.
class BattleTest : public GameObjectTest {
 protected:
  static constexpr uint64_t kPartyCountWord = 0x45ca60;
  static constexpr uint64_t kCommandStatusMask = 0x6f5c0;  // u64 ANDed into status words 2 and 3
  static constexpr uint64_t kActionRateReset = 0x6f718;    // 8 bytes put into +168
  static constexpr uint64_t kTargetKinds = 0x3184d0;       // 13 u16 handler entries
  // The test image's values for those constants.
  static constexpr uint64_t kCommandStatusMaskValue = 0xfff7fffffffff00full;
  static constexpr int32_t kActionRateResetValue[2] = {100, 0};

  void SetUp() override {
    GameObjectTest::SetUp();
    image().write(kPartyCountWord, guest_addr(&party_count_));
    image().write(kCommandStatusMask, kCommandStatusMaskValue);
    image().write(kActionRateReset, std::array<int32_t, 2>{kActionRateResetValue[0], kActionRateResetValue[1]});
    reset_battle();
    game().enemy_data = guest_addr(enemies_.data());
    game().enemy_count = static_cast<int32_t>(enemies_.size());
    game().mgc_table = guest_addr(magic_.data());
    game().magic_count = static_cast<int32_t>(magic_.size());
  }

  BattleClass& battle() { return game().battle; }
  uint64_t self() { return at(game().battle); }
  BTLACT& act(int i) { return battle().act[i]; }
  uint64_t act_addr(int i) { return at(battle().act[i]); }
  // The battle object zeroed, then the acting table free, the action
  // counter at -1 and each record's id its index.
  void reset_battle() {
    std::memset(static_cast<void*>(&battle()), 0, sizeof(BattleClass));
    battle().action_sequence = -1;
    for (int32_t& e : battle().acting) e = -1;
    for (int i = 0; i < kBattlers; ++i) battle().act[i].id = i;
  }
  void set_party_count(int32_t n) { party_count_ = n; }

  // Record i in use as a party battler of member m (its member record
  // linked).
  MEMBER_STATUS& player(int i, int m) {
    BTLACT& b = act(i);
    b.in_use = 1;
    b.side = 0;
    b.unit_no = m;
    b.member = at(game().members[m]);
    return game().members[m];
  }
  // Record i in use as an enemy of enemy id e; its enemy record.
  ENEMY_DATA& enemy(int i, int e) {
    BTLACT& b = act(i);
    b.in_use = 1;
    b.side = 1;
    b.unit_no = e;
    b.auto_action = e;
    return enemies_.at(static_cast<size_t>(e));
  }
  ENEMY_DATA& enemy_data(int e) { return enemies_.at(static_cast<size_t>(e)); }
  MGC_DATA& magic(int m) { return magic_.at(static_cast<size_t>(m)); }
  uint64_t magic_addr(int m) { return guest_addr(&magic_.at(static_cast<size_t>(m))); }
  // Target kind k handled by the handler at image offset `handler`.
  void target_kind(int k, uint64_t handler) {
    image().write<uint16_t>(kTargetKinds + 2 * static_cast<uint64_t>(k),
                            static_cast<uint16_t>((handler - 0x39d8fc) / 4));
  }

  int32_t party_count_ = 4;
  std::array<ENEMY_DATA, 8> enemies_{};
  std::array<MGC_DATA, 4> magic_{};
};

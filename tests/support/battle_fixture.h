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

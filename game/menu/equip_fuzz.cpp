// Members, bags and item records as saves and event data give them, through
// every equipment operation in the order the input names, on a zero-filled
// game object whose menu object is closed. g_App in the zeroed image leads
// to the game object.
//
// The input (see tests/drivers/equip_seeds.cpp):
//   23 bytes  the kind rules, each byte % 6 naming one of the six rules
//   2 bytes   the per-hand sort flags (signed)
//   32 x 8    items 1-32: kind, flags, the four stat bytes, the job mask's
//             low byte, its bit 16-23 byte
//   3 x 20    members 0-2: five slots (s16 little-endian), the lock byte,
//             the first-hand byte, the job, the innate ability (% 5), the
//             wearable kinds (u32 little-endian), the id byte, the rule bits
//   8 bytes   the party slots' member ids (signed)
//   48 x 3    the bag: an id slot (u16 little-endian) and that id's count
//             (signed)
//   then up to 64 operations of 6 bytes: the operation, a (s16), b, c
//             (signed), d
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "game/core/data/data_tables.h"
#include "game/core/state/items.guest.h"
#include "game/core/top/app.h"
#include "game/core/top/game_class.h"
#include "game/menu/equip_candidates.guest.h"
#include "game/menu/equip_rules.guest.h"
#include "support/engine_fuzz.h"
#include "support/game_fuzz.h"

namespace {

constexpr uint64_t kKindRules = 0x319ee7, kHandSortFlags = 0x45cbb0;
constexpr uint8_t kRuleValues[6] = {0, 71, 109, 112, 148, 170};
constexpr size_t kItems = 32, kItemBytes = 8, kMembers = 3, kMemberBytes = 20, kBagSlots = 48;
constexpr size_t kHeader = 23 + 2 + kItems * kItemBytes + kMembers * kMemberBytes + 8 + kBagSlots * 3;
constexpr size_t kOpBytes = 6, kMaxOps = 64;

using Reader = FuzzBytes;

uint64_t w(int32_t v) { return static_cast<uint32_t>(v); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FuzzEngine* engine = fuzz_engine_on_colour_image();
  static auto* game = new GameClass{};
  static auto* app = [] {
    auto* a = new App{};
    std::memset(static_cast<void*>(a), 0, sizeof(App));
    const uint64_t at = guest_addr(a);
    std::memcpy(guest_image.base + kGameClassPointer, &at, 8);
    return a;
  }();
  static std::array<int32_t, 2> hand_flags{};
  static std::vector<JOB_DATA> jobs(3);
  static std::vector<PASSIVEABILITY_DATA> passives(5);
  if (size < kHeader) return 0;
  Reader r{data};

  std::memset(static_cast<void*>(game), 0, sizeof(GameClass));
  app->game = guest_addr(game);
  game->app = guest_addr(app);
  for (size_t k = 0; k < 23; ++k) guest_image.base[kKindRules + k] = kRuleValues[r.u8() % 6];
  for (int32_t& f : hand_flags) f = r.s8();
  const uint64_t table = guest_addr(hand_flags.data());
  std::memcpy(guest_image.base + kHandSortFlags, &table, 8);
  jobs[0].equip_kinds = 0x7fffff;
  jobs[1].equip_kinds = 0x3fff;
  jobs[1].equip_group = 4;
  jobs[2].equip_group = 31;
  game->job_table = guest_addr(jobs.data());
  game->job_count = static_cast<int32_t>(jobs.size());
  passives[2].rule = 2;
  passives[3].rule = 4;
  passives[4].rule = 6;
  game->passive_ability_data = guest_addr(passives.data());
  game->passive_ability_count = static_cast<int32_t>(passives.size());
  engine->call(GameClass_SetUseItemBagNo, {guest_addr(game), 0});

  for (size_t i = 1; i <= kItems; ++i) {
    ITEM_DATA& it = game->items[i];
    it.kind = r.u8();
    it.equip_flags = r.u8();
    for (uint16_t& p : it.power) p = static_cast<uint16_t>(r.s8());
    it.equip_jobs = r.u8();
    it.equip_jobs |= static_cast<uint32_t>(r.u8()) << 16;
  }
  for (size_t k = 0; k < kMembers; ++k) {
    MEMBER_STATUS& m = game->members[k];
    for (int16_t& s : m.equip) s = static_cast<int16_t>(r.u16());
    m.equip_lock = r.u8();
    m.main_hand = r.u8();
    m.job = r.u8();
    m.innate_count = 1;
    m.innate[0] = static_cast<int16_t>(r.u8() % 5);
    m.equip_kinds = r.u32();
    m.id = r.s8();
    m.rule_flags = r.u8();
    m.job_stat[0] = 100;
    m.hp = 100;
  }
  for (int32_t& id : game->party_ids[0]) id = r.s8();
  for (size_t k = 0; k < kBagSlots; ++k) {
    const uint16_t id = r.u16();
    const int8_t n = r.s8();
    game->item_list[0][k] = id;
    if (id < 640) game->item_count[0][id] = n;
  }

  const uint64_t menu = guest_addr(&game->menu);
  for (size_t op = 0; op < kMaxOps && static_cast<size_t>(r.p - data) + kOpBytes <= size; ++op) {
    const uint8_t which = r.u8();
    const int32_t a = static_cast<int16_t>(r.u16());
    const int32_t b = r.s8(), c = r.s8();
    const uint8_t d = r.u8();
    switch (which % 11) {
      case 0:
        engine->call(MenuClass_IsPartEquip, {menu, w(b), w(c)});
        break;
      case 1:
        engine->call(MenuClass_IsBothHand, {menu, w(b), w(c)});
        break;
      case 2:
        engine->call(MenuClass_IsEquip, {menu, w(a), w(b), w(c), d & 1u});
        break;
      case 3:
        engine->call(MenuClass_Equip, {menu, w(a), w(b), w(c)});
        break;
      case 4:
        engine->call(MenuClass_UnEquip, {menu, w(b), w(c)});
        break;
      case 5:
        engine->call(MenuClass_EquipTakeOffAll, {menu, w(b)});
        break;
      case 6:
        engine->call(MenuClass_IsEquipTakeOffAll, {menu, w(b)});
        break;
      case 7:
        engine->call(MenuClass_CalcAfterEquipStatus, {menu, w(b), w(c), w(a)});
        break;
      case 8:
        engine->call(MenuClass_SetAfterEquipStatus, {menu, w(b)});
        break;
      case 9:
        engine->call(MenuClass_MakeSort, {menu, w(b), w(c), d & 1u, w(a)});
        break;
      default: {
        const uint64_t m = b >= 0 && b < kMemberRecords ? guest_addr(&game->members[b]) : 0;
        engine->call(MenuClass_SetEquipStrong, {menu, m});
        break;
      }
    }
    if (game->temp_count < 0 || game->temp_count > 640) std::abort();
  }
  return 0;
}

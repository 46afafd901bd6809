// The ids a command of a target kind can choose from now, in screen order:
// the targetable battlers of a side and the group entries its allowed-target
// bits admit.
#include <algorithm>

#include "game/battle/battle_class.h"
#include "game/battle/battlers.h"
#include "game/battle/target_ids.guest.h"
#include "game/core/state/items.guest.h"
#include "game/engine/scene/obj_ctrl.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"
#include "runtime/image.h"

using namespace engine;
using namespace battlers;

namespace {

// Turns a target kind and its allowed-target bits into an ordered id list. The kind picks a
// handler byte from a table in the image, the handler gathers single battlers and negative group
// ids into a local array, and the array is copied out at the end. Enemies pass through the game's
// quick sort with keys built by enemy_key. The return value is the count, also when no output
// buffer is given.
constexpr uint64_t kKindTable = 0x318120, kKindCode = 0x38c02c;  // kinds 0-11
constexpr int32_t kLastKind = 11;
// Each value is a distance in 4-byte steps from kKindCode, as the default case's address shows.
enum Handler : uint8_t { kPlayers = 0, kEnemies = 35, kSelf = 106, kAllPlayers = 123, kEveryone = 125, kNothing = 177 };
constexpr int32_t kAllPlayersId = -2, kAllEnemiesId = -4, kEveryoneId = -6;
constexpr int32_t kSlots = 16;

// For enemies the mask 0xc0 is the same as asking for a low byte below 64. Sides other than 0 and
// 1 have no status test.
bool targetable(BTLACT* b) {
  if (b->in_use == 0 || b->object == 0) return false;
  if (b->side == 1) return (status1(b) & 0xc0u) == 0;
  if (b->side == 0) return (status2(b) & 0x20400u) == 0;
  return true;
}

// Right to left by the left edge, then lower on screen, then lower record.
int64_t enemy_key(BTLACT* b, int32_t i) {
  // With base_x 200, base_y 100, a 40 x 40 box and record 5, left is 180, foot 120 and the last
  // field 8. The fields stay apart while foot is 0 to 4095.
  const KelObjCtrl* o = guest_ptr<KelObjCtrl>(b->object);
  const int32_t left = arm::f2i(static_cast<float>(b->base_x) - o->anchor_width / 2.0f);
  const int32_t foot = arm::f2i(static_cast<float>(b->base_y) + o->anchor_height / 2.0f);
  return static_cast<int32_t>(arm::shl(left, 20) | arm::shl(foot, 8) | (13 - i));
}

}  // namespace

GUEST_NAMED(BattleClass_CreateTargetIDList, "BattleClass::CreateTargetIDList(int*, int, int, BTLACT*)") {
  GuestFrame frame(ctx, kPlace, 16 + 4 * kSlots);
  const uint64_t self = guest_pointer(ctx, 0), out = guest_pointer(ctx, 1), actor = guest_pointer(ctx, 4);
  const int32_t kind = guest_int(ctx, 2);
  const uint32_t flags = guest_uint(ctx, 3);
  int32_t ids[kSlots];
  std::fill(ids, ids + kSlots, -1);
  int32_t n = 0;
  auto add = [&](int32_t id) {
    if (n < kSlots) ids[n++] = id;
  };
  if (kind >= 0 && kind <= kLastKind) {
    const uint64_t entry_at = kKindTable + static_cast<uint64_t>(kind);
    const uint8_t handler = guest_read<uint8_t>(guest_image_addr(entry_at));
    switch (handler) {
      case kPlayers:
        for (int32_t i = 0; (flags & 0x1) != 0 && i < party_slots(); ++i)
          if (targetable(guest_ptr<BTLACT>(battler_addr(self, i)))) add(guest_ptr<BTLACT>(battler_addr(self, i))->id);
        if ((flags & 0x2) != 0) add(kAllPlayersId);
        break;
      case kEnemies:
        if ((flags & 0x4) != 0) {
          int32_t* sorted = guest_ptr<int32_t>(frame.local(0));
          int32_t m = 0;
          for (int32_t i = kFirstEnemy; i < kBattlers; ++i) {
            BTLACT* b = guest_ptr<BTLACT>(battler_addr(self, i));
            if (!targetable(b)) continue;
            // Key and id share the index m, so the sort can move them together.
            game_object()->sort_keys[m] = enemy_key(b, i);
            sorted[m++] = b->id;
          }
          call_args(frame, ctx, GameClass_QuickSort, {game_address(), frame.local(0), 0, static_cast<uint32_t>(m - 1)});
          sorted = guest_ptr<int32_t>(frame.local(0));
          // Read from the end, since the largest key is the rightmost enemy.
          for (int32_t k = m - 1; k >= 0; --k) add(sorted[k]);
        }
        if ((flags & 0x8) != 0) add(kAllEnemiesId);
        break;
      case kSelf: {
        const uint64_t who =
            guest_ptr<BattleClass>(self)->menu_battler != 0 ? guest_ptr<BattleClass>(self)->menu_battler : actor;
        if (who != 0) add(guest_ptr<BTLACT>(who)->id);
        break;
      }
      case kAllPlayers:
        add(kAllPlayersId);
        break;
      case kEveryone:
        add(kEveryoneId);
        break;
      case kNothing:
        break;
      default:
        guest_fatal_jump_table(ctx, entry_at, kKindCode + 4 * static_cast<uint64_t>(handler));
    }
  }
  // Slots of the caller's buffer past n are left untouched.
  if (out != 0 && n > 0)
    for (int32_t k = 0; k < n; ++k) guest_write<int32_t>(out + 4 * static_cast<uint64_t>(k), ids[k]);
  guest_return_int(ctx, n);
}

// The level cap at its points inside the game's functions: the extended level
// table at the master data's load, the level index of SetLV, the EXP ceiling
// of AddExp and the HP/MP ceilings of the restore magic.
//
// Bad input (the master data): the table is extended only when it is the
// game's 99 levels lying whole in its game allocation, and a table the host
// made is never extended again; otherwise the game's table stays (logged
// once). EXP arithmetic is 64-bit, capped at 2,147,483,647.
#include "enhance/tweak_level.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "enhance/hook_dispatchers.h"
#include "enhance/tweak_game.h"
#include "enhance/tweak_state.h"
#include "game/engine/scene/tracked_block.h"
#include "runtime/game_object.h"
#include "runtime/log.h"
#include "runtime/rule_limits.h"

using namespace tweak_game;

namespace {

constexpr uint64_t kBootSite = 0x3dd240;  // GameClass::LoadBootData, the table stored
constexpr uint64_t kFullHpSite = 0x3a1470, kFullMpSite = 0x3a1480, kBothHpSite = 0x3a1494,
                   kBothMpSite = 0x3a1498;  // BattleClass::SetMagicDamage's restore ceilings
constexpr uint64_t kSetLvSite = 0x3e350c;   // GameClass::SetLV, the level index in x0
constexpr uint64_t kAddExpSite = 0x3e69e8;  // GameClass::AddExp, the EXP ceiling in x1

struct LevelState {
  bool kept_logged = false;
  bool unplaced_logged = false;
  std::vector<uint64_t> made;  // the extended blocks, never freed
};
LevelState g_level;

bool made_here(uint64_t table) {
  return std::find(g_level.made.begin(), g_level.made.end(), table) != g_level.made.end();
}

void extend_table(GuestContext* ctx) {
  const uint64_t game = ctx->x[19];
  if (game == 0) return;
  if (ctx->x[25] != game + kStoryWords) {
    log_printf("level: table pointer not at GameClass+0x213f8 (%#llx), not extended\n",
               static_cast<unsigned long long>(ctx->x[25] - game));
    return;
  }
  const uint64_t table = at<uint64_t>(game, kLevelTable);
  if (table == 0 || made_here(table)) return;
  const uint64_t end = tracked_block_end(table);
  const int32_t count = at<uint8_t>(table, 0) << 8 | at<uint8_t>(table, 1);
  if (end < table + kLevelTableBytes || count != kLevelTableLevels) {
    if (!g_level.kept_logged) {
      g_level.kept_logged = true;
      log_printf("level: the level table is not the game's %d levels inside its allocation (count %d): kept\n",
                 kLevelTableLevels, count);
    }
    return;
  }
  auto* block = static_cast<uint8_t*>(std::malloc(kLevelTableExtBytes));
  if (block == nullptr) return;
  tweak_level_table_build(block, guest_ptr<const uint8_t>(table));
  g_level.made.push_back(guest_addr(block));
  put<uint64_t>(game, kLevelTable, guest_addr(block));
  rule_level_table_extension_set(guest_addr(block), kLevelTableExtLevels);
  const TweakLevelEntry top = tweak_level_entry(block, kLevelTableExtLevels - 1);
  log_printf("level: table extended to LV%d (LV%d: EXP %u, HP %d MP %d stat %d), cap LV%d\n", kLevelTableExtLevels,
             kLevelTableExtLevels, static_cast<uint32_t>(top.exp), top.hp, top.mp, top.stat, g_tweak.level_cap);
}

// A restore ceiling in register `reg` raised to the target's maximum (x19 the
// target, `field` its maximum HP or MP) under a lifted cap.
void restore_ceiling(GuestContext* ctx, int reg, uint64_t field) {
  const uint64_t target = ctx->x[19];
  if (g_tweak.level_cap == 99 || target == 0) return;
  const int32_t top = at<int32_t>(target, field);
  if (static_cast<int32_t>(ctx->x[reg]) < top) ctx->x[reg] = static_cast<uint32_t>(top);
}

void set_lv(GuestContext* ctx) {
  const int32_t cap = g_tweak.level_cap;
  if (cap >= 100 && static_cast<int32_t>(ctx->x[0]) > cap - 1) ctx->x[0] = static_cast<uint32_t>(cap - 1);
}

void add_exp(GuestContext* ctx) {
  const uint64_t record = ctx->x[24];
  if (record == 0) return;
  const int32_t exp = at<int32_t>(record, kMemberExp);
  const int32_t ceiling = static_cast<int32_t>(ctx->x[1]);
  if (exp > ceiling) ctx->x[1] = static_cast<uint32_t>(exp);
  if (!log_on(Log::kLevel)) return;
  int32_t member = -1;
  const uint64_t game = guest_game_object();
  const int64_t slot = static_cast<int64_t>(ctx->x[25]);
  if (game != 0 && ctx->x[22] != 0 && slot >= 0 && slot < kPartySlots) {
    const int32_t party = at<int32_t>(ctx->x[22], 0x2c);
    if (party >= 0 && party < kParties)
      member = at<int32_t>(game, kPartyIds + 32 * static_cast<uint64_t>(party) + 4 * static_cast<uint64_t>(slot));
  }
  log_printf("level: AddExp member %d exp %d -> %d (threshold LV%d %d)\n", member, exp, static_cast<int32_t>(ctx->x[0]),
             g_tweak.level_cap, ceiling);
}

}  // namespace

int tweak_level_hook(GuestContext* ctx, uint64_t site) {
  switch (site) {
    case kBootSite:
      extend_table(ctx);
      break;
    case kFullHpSite:
    case kBothHpSite:
      restore_ceiling(ctx, 9, kMaxHp);
      break;
    case kFullMpSite:
      restore_ceiling(ctx, 9, kMaxMp);
      break;
    case kBothMpSite:
      restore_ceiling(ctx, 10, kMaxMp);
      break;
    case kSetLvSite:
      set_lv(ctx);
      break;
    case kAddExpSite:
      add_exp(ctx);
      break;
    case 0:
      // A point of a function the loaded library does not place.
      if (!g_level.unplaced_logged) {
        g_level.unplaced_logged = true;
        log_printf("level: a level-cap point without its place in this library: left to the game\n");
      }
      break;
    default:
      break;
  }
  return 0;
}

void tweak_level_reset_for_tests() {
  g_level.kept_logged = g_level.unplaced_logged = false;
  for (const uint64_t block : g_level.made) std::free(reinterpret_cast<void*>(block));
  g_level.made.clear();
  rule_level_table_extension_set(0, 0);
}

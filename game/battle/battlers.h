// What the battler code shares: the party slot count N (a global int of the
// game's library, re-read at every use), the battler records by id, words of
// a record by offset, and the status bits the set-up, status and model code
// test.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/battle/battle_class.h"
#include "game/core/state/btlact.h"
#include "game/core/top/app.h"
#include "game/core/top/game_class.h"
#include "game/menu/menu_globals.h"
#include "runtime/arith.h"
#include "runtime/guest.h"

namespace battlers {

// N, the party slot count, taken within 0-5: records 5-12 are the enemies,
// so a party loop never reaches them whatever the word holds.
inline int32_t party_slots() {
  const int32_t n = menu::active_party_count();
  return n < 0 ? 0 : n > 5 ? 5 : n;
}

constexpr int32_t kFirstEnemy = 5;

inline uint64_t battler_addr(uint64_t battle, int32_t i) {
  return battle + offsetof(BattleClass, act) + static_cast<uint64_t>(i) * sizeof(BTLACT);
}

// The s32 (or u32) at byte `offset` of a record.
inline int32_t& word_at(BTLACT* b, size_t offset) {
  return *reinterpret_cast<int32_t*>(reinterpret_cast<uint8_t*>(b) + offset);
}
inline uint32_t& uword_at(BTLACT* b, size_t offset) {
  return *reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(b) + offset);
}

// Status words 1-4.
inline uint32_t& status1(BTLACT* b) { return b->status[0]; }
inline uint32_t& status2(BTLACT* b) { return b->status[1]; }
inline uint32_t& status3(BTLACT* b) { return b->status[2]; }
inline uint32_t& status4(BTLACT* b) { return b->status[3]; }

inline uint32_t bit(int n) { return 1u << n; }

// Stone or defeated (word 1 bits 6 or 7).
inline bool stone_or_down(BTLACT* b) { return (status1(b) & 0xc0u) != 0; }

// Timers and counters of the status block (+432 ... +607).
enum : size_t {
  kTimerGuardOut = 432,
  kTimerRate = 436,
  kTimerMultiplier0 = 440,
  kTimerMultiplier1 = 444,
  kTimerMultiplier2 = 448,
  kRepeatInterval7 = 456,
  kRepeatCount7 = 460,
  kRepeatInterval6 = 464,
  kRepeatCount6 = 468,
  kIntervalTimer = 472,
  kValue2 = 476,
  kTimerBit5 = 480,
  kTimerBit3 = 484,
  kTimerBit4 = 488,
  kCountInterval = 492,
  kCount = 496,
  kGuardCounter = 508,
  kTurn2Counter = 516,
  kTurn2Value = 520,
  kTurn3Counter = 524,
  kTurn3Value = 528,
  kTurn4Counter = 532,
  kTurn4Value = 536,
  kRestart10 = 568,
  kRestart9 = 572,
  kSpeedPercent = 592,
  kStatusBlockBegin = 432,
  kStatusBlockEnd = 608,
};

// Record fields placed by offset.
enum : size_t {
  kMultiplier0 = 320,  // parameter multipliers in 32nds
  kMultiplier1 = 324,
  kMultiplier2 = 332,
  kPlayerValue = 24,      // enemy: its id; player: the forced list's value
  kGuardOut8 = 1240,      // 8 bytes cleared when guard bit 18 ends
  kGuardValue21 = 1280,   // cleared when guard bit 21 ends
  kCommandPose = 1592,    // the pose animation, 0 none
  kAnimatedModel = 1576,  // u8: drawn with an animated model
};

// The party's base x of battler id in its row (0 front) by the layout mode;
// false for a mode that leaves it.
inline bool party_base_x(int32_t id, int32_t row, int32_t* x) {
  const int32_t mode = game_object()->game_variant;
  if (mode == 0) {
    *x = arm::add(row == 0 ? 400 : 412, arm::mul(12, id));
    return true;
  }
  if (mode == 1) {
    *x = arm::add(row == 0 ? 440 : 460, arm::mul(8, id));
    return true;
  }
  return false;
}

}  // namespace battlers

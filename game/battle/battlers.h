// What the battler code shares: the party slot count N (a global int of the
// game's library, re-read at every use), the battler records by id, words of
// a record by offset, and the status bits the set-up, status and model code
// test.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/battle/battle_class.h"
#include "game/battle/battler_params.guest.h"
#include "game/core/state/btlact.h"
#include "game/core/top/app.h"
#include "game/core/top/game_class.h"
#include "game/engine/resource/resource_calls.h"
#include "game/menu/menu_globals.h"
#include "runtime/arith.h"
#include "runtime/guest.h"
#include "runtime/guest_frame.h"
#include "runtime/image.h"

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

// A stat under its boost statuses: the percentages of the boosts that are
// on summed (S, n of them); S > 0 scales the stat by S - 100 x (n - 1)
// percent, so two boosts of 150 give 200 percent; S <= 0 leaves it.
struct Boost {
  bool on;
  int32_t rate;
};
template <size_t N>
inline int32_t boosted(int32_t v, const Boost (&boosts)[N]) {
  int32_t sum = 0, n = 0;
  for (const Boost& b : boosts) {
    if (!b.on) continue;
    sum = arm::add(sum, b.rate);
    ++n;
  }
  if (sum <= 0) return v;
  return arm::div(arm::mul(v, arm::sub(sum, arm::mul(100, n - 1))), 100);
}

// Elements of the status timers (+432, 44 words) by index.
inline int32_t& timer(BTLACT* b, int k) { return word_at(b, kBtlStatusTimers + 4 * static_cast<size_t>(k)); }
enum : int {
  kTimerBlinkCount = 11,   // blows word 2 bit 2 still absorbs
  kTimerDamageBoost = 19,  // percent on dealt damage, word 2 bit 19
  kTimerStatBoost = 22,    // percent, word 4 bit 2
  kTimerMagic1Up = 24,     // percent, word 4 bit 3
  kTimerMagic2Up = 26,     // percent, word 4 bit 4
  kTimerShiftMode = 28,    // element shift: mode 1-4, elements, uses left
  kTimerShiftElements = 29,
  kTimerShiftCount = 30,
  kTimerStrengthBoost = 36,  // percents under word 2 bit 26
  kTimerVitalityBoost = 37,
  kTimerMagic1Boost = 38,
  kTimerMagic2Boost = 39,
  kTimerSpeedBoost = 40,
  kTimerBoostAttack = 42,       // percents under word 4 bit 28: power dealt,
  kTimerBoostDamageTaken = 43,  // damage taken
};

// Strength and vitality under their boosts (word 2 bit 26 with their own
// percent, word 4 bit 2 with the stat boost's).
inline int32_t boosted_strength(BTLACT* b) {
  const Boost boosts[] = {{(status2(b) & bit(26)) != 0, timer(b, kTimerStrengthBoost)},
                          {(status4(b) & bit(2)) != 0, timer(b, kTimerStatBoost)}};
  return boosted(b->stat[0], boosts);
}
// At least 0.
inline int32_t boosted_vitality(BTLACT* b) {
  const Boost boosts[] = {{(status2(b) & bit(26)) != 0, timer(b, kTimerVitalityBoost)},
                          {(status4(b) & bit(2)) != 0, timer(b, kTimerStatBoost)}};
  const int32_t v = boosted(b->stat[1], boosts);
  return v < 0 ? 0 : v;
}

// The colour of element i (0-7) for the background's palette events: an
// index table of the library (s32 x 8 at 0x79820) into the colour table the
// library's word at 0x45ca78 points to.
inline uint32_t element_colour(int i) {
  const int32_t index = guest_read<int32_t>(guest_image_addr(0x79820 + 4 * static_cast<uint64_t>(i)));
  const uint64_t table = guest_read<uint64_t>(guest_image_addr(0x45ca78));
  return guest_read<uint32_t>(table + 4 * static_cast<uint64_t>(static_cast<int64_t>(index)));
}

// The action serial lowered to the newest pending activity (the top entries
// of the acting battlers, the open script contexts); true when any is
// pending. Never raised.
bool recalc_action_serial(BattleClass* s);

// System message `message` in the top window for 40 frames with the
// library's icon word, holding the battle while it shows.
void timed_system_message(GuestFrame& frame, GuestContext* ctx, uint64_t self, int32_t message);

// Calls of the battler code: fn(self, b); a bool answer; the gauge length.
inline void call_on(GuestFrame& frame, GuestContext* ctx, GuestFn fn, uint64_t self, uint64_t b) {
  engine::call_args(frame, ctx, fn, {self, b});
}
inline bool ask(GuestFrame& frame, GuestContext* ctx, GuestFn fn, std::initializer_list<uint64_t> args) {
  return (engine::call_args(frame, ctx, fn, args) & 0xff) != 0;
}
inline int32_t my_timer(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t b) {
  return static_cast<int32_t>(engine::call_args(frame, ctx, BattleClass_CalcMyTimer, {self, b}));
}

// The object control's byte that its animation runs by (+142).
constexpr uint64_t kObjAnimeRunning = 142;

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

// The field's effects: the flag word of an effect slot, its stored states
// and the states GetEffectState reports. The slots, the effect-control table
// and the drawn list are FieldClass's (game/field/field_class.h).
#pragma once

#include <cstdint>

namespace field_effects {

constexpr int32_t kSlots = 13;
// Chara numbers an effect slot may name.
constexpr int32_t kCharas = 64;

// FieldEffectSlot::flags bits; each end B bit is end A's shifted left by one.
enum : uint32_t {
  kPlain = 0x1,         // placed by map pixels, never released at its end
  kReleaseOnEnd = 0x2,  // the effect manager frees the control at its end
  kCharaA = 0x4,        // end A belongs to a chara
  kCharaB = 0x8,
  kFollowA = 0x10,  // end A follows its chara every step (with kCharaA)
  kFollowB = 0x20,
  kCellA = 0x100,  // end A is given as a map cell
  kCellB = 0x200,
  kViewA = 0x1000,  // end A is already a view position
  kViewB = 0x2000,
};

// FieldEffectSlot::state.
enum : uint32_t {
  kFree = 0,
  kStarted = 1,  // by AddEffect, until a state pass finds the effect ended or gone
};

// What GetEffectState reports of a slot (the smaller of its two ends).
enum : int32_t {
  kEnded = 1,    // the anchored effect has reached its length
  kPlaying = 2,  // its time is below its length
  kGone = 3,     // no effect control is anchored
};

}  // namespace field_effects

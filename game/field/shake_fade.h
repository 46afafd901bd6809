// The field's screen shake and fade: what other field code reads of their
// records without calling into them.
#pragma once

#include "game/field/field_class.h"

namespace shake_fade {

// A fade record is drawn (and counts as a running effect) while its state
// is not 0.
inline bool fade_active(const FieldFadeInfo& fade) { return fade.state != 0; }
// A shake runs while its envelope is not -1.
inline bool shake_active(const FieldShakeInfo& shake) { return shake.envelope != -1; }

// The idle shake: every word 0, the envelope -1.
inline void clear_shake(FieldShakeInfo& shake) {
  shake = FieldShakeInfo{};
  shake.envelope = -1;
}

}  // namespace shake_fade

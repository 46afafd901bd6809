// The field step's system menu, driven step by step by its tests.
#pragma once

#include <cstdint>

#include "game/field/field_class.h"
#include "runtime/guest_frame.h"

// A change of mode index is pending: the requested mode word differs from
// the current one in its upper half.
inline bool field_mode_change_pending(const FieldClass* f) { return ((f->mode ^ f->next_mode) & 0xFFFF0000u) != 0; }

// The game-wide byte that keeps the field from its automatic suspend save
// and hides its save button: the preset-party start sets it, the title
// scene clears it.
uint8_t save_suppress_flag();

// The tail of one field step: the field widget's result and the slide pad
// as key bits for the next step, the menu and save buttons, the map's one
// suspend save; then the step counter.
void field_system_menu_step(GuestFrame& frame, GuestContext* ctx, uint64_t self);

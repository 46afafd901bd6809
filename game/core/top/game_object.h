// The game object's language mapping, shared by GameClass::SetLanguage and
// the language boot step: game language 1, then for a language number 0-8
// the outcome the language table gives (game language, font language).
#pragma once

#include <cstdint>

#include "runtime/guest_frame.h"

void game_apply_language(GuestFrame& frame, GuestContext* ctx, uint64_t self, int32_t lang);

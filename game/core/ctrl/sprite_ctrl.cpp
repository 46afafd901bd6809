// SpriteClass: the 2D draw-command registry of the game object.
#include "game/core/ctrl/sprite_ctrl.h"

#include <cstring>

#include "game/core/ctrl/sprite_ctrl.guest.h"
#include "game/engine/resource/resource_calls.h"
#include "runtime/guest_frame.h"

using namespace engine;

namespace {

SpriteClass* sprite_of(uint64_t self) { return guest_ptr<SpriteClass>(self); }

}  // namespace

// Every record cleared, the registry empty.
GUEST_NAMED(SpriteClass_Init, "SpriteClass::Init()") {
  SpriteClass* s = sprite_of(guest_pointer(ctx, 0));
  std::memset(s->records, 0, sizeof s->records);
  s->last = -1;
}

GUEST_NAMED(SpriteClass_GetRegistry, "SpriteClass::GetRegistry()") {
  guest_return_int(ctx, sprite_of(guest_pointer(ctx, 0))->last);
}

// The strings the registry owns freed; the registry empty. Other fields stay.
GUEST_NAMED(SpriteClass_Reset, "SpriteClass::Reset()") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  for (int32_t i = 0; i < kSpriteRecords; ++i) {
    const uint64_t text = sprite_of(self)->records[i].text;
    if (text == 0) continue;
    call_game_free(frame, ctx, text);
    sprite_of(self)->records[i].text = 0;
  }
  sprite_of(self)->last = -1;
}

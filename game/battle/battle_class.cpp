// The battle object's one-time set-up at game start.
#include "game/battle/battle_class.h"

#include <cstring>

#include "game/battle/battle_class.guest.h"
#include "game/core/top/game_accessors.guest.h"
#include "game/engine/resource/resource_calls.h"
#include "game/engine/resource/texture_manager.guest.h"
#include "runtime/guest_frame.h"

using namespace engine;

// The enemy list empty, the tap wait off, the reference-work range from
// texture 35, the acting table free and the background numbers 0.
GUEST_NAMED(BattleClass_init, "BattleClass::init()") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  BattleClass* b = guest_ptr<BattleClass>(self);
  b->tap_wait = 0;
  b->appear_count = 0;
  std::memset(b->tap_wait_param, 0, sizeof b->tap_wait_param);
  std::memset(b->appear, 0xFF, sizeof b->appear);
  frame.call(GetTextureManager);
  call_args(frame, ctx, KelTextureManager_InitReferenceWork, {guest_pointer(ctx, 0), 35, 512});
  b = guest_ptr<BattleClass>(self);
  b->action_sequence = -1;
  b->action_start_word = 0;
  for (int32_t& id : b->acting) id = -1;
  b->background[0] = 0;
  b->background[1] = 0;
}

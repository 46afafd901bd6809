// The key words of a logic step (held, pressed, auto-repeat) with their
// queries and edits, the two reserved soft-button values, and the game's
// random numbers.
//
// Safe forms: Rand divides through the arithmetic helpers, so n = INT_MIN
// and negative n give 0..|n| - 1 without a trap.
#include "game/core/state/keys.guest.h"
#include "game/core/top/game_class.h"
#include "game/engine/platform/platform_functions.guest.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"

namespace {

GameClass* game_of(GuestContext* ctx) { return guest_ptr<GameClass>(guest_pointer(ctx, 0)); }

void return_test(GuestContext* ctx, uint32_t word) { guest_return_bool(ctx, (word & guest_uint(ctx, 1)) != 0); }

// Where GameClass::Rand's call returns; Rand keeps it in its frame with n
// right after it while GetRand draws.
constexpr uint64_t kRandCallReturn = 0x3ec76c;

}  // namespace

GUEST_NAMED(GameClass_KeyState, "GameClass::KeyState(int)") { return_test(ctx, game_of(ctx)->key_state); }
GUEST_NAMED(GameClass_KeyTrigger, "GameClass::KeyTrigger(int)") { return_test(ctx, game_of(ctx)->key_trigger); }
GUEST_NAMED(GameClass_KeyRepeat, "GameClass::KeyRepeat(int)") { return_test(ctx, game_of(ctx)->key_repeat); }

GUEST_NAMED(GameClass_AddKeyState, "GameClass::AddKeyState(int)") { game_of(ctx)->key_state |= guest_uint(ctx, 1); }
GUEST_NAMED(GameClass_AddTrigger, "GameClass::AddTrigger(int)") { game_of(ctx)->key_trigger |= guest_uint(ctx, 1); }
GUEST_NAMED(GameClass_DelTrigger, "GameClass::DelTrigger(int)") { game_of(ctx)->key_trigger &= ~guest_uint(ctx, 1); }

// keyRepeatWait is kept.
GUEST_NAMED(GameClass_ClearKey, "GameClass::ClearKey()") {
  GameClass* g = game_of(ctx);
  g->key_state = 0;
  g->key_trigger = 0;
  g->key_repeat = 0;
  g->key_repeat_base = 0;
}

// The lowest held bit among bits 0-9, -1 when none is held.
GUEST_NAMED(GameClass_GetKeyStateIndex, "GameClass::GetKeyStateIndex()") {
  const uint32_t held = game_of(ctx)->key_state;
  for (int32_t i = 0; i < 10; ++i) {
    if ((held >> i & 1) != 0) {
      guest_return_int(ctx, i);
      return;
    }
  }
  guest_return_int(ctx, -1);
}

GUEST_NAMED(GameClass_ReserveSoft, "GameClass::ReserveSoft(int, int)") {
  GameClass* g = game_of(ctx);
  g->reserve_soft[0] = guest_int(ctx, 1);
  g->reserve_soft[1] = guest_int(ctx, 2);
}

GUEST_NAMED(GameClass_GetReserveSoft, "GameClass::GetReserveSoft(int)") {
  const int32_t i = guest_int(ctx, 1);
  guest_return_int(ctx, i == 0 || i == 1 ? game_of(ctx)->reserve_soft[i] : 0);
}

// 0 for n = 0 without a draw; else one draw, masked to 31 bits, remainder n
// with the sign of the draw: 0..|n| - 1.
GUEST_FUNCTION(GameClass_Rand, 0x3ec754, "GameClass::Rand(int)") {
  const int32_t n = guest_int(ctx, 1);
  if (n == 0) {
    guest_return_word(ctx, 0);
    return;
  }
  GuestFrame frame(ctx, kOffset, 32);
  guest_write<uint64_t>(frame.local(0), guest_image_addr(kRandCallReturn));
  guest_write<int32_t>(frame.local(8), n);
  frame.call(GetRand);
  const int32_t r = guest_int(ctx, 0) & 0x7fffffff;
  guest_return_word(ctx, static_cast<uint32_t>(arm::rem(r, guest_read<int32_t>(frame.local(8)))));
}

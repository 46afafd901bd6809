// The battle's small infrastructure: the two-dimensional array allocator
// shared with the map loaders, the battler record's destructor and the
// battle's answer to the application's suspend and resume.
//
// Bad input: the map loaders size arrays from the player's files, so the
// block is sized in 64 bits; a negative count or size, or a block above
// 2^31 - 1 bytes, gives null.
#include <climits>

#include "game/battle/battle_buffers.guest.h"
#include "game/battle/battle_class.h"
#include "game/core/ctrl/sound_ctrl.guest.h"
#include "game/core/top/app.h"
#include "game/core/top/game_class.h"
#include "game/engine/platform/memory_lists.guest.h"
#include "game/engine/resource/resource_calls.h"
#include "game/engine/scene/anm_ctrl.guest.h"
#include "runtime/arith.h"
#include "runtime/guest_args.h"
#include "runtime/guest_frame.h"

using namespace engine;

// One _MALLOC block (current memory-list type): a table of `rows` row
// pointers followed by the rows of columns x cellSize bytes, cells not
// initialised; null when the allocation fails.
GUEST_NAMED(createArray2D, "createArray2D(int, int, int)") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20));
  const int64_t columns = static_cast<int32_t>(guest_uint(ctx, 0));
  const int64_t rows = static_cast<int32_t>(guest_uint(ctx, 1));
  const int64_t cell = static_cast<int32_t>(guest_uint(ctx, 2));
  if (columns < 0 || rows < 0 || cell < 0 || columns * cell > INT32_MAX ||
      rows * 8 + rows * (columns * cell) > INT32_MAX) {
    guest_set_pointer(ctx, 0, 0);
    return;
  }
  ctx->x[19] = static_cast<uint64_t>(rows);
  ctx->x[20] = static_cast<uint64_t>(columns * cell);
  const uint64_t block =
      call_game_malloc(frame, ctx, static_cast<int32_t>(rows * 8 + rows * static_cast<int64_t>(ctx->x[20])));
  if (block == 0) {
    guest_set_pointer(ctx, 0, 0);
    return;
  }
  const uint64_t n = ctx->x[19];
  const uint64_t stride = ctx->x[20];
  for (uint64_t i = 0; i < n; ++i) guest_write<uint64_t>(block + 8 * i, block + 8 * n + i * stride);
  guest_set_pointer(ctx, 0, block);
}

// The animation controls' images go back, the second control's first.
GUEST_NAMED(BTLACT_destructor, "BTLACT::~BTLACT()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  call_args(frame, ctx, KelAnmCtrl_Release, {ctx->x[19] + offsetof(BTLACT, anim) + sizeof(KelAnmCtrl)});
  call_args(frame, ctx, KelAnmCtrl_Release, {ctx->x[19] + offsetof(BTLACT, anim)});
}

// In the main phase the battle pauses: a sound, the second effect track
// stopped, and the pause phase now.
GUEST_NAMED(BattleClass_Suspend, "BattleClass::Suspend()") {
  constexpr int32_t kMainPhase = 2, kPausePhase = 5;
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  if (guest_ptr<BattleClass>(ctx->x[19])->phase != kMainPhase) return;
  const uint64_t sound = game_address() + offsetof(GameClass, sound_ctrl);
  call_args(frame, ctx, SoundCtrlClass_ReserveSE, {sound, 10});
  call_args(frame, ctx, SoundCtrlClass_Stop, {sound, 2, 0});
  BattleClass* b = guest_ptr<BattleClass>(ctx->x[19]);
  b->phase = kPausePhase;
  b->next_phase = kPausePhase;
}

// The battle stays paused until its own pause handling leaves it.
GUEST_NAMED(BattleClass_Resume, "BattleClass::Resume()") { static_cast<void>(ctx); }

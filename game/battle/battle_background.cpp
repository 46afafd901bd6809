// The battle background's effect slots and palette fade, and the battle's
// timed wait.
//
// Safe form: only background slots 0 and 1 exist; another slot number starts
// nothing (false) and its release does nothing.
#include <algorithm>

#include "game/battle/battle_background.guest.h"
#include "game/battle/battle_class.h"
#include "game/battle/battle_pools.guest.h"
#include "game/battle/effect_play.guest.h"
#include "game/core/ctrl/palette_ctrl.guest.h"
#include "game/core/top/app.h"
#include "game/core/top/game_accessors.guest.h"
#include "game/core/top/game_class.h"
#include "game/engine/resource/resource_calls.h"
#include "game/engine/scene/efc_ctrl.h"
#include "runtime/guest_frame.h"

using engine::call_args;

namespace {

constexpr int32_t kBackgroundTexture = 12;
constexpr uint32_t kTimedWait = 0x2;
constexpr int32_t kPaletteFade = 1;
constexpr int32_t kSlotLayers[2] = {0, 7};

uint64_t word(int32_t v) { return static_cast<uint32_t>(v); }

}  // namespace

// Effect `effect`, variant `variant` played in background slot `slot`
// (layer 0 or 7), kept in the slot past its last frame and stepped and
// drawn by the battle through it, not by the effect manager. The slot's old
// control is released first, also when the new one fails.
GUEST_NAMED(BattleClass_SetBtlBgEffect, "BattleClass::SetBtlBgEffect(int, int, int, int)") {
  GuestFrame frame(ctx, kPlace, 64, GuestSaves{}.x(19, 20, 21, 22, 23));
  const int32_t slot = guest_int(ctx, 1);
  if (slot != 0 && slot != 1) return guest_return_bool(ctx, false);
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_uint(ctx, 1);
  ctx->x[21] = guest_uint(ctx, 2);
  ctx->x[22] = guest_uint(ctx, 3);
  ctx->x[23] = guest_uint(ctx, 4);
  call_args(frame, ctx, BattleClass_ReleaseBtlBgEffect, {ctx->x[19], ctx->x[20]});
  const uint64_t e =
      call_args(frame, ctx, BattleClass_EffectPlay,
                {ctx->x[19], ctx->x[21], ctx->x[22], 0, 0, ctx->x[23], word(kSlotLayers[slot]), word(-1)});
  if (e == 0) return guest_return_bool(ctx, false);
  KelEfcCtrl* c = guest_ptr<KelEfcCtrl>(e);
  c->managed = 0;
  guest_ptr<BattleClass>(ctx->x[19])->bg_effect[slot] = e;
  c->persistent = true;
  guest_return_bool(ctx, true);
}

// A palette event on the background image once it is loaded; the fade is
// marked as started either way.
GUEST_NAMED(BattleClass_SetBtlBgFadeEvent, "BattleClass::SetBtlBgFadeEvent(int, int, int, bool)") {
  GuestFrame frame(ctx, kPlace, 64, GuestSaves{}.x(19, 20, 21, 22, 23));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_uint(ctx, 1);
  ctx->x[21] = guest_uint(ctx, 2);
  ctx->x[22] = guest_uint(ctx, 3);
  ctx->x[23] = guest_uint(ctx, 4) & 0xff;
  const uint64_t t = call_args(frame, ctx, GetTexture, {word(kBackgroundTexture)});
  if (t != 0 && guest_read<uint32_t>(t + 4) != 0)
    call_args(frame, ctx, PaletteCtrlClass_SetPaletteEvent,
              {game_address() + offsetof(GameClass, palette_ctrl), word(kBackgroundTexture), word(kPaletteFade),
               ctx->x[20], ctx->x[21], ctx->x[22], ctx->x[23], 0});
  guest_ptr<BattleClass>(ctx->x[19])->bg_fade = 1;
}

// A timed wait of at least `frames`; a running longer wait is kept.
GUEST_NAMED(BattleClass_SetBtlWait, "BattleClass::SetBtlWait(int)") {
  BattleClass* bc = guest_ptr<BattleClass>(guest_pointer(ctx, 0));
  bc->wait_count = std::max(bc->wait_count, guest_int(ctx, 1));
  bc->wait_flags |= kTimedWait;
}

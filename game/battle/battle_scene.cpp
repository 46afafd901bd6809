// The battle scene's life cycle: the bottom message's release and the end
// of a battle (the party's state written back, the battle's images and
// memory released, the next game mode asked for).
#include "game/battle/battle_class.h"
#include "game/battle/battle_scene.guest.h"
#include "game/battle/battlers.h"
#include "game/core/ctrl/palette_ctrl.guest.h"
#include "game/core/ctrl/sound_ctrl.guest.h"
#include "game/core/state/member_status.h"
#include "game/core/top/app.guest.h"
#include "game/core/top/app.h"
#include "game/core/top/game_class.h"
#include "game/core/top/game_step.guest.h"
#include "game/engine/resource/resource_calls.h"
#include "game/engine/scene/anm_ctrl.guest.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"

using namespace engine;

namespace {

constexpr uint32_t kDownOrStone = 0xC0;  // status word 1: KO, stone
constexpr uint32_t kAfterBattleRecovery = 0x100;
constexpr uint32_t kKeptConditions = 0x20FF;
constexpr int32_t kFirstBattleTexture = 12;
constexpr int32_t kTextureSlots = 512;
constexpr int32_t kBattleMemoryList = 5;

BattleClass* battle_of(uint64_t p) { return guest_ptr<BattleClass>(p); }

bool standing(const BTLACT& a) { return (a.status[0] & kDownOrStone) == 0; }

// The after-battle recovery of `max` by `percent`: at least 1 while the
// percentage is positive.
int32_t recovery(int32_t max, int32_t percent) {
  if (percent <= 0) return 0;
  const int32_t v = arm::div(arm::mul(max, percent), 100);
  return v < 1 ? 1 : v;
}

void write_back_party(BattleClass* b) {
  const int32_t n = battlers::party_slots();
  if (n <= 0) return;
  int32_t hp_share = 0, mp_share = 0;
  for (int32_t i = 0; i < n; ++i) {
    const BTLACT& a = b->act[i];
    if (a.in_use == 0 || !standing(a)) continue;
    const MEMBER_STATUS* m = guest_ptr<MEMBER_STATUS>(a.member);
    hp_share = arm::add(hp_share, m->effect[17]);
    mp_share = arm::add(mp_share, m->effect[18]);
  }
  const bool recover = (b->state_flags & kAfterBattleRecovery) != 0;
  for (int32_t i = 0; i < n; ++i) {
    BTLACT& a = b->act[i];
    if (a.in_use == 0) continue;
    MEMBER_STATUS* m = guest_ptr<MEMBER_STATUS>(a.member);
    m->hp = a.hp;
    m->mp = a.mp;
    if (standing(a) && recover) {
      m->hp = arm::add(m->hp, recovery(a.max_hp, arm::add(m->effect[15], hp_share)));
      m->mp = arm::add(m->mp, recovery(a.max_mp, arm::add(m->effect[16], mp_share)));
    }
    if (m->hp > m->max_hp) m->hp = m->max_hp;
    if (m->mp > m->max_mp) m->mp = m->max_mp;
    if ((a.status[0] & 2) != 0) a.status[0] = (a.status[0] & ~3u) | 1;
    m->model_override = 0;
    m->condition = a.status[0] & kKeptConditions;
  }
}

}  // namespace

// Every line below the count freed and cleared, then the line array.
GUEST_FUNCTION(BattleClass_ReleaseBottomMessage, 0x383310, "BattleClass::ReleaseBottomMessage()") {
  GuestFrame frame(ctx, kOffset, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  for (ctx->x[20] = 0; static_cast<int32_t>(ctx->x[20]) < battle_of(ctx->x[19])->bottom_line_count; ++ctx->x[20]) {
    const uint64_t lines = battle_of(ctx->x[19])->bottom_lines;
    if (lines != 0) call_game_free_at(frame, ctx, lines + 8 * ctx->x[20]);
  }
  call_game_free_at(frame, ctx, ctx->x[19] + offsetof(BattleClass, bottom_lines));
  battle_of(ctx->x[19])->bottom_line_count = 0;
  battle_of(ctx->x[19])->bottom_first = 0;
}

GUEST_NAMED(BattleClass_EndBattle, "BattleClass::EndBattle()") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20, 21));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[21] = game_address();
  battle_of(ctx->x[19])->battle_flags = 0;
  battle_of(ctx->x[19])->bottom_active = 0;
  battle_of(ctx->x[19])->bottom_paged = 1;
  call_args(frame, ctx, BattleClass_ReleaseBottomMessage, {ctx->x[19]});
  write_back_party(battle_of(ctx->x[19]));
  for (ctx->x[20] = 0; ctx->x[20] < static_cast<uint64_t>(kBattlers); ++ctx->x[20]) {
    const BTLACT& a = battle_of(ctx->x[19])->act[ctx->x[20]];
    if (a.in_use == 0) continue;
    const uint64_t act = guest_addr(&a);
    call_args(frame, ctx, KelAnmCtrl_Release, {act + offsetof(BTLACT, anim)});
    call_args(frame, ctx, KelAnmCtrl_Release, {act + offsetof(BTLACT, anim) + sizeof(KelAnmCtrl)});
  }
  const uint64_t palette = ctx->x[21] + offsetof(GameClass, palette_ctrl);
  for (ctx->x[20] = kFirstBattleTexture; ctx->x[20] < static_cast<uint64_t>(kTextureSlots); ++ctx->x[20]) {
    call_args(frame, ctx, PaletteCtrlClass_ResetPaletteEvent, {palette, ctx->x[20]});
    call_args(frame, ctx, PaletteCtrlClass_DisposeImage, {palette, ctx->x[20]});
  }
  BattleClass* b = battle_of(ctx->x[19]);
  b->phase = 0;
  b->next_phase = 0;
  if ((b->end_flags & 8) != 0 && (b->end_flags & 2) != 0 && (b->state_flags & 0x200) != 0) b->end_mode = 3;
  if ((battle_of(ctx->x[19])->end_flags & 4) == 0)
    call_args(frame, ctx, SoundCtrlClass_ReserveBGM, {ctx->x[21] + offsetof(GameClass, sound_ctrl), 0, 0});
  call_args(frame, ctx, App_releaseMemoryList, {app_address(), kBattleMemoryList});
  call_args(frame, ctx, GameClass_ModeChange, {ctx->x[21], static_cast<uint32_t>(battle_of(ctx->x[19])->end_mode)});
}

// The hand cursors of target selection: the target widget, one cursor over
// the selected battler or a shimmering row of them over a group, each
// swaying a little out of phase with the others.
//
// Safe forms: a battler id outside 0-12 gets no cursor; a group of the party
// stops at the fifth battler whatever the party count says.
#include <algorithm>

#include "game/battle/battle_class.h"
#include "game/battle/battlers.h"
#include "game/battle/command_menu.h"
#include "game/battle/target_cursors.guest.h"
#include "game/core/draw/strings.guest.h"
#include "game/ui/ui_calls.h"
#include "runtime/guest_hooks.h"

using namespace battlers;
using namespace command_menu;
using engine::call_args;

namespace {

// Scene object fields: the home position, the box's width, the drawn
// position.
constexpr uint64_t kObjHomeX = 28, kObjHomeY = 32, kObjBoxWidth = 176, kObjDrawX = 184, kObjDrawY = 188;
constexpr uint64_t kLeftBoundSite = 0x397934;
constexpr int32_t kMinWidth = 48, kLeftBound = 6, kEnemyShift = 8, kMirrorX = 488, kShift = 14, kRaise = 12;
constexpr uint32_t kKeptInPlace = 1u << 10, kPlayerHidden = 0x20400;
constexpr uint32_t kMirrored = 4;
constexpr int32_t kAllPlayers = -2, kAllEnemies = -4, kEveryone = -6;
constexpr int32_t kStartWithoutActor = 11;

float obj_float(uint64_t obj, uint64_t at) { return guest_read<float>(obj + at); }

}  // namespace

GUEST_FUNCTION(BattleClass_DrawTargetCursor, 0x397850, "BattleClass::DrawTargetCursor(int, int)") {
  HOOK_ENTRY(ctx, ctrlui_draw_hook, kOffset);
  const uint64_t self = guest_pointer(ctx, 0);
  const int32_t id = guest_int(ctx, 1), alpha = guest_int(ctx, 2);
  if (alpha == 0 || id < 0 || id >= kBattlers) return;
  const BattleClass* b = battle(self);
  const BTLACT& a = b->act[id];
  if (a.in_use == 0 || a.object == 0) return;
  const bool enemy = a.side != 0;
  if (enemy ? (a.status[0] & 0xff) >= 64 : (a.status[1] & kPlayerHidden) != 0) return;
  const uint64_t obj = a.object;
  int32_t x = 0, y = 0;
  if (enemy && (a.status[1] & kKeptInPlace) != 0) {
    x = arm::add(arm::f2i(obj_float(obj, kObjHomeX)), kEnemyShift);
    y = arm::f2i(obj_float(obj, kObjHomeY));
  } else {
    guest_set_word(ctx, 0, w32(kLeftBound));
    guest_set_word(ctx, 1, w32(std::max(kMinWidth, arm::f2i(obj_float(obj, kObjBoxWidth)))));
    HOOK_OBSERVE(ctx, enh_text_hook, kLeftBoundSite);
    const int32_t bound = guest_int(ctx, 0), half = arm::div(guest_int(ctx, 1), 2);
    const int32_t left = std::max(bound, arm::f2i(obj_float(obj, kObjDrawX) - static_cast<float>(half)));
    y = arm::f2i(obj_float(obj, kObjDrawY));
    const uint32_t sway = (static_cast<uint32_t>(b->frame_counter) + static_cast<uint32_t>(id)) / 4 % 4;
    x = arm::add(arm::add(left, static_cast<int32_t>(sway)), enemy ? kEnemyShift : 0);
  }
  const bool mirrored = battle(self)->battle_flags == kMirrored;
  x = mirrored ? arm::sub(kMirrorX, x) : arm::sub(x, kShift);
  GuestFrame frame(ctx, kOffset, 16);
  call_args(frame, ctx, GameClass_DrawCursor,
            {game_address(), w32(x), w32(arm::sub(y, kRaise)), mirrored ? 1u : 0u, w32(alpha)});
}

// x19 the battle, x20 the battler index, x21 the last index of the group.
GUEST_NAMED(BattleClass_SelectTargetDraw, "BattleClass::SelectTargetDraw(KelGraphics3D*)") {
  const uint64_t self = guest_pointer(ctx, 0);
  if (select_work(self).draw_wait > 0) return;
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20, 21));
  ctx->x[19] = self;
  call_args(frame, ctx, MenuWidget_Draw, {widget_at(self, entry_index(self) + 3), guest_pointer(ctx, 1)});
  const uint64_t list = list_at(ctx->x[19], entry_index(ctx->x[19]) + 3);
  const int32_t s = selected_entry(list);
  if (s < 0) return;
  const int32_t id = entry_id(list, s);
  if (id >= 0 && id < kBattlers) {
    select_work(ctx->x[19]).target = battler_addr(ctx->x[19], id);
    call_args(frame, ctx, BattleClass_DrawTargetCursor, {ctx->x[19], w32(id), 255});
    return;
  }
  int32_t first = 0, last = -1;
  if (id == kAllPlayers) last = party_slots() - 1;
  if (id == kAllEnemies) first = kFirstEnemy, last = kBattlers - 1;
  if (id == kEveryone) last = kBattlers - 1;
  ctx->x[21] = w32(last);
  for (ctx->x[20] = w32(first); static_cast<int32_t>(ctx->x[20]) <= static_cast<int32_t>(ctx->x[21]); ++ctx->x[20]) {
    const int32_t k = static_cast<int32_t>(ctx->x[20]);
    const BattleClass* b = battle(ctx->x[19]);
    if (id == kAllPlayers && select_work(ctx->x[19]).start_kind == kStartWithoutActor &&
        b->menu_battler == battler_addr(ctx->x[19], k))
      continue;
    const uint32_t alpha = (static_cast<uint32_t>(k) + static_cast<uint32_t>(b->frame_counter)) % 3 * 255 / 2;
    call_args(frame, ctx, BattleClass_DrawTargetCursor, {ctx->x[19], w32(k), alpha});
  }
}

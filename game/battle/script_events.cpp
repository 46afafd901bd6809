// The battle script's palette, effect and event operations on a selection
// of battlers (the actor, the party, the enemies, the target list, or all
// 13 records for a mode outside 0-3, each mode through a byte table of the
// library): status palettes restored, palette events on every model image,
// a battle effect between two battlers, and event mode (optionally lifting
// death and stone from party battlers).
//
// Safe forms: without an actor the actor selection selects nothing (the
// status palette would be given a missing battler); null entries of a
// restored target list are skipped.
#include "game/battle/battle_class.h"
#include "game/battle/battle_status_disp.guest.h"
#include "game/battle/battler_models.guest.h"
#include "game/battle/battler_wait_anim.guest.h"
#include "game/battle/battlers.h"
#include "game/battle/effect_play.guest.h"
#include "game/battle/magic_effects.guest.h"
#include "game/battle/model_slots.h"
#include "game/battle/script_events.guest.h"
#include "game/battle/script_ops.h"
#include "game/core/ctrl/palette_ctrl.guest.h"
#include "game/core/top/app.h"
#include "game/core/top/game_class.h"
#include "game/engine/resource/resource_calls.h"
#include "runtime/guest_frame.h"

using namespace engine;

namespace {

// Applies one operation to each battler of a selection, or to a single battler passed in by
// address. each_selected resolves the mode through the operation's own table and hands each
// record's address to a callback; palette_fade and event_start hold the work, so the selection
// forms and the single-battler forms behave alike. Battlers' status words are the shared state,
// and status changes come before the palette and animation calls that follow them. The battle
// effect stands apart: it maps a kind to an effect number and plays it between a source and a
// target.
constexpr uint64_t kPaletteNormalModes = 0x3185b0, kPaletteFadeModes = 0x3185b4;
constexpr uint64_t kEffectKinds = 0x3185bc, kEventModes = 0x3185c2;
constexpr uint32_t kDead = 0x80u, kStone = 0x40u;  // status0
constexpr uint32_t kDanger = 1u << 29;             // status1
constexpr uint32_t kEventMode = 1u << 24;          // status3
constexpr int32_t kThrowVariant = 0x1000;

BTLACT* rec(uint64_t b) { return guest_ptr<BTLACT>(b); }
uint32_t w(int32_t v) { return static_cast<uint32_t>(v); }

// The handler entries of one mode table: the actor's is 0.
struct ModeEntries {
  // Each table encodes the same four selections with its own numbers, so every caller must pass
  // the values that belong to its table, such as 18, 25, 38 for the normal palette.
  uint32_t party, enemies, targets;
};

// fn(battler address) for each battler of the selection `mode`.
template <typename Fn>
void each_selected(GuestContext* ctx, uint64_t self, uint64_t table, ModeEntries entries, int32_t mode, Fn fn) {
  // The mode is signed here: -1 and 4 both select all 13 records, in use or not, so the callback
  // has to decide about in_use.
  if (mode < 0 || mode > 3) {
    for (int32_t k = 0; k < kBattlers; ++k) fn(battlers::battler_addr(self, k));
    return;
  }
  const uint32_t e = script_table_entry(table, static_cast<uint32_t>(mode));
  if (e == 0) {
    const uint64_t a = script_actor_addr(self);
    if (a != 0) fn(a);
  } else if (e == entries.party) {
    for (int32_t k = 0; k < battlers::party_slots(); ++k) fn(battlers::battler_addr(self, k));
  } else if (e == entries.enemies) {
    for (int32_t k = battlers::kFirstEnemy; k < kBattlers; ++k) fn(battlers::battler_addr(self, k));
  } else if (e == entries.targets) {
    // Count and entry are read again on each pass, so a change made by fn takes effect at once;
    // the first bound holds the walk to 13 when the count is larger.
    for (int32_t k = 0; k < kBattlers && k < battle_of(self)->work_count; ++k) {
      const uint64_t t = battle_of(self)->work_targets[k];
      if (t != 0) fn(t);
    }
  } else {
    // The address reported is that of the mode's own byte in the table.
    guest_fatal_jump_table(ctx, table + static_cast<uint32_t>(mode), e);
  }
}

void palette_fade(GuestFrame& frame, GuestContext* ctx, uint64_t b, uint32_t colour, uint32_t level, uint32_t time,
                  bool loop) {
  // A selection can contain unused records, which must not reach the palette controller.
  if (rec(b)->in_use == 0) return;
  const uint64_t pal = game_address() + offsetof(GameClass, palette_ctrl);
  each_slot(rec(b), [&](uint32_t slot) {
    // One event per slot that each_slot yields; colour, level, time and loop are the same for all
    // of them.
    call_args(frame, ctx, PaletteCtrlClass_SetPaletteEvent, {pal, slot, 1, colour, level, time, loop ? 1u : 0u, 0});
  });
}

// Switching off clears only the event bit: hp, death and stone lifted earlier are not put back.
// Lifting them needs both `on` and `revive`, and applies to side 0 only.
void event_start(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t b, bool on, bool revive) {
  BTLACT* a = rec(b);
  if (a->in_use == 0) return;
  if (!on) {
    a->status[3] &= ~kEventMode;
  } else {
    a->status[3] |= kEventMode;
    if (revive && a->side == 0) {
      if ((a->status[0] & kDead) != 0) {
        a->hp = 1;
        a->status[0] &= ~kDead;
        // The battler comes back with 1 hp, so the danger bit depends on an eighth of the maximum:
        // max_hp 80 gives 10 and sets it, max_hp 7 gives 0 and clears it.
        a->status[1] = 1 <= arm::div(a->max_hp, 8) ? a->status[1] | kDanger : a->status[1] & ~kDanger;
        // Death is cleared before the model is set, stone only afterwards, and the palette comes
        // last so that it is chosen from the final status.
        call_args(frame, ctx, BattleClass_SetBtlPlayerModel, {self, b});
        rec(b)->status[0] &= ~kStone;
        call_args(frame, ctx, BattleClass_SetStatusPal, {self, b});
      } else if ((a->status[0] & kStone) != 0) {
        // A living battler keeps its hp and model; without stone even the palette call is left
        // out.
        a->status[0] &= ~kStone;
        call_args(frame, ctx, BattleClass_SetStatusPal, {self, b});
      }
    }
  }
  // Runs for on and off alike, once status, model and palette are settled.
  call_args(frame, ctx, BattleClass_SetChrWaitAnim, {self, b});
}

}  // namespace

GUEST_NAMED(BattleClass_BSC_SetPaletteNormal, "BattleClass::BSC_SetPaletteNormal(int)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  // Unlike the fade and event operations, this one passes on unused records too.
  each_selected(ctx, self, kPaletteNormalModes, {18, 25, 38}, guest_int(ctx, 1), [&](uint64_t b) {
    call_args(frame, ctx, BattleClass_SetStatusPal, {self, b});
  });
}

GUEST_NAMED(BattleClass_BSC_SetPaletteFade, "BattleClass::BSC_SetPaletteFade(int, int, int, int, bool)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  const uint32_t colour = guest_uint(ctx, 2), level = guest_uint(ctx, 3), time = guest_uint(ctx, 4);
  const bool loop = (guest_uint(ctx, 5) & 0xff) != 0;
  each_selected(ctx, self, kPaletteFadeModes, {40, 47, 87}, guest_int(ctx, 1),
                [&](uint64_t b) { palette_fade(frame, ctx, b, colour, level, time, loop); });
}

GUEST_NAMED(BattleClass_BSC_SetPaletteFade_battler, "BattleClass::BSC_SetPaletteFade(BTLACT&, int, int, int, bool)") {
  GuestFrame frame(ctx, kPlace, 16);
  palette_fade(frame, ctx, guest_pointer(ctx, 1), guest_uint(ctx, 2), guest_uint(ctx, 3), guest_uint(ctx, 4),
               (guest_uint(ctx, 5) & 0xff) != 0);
}

GUEST_NAMED(BattleClass_BSC_SetEffect, "BattleClass::BSC_SetEffect(int, int, BTLACT&, BTLACT&, int, int)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0), source = guest_pointer(ctx, 3), target = guest_pointer(ctx, 4);
  const int32_t kind = guest_int(ctx, 1), variant = guest_int(ctx, 2);
  const uint32_t start = guest_uint(ctx, 5), layer = guest_uint(ctx, 6);
  // An unknown kind plays nothing and returns a null pointer.
  if (kind < 0 || kind > 5) return guest_return_pointer(ctx, 0);
  const uint32_t e = script_table_entry(kEffectKinds, static_cast<uint32_t>(kind));
  int32_t effect = 0;
  // The cases are table entries; `effect` is the number handed to the player, 1 to 6.
  switch (e) {
    case 0:
      effect = 1;
      break;
    case 3:
      // This one variant of entry 3 goes to the thrown item's own player, which gets neither start
      // nor layer, and the script receives a null pointer. With any other kind the same variant is
      // passed on like the rest.
      if (variant == kThrowVariant) {
        call_args(frame, ctx, BattleClass_PlayThrowItemEffect, {self, source, target});
        return guest_return_pointer(ctx, 0);
      }
      effect = 2;
      break;
    case 9:
      effect = 3;
      break;
    case 12:
      effect = 4;
      break;
    case 15:
      effect = 5;
      break;
    case 20:
      effect = 6;
      break;
    default:
      guest_fatal_jump_table(ctx, kEffectKinds + static_cast<uint32_t>(kind), e);
  }
  guest_return_pointer(ctx, call_args(frame, ctx, BattleClass_EffectPlay_act_frame,
                                      {self, w(effect), w(variant), source, target, start, layer}));
}

GUEST_NAMED(BattleClass_BSC_SetEventStartParam, "BattleClass::BSC_SetEventStartParam(int, bool, bool)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  const bool on = (guest_uint(ctx, 2) & 0xff) != 0, revive = (guest_uint(ctx, 3) & 0xff) != 0;
  each_selected(ctx, self, kEventModes, {22, 29, 45}, guest_int(ctx, 1),
                [&](uint64_t b) { event_start(frame, ctx, self, b, on, revive); });
}

GUEST_NAMED(BattleClass_BSC_SetEventStartParam_battler, "BattleClass::BSC_SetEventStartParam(BTLACT&, bool, bool)") {
  GuestFrame frame(ctx, kPlace, 16);
  event_start(frame, ctx, guest_pointer(ctx, 0), guest_pointer(ctx, 1), (guest_uint(ctx, 2) & 0xff) != 0,
              (guest_uint(ctx, 3) & 0xff) != 0);
}

// Palette effects on a battler's model textures (a rotating colour event, a
// fade toward a colour, a white flash, the status palette restored) for one
// battler or the hit entries of the working target list, and the marks of
// the targets that shake with the battle shake record.
#include "game/battle/battle_class.h"
#include "game/battle/battle_status_disp.guest.h"
#include "game/battle/battler_palettes.guest.h"
#include "game/battle/model_slots.h"
#include "game/core/ctrl/palette_ctrl.guest.h"
#include "game/core/top/app.h"
#include "game/core/top/game_class.h"
#include "game/engine/resource/resource_calls.h"
#include "game/engine/resource/texture.h"
#include "game/engine/scene/obj_ctrl.h"
#include "runtime/guest_frame.h"

using namespace engine;

namespace {

constexpr uint32_t kPendingHit = 0x1;     // status word 3: a pending hit result
constexpr uint32_t kShownResult = 0x3f0;  // status word 3: result display bits
constexpr uint32_t kRotateKind = 2, kRotateLevel = 255, kRotateTime = 8;
constexpr uint32_t kFadeLevel = 128;
constexpr uint32_t kFlushKind = 2, kFlushColour = 0xffffffff, kFlushLevel = 255, kFlushLength = 1;

uint64_t palette() { return game_address() + offsetof(GameClass, palette_ctrl); }

// Each texture slot gets a fade at level 255 and then an event on the same colour before the next
// slot is taken. `extra` is passed on unchanged as the event's last argument.
void rotate(GuestFrame& frame, GuestContext* ctx, BTLACT* b, uint32_t colour, uint32_t extra) {
  const uint64_t pal = palette();
  const bool any = each_slot(b, [&](uint32_t slot) {
    call_args(frame, ctx, PaletteCtrlClass_CreatePaletteFade, {pal, slot, 0, colour, kRotateLevel});
    call_args(frame, ctx, PaletteCtrlClass_SetPaletteEvent,
              {pal, slot, kRotateKind, colour, kRotateLevel, kRotateTime, 1, extra});
  });
  // When no slot is visited, as for a model whose image count is 0 or -1, the hold byte keeps its
  // earlier value.
  if (any) b->flags[kBtlPaletteHold] = 1;
}

// Unlike rotate, this sets no event: the slot is flushed straight after its fade is created, and
// the level is 128 instead of 255.
void fade(GuestFrame& frame, GuestContext* ctx, BTLACT* b, uint32_t colour) {
  const uint64_t pal = palette();
  const bool any = each_slot(b, [&](uint32_t slot) {
    call_args(frame, ctx, PaletteCtrlClass_CreatePaletteFade, {pal, slot, 0, colour, kFadeLevel});
    call_args(frame, ctx, PaletteCtrlClass_FlushPalette, {pal, slot});
  });
  if (any) b->flags[kBtlPaletteHold] = 1;
}

// fn(entry address) for each non-null entry of the working target list whose
// status word 3 has any of `mask`.
template <typename Fn>
void each_target(uint64_t self, uint32_t mask, Fn fn) {
  BattleClass* battle = guest_ptr<BattleClass>(self);
  // A count above kBattlers is cut to kBattlers, and a zero or negative count runs no iteration.
  const int32_t n = battle->work_count < kBattlers ? battle->work_count : kBattlers;
  for (int32_t k = 0; k < n; ++k) {
    const uint64_t t = battle->work_targets[k];
    // The status array counts from zero, so status[2] is word 3. The null test has to come first
    // because the entry is dereferenced right after it. With mask 0x3f0, a word of 0x200 passes
    // while 0x1 and 0x400 do not.
    if (t != 0 && (guest_ptr<BTLACT>(t)->status[2] & mask) != 0) fn(t);
  }
}

}  // namespace

GUEST_NAMED(BattleClass_SetPalRotate, "BattleClass::SetPalRotate(BTLACT&, int, int)") {
  GuestFrame frame(ctx, kPlace, 16);
  rotate(frame, ctx, guest_ptr<BTLACT>(guest_pointer(ctx, 1)), guest_uint(ctx, 2), guest_uint(ctx, 3));
}

GUEST_NAMED(BattleClass_SetTargetPalRotate, "BattleClass::SetTargetPalRotate(int)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint32_t colour = guest_uint(ctx, 1);
  // Targets are chosen here by the shown result, but in SetTargetPalFade by the pending hit: a
  // word of 0x1 is faded and not rotated, 0x3f0 is rotated and not faded.
  each_target(guest_pointer(ctx, 0), kShownResult,
              [&](uint64_t t) { rotate(frame, ctx, guest_ptr<BTLACT>(t), colour, 0); });
}

GUEST_NAMED(BattleClass_SetPaletteFade, "BattleClass::SetPaletteFade(BTLACT&, int)") {
  GuestFrame frame(ctx, kPlace, 16);
  fade(frame, ctx, guest_ptr<BTLACT>(guest_pointer(ctx, 1)), guest_uint(ctx, 2));
}

GUEST_NAMED(BattleClass_SetTargetPalFade, "BattleClass::SetTargetPalFade(int)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint32_t colour = guest_uint(ctx, 1);
  each_target(guest_pointer(ctx, 0), kPendingHit, [&](uint64_t t) { fade(frame, ctx, guest_ptr<BTLACT>(t), colour); });
}

GUEST_NAMED(BattleClass_StartFlushPalette, "BattleClass::StartFlushPalette(BTLACT&)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t pal = palette();
  // The result of each_slot is not used, so the flash leaves the hold byte as it was, set or
  // clear.
  each_slot(guest_ptr<BTLACT>(guest_pointer(ctx, 1)), [&](uint32_t slot) {
    // The callee takes ten arguments; eight go in the first list and the last two, both 0, are
    // stack words.
    call_args_stack(frame, ctx, PaletteCtrlClass_SetPaletteEventAll,
                    {pal, slot, kFlushKind, kFlushColour, kFlushLevel, kFlushColour, kFlushLevel, kFlushLength},
                    {0, 0});
  });
}

GUEST_NAMED(BattleClass_RestoreTargetStatusPal, "BattleClass::RestoreTargetStatusPal()") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  each_target(self, kPendingHit, [&](uint64_t t) { call_args(frame, ctx, BattleClass_SetStatusPal, {self, t}); });
}

GUEST_NAMED(BattleClass_SetTargetMotionMark, "BattleClass::SetTargetMotionMark()") {
  // This only writes guest memory and makes no guest call, so it sets up no GuestFrame.
  each_target(guest_pointer(ctx, 0), kShownResult, [](uint64_t t) { guest_ptr<BTLACT>(t)->shake_follow = 1; });
}

GUEST_NAMED(BattleClass_ClearTargetMotionMark, "BattleClass::ClearTargetMotionMark()") {
  // The result bits are read again here, so a target that lost them since it was marked keeps
  // shake_follow at 1.
  each_target(guest_pointer(ctx, 0), kShownResult, [](uint64_t t) { guest_ptr<BTLACT>(t)->shake_follow = 0; });
}

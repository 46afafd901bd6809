// How a battler shows its conditions: the tints, fades and pulses of its
// model's textures through the game's palette control, the status icon of a
// battler shown like a player, and the release of its wait effect.
#include "game/battle/battle_class.h"
#include "game/battle/battle_pools.guest.h"
#include "game/battle/battle_status_disp.guest.h"
#include "game/core/ctrl/palette_ctrl.guest.h"
#include "game/core/top/app.h"
#include "game/core/top/game_class.h"
#include "game/engine/resource/resource_calls.h"
#include "game/engine/resource/texture.h"
#include "game/engine/scene/efc_ctrl.h"
#include "game/engine/scene/obj_ctrl.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"

using namespace engine;

namespace {

constexpr uint32_t kWhite = 0xffffffff;
constexpr int32_t kFull = 255;
constexpr int32_t kFadeLevel = 64;
constexpr int32_t kPulseKind = 2, kPulseLength = 6;
// A rate of 16 and multipliers of 32 are neutral: pulse_of gives a pulse for a value on either
// side of them and none for the value itself.
constexpr int32_t kNormalRate = 16, kNormalMultiplier = 32;
// Besides being a length, this value decides the flush at the end of tint_texture, so a pulse with
// another length is treated there like the 96-frame ones.
constexpr int32_t kLongPulse = 160;

struct Row {
  // The fade loop uses this directly as an index into the status array, so a row in kFades needs 0
  // to 3.
  int word;  // status word 0-3, or -1 for a battler value
  uint32_t mask;
  uint32_t colour;
};
// The fade of a battler not shown like a player, by status word 1.
constexpr Row kFades[] = {
    {0, 1u << 12, 0x804000ff}, {0, 1u << 11, 0x008080ff}, {0, 1u << 9, 0xff0000ff}, {0, 1u << 3, 0x808000ff},
    {0, 1u << 2, 0x000000ff},  {0, 1u << 14, 0x800080ff}, {0, 0x3, 0x008000ff},
};
// These bits have no row in kFades. A word of 0x2030 holds nothing else and skips the search,
// while 0x0810 still goes in and finds bit 11.
constexpr uint32_t kFadeIgnored = (1u << 4) | (1u << 5) | (1u << 13);

// The status icons, first match.
struct Icon {
  int word;
  uint32_t mask;
  int32_t icon;
};
// The order is the priority. Word 0x4004 has bits 14 and 2 set and gives icon 6, because the row
// for bit 14 comes first. Icon 0 is a real icon, so its presence is told by the shown field and
// not by the number.
constexpr Icon kIcons[] = {
    {0, 1u << 12, 4}, {0, 1u << 11, 2}, {0, 1u << 9, 10}, {0, 1u << 3, 1}, {0, 1u << 14, 6}, {0, 1u << 2, 0},
    {0, 1u << 1, 9},  {0, 1u << 0, 8},  {1, 1u << 29, 7}, {0, 1u << 8, 5}, {0, 1u << 10, 3},
};

uint64_t palette() { return game_address() + offsetof(GameClass, palette_ctrl); }

// Splits the two displays: fades go only to battlers for which this is false, icons only to those
// for which it is true.
bool shown_like_player(const BTLACT* b) { return b->side == 0 || b->flags[kBtlCharaModel] != 0; }

// The pulse of the battler's textures: colour and length, none when 0.
struct Pulse {
  uint32_t colour;
  int32_t frames;
};
// The first true row wins, so status bits come before the rate and the rate before the
// multipliers. With rate 24 and m320 at 40 the result is red for 160 frames; the m320 row is not
// reached.
Pulse pulse_of(const BTLACT* b) {
  // The local names count the status words from 1, the array from 0: w2 is status[1] and w4 is
  // status[3].
  const uint32_t w2 = b->status[1], w4 = b->status[3];
  const int32_t rate = b->atb_rate, m320 = b->status_timer[0], m324 = b->status_timer[1];
  const int32_t m332 = b->status_interval[0];
  const struct {
    bool when;
    Pulse pulse;
  } rows[] = {
      {(w2 & (1u << 26)) != 0, {0xff00ffff, 96}},
      {(w4 & (1u << 2)) != 0, {0x00ffffff, 96}},
      {(w2 & (1u << 3)) != 0, {0xffff00ff, 96}},
      {(w2 & (1u << 5)) != 0, {0x00ff00ff, 96}},
      {(w2 & (1u << 6)) != 0, {0x008000ff, 96}},
      {(w2 & (1u << 7)) != 0, {0xff0000ff, 96}},
      {rate > kNormalRate, {0xff0000ff, kLongPulse}},
      {rate < kNormalRate, {0xffffffff, kLongPulse}},
      {m320 > kNormalMultiplier, {0x00ffffff, kLongPulse}},
      {m324 < kNormalMultiplier, {0x00ff80ff, kLongPulse}},
      {m332 < kNormalMultiplier, {0xffff00ff, kLongPulse}},
      {m320 < kNormalMultiplier, {0x008080ff, kLongPulse}},
      {m324 > kNormalMultiplier, {0x008000ff, kLongPulse}},
      {m332 > kNormalMultiplier, {0x808000ff, kLongPulse}},
  };
  for (const auto& r : rows)
    if (r.when) return r.pulse;
  return {0, 0};
}

// Repeats the low byte in red, green and blue with full alpha: 219 gives 0xdbdbdbff. A value above
// 255 would wrap, not saturate.
uint32_t grey(int32_t g) {
  const uint32_t v = static_cast<uint32_t>(g) & 0xff;
  return v << 24 | v << 16 | v << 8 | 0xff;
}

void set_color(GuestFrame& frame, GuestContext* ctx, int32_t slot, uint32_t c1, uint32_t c2) {
  call_args(frame, ctx, PaletteCtrlClass_SetPaletteColor,
            {palette(), static_cast<uint32_t>(slot), 0, c1, kFull, c2, kFull});
}
void flush(GuestFrame& frame, GuestContext* ctx, int32_t slot) {
  call_args(frame, ctx, PaletteCtrlClass_FlushPalette, {palette(), static_cast<uint32_t>(slot)});
}

void tint_texture(GuestFrame& frame, GuestContext* ctx, const BTLACT* b, int32_t slot) {
  const uint64_t pal = palette();
  const uint32_t n = static_cast<uint32_t>(slot);
  // Starting from a reset slot with its original colours makes the result depend on the present
  // statuses alone, not on the tint or pulse set before.
  call_args(frame, ctx, PaletteCtrlClass_ResetPaletteEvent, {pal, n});
  call_args(frame, ctx, PaletteCtrlClass_SetOriginalPalette, {pal, n});
  const uint32_t w1 = b->status[0];
  // Bit 7 outranks the rest: the texture keeps its original colours, and any fade or pulse status
  // is passed over.
  if ((w1 & (1u << 7)) != 0) {
    flush(frame, ctx, slot);
    return;
  }
  // This tint and the next return early, so neither is joined by a pulse.
  if ((w1 & (1u << 6)) != 0) {
    set_color(frame, ctx, slot, 0x707070ff, 0x9a9a9aff);
    return;
  }
  if ((b->status[1] & (1u << 1)) != 0) {
    set_color(frame, ctx, slot, kWhite, 0x808080ff);
    return;
  }
  if ((w1 & (1u << 8)) != 0) {
    const int32_t count = guest_read<int32_t>(guest_addr(b) + kBtlPetrifyCount);
    // Multiplying first keeps the precision: a count of 10 gives 960 / 20 = 48, whereas 10 / 20
    // would already be 0. From 48 follow g1 = 143 * 143 / 255 + 112 = 192 and g2 = (7392 + 9856) /
    // 255 = 67. Unlike the tints above, this one goes on to the pulse.
    const int32_t c = arm::div(arm::mul(96, count), 20);
    const int32_t g1 = arm::add(arm::div(arm::mul(arm::sub(191, c), 143), 255), 112);
    const int32_t g2 = arm::div(arm::add(arm::mul(154, c), 9856), 255);
    set_color(frame, ctx, slot, grey(g1), grey(g2));
  } else if (!shown_like_player(b) && (w1 & ~kFadeIgnored) != 0) {
    for (const Row& r : kFades) {
      if ((b->status[r.word] & r.mask) == 0) continue;
      call_args(frame, ctx, PaletteCtrlClass_CreatePaletteFade, {pal, n, 0, r.colour, kFadeLevel});
      // One fade per texture: with bits 12 and 11 both set, only the colour of bit 12 is used.
      break;
    }
  }
  const Pulse p = pulse_of(b);
  if (p.frames != 0)
    call_args(frame, ctx, PaletteCtrlClass_SetPaletteEvent,
              {pal, n, kPulseKind, p.colour, static_cast<uint32_t>(p.frames), kPulseLength, 0, 0});
  // The 96-frame pulses are left without a flush; no pulse or a long one gets it.
  if (p.frames == 0 || p.frames == kLongPulse) flush(frame, ctx, slot);
}

// The wait effect given back to the effect pool: its hold byte cleared, its
// return byte set.
void release_wait_effect(GuestFrame& frame, GuestContext* ctx, uint64_t self, BTLACT* b) {
  const uint64_t e = b->wait_effect;
  // With no effect held there is nothing to give back, which makes a repeated release harmless.
  if (e == 0) return;
  KelEfcCtrl* c = guest_ptr<KelEfcCtrl>(e);
  c->persistent = false;
  c->in_use = 1;
  call_args(frame, ctx, BattleClass_FreeEfcCtrl, {self, e});
  // Cleared after the controller is freed, so that the battler no longer refers to a pool entry
  // that may be handed out again.
  guest_ptr<BTLACT>(guest_addr(b))->wait_effect = 0;
}

}  // namespace

// Safe form: a battler without an object control, or a null texture in its
// list, has nothing to tint there.
GUEST_NAMED(BattleClass_SetStatusPal, "BattleClass::SetStatusPal(BTLACT&)") {
  GuestFrame frame(ctx, kPlace, 16);
  BTLACT* b = guest_ptr<BTLACT>(guest_pointer(ctx, 1));
  if (b->in_use == 0) return;
  // Comes before the object check, so a battler in use loses its hold even when it has no model to
  // tint.
  b->flags[kBtlPaletteHold] = 0;
  if (b->object == 0) return;
  const KelAnmCtrl& anime = guest_ptr<KelObjCtrl>(b->object)->anime;
  const uint64_t list = anime.image_list;
  const int32_t count = anime.image_count;
  for (int32_t k = 0; list != 0 && k < count; ++k) {
    // The list holds 8-byte guest addresses; the index of the texture found there is also its
    // palette slot.
    const uint64_t t = guest_read<uint64_t>(list + 8 * static_cast<uint64_t>(k));
    if (t != 0) tint_texture(frame, ctx, b, guest_ptr<KelTexture>(t)->index);
  }
}

GUEST_NAMED(BattleClass_SetChrStatusDisp, "BattleClass::SetChrStatusDisp(BTLACT&)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0), act = guest_pointer(ctx, 1);
  BTLACT* b = guest_ptr<BTLACT>(act);
  if (b->in_use == 0) return;
  // While the hold is set, the tints stay and so does the hold itself, since SetStatusPal is what
  // clears it.
  if (b->flags[kBtlPaletteHold] == 0) call_args(frame, ctx, BattleClass_SetStatusPal, {self, act});
  if (!shown_like_player(b)) return;
  // Cleared first, so that no match, a held icon or a status that rules icons out leaves none
  // shown. shown_param keeps its old number in those cases.
  b->shown = 0;
  if ((b->status[0] & (1u << 7)) == 0 && (b->status[1] & 1u) == 0) {
    for (const Icon& i : kIcons) {
      if ((b->status[i.word] & i.mask) == 0) continue;
      if (b->flags[kBtlIconHold] == 0) {
        b->shown_param = i.icon;
        b->shown = 1;
      }
      // The search ends at the first match even when the icon is held, so a lower row does not
      // take its place.
      break;
    }
  }
  b->status_shown = 1;
}

GUEST_NAMED(BattleClass_ClsWaitEffect, "BattleClass::ClsWaitEffect(BTLACT&)") {
  GuestFrame frame(ctx, kPlace, 16);
  BTLACT* b = guest_ptr<BTLACT>(guest_pointer(ctx, 1));
  release_wait_effect(frame, ctx, guest_pointer(ctx, 0), b);
  // Runs even when no effect was held, because the helper's early return leaves only the helper.
  b->wait_effect_data = 0;
  b->effect_work2[0] = 0;
}

GUEST_FUNCTION(BattleClass_ReleaseWaitEffect, 0x39be38, "BattleClass::ReleaseWaitEffect(BTLACT&)") {
  GuestFrame frame(ctx, kOffset, 16);
  release_wait_effect(frame, ctx, guest_pointer(ctx, 0), guest_ptr<BTLACT>(guest_pointer(ctx, 1)));
}

// Hides the icon and frees the effect but leaves the tints and wait_effect_data as they are.
GUEST_NAMED(BattleClass_SetChrStatusNoDisp, "BattleClass::SetChrStatusNoDisp(BTLACT&)") {
  GuestFrame frame(ctx, kPlace, 16);
  BTLACT* b = guest_ptr<BTLACT>(guest_pointer(ctx, 1));
  b->shown = 0;
  release_wait_effect(frame, ctx, guest_pointer(ctx, 0), b);
  b->status_shown = 0;
}

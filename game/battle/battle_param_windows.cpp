// The lower band's windows: the party window beside the enemy window, the
// wide party window of target selection, and the pieces of a party row
// (the disabling-status message, the timed-status icons, the fixed status
// icons).
//
// Safe forms: at most the five party battlers have rows whatever the party
// count says; a member or enemy record that is missing draws no name.
#include <algorithm>
#include <bit>

#include "game/battle/battle_class.h"
#include "game/battle/battle_draw_calls.h"
#include "game/battle/battle_param_windows.guest.h"
#include "game/battle/battle_provider.h"
#include "game/battle/battle_targets.guest.h"
#include "game/core/data/data_tables.guest.h"
#include "game/core/data/message_tables.guest.h"
#include "game/core/draw/chara_model.guest.h"
#include "game/core/draw/strings.guest.h"
#include "game/core/draw/windows.guest.h"
#include "game/core/state/member_status.h"
#include "game/core/top/app.h"
#include "game/core/top/game_class.h"
#include "game/core/top/game_strings.guest.h"
#include "game/engine/resource/resource_calls.h"
#include "game/menu/menu_globals.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"
#include "runtime/guest_hooks.h"

using engine::call_args;

namespace {

// The library's seven fixed status icons: {status0 mask, icon} pairs.
constexpr uint64_t kStatusIconTable = 0x318740;
// Bounds the loop over the table, whose entries are 8 bytes: a u32 mask, then an s32 icon number
// at offset 4.
constexpr int kStatusIcons = 7;

// 105 divides evenly by five, so a full party gets rows of 21, the same step the enemy window uses
// for its five rows.
constexpr int32_t kPartyRows = 5, kRowsHeight = 105;
// Anchor codes passed to the drawing calls: with kLeftTop the x given is the text's left edge,
// with kRightTop its right edge, which lines numbers up on their last digit.
constexpr int32_t kLeftTop = 9, kRightTop = 12;
constexpr int32_t kIconStep = 14;
constexpr int32_t kGaugeFrameIcon = 136, kGaugeInsideIcon = 137;
// The neutral values: a battler at rate 16 has the plain gauge colours and no speed icon, and a
// multiplier of 32 draws no icon.
constexpr int32_t kNormalRate = 16, kNormalMultiplier = 32;
// Colours are packed as red, green, blue, alpha from the high byte down, so black still needs 0xff
// in its low byte to be opaque.
constexpr uint32_t kWhite = 0xffffffffu, kBlack = 0x000000ffu, kYellow = 0xf8f800ffu;
constexpr uint32_t kDeadRed = 0xff0000ffu, kDangerOrange = 0xf26522ffu;
// These bits belong to different words: kDead is tested in status[0], kDanger in status[1], and
// the three on the next line in status[2].
constexpr uint32_t kDead = 0x80, kDanger = 0x20000000u;
constexpr uint32_t kWaiting = 0x80000, kCharging = 0x100000, kReady = 0x200000;

// Battler fields the rows read beyond the record's named ones: the charge
// count and time after the gauge, the element shift's mode and element bits
// before its use count (statusTimers 28 and 29).
constexpr size_t kChargeCount = 1040, kChargeTime = 1044;
// Byte offsets from the start of the battler record, like the others here; they are read raw
// through field(), so a change to the record's layout must be carried over by hand.
constexpr size_t kShiftMode = 544, kShiftElements = 548;
constexpr size_t kPhysicAttackRate = 320, kPhysicDamageRate = 324, kMagicDamageRate = 332;
constexpr size_t kStatusTimers = 432;

// Two colours of one gauge bar: back fills its full height, front is laid over it, one unit in
// from the top and the bottom.
struct GaugeColours {
  uint32_t back, front;
};

// Going through uint32_t keeps the upper half of the register clear: -1 becomes 0xffffffff and is
// not sign-extended to 64 bits.
uint64_t word(int32_t v) { return static_cast<uint32_t>(v); }
BattleClass* battle_of(uint64_t p) { return guest_ptr<BattleClass>(p); }
int32_t field(const BTLACT* b, size_t at) { return guest_read<int32_t>(guest_addr(b) + at); }
// Timers are consecutive s32 values, so timer 2 is read at 432 + 8 = 440. The index is not
// checked.
int32_t timer(const BTLACT* b, int k) { return field(b, kStatusTimers + 4 * static_cast<size_t>(k)); }

// The colour stays in force for the drawing calls that follow, so whoever draws next in another
// colour has to set it first.
void set_colour(GuestFrame& frame, GuestContext* ctx, uint64_t g, uint32_t colour) {
  call_args(frame, ctx, GameClass_SetColor, {game_address(), g, colour});
}

// DrawString's arguments, the hook at `site` (0: none), the call.
void text_at(GuestFrame& frame, GuestContext* ctx, uint64_t g, uint64_t text, int32_t x, int32_t y, int32_t anchor,
             uint64_t site) {
  // The registers are filled before the hook runs and the call is made after it, so a hook that
  // changes a register moves or alters this very draw. Keep the three steps in this order.
  string_registers(ctx, g, text, x, y, anchor);
  if (site != 0) HOOK_OBSERVE(ctx, ctrlui_hook, site);
  frame.call(GameClass_DrawString);
}

void icon_at(GuestFrame& frame, GuestContext* ctx, uint64_t g, int32_t icon, float x, float y, uint64_t site) {
  icon_registers(ctx, g, icon, x, y, kLeftTop, 255);
  if (site != 0) HOOK_OBSERVE(ctx, ctrlui_hook, site);
  frame.call(GameClass_DrawIcon);
}

void window_at(GuestFrame& frame, GuestContext* ctx, uint64_t g, int32_t x, int32_t y, int32_t w, int32_t h,
               uint64_t site) {
  window_registers(ctx, g, x, y, w, h, 160);
  HOOK_OBSERVE(ctx, ctrlui_hook, site);
  frame.call(GameClass_DrawWindow);
}

void fill_at(GuestFrame& frame, GuestContext* ctx, int32_t x, int32_t y, int32_t w, int32_t h, uint64_t site) {
  // The fill takes no graphics pointer or colour of its own; it uses the colour last set. Unlike
  // text_at and icon_at, this helper runs its hook without testing the site for 0.
  guest_set_pointer(ctx, 0, game_address());
  guest_set_word(ctx, 1, word(x));
  guest_set_word(ctx, 2, word(y));
  guest_set_word(ctx, 3, word(w));
  guest_set_word(ctx, 4, word(h));
  HOOK_OBSERVE(ctx, ctrlui_hook, site);
  frame.call(GameClass_FillRect);
}

// Makes a guest call, which uses the argument registers. Callers pass the result as an argument to
// text_at, so it is finished before text_at loads the registers for the string.
uint64_t number(GuestFrame& frame, GuestContext* ctx, int32_t v) {
  return call_args(frame, ctx, GameClass_sprintf,
                   {game_address(), battle_role(BattleRole::kWindowNumberFormat), word(v)});
}

// Integer division: four members give rows of 26 and leave one unit of the band over. A count of
// zero or less returns 0 instead of dividing.
int32_t row_height() {
  const int32_t rows = menu::active_party_count();
  return rows > 0 ? arm::div(kRowsHeight, rows) : 0;
}
// The clamp keeps the row index inside the five party battlers, and turns a negative count into no
// rows.
int32_t row_count() { return std::clamp(menu::active_party_count(), 0, kPartyRows); }

// One party window's places: the row's border window, the columns and the
// hook sites of the border, the four values and the exit.
struct RowLayout {
  // name_x, separator_x and icons_x are left edges, while hp_x, max_x and mp_x are right edges
  // because those numbers are drawn with kRightTop.
  int32_t border_x, border_w;
  int32_t name_x, hp_x, separator_x, max_x, mp_x, icons_x;
  uint64_t border_site, hp_site, separator_site, max_site, mp_site;
};
constexpr RowLayout kNarrow = {170, 466,      180,      320,      324,      376,     418,
                               478, 0x3880c4, 0x38827c, 0x3882b4, 0x3882e8, 0x388330};
constexpr RowLayout kWide = {2, 634, 12, 172, 176, 228, 270, 278, 0x387898, 0x387a64, 0x387a9c, 0x387ad0, 0x387b18};

// The row's border window, highlighted for the battler entering a command.
// x19 the battle, x21 g, x22 the row.
void row_border(GuestFrame& frame, GuestContext* ctx, const RowLayout& l, int32_t h) {
  const int32_t i = static_cast<int32_t>(ctx->x[22]);
  const BattleClass* b = battle_of(ctx->x[19]);
  // The menu's battler is held as a guest address, so it is compared with the address of this
  // row's battler; menu_open must also be set, as the address alone does not highlight the row.
  const bool entering = b->menu_open != 0 && b->menu_battler == guest_addr(&b->act[i]);
  guest_set_pointer(ctx, 0, game_address());
  guest_set_pointer(ctx, 1, ctx->x[21]);
  guest_set_word(ctx, 2, word(l.border_x));
  // With four members h is 26, so the borders start at 277, 303, 329 and 355. The row's text
  // begins three units lower, at 280.
  guest_set_word(ctx, 3, word(arm::add(277, arm::mul(i, h))));
  guest_set_word(ctx, 4, word(l.border_w));
  guest_set_word(ctx, 5, word(h));
  guest_set_word(ctx, 6, 160);
  guest_set_word(ctx, 7, entering ? 2 : 0);
  HOOK_OBSERVE(ctx, ctrlui_hook, l.border_site);
  // The eight argument registers are all taken by now, so the last two arguments go on the stack.
  engine::call_with_stack(frame, ctx, GameClass_DrawBorderWindow, {1, 0});
}

// The name (yellow over a black shadow for the battler entering a command),
// HP in its colour, the separator, maximum HP and MP. x19 the battle, x21 g,
// x22 the row, the battler in x`reg`.
void row_values(GuestFrame& frame, GuestContext* ctx, const RowLayout& l, int32_t yt, int reg) {
  const BTLACT* a = guest_ptr<BTLACT>(ctx->x[reg]);
  const BattleClass* b = battle_of(ctx->x[19]);
  const bool entering = b->menu_open != 0 && b->menu_battler == ctx->x[reg];
  // A battler without a member record loses only its name; HP, maximum HP and MP come from the
  // battler itself and are still drawn.
  if (a->member != 0) {
    const uint64_t name = a->member + offsetof(MEMBER_STATUS, name);
    if (entering) {
      // The shadow must come first: the yellow copy, one unit left and up, then covers it and
      // leaves black showing at the lower right.
      set_colour(frame, ctx, ctx->x[21], kBlack);
      text_at(frame, ctx, ctx->x[21], name, l.name_x, yt, kLeftTop, 0);
      set_colour(frame, ctx, ctx->x[21], kYellow);
      text_at(frame, ctx, ctx->x[21], name, l.name_x - 1, arm::sub(yt, 1), kLeftTop, 0);
    } else {
      set_colour(frame, ctx, ctx->x[21], kWhite);
      text_at(frame, ctx, ctx->x[21], name, l.name_x, yt, kLeftTop, 0);
    }
  }
  // The battler is taken again from its register after the drawing calls, in place of the pointer
  // read before them.
  a = guest_ptr<BTLACT>(ctx->x[reg]);
  // The dead bit is tested first, so a battler with both bits set shows red, not orange.
  const uint32_t hp_colour = (a->status[0] & kDead) != 0     ? kDeadRed
                             : (a->status[1] & kDanger) != 0 ? kDangerOrange
                                                             : kWhite;
  set_colour(frame, ctx, ctx->x[21], hp_colour);
  text_at(frame, ctx, ctx->x[21], number(frame, ctx, guest_ptr<BTLACT>(ctx->x[reg])->hp), l.hp_x, yt, kRightTop,
          l.hp_site);
  // Back to white before the separator, otherwise it and the two numbers after it would take the
  // HP colour.
  set_colour(frame, ctx, ctx->x[21], kWhite);
  text_at(frame, ctx, ctx->x[21], battle_role(BattleRole::kHpSeparator), l.separator_x, yt, kLeftTop, l.separator_site);
  text_at(frame, ctx, ctx->x[21], number(frame, ctx, guest_ptr<BTLACT>(ctx->x[reg])->max_hp), l.max_x, yt, kRightTop,
          l.max_site);
  text_at(frame, ctx, ctx->x[21], number(frame, ctx, guest_ptr<BTLACT>(ctx->x[reg])->mp), l.mp_x, yt, kRightTop,
          l.mp_site);
}

// The full gauge is tested before the rate: a slowed battler at 100 of 100 with a status[2] bit
// set gets blue and yellow, but the same battler without such a bit keeps the slow colours.
GaugeColours gauge_colours(const BTLACT* a) {
  if (a->atb_count >= a->atb_wait && (a->status[2] & (kWaiting | kCharging | kReady)) != 0)
    return {0x283090ffu, 0xf8e000ffu};
  if (a->atb_rate == kNormalRate) return {0xd0d0d0ffu, 0xf8f8f0ffu};
  if (a->atb_rate < kNormalRate) return {0x10a0a0ffu, 0x28f8f8ffu};
  return {0xb41818ffu, 0xf83030ffu};
}

}  // namespace

// ---- Pieces of a row -------------------------------------------------------------------------

GUEST_NAMED(BattleClass_IsStatusIconVisible, "BattleClass::IsStatusIconVisible(int)") {
  const BattleClass* b = battle_of(guest_pointer(ctx, 0));
  // With a time unit of 100, a timer of 100 or more is steady, while 99 shows only on frames where
  // the counter is odd.
  guest_return_bool(ctx, b->time_unit <= guest_int(ctx, 1) || (b->frame_counter & 1) != 0);
}

// x1 g, x2 the battler, w3 x, w4 y.
GUEST_NAMED(BattleClass_DrawPlayerErrorStatus2Msg,
            "BattleClass::DrawPlayerErrorStatus2Msg(KelGraphics3D*, BTLACT&, int, int)") {
  const BTLACT* a = guest_ptr<BTLACT>(guest_pointer(ctx, 2));
  // The order is the priority, not the order of the bits: status[0] = 0x1800 matches both 0x1000
  // and 0x800 and gives 292, because that row comes first.
  const struct {
    int word;
    uint32_t mask;
    int32_t message;
  } kRows[] = {{0, 0x80, 287},   {1, 0x1, 295},   {0, 0x1000, 292}, {0, 0x800, 291}, {0, 0x200, 289},
               {0, 0x4000, 294}, {0, 0x400, 290}, {0, 0x100, 288},  {1, 0x40, 338}};
  int32_t message = -1;
  for (const auto& r : kRows) {
    if ((a->status[r.word] & r.mask) == 0) continue;
    message = r.message;
    break;
  }
  // Nothing to show returns before the frame is set up and before the colour is touched.
  if (message < 0) return;
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20, 21));
  // The arguments move to saved registers because the calls below reuse x0 to x7.
  ctx->x[19] = guest_pointer(ctx, 1);
  ctx->x[20] = guest_uint(ctx, 3);
  ctx->x[21] = guest_uint(ctx, 4);
  set_colour(frame, ctx, ctx->x[19], kWhite);
  const uint64_t text = call_args(frame, ctx, GameClass_GetSystemMessage, {game_address(), word(message)});
  text_at(frame, ctx, ctx->x[19], text, static_cast<int32_t>(ctx->x[20]), static_cast<int32_t>(ctx->x[21]), kLeftTop,
          0);
}

// Seven slots 14 apart from (x, y); a slot with a timer blinks once less
// than one time unit is left. x19 the battle, x20 g, x21 the battler, x22 x,
// x23 y.
GUEST_NAMED(BattleClass_DrawPlayerMagicStatusIcon,
            "BattleClass::DrawPlayerMagicStatusIcon(KelGraphics3D*, BTLACT&, int, int)") {
  GuestFrame frame(ctx, kPlace, 80, GuestSaves{}.x(19, 20, 21, 22, 23));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  ctx->x[21] = guest_pointer(ctx, 2);
  ctx->x[22] = guest_uint(ctx, 3);
  ctx->x[23] = guest_uint(ctx, 4);
  // Slot k has a fixed place, x + 14 * k, so a hidden or blinking icon leaves a gap and the others
  // do not shift. Only the low byte of the visibility result counts, as it is a bool.
  auto slot = [&](int k, int32_t icon, bool timed, int32_t t) {
    if (timed && (call_args(frame, ctx, BattleClass_IsStatusIconVisible, {ctx->x[19], word(t)}) & 0xff) == 0) return;
    const int32_t x = arm::add(static_cast<int32_t>(ctx->x[22]), kIconStep * k);
    icon_at(frame, ctx, ctx->x[20], icon, static_cast<float>(x), static_cast<float>(static_cast<int32_t>(ctx->x[23])),
            0);
  };
  // Compares a multiplier with 32: 40 draws the up icon, 20 the down icon, 32 nothing. The timer
  // decides only the blinking, so a multiplier off its neutral value with timer 0 still shows on
  // odd frames.
  auto rate = [&](int k, size_t at, int32_t up, int32_t down, int timer_index) {
    const int32_t r = field(guest_ptr<BTLACT>(ctx->x[21]), at);
    if (r != kNormalMultiplier)
      slot(k, r > kNormalMultiplier ? up : down, true, timer(guest_ptr<BTLACT>(ctx->x[21]), timer_index));
  };
  // The icon numbers are not in the same order throughout: up is the lower number of the pair in
  // this row and the higher one in the next two.
  rate(0, kPhysicAttackRate, 112, 113, 2);
  rate(1, kPhysicDamageRate, 115, 114, 3);
  rate(2, kMagicDamageRate, 117, 116, 4);
  const BTLACT* a = guest_ptr<BTLACT>(ctx->x[21]);
  // One slot serves three states. Status bit 0x2 wins over any rate and blinks by timer 0;
  // otherwise a rate other than 16 picks slow or haste and blinks by timer 1.
  if ((a->status[1] & 0x2) != 0)
    slot(3, 119, true, timer(a, 0));
  else if (a->atb_rate != kNormalRate)
    slot(3, a->atb_rate < kNormalRate ? 120 : 118, true, timer(a, 1));
  a = guest_ptr<BTLACT>(ctx->x[21]);
  // A low byte under 64 means bits 0x40 and 0x80 are both clear, so either of them, the dead bit
  // included, hides this icon.
  if ((a->status[0] & 0xff) < 64 && (a->status[1] & 0x20) != 0) slot(4, 121, true, timer(a, 12));
  a = guest_ptr<BTLACT>(ctx->x[21]);
  if ((a->status[1] & 0x80) != 0) {
    // This timer counts in quarters of a time unit, so it is converted before the blink test. The
    // division drops the rest: 3 becomes 0 and blinks, 4 becomes one whole unit and is steady.
    const int32_t t = arm::mul(battle_of(ctx->x[19])->time_unit, arm::div(timer(a, 7), 4));
    slot(5, game_object()->language == 2 ? 180 : 122, true, t);
  }
  a = guest_ptr<BTLACT>(ctx->x[21]);
  if (field(a, kShiftMode) > 0) {
    // Only the low eight bits name elements, and the lowest one set picks the icon: 0x124 masks to
    // 0x24, whose lowest bit is 2, giving icon 125. The zero test matters because 0x100 masks to
    // 0, for which the bit count would be 32.
    const uint32_t elements = static_cast<uint32_t>(field(a, kShiftElements)) & 0xff;
    if (elements != 0) slot(6, 123 + std::countr_zero(elements), false, 0);
  }
}

// The fixed status icons of the library's table at x, x + 14, ..., x + 84.
GUEST_NAMED(BattleClass_DrawPlayerStatusIcon, "BattleClass::DrawPlayerStatusIcon(KelGraphics3D*, BTLACT&, int, int)") {
  GuestFrame frame(ctx, kPlace, 80, GuestSaves{}.x(19, 20, 21, 22, 23));
  // Here x19 is the loop counter, not the battle as in the other row pieces; the battle argument
  // is not used.
  ctx->x[20] = guest_pointer(ctx, 1);
  ctx->x[21] = guest_pointer(ctx, 2);
  ctx->x[22] = guest_uint(ctx, 3);
  ctx->x[23] = guest_uint(ctx, 4);
  for (ctx->x[19] = 0; ctx->x[19] < static_cast<uint64_t>(kStatusIcons); ++ctx->x[19]) {
    const uint64_t at = guest_image_addr(kStatusIconTable + 8 * ctx->x[19]);
    // One shared bit is enough, so a mask of 0x1004 matches a status of 0x4. An entry with a zero
    // mask matches nothing and its place stays empty.
    if ((guest_read<uint32_t>(at) & guest_ptr<BTLACT>(ctx->x[21])->status[0]) == 0) continue;
    const int32_t x = arm::add(static_cast<int32_t>(ctx->x[22]), kIconStep * static_cast<int32_t>(ctx->x[19]));
    icon_at(frame, ctx, ctx->x[20], guest_read<int32_t>(at + 4), static_cast<float>(x),
            static_cast<float>(static_cast<int32_t>(ctx->x[23])), 0);
  }
}

// ---- The windows -----------------------------------------------------------------------------

namespace {

// Both party windows. x19 the battle, x21 g, x22 the row, the battler in
// x20 (the narrow window) or x27 (the wide one); x23..x26 the gauge's
// inside offset and size.
void draw_window(GuestContext* ctx, uint64_t entry, bool wide) {
  // The entry hook runs before the arguments are copied to saved registers, so changes it makes to
  // them apply to the whole window.
  HOOK_OBSERVE(ctx, ctrlui_hook, entry);
  GuestFrame frame(ctx, entry, 144, GuestSaves{}.x(19, 20, 21, 22, 23, 24, 25, 26, 27));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[21] = guest_pointer(ctx, 1);
  const RowLayout& l = wide ? kWide : kNarrow;
  const int reg = wide ? 27 : 20;
  // Only the narrow window has a gauge, so only it measures the gauge icons; x23 to x26 are not
  // set for the wide one.
  if (!wide) {
    int32_t r[8] = {};
    const uint64_t rect = frame.local(0);
    // Clearing the eight words first means any value the two calls leave unwritten reads as 0, and
    // a width of 0 draws no bar.
    for (int k = 0; k < 8; ++k) guest_write<int32_t>(rect + 4 * static_cast<uint64_t>(k), 0);
    call_args(frame, ctx, GameClass_GetIconRect,
              {game_address(), kGaugeFrameIcon, rect, rect + 4, rect + 8, rect + 12});
    call_args(frame, ctx, GameClass_GetIconRect,
              {game_address(), kGaugeInsideIcon, rect + 16, rect + 20, rect + 24, rect + 28});
    for (int k = 0; k < 8; ++k) r[k] = guest_read<int32_t>(rect + 4 * static_cast<uint64_t>(k));
    // The inside's position relative to the frame: if its cell lies 2 right and 1 down of the
    // frame's, a frame drawn at (422, 284) puts the bar at (424, 285).
    ctx->x[23] = word(arm::sub(r[4], r[0]));
    ctx->x[24] = word(arm::sub(r[5], r[1]));
    ctx->x[25] = word(r[6]);
    ctx->x[26] = word(r[7]);
  }
  if (wide)
    window_at(frame, ctx, ctx->x[21], 0, 275, 640, 109, 0x3877dc);
  else
    window_at(frame, ctx, ctx->x[21], 168, 275, 472, 109, 0x387ffc);
  const int32_t h = row_height();
  for (ctx->x[22] = 0; static_cast<int32_t>(ctx->x[22]) < row_count(); ++ctx->x[22]) {
    const int32_t i = static_cast<int32_t>(ctx->x[22]);
    row_border(frame, ctx, l, h);
    ctx->x[reg] = guest_addr(&battle_of(ctx->x[19])->act[i]);
    // An unused battler keeps its bordered row but gets no contents; the rows below do not move
    // up.
    if (guest_ptr<BTLACT>(ctx->x[reg])->in_use == 0) continue;
    const int32_t yt = arm::add(280, arm::mul(i, h));
    row_values(frame, ctx, l, yt, reg);
    // The wide row ends here with three groups side by side: timed icons from 278, whose last slot
    // starts at 362, fixed icons from 374, whose last starts at 458, and the message at 504.
    if (wide) {
      call_args(frame, ctx, BattleClass_DrawPlayerMagicStatusIcon,
                {ctx->x[19], ctx->x[21], ctx->x[reg], word(l.icons_x), word(yt)});
      call_args(frame, ctx, BattleClass_DrawPlayerStatusIcon, {ctx->x[19], ctx->x[21], ctx->x[reg], 374, word(yt)});
      call_args(frame, ctx, BattleClass_DrawPlayerErrorStatus2Msg,
                {ctx->x[19], ctx->x[21], ctx->x[reg], 504, word(yt)});
      continue;
    }
    const int32_t top = arm::add(284, arm::mul(i, h));
    icon_at(frame, ctx, ctx->x[21], kGaugeFrameIcon, 422.0f, static_cast<float>(top), 0x388368);
    const int32_t dx = static_cast<int32_t>(ctx->x[23]), dy = static_cast<int32_t>(ctx->x[24]);
    const int32_t iw = static_cast<int32_t>(ctx->x[25]), ih = static_cast<int32_t>(ctx->x[26]);
    const BTLACT* a = guest_ptr<BTLACT>(ctx->x[reg]);
    const bool charging = (a->status[2] & (kCharging | kReady)) != 0;
    int32_t w = iw;
    // With an inside 50 wide, 50 of 100 gives 25, and 120 of 100 gives 60, cut to 50. A wait of 0
    // gives no bar instead of a division by zero. Charging or ready skips the sum and fills the
    // bar.
    if (!charging) w = a->atb_wait != 0 ? std::min(arm::div(arm::mul(iw, a->atb_count), a->atb_wait), iw) : 0;
    const GaugeColours c = gauge_colours(a);
    if (w > 0) {
      set_colour(frame, ctx, ctx->x[21], c.back);
      fill_at(frame, ctx, arm::add(422, dx), arm::add(top, dy), w, ih, 0x3884e4);
      set_colour(frame, ctx, ctx->x[21], c.front);
      // One down and two shorter: for an inside 6 high the front is 4 high, leaving a line of the
      // back colour above and below it.
      fill_at(frame, ctx, arm::add(422, dx), arm::add(arm::add(top, 1), dy), w, arm::sub(ih, 2), 0x388520);
    }
    a = guest_ptr<BTLACT>(ctx->x[reg]);
    // The charge bar is drawn over the full bar from the same left edge, so it has to come second;
    // the part not yet charged still shows the colours beneath.
    if (charging) {
      const int32_t count = field(a, kChargeCount), time = field(a, kChargeTime);
      // A count of 3 in a time of 10 fills 15 of 50, and a count past the time stops at 50. A time
      // of 0 or less counts as fully charged, which also avoids the division.
      const int32_t cw = time > 0 ? std::min(arm::div(arm::mul(iw, count), time), iw) : iw;
      if (cw > 0) {
        set_colour(frame, ctx, ctx->x[21], 0x00f878ffu);
        fill_at(frame, ctx, arm::add(422, dx), arm::add(top, dy), cw, ih, 0x3885bc);
        set_colour(frame, ctx, ctx->x[21], 0xf8f8f8ffu);
        fill_at(frame, ctx, arm::add(422, dx), arm::add(arm::add(top, 1), dy), cw, arm::sub(ih, 2), 0x388614);
      }
    }
    call_args(frame, ctx, BattleClass_DrawPlayerMagicStatusIcon,
              {ctx->x[19], ctx->x[21], ctx->x[reg], word(l.icons_x), word(yt)});
  }
  // The exit hook fires while the frame still stands, so it sees this window's saved registers
  // before they are restored.
  HOOK_OBSERVE(ctx, ctrlui_hook, wide ? 0x387bbc : 0x388648);
}

}  // namespace

GUEST_FUNCTION(BattleClass_DrawPlayerParamWindow, 0x387f48, "BattleClass::DrawPlayerParamWindow(KelGraphics3D*)") {
  draw_window(ctx, kOffset, false);
}

GUEST_FUNCTION(BattleClass_DrawPlayerParamWindowTargetMode, 0x38778c,
               "BattleClass::DrawPlayerParamWindowTargetMode(KelGraphics3D*)") {
  draw_window(ctx, kOffset, true);
}

// The enemy kinds in up to five rows, a count beside a kind of two or more.
// x19 the battle, x20 g, x21 the group.
GUEST_NAMED(BattleClass_DrawEnemyParamWindow, "BattleClass::DrawEnemyParamWindow(KelGraphics3D*)") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20, 21));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  // Fills enemy_groups from the current battlers; it must run before the loop, which would
  // otherwise draw the groups of an earlier state.
  call_args(frame, ctx, BattleClass_CalcEnemyGroup, {ctx->x[19]});
  window_at(frame, ctx, ctx->x[20], 0, 275, 168, 109, 0x38869c);
  HOOK_OBSERVE(ctx, ctrlui_hook, 0x3886a0);
  set_colour(frame, ctx, ctx->x[20], kWhite);
  for (ctx->x[21] = 0; ctx->x[21] < 5; ++ctx->x[21]) {
    const int32_t* group = battle_of(ctx->x[19])->enemy_groups[ctx->x[21]];
    // A kind of -1 marks an empty slot. It is skipped, not taken as the end, and later groups keep
    // their own rows.
    if (group[0] == -1) continue;
    const int32_t y = arm::add(280, arm::mul(21, static_cast<int32_t>(ctx->x[21])));
    const uint64_t enemy = call_args(frame, ctx, GameClass_GetEnemyData, {game_address(), word(group[0])});
    // The name pointer is the first field of the enemy record. When the record or the name is
    // missing, only the name is left out; a count of two or more is still drawn.
    const uint64_t name = enemy != 0 ? guest_read<uint64_t>(enemy) : 0;
    if (name != 0) text_at(frame, ctx, ctx->x[20], name, 6, y, kLeftTop, 0x388700);
    const int32_t count = battle_of(ctx->x[19])->enemy_groups[ctx->x[21]][1];
    if (count < 2) continue;
    // Like the fill, this call takes no graphics pointer. The count is drawn in the white set
    // before the loop, with its right edge at 162, inside the window's width of 168.
    guest_set_pointer(ctx, 0, game_address());
    guest_set_word(ctx, 1, word(count));
    guest_set_word(ctx, 2, 162);
    guest_set_word(ctx, 3, word(y));
    guest_set_word(ctx, 4, kRightTop);
    HOOK_OBSERVE(ctx, ctrlui_hook, 0x388724);
    frame.call(GameClass_DrawValueString);
  }
}

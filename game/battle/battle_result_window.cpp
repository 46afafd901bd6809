// The victory window: the rewards' totals, and per party member the two
// level figures with the member whose level or job level has just risen
// marked in yellow.
//
// Safe forms: at most the five party battlers have rows whatever the party
// count says.
#include <algorithm>

#include "game/battle/battle_class.h"
#include "game/battle/battle_provider.h"
#include "game/battle/battle_result_window.guest.h"
#include "game/core/data/message_tables.guest.h"
#include "game/core/data/message_tags.guest.h"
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

using engine::call_args;

namespace {

constexpr uint32_t kMirrored = 4;
constexpr int32_t kLeftMiddle = 0x11, kRightMiddle = 0x14;
// Colours are packed with red in the top byte and alpha in the lowest, so 0xffff00ff is opaque
// yellow.
constexpr uint32_t kWhite = 0xffffffffu, kYellow = 0xffff00ffu;
constexpr int32_t kPartyRows = 5;
// Steps of the victory sequence: nothing drawn up to kFirstStep and at
// kDone; the level column marked at kLevelStep, the job level column from
// kJobLevelFirst to kJobLevelLast.
constexpr int32_t kFirstStep = 1, kDone = 300, kLevelStep = 4, kJobLevelFirst = 102, kJobLevelLast = 104;
constexpr int32_t kHiddenPhase = 3;
constexpr int32_t kRisenMessage = 481, kLevelField = 16, kJobLevelField = 35;

// Goes through uint32_t so that a negative value fills only the low 32 bits of the argument: -1
// becomes 0x00000000ffffffff, not 64 set bits.
uint64_t word(int32_t v) { return static_cast<uint32_t>(v); }
const BattleClass* battle_of(uint64_t p) { return guest_ptr<BattleClass>(p); }

// x19 the battle, x20 g, x21 x0.
struct Painter {
  GuestFrame& frame;
  GuestContext* ctx;
  int32_t x0() const { return static_cast<int32_t>(ctx->x[21]); }
  void colour(uint32_t c) { call_args(frame, ctx, GameClass_SetColor, {game_address(), ctx->x[20], c}); }
  void window(int32_t y, int32_t h) {
    call_args(frame, ctx, GameClass_DrawWindow, {game_address(), ctx->x[20], word(x0()), word(y), 372, word(h), 160});
  }
  // The x given here counts from the window's left edge, while y is a screen position; only x
  // moves in the mirrored layout.
  void text(uint64_t s, int32_t x, int32_t y, int32_t anchor) {
    call_args(frame, ctx, GameClass_DrawString,
              {game_address(), ctx->x[20], s, word(arm::add(x0(), x)), word(y), word(anchor)});
  }
  uint64_t message(int32_t n) { return call_args(frame, ctx, GameClass_GetSystemMessage, {game_address(), word(n)}); }
  uint64_t number(int32_t v) {
    return call_args(frame, ctx, GameClass_sprintf,
                     {game_address(), battle_role(BattleRole::kResultNumberFormat), word(v)});
  }
  // Reads from the member last passed to GameClass_SetUserMember, so that call has to come first
  // for each row.
  uint64_t member_text(int32_t field) {
    return call_args(frame, ctx, GameClass_GetUserMemberString, {game_address(), word(field)});
  }
};

}  // namespace

GUEST_NAMED(BattleClass_BattleScaduleWinDraw, "BattleClass::BattleScaduleWinDraw(KelGraphics3D*)") {
  const BattleClass* b = battle_of(guest_pointer(ctx, 0));
  const int32_t step = b->schedule[1];
  // Leaves before the frame exists and before any register is changed. Steps above 300 are not
  // hidden, only 300 itself.
  if (step <= kFirstStep || step == kDone || b->phase == kHiddenPhase) return;
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20, 21, 22));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  // The whole flags value is compared, not one bit: 4 moves the windows to 268, but 5 or 3 leaves
  // them at 0.
  ctx->x[21] = word(b->battle_flags == kMirrored ? 268 : 0);
  Painter p{frame, ctx};

  p.window(40, 72);
  p.colour(kWhite);
  const bool ap = battle_of(ctx->x[19])->jp_won > 0;
  // Both layouts centre on y 76, the middle of the window from 40 to 112: three lines at 56, 76
  // and 96, or two at 66 and 86.
  const int32_t y1 = ap ? 56 : 66;
  // The AP line must stay last, because the loop drops it by stopping after two entries.
  const struct {
    int32_t message;
    int32_t BattleClass::*value;
  } kLines[] = {{116, &BattleClass::money_won}, {86, &BattleClass::exp_won}, {103, &BattleClass::jp_won}};
  for (int k = 0; k < (ap ? 3 : 2); ++k) {
    const int32_t y = y1 + 20 * k;
    p.text(p.message(kLines[k].message), 16, y, kLeftMiddle);
    p.text(p.number(battle_of(ctx->x[19])->*kLines[k].value), 356, y, kRightMiddle);
  }

  p.window(128, 132);
  p.text(p.message(480), 148, 140, kRightMiddle);
  p.text(p.message(478), 248, 140, kRightMiddle);
  p.text(p.message(479), 356, 140, kRightMiddle);

  const int32_t rows = std::min(menu::active_party_count(), kPartyRows);
  for (ctx->x[22] = 0; static_cast<int32_t>(ctx->x[22]) < rows; ++ctx->x[22]) {
    const int32_t i = static_cast<int32_t>(ctx->x[22]);
    const BTLACT& a = battle_of(ctx->x[19])->act[i];
    // An unused slot only skips its row, but a used slot without a member record ends the whole
    // list.
    if (a.in_use == 0) continue;
    if (a.member == 0) break;
    const uint64_t member = a.member;
    call_args(frame, ctx, GameClass_SetUserMember, {game_address(), member});
    const BattleClass* now = battle_of(ctx->x[19]);
    const bool shown = i == now->schedule[2];
    const bool level = shown && now->schedule[1] == kLevelStep;
    const bool job_level = shown && now->schedule[1] >= kJobLevelFirst && now->schedule[1] <= kJobLevelLast;
    // The row follows the slot, not the number of rows drawn, so a skipped slot leaves a gap. Slot
    // 4 lands at 240, inside the window that ends at 260.
    const int32_t y = arm::add(160, arm::mul(20, i));
    p.colour(level ? kYellow : kWhite);
    // The risen message replaces the figure at the same right edge.
    p.text(level ? p.message(kRisenMessage) : p.member_text(kLevelField), 248, y, kRightMiddle);
    p.colour(job_level ? kYellow : kWhite);
    p.text(job_level ? p.message(kRisenMessage) : p.member_text(kJobLevelField), 356, y, kRightMiddle);
    // The colour is set again before each text, since the job level column may have left it yellow
    // or white.
    p.colour(level || job_level ? kYellow : kWhite);
    // The name is stored inside the member record, so its address is passed directly without
    // reading a pointer.
    p.text(member + offsetof(MEMBER_STATUS, name), 16, y, kLeftMiddle);
  }
}

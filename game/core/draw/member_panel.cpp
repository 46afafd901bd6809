// A party member's information panel: layout entries that read the member
// through the substitution slots, its figure posed by HP and condition, and
// up to six condition icons.
#include "game/core/data/message_tags.guest.h"
#include "game/core/draw/draw_fields.h"
#include "game/core/draw/layout.guest.h"
#include "game/core/draw/member_panel.guest.h"
#include "game/core/draw/windows.guest.h"
#include "game/core/state/member_status.h"
#include "game/core/state/state_provider.h"
#include "game/core/top/game_class.h"
#include "game/core/top/game_shims.guest.h"
#include "game/engine/resource/resource_calls.h"
#include "game/engine/scene/anm_ctrl.guest.h"
#include "game/engine/scene/anm_data.guest.h"
#include "game/math/math_types.h"
#include "game/menu/job_master.guest.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"
#include "runtime/guest_hooks.h"
#include "runtime/hook_switches.h"

namespace {

using engine::call_args;
using engine::call_args_stack;

// Draws one party member's panel in a full form with pages and in a compact form. Both keep the
// game object, member and figure control in x19 to x21, put the member in the game's substitution
// slot, then draw ranges of layout entries that read through it. The colour is state of the game
// object, so it is set before an entry that needs another one and put back to white afterwards.
// Panel holds the steps common to both forms.
constexpr uint32_t kWhite = 0xffffffffu;
constexpr uint32_t kRed = 0xff0000ffu;
constexpr uint32_t kOrange = 0xf26522ffu;
constexpr uint32_t kYellow = 0xffff00ffu;
constexpr int32_t kConditionIcons = 6;
constexpr int32_t kFigureSlot = 0;  // the substitution animation the figure entries draw

GameClass* game_of(uint64_t gc) { return guest_ptr<GameClass>(gc); }
uint32_t word(int32_t v) { return static_cast<uint32_t>(v); }

// The panel's calls: the game object in x19, the member in x20.
struct Panel {
  GuestFrame& frame;
  GuestContext* ctx;
  uint64_t gc() const { return ctx->x[19]; }
  const MEMBER_STATUS& m() const { return *guest_ptr<const MEMBER_STATUS>(ctx->x[20]); }

  // The division drops the remainder: with a maximum of 800 the limit is 100, so 100 is low and
  // 101 is not. Zero also passes, which is why both users test for it first.
  bool low_hp() const { return m().hp <= arm::div(m().max_hp, 8); }
  uint32_t hp_colour() const { return m().hp == 0 ? kRed : low_hp() ? kOrange : kWhite; }
  // Bit 0x80 of the condition gives pose 9 even at full HP, while hp_colour ignores that bit and
  // stays white.
  int32_t pose() const { return m().hp == 0 || (m().condition & 0x80) != 0 ? 9 : low_hp() ? 3 : 0; }

  void colour(uint32_t c) { call_args(frame, ctx, GameClass_setColor, {gc(), c}); }
  void entry(int32_t n, int32_t x, int32_t y) {
    call_args(frame, ctx, GameClass_DrawLayoutData, {gc(), game_of(gc())->graphics, word(n), word(x), word(y)});
  }
  void entries(int32_t first, int32_t last, int32_t x, int32_t y) {
    for (int32_t n = first; n <= last; ++n) entry(n, x, y);
  }
  void set_member() { call_args(frame, ctx, GameClass_SetUserMember, {gc(), ctx->x[20]}); }
  // Must run before the entry that draws the figure, since that entry finds the control through
  // the slot.
  void set_figure(uint64_t figure) {
    call_args(frame, ctx, KelAnmCtrl_SetAnimeID, {figure, word(pose())});
    call_args(frame, ctx, GameClass_SetUserAnimation, {gc(), word(kFigureSlot), figure});
  }
  void window_frame(int32_t style, int32_t x, int32_t y, int32_t w, int32_t h) {
    // Eight arguments fill the AArch64 argument registers, so the ninth, the colour, goes on the
    // stack.
    call_args_stack(frame, ctx, GameClass_DrawWindowFrame,
                    {gc(), game_of(gc())->graphics, word(style), word(x), word(y), word(w), word(h), 255}, {kWhite});
  }
  // Icon k of the table at place(k) when the member's condition shares a bit with its mask.
  template <typename Place>
  void condition_icons(Place place) {
    const uint64_t table = state_role(StateRole::kConditionIcons);
    const uint64_t position = frame.local(0);
    for (int32_t k = 0; k < kConditionIcons; ++k) {
      // A record is 8 bytes, the mask first and the cell number at +4, so record 5 starts at byte
      // 40.
      const uint32_t mask = guest_read<uint32_t>(table + 8 * static_cast<uint64_t>(k));
      // A skipped icon leaves a gap, because place goes by k and not by the number drawn.
      if ((m().condition & mask) == 0) continue;
      const int32_t cell = guest_read<int32_t>(table + 8 * static_cast<uint64_t>(k) + 4);
      int32_t x = 0, y = 0;
      place(k, &x, &y);
      guest_write<vector3>(position, {static_cast<float>(x), static_cast<float>(y), 0.0f});
      call_args(frame, ctx, KelAnmData_DrawUVData,
                {draw::ui_anm_data(gc()), game_of(gc())->graphics, draw::ui_textures(gc()), word(cell), position, 9, 0,
                 kWhite});
    }
  }
};

constexpr GuestSaves kPanelSaves = GuestSaves{}.x(19, 20, 21, 22);

// The compact panel: entries 23-34 at (x + 30, y), the figure as entry 35,
// the icons in a grid of three by two.
void compact_panel(GuestContext* ctx, GuestCaller caller) {
  GuestFrame frame(ctx, caller, 64 + 16, kPanelSaves);
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  ctx->x[21] = guest_pointer(ctx, 2);
  const int32_t x = guest_int(ctx, 3), y = guest_int(ctx, 4);
  Panel p{frame, ctx};
  p.set_member();
  p.colour(kWhite);
  p.entries(23, 27, arm::add(x, 30), y);
  p.colour(p.hp_colour());
  p.entry(28, arm::add(x, 30), y);
  p.colour(kWhite);
  p.entries(29, 34, arm::add(x, 30), y);
  p.set_figure(ctx->x[21]);
  p.entry(35, x, y);
  // With x = 40 and y = 100, icon 5 falls in column 2 of row 1 and lands at (216, 130).
  p.condition_icons([&](int32_t k, int32_t* ix, int32_t* iy) {
    *ix = arm::add(x, 144 + 16 * (k % 3));
    *iy = arm::add(y, 8 + 22 * (k / 3));
  });
}

}  // namespace

GUEST_FUNCTION(GameClass_DrawMemberInfo, 0x3ef3f0,
               "GameClass::DrawMemberInfo(MEMBER_STATUS&, KelAnmCtrl*, int, int, int)") {
  // Comes before the frame is built and the member slot is set, so when the hook takes over the
  // panel nothing has been changed or drawn.
  HOOK_ENTRY_WHEN(ctx, enh_layout_hook, kHookSwitchEnhance | kHookSwitchCtrlUi, kOffset);
  GuestFrame frame(ctx, kOffset, 64 + 16, kPanelSaves);
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  ctx->x[21] = guest_pointer(ctx, 2);
  const int32_t x = guest_int(ctx, 3), y = guest_int(ctx, 4), page = guest_int(ctx, 5);
  Panel p{frame, ctx};
  p.set_member();
  p.colour(kWhite);
  p.entries(1, 4, x, y);
  // A page other than 0 or 1 adds no entries of its own; the figure and icons still follow.
  if (page == 0) {
    p.entry(5, x, y);
    p.colour(p.hp_colour());
    p.entry(6, x, y);
    p.colour(kWhite);
    p.entries(7, 12, x, y);
  } else if (page == 1) {
    p.entry(13, x, y);
    // A bool result is defined only in the low byte of the register, so the rest is masked off.
    const bool mastered = (call_args(frame, ctx, MenuClass_check_jobMaster,
                                     {ctx->x[19] + offsetof(GameClass, menu), ctx->x[20], word(p.m().job)}) &
                           0xff) != 0;
    if (mastered) {
      p.colour(kYellow);
      p.entry(17, x, y);
      p.colour(kWhite);
    } else {
      p.entries(14, 16, x, y);
    }
    p.entries(18, 21, x, y);
  }
  // Without a figure control the windows and entry 22 are left out, and the animation slot keeps
  // what it held.
  if (ctx->x[21] != 0) {
    const int32_t mark = arm::mul(p.m().battle_mark, 16);
    p.set_figure(ctx->x[21]);
    // Back to front: outer window, inner window, figure. Their horizontal places ignore x; at
    // battle_mark 1 the inner window spans 25 to 79, still within the outer one's 8 to 80.
    p.window_frame(153, 8, arm::add(y, 8), 72, 56);
    p.window_frame(28, arm::add(mark, 9), arm::add(y, 9), 54, 54);
    p.entry(22, mark, y);
  }
  p.condition_icons([&](int32_t k, int32_t* ix, int32_t* iy) {
    *ix = arm::add(x, 96 + 16 * k);
    *iy = arm::add(y, 48);
  });
}

GUEST_NAMED(GameClass_DrawMemberInfoSub, "GameClass::DrawMemberInfoSub(MEMBER_STATUS&, KelAnmCtrl&, int, int)") {
  compact_panel(ctx, kPlace);
}

GUEST_NAMED(GameClass_DrawMemberInfoSub2, "GameClass::DrawMemberInfoSub2(MEMBER_STATUS&, KelAnmCtrl&, int, int)") {
  compact_panel(ctx, kPlace);
}

// The member screens' shared member machinery: the current party slot and
// its changes by the previous and next keys, by a swipe with its slide-out
// and slide-in, by a tap on the icon strip or on the member window's arrows;
// the drawing of the icon strip and of the two arrows, and the frame of a
// layout entry.
//
// Bad input (the party and the active party count come from the save): a
// party slot outside 0-7 counts as empty (it has no id to read), so a count
// above 8 draws empty windows and registers no touch rectangle for them; a
// member picture index outside the 24 controls, or a missing control, draws
// the window without its icon; the stats of a member are read only from one
// of the 24 member records.
#include <cstddef>

#include "game/core/ctrl/sound_ctrl.guest.h"
#include "game/core/draw/strings.guest.h"
#include "game/core/draw/windows.guest.h"
#include "game/core/state/job_status.guest.h"
#include "game/core/state/keys.guest.h"
#include "game/core/state/party.guest.h"
#include "game/core/top/app.h"
#include "game/core/top/game_class.h"
#include "game/engine/graphics/graphics3d.guest.h"
#include "game/engine/graphics/graphics_calls.h"
#include "game/engine/graphics/touch_panel.guest.h"
#include "game/engine/graphics/touch_panel.h"
#include "game/engine/platform/platform_functions.guest.h"
#include "game/engine/resource/resource_calls.h"
#include "game/engine/scene/anm_ctrl.h"
#include "game/engine/scene/anm_data.guest.h"
#include "game/menu/member_select.guest.h"
#include "game/menu/member_stats.h"
#include "game/menu/menu_class.h"
#include "game/menu/menu_globals.h"
#include "game/menu/menu_layout.h"
#include "game/menu/menu_widgets.guest.h"
#include "game/menu/widget_sets.guest.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"
#include "runtime/guest_hooks.h"

namespace {

using engine::call_args;
using engine::call_args_float;
using engine::call_args_stack;
using menu::layout_param;

constexpr uint64_t kCancelModeSite = 0x402c58;
constexpr uint64_t kIconRectSite = 0x403408;
constexpr uint64_t kIconLoopSite = 0x40fda8;

constexpr uint32_t kConfirmKeys = 0x100020, kCancelKeys = 0x400000;
constexpr uint32_t kPreviousKeys = 0x82, kNextKeys = 0x208;
constexpr int32_t kBack = 390;
constexpr int32_t kScreenWidth = 640, kIconWidth = 44, kIconHeight = 24;
constexpr int32_t kDecided = 7;    // a first move beyond this many units decides the direction
constexpr int32_t kSnapBack = 80;  // a released drag of at most this many units jumps back
constexpr int32_t kSlideStep = 160;
constexpr float kTapLength = 5.0f;  // a release this far from the touch-down is a drag
constexpr int32_t kIconAnime = 18, kIconAnimeMember11 = 19;
constexpr uint32_t kCurrentIcon = 0xFFFFFFFFu, kOtherIcon = 0xFFFFFF80u;
constexpr uint32_t kArrowColour = 0xFFFFFF00u;

enum SlideState : int32_t {
  kSlideIdle = 0,
  kSlideDown = 1,
  kSlideDrag = 2,
  kSlideOut = 3,
  kSlideChange = 4,
  kSlideIn = 5,
  kSlideVertical = 6,
};

MenuClass* menu_of(uint64_t self) { return guest_ptr<MenuClass>(self); }
uint64_t word(int32_t v) { return static_cast<uint32_t>(v); }
uint64_t sound() { return game_address() + offsetof(GameClass, sound_ctrl); }
int32_t abs_int(int32_t v) { return v < 0 ? arm::neg(v) : v; }

bool key_test(GuestFrame& frame, GuestContext* ctx, GuestFn fn, uint32_t mask) {
  return (call_args(frame, ctx, fn, {game_address(), mask}) & 0xff) != 0;
}
void se(GuestFrame& frame, GuestContext* ctx, int32_t id) {
  call_args(frame, ctx, SoundCtrlClass_ReserveSE, {sound(), word(id)});
}
int32_t member_num(GuestFrame& frame, GuestContext* ctx) {
  return static_cast<int32_t>(call_args(frame, ctx, GameClass_GetMemberNum, {game_address()}));
}
int32_t next_member(GuestFrame& frame, GuestContext* ctx, int32_t from, int32_t step) {
  return static_cast<int32_t>(
      call_args(frame, ctx, GameClass_GetNextMemberPos, {game_address(), word(from), word(step)}));
}
int32_t party_id(GuestFrame& frame, GuestContext* ctx, int32_t slot) {
  if (slot < 0 || slot > 7) return -1;
  return static_cast<int32_t>(call_args(frame, ctx, GameClass_GetPartyMemberID, {game_address(), word(slot)}));
}
bool occupied(GuestFrame& frame, GuestContext* ctx, int32_t slot) { return party_id(frame, ctx, slot) != -1; }

uint64_t touch_panel(GuestFrame& frame, GuestContext* ctx) {
  frame.call(GetTouchInfo);
  return guest_pointer(ctx, 0);
}
vector2 point(GuestFrame& frame, GuestContext* ctx, GuestFn fn, uint64_t panel) {
  call_args(frame, ctx, fn, {panel, 0});
  return {guest_float(ctx, 0), guest_float(ctx, 1)};
}
// Touch 0 let go in this step, not a tap's distance or more from its
// touch-down.
bool tapped(GuestFrame& frame, GuestContext* ctx, uint64_t panel) {
  if (panel == 0 || !guest_ptr<KelTouchPanel>(panel)->release[0]) return false;
  call_args(frame, ctx, KelTouchPanel_CalcMoveLength, {panel, 0});
  return !(guest_float(ctx, 0) >= kTapLength);
}

// The icon strip's slot count: the active party, and any occupied slot
// behind it.
int32_t icon_slots(GuestFrame& frame, GuestContext* ctx) {
  const int32_t active = menu::active_party_count();
  int32_t n = active;
  if (active <= 7)
    for (int32_t s = active < 0 ? 0 : active; s <= 7; ++s)
      if (occupied(frame, ctx, s)) n = arm::add(s, 1);
  return n;
}
int32_t icon_x(int32_t n, int32_t i) {
  return arm::add(arm::sub(kScreenWidth, arm::mul(kIconWidth, n)), arm::mul(kIconWidth, i));
}

// The slot the step changes to; the first rule that applies.
int32_t chosen_slot(GuestFrame& frame, GuestContext* ctx, uint64_t self, int32_t layout_id) {
  const int32_t cur = menu_of(self)->current_member;
  if (key_test(frame, ctx, GameClass_KeyRepeat, kPreviousKeys)) return next_member(frame, ctx, arm::sub(cur, 1), -1);
  if (key_test(frame, ctx, GameClass_KeyRepeat, kNextKeys)) return next_member(frame, ctx, arm::add(cur, 1), 1);
  if (menu_of(self)->slide_state == kSlideChange) {
    const int32_t dir = menu_of(self)->slide_dir;
    return next_member(frame, ctx, arm::sub(cur, dir), arm::neg(dir));
  }
  const int32_t t = static_cast<int32_t>(call_args(frame, ctx, MenuClass_CalcPlayerIconTapIndex, {self}));
  if (t >= 0) return t;
  const int32_t d = static_cast<int32_t>(call_args(frame, ctx, MenuClass_ChangeCurrentMember, {self, word(layout_id)}));
  if (d != 0) return next_member(frame, ctx, arm::add(cur, d), d);
  return cur;
}

void change_member(GuestFrame& frame, GuestContext* ctx, uint64_t self, int32_t slot) {
  se(frame, ctx, 1);
  const uint64_t gc = game_address();
  call_args(frame, ctx, GameClass_SetMemberEquipStatus, {gc, word(party_id(frame, ctx, slot))});
  menu_of(self)->current_member = slot;
  const uint64_t member = call_args(frame, ctx, GameClass_GetPartyMemberData, {gc, word(slot)});
  const uint64_t first = guest_addr(&game_object()->members[0]);
  if (member >= first && member < first + sizeof(game_object()->members)) menu::view_stats(frame, ctx, self, member);
  call_args(frame, ctx, MenuClass_ResetWidget, {self, 1, 1});
}

void slide_step(MenuClass* m, bool held, const vector2& p) {
  switch (m->slide_state) {
    case kSlideIdle:
      if (!held) return;
      m->slide_start_pos = p;
      m->slide_state = kSlideDown;
      return;
    case kSlideDown: {
      if (!held) {
        m->slide_state = kSlideIdle;
        return;
      }
      const int32_t dx = abs_int(arm::f2i(p.x - m->slide_start_pos.x));
      const int32_t dy = abs_int(arm::f2i(p.y - m->slide_start_pos.y));
      if (dx > kDecided || dy > kDecided) m->slide_state = dx < dy ? kSlideVertical : kSlideDrag;
      return;
    }
    case kSlideDrag:
      m->slide_offset = arm::f2i(p.x - m->slide_start_pos.x);
      if (held) return;
      if (abs_int(m->slide_offset) <= kSnapBack) {
        m->slide_state = kSlideIdle;
        m->slide_offset = 0;
        return;
      }
      m->slide_dir = m->slide_offset > 0 ? 1 : -1;
      m->slide_state = kSlideOut;
      return;
    case kSlideOut:
      if (abs_int(m->slide_offset) < kScreenWidth) {
        m->slide_offset = arm::add(m->slide_offset, arm::mul(kSlideStep, m->slide_dir));
      } else {
        m->slide_offset = arm::mul(kScreenWidth, m->slide_dir);
        m->slide_state = kSlideChange;
      }
      return;
    case kSlideChange:
      m->slide_offset = arm::neg(m->slide_offset);
      m->slide_state = kSlideIn;
      return;
    case kSlideIn:
      m->slide_offset = arm::add(m->slide_offset, arm::mul(kSlideStep, m->slide_dir));
      if (m->slide_offset == 0) m->slide_state = kSlideIdle;
      return;
    case kSlideVertical:
      if (!held) m->slide_state = kSlideIdle;
      return;
    default:
      return;
  }
}

// Slot i's window at x (x26 in the loop) and, for an occupied slot, its
// member's icon: animation 18 (19 for member 11), full colour for the
// current slot and half alpha for the others.
void draw_icon_slot(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t g, int32_t i, int32_t x) {
  const uint64_t gc = game_address();
  const int32_t id = party_id(frame, ctx, i);
  const bool current = id != -1 && menu_of(self)->current_member == i;
  call_args_stack(frame, ctx, GameClass_DrawBorderWindow,
                  {gc, g, word(x), 0, word(kIconWidth), word(kIconHeight), 255, current ? 1u : 0u}, {1, 0});
  if (id == -1) return;
  const int32_t a = menu_of(self)->member_anm_index[i];
  const uint64_t c = a >= 0 && a < 24 ? menu_of(self)->anm_ctrl[a] : 0;
  if (c == 0) return;
  const float cx = static_cast<float>(arm::add(x, kIconWidth / 2));
  call_args(frame, ctx, KelGraphics3D_PushMatrix, {g});
  call_args_float(frame, ctx, KelGraphics3D_Translate, {g}, {cx, 12.0f, 0.0f});
  const vector3 s = guest_ptr<KelAnmCtrl>(c)->scale;
  call_args_float(frame, ctx, KelGraphics3D_Scale, {g}, {s.x, s.y, s.z, 1.0f});
  const uint64_t position = frame.local(0);
  guest_write<vector3>(position, {0.0f, 0.0f, 0.0f});
  call_args(frame, ctx, KelAnmData_Draw,
            {c + offsetof(KelAnmCtrl, anm_data), g, guest_ptr<KelAnmCtrl>(c)->image_list,
             word(id == 11 ? kIconAnimeMember11 : kIconAnime), 0, position, 0, current ? kCurrentIcon : kOtherIcon});
  call_args(frame, ctx, KelGraphics3D_PopMatrix, {g});
}

}  // namespace

// x19 the menu, w20 enable, w21 the member window's layout entry.
GUEST_NAMED(MenuClass_SelectMember, "MenuClass::SelectMember(int, int)") {
  GuestFrame frame(ctx, kPlace, 64, GuestSaves{}.x(19, 20, 21));
  const uint64_t self = ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_uint(ctx, 1);
  ctx->x[21] = guest_uint(ctx, 2);
  if (member_num(frame, ctx) > 1) call_args(frame, ctx, MenuClass_MoveSlide, {self});
  if (key_test(frame, ctx, GameClass_KeyTrigger, kConfirmKeys)) return guest_return_bool(ctx, true);
  if (key_test(frame, ctx, GameClass_KeyTrigger, kCancelKeys) || menu_of(self)->release_id == kBack) {
    se(frame, ctx, 1);
    HOOK_OBSERVE(ctx, ctrlui_hook, kCancelModeSite);
    menu_of(ctx->x[19])->next_mode = kMenuMain;
    return guest_return_bool(ctx, false);
  }
  if (static_cast<int32_t>(ctx->x[20]) != 1) return guest_return_bool(ctx, false);
  const int32_t m = chosen_slot(frame, ctx, self, static_cast<int32_t>(ctx->x[21]));
  if (m != menu_of(self)->current_member) change_member(frame, ctx, self, m);
  guest_return_bool(ctx, false);
}

// x19 the menu, x20 the touch panel.
GUEST_FUNCTION(MenuClass_MoveSlide, 0x403140, "MenuClass::MoveSlide()") {
  HOOK_ENTRY(ctx, enh_layout_hook, kOffset);
  GuestFrame frame(ctx, kOffset, 32, GuestSaves{}.x(19, 20));
  const uint64_t self = ctx->x[19] = guest_pointer(ctx, 0);
  const uint64_t panel = ctx->x[20] = touch_panel(frame, ctx);
  if (panel == 0) return;
  const bool held = guest_ptr<KelTouchPanel>(panel)->held[0];
  const vector2 p = point(frame, ctx, KelTouchPanel_GetPosition, panel);
  slide_step(menu_of(self), held, p);
}

// x19 the touch panel, w20 the slot, w21 the slot count. The hook before
// each rectangle may move it (s0).
GUEST_FUNCTION(MenuClass_CalcPlayerIconTapIndex, 0x403328, "MenuClass::CalcPlayerIconTapIndex()") {
  GuestFrame frame(ctx, kOffset, 64, GuestSaves{}.x(19, 20, 21));
  const uint64_t panel = ctx->x[19] = touch_panel(frame, ctx);
  if (!tapped(frame, ctx, panel)) return guest_return_int(ctx, -1);
  const int32_t n = icon_slots(frame, ctx);
  ctx->x[21] = word(n);
  call_args(frame, ctx, KelTouchPanel_StartTouchRectCheck, {panel});
  for (ctx->x[20] = 0; guest_int(ctx, 20) < guest_int(ctx, 21); ctx->x[20] = word(arm::add(guest_int(ctx, 20), 1))) {
    const int32_t i = guest_int(ctx, 20);
    if (!occupied(frame, ctx, i)) continue;
    guest_set_pointer(ctx, 0, ctx->x[19]);
    guest_set_word(ctx, 1, static_cast<uint32_t>(i));
    guest_set_float(ctx, 0, static_cast<float>(icon_x(guest_int(ctx, 21), i)));
    guest_set_float(ctx, 1, 0.0f);
    guest_set_float(ctx, 2, static_cast<float>(kIconWidth));
    guest_set_float(ctx, 3, static_cast<float>(kIconHeight));
    HOOK_OBSERVE(ctx, enh_text_hook, kIconRectSite);
    frame.call(KelTouchPanel_SetTouchRect);
  }
  call_args(frame, ctx, KelTouchPanel_GetHitStartTouchRectID, {ctx->x[19], 0});
  guest_return_int(ctx, guest_int(ctx, 0));
}

// -1 for a tap on the left arrow of the member window, +1 on the right one.
GUEST_NAMED(MenuClass_ChangeCurrentMember, "MenuClass::ChangeCurrentMember(int)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_uint(ctx, 1);
  if (member_num(frame, ctx) < 2) return guest_return_int(ctx, 0);
  const uint64_t panel = ctx->x[20] = touch_panel(frame, ctx);
  if (!tapped(frame, ctx, panel)) return guest_return_int(ctx, 0);
  const vector2 s = point(frame, ctx, KelTouchPanel_GetStartPosition, ctx->x[20]);
  const int32_t id = guest_int(ctx, 19);
  const int32_t x = layout_param(frame, ctx, id, 2), w = layout_param(frame, ctx, id, 6);
  const int32_t y = layout_param(frame, ctx, id, 3), h = layout_param(frame, ctx, id, 7);
  const int32_t cy = arm::add(y, arm::div(h, 2));
  const auto f = [](int32_t v) { return static_cast<float>(v); };
  int32_t result = 0;
  if (f(arm::sub(cy, 12)) < s.y && s.y < f(arm::add(cy, 12))) {
    const int32_t right = arm::add(x, w);
    if (f(arm::add(x, 2)) < s.x && s.x < f(arm::add(x, 26)))
      result = -1;
    else if (f(arm::sub(right, 26)) < s.x && s.x < f(arm::sub(right, 2)))
      result = 1;
  }
  guest_return_int(ctx, result);
}

// x19 the menu, x20 g, w21 the slot, w22 the slot count, w26 the slot's
// window x. The hook before the loop may change the first slot, the count
// and the first x.
GUEST_FUNCTION(MenuClass_DrawPlayerIconList, 0x40fcc0, "MenuClass::DrawPlayerIconList(KelGraphics3D*)") {
  HOOK_ENTRY(ctx, ctrlui_draw_hook, kOffset);
  GuestFrame frame(ctx, kOffset, 96, GuestSaves{}.x(19, 20, 21, 22, 26));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  const int32_t n = icon_slots(frame, ctx);
  if (n < 1) return;
  ctx->x[21] = 0;
  ctx->x[22] = word(n);
  ctx->x[26] = word(icon_x(n, 0));
  HOOK_OBSERVE(ctx, enh_text_hook, kIconLoopSite);
  for (; guest_int(ctx, 21) < guest_int(ctx, 22); ctx->x[21] = word(arm::add(guest_int(ctx, 21), 1))) {
    draw_icon_slot(frame, ctx, ctx->x[19], ctx->x[20], guest_int(ctx, 21), guest_int(ctx, 26));
    ctx->x[26] = word(arm::add(guest_int(ctx, 26), kIconWidth));
  }
}

// w1 the member window's layout entry, w2 `always`.
GUEST_FUNCTION(MenuClass_DrawLR, 0x40f06c, "MenuClass::DrawLR(int, bool)") {
  HOOK_ENTRY(ctx, ctrlui_draw_hook, kOffset);
  GuestFrame frame(ctx, kOffset, 64, GuestSaves{}.x(19, 20, 21));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_uint(ctx, 1);
  ctx->x[21] = guest_uint(ctx, 2) & 0xff;
  const int32_t id = guest_int(ctx, 20);
  const int32_t x = layout_param(frame, ctx, id, 2), w = layout_param(frame, ctx, id, 6);
  const int32_t y = layout_param(frame, ctx, id, 3), h = layout_param(frame, ctx, id, 7);
  if (ctx->x[21] == 0 && member_num(frame, ctx) < 2) return;
  const int32_t b = (menu_of(ctx->x[19])->mode_count & 12) == 0 ? 1 : 0;
  const float top = static_cast<float>(arm::sub(arm::add(y, arm::div(h, 2)), 8));
  const uint64_t gc = game_address();
  call_args_float(frame, ctx, GameClass_DrawIcon, {gc, game_object()->graphics, word(8 + b), 9, 0, 255, kArrowColour},
                  {static_cast<float>(arm::add(x, 2)), top});
  call_args_float(frame, ctx, GameClass_DrawIcon, {gc, game_object()->graphics, word(10 + b), 9, 0, 255, kArrowColour},
                  {static_cast<float>(arm::sub(arm::add(x, w), 18)), top});
}

GUEST_NAMED(MenuClass_DrawLayoutEdge, "MenuClass::DrawLayoutEdge(int)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  const menu::Rect r = menu::layout_rect(frame, ctx, guest_int(ctx, 1));
  call_args(frame, ctx, MenuClass_DrawEdge, {ctx->x[19], word(r.x), word(r.y), word(r.w), word(r.h), 0});
}

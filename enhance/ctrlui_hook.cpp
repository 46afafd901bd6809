/*
 * Adjusts the game's draw and menu calls at fixed code addresses to suit the controller look,
 * mostly by rewriting the argument slots and registers found there. ctrlui_hook_run looks the
 * address up in a sorted table and takes it through stages: points handled outright, then, unless
 * the binding's offer claims the address, bookkeeping that runs with the look on or off, then
 * effects that need it on. Several points work in pairs: one pushes a translation, raises the
 * no-widen word or records a list, and a later one undoes or uses that through the shared hook
 * state.
 */
#include "enhance/ctrlui_hook.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "enhance/ctrlui_state.h"
#include "enhance/padui_model.h"
#include "enhance/padui_prompt.h"
#include "render/layout.h"
#include "render/presentation.h"
#include "runtime/arith.h"
#include "runtime/canvas_mode.h"
#include "runtime/log.h"

// The handlers reach their state through the binding's pointer; in this code only the test reset
// names this object directly.
CtrlUiHookState g_ctrlui_hook;

namespace {

using S = CtrlUiSite;

// Sorted by pc.
constexpr CtrlUiPoint kPoints[] = {
    {0x37f984, S::kTouchRect, 0, 0},
    {0x385278, S::kFlips, 0, 0},
    {0x38555c, S::kEnemyParamDraw, 0, 0},
    {0x385580, S::kSkillShiftOn, 0, 0},
    {0x385584, S::kSkillShiftOff, 0, 0},
    {0x3873b0, S::kTopMessage, 0, 0},
    {0x38778c, S::kParamShiftOn, 0, 0},
    {0x3877dc, S::kParamWindow, 0, 0},
    {0x387898, S::kParamBorder, 0, 0},
    {0x387a64, S::kBandText, 0, 12},
    {0x387a9c, S::kBandText, 1, 12},
    {0x387ad0, S::kBandText, 2, 12},
    {0x387b18, S::kBandText, 3, 12},
    {0x387bbc, S::kParamShiftOff, 0, 0},
    {0x387ec0, S::kSkillWindowHeight, 0, 0},
    {0x387ef8, S::kSkillText, 0, 0},
    {0x387f30, S::kSkillMultiLine, 0, 0},
    {0x387f48, S::kParamShiftOn, 1, 0},
    {0x387ffc, S::kParamWindow, 1, 0},
    {0x3880c4, S::kParamBorder, 0, 0},
    {0x38827c, S::kBandText, 0, 180},
    {0x3882b4, S::kBandText, 1, 180},
    {0x3882e8, S::kBandText, 2, 180},
    {0x388330, S::kBandText, 3, 180},
    {0x388368, S::kParamIcon, 0, 0},
    {0x3884e4, S::kParamFill, 0, 0},
    {0x388520, S::kParamFill, 0, 0},
    {0x3885bc, S::kParamFill, 0, 0},
    {0x388614, S::kParamFill, 0, 0},
    {0x388648, S::kParamShiftOff, 0, 0},
    {0x38869c, S::kEnemyWindow, 0, 0},
    {0x3886a0, S::kEnemyParamEnd, 0, 0},
    {0x388700, S::kEnemyName, 0, 0},
    {0x388724, S::kEnemyValue, 0, 0},
    {0x38886c, S::kBandMenu, 0, 0},
    {0x390b64, S::kPartyShift, 8, 0},
    {0x391e08, S::kPartyShift, 8, 0},
    {0x394034, S::kPlayerCommand, 0, 0},
    {0x3940c4, S::kCommandArrows, 0, 0},
    {0x3971e8, S::kTargetCursorInit, 0, 0},
    {0x399f8c, S::kPartyNote, 10, 1},
    {0x39a138, S::kPartyShift, 9, 0},
    {0x39b700, S::kPartyNote, 8, 0},
    {0x3a3c24, S::kPartyShift, 9, 0},
    {0x3a3c2c, S::kPartyShift, 9, 0},
    {0x3a4fcc, S::kPartyShift, 10, 0},
    {0x3a5448, S::kPartyShift, 8, 0},
    {0x3a591c, S::kPartyShift, 9, 0},
    {0x3a5924, S::kPartyShift, 9, 0},
    {0x3a60a0, S::kPartyShift, 9, 0},
    {0x3a60a8, S::kPartyShift, 9, 0},
    {0x3a7904, S::kPartyShift, 9, 0},
    {0x3a7b10, S::kPartyShift, 8, 0},
    {0x3ac854, S::kBattleCursor, 0, 0},
    {0x3ae07c, S::kHide, 2, 0},
    {0x3ae8b4, S::kMemberBorder, 0, 0},
    {0x3ae9f0, S::kBattleCursor, 0, 0},
    {0x3c5854, S::kMessageSelect, 0, 0},
    {0x3d8c70, S::kMainDraw, 0, 0},
    {0x3dbd20, S::kTitlePrompt, 0, 0},
    {0x3dbe7c, S::kTitleFloat, 0, 0},
    {0x3e1a8c, S::kColourWindow, 100, 55},
    {0x3e1ac0, S::kColourWindow, 55, 30},
    {0x3e9d60, S::kBorderWindowFrame, 0, 0},
    {0x3ea19c, S::kColourMenuBg, 0, 0},
    {0x3ea1c4, S::kColourMenuBg, 1, 0},
    {0x3ea424, S::kScrollBar, 0, 0},
    {0x3ea494, S::kScrollBarHide, 0, 0},
    {0x3ea50c, S::kScrollBarHide, 0, 0},
    {0x3ecd50, S::kSaveMode, 0, 0},
    {0x3ecdb8, S::kSaveMode, 1, 0},
    {0x3ece20, S::kSaveMode, 2, 0},
    {0x3ece88, S::kSaveMode, 3, 0},
    {0x3ece8c, S::kSaveRows, 0, 0},
    {0x3ecec0, S::kSaveHeight, 2, 0},
    {0x3eebb0, S::kSaveHeight, 10, 0},
    {0x3eec5c, S::kSaveHeight, 4, 0},
    {0x3f4980, S::kListEntry, 0, 0},
    {0x3f4c08, S::kListBorder, 0, 0},
    {0x3f4d6c, S::kListBorder, 1, 0},
    {0x3f4f8c, S::kListHand, 0, 0},
    {0x3f50b8, S::kListIconTop, 0, 0},
    {0x3f5118, S::kListIconBottom, 0, 0},
    {0x3f84e0, S::kMenuInitId, 0, 0},
    {0x3f8538, S::kMenuInitShift, 0, 0},
    {0x3f8584, S::kMenuInitShift, 0, 0},
    {0x3f876c, S::kMenuInitFlag, 0, 0},
    {0x3f8824, S::kMenuInitJob, 0, 0},
    {0x3fd7e4, S::kMenuFuncFlag, 0, 0},
    {0x3fdd6c, S::kMenuFuncFlag, 0, 0},
    {0x400458, S::kMenuFuncFlag, 0, 0},
    {0x401d8c, S::kNameInput, 0, 0},
    {0x402c58, S::kMenuFuncFlag, 0, 0},
    {0x405c4c, S::kHide, 2, 0},
    {0x405cb0, S::kHelpLegend, 0, 0},
    {0x405f7c, S::kWidgetIcon, 0, 0},
    {0x406000, S::kWidgetText, 0, 0},
    {0x406100, S::kWidgetFill, 0, 0},
    {0x406134, S::kWidgetFill, 0, 0},
    {0x40619c, S::kWidgetButton, 0, 0},
    {0x407d88, S::kHide, 1, 0},
    {0x408164, S::kHide, 2, 0},
    {0x4081c0, S::kShopTab, 0, 0},
    {0x4081c4, S::kShopTabEnd, 0, 0},
    {0x408238, S::kHide, 2, 0},
    {0x4082a4, S::kShopTab, 1, 0},
    {0x4082a8, S::kShopTabEnd, 0, 0},
    {0x408874, S::kHide, 2, 0},
    {0x409354, S::kHide, 2, 0},
    {0x409f54, S::kMainMenuLayout, 0, 0},
    {0x40a0bc, S::kMainMenuNarrowed, 0, 0},
    {0x40a310, S::kHide, 3, 0},
    {0x40a428, S::kMainMenuNarrowed, 0, 0},
    {0x40a6c8, S::kMainMenuNarrowX, 0, 0},
    {0x40b640, S::kHide, 2, 0},
    {0x40b6d0, S::kHide, 2, 0},
    {0x40bb5c, S::kHide, 2, 0},
    {0x40c1b4, S::kHide, 2, 0},
    {0x40c1cc, S::kHide, 2, 0},
    {0x40c268, S::kHide, 2, 0},
    {0x40c2f8, S::kHide, 2, 0},
    {0x40c390, S::kHide, 2, 0},
    {0x40c51c, S::kHide, 2, 0},
    {0x40d208, S::kHide, 2, 0},
    {0x40d36c, S::kMagicCursor, 0, 0},
    {0x40d7f0, S::kHide, 2, 0},
    {0x40dda0, S::kHide, 2, 0},
    {0x40e6ac, S::kHide, 2, 0},
    {0x40ecb4, S::kHide, 2, 0},
    {0x40ef58, S::kHide, 2, 0},
    {0x4103e0, S::kHide, 2, 0},
    {0x4105a8, S::kHide, 2, 0},
    {0x417278, S::kBattleCursor, 0, 0},
    {0x418c38, S::kGauge, 0, 0},
    {0x418c74, S::kGaugeIcon, 0, 0},
    {0x418ca8, S::kGaugeFrame, 0, 0},
};

constexpr bool sorted() {
  // The comparison is strict, so a repeated pc fails the build as well as one out of order.
  // ctrlui_point_find does a binary search and returns a single entry, so it depends on both.
  for (size_t n = 1; n < std::size(kPoints); ++n)
    if (kPoints[n - 1].pc >= kPoints[n].pc) return false;
  return true;
}
static_assert(sorted(), "the points are sorted by pc");

// Elements are hidden by moving a coordinate far off the canvas, not by skipping the call, so the
// hooked code carries on as usual.
constexpr uint32_t kHide = 0xfffff830u;  // -2000 as a 32-bit register value
constexpr float kHideFloat = -1000.0f;

// Goes through uint32_t so that a negative value is zero-extended: -2000 becomes
// 0x00000000fffff830, the same word as kHide, and not a sign-extended 64-bit value.
uint64_t w32(int32_t v) { return static_cast<uint32_t>(v); }
int32_t i32(uint64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }

// Register n as the site's rules name it: 0..7 the argument slots, 8..30
// registers.
uint64_t x(const CtrlUiRegs& r, int n) { return n < 8 ? r.arg(n) : r.reg(n); }
void set_x(const CtrlUiRegs& r, int n, uint64_t v) {
  // Here 8 means register 8, while set_arg(8, ...) in the colour code means the ninth argument
  // slot. The two are not interchangeable, and the register numbers stored in the points (8, 9,
  // 10) rely on this split.
  if (n < 8)
    r.set_arg(n, v);
  else
    r.set_reg(n, v);
}
void set_w(const CtrlUiRegs& r, int n, int32_t v) { set_x(r, n, w32(v)); }
// Adds to the low 32 bits of register n, keeping the upper ones.
void add_low(const CtrlUiRegs& r, int n, int32_t d) {
  const uint64_t v = x(r, n);
  // The sum is made in 32 bits, so no carry or borrow reaches the upper half: 0x0000000a00000003
  // plus -5 gives 0x0000000afffffffe.
  set_x(r, n, (v & 0xffffffff00000000ull) | w32(arm::add(i32(v), d)));
}

// Holds references to the caller's binding and registers, so it must not outlive the
// ctrlui_hook_run call that builds it.
struct Ctx {
  const CtrlUiHookBinding& b;
  const CtrlUiRegs& r;
  uint64_t pc;
  const CtrlUiHookOffsets& off() const { return *b.off; }
  const CtrlUiHookCalls& call() const { return *b.calls; }
  CtrlUiHookState& st() const { return *b.state; }
  const PadUiMem& mem() const { return b.mem; }
  uint64_t gc() const { return b.game(); }
  bool battle() const {
    const uint64_t g = gc();
    return g != 0 && mem().i32(g + off().scene) == 4;
  }
  int m() const { return b.calls->margin_x(); }
  int my() const { return b.calls->margin_y(); }
  int band_w() const { return ctrlui_band_width(m()); }
  // This is a plain word, not a counter: whichever point writes 0 ends the effect, however many
  // set it. Regions that raise it must therefore not be nested.
  void no_widen(int32_t v) const { *b.no_widen = v; }
};

// ---- Step 1 ------------------------------------------------------------------

void colour_window(const Ctx& c, int first, int second) {
  // Only the low byte of slot 5 is read, as alpha. Values below 64 are kept and the rest become
  // opaque: 63 stays 63, 64 becomes 255. It has to be read before slot 5 is overwritten below.
  const uint32_t low = static_cast<uint32_t>(c.r.arg(5)) & 0xff;
  const uint32_t alpha = low < 64 ? low : 255;
  const int32_t colour = g_ctrlui.window_colour;
  const uint32_t a = ctrlui_window_colour_word(colour, first, alpha);
  const uint32_t b = ctrlui_window_colour_word(colour, second, alpha);
  c.r.set_arg(5, a);
  c.r.set_arg(6, a);
  c.r.set_arg(7, b);
  c.r.set_arg(8, b);
}

void colour_menu_bg(const Ctx& c, bool second) {
  // Alpha is passed through unchanged here, unlike in colour_window. Slots 5 and 7 form one pair
  // and 6 and 8 the other; the second call swaps the 14 and 26 percent shades, so the two halves
  // mirror each other.
  const uint32_t alpha = static_cast<uint32_t>(c.r.arg(5)) & 0xff;
  const uint32_t p14 = ctrlui_window_colour_word(g_ctrlui.window_colour, 14, alpha);
  const uint32_t p26 = ctrlui_window_colour_word(g_ctrlui.window_colour, 26, alpha);
  const uint32_t outer = second ? p26 : p14, inner = second ? p14 : p26;
  c.r.set_arg(5, outer);
  c.r.set_arg(7, outer);
  c.r.set_arg(6, inner);
  c.r.set_arg(8, inner);
}

void list_entry(const Ctx& c, bool active) {
  const uint64_t list = c.r.arg(0), graphics = c.r.arg(1);
  if (!c.battle()) return;
  const CtrlUiHookCalls& k = c.call();
  // With the look off, lists in battle get their window back on entry, which undoes a placement
  // made while the look was on.
  if (!active) {
    if (k.is_band_window(list) == 0) k.window_restore(list);
    return;
  }
  if (k.is_band_window(list) == 0) {
    const float item_h = c.mem().f32(list + c.off().list_item_height);
    // A list is placed if it already owns a slot or if its item height is 40 to 44 inclusive.
    // is_band_window is asked again afterwards because window_place may have changed the answer.
    if (k.window_slot(list) >= 0 || (item_h >= 40.0f && item_h <= 44.0f)) k.window_place(list);
  }
  const uint64_t gc = c.gc();
  if (k.is_band_window(list) != 0 && gc != 0) {
    // The word stays at 1 while the list draws its contents; the kListHand point puts it back to
    // 0.
    c.no_widen(1);
    k.reset_scissor(graphics);
    const int32_t w = arm::f2i(c.mem().f32(list + c.off().list_width));
    k.draw_window(gc, graphics, 0, 0, w, 109, 160);
  }
}

void top_message(const Ctx& c) {
  const uint64_t gc = c.gc();
  if (gc == 0) return;
  int32_t w = c.call().text_width(gc + c.off().top_message);
  if (c.mem().i32(gc + c.off().top_message_icon) >= 1) w += 22;
  // Text wider than 576 leaves the original window alone, since 576 plus the 64 of padding already
  // fills the 640 canvas.
  if (w < 1 || w > 576) return;
  // The window is centred on 320 and is at least 160 wide. A text of 100 with an icon gives 122,
  // then 186 with padding, so it starts at 320 - 93 = 227.
  w = std::max(w, 96) + 64;
  set_w(c.r, 2, 320 - w / 2);
  set_w(c.r, 3, 4);
  set_w(c.r, 4, w);
}

void party_note(const Ctx& c, int reg, bool appear, bool active) {
  // The record's address comes from the binding when it supplies a function. Otherwise an
  // appearing note has it at an offset from register 9, and other notes have it in slot 1.
  const uint64_t record = c.b.party_record != nullptr ? c.b.party_record(c.r, appear)
                          : appear                    ? c.r.reg(9) + c.off().appear_record
                                                      : c.r.arg(1);
  c.call().note_window(record);
  int32_t& current = *c.call().current_shift;
  // The shift is stored for the kPartyShift points that follow. Storing 0 while the look is off is
  // what lets those points add it without checking the look themselves.
  current = active ? c.call().party_shift() : 0;
  if (current != 0) add_low(c.r, reg, current);
}

// Step 1's points; false when pc is none of them.
bool first_points(const Ctx& c, const CtrlUiPoint& p, bool active) {
  // Returning true ends the handling of the address even when the look is off and nothing was
  // changed, so the binding's offer and the later stages do not see these points.
  CtrlUiHookState& st = c.st();
  switch (p.site) {
    case S::kColourWindow:
      if (active) colour_window(c, p.a, p.b);
      return true;
    case S::kColourMenuBg:
      if (active) colour_menu_bg(c, p.a == 1);
      return true;
    case S::kListEntry:
      list_entry(c, active);
      return true;
    case S::kSkillShiftOn:
      if (active) {
        // The graphics pointer is kept so that the matching off point pops the same object that
        // was pushed here.
        st.skill_graphics = c.r.arg(1);
        st.skill_shift = true;
        c.no_widen(1);
        c.call().push_translate(st.skill_graphics, 0.0f, -77.0f);
      }
      return true;
    case S::kSkillShiftOff:
      // Tests the latch and not whether the look is active. If the look is switched off between
      // the two points, the translation is still popped and the no-widen word still cleared.
      if (st.skill_shift) {
        st.skill_shift = false;
        c.no_widen(0);
        c.call().pop(st.skill_graphics);
      }
      return true;
    case S::kTopMessage:
      if (active) top_message(c);
      return true;
    case S::kSkillWindowHeight:
      if (st.skill_shift) set_w(c.r, 5, 30);
      return true;
    case S::kSkillText:
      if (st.skill_shift) c.r.set_arg(3, kHide);
      return true;
    case S::kSkillMultiLine:
      if (st.skill_shift) set_w(c.r, 4, 306);
      return true;
    case S::kBandMenu:
      if (active) {
        // The window grows by the margin on both sides: at margin 0 it spans 4 to 628, at margin
        // 22 it starts at -18, is 668 wide and ends at 650.
        set_w(c.r, 2, 4 - c.m());
        set_w(c.r, 3, 255 + c.my());
        set_w(c.r, 4, 624 + 2 * c.m());
        set_w(c.r, 5, 109);
        c.no_widen(1);
        // Lets kListHand clear the no-widen word even when the list it sees is not a band window.
        st.band_menu = true;
      }
      return true;
    case S::kPartyNote:
      party_note(c, p.a, p.b == 1, active);
      return true;
    case S::kPartyShift:
      // Uses the shift left by the latest kPartyNote point, so a note has to come first for the
      // value to belong to the member being drawn.
      if (*c.call().current_shift != 0) add_low(c.r, p.a, *c.call().current_shift);
      return true;
    case S::kBorderWindowFrame:
      if (active) set_w(c.r, 7, 0);
      return true;
    default:
      return false;
  }
}

// ---- Step 3 ------------------------------------------------------------------

void save_rows(const Ctx& c) {
  CtrlUiHookState& st = c.st();
  // Only set once row 3 has been laid out with the save layout on. Clearing it first means the two
  // extra rows are added once for each layout.
  if (!st.save_pending) return;
  st.save_pending = false;
  c.call().add_widget(c.r.ctx, st.save_menu, 20004, st.save_x, arm::add(st.save_y, 44), 592, 44, 8);
  c.call().add_widget(c.r.ctx, st.save_menu, 20005, st.save_x, arm::add(st.save_y, 88), 592, 44, 8);
}

void save_mode(const Ctx& c, int row, bool active) {
  // The decision is taken at row 0 and kept for the remaining rows and the kSaveHeight points, so
  // a change of look halfway through cannot mix two row heights in one menu.
  if (row == 0) g_ctrlui.save_layout = active ? 1 : 0;
  if (g_ctrlui.save_layout == 0) return;
  const int32_t x3 = i32(c.r.arg(3));
  if (row == 3) {
    c.st().save_menu = c.r.arg(0);
    c.st().save_x = i32(c.r.arg(2));
    // Records where row 3 ends up after the shift below, as the base for the extra rows. With an
    // incoming y of 300, row 3 goes to 168 and save_rows adds rows at 212 and 256.
    c.st().save_y = arm::sub(x3, 132);
    c.st().save_pending = true;
  }
  // Row n moves up by 44 * n, which takes 44 off the spacing between neighbouring rows. x3 was
  // read before this write, so the position saved for row 3 does not depend on it.
  if (row > 0) set_w(c.r, 3, arm::sub(x3, 44 * row));
  set_w(c.r, 5, 44);
}

void bookkeeping(const Ctx& c, const CtrlUiPoint& p, bool active) {
  // These steps run with the look on or off, because a latch set while it was on must still be
  // released after it is turned off. For points that effects also handles, this part comes first.
  CtrlUiHookState& st = c.st();
  switch (p.site) {
    case S::kTargetCursorInit:
      // The list is being set up at this very point, so a pending rebuild of it is no longer
      // needed. The list pointer is kept for ctrlui_flip_lists_run, which needs it to restore the
      // row.
      g_ctrlui.flip_target = 0;
      st.target_list = c.r.reg(21);
      break;
    case S::kPlayerCommand:
      g_ctrlui.flip_command = 0;
      break;
    case S::kFlips:
      ctrlui_flip_lists_run(c.b, c.r);
      c.call().party_shift_apply();
      break;
    case S::kParamShiftOff:
      if (st.param_shift) {
        st.param_shift = false;
        c.call().pop(st.param_graphics);
        c.no_widen(0);
      }
      break;
    case S::kEnemyParamEnd:
      c.no_widen(0);
      break;
    case S::kSaveMode:
      save_mode(c, p.a, active);
      break;
    case S::kSaveRows:
      save_rows(c);
      break;
    case S::kSaveHeight:
      if (g_ctrlui.save_layout != 0) set_w(c.r, p.a, 44);
      break;
    case S::kListHand:
      // Ends the region opened by list_entry or by the kBandMenu point. Other lists leave the word
      // untouched, so they cannot end a region they did not open.
      if (c.call().is_band_window(c.r.reg(20)) != 0 || st.band_menu) {
        c.no_widen(0);
        st.band_menu = false;
      }
      break;
    default:
      break;
  }
}

// ---- Step 5 ------------------------------------------------------------------

void param_shift_on(const Ctx& c, bool target_mode) {
  CtrlUiHookState& st = c.st();
  int x = 0, tx = 0, shift = 0, width = 0;
  ctrlui_band_layout(&x, &tx, &shift, &width);
  st.param_graphics = c.r.arg(1);
  // kParamShiftOff pops only when this latch is set, which keeps push and pop balanced.
  st.param_shift = true;
  if (target_mode) c.no_widen(1);
  c.call().push_translate(st.param_graphics, static_cast<float>(target_mode ? shift : ctrlui_band_x()), -20.0f);
}

void touch_rect(const Ctx& c) {
  // The rectangles are recognised by their geometry alone, so the battle check keeps similar ones
  // in other scenes from matching.
  if (!c.battle()) return;
  const float x = c.r.arg_float(0), y = c.r.arg_float(1), w = c.r.arg_float(2), h = c.r.arg_float(3);
  const float right = x + w;
  // A tall rectangle starting at or left of 0 and ending between 600 and 700 has its right edge
  // moved to 632 plus the margin. At margin 22 and x = -4 the width becomes 658, so it ends at
  // 654.
  if (x <= 0.0f && right > 600.0f && right < 700.0f && ((y <= 0.0f && h >= 384.0f) || (y == 38.0f && h >= 346.0f)))
    c.r.set_arg_float(2, static_cast<float>(c.m() + 632) - x);
  else if (y >= 274.0f && w == 142.0f && h == 110.0f && x >= 498.0f)
    c.r.set_arg_float(0, -3000.0f);
}

void list_icon(const Ctx& c, bool bottom) {
  const uint64_t list = c.r.reg(20);
  if (c.call().is_band_window(list) == 0) return;
  const int32_t w = arm::f2i(c.mem().f32(list + c.off().list_width));
  c.r.set_arg_float(0, static_cast<float>(w - 16));
  // The low bit of the incoming value is carried into the new one, so a one-unit alternation in it
  // survives the move. The top icon gets 12 or 13; the bottom one, with 3 rows of 32, gets 84 or
  // 85.
  const int32_t bit = i32(c.r.arg(2)) & 1;
  if (!bottom) {
    set_w(c.r, 2, bit | 12);
    return;
  }
  int count = 0, row_h = 0;
  c.call().band_rows(&count, &row_h);
  set_w(c.r, 2, count * row_h + bit - 12);
}

// A widget's layout id that the pad UI stands in for or scales.
bool widget_replaced(int32_t id) {
  return padui_zone_replaced(id) || padui_name_input_scaled(id) || padui_save_button_scaled(id);
}

void shop_tab(const Ctx& c, bool right) {
  const uint64_t shop = c.r.reg(8);
  const int32_t a = c.call().text_width(c.mem().ptr(shop + c.off().shop_texts[0]));
  const int32_t b = c.call().text_width(c.mem().ptr(shop + c.off().shop_texts[1]));
  // Both texts must have a width; otherwise the tab keeps its original place and the zone pair is
  // not updated.
  if (a <= 0 || b <= 0) return;
  // The offset from the tab's usual x, 117 for the left or 348 for the right, is carried over, so
  // a menu that is sliding moves both tabs alike.
  const float o = static_cast<float>(i32(c.r.arg(2)) - (right ? 348 : 117));
  const float fa = static_cast<float>(a), fb = static_cast<float>(b);
  // Taking each x as a text's centre, this leaves 56 units between the texts, and the
  // quarter-difference term centres the pair's outer edges on 232.5, midway between 117 and 348.
  // With both texts 100 wide and no offset, s is 156, l is 154.5 and rr is 310.5, rounded to 155
  // and 311.
  const float s = fb / 2.0f + fa / 2.0f + 56.0f;
  const float l = (fb - fa) * -0.25f + 232.5f + o - s / 2.0f;
  const float rr = l + s;
  set_w(c.r, 2, static_cast<int32_t>(std::lround(right ? rr : l)));
  padui_zone_pair_set(l - (117.0f + o), rr - (348.0f + o), a, b);
}

bool battle_menu_mode8(const Ctx& c) {
  const uint64_t gc = c.gc();
  return gc != 0 && c.mem().u8(gc + c.off().menu_flag) != 0 && c.mem().i32(gc + c.off().menu_mode) == 8;
}

void gauge(const Ctx& c) {
  const uint64_t bar = c.r.reg(20);
  const int32_t w = arm::f2i(c.mem().f32(bar + c.off().gauge_width));
  const int32_t max = c.mem().i32(bar + c.off().gauge_max), value = c.mem().i32(bar + c.off().gauge_value);
  // A maximum of zero or less counts as empty, which also avoids dividing by zero. The division
  // truncates: 37 of 50 lights 7 of the ten cells, and the clamp handles values outside the range.
  int32_t filled = max <= 0 ? 0 : arm::div(arm::mul(value, 10), max);
  filled = std::clamp(filled, 0, 10);
  // The hooked call's own slots are reused for the ten fills, so they are saved here and put back
  // after the loop.
  uint64_t saved[9];
  for (int n = 0; n < 9; ++n) saved[n] = c.r.arg(n);
  // Step 0 gives 0x00c8c8ff and step 10 gives 0xffffffff. Each lit cell runs from colour(j) to
  // colour(j + 1), so the gradient continues from one cell to the next.
  const auto colour = [](int j) {
    const uint32_t g = static_cast<uint32_t>(55 * j / 10 + 200);
    return static_cast<uint32_t>(j * 255 / 10) << 24 | g << 16 | g << 8 | 0xff;
  };
  for (int j = 0; j < 10; ++j) {
    const int32_t s = j * (w - 4);
    const int32_t x1 = arm::div(s, 10) + 2;
    // At width 104 the first cell runs from 2 to 9 and the second from 12 to 19. The last one
    // skips the gap and runs from 92 to 102, so that it ends 2 short of the bar's width.
    const int32_t end = j == 9 ? w - 2 : arm::div(w - 4 + s, 10) - 1;
    set_w(c.r, 1, x1);
    set_w(c.r, 2, 2);
    set_w(c.r, 3, end - x1);
    const bool lit = j < filled;
    const uint32_t near = lit ? colour(j) : 0x2c2c3cffu, far = lit ? colour(j + 1) : 0x2c2c3cffu;
    c.r.set_arg(5, near);
    c.r.set_arg(7, near);
    c.r.set_arg(6, far);
    c.r.set_arg(8, far);
    c.call().gauge_fill(c.r.ctx);
    // Slots 0 and 4 are not set inside the loop, so they are renewed after each fill in case the
    // call changed them.
    c.r.set_arg(0, saved[0]);
    c.r.set_arg(4, saved[4]);
  }
  for (int n = 1; n < 8; ++n) c.r.set_arg(n, saved[n]);
  c.r.set_arg(8, c.b.gauge_keeps_slot8 ? saved[8] : 0xffffffffu);
  // Must come after the restore, which would otherwise bring back the old x. It sends the original
  // single fill off the canvas, leaving the ten cells visible.
  c.r.set_arg(1, kHide);
}

void effects(const Ctx& c, const CtrlUiPoint& p) {
  const CtrlUiRegs& r = c.r;
  const CtrlUiHookOffsets& off = c.off();
  const CtrlUiHookCalls& k = c.call();
  const PadUiMem& mem = c.mem();
  const int m = c.m();
  switch (p.site) {
    case S::kTargetCursorInit:
      k.band_place_right(r.reg(21));
      break;
    case S::kPlayerCommand: {
      k.band_place_left(mem.ptr(r.reg(19) + off.command_list));
      const uint64_t item = r.reg(21);
      const float rect[4] = {-2000.0f, static_cast<float>(220 + c.my()), 100.0f, 32.0f};
      for (int n = 0; n < 4; ++n) mem.put<float>(item + 0x28 + 4 * n, rect[n]);
      break;
    }
    case S::kListHand: {
      int32_t column = 0, row = 0;
      if (padui_list_hand_test(r.reg(20), &column, &row) == 1) {
        // Presents the hand test's hit to the hooked code as its own: a set flag in register 8,
        // the row in register 24 and the column in a stack slot. With no hit, its own result
        // stands.
        r.set_reg(8, 1);
        r.set_reg(24, w32(row));
        mem.put<int32_t>(c.b.sp(r.ctx) + 0x40, column);
      }
      break;
    }
    case S::kParamShiftOn:
      param_shift_on(c, p.a == 0);
      break;
    case S::kParamWindow:
      // In the second mode param_shift_on has already translated by ctrlui_band_x(), so that is
      // subtracted again here. At margin 22 with a band 396 wide, the window lands at 254 and ends
      // at 650.
      set_w(r, 2, p.a == 0 ? 0 : m + 628 - c.band_w() - ctrlui_band_x());
      set_w(r, 4, c.band_w());
      break;
    case S::kParamBorder:
      set_w(r, 4, c.band_w() - 6);
      r.set_arg(2, kHide);
      break;
    case S::kBandText: {
      uint64_t value = 0;
      // Only the last of the four texts takes a value address. The fallback register differs
      // between the two drawing paths, which p.b tells apart as 12 or 180.
      if (p.a == 3)
        value = c.b.band_value != nullptr ? c.b.band_value(r, p.b) : r.reg(p.b == 12 ? 27 : 20) + off.band_value;
      k.band_text_x(r.ctx, p.a, p.b, value);
      break;
    }
    case S::kParamIcon:
      r.set_arg_float(0, r.arg_float(0) + static_cast<float>(ctrlui_band_size()));
      break;
    case S::kParamFill:
      set_w(r, 1, arm::add(i32(r.arg(1)), ctrlui_band_size()));
      break;
    case S::kEnemyWindow:
      set_w(r, 2, 132 - m);
      set_w(r, 3, 255);
      // Fills the space left of the parameter window. At margin 22 and band width 396 it starts at
      // 110, is 140 wide and ends at 250, 4 units before that window; the same gap holds for other
      // margins.
      set_w(r, 4, 2 * m - c.band_w() + 492);
      c.no_widen(1);
      break;
    case S::kEnemyName:
      // DrawString's x and y follow the text pointer in x2, which stays.
      set_w(r, 3, 132 - m + 6);
      set_w(r, 4, arm::sub(i32(r.arg(4)), 20));
      break;
    case S::kEnemyValue:
      // Right edge of the enemy window less 8, so this must change together with the x and width
      // used at kEnemyWindow: 242 in the margin 22 example.
      set_w(r, 2, 132 - m + (2 * m - c.band_w() + 492) - 8);
      set_w(r, 3, arm::sub(i32(r.arg(3)), 20));
      break;
    case S::kEnemyParamDraw: {
      const uint64_t battle = r.reg(20), graphics = r.reg(19);
      k.enemy_param_window(r.ctx, battle, graphics);
      k.band_mp_draw(r.ctx, battle, graphics);
      break;
    }
    case S::kCommandArrows: {
      const uint64_t first = mem.ptr(r.reg(19) + off.command_arrows[0]);
      const uint64_t second = mem.ptr(r.reg(19) + off.command_arrows[1]);
      mem.put<float>(first + 0x28, -2000.0f);
      mem.put<float>(first + 0x2c, static_cast<float>(228 + c.my()));
      mem.put<float>(second + 0x28, static_cast<float>(-2000 - m));
      mem.put<float>(second + 0x2c, 228.0f);
      break;
    }
    case S::kTouchRect:
      touch_rect(c);
      break;
    case S::kListBorder: {
      const uint64_t list = r.reg(20), gc = c.gc();
      const bool battle = c.battle();
      if (p.a == 1 && battle) {
        int32_t column = 0, row = 0;
        padui_list_hand_test(list, &column, &row);
      }
      // The border is hidden for lists in battle, and outside battle only for the one held in
      // sub_list.
      if ((gc != 0 && list == mem.ptr(gc + off.sub_list)) || battle) r.set_arg(2, kHide);
      break;
    }
    case S::kListIconTop:
    case S::kListIconBottom:
      list_icon(c, p.site == S::kListIconBottom);
      break;
    case S::kMenuInitId:
      if (mem.i32(r.reg(26) + off.init_word) == 0 && i32(r.reg(21)) == 424) r.set_reg(21, 425);
      break;
    case S::kMenuInitShift:
      if (mem.i32(r.reg(26) + off.init_word) == 0 && i32(r.reg(21)) == 426) set_w(r, 6, i32(r.arg(6)) - 65);
      break;
    case S::kMenuInitFlag:
      if (mem.i32(r.reg(26) + off.init_word) == 0 && i32(r.reg(8)) == 0) r.set_reg(8, 1);
      break;
    case S::kMenuInitJob:
      if (i32(r.reg(21)) == 439 || i32(r.reg(21)) == 440) set_w(r, 6, i32(r.arg(6)) - 65);
      break;
    case S::kMenuFuncFlag: {
      const int32_t mode = mem.i32(r.reg(19) + off.func_mode);
      // Mode 3 is left out on purpose of the test, along with 0 and values above 6; those keep the
      // flag they had.
      if (mode == 1 || mode == 2 || mode == 4 || mode == 5 || mode == 6) mem.put<int32_t>(r.reg(19) + off.func_flag, 1);
      break;
    }
    case S::kNameInput:
      if (padui_name_input_once()) r.set_reg(8, 1);
      break;
    case S::kHelpLegend:
      if (padui_help_legend_focused()) r.set_arg(2, kHide);
      break;
    case S::kHide:
      set_x(r, p.a, kHide);
      break;
    case S::kWidgetIcon: {
      const int32_t id = mem.i32(r.reg(26));
      if (padui_zone_replaced(id) || padui_save_button_scaled(id)) r.set_arg_float(0, kHideFloat);
      break;
    }
    case S::kWidgetText: {
      const int32_t id = mem.i32(r.reg(26));
      // A replaced widget's text is moved away, whereas a scaled one is left in place and only
      // measured, so that the scaler receives the width of the string about to be drawn.
      if (padui_zone_replaced(id)) r.set_arg(3, kHide);
      if (padui_save_button_scaled(id)) ctrlui_scale_widget_322(id, k.text_width(r.arg(2)));
      if (padui_name_input_scaled(id)) ctrlui_scale_widget_354(id, k.text_width(r.arg(2)));
      break;
    }
    case S::kWidgetFill:
      if (widget_replaced(mem.i32(r.reg(26)))) r.set_arg(1, kHide);
      break;
    case S::kWidgetButton:
      if (widget_replaced(mem.i32(r.reg(26)))) r.set_arg(2, kHide);
      break;
    case S::kShopTab:
      shop_tab(c, p.a == 1);
      break;
    case S::kShopTabEnd:
      r.set_reg(28, 0);
      break;
    case S::kMainMenuLayout:
      if (i32(r.arg(1)) == 46) r.set_arg(2, kHide);
      break;
    case S::kMainMenuNarrowed:
      if (k.cmd_narrowed()) r.set_arg(2, kHide);
      break;
    case S::kMainMenuNarrowX:
      if (k.cmd_narrowed()) set_w(r, 1, arm::sub(i32(r.arg(1)), 22));
      break;
    case S::kMagicCursor:
      if (const uint64_t gc = c.gc(); gc != 0 && mem.i32(gc + off.menu_target_mode) == 0) r.set_arg(1, kHide);
      break;
    case S::kBattleCursor:
      if (battle_menu_mode8(c)) r.set_arg(1, kHide);
      break;
    case S::kMemberBorder:
      // The nonzero test on ctrlui_pick_list matters: without it, an unset pick list would match a
      // null widget pointer and hide the border.
      if (const uint64_t gc = c.gc(); gc != 0 && i32(r.arg(7)) == 0 && ctrlui_pick_list != 0 &&
                                      ctrlui_pick_list == mem.ptr(gc + off.target_list_widget))
        r.set_arg(2, kHide);
      break;
    case S::kScrollBar:
      r.set_arg_float(1, static_cast<float>(i32(r.reg(22))));
      r.set_arg_float(3, static_cast<float>(i32(r.reg(21)) + mem.get<int16_t>(r.reg(27) + off.scroll_half) +
                                            mem.get<int16_t>(r.reg(28) + off.scroll_half)));
      break;
    case S::kScrollBarHide:
      r.set_arg_float(1, kHideFloat);
      break;
    case S::kMessageSelect:
      padui_select_result_write(r.reg(20));
      break;
    case S::kMainDraw:
      k.draw_hand(r.ctx);
      break;
    case S::kTitlePrompt:
      // The new prompt is drawn from inside the hook, then the original string is sent off the
      // canvas when the hooked call goes on.
      ctrlui_title_prompt_run(c.b, r);
      r.set_arg(3, kHide);
      break;
    case S::kTitleFloat:
      r.set_arg_float(0, kHideFloat);
      break;
    case S::kGauge:
      gauge(c);
      break;
    case S::kGaugeIcon:
      r.set_arg_float(0, -2000.0f);
      break;
    case S::kGaugeFrame:
      r.set_arg(3, kHide);
      break;
    default:
      break;
  }
}

}  // namespace

const CtrlUiPoint* ctrlui_point_find(uint64_t pc) {
  const CtrlUiPoint* end = std::end(kPoints);
  const CtrlUiPoint* p =
      std::lower_bound(std::begin(kPoints), end, pc, [](const CtrlUiPoint& e, uint64_t v) { return e.pc < v; });
  // lower_bound gives the first entry not below pc, so an address between two points lands on the
  // next one; the equality test turns that into null.
  return p != end && p->pc == pc ? p : nullptr;
}

uint32_t ctrlui_window_colour_word(int32_t colour, int percent, uint32_t alpha) {
  const auto part = [&](int shift) {
    // Each 5-bit channel is widened to 8 bits and then scaled, truncating both times. Colour
    // 0x7fff at 55 percent gives 255 * 55 / 100 = 140 per channel, so with alpha 255 the word is
    // 0x8c8c8cff.
    const uint32_t v = static_cast<uint32_t>((colour >> shift) & 31) * 255 / 31;
    return v * static_cast<uint32_t>(percent) / 100;
  };
  return part(10) << 24 | part(5) << 16 | part(0) << 8 | (alpha & 0xff);
}

void ctrlui_hook_run(const CtrlUiHookBinding& b, const CtrlUiRegs& r, uint64_t pc) {
  const CtrlUiPoint* p = ctrlui_point_find(pc);
  const Ctx c{b, r, pc};
  const bool active = ctrlui_active() == 1;
  // The order matters: these points are settled before the offer is made, and for the others a
  // claimed offer stops both the bookkeeping and the effects. An address outside the table is
  // still offered.
  if (p != nullptr && first_points(c, *p, active)) return;
  if (b.offer(r.ctx, pc)) return;
  if (p == nullptr) return;
  bookkeeping(c, *p, active);
  if (!active) return;
  effects(c, *p);
}

void ctrlui_flip_lists_run(const CtrlUiHookBinding& b, const CtrlUiRegs& r) {
  (void)r;
  CtrlUiHookState& st = *b.state;
  const CtrlUiHookOffsets& off = *b.off;
  const PadUiMem& mem = b.mem;
  const int active = ctrlui_active();
  // A last_active of -1 means no earlier run, so the first one only records the state. After that,
  // a change in either direction arms both rebuilds.
  if (active != st.last_active && st.last_active != -1) g_ctrlui.flip_target = g_ctrlui.flip_command = 1;
  st.last_active = active;
  if (g_ctrlui.flip_target == 0 && g_ctrlui.flip_command == 0) return;
  const uint64_t gc = b.game();
  // Outside battle, or with the battle menu closed, there is nothing on screen to rebuild, so the
  // requests are dropped and not kept for a later battle.
  if (gc == 0 || mem.i32(gc + off.scene) != 4 || mem.u8(gc + off.battle_menu) == 0) {
    g_ctrlui.flip_target = g_ctrlui.flip_command = 0;
    return;
  }
  if (st.flip_log < 0) st.flip_log = std::getenv("TRX_FLIP_LOG") != nullptr ? 1 : 0;
  const uint64_t battle = gc + off.battle;
  const bool selecting = mem.u8(gc + off.target_selection) != 0;
  // Only one list is rebuilt per run. While a target is being chosen, a pending command rebuild
  // stays armed until the selection ends.
  if (selecting && g_ctrlui.flip_target != 0) {
    const uint64_t list = st.target_list;
    // Count and row are read before the rebuild, because init_target_cursor may reset them.
    const int32_t count = list != 0 ? mem.i32(list + off.list_count) : 0;
    const int32_t row = list != 0 ? mem.i32(list + off.list_row) : -1;
    const int32_t group = mem.i32(gc + off.target_group);
    b.calls->init_target_cursor(battle, group);
    g_ctrlui.flip_target = 0;
    // The row is put back only if the same list came out with the same count. Row 2 of 5 is
    // restored when there are still 5 entries; with 4, the cursor stays where the rebuild left it.
    if (list != 0 && st.target_list == list && mem.i32(list + off.list_count) == count && row >= 0 && row < count)
      mem.put<int32_t>(list + off.list_row, row);
    if (st.flip_log == 1)
      log_printf("ctrlui flip: target list rebuilt (active %d, group %d, row %d of %d)\n", active, group, row, count);
  } else if (!selecting && g_ctrlui.flip_command != 0) {
    // No target list is open here, so its pending rebuild is dropped together with the command
    // one.
    g_ctrlui.flip_target = 0;
    b.calls->set_player_command(battle);
    g_ctrlui.flip_command = 0;
    if (st.flip_log == 1) log_printf("ctrlui flip: command list rebuilt (active %d)\n", active);
  }
}

void ctrlui_title_prompt_run(const CtrlUiHookBinding& b, const CtrlUiRegs& r) {
  const uint64_t gc = r.arg(0), original = r.arg(1);
  char head[8] = {};
  // Reads at most 7 bytes and stops at the terminator, so a shorter string is not read past its
  // end. The zeroed buffer keeps the 7-byte comparison below well defined.
  for (int n = 0; n < 7 && original != 0; ++n) {
    head[n] = static_cast<char>(b.mem.u8(original + n));
    if (head[n] == '\0') break;
  }
  const bool french = std::memcmp(head, "Touchez", 7) == 0;
  const char* word1 = french ? "Appuyez sur" : "PRESS";
  const char* word2 = french ? "" : "TO START";
  if (gc == 0) return;
  const uint64_t graphics = b.mem.ptr(gc + b.off->graphics);
  if (graphics == 0) return;
  const CtrlUiHookCalls& k = *b.calls;
  int32_t font = k.font_size(graphics);
  if (font < 1 || font > 64) font = 20;
  const bool two = word2[0] != '\0';
  const int32_t w1 = k.host_text_width(word1), w2 = two ? k.host_text_width(word2) : 0;
  int width = 0, height = 0;
  gpu_drawable_size(&width, &height);
  float s = 1.0f;
  if (width >= 1 && height >= 1) {
    // At 1920 by 1080 the whole factor is min(3, 2) = 2, used in pixel mode; otherwise the scale
    // is min(3, 2.8125) = 2.8125. A whole factor below 2 also falls back to the fractional scale.
    const int whole = std::min(width / 640, height / 384);
    if ((gl_scaling_is_pixel() != 0 || canvas_pixel_in_force()) && whole >= 2)
      s = static_cast<float>(whole);
    else
      s = std::min(static_cast<float>(width) / 640.0f, static_cast<float>(height) / 384.0f);
  }
  // The glyph is sized in drawable pixels and then divided by s to return to game units. Font 20
  // at scale 2.8125 is 56 pixels, or about 19.9 units, so the layout uses the size really drawn.
  int gs = arm::f2i(s * static_cast<float>(font) + 0.5f);
  if (const PadUiGlyphWidthFn glyph = padui_glyph_width(); glyph != nullptr) gs = glyph(gs, ctrlui_glyph_style(), 0);
  const float e = static_cast<float>(gs) / s;
  const int32_t a3 = font / 3, a8 = font / 8;
  // Gaps before and after the glyph: 4 and 8 for font 20. With a single phrase nothing follows the
  // glyph, so the second gap is 0.
  const int32_t d = a3 - a8, u = two ? a3 + a8 : 0;
  // With words of 60 and 90, a glyph of 20 and font 20, the line is 182 long and starts at 229.
  // The glyph then sits at 293 and the second word at 321.
  const float line = static_cast<float>(w1 + d) + e + static_cast<float>(u + w2);
  const float x = 320.0f - line / 2.0f;
  const int32_t y = 332 - font / 2;
  k.draw_text(gc, word1, static_cast<int32_t>(std::lround(x)), y);
  if (two)
    k.draw_text(gc, word2,
                static_cast<int32_t>(std::lround(x + static_cast<float>(w1 + d) + e + static_cast<float>(u))), y);
  // Only the first prompt that gets this far is logged; the counter keeps rising on later ones.
  if (b.state->prompts++ == 0) {
    char text[128] = {};
    for (size_t n = 0; n + 1 < sizeof text && original != 0; ++n) {
      text[n] = static_cast<char>(b.mem.u8(original + n));
      if (text[n] == '\0') break;
    }
    log_printf("title prompt: original \"%s\", font %d, \"%s\" %d, \"%s\" %d, glyph %.1f (game units)\n", text, font,
               word1, w1, word2, w2, static_cast<double>(e));
  }
  // Hands over the glyph's place between the words without drawing it here. It uses the unrounded
  // x, while the words themselves are rounded to whole units.
  k.prompt_anchor_set(x + static_cast<float>(w1 + d), 332.0f - static_cast<float>(font) / 2.0f, e,
                      static_cast<float>(font));
}

// Resets only the hook's latches. The flip flags and save_layout live in g_ctrlui and keep their
// values, so a test that needs those cleared has to reset them separately.
void ctrlui_hook_reset_for_tests() { g_ctrlui_hook = CtrlUiHookState{}; }

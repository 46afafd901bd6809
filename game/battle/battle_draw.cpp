// The battle's picture: the scene's draw by phase (white, entry flash, the
// battle, the item result, the pause veil), the battle in its fixed order
// (background, particles, the two sprite passes, status displays, tint,
// screen effects, windows, widgets), the background, the status displays
// and the item result screen.
//
// Safe forms: a battler without an object control has no status display,
// the command cursor needs the menu battler's object, a missing widget
// container is not drawn, and a drop whose item record is missing is
// skipped like one above the table.
#include <algorithm>
#include <climits>

#include "game/battle/battle_class.h"
#include "game/battle/battle_draw.guest.h"
#include "game/battle/battle_draw_calls.h"
#include "game/battle/battle_menu_draw.guest.h"
#include "game/battle/battle_messages.guest.h"
#include "game/battle/battle_param_windows.guest.h"
#include "game/battle/battle_result_window.guest.h"
#include "game/battle/skill_info_window.guest.h"
#include "game/core/data/data_tables.guest.h"
#include "game/core/data/data_tables.h"
#include "game/core/data/message_tables.guest.h"
#include "game/core/data/message_tables.h"
#include "game/core/draw/chara_model.guest.h"
#include "game/core/draw/strings.guest.h"
#include "game/core/draw/windows.guest.h"
#include "game/core/top/app.h"
#include "game/core/top/game_accessors.guest.h"
#include "game/core/top/game_class.h"
#include "game/core/top/game_strings.guest.h"
#include "game/engine/graphics/graphics3d.guest.h"
#include "game/engine/graphics/graphics3d.h"
#include "game/engine/graphics/images.guest.h"
#include "game/engine/graphics/shapes.guest.h"
#include "game/engine/resource/resource_calls.h"
#include "game/engine/resource/texture.h"
#include "game/engine/scene/efc_ctrl.guest.h"
#include "game/engine/scene/efc_ctrl.h"
#include "game/engine/scene/obj_ctrl.h"
#include "game/engine/scene/particle.guest.h"
#include "game/engine/scene/scene_pool.h"
#include "game/engine/scene/sprite.guest.h"
#include "game/ui/menu_widget.guest.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"
#include "runtime/guest_hooks.h"

using engine::call_args;

namespace {

// The library's byte table of the scene draw's handlers, one per phase:
// handler = kDrawCode + 4 x entry.
constexpr uint64_t kDrawTable = 0x3180ee, kDrawCode = 0x38501c;
// These are the values the table lookup can yield, offset from kDrawCode by 4 x entry: entry 0
// gives 0x38501c, 2 gives 0x385024, 42 gives 0x3850c4, 48 gives 0x3850dc, 57 gives 0x385100 and 61
// gives 0x385110. The scene draw's switch compares against them.
constexpr uint64_t kWhiteCode = 0x38501c, kFlashCode = 0x385024, kFieldCode = 0x3850c4, kResultCode = 0x3850dc,
                   kNothingCode = 0x385100, kPauseCode = 0x385110;
// Bounds the index into the byte table, so a phase of 6 or more draws nothing and reads no byte.
constexpr uint32_t kPhases = 6;

// BattleDraw's hook sites.
constexpr uint64_t kBeforeBgSite = 0x385278, kAfterBgSite = 0x38527c;
constexpr uint64_t kBottomSite = 0x38540c, kCursorSite = 0x385548, kTargetSite = 0x38555c;
constexpr uint64_t kBeforeSkillSite = 0x385580, kAfterSkillSite = 0x385584;
constexpr uint64_t kBeforeWidgetSite = 0x385418, kAfterWidgetSite = 0x385424;

constexpr int32_t kScreenW = 640, kScreenH = 384;
constexpr uint32_t kWhite = 0xffffffffu;
constexpr int32_t kPhaseEntry = 1;
// Length of the entry in steps. It divides in both the flash and the background zoom, so it must
// stay above zero.
constexpr int32_t kEntrySteps = 10;
constexpr uint32_t kBackAttack = 4;
// Mirrored battles map x to 490 - x, so a battler at 100 shows at 390. The matrix in BattleDraw
// and the marker's own arithmetic both use this width and must agree.
constexpr int32_t kMirrorWidth = 490;
// Effects with a priority of 6 or less are drawn under the status displays, those of 7 or more
// over them.
constexpr int32_t kLowerPassTop = 6;
constexpr int32_t kBackgroundTexture = 12, kDigitTexture = 2;
constexpr int32_t kScheduleMenu = 2, kScheduleVictory = 3;
constexpr int32_t kPauseMessage = 19, kResultTitle = 264;
// The record count is an exclusive limit on item ids, while the icon limit is inclusive: kinds 0
// to 23 use the even cells 58 to 104.
constexpr int32_t kItemRecords = 640, kItemIcons = 23, kItemIconBase = 58;
constexpr int32_t kDrops = 10;
// Each anchor is a sum of one horizontal and one vertical part: 1 left, 2 centre, 4 right, with 8
// top, 16 middle, 32 bottom. So 18 is centre and middle, 36 is right and bottom.
constexpr int32_t kCentred = 18, kLeftMiddle = 17, kRightMiddle = 20, kLeftTop = 9, kRightBottom = 36;

// Object-control fields the drawing reads (the control's animation rectangle,
// position and status-point offset).
constexpr uint64_t kObjFlip = 64, kObjShown = 142, kObjWidth = 176, kObjHeight = 180, kObjX = 184, kObjY = 188,
                   kObjPointX = 196, kObjPointY = 200;
// Effect-control fields the sprite passes read.
constexpr uint64_t kEfcNext = 8, kEfcActive = 25, kEfcPriority = 284;
// Battler fields: the count-down count.
constexpr size_t kCountDown = 496;

// Goes through 32 bits so that a negative value fills only the low half of the register: -1
// becomes 0x00000000ffffffff, not 64 set bits.
uint64_t word(int32_t v) { return static_cast<uint32_t>(v); }
BattleClass* battle_of(uint64_t p) { return guest_ptr<BattleClass>(p); }
float obj_float(uint64_t obj, uint64_t at) { return guest_read<float>(obj + at); }
// Screen effect records are 44 bytes apart, so record 2 starts 88 bytes after record 0. Nothing
// checks k; the callers pass 0, 1 or 2.
uint64_t record_at(uint64_t battle, int k) { return battle + offsetof(BattleClass, screen_effect) + 44ull * k; }
bool mirrored(uint64_t battle) { return (battle_of(battle)->battle_flags & kBackAttack) != 0; }

void set_colour(GuestFrame& frame, GuestContext* ctx, uint64_t g, uint32_t colour) {
  call_args(frame, ctx, GameClass_SetColor, {game_address(), g, colour});
}
void fill_screen(GuestFrame& frame, GuestContext* ctx, uint64_t g, uint32_t colour) {
  // The colour is written straight into the drawing object and is not put back, so whatever draws
  // next has to set its own.
  guest_ptr<KelGraphics3D>(g)->color = colour;
  call_args(frame, ctx, KelGraphics3D_FillRect, {g, 0, 0, kScreenW, kScreenH});
}
void screen_effect(GuestFrame& frame, GuestContext* ctx, uint64_t battle, uint64_t g, int k) {
  call_args(frame, ctx, BattleClass_ScreenEffectDraw, {battle, g, record_at(battle, k), 0, 0, kScreenW, kScreenH});
}
uint64_t manager(GuestFrame& frame, GuestContext* ctx, GuestFn get) {
  frame.call(get);
  return guest_pointer(ctx, 0);
}

void icon(GuestFrame& frame, GuestContext* ctx, uint64_t g, int32_t n, float x, float y, int32_t anchor,
          int32_t alpha) {
  icon_registers(ctx, g, n, x, y, anchor, alpha);
  frame.call(GameClass_DrawIcon);
}

// DrawImageEx: x1 texture, s0..s7 destination and source, w2 flip, w3
// colour, w4 anchor.
void image(GuestFrame& frame, GuestContext* ctx, uint64_t g, uint64_t texture, const float (&f)[8], int32_t flip,
           uint32_t colour) {
  guest_set_pointer(ctx, 0, g);
  guest_set_pointer(ctx, 1, texture);
  // The float registers are numbered apart from the integer ones, so s0 to s7 leave the pointers
  // already put in x0 and x1 untouched.
  for (int k = 0; k < 8; ++k) guest_set_float(ctx, k, f[k]);
  guest_set_word(ctx, 2, word(flip));
  guest_set_word(ctx, 3, colour);
  // The anchor is fixed at left top, so f[0] and f[1] are the top left corner of the destination.
  guest_set_word(ctx, 4, kLeftTop);
  frame.call(KelGraphics3D_DrawImageEx);
}

// One sprite pass: the effect controls whose priority is in [low, high],
// after the animation and object controls when `with_controls`.
void sprite_pass(GuestFrame& frame, GuestContext* ctx, uint64_t g, bool with_controls, int32_t low, int32_t high) {
  // Gathers controls into the sprite manager, sorts them and draws them. The manager and the
  // current control live in x21 and x22, so the caller's frame must save both, as BattleDraw's
  // does.
  const uint64_t sprites = manager(frame, ctx, GetSpriteManager);
  ctx->x[21] = sprites;
  call_args(frame, ctx, KelSpriteManager_Reset, {ctx->x[21]});
  // The animation and object managers are handed over whole, without a priority range. Doing this
  // in both passes would submit their controls twice, so only the first pass asks for it.
  if (with_controls) {
    const uint64_t anm = manager(frame, ctx, GetAnmManager);
    call_args(frame, ctx, KelSpriteManager_SetAnimeManager, {ctx->x[21], anm});
    const uint64_t obj = manager(frame, ctx, GetObjManager);
    call_args(frame, ctx, KelSpriteManager_SetObjctManager, {ctx->x[21], obj});
  }
  const uint64_t efc = manager(frame, ctx, GetEfcManager);
  // The manager's first word is the head of a linked list that ends at 0. The step to the next
  // control is in the loop header, so a control skipped with continue still advances the walk.
  for (ctx->x[22] = guest_read<uint64_t>(efc); ctx->x[22] != 0;
       ctx->x[22] = guest_read<uint64_t>(ctx->x[22] + kEfcNext)) {
    if (guest_read<uint8_t>(ctx->x[22] + kEfcActive) == 0) continue;
    const int32_t priority = guest_read<int32_t>(ctx->x[22] + kEfcPriority);
    // Both ends are inclusive. The two passes meet at 6 and 7 without overlap, so an active effect
    // lands in exactly one of them.
    if (priority < low || priority > high) continue;
    call_args(frame, ctx, KelSpriteManager_SetEffect, {ctx->x[21], ctx->x[22], word(priority)});
  }
  call_args(frame, ctx, KelSpriteManager_Sort, {ctx->x[21]});
  call_args(frame, ctx, KelSpriteManager_Draw, {ctx->x[21], g});
}

// The whole-screen tint's colour: each float x 255 truncated (NaN 0,
// saturating), packed without masking.
uint32_t tint_colour(const float (&t)[4]) {
  uint32_t c = 0;
  // The shifts are 24, 16, 8 and 0, which puts t[3], the alpha, in the low byte. A tint of {1, 0,
  // 0, 0.25} gives 255 and 63 (63.75 truncated), so 0xff00003f. Values are meant to lie in 0 to 1,
  // as a larger one runs into the channel above.
  for (int k = 0; k < 4; ++k) c |= static_cast<uint32_t>(arm::f2i(t[k] * 255.0f)) << (24 - 8 * k);
  return c;
}

}  // namespace

// The marker over the battler whose command is being chosen.
GUEST_NAMED(BattleClass_DrawMenuBattlerMarker, "BattleClass::DrawMenuBattlerMarker(KelGraphics3D*)") {
  const uint64_t self = guest_pointer(ctx, 0), g = guest_pointer(ctx, 1);
  const BattleClass* b = battle_of(self);
  // These tests come before the frame is made, so a return here has no guest frame to undo.
  if (b->menu_open == 0 || b->menu_battler == 0) return;
  const uint64_t obj = guest_ptr<BTLACT>(b->menu_battler)->object;
  if (obj == 0 || guest_read<uint8_t>(obj + kObjShown) == 0) return;
  // Position and status-point offset are added as floats and truncated once: 0.6 + 0.6 gives 1,
  // where truncating each first would give 0.
  int32_t x = arm::f2i(obj_float(obj, kObjPointX) + obj_float(obj, kObjX));
  const int32_t y = arm::f2i(obj_float(obj, kObjPointY) + obj_float(obj, kObjY));
  const bool mirror = mirrored(self);
  // The marker is drawn after BattleDraw has popped the flipped matrix, so it mirrors its x by
  // hand. An object at 100 with a point offset of 10 gives 110, or 380 when mirrored.
  if (mirror) x = arm::sub(kMirrorWidth, x);
  GuestFrame frame(ctx, kPlace, 16);
  guest_set_pointer(ctx, 0, game_address());
  guest_set_pointer(ctx, 1, g);
  guest_set_word(ctx, 2, 1);
  guest_set_word(ctx, 3, word(b->menu_steps));
  guest_set_float(ctx, 0, static_cast<float>(x));
  guest_set_float(ctx, 1, static_cast<float>(y));
  guest_set_word(ctx, 4, mirror ? 1 : 0);
  guest_set_word(ctx, 5, 160);
  frame.call(GameClass_DrawBtlIconAnime);
}

namespace {

// The windows of a frame without a bottom message: the cursor, then the
// party windows or the skill information, then the command menu.
void status_windows(GuestFrame& frame, GuestContext* ctx) {
  // Expects BattleDraw's registers, x20 the battle and x19 the drawing object. The marker comes
  // first so that the windows cover it.
  call_args(frame, ctx, BattleClass_DrawMenuBattlerMarker, {ctx->x[20], ctx->x[19]});
  HOOK_OBSERVE(ctx, enh_text_hook, kCursorSite);
  const BattleClass* b = battle_of(ctx->x[20]);
  // Target selection is tested before the menu state, so it wins even with the menu in states 2 to
  // 5. The enemy window is not drawn from this branch.
  if (b->target_select != 0) {
    call_args(frame, ctx, BattleClass_DrawPlayerParamWindowTargetMode, {ctx->x[20], ctx->x[19]});
    // The call above may have changed x0 and x1, so they are loaded again for the hook to see. No
    // draw follows them in this branch.
    guest_set_pointer(ctx, 0, ctx->x[20]);
    guest_set_pointer(ctx, 1, ctx->x[19]);
    HOOK_OBSERVE(ctx, ctrlui_hook, kTargetSite);
  } else if (b->menu_open == 0 || b->menu_state < 2 || b->menu_state > 5) {
    call_args(frame, ctx, BattleClass_DrawPlayerParamWindow, {ctx->x[20], ctx->x[19]});
    call_args(frame, ctx, BattleClass_DrawEnemyParamWindow, {ctx->x[20], ctx->x[19]});
  } else {
    // Reached with the menu open in states 2 to 5, where the skill information takes the place of
    // both parameter windows. The arguments are set before the hook and not after it, so the draw
    // receives whatever the hook leaves in x0 and x1.
    guest_set_pointer(ctx, 0, ctx->x[20]);
    guest_set_pointer(ctx, 1, ctx->x[19]);
    HOOK_OBSERVE(ctx, ctrlui_hook, kBeforeSkillSite);
    frame.call(BattleClass_DrawSkillInfoWindow);
    HOOK_OBSERVE(ctx, ctrlui_hook, kAfterSkillSite);
  }
  b = battle_of(ctx->x[20]);
  // Tested apart from the branches above, so the command menu can lie over any of the three
  // layouts. All three conditions must hold.
  if (b->command_input != 0 && b->menu_open != 0 && b->schedule[0] == kScheduleMenu)
    call_args(frame, ctx, BattleClass_BattleMenuDraw, {ctx->x[20], ctx->x[19]});
}

// The pause screen over the battle: the veil, the window, the text and the
// blinking icon.
void pause_screen(GuestFrame& frame, GuestContext* ctx, uint64_t g) {
  const uint64_t gc = game_address();
  const uint64_t veil = call_args(frame, ctx, GameClass_GetColor, {gc, 0, 0, 0, 160});
  // The fill below takes no colour argument; it relies on the drawing object's colour set here,
  // black at alpha 160.
  set_colour(frame, ctx, g, static_cast<uint32_t>(veil));
  call_args(frame, ctx, GameClass_FillRect, {gc, 0, 0, kScreenW, kScreenH});
  // The window spans 240 to 400 and 168 to 216, so its centre is (320, 192), the middle of the 640
  // x 384 screen and the point the text is centred on.
  call_args(frame, ctx, GameClass_DrawWindow, {gc, g, 240, 168, 160, 48, 160});
  // Back to white before the text, because the veil's black is still the current colour.
  set_colour(frame, ctx, g, kWhite);
  const uint64_t text = table_string(game_object()->system_messages, kPauseMessage);
  call_args(frame, ctx, GameClass_DrawString, {gc, g, text, 320, 192, kCentred});
  const int32_t c = game_object()->main_func_count;
  // The cell alternates between 4 and 5 every 8 counts: 0 to 7 give 4, 8 to 15 give 5, 16 gives 4
  // again. The anchor sits 3 pixels inside the window's lower right corner.
  icon(frame, ctx, g, arm::add(4, arm::rem(arm::div(c, 8), 2)), 397.0f, 213.0f, kRightBottom, 160);
}

}  // namespace

// ---- The scene's draw ------------------------------------------------------------------------

// x19 the battle, x20 g.
GUEST_FUNCTION(BattleClass_BattleSceneDraw, 0x384fd8, "BattleClass::BattleSceneDraw(KelGraphics3D*)") {
  // The hook runs before the frame is made and before x19 and x20 are overwritten, so it sees the
  // registers as the caller left them.
  HOOK_ENTRY(ctx, enh_layout_hook, kOffset);
  GuestFrame frame(ctx, kOffset, 48, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  // The unsigned cast makes one comparison cover both ends: a phase of -1 becomes 0xffffffff and
  // fails the range test like 6 does.
  const uint32_t phase = static_cast<uint32_t>(battle_of(ctx->x[19])->phase);
  if (phase >= kPhases) return;
  const uint64_t entry_at = kDrawTable + phase;
  // The entry comes from the guest image, not from a constant here. With a byte of 42 for phase 2
  // the sum is 0x38501c + 168 = 0x3850c4, the plain battle.
  const uint64_t handler = kDrawCode + 4 * uint64_t{guest_read<uint8_t>(guest_image_addr(entry_at))};
  auto battle = [&] { call_args(frame, ctx, BattleClass_BattleDraw, {ctx->x[19], ctx->x[20]}); };
  switch (handler) {
    case kWhiteCode:
      fill_screen(frame, ctx, ctx->x[20], kWhite);
      break;
    case kFlashCode: {
      battle();
      const int32_t c = battle_of(ctx->x[19])->phase_steps;
      // The white fades out over ten steps: step 0 gives 255, step 5 gives 127, step 10 gives 0. A
      // later step would go negative (12 gives -51), which the clamp holds at 0.
      const int32_t a = std::clamp(arm::div(arm::mul(arm::sub(kEntrySteps, c), 255), kEntrySteps), 0, 255);
      fill_screen(frame, ctx, ctx->x[20], 0xffffff00u | static_cast<uint32_t>(a));
      break;
    }
    case kFieldCode:
      battle();
      break;
    case kResultCode:
      battle();
      call_args(frame, ctx, BattleClass_BattleResultDraw, {ctx->x[19], ctx->x[20]});
      break;
    // Has its own case because an address that matches no case is treated as fatal below.
    case kNothingCode:
      break;
    case kPauseCode:
      battle();
      pause_screen(frame, ctx, ctx->x[20]);
      break;
    default:
      guest_fatal_jump_table(ctx, entry_at, handler);
  }
}

// ---- The battle ------------------------------------------------------------------------------

// x20 the battle, x19 g; x21 and x22 the sprite passes' manager and control.
GUEST_FUNCTION(BattleClass_BattleDraw, 0x385244, "BattleClass::BattleDraw(KelGraphics3D*)") {
  // Saves x21 and x22 although this body does not name them, because sprite_pass overwrites both.
  GuestFrame frame(ctx, kOffset, 64, GuestSaves{}.x(19, 20, 21, 22));
  ctx->x[20] = guest_pointer(ctx, 0);
  ctx->x[19] = guest_pointer(ctx, 1);
  call_args(frame, ctx, KelGraphics3D_SetDepthTest, {ctx->x[19], 0});
  guest_set_pointer(ctx, 0, ctx->x[20]);
  guest_set_pointer(ctx, 1, ctx->x[19]);
  HOOK_OBSERVE(ctx, ctrlui_hook, kBeforeBgSite);
  frame.call(BattleClass_DrawBtlBg);
  HOOK_OBSERVE(ctx, ctrlui_hook, kAfterBgSite);
  // Set again because the background draw runs effect and hook code in between; the layers below
  // should not depend on the state that leaves behind.
  call_args(frame, ctx, KelGraphics3D_SetDepthTest, {ctx->x[19], 0});

  // The flip covers only what lies between this push and the pop: particles, both sprite passes
  // and the status displays.
  call_args(frame, ctx, KelGraphics3D_PushMatrix, {ctx->x[19]});
  if (mirrored(ctx->x[20])) {
    call_args(frame, ctx, KelGraphics3D_Flip, {ctx->x[19], 1});
    guest_set_pointer(ctx, 0, ctx->x[19]);
    // With the flip applied first, the shift by -490 turns x into -(x - 490) = 490 - x. Swapping
    // the two calls would move the picture off to the other side.
    guest_set_float(ctx, 0, -static_cast<float>(kMirrorWidth));
    guest_set_float(ctx, 1, 0.0f);
    guest_set_float(ctx, 2, 0.0f);
    frame.call(KelGraphics3D_Translate);
  }
  const uint64_t particles = manager(frame, ctx, GetParticleManager);
  call_args(frame, ctx, KelParticleManager_Draw, {particles, ctx->x[19]});
  sprite_pass(frame, ctx, ctx->x[19], true, INT32_MIN, kLowerPassTop);
  // Status displays start after the entry phase, so none show through the white flash. They go
  // between the sprite passes so that high-priority effects cover them.
  if (battle_of(ctx->x[20])->phase > kPhaseEntry)
    call_args(frame, ctx, BattleClass_StatusDispDraw, {ctx->x[20], ctx->x[19]});
  sprite_pass(frame, ctx, ctx->x[19], false, kLowerPassTop + 1, INT32_MAX);
  // Must come before the tint and the windows, which use plain screen coordinates and would
  // otherwise be mirrored in a back attack.
  call_args(frame, ctx, KelGraphics3D_PopMatrix, {ctx->x[19]});

  const BattleClass* b = battle_of(ctx->x[20]);
  // An alpha of zero, below zero or NaN fails this test and skips the fill.
  if (b->tint[3] > 0.0f) fill_screen(frame, ctx, ctx->x[19], tint_colour(b->tint));
  screen_effect(frame, ctx, ctx->x[20], ctx->x[19], 1);
  if (battle_of(ctx->x[20])->top_message_shown != 0)
    call_args(frame, ctx, BattleClass_TopMessageDraw, {ctx->x[20], ctx->x[19]});
  // The bottom message replaces the marker, the parameter windows and the command menu for the
  // frame. The top message is independent and can appear with either.
  if (battle_of(ctx->x[20])->bottom_active != 0) {
    HOOK_OBSERVE(ctx, enh_text_hook, kBottomSite);
    call_args(frame, ctx, BattleClass_BottomMsgDraw, {ctx->x[20], ctx->x[19]});
  } else {
    status_windows(frame, ctx);
  }
  // The two hooks around the widget are reached on every run of this draw, whether or not there is
  // a widget to draw.
  HOOK_OBSERVE(ctx, enh_text_hook, kBeforeWidgetSite);
  if (battle_of(ctx->x[20])->widget != 0)
    call_args(frame, ctx, MenuWidget_Draw, {battle_of(ctx->x[20])->widget, ctx->x[19]});
  HOOK_OBSERVE(ctx, enh_text_hook, kAfterWidgetSite);
  if (battle_of(ctx->x[20])->schedule[0] == kScheduleVictory)
    call_args(frame, ctx, BattleClass_BattleScaduleWinDraw, {ctx->x[20], ctx->x[19]});
  // Record 2 is drawn last and so covers the windows too, unlike record 1, which lies beneath
  // them.
  screen_effect(frame, ctx, ctx->x[20], ctx->x[19], 2);
  call_args(frame, ctx, KelGraphics3D_SetDepthTest, {ctx->x[19], 1});
}

// The background image (zoomed in and faded up over the entry), its two
// effects and the lowest screen effect. x19 the battle, x20 g.
GUEST_FUNCTION(BattleClass_DrawBtlBg, 0x386d64, "BattleClass::DrawBtlBg(KelGraphics3D*)") {
  HOOK_ENTRY(ctx, enh_layout_hook, kOffset);
  GuestFrame frame(ctx, kOffset, 48, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  const BattleClass* b = battle_of(ctx->x[19]);
  // Only bit 0 of the first word switches the shake on; the other two words are then the x and y
  // offsets in pixels.
  const bool shaken = (b->bg_shake[0] & 1) != 0;
  const float ox = shaken ? static_cast<float>(b->bg_shake[1]) : 0.0f;
  const float oy = shaken ? static_cast<float>(b->bg_shake[2]) : 0.0f;
  float s = 1.0f;
  uint32_t colour = kWhite;
  if (b->phase == kPhaseEntry) {
    const int32_t c = b->phase_steps;
    // The extra scale shrinks from a quarter to nothing: step 0 gives 1.25, step 5 gives 1.125,
    // step 10 gives 1. The clamp below keeps it in that range for steps outside 0 to 10.
    const float grow = static_cast<float>(arm::sub(kEntrySteps, c)) * 0.25f / static_cast<float>(kEntrySteps);
    s = 1.0f + std::min(std::max(grow, 0.0f), 0.25f);
    const int32_t g = arm::div(arm::mul(c, 128), kEntrySteps);
    // Alpha climbs from 128 at step 0 through 192 at step 5. From step 10 the sum would be 256,
    // which does not fit the low byte and would leave alpha 0, so full white is used instead.
    colour = g >= 128 ? kWhite : 0xffffff00u | static_cast<uint32_t>(arm::add(128, g));
  }
  const uint64_t texture = call_args(frame, ctx, GetTexture, {kBackgroundTexture});
  // Without a usable texture only the image is left out; the two effects and the screen effect
  // below are still drawn.
  if (texture != 0 && guest_ptr<KelTexture>(texture)->texture_name != 0) {
    const float w = static_cast<float>(guest_ptr<KelTexture>(texture)->image_width);
    const float h = static_cast<float>(guest_ptr<KelTexture>(texture)->image_height);
    // The image is stretched 4 pixels wider than its source before scaling. A 100 x 60 image at
    // scale 1 becomes 104 x 60 and is centred at (268, 162); the shake is added before the corner
    // is truncated to whole pixels.
    const float dw = (w + 4.0f) * s, dh = h * s;
    const float x = static_cast<float>(arm::f2i(0.5f * (static_cast<float>(kScreenW) - dw) + ox));
    const float y = static_cast<float>(arm::f2i(0.5f * (static_cast<float>(kScreenH) - dh) + oy));
    image(frame, ctx, ctx->x[20], texture, {x, y, dw, dh, 0.0f, 0.0f, w, h}, 0, colour);
  }
  for (int k = 0; k < 2; ++k) {
    const uint64_t effect = battle_of(ctx->x[19])->bg_effect[k];
    if (effect != 0) call_args(frame, ctx, KelEfcCtrl_Draw, {effect, ctx->x[20], 0});
  }
  screen_effect(frame, ctx, ctx->x[19], ctx->x[20], 0);
}

// Each shown battler's status icon and count-down count. x19 the battle, x20
// g, x21 the digit image, x22 the battler.
GUEST_FUNCTION(BattleClass_StatusDispDraw, 0x386f3c, "BattleClass::StatusDispDraw(KelGraphics3D*)") {
  HOOK_ENTRY(ctx, ctrlui_draw_hook, kOffset);
  GuestFrame frame(ctx, kOffset, 64, GuestSaves{}.x(19, 20, 21, 22));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  // Fetched once for all battlers. If it is 0 the icons are still drawn and only the numbers are
  // skipped.
  ctx->x[21] = call_args(frame, ctx, GetTexture, {kDigitTexture});
  for (ctx->x[22] = 0; ctx->x[22] < static_cast<uint64_t>(kBattlers); ++ctx->x[22]) {
    const BTLACT* a = &battle_of(ctx->x[19])->act[ctx->x[22]];
    // Leaves out free slots, battlers whose low status byte is 64 or more, and those with bit 10
    // of the second status word set.
    if (a->in_use == 0 || (a->status[0] & 0xff) >= 64 || (a->status[1] & (1u << 10)) != 0) continue;
    const uint64_t obj = a->object;
    if (obj == 0 || guest_read<uint8_t>(obj + kObjShown) == 0) continue;
    if (a->status_shown != 0 && a->shown != 0 && a->shown_param >= 0) {
      guest_set_pointer(ctx, 0, game_address());
      guest_set_pointer(ctx, 1, ctx->x[20]);
      guest_set_word(ctx, 2, word(a->shown_param));
      // Shifting the counter by twice the id keeps battlers with the same status out of step: id 3
      // runs 6 counts ahead of id 0.
      guest_set_word(ctx, 3, word(arm::add(battle_of(ctx->x[19])->step_counter, arm::mul(2, a->id))));
      // No 490 - x here, unlike the command marker: this draw runs under BattleDraw's flipped
      // matrix, and mirroring again would undo it.
      guest_set_float(ctx, 0, static_cast<float>(arm::f2i(obj_float(obj, kObjPointX) + obj_float(obj, kObjX))));
      guest_set_float(ctx, 1, static_cast<float>(arm::f2i(obj_float(obj, kObjPointY) + obj_float(obj, kObjY))));
      guest_set_word(ctx, 4, guest_read<uint32_t>(obj + kObjFlip) & 1);
      guest_set_word(ctx, 5, 255);
      frame.call(GameClass_DrawBtlStatusAnime);
    }
    // The battler is looked up again from x19 and x22 after the icon call rather than kept from
    // before it.
    a = &battle_of(ctx->x[19])->act[ctx->x[22]];
    if (ctx->x[21] == 0 || (a->status[1] & 1) == 0 || a->action_busy != 0) continue;
    const float width = obj_float(obj, kObjWidth), height = obj_float(obj, kObjHeight);
    // Left edge of the object: centre 100 and width 32 give 84.
    int32_t x = arm::f2i(static_cast<float>(arm::f2i(obj_float(obj, kObjX))) - width / 2.0f);
    int32_t y = arm::f2i(obj_float(obj, kObjY) + obj_float(obj, kObjPointY) - height / 2.0f);
    if (a->side == 1) {
      // For side 1 the pair of 16-pixel digits is centred on the object and raised by 16. With
      // centre 100 and width 48 the left edge 76 becomes 76 + 24 - 16 = 84, so the digits span 84
      // to 116.
      x = arm::f2i(static_cast<float>(x) + width / 2.0f - 16.0f);
      y = arm::sub(y, 16);
    }
    const int32_t n = guest_read<int32_t>(guest_addr(a) + kCountDown);
    // Only the last two digits are kept: 137 shows 37. For 7 the tens are 0 and are not drawn, and
    // the units stay in their own place.
    const int32_t tens = arm::rem(arm::div(n, 10), 10), units = arm::rem(n, 10);
    const bool mirror = mirrored(ctx->x[19]);
    const int32_t flip = mirror ? 1 : 0;
    auto digit = [&](int32_t d, int32_t dx) {
      // Digit d starts at 16 x d in the image. Only 15 source pixels are stretched over 16, which
      // stops short of the next digit's cell.
      image(frame, ctx, ctx->x[20], ctx->x[21],
            {static_cast<float>(dx), static_cast<float>(y), 16.0f, 16.0f, static_cast<float>(arm::mul(16, d)), 0.0f,
             15.0f, 15.0f},
            flip, kWhite);
    };
    // Under the flipped matrix a larger x lies further left on screen, so the two places swap to
    // keep the tens on the left; the flip flag turns each digit the right way round again.
    if (tens > 0) digit(tens, mirror ? arm::add(x, 16) : x);
    digit(units, mirror ? x : arm::add(x, 16));
  }
}

// The item result: the title, the drops in two columns and the fade out.
// x19 the battle, x20 g, x21 the slot.
GUEST_NAMED(BattleClass_BattleResultDraw, "BattleClass::BattleResultDraw(KelGraphics3D*)") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20, 21));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  const uint64_t gc = game_address();
  call_args(frame, ctx, GameClass_DrawWindow, {gc, ctx->x[20], 0, 0, kScreenW, 32, 160});
  set_colour(frame, ctx, ctx->x[20], kWhite);
  const uint64_t title = call_args(frame, ctx, GameClass_GetSystemMessage, {gc, kResultTitle});
  call_args(frame, ctx, GameClass_DrawString, {gc, ctx->x[20], title, 320, 16, kCentred});
  call_args(frame, ctx, GameClass_DrawWindow, {gc, ctx->x[20], 48, 53, 544, 200, 160});
  for (ctx->x[21] = 0; ctx->x[21] < static_cast<uint64_t>(kDrops); ++ctx->x[21]) {
    const int i = static_cast<int>(ctx->x[21]);
    const int32_t id = battle_of(ctx->x[19])->drop_ids[i];
    // A skipped slot leaves its gap, since the position comes from the slot number and not from
    // how many drops were drawn. The id is range-checked here, before the item lookup.
    if (id <= 0 || battle_of(ctx->x[19])->drop_counts[i] <= 0 || id >= kItemRecords) continue;
    // Even slots go left, odd ones right, two to a row: slot 5 is at (344, 72 + 39 x 2 = 150), and
    // the last row is at 228, inside the window that ends at 253.
    const int32_t x = (i & 1) == 0 ? 72 : 344, y = 72 + 39 * (i / 2);
    const uint64_t item = call_args(frame, ctx, GameClass_GetItemData, {gc, word(id)});
    if (item == 0) continue;
    set_colour(frame, ctx, ctx->x[20], kWhite);
    const int32_t k = guest_read<uint8_t>(item + 16);
    // A kind of 5 uses cell 58 + 10 = 68. Above 23 there is no icon, but the name and count are
    // drawn at their usual places.
    if (k <= kItemIcons)
      icon(frame, ctx, ctx->x[20], kItemIconBase + 2 * k, static_cast<float>(x), static_cast<float>(y), kLeftMiddle,
           255);
    const uint64_t name = guest_read<uint64_t>(item);
    if (name != 0)
      call_args(frame, ctx, GameClass_DrawString, {gc, ctx->x[20], name, word(x + 16), word(y), kLeftMiddle});
    call_args(frame, ctx, GameClass_DrawValueString,
              {gc, word(battle_of(ctx->x[19])->drop_counts[ctx->x[21]]), word(x + 224), word(y), kRightMiddle});
  }
  // Drawn after the title and all rows so that the black covers them too. The fade value is used
  // directly as the alpha, and zero or less means no veil.
  const int32_t r = battle_of(ctx->x[19])->result_fade;
  if (r <= 0) return;
  const uint64_t veil = call_args(frame, ctx, GameClass_GetColor, {gc, 0, 0, 0, word(r)});
  set_colour(frame, ctx, ctx->x[20], static_cast<uint32_t>(veil));
  call_args(frame, ctx, GameClass_FillRect, {gc, 0, 0, kScreenW, kScreenH});
}

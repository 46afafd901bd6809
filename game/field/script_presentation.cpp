// The presentation commands of the event scripts: message windows and
// choices, sentences, field effects, palette changes, fades, flashes and
// shakes, the money window, the screen filter, the script buttons, music and
// sound effects, and the hand-overs to the shop, the name input, the help
// screen and a battle.
//
// Safe forms (scripts are the player's data): DIVERGE keeps at most five
// choices and the entry after them; an EFFECT chara end whose id no chara
// has starts no effect and does not wait; PALETTE reads its target table's
// entry only inside the image, else no change starts; NAME_INPUT for a
// member outside 0-23 makes no preset request.
#include "game/field/script_presentation.h"

#include <algorithm>
#include <cstddef>
#include <initializer_list>

#include "game/core/ctrl/sound_ctrl.guest.h"
#include "game/core/state/keys.guest.h"
#include "game/core/top/app.h"
#include "game/core/top/game_class.h"
#include "game/engine/resource/resource_calls.h"
#include "game/field/encount_effect.guest.h"
#include "game/field/field_chara.guest.h"
#include "game/field/field_effects.guest.h"
#include "game/field/field_image.h"
#include "game/field/field_images.guest.h"
#include "game/field/field_messages.guest.h"
#include "game/field/message_window.guest.h"
#include "game/field/script_buttons.guest.h"
#include "game/field/sentences.guest.h"
#include "game/field/shake_fade.guest.h"
#include "game/field/shop_encount.guest.h"
#include "game/menu/help_screen.guest.h"
#include "runtime/arith.h"
#include "runtime/image.h"

using engine::call_args;
using engine::call_args_stack;

namespace {

constexpr int32_t kMaxChoices = 5;
constexpr int32_t kLastMusic = 99;
constexpr int32_t kMemberRecordCount = 24;
constexpr uint32_t kSentenceWaits = 1;  // bit 0 of a sentence's flags
constexpr int64_t kSentenceFlags = 68;
constexpr uint32_t kEffectWaits = 1;  // bit 0 of an effect slot's flags
constexpr uint8_t kOpBgmPlay = 53, kOpSePlay = 54, kOpPaletteStop = 40;

uint64_t word(int32_t v) { return static_cast<uint32_t>(v); }

uint64_t call(ScriptCommand& c, GuestFn fn, std::initializer_list<uint64_t> args) {
  return call_args(c.frame, c.ctx, fn, args);
}

uint64_t sound_ctrl() { return game_address() + offsetof(GameClass, sound_ctrl); }

uint32_t rgb(const ScriptCommand& c, int64_t k, uint32_t alpha) {
  return (uint32_t{c.line.b(k)} << 24) | (uint32_t{c.line.b(k + 1)} << 16) | (uint32_t{c.line.b(k + 2)} << 8) | alpha;
}

// A command line's position in the view: x + (W - 640) / 2, y + (H - 384) / 2.
int32_t view_x(const FieldClass* f, int32_t x) {
  return arm::f2i(static_cast<float>(x) + (f->view_width - 640.0f) * 0.5f);
}
int32_t view_y(const FieldClass* f, int32_t y) {
  return arm::f2i(static_cast<float>(y) + (f->view_height - 384.0f) * 0.5f);
}

// The choice list started: the keys of this frame forgotten, the field's
// choice mode requested.
void start_choice(ScriptCommand& c, uint64_t preset) {
  call(c, FieldClass_StartMessageSelect, {c.field()});
  call(c, GameClass_DelTrigger, {game_address(), word(-1)});
  script_preset_request(c, preset, field_image::kChoiceMode);
}

}  // namespace

void script_message(ScriptCommand& c) {
  const uint32_t style = c.line.b(6), layout = c.line.b(7), speed = c.line.b(3);
  const uint32_t kind = (style & 0x10) == 0 ? 1 : 0;
  const uint32_t position = (style & 0x08) == 0 ? 1 : 0;
  const uint32_t shape = arm::shl(16u, layout % 3) | arm::shl(1u, layout / 3);
  const uint32_t flags = (style & 3) | ((style & 0x20) != 0 ? 4 : 0);
  call_args_stack(c.frame, c.ctx, FieldClass_SetMessage,
                  {c.field(), kind, word(c.line.w(1)), position, word(c.line.w(4)), speed >> 1, shape, flags},
                  {speed == 0 ? 1u : 0u, (style & 0x04) != 0 ? 1u : 0u});
  if ((style & 0x40) != 0) script_preset_request(c, field_image::kMessagePreset, field_image::kMessageMode);
}

// Yes goes on with the next line, no and cancel to the line operand.
void script_yes_no(ScriptCommand& c) {
  const uint32_t flags = c.line.b(3);
  const int32_t no = c.line.w(4);
  call(c, FieldClass_SetMessageYesNo, {c.field(), flags & 1, word(c.line.w(1)), (flags >> 2) & 1});
  call(c, FieldClass_SetDivergeInfo, {c.field(), 0, (flags >> 1) & 1, 2, (flags >> 3) & 1});
  call(c, FieldClass_SetDivergeParam, {c.field(), 0, 0, word(arm::add(c.r()->line, 1))});
  call(c, FieldClass_SetDivergeParam, {c.field(), 1, 0, word(no)});
  call(c, FieldClass_SetDivergeParam, {c.field(), 2, 0, word(no)});
  start_choice(c, field_image::kYesNoPreset);
}

// n choices of a message and a line each; the entry after them goes on with
// the next line.
void script_diverge(ScriptCommand& c) {
  const uint32_t flags = c.line.b(1);
  const int32_t n = std::min<int32_t>(c.line.b(2), kMaxChoices);
  call(c, FieldClass_SetMessageDiverge, {c.field(), flags & 1});
  call(c, FieldClass_SetDivergeInfo, {c.field(), 1, 0, word(n), (flags >> 1) & 1});
  for (int32_t k = 0; k < n; ++k)
    call(c, FieldClass_SetDivergeParam, {c.field(), word(k), word(c.line.w(3 + 4 * k)), word(c.line.w(5 + 4 * k))});
  call(c, FieldClass_SetDivergeParam, {c.field(), word(n), word(-1), word(arm::add(c.r()->line, 1))});
  start_choice(c, field_image::kDivergePreset);
}

void script_window_close(ScriptCommand& c) {
  c.f()->money_window_shown = 0;
  c.f()->map_name_flag = 0;
  call(c, FieldClass_SetMessageNextMode, {c.field(), 0});
}

void script_extra_obj(ScriptCommand& c) { c.f()->money_window_shown = c.line.b(1) != 0 ? 1 : 0; }

void script_sentence(ScriptCommand& c) {
  const uint64_t s = call(c, FieldClass_ScriptSentence, {c.field(), c.line_address()});
  if (s != 0 && (guest_read<uint32_t>(s + kSentenceFlags) & kSentenceWaits) != 0)
    script_preset_request(c, field_image::kSentencePreset, field_image::kNoMode);
}

// An effect between two ends, each a chara (kind 0) or a position in the
// view; the event waits for its end when the slot says so.
void script_effect(ScriptCommand& c) {
  const uint32_t end_a = c.line.b(6), end_b = c.line.b(11);
  const uint32_t flags = arm::shl(16u, 4 * end_a) | arm::shl(32u, 4 * end_b) | c.line.b(16);
  const uint64_t kind = c.line.b(1), effect = c.line.b(2), observe = c.line.b(3);
  const uint64_t p4 = c.line.b(4), p5 = c.line.b(5);
  uint64_t chara_a = 0, chara_b = 0;
  if (end_a == 0) {
    chara_a = call(c, FieldClass_GetCharaOfEventID, {c.field(), word(c.line.w(7))});
    if (chara_a == 0) return;
  }
  if (end_b == 0) {
    chara_b = call(c, FieldClass_GetCharaOfEventID, {c.field(), word(c.line.w(12))});
    if (chara_b == 0) return;
  }
  const FieldClass* f = c.f();
  const uint64_t xa = word(view_x(f, c.line.w(7))), ya = word(view_y(f, c.line.w(9)));
  const uint64_t xb = word(view_x(f, c.line.w(12))), yb = word(view_y(f, c.line.w(14)));
  if (end_a == 0 && end_b == 0) {
    call_args_stack(c.frame, c.ctx, FieldClass_AddEffect_charas,
                    {c.field(), kind, effect, flags, p5, p4, chara_a, chara_b}, {observe});
  } else if (end_a == 0) {
    call_args_stack(c.frame, c.ctx, FieldClass_AddEffect_chara_position,
                    {c.field(), kind, effect, flags, p5, p4, chara_a, xb}, {yb, observe});
  } else if (end_b == 0) {
    call_args_stack(c.frame, c.ctx, FieldClass_AddEffect_position_chara,
                    {c.field(), kind, effect, flags, p5, p4, xa, ya}, {chara_b, observe});
  } else {
    call_args_stack(c.frame, c.ctx, FieldClass_AddEffect_positions, {c.field(), kind, effect, flags, p5, p4, xa, ya},
                    {xb, yb, observe});
  }
  const uint64_t slot = c.ctx->x[0];
  if (slot != 0 && (guest_ptr<FieldEffectSlot>(slot)->flags & kEffectWaits) != 0)
    script_wait_request(c, field_image::kEffectWait, guest_ptr<FieldEffectSlot>(slot)->index);
}

void script_effect_stop(ScriptCommand& c) {
  const uint64_t e = call(c, FieldClass_GetEffectInfoOfObserveID, {c.field(), c.line.b(1)});
  if (e != 0) call(c, FieldClass_RemoveEffect, {c.field(), e});
}

// A palette change on the target set that the image's table gives for the
// command's target; the event may wait for its slot.
void script_palette(ScriptCommand& c) {
  const uint64_t table = guest_read<uint64_t>(guest_image_addr(field_image::kPaletteTargetsWord));
  const uint64_t entry = table + 4 * uint64_t{c.line.b(1)};
  if (!guest_in_image(entry) || !guest_in_image(entry + 3)) return;
  const int32_t target = guest_read<int32_t>(entry);
  const uint32_t b7 = c.line.b(7);
  guest_set_pointer(c.ctx, 0, c.field());
  guest_set_word(c.ctx, 1, static_cast<uint32_t>(target));
  guest_set_word(c.ctx, 2, rgb(c, 2, 0xFF));
  guest_set_word(c.ctx, 3, word(c.line.w(5)));
  guest_set_word(c.ctx, 4, b7);
  guest_set_word(c.ctx, 5, c.line.b(8));
  guest_set_word(c.ctx, 6, c.line.b(9));
  guest_set_word(c.ctx, 7, c.line.b(11) != 0 ? 1 : 0);
  c.frame.call(FieldClass_SetPaletteChange);
  const int32_t h = static_cast<int32_t>(c.ctx->x[0]);
  if (b7 != 0 && c.line.b(10) != 0 && h != -1) script_wait_request(c, field_image::kPaletteWait, h);
}

// PALETTE_STOP pauses or resumes, PALETTE_SET restores the colours.
void script_palette_update(ScriptCommand& c) {
  call(c, FieldClass_UpdatePaletteChange, {c.field(), c.opcode == kOpPaletteStop ? 0u : 1u, c.line.b(1), c.line.b(2)});
}

void script_fade(ScriptCommand& c) {
  call(c, FieldClass_SetFade, {c.field(), c.line.b(1), c.line.b(2), rgb(c, 3, c.line.b(6)), word(c.line.w(7))});
  if (c.line.b(9) != 0) script_preset_request(c, field_image::kFadePreset, field_image::kNoMode);
}

void script_flash(ScriptCommand& c) {
  c.f()->fade.flash_colour = rgb(c, 1, 0xFF);
  c.f()->fade.flash_countdown = arm::mul(2, c.line.s8(4));
  script_preset_request(c, field_image::kFlashPreset, field_image::kNoMode);
}

void script_shake(ScriptCommand& c) {
  call(c, FieldClass_ScriptShake, {c.field(), c.line_address()});
  if (c.f()->shake.wait == 1) script_preset_request(c, field_image::kShakePreset, field_image::kNoMode);
}

void script_screen_filter(ScriptCommand& c) {
  FieldClass* f = c.f();
  f->filter_kind = c.line.b(1);
  f->filter_colour = static_cast<uint32_t>(c.line.d(2));
  f->filter_level = c.line.f(6);
  f->filter_switch[0] = c.line.b(10) != 0 ? 1 : 0;
  f->filter_switch[1] = c.line.b(11) != 0 ? 1 : 0;
  f->filter_switch2 = c.line.w(12) != 0 ? 1 : 0;
  f->filter_value = c.line.d(14);
  f->filter_level2 = c.line.f(18);
}

void script_system_button_set(ScriptCommand& c) {
  const uint64_t text = call(c, FieldClass_GetMessageData_table, {c.field(), c.line.b(2), word(c.line.w(3))});
  call_args_stack(c.frame, c.ctx, FieldClass_AddScriptButton,
                  {c.field(), c.line.b(1), text, word(c.line.w(5)), word(c.line.w(7)), word(c.line.w(9)),
                   word(c.line.w(11)), c.line.b(13) != 0 ? 1u : 0u},
                  {c.line.b(14) != 0 ? 1u : 0u});
}

void script_system_button_erase(ScriptCommand& c) { call(c, FieldClass_RemoveScriptButton, {c.field(), c.line.b(1)}); }

// BGM_PLAY, SE_PLAY and JINGLE_PLAY: a music or sound number up to 99,
// written or from a script variable.
void script_sound_play(ScriptCommand& c) {
  int32_t v = c.line.w(2);
  if (c.line.b(1) != 0) v = v >= 0 && v < 32 ? c.f()->vars_v2[v] : 0;
  if (v > kLastMusic) return;
  if (c.opcode == kOpBgmPlay) {
    call(c, SoundCtrlClass_ReserveBGM, {sound_ctrl(), word(v), 0});
    c.f()->map_param1[0] = v;
  } else if (c.opcode == kOpSePlay) {
    call(c, SoundCtrlClass_ReserveSE, {sound_ctrl(), word(v)});
  } else {
    call(c, SoundCtrlClass_ReserveJINGLE, {sound_ctrl(), word(v)});
  }
}

void script_bgm_stop(ScriptCommand& c) {
  c.f()->map_param1[0] = 0;
  call(c, SoundCtrlClass_ReserveBGM, {sound_ctrl(), 0, 0});
}

void script_se_stop(ScriptCommand& c) { call(c, SoundCtrlClass_ReserveSE, {sound_ctrl(), 0}); }

void script_bgm_fade(ScriptCommand& c) {
  const int32_t steps = c.line.w(3);
  call(c, SoundCtrlClass_BGMFadeSet, {sound_ctrl(), c.line.b(1), word(steps)});
  if (c.line.b(2) != 0) script_wait_request(c, field_image::kMusicFadeWait, steps);
}

void script_shop(ScriptCommand& c) {
  call(c, FieldClass_ScriptShop, {c.field(), c.line_address()});
  script_preset_request(c, field_image::kPresetRequest, field_image::kShopMode);
}

void script_encount(ScriptCommand& c) {
  call(c, FieldClass_ScriptEncount, {c.field(), c.line_address()});
  script_preset_request(c, field_image::kEncountPreset, field_image::kBattleMode);
  game_object()->draw_request = 1;
}

void script_encount_effect(ScriptCommand& c) {
  call(c, FieldClass_SetEncountEffect, {c.field(), c.line.b(1), word(c.line.w(2))});
}

void script_name_input(ScriptCommand& c) {
  const uint32_t member = c.line.b(5);
  call(c, FieldClass_SetMenuNameInput, {c.field(), word(c.line.w(1)), word(c.line.w(3)), member, c.line.b(6)});
  if (member < kMemberRecordCount) script_preset_request(c, field_image::kPresetRequest, field_image::kNameInputMode);
}

void script_help(ScriptCommand& c) {
  call(c, MenuClass_SetHelpDialog_script,
       {game_address() + offsetof(GameClass, menu), c.line.b(2), c.line.b(3), c.line.b(1) != 0 ? 1u : 0u});
  script_preset_request(c, field_image::kPresetRequest, field_image::kHelpMode);
}

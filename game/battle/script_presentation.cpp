// The battle script's presentation instructions: music and sound, the top
// and bottom messages, screen colour layers, the background's palette,
// effects and shake, battler palettes, visibility, animation, layer,
// position and movement, a party member's look and a member joining.
//
// Bad input: a message number outside the loaded battle messages, and a
// background effect slot above 1, refuse the instruction (it still
// advances by its length); colour and background-effect indexes read 0
// when their element does not lie inside the library's image.
#include <cstring>

#include "game/battle/battle_actions.guest.h"
#include "game/battle/battle_background.guest.h"
#include "game/battle/battle_messages.guest.h"
#include "game/battle/battle_messages.h"
#include "game/battle/battle_pools.guest.h"
#include "game/battle/battle_scene.guest.h"
#include "game/battle/battle_status_disp.guest.h"
#include "game/battle/battle_text.guest.h"
#include "game/battle/battler_models.guest.h"
#include "game/battle/battler_moves.guest.h"
#include "game/battle/battler_palettes.guest.h"
#include "game/battle/battler_setup.guest.h"
#include "game/battle/battler_status.guest.h"
#include "game/battle/battler_wait_anim.guest.h"
#include "game/battle/battlers.h"
#include "game/battle/magic_effects.guest.h"
#include "game/battle/physical_attack.guest.h"
#include "game/battle/script_battlers.guest.h"
#include "game/battle/script_events.guest.h"
#include "game/battle/script_exec.h"
#include "game/core/ctrl/palette_ctrl.guest.h"
#include "game/core/ctrl/sound_ctrl.guest.h"
#include "game/core/data/message_tags.guest.h"
#include "game/core/top/app.h"
#include "game/core/top/game_class.h"
#include "game/engine/scene/anm_ctrl.guest.h"
#include "game/engine/scene/obj_ctrl.h"
#include "game/field/field_party.guest.h"
#include "game/ui/menu_item.h"
#include "runtime/arith.h"
#include "runtime/guest_hooks.h"
#include "runtime/image.h"

namespace script_exec {

namespace {

// Carries out one presentation instruction of the battle script. presentation_instruction first
// maps the handler number to a byte length, makes sure that many bytes are there, then acts
// directly or through a helper, and finally moves the script on by that length. Helpers read their
// operands from the Step by offset, starting at 1, and pick battlers as the actor, the found
// battlers or the work targets. A helper that finds nothing to act on simply returns, so the
// script still advances. The helpers share state only through the battle, its records and the game
// object.
constexpr uint64_t kBackgroundFormat = 0x71555;    // two ints
constexpr uint64_t kBackgroundEffects = 0x3187c8;  // u32 per effect number
constexpr uint64_t kShakeWords = 0x6f650;          // s32 x 2: flags and x of a new shake
// Each table holds a 16-bit handler number for modes 0 to 3, which makes 8 bytes; the three lie
// back to back (0x31832a + 8 = 0x318332).
constexpr uint64_t kHideTable = 0x31832a, kShowTable = 0x318332, kMoveTable = 0x31833a;
constexpr uint64_t kScriptMoveSite = 0x38c790, kScriptMoveToSite = 0x38e518;
constexpr uint32_t kBackgroundTexture = 12;
constexpr uint32_t kMarked = 0x3f0u;  // status2: hit or missed by the last action
constexpr float kWalkInFrom = 272.0f;

uint64_t sound() { return game_address() + offsetof(GameClass, sound_ctrl); }
uint64_t palette() { return game_address() + offsetof(GameClass, palette_ctrl); }
BTLACT* rec(uint64_t b) { return guest_ptr<BTLACT>(b); }
KelObjCtrl* object(uint64_t b) { return guest_ptr<KelObjCtrl>(rec(b)->object); }

// The second argument is a byte offset from the battle's own address, such as kScreenEffectBgAt.
ScreenEffectWork* screen_effect(uint64_t self, uint64_t at) { return guest_ptr<ScreenEffectWork>(self + at); }

// The parsed text of battle message `n`; 0 when n is none of the loaded
// messages.
uint64_t message_text(Step& s, int32_t n) {
  const MyLocalStringArray& m = s.battle()->battle_messages;
  if (n < 0 || n >= m.count || m.entries == 0) return 0;
  // The entries are 8-byte addresses of raw text, and one of them may be 0.
  const uint64_t raw = guest_read<uint64_t>(m.entries + 8ull * static_cast<uint64_t>(n));
  if (raw == 0) return 0;
  return s.call(GameClass_StrParseMessageOneLine, {game_address(), raw});
}

int32_t top_message_time(BattleClass* b) {
  // This is 2.5 times the unit, rounded down: a unit of 10 gives 25. The floor of 1 keeps a
  // counted time apart from the -1 that top_message stores for a nonzero mode.
  const int32_t t = arm::div(arm::mul(b->message_time_unit, 40), 16);
  return t > 1 ? t : 1;
}

void top_message(Step& s, int32_t n, uint32_t mode) {
  const uint64_t t = message_text(s, n);
  // Without text the message already in the work is left untouched.
  if (t == 0) return;
  TopMessageWork* m = top_message_of(s.self);
  m->active = 1;
  size_t k = 0;
  // The text is copied into the work's own buffer and cut at one byte less than its size, so the
  // terminator below has room even for an overlong message.
  for (; k < sizeof m->text - 1; ++k) {
    const char c = guest_read<char>(t + k);
    if (c == 0) break;
    m->text[k] = c;
  }
  m->text[k] = 0;
  m->icon = -1;
  m->timer = mode != 0 ? -1 : top_message_time(s.battle());
}

void close_bottom_message(Step& s) {
  BottomMessageWork* m = bottom_message_of(s.self);
  m->active = 0;
  m->finished = 1;
  s.call(BattleClass_ReleaseBottomMessage, {s.self});
}

void screen_fill(Step& s) {
  const uint32_t mode = s.u8(1), colour = colour_at(s.u8(2));
  const int32_t from = s.u8(3), to = s.u8(4), steps = s.u8(5);
  const bool loop = s.u8(6) != 0;
  // The fade event takes only the colour, the end level and the steps; the start level and the
  // loop operand have no effect in this mode.
  if (mode == 2) {
    s.call(BattleClass_SetBtlBgFadeEvent, {s.self, colour, w(to), w(steps), 0});
    return;
  }
  if (mode > 1) return;
  ScreenEffectWork* e = screen_effect(s.self, mode == 0 ? kScreenEffectBgAt : kScreenEffectFrontAt);
  // Both ends get the same colour, so only the alpha runs from one value to the other.
  e->colour_from = e->colour_to = static_cast<int32_t>(colour);
  e->alpha_from = from;
  e->alpha_to = to;
  e->remaining = e->duration = steps;
  // Looping adds the low three bits and keeps the rest, whereas a single run replaces the low four
  // bits with 3. From 0x1c that gives 0x1f or 0x13.
  e->flags = loop ? e->flags | 7 : (e->flags & ~0xf) | 3;
}

void screen_clear(Step& s) {
  const uint32_t mode = s.u8(1);
  // The same call as the fill's mode 2, with colour -1, level 0, a single step and a last argument
  // of 1 instead of 0.
  if (mode == 2) s.call(BattleClass_SetBtlBgFadeEvent, {s.self, w(-1), 0, 1, 1});
  // Only the low six flag bits are dropped; the layer's colours and alphas stay until the next
  // fill.
  if (mode <= 1) screen_effect(s.self, mode == 0 ? kScreenEffectBgAt : kScreenEffectFrontAt)->flags &= ~0x3f;
}

void background_palette(Step& s) {
  // The resource name is built in the frame's local space, limited to 64 bytes, from the two
  // operand bytes. It has to be finished before the palette read that takes its address.
  const uint64_t name = s.frame.local(0);
  guest_set_pointer(s.ctx, 0, name);
  guest_set_word(s.ctx, 1, 64);
  guest_set_pointer(s.ctx, 2, guest_image_addr(kBackgroundFormat));
  guest_set_word(s.ctx, 3, s.u8(1));
  guest_set_word(s.ctx, 4, s.u8(2));
  s.frame.call(BattleFormatToBuffer);
  s.call(PaletteCtrlClass_ReadResourceImageForICP, {palette(), name, kBackgroundTexture});
  // The battle's field elements are zeroed with every change of background palette.
  std::memset(s.battle()->field_element, 0, sizeof s.battle()->field_element);
}

void background_effect(Step& s) {
  const uint32_t slot = s.u8(2);
  // The slot is tested ahead of both branches, so release is covered as well as set.
  if (slot > 1) return;
  if (s.u8(1) != 0) {
    s.call(BattleClass_ReleaseBtlBgEffect, {s.self, slot});
    return;
  }
  const uint64_t at = guest_image_addr(kBackgroundEffects + 4ull * s.u8(3));
  // Checking the first and the last byte covers an element that straddles the end of the image. An
  // effect number of 0 is still passed on to the call.
  const uint32_t effect = guest_in_image(at) && guest_in_image(at + 3) ? guest_read<uint32_t>(at) : 0u;
  s.call(BattleClass_SetBtlBgEffect, {s.self, slot, effect, w(s.s16(4)), s.u8(6)});
}

void background_shake(Step& s) {
  int32_t* m = s.battle()->bg_shake;
  // Words 0 and 1 start from the library's constants, words 3, 4 and 6 come from the operands, and
  // words 2 and 5 restart at 0, so a new shake carries nothing over from the last.
  m[0] = guest_read<int32_t>(guest_image_addr(kShakeWords));
  m[1] = guest_read<int32_t>(guest_image_addr(kShakeWords + 4));
  m[2] = 0;
  m[3] = s.u8(1);
  m[4] = s.u8(2);
  m[5] = 0;
  m[6] = s.u8(3);
}

void battler_palette(Step& s) {
  const uint32_t who = s.u8(1), kind = s.u8(2), c = colour_at(s.u8(3));
  const uint64_t a = s.actor();
  // Kind 1 rotates and kind 0 fades; who 1 means the targets and who 0 the actor. Only the actor
  // forms need a battler, so the target forms run without one, and other values do nothing.
  if (kind == 1 && who == 1) s.call(BattleClass_SetTargetPalRotate, {s.self, c});
  if (kind == 1 && who == 0 && a != 0) s.call(BattleClass_SetPalRotate, {s.self, a, c, 0});
  if (kind == 0 && who == 1) s.call(BattleClass_SetTargetPalFade, {s.self, c});
  if (kind == 0 && who == 0 && a != 0) s.call(BattleClass_SetPaletteFade, {s.self, a, c});
}

void effect_from_found(Step& s) {
  const uint32_t mode = s.u8(1), kind = s.u8(3), start = s.u8(6);
  const bool only_marked = s.u8(2) != 0;
  const int32_t variant = s.s16(4);
  const int8_t layer = s.s8(7);
  // A negative layer operand stands for layer 7.
  const uint32_t l = layer < 0 ? 7u : static_cast<uint32_t>(layer);
  const uint64_t source = s.found(false);
  if (source == 0) return;
  // The weapon parameters are set from the source battler's hand once, before any effect is
  // started.
  s.call(BattleClass_SetUseWeaponParam, {s.self, source, w(battlers::word_at(rec(source), kBtlUseHand))});
  auto play = [&](uint64_t t) {
    // With the filter on, a target is skipped unless its status[2] has one of the bits 0x3f0.
    if (t == 0 || (only_marked && (rec(t)->status[2] & kMarked) == 0)) return;
    s.call(BattleClass_BSC_SetEffect, {s.self, kind, w(variant), s.found(false), t, start, l});
  };
  if (mode == 0) play(s.found(true));
  if (mode == 1) {
    // Bounded by kBattlers as well as work_count, so a larger count cannot run past the last
    // target. The null test in play covers empty entries.
    for (int32_t k = 0; k < kBattlers && k < s.battle()->work_count; ++k) play(s.battle()->work_targets[k]);
  }
}

// 368 and 980: the battlers of a selection hidden or shown.
void visibility(Step& s, uint64_t table, uint32_t code_party, uint32_t code_enemies, uint32_t code_targets,
                bool visible) {
  const uint32_t mode = s.u8(1);
  auto set = [&](uint64_t b) {
    if (b != 0 && rec(b)->in_use != 0) s.call(BattleClass_BSC_SetVisible_battler, {s.self, b, visible ? 1u : 0u});
  };
  // The tables have only four entries, so a higher mode must not be looked up; it selects every
  // battler in use.
  if (mode > 3) {
    for (int32_t k = 0; k < kBattlers; ++k) set(s.battler(k));
    return;
  }
  const uint32_t e = u16_entry(table, mode);
  // 0 means the actor in both tables. The other three codes differ between hiding and showing,
  // which is why the caller passes them in.
  if (e == 0) {
    set(s.actor());
  } else if (e == code_party) {
    for (int32_t k = 0; k < battlers::party_slots(); ++k) set(s.battler(k));
  } else if (e == code_enemies) {
    for (int32_t k = battlers::kFirstEnemy; k < kBattlers; ++k) set(s.battler(k));
  } else if (e == code_targets) {
    for (int32_t k = 0; k < kBattlers && k < s.battle()->work_count; ++k) set(s.battle()->work_targets[k]);
  } else {
    guest_fatal_jump_table(s.ctx, table + 2ull * mode, e);
  }
}

void animation(Step& s) {
  const uint64_t a = s.actor();
  if (a == 0) return;
  const uint32_t anime = s.u8(1);
  // 255 is not an animation number here: it asks for the battler's own wait animation.
  if (anime == 255)
    s.call(BattleClass_SetChrWaitAnim, {s.self, a});
  else
    s.call(KelAnmCtrl_SetAnimeID, {rec(a)->object + offsetof(KelObjCtrl, anime), anime});
  if (rec(a)->object != 0) object(a)->flip = s.u8(2) != 0 ? 1 : 0;
}

void layer(Step& s) {
  const uint64_t a = s.actor();
  if (a == 0 || rec(a)->object == 0) return;
  int32_t v = s.u8(1);
  // 255 asks for the default layer: 1, or for a party battler 2 plus its id, so id 2 gets 4 and
  // party members never share a layer.
  if (v == 255) {
    v = 1;
    if (rec(a)->side == 0 && rec(a)->id >= 0 && rec(a)->id < battlers::party_slots()) v = arm::add(2, rec(a)->id);
  }
  object(a)->priority = v;
}

void home_from_base(uint64_t a) {
  KelObjCtrl* o = object(a);
  // Only the object's base position follows the record; its current position is not touched.
  o->base_position = {static_cast<float>(rec(a)->base_x), static_cast<float>(rec(a)->base_y), 0.0f};
}

void place(Step& s) {
  const uint64_t a = s.actor();
  if (a == 0 || rec(a)->object == 0) return;
  const uint32_t mode = s.u8(1);
  const int32_t x = s.s16(2), y = s.s16(4);
  // Mode 0 measures from where the object is now, not from its base, and makes the result the new
  // base.
  if (mode == 0) {
    const KelObjCtrl* o = object(a);
    rec(a)->base_x = arm::f2i(o->position.x + static_cast<float>(x));
    rec(a)->base_y = arm::f2i(o->position.y + static_cast<float>(y));
  } else if (mode == 1) {
    // The party line starts at 80 and steps by 42, so id 2 gets 164. The operands are added after
    // SetPlayerBasePos because that call writes the base position and would discard an offset
    // added earlier.
    rec(a)->base_y = arm::add(80, arm::mul(42, rec(a)->id));
    s.call(BattleClass_SetPlayerBasePos, {s.self, a});
    rec(a)->base_x = arm::add(rec(a)->base_x, x);
    rec(a)->base_y = arm::add(rec(a)->base_y, y);
  } else if (mode == 2) {
    // Mode 2 takes absolute coordinates. They pass through x22 and x23 so the hook can change
    // them, and must be read back from there afterwards.
    s.ctx->x[22] = w(x);
    s.ctx->x[23] = w(y);
    s.ctx->x[24] = a;
    HOOK_OBSERVE(s.ctx, enh_text_hook, kScriptMoveSite);
    rec(a)->base_x = static_cast<int32_t>(s.ctx->x[22]);
    rec(a)->base_y = static_cast<int32_t>(s.ctx->x[23]);
  }
  // Any other mode keeps the record's base and only copies it to the object again.
  home_from_base(a);
}

void move(Step& s) {
  const uint64_t a = s.actor();
  const uint32_t mode = s.u8(1);
  if (a == 0 || mode > 3 || rec(a)->object == 0) return;
  const uint32_t e = u16_entry(kMoveTable, mode);
  float tx = 0, ty = 0;
  switch (e) {
    case 0:
      // Relative to the base position, so repeated moves add up even if the object has not arrived
      // yet.
      tx = object(a)->base_position.x + static_cast<float>(s.s16(2));
      ty = object(a)->base_position.y + static_cast<float>(s.s16(4));
      break;
    case 873:
      // The registers differ from the site in place: here the actor is in x22 and the coordinates
      // in x23 and x24.
      s.ctx->x[22] = a;
      s.ctx->x[23] = w(s.s16(2));
      s.ctx->x[24] = w(s.s16(4));
      HOOK_OBSERVE(s.ctx, enh_text_hook, kScriptMoveToSite);
      tx = static_cast<float>(static_cast<int32_t>(s.ctx->x[23]));
      ty = static_cast<float>(static_cast<int32_t>(s.ctx->x[24]));
      break;
    case 863:
      // This case and the next hand over the whole move and return, skipping the new base position
      // set after the switch.
      s.call(BattleClass_MoveBasePos, {s.self, a, s.u8(6), 1});
      return;
    case 870:
      s.call(BattleClass_MoveActionPos, {s.self, a, s.u8(6)});
      return;
    default:
      guest_fatal_jump_table(s.ctx, kMoveTable + 2ull * mode, e);
  }
  object(a)->base_position = {tx, ty, 0.0f};
  s.call(BattleClass_MovePos, {s.self, a, w(arm::f2i(tx)), w(arm::f2i(ty)), w(-1), w(-1)});
  // An enemy's record takes the target as its new base; a party battler's base_x and base_y stay
  // as they were.
  if (rec(a)->side == 1) {
    rec(a)->base_x = arm::f2i(object(a)->base_position.x);
    rec(a)->base_y = arm::f2i(object(a)->base_position.y);
  }
}

void look(Step& s) {
  const uint64_t a = s.actor();
  if (a == 0 || rec(a)->side != 0 || rec(a)->member == 0) return;
  MEMBER_STATUS* m = guest_ptr<MEMBER_STATUS>(rec(a)->member);
  const int16_t id = s.s16(1);
  // Id 0 switches the override off, though the variant and pose are still stored. All the fields
  // are set before the model and the wait animation are renewed below.
  m->model_job = id;
  m->model_override = id != 0 ? 1 : 0;
  m->model_variant = s.u8(3);
  m->model_pose = s.u8(4);
  s.call(BattleClass_SetBtlPlayerModel, {s.self, a});
  s.call(BattleClass_SetChrWaitAnim, {s.self, a});
}

void member_joins(Step& s) {
  const int32_t n = battlers::party_slots(), member = s.u8(1);
  if (n < 1) return;
  uint64_t slot = 0;
  for (int32_t k = 0; k < n; ++k) {
    const BTLACT* b = rec(s.battler(k));
    // A member who is already in the battle does not join a second time.
    if (b->in_use != 0 && b->unit_no == member) return;
  }
  for (int32_t k = 0; k < n && slot == 0; ++k)
    if (rec(s.battler(k))->in_use == 0) slot = s.battler(k);
  // With every party slot in use the instruction has no effect.
  if (slot == 0) return;
  // The field party is updated first, under the slot's id, and the battler's parameters are then
  // set up in the same slot.
  s.call(FieldClass_SetPartyMember, {game_address() + offsetof(GameClass, field), w(rec(slot)->id), w(member)});
  s.call(BattleClass_SetBtlPlayerParam, {s.self, slot, w(member)});
  s.battle()->party_setup = arm::add(s.battle()->party_setup, 1);
  s.call(BattleClass_ResetChrAction, {s.self, slot});
  battlers::word_at(rec(slot), battlers::kCommandPose) = 0;
  for (GuestFn fn : {BattleClass_SetChrWaitAnim, BattleClass_SetChrStatusNoDisp, BattleClass_SetPlayerBasePos})
    s.call(fn, {s.self, slot});
  if (rec(slot)->object != 0) {
    const float x = static_cast<float>(rec(slot)->base_x), y = static_cast<float>(rec(slot)->base_y);
    object(slot)->base_position = {x, y, 0.0f};
    // The object starts 272 to the side of its base, so a base x of 100 starts at 372, and the
    // move below brings it in. The base must therefore be known before this point.
    object(slot)->position = {x + kWalkInFrom, y, 0.0f};
  }
  s.call(BattleClass_MoveBasePos, {s.self, slot, 12, 1});
  s.call(BattleClass_InitATBWait, {s.self, slot});
}

}  // namespace

// Returns false, with the outcome untouched, for an entry that does not belong here; true means it
// was handled, even when the script ends.
bool presentation_instruction(Step& s, uint32_t entry, Outcome* out) {
  // The length of each instruction: its operands are read only once all lie
  // inside the buffer.
  int64_t len = 0;
  switch (entry) {
    case 614:
    case 624:
    case 399:
    case 289:
    case 182:
    case 475:
    case 283:
      len = 1;
      break;
    case 0:
    case 572:
    case 402:
    case 230:
    case 37:
    case 1009:
    case 1077:
    case 368:
    case 980:
    case 8:
    case 145:
      len = 2;
      break;
    case 507:
    case 667:
    case 522:
      len = 3;
      break;
    case 789:
    case 132:
    case 546:
      len = 4;
      break;
    case 188:
    case 826:
    case 98:
      len = 5;
      break;
    case 166:
    case 67:
      len = 6;
      break;
    case 202:
    case 723:
    case 869:
      len = 7;
      break;
    case 414:
      len = 8;
      break;
    default:
      return false;
  }
  // A truncated instruction ends the script before any operand is read or any effect begins, and
  // next is not moved.
  if (!s.need(len)) {
    *out = Outcome::kEnd;
    return true;
  }
  BattleClass* b = s.battle();
  switch (entry) {
    case 0:
      s.call(SoundCtrlClass_ReserveBGM, {sound(), s.u8(1), 0});
      break;
    case 614:
      s.call(SoundCtrlClass_ReserveBGM, {sound(), 0, 0});
      break;
    case 572:
      s.call(SoundCtrlClass_ReserveSE2, {sound(), s.u8(1)});
      break;
    case 624:
      s.call(SoundCtrlClass_ReserveSE2, {sound(), 0});
      break;
    case 789:
      top_message(s, s.s16(1), s.u8(3));
      break;
    case 399:
      b->top_message_shown = 0;
      break;
    case 507: {
      const uint64_t t = message_text(s, s.s16(1));
      if (t != 0) s.call(BattleClass_StartBottomMessage, {s.self, t});
      break;
    }
    case 289:
      close_bottom_message(s);
      break;
    case 202:
      screen_fill(s);
      break;
    case 402:
      screen_clear(s);
      break;
    case 667:
      background_palette(s);
      break;
    case 723:
      background_effect(s);
      break;
    case 132:
      background_shake(s);
      break;
    case 182:
      for (int32_t& v : b->bg_shake) v = 0;
      break;
    case 546:
      battler_palette(s);
      break;
    case 166:
      s.call(BattleClass_BSC_SetPaletteFade,
             {s.self, s.u8(1), colour_at(s.u8(2)), s.u8(3), s.u8(4), s.u8(5) != 0 ? 1u : 0u});
      break;
    case 230:
      s.call(BattleClass_BSC_SetPaletteNormal, {s.self, s.u8(1)});
      break;
    case 414:
      effect_from_found(s);
      break;
    case 37:
    case 1009:
    case 1077:
      // The three entries differ only in the two flags: 37 passes 0 and 0, 1009 passes 1 and 0,
      // 1077 passes 1 and 1.
      s.call(BattleClass_BSC_SetEventStartParam, {s.self, s.u8(1), entry != 37 ? 1u : 0u, entry == 1077 ? 1u : 0u});
      break;
    case 188:
      b->attack_effect_flag = 1;
      // The bank is stored one higher than the operand, so operand 0 becomes 1. The battler's own
      // wait effect in entry 826 uses the same shift.
      b->script_effect_bank = arm::add(static_cast<int32_t>(s.u8(1)), 1);
      b->script_effect_id = s.s16(2);
      b->script_effect_param = s.u8(4);
      break;
    case 475:
      b->attack_effect_flag = 0;
      break;
    case 826: {
      const uint64_t a = s.actor();
      if (a != 0) {
        // Three consecutive words of the actor's record: bank, id and parameter.
        battlers::word_at(rec(a), kBtlWaitEffectBank) = arm::add(static_cast<int32_t>(s.u8(1)), 1);
        battlers::word_at(rec(a), kBtlWaitEffectBank + 4) = s.s16(2);
        battlers::word_at(rec(a), kBtlWaitEffectBank + 8) = s.u8(4);
      }
      break;
    }
    case 368:
      visibility(s, kHideTable, 958, 965, 968, false);
      break;
    case 980:
      visibility(s, kShowTable, 388, 395, 398, true);
      break;
    case 522:
      animation(s);
      break;
    case 8:
      layer(s);
      break;
    case 283:
      if (b->side_list != 0) {
        const uint64_t items = guest_ptr<JobsMenuItemListControl>(b->side_list)->items;
        // Takes the second pointer of the item array, 8 bytes in, and clears one byte of that
        // item; each link is tested because any of them may be 0.
        const uint64_t item = items != 0 ? guest_read<uint64_t>(items + 8) : 0;
        if (item != 0) guest_write<uint8_t>(item + 18, 0);
      }
      break;
    case 67:
      place(s);
      break;
    case 869:
      move(s);
      break;
    case 98:
      look(s);
      break;
    case 145:
      member_joins(s);
      break;
    default:
      // Not reached by entries without a length, which have already returned. An instruction added
      // to the length switch alone would land here and be skipped without doing anything.
      break;
  }
  // Set after the helpers have run and whatever they did, so an instruction that was refused
  // cannot be run again in a loop.
  s.next = s.p + len;
  *out = Outcome::kContinue;
  return true;
}

}  // namespace script_exec

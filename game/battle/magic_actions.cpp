// The three chained actions of a cast: naming the magic (or the item that
// works as one) with the status, MP and stock checks and the cast start;
// picking the targets, rolling the hits and the damage with the special
// kinds and the second effect pass on the battlers that receive covered or
// redirected magic; and the effect itself with the screen flash, the fades
// and the shake of the hit targets and the background. Each is a state
// machine on its battler's top stack entry, one step per call.
//
// The special kinds 10-13 choose their handler through the library's byte
// table at 0x31852c; a value there that names no handler stops the program.
//
// Safe forms: a magic or item id without a record ends the action through
// its end steps (nothing named, paid or consumed); the stock is read only
// for ids inside the bag; a battler without a scene object gets no
// animation.
#include <algorithm>

#include "game/battle/action_entry.h"
#include "game/battle/auto_commands.guest.h"
#include "game/battle/battle_actions.guest.h"
#include "game/battle/battle_class.h"
#include "game/battle/battle_commands.guest.h"
#include "game/battle/battle_messages.h"
#include "game/battle/battle_provider.h"
#include "game/battle/battle_schedule.guest.h"
#include "game/battle/battle_script.guest.h"
#include "game/battle/battle_status_disp.guest.h"
#include "game/battle/battle_steps.guest.h"
#include "game/battle/battle_targets.guest.h"
#include "game/battle/battler_commit.guest.h"
#include "game/battle/battler_palettes.guest.h"
#include "game/battle/battler_status.guest.h"
#include "game/battle/battler_wait_anim.guest.h"
#include "game/battle/battlers.h"
#include "game/battle/magic_actions.guest.h"
#include "game/battle/magic_attack.guest.h"
#include "game/battle/magic_effects.guest.h"
#include "game/battle/magic_rules.h"
#include "game/battle/party_moves.h"
#include "game/battle/physical_rules.h"
#include "game/battle/screen_effect.h"
#include "game/core/data/data_tables.h"
#include "game/core/state/items.guest.h"
#include "game/core/state/member_status.h"
#include "game/core/top/app.h"
#include "game/engine/resource/resource_calls.h"
#include "game/engine/scene/anm_ctrl.guest.h"
#include "game/engine/scene/obj_ctrl.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"
#include "runtime/image.h"

using namespace engine;
using namespace battlers;

namespace {

// The game library's data.
constexpr uint64_t kSpecialKinds = 0x31852c;     // u8 x 4: the handler of special kinds 10-13
constexpr uint64_t kPresetFlash = 0x6f900;       // s32 x 4: colours from, to, alphas from, to
constexpr uint64_t kFadeAlphas = 0x6f4c0;        // s32 x 2: alphas from, to
constexpr uint64_t kFadeAlphasType3 = 0x6f628;   // s32 x 2: the same for magic type 3
constexpr uint64_t kTargetShakeStart = 0x6fbc0;  // s32 x 4: flags, x, y, x bound
constexpr uint64_t kBgShakeStart = 0x6f8f0;      // s32 x 4: flags, x, y, x bound

// Action numbers pushed on the battler's stack with SetPlayAction. The pushed action runs first,
// and the machine that pushed it goes on from its stored step once it is on top again.
enum : int32_t { kMagicUse = 11, kPlayEffect = 12, kFollowUp = 14, kSpecialA = 32, kSpecialB = 33 };
// End steps of ChrActionMagic and ChrActionPlayMagicEffect. They are numbered far from the working
// steps 0 to 2, so that a failure can jump straight to them. The 400 and 500 steps belong to
// ChrActionMagic and lead back to 100.
enum : int32_t { kEndStep = 100, kCloseStep = 101, kNoMpStep = 400, kNoStockStep = 500 };
// ChrActionMagicUse uses 100 for its follow-up work, so its results and its close have numbers of
// their own.
enum : int32_t { kUseEndStep = 200, kUseCloseStep = 201 };
enum : int32_t { kCastAnime = 0, kItemAnime = 8 };
// Values the byte table may hold for special kinds 10 to 13. Any other byte ends in
// guest_fatal_jump_table.
enum : uint32_t { kHandlerSpecialA = 0, kHandlerSpecialB = 176, kHandlerRevive = 181, kHandlerMark = 212 };

constexpr int32_t kNoMpMessage = 269;
constexpr int32_t kFlushFrames = 6, kItemFrames = 10, kNoTargetFrames = 8, kReviveFrames = 10;
constexpr int32_t kFlashSteps = 5;
// What the action's id means at step 0: a magic for kind 1, an item for kinds 2 to 4. The item
// kinds differ in the field of the item record that gives the magic.
constexpr int32_t kKindMagic = 1, kKindItem = 2, kKindItemMagic = 3, kKindItemMagic2 = 4;
constexpr int16_t kAtOnce = 5, kFollowUpKind = 6, kFirstSpecial = 10, kLastSpecial = 13;
constexpr int32_t kFirstBlockedType = 17, kLastStartType = 16, kLastIconType = 3;
constexpr int32_t kItemIconKinds = 24;
constexpr int32_t kShakeCounter = 5;
// Battler slots below 5 are the party's, the rest up to kBattlers the enemies'.
constexpr int32_t kFirstEnemy = 5;
constexpr uint64_t kBagItems = 640;

// status0
constexpr uint32_t kSilenced = 0x8, kAltered = 0x20, kDead = 0x80;
// status1: the caster's magic is cancelled.
constexpr uint32_t kCancelled = 0x80000000u;
// status2
constexpr uint32_t kHitMark = 0x1, kCovered = 0x4, kReturnsToFight = 0x4000000u;
// status3: a fusion, paid by its parts.
constexpr uint32_t kFusion = 0x8000000u;
// magicFlags
constexpr uint8_t kBlockedBySilence = 0x20, kUsableAltered = 0x40;
// effectFlags
constexpr uint16_t kPresetFlashOn = 0x1, kShakeOn = 0x200;
// useFlags, weaponFlags
constexpr uint16_t kConsumed = 0x10, kWeaponAction = 0x40;
// btlFlags
constexpr uint32_t kItemWeaponAction = 0x2, kSpecialClosesMessage = 0x20000;
// btlWaitFlags
constexpr uint32_t kWaitTimed = 0x2, kWaitEffects = 0x8, kWaitScreen = 0x10;
constexpr uint32_t kHitFlagMarked = 0x10;  // hitFlags
// Screen effect flags.
constexpr int32_t kFade = 0x2;

// Indexes into the offset table of the kMagicActionFields role, so the order here must match that
// table. The last one is an offset into an item record, the others into a magic record.
enum MagicActionField : int {
  kWaitPercent,
  kScriptNumber,
  kWaitEffect,
  kWaitEffectParam,
  kFadeColour,
  kFadeMode,
  kFadeSteps,
  kItemCastMagic
};

BattleClass* battle_at(uint64_t self) { return guest_ptr<BattleClass>(self); }
BTLACT* act_at(uint64_t act) { return guest_ptr<BTLACT>(act); }
// Passes a signed value as a 32-bit argument: -1 becomes 0xFFFFFFFF with the upper half zero, not
// sixty-four set bits.
uint64_t word(int32_t v) { return static_cast<uint32_t>(v); }
ScreenEffectWork& bg_layer(uint64_t self) {
  return *guest_ptr<ScreenEffectWork>(self + offsetof(BattleClass, screen_effect));
}

// The offset comes from the role's table at run time, so no record layout is fixed here. The
// caller must pass a record that exists: nothing checks for 0.
uint64_t field_at(uint64_t record, MagicActionField k) {
  const int32_t* f = guest_ptr<int32_t>(battle_role(BattleRole::kMagicActionFields));
  return record + static_cast<uint64_t>(f[k]);
}
int32_t magic_s16(uint64_t m, MagicActionField k) { return guest_read<int16_t>(field_at(m, k)); }
int32_t magic_u8(uint64_t m, MagicActionField k) { return guest_read<uint8_t>(field_at(m, k)); }

// The machine's own entry (an action pushed on top leaves it below).
void set_step(BtlActionEntry* e, int32_t step) { action_step(*e) = step; }
// Only lengthens a wait: with 10 frames pending, a request for 6 leaves 10. The timed flag is
// raised in both cases.
void raise_wait(uint64_t self, int32_t frames) {
  BattleClass* s = battle_at(self);
  s->wait_count = std::max(s->wait_count, frames);
  s->wait_flags |= kWaitTimed;
}
void anime(GuestFrame& frame, GuestContext* ctx, uint64_t act, int32_t id) {
  const uint64_t object = act_at(act)->object;
  if (object != 0) call_args(frame, ctx, KelAnmCtrl_SetAnimeID, {object + offsetof(KelObjCtrl, anime), word(id)});
}
// Only the low byte of the result counts, as the asked functions return a bool and the rest of the
// register carries no meaning.
bool ask_on(GuestFrame& frame, GuestContext* ctx, GuestFn fn, uint64_t self, uint64_t act) {
  return (call_args(frame, ctx, fn, {self, act}) & 0xff) != 0;
}
void top_message(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t text, int32_t icon) {
  call_args(frame, ctx, BattleClass_SetTopMessageDirect, {self, text, word(-1), word(icon)});
}
bool empty_text(uint64_t text) { return text == 0 || guest_read<char>(text) == '\0'; }
// Context 0 is a running script too; only a negative one means none.
bool in_script(uint64_t self) { return battle_at(self)->script_context >= 0; }

// The party holds one of the item, or the member holds it in a hand.
bool item_at_hand(uint64_t act, int32_t item) {
  const GameClass* g = game_object();
  // A negative id turns into a large unsigned number here and fails the bag bound below, so it
  // never indexes the counts.
  const uint64_t at = static_cast<uint64_t>(static_cast<uint32_t>(item));
  if (g->bag_counts != 0 && at < kBagItems && guest_read<int32_t>(g->bag_counts + 4 * at) >= 1) return true;
  const BTLACT* b = act_at(act);
  // A battler without a member record has no hands to look at, so for it the bag alone decides.
  if (b->member == 0) return false;
  const MEMBER_STATUS* m = guest_ptr<MEMBER_STATUS>(b->member);
  return m->equip[0] == item || m->equip[1] == item;
}

// The result display and, outside the scripted commit, the commit asked
// for; the targets the selection hit (a covered one's protector instead).
void request_results(uint64_t self) {
  // Both machines that roll or name a cast end through here, one step before close_action. While
  // script_flags[1] is set, only the display is asked for and the commit flags keep their values.
  BattleClass* s = battle_at(self);
  physical::targets_from_selection(s);
  s->action_flags[0] = s->action_flags[1] = 1;
  if (s->script_flags[1] == 0) s->action_flags[4] = s->action_flags[5] = 1;
  s->wait_flags |= kWaitEffects;
}
void close_action(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t act) {
  call_args(frame, ctx, BattleClass_ResetChrWaitAnimAll, {self});
  call_args(frame, ctx, BattleClass_ResetAction, {self, act});
  BattleClass* s = battle_at(self);
  // The bit is set by ChrActionMagicUse when it pushes action 32; without it the message is left
  // as it stands.
  if ((s->action_word & kSpecialClosesMessage) != 0) s->top_message_shown = 0;
}
// targetList = selectedTargets as chosen, targetCount = selectedCount.
void targets_as_selected(BattleClass* s) {
  // Slots past the selection are zeroed, so nothing of an earlier list stays behind the new count.
  // A selected slot may itself be 0, which is why readers of the list test for it.
  const int32_t n = magic::selected_size(s);
  for (int32_t i = 0; i < kBattlers; ++i) s->work_targets[i] = i < n ? s->targets[i] : 0;
  s->work_count = n;
}

// Step 1's item part: the item named, the stock checked and one consumed.
// The next step, or an end step.
int32_t start_item(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t act) {
  BTLACT* b = act_at(act);
  const int32_t kind = word_at(b, kBtlActionKind);
  // The id field holds the item's id on entry and the magic's after the lookup below. The item id
  // is saved first because the stock check still needs it, and this part must run once per action:
  // a second run would take the magic's id for an item.
  word_at(b, kBtlActionItem) = word_at(b, kBtlActionMagic);
  const uint64_t item = magic::item_record(frame, ctx, word_at(act_at(act), kBtlActionItem));
  if (item == 0) return kEndStep;
  const ITEM_DATA* it = guest_ptr<ITEM_DATA>(item);
  // Kind 2 reads the item's cast magic, kind 3 the first of the two item-use fields and kind 4 the
  // second.
  int32_t magic;
  if (kind == kKindItem) {
    magic = guest_read<uint16_t>(field_at(item, kItemCastMagic));
    if ((it->equip_flags & kWeaponAction) != 0) battle_at(self)->action_word |= kItemWeaponAction;
  } else {
    const int32_t* f = guest_ptr<int32_t>(battle_role(BattleRole::kItemUseMagicFields));
    magic = guest_read<uint16_t>(item + static_cast<uint64_t>(f[kind == kKindItemMagic2 ? 1 : 0]));
  }
  word_at(act_at(act), kBtlActionMagic) = magic;
  const uint64_t m = magic::magic_record(frame, ctx, magic);
  if (m == 0) return kEndStep;
  // Kind 2 shows the item's own name, the other two the name of the magic. The icon is 2 * kind +
  // 58, so item kind 0 gives 58 and 23 gives 104; from 24 on it is 0.
  if (kind == kKindItem)
    top_message(frame, ctx, self, it->name, it->kind < kItemIconKinds ? 2 * it->kind + 58 : 0);
  else
    top_message(frame, ctx, self, guest_ptr<MGC_DATA>(m)->name, -1);
  // Asked after the naming but before the stock, so a blocked battler still shows the name and
  // loses no item.
  if (ask_on(frame, ctx, BattleClass_IsCommandBlocked, self, act)) return kEndStep;
  // Enemies and scripted actions skip the stock: they neither need the item nor use one up.
  if (!in_script(self) && act_at(act)->side == 0) {
    const int32_t id = word_at(act_at(act), kBtlActionItem);
    if (!item_at_hand(act, id)) return kNoStockStep;
    // The party loses one only if the item is marked as consumed. This comes after the stock
    // check, so a failed use costs nothing.
    if ((guest_ptr<ITEM_DATA>(item)->use_flags & kConsumed) != 0)
      call_args(frame, ctx, GameClass_AddItem, {game_address(), word(id), word(-1)});
  }
  if (act_at(act)->flags[kBtlActMoves] != 0) {
    anime(frame, ctx, act, kItemAnime);
    raise_wait(self, kItemFrames);
  }
  return 2;
}

// Step 1's magic part: the name, the status block, the cost and the cast
// start. The next step, or an end step.
int32_t start_magic(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t act) {
  const uint64_t m = magic::magic_record(frame, ctx, word_at(act_at(act), kBtlActionMagic));
  if (m == 0) return kEndStep;
  const uint64_t name = guest_ptr<MGC_DATA>(m)->name;
  const int32_t type = magic::magic_fields(m).magic_type;
  // Shown before the checks, so a cast that fails for status or MP has still been named. Types 1
  // to 3 get icons 106, 108 and 110, others 0; an empty name leaves the message untouched.
  if (!empty_text(name)) top_message(frame, ctx, self, name, type >= 1 && type <= kLastIconType ? 2 * type + 104 : 0);
  BTLACT* b = act_at(act);
  if (!in_script(self)) {
    const uint32_t s0 = b->status[0];
    const uint8_t flags = magic::magic_fields(m).magic_flags;
    // Types from 17 up skip the status checks unless the caster is altered. Silence (0x8) stops a
    // magic with flag 0x20, and the altered state (0x20) stops one without flag 0x40. For example,
    // type 18 with magic flags 0x20 passes at status 0x8 but ends at status 0x28, where the
    // altered bit brings the checks back.
    if ((type < kFirstBlockedType || (s0 & kAltered) != 0) &&
        (((s0 & kSilenced) != 0 && (flags & kBlockedBySilence) != 0) ||
         ((s0 & kAltered) != 0 && (flags & kUsableAltered) == 0)))
      return kEndStep;
    // Only the party pays, and not for a fusion. The call comes after the status checks, so a cast
    // stopped by status never reaches the cost.
    if (b->side == 0 && (b->status[3] & kFusion) == 0 &&
        (call_args(frame, ctx, BattleClass_CalcMagicUseLostValue, {self, act, m}) & 0xff) == 0)
      return kNoMpStep;
  } else if (b->side == 1 &&
             (call_args(frame, ctx, BattleClass_IsMagicUse, {self, act, word(word_at(b, kBtlActionMagic))}) & 0xff) ==
                 0) {
    return kEndStep;
  }
  b = act_at(act);
  // The start effect is numbered from 0 while the types start at 1: type 1 plays effect 0, type 16
  // effect 15.
  if (b->flags[kBtlActMoves] != 0 && b->flags[kBtlCharaModel] != 0 && type >= 1 && type <= kLastStartType) {
    call_args(frame, ctx, BattleClass_PlayMagicStartEffect, {self, act, word(type - 1)});
    battle_at(self)->wait_flags |= kWaitEffects;
  }
  b = act_at(act);
  int32_t& wait = word_at(b, kBtlOneShotWait);
  // Multiplied before the division, so that the percentage keeps its weight: a wait of 30 at 150
  // gives 4500 / 100 = 45, while 150 / 100 taken first would leave 30.
  wait = arm::div(arm::mul(wait, magic_s16(m, kWaitPercent)), 100);
  const int32_t effect = magic_s16(m, kWaitEffect);
  // The record counts effects from 1 and the battler from 0, so 1 is stored as 0. With 0 or less
  // the battler keeps the wait effect it had.
  if (effect > 0) {
    word_at(b, kBtlWaitEffectBank) = 1;
    word_at(b, kBtlWaitEffectBank + 4) = effect - 1;
    word_at(b, kBtlWaitEffectBank + 8) = magic_u8(m, kWaitEffectParam);
  }
  return 2;
}

}  // namespace

GUEST_NAMED(BattleClass_ChrActionMagic, "BattleClass::ChrActionMagic(BTLACT&)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  const uint64_t self = ctx->x[19], act = ctx->x[20];
  // The usual path is step 0, 1, 2, 100, 101. A failure in step 1 goes to 100 directly, or by way
  // of 400 for missing MP and 500 for missing stock, so the results and the close are reached in
  // each case.
  BtlActionEntry* e = top_entry(act_at(act));
  if (e == nullptr) return;
  switch (action_step(*e)) {
    case 0: {
      // For an item the id is the item's until the cast start.
      const int32_t id = word_at(act_at(act), kBtlActionMagic);
      if (id <= 0) return set_step(e, kEndStep);
      const uint64_t m = magic::magic_record(frame, ctx, id);
      // The kind is tested because an item's id would find an unrelated magic record here. Special
      // kind 5 is resolved within this one call: targets, hits and damage in that order, with no
      // name, cost or effect.
      if (word_at(act_at(act), kBtlActionKind) == kKindMagic && m != 0 &&
          magic::magic_fields(m).special_kind == kAtOnce) {
        call_args(frame, ctx, BattleClass_SetMagicTarget, {self, act, m});
        // SetMagicHit and the damage run only with a target; without one the action still goes
        // through its end steps.
        if (battle_at(self)->target_count >= 1) {
          call_args(frame, ctx, BattleClass_SetMagicHit, {self, act});
          targets_as_selected(battle_at(self));
          call_args(frame, ctx, BattleClass_SetTargetMagicDamage, {self, act});
        }
        return set_step(e, kEndStep);
      }
      // Stored before the early return below, so that the next call starts at step 1. A battler
      // with the model flag waits for nothing and runs step 1 in this same call.
      set_step(e, 1);
      if (act_at(act)->flags[kBtlCharaModel] == 0) {
        call_args(frame, ctx, BattleClass_StartFlushPalette, {self, act});
        raise_wait(self, kFlushFrames);
        return;
      }
      [[fallthrough]];
    }
    case 1: {
      // Follows the StartFlushPalette of step 0, which was called under the same condition.
      if (act_at(act)->flags[kBtlCharaModel] == 0) call_args(frame, ctx, BattleClass_SetStatusPal, {self, act});
      anime(frame, ctx, act, kCastAnime);
      const int32_t kind = word_at(act_at(act), kBtlActionKind);
      int32_t next = 2;
      if (kind == kKindItem || kind == kKindItemMagic || kind == kKindItemMagic2)
        next = start_item(frame, ctx, self, act);
      else if (word_at(act_at(act), kBtlActionMagic) > 0)
        next = start_magic(frame, ctx, self, act);
      return set_step(e, next);
    }
    case 2: {
      // For an item the id field now holds the magic that start_item found, so items and magic
      // share the path from here on.
      const uint64_t m = magic::magic_record(frame, ctx, word_at(act_at(act), kBtlActionMagic));
      if (m == 0) return set_step(e, kEndStep);
      if (magic::magic_fields(m).magic_type == 0 && act_at(act)->flags[kBtlCharaModel] != 0)
        anime(frame, ctx, act, kCastAnime);
      if (word_at(act_at(act), kBtlActionKind) == kKindItem) anime(frame, ctx, act, kCastAnime);
      call_args(frame, ctx, BattleClass_SetChrWaitAnim, {self, act});
      const int32_t script = magic_s16(m, kScriptNumber);
      // A positive script number starts a battle script in place of action 11. In both cases the
      // step becomes 100, where the results are requested.
      if (script <= 0)
        call_args(frame, ctx, BattleClass_SetPlayAction, {self, act, word(kMagicUse)});
      else
        call_args(frame, ctx, BattleClass_StartBattleScript, {self, 1, act, 4, word(script)});
      return set_step(e, kEndStep);
    }
    case kEndStep:
      request_results(self);
      return set_step(e, kCloseStep);
    case kCloseStep:
      return close_action(frame, ctx, self, act);
    // The pose and the message are set here, a call after the failed check, and the normal end
    // follows.
    case kNoMpStep:
      anime(frame, ctx, act, kItemAnime);
      timed_system_message(frame, ctx, self, kNoMpMessage);
      return set_step(e, kEndStep);
    case kNoStockStep:
      return set_step(e, kEndStep);
    default:
      return;
  }
}

// Safe form: a magic id without a record ends the action at once, as an id
// below 1 does.
GUEST_NAMED(BattleClass_ChrActionMagicUse, "BattleClass::ChrActionMagicUse(BTLACT&)") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20, 21));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  const uint64_t self = ctx->x[19], act = ctx->x[20];
  const int32_t id = word_at(act_at(act), kBtlActionMagic);
  // The record is looked up on each call, whatever the step, so the cases below can use it without
  // a check.
  const uint64_t m = id >= 1 ? magic::magic_record(frame, ctx, id) : 0;
  if (m == 0) return (void)call_args(frame, ctx, BattleClass_ResetAction, {self, act});
  BtlActionEntry* e = top_entry(act_at(act));
  if (e == nullptr) return;
  switch (action_step(*e)) {
    case 0: {
      // Kinds 10 to 13 pick a handler and the rest take the ordinary path: 1 for targets and
      // damage, 2 for the second effect pass, 100 for the follow-up, then 200 and 201.
      const int16_t special = magic::magic_fields(m).special_kind;
      if (special >= kFirstSpecial && special <= kLastSpecial) {
        const uint64_t site = kSpecialKinds + static_cast<uint64_t>(special - kFirstSpecial);
        const uint32_t handler = guest_read<uint8_t>(guest_image_addr(site));
        switch (handler) {
          case kHandlerSpecialA:
            // After action 32 this magic goes on with its ordinary targets and damage from step 1,
            // whereas action 33 below replaces them and leads to the end steps.
            battle_at(self)->action_word |= kSpecialClosesMessage;
            call_args(frame, ctx, BattleClass_SetPlayAction, {self, act, word(kSpecialA)});
            return set_step(e, 1);
          case kHandlerSpecialB:
            call_args(frame, ctx, BattleClass_SetPlayAction, {self, act, word(kSpecialB)});
            return set_step(e, kUseEndStep);
          case kHandlerRevive:
            raise_wait(self, kReviveFrames);
            // Walks the enemy slots only. The counter lives in guest register x21, one of the
            // three the frame saves, and is read again after each call.
            for (ctx->x[21] = kFirstEnemy; ctx->x[21] < static_cast<uint64_t>(kBattlers); ++ctx->x[21]) {
              const uint64_t t = battler_addr(self, static_cast<int32_t>(ctx->x[21]));
              BTLACT* a = act_at(t);
              // An enemy comes back only if its slot is in use, it is dead and its status allows
              // the return. Its HP is full before ReturnBtlCharacter is called.
              if (a->in_use == 0 || (a->status[0] & kDead) == 0 || (a->status[2] & kReturnsToFight) == 0) continue;
              a->hp = a->max_hp;
              call_args(frame, ctx, BattleClass_ReturnBtlCharacter, {self, t});
            }
            return set_step(e, kUseEndStep);
          case kHandlerMark: {
            // Marks the targets without a hit roll, damage or effect, then goes to the end steps.
            // Empty slots are passed over, since 0 is no battler to write to.
            call_args(frame, ctx, BattleClass_SetMagicTarget, {self, act, m});
            BattleClass* s = battle_at(self);
            targets_as_selected(s);
            for (int32_t i = 0; i < magic::selected_size(s); ++i) {
              if (s->work_targets[i] == 0) continue;
              BTLACT* t = act_at(s->work_targets[i]);
              t->status[2] |= kHitMark;
              uword_at(t, kBtlHitFlags) |= kHitFlagMarked;
            }
            return set_step(e, kUseEndStep);
          }
          default:
            guest_fatal_jump_table(ctx, site, handler);
        }
      }
      // Also reached by special kinds outside 10 to 13, such as 6, which matters again at step
      // 100.
      set_step(e, 1);
      [[fallthrough]];
    }
    case 1: {
      call_args(frame, ctx, BattleClass_SetMagicTarget, {self, act, m});
      // Without a target there is nothing to roll or show; the short wait stands in for the
      // effect, and step 100 still runs.
      if (battle_at(self)->target_count < 1) {
        raise_wait(self, kNoTargetFrames);
        return set_step(e, kEndStep);
      }
      call_args(frame, ctx, BattleClass_SetMagicHit, {self, act});
      // The work list is filled from the selection before the damage call and again after
      // CalcActivateParam, so action 12 starts with the targets as selected.
      targets_as_selected(battle_at(self));
      call_args(frame, ctx, BattleClass_SetTargetMagicDamage, {self, act});
      call_args(frame, ctx, BattleClass_CalcActivateParam, {self, 0});
      targets_as_selected(battle_at(self));
      call_args(frame, ctx, BattleClass_SetPlayAction, {self, act, word(kPlayEffect)});
      return set_step(e, 2);
    }
    case 2: {
      // The battlers that took covered or redirected magic, in selection
      // order; one is left out only when the covered target itself is
      // among those taken already.
      BattleClass* s = battle_at(self);
      // The first effect is over by now, so its list can be rebuilt with the receivers alone. If A
      // and B are both covered by C, C is listed twice, as A and B are compared with the list and
      // C is not.
      s->work_count = 0;
      for (uint64_t& t : s->work_targets) t = 0;
      for (int32_t i = 0; i < magic::selected_size(s); ++i) {
        const uint64_t chosen = s->targets[i];
        if (chosen == 0 || (act_at(chosen)->status[2] & kCovered) == 0 || s->substitutes[i] == 0) continue;
        bool taken = false;
        for (int32_t k = 0; k < s->work_count; ++k)
          taken = taken || act_at(s->work_targets[k])->id == act_at(chosen)->id;
        if (!taken && s->work_count < kBattlers) s->work_targets[s->work_count++] = s->substitutes[i];
      }
      // With no receivers the effect is not played a second time.
      if (s->work_count > 0) call_args(frame, ctx, BattleClass_SetPlayAction, {self, act, word(kPlayEffect)});
      return set_step(e, kEndStep);
    }
    case kEndStep:
      // Runs before the results are requested in step 200. Special kind 6 pushes action 14 here,
      // so that action comes between the damage and the results.
      call_args(frame, ctx, BattleClass_SetHitTargetBuf, {self, act});
      if (magic::magic_fields(m).special_kind == kFollowUpKind)
        call_args(frame, ctx, BattleClass_SetPlayAction, {self, act, word(kFollowUp)});
      return set_step(e, kUseEndStep);
    case kUseEndStep:
      request_results(self);
      return set_step(e, kUseCloseStep);
    case kUseCloseStep:
      return close_action(frame, ctx, self, act);
    default:
      return;
  }
}

// Safe form: a magic id without a record shows nothing and ends at once.
GUEST_NAMED(BattleClass_ChrActionPlayMagicEffect, "BattleClass::ChrActionPlayMagicEffect(BTLACT&)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  const uint64_t self = ctx->x[19], act = ctx->x[20];
  const uint64_t m = magic::magic_record(frame, ctx, word_at(act_at(act), kBtlActionMagic));
  BtlActionEntry* e = top_entry(act_at(act));
  if (e == nullptr) return;
  const int32_t step = action_step(*e);
  // Steps 0 and 1 cannot work without the record. The end steps can, and they must still run,
  // since they take back the screen fade.
  if (m == 0 && (step == 0 || step == 1)) return (void)call_args(frame, ctx, BattleClass_ResetAction, {self, act});
  switch (step) {
    case 0: {
      // Tested before the layer is touched, so a cancelled cast leaves no flash or fade to undo.
      if ((act_at(act)->status[1] & kCancelled) != 0)
        return (void)call_args(frame, ctx, BattleClass_ResetAction, {self, act});
      const magic::MagicFields f = magic::magic_fields(m);
      ScreenEffectWork& layer = bg_layer(self);
      if ((f.effect_flags & kPresetFlashOn) != 0) {
        // Replaces the low four flag bits and keeps the higher ones. The flash then runs for 5
        // steps, and the wait flag holds for the screen.
        layer.flags = (layer.flags & ~0xf) | 0x3;
        layer.colour_from = guest_read<int32_t>(guest_image_addr(kPresetFlash));
        layer.colour_to = guest_read<int32_t>(guest_image_addr(kPresetFlash + 4));
        layer.alpha_from = guest_read<int32_t>(guest_image_addr(kPresetFlash + 8));
        layer.alpha_to = guest_read<int32_t>(guest_image_addr(kPresetFlash + 12));
        layer.remaining = layer.duration = kFlashSteps;
        battle_at(self)->wait_flags |= kWaitScreen;
      }
      const int32_t colour = magic_u8(m, kFadeColour), mode = magic_u8(m, kFadeMode), steps = magic_u8(m, kFadeSteps);
      // All three bytes must be nonzero. This comes after the preset flash, so a magic with both
      // shows the fade's colour, alphas and length. The colour byte counts from 1: a 1 means
      // palette colour 0. The two colours are equal, so only the alpha moves.
      if (colour != 0 && mode != 0 && steps != 0) {
        layer.remaining = layer.duration = steps;
        layer.colour_from = layer.colour_to = static_cast<int32_t>(magic::palette_colour(colour - 1));
        const uint64_t alphas = guest_image_addr(f.magic_type == 3 ? kFadeAlphasType3 : kFadeAlphas);
        layer.alpha_from = guest_read<int32_t>(alphas);
        layer.alpha_to = guest_read<int32_t>(alphas + 4);
        // Mode 2 adds its bits to those already set and asks for no wait of its own, so the effect
        // can start during the fade; other modes replace the bits and wait for the screen.
        if (mode == 2) {
          layer.flags |= 0x7;
        } else {
          layer.flags = (layer.flags & ~0xf) | 0x3;
          battle_at(self)->wait_flags |= kWaitScreen;
        }
      }
      // With an empty work list the effect is skipped, but step 100 still runs and takes the flash
      // or fade back.
      return set_step(e, battle_at(self)->work_count > 0 ? 1 : kEndStep);
    }
    case 1: {
      call_args(frame, ctx, BattleClass_PlayTargetMagicEffect, {self, m, act, 1});
      BattleClass* s = battle_at(self);
      s->wait_flags |= kWaitEffects;
      if ((magic::magic_fields(m).effect_flags & kShakeOn) != 0) {
        // The first four words of both shakes come from the library's data. Words 4 and 5 start at
        // 0, and word 6 is 2 for the targets and 3 for the background.
        for (int k = 0; k < 4; ++k) {
          s->battle_shake[k] = guest_read<int32_t>(guest_image_addr(kTargetShakeStart + 4ull * k));
          s->bg_shake[k] = guest_read<int32_t>(guest_image_addr(kBgShakeStart + 4ull * k));
        }
        s->battle_shake[4] = s->battle_shake[kShakeCounter] = 0;
        s->battle_shake[6] = 2;
        call_args(frame, ctx, BattleClass_SetTargetMotionMark, {self});
        s = battle_at(self);
        s->bg_shake[4] = s->bg_shake[kShakeCounter] = 0;
        s->bg_shake[6] = 3;
      }
      return set_step(e, kEndStep);
    }
    case kEndStep: {
      ScreenEffectWork& layer = bg_layer(self);
      // Set by the flash and by both fade modes. The layer then fades out from the stronger of its
      // two alphas over the same number of steps: after 0 to 12 it runs from 12 to 0, and after 12
      // to 0 it does the same.
      if ((layer.flags & kFade) != 0) {
        layer.flags = (layer.flags & ~0x3f) | 0x3;
        layer.alpha_from = std::max(layer.alpha_from, layer.alpha_to);
        layer.alpha_to = 0;
        layer.remaining = layer.duration;
      } else {
        // Without a running fade, bits 0, 1, 4 and 5 are cleared and bits 2 and 3 stay.
        layer.flags &= ~0x33;
      }
      battle_at(self)->wait_flags |= kWaitScreen;
      if (m != 0 && magic::magic_fields(m).palette_colour != 0)
        call_args(frame, ctx, BattleClass_RestoreTargetStatusPal, {self});
      if (m != 0 && (magic::magic_fields(m).effect_flags & kShakeOn) != 0) {
        BattleClass* s = battle_at(self);
        for (int k = 0; k < 7; ++k)
          if (k != kShakeCounter) s->battle_shake[k] = 0;
        call_args(frame, ctx, BattleClass_ClearTargetMotionMark, {self});
        for (int32_t& w : battle_at(self)->bg_shake) w = 0;
      }
      return set_step(e, kCloseStep);
    }
    case kCloseStep:
      // Drops the low six bits, and with them the fade-out started in step 100, before the action
      // leaves the stack.
      bg_layer(self).flags &= ~0x3f;
      call_args(frame, ctx, BattleClass_ResetAction, {self, act});
      return;
    default:
      return;
  }
}

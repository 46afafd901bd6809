// The field's pause modes: the menu pause opens the field menu or the save
// scene and brings the field back when they close, the battle pause plays
// the encounter effect, hands the game to the battle scene and reloads the
// map after it, and the scene pause holds the field while an event waits
// for a message or for the music.
//
// Sub-steps are outside input (the event script): the menu pause opens
// something only for sub-steps 0-7.
#include "game/battle/effect_play.guest.h"
#include "game/core/ctrl/sound_ctrl.guest.h"
#include "game/core/data/message_tables.guest.h"
#include "game/core/save/save_scene.guest.h"
#include "game/core/top/app.h"
#include "game/core/top/frame_draw.guest.h"
#include "game/core/top/game_accessors.guest.h"
#include "game/core/top/game_step.guest.h"
#include "game/engine/resource/resource_calls.h"
#include "game/engine/scene/efc_ctrl.guest.h"
#include "game/engine/scene/efc_ctrl.h"
#include "game/engine/scene/scene_pool.guest.h"
#include "game/field/event_waits.guest.h"
#include "game/field/field_class.h"
#include "game/field/field_flags.guest.h"
#include "game/field/field_map_change.guest.h"
#include "game/field/field_mode.guest.h"
#include "game/field/field_party.guest.h"
#include "game/field/field_pauses.guest.h"
#include "game/field/field_provider.h"
#include "game/field/message_window.guest.h"
#include "game/field/system_menu.guest.h"
#include "game/menu/menu_modes.guest.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"

// Each mode handler looks at the current mode word, does that step's work and, when it is done,
// requests the next word, so a pause is a chain of requests leading back to Main or, after a
// battle, to a map change. What must last between steps lives in the field object: the phase and
// its count, the encounter's effect and length, the map to reload. IsScenePauseWait picks its wait
// from the previous mode word, so the waiting word has to follow the starting word directly. The
// assertion keeps the effect's event record, beside 32 bytes of saves, within ModeBattlePause's
// 96-byte frame.
static_assert(32 + sizeof(KelEfcEventCtrl) <= 96);

using engine::call_args;
using engine::call_args_stack;

namespace {

constexpr uint32_t kMain = 0x20000;
constexpr uint32_t kMenuOpen = 0x30000, kMenuRun = 0x30100, kMenuReturn = 0x31000;
constexpr uint32_t kEncountStart = 0x40000, kEncountCheck = 0x40001, kEncountEffect = 0x40002;
constexpr uint32_t kToBattle = 0x40004, kBattleRunning = 0x40100, kBattleReturn = 0x41000;
constexpr uint32_t kMusicWait = 0x60000, kMessageWait = 0x60001, kPauseWaiting = 0x60100, kPauseEnd = 0x61000;
constexpr int32_t kOpeningPhase = 0, kOpenPhase = 1, kReturnPhase = 2;
constexpr int32_t kPhaseWaitSteps = 6;  // the phase ends in the step after this many
// An offset into system_data, not a flag number: the byte found there names the flag that
// return_from_menu sets.
constexpr int kReturnFlag = 36;
constexpr uint32_t kWorldMapMenu = 16;
constexpr uint32_t kSaveSceneMode = 0, kSaveSceneLoadMode = 5;
constexpr uint32_t kFieldEffectGroup = 6;
constexpr uint32_t kEncountEffectOf2 = 44, kEncountEffectOf3 = 45;
constexpr uint32_t kEncountSound = 8;
constexpr uint32_t kBattleScene = 4, kNoWipe = 3;
constexpr uint32_t kReloadKind = 3;
constexpr int32_t kMusicChecks = 149;

FieldClass* field_at(uint64_t self) { return guest_ptr<FieldClass>(self); }
uint64_t game_member(size_t offset) { return game_address() + offset; }

// A guest bool defines only the low byte of the result register, so the upper bits are masked off
// before the comparison.
bool test(GuestFrame& frame, GuestContext* ctx, GuestFn fn, std::initializer_list<uint64_t> args) {
  return (call_args(frame, ctx, fn, args) & 0xff) != 0;
}

void request(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint32_t word) {
  call_args(frame, ctx, FieldClass_SetNextMode_param, {self, word, 0});
}

// Passes the address of the role's two words, type then value, such as 13, 0 for the menu return.
// A full queue drops the trigger and the caller carries on.
void queue(GuestFrame& frame, GuestContext* ctx, uint64_t self, FieldRole trigger) {
  call_args(frame, ctx, FieldClass_AddTriggerInfo, {self, field_role(trigger)});
}

int32_t role_word(FieldRole r, int i) { return guest_read<int32_t>(field_role(r) + 4 * static_cast<uint64_t>(i)); }

void set_phase(FieldClass* f, FieldRole pair) {
  f->pause_phase = role_word(pair, 0);
  f->pause_steps = role_word(pair, 1);
}

// Sub-step 0-7: the opening its table entry names.
void open_pause(GuestFrame& frame, GuestContext* ctx, uint32_t sub) {
  const uint64_t menu = game_member(offsetof(GameClass, menu));
  // The caller has limited sub to 0-7, the size of both tables. Sub-step 3 finds the field menu
  // here and kind 15 in the second table; sub-step 6 finds the save scene in mode 5.
  switch (guest_read<uint8_t>(field_role(FieldRole::kPauseOpenings) + sub)) {
    case kOpenFieldMenu:
      call_args(frame, ctx, MenuClass_MenuInit,
                {menu, static_cast<uint32_t>(role_word(FieldRole::kPauseMenuKinds, static_cast<int>(sub & 7))), 1});
      break;
    case kOpenSaveScene:
      call_args(frame, ctx, GameClass_StartSaveScene, {game_address(), kSaveSceneMode});
      break;
    case kOpenSaveSceneLoad:
      call_args(frame, ctx, GameClass_StartSaveScene, {game_address(), kSaveSceneLoadMode});
      break;
    case kOpenWorldMap:
      call_args(frame, ctx, MenuClass_MenuInit, {menu, kWorldMapMenu, 1});
      break;
    default:
      break;
  }
}

// The field back from the menu: the return announced, the leader followed,
// the countdown started and a touch that closed the menu kept off the field.
void return_from_menu(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  // Leaving phase 1 keeps a later step from running this return again, since the handler acts on
  // kMenuReturn only in that phase.
  set_phase(field_at(self), FieldRole::kPauseReturnPair);
  const uint32_t flag = guest_read<uint8_t>(field_at(self)->system_data + kReturnFlag);
  call_args(frame, ctx, FieldClass_SetFlag, {self, 0, flag, 1});
  queue(frame, ctx, self, FieldRole::kMenuReturnTrigger);
  const uint32_t leader = static_cast<uint32_t>(call_args(frame, ctx, GameClass_GetControlMemberPos, {game_address()}));
  call_args(frame, ctx, FieldClass_SetControlMember, {self, leader});
  FieldClass* f = field_at(self);
  f->mode_spare = 0;
  f->countdown_on = 1;
  f->countdown = role_word(FieldRole::kPauseCountdown, 0);
  f->countdown_total = role_word(FieldRole::kPauseCountdown, 1);
  call_args(frame, ctx, FieldClass_ResetSystemMenuState, {self});
  request(frame, ctx, self, kMain);
}

void start_encounter(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  field_at(self)->encount_step = 0;
  request(frame, ctx, self, kEncountCheck);
  game_object()->draw_request = 1;
  const FieldClass* f = field_at(self);
  // With a length of 0 or less no effect starts and the check step goes straight to the battle;
  // kinds other than 2 and 3 keep encount_length and count it out without an effect.
  if (f->encount_step >= f->encount_length || (f->encount_kind != 2 && f->encount_kind != 3)) return;
  const uint32_t effect = f->encount_kind == 2 ? kEncountEffectOf2 : kEncountEffectOf3;
  const uint64_t c =
      call_args(frame, ctx, BattleClass_EffectPlay_act,
                {game_member(offsetof(GameClass, battle)), kFieldEffectGroup, effect, 0, 0, static_cast<uint32_t>(-1)});
  if (c == 0) return;
  KelEfcCtrl* e = guest_ptr<KelEfcCtrl>(c);
  e->managed = 0;  // advanced by the field, not by the manager
  field_at(self)->encount_effect = c;
  // The effect's own length replaces the encounter's: an encounter of 15 steps with an effect of
  // 20 lasts 20.
  field_at(self)->encount_length = static_cast<int32_t>(e->efc_data.effect_length);
}

// Called once a step in kEncountEffect: with a length of 20 the count goes from 0 to 20, and the
// 20th call requests the battle.
void step_encounter(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t events) {
  // The record lies in ModeBattlePause's frame and is gone when that returns, so it is initialised
  // and attached to the effect anew in each step, before Exec runs.
  call_args(frame, ctx, KelEfcEventCtrl_Initialize, {events});
  FieldClass* f = field_at(self);
  f->encount_step = arm::add(f->encount_step, 1);
  const uint64_t c = f->encount_effect;
  if (c != 0) {
    guest_ptr<KelEfcCtrl>(c)->events = events;
    call_args(frame, ctx, KelEfcCtrl_Exec, {c});
  }
  f = field_at(self);
  if (f->encount_step >= f->encount_length) request(frame, ctx, self, kToBattle);
}

// The encounter effect given back to the manager, then the battle scene at
// the end of this step.
void to_battle(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  const uint64_t c = field_at(self)->encount_effect;
  // in_use is checked so that an effect already given back is not freed a second time.
  if (c != 0 && guest_ptr<KelEfcCtrl>(c)->in_use != 0) {
    const uint64_t manager = call_args(frame, ctx, GetEfcManager, {});
    call_args(frame, ctx, KelObjectAllocater_KelEfcCtrl_Free, {manager, c});
  }
  // start_encounter does not clear this field, so an address left here would be advanced by the
  // next encounter that has no effect of its own.
  field_at(self)->encount_effect = 0;
  call_args(frame, ctx, GameClass_SetWipe, {game_address(), kBattleScene, kNoWipe, kNoWipe});
  field_at(self)->battle_map = field_at(self)->current_map;
  request(frame, ctx, self, kBattleRunning);
}

}  // namespace

GUEST_NAMED(FieldClass_ModeMenuPause, "FieldClass::ModeMenuPause()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  // The frame has saved the caller's x19 by now; as a callee-saved register it holds self across
  // the guest calls below.
  ctx->x[19] = guest_pointer(ctx, 0);
  FieldClass* f = field_at(ctx->x[19]);
  // The count exceeds 6 in the eighth step, when it stands at 7; the pair 1, 0 then starts phase
  // 1, and the branch below does the opening in that same step.
  if (f->pause_phase == kOpeningPhase && f->pause_steps > kPhaseWaitSteps) set_phase(f, FieldRole::kPauseOpenPair);
  f = field_at(ctx->x[19]);
  if (f->pause_phase == kOpenPhase) {
    const uint32_t mode = f->mode;
    if (mode >= kMenuOpen && mode < kMenuOpen + static_cast<uint32_t>(kPauseSubSteps)) {
      open_pause(frame, ctx, mode - kMenuOpen);
      request(frame, ctx, ctx->x[19], kMenuReturn);
    } else if (mode == kMenuRun) {
      if (test(frame, ctx, MenuClass_MenuFunc, {game_member(offsetof(GameClass, menu))}))
        call_args(frame, ctx, FieldClass_SetNextMode, {ctx->x[19], kMenuReturn});
    } else if (mode == kMenuReturn) {
      return_from_menu(frame, ctx, ctx->x[19]);
    }
  } else if (f->pause_phase == kReturnPhase && f->pause_steps > kPhaseWaitSteps) {
    // return_from_menu has already requested this word; it is asked for again if the handler still
    // runs in phase 2 at count 7 or later.
    request(frame, ctx, ctx->x[19], kMain);
  }
}

GUEST_NAMED(FieldClass_ModeBattlePause, "FieldClass::ModeBattlePause()") {
  GuestFrame frame(ctx, kPlace, 96, GuestSaves{}.x(19));  // the effect's event record above the saves
  ctx->x[19] = guest_pointer(ctx, 0);
  switch (field_at(ctx->x[19])->mode) {
    case kEncountStart:
      start_encounter(frame, ctx, ctx->x[19]);
      break;
    case kEncountCheck: {
      const FieldClass* f = field_at(ctx->x[19]);
      if (f->encount_step < f->encount_length) {
        const int32_t v = static_cast<int32_t>(call_args(frame, ctx, FieldClass_GetVariable, {ctx->x[19], 5, 1}));
        // Values 0 and 1 reserve the encounter sound, 2 does not; the effect step follows either
        // way.
        if (v == 0 || v == 1)
          call_args(frame, ctx, SoundCtrlClass_ReserveSE2,
                    {game_member(offsetof(GameClass, sound_ctrl)), kEncountSound});
        request(frame, ctx, ctx->x[19], kEncountEffect);
      } else {
        request(frame, ctx, ctx->x[19], kToBattle);
      }
      break;
    }
    case kEncountEffect:
      step_encounter(frame, ctx, ctx->x[19], frame.local(0));
      break;
    case kToBattle:
      to_battle(frame, ctx, ctx->x[19]);
      break;
    case kBattleRunning:
      // A scene other than 4 counts as the battle being over, so the change asked for in to_battle
      // has to be done before this case first runs, or the field would return at once.
      if (!test(frame, ctx, GameClass_ModeCheck, {game_address(), kBattleScene}))
        request(frame, ctx, ctx->x[19], kBattleReturn);
      break;
    case kBattleReturn: {
      const uint32_t map = static_cast<uint32_t>(field_at(ctx->x[19])->battle_map);
      // Eight arguments go in registers x0-x7 and the ninth, 0, on the stack. The call also sets
      // the reload mode as the next one, which is why this case requests no word itself.
      call_args_stack(frame, ctx, FieldClass_SetMapChange,
                      {ctx->x[19], kReloadKind, map, static_cast<uint32_t>(-1), 0, 0, 0, 1}, {0});
      queue(frame, ctx, ctx->x[19], FieldRole::kBattleReturnTrigger);
      break;
    }
    default:
      break;
  }
}

GUEST_NAMED(FieldClass_ModeScenePause, "FieldClass::ModeScenePause()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  const uint32_t mode = field_at(ctx->x[19])->mode;
  if (mode == kMusicWait || mode == kMessageWait) {
    request(frame, ctx, ctx->x[19], kPauseWaiting);
  } else if (mode == kPauseWaiting) {
    // The question has effects of its own, moving the message window or counting a music check, so
    // it is asked just once a step.
    if (!test(frame, ctx, FieldClass_IsScenePauseWait, {ctx->x[19]})) request(frame, ctx, ctx->x[19], kPauseEnd);
  } else if (mode == kPauseEnd) {
    queue(frame, ctx, ctx->x[19], FieldRole::kScenePauseEndTrigger);
    request(frame, ctx, ctx->x[19], kMain);
  }
}

// By the wait that started the pause: the message window until it closes,
// the music until it stops or for at most 149 checks.
GUEST_NAMED(FieldClass_IsScenePauseWait, "FieldClass::IsScenePauseWait()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  const uint32_t prev = field_at(ctx->x[19])->prev_mode;
  if (prev == kMessageWait) {
    // The window is moved before it is asked about, so one that closes now ends the wait in the
    // same step.
    call_args(frame, ctx, FieldClass_MoveMessage, {ctx->x[19]});
    guest_return_bool(ctx, test(frame, ctx, FieldClass_IsMessageActive, {ctx->x[19]}));
    return;
  }
  if (prev != kMusicWait) return guest_return_bool(ctx, false);
  FieldClass* f = field_at(ctx->x[19]);
  // The value before the increment is compared: counts 0-148 ask the music, and the 150th call,
  // which finds 149, ends the wait even while it plays.
  const int32_t checks = f->scene_pause_steps;
  f->scene_pause_steps = arm::add(checks, 1);
  if (checks >= kMusicChecks) return guest_return_bool(ctx, false);
  guest_return_bool(ctx, test(frame, ctx, FieldClass_IsFieldBGMPlaying, {ctx->x[19]}));
}

// The field passed as self is not used; the answer comes from the game's sound control.
GUEST_NAMED(FieldClass_IsFieldBGMPlaying, "FieldClass::IsFieldBGMPlaying()") {
  GuestFrame frame(ctx, kPlace, 16);
  guest_return_bool(ctx, test(frame, ctx, SoundCtrlClass_IsPlayBGM, {game_member(offsetof(GameClass, sound_ctrl))}));
}

// The schedule states that end a battle without a victory: the defeat, the
// escape, the closing of the battle and the teleport. Each is a step machine
// on scheduleWork[0] (schedule[1]) that finishes by asking the battle's top
// level to end it (phase request 4), and repeats that request afterwards.
//
// Safe form: an escaping member without a scene object is not moved.
#include <cstring>

#include "game/battle/battle_class.h"
#include "game/battle/battle_endings.guest.h"
#include "game/battle/battle_messages.h"
#include "game/battle/battle_schedule.guest.h"
#include "game/battle/battle_status_disp.guest.h"
#include "game/battle/battler_moves.guest.h"
#include "game/battle/battlers.h"
#include "game/battle/command_commit.guest.h"
#include "game/core/ctrl/sound_ctrl.guest.h"
#include "game/core/ctrl/sprite_ctrl.guest.h"
#include "game/core/data/message_tables.guest.h"
#include "game/core/top/game_class.h"
#include "game/core/top/game_strings.guest.h"
#include "game/engine/scene/obj_ctrl.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"
#include "runtime/image.h"

using namespace engine;
using namespace battlers;

namespace {

// The game library's constants: the colours and alphas of the closing fade
// and of the teleport's flash (16 bytes each), the defeat's tap-wait pair,
// and the teleport's handler table (u8 per step 0-3).
constexpr uint64_t kFadeColours = 0x6f8a0, kFlashColours = 0x6f8b0, kDefeatTapWait = 0x6f3f8;
constexpr uint64_t kTeleportTable = 0x3184ac, kTeleportCode = 0x391550;
constexpr int32_t kTeleportSteps = 4;

constexpr uint32_t kWaitTap = 0x1, kWaitMoving = 0x4, kWaitBgEffect = 0x10, kWaitFrontEffect = 0x20;  // btlWaitFlags
constexpr uint32_t kEscaped = 0x400, kNoClosingFade = 0x800;                                          // battleFlags2
constexpr uint32_t kSilentEscape = 0x40;                                                              // layoutFlags
constexpr uint32_t kKeepDefeatMark = 0x2;  // battleOptionFlags

constexpr int32_t kEndPhase = 4;
constexpr int32_t kDefeatMessage = 253, kEscapeSound = 11, kTeleportSound = 43, kTeleportEndSound = 0;
constexpr int32_t kDefeatFade = 30, kEscapeFade = 15, kEndFade = 15, kTeleportFade = 30, kFlashSteps = 20;
constexpr int32_t kEscapeX = 680;
constexpr int32_t kScreenW = 640, kScreenH = 384, kBarStep = 4, kBarsClosed = 120, kBarLayer = 11;

BattleClass* battle_at(uint64_t self) { return guest_ptr<BattleClass>(self); }
uint32_t u(int32_t v) { return static_cast<uint32_t>(v); }
int32_t& step_of(uint64_t self) { return battle_at(self)->schedule[1]; }
uint64_t sound() { return game_address() + offsetof(GameClass, sound_ctrl); }
uint64_t sprites() { return game_address() + offsetof(GameClass, sprite); }

// A colour fade of `steps` steps on one of the screen-effect records, its
// colours and alphas from the library's 16 bytes at `colours`.
void start_fade(uint64_t self, uint64_t record, uint64_t colours, int32_t steps) {
  ScreenEffectWork* e = guest_ptr<ScreenEffectWork>(self + record);
  e->flags = (e->flags & ~0xf) | 0x3;
  std::memcpy(&e->colour_from, guest_ptr<void>(guest_image_addr(colours)), 16);
  e->remaining = e->duration = steps;
}

// The front fade that closes the battle, unless the battle asks for none.
void closing_fade(uint64_t self, int32_t steps) {
  if ((battle_at(self)->state_flags & kNoClosingFade) != 0) return;
  start_fade(self, kScreenEffectFrontAt, kFadeColours, steps);
  battle_at(self)->wait_flags |= kWaitFrontEffect;
}

void end_battle(uint64_t self) { battle_at(self)->next_phase = kEndPhase; }

void sound_effect(GuestFrame& frame, GuestContext* ctx, GuestFn reserve, int32_t id) {
  call_args(frame, ctx, reserve, {sound(), u(id)});
}

uint64_t black(GuestFrame& frame, GuestContext* ctx) {
  return call_args(frame, ctx, GameClass_GetColor, {game_address(), 0, 0, 0, 255}) & 0xffffffffu;
}
// A full-width box of this frame's sprite commands.
void box(GuestFrame& frame, GuestContext* ctx, int32_t y, int32_t h, uint64_t colour) {
  call_args(frame, ctx, SpriteClass_BoxFSet, {sprites(), 0, u(y), u(kScreenW), u(h), u(kBarLayer), colour});
}

// The escape's first step for party record i: its status display cleared
// and its model sent off to the right at its home height.
void run_off(GuestFrame& frame, GuestContext* ctx, uint64_t self, int32_t i) {
  const uint64_t act = battler_addr(self, i);
  call_on(frame, ctx, BattleClass_SetChrStatusNoDisp, self, act);
  const uint64_t o = guest_ptr<BTLACT>(act)->object;
  if (o == 0) return;
  const int32_t y = arm::f2i(guest_ptr<KelObjCtrl>(o)->base_position.y);
  call_args(frame, ctx, BattleClass_MovePos, {self, act, u(kEscapeX), u(y), u(-1), u(-1)});
}

}  // namespace

GUEST_NAMED(BattleClass_BattleScaduleLose, "BattleClass::BattleScaduleLose()") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  switch (step_of(self)) {
    case 0: {
      const uint64_t text = call_args(frame, ctx, GameClass_GetSystemMessage, {game_address(), u(kDefeatMessage)});
      call_args(frame, ctx, BattleClass_SetTopMessageDirect, {self, text, u(-1), u(-1)});
      BattleClass* s = battle_at(self);
      s->tap_wait = 1;
      std::memcpy(s->tap_wait_param, guest_ptr<void>(guest_image_addr(kDefeatTapWait)), sizeof s->tap_wait_param);
      s->wait_flags |= kWaitTap;
      step_of(self) = 1;
      break;
    }
    case 1:
      closing_fade(self, kDefeatFade);
      step_of(self) = 2;
      break;
    case 2:
      if ((battle_at(self)->end_flags & kKeepDefeatMark) == 0) battle_at(self)->end_mode = 1;
      end_battle(self);
      break;
    default:
      break;
  }
}

GUEST_NAMED(BattleClass_BattleScaduleEscape, "BattleClass::BattleScaduleEscape()") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  switch (step_of(self)) {
    case 0:
      battle_at(self)->target_select = 0;
      battle_at(self)->state_flags |= kEscaped;
      call_args(frame, ctx, BattleClass_EndBattleMenu, {self, 0});
      for (int32_t i = 0; i < party_slots(); ++i) {
        BTLACT* b = guest_ptr<BTLACT>(battler_addr(self, i));
        if (b->in_use != 0 && (status1(b) & 0xffu) < 0x40) run_off(frame, ctx, self, i);
      }
      battle_at(self)->wait_flags |= kWaitMoving;
      if ((battle_at(self)->battle_flags & kSilentEscape) == 0)
        sound_effect(frame, ctx, SoundCtrlClass_ReserveSE, kEscapeSound);
      step_of(self) = 1;
      break;
    case 1:
      closing_fade(self, kEscapeFade);
      step_of(self) = 2;
      break;
    case 2:
      battle_at(self)->top_message_shown = 0;
      end_battle(self);
      break;
    default:
      break;
  }
}

GUEST_NAMED(BattleClass_BattleScaduleEnd, "BattleClass::BattleScaduleEnd()") {
  const uint64_t self = guest_pointer(ctx, 0);
  switch (step_of(self)) {
    case 0:
      closing_fade(self, kEndFade);
      step_of(self) = 1;
      break;
    case 1:
      end_battle(self);
      break;
    default:
      break;
  }
}

// Steps 0-3 through the library's table: the flash, the fade, the closing
// bars, the black screen.
GUEST_NAMED(BattleClass_BattleScaduelTelepo, "BattleClass::BattleScaduelTelepo()") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  const int32_t s = step_of(self);
  if (s < 0 || s >= kTeleportSteps) return;
  const uint64_t site = kTeleportTable + static_cast<uint64_t>(s);
  const uint8_t entry = guest_read<uint8_t>(guest_image_addr(site));
  switch (kTeleportCode + 4ull * entry) {
    case 0x391550:
      sound_effect(frame, ctx, SoundCtrlClass_ReserveSE2, kTeleportSound);
      start_fade(self, kScreenEffectBgAt, kFlashColours, kFlashSteps);
      battle_at(self)->wait_flags |= kWaitBgEffect;
      step_of(self) = arm::add(s, 1);
      break;
    case 0x3915ac:
      start_fade(self, kScreenEffectFrontAt, kFadeColours, kTeleportFade);
      step_of(self) = 2;
      break;
    case 0x3915dc: {
      int32_t& h = battle_at(self)->schedule[2];
      h = arm::add(h, kBarStep);
      const int32_t bar = h;
      const uint64_t c = black(frame, ctx);
      box(frame, ctx, 0, bar, c);
      box(frame, ctx, arm::sub(kScreenH, bar), bar, c);
      if (bar >= kBarsClosed) {
        battle_at(self)->wait_flags |= kWaitFrontEffect;
        step_of(self) = arm::add(s, 1);
      }
      break;
    }
    case 0x3916ac:
      box(frame, ctx, 0, kScreenH, black(frame, ctx));
      sound_effect(frame, ctx, SoundCtrlClass_ReserveSE2, kTeleportEndSound);
      end_battle(self);
      break;
    default:
      guest_fatal_jump_table(ctx, site, entry);
  }
}

// Command lists and the automatic walkers: the next runnable command of a
// scripted list (pauses between moves, refused commands turning the chara
// or waiting), whether a command can run now, and the state handlers of
// the automatic and the event state.
//
// Safe form (lists come from scripts and the suspend record): the cursor
// and the count are read only within the 32-entry list, and a scripted
// count is kept to 0-32.
#include "game/core/state/keys.guest.h"
#include "game/core/top/app.h"
#include "game/engine/resource/resource_calls.h"
#include "game/field/chara_action.guest.h"
#include "game/field/chara_commands.guest.h"
#include "game/field/chara_maths.guest.h"
#include "game/field/chara_pass.guest.h"
#include "game/field/event_appear.guest.h"
#include "game/field/field_chara.guest.h"
#include "game/field/field_chara.h"
#include "game/field/field_chara_command.guest.h"
#include "game/field/field_triggers.guest.h"
#include "runtime/guest_frame.h"

using engine::call_args;

namespace {

constexpr int32_t kWaitCommand = 11, kStayWaitCommand = 69, kStandCommand = 144, kNearPlayerCode = 8;
constexpr int32_t kLastTurningEntry = 10;
constexpr int32_t kActionEnd = 20;
constexpr int64_t kFrequencyCount = 64;

FieldClass* field_of(uint64_t f) { return guest_ptr<FieldClass>(f); }
FieldChara* chara_of(uint64_t c) { return guest_ptr<FieldChara>(c); }

bool frequency_highest(uint64_t field, const FieldChara& c) {
  const int32_t count = guest_read<uint8_t>(field_of(field)->system_data + kFrequencyCount);
  return c.frequency_code == arm::sub(count, 1);
}

int32_t wait_command(int32_t move_type) { return move_type == 1 ? kStayWaitCommand : kWaitCommand; }

bool commands_remain(const FieldChara& c) {
  return c.command_cursor < c.command_count && c.command_cursor >= 0 && c.command_cursor < kCharaCommandSlots;
}

void set_command(GuestFrame& frame, GuestContext* ctx, uint64_t field, uint64_t chara, int32_t code) {
  call_args(frame, ctx, FieldClass_SetCharaCommand, {field, chara, static_cast<uint32_t>(code), 0});
}

// The walk (free) or turn (blocked) toward one of the tested directions of
// the pass flags, picked by a draw over their count.
int32_t pick_command(GuestFrame& frame, GuestContext* ctx, uint32_t flags, bool walk) {
  guest_write<uint32_t>(frame.local(0), flags);
  const uint32_t n = static_cast<uint32_t>(__builtin_popcount(flags & 15));
  int32_t r = static_cast<int32_t>(call_args(frame, ctx, GameClass_Rand, {game_address(), n}));
  flags = guest_read<uint32_t>(frame.local(0));
  for (int32_t h = 0; h < 4; ++h) {
    if (((flags >> h) & 1) == 0) continue;
    if (r-- != 0) continue;
    return walk && ((flags >> (h + 4)) & 1) == 0 ? h : 16 + h;
  }
  return kWaitCommand;
}

}  // namespace

GUEST_NAMED(FieldClass_GetWaitCommand, "FieldClass::GetWaitCommand(int)") {
  guest_return_int(ctx, wait_command(guest_int(ctx, 1)));
}

GUEST_NAMED(FieldClass_IsCharaCommandRemain, "FieldClass::IsCharaCommandRemain(int*)") {
  const FieldChara* c = chara_of(guest_pointer(ctx, 1));
  guest_return_bool(ctx, c->command_cursor < c->command_count);
}

// The pass flags of the four directions for a random walker (move types 2
// and 3), 0 for the others.
GUEST_NAMED(FieldClass_GetAutoPassFlags, "FieldClass::GetAutoPassFlags(int*)") {
  GuestFrame frame(ctx, kPlace, 16);
  const FieldChara* c = chara_of(guest_pointer(ctx, 1));
  if (c->move_type != 2 && c->move_type != 3) return guest_return_int(ctx, 0);
  call_args(frame, ctx, FieldClass_GetPassFlags,
            {guest_pointer(ctx, 0), guest_pointer(ctx, 1), static_cast<uint32_t>(c->layer),
             static_cast<uint32_t>(c->cell_x), static_cast<uint32_t>(c->cell_y), 15});
}

GUEST_NAMED(FieldClass_PassFlagsToCommand, "FieldClass::PassFlagsToCommand(int, bool)") {
  GuestFrame frame(ctx, kPlace, 32);
  guest_return_int(ctx, pick_command(frame, ctx, guest_uint(ctx, 1), (guest_uint(ctx, 2) & 0xff) != 0));
}

GUEST_NAMED(FieldClass_AddTriggerCharaActionEnd, "FieldClass::AddTriggerCharaActionEnd(int)") {
  GuestFrame frame(ctx, kPlace, 16);
  call_args(frame, ctx, FieldClass_AddTrigger, {guest_pointer(ctx, 0), kActionEnd, guest_uint(ctx, 1)});
}

// Whether the command can run now: code 8 not on the player's cell; a walk
// or jump only to a cell it may enter.
GUEST_NAMED(FieldClass_IsValidCharaCommand, "FieldClass::IsValidCharaCommand(int*, int)") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20, 21, 22));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  ctx->x[21] = guest_uint(ctx, 2);
  const int32_t code = static_cast<int32_t>(ctx->x[21]);
  const FieldChara* c = chara_of(ctx->x[20]);
  const FieldChara* p = chara_of(field_of(ctx->x[19])->player_chara);
  if (code == kNearPlayerCode && c->cell_x == p->cell_x && c->cell_y == p->cell_y) return guest_return_bool(ctx, false);
  const Command cmd = find_command(code);
  if (cmd.position < 0) return guest_return_bool(ctx, true);
  const uint32_t d =
      static_cast<uint32_t>(call_args(frame, ctx, FieldClass_CommandToMoveDir,
                                      {ctx->x[19], static_cast<uint32_t>(c->move_dir), static_cast<uint32_t>(c->cell_x),
                                       static_cast<uint32_t>(c->cell_y), ctx->x[21]}));
  c = chara_of(ctx->x[20]);
  const uint32_t layer = static_cast<uint32_t>(c->layer), x = static_cast<uint32_t>(c->cell_x),
                 y = static_cast<uint32_t>(c->cell_y);
  uint32_t t = 0;
  switch (cmd.info & 0xf) {
    case 2:
      t = static_cast<uint32_t>(call_args(frame, ctx, FieldClass_GetAfterPositionOfWalk, {ctx->x[19], layer, x, y, d}));
      break;
    case 4:
      engine::call_args_stack(
          frame, ctx, FieldClass_GetAfterPositionOfJump,
          {ctx->x[19], ctx->x[20], 4, layer, x, y, static_cast<uint32_t>(arm::div(c->pixel_z, 32)), d},
          {static_cast<uint32_t>(c->command_cursor)});
      t = guest_uint(ctx, 0);
      break;
    default:
      return guest_return_bool(ctx, true);
  }
  c = chara_of(ctx->x[20]);
  const uint64_t r = call_args(frame, ctx, FieldClass_CheckMovePass,
                               {ctx->x[19], ctx->x[20], t >> 20 & 0xf, static_cast<uint32_t>(c->cell_x),
                                static_cast<uint32_t>(c->cell_y), static_cast<uint32_t>(int32_t(t & 0xff) - c->cell_x),
                                static_cast<uint32_t>(int32_t(t >> 8 & 0xff) - c->cell_y)});
  guest_return_bool(ctx, static_cast<uint32_t>(r) == 0);
}

// Starts the next runnable command of the list: a pause after a move
// unless the frequency is the highest, commands without an action run in
// the same call, a refused command turns the chara (table positions 0-10)
// and is skipped or waited on.
GUEST_NAMED(FieldClass_SetNextCharaCommand, "FieldClass::SetNextCharaCommand(int*)") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20, 21, 22));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  for (;;) {
    const FieldChara* c = chara_of(ctx->x[20]);
    if (!commands_remain(*c)) return;
    const int32_t code = field_of(ctx->x[19])->chara_commands[c->slot & 63][c->command_cursor];
    ctx->x[21] = static_cast<uint32_t>(code);
    const bool pause = !frequency_highest(ctx->x[19], *c);
    if (in_set(c->action_type, {1, 2, 7, 8}) && pause) return set_command(frame, ctx, ctx->x[19], ctx->x[20], 11);
    if (c->action_type == 4) {
      if (command_action_type(code) != 0) {
        chara_of(ctx->x[20])->command_cursor += 1;
        continue;
      }
      if (pause) return set_command(frame, ctx, ctx->x[19], ctx->x[20], kWaitCommand);
    }
    if ((call_args(frame, ctx, FieldClass_IsValidCharaCommand, {ctx->x[19], ctx->x[20], ctx->x[21]}) & 0xff) != 0) {
      chara_of(ctx->x[20])->command_cursor += 1;
      set_command(frame, ctx, ctx->x[19], ctx->x[20], static_cast<int32_t>(ctx->x[21]));
      if (chara_of(ctx->x[20])->action_type != 0) return;
      continue;
    }
    const int32_t position = find_command(static_cast<int32_t>(ctx->x[21])).position;
    if (position >= 0 && position <= kLastTurningEntry) {
      call_args(frame, ctx, FieldClass_CommandToTurnCommand, {ctx->x[19], ctx->x[20], ctx->x[21]});
      set_command(frame, ctx, ctx->x[19], ctx->x[20], guest_int(ctx, 0));
      const FieldChara* t = chara_of(ctx->x[20]);
      const uint64_t d = call_args(frame, ctx, FieldClass_CommandToMoveDir,
                                   {ctx->x[19], static_cast<uint32_t>(t->move_dir), static_cast<uint32_t>(t->cell_x),
                                    static_cast<uint32_t>(t->cell_y), ctx->x[21]});
      call_args(frame, ctx, FieldClass_MoveCharaPassiveHit, {ctx->x[19], ctx->x[20], d & 0xffffffff});
    }
    if ((chara_of(ctx->x[20])->flags & kCharaFlagSkipInvalid) == 0)
      return set_command(frame, ctx, ctx->x[19], ctx->x[20], kWaitCommand);
    chara_of(ctx->x[20])->command_cursor += 1;
  }
}

// x0 the field, x1 the chara, w2 the event action, w3 the frequency, w4
// flags added, w5 the number of commands the script has listed.
GUEST_NAMED(FieldClass_SetCharaEventActionStart, "FieldClass::SetCharaEventActionStart(int*, int, int, int, int)") {
  GuestFrame frame(ctx, kPlace, 16);
  FieldChara* c = chara_of(guest_pointer(ctx, 1));
  c->event_action_id = guest_int(ctx, 2);
  c->frequency_code = guest_int(ctx, 3);
  c->command_cursor = 0;
  c->command_count = std::min(std::max(guest_int(ctx, 5), 0), kCharaCommandSlots);
  c->flags |= guest_uint(ctx, 4);
  if (c->state == kCharaEvent) return;
  c->state = kCharaEvent;
  call_args(frame, ctx, FieldClass_SetNextCharaCommand, {guest_pointer(ctx, 0), guest_pointer(ctx, 1)});
}

// State 2: stand while the chara's own event runs; else, once an action
// is over, a pause after a move or a random step or turn; then the action.
GUEST_NAMED(FieldClass_MoveCharaAuto, "FieldClass::MoveCharaAuto(int*)") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  const bool running = (call_args(frame, ctx, FieldClass_CheckEventActive,
                                  {ctx->x[19], static_cast<uint32_t>(chara_of(ctx->x[20])->event_id)}) &
                        0xff) != 0;
  const FieldChara* c = chara_of(ctx->x[20]);
  const bool over = c->action_frame >= c->action_length;
  if (running) {
    if (over || !moving_action(c->action_type)) set_command(frame, ctx, ctx->x[19], ctx->x[20], kStandCommand);
  } else if (over) {
    const int32_t wait = wait_command(c->move_type);
    if (moving_action(c->action_type) && !frequency_highest(ctx->x[19], *c)) {
      set_command(frame, ctx, ctx->x[19], ctx->x[20], wait);
    } else {
      const uint32_t flags =
          static_cast<uint32_t>(call_args(frame, ctx, FieldClass_GetAutoPassFlags, {ctx->x[19], ctx->x[20]}));
      if (flags != 0) {
        set_command(frame, ctx, ctx->x[19], ctx->x[20], pick_command(frame, ctx, flags, true));
        call_args(frame, ctx, FieldClass_MoveCharaPassiveHit,
                  {ctx->x[19], ctx->x[20], static_cast<uint32_t>(chara_of(ctx->x[20])->mapped_dir)});
      } else {
        set_command(frame, ctx, ctx->x[19], ctx->x[20], wait_command(chara_of(ctx->x[20])->move_type));
      }
    }
  }
  call_args(frame, ctx, FieldClass_MoveCharaAction, {ctx->x[19], ctx->x[20]});
}

// State 4: the next command of the list once an action is over, the
// active state when the list is done; trigger 20 when the last action ends.
GUEST_NAMED(FieldClass_MoveCharaEvent, "FieldClass::MoveCharaEvent(int*)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  const FieldChara* c = chara_of(ctx->x[20]);
  if (c->action_frame >= c->action_length) {
    if (c->command_cursor < c->command_count) {
      call_args(frame, ctx, FieldClass_SetNextCharaCommand, {ctx->x[19], ctx->x[20]});
    } else {
      const bool player = field_of(ctx->x[19])->player_chara == ctx->x[20];
      call_args(frame, ctx, FieldClass_SetCharaState,
                {ctx->x[19], ctx->x[20], static_cast<uint32_t>(player ? kCharaControl : kCharaAuto)});
    }
  }
  call_args(frame, ctx, FieldClass_MoveCharaAction, {ctx->x[19], ctx->x[20]});
  c = chara_of(ctx->x[20]);
  if (c->action_frame < c->action_length || c->command_cursor < c->command_count) return;
  call_args(frame, ctx, FieldClass_AddTrigger, {ctx->x[19], kActionEnd, static_cast<uint32_t>(c->slot)});
}

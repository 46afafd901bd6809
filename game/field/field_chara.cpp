// The field charas' record operations: looking records up, their flags,
// placing and turning them, showing and hiding them, and the chara states
// with their entry steps.
#include "game/field/field_chara.h"

#include "game/core/state/keys.guest.h"
#include "game/core/top/app.h"
#include "game/engine/resource/resource_calls.h"
#include "game/field/field_chara.guest.h"
#include "game/field/field_chara_command.guest.h"
#include "game/field/field_pending.guest.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"

using engine::call_args;

namespace {

// Works on the array of chara records inside the field, through addresses handed over in guest
// registers. A state change runs in a fixed order: the event state is left, the new state is
// stored, and an entry step then gives the chara a command. Placing and turning update several
// direction fields together, and all of that goes through place and turn or follows the same
// steps. MoveCharaWait and MoveCharaHide step the waiting and the hidden state by playing the
// current action.
constexpr uint32_t kVisible = kCharaFlagShown | kCharaFlagActive;
// Appearing sets these bits together and hiding clears them together, apart from the always-shown
// case.
constexpr uint32_t kAppearFlags = kCharaFlagAppeared | kVisible;
// The standing command is given on entry to both the wait and the control state. The hidden state
// has its own code, so the two should not be swapped.
constexpr int32_t kStandCommand = 144;
constexpr int32_t kHiddenStandCommand = 145;
constexpr int32_t kWaitCommand = 11;
constexpr int32_t kStayWaitCommand = 69;
// Both bytes are offsets into the field's system data, read when the player is set up.
constexpr uint64_t kPlayerEventIdByte = 11;
constexpr uint64_t kPlayerSpeedByte = 54;

FieldClass* field_of(uint64_t f) { return guest_ptr<FieldClass>(f); }
FieldChara* chara_of(uint64_t c) { return guest_ptr<FieldChara>(c); }
// The index is not checked here, so the caller keeps it inside the array.
uint64_t chara_addr(uint64_t field, int32_t n) { return guest_addr(&field_of(field)->charas[n]); }

uint8_t system_byte(uint64_t field, uint64_t n) { return guest_read<uint8_t>(field_of(field)->system_data + n); }

void set_command(GuestFrame& frame, GuestContext* ctx, uint64_t field, uint64_t chara, int32_t code) {
  call_args(frame, ctx, FieldClass_SetCharaCommand, {field, chara, static_cast<uint32_t>(code), 0});
}

// ShownDir := FaceDir, FaceDir := face, unless the direction is fixed.
void turn(FieldChara* c, int32_t face, bool force) {
  // A fixed chara ignores the whole turn, shown direction included, unless the caller forces it.
  if ((c->flags & kCharaFlagFixedDir) != 0 && !force) return;
  // The old facing is saved before it is overwritten. Turning from 2 to 5 leaves shown 2 and face
  // 5; the same turn again makes both 5.
  c->shown_dir = c->face_dir;
  c->face_dir = face;
}

// x0 the field, x1 the chara, x2 layer, x3 x, x4 y, x5 dir, `z` the height.
void place(GuestFrame& frame, GuestContext* ctx, int32_t z) {
  // The field and chara move to x19 and x20 because the call below reuses the argument registers.
  // The caller's frame has to save both registers.
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  const int32_t layer = guest_int(ctx, 2), x = guest_int(ctx, 3), y = guest_int(ctx, 4), dir = guest_int(ctx, 5);
  FieldChara* c = chara_of(ctx->x[20]);
  // Cells are 32 pixels wide and the chara stands at the centre: cell 3 gives 3 * 32 + 16 = 112.
  // The height gets no half cell, so z 2 is 64.
  c->pixel_x = arm::add(arm::mul(x, 32), 16);
  c->pixel_y = arm::add(arm::mul(y, 32), 16);
  c->layer = layer;
  c->cell_x = x;
  c->cell_y = y;
  c->pixel_z = arm::mul(z, 32);
  c->move_dir = dir;
  const uint64_t packed = call_args(frame, ctx, FieldClass_CompressPosition_turns,
                                    {ctx->x[19], static_cast<uint32_t>(layer), static_cast<uint32_t>(x),
                                     static_cast<uint32_t>(y), static_cast<uint32_t>(z), 0});
  c = chara_of(ctx->x[20]);
  // The packed position repeats layer, cell and height, so it has to be renewed whenever they
  // change.
  c->position = static_cast<int32_t>(packed);
  const int32_t face = chara_dir_entry(c->move_dir);
  c->mapped_dir = face;
  // For a chara with a fixed direction, move_dir and mapped_dir have changed by now, while
  // face_dir and shown_dir stay as they were.
  turn(c, face, false);
}

}  // namespace

// Uses look_index as it stands, so it has to name a valid record.
GUEST_NAMED(FieldClass_GetCharaOfLook, "FieldClass::GetCharaOfLook()") {
  const uint64_t field = guest_pointer(ctx, 0);
  guest_return_pointer(ctx, chara_addr(field, field_of(field)->look_index));
}

// The lowest record holding the event id; null when none does.
GUEST_NAMED(FieldClass_GetCharaOfEventID, "FieldClass::GetCharaOfEventID(int)") {
  const uint64_t field = guest_pointer(ctx, 0);
  const int32_t id = guest_int(ctx, 1);
  // Free records carry the id -1, so asking for -1 returns the first free one.
  for (int32_t n = 0; n < kFieldCharas; ++n)
    if (field_of(field)->charas[n].event_id == id) return guest_return_pointer(ctx, chara_addr(field, n));
  guest_return_pointer(ctx, 0);
}

// A record is free while its event id is -1. Nothing is reserved here: until the caller stores an
// id, the next call returns the same record. The result is null when all are taken.
GUEST_NAMED(FieldClass_GetFreeChara, "FieldClass::GetFreeChara()") {
  const uint64_t field = guest_pointer(ctx, 0);
  for (int32_t n = 0; n < kFieldCharas; ++n)
    if (field_of(field)->charas[n].event_id == -1) return guest_return_pointer(ctx, chara_addr(field, n));
  guest_return_pointer(ctx, 0);
}

// The lowest active record on the cell.
GUEST_NAMED(FieldClass_GetCharaOfPosition, "FieldClass::GetCharaOfPosition(int, int, int)") {
  const uint64_t field = guest_pointer(ctx, 0);
  const int32_t layer = guest_int(ctx, 1), x = guest_int(ctx, 2), y = guest_int(ctx, 3);
  for (int32_t n = 0; n < kFieldCharas; ++n) {
    const FieldChara& c = field_of(field)->charas[n];
    // Inactive records are passed over even if their old cell still matches. Height is not
    // compared, so charas at different heights on one cell count as the same place.
    if ((c.flags & kCharaFlagActive) != 0 && c.layer == layer && c.cell_x == x && c.cell_y == y)
      return guest_return_pointer(ctx, chara_addr(field, n));
  }
  guest_return_pointer(ctx, 0);
}

GUEST_NAMED(FieldClass_GetCharaImageInfo, "FieldClass::GetCharaImageInfo(int)") {
  const uint64_t field = guest_pointer(ctx, 0);
  guest_return_pointer(ctx, guest_addr(&field_of(field)->chara_images[guest_int(ctx, 1)]));
}

// The control is chosen by the slot stored in the record, not by the record's place in the array.
GUEST_NAMED(FieldClass_GetCharaAnimeCtrl, "FieldClass::GetCharaAnimeCtrl(int*)") {
  const uint64_t field = guest_pointer(ctx, 0);
  guest_return_pointer(ctx, guest_addr(&field_of(field)->chara_anime[chara_of(guest_pointer(ctx, 1))->slot]));
}

// Animation types come in groups of four directions; type 0 counts as the
// first of the first group.
GUEST_NAMED(FieldClass_CharaAnimeTypeToDir, "FieldClass::CharaAnimeTypeToDir(int)") {
  const int32_t t = guest_int(ctx, 1);
  // Types count from 1: type 1 gives 0, type 4 gives 3 and type 5 gives 0 again. The max keeps
  // type 0 from producing a negative remainder.
  guest_return_int(ctx, arm::rem(std::max(arm::sub(t, 1), 0), 4));
}

GUEST_NAMED(FieldClass_CharaAnimeTypeToTop, "FieldClass::CharaAnimeTypeToTop(int)") {
  const int32_t t = guest_int(ctx, 1);
  // Takes the direction off the type: 7 becomes 7 - 2 = 5, the first of the group 5 to 8. Type 0
  // stays 0.
  guest_return_int(ctx, arm::sub(t, arm::rem(std::max(arm::sub(t, 1), 0), 4)));
}

GUEST_NAMED(FieldClass_IsCharaFlags, "FieldClass::IsCharaFlags(int*, int)") {
  const uint32_t mask = guest_uint(ctx, 2);
  // Every bit of the mask has to be set, not just one of them. An empty mask gives true.
  guest_return_bool(ctx, (chara_of(guest_pointer(ctx, 1))->flags & mask) == mask);
}

GUEST_NAMED(FieldClass_SetCharaFlags, "FieldClass::SetCharaFlags(int*, int, bool)") {
  FieldChara* c = chara_of(guest_pointer(ctx, 1));
  const uint32_t mask = guest_uint(ctx, 2);
  // A bool argument is defined only in the low byte of its register, so the rest is masked off.
  if ((guest_uint(ctx, 3) & 0xff) != 0)
    c->flags |= mask;
  else
    c->flags &= ~mask;
}

GUEST_NAMED(FieldClass_OnCharaFlags, "FieldClass::OnCharaFlags(int*, int)") {
  chara_of(guest_pointer(ctx, 1))->flags |= guest_uint(ctx, 2);
}

GUEST_NAMED(FieldClass_OffCharaFlags, "FieldClass::OffCharaFlags(int*, int)") {
  chara_of(guest_pointer(ctx, 1))->flags &= ~guest_uint(ctx, 2);
}

GUEST_NAMED(FieldClass_SetCharaPosition, "FieldClass::SetCharaPosition(int*, int, int, int, int)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  // Uses height 0, so calling this for a chara on a raised cell resets its height as well.
  place(frame, ctx, 0);
}

GUEST_NAMED(FieldClass_SetCharaPosition_z, "FieldClass::SetCharaPosition(int*, int, int, int, int, int)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  // The height is the seventh argument; place takes it separately because it reads only registers
  // 0 to 5.
  place(frame, ctx, guest_int(ctx, 6));
}

GUEST_NAMED(FieldClass_SetCharaDir, "FieldClass::SetCharaDir(int*, int)") {
  FieldChara* c = chara_of(guest_pointer(ctx, 1));
  const int32_t dir = guest_int(ctx, 2);
  c->move_dir = dir;
  // The direction passed in is stored raw in move_dir, and its table entry becomes the facing.
  // Both are updated even when a fixed chara refuses to turn.
  c->mapped_dir = chara_dir_entry(dir);
  turn(c, c->mapped_dir, false);
}

// Takes a direction that is already mapped, and leaves move_dir and mapped_dir alone.
GUEST_NAMED(FieldClass_SetCharaFaceDir, "FieldClass::SetCharaFaceDir(int*, int)") {
  turn(chara_of(guest_pointer(ctx, 1)), guest_int(ctx, 2), false);
}

// The last argument forces the turn on a chara with a fixed direction.
GUEST_NAMED(FieldClass_SetCharaLookDir, "FieldClass::SetCharaLookDir(int*, int, bool)") {
  turn(chara_of(guest_pointer(ctx, 1)), guest_int(ctx, 2), (guest_uint(ctx, 3) & 0xff) != 0);
}

// 3 for the player chara, 2 for the others.
GUEST_NAMED(FieldClass_GetCharaActiveState, "FieldClass::GetCharaActiveState(int*)") {
  // The player is recognised by its record address, not by its event id.
  const bool player = field_of(guest_pointer(ctx, 0))->player_chara == guest_pointer(ctx, 1);
  guest_return_int(ctx, player ? kCharaControl : kCharaAuto);
}

// Leaving the event state drops the command list and the event action.
GUEST_NAMED(FieldClass_LeaveCharaStateEvent, "FieldClass::LeaveCharaStateEvent(int*)") {
  FieldChara* c = chara_of(guest_pointer(ctx, 1));
  // Tests the state the chara still has, so callers run this before they store the new one. It
  // does not change the state itself.
  if (c->state != kCharaEvent) return;
  c->command_cursor = 0;
  c->command_count = 0;
  c->event_action_id = -1;
}

GUEST_NAMED(FieldClass_EnterCharaStateWait, "FieldClass::EnterCharaStateWait(int*)") {
  GuestFrame frame(ctx, kPlace, 16);
  set_command(frame, ctx, guest_pointer(ctx, 0), guest_pointer(ctx, 1), kStandCommand);
}

// The wait of the chara's move type, started at a random frame of its
// length.
GUEST_NAMED(FieldClass_EnterCharaStateAuto, "FieldClass::EnterCharaStateAuto(int*)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 1);
  // Only move type 1 gets the staying wait; the other types share the ordinary one.
  const int32_t code = chara_of(ctx->x[19])->move_type == 1 ? kStayWaitCommand : kWaitCommand;
  // The command goes first, because the length read next has to be the one of the new action. The
  // frame is stored last, so that it is the command's start that gets replaced.
  set_command(frame, ctx, guest_pointer(ctx, 0), ctx->x[19], code);
  const uint32_t length = static_cast<uint32_t>(chara_of(ctx->x[19])->action_length);
  // Charas that enter the state together need not play their wait in step.
  const uint64_t r = call_args(frame, ctx, GameClass_Rand, {game_address(), length});
  chara_of(ctx->x[19])->action_frame = static_cast<int32_t>(r);
}

GUEST_NAMED(FieldClass_EnterCharaStateControl, "FieldClass::EnterCharaStateControl(int*)") {
  GuestFrame frame(ctx, kPlace, 16);
  set_command(frame, ctx, guest_pointer(ctx, 0), guest_pointer(ctx, 1), kStandCommand);
}

// Unlike the other entry steps it gives no fixed command, but goes on to the next one for this
// chara.
GUEST_NAMED(FieldClass_EnterCharaStateEvent, "FieldClass::EnterCharaStateEvent(int*)") {
  GuestFrame frame(ctx, kPlace, 16);
  call_args(frame, ctx, FieldClass_SetNextCharaCommand, {guest_pointer(ctx, 0), guest_pointer(ctx, 1)});
}

GUEST_NAMED(FieldClass_EnterCharaStateHide, "FieldClass::EnterCharaStateHide(int*)") {
  GuestFrame frame(ctx, kPlace, 16);
  set_command(frame, ctx, guest_pointer(ctx, 0), guest_pointer(ctx, 1), kHiddenStandCommand);
}

// A new state and its entry step, chosen for states 1-5 by the state-entry
// table; nothing when the chara is in the state already.
GUEST_NAMED(FieldClass_SetCharaState, "FieldClass::SetCharaState(int*, int)") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20, 21));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  ctx->x[21] = guest_uint(ctx, 2);
  const int32_t s = static_cast<int32_t>(ctx->x[21]);
  // Setting the same state again therefore does not restart its command or clear a running event's
  // command list.
  if (chara_of(ctx->x[20])->state == s) return;
  // Has to come before the new state is stored, since it acts only while the old state is still
  // the event state.
  call_args(frame, ctx, FieldClass_LeaveCharaStateEvent, {ctx->x[19], ctx->x[20]});
  chara_of(ctx->x[20])->state = static_cast<int32_t>(ctx->x[21]);
  // A state outside this range is stored all the same, but has no entry step.
  if (s < kCharaWait || s > kCharaHidden) return;
  // Four functions serve five states. The control entry is not in the list, but the wait entry
  // gives the same standing command.
  static constexpr GuestFn kEntries[] = {FieldClass_EnterCharaStateWait, FieldClass_EnterCharaStateAuto,
                                         FieldClass_EnterCharaStateEvent, FieldClass_EnterCharaStateHide};
  // The table holds one byte per state: state 1 reads byte 0 and state 5 reads byte 4. The byte is
  // an index into the list above.
  const uint8_t entry =
      guest_read<uint8_t>(field_role(FieldRole::kCharaStateEntryTable) + static_cast<uint64_t>(s - 1));
  // A byte past the end of the list leaves the chara in its new state with its old command.
  if (entry >= std::size(kEntries)) return;
  call_args(frame, ctx, kEntries[entry], {ctx->x[19], ctx->x[20]});
}

GUEST_NAMED(FieldClass_SetCharaAppear, "FieldClass::SetCharaAppear(int*)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  // The flags are set before the state is tested, so a chara that is already automatic still
  // becomes visible.
  chara_of(ctx->x[20])->flags |= kAppearFlags;
  if (chara_of(ctx->x[20])->state == kCharaAuto) return;
  call_args(frame, ctx, FieldClass_LeaveCharaStateEvent, {ctx->x[19], ctx->x[20]});
  // The automatic state is set directly, without asking GetCharaActiveState, so the player's chara
  // would also become automatic here.
  chara_of(ctx->x[20])->state = kCharaAuto;
  call_args(frame, ctx, FieldClass_EnterCharaStateAuto, {ctx->x[19], ctx->x[20]});
}

// An always-shown chara keeps its visibility bits and loses only the
// appeared bit.
GUEST_NAMED(FieldClass_SetCharaHide, "FieldClass::SetCharaHide(int*)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  FieldChara* c = chara_of(ctx->x[20]);
  const uint32_t kept = (c->flags & kCharaFlagAlwaysShown) != 0 ? kVisible : 0;
  // The three bits are cleared first, and an always-shown chara then gets the two visibility bits
  // back. They end up set even if they were clear before.
  c->flags = (c->flags & ~kAppearFlags) | kept;
  // Comes after the flags, so a chara that is already hidden still loses its bits, but its command
  // is not restarted.
  if (c->state == kCharaHidden) return;
  call_args(frame, ctx, FieldClass_LeaveCharaStateEvent, {ctx->x[19], ctx->x[20]});
  chara_of(ctx->x[20])->state = kCharaHidden;
  set_command(frame, ctx, ctx->x[19], ctx->x[20], kHiddenStandCommand);
}

// Record 0 as the player at the cell, in player control.
GUEST_NAMED(FieldClass_InitPlayer, "FieldClass::InitPlayer(int, int, int, int)") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  // Takes the record from player_chara, which has to be set before this is called.
  ctx->x[20] = field_of(ctx->x[19])->player_chara;
  FieldChara* p = chara_of(ctx->x[20]);
  // A byte is 0 to 255 and can never be -1, so from here on GetFreeChara no longer offers this
  // record.
  p->event_id = system_byte(ctx->x[19], kPlayerEventIdByte);
  const int32_t speed = system_byte(ctx->x[19], kPlayerSpeedByte);
  // The three speeds in the record and the field's own player_speed start out equal.
  p->speed_code = p->default_speed_code = p->base_speed_code = speed;
  field_of(ctx->x[19])->player_speed = speed;
  p->flags |= kVisible;
  // Registers 1 to 4 still hold the caller's layer, x, y and direction, because nothing has been
  // called so far. A call placed above this one could overwrite them.
  call_args(frame, ctx, FieldClass_SetCharaPosition,
            {ctx->x[19], ctx->x[20], guest_uint(ctx, 1), guest_uint(ctx, 2), guest_uint(ctx, 3), guest_uint(ctx, 4)});
  // A player already in control keeps the current command and is only moved to the cell.
  if (chara_of(ctx->x[20])->state != kCharaControl) {
    call_args(frame, ctx, FieldClass_LeaveCharaStateEvent, {ctx->x[19], ctx->x[20]});
    chara_of(ctx->x[20])->state = kCharaControl;
    set_command(frame, ctx, ctx->x[19], ctx->x[20], kStandCommand);
  }
  field_of(ctx->x[19])->player_control[0] = 0;  // the player moved by control this step
}

// State 1: once the wait has run out the chara becomes active (the player
// controlled, the others automatic); then its action plays.
GUEST_NAMED(FieldClass_MoveCharaWait, "FieldClass::MoveCharaWait(int*)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  const FieldChara* c = chara_of(ctx->x[20]);
  // The wait is over when the frame reaches the length: with length 30, frame 29 still waits and
  // frame 30 changes the state.
  if (c->action_frame >= c->action_length) {
    const uint64_t s = call_args(frame, ctx, FieldClass_GetCharaActiveState, {ctx->x[19], ctx->x[20]});
    call_args(frame, ctx, FieldClass_SetCharaState, {ctx->x[19], ctx->x[20], static_cast<uint32_t>(s)});
  }
  // Also runs right after a state change, so the new state's action gets its first step without
  // losing a turn.
  call_args(frame, ctx, FieldClass_MoveCharaAction, {ctx->x[19], ctx->x[20]});
}

// State 5: the action only.
GUEST_NAMED(FieldClass_MoveCharaHide, "FieldClass::MoveCharaHide(int*)") {
  // A hidden chara keeps stepping its action, and nothing here ends the state. It lasts until
  // another call sets a new one.
  GuestFrame frame(ctx, kPlace, 16);
  call_args(frame, ctx, FieldClass_MoveCharaAction, {guest_pointer(ctx, 0), guest_pointer(ctx, 1)});
}

// The arithmetic the chara code shares: drawn positions, the cell a step or
// a jump path leads to, the chip attribute row under a cell, and the small
// command, action and animation queries.
//
// Safe forms: a direction value outside 0-7 takes no step; a jump path
// replay reads the command list only below its 32 entries; a wrap by a map
// size of 0 leaves the value; an image kind row or action type outside its
// table reads 0.
#include "game/core/state/keys.guest.h"
#include "game/core/top/app.h"
#include "game/engine/resource/resource_calls.h"
#include "game/engine/scene/anm_ctrl.guest.h"
#include "game/field/chara_maths.guest.h"
#include "game/field/chara_pass.guest.h"
#include "game/field/event_appear.guest.h"
#include "game/field/field_chara.h"
#include "game/field/field_chara_command.guest.h"
#include "game/field/field_flags.guest.h"
#include "game/field/field_position.guest.h"
#include "game/field/map_model.guest.h"
#include "game/field/map_model.h"
#include "runtime/guest_frame.h"

using engine::call_args;

namespace {

// Byte offsets into system_data. 64 and 91 are single bytes; 66 and 74 start tables, indexed by
// frequency_code and anime_speed_code, so frequency 3 reads its wait from byte 69.
constexpr int64_t kFrequencyCount = 64, kWaitFrames = 66, kAnimeSpeeds = 74, kJumpLevels = 91;
// Either code ends a jump path. The replay stops on it without running it.
constexpr int32_t kJumpPathEnd = 49, kJumpPathStop = 51;
// The turn count is kept with an offset of 8, so a net sum below zero still packs as a nonnegative
// number: a sum of -3 gives 5.
constexpr int32_t kTurnsNone = 8, kTurnsMax = 16;
constexpr int32_t kFirstTurnCode = 20;
// These four bounds are positions in the command table, as find_command returns them, not command
// codes.
constexpr int32_t kFirstParamEntry = 46, kLastParamEntry = 50;
constexpr int32_t kFirstFlagEntry = 52, kLastFlagEntry = 65;
constexpr uint32_t kShakeCharas = 2;

FieldClass* field_of(uint64_t f) { return guest_ptr<FieldClass>(f); }
FieldChara* chara_of(uint64_t c) { return guest_ptr<FieldChara>(c); }
// The byte is read unsigned and the offset is not checked here, so a code added to a table's start
// must already lie within that table.
uint8_t system_byte(uint64_t field, int64_t n) {
  return guest_read<uint8_t>(field_of(field)->system_data + static_cast<uint64_t>(n));
}

// One coordinate of a step: wrapped on a looping layer (a size of 0 leaves
// it), then clamped into the map.
int32_t step_coordinate(int32_t v, int32_t d, int32_t size, bool loop) {
  int32_t n = arm::add(v, d);
  // Adding the size first keeps the sum from going negative on a step back from 0, as a remainder
  // takes the dividend's sign. With size 20, 0 - 1 gives 19 and 19 + 1 gives 0.
  if (loop) n = arm::rem(arm::add(arm::add(size, d), v), size);
  // Without a loop, a step over the edge becomes a step in place: on a map 8 wide, x 7 going right
  // gives 8, then 7.
  return std::min(std::max(n, 0), arm::sub(size, 1));
}

// The shake offset a chara is drawn with (0 unless it shakes).
bool shakes(GuestFrame& frame, GuestContext* ctx, uint64_t field, uint64_t chara) {
  // This bit makes all charas shake, so the per-chara question is asked only when it is clear.
  if ((static_cast<uint32_t>(field_of(field)->shake.target_kind) & kShakeCharas) != 0) return true;
  // A guest bool is defined only in the low byte of its register, hence the mask.
  return (call_args(frame, ctx, FieldClass_IsShakeTargetOfChara, {field, chara}) & 0xff) != 0;
}

// The command's info word bits by the position rules of the flag and
// parameter entries.
uint32_t command_flags(uint32_t flags, int32_t code) {
  const Command cmd = find_command(code);
  // A code absent from the table sets the bits of mask entry 0. This test has to come before the
  // range test, which would return the flags unchanged for a negative position.
  if (cmd.position < 0) return flags | role_entry<uint32_t>(FieldRole::kCharaCommandFlagTable, 0);
  if (cmd.position < kFirstFlagEntry || cmd.position > kLastFlagEntry) return flags;
  // The top three bits of the info word pick one of eight masks, and bit 28 tells whether the mask
  // is cleared or set. Flags 5 with mask 1 become 4 when cleared and stay 5 when set.
  const uint32_t mask = role_entry<uint32_t>(FieldRole::kCharaCommandFlagTable, info_field(cmd.info, 29, 7));
  return info_field(cmd.info, 28, 1) != 0 ? flags & ~mask : flags | mask;
}

// The parameter is a four-bit value, 0-15, held only by entries 46-50. Other commands and absent
// codes give 0.
int32_t command_param(int32_t code) {
  const Command cmd = find_command(code);
  const bool param = cmd.position >= kFirstParamEntry && cmd.position <= kLastParamEntry;
  return param ? static_cast<int32_t>(info_field(cmd.info, 12, 0xf)) : 0;
}

// Code 20 reads entry 0 of the table. Codes outside the table count as no turn, so the jump replay
// can add the result for whatever command it meets.
int32_t turn_count(int32_t code) {
  const int32_t i = arm::sub(code, kFirstTurnCode);
  return i >= 0 && i < kCharaTurnCodes ? role_entry<int32_t>(FieldRole::kCharaTurnCountTable, i) : 0;
}

// A mask that is already given wins and no key is read. Otherwise the result holds a single bit:
// the first direction in table order whose key is down, so up with left gives 1.
uint32_t control_dir_mask(GuestFrame& frame, GuestContext* ctx, uint32_t mask) {
  if (mask != 0) return mask;
  static constexpr uint32_t kKeys[4] = {0x20004, 0x80100, 0x10010, 0x40040};
  for (uint32_t d = 0; d < 4; ++d)
    if ((call_args(frame, ctx, GameClass_KeyState, {game_address(), kKeys[d]}) & 0xff) != 0) return 1u << d;
  return 0;
}

// CommandToMoveDir of the command in w2 from the direction `current` at
// the cell of the chara in x1.
uint64_t chara_command_dir(GuestFrame& frame, GuestContext* ctx, int32_t current) {
  // The arguments are read from x0-x2 as the guest caller left them, so this must run before any
  // other guest call overwrites those registers. The direction also stays in x0, which some
  // callers use as their own return value.
  const FieldChara* c = chara_of(guest_pointer(ctx, 1));
  return call_args(frame, ctx, FieldClass_CommandToMoveDir,
                   {guest_pointer(ctx, 0), static_cast<uint32_t>(current), static_cast<uint32_t>(c->cell_x),
                    static_cast<uint32_t>(c->cell_y), guest_uint(ctx, 2)});
}

}  // namespace

GUEST_NAMED(FieldClass_GetCharaAnimePositionX, "FieldClass::GetCharaAnimePositionX(int*)") {
  // x19 and x20 are callee-saved, so the two pointers outlive the guest call that shakes may make,
  // while x0 and x1 do not. The frame keeps the caller's values of both registers.
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  const FieldChara* c = chara_of(ctx->x[20]);
  int32_t x = arm::add(c->pixel_x, c->draw_offset_x);
  if (shakes(frame, ctx, ctx->x[19], ctx->x[20])) x = arm::add(x, field_of(ctx->x[19])->shake.offset_x);
  guest_return_int(ctx, x);
}

// The drawn y is the cell's foot: 16 below the centre (not the y offset).
GUEST_NAMED(FieldClass_GetCharaAnimePositionY, "FieldClass::GetCharaAnimePositionY(int*)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  int32_t y = arm::add(chara_of(ctx->x[20])->pixel_y, 16);
  if (shakes(frame, ctx, ctx->x[19], ctx->x[20])) y = arm::add(y, field_of(ctx->x[19])->shake.offset_y);
  guest_return_int(ctx, y);
}

// The packed cell one step in direction d leads to, always inside the map,
// on the layer its floor puts the chara.
GUEST_NAMED(FieldClass_GetAfterPositionOfWalk, "FieldClass::GetAfterPositionOfWalk(int, int, int, int)") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20, 21, 22));
  ctx->x[19] = guest_pointer(ctx, 0);
  const int32_t layer = guest_int(ctx, 1);
  const CellStep s = chara_move_step(guest_int(ctx, 4));
  const FieldClass* f = field_of(ctx->x[19]);
  const FieldMapLayer* l = field_map::layer_of(f, layer);
  // An invalid layer has no record and counts as not looping, so its steps are clamped at the
  // edges.
  const int32_t nx = step_coordinate(guest_int(ctx, 2), s.dx, f->map_width, l != nullptr && l->loop_x != 0);
  const int32_t ny = step_coordinate(guest_int(ctx, 3), s.dy, f->map_height, l != nullptr && l->loop_y != 0);
  ctx->x[20] = static_cast<uint32_t>(nx);
  ctx->x[21] = static_cast<uint32_t>(ny);
  // The layer is looked up at the cell the step arrives at, not the one it leaves. The target cell
  // waits in x20 and x21 because this call overwrites the argument registers.
  const uint64_t to = call_args(frame, ctx, FieldClass_GetLayerOfPosition,
                                {ctx->x[19], static_cast<uint32_t>(layer), ctx->x[20], ctx->x[21]});
  // The packed cell is left in x0 by this call and serves as the return value.
  call_args(frame, ctx, FieldClass_CompressPosition, {ctx->x[19], to & 0xffffffff, ctx->x[20], ctx->x[21]});
}

// Replays the jump path that follows the jump command (up to code 49 or 51
// or the list's end) without moving the chara: the end cell, height and
// turn count (8 none, 0-16).
// x0 the field, x1 the chara, w2 not read, w3 layer, w4 x, w5 y, w6 z,
// w7 d; the command cursor on the stack.
GUEST_NAMED(FieldClass_GetAfterPositionOfJump,
            "FieldClass::GetAfterPositionOfJump(int*, int, int, int, int, int, int, int)") {
  // The ninth argument lies at the caller's stack pointer, so it is read before the frame moves
  // sp.
  const int32_t first = guest_read<int32_t>(ctx->sp);
  GuestFrame frame(ctx, kPlace, 96, GuestSaves{}.x(19, 20, 21, 22, 23, 24, 25, 26, 27, 28));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  ctx->x[21] = guest_uint(ctx, 3);  // the layer steps start from
  ctx->x[22] = guest_uint(ctx, 4);  // x
  ctx->x[23] = guest_uint(ctx, 5);  // y
  ctx->x[24] = guest_uint(ctx, 6);  // z
  ctx->x[25] = guest_uint(ctx, 7);  // d
  ctx->x[26] = static_cast<uint32_t>(first);
  ctx->x[27] = kTurnsNone;
  // Kept apart from x21: each walk in the path starts from the original layer, and only the layer
  // of the latest step goes into the result. A path without walks keeps the starting layer.
  ctx->x[28] = ctx->x[21];  // the layer of the last step
  // Heights count from 0, so the highest is one less than the byte: a byte of 3 allows heights
  // 0-2.
  const int32_t top = arm::sub(int32_t{system_byte(ctx->x[19], kJumpLevels)}, 1);
  for (;;) {
    const FieldChara* c = chara_of(ctx->x[20]);
    const int32_t k = static_cast<int32_t>(ctx->x[26]);
    // A cursor at or past the count ends the path normally, and the result is whatever has been
    // reached so far. The bound on the slots holds even if command_count is larger than the list,
    // which keeps the read out of the next chara's commands.
    if (k >= c->command_count || k < 0 || k >= kCharaCommandSlots) break;
    const int32_t code = field_of(ctx->x[19])->chara_commands[c->slot & 63][k];
    if (code == kJumpPathEnd || code == kJumpPathStop) break;
    ctx->x[26] = static_cast<uint32_t>(k + 1);
    // Each command is resolved from the replayed direction and cell, not from the chara's own
    // fields, and the direction it gives is passed on to the next command.
    ctx->x[25] = call_args(frame, ctx, FieldClass_CommandToMoveDir,
                           {ctx->x[19], ctx->x[25], ctx->x[22], ctx->x[23], static_cast<uint32_t>(code)}) &
                 0xffffffff;
    const int32_t z = static_cast<int32_t>(ctx->x[24]);
    switch (command_action_type(code)) {
      case 2: {
        const uint32_t p =
            static_cast<uint32_t>(call_args(frame, ctx, FieldClass_GetAfterPositionOfWalk,
                                            {ctx->x[19], ctx->x[21], ctx->x[22], ctx->x[23], ctx->x[25]}));
        // The packed cell holds x in bits 0-7, y in bits 8-15 and the layer in bits 20-23:
        // 0x100305 is x 5, y 3, layer 1.
        ctx->x[22] = p & 0xff;
        ctx->x[23] = p >> 8 & 0xff;
        ctx->x[28] = p >> 20 & 0xf;
        break;
      }
      case 7:
        // Types 7 and 8 raise and lower the height by one level, stopping at the top level and at
        // 0. The cell does not change.
        ctx->x[24] = static_cast<uint32_t>(std::min(arm::add(z, 1), top));
        break;
      case 8:
        ctx->x[24] = static_cast<uint32_t>(std::max(arm::sub(z, 1), 0));
        break;
      default:
        break;
    }
    // The clamp applies after every command, not once at the end, so order matters: at 16, a turn
    // of +1 followed by -1 ends at 15, not 16.
    const int32_t turns = arm::add(static_cast<int32_t>(ctx->x[27]), turn_count(code));
    ctx->x[27] = static_cast<uint32_t>(std::min(std::max(turns, 0), kTurnsMax));
  }
  // The result is only returned. The chara and its command cursor are left as they were, so a jump
  // can be tested before it is made.
  call_args(frame, ctx, FieldClass_CompressPosition_turns,
            {ctx->x[19], ctx->x[28], ctx->x[22], ctx->x[23], ctx->x[24], ctx->x[27]});
}

GUEST_NAMED(FieldClass_IsCharaStateEvent, "FieldClass::IsCharaStateEvent(int*)") {
  guest_return_bool(ctx, chara_of(guest_pointer(ctx, 1))->state == kCharaEvent);
}

// All 32 slots are cleared, but command_count and command_cursor are not touched. Code 0 is itself
// a walk command, so a zero slot does not mark the end of a list.
GUEST_NAMED(FieldClass_InitCharaCommands, "FieldClass::InitCharaCommands(int*)") {
  int32_t* list = field_of(guest_pointer(ctx, 0))->chara_commands[chara_of(guest_pointer(ctx, 1))->slot & 63];
  std::fill(list, list + kCharaCommandSlots, 0);
}

// The attribute row of the chip on a cell; chip 0's row for a cell off the
// map, on an invalid layer or a layer without cells.
GUEST_NAMED(FieldClass_GetChipAttributeInfoOfPosition, "FieldClass::GetChipAttributeInfoOfPosition(int, int, int)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t field = guest_pointer(ctx, 0);
  const int32_t chip =
      field_map::chip_of_cell(field_of(field), guest_int(ctx, 1), guest_int(ctx, 2), guest_int(ctx, 3));
  // The chip value carries the attribute slot above its low byte and the chip number in it: 0x0203
  // asks for slot 2, chip 3.
  call_args(frame, ctx, FieldClass_GetChipAttributeInfo_slot,
            {field, static_cast<uint32_t>(chip >> 8), static_cast<uint32_t>(chip & 0xff)});
}

GUEST_NAMED(FieldClass_IsCharaFrequencyHighest, "FieldClass::IsCharaFrequencyHighest(int*)") {
  // Frequency codes count from 0, so with 7 frequencies the highest is 6.
  const int32_t highest = arm::sub(int32_t{system_byte(guest_pointer(ctx, 0), kFrequencyCount)}, 1);
  guest_return_bool(ctx, chara_of(guest_pointer(ctx, 1))->frequency_code == highest);
}

GUEST_NAMED(FieldClass_GetCharaPassFlags, "FieldClass::GetCharaPassFlags(int*, int)") {
  GuestFrame frame(ctx, kPlace, 16);
  const FieldChara* c = chara_of(guest_pointer(ctx, 1));
  call_args(frame, ctx, FieldClass_GetPassFlags,
            {guest_pointer(ctx, 0), guest_pointer(ctx, 1), static_cast<uint32_t>(c->layer),
             static_cast<uint32_t>(c->cell_x), static_cast<uint32_t>(c->cell_y), guest_uint(ctx, 2)});
}

// The given mask, else the held direction key's bit (up, down, left, right
// in that order).
GUEST_NAMED(FieldClass_GetControlDirMask, "FieldClass::GetControlDirMask(int)") {
  GuestFrame frame(ctx, kPlace, 16);
  guest_return_word(ctx, control_dir_mask(frame, ctx, guest_uint(ctx, 1)));
}

GUEST_NAMED(FieldClass_DirToPassFlag, "FieldClass::DirToPassFlag(int)") {
  // The shift uses only the low five bits, as an ARM register shift does, which also keeps it
  // defined in C++. Direction 3 gives 8.
  guest_return_word(ctx, 1u << (guest_uint(ctx, 1) & 31));
}
GUEST_NAMED(FieldClass_DirToBit, "FieldClass::DirToBit(int)") {
  guest_return_word(ctx, 1u << (guest_uint(ctx, 1) & 31));
}
GUEST_NAMED(FieldClass_DirToBlockFlag, "FieldClass::DirToBlockFlag(int)") {
  // The block bit sits four above the pass bit of the same direction. Flags 0x19 therefore offer
  // directions 0 and 3, with 0 blocked.
  guest_return_word(ctx, 16u << (guest_uint(ctx, 1) & 31));
}

GUEST_NAMED(FieldClass_GetCommandInfo, "FieldClass::GetCommandInfo(int)") {
  guest_return_word(ctx, find_command(guest_int(ctx, 1)).info);
}

GUEST_NAMED(FieldClass_CommandToActionType, "FieldClass::CommandToActionType(int*, int)") {
  guest_return_int(ctx, command_action_type(guest_int(ctx, 2)));
}

GUEST_NAMED(FieldClass_IsActionCommand, "FieldClass::IsActionCommand(int*, int)") {
  // Type 0 means the command has no action to play, as with the flag commands, so a list can go
  // straight on to its next command.
  guest_return_bool(ctx, command_action_type(guest_int(ctx, 2)) != 0);
}

GUEST_NAMED(FieldClass_CommandToActionParam, "FieldClass::CommandToActionParam(int*, int)") {
  guest_return_int(ctx, command_param(guest_int(ctx, 2)));
}

GUEST_NAMED(FieldClass_CommandToFlags, "FieldClass::CommandToFlags(int, int)") {
  guest_return_word(ctx, command_flags(guest_uint(ctx, 1), guest_int(ctx, 2)));
}

// Returns what the flags would become and leaves the chara unchanged; storing them is up to the
// caller.
GUEST_NAMED(FieldClass_GetCharaCommandFlags, "FieldClass::GetCharaCommandFlags(int*, int)") {
  guest_return_word(ctx, command_flags(chara_of(guest_pointer(ctx, 1))->flags, guest_int(ctx, 2)));
}

GUEST_NAMED(FieldClass_GetCharaCommandMoveDir, "FieldClass::GetCharaCommandMoveDir(int*, int)") {
  GuestFrame frame(ctx, kPlace, 16);
  // Relative commands are resolved here from the direction of movement, and in
  // GetCharaCommandFaceDir from the facing. The two can differ, so the queries are not
  // interchangeable.
  chara_command_dir(frame, ctx, chara_of(guest_pointer(ctx, 1))->move_dir);
}

GUEST_NAMED(FieldClass_GetCharaCommandFaceDir, "FieldClass::GetCharaCommandFaceDir(int*, int)") {
  GuestFrame frame(ctx, kPlace, 16);
  chara_command_dir(frame, ctx, chara_of(guest_pointer(ctx, 1))->face_dir);
}

// The turn command toward the command's direction (a value outside 0-7
// keeps the facing).
GUEST_NAMED(FieldClass_CommandToTurnCommand, "FieldClass::CommandToTurnCommand(int*, int)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 1);
  // The chara pointer was moved to x19 first because this call overwrites x1, and the fallback
  // below still needs the chara.
  const int32_t d = static_cast<int32_t>(chara_command_dir(frame, ctx, chara_of(ctx->x[19])->move_dir));
  const int32_t face = chara_dir_valid(d) ? chara_dir_entry(d) : chara_of(ctx->x[19])->face_dir;
  // Turn commands 16-19 stand for facings 0-3, so a command leading right, facing 3, becomes 19.
  guest_return_int(ctx, 16 + face);
}

GUEST_NAMED(FieldClass_GetCharaCommandFrequency, "FieldClass::GetCharaCommandFrequency(int*, int)") {
  GuestFrame frame(ctx, kPlace, 16);
  const FieldChara* c = chara_of(guest_pointer(ctx, 1));
  call_args(frame, ctx, FieldClass_CommandToFrequency,
            {guest_pointer(ctx, 0), static_cast<uint32_t>(c->frequency_code),
             static_cast<uint32_t>(c->default_frequency_code), guest_uint(ctx, 2)});
}

GUEST_NAMED(FieldClass_GetCharaCommandSpeed, "FieldClass::GetCharaCommandSpeed(int*, int)") {
  GuestFrame frame(ctx, kPlace, 16);
  const FieldChara* c = chara_of(guest_pointer(ctx, 1));
  call_args(frame, ctx, FieldClass_CommandToSpeed,
            {guest_pointer(ctx, 0), static_cast<uint32_t>(c->speed_code), static_cast<uint32_t>(c->default_speed_code),
             guest_uint(ctx, 2)});
}

GUEST_NAMED(FieldClass_GetCharaCommandAlpha, "FieldClass::GetCharaCommandAlpha(int*, int)") {
  GuestFrame frame(ctx, kPlace, 16);
  const FieldChara* c = chara_of(guest_pointer(ctx, 1));
  // Alpha has no default to pass, so the command code goes in as the third argument here, while
  // the frequency and speed queries pass it as the fourth.
  call_args(frame, ctx, FieldClass_CommandToAlpha,
            {guest_pointer(ctx, 0), static_cast<uint32_t>(c->alpha_level), guest_uint(ctx, 2)});
}

GUEST_NAMED(FieldClass_CommandToTurnCount, "FieldClass::CommandToTurnCount(int)") {
  guest_return_int(ctx, turn_count(guest_int(ctx, 1)));
}

GUEST_NAMED(FieldClass_IsCharaActionSet, "FieldClass::IsCharaActionSet(int*)") {
  guest_return_bool(ctx, chara_of(guest_pointer(ctx, 1))->action_type != 0);
}

GUEST_NAMED(FieldClass_GetCharaActionLength, "FieldClass::GetCharaActionLength(int*)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t field = guest_pointer(ctx, 0);
  const FieldChara* c = chara_of(guest_pointer(ctx, 1));
  switch (static_cast<uint32_t>(c->action_type)) {
    // Walks, jumps and height changes last as long as the speed code says. The callee's result
    // stays in x0 as the return value.
    case 2:
    case 4:
    case 7:
    case 8:
      call_args(frame, ctx, FieldClass_CalcCharaAnimeSpeed, {field, static_cast<uint32_t>(c->speed_code)});
      return;
    // The waits take their length from the frequency instead, and the speed has no effect on them.
    case 3:
    case 5:
    case 6:
      return guest_return_int(ctx, system_byte(field, kWaitFrames + c->frequency_code));
    // No action, a turn (type 1) and unknown types take 0 frames.
    default:
      return guest_return_int(ctx, 0);
  }
}

GUEST_NAMED(FieldClass_ActionTypeToAnimeKind, "FieldClass::ActionTypeToAnimeKind(int)") {
  guest_return_int(ctx, action_anime_kind(guest_int(ctx, 1)));
}

GUEST_NAMED(FieldClass_GetImageKindAnimeBase, "FieldClass::GetImageKindAnimeBase(int, int)") {
  // A row holds the bases from byte 2 on and the offsets from byte 7 on, so a second argument of 1
  // reads byte 3 here and byte 8 in GetImageKindAnimeOffset.
  guest_return_int(ctx, image_kind_byte(guest_int(ctx, 1), arm::add(guest_int(ctx, 2), 2)));
}

GUEST_NAMED(FieldClass_GetImageKindAnimeOffset, "FieldClass::GetImageKindAnimeOffset(int, int)") {
  guest_return_int(ctx, image_kind_byte(guest_int(ctx, 1), arm::add(guest_int(ctx, 2), 7)));
}

GUEST_NAMED(FieldClass_GetCharaAnimeBase, "FieldClass::GetCharaAnimeBase(int*)") {
  const FieldChara* c = chara_of(guest_pointer(ctx, 1));
  // Base and offset come from the same choice for the current facing. SetCharaAnimeID adds such a
  // pair, so both should be asked for before the facing or the action changes.
  guest_return_int(ctx, anime_choice(*c, c->face_dir).base);
}

GUEST_NAMED(FieldClass_GetCharaAnimeOffset, "FieldClass::GetCharaAnimeOffset(int*)") {
  const FieldChara* c = chara_of(guest_pointer(ctx, 1));
  guest_return_int(ctx, anime_choice(*c, c->face_dir).offset);
}

// The animation base + offset on the chara's control when it changes; the
// playback position is kept with CHARA_FLAG_KEEP_FRAME.
GUEST_NAMED(FieldClass_SetCharaAnimeID, "FieldClass::SetCharaAnimeID(int*, int, int)") {
  GuestFrame frame(ctx, kPlace, 80, GuestSaves{}.x(19, 20, 21, 22, 23));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  ctx->x[21] = guest_uint(ctx, 2);  // base
  FieldChara* c = chara_of(ctx->x[20]);
  // With the animation fixed, neither the control nor the stored base and id change.
  if ((c->flags & kCharaFlagFixedAnime) != 0) return;
  const int32_t id = arm::add(guest_int(ctx, 2), guest_int(ctx, 3));
  ctx->x[22] = static_cast<uint32_t>(id);
  // Setting the same id again leaves the control alone, so an animation that is already playing is
  // not started over. Only the sum is compared: going from 8 + 1 to 6 + 3 keeps id 9 playing, yet
  // anime_base still becomes 6 below.
  if (id != c->anime_id) {
    ctx->x[23] = guest_addr(&field_of(ctx->x[19])->chara_anime[c->slot & 63]);
    // The time is saved before the animation is switched, so that the keep-frame flag can put it
    // back afterwards.
    guest_write<float>(frame.local(0), guest_ptr<KelAnmCtrl>(ctx->x[23])->time);
    call_args(frame, ctx, KelAnmCtrl_SetAnimeID, {ctx->x[23], ctx->x[22]});
    c = chara_of(ctx->x[20]);
    KelAnmCtrl* k = guest_ptr<KelAnmCtrl>(ctx->x[23]);
    // The speed byte is in sixteenths: 16 plays at 1.0 and 24 at 1.5. Speed and time are written
    // after the switch so that it cannot overwrite them.
    k->speed = static_cast<float>(system_byte(ctx->x[19], kAnimeSpeeds + c->anime_speed_code)) / 16.0f;
    if ((c->flags & kCharaFlagKeepFrame) != 0) k->time = guest_read<float>(frame.local(0));
  }
  c->anime_base = static_cast<int32_t>(ctx->x[21]);
  c->anime_id = static_cast<int32_t>(ctx->x[22]);
}

GUEST_NAMED(FieldClass_GetDirOfPosition, "FieldClass::GetDirOfPosition(int, int, int, int)") {
  // The difference is the second position minus the first, so the direction points from the first
  // to the second: (1, 1) to (6, 3) gives 5 and 2.
  guest_return_int(
      ctx, dir_toward(arm::sub(guest_int(ctx, 3), guest_int(ctx, 1)), arm::sub(guest_int(ctx, 4), guest_int(ctx, 2))));
}

// One of three facings by a draw of 3, leaving out the given one.
GUEST_NAMED(FieldClass_GetRandomDir, "FieldClass::GetRandomDir(int)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_uint(ctx, 1);
  int32_t r = static_cast<int32_t>(call_args(frame, ctx, GameClass_Rand, {game_address(), 3}));
  const int32_t v = static_cast<int32_t>(ctx->x[19]);
  if (r == 0) return guest_return_int(ctx, 0);
  r -= v != 0 ? 1 : 0;
  if (r == 0) return guest_return_int(ctx, 1);
  guest_return_int(ctx, r == (v != 1 ? 1 : 0) ? 2 : 0);
}

GUEST_NAMED(FieldClass_IsLessThan, "FieldClass::IsLessThan(int, int)") {
  guest_return_bool(ctx, guest_int(ctx, 1) < guest_int(ctx, 2));
}

GUEST_NAMED(FieldClass_IsNotZero, "FieldClass::IsNotZero(int)") { guest_return_bool(ctx, guest_int(ctx, 1) != 0); }

// x0 the field, x1 the chara, w2 type, w3 layer, w4 x, w5 y, w6 z, w7 d;
// the command cursor on the stack.
GUEST_NAMED(FieldClass_GetAfterPositionOfAction,
            "FieldClass::GetAfterPositionOfAction(int*, int, int, int, int, int, int, int)") {
  const uint32_t cursor = guest_read<uint32_t>(ctx->sp);
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t field = guest_pointer(ctx, 0);
  const uint32_t layer = guest_uint(ctx, 3), x = guest_uint(ctx, 4), y = guest_uint(ctx, 5);
  switch (guest_int(ctx, 2)) {
    case 4:
      // The cursor goes on the stack because x0-x7 already carry the first eight arguments. The
      // height and turn count are part of the result only on this path.
      engine::call_args_stack(frame, ctx, FieldClass_GetAfterPositionOfJump,
                              {field, guest_pointer(ctx, 1), 4, layer, x, y, guest_uint(ctx, 6), guest_uint(ctx, 7)},
                              {cursor});
      return;
    case 2:
      call_args(frame, ctx, FieldClass_GetAfterPositionOfWalk, {field, layer, x, y, guest_uint(ctx, 7)});
      return;
    // Other actions do not move the chara, so the given cell and layer are packed as they are.
    default:
      call_args(frame, ctx, FieldClass_CompressPosition, {field, layer, x, y});
      return;
  }
}

GUEST_NAMED(FieldClass_ClearViewMode, "FieldClass::ClearViewMode()") {
  FieldClass* f = field_of(guest_pointer(ctx, 0));
  // The requested mode is cleared along with the current one, so no earlier request is left
  // behind.
  f->view_mode = 0;
  f->requested_view_mode = 0;
}

GUEST_NAMED(FieldClass_ClearChipAttributeHeaders, "FieldClass::ClearChipAttributeHeaders()") {
  FieldClass* f = field_of(guest_pointer(ctx, 0));
  // The headers are reset in place; nothing they refer to is released here.
  for (FieldChipAttributeHeader& h : f->chip_attr_headers) h = {};
}

GUEST_NAMED(FieldClass_GetChipImageCount, "FieldClass::GetChipImageCount()") {
  const FieldClass* f = field_of(guest_pointer(ctx, 0));
  int32_t n = 0;
  // An image of -1 marks an unused entry, and 0 is a real image. Used entries need not be
  // adjacent: images 5, -1, 0 count as 2, so the count is not the index of a free entry.
  for (const FieldChipImage& i : f->chip_images) n += i.image != -1 ? 1 : 0;
  guest_return_int(ctx, n);
}

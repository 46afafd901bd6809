// Chara commands as the command table gives them: a command's direction,
// frequency, speed and alpha, the action it starts with its length and
// animation, and the frames a step takes for a speed code.
#include <algorithm>

#include "game/core/state/keys.guest.h"
#include "game/core/top/app.h"
#include "game/engine/resource/resource_calls.h"
#include "game/engine/scene/anm_ctrl.guest.h"
#include "game/field/field_chara.h"
#include "game/field/field_chara_command.guest.h"
#include "game/field/field_pending.guest.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"
#include "runtime/guest_hooks.h"

using engine::call_args;
using engine::call_args_stack;

namespace {

FieldClass* field_of(uint64_t f) { return guest_ptr<FieldClass>(f); }
FieldChara* chara_of(uint64_t c) { return guest_ptr<FieldChara>(c); }
// Reads a system byte as unsigned, so entries run 0 to 255 and a caller that widens them to
// int32_t gets no negative value. The offset is not checked.
uint8_t system_byte(uint64_t field, int64_t n) {
  return guest_read<uint8_t>(field_of(field)->system_data + static_cast<uint64_t>(n));
}

// Command table positions with their own meaning.
constexpr int32_t kFirstJumpEntry = 46, kLastJumpEntry = 50;
// These ranges are inclusive and count positions in the table, which need not match the command
// codes stored there.
constexpr int32_t kFirstFlagEntry = 52, kLastFlagEntry = 65;
// Compared with the command code itself in SetCharaAction, not with a table position.
constexpr int32_t kFlatJumpCode = 50;

// System bytes.
constexpr int64_t kLowestSpeed = 50, kSpeedCount = 51, kSpeedBound = 52, kSpeedFrames = 55;
// The two counts are exclusive ends: step_code takes count - 1 as the highest code, while the
// alpha bounds below are both inclusive.
constexpr int64_t kLowestFrequency = 63, kFrequencyCount = 64, kWaitFrames = 66;
constexpr int64_t kAnimeSpeeds = 74;
constexpr int64_t kLowestAlpha = 87, kHighestAlpha = 88;
constexpr int64_t kJumpHeight = 90;
// Start of the table for speed codes with bit 7 set, indexed by the low four bits of the code.
constexpr int64_t kFixedSpeeds = 286;

// The first entry of the command table with the code: its position, or -1
// when the code is absent (its info word is then 0).
struct Command {
  int32_t position;
  uint32_t info;
};
// A linear search, so with duplicate codes the lower position wins. The info word packs, from bit
// 0: type (4 bits), direction code (8), parameter (4), frequency, speed and alpha operations (4
// each), the clear bit (1) and the flag mask index (3).
Command find_command(int32_t code) {
  const auto* table = guest_ptr<CharaCommandEntry>(field_role(FieldRole::kCharaCommandTable));
  for (int32_t k = 0; k < kCharaCommands; ++k)
    if (table[k].code == code) return {k, table[k].info};
  // With an info word of 0 an absent code still acts: direction code 0, type 0, and operation 0,
  // which raises frequency, speed and alpha by one step.
  return {-1, 0};
}

// The shift binds tighter than the mask, so the mask is given for the field once moved down to bit
// 0.
uint32_t info_field(uint32_t info, unsigned shift, uint32_t mask) { return info >> shift & mask; }

// The index counts elements of T and is scaled to bytes here. It is not checked, so callers must
// keep it within the table.
template <typename T>
T role_entry(FieldRole role, int64_t i) {
  return guest_read<T>(field_role(role) + static_cast<uint64_t>(i * static_cast<int64_t>(sizeof(T))));
}

// The frequency and speed rule: operation 0 one step up, 1-4 through the
// operation table, 5-15 unchanged.
int32_t step_code(uint32_t op, int32_t cur, int32_t dflt, int32_t lowest, int32_t count) {
  if (op > 4) return cur;
  // Only the upper end is held here: with a count of 7, code 3 becomes 4 and code 6 stays 6.
  if (op == 0) return std::min(arm::add(cur, 1), arm::sub(count, 1));
  // Operations 1-4 become table indexes 0-3; the byte found there, not the operation number,
  // decides the change.
  switch (role_entry<uint8_t>(FieldRole::kCharaOperationTable, op - 1)) {
    case kOpLower:
      return std::max(arm::sub(cur, 1), lowest);
    case kOpDefault:
      // The default is returned as it stands, without being held to the lowest or highest code.
      return dflt;
    case kOpHighest:
      return arm::sub(count, 1);
    case kOpLowest:
      return lowest;
    default:
      return cur;
  }
}

// Facing 0-3 from a cell toward another; ties go vertical.
int32_t dir_toward(int32_t dx, int32_t dy) {
  // Standing on the same cell has both differences 0 and lands here, giving 1.
  if (dx == 0) return dy >= 0 ? 1 : 0;
  if (dy == 0) return dx >= 0 ? 3 : 2;
  // Widened to 64 bits first, because the absolute value of the smallest int32_t does not fit in
  // 32 bits.
  const int64_t ax = std::abs(int64_t{dx}), ay = std::abs(int64_t{dy});
  if (ax > ay) return dx >= 0 ? 3 : 2;
  return dy >= 0 ? 1 : 0;
}

bool in_set(int32_t v, std::initializer_list<int32_t> set) { return std::find(set.begin(), set.end(), v) != set.end(); }

// Rows start nine bytes apart, but k may pass that stride: a facing of 3 makes anime_choice ask
// for k = 10, which in row 1 is byte 19. The check therefore bounds the whole position, not k, and
// gives 0 outside the table.
uint8_t image_kind_byte(int32_t row, int32_t k) {
  const int64_t at = int64_t{row} * 9 + k;
  if (at < 0 || at >= (kCharaImageKinds + 1) * 9) return 0;
  return role_entry<uint8_t>(FieldRole::kCharaImageKindTable, at);
}

// The animation base and offset of an action (by the animation kind of its
// type) for the facing.
struct AnimeChoice {
  // The animation number is the sum of the two; the base is also stored on the chara by itself.
  int32_t base, offset;
};
AnimeChoice anime_choice(const FieldChara& c, int32_t face) {
  const uint32_t type = static_cast<uint32_t>(c.action_type);
  // The unsigned compare sends negative types, like those from 16 up, to kind 0 and so to
  // animation 0.
  const int32_t kind = type < 16 ? role_entry<int32_t>(FieldRole::kCharaActionAnimeKind, type) : 0;
  // Rounds the animation type down to the start of its group of four, with groups starting at 1,
  // 5, 9 and so on: 6 gives 6 - (5 % 4) = 5. The max leaves 0 and negative values unchanged.
  const int32_t top = arm::sub(c.anime_type, arm::rem(std::max(arm::sub(c.anime_type, 1), 0), 4));
  switch (kind) {
    case 1:
      return {top, image_kind_byte(c.image_kind, face + 7)};
    case 2:
    case 3:
      // Kind 2 takes its base from column 4 and kind 3 from column 5; both add the offset for the
      // facing.
      return {image_kind_byte(c.image_kind, kind + 2), image_kind_byte(c.image_kind, face + 7)};
    case 4:
      return {image_kind_byte(c.image_kind, 6), c.action_param};
    case 5:
      return {c.anime_type2, 0};
    default:
      return {0, 0};
  }
}

}  // namespace

// The direction value of a command: its direction code as it stands, or
// for codes 8-18 the computation the direction-code table gives.
GUEST_NAMED(FieldClass_CommandToMoveDir, "FieldClass::CommandToMoveDir(int, int, int, int)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  // x19 and x20 are callee-saved in the AArch64 calling convention, so the field and the direction
  // held there last across the random draw below.
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_uint(ctx, 1);
  const int32_t current = static_cast<int32_t>(ctx->x[20]);
  const int32_t x = guest_int(ctx, 2), y = guest_int(ctx, 3);
  const uint32_t code = info_field(find_command(guest_int(ctx, 4)).info, 4, 0xff);
  // Codes outside 8-18 are the answer themselves, so an absent command gives direction 0.
  if (code < 8 || code > 18) return guest_return_int(ctx, static_cast<int32_t>(code));
  const int32_t f = chara_dir_entry(current);
  // The turn table holds two entries per facing, one for each way: facing 3 with way 1 reads entry
  // 7.
  const auto turned = [&](int64_t way) {
    return role_entry<int32_t>(FieldRole::kCharaTurnTable, int64_t{f} * 2 + way);
  };
  // A lambda, so the player is read only for the two codes that need it. The difference is player
  // minus given cell: player x 5 and x 2 give 3, facing 3.
  const auto toward = [&] {
    const FieldChara* player = chara_of(field_of(ctx->x[19])->player_chara);
    return dir_toward(arm::sub(player->cell_x, x), arm::sub(player->cell_y, y));
  };
  // Stays as the result for a table byte with no case below, which keeps the unmapped value: 6
  // remains 6, where kDirSame would map it to its facing.
  int32_t dir = current;
  switch (role_entry<uint8_t>(FieldRole::kCharaDirCodeTable, code - 8)) {
    case kDirSame:
      dir = f;
      break;
    case kDirReverse:
      // Facings are paired 0 with 1 and 2 with 3, so flipping the low bit reverses them.
      dir = f ^ 1;
      break;
    case kDirTurnOne:
      dir = turned(0);
      break;
    case kDirTurnOther:
      dir = turned(1);
      break;
    case kDirTurnEither: {
      const int32_t r = static_cast<int32_t>(call_args(frame, ctx, GameClass_Rand, {game_address(), 2}));
      dir = turned(r & 1);
      break;
    }
    // Walks the candidates 0, 1, 2 and counts r down at those the current direction allows; the
    // one where r reaches 0 is taken. From direction 0 a draw of 1 passes over candidate 1 and
    // ends at 2. If r is left over, as with a draw of 2 from direction 1, the result is 0.
    case kDirRandomThree: {
      int32_t r = static_cast<int32_t>(call_args(frame, ctx, GameClass_Rand, {game_address(), 3}));
      // The unmapped direction, not the facing f, since the sets below also list the values 4-7.
      const int32_t cur = static_cast<int32_t>(ctx->x[20]);
      if (r == 0) {
        dir = 0;
        break;
      }
      r -= in_set(cur, {1, 2, 3, 5, 7}) ? 1 : 0;
      if (r == 0) {
        dir = 1;
        break;
      }
      r -= in_set(cur, {0, 2, 3, 4, 6}) ? 1 : 0;
      dir = r == 0 ? 2 : 0;
      break;
    }
    case kDirToward:
      dir = toward();
      break;
    case kDirAway:
      // On the player's own cell toward() gives 1, so this gives 0.
      dir = toward() ^ 1;
      break;
    default:
      break;
  }
  guest_return_int(ctx, dir);
}

GUEST_NAMED(FieldClass_CommandToFrequency, "FieldClass::CommandToFrequency(int, int, int)") {
  const uint64_t field = guest_pointer(ctx, 0);
  const uint32_t op = info_field(find_command(guest_int(ctx, 3)).info, 16, 0xf);
  guest_return_int(ctx, step_code(op, guest_int(ctx, 1), guest_int(ctx, 2), system_byte(field, kLowestFrequency),
                                  system_byte(field, kFrequencyCount)));
}

GUEST_NAMED(FieldClass_CommandToSpeed, "FieldClass::CommandToSpeed(int, int, int)") {
  const uint64_t field = guest_pointer(ctx, 0);
  const uint32_t op = info_field(find_command(guest_int(ctx, 3)).info, 20, 0xf);
  guest_return_int(ctx, step_code(op, guest_int(ctx, 1), guest_int(ctx, 2), system_byte(field, kLowestSpeed),
                                  system_byte(field, kSpeedCount)));
}

// Operation 0 one level up, 1 one down, 2 the lowest, 3 the highest, 4-15
// unchanged.
GUEST_NAMED(FieldClass_CommandToAlpha, "FieldClass::CommandToAlpha(int, int)") {
  const uint64_t field = guest_pointer(ctx, 0);
  const int32_t cur = guest_int(ctx, 1);
  const uint32_t op = info_field(find_command(guest_int(ctx, 2)).info, 24, 0xf);
  const int32_t lowest = system_byte(field, kLowestAlpha), highest = system_byte(field, kHighestAlpha);
  switch (op) {
    case 0:
      // The highest level can itself be reached, unlike the counts used for frequency and speed.
      return guest_return_int(ctx, std::min(arm::add(cur, 1), highest));
    case 1:
      return guest_return_int(ctx, std::max(arm::sub(cur, 1), lowest));
    case 2:
      return guest_return_int(ctx, lowest);
    case 3:
      return guest_return_int(ctx, highest);
    default:
      return guest_return_int(ctx, cur);
  }
}

// Starts the command: its action with the direction, parameter, frequency,
// speed, alpha and flags it gives.
GUEST_NAMED(FieldClass_SetCharaCommand, "FieldClass::SetCharaCommand(int*, int, bool)") {
  GuestFrame frame(ctx, kPlace, 80, GuestSaves{}.x(19, 20, 21, 22, 23, 24));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  ctx->x[21] = guest_uint(ctx, 2);
  // The bool is taken from the low byte of the register alone.
  ctx->x[22] = guest_uint(ctx, 3) & 0xff;
  const uint32_t code = static_cast<uint32_t>(ctx->x[21]);
  const FieldChara* c = chara_of(ctx->x[20]);
  const uint64_t dir = call_args(frame, ctx, FieldClass_CommandToMoveDir,
                                 {ctx->x[19], static_cast<uint32_t>(c->face_dir), static_cast<uint32_t>(c->cell_x),
                                  static_cast<uint32_t>(c->cell_y), code});
  ctx->x[23] = dir & 0xffffffff;
  // The chara is fetched again from its guest address after a call. All the new values are worked
  // out before SetCharaAction, which overwrites the fields they are computed from.
  c = chara_of(ctx->x[20]);
  ctx->x[24] = call_args(frame, ctx, FieldClass_CommandToFrequency,
                         {ctx->x[19], static_cast<uint32_t>(c->frequency_code),
                          static_cast<uint32_t>(c->default_frequency_code), code}) &
               0xffffffff;
  c = chara_of(ctx->x[20]);
  const uint32_t alpha = static_cast<uint32_t>(
      call_args(frame, ctx, FieldClass_CommandToAlpha, {ctx->x[19], static_cast<uint32_t>(c->alpha_level), code}));
  // Kept in the frame, because the speed call still comes before alpha is passed on.
  guest_write<uint32_t>(frame.local(0), alpha);
  c = chara_of(ctx->x[20]);
  int32_t source = c->speed_code;
  // Without the keep argument the special codes -1 and -2 give way to the base speed code before
  // the operation is applied. A plain step from -1 with base code 2 thus ends at 2; with the
  // argument set it stays -1.
  if (ctx->x[22] == 0 && (source == -1 || source == -2)) source = c->base_speed_code;
  const uint32_t speed = static_cast<uint32_t>(
      call_args(frame, ctx, FieldClass_CommandToSpeed,
                {ctx->x[19], static_cast<uint32_t>(source),
                 static_cast<uint32_t>(chara_of(ctx->x[20])->default_speed_code), static_cast<uint32_t>(ctx->x[21])}));
  // Looked up once more because the position, which the calls above do not return, decides the
  // parameter and the flags.
  const Command cmd = find_command(static_cast<int32_t>(ctx->x[21]));
  const uint32_t type = info_field(cmd.info, 0, 0xf);
  const bool jump_entry = cmd.position >= kFirstJumpEntry && cmd.position <= kLastJumpEntry;
  const uint32_t param = jump_entry ? info_field(cmd.info, 12, 0xf) : 0;
  uint32_t flags = chara_of(ctx->x[20])->flags;
  if (cmd.position < 0) {
    flags |= role_entry<uint32_t>(FieldRole::kCharaCommandFlagTable, 0);
  } else if (cmd.position >= kFirstFlagEntry && cmd.position <= kLastFlagEntry) {
    // The top three bits of the info word pick one of eight masks; bit 28 then says whether its
    // bits are cleared or set. Mask 8 set on 0x0C00 gives 0x0C08.
    const uint32_t mask = role_entry<uint32_t>(FieldRole::kCharaCommandFlagTable, info_field(cmd.info, 29, 7));
    flags = info_field(cmd.info, 28, 1) != 0 ? flags & ~mask : flags | mask;
  }
  // Eight arguments fill x0-x7, so the flags and the code go on the stack, where SetCharaAction
  // reads them at sp and sp + 8.
  call_args_stack(
      frame, ctx, FieldClass_SetCharaAction,
      {ctx->x[19], ctx->x[20], type, ctx->x[23], param, ctx->x[24], speed, guest_read<uint32_t>(frame.local(0))},
      {flags, static_cast<uint32_t>(ctx->x[21])});
}

// x0 the field, x1 the chara, w2 type, w3 dir, w4 param, w5 frequency,
// w6 speed, w7 alpha; on the stack the flags and the command code.
GUEST_NAMED(FieldClass_SetCharaAction, "FieldClass::SetCharaAction(int*, int, int, int, int, int, int, int, int)") {
  // Read before the frame is built, while sp still points at the caller's stack arguments.
  const uint32_t flags = guest_read<uint32_t>(ctx->sp), code = guest_read<uint32_t>(ctx->sp + 8);
  GuestFrame frame(ctx, kPlace, 80, GuestSaves{}.x(19, 20, 21, 22));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  ctx->x[21] = guest_uint(ctx, 3);  // the direction
  ctx->x[22] = code;
  FieldChara* c = chara_of(ctx->x[20]);
  c->speed_code = guest_int(ctx, 6);
  c->action_frame = 0;
  c->flags = flags;
  // Must come before action_type is overwritten two lines below.
  c->prev_action_type = c->action_type;
  c->action_param = guest_int(ctx, 4);
  c->action_type = guest_int(ctx, 2);
  c->frequency_code = guest_int(ctx, 5);
  // Remains 0 for types that the switch further down gives no length, such as type 1.
  c->action_length = 0;
  c->alpha_level = guest_int(ctx, 7);
  const uint64_t at = call_args(frame, ctx, FieldClass_CompressPosition_turns,
                                {ctx->x[19], static_cast<uint32_t>(c->layer), static_cast<uint32_t>(c->cell_x),
                                 static_cast<uint32_t>(c->cell_y), static_cast<uint32_t>(arm::div(c->pixel_z, 32)), 0});
  c = chara_of(ctx->x[20]);
  c->position = static_cast<int32_t>(at);
  if (c->action_type == 4) {
    c->jump_height = static_cast<int32_t>(ctx->x[22]) == kFlatJumpCode ? 0 : system_byte(ctx->x[19], kJumpHeight);
    // The target while MoveDir still holds the previous direction.
    const uint32_t t =
        static_cast<uint32_t>(call_args(frame, ctx, FieldClass_GetAfterPosition, {ctx->x[19], ctx->x[20]}));
    c = chara_of(ctx->x[20]);
    const uint32_t p = static_cast<uint32_t>(c->position);
    // The packed position has x in bits 0-7, y in 8-15, z in 16-19 and the turns in 24-27. Both
    // sides are made signed before subtracting, so a jump from x 3 to x 2 gives -1.
    c->jump_dx = static_cast<int32_t>(t & 0xff) - static_cast<int32_t>(p & 0xff);
    c->jump_dy = static_cast<int32_t>(t >> 8 & 0xff) - static_cast<int32_t>(p >> 8 & 0xff);
    c->jump_dz = static_cast<int32_t>(t >> 16 & 0xf) - static_cast<int32_t>(p >> 16 & 0xf);
    // The turns are stored with 8 added, so a stored 9 means 1 and a stored 7 means -1.
    c->jump_turns = static_cast<int32_t>(t >> 24 & 0xf) - 8;
  }
  const int32_t dir = static_cast<int32_t>(ctx->x[21]);
  c->move_dir = dir;
  c->mapped_dir = chara_dir_entry(dir);
  // With a fixed direction the chara moves one way and goes on facing another; the animation below
  // follows the facing.
  if ((c->flags & kCharaFlagFixedDir) == 0) c->face_dir = c->mapped_dir;
  c->shown_dir = c->face_dir;
  switch (c->action_type) {
    case 0:
      // Type 0 ends here with length 0 and its animation untouched, though the codes, flags,
      // position and direction above are already stored.
      return;
    case 2:
    case 4:
    case 7:
    case 8: {
      const uint64_t n =
          call_args(frame, ctx, FieldClass_CalcCharaAnimeSpeed, {ctx->x[19], static_cast<uint32_t>(c->speed_code)});
      c = chara_of(ctx->x[20]);
      c->action_length = static_cast<int32_t>(n);
      break;
    }
    case 3:
    case 5:
    case 6:
      // Uses the frequency code stored above, so a changed frequency already counts for this wait.
      c->action_length = system_byte(ctx->x[19], kWaitFrames + c->frequency_code);
      break;
    default:
      break;
  }
  if ((c->flags & kCharaFlagFixedAnime) != 0) return;
  const AnimeChoice a = anime_choice(*c, c->face_dir);
  const int32_t id = arm::add(a.base, a.offset);
  if (id != c->anime_id) {
    // The control is chosen by the chara's slot.
    const uint64_t control = guest_addr(&field_of(ctx->x[19])->chara_anime[c->slot]);
    // Read before SetAnimeID, which rewinds the control, so that the keep-frame flag can put the
    // time back afterwards.
    const float time = guest_ptr<KelAnmCtrl>(control)->time;
    guest_write<int32_t>(frame.local(0), a.base);
    guest_write<int32_t>(frame.local(4), id);
    guest_write<float>(frame.local(8), time);
    guest_write<uint64_t>(frame.local(16), control);
    call_args(frame, ctx, KelAnmCtrl_SetAnimeID, {control, static_cast<uint32_t>(id)});
    c = chara_of(ctx->x[20]);
    KelAnmCtrl* k = guest_ptr<KelAnmCtrl>(guest_read<uint64_t>(frame.local(16)));
    // The byte counts sixteenths, so 16 is a speed of 1.0.
    k->speed = static_cast<float>(system_byte(ctx->x[19], kAnimeSpeeds + c->anime_speed_code)) / 16.0f;
    if ((c->flags & kCharaFlagKeepFrame) != 0) k->time = guest_read<float>(frame.local(8));
    c->anime_base = guest_read<int32_t>(frame.local(0));
    c->anime_id = guest_read<int32_t>(frame.local(4));
    return;
  }
  // The number is the same, so the control plays on undisturbed, but the same sum can come from
  // another base and is stored again.
  c->anime_base = a.base;
  c->anime_id = id;
}

// Frames a step takes: -1 the party walk frames, -2 half as many again (at
// least 1), codes with bit 7 the fixed speed table, the others the speed
// table clamped to its range. The game hook may answer first.
GUEST_FUNCTION(FieldClass_CalcCharaAnimeSpeed, 0x3ba3f0, "FieldClass::CalcCharaAnimeSpeed(int)") {
  HOOK_ENTRY(ctx, enh_hook_game, kOffset);
  const uint64_t field = guest_pointer(ctx, 0);
  const int32_t code = guest_int(ctx, 1);
  const int32_t walk = game_object()->player_anime_speed;
  // The two special codes must be tested before bit 7, because as negative numbers they have that
  // bit set as well.
  if (code == -1) return guest_return_int(ctx, walk);
  // A walk of 9 gives 27 / 2 = 13 frames, and a walk of 0 is raised to 1.
  if (code == -2) return guest_return_int(ctx, std::max(1, arm::div(arm::mul(3, walk), 2)));
  // Further negative codes also come here: -3 has low bits 13 and reads byte 299.
  if ((code & 0x80) != 0) return guest_return_int(ctx, system_byte(field, kFixedSpeeds + (code & 15)));
  // The bound is exclusive. Bits above bit 7 are not removed, so 0x105 counts as 261 and is held
  // to the last entry.
  const int32_t i = std::min(std::max(code & ~0x80, int32_t{system_byte(field, kLowestSpeed)}),
                             int32_t{system_byte(field, kSpeedBound)} - 1);
  guest_return_int(ctx, system_byte(field, kSpeedFrames + i));
}

// The suspend record in slot 15: a whole slot record, the field's resume
// block from byte 15,196 and a check byte over bytes 1..23,195. The check
// byte is written and, as the game does, not tested: the field part is
// trusted once the slot part has passed its own check.
#include <cstddef>

#include "game/core/save/save_io.h"
#include "game/core/save/save_record.guest.h"
#include "game/core/save/suspend_record.guest.h"
#include "game/field/field_save.guest.h"

using namespace engine;
using namespace save_io;

namespace {

constexpr int32_t kSize = static_cast<int32_t>(kSaveSuspendSize);

}  // namespace

GUEST_NAMED(GameClass_SaveSuspendData, "GameClass::SaveSuspendData()") {
  constexpr uint64_t kBuffer = 0;
  GuestFrame frame(ctx, kPlace, 64, GuestSaves{}.x(19, 20, 21));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = new_bytes(frame, ctx, frame.local(kBuffer), kSize);
  if (ctx->x[20] == 0) return guest_return_bool(ctx, false);
  call_memset(frame, ctx, ctx->x[20], 0, kSaveSuspendSize);
  note_save(game_of(ctx->x[19]));
  call_args(frame, ctx, GameClass_SetGameData, {ctx->x[19], ctx->x[20]});
  call_args(frame, ctx, FieldClass_SaveResumeData,
            {ctx->x[19] + offsetof(GameClass, field), ctx->x[20], kSaveRecordSize});
  guest_write<uint8_t>(ctx->x[20] + kSaveSuspendCheckByte,
                       save_suspend_check_byte(guest_ptr<const uint8_t>(ctx->x[20])));
  ctx->x[21] = write_range(frame, ctx, ctx->x[19], kSaveSuspendAt, ctx->x[20], kSize);
  free_bytes(frame, ctx, frame.local(kBuffer));
  guest_return_bool(ctx, ctx->x[21] != 0);
}

GUEST_NAMED(GameClass_LoadSuspendData, "GameClass::LoadSuspendData()") {
  constexpr uint64_t kBuffer = 0, kFile = 16;
  GuestFrame frame(ctx, kPlace, 64, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = read_new(frame, ctx, frame.local(kBuffer), frame.local(kFile), kSaveSuspendAt, kSize);
  if (ctx->x[20] == 0) return guest_return_bool(ctx, false);
  if ((call_args(frame, ctx, GameClass_GetGameData, {ctx->x[19], ctx->x[20]}) & 0xff) == 0)
    return guest_return_bool(ctx, false);
  call_args(frame, ctx, FieldClass_LoadResumeData,
            {ctx->x[19] + offsetof(GameClass, field), ctx->x[20], kSaveRecordSize});
  guest_return_bool(ctx, true);
}

// The party on the field: where a member stands in the current party set.
#include "game/core/state/party.guest.h"
#include "game/core/top/app.h"
#include "game/engine/resource/resource_calls.h"
#include "game/field/field_party.guest.h"
#include "runtime/guest_args.h"
#include "runtime/guest_frame.h"

using namespace engine;

namespace {
constexpr int32_t kPartySlots = 8;
}  // namespace

// The first slot 0-7 holding the member; -1 for none and for the empty id.
GUEST_NAMED(FieldClass_GetMemberPosition, "FieldClass::GetMemberPosition(int)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_uint(ctx, 1);
  if (static_cast<int32_t>(ctx->x[19]) == -1) return guest_return_int(ctx, -1);
  for (ctx->x[20] = 0; ctx->x[20] < kPartySlots; ++ctx->x[20]) {
    call_args(frame, ctx, GameClass_GetPartyMemberID, {game_address(), ctx->x[20]});
    if (guest_int(ctx, 0) == static_cast<int32_t>(ctx->x[19])) return guest_return_int(ctx, int32_t(ctx->x[20]));
  }
  guest_return_int(ctx, -1);
}

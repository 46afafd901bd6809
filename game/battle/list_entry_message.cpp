// The caption of a scrolling list's entry: a heap copy made under
// memory-list type 1, shared by the battle's command lists, the field and
// the menus.
#include "game/battle/list_entry_message.guest.h"
#include "game/core/top/app.guest.h"
#include "game/core/top/app.h"
#include "game/engine/platform/libc_calls.h"
#include "game/engine/resource/resource_calls.h"
#include "game/ui/menu_item.h"
#include "runtime/guest_frame.h"

namespace {

constexpr int32_t kMessageMemoryType = 1;

}  // namespace

GUEST_NAMED(JobsMenuListItem_SetMessage, "JobsMenuListControl::JobsMenuListItem::SetMessage(char const*)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  JobsMenuListItem* e = guest_ptr<JobsMenuListItem>(ctx->x[19]);
  if (e->message != 0) engine::call_game_free(frame, ctx, e->message);
  guest_ptr<JobsMenuListItem>(ctx->x[19])->message = 0;
  if (ctx->x[20] == 0) return;
  const uint64_t n = engine::call_strlen(frame, ctx, ctx->x[20]);
  engine::call_args(frame, ctx, App_setMemoryListType, {app_address(), kMessageMemoryType});
  const uint64_t copy = engine::call_game_malloc(frame, ctx, static_cast<int32_t>(n + 1));
  engine::call_args(frame, ctx, App_resetMemoryListType, {app_address()});
  engine::call_memcpy(frame, ctx, copy, ctx->x[20], n + 1);
  guest_ptr<JobsMenuListItem>(ctx->x[19])->message = copy;
}

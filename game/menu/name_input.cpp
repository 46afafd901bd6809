// The name-input screen's data: the name being edited, the text its reset
// button puts back, the member it names and its caption.
//
// The reset text and the caption reach it as frame-temporary texts, so it
// keeps copies of them in the menu's memory list 6, which the menu's end
// frees. The edited name holds 36 bytes, cut at a whole UTF-8 character.
#include <cstddef>

#include "game/core/data/utf8_fit.h"
#include "game/core/top/app.guest.h"
#include "game/core/top/app.h"
#include "game/engine/platform/memory_lists.guest.h"
#include "game/engine/resource/resource_calls.h"
#include "game/menu/menu_class.h"
#include "game/menu/name_input.guest.h"
#include "runtime/guest_frame.h"

using engine::call_args;

namespace {
constexpr int32_t kMenuMemoryList = 6;
}  // namespace

GUEST_NAMED(MenuClass_Set_NameInputData,
            "MenuClass::Set_NameInputData(char const*, char const*, int, int, char const*)") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20, 21));
  ctx->x[19] = guest_pointer(ctx, 0);
  MenuClass* m = guest_ptr<MenuClass>(ctx->x[19]);
  const uint64_t text = guest_pointer(ctx, 1);
  if (text != 0)
    utf8_copy_fit(guest_addr(m->name_input_text), text, static_cast<int32_t>(sizeof(m->name_input_text)));
  else
    m->name_input_text[0] = 0;
  m->name_input_member = guest_int(ctx, 3);
  m->name_input_param = guest_int(ctx, 4);
  ctx->x[20] = guest_pointer(ctx, 2);
  ctx->x[21] = guest_pointer(ctx, 5);
  call_args(frame, ctx, App_setMemoryListType, {app_address(), kMenuMemoryList});
  const uint64_t reset = ctx->x[20] != 0 ? call_args(frame, ctx, STRDUP_, {ctx->x[20]}) : 0;
  guest_ptr<MenuClass>(ctx->x[19])->name_input_reset = reset;
  const uint64_t caption = ctx->x[21] != 0 ? call_args(frame, ctx, STRDUP_, {ctx->x[21]}) : 0;
  guest_ptr<MenuClass>(ctx->x[19])->name_input_caption = caption;
  call_args(frame, ctx, App_resetMemoryListType, {app_address()});
}

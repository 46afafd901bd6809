// The field's story message lists, owned by the game object, their texts
// with the tags expanded, the message window's flag and mode words, and the
// name input's set-up.
//
// Safe forms (message numbers and member ids come from scripts): story
// entry n is read only when the installed list's game allocation holds it,
// else the text is empty; the name-input set-up does nothing for a member
// outside 0-23, and a default name is copied at most 47 bytes, cut at a
// whole UTF-8 character.
#include <cstddef>

#include "game/core/data/message_tables.guest.h"
#include "game/core/data/message_tables.h"
#include "game/core/data/message_tags.guest.h"
#include "game/core/data/utf8_fit.h"
#include "game/core/state/member_status.h"
#include "game/core/top/app.guest.h"
#include "game/core/top/app.h"
#include "game/engine/platform/memory_lists.guest.h"
#include "game/engine/resource/resource_calls.h"
#include "game/engine/scene/tracked_block.h"
#include "game/field/field_class.h"
#include "game/field/field_messages.guest.h"
#include "game/menu/name_input.guest.h"
#include "runtime/guest_frame.h"
#include "runtime/guest_hooks.h"

using namespace engine;

namespace {

constexpr uint64_t kFixedSpeakerName = 0x72d67;  // the speaker of every system message
constexpr int32_t kNameInputMemoryList = 6;

FieldClass* field_of(uint64_t f) { return guest_ptr<FieldClass>(f); }

// Entry n of a story list when the list's allocation holds it, else 0 (an
// empty text once expanded).
uint64_t story_entry(uint64_t list, int32_t n) {
  const uint64_t end = tracked_block_end(list);
  if (end == 0 || n < 0 || static_cast<uint64_t>(n) >= (end - list) / 8) return 0;
  return guest_read<uint64_t>(list + 8 * static_cast<uint64_t>(n));
}

uint64_t expand(GuestFrame& frame, GuestContext* ctx, uint64_t text) {
  return call_args(frame, ctx, GameClass_StrParseMessageOneLine, {game_address(), text});
}

}  // namespace

GUEST_NAMED(FieldClass_SetMessageList, "FieldClass::SetMessageList(char const**, char const**)") {
  FieldClass* f = guest_ptr<FieldClass>(guest_pointer(ctx, 0));
  f->message_texts = guest_pointer(ctx, 1);
  f->message_names = guest_pointer(ctx, 2);
}

GUEST_NAMED(FieldClass_GetMessageData, "FieldClass::GetMessageData(int)") {
  GuestFrame frame(ctx, kPlace, 16);
  expand(frame, ctx, story_entry(field_of(guest_pointer(ctx, 0))->message_texts, guest_int(ctx, 1)));
}

// Table non-zero: system message n; 0: story message n.
GUEST_NAMED(FieldClass_GetMessageData_table, "FieldClass::GetMessageData(int, int)") {
  GuestFrame frame(ctx, kPlace, 16);
  const int32_t n = guest_int(ctx, 2);
  if (guest_int(ctx, 1) != 0) {
    call_args(frame, ctx, GameClass_GetSystemMessage, {game_address(), static_cast<uint32_t>(n)});
    return;
  }
  expand(frame, ctx, story_entry(field_of(guest_pointer(ctx, 0))->message_texts, n));
}

// Table non-zero: a new copy of the fixed speaker name; 0: the speaker of
// story message n.
GUEST_NAMED(FieldClass_GetMessageNameData, "FieldClass::GetMessageNameData(int, int)") {
  GuestFrame frame(ctx, kPlace, 16);
  const int32_t n = guest_int(ctx, 2);
  if (guest_int(ctx, 1) != 0) {
    call_args(frame, ctx, STRDUP_, {guest_image_addr(kFixedSpeakerName)});
    return;
  }
  expand(frame, ctx, story_entry(field_of(guest_pointer(ctx, 0))->message_names, n));
}

GUEST_NAMED(FieldClass_SetMessageFlags, "FieldClass::SetMessageFlags(int, bool)") {
  FieldClass* f = field_of(guest_pointer(ctx, 0));
  const uint32_t mask = guest_uint(ctx, 1);
  f->message.flags = (guest_uint(ctx, 2) & 0xFF) != 0 ? (f->message.flags | mask) : (f->message.flags & ~mask);
}

GUEST_NAMED(FieldClass_SetMessageNextMode, "FieldClass::SetMessageNextMode(int)") {
  field_of(guest_pointer(ctx, 0))->message.requested_state = guest_int(ctx, 1);
}

GUEST_NAMED(FieldClass_IsMessageFlags, "FieldClass::IsMessageFlags(int)") {
  guest_return_bool(ctx, (field_of(guest_pointer(ctx, 0))->message.flags & guest_uint(ctx, 1)) != 0);
}

// The name input for member id `member`: its name back to its default, the
// name message expanded before and after that, the title message, all in
// the menu's memory list.
GUEST_FUNCTION(FieldClass_SetMenuNameInput, 0x3be0d0, "FieldClass::SetMenuNameInput(int, int, int, int)") {
  HOOK_OBSERVE(ctx, script_trace_hook, kOffset);
  GuestFrame frame(ctx, kOffset, 96, GuestSaves{}.x(19, 20, 21, 22, 23, 24, 25));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_uint(ctx, 1);  // title message
  ctx->x[21] = guest_uint(ctx, 2);  // name message
  ctx->x[22] = guest_uint(ctx, 3);  // member
  ctx->x[23] = guest_uint(ctx, 4);  // value
  if (ctx->x[22] >= static_cast<uint64_t>(kMemberRecords)) return;
  call_args(frame, ctx, App_setMemoryListType, {app_address(), kNameInputMemoryList});
  ctx->x[24] = expand(frame, ctx, story_entry(field_of(ctx->x[19])->message_texts, static_cast<int32_t>(ctx->x[20])));
  ctx->x[25] = expand(frame, ctx, story_entry(field_of(ctx->x[19])->message_texts, static_cast<int32_t>(ctx->x[21])));
  GameClass* g = game_object();
  utf8_copy_fit(guest_addr(g->members[ctx->x[22]].name), table_string(g->default_names, int64_t(ctx->x[22])),
                static_cast<int32_t>(sizeof(MEMBER_STATUS::name)));
  const uint64_t reset =
      expand(frame, ctx, story_entry(field_of(ctx->x[19])->message_texts, static_cast<int32_t>(ctx->x[21])));
  ctx->x[21] = reset;
  call_args(frame, ctx, App_resetMemoryListType, {app_address()});
  call_args(frame, ctx, MenuClass_Set_NameInputData,
            {game_address() + offsetof(GameClass, menu), ctx->x[25], ctx->x[21], ctx->x[22], ctx->x[23], ctx->x[24]});
}

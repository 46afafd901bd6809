// The field's mode requests and queries: a request writes the requested mode
// word (the last one of a step wins), which the next field step takes over.
// A mode word holds the mode index in bits 16-31 and the sub-step in bits
// 0-15.
#include "game/field/field_class.h"
#include "game/field/field_mode.guest.h"
#include "game/field/field_provider.h"
#include "runtime/guest.h"

namespace {

constexpr uint32_t kIndexMask = 0xFFFF0000;
constexpr uint32_t kMenuPause = 0x30000;
constexpr uint32_t kScenePause = 0x60000;

FieldClass* field_of(GuestContext* ctx) { return guest_ptr<FieldClass>(guest_pointer(ctx, 0)); }

bool index_changes(uint32_t a, uint32_t b) { return ((a ^ b) & kIndexMask) != 0; }

}  // namespace

GUEST_FUNCTION(FieldClass_SetNextMode, 0x3b1a84, "FieldClass::SetNextMode(int)") {
  FieldClass* f = field_of(ctx);
  f->next_mode = guest_uint(ctx, 1);
  f->next_mode_param = 0;
}

GUEST_NAMED(FieldClass_SetNextMode_param, "FieldClass::SetNextMode(int, int)") {
  FieldClass* f = field_of(ctx);
  f->next_mode = guest_uint(ctx, 1);
  f->next_mode_param = guest_int(ctx, 2);
}

GUEST_NAMED(FieldClass_IsUpdateMode, "FieldClass::IsUpdateMode()") {
  const FieldClass* f = field_of(ctx);
  guest_return_bool(ctx, f->next_mode != f->mode);
}

// A change of mode index is pending.
GUEST_NAMED(FieldClass_IsUpdateNextMainMode, "FieldClass::IsUpdateNextMainMode()") {
  const FieldClass* f = field_of(ctx);
  guest_return_bool(ctx, index_changes(f->mode, f->next_mode));
}

// A pending change of mode index that leaves the scene: not one into the
// menu or scene pause.
GUEST_NAMED(FieldClass_IsUpdateNextSceneChange, "FieldClass::IsUpdateNextSceneChange()") {
  const FieldClass* f = field_of(ctx);
  const uint32_t next = f->next_mode & kIndexMask;
  guest_return_bool(ctx, index_changes(f->mode, f->next_mode) && next != kMenuPause && next != kScenePause);
}

GUEST_NAMED(FieldClass_GetMode, "FieldClass::GetMode()") { guest_return_word(ctx, field_of(ctx)->mode); }

GUEST_NAMED(FieldClass_GetPrevMode, "FieldClass::GetPrevMode()") { guest_return_word(ctx, field_of(ctx)->prev_mode); }

GUEST_NAMED(FieldClass_GetMainMode, "FieldClass::GetMainMode()") {
  guest_return_word(ctx, field_of(ctx)->mode & kIndexMask);
}

GUEST_NAMED(FieldClass_GetSubMode, "FieldClass::GetSubMode()") { guest_return_word(ctx, field_of(ctx)->mode & 0xFFFF); }

// Static: w0 the mode word.
GUEST_NAMED(FieldClass_ToSubMode, "FieldClass::ToSubMode(int)") { guest_return_word(ctx, guest_uint(ctx, 0) & 0xFFFF); }

// Static: w0, w1 two mode words.
GUEST_NAMED(FieldClass_IsMainModeChange, "FieldClass::IsMainModeChange(int, int)") {
  guest_return_bool(ctx, index_changes(guest_uint(ctx, 0), guest_uint(ctx, 1)));
}

// The debug name of a mode word; one fixed name for words without their own.
GUEST_NAMED(FieldClass_GetModeName, "FieldClass::GetModeName(int)") {
  const uint32_t word = guest_uint(ctx, 1);
  const uint64_t names = field_role(FieldRole::kModeNames);
  for (int i = 0; i < kModeNameCount; ++i) {
    const uint64_t entry = names + sizeof(FieldModeName) * static_cast<uint64_t>(i);
    if (guest_read<uint32_t>(entry) == word) return guest_return_pointer(ctx, entry + offsetof(FieldModeName, name));
  }
  guest_return_pointer(ctx, field_role(FieldRole::kModeNameOther));
}

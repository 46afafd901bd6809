// The field's blocks of the save file: the flags, variables and event timer
// of every slot record (FieldSaveBlock, from record byte 11,306), and the
// charas, their command lists and the look index of the suspend record
// (FieldResumeBlock, from byte 15,196). Their layout follows the field
// provider's kind tables and chara-word widths; values are big-endian.
//
// Safe forms (a save is outside input): the save block never passes record
// byte 15,060 and the resume block never passes byte 23,196, whatever the
// size tables say (a value that would is neither written nor read); a
// resumed chara whose Slot is outside 0-63 gets its own record index (the
// Slot selects its animation control and command list), an ImageSlot
// outside -1..63 none, a command cursor or count outside 0-32 the nearest
// end (they index the 32-command list); a look index outside 0-63 resumes
// as 0, the player.
#include <algorithm>
#include <cstddef>

#include "game/core/data/story_data.guest.h"
#include "game/core/top/app.h"
#include "game/core/top/game_class.h"
#include "game/engine/resource/resource_calls.h"
#include "game/field/field_class.h"
#include "game/field/field_flags.guest.h"
#include "game/field/field_provider.h"
#include "game/field/field_save.guest.h"
#include "runtime/guest_frame.h"

using namespace engine;

namespace {

constexpr int32_t kSlots = 6;
constexpr int32_t kCharas = 64;
constexpr int32_t kCommands = 32;
constexpr uint64_t kSaveBlockEnd = 15060;    // the slot record's dungeon words follow
constexpr uint64_t kResumeBlockEnd = 23196;  // the suspend record's check byte

FieldClass* field_of(uint64_t f) { return guest_ptr<FieldClass>(f); }

int32_t table_entry(FieldRole role, int i) { return guest_read<int32_t>(field_role(role) + 4 * uint64_t(i)); }

// A cursor over a block of the record: bytes at buf + pos, none at or past
// buf + end.
struct Cursor {
  uint64_t at, end;
  bool fits(uint64_t n) const { return at + n <= end; }
  void put(uint32_t v, int n) {
    if (fits(static_cast<uint64_t>(n)))
      for (int i = 0; i < n; ++i) guest_write<uint8_t>(at + i, static_cast<uint8_t>(v >> (8 * (n - 1 - i))));
    at += static_cast<uint64_t>(n);
  }
  // False (nothing read) past the end.
  bool get(uint32_t* v, int n) {
    const bool ok = fits(static_cast<uint64_t>(n));
    if (ok) {
      *v = 0;
      for (int i = 0; i < n; ++i) *v = *v << 8 | guest_read<uint8_t>(at + i);
    }
    at += static_cast<uint64_t>(n);
    return ok;
  }
};

Cursor cursor(GuestContext* ctx, uint64_t end) {
  const uint64_t buf = guest_pointer(ctx, 1);
  return {buf + static_cast<uint64_t>(static_cast<int64_t>(guest_int(ctx, 2))), buf + end};
}

// What one kind table of the save block walks: the size function, and the
// accessor of one value (read on save, write on load).
struct KindWalk {
  FieldRole table;
  int count;
  GuestFn size;
  bool flags;
};
constexpr KindWalk kFlagWalk{FieldRole::kSaveFlagKinds, kSaveFlagKindCount, FieldClass_GetFlagSize, true};
constexpr KindWalk kVariableWalk{FieldRole::kSaveVariableKinds, kSaveVariableKindCount, FieldClass_GetVariableSize,
                                 false};

// The n values of kind `kind` in the selected slot, written or read.
void values(GuestFrame& frame, GuestContext* ctx, uint64_t field, const KindWalk& w, uint32_t kind, int32_t n,
            Cursor& c, bool save) {
  for (int32_t j = 0; j < n; ++j) {
    if (save) {
      if (w.flags)
        call_args(frame, ctx, FieldClass_GetFlagValue, {field, kind, uint32_t(j)});
      else
        call_args(frame, ctx, FieldClass_GetReferenceVariable, {field, 0, kind, uint32_t(j)});
      c.put(guest_uint(ctx, 0), 4);
      continue;
    }
    uint32_t v = 0;
    if (!c.get(&v, 4)) continue;
    call_args(frame, ctx, w.flags ? FieldClass_SetFlagValue : FieldClass_SetVariable, {field, kind, uint32_t(j), v});
  }
}

// Every kind of the table: the second once, the others for slots 0-5, the
// selected slot back at the current slot after each of those.
void kinds(GuestFrame& frame, GuestContext* ctx, uint64_t field, const KindWalk& w, Cursor& c, bool save) {
  for (int k = 0; k < w.count; ++k) {
    const uint32_t kind = static_cast<uint32_t>(table_entry(w.table, k));
    const int32_t n = static_cast<int32_t>(call_args(frame, ctx, w.size, {field, kind}));
    if (k == 1) {
      values(frame, ctx, field, w, kind, n, c, save);
      continue;
    }
    field_of(field)->scenario_slot = 0;
    for (int32_t s = 0; s < kSlots && n > 0; ++s) {
      field_of(field)->scenario_slot = s;
      values(frame, ctx, field, w, kind, n, c, save);
    }
    field_of(field)->scenario_slot = field_of(field)->base_slot;
  }
}

void save_block(GuestContext* ctx, GuestCaller caller, bool save) {
  GuestFrame frame(ctx, caller, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  Cursor c = cursor(ctx, kSaveBlockEnd);
  if (!save) {
    // The story whose flag sizes apply, before anything is read.
    const uint64_t game = ctx->x[19] - offsetof(GameClass, field);
    const int32_t story = field_of(ctx->x[19])->scenario_no;
    if (story != guest_ptr<GameClass>(game)->story_loaded_no) {
      guest_ptr<GameClass>(game)->story_no = story;
      call_args(frame, ctx, GameClass_LoadStoryGameData, {game});
    }
    GameClass* g = guest_ptr<GameClass>(game);
    const int32_t top = g->story_no > g->story_loaded_no ? g->story_no : g->story_loaded_no;
    if (top > g->story_reached) g->story_reached = top;
  }
  kinds(frame, ctx, ctx->x[19], kFlagWalk, c, save);
  kinds(frame, ctx, ctx->x[19], kVariableWalk, c, save);
  FieldClass* f = field_of(ctx->x[19]);
  if (save) {
    const uint8_t flags = f->state_byte;
    c.put((flags & 0x08) != 0 ? (flags & 0xF6) + 1u : 0u, 1);
    c.put(static_cast<uint32_t>(f->timer_count), 4);
    return;
  }
  uint32_t v = 0;
  if (c.get(&v, 1)) f->state_byte = static_cast<uint8_t>(v);
  if (c.get(&v, 4)) f->timer_count = static_cast<int32_t>(v);
}

// Bytes of a chara word by its width code: 1, 2, 4, or 0 for other codes.
int width_bytes(int32_t code) { return code == 0 ? 1 : code == 1 ? 2 : code == 2 ? 4 : 0; }

uint64_t commands_of(uint64_t field, int32_t slot) {
  return field + offsetof(FieldClass, chara_commands) +
         sizeof(FieldClass::chara_commands[0]) * static_cast<uint32_t>(slot);
}

}  // namespace

GUEST_NAMED(FieldClass_SaveData, "FieldClass::SaveData(char*, int)") { save_block(ctx, kPlace, true); }

GUEST_NAMED(FieldClass_LoadData, "FieldClass::LoadData(char*, int)") { save_block(ctx, kPlace, false); }

GUEST_NAMED(FieldClass_GetCharaCommands, "FieldClass::GetCharaCommands(int*)") {
  const int32_t slot = guest_read<int32_t>(guest_pointer(ctx, 1) + offsetof(FieldChara, slot));
  guest_return_pointer(ctx, commands_of(guest_pointer(ctx, 0), slot));
}

GUEST_NAMED(FieldClass_SaveResumeData, "FieldClass::SaveResumeData(char*, int)") {
  const uint64_t field = guest_pointer(ctx, 0);
  Cursor c = cursor(ctx, kResumeBlockEnd);
  const uint64_t widths = field_role(FieldRole::kCharaWordWidths);
  FieldClass* f = field_of(field);
  for (int32_t i = 0; i < kCharas; ++i) {
    const auto* words = reinterpret_cast<const uint32_t*>(&f->charas[i]);
    for (int w = 0; w < kCharaWords; ++w) c.put(words[w], width_bytes(guest_read<int32_t>(widths + 8 * uint64_t(w))));
  }
  for (int32_t i = 0; i < kCharas; ++i) {
    const int32_t slot = f->charas[i].slot;
    const uint64_t list = slot >= 0 && slot < kCharas ? commands_of(field, slot) : 0;
    for (int32_t k = 0; k < kCommands; ++k) c.put(list != 0 ? guest_read<uint32_t>(list + 4 * uint64_t(k)) : 0, 1);
  }
  c.put(static_cast<uint32_t>(f->look_index), 1);
}

GUEST_NAMED(FieldClass_LoadResumeData, "FieldClass::LoadResumeData(char*, int)") {
  const uint64_t field = guest_pointer(ctx, 0);
  Cursor c = cursor(ctx, kResumeBlockEnd);
  const uint64_t widths = field_role(FieldRole::kCharaWordWidths);
  FieldClass* f = field_of(field);
  for (int32_t i = 0; i < kCharas; ++i) {
    auto* words = reinterpret_cast<int32_t*>(&f->charas[i]);
    for (int w = 0; w < kCharaWords; ++w) {
      const int32_t code = guest_read<int32_t>(widths + 8 * uint64_t(w));
      const int32_t option = guest_read<int32_t>(widths + 8 * uint64_t(w) + 4);
      uint32_t v = 0;
      if (!c.get(&v, width_bytes(code)) || code < 0 || code > 2) continue;
      if (code == 0)
        words[w] = option != 0 ? static_cast<int32_t>(v) : static_cast<int8_t>(v);
      else if (option == 0)
        words[w] = code == 1 ? static_cast<int16_t>(v) : static_cast<int32_t>(v);
    }
    FieldChara& c = f->charas[i];
    if (c.slot < 0 || c.slot >= kCharas) c.slot = i;
    if (c.image_slot < -1 || c.image_slot >= kCharas) c.image_slot = -1;
    c.command_cursor = std::clamp(c.command_cursor, 0, kCommands);
    c.command_count = std::clamp(c.command_count, 0, kCommands);
  }
  for (int32_t i = 0; i < kCharas; ++i) {
    const uint64_t list = commands_of(field, f->charas[i].slot);
    for (int32_t k = 0; k < kCommands; ++k) {
      uint32_t v = 0;
      if (c.get(&v, 1)) guest_write<int32_t>(list + 4 * uint64_t(k), static_cast<int32_t>(v));
    }
  }
  uint32_t look = 0;
  if (c.get(&look, 1)) f->look_index = look < static_cast<uint32_t>(kCharas) ? static_cast<int32_t>(look) : 0;
}

// The field's flags and variables: kinds 0-4 in FieldClass areas chosen by
// the game's kind tables, flag kind 5 a GameClass word, variable kind 5 the
// system values; the clearing sets and the diagnostic names.
//
// Safe form (indexes come from event scripts and saves): an index of kinds
// 0-4 counts only below its kind's size (and the area's capacity), and a
// per-slot area only while the current slot is 0-5; outside, a read gives 0
// and a write stores nothing.
#include "game/field/field_flags.h"

#include <cstddef>

#include "game/core/top/app.h"
#include "game/core/top/game_class.h"
#include "game/core/top/game_strings.guest.h"
#include "game/engine/resource/resource_calls.h"
#include "game/field/field_class.h"
#include "game/field/field_flags.guest.h"
#include "runtime/guest_args.h"
#include "runtime/guest_frame.h"
#include "runtime/image.h"

using namespace engine;

namespace {

// Bounds the current slot for per-slot areas and sets the passes of `clear_set`. The slotted
// fields in FieldClass must hold this many rows.
constexpr int32_t kSlots = 6;
// Kinds below this go through the byte tables and areas. Kind 5 is handled apart by each accessor
// and must not reach `area_of`.
constexpr int32_t kKinds = 5;
constexpr uint64_t kFlagSizeTable = 0x45cb30;      // word: address of the flag-word counts
constexpr uint64_t kVariableSizeTable = 0x45cb38;  // word: address of the variable counts
constexpr uint64_t kFlagFormat = 0x730fd;          // diagnostic of a bad flag kind
constexpr uint64_t kVariableFormat = 0x7081a;      // diagnostic of a bad variable kind or system value
constexpr uint64_t kNameFallback = 0x71ef5;

// Place and shape of one storage area, with capacity counted in 4-byte cells and both offset and
// stride in bytes. A slotted area repeats its row once per slot, so its stride equals 4 times the
// capacity, as in 16 words and 64 bytes.
struct Area {
  uint32_t offset;  // in FieldClass
  int32_t capacity;
  uint32_t slot_stride;  // 0: shared
};
constexpr Area kF1{offsetof(FieldClass, flags_f1), 4, 0}, kF2{offsetof(FieldClass, flags_f2), 3, 0},
    kF3{offsetof(FieldClass, flags_f3), 16, 64}, kF4{offsetof(FieldClass, flags_f4), 16, 64},
    kF5{offsetof(FieldClass, flags_f5), 1, 4};
// The same row rule holds here: 80 variables make a stride of 320 and 8 make 32. Changing a
// capacity of a slotted area without its stride would make neighbouring slots overlap or leave
// gaps.
constexpr Area kV1{offsetof(FieldClass, vars_v1), 128, 0}, kV2{offsetof(FieldClass, vars_v2), 32, 0},
    kV3{offsetof(FieldClass, vars_v3), 80, 320}, kV4{offsetof(FieldClass, vars_v4), 24, 0},
    kV5{offsetof(FieldClass, vars_v5), 8, 32};

// An accessor's switch: its byte table and the handler value of each area.
struct Switch {
  // Guest image address of one byte per kind. The byte is looked up in `handlers`, and the
  // position found there picks the entry of `areas`, so the two arrays must stay in step.
  uint64_t table;
  uint8_t handlers[5];
  const Area* areas[5];
};
// The areas stand in handler order, not in the order of their numbers: the second handler goes
// with F3 and the third with F2. For example, a table byte of 21 selects F3 here, while
// SetFlagValue's table uses 11 for the same area.
constexpr Switch kGetFlagValue{0x3191dc, {0, 21, 24, 29, 34}, {&kF1, &kF3, &kF2, &kF4, &kF5}};
constexpr Switch kSetFlagValue{0x3191e1, {0, 11, 14, 17, 22}, {&kF1, &kF3, &kF2, &kF4, &kF5}};
constexpr Switch kSetFlag{0x3191e6, {0, 27, 30, 33, 38}, {&kF1, &kF3, &kF2, &kF4, &kF5}};
constexpr Switch kIsFlagEnabled{0x319206, {0, 20, 23, 27, 32}, {&kF1, &kF3, &kF2, &kF4, &kF5}};
constexpr Switch kGetVariable{0x3191f4, {0, 31, 36, 38, 40}, {&kV1, &kV3, &kV2, &kV4, &kV5}};
constexpr Switch kSetVariable{0x319201, {0, 21, 26, 28, 32}, {&kV1, &kV3, &kV2, &kV4, &kV5}};

// The byte tables lie back to back: these 9 entries end at 0x3191f4, where GetVariable's table
// begins. An index past the end would read another table's handler, hence the range checks before
// each read.
constexpr uint64_t kSystemReadTable = 0x3191eb;   // 9 entries
constexpr uint64_t kSystemWriteTable = 0x3191f9;  // 8 entries

FieldClass* field_of(uint64_t f) { return guest_ptr<FieldClass>(f); }

// The area of kind 0-4 by the switch's table; an unlisted value is fatal.
const Area& area_of(GuestContext* ctx, const Switch& s, uint32_t kind) {
  // `kind` must already be below 5. The flag table at 0x3191dc, for instance, ends at 0x3191e1,
  // where the next one starts, so kind 5 would take a byte that belongs to another accessor.
  const uint8_t value = guest_read<uint8_t>(guest_image_addr(s.table + kind));
  for (int i = 0; i < 5; ++i)
    if (s.handlers[i] == value) return *s.areas[i];
  guest_fatal_jump_table(ctx, s.table + kind, value);
}

// `word` is the image address of a pointer to the counts, so there are two reads. While that
// pointer is null the count is 0, which makes every index of the kind out of range.
uint32_t size_entry(uint64_t word, uint32_t kind) {
  const uint64_t table = guest_read<uint64_t>(guest_image_addr(word));
  return table != 0 ? guest_read<uint32_t>(table + 4 * uint64_t{kind}) : 0;
}

// The cell of index i of the area for the kind, 0 when outside the kind's
// size, the area or the slots.
uint64_t cell(uint64_t field, const Area& a, uint64_t size_word, uint32_t kind, int32_t i) {
  // The count is taken as signed, so a value with the top bit set turns negative and refuses every
  // index instead of admitting all of them.
  const int64_t size = static_cast<int32_t>(size_entry(size_word, kind));
  const int32_t slot = field_of(field)->scenario_slot;
  // Both limits are needed: the size comes from the game's table and may exceed the room in
  // FieldClass. With a size of 20 and a capacity of 16, indexes 16 to 19 are refused.
  if (i < 0 || i >= size || i >= a.capacity) return 0;
  // The slot matters only to slotted areas; shared ones stay reachable whatever the current slot
  // holds.
  if (a.slot_stride != 0 && (slot < 0 || slot >= kSlots)) return 0;
  // For F3 with slot 2 and word 5 this gives the area's offset plus 2 * 64 + 5 * 4 = 148 bytes.
  // Shared areas have stride 0, so the slot term vanishes.
  return field + a.offset + uint64_t(a.slot_stride) * static_cast<uint32_t>(a.slot_stride != 0 ? slot : 0) +
         4 * static_cast<uint64_t>(i);
}

// `word` is a word index, not a flag index: callers holding a flag number divide it by 32 first. A
// result of 0 means there is no such cell and must be tested before use.
uint64_t flag_cell(GuestContext* ctx, const Switch& s, uint64_t field, uint32_t kind, int32_t word) {
  return cell(field, area_of(ctx, s, kind), kFlagSizeTable, kind, word);
}
uint64_t variable_cell(GuestContext* ctx, const Switch& s, uint64_t field, uint32_t kind, int32_t i) {
  return cell(field, area_of(ctx, s, kind), kVariableSizeTable, kind, i);
}

// The diagnostic text of a bad kind (not shown).
void diagnose(GuestFrame& frame, GuestContext* ctx, uint64_t format, int32_t kind, int32_t index) {
  // The call overwrites guest argument registers, so accessors read their arguments into locals
  // beforehand and set their return value afterwards.
  call_args(frame, ctx, GameClass_sprintf,
            {game_address(), guest_image_addr(format), static_cast<uint32_t>(kind), static_cast<uint32_t>(index)});
}

// Clears the kind's flag words (or variables) below its size, re-read after
// every store, through the game's setters.
void clear_flags(GuestFrame& frame, GuestContext* ctx, uint64_t field, int32_t kind) {
  // The loop ends on the table's count, not the area's capacity. Stores past the capacity are
  // dropped by the setter, so a larger count costs extra calls but writes nothing outside the
  // area.
  for (int32_t i = 0;; ++i) {
    call_args(frame, ctx, FieldClass_GetFlagSize, {field, uint32_t(kind)});
    if (i >= guest_int(ctx, 0)) break;
    call_args(frame, ctx, FieldClass_SetFlagValue, {field, uint32_t(kind), uint32_t(i), 0});
  }
}
void clear_variables(GuestFrame& frame, GuestContext* ctx, uint64_t field, int32_t kind) {
  for (int32_t i = 0;; ++i) {
    call_args(frame, ctx, FieldClass_GetVariableSize, {field, uint32_t(kind)});
    if (i >= guest_int(ctx, 0)) break;
    call_args(frame, ctx, FieldClass_SetVariable, {field, uint32_t(kind), uint32_t(i), 0});
  }
}

// One step of a clearing set: `flag` true clears the kind's flag words, false its variables.
struct Clear {
  bool flag;
  int32_t kind;
};
// One clearing set in each of the six slots; the current slot restored.
template <size_t N>
void clear_set(GuestContext* ctx, GuestCaller caller, const Clear (&set)[N]) {
  // The field and the old slot are held in x19 and x20, which the frame saves, because the setter
  // calls below reuse the argument registers.
  GuestFrame frame(ctx, caller, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = static_cast<uint32_t>(field_of(ctx->x[19])->scenario_slot);
  for (int32_t slot = 0; slot < kSlots; ++slot) {
    // The setters find per-slot cells through `scenario_slot`, so the field itself must be moved
    // to each slot in turn. Shared areas in the set are simply zeroed again on every pass.
    field_of(ctx->x[19])->scenario_slot = slot;
    for (const Clear& c : set) {
      if (c.flag)
        clear_flags(frame, ctx, ctx->x[19], c.kind);
      else
        clear_variables(frame, ctx, ctx->x[19], c.kind);
    }
  }
  // Without this the field would stay on slot 5. The cast back to signed keeps a negative slot
  // intact: -1 is held as 0xffffffff and returns as -1.
  field_of(ctx->x[19])->scenario_slot = static_cast<int32_t>(ctx->x[20]);
}

}  // namespace

// Lets a caller with its own byte table and handler values reach the same flag cells. Handlers
// must be given in the area order F1, F3, F2, F4, F5, `kind` must be below 5, and 0 comes back for
// a refused word.
uint64_t field_flag_word_at(GuestContext* ctx, uint64_t table, const uint8_t (&handlers)[5], uint64_t field,
                            uint32_t kind, int32_t word) {
  const Switch s{
      table, {handlers[0], handlers[1], handlers[2], handlers[3], handlers[4]}, {&kF1, &kF3, &kF2, &kF4, &kF5}};
  return flag_cell(ctx, s, field, kind, word);
}

// Variable counterpart with the order V1, V3, V2, V4, V5 and the same conditions on `kind` and on
// a result of 0.
uint64_t field_variable_at(GuestContext* ctx, uint64_t table, const uint8_t (&handlers)[5], uint64_t field,
                           uint32_t kind, int32_t index) {
  const Switch s{
      table, {handlers[0], handlers[1], handlers[2], handlers[3], handlers[4]}, {&kV1, &kV3, &kV2, &kV4, &kV5}};
  return variable_cell(ctx, s, field, kind, index);
}

uint64_t field_name_at(uint64_t table, uint32_t i, uint32_t count) {
  // The index is unsigned, so a negative one from the guest becomes huge and also gets the
  // fallback name.
  if (i >= count) return guest_image_addr(kNameFallback);
  // Entries are signed 32-bit distances from the start of the table, not from the entry. With the
  // table at 0x31915c, entry 2 is read at 0x319164, and a value of -0x100 there names the text at
  // 0x31905c.
  return guest_image_addr(table) +
         static_cast<uint64_t>(static_cast<int64_t>(guest_read<int32_t>(guest_image_addr(table + 4 * uint64_t{i}))));
}

// Stores system value `index` by the caller's byte table. The position of a byte in `handlers`
// chooses the case below, so each caller must list its handlers in the order of these cases.
void field_store_system_value(GuestContext* ctx, uint64_t table, const uint8_t (&handlers)[7], uint64_t field,
                              int32_t index, int32_t value) {
  // The unsigned comparison drops negative indexes too, without any diagnostic.
  if (static_cast<uint32_t>(index) >= 8) return;
  const uint64_t at = table + static_cast<uint32_t>(index);
  const uint8_t handler = guest_read<uint8_t>(guest_image_addr(at));
  int k = 0;
  while (k < 7 && handlers[k] != handler) ++k;
  FieldClass* f = field_of(field);
  switch (k) {
    case 0:
      game_object()->story_no = value;
      break;
    case 1:
      // Values from 255 up select the field's base slot: 3 stores 3, 255 stores `base_slot`. Other
      // values are stored unchecked, and `cell` then refuses per-slot areas while the slot is
      // outside 0-5.
      f->scenario_slot = value >= 255 ? f->base_slot : value;
      break;
    case 2:
      f->scenario_no = value;
      break;
    case 3:
      f->run_counter[0] = value;
      break;
    case 4:
      f->run_counter[1] = value;
      break;
    case 5:
      f->save_menu_enabled = value != 0 ? 1 : 0;
      break;
    // A listed handler that stores nothing; without this case its byte would end in the fatal
    // default.
    case 6:
      break;
    default:
      guest_fatal_jump_table(ctx, at, handler);
  }
}

// Gives the table's count as it stands, without capping it to the area's capacity, so an index
// below it can still be refused by the accessors.
GUEST_NAMED(FieldClass_GetFlagSize, "FieldClass::GetFlagSize(int)") {
  guest_return_word(ctx, size_entry(kFlagSizeTable, guest_uint(ctx, 1)));
}

GUEST_NAMED(FieldClass_GetVariableSize, "FieldClass::GetVariableSize(int)") {
  guest_return_word(ctx, size_entry(kVariableSizeTable, guest_uint(ctx, 1)));
}

// Only the low five bits of the index count, which also keeps the shift defined: index 35 gives
// bit 3, the value 8.
GUEST_NAMED(FieldClass_IndexToBit, "FieldClass::IndexToBit(int)") {
  guest_return_word(ctx, 1u << (guest_uint(ctx, 1) & 31));
}

GUEST_NAMED(FieldClass_IndexToOffset, "FieldClass::IndexToOffset(int)") {
  // Signed division rounds toward zero, so -1 to -31 give word 0 rather than a negative word.
  guest_return_int(ctx, guest_int(ctx, 1) / 32);
}

GUEST_NAMED(FieldClass_GetFlagValue, "FieldClass::GetFlagValue(int, int)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t field = guest_pointer(ctx, 0);
  const uint32_t kind = guest_uint(ctx, 1);
  const int32_t word = guest_int(ctx, 2);
  // Kind 5 is a single word, so the word index is ignored.
  if (kind == 5) return guest_return_word(ctx, game_object()->flags_kind5);
  if (kind >= kKinds) {
    diagnose(frame, ctx, kFlagFormat, static_cast<int32_t>(kind), word);
    // The diagnostic call has used the result register, so 0 is set explicitly here.
    return guest_return_word(ctx, 0);
  }
  const uint64_t at = flag_cell(ctx, kGetFlagValue, field, kind, word);
  guest_return_word(ctx, at != 0 ? guest_read<uint32_t>(at) : 0);
}

GUEST_NAMED(FieldClass_SetFlagValue, "FieldClass::SetFlagValue(int, int, int)") {
  const uint64_t field = guest_pointer(ctx, 0);
  const uint32_t kind = guest_uint(ctx, 1), value = guest_uint(ctx, 3);
  if (kind == 5) {
    game_object()->flags_kind5 = value;
    return;
  }
  // Unlike the getter, a bad kind is ignored without a diagnostic.
  if (kind >= kKinds) return;
  const uint64_t at = flag_cell(ctx, kSetFlagValue, field, kind, guest_int(ctx, 2));
  if (at != 0) guest_write<uint32_t>(at, value);
}

GUEST_FUNCTION(FieldClass_SetFlag, 0x3cc284, "FieldClass::SetFlag(int, int, bool)") {
  const uint64_t field = guest_pointer(ctx, 0);
  const uint32_t kind = guest_uint(ctx, 1);
  const int32_t index = guest_int(ctx, 2);
  // Only the low byte of the register carries the bool; the bits above it are masked off.
  const bool on = (ctx->x[3] & 0xff) != 0;
  const uint32_t mask = 1u << (static_cast<uint32_t>(index) & 31);
  uint64_t at = 0;
  if (kind == 5)
    at = game_address() + offsetof(GameClass, flags_kind5);
  else if (kind < kKinds && index >= 0)
    at = flag_cell(ctx, kSetFlag, field, kind, index / 32);
  if (at == 0) return;
  // The word is read and written back whole, so the other 31 flags in it keep their values.
  const uint32_t w = guest_read<uint32_t>(at);
  guest_write<uint32_t>(at, on ? (w | mask) : (w & ~mask));
}

GUEST_NAMED(FieldClass_IsFlagEnabled, "FieldClass::IsFlagEnabled(int, int)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t field = guest_pointer(ctx, 0);
  const uint32_t kind = guest_uint(ctx, 1);
  const int32_t index = guest_int(ctx, 2);
  const uint32_t shift = static_cast<uint32_t>(index) & 31;
  // For kind 5 the index wraps within the one word: 33 tests bit 1, the same bit SetFlag changes
  // for 33.
  if (kind == 5) return guest_return_bool(ctx, (game_object()->flags_kind5 >> shift) & 1);
  if (kind >= kKinds) {
    diagnose(frame, ctx, kFlagFormat, static_cast<int32_t>(kind), index);
    return guest_return_bool(ctx, false);
  }
  const uint64_t at = index >= 0 ? flag_cell(ctx, kIsFlagEnabled, field, kind, index / 32) : 0;
  guest_return_bool(ctx, at != 0 && ((guest_read<uint32_t>(at) >> shift) & 1) != 0);
}

GUEST_NAMED(FieldClass_GetVariable, "FieldClass::GetVariable(int, int)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t field = guest_pointer(ctx, 0);
  const uint32_t kind = guest_uint(ctx, 1);
  const int32_t index = guest_int(ctx, 2);
  if (kind < kKinds) {
    const uint64_t at = variable_cell(ctx, kGetVariable, field, kind, index);
    // A refused index of kinds 0-4 reads as 0 silently; the diagnostic below is for bad kinds and
    // system values without a reader.
    return guest_return_int(ctx, at != 0 ? guest_read<int32_t>(at) : 0);
  }
  // Nine values can be read but only eight stored, so index 8 is read-only.
  if (kind == 5 && static_cast<uint32_t>(index) < 9) {
    const uint8_t value = guest_read<uint8_t>(guest_image_addr(kSystemReadTable + static_cast<uint32_t>(index)));
    const FieldClass* f = field_of(field);
    switch (value) {
      case 0:
        return guest_return_int(ctx, game_object()->story_no);
      case 33:
        return guest_return_int(ctx, f->scenario_slot);
      case 36:
        return guest_return_int(ctx, f->scenario_no);
      case 39:
        return guest_return_int(ctx, f->run_counter[0]);
      case 47:
        return guest_return_int(ctx, f->run_counter[1]);
      case 42:
        return guest_return_int(ctx, f->save_menu_enabled != 0);
      case 50:
        // Language 5 is reported as 1; other languages pass through unchanged.
        return guest_return_int(ctx, game_object()->language == 5 ? 1 : game_object()->language);
      case 15:
        return guest_return_int(ctx, 1);
      // This handler leaves the switch and shares the diagnostic and the 0 result with indexes out
      // of range.
      case 7:
        break;
      default:
        guest_fatal_jump_table(ctx, kSystemReadTable + static_cast<uint32_t>(index), value);
    }
  }
  diagnose(frame, ctx, kVariableFormat, static_cast<int32_t>(kind), index);
  guest_return_int(ctx, 0);
}

GUEST_FUNCTION(FieldClass_SetVariable, 0x3cc524, "FieldClass::SetVariable(int, int, int)") {
  const uint64_t field = guest_pointer(ctx, 0);
  const uint32_t kind = guest_uint(ctx, 1);
  const int32_t index = guest_int(ctx, 2), value = guest_int(ctx, 3);
  if (kind < kKinds) {
    const uint64_t at = variable_cell(ctx, kSetVariable, field, kind, index);
    if (at != 0) guest_write<int32_t>(at, value);
    return;
  }
  if (kind != 5) return;
  // Ordered by the cases of `field_store_system_value`, not by value: 33 stands fourth and stores
  // `run_counter[0]`, 31 fifth and stores `run_counter[1]`, and 32 last and stores nothing.
  // Sorting the list would redirect the stores.
  static constexpr uint8_t kStores[7] = {0, 25, 29, 33, 31, 35, 32};
  field_store_system_value(ctx, kSystemWriteTable, kStores, field, index, value);
}

GUEST_NAMED(FieldClass_GetReferenceVariable, "FieldClass::GetReferenceVariable(int, int, int)") {
  GuestFrame frame(ctx, kPlace, 16);
  // Kind and index come from the second and third int arguments. GetVariable's result is left in
  // place as this function's own.
  call_args(frame, ctx, FieldClass_GetVariable, {guest_pointer(ctx, 0), guest_uint(ctx, 2), guest_uint(ctx, 3)});
}

GUEST_NAMED(FieldClass_InitFlags, "FieldClass::InitFlags()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  // Per-slot kinds are cleared only for the current slot, unlike the sets run by `clear_set`, and
  // the kind 5 word is left alone.
  for (int32_t kind = 0; kind < kKinds; ++kind) clear_flags(frame, ctx, ctx->x[19], kind);
}

GUEST_NAMED(FieldClass_InitVariables, "FieldClass::InitVariables()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  for (int32_t kind = 0; kind < kKinds; ++kind) clear_variables(frame, ctx, ctx->x[19], kind);
}

GUEST_FUNCTION(FieldClass_InitFlagOfKind, 0x3c3ca4, "FieldClass::InitFlagOfKind(int)") {
  GuestFrame frame(ctx, kOffset, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  clear_flags(frame, ctx, ctx->x[19], guest_int(ctx, 1));
}

GUEST_FUNCTION(FieldClass_InitVariableOfKind, 0x3c3e74, "FieldClass::InitVariableOfKind(int)") {
  GuestFrame frame(ctx, kOffset, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  clear_variables(frame, ctx, ctx->x[19], guest_int(ctx, 1));
}

GUEST_NAMED(FieldClass_InitFlagAndVariableOfStart, "FieldClass::InitFlagAndVariableOfStart()") {
  // Every kind from 0 to 4, flags and variables, in all six slots; the kind 5 flag word and system
  // values are not part of it.
  static constexpr Clear kSet[] = {{true, 0},  {true, 1},  {true, 2},  {true, 3},  {true, 4},
                                   {false, 0}, {false, 1}, {false, 2}, {false, 3}, {false, 4}};
  clear_set(ctx, kPlace, kSet);
}

GUEST_NAMED(FieldClass_InitFlagAndVariableOfSelect, "FieldClass::InitFlagAndVariableOfSelect()") {
  // Flags of kinds 0, 1, 3 and 4 and variables of kinds 0, 1 and 4 survive this set.
  static constexpr Clear kSet[] = {{true, 2}, {false, 3}, {false, 2}};
  clear_set(ctx, kPlace, kSet);
}

GUEST_NAMED(FieldClass_InitFlagAndVariableOfLoad, "FieldClass::InitFlagAndVariableOfLoad()") {
  static constexpr Clear kSet[] = {{true, 0}, {false, 0}, {false, 2}};
  clear_set(ctx, kPlace, kSet);
}

GUEST_NAMED(FieldClass_InitFlagAndVariableOfContinue, "FieldClass::InitFlagAndVariableOfContinue()") {
  static constexpr Clear kSet[] = {{true, 0}, {false, 0}, {false, 2}};
  clear_set(ctx, kPlace, kSet);
}

GUEST_NAMED(FieldClass_InitFlagAndVariableOfReload, "FieldClass::InitFlagAndVariableOfReload()") {
  static constexpr Clear kSet[] = {{false, 2}};
  clear_set(ctx, kPlace, kSet);
}

GUEST_NAMED(FieldClass_GetFlagName, "FieldClass::GetFlagName(int)") {
  // The count must match the table: five entries of 4 bytes end at 0x319170, where the variable
  // names' table starts with distances measured from its own base.
  guest_set_pointer(ctx, 0, field_name_at(0x31915c, guest_uint(ctx, 1), 5));
}

GUEST_FUNCTION(FieldClass_GetVariableName, 0x3c3ac0, "FieldClass::GetVariableName(int)") {
  guest_set_pointer(ctx, 0, field_name_at(0x319170, guest_uint(ctx, 1), 5));
}

GUEST_NAMED(FieldClass_GetOperatorName, "FieldClass::GetOperatorName(int)") {
  guest_set_pointer(ctx, 0, field_name_at(0x319184, guest_uint(ctx, 1), 10));
}

GUEST_NAMED(FieldClass_GetCalcOperatorName, "FieldClass::GetCalcOperatorName(int)") {
  guest_set_pointer(ctx, 0, field_name_at(0x3191ac, guest_uint(ctx, 1), 12));
}

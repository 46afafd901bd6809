// The battle script's flags and values: six flag kinds, seven value kinds,
// the other values of the battle and the item values, each kind or id
// choosing its handler through a byte table of the game library.
//
// Bad input: the script's operands index arrays; battle flags and variables
// outside 0-127 and battler flags and values outside the record's 16 read 0
// and write nothing. Item 0x1000 without an actor reads 0 and writes nothing.
#include <cstdint>

#include "game/battle/battle_class.h"
#include "game/battle/battle_provider.h"
#include "game/battle/battlers.h"
#include "game/battle/script_ops.h"
#include "game/battle/script_params.guest.h"
#include "game/battle/script_values.guest.h"
#include "game/core/data/data_tables.guest.h"
#include "game/core/state/items.guest.h"
#include "game/core/state/keys.guest.h"
#include "game/core/top/app.h"
#include "game/core/top/game_class.h"
#include "game/engine/resource/resource_calls.h"
#include "game/field/field_flags.guest.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"

using namespace engine;

namespace {

// Flag kinds.
constexpr uint64_t kGetFlagKinds = 0x318539, kSetFlagKinds = 0x318547;      // 6 entries
// The tables lie end to end: these 4 entries at 0x318543 stop where kSetFlagKinds starts, at
// 0x318547. An index past a table's length would therefore pick up a neighbour's entry, so each
// caller checks the range before the lookup.
constexpr uint64_t kGetSpecial = 0x318543;                                  // 4: the actor's special bytes
constexpr uint64_t kGetSystemBytes = 0x31853f, kSetSystemBytes = 0x31854d;  // 4: systemFlagA-D
// Value kinds.
constexpr uint64_t kGetValueKinds = 0x318551;  // 7, kinds 0-6
// Kind 0 has no entry here, so the lookup index is kind - 1: kind 1 reads entry 0 and kind 6 reads
// entry 5.
constexpr uint64_t kSetValueKinds = 0x318558;  // 6, kinds 1-6
constexpr uint64_t kSetValueOther = 0x31855e;  // 52: BSC_SetValue's copy of the other-value table
constexpr uint64_t kSetOther = 0x31862e;       // 52
constexpr uint64_t kGetOther = 0x318662;       // 106

// 4096 lies above the 640 item ids, so the marker can't be mistaken for a real item.
constexpr uint32_t kActionItemId = 0x1000;  // the actor's item of the running turn
constexpr uint32_t kLevel = 40;             // BTLACT: level

// Being noreturn, it lets a switch's default end without a value. An entry that no case names
// stops here instead of being taken for a false flag or a zero value.
[[noreturn]] void no_handler(GuestContext* ctx, uint64_t table, uint32_t index, uint32_t entry) {
  guest_fatal_jump_table(ctx, table + index, entry);
}

bool in(int32_t v, int32_t n) { return v >= 0 && v < n; }

// The actor's special byte: rule bytes 0-2, and (read only) the two-weapon
// byte.
uint8_t* rule_byte(BTLACT* a, int32_t i) { return &btl_byte(a, kBtlRuleFlags + static_cast<size_t>(i)); }

// A status word of the actor (1-3) for the actor-status flag code.
uint32_t* actor_status_word(BTLACT* a, uint32_t code) {
  // The top four bits choose the word and the low five the bit: 0x2005 is bit 5 of status[2]. Word
  // 0 is refused, so 0x0005 gives null, which reads as false and writes nothing.
  const uint32_t w = code >> 12 & 0xf;
  return w >= 1 && w <= 3 ? &a->status[w] : nullptr;
}

// Only the low 16 bits of the id count. Bit 15 clear means a bit in a status word; bit 15 set
// means a whole byte chosen through kGetSpecial.
bool get_actor_flag(GuestContext* ctx, BTLACT* a, int32_t id) {
  const uint32_t code = static_cast<uint16_t>(id);
  if ((code & 0x8000) == 0) {
    const uint32_t* w = actor_status_word(a, code);
    return w != nullptr && (*w >> (code & 31) & 1) != 0;
  }
  // Bits 12-14 are dropped on this path, so 0x8001 and 0x9001 name the same byte.
  const uint32_t index = code & 0xfff;
  if (index >= 4) return false;
  // The case labels are values stored in the table, not indices; they must match the table's
  // contents, or a valid index ends in no_handler.
  switch (const uint32_t e = script_table_entry(kGetSpecial, index)) {
    case 0:
      return *rule_byte(a, 0) != 0;
    case 25:
      return *rule_byte(a, 1) != 0;
    case 27:
      return *rule_byte(a, 2) != 0;
    case 29:
      return a->dual_wield != 0;
    default:
      no_handler(ctx, kGetSpecial, index, e);
  }
}

// The counterpart of get_actor_flag uses the same code layout but no table: byte indices 0-2 go
// straight to the rule bytes.
void set_actor_flag(BTLACT* a, int32_t id, bool on) {
  const uint32_t code = static_cast<uint16_t>(id);
  if ((code & 0x8000) == 0) {
    uint32_t* w = actor_status_word(a, code);
    if (w == nullptr) return;
    const uint32_t m = 1u << (code & 31);
    *w = on ? *w | m : *w & ~m;
    return;
  }
  // Index 3, which get_actor_flag can read as dual_wield, is not writable here and is passed over
  // silently.
  const uint32_t index = code & 0xfff;
  if (index <= 2) *rule_byte(a, static_cast<int32_t>(index)) = on ? 1 : 0;
}

// Any n other than 0-2 ends at script_flags[2]; both callers pass just 0-3, picked by their own
// switches.
uint8_t* system_byte(BattleClass* b, int n) {
  switch (n) {
    case 0:
      return &b->command_input;
    case 1:
      return &b->script_flags[0];
    case 2:
      return &b->script_flags[1];
    default:
      return &b->script_flags[2];
  }
}

// The top four bits are the group: 0x0003 is bit 3 of battle_flags, 0x1003 bit 3 of state_flags,
// and 0x8001 goes through the byte table with index 1. Other groups read false.
bool get_system_flag(GuestContext* ctx, BattleClass* b, int32_t id) {
  const uint32_t code = static_cast<uint16_t>(id);
  const uint32_t group = code >> 12;
  if (group == 0) return (b->battle_flags >> (code & 31) & 1) != 0;
  if (group == 1) return (b->state_flags >> (code & 31) & 1) != 0;
  if (group != 8) return false;
  const uint32_t index = code & 0xfff;
  if (index >= 4) return false;
  switch (const uint32_t e = script_table_entry(kGetSystemBytes, index)) {
    case 0:
      return *system_byte(b, 0) != 0;
    case 20:
      return *system_byte(b, 1) != 0;
    case 22:
      return *system_byte(b, 2) != 0;
    case 24:
      return *system_byte(b, 3) != 0;
    default:
      no_handler(ctx, kGetSystemBytes, index, e);
  }
}

void set_system_flag(GuestContext* ctx, BattleClass* b, int32_t id, bool on) {
  const uint32_t code = static_cast<uint16_t>(id);
  if ((code & 0x8000) != 0) {
    const uint32_t index = code & 0xfff;
    if (index >= 4) return;
    int n = 0;
    // This table's entries differ from the reading one's: byte 1 is 16 here but 20 in
    // get_system_flag. The two sets of labels can't be swapped or shared.
    switch (const uint32_t e = script_table_entry(kSetSystemBytes, index)) {
      case 0:
        n = 0;
        break;
      case 16:
        n = 1;
        break;
      case 18:
        n = 2;
        break;
      case 20:
        n = 3;
        break;
      default:
        no_handler(ctx, kSetSystemBytes, index, e);
    }
    *system_byte(b, n) = on ? 1 : 0;
    return;
  }
  // Bit 15 is already known to be clear, so the group is 0-7. Groups 2-7 have no word and leave
  // everything unchanged.
  const uint32_t group = code >> 12 & 7;
  uint32_t* w = group == 0 ? &b->battle_flags : group == 1 ? &b->state_flags : nullptr;
  if (w == nullptr) return;
  // The unsigned 1 keeps the shift well defined for bit 31.
  const uint32_t m = 1u << (code & 31);
  *w = on ? *w | m : *w & ~m;
}

// The item id of an item operand: 0x1000 the actor's turn item, -1 when
// there is no actor then.
int64_t item_of(uint64_t self, uint32_t item) {
  // The 64-bit result keeps an ordinary operand non-negative even when its top bit is set, so a
  // negative id can come only from the actor path.
  if (item != kActionItemId) return item;
  BTLACT* a = script_actor(self);
  return a == nullptr ? -1 : btl_word(a, kBtlActionItem);
}

uint64_t item_record(GuestFrame& frame, GuestContext* ctx, int64_t item) {
  return call_args(frame, ctx, GameClass_GetItemData, {game_address(), static_cast<uint32_t>(item)});
}

// The current bag's count of an item, or null for an id outside the 640.
int32_t* bag_count(int64_t item) {
  const GameClass* g = game_object();
  // The result points into the live bag, so a write through it changes the count itself. Both a
  // bad id and a missing bag array give null, which callers must test.
  if (item < 0 || item >= kItemCount || g->bag_counts == 0) return nullptr;
  return guest_ptr<int32_t>(g->bag_counts) + item;
}

// Selector 0 is the count in the bag, selector 1 a 16-bit field of the item's record, and any
// other selector reads 0.
int32_t get_item_value(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint32_t item_arg, uint32_t selector) {
  const int64_t item = item_of(self, item_arg);
  // Leaving here keeps the -1 from being cut to 0xffffffff and passed to GetItemData as an id.
  if (item < 0 && item_arg == kActionItemId) return 0;
  // The record is fetched before the selector is looked at, so an item without one reads 0 even
  // when its bag count is asked for.
  const uint64_t record = item_record(frame, ctx, item);
  if (record == 0) return 0;
  if (selector == 0) {
    const int32_t* n = bag_count(item);
    return n == nullptr ? 0 : *n;
  }
  if (selector == 1) {
    // The field's byte offset is itself read from memory, through the battle role, rather than
    // fixed here. The field is signed: 0xffff comes back as -1.
    const int32_t field = guest_ptr<int32_t>(battle_role(BattleRole::kItemScriptValueField))[0];
    return guest_read<int16_t>(record + static_cast<uint64_t>(field));
  }
  return 0;
}

void set_item_value(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint32_t item_arg, uint32_t selector,
                    int32_t value) {
  if (selector != 0) return;
  const int64_t item = item_of(self, item_arg);
  // No separate actor test is needed: bag_count turns the -1 of a missing actor into null. The
  // value is stored as given, without a clamp.
  int32_t* n = bag_count(item);
  if (n == nullptr) return;
  *n = value;
  // AddItem is called with 0 after the store, so it runs with the new count already in the bag.
  call_args(frame, ctx, GameClass_AddItem, {game_address(), static_cast<uint32_t>(item), 0});
}

// The level average of the able battlers of records first .. end - 1.
int32_t average_level(BattleClass* b, int32_t first, int32_t end) {
  int32_t sum = 0, n = 0;
  // The second bound keeps the loop inside the battler array even if end is larger than kBattlers.
  for (int32_t i = first; i < end && i < kBattlers; ++i) {
    BTLACT& a = b->act[i];
    // Battlers that are not able count in neither the sum nor the divisor: levels 10 and 13 beside
    // an unable 50 give 23 / 2 = 11.
    if (!battler_able(a)) continue;
    sum = arm::add(sum, btl_word(&a, kLevel));
    ++n;
  }
  // With nobody able the average is 0, and the division is not reached.
  return n == 0 ? 0 : arm::div(sum, n);
}

// n is unsigned, so a negative script operand becomes a huge number and leaves at the range test.
// 105 is the last of the table's 106 entries.
int32_t get_other(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint32_t n) {
  if (n > 105) return 0;
  BattleClass* b = battle_of(self);
  switch (const uint32_t e = script_table_entry(kGetOther, n)) {
    case 0:
      return static_cast<int32_t>(call_args(frame, ctx, GameClass_GetMoney, {game_address()}));
    case 9:
      return b->exp_won;
    case 11:
      return b->money_won;
    case 13:
      return b->jp_won;
    case 15:
      return b->taken_money;
    case 17:
      return b->taken_item;
    case 19:
      return b->time_unit;
    case 21:
      return b->schedule_word;
    case 23:
      // The integer quotient drops the remainder: a schedule_word of 250 with a time_unit of 100
      // reads 2.
      return arm::div(b->schedule_word, b->time_unit);
    case 27:
      return b->script_word;
    case 29:
      return b->work_count;
    case 31:
      return average_level(b, 0, battlers::party_slots());
    case 60:
      return average_level(b, battlers::kFirstEnemy, kBattlers);
    case 89:
      return b->party_setup;
    case 91:
      return b->enemies_alive;
    // This entry marks numbers that are accepted but have no value; they read 0, while an unlisted
    // entry is fatal.
    case 94:
      return 0;
    default:
      no_handler(ctx, kGetOther, n, e);
  }
}

// The targets of the other-value setters, by their place in either table.
enum class OtherTarget { kMoney, kExp, kGil, kAp, kTakenMoney, kTakenItem, kSteps, kNone };

// The enum names differ from the fields they write: kGil stores money_won, kAp jp_won and kSteps
// schedule_word. kMoney is the one target that goes through a game call instead of a battle field.
void set_other_target(GuestFrame& frame, GuestContext* ctx, uint64_t self, OtherTarget t, int32_t value) {
  BattleClass* b = battle_of(self);
  switch (t) {
    case OtherTarget::kMoney:
      call_args(frame, ctx, GameClass_SetMoney, {game_address(), static_cast<uint32_t>(value)});
      return;
    case OtherTarget::kExp:
      b->exp_won = value;
      return;
    case OtherTarget::kGil:
      b->money_won = value;
      return;
    case OtherTarget::kAp:
      b->jp_won = value;
      return;
    case OtherTarget::kTakenMoney:
      b->taken_money = value;
      return;
    case OtherTarget::kTakenItem:
      b->taken_item = value;
      return;
    case OtherTarget::kSteps:
      b->schedule_word = value;
      return;
    case OtherTarget::kNone:
      return;
  }
}

// n 100 sets the formation number; other n above 51 nothing; n 0-51 through
// `table`, whose entry values for the seven targets and for nothing are
// `entries` (in OtherTarget order).
void set_other(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint32_t n, int32_t value, uint64_t table,
               const uint32_t (&entries)[8]) {
  // This must come before the range test, since 100 lies beyond the 52 table entries and would
  // otherwise be dropped.
  if (n == 100) {
    battle_of(self)->script_word = value;
    return;
  }
  if (n > 51) return;
  const uint32_t e = script_table_entry(table, n);
  // The position of the match is the target. Entry 14 of kSetOther matches position 3, kAp, and
  // sets jp_won; entry 40 of kSetValueOther matches position 2, kGil, and sets money_won.
  for (int t = 0; t < 8; ++t)
    if (entries[t] == e) return set_other_target(frame, ctx, self, static_cast<OtherTarget>(t), value);
  no_handler(ctx, table, n, e);
}

// Each list belongs to one table, and its order must follow OtherTarget. Entry 0 means kMoney in
// this list but kNone in the next, so pairing a table with the other list would misroute writes.
constexpr uint32_t kSetOtherEntries[8] = {0, 10, 12, 14, 16, 18, 20, 21};
constexpr uint32_t kSetValueOtherEntries[8] = {13, 37, 40, 43, 46, 49, 52, 0};

}  // namespace

GUEST_NAMED(BattleClass_BSC_GetFlag, "BattleClass::BSC_GetFlag(int, int)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  // The object is held in x19, which the AArch64 calling convention preserves across calls, and is
  // read back from there.
  ctx->x[19] = guest_pointer(ctx, 0);
  const uint32_t kind = guest_uint(ctx, 1);
  const int32_t id = guest_int(ctx, 2);
  BattleClass* b = battle_of(ctx->x[19]);
  BTLACT* a = script_actor(ctx->x[19]);
  bool r = false;
  if (kind <= 5) {
    switch (const uint32_t e = script_table_entry(kGetFlagKinds, kind)) {
      case 0:
        // The order of the tests matters: the actor and the range are checked before the byte is
        // touched.
        r = a != nullptr && in(id, kBtlScriptFlagCount) && btl_byte(a, kBtlScriptFlags + id) != 0;
        break;
      case 5:
        r = a != nullptr && get_actor_flag(ctx, a, id);
        break;
      case 21:
        r = in(id, kScriptFlags) && b->battle_script_flags[id] != 0;
        break;
      case 27:
      case 30: {
        const uint32_t field_kind = e == 27 ? 2 : 4;
        // A bool result is defined only in the low byte of the register, so the upper bits are
        // masked off before the test.
        r = (call_args(frame, ctx, FieldClass_IsFlagEnabled,
                       {game_address() + offsetof(GameClass, field), field_kind, static_cast<uint32_t>(id)}) &
             0xff) != 0;
        break;
      }
      case 38:
        r = get_system_flag(ctx, b, id);
        break;
      default:
        no_handler(ctx, kGetFlagKinds, kind, e);
    }
  }
  guest_return_bool(ctx, r);
}

GUEST_NAMED(BattleClass_BSC_SetFlag, "BattleClass::BSC_SetFlag(int, int, bool)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  const uint32_t kind = guest_uint(ctx, 1);
  const int32_t id = guest_int(ctx, 2);
  // Only the low byte of the argument carries the bool; higher bits must not turn the flag on.
  const bool on = (guest_uint(ctx, 3) & 0xff) != 0;
  if (kind > 5) return;
  BattleClass* b = battle_of(ctx->x[19]);
  BTLACT* a = script_actor(ctx->x[19]);
  switch (const uint32_t e = script_table_entry(kSetFlagKinds, kind)) {
    case 0:
      if (a != nullptr && in(id, kBtlScriptFlagCount)) btl_byte(a, kBtlScriptFlags + id) = on ? 1 : 0;
      return;
    case 5:
      if (a != nullptr) set_actor_flag(a, id, on);
      return;
    case 26:
      if (in(id, kScriptFlags)) b->battle_script_flags[id] = on ? 1 : 0;
      return;
    // Both field kinds share one call: entry 30 passes field kind 2 and entry 34 passes 4, the
    // same numbers BSC_GetFlag uses for its entries 27 and 30.
    case 30:
    case 34:
      call_args(
          frame, ctx, FieldClass_SetFlag,
          {game_address() + offsetof(GameClass, field), e == 30 ? 2u : 4u, static_cast<uint32_t>(id), on ? 1u : 0u});
      return;
    case 43:
      set_system_flag(ctx, b, id, on);
      return;
    default:
      no_handler(ctx, kSetFlagKinds, kind, e);
  }
}

GUEST_NAMED(BattleClass_BSC_GetValue, "BattleClass::BSC_GetValue(int, int)") {
  GuestFrame frame(ctx, kPlace, 64, GuestSaves{}.x(19, 20, 21));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_uint(ctx, 1);
  ctx->x[21] = guest_uint(ctx, 2);
  const uint32_t kind = static_cast<uint32_t>(ctx->x[20]);
  const int32_t id = static_cast<int32_t>(ctx->x[21]);
  int32_t r = 0;
  if (kind <= 6) {
    switch (const uint32_t e = script_table_entry(kGetValueKinds, kind)) {
      case 0:
        r = in(id, kScriptVariables) ? battle_of(ctx->x[19])->script_variables[id] : 0;
        break;
      // Kinds 1 and 2 are split by the kind itself, not by the entry. The actor is taken as an
      // address because BSC_GetParamValue receives it as an argument; without an actor the result
      // stays 0.
      case 4: {
        const uint64_t a = script_actor_addr(ctx->x[19]);
        if (a == 0) break;
        if (kind == 1)
          r = in(id, kBtlScriptValueCount) ? btl_word(guest_ptr<BTLACT>(a), kBtlScriptValues + 4 * id) : 0;
        else if (kind == 2)
          r = static_cast<int32_t>(
              call_args(frame, ctx, BattleClass_BSC_GetParamValue, {ctx->x[19], a, static_cast<uint32_t>(id)}));
        break;
      }
      case 24:
        // The operand packs two halves: 0x00120001 asks for item 0x12 with selector 1, and
        // 0x10000000 for the actor's turn item with selector 0.
        r = get_item_value(frame, ctx, ctx->x[19], static_cast<uint32_t>(id) >> 16, id & 0xffff);
        break;
      case 60: {
        // The lower bound sits in the upper half: 0x000a0014 means 10 to 20, a span of 10, and
        // Rand gets 11 because both ends are counted. Reversed bounds return low without a draw.
        const int32_t low = static_cast<int32_t>(static_cast<uint32_t>(id) >> 16), high = id & 0xffff;
        const int32_t span = arm::sub(high, low);
        r = span < 0
                ? low
                : arm::add(low, static_cast<int32_t>(call_args(frame, ctx, GameClass_Rand,
                                                               {game_address(), static_cast<uint32_t>(span + 1)})));
        break;
      }
      case 72:
        r = get_other(frame, ctx, ctx->x[19], static_cast<uint32_t>(id));
        break;
      // The operand is the value itself, so a script can pass a constant where a value is
      // expected.
      case 80:
        r = id;
        break;
      default:
        no_handler(ctx, kGetValueKinds, kind, e);
    }
  }
  guest_return_int(ctx, r);
}

GUEST_NAMED(BattleClass_BSC_SetValue, "BattleClass::BSC_SetValue(int, int, int)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  const uint32_t kind = guest_uint(ctx, 1);
  const int32_t id = guest_int(ctx, 2);
  const int32_t value = guest_int(ctx, 3);
  // Kind 0 has to be refused first, or kind - 1 would wrap to 0xffffffff as a table index.
  if (kind == 0 || kind > 6) return;
  switch (const uint32_t e = script_table_entry(kSetValueKinds, kind - 1)) {
    case 0: {
      BTLACT* a = script_actor(ctx->x[19]);
      if (a != nullptr && in(id, kBtlScriptValueCount)) btl_word(a, kBtlScriptValues + 4 * id) = value;
      return;
    }
    case 6:
      // Unlike the read, which passes the actor's address, this call hands over the battle object
      // with just the id and value.
      call_args(frame, ctx, BattleClass_BSC_SetParamValue,
                {ctx->x[19], static_cast<uint32_t>(id), static_cast<uint32_t>(value)});
      return;
    case 10:
      if (in(id, kScriptVariables)) battle_of(ctx->x[19])->script_variables[id] = value;
      return;
    case 15:
      set_item_value(frame, ctx, ctx->x[19], static_cast<uint32_t>(id) >> 16, id & 0xffff, value);
      return;
    // A kind with this entry is accepted but can't be written, so the script carries on instead of
    // stopping in no_handler.
    case 21:
      return;
    case 23:
      set_other(frame, ctx, ctx->x[19], static_cast<uint32_t>(id), value, kSetValueOther, kSetValueOtherEntries);
      return;
    default:
      no_handler(ctx, kSetValueKinds, kind - 1, e);
  }
}

GUEST_NAMED(BattleClass_BSC_GetOtherValue, "BattleClass::BSC_GetOtherValue(int)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  guest_return_int(ctx, get_other(frame, ctx, ctx->x[19], guest_uint(ctx, 1)));
}

GUEST_NAMED(BattleClass_BSC_SetOtherValue, "BattleClass::BSC_SetOtherValue(int, int)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  // The same setter as BSC_SetValue uses, but with this method's own table and matching entry
  // list.
  set_other(frame, ctx, ctx->x[19], guest_uint(ctx, 1), guest_int(ctx, 2), kSetOther, kSetOtherEntries);
}

GUEST_NAMED(BattleClass_BSC_GetItemValue, "BattleClass::BSC_GetItemValue(int, int)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  // Item and selector arrive as separate arguments here, not packed into one operand, yet 0x1000
  // still stands for the actor's item.
  guest_return_int(ctx, get_item_value(frame, ctx, ctx->x[19], guest_uint(ctx, 1), guest_uint(ctx, 2)));
}

GUEST_NAMED(BattleClass_BSC_SetItemValue, "BattleClass::BSC_SetItemValue(int, int, int)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  set_item_value(frame, ctx, ctx->x[19], guest_uint(ctx, 1), guest_uint(ctx, 2), guest_int(ctx, 3));
}

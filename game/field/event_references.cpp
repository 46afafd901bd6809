// References of the event script: a kind and three parameters naming a
// literal, a flag, a variable, a random number, a packed position or a value
// of the party, the members, the clock and keys, a map cell, an event, an
// item, the battle settings or the map. Every choice goes through the
// game's byte tables.
//
// Safe forms (parameters come from scripts, event headers and the player's
// system data): an indirect operand outside V2's 32 variables reads 0;
// flags of the references' own kind table stay inside their kind's size and
// the scenario slots (else 0); an encounter word is read only for a record
// below the count and a word 0-5; a constant table entry only inside the
// loaded image; an event id that is neither the player nor a loaded event
// gives the diagnostic and 0, and so does a chara or passability query
// without a chara; V1 numbers of the system data outside V1's 128 variables
// read 0; an item without a record reads 0, its held count only for ids
// 0-639; a cell without an attribute row reads 0.
#include "game/field/event_references.h"

#include <cstddef>

#include "game/core/data/data_tables.guest.h"
#include "game/core/data/message_tables.guest.h"
#include "game/core/save/save_scene.guest.h"
#include "game/core/state/abilities.guest.h"
#include "game/core/state/items.guest.h"
#include "game/core/state/keys.guest.h"
#include "game/core/state/levels.guest.h"
#include "game/core/state/magic.guest.h"
#include "game/core/state/party.guest.h"
#include "game/core/top/app.h"
#include "game/core/top/game_class.h"
#include "game/core/top/game_strings.guest.h"
#include "game/engine/resource/resource_calls.h"
#include "game/field/chara_maths.guest.h"
#include "game/field/chara_pass.guest.h"
#include "game/field/event_appear.guest.h"
#include "game/field/event_info_queries.guest.h"
#include "game/field/event_queries.guest.h"
#include "game/field/event_references.guest.h"
#include "game/field/event_runtime.guest.h"
#include "game/field/event_tables.guest.h"
#include "game/field/event_waits.guest.h"
#include "game/field/field_chara.guest.h"
#include "game/field/field_class.h"
#include "game/field/field_flags.guest.h"
#include "game/field/field_flags.h"
#include "game/field/field_image.h"
#include "game/field/field_images.guest.h"
#include "game/field/field_pending.guest.h"
#include "game/field/map_model.guest.h"
#include "game/field/member_data.h"
#include "game/field/scene_effects.guest.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"
#include "runtime/guest_hooks.h"
#include "runtime/image.h"

using engine::call_args;

namespace {

using namespace field_image::references;

// Turns a script reference, a kind with three parameters, into one number. GetReference looks the
// kind up in a byte table of the image and either computes the answer itself or passes the
// parameters to a family function, which picks its case through tables of its own. Kinds,
// sub-kinds and parameters that are refused give a diagnostic and 0, while a table byte that
// matches no listed handler is fatal. The file-local helpers hold computations that several entry
// points share, so a change in one of them shows in GetReference and in the separate functions at
// the end alike.
constexpr int32_t kKinds = 19;
constexpr int32_t kItems = 640;
// The number of words in one encounter record, used both as the limit of a word number and as the
// stride between records.
constexpr int32_t kZoneWords = 6;
// System data bytes that name a V1 variable can hold up to 255, so the upper half of their range
// falls outside and reads 0.
constexpr int32_t kV1Count = 128;

FieldClass* field_of(uint64_t f) { return guest_ptr<FieldClass>(f); }
uint32_t w(int32_t v) { return static_cast<uint32_t>(v); }

// Nothing bounds the index here: callers compare it with the table's length first.
uint8_t entry(uint64_t table, uint32_t i) { return guest_read<uint8_t>(guest_image_addr(table + i)); }

// The diagnostic text of a bad argument (not shown).
void diagnose(GuestFrame& frame, GuestContext* ctx, uint64_t format, std::initializer_list<uint32_t> args) {
  // This loads the argument registers from 0 upward, so a caller that needs its own parameters
  // later must have copied them out before.
  guest_set_pointer(ctx, 0, game_address());
  guest_set_pointer(ctx, 1, guest_image_addr(format));
  // Registers 0 and 1 hold the game and the format; the values for the text follow from 2.
  int n = 2;
  for (uint32_t a : args) guest_set_word(ctx, n++, a);
  frame.call(GameClass_sprintf);
}

int32_t call_int(GuestFrame& frame, GuestContext* ctx, GuestFn fn, std::initializer_list<uint64_t> args) {
  return static_cast<int32_t>(call_args(frame, ctx, fn, args));
}
bool call_bool(GuestFrame& frame, GuestContext* ctx, GuestFn fn, std::initializer_list<uint64_t> args) {
  // Only the low byte of a returned bool carries meaning, so the rest of the register is masked
  // off.
  return (call_args(frame, ctx, fn, args) & 0xff) != 0;
}

// Layer 1, x 6, y 3 gives 0x100306. The parts are joined without masks, so an x above 255 would
// run into the bits of y.
int32_t pack(int32_t layer, int32_t x, int32_t y) { return static_cast<int32_t>(w(layer) << 20 | w(x) | w(y) << 8); }

// Step i (0-7) of the direction table's x (0) or y (1) half; 0 outside.
int32_t direction_step(int axis, int32_t i) {
  // The image holds a pointer to the table, not the table itself, so it is followed on each use.
  const uint64_t table = guest_read<uint64_t>(guest_image_addr(kDirectionsWord));
  if (table == 0 || i < 0 || i >= 8) return 0;
  // Eight x steps come first, then eight y steps: the y step of direction 2 is word 10, at byte
  // 40.
  return guest_read<int32_t>(table + 4 * static_cast<uint64_t>(axis * 8 + i));
}

int32_t v1(const FieldClass* f, uint32_t n) { return n < kV1Count ? f->vars_v1[n] : 0; }
uint8_t system_byte(const FieldClass* f, uint64_t at) {
  // Without system data this reads 0. A lookup built on it then uses V1 variable 0, and the
  // player's id is then taken as 0.
  return f->system_data != 0 ? guest_read<uint8_t>(f->system_data + at) : 0;
}

int32_t constant(int32_t index) {
  const uint64_t table = guest_read<uint64_t>(guest_image_addr(kConstantsWord));
  // The index is sign-extended, so a negative one points below the table instead of far above it.
  const uint64_t at = table + 4 * static_cast<uint64_t>(static_cast<int64_t>(index));
  // Tests the first and the last byte of the word, so one that straddles the end of the image also
  // reads 0.
  if (!guest_in_image(at) || !guest_in_image(at + 3)) return 0;
  return static_cast<int32_t>(guest_read<uint32_t>(at));
}

int32_t random(GuestFrame& frame, GuestContext* ctx, int32_t low, int32_t high) {
  // Rolls over ten times the span and then divides by 10. For low 3 and high 8 the call asks for
  // 50, and a roll of 47 gives 3 + 4 = 7.
  const int32_t r = call_int(frame, ctx, GameClass_Rand, {game_address(), w(arm::mul(arm::sub(high, low), 10))});
  return arm::add(low, arm::div(r, 10));
}

int32_t encounter_word(const FieldClass* f, int32_t zone, int32_t word) {
  // The whole range is tested before the index is formed, so the product below stays within the
  // table.
  if (f->encounter_zones == 0 || zone < 0 || zone >= f->encounter_count || word < 0 || word >= kZoneWords) return 0;
  // Records lie one after the other: zone 2, word 1 is word 13, at byte 52.
  return guest_read<int32_t>(f->encounter_zones + 4 * static_cast<uint64_t>(zone * kZoneWords + word));
}

int32_t flag_bit(GuestFrame& frame, GuestContext* ctx, uint64_t table, const uint8_t (&areas)[5], uint64_t field,
                 uint32_t kind, int32_t index) {
  // Index 37 is bit 5 of word 1; this takes the bit and the division below takes the word.
  const uint32_t shift = w(index) & 31;
  // Kind 5 is a single word in the game object, so only the low five bits of the index matter and
  // index 33 reads bit 1 again.
  if (kind == 5) return static_cast<int32_t>(game_object()->flags_kind5 >> shift & 1);
  if (kind > 5) {
    diagnose(frame, ctx, kFlagFormat, {kind, w(index)});
    return 0;
  }
  // A negative index must be stopped here, because a small one divided by 32 would come out as
  // word 0 and read a real flag.
  const uint64_t at = index >= 0 ? field_flag_word_at(ctx, table, areas, field, kind, arm::div(index, 32)) : 0;
  return at != 0 ? static_cast<int32_t>(guest_read<uint32_t>(at) >> shift & 1) : 0;
}

// The sum of word 1 of every encounter record.
int32_t encounter_sum(const FieldClass* f) {
  int32_t sum = 0;
  // The count alone drives the loop; if the record table is absent, encounter_word gives 0 for
  // each zone and so the sum is 0.
  for (int32_t z = 0; z < f->encounter_count; ++z) sum = arm::add(sum, encounter_word(f, z, 1));
  return sum;
}

// Keys held (0), triggered (1) or repeated (2): the result bits of the key
// table's masks that pass the test.
int32_t keys(GuestFrame& frame, GuestContext* ctx, int32_t test) {
  // The order is the meaning of the test number: 0 held, 1 triggered, 2 repeated.
  static constexpr GuestFn kTests[3] = {GameClass_KeyState, GameClass_KeyTrigger, GameClass_KeyRepeat};
  uint32_t acc = 0;
  for (uint64_t i = 0; i < 8; ++i) {
    const uint64_t masks = guest_read<uint64_t>(guest_image_addr(kKeyMasksWord));
    const uint64_t bits = guest_read<uint64_t>(guest_image_addr(kKeyBitsWord));
    // Guards both pointers and the index into kTests, so an unknown test gives 0 for the whole
    // result.
    if (masks == 0 || bits == 0 || test < 0 || test > 2) continue;
    // The collected bits are kept in the guest frame during the key call and read back from there,
    // so the caller's frame must have room for a local word.
    guest_write<uint32_t>(frame.local(0), acc);
    const bool on = call_bool(frame, ctx, kTests[test], {game_address(), guest_read<uint32_t>(masks + 4 * i)});
    acc = guest_read<uint32_t>(frame.local(0));
    // Masks and result bits are parallel tables: if entries 1 and 3 pass, the result is their two
    // bit words joined.
    if (on) acc |= guest_read<uint32_t>(guest_read<uint64_t>(guest_image_addr(kKeyBitsWord)) + 4 * i);
  }
  return static_cast<int32_t>(acc);
}

// The pushed script button's id from the control widget's result, else -1.
int32_t script_button(const FieldClass* f) {
  if (f->widget == 0) return -1;
  const int32_t kind = guest_read<int32_t>(f->widget + 64);
  const uint32_t param = guest_read<uint32_t>(f->widget + 68);
  // The parameter counts only for kind 1 with bit 16 set: 0x10005 means button 5. The answer -1
  // keeps "nothing pushed" apart from button 0.
  return kind == 1 && (param & 0x10000) != 0 ? static_cast<int32_t>(param & 0xffff) : -1;
}

// The map's properties as the map references and GetMapInfoValue name
// them.
enum class MapValue {
  kMap,
  // The value in effect, element 0 of its parameter pair; the matching kDefault entry is element 1
  // of the same pair.
  kRate,
  kZones,
  kParam3,
  kParam4,
  kParam5,
  kParam6,
  kMusic,
  kEncounterMusic,
  // Not stored anywhere: it is added up from the encounter records when asked for.
  kZoneSum,
  kItemBlock,
  kTeleport,
  kMinimap,
  kDefaultRate,
  kDefaultMusic,
  kDefaultEncounterMusic,
};
// Links one byte value found in an image table to the property that it selects.
struct MapHandler {
  uint8_t handler;
  MapValue value;
};
// Used with the sixteen-entry table of GetMapInfoValue. The numbers belong to that table alone: 0
// means the map here, but the rate in the list below.
constexpr MapHandler kMapInfoHandlers[] = {
    {0, MapValue::kMap},
    {11, MapValue::kRate},
    {14, MapValue::kZones},
    {17, MapValue::kParam3},
    {20, MapValue::kParam4},
    {23, MapValue::kParam5},
    {26, MapValue::kParam6},
    {29, MapValue::kMusic},
    {32, MapValue::kEncounterMusic},
    {35, MapValue::kZoneSum},
    {46, MapValue::kItemBlock},
    {49, MapValue::kTeleport},
    {52, MapValue::kMinimap},
    {55, MapValue::kDefaultRate},
    {58, MapValue::kDefaultMusic},
    {61, MapValue::kDefaultEncounterMusic},
};
// Has no entry for the map number, the item block, teleport or the minimap; GetReferenceMap
// answers item block and teleport through sub-kind 1 instead.
constexpr MapHandler kMapReferenceHandlers[] = {
    {0, MapValue::kRate},         {22, MapValue::kZones},        {25, MapValue::kParam3},
    {28, MapValue::kParam4},      {31, MapValue::kMusic},        {34, MapValue::kEncounterMusic},
    {37, MapValue::kZoneSum},     {46, MapValue::kParam5},       {49, MapValue::kParam6},
    {52, MapValue::kDefaultRate}, {55, MapValue::kDefaultMusic}, {58, MapValue::kDefaultEncounterMusic},
};

int32_t map_value(const FieldClass* f, MapValue v) {
  switch (v) {
    case MapValue::kMap:
      return f->current_map;
    case MapValue::kRate:
      return f->map_param7[0];
    case MapValue::kZones:
      return f->encounter_count;
    case MapValue::kParam3:
      return f->map_param3;
    case MapValue::kParam4:
      return f->map_param4;
    case MapValue::kParam5:
      return f->map_param5;
    case MapValue::kParam6:
      return f->map_param6;
    case MapValue::kMusic:
      return f->map_param1[0];
    case MapValue::kEncounterMusic:
      return f->map_param2[0];
    case MapValue::kZoneSum:
      // Walks the encounter records on each request, so it follows changes to them.
      return encounter_sum(f);
    case MapValue::kItemBlock:
      return f->item_block;
    case MapValue::kTeleport:
      return f->teleport_allowed;
    case MapValue::kMinimap:
      return f->minimap_flag;
    case MapValue::kDefaultRate:
      return f->map_param7[1];
    case MapValue::kDefaultMusic:
      return f->map_param1[1];
    case MapValue::kDefaultEncounterMusic:
      return f->map_param2[1];
  }
  // Reached only by a value outside the enumeration, as the cases above cover its members.
  return 0;
}

// The map value entry i of the table selects; an unlisted value is fatal.
template <size_t N>
int32_t map_value_at(GuestContext* ctx, const FieldClass* f, uint64_t table, uint32_t i, const MapHandler (&list)[N]) {
  // The parameter picks a byte and the byte picks the property: in the GetMapInfoValue list a byte
  // of 14 leads to kZones and so to the encounter count.
  const uint8_t v = entry(table, i);
  for (const MapHandler& h : list)
    if (h.handler == v) return map_value(f, h.value);
  // Reports the address of the entry as well as its value, so the bad byte can be found in the
  // image.
  guest_fatal_jump_table(ctx, table + i, v);
}

// The index of a table entry's value among a switch's handler values; a
// value none of them carries is fatal.
template <size_t N>
int32_t handler_index(GuestContext* ctx, uint64_t at, uint16_t value, const uint16_t (&handlers)[N]) {
  // The position in the array is the result, and callers add it to a first code, so reordering a
  // handler array changes which data is returned.
  for (size_t k = 0; k < N; ++k)
    if (handlers[k] == value) return static_cast<int32_t>(k);
  guest_fatal_jump_table(ctx, at, value);
}

// The player's chara, or null.
const FieldChara* player_of(const FieldClass* f) { return guest_ptr<FieldChara>(f->player_chara); }

}  // namespace

// ---- Families ----------------------------------------------------------------------

// Member data of member 0-23 by sub-kind and parameter.
GUEST_NAMED(FieldClass_GetReferenceChara, "FieldClass::GetReferenceChara(int, int, int)") {
  GuestFrame frame(ctx, kPlace, 32);
  // Taken unsigned, so negative numbers become large and a single upper limit rejects them too.
  const uint32_t member = guest_uint(ctx, 1), sub = guest_uint(ctx, 2);
  const int32_t p = guest_int(ctx, 3);
  // The shared way out for a refused sub-kind or parameter: it reports the parameter and the
  // member, then returns 0.
  auto bad = [&] {
    diagnose(frame, ctx, kCharaFormat, {w(p), member});
    guest_return_int(ctx, 0);
  };
  if (sub >= 8) return bad();
  const uint8_t handler = entry(kCharaSubs, sub);
  int32_t code = -1;
  switch (handler) {
    case 0:
      if (p != 0 && p != 1) return bad();
      // Parameters 0 and 1 are the data codes themselves.
      code = p;
      break;
    case 15:
      if (p < 0 || p > 2) return bad();
      // Gives codes 19, 20 and 21 for parameters 0, 1 and 2.
      code = 19 + p;
      break;
    case 32: {
      // Codes 2-18 by the halfword table's handler values.
      static constexpr uint16_t kLevels[17] = {0,   362, 374, 386, 398, 410, 422, 434, 446,
                                               458, 470, 482, 494, 506, 518, 530, 542};
      if (p < 0 || p > 16) return bad();
      // These entries are 16 bits wide, since the handler values go beyond a byte, so the
      // parameter is scaled by 2.
      const uint64_t at = kCharaValues + 2 * static_cast<uint64_t>(p);
      const uint16_t v = guest_read<uint16_t>(guest_image_addr(at));
      // A table value of 374 stands at place 2 of the array and so gives code 4.
      code = 2 + handler_index(ctx, at, v, kLevels);
      break;
    }
    case 53:
      // The parameter is not tested here; it travels on to member_value as the slot number.
      code = field_members::kAbilitySlotCode;
      break;
    case 65:
    case 111: {
      // Codes 22-26 (equipment slots) and 30-34 (equip-disable bits).
      static constexpr uint16_t kEquip[5] = {0, 131, 143, 155, 167}, kBits[5] = {0, 136, 148, 160, 172};
      if (p < 0 || p > 4) return bad();
      // Both handlers take parameters 0-4 but use different tables, and each table's values are
      // listed in its own array below, so table and array must be switched together.
      const uint64_t at = (handler == 65 ? kCharaEquip : kCharaEquipBits) + w(p);
      const uint8_t v = guest_read<uint8_t>(guest_image_addr(at));
      code = handler == 65 ? 22 + handler_index(ctx, at, v, kEquip) : 30 + handler_index(ctx, at, v, kBits);
      break;
    }
    case 86:
      // Returns at once, because the answer comes from a query of its own and not from a data
      // code. Bit 0 alone is kept as the yes or no.
      return guest_return_int(ctx, call_int(frame, ctx, GameClass_IsAbilityLearn, {game_address(), member, w(p)}) & 1);
    case 96:
      if (p != 0 && p != 1) return bad();
      // The order is crossed: parameter 0 asks for code 28 and parameter 1 for code 27.
      code = p == 0 ? 28 : 27;
      break;
    default:
      guest_fatal_jump_table(ctx, kCharaSubs + sub, handler);
  }
  // Tested after the code is known, so the message can name both. A bad parameter is therefore
  // reported before a bad member.
  if (member >= field_members::kMembers) {
    diagnose(frame, ctx, field_members::kMemberFormat, {member, w(code)});
    return guest_return_int(ctx, 0);
  }
  // The parameter goes along with the code, because the ability slot code needs it to choose the
  // slot.
  guest_return_int(ctx, field_members::member_value(frame, ctx, member, code, p));
}

// The party, money, teleport words, the player's chara, jobs, magic and
// memory counters.
GUEST_NAMED(FieldClass_GetReferenceParty, "FieldClass::GetReferenceParty(int, int, int)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  // Kept in a saved register, since the calls below overwrite the argument registers and the
  // player's case still needs the field.
  ctx->x[19] = guest_pointer(ctx, 0);
  const int32_t p1 = guest_int(ctx, 1), p = guest_int(ctx, 3);
  const uint32_t sub = guest_uint(ctx, 2);
  auto bad = [&] {
    diagnose(frame, ctx, kPartyFormat, {w(p), w(p1)});
    guest_return_int(ctx, 0);
  };
  if (sub >= 8) return bad();
  const uint8_t handler = entry(kPartySubs, sub);
  const uint64_t g = game_address();
  switch (handler) {
    case 0:
      if (p != 0) return bad();
      // Hands the first parameter back unchanged: the id named by the script is itself the value.
      return guest_return_int(ctx, p1);
    case 2:
      // Parameters 0-4 are places in the party, 5 is the member under control and 6 the number of
      // members.
      if (p >= 0 && p <= 4) return guest_return_int(ctx, call_int(frame, ctx, GameClass_GetPartyMemberID, {g, w(p)}));
      if (p == 5) {
        // The control query gives a place, not an id, so a second call turns it into the member's
        // id.
        const int32_t pos = call_int(frame, ctx, GameClass_GetControlMemberPos, {g});
        return guest_return_int(ctx, call_int(frame, ctx, GameClass_GetPartyMemberID, {game_address(), w(pos)}));
      }
      if (p == 6) return guest_return_int(ctx, call_int(frame, ctx, GameClass_GetMemberNum, {g}));
      return bad();
    case 12:
      if (p < 0 || p > 3) return bad();
      return guest_return_int(ctx, game_object()->teleport[p]);
    case 23: {
      if (p < 0 || p > 5) return bad();
      const FieldClass* f = field_of(ctx->x[19]);
      // May be null; the chara's values then read 0, while the current map is still answered since
      // it comes from the field.
      const FieldChara* c = player_of(f);
      const uint8_t v = entry(kPlayerValues, w(p));
      int32_t r = 0;
      switch (v) {
        case 0:
          r = c != nullptr ? pack(c->layer, c->cell_x, c->cell_y) : 0;
          break;
        case 60:
          r = c != nullptr ? c->cell_x : 0;
          break;
        case 63:
          r = c != nullptr ? c->cell_y : 0;
          break;
        case 66:
          r = c != nullptr ? c->layer : 0;
          break;
        case 69:
          r = c != nullptr ? c->face_dir : 0;
          break;
        case 72:
          r = f->current_map;
          break;
        default:
          guest_fatal_jump_table(ctx, kPlayerValues + w(p), v);
      }
      return guest_return_int(ctx, r);
    }
    case 40:
      return guest_return_int(ctx, call_int(frame, ctx, GameClass_GetMoney, {g}));
    case 47:
      // Bit 0 is kept as the yes or no; the parameter goes straight to the query as the job
      // number.
      return guest_return_int(ctx, call_int(frame, ctx, GameClass_IsLearnJob, {g, w(p)}) & 1);
    case 54:
      return guest_return_int(ctx, call_int(frame, ctx, GameClass_IsLearnMagicGlobal, {g, w(p)}) & 1);
    case 62:
      return guest_return_int(ctx, call_int(frame, ctx, GameClass_GetMemory, {g, w(p)}));
    default:
      guest_fatal_jump_table(ctx, kPartySubs + sub, handler);
  }
}

// The clock, the story part, keys and scene results, the image's value
// table.
GUEST_NAMED(FieldClass_GetReferenceEtc, "FieldClass::GetReferenceEtc(int, int, int)") {
  // Large enough for the local word in which keys() holds its bits between calls.
  GuestFrame frame(ctx, kPlace, 64, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  const int32_t p1 = guest_int(ctx, 1), p = guest_int(ctx, 3);
  const uint32_t sub = guest_uint(ctx, 2);
  auto bad = [&] {
    diagnose(frame, ctx, kEtcFormat, {w(p1), sub, w(p)});
    guest_return_int(ctx, 0);
  };
  if (sub >= 5) return bad();
  const uint8_t handler = entry(kEtcSubs, sub);
  switch (handler) {
    case 0: {
      if (p < 0 || p > 5) return bad();
      const int32_t t = field_of(ctx->x[19])->timer_count;
      // A separate source from the field's timer: three of the six values come from the timer and
      // three from the play time in milliseconds.
      const int64_t ms = game_object()->play_time_ms;
      const uint8_t v = entry(kClockValues, w(p));
      int64_t r = 0;
      switch (v) {
        case 0:
          r = t;
          break;
        case 103:
          r = arm::div(t, 900);
          break;
        case 112:
          // The timer is counted in fifteenths, with 900 to the larger unit: 1000 gives 66 whole
          // fifteens less 1 times 60, so 6, and 1 from the case above.
          r = arm::sub(arm::div(t, 15), arm::mul(arm::div(t, 900), 60));
          break;
        case 130:
          // Hours are not wrapped. A play time of 3,725,000 ms gives 1 here, 2 for the minutes and
          // 5 for the seconds.
          r = arm::div<int64_t>(ms, 3600000);
          break;
        case 77:
          // Total minutes first, then the remainder by 60, so whole hours drop out.
          r = arm::rem<int64_t>(arm::div<int64_t>(ms, 60000), 60);
          break;
        case 147:
          r = arm::rem<int64_t>(arm::div<int64_t>(ms, 1000), 60);
          break;
        default:
          guest_fatal_jump_table(ctx, kClockValues + w(p), v);
      }
      return guest_return_int(ctx, static_cast<int32_t>(r));
    }
    case 11:
      return guest_return_int(ctx, game_object()->story_no);
    case 19: {
      if (p < 0 || p > 5) return bad();
      const uint8_t v = entry(kEtcInputs, w(p));
      switch (v) {
        case 0:
          // The parameter doubles as the test number, so entries that lead here make sense only
          // for 0, 1 and 2; keys() gives 0 for others.
          return guest_return_int(ctx, keys(frame, ctx, p));
        case 75:
          return guest_return_int(ctx, call_int(frame, ctx, GameClass_GetSaveSceneResultCode, {game_address()}));
        case 149:
          return guest_return_int(ctx, call_int(frame, ctx, FieldClass_GetSceneEffectActive, {ctx->x[19]}));
        case 154:
          return guest_return_int(ctx, script_button(field_of(ctx->x[19])));
        default:
          guest_fatal_jump_table(ctx, kEtcInputs + w(p), v);
      }
    }
    case 65:
      if (p < 0 || p > 9) return bad();
      // Ten words stored in the image itself, read at the parameter without a pointer between.
      return guest_return_int(ctx, guest_read<int32_t>(guest_image_addr(kEtcTable + 4 * w(p))));
    case 80:
      // The parameter is neither used nor tested for this sub-kind.
      return guest_return_int(ctx, 0);
    default:
      guest_fatal_jump_table(ctx, kEtcSubs + sub, handler);
  }
}

// A map cell's chip, appearing event, attributes and floor.
GUEST_NAMED(FieldClass_GetReferenceMapPosition, "FieldClass::GetReferenceMapPosition(int, int, int)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  // The third parameter is a packed position as pack() builds it, not three separate numbers.
  const uint32_t sub = guest_uint(ctx, 2), pos = guest_uint(ctx, 3);
  if (sub >= 7) {
    diagnose(frame, ctx, kCellFormat, {guest_uint(ctx, 1), sub, pos});
    return guest_return_int(ctx, 0);
  }
  // Undoes pack(): 0x100306 gives layer 1, x 6, y 3. Bits 16-19 and those above 23 are ignored, so
  // height and turn count bits do no harm.
  const uint32_t layer = pos >> 20 & 15, x = pos & 0xff, y = pos >> 8 & 0xff;
  const uint8_t handler = entry(kCellSubs, sub);
  const uint64_t f = ctx->x[19];
  switch (handler) {
    case 0:
      return guest_return_int(ctx, call_int(frame, ctx, FieldClass_GetChipIDOfPosition, {f, layer, x, y}));
    case 14: {
      const uint64_t h = call_args(frame, ctx, FieldClass_GetAppearEventDataOfPosition, {f, layer, x, y});
      // A cell where no event appears gives -1 rather than 0, so it cannot be mistaken for an
      // event with id 0.
      if (h == 0) return guest_return_int(ctx, -1);
      return guest_return_int(ctx, call_int(frame, ctx, FieldClass_GetEventID, {ctx->x[19], h}));
    }
    case 22:
    case 30:
    case 34:
    case 38: {
      const uint64_t row = call_args(frame, ctx, FieldClass_GetChipAttributeInfoOfPosition, {f, layer, x, y});
      // Four sub-kinds share one lookup and differ in the word read from the attribute row. The
      // last branch takes whatever is left, so a case label added above needs its own offset here.
      const uint64_t at = handler == 22 ? 4 : handler == 30 ? 28 : handler == 34 ? 32 : 36;
      return guest_return_int(ctx, row != 0 ? guest_read<int32_t>(row + at) : 0);
    }
    case 26:
      return guest_return_int(ctx, call_int(frame, ctx, FieldClass_GetFloorAttributeOfPosition, {f, layer, x, y}));
    default:
      guest_fatal_jump_table(ctx, kCellSubs + sub, handler);
  }
}

// An event's (or the player's) header bytes, running records, position,
// chara and passability.
GUEST_NAMED(FieldClass_GetReferenceEvent, "FieldClass::GetReferenceEvent(int, int, int)") {
  // Needs room for six saved registers and for the four words that moved() keeps in the frame.
  GuestFrame frame(ctx, kPlace, 96, GuestSaves{}.x(19, 20, 21, 22, 23, 24));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_uint(ctx, 1);  // event id
  ctx->x[21] = guest_uint(ctx, 2);  // sub-kind
  ctx->x[22] = guest_uint(ctx, 3);  // parameter
  const int32_t id = static_cast<int32_t>(ctx->x[20]), p = static_cast<int32_t>(ctx->x[22]);
  const uint32_t sub = static_cast<uint32_t>(ctx->x[21]);
  auto bad = [&] {
    diagnose(frame, ctx, kEventFormat, {w(id), sub, w(p)});
    guest_return_int(ctx, 0);
  };
  // Looked up for the player as well; the player need not be in the event tables, so a result of
  // -1 is not yet an error.
  const int32_t index = call_int(frame, ctx, FieldClass_EventIDToIndex, {ctx->x[19], w(id)});
  ctx->x[23] = w(index);
  // The player is recognised by an id held in byte 11 of the system data.
  const bool player = id == system_byte(field_of(ctx->x[19]), 11);
  if (!player && index < 0) return bad();
  // Stays 0 for the player, so header() may only be used once the player has been ruled out.
  ctx->x[24] = player ? 0 : call_args(frame, ctx, FieldClass_GetEventData, {ctx->x[19], w(index)});
  // Comes after the event test, so an unknown event is refused first whatever the sub-kind.
  if (sub >= 5) return bad();
  const uint8_t handler = entry(kEventSubs, sub);
  auto header = [&](uint64_t at) { return guest_read<uint8_t>(ctx->x[24] + at); };
  auto chara = [&]() { return call_args(frame, ctx, FieldClass_GetCharaOfEventID, {ctx->x[19], w(id)}); };
  switch (handler) {
    case 0: {
      if (p < 0 || p > 11) return bad();
      const uint8_t v = entry(kEventValues, w(p));
      // These three values work without a header or an index: the active state is asked by id, one
      // returns the id itself, and one has a fixed answer for the player.
      const bool reads_event = v != 166 && v != 237 && v != 244;
      // Stops the player before the switch, since the other cases would read through a header
      // address of 0 or use an index that may be -1.
      if (player && reads_event) return bad();
      const uint32_t i = static_cast<uint32_t>(ctx->x[23]);
      switch (v) {
        case 0:
          return guest_return_int(ctx, header(4));
        case 152:
          return guest_return_int(ctx, header(5));
        case 156:
          return guest_return_int(ctx, call_int(frame, ctx, FieldClass_GetCurrentEventInfoLine, {ctx->x[19], i}));
        case 166:
          return guest_return_int(ctx, call_int(frame, ctx, FieldClass_GetEventActiveState, {ctx->x[19], w(id)}));
        case 174:
          return guest_return_int(ctx, call_int(frame, ctx, FieldClass_GetPrevEventInfoID, {ctx->x[19], i}));
        case 184:
          return guest_return_int(ctx, call_int(frame, ctx, FieldClass_GetPrevEventInfoLine, {ctx->x[19], i}));
        case 194:
          return guest_return_int(ctx, call_int(frame, ctx, FieldClass_GetRootEventInfoID, {ctx->x[19], i}));
        case 204:
          return guest_return_int(ctx, call_int(frame, ctx, FieldClass_GetRootEventInfoLine, {ctx->x[19], i}));
        case 214: {
          // A nonzero byte 7 marks a fixed event, whose flags are worked out from its option byte;
          // a chara event reports the flags its chara has now.
          if (header(7) != 0)
            return guest_return_int(ctx,
                                    call_int(frame, ctx, FieldClass_EventOptionToCharaFlags, {ctx->x[19], header(6)}));
          const uint64_t c = chara();
          if (c == 0) return bad();
          return guest_return_int(ctx, static_cast<int32_t>(guest_ptr<FieldChara>(c)->flags));
        }
        case 226:
          return guest_return_int(ctx, call_int(frame, ctx, FieldClass_GetEventBootCondition, {ctx->x[19], i}));
        case 237:
          return guest_return_int(ctx, id);
        case 244:
          // The player counts as 1 here; an event gives byte 47 of its header.
          return guest_return_int(ctx, player ? 1 : header(47));
        default:
          guest_fatal_jump_table(ctx, kEventValues + w(p), v);
      }
    }
    case 13: {
      if (p < 0 || p > 22) return bad();
      int32_t x = 0, y = 0, layer = 0, dir = 0;
      // The player and chara events move, so their cell comes from the chara. A fixed event takes
      // it from the header and keeps direction 0.
      if (player || header(7) == 0) {
        const FieldChara* c = guest_ptr<FieldChara>(chara());
        if (c == nullptr) return bad();
        x = c->cell_x;
        y = c->cell_y;
        layer = c->layer;
        dir = c->face_dir;
      } else {
        // The same three header bytes that GetEventPosition reads for a fixed event.
        x = header(2);
        y = header(3);
        layer = header(46);
      }
      const uint8_t v = entry(kEventPositions, w(p));
      // Steps x and then y on the event's layer through the two cell functions and packs the
      // result. What is needed after the first call is put in the frame and read back from there.
      auto moved = [&](int32_t dx, int32_t dy) {
        guest_write<int32_t>(frame.local(0), layer);
        guest_write<int32_t>(frame.local(4), y);
        guest_write<int32_t>(frame.local(8), dy);
        const int32_t nx = call_int(frame, ctx, FieldClass_ToMoveCellX, {ctx->x[19], w(layer), w(x), w(dx)});
        guest_write<int32_t>(frame.local(12), nx);
        const int32_t l = guest_read<int32_t>(frame.local(0));
        const int32_t ny = call_int(
            frame, ctx, FieldClass_ToMoveCellY,
            {ctx->x[19], w(l), w(guest_read<int32_t>(frame.local(4))), w(guest_read<int32_t>(frame.local(8)))});
        return pack(l, guest_read<int32_t>(frame.local(12)), ny);
      };
      switch (v) {
        case 0: {
          // Builds a unit step from the parameter without a table: 5 gives (-1, 0), 6 gives (0,
          // -1), 7 gives (1, 0) and 8 gives (0, 1).
          const int32_t u = arm::sub(static_cast<int32_t>(w(arm::sub(p, 5)) & 0xfe), 1);
          return guest_return_int(ctx, moved(arm::mul(p & 1, u), arm::mul(u, arm::sub(p, 5) & 1)));
        }
        case 24:
          // Takes both halves of the same direction, counted from parameter 9. A number outside
          // 0-7 gives steps of 0.
          return guest_return_int(ctx, moved(direction_step(0, p - 9), direction_step(1, p - 9)));
        // Only the x of the neighbouring cell, with directions counted from parameter 13; the next
        // case does the same for y from 17.
        case 41:
          return guest_return_int(ctx, call_int(frame, ctx, FieldClass_ToMoveCellX,
                                                {ctx->x[19], w(layer), w(x), w(direction_step(0, p - 13))}));
        case 53:
          return guest_return_int(ctx, call_int(frame, ctx, FieldClass_ToMoveCellY,
                                                {ctx->x[19], w(layer), w(y), w(direction_step(1, p - 17))}));
        case 158:
          return guest_return_int(ctx, x);
        case 174:
          return guest_return_int(ctx, pack(layer, x, y));
        case 177:
          return guest_return_int(ctx, y);
        case 179:
          return guest_return_int(ctx, layer);
        case 181:
          return guest_return_int(ctx, dir);
        case 183:
          // A yes or no for layer 0, not the layer number.
          return guest_return_int(ctx, layer == 0 ? 1 : 0);
        case 186:
          // Flips the lowest bit, which pairs the directions: 0 with 1 and 2 with 3.
          return guest_return_int(ctx, dir ^ 1);
        default:
          guest_fatal_jump_table(ctx, kEventPositions + w(p), v);
      }
    }
    case 22:
      // The byte that tells fixed events from chara events; the player gives 0, like a chara
      // event.
      return guest_return_int(ctx, player ? 0 : header(7));
    case 26: {
      const uint64_t c = chara();
      // Both tests come before the image call, which needs the chara's image slot.
      if (c == 0 || p < 0 || p > 3) return bad();
      // The header address is no longer needed, so its register now keeps the chara across the
      // image call, after which the pointer is formed again.
      ctx->x[24] = c;
      const uint64_t img =
          call_args(frame, ctx, FieldClass_GetCharaImageInfo, {ctx->x[19], w(guest_ptr<FieldChara>(c)->image_slot)});
      const FieldChara* fc = guest_ptr<FieldChara>(ctx->x[24]);
      const uint8_t v = entry(kEventCharaValues, w(p));
      switch (v) {
        case 0:
          return guest_return_int(ctx, fc->anime_set);
        case 112:
          // A chara without image information gives 0 here and in the next case, while the two
          // animation values come from the chara and need no image.
          return guest_return_int(ctx, img != 0 ? guest_read<int32_t>(img) : 0);
        case 114:
          return guest_return_int(ctx, img != 0 ? guest_read<int32_t>(img + 4) : 0);
        case 116:
          return guest_return_int(ctx, fc->anime_id);
        default:
          guest_fatal_jump_table(ctx, kEventCharaValues + w(p), v);
      }
    }
    case 45: {
      const uint64_t c = chara();
      if (c == 0) return bad();
      const FieldChara* fc = guest_ptr<FieldChara>(c);
      // The starting point is the chara's own cell; parameter 0 and numbers outside 1-10 leave it
      // unchanged.
      int32_t layer = fc->layer, x = fc->cell_x, y = fc->cell_y;
      if (p >= 3 && p <= 10) {
        // Eight choices in two groups of four: parameter 8 gives 5, so layer 1 and direction 1.
        const int32_t g = p - 3;
        layer = g >> 2;
        x = arm::add(x, direction_step(0, g & 3));
        y = arm::add(y, direction_step(1, g & 3));
      } else if (p == 1 || p == 2) {
        // Parameters 1 and 2 ask about the chara's own cell on layer 0 or 1.
        layer = p - 1;
      }
      const uint32_t f = static_cast<uint32_t>(
          call_int(frame, ctx, FieldClass_GetPassFlags, {ctx->x[19], c, w(layer), w(x), w(y), 15}));
      // A low bit survives only if the bit four places above it is clear: 0x4d has low bits 1101
      // and high bits 0100, which leaves 1001, so 9.
      return guest_return_int(ctx, static_cast<int32_t>(f & ~(f >> 4) & 15));
    }
    default:
      guest_fatal_jump_table(ctx, kEventSubs + sub, handler);
  }
}

// An item's id, record fields and held count.
GUEST_NAMED(FieldClass_GetReferenceItem, "FieldClass::GetReferenceItem(int, int, int)") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20, 21));
  ctx->x[19] = guest_uint(ctx, 1);  // item id
  ctx->x[20] = guest_uint(ctx, 2);  // sub-kind
  ctx->x[21] = guest_uint(ctx, 3);  // parameter
  // Done before the sub-kind is tested; a result of 0 is no error, because the readers below then
  // give 0.
  const uint64_t rec = call_args(frame, ctx, GameClass_GetItemData, {game_address(), ctx->x[19]});
  const int32_t item = static_cast<int32_t>(ctx->x[19]), p = static_cast<int32_t>(ctx->x[21]);
  const uint32_t sub = static_cast<uint32_t>(ctx->x[20]);
  auto bad = [&] {
    diagnose(frame, ctx, kItemFormat, {w(item), sub, w(p)});
    guest_return_int(ctx, 0);
  };
  if (sub >= 7) return bad();
  const uint8_t handler = entry(kItemSubs, sub);
  // Both readers give 0 without a record, so the cases below need no test of their own.
  auto byte = [&](uint64_t at) { return rec != 0 ? int32_t{guest_read<uint8_t>(rec + at)} : 0; };
  auto word = [&](uint64_t at) { return rec != 0 ? static_cast<int32_t>(guest_read<uint32_t>(rec + at)) : 0; };
  switch (handler) {
    case 0:
      // The id is returned as given, even when no record belongs to it.
      if (p == 0) return guest_return_int(ctx, item);
      if (p == 1) return guest_return_int(ctx, 0);
      return bad();
    case 4:
      return guest_return_int(ctx, byte(16));
    case 6:
      if (p == 0) return guest_return_int(ctx, byte(24));
      if (p == 1) return guest_return_int(ctx, word(20));
      if (p == 2) return guest_return_int(ctx, byte(49));
      return bad();
    case 13: {
      const GameClass* g = game_object();
      // The two bag arrays are indexed by item id, so the id must be in range and both arrays
      // present before either is read.
      if (item < 0 || item >= kItems || g->bag_order == 0 || g->bag_counts == 0) return guest_return_int(ctx, 0);
      // An order entry of -1 means that the item is not held, and the count word is then not
      // looked at.
      if (guest_read<int32_t>(g->bag_order + 4 * w(item)) == -1) return guest_return_int(ctx, 0);
      return guest_return_int(ctx, guest_read<int32_t>(g->bag_counts + 4 * w(item)));
    }
    case 27:
      if (p < 0 || p > 3) return bad();
      // Four neighbouring bytes of the record, 40 to 43, chosen by the parameter.
      return guest_return_int(ctx, byte(40 + w(p)));
    case 32: {
      if (p < 0 || p > 8) return bad();
      // The nine s16 values from +56.
      static constexpr uint16_t kValues[9] = {0, 18, 20, 22, 24, 26, 28, 30, 32};
      const int32_t k = handler_index(ctx, kItemValues + w(p), entry(kItemValues, w(p)), kValues);
      // A table value of 20 stands at place 2 and so reads the halfword at 60. The values are
      // signed, so negative ones keep their sign.
      return guest_return_int(ctx, rec != 0 ? int32_t{guest_read<int16_t>(rec + 56 + 2 * w(k))} : 0);
    }
    case 53:
      return guest_return_int(ctx, word(92));
    default:
      guest_fatal_jump_table(ctx, kItemSubs + sub, handler);
  }
}

// The battle settings: variables of V1 named by the system data, the
// battle state.
GUEST_NAMED(FieldClass_GetReferenceBattle, "FieldClass::GetReferenceBattle(int, int, int)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  const uint32_t sub = guest_uint(ctx, 2);
  const int32_t p = guest_int(ctx, 3);
  // Reads the first parameter from its register when it runs, so it may be used only before a call
  // has overwritten that register, as is the case here.
  auto bad = [&] {
    diagnose(frame, ctx, kBattleFormat, {guest_uint(ctx, 1), sub, w(p)});
    guest_return_int(ctx, 0);
  };
  // True for sub-kinds from 4 up, and for negative ones because the number is unsigned.
  if ((sub >> 2) != 0) return bad();
  const FieldClass* f = field_of(ctx->x[19]);
  // Two steps: the system data byte names a V1 variable, and that variable holds the value. A map
  // maker's setting thus decides which variable is read.
  auto var = [&](uint64_t at) { return v1(f, system_byte(f, at)); };
  const uint8_t handler = entry(kBattleSubs, sub);
  switch (handler) {
    case 0:
      if (p < 0 || p > 2) return bad();
      // Counts downward: parameters 0, 1 and 2 use bytes 46, 45 and 44.
      return guest_return_int(ctx, var(46 - static_cast<uint64_t>(p)));
    case 14:
      // The same variable as parameter 2 of the case above, reached without a parameter.
      return guest_return_int(ctx, var(44));
    case 27: {
      if (p < 0 || p > 3) return bad();
      const uint8_t v = entry(kBattlePositions, w(p));
      switch (v) {
        case 0:
          // Bytes 41, 42 and 43 name the variables for x, y and layer, so the layer comes first in
          // the call but last in the data.
          return guest_return_int(ctx, pack(var(43), var(41), var(42)));
        case 52:
          return guest_return_int(ctx, var(41));
        case 61:
          return guest_return_int(ctx, var(42));
        case 70:
          return guest_return_int(ctx, var(43));
        default:
          guest_fatal_jump_table(ctx, kBattlePositions + w(p), v);
      }
    }
    case 65:
      return guest_return_int(ctx, call_int(frame, ctx, FieldClass_GetReferenceBattleState, {ctx->x[19]}));
    default:
      guest_fatal_jump_table(ctx, kBattleSubs + sub, handler);
  }
}

// The map's properties; a rule site of the host at the entry.
GUEST_FUNCTION(FieldClass_GetReferenceMap, 0x3cf588, "FieldClass::GetReferenceMap(int, int, int)") {
  // Runs before the frame is opened and before an argument is read, so the hook meets the
  // registers as the caller left them.
  HOOK_ENTRY(ctx, enh_hook_game, kOffset);
  GuestFrame frame(ctx, kOffset, 16);
  const FieldClass* f = field_of(guest_pointer(ctx, 0));
  const uint32_t sub = guest_uint(ctx, 2);
  const int32_t p = guest_int(ctx, 3);
  // Answered without the byte table: parameter 0 is the item block and 1 the teleport permission.
  if (sub == 1 && (p == 0 || p == 1)) return guest_return_int(ctx, p == 1 ? f->teleport_allowed : f->item_block);
  // The limit of 11 matches the twelve entries of the value table and must hold before the table
  // is read.
  if (sub == 0 && p >= 0 && p <= 11)
    return guest_return_int(ctx, map_value_at(ctx, f, kMapValues, w(p), kMapReferenceHandlers));
  // Other sub-kinds, and parameters outside the two ranges above, end here.
  diagnose(frame, ctx, kMapFormat, {guest_uint(ctx, 1), sub, w(p)});
  guest_return_int(ctx, 0);
}

// ---- The reference -----------------------------------------------------------------

GUEST_NAMED(FieldClass_GetReference, "FieldClass::GetReference(int, int, int, int)") {
  GuestFrame frame(ctx, kPlace, 64, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  const uint32_t kind = guest_uint(ctx, 1);
  const int32_t p1 = guest_int(ctx, 2), p2 = guest_int(ctx, 3), p3 = guest_int(ctx, 4);
  // Passes the three parameters on without the kind. The family function's result stays in the
  // return register, so the cases below return without setting one.
  auto family = [&](GuestFn fn) { call_args(frame, ctx, fn, {ctx->x[19], w(p1), w(p2), w(p3)}); };
  // The kind's name and the parameters in two texts; the parameters kept
  // in the frame across the calls.
  auto bad_kind = [&] {
    guest_write<uint32_t>(frame.local(0), kind);
    guest_write<int32_t>(frame.local(4), p1);
    guest_write<int32_t>(frame.local(8), p2);
    guest_write<int32_t>(frame.local(12), p3);
    // Asked for first, because the name is an argument of the first text; an out-of-range kind
    // still gets a name from the fallback.
    const uint64_t name = call_args(frame, ctx, FieldClass_GetReferenceName, {ctx->x[19], kind});
    call_args(frame, ctx, GameClass_sprintf,
              {game_address(), guest_image_addr(kKindFormat), name, guest_read<uint32_t>(frame.local(0))});
    call_args(frame, ctx, GameClass_sprintf,
              {game_address(), guest_image_addr(kKindFormat2), guest_read<uint32_t>(frame.local(4)),
               guest_read<uint32_t>(frame.local(8)), guest_read<uint32_t>(frame.local(12))});
    guest_return_int(ctx, 0);
  };
  // Must come before the table read. The kind is unsigned, so a negative one is refused here too.
  if (kind >= kKinds) return bad_kind();
  const uint8_t handler = entry(kKindTable, kind);
  const FieldClass* f = field_of(ctx->x[19]);
  switch (handler) {
    case 0:
      return guest_return_int(ctx, constant(p3));
    case 4: {
      // The handler values that belong to kFlagKinds. GetReferenceFlag reads another table and
      // lists other values, so the two arrays must not be exchanged.
      static constexpr uint8_t kAreas[5] = {0, 139, 142, 146, 151};
      // The second parameter is the flag kind and the third the flag index; the first is not used.
      return guest_return_int(ctx, flag_bit(frame, ctx, kFlagKinds, kAreas, ctx->x[19], w(p2), p3));
    }
    case 20:
      return guest_return_int(ctx, p3 != 0 ? 1 : 0);
    case 23:
      return family(FieldClass_GetReferenceChara);
    case 31:
      return family(FieldClass_GetReferenceParty);
    case 39:
      return family(FieldClass_GetReferenceEtc);
    case 47:
      return family(FieldClass_GetReferenceMapPosition);
    case 55:
      // The bounds are the second and third parameters.
      return guest_return_int(ctx, random(frame, ctx, p2, p3));
    case 71:
      // GetVariable leaves its result in the return register, which is why no value is set before
      // returning.
      call_args(frame, ctx, FieldClass_GetVariable, {ctx->x[19], w(p2), w(p3)});
      return;
    case 78:
      return family(FieldClass_GetReferenceEvent);
    case 86:
      return family(FieldClass_GetReferenceItem);
    case 94:
      return family(FieldClass_GetReferenceBattle);
    case 102:
      // A kind that is inside the table but has no value of its own: it is answered like an
      // unknown kind, with the diagnostic and 0.
      return bad_kind();
    case 122:
      return guest_return_int(ctx, pack(p1, p2, p3));
    case 125:
      return family(FieldClass_GetReferenceMap);
    case 133:
      // The first parameter is the encounter record and the second the word within it.
      return guest_return_int(ctx, encounter_word(f, p1, p2));
    case 177:
      return guest_return_int(ctx, p3);
    default:
      guest_fatal_jump_table(ctx, kKindTable + kind, handler);
  }
}

// V2[value] when indirect, else the value.
GUEST_NAMED(FieldClass_GetReferenceIndex, "FieldClass::GetReferenceIndex(bool, int)") {
  const FieldClass* f = field_of(guest_pointer(ctx, 0));
  const int32_t value = guest_int(ctx, 2);
  // Only the low byte of the flag is tested, as it is a bool; the plain value is returned without
  // a range check.
  guest_return_int(ctx, (ctx->x[1] & 0xff) != 0 ? field_references::v2(f, value) : value);
}

// ---- Functions of their own with the references' computations -----------------------

GUEST_FUNCTION(FieldClass_GetMapInfoValue, 0x3ccb04, "FieldClass::GetMapInfoValue(int)") {
  const uint32_t index = guest_uint(ctx, 1);
  if (index >= 16) {
    // Opened only for the diagnostic, as the normal path makes no guest call and needs no frame.
    GuestFrame frame(ctx, kOffset, 16);
    diagnose(frame, ctx, kMapInfoFormat, {index});
    return guest_return_int(ctx, 0);
  }
  guest_return_int(ctx, map_value_at(ctx, field_of(guest_pointer(ctx, 0)), kMapInfoValues, index, kMapInfoHandlers));
}

// 2 with bit 10 of the battle's state word, else 1 while bit 9 is clear.
GUEST_FUNCTION(FieldClass_GetReferenceBattleState, 0x3cccdc, "FieldClass::GetReferenceBattleState()") {
  const uint32_t bits = game_object()->battle.state_flags;
  // Bit 10 outranks bit 9: 0x600 gives 2, 0x200 gives 0 and a clear word gives 1.
  guest_return_int(ctx, (bits & 0x400) != 0 ? 2 : (bits & 0x200) == 0 ? 1 : 0);
}

GUEST_FUNCTION(FieldClass_GetReferenceFlag, 0x3cd6a4, "FieldClass::GetReferenceFlag(int, int, int)") {
  GuestFrame frame(ctx, kOffset, 16);
  // Goes with kFlagKindsOwn, the table this function reads in place of the one GetReference uses.
  static constexpr uint8_t kAreas[5] = {0, 20, 23, 27, 32};
  guest_return_int(
      ctx, flag_bit(frame, ctx, kFlagKindsOwn, kAreas, guest_pointer(ctx, 0), guest_uint(ctx, 2), guest_int(ctx, 3)));
}

GUEST_FUNCTION(FieldClass_GetReferenceName, 0x3cdae4, "FieldClass::GetReferenceName(int)") {
  // Limited by the same count as the kinds, so a kind that GetReference refuses gets the fallback
  // name.
  guest_return_pointer(ctx, field_name_at(kReferenceNames, guest_uint(ctx, 1), kKinds));
}

GUEST_FUNCTION(FieldClass_GetReferenceConstant, 0x3cdb0c, "FieldClass::GetReferenceConstant(int, int, int)") {
  // Only the third parameter counts; the bounds test against the image is inside constant().
  guest_return_int(ctx, constant(guest_int(ctx, 3)));
}

GUEST_FUNCTION(FieldClass_GetReferenceBool, 0x3cdb1c, "FieldClass::GetReferenceBool(int, int, int)") {
  guest_return_bool(ctx, guest_int(ctx, 3) != 0);
}

GUEST_FUNCTION(FieldClass_GetReferenceValue, 0x3cf0c8, "FieldClass::GetReferenceValue(int, int, int)") {
  // The third parameter is itself the value, as in GetReference's case for a literal.
  guest_return_int(ctx, guest_int(ctx, 3));
}

GUEST_FUNCTION(FieldClass_GetReferenceParam, 0x3cf0d0, "FieldClass::GetReferenceParam(int, int, int)") {
  guest_return_int(ctx, guest_int(ctx, 3));
}

GUEST_FUNCTION(FieldClass_GetReferenceRandom, 0x3cf524, "FieldClass::GetReferenceRandom(int, int, int)") {
  GuestFrame frame(ctx, kOffset, 16);
  // Low and high are the second and third parameters; the frame is there because the roll calls
  // the game's generator.
  guest_return_int(ctx, random(frame, ctx, guest_int(ctx, 2), guest_int(ctx, 3)));
}

GUEST_FUNCTION(FieldClass_GetReferencePosition, 0x3cf57c, "FieldClass::GetReferencePosition(int, int, int)") {
  // The parameters arrive in the order layer, x, y, which is the order pack() takes.
  guest_return_int(ctx, pack(guest_int(ctx, 1), guest_int(ctx, 2), guest_int(ctx, 3)));
}

GUEST_FUNCTION(FieldClass_GetReferenceEncountZone, 0x3cf764, "FieldClass::GetReferenceEncountZone(int, int, int)") {
  // A missing record table, an unknown zone or a word outside 0-5 reads 0 inside encounter_word.
  guest_return_int(ctx, encounter_word(field_of(guest_pointer(ctx, 0)), guest_int(ctx, 1), guest_int(ctx, 2)));
}

GUEST_FUNCTION(FieldClass_GetReferenceScriptButton, 0x3cfa78, "FieldClass::GetReferenceScriptButton()") {
  guest_return_int(ctx, script_button(field_of(guest_pointer(ctx, 0))));
}

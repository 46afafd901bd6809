// The story state commands of the event script: each decodes its operands
// (indirect ones from the script variables V2) and calls the game's state
// operations; none waits, jumps or changes the field mode.
//
// Safe forms (scripts are the player's data): a member id outside 0-23
// changes nothing where the command does not check it (the equip-disable
// word, the look, the name, a member's abilities and spells); a name is
// copied at most 47 bytes, cut at a whole UTF-8 character; a forced equipment part outside 0-4 takes and
// stores nothing; a party position outside 0-7 counts as taken when the free test
// asks for its member.
#include "game/field/story_commands.h"

#include <algorithm>
#include <cstddef>
#include <initializer_list>

#include "game/core/data/message_tables.guest.h"
#include "game/core/data/utf8_fit.h"
#include "game/core/state/abilities.guest.h"
#include "game/core/state/items.guest.h"
#include "game/core/state/job_status.guest.h"
#include "game/core/state/levels.guest.h"
#include "game/core/state/magic.guest.h"
#include "game/core/state/member_status.h"
#include "game/core/state/party.guest.h"
#include "game/core/top/app.guest.h"
#include "game/core/top/app.h"
#include "game/core/top/game_strings.guest.h"
#include "game/engine/resource/resource_calls.h"
#include "game/field/event_conditions.guest.h"
#include "game/field/event_references.h"
#include "game/field/field_flags.guest.h"
#include "game/field/field_image.h"
#include "game/field/field_messages.guest.h"
#include "game/field/field_party.guest.h"
#include "game/field/member_changes.guest.h"
#include "game/field/member_changes.h"
#include "game/field/member_data.guest.h"
#include "game/field/member_data.h"
#include "game/field/script_commands.h"
#include "game/menu/equip_rules.guest.h"
#include "runtime/arith.h"
#include "runtime/rule_limits.h"

using engine::call_args;

namespace {

// Party-wide commands walk positions 0-7 with this bound, and the free test in script_member_entry
// uses it too.
constexpr int32_t kPartySlots = 8;
// The bits RECOVER takes away. 0x02 and 0x100 are not among them, so a condition of 0x20FF comes
// out as 0x02 and 0x101 as 0x100.
constexpr uint32_t kRecoverCleared = 0x20FD;
constexpr int32_t kEntryOptionCode = 27;  // the diagnostic's second number
constexpr int32_t kPositionCode = 28;     // member data code of the party position
// Opcodes that share a handler with others; script_learning and script_member_points compare
// c.opcode with them to pick the operation.
constexpr uint8_t kOpAbility = 13, kOpMagic = 14, kOpMemberHp = 16;

uint32_t u(int32_t v) { return static_cast<uint32_t>(v); }
// The unsigned cast turns a negative id into a very large number, so one comparison rejects both
// -1 and 24. It has to pass before an id indexes the members array.
bool is_member(int32_t id) { return static_cast<uint32_t>(id) < static_cast<uint32_t>(kMemberRecords); }

uint64_t call(ScriptCommand& c, GuestFn fn, std::initializer_list<uint64_t> args) {
  return call_args(c.frame, c.ctx, fn, args);
}
// Keeps the low 32 bits as a signed number, so an "empty" answer can be compared with -1 directly.
int32_t ask(ScriptCommand& c, GuestFn fn, std::initializer_list<uint64_t> args) {
  return static_cast<int32_t>(call(c, fn, args));
}
// Only the low byte of the result counts as the answer; whatever stands in the higher bits is
// ignored.
bool yes(ScriptCommand& c, GuestFn fn, std::initializer_list<uint64_t> args) { return (call(c, fn, args) & 0xFF) != 0; }

// With the operand's indirect bit on, v is not the value but an index into V2: if V2[4] holds 104,
// operand 4 yields 104.
int32_t indirect(const ScriptCommand& c, bool on, int32_t v) { return on ? field_references::v2(c.f(), v) : v; }

// The format is given as an image address and translated here. Both numbers are passed each time,
// so a format with one %d leaves b unused.
void diagnose(ScriptCommand& c, uint64_t format, int32_t a, int32_t b = 0) {
  call(c, GameClass_sprintf, {game_address(), guest_image_addr(format), u(a), u(b)});
}

// Callers test the address for 0 before they dereference the record.
MEMBER_STATUS* record(uint64_t m) { return guest_ptr<MEMBER_STATUS>(m); }

// The record of the member's party slot; 0 when it is not in the party.
uint64_t party_record(ScriptCommand& c, int32_t member) {
  // Two lookups, member to position and position to record. Callers must expect 0: some test for
  // it, others hand it on to the field rule.
  const int32_t slot = ask(c, FieldClass_GetMemberPosition, {c.field(), u(member)});
  return call(c, GameClass_GetPartyMemberData, {game_address(), u(slot)});
}
// The party loops treat a result of 0 as an empty position and skip it.
uint64_t slot_record(ScriptCommand& c, int32_t slot) {
  return call(c, GameClass_GetPartyMemberData, {game_address(), u(slot)});
}

// Bit 0 of the item's equip flags. The range test comes first because the number may be a script
// operand or whatever a hand slot holds, and it indexes the item table.
bool two_handed(int32_t item) {
  if (item < 0 || item >= kItemCount) return false;
  return (game_object()->items[item].equip_flags & 1) != 0;
}

// The hand freed through the menu's rules, emptied when they refuse.
void free_hand(ScriptCommand& c, int32_t hand, int32_t member) {
  // The menu's way is tried first because it puts the item back into the bag. Only on a refusal is
  // the slot zeroed directly, and then nothing is added to the bag.
  if (!yes(c, MenuClass_UnEquip, {game_address() + offsetof(GameClass, menu), u(hand), u(member)}))
    game_object()->members[member].equip[hand] = 0;
}

// Guards the direct writes to equip[], which has five entries; the part comes from the command
// line as a raw byte.
bool is_part(int32_t p) { return p >= 0 && p < 5; }

}  // namespace

// Byte 1 goes through undecoded, byte 2 is the indirect mask, then come five words at offsets 3,
// 5, 7, 9 and 11 and a 32-bit operand at 13. With mask 0x22, operands 1 and 5 are read from V2 and
// the rest are literal.
void script_variable_command(ScriptCommand& c) {
  const uint32_t mask = c.line.b(2);
  // The operands are decoded into the field's own script_params, so they remain readable there
  // after the command.
  int32_t* p = c.f()->script_params;
  for (int32_t i = 0; i < 5; ++i) p[i] = indirect(c, ((mask >> i) & 1) != 0, c.line.w(3 + 2 * i));
  p[5] = indirect(c, ((mask >> 5) & 1) != 0, c.line.d(13));
  // Byte 1 goes between the third and fourth operands. The setter tells its arguments apart by
  // position alone, so this order has to stay.
  call(c, FieldClass_SetReferenceVariable,
       {c.field(), u(p[0]), u(p[1]), u(p[2]), c.line.b(1), u(p[3]), u(p[4]), u(p[5])});
}

void script_flag_command(ScriptCommand& c) {
  // The mask is byte 1 and three words follow: kind, index and operation. With kind 5, operation 1
  // sets the flag, 2 toggles it and 0 clears it.
  const int32_t* p = script_operands(c, 1, 3);
  call(c, FieldClass_SetReferenceFlag, {c.field(), u(p[0]), u(p[1]), u(p[2])});
}

// Operation 0 sets the value (and on a stopped timer its opening), 1 stops,
// 2 runs; then the shown bit, or without it a timer that was opening runs
// at once, hidden.
void script_timer_command(ScriptCommand& c) {
  // Bits of the field's state byte. The literal 0xB in the hidden branch below is kRunning, kShown
  // and kOpening together, so it must change along with them.
  constexpr uint8_t kRunning = 1, kShown = 2, kCountsUp = 4, kOpening = 8;
  // The timer counts fifteen steps to the second: 2 minutes 30 seconds is 2 * 900 + 30 * 15 =
  // 2250.
  constexpr int32_t kStepsPerMinute = 900, kStepsPerSecond = 15;
  const uint8_t op = c.line.b(1);
  const int32_t* p = script_operands(c, 4, 2);
  FieldClass* f = c.f();
  if (op == 1) {
    // Stopping clears the run bit alone; the count stays, so operation 2 can resume from it.
    f->state_byte &= static_cast<uint8_t>(~kRunning);
  } else if (op == 2) {
    f->state_byte |= kRunning;
  } else if (op == 0) {
    // Indirect operands can be any 32-bit value, and an overflow with the plain int operators
    // would be undefined, so the arm:: helpers do the arithmetic.
    const int32_t value = arm::add(arm::mul(p[0], kStepsPerMinute), arm::mul(p[1], kStepsPerSecond));
    // A timer already running takes the new count without opening again, and its opening step is
    // left as it was.
    if ((f->state_byte & kRunning) == 0) {
      f->state_byte |= kOpening;
      f->timer_open_step = 0;
    }
    // The counting direction changes only with operation 0; stop and run leave the bit alone.
    f->state_byte = static_cast<uint8_t>(c.line.b(3) != 0 ? (f->state_byte | kCountsUp) : (f->state_byte & ~kCountsUp));
    f->timer_count = value;
  }
  // Runs after each operation, on the state it left. Setting a stopped timer with byte 2 at 0 goes
  // from 0x02 to 0x0A above, then here to 0x01: opening and shown drop out, running comes in, and
  // the count-up bit would survive.
  if (c.line.b(2) != 0)
    f->state_byte |= kShown;
  else if ((f->state_byte & kOpening) != 0)
    f->state_byte = static_cast<uint8_t>((f->state_byte & ~0xB) | kRunning);
  else
    f->state_byte &= static_cast<uint8_t>(~kShown);
}

void script_money_add(ScriptCommand& c) {
  // Byte 1 is a plain switch, not a mask, and the amount is 32 bits wide. A negative amount takes
  // money: 1000 with -200 leaves 800.
  call(c, GameClass_AddMoney, {game_address(), u(indirect(c, c.line.b(1) != 0, c.line.d(2)))});
}

void script_item_add(ScriptCommand& c) {
  // Item and amount; the amount is signed, so -3 on a stock of 5 leaves 2.
  const int32_t* p = script_operands(c, 1, 2);
  call(c, GameClass_AddItem, {game_address(), u(p[0]), u(p[1])});
}

// Tries the menu's rules first and writes the slot itself only when they refuse and the force byte
// is set. Item 0 means take off.
void script_equip(ScriptCommand& c) {
  const bool force = c.line.b(1) != 0;
  const int32_t part = c.line.b(2);
  const int32_t* p = script_operands(c, 3, 2);
  const int32_t member = p[0], item = p[1];
  // The later steps index members[member] directly, so a bad id has to end the command here.
  if (!is_member(member)) return diagnose(c, field_image::kEquipMemberFormat, member);
  const uint64_t menu = game_address() + offsetof(GameClass, menu);
  if (item == 0) {
    // The order of the conditions matters: UnEquip runs in each case, and the slot is zeroed only
    // if it refused, force is on and the part is 0-4. With 99 swords in the bag a forced removal
    // empties the slot and the bag stays at 99.
    if (!yes(c, MenuClass_UnEquip, {menu, u(part), u(member)}) && force && is_part(part))
      game_object()->members[member].equip[part] = 0;
    return;
  }
  // Three ways to be done: the rules equipped the item, force is off, or the part does not exist.
  // The part is tested before the bag is touched, so a forced part 7 costs no item.
  if (yes(c, MenuClass_Equip, {menu, u(item), u(part), u(member)}) || !force || !is_part(part)) return;
  // One piece leaves the bag for the forced slot. The result is not looked at, so the item is put
  // on even if the bag held none.
  call(c, GameClass_AddItem, {game_address(), u(item), u(-1)});
  MEMBER_STATUS& m = game_object()->members[member];
  m.equip[part] = static_cast<int16_t>(item);
  // Parts 0 and 1 are the hands, and a two-handed item may not share them. Forcing one into hand 1
  // frees hand 0; parts 2-4 free neither.
  if (two_handed(item)) {
    if (part == 1) free_hand(c, 0, member);
    if (part == 0) free_hand(c, 1, member);
  } else if (part == 1 && two_handed(m.equip[0])) {
    // The reverse case: a one-handed item is forced beside a two-handed one. A shield put in hand
    // 1 next to a great sword in hand 0 sends the sword to the bag.
    free_hand(c, 0, member);
  } else if (part == 0 && two_handed(m.equip[1])) {
    free_hand(c, 1, member);
  }
}

void script_job_change(ScriptCommand& c) {
  const int32_t* p = script_operands(c, 1, 2);
  const int32_t member = p[0], job = p[1];
  // Comes before the job test because the last step takes the address of members[member].
  if (!is_member(member)) return diagnose(c, field_image::kJobMemberFormat, member);
  // A job that has not been learned is reported and the member keeps the present one.
  if (!yes(c, GameClass_IsLearnJob, {game_address(), u(job)}))
    return diagnose(c, field_image::kJobUnlearnedFormat, job);
  call(c, GameClass_ChangeJob, {game_address(), guest_addr(&game_object()->members[member]), u(job)});
}

// ABILITY and MAGIC: flags bit 1 the whole party, else the member; bit 0
// learns. JOB_CONTROL: bit 0 learns the job.
void script_learning(ScriptCommand& c) {
  const uint64_t g = game_address();
  if (c.opcode == kOpAbility || c.opcode == kOpMagic) {
    const bool ability = c.opcode == kOpAbility;
    const uint32_t member = c.line.b(1);
    // An ability number is one byte and a spell number a word, which moves the flags from offset 3
    // to offset 4.
    const uint32_t what = ability ? c.line.b(2) : u(c.line.w(2));
    const uint8_t flags = c.line.b(ability ? 3 : 4);
    const bool learn = (flags & 1) != 0;
    // Party-wide learning writes the common set and does not look at the member byte; the member's
    // own set stays as it was.
    if ((flags & 2) != 0) {
      const GuestFn fn = ability ? (learn ? GameClass_LearnAbilityGlobal : GameClass_ForgetAbilityGlobal)
                                 : (learn ? GameClass_LearnMagicGlobal : GameClass_ForgetMagicGlobal);
      // The global operations take no member argument, unlike the per-member ones below.
      call(c, fn, {g, what});
    } else if (is_member(static_cast<int32_t>(member))) {
      const GuestFn fn = ability ? (learn ? GameClass_LearnAbility : GameClass_ForgetAbility)
                                 : (learn ? GameClass_LearnMagic : GameClass_ForgetMagic);
      call(c, fn, {g, member, what});
    }
    return;
  }
  // Byte 1 of this command is not read; the job is byte 2 and the flags are byte 3.
  call(c, (c.line.b(3) & 1) != 0 ? GameClass_LearnJob : GameClass_ForgetJob, {g, c.line.b(2)});
}

// MEMBER_HP and MEMBER_MP: value from V2 with 0x8, absolute with 0x2; the
// party with bit 0, else the member (from V2 with 0x4).
void script_member_points(ScriptCommand& c) {
  // Flags 0xC with member byte 7 and value word 8 take the member from V2[7] and the amount from
  // V2[8]; without 0x2 the amount is added, so 25 on HP 50 gives 75.
  const uint8_t flags = c.line.b(1);
  const GuestFn rule = c.opcode == kOpMemberHp ? FieldClass_SetMemberHp : FieldClass_SetMemberMp;
  const int32_t value = indirect(c, (flags & 0x8) != 0, c.line.w(3));
  const uint32_t absolute = (flags & 0x2) != 0 ? 1 : 0;
  // The member byte is not read for the whole party; empty positions are skipped.
  if ((flags & 1) != 0) {
    for (int32_t slot = 0; slot < kPartySlots; ++slot) {
      const uint64_t m = slot_record(c, slot);
      if (m != 0) call(c, rule, {c.field(), m, u(value), absolute});
    }
    return;
  }
  const int32_t member = indirect(c, (flags & 0x4) != 0, c.line.b(2));
  // For a member outside the party the record is 0 and goes to the rule as it is; that member's HP
  // or MP does not change.
  call(c, rule, {c.field(), party_record(c, member), u(value), absolute});
}

void script_member_condition(ScriptCommand& c) {
  // Bit 0 is the whole party, 0x2 the member from V2, 0x4 set rather than clear, 0x8 fix. The
  // meanings of 0x2 and 0x4 differ from those in script_member_points.
  const uint8_t flags = c.line.b(1);
  // The word is signed: a mask of 0x8000 is widened to 0xFFFF8000. It has no indirect form.
  const uint32_t bits = u(c.line.w(3));
  const bool on = (flags & 0x4) != 0, fix = (flags & 0x8) != 0;
  if ((flags & 1) != 0) {
    for (int32_t slot = 0; slot < kPartySlots; ++slot) {
      const uint64_t m = slot_record(c, slot);
      // The loop calls the host function on the record, while the single member below goes through
      // the guest entry. A change to the condition rule has to hold for both paths.
      if (m != 0) apply_member_condition(record(m), bits, on, fix);
    }
    return;
  }
  const int32_t member = indirect(c, (flags & 0x2) != 0, c.line.b(2));
  call(c, FieldClass_SetMemberCondition_fix, {c.field(), party_record(c, member), bits, on ? 1u : 0u, fix ? 1u : 0u});
}

// Conditions but the lasting ones cleared, HP 0 raised to 1, HP and MP to
// the host's limits within the maxima; -1 the whole party.
void script_recover(ScriptCommand& c) {
  // Read as a signed byte, so 0xFF on the line is -1.
  const int32_t member = c.line.s8(1);
  if (member == -1) {
    for (int32_t slot = 0; slot < kPartySlots; ++slot) {
      const uint64_t at = slot_record(c, slot);
      if (at == 0) continue;
      MEMBER_STATUS* m = record(at);
      m->condition &= ~kRecoverCleared;
      if (m->hp == 0) m->hp = 1;
      // The limits are asked for at each use, so a change by the host applies to the next command
      // without any reload.
      const int32_t hp_limit = rule_hp_limit(), mp_limit = rule_mp_limit();
      // The smaller of limit and maximum wins: limit 9999 with maximum 12000 gives 9999, with
      // maximum 300 it gives 300. The inner max keeps the limit at 1 or more.
      m->hp = std::min(std::max(hp_limit, 1), m->max_hp);
      m->mp = std::min(std::max(mp_limit, 0), m->max_mp);
    }
    return;
  }
  // May be 0 for a member outside the party, so the direct writes are guarded; the two calls after
  // them are made either way.
  const uint64_t m = party_record(c, member);
  if (m != 0) {
    record(m)->condition &= ~kRecoverCleared;
    if (record(m)->hp == 0) record(m)->hp = 1;
  }
  // The last argument 1 makes the value absolute: HP is set to the limit, not raised by it, and
  // comes out no higher than the member's maximum.
  call(c, FieldClass_SetMemberHp, {c.field(), m, u(rule_hp_limit()), 1});
  call(c, FieldClass_SetMemberMp, {c.field(), m, u(rule_mp_limit()), 1});
}

void script_entry_set(ScriptCommand& c) {
  // The old entries go first, so the list replaces the mask instead of adding to it.
  call(c, FieldClass_InitEntryPartyMember, {c.field()});
  // One byte per entry from offset 2; byte 1 holds the count the line asks for.
  const int32_t n = c.line.list_count(2, 1, c.line.b(1));
  for (int32_t k = 0; k < n; ++k) call(c, FieldClass_AddEntryPartyMember, {c.field(), c.line.b(2 + k)});
}

void script_party_set(ScriptCommand& c) {
  // All eight positions are emptied although the line fills only the first five, so 5-7 end up
  // empty.
  for (int32_t slot = 0; slot < kPartySlots; ++slot) call(c, FieldClass_RemovePartyMember, {c.field(), u(slot)});
  for (int32_t k = 0; k < 5; ++k)
    call(c, FieldClass_SetPartyMember_option, {c.field(), u(k), u(c.line.s8(1 + 2 * k)), c.line.b(2 + 2 * k)});
  // Comes last, once the new party stands, in this command as in script_member_entry.
  call(c, FieldClass_PartyMemberAway, {c.field()});
}

void script_member_entry(ScriptCommand& c) {
  // The mask covers four single-byte operands from offset 3: member, on, option, position. Flag
  // bit 0 takes the option from the line, bit 1 the position, and bit 2 insists on that position.
  const uint8_t flags = c.line.b(1), mask = c.line.b(2);
  int32_t* p = c.f()->script_params;
  for (int32_t i = 0; i < 4; ++i) p[i] = indirect(c, ((mask >> i) & 1) != 0, c.line.b(3 + i));
  const int32_t member = p[0], on = p[1];
  int32_t option = p[2], position = p[3];
  // Without flag bit 0 the member keeps its present option. An id out of range is reported and
  // gets option 0, and the command still goes on.
  if ((flags & 1) == 0) {
    if (is_member(member)) {
      option = game_object()->members[member].battle_mark;
    } else {
      diagnose(c, field_members::kMemberFormat, member, kEntryOptionCode);
      option = 0;
    }
  }
  if ((flags & 2) != 0) {
    if ((flags & 4) == 0) {
      // The range is tested first, so position 200 is not asked about; it counts as taken, like a
      // position with a member in it.
      const bool free = position >= 0 && position < kPartySlots &&
                        ask(c, GameClass_GetPartyMemberID, {game_address(), u(position)}) == -1;
      if (!free) position = ask(c, FieldClass_GetPartyEmptyPosition, {c.field()});
    }
  } else if (yes(c, FieldClass_IsMemberExist, {c.field(), u(member)})) {
    // A member already in the party stays where it is when the line gives no position; a new one
    // takes the first empty place below.
    position = ask(c, FieldClass_GetCharaData, {c.field(), u(member), u(kPositionCode), 0});
  } else {
    position = ask(c, FieldClass_GetPartyEmptyPosition, {c.field()});
  }
  if (on != 0) {
    call(c, FieldClass_SetPartyMember_option, {c.field(), u(position), u(member), u(option)});
  } else {
    // Removal looks the position up afresh, so the position worked out above plays no part in it.
    const int32_t slot = ask(c, FieldClass_GetMemberPosition, {c.field(), u(member)});
    call(c, FieldClass_RemovePartyMember, {c.field(), u(slot)});
  }
  call(c, FieldClass_PartyMemberAway, {c.field()});
}

// The member's animation type and image (low bytes); the player chara
// follows when the member is the one it shows.
void script_member_anime_change(ScriptCommand& c) {
  const int32_t* p = script_operands(c, 1, 3);
  const int32_t member = p[0];
  if (!is_member(member)) return;
  MEMBER_STATUS& m = game_object()->members[member];
  // Only the low byte is kept: 0x102 is stored as 2.
  m.start_byte = static_cast<uint8_t>(p[1]);
  // The low byte is taken as signed and widened: 0x1FE becomes 0xFE, that is -2, stored as 0xFFFE.
  m.summary_index = static_cast<uint16_t>(static_cast<int16_t>(static_cast<int8_t>(p[2])));
  // Position of the controlled member first, then the id found there. The record is written before
  // this, since the rebinding has to find the new look.
  const int32_t leader = ask(c, GameClass_GetControlMemberPos, {game_address()});
  if (ask(c, GameClass_GetPartyMemberID, {game_address(), u(leader)}) == member)
    call(c, FieldClass_InitControlMember, {c.field()});
}

void script_variable_set_list(ScriptCommand& c) {
  const uint32_t kind = c.line.b(1);
  // Entries are six bytes from offset 3, a word index and a 32-bit value, under one shared kind.
  // They are stored in line order, so for a repeated index the last value stays.
  const int32_t n = c.line.list_count(3, 6, c.line.b(2));
  for (int32_t i = 0; i < n; ++i)
    call(c, FieldClass_SetVariable, {c.field(), kind, u(c.line.w(3 + 6 * i)), u(c.line.d(5 + 6 * i))});
}

void script_party_merge(ScriptCommand& c) { call(c, GameClass_MargePartyData, {game_address()}); }

void script_party_info_swap(ScriptCommand& c) {
  const uint8_t flags = c.line.b(1);
  if ((flags & 1) != 0) {
    // Another party can have another controlled member, so the player chara is bound again after
    // the switch, not before.
    call(c, GameClass_SetUsePartyNumber, {game_address(), c.line.b(2)});
    call(c, FieldClass_InitControlMember, {c.field()});
  }
  if ((flags & 2) != 0) call(c, GameClass_SetUseItemBagNo, {game_address(), c.line.b(3)});
}

void script_member_job_point(ScriptCommand& c) {
  const uint8_t flags = c.line.b(1);
  // A literal amount is one unsigned byte, 0-255; anything else has to come from V2.
  const int32_t amount = indirect(c, (flags & 0x8) != 0, c.line.b(3));
  if ((flags & 1) != 0) {
    // Walks all the member records, not the party positions, so members outside the party gain
    // points as well.
    for (int32_t id = 0; id < kMemberRecords; ++id) call(c, GameClass_AddJp, {game_address(), u(id), u(amount)});
    return;
  }
  call(c, GameClass_AddJp, {game_address(), u(indirect(c, (flags & 0x4) != 0, c.line.b(2))), u(amount)});
}

// Story message w[2] as the member's name, fetched in the kept memory list.
void script_member_name_change(ScriptCommand& c) {
  const int32_t member = c.line.b(1);
  // Pairs with the reset at the end. That is why a bad member id only skips the copy and does not
  // return early, which would leave the list type switched.
  call(c, App_setMemoryListType, {app_address(), 0});
  const uint64_t text = call(c, FieldClass_GetMessageData, {c.field(), u(c.line.w(2))});
  // The size of the name field includes the closing zero. 46 letters and a two-byte character make
  // 48 bytes, so that character is dropped whole and 46 bytes remain.
  if (is_member(member))
    utf8_copy_fit(guest_addr(game_object()->members[member].name), text,
                  static_cast<int32_t>(sizeof(MEMBER_STATUS::name)));
  call(c, App_resetMemoryListType, {app_address()});
}

void script_party_memory_param(ScriptCommand& c) {
  const uint8_t flags = c.line.b(1);
  const int32_t index = indirect(c, (flags & 0x4) != 0, c.line.b(2));
  const int32_t value = indirect(c, (flags & 0x8) != 0, c.line.w(3));
  const uint32_t absolute = (flags & 0x2) != 0 ? 1 : 0;
  if ((flags & 1) != 0) {
    // All five counters get the same value; the index operand is decoded but not used.
    for (int32_t i = 0; i < 5; ++i) call(c, FieldClass_SetPartyMemoryParam, {c.field(), u(i), u(value), absolute});
    return;
  }
  call(c, FieldClass_SetPartyMemoryParam, {c.field(), u(index), u(value), absolute});
}

void script_member_level(ScriptCommand& c) {
  const uint8_t flags = c.line.b(1);
  const int32_t level = indirect(c, (flags & 0x8) != 0, c.line.w(3));
  const int32_t member = indirect(c, (flags & 0x4) != 0, c.line.b(2));
  const bool absolute = (flags & 0x2) != 0;
  // One member is left to the field's own level rule, while the party loop below works out each
  // target itself.
  if ((flags & 1) == 0) {
    call(c, FieldClass_SetMemberLevel, {c.field(), u(member), u(level), absolute ? 1u : 0u});
    return;
  }
  for (int32_t slot = 0; slot < kPartySlots; ++slot) {
    const int32_t id = ask(c, GameClass_GetPartyMemberID, {game_address(), u(slot)});
    // An empty position answers -1 and is skipped here, before the id indexes the records.
    if (!is_member(id)) continue;
    // The record stores the level less one. A stored 9 is level 10, so a relative 3 gives 9 + 1 +
    // 3 = 13; an absolute level is passed on unchanged.
    const int32_t target =
        absolute ? level : arm::add(arm::add(static_cast<int32_t>(game_object()->members[id].level), 1), level);
    call(c, GameClass_SetLV, {game_address(), u(id), u(target)});
  }
}

void script_equip_disable_flag_set(ScriptCommand& c) {
  const int32_t member = indirect(c, (c.line.b(1) & 1) != 0, c.line.w(2));
  if (!is_member(member)) return;
  // The word replaces the whole lock mask; bits set earlier are not kept.
  game_object()->members[member].equip_lock = u(c.line.w(4));
}

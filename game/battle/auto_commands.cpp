// What a party battler can do (the usability of a command ability and of a
// magic, the cost of a magic) and the two ways a command is chosen without
// the menu: the forced attack under a control status, and auto battle's
// repeat of the member's last command or its attack.
//
// Safe forms: an ability, magic or item id without a record is unusable
// (auto battle then attacks); the remembered entry count of the member
// record (the save's) is taken within 0-2 and its remembered ids are only
// compared; a remembered target list that is empty or starts with a group
// id stores no battler.
#include <algorithm>

#include "game/battle/auto_commands.guest.h"
#include "game/battle/battle_class.h"
#include "game/battle/battle_commands.guest.h"
#include "game/battle/battle_provider.h"
#include "game/battle/battle_script.guest.h"
#include "game/battle/battler_params.guest.h"
#include "game/battle/battlers.h"
#include "game/battle/command_commit.guest.h"
#include "game/battle/target_ids.guest.h"
#include "game/battle/turn_fields.h"
#include "game/battle/turn_records.h"
#include "game/core/data/data_tables.guest.h"
#include "game/core/data/data_tables.h"
#include "game/core/state/keys.guest.h"
#include "game/core/state/magic.guest.h"
#include "game/core/state/temp_list.guest.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"

using namespace engine;
using namespace battlers;
using namespace turn_fields;

namespace {

constexpr size_t kCommandAbilityCount = 688, kCommandAbilities = 692;  // BTLACT: s32, s32[64]
// Length of the ability list; every walk over the list stops here even when no negative id ends
// it.
constexpr int32_t kCommandSlots = 64;
constexpr int kChainCount = 19;  // the status timer that counts the chain
// Capacity of the id buffer that target_ids fills, and the bound for any loop over the result.
constexpr int32_t kTargetSlots = 16;
constexpr int32_t kAttackKind = 1, kAttackCommand = 1, kGuardCommand = 3, kSelfKind = 9;
constexpr uint32_t kRandomState = 0x40000000u;  // status3

uint32_t u(int32_t v) { return static_cast<uint32_t>(v); }
BattleClass* battle_at(uint64_t self) { return guest_ptr<BattleClass>(self); }
int32_t ability_at(BTLACT* b, int32_t k) { return word_at(b, kCommandAbilities + 4 * static_cast<size_t>(k)); }

uint64_t command_record(GuestFrame& frame, GuestContext* ctx, int32_t id) {
  return call_args(frame, ctx, GameClass_GetCommandAbilityData, {game_address(), u(id)});
}

// The first of the battler's command abilities (up to a negative id) whose
// kind is the attack, 0 when none; its record in *record.
int32_t attack_ability(GuestFrame& frame, GuestContext* ctx, uint64_t act, uint64_t* record) {
  // The scan stops at the first negative id or after 64 slots. An id whose record is missing is
  // passed over, not taken as the end.
  for (int32_t k = 0; k < kCommandSlots; ++k) {
    const int32_t id = ability_at(guest_ptr<BTLACT>(act), k);
    if (id < 0) break;
    const uint64_t c = command_record(frame, ctx, id);
    if (c != 0 && command_field(c, kCommandKind) == kAttackKind) {
      *record = c;
      return id;
    }
  }
  // With no attack in the list the result is -1 and *record keeps what the caller put there, so
  // callers test for >= 0 before they read the record.
  return -1;
}

// Ends the battle menu only when it belongs to this battler; a menu open for another battler stays
// as it is.
bool close_menu_of(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t act) {
  if (battle_at(self)->menu_battler != act) return false;
  call_args(frame, ctx, BattleClass_EndBattleMenu, {self, 0});
  return true;
}

// A remembered magic has to pass four checks in turn: the member may use it, its record exists,
// the battler's status allows it and the cost can be paid.
bool magic_ok(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t act, int32_t id, int32_t member_id) {
  if (id < 1) return false;
  // With the kRandomState bit set the member's own permission is not asked; the checks on record,
  // status and cost still apply.
  if ((status4(guest_ptr<BTLACT>(act)) & kRandomState) == 0 &&
      !ask(frame, ctx, GameClass_IsUseMagic, {game_address(), u(member_id), u(id)}))
    return false;
  // The record is fetched before the cost check because BattleClass_IsMagicCostEnough reads its
  // fields without testing for null.
  const uint64_t m = call_args(frame, ctx, GameClass_GetMgcData, {game_address(), u(id)});
  return m != 0 && ask(frame, ctx, BattleClass_IsMagicUse, {self, act, u(id)}) &&
         ask(frame, ctx, BattleClass_IsMagicCostEnough, {self, act, m});
}

bool item_ok(GuestFrame& frame, GuestContext* ctx, uint64_t c, const MEMBER_STATUS* m, int32_t id, bool equipped) {
  const uint64_t item = call_args(frame, ctx, GameClass_GetItemData, {game_address(), u(id)});
  if (item == 0 || !ask(frame, ctx, GameClass_IsItemSelectForCommand, {game_address(), c, item, 0})) return false;
  // An entry remembered as equipped must still be in one of the first two equipment slots; the bag
  // count plays no part for it.
  if (equipped) return id == m->equip[0] || id == m->equip[1];
  const GameClass* g = game_object();
  // The bag counts are indexed by item id, so the range 0-639 is tested before the read. At least
  // one of the item must be left.
  return id >= 0 && id < 640 && g->bag_counts != 0 && guest_ptr<int32_t>(g->bag_counts)[id] >= 1;
}

// May the remembered command c (with its entries) be repeated?
bool repeatable(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t act, int32_t c) {
  BTLACT* b = guest_ptr<BTLACT>(act);
  if (c < 0 || b->member == 0) return false;
  // The stored count is forced into 0-64 so that the search below stays inside the ability list.
  const int32_t count = std::clamp(word_at(b, kCommandAbilityCount), 0, kCommandSlots);
  bool listed = false;
  for (int32_t k = 0; k < count && !listed; ++k) listed = ability_at(b, k) == c;
  // BattleClass_IsAbilityUse refuses an id without a record, so the record fetched again for c
  // further down is not null.
  if (!listed || !ask(frame, ctx, BattleClass_IsAbilityUse, {self, act, u(c)})) return false;
  const MEMBER_STATUS* m = guest_ptr<MEMBER_STATUS>(guest_ptr<BTLACT>(act)->member);
  const MemberCommandMemory& mem =
      *guest_ptr<MemberCommandMemory>(guest_ptr<BTLACT>(act)->member + kMemberCommandMemory);
  if (mem.count < 0) return false;
  const uint64_t rec = command_record(frame, ctx, c);
  // Without list flag 0x1 the command does not depend on its remembered ids, so none of them is
  // checked.
  if ((command_field(rec, kListFlags) & 0x1) == 0) return true;
  const int32_t n = std::min(mem.count, 2);
  // The same id words hold items or magics depending on the command's record; this bit decides
  // which check they get.
  const bool items = (command_field(rec, kItemList) & 0x1) != 0;
  for (int32_t k = 0; k < n; ++k) {
    const bool ok = items ? item_ok(frame, ctx, rec, m, mem.ids[k], mem.equip_flags[k] != 0)
                          : magic_ok(frame, ctx, self, act, mem.ids[k], m->id);
    // One unusable entry rejects the whole command: with two remembered magics and MP for neither
    // or just one, auto battle falls back to the attack.
    if (!ok) return false;
  }
  return true;
}

// The ids CreateTargetIDList lists for a kind, in frame.local(0).
int32_t target_ids(GuestFrame& frame, GuestContext* ctx, uint64_t self, int32_t kind, int32_t flags, uint64_t actor) {
  // The caller's frame must have room for 16 ids at local 0. Each call overwrites the list, so a
  // caller reads it before asking for the next one.
  int32_t* out = guest_ptr<int32_t>(frame.local(0));
  std::fill(out, out + kTargetSlots, -1);
  return static_cast<int32_t>(
      call_args(frame, ctx, BattleClass_CreateTargetIDList, {self, frame.local(0), u(kind), u(flags), actor}));
}
// An id outside the battler range, such as the -1 filler or a group id, gives address 0.
uint64_t battler_of_id(uint64_t self, int32_t id) { return id >= 0 && id < kBattlers ? battler_addr(self, id) : 0; }

// Copies the remembered entries into the battler's input and commits command c. It relies on
// repeatable having accepted c, which rules out a null member and a negative count.
void repeat_command(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t act, int32_t c) {
  const MemberCommandMemory& mem =
      *guest_ptr<MemberCommandMemory>(guest_ptr<BTLACT>(act)->member + kMemberCommandMemory);
  const int32_t n = std::min(mem.count, 2);
  for (int32_t k = 0; k < n; ++k) {
    BattleCommandInput& in = command_input(guest_ptr<BTLACT>(act));
    in.ids[k] = mem.ids[k];
    in.entry_flags[k] = mem.equip_flags[k];
    in.target_kinds[k] = mem.target_kinds[k];
    in.target_ids[k] = mem.target_ids[k];
    const int32_t listed = target_ids(frame, ctx, self, mem.target_kinds[k], 5, act);
    const int32_t* ids = guest_ptr<int32_t>(frame.local(0));
    const int32_t want = mem.target_battlers[k];
    // The first listed battler is the default, replaced by the remembered one if that is still
    // listed. With the list 5, 7, 8 a remembered 7 gives battler 7, while a remembered 6 gives
    // battler 5.
    uint64_t target = listed > 0 ? battler_of_id(self, ids[0]) : 0;
    for (int32_t j = 0; j < std::min(listed, kTargetSlots); ++j)
      if (want >= 0 && want < kBattlers && ids[j] == want) target = battler_addr(self, want);
    command_input(guest_ptr<BTLACT>(act)).targets[k] = target;
  }
  BattleCommandInput& in = command_input(guest_ptr<BTLACT>(act));
  in.count = n;
  in.kind = mem.input_kind;
  // The commit comes last, after entries, count and kind are all in the input. A remembered count
  // of 0 still commits c, with no entries.
  call_args(frame, ctx, BattleClass_SetCommand, {self, act, u(c)});
}

// Commits a plain attack, or a guard on the battler itself when its list holds no attack ability.
void attack(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t act) {
  uint64_t rec = 0;
  const bool has_attack = attack_ability(frame, ctx, act, &rec) >= 0;
  BattleCommandInput& in = command_input(guest_ptr<BTLACT>(act));
  in.kind = 0;
  in.count = 1;
  if (!has_attack) {
    in.target_kinds[0] = kSelfKind;
    in.targets[0] = act;
    call_args(frame, ctx, BattleClass_SetCommand, {self, act, kGuardCommand});
    return;
  }
  // Bit 0x8 of the attack's target flags selects kind 5, listed with flags 8; otherwise kind 4 is
  // listed with flags 4.
  const int32_t kind = (command_field(rec, kTargetFlags) & 0x8) != 0 ? 5 : 4;
  const int32_t listed = target_ids(frame, ctx, self, kind, kind == 5 ? 8 : 4, 0);
  in.target_kinds[0] = kind;
  // An empty list makes the battler its own target, unlike the repeat path, which stores 0 there.
  in.targets[0] = listed > 0 ? battler_of_id(self, guest_ptr<int32_t>(frame.local(0))[0]) : act;
  // The id found in the ability list is not what gets committed: it only shows that an attack
  // exists and supplies the target flags.
  call_args(frame, ctx, BattleClass_SetCommand, {self, act, kAttackCommand});
}

}  // namespace

// Refuses on a blocking status first, then on the chain limit, and last on the weapons in hand.
GUEST_NAMED(BattleClass_IsAbilityUse, "BattleClass::IsAbilityUse(BTLACT&, int)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t act = guest_pointer(ctx, 1);
  const uint64_t d = command_record(frame, ctx, guest_int(ctx, 2));
  BTLACT* b = guest_ptr<BTLACT>(act);
  if (d == 0) return guest_return_bool(ctx, false);
  // The position of the blocking mask within the command record is itself read from battle data,
  // not fixed in the code.
  const int32_t block_at = guest_ptr<int32_t>(battle_role(BattleRole::kCommandBlockField))[0];
  // The mask is a signed 16-bit value and is sign-extended: 0x0040 tests a single status bit, but
  // 0x8000 becomes 0xffff8000 and tests bits 15 to 31.
  const int32_t block = guest_read<int16_t>(d + static_cast<uint64_t>(static_cast<int64_t>(block_at)));
  if ((status1(b) & static_cast<uint32_t>(block)) != 0) return guest_return_bool(ctx, false);
  // A command with flag 0x800 is refused once the chain timer reaches 3 while the status bit is
  // set; at 2 it still passes.
  if ((command_field(d, kCommandFlags) & 0x800) != 0 && (status2(b) & 0x80000u) != 0 && timer(b, kChainCount) > 2)
    return guest_return_bool(ctx, false);
  const int32_t kinds = command_field(d, kWeaponKinds);
  // A weapon mask of 0 means no weapon is required, so empty hands pass here.
  if (kinds == 0) return guest_return_bool(ctx, true);
  uint32_t held = 0;
  // Each held item sets the bit of its kind, and one match is enough: kinds 3 and 6 give 0x48,
  // which passes a mask of 0x08. Empty hands give 0 and fail any mask that reaches this point.
  for (int h = 0; h < 2; ++h) {
    const int32_t id = guest_ptr<BTLACT>(act)->hand_item[h];
    if (id < 1) continue;
    const uint64_t item = call_args(frame, ctx, GameClass_GetItemData, {game_address(), u(id)});
    if (item != 0) held |= 1u << (guest_ptr<ITEM_DATA>(item)->kind & 31u);
  }
  guest_return_bool(ctx, (held & static_cast<uint32_t>(kinds)) != 0);
}

GUEST_NAMED(BattleClass_IsMagicUse, "BattleClass::IsMagicUse(BTLACT&, int)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t act = guest_pointer(ctx, 1);
  const uint64_t m = call_args(frame, ctx, GameClass_GetMgcData, {game_address(), guest_uint(ctx, 2)});
  if (m == 0) return guest_return_bool(ctx, false);
  const uint32_t s0 = status1(guest_ptr<BTLACT>(act));
  const int32_t flags = magic_field(m, kMagicFlags);
  // Types from 17 up are usable whenever status bit 0x20 is clear, even if bit 0x8 is set; with
  // 0x20 set they go through the test below like the others.
  if (magic_field(m, kMagicType) >= 17 && (s0 & 0x20u) == 0) return guest_return_bool(ctx, true);
  // Status 0x8 blocks magics that have flag 0x20, and status 0x20 blocks magics that lack flag
  // 0x40. Under both statuses flags 0x40 pass, while 0x60 is stopped by the first rule.
  const bool blocked = ((s0 & 0x8u) != 0 && (flags & 0x20) != 0) || ((s0 & 0x20u) != 0 && (flags & 0x40) == 0);
  guest_return_bool(ctx, !blocked);
}

GUEST_NAMED(BattleClass_IsMagicCostEnough, "BattleClass::IsMagicCostEnough(BTLACT&, MGC_DATA&)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0), act = guest_pointer(ctx, 1), m = guest_pointer(ctx, 2);
  const int32_t kind = magic_field(m, kCostKind);
  // Cost kind 0 is free, kinds 1 and 2 are both compared with MP, and any other kind counts as not
  // affordable. MP equal to the cost is enough.
  bool enough = kind == 0;
  if (kind == 1 || kind == 2) {
    const int32_t cost = static_cast<int32_t>(call_args(frame, ctx, BattleClass_GetMagicUseLostValue, {self, act, m}));
    enough = guest_ptr<BTLACT>(act)->mp >= cost;
  }
  guest_return_bool(ctx, enough);
}

GUEST_NAMED(BattleClass_CheckPlayerAutoCommand, "BattleClass::CheckPlayerAutoCommand(BTLACT&)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0), act = guest_pointer(ctx, 1);
  const uint32_t s0 = status1(guest_ptr<BTLACT>(act));
  // Without either control bit no attack is forced, and the answer is whatever starting the
  // battler's script returns.
  if ((s0 & 0x600u) == 0) {
    const int32_t number = word_at(guest_ptr<BTLACT>(act), kBtlScriptId);
    return guest_return_bool(ctx, ask(frame, ctx, BattleClass_StartBattleScript, {self, 0, act, 4, u(number)}));
  }
  close_menu_of(frame, ctx, self, act);
  command_input(guest_ptr<BTLACT>(act)).targets[0] = act;
  int32_t kind = 4;
  if ((s0 & 0x400u) != 0) {
    // Under bit 0x400 a roll of 6999 still gives kind 2 and 7000 gives kind 6. The target stays
    // the battler itself, as set above.
    kind = static_cast<int32_t>(call_args(frame, ctx, GameClass_Rand, {game_address(), 9999})) < 7000 ? 2 : 6;
  } else {
    // With only bit 0x200 set the kind stays 4 and the target is cleared to 0.
    command_input(guest_ptr<BTLACT>(act)).targets[0] = 0;
  }
  // Kind 6 comes only from the roll, so this needs both control bits; kind 5 then replaces it if
  // the battler's attack has target flag 0x8.
  if ((s0 & 0x200u) != 0 && kind == 6) {
    uint64_t rec = 0;
    if (attack_ability(frame, ctx, act, &rec) >= 0 && (command_field(rec, kTargetFlags) & 0x8) != 0) kind = 5;
  }
  BattleCommandInput& in = command_input(guest_ptr<BTLACT>(act));
  in.target_kinds[0] = kind;
  in.count = 1;
  call_args(frame, ctx, BattleClass_SetCommand, {self, act, kAttackCommand});
  guest_return_bool(ctx, true);
}

GUEST_NAMED(BattleClass_SetAutoModeCommand, "BattleClass::SetAutoModeCommand(BTLACT&)") {
  // The extra 64 bytes are the 16 target ids that target_ids writes at local 0 for both branches
  // below.
  GuestFrame frame(ctx, kPlace, 16 + 4 * kTargetSlots);
  const uint64_t self = guest_pointer(ctx, 0), act = guest_pointer(ctx, 1);
  // False is returned only here; once auto battle is on, a command is committed in either branch.
  if (battle_at(self)->auto_battle == 0) return guest_return_bool(ctx, false);
  close_menu_of(frame, ctx, self, act);
  // This call precedes the choice because both branches go by the battler's command ability list.
  call_args(frame, ctx, BattleClass_SetBtlPlayerAbility, {self, act});
  const uint64_t member = guest_ptr<BTLACT>(act)->member;
  // A battler without a member record gets command -1, which repeatable rejects, so it attacks.
  const int32_t c = member != 0 ? guest_ptr<MemberCommandMemory>(member + kMemberCommandMemory)->command : -1;
  if (repeatable(frame, ctx, self, act, c))
    repeat_command(frame, ctx, self, act, c);
  else
    attack(frame, ctx, self, act);
  guest_return_bool(ctx, true);
}

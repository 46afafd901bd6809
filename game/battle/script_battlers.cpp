// The battle script's battlers: the search for a battler, the actor of the
// running context, the saved target lists, the status clean-up and the
// battlers' visibility.
//
// Bad input: a saved id outside 0-12 restores an empty entry; lists are
// walked within their 13 entries; without an actor the actor's forms do
// nothing, and empty target entries are skipped.
#include <cstdint>

#include "game/battle/battle_class.h"
#include "game/battle/battlers.h"
#include "game/battle/script_battlers.guest.h"
#include "game/battle/script_ops.h"
#include "game/engine/scene/obj_ctrl.h"

namespace {

// Turns a script's selection (a mode, an id or a list position) into battler records and acts on
// them. Mode numbers go through byte tables in the guest image, and the entry found there, not the
// mode, picks the case. One search serves both the lookup and the choice of the context's actor.
// The target list (work_targets with work_count) is the shared state: saving turns its addresses
// into ids, loading turns ids back into addresses, and the visibility modes can walk it.
constexpr uint64_t kSearchModes = 0x3185a6;   // 4 entries
constexpr uint64_t kVisibleModes = 0x3185b8;  // 4 entries
constexpr int32_t kSavedLists = 8;

// Limits only the walk, not the stored count: 40 gives 13 and -1 gives 0, while work_count keeps
// its value.
int32_t list_length(int32_t n) { return n < 0 ? 0 : n > kBattlers ? kBattlers : n; }

// The first in-use battler of records first .. end - 1 whose record index is
// `data`.
uint64_t first_with(BattleClass* b, int32_t first, int32_t end, int32_t data) {
  // The lowest index wins among duplicates: party units 7, 4, 4 searched for 4 give record 1.
  for (int32_t i = first; i < end; ++i)
    if (b->act[i].in_use != 0 && b->act[i].unit_no == data) return guest_addr(&b->act[i]);
  return 0;
}

// The two sides are searched apart because a party unit and an enemy may carry the same number.
uint64_t find_character(BattleClass* b, int32_t id, bool enemy) {
  if (enemy) return first_with(b, battlers::kFirstEnemy, kBattlers, id);
  const int32_t n = battlers::party_slots();
  return n <= 0 ? 0 : first_with(b, 0, n, id);
}

// Returns a record's address, or 0 for nothing found. The mode is unsigned, so a negative one is
// above 3 and finds nothing.
uint64_t search(GuestContext* ctx, uint64_t self, uint32_t mode, int32_t id) {
  if (mode > 3) return 0;
  BattleClass* b = battle_of(self);
  switch (const uint32_t e = script_table_entry(kSearchModes, mode)) {
    case 0: {
      const BattleScriptContext* c = script_current(b);
      return c != nullptr && battler_id_valid(c->ownerId) ? guest_addr(&b->act[c->ownerId]) : 0;
    }
    case 9:
      return find_character(b, id, false);
    case 25:
      return find_character(b, id, true);
    case 81:
      // Here id is a position in the target list, not a unit number. The entry may itself be 0,
      // and its in_use is not tested.
      return id >= 0 && id < list_length(b->work_count) ? b->work_targets[id] : 0;
    default:
      guest_fatal_jump_table(ctx, kSearchModes + mode, e);
  }
}

// Leaves in_use untested, so the single-battler operation can also show a record not in use; the
// selections go through set_visible_in_use.
void set_visible(BTLACT* a, bool show) {
  if (a == nullptr || a->object == 0) return;
  guest_ptr<KelObjCtrl>(a->object)->anime.visible = show;
}
void set_visible_in_use(BTLACT* a, bool show) {
  if (a != nullptr && a->in_use != 0) set_visible(a, show);
}

}  // namespace

GUEST_NAMED(BattleClass_BSC_SearchCharacter, "BattleClass::BSC_SearchCharacter(int, int)") {
  guest_return_pointer(ctx, search(ctx, guest_pointer(ctx, 0), guest_uint(ctx, 1), guest_int(ctx, 2)));
}

GUEST_NAMED(BattleClass_FindCharacter, "BattleClass::FindCharacter(int, bool)") {
  guest_return_pointer(
      ctx, find_character(battle_of(guest_pointer(ctx, 0)), guest_int(ctx, 1), (guest_uint(ctx, 2) & 0xff) != 0));
}

GUEST_NAMED(BattleClass_BSC_SetActor, "BattleClass::BSC_SetActor(int, int)") {
  const uint64_t self = guest_pointer(ctx, 0);
  const uint64_t found = search(ctx, self, guest_uint(ctx, 1), guest_int(ctx, 2));
  BattleScriptContext* c = script_current(battle_of(self));
  // A failed search stores -1 instead of keeping the previous actor.
  if (c != nullptr) c->actorId = found == 0 ? -1 : guest_ptr<BTLACT>(found)->id;
}

GUEST_NAMED(BattleClass_BSC_SaveTargetList, "BattleClass::BSC_SaveTargetList(int)") {
  BattleClass* b = battle_of(guest_pointer(ctx, 0));
  const uint32_t slot = guest_uint(ctx, 1);
  if (slot >= kSavedLists) return;
  // The count is stored unlimited, the ids only up to 13: a count of 40 comes back as 40 with 13
  // entries.
  b->saved_target_counts[slot] = b->work_count;
  for (int32_t i = 0; i < list_length(b->work_count); ++i) {
    const uint64_t t = b->work_targets[i];
    b->saved_target_ids[slot][i] = t == 0 ? -1 : guest_ptr<BTLACT>(t)->id;
  }
}

GUEST_NAMED(BattleClass_BSC_LoadTargetList, "BattleClass::BSC_LoadTargetList(int)") {
  BattleClass* b = battle_of(guest_pointer(ctx, 0));
  const uint32_t slot = guest_uint(ctx, 1);
  if (slot >= kSavedLists) return;
  b->work_count = b->saved_target_counts[slot];
  for (int32_t i = 0; i < list_length(b->work_count); ++i) {
    const int32_t id = b->saved_target_ids[slot][i];
    // Entries past the restored count keep their old contents, so readers must stop at work_count.
    b->work_targets[i] = battler_id_valid(id) ? guest_addr(&b->act[id]) : 0;
  }
}

GUEST_NAMED(BattleClass_BSC_ClearStatus, "BattleClass::BSC_ClearStatus(BTLACT&)") {
  BTLACT* a = guest_ptr<BTLACT>(guest_pointer(ctx, 1));
  a->status[1] &= ~(7u << 13);
  // Together 0x4f8e0; the other bits of the word stay as they are.
  constexpr uint32_t kStatus3Cleared = 0xe0u | 0xf800u | 1u << 18;  // bits 5-7, 11-15, 18
  a->status[3] &= ~kStatus3Cleared;
}

GUEST_NAMED(BattleClass_BSC_SetVisible, "BattleClass::BSC_SetVisible(int, bool)") {
  const uint64_t self = guest_pointer(ctx, 0);
  const uint32_t mode = guest_uint(ctx, 1);
  // Only the low byte of the argument carries the bool.
  const bool show = (guest_uint(ctx, 2) & 0xff) != 0;
  BattleClass* b = battle_of(self);
  if (mode > 3) {
    for (BTLACT& a : b->act) set_visible_in_use(&a, show);
    return;
  }
  switch (const uint32_t e = script_table_entry(kVisibleModes, mode)) {
    case 0:
      set_visible_in_use(script_actor(self), show);
      return;
    case 19:
      for (int32_t i = 0; i < battlers::party_slots(); ++i) set_visible_in_use(&b->act[i], show);
      return;
    case 26:
      for (int32_t i = battlers::kFirstEnemy; i < kBattlers; ++i) set_visible_in_use(&b->act[i], show);
      return;
    case 42:
      for (int32_t i = 0; i < list_length(b->work_count); ++i)
        set_visible_in_use(guest_ptr<BTLACT>(b->work_targets[i]), show);
      return;
    default:
      guest_fatal_jump_table(ctx, kVisibleModes + mode, e);
  }
}

GUEST_NAMED(BattleClass_BSC_SetVisible_battler, "BattleClass::BSC_SetVisible(BTLACT&, bool)") {
  set_visible(guest_ptr<BTLACT>(guest_pointer(ctx, 1)), (guest_uint(ctx, 2) & 0xff) != 0);
}

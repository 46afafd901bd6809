// The commit of a party member's command (its charge time, the stance bits,
// the pose, straight to the command queue when it needs no charge), the
// closing of the command menu with the member's cursor memory, and the
// sub-list's cursor step.
//
// Safe forms: a command or magic id without a record charges as one whose
// percentages are 0; an entry count outside 0-2 counts only the two entries
// the input holds; the ring refusing a battler (full) leaves it charging.
#include <algorithm>

#include "game/battle/battle_class.h"
#include "game/battle/battle_commands.guest.h"
#include "game/battle/battle_status_disp.guest.h"
#include "game/battle/battler_params.guest.h"
#include "game/battle/battler_wait_anim.guest.h"
#include "game/battle/battlers.h"
#include "game/battle/command_commit.guest.h"
#include "game/battle/turn_fields.h"
#include "game/battle/turn_records.h"
#include "game/core/ctrl/sound_ctrl.guest.h"
#include "game/core/data/data_tables.guest.h"
#include "game/core/state/keys.guest.h"
#include "game/ui/list_control.guest.h"
#include "game/ui/menu_item.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"

using namespace engine;
using namespace battlers;
using namespace turn_fields;

namespace {

// A byte offset added to the game object's address, where EndBattleMenu reads a 32-bit word; a
// value other than 1 leaves the member's cursor memory as it was.
constexpr size_t kConfigCommandMemory = 106840;  // GameClass: 1 = remember the last command
constexpr int32_t kGuardCommand = 3;
constexpr int kMenuLists = 6;

// Bounds the loops over ids and targets to the two entries the input holds, so a count of 5 reads
// two and a negative one reads none.
int32_t entries(const BattleCommandInput& in) { return std::clamp(in.count, 0, 2); }

// The charge before the command's percentage. The flags are tested in order, so 0x1 wins over 0x2
// and 0x2 over 0x4. With 0x4 each entry takes its magic's percentage of w: for w = 960, 30 and 50
// percent give 288 and 480.
int32_t charge_base(GuestFrame& frame, GuestContext* ctx, BTLACT* b, uint64_t c, int32_t w, int32_t unit) {
  const int32_t flags = command_field(c, kChargeFlags);
  if ((flags & 0x1) != 0) return w;
  if ((flags & 0x2) != 0) return arm::mul(16, unit);
  if ((flags & 0x4) == 0) return w;
  const BattleCommandInput& in = command_input(b);
  int32_t longest = 0, sum = 0;
  const int32_t n = entries(in);
  for (int32_t j = 0; j < n; ++j) {
    const uint64_t m = call_args(frame, ctx, GameClass_GetMgcData, {game_address(), static_cast<uint32_t>(in.ids[j])});
    const int32_t t = arm::div(arm::mul(w, magic_field(m, kMagicCharge)), 100);
    longest = std::max(longest, t);
    sum = arm::add(sum, t);
  }
  // Two casts cost 125 percent of their average, but no less than the longer one: 288 + 480 = 768,
  // then 960, halved to 480, which equals the longer.
  if (n >= 2) return std::max(longest, arm::div(arm::div(arm::mul(sum, 125), 100), n));
  return longest;
}

// Stores the entered input in the member's record, narrowing ids and kinds to 16 bits. A battler
// without a member record has nowhere to keep it.
void remember(BTLACT* m, int32_t command) {
  if (m->member == 0) return;
  MemberCommandMemory& mem = *guest_ptr<MemberCommandMemory>(m->member + kMemberCommandMemory);
  mem.command = -1;
  mem.input_kind = 0;
  mem.count = 0;
  // Cleared before the status test below, so a battler with that bit ends with an empty memory and
  // not its previous one. Entries past the count keep these -1 values too.
  for (int j = 0; j < 4; ++j) mem.ids[j] = mem.target_kinds[j] = mem.target_battlers[j] = -1;
  if ((status4(m) & 0x40000000u) != 0) return;
  const BattleCommandInput& in = command_input(m);
  mem.count = in.count;
  mem.command = static_cast<int16_t>(command);
  mem.input_kind = in.kind;
  for (int32_t j = 0; j < entries(in); ++j) {
    mem.ids[j] = static_cast<int16_t>(in.ids[j]);
    mem.equip_flags[j] = in.entry_flags[j];
    mem.target_kinds[j] = static_cast<int16_t>(in.target_kinds[j]);
    mem.target_ids[j] = static_cast<int16_t>(in.target_ids[j]);
    // The target is kept as its battler id, not its address; a null target leaves the -1 set
    // above.
    if (in.targets[j] != 0) mem.target_battlers[j] = static_cast<int16_t>(guest_ptr<BTLACT>(in.targets[j])->id);
  }
}

}  // namespace

// Works out the charge time, ends the stances the new command replaces, takes its pose, and queues
// the battler when nothing is left to charge.
GUEST_NAMED(BattleClass_SetCommand, "BattleClass::SetCommand(BTLACT&, int)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0), act = guest_pointer(ctx, 1);
  const int32_t cmd = guest_int(ctx, 2);
  BTLACT* b = guest_ptr<BTLACT>(act);
  // Dropped before the early return, so a battler that is stone or down also loses this bit while
  // its previous command stays in place.
  status3(b) &= ~0x80000u;
  if (stone_or_down(b)) return;
  command_input(b).command = cmd;
  const uint64_t c =
      call_args(frame, ctx, GameClass_GetCommandAbilityData, {game_address(), static_cast<uint32_t>(cmd)});
  const int32_t w = my_timer(frame, ctx, self, act);
  const int32_t base = charge_base(frame, ctx, b, c, w, guest_ptr<BattleClass>(self)->time_unit);
  int32_t t = arm::div(arm::mul(base, command_field(c, kChargePercent)), 100);
  // Either status bit sets a floor of a quarter of the base: 960 gives at least 240 even at 0
  // percent. The member's cut comes afterwards and can go below it.
  if ((status1(b) & 0x600u) != 0) t = std::max(t, arm::div(base, 4));
  if (b->in_use != 0 && b->side == 0) {
    const int32_t cut = member_value(b->member != 0 ? guest_ptr<MEMBER_STATUS>(b->member) : nullptr, kChargeCut);
    // The clamp keeps a negative cut from lengthening the charge and one above 100 from turning it
    // negative. A cut of 30 leaves 480 x 70 / 100 = 336.
    const int32_t f = std::clamp(arm::sub(100, cut), 0, 100);
    t = std::max(0, arm::div(arm::mul(t, f), 100));
  }
  charge_time(b) = t;
  charge_count(b) = 0;
  status3(b) |= 0x100000u;
  word_at(b, kBtlOneShotWait) = command_field(c, kWaitPercent);
  status2(b) &= ~0x3000000u;
  if (cmd != kGuardCommand) status2(b) &= ~0x100000u;
  if ((status4(b) & 0x4u) == 0) call_on(frame, ctx, BattleClass_ClsWaitEffect, self, act);
  // This state ends with its animation and magic id. It must come before the pose step, which may
  // set wait_anim again.
  if ((status2(b) & 0x200000u) != 0) {
    status2(b) &= ~0x200000u;
    b->wait_anim = 0;
    word_at(b, kBtlFieldMagicId) = 0;
    call_on(frame, ctx, BattleClass_ClsWaitEffect, self, act);
  }
  status2(b) &= ~0x10800000u;
  status4(b) &= ~0x100100u;
  // Poses are stored one up, with 0 for none: pose 9 becomes animation 8.
  const int32_t pose = command_field(c, kPose);
  if (pose != 0) {
    b->wait_anim = pose - 1;
    call_on(frame, ctx, BattleClass_SetChrWaitAnim, self, act);
  }
  const bool able = (status1(b) & 0x18c0u) == 0 && (status2(b) & 0x2u) == 0 && timer(b, 0) <= 0;
  // A battler that cannot act, or that still has time to charge, stays marked 0x100000. One
  // already marked 0x200000 is not queued a second time.
  if (!able || (status3(b) & 0x200000u) != 0 || charge_time(b) > 0) return;
  call_on(frame, ctx, BattleClass_AddCommandQueue, self, act);
  const BattleClass* s = guest_ptr<BattleClass>(self);
  // The ring may refuse the battler, so the queue itself is searched for its id. The status moves
  // from charging (0x100000) to ready (0x200000) only when it is found.
  bool taken = false;
  for (uint64_t q : s->action_queue) taken = taken || (q != 0 && guest_ptr<BTLACT>(q)->id == b->id);
  if (taken) status3(b) = (status3(b) & ~0x100000u) | 0x200000u;
}

GUEST_NAMED(BattleClass_EndBattleMenu, "BattleClass::EndBattleMenu(bool)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  const bool commit = (guest_uint(ctx, 1) & 0xff) != 0;
  BattleClass* s = guest_ptr<BattleClass>(self);
  // Returns before any field changes, so a second call after the menu has closed does nothing.
  if (s->menu_open == 0 || s->schedule[0] != 2) return;
  s->target_select = 0;
  s->menu_open = 0;
  s->menu_word = 0;
  if (commit && s->menu_battler != 0) {
    call_args(frame, ctx, BattleClass_SetCommand, {self, s->menu_battler, static_cast<uint32_t>(s->menu_index)});
    s = guest_ptr<BattleClass>(self);
    if (guest_read<int32_t>(game_address() + kConfigCommandMemory) == 1)
      remember(guest_ptr<BTLACT>(s->menu_battler), s->menu_index);
  }
  // Cleared only after the commit, since both SetCommand and the cursor memory take the battler
  // and index from these fields.
  s->menu_battler = 0;
  s->state_flags &= ~0xf0000u;
  s->menu_index = -1;
  const uint64_t lists = s->command_lists;
  if (lists == 0) return;
  // The lists lie one after another in a single block, so each address is the block's start plus k
  // control sizes.
  for (int k = 0; k < kMenuLists; ++k)
    call_args(frame, ctx, JobsMenuListControl_Release,
              {lists + sizeof(JobsMenuListControl) * static_cast<uint64_t>(k)});
}

// Returns the change in list index for the first key entry that is pressed or repeating, or 0 for
// none.
GUEST_NAMED(BattleClass_GetListCursorMove, "BattleClass::GetListCursorMove()") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  const int32_t columns = guest_ptr<BattleClass>(self)->skill_words[0];
  // The order decides between keys held together: the single steps come before the row steps, so
  // 0x10 with 0x80000 gives -1. Either bit of a mask is enough.
  const struct {
    uint32_t mask;
    int32_t step;
  } keys[] = {{0x10010, -1}, {0x40040, 1}, {0x20004, arm::neg(columns)}, {0x80100, columns}};
  int32_t step = 0;
  for (const auto& k : keys) {
    const bool down = ask(frame, ctx, GameClass_KeyTrigger, {game_address(), k.mask}) ||
                      ask(frame, ctx, GameClass_KeyRepeat, {game_address(), k.mask});
    if (!down) continue;
    step = k.step;
    break;
  }
  // With 0 columns a row key gives a step of 0, which makes no sound.
  if (step != 0) call_args(frame, ctx, SoundCtrlClass_ReserveSE, {game_address() + offsetof(GameClass, sound_ctrl), 1});
  guest_return_int(ctx, step);
}

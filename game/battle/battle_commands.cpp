// The rules between a battler and the battle's bookkeeping: a cleared
// command and the two queues it leaves (command input and execution), a
// defeated enemy's rewards and item drops, equipment flags, whether a
// battler can take a command, the member revisions and the MP cost of a
// magic.
#include <algorithm>

#include "game/battle/battle_class.h"
#include "game/battle/battle_commands.guest.h"
#include "game/core/data/data_tables.guest.h"
#include "game/core/data/data_tables.h"
#include "game/core/state/keys.guest.h"
#include "game/core/state/member_status.h"
#include "game/core/top/app.h"
#include "game/core/top/game_class.h"
#include "game/engine/resource/resource_calls.h"
#include "game/engine/scene/obj_ctrl.h"
#include "game/menu/menu_globals.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"
#include "runtime/guest_hooks.h"
#include "runtime/image.h"

using namespace engine;

namespace {

// This is a place in the image, not the mask: clear_command_record reads the eight mask bytes
// there through guest_image_addr. The action rate constant below works the same way.
constexpr uint64_t kCommandStatusMask = 0x6f5c0;  // u64 ANDed into status words 2 and 3
constexpr uint64_t kActionRateReset = 0x6f718;    // 8 bytes put into +168
// Used as an AND mask on status[3], so bits 0-4, 8-10, 19-24 and 31 survive a cleared command and
// the others go.
constexpr uint32_t kCommandStatus4Keep = 0x81f8071f;
constexpr uint32_t kDefeated = 1u << 7, kStone = 1u << 6;
constexpr int32_t kQueueSlots = 13;
// The first cap bounds both the experience and the money total; the second bounds only jp_won.
constexpr int32_t kExpCap = 9999999, kApCap = 999;
constexpr int32_t kDropSlots = 10;
// This is 255 x 256. With no drop revision a chance byte of 255 gives a threshold equal to the
// range itself.
constexpr int32_t kDropRollRange = 65280;
// Revisions of a member (percentages at MEMBER_STATUS +312).
constexpr int kReviseMpDown = 7, kReviseMpUp = 22, kReviseMpUpBlack = 23;
constexpr int kRevisionCount = 32;
// The party sums, in field order: revisions 11, 10, 12, 13 (drop chance up), 14 (rare drop up).
constexpr int kSumRevisions[5] = {11, 10, 12, 13, 14};
// Places in revision_sums, not revision numbers: place 3 holds the sum of revision 13 and place 4
// that of revision 14.
constexpr int kSumDropChance = 3, kSumRareDrop = 4;

BattleClass* battle_at(uint64_t self) { return guest_ptr<BattleClass>(self); }
GameClass* game() { return guest_ptr<GameClass>(game_address()); }

const MEMBER_STATUS* member_of(const BTLACT* b) {
  return b->member != 0 ? guest_ptr<const MEMBER_STATUS>(b->member) : nullptr;
}
// The member behind a party battler in use, null otherwise.
const MEMBER_STATUS* player_member(const BTLACT* b) { return b->in_use != 0 && b->side == 0 ? member_of(b) : nullptr; }
// Revision k of a member; a k outside the member's 32 revisions reads 0.
int32_t revision(const MEMBER_STATUS* m, int k) { return k >= 0 && k < kRevisionCount ? m->effect[k] : 0; }

int32_t clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }
// max(0, value x p / 100), 32-bit product, division toward zero.
int32_t percent_of(int32_t value, int32_t p) { return std::max(0, arm::div(arm::mul(value, p), 100)); }

// total = min(total + n x percentage / 100, cap).
void add_reward(int32_t& total, int32_t n, int32_t percentage, int32_t cap) {
  // The product is taken before the division, so 3 at 150 percent adds 4 (450 / 100, fraction
  // dropped). Only the upper end is bounded: a negative n lowers the total and can take it below
  // zero.
  total = std::min(arm::add(total, arm::div(arm::mul(n, percentage), 100)), cap);
}

// The ring emptied from its head (at most 13 pops, up to a null slot) and
// refilled through `add` with every battler whose id is not `id`, in order.
void rebuild_queue(GuestFrame& frame, GuestContext* ctx, uint64_t self, int32_t& head, int32_t& tail,
                   uint64_t (&ring)[kQueueSlots], int32_t id, GuestFn add) {
  // head, tail and ring refer to fields of this same battle, so the adds at the end start from the
  // head the pops have left. With 0, 1, 2 in slots 0-2 and 1 removed, head stops at 3 and 0 and 2
  // go back into slots 3 and 4.
  BattleClass* s = battle_at(self);
  int kept = 0;
  for (int taken = 0; taken < kQueueSlots && head != tail; ++taken) {
    if (head < 0 || head >= kQueueSlots) break;
    const uint64_t b = ring[head];
    // enqueue looks for duplicates in all 13 slots, not just between head and tail. A pointer left
    // behind here would make it refuse the same battler when it is added again below.
    ring[head] = 0;
    head = arm::rem(arm::add(head, 1), kQueueSlots);
    if (b == 0) break;
    if (guest_ptr<BTLACT>(b)->id != id) s->queue_copy[kept++] = b;
  }
  // This runs only after the popping is done, since an add during it would move the tail the loop
  // compares with. Going through `add` also applies that queue's own entry rules again: the menu
  // queue leaves out a battler whose side is 1 by now.
  for (int i = 0; i < kept; ++i) call_args(frame, ctx, add, {self, battle_at(self)->queue_copy[i]});
}

// b appended at the tail unless a battler with its id is queued. Safe form:
// a ring holding 12 takes no more (a 13th would make head equal tail, which
// reads as empty); the caller tries again later.
void enqueue(int32_t head, int32_t& tail, uint64_t (&ring)[kQueueSlots], uint64_t b) {
  for (uint64_t q : ring)
    if (q != 0 && guest_ptr<BTLACT>(q)->id == guest_ptr<BTLACT>(b)->id) return;
  // The tail is used as an index below, so a value outside 0 to 12 ends the call with the ring
  // unchanged.
  if (tail < 0 || tail >= kQueueSlots) return;
  if (arm::rem(arm::add(tail, 1), kQueueSlots) == head) return;
  ring[tail] = b;
  tail = arm::rem(arm::add(tail, 1), kQueueSlots);
}

// Puts the command fields of a battler back to their idle values without touching the queues.
// status[0] is left alone, so the stone and defeated bits outlive a cleared command.
void clear_command_record(BTLACT* b) {
  guest_write<int32_t>(guest_addr(b) + kBtlCommandFlag, 0);
  b->wait_anim = 0;
  b->command[2] = 0;  // +1056
  // One 8-byte access from here covers status[1] and status[2] together: the low half of the mask
  // applies to the first and the high half to the second.
  const uint64_t words23 = guest_addr(&b->status[1]);
  guest_write<uint64_t>(words23,
                        guest_read<uint64_t>(words23) & guest_read<uint64_t>(guest_image_addr(kCommandStatusMask)));
  // Eight bytes are copied, so the action rate and the 4-byte field right after it are both reset.
  guest_write<uint64_t>(guest_addr(b) + kBtlActionRate, guest_read<uint64_t>(guest_image_addr(kActionRateReset)));
  b->status[3] &= kCommandStatus4Keep;
  b->target2 = -1;                                  // +1136
  b->command[0] = b->command[1] = 0;                // +1048, 8 bytes
  b->command[20] = 0;                               // +1128
  b->target = -1;                                   // +1132
  for (int i = 12; i < 20; ++i) b->command[i] = 0;  // +1096, 32 bytes
  // The two loops and the single writes above cover words 0 to 20 except word 11, which keeps its
  // value.
  for (int i = 3; i < 11; ++i) b->command[i] = 0;   // +1060, 32 bytes
}

// Nothing for an item id of 0 or less; a new kind when the list is full is
// ignored.
void add_drop_item(BattleClass* s, int32_t item) {
  if (item <= 0) return;
  // The clamped count bounds the search and the write index. A stored count of -1 is treated as an
  // empty list, and adding an item then stores 1.
  const int32_t n = clamp(s->drop_count, 0, kDropSlots);
  // The search comes before the test for a full list, so a kind already listed is still counted
  // when all ten slots are taken.
  for (int i = 0; i < n; ++i) {
    if (s->drop_ids[i] == item) {
      s->drop_counts[i] = arm::add(s->drop_counts[i], 1);
      return;
    }
  }
  if (n >= kDropSlots) return;
  s->drop_ids[n] = item;
  s->drop_counts[n] = 1;
  s->drop_count = n + 1;
}

int32_t rand_of(GuestFrame& frame, GuestContext* ctx, int32_t n) {
  return static_cast<int32_t>(call_args(frame, ctx, GameClass_Rand, {game_address(), static_cast<uint32_t>(n)}));
}

// The cost of a magic: kind byte 24 (1 and 2 are MP), base byte 25, category byte 16.
int32_t magic_cost(const BTLACT* b, const MGC_DATA* magic) {
  if (magic->param2 != 1 && magic->param2 != 2) return 0;
  const int32_t base = magic->mp_cost;
  int32_t cost = base;
  const MEMBER_STATUS* m = player_member(b);
  if (m != nullptr) {
    // Each step drops its fraction, so the order matters. A base of 3 with both revisions at 50
    // goes to 4 and then 2; the other way round it would go to 1 and stay there.
    cost = percent_of(base, clamp(arm::add(100, revision(m, kReviseMpUp)), 0, 200));
    cost = percent_of(cost, clamp(arm::sub(100, revision(m, kReviseMpDown)), 0, 100));
  }
  // The minimum of 1 applies before the category step. Revision 7 therefore cannot make a magic
  // with a nonzero base free, while revision 23 at -100 can still bring a category 1 or 2 magic to
  // 0.
  if (base != 0) cost = std::max(1, cost);
  if ((magic->category == 1 || magic->category == 2) && m != nullptr)
    cost = percent_of(cost, clamp(arm::add(100, revision(m, kReviseMpUpBlack)), 0, 200));
  return cost;
}

}  // namespace

// ---- the two queues ----

GUEST_NAMED(BattleClass_AddCommandQueue, "BattleClass::AddCommandQueue(BTLACT&)") {
  BattleClass* s = battle_at(guest_pointer(ctx, 0));
  enqueue(s->action_queue_head, s->action_queue_tail, s->action_queue, guest_pointer(ctx, 1));
}

// A battler of side 1 is turned away without any signal to the caller; the command queue has no
// such test and takes both sides.
GUEST_NAMED(BattleClass_AddMenuQueue, "BattleClass::AddMenuQueue(BTLACT&)") {
  BattleClass* s = battle_at(guest_pointer(ctx, 0));
  const uint64_t b = guest_pointer(ctx, 1);
  if (guest_ptr<BTLACT>(b)->side == 1) return;
  enqueue(s->menu_queue_head, s->menu_queue_tail, s->menu_queue, b);
}

GUEST_NAMED(BattleClass_ClearCommand, "BattleClass::ClearCommand(BTLACT&)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  BTLACT* b = guest_ptr<BTLACT>(guest_pointer(ctx, 1));
  clear_command_record(b);
  BattleClass* s = battle_at(self);
  rebuild_queue(frame, ctx, self, s->menu_queue_head, s->menu_queue_tail, s->menu_queue, b->id,
                BattleClass_AddMenuQueue);
  rebuild_queue(frame, ctx, self, s->action_queue_head, s->action_queue_tail, s->action_queue, b->id,
                BattleClass_AddCommandQueue);
}

// Removes the battler from the execution ring only. Its command record and its place in the menu
// ring stay, unlike in ClearCommand.
GUEST_FUNCTION(BattleClass_DelCommandQueue, 0x39cbe8, "BattleClass::DelCommandQueue(BTLACT&)") {
  GuestFrame frame(ctx, kOffset, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  BattleClass* s = battle_at(self);
  rebuild_queue(frame, ctx, self, s->action_queue_head, s->action_queue_tail, s->action_queue,
                guest_ptr<BTLACT>(guest_pointer(ctx, 1))->id, BattleClass_AddCommandQueue);
}

// ---- rewards and drops ----

// Safe form: an enemy id without an enemy record adds nothing.
GUEST_FUNCTION(BattleClass_AddEnemyDropData, 0x39c4f8, "BattleClass::AddEnemyDropData(BTLACT&)") {
  // The hook stands before the side test, so it is also asked for a party battler, and a nonzero
  // answer leaves the reward totals as they were.
  HOOK_ENTRY(ctx, enh_hook_game, kOffset);
  GuestFrame frame(ctx, kOffset, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  const BTLACT* b = guest_ptr<BTLACT>(guest_pointer(ctx, 1));
  if (b->side != 1) return;
  BattleClass* s = battle_at(self);
  // The sums are rebuilt for each enemy, so a member turned to stone or defeated since the last
  // one no longer counts.
  for (int32_t& v : s->revision_sums) v = 0;
  for (int i = 0; i < menu::active_party_count() && i < kBattlers; ++i) {
    const BTLACT& p = s->act[i];
    const MEMBER_STATUS* m = player_member(&p);
    if (m == nullptr || (p.status[0] & (kStone | kDefeated)) != 0) continue;
    for (int k = 0; k < 5; ++k) s->revision_sums[k] = arm::add(s->revision_sums[k], revision(m, kSumRevisions[k]));
  }
  const uint64_t e = call_args(frame, ctx, GameClass_GetEnemyData, {game_address(), static_cast<uint32_t>(b->unit_no)});
  if (e == 0) return;
  const ENEMY_DATA* d = guest_ptr<ENEMY_DATA>(e);
  const GameClass* g = game();
  s = battle_at(self);
  // The three rewards are added before the drop chance is looked at, so an enemy without drops
  // still gives them.
  add_reward(s->exp_won, static_cast<int32_t>(d->param4), g->exp_rate, kExpCap);
  add_reward(s->money_won, static_cast<int32_t>(d->param5), g->money_rate, kExpCap);
  add_reward(s->jp_won, d->param6, g->jp_rate, kApCap);
  const int32_t chance = d->param13[0];
  if (chance == 0) return;
  const int32_t base = arm::mul(256, chance);
  // With a chance of 10 and a drop sum of 50 this is 2560 + 1280 = 3840. A roll of 3840 still
  // drops and 3841 does not; the second draw happens only after a passing roll.
  const int32_t threshold = arm::add(base, arm::div(arm::mul(base, s->revision_sums[kSumDropChance]), 100));
  if (rand_of(frame, ctx, kDropRollRange) > threshold) return;
  const int32_t common = d->param13[1];
  int32_t rare = d->param13[2];
  const int32_t rare_up = battle_at(self)->revision_sums[kSumRareDrop];
  // Only a positive sum changes the rare weight, whereas a negative drop chance sum does lower the
  // threshold above.
  if (rare_up > 0) rare = arm::add(rare, arm::div(arm::mul(rare, rare_up), 100));
  // The comparison with common is inclusive, hence the extra 1 in the range. Weights 3 and 2 give
  // a range of 6, where 0 to 3 pick the common item and 4 and 5 the rare one.
  const int32_t r = rand_of(frame, ctx, arm::add(arm::add(common, rare), 1));
  const int16_t item = static_cast<int16_t>(r <= common ? d->param14[0] : d->param14[1]);
  call_args(frame, ctx, BattleClass_AddDropItem, {self, static_cast<uint32_t>(int32_t{item})});
}

GUEST_NAMED(BattleClass_AddDropItem, "BattleClass::AddDropItem(int)") {
  add_drop_item(battle_at(guest_pointer(ctx, 0)), guest_int(ctx, 1));
}

// Clears the totals and the whole drop list. The revision sums are not reset here because
// AddEnemyDropData zeroes them itself before use.
GUEST_FUNCTION(BattleClass_InitDropData, 0x39c920, "BattleClass::InitDropData()") {
  BattleClass* s = battle_at(guest_pointer(ctx, 0));
  s->exp_won = s->money_won = s->jp_won = 0;
  s->drop_count = 0;
  for (int i = 0; i < kDropSlots; ++i) s->drop_ids[i] = s->drop_counts[i] = 0;
}

GUEST_FUNCTION(BattleClass_AddDropExp, 0x39c950, "BattleClass::AddDropExp(int)") {
  HOOK_ENTRY(ctx, enh_hook_game, kOffset);
  add_reward(battle_at(guest_pointer(ctx, 0))->exp_won, guest_int(ctx, 1), game()->exp_rate, kExpCap);
}
GUEST_FUNCTION(BattleClass_AddDropGold, 0x39c9ac, "BattleClass::AddDropGold(int)") {
  HOOK_ENTRY(ctx, enh_hook_game, kOffset);
  add_reward(battle_at(guest_pointer(ctx, 0))->money_won, guest_int(ctx, 1), game()->money_rate, kExpCap);
}
GUEST_FUNCTION(BattleClass_AddDropAP, 0x39ca08, "BattleClass::AddDropAP(int)") {
  HOOK_ENTRY(ctx, enh_hook_game, kOffset);
  add_reward(battle_at(guest_pointer(ctx, 0))->jp_won, guest_int(ctx, 1), game()->jp_rate, kApCap);
}

// Undoes a defeat for an enemy only: the defeated bit goes, other bits such as stone stay, and the
// object is shown again if there is one.
GUEST_FUNCTION(BattleClass_ClsEnemyDefeated, 0x39cbc0, "BattleClass::ClsEnemyDefeated(BTLACT&)") {
  BTLACT* b = guest_ptr<BTLACT>(guest_pointer(ctx, 1));
  if (b->side != 1) return;
  b->status[0] &= ~kDefeated;
  if (b->object != 0) guest_ptr<KelObjCtrl>(b->object)->anime.visible = true;
}

// ---- battler rules ----

// Safe form: an equipment id without an item record counts as an empty slot.
GUEST_NAMED(BattleClass_CheckEquipFlag, "BattleClass::CheckEquipFlag(BTLACT&, int)") {
  GuestFrame frame(ctx, kPlace, 16);
  const BTLACT* b = guest_ptr<BTLACT>(guest_pointer(ctx, 1));
  const uint32_t flags = guest_uint(ctx, 2);
  const MEMBER_STATUS* m = player_member(b);
  bool found = false;
  for (int slot = 0; m != nullptr && slot < 5 && !found; ++slot) {
    const int32_t id = m->equip[slot];
    if (id <= 0) continue;
    const uint64_t item = call_args(frame, ctx, GameClass_GetItemData, {game_address(), static_cast<uint32_t>(id)});
    // One shared bit is enough when several flags are asked for, and the first matching slot ends
    // the loop.
    found = item != 0 && (guest_ptr<ITEM_DATA>(item)->equip_flags & flags) != 0;
  }
  guest_return_bool(ctx, found);
}

GUEST_FUNCTION(BattleClass_IsBtlActEnable, 0x39cf6c, "BattleClass::IsBtlActEnable(BTLACT&)") {
  const BTLACT* b = guest_ptr<BTLACT>(guest_pointer(ctx, 1));
  // The mask holds bits 6, 7 and 9 to 12, so stone and defeated both block a command while bit 8
  // does not. A magic_status[0] of zero or below does not block either.
  guest_return_bool(ctx, (b->status[0] & 0x1ec0u) == 0 && (b->status[1] & 0x2u) == 0 && b->magic_status[0] <= 0);
}

// The percentage stays within 0 to 100, so a negative revision cannot raise the value: 80 with -50
// stays 80. A negative value becomes 0 for a party member but comes back unchanged for other
// battlers.
GUEST_FUNCTION(BattleClass_CalcReviseDown, 0x39d110, "BattleClass::CalcReviseDown(BTLACT&, int, int)") {
  const MEMBER_STATUS* m = player_member(guest_ptr<BTLACT>(guest_pointer(ctx, 1)));
  const int32_t value = guest_int(ctx, 2);
  guest_return_int(
      ctx, m != nullptr ? percent_of(value, clamp(arm::sub(100, revision(m, guest_int(ctx, 3))), 0, 100)) : value);
}
// Here the bounds are 0 and 200, so a negative revision does lower the value: 80 with -50 gives
// 40, and anything from 100 up gives 160.
GUEST_FUNCTION(BattleClass_CalcReviseUp, 0x39d194, "BattleClass::CalcReviseUp(BTLACT&, int, int)") {
  const MEMBER_STATUS* m = player_member(guest_ptr<BTLACT>(guest_pointer(ctx, 1)));
  const int32_t value = guest_int(ctx, 2);
  guest_return_int(
      ctx, m != nullptr ? percent_of(value, clamp(arm::add(100, revision(m, guest_int(ctx, 3))), 0, 200)) : value);
}

GUEST_NAMED(BattleClass_GetMagicUseLostValue, "BattleClass::GetMagicUseLostValue(BTLACT&, MGC_DATA&)") {
  guest_return_int(ctx,
                   magic_cost(guest_ptr<BTLACT>(guest_pointer(ctx, 1)), guest_ptr<MGC_DATA>(guest_pointer(ctx, 2))));
}

// Takes the MP and reports whether the magic may be used. Kind 0 succeeds without payment, kinds 1
// and 2 need at least the cost, and other kinds report false even though their cost is 0.
GUEST_NAMED(BattleClass_CalcMagicUseLostValue, "BattleClass::CalcMagicUseLostValue(BTLACT&, MGC_DATA&)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0), act = guest_pointer(ctx, 1), magic = guest_pointer(ctx, 2);
  const int32_t cost =
      static_cast<int32_t>(call_args(frame, ctx, BattleClass_GetMagicUseLostValue, {self, act, magic}));
  BTLACT* b = guest_ptr<BTLACT>(act);
  const uint8_t kind = guest_ptr<MGC_DATA>(magic)->param2;
  bool paid = kind == 0;
  if (kind == 1 || kind == 2) {
    const int32_t left = arm::sub(b->mp, cost);
    paid = left >= 0;
    // MP is written only when it suffices, so a refused magic leaves it untouched; spending
    // exactly down to 0 counts as paid.
    if (paid) b->mp = left;
  }
  guest_return_bool(ctx, paid);
}

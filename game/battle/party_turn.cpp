// A party member's turn and its physical attack: the command turn walks the
// battler's command record entry by entry (a fusion, the step forward, the
// command's name, its action or battle script, a second entry, the joint
// attack, the walk back and the end), and the attack hits once per weapon
// hand with cover, counter and the critical flash. Both are state machines on
// the battler's top stack entry, one step per call.
#include <algorithm>

#include "game/battle/action_entry.h"
#include "game/battle/battle_actions.guest.h"
#include "game/battle/battle_class.h"
#include "game/battle/battle_commands.guest.h"
#include "game/battle/battle_messages.guest.h"
#include "game/battle/battle_messages.h"
#include "game/battle/battle_provider.h"
#include "game/battle/battle_schedule.guest.h"
#include "game/battle/battle_script.guest.h"
#include "game/battle/battle_status_disp.guest.h"
#include "game/battle/battle_steps.guest.h"
#include "game/battle/battle_targets.guest.h"
#include "game/battle/battler_commit.guest.h"
#include "game/battle/battler_palettes.guest.h"
#include "game/battle/battler_params.guest.h"
#include "game/battle/battler_wait_anim.guest.h"
#include "game/battle/battlers.h"
#include "game/battle/cover_fusion.guest.h"
#include "game/battle/effect_play.guest.h"
#include "game/battle/magic_effects.guest.h"
#include "game/battle/party_moves.h"
#include "game/battle/party_turn.guest.h"
#include "game/battle/physical_attack.guest.h"
#include "game/battle/physical_damage.guest.h"
#include "game/battle/physical_rules.h"
#include "game/battle/screen_effect.h"
#include "game/battle/turn_fields.h"
#include "game/battle/turn_records.h"
#include "game/core/data/data_tables.guest.h"
#include "game/core/data/message_tables.guest.h"
#include "game/core/state/job_status.guest.h"
#include "game/core/state/magic.guest.h"
#include "game/core/state/member_status.h"
#include "game/core/top/app.h"
#include "game/engine/resource/resource_calls.h"
#include "game/engine/scene/anm_ctrl.guest.h"
#include "game/engine/scene/efc_ctrl.h"
#include "game/engine/scene/obj_ctrl.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"
#include "runtime/image.h"

using namespace engine;
using namespace battlers;
using namespace turn_fields;

namespace {

// The look's points of the turn: a joiner and the member walking back while
// standing forward, the member stepping forward (plain, mirrored), and a
// counter-attacker stepping forward (plain, mirrored).
constexpr uint64_t kJoinerReturnSite = 0x3a4fcc, kMemberReturnSite = 0x3a5448;
constexpr uint64_t kForwardSite = 0x3a591c, kForwardMirroredSite = 0x3a5924;
constexpr uint64_t kCounterForwardSite = 0x3a60a0, kCounterForwardMirroredSite = 0x3a60a8;
constexpr uint64_t kFusionFade = 0x6faa0;      // s32 x 4: colours from and to, alphas from and to
constexpr uint64_t kCounterCommand = 0x6f650;  // s32 x 2: command and phase of a counter-attack
constexpr uint64_t kCounterFlags = 0x6f720;    // u64 OR-ed over btlFlags and btlWaitFlags

constexpr int32_t kFusionCommand = 5, kFusionMessage = 339, kJoinMessage = 315, kFirstActMessage = 299;
constexpr int32_t kAttackCommand = 1, kAttackKind = 1, kProtectAction = 13, kTurnAction = 10;
constexpr int32_t kMsgBitCount = 15, kActMessageFrames = 30, kBlockedFrames = 10, kMonsterFlashFrames = 6;
constexpr int32_t kHalfDamage = 50, kFullDamage = 100;
constexpr int32_t kCounterEffect = 21, kEffectLayer = 7, kCounterDrawOrder = 7;

// Flags of the command ability.
constexpr int32_t kStepForward = 0x1, kShowName = 0x2, kNoNameWithMagic = 0x4, kJoinable = 0x40, kKeepChain = 0x80;
// These bits are OR-ed into the battle's wait_flags just before a step returns, and several can be
// pending together, so they must stay distinct bits.
constexpr uint32_t kWaitTimed = 0x2, kWaitMove = 0x4, kWaitResults = 0x8, kWaitFade = 0x10, kWaitMessage = 0x100;

// Status bits by word (status0 ... status3 are status[0] ... status[3]).
constexpr uint32_t kNotAble0 = 0x18c0, kNoTurn0 = 0x600, kNoFusion0 = 0x1ef0, kForward0 = 0x400;
// kNotAble0 holds the two bits 0x40 and 0x80 that side_fights also tests, plus 0x800 and 0x1000.
// kNoTurn0 adds 0x200 and 0x400, and kNoFusion0 covers all of these plus 0x10 and 0x20.
constexpr uint32_t kStopped1 = 0x2, kReady1 = 0x800000, kChain1 = 0x80000, kCritical1 = 0x2000;
constexpr uint32_t kCountering2 = 0x1000000, kJoined2 = 0x8000000, kCounterReady2 = 0x800000;
constexpr uint32_t kCanCounter3 = 0x100, kCriticalNow3 = 0x400, kJoint3 = 0x4000000, kFusion3 = 0x8000000,
                   kCounterState3 = 0x10000000;
constexpr uint32_t kUndone0 = 0x20;          // status0: the target cannot counter
constexpr uint32_t kDownStatuses = 0x1ee0;   // hitStatusB bits that stop a counter after the hit
constexpr uint32_t kNoCounters = 0x200;      // btlFlags
constexpr uint32_t kCounterEquip = 0x10000;  // btlFlags
constexpr uint32_t kEscaped = 0x400;         // battleFlags2
constexpr int32_t kCounterEquipFlag = 0x8000;

constexpr int kTimerStop = 0, kTimerChain = 19, kTimerCounterRate = 27, kTimerForward = 34, kTimerCounterName = 41;
constexpr size_t kCommandAbilities = 692;  // BTLACT: s32[64], ended by a negative id
constexpr int32_t kCommandSlots = 64;

uint64_t u(int32_t v) { return static_cast<uint32_t>(v); }
BattleClass* battle_at(uint64_t self) { return guest_ptr<BattleClass>(self); }
BTLACT* act_at(uint64_t a) { return guest_ptr<BTLACT>(a); }
// Returns a reference into the battler itself, so assigning through it changes the stored timer.
// Index 34 lies 136 bytes after kBtlStatusTimers.
int32_t& timer(BTLACT* b, int k) { return word_at(b, kBtlStatusTimers + 4 * static_cast<size_t>(k)); }
ScreenEffectWork& effect_bg(uint64_t self) { return *guest_ptr<ScreenEffectWork>(self + kScreenEffectBgAt); }

// The machine's registers: the battle in x19, the battler in x20 and in x22
// the index of its entry, which stays put while the actions it pushes run
// above it. False when the battler has no entry.
bool enter(GuestContext* ctx) {
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  // The battler's address must be in x20 before this test, and a false result means x22 was not
  // set, so callers return at once.
  if (top_entry(act_at(ctx->x[20])) == nullptr) return false;
  ctx->x[22] = static_cast<uint64_t>(act_at(ctx->x[20])->action_index);
  return true;
}

// The current entry of a command record's two; -1 outside them.
int32_t phase_of(BTLACT* b) {
  // Callers index the two-element arrays ids, targets and target_kinds with this result, so each
  // tests it for being non-negative first.
  const int32_t p = action_command(b).phase;
  return p == 0 || p == 1 ? p : -1;
}

bool ask(GuestFrame& frame, GuestContext* ctx, GuestFn fn, std::initializer_list<uint64_t> args) {
  // Only the low byte of the returned register carries the answer; the upper bits are masked off
  // before the test.
  return (call_args(frame, ctx, fn, args) & 0xff) != 0;
}
uint64_t command_record(GuestFrame& frame, GuestContext* ctx, int32_t id) {
  return call_args(frame, ctx, GameClass_GetCommandAbilityData, {game_address(), u(id)});
}
int32_t flags_of(GuestFrame& frame, GuestContext* ctx, int32_t id) {
  return command_field(command_record(frame, ctx, id), kCommandFlags);
}
bool blocked(GuestFrame& frame, GuestContext* ctx) {
  return ask(frame, ctx, BattleClass_IsCommandBlocked, {ctx->x[19], ctx->x[20]});
}
void message_until_cleared(GuestFrame& frame, GuestContext* ctx, uint64_t text) {
  call_args(frame, ctx, BattleClass_SetTopMessageDirect, {ctx->x[19], text, u(-1), u(-1)});
}
void system_message_until_cleared(GuestFrame& frame, GuestContext* ctx, int32_t n) {
  message_until_cleared(frame, ctx, call_args(frame, ctx, GameClass_GetSystemMessage, {game_address(), u(n)}));
}
void set_anime(GuestFrame& frame, GuestContext* ctx, uint64_t act, int32_t anime) {
  const uint64_t o = act_at(act)->object;
  if (o != 0) call_args(frame, ctx, KelAnmCtrl_SetAnimeID, {o + offsetof(KelObjCtrl, anime), u(anime)});
}

// Safe form: a counter name number outside the loaded messages names
// nothing (an empty text).
uint64_t counter_name(uint64_t self, BTLACT* t) {
  const MyLocalStringArray& m = battle_at(self)->battle_messages;
  const int32_t n = timer(t, kTimerCounterName);
  if (n < 0 || n >= m.count || m.entries == 0) return 0;
  return guest_read<uint64_t>(m.entries + 8ull * static_cast<uint64_t>(n));
}

// The results of the previous entry committed first, unless the script
// holds the commit.
void request_reflect(BattleClass* s) {
  // When the script holds the commit the two flags keep their values; they are not cleared here.
  if (s->script_flags[1] == 0) s->action_flags[4] = s->action_flags[5] = 1;
}

// A side still fights while one of its battlers is in use with a status0 low
// byte of 63 or less.
bool side_fights(uint64_t self, int32_t side) {
  for (int32_t i = 0; i < kBattlers; ++i) {
    BTLACT* b = act_at(battler_addr(self, i));
    // A low byte of 63 or less means bits 0x40 and 0x80 are both clear: 0x3f still fights, 0x40
    // does not. The bits above the low byte play no part.
    if (b->in_use != 0 && b->side == side && (b->status[0] & 0xff) <= 63) return true;
  }
  return false;
}

bool able(BTLACT* b) {
  // Three separate conditions must hold: no disabling bit in status0, no stop bit in status1, and
  // a stop timer that has run down to zero or below.
  return (b->status[0] & kNotAble0) == 0 && (b->status[1] & kStopped1) == 0 && timer(b, kTimerStop) <= 0;
}

// Holds the covering battler's running action (while held actions exist
// only they are stepped); no cover is left.
void hold_cover(GuestFrame& frame, GuestContext* ctx, uint64_t self, int32_t& cover_id) {
  const int32_t id = cover_id;
  // cover_id refers to the attack entry's own work word, so clearing it here is what lets step 4
  // go on at its next call and keeps the same protector from being held twice.
  cover_id = -1;
  if (id >= 0 && id < kBattlers) call_args(frame, ctx, BattleClass_HoldAction, {self, battler_addr(self, id)});
}

// The target kind of a fused magic from its target flags.
int32_t fusion_target_kind(int32_t flags) {
  // The order of the tests decides when several flags are set: 0x48 gives 8 and not 5, because
  // 0x40 is looked at first.
  if ((flags & 0x40) != 0) return 8;
  if ((flags & 0x08) != 0) return 5;
  if ((flags & 0x04) != 0) return 4;
  if ((flags & 0x02) != 0) return 1;
  // Flag 0x10 counts only while 0x01 is clear: 0x10 alone gives 11, whereas 0x11 falls through to
  // 0.
  if ((flags & 0x11) == 0x10) return 11;
  return 0;
}

// The fusion check of step 0: true when the command became a fusion magic.
bool start_fusion(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t act) {
  BTLACT* b = act_at(act);
  BattleActionCommand& a = action_command(b);
  const int32_t p = phase_of(b);
  // The current entry's id goes into both fields, because which of them matters depends on the
  // command. The second fusion check below reads magic from here.
  if (a.count > 0 && p >= 0) a.magic = a.item = a.ids[p];
  int32_t f = static_cast<int32_t>(call_args(frame, ctx, BattleClass_CheckInvokeFusion, {self, act, 1, u(a.command)}));
  b = act_at(act);
  const BattleActionCommand& c = action_command(b);
  // The second check, by magic rather than by command, runs only when the first found nothing, a
  // magic is set and bit 0 of the command's item list field is clear.
  if (f <= 0 && c.magic > 0 && (command_field(command_record(frame, ctx, c.command), kItemList) & 0x1) == 0)
    f = static_cast<int32_t>(
        call_args(frame, ctx, BattleClass_CheckInvokeFusion, {self, act, 2, u(action_command(act_at(act)).magic)}));
  if (f <= 0) return false;
  b = act_at(act);
  b->status[3] |= kFusion3;
  const int32_t member = b->member != 0 ? guest_ptr<MEMBER_STATUS>(b->member)->id : -1;
  // The fused magic is learnt first, then the member's equipment status is set again, and only
  // then are the battler's abilities rebuilt, so that each call works on what the one before it
  // left.
  call_args(frame, ctx, GameClass_LearnMagic, {game_address(), u(member), u(f)});
  call_args(frame, ctx, GameClass_SetMemberEquipStatus, {game_address(), u(member)});
  call_args(frame, ctx, BattleClass_SetBtlPlayerAbility, {self, act});
  const uint64_t m = call_args(frame, ctx, GameClass_GetMgcData, {game_address(), u(f)});
  const int32_t k = fusion_target_kind(magic_field(m, kMagicTargetFlags));
  b = act_at(act);
  BattleActionCommand& d = action_command(b);
  BattleCommandInput& in = command_input(b);
  // Only the running record takes the fusion command; the command input keeps the chosen one. Step
  // 100 copies the command back from the input, so a second entry does not run as a fusion by
  // mistake.
  d.command = kFusionCommand;
  // Id and target kind are written to both the record and the input so the two agree on this
  // entry. An index outside the two entries writes neither.
  if (p >= 0) {
    d.ids[p] = in.ids[p] = f;
    in.target_kinds[p] = d.target_kinds[p] = k;
  }
  system_message_until_cleared(frame, ctx, kFusionMessage);
  return true;
}

// The battler in register `who` steps forward (frames by distance, motion
// -1). True when a move started.
bool step_forward(GuestFrame& frame, GuestContext* ctx, int who, uint64_t site, uint64_t site_mirrored, int reg) {
  // The target position is worked out before the move is asked for. The register number is passed
  // on, not a pointer, so the battler's address must already be in that register.
  const int32_t x = party_moves::forward_x(ctx, who, site, site_mirrored, reg);
  return party_moves::move_to(frame, ctx, who, x, -1);
}

// A joiner's target kind: that of the first of its commands whose kind is
// the attack, 5 when that command aims further (target flag 0x8), else 4; a
// battler whose list is empty keeps the owner's kind.
void joiner_kind(GuestFrame& frame, GuestContext* ctx, uint64_t joiner, int32_t p) {
  // The list ends at the first negative id or after 64 slots. Leaving without a match keeps the
  // owner's kind, which the caller stored before calling.
  for (int32_t k = 0; k < kCommandSlots; ++k) {
    const int32_t id = word_at(act_at(joiner), kCommandAbilities + 4 * static_cast<size_t>(k));
    if (id < 0) return;
    const uint64_t c = command_record(frame, ctx, id);
    if (c == 0 || command_field(c, kCommandKind) != kAttackKind) continue;
    if (p >= 0) action_command(act_at(joiner)).target_kinds[p] = (command_field(c, kTargetFlags) & 0x8) != 0 ? 5 : 4;
    return;
  }
}

// The joint attack: every able, ready battler of b's side joins b's attack
// on t at half damage. True when one joined; the battle's serial is then the
// first joiner's, so that b waits until all have finished.
bool start_joint_attack(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t act, int32_t command) {
  BTLACT* b = act_at(act);
  BattleClass* s = battle_at(self);
  // The mask 0x14000000 is kJoint3 and kCounterState3 together, so the comparison asks for the
  // joint bit set and the counter state clear. A battler that is itself counter-attacking calls
  // nobody in.
  if ((b->status[2] & kCountering2) != 0 || (b->status[3] & 0x14000000u) != kJoint3) return false;
  if ((flags_of(frame, ctx, command) & kJoinable) == 0) return false;
  b = act_at(act);
  s = battle_at(self);
  // The first target of the last worked hit is preferred over the one in the command record, so
  // joiners strike whoever was really hit, for instance a protector who took the blow.
  const uint64_t t = s->work_targets[0] != 0 ? s->work_targets[0] : action_command(b).targets[0];
  if (t == 0 || act_at(t)->side == b->side) return false;
  const int32_t kind = action_command(b).target_kinds[0];
  const uint32_t attack_kind =
      static_cast<uint32_t>(command_field(command_record(frame, ctx, kAttackCommand), kCommandKind));
  bool joined = false;
  int32_t serial = 0;
  // Slots are walked from the last to the first, so the first joiner, whose serial is kept, is the
  // one with the highest slot number.
  for (int32_t j = kBattlers - 1; j >= 0; --j) {
    const uint64_t ja = battler_addr(self, j);
    BTLACT* jb = act_at(ja);
    if (ja == act || jb->in_use == 0 || jb->side != act_at(act)->side || !able(jb) || (jb->status[1] & kReady1) == 0)
      continue;
    BattleActionCommand& c = action_command(jb);
    const int32_t p = phase_of(jb);
    // The index is the joiner's own phase, not the owner's; its entry is overwritten with the
    // owner's target and kind.
    if (p >= 0) {
      c.target_kinds[p] = kind;
      c.targets[p] = t;
    }
    c.count = arm::add(c.count, 1);
    // This runs after the owner's kind was stored, so it can replace that kind with one fitting
    // the joiner's own attack command. An empty list skips it.
    if (word_at(jb, kCommandAbilities) >= 0) joiner_kind(frame, ctx, ja, p);
    jb = act_at(ja);
    action_command(jb).command = kAttackCommand;
    action_command(jb).kind = 0;
    // The half rate stays on the joiner after this function; walk_back sets it to 100 again, and
    // finds the joiner by the kJoined2 bit set below. The two must stay paired.
    word_at(jb, kBtlDamageRate) = kHalfDamage;
    call_args(frame, ctx, BattleClass_SetPlayAction, {self, ja, attack_kind});
    jb = act_at(ja);
    // Besides marking who has to walk back, this bit keeps the joiner's hit from drawing a cover
    // and suppresses its own messages in next_act_message.
    jb->status[2] |= kJoined2;
    if (!joined) {
      // Read after SetPlayAction, when the joiner's top entry is the attack just started. Without
      // an entry the battle's current serial stands in.
      const BtlActionEntry* e = top_entry(jb);
      serial = e != nullptr ? e->sequence : battle_at(self)->action_sequence;
    }
    joined = true;
  }
  if (!joined) return false;
  system_message_until_cleared(frame, ctx, kJoinMessage);
  // Set only after the loop and the message, so that nothing started for the later joiners
  // replaces the first joiner's serial.
  battle_at(self)->action_sequence = serial;
  return true;
}

// Step 202: the joiners and the member walk back. True when the member's
// walk started (the step returns).
bool walk_back(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t act, int32_t command) {
  // A command without the keep flag ends the chain: the timer and its status bit are cleared
  // together, so neither is left without the other.
  if ((flags_of(frame, ctx, command) & kKeepChain) == 0) {
    BTLACT* b = act_at(act);
    timer(b, kTimerChain) = 0;
    b->status[1] &= ~kChain1;
  }
  for (int32_t j = 0; j < kBattlers; ++j) {
    // The joiner's address goes into x21 because walk_to_base is told to find its battler in
    // register 21. x21 is reloaded for each slot.
    ctx->x[21] = battler_addr(self, j);
    BTLACT* jb = act_at(ctx->x[21]);
    if (ctx->x[21] == act || jb->in_use == 0 || jb->side != act_at(act)->side || (jb->status[2] & kJoined2) == 0)
      continue;
    call_args(frame, ctx, BattleClass_SetChrWaitAnim, {self, ctx->x[21]});
    party_moves::walk_to_base(frame, ctx, kJoinerReturnSite, 10, true, 21);
    jb = act_at(ctx->x[21]);
    // Undoes the two marks of start_joint_attack. Left in place, the battler's later attacks would
    // still be treated as joined and run at rate 50.
    word_at(jb, kBtlDamageRate) = kFullDamage;
    jb->status[2] &= ~kJoined2;
  }
  BTLACT* b = act_at(act);
  // With 1 or 0 left on the timer both the bit and the timer go now; with 2 or more both stay for
  // a later turn.
  if ((b->status[0] & kForward0) != 0 && timer(b, kTimerForward) <= 1) {
    b->status[0] &= ~kForward0;
    timer(b, kTimerForward) = 0;
  }
  if (b->flags[kBtlActMoves] == 0 || b->flags[kBtlActReturns] == 0) return false;
  // False here means that no walk was started, so the wait for a move is not raised and the turn
  // can end in the same call.
  if (!party_moves::walk_to_base(frame, ctx, kMemberReturnSite, 8, true)) return false;
  battle_at(self)->wait_flags |= kWaitMove;
  return true;
}

// Step 203: the turn ends.
void end_turn(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t act) {
  // The command's name and the joint attack message were put up without a frame count, so the end
  // of the turn has to take them down.
  battle_at(self)->top_message_shown = 0;
  call_args(frame, ctx, BattleClass_ResetChrWaitAnimAll, {self});
  call_args(frame, ctx, BattleClass_ResetChrToStandby, {self, act});
  BTLACT* b = act_at(act);
  // A battler in the middle of a counter-attack keeps its command pose; others lose it with the
  // turn.
  if ((b->status[2] & kCountering2) == 0) word_at(b, kCommandPose) = 0;
  call_args(frame, ctx, BattleClass_SetChrWaitAnim, {self, act});
}

}  // namespace

// Safe forms: an entry index outside the record's two writes no entry; a
// fused magic without a record aims with kind 0.
GUEST_NAMED(BattleClass_ChrActionStart, "BattleClass::ChrActionStart(BTLACT&)") {
  GuestFrame frame(ctx, kPlace, 64, GuestSaves{}.x(19, 20, 21, 22));
  if (!enter(ctx)) return;
  const uint64_t self = ctx->x[19], act = ctx->x[20];
  // The entry is looked up by the index in x22 at each use and not as the top of the stack, since
  // SetPlayAction or a script may have put another entry above it in the meantime.
  auto step = [&]() -> int32_t& { return act_at(act)->action_stack[ctx->x[22]].param; };
  auto command = [&]() { return action_command(act_at(act)).command; };
  for (;;) {
    // A plain command passes through 0, 1, 2, 3, 100, 200, 201 or 202, and 203; a fusion inserts
    // 500 to 502 after 0. With two entries step 100 goes to 300 and 301 and back to 0 once. A
    // continue runs the next step within the same call, while a return leaves it for the next
    // call.
    switch (step()) {
      case 300:
        // The commit is requested one step before 301 reads the statuses, so the decision about
        // the second entry sees what the first entry did.
        request_reflect(battle_at(self));
        step() = 301;
        return;
      case 301: {
        BTLACT* b = act_at(act);
        // Any disabling status, a side with nobody left fighting or an escape drops the second
        // entry. The turn then goes to the closing steps at 200, so joiners and the walk back are
        // still handled.
        const bool goes_on = (b->status[0] & (kNotAble0 | kNoTurn0)) == 0 && (b->status[1] & kStopped1) == 0 &&
                             timer(b, kTimerStop) <= 0 && side_fights(self, 0) && side_fights(self, 1) &&
                             (battle_at(self)->state_flags & kEscaped) == 0;
        step() = goes_on ? 0 : 200;
        return;
      }
      case 0: {
        BTLACT* b = act_at(act);
        word_at(b, kBtlUseHand) = word_at(b, kBtlUseHandIndex) = 0;
        if (ask(frame, ctx, BattleClass_CheckEquipFlag, {self, act, u(kCounterEquipFlag)}))
          battle_at(self)->action_word |= kCounterEquip;
        call_args(frame, ctx, BattleClass_CheckEnemyPosition, {self});
        // Set before the blocked test, so a blocked command skips the fusion check but still goes
        // on with the step forward at the next call.
        step() = 1;
        if (blocked(frame, ctx)) return;
        b = act_at(act);
        // start_fusion changes the command record, so the side and status tests come first and
        // short-circuit it.
        if (b->side == 0 && (b->status[0] & kNoFusion0) == 0 && start_fusion(frame, ctx, self, act)) {
          step() = 500;
          return;
        }
        step() = 1;
        continue;
      }
      case 500: {
        ScreenEffectWork& e = effect_bg(self);
        // Replaces the low four flag bits only and keeps the others, such as the tint bits 0x30
        // used by the critical flash.
        e.flags = (e.flags & ~0xf) | 0x3;
        e.colour_from = guest_read<int32_t>(guest_image_addr(kFusionFade));
        e.colour_to = guest_read<int32_t>(guest_image_addr(kFusionFade + 4));
        e.alpha_from = guest_read<int32_t>(guest_image_addr(kFusionFade + 8));
        e.alpha_to = guest_read<int32_t>(guest_image_addr(kFusionFade + 12));
        // A duration of one frame with the fade wait raised. The effect of step 501 is started in
        // the same call, because the case falls through.
        e.remaining = e.duration = 1;
        battle_at(self)->wait_flags |= kWaitFade;
        step() = 501;
        [[fallthrough]];
      }
      case 501: {
        BTLACT* b = act_at(act);
        const uint64_t t = action_command(b).targets[0];
        // The eight arguments are placed in registers by hand and the effect's address comes back
        // in register 0. Self must be written again, since earlier calls may have changed the
        // argument registers.
        guest_set_pointer(ctx, 0, self);
        guest_set_word(ctx, 1, 1);
        guest_set_word(ctx, 2, 6);
        guest_set_pointer(ctx, 3, b->object);
        guest_set_pointer(ctx, 4, t != 0 ? act_at(t)->object : 0);
        guest_set_word(ctx, 5, u(-1));
        guest_set_word(ctx, 6, u(kEffectLayer));
        guest_set_word(ctx, 7, u(b->effect_id));
        frame.call(BattleClass_EffectPlay);
        const uint64_t e = guest_pointer(ctx, 0);
        // The effect may come back as zero, so it is tested before the mirror flag is written.
        if (e != 0 && act_at(act)->effect_flag != 0) guest_ptr<KelEfcCtrl>(e)->flip = 1;
        battle_at(self)->wait_flags |= kWaitResults;
        step() = 502;
        return;
      }
      case 502:
        // Clears the fade bits and the tint bits 0x30 at once, so nothing of the fusion's screen
        // effect is left when the ordinary turn begins.
        effect_bg(self).flags &= ~0x3f;
        step() = 1;
        return;
      case 1: {
        // Advanced first, so both ways out of this step, the return after a move and the direct
        // continue, lead to step 2.
        step() = 2;
        BTLACT* b = act_at(act);
        if (b->flags[kBtlActMoves] != 0 && (flags_of(frame, ctx, command()) & kStepForward) != 0) {
          step_forward(frame, ctx, 20, kForwardSite, kForwardMirroredSite, 9);
          battle_at(self)->wait_flags |= kWaitMove;
          return;
        }
        continue;
      }
      case 2: {
        BTLACT* b = act_at(act);
        BattleActionCommand& a = action_command(b);
        const int32_t p = phase_of(b);
        // Repeated here because a command that never passed start_fusion would otherwise still
        // hold the magic and item of an earlier entry. It is limited to side 0.
        if (b->side == 0 && a.count > 0 && p >= 0) a.magic = a.item = a.ids[p];
        const uint64_t rec = command_record(frame, ctx, command());
        const int32_t flags = command_field(rec, kCommandFlags);
        // With flags 0x6 a command without magic shows its name, while the same command with a
        // magic set does not. Flags lacking 0x2 show no name in either case.
        if ((action_command(act_at(act)).magic > 0 && (flags & kNoNameWithMagic) != 0) || (flags & kShowName) == 0) {
          step() = 3;
          return;
        }
        message_until_cleared(frame, ctx, guest_read<uint64_t>(rec + offsetof(COMMANDABILITY_DATA, name)));
        // Tested after the name went up, so a blocked command is still announced. Jumping to 202
        // leaves out its action, its second entry and the joint attack.
        if (blocked(frame, ctx)) {
          BattleClass* s = battle_at(self);
          // The wait is only ever raised: a count of 4 becomes 10, a count of 25 stays.
          if (s->wait_count < kBlockedFrames) s->wait_count = kBlockedFrames;
          s->wait_flags |= kWaitTimed;
          step() = 202;
        } else {
          step() = 3;
        }
        return;
      }
      case 3: {
        const uint64_t rec = command_record(frame, ctx, command());
        const int32_t flags = command_field(rec, kCommandFlags);
        BTLACT* b = act_at(act);
        // The flag and status bits do not line up by one shift, so each is carried over
        // separately: flags 0x5000 set 0x800 and 0x8000. Bits already set in status3 stay.
        if ((flags & 0x1000) != 0) b->status[3] |= 0x800;
        if ((flags & 0x2000) != 0) b->status[3] |= 0x1000;
        if ((flags & 0x4000) != 0) b->status[3] |= 0x8000;
        if ((flags & 0x8000) != 0) b->status[3] |= 0x40000;
        // This bit is what start_joint_attack looks for at step 200, so it has to be set before
        // the action runs.
        if ((flags & kJoinable) != 0) b->status[3] |= kJoint3;
        // Script numbers count from 1 in the record and from 0 in the call: 7 starts script 6.
        // Zero or less means the command has no script and runs the action of its kind.
        const int32_t script = command_field(rec, kScriptNumber);
        if (script <= 0)
          call_args(frame, ctx, BattleClass_SetPlayAction, {self, act, u(command_field(rec, kCommandKind))});
        else
          call_args(frame, ctx, BattleClass_StartBattleScript, {self, 1, act, 4, u(arm::sub(script, 1))});
        // The action or script is already started when this is decided; the new step is written to
        // the turn's own entry and takes effect once control returns to it.
        step() = blocked(frame, ctx) ? 202 : 100;
        return;
      }
      case 100: {
        BattleActionCommand& a = action_command(act_at(act));
        // Counts the entry just finished. With a count of 1 the phase goes from 0 to 1 and the
        // turn closes; with 2 it goes on to the second entry through 300.
        a.phase = arm::add(a.phase, 1);
        if (a.phase >= a.count) {
          step() = 200;
          continue;
        }
        // Taken from the input again, because a fusion may have put its own command into the
        // record for the entry before.
        a.command = command_input(act_at(act)).command;
        a.kind = command_input(act_at(act)).kind;
        step() = 300;
        return;
      }
      case 200:
        step() = 201;
        // When somebody joins, the function returns so that the joiners act first and step 201
        // asks for the results afterwards. Otherwise step 200 does the work of 201 itself and goes
        // on to 202.
        if (start_joint_attack(frame, ctx, self, act, command())) return;
        step() = 202;
        battle_at(self)->wait_flags |= kWaitResults;
        request_reflect(battle_at(self));
        return;
      case 201:
        step() = 202;
        battle_at(self)->wait_flags |= kWaitResults;
        request_reflect(battle_at(self));
        return;
      case 202:
        // Set before the walk, so that the call after a started walk ends the turn instead of
        // walking again.
        step() = 203;
        if (walk_back(frame, ctx, self, act, command())) return;
        continue;
      case 203:
        return end_turn(frame, ctx, self, act);
      default:
        return;
    }
  }
}

namespace {

// The counter conditions on the single target t of b's attack.
bool may_counter(uint64_t self, BTLACT* b, BTLACT* t) {
  // The null test must come first, since attacks with no or several targets pass null. A target
  // that is already countering is not asked a second time.
  return t != nullptr && (t->status[3] & kCanCounter3) != 0 && (t->status[0] & kUndone0) == 0 && t->side != b->side &&
         (battle_at(self)->action_word & kNoCounters) == 0 && (t->status[2] & kCountering2) == 0;
}
BTLACT* single_target(uint64_t self) {
  const BattleClass* s = battle_at(self);
  return s->target_count == 1 ? act_at(s->targets[0]) : nullptr;
}

// The target strikes back before the hit.
void counter_first(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t act, uint64_t t) {
  message_until_cleared(frame, ctx, counter_name(self, act_at(t)));
  set_anime(frame, ctx, act, 0);
  BattleClass* s = battle_at(self);
  // The work list is reduced to the countering target before the motion and effect are played, as
  // no hit has filled it yet on this path.
  s->work_count = 1;
  s->work_targets[0] = t;
  if (act_at(act)->flags[kBtlCharaModel] != 0) call_args(frame, ctx, BattleClass_PlayAttackMotion, {self, act});
  // The last argument is 1 here and 0 for an ordinary hit.
  call_args(frame, ctx, BattleClass_PlayAttackEffect, {self, act, 1});
  const uint64_t o = act_at(t)->object;
  // The raised draw order lasts until counter_attack puts back the one from
  // party_moves::draw_order.
  if (o != 0) guest_ptr<KelObjCtrl>(o)->priority = kCounterDrawOrder;
  call_args(frame, ctx, BattleClass_PlayActionEffect, {self, u(kCounterEffect), t, 0, u(kEffectLayer)});
  battle_at(self)->wait_flags |= kWaitResults;
}

// The counter-attack: the target starts a turn of its own against b.
void counter_attack(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t act) {
  // The target goes into x21 because step_forward reads its battler from register 21. It is the
  // first selected target, so after a cover it is the protector.
  ctx->x[21] = battle_at(self)->targets[0];
  if (ctx->x[21] == 0) return;
  message_until_cleared(frame, ctx, counter_name(self, act_at(ctx->x[21])));
  BTLACT* t = act_at(ctx->x[21]);
  t->status[3] |= kCounterState3;
  // The ready bit is used up here and kCountering2 takes over below. That bit keeps the battler
  // from countering again and from calling joiners during this attack.
  t->status[2] &= ~kCounterReady2;
  if (t->object != 0) guest_ptr<KelObjCtrl>(t->object)->priority = party_moves::draw_order(t);
  step_forward(frame, ctx, 21, kCounterForwardSite, kCounterForwardMirroredSite, 9);
  t = act_at(ctx->x[21]);
  t->status[2] |= kCountering2;
  BattleActionCommand& c = action_command(t);
  c.targets[0] = act;
  const uint64_t flags = guest_read<uint64_t>(guest_image_addr(kCounterFlags));
  BattleClass* s = battle_at(self);
  // The 64-bit constant is split: the low half goes to action_word and the high half to
  // wait_flags.
  s->action_word |= static_cast<uint32_t>(flags);
  s->wait_flags |= static_cast<uint32_t>(flags >> 32);
  // One entry only, aimed back at the attacker, so the counter takes a single turn without a
  // second command. The record must be complete before SetStartAction starts that turn.
  c.count = 1;
  c.kind = 0;
  c.command = guest_read<int32_t>(guest_image_addr(kCounterCommand));
  c.phase = guest_read<int32_t>(guest_image_addr(kCounterCommand + 4));
  c.target_kinds[0] = act_at(act)->side == 1 ? 4 : 0;
  call_args(frame, ctx, BattleClass_SetStartAction, {self, ctx->x[21], u(kTurnAction), 0});
}

// Step 1: one hit with hand `attackCount`.
void one_hit(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t act, uint64_t index) {
  auto entry = [&]() -> BtlActionEntry& { return act_at(act)->action_stack[index]; };
  const bool model = act_at(act)->flags[kBtlCharaModel] != 0;
  if (!model) call_args(frame, ctx, BattleClass_SetStatusPal, {self, act});
  // Work word 0 counts the hands already used and survives between hits, word 1 is the next
  // message bit and word 2 the protector's id or -1. Words 1 and 2 start afresh with each hand.
  action_work(entry(), 1) = 0;
  action_work(entry(), 2) = -1;
  // Targets are chosen for the first hand only; the second hand strikes the selection left by the
  // first.
  if (action_work(entry(), 0) == 0) {
    BTLACT* b = act_at(act);
    const int32_t p = phase_of(b);
    const BattleActionCommand& a = action_command(b);
    call_args(frame, ctx, BattleClass_SetAtkTargetBuf,
              {self, u(p >= 0 ? a.target_kinds[p] : 0), act, p >= 0 ? a.targets[p] : 0, 0});
    // With nobody to hit the attack is taken down here, before any weapon, cover or counter work.
    if (battle_at(self)->target_count <= 0) {
      call_args(frame, ctx, BattleClass_ResetAction, {self, act});
      return;
    }
  }
  call_args(frame, ctx, BattleClass_SetUseWeaponParam, {self, act, u(action_work(entry(), 0))});
  // Cover: the protector takes the first target's place.
  const uint64_t first = battle_at(self)->targets[0];
  // A joiner's hit skips the cover, and CheckProtect is asked only when there is a first target.
  if ((act_at(act)->status[2] & kJoined2) == 0 && first != 0 &&
      ask(frame, ctx, BattleClass_CheckProtect, {self, act, first})) {
    BattleClass* s = battle_at(self);
    const uint64_t p = s->substitutes[0];
    // Both links are written to the protector before its action starts, so that action can find
    // whom it shields and from whom.
    guest_write<uint64_t>(p + kBtlCoverAttacker, act);
    guest_write<uint64_t>(p + kBtlCoverProtected, first);
    // Only the first target is replaced; further targets of the attack stay as selected.
    s->targets[0] = p;
    const int32_t serial = s->action_sequence;
    call_args(frame, ctx, BattleClass_SetStartAction, {self, p, u(kProtectAction), 0});
    // An attacker with a model gets the old serial back and remembers the protector's id, which
    // steps 4 or 500 use to hold it after the hit. Without a model the protector is held at once.
    if (model) {
      battle_at(self)->action_sequence = serial;
      action_work(entry(), 2) = act_at(p)->id;
    } else {
      call_args(frame, ctx, BattleClass_HoldAction, {self, p});
    }
  }
  // The counter before the hit.
  BTLACT* t = single_target(self);
  // Asked after the cover, so the protector is the one who may counter when it took the place of
  // the only target.
  if (may_counter(self, act_at(act), t)) {
    t->status[3] |= kCounterState3;
    const uint64_t ta = guest_addr(t);
    const int32_t r = physical::rand_of(frame, ctx, 100);
    // A roll equal to the rate still counters, as the comparison includes it.
    if (r <= timer(act_at(ta), kTimerCounterRate)) {
      counter_first(frame, ctx, self, act, ta);
      // Jumping to 500 leaves out the hit, and the action is reset at 501, so a second hand does
      // not strike either.
      action_step(entry()) = 500;
      return;
    }
  }
  if (ask(frame, ctx, BattleClass_CheckClitical, {self, act})) {
    BTLACT* b = act_at(act);
    // The two bits live differently: kCriticalNow3 is cleared at the end of this function, while
    // kCritical1 is left set. The tint bits are cleared by step 2 after the wait.
    b->status[1] |= kCritical1;
    b->status[3] |= kCriticalNow3;
    ScreenEffectWork& e = effect_bg(self);
    e.flags |= 0x30;
    e.tint_colour = guest_read<int32_t>(battle_role(BattleRole::kCriticalFlashColour));
    e.tint_wait = e.tint_wait_start = 3;
    e.tint_param = 2;
  }
  set_anime(frame, ctx, act, 0);
  // Copies the selection, including a protector put in first place, into the work list that the
  // loop below goes through.
  physical::work_from_selection(battle_at(self), act);
  // The index is kept in x21 and the count is read anew on each pass; kBattlers caps it so the
  // work list is never read past its slots.
  for (ctx->x[21] = 0;
       static_cast<int32_t>(ctx->x[21]) < battle_at(self)->work_count && static_cast<int32_t>(ctx->x[21]) < kBattlers;
       ++ctx->x[21]) {
    const uint64_t target = battle_at(self)->work_targets[ctx->x[21]];
    if (target != 0) call_args(frame, ctx, BattleClass_SetNormalPhysicAttack, {self, act, target, 0});
  }
  if (act_at(act)->flags[kBtlCharaModel] != 0) call_args(frame, ctx, BattleClass_PlayAttackMotion, {self, act});
  call_args(frame, ctx, BattleClass_PlayAttackEffect, {self, act, 0});
  battle_at(self)->wait_flags |= kWaitResults;
  act_at(act)->status[3] &= ~kCriticalNow3;
  // The next step and the hand count are set only at a completed hit; the ways out above leave the
  // count untouched.
  action_step(entry()) = 2;
  action_work(entry(), 0) = arm::add(action_work(entry(), 0), 1);
}

// Step 3: the next of the battler's message bits, one a step. True when the
// step returns.
bool next_act_message(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t act, uint64_t index) {
  BTLACT* b = act_at(act);
  // A joiner shows no messages of its own, and a zero word means there is nothing to go through,
  // so step 3 passes on in the same call.
  if ((b->status[2] & kJoined2) != 0 || uword_at(b, kBtlActMsgBits) == 0) return false;
  BtlActionEntry& e = b->action_stack[index];
  // Bit k names system message 299 + k. For bits 0x5 the first call shows 299 and stores 1, the
  // second shows 301 and stores 3, and the third finds none, clears the word and moves on to step
  // 4.
  for (int32_t k = std::max(action_work(e, 1), 0); k < kMsgBitCount; ++k) {
    if ((uword_at(act_at(act), kBtlActMsgBits) & (1u << k)) == 0) continue;
    const uint64_t text =
        call_args(frame, ctx, GameClass_GetSystemMessage, {game_address(), u(arm::add(kFirstActMessage, k))});
    // An empty text raises no message or wait, but its bit still uses up a step.
    if (text != 0 && guest_read<char>(text) != 0) {
      call_args(frame, ctx, BattleClass_StartTopMessage, {self, text, u(kActMessageFrames)});
      battle_at(self)->wait_flags |= kWaitMessage;
    }
    BtlActionEntry& now = act_at(act)->action_stack[index];
    // Bits 6 and 7 end the messages early: the attack goes to step 5 and the bits after them are
    // not shown.
    if (k == 6 || k == 7)
      action_step(now) = 5;
    else
      action_work(now, 1) = k + 1;
    return true;
  }
  uword_at(act_at(act), kBtlActMsgBits) = 0;
  return false;
}

}  // namespace

// Safe forms: a hit without a first target takes no cover; a second hand
// without targets hits nobody.
GUEST_NAMED(BattleClass_ChrActionAttack, "BattleClass::ChrActionAttack(BTLACT&)") {
  GuestFrame frame(ctx, kPlace, 64, GuestSaves{}.x(19, 20, 21, 22));
  if (!enter(ctx)) return;
  const uint64_t self = ctx->x[19], act = ctx->x[20];
  const uint64_t index = ctx->x[22];
  auto entry = [&]() -> BtlActionEntry& { return act_at(act)->action_stack[index]; };
  for (;;) {
    // A normal hit runs steps 0 to 5 in order, and step 5 goes back to 0 for a second hand. Steps
    // 500 and 501 are entered from a counter, either before the hit in one_hit or after it in step
    // 5.
    switch (action_step(entry())) {
      case 0:
        action_step(entry()) = 1;
        // A battler without a model flashes instead and waits at least 6 frames; step 1 is already
        // set, so the hit follows when the wait is over. Battlers with a model go straight to the
        // hit.
        if (act_at(act)->flags[kBtlCharaModel] == 0) {
          call_args(frame, ctx, BattleClass_StartFlushPalette, {self, act});
          BattleClass* s = battle_at(self);
          if (s->wait_count < kMonsterFlashFrames) s->wait_count = kMonsterFlashFrames;
          s->wait_flags |= kWaitTimed;
          return;
        }
        continue;
      case 1:
        // one_hit sets the following step itself: 2 after a hit, 500 for a counter, or none when
        // it resets the action.
        return one_hit(frame, ctx, self, act, index);
      case 2:
        effect_bg(self).flags &= ~0x30;
        action_step(entry()) = 3;
        continue;
      case 3:
        if (next_act_message(frame, ctx, self, act, index)) return;
        action_step(entry()) = 4;
        continue;
      case 4:
        // Holding clears the id to -1, so the next call fails this test and continues with step 5.
        if (action_work(entry(), 2) >= 0 && act_at(act)->flags[kBtlCharaModel] != 0) {
          hold_cover(frame, ctx, self, action_work(entry(), 2));
          return;
        }
        action_step(entry()) = 5;
        continue;
      case 5: {
        // Rebuilds the selection before the counter test, since single_target reads targets and
        // target_count.
        physical::targets_from_selection(battle_at(self));
        BattleClass* s = battle_at(self);
        s->action_flags[0] = s->action_flags[1] = 1;
        BTLACT* t = single_target(self);
        // The target counters when it has hit points left after the pending change, or when the
        // hit brings none of the down bits: 120 with a change of -50 leaves 70, so it counters
        // whatever the bits say.
        if (may_counter(self, act_at(act), t) &&
            (arm::add(t->hp, word_at(t, kBtlHitHp)) > 0 || (uword_at(t, kBtlHitStatus + 8) & kDownStatuses) == 0)) {
          action_step(entry()) = 500;
          return;
        }
        // The count is 1 after the first hand, so a dual wielder starts over at step 0; after the
        // second it is 2 and the attack ends. A counter above comes first and drops the second
        // hand.
        if (act_at(act)->dual_wield != 0 && action_work(entry(), 0) < 2) {
          action_step(entry()) = 0;
          return;
        }
        call_args(frame, ctx, BattleClass_ResetAction, {self, act});
        return;
      }
      case 500:
        battle_at(self)->wait_flags |= kWaitResults;
        // A counter before the hit jumps past step 4, so its protector is held here instead. After
        // a hit step 4 has usually done it already and the id is -1.
        if (action_work(entry(), 2) >= 0 && act_at(act)->flags[kBtlCharaModel] != 0)
          hold_cover(frame, ctx, self, action_work(entry(), 2));
        action_step(entry()) = 501;
        return;
      case 501:
        // The counter turn is set up while the attack's target selection is still in place, and
        // only then is the attacker's own entry reset.
        counter_attack(frame, ctx, self, act);
        call_args(frame, ctx, BattleClass_ResetAction, {self, act});
        return;
      default:
        return;
    }
  }
}

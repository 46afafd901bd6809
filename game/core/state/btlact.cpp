// BTLACT::Init, a battler record's initial state.
//
// The words Init keeps inside its groups: command word 20, the six last
// words of the menu work (the per-slot command values at +1216), the first
// two words of the guard work's last pair (the last attacker at +1264) and
// the first action work word.
#include "game/core/state/btlact.h"

#include <cstring>

#include "game/core/state/btlact.guest.h"
#include "game/core/top/top_provider.h"
#include "game/engine/resource/resource_calls.h"
#include "game/engine/scene/anm_ctrl.guest.h"
#include "runtime/guest_frame.h"

using namespace engine;

namespace {

// T is deduced from both the array and the value, so the two types must agree exactly: the
// unsigned status words need 0u where int32_t arrays take 0.
template <typename T, size_t N>
void fill(T (&a)[N], T v) {
  for (T& x : a) x = v;
}
// The destination array's size sets how many bytes are copied, so the role's table must hold at
// least that many.
template <typename T, size_t N>
void read_role(T (&a)[N], TopRole role) {
  std::memcpy(a, guest_ptr<uint8_t>(top_role(role)), sizeof a);
}

}  // namespace

// Fields not written here keep their old values, among them id, member, unit_no, side,
// ability_count and guard_value, so the record's identity survives a reset.
GUEST_NAMED(BTLACT_Init, "BTLACT::Init()") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  BTLACT* b = guest_ptr<BTLACT>(self);
  b->in_use = 0;
  b->auto_action = -1;
  fill(b->model, 0);
  b->level = 0;
  b->max_hp = b->hp = b->max_mp = b->mp = 0;
  fill(b->stat, 0);
  b->attack = 0;
  b->enemy_param = 0;
  b->hit = 0;
  fill(b->defence, 0);
  b->speed = 0;
  b->weapon_element = 0;
  b->element_weak = b->element_resist = b->element_immune = b->element_absorb = 0;
  b->weapon_status = 0;
  fill(b->status_param, 0);
  b->weapon_flags = 0;
  b->weapon_type = 0;
  b->armour_flags = 0;
  b->equip_param = 0;
  b->equip_attr = 0;
  b->row = 0;
  b->enemy_kind_bits = 0;
  b->action_rate = 100;
  fill(b->action_param, 0);
  fill(b->status, 0u);
  fill(b->damage, 0);
  fill(b->status_work, 0);
  b->atb_rate = 0;
  // One four-word table feeds two fields: word 0 becomes wait_rate, words 1 to 3 the three
  // status_timer entries.
  int32_t wait_timers[4];
  read_role(wait_timers, TopRole::kBattlerWaitTimers);
  b->wait_rate = wait_timers[0];
  std::memcpy(b->status_timer, wait_timers + 1, sizeof b->status_timer);
  read_role(b->status_interval, TopRole::kBattlerIntervals);
  b->action_flag = 0;
  b->action_value = 0;
  b->dual_wield = 0;
  b->hand_mode = -1;
  read_role(b->hand_item, TopRole::kBattlerHandItems);
  read_role(b->hand_attr, TopRole::kBattlerHandAttrs);
  b->hand_in_use = 0;
  b->effect_id = 0;
  fill(b->effect_work, 0);
  b->wait_effect = 0;
  b->wait_effect_data = 0;
  fill(b->effect_work2, 0);
  // With param_buff this zeroes +432 to +687: the 44 status timers, then the script flags and
  // script values.
  fill(b->magic_status, 0);
  fill(b->param_buff, 0);
  fill(b->ability_list, -1);
  fill(b->ability_work, 0);
  fill(b->ability_limits, -1);
  b->atb_count = 0;
  b->atb_wait = 0;
  fill(b->command_state, 0);
  // Words 12 to 15 are the two target pointers at +1096, so they become null here.
  for (int i = 0; i < 20; ++i) b->command[i] = 0;
  b->target = -1;
  b->target2 = -1;
  for (int i = 0; i < 19; ++i) b->menu_work[i] = 0;
  // Words 2 to 5 hold the cover pointers at +1248 and +1256.
  for (int i = 0; i < 6; ++i) b->guard_work[i] = 0;
  fill(b->guard_link, -1);
  b->action_busy = 0;
  b->status_shown = 1;
  b->action_reset = 0;
  std::memset(b->action_stack, 0, sizeof b->action_stack);
  b->action_index = 0;
  // Words 1 and 2 together form the pointer at +1552 to the battler being waited for.
  for (int i = 1; i < 5; ++i) b->action_work[i] = 0;
  fill(b->action_link, -1);
  // Bytes 4 and 5 start set: the battler steps forward and walks back by default.
  static constexpr uint8_t kFlags[8] = {0, 0, 0, 0, 1, 1, 0, 0};
  std::memcpy(b->flags, kFlags, sizeof kFlags);
  b->hit_mark[0] = 1;
  b->hit_mark[1] = 0;
  b->hit_flag = 0;
  b->hit_value = 0;
  b->wait_anim = 0;
  b->base_x = b->base_y = 0;
  b->base_param = 0;
  b->object = 0;
  b->shown = 0;
  b->shown_param = 0;
  b->effect_flag = 0;
  // The callee takes guest addresses, hence self plus an offset instead of a pointer through b.
  call_args(frame, ctx, KelAnmCtrl_Initialize, {self + offsetof(BTLACT, anim)});
  call_args(frame, ctx, KelAnmCtrl_Initialize, {self + offsetof(BTLACT, anim) + sizeof(KelAnmCtrl)});
}

// Shared pieces of the member rules (abilities, job status, levels, lists):
// the game object and member arguments, the learned-bit sets, and the calls
// a rule makes into the data tables and the other rules, as the game makes
// them (registers set, the callee's result in x0).
#pragma once

#include <cstdint>
#include <initializer_list>

#include "game/core/data/data_tables.guest.h"
#include "game/core/top/game_class.h"
#include "runtime/guest_frame.h"

namespace member_rules {

constexpr int32_t kLearnedAbilities = 128;  // learned-ability bits: ids 0..127

inline GameClass* game_at(GuestContext* ctx) { return guest_ptr<GameClass>(guest_pointer(ctx, 0)); }
inline MEMBER_STATUS* member_arg(GuestContext* ctx) { return guest_ptr<MEMBER_STATUS>(guest_pointer(ctx, 1)); }
// The record of a member id, null outside 0..23.
inline MEMBER_STATUS* member_of(GameClass* g, int32_t id) {
  return id >= 0 && id < kMemberRecords ? &g->members[id] : nullptr;
}
// Bit a % 8 of byte a / 8.
inline bool bit(const uint8_t* set, int32_t a) { return (set[a >> 3] >> (a & 7) & 1) != 0; }
inline void set_bit(uint8_t* set, int32_t a, bool on) {
  if (on)
    set[a >> 3] |= static_cast<uint8_t>(1u << (a & 7));
  else
    set[a >> 3] &= static_cast<uint8_t>(~(1u << (a & 7)));
}
inline uint8_t* ability_global_set(GameClass* g) { return g->learn_ability_global[g->item_bag]; }
// Learned by the party of the bag in use or by the member; false outside 0..127.
inline bool ability_learned(GameClass* g, const MEMBER_STATUS& m, int32_t a) {
  return a >= 0 && a < kLearnedAbilities && (bit(ability_global_set(g), a) || bit(m.learn_ability, a));
}

class RuleCalls {
 public:
  RuleCalls(GuestContext* ctx, GuestCaller caller) : RuleCalls(ctx, caller, game_at(ctx)) {}
  // For a caller whose x0 is not the game object (a menu method).
  RuleCalls(GuestContext* ctx, GuestCaller caller, GameClass* g) : frame_(ctx, caller, 16), ctx_(ctx), g_(g) {}
  GameClass* g() { return g_; }
  uint64_t game() { return guest_addr(g_); }
  GuestContext* context() { return ctx_; }
  GuestFrame& frame() { return frame_; }

  // A method of the game object: x0 the game, then the arguments.
  uint64_t call(GuestFn fn, std::initializer_list<uint64_t> args = {}) {
    guest_set_pointer(ctx_, 0, game());
    int n = 1;
    for (uint64_t a : args) guest_set_pointer(ctx_, n++, a);
    frame_.call(fn);
    return guest_pointer(ctx_, 0);
  }
  // A method taking a member record first.
  uint64_t on(GuestFn fn, MEMBER_STATUS& m, std::initializer_list<uint64_t> args = {}) {
    guest_set_pointer(ctx_, 0, game());
    guest_set_pointer(ctx_, 1, guest_addr(&m));
    int n = 2;
    for (uint64_t a : args) guest_set_pointer(ctx_, n++, a);
    frame_.call(fn);
    return guest_pointer(ctx_, 0);
  }
  template <typename T>
  const T* record(GuestFn getter, int32_t id) {
    return guest_ptr<const T>(call(getter, {static_cast<uint32_t>(id)}));
  }
  const PASSIVEABILITY_DATA* passive(int32_t a) {
    return record<PASSIVEABILITY_DATA>(GameClass_GetPassiveAbilityData, a);
  }
  const COMMANDABILITY_DATA* command(int32_t c) {
    return record<COMMANDABILITY_DATA>(GameClass_GetCommandAbilityData, c);
  }
  const JOB_DATA* job(int32_t j) { return record<JOB_DATA>(GameClass_GetJobData, j); }
  const ITEM_DATA* item(int32_t i) { return record<ITEM_DATA>(GameClass_GetItemData, i); }
  const MGC_DATA* magic(int32_t m) { return record<MGC_DATA>(GameClass_GetMgcData, m); }

 private:
  GuestFrame frame_;
  GuestContext* ctx_;
  GameClass* g_;
};

}  // namespace member_rules

// The commit of the shown hit results once an action has finished, and the
// battle-wide field parameters recomputed from the field magic in force.
//
// Safe forms: a field magic id without a magic record adds nothing; a side
// other than 0 counts as the enemies' side.
#include <cstring>

#include "game/battle/battle_class.h"
#include "game/battle/battle_provider.h"
#include "game/battle/battle_results.guest.h"
#include "game/battle/battler_commit.guest.h"
#include "game/battle/battler_wait_anim.guest.h"
#include "game/battle/battlers.h"
#include "game/core/data/data_tables.guest.h"
#include "game/core/top/app.h"
#include "game/engine/resource/resource_calls.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"

using namespace engine;
using namespace battlers;

namespace {

constexpr int kSides = 2, kFieldParams = 6;
constexpr uint32_t kFieldMagicOn = 0x200000;  // status word 2
constexpr uint32_t kResultShown = 0x400;      // status word 3
constexpr uint32_t kResultKept = 0x5ffcf000;  // status word 3 bits a commit leaves
constexpr uint16_t kAltField = 0x800;         // magic flags: the second kind of field magic
constexpr uint16_t kOtherSide = 2;            // reference target: the field goes to the other side
constexpr int16_t kNegative = 1;              // effect kind: the modifier is negative
constexpr uint32_t kWaitActions = 0x8;

// The pending result's words: the action's message bits up to the timed
// status bits, and the element shift's magic id.
constexpr size_t kPendingBegin = kBtlHitHp - 4, kPendingEnd = kBtlHitMagicStatusBits + 4;

using FieldTable = int32_t[kSides][kFieldParams];
FieldTable& params(BattleClass* s) { return *reinterpret_cast<FieldTable*>(s->field_param); }
FieldTable& alt_params(BattleClass* s) { return *reinterpret_cast<FieldTable*>(s->field_param2); }
int32_t& field_base(BattleClass* s, int k) {
  return reinterpret_cast<int32_t*>(s->field_param)[kSides * kFieldParams + k];
}

struct FieldMagic {
  int16_t mask, value, value2, sign;
  uint16_t target, kind;
};
FieldMagic field_magic(uint64_t m) {
  const int32_t* f = guest_ptr<int32_t>(battle_role(BattleRole::kMagicFieldFields));
  const int32_t* p = guest_ptr<int32_t>(battle_role(BattleRole::kMagicFieldParamFields));
  auto at = [m](int32_t offset) { return m + static_cast<uint64_t>(offset); };
  return {guest_read<int16_t>(at(p[0])), guest_read<int16_t>(at(f[1])),  guest_read<int16_t>(at(f[2])),
          guest_read<int16_t>(at(f[0])), guest_read<uint16_t>(at(p[1])), guest_read<uint16_t>(at(p[2]))};
}

}  // namespace

GUEST_NAMED(BattleClass_CalcBattleFieldParam, "BattleClass::CalcBattleFieldParam()") {
  GuestFrame frame(ctx, kPlace, 16);
  BattleClass* s = guest_ptr<BattleClass>(guest_pointer(ctx, 0));
  std::memset(params(s), 0, sizeof(FieldTable));
  std::memset(alt_params(s), 0, sizeof(FieldTable));
  for (int k = 0; k < kBattlers; ++k) {
    BTLACT* b = &s->act[k];
    if (b->in_use == 0 || (status2(b) & kFieldMagicOn) == 0) continue;
    const uint64_t m = call_args(frame, ctx, GameClass_GetMgcData,
                                 {game_address(), static_cast<uint32_t>(word_at(b, kBtlFieldMagicId))});
    if (m == 0) continue;
    const FieldMagic f = field_magic(m);
    const int own = b->side != 0 ? 1 : 0;
    const int side = f.target == kOtherSide ? 1 - own : own;
    FieldTable& table = (f.kind & kAltField) != 0 ? alt_params(s) : params(s);
    for (int p = 0; p < kFieldParams; ++p) {
      if ((f.mask & (1 << p)) == 0) continue;
      const int32_t v = (p == 1 || p == 2) && f.value2 > 0 ? f.value2 : f.value;
      const int32_t now = table[side][p];
      if ((now < 0 ? arm::neg(now) : now) < v) table[side][p] = f.sign == kNegative ? arm::neg(v) : v;
    }
  }
  for (int side = 0; side < kSides; ++side)
    for (int p = 0; p < kFieldParams; ++p) params(s)[side][p] = arm::add(params(s)[side][p], alt_params(s)[side][p]);
  for (int p : {1, 2})
    if (params(s)[0][p] == 0 && params(s)[1][p] == 0) field_base(s, p - 1) = arm::mul(4, s->time_unit);
}

GUEST_NAMED(BattleClass_ReflectionDamage, "BattleClass::ReflectionDamage()") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  BattleClass* s = guest_ptr<BattleClass>(self);
  const int32_t saved = s->action_sequence;
  bool applied = false;
  for (int k = 0; k < kBattlers; ++k) {
    BTLACT* b = &s->act[k];
    const uint64_t act = battler_addr(self, k);
    if (b->in_use != 0 && (status3(b) & kResultShown) != 0) {
      b->flags[kBtlResultEffectShown] = 0;
      call_on(frame, ctx, BattleClass_SetChrWaitAnim, self, act);
      if (ask(frame, ctx, BattleClass_ReflectionDamageOne, {self, act})) applied = true;
    }
    std::memset(reinterpret_cast<uint8_t*>(b) + kPendingBegin, 0, kPendingEnd - kPendingBegin);
    word_at(b, kBtlElementShiftMagicId) = 0;
    status3(b) &= kResultKept;
  }
  call_args(frame, ctx, BattleClass_CalcBattleFieldParam, {self});
  call_args(frame, ctx, BattleClass_CalcActivateParam, {self, 1});
  s->action_sequence = saved;
  if (applied && s->action_flags[5] != 0) s->wait_flags |= kWaitActions;
  s->action_flags[4] = 0;
  guest_return_bool(ctx, applied);
}

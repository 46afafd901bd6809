// The battle script's battler parameters and status words: each id or index
// chooses its handler through a byte table of the game library.
//
// Bad input: a record that is missing (no member or enemy record) reads 0;
// the record's arrays are indexed only inside them.
#include <cstdint>
#include <iterator>

#include "game/battle/battle_class.h"
#include "game/battle/battle_provider.h"
#include "game/battle/battler_models.guest.h"
#include "game/battle/battler_wait_anim.guest.h"
#include "game/battle/script_ops.h"
#include "game/battle/script_params.guest.h"
#include "game/core/data/data_tables.guest.h"
#include "game/core/state/member_status.h"
#include "game/core/top/app.h"
#include "game/engine/resource/resource_calls.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"
#include "runtime/guest_hooks.h"

using namespace engine;

namespace {

// Reads and writes words of one battler's record for the battle script. A parameter id is turned
// into a handler number by a one-byte table; that number is looked up in a list of plain words,
// and when it is not there a switch runs the computed cases. The getter is handed its record,
// while the setter and both status calls work on the script's actor and do nothing, or return 0,
// without one. The average runs the getter over a span of records. A number that no case knows
// goes to guest_fatal_jump_table.
constexpr uint64_t kGetParams = 0x3186cc;                         // 113 entries, ids 0-112
constexpr uint64_t kSetParams = 0x3185c6;                         // 104 entries, ids 0-103
constexpr uint64_t kGetStatus = 0x318592, kSetStatus = 0x31859c;  // 10 entries each

// BTLACT words by offset.
enum : size_t {
  kSide = 20,
  kLevel = 40,
  kMaxHp = 44,
  kHp = 48,
  kMaxMp = 52,
  kMp = 56,
  kStrength = 60,
  kVitality = 64,
  kMagicStat1 = 68,
  kMagicStat2 = 72,
  kAttack = 76,
  kAccuracy = 84,
  kDefence = 88,
  kEvasion = 92,
  kMagicDefence = 96,
  kMagicEvasion = 100,
  kSpeed = 104,
  kAttributeWords = 108,  // eight words: attackElement ... killerResist
  kRaces = 132,
  kStatusGuard = 148,
  kRow = 160,
  kStatus0 = 180,
  kStatus1 = 184,
  kAtbRate = 312,
  // The five rates are consecutive words from kBtlRates, and the hit words below run HP, HP total,
  // MP, MP total, so each total follows its own amount.
  kPhysicAttackRate = kBtlRates,
  kPhysicDamageRate = kBtlRates + 4,
  kPhysicDamagePercent = kBtlRates + 8,
  kMagicDamageRate = kBtlRates + 12,
  kMagicDamagePercent = kBtlRates + 16,
  kHitHpTotal = kBtlHitHp + 4,
  kHitMp = kBtlHitHp + 8,
  kHitMpTotal = kBtlHitHp + 12,
};
constexpr uint32_t kDangerBit = 1u << 29;  // status1

// The plain words of the getter's and setter's entries.
struct WordEntry {
  // The handler number a byte table yields, not the script's parameter id.
  uint32_t entry;
  size_t offset;
};
// Numbers here and in kSetWords are unrelated: kLevel is 13 for reading but 4 for writing, so a
// line cannot be copied from one list to the other.
constexpr WordEntry kGetWords[] = {
    {0, kBtlTurnCount},
    {11, kBtlAuxValueB},
    {13, kLevel},
    {15, kMaxHp},
    {17, kMaxMp},
    {19, kHp},
    {21, kMp},
    {36, kAttack},
    {38, kAccuracy},
    {40, kDefence},
    {42, kEvasion},
    {44, kMagicDefence},
    {46, kMagicEvasion},
    {48, kStrength},
    {50, kVitality},
    {52, kMagicStat2},
    {54, kMagicStat1},
    {56, kSpeed},
    {58, kPhysicDamagePercent},
    {60, kMagicDamagePercent},
    {62, kAtbRate},
    {64, kPhysicAttackRate},
    {66, kPhysicDamageRate},
    {68, kMagicDamageRate},
    {70, kRow},
    {72, kSide},
    {78, kBtlUseHand},
    {80, kBtlValueA},
    {88, kBtlHitHp},
    {90, kHitMp},
    {92, kHitHpTotal},
    {94, kHitMpTotal},
};
// kHp and kRow are absent because storing either has a follow-up: the danger bit for HP, the
// battler's placing for the row. Both are cases of the setter's switch.
constexpr WordEntry kSetWords[] = {
    {0, kBtlTurnCount},
    {2, kBtlAuxValueB},
    {4, kLevel},
    {6, kMaxHp},
    {8, kMaxMp},
    {27, kMp},
    {59, kAttack},
    {61, kAccuracy},
    {63, kDefence},
    {65, kEvasion},
    {67, kMagicDefence},
    {69, kMagicEvasion},
    {71, kStrength},
    {73, kVitality},
    {75, kMagicStat2},
    {77, kMagicStat1},
    {79, kSpeed},
    {81, kPhysicDamagePercent},
    {83, kMagicDamagePercent},
    {85, kAtbRate},
    {87, kPhysicAttackRate},
    {89, kPhysicDamageRate},
    {91, kMagicDamageRate},
    {105, kBtlUseHand},
    {107, kBtlValueA},
    {109, kBtlHitHp},
    {111, kHitMp},
    {113, kHitHpTotal},
    {115, kHitMpTotal},
};

// Null is the normal answer for a computed entry and sends the caller on to its switch.
const WordEntry* find(const WordEntry* begin, const WordEntry* end, uint32_t entry) {
  for (const WordEntry* w = begin; w != end; ++w)
    if (w->entry == entry) return w;
  return nullptr;
}

// The range handler: status timers 200-243, a member's battle values
// 250-281.
int32_t range_value(BTLACT* b, uint64_t member, int32_t id) {
  // One word per id: 203 reads the word 12 bytes past kBtlStatusTimers.
  if (id >= 200 && id < 200 + kBtlStatusTimerCount) return btl_word(b, kBtlStatusTimers + 4 * (id - 200));
  // Id 250 is effect[0] and 281 is effect[31]. An enemy, or a party battler without a member
  // record, falls through to 0.
  if (id >= 250 && id <= 281 && b->side == 0 && member != 0) return guest_ptr<MEMBER_STATUS>(member)->effect[id - 250];
  return 0;
}

// Multiplying first keeps the fraction: 30 of 200 is 3000 / 200 = 15. A maximum of 0 gives 0.
int32_t percent(int32_t v, int32_t max) { return arm::div(arm::mul(v, 100), max); }

// A status word of the actor by handler entry, null for an entry with none.
uint32_t* status_word(BTLACT* a, uint32_t entry, uint32_t index) {
  uint8_t* r = reinterpret_cast<uint8_t*>(a);
  switch (entry) {
    case 0:
      // The index counts from 1, so index 1 is the word at 108 and index 0 the word before it, at
      // 104 (kSpeed). The signed 64-bit cast makes index 0 a step of -4 bytes; unsigned 32-bit
      // arithmetic would wrap to a huge forward offset.
      return reinterpret_cast<uint32_t*>(r + kAttributeWords + 4 * (static_cast<int64_t>(index) - 1));
    case 4:
      return &a->status[0];
    case 6:
      return &a->status[1];
    case 8:
      // kRaces lies among the eight attribute words: (132 - 108) / 4 = 6, so entry 0 with index 7
      // reaches this same word.
      return reinterpret_cast<uint32_t*>(r + kRaces);
    case 10:
      return reinterpret_cast<uint32_t*>(r + kBtlHitFlags);
    case 12:
      return reinterpret_cast<uint32_t*>(r + kBtlLastMagicElement);
    case 14:
      return reinterpret_cast<uint32_t*>(r + kStatusGuard);
    default:
      return nullptr;
  }
}

uint32_t* actor_status(GuestContext* ctx, uint64_t self, uint64_t table, uint32_t index) {
  BTLACT* a = script_actor(self);
  // The index is checked before the lookup because each status table has just ten entries.
  if (index > 9 || a == nullptr) return nullptr;
  const uint32_t e = script_table_entry(table, index);
  uint32_t* w = status_word(a, e, index);
  if (w == nullptr) guest_fatal_jump_table(ctx, table + index, e);
  return w;
}

}  // namespace

GUEST_NAMED(BattleClass_BSC_GetParamValue, "BattleClass::BSC_GetParamValue(BTLACT&, int)") {
  GuestFrame frame(ctx, kPlace, 64, GuestSaves{}.x(19, 20, 21));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  ctx->x[21] = guest_uint(ctx, 2);
  uint64_t enemy = 0;
  // The lookup depends on the side alone, so it happens for an enemy whatever the id is. The
  // result may be 0, which is why each case that uses enemy_at tests it first.
  if (guest_ptr<BTLACT>(ctx->x[20])->side != 0)
    enemy = call_args(frame, ctx, GameClass_GetEnemyData,
                      {game_address(), static_cast<uint32_t>(guest_ptr<BTLACT>(ctx->x[20])->unit_no)});
  BTLACT* b = guest_ptr<BTLACT>(ctx->x[20]);
  const int32_t id = static_cast<int32_t>(ctx->x[21]);
  const bool is_enemy = b->side != 0;
  const uint64_t member = is_enemy ? 0 : b->member;
  const MEMBER_STATUS* m = guest_ptr<MEMBER_STATUS>(member);
  auto enemy_at = [&](int k) { return enemy + static_cast<uint64_t>(enemy_script_field(k)); };
  int32_t r = 0;
  // The unsigned comparison also catches negative ids: -1 becomes 4294967295 and ends in the range
  // handler, which answers 0.
  if (static_cast<uint32_t>(id) > 112) {
    r = range_value(b, member, id);
  } else {
    const uint32_t e = script_table_entry(kGetParams, static_cast<uint32_t>(id));
    if (const WordEntry* w = find(std::begin(kGetWords), std::end(kGetWords), e)) {
      r = btl_word(b, w->offset);
    } else {
      switch (e) {
        case 2:
          // Ids that get here are at most 112, below both ranges of range_value, so the result is
          // 0.
          r = range_value(b, member, id);
          break;
        case 8:
          // Read as signed 16 bits: 0xfff0 comes back as -16.
          r = is_enemy && enemy != 0 ? guest_read<int16_t>(enemy_at(3)) : 0;
          break;
        case 23:
          r = arm::sub(btl_word(b, kMaxHp), btl_word(b, kHp));
          break;
        case 26:
          r = arm::sub(btl_word(b, kMaxMp), btl_word(b, kMp));
          break;
        case 29:
          r = percent(btl_word(b, kHp), btl_word(b, kMaxHp));
          break;
        case 31:
          r = percent(btl_word(b, kMp), btl_word(b, kMaxMp));
          break;
        case 74:
          r = is_enemy ? (enemy != 0 ? guest_read<uint8_t>(enemy_at(0)) : 0) : (m != nullptr ? m->chara : 0);
          break;
        case 82:
          r = b->id;
          break;
        case 84:
          r = is_enemy ? b->unit_no : (m != nullptr ? m->id : 0);
          break;
        case 96:
          r = is_enemy && enemy != 0 ? guest_read<uint8_t>(enemy_at(2)) : 0;
          break;
        case 99:
          r = is_enemy && enemy != 0 ? guest_read<int32_t>(enemy_at(1)) : 0;
          break;
        default:
          guest_fatal_jump_table(ctx, kGetParams + static_cast<uint32_t>(id), e);
      }
    }
  }
  guest_return_int(ctx, r);
}

// x0 the battle, x1 the id, x2 the value: the enhancements' hook may change
// the value or refuse the call.
GUEST_FUNCTION(BattleClass_BSC_SetParamValue, 0x3ab008, "BattleClass::BSC_SetParamValue(int, int)") {
  // This has to come before the arguments are read: a value the hook leaves in x2 is then picked
  // up below and clamped like any other.
  HOOK_ENTRY(ctx, enh_hook_game, kOffset);
  GuestFrame frame(ctx, kOffset, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  const int32_t id = guest_int(ctx, 1);
  int32_t value = guest_int(ctx, 2);
  ctx->x[20] = script_actor_addr(ctx->x[19]);
  if (ctx->x[20] == 0) return;
  BTLACT* a = guest_ptr<BTLACT>(ctx->x[20]);
  // Negative values are raised to 0 only below id 100; higher ids, the status timers included,
  // keep the sign.
  if (value < 0 && id < 100) value = 0;
  if (static_cast<uint32_t>(id) > 103) {
    // Timers are the only ids above 103 that can be written; the member values 250-281 are
    // read-only here.
    if (id >= 200 && id < 200 + kBtlStatusTimerCount) btl_word(a, kBtlStatusTimers + 4 * (id - 200)) = value;
    return;
  }
  const uint32_t e = script_table_entry(kSetParams, static_cast<uint32_t>(id));
  if (const WordEntry* w = find(std::begin(kSetWords), std::end(kSetWords), e)) {
    btl_word(a, w->offset) = value;
    return;
  }
  auto floor0 = [](int32_t v) { return v < 0 ? 0 : v; };
  switch (e) {
    case 10: {
      btl_word(a, kHp) = value;
      const uint32_t before = a->status[1];
      // With a maximum of 800 the limit is 100: HP 100 sets the bit and 101 clears it.
      const bool danger = value <= arm::div(btl_word(a, kMaxHp), 8);
      a->status[1] = danger ? before | kDangerBit : before & ~kDangerBit;
      // Storing HP on the same side of the limit leaves the word equal, so the wait animation is
      // not restarted by each HP change.
      if (a->status[1] != before) call_args(frame, ctx, BattleClass_SetChrWaitAnim, {ctx->x[19], ctx->x[20]});
      return;
    }
    case 29:
      // The value is the HP missing: 150 of a maximum of 400 leaves 250, and 500 stops at 0.
      // Unlike entry 10, this and the percentage below leave the danger bit as it was.
      btl_word(a, kHp) = floor0(arm::sub(btl_word(a, kMaxHp), value));
      return;
    case 32:
      btl_word(a, kMp) = floor0(arm::sub(btl_word(a, kMaxMp), value));
      return;
    case 35:
      // The value is a percentage with no upper cap: 250 of a maximum of 400 stores 1000.
      btl_word(a, kHp) = floor0(arm::div(arm::mul(value, btl_word(a, kMaxHp)), 100));
      return;
    case 47:
      btl_word(a, kMp) = floor0(arm::div(arm::mul(value, btl_word(a, kMaxMp)), 100));
      return;
    case 93:
      return;
    case 99:
      // Only the low bit counts, so 3 gives row 1 and 2 gives row 0. The row is stored before the
      // call, since the position is worked out from it.
      btl_word(a, kRow) = value & 1;
      call_args(frame, ctx, BattleClass_SetPlayerBasePos, {ctx->x[19], ctx->x[20]});
      return;
    default:
      guest_fatal_jump_table(ctx, kSetParams + static_cast<uint32_t>(id), e);
  }
}

// Averages over the half-open span from the first record up to but not including the end, counting
// only able battlers.
GUEST_NAMED(BattleClass_BSC_GetAverageParam, "BattleClass::BSC_GetAverageParam(int, int, int)") {
  GuestFrame frame(ctx, kPlace, 96, GuestSaves{}.x(19, 20, 21, 22, 23, 24));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_uint(ctx, 1);
  ctx->x[21] = guest_uint(ctx, 2);  // the record, counting up
  ctx->x[22] = guest_uint(ctx, 3);
  ctx->x[23] = 0;  // sum
  ctx->x[24] = 0;  // count
  for (; static_cast<int32_t>(ctx->x[21]) < static_cast<int32_t>(ctx->x[22]);
       ctx->x[21] = (ctx->x[21] + 1) & 0xffffffff) {
    const int32_t i = static_cast<int32_t>(ctx->x[21]);
    // The id test must stay first, as it keeps the index inside act; a span starting at -5 just
    // skips to record 0.
    if (!battler_id_valid(i) || !battler_able(battle_of(ctx->x[19])->act[i])) continue;
    const uint64_t b = guest_addr(&battle_of(ctx->x[19])->act[i]);
    const int32_t v =
        static_cast<int32_t>(call_args(frame, ctx, BattleClass_BSC_GetParamValue, {ctx->x[19], b, ctx->x[20]}));
    ctx->x[23] = static_cast<uint32_t>(arm::add(static_cast<int32_t>(ctx->x[23]), v));
    ctx->x[24] += 1;
  }
  const int32_t n = static_cast<int32_t>(ctx->x[24]);
  // With nobody counted the answer is 0. Otherwise the division drops the fraction: levels 4 and 7
  // give 11 / 2 = 5.
  guest_return_int(ctx, n == 0 ? 0 : arm::div(static_cast<int32_t>(ctx->x[23]), n));
}

GUEST_NAMED(BattleClass_BSC_GetStatus, "BattleClass::BSC_GetStatus(int)") {
  const uint32_t* w = actor_status(ctx, guest_pointer(ctx, 0), kGetStatus, guest_uint(ctx, 1));
  guest_return_int(ctx, w == nullptr ? 0 : static_cast<int32_t>(*w));
}

GUEST_NAMED(BattleClass_BSC_SetStatus, "BattleClass::BSC_SetStatus(int, int)") {
  uint32_t* w = actor_status(ctx, guest_pointer(ctx, 0), kSetStatus, guest_uint(ctx, 1));
  // The whole word is replaced, with no bits merged. Writing status[1] this way also overwrites
  // the danger bit and does not refresh the wait animation.
  if (w != nullptr) *w = guest_uint(ctx, 2);
}

// The set-up of a battle's battlers: the party from the current party or a
// forced party list, the enemies from the list of enemies to appear and their
// records, the level comparison behind the first strike and the escape steps,
// and the entrance of every battler.
//
// Safe forms: N is taken within 0-5 (battlers.h); an enemy id the enemy
// table does not hold leaves its record unused and uncounted; a member id
// outside 0-23 gets no battler (a forced list's entry is skipped); the list
// of enemies to appear is read within its 8 entries; a battler whose object
// pool was empty has a null control, set up without a model and never
// written through.
#include <cstring>

#include "game/battle/battle_actions.guest.h"
#include "game/battle/battle_class.h"
#include "game/battle/battle_commands.guest.h"
#include "game/battle/battle_pools.guest.h"
#include "game/battle/battle_status_disp.guest.h"
#include "game/battle/battler_models.guest.h"
#include "game/battle/battler_params.guest.h"
#include "game/battle/battler_setup.guest.h"
#include "game/battle/battler_status.guest.h"
#include "game/battle/battler_wait_anim.guest.h"
#include "game/battle/battlers.h"
#include "game/core/data/data_tables.guest.h"
#include "game/core/state/btlact.guest.h"
#include "game/core/state/job_status.guest.h"
#include "game/core/state/keys.guest.h"
#include "game/core/state/member_status.h"
#include "game/core/state/party.guest.h"
#include "game/core/top/app.h"
#include "game/core/top/game_class.h"
#include "game/engine/resource/resource_calls.h"
#include "game/engine/scene/anm_ctrl.guest.h"
#include "game/engine/scene/obj_ctrl.guest.h"
#include "game/engine/scene/obj_ctrl.h"
#include "game/field/field_party.guest.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"
#include "runtime/guest_hooks.h"

using namespace engine;
using namespace battlers;

namespace {

// Each site value names one observation point passed to HOOK_OBSERVE. The code loads its result
// into guest registers just before the point and reads it back from the same registers afterwards,
// so a hook can change a coordinate there. The register numbers are therefore part of the contract
// with the hook.
constexpr uint64_t kCentredSite = 0x39b4b8;
constexpr uint64_t kAppearBaseSite = 0x399f8c;
constexpr uint64_t kAppearForwardSite = 0x39a138;
constexpr uint32_t kObjectAfterSetUp = 0x100;
constexpr int32_t kFixedModel = 66;
constexpr int32_t kWalkFrames = 12, kWalkAnime = 13, kDefeatedAnime = 9;
// Offsets of two percentages in the member's record. InitBtlStatus compares them with a draw from
// 0-99 to cancel an ambush or a back attack.
constexpr uint64_t kAmbushChance = 344, kBackAttackChance = 348;  // MEMBER_STATUS
// Battler word filled from an enemy's record. A nonzero value on one enemy in use is enough to
// stop the first-strike roll in InitBtlStatus.
constexpr size_t kEnemyNoRoll = 164;
constexpr size_t kObjShown = 142, kObjAnimeWidth = 176, kObjAnimeHeight = 180;

// Enemy record bytes.
enum : uint64_t {
  // Byte offsets into one enemy record; field widths differ and are chosen where SetBtlEnemyParam
  // reads them. Two entries start a run of bytes: kParams covers 25-31 (attack, enemy_param, hit,
  // four defences) and kElements covers 39-42.
  kLevel = 8,
  kHp = 12,
  kMoney = 20,
  kParams = 25,
  kParam32 = 32,
  kParam33 = 33,
  kSpeedLow = 34,
  kSpeedHigh = 35,
  kParam36 = 36,
  kFlags37 = 37,
  kParam38 = 38,
  kElements = 39,
  kWord44 = 44,
  kByte46 = 46,
  kWord48 = 48,
  kImmune = 52,
  kInnateWord = 56,
  kByte63 = 63,
  kWord68 = 68,
  kModel = 70,
  kVariant = 72,
  kAnime = 73,
};

BattleClass* battle_of(uint64_t self) { return guest_ptr<BattleClass>(self); }
// Does no range check: a negative n would wrap to a huge offset, so callers must first hold n
// within 0 to kMemberRecords - 1.
uint64_t member_addr(int32_t n) {
  return game_address() + offsetof(GameClass, members) + static_cast<uint64_t>(n) * sizeof(MEMBER_STATUS);
}
uint32_t w(int32_t v) { return static_cast<uint32_t>(v); }

// Returns 0 when the pool gives no control, and callers store that 0 in the battler. The half-word
// at 24 is written only through a non-null address.
uint64_t take_object(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  const uint64_t o = call_args(frame, ctx, BattleClass_AllocObjCtrl, {self});
  if (o != 0) guest_write<uint16_t>(o + 24, kObjectAfterSetUp);
  return o;
}

// Averages the levels of the records in use from first up to, but not including, end. The division
// drops the remainder (levels 10 and 15 give 12). The result is at least 1, even for an empty
// side, because InitBtlStatus divides by the party's average.
int32_t average_level(uint64_t self, int32_t first, int32_t end) {
  int32_t sum = 0, n = 0;
  for (int32_t i = first; i < end; ++i) {
    const BTLACT* b = guest_ptr<BTLACT>(battler_addr(self, i));
    if (b->in_use == 0) continue;
    sum = arm::add(sum, b->level);
    ++n;
  }
  const int32_t avg = arm::div(sum, n);
  return avg < 1 ? 1 : avg;
}

// Writes x, y and a zero third coordinate as three consecutive floats at offset at within the
// control. It does not check o, so callers skip battlers with a null control first.
void set_position(uint64_t o, size_t at, float x, float y) {
  guest_write<float>(o + at, x);
  guest_write<float>(o + at + 4, y);
  guest_write<float>(o + at + 8, 0.0f);
}

// Bits 0-17 of battler word 156 each stand for one status number: 0x10001 applies statuses 0 and
// 16. The word is read once before the loop, so a change a status makes to the record does not
// alter which ones follow.
void magic_statuses(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t b) {
  const uint32_t innate = uword_at(guest_ptr<BTLACT>(b), 156);
  for (uint32_t s = 0; s <= 17; ++s)
    if ((innate & bit(static_cast<int>(s))) != 0) call_args(frame, ctx, BattleClass_SetMagicStatus, {self, b, s, 10});
}

}  // namespace

// Fills one party record from member n. Addresses that must outlast a call stay in x19-x21, and b
// is fetched again from x20 after calls. The order matters: the member's figures come first, then
// the status words, then the ability, model and palette calls.
GUEST_NAMED(BattleClass_SetBtlPlayerParam, "BattleClass::SetBtlPlayerParam(BTLACT&, int)") {
  GuestFrame frame(ctx, kPlace, 96, GuestSaves{}.x(19, 20, 21));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  const int32_t n = guest_int(ctx, 2);
  // Returning before an object is taken means a bad id uses up nothing from the pool and leaves
  // the record as BTLACT_Init made it.
  if (n < 0 || n >= kMemberRecords) return;
  ctx->x[21] = static_cast<uint32_t>(n);
  const uint64_t o = take_object(frame, ctx, ctx->x[19]);
  BTLACT* b = guest_ptr<BTLACT>(ctx->x[20]);
  b->object = o;
  b->unit_no = n;
  b->side = 0;
  b->in_use = 1;
  const int32_t mode = game_object()->game_variant, slots = party_slots();
  // Mode 1 spaces the rows by 50: id 2 stands at 108 + 100 = 208. Modes other than 0 and 1 leave
  // base_y as it was after BTLACT_Init.
  if (mode == 1) b->base_y = arm::add(108, arm::mul(50, b->id));
  // Mode 0 shares 210 among the slots: with three slots the step is 70, so id 2 stands at 80 + 140
  // = 220. The test for zero slots avoids dividing by zero.
  if (mode == 0) b->base_y = slots == 0 ? 80 : arm::add(80, arm::mul(arm::div(210, slots), b->id));
  // Nothing in this function assigns max_hp, yet the one-eighth test below reads it, so these two
  // calls have to stay ahead of that test.
  call_args(frame, ctx, GameClass_SetJobStatus, {game_address(), member_addr(n), 0});
  call_args(frame, ctx, BattleClass_SetMemberStatus, {ctx->x[19], ctx->x[20], ctx->x[21]});
  b = guest_ptr<BTLACT>(ctx->x[20]);
  const MEMBER_STATUS* m = guest_ptr<MEMBER_STATUS>(member_addr(n));
  b->status_timer[0] = b->status_timer[1] = 32;
  b->hp = m->hp;
  b->mp = m->mp;
  b->atb_rate = 16;
  b->status_interval[0] = 32;
  // The gauge restarts when the battler's turn returns it to standby
  // (ResetChrToStandby); without it a party battler would keep its ready
  // bit after its first turn and never fill its gauge again.
  b->flags[kBtlRestartAtbOnReset - offsetof(BTLACT, flags)] = 1;
  b->row = m->battle_mark;
  // This assignment replaces the whole first status word with the member's condition, so any bit
  // set in it earlier is lost. Later steps, such as the bit 0 timer, read the word from here.
  status1(b) = m->condition;
  // Bit 29 marks low HP, with the limit included: out of 800, 100 HP sets it and 101 clears it.
  // Both branches write the bit, so an old value cannot survive.
  if (b->hp <= arm::div(b->max_hp, 8))
    status2(b) |= bit(29);
  else
    status2(b) &= ~bit(29);
  for (GuestFn fn : {BattleClass_SetBtlPlayerAbility, BattleClass_SetBtlPlayerModel, BattleClass_SetStatusPal})
    call_args(frame, ctx, fn, {ctx->x[19], ctx->x[20]});
  // A member who enters with bit 0 already in its condition needs its interval timer started here.
  // The timer is five quarters of CalcMyTimer's result; multiplying first keeps precision, so 10
  // gives 50 / 4 = 12.
  if ((status1(guest_ptr<BTLACT>(ctx->x[20])) & bit(0)) != 0) {
    const int32_t t = static_cast<int32_t>(call_args(frame, ctx, BattleClass_CalcMyTimer, {ctx->x[19], ctx->x[20]}));
    word_at(guest_ptr<BTLACT>(ctx->x[20]), kIntervalTimer) = arm::div(arm::mul(t, 5), 4);
  }
  b = guest_ptr<BTLACT>(ctx->x[20]);
  b->shown = 1;
  b->shown_param = -1;
  call_args(frame, ctx, BattleClass_SetBtlEquipParam, {ctx->x[19], ctx->x[20]});
}

// Without a forced list, party slot i becomes record i. With one, two passes run: members already
// in the party take their own slots first, then the remaining entries fill free records, so a
// newcomer cannot take a record that a listed party member needs.
GUEST_NAMED(BattleClass_InitBtlPlayerParam, "BattleClass::InitBtlPlayerParam()") {
  GuestFrame frame(ctx, kPlace, 96, GuestSaves{}.x(19, 20, 21, 22));
  ctx->x[19] = guest_pointer(ctx, 0);
  battle_of(ctx->x[19])->party_setup = 0;
  // Clearing every party record first makes in_use a reliable sign of a free record in the second
  // pass.
  for (int32_t i = 0; i < party_slots(); ++i) call_args(frame, ctx, BTLACT_Init, {battler_addr(ctx->x[19], i)});
  auto set_up = [&](int32_t record, int32_t member) {
    call_args(frame, ctx, BattleClass_SetBtlPlayerParam, {ctx->x[19], battler_addr(ctx->x[19], record), w(member)});
    BattleClass* battle = battle_of(ctx->x[19]);
    battle->party_setup = arm::add(battle->party_setup, 1);
  };
  auto party_id = [&](int32_t slot) {
    return static_cast<int32_t>(call_args(frame, ctx, GameClass_GetPartyMemberID, {game_address(), w(slot)}));
  };
  const uint64_t list = battle_of(ctx->x[19])->forced_party;
  if (list == 0) {
    for (int32_t i = 0; i < party_slots(); ++i) {
      const int32_t id = party_id(i);
      // An empty slot leaves a gap and the others do not close up: a party of 3, -1, 5 uses
      // records 0 and 2.
      if (id != -1) set_up(i, id);
    }
    return;
  }
  ctx->x[20] = list;
  // Entries whose member is in the party take its slot.
  for (int32_t k = 0; k < party_slots(); ++k) {
    // The list is an array of 64-bit guest addresses, read for as many entries as there are party
    // slots, and a null one is skipped. Each points to two 32-bit integers, the member id and a
    // value for the battler.
    ctx->x[21] = guest_read<uint64_t>(ctx->x[20] + 8 * static_cast<uint64_t>(k));
    if (ctx->x[21] == 0) continue;
    const int32_t id = guest_read<int32_t>(ctx->x[21]);
    if (id == -1 || id < 0 || id >= kMemberRecords) continue;
    for (int32_t j = 0; j < party_slots(); ++j) {
      if (party_id(j) != id) continue;
      set_up(j, id);
      // Written after set_up, so nothing done during the set-up can overwrite it. Entry {2, 40}
      // with member 2 in slot 1 puts 40 in record 1.
      word_at(guest_ptr<BTLACT>(battler_addr(ctx->x[19], j)), kPlayerValue) = guest_read<int32_t>(ctx->x[21] + 4);
      // Marks the entry as used so the second pass skips it. This changes the caller's own list,
      // so the list must be filled again before it can place this member another time.
      guest_write<int32_t>(ctx->x[21], -1);
      // InitBtlStatus rolls for a first strike only when the low four flag bits are clear, so bit
      // 3 also rules out that roll for a forced party.
      battle_of(ctx->x[19])->battle_flags |= bit(3);
      break;
    }
  }
  // The others join the party in their own position's record, else the first free one.
  for (int32_t k = 0; k < party_slots(); ++k) {
    ctx->x[21] = guest_read<uint64_t>(ctx->x[20] + 8 * static_cast<uint64_t>(k));
    if (ctx->x[21] == 0) continue;
    const int32_t id = guest_read<int32_t>(ctx->x[21]);
    if (id == -1 || id < 0 || id >= kMemberRecords) continue;
    int32_t r = k;
    // Position k is preferred; if it is taken, the lowest free record is used. With record 1
    // already filled and record 0 free, entry 1 goes to record 0. When no record is free the entry
    // is dropped.
    if (guest_ptr<BTLACT>(battler_addr(ctx->x[19], r))->in_use != 0) {
      r = -1;
      for (int32_t j = 0; j < party_slots() && r < 0; ++j)
        if (guest_ptr<BTLACT>(battler_addr(ctx->x[19], j))->in_use == 0) r = j;
      if (r < 0) continue;
    }
    ctx->x[22] = static_cast<uint32_t>(r);
    // The party itself changes here: the member replaces whoever held that slot. The entry keeps
    // its id, so a later run with the same list finds the member in the party and places it in the
    // first pass.
    call_args(
        frame, ctx, FieldClass_SetPartyMember,
        {game_address() + offsetof(GameClass, field), w(guest_ptr<BTLACT>(battler_addr(ctx->x[19], r))->id), w(id)});
    set_up(static_cast<int32_t>(ctx->x[22]), id);
    battle_of(ctx->x[19])->battle_flags |= bit(3);
    word_at(guest_ptr<BTLACT>(battler_addr(ctx->x[19], static_cast<int32_t>(ctx->x[22]))), kPlayerValue) =
        guest_read<int32_t>(ctx->x[21] + 4);
  }
}

// Places entry i of the list in record kFirstEnemy + i. The living count is zeroed first because
// SetBtlEnemyParam adds one for each enemy that starts alive. The entry count is read again on
// each round, and each entry holds id, x, y and flags.
GUEST_FUNCTION(BattleClass_InitBtlEnemyParam, 0x399a48, "BattleClass::InitBtlEnemyParam()") {
  GuestFrame frame(ctx, kOffset, 96, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  battle_of(ctx->x[19])->enemies_alive = 0;
  for (ctx->x[20] = 0;; ++ctx->x[20]) {
    const int32_t count = battle_of(ctx->x[19])->appear_count;
    const int32_t i = static_cast<int32_t>(ctx->x[20]);
    if (i >= count || i >= 8) break;
    const int32_t* e = battle_of(ctx->x[19])->appear[i];
    call_args(frame, ctx, BattleClass_SetBtlEnemyParam,
              {ctx->x[19], battler_addr(ctx->x[19], kFirstEnemy + i), w(e[0]), w(e[1]), w(e[2]), w(e[3])});
  }
}

// Builds one enemy from its data record. The incoming x and y are a corner of the picture and
// become its centre once the model's size is known. In the last argument, bit 0 starts the enemy
// defeated and bit 1 gives it the fixed model.
GUEST_FUNCTION(BattleClass_SetBtlEnemyParam, 0x39b1ac, "BattleClass::SetBtlEnemyParam(BTLACT&, int, int, int, int)") {
  GuestFrame frame(ctx, kOffset, 96, GuestSaves{}.x(19, 20, 21, 22, 23));
  ctx->x[20] = guest_pointer(ctx, 0);
  ctx->x[19] = guest_pointer(ctx, 1);
  const int32_t id = guest_int(ctx, 2), x = guest_int(ctx, 3), y = guest_int(ctx, 4);
  ctx->x[23] = guest_uint(ctx, 5);
  // Clearing comes before the lookup, so an id without data leaves an empty record that is not in
  // use, even if the record held a battler before.
  call_args(frame, ctx, BTLACT_Init, {ctx->x[19]});
  ctx->x[21] = call_args(frame, ctx, GameClass_GetEnemyData, {game_address(), w(id)});
  if (ctx->x[21] == 0) return;
  const uint64_t e = ctx->x[21];
  BTLACT* b = guest_ptr<BTLACT>(ctx->x[19]);
  b->in_use = 1;
  const uint64_t o = take_object(frame, ctx, ctx->x[20]);
  b = guest_ptr<BTLACT>(ctx->x[19]);
  b->object = o;
  b->unit_no = id;
  b->side = 1;
  // For an enemy this word holds its id; for a party battler from a forced list the same word
  // holds the entry's value. Check side before reading a meaning into it.
  word_at(b, kPlayerValue) = id;
  b->base_x = x;
  b->base_y = y;
  auto u8 = [&](uint64_t at) { return static_cast<int32_t>(guest_read<uint8_t>(e + at)); };
  const int32_t level = u8(kLevel), hp = guest_read<int32_t>(e + kHp);
  b->level = level;
  b->hp = hp;
  b->attack = u8(kParams);
  b->enemy_param = u8(kParams + 1);
  b->hit = u8(kParams + 2);
  for (int k = 0; k < 4; ++k) b->defence[k] = u8(kParams + 3 + static_cast<uint64_t>(k));
  b->atb_rate = 16;
  b->status_timer[0] = b->status_timer[1] = 32;
  b->speed = u8(kSpeedLow);
  b->status_interval[0] = 32;
  b->status_timer[2] = u8(kParam32);
  b->stat[0] = b->stat[1] = level;
  b->status_interval[1] = u8(kParam33);
  b->stat[2] = b->stat[3] = u8(kParam36);
  b->max_hp = hp;
  // MP is derived from HP: 800 HP gives 100, and less than 8 HP gives none.
  b->max_mp = b->mp = arm::div(hp, 8);
  // Only bits 1 and 2 are kept, so the word is 0, 2, 4 or 6, and InitBtlStatus tests it just for
  // being nonzero.
  word_at(b, kEnemyNoRoll) = u8(kFlags37) & 6;
  // The spread plus one is passed so that the high speed can be drawn too: low 20 and high 25 ask
  // for Rand(6), giving 20-25. When the high byte is not above the low one, the low speed stays
  // and no random number is used up.
  const int32_t spread = arm::sub(u8(kSpeedHigh), u8(kSpeedLow));
  if (spread > 0) {
    const int32_t r = static_cast<int32_t>(call_args(frame, ctx, GameClass_Rand, {game_address(), w(spread + 1)}));
    b = guest_ptr<BTLACT>(ctx->x[19]);
    b->speed = arm::add(b->speed, r);
  }
  word_at(b, 108) = 0;
  for (uint64_t k = 0; k < 4; ++k) word_at(b, 112 + 4 * k) = u8(kElements + k);
  word_at(b, 132) = u8(kParam38);
  word_at(b, 136) = 0;
  word_at(b, 140) = guest_read<int16_t>(e + kWord44);
  word_at(b, 128) = u8(kParam38);
  word_at(b, 144) = u8(kByte46);
  word_at(b, 148) = guest_read<int16_t>(e + kWord48);
  uword_at(b, 152) = guest_read<uint32_t>(e + kImmune);
  uword_at(b, 156) = guest_read<uint32_t>(e + kInnateWord);
  // Innate bit 0 is also applied as status 0 at the end of this function; setting bit 13 here puts
  // it in place before the model is built.
  if ((guest_read<uint32_t>(e + kInnateWord) & 1u) != 0) status1(b) |= bit(13);
  if ((u8(kFlags37) & 1) != 0) status3(b) |= bit(13);
  // Bit 1 stays clear only if byte 63 is nonzero and word 68 is positive; either one missing sets
  // it.
  if (u8(kByte63) == 0 || guest_read<int16_t>(e + kWord68) <= 0) status4(b) |= bit(1);
  if (guest_read<int32_t>(e + kMoney) <= 0) status4(b) |= bit(0);
  int32_t model = kFixedModel, variant = 0;
  if ((ctx->x[23] & 2) != 0) {
    // AppearBtlCharacter reads this bit later and leaves an enemy with the fixed model unturned in
    // a preemptive start.
    status2(b) |= bit(16);
  } else {
    model = guest_read<int16_t>(e + kModel);
    variant = guest_read<int8_t>(e + kVariant);
  }
  const int32_t anime = guest_read<int8_t>(e + kAnime);
  // The record counts from one and the battler from zero: 5 becomes 4, and 0 becomes -1, meaning
  // none. Only a positive value sets flags[0], which later decides how a defeated enemy is shown
  // and whether it may be turned.
  b->model[0] = arm::sub(anime, 1);
  if (anime > 0) b->flags[0] = 1;
  // Both animation controls are initialised and transform_kind is zeroed before the model is set,
  // because the low bit of transform_kind selects which of the two is copied to the object below.
  call_args(frame, ctx, KelAnmCtrl_Initialize, {ctx->x[19] + offsetof(BTLACT, anim)});
  call_args(frame, ctx, KelAnmCtrl_Initialize, {ctx->x[19] + offsetof(BTLACT, anim) + sizeof(KelAnmCtrl)});
  guest_ptr<BTLACT>(ctx->x[19])->transform_kind = 0;
  call_args(frame, ctx, BattleClass_SetBtlEnemyModel, {ctx->x[20], ctx->x[19], w(model), w(variant), 0});
  b = guest_ptr<BTLACT>(ctx->x[19]);
  float cx = static_cast<float>(x), cy = static_cast<float>(y);
  if (b->object != 0) {
    const uint64_t shown =
        ctx->x[19] + offsetof(BTLACT, anim) + static_cast<uint64_t>(b->transform_kind & 1) * sizeof(KelAnmCtrl);
    // The copy must come before the size is read, since width and height are taken from the
    // object's own animation data. A corner x of 100 with a width of 64 gives a centre of 132.
    // Without an object the corner is kept as the base.
    call_args(frame, ctx, KelAnmCtrl_CopyAnimeData, {b->object + offsetof(KelObjCtrl, anime), shown});
    b = guest_ptr<BTLACT>(ctx->x[19]);
    cx = cx + 0.5f * guest_read<float>(b->object + kObjAnimeWidth);
    cy = cy + 0.5f * guest_read<float>(b->object + kObjAnimeHeight);
  }
  // The centre passes through x8 and x9 so that an observer can move it; the base is then taken
  // from the registers, not from cx and cy.
  ctx->x[8] = static_cast<uint32_t>(arm::f2i(cx));
  ctx->x[9] = static_cast<uint32_t>(arm::f2i(cy));
  HOOK_OBSERVE(ctx, enh_text_hook, kCentredSite);
  b = guest_ptr<BTLACT>(ctx->x[19]);
  b->base_x = static_cast<int32_t>(ctx->x[8]);
  b->base_y = static_cast<int32_t>(ctx->x[9]);
  if ((ctx->x[23] & 1) == 0) {
    BattleClass* battle = battle_of(ctx->x[20]);
    battle->enemies_alive = arm::add(battle->enemies_alive, 1);
  } else {
    // A defeated starter is left out of enemies_alive and gets zero HP with its status bits set.
    // If flags[0] is set it is shown in the defeated animation; otherwise its object is hidden.
    b->hp = 0;
    status3(b) |= bit(26);
    if (b->side == 1) status1(b) |= bit(7);
    if (b->object != 0) {
      if (b->flags[0] != 0)
        call_args(frame, ctx, KelAnmCtrl_SetAnimeID, {b->object + offsetof(KelObjCtrl, anime), kDefeatedAnime});
      else
        guest_write<uint8_t>(b->object + kObjShown, 0);
    }
  }
  call_args(frame, ctx, BattleClass_SetBtlEquipParam, {ctx->x[20], ctx->x[19]});
  magic_statuses(frame, ctx, ctx->x[20], ctx->x[19]);
}

// Decides the kind of start and the escape requirement from the average levels, so both sides must
// be set up before it runs. At most one of bits 0-2 is added: 0 preemptive, 1 ambush, 2 back
// attack.
GUEST_FUNCTION(BattleClass_InitBtlStatus, 0x399ac8, "BattleClass::InitBtlStatus()") {
  HOOK_ENTRY(ctx, enh_hook_game, kOffset);
  GuestFrame frame(ctx, kOffset, 96, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  const int32_t enemy_level = average_level(ctx->x[19], kFirstEnemy, kBattlers);
  const int32_t party_level = average_level(ctx->x[19], 0, party_slots());
  // Bits 0-2 are a start that was preset and bit 3 is a forced party; any of them skips the roll
  // and leaves the flags alone.
  bool roll = (battle_of(ctx->x[19])->battle_flags & 0xfu) == 0;
  for (int32_t i = kFirstEnemy; i < kBattlers && roll; ++i) {
    BTLACT* b = guest_ptr<BTLACT>(battler_addr(ctx->x[19], i));
    if (b->in_use != 0 && word_at(b, kEnemyNoRoll) != 0) roll = false;
  }
  auto rand = [&](int32_t n) {
    return static_cast<int32_t>(call_args(frame, ctx, GameClass_Rand, {game_address(), w(n)}));
  };
  if (roll) {
    // At equal levels t is 239: draws 0-223 are a normal start, 224-238 preemptive, 239-255 go on
    // to the second draw. The floor of 225 leaves 224 as a preemptive result however weak the
    // party is. There is no ceiling: a lead of 68 levels gives 256, which rules out an ambush or
    // back attack.
    const int32_t t0 = arm::add(239, arm::div(arm::sub(party_level, enemy_level), 4));
    const int32_t t = t0 < 225 ? 225 : t0;
    const int32_t r = rand(256);
    if (r < t) {
      if (r >= 224) battle_of(ctx->x[19])->battle_flags |= bit(0);
    } else {
      const int32_t r2 = rand(256);
      // Of the 256 values, 0-190 mean an ambush and the other 65 a back attack.
      const bool ambush = r2 <= 190;
      const uint32_t set = ambush ? bit(1) : bit(2);
      battle_of(ctx->x[19])->battle_flags |= set;
      ctx->x[20] = set;
      for (int32_t i = 0; i < party_slots(); ++i) {
        const BTLACT* b = guest_ptr<BTLACT>(battler_addr(ctx->x[19], i));
        if (b->in_use == 0 || b->member == 0) continue;
        // Each member with a positive chance makes its own draw, and the first success removes the
        // bit just set and ends the loop, giving a normal start. Members without a chance use no
        // random number.
        const int32_t chance = guest_read<int32_t>(b->member + (ambush ? kAmbushChance : kBackAttackChance));
        if (chance <= 0) continue;
        if (rand(100) < chance) {
          battle_of(ctx->x[19])->battle_flags &= ~static_cast<uint32_t>(ctx->x[20]);
          break;
        }
      }
    }
  }
  // A ratio of 256 means equal levels. Enemies at 20 against a party at 10 give 512, so a
  // time_unit of 30 needs 60 steps. The limits hold the requirement between a quarter of time_unit
  // and double it.
  int32_t ratio = arm::div(arm::mul(enemy_level, 256), party_level);
  ratio = ratio < 64 ? 64 : ratio > 512 ? 512 : ratio;
  BattleClass* battle = battle_of(ctx->x[19]);
  battle->escape_needed = arm::div(arm::mul(battle->time_unit, ratio), 256);
}

// Runs in three passes: the party is placed or sent walking in, the enemies are placed, then both
// sides get innate statuses and palettes. Those statuses come too late to affect the walk or the
// facing chosen earlier in the same call.
GUEST_NAMED(BattleClass_AppearBtlCharacter, "BattleClass::AppearBtlCharacter()") {
  GuestFrame frame(ctx, kPlace, 96, GuestSaves{}.x(19, 20, 21));
  ctx->x[19] = guest_pointer(ctx, 0);
  for (ctx->x[21] = 0; static_cast<int32_t>(ctx->x[21]) < party_slots(); ++ctx->x[21]) {
    const int32_t i = static_cast<int32_t>(ctx->x[21]);
    ctx->x[20] = battler_addr(ctx->x[19], i);
    BTLACT* b = guest_ptr<BTLACT>(ctx->x[20]);
    if (b->in_use == 0) continue;
    const uint32_t flags = battle_of(ctx->x[19])->battle_flags;
    // The flip must precede party_base_x, which derives x from the row. Only rows 0 and 1 swap. It
    // is applied on each call, so a second call with bit 2 still set would swap them back.
    if ((flags & bit(2)) != 0 && (b->row == 0 || b->row == 1)) b->row ^= 1;
    call_args(frame, ctx, BattleClass_ResetChrAction, {ctx->x[19], ctx->x[20]});
    word_at(guest_ptr<BTLACT>(ctx->x[20]), kCommandPose) = 0;
    call_args(frame, ctx, BattleClass_SetChrWaitAnim, {ctx->x[19], ctx->x[20]});
    call_args(frame, ctx, BattleClass_SetChrStatusNoDisp, {ctx->x[19], ctx->x[20]});
    b = guest_ptr<BTLACT>(ctx->x[20]);
    int32_t x = 0;
    if (b->side != 1 && party_base_x(b->id, b->row, &x)) {
      // x9 carries the battler's address less the offset of act, so an observer adds that offset
      // to get the battler. x10 carries the base x and may be changed: 400 raised by 3 makes the
      // base 403.
      ctx->x[9] = ctx->x[20] - offsetof(BattleClass, act);
      ctx->x[10] = static_cast<uint32_t>(x);
      HOOK_OBSERVE(ctx, ctrlui_hook, kAppearBaseSite);
      b = guest_ptr<BTLACT>(ctx->x[20]);
      b->base_x = static_cast<int32_t>(ctx->x[10]);
    }
    const uint64_t o = b->object;
    if (o == 0) continue;
    const float bx = static_cast<float>(b->base_x), by = static_cast<float>(b->base_y);
    set_position(o, offsetof(KelObjCtrl, base_position), bx, by);
    const bool down = stone_or_down(b);
    // Stone or defeat, bit 7, or any special start puts the battler straight at its base without a
    // walk.
    if (down || (flags & bit(7)) != 0 || (flags & 7u) != 0) {
      set_position(o, offsetof(KelObjCtrl, position), bx, by);
      // Only an ambush or a back attack turns the party round; a preemptive start does not. Bit 7,
      // stone and defeat keep the facing as it was.
      if (!down && (flags & bit(7)) == 0 && (flags & 6u) != 0) guest_ptr<KelObjCtrl>(o)->flip = 1;
      continue;
    }
    // The walk starts 272 to the right of the base, so a base x of 400 starts at 672 and the
    // battler moves left.
    set_position(o, offsetof(KelObjCtrl, position), static_cast<float>(arm::add(b->base_x, 272)), by);
    int32_t dest_x = arm::f2i(bx);
    const int32_t dest_y = arm::f2i(by);
    if (b->side != 1 && (status1(b) & bit(10)) != 0) {
      status3(b) |= bit(15);
      // A battler in the forward position walks to 376 + 12 x id instead, and bit 15 of the third
      // word records that. Only the object's base_position follows; the battler's own base_x keeps
      // the row's value.
      ctx->x[9] = static_cast<uint32_t>(arm::add(376, arm::mul(12, b->id)));
      HOOK_OBSERVE(ctx, ctrlui_hook, kAppearForwardSite);
      b = guest_ptr<BTLACT>(ctx->x[20]);
      dest_x = static_cast<int32_t>(ctx->x[9]);
    } else {
      status3(b) &= ~bit(15);
    }
    KelObjCtrl* obj = guest_ptr<KelObjCtrl>(o);
    obj->base_position.x = static_cast<float>(dest_x);
    // Taken before the move starts, because its sign gives the facing afterwards: 672 to 400 is
    // 272 and leaves flip at 0, while a destination to the right of the start would set it to 1.
    const int32_t dx = arm::f2i(obj->position.x - static_cast<float>(dest_x));
    if ((dx == 0 && obj->position.y == static_cast<float>(dest_y)) || (status2(b) & bit(10)) != 0) continue;
    guest_set_pointer(ctx, 0, o);
    guest_set_float(ctx, 0, static_cast<float>(dest_x));
    guest_set_float(ctx, 1, static_cast<float>(dest_y));
    guest_set_float(ctx, 2, 0.0f);
    guest_set_word(ctx, 1, kWalkFrames);
    guest_set_word(ctx, 2, 0);
    frame.call(KelObjCtrl_SetMove);
    b = guest_ptr<BTLACT>(ctx->x[20]);
    if (b->side != 1 || b->flags[0] != 0) guest_ptr<KelObjCtrl>(o)->flip = dx < 0 ? 1 : 0;
    call_args(frame, ctx, KelAnmCtrl_SetAnimeID, {o + offsetof(KelObjCtrl, anime), kWalkAnime});
  }
  for (ctx->x[21] = kFirstEnemy; ctx->x[21] < static_cast<uint64_t>(kBattlers); ++ctx->x[21]) {
    ctx->x[20] = battler_addr(ctx->x[19], static_cast<int32_t>(ctx->x[21]));
    if (guest_ptr<BTLACT>(ctx->x[20])->in_use == 0) continue;
    call_args(frame, ctx, BattleClass_ResetChrAction, {ctx->x[19], ctx->x[20]});
    BTLACT* b = guest_ptr<BTLACT>(ctx->x[20]);
    if (b->object == 0) continue;
    const float bx = static_cast<float>(b->base_x), by = static_cast<float>(b->base_y);
    set_position(b->object, offsetof(KelObjCtrl, base_position), bx, by);
    set_position(b->object, offsetof(KelObjCtrl, position), bx, by);
    // Enemies do not walk in. In a preemptive start they are turned, except those in stone or
    // defeated, those with the fixed model, and those with flags[0] set.
    const bool kept = stone_or_down(b) || (status2(b) & bit(16)) != 0 || b->flags[0] != 0;
    if (!kept && (battle_of(ctx->x[19])->battle_flags & bit(0)) != 0) guest_ptr<KelObjCtrl>(b->object)->flip = 1;
  }
  for (ctx->x[21] = 0; ctx->x[21] < static_cast<uint64_t>(kBattlers); ++ctx->x[21]) {
    ctx->x[20] = battler_addr(ctx->x[19], static_cast<int32_t>(ctx->x[21]));
    if (guest_ptr<BTLACT>(ctx->x[20])->in_use == 0) continue;
    magic_statuses(frame, ctx, ctx->x[19], ctx->x[20]);
    // The palette is set after the innate statuses so that it can take them into account.
    call_args(frame, ctx, BattleClass_SetStatusPal, {ctx->x[19], ctx->x[20]});
  }
  BattleClass* battle = battle_of(ctx->x[19]);
  // Raises the wait to at least 5 but leaves a longer one as it is.
  if (battle->wait_count < 5) battle->wait_count = 5;
  battle->wait_flags |= bit(1) | bit(2);
}

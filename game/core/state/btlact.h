// BTLACT, one combatant's battle state: identity and member link, the
// parameters copied in at the start of a battle, status words and timers,
// the command and the action stack, the screen position and two animation
// controls. The battle object holds 13: 0-4 the party, 5-12 the enemies.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/engine/scene/anm_ctrl.h"

constexpr int32_t kBattlers = 13;

// An action-stack entry: the action (0-33), its sequence number (the
// schedule's priority), its parameter, then the action's state machine
// (zero when pushed).
struct BtlActionEntry {
  int32_t action;
  int32_t sequence;
  int32_t param;
  uint8_t state[20];
};
static_assert(sizeof(BtlActionEntry) == 32);
static_assert(offsetof(BtlActionEntry, sequence) == 4);
static_assert(offsetof(BtlActionEntry, param) == 8);
static_assert(offsetof(BtlActionEntry, state) == 12);

struct BTLACT {
  uint8_t in_use;
  uint8_t pad0[3];
  int32_t id;       // battler id 0-12
  uint64_t member;  // MEMBER_STATUS* of a party battler; 0 for enemies
  int32_t unit_no;  // member id, or enemy kind
  int32_t side;     // 0 party, 1 enemy
  int32_t auto_action;
  int32_t model[3];
  int32_t level;
  int32_t max_hp, hp, max_mp, mp;
  int32_t stat[4];
  int32_t attack;
  int32_t enemy_param;
  int32_t hit;
  int32_t defence[4];
  int32_t speed;
  int32_t weapon_element;
  int32_t element_weak, element_resist, element_immune, element_absorb;
  int32_t weapon_status;
  int32_t status_param[2];
  int32_t weapon_flags;
  int32_t weapon_type;
  int32_t armour_flags;
  int32_t equip_param;
  int32_t equip_attr;
  int32_t row;
  int32_t enemy_kind_bits;
  int32_t action_rate;  // percent; 100
  int32_t action_param[2];
  uint32_t status[4];
  int32_t hit_count;
  int32_t damage[3];
  int32_t status_work[25];
  int32_t atb_rate;
  int32_t wait_rate;
  int32_t status_timer[3];
  int32_t status_interval[2];
  uint8_t action_flag;
  uint8_t pad1[3];
  int32_t action_value;
  uint8_t dual_wield;
  uint8_t pad2[3];
  int32_t hand_mode;
  int32_t hand_item[2];
  int32_t hand_attr[2];
  int32_t command_value;
  int32_t hand_in_use;
  int32_t effect_id;
  // The effect work: twelve words, of which words 2-5 hold the wait effect.
  int32_t effect_work[2];
  uint64_t wait_effect;       // KelEfcCtrl*
  uint64_t wait_effect_data;  // 8 bytes of the wait effect
  int32_t effect_work2[6];
  int32_t magic_status[18];
  int32_t param_buff[46];
  int32_t ability_count;
  int32_t ability_list[64];  // -1 empty
  int32_t ability_work[17];
  int32_t ability_limits[4];
  int32_t atb_count;
  int32_t atb_wait;
  int32_t command_state[2];
  int32_t command[21];
  int32_t target, target2;
  int32_t menu_work[25];
  int32_t guard_work[8];
  int32_t guard_link[2];
  int32_t guard_value;
  uint8_t action_busy;
  uint8_t status_shown;
  uint8_t action_reset;
  uint8_t pad3;
  BtlActionEntry action_stack[8];
  int32_t action_index;
  int32_t action_work[5];
  int32_t action_link[2];
  uint8_t flags[8];
  uint8_t hit_mark[2];
  uint8_t hit_flag;
  uint8_t pad4;
  int32_t hit_value;
  int32_t wait_anim;
  int32_t base_x, base_y;
  int32_t base_param;
  uint64_t object;  // KelObjCtrl*
  KelAnmCtrl anim[2];
  int32_t transform_kind;  // which animation control is copied into the object
  uint8_t shown;
  uint8_t pad5[3];
  int32_t shown_param;
  uint8_t effect_flag;
  uint8_t shake_follow;  // follows the battle shake
  uint8_t pad6[2];
};
static_assert(offsetof(BTLACT, id) == 4);
static_assert(offsetof(BTLACT, member) == 8);
static_assert(offsetof(BTLACT, unit_no) == 16);
static_assert(offsetof(BTLACT, side) == 20);
static_assert(offsetof(BTLACT, auto_action) == 24);
static_assert(offsetof(BTLACT, model) == 28);
static_assert(offsetof(BTLACT, level) == 40);
static_assert(offsetof(BTLACT, max_hp) == 44);
static_assert(offsetof(BTLACT, hp) == 48);
static_assert(offsetof(BTLACT, max_mp) == 52);
static_assert(offsetof(BTLACT, mp) == 56);
static_assert(offsetof(BTLACT, stat) == 60);
static_assert(offsetof(BTLACT, speed) == 104);
static_assert(offsetof(BTLACT, weapon_element) == 108);
static_assert(offsetof(BTLACT, element_weak) == 112);
static_assert(offsetof(BTLACT, weapon_status) == 128);
static_assert(offsetof(BTLACT, weapon_flags) == 140);
static_assert(offsetof(BTLACT, weapon_type) == 144);
static_assert(offsetof(BTLACT, armour_flags) == 148);
static_assert(offsetof(BTLACT, equip_param) == 152);
static_assert(offsetof(BTLACT, equip_attr) == 156);
static_assert(offsetof(BTLACT, row) == 160);
static_assert(offsetof(BTLACT, enemy_kind_bits) == 164);
static_assert(offsetof(BTLACT, action_rate) == 168);
static_assert(offsetof(BTLACT, action_param) == 172);
static_assert(offsetof(BTLACT, status) == 180);
static_assert(offsetof(BTLACT, atb_rate) == 312);
static_assert(offsetof(BTLACT, wait_rate) == 316);
static_assert(offsetof(BTLACT, status_timer) == 320);
static_assert(offsetof(BTLACT, status_interval) == 332);
static_assert(offsetof(BTLACT, hand_mode) == 352);
static_assert(offsetof(BTLACT, hand_item) == 356);
static_assert(offsetof(BTLACT, hand_attr) == 364);
static_assert(offsetof(BTLACT, effect_id) == 380);
static_assert(offsetof(BTLACT, wait_effect) == 392);
static_assert(offsetof(BTLACT, wait_effect_data) == 400);
static_assert(offsetof(BTLACT, effect_work2) == 408);
static_assert(offsetof(BTLACT, magic_status) == 432);
static_assert(offsetof(BTLACT, param_buff) == 504);
static_assert(offsetof(BTLACT, ability_list) == 692);
static_assert(offsetof(BTLACT, atb_count) == 1032);
static_assert(offsetof(BTLACT, atb_wait) == 1036);
static_assert(offsetof(BTLACT, command) == 1048);
static_assert(offsetof(BTLACT, target) == 1132);
static_assert(offsetof(BTLACT, menu_work) == 1140);
static_assert(offsetof(BTLACT, guard_work) == 1240);
static_assert(offsetof(BTLACT, guard_link) == 1272);
static_assert(offsetof(BTLACT, guard_value) == 1280);
static_assert(offsetof(BTLACT, action_busy) == 1284);
static_assert(offsetof(BTLACT, status_shown) == 1285);
static_assert(offsetof(BTLACT, action_reset) == 1286);
static_assert(offsetof(BTLACT, action_stack) == 1288);
static_assert(offsetof(BTLACT, action_index) == 1544);
static_assert(offsetof(BTLACT, flags) == 1576);
static_assert(offsetof(BTLACT, wait_anim) == 1592);
static_assert(offsetof(BTLACT, base_x) == 1596);
static_assert(offsetof(BTLACT, base_y) == 1600);
static_assert(offsetof(BTLACT, base_param) == 1604);
static_assert(offsetof(BTLACT, object) == 1608);
static_assert(offsetof(BTLACT, anim) == 1616);
static_assert(offsetof(BTLACT, anim) + sizeof(KelAnmCtrl) == 1856);
static_assert(offsetof(BTLACT, transform_kind) == 2096);
static_assert(offsetof(BTLACT, shown) == 2100);
static_assert(offsetof(BTLACT, shown_param) == 2104);
static_assert(offsetof(BTLACT, effect_flag) == 2108);
static_assert(offsetof(BTLACT, shake_follow) == 2109);
static_assert(sizeof(BTLACT) == 2112);

// The record's fields as the battle rules name them. Status words 1 to 4
// (status0 ... status3) are status[0] ... status[3].
static_assert(offsetof(BTLACT, in_use) == 0);
static_assert(offsetof(BTLACT, model) + 4 == 32);  // model number / variant
static_assert(offsetof(BTLACT, model) + 8 == 36);  // colour byte
static_assert(offsetof(BTLACT, stat) + 8 == 68);   // parameters +68, +72
static_assert(offsetof(BTLACT, attack) == 76);     // parameters +76 ... +100
static_assert(offsetof(BTLACT, enemy_param) == 80);
static_assert(offsetof(BTLACT, hit) == 84);
static_assert(offsetof(BTLACT, defence) == 88);
static_assert(offsetof(BTLACT, defence) + 12 == 100);
static_assert(offsetof(BTLACT, element_resist) == 116);
static_assert(offsetof(BTLACT, element_immune) == 120);
static_assert(offsetof(BTLACT, element_absorb) == 124);
static_assert(offsetof(BTLACT, status_param) == 132);  // +132, +136
static_assert(offsetof(BTLACT, status_param) + 4 == 136);
static_assert(offsetof(BTLACT, action_param) + 4 == 176);  // +168: action_rate and action_param[0]
static_assert(offsetof(BTLACT, status) + 4 == 184);
static_assert(offsetof(BTLACT, status) + 8 == 188);
static_assert(offsetof(BTLACT, status) + 12 == 192);
static_assert(offsetof(BTLACT, status_timer) + 4 == 324);  // multipliers +320, +324
static_assert(offsetof(BTLACT, status_timer) + 8 == 328);
static_assert(offsetof(BTLACT, status_interval) + 4 == 336);
static_assert(offsetof(BTLACT, effect_work2) + 4 == 412);
static_assert(offsetof(BTLACT, param_buff) + 4 * 25 == 604);  // timers and counters to +607
static_assert(offsetof(BTLACT, command_state) == 1040);
static_assert(offsetof(BTLACT, command) + 84 == 1132);
static_assert(offsetof(BTLACT, target2) == 1136);
static_assert(offsetof(BTLACT, guard_link) + 4 == 1276);
static_assert(offsetof(BTLACT, action_work) == 1548);
static_assert(offsetof(BTLACT, wait_anim) - offsetof(BTLACT, flags) == 16);

// Fields kept inside the groups above, by offset.
constexpr size_t kBtlActionRate = 168;        // 8 bytes reset to the game's constant with a cleared command
constexpr size_t kBtlCommandFlag = 176;       // s32 cleared with a command
constexpr size_t kBtlPetrifyCount = 504;      // s32 gradual petrification count
constexpr size_t kBtlCurrentTarget = 1096;    // BTLACT*: the current target (32 bytes cleared with a command)
constexpr size_t kBtlLastAttacker = 1264;     // BTLACT*: the last attacker
constexpr size_t kBtlAttackerCommand = 1272;  // s32 x 2: the attacker's +1048 and +1132
static_assert(offsetof(BTLACT, action_rate) == kBtlActionRate);
static_assert(offsetof(BTLACT, action_param) + 4 == kBtlCommandFlag);
static_assert(offsetof(BTLACT, param_buff) == kBtlPetrifyCount);
static_assert(offsetof(BTLACT, command) + 48 == kBtlCurrentTarget);
static_assert(offsetof(BTLACT, guard_work) + 24 == kBtlLastAttacker);
static_assert(offsetof(BTLACT, guard_link) == kBtlAttackerCommand);
// The battle script's fields of the record (placed by the record's order of
// fields around the anchors above).
constexpr size_t kBtlScriptId = 24;           // s32: the battler's script number, -1 none
constexpr size_t kBtlValueA = 164;            // s32
constexpr size_t kBtlHitHp = 200;             // s32 x 4: hitHp, hitHpTotal, hitMp, hitMpTotal
constexpr size_t kBtlOneShotWait = 316;       // s32 percent
constexpr size_t kBtlRates = 320;             // s32 x 5: physic attack, physic damage, physic %, magic damage, magic %
constexpr size_t kBtlUseHand = 372;           // s32: the hand of the last weapon use
constexpr size_t kBtlTurnCount = 412;         // s32: turns started
constexpr size_t kBtlAuxValueB = 416;         // s32
constexpr size_t kBtlHitFlags = 420;          // u32
constexpr size_t kBtlLastMagicElement = 424;  // u32
constexpr size_t kBtlStatusTimers = 432;      // s32 x 44
constexpr int32_t kBtlStatusTimerCount = 44;
constexpr size_t kBtlScriptFlags = 608;  // u8 x 16
constexpr int32_t kBtlScriptFlagCount = 16;
constexpr size_t kBtlScriptValues = 624;  // s32 x 16
constexpr int32_t kBtlScriptValueCount = 16;
constexpr size_t kBtlActionMagic = 1132;  // s32
constexpr size_t kBtlActionItem = 1136;   // s32: the item of the running turn
constexpr size_t kBtlRuleFlags = 1583;    // u8 x 3: survives 0 HP, hits keep the display, attacks leave 1 HP
static_assert(offsetof(BTLACT, auto_action) == kBtlScriptId);
static_assert(offsetof(BTLACT, enemy_kind_bits) == kBtlValueA);
static_assert(offsetof(BTLACT, damage) == kBtlHitHp);
static_assert(offsetof(BTLACT, wait_rate) == kBtlOneShotWait);
static_assert(offsetof(BTLACT, status_timer) == kBtlRates);
static_assert(offsetof(BTLACT, command_value) == kBtlUseHand);
static_assert(offsetof(BTLACT, effect_work2) + 4 == kBtlTurnCount);
static_assert(offsetof(BTLACT, magic_status) == kBtlStatusTimers);
static_assert(kBtlStatusTimers + 4 * kBtlStatusTimerCount == kBtlScriptFlags);
static_assert(kBtlScriptFlags + kBtlScriptFlagCount == kBtlScriptValues);
static_assert(kBtlScriptValues + 4 * kBtlScriptValueCount == offsetof(BTLACT, ability_count));
static_assert(offsetof(BTLACT, target) == kBtlActionMagic);
static_assert(offsetof(BTLACT, target2) == kBtlActionItem);
static_assert(offsetof(BTLACT, flags) + 7 == kBtlRuleFlags);
// The fields of the timed statuses, the result commit and the parameter
// values, placed by offset (the hit record between +200 and +311, the
// action modifiers at +168, the command pose's neighbours around +1592).
constexpr size_t kBtlAutoMagicStatus = 156;      // u32: timed magic statuses 0-17 always on
constexpr size_t kBtlDamageRate = 168;           // s32, then actionElement (u32) at +172
constexpr size_t kBtlActionKillerRaces = 176;    // u32
constexpr size_t kBtlHitStatus = 216;            // u32 x 4: hitStatusA, hitStatusATotal, hitStatusB, hitStatusBTotal
constexpr size_t kBtlHitMagicStatusBits = 232;   // u32
constexpr size_t kBtlHitMagicStatusTimes = 236;  // s32 x 18
constexpr size_t kBtlElementShiftMagicId = 308;  // s32
constexpr size_t kBtlFixedDamageOn = 340;        // u8
constexpr size_t kBtlFixedDamage = 344;          // s32
constexpr size_t kBtlAttackEffect = 384;         // KelEfcCtrl*
constexpr size_t kBtlWaitEffectBank = 400;       // s32 x 3: bank, id, start parameter
constexpr size_t kBtlHitCount = 428;             // s32: commits that lowered HP
constexpr size_t kBtlActionCommand = 1048;       // s32 x 3: command, phase, entry count
constexpr size_t kBtlActionEntries = 1060;       // 32 bytes: ids, parameters and target kinds
constexpr size_t kBtlActionTargets = 1096;       // BTLACT* x 2 and their 16 bytes of work
constexpr size_t kBtlActionKind = 1128;          // s32
constexpr size_t kBtlFieldMagicId = 1280;        // s32: the field magic sustained under word 2 bit 21
constexpr size_t kBtlWaitForBattler = 1552;      // BTLACT*: the battler whose action this one waits for
constexpr size_t kBtlRestartAtbOnReset = 1582;   // u8
constexpr size_t kBtlHpOverrideSet = 1586;       // u8
constexpr size_t kBtlHpOverride = 1588;          // s32
constexpr size_t kBtlBobOffsetY = 1604;          // s32
constexpr size_t kBtlBattlerFlags = 2101;        // u8: bit 2 the enemy's second death action
constexpr size_t kBtlHoldWaitAnim = 2110;        // u8: the idle animation is left as it is
constexpr size_t kBtlEscapePose = 2111;          // u8: a party battler shows the escape pose
static_assert(offsetof(BTLACT, status_param) + 4 * 6 == kBtlAutoMagicStatus);
static_assert(offsetof(BTLACT, status_work) + 4 == kBtlHitStatus);
static_assert(offsetof(BTLACT, status_work) + 4 * 25 == 312);
static_assert(offsetof(BTLACT, action_flag) == kBtlFixedDamageOn);
static_assert(offsetof(BTLACT, action_value) == kBtlFixedDamage);
static_assert(offsetof(BTLACT, effect_work) == kBtlAttackEffect);
static_assert(offsetof(BTLACT, wait_effect_data) == kBtlWaitEffectBank);
static_assert(offsetof(BTLACT, command) == kBtlActionCommand);
static_assert(offsetof(BTLACT, command) + 4 * 20 == kBtlActionKind);
static_assert(offsetof(BTLACT, guard_value) == kBtlFieldMagicId);
static_assert(offsetof(BTLACT, action_work) + 4 == kBtlWaitForBattler);
static_assert(offsetof(BTLACT, flags) + 6 == kBtlRestartAtbOnReset);
static_assert(kBtlRuleFlags + 3 == kBtlHpOverrideSet);
static_assert(offsetof(BTLACT, hit_flag) == kBtlHpOverrideSet);
static_assert(offsetof(BTLACT, hit_value) == kBtlHpOverride);
static_assert(offsetof(BTLACT, base_param) == kBtlBobOffsetY);
static_assert(offsetof(BTLACT, pad5) == kBtlBattlerFlags);
static_assert(offsetof(BTLACT, pad6) == kBtlHoldWaitAnim);
static_assert(kBtlEscapePose + 1 == sizeof(BTLACT));
// The physical rules' fields, placed by offset: the attack and defence
// parameters, the element and race words, the inflicted status, the hit
// record's words beside hitHp and the weapon choice of the hands.
constexpr size_t kBtlAttackMultiplier = 80;     // s32: an enemy's physical base factor
constexpr size_t kBtlAccuracy = 84;             // s32
constexpr size_t kBtlDefence = 88;              // s32
constexpr size_t kBtlEvasion = 92;              // s32
constexpr size_t kBtlAttackElement = 108;       // u32
constexpr size_t kBtlKillerRaces = 128;         // u32
constexpr size_t kBtlRaces = 132;               // u32: bit 7 undead
constexpr size_t kBtlKillerResist = 136;        // u32
constexpr size_t kBtlAttackStatus = 140;        // u32
constexpr size_t kBtlAttackStatusChance = 144;  // s32
constexpr size_t kBtlStatusGuard = 148;         // u32
constexpr size_t kBtlActionElement = 172;       // u32
constexpr size_t kBtlActMsgBits = 196;          // u32
constexpr size_t kBtlHitHpTotal = 204;          // s32
constexpr size_t kBtlHitMp = 208;               // s32
constexpr size_t kBtlHitMpTotal = 212;          // s32
constexpr size_t kBtlPhysicAttackRate = 320;    // s32 in 32nds
constexpr size_t kBtlPhysicDamageRate = 324;    // s32 in 32nds
constexpr size_t kBtlPhysicDamagePercent = 328;
constexpr size_t kBtlUseHandIndex = 376;  // s32
constexpr size_t kBtlWeaponItemId = 380;  // s32
static_assert(offsetof(BTLACT, enemy_param) == kBtlAttackMultiplier);
static_assert(offsetof(BTLACT, hit) == kBtlAccuracy);
static_assert(offsetof(BTLACT, defence) == kBtlDefence);
static_assert(offsetof(BTLACT, defence) + 4 == kBtlEvasion);
static_assert(offsetof(BTLACT, weapon_element) == kBtlAttackElement);
static_assert(offsetof(BTLACT, weapon_status) == kBtlKillerRaces);
static_assert(offsetof(BTLACT, status_param) == kBtlRaces);
static_assert(offsetof(BTLACT, status_param) + 4 == kBtlKillerResist);
static_assert(offsetof(BTLACT, weapon_flags) == kBtlAttackStatus);
static_assert(offsetof(BTLACT, weapon_type) == kBtlAttackStatusChance);
static_assert(offsetof(BTLACT, armour_flags) == kBtlStatusGuard);
static_assert(offsetof(BTLACT, action_param) == kBtlActionElement);
static_assert(offsetof(BTLACT, hit_count) == kBtlActMsgBits);
static_assert(kBtlHitHp + 4 == kBtlHitHpTotal && kBtlHitHp + 8 == kBtlHitMp && kBtlHitHp + 12 == kBtlHitMpTotal);
static_assert(kBtlRates == kBtlPhysicAttackRate && kBtlRates + 4 == kBtlPhysicDamageRate);
static_assert(kBtlRates + 8 == kBtlPhysicDamagePercent);
static_assert(offsetof(BTLACT, hand_in_use) == kBtlUseHandIndex);
static_assert(offsetof(BTLACT, effect_id) == kBtlWeaponItemId);
// The bytes of flags: +1576 animated model (shown like a player), +1577 the
// result display played the reaction effect, +1578 palette hold (a palette
// effect runs), +1579 icon hold.
enum BtlActFlag : int { kBtlCharaModel = 0, kBtlResultEffectShown = 1, kBtlPaletteHold = 2, kBtlIconHold = 3 };
static_assert(offsetof(BTLACT, flags) + kBtlPaletteHold == 1578);
static_assert(offsetof(BTLACT, flags) + kBtlIconHold == 1579);
// +1580 the battler steps forward for commands that ask it, +1581 and walks
// back at the end of its turn.
enum BtlActMoveFlag : int { kBtlActMoves = 4, kBtlActReturns = 5 };
// On a covering battler: the attacker whose hit it takes and the battler it
// protects (BTLACT*). The record's order puts them after the command input
// and right before the last attacker (+1264); the 8 bytes at +1240 are the
// guard status's own, so the two pointers are the words between.
constexpr size_t kBtlCoverAttacker = 1248, kBtlCoverProtected = 1256;
static_assert(kBtlCoverProtected + 8 == kBtlLastAttacker);

constexpr int32_t kBtlActionDepth = 8;

// BattleClass, the one battle object, held by the game object (at its
// +281984): the 13 battler records, phase and schedule, the command menu's
// widgets and queues, messages, screen effects and shakes, drops, target
// lists and the battle-script contexts. reservedN spans hold fields of the
// battle code not named yet.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/battle/battle_script.h"
#include "game/core/state/btlact.h"
#include "game/engine/text/local_strings.h"

// The names the battle actions and script code give the fields (field:
// name): battle_messages battleMessages; bg_fade bgFadeStarted; bg_effect
// bgEffects; tap_wait tapWaitActive; tap_wait_param tapWaitMode (+60),
// tapWaitCount (+64); boss_dead_work bossDeathEffect; screen_effect
// screenEffectBg, screenEffectBack, screenEffectFront (ScreenEffectWork,
// game/battle/screen_effect.h); bg_shake the bgMotion record; battle_shake
// the targetMotion record; field_element fieldElement, fieldElementRate,
// fieldElementTime; act battlers; acting_count heldActionCount; appear_count
// appearEnemies; phase phase; next_phase phaseRequest; schedule
// scheduleState, scheduleWork; menu_open menuOpen; menu_state menuMode;
// menu_battler menuBattler; menu_index menuCommand; menu_memory_found
// cursorMemoryFound; menu_main_flag cursorMemory; menu_delay menuInputWait;
// menu_next_allowed nextPlayerAllowed; auto_battle autoBattle; side_list
// itemListCtrl; command_lists menuListControls; menu_widgets menuWidgets;
// touch_byte4 touchBegan; touch_byte6 touchHeld; tap touchEnded;
// command_count menuCommandCount; command_ids menuCommandIds; command_usable
// menuCommandUsable; target_select targetSelectActive; top_message_shown
// topMessage; bottom_active bottomMessage; time_unit atbUnit;
// message_time_unit messageSpeed; battle_flags layoutFlags; state_flags
// battleFlags2 (0x100 victory, 0x200 defeat, 0x400 escaped); action_word
// btlFlags; wait_flags btlWaitFlags; wait_count btlWaitFrames; enemies_alive
// enemiesLeft; exp_won, money_won, jp_won rewardExp, rewardMoney, rewardAp;
// command_input systemFlagA; script_flags systemFlagB to systemFlagD;
// party_setup appearValueA; schedule_word scheduleStepCount; work_count,
// work_targets targetCount, targetList; script_target_count,
// script_targets partyListCount, partyList; script_context currentScript;
// script_entry formationValue; script_word formationNumber; attack_effect_flag
// scriptEffectOn.
struct BattleClass {
  int32_t step_counter;  // +1 at the end of every main step
  uint8_t reserved0[4];
  MyLocalStringArray battle_messages;  // the battle's message texts
  uint8_t bg_fade;                     // background fade under way
  uint8_t reserved1[7];
  uint64_t bg_effect[2];  // KelEfcCtrl*: the two background effect controls
  uint8_t tap_wait;       // tap wait active
  uint8_t reserved2[3];
  uint8_t tap_wait_param[8];  // byte 3 options, s32 at 4 steps before a tap counts
  uint8_t reserved3[4];
  uint64_t boss_dead_work;
  uint8_t screen_effect[3][44];  // over the background, the field, everything
  float tint[4];                 // whole-screen tint of the step
  int32_t bg_shake[7];
  int32_t battle_shake[7];
  uint8_t field_param[56];  // battle-field parameters
  int32_t field_element[3];
  uint8_t field_param2[48];
  uint8_t reserved4[24];
  BTLACT act[kBattlers];  // battler i: 0-4 party, 5-12 enemies
  int32_t acting_count;
  int32_t appear_count;  // AppearEnemyList
  int32_t appear[8][4];  // enemy id, x, y, flags; all bytes 0xFF when empty
  uint64_t action_exec_work;
  int32_t script_target_count;
  uint8_t reserved5[4];
  uint64_t script_targets[13];  // N entries, N the party slot count
  int32_t phase;
  int32_t next_phase;
  int32_t phase_steps;
  int32_t result_state;
  int32_t result_fade;
  int32_t schedule[4];
  uint8_t command_input;
  uint8_t menu_open;  // command menu open
  uint8_t reserved6[2];
  int32_t menu_steps;
  int32_t menu_word;
  int32_t menu_state;  // command menu state 0-5
  uint8_t reserved7[4];
  uint64_t menu_battler;  // BTLACT* whose command is chosen
  int32_t menu_index;
  uint8_t menu_memory_found;
  uint8_t menu_main_flag;
  uint8_t reserved8[2];
  int32_t menu_delay;
  uint8_t menu_next_allowed;
  uint8_t auto_battle;  // kept from battle to battle; a new game clears it
  uint8_t reserved9[2];
  uint64_t widget;         // MenuWidget*
  uint64_t side_list;      // JobsMenuItemListControl*
  uint64_t auto_cancel;    // JobsMenuButton*
  uint64_t command_lists;  // JobsMenuListControl[6]
  uint64_t command_work[2];
  uint64_t equip_work;
  uint64_t menu_widgets;  // MenuWidget[6]
  uint8_t touch_byte4;
  uint8_t touch_byte6;
  uint8_t tap;
  uint8_t script_flags[3];
  uint8_t reserved10[2];
  int32_t command_count;
  int32_t command_ids[64];  // -1 empty
  uint8_t command_usable[64];
  int32_t skill_words[2];
  uint8_t command_work_ff[2560];
  uint8_t command_work_zero[640];
  uint8_t target_select;  // target selection active
  uint8_t reserved11[7];
  int32_t target_group;
  int32_t target_work[2];
  uint64_t target_work8;
  int32_t target_delay;
  uint8_t top_message_shown;
  char top_message[256];
  uint8_t reserved12[3];
  int32_t top_message_timer;
  int32_t top_message_word;  // the top message icon count
  uint8_t bottom_active;
  uint8_t bottom_paged;
  uint8_t reserved13[6];
  uint64_t bottom_lines;  // char**
  int32_t bottom_line_count;
  int32_t bottom_first;
  uint8_t reserved14[12];
  int32_t bottom_steps;
  uint8_t reserved15[4];
  int32_t bottom_wait;
  uint8_t reserved16[8];
  uint8_t action_flags[6];
  uint8_t idle_request;
  uint8_t reserved17[1];
  int32_t magic_damage_word;
  int32_t frame_counter;
  int32_t schedule_word;
  int32_t formation;
  int32_t background[2];
  int32_t music;
  uint32_t end_flags;
  int32_t encounter_words[2];
  int32_t time_unit;
  int32_t message_time_unit;
  uint32_t battle_flags;
  uint32_t state_flags;
  uint32_t action_word;
  uint32_t wait_flags;
  int32_t wait_count;
  int32_t party_setup;
  int32_t enemies_alive;
  int32_t exp_won;
  int32_t money_won;
  int32_t jp_won;
  int32_t taken_money;       // the last money-taking action's money
  int32_t taken_item;        // the last item-taking action's item
  int32_t revision_sums[5];  // the living party's revisions 11, 10, 12, 13, 14
  int32_t drop_count;
  int32_t drop_ids[10];
  int32_t drop_counts[10];
  int32_t first_actors;
  int32_t escape_steps;
  int32_t escape_needed;
  int32_t party_speed;
  uint64_t random_attacker;   // BTLACT*: excluded from a random pick of its side
  int32_t target_flags;       // flags of the last built list
  int32_t work_count;         // the working target list
  uint64_t work_targets[13];  // BTLACT*
  int32_t target_count;       // the built target list
  uint8_t reserved19[4];
  uint64_t targets[13];  // BTLACT*
  int32_t cover_count;   // protectors found by the cover rule, 0 or 1
  uint8_t reserved19a[4];
  uint64_t substitutes[13];  // BTLACT*
  int32_t menu_queue_head;
  int32_t menu_queue_tail;
  uint64_t menu_queue[13];  // BTLACT* ring
  int32_t action_queue_head;
  int32_t action_queue_tail;
  uint64_t action_queue[13];  // BTLACT* ring
  uint64_t queue_copy[13];    // BTLACT*
  int32_t action_sequence;
  int32_t action_start_word;
  int32_t acting[13];  // battler ids, -1 free
  // {enemy id, count}, -1 free: five kinds, then the special group 223 when
  // all five are taken. The sixth pair's count shares its word (+33176) with
  // the start of the equipment work.
  int32_t enemy_groups[6][2];
  uint8_t equip_work_rest[12];  // the rest of the equipment work's 16 bytes from +33176
  uint8_t attack_effect_flag;
  uint8_t reserved20[3];
  int32_t script_effect_bank;   // the script's effect request: bank + 1,
  int32_t script_effect_id;     // variant
  int32_t script_effect_param;  // and start frame
  uint64_t script_buffer;       // the battle script's data, as last fetched
  int32_t script_context;       // the running context, -1 none
  int32_t enemy_action_mode;
  int32_t script_attack_status;  // attack-status bits of the running script
  BattleScriptContext script_contexts[kScriptContexts];
  uint8_t battle_script_flags[kScriptFlags];
  int32_t script_variables[kScriptVariables];
  int32_t saved_target_ids[8][13];  // battler ids, -1 for an empty entry
  int32_t saved_target_counts[8];
  uint8_t script_work[14];
  uint8_t reserved22[22];
  int32_t end_mode;  // GameClass::ModeChange at the end
  uint8_t reserved23[4];
  uint64_t forced_party;
  int32_t script_entry;
  int32_t script_word;
};
static_assert(offsetof(BattleClass, step_counter) == 0);
static_assert(offsetof(BattleClass, battle_messages) == 8);
static_assert(offsetof(BattleClass, bg_fade) == 32);
static_assert(offsetof(BattleClass, bg_effect) == 40);
static_assert(offsetof(BattleClass, tap_wait) == 56);
static_assert(offsetof(BattleClass, tap_wait_param) == 60);
static_assert(offsetof(BattleClass, boss_dead_work) == 72);
static_assert(offsetof(BattleClass, screen_effect) == 80);
static_assert(offsetof(BattleClass, tint) == 212);
static_assert(offsetof(BattleClass, bg_shake) == 228);
static_assert(offsetof(BattleClass, battle_shake) == 256);
static_assert(offsetof(BattleClass, field_param) == 284);
static_assert(offsetof(BattleClass, field_element) == 340);
static_assert(offsetof(BattleClass, field_param2) == 352);
static_assert(offsetof(BattleClass, act) == 424);
static_assert(offsetof(BattleClass, acting_count) == 27880);
static_assert(offsetof(BattleClass, appear_count) == 27884);
static_assert(offsetof(BattleClass, appear) == 27888);
static_assert(offsetof(BattleClass, action_exec_work) == 28016);
static_assert(offsetof(BattleClass, script_target_count) == 28024);
static_assert(offsetof(BattleClass, script_targets) == 28032);
static_assert(offsetof(BattleClass, phase) == 28136);
static_assert(offsetof(BattleClass, next_phase) == 28140);
static_assert(offsetof(BattleClass, phase_steps) == 28144);
static_assert(offsetof(BattleClass, result_state) == 28148);
static_assert(offsetof(BattleClass, result_fade) == 28152);
static_assert(offsetof(BattleClass, schedule) == 28156);
static_assert(offsetof(BattleClass, command_input) == 28172);
static_assert(offsetof(BattleClass, menu_open) == 28173);
static_assert(offsetof(BattleClass, menu_steps) == 28176);
static_assert(offsetof(BattleClass, menu_word) == 28180);
static_assert(offsetof(BattleClass, menu_state) == 28184);
static_assert(offsetof(BattleClass, menu_battler) == 28192);
static_assert(offsetof(BattleClass, menu_index) == 28200);
static_assert(offsetof(BattleClass, menu_memory_found) == 28204);
static_assert(offsetof(BattleClass, menu_main_flag) == 28205);
static_assert(offsetof(BattleClass, menu_delay) == 28208);
static_assert(offsetof(BattleClass, menu_next_allowed) == 28212);
static_assert(offsetof(BattleClass, auto_battle) == 28213);
static_assert(offsetof(BattleClass, widget) == 28216);
static_assert(offsetof(BattleClass, side_list) == 28224);
static_assert(offsetof(BattleClass, auto_cancel) == 28232);
static_assert(offsetof(BattleClass, command_lists) == 28240);
static_assert(offsetof(BattleClass, command_work) == 28248);
static_assert(offsetof(BattleClass, equip_work) == 28264);
static_assert(offsetof(BattleClass, menu_widgets) == 28272);
static_assert(offsetof(BattleClass, touch_byte4) == 28280);
static_assert(offsetof(BattleClass, touch_byte6) == 28281);
static_assert(offsetof(BattleClass, tap) == 28282);
static_assert(offsetof(BattleClass, script_flags) == 28283);
static_assert(offsetof(BattleClass, command_count) == 28288);
static_assert(offsetof(BattleClass, command_ids) == 28292);
static_assert(offsetof(BattleClass, command_usable) == 28548);
static_assert(offsetof(BattleClass, skill_words) == 28612);
static_assert(offsetof(BattleClass, command_work_ff) == 28620);
static_assert(offsetof(BattleClass, command_work_zero) == 31180);
static_assert(offsetof(BattleClass, target_select) == 31820);
static_assert(offsetof(BattleClass, target_group) == 31828);
static_assert(offsetof(BattleClass, target_work) == 31832);
static_assert(offsetof(BattleClass, target_work8) == 31840);
static_assert(offsetof(BattleClass, target_delay) == 31848);
static_assert(offsetof(BattleClass, top_message_shown) == 31852);
static_assert(offsetof(BattleClass, top_message) == 31853);
static_assert(offsetof(BattleClass, top_message_timer) == 32112);
static_assert(offsetof(BattleClass, top_message_word) == 32116);
static_assert(offsetof(BattleClass, bottom_active) == 32120);
static_assert(offsetof(BattleClass, bottom_paged) == 32121);
static_assert(offsetof(BattleClass, bottom_lines) == 32128);
static_assert(offsetof(BattleClass, bottom_line_count) == 32136);
static_assert(offsetof(BattleClass, bottom_first) == 32140);
static_assert(offsetof(BattleClass, bottom_steps) == 32156);
static_assert(offsetof(BattleClass, bottom_wait) == 32164);
static_assert(offsetof(BattleClass, action_flags) == 32176);
static_assert(offsetof(BattleClass, idle_request) == 32182);
static_assert(offsetof(BattleClass, magic_damage_word) == 32184);
static_assert(offsetof(BattleClass, frame_counter) == 32188);
static_assert(offsetof(BattleClass, schedule_word) == 32192);
static_assert(offsetof(BattleClass, formation) == 32196);
static_assert(offsetof(BattleClass, background) == 32200);
static_assert(offsetof(BattleClass, music) == 32208);
static_assert(offsetof(BattleClass, end_flags) == 32212);
static_assert(offsetof(BattleClass, encounter_words) == 32216);
static_assert(offsetof(BattleClass, time_unit) == 32224);
static_assert(offsetof(BattleClass, message_time_unit) == 32228);
static_assert(offsetof(BattleClass, battle_flags) == 32232);
static_assert(offsetof(BattleClass, state_flags) == 32236);
static_assert(offsetof(BattleClass, action_word) == 32240);
static_assert(offsetof(BattleClass, wait_flags) == 32244);
static_assert(offsetof(BattleClass, wait_count) == 32248);
static_assert(offsetof(BattleClass, party_setup) == 32252);
static_assert(offsetof(BattleClass, enemies_alive) == 32256);
static_assert(offsetof(BattleClass, exp_won) == 32260);
static_assert(offsetof(BattleClass, money_won) == 32264);
static_assert(offsetof(BattleClass, jp_won) == 32268);
static_assert(offsetof(BattleClass, taken_money) == 32272);
static_assert(offsetof(BattleClass, taken_item) == 32276);
static_assert(offsetof(BattleClass, revision_sums) == 32280);
static_assert(offsetof(BattleClass, revision_sums) + 16 == 32296);
static_assert(offsetof(BattleClass, drop_count) == 32300);
static_assert(offsetof(BattleClass, drop_ids) == 32304);
static_assert(offsetof(BattleClass, drop_counts) == 32344);
static_assert(offsetof(BattleClass, first_actors) == 32384);
static_assert(offsetof(BattleClass, escape_steps) == 32388);
static_assert(offsetof(BattleClass, escape_needed) == 32392);
static_assert(offsetof(BattleClass, party_speed) == 32396);
static_assert(offsetof(BattleClass, random_attacker) == 32400);
static_assert(offsetof(BattleClass, target_flags) == 32408);
static_assert(offsetof(BattleClass, work_count) == 32412);
static_assert(offsetof(BattleClass, work_targets) == 32416);
static_assert(offsetof(BattleClass, target_count) == 32520);
static_assert(offsetof(BattleClass, targets) == 32528);
static_assert(offsetof(BattleClass, cover_count) == 32632);
static_assert(offsetof(BattleClass, substitutes) == 32640);
static_assert(offsetof(BattleClass, menu_queue_head) == 32744);
static_assert(offsetof(BattleClass, menu_queue_tail) == 32748);
static_assert(offsetof(BattleClass, menu_queue) == 32752);
static_assert(offsetof(BattleClass, action_queue_head) == 32856);
static_assert(offsetof(BattleClass, action_queue_tail) == 32860);
static_assert(offsetof(BattleClass, action_queue) == 32864);
static_assert(offsetof(BattleClass, queue_copy) == 32968);
static_assert(offsetof(BattleClass, action_sequence) == 33072);
static_assert(offsetof(BattleClass, action_start_word) == 33076);
static_assert(offsetof(BattleClass, acting) == 33080);
static_assert(offsetof(BattleClass, enemy_groups) == 33132);
static_assert(offsetof(BattleClass, equip_work_rest) == 33180);  // the sixth pair at +33172
static_assert(offsetof(BattleClass, attack_effect_flag) == 33192);
static_assert(offsetof(BattleClass, script_effect_bank) == 33196);
static_assert(offsetof(BattleClass, script_effect_param) == 33204);
static_assert(offsetof(BattleClass, script_buffer) == 33208);
static_assert(offsetof(BattleClass, script_context) == 33216);
static_assert(offsetof(BattleClass, enemy_action_mode) == 33220);
static_assert(offsetof(BattleClass, script_attack_status) == 33224);
static_assert(offsetof(BattleClass, script_contexts) == 33228);
static_assert(offsetof(BattleClass, battle_script_flags) == 34636);
static_assert(offsetof(BattleClass, script_variables) == 34764);
static_assert(offsetof(BattleClass, saved_target_ids) == 35276);
static_assert(offsetof(BattleClass, saved_target_counts) == 35692);
static_assert(offsetof(BattleClass, script_work) == 35724);
static_assert(offsetof(BattleClass, end_mode) == 35760);
static_assert(offsetof(BattleClass, forced_party) == 35768);
static_assert(offsetof(BattleClass, script_entry) == 35776);
static_assert(offsetof(BattleClass, script_word) == 35780);
static_assert(sizeof(BattleClass) == 35784);

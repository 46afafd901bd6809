// The event commands that change the story state outside the map: flags and
// variables, the event timer, money, items, equipment, jobs, abilities and
// spells, the members' HP, MP, conditions, levels, names and looks, and the
// party.
#pragma once

struct ScriptCommand;

void script_variable_command(ScriptCommand& c);        // 3 VARIABLE
void script_flag_command(ScriptCommand& c);            // 4 FLAG
void script_timer_command(ScriptCommand& c);           // 6 TIMER
void script_money_add(ScriptCommand& c);               // 7 MONEY_ADD
void script_item_add(ScriptCommand& c);                // 8 ITEM_ADD
void script_equip(ScriptCommand& c);                   // 9 EQUIP
void script_job_change(ScriptCommand& c);              // 11 JOB_CHANGE
void script_learning(ScriptCommand& c);                // 13 ABILITY, 14 MAGIC, 109 JOB_CONTROL
void script_member_points(ScriptCommand& c);           // 16 MEMBER_HP, 17 MEMBER_MP
void script_member_condition(ScriptCommand& c);        // 18 MEMBER_CONDITION
void script_recover(ScriptCommand& c);                 // 19 RECOVER
void script_entry_set(ScriptCommand& c);               // 20 ENTRY_SET
void script_party_set(ScriptCommand& c);               // 23 PARTY_SET
void script_member_entry(ScriptCommand& c);            // 24 MEMBER_ENTRY
void script_member_anime_change(ScriptCommand& c);     // 26 MEMBER_ANIME_CHANGE
void script_variable_set_list(ScriptCommand& c);       // 107 VARIABLE_SET_LIST
void script_party_merge(ScriptCommand& c);             // 111 PARTY_MERGE
void script_party_info_swap(ScriptCommand& c);         // 113 PARTY_INFO_SWAP
void script_member_job_point(ScriptCommand& c);        // 115 MEMBER_JOB_POINT
void script_member_name_change(ScriptCommand& c);      // 121 MEMBER_NAME_CHANGE
void script_party_memory_param(ScriptCommand& c);      // 123 PARTY_MEMORY_PARAM
void script_member_level(ScriptCommand& c);            // 124 MEMBER_LEVEL
void script_equip_disable_flag_set(ScriptCommand& c);  // 171 EQUIP_DISABLE_FLAG_SET

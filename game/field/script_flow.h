// The event commands that steer the script itself (jumps, calls, the end,
// waits), ask the field for another mode, or switch map and menu rules.
#pragma once

#include "game/field/script_commands.h"

void script_if(ScriptCommand& c);
void script_goto(ScriptCommand& c);
void script_goto_random(ScriptCommand& c);
void script_call(ScriptCommand& c);
void script_exit(ScriptCommand& c);
void script_wait(ScriptCommand& c);
void script_key_input(ScriptCommand& c);
void script_chara_action_wait(ScriptCommand& c);
void script_sound_wait(ScriptCommand& c);
void script_message_wait(ScriptCommand& c);
void script_map_change(ScriptCommand& c);
void script_teleport(ScriptCommand& c);
void script_map_flags_change(ScriptCommand& c);
void script_menu_flags_control(ScriptCommand& c);
void script_party_edit(ScriptCommand& c);
void script_save(ScriptCommand& c);
void script_view_world_map(ScriptCommand& c);
void script_game_clear(ScriptCommand& c);
void script_quit_title(ScriptCommand& c);
void script_web_connect(ScriptCommand& c);

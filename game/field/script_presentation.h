// The event commands that show things and play sound, and those that hand
// over to a menu screen or a battle.
#pragma once

#include "game/field/script_commands.h"

void script_message(ScriptCommand& c);
void script_yes_no(ScriptCommand& c);
void script_diverge(ScriptCommand& c);
void script_window_close(ScriptCommand& c);
void script_extra_obj(ScriptCommand& c);
void script_sentence(ScriptCommand& c);
void script_effect(ScriptCommand& c);
void script_effect_stop(ScriptCommand& c);
void script_palette(ScriptCommand& c);
void script_palette_update(ScriptCommand& c);  // PALETTE_STOP, PALETTE_SET
void script_fade(ScriptCommand& c);
void script_flash(ScriptCommand& c);
void script_shake(ScriptCommand& c);
void script_screen_filter(ScriptCommand& c);
void script_system_button_set(ScriptCommand& c);
void script_system_button_erase(ScriptCommand& c);
void script_sound_play(ScriptCommand& c);  // BGM_PLAY, SE_PLAY, JINGLE_PLAY
void script_bgm_stop(ScriptCommand& c);
void script_se_stop(ScriptCommand& c);
void script_bgm_fade(ScriptCommand& c);
void script_shop(ScriptCommand& c);
void script_encount(ScriptCommand& c);
void script_encount_effect(ScriptCommand& c);
void script_name_input(ScriptCommand& c);
void script_help(ScriptCommand& c);

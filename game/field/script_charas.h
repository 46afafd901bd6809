// The event commands that act on the current map: the charas of the events,
// the map's cells, scroll and settings, and the view.
#pragma once

#include "game/field/script_commands.h"

void script_map_name(ScriptCommand& c);
void script_look_chara_change(ScriptCommand& c);
void script_chara_speed(ScriptCommand& c);
void script_chara_position(ScriptCommand& c);
void script_chara_flag(ScriptCommand& c);    // CHARA_VISIBLE, CHARA_HIT
void script_chara_offset(ScriptCommand& c);  // CHARA_OFFSET_X, CHARA_OFFSET_Y
void script_chara_param_change(ScriptCommand& c);
void script_event_anime_change(ScriptCommand& c);
void script_chara_action(ScriptCommand& c);
void script_map_scroll(ScriptCommand& c);
void script_map_write(ScriptCommand& c);
void script_encount_bgm_change(ScriptCommand& c);
void script_encount_ratio_change(ScriptCommand& c);
void script_fog_control(ScriptCommand& c);
void script_view_mode_change(ScriptCommand& c);
void script_oblique(ScriptCommand& c);
void script_map_zoom(ScriptCommand& c);

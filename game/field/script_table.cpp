// The command table of the event script interpreter, by opcode.
#include "game/field/script_commands.h"
#include "game/field/script_charas.h"
#include "game/field/script_flow.h"
#include "game/field/script_presentation.h"
#include "game/field/story_commands.h"

namespace {

// Maps each script opcode to its name and handler, and script_command below is the way in from
// other files. The position of a row is its opcode; the numbers at the right are only notes, so
// inserting or removing a row shifts all later commands. An opcode without a command keeps its
// place with a null name and script_command_default. Some opcodes share a handler, as 53, 54 and
// 117 share script_sound_play; a handler is given only the ScriptCommand, so anything that tells
// such opcodes apart has to be found through it.
constexpr ScriptCommandEntry kCommands[kScriptOpcodes] = {
    {"MESSAGE", script_message},                                       // 0
    {"SENTENCE", script_sentence},                                      // 1
    {"MAP_NAME", script_map_name},                                      // 2
    {"VARIABLE", script_variable_command},                      // 3
    {"FLAG", script_flag_command},                              // 4
    {nullptr, script_command_default},                          // 5
    {"TIMER", script_timer_command},                            // 6
    {"MONEY_ADD", script_money_add},                            // 7
    {"ITEM_ADD", script_item_add},                              // 8
    {"EQUIP", script_equip},                                    // 9
    {nullptr, script_command_default},                          // 10
    {"JOB_CHANGE", script_job_change},                          // 11
    {nullptr, script_command_default},                          // 12
    {"ABILITY", script_learning},                               // 13
    {"MAGIC", script_learning},                                 // 14
    {nullptr, script_command_default},                          // 15
    {"MEMBER_HP", script_member_points},                        // 16
    {"MEMBER_MP", script_member_points},                        // 17
    {"MEMBER_CONDITION", script_member_condition},              // 18
    {"RECOVER", script_recover},                                // 19
    {"ENTRY_SET", script_entry_set},                            // 20
    {nullptr, script_command_default},                          // 21
    {"PARTY_EDIT", script_party_edit},                          // 22
    {"PARTY_SET", script_party_set},                            // 23
    {"MEMBER_ENTRY", script_member_entry},                      // 24
    {nullptr, script_command_default},                          // 25
    {"MEMBER_ANIME_CHANGE", script_member_anime_change},        // 26
    {"LOOK_CHARA_CHANGE", script_look_chara_change},                             // 27
    {nullptr, script_command_default},                          // 28
    {nullptr, script_command_default},                          // 29
    {nullptr, script_command_default},                          // 30
    {"CHARA_SPEED", script_chara_speed},                                   // 31
    {"CHARA_POSITION", script_chara_position},                                // 32
    {"CHARA_VISIBLE", script_chara_flag},                                 // 33
    {"CHARA_OFFSET_X", script_chara_offset},                                // 34
    {"CHARA_OFFSET_Y", script_chara_offset},                                // 35
    {"CHARA_HIT", script_chara_flag},                                     // 36
    {"EFFECT", script_effect},                                        // 37
    {"EFFECT_STOP", script_effect_stop},                                   // 38
    {"PALETTE", script_palette},                                       // 39
    {"PALETTE_STOP", script_palette_update},                                  // 40
    {"PALETTE_SET", script_palette_update},                                   // 41
    {"FADE", script_fade},                                          // 42
    {"FLASH", script_flash},                                         // 43
    {"SHAKE", script_shake},                                         // 44
    {nullptr, script_command_default},                          // 45
    {"MAP_SCROLL", script_map_scroll},                                    // 46
    {"MAP_WRITE", script_map_write},                                     // 47
    {"EXTRA_OBJ", script_extra_obj},                                     // 48
    {"WINDOW_CLOSE", script_window_close},                                  // 49
    {"WAIT", script_wait},                                      // 50
    {nullptr, script_command_default},                          // 51
    {"BGM_FADE", script_bgm_fade},                                      // 52
    {"BGM_PLAY", script_sound_play},                                      // 53
    {"SE_PLAY", script_sound_play},                                       // 54
    {"BGM_STOP", script_bgm_stop},                                      // 55
    {"SE_STOP", script_se_stop},                                       // 56
    {"ENCOUNT_BGM_CHANGE", script_encount_bgm_change},                            // 57
    {"ENCOUNT_RATIO_CHANGE", script_encount_ratio_change},                          // 58
    {"YES_NO", script_yes_no},                                        // 59
    {"DIVERGE", script_diverge},                                       // 60
    {"IF", script_if},                                          // 61
    {nullptr, script_command_default},                          // 62
    {"GOTO", script_goto},                                      // 63
    {"GOTO_RANDOM", script_goto_random},                        // 64
    {"MAP_CHANGE", script_map_change},                          // 65
    {"VIEW_MODE_CHANGE", script_view_mode_change},                              // 66
    {"OBLIQUE", script_oblique},                                       // 67
    {nullptr, script_command_default},                          // 68
    {nullptr, script_command_default},                          // 69
    {nullptr, script_command_default},                          // 70
    {nullptr, script_command_default},                          // 71
    {nullptr, script_command_default},                          // 72
    {nullptr, script_command_default},                          // 73
    {nullptr, script_command_default},                          // 74
    {nullptr, script_command_default},                          // 75
    {nullptr, script_command_default},                          // 76
    {nullptr, script_command_default},                          // 77
    {nullptr, script_command_default},                          // 78
    {"SHOP", script_shop},                                          // 79
    {"ENCOUNT", script_encount},                                       // 80
    {"SAVE", script_save},                                      // 81
    {"WEB_CONNECT", script_web_connect},                        // 82
    {nullptr, script_command_default},                          // 83
    {"QUIT_TITLE", script_quit_title},                          // 84
    {"GAME_CLEAR", script_game_clear},                          // 85
    {"COMMENT", script_command_none},                           // 86
    {"EXIT", script_exit},                                      // 87
    {nullptr, script_command_default},                          // 88
    {nullptr, script_command_default},                          // 89
    {"EVENT_ANIME_CHANGE", script_event_anime_change},                            // 90
    {nullptr, script_command_default},                          // 91
    {nullptr, script_command_default},                          // 92
    {nullptr, script_command_default},                          // 93
    {"TELEPORT", script_teleport},                              // 94
    {nullptr, script_command_default},                          // 95
    {nullptr, script_command_default},                          // 96
    {nullptr, script_command_default},                          // 97
    {nullptr, script_command_default},                          // 98
    {nullptr, script_command_default},                          // 99
    {"MAP_FLAGS_CHANGE", script_map_flags_change},              // 100
    {"IF_END", script_command_none},                            // 101
    {"CALL", script_call},                                      // 102
    {"KEY_INPUT", script_key_input},                            // 103
    {"CHARA_ACTION", script_chara_action},                                  // 104
    {"CHARA_ACTION_WAIT", script_chara_action_wait},            // 105
    {"LABEL", script_command_none},                             // 106
    {"VARIABLE_SET_LIST", script_variable_set_list},            // 107
    {"NAME_INPUT", script_name_input},                                    // 108
    {"JOB_CONTROL", script_learning},                           // 109
    {"FOG_CONTROL", script_fog_control},                                   // 110
    {"PARTY_MERGE", script_party_merge},                        // 111
    {"MENU_FLAGS_CONTROL", script_menu_flags_control},          // 112
    {"PARTY_INFO_SWAP", script_party_info_swap},                // 113
    {"MAP_ZOOM", script_map_zoom},                                      // 114
    {"MEMBER_JOB_POINT", script_member_job_point},              // 115
    {"ENCOUNT_EFFECT", script_encount_effect},                                // 116
    {"JINGLE_PLAY", script_sound_play},                                   // 117
    {"HELP", script_help},                                          // 118
    {"SOUND_WAIT", script_sound_wait},                          // 119
    {"MESSAGE_WAIT", script_message_wait},                      // 120
    {"MEMBER_NAME_CHANGE", script_member_name_change},          // 121
    {"CHARA_PARAM_CHANGE", script_chara_param_change},                            // 122
    {"PARTY_MEMORY_PARAM", script_party_memory_param},          // 123
    {"MEMBER_LEVEL", script_member_level},                      // 124
    {nullptr, script_command_default},                          // 125
    {nullptr, script_command_default},                          // 126
    {nullptr, script_command_default},                          // 127
    {nullptr, script_command_default},                          // 128
    {nullptr, script_command_default},                          // 129
    {nullptr, script_command_default},                          // 130
    {nullptr, script_command_default},                          // 131
    {nullptr, script_command_default},                          // 132
    {nullptr, script_command_default},                          // 133
    {nullptr, script_command_default},                          // 134
    {nullptr, script_command_default},                          // 135
    {nullptr, script_command_default},                          // 136
    {nullptr, script_command_default},                          // 137
    {nullptr, script_command_default},                          // 138
    {nullptr, script_command_default},                          // 139
    {nullptr, script_command_default},                          // 140
    {nullptr, script_command_default},                          // 141
    {nullptr, script_command_default},                          // 142
    {nullptr, script_command_default},                          // 143
    {nullptr, script_command_default},                          // 144
    {nullptr, script_command_default},                          // 145
    {nullptr, script_command_default},                          // 146
    {nullptr, script_command_default},                          // 147
    {nullptr, script_command_default},                          // 148
    {nullptr, script_command_default},                          // 149
    {"SCREEN_FILTER", script_screen_filter},                                 // 150
    {nullptr, script_command_default},                          // 151
    {nullptr, script_command_default},                          // 152
    {nullptr, script_command_default},                          // 153
    {nullptr, script_command_default},                          // 154
    {nullptr, script_command_default},                          // 155
    {nullptr, script_command_default},                          // 156
    {nullptr, script_command_default},                          // 157
    {nullptr, script_command_default},                          // 158
    {nullptr, script_command_default},                          // 159
    {"SYSTEM_BUTTON_SET", script_system_button_set},                             // 160
    {"SYSTEM_BUTTON_ERASE", script_system_button_erase},                           // 161
    {nullptr, script_command_default},                          // 162
    {nullptr, script_command_default},                          // 163
    {nullptr, script_command_default},                          // 164
    {nullptr, script_command_default},                          // 165
    {nullptr, script_command_default},                          // 166
    {nullptr, script_command_default},                          // 167
    {nullptr, script_command_default},                          // 168
    {nullptr, script_command_default},                          // 169
    {"VIEW_WORLD_MAP", script_view_world_map},                  // 170
    {"EQUIP_DISABLE_FLAG_SET", script_equip_disable_flag_set},  // 171
};

// Guards against a table with too few rows. C++ accepts an initialiser shorter than the array and
// zero-fills the rest, so raising kScriptOpcodes from 172 to 173 without a new row would leave
// entry 172 with a null handler, and this would return false. Too many rows need no check, as the
// compiler rejects them itself. The order of the rows is not covered: two swapped rows both have
// handlers and pass, so a new row must be placed by hand at its opcode.
constexpr bool every_opcode_has_a_handler() {
  // The loop runs over the declared size of the array, not over the rows written out, and so
  // reaches zero-filled entries at the end as well. Only the handler is tested. A null name is
  // normal, as in row 5, where script_command_default still counts as a handler; unused opcodes
  // therefore pass, while a row left out at the end does not.
  for (const ScriptCommandEntry& e : kCommands)
    if (e.handler == nullptr) return false;
  // Reached only when no entry failed, that is after opcodes 0 to 171 have each shown a handler.
  // COMMENT, IF_END and LABEL count too: they are named commands that point to
  // script_command_none, not empty rows.
  return true;
}
// Evaluated while compiling, which works because both the table and the function are constexpr, so
// the check costs nothing when the game runs. The handlers need only be declared in the included
// headers for this: the address of a declared function is already known not to be null. A handler
// that is declared but defined nowhere passes here and shows up only at link time. Code that looks
// up a valid opcode may rely on this and call the handler without testing it for null.
static_assert(every_opcode_has_a_handler());

}  // namespace

// A plain array lookup with no range check, so the caller must pass an opcode from 0 to 171; the
// parameter is signed, and a negative value is just as much out of range as 172. For example, 53
// gives BGM_PLAY with script_sound_play, while 5 gives a null name with script_command_default, so
// test the name before printing it. The reference points into a constant table that lives as long
// as the program, so it may be kept and needs no release. The table itself is private to this
// source file through the unnamed namespace.
const ScriptCommandEntry& script_command(int32_t opcode) { return kCommands[opcode]; }

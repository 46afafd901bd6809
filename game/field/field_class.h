// FieldClass, the field scene object held by the game object (at its
// +217296): one record, its groups in memory order. Groups that other code
// fills are typed where their layout is fixed; reservedN spans hold words no
// code names yet.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/engine/scene/anm_ctrl.h"
#include "game/field/map_records.h"
#include "game/math/math_types.h"

// One of the 64 field charas: 50 signed words, handled by the game as int*.
// The player chara's layer, cell and mapped direction are the field's saved
// position.
struct FieldChara {
  int32_t event_id;    // -1 free record
  int32_t image_slot;  // chara image table index, -1 none
  int32_t layer;
  int32_t cell_x;
  int32_t cell_y;
  int32_t pixel_z;
  int32_t mapped_dir;
  int32_t anime_id;
  int32_t jump_dz;
  int32_t jump_height;
  int32_t spare_param;
  int32_t anime_speed_code;
  int32_t speed_code;
  int32_t draw_offset_x;
  int32_t draw_offset_y;
  int32_t move_type;
  int32_t frequency_code;
  int32_t action_frame;
  uint32_t flags;
  int32_t event_index;
  int32_t slot;  // the record's own index: its animation control and command list
  int32_t pixel_x;
  int32_t pixel_y;
  int32_t move_dir;
  int32_t face_dir;
  int32_t shown_dir;
  int32_t action_length;
  int32_t alpha_level;
  int32_t event_action_id;
  int32_t state;
  int32_t action_type;
  int32_t prev_action_type;
  int32_t action_param;
  int32_t command_cursor;
  int32_t command_count;
  int32_t jump_dx;
  int32_t jump_dy;
  int32_t jump_turns;
  int32_t position;
  int32_t image_kind;
  int32_t anime_base;
  int32_t default_speed_code;
  int32_t default_frequency_code;
  int32_t anime_set;
  int32_t anime_type;
  int32_t anime_type2;
  int32_t base_speed_code;
  int32_t reserved[3];
};
static_assert(offsetof(FieldChara, image_slot) == 4);
static_assert(offsetof(FieldChara, layer) == 8);
static_assert(offsetof(FieldChara, cell_x) == 12);
static_assert(offsetof(FieldChara, cell_y) == 16);
static_assert(offsetof(FieldChara, mapped_dir) == 24);
static_assert(offsetof(FieldChara, anime_id) == 28);
static_assert(offsetof(FieldChara, anime_speed_code) == 44);
static_assert(offsetof(FieldChara, flags) == 72);
static_assert(offsetof(FieldChara, slot) == 80);
static_assert(offsetof(FieldChara, face_dir) == 96);
static_assert(offsetof(FieldChara, shown_dir) == 100);
static_assert(offsetof(FieldChara, anime_set) == 172);
static_assert(sizeof(FieldChara) == 200);

// FieldChara::flags bits.
constexpr uint32_t kCharaFlagFaceSelect = 0x0001;
constexpr uint32_t kCharaFlagAnimate = 0x0002;
constexpr uint32_t kCharaFlagAlwaysShown = 0x0004;
constexpr uint32_t kCharaFlagShadow = 0x0008;
constexpr uint32_t kCharaFlagKeepFrame = 0x0010;
constexpr uint32_t kCharaFlagMapScale = 0x0020;
constexpr uint32_t kCharaFlagSolid = 0x0040;
constexpr uint32_t kCharaFlagFixedDir = 0x0100;
constexpr uint32_t kCharaFlagFixedAnime = 0x0200;
constexpr uint32_t kCharaFlagShown = 0x0400;
constexpr uint32_t kCharaFlagActive = 0x0800;
constexpr uint32_t kCharaFlagSkipInvalid = 0x2000;
constexpr uint32_t kCharaFlagAppeared = 0x4000;
constexpr uint32_t kCharaFlagImageDirty = 0x8000;

// A texture slot 111 + k of the field's images, found by its two keys.
struct FieldResourceSlot {
  int32_t slot;
  int32_t key[2];
  int32_t loaded;  // reference count
};
static_assert(sizeof(FieldResourceSlot) == 16);

// Image of a chara image slot (texture 44 + slot).
struct FieldCharaImage {
  int32_t image;  // -1 none
  int32_t palette;
  int32_t count;
};
static_assert(sizeof(FieldCharaImage) == 12);

// One of the map's two chip images.
struct FieldChipImage {
  int32_t image;     // -1 none
  int32_t words[3];  // [0] the variant
};
static_assert(sizeof(FieldChipImage) == 16);

// A screen fade: nine words, drawn by DrawFade.
struct FieldFadeInfo {
  int32_t state;  // 0 off, 1 starting, 2 running, 3 covered
  int32_t requested_state;
  int32_t direction;  // 0 toward the colour, 1 back from it
  int32_t kind;       // 0 colour fill, n >= 1 wipe pattern n - 1
  uint32_t colour;    // red in the top byte, alpha in the low byte
  int32_t counter;
  int32_t steps;
  uint32_t flash_colour;
  int32_t flash_countdown;
};
static_assert(sizeof(FieldFadeInfo) == 36);
static_assert(offsetof(FieldFadeInfo, requested_state) == 4);
static_assert(offsetof(FieldFadeInfo, direction) == 8);
static_assert(offsetof(FieldFadeInfo, kind) == 12);
static_assert(offsetof(FieldFadeInfo, colour) == 16);
static_assert(offsetof(FieldFadeInfo, counter) == 20);
static_assert(offsetof(FieldFadeInfo, steps) == 24);
static_assert(offsetof(FieldFadeInfo, flash_colour) == 28);
static_assert(offsetof(FieldFadeInfo, flash_countdown) == 32);

// One of the 13 field effect slots.
struct FieldEffectSlot {
  uint32_t state;   // 0 free, 1 started, then what the first state pass found
  int32_t index;    // the slot's own number: its entry of the effect-control table
  uint32_t flags;   // field_effects:: (game/field/field_effects.h)
  int32_t chara_a;  // chara numbers of the two ends, -1 none
  int32_t chara_b;
  uint32_t battler_a;  // battler record indexes of the two ends
  uint32_t battler_b;
  int32_t observe_id;          // 0 for an effect released at its end
  int32_t a_x, a_y, b_x, b_y;  // the ends in view coordinates
};
static_assert(sizeof(FieldEffectSlot) == 48);
static_assert(offsetof(FieldEffectSlot, state) == 0);
static_assert(offsetof(FieldEffectSlot, index) == 4);
static_assert(offsetof(FieldEffectSlot, flags) == 8);
static_assert(offsetof(FieldEffectSlot, chara_a) == 12);
static_assert(offsetof(FieldEffectSlot, chara_b) == 16);
static_assert(offsetof(FieldEffectSlot, battler_a) == 20);
static_assert(offsetof(FieldEffectSlot, battler_b) == 24);
static_assert(offsetof(FieldEffectSlot, observe_id) == 28);
static_assert(offsetof(FieldEffectSlot, a_x) == 32);
static_assert(offsetof(FieldEffectSlot, a_y) == 36);
static_assert(offsetof(FieldEffectSlot, b_x) == 40);
static_assert(offsetof(FieldEffectSlot, b_y) == 44);

// The message window's state: 64 bytes, reset to zero with flags 6.
struct FieldMessageInfo {
  int32_t state;  // 0 no window
  int32_t requested_state;
  int32_t speed;
  uint32_t flags;
  uint32_t layout_flags;
  int32_t page;
  int32_t page_lines;
  int32_t shown_bytes;
  int32_t step;
  int32_t hold;
  int32_t position;
  int32_t line_count;
  uint64_t lines;  // char**: one allocated string per line
  uint64_t name;   // char*: the speaker name (the text buffer)
};
static_assert(sizeof(FieldMessageInfo) == 64);
static_assert(offsetof(FieldMessageInfo, flags) == 12);
static_assert(offsetof(FieldMessageInfo, line_count) == 44);
static_assert(offsetof(FieldMessageInfo, lines) == 48);
static_assert(offsetof(FieldMessageInfo, name) == 56);

// The choice window's state.
struct FieldSelectInfo {
  int32_t source;  // 0 yes/no, else message-list entries
  int32_t cancel;  // bit 0: the choice may be cancelled
  int32_t selected;
  int32_t count;
  int32_t option[2];
  int32_t choices[6][2];  // message-list index, script line
};
static_assert(sizeof(FieldSelectInfo) == 72);

// One of the 16 sentence slots.
struct FieldSentenceSlot {
  int32_t index;
  int32_t state;  // 0 free, 1 appearing, 2 shown, 3 disappearing
  int32_t requested_state;
  int32_t step;
  int32_t line_count;
  int32_t appear_time;
  int32_t show_time;
  int32_t disappear_time;
  int32_t mode;
  int32_t alignment;
  int32_t spacing;
  int32_t x, y, width, height;
  uint32_t colour1, colour2;
  uint32_t flags;
};
static_assert(sizeof(FieldSentenceSlot) == 72);

// The map to enter at the next mode Init.
struct FieldMapChangeRecord {
  int32_t map;
  int32_t layer;  // -1 the map's default start
  int32_t x;
  int32_t y;
  int32_t direction;
  int32_t resume;  // 1 the charas keep their state
};
static_assert(sizeof(FieldMapChangeRecord) == 24);

// The screen shake.
struct FieldShakeInfo {
  int32_t envelope;     // 0 rise, 1 steady, 2 fall, -1 none
  int32_t wave;         // wave form 0-3
  int32_t target_kind;  // bit 0 the layers, bit 1 every chara, else the target set
  int32_t clock;        // steps modulo 0x7fffffff, kept across shakes
  int32_t elapsed;
  int32_t duration;  // 0 without end
  int32_t offset_x, offset_y;
  int32_t amplitude_x, amplitude_y;
  int32_t period_x, period_y;
  int32_t wait;         // the command waits for the end (0 / 1)
  uint32_t targets[3];  // bit i: chara number i
};
static_assert(sizeof(FieldShakeInfo) == 64);
static_assert(offsetof(FieldShakeInfo, wave) == 4);
static_assert(offsetof(FieldShakeInfo, target_kind) == 8);
static_assert(offsetof(FieldShakeInfo, clock) == 12);
static_assert(offsetof(FieldShakeInfo, elapsed) == 16);
static_assert(offsetof(FieldShakeInfo, duration) == 20);
static_assert(offsetof(FieldShakeInfo, offset_x) == 24);
static_assert(offsetof(FieldShakeInfo, offset_y) == 28);
static_assert(offsetof(FieldShakeInfo, amplitude_x) == 32);
static_assert(offsetof(FieldShakeInfo, amplitude_y) == 36);
static_assert(offsetof(FieldShakeInfo, period_x) == 40);
static_assert(offsetof(FieldShakeInfo, period_y) == 44);
static_assert(offsetof(FieldShakeInfo, wait) == 48);
static_assert(offsetof(FieldShakeInfo, targets) == 52);

struct FieldTrigger {
  int32_t type;
  int32_t value;
};
static_assert(sizeof(FieldTrigger) == 8);

// The command record of the event command being executed.
struct FieldEventRegistry {
  int32_t script;  // -1 when no command runs
  int32_t owner;
  int32_t id;
  int32_t line;
  int32_t action;
  int32_t positive_line;
  int32_t negative_line;
  int32_t call;
  int32_t call_event;
  int32_t call_line;
  int32_t call_extra;
  int32_t wait;
  int32_t wait_kind;
  int32_t wait_param;
  int32_t mode_change;
  int32_t mode;
  int32_t force;
};
static_assert(sizeof(FieldEventRegistry) == 68);
static_assert(offsetof(FieldEventRegistry, owner) == 4);
static_assert(offsetof(FieldEventRegistry, id) == 8);
static_assert(offsetof(FieldEventRegistry, line) == 12);
static_assert(offsetof(FieldEventRegistry, action) == 16);
static_assert(offsetof(FieldEventRegistry, positive_line) == 20);
static_assert(offsetof(FieldEventRegistry, negative_line) == 24);
static_assert(offsetof(FieldEventRegistry, call) == 28);
static_assert(offsetof(FieldEventRegistry, call_event) == 32);
static_assert(offsetof(FieldEventRegistry, call_line) == 36);
static_assert(offsetof(FieldEventRegistry, call_extra) == 40);
static_assert(offsetof(FieldEventRegistry, wait) == 44);
static_assert(offsetof(FieldEventRegistry, wait_kind) == 48);
static_assert(offsetof(FieldEventRegistry, wait_param) == 52);
static_assert(offsetof(FieldEventRegistry, mode_change) == 56);
static_assert(offsetof(FieldEventRegistry, mode) == 60);
static_assert(offsetof(FieldEventRegistry, force) == 64);

// One running-event record on an event's stack of 10.
struct FieldEventInfo {
  int32_t state;     // 1 while on its stack, 0 once taken off
  int32_t owner;     // event index of the stack it lives on
  int32_t common;    // 1 when the script was a common event index at the push
  int32_t step;      // 0 start, 1 run, 2 wait set, 3 waiting, 4 call made, 5 ended
  int32_t parallel;  // non-zero: runs without holding the field
  int32_t script;    // event index whose lines it runs
  int32_t line;      // the next line to run
};
static_assert(sizeof(FieldEventInfo) == 28);
static_assert(offsetof(FieldEventInfo, state) == 0);
static_assert(offsetof(FieldEventInfo, owner) == 4);
static_assert(offsetof(FieldEventInfo, common) == 8);
static_assert(offsetof(FieldEventInfo, step) == 12);
static_assert(offsetof(FieldEventInfo, parallel) == 16);
static_assert(offsetof(FieldEventInfo, script) == 20);
static_assert(offsetof(FieldEventInfo, line) == 24);

// A view value moving toward a target (oblique angle, map zoom).
struct FieldViewTransition {
  int32_t value;
  int32_t start;
  int32_t target;
  int32_t step;
  int32_t steps;  // 0 none
};
static_assert(sizeof(FieldViewTransition) == 20);

using FieldObliqueInfo = FieldViewTransition;
using FieldMapZoomInfo = FieldViewTransition;

// A piece of the minimap's floor: where it starts and its size in cells
// from the minimap origin (w or h 0: not drawn), and its first texel.
struct MiniMapFloorPosition {
  int32_t dx, dy;
  int32_t w, h;
  int32_t u, v;
};
static_assert(offsetof(MiniMapFloorPosition, dy) == 4);
static_assert(offsetof(MiniMapFloorPosition, w) == 8);
static_assert(offsetof(MiniMapFloorPosition, h) == 12);
static_assert(offsetof(MiniMapFloorPosition, u) == 16);
static_assert(offsetof(MiniMapFloorPosition, v) == 20);
static_assert(sizeof(MiniMapFloorPosition) == 24);

struct FieldClass {
  // Event timer.
  uint8_t state_byte;  // the event timer's flags; a new game sets it to 0
  uint8_t reserved0[3];
  int32_t timer_count;  // the event timer's value in steps
  int32_t timer_open_step;
  // View size, the fade the draw pass keeps and its drawn copy.
  float view_width;
  float view_height;
  float scale_2d;
  float scale_3d;
  FieldFadeInfo fade;
  FieldFadeInfo drawn_fade;  // previous view words, cleared by every scene start
  FieldEffectSlot effect_slots[13];
  uint8_t reserved0a[4];
  uint64_t effect_objects[13];  // per effect slot
  // Message window, choices, sentences.
  FieldMessageInfo message;
  uint64_t message_texts;  // const char**: story message n's text
  uint64_t message_names;  // const char**: story message n's speaker
  FieldSelectInfo select;
  uint8_t reserved0b[472];
  uint8_t money_window_shown;  // cleared with the map-name flag
  uint8_t map_name_flag;       // the map name banner is due
  uint8_t map_name_default;
  uint8_t reserved0c;
  int32_t map_no;  // map name message of the current map
  uint8_t sentence_mode;
  uint8_t reserved0d[3];
  FieldSentenceSlot sentences[16];
  uint8_t reserved0e[4];
  uint64_t sentence_lines[16];  // char** per sentence slot
  // Encounter zones and map parameters.
  int32_t encounter_count;
  uint8_t reserved1[4];
  uint64_t encounter_zones;  // six s32 per zone
  int32_t map_param7[2];     // current, default (the encounter rate)
  int32_t map_param3;
  int32_t map_param5;
  int32_t map_param4;
  int32_t map_param6;
  int32_t map_param2[2];  // current, default (the encounter music)
  // View mode.
  int32_t view_mode;  // 1 the 3D view
  int32_t requested_view_mode;
  // Shared resources.
  int32_t shared_anime_count;
  uint8_t reserved1a[4];
  uint64_t shared_anime;  // KelAnmCtrl[shared_anime_count]
  int32_t shared_effect_count;
  uint8_t reserved1b[4];
  uint64_t shared_effects;  // KelEfcCtrl*[shared_effect_count]
  FieldResourceSlot resource_slots[16];
  // Mode machine.
  uint32_t mode;
  uint32_t prev_mode;
  uint32_t next_mode;
  int32_t mode_steps;
  int32_t mode_param;
  int32_t next_mode_param;
  int32_t init_steps;
  int32_t main_steps;
  int32_t pause_phase;
  int32_t pause_steps;
  uint8_t countdown_on;
  uint8_t reserved1c[3];
  int32_t countdown;
  int32_t countdown_total;
  int32_t mode_spare;
  FieldMapChangeRecord map_change;
  // Charas.
  FieldChara charas[64];
  KelAnmCtrl chara_anime[64];      // by chara slot
  int32_t chara_commands[64][32];  // command lists, by chara slot
  uint64_t player_chara;           // FieldChara*
  uint64_t player_anime;           // KelAnmCtrl* of the player chara's slot
  FieldCharaImage chara_images[64];
  int32_t look_index;           // the chara record the view follows
  int32_t player_speed;         // the player's speed code, set with the player chara
  KelAnmCtrl shadow_anime[64];  // by chara slot
  KelAnmCtrl shadow_extra;
  FieldShakeInfo shake;
  // Chip images.
  FieldChipImage chip_images[2];
  FieldChipAttributeHeader chip_attr_headers[2];
  uint64_t chip_table;  // page pointers by a chip number's high byte
  // Far background.
  uint8_t far_present;
  uint8_t reserved1e[7];
  uint64_t far_layers[3];  // KelAnmCtrl*
  int32_t far_scroll_x;
  int32_t far_scroll_y;
  int32_t far_rect[4];
  int32_t far_offset_x[3];
  int32_t far_offset_y[3];
  // BG layer animation.
  uint8_t bg_present;
  uint8_t reserved1f[3];
  int32_t bg_anime_no;
  int32_t bg_variant;
  int32_t bg_drift_x;
  int32_t bg_drift_y;
  uint8_t reserved1g[4];
  uint64_t bg_control;  // KelAnmCtrl*
  uint8_t reserved1h[8];
  int32_t bg_rect[4];
  int32_t bg_offset_x;
  int32_t bg_offset_y;
  // Screen filter.
  int32_t filter_kind;
  uint32_t filter_colour;
  float filter_level;
  uint8_t filter_switch[2];
  uint8_t reserved1i[2];
  int32_t filter_switch2;
  int32_t filter_value;
  float filter_level2;
  uint8_t reserved1j[4];
  uint64_t scroll_infos;  // 48-byte scroll records, one per layer
  uint64_t primitives;    // KelPrimitive[8], null when none
  // 3D camera.
  vector3 view_scale;
  vector3 view_vector;
  matrix44 view_matrix;
  // Map model.
  int32_t current_map;  // the map the field entered
  int32_t battle_map;   // the map to return to after a battle, -1 none
  int32_t map_width;
  int32_t map_height;
  int32_t outside_chip;
  int32_t map_colour;
  uint32_t map_flags;
  int32_t layer_split;  // 1 while map flag 0x4 is set
  uint8_t teleport_allowed;
  uint8_t item_block;  // nonzero blocks items with use flag 2
  uint8_t scroll_clamp;
  uint8_t minimap_flag;
  uint8_t look_offset;
  uint8_t event_start_hold;
  uint8_t save_menu_enabled;  // the save-menu switch (system value)
  uint8_t reserved2;
  int32_t layer_count;
  uint8_t reserved2a[4];
  uint64_t layers;           // 40-byte layer records
  int32_t default_start[4];  // layer, x, y, direction
  int32_t map_param1[2];     // current, default (the map music)
  // Effect list.
  uint64_t effect_list[256];  // KelEfcCtrl*
  int32_t effect_count;
  // Flags and variables.
  int32_t scenario_no;     // the story part the field is in (its saved story number)
  int32_t run_counter[2];  // positive while something runs; walk input while [1] is; the save keeps both
  int32_t base_slot;       // the scenario slot of the story part being played
  int32_t scenario_slot;   // the scenario slot (0-5) the per-slot flags and variables use
  uint32_t flags_f1[4];    // flag areas: shared, then per slot
  uint32_t flags_f2[3];
  uint32_t flags_f3[6][16];
  uint32_t flags_f4[6][16];
  uint32_t flags_f5[6];
  int32_t vars_v1[128];  // variable areas: shared, then per slot
  int32_t vars_v2[32];
  int32_t vars_v3[6][80];
  int32_t vars_v4[24];
  int32_t vars_v5[6][8];
  // Trigger queue.
  int32_t trigger_count;
  FieldTrigger triggers[32];
  // Event tables: map events, then the common events after them.
  uint64_t wait_records;  // int[3] per event index
  int32_t event_count;
  uint8_t reserved3[4];
  uint64_t event_headers;      // char*[]: 64-byte header rows
  uint64_t event_line_counts;  // int32_t[]
  uint64_t event_lines;        // char**[]: per event its line pointers
  int32_t common_event_count;
  uint8_t reserved3a[4];
  uint64_t common_line_counts;
  uint64_t common_headers;
  uint64_t common_lines;
  uint64_t event_stacks;  // per event index 10 running-record pointers
  uint64_t stack_depths;  // int32_t per event index
  FieldEventRegistry registry;
  int32_t script_params[10];
  uint32_t observe_word;
  int32_t ref_value_c;  // a field value the event script reads, kept by the save
  uint8_t reserved3b[1060];
  // 3D view.
  float camera_distance;
  float camera_distance2;  // the fog end distance
  int32_t follow_height;
  matrix44 projection_views[3];  // inverse viewport, projection, model-view
  vector4 view_point;            // the unprojected view point of the 3D camera
  uint8_t reserved3c[52];
  uint32_t fog_colour;
  int32_t view_span[11];
  FieldViewTransition oblique;
  FieldViewTransition map_zoom;
  // Minimap.
  int32_t minimap_opacity;
  int32_t minimap_window[4];  // left, top, right, bottom
  MiniMapFloorPosition minimap_floor[4];
  int32_t minimap_texture;
  uint32_t palette_targets[59];  // images 44-511
  // Encounter effect.
  int32_t encount_kind;
  int32_t encount_step;
  int32_t encount_length;
  int32_t encount_flash;
  int32_t encount_flags;
  int32_t encount_spare;
  uint8_t reserved4[4];
  uint64_t encount_effect;  // KelEfcCtrl*
  uint8_t reserved4a[16];
  // Data pointers.
  uint64_t system_data;       // the system data buffer (SystemData record)
  uint64_t image_kind_table;  // the chara image-kind table
  // On-screen controls and the system menu.
  int32_t control_steps;
  uint8_t reserved4b[4];
  uint64_t widget;          // MenuWidget*
  uint64_t slide_pad;       // JobsMenuSlidePad*
  uint64_t pad_buttons[2];  // the menu and save JobsMenuButton*
  uint8_t touch_handled;
  uint8_t reserved5[7];
  uint64_t choice_widget;  // MenuWidget*, the second widget
  uint64_t list_control;   // the message window and the battle list
  int32_t button_delay;
  float view_centre[2];
  float view_centre_extra;
  // The player's control: [0] moved by the keys this step, [1] a walk step
  // ended this step, [2] a map change followed such a step.
  uint8_t player_control[3];
  uint8_t suspend_saved;
  int32_t idle_steps;  // steps without control
  uint8_t reserved6[8];
  uint64_t script_buttons[8];  // JobsMenuButton*
  int32_t script_ids[8];
  uint8_t script_push[8];
  uint8_t script_follow[8];
  uint8_t reserved6a[8];
  int32_t scene_pause_steps;
  uint8_t reserved6b[4];
};
static_assert(offsetof(FieldClass, state_byte) == 0);
static_assert(offsetof(FieldClass, timer_count) == 4);
static_assert(offsetof(FieldClass, timer_open_step) == 8);
static_assert(offsetof(FieldClass, view_width) == 0xc);
static_assert(offsetof(FieldClass, view_height) == 0x10);
static_assert(offsetof(FieldClass, scale_2d) == 20);
static_assert(offsetof(FieldClass, fade) == 28);
static_assert(offsetof(FieldClass, fade.requested_state) == 32);
static_assert(offsetof(FieldClass, fade.direction) == 36);
static_assert(offsetof(FieldClass, fade.kind) == 40);
static_assert(offsetof(FieldClass, fade.colour) == 44);
static_assert(offsetof(FieldClass, fade.counter) == 48);
static_assert(offsetof(FieldClass, fade.steps) == 52);
static_assert(offsetof(FieldClass, fade.flash_colour) == 56);
static_assert(offsetof(FieldClass, fade.flash_countdown) == 60);
static_assert(offsetof(FieldClass, drawn_fade) == 64);
static_assert(offsetof(FieldClass, drawn_fade.flash_countdown) == 96);
static_assert(offsetof(FieldClass, effect_slots) == 0x64);
static_assert(offsetof(FieldClass, effect_objects) == 0x2d8);
static_assert(offsetof(FieldClass, message) == 832);
static_assert(offsetof(FieldClass, message.requested_state) == 836);
static_assert(offsetof(FieldClass, message.flags) == 844);
static_assert(offsetof(FieldClass, message.position) == 872);
static_assert(offsetof(FieldClass, message.lines) == 880);
static_assert(offsetof(FieldClass, message.name) == 888);
static_assert(offsetof(FieldClass, message_texts) == 896);
static_assert(offsetof(FieldClass, message_names) == 904);
static_assert(offsetof(FieldClass, select) == 912);
static_assert(offsetof(FieldClass, select.cancel) == 916);
static_assert(offsetof(FieldClass, select.selected) == 920);
static_assert(offsetof(FieldClass, select.choices) == 936);
static_assert(offsetof(FieldClass, money_window_shown) == 1456);
static_assert(offsetof(FieldClass, map_name_flag) == 1457);
static_assert(offsetof(FieldClass, map_no) == 1460);
static_assert(offsetof(FieldClass, sentence_mode) == 1464);
static_assert(offsetof(FieldClass, sentences) == 1468);
static_assert(offsetof(FieldClass, sentence_lines) == 2624);
static_assert(offsetof(FieldClass, encounter_count) == 2752);
static_assert(offsetof(FieldClass, encounter_zones) == 2760);
static_assert(offsetof(FieldClass, map_param7) == 2768);
static_assert(offsetof(FieldClass, map_param3) == 2776);
static_assert(offsetof(FieldClass, map_param5) == 2780);
static_assert(offsetof(FieldClass, map_param4) == 2784);
static_assert(offsetof(FieldClass, map_param6) == 2788);
static_assert(offsetof(FieldClass, map_param2) == 2792);
static_assert(offsetof(FieldClass, view_mode) == 0xaf0);
static_assert(offsetof(FieldClass, requested_view_mode) == 0xaf4);
static_assert(offsetof(FieldClass, shared_anime) == 2816);
static_assert(offsetof(FieldClass, resource_slots) == 2840);
static_assert(offsetof(FieldClass, mode) == 3096);
static_assert(offsetof(FieldClass, next_mode) == 3104);
static_assert(offsetof(FieldClass, mode_steps) == 3108);
static_assert(offsetof(FieldClass, next_mode_param) == 3116);
static_assert(offsetof(FieldClass, main_steps) == 3124);
static_assert(offsetof(FieldClass, charas) == 0xc68);
static_assert(offsetof(FieldClass, chara_anime) == 15976);
static_assert(offsetof(FieldClass, chara_commands) == 31336);
static_assert(offsetof(FieldClass, player_chara) == 39528);
static_assert(offsetof(FieldClass, player_anime) == 39536);
static_assert(offsetof(FieldClass, chara_images) == 39544);
static_assert(offsetof(FieldClass, look_index) == 40312);
static_assert(offsetof(FieldClass, player_speed) == 40316);
static_assert(offsetof(FieldClass, shake) == 55920);
static_assert(offsetof(FieldClass, shake.wave) == 55924);
static_assert(offsetof(FieldClass, shake.target_kind) == 55928);
static_assert(offsetof(FieldClass, shake.clock) == 55932);
static_assert(offsetof(FieldClass, shake.elapsed) == 55936);
static_assert(offsetof(FieldClass, shake.duration) == 55940);
static_assert(offsetof(FieldClass, shake.offset_x) == 55944);
static_assert(offsetof(FieldClass, shake.offset_y) == 55948);
static_assert(offsetof(FieldClass, shake.amplitude_x) == 55952);
static_assert(offsetof(FieldClass, shake.amplitude_y) == 55956);
static_assert(offsetof(FieldClass, shake.period_x) == 55960);
static_assert(offsetof(FieldClass, shake.period_y) == 55964);
static_assert(offsetof(FieldClass, shake.wait) == 55968);
static_assert(offsetof(FieldClass, shake.targets) == 55972);
static_assert(offsetof(FieldClass, chip_images) == 55984);
static_assert(offsetof(FieldClass, chip_images[1]) == 56000);
static_assert(offsetof(FieldClass, chip_attr_headers) == 56016);
static_assert(offsetof(FieldClass, chip_table) == 56048);
static_assert(offsetof(FieldClass, far_present) == 56056);
static_assert(offsetof(FieldClass, far_layers) == 56064);
static_assert(offsetof(FieldClass, far_layers[1]) == 56072);
static_assert(offsetof(FieldClass, far_layers[2]) == 56080);
static_assert(offsetof(FieldClass, far_scroll_x) == 56088);
static_assert(offsetof(FieldClass, far_scroll_y) == 56092);
static_assert(offsetof(FieldClass, far_rect) == 56096);
static_assert(offsetof(FieldClass, far_rect[1]) == 56100);
static_assert(offsetof(FieldClass, far_rect[2]) == 56104);
static_assert(offsetof(FieldClass, far_rect[3]) == 56108);
static_assert(offsetof(FieldClass, far_offset_x[1]) == 56116);
static_assert(offsetof(FieldClass, far_offset_x[2]) == 56120);
static_assert(offsetof(FieldClass, far_offset_y[1]) == 56128);
static_assert(offsetof(FieldClass, far_offset_y[2]) == 56132);
static_assert(offsetof(FieldClass, bg_present) == 56136);
static_assert(offsetof(FieldClass, bg_anime_no) == 56140);
static_assert(offsetof(FieldClass, bg_variant) == 56144);
static_assert(offsetof(FieldClass, bg_drift_x) == 56148);
static_assert(offsetof(FieldClass, bg_drift_y) == 56152);
static_assert(offsetof(FieldClass, bg_control) == 56160);
static_assert(offsetof(FieldClass, reserved1h) == 56168);
static_assert(offsetof(FieldClass, bg_rect) == 56176);
static_assert(offsetof(FieldClass, bg_rect[1]) == 56180);
static_assert(offsetof(FieldClass, bg_rect[2]) == 56184);
static_assert(offsetof(FieldClass, bg_rect[3]) == 56188);
static_assert(offsetof(FieldClass, bg_offset_x) == 56192);
static_assert(offsetof(FieldClass, bg_offset_y) == 56196);
static_assert(offsetof(FieldClass, filter_kind) == 56200);
static_assert(offsetof(FieldClass, filter_colour) == 56204);
static_assert(offsetof(FieldClass, filter_level) == 56208);
static_assert(offsetof(FieldClass, filter_switch) == 56212);
static_assert(offsetof(FieldClass, filter_switch2) == 56216);
static_assert(offsetof(FieldClass, filter_level2) == 56224);
static_assert(offsetof(FieldClass, scroll_infos) == 0xdba8);
static_assert(offsetof(FieldClass, primitives) == 0xdbb0);
static_assert(offsetof(FieldClass, view_scale) == 56248);
static_assert(offsetof(FieldClass, view_vector) == 56260);
static_assert(offsetof(FieldClass, view_matrix) == 56272);
static_assert(offsetof(FieldClass, current_map) == 0xdc10);
static_assert(offsetof(FieldClass, battle_map) == 56340);
static_assert(offsetof(FieldClass, map_width) == 56344);
static_assert(offsetof(FieldClass, map_height) == 56348);
static_assert(offsetof(FieldClass, map_colour) == 56356);
static_assert(offsetof(FieldClass, map_flags) == 56360);
static_assert(offsetof(FieldClass, layer_split) == 56364);
static_assert(offsetof(FieldClass, teleport_allowed) == 56368);
static_assert(offsetof(FieldClass, item_block) == 56369);
static_assert(offsetof(FieldClass, scroll_clamp) == 56370);
static_assert(offsetof(FieldClass, minimap_flag) == 56371);
static_assert(offsetof(FieldClass, look_offset) == 56372);
static_assert(offsetof(FieldClass, event_start_hold) == 56373);
static_assert(offsetof(FieldClass, save_menu_enabled) == 56374);
static_assert(offsetof(FieldClass, layer_count) == 0xdc38);
static_assert(offsetof(FieldClass, layers) == 0xdc40);
static_assert(offsetof(FieldClass, map_param1) == 56408);
static_assert(offsetof(FieldClass, map_param1[1]) == 56412);
static_assert(offsetof(FieldClass, effect_list) == 56416);
static_assert(offsetof(FieldClass, effect_count) == 58464);
static_assert(offsetof(FieldClass, scenario_no) == 58468);
static_assert(offsetof(FieldClass, run_counter) == 58472);
static_assert(offsetof(FieldClass, base_slot) == 58480);
static_assert(offsetof(FieldClass, scenario_slot) == 58484);
static_assert(offsetof(FieldClass, flags_f1) == 58488);
static_assert(offsetof(FieldClass, flags_f2) == 58504);
static_assert(offsetof(FieldClass, flags_f3) == 58516);
static_assert(offsetof(FieldClass, flags_f4) == 58900);
static_assert(offsetof(FieldClass, flags_f5) == 59284);
static_assert(offsetof(FieldClass, vars_v1) == 59308);
static_assert(offsetof(FieldClass, vars_v2) == 0xe9ac);
static_assert(offsetof(FieldClass, vars_v3) == 59948);
static_assert(offsetof(FieldClass, vars_v4) == 61868);
static_assert(offsetof(FieldClass, vars_v5) == 61964);
static_assert(offsetof(FieldClass, trigger_count) == 62156);
static_assert(offsetof(FieldClass, triggers) == 62160);
static_assert(offsetof(FieldClass, wait_records) == 62416);
static_assert(offsetof(FieldClass, event_count) == 0xf3d8);
static_assert(offsetof(FieldClass, event_headers) == 0xf3e0);
static_assert(offsetof(FieldClass, event_line_counts) == 0xf3e8);
static_assert(offsetof(FieldClass, event_lines) == 0xf3f0);
static_assert(offsetof(FieldClass, common_event_count) == 62456);
static_assert(offsetof(FieldClass, common_line_counts) == 62464);
static_assert(offsetof(FieldClass, common_headers) == 62472);
static_assert(offsetof(FieldClass, common_lines) == 62480);
static_assert(offsetof(FieldClass, event_stacks) == 62488);
static_assert(offsetof(FieldClass, stack_depths) == 62496);
static_assert(offsetof(FieldClass, registry) == 62504);
static_assert(offsetof(FieldClass, registry.owner) == 62508);
static_assert(offsetof(FieldClass, script_params) == 62572);
static_assert(offsetof(FieldClass, observe_word) == 62612);
static_assert(offsetof(FieldClass, follow_height) == 63688);
static_assert(offsetof(FieldClass, projection_views) == 63692);
static_assert(offsetof(FieldClass, projection_views[1]) == 63756);
static_assert(offsetof(FieldClass, projection_views[2]) == 63820);
static_assert(offsetof(FieldClass, view_point) == 63884);
static_assert(offsetof(FieldClass, fog_colour) == 63952);
static_assert(offsetof(FieldClass, view_span) == 63956);
static_assert(offsetof(FieldClass, view_span[7]) == 63984);
static_assert(offsetof(FieldClass, view_span[10]) == 63996);
static_assert(offsetof(FieldClass, oblique) == 64000);
static_assert(offsetof(FieldClass, oblique.start) == 64004);
static_assert(offsetof(FieldClass, oblique.target) == 64008);
static_assert(offsetof(FieldClass, oblique.step) == 64012);
static_assert(offsetof(FieldClass, oblique.steps) == 64016);
static_assert(offsetof(FieldClass, map_zoom) == 64020);
static_assert(offsetof(FieldClass, map_zoom.start) == 64024);
static_assert(offsetof(FieldClass, map_zoom.target) == 64028);
static_assert(offsetof(FieldClass, map_zoom.step) == 64032);
static_assert(offsetof(FieldClass, map_zoom.steps) == 64036);
static_assert(offsetof(FieldClass, minimap_opacity) == 64040);
static_assert(offsetof(FieldClass, minimap_window) == 64044);
static_assert(offsetof(FieldClass, minimap_window[1]) == 64048);
static_assert(offsetof(FieldClass, minimap_window[2]) == 64052);
static_assert(offsetof(FieldClass, minimap_window[3]) == 64056);
static_assert(offsetof(FieldClass, minimap_floor) == 64060);
static_assert(offsetof(FieldClass, minimap_floor[1]) == 64084);
static_assert(offsetof(FieldClass, minimap_floor[2]) == 64108);
static_assert(offsetof(FieldClass, minimap_floor[3]) == 64132);
static_assert(offsetof(FieldClass, minimap_texture) == 64156);
static_assert(offsetof(FieldClass, palette_targets) == 64160);
static_assert(offsetof(FieldClass, encount_kind) == 64396);
static_assert(offsetof(FieldClass, encount_step) == 64400);
static_assert(offsetof(FieldClass, encount_length) == 64404);
static_assert(offsetof(FieldClass, encount_flash) == 64408);
static_assert(offsetof(FieldClass, encount_flags) == 64412);
static_assert(offsetof(FieldClass, encount_spare) == 64416);
static_assert(offsetof(FieldClass, encount_effect) == 64424);
static_assert(offsetof(FieldClass, system_data) == 64448);
static_assert(offsetof(FieldClass, widget) == 64472);
static_assert(offsetof(FieldClass, slide_pad) == 64480);
static_assert(offsetof(FieldClass, pad_buttons) == 64488);
static_assert(offsetof(FieldClass, choice_widget) == 64512);
static_assert(offsetof(FieldClass, list_control) == 64520);
static_assert(offsetof(FieldClass, view_centre) == 64532);
static_assert(offsetof(FieldClass, view_centre[1]) == 64536);
static_assert(offsetof(FieldClass, view_centre_extra) == 64540);
static_assert(offsetof(FieldClass, player_control) == 64544);
static_assert(offsetof(FieldClass, player_control[1]) == 64545);
static_assert(offsetof(FieldClass, player_control[2]) == 64546);
static_assert(offsetof(FieldClass, suspend_saved) == 64547);
static_assert(offsetof(FieldClass, idle_steps) == 64548);
static_assert(offsetof(FieldClass, script_buttons) == 64560);
static_assert(offsetof(FieldClass, script_ids) == 64624);
static_assert(offsetof(FieldClass, script_push) == 64656);
static_assert(offsetof(FieldClass, script_follow) == 64664);
static_assert(offsetof(FieldClass, scene_pause_steps) == 64680);
static_assert(sizeof(FieldClass) == 64688);

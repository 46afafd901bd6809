// GameClass, the one game object: a flat record in guest memory holding the
// engine managers, the scene objects and the whole game state, allocated by
// App::initApp under memory-list type 1 and never moved. Groups of fields
// belong to the subsystems that use them; each is at the offset the game
// library gives it. reservedN spans hold fields not placed yet; their owners
// name them at their offsets.
//
// Placed by their group's order where no offset is given: ui_anm_file,
// ui_anm_ctrl, ui_anm_data (after the memory counters: the entries
// after layout_table are the resource table's), system_save,
// system_save_dirty, line_width_limit, resume_pending, resume_progress,
// dialog_remain (after dialog_open), the dialog's further fields from
// dialog_type to dialog_dim (after boot_loaded: the span after dialog_remain
// is too short), the number input (ending the span before the help table)
// and text_buffer (last); the download
// screen's record (after the title words, before graphics), the title's
// second widget, choice and wait after it (filling the span to graphics); the screen
// wipe (after error_message, filling the span to title_state); scene_counter
// and scene_fade after title_state; save_flags, story_save_bits and
// global_flags after the settings; battle_buffer and boot_loaded after
// weapon_anime_table; the story-part
// table around story_no and the read cursor after it; the data tables'
// counts and pointers around items and mgc_table in their order, map_names
// after them.
// The message tables: the story texts and map names after the cursor, the
// default names at the member names' offset, the other tables in their order
// around the system messages; the substitution slots after the ability
// texts (the save slots' member blocks at +320900 take 16 blocks of eight
// records), the help table's pages after its line counts. The map data index and the
// map buffer, in their order, just before the battle script's buffer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/battle/battle_class.h"
#include "game/core/ctrl/palette_ctrl.h"
#include "game/core/ctrl/sound_ctrl.h"
#include "game/core/ctrl/sprite_ctrl.h"
#include "game/core/data/data_tables.h"
#include "game/core/data/rom_reader.h"
#include "game/core/data/story_data.h"
#include "game/core/save/save_slot_summary.h"
#include "game/core/state/member_status.h"
#include "game/core/top/game_strings.h"
#include "game/engine/resource/file_manager.h"
#include "game/engine/resource/texture.h"
#include "game/engine/scene/anm_ctrl.h"
#include "game/engine/scene/primitive.h"
#include "game/engine/scene/scene_pool.h"
#include "game/engine/sound/sound_data_manager.h"
#include "game/engine/sound/sound_manager.h"
#include "game/engine/text/local_strings.h"
#include "game/field/field_class.h"
#include "game/menu/menu_class.h"
#include "runtime/game_object.h"

// Scenes of the scene machine.
enum : int32_t {
  kSceneBoot = 0,
  kSceneTitle = 1,
  kSceneField = 3,
  kSceneBattle = 4,
  kSceneError = 6,
};

// A walking character of the download screen.
struct DownloadChara {
  uint8_t active;
  uint8_t pad0[3];
  int32_t mode;  // 0 walk on, 1 walk to the target
  float speed;   // distance per step
  int32_t wait;  // steps to stand still
  vector2 direction;
  vector2 position;
  vector2 target;
  KelAnmCtrl animation;
};
static_assert(offsetof(DownloadChara, mode) == 4);
static_assert(offsetof(DownloadChara, direction) == 16);
static_assert(offsetof(DownloadChara, target) == 32);
static_assert(offsetof(DownloadChara, animation) == 40);
static_assert(sizeof(DownloadChara) == 280);
constexpr int32_t kDownloadCharas = 8;

// The number input: up to eight decimal digits edited with the keys.
struct InputDialogRecord {
  uint8_t open;
  uint8_t decided;  // closed with the decide keys
  uint8_t pad0[2];
  int32_t value;     // the value it was started with
  int32_t limit;     // kept; the edited value is never limited by it
  int32_t param;     // kept, not read
  int32_t digits;    // digits shown and edited
  int32_t cursor;    // the digit under the cursor, 0 = ones
  int32_t digit[8];  // [0] ones up to [7] ten millions
};
static_assert(offsetof(InputDialogRecord, value) == 4);
static_assert(offsetof(InputDialogRecord, digits) == 16);
static_assert(offsetof(InputDialogRecord, cursor) == 20);
static_assert(offsetof(InputDialogRecord, digit) == 24);
static_assert(sizeof(InputDialogRecord) == 56);
constexpr int32_t kInputDialogDigits = 8;

struct GameClass {
  uint64_t app;          // App* back pointer
  int32_t game_variant;  // also the battle layout mode (0, 1)
  int32_t language;      // 1 unless set otherwise
  uint32_t color;        // current drawing colour of the shims, 0xRRGGBBAA
  uint8_t boot_done;
  uint8_t reserved0[3];
  int32_t boot_step;
  int32_t step_repeat;  // step bodies per 30 ms slice
  int32_t step_time_add;
  int32_t step_time;
  KelTexture capture_texture;
  int32_t reserve_soft[2];
  uint8_t reserved1[8];
  SoundCtrlClass sound_ctrl;
  uint8_t reserved2[8];
  PaletteCtrlClass palette_ctrl;
  SpriteClass sprite;
  uint8_t reserved3[2112];
  uint8_t draw_request;
  uint8_t reserved4[3];
  int32_t player_anime_speed;
  int32_t drop_rate0;  // the reward rates: [0] not read, then exp, money, jp
  int32_t exp_rate;    // reward percentages
  int32_t money_rate;
  int32_t jp_rate;
  uint8_t reserved6[4];
  int32_t title_counter;  // the title block: steps since step 0 (the plate's fade-in)
  uint64_t title_items;   // MenuWidget*: the title menu, its item list at +0x20
  uint64_t title_effect;  // KelEfcCtrl*: the logo animation, or null
  union {
    int32_t title_cursor[2];
    float title_logo[2];  // the logo's offset x, y
  };
  int32_t title_logo_param;    // passed to the logo with the offset
  int32_t title_slide;         // steps of the logo slide, 0..20
  int32_t title_bg_counter;    // steps since the background began to brighten
  int32_t title_selected;      // id of the highlighted choice, -1 none
  int32_t download_state;      // the download screen: 0 not set up, 1 running
  int32_t download_frames;     // steps that did not end the screen
  uint64_t download_anm_file;  // raw resource 0, the walking animation: data, size, flag
  int32_t download_anm_file_size;
  uint8_t download_anm_file_owned;
  uint8_t reserved9[3];
  DownloadChara download_chara[kDownloadCharas];
  uint64_t title_widget2;  // MenuWidget*: a second title menu, null
  int32_t title_choice;    // id of the confirmed choice
  int32_t title_wait;      // steps of the transitions to and from the save scene
  uint64_t graphics;       // KelGraphics3D* of the current frame
  KelElementPrimitive window_primitive;
  uint8_t reserved10[48];
  KelFileManager file_manager;
  KelTextureManager texture_manager;
  KelObjectAllocater anm_manager;       // KelAnmCtrl pool
  KelObjectAllocater efc_manager;       // KelEfcCtrl pool
  KelObjectAllocater obj_manager;       // KelObjCtrl pool
  KelObjectAllocater particle_manager;  // KelParticle pool
  KelObjectAllocater sprite_manager;    // KelSprite pool
  KelSoundManager sound_manager;
  KelSoundDataManager sound_data_manager;
  uint8_t engine_ready;
  uint8_t reserved11[7];
  int64_t play_time_clock;
  uint8_t reserved12[16];
  int32_t frame_counter;
  uint32_t key_state;
  uint32_t key_trigger;
  uint32_t key_repeat;
  uint32_t key_repeat_base;
  int32_t key_repeat_wait;
  uint8_t reserved13[16];
  uint32_t main_func_count;
  uint8_t reserved14[4];
  uint64_t system_save;  // the cached system block of the save
  uint8_t system_save_dirty;
  uint8_t reserved15[3];
  int32_t line_width_limit;
  uint8_t resume_pending;
  uint8_t reserved16[3];
  int32_t resume_progress;
  uint8_t reserved17[112];
  int32_t scene;
  int32_t previous_scene;
  int32_t next_scene;
  uint8_t scene_force;
  uint8_t reserved18[3];
  int32_t battle_return_scene;  // scene to return to after a battle
  uint8_t reserved19[4];
  uint64_t error_message;
  uint8_t wipe_active;  // the screen wipe
  uint8_t reserved20[3];
  int32_t wipe_phase;    // 0 covering, 1 uncovering
  int32_t wipe_state;    // 1 once the phase has reached its duration
  int32_t wipe_kind[2];  // per phase
  int32_t wipe_counter;
  int32_t wipe_scene;     // requested when a phase ends
  int32_t title_state;    // step of the boot scene, then of the title (3: the title menu)
  int32_t scene_counter;  // steps within a boot step
  int32_t scene_fade;     // brightness of the boot picture, 0..255
  uint8_t reserved21[16];
  int32_t temp_kind;  // the temporary list
  int32_t temp_count;
  int32_t temp_cursor;
  int32_t temp_cursor_copy;
  int32_t temp_row_offset;
  int32_t temp_header;
  int32_t temp_cursor_copy2;
  int32_t temp_entries[640];
  int16_t temp_icons[640];
  uint32_t temp_select_bits[20];  // bit i of word i / 32: entry i selectable
  int32_t temp_param;             // MakeList's second argument
  int64_t sort_keys[640];
  int16_t sort_stack[320][2];  // QuickSort's pending (low, high) ranges
  int32_t sort_stack_count;
  int32_t shop_type;  // the shop record
  int32_t shop_count;
  int32_t shop_word_a;
  int32_t shop_word_b;
  int32_t shop_byte_c;
  int32_t shop_goods[64];
  uint8_t reserved22[4];
  int32_t story_count;  // the story-part table
  int32_t story_no;     // story-part (scenario) number
  int32_t story_reached;
  int32_t story_loaded_no;
  uint8_t pad23[4];
  uint64_t story_text1;  // char*[story_count]
  uint64_t story_text2;
  uint64_t story_text0;
  uint64_t story_slot;       // s32[story_count]
  uint64_t story_order;      // s32[story_count]
  int32_t start_param11[2];  // the current part's start values
  int32_t start_param12[3];
  int32_t start_param13[3][2];
  int32_t start_param8[8];
  int32_t start_param7;
  int32_t start_param1;
  int32_t start_param9;
  int32_t start_param10;
  int32_t start_level_cap;
  int32_t start_param6;
  int32_t start_job_level_max;
  int32_t start_param4;
  int32_t start_param5;
  int32_t start_member0;
  int32_t start_member1;
  int32_t start_party_set;
  int32_t start_item_bag;
  int32_t story_flags;
  uint32_t story_mask_high;
  uint32_t story_mask_low;
  uint8_t pad24[4];
  uint64_t story_value_a;  // s32[story_count]
  uint64_t story_value_b;
  uint64_t story_value_c;
  uint64_t story_table;
  int32_t start_param2;
  int32_t start_param3;
  uint64_t story_long_a;  // s32[story_count]
  uint64_t story_long_b;
  uint64_t story_byte_c;
  GameRomReader rom_reader;        // the read cursor
  MyLocalStringArray story_texts;  // three strings per story part
  MyLocalStringArray map_names;    // one per map
  uint8_t reserved23[8];
  int64_t play_time_ms;
  int32_t config[9];         // configuration settings
  uint32_t minimap_setting;  // config[9]
  int32_t save_flags;        // 16 bits kept by the save
  int32_t story_save_bits;   // bit n: saved during story part n
  int32_t global_flags;
  uint8_t reserved24[8];
  uint32_t flags_kind5;
  uint8_t reserved25[4];
  int32_t member_count;
  MEMBER_STATUS members[kMemberRecords];
  MyLocalStringArray default_names;  // default member names by member id
  uint64_t level_table;
  uint8_t reserved27[32];
  int32_t bag_sort_order;   // the item sort mode, 0-2
  int32_t party_set;        // party set in use, 0-2
  int32_t party_ids[3][8];  // -1 empty slot
  int32_t money[3];
  uint8_t spell_bits[3][32];  // party-wide learned magic, a set per item bag
  uint8_t learn_ability_global[3][16];
  uint32_t job_bits;
  int32_t select_ability_count;
  int32_t select_ability_ids[128];
  uint8_t party_entry[3];  // member bits 0-23
  uint8_t reserved29[1];
  int32_t item_bag;            // current item bag
  int32_t item_count[3][640];  // count of each item id, per bag
  int32_t item_list[3][640];   // item ids in list order, 0 an empty position
  uint8_t pad30[4];
  uint64_t bag_counts;  // s32[640] by item id: item_count of the bag in use
  uint64_t bag_order;   // s32[640] ids in display order: item_list of the bag in use
  int32_t teleport[4];  // the event script's four dungeon values
  uint8_t reserved31[40];
  ITEM_DATA items[kItemCount];
  uint64_t enemy_data;  // ENEMY_DATA[enemy_count]
  int32_t enemy_count;
  uint8_t reserved32[52];
  uint64_t mgc_table;  // MGC_DATA[magic_count]
  int32_t magic_count;
  int32_t command_ability_count;
  uint64_t command_ability_data;  // COMMANDABILITY_DATA[command_ability_count]
  int32_t passive_ability_count;
  uint8_t pad33[4];
  uint64_t passive_ability_data;  // PASSIVEABILITY_DATA[passive_ability_count]
  int32_t fusion_count;
  uint8_t pad34[4];
  uint64_t fusion_data;  // FUSION_DATA[fusion_count]
  uint8_t reserved33[56];
  int32_t command_list_count;
  uint8_t reserved34[4];
  uint64_t command_list_flags;
  uint64_t command_list_ids;
  uint8_t reserved35[24];
  MenuClass menu;
  FieldClass field;
  BattleClass battle;
  uint8_t reserved36[32];
  uint8_t field_blocking;
  uint8_t reserved37[7];
  MyLocalStringArray story_messages;  // the story part's messages: text, speaker
  uint64_t story_message_text;        // const char*[count]: string 0 of each
  uint64_t story_message_name;        // const char*[count]: string 1 of each
  MyLocalStringArray item_texts;      // name, help text per item
  MyLocalStringArray enemy_names;
  MyLocalStringArray magic_texts;    // name, help text per magic
  MyLocalStringArray command_texts;  // name, help text per command ability
  MyLocalStringArray passive_texts;  // name, help text per passive ability
  uint8_t reserved37b[8];
  int32_t user_value[16];       // substitution values of the message tags
  uint64_t user_message[16];    // const char*: substitution texts, the caller's
  uint64_t user_member;         // MEMBER_STATUS* whose fields the layout shows
  uint64_t user_animation[16];  // KelAnmCtrl*: substitution animations
  uint8_t reserved37c[616];
  int32_t job_count;
  uint8_t reserved38[4];
  uint64_t job_table;
  uint8_t reserved39[16];
  MyLocalStringArray job_texts;        // name, help text per job
  MyLocalStringArray system_messages;  // entries: const char* per system message
  uint8_t reserved40[28];
  int32_t help_small_font_column;
  MyLocalStringArray help_lines;
  int32_t help_index_count;  // help topics
  int32_t help_index_last;   // help_index_count - 1
  uint64_t help_index;       // u16[2 * help_index_count]: first and last line per topic
  uint64_t layout_table;
  uint64_t magic_link_table;   // the master data's magic-link section
  uint64_t chara_anime_table;  // the field character animation file
  uint64_t field_resource1;
  uint64_t field_resource2;
  uint64_t system_data_source;  // the field data file (FieldClass::system_data is set from it): data,
  int32_t field_data_size;      // size,
  uint8_t field_data_owned;     // owned flag
  uint8_t pad43[3];
  uint64_t field_table;         // the master data's field section
  uint64_t battle_anime_pack;   // the model file
  uint64_t battle_effect_pack;  // the battle effect file
  uint32_t menu_result_flags;
  int32_t memory[5];     // memory counters
  uint64_t ui_anm_file;  // the interface animation file: data, size, flag
  int32_t ui_anm_file_size;
  uint8_t ui_anm_file_owned;
  uint8_t reserved44[3];
  uint64_t ui_anm_ctrl;  // KelAnmCtrl[]: one control per animation of the file
  uint64_t ui_anm_data;  // KelAnmData[]: one data object per animation of the file
  uint64_t dialog_widget;
  uint8_t dialog_open;
  uint8_t dialog_remain;
  uint8_t reserved45[6];
  MapDataIndex map_data_index;  // the loaded story part's map index
  BufferControl map_buffer;     // the data pack held at the moment
  BufferControl battle_script_buffer;
  uint8_t reserved46[32];
  uint64_t weapon_anime_table;
  BufferControl battle_buffer[3];  // the battle's named data files
  uint8_t boot_loaded;             // the master data is in place
  uint8_t reserved47a[3];
  int32_t dialog_type;   // 0 message (no buttons), 1 yes/no
  int32_t dialog_state;  // 0 just opened, 1 waiting for the player, 2 closing
  uint8_t pad47[4];
  uint64_t dialog_title;  // heap copies (memory list 1), or null
  uint64_t dialog_message;
  int32_t dialog_result;  // 100 yes or confirmed (also while open), 101 no or cancelled
  uint8_t dialog_dim;     // darken the screen behind the window
  uint8_t reserved47[195];
  uint8_t save_scene_open;  // the save scene
  uint8_t pad48[3];
  int32_t save_scene_main_mode;  // the scene when it was opened
  int32_t save_scene_mode;       // 0 save, 1 load, 3 resume, 5 chapter prompt
  int32_t save_scene_param;      // 1: declining the chapter prompt goes to the title
  int32_t save_scene_unused;
  int32_t save_scene_work;
  int32_t save_scene_phase;  // 0 fading in, 1 shown, 2 fading out
  int32_t save_scene_frame;  // steps in the phase
  int32_t save_scene_next_state;
  int32_t save_scene_state;
  int32_t save_scene_cursor;     // the selected slot
  int32_t save_scene_swap_from;  // the dragged slot
  union {
    int32_t save_scene_variant;
    int32_t save_scene_focus;  // slot page: 0 confirm, 1 cancel
  };
  uint8_t save_scene_last_result;  // the last save or load succeeded
  uint8_t pad49[3];
  int32_t save_scene_result_code;         // 1 after backing out of the list
  SaveSlotSummary save_slot_summary[16];  // slots 0-14, then the suspend slot
  int32_t save_slot_party_id[16][8];      // the party set in use of each slot, -1 empty
  MEMBER_STATUS member_blocks[16][8];     // each slot's party members, place by place
  int32_t save_slot_image_key[120];       // image cache entry: its key, -1 free
  int32_t save_slot_image_ref[120];       // image cache entry: places using it
  int32_t save_slot_model_key[120];       // member place: the key it shows, 0 none
  int32_t save_slot_image_index[120];     // member place: its cache entry, -1 none
  uint8_t pad51[4];
  KelAnmCtrl save_slot_anm[120];   // member place: its figure
  uint64_t save_scene_widget[2];   // MenuWidget*: unused, the slot page's member list
  InputDialogRecord input_dialog;  // the number input
  int32_t help_column_count;       // the help table: topics
  uint8_t reserved52[4];
  uint64_t help_row_counts;  // s32[topics]: kept lines + 1
  uint64_t help_pages;       // char**[topics]: the kept lines, then an empty one
  char text_buffer[512];     // GameClass::_sprintf's buffer
};
static_assert(offsetof(GameClass, app) == 0);
static_assert(offsetof(GameClass, game_variant) == 8);
static_assert(offsetof(GameClass, language) == 12);
static_assert(offsetof(GameClass, color) == 16);
static_assert(offsetof(GameClass, boot_done) == 20);
static_assert(offsetof(GameClass, boot_step) == 24);
static_assert(offsetof(GameClass, step_repeat) == 28);
static_assert(offsetof(GameClass, step_time_add) == 32);
static_assert(offsetof(GameClass, step_time) == 36);
static_assert(offsetof(GameClass, capture_texture) == 40);
static_assert(offsetof(GameClass, reserve_soft) == 160);
static_assert(offsetof(GameClass, sound_ctrl) == 176);
static_assert(offsetof(GameClass, palette_ctrl) == 384);
static_assert(offsetof(GameClass, sprite) == 70016);
static_assert(offsetof(GameClass, draw_request) == 92616);
static_assert(offsetof(GameClass, player_anime_speed) == 92620);
static_assert(offsetof(GameClass, drop_rate0) == 92624);
static_assert(offsetof(GameClass, exp_rate) == 92628);
static_assert(offsetof(GameClass, money_rate) == 92632);
static_assert(offsetof(GameClass, jp_rate) == 92636);
static_assert(offsetof(GameClass, title_counter) == 92644);
static_assert(offsetof(GameClass, title_items) == 92648);
static_assert(offsetof(GameClass, title_effect) == 92656);
static_assert(offsetof(GameClass, title_cursor) == 92664);
static_assert(offsetof(GameClass, title_logo) == 92664);
static_assert(offsetof(GameClass, title_logo_param) == 92672);
static_assert(offsetof(GameClass, title_slide) == 92676);
static_assert(offsetof(GameClass, title_bg_counter) == 92680);
static_assert(offsetof(GameClass, title_selected) == 92684);
static_assert(offsetof(GameClass, download_state) == 92688);
static_assert(offsetof(GameClass, download_frames) == 92692);
static_assert(offsetof(GameClass, download_anm_file) == 92696);
static_assert(offsetof(GameClass, download_chara) == 92712);
static_assert(offsetof(GameClass, title_widget2) == 94952);
static_assert(offsetof(GameClass, title_choice) == 94960);
static_assert(offsetof(GameClass, title_wait) == 94964);
static_assert(offsetof(GameClass, graphics) == 94968);
static_assert(offsetof(GameClass, window_primitive) == 94976);
static_assert(offsetof(GameClass, file_manager) == 95144);
static_assert(offsetof(GameClass, texture_manager) == 95224);
static_assert(offsetof(GameClass, anm_manager) == 95248);
static_assert(offsetof(GameClass, efc_manager) == 95288);
static_assert(offsetof(GameClass, obj_manager) == 95328);
static_assert(offsetof(GameClass, particle_manager) == 95368);
static_assert(offsetof(GameClass, sprite_manager) == 95408);
static_assert(offsetof(GameClass, sound_manager) == 95448);
static_assert(offsetof(GameClass, sound_data_manager) == 95488);
static_assert(offsetof(GameClass, engine_ready) == 95520);
static_assert(offsetof(GameClass, play_time_clock) == 95528);
static_assert(offsetof(GameClass, frame_counter) == 95552);
static_assert(offsetof(GameClass, key_state) == 95556);
static_assert(offsetof(GameClass, key_trigger) == 95560);
static_assert(offsetof(GameClass, key_repeat) == 95564);
static_assert(offsetof(GameClass, key_repeat_base) == 95568);
static_assert(offsetof(GameClass, key_repeat_wait) == 95572);
static_assert(offsetof(GameClass, main_func_count) == 95592);
static_assert(offsetof(GameClass, system_save) == 95600);
static_assert(offsetof(GameClass, system_save_dirty) == 95608);
static_assert(offsetof(GameClass, line_width_limit) == 95612);
static_assert(offsetof(GameClass, resume_pending) == 95616);
static_assert(offsetof(GameClass, resume_progress) == 95620);
static_assert(offsetof(GameClass, scene) == 95736);
static_assert(offsetof(GameClass, previous_scene) == 95740);
static_assert(offsetof(GameClass, next_scene) == 95744);
static_assert(offsetof(GameClass, scene_force) == 95748);
static_assert(offsetof(GameClass, battle_return_scene) == 95752);
static_assert(offsetof(GameClass, error_message) == 95760);
static_assert(offsetof(GameClass, wipe_active) == 95768);
static_assert(offsetof(GameClass, wipe_phase) == 95772);
static_assert(offsetof(GameClass, wipe_state) == 95776);
static_assert(offsetof(GameClass, wipe_kind) == 95780);
static_assert(offsetof(GameClass, wipe_counter) == 95788);
static_assert(offsetof(GameClass, wipe_scene) == 95792);
static_assert(offsetof(GameClass, title_state) == 95796);
static_assert(offsetof(GameClass, scene_counter) == 95800);
static_assert(offsetof(GameClass, scene_fade) == 95804);
static_assert(offsetof(GameClass, temp_kind) == 95824);
static_assert(offsetof(GameClass, temp_count) == 95828);
static_assert(offsetof(GameClass, temp_cursor) == 95832);
static_assert(offsetof(GameClass, temp_cursor_copy) == 95836);
static_assert(offsetof(GameClass, temp_row_offset) == 95840);
static_assert(offsetof(GameClass, temp_header) == 95844);
static_assert(offsetof(GameClass, temp_cursor_copy2) == 95848);
static_assert(offsetof(GameClass, temp_entries) == 95852);
static_assert(offsetof(GameClass, temp_icons) == 98412);
static_assert(offsetof(GameClass, temp_select_bits) == 99692);
static_assert(offsetof(GameClass, temp_param) == 99772);
static_assert(offsetof(GameClass, sort_keys) == 99776);
static_assert(offsetof(GameClass, sort_stack) == 104896);
static_assert(offsetof(GameClass, sort_stack_count) == 106176);
static_assert(offsetof(GameClass, shop_type) == 106180);
static_assert(offsetof(GameClass, shop_count) == 106184);
static_assert(offsetof(GameClass, shop_word_a) == 106188);
static_assert(offsetof(GameClass, shop_word_b) == 106192);
static_assert(offsetof(GameClass, shop_byte_c) == 106196);
static_assert(offsetof(GameClass, shop_goods) == 106200);
static_assert(offsetof(GameClass, story_count) == 106460);
static_assert(offsetof(GameClass, story_no) == 106464);
static_assert(offsetof(GameClass, story_text1) == 106480);
static_assert(offsetof(GameClass, start_param11) == 106520);
static_assert(offsetof(GameClass, story_value_a) == 106664);
static_assert(offsetof(GameClass, story_byte_c) == 106720);
static_assert(offsetof(GameClass, rom_reader) == 106728);
static_assert(offsetof(GameClass, story_texts) == 106744);
static_assert(offsetof(GameClass, map_names) == 106768);
static_assert(offsetof(GameClass, play_time_ms) == 106800);
static_assert(offsetof(GameClass, config) == 106808);
static_assert(offsetof(GameClass, minimap_setting) == 106844);
static_assert(offsetof(GameClass, save_flags) == 106848);
static_assert(offsetof(GameClass, story_save_bits) == 106852);
static_assert(offsetof(GameClass, global_flags) == 106856);
static_assert(offsetof(GameClass, flags_kind5) == 106868);
static_assert(offsetof(GameClass, member_count) == 106876);
static_assert(offsetof(GameClass, members) == 106880);
static_assert(offsetof(GameClass, default_names) == 136160);
static_assert(offsetof(GameClass, level_table) == 136184);
static_assert(offsetof(GameClass, bag_sort_order) == 136224);
static_assert(offsetof(GameClass, party_set) == 136228);
static_assert(offsetof(GameClass, party_ids) == 136232);
static_assert(offsetof(GameClass, money) == 136328);
static_assert(offsetof(GameClass, spell_bits) == 136340);
static_assert(offsetof(GameClass, learn_ability_global) == 136436);
static_assert(offsetof(GameClass, job_bits) == 136484);
static_assert(offsetof(GameClass, select_ability_count) == 136488);
static_assert(offsetof(GameClass, select_ability_ids) == 136492);
static_assert(offsetof(GameClass, party_entry) == 137004);
static_assert(offsetof(GameClass, item_bag) == 137008);
static_assert(offsetof(GameClass, item_count) == 137012);
static_assert(offsetof(GameClass, item_list) == 144692);
static_assert(offsetof(GameClass, bag_counts) == 152376);
static_assert(offsetof(GameClass, bag_order) == 152384);
static_assert(offsetof(GameClass, teleport) == 152392);
static_assert(offsetof(GameClass, items) == 152448);
static_assert(offsetof(GameClass, enemy_data) == 213888);
static_assert(offsetof(GameClass, enemy_count) == 213896);
static_assert(offsetof(GameClass, mgc_table) == 213952);
static_assert(offsetof(GameClass, magic_count) == 213960);
static_assert(offsetof(GameClass, command_ability_data) == 213968);
static_assert(offsetof(GameClass, passive_ability_data) == 213984);
static_assert(offsetof(GameClass, fusion_data) == 214000);
static_assert(offsetof(GameClass, command_list_count) == 214064);
static_assert(offsetof(GameClass, command_list_flags) == 214072);
static_assert(offsetof(GameClass, command_list_ids) == 214080);
static_assert(offsetof(GameClass, menu) == 214112);
static_assert(offsetof(GameClass, field) == 217296);
static_assert(offsetof(GameClass, battle) == 281984);
static_assert(offsetof(GameClass, field_blocking) == 317800);
static_assert(offsetof(GameClass, story_messages) == 317808);
static_assert(offsetof(GameClass, story_message_text) == 317832);
static_assert(offsetof(GameClass, story_message_name) == 317840);
static_assert(offsetof(GameClass, item_texts) == 317848);
static_assert(offsetof(GameClass, enemy_names) == 317872);
static_assert(offsetof(GameClass, magic_texts) == 317896);
static_assert(offsetof(GameClass, command_texts) == 317920);
static_assert(offsetof(GameClass, passive_texts) == 317944);
static_assert(offsetof(GameClass, user_value) == 317976);
static_assert(offsetof(GameClass, user_message) == 318040);
static_assert(offsetof(GameClass, user_member) == 318168);
static_assert(offsetof(GameClass, user_animation) == 318176);
static_assert(offsetof(GameClass, job_count) == 318920);
static_assert(offsetof(GameClass, job_table) == 318928);
static_assert(offsetof(GameClass, job_texts) == 318952);
static_assert(offsetof(GameClass, system_messages) == 318976);
static_assert(offsetof(GameClass, help_small_font_column) == 319028);
static_assert(offsetof(GameClass, help_lines) == 319032);
static_assert(offsetof(GameClass, help_index_count) == 319056);
static_assert(offsetof(GameClass, help_index_last) == 319060);
static_assert(offsetof(GameClass, help_index) == 319064);
static_assert(offsetof(GameClass, layout_table) == 319072);
static_assert(offsetof(GameClass, magic_link_table) == 319080);
static_assert(offsetof(GameClass, chara_anime_table) == 319088);
static_assert(offsetof(GameClass, field_resource1) == 319096);
static_assert(offsetof(GameClass, field_resource2) == 319104);
static_assert(offsetof(GameClass, system_data_source) == 319112);
static_assert(offsetof(GameClass, field_data_size) == 319120);
static_assert(offsetof(GameClass, field_data_owned) == 319124);
static_assert(offsetof(GameClass, field_table) == 319128);
static_assert(offsetof(GameClass, battle_anime_pack) == 319136);
static_assert(offsetof(GameClass, battle_effect_pack) == 319144);
static_assert(offsetof(GameClass, menu_result_flags) == 319152);
static_assert(offsetof(GameClass, memory) == 319156);
static_assert(offsetof(GameClass, ui_anm_file) == 319176);
static_assert(offsetof(GameClass, ui_anm_ctrl) == 319192);
static_assert(offsetof(GameClass, ui_anm_data) == 319200);
static_assert(offsetof(GameClass, dialog_widget) == 319208);
static_assert(offsetof(GameClass, dialog_open) == 319216);
static_assert(offsetof(GameClass, dialog_remain) == 319217);
static_assert(offsetof(GameClass, map_data_index) == 319224);
static_assert(offsetof(GameClass, map_buffer) == 319256);
static_assert(offsetof(GameClass, battle_script_buffer) == 319288);
static_assert(offsetof(GameClass, weapon_anime_table) == 319352);
static_assert(offsetof(GameClass, battle_buffer) == 319360);
static_assert(offsetof(GameClass, boot_loaded) == 319456);
static_assert(offsetof(GameClass, dialog_type) == 319460);
static_assert(offsetof(GameClass, dialog_state) == 319464);
static_assert(offsetof(GameClass, dialog_title) == 319472);
static_assert(offsetof(GameClass, dialog_message) == 319480);
static_assert(offsetof(GameClass, dialog_result) == 319488);
static_assert(offsetof(GameClass, dialog_dim) == 319492);
static_assert(offsetof(GameClass, save_scene_open) == 319688);
static_assert(offsetof(GameClass, save_scene_main_mode) == 319692);
static_assert(offsetof(GameClass, save_scene_phase) == 319712);
static_assert(offsetof(GameClass, save_scene_next_state) == 319720);
static_assert(offsetof(GameClass, save_scene_state) == 319724);
static_assert(offsetof(GameClass, save_scene_cursor) == 319728);
static_assert(offsetof(GameClass, save_scene_focus) == 319736);
static_assert(offsetof(GameClass, save_scene_last_result) == 319740);
static_assert(offsetof(GameClass, save_scene_result_code) == 319744);
static_assert(offsetof(GameClass, save_scene_variant) == 319736);
static_assert(offsetof(GameClass, save_slot_summary) == 319748);
static_assert(offsetof(GameClass, save_slot_party_id) == 320388);
static_assert(offsetof(GameClass, member_blocks) == 320900);
static_assert(sizeof(GameClass::member_blocks[0]) == 9760);
static_assert(offsetof(GameClass, save_slot_image_key) == 477060);
static_assert(offsetof(GameClass, save_slot_image_index) == 478500);
static_assert(offsetof(GameClass, save_slot_anm) == 478984);
static_assert(offsetof(GameClass, save_scene_widget) == 507784);
static_assert(offsetof(GameClass, input_dialog) == 507800);
static_assert(offsetof(GameClass, help_column_count) == 507856);
static_assert(offsetof(GameClass, help_row_counts) == 507864);
static_assert(offsetof(GameClass, help_pages) == 507872);
static_assert(offsetof(GameClass, text_buffer) == 507880);
static_assert(sizeof(GameClass) == GameClassFields::kSize);
static_assert(offsetof(GameClass, scene) == GameClassFields::kScene);
static_assert(offsetof(GameClass, play_time_ms) == GameClassFields::kPlayTime);
static_assert(offsetof(GameClass, battle) + offsetof(BattleClass, act) == 0x44f28);

// The game object at a guest address, and the guest address of one of its
// fields.
inline GameClass* game_at(uint64_t self) { return guest_ptr<GameClass>(self); }
template <typename T>
uint64_t game_field(uint64_t self, const T GameClass::*field) {
  return guest_addr(&(game_at(self)->*field));
}

// FieldClass, the field scene object held by the game object (at its
// +217296), with the fields other subsystems read at fixed offsets; the
// field's own fields are added at their offsets by the field code.
// reservedN spans hold fields not placed yet.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/engine/scene/anm_ctrl.h"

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
  int32_t image;  // -1 none
  int32_t words[3];
};
static_assert(sizeof(FieldChipImage) == 16);

struct FieldClass {
  uint8_t state_byte;  // a new game sets it to 0
  uint8_t reserved0[895];
  uint64_t message_texts;  // const char**: story message n's text
  uint64_t message_names;  // const char**: story message n's speaker
  uint8_t reserved0b[548];
  int32_t map_no;  // current map number
  uint8_t reserved1a[1376];
  FieldResourceSlot resource_slots[16];
  uint8_t reserved1b[80];
  FieldChara charas[64];
  KelAnmCtrl chara_anime[64];  // by chara slot
  uint8_t reserved1c[8192];
  uint64_t player_chara;  // FieldChara*
  uint64_t player_anime;  // KelAnmCtrl* of the player chara's slot
  FieldCharaImage chara_images[64];
  uint8_t reserved1d[15672];
  FieldChipImage chip_images[2];
  uint8_t reserved1e[320];
  int32_t current_map;  // the map the field entered
  uint8_t reserved1f[29];
  uint8_t item_block;  // nonzero blocks items with use flag 2
  uint8_t reserved2[4];
  uint8_t save_menu_enabled;  // the save-menu switch (system value)
  uint8_t reserved2b[2093];
  int32_t scenario_no;     // the story part the field is in (its saved story number)
  int32_t run_counter[2];  // positive while something runs; walk input while [1] is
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
  uint8_t reserved3[2292];
  uint64_t system_data;  // the system data buffer (SystemData record)
  uint8_t reserved4[24];
  uint64_t slide_pad;
  uint64_t pad_buttons[2];  // the slide pad's two touch buttons
  uint8_t reserved5[16];
  uint64_t list_control;  // the message window and the battle list
  uint8_t reserved6[160];
};
static_assert(offsetof(FieldClass, state_byte) == 0);
static_assert(offsetof(FieldClass, message_texts) == 896);
static_assert(offsetof(FieldClass, message_names) == 904);
static_assert(offsetof(FieldClass, map_no) == 1460);
static_assert(offsetof(FieldClass, resource_slots) == 2840);
static_assert(offsetof(FieldClass, charas) == 3176);
static_assert(offsetof(FieldClass, chara_anime) == 15976);
static_assert(offsetof(FieldClass, player_chara) == 39528);
static_assert(offsetof(FieldClass, player_anime) == 39536);
static_assert(offsetof(FieldClass, chara_images) == 39544);
static_assert(offsetof(FieldClass, chip_images) == 55984);
static_assert(offsetof(FieldClass, current_map) == 56336);
static_assert(offsetof(FieldClass, item_block) == 56369);
static_assert(offsetof(FieldClass, save_menu_enabled) == 56374);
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
static_assert(offsetof(FieldClass, vars_v2) == 59820);
static_assert(offsetof(FieldClass, vars_v3) == 59948);
static_assert(offsetof(FieldClass, vars_v4) == 61868);
static_assert(offsetof(FieldClass, vars_v5) == 61964);
static_assert(offsetof(FieldClass, system_data) == 64448);
static_assert(offsetof(FieldClass, slide_pad) == 64480);
static_assert(offsetof(FieldClass, pad_buttons) == 64488);
static_assert(offsetof(FieldClass, list_control) == 64520);
static_assert(sizeof(FieldClass) == 64688);

// FieldClass, the field scene object held by the game object (at its
// +217296), with the fields other subsystems read at fixed offsets; the
// field's own fields are added at their offsets by the field code.
// reservedN spans hold fields not placed yet.
#pragma once

#include <cstddef>
#include <cstdint>

struct FieldClass {
  uint8_t state_byte;  // a new game sets it to 0
  uint8_t reserved0[895];
  uint64_t message_texts;  // const char**: story message n's text
  uint64_t message_names;  // const char**: story message n's speaker
  uint8_t reserved0b[548];
  int32_t map_no;  // current map number
  uint8_t reserved1[54905];
  uint8_t item_block;  // nonzero blocks items with use flag 2
  uint8_t reserved2[4];
  uint8_t save_menu_enabled;  // the save-menu switch (system value)
  uint8_t reserved2b[2093];
  int32_t scenario_no;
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

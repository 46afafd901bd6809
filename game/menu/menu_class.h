// MenuClass, the field menu object held by the game object (at its +214112),
// with the fields other subsystems read at fixed offsets; the menus' own
// fields are added at their offsets by the menu code. reservedN spans hold
// fields not placed yet.
#pragma once

#include <cstddef>
#include <cstdint>

struct MenuClass {
  uint8_t is_open;  // 1 while the field menu is open
  uint8_t reserved0[1];
  uint8_t is_closed;  // the closing fade has ended: the step ends the menu
  uint8_t reserved0b[13];
  int32_t battle_menu_mode;
  uint8_t reserved1[8];
  uint32_t menu_change_flags;  // bit 0 enables the field's menu switch
  uint8_t reserved2[16];
  int32_t selected_member;
  uint8_t reserved3[4];
  int32_t selected_row;
  uint8_t reserved4[4];
  int32_t target_mode;
  uint8_t reserved5[624];
  int32_t target_kind;
  uint8_t reserved6[24];
  int32_t ability_sort_mode;  // order of the ability list, 0-2 (-1 new game)
  int32_t equip_sort_mode;    // order of the equipment candidates, 0-2 (-1 new game)
  uint8_t reserved6a[48];
  int32_t compare_values[2][13];  // the member screens' stats before and after a change
  uint8_t reserved6b[2216];
  uint64_t target_list;  // the target list widget
  uint8_t reserved7[80];
};
static_assert(offsetof(MenuClass, is_open) == 0);
static_assert(offsetof(MenuClass, is_closed) == 2);
static_assert(offsetof(MenuClass, battle_menu_mode) == 16);
static_assert(offsetof(MenuClass, menu_change_flags) == 28);
static_assert(offsetof(MenuClass, selected_member) == 48);
static_assert(offsetof(MenuClass, selected_row) == 56);
static_assert(offsetof(MenuClass, target_mode) == 64);
static_assert(offsetof(MenuClass, target_kind) == 692);
static_assert(offsetof(MenuClass, ability_sort_mode) == 720);
static_assert(offsetof(MenuClass, equip_sort_mode) == 724);
static_assert(offsetof(MenuClass, compare_values) == 776);
static_assert(offsetof(MenuClass, target_list) == 3096);
static_assert(sizeof(MenuClass) == 3184);

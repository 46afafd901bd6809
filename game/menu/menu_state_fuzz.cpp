// The field menu over the player's data: a fuzzed party, members, bag, shop
// record, help columns and configuration (as saves and event scripts give
// them) through every built set-up of the mode machine, every widget set of
// every (mode, sub-state), the containers' builds and resets, the steps of
// the fades and the drawing of the containers and the veil, on a zero-filled
// game object; the menu is opened first and closed at the end, so that the
// leak check sees every block of list 6 and the containers go.
//
// The input (see tests/drivers/menu_state_seeds.cpp):
//   2 bytes   the rows added to the lists, the active party count (signed)
//   8 bytes   the party slots' member ids (signed; outside -1..23 empty)
//   4 x 24    members 0-3: command count, slot count, six slots (s16
//             little-endian), the job flags, the condition byte, a name of 6
//             bytes
//   16 x 3    the bag: an item id (u16 little-endian) and its count (signed)
//   36 bytes  the shop: kind, ware count (signed), 16 ware ids (u16), and
//             the name-input member (signed)
//   12 bytes  the help: column count, column (signed), view, return mode,
//             four row counts (s16) repeated over the columns
//   12 bytes  the configuration values 0-9, the minimap setting and the
//             page (signed)
//   10 bytes  the memory values and their pending changes (signed)
//   then up to 48 operations of 4 bytes: what, mode, sub-state, flags
//   (a set-up, a widget set, a container, drawing, a fade step, the small
//   members, a step of the help or the configuration with fuzzed keys, the
//   help's views and the configuration drawn, a step of the main menu, the
//   formation or the suspend screen with fuzzed keys, touches, party-list
//   reports and dialog answers, the main menu drawn behind each)
//   an operation whose first byte is 200-207 is the name input's: its
//   set-up with texts of the bytes after the operation (the counts in the
//   operation), its step with a fuzzed tap, touch release and text box
//   answer (twice bits 2-6 of its last byte the bytes after it), its
//   drawing and DrawAnmCtrl; from 250 on the member screens' machinery: a
//   member step under a fuzzed touch and keys, the slide step, the icon
//   strip and arrows drawn, a member's ability windows; from 240 to 249 a step
//   of the equipment or the status screen with fuzzed keys, released
//   widget, sub-state, slide, member switch and equipment, the screen drawn
//   after it; from 224 to 239 an operation of the job or the ability screen
//   (a set-up, a member's job data, a step with fuzzed keys, released
//   widget, sub-state, dialog answer and menu flags, the drawing)
//   after 48 operations, the world map (mode 16), when 302 more bytes follow:
//   an event count (of 16), 16 event headers of 12 bytes (the kind byte,
//   cell x, y, width, height, an appear-condition byte, the place kind, the
//   name and order words, the layer), the map's cells (s8 x 2), the image's
//   pixel size (s16 x 2; width 0: no image), zoom, position and target (six
//   floats), the vehicle bytes 294-298 of the system record, the frame
//   counter (s16), then 12 steps of 6 bytes: a touch action, its point
//   (s16 x 2, units of 1/4), a key
//   with what 5 (of 10) below 200 and the mode's top bit, the shop: a ware's
//   item record fuzzed, its set-up or a step of one of its states with
//   fuzzed keys, touches and the detail window, then its drawing
//   from 210 to 219 (with the operation after it as its data) item and
//   magic use: ItemEffect, IsItemSelect, IsItemDelete, UseItem,
//   ReadMenuImage_All or DrawUseSelectChar on fuzzed targets, slots and ids,
//   or a step of the magic screen (mode 4) with fuzzed keys, taps, command
//   count and temporary list, or its drawing
//   from 220 to 223 (with the operation after it as its data) the item
//   screen (mode 3) over a fuzzed bag (slot ids past the item table, counts,
//   the item record 600): a step of a fuzzed state with fuzzed keys, taps,
//   holds, hovers, dialog answers and memory changes, its drawing, the list
//   length and one row drawn, or the memory screen's start, commit and leave
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "game/core/data/data_tables.guest.h"
#include "game/core/data/data_tables.h"
#include "game/core/state/items.guest.h"
#include "game/core/state/party.guest.h"
#include "game/core/top/app.h"
#include "game/core/top/dialog.guest.h"
#include "game/core/top/game_class.h"
#include "game/engine/graphics/graphics3d.guest.h"
#include "game/engine/graphics/graphics3d.h"
#include "game/engine/graphics/touch_panel.guest.h"
#include "game/engine/graphics/touch_panel.h"
#include "game/engine/platform/cxx_runtime.guest.h"
#include "game/engine/platform/files.guest.h"
#include "game/engine/resource/texture.h"
#include "game/engine/scene/anm_ctrl.h"
#include "game/engine/scene/anm_data.h"
#include "game/engine/scene/primitive.guest.h"
#include "game/engine/text/font.guest.h"
#include "game/engine/text/font.h"
#include "game/engine/text/text_input.guest.h"
#include "game/field/field_events_fixture.h"
#include "game/menu/ability_screen.guest.h"
#include "game/menu/ability_windows.guest.h"
#include "game/menu/config_screen.guest.h"
#include "game/menu/equip_screen.guest.h"
#include "game/menu/formation_screen.guest.h"
#include "game/menu/help_screen.guest.h"
#include "game/menu/item_draw.guest.h"
#include "game/menu/item_func.guest.h"
#include "game/menu/item_list.guest.h"
#include "game/menu/item_screen.guest.h"
#include "game/menu/item_use.guest.h"
#include "game/menu/job_screen.guest.h"
#include "game/menu/magic_screen.guest.h"
#include "game/menu/magic_use.guest.h"
#include "game/menu/main_menu.guest.h"
#include "game/menu/member_select.guest.h"
#include "game/menu/memory_list.guest.h"
#include "game/menu/menu_lists.guest.h"
#include "game/menu/menu_modes.guest.h"
#include "game/menu/name_input.guest.h"
#include "game/menu/shop_draw.guest.h"
#include "game/menu/shop_screen.guest.h"
#include "game/menu/status_screen.guest.h"
#include "game/menu/suspend_screen.guest.h"
#include "game/menu/widget_sets.guest.h"
#include "game/menu/world_map.guest.h"
#include "game/ui/menu_item.h"
#include "host/save_checks.h"
#include "host/save_file.h"
#include "runtime/enh_hook_game.h"
#include "runtime/java_methods.h"
#include "runtime/java_state.h"
#include "support/engine_fuzz.h"
#include "support/game_fuzz.h"
#include "tests/support/stand_in_rasteriser.h"

namespace {

constexpr size_t kMembers = 4, kMemberBytes = 24, kBag = 16, kWares = 16;
constexpr size_t kHeader = 2 + 8 + kMembers * kMemberBytes + kBag * 3 + 4 + kWares * 2 + 12 + 12 + 10;
constexpr size_t kOpBytes = 4, kMaxOps = 48;
constexpr uint64_t kListRowAddWord = 0x45ca80, kListRowAdd = 0x465138, kActivePartyWord = 0x45ca60;
// The modes whose set-ups are built (the others call screens not built yet).
constexpr int32_t kBuiltModes[] = {kMenuMain,      kMenuItem,      kMenuMagic,   kMenuEquip, kMenuStatus,
                                   kMenuFormation, kMenuConfig,    kMenuSuspend, kMenuHelp,  kMenuHelpReturn,
                                   kMenuNoScreen,  kMenuNameInput, 17,           -1};
constexpr int32_t kBuiltReturns[] = {kMenuItem, kMenuStatus, kMenuConfig, kMenuSuspend, kMenuHelp, kMenuNoScreen};

using Reader = FuzzBytes;

uint64_t w(int32_t v) { return static_cast<uint32_t>(v); }

constexpr uint32_t kKeys[8] = {0, 0x100020, 0x400000, 0x20004, 0x80100, 0x10010, 0x40040, 0xffffffff};
// Widget ids of the main menu's and the formation's touches.
constexpr int32_t kTouchIds[] = {0, 51, 56, 60, 390, 391, 20000, 20003, 20007, 20013, 20015, 61};
constexpr int32_t kBehind[] = {kMenuMain, kMenuFormation, kMenuSuspend};

// ---- The equipment and status screens ----
// Released widgets of the two screens, the library's tables they and the
// equipment rules read, and item records of every slot rule.
constexpr int32_t kMemberScreenIds[] = {0,     390,   394,   168,   169, 10000, 10001, 10004,
                                        20000, 20001, 20004, 20039, 400, 392,   19999, 30000};
constexpr std::array<uint8_t, 23> kKindRules = {71, 71, 71, 71,  71,  71,  71,  71,  71,  71,  71, 71,
                                                71, 71, 0,  148, 109, 112, 112, 112, 170, 170, 170};
constexpr std::array<uint16_t, 12> kEquipSteps = {0, 18, 98, 549, 549, 549, 549, 549, 549, 549, 4, 84};
constexpr std::array<uint8_t, 11> kEquipViews = {0, 60, 254, 254, 254, 254, 254, 254, 254, 0, 60};
constexpr int16_t kFuzzItems[] = {0, 1, 2, 3, 16, 17, 18, 21, 25, 639, 640, -1, 9999};
void member_screen_tables() {
  static std::array<int32_t, 15> flags = {0, 1, 4, 2, 3, 5, 0, 1, 4, 0, 1, 4, 0, 1, 4};
  static std::array<int32_t, 15> help = {300, 301, 302, 303, 304, 305, 306, 307, 308, 309, 310, 311, 312, 313, 9999};
  static std::array<uint8_t, 25> icons = {0,  40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51,
                                          52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 199};
  static std::array<int32_t, 2> hands = {0, 1};
  std::memcpy(guest_image.base + 0x319ee7, kKindRules.data(), kKindRules.size());
  std::memcpy(guest_image.base + 0x319e16, kEquipSteps.data(), sizeof kEquipSteps);
  std::memcpy(guest_image.base + 0x319eb1, kEquipViews.data(), kEquipViews.size());
  const uint64_t words[4] = {guest_addr(flags.data()), guest_addr(help.data()), guest_addr(icons.data()),
                             guest_addr(hands.data())};
  std::memcpy(guest_image.base + 0x45cbb8, &words[0], 8);
  std::memcpy(guest_image.base + 0x45cbc0, &words[1], 8);
  std::memcpy(guest_image.base + 0x45cb60, &words[2], 8);
  std::memcpy(guest_image.base + 0x45cbb0, &words[3], 8);
}
// The job and ability screens' data: 24 jobs (masks, sort keys, level
// flags, slots, commands and rewards of every kind with ids inside and
// outside the tables) and 16 passive abilities of one to three slots, some
// changing the equipment rules.
constexpr int32_t kJobStates[] = {0, 1, 2, 10, 3, -1};
constexpr int32_t kAbilityStates[] = {0, 1, 20, 21, 22, 23, 5, -1};
constexpr int32_t kJobScreenIds[] = {0,     69,    70,    390,   392,   393,   394,   10000,
                                     10002, 10005, 10011, 20000, 20001, 20003, 20012, 20030};
constexpr uint32_t kJobKeys[8] = {0, 0x100020, 0x400000, 0x200000, 0x20004, 0x80100, 0x10010, 0x40040};
void job_screen_tables(GameClass* game) {
  static const char kName[] = "Job", kHelp[] = "";
  static std::array<JOB_DATA, 24> jobs = [] {
    std::array<JOB_DATA, 24> t{};
    for (size_t j = 0; j < t.size(); ++j) {
      t[j].name = guest_addr(kName);
      t[j].help = guest_addr(kHelp);
      t[j].member_mask = static_cast<uint8_t>(1u << (j % 3));
      t[j].param1 = static_cast<uint8_t>((j * 7) % 5);
      t[j].flags = j % 4 == 1 ? 0 : 1;
      t[j].slots = static_cast<uint8_t>(j % 7);
      t[j].innate_ability[0] = static_cast<uint8_t>(j % 3);
      for (int l = 0; l < 20; ++l) {
        t[j].ap_table[l] = static_cast<int16_t>(l * 10 - 5);
        t[j].reward_kind[l] = static_cast<uint8_t>((j + l) % 5);
        t[j].reward_value[l] = static_cast<int16_t>(l % 4 == 3 ? 30000 - l : l);
      }
    }
    return t;
  }();
  static std::array<PASSIVEABILITY_DATA, 16> abilities = [] {
    std::array<PASSIVEABILITY_DATA, 16> t{};
    for (size_t a = 0; a < t.size(); ++a) {
      t[a].name = guest_addr(kName);
      t[a].help = guest_addr(kHelp);
      t[a].slot_size = static_cast<uint8_t>(a % 3 + (a == 7 ? 9 : 0));
      t[a].rule = static_cast<int16_t>(a % 5 == 0 ? 1 : 0);
      t[a].attr = static_cast<uint8_t>(a % 4 == 2 ? 2 : 0);
      t[a].menu_kind = static_cast<uint8_t>(a & 1);
    }
    return t;
  }();
  game->job_table = guest_addr(jobs.data());
  game->job_count = 16;
  game->job_bits = 0xffffffu;
  game->passive_ability_data = guest_addr(abilities.data());
  game->passive_ability_count = static_cast<int32_t>(abilities.size());
  for (size_t k = 0; k < kMembers; ++k) game->members[k].learn_ability[0] = 0xf8;
}
// An operation of the job (sub bit 0 set) or the ability screen: by mode %
// 4 a set-up (the ability screen's with the job change or without), a
// member's job data or the table's count, a step, the drawing.
void job_screen_op(FuzzEngine* engine, GameClass* game, MenuClass* m, uint64_t menu, KelGraphics3D* g, uint8_t mode,
                   uint8_t sub, uint8_t flags) {
  const bool jobs = (sub & 1) != 0;
  const int32_t state =
      jobs ? kJobStates[(sub >> 4) % std::size(kJobStates)] : kAbilityStates[(sub >> 4) % std::size(kAbilityStates)];
  switch (mode % 4) {
    case 0:
      m->current_member = (sub >> 1) % 8;
      m->next_sub_state = (flags & 1) != 0 ? 2 : -1;
      m->job_cursor = static_cast<int32_t>((flags >> 1) % 24) - 2;
      m->mode = m->next_mode = jobs ? kMenuJob : kMenuAbility;
      engine->call(MenuClass_InitMenuMode, {menu, w(m->mode), 0, 0});
      break;
    case 1: {
      MEMBER_STATUS& who = game->members[(sub >> 1) % kMembers];
      switch ((mode >> 2) % 6) {
        case 0:
          who.job_mask = flags;
          break;
        case 1:
          who.job = static_cast<uint8_t>(flags % 26);
          break;
        case 2:
          who.job_level[(sub >> 3) % 20] = static_cast<int8_t>(flags);
          break;
        case 3:
          who.job_level_max[(sub >> 3) % 20] = static_cast<int8_t>(flags);
          break;
        case 4:
          who.jp = static_cast<int8_t>(flags);
          break;
        default:
          game->job_count = flags % 25;
          break;
      }
      break;
    }
    case 2:
      game->key_trigger = kJobKeys[flags % 8];
      game->key_repeat = kJobKeys[(flags >> 3) % 8];
      m->release_id = kJobScreenIds[(mode >> 2) % std::size(kJobScreenIds)];
      game->dialog_result = 100 + static_cast<int32_t>((sub >> 1) % 5);
      game->dialog_open = 0;
      game->menu_result_flags = (flags >> 6) & 3;
      m->mode = m->next_mode = jobs ? kMenuJob : kMenuAbility;
      m->sub_state = state;
      engine->call(jobs ? MenuClass_JobFunc : MenuClass_AbilityFunc, {menu});
      game->key_trigger = game->key_repeat = 0;
      m->release_id = 0;
      break;
    default:
      m->sub_state = state;
      m->sub_cursor = static_cast<int32_t>(flags % 12) - 1;
      m->job_cursor = static_cast<int32_t>((flags >> 4) % 16) - 1;
      m->scroll_pos = static_cast<int32_t>(static_cast<int8_t>(mode)) * 3;
      m->mode_count = flags;
      engine->call(jobs ? MenuClass_DrawJob : MenuClass_DrawAbility, {menu, guest_addr(g)});
      break;
  }
}
// Every item record named (the screens list any id the bag holds); items
// 1-24 equipment: item k of kind k (25 for k 24), every third two-handed,
// every fourth two-handed by rule, with stat values.
void member_screen_items(GameClass* game) {
  static const char kName[] = "Item", kHelp[] = "";
  for (ITEM_DATA& it : game->items) {
    it.name = guest_addr(kName);
    it.help = guest_addr(kHelp);
  }
  for (int k = 1; k < 25; ++k) {
    ITEM_DATA& it = game->items[k];
    it.kind = static_cast<uint8_t>(k == 24 ? 25 : k);
    it.equip_flags = static_cast<uint16_t>((k % 3 == 0 ? 1 : 0) | (k % 4 == 0 ? 2 : 0) | (k % 5 == 0 ? 4 : 0));
    it.power[0] = static_cast<uint16_t>(k * 7 % 50);
    it.power[1] = static_cast<uint16_t>(k * 3 % 20);
  }
}
// One step of the equipment (mode bit 0 clear) or the status screen, then
// its drawing.
void member_screen_op(FuzzEngine* engine, GameClass* game, MenuClass* m, uint64_t menu, KelGraphics3D* g, uint8_t mode,
                      uint8_t sub, uint8_t flags) {
  game->key_trigger = kKeys[flags % 8] | ((flags & 0x40) != 0 ? 0x200000u : 0u);
  game->key_repeat = kKeys[(flags >> 3) % 8] | ((flags & 0x80) != 0 ? 0x208u : 0u);
  m->release_id = kMemberScreenIds[(mode >> 1) % std::size(kMemberScreenIds)];
  m->current_member = (mode >> 5) % 8;
  m->slide_state = (sub & 0x80) != 0 ? 4 : 0;
  m->slide_dir = (sub & 0x40) != 0 ? 1 : -1;
  m->slide_offset = static_cast<int8_t>(flags) * 3;
  if ((sub & 0x20) != 0) game->menu_result_flags ^= 2;
  if ((mode & 0x10) != 0) engine->call(GameClass_CloseDialog, {guest_addr(game)});
  MEMBER_STATUS& member = game->members[(mode >> 5) % 4];
  member.equip[sub % 5] = kFuzzItems[(flags >> 2) % std::size(kFuzzItems)];
  member.equip_lock = (sub & 0x10) != 0 ? 1u << (flags % 5) : 0;
  if ((mode & 1) == 0) {
    m->mode = kMenuEquip;
    m->sub_state = static_cast<int32_t>(sub % 14) - 1;
    m->equip_sort_mode = static_cast<int32_t>(flags % 5) - 1;
    m->equip_slot = static_cast<int32_t>(sub % 6);
    engine->call(MenuClass_EquipFunc, {menu});
    engine->call(MenuClass_DrawEquip, {menu, guest_addr(g)});
  } else {
    m->mode = kMenuStatus;
    m->sub_state = sub % 2;
    m->status_page = (sub >> 1) % 2;
    engine->call(MenuClass_StatusFunc, {menu});
    const uint64_t data = engine->call(GameClass_GetPartyMemberData, {guest_addr(game), w(m->current_member)});
    engine->call(MenuClass_DrawStatus, {menu, guest_addr(g), data, w(m->current_member)});
    engine->call(MenuClass_DrawLR, {menu, 208, 0});
  }
  game->key_trigger = game->key_repeat = 0;
}

// ---- The shop ----

// Widget ids of the shop's touches.
constexpr int32_t kShopTouchIds[] = {0,     390,   395,   396,   403,   404,   405,  10000,
                                     10001, 20000, 20001, 20005, 20007, 20011, 20063};

// A ware's item record fuzzed, then the shop's set-up or a step of a state
// (-1..14) with fuzzed keys, touches and the detail window; then drawn.
void shop_op(FuzzEngine* engine, GameClass* game, uint64_t menu, uint64_t g, uint8_t mode, uint8_t sub, uint8_t flags) {
  MenuClass* m = &game->menu;
  const uint32_t id = static_cast<uint32_t>(game->shop_goods[sub % kWares]);
  if (id < 640) {
    ITEM_DATA& item = game->items[id];
    item.kind = static_cast<uint8_t>(flags % 26);
    item.price = static_cast<uint32_t>(static_cast<int8_t>(sub)) * 1000003u;
    item.equip_flags = static_cast<uint16_t>(mode & 0x19);
  }
  m->mode = kMenuShop;
  if ((mode & 0x40) != 0) {
    engine->call(MenuClass_InitMenuMode, {menu, w(kMenuShop), 0, 0});
  } else {
    m->sub_state = static_cast<int32_t>(mode & 0x0f) - 1;
    game->key_trigger = kKeys[flags % 8];
    game->key_repeat = kKeys[(flags >> 3) % 8];
    m->release_id = kShopTouchIds[sub % std::size(kShopTouchIds)];
    m->hold_id = kShopTouchIds[(sub >> 4) % std::size(kShopTouchIds)];
    m->wait_tap = (mode >> 4) & 1;
    m->shop_wait = (mode & 0x20) != 0 ? -1 : 0;
    engine->call(MenuClass_ShopFunc, {menu});
    game->key_trigger = game->key_repeat = 0;
  }
  m->mode_count = flags;
  engine->call(MenuClass_DrawShop, {menu, g});
  engine->call(GameClass_CloseDialog, {game_address()});
}
// Item and magic use: the first byte of such an operation.
constexpr uint8_t kUseFirst = 210, kUseLast = 219;
// Released ids of the magic screen's steps.
constexpr int32_t kMagicIds[] = {0, 390, 402, 20000, 20001, 20002, 20003, 20005, 20007, 20011};
constexpr int32_t kUseItem = 600;  // the item record the use operations rewrite

// Glyphs of a fixed advance from the stand-in rasteriser.
int stand_in_draw(const char*, int64_t length, float size, int limit, uint32_t* out, int64_t out_count) {
  return stand_in_font_cell(length > 0 ? 8u : 0u, size, limit, out, out_count, [](int64_t) { return 0xff000000u; });
}
const JavaFontRasteriser kStandIn{stand_in_font_height, stand_in_draw};

// ---- The item screen ----

constexpr uint8_t kItemScreenFirst = 220, kItemScreenLast = 223;
constexpr int32_t kItemStates[] = {0, 0, 1, 2, 3, 4, 5, 6, 6, 10, 12, 13, 7, -1};
constexpr int32_t kItemIds[] = {0,     147,   148,   149,   390,   368,   402,   20000,
                                20001, 20003, 20005, 20007, 20013, 20639, 20700, 19999};
constexpr int32_t kBagIds[] = {0, 1, 2, 16, 600, 600, 639, 640, 700, -1, 0x7fffffff};
constexpr int32_t kItemCursors[] = {0, 1, 3, 5, 15, 638, 639, 640, -1, 100000};

// The item screen: the bag's slots and the record of item 600 fuzzed, then
// by `what` a step, the drawing, the list length with one row, or the
// memory screen's members.
void item_screen_op(FuzzEngine* engine, GameClass* game, uint64_t menu, KelGraphics3D* g, uint8_t what, uint8_t mode,
                    uint8_t sub, uint8_t flags, const std::array<uint8_t, 4>& d) {
  MenuClass* m = &game->menu;
  for (int k = 0; k < 4; ++k) {
    const int32_t slot = (d[static_cast<size_t>(k)] * 5 + k * 161) % 640;
    const int32_t id = kBagIds[(d[static_cast<size_t>(k)] >> 4) % std::size(kBagIds)];
    game->item_list[0][slot] = id;
    if (id >= 0 && id < 640) game->item_count[0][id] = static_cast<int8_t>(d[static_cast<size_t>((k + 1) % 4)]) % 6;
  }
  ITEM_DATA& it = game->items[kUseItem];
  it.kind = static_cast<uint8_t>(d[0] % 26);
  it.param1 = static_cast<uint8_t>(d[1] % 19);
  it.param2 = static_cast<uint16_t>(d[2] & 3);
  it.param3 = static_cast<uint16_t>(d[3] & 1);
  it.use_flags = static_cast<uint16_t>(flags & 0x3b);
  it.equip_flags = static_cast<uint16_t>(d[2] & 8);
  it.power[0] = static_cast<uint16_t>(static_cast<int8_t>(d[3]) % 7);
  game->field.item_block = (flags >> 2) & 1;
  m->mode = kMenuItem;
  m->next_mode = (mode & 0x40) != 0 ? kMenuMain : kMenuItem;
  m->sub_state = kItemStates[sub % std::size(kItemStates)];
  m->item_cursor = kItemCursors[(sub >> 4) % std::size(kItemCursors)];
  m->item_drag_from = kItemCursors[(d[1] >> 4) % std::size(kItemCursors)];
  m->item_tab = static_cast<int32_t>(mode % 4) - (mode >= 0xf0 ? 4 : 0);
  m->item_target_all = (mode >> 2) & 1;
  m->item_wait = static_cast<int32_t>((mode >> 3) % 4) - 1;
  m->item_list_length = (d[2] & 0x80) != 0 ? static_cast<int32_t>(static_cast<int8_t>(d[3])) * 9 : m->item_list_length;
  m->item_sort_shown = static_cast<int32_t>(d[0] % 5) - 1;
  m->mode_count = d[1];
  m->memory_phase = (sub >> 3) & 1;
  m->memory_items_used = static_cast<int32_t>(d[2] % 5) - 1;
  m->memory_picture_count = static_cast<int32_t>(d[0] % 7) - 1;
  for (int k = 0; k < 5; ++k) {
    m->memory_delta[k] = static_cast<int32_t>((d[static_cast<size_t>(k % 4)] >> k) % 9) - 1;
    game->memory[k] = 250 + static_cast<int32_t>(d[static_cast<size_t>(k % 4)] % 12) - 6;
  }
  m->scroll_pos = static_cast<int32_t>(static_cast<int8_t>(d[0])) * 11;
  m->target_slot = static_cast<int32_t>(d[3] % 10) - 1;
  switch (what - kItemScreenFirst) {
    case 0: {  // a step
      game->key_trigger = kKeys[flags % 8];
      game->key_repeat = kKeys[(flags >> 3) % 8];
      m->release_id = kItemIds[mode % std::size(kItemIds)];
      m->hold_id = kItemIds[(mode >> 4) % std::size(kItemIds)];
      m->touch_id = kItemIds[d[0] % std::size(kItemIds)];
      m->hover_id = kItemIds[d[1] % std::size(kItemIds)];
      m->hold_count = (flags & 0x40) != 0 ? 30 : 29;
      m->touching = (flags >> 7) & 1;
      game->dialog_result = 100 + static_cast<int32_t>(d[3] % 4);
      engine->call(MenuClass_ItemFunc, {menu});
      game->key_trigger = game->key_repeat = 0;
      m->release_id = m->hold_id = m->touch_id = m->hover_id = 0;
      break;
    }
    case 1:  // the drawing
      engine->call(MenuClass_DrawItem, {menu, guest_addr(g)});
      break;
    case 2: {  // the list length and one row
      engine->call(MenuClass_CalcItemListSelectCount, {menu});
      const uint64_t item = (flags & 1) != 0 ? 0 : guest_addr(&it);
      engine->call(MenuClass_DrawMenuItem,
                   {menu, item, w(static_cast<int8_t>(d[3]) * 1000), w(d[0]), w(d[1]), w(static_cast<int8_t>(d[2]))});
      engine->call(MenuClass_DrawItemName, {menu, item, w(d[1]), w(d[0])});
      engine->call(MenuClass_GetItemParam, {menu, w(kBagIds[d[2] % std::size(kBagIds)])});
      engine->call(MenuClass_IsEquipItem, {menu, item});
      break;
    }
    default:  // the memory screen: its start, a step, the commit
      engine->call(MenuClass_CreateMemoryList, {menu});
      m->sub_state = 6;
      m->memory_phase = (flags >> 5) & 1;
      m->memory_items_used = static_cast<int32_t>(d[2] % 4);
      m->hold_id = 20000 + static_cast<int32_t>(d[1] % 12) - 1;
      game->key_trigger = kKeys[flags % 8];
      game->dialog_result = 100 + static_cast<int32_t>(d[3] % 4);
      engine->call(MenuClass_ItemFunc, {menu});
      engine->call(MenuClass_DrawItem, {menu, guest_addr(g)});
      if ((flags & 0x80) != 0) engine->call(MenuClass_UpdateMemoryParam, {menu});
      m->sub_state = 6;
      m->memory_phase = 0;
      game->key_trigger = kKeys[2];  // cancel: the pictures go
      m->hold_id = 0;
      engine->call(MenuClass_ItemFunc, {menu});
      game->key_trigger = 0;
      break;
  }
  engine->call(GameClass_CloseDialog, {game_address()});
}

// ---- The name input ----

constexpr uint8_t kNameInputOps = 200;
constexpr uint64_t kTextInputControl = 0x465280;
constexpr int32_t kNameTaps[] = {0, 354, 355, 390, 20000};

// The Java side's text box stays open until an operation answers it.
void keep_box_open(const char*, int) {}

// A text of n bytes taken from the input after the operation (fewer at its
// end), terminated.
struct FuzzText {
  std::array<char, 80> bytes{};
  FuzzText(Reader& r, const uint8_t* end, size_t n) {
    n = std::min({n, static_cast<size_t>(end - r.p), bytes.size() - 1});
    std::memcpy(bytes.data(), r.p, n);
    r.p += n;
  }
  uint64_t addr() { return guest_addr(bytes.data()); }
};

void name_input_op(FuzzEngine* engine, GameClass* game, KelGraphics3D* g, Reader& r, const uint8_t* end, uint8_t what,
                   uint8_t mode, uint8_t sub, uint8_t flags) {
  const uint64_t menu = guest_addr(&game->menu);
  MenuClass* m = &game->menu;
  static KelView view{};
  switch ((what - kNameInputOps) % 4) {
    case 0: {  // the set-up with fuzzed texts, scribbled over after the call
      FuzzText text(r, end, mode % 64), reset(r, end, sub % 64), caption(r, end, flags % 16);
      engine->call(MenuClass_Set_NameInputData,
                   {menu, text.addr(), (flags & 0x10) != 0 ? 0 : reset.addr(), w(static_cast<int8_t>(sub) / 4), 0,
                    (flags & 0x20) != 0 ? 0 : caption.addr()});
      for (FuzzText* t : {&text, &reset, &caption}) t->bytes.fill('\xAA');
      break;
    }
    case 1: {  // a step: a tap, the touch released or not, the box answered
      m->mode = kMenuNameInput;
      // While an entry runs the screen stays in sub-state 1, as the game keeps it.
      const int32_t subs[4] = {0, 1, 0, -1};
      m->sub_state = guest_read<uint64_t>(guest_image_addr(kTextInputControl)) != 0 ? 1 : subs[sub % 4];
      m->release_id = kNameTaps[mode % std::size(kNameTaps)];
      std::memset(static_cast<void*>(&view), 0, sizeof view);
      view.touch_panel.release[0] = (flags & 1) != 0;
      graphics_state().view = guest_addr(&view);
      if ((flags & 2) != 0 && java_text_box_open()) {
        FuzzText answer(r, end, 2u * ((flags >> 2) & 0x1F));
        java_text_box_result((flags & 0x80) != 0 ? nullptr : answer.bytes.data());
      }
      engine->call(MenuClass_NameInputFunc, {menu});
      graphics_state().view = 0;
      break;
    }
    case 2:  // the drawing
      engine->call(MenuClass_DrawNameInput, {menu, guest_addr(g)});
      break;
    default:  // DrawAnmCtrl at any index
      engine->call(MenuClass_DrawAnmCtrl,
                   {menu, w(static_cast<int32_t>(mode % 32) - 4), w(static_cast<int8_t>(sub) * 9), w(flags)});
      break;
  }
}

// The text entry an input left open goes, as its dialog's end would.
void end_name_input(FuzzEngine* engine) {
  const uint64_t slot = guest_image_addr(kTextInputControl), control = guest_read<uint64_t>(slot);
  if (control == 0) return;
  engine->call(KelTextInputControl_Finalize, {control});
  engine->call(operator_delete, {control});
  guest_write<uint64_t>(slot, 0);
  java_text_box_result(nullptr);
}

// Operations 250-255, the member screens' machinery on the status mode's
// widget set: touch 0 of a view of its own gets an event (down, move, up or
// none at a point of the operation's bytes), then a member step (the
// confirm, cancel, member keys and the back button fuzzed), a slide step
// alone, the icon strip and the arrows drawn, or the ability windows of a
// fuzzed member and one ability's row text.
void member_machinery(FuzzEngine* e, GameClass* game, uint64_t menu, KelGraphics3D* g, uint8_t what, uint8_t mode,
                      uint8_t sub, uint8_t flags) {
  static KelView* view = [e] {
    auto* v = new KelView{};
    e->call(KelTouchPanel_Initialize, {guest_addr(&v->touch_panel)});
    return v;
  }();
  graphics_state().view = guest_addr(view);
  const uint64_t panel = guest_addr(&view->touch_panel);
  const uint32_t action = flags & 3;
  if (action < 3) {
    guest_set_float(e->ctx, 0, static_cast<float>(mode) * 2.6f - 20.0f);
    guest_set_float(e->ctx, 1, static_cast<float>(sub) * 1.6f - 10.0f);
    e->call(KelTouchPanel_SetData, {panel, action, 0});
  }
  e->call(KelTouchPanel_Update, {panel});
  MenuClass* m = &game->menu;
  m->mode = kMenuStatus;
  m->current_member = (flags >> 2) % 8;
  const uint64_t gc = guest_addr(game);
  switch (what - 250) {
    case 0:
    case 1:
      game->key_trigger = kKeys[(flags >> 5) % 8];
      game->key_repeat = (sub & 1) != 0 ? 0x82u : (sub & 2) != 0 ? 0x208u : 0u;
      m->release_id = (sub & 4) != 0 ? 390 : 0;
      e->call(MenuClass_SelectMember, {menu, what - 250u, w(static_cast<int32_t>(mode % 3) * 100 + 8)});
      game->key_trigger = game->key_repeat = 0;
      break;
    case 2:
      if ((sub & 0x80) != 0) m->slide_state = static_cast<int32_t>(sub % 9) - 1;
      e->call(MenuClass_MoveSlide, {menu});
      break;
    case 3:
      m->mode_count = sub;
      e->call(MenuClass_DrawPlayerIconList, {menu, guest_addr(g)});
      e->call(MenuClass_DrawLR, {menu, w(mode), flags & 1u});
      break;
    default: {
      const uint64_t member = guest_addr(&game->members[mode % 4]);
      e->ctx->sp -= 16;  // compact, the ninth argument
      guest_write<uint64_t>(e->ctx->sp, (flags >> 2) & 1u);
      e->call(MenuClass_DrawAbilityWindow, {menu, guest_addr(g), member, w(static_cast<int8_t>(sub)), w(mode),
                                            w(sub % 16 - 1), flags & 1u, (flags >> 1) & 1u});
      e->ctx->sp += 16;
      const uint64_t record = e->call(GameClass_GetPassiveAbilityData, {gc, w(static_cast<int32_t>(sub) - 8)});
      e->call(MenuClass_DrawAbilityData, {menu, guest_addr(g), record, w(mode), w(sub), 0xffffffffu, flags});
      break;
    }
  }
  graphics_state().view = 0;
}

// ---- The world map ----

constexpr int kMapEvents = 16, kMapEventBytes = 12, kMapSteps = 12, kMapStepBytes = 6;
constexpr size_t kWorldMapBytes = 1 + kMapEvents * kMapEventBytes + 2 + 4 + 24 + 5 + 2 + kMapSteps * kMapStepBytes;
// Header bytes of a fuzzed event's 12.
constexpr int kMapEventFields[kMapEventBytes] = {7, 2, 3, 4, 5, 12, 47, 48, 49, 50, 51, 46};

float raw_float(Reader& r) {
  uint32_t u = 0;
  for (int k = 0; k < 4; ++k) u |= static_cast<uint32_t>(r.u8()) << (8 * k);
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}

// Mode 16 on the fuzzed map: its set-up, steps with touches on the view's
// panel and keys, each drawn.
void world_map(FuzzEngine* engine, GameClass* game, uint64_t menu, KelGraphics3D* g, uint8_t* system, Reader& r) {
  static std::array<KelTexture, 33> textures{};
  static KelView view{};
  textures = {};
  view = {};
  std::vector<mapdata::Event> events(static_cast<size_t>(r.u8() % (kMapEvents + 1)));
  for (int k = 0; k < kMapEvents; ++k)
    for (int f : kMapEventFields) {
      const uint8_t b = r.u8();
      if (static_cast<size_t>(k) < events.size()) events[static_cast<size_t>(k)].header[static_cast<size_t>(f)] = b;
    }
  const auto call = [engine](GuestFn fn, const std::vector<uint64_t>& x) {
    for (size_t n = 0; n < x.size(); ++n) engine->ctx->x[n] = x[n];
    fn(engine->ctx, 0);
    return engine->ctx->x[0];
  };
  const uint64_t field = guest_addr(&game->field);
  field_test::load_field_events(call, field, events, {});
  static std::array<const char*, 4> names = {"P0", "P1", "P2", "P3"};
  const uint64_t texts = engine->call(MALLOC_, {8 * names.size()});
  for (size_t k = 0; k < names.size(); ++k) guest_write<uint64_t>(texts + 8 * k, guest_addr(names[k]));
  game->field.message_texts = texts;
  game->field.map_width = r.s8();
  game->field.map_height = r.s8();
  const int32_t iw = r.s16(), ih = r.s16();
  vector2 zoom{raw_float(r), raw_float(r)}, pos{raw_float(r), raw_float(r)}, target{raw_float(r), raw_float(r)};
  for (int k = 294; k <= 298; ++k) system[k] = r.u8();
  game->frame_counter = r.s16();
  for (FieldChara& c : game->field.charas) c.event_id = -1;
  game->field.charas[0].event_id = 0;
  game->field.charas[1] = game->field.charas[0];
  game->field.charas[1].event_id = system[295] + 1;
  game->field.charas[1].flags = 0xC00;
  game->field.player_chara = guest_addr(&game->field.charas[0]);
  game->texture_manager.textures = guest_addr(textures.data());
  game->texture_manager.texture_count = static_cast<int32_t>(textures.size());
  graphics_state().view = guest_addr(&view);
  const uint64_t panel = guest_addr(&view.touch_panel);
  engine->call(KelTouchPanel_Initialize, {panel});

  MenuClass* m = &game->menu;
  m->mode = m->next_mode = kMenuWorldMap;
  engine->call(MenuClass_InitMenuMode, {menu, w(kMenuWorldMap), 0, 0});
  if (iw == 0) game->texture_manager.texture_count = 11;
  textures[11].image_width = iw;
  textures[11].image_height = ih;
  m->world_map_zoom = zoom;
  m->world_map_pos = pos;
  m->world_map_target = target;
  for (int k = 0; k < kMapSteps; ++k) {
    const uint8_t action = r.u8();
    const float x = static_cast<float>(r.s16()) * 0.25f, y = static_cast<float>(r.s16()) * 0.25f;
    game->key_trigger = kKeys[r.u8() % 8];
    if (action % 8 != 0) {
      engine->ctx->x[0] = panel;
      engine->ctx->x[1] = static_cast<uint32_t>((action % 8 - 1) % 3);
      engine->ctx->x[2] = static_cast<uint32_t>((action % 8 - 1) / 3 % 2);
      guest_set_float(engine->ctx, 0, x);
      guest_set_float(engine->ctx, 1, y);
      KelTouchPanel_SetData(engine->ctx, 0);
    }
    engine->call(KelTouchPanel_Update, {panel});
    engine->call(MenuClass_ExecWorldMap, {menu});
    engine->call(MenuClass_DrawWorldMap, {menu, guest_addr(g)});
  }
  game->key_trigger = 0;
  engine->call(MenuClass_MenuEnd, {menu});
  graphics_state().view = 0;
  game->texture_manager = {};
  for (int k = 294; k <= 298; ++k) system[k] = 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FuzzEngine* engine = [] {
    FuzzEngine* e = fuzz_engine_on_colour_image();
    // The suspend screen's save: the save folder and the save layer's checks
    // around the game's loads, as the program has them.
    e->call(SetSaveDirectory);
    static const EnhHookGameSeams seams = {nullptr, nullptr, nullptr, nullptr, save_read_check, save_check_slots};
    enh_hook_game_seams_set(&seams);
    const std::vector<uint8_t> blank(kSaveSize, 0);
    e->write(e->folder + "/save.bin", blank.data(), blank.size());
    member_screen_tables();
    return e;
  }();
  static GameFuzz* fuzz = new GameFuzz(engine);
  // The drawing object with a font made once (its arrays are not on the
  // memory lists, which go after every input).
  static KelGraphics3D* g = [] {
    auto* graphics = new KelGraphics3D();
    engine->call(KelGraphics3D_ctor, {guest_addr(graphics)});
    engine->call(KelGraphics3D_SetViewPort, {guest_addr(graphics), 0, 0, 640, 384});
    java_font_rasteriser_set(&kStandIn);
    const uint64_t font = engine->call(operator_new, {sizeof(KelFont)});
    engine->call(KelFont_ctor, {font});
    guest_ptr<KelFont>(font)->display_scale = 1.0f;
    engine->call(KelFont_Create, {font, 24});
    engine->call(KelFont_SetSize, {font, 16, 0});
    graphics->font = font;
    return graphics;
  }();
  // The interface image set the drawing reads: blank cells over two
  // textures without images.
  static std::vector<int16_t> cells(10 * 200, 0);
  static std::array<KelTexture, 2> textures{};
  static std::array<uint64_t, 2> texture_list = {guest_addr(&textures[0]), guest_addr(&textures[1])};
  static KelAnmData* ui_data = [] {
    auto* d = new KelAnmData{};
    d->part_table = guest_addr(cells.data());
    d->part_count = 200;
    d->texture_count = 2;
    return d;
  }();
  static KelAnmCtrl* ui_ctrl = [] {
    auto* c = new KelAnmCtrl{};
    c->image_list = guest_addr(texture_list.data());
    c->image_count = 2;
    return c;
  }();
  static int32_t party_count = 0;
  static std::array<int32_t, 128> rows{};  // the table holds one count per column
  if (size < kHeader) return 0;
  Reader r{data};

  const uint64_t gc = fuzz->begin();
  GameClass* game = fuzz->game;
  game->graphics = guest_addr(g);
  game->ui_anm_data = guest_addr(ui_data);
  game->ui_anm_ctrl = guest_addr(ui_ctrl);
  // The field's system record (the save check's event id names no event).
  static std::array<uint8_t, 320> field_system{};
  game->field.system_data = guest_addr(field_system.data());
  const uint64_t windows = gc + offsetof(GameClass, window_primitive);
  engine->call(KelElementPrimitive_Init, {windows, 2, 4, 1, 48});
  const int32_t row_add = r.s8();
  std::memcpy(guest_image.base + kListRowAdd, &row_add, 4);
  const uint64_t row_word = guest_addr(guest_image.base + kListRowAdd);
  std::memcpy(guest_image.base + kListRowAddWord, &row_word, 8);
  party_count = r.s8();
  const uint64_t party_word = guest_addr(&party_count);
  std::memcpy(guest_image.base + kActivePartyWord, &party_word, 8);
  // Ids outside the 24 records are the save loader's to refuse: -1 here.
  for (int32_t& id : game->party_ids[0]) {
    id = r.s8();
    if (id < -1 || id >= 24) id = -1;
  }
  for (size_t k = 0; k < kMembers; ++k) {
    MEMBER_STATUS& m = game->members[k];
    m.innate_count = static_cast<uint16_t>(r.s16());
    m.slot_count = r.s16();
    for (int16_t& s : m.slot) s = r.s16();
    m.job_flags = r.u8();
    m.condition = r.u8();
    for (int c = 0; c < 6; ++c) m.name[c] = static_cast<char>(r.u8());
    m.id = static_cast<int8_t>(k);
  }
  engine->call(GameClass_SetUseItemBagNo, {gc, 0});
  member_screen_items(game);
  job_screen_tables(game);
  for (size_t i = 0; i < kBag; ++i) {
    const uint16_t id = static_cast<uint16_t>(r.s16());
    const int8_t n = r.s8();
    game->item_count[0][id % 640] = n;
    game->item_list[0][i] = id;
  }
  game->shop_type = r.u8();
  game->shop_count = r.s8();
  for (size_t i = 0; i < kWares; ++i) game->shop_goods[i] = static_cast<uint16_t>(r.s16());
  const int32_t name_member = r.s8();
  game->help_column_count = r.s8();
  const int32_t help_column = r.s8();
  const int32_t help_view = r.u8() % 4;
  const int32_t help_return = kBuiltReturns[r.u8() % std::size(kBuiltReturns)];
  std::array<int16_t, 4> counts{};
  for (int16_t& n : counts) n = r.s16();
  for (size_t c = 0; c < rows.size(); ++c) rows[c] = counts[c % 4];
  game->help_row_counts = guest_addr(rows.data());
  for (int32_t& v : game->config) v = r.s8();
  game->minimap_setting = static_cast<uint32_t>(static_cast<int32_t>(r.s8()));
  const int32_t page = r.s8();
  for (int32_t& v : game->memory) v = r.s8();
  std::array<int32_t, 5> deltas{};
  for (int32_t& d : deltas) d = r.s8();

  const uint64_t menu = gc + offsetof(GameClass, menu);
  engine->call(MenuClass_MenuInit, {menu, w(kMenuNoScreen), 1});
  MenuClass* m = &game->menu;
  m->name_input_member = name_member;
  m->help_column = help_column;
  m->help_mode = help_view;
  m->help_return_mode = help_return;
  for (size_t k = 0; k < 5; ++k) m->memory_delta[k] = deltas[k];
  const size_t ops = std::min(kMaxOps, (size - kHeader) / kOpBytes);
  // The magic table of the use operations: record 1 rewritten by each.
  static std::array<MGC_DATA, 4> magic{};
  magic = {};
  game->mgc_table = guest_addr(magic.data());
  game->magic_count = static_cast<int32_t>(magic.size());
  java_edit_text_opener_set(keep_box_open);
  for (size_t i = 0; i < ops && r.p + kOpBytes <= data + size; ++i) {
    const uint8_t what = r.u8(), mode = r.u8(), sub = r.u8(), flags = r.u8();
    if (what >= kNameInputOps && what < kNameInputOps + 8) {
      name_input_op(engine, game, g, r, data + size, what, mode, sub, flags);
      continue;
    }
    if (what >= kUseFirst && what <= kUseLast) {  // item and magic use
      if (++i >= ops || r.p + kOpBytes > data + size) break;
      const uint8_t a = r.u8(), b = r.u8(), c = r.u8(), d = r.u8();
      MGC_DATA& g1 = magic[1];
      g1.mp_cost = a;
      g1.value[0] = mode & 3;
      g1.value[1] = (mode >> 2) & 3;
      g1.value[2] = (mode >> 4) & 3;
      g1.value[3] = flags % 9;
      g1.value[4] = a;
      g1.value[5] = b;
      g1.value[9] = c & 7;
      g1.condition_byte = static_cast<uint8_t>((c >> 3) & 3);
      g1.condition_mask = static_cast<uint16_t>(d << 8 | (d & 0xf0) | (c >> 5));
      g1.param8 = d & 0x20;
      ITEM_DATA& it = game->items[kUseItem];
      it.kind = static_cast<uint8_t>(b % 26);
      it.param1 = static_cast<uint8_t>(a % 19);
      it.param2 = static_cast<uint16_t>(c & 3);
      it.param3 = static_cast<uint16_t>((d & 3) == 3 ? 9 : d & 3);
      it.use_flags = static_cast<uint16_t>(flags);
      it.equip_flags = static_cast<uint16_t>(mode & 8);
      it.power[0] = b;
      for (size_t k = 0; k < kMembers; ++k) {
        MEMBER_STATUS& mm = game->members[k];
        mm.max_hp = static_cast<int8_t>(a) * 131 + static_cast<int32_t>(k);
        mm.hp = static_cast<int8_t>(b) * 17;
        mm.max_mp = static_cast<int8_t>(c) * 7;
        mm.mp = static_cast<int8_t>(d);
      }
      m->target_all = sub & 1;
      m->target_slot = static_cast<int32_t>((sub >> 1) & 15) - 3;
      m->current_member = static_cast<int32_t>(flags >> 4) - 4;
      m->item_cursor = (mode & 0x40) != 0 ? static_cast<int32_t>(sub) * 37 - 600 : static_cast<int32_t>(sub & 15);
      game->item_list[0][sub & 15] = (mode & 0x80) != 0 ? kUseItem : static_cast<int32_t>(a) * 3;
      game->item_count[0][kUseItem] = 1;
      std::array<int32_t, 8> ids{};
      for (size_t k = 0; k < ids.size(); ++k) ids[k] = ((d >> (k % 8)) & 1) != 0 ? -1 : static_cast<int32_t>(k);
      const uint64_t item = guest_addr(&game->items[kUseItem]);
      switch (what - kUseFirst) {
        case 0:
          engine->call(MenuClass_UseMagic, {menu, w(static_cast<int32_t>(sub >> 5) - 2), flags & 1u});
          break;
        case 1:
          engine->call(MenuClass_ItemEffect, {menu, (c & 0x80) != 0 ? 0 : item, w(m->target_slot), w(kUseItem)});
          break;
        case 2:
          engine->call(MenuClass_IsItemSelect, {menu, w(m->item_cursor)});
          break;
        case 3:
          engine->call(MenuClass_IsItemDelete, {menu, w(m->item_cursor), flags & 1u});
          engine->call(GameClass_CloseDialog, {gc});
          break;
        case 4:
          m->mode = kMenuItem;
          engine->call(MenuClass_UseItem, {menu, 0});
          break;
        case 5:
          engine->call(MenuClass_ReadMenuImage_All, {menu, guest_addr(ids.data()), sub % 9u, flags & 1u});
          break;
        case 6:
          engine->call(MenuClass_DrawUseSelectChar, {menu, guest_addr(g), 0, 0, 0, flags & 1u});
          break;
        default: {  // the magic screen: a step or the drawing
          m->mode = kMenuMagic;
          m->sub_state = static_cast<int32_t>(sub % 5);
          m->current_member = static_cast<int32_t>(flags % 9) - (flags >= 0xf0 ? 9 : 0);
          m->magic_command = static_cast<int32_t>(c % 5) - 1;
          game->command_list_count = static_cast<int32_t>(d % 4) - (d >= 0xf8 ? 4 : 0);
          game->temp_kind = 2 + (b & 1);
          game->temp_count = static_cast<int32_t>(a % 9);
          for (int32_t k = 0; k < 8; ++k) game->temp_entries[k] = static_cast<int32_t>((a >> (k % 4)) % 6);
          game->temp_select_bits[0] = b;
          game->temp_cursor = static_cast<int32_t>(c >> 4) - 2;
          if (what - kUseFirst == 8) {
            game->key_trigger = kKeys[mode % 8];
            game->key_repeat = kKeys[(mode >> 3) % 8];
            m->release_id = kMagicIds[(sub >> 3) % std::size(kMagicIds)];
            engine->call(MenuClass_MagicFunc, {menu});
            game->key_trigger = game->key_repeat = 0;
          } else {
            engine->call(MenuClass_DrawMagic, {menu, guest_addr(g)});
            engine->call(MenuClass_DrawMagicHelp, {menu, guest_addr(g), (sub & 0x80) != 0 ? 1u : 7u, 10, 20});
          }
          break;
        }
      }
      continue;
    }
    if (what >= kItemScreenFirst && what <= kItemScreenLast) {
      if (++i >= ops || r.p + kOpBytes > data + size) break;
      const std::array<uint8_t, 4> d = {r.u8(), r.u8(), r.u8(), r.u8()};
      item_screen_op(engine, game, menu, g, what, mode, sub, flags, d);
      continue;
    }
    if (what >= 250) {
      member_machinery(engine, game, menu, g, what, mode, sub, flags);
      continue;
    }
    if (what >= 240) {
      member_screen_op(engine, game, m, menu, g, mode, sub, flags);
      continue;
    }
    if (what >= 0xe0) {
      job_screen_op(engine, game, m, menu, g, mode, sub, flags);
      continue;
    }
    if (what % 10 == 5 && (mode & 0x80) != 0) {
      shop_op(engine, game, menu, guest_addr(g), mode, sub, flags);
      continue;
    }
    switch (what % 10) {
      case 0: {  // a set-up
        const int32_t to = kBuiltModes[mode % std::size(kBuiltModes)];
        m->mode = to;
        m->current_member = sub % 8;
        m->next_sub_state = (flags & 4) != 0 ? 3 : -1;
        engine->call(MenuClass_InitMenuMode, {menu, w(to), flags & 1u, (flags >> 1) & 1u});
        break;
      }
      case 1:  // a widget set
        m->mode = static_cast<int32_t>(mode % 19) - 1;
        m->sub_state = static_cast<int32_t>(sub % 16) - 1;
        m->config_page = page;
        m->current_member = flags % 9;
        engine->call(MenuClass_ResetWidget, {menu, flags & 1u, (flags >> 1) & 1u});
        break;
      case 2:  // a container
        m->config_page = (flags & 1) != 0 ? page : sub % 3;
        m->use_on_all = flags & 2;
        engine->call(MenuClass_InitMenuItemCtrl, {menu, w(static_cast<int32_t>(mode % 5) - 1)});
        engine->call(MenuClass_InitMenuItemCtrlSelectParam, {menu, w(static_cast<int32_t>(sub % 5) - 1)});
        break;
      case 3:  // drawing: the containers and the veil
        engine->call(MenuClass_DrawMenuItemCtrl, {menu, guest_addr(g), w(static_cast<int32_t>(mode % 5) - 1)});
        m->mode = (flags & 1) != 0 ? kMenuSave : kMenuNoScreen;
        m->state = sub % 3;
        m->state_count = flags % 8;
        engine->call(MenuClass_DrawMenu, {menu, guest_addr(g)});
        break;
      case 4:  // a fade step without a screen
        m->mode = m->next_mode = kMenuNoScreen;
        m->state = (flags & 1) != 0 ? 2 : 0;
        m->state_count = sub % 8;
        engine->call(MenuClass_MenuFunc, {menu});
        break;
      case 6: {  // a step of the help or the configuration with fuzzed keys
        game->key_trigger = kKeys[flags % 8];
        game->key_repeat = kKeys[(flags >> 3) % 8];
        // Column 14's Java call needs the activity the engine does not have here.
        if (m->help_column == 14) game->key_trigger = game->key_repeat = 0;
        if ((mode & 1) != 0) {
          m->mode = kMenuHelp;
          m->help_mode_next = static_cast<int32_t>(sub % 4);
          engine->call(MenuClass_HelpFunc, {menu});
        } else {
          m->mode = kMenuConfig;
          m->sub_state = sub % 2;
          game->dialog_result = 100 + static_cast<int32_t>(sub % 5);
          engine->call(MenuClass_ConfigFunc, {menu});
        }
        game->key_trigger = game->key_repeat = 0;
        m->scroll_pos = static_cast<int8_t>(flags) * 5;
        break;
      }
      case 7:  // the help's views and the configuration drawn
        engine->call(mode % 3 == 0   ? MenuClass_DrawHelpColumn
                     : mode % 3 == 1 ? MenuClass_DrawHelpPage
                                     : MenuClass_DrawConfig,
                     {menu, guest_addr(g)});
        break;
      case 8: {  // a step of the main menu, the formation or the suspend screen
        game->key_trigger = kKeys[flags % 8];
        game->key_repeat = kKeys[(flags >> 3) % 8];
        m->press_id = kTouchIds[sub % std::size(kTouchIds)];
        m->release_id = kTouchIds[(sub >> 4) % std::size(kTouchIds)];
        MenuWidget* lists = m->party_lists != 0 ? guest_ptr<MenuWidget>(m->party_lists) : nullptr;
        if (lists != nullptr) {
          lists->result_kind = (flags >> 6) & 1;
          lists->result_value = (flags & 0x80) != 0 ? -100 : static_cast<int32_t>(mode >> 4) - 3;
          lists->result_index = static_cast<int32_t>(sub % 11) - 1;
        }
        const int32_t state = static_cast<int32_t>((mode >> 2) % 4);
        if (mode % 3 == 0) {
          m->mode = kMenuMain;
          m->sub_state = state;
          m->main_cursor = static_cast<int32_t>(sub % 13) - 1;
          engine->call(MenuClass_MenuSelectFunc, {menu});
        } else if (mode % 3 == 1) {
          m->mode = kMenuFormation;
          m->sub_state = state;
          m->first_choice = static_cast<int32_t>(sub % 10) - 1;
          m->cursor_index = static_cast<int32_t>((sub >> 3) % 9);
          engine->call(MenuClass_FormationFunc, {menu});
        } else {
          m->mode = kMenuSuspend;
          m->sub_state = state;
          game->dialog_result = 100 + static_cast<int32_t>(sub % 5);
          engine->call(MenuClass_SuspendFunc, {menu});
        }
        game->key_trigger = game->key_repeat = 0;
        if (lists != nullptr) lists->result_kind = 0;
        break;
      }
      case 9:  // the main menu drawn behind a screen
        m->sub_state = static_cast<int32_t>(sub % 3);
        m->main_cursor = static_cast<int32_t>((sub >> 2) % 12) - 1;
        m->mode_count = flags;
        game->play_time_ms = static_cast<int64_t>(static_cast<int8_t>(flags)) * (int64_t{1} << (sub % 48));
        game->money[game->item_bag] = static_cast<int8_t>(flags) * 100003;
        engine->call(MenuClass_DrawMainMenu, {menu, guest_addr(g), w(kBehind[mode % 3])});
        engine->call(MenuClass_DrawMenuItemCtrl, {menu, guest_addr(g), 0});
        break;
      default:  // the small members
        engine->call(MenuClass_GetMenuWidget, {menu, w(static_cast<int32_t>(mode % 5) - 1)});
        engine->call(MenuClass_LoadMemberModel, {menu, w(static_cast<int32_t>(sub) - 1), w(mode % 26 - 1), flags & 1u,
                                                 w(static_cast<int32_t>(flags >> 4) - 1), 1, 0});
        engine->call(MenuClass_ReleaseMemberModel, {menu, w(mode % 24)});
        break;
    }
  }
  if (ops == kMaxOps && size >= kHeader + kMaxOps * kOpBytes + kWorldMapBytes)
    world_map(engine, game, menu, g, field_system.data(), r);
  engine->call(GameClass_CloseDialog, {gc});
  end_name_input(engine);
  engine->call(MenuClass_MenuEnd, {menu});
  game->help_row_counts = 0;
  engine->call(KelElementPrimitive_Release, {windows});
  engine->end();
  return 0;
}

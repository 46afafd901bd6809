// The item screen's tests (mode 3): the item rules' fixture with the
// screen's layout entries (the list window 142 with cells 294 x 40, the
// tabs 147-149, the help line 152, the memory rows 360 and the summary's
// offsets 375), the kind icons, a set of items of every kind the screen
// treats apart, and the mode entered as the mode machine enters it. Steps
// run through the game's own frame (touches on the real panel, MoveWidget,
// MenuFunc) or the step function alone.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "game/core/data/data_tables.h"
#include "game/engine/text/font.guest.h"
#include "game/menu/item_func.guest.h"
#include "game/menu/item_list.guest.h"
#include "game/menu/item_use_fixture.h"
#include "game/menu/menu_modes.guest.h"

class ItemScreenFixture : public ItemUseTest {
 protected:
  enum Item : int32_t {
    kPotion = 1,  // heals one member (magic 1), used up
    kSword,       // equipment (kind 3)
    kEventKept,   // runs event 3 and closes the menu, kept
    kEventUsed,   // runs event 5 and closes the menu, used up
    kWholeParty,  // heals the whole party, used up
    kMemory,      // a memory item of step 5
    kKept,        // may not be discarded
    kPlain,       // kind 0, no use
    kShield,      // equipment (kind 16)
    kItems,
  };
  static constexpr uint16_t kField = 1, kUsedUp = 0x10, kEventAll = 0x20;
  static constexpr MenuLayoutRect kListRect{20, 84, 600, 244};  // cells of 294 x 40 from (22, 86)
  static constexpr int32_t kCellHeight = 40;
  static constexpr uint64_t kLayoutReadSite = 0x3e8334;  // DrawLayoutData after reading the entry (x2)

  void SetUp() override {
    ItemUseTest::SetUp();
    load_magic({gamedata::magic_fields({}), gamedata::magic_fields(heal_magic(30))});
    const auto item = [this](const char* name, gamedata::ItemUseFields f, uint8_t param = 0) {
      f.param = param;
      names_.push_back(name);
      return gamedata::item_use_fields(f);
    };
    load_items({
        {kPotion, item("Potion", {0, 0, 0, 1, kField | kUsedUp})},
        {kSword, item("Sword", {3})},
        {kEventKept, item("Bell", {0, 13, 3, 0, kField | kEventAll})},
        {kEventUsed, item("Flare", {0, 13, 5, 0, kField | kEventAll | kUsedUp})},
        {kWholeParty, item("Tent", {0, 4, 0, 1, kField | kUsedUp})},
        {kMemory, item("Seed", {0, 17, 0, 0, kField | kUsedUp}, 5)},
        {kKept, item("Key", {0, 0, 0, 0, kField, 8})},
        {kPlain, item("Stone", {0})},
        {kShield, item("Shield", {16})},
    });
    // Names and descriptions of their own (the loader leaves them to the
    // message tables).
    helps_.clear();
    for (const std::string& n : names_) helps_.push_back(n + " help");
    for (int id = 1; id < kItems; ++id) {
      gc()->items[id].name = guest_addr(names_[id - 1].c_str());
      gc()->items[id].help = guest_addr(helps_[id - 1].c_str());
    }
    guest_write<uint8_t>(gc()->field.system_data + 37, 40);  // the first item-use flag
    for (int k = 0; k < 25; ++k) kind_icons_[k] = static_cast<uint8_t>(k == 0 ? 1 : k % 9 + 1);
    image().write<uint64_t>(0x45cb60, guest_addr(kind_icons_.data()));
    image().write(0x7001e, std::array<char, 3>{'%', 'd', 0});
    use_layout(item_layout());
  }

  static std::vector<gamedata::LayoutEntry> item_layout() {
    std::vector<gamedata::LayoutEntry> entries(480);
    for (int n = 0; n < 480; ++n) entries[n] = layout_entry(n, menu_distinct_rect(n));
    entries[142] = layout_entry(142, kListRect);
    entries[147] = layout_entry(147, {20, 30, 100, 40});
    entries[148] = layout_entry(148, {130, 30, 100, 40});
    entries[149] = layout_entry(149, {240, 30, 100, 40});
    entries[152] = layout_entry(152, {20, 332, 600, 40});
    entries[360] = layout_entry(360, {380, 60, 250, 254});
    entries[375] = layout_entry(375, {6, 24, 60, 30});
    entries[390] = layout_entry(390, {560, 330, 60, 40});
    return entries;
  }

  // The bag: slot s holds ids[s] (0 empty), each id held `n` times.
  void bag(const std::vector<int32_t>& ids, int32_t n = 1) {
    for (int s = 0; s < 640; ++s) bag_slot(s) = s < static_cast<int>(ids.size()) ? ids[s] : 0;
    for (int id = 0; id < 640; ++id) gc()->item_count[0][id] = 0;
    for (const int32_t id : ids)
      if (id > 0 && id < 640) gc()->item_count[0][id] = n;
  }
  // Mode 3 entered as the mode machine enters it (whose set-up counts the
  // cells by the ids held, not by the slots: the list's own count follows,
  // as after any change of the bag).
  void enter_items() {
    menu().mode = menu().next_mode = kMenuItem;
    on_menu(MenuClass_InitMenuMode, {kMenuItem, 0, 0});
    on_menu(MenuClass_CalcItemListSelectCount);
  }
  // The step function alone with this step's keys and touch results; the
  // sound it asked for (0 none).
  int32_t item_step(uint32_t trigger = 0, uint32_t repeat = 0, int32_t release = 0) {
    return direct(MenuClass_ItemFunc, trigger, repeat, 0, release);
  }
  // The centre of list cell c while the list is not scrolled.
  static float cell_x(int c) { return 22.0f + 294.0f * static_cast<float>(c & 1) + 147.0f; }
  static float cell_y(int c) { return 86.0f + static_cast<float>(kCellHeight * (c / 2)) + 20.0f; }
  bool item_event_flag(int32_t n) { return (gc()->field.flags_f1[(40 + n) / 32] >> ((40 + n) % 32) & 1) != 0; }

  // Each layout entry drawn during `draw`, with substitution text and value
  // 0 and the colour of the moment (through the layout's read hook, the
  // enhancement hooks switched on for it).
  struct LayoutSeen {
    int32_t entry;
    std::string message;
    int32_t value;
    uint32_t colour;
  };
  std::vector<LayoutSeen> layouts_drawn(const std::function<void()>& draw) {
    std::vector<LayoutSeen> seen;
    hook_action() = [&](GuestContext* c, uint64_t site) {
      if (site != kLayoutReadSite) return;
      const uint64_t text = gc()->user_message[0];
      seen.push_back({static_cast<int32_t>(c->x[2]), text != 0 ? guest_ptr<const char>(text) : "", gc()->user_value[0],
                      g().color});
    };
    guest_hook_switch_set(kHookSwitchEnhance, true);
    drawn(draw);
    guest_hook_switch_set(kHookSwitchEnhance, false);
    hook_action() = nullptr;
    return seen;
  }
  // The drawings of one entry among them.
  static std::vector<LayoutSeen> of(const std::vector<LayoutSeen>& all, int32_t entry) {
    std::vector<LayoutSeen> out;
    for (const LayoutSeen& s : all)
      if (s.entry == entry) out.push_back(s);
    return out;
  }

  // The stand-in's Latin face, so that texts draw (the font made anew).
  void latin_face() {
    call(KelFont_dtor, {font_});
    call(KelFont_ctor, {font_});
    f().language_type = 0;
    create(1.0f, 16);
  }

  std::array<uint8_t, 25> kind_icons_{};
  std::vector<std::string> names_, helps_;
};

// The status and equipment screens' tests: the main menu's fixture with
// system messages "m0".."m499", a job that wears every kind and has job
// levels, members 0-2 in party slots 0-2, item records of every slot rule
// with names and help texts, bag 0 in use, and the library's tables the
// screens and the equipment rules read (the kind rules, the step and view
// tables, the sort flags, the help message numbers, the kind icons, the
// per-hand sort flags, the list header) in the synthetic image. The layout
// puts the equipment screen's slot column (162) and list (163) where their
// rows are apart. A recorder at GameClass::DrawLayoutData's entry notes
// every layout draw with the colour, the substitution value and text and
// the offsets it was drawn with.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "game/core/data/data_tables.h"
#include "game/core/draw/strings.guest.h"
#include "game/core/draw/windows.guest.h"
#include "game/core/state/items.guest.h"
#include "game/core/state/job_status.guest.h"
#include "game/core/top/dialog.guest.h"
#include "game/menu/main_menu_fixture.h"

struct LayoutSeen {
  int32_t id;
  uint32_t colour;
  int32_t value;        // substitution value 0
  std::string message;  // substitution text 0
  int32_t dx, dy;
};

class MemberScreenTest : public MainMenuTest {
 protected:
  static constexpr uint64_t kLayoutDraw = 0x3e82a0;
  static constexpr uint32_t kWhite = 0xffffffffu, kGrey = 0x808080ffu;
  // Items: a sword (kind 1, A1 20), a greatsword held with both hands (kind
  // 2, A1 40), a shield (16), a helm (17, slot 2), armour (18, slot 3), a
  // ring (21, slot 4), a second sword (A1 30) and a dagger (A1 10).
  enum Item : int32_t {
    kSword = 1,
    kGreatsword = 2,
    kShield = 3,
    kHelm = 4,
    kArmour = 5,
    kRing = 6,
    kSword2 = 7,
    kDagger = 8
  };

  void SetUp() override {
    MainMenuTest::SetUp();
    std::vector<std::string> texts;
    for (int n = 0; n < 500; ++n) texts.push_back("m" + std::to_string(n));
    use_messages(texts);
    std::vector<gamedata::LayoutEntry> entries(480);
    for (int n = 0; n < 480; ++n) entries[n] = layout_entry(n, menu_distinct_rect(n));
    entries[162] = layout_entry(162, {20, 60, 320, 230});
    entries[163] = layout_entry(163, {340, 60, 280, 204});  // rows of 40
    entries[164] = layout_entry(164, {20, 0, 300, 56});
    entries[170] = layout_entry(170, {30, 70, 60, 20});
    entries[171] = layout_entry(171, {30, 114, 60, 20});  // slot names 44 apart
    entries[190] = layout_entry(190, {120, 70, 150, 20});
    for (int k = 0; k < 10; ++k) {
      entries[191 + k] = layout_entry(191 + k, {40 + 10 * k, 300 + 4 * k, 40, 16});
      entries[191 + k].param = static_cast<int16_t>(k + 2);  // the stat shown
    }
    entries[201] = layout_entry(201, {200, 310, 12, 12});
    entries[208] = layout_entry(208, {0, 0, 640, 56});
    entries[277] = layout_entry(277, {20, 80, 344, 110});
    entries[278] = layout_entry(278, {380, 80, 240, 240});
    use_layout(entries);
    for (int n : {8, 9, 10, 11, 131, 132, 133})
      cell(n, 0, static_cast<int16_t>(n % 32), 0, static_cast<int16_t>(5 + n % 11), static_cast<int16_t>(4 + n % 7));
    for (int k = 0; k < 25; ++k) kind_icons_[k] = static_cast<uint8_t>(k == 0 ? 0 : 150 + 2 * k);

    image().write(0x319ee7, kKindRules);
    image().write(0x319e16, kStepTable);
    image().write(0x319eb1, kViewTable);
    for (int i = 0; i < 15; ++i) {
      sort_flags_[i] = i % 3 == 0 ? 0 : i % 3 == 1 ? 1 : 4;
      sort_help_[i] = 300 + i;
    }
    image().write<uint64_t>(0x45cbb8, guest_addr(sort_flags_.data()));
    image().write<uint64_t>(0x45cbc0, guest_addr(sort_help_.data()));
    image().write<uint64_t>(0x45cb60, guest_addr(kind_icons_.data()));
    image().write<uint64_t>(0x45cbb0, guest_addr(hand_flags_.data()));
    image().write(0x6fc00, std::array<int32_t, 4>{0, 0, 0, 0});

    JOB_DATA* job = guest_ptr<JOB_DATA>(gc()->job_table) + 1;
    job->equip_kinds = 0x7fffff;
    job->flags = 1;  // job levels
    const struct {
      Item id;
      uint8_t kind;
      uint16_t flags;
      uint16_t a1;
    } items[] = {{kSword, 1, 0, 20},  {kGreatsword, 2, 1, 40}, {kShield, 16, 0, 5}, {kHelm, 17, 0, 6},
                 {kArmour, 18, 0, 7}, {kRing, 21, 0, 8},       {kSword2, 1, 0, 30}, {kDagger, 3, 0, 10}};
    for (const auto& it : items) {
      ITEM_DATA& r = gc()->items[it.id];
      names_[it.id] = "item" + std::to_string(it.id);
      helps_[it.id] = "help" + std::to_string(it.id);
      r.name = guest_addr(names_[it.id].c_str());
      r.help = guest_addr(helps_[it.id].c_str());
      r.kind = it.kind;
      r.equip_flags = it.flags;
      r.power[0] = it.a1;
    }
    call(GameClass_SetUseItemBagNo, {game(), 0});
    party({0, 1, 2});
    for (int id = 0; id < 3; ++id) {
      MEMBER_STATUS& m = member(id);
      m.hp = 50;
      equip_status(id);
      m.hp = m.max_hp;
    }

    kept_layout_hook_ = guest_hook_slots[static_cast<int>(GuestHook::kEnhLayout)].load();
    guest_hook_install(GuestHook::kEnhLayout, record_hook);
    hook_action() = [this](GuestContext* c, uint64_t site) {
      if (site != kLayoutDraw) return;
      const uint64_t text = gc()->user_message[0];
      seen_.push_back({guest_int(c, 2), g().color, gc()->user_value[0], text != 0 ? guest_ptr<const char>(text) : "",
                       guest_int(c, 3), guest_int(c, 4)});
    };
  }
  void TearDown() override {
    hook_action() = nullptr;
    guest_hook_install(GuestHook::kEnhLayout, kept_layout_hook_);
    if (gc()->dialog_open != 0 || gc()->dialog_message != 0) call(GameClass_CloseDialog, {game()});
    MainMenuTest::TearDown();
  }

  void equip_status(int32_t id) { call(GameClass_SetMemberEquipStatus, {game(), static_cast<uint32_t>(id)}); }
  void stock(int32_t id, int32_t n) {
    call(GameClass_AddItem, {game(), static_cast<uint32_t>(id), static_cast<uint32_t>(n)});
  }
  int32_t count(int32_t id) { return gc()->item_count[0][id]; }
  void wear(int32_t id, std::array<int16_t, 5> slots) {
    for (int s = 0; s < 5; ++s) member(id).equip[s] = slots[s];
    equip_status(id);
  }
  std::array<int16_t, 5> slots(int32_t id) {
    std::array<int16_t, 5> out{};
    for (int s = 0; s < 5; ++s) out[s] = member(id).equip[s];
    return out;
  }
  std::vector<int32_t> entries() {
    return std::vector<int32_t>(gc()->temp_entries, gc()->temp_entries + gc()->temp_count);
  }
  // Member changes off, as the optimum's opening leaves them.
  void no_member_change(bool off) {
    if (off)
      gc()->menu_result_flags |= 2;
    else
      gc()->menu_result_flags &= ~2u;
  }
  std::string dialog_text() const {
    const uint64_t t = const_cast<MemberScreenTest*>(this)->gc()->dialog_message;
    return t != 0 ? guest_ptr<const char>(t) : "";
  }

  // The menu open on a member screen for party slot `slot`: the main menu
  // asks for it and the mode change and its first step run.
  void open_screen(int32_t mode, int32_t slot = 0) {
    open_active(kMenuMain);
    menu().current_member = slot;
    menu().next_mode = mode;
    menu_step();
    ASSERT_EQ(menu().mode, mode);
  }

  // The layout draws of one call, with the hooks' switches on.
  std::vector<LayoutSeen> layouts(const std::function<void()>& draw) {
    guest_hook_switch_set(kHookSwitchEnhance | kHookSwitchCtrlUi, true);
    seen_.clear();
    hooks().clear();
    draw();
    guest_hook_switch_set(kHookSwitchEnhance | kHookSwitchCtrlUi, false);
    return seen_;
  }
  static const LayoutSeen* find(const std::vector<LayoutSeen>& l, int32_t id) {
    for (const LayoutSeen& s : l)
      if (s.id == id) return &s;
    return nullptr;
  }
  static std::vector<int32_t> ids(const std::vector<LayoutSeen>& l) {
    std::vector<int32_t> out;
    for (const LayoutSeen& s : l) out.push_back(s.id);
    return out;
  }
  std::vector<const MenuHookSeen*> seen_at(uint64_t site) const {
    std::vector<const MenuHookSeen*> out;
    for (const MenuHookSeen& s : hooks())
      if (s.site == site) out.push_back(&s);
    return out;
  }
  // The frame holds `piece`'s vertices in one run.
  static bool shows(const Frame& f, const Frame& piece) {
    const size_t n = piece.vertices.size();
    if (n == 0) return false;
    for (size_t at = 0; at + n <= f.vertices.size(); ++at)
      if (std::memcmp(&f.vertices[at], piece.vertices.data(), n * sizeof(FrameVertex)) == 0) return true;
    return false;
  }
  // Icon n drawn alone as the screens draw it (alignment, white, alpha 255).
  Frame icon_alone(int32_t n, float x, float y, int32_t align) {
    return drawn([&] {
      call(GameClass_DrawIcon,
           {game(), self(), static_cast<uint32_t>(n), static_cast<uint32_t>(align), 0, 255, 0xffffff00u}, {x, y});
    });
  }

  // Kinds 1-14 weapons, 15 none, 16 the shield, 17 slot 2, 18-20 slot 3,
  // 21-23 slot 4.
  static constexpr std::array<uint8_t, 23> kKindRules = {71, 71, 71, 71,  71,  71,  71,  71,  71,  71,  71, 71,
                                                         71, 71, 0,  148, 109, 112, 112, 112, 170, 170, 170};
  // States 0-2 entry, slots, list; 3-9 nothing; 10 and 11 the waits.
  static constexpr std::array<uint16_t, 12> kStepTable = {0, 18, 98, 549, 549, 549, 549, 549, 549, 549, 4, 84};
  // States 1-11: slots, list, none for 3-9, slots, list.
  static constexpr std::array<uint8_t, 11> kViewTable = {0, 60, 254, 254, 254, 254, 254, 254, 254, 0, 60};

  std::array<int32_t, 15> sort_flags_{}, sort_help_{};
  std::array<uint8_t, 25> kind_icons_{};
  std::array<int32_t, 2> hand_flags_{};
  std::array<std::string, 16> names_, helps_;
  std::vector<LayoutSeen> seen_;
  GuestHookFn kept_layout_hook_ = nullptr;
};

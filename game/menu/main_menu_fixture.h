// The main menu's tests and those of the screens drawn over it: the menus'
// fixture with a layout whose entries the screens use apart (the ten
// entries stacked, the party lists, the map name, the formation frame and
// its message, back and the picture toggle) and the rest distinct, system
// messages "m0".."m63", a job whose record gives members a model of their
// own (so that the two picture styles load different pictures), and the
// field's system record and events with the save check's common event. The
// menu is opened in a mode and its opening fade run, so that the next step
// is a screen step.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "game/core/ctrl/sound_ctrl.h"
#include "game/core/data/data_tables.h"
#include "game/core/state/member_status.h"
#include "game/field/field_class.h"
#include "game/field/field_events_fixture.h"
#include "game/menu/menu_class.h"
#include "game/ui/menu_item.h"
#include "game/ui/menu_widget.guest.h"
#include "support/event_builder.h"
#include "support/field_image.h"
#include "support/menu_fixture.h"

class MainMenuTest : public MenuTest {
 protected:
  static constexpr uint32_t kConfirm = 0x100020, kCancel = 0x400000, kPicture = 0x200000;
  static constexpr uint32_t kUp = 0x20004, kDown = 0x80100;
  static constexpr uint32_t kAllEntries = 0x7fe;  // bits 1-10

  void SetUp() override {
    MenuTest::SetUp();
    std::vector<gamedata::LayoutEntry> entries(480);
    for (int n = 0; n < 480; ++n) entries[n] = layout_entry(n, menu_distinct_rect(n));
    for (int k = 0; k < 10; ++k) entries[51 + k] = layout_entry(51 + k, entry_rect(k));
    entries[42] = layout_entry(42, {200, 20, 300, 240});
    entries[48] = layout_entry(48, {520, 20, 100, 240});
    entries[36] = layout_entry(36, kMapNameRect);
    entries[45] = layout_entry(45, kFormationRect);
    entries[62] = layout_entry(62, kMessageRect);
    entries[390] = layout_entry(390, {560, 330, 60, 40});
    entries[391] = layout_entry(391, {560, 280, 60, 40});
    use_layout(entries);
    std::vector<std::string> texts;
    for (int n = 0; n < 64; ++n) texts.push_back("m" + std::to_string(n));
    use_messages(texts);
    library_ints(0, 4);
    jobs_.assign(2, JOB_DATA{});
    jobs_[1].model_job[0] = 7;
    gc()->job_table = guest_addr(jobs_.data());
    gc()->job_count = 2;
    for (int id = 0; id < 24; ++id) {
      MEMBER_STATUS& m = gc()->members[id];
      m.id = static_cast<int8_t>(id);
      m.job = 1;
      m.summary_index = static_cast<uint16_t>(30 + id);
      std::snprintf(m.name, sizeof m.name, "P%d", id);
    }
    system_.assign(320, 0);
    system_[12] = 0x01;  // the check events' base id 0x100
    system_[29] = 0x10;  // the save check: common event 0x110
    gc()->field.system_data = guest_addr(system_.data());
    gc()->scene = -1;
    // The save check's common event, one comment line, run by the field's
    // own event runtime; its answer is the result variable as the test
    // leaves it (0: no).
    tables_.install(image());
    image().write<uint64_t>(0x45cb38, guest_addr(variable_sizes_));
    image().write<uint64_t>(0x45cb30, guest_addr(flag_sizes_));
    gc()->field.mode = gc()->field.next_mode = 0x20000;
    field_test::load_field_events([this](GuestFn fn, const std::vector<uint64_t>& x) { return call_with(fn, x); },
                                  guest_addr(&gc()->field), {},
                                  {events::EventBuilder::area(0x110, 0, 0).line(events::lines::comment())});
    kept_game_hook_ = guest_hook_slots[static_cast<int>(GuestHook::kEnhGame)].load();
    guest_hook_install(GuestHook::kEnhGame, &count_script_lines);
    script_lines() = 0;
  }
  void TearDown() override {
    guest_hook_install(GuestHook::kEnhGame, kept_game_hook_);
    MenuTest::TearDown();
  }

  // The save check's answer.
  void save_check(bool yes) { gc()->field.vars_v2[0] = yes ? 1 : 0; }
  // Lines of event scripts run (the save check's comment), since the last
  // reset.
  static int& script_lines() {
    static int n = 0;
    return n;
  }

  static MenuLayoutRect entry_rect(int k) { return {40, 30 + 32 * k, 120, 30}; }
  static constexpr MenuLayoutRect kMapNameRect{200, 300, 100, 20};
  static constexpr MenuLayoutRect kFormationRect{20, 20, 200, 340};
  static constexpr MenuLayoutRect kMessageRect{300, 100, 200, 60};

  // The menu opened in `mode` with the entries' bits, its fade run.
  void open_active(int32_t mode, uint32_t enable = kAllEntries) {
    menu().menu_enable = enable;
    open_menu(mode);
    for (int n = 0; n < 6 && menu().state != 1; ++n) menu_step();
    ASSERT_EQ(menu().state, 1);
  }
  // One screen step called directly, with the touch results of this step
  // and the keys; the effect sound asked for (0 none).
  int32_t direct(GuestFn fn, uint32_t trigger = 0, uint32_t repeat = 0, int32_t press = 0, int32_t release = 0) {
    keys(trigger, repeat);
    menu().press_id = press;
    menu().release_id = release;
    gc()->sound_ctrl = SoundCtrlClass{};
    last_result_ = on_menu(fn);
    keys(0);
    return gc()->sound_ctrl.request[1] != 0 ? gc()->sound_ctrl.id[1] : 0;
  }
  uint64_t last_result() const { return last_result_; }

  // Container 0's lists and their rows.
  uint64_t party_list(int n) { return call(MenuWidget_GetItem, {menu().party_lists, static_cast<uint32_t>(n)}); }
  uint64_t list_row(uint64_t list, int k) {
    return guest_read<uint64_t>(ui::item_list(list)->items + 8ull * static_cast<uint64_t>(k));
  }
  MEMBER_STATUS& member(int id) { return gc()->members[id]; }

 private:
  static int count_script_lines(GuestContext*, uint64_t site) {
    if (site == 0x3d292c) ++script_lines();
    return 0;
  }

  std::vector<JOB_DATA> jobs_;
  fieldimage::FieldImage tables_;
  uint32_t flag_sizes_[5] = {4, 3, 16, 16, 1};
  uint32_t variable_sizes_[5] = {128, 32, 80, 24, 8};
  GuestHookFn kept_game_hook_ = nullptr;
  std::vector<uint8_t> system_;
  uint64_t last_result_ = 0;
};

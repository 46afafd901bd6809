// The job screen's tests: the main menu's fixture (its layout, the menu
// opened in a mode with its fade run, a screen step called directly) with
// system messages "m0".."m499", a level table of equal levels, a job table
// of the test's jobs (names "J<n>", descriptions "H<n>", stat rates that
// differ from job to job), passive abilities and magic with names, item
// bag 0 in use, and member record 3 in party slot 0 with the job-progress
// flag, job 2 current and its derived values computed by the game's rules.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "game/core/data/data_tables.h"
#include "game/core/draw/text.guest.h"
#include "game/core/state/abilities.guest.h"
#include "game/core/state/items.guest.h"
#include "game/core/state/job_status.guest.h"
#include "game/core/state/levels.guest.h"
#include "game/core/state/member_status.h"
#include "game/core/top/dialog.guest.h"
#include "game/menu/job_master.guest.h"
#include "game/menu/job_screen.guest.h"
#include "game/menu/main_menu_fixture.h"
#include "runtime/guest_hooks.h"
#include "runtime/hook_switches.h"

class JobScreenTest : public MainMenuTest {
 protected:
  static constexpr int32_t kMember = 3;
  static constexpr uint32_t kLeft = 0x10010, kRight = 0x40040;
  static constexpr uint64_t kLayoutDrawSite = 0x3e82a0;
  static constexpr uint32_t kWhite = 0xffffffffu, kGrey = 0x808080ffu, kYellow = 0xffff00ffu, kBlue = 0x00e9ffffu;
  static constexpr int32_t kFullBagMessage = 50, kChangedMessage = 43;
  static constexpr int32_t kTabsState = 0, kGridState = 1, kPreviewState = 2, kCapState = 10;

  // A job of the table: its member mask, sort key, levels flag and stat
  // rates; one reward per level.
  struct Job {
    uint8_t mask = 1;
    uint8_t sort = 0;
    bool levels = true;
    uint8_t rate = 100;
    int32_t value = 0;  // the word at +24
  };

  void SetUp() override {
    MainMenuTest::SetUp();
    std::vector<std::string> texts;
    for (int n = 0; n < 500; ++n) texts.push_back("m" + std::to_string(n));
    texts[kFullBagMessage] = "m50 <stored>";  // a tag that an expansion would change
    texts[kChangedMessage] = "m43 <stored>";
    use_messages(texts);
    // 99 equal levels: 100 HP, 20 MP, 10 for the stats, no EXP needed.
    level_table_ = {0, 99};
    for (int l = 0; l < 99; ++l) level_table_.insert(level_table_.end(), {0, 100, 0, 20, 10, 0, 0, 0, 0});
    gc()->level_table = guest_addr(level_table_.data());
    passive_.assign(12, PASSIVEABILITY_DATA{});
    for (size_t a = 0; a < passive_.size(); ++a) passive_[a].name = text("A" + std::to_string(a));
    magic_.assign(8, MGC_DATA{});
    for (size_t k = 0; k < magic_.size(); ++k) magic_[k].name = text("M" + std::to_string(k));
    gc()->passive_ability_data = guest_addr(passive_.data());
    gc()->passive_ability_count = static_cast<int32_t>(passive_.size());
    gc()->mgc_table = guest_addr(magic_.data());
    gc()->magic_count = static_cast<int32_t>(magic_.size());
    call(GameClass_SetUseItemBagNo, {game(), 0});
    jobs({{}, {}, {}, {}});
    party({kMember});
    MEMBER_STATUS& m = member(kMember);
    m.job_flags = 1;
    m.job_mask = 1;
    m.job = 2;
    m.jp = 3;
    rebuild();
    kept_layout_hook_ = guest_hook_slots[static_cast<int>(GuestHook::kEnhLayout)].load();
    guest_hook_install(GuestHook::kEnhLayout, record_hook);
  }
  void TearDown() override {
    hook_action() = nullptr;
    guest_hook_install(GuestHook::kEnhLayout, kept_layout_hook_);
    if (gc()->dialog_open != 0 || gc()->dialog_message != 0 || gc()->dialog_title != 0)
      call(GameClass_CloseDialog, {game()});
    MainMenuTest::TearDown();
  }

  // ---- The data ----

  uint64_t text(const std::string& t) {
    names_.push_back(t);
    return guest_addr(names_.back().c_str());
  }
  // The job table: job n from jobs[n], every job learned. Job n's stat
  // rates are its rate, its HP rate rate + n, its level j AP 10 x (j + 1),
  // and level j rewards passive ability (j % 11) + 1.
  void jobs(const std::vector<Job>& list, bool learned = true) {
    job_.assign(list.size(), JOB_DATA{});
    for (size_t n = 0; n < list.size(); ++n) {
      JOB_DATA& j = job_[n];
      const Job& s = list[n];
      j.name = text("J" + std::to_string(n));
      j.help = text("H" + std::to_string(n));
      j.model_job[0] = static_cast<uint8_t>(40 + n);
      j.member_mask = s.mask;
      j.param1 = s.sort;
      j.flags = s.levels ? 1 : 0;
      j.equip_kinds = static_cast<uint32_t>(s.value);
      j.hp_rate = static_cast<uint8_t>(s.rate + n);
      j.mp_rate = s.rate;
      for (uint8_t& r : j.stat_rate) r = s.rate;
      for (int l = 0; l < 20; ++l) {
        j.ap_table[l] = static_cast<int16_t>(10 * (l + 1));
        j.reward_kind[l] = 1;
        j.reward_value[l] = static_cast<int16_t>(l % 11 + 1);
      }
      if (learned) call(GameClass_LearnJob, {game(), w(static_cast<int32_t>(n))});
    }
    gc()->job_table = guest_addr(job_.data());
    gc()->job_count = static_cast<int32_t>(job_.size());
  }
  // The member's derived values by the game's own rules.
  void rebuild(int32_t id = kMember) {
    call(GameClass_SetJobStatus, {game(), guest_addr(&member(id)), 0});
    call(GameClass_SetMemberEquipStatus_member, {game(), guest_addr(&member(id))});
  }
  uint64_t member_addr(int32_t id = kMember) { return guest_addr(&member(id)); }
  // An item id of an equipment kind, n of them in the bag.
  void equipment(int32_t id, int32_t n) {
    gc()->items[id].kind = 1;
    gc()->item_count[0][id] = n;
  }

  // ---- The screen ----

  void open_jobs(int32_t slot = 0) {
    menu().current_member = slot;
    open_active(kMenuJob);
  }
  int32_t job_step(uint32_t trigger = 0, uint32_t repeat = 0, int32_t release = 0) {
    return direct(MenuClass_JobFunc, trigger, repeat, 0, release);
  }
  std::vector<int32_t> job_list() {
    return std::vector<int32_t>(menu().job_list, menu().job_list + menu().job_list_count);
  }
  KelAnmCtrl& control(int n) { return *guest_ptr<KelAnmCtrl>(menu().anm_ctrl[n]); }
  // The open dialog's text, "" while none is open.
  std::string dialog_text() {
    return gc()->dialog_open != 0 && gc()->dialog_message != 0 ? guest_ptr<const char>(gc()->dialog_message) : "";
  }
  std::string dialog_title() { return gc()->dialog_title != 0 ? guest_ptr<const char>(gc()->dialog_title) : ""; }

  // ---- Drawing ----

  // The stand-in's Latin face, so that texts draw once their glyphs are
  // synced (synced()), and the game's number format "%d" in the image.
  void use_latin_face() {
    call(KelFont_dtor, {font_});
    call(KelFont_ctor, {font_});
    f().language_type = 0;
    create(1.0f, 16);
    image().write(0x7001e, std::array<char, 3>{'%', 'd', 0});
  }
  void colour(uint32_t c) { call(GameClass_SetColor_int, {game(), w(c)}); }

  // A layout entry as drawn: its place, the colour and the substitution
  // values and text 0 of the moment.
  struct LayoutSeen {
    int32_t id, x, y;
    uint32_t colour;
    int32_t value0, value1;
    std::string text0;
  };
  // The layout draws of one drawing with the hooks' switches on (the hooks
  // seen are in hooks()).
  std::vector<LayoutSeen> layouts(const std::function<void()>& draw) {
    std::vector<LayoutSeen> seen;
    hook_action() = [&](GuestContext* c, uint64_t site) {
      if (site != kLayoutDrawSite) return;
      const uint64_t t = gc()->user_message[0];
      seen.push_back({guest_int(c, 2), guest_int(c, 3), guest_int(c, 4), g().color, gc()->user_value[0],
                      gc()->user_value[1], t != 0 ? guest_ptr<const char>(t) : ""});
    };
    guest_hook_switch_set(kHookSwitchEnhance | kHookSwitchCtrlUi, true);
    hooks().clear();
    draw();
    guest_hook_switch_set(kHookSwitchEnhance | kHookSwitchCtrlUi, false);
    hook_action() = nullptr;
    return seen;
  }
  static std::vector<int32_t> ids(const std::vector<LayoutSeen>& l) {
    std::vector<int32_t> out;
    for (const LayoutSeen& d : l) out.push_back(d.id);
    return out;
  }
  // The draws of one entry.
  static std::vector<LayoutSeen> of(const std::vector<LayoutSeen>& l, int32_t id) {
    std::vector<LayoutSeen> out;
    for (const LayoutSeen& d : l)
      if (d.id == id) out.push_back(d);
    return out;
  }
  const MenuHookSeen* seen(uint64_t site) {
    for (const MenuHookSeen& h : hooks())
      if (h.site == site) return &h;
    return nullptr;
  }
  int count(uint64_t site) {
    int n = 0;
    for (const MenuHookSeen& h : hooks()) n += h.site == site ? 1 : 0;
    return n;
  }

  std::vector<JOB_DATA> job_;
  std::vector<PASSIVEABILITY_DATA> passive_;
  std::vector<MGC_DATA> magic_;

 private:
  std::vector<uint8_t> level_table_;
  std::deque<std::string> names_;
  GuestHookFn kept_layout_hook_ = nullptr;
};

// The member screens' shared tests: the menus' fixture with the member
// window of the status screen (layout 208) at a rectangle of its own, the
// rest distinct, system messages "m0".."m466", an active party of 4 with
// members 0-3 in slots 0-3 (each record's stats apart), a job table for the
// members' stat rebuild, the menu in the status mode (whose widget set is a
// page button and back), and member pictures in the menu's animation
// controls: animation 18 one cell, animation 19 a wider one, so that the
// icon of member 11 shows. `slide` and `select` run one logic step of the
// slide machine or of the member screens' step under a touch event.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "game/core/ctrl/sound_ctrl.h"
#include "game/core/data/data_tables.h"
#include "game/core/draw/strings.guest.h"
#include "game/core/draw/windows.guest.h"
#include "game/core/state/job_status.guest.h"
#include "game/core/state/member_status.h"
#include "game/engine/graphics/graphics3d.guest.h"
#include "game/engine/graphics/touch_panel.guest.h"
#include "game/engine/graphics/touch_panel.h"
#include "game/engine/scene/anm_ctrl.h"
#include "game/engine/scene/anm_data.guest.h"
#include "game/menu/member_select.guest.h"
#include "support/anm_blob.h"
#include "support/menu_fixture.h"

class MemberSelectTest : public MenuTest {
 protected:
  static constexpr MenuLayoutRect kWindow{100, 200, 300, 40};
  static constexpr int32_t kWindowId = 208;
  static constexpr uint32_t kConfirm = 0x100020, kCancel = 0x400000, kPrevious = 0x82, kNext = 0x208;

  void SetUp() override {
    MenuTest::SetUp();
    std::vector<gamedata::LayoutEntry> entries(480);
    for (int n = 0; n < 480; ++n) entries[n] = layout_entry(n, menu_distinct_rect(n));
    entries[kWindowId] = layout_entry(kWindowId, kWindow);
    use_layout(entries);
    std::vector<std::string> texts;
    for (int n = 0; n < 467; ++n) texts.push_back("m" + std::to_string(n));
    use_messages(texts);
    library_ints(0, 4);
    jobs_.assign(2, JOB_DATA{});
    gc()->job_table = guest_addr(jobs_.data());
    gc()->job_count = 2;
    for (int id = 0; id < 24; ++id) {
      MEMBER_STATUS& m = gc()->members[id];
      m.id = static_cast<int8_t>(id);
      m.job = 1;
      m.hp = 10 + id;
    }
    party({0, 1, 2, 3});
    menu().mode = kMenuStatus;
    menu().current_member = 0;
    menu().next_mode = -1;
    // Animation 18: a cell 8 wide; 19: one 14 wide; the others nothing.
    std::vector<anm_test::Anime> animes(20);
    animes[18].frames.push_back({1, {{0, -4, -4}}});
    animes[19].frames.push_back({1, {{1, -7, -4}}});
    blob_ = anm_test::build({0, 1}, {{0, 0, 0, 8, 8}, {1, 0, 0, 14, 8}}, animes);
    for (int k = 0; k < 24; ++k) {
      ctrls_[k] = {};
      call(KelAnmData_SetData, {guest_addr(&ctrls_[k].anm_data), guest_addr(blob_.bytes.data()), 0});
      pictures_[k] = {guest_addr(&textures_[1 + k % 2]), guest_addr(&textures_[2 - k % 2])};
      ctrls_[k].image_list = guest_addr(pictures_[k].data());
      ctrls_[k].image_count = 2;
      ctrls_[k].scale = {1.0f + 0.25f * static_cast<float>(k % 3), 1.0f, 1.0f};
      menu().anm_ctrl[k] = guest_addr(&ctrls_[k]);
    }
    for (int k = 0; k < 8; ++k) menu().member_anm_index[k] = 7 - k;
    // The first window of a test leaves blending on: drawn once before.
    drawn([&] { call_stack(GameClass_DrawBorderWindow, {game(), self(), 0, 0, 20, 20, 255, 0}, {0, 0}); });
  }

  // One logic step of the slide machine after a touch event (none: -1).
  void slide(int32_t action, float x = 0, float y = 0) {
    if (action >= 0) touch_event(action, x, y);
    call(KelTouchPanel_Update, {panel_addr()});
    on_menu(MenuClass_MoveSlide);
  }
  // One step of SelectMember (enable 1, the member window) after a touch
  // event (none: -1) with the keys; its result. The effect sound asked for
  // is in `sound_`.
  bool select(int32_t action = -1, float x = 0, float y = 0, uint32_t trigger = 0, uint32_t repeat = 0,
              int32_t enable = 1) {
    if (action >= 0) touch_event(action, x, y);
    call(KelTouchPanel_Update, {panel_addr()});
    keys(trigger, repeat);
    gc()->sound_ctrl = SoundCtrlClass{};
    const bool r = (on_menu(MenuClass_SelectMember, {w(enable), w(kWindowId)}) & 0xff) != 0;
    keys(0);
    sound_ = gc()->sound_ctrl.request[1] != 0 ? gc()->sound_ctrl.id[1] : 0;
    return r;
  }
  // A tap: down at (x, y), a move by (dx, dy), the release; the steps of
  // `step_fn` after each event.
  template <typename F>
  void tap(F step_fn, float x, float y, float dx = 0, float dy = 0) {
    step_fn(kTouchDown, x, y);
    if (dx != 0 || dy != 0) step_fn(kTouchMove, x + dx, y + dy);
    step_fn(kTouchUp, 0, 0);
  }
  int32_t sound() const { return sound_; }

  // The 13 displayed stats of member record id as the member screens show
  // them.
  std::vector<int32_t> shown(int32_t id) {
    const MEMBER_STATUS& m = gc()->members[id];
    const int32_t* s = &m.max_hp;
    std::vector<int32_t> v(s, s + 13);
    v[7] = static_cast<int32_t>(call(GameClass_CalcViewAtc, {game(), guest_addr(&m)}));
    return v;
  }
  // The icon strip as its calls draw it: per slot (ids[i], -1 empty) the
  // window from x0 on, the current one highlighted, and for a member its
  // picture's animation (18, 19 for member 11) at the window's centre,
  // scaled by the control, in full colour for the current slot and half
  // alpha for the others.
  Frame strip_reference(const std::vector<int32_t>& ids, int32_t current, int32_t x0) {
    return drawn([&] {
      vector3 zero{0, 0, 0};
      for (size_t i = 0; i < ids.size(); ++i) {
        const int32_t x = x0 + 44 * static_cast<int32_t>(i);
        const bool cur = ids[i] != -1 && static_cast<int32_t>(i) == current;
        call_stack(GameClass_DrawBorderWindow, {game(), self(), w(x), 0, 44, 24, 255, cur ? 1u : 0u}, {1, 0});
        if (ids[i] == -1) continue;
        const KelAnmCtrl& c = *guest_ptr<KelAnmCtrl>(menu().anm_ctrl[menu().member_anm_index[i]]);
        call(KelGraphics3D_PushMatrix, {self()});
        call(KelGraphics3D_Translate, {self()}, {static_cast<float>(x + 22), 12.0f, 0.0f});
        call(KelGraphics3D_Scale, {self()}, {c.scale.x, c.scale.y, c.scale.z, 1.0f});
        call(KelAnmData_Draw, {guest_addr(&c.anm_data), self(), c.image_list, ids[i] == 11 ? 19u : 18u, 0,
                               guest_addr(&zero), 0, cur ? 0xFFFFFFFFu : 0xFFFFFF80u});
        call(KelGraphics3D_PopMatrix, {self()});
      }
    });
  }
  // The two arrows of a member window at r: icons 8 + b and 10 + b, 2 units
  // inside its ends, 8 above its middle.
  Frame arrows_reference(int32_t b, MenuLayoutRect r = kWindow) {
    const float y = static_cast<float>(r.y + r.h / 2 - 8);
    return drawn([&] {
      call(GameClass_DrawIcon, {game(), self(), w(8 + b), 9, 0, 255, 0xFFFFFF00u}, {static_cast<float>(r.x + 2), y});
      call(GameClass_DrawIcon, {game(), self(), w(10 + b), 9, 0, 255, 0xFFFFFF00u},
           {static_cast<float>(r.x + r.w - 18), y});
    });
  }

  std::array<KelAnmCtrl, 24> ctrls_{};
  std::array<std::array<uint64_t, 2>, 24> pictures_{};

 private:
  std::vector<JOB_DATA> jobs_;
  anm_test::Blob blob_;
  int32_t sound_ = 0;
};

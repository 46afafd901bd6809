// The help screen's tests: the menu fixture with a layout of the help's
// entries (the list window, its frame, a row's title, the highlight, the
// page title and line, the back button), the help table of the columns a
// test gives (each its title, then its lines, as GameClass::LoadHelp keeps
// them), and a recorder of every layout entry drawn, seen at
// GameClass::DrawLayoutData's entry with the substitution text 0 and the
// font size then.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "game/core/top/game_class.h"
#include "game/engine/text/font.h"
#include "game/menu/menu_class.h"
#include "runtime/guest_hooks.h"
#include "runtime/hook_switches.h"
#include "support/menu_fixture.h"

namespace help_fixture {

using gamedata::LayoutEntry;

inline constexpr uint64_t kDrawLayoutData = 0x3e82a0;
// The list window and the rows' zones inside it.
inline constexpr int kListX = 26, kListY = 56, kListW = 592, kListH = 308;
inline constexpr int kRowX = kListX + 2, kRowY = kListY + 2;

inline LayoutEntry box(uint8_t type, int16_t param, int x, int y, int w, int h) {
  LayoutEntry e{};
  e.type = type;
  e.param = param;
  e.x = static_cast<uint16_t>(x);
  e.y = static_cast<int16_t>(y);
  e.w = static_cast<uint16_t>(w);
  e.h = static_cast<int16_t>(h);
  return e;
}

// One layout entry drawn: its id, offsets and the substitution text 0 then.
struct LayoutDraw {
  int32_t id, dx, dy;
  std::string text;
  float font_size;
  bool operator==(const LayoutDraw& o) const {
    return id == o.id && dx == o.dx && dy == o.dy && text == o.text && font_size == o.font_size;
  }
};
inline std::ostream& operator<<(std::ostream& os, const LayoutDraw& d) {
  return os << "{" << d.id << ", " << d.dx << ", " << d.dy << ", \"" << d.text << "\", " << d.font_size << "}";
}

class HelpTest : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    std::vector<LayoutEntry> entries(480);
    entries[377] = box(2, 0, kListX, kListY, kListW, kListH);
    entries[378] = box(2, 0, kListX - 4, kListY - 4, kListW + 8, kListH + 8);
    entries[379] = box(8, 0, kRowX, kRowY, 500, 24);
    entries[380] = box(2, 0, kRowX, kRowY, 588, 44);
    entries[382] = box(8, 0, 40, 16, 400, 30);
    entries[383] = box(8, 0, kRowX, kRowY, 560, 24);
    entries[390] = box(1, 1, 560, 4, 72, 44);
    use_layout(entries);
    use_messages({"", "Back"});
    library_ints(0, 4);
    party({});
    gc()->scene = -1;
    layout_draws().clear();
    guest_hook_install(GuestHook::kEnhLayout, record_layout);
  }
  void TearDown() override {
    if (menu().is_open != 0) on_menu(MenuClass_MenuEnd);
    guest_hook_install(GuestHook::kEnhLayout, nullptr);
    gc()->help_column_count = 0;
    gc()->help_row_counts = gc()->help_pages = 0;
    MenuTest::TearDown();
  }

  // The help table: per column its title, then its lines.
  void use_help(const std::vector<std::vector<std::string>>& columns) {
    texts_.clear();
    rows_.assign(columns.size(), {});
    counts_.clear();
    pages_.clear();
    for (size_t c = 0; c < columns.size(); ++c) {
      for (const std::string& t : columns[c]) rows_[c].push_back(guest_addr(texts_.emplace_back(t).c_str()));
      rows_[c].push_back(guest_addr(texts_.emplace_back("").c_str()));
      counts_.push_back(static_cast<int32_t>(rows_[c].size()));
      pages_.push_back(guest_addr(rows_[c].data()));
    }
    gc()->help_column_count = static_cast<int32_t>(columns.size());
    gc()->help_row_counts = counts_.empty() ? 0 : guest_addr(counts_.data());
    gc()->help_pages = pages_.empty() ? 0 : guest_addr(pages_.data());
  }
  // n columns "Cn", column c with lines(c) lines "c.l".
  void use_columns(int n, const std::function<int(int)>& lines) {
    std::vector<std::vector<std::string>> cols;
    for (int c = 0; c < n; ++c) {
      cols.push_back({"C" + std::to_string(c)});
      for (int l = 0; l < lines(c); ++l) cols.back().push_back(std::to_string(c) + "." + std::to_string(l));
    }
    use_help(cols);
  }

  // The menu open in the help and active.
  void open_help() {
    open_menu(kMenuHelp);
    menu().state = 1;
  }
  // The centre of the list row zone i.
  static float row_x() { return kRowX + 100.0f; }
  static float row_y(int i) { return kRowY + 44.0f * static_cast<float>(i) + 20.0f; }

  static std::vector<LayoutDraw>& layout_draws() {
    static std::vector<LayoutDraw> d;
    return d;
  }
  static int record_layout(GuestContext* c, uint64_t site) {
    if (site != kDrawLayoutData) return 0;
    const GameClass* g = game_object();
    const uint64_t t = g->user_message[0];
    const uint64_t font = guest_ptr<KelGraphics3D>(g->graphics)->font;
    layout_draws().push_back({guest_int(c, 2), guest_int(c, 3), guest_int(c, 4), t != 0 ? guest_ptr<const char>(t) : "",
                              font != 0 ? guest_ptr<KelFont>(font)->current_size : 0.0f});
    return 0;
  }
  // The layout draws of the menu's drawing of this frame.
  std::vector<LayoutDraw> draw_layouts() {
    layout_draws().clear();
    guest_hook_switch_set(kHookSwitchEnhance, true);
    on_menu(MenuClass_DrawMenu, {self()});
    guest_hook_switch_set(kHookSwitchEnhance, false);
    return layout_draws();
  }

 private:
  std::deque<std::string> texts_;
  std::vector<std::vector<uint64_t>> rows_;
  std::vector<int32_t> counts_;
  std::vector<uint64_t> pages_;
};

}  // namespace help_fixture

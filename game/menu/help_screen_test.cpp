// The help screen run as the game runs it: opened by its three forms and by
// the configuration screen, stepped by GameClass::MainFunc with keys and
// touches, its column 14 calling the Java activity through the JNI table,
// and both views drawn (each layout draw seen at GameClass::DrawLayoutData's
// entry with the substitution text it shows).
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "game/core/top/game_class.h"
#include "game/engine/text/font.h"
#include "game/field/script_interpreter.guest.h"
#include "game/menu/help_fixture.h"
#include "game/menu/help_screen.guest.h"
#include "game/menu/menu_class.h"
#include "game/menu/menu_modes.guest.h"
#include "runtime/guest_hooks.h"
#include "runtime/hook_switches.h"
#include "support/field_image.h"
#include "support/jni_recorder.h"
#include "support/menu_fixture.h"

namespace {

using help_fixture::HelpTest;
using help_fixture::kListH;
using help_fixture::kRowX;
using help_fixture::kRowY;
using help_fixture::LayoutDraw;

constexpr uint32_t kConfirm = 0x100020, kCancel = 0x400000, kUp = 0x20004, kDown = 0x80100;
constexpr uint32_t kPrevious = 0x10010, kNext = 0x40040;

// ---- The steps ---------------------------------------------------------------------------

// One step of a run: what is done, then the help state, the menu's mode and
// state and the sound asked for.
struct Step {
  const char* what;
  std::function<void()> act;
  int32_t view, column, page;
  int32_t mode;   // the menu's mode after the step
  int32_t state;  // 1 active, 2 closing
  int32_t sound;  // the effect asked for, 0 none
};
struct HelpRun {
  const char* name;
  int columns;
  std::function<void()> open;
  std::vector<Step> steps;
};

TEST_F(HelpTest, Runs) {
  const auto general = [this](int32_t c, int32_t p, int32_t back, bool list) {
    return [=, this] {
      on_menu(MenuClass_SetHelpDialog_general, {w(c), w(p), w(back), list ? 1u : 0u});
      open_help();
    };
  };
  const auto script = [this](int32_t c, int32_t p, bool list) {
    return [=, this] {
      on_menu(MenuClass_SetHelpDialog_script, {w(c), w(p), list ? 1u : 0u});
      open_help();
    };
  };
  const auto title = [this] {
    on_menu(MenuClass_SetHelpDialog);
    open_help();
  };
  const auto keys = [this](uint32_t trigger, uint32_t repeat = 0) { return [=, this] { menu_step(trigger, repeat); }; };
  const auto nothing = keys(0);
  const auto touch = [this](int32_t action, float x = 0, float y = 0) {
    return [=, this] { menu_touch(action, x, y); };
  };
  const auto from_config = [this] {
    menu().help_mode = menu().help_mode_next = 0;
    menu().help_column = 9;
    open_menu(kMenuConfig);
    menu().state = 1;
    menu().next_mode = kMenuHelp;
  };
  const auto config_page_is_2 = [this] {
    menu_step();
    EXPECT_EQ(menu().config_page, 2);
  };
  const auto help_again = [this] {
    menu().next_mode = kMenuHelp;
    menu_step();
  };
  const HelpRun runs[] = {
      {"the script's list form ignores its column and page",
       16,
       script(5, 2, true),
       {{"open", nothing, 1, 0, 0, kMenuHelp, 1, 0},
        {"down", keys(0, kDown), 1, 1, 0, kMenuHelp, 1, 1},
        {"cancel closes the menu", keys(kCancel), 1, 1, 0, kMenuHelp, 2, 1}}},
      {"the script's page form opens column 5 on page 2",
       16,
       script(5, 2, false),
       {{"open", nothing, 2, 5, 2, kMenuHelp, 1, 0},
        {"next page wraps", keys(0, kNext), 2, 5, 0, kMenuHelp, 1, 1},
        {"cancel closes the menu", keys(kCancel), 2, 5, 0, kMenuHelp, 2, 1}}},
      {"up from the first column wraps to the last and down back",
       16,
       title,
       {{"up", keys(0, kUp), 1, 15, 0, kMenuHelp, 1, 1},
        {"down", keys(0, kDown), 1, 0, 0, kMenuHelp, 1, 1},
        {"down", keys(0, kDown), 1, 1, 0, kMenuHelp, 1, 1}}},
      {"a touch selects its row without a sound, its tap opens the page",
       16,
       title,
       {{"finger down on row 3", touch(kTouchDown, row_x(), row_y(3)), 1, 3, 0, kMenuHelp, 1, 0},
        {"lifted there", touch(kTouchUp), 1, 3, 0, kMenuHelp, 1, 1},
        {"the page view opens at the next step", nothing, 2, 3, 0, kMenuHelp, 1, 0},
        {"cancel goes back to the list on the column", keys(kCancel), 2, 3, 0, kMenuHelp, 1, 1},
        {"the list again", nothing, 1, 3, 0, kMenuHelp, 1, 0}}},
      {"three pages: previous on the first, confirm on the last",
       16,
       general(0, 0, -1, true),
       {{"down", keys(0, kDown), 1, 1, 0, kMenuHelp, 1, 1},
        {"down", keys(0, kDown), 1, 2, 0, kMenuHelp, 1, 1},
        {"confirm", keys(kConfirm), 1, 2, 0, kMenuHelp, 1, 1},
        {"the page view", nothing, 2, 2, 0, kMenuHelp, 1, 0},
        {"previous wraps to the last page", keys(0, kPrevious), 2, 2, 2, kMenuHelp, 1, 1},
        {"confirm on the last page closes it", keys(0, kConfirm), 2, 2, 2, kMenuHelp, 1, 1},
        {"back on the list", nothing, 1, 2, 0, kMenuHelp, 1, 0}}},
      {"a column of one page: only confirm acts",
       16,
       script(4, 0, false),
       {{"next page", keys(0, kNext), 2, 4, 0, kMenuHelp, 1, 0},
        {"previous page", keys(0, kPrevious), 2, 4, 0, kMenuHelp, 1, 0},
        {"confirm closes the menu", keys(0, kConfirm), 2, 4, 0, kMenuHelp, 2, 1}}},
      {"no columns: up and down move without wrapping",
       0,
       title,
       {{"up", keys(0, kUp), 1, -1, 0, kMenuHelp, 1, 1},
        {"up", keys(0, kUp), 1, -2, 0, kMenuHelp, 1, 1},
        {"down", keys(0, kDown), 1, -1, 0, kMenuHelp, 1, 1}}},
      {"from the configuration and back, and again",
       16,
       from_config,
       {{"entered without an opening", nothing, 1, 0, 0, kMenuHelp, 1, 0},
        {"down", keys(0, kDown), 1, 1, 0, kMenuHelp, 1, 1},
        {"cancel asks for the way back", keys(kCancel), 1, 1, 0, kMenuHelp, 1, 1},
        {"the configuration on its page 2", config_page_is_2, 1, 1, 0, kMenuConfig, 1, 0},
        {"help again starts on column 0", help_again, 1, 0, 0, kMenuHelp, 1, 0}}},
      {"the title's help closes the menu", 16, title, {{"cancel", keys(kCancel), 1, 0, 0, kMenuHelp, 2, 1}}},
      {"the back button",
       16,
       title,
       {{"pressed", touch(kTouchDown, 580, 20), 1, 0, 0, kMenuHelp, 1, 0},
        {"released", touch(kTouchUp), 1, 0, 0, kMenuHelp, 2, 1}}},
  };
  for (const HelpRun& r : runs) {
    SCOPED_TRACE(r.name);
    use_columns(r.columns, [](int c) { return c == 2 || c == 5 ? 40 : 5; });  // three pages, else one
    r.open();
    for (const Step& s : r.steps) {
      SCOPED_TRACE(s.what);
      s.act();
      EXPECT_EQ(menu().help_mode, s.view);
      EXPECT_EQ(menu().help_column, s.column);
      EXPECT_EQ(menu().help_page, s.page);
      EXPECT_EQ(menu().mode, s.mode);
      EXPECT_EQ(menu().state, s.state);
      EXPECT_EQ(sound_requested(), s.sound);
    }
    on_menu(MenuClass_MenuEnd);
  }
}

// The openings' fields, and the widget set each builds.
TEST_F(HelpTest, TheOpenings) {
  use_columns(16, [](int) { return 3; });
  struct Case {
    const char* name;
    std::function<void()> open;
    int32_t mode, next, column, page, back, from_list, list_top;
  };
  const Case cases[] = {
      {"title", [&] { on_menu(MenuClass_SetHelpDialog); }, 1, 1, 0, 0, -1, 1, 0},
      {"script list",
       [&] {
         on_menu(MenuClass_SetHelpDialog_script, {5, 2, 1});
       },
       1, 1, 0, 0, -1, 1, 0},
      {"script page",
       [&] {
         on_menu(MenuClass_SetHelpDialog_script, {5, 2, 0});
       },
       2, 2, 5, 2, -1, 0, 0},
      {"page past six",
       [&] {
         on_menu(MenuClass_SetHelpDialog_script, {9, 1, 0});
       },
       2, 2, 9, 1, -1, 0, 3},
      {"general",
       [&] {
         on_menu(MenuClass_SetHelpDialog_general, {12, 4, 8, 0});
       },
       2, 2, 12, 4, 8, 0, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MenuClass& m = menu();
    m.help_mode = m.help_mode_next = m.help_column = m.help_page = m.help_return_mode = m.help_list_top = 77;
    m.help_from_list = 77;
    m.mode = kMenuHelp;
    c.open();
    EXPECT_EQ(m.help_mode, c.mode);
    EXPECT_EQ(m.help_mode_next, c.next);
    EXPECT_EQ(m.help_column, c.column);
    EXPECT_EQ(m.help_page, c.page);
    EXPECT_EQ(m.help_return_mode, c.back);
    EXPECT_EQ(m.help_from_list, c.from_list);
    EXPECT_EQ(m.help_list_top, c.list_top);
    // The widgets of the view: row zones for the list, the back button.
    EXPECT_EQ(m.widget[0].id, c.mode == 1 ? 20000 : 390);
    EXPECT_EQ(m.scroll_row_height, c.mode == 1 ? 44 : 24);
  }
}

// Column 14 calls the activity's method with the library's texts and stays
// on the list with sound 1; the string reaches the method through the V
// form's va_list.
TEST_F(HelpTest, ColumnFourteenCallsTheJavaActivity) {
  for (const auto& [at, text] : {std::pair<uint64_t, std::string>{0x72323, "openHelpLink"},
                                 {0x70727, "(Ljava/lang/String;)V"},
                                 {0x72e39, "https://example.org/help"}})
    image().write_bytes(at, text.c_str(), text.size() + 1);
  use_columns(16, [](int) { return 3; });
  on_menu(MenuClass_SetHelpDialog);
  open_help();
  menu().help_column = 14;
  JniRecorder spy;
  menu_step(kConfirm);
  EXPECT_EQ(spy.lines(), (std::vector<std::string>{"GetStaticMethodID openHelpLink (Ljava/lang/String;)V",
                                                   "NewStringUTF https://example.org/help",
                                                   "CallStaticVoidMethodV openHelpLink https://example.org/help"}));
  EXPECT_EQ(menu().help_mode, 1);
  EXPECT_EQ(menu().help_mode_next, 1);
  EXPECT_EQ(sound_requested(), 1);
  // A tap on its row does the same.
  spy.clear();
  menu().scroll_pos = 44 * 10;  // rows 10.. in view: column 14 is row 4
  menu_touch(kTouchDown, row_x(), row_y(4));
  EXPECT_EQ(menu().help_column, 14);
  EXPECT_TRUE(spy.lines().empty());
  menu_touch(kTouchUp);
  EXPECT_EQ(spy.java(), (std::vector<std::string>{"lookup openHelpLink", "call openHelpLink"}));
  EXPECT_EQ(menu().help_mode_next, 1);
}

// ---- Drawing -----------------------------------------------------------------------------

// Eight rows always, scrolled by the offset, titles null past the last
// column, the highlight on helpColumn; the scroll offset of the list is
// kept across a page view.
TEST_F(HelpTest, TheColumnList) {
  use_columns(10, [](int) { return 3; });
  on_menu(MenuClass_SetHelpDialog);
  open_help();
  struct Case {
    int32_t offset, column;
  };
  for (const Case& c : {Case{0, 0}, Case{44 * 3 + 10, 5}, Case{44 * 9, 12}}) {
    SCOPED_TRACE(c.offset);
    menu().scroll_pos = c.offset;
    menu().help_column = c.column;
    std::vector<LayoutDraw> want = {{377, 0, 0, "", 16}, {378, 0, 0, "", 16}};
    want.front().text = want.back().text = "";
    const int first = c.offset / 44, rem = c.offset % 44;
    for (int i = 0; i < 8; ++i) {
      const int col = first + i;
      want.push_back({379, 32, 44 * i - rem + 8, col < 10 ? "C" + std::to_string(col) : "", 16});
      if (col == c.column) want.push_back({380, 0, 44 * i - rem, want.back().text, 16});
    }
    std::vector<LayoutDraw> got = draw_layouts();
    // The first two are drawn before any row sets the substitution text.
    ASSERT_GE(got.size(), 2u);
    got[0].text = got[1].text = "";
    EXPECT_EQ(got, want);
  }
  // Into a page and back: the list's offset comes back.
  menu().scroll_pos = 88;
  menu().help_column = 2;
  menu_step(kConfirm);
  menu_step();
  EXPECT_EQ(menu().help_mode, 2);
  EXPECT_EQ(menu().scroll_pos, 0);
  menu_step(kCancel);
  menu_step();
  EXPECT_EQ(menu().help_mode, 1);
  EXPECT_EQ(menu().scroll_pos, 88);
}

// The controller look's sites of the row loop: the window's and the texts'
// arguments in the registers, the counter read back after the row's end,
// so that a dispatcher writing 8 there ends the loop.
TEST_F(HelpTest, TheRowLoopSites) {
  use_columns(10, [](int) { return 3; });
  on_menu(MenuClass_SetHelpDialog);
  open_help();
  menu().help_column = 1;
  guest_hook_switch_set(kHookSwitchCtrlUi, true);
  hooks().clear();
  on_menu(MenuClass_DrawHelpColumn, {self()});
  std::vector<uint64_t> want = {0x405abc};
  for (int i = 0; i < 8; ++i) {
    for (uint64_t s : {0x405bdcull, 0x405c4cull, 0x405c8cull}) want.push_back(s);
    if (i == 1) want.push_back(0x405cb0);
    want.push_back(0x405bd4);
  }
  std::vector<uint64_t> seen;
  for (uint64_t s : sites())
    if (s >= 0x405abc && s <= 0x405cb0) seen.push_back(s);
  EXPECT_EQ(seen, want);
  for (const MenuHookSeen& h : hooks()) {
    if (h.site == 0x405c4c) {
      EXPECT_EQ(static_cast<int32_t>(h.x[2]), kRowX);
      EXPECT_EQ((static_cast<int32_t>(h.x[3]) - kRowY) % 44, 0);
      EXPECT_EQ(h.x[4], 588u);
      EXPECT_EQ(h.x[5], 44u);
    }
    if (h.site == 0x405cb0) {
      EXPECT_EQ(h.x[1], 380u);
      EXPECT_EQ(h.x[2], 0u);
      EXPECT_EQ(h.x[3], 44u);
    }
  }
  // A dispatcher that ends the loop after the third row; one that moves
  // the window off the screen.
  hook_action() = [n = 0](GuestContext* c, uint64_t site) mutable {
    if (site == 0x405bd4 && ++n == 3) c->x[28] = 8;
  };
  hooks().clear();
  const std::vector<LayoutDraw> got = draw_layouts();
  int titles = 0;
  for (const LayoutDraw& d : got) titles += d.id == 379 ? 1 : 0;
  EXPECT_EQ(titles, 3);
  // The controller look's protocol for a longer page: -1 at the row's end
  // goes on, the row's head puts the saved counter back: ten rows.
  hook_action() = [d = 0](GuestContext* c, uint64_t site) mutable {
    if (site == 0x405bd4) {
      d = static_cast<int32_t>(c->x[28]);
      c->x[28] = d < 10 ? 0xffffffffu : 8u;
    }
    if (site == 0x405bdc) c->x[28] = static_cast<uint32_t>(d);
  };
  std::vector<int32_t> rows;
  for (const LayoutDraw& d : draw_layouts())
    if (d.id == 379) rows.push_back(d.dy);
  EXPECT_EQ(rows, (std::vector<int32_t>{8, 52, 96, 140, 184, 228, 272, 316, 360, 404}));
  hook_action() = nullptr;
}

// The page view: the title, rows 0 to n + 1 of the view within the row
// count, offset by the scroll; the small font for the data's column.
TEST_F(HelpTest, ThePageView) {
  use_columns(6, [](int c) { return c == 3 ? 40 : 2; });
  gc()->help_small_font_column = 3;
  struct Case {
    const char* name;
    int32_t column, offset;
    float size;
  };
  for (const Case& c : {Case{"long column", 3, 24 * 5 + 7, 12}, Case{"short column", 2, 0, 16},
                        Case{"past the last column", 9, 0, 16}}) {
    SCOPED_TRACE(c.name);
    on_menu(MenuClass_SetHelpDialog_script, {w(c.column), 0, 0});
    open_help();
    menu().scroll_pos = c.offset;
    const int lines = c.column == 3 ? 40 : c.column < 6 ? 2 : -1;
    const int rows = lines + 1;  // the lines and the closing empty one
    EXPECT_EQ(menu().scroll_rows, c.column < 6 ? rows : 0);
    const std::string title = c.column < 6 ? "C" + std::to_string(c.column) : "";
    std::vector<LayoutDraw> want = {{377, 0, 0, "", 16}, {382, 0, 0, title, 16}};
    const int n = (kListH - 4) / 24, first = c.offset / 24, rem = c.offset % 24;
    for (int i = 0; i <= n + 1 && i < menu().scroll_rows; ++i) {
      const int l = first + i;
      want.push_back(
          {383, 32, 4 + 24 * i - rem, l < lines ? std::to_string(c.column) + "." + std::to_string(l) : "", c.size});
    }
    std::vector<LayoutDraw> got = draw_layouts();
    ASSERT_GE(got.size(), 1u);
    got[0].text = "";
    EXPECT_EQ(got, want);
    EXPECT_EQ(guest_ptr<KelFont>(g().font)->current_size, 16.0f);
    on_menu(MenuClass_MenuEnd);
  }
}

// The event script's HELP command opens the help screen through the
// script's opening (b[1] the list, b[2] the column, b[3] the page) and asks
// the field for the help screen's mode.
TEST_F(HelpTest, TheScriptCommand) {
  use_columns(16, [](int) { return 3; });
  fieldimage::FieldImage::install_script_tables(reinterpret_cast<uint8_t*>(image().base()));
  struct Case {
    const char* name;
    uint8_t list, column, page;
    int32_t mode, help_column, help_page, from_list;
  };
  const Case cases[] = {{"a page", 0, 5, 2, 2, 5, 2, 0}, {"the list", 3, 5, 2, 1, 0, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MenuClass& m = menu();
    m.help_mode = m.help_column = m.help_page = m.help_from_list = 77;
    m.mode = kMenuHelp;
    std::vector<uint8_t> line{118, c.list, c.column, c.page, 0};
    FieldEventRegistry& r = gc()->field.registry;
    r = FieldEventRegistry{};
    r.action = 3;
    call(FieldClass_MoveScript, {guest_addr(&gc()->field), guest_addr(line.data()), guest_addr(&r)});
    EXPECT_EQ(m.help_mode, c.mode);
    EXPECT_EQ(m.help_column, c.help_column);
    EXPECT_EQ(m.help_page, c.help_page);
    EXPECT_EQ(m.help_from_list, c.from_list);
    EXPECT_EQ(r.wait, 1);
    EXPECT_EQ(r.mode_change, 1);
    EXPECT_EQ(static_cast<uint32_t>(r.mode), fieldimage::kHelpWord);
  }
}

}  // namespace

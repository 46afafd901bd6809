// The menus' tests: the drawing kit's game object (its graphics object on a
// font, the interface image set with the cells of the buttons, icons, scroll
// bar, cursors and window frames) with the game-data builder's layout file
// and system messages loaded by the game's own readers, the menu object
// inside it (closed: is_open 0, as the save scene uses it), the game's view
// with its touch panel fed step by step (events, then the panel's update, as
// the platform and the engine do), and the hooks: a recorder of every site
// that can rewrite registers, switches on or off per test. The step driver
// runs the open menu as the game does: the key words and the touch panel
// for the step, GameClass::MainFunc (MenuFunc while the menu is open, its
// MenuEnd once closed), DrawMenu into the frame lists, and the effect sound
// the step asked the game's sound control for.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/core/data/message_tables.guest.h"
#include "game/core/data/rom_reader.h"
#include "game/core/draw/draw_kit_fixture.h"
#include "game/core/draw/strings.guest.h"
#include "game/core/top/game_step.guest.h"
#include "game/engine/graphics/graphics3d.h"
#include "game/engine/graphics/touch_panel.guest.h"
#include "game/engine/graphics/touch_panel.h"
#include "game/engine/platform/memory_lists.guest.h"
#include "game/menu/menu_class.h"
#include "game/menu/menu_modes.guest.h"
#include "game/menu/menu_widgets.guest.h"
#include "runtime/guest_hooks.h"
#include "runtime/hook_switches.h"
#include "support/game_data_builder.h"

// What a hook saw at a site: the site and the registers it read.
struct MenuHookSeen {
  uint64_t site;
  uint64_t x[32];
  float s0, s1;
};

// Entry n's rectangle in MenuTest::use_distinct_layout's layout.
struct MenuLayoutRect {
  int32_t x, y, w, h;
};
inline MenuLayoutRect menu_distinct_rect(int n) { return {(n * 7) % 500, (n * 11) % 300, 60 + n % 9, 30 + n % 13}; }

class MenuTest : public DrawKitTest {
 protected:
  void SetUp() override {
    DrawKitTest::SetUp();
    rom_reader_reset_for_tests();
    create(1.0f, 16);
    g().font = font_;
    kit_cells();
    view_ = std::make_unique<KelView>();
    std::memset(static_cast<void*>(view_.get()), 0, sizeof(KelView));
    graphics_state().view = guest_addr(view_.get());
    call(KelTouchPanel_Initialize, {panel_addr()});
    hooks() = {};
    guest_hook_install(GuestHook::kEnhText, record_hook);
    guest_hook_install(GuestHook::kCtrlUi, record_hook);
    gl_frame_clear_lists();
  }
  void TearDown() override {
    guest_hook_switch_set(kHookSwitchEnhance | kHookSwitchCtrlUi, false);
    hooks() = {};
    if (opened_ && menu().is_open != 0) on_menu(MenuClass_MenuEnd);
    if (!layout_.empty()) data_extent_forget(guest_addr(layout_.data()));
    if (!messages_.empty()) data_extent_forget(guest_addr(messages_.data()));
    graphics_state().view = 0;
    rom_reader_reset_for_tests();
    DrawKitTest::TearDown();
  }

  // ---- The game data ----

  // A layout of 480 entries that all differ (column 1 the message n % 5,
  // column 8 n % 17), five system messages, no rows added to the lists and
  // an active party of 4: what the mode machine's tests share.
  void use_distinct_layout() {
    std::vector<gamedata::LayoutEntry> entries(480);
    for (int n = 0; n < 480; ++n) entries[n] = layout_entry(n, menu_distinct_rect(n));
    use_layout(entries);
    use_messages({"", "One", "Two", "Three", "Four"});
    library_ints(0, 4);
  }

  // Entry n of the distinct layout's kind (column 1 n % 5, column 8 n % 17)
  // at a rectangle.
  static gamedata::LayoutEntry layout_entry(int n, MenuLayoutRect r) {
    gamedata::LayoutEntry e;
    e.type = 1;
    e.param = static_cast<int16_t>(n % 5);
    e.x = static_cast<uint16_t>(r.x);
    e.y = static_cast<int16_t>(r.y);
    e.w = static_cast<uint16_t>(r.w);
    e.h = static_cast<int16_t>(r.h);
    e.flags = static_cast<uint8_t>(n % 17);
    return e;
  }
  // The layout table from its entries (the count stored: `count`, or theirs).
  void use_layout(const std::vector<gamedata::LayoutEntry>& entries, int count = -1) {
    if (!layout_.empty()) data_extent_forget(guest_addr(layout_.data()));
    layout_ = gamedata::layout_file(entries, count);
    data_extent_note(guest_addr(layout_.data()), static_cast<int64_t>(layout_.size()));
    gc()->layout_table = guest_addr(layout_.data());
  }
  // The system message table read from a message section of these texts by
  // the game's reader, under memory list 2 (not the frame's).
  void use_messages(const std::vector<std::string>& texts) {
    std::vector<std::vector<std::string>> entries;
    for (const std::string& t : texts) entries.push_back({t});
    if (!messages_.empty()) data_extent_forget(guest_addr(messages_.data()));
    messages_ = gamedata::message_section(entries);
    data_extent_note(guest_addr(messages_.data()), static_cast<int64_t>(messages_.size()));
    call(setMemoryListType, {2});
    ctx()->x[8] = guest_addr(&gc()->system_messages);
    call(GameClass_LoadMessageData_UTF8, {game(), guest_addr(messages_.data()), 0, 0, 1, 6});
    call(resetMemoryListType);
    ASSERT_EQ(gc()->system_messages.count, static_cast<int32_t>(texts.size()));
  }
  std::string message(int n) const {
    return guest_ptr<const char>(guest_read<uint64_t>(gc_const()->system_messages.entries + 8ull * n));
  }

  // ---- The menu object ----

  MenuClass& menu() { return gc()->menu; }
  uint64_t menu_addr() { return guest_addr(&gc()->menu); }
  // A method of the menu object.
  uint64_t on_menu(GuestFn fn, std::initializer_list<uint64_t> args = {}, std::initializer_list<float> s = {}) {
    std::vector<uint64_t> x{menu_addr()};
    x.insert(x.end(), args.begin(), args.end());
    return call_with(fn, x, std::vector<float>(s));
  }
  void init_widgets(bool reset) { on_menu(MenuClass_InitWidget, {reset ? 1u : 0u}); }
  void add(int32_t id, int32_t param) { on_menu(MenuClass_AddWidget, {w(id), w(param)}); }
  void add(int32_t id, int32_t x, int32_t y, int32_t wd, int32_t h, int32_t param) {
    on_menu(MenuClass_AddWidget_rect, {w(id), w(x), w(y), w(wd), w(h), w(param)});
  }
  void set_scroll(int32_t id, int32_t row_height, int32_t step, int32_t flags) {
    on_menu(MenuClass_SetScroll, {w(id), w(row_height), w(step), w(flags)});
  }
  void move_widgets() { on_menu(MenuClass_MoveWidget); }
  void draw_widgets() { on_menu(MenuClass_DrawWidget, {self()}); }
  static uint64_t w(int32_t v) { return static_cast<uint32_t>(v); }

  // ---- Touches ----

  uint64_t panel_addr() { return guest_addr(&view_->touch_panel); }
  KelTouchPanel& panel() { return view_->touch_panel; }
  void touch_event(int32_t action, float x = 0, float y = 0) {
    call(KelTouchPanel_SetData, {panel_addr(), w(action), 0}, {x, y});
  }
  // One logic step: the panel's update, then the menu's touch handling.
  void step() {
    call(KelTouchPanel_Update, {panel_addr()});
    move_widgets();
  }
  void step_down(float x, float y) {
    touch_event(kTouchDown, x, y);
    step();
  }
  void step_move(float x, float y) {
    touch_event(kTouchMove, x, y);
    step();
  }
  void step_up() {
    touch_event(kTouchUp);
    step();
  }

  // ---- The step driver ----

  // This step's key words (GameClass::KeyTrigger, KeyRepeat).
  void keys(uint32_t trigger, uint32_t repeat = 0) {
    gc()->key_trigger = trigger;
    gc()->key_repeat = repeat;
  }
  // One 30 ms logic step of the open menu: the touch panel's update, then
  // GameClass::MainFunc with no scene behind the menu. The effect sound it
  // requested (0 for none) is kept in `sound_`.
  void menu_step(uint32_t trigger = 0, uint32_t repeat = 0) {
    keys(trigger, repeat);
    gc()->scene = -1;
    gc()->sound_ctrl = SoundCtrlClass{};
    call(KelTouchPanel_Update, {panel_addr()});
    call(GameClass_MainFunc, {game()});
    sound_ = gc()->sound_ctrl.request[1] != 0 ? gc()->sound_ctrl.id[1] : 0;
    keys(0);
  }
  void menu_touch(int32_t action, float x = 0, float y = 0, uint32_t trigger = 0) {
    touch_event(action, x, y);
    menu_step(trigger);
  }
  int32_t sound_requested() const { return sound_; }
  // Opens the menu in a mode as the field and the title do.
  void open_menu(int32_t mode) {
    opened_ = true;
    call(MenuClass_MenuInit, {menu_addr(), w(mode), 1});
  }
  // The party: slot k holds member record ids[k] (-1 empty).
  void party(const std::vector<int32_t>& ids) {
    gc()->party_set = 0;
    for (int k = 0; k < 8; ++k) gc()->party_ids[0][k] = k < static_cast<int>(ids.size()) ? ids[k] : -1;
  }
  // The library's words the menu reads through its offset table: the rows
  // added to the lists and the active party count.
  void library_ints(int32_t row_add, int32_t party_count) {
    ints_[0] = row_add;
    ints_[1] = party_count;
    image().write<uint64_t>(0x465138, 0);
    image().write<int32_t>(0x465138, row_add);
    image().write<uint64_t>(0x45ca80, image().addr(0x465138));
    image().write<uint64_t>(0x45ca60, guest_addr(&ints_[1]));
  }

  // ---- Hooks ----

  static std::vector<MenuHookSeen>& hooks() {
    static std::vector<MenuHookSeen> seen;
    return seen;
  }
  // What the recorder does at a site after noting it (rewrite registers).
  static std::function<void(GuestContext*, uint64_t)>& hook_action() {
    static std::function<void(GuestContext*, uint64_t)> action;
    return action;
  }
  static int record_hook(GuestContext* c, uint64_t site) {
    MenuHookSeen s{site, {}, guest_float(c, 0), guest_float(c, 1)};
    std::memcpy(s.x, c->x, sizeof s.x);
    hooks().push_back(s);
    if (hook_action()) hook_action()(c, site);
    return 0;
  }
  std::vector<uint64_t> sites() const {
    std::vector<uint64_t> out;
    for (const MenuHookSeen& s : hooks()) out.push_back(s.site);
    return out;
  }

  // ---- The frame lists ----

  struct Frame {
    FrameVertexList vertices;
    std::vector<DrawRecord> draws;
  };
  // What `draw` adds to the frame lists, from empty lists.
  static Frame drawn(const std::function<void()>& draw) {
    gl_frame_clear_lists();
    draw();
    return {gl_frame.vertices, gl_frame.draws};
  }
  // The menu's drawing of this frame, from empty frame lists.
  Frame menu_frame() {
    return drawn([this] { on_menu(MenuClass_DrawMenu, {self()}); });
  }
  // A drawing after a first one whose glyphs the font has made since, so
  // that its texts are drawn.
  Frame synced(const std::function<void()>& draw) {
    drawn(draw);
    sync(true);
    return drawn(draw);
  }
  // GameClass::DrawString of a text at (x, y) in an alignment, in the
  // current colour and font size.
  void draw_text(const char* t, int32_t x, int32_t y, int32_t align) {
    call(GameClass_DrawString_graphics, {game(), guest_addr(t), w(x), w(y), w(align)});
  }
  // Whether `part`'s vertices come in `whole` as one run: places and
  // texture coordinates, and their colours unless `colours` is false.
  static bool contains(const Frame& whole, const Frame& part, bool colours = true) {
    const size_t n = part.vertices.size();
    if (n == 0 || n > whole.vertices.size()) return false;
    const auto same = [&](size_t at) {
      for (size_t i = 0; i < n; ++i) {
        const FrameVertex &a = whole.vertices[at + i], &b = part.vertices[i];
        if (std::memcmp(a.pos, b.pos, sizeof a.pos) != 0 || std::memcmp(a.uv, b.uv, sizeof a.uv) != 0) return false;
        if (colours && std::memcmp(a.col, b.col, sizeof a.col) != 0) return false;
      }
      return true;
    };
    for (size_t at = 0; at + n <= whole.vertices.size(); ++at)
      if (same(at)) return true;
    return false;
  }
  static bool identical(const Frame& a, const Frame& b) {
    return a.draws.size() == b.draws.size() && a.vertices.size() == b.vertices.size() &&
           std::memcmp(a.draws.data(), b.draws.data(), a.draws.size() * sizeof(DrawRecord)) == 0 &&
           std::memcmp(a.vertices.data(), b.vertices.data(), a.vertices.size() * sizeof(FrameVertex)) == 0;
  }
  // Both frames the same, vertex for vertex and draw for draw.
  static void expect_same(const Frame& got, const Frame& want) {
    ASSERT_EQ(got.draws.size(), want.draws.size());
    ASSERT_EQ(got.vertices.size(), want.vertices.size());
    for (size_t i = 0; i < got.draws.size(); ++i)
      EXPECT_EQ(std::memcmp(&got.draws[i], &want.draws[i], sizeof(DrawRecord)), 0) << "draw " << i;
    for (size_t i = 0; i < got.vertices.size(); ++i)
      EXPECT_EQ(std::memcmp(&got.vertices[i], &want.vertices[i], sizeof(FrameVertex)), 0) << "vertex " << i;
  }

 private:
  const GameClass* gc_const() const { return reinterpret_cast<const GameClass*>(game_.data()); }
  // Distinct sizes per piece, so that a draw of the wrong cell shows: the
  // frames of windows (20), borders (28, 138, 153) and buttons (36, 44),
  // the icons 1-3, the cursors' marks 4-11 and the scroll bar's cells 12-19.
  void kit_cells() {
    for (int style : {20, 28, 36, 44, 138, 153})
      for (int k = 0; k < 8; ++k)
        cell(style + k, static_cast<int16_t>(k & 1), static_cast<int16_t>(style % 32), static_cast<int16_t>(k),
             static_cast<int16_t>(4 + k + style % 7), static_cast<int16_t>(3 + k + style % 5));
    for (int n = 1; n <= 19; ++n)
      cell(n, static_cast<int16_t>(n & 1), static_cast<int16_t>(2 * n), static_cast<int16_t>(n),
           static_cast<int16_t>(6 + n), static_cast<int16_t>(5 + n % 4));
  }

  std::unique_ptr<KelView> view_;
  std::vector<uint8_t> layout_, messages_;
  int32_t sound_ = 0;
  bool opened_ = false;  // a menu this test opened is closed at its end
  int32_t ints_[2] = {0, 0};
};

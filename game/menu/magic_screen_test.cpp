// The magic screen's steps: the command list, the grid, the target choice
// and the cast, on the builder's magic, the member's command list and the
// temporary list as the game state holds them, the real widget sets and
// sound control.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "game/core/draw/strings.guest.h"
#include "game/core/draw/text.guest.h"
#include "game/engine/text/font.guest.h"
#include "game/menu/item_use_fixture.h"
#include "game/menu/magic_screen.guest.h"
#include "game/menu/widget_sets.guest.h"
#include "game/ui/menu_item.h"
#include "game/ui/menu_widget.guest.h"

namespace {

using gamedata::MagicFields;

constexpr uint32_t kLeft = 0x10010, kRight = 0x40040;

class MagicScreenTest : public ItemUseTest {
 protected:
  enum Magic : int32_t { kHeal = 1, kWarp, kWarpClosing, kHealAll, kNothing };
  void SetUp() override {
    ItemUseTest::SetUp();
    const MagicFields heal = heal_magic(30, 10);
    MagicFields warp;
    warp.event = 3;
    warp.cost = 20;
    MagicFields closing = warp;
    closing.use_flags = 0x10;
    MagicFields all = heal;
    all.target_flags = 2;
    load_magic({gamedata::magic_fields({}), gamedata::magic_fields(heal), gamedata::magic_fields(warp),
                gamedata::magic_fields(closing), gamedata::magic_fields(all), gamedata::magic_fields({})});
    guest_write<uint8_t>(gc()->field.system_data + 37, 40);  // the first item-use flag
    gc()->command_list_ids = guest_addr(command_ids_.data());
    gc()->command_list_flags = guest_addr(command_flags_.data());
    menu().mode = kMenuMagic;
    menu().sub_state = 0;
    menu().current_member = 0;
  }
  // The member's command list: n commands.
  void commands(int32_t n) { gc()->command_list_count = n; }
  // The temporary list: these magic ids, the selectable ones marked.
  void list(const std::vector<int32_t>& ids, const std::vector<bool>& selectable) {
    GameClass* g = gc();
    g->temp_kind = 2;
    g->temp_count = static_cast<int32_t>(ids.size());
    for (uint32_t& b : g->temp_select_bits) b = 0;
    for (size_t i = 0; i < ids.size(); ++i) {
      g->temp_entries[i] = ids[i];
      if (selectable[i]) g->temp_select_bits[i / 32] |= 1u << (i % 32);
    }
    g->temp_cursor = 0;
  }
  // Into sub-state s with its widgets.
  void enter(int32_t s) {
    menu().sub_state = s;
    on_menu(MenuClass_ResetWidget, {1, 1});
  }
  int32_t magic_step(uint32_t trigger = 0, uint32_t repeat = 0, int32_t release = 0) {
    return direct(MenuClass_MagicFunc, trigger, repeat, 0, release);
  }
  // A cursor move: from a place, by a key or a tap, to a place, with its sound.
  struct CursorMove {
    const char* what;
    int32_t from;
    uint32_t repeat;
    int32_t release;
    int32_t to;
    int32_t sound;
  };
  bool item_flag(int32_t n) { return (gc()->field.flags_f1[(40 + n) / 32] >> ((40 + n) % 32) & 1) != 0; }

  std::vector<int32_t> command_ids_ = std::vector<int32_t>(8, 0);
  std::vector<uint8_t> command_flags_ = std::vector<uint8_t>(8, 0);
};

// Sub-state 0: no commands, the cursor clamped at both ends, a tap on a row,
// the confirm that opens the grid.
TEST_F(MagicScreenTest, TheCommandList) {
  commands(0);
  EXPECT_EQ(magic_step(kConfirm), 0) << "no commands: confirm does nothing";
  EXPECT_EQ(menu().sub_state, 0);
  EXPECT_EQ(magic_step(0, kDown), 0);
  EXPECT_EQ(menu().magic_command, 0);

  commands(3);
  const CursorMove moves[] = {
      {"down", 0, kDown, 0, 1, 1}, {"down at the last", 2, kDown, 0, 2, 0}, {"up at the first", 0, kUp, 0, 0, 0},
      {"up", 2, kUp, 0, 1, 1},     {"a tap on row 2", 0, 0, 20002, 2, 1},   {"a tap past the list", 0, 0, 20003, 0, 0},
  };
  enter(0);
  for (const auto& c : moves) {
    SCOPED_TRACE(c.what);
    menu().magic_command = c.from;
    EXPECT_EQ(magic_step(0, c.repeat, c.release), c.sound);
    EXPECT_EQ(menu().magic_command, c.to);
    EXPECT_EQ(menu().sub_state, 0);
  }
  list({kHeal, kWarp, kHeal, kHeal, kHeal}, {true, true, true, true, true});
  menu().magic_command = 1;
  menu().scroll_pos = 44;
  EXPECT_EQ(magic_step(0, 0, 20001), 1) << "a tap on the chosen row";
  EXPECT_EQ(menu().sub_state, 1);
  EXPECT_EQ(menu().saved_scroll, 44);
  EXPECT_EQ(menu().scroll_pos, 0);
  EXPECT_EQ(menu().scroll_id_step, 2);
  EXPECT_EQ(menu().scroll_rows, 3) << "5 entries in rows of 2";
  EXPECT_EQ(menu().target_all, 0);
}

// Sub-state 1: moves outside the list ignored, rows by up and down, taps,
// a tap on the cursor's cell selects; an unselectable entry; the field
// event's magic with too little and with enough MP; a targeted magic.
TEST_F(MagicScreenTest, TheGrid) {
  commands(2);
  list({kHeal, kNothing, kWarp, kWarpClosing, kHeal}, {true, false, true, true, true});
  enter(1);
  const CursorMove moves[] = {
      {"left at 0", 0, kLeft, 0, 0, 0},         {"right", 0, kRight, 0, 1, 1},
      {"down: a row", 1, kDown, 0, 3, 1},       {"up: a row", 3, kUp, 0, 1, 1},
      {"down past the end", 3, kDown, 0, 3, 0}, {"right past the end", 4, kRight, 0, 4, 0},
      {"a tap on a cell", 0, 0, 20003, 3, 1},   {"a tap past the list", 0, 0, 20007, 0, 0},
  };
  for (const auto& c : moves) {
    SCOPED_TRACE(c.what);
    gc()->temp_cursor = c.from;
    EXPECT_EQ(magic_step(0, c.repeat, c.release), c.sound);
    EXPECT_EQ(gc()->temp_cursor, c.to);
    EXPECT_EQ(menu().sub_state, 1);
  }
  gc()->temp_cursor = 1;
  EXPECT_EQ(magic_step(kConfirm), 3) << "unselectable";
  EXPECT_EQ(menu().sub_state, 1);

  member(0).mp = 19;
  gc()->temp_cursor = 2;
  EXPECT_EQ(magic_step(0, 0, 20002), 3) << "a field event with too little MP";
  EXPECT_FALSE(item_flag(2));
  member(0).mp = 50;
  EXPECT_EQ(magic_step(0, 0, 20002), 1) << "a tap on the cursor's cell selects";
  EXPECT_TRUE(item_flag(2)) << "the event called";
  EXPECT_EQ(member(0).mp, 30) << "the cost paid";
  EXPECT_EQ(last_result() & 0xff, 0u);
  gc()->temp_cursor = 3;
  EXPECT_EQ(magic_step(kConfirm), 1);
  EXPECT_EQ(last_result() & 0xff, 1u) << "flag 0x10 closes the menu";
  EXPECT_EQ(member(0).mp, 10);

  party({0, -1, 1, 2});
  for (int s = 0; s < 4; ++s) menu().member_model_key[s] = -1;
  gc()->temp_cursor = 0;
  EXPECT_EQ(magic_step(kConfirm), 1);
  EXPECT_EQ(menu().sub_state, 2);
  EXPECT_EQ(menu().target_slot, 0) << "the first occupied slot";
  EXPECT_EQ(menu().member_model_key[2] & 0xffff, 31) << "the party's pictures";
  EXPECT_NE(menu().target_list, 0u);
}

// A member change in the grid goes back to the commands of the new member
// with command 0; the change to the same slot does nothing.
TEST_F(MagicScreenTest, AMemberChangeInTheGrid) {
  commands(2);
  list({kHeal, kHeal}, {true, true});
  enter(1);
  menu().magic_command = 1;
  gc()->temp_cursor = 1;
  menu().scroll_pos = 30;
  EXPECT_EQ(magic_step(0, 0x208), 1);
  EXPECT_EQ(menu().current_member, 1);
  EXPECT_EQ(menu().sub_state, 0);
  EXPECT_EQ(menu().magic_command, 0);
  EXPECT_EQ(menu().scroll_pos, 0);
  EXPECT_EQ(gc()->temp_cursor, 0);
  party({0, -1, -1});
  menu().current_member = 0;
  enter(1);
  EXPECT_EQ(magic_step(0, 0x208), 0) << "the only member";
  EXPECT_EQ(menu().sub_state, 1);
  EXPECT_EQ(magic_step(kCancel), 1);
  EXPECT_EQ(menu().sub_state, 0);
}

// The target choice: keys, the cast without and with an effect, back to the
// target choice while the caster can pay, else to the grid with the cursor
// kept.
TEST_F(MagicScreenTest, TargetAndCast) {
  commands(1);
  // The refill after a cast finds no magic for this data set's command: the
  // list is put back as the game's own refill would leave it.
  const auto refilled = [&](int32_t cursor) {
    EXPECT_EQ(gc()->temp_count, 0) << "refilled";
    EXPECT_EQ(gc()->temp_cursor, cursor) << "the cursor kept";
    list({kNothing, kHeal, kHealAll}, {true, true, true});
    gc()->temp_cursor = cursor;
  };
  list({kNothing, kHeal, kHealAll}, {true, true, true});
  gc()->temp_cursor = 1;
  enter(1);
  EXPECT_EQ(magic_step(kConfirm), 1);
  ASSERT_EQ(menu().sub_state, 2);
  EXPECT_EQ(magic_step(0, kDown), 1);
  EXPECT_EQ(menu().target_slot, 1);
  EXPECT_EQ(magic_step(0x250050), 0) << "no switch to all for this magic";
  EXPECT_EQ(menu().target_all, 0);

  stats(1, {100, 100, 0, 50});
  EXPECT_EQ(magic_step(kConfirm), 3) << "no effect";
  EXPECT_EQ(menu().sub_state, 2);
  EXPECT_EQ(member(0).mp, 50);

  stats(1, {10, 100, 0, 50});
  EXPECT_EQ(magic_step(0, 0, 20001), 2) << "a tap on the target's row casts";
  EXPECT_EQ(member(1).hp, 40);
  EXPECT_EQ(member(0).mp, 40);
  EXPECT_EQ(menu().sub_state, 3);
  refilled(1);
  magic_step();
  EXPECT_EQ(menu().sub_state, 2) << "the caster can pay again";

  member(0).mp = 19;
  EXPECT_EQ(magic_step(kConfirm), 2);
  EXPECT_EQ(member(0).mp, 9);
  EXPECT_EQ(menu().sub_state, 3);
  refilled(1);
  magic_step();
  EXPECT_EQ(menu().sub_state, 1) << "too little MP: back to the grid";
  EXPECT_EQ(gc()->temp_cursor, 1);

  // A magic that may switch: the toggle, then the whole party.
  gc()->temp_cursor = 2;
  member(0).mp = 50;
  EXPECT_EQ(magic_step(kConfirm), 1);
  ASSERT_EQ(menu().sub_state, 2);
  EXPECT_EQ(magic_step(0x250050), 1);
  EXPECT_EQ(menu().target_all, 1);
  for (int id = 1; id < 3; ++id) stats(id, {10, 100, 0, 50});
  EXPECT_EQ(magic_step(0, 0, 402), 2);
  EXPECT_EQ(member(1).hp, 40) << "every member, formula 6 not split";
  EXPECT_EQ(member(2).hp, 40);
  refilled(2);
  EXPECT_EQ(magic_step(), 0);
  EXPECT_EQ(menu().sub_state, 2);
  EXPECT_EQ(menu().target_all, 1) << "the same targets again";
  EXPECT_EQ(magic_step(kCancel), 1);
  EXPECT_EQ(menu().sub_state, 1);
  EXPECT_EQ(menu().target_all, 0);
}

// The target panel's rows under real taps: a first tap highlights a row, a
// second on it casts; a tap on an empty slot's row does nothing.
TEST_F(MagicScreenTest, FirstTapMarksSecondCasts) {
  std::vector<gamedata::LayoutEntry> entries(480);
  for (int n = 0; n < 480; ++n) entries[n] = layout_entry(n, menu_distinct_rect(n));
  entries[144] = layout_entry(144, {0, 0, 640, 420});  // the list at (144, 2), rows 50 high
  use_layout(entries);
  party({0, -1, 2});
  commands(1);
  list({kHeal}, {true});
  enter(1);
  EXPECT_EQ(magic_step(kConfirm), 1);
  ASSERT_EQ(menu().sub_state, 2);
  const uint64_t rows = call(MenuWidget_GetItem, {menu().target_list, 0});
  ASSERT_NE(rows, 0u);
  const auto row = [&](int k) { return guest_read<uint64_t>(ui::item_list(rows)->items + 8ull * k); };
  stats(2, {10, 100, 0, 50});
  const auto tap = [&](int k) { tap_target_row(k, [&] { magic_step(); }); };
  tap(1);
  EXPECT_EQ(guest_read<uint64_t>(rows + 224), row(0)) << "an empty slot's row: nothing";
  tap(2);
  EXPECT_EQ(guest_read<uint64_t>(rows + 224), row(2)) << "the first tap highlights";
  EXPECT_EQ(member(2).hp, 10);
  EXPECT_EQ(menu().sub_state, 2);
  tap(2);
  EXPECT_EQ(member(2).hp, 40) << "the second casts";
  EXPECT_EQ(menu().target_slot, 2);
  EXPECT_EQ(menu().sub_state, 3);
}

}  // namespace

namespace {

// The drawing: the help window's lines, the grid's and the command list's
// frames at their hook sites, the cells' names and icons.
class MagicDrawTest : public MagicScreenTest {
 protected:
  void SetUp() override {
    MagicScreenTest::SetUp();
    // The stand-in's Latin face, so that texts draw: the font made anew.
    call(KelFont_dtor, {font_});
    call(KelFont_ctor, {font_});
    f().language_type = 0;
    create(1.0f, 16);
    std::vector<std::string> texts;
    for (int n = 0; n < 510; ++n) texts.push_back("m" + std::to_string(n));
    use_messages(texts);
    MGC_DATA* magic = guest_ptr<MGC_DATA>(gc()->mgc_table);
    for (int i = 1; i < 6; ++i) {
      magic[i].name = guest_addr(names_[i - 1]);
      magic[i].help = guest_addr(helps_[i - 1]);
    }
    commands_.assign(3, COMMANDABILITY_DATA{});
    commands_[1].name = guest_addr("Cmd1");
    commands_[1].help = guest_addr("Cmd1 help");
    commands_[2].name = guest_addr("Cmd2");
    gc()->command_ability_data = guest_addr(commands_.data());
    gc()->command_ability_count = 3;
    fusions_.assign(2, FUSION_DATA{});
    fusions_[1].magic = 5;
    fusions_[1].part[0] = {2, 1};   // magic 1
    fusions_[1].part[1] = {1, 40};  // a command ability past the table
    gc()->fusion_data = guest_addr(fusions_.data());
    gc()->fusion_count = 2;
  }
  MGC_DATA& magic(int id) { return guest_ptr<MGC_DATA>(gc()->mgc_table)[id]; }
  Frame help(int32_t id, int32_t x, int32_t y) {
    return synced([&] { on_menu(MenuClass_DrawMagicHelp, {self(), w(id), w(x), w(y)}); });
  }

  const char* names_[5] = {"Heal", "Warp", "Gate", "Heal All", "Fused"};
  const char* helps_[5] = {"heals", "warps", "gates", "heals all", "fuses"};
  std::vector<COMMANDABILITY_DATA> commands_;
  std::vector<FUSION_DATA> fusions_;
};

// The school line, the fusion's parts (a missing one as the empty text) and
// the cost by its kind, between the name and the description, at 14 units.
TEST_F(MagicDrawTest, TheHelpWindow) {
  magic(1).category = 2;
  magic(1).level = 3;
  magic(1).param2 = 1;
  magic(1).mp_cost = 12;
  magic(5).category = 16;
  magic(5).param2 = 2;
  magic(5).mp_cost = 7;
  const auto head = [&](const char* name) {
    call(GameClass_SetColor_int, {game(), 0xffffffffu});
    set_size(14);
    draw_text(name, 52, 24, 9);
  };
  const auto tail = [&](const char* help) {
    call(GameClass_DrawStringMultiLine_graphics, {game(), guest_addr(help), 52, 42, 9, 572});
    set_size(16);
  };
  expect_same(help(1, 40, 20), synced([&] {
                head("Heal");
                draw_text("m137 m503m233", 380, 24, 9);
                draw_text("m139", 220, 24, 9);
                draw_text("12", 320, 24, 12);
                tail("heals");
              }));
  EXPECT_FALSE(identical(synced([&] { draw_text("Heal", 52, 24, 9); }), drawn([] {}))) << "the texts are drawn";
  expect_same(help(5, 40, 20), synced([&] {
                head("Fused");
                draw_text("Heal", 480, 24, 12);
                draw_text("m7", 500, 24, 10);
                draw_text("", 520, 24, 9);
                draw_text("m140", 220, 24, 9);
                draw_text("7", 320, 24, 12);
                tail("fuses");
              }));
  magic(2).category = 4;  // neither a school nor a fusion; cost kind 0
  expect_same(help(2, 40, 20), synced([&] {
                head("Warp");
                draw_text("", 320, 24, 12);
                tail("warps");
              }));
  for (const int32_t id : {0, 6, -1}) EXPECT_TRUE(help(id, 40, 20).draws.empty()) << id;
}

// The grid: (rows + 1) x columns frames at the cell site with their x in
// x2, the cursor's x in x1 at its site; the command list: rows + 1 frames
// and the hooks around each command's name (x1 the name); the icon strip's
// site last.
TEST_F(MagicDrawTest, FramesAtTheirSites) {
  std::vector<gamedata::LayoutEntry> entries(480);
  for (int n = 0; n < 480; ++n) entries[n] = layout_entry(n, menu_distinct_rect(n));
  entries[155] = layout_entry(155, {20, 60, 600, 224});
  entries[157] = layout_entry(157, {30, 70, 200, 204});
  use_layout(entries);
  command_ids_ = {1, 2, 50, 0, 0, 0, 0, 0};  // 50: past the ability table, no name
  commands(3);
  list({1, 2, 4}, {true, false, true});
  gc()->temp_cursor = 2;
  guest_hook_switch_set(kHookSwitchEnhance | kHookSwitchCtrlUi, true);
  for (const int32_t row_add : {0, 1}) {
    SCOPED_TRACE(row_add);
    library_ints(row_add, 4);
    for (const int32_t sub : {0, 1}) {
      SCOPED_TRACE(sub);
      enter(sub);
      hooks().clear();
      drawn([&] { on_menu(MenuClass_DrawMagic, {self()}); });
      const int32_t n = 5 + row_add;
      std::vector<uint64_t> cells, rows, names;
      uint64_t cursor_x = ~0ull;
      for (const MenuHookSeen& h : hooks()) {
        if (h.site == 0x40d208) cells.push_back(h.x[2]);
        if (h.site == 0x40d7f0) rows.push_back(h.x[2]);
        if (h.site == 0x40d8a4) names.push_back(h.x[1]);
        if (h.site == 0x40d36c) cursor_x = h.x[1];
      }
      ASSERT_EQ(cells.size(), static_cast<size_t>(2 * (n + 1)));
      for (size_t i = 0; i < cells.size(); ++i) EXPECT_EQ(cells[i], 22u + 294u * (i % 2)) << i;
      EXPECT_EQ(cursor_x, 0xffffffffu) << "entry 2: column 0 of row 1, at 0 x 294 - 1";
      EXPECT_EQ(rows.size(), sub == 0 ? static_cast<size_t>(n + 1) : 0u);
      for (const uint64_t x : rows) EXPECT_EQ(x, 32u);
      ASSERT_EQ(names.size(), sub == 0 ? 2u : 0u);
      if (sub == 0) {
        EXPECT_EQ(guest_ptr<const char>(names[0]), std::string("Cmd1"));
        EXPECT_EQ(guest_ptr<const char>(names[1]), std::string("Cmd2"));
      }
      const std::vector<uint64_t> seen = sites();
      EXPECT_EQ(seen.front(), 0x40cf48u);
      const auto strip = std::find(seen.begin(), seen.end(), 0x40db40u);
      ASSERT_NE(strip, seen.end());
      EXPECT_EQ(std::count(strip, seen.end(), 0x40d208u), 0) << "the icon strip's site after the grid";
    }
  }
}

// A cell of an unselectable entry draws the next icon: the same frame as a
// selectable entry holding that icon, but for the name's colour.
TEST_F(MagicDrawTest, UnselectableCellsTakeTheNextIcon) {
  commands(1);
  enter(1);
  const auto frame_with = [&](bool selectable, int16_t icon) {
    list({1, 2}, {true, selectable});
    gc()->temp_icons[0] = 3;
    gc()->temp_icons[1] = icon;
    return synced([&] { on_menu(MenuClass_DrawMagic, {self()}); });
  };
  const Frame grey = frame_with(false, 3), white = frame_with(true, 4), plain = frame_with(true, 3);
  EXPECT_FALSE(identical(plain, white)) << "the icons differ";
  ASSERT_EQ(grey.draws.size(), white.draws.size());
  ASSERT_EQ(grey.vertices.size(), white.vertices.size());
  size_t colours = 0;
  for (size_t i = 0; i < grey.vertices.size(); ++i) {
    EXPECT_EQ(std::memcmp(grey.vertices[i].pos, white.vertices[i].pos, sizeof grey.vertices[i].pos), 0) << i;
    if (std::memcmp(grey.vertices[i].col, white.vertices[i].col, sizeof grey.vertices[i].col) == 0) continue;
    ++colours;
    EXPECT_NEAR(grey.vertices[i].col[0], 128.0f / 255.0f, 1e-6f) << i;
  }
  EXPECT_GT(colours, 0u) << "the name in grey";
}

}  // namespace

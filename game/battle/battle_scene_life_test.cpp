// The battle scene's set-up and tear-down: the fields a scene starts from,
// the members' remembered commands, the battle script's entry and
// contexts, the touch widgets as the scene builds them and deletes them,
// the auto-battle switch carried to the next battle, the entry hook, and
// the battle-script file's entry test with its bounds.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "game/battle/battle_actions.guest.h"
#include "game/battle/battle_scene_fixture.h"
#include "game/core/top/app.guest.h"
#include "game/ui/menu_item.h"
#include "game/ui/ui_provider.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TRX_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define TRX_TEST_ASAN 1
#endif
#ifdef TRX_TEST_ASAN
// The sanitizer runtime's count of the bytes allocated and not yet freed.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace {

// A script whose four header words are given as they stand.
bscript::Script script(std::array<int16_t, 4> words = {0, 0, 0, 0}, std::vector<uint8_t> body = {}) {
  bscript::Script s;
  for (size_t i = 0; i < 4; ++i) s.raw_words[i] = words[i];
  s.body = std::move(body);
  return s;
}

// Bytes of the process heap in use.
size_t heap_in_use() {
#ifdef TRX_TEST_ASAN
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

class SceneLifeTest : public BattleSceneTest {
 protected:
  uint8_t* raw() { return reinterpret_cast<uint8_t*>(&battle()); }
  int32_t s32(size_t at) {
    int32_t v;
    std::memcpy(&v, raw() + at, 4);
    return v;
  }
  uint64_t u64(size_t at) {
    uint64_t v;
    std::memcpy(&v, raw() + at, 8);
    return v;
  }
  // Every byte of [from, to) is b.
  ::testing::AssertionResult bytes_are(size_t from, size_t to, uint8_t b) {
    for (size_t k = from; k < to; ++k)
      if (raw()[k] != b)
        return ::testing::AssertionFailure() << "byte +" << k << " is " << int{raw()[k]} << ", not " << int{b};
    return ::testing::AssertionSuccess();
  }
  uint64_t side_item(int i) { return guest_read<uint64_t>(ui::item_list(battle().side_list)->items + 8ull * i); }
  static std::vector<uint64_t> widget_items(uint64_t w) {
    std::vector<uint64_t> out;
    for (uint64_t n = guest_ptr<MenuWidget>(w)->items.head; n != 0; n = guest_ptr<MenuItemNode>(n)->next)
      out.push_back(guest_ptr<MenuItemNode>(n)->item);
    return out;
  }
  static std::vector<float> rect(uint64_t it) {
    const MenuItem* m = guest_ptr<MenuItem>(it);
    return {m->x, m->y, m->w, m->h};
  }
  // What EndBattle frees of the scene's set-up (memory list 5) and the
  // next frame (list 0: the captions' parsing).
  void release_battle_list() {
    call(App_releaseMemoryList, {app_addr(), 5});
    call(App_releaseMemoryList, {app_addr(), 0});
  }
};

// The set-up column: every field the scene resets, and those it keeps.
TEST_F(SceneLifeTest, TheSetUpColumn) {
  const bscript::Script empty = script();
  use_script(bscript::build({{&empty}}));
  std::memset(raw(), 0x5A, sizeof(BattleClass));
  battle().appear_count = 3;
  battle().auto_battle = 1;
  battle().forced_party = 0x1234;
  game().battle_return_scene = 9;
  scene_init();

  struct Span {
    size_t from, to;
    uint8_t b;
  };
  const Span spans[] = {
      {0, 4, 0},
      {32, 33, 0},
      {40, 56, 0},
      {56, 57, 0},
      {72, 80, 0},
      {80, 352, 0},
      {27880, 27884, 0},
      {28024, 28028, 0},
      {28032, 28032 + 32, 0},  // N = 4
      {28136, 28144, 0},
      {28173, 28174, 0},
      {28280, 28283, 0},
      {28284, 28286, 0},
      {28288, 28292, 0},
      {28292, 28548, 0xFF},
      {28548, 28612, 0},
      {28620, 31180, 0xFF},
      {31180, 31820, 0},
      {31820, 31821, 0},
      {31852, 31853, 0},
      {32120, 32121, 0},
      {32128, 32136, 0},
      {32136, 32140, 0},
      {32176, 32177, 0},
      {32178, 32183, 0},
      {32184, 32188, 0},
      {32412, 32524, 0},
      {32528, 32636, 0},
      {32640, 32744, 0},
      {32744, 32752, 0},
      {32752, 32856, 0},
      {32856, 32864, 0},
      {32864, 32968, 0},
      {32968, 33072, 0},
      {33072, 33076, 0xFF},
      {33076, 33080, 0},
      {33080, 33132, 0xFF},
      {33192, 33193, 0},
      {33216, 33220, 0xFF},
      {34636, 34636 + 640, 0},
      {35724, 35738, 0},
      // kept
      {28032 + 32, 28032 + 40, 0x5A},
      {32177, 32178, 0x5A},
      {32524, 32528, 0x5A},
  };
  for (const Span& s : spans) EXPECT_TRUE(bytes_are(s.from, s.to, s.b)) << s.from << " ... " << s.to;
  const struct {
    size_t at;
    uint8_t v;
  } bytes[] = {{28172, 1}, {28212, 1}, {28213, 1}, {28283, 1}, {32121, 1}};
  for (const auto& b : bytes) EXPECT_EQ(raw()[b.at], b.v) << b.at;
  EXPECT_EQ(battle().appear_count, 3);
  EXPECT_EQ(battle().forced_party, 0x1234u);
  EXPECT_EQ(battle().end_mode, 9) << "the mode to return to";
  for (int i = 0; i < kBattlers; ++i) EXPECT_EQ(act(i).id, i);
  for (int k = 0; k < 32; ++k) {
    SCOPED_TRACE(k);
    const size_t c = 33228 + 44 * static_cast<size_t>(k);
    EXPECT_TRUE(bytes_are(c, c + 24, 0xFF));
    EXPECT_EQ(s32(c + 24), 255);
    EXPECT_TRUE(bytes_are(c + 28, c + 44, 0xFF));
  }
  scene_end();
}

// A file that does not load leaves the contexts and variables as they were;
// no context runs (a stale running index would hold the schedule for ever).
TEST_F(SceneLifeTest, NoScriptFileKeepsTheContexts) {
  battle().script_context = 7;
  battle().script_variables[3] = 11;
  std::memset(&battle().script_contexts[0], 0x21, 44);
  battle().script_entry = 5;
  scene_init();
  EXPECT_EQ(battle().script_context, -1);
  EXPECT_EQ(call(BattleClass_RecalcActionSerial, {self()}) & 0xff, 0u) << "nothing runs: the schedule goes on";
  EXPECT_EQ(battle().script_variables[3], 11);
  EXPECT_EQ(battle().script_contexts[0].opcode, 0x21212121);
  EXPECT_EQ(battle().script_entry, 0) << "no file: no such entry";
  scene_end();
}

// The script entry: kept while the entry's word 4 is 0 or more, dropped
// when it is negative; 0 and negative entries are not looked up.
TEST_F(SceneLifeTest, AScriptEntryWhoseWordFourIsNegativeIsDropped) {
  const bscript::Script none = script(), positive = script({0, 0, 0, 0}, {0x00, 0x05, 0x00}),
                        negative = script({0, 0, 0, 0}, {0xFF, 0xFE, 0x00});
  use_script(bscript::build({{&none, &positive, &negative}}));
  struct Case {
    int32_t entry, want;
  };
  for (const Case c : {Case{1, 1}, Case{2, 0}, Case{0, 0}, Case{-3, -3}}) {
    SCOPED_TRACE(c.entry);
    battle().script_entry = c.entry;
    scene_init();
    EXPECT_EQ(battle().script_entry, c.want);
    scene_end();
  }
}

// Keep-last-command 1 keeps each member's remembered command; any other
// value clears it. Slot kinds: 0 leaves value and counter, 4 clears both,
// another kind only the value.
TEST_F(SceneLifeTest, MembersRememberedCommandsAndSlots) {
  game().member_count = 2;
  for (int32_t setting : {1, 0, 2}) {
    SCOPED_TRACE(setting);
    game().config[8] = setting;
    for (int m = 0; m < 3; ++m) {
      MEMBER_STATUS& s = member(m);
      s.battle_command = 0x0102;
      s.battle_target = 3;
      const uint16_t kinds[4] = {0, 4, 1, 7};
      for (int j = 0; j < 4; ++j) {
        s.cursor_memory[j] = kinds[j];
        s.cursor_memory[4 + j] = static_cast<uint16_t>(10 + j);
        s.cursor_memory[8 + j] = static_cast<uint16_t>(20 + j);
      }
    }
    scene_init();
    for (int m = 0; m < 2; ++m) {
      SCOPED_TRACE(m);
      const MEMBER_STATUS& s = member(m);
      EXPECT_EQ(s.battle_command, setting == 1 ? 0x0102 : 0xFFFF);
      EXPECT_EQ(s.battle_target, setting == 1 ? 3 : -1);
      const uint16_t values[4] = {10, 0xFFFF, 0xFFFF, 0xFFFF}, counters[4] = {20, 0, 22, 23};
      for (int j = 0; j < 4; ++j) {
        EXPECT_EQ(s.cursor_memory[4 + j], values[j]) << j;
        EXPECT_EQ(s.cursor_memory[8 + j], counters[j]) << j;
      }
    }
    EXPECT_EQ(member(2).battle_command, 0x0102) << "past the member count";
    EXPECT_EQ(member(2).cursor_memory[5], 11);
    scene_end();
  }
}

// The widgets as the scene builds them: the side list with its four buttons
// and the cancel button in the widget, six command lists and six widgets,
// each with its class's table.
TEST_F(SceneLifeTest, TheWidgetsAsBuilt) {
  battle().auto_battle = 1;
  scene_init();
  const BattleClass& b = battle();
  ASSERT_NE(b.widget, 0u);
  EXPECT_EQ(widget_items(b.widget), (std::vector<uint64_t>{b.side_list, b.auto_cancel}));

  const MenuItem* list = guest_ptr<MenuItem>(b.side_list);
  const JobsMenuItemListControl* l = ui::item_list(b.side_list);
  EXPECT_EQ(list->vtable, ui_vtable(UiVtable::kJobsMenuItemListControl));
  EXPECT_EQ(list->id, 100);
  EXPECT_EQ(rect(b.side_list), (std::vector<float>{586, 275, 160, 109}));
  EXPECT_EQ(list->owner, b.widget);
  EXPECT_EQ(l->item_count, 4);
  EXPECT_EQ(l->drag_decides, 1);
  EXPECT_EQ(l->drag_decide_distance, 24.0f);
  EXPECT_EQ(l->drag_decide_value, -100);
  EXPECT_EQ(l->deactivate_on_touch, 1);

  struct Button {
    int32_t value;
    std::string caption;
    std::vector<float> rect;
    uint8_t toggles, toggled;
  };
  const Button side[4] = {
      {8, "(none)", {2, 2, 54, 105}, 0, 0},
      {-1, "m471", {56, 2, 101, 35}, 1, 1},
      {-1, "m469", {56, 37, 101, 35}, 1, 0},
      {-1, "m470", {56, 72, 101, 35}, 1, 0},
  };
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const uint64_t it = side_item(i);
    const JobsMenuButton* jb = guest_ptr<JobsMenuButton>(it);
    EXPECT_EQ(guest_ptr<MenuItem>(it)->vtable, ui_vtable(UiVtable::kJobsMenuButton));
    EXPECT_EQ(jb->kind, 2);
    EXPECT_EQ(guest_ptr<MenuItem>(it)->id, 100);
    EXPECT_EQ(jb->value, side[i].value);
    EXPECT_EQ(caption(it), side[i].caption);
    EXPECT_EQ(rect(it), side[i].rect);
    EXPECT_EQ(guest_ptr<MenuItem>(it)->enabled, 1);
    EXPECT_EQ(guest_ptr<MenuItem>(it)->toggles, side[i].toggles);
    EXPECT_EQ(guest_ptr<MenuItem>(it)->toggled, side[i].toggled);
  }

  const JobsMenuButton* cancel = guest_ptr<JobsMenuButton>(b.auto_cancel);
  const MenuItem* cm = guest_ptr<MenuItem>(b.auto_cancel);
  EXPECT_EQ(cancel->kind, 3);
  EXPECT_EQ(cm->id, 200);
  EXPECT_EQ(cancel->value, -1);
  EXPECT_EQ(caption(b.auto_cancel), "m502") << "the table's entry, not parsed";
  EXPECT_EQ(rect(b.auto_cancel), (std::vector<float>{498, 8, 140, 40}));
  EXPECT_EQ(cancel->blink, 1);
  EXPECT_EQ(cm->enabled, 0);
  EXPECT_EQ(cm->visible, 0);
  EXPECT_EQ(cancel->window_alpha, 160);

  EXPECT_EQ(guest_read<uint64_t>(b.command_lists - 8), 6u) << "an array of six";
  for (int k = 0; k < 6; ++k) {
    SCOPED_TRACE(k);
    const uint64_t c = b.command_lists + 288ull * k;
    EXPECT_EQ(guest_ptr<MenuItem>(c)->vtable, ui_vtable(UiVtable::kJobsMenuListControl));
    EXPECT_EQ(guest_ptr<MenuItem>(c)->persistent, 1);
    EXPECT_EQ(guest_ptr<JobsMenuListControl>(c)->row_count, 1) << "initialised";
    const uint64_t w = b.menu_widgets + 80ull * k;
    EXPECT_EQ(guest_ptr<MenuWidget>(w)->items.owns_nodes, 1) << "initialised";
    EXPECT_EQ(guest_ptr<MenuWidget>(w)->items.count, 0);
  }
  EXPECT_EQ(guest_read<uint64_t>(b.menu_widgets - 8), 6u);
  scene_end();
}

// A message table too short for the cancel button's caption gives it the
// empty text, not a read past the table.
TEST_F(SceneLifeTest, ACancelCaptionOutsideTheTableIsEmpty) {
  use_messages(480);
  scene_init();
  EXPECT_EQ(caption(battle().auto_cancel), "");
  scene_end();
}

// The tear-down deletes every widget (the heap back where it was), carries
// the auto switch to the next battle and leaves pause and escape off.
TEST_F(SceneLifeTest, TheEndDeletesTheWidgetsAndCarriesTheAutoSwitch) {
  const bscript::Script empty = script();
  use_script(bscript::build({{&empty}}));
  // Two rounds first: the allocator's own tables and the host's lookup
  // tables grow over the first two (a third round adds nothing).
  for (int round = 0; round < 2; ++round) {
    scene_init();
    scene_end();
    release_battle_list();
  }
  const size_t before = heap_in_use();
  scene_init();
  ui::item(side_item(1))->toggled = 1;
  ui::item(side_item(2))->toggled = 1;
  ui::item(side_item(3))->toggled = 1;
  scene_end();
  release_battle_list();
  const size_t after = heap_in_use();
  EXPECT_EQ(after, before) << "every widget, caption and node deleted";
  EXPECT_EQ(battle().auto_battle, 1);
  EXPECT_EQ(game().battle_script_buffer.useCount, 0) << "the script released";
  EXPECT_EQ(game().battle_script_buffer.buffer.data, 0u);
  EXPECT_EQ(battle().forced_party, 0u);

  scene_init();
  EXPECT_EQ(ui::item(side_item(1))->toggled, 1) << "auto battle carried over";
  EXPECT_EQ(ui::item(side_item(2))->toggled, 0) << "pause";
  EXPECT_EQ(ui::item(side_item(3))->toggled, 0) << "escape";
  ui::item(side_item(1))->toggled = 0;
  scene_end();
  EXPECT_EQ(battle().auto_battle, 0);
}

int layout_calls = 0;
int replace_set_up(GuestContext*, uint64_t site) {
  ++layout_calls;
  return site == 0x382470 ? 1 : 0;
}

// A hook that returns nonzero has done the whole set-up: nothing is made.
TEST_F(SceneLifeTest, TheEntryHookReplacesTheSetUp) {
  guest_hook_install(GuestHook::kEnhLayout, replace_set_up);
  guest_hook_switch_set(kHookSwitchEnhance, true);
  layout_calls = 0;
  std::memset(raw(), 0x5A, sizeof(BattleClass));
  const std::vector<uint8_t> copy(raw(), raw() + sizeof(BattleClass));
  scene_init();
  EXPECT_EQ(layout_calls, 1);
  EXPECT_EQ(std::memcmp(copy.data(), raw(), copy.size()), 0) << "the battle object untouched";
  std::memset(raw(), 0, sizeof(BattleClass));
}

// The entry test reads three levels of offsets; each outside the loaded
// file is false, as are entry -1 and no file.
TEST_F(SceneLifeTest, TheScriptEntryTestAndItsBounds) {
  const bscript::Script a = script({0, -1, 3, -32768}, {0x7F, 0xFF}), b = script({-2, 0, 0, 0});
  const bscript::File f = bscript::build({{&a, &b}, {&b}});
  struct Case {
    const char* what;
    std::string bytes;
    int32_t table, word, entry;
    bool want;
  };
  std::vector<uint8_t> table = f.bytes, entry = f.bytes, word = f.bytes, cut = f.bytes;
  bscript::put_le32(table, 4, 0x7FFFFFF0u);  // kind 0's section word
  bscript::put_be32(entry, f.sections[0], 0xFFFFFFF0u);
  bscript::put_be32(word, f.sections[0], static_cast<uint32_t>(f.bytes.size()));
  cut.resize(f.scripts[0][0] + 3);
  const auto str = [](const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); };
  const std::string whole = f.str(), bad_table = str(table), bad_entry = str(entry), bad_word = str(word),
                    short_file = str(cut);
  const Case cases[] = {
      {"word 0", whole, 0, 0, 0, true},
      {"word 1 negative", whole, 0, 1, 0, false},
      {"word 2", whole, 0, 2, 0, true},
      {"word 3 negative", whole, 0, 3, 0, false},
      {"word 4", whole, 0, 4, 0, true},
      {"second script", whole, 0, 0, 1, false},
      {"second kind", whole, 1, 1, 0, true},
      {"entry -1", whole, 0, 0, -1, false},
      {"entry past the file", whole, 0, 0, 100000, false},
      {"negative entry", whole, 0, 0, -5, false},
      {"table past the file", whole, 300, 0, 0, false},
      {"table offset outside", bad_table, 0, 0, 0, false},
      {"entry offset outside", bad_entry, 0, 0, 0, false},
      {"word at the end", bad_word, 0, 0, 0, false},
      {"word cut off", short_file, 0, 1, 0, false},
      {"word before the cut", short_file, 0, 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    use_script_bytes(c.bytes);
    ASSERT_EQ(call(BufferControl_Load, {script_buffer()}) & 0xFF, 1u);
    EXPECT_EQ(call(BattleClass_IsBattleScriptEnabled, {self(), static_cast<uint32_t>(c.table),
                                                       static_cast<uint32_t>(c.word), static_cast<uint32_t>(c.entry)}) &
                  0xFF,
              c.want ? 1u : 0u);
    call(BufferControl_Release, {script_buffer()});
  }
  EXPECT_EQ(call(BattleClass_IsBattleScriptEnabled, {self(), 0, 0, 0}) & 0xFF, 0u) << "nothing loaded";
}

// The small clears of the unnamed entries.
TEST_F(SceneLifeTest, TheClearsOfTheUnnamedEntries) {
  struct Case {
    GuestFn fn;
    size_t from, to;
  };
  const Case cases[] = {
      {BattleClass_ClearAttackTargets, 32412, 32520},
      {BattleClass_ClearMagicTargets, 32520, 32632},
      {BattleClass_ClearSubstituteTargets, 32632, 32744},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    std::memset(raw(), 0x5A, sizeof(BattleClass));
    call(c.fn, {self()});
    EXPECT_TRUE(bytes_are(c.from, c.to, 0));
    EXPECT_EQ(raw()[c.from - 1], 0x5A);
    EXPECT_EQ(raw()[c.to], 0x5A);
  }
  std::memset(raw(), 0x5A, sizeof(BattleClass));
  call(BattleClass_ClearActingTable, {self()});
  EXPECT_EQ(battle().action_start_word, 0);
  for (int32_t id : battle().acting) EXPECT_EQ(id, -1);
  EXPECT_EQ(battle().action_sequence, 0x5A5A5A5A);
  call(BattleClass_InitShake, {self(), at(battle().bg_shake)});
  EXPECT_TRUE(bytes_are(228, 256, 0));
  EXPECT_EQ(raw()[256], 0x5A);
  std::memset(raw(), 0, sizeof(BattleClass));
}

}  // namespace

// The text fit on 1.1.3 against the stand-in library: a GameClass with a
// layout table, a text table and widgets in guest memory, labels measured by
// the library's string-width recorders, and the renderer's text scale.
#include "engine113/textfit113.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "engine113/cui113.h"
#include "engine113/guest_memory.h"
#include "engine113/hooks.h"
#include "engine113/testdata/guest_fixture.h"
#include "engine113/testdata/library_test.h"
#include "engine113/testdata/media_fixture.h"
#include "enhance/ctrlui_state.h"
#include "render/layout.h"
#include "runtime/java_state.h"

namespace {

// The highest row the tests touch is 410, so the table must hold more than that. Tests that want a
// short table lower only the stored count, and the memory behind it stays readable.
constexpr int kEntries = 420;

// Builds a chain in guest memory: the app word points to the app, the app to the game, and the
// game to the layout table and the text table. The tests change table rows, widgets or menu state
// through the helpers below, run a text-fit function and read the same memory back.
class TextFit113 : public LibraryTest113 {
 protected:
  void SetUp() override {
    LibraryTest113::SetUp();
    // Without a working base set-up there is no guest memory to write to. TearDown mirrors this by
    // returning early when there is no context.
    if (IsSkipped() || HasFatalFailure()) return;
    textfit_reset_for_tests_113();
    ui11_reset_for_tests_113();
    ctrlui_reset_for_tests();
    gl_text_scale_end();
    app_ = guest_heap_calloc(1, 16);
    game_ = guest_heap_calloc(1, 0x50000);
    table_ = guest_heap_calloc(1, 2 + 14 * kEntries);
    texts_ = guest_heap_calloc(4, 64);
    store(kCuiAppWord113, app_);
    store(app_, game_);
    store(game_ + kCuiGraphics113, 0x20000040u);
    store(game_ + 0x488dc, table_);
    store(game_ + 0x488a4, texts_);
    be16(table_, kEntries);
    // Each row gets its own x and y, so a value written to the wrong row shows up: row 51 starts
    // as x 61, y 71, width 100, height 30. The size byte at 13 stays 0 from the calloc.
    for (int id = 0; id < kEntries; ++id) set(id, 3, 10 + id), set(id, 5, 20 + id), set(id, 9, 100), set(id, 11, 30);
    // Command labels: text ids 1..10, the widest 9 bytes (72 units).
    const char* labels[10] = {"Items", "Magic",     "Skills", "Equip", "Status",
                              "Jobs",  "Formation", "Config", "Save",  "Quit"};
    // Rows 51 to 60 name their text through the id at offset 1 of the record, so row 51 shows text
    // 1 and row 60 text 10.
    for (int i = 0; i < 10; ++i) {
      set(51 + i, 1, i + 1);
      text(i + 1, labels[i]);
    }
  }
  void TearDown() override {
    if (ctx_ == nullptr) return;
    gl_text_scale_end();
    unsetenv("TRX_UI11_G");
    ctrlui_reset_for_tests();
    // Unhooks the game from the app word while guest memory can still be written, so this comes
    // before the base tear-down.
    store(kCuiAppWord113, 0);
    LibraryTest113::TearDown();
    media_fixture::unload();
  }
  static void store(uint32_t at, uint32_t v) { guest_store_113<uint32_t>(at, v, "test"); }
  static uint32_t load(uint32_t at) { return guest_load_113<uint32_t>(at, "test"); }
  // The layout table stores its numbers high byte first, so they are written bytewise and not as a
  // guest word: -2000 becomes f8 30.
  static void be16(uint32_t at, int32_t v) {
    guest_store_113<uint8_t>(at, static_cast<uint8_t>(v >> 8), "test");
    guest_store_113<uint8_t>(at + 1, static_cast<uint8_t>(v), "test");
  }
  // Records of 14 bytes follow the two-byte count, so row 51 begins at table_ + 716.
  uint32_t rec(int id) const { return table_ + 2 + 14 * id; }
  // The field is a byte offset into the record, not an index. Offset 13 is the record's last byte,
  // and a 16-bit store there would spill into the next record.
  void set(int id, int field, int32_t v) const {
    if (field == 13)
      guest_store_113<uint8_t>(rec(id) + 13, static_cast<uint8_t>(v), "test");
    else
      be16(rec(id) + field, v);
  }
  // The cast to int16_t restores the sign. Patched rows can hold negative values, such as the
  // height 30 - 65 = -35, which would otherwise read as 65501.
  int32_t get(int id, int field) const {
    if (field == 13) return guest_load_113<uint8_t>(rec(id) + 13, "test");
    return static_cast<int16_t>(guest_load_113<uint8_t>(rec(id) + field, "test") << 8 |
                                guest_load_113<uint8_t>(rec(id) + field + 1, "test"));
  }
  void text(int id, const char* s) { store(texts_ + 4 * id, guest_strdup(s)); }
  // The order is x, y, width, height, size byte; the expected vectors in the tests rely on it.
  std::vector<int32_t> row(int id) const { return {get(id, 3), get(id, 5), get(id, 9), get(id, 11), get(id, 13)}; }
  // A widget takes 24 bytes, and its first five words are row id, x, y, width and height. The
  // order differs from row(), which has no id in front and ends with the size byte.
  void widget(int k, std::vector<int32_t> v) {
    for (size_t i = 0; i < v.size(); ++i) store(game_ + 0x3285c + 24 * k + 4 * i, static_cast<uint32_t>(v[i]));
  }
  std::vector<int32_t> widget(int k) const {
    std::vector<int32_t> v;
    for (int i = 0; i < 5; ++i) v.push_back(static_cast<int32_t>(load(game_ + 0x3285c + 24 * k + 4 * i)));
    return v;
  }
  void menu(int mode, int sub = 0) {
    guest_store_113<uint8_t>(game_ + 0x3204c, 1, "test");
    store(game_ + 0x3205c, static_cast<uint32_t>(mode));
    store(game_ + 0x32074, static_cast<uint32_t>(sub));
  }
  // Offsets count from the guest's stack pointer, r13, where the hooked sites find the arguments
  // that are not in registers.
  void stack(uint32_t offset, uint32_t v) { store(ctx_->r[13] + offset, v); }
  // Eight bytes without a zero that end where a stack's gap begins.
  static uint32_t gap_text() {
    // Not every stack top need border a gap, so two stacks are allocated and the first one whose
    // top does is used.
    const uint32_t tops[2] = {guest_stack_alloc(0x10000), guest_stack_alloc(0x10000)};
    for (uint32_t top : tops)
      if (guest_stack_gap_touches(top, 1)) {
        for (uint32_t i = 1; i <= 8; ++i) guest_store_113<uint8_t>(top - i, 'g', "test");
        return top - 8;
      }
    // The test is marked as failed but goes on, and the 0 returned then acts like an empty text
    // table entry.
    ADD_FAILURE() << "no stack top next to a gap";
    return 0;
  }

  uint32_t app_ = 0, game_ = 0, table_ = 0, texts_ = 0;
};

TEST_F(TextFit113, NarrowedWindowHoldsThirtyFramesThenRestoresRowsIdsAndWidgets) {
  const std::vector<int32_t> before51 = row(51), before60 = row(60);
  // Row 51 holds exactly these four values after its id, which is how the widget counts as still
  // following its row. Widget 1 names row 52 but does not match that row's 62, 72, 100, 30.
  widget(0, {51, 61, 71, 100, 30});  // shows row 51 as the table has it
  widget(1, {52, 1, 2, 3, 4});       // moved by the game: left alone
  textfit_cmd_window_update_113(0, true);
  EXPECT_EQ(enh_cmd_narrow_on_113(), 1);
  // Widest label 9 bytes x 8 = 72: shrink 124, row width 83; ids 51..60 at x 424 + shrink.
  EXPECT_EQ(row(51), (std::vector<int32_t>{548, 14, 83, 25, 16}));
  EXPECT_EQ(row(60), (std::vector<int32_t>{548, 14 + 25 * 9, 83, 25, 16}));
  EXPECT_EQ(widget(0), (std::vector<int32_t>{51, 548, 14, 83, 25}));
  EXPECT_EQ(widget(1), (std::vector<int32_t>{52, 1, 2, 3, 4}));
  for (int frame = 1; frame <= 30; ++frame) {
    textfit_cmd_window_update_113(0, false);
    ASSERT_EQ(enh_cmd_narrow_on_113(), 1) << "inactive frame " << frame;
  }
  EXPECT_EQ(row(51)[2], 83) << "still narrowed after 30 frames";
  // The 31st inactive frame in a row is the first that ends the narrowing; the 30 before it still
  // count as narrowed.
  textfit_cmd_window_update_113(0, false);
  EXPECT_EQ(enh_cmd_narrow_on_113(), 0);
  EXPECT_EQ(row(51), before51);
  EXPECT_EQ(row(60), before60);
  EXPECT_EQ(widget(0), (std::vector<int32_t>{51, 61, 71, 100, 30})) << "the widget follows its row back";
  EXPECT_EQ(widget(1), (std::vector<int32_t>{52, 1, 2, 3, 4}));
}

// The first update measures good labels and gives the width 83. Each case then spoils one label,
// and the width must not move.
TEST_F(TextFit113, LabelThatDoesNotMeasureKeepsTheShrink) {
  textfit_cmd_window_update_113(0, true);
  ASSERT_EQ(row(51)[2], 83);
  struct Case {
    const char* what;
    uint32_t address;
  } cases[] = {
      {"wider than 399", guest_strdup(std::string(60, 'w').c_str())},
      {"a text table entry of 0", 0},
      {"a text that runs to the end of guest memory", 0xfffffff8u},
      {"a text that runs into a stack's gap", gap_text()},
  };
  // Fills the last eight bytes of the 32-bit address space, so the text at 0xfffffff8 has no zero
  // before the addresses run out. It must happen before the loop measures that text.
  for (int i = 0; i < 8; ++i) guest_store_113<uint8_t>(0xfffffff8u + i, 'x', "test");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Replaces text 3, the label of row 53, and leaves the other nine labels measurable.
    store(texts_ + 4 * 3, c.address);
    const uint32_t calls = media_fixture::fixture_calls();
    textfit_cmd_window_update_113(0, true);
    EXPECT_EQ(row(51)[2], 83) << "the shrink of the last measurement stays";
    // Ten labels are looked at per update, so nine measuring calls mean that the unended text was
    // never handed to the library, which would read past its end.
    if (c.address == cases[2].address || c.address == cases[3].address) {
      EXPECT_EQ(media_fixture::fixture_calls(), calls + 9) << "the unended text unmeasured";
    }
  }
  // A layout table too short for the command rows is left alone.
  textfit_reset_for_tests_113();
  // With a count of 55 the command rows 56 to 60 lie outside the table, so not even row 51, which
  // is inside, may be narrowed.
  be16(table_, 55);
  const std::vector<int32_t> r51 = row(51);
  textfit_cmd_window_update_113(0, true);
  const std::vector<int32_t> now = row(51);
  // The comparison starts at the second value, so x is not checked here.
  EXPECT_EQ(std::vector<int32_t>(now.begin() + 1, now.end()), std::vector<int32_t>(r51.begin() + 1, r51.end()))
      << "the rows keep their y, width, height and size byte";
}

TEST_F(TextFit113, LayoutIdsShiftWithTheMarginAndItemListsFollowTheShrink) {
  textfit_cmd_window_update_113(0, false);
  EXPECT_EQ(get(0x93, 3), 10 + 0x93) << "nothing on and x 0: nothing done";
  textfit_cmd_window_update_113(40, false);
  // Row 0x93 is id 147 and starts at x 157, so a margin of 40 puts it at 117.
  EXPECT_EQ(get(0x93, 3), 10 + 0x93 - 40) << "id 0x93 follows -x";
  // Item lists: MenuItem x at +0x1c, width at +0x24, sub-items at +0xa0.
  const uint32_t item = guest_heap_calloc(1, 0x100), subs = guest_heap_calloc(4, 2);
  const uint32_t sub = guest_heap_calloc(1, 0x100), other = guest_heap_calloc(1, 0x100);
  store(item, 0xc1a55), store(item + 4, 7);
  // Item positions are floats, unlike the integers of the layout table, so their bit patterns are
  // stored as words.
  store(item + 0x1c, std::bit_cast<uint32_t>(100.0f)), store(item + 0x24, std::bit_cast<uint32_t>(200.0f));
  store(item + 0x9c, 2), store(item + 0xa0, subs), store(subs, sub), store(subs + 4, other);
  // One sub-item has the item's own width of 200 and the other has 20. Only a sub-item as wide as
  // its parent is narrowed with it.
  store(sub + 0x24, std::bit_cast<uint32_t>(200.0f)), store(other + 0x24, std::bit_cast<uint32_t>(20.0f));
  // The item has to be recorded before the update, which then applies the shrink of 124: x goes
  // from 100 to 224 and width from 200 to 76.
  textfit_label_record_113(1, item);
  textfit_cmd_window_update_113(40, true);
  EXPECT_EQ(std::bit_cast<float>(load(item + 0x1c)), 224.0f) << "slot 1: x + shrink";
  EXPECT_EQ(std::bit_cast<float>(load(item + 0x24)), 76.0f) << "slot 1: width - shrink";
  EXPECT_EQ(std::bit_cast<float>(load(sub + 0x24)), 76.0f) << "a sub-item of the old width follows";
  EXPECT_EQ(std::bit_cast<float>(load(other + 0x24)), 20.0f);
  store(item + 4, 8);  // another item now: the record empties
  // Thirty frames of holding and one that ends the narrowing. The item keeps its shifted x of 224,
  // because the changed word at +4 no longer matches the record and nothing is written back to it.
  for (int i = 0; i < 31; ++i) textfit_cmd_window_update_113(40, false);
  EXPECT_EQ(std::bit_cast<float>(load(item + 0x1c)), 224.0f);
}

TEST_F(TextFit113, MemberScopeShiftsOnlyInItsMenuModes) {
  textfit_cmd_window_update_113(0, true);
  // Read after the update, so the baseline includes whatever the update itself did to the row.
  const int32_t y2 = get(2, 5);
  // Mode 3 shows that entering the scope alone moves nothing; in mode 0 the row goes down by 20
  // and comes back on leaving.
  for (int mode : {3, 0}) {
    SCOPED_TRACE(mode);
    menu(mode);
    textfit_member_scope_113(true);
    EXPECT_EQ(get(2, 5), mode == 0 ? y2 + 20 : y2);
    textfit_member_scope_113(false);
    EXPECT_EQ(get(2, 5), y2);
  }
}

TEST_F(TextFit113, PatchesApplyWhileTheirConditionHoldsAndArePutBack) {
  // The patches need the controller look, which this call turns on. The same call with 0 first
  // turns it off further down.
  ctrlui_settings_apply(2, 0);
  const std::vector<int32_t> r288 = row(288), r410 = row(410), r349 = row(349);
  textfit_save_layout_113(true);
  EXPECT_EQ(row(288)[0], 32);
  EXPECT_EQ(row(288)[1], 75);
  EXPECT_EQ(get(307, 5), -2000);
  textfit_save_layout_113(false);
  EXPECT_EQ(row(288), r288);
  menu(8, 0);
  textfit_menu_row_patch_113();
  EXPECT_EQ(get(410, 11), 30 - 65);
  menu(8, 1);
  textfit_menu_row_patch_113();
  EXPECT_EQ(row(410), r410) << "the sub-state left 0";
  menu(15);
  textfit_save_info_layout_113();
  // The x of row 349 depends on the language: 196 for language 0, 202 for 2 and 216 for the
  // others.
  EXPECT_EQ(row(349)[0], java_language() == 0 ? 196 : java_language() == 2 ? 202 : 216);
  EXPECT_EQ(row(349)[1], 145);
  EXPECT_EQ(get(352, 5), 42);
  // The menu is still in mode 15, so switching the look off is what puts the row back.
  ctrlui_settings_apply(0, 0);
  textfit_save_info_layout_113();
  EXPECT_EQ(row(349), r349) << "the look off";
  // Too short a table: left alone.
  be16(table_, 350);
  // The look is on again and the mode unchanged, so only the count of 350 holds the patch back.
  // Row 349 is inside that count but row 352 is not, and the patch is applied whole or not at all.
  ctrlui_settings_apply(2, 0);
  textfit_save_info_layout_113();
  EXPECT_EQ(row(349), r349);
}

TEST_F(TextFit113, SaveInfoArrowMovesEightLowerOnTheConfirmPageLoggedOnce) {
  // The handler edits the float y at the top of the guest stack and lets the original code run,
  // which then draws with the changed value.
  auto arrow = [&](float y) {
    stack(0, std::bit_cast<uint32_t>(y));
    EXPECT_EQ(textfit_saveinfo_hook_113(ctx_, 0, kSaveInfoDownArrow), kJitHookRunOriginal);
    return std::bit_cast<float>(load(ctx_->r[13]));
  };
  EXPECT_EQ(arrow(100), 100.0f);
  // From this site until the after-members site the arrow is shifted; before and after that
  // stretch the same y passes unchanged.
  textfit_saveinfo_hook_113(ctx_, 0, kSaveInfoMembers);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(arrow(100), 108.0f);
  EXPECT_EQ(arrow(50), 58.0f);
  // The second shift, 50 to 58, is missing from the log because only the first one is written.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "saveinfo: confirm-page down arrow y 100 -> 108\n");
  textfit_saveinfo_hook_113(ctx_, 0, kSaveInfoAfterMembers);
  EXPECT_EQ(arrow(100), 100.0f);
}

class TextFit113Sites : public TextFit113 {
 protected:
  // Runs a fitting site's handler as the hook table would.
  void site(uint32_t offset) {
    const int index = jit_hook_index(kGuestLibraryBase + offset);
    ASSERT_GE(index, 0);
    JitHook* h = jit_hook_at(static_cast<uint32_t>(index));
    // A hook has either a replacement or a pre handler. A replacement at these sites must ask for
    // the original instruction to run, or the game's own draw call would be lost.
    if (h->replacement != nullptr)
      EXPECT_EQ(h->replacement(ctx_, h->address, h->value), kJitHookRunOriginal);
    else
      h->pre(ctx_, h->address, h->value);
  }
  void SetUp() override {
    TextFit113::SetUp();
    // Registers the hooks only if the first site is not in the table yet, so running several tests
    // in one process does not add them twice.
    if (ctx_ != nullptr && jit_hook_index(kGuestLibraryBase + 0xc7444) < 0) textfit_install_hooks();
  }
};

TEST_F(TextFit113Sites, ThirteenSitesInOrder) {
  const std::vector<std::pair<uint32_t, const char*>> sites = {
      {0xc7444, "textfit: DrawLayoutData entry"},
      {0xc7754, "textfit: DrawLayoutData DrawString"},
      {0xc778a, "textfit: DrawLayoutData DrawStringMultiLine"},
      {0xc7758, "textfit: after it"},
      {0xc778e, "textfit: after it"},
      {0xd042e, "textfit: JobsMenuListControl label (multi-line)"},
      {0xd0444, "textfit: JobsMenuListControl label"},
      {0xd0432, "textfit: after it"},
      {0xd0448, "textfit: after it"},
      {0xe4770, "textfit: DrawMagic category DrawString"},
      {0xe4774, "textfit: after it"},
      {0xe1f46, "textfit: DrawMainMenu place name"},
      {0xe1f4a, "textfit: after it"},
  };
  int last = -1;
  for (const auto& [offset, name] : sites) {
    SCOPED_TRACE(name);
    EXPECT_STREQ(jit_hook_name(kGuestLibraryBase + offset), name);
    const int index = jit_hook_index(kGuestLibraryBase + offset);
    // The indexes must rise in the listed order, which is not address order: 0xd0444 comes before
    // 0xd0432.
    EXPECT_GT(index, last);
    last = index;
  }
}

TEST_F(TextFit113Sites, LayoutId311IsScaledToItsRoomInTheRenderersTextScale) {
  const uint32_t wide = guest_strdup(std::string(30, 'a').c_str());  // 300 units
  const uint32_t lf = guest_strdup("line one is long enough\nline two");
  struct Case {
    const char* what;
    uint32_t id, text, x;
    bool scaled;
    float sx, sy;
  } cases[] = {
      {"id 311 at x 300: 180 / 300", 311, wide, 300, true, 0.6f, 0.75f},
      {"id 311 at x 200: 280 / 300", 311, wide, 200, true, 280.0f / 300, 280.0f / 300},
      {"id 311 at x 100: room enough", 311, wide, 100, false, 0, 0},
      {"another id", 310, wide, 300, false, 0, 0},
      {"a text with a line feed", 311, lf, 300, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The entry site sees the layout id in r2, while at the draw site r2 holds the text. The
    // handler has to remember the id from the entry, so that site must run first.
    ctx_->r[1] = 0x20000040u, ctx_->r[2] = c.id;
    site(0xc7444);
    ctx_->r[2] = c.text, ctx_->r[3] = c.x;
    stack(4, 2);  // centred
    uint32_t regs[16];
    // The original draw instruction runs right after the handler with these registers, so
    // measuring the text must not disturb them.
    std::memcpy(regs, ctx_->r, sizeof regs);
    const uint32_t calls = media_fixture::fixture_calls();
    site(0xc7754);
    EXPECT_EQ(std::memcmp(regs, ctx_->r, sizeof regs), 0) << "every register given back";
    const GlLayoutState& s = gl_layout_state();
    EXPECT_EQ(s.text_scale_on != 0, c.scaled);
    EXPECT_EQ(textfit_scaling_113(), c.scaled);
    if (c.scaled) {
      EXPECT_FLOAT_EQ(s.text_scale_x, c.sx);
      EXPECT_FLOAT_EQ(s.text_scale_y, c.sy);
      EXPECT_EQ(s.text_anchor_mode, 1);
      EXPECT_EQ(media_fixture::fixture_call(calls), (std::vector<uint32_t>{0x30, 2, 0x20000040u, c.text}));
    }
    // Also run for the cases that were not scaled, where the end hook must cope with having
    // nothing to stop.
    site(0xc7758);
    EXPECT_EQ(gl_layout_state().text_scale_on, 0) << "the end hook stops it";
  }
}

TEST_F(TextFit113Sites, ListLabelsAreFittedOnlyWhenCentred) {
  const uint32_t label = guest_strdup(std::string(20, 'b').c_str());  // 200 units
  // Box a = 100, width b = 200; x = 200: room 2 x min(200 - 108, 290 - 200) = 180.
  stack(0x70, std::bit_cast<uint32_t>(100.0f));
  stack(0xcc, std::bit_cast<uint32_t>(200.0f));
  // Only flag value 2 leads to fitting. The label is 200 units wide, so a room of 180 gives the
  // scale 0.9.
  for (uint32_t flags : {0u, 1u, 4u, 2u}) {
    SCOPED_TRACE(flags);
    ctx_->r[1] = 0x20000040u, ctx_->r[2] = label, ctx_->r[3] = 200;
    stack(4, flags);
    site(0xd0444);
    EXPECT_EQ(gl_layout_state().text_scale_on != 0, flags == 2);
    if (flags == 2) {
      EXPECT_FLOAT_EQ(gl_layout_state().text_scale_x, 0.9f);
    }
    site(0xd0448);
  }
  // In battle with the look active the margins are 30 and -30: 2 x min(70, 70) = 140.
  ctrlui_settings_apply(2, 0);
  store(game_ + 0x166dc, 4);
  stack(4, 2);
  // The multi-line site reads the label and x from the registers set in the loop. The box from 130
  // to 270 leaves 140 units for the 200 of the label, hence 0.7.
  site(0xd042e);
  EXPECT_FLOAT_EQ(gl_layout_state().text_scale_x, 0.7f);
  site(0xd0432);
}

TEST_F(TextFit113Sites, MagicCategoryAndPlaceNameHaveFixedRoom) {
  const uint32_t name = guest_strdup(std::string(20, 'c').c_str());  // 200 units
  // This site has the graphics object in r0 and the text in r1, one register lower than the sites
  // above.
  ctx_->r[0] = 0x20000080u, ctx_->r[1] = name;
  stack(0, 0);
  const uint32_t calls = media_fixture::fixture_calls();
  site(0xe1f46);
  EXPECT_FLOAT_EQ(gl_layout_state().text_scale_x, 164.0f / 200);
  // Without the centre flag the anchor mode is 0, where the centred text above has 1.
  EXPECT_EQ(gl_layout_state().text_anchor_mode, 0);
  EXPECT_EQ(media_fixture::fixture_call(calls)[2], 0x20000080u) << "the place name's own graphics object";
  site(0xe1f4a);
  site(0xe4770);
  EXPECT_FLOAT_EQ(gl_layout_state().text_scale_x, 148.0f / 200);
  EXPECT_EQ(media_fixture::fixture_call(calls + 1)[2], 0x20000080u) << "the graphics object remembered last";
  site(0xe4774);
  EXPECT_EQ(gl_layout_state().text_scale_on, 0);
}

TEST_F(TextFit113Sites, LayoutScopeFunctionsRunOnceInsideTheirScope) {
  if (jit_hook_index(kGuestLibraryBase + 0xe1bcc) < 0) textfit_install_scope_hooks_113();
  setenv("TRX_ENH_LOG", "1", 1);
  textfit_reset_for_tests_113();
  set(5, 3, 300);
  // Taken before any narrowing: x 53 and y 22, the values that must be back after every call.
  const int32_t x43 = get(43, 3), y2 = get(2, 5);
  struct Case {
    const char* what;
    uint32_t offset, id, argc;
    bool narrowed;
    const char* log;  // what the scope logs around the call
  } cases[] = {
      {"DrawMainMenu, nothing to shift", 0xe1bcc, 0x33, 3, false, ""},
      {"DrawMainMenu", 0xe1bcc, 0x33, 3, true, "enh: layout id 0x2b x 53 -> 177 (scope 1)\n"},
      {"InitMenuItemCtrl", 0xd2a64, 0x32, 2, true, "enh: layout id 0x2b x 53 -> 177 (scope 1)\n"},
      {"DrawMemberInfo", 0xcc554, 0x31, 4, true, "enh: layout id 0x5 x 300 -> 424 (scope 2)\n"},
  };
  menu(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.narrowed) textfit_cmd_window_update_113(0, true);
    ::testing::internal::CaptureStderr();
    const uint32_t calls = media_fixture::fixture_calls();
    // The added 1 is the Thumb bit of an ARM code address, not part of the offset.
    const uint64_t result = guest_call_113(ctx_, kGuestLibraryBase + c.offset + 1, {0x40, 0x41, 0x42, 0x43});
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(static_cast<uint32_t>(result), 0x340u) << "the function's result in r0";
    // The scope handler runs the whole function itself between entering and leaving the scope, so
    // a second recorded call would mean that the original ran again afterwards.
    ASSERT_EQ(media_fixture::fixture_calls(), calls + 1) << "the function ran once";
    const std::vector<uint32_t> call = media_fixture::fixture_call(calls);
    EXPECT_EQ(call[0], c.id);
    EXPECT_EQ(call[1], c.argc);
    EXPECT_EQ(call[2], 0x40u);
    // An empty string is found in any log, so this line is what proves that the first case logs
    // nothing.
    EXPECT_EQ(log.empty(), *c.log == 0) << log;
    EXPECT_NE(log.find(c.log), std::string::npos) << log;
    // The window is still narrowed here, yet row 43 is back at x 53: its shift to 177 exists only
    // while the scope is open.
    EXPECT_EQ(get(43, 3), x43) << "the scope left: back to the plain shift";
    EXPECT_EQ(get(2, 5), y2);
  }
  unsetenv("TRX_ENH_LOG");
}

TEST_F(TextFit113, PageRowsByPageAndFromTheEnvironment) {
  const uint32_t list = guest_heap_calloc(1, 0x100);
  struct Case {
    int32_t page, rows;
  } cases[] = {{0, 0}, {1, 0}, {2, 3}, {3, 5}, {4, 4}, {5, 3}, {6, 0}};
  for (const Case& c : cases) {
    store(list + 0x10, static_cast<uint32_t>(c.page));
    // Pages 2 to 5 have 3, 5, 4 and 3 rows; the pages tested outside that range have none.
    EXPECT_EQ(ui11_page_rows_113(list), c.rows) << "page " << c.page;
  }
  EXPECT_EQ(ui11_page_rows_113(0), 0) << "no list";
  ui11_reset_for_tests_113();
  setenv("TRX_UI11_G", "6", 1);
  for (const Case& c : cases) {
    store(list + 0x10, static_cast<uint32_t>(c.page));
    // The value from the environment wins over the page's own number, even for pages that
    // otherwise have no rows.
    EXPECT_EQ(ui11_page_rows_113(list), 6) << "page " << c.page;
  }
}

}  // namespace

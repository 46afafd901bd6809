// The ui11 menu pages on 1.1.3 through the controller look's site rows: the
// 1.1.3 menu offsets, the rows' register and argument maps, the game's
// rows-per-page word at 0x1028c6e4, the title on its 1.1.3 fields and the
// game calls on the stand-in library.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "engine113/ctrlui_hook113.h"
#include "engine113/cui113.h"
#include "engine113/cui_sites113.h"
#include "engine113/guest_memory.h"
#include "engine113/testdata/guest_fixture.h"
#include "engine113/testdata/library_test.h"
#include "engine113/testdata/media_fixture.h"
#include "engine113/textfit113.h"
#include "enhance/ctrlui_state.h"

namespace {

constexpr uint32_t kRowsWord = 0x1028c6e4;
constexpr uint32_t kMenu = 0x3204c;  // the menu inside GameClass
// Sites by their 1.1.3 offsets (the rows' keys in comments).
constexpr uint32_t kResetEntry = 0xd4f80;   // 0x3fae04
constexpr uint32_t kResetEnd = 0xd5ebe;     // 0x3fc0cc
constexpr uint32_t kItemEntry = 0xe3460;    // 0x40c080
constexpr uint32_t kItemEnd = 0xe3ea8;      // 0x40ce34
constexpr uint32_t kHelpEntry = 0xde434;    // 0x405abc
constexpr uint32_t kArrows = 0xdeb64;       // 0x4062a8
constexpr uint32_t kTitleSelect = 0xc2344;  // 0x3e0ba8
constexpr uint32_t kTitleX22 = 0xc2350;     // 0x3e0bbc
constexpr uint32_t kTitleEntry = 0xbe244;   // 0x3db8f4
constexpr uint32_t kTitleByte = 0xbe2ba;    // 0x3db9c4
constexpr uint32_t kTitleWindow = 0xbe5ca;  // 0x3dbd4c
constexpr uint32_t kTitleEnd = 0xbe75e;     // 0x3dc000

class Ui11On113 : public LibraryTest113 {
 protected:
  void SetUp() override {
    LibraryTest113::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ui11_reset_for_tests_113();
    ctrlui_reset_for_tests();
    ctrlui_reset_113_for_tests();
    cui_maps_clear();
    ctrlui_hooks_on_set_113(true);
    app_ = guest_heap_calloc(1, 16);
    game_ = guest_heap_calloc(1, 0x50000);
    store(kCuiAppWord113, app_);
    store(app_, game_);
    store(game_ + kCuiGraphics113, 0x20000040u);
    store(game_ + 0x166dc, 3);  // the field, not a battle
    store(kRowsWord, 7);
    g_ctrlui.mode = 2;
    ASSERT_EQ(ctrlui_active(), 1);
  }
  void TearDown() override {
    if (ctx_ == nullptr) return;
    unsetenv("TRX_UI11_G");
    unsetenv("TRX_UI11_LOG");
    ctrlui_hooks_on_set_113(false);
    ui11_reset_for_tests_113();
    ctrlui_reset_for_tests();
    ctrlui_reset_113_for_tests();
    cui_maps_clear();
    store(kRowsWord, 0);
    store(kCuiAppWord113, 0);
    LibraryTest113::TearDown();
    media_fixture::unload();
  }
  static void store(uint32_t at, uint32_t v) { cui_store<uint32_t>(at, v); }
  static uint32_t load(uint32_t at) { return cui_load<uint32_t>(at); }
  static int32_t rows_word() { return static_cast<int32_t>(load(kRowsWord)); }
  uint32_t menu() const { return game_ + kMenu; }
  void field(uint32_t off, int32_t v) const { store(menu() + off, static_cast<uint32_t>(v)); }
  int32_t field(uint32_t off) const { return static_cast<int32_t>(load(menu() + off)); }
  uint32_t widget_at(int k, int f) const { return menu() + 0x810 + 24 * k + 4 * f; }
  // A list of `kind` at pitch 44 with its six first rows (x and width as
  // the 1.1.3 game keeps them, f32).
  void list(int32_t kind, int32_t view, int32_t rows, int32_t row_width) {
    field(0xb50, 0);
    field(0xb54, rows);
    field(0xb58, kind);
    field(0xb5c, 60);
    field(0xb60, 44);
    field(0xb64, view);
    field(0xb68, row_width);
    std::memset(guest_memory_base() + widget_at(0, 0), 0, 32 * 24);
    const uint32_t first[6] = {900, 1, 2, 3, 4, 0};  // not a row
    for (int f = 0; f < 6; ++f) store(widget_at(0, f), first[f]);
    for (int i = 0; i < 6; ++i) {
      const uint32_t e[6] = {
          20000u + i, std::bit_cast<uint32_t>(100.5f), 60u + 44 * i, std::bit_cast<uint32_t>(180.0f), 44, 8};
      for (int f = 0; f < 6; ++f) store(widget_at(1 + i, f), e[f]);
    }
  }
  int site(uint32_t site_113) { return ctrlui_site_run_113(ctx_, site_113); }
  // ResetWidget's entry and end for the menu at `page`.
  void reset(int32_t page) {
    field(0x10, page);
    ctx_->r[0] = menu();
    site(kResetEntry);
    site(kResetEnd);
  }
  std::vector<std::vector<uint32_t>> rows() const {
    std::vector<std::vector<uint32_t>> out;
    for (int k = 0; k < 32; ++k)
      if (load(widget_at(k, 0)) >= 20000) {
        std::vector<uint32_t> e;
        for (int f = 0; f < 6; ++f) e.push_back(load(widget_at(k, f)));
        out.push_back(e);
      }
    return out;
  }
  uint32_t stack(uint32_t offset) const { return load(ctx_->r[13] + offset); }
  void set_stack(uint32_t offset, uint32_t v) const { store(ctx_->r[13] + offset, v); }

  uint32_t app_ = 0, game_ = 0;
};

TEST_F(Ui11On113, ListRebuiltOnThe113MenuFields) {
  list(377, 264, 13, 1);
  reset(3);
  EXPECT_EQ(field(0xb60), 20) << "264 / 13 rows";
  EXPECT_EQ(field(0xb64), 260);
  const auto r = rows();
  ASSERT_EQ(r.size(), 13u);
  for (uint32_t i = 0; i < r.size(); ++i) {
    const std::vector<uint32_t> want = {
        20000 + i, std::bit_cast<uint32_t>(100.5f), 60 + 20 * i, std::bit_cast<uint32_t>(180.0f), 20, 8};
    EXPECT_EQ(r[i], want) << i;
  }
  EXPECT_EQ(load(widget_at(0, 0)), 900u) << "other widgets stay";
  EXPECT_EQ(rows_word(), 7) << "put back at ResetWidget's end";
}

// After a rebuilt page of 12 rows at pitch 22: each case's site on its row's
// locations (r0..r3, the registers the row maps, the stack words the row
// maps); every other register stays.
TEST_F(Ui11On113, RowLoopsAndPositionsThroughTheRowsMaps) {
  list(377, 264, 30, 1);
  field(0xb68, 3);  // the row width
  reset(3);
  ASSERT_EQ(field(0xb60), 22);
  struct Case {
    const char* what;
    uint32_t site;
    int reg;  // the register written, or -1 for the f32 at sp
    uint32_t in, out;
  };
  const uint32_t f50 = std::bit_cast<uint32_t>(50.0f);
  const Case kCases[] = {
      {"help row y (r3) + dy", 0xde580, 3, 100, 89},
      {"shop row y (r3) + dy", 0xe0a4e, 3, 100, 89},
      {"shop row y (r3) + dy, second", 0xe0ab4, 3, 100, 89},
      {"shop f32 y at sp + dy", 0xe0a9c, -1, std::bit_cast<uint32_t>(50.7f), std::bit_cast<uint32_t>(39.0f)},
      {"shop x2 (r2) + dy", 0xe0ada, 2, 100, 89},
      {"seal count: x11 (r2) = rows x row width", 0xe145a, 2, 0, 36},
      {"seal f32 y at sp - 11", 0xe13a8, -1, f50, std::bit_cast<uint32_t>(39.0f)},
      {"seal r3 - 11", 0xe13fc, 3, 100, 89},
      {"seal r3 - 11, second", 0xe141c, 3, 100, 89},
      {"seal r2 - 11", 0xe1448, 2, 100, 89},
      {"help loop end, x28 (r0) = 3: goes on", 0xde5ac, 0, 3, 0xffffffffu},
      {"help loop head, x28 (r0) = the saved 3", 0xde4f0, 0, 77, 3},
      {"help loop end at 12 rows: ends", 0xde5ac, 0, 12, 8},
      {"shop loop end, x19 (r5) = 4: goes on", 0xe0ae6, 5, 4, 0xffffffffu},
      {"shop loop head, x19 (r5) = the saved 4", 0xe0996, 5, 77, 4},
      {"shop loop end at 12: ends", 0xe0ae6, 5, 12, 6},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    site(kHelpEntry);  // the saved counter back to 0
    for (int i = 0; i < 16; ++i) ctx_->r[i] = i == 13 ? ctx_->r[13] : 0x1000u + i;
    if (c.reg >= 0)
      ctx_->r[c.reg] = c.in;
    else
      set_stack(0, c.in);
    if (c.site == 0xde4f0 || c.site == 0xe0996) {
      // The loop end saved the counter first.
      const int counter_reg = c.site == 0xde4f0 ? 0 : 5;
      ctx_->r[counter_reg] = c.out;
      site(c.site == 0xde4f0 ? 0xde5ac : 0xe0ae6);
      ctx_->r[counter_reg] = c.in;
    }
    const GuestContext113 before = *ctx_;
    site(c.site);
    if (c.reg >= 0) {
      EXPECT_EQ(ctx_->r[c.reg], c.out);
    } else {
      EXPECT_EQ(stack(0), c.out);
    }
    for (int i = 0; i < 16; ++i) {
      if (i != c.reg) {
        EXPECT_EQ(ctx_->r[i], before.r[i]) << "r" << i;
      }
    }
  }
}

TEST_F(Ui11On113, TheOverrideGivesSixRowsOnEveryPage) {
  setenv("TRX_UI11_G", "6", 1);
  for (int32_t page : {0, 2, 3, 4, 5, 9}) {
    SCOPED_TRACE(page);
    list(339, 220, 30, 1);
    field(0x10, page);
    ctx_->r[0] = menu();
    site(kResetEntry);
    EXPECT_EQ(rows_word(), 6);
    site(kResetEnd);
    EXPECT_EQ(rows_word(), 7);
    EXPECT_EQ(field(0xb64), 220) << "the 22 pitch's ten rows, a multiple of it";
  }
}

// DrawItem's exit at 0x40ce10 has no site row: a draw left through it keeps
// the rows, and the next entry must not take them as the game's count.
TEST_F(Ui11On113, TheRowCountWordIsNotSavedOverTheRulesOwnValue) {
  field(0x10, 3);
  ctx_->r[0] = menu();
  site(kItemEntry);
  EXPECT_EQ(rows_word(), 5);
  // Left through the unhooked exit; the next frame's entry.
  site(kItemEntry);
  EXPECT_EQ(rows_word(), 5);
  site(kItemEnd);
  EXPECT_EQ(rows_word(), 7) << "the game's count back when the case ends";
  // The game wrote its own count while the rows were in: that one comes back.
  site(kItemEntry);
  store(kRowsWord, 9);
  site(kItemEntry);
  EXPECT_EQ(rows_word(), 5);
  site(kItemEnd);
  EXPECT_EQ(rows_word(), 9);
  // The case itself knows the unhooked exit.
  site(kItemEntry);
  EXPECT_EQ(ui11_hook_113(ctx_, 0x40ce10), 1);
  EXPECT_EQ(rows_word(), 9);
  // In battle or without the look nothing is replaced.
  store(game_ + 0x166dc, 4);
  site(kItemEntry);
  EXPECT_EQ(rows_word(), 9);
  store(game_ + 0x166dc, 3);
  g_ctrlui.mode = 0;
  site(kItemEntry);
  EXPECT_EQ(rows_word(), 9);
}

TEST_F(Ui11On113, ScrollArrowsHideTheGamesAndLogAtMostThreeTimes) {
  setenv("TRX_UI11_LOG", "1", 1);
  list(377, 264, 5, 1);
  reset(3);
  ASSERT_EQ(field(0xb60), 22);
  ui11_calls_skip_113(true);
  ::testing::internal::CaptureStderr();
  for (int pass = 0; pass < 5; ++pass) {
    set_stack(8, 70);  // x6: the arrow's y
    site(kArrows);
    EXPECT_EQ(stack(8), kCuiHidden) << "the game's own arrow off screen";
  }
  const std::string log = ::testing::internal::GetCapturedStderr();
  const std::string line = "ui11: scroll arrows page 3: rec 377 scroll 0 pitch 22 rows 5 view 264\n";
  size_t n = 0;
  for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++n;
  EXPECT_EQ(n, 3u) << log;
  EXPECT_TRUE(ui11_calls_113().empty()) << "five rows fit: no arrows";
  // Scrolled into a longer list: both arrows at (x5 - 4, x6 - 4) and
  // (x5 - 4, x6 - 4 + x7) through GameClass::DrawLayoutCursor.
  field(0xb54, 30);
  field(0xb50, 44);
  ctx_->r[1] = 0x20000040u;
  set_stack(4, 500);
  set_stack(8, 70);
  set_stack(12, 250);
  site(kArrows);
  const std::vector<std::vector<uint32_t>> want = {{9, game_, 0x20000040u, 1, 496, 66},
                                                   {9, game_, 0x20000040u, 2, 496, 316}};
  EXPECT_EQ(ui11_calls_113(), want);
}

// ResetWidget(menu, 0, 0) again through guest function 6 on the menu inside
// GameClass: at a loop's entry once the look changed, and at a draw's entry
// when the page's rows changed since ResetWidget; the scroll is rescaled to
// the pitch it has then.
TEST_F(Ui11On113, ResetWidgetRunsAgainOnTheMenuInsideGameClass) {
  ui11_calls_skip_113(true);
  list(377, 264, 30, 1);
  reset(3);
  ASSERT_EQ(field(0xb60), 22);
  field(0xb50, 4 * 22);
  site(kHelpEntry);
  EXPECT_TRUE(ui11_calls_113().empty()) << "the look as the list was built";
  g_ctrlui.mode = 0;
  site(kHelpEntry);
  const std::vector<std::vector<uint32_t>> once = {{6, menu(), 0, 0}};
  EXPECT_EQ(ui11_calls_113(), once);
  EXPECT_EQ(field(0xb50), 4 * 22);
  // The page's rows changed since ResetWidget (page 3 had 5, page 4 has 4).
  g_ctrlui.mode = 2;
  ui11_calls_113().clear();
  field(0x10, 4);
  ctx_->r[0] = menu();
  site(kItemEntry);
  EXPECT_EQ(ui11_calls_113(), once);
  EXPECT_EQ(rows_word(), 4);
}

TEST_F(Ui11On113, ALookChangeSelectsTheTitleModeAgainWhenTheTitleListIsUp) {
  ui11_calls_skip_113(true);
  ctx_->r[0] = game_;
  site(kTitleEntry);
  store(game_ + 0x15da0, 0x20000000u);
  site(kTitleEntry);
  EXPECT_TRUE(ui11_calls_113().empty()) << "the same look state";
  g_ctrlui.mode = 0;
  site(kTitleEntry);
  EXPECT_EQ(ui11_calls_113(), (std::vector<std::vector<uint32_t>>{{7, game_}}));
  store(game_ + 0x15da0, 0);
  g_ctrlui.mode = 2;
  site(kTitleEntry);
  EXPECT_EQ(ui11_calls_113().size(), 1u) << "no title list: no call";
}

TEST_F(Ui11On113, TitleRowsOnThe113Fields) {
  const int32_t c = 3, top = std::min(342 - 22 * c, 268);
  store(game_ + 0x16730, c);
  // A touch inside row 1: sp + 4..16 are x5..x7 and the word at 1.2.0's sp.
  set_stack(8, static_cast<uint32_t>(336 - 48 * c + 48 + 10));
  site(kTitleSelect);
  EXPECT_EQ(stack(4), 260u);
  EXPECT_EQ(stack(8), static_cast<uint32_t>(top + 22 + 6));
  EXPECT_EQ(stack(12), 120u);
  EXPECT_EQ(stack(16), 22u);
  // x22 is r4 here: its object's word at +0x68.
  const uint32_t object = guest_heap_calloc(1, 0x100);
  ctx_->r[4] = object;
  site(kTitleX22);
  EXPECT_EQ(load(object + 0x68), 0xffffffffu);
  // The draw: the x0 object's f32 cursor pair moved and put back; its byte
  // at +0x4a0.
  store(game_ + 0x15da8, std::bit_cast<uint32_t>(5.0f));
  store(game_ + 0x15dac, std::bit_cast<uint32_t>(300.0f));
  ctx_->r[0] = game_;
  site(kTitleEntry);
  EXPECT_EQ(load(game_ + 0x15da8), std::bit_cast<uint32_t>(0.0f));
  EXPECT_EQ(std::bit_cast<float>(load(game_ + 0x15dac)), static_cast<float>(300 - (298 - top)));
  site(kTitleByte);
  EXPECT_EQ(cui_load<uint8_t>(game_ + 0x4a0), 255);
  ctx_->r[0] = 0x1234;  // x0 differs at the end: the fields still go back to their object
  site(kTitleEnd);
  EXPECT_EQ(std::bit_cast<float>(load(game_ + 0x15da8)), 5.0f);
  EXPECT_EQ(std::bit_cast<float>(load(game_ + 0x15dac)), 300.0f);
  guest_heap_free(object);
}

// The window behind the title's rows through the stand-in's DrawWindow,
// which fills it with FillRect: r0..r15 come back.
TEST_F(Ui11On113, TitleWindowThroughTheGamesDrawWindowWithTheRegistersPutBack) {
  store(game_ + 0x16730, 4);
  set_stack(8, static_cast<uint32_t>(336 - 48 * 4 + 10));
  site(kTitleSelect);
  for (int i = 0; i < 16; ++i)
    if (i != 13) ctx_->r[i] = 0x3000u + i;
  const GuestContext113 before = *ctx_;
  const uint32_t n = media_fixture::fixture_calls();
  site(kTitleWindow);
  ASSERT_EQ(media_fixture::fixture_calls(), n + 1);
  const std::vector<uint32_t> fill = media_fixture::fixture_call(n);
  EXPECT_EQ(std::vector<uint32_t>(fill.begin(), fill.begin() + 7),
            (std::vector<uint32_t>{0x1f, 9, 0x20000040u, 236, 254, 168, 22 * 4 + 12}))
      << "FillRect(graphics, x, top, 168, 22 c + 12)";
  EXPECT_EQ(std::memcmp(ctx_->r, before.r, sizeof before.r), 0) << "r0..r15 put back";
}

// A list or object pointer that leaves guest memory (below 64 KiB, past
// 4 GiB with the fields, or in a stack's gap) changes nothing.
TEST_F(Ui11On113, PointersOutsideGuestMemoryChangeNothing) {
  const uint32_t top = guest_stack_alloc(0x10000);
  const uint32_t bad[] = {0x100u, 0xfffffffcu, top - 0x10000 - 0x800};
  store(game_ + 0x16730, 2);
  set_stack(8, static_cast<uint32_t>(336 - 96 + 10));
  site(kTitleSelect);
  for (const uint32_t p : bad) {
    SCOPED_TRACE(p);
    for (int i = 0; i < 16; ++i) {
      if (i != 13) ctx_->r[i] = p;
    }
    const GuestContext113 before = *ctx_;
    for (uint32_t s : {kResetEntry, kResetEnd, kItemEntry, kTitleX22, kTitleByte, kArrows}) site(s);
    EXPECT_EQ(rows_word(), 7);
    EXPECT_EQ(std::memcmp(ctx_->r, before.r, sizeof before.r), 0);
    EXPECT_TRUE(ui11_calls_113().empty());
  }
}

TEST_F(Ui11On113, OtherPcsAreNotTheirs) {
  EXPECT_EQ(ui11_hook_113(ctx_, 0x3fae04 + 4), 0);
  EXPECT_EQ(ui11_hook_113(ctx_, 0x405cb0), 0) << "the controller-look hook handles this site too";
  EXPECT_EQ(ui11_hook_113(ctx_, 0x405c8c), 1);
}

}  // namespace

// The field-side enhancement handlers on a context whose registers and
// stack words lie in guest memory: the language pack's block swap, the wide
// message box and battle text sites, the field scene's register sites and
// the fills that only change their registers.
#include "engine113/enh_field113.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "engine113/ctrlui_hook113.h"
#include "engine113/cui113.h"
#include "engine113/guest_memory.h"
#include "engine113/testdata/wide113_canvas.h"
#include "engine113/wide113.h"
#include "enhance/ctrlui_state.h"
#include "enhance/langpack.h"
#include "support/game_data_builder.h"
#include "support/langpack_builder.h"

namespace {

// These tests call the handlers directly, without running any game code: a test writes the
// registers and stack words a site would see, calls the handler and compares what it left behind.
// The base fixture supplies a context whose stack pointer lies in a guest heap block, with
// widescreen on, and each test sets the canvas its margins come from. Handler state is global, so
// the fixture resets it before and after each test, and several tests depend on the order of their
// cases because one site prepares the next. Log lines are checked by capturing stderr.
uint32_t fbits(float f) { return std::bit_cast<uint32_t>(f); }
float bitsf(uint32_t u) { return std::bit_cast<float>(u); }

using wide113_canvas::canvas;

// A host context whose sp points into a zeroed guest block.
class EnhField113Regs : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(guest_memory_init(), 0);
    enh_wide_reset_for_tests_113();
    enh_field_reset_for_tests_113();
    ctrlui_no_widen_113 = 0;
    ctrlui_reset_for_tests();
    stack_ = guest_heap_calloc(1, 0x400);
    ctx_ = GuestContext113{};
    // The stack pointer sits in the middle of the zeroed block, so words on either side of it are
    // valid guest memory and read 0 until a test sets them.
    ctx_.r[13] = stack_ + 0x200;
    g_wide113.widescreen_on = true;
  }
  void TearDown() override {
    enh_wide_reset_for_tests_113();
    enh_field_reset_for_tests_113();
    ctrlui_no_widen_113 = 0;
    unsetenv("TRX113_ENH_LOG");
    // A derived fixture sets up its own heap, and a setup that stopped early leaves 0 here, which
    // must not be freed.
    if (stack_ != 0) guest_heap_free(stack_);
  }
  void set_stack(uint32_t offset, uint32_t v) { cui_store<uint32_t>(uint64_t{ctx_.r[13]} + offset, v); }
  uint32_t stack(uint32_t offset) const { return cui_load<uint32_t>(uint64_t{ctx_.r[13]} + offset); }
  // A site of the wide box by its offset.
  int box(uint32_t site) { return enh_wide_box_hook_113(&ctx_, kGuestLibraryBase + site, site); }
  int battle(uint32_t site) { return enh_battle_text_113(&ctx_, kGuestLibraryBase + site); }
  static std::string captured(const std::function<void()>& run) {
    testing::internal::CaptureStderr();
    run();
    return testing::internal::GetCapturedStderr();
  }

  uint32_t stack_ = 0;
  GuestContext113 ctx_{};
};

// ---- Rows --------------------------------------------------------------------------------------

TEST(EnhField113Rows, WideBoxSitesCarryTheirOffsetsAndOnlyTheCardHitLogsAreLogOnly) {
  const auto rows = enh_field_rows_113();
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.front().offset, 0x8183au);
  EXPECT_STREQ(rows.back().name, "FieldClass::DrawTimer(ws)");
  // Compared as an ordered list further down, so adding, dropping or moving a wide-box row in the
  // table has to be repeated here.
  const std::vector<uint32_t> box = {0xade92, 0xadf12, 0xadf3e, 0xadf70, 0xae950, 0xaea54, 0xaee30,
                                     0xaed74, 0xaea94, 0xaee60, 0xaeae8, 0xaebf2, 0xaec92, 0xaec32,
                                     0xaecd6, 0xaecf6, 0xaed12, 0xae27c, 0xae9f8};
  std::vector<uint32_t> seen, frame, log_only;
  for (const EnhHookRow113& r : rows) {
    if (std::string(r.name) == "FieldClass message (wide box)") {
      seen.push_back(r.offset);
      EXPECT_EQ(r.value, r.offset) << "the handler tells the site by its value";
      EXPECT_FALSE(r.gated);
    }
    if (r.pre) frame.push_back(r.offset);
    if (r.log_only) log_only.push_back(r.offset);
    EXPECT_EQ(r.offset & 1u, 0u);
    // The installer picks a function pointer by the row's flags, so the pointer that belongs to
    // the flags must be the one that is set.
    EXPECT_TRUE(r.pre ? r.pre_fn != nullptr : (r.gated ? r.gated_fn != nullptr : r.replace_fn != nullptr)) << r.name;
  }
  EXPECT_EQ(seen, box);
  EXPECT_EQ(frame, (std::vector<uint32_t>{0xae9fc, 0xaea98, 0xaee64}));
  EXPECT_EQ(log_only, (std::vector<uint32_t>{0xacf52, 0xacfb0}));
  ASSERT_EQ(enh_langpack_rows_113().size(), 1u);
  EXPECT_EQ(enh_langpack_rows_113()[0].offset, 0xbfbacu);
  EXPECT_FALSE(enh_langpack_rows_113()[0].gated);
}

// ---- Language pack ------------------------------------------------------------------------------

// A heap of its own: the refused copy fills it to the end.
class EnhLangPack113 : public EnhField113Regs {
 protected:
  void SetUp() override {
    ASSERT_EQ(guest_memory_init(), 0);
    // The handler state is cleared before the heap is reset, so it can't hold a block number from
    // the old heap. The base setup comes after the reset, because its stack block has to come from
    // the new one.
    enh_field_reset_for_tests_113();
    guest_heap_test_reset();
    EnhField113Regs::SetUp();
    langpack_parse_for_tests(pack_.data(), pack_.size());
    langpack_set_active(true);
    const std::vector<uint8_t> english = gamedata::message_section({{"Yes", "No"}});
    // The text starts 8 bytes into its block, so the tests cover a nonzero r3 and can tell that a
    // successful swap sets it to 0.
    file_ = guest_heap_calloc(1, static_cast<uint32_t>(english.size() + 8));
    std::memcpy(guest_memory_base() + file_ + 8, english.data(), english.size());
    set_stack(0, 1);
    set_stack(4, 2);
    set_stack(8, gamedata::kMessageLanguages);
  }
  void TearDown() override {
    if (IsSkipped()) return;
    langpack_reset_for_tests();
    // The base teardown still frees the stack block in the old heap, so it has to run before the
    // heap is reset.
    EnhField113Regs::TearDown();
    guest_heap_test_reset();
    stack_ = 0;
  }
  void load_call() {
    ctx_.r[2] = file_;
    ctx_.r[3] = 8;
    EXPECT_EQ(enh_langpack_hook_113(&ctx_, kGuestLibraryBase + 0xbfbac, 0), 0);
  }

  // Only "Yes" has an entry, and its translation is UTF-8 with a two-byte letter. "No" has none
  // and must come through in English.
  const std::string pack_ = langpack::PackBuilder{}.entry("Yes", 0, 0, "S\xc3\xad").text();
  uint32_t file_ = 0;
};

TEST_F(EnhLangPack113, TheGameParsesTheSpanishCopyAndTheNextLoadFreesIt) {
  load_call();
  const uint32_t first = ctx_.r[2];
  EXPECT_NE(first, file_);
  EXPECT_EQ(ctx_.r[3], 0u);
  ASSERT_GE(first, kGuestHeapBase);
  const auto strings = langpack::block_strings(reinterpret_cast<const char*>(guest_memory_base() + first), 256,
                                               gamedata::kMessageLanguages, 2);
  ASSERT_FALSE(strings.empty());
  EXPECT_EQ(strings[0][2], "S\xc3\xad");
  EXPECT_EQ(strings[0][3], "No");
  // The next load frees the copy: a block of its size is that place again.
  langpack_set_active(false);
  // With the pack off the handler still frees the earlier copy, then leaves both registers as the
  // game set them.
  load_call();
  EXPECT_EQ(ctx_.r[2], file_) << "off: the English block";
  EXPECT_EQ(ctx_.r[3], 8u);
  std::string problem;
  EXPECT_TRUE(guest_heap_check(&problem)) << problem;
  langpack_set_active(true);
  int size = 0;
  const std::vector<uint8_t> english = gamedata::message_section({{"Yes", "No"}});
  // The translation is made again only to learn the copy's size. Asking the heap for that size
  // returns the first address again only if the block there was really freed.
  char* copy = langpack_translate_block(reinterpret_cast<const char*>(english.data()), english.size(), 2,
                                        gamedata::kMessageLanguages, 1, &size);
  ASSERT_NE(copy, nullptr);
  std::free(copy);
  EXPECT_EQ(guest_heap_try_alloc(static_cast<uint32_t>(size)), first) << "the copy's block was freed";
}

TEST_F(EnhLangPack113, ARefusedCopyOrABlockOutsideTheHeapKeepsTheEnglishBlock) {
  // Text outside the guest heap: the host data area.
  ctx_.r[2] = guest_host_data_alloc(64, 4);
  ctx_.r[3] = 0;
  enh_langpack_hook_113(&ctx_, 0, 0);
  EXPECT_EQ(ctx_.r[3], 0u);
  EXPECT_EQ(g_enh_field113.langpack_block, 0u);
  // r2 + r3 past 32 bits.
  ctx_.r[2] = 0xfffffff0u;
  // 0xfffffff0 + 0x20 would wrap to 0x10 in 32 bits. The handler adds in 64 bits and finds the
  // address beyond the heap.
  ctx_.r[3] = 0x20;
  enh_langpack_hook_113(&ctx_, 0, 0);
  EXPECT_EQ(ctx_.r[2], 0xfffffff0u);
  // A full heap refuses the copy.
  for (uint32_t size = 1u << 31; size >= 16; size >>= 1)
    while (guest_heap_try_alloc(size) != 0) {
    }
  load_call();
  EXPECT_EQ(ctx_.r[2], file_);
  EXPECT_EQ(ctx_.r[3], 8u);
  EXPECT_EQ(g_enh_field113.langpack_block, 0u);
}

// ---- Wide field message box ---------------------------------------------------------------------

TEST_F(EnhField113Regs, BoxSitesMoveByTheMessageMarginOnlyWhileAMessageIsOpen) {
  canvas(684, 682.67f);  // m = 22
  struct Case {
    uint32_t site;
    int reg;          // the register changed (-1: the stack word at sp)
    uint32_t before;  // its value before
    uint32_t after;   // with dm 22
  };
  // With margin 22, a width of 600 is the normal 556 plus 22 on both sides, and 684 is the full
  // canvas width. Site 0xadf3e is listed with equal values because it must change nothing in its
  // register.
  const std::vector<Case> cases = {
      {0xae27c, 0, 100, 122}, {0xae950, 2, 300, 198}, {0xaea54, 2, 300, 198}, {0xaed12, 2, 300, 198},
      {0xaee30, 2, 300, 198}, {0xaea94, -1, 7, 684},  {0xaee60, -1, 7, 684},  {0xaeae8, 3, 1, 680},
      {0xaebf2, 1, 1, 600},   {0xaec92, 1, 1, 600},   {0xaec32, 3, 300, 198}, {0xaed74, 2, 300, 402},
      {0xadf3e, 0, 5, 5},     {0xaecf6, 3, 300, 198},
  };
  // A field margin of -1 means that no message is open. Each site must then pass its register
  // through, even though the canvas itself is wide.
  for (const bool open : {false, true}) {
    g_enh_field113.field_margin = open ? 22 : -1;
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << std::hex << c.site << " open " << open);
      if (c.reg < 0)
        set_stack(0, c.before);
      else
        ctx_.r[c.reg] = c.before;
      EXPECT_EQ(box(c.site), 0);
      const uint32_t now = c.reg < 0 ? stack(0) : ctx_.r[c.reg];
      EXPECT_EQ(now, open ? c.after : c.before);
    }
  }
  // The typed line's scratch buffer: zeroed, the length held to 1023, then
  // handed to the draw.
  for (const uint32_t length : {5000u, 0xffffffffu}) {
    ctx_.r[2] = length;
    box(0xaecd6);
    EXPECT_EQ(ctx_.r[2], 1023u) << length;
  }
  ctx_.r[2] = 12;
  box(0xaecd6);
  EXPECT_EQ(ctx_.r[2], 12u);
  const uint32_t scratch = ctx_.r[0];
  ASSERT_NE(scratch, 0u);
  // A mark in the very last byte shows that the whole buffer is cleared for the next line, not
  // just the part the line uses.
  cui_store<uint8_t>(uint64_t{scratch} + 1023, 'x');
  box(0xaecd6);
  EXPECT_EQ(cui_load<uint8_t>(uint64_t{scratch} + 1023), 0) << "zeroed for each line";
  ctx_.r[2] = 1;
  box(0xaecf6);
  EXPECT_EQ(ctx_.r[2], scratch);
}

TEST_F(EnhField113Regs, LinesPerPageComeFromR4AndTheOpeningSiteWidensAndJoins) {
  // Values 1 to 8 are taken as they are; 0, 9 and 0xffffffff lie outside and fall back to 3 lines.
  for (const auto& [r4, page] :
       std::vector<std::pair<uint32_t, int>>{{1, 1}, {8, 8}, {0, 3}, {9, 3}, {0xffffffff, 3}}) {
    ctx_.r[4] = r4;
    box(0xade92);
    EXPECT_EQ(g_enh_field113.lines_per_page, page) << r4;
  }
  // Without a margin there is no wide text: the message stays as it is.
  const uint32_t text = guest_strdup("One line\nand the next");
  ctx_.r[2] = text;
  ctx_.r[3] = 556;
  // No canvas has been set yet, so the opening site records margin -1 and must leave both the text
  // pointer and the width alone.
  box(0xadf12);
  EXPECT_EQ(g_enh_field113.field_margin, -1);
  EXPECT_EQ(ctx_.r[2], text);
  EXPECT_EQ(ctx_.r[3], 556u);
  // With one: the box width in r3 and at sp+16, the joined text in r2 and at sp+56.
  canvas(684, 682.67f);
  box(0xadf12);
  EXPECT_EQ(g_enh_field113.field_margin, 22);
  // The normal width of 556 grows by the margin on both sides: 556 + 2 * 22 = 600.
  EXPECT_EQ(ctx_.r[3], 600u);
  EXPECT_EQ(stack(16), 600u);
  ASSERT_NE(ctx_.r[2], text);
  EXPECT_EQ(stack(56), ctx_.r[2]);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(guest_memory_base() + ctx_.r[2])).find('\n'), std::string::npos);
  // A text without line feeds is sized but not copied.
  const uint32_t flat = guest_strdup("One line");
  ctx_.r[2] = flat;
  // The stack word is cleared first, so a 0 afterwards proves that the handler didn't store a text
  // pointer when there was nothing to join.
  set_stack(56, 0);
  box(0xadf12);
  EXPECT_EQ(ctx_.r[2], flat);
  EXPECT_EQ(stack(56), 0u);
  EXPECT_EQ(ctx_.r[3], 600u);
  guest_heap_free(text);
  guest_heap_free(flat);
}

TEST_F(EnhField113Regs, TheNarrowTestSwitchIsNamedAtEveryMessage) {
  setenv("TRX_TEST_FIELD_NARROW", "1", 1);
  canvas(684, 682.67f);
  ctx_.r[2] = 0;
  const std::string notice = "TRX_TEST_FIELD_NARROW ignored: this build has no test hooks (TRX_TEST_HOOKS=OFF)\n";
  // Run twice because the notice must come with every message, not just the first. Once the
  // variable is unset it stops at once, so the environment is read anew each time.
  for (int i = 0; i < 2; ++i) EXPECT_EQ(captured([&] { box(0xadf12); }), notice) << i;
  unsetenv("TRX_TEST_FIELD_NARROW");
  EXPECT_EQ(captured([&] { box(0xadf12); }), "");
  EXPECT_EQ(g_enh_field113.field_margin, 22) << "a message without text still has its margin";
}

TEST_F(EnhField113Regs, TheFrameLeavesFillsAloneOnlyWhenTheCanvasIsWiderThan16By9) {
  g_enh_field113.field_margin = 22;
  struct Case {
    int width;
    float exact;
    int32_t before;
    int32_t during;
  };
  // 16:9: the full margin equals the x margin; 21:9: it is larger.
  for (const Case& c : std::vector<Case>{{684, 682.67f, 0, 0}, {896, 896.0f, 0, 1}, {896, 896.0f, 1, 1}}) {
    SCOPED_TRACE(c.width);
    canvas(c.width, c.exact);
    ctrlui_no_widen_113 = c.before;
    for (const uint32_t site : {0xae9f8u, 0xaea94u, 0xaee60u}) {
      box(site);
      EXPECT_EQ(ctrlui_no_widen_113, c.during);
      // The frame site lies 4 bytes after its box site, so each pair is run in the order the game
      // reaches it.
      enh_wide_box_frame_113(&ctx_, kGuestLibraryBase + site + 4, 0);
      EXPECT_EQ(ctrlui_no_widen_113, c.before) << "the frame's end clears only what the box set";
    }
  }
}

// ---- Wide battle message ---------------------------------------------------------------------------

TEST_F(EnhField113Regs, ABattleMessageWithoutLineFeedsIsSizedButNotCopied) {
  canvas(684, 682.67f);
  const uint32_t text = guest_strdup("A single line");
  ctx_.r[1] = text;
  // With no line feed there is nothing to join: the pointer in r1 stays, but the margin is still
  // recorded for the sites that follow.
  battle(0x8f18a);
  EXPECT_EQ(ctx_.r[1], text);
  EXPECT_EQ(g_enh_field113.battle_margin, 22);
  // The width from the text's font size at r1 + 0x10 (20 outside 4..80).
  const uint32_t font = guest_heap_calloc(1, 0x20);
  struct Case {
    uint32_t r1;
    float size;
    uint32_t r3;
    uint32_t want;
  };
  // The expected width scales with the font size and is cut to an integer: size 20 gives 574 *
  // 0.98 = 562.52, so 562, and size 10 gives 281.
  const int32_t at20 = static_cast<int32_t>(574.0f * 20.0f / 20.0f * 0.98f);
  const int32_t at10 = static_cast<int32_t>(574.0f * 10.0f / 20.0f * 0.98f);
  // Sizes of exactly 4 and 80 count as outside, and so do NaN and a null r1; all of them are
  // treated as size 20. A width the game has already set, such as 300, is kept, and only
  // 0xffffffff is replaced.
  for (const Case& c : std::vector<Case>{{0, 0, 0xffffffff, uint32_t(at20)},
                                         {font, 10.0f, 0xffffffff, uint32_t(at10)},
                                         {font, 80.0f, 0xffffffff, uint32_t(at20)},
                                         {font, 4.0f, 0xffffffff, uint32_t(at20)},
                                         {font, std::nanf(""), 0xffffffff, uint32_t(at20)},
                                         {font, 10.0f, 300, 300}}) {
    cui_store<float>(uint64_t{font} + 0x10, c.size);
    for (const uint32_t site : {0x8f1e0u, 0x8f204u}) {
      ctx_.r[1] = c.r1;
      ctx_.r[3] = c.r3;
      battle(site);
      EXPECT_EQ(ctx_.r[3], c.want) << std::hex << site << " size " << c.size;
    }
  }
  ctx_.r[3] = 120;
  battle(0x81696);
  EXPECT_EQ(static_cast<int32_t>(ctx_.r[3]), 18);
  // This site has its x as a float in an integer register, so the test goes through the bit
  // pattern: 580 + 22 = 602.
  ctx_.r[3] = fbits(580.0f);
  battle(0x8174a);
  EXPECT_EQ(bitsf(ctx_.r[3]), 602.0f);
  // A message with line feeds is joined into the buffer.
  const uint32_t two = guest_strdup("First\nsecond");
  ctx_.r[1] = two;
  battle(0x8f18a);
  EXPECT_NE(ctx_.r[1], two);
  // Without wide text no site acts.
  canvas(0, 0.0f);
  ctx_.r[1] = two;
  battle(0x8f18a);
  EXPECT_EQ(g_enh_field113.battle_margin, -1);
  ctx_.r[3] = 120;
  battle(0x81696);
  EXPECT_EQ(ctx_.r[3], 120u);
  guest_heap_free(text);
  guest_heap_free(two);
  guest_heap_free(font);
}

// ---- Field scene sites -------------------------------------------------------------------------------

TEST_F(EnhField113Regs, ScriptButtonsBoxesAndTheTimerFollowTheirMargins) {
  // Script buttons at the top rise by the y margin.
  canvas(684, 682.67f, 424.0f);  // n = 20
  // The two cases lie on either side of the limit: 10 + 54 is exactly 64 and rises by 20, while 10
  // + 55 is one over and stays.
  for (const auto& [y, h, want] : std::vector<std::tuple<int32_t, int32_t, int32_t>>{{10, 54, -10}, {10, 55, 10}}) {
    set_stack(0, static_cast<uint32_t>(y));
    set_stack(8, static_cast<uint32_t>(h));
    enh_script_button_113(&ctx_, 0);
    EXPECT_EQ(static_cast<int32_t>(stack(0)), want) << y << " " << h;
  }
  // Boxes at an edge grow by the full margin.
  canvas(896, 896.0f);  // r = 128, m = 22
  struct Box {
    int32_t x, w, x2, w2;
  };
  // A box that touches one edge grows on that side only, by 128: the left one keeps its right edge
  // at 100, since -128 + 228 = 100. The last box reaches 610 and touches neither edge.
  for (const Box& b :
       std::vector<Box>{{0, 640, -128, 896}, {0, 100, -128, 228}, {600, 40, 600, 168}, {10, 600, 10, 600}}) {
    ctx_.r[1] = static_cast<uint32_t>(b.x);
    ctx_.r[3] = static_cast<uint32_t>(b.w);
    enh_box_fset_113(&ctx_, 0);
    EXPECT_EQ(static_cast<int32_t>(ctx_.r[1]), b.x2) << b.x << " " << b.w;
    EXPECT_EQ(static_cast<int32_t>(ctx_.r[3]), b.w2) << b.x << " " << b.w;
  }
  // The timer moves right in proportion once at x 280 and beyond.
  const uint32_t timer = guest_heap_calloc(1, 16);
  ctx_.r[6] = timer;
  struct Timer {
    int32_t x;
    uint8_t flags;
    int32_t counter;
    int32_t want;
  };
  // The shift is 0 up to 280, about half the margin at 419 and the full 22 from 558 on. The last
  // two cases differ only in the counter: with flag 8 set, 9 holds the timer still and 10 lets it
  // move.
  for (const Timer& t : std::vector<Timer>{{279, 0, 50, 279},
                                           {280, 0, 50, 280},
                                           {558, 0, 50, 580},
                                           {600, 0, 50, 622},
                                           {419, 0, 50, 430},
                                           {558, 8, 9, 558},
                                           {558, 8, 10, 580}}) {
    cui_store<uint8_t>(timer, t.flags);
    cui_store<int32_t>(uint64_t{timer} + 8, t.counter);
    ctx_.r[1] = static_cast<uint32_t>(t.x);
    enh_draw_timer_113(&ctx_, 0);
    EXPECT_EQ(static_cast<int32_t>(ctx_.r[1]), t.want) << t.x;
  }
  guest_heap_free(timer);
}

TEST_F(EnhField113Regs, ScrollLimitsAndTheMoneyWindowsCoordinates) {
  canvas(684, 682.67f);
  const uint32_t field = guest_heap_calloc(1, 0xc000);
  ctx_.r[4] = field;
  cui_store<int32_t>(uint64_t{field} + 0xbf08, 40);
  cui_store<int32_t>(uint64_t{field} + 0xbf0c, 30);
  cui_store<float>(uint64_t{field} + 0x0c, 684.0f);
  // A height just above 384 must count as 384. Plain rounding up would give 385 and a limit of 575
  // in place of 960 - 384 = 576.
  cui_store<float>(uint64_t{field} + 0x10, 384.0005f);
  g_wide113.enh_log = true;
  ctx_.r[3] = 640;
  EXPECT_EQ(captured([&] { enh_scroll_limit_113(&ctx_, kGuestLibraryBase + 0xb0e66); }),
            "enh: scroll x limit 640 -> 596 (map 40 tiles)\n");
  EXPECT_EQ(ctx_.r[3], 596u);
  // r3 already holds the right limit, so the handler stores the same value and must stay silent in
  // the log.
  ctx_.r[3] = 576;
  EXPECT_EQ(captured([&] { enh_scroll_limit_113(&ctx_, kGuestLibraryBase + 0xb0f4a); }), "")
      << "the same limit, no line";
  EXPECT_EQ(ctx_.r[3], 576u);
  ctx_.r[2] = 100;
  EXPECT_EQ(captured([&] { enh_money_window_box_113(&ctx_, 0); }), "enh: money DrawWindow r2 78\n");
  ctx_.r[3] = 200;
  // The log line also prints r2, which still holds the 78 left by the box site above.
  EXPECT_EQ(captured([&] { enh_money_window_text_113(&ctx_, 0); }), "enh: money DrawString r3 178 r2 78\n");
  guest_heap_free(field);
}

TEST_F(EnhField113Regs, CardTouchesMapToTheBoardAndNaNChangesNothing) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    uint32_t site;
    float r0, r1;
    float r0_after, r1_after;
  };
  // The fdiv decides the x offset the fmul uses.
  const std::vector<Case> cases = {
      {0xacf2e, 5.0f, 896.0f, 5.0f, 1.0f},       {0xacf34, 300.0f, 2.0f, 172.0f, 1.0f},
      {0xacf2e, 5.0f, 640.0f, 5.0f, 640.0f},     {0xacf34, 300.0f, 2.0f, 300.0f, 2.0f},
      {0xacf2e, 5.0f, nan, 5.0f, nan},           {0xacf34, 300.0f, 2.0f, 300.0f, 2.0f},
      {0xacf2e, 5.0f, 896.0f, 5.0f, 1.0f},       {0xacf34, nan, 2.0f, nan, 2.0f},
      {0xacf88, 250.0f, 424.0f, 230.0f, 384.0f}, {0xacf88, 250.0f, 384.0f, 250.0f, 384.0f},
      {0xacf88, nan, 424.0f, nan, 424.0f},       {0xacf88, 250.0f, nan, 250.0f, nan},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.site << std::dec << " " << c.r0 << " " << c.r1);
    ctx_.r[0] = fbits(c.r0);
    ctx_.r[1] = fbits(c.r1);
    enh_card_touch_113(&ctx_, kGuestLibraryBase + c.site);
    // Bits are compared instead of floats because NaN is not equal to itself, and a NaN input must
    // come back unchanged.
    EXPECT_EQ(ctx_.r[0], fbits(c.r0_after));
    EXPECT_EQ(ctx_.r[1], fbits(c.r1_after));
  }
  g_wide113.enh_log = true;
  // The x tolerance ends at 27 and the y tolerance at 35, both inclusive. The smallest 32-bit
  // integer checks that the absolute value is taken without overflow.
  for (const auto& [site, d, line] : std::vector<std::tuple<uint32_t, int32_t, std::string>>{
           {0xacf52, -27, "enh: card x diff -27 -> HIT\n"},
           {0xacf52, 28, "enh: card x diff 28 -> miss\n"},
           {0xacfb0, 35, "enh: card y diff 35 -> HIT\n"},
           {0xacfb0, std::numeric_limits<int32_t>::min(), "enh: card y diff -2147483648 -> miss\n"}}) {
    ctx_.r[0] = static_cast<uint32_t>(d);
    EXPECT_EQ(captured([&] { enh_card_hit_log_113(&ctx_, kGuestLibraryBase + site); }), line);
  }
}

TEST_F(EnhField113Regs, TheSlidePadTakesItsItemWidthOnAWiderCanvas) {
  const uint32_t item = guest_heap_calloc(1, 0x40);
  ctx_.r[4] = item;
  for (const auto& [width, item_w, r0] :
       std::vector<std::tuple<int, float, float>>{{684, 700.0f, 718.0f}, {684, 640.0f, 7.0f}, {0, 700.0f, 7.0f}}) {
    canvas(width, static_cast<float>(width));
    cui_store<float>(uint64_t{item} + 0x24, item_w);
    ctx_.r[0] = fbits(7.0f);
    enh_slide_pad_113(&ctx_, 0);
    EXPECT_EQ(bitsf(ctx_.r[0]), r0) << width << " " << item_w;
  }
  guest_heap_free(item);
}

// ---- Fills and batches on registers ------------------------------------------------------------------

TEST_F(EnhField113Regs, FillsWithoutAYMarginWidenInTheirRegisters) {
  canvas(896, 896.0f);  // m 22, r 128
  struct Case {
    const char* name;
    int32_t x, y, w, h;
    uint32_t lr;
    int32_t x2, w2;
  };
  // A fill that spans the picture takes the full margin of 128 on both sides, while one that
  // touches a single edge takes only the x margin of 22. The three cases from 0x1009ec7c show that
  // caller, y and height must all match for a fill to be kept, and that bit 0 of the return
  // address doesn't count.
  const std::vector<Case> cases = {
      {"both sides: the full margin", 0, 0, 640, 384, 0x10001235, -128, 896},
      {"left edge: the x margin", 0, 100, 200, 50, 0x10001235, -22, 222},
      {"right edge", 500, 100, 140, 50, 0x10001235, 500, 162},
      {"inside: unchanged", 10, 100, 200, 50, 0x10001235, 10, 200},
      {"the full-width fill kept (160, 176)", 0, 160, 640, 176, 0x1009ec7c, 0, 640},
      {"the full-width fill kept (140, 196)", 0, 140, 640, 196, 0x1009ec7d, 0, 640},
      {"another size from there widens", 0, 150, 640, 176, 0x1009ec7d, -128, 896},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ctx_.r[0] = 0x99;
    ctx_.r[1] = static_cast<uint32_t>(c.x);
    ctx_.r[2] = static_cast<uint32_t>(c.y);
    ctx_.r[3] = static_cast<uint32_t>(c.w);
    set_stack(0, static_cast<uint32_t>(c.h));
    ctx_.r[14] = c.lr;
    EXPECT_EQ(enh_fill_rect5_113(&ctx_, kGuestLibraryBase + 0x7387c), 0);
    EXPECT_EQ(static_cast<int32_t>(ctx_.r[1]), c.x2);
    EXPECT_EQ(static_cast<int32_t>(ctx_.r[3]), c.w2);
    EXPECT_EQ(static_cast<int32_t>(ctx_.r[2]), c.y);
  }
  // What leaves every fill alone.
  const std::vector<std::pair<const char*, std::function<void(bool)>>> alone = {
      {"money window", [](bool on) { g_wide113.money_window = on; }},
      {"no-widen word", [](bool on) { ctrlui_no_widen_113 = on ? 1 : 0; }},
      {"battle draw's controller look", [](bool on) { g_wide113.battle_draw_look = on; }},
      {"zoomed map x", [](bool on) { g_wide113.x_factor = on ? 1.4f : 1.0f; }},
      {"zoomed map y", [](bool on) { g_wide113.y_factor = on ? 1.1f : 1.0f; }},
      {"no canvas", [](bool on) { canvas(on ? 0 : 896, on ? 0.0f : 896.0f); }},
  };
  for (const auto& [name, set] : alone) {
    SCOPED_TRACE(name);
    set(true);
    ctx_.r[1] = 0;
    ctx_.r[3] = 640;
    ctx_.r[14] = 0x10001235;
    EXPECT_EQ(enh_fill_rect5_113(&ctx_, 0), 0);
    EXPECT_EQ(ctx_.r[1], 0u);
    EXPECT_EQ(ctx_.r[3], 640u);
    set(false);
  }
  // GameClass::DrawWindow's fills inside the battle draw with the look on.
  g_ctrlui.mode = 2;  // active, without running the look's installers
  ASSERT_NE(ctrlui_active(), 0);
  // The return address decides here: 0x100c2c10 and 0x100c2d3f count as inside DrawWindow and
  // 0x100c2d41 as outside. With battle_draw at 0 even an inside address widens.
  for (const auto& [depth, lr, x2] : std::vector<std::tuple<int, uint32_t, int32_t>>{
           {1, 0x100c2c10, 0}, {1, 0x100c2d3f, 0}, {1, 0x100c2d41, -128}, {0, 0x100c2c51, -128}}) {
    g_wide113.battle_draw = depth;
    ctx_.r[1] = 0;
    ctx_.r[3] = 640;
    ctx_.r[14] = lr;
    enh_fill_rect5_113(&ctx_, 0);
    EXPECT_EQ(static_cast<int32_t>(ctx_.r[1]), x2) << std::hex << lr << " depth " << depth;
  }
  ctrlui_reset_for_tests();
}

TEST_F(EnhField113Regs, TheFillLogNamesTheCallerInTheLibrary) {
  canvas(684, 682.67f);
  g_wide113.enh_log = true;
  ctx_.r[1] = 0;
  ctx_.r[2] = 160;
  ctx_.r[3] = 640;
  set_stack(0, 176);
  ctx_.r[14] = 0x1009ec7d;
  // The caller is printed as a library offset without bit 0, so 0x1009ec7d becomes 0x9ec7c. The
  // line appears even though this fill is one of those that keep their size.
  EXPECT_EQ(captured([&] { enh_fill_rect5_113(&ctx_, 0); }), "enh: fill 0 160 640 176 from 0x9ec7c\n");
  EXPECT_EQ(ctx_.r[3], 640u);
}

TEST_F(EnhField113Regs, TileBatchesOfTheGamesSizeAreMadeLarger) {
  // Only the exact size 3276 is replaced, by four times as much. One less passes through, and so
  // does 13104, so a batch that is already large isn't multiplied again.
  for (const auto& [r3, want] :
       std::vector<std::pair<uint32_t, uint32_t>>{{3276, 13104}, {3275, 3275}, {13104, 13104}}) {
    ctx_.r[3] = r3;
    EXPECT_EQ(enh_primitive_init_113(&ctx_, 0), 0);
    EXPECT_EQ(ctx_.r[3], want);
  }
}

}  // namespace

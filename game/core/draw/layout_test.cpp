// The layout table's reads and drawings, observed at the frame lists and at
// the text hooks' registers.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "game/core/data/message_tags.guest.h"
#include "game/core/data/rom_reader.h"
#include "game/core/draw/draw_kit_fixture.h"
#include "game/core/draw/layout.guest.h"
#include "runtime/guest_hooks.h"
#include "runtime/hook_switches.h"
#include "support/game_data_builder.h"

namespace {

using gamedata::LayoutEntry;

// What the text hook saw at each site, and how it moves registers.
struct TextHookLog {
  // One text about to be drawn. The string is copied while the hook runs, so checks made after
  // several draws do not depend on the guest pointer staying valid.
  struct Seen {
    uint64_t site;
    std::string text;
    int32_t x, flags;
  };
  std::vector<Seen> seen;
  int32_t move_x15 = 0;  // added to x15 at the entry-read site
  int32_t set_x3 = -1;   // x3 at the text sites, when not -1
  // What the layout hook returns at the entry of DrawLayoutData; nonzero ends the call before the
  // entry is read.
  int layout_result = 0;
};
// The hooks are plain functions without a context of their own, so they share this global; SetUp
// resets it for each test.
TextHookLog g_log;

// Sites are the address of DrawLayoutData plus the offset of the step, so the entry read is
// 0x3e82a0 + 0x94 = 0x3e8334. Moving the drawing or its offsets means changing the addresses here
// and in the expected log.
int text_hook(GuestContext* ctx, uint64_t site) {
  const uint64_t entry_read = 0x3e8334;
  if (site == entry_read) {
    // x15 holds the entry's raw x at this point. DrawLayoutData reads it back after the hook and
    // then adds the caller's offset and the anchor.
    ctx->x[15] = static_cast<uint32_t>(guest_int(ctx, 15) + g_log.move_x15);
    return 0;
  }
  // These are the sites before system messages, member fields and the other texts. The matching
  // site after each draw, 4 higher, falls through, so one text makes one log entry.
  const bool before = site == 0x3e8500 || site == 0x3e8600 || site == 0x3e8728;
  if (before) {
    // Logged before x3 is replaced, so the log shows the x that the layout code computed. x5 holds
    // the alignment bits alone, since the wrap bit 0x40 is masked off beforehand.
    g_log.seen.push_back({site, guest_ptr<const char>(guest_pointer(ctx, 2)), guest_int(ctx, 3), guest_int(ctx, 5)});
    if (g_log.set_x3 != -1) guest_set_word(ctx, 3, static_cast<uint32_t>(g_log.set_x3));
  }
  return 0;
}
int layout_hook(GuestContext*, uint64_t) { return g_log.layout_result; }

// Tests load a table with use(), draw one entry with draw() and read the result from the frame
// lists through rects(), or from g_log for texts. Cell sizes are chosen so that a rectangle's
// width tells which cell was drawn.
class LayoutTest : public DrawKitTest {
 protected:
  void SetUp() override {
    DrawKitTest::SetUp();
    create(1.0f, 16);
    g().font = font_;
    // These characters cover the texts whose drawing is inspected: "Potion", "Wide", the digits
    // and the colon. The words in TextsThroughTheTextHook are checked in the hook's log instead.
    prepare("Potion Wide 0123456789:");
    // Number texts read their format from this image address, so it must hold "%d" before a
    // comparison value or number entry is drawn.
    image().write(0x7001e, std::array<char, 4>{'%', 'd', 0, 0});
    // The status icon of bit b is cell 60 + 2b with width 2 + b, so bit 3 shows as a width of 5.
    for (int b = 0; b < 22; ++b) cell(60 + 2 * b, 1, 0, 0, static_cast<int16_t>(2 + b), 6);
    // Cursor cells 0 to 11 are 30 + c wide: the hand, cell 0, is 30 and cell 11 is 41.
    for (int c = 0; c < 12; ++c) cell(c, 1, 0, 0, static_cast<int16_t>(30 + c), 5);
    cell(113, 1, 0, 0, 9, 9);  // item kind 3's icon
    g_log = TextHookLog{};
    guest_hook_install(GuestHook::kEnhText, text_hook);
    guest_hook_install(GuestHook::kEnhLayout, layout_hook);
    // This one switch turns on both the text hook and the layout hook.
    guest_hook_switch_set(kHookSwitchEnhance, true);
    gl_frame_clear_lists();
  }
  void TearDown() override {
    guest_hook_switch_set(kHookSwitchEnhance, false);
    // The extent is recorded by address, so it is dropped while the buffer still exists; a later
    // allocation at the same address could otherwise be measured against a stale end.
    if (!file_.empty()) data_extent_forget(guest_addr(file_.data()));
    DrawKitTest::TearDown();
  }
  // Replaces the table. The old extent is forgotten before the assignment that may free its
  // buffer, and the new one is noted so that entry_at can reject entries past the end. A count
  // given here goes into the file's header and may exceed the entries present.
  void use(const std::vector<LayoutEntry>& entries, int count = -1) {
    if (!file_.empty()) data_extent_forget(guest_addr(file_.data()));
    file_ = gamedata::layout_file(entries, count);
    data_extent_note(guest_addr(file_.data()), static_cast<int64_t>(file_.size()));
    gc()->layout_table = guest_addr(file_.data());
  }
  void draw(int n, int ox = 0, int oy = 0) {
    // Cleared first, so rects() describes this entry's drawing alone.
    gl_frame_clear_lists();
    call(GameClass_DrawLayoutData, {game(), self(), word(n), word(ox), word(oy)});
  }
  // Goes through 32 bits so that a negative argument fills just the low half of the register; -1
  // is passed as 0xFFFFFFFF.
  static uint64_t word(int v) { return static_cast<uint32_t>(v); }
  std::vector<std::array<int, 4>> rects() {
    std::vector<std::array<int, 4>> out;
    // One box per draw record, as x, y, width and height, in drawing order.
    for (const DrawRecord& d : gl_frame.draws) out.push_back(bounds(d.first, d.count));
    return out;
  }
  int32_t param(int n, int p) {
    return static_cast<int32_t>(call(GameClass_GetLayoutDataParam, {game(), word(n), word(p)}));
  }

  // The game object's layout_table points into this buffer, so it must stay in place until the
  // next use() or the end of the test.
  std::vector<uint8_t> file_;
};

TEST_F(LayoutTest, EntriesReadAsTheirFields) {
  // The header claims three entries while two are present. Entry n starts at byte 2 + 14n, so
  // entry 2 would need bytes 30 to 43.
  use({{7, 2, 0xff10, -5, 3, 4, 20, 10, 0x12}, {1, -3, 8, 9, 0, 0, 0xfffe, -7, 0x40}}, 3);
  struct Case {
    int n, p, want;
  };
  // Reads sign-extend x and w, so 0xff10 comes back as -240 and 0xfffe as -2, although drawing
  // treats both as unsigned. A field number of -1 is compared as unsigned and so fails the same
  // bound as 9.
  for (const Case& c : std::vector<Case>{{0, 0, 7},
                                         {0, 1, 2},
                                         {0, 2, -240},
                                         {0, 3, -5},
                                         {0, 4, 3},
                                         {0, 5, 4},
                                         {0, 6, 20},
                                         {0, 7, 10},
                                         {0, 8, 0x12},
                                         {1, 1, -3},
                                         {1, 6, -2},
                                         {1, 7, -7},
                                         {3, 2, -1},
                                         {0, 9, -1},
                                         {0, -1, -1},
                                         {-1, 0, -1},
                                         {2, 0, -1}}) {  // entry 2 lies past the file's end
    EXPECT_EQ(param(c.n, c.p), c.want) << c.n << "," << c.p;
  }
  std::array<int32_t, 9> out{};
  // The nine values are returned through the address in x8, the register for large results, so it
  // is set before the call.
  ctx()->x[8] = guest_addr(out.data());
  call(GameClass_GetLayoutParam, {game(), 0});
  EXPECT_EQ(out, (std::array<int32_t, 9>{7, 2, -240, -5, 3, 4, 20, 10, 0x12}));
  // Filled with 5 so that the zeros expected for an absent entry must really have been written.
  out.fill(5);
  // x8 is not preserved across a call and has to be set again.
  ctx()->x[8] = guest_addr(out.data());
  call(GameClass_GetLayoutParam, {game(), 2});
  EXPECT_EQ(out, (std::array<int32_t, 9>{}));
}

// Pictures: x and w unsigned, the anchors, a texture or rectangle outside its table.
TEST_F(LayoutTest, PicturesAtTheirAnchors) {
  use({
      {7, 2, 0xff10, 30, 0, 0, 8, 6, 0},      // texture picture, x 65296
      {7, 2, 100, 30, 0, 0, 8, 6, 4 | 0x20},  // right, bottom
      {7, 2, 100, 30, 0, 0, 9, 7, 2 | 0x10},  // centre, middle
      {6, 3, 100, 30, 0, 0, 0, 0, 0},         // interface picture 3
      {6, 64, 100, 30, 0, 0, 0, 0, 0},        // outside the rectangles
      {7, 4, 100, 30, 0, 0, 8, 6, 0},         // outside the textures
      {0, 0, 100, 30, 0, 0, 8, 6, 0},         // type 0
      {14, 0, 100, 30, 0, 0, 8, 6, 0},        // type 14
  });
  // x is taken as unsigned here: 65296 + 10 = 65306, and y is 30 + 5 = 35.
  draw(0, 10, 5);
  EXPECT_EQ(rects(), (std::vector<std::array<int, 4>>{{65306, 35, 8, 6}}));
  // Flag 4 adds the full width, 100 + 8, and 0x20 the full height, 30 + 6.
  draw(1);
  EXPECT_EQ(rects(), (std::vector<std::array<int, 4>>{{108, 36, 8, 6}}));
  // Odd sizes round down when halved: 100 + 4 for width 9 and 30 + 3 for height 7.
  draw(2);
  EXPECT_EQ(rects(), (std::vector<std::array<int, 4>>{{104, 33, 9, 7}}));
  draw(3);
  ASSERT_EQ(gl_frame.draws.size(), 1u);
  EXPECT_EQ(rects()[0], (std::array<int, 4>{100, 30, 16, 16}));
  // Interface pictures come from entry 1 of the texture manager, whatever the rectangle number.
  EXPECT_EQ(gl_frame.draws[0].texture, static_cast<int32_t>(name(1)));
  // Besides the bad entries, 8 is past the table's count and -1 is before its start.
  for (int n : {4, 5, 6, 7, 8, -1}) {
    draw(n);
    EXPECT_TRUE(gl_frame.draws.empty()) << n;
  }
  gl_frame_clear_lists();
  // The graphics argument is 0 because DrawLayoutImage does not use it and draws on the game's own
  // graphics.
  call(GameClass_DrawLayoutImage, {game(), 0, 3, 7, 8});
  EXPECT_EQ(rects(), (std::vector<std::array<int, 4>>{{7, 8, 16, 16}}));
}

TEST_F(LayoutTest, IconsCursorsAndItems) {
  use({
      {4, 1, 50, 20, 0, 0, 0, 0, 0},   // status icons of substitution value 1
      {12, 1, 50, 20, 0, 0, 0, 0, 0},  // cursor kind 1
      {12, 5, 50, 20, 0, 0, 0, 0, 0},
      {12, -1, 50, 20, 0, 0, 0, 0, 0},
      {13, 2, 50, 20, 0, 0, 0, 0, 0},  // item of substitution value 2
      {4, 16, 50, 20, 0, 0, 0, 0, 0},  // slot outside 0-15
      {9, 3, 50, 20, 0, 0, 0, 0, 0},   // animation never set
  });
  call(GameClass_SetUserValue, {game(), 1, 9});  // bits 0 and 3
  draw(0);
  // Set bits are packed: bit 3's icon stands 16 right of bit 0's, with no gap for the clear bits 1
  // and 2.
  EXPECT_EQ(rects(), (std::vector<std::array<int, 4>>{{50, 20, 2, 6}, {66, 20, 5, 6}}));
  gc()->frame_counter = 8;  // blink 1
  draw(1);
  // Kind 1 starts from cell 10, and frame 8 gives 8 >> 3 & 1 = 1, so cell 11 is drawn.
  EXPECT_EQ(rects(), (std::vector<std::array<int, 4>>{{50, 20, 30 + 11, 5}}));
  for (int n : {2, 3, 5, 6}) {
    draw(n);
    EXPECT_TRUE(gl_frame.draws.empty()) << n;
  }
  // Items: none for 0, -1 and 640; kind 3 its icon and its name; kind 25 the name only.
  static const char kName[] = "Potion";
  gc()->items[5].name = guest_addr(kName);
  gc()->items[5].kind = 3;
  gc()->items[6].name = guest_addr(kName);
  gc()->items[6].kind = 25;
  // Items are drawn for values 1 to 639, so these are the values just outside, plus a negative
  // one.
  for (int v : {0, -1, 640}) {
    call(GameClass_SetUserValue, {game(), 2, word(v)});
    draw(4);
    EXPECT_TRUE(gl_frame.draws.empty()) << v;
  }
  call(GameClass_SetUserValue, {game(), 2, 5});
  draw(4);
  ASSERT_GE(gl_frame.draws.size(), 2u);
  // The icon is drawn before the name, so it is the first rectangle.
  EXPECT_EQ(rects()[0], (std::array<int, 4>{50, 20, 9, 9})) << "the kind's icon";
  const size_t with_icon = gl_frame.draws.size();
  call(GameClass_SetUserValue, {game(), 2, 6});
  draw(4);
  // Both items share the same name, so the one missing draw is the icon.
  EXPECT_EQ(gl_frame.draws.size(), with_icon - 1) << "kind 25: the name only";
  // The name starts at 50 + 24 = 74; the 2 leaves room for where the first glyph's box begins.
  EXPECT_GE(rects()[0][0], 74 - 2) << "the name 24 right of X";
}

TEST_F(LayoutTest, LayoutCursorMarks) {
  struct Case {
    int kind, frame, cell_width, x;
  };
  // The hand keeps cell 0 and slides instead of blinking: x is 10 + 3 - ((frame & 15) >> 2), so
  // frame 5 gives 12, frame 15 gives 10 and frame 16 starts again at 13. The marks stay at x 10
  // and switch to the next cell while bit 3 of the frame counter is set.
  for (const Case& c : std::vector<Case>{{0, 0, 30, 13},
                                         {0, 5, 30, 12},
                                         {0, 15, 30, 10},
                                         {0, 16, 30, 13},
                                         {1, 0, 40, 10},
                                         {1, 8, 41, 10},
                                         {2, 0, 34, 10},
                                         {2, 9, 35, 10},
                                         {3, 0, 38, 10},
                                         {4, 8, 37, 10}}) {
    gc()->frame_counter = c.frame;
    gl_frame_clear_lists();
    call(GameClass_DrawLayoutCursor, {game(), self(), word(c.kind), 10, 20});
    EXPECT_EQ(rects(), (std::vector<std::array<int, 4>>{{c.x, 20, c.cell_width, 5}})) << c.kind << " " << c.frame;
  }
  // The kind is read as unsigned, so -1 is rejected by the same upper bound as 5.
  for (int kind : {5, -1}) {
    gl_frame_clear_lists();
    call(GameClass_DrawLayoutCursor, {game(), self(), word(kind), 10, 20});
    EXPECT_TRUE(gl_frame.draws.empty());
  }
}

// Texts reach the draw through the text hook's registers: the text in x2, x
// in x3, the alignment in x5.
TEST_F(LayoutTest, TextsThroughTheTextHook) {
  static const char kMessage[] = "System";
  std::array<uint64_t, 1> messages{guest_addr(kMessage)};
  gc()->system_messages.entries = guest_addr(messages.data());
  gc()->system_messages.count = 1;
  // The two rows hold different values at the same column, so the text shows which row was read.
  // Parameter 15 selects the second row and column 15 - 13 = 2, giving 22.
  gc()->menu.compare_values[0][2] = 11;
  gc()->menu.compare_values[1][2] = 22;
  MEMBER_STATUS member{};
  std::snprintf(member.name, sizeof member.name, "Lenna");
  call(GameClass_SetUserMember, {game(), guest_addr(&member)});
  static const char kUser[] = "Picked";
  call(GameClass_SetUserMessage, {game(), 4, guest_addr(kUser)});
  use({
      {1, 0, 40, 20, 0, 0, 100, 10, 2},  // system message, centred: x 90
      {3, 0, 40, 20, 0, 0, 0, 0, 0},     // member field 0
      {5, 15, 40, 20, 0, 0, 0, 0, 0},    // comparison 15: row 2, value 3
      {5, 2, 40, 20, 0, 0, 0, 0, 0},     // comparison 2
      {5, -1, 40, 20, 0, 0, 0, 0, 0},
      {8, 4, 40, 20, 0, 0, 0, 0, 0x44},  // substitution text, wrapped
      {8, 5, 40, 20, 0, 0, 0, 0, 0},     // never set
      {1, 1, 40, 20, 0, 0, 0, 0, 0},     // system message outside the table
  });
  // Entries 4, 6 and 7 reach no text draw, so eight draws leave five log entries, in drawing
  // order.
  for (int n = 0; n < 8; ++n) draw(n);
  const std::vector<TextHookLog::Seen> want = {
      {0x3e8500, "System", 90, 2}, {0x3e8600, "Lenna", 40, 0},  {0x3e8728, "22", 40, 0},
      {0x3e8728, "11", 40, 0},     {0x3e8728, "Picked", 40, 4},
  };
  // Asserted so that the loop below cannot index past a shorter log.
  ASSERT_EQ(g_log.seen.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(g_log.seen[i].site, want[i].site) << i;
    EXPECT_EQ(g_log.seen[i].text, want[i].text) << i;
    EXPECT_EQ(g_log.seen[i].x, want[i].x) << i;
    EXPECT_EQ(g_log.seen[i].flags, want[i].flags) << i;
  }
}

// The hooks move what is drawn: x15 after the entry is read, x3 before a
// text; a nonzero layout hook draws nothing.
TEST_F(LayoutTest, HooksMoveTheDrawing) {
  static const char kMessage[] = "Wide";
  std::array<uint64_t, 1> messages{guest_addr(kMessage)};
  gc()->system_messages.entries = guest_addr(messages.data());
  gc()->system_messages.count = 1;
  use({{7, 2, 100, 30, 0, 0, 8, 6, 0}, {1, 0, 100, 30, 0, 0, 0, 0, 0}});
  // Moves the picture from 100 to 60, which shows that x15 is read back after the hook.
  g_log.move_x15 = -40;
  draw(0);
  EXPECT_EQ(rects(), (std::vector<std::array<int, 4>>{{60, 30, 8, 6}}));
  g_log.move_x15 = 0;
  draw(1);
  ASSERT_FALSE(gl_frame.draws.empty());
  // Where the first glyph's box begins depends on the font, so the test compares two draws: moving
  // x from 100 to 300 must shift it by 200.
  const int left = rects()[0][0];
  g_log.set_x3 = 300;
  draw(1);
  ASSERT_FALSE(gl_frame.draws.empty());
  EXPECT_EQ(rects()[0][0] - left, 200);
  g_log.layout_result = 1;
  draw(0);
  EXPECT_TRUE(gl_frame.draws.empty());
  // With the enhancement hooks off, neither is consulted.
  g_log.layout_result = 1;
  g_log.move_x15 = -40;
  // Both settings above would change the picture if a hook still ran: the result would suppress it
  // and x15 would move it to 60.
  guest_hook_switch_set(kHookSwitchEnhance, false);
  draw(0);
  EXPECT_EQ(rects(), (std::vector<std::array<int, 4>>{{100, 30, 8, 6}}));
}

TEST_F(LayoutTest, ListsWindowsNumbersAndPlayTime) {
  std::vector<LayoutEntry> entries(6, LayoutEntry{7, 2, 0, 0, 0, 0, 4, 4, 0});
  for (int i = 0; i < 6; ++i) entries[static_cast<size_t>(i)].x = static_cast<uint16_t>(10 * i);
  entries.push_back({2, 0, 20, 20, 0, 0, 64, 48, 0});     // 6: window
  entries.push_back({11, 3, 20, 20, 0, 0, 0, 0, 0});      // 7: number
  entries.push_back({10, 3, 200, 20, 0, 0, 0, 0, 0x80});  // 8: play time, blinking
  entries.push_back({10, 3, 200, 20, 0, 0, 0, 0, 0});     // 9: play time, steady
  use(entries);
  static const char kColon[] = ":";
  std::array<uint64_t, 5> messages{};
  messages.fill(guest_addr(kColon));  // the play time's separator is system message 4
  gc()->system_messages.entries = guest_addr(messages.data());
  gc()->system_messages.count = 5;
  gl_frame_clear_lists();
  // The first index is above the last, so the loop has nothing to draw.
  call(GameClass_DrawLayoutDataList, {game(), 5, 4, 0, 0});
  EXPECT_TRUE(gl_frame.draws.empty());
  call(GameClass_DrawLayoutDataList, {game(), 4, 4, 1, 2});
  EXPECT_EQ(rects(), (std::vector<std::array<int, 4>>{{41, 2, 4, 4}}));
  gl_frame_clear_lists();
  // Both ends are included: 1 to 3 draws three entries in table order.
  call(GameClass_DrawLayoutDataList, {game(), 1, 3, 0, 0});
  EXPECT_EQ(rects(), (std::vector<std::array<int, 4>>{{10, 0, 4, 4}, {20, 0, 4, 4}, {30, 0, 4, 4}}));
  draw(6);
  EXPECT_FALSE(gl_frame.draws.empty()) << "the window";
  // Slot 3 feeds the number entry and both play-time entries.
  call(GameClass_SetUserValue, {game(), 3, 4321});
  draw(7);
  EXPECT_FALSE(gl_frame.draws.empty()) << "the number";
  // Over 16 steps the blinking separator is missing from some, the steady one from none.
  std::vector<size_t> blinking, steady;
  // The value stays fixed and the frame counter alone changes, so a differing draw count comes
  // from the blink. Flag 0x80 in entry 8 is what turns the blinking on.
  for (int f = 0; f < 16; ++f) {
    gc()->frame_counter = f;
    draw(8);
    blinking.push_back(gl_frame.draws.size());
    draw(9);
    steady.push_back(gl_frame.draws.size());
  }
  EXPECT_NE(*std::min_element(blinking.begin(), blinking.end()), *std::max_element(blinking.begin(), blinking.end()));
  EXPECT_EQ(*std::min_element(steady.begin(), steady.end()), *std::max_element(steady.begin(), steady.end()));
}

}  // namespace

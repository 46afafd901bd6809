// The battle's message windows and screen-effect records: the top window's
// timers and drawing with and without its icon, the bottom window's lines,
// pages and arrow, each hook site moving what the next call draws or builds
// (nothing with the switch off), the screen effects' colours, and the
// record operations.
#include "game/battle/battle_messages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "game/battle/battle_messages.guest.h"
#include "game/battle/battle_steps.guest.h"
#include "game/core/draw/strings.guest.h"
#include "game/core/draw/text.guest.h"
#include "game/core/draw/windows.guest.h"
#include "game/engine/text/font.guest.h"
#include "game/ui/widget_fixture.h"
#include "runtime/guest_hooks.h"
#include "support/register_edits.h"

namespace {

// Places in the library's data where SetUp plants known pairs, so tests can check by value what a
// bottom-window start and a screen-effect init copy from there.
constexpr uint64_t kBottomFrame = 0x6f3b8, kScreenEffectStart = 0x6f650;
// Icon ids whose cells SetUp makes 20 and 630 wide. top_reference repeats those two widths, so a
// change to either cell must be made there too.
constexpr int kIcon = 7, kWideIcon = 8;

using hook_edits::Edit;

// Runs the guest's window and effect code on the battle of the widget fixture and compares the
// vertices it makes with those of the plain drawing calls it should amount to. The hook sites go
// through one dispatcher that logs the registers it sees in hook_edits::seen and applies
// hook_edits::edits, and each test turns on the switch it needs. The edits, the log and the
// switches are global, so a test that counts log entries clears the log first.
class BattleMessageTest : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    app_.font = font_;
    cell(149, 0, 0, 0, 16, 12);
    cell(kIcon, 0, 0, 0, 20, 10);
    cell(kWideIcon, 0, 0, 0, 630, 10);
    // BottomStart expects this pair in the window's frame bytes, and the "init" case expects the
    // next pair as flags and colour_from.
    image().write(kBottomFrame, std::array<int32_t, 2>{0x1234, -7});
    image().write(kScreenEffectStart, std::array<int32_t, 2>{0x41, 0x11223300});
    // At 16 sixteenths a duration is stored unscaled: 40 stays 40. TopTimers sets other speeds
    // itself.
    battle().message_time_unit = 16;
    // Covers the letters of the strings the tests show, with the capitals of Fire, Thunder, Wait
    // and Cure and the space in "aaa bbb ccc".
    prepare("abcdefghijklmnopqrstuvwxyzFTWC ");
    guest_hook_install(GuestHook::kEnhText, hook_edits::dispatcher);
    guest_hook_install(GuestHook::kCtrlUi, hook_edits::dispatcher);
    hook_edits::reset();
  }
  void TearDown() override {
    // The callback captures a test's locals by reference, so it must not outlive that test.
    hook_edits::extra = nullptr;
    // An ASSERT that fails in BottomStartSites returns with its switch still on; turning both off
    // here keeps that from reaching the next test.
    guest_hook_switch_set(kHookSwitchEnhance | kHookSwitchCtrlUi, false);
    WidgetTest::TearDown();
  }

  BattleClass& battle() { return gc()->battle; }
  uint64_t bc() { return guest_addr(&gc()->battle); }
  TopMessageWork& top() { return *top_message_of(bc()); }
  BottomMessageWork& bottom() { return *bottom_message_of(bc()); }
  // Copies each string out of the guest array, so the result stays valid after the window's lines
  // are replaced or freed.
  std::vector<std::string> lines() {
    std::vector<std::string> out;
    for (int32_t i = 0; i < bottom().line_count; ++i)
      out.emplace_back(guest_ptr<const char>(guest_read<uint64_t>(bottom().lines + 8ull * static_cast<uint64_t>(i))));
    return out;
  }
  // Measured by the guest's own function, so the references centre text by the same width as the
  // banner.
  int32_t width(const std::string& s) {
    return static_cast<int32_t>(call(GameClass_GetStringWidth, {game(), text(s)}));
  }
  void start_bottom(const std::string& s) { call(BattleClass_StartBottomMessage, {bc(), text(s)}); }
  // A press and release of touch 0, then one bottom-window step.
  void page() {
    // The panel is updated after the press and again after the release, so that the step that
    // follows finds a finished tap. The window's wait must already be 0, or the tap does not page.
    down(100, 300);
    call(KelTouchPanel_Update, {touch_panel()});
    up();
    call(KelTouchPanel_Update, {touch_panel()});
    call(BattleClass_BottomMessageExec, {bc()});
  }
  // What `draw` makes with `edits` at the hook sites, `mask` switched on.
  Vertices hooked(const std::vector<Edit>& edits, uint32_t mask, const std::function<void()>& draw) {
    // Edits and switch hold for this one draw only, so a reference made before or after it is
    // unhooked. The log is left as it is for the caller to inspect, and to clear.
    hook_edits::edits = edits;
    guest_hook_switch_set(mask, true);
    Vertices v = vertices(draw);
    guest_hook_switch_set(mask, false);
    hook_edits::edits.clear();
    return v;
  }

  // ---- References: the drawing calls the windows stand for ----
  void top_window(int32_t x, int32_t w) {
    // Only the window takes x and w. The text keeps its place when a hook moves the window, which
    // the controller-look check relies on.
    call(GameClass_DrawWindow, {game(), self(), word(x), 0, word(w), 32, 160});
    call(GameClass_SetColor, {game(), self(), 0xffffffffu});
  }
  Vertices top_reference(const std::string& s, int icon, int32_t x = 0, int32_t w = 640) {
    return reference([&] {
      top_window(x, w);
      if (icon <= 0) {
        call(GameClass_DrawString, {game(), self(), text(s), 320, 16, 18});
        return;
      }
      const int32_t iw = icon == kIcon ? 20 : 630;
      // Icon, a gap of 2 and text are centred as one block in 640. With a 20-wide icon and a text
      // of 100, x0 = (638 - 20 - 100) / 2 = 259 and the text runs from 281 to 381, leaving 259 on
      // both sides. For the wide icon the sum is negative and the division rounds toward zero, so
      // -43 gives -21.
      const int32_t x0 = (638 - iw - width(s)) / 2;
      call(GameClass_DrawIcon, {game(), self(), word(icon), 17, 0, 255, 0xffffff00u}, {static_cast<float>(x0), 16.0f});
      call(GameClass_DrawString, {game(), self(), text(s), word(x0 + iw + 2), 16, 17});
    });
  }
  // What the bottom window should show; the default arrow position is the resting one, with bit 3
  // of blink clear.
  struct Shown {
    std::vector<std::pair<std::string, int32_t>> rows;  // text, x
    bool arrow = false;
    float arrow_x = 580, arrow_y = 380;
  };
  Vertices bottom_reference(const Shown& s) {
    return reference([&] {
      // 275 + 109 = 384, so the window ends at the bottom edge of the 640 by 384 screen. The four
      // rows start at 287, 309, 331 and 353.
      call(GameClass_DrawWindow, {game(), self(), 0, 275, 640, 109, 255});
      set_size(20);
      call(GameClass_SetColor, {game(), self(), 0xffffffffu});
      for (size_t r = 0; r < s.rows.size(); ++r)
        call(GameClass_DrawString, {game(), self(), text(s.rows[r].first), word(s.rows[r].second),
                                    word(287 + 22 * static_cast<int32_t>(r)), 9});
      set_size(16);
      if (s.arrow) call(GameClass_DrawIcon, {game(), self(), 149, 36, 0, 255, 0xffffff00u}, {s.arrow_x, s.arrow_y});
    });
  }
  Vertices draw_bottom() {
    return vertices([&] { call(BattleClass_BottomMsgDraw, {bc(), self()}); });
  }
};

// Durations scale by the message speed in sixteenths (at least 1 step);
// other timer values are stored as given. The window then closes when its
// count runs out; -10 counts up to the wait for a tap.
TEST_F(BattleMessageTest, TopTimers) {
  // Positive durations become frames * speed / 16, rounded down but at least 1: 30 * 8 / 16 = 15,
  // while 3 * 5 / 16 would be 0 and gives 1. Zero and negative values are modes, not lengths, so
  // -3 stays -3 even at speed 32.
  struct Case {
    int32_t frames, speed, timer;
  } cases[] = {{30, 8, 15}, {1, 8, 1}, {-10, 8, -10}, {0, 8, 0}, {-1, 8, -1}, {40, 16, 40}, {3, 5, 1}, {-3, 32, -3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frames);
    battle().message_time_unit = c.speed;
    top() = {};
    // A leftover icon, to show that a start puts it back to -1 and a new message does not inherit
    // the last one's icon.
    top().icon = 5;
    call(BattleClass_StartTopMessage, {bc(), text("Fire"), word(c.frames)});
    EXPECT_EQ(top().active, 1);
    EXPECT_EQ(top().timer, c.timer);
    EXPECT_EQ(top().icon, -1);
    EXPECT_STREQ(top().text, "Fire");
  }
  battle().message_time_unit = 8;
  call(BattleClass_StartTopMessage, {bc(), text("Fire"), 30});
  // 30 at speed 8 is 15 steps: these 14 leave the window open and the next one closes it.
  for (int k = 1; k < 15; ++k) call(BattleClass_TopMessageExec, {bc()});
  EXPECT_EQ(top().active, 1);
  call(BattleClass_TopMessageExec, {bc()});
  EXPECT_EQ(top().active, 0);

  call(BattleClass_StartTopMessage, {bc(), text("Wait"), word(-10)});
  // Eight steps count from -10 up to -2, where the timer stays until touch 0 is released.
  for (int k = 0; k < 8; ++k) call(BattleClass_TopMessageExec, {bc()});
  EXPECT_EQ(top().timer, -2);
  call(BattleClass_TopMessageExec, {bc()});  // no release: still open
  EXPECT_EQ(top().active, 1);
  EXPECT_EQ(top().timer, -2);
}

TEST_F(BattleMessageTest, TopTextIsCutAndReplaced) {
  // The field holds 256 bytes, so 255 characters and the terminator fit. The timer begins three
  // padding bytes after it and must still read 5.
  call(BattleClass_StartTopMessage, {bc(), text(std::string(300, 'x')), 5});
  EXPECT_EQ(std::string(top().text), std::string(255, 'x'));
  EXPECT_EQ(top().timer, 5);
  // Shorter than the text it replaces, so a missing terminator would show as a tail of x's.
  call(BattleClass_StartTopMessage, {bc(), text("Cure"), word(-1)});
  EXPECT_STREQ(top().text, "Cure");
  EXPECT_EQ(top().timer, -1);
}

// The banner without an icon, with one, with one so wide that the pair
// starts left of the screen; the controller look's site moves the window.
TEST_F(BattleMessageTest, TopWindowDrawing) {
  const std::string s = "Thunder";
  auto draw = [&] { call(BattleClass_TopMessageDraw, {bc(), self()}); };
  // -1 sets no limit, so one start serves all the draws below.
  call(BattleClass_StartTopMessage, {bc(), text(s), word(-1)});
  EXPECT_EQ(vertices(draw), top_reference(s, -1));
  top().icon = 0;
  EXPECT_EQ(vertices(draw), top_reference(s, -1));
  top().icon = kIcon;
  EXPECT_EQ(vertices(draw), top_reference(s, kIcon));
  top().icon = kWideIcon;
  // Makes sure the pair really is too wide; otherwise the next check would not reach the negative
  // start position.
  ASSERT_LT(638 - 630 - width(s), 0);
  EXPECT_EQ(vertices(draw), top_reference(s, kWideIcon));

  top().icon = -1;
  // The register numbers follow DrawWindow's arguments: 2 is x and 4 is the width. 'x' adds to the
  // value, 0 + 10 = 10, and 'v' replaces it, 640 becoming 300.
  const std::vector<Edit> moved = {{0x3873b0, 'x', 2, 10}, {0x3873b0, 'v', 4, 300}};
  EXPECT_EQ(hooked(moved, kHookSwitchCtrlUi, draw), top_reference(s, -1, 10, 300));
  // Looked up by address, so the check does not depend on how many other sites were logged.
  auto at_window = std::find_if(hook_edits::seen.begin(), hook_edits::seen.end(),
                                [](const auto& e) { return e.first == 0x3873b0u; });
  ASSERT_NE(at_window, hook_edits::seen.end());
  EXPECT_EQ(at_window->second[1], self());
  // A 32-bit argument defines only the low half of its register, so the upper half is masked off
  // before comparing.
  EXPECT_EQ(at_window->second[5] & 0xffffffffu, 32u);
  // hooked does not clear the log, and the entry from the draw above would make the none_of check
  // fail.
  hook_edits::seen.clear();
  EXPECT_EQ(hooked(moved, kHookSwitchEnhance, draw), top_reference(s, -1));
  EXPECT_TRUE(std::none_of(hook_edits::seen.begin(), hook_edits::seen.end(),
                           [](const auto& e) { return e.first == 0x3873b0u; }));
}

// A start resets the window's words, copies the frame pair from the
// library's data and splits the text; a second start replaces the lines.
TEST_F(BattleMessageTest, BottomStart) {
  // Stale values in fields that a start must reset; without them, a field the start skipped could
  // pass by already being 0.
  bottom().blink = 9;
  bottom().spare = 3;
  bottom().more_always = 1;
  bottom().first_line = 12;
  start_bottom("one\ntwo\nthree\nfour\nfive\nsix");
  EXPECT_EQ(lines(), (std::vector<std::string>{"one", "two", "three", "four", "five", "six"}));
  const BottomMessageWork& m = bottom();
  EXPECT_EQ(m.active, 1);
  EXPECT_EQ(m.finished, 0);
  EXPECT_EQ(m.first_line, 0);
  EXPECT_EQ(m.wait, 10);
  EXPECT_EQ(m.style, 12);
  EXPECT_EQ(m.blink, 0);
  EXPECT_EQ(m.spare, 0);
  EXPECT_EQ(m.more_always, 0);
  EXPECT_EQ(m.result, -1);
  EXPECT_EQ(guest_read<int32_t>(guest_addr(m.frame)), 0x1234);
  EXPECT_EQ(guest_read<int32_t>(guest_addr(m.frame) + 4), -7);
  // One line after six: the count must shrink with the new text, or lines() would read past the
  // new array.
  start_bottom("again");
  EXPECT_EQ(lines(), std::vector<std::string>{"again"});
}

// Six lines: the first four and the arrow, then after a tap the last two,
// then nothing more and no arrow; the arrow's bob, its wait and the
// always-shown arrow.
TEST_F(BattleMessageTest, BottomPagesAndArrow) {
  start_bottom("one\ntwo\nthree\nfour\nfive\nsix");
  bottom().wait = 0;
  EXPECT_EQ(draw_bottom(), bottom_reference({{{"one", 120}, {"two", 120}, {"three", 120}, {"four", 120}}, true}));
  // 8 is the first count with bit 3 set, which draws the arrow 2 higher, at 378.
  bottom().blink = 8;
  EXPECT_EQ(draw_bottom(),
            bottom_reference({{{"one", 120}, {"two", 120}, {"three", 120}, {"four", 120}}, true, 580, 378}));
  // 16 has bit 3 clear again and is eight steps short of the next count that sets it, so the two
  // page calls below leave the arrow at 380.
  bottom().blink = 16;
  // One step of wait is enough to hide the arrow; the lines are still drawn.
  bottom().wait = 1;
  EXPECT_EQ(draw_bottom(), bottom_reference({{{"one", 120}, {"two", 120}, {"three", 120}, {"four", 120}}, false}));
  // Needed before page, since a tap is not accepted while the wait runs.
  bottom().wait = 0;
  page();
  EXPECT_EQ(bottom().first_line, 4);
  // The last page still has its arrow: it also asks for the tap that finishes the message.
  EXPECT_EQ(draw_bottom(), bottom_reference({{{"five", 120}, {"six", 120}}, true}));
  page();
  EXPECT_EQ(bottom().finished, 1);
  EXPECT_EQ(draw_bottom(), bottom_reference({{}, false}));
  // With the flag taken back there is still nothing to draw, so the empty window does not depend
  // on finished alone.
  bottom().finished = 0;
  EXPECT_EQ(draw_bottom(), bottom_reference({{}, false}));
  // Forces the arrow even though no line is left to show.
  bottom().more_always = 1;
  EXPECT_EQ(draw_bottom(), bottom_reference({{}, true}));
}

// Each line site moves its own line only; the arrow site moves the arrow;
// with the switch off nothing moves.
TEST_F(BattleMessageTest, BottomDrawingSites) {
  // Five lines fill all four rows, so each line site has something to draw.
  start_bottom("one\ntwo\nthree\nfour\nfive");
  bottom().wait = 0;
  const std::vector<std::string> rows = {"one", "two", "three", "four"};
  // In row order; the index is compared with both the row moved and the position in the log.
  const uint64_t sites[4] = {0x38757c, 0x3875b4, 0x3875ec, 0x387624};
  auto draw = [&] { call(BattleClass_BottomMsgDraw, {bc(), self()}); };
  for (int r = 0; r < 4; ++r) {
    SCOPED_TRACE(r);
    Shown want{{}, true};
    for (int k = 0; k < 4; ++k) want.rows.emplace_back(rows[k], k == r ? 130 : 120);
    hook_edits::seen.clear();
    EXPECT_EQ(hooked({{sites[r], 'x', 3, 10}}, kHookSwitchEnhance, draw), bottom_reference(want));
    // Four lines and then the arrow, one entry for each site.
    ASSERT_EQ(hook_edits::seen.size(), 5u);
    EXPECT_EQ(hook_edits::seen[static_cast<size_t>(r)].first, sites[r]);
    // The log holds the registers as they were before the edit: 120 here, while the row is drawn
    // at 130.
    EXPECT_EQ(hook_edits::seen[static_cast<size_t>(r)].second[3] & 0xffffffffu, 120u);
    EXPECT_EQ(hooked({{sites[r], 'x', 3, 10}}, kHookSwitchCtrlUi, draw),
              bottom_reference({{{"one", 120}, {"two", 120}, {"three", 120}, {"four", 120}}, true}));
  }
  // 's' edits a float register, where the arrow's position is passed: 580 + 12 = 592, with y
  // unchanged.
  EXPECT_EQ(hooked({{0x3876b8, 's', 0, 12}}, kHookSwitchEnhance, draw),
            bottom_reference({{{"one", 120}, {"two", 120}, {"three", 120}, {"four", 120}}, true, 592}));
}

// The start's sites: the text at the entry, the width of the count and of
// the split, and the lines and count after the split, each taken as the
// hook left them.
TEST_F(BattleMessageTest, BottomStartSites) {
  // Switched on directly rather than through hooked, because the sites lie in the start and not in
  // a draw.
  guest_hook_switch_set(kHookSwitchEnhance, true);
  // Register 1 holds the text argument, so the start must split the replacement and not the string
  // it was called with.
  hook_edits::edits = {{0x397c48, 'v', 1, static_cast<int64_t>(text("a\nb"))}};
  start_bottom("one\ntwo\nthree");
  EXPECT_EQ(lines(), (std::vector<std::string>{"a", "b"}));
  ASSERT_EQ(hook_edits::seen.size(), 4u);
  // Entries 1 and 2 are the count and the split. Both get the font and a width of -1, which sets
  // no limit: unedited, "aaa bbb ccc" stays on one line.
  for (size_t k : {1u, 2u}) {
    EXPECT_EQ(hook_edits::seen[k].second[1], app_.font);
    EXPECT_EQ(hook_edits::seen[k].second[3] & 0xffffffffu, 0xffffffffu);
  }
  EXPECT_EQ(hook_edits::seen[0].first, 0x397c48u);
  EXPECT_EQ(hook_edits::seen[1].first, 0x397d24u);
  EXPECT_EQ(hook_edits::seen[2].first, 0x397d50u);
  EXPECT_EQ(hook_edits::seen[3].first, 0x397d54u);

  // A width that fits one word: the count and the split both break there.
  const int32_t w = width("aaa") + 1;
  // Both sites get the same width; with only one edited, the counted lines and the split lines
  // would break at different places.
  hook_edits::edits = {{0x397d24, 'v', 3, w}, {0x397d50, 'v', 3, w}};
  start_bottom("aaa bbb ccc");
  const std::vector<std::string> narrow = lines();
  EXPECT_GT(narrow.size(), 1u);
  hook_edits::edits.clear();
  start_bottom("aaa bbb ccc");
  EXPECT_EQ(lines(), std::vector<std::string>{"aaa bbb ccc"});

  // After the split: the hook's own array and count are kept.
  const uint64_t own = call(MALLOC_, {8});
  guest_write<uint64_t>(own, call(STRDUP_, {text("mine")}));
  std::vector<std::string> seen_lines;
  uint64_t theirs = 0;
  hook_edits::extra = [&](GuestContext*, uint64_t site) {
    // The callback runs at every site, but the lines and their count are complete only at the one
    // after the split.
    if (site != 0x397d54) return;
    seen_lines = lines();
    // Keeps the only pointer to the split's array before the record loses it; from here the test
    // has to free it.
    theirs = bottom().lines;
    bottom().lines = own;
    bottom().line_count = 1;
  };
  start_bottom("x\ny");
  hook_edits::extra = nullptr;
  // Stays 0 if the site was never reached, and the frees below would then read their pointers
  // through a null array.
  ASSERT_NE(theirs, 0u);
  // The strings "x" and "y" go first, since their pointers are read from the array freed after
  // them.
  for (uint64_t k = 0; k < 2; ++k) call(FREE_, {guest_read<uint64_t>(theirs + 8 * k)});
  call(FREE_, {theirs});
  EXPECT_EQ(seen_lines, (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(lines(), std::vector<std::string>{"mine"});
  // Swapping the lines does not disturb the rest of the start: wait and first line still get their
  // usual values.
  EXPECT_EQ(bottom().wait, 10);
  EXPECT_EQ(bottom().first_line, 0);

  // Switched off, no site sees the start.
  guest_hook_switch_set(kHookSwitchEnhance, false);
  hook_edits::seen.clear();
  // The same edit as at the top of the test; getting "one" back shows it was not applied.
  hook_edits::edits = {{0x397c48, 'v', 1, static_cast<int64_t>(text("a\nb"))}};
  start_bottom("one");
  EXPECT_TRUE(hook_edits::seen.empty());
  EXPECT_EQ(lines(), std::vector<std::string>{"one"});
}

// The fill's colour: the tint while its wait is 0, the fade at its
// progress forward and backward, the start colour for a fade of no length.
TEST_F(BattleMessageTest, ScreenEffectColours) {
  struct Case {
    const char* name;
    ScreenEffectWork rec;
    std::array<int32_t, 4> rgba;  // {-1} for nothing drawn
  };
  // From (200, 100, 0) at alpha 0 to (0, 0, 200) at alpha 255 over 10.
  auto fade = [](int32_t flags, int32_t remaining, int32_t duration) {
    ScreenEffectWork r{};
    r.flags = flags;
    // Colours keep red, green and blue in the upper three bytes with the low byte 0; alpha is
    // faded from its own pair of fields.
    r.colour_from = static_cast<int32_t>(0xc8640000u);
    r.colour_to = static_cast<int32_t>(0x0000c800u);
    r.alpha_from = 0;
    r.alpha_to = 255;
    r.remaining = remaining;
    r.duration = duration;
    r.tint_colour = static_cast<int32_t>(0x10203000u);
    // Not 0, so a case with the tint flag shows the fade until it sets the wait to 0 itself.
    r.tint_wait = 2;
    return r;
  };
  // With 4 of 10 steps left a forward fade is at 6/10: red 200 * 0.4 = 80, blue 200 * 0.6 = 120,
  // alpha 255 * 0.6 = 153. Flag 0x08 runs it backward, at 4/10, giving 120, 60, 80 and 102. A
  // remaining count below 0 is held at the end colour. Flag 0x02 is the fade and 0x20 the tint;
  // with neither in effect nothing is drawn.
  const Case cases[] = {
      {"forward", fade(0x03, 4, 10), {80, 40, 120, 153}},
      {"backward", fade(0x0b, 4, 10), {120, 60, 80, 102}},
      {"start", fade(0x03, 10, 10), {200, 100, 0, 0}},
      {"end", fade(0x03, 0, 10), {0, 0, 200, 255}},
      {"remaining below 0", fade(0x03, -5, 10), {0, 0, 200, 255}},
      {"no length", fade(0x03, 0, 0), {200, 100, 0, 0}},
      {"tint waiting", fade(0x23, 4, 10), {80, 40, 120, 153}},
      {"tint",
       [&] {
         ScreenEffectWork r = fade(0x21, 4, 10);
         r.tint_wait = 0;
         return r;
       }(),
       {16, 32, 48, 192}},
      {"tint over a fade",
       [&] {
         ScreenEffectWork r = fade(0x23, 4, 10);
         r.tint_wait = 0;
         return r;
       }(),
       {16, 32, 48, 192}},
      {"no fade", fade(0x01, 4, 10), {-1, 0, 0, 0}},
      {"tint waiting, no fade", fade(0x21, 4, 10), {-1, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScreenEffectWork rec = c.rec;
    const Vertices got = vertices([&] {
      // The record is passed by address, so the draw works on one that is not among the three
      // inside the battle.
      call(BattleClass_ScreenEffectDraw, {bc(), self(), guest_addr(&rec), 0, 0, 640, 384});
    });
    if (c.rgba[0] < 0) {
      EXPECT_TRUE(got.empty());
      continue;
    }
    // The parts are made unsigned before shifting, as 200 << 24 does not fit an int. The forward
    // case packs to 0x50287899.
    const uint32_t packed = static_cast<uint32_t>(c.rgba[0]) << 24 | static_cast<uint32_t>(c.rgba[1]) << 16 |
                            static_cast<uint32_t>(c.rgba[2]) << 8 | static_cast<uint32_t>(c.rgba[3]);
    EXPECT_EQ(got, reference([&] {
                call(GameClass_SetColor, {game(), self(), packed});
                call(GameClass_FillRect, {game(), 0, 0, 640, 384});
              }));
  }
  // The rectangle is the caller's.
  ScreenEffectWork rec = fade(0x03, 0, 10);
  EXPECT_EQ(vertices([&] {
              call(BattleClass_ScreenEffectDraw, {bc(), self(), guest_addr(&rec), 10, 20, 30, 40});
            }),
            reference([&] {
              call(GameClass_SetColor, {game(), self(), 0x0000c8ffu});
              call(GameClass_FillRect, {game(), 10, 20, 30, 40});
            }));
}

// Each record operation on a record with every flag word given.
TEST_F(BattleMessageTest, ScreenEffectOperations) {
  // Nearly every field gets a value of its own, so a field that is swapped or wrongly overwritten
  // shows up in the comparison.
  auto base = [](int32_t flags) {
    ScreenEffectWork r{};
    r.flags = flags;
    r.colour_from = 1;
    r.colour_to = 2;
    r.alpha_from = 40;
    r.alpha_to = 200;
    r.remaining = 3;
    r.duration = 9;
    r.tint_colour = 5;
    r.tint_wait = 6;
    r.tint_wait_start = 7;
    r.tint_param = 8;
    return r;
  };
  struct Case {
    const char* name;
    int32_t flags;
    std::function<void(uint64_t)> op;
    std::function<void(ScreenEffectWork&)> want;
  };
  // A fade from 0xaabbcc00 at alpha 10 to 0x11223300 at alpha 20 over 30.
  auto start_fade = [&](bool keep) {
    // keep is captured by value because the returned function outlives this call; the op runs
    // later, from the loop over the cases.
    return [this, keep](uint64_t r) {
      call(BattleClass_StartScreenFade, {bc(), r, 0xaabbcc00u, 0x11223300u, 10, 20, 30, keep ? 1u : 0u});
    };
  };
  auto faded = [](int32_t flags) {
    return [flags](ScreenEffectWork& w) {
      // Without keep, 0x7c becomes 0x73: 0x03 is set and 0x0c cleared. With keep, 0x78 becomes
      // 0x7f: 0x07 is set and 0x08 stays.
      w.flags = flags;
      w.colour_from = static_cast<int32_t>(0xaabbcc00u);
      w.colour_to = 0x11223300;
      w.alpha_from = 10;
      w.alpha_to = 20;
      // A new fade starts with its whole length left, so its first draw shows the start colour.
      w.remaining = w.duration = 30;
    };
  };
  const Case cases[] = {
      {"init", 0x7f,
       [&](uint64_t r) {
         call(BattleClass_InitScreenEffect, {bc(), r, 11, 22, 33});
       },
       [](ScreenEffectWork& w) {
         // Flags and start colour are the pair SetUp planted, and the old flags are replaced
         // outright. The tint fields keep their old values.
         w.flags = 0x41;
         w.colour_from = 0x11223300;
         w.colour_to = 0;
         w.alpha_from = 11;
         w.alpha_to = 22;
         w.duration = 33;
         w.remaining = 0;
       }},
      {"fade", 0x7c, start_fade(false), faded(0x73)},
      {"kept fade", 0x78, start_fade(true), faded(0x7f)},
      {"tint", 0x41,
       [&](uint64_t r) {
         call(BattleClass_SetScreenTint, {bc(), r, 0x55667700u, 4, 12});
       },
       [](ScreenEffectWork& w) {
         // Adds 0x30 to the flags and leaves the fade's fields alone, so a tint can be laid over a
         // running fade.
         w.flags = 0x71;
         w.tint_colour = 0x55667700;
         w.tint_wait = w.tint_wait_start = 4;
         w.tint_param = 12;
       }},
      {"release of a fade", 0x7f,
       [&](uint64_t r) {
         call(BattleClass_ReleaseScreenEffect, {bc(), r});
       },
       [](ScreenEffectWork& w) {
         w.flags = 0x43;
         // Releasing a fade starts another from the alpha it was heading for, 200, down to 0 over
         // the same 9 steps. The colours stay, and the flags lose 0x3c, which includes the tint
         // and the backward bit.
         w.alpha_from = 200;
         w.alpha_to = 0;
         w.remaining = 9;
       }},
      {"release without a fade", 0x7d,
       [&](uint64_t r) {
         call(BattleClass_ReleaseScreenEffect, {bc(), r});
       },
       [](ScreenEffectWork& w) { w.flags = 0x4c; }},
      {"stop", 0x7f,
       [&](uint64_t r) {
         call(BattleClass_StopScreenEffect, {bc(), r});
       },
       [](ScreenEffectWork& w) { w.flags = 0x4c; }},
      {"stop tint", 0x7f,
       [&](uint64_t r) {
         call(BattleClass_StopScreenTint, {bc(), r});
       },
       [](ScreenEffectWork& w) { w.flags = 0x4f; }},
      {"clear", 0x7f,
       [&](uint64_t r) {
         call(BattleClass_ClearScreenEffect, {bc(), r});
       },
       [](ScreenEffectWork& w) { w.flags = 0x40; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both copies start out equal and want changes only the fields named in the case, so comparing
    // all the bytes also catches an operation that writes to any other field.
    ScreenEffectWork got = base(c.flags), want = base(c.flags);
    c.op(guest_addr(&got));
    c.want(want);
    EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0)
        << "flags " << std::hex << got.flags << " remaining " << std::dec << got.remaining << " alpha "
        << got.alpha_from << "/" << got.alpha_to;
  }
}

}  // namespace

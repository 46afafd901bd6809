// The hook sites of the message window, the choice window, the timer and the
// money window: a test dispatcher that changes the registers the site names
// moves what is drawn (or built) accordingly; with the switch off nothing
// changes.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "game/core/draw/strings.guest.h"
#include "game/core/draw/windows.guest.h"
#include "game/engine/graphics/images.guest.h"
#include "game/engine/graphics/shapes.guest.h"
#include "game/field/field_messages.guest.h"
#include "game/field/field_overlays.guest.h"
#include "game/field/message_window.guest.h"
#include "game/field/message_window_fixture.h"
#include "runtime/guest_hooks.h"
#include "support/register_edits.h"

namespace message_test {
namespace {

using hook_edits::Edit;

class MessageHookTest : public MessageWindowTest {
 protected:
  void SetUp() override {
    MessageWindowTest::SetUp();
    cell(149, 0, 0, 0, 16, 12);
    guest_hook_install(GuestHook::kEnhText, hook_edits::dispatcher);
    hook_edits::reset();
    prepare("RainabcdefzZ0123456789: G");
  }
  // What the window draws, at the edits given, with the hooks on or off.
  Vertices hooked(const std::vector<Edit>& edits, bool on, const std::function<void()>& draw) {
    hook_edits::edits = edits;
    guest_hook_switch_set(kHookSwitchEnhance, on);
    Vertices v = vertices(draw);
    guest_hook_switch_set(kHookSwitchEnhance, false);
    hook_edits::edits.clear();
    return v;
  }
  struct Want {
    int32_t plate_x = 80, name_dx = 0, window_x = 80, window_w = 480;
    std::vector<std::tuple<std::string, int32_t, int32_t>> lines;
    float icon_x = 544;
  };
  // The bottom window with the name "Rain", its lines and the page icon.
  Vertices window(const Want& w) {
    return reference([&] {
      set_size(20);
      const int32_t pw = std::max(width("Rain") + 48, 160);
      call(GameClass_DrawWindow, {game(), self(), word(w.plate_x), 256, word(pw), 36, 200});
      call(GameClass_SetColor, {game(), self(), 0xffffffffu});
      call(GameClass_DrawString, {game(), self(), text("Rain"), word(80 + pw / 2 + w.name_dx), 274, 18});
      set_size(16);
      call(GameClass_DrawWindow, {game(), self(), word(w.window_x), 292, word(w.window_w), 92, 200});
      set_size(20);
      call(GameClass_SetColor, {game(), self(), 0xffffffffu});
      for (const auto& [t, x, y] : w.lines) call(GameClass_DrawString, {game(), self(), text(t), word(x), word(y), 9});
      set_size(16);
      if (message().state == 3)
        call(GameClass_DrawIcon, {game(), self(), 149, 36, 0, 200, 0xffffff00u}, {w.icon_x, 292.0f + 86});
    });
  }
  void open_window(int32_t state, uint32_t layout) {
    install({"abcd", "ef"}, state, 6, 4);
    set_name("Rain");
    message().position = 1;
    message().step = 8;
    message().layout_flags = layout;
    message().page_lines = state == 3 ? 2 : 1;
  }
  void draw_message() { call(FieldClass_DrawMessage, {field_addr(), self()}); }
};

// Each drawing site of the window: the plate's and the window's rectangles,
// the name's and the lines' x, the alignment width, the typed line's x, its
// copy count and text, the page icon's x.
TEST_F(MessageHookTest, WindowSitesMoveWhatIsDrawn) {
  const int32_t wa = width("abcd"), we = width("ef");
  const int32_t ca = 122 + (396 - wa) / 2, ce = 122 + (396 - we) / 2;
  const std::string e = "e";
  struct Case {
    const char* name;
    int32_t state;
    uint32_t layout;
    std::vector<Edit> edits;
    Want want;
  };
  const std::vector<Case> cases = {
      {"plate", 3, 0, {{0x3c535c, 'x', 2, 10}}, {90, 0, 80, 480, {{"abcd", 122, 304}, {"ef", 122, 328}}}},
      {"name", 3, 0, {{0x3c5398, 'x', 3, 10}}, {80, 10, 80, 480, {{"abcd", 122, 304}, {"ef", 122, 328}}}},
      {"window",
       3,
       0,
       {{0x3c5434, 'x', 2, 10}, {0x3c5434, 'v', 4, 500}},
       {80, 0, 90, 500, {{"abcd", 122, 304}, {"ef", 122, 328}}}},
      {"lines", 3, 0, {{0x3c5590, 'x', 3, 10}}, {80, 0, 80, 480, {{"abcd", 132, 304}, {"ef", 132, 328}}}},
      {"alignment width",
       3,
       2,
       {{0x3c556c, 'x', 23, 20}},
       {80, 0, 80, 480, {{"abcd", ca + 10, 304}, {"ef", ce + 10, 328}}}},
      {"page icon", 3, 0, {{0x3c527c, 's', 0, 10}}, {80, 0, 80, 480, {{"abcd", 122, 304}, {"ef", 122, 328}}, 554}},
      {"typed x", 1, 0, {{0x3c563c, 'x', 22, 10}}, {80, 0, 80, 480, {{"abcd", 122, 304}, {e, 132, 328}}}},
      {"typed alignment", 1, 2, {{0x3c5614, 'x', 8, 20}}, {80, 0, 80, 480, {{"abcd", ca, 304}, {e, ce + 10, 328}}}},
      {"typed count", 1, 0, {{0x3c5680, 'v', 2, 2}}, {80, 0, 80, 480, {{"abcd", 122, 304}, {"ef", 122, 328}}}},
      {"typed text",
       1,
       0,
       {{0x3c568c, 'v', 2, static_cast<int64_t>(text("zZ"))}},
       {80, 0, 80, 480, {{"abcd", 122, 304}, {"zZ", 122, 328}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open_window(c.state, c.layout);
    const Vertices want = window(c.want);
    EXPECT_EQ(hooked(c.edits, true, [&] { draw_message(); }), want);
    // Switched off, the edits change nothing.
    Want plain;
    plain.lines = {{"abcd", c.layout == 2 ? ca : 122, 304}, {c.state == 3 ? "ef" : e, c.layout == 2 ? ce : 122, 328}};
    const Vertices unchanged = window(plain);
    hook_edits::seen.clear();
    EXPECT_EQ(hooked(c.edits, false, [&] { draw_message(); }), unchanged);
    EXPECT_TRUE(hook_edits::seen.empty());
  }
}

// The window's text is clipped to (x + 82, y + 8, 476, 77), and to the
// rectangle the hook at the scissor's site leaves.
TEST_F(MessageHookTest, ScissorSite) {
  open_window(3, 0);
  auto clip = [&] {
    const Rectf& r = g().scissor_stack[g().scissor_depth];
    return std::array<float, 4>{r.x, r.y, r.w, r.h};
  };
  hooked({{0x3c548c, 'x', 1, 10}, {0x3c548c, 'v', 3, 500}}, false, [&] { draw_message(); });
  EXPECT_EQ(clip(), (std::array<float, 4>{82, 300, 476, 77}));
  EXPECT_FALSE(g().scissor_on);
  hooked({{0x3c548c, 'x', 1, 10}, {0x3c548c, 'v', 3, 500}}, true, [&] { draw_message(); });
  EXPECT_EQ(clip(), (std::array<float, 4>{92, 300, 500, 77}));
}

// The separate page icon and window drawers, the timer box and the money
// window and its text.
TEST_F(MessageHookTest, OtherDrawSites) {
  open_window(3, 0);
  EXPECT_EQ(hooked({{0x3c57d4, 's', 0, 10}}, true,
                   [&] {
                     call(FieldClass_DrawMessagePageIcon, {field_addr(), self(), 0, 292});
                   }),
            reference([&] {
              call(GameClass_DrawIcon, {game(), self(), 149, 36, 0, 200, 0xffffff00u}, {554.0f, 378.0f});
            }));
  EXPECT_EQ(hooked({{0x3c5818, 'x', 2, 10}}, true,
                   [&] {
                     call(FieldClass_DrawMessageWindow, {field_addr(), self(), 0, 292});
                   }),
            reference([&] {
              call(GameClass_DrawWindow, {game(), self(), 90, 292, 480, 92, 200});
            }));
  // The timer box at rest, moved by (10, -5).
  for (int i = 0; i < 4; ++i) system_[95 + i] = i == 3 ? 100 : 0;
  field().state_byte = 1 | 2;
  field().timer_count = 20;
  field().timer_open_step = 15;
  field().main_steps = 0;
  EXPECT_EQ(hooked({{0x3ca79c, 'x', 21, 10}, {0x3ca79c, 'x', 22, -5}}, true,
                   [&] {
                     call(FieldClass_DrawTimer, {field_addr(), self()});
                   }),
            reference([&] {
              g().color = 0x00000080u;
              call(KelGraphics3D_FillRect, {self(), 568, 361, 82, 18});
              g().color = 0xffffffffu;
              call(KelGraphics3D_DrawString, {self(), text("00"), 569, 362, 9});
              call(KelGraphics3D_DrawString, {self(), text("01"), 617, 362, 9});
            }));
  // The money window moved down by 10, its text 3 further and 22 left.
  gc()->money[0] = 7;
  field().money_window_shown = 1;
  EXPECT_EQ(hooked({{0x3ca9f8, 'x', 3, 10}, {0x3caa40, 'x', 4, 3}, {0x3caa40, 'x', 3, -22}}, true,
                   [&] {
                     call(FieldClass_DrawMoneyWindow, {field_addr(), self()});
                   }),
            reference([&] {
              call(GameClass_DrawWindow, {game(), self(), 40, 266, 168, 36, 200});
              call(GameClass_SetColor, {game(), self(), 0xffffffffu});
              call(GameClass_DrawString, {game(), self(), text("7 G"), 162, 287, 20});
            }));
}

// The window's opening sites see the width, the text, the split's
// arguments and the line table in the registers the site names, and a width
// the hook gives is the one the text is split at; the choice window's x is
// taken from the hook.
TEST_F(MessageHookTest, OpeningAndChoiceSites) {
  gc()->language = 1;
  const std::string long_line = "a rather long line of text that the window cannot hold in one row of 396 units";
  story({{long_line, "Rain"}, {"Left", ""}, {"Right", ""}});
  auto open = [&] { call_stack(FieldClass_SetMessage, {field_addr(), 0, 0, 1, 0, 4, 0, 6}, {0, 0}); };
  hook_edits::edits = {{0x3c46a4, 'v', 22, 0xffffffff}};
  guest_hook_switch_set(kHookSwitchEnhance, true);
  open();
  EXPECT_EQ(message().line_count, 1);  // no wrapping at the hook's width
  ASSERT_EQ(hook_edits::seen.size(), 4u);
  EXPECT_EQ(hook_edits::seen[0].first, 0x3c46a4u);
  EXPECT_EQ(std::string(guest_ptr<const char>(hook_edits::seen[0].second[2])), long_line);
  EXPECT_EQ(hook_edits::seen[0].second[22], 396u);
  EXPECT_EQ(hook_edits::seen[1].first, 0x3c46f0u);
  EXPECT_EQ(std::string(guest_ptr<const char>(hook_edits::seen[1].second[24])), "Rain");
  EXPECT_EQ(hook_edits::seen[2].first, 0x3c4718u);
  EXPECT_EQ(hook_edits::seen[2].second[19], hook_edits::seen[2].second[2]);
  EXPECT_EQ(hook_edits::seen[2].second[3], 0xffffffffu);
  EXPECT_EQ(hook_edits::seen[2].second[4], message().lines);
  EXPECT_EQ(hook_edits::seen[3].first, 0x3c471cu);
  EXPECT_EQ(hook_edits::seen[3].second[20], field_addr());
  EXPECT_EQ(hook_edits::seen[3].second[21], 1u);
  EXPECT_EQ(hook_edits::seen[3].second[28], 1u);
  EXPECT_EQ(hook_edits::seen[3].second[25], 6u);
  hook_edits::edits.clear();
  open();
  EXPECT_GT(message().line_count, 1);
  // The choice window 10 to the right.
  message().flags |= 8;
  call(FieldClass_SetDivergeInfo, {field_addr(), 1, 0, 2, 0});
  call(FieldClass_SetDivergeParam, {field_addr(), 0, 1, 0});
  call(FieldClass_SetDivergeParam, {field_addr(), 1, 2, 0});
  hook_edits::seen.clear();
  hook_edits::edits = {{0x3c4abc, 'x', 23, 10}};
  call(FieldClass_StartMessageSelect, {field_addr()});
  ASSERT_EQ(hook_edits::seen.size(), 1u);
  const int32_t wd = std::max(80, std::max(width("Left"), width("Right")) + 60);
  EXPECT_EQ(hook_edits::seen[0].second[22], static_cast<uint32_t>(wd));
  EXPECT_EQ(hook_edits::seen[0].second[24], 100u);
  EXPECT_EQ(item(field().list_control)->x, static_cast<float>(600 - wd + 10));
  guest_hook_switch_set(kHookSwitchEnhance, false);
  hook_edits::edits.clear();
}

}  // namespace
}  // namespace message_test

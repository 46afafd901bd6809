// The push button: taps through the widget on the real touch panel (drag
// limit, second-tap mode, toggles, the click sound at the game's sound
// control), its constructors and setters, and its drawing, each part
// compared at the renderer's frame lists with the drawing call it stands
// for; the hook sites of its Draw.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "game/core/draw/strings.guest.h"
#include "game/core/draw/text.guest.h"
#include "game/core/draw/windows.guest.h"
#include "game/engine/graphics/images.guest.h"
#include "game/engine/graphics/shapes.guest.h"
#include "game/engine/text/font.guest.h"
#include "game/ui/ui_provider.h"
#include "game/ui/widget_fixture.h"

namespace {

// Runs the button's guest code against a widget, touch panel, font and renderer supplied by the
// base fixture. The tap tests press, step the widget, move and lift, then read the outcome from
// the widget's result fields and from the sound control, which they clear before the taps whose
// sound they check. The drawing tests hold no stored pictures: they capture the vertices of the
// button's Draw and those of hand-written drawing calls made through the helpers here. Both
// captures must therefore see the same font size, prepared text and frame counter. The hook tests
// switch a hook on around the draws it should affect and off again afterwards, so that references
// are drawn without it.
class ButtonTest : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    cell(0, 0, 8, 40, 16, 16);  // the hand cursor
    // The icons the looks and captions use, each its own size and place.
    const int icons[] = {8, 9, 10, 11, 12, 13, 169, 170, 189, 190};
    // The numbers differ from icon to icon so that a wrong icon cannot give the same vertices. For
    // k = 3, icon 11 gets 1, 12, 6, 13 and 15, while its pressed-state partner, icon 10 at k = 2,
    // gets 0, 8, 4, 12 and 14.
    for (int k = 0; k < static_cast<int>(std::size(icons)); ++k)
      cell(icons[k], static_cast<int16_t>(k % 2), static_cast<int16_t>(4 * k), static_cast<int16_t>(2 * k),
           static_cast<int16_t>(10 + k), static_cast<int16_t>(12 + k));
  }

  // Calls the item's Draw directly and not through MenuWidget_Draw, so the result holds the
  // button's own output, and a button without an owner can be drawn too.
  Vertices draw_button(uint64_t b) {
    return vertices([&] { call(JobsMenuButton_Draw, {b, self()}); });
  }
  // The call takes ten arguments: eight travel in registers and the last two, the kind and a zero,
  // go on the stack. Swapping style and kind would still compile, so keep their order in mind when
  // adding cases.
  void border(int32_t w, int32_t h, int32_t alpha, int32_t style, int32_t kind) {
    call_stack(GameClass_DrawBorderWindow, {game(), self(), 0, 0, word(w), word(h), word(alpha), word(style)},
               {word(kind), 0});
  }
  // The position travels as floats in the second list, apart from the integer arguments. The alpha
  // is an argument of its own, beside a colour whose low byte is zero.
  void icon(int32_t n, float x, float y, int32_t anchor, int32_t alpha) {
    call(GameClass_DrawIcon, {game(), self(), word(n), word(anchor), 0, word(alpha), 0xFFFFFF00u}, {x, y});
  }
  // The colour is set before the string because DrawString takes none itself. The flag 17 places
  // the text from x rightwards; the centred wrapped caption below uses 18 instead.
  void line_text(const char* s, int32_t x, int32_t y, uint32_t colour) {
    call(GameClass_SetColor, {game(), self(), colour});
    call(GameClass_DrawString, {game(), self(), text(s), word(x), word(y), 17});
  }
  int32_t string_width(const char* s) {
    return static_cast<int32_t>(call(KelGraphics3D_GetStringWidth, {self(), text(s)}));
  }
  // The size comes back through two guest pointers to host locals, and the height is dropped
  // because the layout sums need the width alone.
  int32_t icon_width(int32_t n) {
    int32_t w = 0, h = 0;
    call(GameClass_GetIconSize, {game(), word(n), guest_addr(&w), guest_addr(&h)});
    return w;
  }
  // A button of kind 0 with a left-aligned caption and no icon.
  uint64_t caption_button(const char* s, int32_t w, int32_t h) {
    // Kind 0 has no look and the value -1 means no icon, so with the cursor off the caption is all
    // that such a button draws.
    const uint64_t b = new_button(0, 1, -1, s, 0, 0, w, h);
    item(b)->align = 0;
    return b;
  }
  SoundCtrlClass& sound() { return gc()->sound_ctrl; }
  // Replaces the whole control, so a request found after a tap must come from that tap and not
  // from an earlier case.
  void clear_sound() { sound() = SoundCtrlClass{}; }
};

// ---- Taps --------------------------------------------------------------------------------

// A tap fires wherever it lifts unless it became a drag; the sound follows
// the result.
TEST_F(ButtonTest, TapFiresAndSoundsUnlessItDragged) {
  // The moves are absolute panel positions after a press at (100, 10), so {117.9, 10} means 17.9
  // units of travel and an empty list means a still finger.
  struct Case {
    const char* name;
    std::vector<std::pair<float, float>> moves;
    bool fires;
  };
  // The limit lies between 17.9 and 18 units. Leaving the button, which covers x 100 to 110 and y
  // 0 to 20, does not cancel the tap, and the last case shows that a drag stays a drag after the
  // finger returns to its start.
  const Case cases[] = {
      {"still", {}, true},
      {"10 units, lifted outside", {{95, 10}, {90, 10}}, true},
      {"10.5 units down, lifted outside", {{100, 20.5f}}, true},
      {"17.9 units", {{117.9f, 10}}, true},
      {"18 units", {{118, 10}}, false},
      {"18 units and back", {{118, 10}, {100, 10}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new widget and button for each case keep the drag state, selection and result of one case
    // out of the next.
    const uint64_t w = new_widget();
    const uint64_t b = new_button(3, 42, -1, "go", 100, 0, 10, 20);
    add(w, b);
    clear_sound();
    // Every change on the panel is followed by a step of the widget, so that press, moves and lift
    // are handled one after the other as in the game's logic steps.
    down(100, 10);
    step(w);
    for (auto [x, y] : c.moves) {
      move(x, y);
      step(w);
    }
    up();
    step(w);
    EXPECT_EQ(widget(w)->result_kind, c.fires ? 1 : 0);
    EXPECT_EQ(widget(w)->result_id, c.fires ? 42 : 0);
    // The button was made with the value -1, yet the result value of a tap is 0 whether it fires
    // or not.
    EXPECT_EQ(widget(w)->result_value, 0);
    EXPECT_EQ(sound().request[1], c.fires ? 1 : 0);
    EXPECT_EQ(sound().id[1], c.fires ? 1 : 0) << "the default click sound";
    EXPECT_EQ(widget(w)->released_item, b) << "a drag still releases";
    destroy_widget(w);
  }
}

// Select mode 2: a first tap selects (sound only), the second in a row
// fires; a tap on another button in between makes the next one a first
// tap again. Toggles flip on every non-drag tap, fired or not.
TEST_F(ButtonTest, SecondTapModeAndToggles) {
  const uint64_t w = new_widget();
  const uint64_t a = new_button(3, 1, -1, "a", 0, 0, 50, 50), b = new_button(3, 2, -1, "b", 100, 0, 50, 50);
  // Only the first button gets the second-tap mode and the toggle; the other keeps the defaults
  // and so fires on its first tap.
  item(a)->select_mode = 2;
  item(a)->toggles = 1;
  add(w, a);
  add(w, b);
  struct Tap {
    float x;
    int32_t result_id;
    uint8_t a_toggled;
  };
  // Followed through: the first tap at 10 selects and toggles to 1, the second fires and toggles
  // to 0, the third still counts as in a row, firing and toggling to 1. The tap at 110 fires the
  // other button and leaves the toggle at 1. The next tap at 10 is a first tap again, with result
  // 0 and toggle 0, and the last one fires and toggles to 1.
  const Tap taps[] = {{10, 0, 1}, {10, 1, 0}, {10, 1, 1}, {110, 2, 1}, {10, 0, 0}, {10, 1, 1}};
  for (const Tap& t : taps) {
    SCOPED_TRACE(testing::Message() << "tap at " << t.x << " then " << t.result_id);
    clear_sound();
    tap(w, t.x, 10);
    EXPECT_EQ(widget(w)->result_id, t.result_id);
    EXPECT_EQ(widget(w)->result_kind, t.result_id != 0 ? 1 : 0);
    EXPECT_EQ(sound().request[1], 1) << "every tap sounds";
    EXPECT_EQ(item(a)->toggled, t.a_toggled);
  }
  // A drag flips nothing.
  tap(w, 10, 10, {{40, 40}});
  // The last tap of the table left the toggle at 1, so a flip by the drag would show as 0.
  EXPECT_EQ(item(a)->toggled, 1);
}

// The click sound of the nine-argument constructor, on the sound control's
// effect track, carried out by its update.
TEST_F(ButtonTest, ClickSoundGoesToTheEffectTrack) {
  const uint64_t w = new_widget();
  const uint64_t b = call(operator_new, {sizeof(JobsMenuButton)});
  // The height 20 and the sound 77 are the ninth and tenth arguments counting the object itself,
  // so they go on the stack.
  call_stack(JobsMenuButton_ctor_sound, {b, 3, 5, word(-1), text("s"), 0, 0, 40}, {20, 77});
  EXPECT_EQ(button(b)->click_sound, 77);
  add(w, b);
  clear_sound();
  // A marker on the second effect track: a sound posted there by mistake would overwrite the 5.
  sound().id[2] = 5;
  tap(w, 10, 10);
  EXPECT_EQ(sound().request[1], 1);
  EXPECT_EQ(sound().kind[1], kSoundSe);
  EXPECT_EQ(sound().id[1], 77);
  EXPECT_EQ(sound().request[2], 0) << "not the second track";
  EXPECT_EQ(sound().id[2], 5);
}

// ---- Construction ------------------------------------------------------------------------

TEST_F(ButtonTest, ConstructorsAndSetters) {
  const uint64_t b = new_button(4, 9, 12, "cap", 10, 20, 30, 40);
  // Both references look at the same live guest object through its two types, so each check
  // further down reads what the latest setter stored.
  const JobsMenuButton& j = *button(b);
  const MenuItem& m = *item(b);
  // The constructor used here takes no sound, so the click sound is the default 1, and the window
  // alpha starts at 160.
  EXPECT_EQ((std::array<int32_t, 5>{j.kind, m.id, j.value, j.click_sound, j.window_alpha}),
            (std::array<int32_t, 5>{4, 9, 12, 1, 160}));
  EXPECT_EQ(
      (std::array<int, 5>{j.show_cursor, j.next_icon_when_active, j.blink, j.highlight_active, j.highlight_selected}),
      (std::array<int, 5>{0, 0, 0, 1, 0}));
  EXPECT_EQ(m.text_color, -1);
  EXPECT_EQ(j.message_type, 0);
  EXPECT_EQ(caption(b), "cap");
  EXPECT_EQ((std::array<float, 6>{m.x, m.y, m.w, m.h, m.content_size.x, m.content_size.y}),
            (std::array<float, 6>{10, 20, 30, 40, 30, 40}));
  // The argument is 0x101, and the flag must come out as 1: bits above the low byte are dropped.
  call(JobsMenuButton_SetShowCursor, {b, 0x100 | 1});
  EXPECT_EQ(j.show_cursor, 1);
  // 0x1ff has the low byte 0xff, which gives 255.
  call(JobsMenuButton_SetWindowAlpha, {b, 0x1ff});
  EXPECT_EQ(j.window_alpha, 255) << "an unsigned char";
  call(JobsMenuButton_SetTextColor, {b, 0x11223344});
  EXPECT_EQ(m.text_color, 0x11223344);
  call(JobsMenuButton_setMessageType, {b, 2});
  EXPECT_EQ(j.message_type, 2);
  // The two stack arguments are the height 4 and the sound 55. SetButton also clears the cursor
  // flag set above and takes the content size from the new height.
  call_stack(JobsMenuButton_SetButton, {b, 7, 8, word(-1), text("new"), 1, 2, 3}, {4, 55});
  EXPECT_EQ((std::array<int32_t, 4>{j.kind, m.id, j.value, j.click_sound}), (std::array<int32_t, 4>{7, 8, -1, 55}));
  EXPECT_EQ(caption(b), "new");
  EXPECT_EQ(j.show_cursor, 0);
  EXPECT_EQ(m.h, 4.0f);
  EXPECT_EQ(m.content_size.y, 4.0f);
  // Initialize: the base defaults and the default pair; the sound and the
  // cursor stay.
  call(JobsMenuButton_SetShowCursor, {b, 1});
  call(JobsMenuButton_Initialize, {b});
  EXPECT_EQ((std::array<int32_t, 4>{j.kind, m.id, j.value, j.click_sound}), (std::array<int32_t, 4>{0, 0, -1, 55}));
  EXPECT_EQ(j.show_cursor, 1);
  EXPECT_EQ(m.text, 0u);
  EXPECT_EQ(m.vtable, ui_vtable(UiVtable::kJobsMenuButton));
  delete_item(b);
  // The default constructor.
  const uint64_t d = call(operator_new, {sizeof(JobsMenuButton)});
  // The fill makes a field that the constructor leaves unset show up as garbage; memory that
  // happened to be zero would hide it.
  std::memset(guest_ptr<void>(d), 0xa5, sizeof(JobsMenuButton));
  call(JobsMenuButton_ctor_default, {d});
  EXPECT_EQ((std::array<int32_t, 4>{button(d)->kind, button(d)->value, button(d)->window_alpha, item(d)->text_color}),
            (std::array<int32_t, 4>{0, -1, 160, -1}));
  EXPECT_EQ(item(d)->text, 0u);
  delete_item(d);
}

// ---- Drawing -----------------------------------------------------------------------------

// Each kind's look, in the states that change it, against the call it
// stands for.
TEST_F(ButtonTest, EachKindDrawsItsLook) {
  // The alpha 99 differs from the default 160 and from the 255 of the icon looks, so a look that
  // used the wrong alpha would not match.
  constexpr int32_t W = 120, H = 40, A = 99;
  struct Case {
    const char* name;
    int32_t kind;
    uint8_t pressed, active, toggled, highlight_active, highlight_selected, selected;
    std::function<void()> look;
  };
  // In the border calls style 2 means lit and the last argument follows the toggle. Kind 4, active
  // and toggled, gives 2 and 2; toggled alone gives 0 and 2. Kind 6 puts both states into the
  // style, active winning over toggled: 2 against 1. With highlight_active at 0 each of these
  // falls back to 0 and 0, even when highlight_selected is set and the button is selected.
  const Case cases[] = {
      {"window", 1, 0, 0, 0, 1, 0, 0,
       [this] {
         call(GameClass_DrawWindow, {game(), self(), 0, 0, W, H, A});
       }},
      {"icons 190", 2, 0, 0, 0, 1, 0, 0, [this] { icon(190, 0, 0, 9, 255); }},
      {"icons 189 pressed", 2, 1, 0, 0, 1, 0, 0, [this] { icon(189, 0, 0, 9, 255); }},
      {"bordered, unlit", 3, 0, 0, 0, 1, 0, 0, [this] { border(W, H, A, 0, 0); }},
      {"bordered, active", 3, 0, 1, 0, 1, 0, 0, [this] { border(W, H, A, 2, 0); }},
      {"bordered, selected", 3, 0, 0, 0, 1, 1, 1, [this] { border(W, H, A, 2, 0); }},
      {"bordered, selected without the flag", 3, 0, 0, 0, 1, 0, 1, [this] { border(W, H, A, 0, 0); }},
      {"bordered, active, no highlight", 3, 0, 1, 0, 0, 1, 1, [this] { border(W, H, A, 0, 0); }},
      {"active and toggled", 4, 0, 1, 1, 1, 0, 0, [this] { border(W, H, A, 2, 2); }},
      {"toggled", 4, 0, 0, 1, 1, 0, 0, [this] { border(W, H, A, 0, 2); }},
      {"active and toggled, no highlight", 4, 0, 1, 1, 0, 0, 0, [this] { border(W, H, A, 0, 0); }},
      {"underline", 5, 0, 0, 0, 1, 0, 0,
       [this] {
         // With W = 120 and H = 40 the two lines meet at x 59.5 on row 39, white at the outer ends
         // and black in the middle.
         vector3 a{0, H - 1, 0}, m{(W - 1) * 0.5f, H - 1, 0}, b{W - 1, H - 1, 0};
         call(KelGraphics3D_DrawLine_colours, {self(), guest_addr(&a), guest_addr(&m), 0xFFFFFFFFu, 0x000000FFu});
         call(KelGraphics3D_DrawLine_colours, {self(), guest_addr(&m), guest_addr(&b), 0x000000FFu, 0xFFFFFFFFu});
       }},
      {"state, active", 6, 0, 1, 1, 1, 0, 0, [this] { border(W, H, A, 2, 0); }},
      {"state, toggled", 6, 0, 0, 1, 1, 0, 0, [this] { border(W, H, A, 1, 0); }},
      {"state, toggled, no highlight", 6, 0, 0, 1, 0, 0, 0, [this] { border(W, H, A, 0, 0); }},
      {"skinned", 7, 0, 0, 0, 1, 0, 0,
       [this] {
         call_stack(GameClass_DrawButton, {game(), self(), 0, 0, W, H, A, 0}, {0xFFFFFF00u});
       }},
      {"skinned, toggled", 7, 0, 0, 1, 1, 0, 0,
       [this] {
         call_stack(GameClass_DrawButton, {game(), self(), 0, 0, W, H, A, 1}, {0xFFFFFF00u});
       }},
      {"state style 1", 8, 0, 0, 1, 1, 0, 0, [this] { border(W, H, A, 1, 1); }},
      {"icons 8", 9, 0, 0, 0, 1, 0, 0, [this] { icon(8, 0, 0, 9, 255); }},
      {"icons 9", 9, 1, 0, 0, 1, 0, 0, [this] { icon(9, 0, 0, 9, 255); }},
      {"icons 10", 10, 0, 0, 0, 1, 0, 0, [this] { icon(10, 0, 0, 9, 255); }},
      {"icons 11", 10, 1, 0, 0, 1, 0, 0, [this] { icon(11, 0, 0, 9, 255); }},
      {"icons 169", 11, 0, 0, 0, 1, 0, 0, [this] { icon(169, 0, 0, 9, 255); }},
      {"icons 170", 11, 1, 0, 0, 1, 0, 0, [this] { icon(170, 0, 0, 9, 255); }},
  };
  // The counter is held still so that the reference and the button are drawn in the same frame,
  // whatever part of a look might depend on it.
  gc()->frame_counter = 17;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint64_t w = new_widget();
    // No caption and no icon value, so the vertices hold the look alone.
    const uint64_t b = new_button(c.kind, 1, -1, nullptr, 0, 0, W, H);
    add(w, b);
    button(b)->window_alpha = A;
    item(b)->pressed = c.pressed;
    item(b)->active = c.active;
    item(b)->toggled = c.toggled;
    button(b)->highlight_active = c.highlight_active;
    button(b)->highlight_selected = c.highlight_selected;
    // The selection is kept by the widget and not by the item, which is why the button has to be
    // added to one before this state can be tested.
    if (c.selected != 0) widget(w)->selected_item = b;
    const Vertices want = reference(c.look);
    EXPECT_EQ(draw_button(b), want);
    destroy_widget(w);
  }
  // Kind 12, 0 and kinds outside 1 to 12 draw no look.
  for (int32_t kind : {12, 0, 13, -1}) {
    const uint64_t b = new_button(kind, 1, -1, nullptr, 0, 0, W, H);
    EXPECT_TRUE(draw_button(b).empty()) << kind;
    delete_item(b);
  }
  // Without owner the selected look counts as unlit.
  const uint64_t b = new_button(3, 1, -1, nullptr, 0, 0, W, H);
  button(b)->highlight_selected = 1;
  button(b)->window_alpha = A;
  EXPECT_EQ(draw_button(b), reference([&] { border(W, H, A, 0, 0); }));
  delete_item(b);
}

// The icon before the caption: the next icon while active, its alpha the
// window alpha for kind 0, its x capped at 40 while the centred caption
// keeps its place; the caption in the text colour.
TEST_F(ButtonTest, IconAndCaptionLayout) {
  const char* s = "Caption";
  prepare(s);
  const int32_t tw = string_width(s);
  // A caption measured as nearly nothing would make the alignment cases prove little.
  ASSERT_GT(tw, 20);
  struct Case {
    const char* name;
    int32_t kind, value, align, w;
    uint8_t active, next_icon;
    float offset;
    int32_t icon, icon_alpha;
  };
  // In the last case the button is active and may show its next icon, but -1 still means no icon:
  // it must not advance to icon 0.
  const Case cases[] = {
      {"left", 1, 12, 0, 300, 0, 1, 0, 12, 255},
      {"left, offset", 1, 12, 0, 300, 0, 1, 5.7f, 12, 255},
      {"next icon while active", 1, 12, 0, 300, 1, 1, 0, 13, 255},
      {"active without the flag", 1, 12, 0, 300, 1, 0, 0, 12, 255},
      {"kind 0: the window alpha", 0, 12, 0, 300, 0, 0, 0, 12, 99},
      {"centred, capped at 40", 1, 12, 18, 300, 0, 0, 0, 12, 255},
      {"centred in a narrow button", 1, 12, 18, 60, 0, 0, 0, 12, 255},
      {"right", 1, 12, 4, 300, 0, 0, 0, 12, 255},
      {"no icon", 1, -1, 18, 300, 1, 1, 0, -1, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint64_t b = new_button(c.kind, 1, c.value, s, 0, 0, c.w, 30);
    item(b)->align = c.align;
    item(b)->active = c.active;
    item(b)->content_offset.x = c.offset;
    item(b)->text_color = 0x204060ff;
    button(b)->next_icon_when_active = c.next_icon;
    button(b)->window_alpha = 99;
    const int32_t iw = c.icon >= 0 ? icon_width(c.icon) : 0;
    // The icon, a gap of 8 and the text are aligned as one block. With an icon 14 wide and a text
    // 78 wide the block is 100, so centred in 300 it starts at 100; the icon is then held at 40
    // while the text stays at 100 + 14 + 8 = 122.
    const int32_t width = c.icon >= 0 ? iw + 8 + tw : tw;
    // The offset loses its fraction before the alignment is added, so 5.7 moves the block by 5.
    int32_t x = static_cast<int32_t>(c.offset);
    // Bit 2 is tested before bit 4, and 18 contains bit 2, so it centres.
    if ((c.align & 2) != 0)
      x = static_cast<int32_t>((c.w - width) * 0.5f + x);
    else if ((c.align & 4) != 0)
      x = static_cast<int32_t>((c.w - width) + static_cast<float>(x));
    const Vertices want = reference([&] {
      // Kind 1 brings its window into the picture and kind 0 does not, so the reference has to
      // draw it for kind 1 alone.
      if (c.kind == 1) call(GameClass_DrawWindow, {game(), self(), 0, 0, word(c.w), 30, 99});
      if (c.icon >= 0) icon(c.icon, static_cast<float>(std::min(x, 40)), 15.0f, 17, c.icon_alpha);
      line_text(s, c.icon >= 0 ? x + iw + 8 : x, 15, 0x204060ff);
    });
    EXPECT_EQ(draw_button(b), want);
    // Should the text grow so wide that x falls to 40 or less, the cap would have no effect and
    // the case would pass without testing it.
    if (c.align == 18 && c.w == 300) {
      EXPECT_GT(x, 40) << "the case caps the icon";
    }
    delete_item(b);
  }
}

// Wrapped captions: from the left at x, or centred on the button.
TEST_F(ButtonTest, WrappedCaptions) {
  const char* s = "one\ntwo";
  prepare(s);
  for (int32_t type : {1, 2}) {
    const uint64_t b = caption_button(s, 200, 50);
    item(b)->text_color = 0xffffffff;
    call(JobsMenuButton_setMessageType, {b, word(type)});
    // Type 1 starts at x 0 with flag 17; type 2 uses the middle of the 200 wide button, 100, with
    // flag 18. Both take y 25, half of the height 50.
    const Vertices want = reference([&] {
      call(GameClass_SetColor, {game(), self(), 0xffffffffu});
      call(GameClass_DrawStringMultiLine,
           {game(), self(), text(s), type == 1 ? 0u : 100u, 25, type == 1 ? 17u : 18u, word(-1)});
    });
    EXPECT_EQ(draw_button(b), want) << type;
    delete_item(b);
  }
  const uint64_t b = new_button(0, 1, -1, s, 0, 0, 200, 50);
  call(JobsMenuButton_setMessageType, {b, 3});
  EXPECT_TRUE(draw_button(b).empty()) << "no caption for another type";
  delete_item(b);
}

// The blink hides the caption while (frame / 12) mod 4 is 3.
TEST_F(ButtonTest, BlinkHidesTheCaptionOneQuarterOfTheCycle) {
  const char* s = "Blink";
  prepare(s);
  const uint64_t b = caption_button(s, 100, 30);
  button(b)->blink = 1;
  // One reference serves every visible frame, since the caption itself does not change with the
  // counter.
  const Vertices shown = reference([&] { line_text(s, 0, 15, 0xffffffffu); });
  struct Case {
    int32_t frame;
    bool hidden;
  };
  // The edges of the hidden quarter: 35 / 12 is 2, 36 / 12 and 47 / 12 are 3, and 48 / 12 is 4,
  // which wraps to 0. Far along, 48036 / 12 is 4003, again 3 mod 4, and 0x7FFFFFFE gives
  // 178956970, which is 2 mod 4 and visible.
  for (const Case& c : {Case{0, false}, Case{35, false}, Case{36, true}, Case{47, true}, Case{48, false},
                        Case{36 + 48 * 1000, true}, Case{0x7FFFFFFE, false}}) {
    gc()->frame_counter = c.frame;
    EXPECT_EQ(draw_button(b), c.hidden ? Vertices{} : shown) << c.frame;
  }
  button(b)->blink = 0;
  // Frame 40 lies in the hidden quarter, so the caption can show here only because the blink flag
  // is off.
  gc()->frame_counter = 40;
  EXPECT_EQ(draw_button(b), shown);
  delete_item(b);
}

// The button's font size for its caption, the previous size restored.
TEST_F(ButtonTest, FontSizeIsRestoredAfterTheCaption) {
  const char* s = "Size";
  prepare(s);
  const uint64_t b = caption_button(s, 100, 30);
  item(b)->font_size = 28;
  // The reference is drawn with size 28 as the current size, then the size goes back to 20, so the
  // button has to switch to 28 by itself to match.
  set_size(28);
  prepare(s);
  const Vertices big = reference([&] { line_text(s, 0, 15, 0xffffffffu); });
  set_size(20);
  EXPECT_EQ(draw_button(b), big);
  EXPECT_EQ(f().current_size, 20.0f);
  // With no size of its own the button draws at the current 20, so the vertices must differ from
  // those at 28.
  item(b)->font_size = 0;
  EXPECT_NE(draw_button(b), big) << "below 1: the current size";
  delete_item(b);
}

// Inside the widget the button is clipped to its rectangle; the underline
// look drops the clipping, so a wide caption is not cut.
TEST_F(ButtonTest, UnderlineLookDrawsTheCaptionUnclipped) {
  const char* s = "A caption far wider than its button";
  prepare(s);
  for (int32_t kind : {1, 5}) {
    const uint64_t w = new_widget();
    const uint64_t b = new_button(kind, 1, -1, s, 100, 100, 50, 30);
    item(b)->align = 0;
    add(w, b);
    // Draws left from earlier work are cleared, so the last record belongs to this widget's Draw.
    gl_frame_clear_lists();
    call(MenuWidget_Draw, {w, self()});
    ASSERT_FALSE(gl_frame.draws.empty());
    const DrawRecord& last = gl_frame.draws.back();  // the caption
    const std::array<int, 4> clip{last.clip_x, last.clip_y, last.clip_w, last.clip_h};
    // Kind 5 must end with the full 640 x 384 area, while kind 1 keeps the button's own rectangle
    // at (100, 100), 50 x 30.
    EXPECT_EQ(clip, kind == 5 ? (std::array<int, 4>{0, 0, 640, 384}) : (std::array<int, 4>{100, 100, 50, 30})) << kind;
    destroy_widget(w);
  }
}

// The hand cursor at the left edge, in the text colour's alpha; the hook
// before it may move it.
TEST_F(ButtonTest, CursorAndItsHook) {
  // Without look, icon or caption, the cursor is the one part left to compare. Its alpha 0x80 is
  // the low byte of the text colour.
  const uint64_t b = new_button(0, 1, -1, nullptr, 0, 0, 100, 40);
  item(b)->text_color = 0xffffff80;
  call(JobsMenuButton_SetShowCursor, {b, 1});
  gc()->frame_counter = 0;
  EXPECT_EQ(draw_button(b), reference([&] { call(GameClass_DrawCursor_sway, {game(), 0, 4, 0, 0x80, 1}); }));
  // Static, because the hook lambda has no captures and can still reach a static local.
  static std::vector<uint64_t> seen;
  seen.clear();
  guest_hook_install(GuestHook::kCtrlUi, [](GuestContext* c, uint64_t site) {
    seen.push_back(site);
    EXPECT_EQ(c->x[1], 0u) << "the cursor's x";
    // The register holds the x argument of the cursor call that follows, so writing 200 here moves
    // the cursor drawn next.
    c->x[1] = 200;
    return 0;
  });
  EXPECT_EQ(draw_button(b), reference([&] {
              call(GameClass_DrawCursor_sway, {game(), 0, 4, 0, 0x80, 1});
            }))
      << "switched off";
  guest_hook_switch_set(kHookSwitchCtrlUi, true);
  const Vertices moved = draw_button(b);
  guest_hook_switch_set(kHookSwitchCtrlUi, false);
  // A single entry proves two things: the site is reached once per draw, and the draw with the
  // switch off did not reach the hook.
  EXPECT_EQ(seen, (std::vector<uint64_t>{0x3ac854}));
  EXPECT_EQ(moved, reference([&] { call(GameClass_DrawCursor_sway, {game(), 200, 4, 0, 0x80, 1}); }));
  delete_item(b);
}

// The text hook's sites around the caption see the draw call's registers
// and may change them; the draw hook at entry can replace the whole draw.
TEST_F(ButtonTest, CaptionHookSites) {
  const char* s = "Hooked";
  prepare(s);
  // The fields after the site copy registers x2, x3, x5 and x19: the text, x and flags of the draw
  // call, and the button itself.
  struct Seen {
    uint64_t site, text, x, flags, button;
  };
  static std::vector<Seen> seen;
  guest_hook_install(GuestHook::kEnhText, [](GuestContext* c, uint64_t site) {
    seen.push_back({site, c->x[2], c->x[3], c->x[5], c->x[19]});
    // The x is changed at the site before the one-line draw alone; the wrapped captions pass
    // through other sites and keep their place.
    if (site == 0x3ac788) c->x[3] += 50;
    return 0;
  });
  guest_hook_switch_set(kHookSwitchEnhance, true);
  struct Case {
    int32_t type;
    bool blink;
    std::vector<uint64_t> sites;
  };
  // A drawn caption passes one site before its draw call and one after it. A type with no caption,
  // or a caption hidden by the blink, reaches just the common last site 0x3ac7f0.
  const Case cases[] = {
      {0, false, {0x3ac788, 0x3ac78c}},
      {1, false, {0x3ac7ec, 0x3ac7f0}},
      {2, false, {0x3ac7ec, 0x3ac7f0}},
      {7, false, {0x3ac7f0}},
      {0, true, {0x3ac7f0}},
  };
  // Frame 40 is in the hidden quarter of the blink cycle, 40 / 12 being 3, so the blinking case
  // draws no caption while the others ignore the counter.
  gc()->frame_counter = 40;
  for (const Case& c : cases) {
    const uint64_t b = caption_button(s, 100, 30);
    button(b)->message_type = c.type;
    button(b)->blink = c.blink ? 1 : 0;
    seen.clear();
    draw_button(b);
    std::vector<uint64_t> sites;
    for (const Seen& v : seen) sites.push_back(v.site);
    EXPECT_EQ(sites, c.sites) << c.type << (c.blink ? " blinking" : "");
    // The first record is the site before the draw, taken before the hook adds its 50. Type 2
    // therefore shows x 50 as half of the width 100, not as a moved value.
    if (!c.blink && c.type <= 2) {
      EXPECT_EQ(seen[0].text, item(b)->text);
      EXPECT_EQ(seen[0].x, c.type == 2 ? 50u : 0u);
      EXPECT_EQ(seen[0].flags, c.type == 2 ? 18u : 17u);
      EXPECT_EQ(seen[0].button, b);
    }
    delete_item(b);
  }
  // The hook moved the one-line caption by 50.
  const uint64_t b = caption_button(s, 100, 30);
  const Vertices moved = draw_button(b);
  guest_hook_switch_set(kHookSwitchEnhance, false);
  EXPECT_EQ(moved, reference([&] { line_text(s, 50, 15, 0xffffffffu); }));
  // The controller look's draw hook at entry.
  static int answer;
  // The hook's return value decides: 1 ends the draw at entry with nothing drawn, 0 lets the
  // button draw as usual. The static answer lets one installed hook give both.
  guest_hook_install(GuestHook::kCtrlUiDraw, [](GuestContext*, uint64_t site) {
    EXPECT_EQ(site, 0x3ac178u);
    return answer;
  });
  guest_hook_switch_set(kHookSwitchCtrlUi, true);
  answer = 1;
  EXPECT_TRUE(draw_button(b).empty());
  answer = 0;
  EXPECT_FALSE(draw_button(b).empty());
  guest_hook_switch_set(kHookSwitchCtrlUi, false);
  delete_item(b);
}

}  // namespace

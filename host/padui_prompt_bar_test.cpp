// The prompt entries per screen and the prompt bar, target box and title
// glyph they draw over the 1.2.0 game's screen model.
#include "host/padui_prompt_bar.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "enhance/padui_overlays.h"
#include "enhance/padui_prompts.h"
#include "host/canvas.h"
#include "runtime/java_state.h"
#include "support/canvas_pixels.h"
#include "support/padui_fixture.h"
#include "support/stand_in_fonts.h"

namespace {

namespace fs = std::filesystem;

// The colours the pixel checks expect: the edge at a box's corner pixel (0, 0), the fill just
// inside it at (1, 1), and the band behind a highlighted entry.
constexpr uint32_t kFill = canvas_argb(0xb8100c08), kEdge = canvas_argb(0xff504838), kBand = canvas_argb(0xc018a0e0);

// Each case starts from a known game memory, where gset writes at an offset and put at an address
// from alloc. Its texts name their own ids, so a drawn or logged "T441" shows which id was looked
// up.
class PromptBarTest : public padui_test::PadUiFixture {
 public:
  // For the cases' set-up functions.
  using PadUiFixture::alloc;
  using PadUiFixture::gset;
  using PadUiFixture::menu;
  using PadUiFixture::put;
  using PadUiFixture::zone;

 protected:
  // The base set-up comes first because alloc and gset work on what it prepares. The final frame()
  // lets the pad UI read the screen once all values are in place.
  void SetUp() override {
    PadUiFixture::SetUp();
    fonts_ = fs::temp_directory_path() / ("trx_promptbar_fonts_" + std::to_string(getpid()));
    stand_in_fonts_make(fonts_);
    // One 8-byte pointer per text id, so ids passed to text() must stay below 596.
    table_ = alloc(596 * 8);
    gset<uint64_t>(0x4de00, table_);
    for (int id : {24,  27,  106, 112, 121, 122, 123, 145, 146, 200, 201, 227,
                   440, 441, 448, 451, 454, 457, 469, 470, 471, 490, 491})
      text(id, "T" + std::to_string(id));
    padui_prompts_install();
    // Without this, a bar equal to the one an earlier test drew last would not be logged, and the
    // log checks would depend on test order.
    padui_prompt_bar_reset_for_tests();
    java_language_store(1);
    ctrlui_settings_apply(2, 1);
    // The scene number: 3 for the screens outside battle, 4 for battle, 1 for the title.
    gset<int32_t>(0x175f8, 3);
    frame();
  }
  // Goes roughly backwards through SetUp: the prompt source and the fonts are let go before the
  // font folder is deleted, and the base comes last.
  void TearDown() override {
    padui_prompt_source_set(nullptr);
    stand_in_fonts_drop();
    fs::remove_all(fonts_);
    PadUiFixture::TearDown();
  }
  void text(int id, const std::string& s) {
    const uint64_t a = alloc(s.size() + 1);
    std::memcpy(reinterpret_cast<void*>(a), s.c_str(), s.size() + 1);
    // An empty string is stored as a null pointer, not as a pointer to an empty text.
    put<uint64_t>(table_ + 8ull * id, s.empty() ? 0 : a);
  }
  // The entries as "button=id-or-text" words, "*" highlighted, "+R" marked.
  static std::string entries() {
    // The array is not initialised, so only the first n entries may be read.
    PromptEntry e[16];
    const int n = padui_prompt_entries(e, 16);
    std::string s;
    for (int i = 0; i < n; ++i) {
      if (!s.empty()) s += ' ';
      s += padui_prompt_button_name(e[i].button);
      if ((e[i].flags & kPromptWithR) != 0) s += "+R";
      // A literal text wins over a text id, and an entry with neither prints its button alone.
      // "A=441 B=440 L R=448" is therefore four entries, with L drawn as a bare glyph before R.
      if (e[i].text != nullptr)
        s += std::string("=") + e[i].text;
      else if (e[i].text_id != 0)
        s += "=" + std::to_string(e[i].text_id);
      if ((e[i].flags & kPromptHighlighted) != 0) s += "*";
    }
    return s;
  }
  // Empties zone slots 0 to 7; a case that filled a higher slot would leak its zone into the next
  // one.
  void clear_menu() {
    gset<uint8_t>(0x34460, 0);
    gset<uint8_t>(0x4e0c8, 0);
    for (int i = 0; i < 8; ++i) zone(i, 0, 0, 0, 0, 0);
  }

 public:
  // A help page of `rows` rows of 20 in a view 200 high.
  void help_page(int32_t rows) {
    menu(11);
    // 2 selects an open page; the page list case sets 1 instead. The view test compares (rows - 1)
    // x 20 with 200, so 12 rows give 220 and bring in the "up" entry.
    gset<int32_t>(0x34cec, 2);
    gset<int32_t>(0x35054, 20);
    gset<int32_t>(0x35058, 200);
    const uint64_t table = alloc(16);
    put<int32_t>(table, rows);
    gset<uint64_t>(0x7bfd8, table);
  }
  // A battle with its buttons: 1 Auto, 3 Escape.
  void battle(int state, bool auto_on, bool escape_on) {
    // Menu flags and zones left from an earlier screen are removed first, so that only the battle
    // values decide the prompts.
    clear_menu();
    gset<int32_t>(0x175f8, 4);
    gset<int32_t>(0x4bb68, state);
    // The buttons are reached through three steps: the pointer at 0x4bbc0, the array pointer at
    // +0xb0 of that object, then one pointer per button, whose byte 0x12 says whether it is on.
    const uint64_t ui = alloc(0x100), array = alloc(8 * 4);
    gset<uint64_t>(0x4bbc0, ui);
    put<uint64_t>(ui + 0xb0, array);
    for (int i = 0; i < 4; ++i) {
      const uint64_t b = alloc(0x40);
      put<uint8_t>(b + 0x12, uint8_t(i == 1 ? auto_on : i == 3 ? escape_on : 0));
      put<uint64_t>(array + 8ull * i, b);
    }
  }

 protected:
  fs::path fonts_;
  uint64_t table_ = 0;
};

// Each row is a screen's set-up and the exact prompt line it must give. The set-ups are lambdas
// without captures, since they are stored as plain function pointers; they reach the fixture only
// through its public members.
TEST_F(PromptBarTest, EntriesPerScreen) {
  const struct {
    const char* name;
    void (*set)(PromptBarTest*);
    const char* expect;
  } kCases[] = {
      {"top level, no menu", [](PromptBarTest*) {}, ""},
      {"save scene, zone 401 tappable",
       [](PromptBarTest* t) {
         // This field and the zone go together here to bring in X; the next case leaves both out
         // and loses it.
         t->gset<uint8_t>(0x4e0c8, 1);
         t->gset<int32_t>(0x4e0ec, 1);
         t->zone(0, 401, 10, 10, 50, 20);
       },
       "A=441 B=440 X=227"},
      {"save scene, zone 401 not tappable", [](PromptBarTest* t) { t->gset<uint8_t>(0x4e0c8, 1); }, "A=441 B=440"},
      {"mode 0, sub-state 1", [](PromptBarTest* t) { t->menu(0, 1); }, "A=441 B=440 X=448"},
      {"mode 1 with zones 393 and 392",
       [](PromptBarTest* t) {
         t->menu(1);
         t->zone(0, 393, 0, 0, 10, 10);
         t->zone(1, 392, 0, 0, 10, 10);
       },
       "A=106 B=440 left=448 L R=448"},
      {"mode 1 without zones", [](PromptBarTest* t) { t->menu(1); }, "A=441 B=440 L R=448"},
      {"mode 2 with zone 394", [](PromptBarTest* t) { t->menu(2), t->zone(0, 394, 0, 0, 5, 5); },
       "A=441 B=440 X=457 L R=448"},
      {"mode 5, Y and Start tappable",
       [](PromptBarTest* t) {
         t->menu(5, 1);
         t->zone(0, 168, 0, 0, 5, 5);
         t->zone(1, 169, 0, 0, 5, 5);
       },
       "A=441 B=440 Y=145 Start=146 L R=448"},
      {"mode 3 with zone 148", [](PromptBarTest* t) { t->menu(3), t->zone(0, 148, 0, 0, 5, 5); },
       "A=441 B=440 Start=122"},
      {"mode 4, sub-state 2 with its flag",
       [](PromptBarTest* t) {
         // The flag decides between X and the L R pair: the same sub-state without it is the "mode
         // 4 otherwise" case.
         t->menu(4, 2);
         t->gset<int32_t>(0x34724, 1);
       },
       "A=441 B=440 X=454"},
      {"mode 4 otherwise", [](PromptBarTest* t) { t->menu(4, 2); }, "A=441 B=440 L R=448"},
      {"mode 6 with zone 400", [](PromptBarTest* t) { t->menu(6), t->zone(0, 400, 0, 0, 5, 5); },
       "A=441 B=440 left=24 L R=448"},
      {"mode 6 with zones 392 and 400",
       [](PromptBarTest* t) {
         // Zone 392 decides the text of "left" even from the later slot: 448 here, against 24 when
         // only zone 400 is there.
         t->menu(6);
         t->zone(0, 400, 0, 0, 5, 5);
         t->zone(1, 392, 0, 0, 5, 5);
       },
       "A=441 B=440 left=448 L R=448"},
      {"mode 7", [](PromptBarTest* t) { t->menu(7); }, "A=441 B=440"},
      {"mode 8", [](PromptBarTest* t) { t->menu(8); }, "A=441 B=440 L R=Page left=448"},
      {"mode 11 on the page list", [](PromptBarTest* t) { t->menu(11), t->gset<int32_t>(0x34cec, 1); }, "A=441 B=440"},
      {"mode 11, a page that does not scroll",
       [](PromptBarTest* t) { t->help_page(11); },  // (11 - 1) x 20 = 200: not above the view
       "B=440"},
      {"mode 11, a page that scrolls", [](PromptBarTest* t) { t->help_page(12); }, "up B=440"},
      {"mode 13 with every zone",
       [](PromptBarTest* t) {
         t->menu(13);
         // The six zones fill slots 0 to 5. Compared with the bare case below, A changes from 441
         // to 112, and left, L, R, X and Start are added.
         const int ids[] = {405, 403, 10000, 10001, 395, 396};
         for (int i = 0; i < 6; ++i) t->zone(i, ids[i], 0, 0, 5, 5);
       },
       "A=112 B=440 left L=200 R=201 X=451 Start=27"},
      {"mode 13 bare", [](PromptBarTest* t) { t->menu(13); }, "A=441 B=440"},
      {"world map, tab 0", [](PromptBarTest* t) { t->menu(16), t->gset<int32_t>(0x350a8, 0); },
       "B=440 L R=491 Y=Zoom in X=Zoom out RS=Scroll"},
      {"world map, tab 1", [](PromptBarTest* t) { t->menu(16), t->gset<int32_t>(0x350a8, 1); },
       "B=440 L R=490 Y=Zoom in X=Zoom out RS=Scroll"},
      {"world map in French", [](PromptBarTest* t) { t->menu(16), java_language_store(2); },
       "B=440 L R=491 Y=Zoom avant X=Zoom arrière RS=Déplacer"},
      {"mode 9: none", [](PromptBarTest* t) { t->menu(9); }, ""},
      {"a dialog: none", [](PromptBarTest* t) { t->menu(7), t->gset<uint8_t>(0x4def0, 1); }, ""},
      {"a modal handler: none", [](PromptBarTest* t) { t->menu(7), pad_modal_handler = ctrlui_legend_key; }, ""},
      {"battle command state, Auto on", [](PromptBarTest* t) { t->battle(2, true, false); },
       "Y=471* Start=469 L+R=470"},
      {"battle command state, escape on", [](PromptBarTest* t) { t->battle(2, false, true); },
       "Y=471 Start=469 L+R=470*"},
      {"battle state 3", [](PromptBarTest* t) { t->battle(3, false, false); }, "A"},
      {"battle state 5", [](PromptBarTest* t) { t->battle(5, false, false); }, "A Start"},
      {"battle state 4", [](PromptBarTest* t) { t->battle(4, false, false); }, ""},
      {"title scene on a keypad screen", [](PromptBarTest* t) { t->gset<int32_t>(0x175f8, 1); }, "A"},
  };
  // Scene, dialog flag, sub-state fields and language go back to their defaults before each
  // set-up. Otherwise the French case or the title case would change the rows after it.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    clear_menu();
    gset<int32_t>(0x175f8, 3);
    gset<uint8_t>(0x4def0, 0);
    for (uint64_t off : {0x34cecull, 0x350a8ull, 0x34724ull, 0x4e0ecull}) gset<int32_t>(off, 0);
    java_language_store(1);
    c.set(this);
    frame();  // the pad UI reads the screen
    EXPECT_EQ(entries(), c.expect);
    // Cleared after the comparison, because both frame() and entries() must still see the handler
    // in the modal case.
    pad_modal_handler = nullptr;
  }
  // Mode 13 above yields seven entries, so a buffer of five can't hold every screen. The call then
  // returns 0 rather than a shortened list.
  PromptEntry few[5];
  menu(7);
  EXPECT_EQ(padui_prompt_entries(few, 5), 0);  // capacity at most 5
}

// The model is filled in by hand, with no frame() before entries(). B gets the text of the last
// row, here "No", since that row is the one B stands for.
TEST_F(PromptBarTest, MessageSelectNamesTheLastRowOnB) {
  PadUiModel& m = padui_model();
  m.screen = kPadUiTouch;
  std::strcpy(m.name, "MoveMessageSelect");
  // The select's row count. It has to equal the window's own count, set two lines below, before a
  // row's text is used for B.
  gset<int32_t>(0x350d0 + 0x39c, 2);
  gset<uint64_t>(0x350d0 + 0xfc00, alloc(16));
  gset<int32_t>(0x44cd8 + 0xc0, 2);
  // Two rows of 24 bytes, each with its text pointer at +8. When the count is raised to 3 below, a
  // third row would start at byte 48, past this block, so the mismatch must be noticed before the
  // rows are read.
  const uint64_t rows = alloc(48), yes = alloc(8), no = alloc(8);
  std::strcpy(reinterpret_cast<char*>(yes), "Yes");
  std::strcpy(reinterpret_cast<char*>(no), "No");
  put<uint64_t>(rows + 8, yes);
  put<uint64_t>(rows + 24 + 8, no);
  gset<uint64_t>(0x44cd8 + 0xc8, rows);
  EXPECT_EQ(entries(), "A=441 B=No");
  gset<int32_t>(0x44cd8 + 0xc0, 3);  // the window's rows differ from the select's
  EXPECT_EQ(entries(), "A=441 B");
}

// Draws mode 7 twice and mode 8 once for the log, then mode 7 again for the sizes, because the
// frame and the canvas describe the last draw only.
TEST_F(PromptBarTest, BarSizesAndPlaceOutsideBattle) {
  menu(7);
  frame();
  testing::internal::CaptureStderr();
  padui_draw_prompt_bar(1280, 720);
  padui_draw_prompt_bar(1280, 720);
  menu(8);
  frame();
  padui_draw_prompt_bar(1280, 720);
  const std::string log = testing::internal::GetCapturedStderr();
  // Logged once per change.
  EXPECT_EQ(log.find("promptbar: A=T441 B=T440 (frame"), log.rfind("promptbar: A=T441 B=T440 (frame"));
  // find and rfind also agree when the line is missing, both giving npos, so its presence is
  // checked separately.
  EXPECT_NE(log.find("promptbar: A=T441 B=T440 (frame"), std::string::npos);
  // In the log an entry without a text is written with "-", as L is here.
  EXPECT_NE(log.find("promptbar: A=T441 B=T440 L=- R=Page left=T448 (frame"), std::string::npos);
  menu(7);
  frame();
  padui_draw_prompt_bar(1280, 720);
  const PadUiPromptFrame& f = padui_prompt_frame();
  const Canvas& c = padui_prompt_bar_canvas();
  ASSERT_EQ(f.bar.shown, 1);
  // The other sizes follow from the height of 28: the glyph is 3/4 of it (21), the text 0.52 of it
  // (14.56) and the gap a third rounded down (9).
  EXPECT_EQ(f.bar_height, 28);
  EXPECT_EQ(f.glyph, 21);
  EXPECT_FLOAT_EQ(f.text_size, 14.56f);
  EXPECT_EQ(f.gap, 9);
  EXPECT_EQ(c.height, 28);
  // An entry is as wide as its glyph, its text and one gap. The bar adds one bar height per entry,
  // so two entries bring 56 pixels of spacing.
  const int wa = canvas_button_glyph_width(21, 0, 0) + canvas_text_width(14.56f, "T441") + 9;
  const int wb = canvas_button_glyph_width(21, 0, 1) + canvas_text_width(14.56f, "T440") + 9;
  EXPECT_EQ(c.width, wa + 28 + wb + 28);
  EXPECT_EQ(f.bar.x, 1280 - c.width - 12);
  // This comes to 687, so the bar ends at 715, five pixels above the window's bottom edge.
  EXPECT_EQ(f.bar.y, 720 - 28 - 7 + 4 - 0 - 2);
  EXPECT_EQ(canvas_pixel(c, 0, 0), 0u);  // transparent outside battle
  EXPECT_EQ(canvas_pixel(c, c.width - 1, 0), 0u);
  EXPECT_GT(canvas_count(c, 0, 0, c.width, c.height, canvas_argb(0xff000000)), 0);  // the texts' outline
}

// The battle state yields three entries, Y, Start and L+R, but only those marked highlighted are
// drawn; with Auto on that is Y.
TEST_F(PromptBarTest, BattleBarKeepsOnlyHighlightedEntries) {
  battle(2, true, false);
  frame();
  padui_draw_prompt_bar(1280, 720);
  const PadUiPromptFrame& f = padui_prompt_frame();
  const Canvas& c = padui_prompt_bar_canvas();
  ASSERT_EQ(f.bar.shown, 1);
  EXPECT_EQ(f.bar_height, 36);
  // The same proportions at height 36: glyph 27, text size 18.72 and gap 12.
  const int w = canvas_button_glyph_width(27, 0, 3) + canvas_text_width(0.52f * 36, "T471") + 12;
  EXPECT_EQ(c.width, w + 36);  // Y alone
  // In battle the bar touches the right edge of the window, without the 12-pixel margin it has
  // elsewhere.
  EXPECT_EQ(f.bar.x, 1280 - c.width);
  EXPECT_EQ(f.bar.y, 12);
  EXPECT_EQ(canvas_pixel(c, 0, 0), kEdge);
  EXPECT_EQ(canvas_pixel(c, 1, 1), kFill);
  // The entry starts half a bar height in, at x = 18, and the band begins 36 / 6 = 6 pixels before
  // it, at 12.
  EXPECT_EQ(canvas_pixel(c, 18 - 6, 3), kBand);                                     // the highlight band from x - H / 6
  EXPECT_EQ(canvas_count(c, 0, 0, c.width, c.height, canvas_argb(0xff000000)), 0);  // no outline in battle
  // Neither Auto nor escape on: nothing highlighted, no bar.
  battle(2, false, false);
  frame();
  padui_draw_prompt_bar(1280, 720);
  EXPECT_EQ(padui_prompt_frame().bar.shown, 0);
  // Under 480 pixels high the battle bar is 24 high.
  battle(2, true, false);
  frame();
  padui_draw_prompt_bar(640, 400);
  EXPECT_EQ(padui_prompt_frame().bar_height, 24);
}

// entries() does give "A" in the title scene, yet no bar appears for it; the glyph is drawn at the
// anchor instead.
TEST_F(PromptBarTest, TitleSceneLoneAIsNotDrawnButTheAnchorGlyphIs) {
  gset<int32_t>(0x175f8, 1);
  frame();
  padui_draw_prompt_bar(1280, 720);
  EXPECT_EQ(padui_prompt_frame().bar.shown, 0);
  // In x the picture starts 40 pixels into the window, so 300 x 1.875 + 40 = 602.5; in y there is
  // no offset, so 200 x 1.875 = 375.
  padui_prompt_anchor_set(300, 200, 40, 20);  // 1.875: 602.5 -> 603, 375, 75 x 37.5 -> 38
  padui_draw_prompt_bar(1280, 720);
  const PadUiPromptFrame& f = padui_prompt_frame();
  ASSERT_EQ(f.title.shown, 1);
  // The anchor's rounded height, 38, is the glyph's size, and the glyph is centred in the anchor's
  // width of 75.
  const int gw = canvas_button_glyph_width(38, 0, 0);
  EXPECT_EQ(f.title.x, 603 + (75 - gw) / 2);
  EXPECT_EQ(f.title.y, 375);
  padui_draw_prompt_bar(1280, 720);  // one-shot
  EXPECT_EQ(padui_prompt_frame().title.shown, 0);
  // The look off: the anchor is taken and dropped.
  padui_prompt_anchor_set(300, 200, 40, 20);
  ctrlui_settings_apply(0, 1);
  padui_draw_prompt_bar(1280, 720);
  // With the look on again, an anchor that had merely been skipped would show up in the next draw.
  ctrlui_settings_apply(2, 1);
  padui_draw_prompt_bar(1280, 720);
  EXPECT_EQ(padui_prompt_frame().title.shown, 0);
  EXPECT_EQ(padui_glyph_width(), &canvas_button_glyph_width);
}

// On row 0 with zone 147, A takes text 121 and an X entry with text 123 is put between A and B.
TEST_F(PromptBarTest, ItemSelectListNamesAAndAddsX) {
  menu(3);
  zone(0, 147, 0, 0, 5, 5);
  gset<int32_t>(0x3471c, 0);
  frame();
  testing::internal::CaptureStderr();
  padui_draw_prompt_bar(1280, 720);
  testing::internal::GetCapturedStderr();
  // Copied as a number, since the accessor returns a reference to the canvas that the next draw
  // changes.
  const int with = padui_prompt_bar_canvas().width;
  const int wa = canvas_button_glyph_width(21, 0, 0), wx = canvas_button_glyph_width(21, 0, 2),
            wb = canvas_button_glyph_width(21, 0, 1);
  const float t = 14.56f;
  EXPECT_EQ(with, wa + canvas_text_width(t, "T121") + 9 + 28 + wx + canvas_text_width(t, "T123") + 9 + 28 + wb +
                      canvas_text_width(t, "T440") + 9 + 28);
  // No frame() follows, so the row must be read when the bar is drawn, not when the pad UI reads
  // the screen.
  gset<int32_t>(0x3471c, 1);  // row 1: as it stands
  padui_draw_prompt_bar(1280, 720);
  EXPECT_EQ(padui_prompt_bar_canvas().width,
            wa + canvas_text_width(t, "T441") + 9 + 28 + wb + canvas_text_width(t, "T440") + 9 + 28);
}

// The order of the two state calls matters: the first sees the all-targets pill and gives choice
// 1, and only because of that does its later absence mean choice 2.
TEST_F(PromptBarTest, TargetBoxAtTheBandOrigin) {
  battle(4, false, false);
  PadUiModel& m = padui_model();
  m.screen = kPadUiTouch;
  std::strcpy(m.name, "SelectTargetExec");
  m.count = 2;
  m.targets[0] = PadUiTarget{};
  m.targets[0].id = -2;  // the all-targets pill
  m.targets[0].visible = 1;
  m.targets[0].y = 240;
  // Copies the visible flag and the position too, so the side pill differs from the first one only
  // in its id.
  m.targets[1] = m.targets[0];
  m.targets[1].id = -5;  // the side pill: enemies
  PadUiTargetPrompt s{};
  ASSERT_TRUE(padui_target_prompt_state(&s));
  EXPECT_EQ(s.choice, 1);
  EXPECT_EQ(s.side, 1);
  float ox, oy;
  padui_game_to_window(132, 255, &ox, &oy);
  EXPECT_EQ(s.x, ox);
  EXPECT_EQ(s.y, oy);
  padui_draw_prompt_bar(1280, 720);
  const PadUiPromptFrame& f = padui_prompt_frame();
  ASSERT_EQ(f.target_box.shown, 1);
  EXPECT_EQ(f.target_box.x, int(ox));
  // The box stands above the origin: 28 for its height and 28 / 6 = 4 more, so its bottom edge is
  // four pixels above the point.
  EXPECT_EQ(f.target_box.y, int(oy) - 28 - 28 / 6);
  const Canvas& box = padui_target_box_canvas();
  EXPECT_EQ(box.height, 28);
  EXPECT_EQ(canvas_pixel(box, 0, 0), kEdge);
  EXPECT_EQ(canvas_pixel(box, 1, 1), kFill);
  // The pill gone after it was seen: all chosen; allies' side pill.
  m.targets[0].id = 99;
  m.targets[1].id = -3;
  ASSERT_TRUE(padui_target_prompt_state(&s));
  EXPECT_EQ(s.choice, 2);
  EXPECT_EQ(s.side, 2);
  // Off the target screen: none.
  std::strcpy(m.name, "BattleMain");
  // The screen's name decides before the pills do; the targets are still in the model here.
  EXPECT_FALSE(padui_target_prompt_state(&s));
}

}  // namespace

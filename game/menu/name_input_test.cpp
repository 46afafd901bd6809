// The name-input screen stepped as the game steps it, on the main menu's
// fixture: set up by the field's SetMenuNameInput or directly, opened in
// mode 15, touched through the real touch panel, its text entry the real
// KelTextInputControl over the Java side's text box (answered by the test,
// or at once by TRX_NAME), and drawn into the frame lists.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/core/draw/strings.guest.h"
#include "game/core/draw/text.guest.h"
#include "game/core/top/game_class.h"
#include "game/engine/graphics/graphics3d.h"
#include "game/engine/graphics/images.guest.h"
#include "game/engine/platform/cxx_runtime.guest.h"
#include "game/engine/platform/memory_lists.guest.h"
#include "game/engine/platform/memory_lists.h"
#include "game/engine/scene/anm_ctrl.h"
#include "game/engine/text/text_input.h"
#include "game/field/field_messages.guest.h"
#include "game/menu/main_menu_fixture.h"
#include "game/menu/menu_modes.guest.h"
#include "game/menu/name_input.guest.h"
#include "runtime/guest_hooks.h"
#include "runtime/hook_switches.h"
#include "runtime/java_state.h"
#include "support/jni_recorder.h"

namespace {

using Lines = std::vector<std::string>;

constexpr uint64_t kTextInputControl = 0x465280;
constexpr uint64_t kReleaseSite = 0x401d8c;
constexpr uint64_t kDrawLayoutData = 0x3e82a0;
constexpr int32_t kReset = 354, kOk = 355;

// The test's text box: what each opening asked for.
struct Opened {
  std::string text;
  int limit;
};
std::vector<Opened> g_opened;
void open_box(const char* text, int limit) { g_opened.push_back({text, limit}); }

// A layout entry drawn: its id, the user message 0 and animation 0 then.
struct LayoutSeen {
  int32_t id;
  std::string message;
  uint64_t animation;
  bool operator==(const LayoutSeen&) const = default;
};
std::vector<LayoutSeen> g_layouts;
int record_layout(GuestContext* c, uint64_t site) {
  if (site != kDrawLayoutData) return 0;
  const GameClass* g = game_object();
  const uint64_t t = g->user_message[0];
  g_layouts.push_back({guest_int(c, 2), t != 0 ? guest_ptr<const char>(t) : "", g->user_animation[0]});
  return 0;
}

class NameInputTest : public MainMenuTest {
 protected:
  void SetUp() override {
    MainMenuTest::SetUp();
    unsetenv("TRX_NAME");
    g_opened.clear();
    java_edit_text_opener_set(open_box);
    party({0, 1, 2});
  }
  void TearDown() override {
    if (const uint64_t c = control()) {
      call(operator_delete, {c});
      image().write<uint64_t>(kTextInputControl, 0);
    }
    unsetenv("TRX_NAME");
    java_edit_text_opener_set(nullptr);
    guest_hook_install(GuestHook::kEnhLayout, nullptr);
    MainMenuTest::TearDown();
  }

  // The screen's data from texts that live only in this frame's memory
  // list, which is freed before the screen opens.
  void set_up(const std::string& text, const std::string& reset, int32_t member, const std::string& caption) {
    const uint64_t t = call(STRDUP_TMP_, {this->text(text)});
    const uint64_t r = call(STRDUP_TMP_, {this->text(reset)});
    const uint64_t c = call(STRDUP_TMP_, {this->text(caption)});
    on_menu(MenuClass_Set_NameInputData, {t, r, w(member), 4, c});
    call(releaseMemoryList, {0});
  }
  void open() {
    open_active(kMenuNameInput);
    ASSERT_EQ(menu().mode, kMenuNameInput);
  }
  uint64_t control() { return image().read<uint64_t>(kTextInputControl); }
  std::string name_text() const { return const_cast<NameInputTest*>(this)->menu().name_input_text; }

  // A tap (down, then up) on a button of the distinct layout, or at a point.
  void tap_at(float x, float y) {
    menu_touch(kTouchDown, x, y);
    menu_touch(kTouchUp, x, y);
  }
  void tap(int32_t id) {
    const MenuLayoutRect r = menu_distinct_rect(id);
    tap_at(static_cast<float>(r.x + 4), static_cast<float>(r.y + 4));
  }
  // A tap away from the buttons: opens the text entry.
  void tap_screen() { tap_at(100, 200); }
  // The box answers with `text` and the next step takes it.
  void answer(const char* text) {
    java_text_box_result(text);
    menu_step();
  }
  std::vector<std::string> member_names() {
    std::vector<std::string> names;
    for (const MEMBER_STATUS& m : gc()->members) names.emplace_back(m.name);
    return names;
  }
};

// A tap opens the entry with the current text and a limit of six: a zeroed
// 32-byte object in the library's variable, kept over the steps while the
// box is open; the box's text is taken when it is at most six characters
// and fits the 36 bytes, else the old text stays; the object goes in every
// case and the screen waits for a tap again.
TEST_F(NameInputTest, TheEnteredText) {
  struct Case {
    const char* what;
    std::string entered;
    bool taken;
  };
  const std::string six_byte = "\xFC\x84\x80\x80\x80\x80";  // a 6-byte lead and its five
  const Case cases[] = {
      {"six two-byte characters", "\xC3\x84\xC3\x96\xC3\x9C\xC3\xA4\xC3\xB6\xC3\xBC", true},
      {"six four-byte characters",
       "\xF0\x9F\x98\x80\xF0\x9F\x98\x81\xF0\x9F\x98\x82\xF0\x9F\x98\x83"
       "\xF0\x9F\x98\x84\xF0\x9F\x98\x85",
       true},
      {"seven characters", "Abcdefg", false},
      {"seven multi-byte characters", "\xC3\x84\xC3\x96\xC3\x9C\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F", false},
      {"six characters of 36 bytes", six_byte + six_byte + six_byte + six_byte + six_byte + six_byte, true},
      {"two characters before 0xFF, 36 bytes", "a\xFF" + std::string(34, 'x'), true},
      {"two characters before 0xFF, 37 bytes", "a\xFF" + std::string(35, 'x'), false},
      {"a counted text over 36 bytes", "ab\xFE" + std::string(40, 'y'), false},
      {"an empty text", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    set_up("Old", "Reset", 2, "Caption");
    open();
    g_opened.clear();
    tap_screen();
    EXPECT_EQ(sound_requested(), 0);
    ASSERT_EQ(g_opened.size(), 1u);
    EXPECT_EQ(g_opened[0].text, "Old");
    EXPECT_EQ(g_opened[0].limit, 6);
    EXPECT_EQ(menu().sub_state, 1);
    const uint64_t object = control();
    ASSERT_NE(object, 0u);
    const KelTextInputControl* k = guest_ptr<KelTextInputControl>(object);
    EXPECT_EQ(k->max_length, 6);
    EXPECT_EQ(k->ended, 0);
    EXPECT_EQ(k->rect[0] | k->rect[1] | k->rect[2] | k->rect[3], 0) << "zero-filled";
    EXPECT_EQ(k->text, 0u);
    for (int n = 0; n < 3; ++n) menu_step();
    EXPECT_EQ(menu().sub_state, 1) << "the box still open";
    EXPECT_EQ(control(), object);
    answer(c.entered.c_str());
    EXPECT_EQ(name_text(), c.taken ? c.entered : std::string("Old"));
    EXPECT_EQ(menu().sub_state, 0);
    EXPECT_EQ(control(), 0u);
    EXPECT_EQ(sound_requested(), 0);
    EXPECT_EQ(std::string(gc()->members[2].name), "P2") << "not stored before OK";
    on_menu(MenuClass_MenuEnd);
  }
}

// The buttons: reset puts back the set-up's default-name text (sound 1);
// OK stores the text as the member's name (sound 2) and closes the menu;
// OK on an empty text, or for a member record outside 0-23, is refused
// with sound 3 and changes no name. While the entry is open the buttons do
// nothing; after it ends, OK stores the text it accepted.
TEST_F(NameInputTest, TheButtons) {
  std::vector<uint64_t> names{text("Zero"), text("One"), text("Tomo")};
  gc()->default_names.entries = guest_addr(names.data());
  gc()->default_names.count = static_cast<int32_t>(names.size());
  std::vector<uint64_t> story{text("Title"), text("Name <cha2>")}, speakers{text(""), text("")};
  const auto list = [this](const std::vector<uint64_t>& texts) {
    const uint64_t block = call(MALLOC_, {8 * texts.size()});
    for (size_t i = 0; i < texts.size(); ++i) guest_write<uint64_t>(block + 8 * i, texts[i]);
    return block;
  };
  call(FieldClass_SetMessageList, {guest_addr(&gc()->field), list(story), list(speakers)});
  std::snprintf(gc()->members[2].name, sizeof gc()->members[2].name, "%s", "Old");
  call(FieldClass_SetMenuNameInput, {guest_addr(&gc()->field), 0, 1, 2, 7});
  ASSERT_EQ(name_text(), "Name Old");
  open();
  std::vector<std::string> before = member_names();
  ASSERT_EQ(before[2], "Tomo") << "the set-up's default name";

  tap_screen();
  answer("Zed");
  EXPECT_EQ(name_text(), "Zed");
  tap(kReset);
  EXPECT_EQ(sound_requested(), 1);
  EXPECT_EQ(name_text(), "Name Tomo");
  EXPECT_EQ(member_names(), before);

  tap_screen();
  ASSERT_EQ(menu().sub_state, 1);
  tap(kOk);
  tap(kReset);
  EXPECT_EQ(sound_requested(), 0) << "the buttons wait for the entry";
  EXPECT_EQ(menu().sub_state, 1);
  EXPECT_EQ(member_names(), before);
  answer("");
  tap(kOk);
  EXPECT_EQ(sound_requested(), 3) << "an empty name";
  EXPECT_EQ(menu().state, 1);
  EXPECT_EQ(member_names(), before);

  tap_screen();
  answer("Kai");
  tap(kOk);
  EXPECT_EQ(sound_requested(), 2);
  EXPECT_EQ(menu().state, 2) << "closing";
  std::vector<std::string> after = before;
  after[2] = "Kai";
  EXPECT_EQ(member_names(), after);
  for (int n = 0; n < 8 && menu().is_open != 0; ++n) menu_step();
  EXPECT_EQ(menu().is_open, 0);

  for (const int32_t member : {30, -1, 24}) {
    SCOPED_TRACE(member);
    set_up("Name", "Reset", member, "Caption");
    open();
    tap(kOk);
    EXPECT_EQ(sound_requested(), 3);
    EXPECT_EQ(menu().state, 1);
    EXPECT_EQ(member_names(), after);
    on_menu(MenuClass_MenuEnd);
  }
}

// Sub-state 1 without a text-entry object (the library's variable cleared
// under the screen): back to waiting, the text and the names as they were,
// the buttons answering again; a sub-state outside 0-1 does nothing.
TEST_F(NameInputTest, AMissingEntryGoesBackToWaiting) {
  set_up("Kept", "Reset", 2, "Caption");
  open();
  tap_screen();
  ASSERT_EQ(menu().sub_state, 1);
  const uint64_t object = control();
  image().write<uint64_t>(kTextInputControl, 0);
  menu_step();
  EXPECT_EQ(menu().sub_state, 0);
  EXPECT_EQ(name_text(), "Kept");
  EXPECT_EQ(std::string(gc()->members[2].name), "P2");
  tap(kReset);
  EXPECT_EQ(sound_requested(), 1);
  EXPECT_EQ(name_text(), "Reset");
  call(operator_delete, {object});

  menu().sub_state = 2;
  g_opened.clear();
  tap_screen();
  tap(kOk);
  EXPECT_EQ(sound_requested(), 0);
  EXPECT_TRUE(g_opened.empty());
  EXPECT_EQ(control(), 0u);
  EXPECT_EQ(menu().state, 1);
  EXPECT_EQ(std::string(gc()->members[2].name), "P2");
}

// The set-up's texts were frame-temporary and their memory list is freed:
// the screen's copies (memory list 6) serve the reset and the caption until
// the menu's end frees them.
TEST_F(NameInputTest, TheCopiesOutliveTheirFrame) {
  set_up("Now", "Back to this", 1, "Who are you?");
  const uint64_t reset = menu().name_input_reset, caption = menu().name_input_caption;
  for (uint64_t copy : {reset, caption}) {
    ASSERT_TRUE(memory_block_tracked(copy));
    EXPECT_EQ(guest_read<MemoryBlockHeader>(copy - kMemoryBlockHeaderSize).type, 6);
  }
  open();
  call(releaseMemoryList, {0});
  tap(kReset);
  EXPECT_EQ(name_text(), "Back to this");
  guest_hook_install(GuestHook::kEnhLayout, record_layout);
  guest_hook_switch_set(kHookSwitchEnhance, true);
  g_layouts.clear();
  menu_frame();
  guest_hook_switch_set(kHookSwitchEnhance, false);
  ASSERT_GE(g_layouts.size(), 2u);
  EXPECT_EQ(g_layouts[1].message, "Who are you?");
  on_menu(MenuClass_MenuEnd);
  EXPECT_FALSE(memory_block_tracked(reset));
  EXPECT_FALSE(memory_block_tracked(caption));
}

// TRX_NAME answers the game's createEditText at once: the box is never
// opened, and the next step takes the name through isEditTextExec and
// getEditText.
TEST_F(NameInputTest, TheJavaSideWithAPresetName) {
  setenv("TRX_NAME", "Lenna", 1);
  set_up("Old", "Reset", 0, "Caption");
  open();
  JniRecorder spy;
  tap_screen();
  EXPECT_TRUE(g_opened.empty());
  EXPECT_EQ(spy.java(), (Lines{"lookup createEditText", "call createEditText"}));
  spy.clear();
  menu_step();
  EXPECT_EQ(spy.java(),
            (Lines{"lookup isEditTextExec", "call isEditTextExec", "lookup getEditText", "call getEditText"}));
  EXPECT_EQ(name_text(), "Lenna");
  EXPECT_EQ(control(), 0u);
  tap(kOk);
  EXPECT_EQ(std::string(gc()->members[0].name), "Lenna");
}

// The controller look's site: after the release flag is read in w8 (only
// when no button was tapped), and w8 read back: a hook that sets it opens
// the entry without a release, one that clears it keeps the entry shut.
TEST_F(NameInputTest, TheReleaseSite) {
  set_up("Old", "Reset", 0, "Caption");
  open();
  guest_hook_switch_set(kHookSwitchCtrlUi, true);
  struct Case {
    const char* what;
    bool release;
    int set_w8;  // -1 left alone
    bool opens;
  };
  const Case cases[] = {
      {"a step without a touch", false, -1, false},
      {"a release", true, -1, true},
      {"the hook opens the entry", false, 1, true},
      {"the hook keeps it shut", true, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    hook_action() = [&c](GuestContext* x, uint64_t site) {
      if (site == kReleaseSite && c.set_w8 >= 0) x->x[8] = static_cast<uint64_t>(c.set_w8);
    };
    if (c.release) menu_touch(kTouchDown, 100, 200);
    hooks().clear();
    if (c.release)
      menu_touch(kTouchUp, 100, 200);
    else
      menu_step();
    std::vector<uint64_t> seen;
    for (const MenuHookSeen& h : hooks())
      if (h.site == kReleaseSite) seen.push_back(h.x[8]);
    EXPECT_EQ(seen, std::vector<uint64_t>{c.release ? 1u : 0u});
    EXPECT_EQ(menu().sub_state, c.opens ? 1 : 0);
    EXPECT_EQ(control() != 0, c.opens);
    if (c.opens) answer("Old");
  }
  hook_action() = nullptr;
  for (const int32_t id : {kReset, kOk}) {
    const MenuLayoutRect r = menu_distinct_rect(id);
    menu_touch(kTouchDown, static_cast<float>(r.x + 4), static_cast<float>(r.y + 4));
    hooks().clear();
    menu_touch(kTouchUp);
    for (const MenuHookSeen& h : hooks()) EXPECT_NE(h.site, kReleaseSite) << "not after button " << id;
  }
}

// The drawing: the background's entry, the caption as user message 0 over
// entries 349 and 350, entry 353, the member's picture as user animation 0
// over entry 351; a white line of one unit under the name field (entry
// 352) and the name at the field's left, half its height down, alignment
// 17, in white; then the buttons.
TEST_F(NameInputTest, TheDrawing) {
  set_up("Ann", "Reset", 1, "Caption");
  open();
  prepare("Ann");
  ASSERT_NE(menu().anm_ctrl[0], 0u) << "the member's picture";
  guest_hook_install(GuestHook::kEnhLayout, record_layout);
  guest_hook_switch_set(kHookSwitchEnhance, true);
  g_layouts.clear();
  const Frame frame = menu_frame();
  guest_hook_switch_set(kHookSwitchEnhance, false);
  std::vector<int32_t> ids;
  for (const LayoutSeen& l : g_layouts) ids.push_back(l.id);
  ASSERT_GE(ids.size(), 5u);
  EXPECT_EQ(std::vector<int32_t>(ids.begin(), ids.begin() + 5), (std::vector<int32_t>{347, 349, 350, 353, 351}));
  EXPECT_EQ(g_layouts[1].message, "Caption");
  EXPECT_EQ(g_layouts[2].message, "Caption");
  EXPECT_EQ(g_layouts[4].animation, menu().anm_ctrl[0]);

  const MenuLayoutRect r = menu_distinct_rect(352);
  call(GameClass_SetColor_int, {game(), w(-1)});
  const Frame line = drawn([&] { call(GameClass_FillRect, {game(), w(r.x), w(r.y + r.h), w(r.w), 1}); });
  EXPECT_TRUE(contains(frame, line)) << "the line under the field";
  g().color = 0xFFFFFFFFu;
  const Frame name = drawn([&] {
    call(KelGraphics3D_DrawString, {self(), text("Ann"), w(r.x), w(r.y + r.h / 2), 17});
  });
  EXPECT_TRUE(contains(frame, name)) << "the name in the field";
  const Frame wrong = drawn([&] { call(KelGraphics3D_DrawString, {self(), text("Ann"), w(r.x), w(r.y + r.h), 17}); });
  EXPECT_FALSE(contains(frame, wrong));
}

// DrawAnmCtrl: control i at (x + 8, y + 12), drawn as DrawAnime draws it
// (an image control here, so that its quad shows where); an index outside
// the 24 controls, or a control not made, draws nothing.
TEST_F(NameInputTest, DrawAnmCtrl) {
  set_up("Ann", "Reset", 1, "Caption");
  open();
  KelTexture image = texture(16, 16, 16, 16);
  uint64_t images[1] = {guest_addr(&image)};
  KelAnmCtrl picture{};
  picture.visible = true;
  picture.draw_mode = kAnmDrawImage;
  picture.image_list = guest_addr(images);
  picture.image_count = 1;
  picture.image_rect = Rectf{0, 0, 16, 16};
  picture.scale = picture.scale2 = vector3{1, 1, 1};
  picture.color = 0xFFFFFFFFu;
  const uint64_t kept = menu().anm_ctrl[5];
  menu().anm_ctrl[5] = guest_addr(&picture);
  const Frame got = drawn([&] { on_menu(MenuClass_DrawAnmCtrl, {5, w(100), w(-50)}); });
  EXPECT_EQ(picture.position.x, 108.0f);
  EXPECT_EQ(picture.position.y, -38.0f);
  const Frame want = drawn([&] { call(GameClass_DrawAnime, {game(), guest_addr(&picture)}); });
  ASSERT_FALSE(want.vertices.empty());
  expect_same(got, want);
  picture.position = vector3{0, 0, 0};
  EXPECT_FALSE(identical(drawn([&] { call(GameClass_DrawAnime, {game(), guest_addr(&picture)}); }), want));
  for (const int32_t i : {-1, 24}) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(drawn([&] { on_menu(MenuClass_DrawAnmCtrl, {w(i), 1, 2}); }).vertices.empty());
  }
  menu().anm_ctrl[5] = 0;
  EXPECT_TRUE(drawn([&] { on_menu(MenuClass_DrawAnmCtrl, {5, 1, 2}); }).vertices.empty());
  menu().anm_ctrl[5] = kept;
}

}  // namespace

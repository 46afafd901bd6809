// The field scene's start and end on the widget kit's game object: the
// controls the start builds, their captions measured with the game's font,
// and the end that takes them down again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/engine/graphics/images.guest.h"
#include "game/engine/resource/texture.h"
#include "game/engine/scene/primitive.h"
#include "game/field/field_controls_fixture.h"
#include "game/field/field_object.guest.h"
#include "game/field/field_states.guest.h"
#include "game/ui/slide_pad.guest.h"

namespace {

using FieldSceneStartTest = field_test::FieldControlsTest;

// The pad over the whole screen catching every touch, the save button
// ending at x 532 however wide its caption, the menu button, both hidden;
// the choice widget and the 8 screen primitives; the end releases them all.
TEST_F(FieldSceneStartTest, TheStartBuildsTheControlsAndTheEndTakesThemDown) {
  struct Case {
    int32_t caption_width;
    float x, w;
  };
  const Case cases[] = {{84, 436, 96}, {85, 431, 101}, {60, 436, 96}, {120, 396, 136}};
  for (const Case& c : cases) {
    const std::string caption = caption_of_width(c.caption_width);
    ASSERT_FALSE(caption.empty()) << "no caption " << c.caption_width << " wide";
    messages_[32] = text(caption.c_str());
    messages_[443] = text("Menu");
    std::memset(&field().drawn_fade, 0xA5, sizeof field().drawn_fade);
    field().control_steps = 9;
    call(FieldClass_FieldSceneInit, {field_addr()});
    const FieldClass& f = field();
    ASSERT_NE(f.widget, 0u);
    const std::vector<uint64_t> all = items(f.widget);
    ASSERT_EQ(all.size(), 3u) << "pad, save button, menu button";
    EXPECT_EQ(all[0], f.slide_pad);
    EXPECT_EQ(all[1], f.pad_buttons[1]);
    EXPECT_EQ(all[2], f.pad_buttons[0]);
    const MenuItem* pad = guest_ptr<MenuItem>(f.slide_pad);
    EXPECT_EQ(pad->id, 1);
    EXPECT_EQ(pad->catch_all_touches, 1);
    EXPECT_EQ(rect(f.slide_pad), (std::vector<float>{0, 0, 640, 384}));
    const MenuItem* save = guest_ptr<MenuItem>(f.pad_buttons[1]);
    EXPECT_EQ(save->id, 3);
    EXPECT_EQ(rect(f.pad_buttons[1]), (std::vector<float>{c.x, 6, c.w, 40})) << c.caption_width;
    EXPECT_EQ(std::string(guest_ptr<char>(save->text)), caption);
    const MenuItem* menu = guest_ptr<MenuItem>(f.pad_buttons[0]);
    EXPECT_EQ(menu->id, 2);
    EXPECT_EQ(rect(f.pad_buttons[0]), (std::vector<float>{540, 6, 96, 40}));
    EXPECT_EQ(std::string(guest_ptr<char>(menu->text)), "Menu");
    for (uint64_t b : {f.pad_buttons[0], f.pad_buttons[1]}) {
      EXPECT_EQ(guest_ptr<MenuItem>(b)->enabled, 0);
      EXPECT_EQ(guest_ptr<MenuItem>(b)->visible, 0);
      EXPECT_EQ(guest_ptr<JobsMenuButton>(b)->window_alpha, 200);
    }
    EXPECT_EQ(f.button_delay, 5);
    EXPECT_EQ(f.touch_handled, 1);
    ASSERT_NE(f.choice_widget, 0u);
    EXPECT_TRUE(items(f.choice_widget).empty());
    ASSERT_NE(f.primitives, 0u);
    for (int k = 0; k < 8; ++k) {
      const KelPrimitive& p = guest_ptr<KelPrimitive>(f.primitives)[k];
      EXPECT_EQ(p.mode, 4) << k;
      EXPECT_EQ(p.flags, 1);
      EXPECT_EQ(p.capacity, 0xCCC);
      EXPECT_NE(p.vertices, 0u);
    }
    EXPECT_EQ(f.drawn_fade.state | f.drawn_fade.flash_countdown, 0) << "the previous view words cleared";
    EXPECT_EQ(f.control_steps, 0);

    call(FieldClass_FieldSceneEnd, {field_addr()});
    EXPECT_EQ(f.widget | f.choice_widget | f.primitives | f.list_control, 0u);
  }
}

// With the enhancement hooks on, a nonzero answer of the layout hook at the
// entry makes nothing; an answer of 0 lets the start run.
TEST_F(FieldSceneStartTest, ALayoutHookThatAnswersMakesNothing) {
  static int answer;
  static uint64_t site;
  guest_hook_install(GuestHook::kEnhLayout, [](GuestContext*, uint64_t s) {
    site = s;
    return answer;
  });
  guest_hook_switch_set(kHookSwitchEnhance, true);
  answer = 1;
  call(FieldClass_FieldSceneInit, {field_addr()});
  EXPECT_EQ(site, 0x3af8e4u);
  EXPECT_EQ(field().widget | field().choice_widget | field().primitives, 0u);
  answer = 0;
  site = 0;
  call(FieldClass_FieldSceneInit, {field_addr()});
  EXPECT_NE(field().widget, 0u);
  guest_hook_switch_set(kHookSwitchEnhance, false);
  call(FieldClass_FieldSceneEnd, {field_addr()});
}

// An end without a start: no control to take down, the map and the
// textures released all the same; the script buttons leave their widget.
TEST_F(FieldSceneStartTest, AnEndWithoutAStartReleasesTheMapAndTextures) {
  field().view_mode = 1;
  field().map_no = 4;
  field().chip_images[0].image = 12;
  field().charas[3].image_slot = 3;
  field().message.flags = 0;
  call(FieldClass_FieldSceneEnd, {field_addr()});
  EXPECT_EQ(field().view_mode, 0);
  EXPECT_EQ(field().map_no, 0);
  EXPECT_EQ(field().chip_images[0].image, -1) << "the textures disposed";
  EXPECT_EQ(field().charas[3].image_slot, -1);
  EXPECT_EQ(field().message.flags, 6u);
  EXPECT_EQ(field().widget, 0u);

  // Script buttons: the one with an id and a widget leaves it; the others stay.
  const uint64_t w = new_widget();
  const uint64_t b = new_button(3, 0x10005, -1, "A", 10, 10, 40, 40);
  add(w, b);
  const uint64_t loose = new_button(3, 0x10006, -1, "B", 10, 60, 40, 40);
  call(FieldClass_InitScriptButton, {field_addr()});
  field().script_buttons[2] = b;
  field().script_ids[2] = 5;
  field().script_push[2] = field().script_follow[2] = 1;
  field().script_buttons[4] = loose;  // no widget
  field().script_ids[4] = 6;
  call(FieldClass_FieldSceneEnd, {field_addr()});
  EXPECT_TRUE(items(w).empty());
  EXPECT_EQ(field().script_buttons[2], 0u);
  EXPECT_EQ(field().script_ids[2], -1);
  EXPECT_EQ(field().script_push[2] | field().script_follow[2], 0);
  EXPECT_EQ(field().script_buttons[4], loose) << "a button without a widget stays";
  delete_item(loose);
}

// The choice window's list control is released and let go; the list itself
// belongs to the choice window.
TEST_F(FieldSceneStartTest, TheEndReleasesTheChoiceList) {
  const uint64_t l = new_list(5, 5, 1, 200, 30, 0, 0, 200, 150);
  ASSERT_NE(list(l)->items, 0u);
  field().list_control = l;
  call(FieldClass_FieldSceneEnd, {field_addr()});
  EXPECT_EQ(field().list_control, 0u);
  EXPECT_EQ(list(l)->items, 0u) << "its entries released";
  EXPECT_EQ(list(l)->item_count, 0);
}

// The field's texture filter: nearest only for a texture that asks for it
// (its nearest-filter byte set, whatever its value) in the 3D view; a null
// or empty texture is not bound.
TEST_F(FieldSceneStartTest, TheFieldTextureFilter) {
  struct Case {
    uint8_t nearest;
    int32_t view_mode;
    int32_t filter;
  };
  const Case cases[] = {{1, 1, 0x2600}, {1, 0, 0x2601}, {0, 1, 0x2601}, {0, 0, 0x2601}, {2, 1, 0x2600}, {2, 0, 0x2601}};
  KelTexture t{};
  t.texture_name = 5;
  t.image_width = 16;
  for (const Case& c : cases) {
    t.nearest_flag = c.nearest;
    field().view_mode = c.view_mode;
    t.min_filter = t.mag_filter = 0;
    call(BindFieldTexture, {self(), guest_addr(&t)});
    EXPECT_EQ(t.min_filter, c.filter);
    EXPECT_EQ(t.mag_filter, c.filter);
    t.min_filter = t.mag_filter = 0;
    call(SetFieldTextureFilter, {guest_addr(&t)});
    EXPECT_EQ(t.min_filter, c.filter);
  }
  t.image_width = 0;
  t.min_filter = 0;
  call(BindFieldTexture, {self(), guest_addr(&t)});
  EXPECT_EQ(t.min_filter, 0) << "an empty texture is not bound";
  call(BindFieldTexture, {self(), 0});
}

}  // namespace

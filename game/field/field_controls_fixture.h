// The field's on-screen controls on the widget kit's game object: the
// system messages their captions take, the App whose font measures them,
// captions of an exact width, and the items a widget holds.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/engine/graphics/images.guest.h"
#include "game/field/field_class.h"
#include "game/ui/list_fixture.h"

namespace field_test {

class FieldControlsTest : public ListTest {
 protected:
  void SetUp() override {
    ListTest::SetUp();
    messages_.assign(444, text("-"));
    gc()->system_messages.entries = guest_addr(messages_.data());
    gc()->system_messages.count = 444;
    gc()->app = guest_addr(&app_object_);
    for (FieldChipImage& c : field().chip_images) c.image = -1;
  }
  void TearDown() override {
    guest_hook_switch_set(kHookSwitchEnhance, false);
    guest_hook_install(GuestHook::kEnhLayout, nullptr);
    ListTest::TearDown();
  }
  FieldClass& field() { return gc()->field; }
  uint64_t field_addr() { return guest_addr(&field()); }
  int32_t width_of(const std::string& s) {
    return static_cast<int32_t>(call(KelGraphics3D_GetStringWidth, {self(), text(s.c_str())}));
  }
  // A caption exactly w wide in the game's font, made of two letters.
  std::string caption_of_width(int32_t w) {
    const char letters[] = "mwaeil.";
    for (char x : letters)
      for (char y : letters)
        for (int a = 1; a < 24; ++a)
          for (int b = 0; b < 24; ++b) {
            const std::string s = std::string(a, x) + std::string(b, y);
            if (x != 0 && y != 0 && width_of(s) == w) return s;
          }
    return {};
  }
  std::vector<uint64_t> items(uint64_t w) {
    std::vector<uint64_t> out;
    for (uint64_t n = guest_ptr<MenuWidget>(w)->items.head; n != 0; n = guest_ptr<MenuItemNode>(n)->next)
      out.push_back(guest_ptr<MenuItemNode>(n)->item);
    return out;
  }
  static std::vector<float> rect(uint64_t it) {
    const MenuItem* m = guest_ptr<MenuItem>(it);
    return {m->x, m->y, m->w, m->h};
  }

  std::vector<uint64_t> messages_;
  App app_object_{};
};

}  // namespace field_test

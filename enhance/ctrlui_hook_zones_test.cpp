// The shop tabs' point of the controller-look dispatcher hands its pair of
// places to the pad UI's touch zones: on the pad UI's fixture, with the two
// tab texts measured 40 and 60 by the binding's text width, the next frame
// moves the shop's two menu zones (10000, 10001) around the tabs.
#include <gtest/gtest.h>

#include <cstring>

#include "enhance/ctrlui_hook.h"
#include "support/padui_fixture.h"

namespace padui_test {
namespace {

class ShopZonesTest : public PadUiFixture {
 protected:
  static int32_t width(uint64_t text) {
    if (text == 0) return 0;
    return std::strcmp(reinterpret_cast<const char*>(text), "Buy") == 0 ? 40 : 60;
  }
};

TEST_F(ShopZonesTest, TabPlacesMoveThePairOfMenuZones) {
  g_ctrlui.mode = 2;
  menu(13);
  zone(0, 10000, 176, 26, 231, 44);
  zone(1, 10001, 407, 26, 231, 44);
  CtrlUiHookCalls calls = *ctrlui_hook_binding_120().calls;
  calls.text_width = width;
  CtrlUiHookBinding binding = ctrlui_hook_binding_120();
  binding.calls = &calls;
  const uint64_t shop = alloc(0x700), texts = alloc(32);
  std::memcpy(reinterpret_cast<void*>(texts), "Buy\0Sell", 9);
  put<uint64_t>(shop + 0x640, texts);
  put<uint64_t>(shop + 0x648, texts + 4);
  ctx_->x[8] = shop;
  ctx_->x[2] = 117;
  ctrlui_hook_run(binding, ctrlui_regs_120(ctx_), 0x4081c0);
  // S = 30 + 20 + 56 = 106, L = 20 x -0.25 + 232.5 - 53 = 174.5: the left
  // tab at round(174.5), the right one at round(280.5) from x 348.
  EXPECT_EQ(static_cast<int32_t>(ctx_->x[2]), 175);
  ctx_->x[2] = 348;
  ctrlui_hook_run(binding, ctrlui_regs_120(ctx_), 0x4082a4);
  EXPECT_EQ(static_cast<int32_t>(ctx_->x[2]), 281);
  frame();
  // The pair (57.5, -67.5): zone k at base + 115.5 + place - size / 2 - 16,
  // size + 32 wide.
  EXPECT_EQ(zone_field(0, 0), 313);
  EXPECT_EQ(zone_field(0, 2), 72);
  EXPECT_EQ(zone_field(1, 0), 409);
  EXPECT_EQ(zone_field(1, 2), 92);
}

}  // namespace
}  // namespace padui_test

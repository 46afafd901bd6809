#include "engine113/wide113.h"

#include <bit>

#include "engine113/cui113.h"
#include "engine113/guest_memory.h"
#include "engine113/log113.h"
#include "engine113/padui_scene113.h"

WideState113 g_wide113;

namespace {

constexpr uint32_t kItemClass = 0x00, kItemId = 0x04, kItemWidth = 0x24, kItemHeight = 0x28;

uint32_t f2u(float v) { return std::bit_cast<uint32_t>(v); }

}  // namespace

int enh_margin_x_113() { return enh_wide_margin_x(g_wide113); }
int enh_full_margin_x_113() { return enh_wide_full_margin_x(g_wide113); }
int enh_margin_y_113() { return enh_wide_margin_y(g_wide113); }

int enh_scene_113() {
  if (g_wide113.battle_scene_init > 0) return 4;
  return padui_game_scene_113();
}

void enh_resync_item_add_113(uint32_t item, int32_t kind, int32_t y_factor) {
  WideState113& w = g_wide113;
  WideItem113* e = nullptr;
  for (int i = 0; i < w.items_taken && e == nullptr; ++i)
    if (w.items[i].item == item) e = &w.items[i];
  if (e == nullptr) {
    if (w.items_taken < kWideItems113) {
      e = &w.items[w.items_taken++];
    } else {
      e = &w.items[w.item_rotor];
      w.item_rotor = (w.item_rotor + 1) % kWideItems113;
    }
  }
  e->item = item;
  e->class_word = cui_load<uint32_t>(uint64_t{item} + kItemClass);
  e->id = cui_load<int32_t>(uint64_t{item} + kItemId);
  e->kind = kind;
  e->y_factor = y_factor;
  e->x_margin = enh_margin_x_113();
  e->y_margin = enh_margin_y_113();
  e->command_depth = w.player_command;
  e->scene = enh_scene_113();
  e->width = cui_load<float>(uint64_t{item} + kItemWidth);
  e->height = cui_load<float>(uint64_t{item} + kItemHeight);
}

void enh_resync_item_drop_113(uint32_t item) {
  WideState113& w = g_wide113;
  if (item == 0) return;
  for (int i = 0; i < w.items_taken; ++i)
    if (w.items[i].item == item) w.items[i] = WideItem113{};
}

void enh_resync_value_add_113(uint32_t address, int32_t base, int32_t factor, int32_t written, uint32_t axis) {
  WideState113& w = g_wide113;
  if (address == 0) return;
  WideValue113* e = nullptr;
  for (int i = 0; i < w.values_taken && e == nullptr; ++i)
    if (w.values[i].address == address) e = &w.values[i];
  if (e == nullptr) e = w.values_taken < kWideValues113 ? &w.values[w.values_taken++] : &w.values[0];
  *e = WideValue113{address, base, factor, written, axis};
}

int enh_ws_gate_113(GuestContext113* ctx, uint32_t address, uint64_t handler) {
  if (!g_wide113.widescreen_on || handler == 0) return kJitHookRunOriginal;
  return reinterpret_cast<EnhGatedFn113>(handler)(ctx, address);
}

void enh_hook_row_install_113(const EnhHookRow113& row) {
  const uint32_t address = kGuestLibraryBase + row.offset;
  if (!jit_code_readable(address)) {
    log_printf_113("enh: %s at %#x lies outside the library's code; not hooked\n", row.name, row.offset);
    return;
  }
  if (row.pre) {
    jit_hook_pre(address, row.pre_fn, row.value, row.name);
  } else if (row.gated) {
    jit_hook_replace(address, enh_ws_gate_113, reinterpret_cast<uint64_t>(row.gated_fn), row.name);
  } else {
    jit_hook_replace(address, row.replace_fn, row.value, row.name);
  }
}

uint32_t enh_call_whole_113(GuestContext113* ctx, uint32_t address, int argc) {
  uint32_t words[16] = {ctx->r[0], ctx->r[1], ctx->r[2], ctx->r[3]};
  const int n = argc < 0 ? 0 : (argc > 16 ? 16 : argc);
  for (int i = 4; i < n; ++i) words[i] = cui_load<uint32_t>(uint64_t{ctx->r[13]} + 4u * static_cast<uint32_t>(i - 4));
  const uint32_t result = static_cast<uint32_t>(guest_call_113(ctx, address | 1u, static_cast<uint32_t>(n), words));
  ctx->r[0] = result;
  return result;
}

void enh_push_matrix_113(GuestContext113* ctx, uint32_t graphics) {
  guest_call_113(ctx, kGamePushMatrix113, {graphics});
}
void enh_pop_matrix_113(GuestContext113* ctx, uint32_t graphics) { guest_call_113(ctx, kGamePopMatrix113, {graphics}); }

void enh_translate_113(GuestContext113* ctx, uint32_t graphics, float x, float y, float z) {
  guest_call_113(ctx, kGameTranslate113, {graphics, f2u(x), f2u(y), f2u(z)});
}

void enh_scale_113(GuestContext113* ctx, uint32_t graphics, float x, float y) {
  guest_call_113(ctx, kGameScale113, {graphics, f2u(x), f2u(y), f2u(1.0f), f2u(1.0f)});
}

void enh_fill_rect_113(GuestContext113* ctx, uint32_t graphics, int x, int y, int w, int h) {
  guest_call_113(ctx, kGameFillRect4_113,
                 {graphics, static_cast<uint32_t>(x), static_cast<uint32_t>(y), static_cast<uint32_t>(w),
                  static_cast<uint32_t>(h)});
}

void enh_fill_rect8_113(GuestContext113* ctx, uint32_t graphics, int x, int y, int w, int h, uint32_t top_left,
                        uint32_t top_right, uint32_t bottom_left, uint32_t bottom_right) {
  guest_call_113(ctx, kGameFillRect8_113,
                 {graphics, static_cast<uint32_t>(x), static_cast<uint32_t>(y), static_cast<uint32_t>(w),
                  static_cast<uint32_t>(h), top_left, top_right, bottom_left, bottom_right});
}

#if TRX_TEST_HOOKS
void enh_wide_reset_for_tests_113() { g_wide113 = WideState113{}; }
#endif

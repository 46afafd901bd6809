// The hook dispatchers of the controller UI and the enhancements. Translated
// game code reaches them through the runtime's hook slots
// (runtime/guest_hooks.h), which host_runtime_seams_install fills with these.
#pragma once

#include <cstdint>

#include "runtime/guest_hooks.h"

int enh_layout_hook(GuestContext* ctx, uint64_t site);
int enh_text_hook(GuestContext* ctx, uint64_t site);
int ctrlui_hook(GuestContext* ctx, uint64_t site);
int ctrlui_draw_hook(GuestContext* ctx, uint64_t site);
int interp_hook(GuestContext* ctx, uint64_t site);
int padui_slidepad_hook(GuestContext* ctx, uint64_t site);
int tweak_level_hook(GuestContext* ctx, uint64_t site);
int saveinfo_hook(GuestContext* ctx, uint64_t site);
int padui_menuwidget_update_hook(GuestContext* ctx, uint64_t site);
int enh_title_hook(GuestContext* ctx, uint64_t site);

// Fills the runtime's slots with the ten dispatchers above.
void enh_hook_dispatchers_install();

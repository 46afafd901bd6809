// The recursion guard around the 1.1.3 game's map chip loader
// (FieldClass::LoadChipImage): the loader always runs as a nested guest
// call, and a call of it from inside itself runs directly. While it runs,
// glCompressedTexImage2D tags its uploads as map sheets.
#pragma once

#include <cstdint>

struct GuestContext113;

// Registers the guard at the loader's entry.
void enh_install_chip_hook();

// Whether the chip loader is running (the hook's re-entry flag).
bool enh_chip_loading_113();
// The replacement at the loader's entry (enh_install_chip_hook registers it).
int enh_chip_hook_113(GuestContext113* ctx, uint32_t address, uint64_t value);

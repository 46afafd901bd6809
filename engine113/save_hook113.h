// The save checks (host/save_checks.h) around the 1.1.3 game's save loading:
// the file must read whole before the game reads it, and damaged slots of
// what it read are hidden from it.
#pragma once

#include <cstdint>

struct GuestContext113;

// Registers the save checks at loadSaveFile.
void save_install_load_hook();

// The replacement at loadSaveFile (r0 the result record {u32 data, u32
// size}, r1 the file name); save_install_load_hook registers it.
int save_load_hook_113(GuestContext113* ctx, uint32_t address, uint64_t value);

// The controller UI's glue to the 1.1.3 game: the guarded access to game
// fields, the app object and GameClass, the register and argument maps of a
// hook site, and the calls of the game functions that stand for the 1.2.0
// ones the shared pad UI and controller look call. Main thread.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine113/jit.h"

// The word that holds the app object's address; the app object's first word
// is the GameClass instance.
constexpr uint32_t kCuiAppWord113 = 0x1028c808;
// The graphics object (KelGraphics3D) in GameClass.
constexpr uint32_t kCuiGraphics113 = 0x164dc;
// The controller look's hide value.
constexpr uint32_t kCuiHidden = 0xfffff830u;  // -2000

// ---- The address guard ---------------------------------------------------------------
// An access the host may not make: a sum past 32 bits, or an address
// guest_range_ok_113 refuses. The first call in the process logs one line;
// the result is a zero-filled 64 KiB scratch block.
uint8_t* cui_unknown_offset(uint64_t address);
// Host bytes of [address, address + n) in the guest space, or null (after
// cui_unknown_offset) when the range may not be reached.
uint8_t* cui_at(uint64_t address, uint64_t n);
template <class T>
T cui_load(uint64_t address) {
  T value{};
  if (const uint8_t* p = cui_at(address, sizeof(T))) std::memcpy(&value, p, sizeof(T));
  return value;
}
template <class T>
void cui_store(uint64_t address, T value) {
  if (uint8_t* p = cui_at(address, sizeof(T))) std::memcpy(p, &value, sizeof(T));
}
#if TRX_TEST_HOOKS
// Test builds: whether the guard's line was logged, and forgetting that.
bool cui_unknown_logged_113();
void cui_unknown_reset_for_tests();
#endif

// The app object and GameClass; 0 while the game is not up.
uint32_t cui_app_object_113();
uint32_t cui_game_class_113();

// ---- The maps of a site row ------------------------------------------------------------
struct CtrlUiSiteMaps {
  int8_t reg[32];  // by 1.2.0 register: 0 the same, else location + 1
  int8_t arg[16];  // by argument slot: 0 the same, else location + 1
  uint32_t scratch[4];
};
CtrlUiSiteMaps& cui_maps();
void cui_maps_clear();
// Argument slot n through the argument map (r0..r3, then the stack words).
uint32_t cui_arg_read(GuestContext113* ctx, int n);
void cui_arg_write(GuestContext113* ctx, int n, uint32_t value);
// The same location, given a float's 32-bit pattern.
void cui_arg_write_float(GuestContext113* ctx, int n, float value);
// 1.2.0 register n through the register map.
uint32_t cui_reg_read(GuestContext113* ctx, int n);
void cui_reg_write(GuestContext113* ctx, int n, uint32_t value);

// ---- Game calls ----------------------------------------------------------------------------
// The text's width as the game measures it (1..399), else 0.
int cui_string_width(GuestContext113* ctx, uint32_t text);
// Entry `index` of the guest-function table with the low halves of the first
// min(argc, 8) arguments; r0 | r1 << 32, 0 for an unknown index.
uint64_t cui_guest_fn(GuestContext113* ctx, int index, int argc, const uint64_t* args);
uint64_t cui_guest_fn(int index, int argc, const uint64_t* args);
// Calls the function of an invoke kind with arguments taken from the context.
void cui_hook_invoke(GuestContext113* ctx, int kind);
// Runs the hooked draw function of a 1.2.0 draw-site address again.
void cui_call_orig(GuestContext113* ctx, uint64_t address120);
// PushMatrix (flag 0) or PopMatrix, and Translate.
void cui_matrix_113(GuestContext113* ctx, uint32_t graphics, int flag);
void cui_translate_113(GuestContext113* ctx, uint32_t graphics, float x, float y);
// No 1.2.0 return point has a 1.1.3 twin.
uint64_t cui_return_address_113(int n);

// The 1.1.3 call address of a guest-function index; 0 none.
uint32_t cui_guest_fn_address(int index);
// The 1.1.3 call address and argument count of an invoke kind; false none.
bool cui_invoke_kind(int kind, uint32_t* address, int* argc);

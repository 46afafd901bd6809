// Diagnostic hooks of scripted and benchmark runs on 1.1.3: a reproducible
// GameClass::Rand (TRX113_RAND_FIXED), a forced Rand(256) result from the
// "--force-back" frame on, and the tracing probes that TRX113_HOOKS
// switches on ("probe", "pos", "saveprobe", "decide", "hot").
#pragma once

#include <cstdint>

struct GuestContext113;

// Registers the diagnostic hooks the switches ask for (first of the game
// start's installers).
void script_install_trace_hooks();

// The handlers at GameClass::Rand(int) (r1 = n): the fixed generator
// (state x 1103515245 + 12345 from 1, ((state >> 16) & 0x7FFF) mod n; 0 for
// n below 2, the state kept) and the force-back (255 for the first two
// Rand(256) from the frame on).
int trace_rand_fixed_113(GuestContext113* ctx, uint32_t address, uint64_t value);
int trace_force_back_113(GuestContext113* ctx, uint32_t address, uint64_t value);
// The position probes: the player at MoveCharaControl (when it moved), and
// BattleMenuMain (once per stretch of calls).
void trace_position_113(GuestContext113* ctx, uint32_t address, uint64_t value);
void trace_battle_menu_113(GuestContext113* ctx, uint32_t address, uint64_t value);

#if TRX_TEST_HOOKS
// The generator, the force-back count and the positions back to their start
// values (tests).
void trace_hooks_reset_for_tests_113();
#endif

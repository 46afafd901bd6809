// The controller look's draw hook on a binding: the rules at the entries of
// the twelve draw functions, keyed by their 1.2.0 addresses. Main thread.
#pragma once

#include <cstdint>

#include "enhance/ctrlui_band.h"

// The game calls of the draw rules; each gives the caller's registers back.
struct CtrlUiDrawCalls {
  void (*matrix)(void* ctx, uint64_t graphics, int flag);  // 0 PushMatrix, 2 PopMatrix
  void (*translate)(void* ctx, uint64_t graphics, float x, float y);
  // Runs the hooked function at pc again with the re-entry flag set (the
  // nested entry passes), then clears it.
  void (*rerun)(void* ctx, bool& reentry, uint64_t pc);
};

// Nonzero: the function at pc was drawn or is hidden (return to the caller).
int ctrlui_draw_run(const CtrlUiBinding& b, const CtrlUiDrawCalls& k, const CtrlUiRegs& r, uint64_t pc);

// Stand-in for the enemy base shift until the widescreen state's own
// definition exists: it stops the program as not built yet. Weak, so that
// the real one takes its place; delete this file when that lands.
#include "engine113/log113.h"
#include "engine113/wide113.h"

__attribute__((weak)) int enh_enemy_shift_113(uint32_t, int) {
  guest_fatal_113("enh_enemy_shift_113 is not built yet");
}

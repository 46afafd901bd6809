/*
 * Gives the shared speed code one constant table of 1.1.3 functions; the play-time pair reaches
 * the counter through a 32-bit view.
 */
#include "engine113/tweak_binding113.h"

#include "engine113/game_start113.h"
#include "engine113/padui_scene113.h"
#include "engine113/sl113.h"
#include "enhance/tweak_clock.h"

namespace {

constexpr uint64_t kLow32 = 0xffffffffull;

// The counter's low 32 bits, as on 1.2.0.
int play_time_read(int64_t* out) {
  uint64_t counter = 0;
  if (!tweak_play_time_read_113(&counter)) return 0;
  *out = static_cast<int32_t>(static_cast<uint32_t>(counter & kLow32));
  return 1;
}

// The upper half is read back and kept: writing 5 over 0x100000009 leaves 0x100000005. An
// unreadable counter is not written.
void play_time_write(int32_t value) {
  uint64_t counter = 0;
  if (!tweak_play_time_read_113(&counter)) return;
  tweak_play_time_write_113((counter & ~kLow32) | static_cast<uint32_t>(value));
}

constexpr TweakBinding kBinding{tweak_clock_ns_113, play_time_read, play_time_write, sl_mute_set_113,
                                padui_game_scene_113};

}  // namespace

void tweak_binding_install_113() { tweak_binding_install(&kBinding); }

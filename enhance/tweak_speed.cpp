/*
 * Switches fast-forward, battle speed and running, and slows the play-time counter when the clock
 * runs above 100 percent. State is kept in g_tweak, and a new speed is stored there before
 * tweak_clock_update runs. The game is reached through tweak_binding, whose entries are checked
 * for null. tweak_play_time_mark has to run before the counter advances and tweak_play_time_fix
 * after it, because the fix measures from the mark.
 */
#include "enhance/tweak_speed.h"

#include "enhance/ctrlui_state.h"
#include "enhance/tweak_clock.h"
#include "enhance/tweak_state.h"
#include "runtime/log.h"

namespace {

constexpr int kBattleScene = 4;

int play_time_read(int64_t* out) {
  const TweakBinding& b = tweak_binding();
  return b.play_time_read != nullptr ? b.play_time_read(out) : 0;
}

}  // namespace

void tweak_fast_forward_set(int on) {
  const int32_t flag = on != 0 ? 1 : 0;
  // A repeated call with the same state ends here, so the mute call and the log line happen only
  // on a change.
  if (g_tweak.fast_forward_on == flag) return;
  g_tweak.fast_forward_on = flag;
  tweak_clock_update();
  const TweakBinding& b = tweak_binding();
  if (b.mute_set != nullptr) b.mute_set(flag);
  int64_t play_time = 0;
  const bool have = play_time_read(&play_time) != 0;
  const int32_t percent = g_tweak.clock_percent;
  log_printf("fast-forward %s (x%d, clock x%d.%02d), play time %d ms\n", flag != 0 ? "on" : "off",
             flag != 0 ? g_tweak.fast_forward_speed : 1, percent / 100, percent % 100,
             have ? static_cast<int>(play_time) : -1);
}

void tweak_fast_forward_key(int pressed) {
  // Mode 0 follows the key down and up; any other mode flips on a press and ignores the release.
  if (g_tweak.fast_forward_mode == 0)
    tweak_fast_forward_set(pressed);
  else if (pressed != 0)
    tweak_fast_forward_set(g_tweak.fast_forward_on == 0 ? 1 : 0);
}

void tweak_battle_speed_set(int percent) {
  if (percent == g_tweak.battle_speed) return;
  g_tweak.battle_speed = percent;
  tweak_clock_update();
  const int32_t clock = g_tweak.clock_percent;
  log_printf("battle speed: x%d.%02d (clock x%d.%02d)\n", percent / 100, percent % 100, clock / 100, clock % 100);
}

void tweak_battle_speed_apply() {
  const TweakBinding& b = tweak_binding();
  // With no scene reader, -1 matches no battle and the speed falls to 100.
  const int scene = b.game_scene != nullptr ? b.game_scene() : -1;
  tweak_battle_speed_set(scene == kBattleScene ? g_ctrlui.battle_speed : 100);
}

void tweak_play_time_mark() {
  int64_t counter = 0;
  g_tweak.play_time_mark = play_time_read(&counter) != 0 ? counter : 0;
}

void tweak_play_time_fix() {
  const int32_t percent = g_tweak.clock_percent;
  int64_t counter = 0;
  if (percent <= 100 || play_time_read(&counter) == 0) return;
  const int64_t advance = counter - g_tweak.play_time_mark;
  if (advance < 1 || advance > 999) return;  // a jump, not a frame's play
  // The remainder carries the lost fraction into the next call: at 200 percent, two advances of 33
  // count as 16 and then 17, not 16 twice.
  const int64_t scaled = advance * 100 + g_tweak.play_time_remainder;
  g_tweak.play_time_remainder = static_cast<int32_t>(scaled % percent);
  const TweakBinding& b = tweak_binding();
  if (b.play_time_write != nullptr) b.play_time_write(static_cast<int32_t>(g_tweak.play_time_mark + scaled / percent));
}

// Bits are held independently, so releasing one leaves running active while another is still set.
void tweak_run_hold_set(int bits, int held) {
  if (held != 0)
    g_tweak.run_held |= static_cast<uint32_t>(bits);
  else
    g_tweak.run_held &= ~static_cast<uint32_t>(bits);
}

int tweak_run_active() { return g_tweak.always_run != 0 || g_tweak.run_held != 0 ? 1 : 0; }

int tweak_run_halve_frames(int frames) {
  if (frames < 2) return frames;
  if (frames % 2 == 0) return frames / 2;
  // Odd counts round up and down in turn, so the average stays at half: with the toggle at 0, 5
  // gives 3 and the next 5 gives 2.
  g_tweak.run_alternation ^= 1;
  return frames / 2 + g_tweak.run_alternation;
}

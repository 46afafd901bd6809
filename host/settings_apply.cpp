// Hands the settings to the subsystems that act on them.
#include "enhance/ctrlui_state.h"
#include "enhance/interp.h"
#include "enhance/tweak_state.h"
#include "enhance/wide_state.h"
#include "host/settings.h"
#include "render/gpu.h"
#include "render/layout.h"
#include "render/upscale.h"
#include "runtime/input_longpress.h"
#include "runtime/input_state.h"

namespace {
// Null until settings_apply_forward_set is called, and passing null there switches the call off
// again.
void (*g_forward)() = nullptr;
}  // namespace

void settings_apply_forward_set(void (*forward)()) { g_forward = forward; }

// Copies from g_settings outwards and changes nothing in the record, so a change to a field
// reaches these setters only at the next call.
void settings_apply() {
  const Settings& s = g_settings;
  const SettingsImageOptions image = settings_image_options();
  gpu_set_image_options(s.filter, s.supersample, s.post);
  gpu_set_low_latency(s.low_latency);
  upscale_set_mode(s.upscale);
  gl_set_field_zoom(image.field_zoom);
  gl_set_scaling(image.pixel_scaling ? 1 : 0);
  input_stick_deadzone_set(settings_stick_deadzone_fraction());
  // Takes the stored widescreen choice, 0 to 3, while enh_widescreen_set below takes the aspect
  // worked out from it, such as 7/3 for choice 2, or -1 for fit.
  input_longpress_layout_set(s.widescreen, image.pixel_scaling);
  enh_turn_marker_set(s.turn_marker);
  enh_widescreen_set(settings_widescreen_aspect());
  tweak_fast_forward_speed_set(s.fast_forward_speed);
  tweak_fast_forward_mode_set(s.ff_mode);
  tweak_reward_rates_set(s.exp_rate, s.gil_rate, s.ap_rate);
  tweak_encounter_rate_set(s.encounter_rate);
  tweak_invincible_set(s.invincible);
  tweak_difficulty_set(s.difficulty);
  tweak_level_cap_set(s.level_cap);
  tweak_always_run_set(s.always_run);
  tweak_battle_speed_setting_set(s.battle_speed);
  ctrlui_window_color_set(s.window_color);
  ctrlui_settings_apply(s.controller_ui, s.button_glyphs);
  interp_enable(s.motion_smoothing);
  // Comes last so that the forwarded function runs when the setters above already hold the new
  // values.
  if (g_forward != nullptr) g_forward();
}

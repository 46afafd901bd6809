// The per-frame steps of the pad UI, the enhancements, motion smoothing and
// the rule tweaks that the game frame (guest_frame) calls on the main thread,
// in this order: tweak_battle_speed_apply once per host frame, before the
// render calls; around each render call enh_frame, tweak_play_time_mark and
// padui_update before it, interp_frame and tweak_play_time_fix after it;
// padui_draw_focus after the last render call of a host frame.
#pragma once

#include "enhance/enh_frame.h"
#include "enhance/interp.h"
#include "enhance/padui120.h"
#include "enhance/padui_overlay.h"
#include "enhance/tweak_speed.h"

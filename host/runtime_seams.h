// What the host and the enhancements provide to the runtime below them,
// installed once at start-up (and by the tests that rely on it).
#pragma once

// Installs the font rasteriser behind the game's getFontHeight and drawFont,
// the safe writes behind the guest's fopen and fclose, the speed code's
// engine binding (clock, play time, mute, scene) and the game-speed offset
// of the guest clocks, the controller UI's notices,
// modal-handler slot and picture shift for the input state, what enh_hook_game
// uses of the language pack, the rule tweaks and the save checks, and the
// ten hook dispatchers of the controller UI and the enhancements; and, for
// the host's own start-up, the save steps of datadir_init; and the fatal
// error box as guest_fatal's report.
void host_runtime_seams_install();

// What the host and the enhancements provide to the runtime below them,
// installed once at start-up (and by the tests that rely on it).
#pragma once

// Installs the font rasteriser behind the game's getFontHeight and drawFont,
// the safe writes behind the guest's fopen and fclose, the rule tweaks'
// game-speed offset of the guest clocks, and the controller UI's notices,
// modal-handler slot and picture shift for the input state.
void host_runtime_seams_install();

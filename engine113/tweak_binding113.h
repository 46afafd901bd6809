// The shared speed code's engine binding on 1.1.3: the frame-based or
// monotonic clock, the 1.1.3 GameClass's play-time counter, the OpenSL
// mixer's master mute and the game's scene.
#pragma once

// Installed by the 1.1.3 game start.
void tweak_binding_install_113();

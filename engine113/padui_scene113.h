// The 1.1.3 game's scene as the pad UI and the speed code ask for it.
#pragma once

// The scene number at GameClass + 0x166DC (3 the field, 4 battle), -1 while
// the game object does not exist.
int padui_game_scene_113();

// The game's scene as the pad UI and the scripted runs ask for it.
#pragma once

// The game's scene number (3 the field, 4 battle), -1 while the game object
// does not exist.
int padui_game_scene();

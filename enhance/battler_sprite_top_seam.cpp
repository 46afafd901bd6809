// Stand-in for the controller look's battle band code, until it exists: no
// sprite row is found, so the turn marker sits at its fixed gap above the
// battler. Delete this file when enh_battler_sprite_top lands.
#include "enhance/enh_layout.h"

int enh_battler_sprite_top(int*) { return 0; }

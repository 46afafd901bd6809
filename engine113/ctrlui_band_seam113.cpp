// Stand-in for the controller look's battle-band column test on 1.1.3 until
// it exists: no list box is a band column. Delete this file when it lands.
#include "engine113/textfit113.h"

int ctrlui_band_target_x_113(float) { return 0; }

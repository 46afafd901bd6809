// Stand-ins for the pad UI's prompt bar and the controller look's legend
// until they are built: each draws nothing. Delete this file (and
// padui_overlays.h) when they land.
#include "enhance/padui_overlays.h"

void padui_draw_prompt_bar(int, int) {}
void ctrlui_draw_legend(int, int) {}

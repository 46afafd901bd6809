// Stand-ins for the pad UI's prompt bar, the controller look's legend and
// its pad type until they are built: each does nothing. Delete this file
// (and padui_overlays.h) when they land.
#include "enhance/padui_overlays.h"

void padui_draw_prompt_bar(int, int) {}
void ctrlui_draw_legend(int, int) {}
void ctrlui_pad_type_set(int) {}

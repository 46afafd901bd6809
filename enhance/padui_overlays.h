// What the frame loop draws of the pad UI and the controller look: their
// overlays of a game frame. Stand-ins (enhance/padui_overlays_seam.cpp)
// serve until they are built. Main thread.
#pragma once

// Host overlays of a game frame, in a drawable of width x height.
void padui_draw_prompt_bar(int width, int height);
void ctrlui_draw_legend(int width, int height);

// What the frame loop draws of the pad UI and the controller look: their
// overlays of a game frame, drawn by the host's UI (host/padui_prompt_bar.cpp,
// host/ctrlui_legend.cpp) for both engines. Main thread.
#pragma once

// Host overlays of a game frame, in a drawable of width x height.
void padui_draw_prompt_bar(int width, int height);
void ctrlui_draw_legend(int width, int height);

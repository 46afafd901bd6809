// What the frame loop uses of the pad UI and the controller look: their
// overlays of a game frame and the pad type of the button glyphs. Stand-ins
// (enhance/padui_overlays_seam.cpp) serve until they are built. Main thread.
#pragma once

// Host overlays of a game frame, in a drawable of width x height.
void padui_draw_prompt_bar(int width, int height);
void ctrlui_draw_legend(int width, int height);
// The glyph family of the pad in use: 0 other, 1 PlayStation, 2 Nintendo
// (3 keyboard comes from the settings).
void ctrlui_pad_type_set(int type);

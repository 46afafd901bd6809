// The controller look's legend (a table of button glyphs with the game's own
// words, opened from the game's help screen) and the small help box shown on
// that screen, drawn over the game once per host frame. Main thread.
#pragma once

#include <cstddef>

struct Canvas;

// A game text (ids 1..595) as the overlays draw it: at most 255 bytes up to
// its terminator, ill-formed UTF-8 sequences left out. Empty for an absent
// or empty text; returns out.
const char* ctrlui_overlay_text(int id, char (&out)[256]);
// The same for a host or copied text (null: empty).
const char* ctrlui_overlay_text_copy(const char* text, char (&out)[256]);

// Where the legend's and the help box's images were shown in the last
// ctrlui_draw_legend, in window pixels (shown 0: not drawn).
struct CtrlUiShown {
  int shown, x, y;
};
struct CtrlUiLegendFrame {
  CtrlUiShown legend, help, pointer;
  int row_height;  // the legend's row height G after shrinking
};
const CtrlUiLegendFrame& ctrlui_legend_frame();
const Canvas& ctrlui_legend_canvas();
const Canvas& ctrlui_help_canvas();
const Canvas& ctrlui_help_pointer_canvas();

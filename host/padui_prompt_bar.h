// The pad UI's prompt bar, the battle target box and the title prompt's A
// glyph over the game picture, drawn once per host frame from the prompt
// source the engine installed (enhance/padui_prompt.h). Main thread.
#pragma once

struct Canvas;

// What the last padui_draw_prompt_bar showed (tests): each image's place in
// window pixels (shown 0: not drawn), and the bar's sizes.
struct PadUiShownImage {
  int shown, x, y;
};
struct PadUiPromptFrame {
  PadUiShownImage bar, target_box, title;
  int bar_height, glyph, gap;
  float text_size;
};
const PadUiPromptFrame& padui_prompt_frame();
const Canvas& padui_prompt_bar_canvas();
const Canvas& padui_target_box_canvas();
// The "promptbar:" line is written again at the next frame (tests).
void padui_prompt_bar_reset_for_tests();

// The on-screen text entry as the program entry and the frame loop use it.
// A stand-in (host/edittext_seam.cpp) serves until the text entry is built:
// it answers the game at once with its own text. Main thread only.
#pragma once

// Opens the entry with the game's text and length; when it closes it calls
// java_text_box_result with the text (null: cancelled).
void edittext_open(const char* default_text, int max_length);
bool edittext_is_open();
// Text from the system's text input.
void edittext_type(const char* utf8);
// 1 Backspace, 2 OK (Enter), 3 cancel (Escape).
void edittext_key(int kind);
// A click at a point of the entry's keyboard, in drawable pixels.
void edittext_pad(float x, float y);
void edittext_draw(int width, int height, int frame);

#if TRX_TEST_HOOKS
// What the stand-in was asked; with hold_open set it stays open until
// edittext_key(2) or (3) instead of answering at once.
struct EdittextSeamState {
  bool hold_open;
  bool open;
  int opens, keys, backspaces, pads, draws;
  int last_key;
  float last_pad_x, last_pad_y;
};
EdittextSeamState& edittext_seam_state();
void edittext_seam_reset();
#endif

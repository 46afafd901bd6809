// Stand-in for the on-screen text entry until it is built: the game's text
// box is answered at once with its own text. Delete this file (and
// edittext_seam.h) when the text entry lands.
#include "host/edittext_seam.h"

#include "runtime/jni.h"

namespace {
#if TRX_TEST_HOOKS
EdittextSeamState g_entry{};
#endif
}  // namespace

#if TRX_TEST_HOOKS
EdittextSeamState& edittext_seam_state() { return g_entry; }
void edittext_seam_reset() { g_entry = EdittextSeamState{}; }

void edittext_open(const char* default_text, int) {
  ++g_entry.opens;
  if (g_entry.hold_open) {
    g_entry.open = true;
    return;
  }
  java_text_box_result(default_text);
}
bool edittext_is_open() { return g_entry.open; }
void edittext_type(const char*) {}
void edittext_key(int kind) {
  ++g_entry.keys;
  g_entry.last_key = kind;
  if (kind == 1) ++g_entry.backspaces;
  if (g_entry.open && (kind == 2 || kind == 3)) {
    g_entry.open = false;
    java_text_box_result(kind == 2 ? java_text_box_default() : nullptr);
  }
}
void edittext_pad(float x, float y) {
  ++g_entry.pads;
  g_entry.last_pad_x = x;
  g_entry.last_pad_y = y;
}
void edittext_draw(int, int, int) { ++g_entry.draws; }
#else
void edittext_open(const char* default_text, int) { java_text_box_result(default_text); }
bool edittext_is_open() { return false; }
void edittext_type(const char*) {}
void edittext_key(int) {}
void edittext_pad(float, float) {}
void edittext_draw(int, int, int) {}
#endif

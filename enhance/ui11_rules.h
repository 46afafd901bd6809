// The rules of the controller look's title menu, list rows per page and
// scroll arrows that both game versions share: each engine hands in its
// menu and GameClass offsets, its guarded memory, its registers (CtrlUiRegs)
// and its game calls, and keeps its own Ui11State. Main thread.
#pragma once

#include <cstdint>

#include "enhance/ctrlui_band.h"
#include "enhance/padui_layout.h"

struct Ui11State {
  // The title: the item count laid out (0: the game's own layout), its top,
  // the cursor fields saved while the title draws (and their object), the
  // look state last seen.
  int32_t title_count = 0, title_top = 0;
  bool title_saved = false;
  uint64_t title_object = 0;
  uint32_t title_cursor[2] = {};
  int32_t title_look = -1;
  // The rows-per-page word while it is replaced, the menu replacing it and
  // the value written last (wrote: one was written).
  bool word_replaced = false;
  int32_t word_saved = 0;
  uint64_t word_menu = 0;
  bool word_wrote = false;
  int32_t word_written = 0;
  // The menu whose ResetWidget entry was seen, and the rows it had then.
  uint64_t reset_menu = 0;
  int32_t reset_rows = 0;
  // The rebuilt list: its menu (0: none), rows and pitch; the look state it
  // was built for (-1: no list rebuilt).
  uint64_t list_menu = 0;
  int32_t list_rows = 0, list_pitch = 0;
  int32_t rebuild_state = -1;
  // The row counter of the help and shop loops.
  int32_t counter = 0;
  int32_t mode_logged = -1;
  int32_t arrow_logs = 0;
  int32_t env_rows = -2;  // -2 until TRX_UI11_G is read, -1 when unset
  int32_t log = -1;       // TRX_UI11_LOG, -1 until read
};

// Game calls by index (as ui11_call has them).
enum Ui11Call : int { kUi11DrawWindow = 5, kUi11ResetWidget = 6, kUi11SelectMode = 7, kUi11LayoutCursor = 9 };

struct Ui11Offsets {
  // The menu (list control): mode, the 32 widget entries of 24 bytes, scroll
  // (pixels), total rows, list kind, first-row y, pitch, view height and
  // columns.
  uint32_t mode, widgets, scroll, rows, kind, top, pitch, view, columns;
  // GameClass: the menu, the graphics object, the title's item count.
  uint32_t menu, graphics, title_count;
  // The title list word and the cursor pair (in GameClass, or with
  // title_on_x0 in the object x0 holds at the title draw's entry; f32 with
  // cursor_float), the x0 object's byte set to 255, x22's word set to -1.
  uint32_t title_list, title_cursor;
  bool title_on_x0, cursor_float;
  uint32_t title_byte, title_x22;
  // The seal list's count at its loop end: columns x rows / seal_divisor.
  int32_t seal_divisor;
  // The rows-per-page word is saved only when it does not hold the value
  // written last (an end site the game may leave through unseen), instead
  // of only while it is not replaced.
  bool save_unless_written;
};

struct Ui11Binding {
  const Ui11Offsets* o;
  PadUiMem mem;
  Ui11State* state;
  uint64_t (*game)();
  uint64_t (*rows_word)();  // guest address of the rows-per-page word
  int (*scene)();
  // The rows of a list page for the menu (the engine's ui11 page rows).
  int (*page_rows)(uint64_t menu);
  // Game call `index` with its registers given back; returns r0 / x0.
  uint64_t (*call)(void* ctx, int index, int argc, const uint64_t* args);
};

// TRX_UI11_LOG set (read once into the state).
bool ui11_log_on(Ui11State& s);
// A site of the controller-look hook by its 1.2.0 PC: true when handled
// (also where its condition did not hold), false for other sites and at
// DrawHelpColumn + 0x1f4, which the controller-look hook handles as well.
bool ui11_run(const Ui11Binding& b, const CtrlUiRegs& r, uint64_t pc);

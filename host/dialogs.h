// Message boxes that fit the display, and the signals that end the program
// while a dialog is open.
#pragma once

#include <SDL.h>
#include <sys/types.h>

#include <string>

// `text` with its lines broken at blanks so that none is longer than
// `columns` characters; a longer word is cut. Line ends, and the blanks at
// the start of a line (an indent), stay.
std::string dialog_wrap_text(const char* text, int columns);

// The longest line, in characters, that a message box fits on the usable
// area of the display it opens on (the parent's, else the first): the area's
// width less a margin, at a character width above the box font's average,
// at most kDialogMaxColumns.
constexpr int kDialogMaxColumns = 100;
int dialog_box_columns(SDL_Window* parent);
// The same for a usable area `width` pixels wide.
int dialog_box_columns_for_width(int width);

// SDL_ShowMessageBox with the text wrapped to dialog_box_columns, inside a
// DialogSignalScope; on X11 without its parent window (SDL places a box over
// one off the screen), centred on the first display. SDL's result.
int dialog_show_message_box(const SDL_MessageBoxData* box, int* button);
// The same for SDL_ShowSimpleMessageBox.
int dialog_show_simple_message_box(Uint32 flags, const char* title, const char* text, SDL_Window* parent);

// While one lives, SIGINT and SIGTERM end the program at once with exit
// code 1 and a line on standard error, as they end it in play (where they
// become SDL's quit event); a modal dialog would keep that event waiting.
// A message box SDL shows in a child process of its own ends with the
// program, and so does the child named by dialog_signal_child. Nests; one
// thread at a time (the main thread, or the one that shows a fatal error).
class DialogSignalScope {
 public:
  DialogSignalScope();
  ~DialogSignalScope();
  DialogSignalScope(const DialogSignalScope&) = delete;
  DialogSignalScope& operator=(const DialogSignalScope&) = delete;
};
// The dialog program (zenity) that a signal under a scope ends with the
// program; 0 for none.
void dialog_signal_child(pid_t pid);

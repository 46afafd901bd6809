// The end of a run whose display went away: the X server gone (or the
// connection closed on it), an X I/O error, or SDL no longer having the
// window. Such a run can neither go on nor shut down through the display
// (the present may spin on the dead connection), so the line
// kDisplayLostLine goes to standard error and the process exits with 1.
#pragma once

#include <SDL.h>

#include <cstdint>

constexpr const char* kDisplayLostLine = "display lost: the window or the X server went away\n";

// Watches the X connection of the window, nothing on other video drivers:
// a thread notices the server's end even while the main thread is stuck in
// the present, and X I/O errors take the same exit in place of Xlib's.
// libX11 is reached through the copy SDL has loaded.
void display_watch_start(SDL_Window* window);
// Stops the watching thread (before SDL_Quit closes the connection).
void display_watch_stop();
// Ends the run when SDL no longer has the window (no window: nothing).
void display_check_window(SDL_Window* window, uint32_t window_id);
// Prints the line and exits the process with 1; once, whichever thread
// comes first.
[[noreturn]] void display_lost_exit();

// The text entry and the system's text input (SDL's text-input events).
#include <SDL.h>

#include "host/edittext.h"

void edittext_start(const char* text, int limit) {
  edittext_open(text, limit);
  SDL_StartTextInput();
}

void edittext_text_input_sync() {
  if (!edittext_is_open() && SDL_IsTextInputActive() == SDL_TRUE) SDL_StopTextInput();
}

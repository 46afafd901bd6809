// Message-box helpers shared by the dialogs of the data folder and import.
#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "host/datadir.h"
#include "runtime/log.h"

void dialog_pump_events() {
  SDL_PumpEvents();
  SDL_FlushEvents(SDL_KEYDOWN, SDL_KEYMAPCHANGED);
  SDL_FlushEvents(SDL_TEXTEDITING_EXT, SDL_TEXTEDITING_EXT);
  SDL_FlushEvents(SDL_MOUSEMOTION, SDL_MOUSEWHEEL);
  SDL_FlushEvents(SDL_FINGERDOWN, SDL_MULTIGESTURE);
  SDL_Event events[64];
  int n = SDL_PeepEvents(events, 64, SDL_GETEVENT, SDL_JOYAXISMOTION, SDL_CONTROLLERSENSORUPDATE);
  for (int i = 0; i < n; ++i) {
    Uint32 t = events[i].type;
    if (t == SDL_JOYDEVICEADDED || t == SDL_JOYDEVICEREMOVED || t == SDL_CONTROLLERDEVICEADDED ||
        t == SDL_CONTROLLERDEVICEREMOVED)
      SDL_PushEvent(&events[i]);
  }
}

int datadir_missing_dialog(const char* path) {
  if (dialog_disabled()) {
    // The folder itself is named by the log line before this one.
    log_printf("dialog (TRX_NO_DIALOGS): data folder missing -> use the default\n");
    return 0;
  }
  std::string text = std::string("The data folder\n") + path +
                     "\nis not available (an SD card or drive removed?). Nothing was deleted.\n\n"
                     "Use the default folder for this run (its own saves and game files), or quit and make the "
                     "folder available again.";
  const SDL_MessageBoxButtonData buttons[2] = {
      {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 1, "Quit"},
      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 0, "Use the default folder for this run"},
  };
  SDL_MessageBoxData box{};
  box.flags = SDL_MESSAGEBOX_WARNING;
  box.title = "TesseraRealms: data folder not found";
  box.message = text.c_str();
  box.numbuttons = 2;
  box.buttons = buttons;
  int chosen = 0;
  if (SDL_ShowMessageBox(&box, &chosen) != 0) return 0;
  dialog_pump_events();
  return chosen == 1 ? 1 : 0;
}

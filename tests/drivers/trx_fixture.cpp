// The program with the stand-in game installed (support/standin_game.h):
// host_main runs exactly as in trx, on the stand-in library given as the
// developer run's game library. With TRX_FIXTURE_CLICK=x,y set, the stand-in
// pushes SDL events as a player would: a left click at window position
// (x, y) during its 5th to 7th renders, and F12 at its 20th. With
// TRX_FIXTURE_TONE set, the stand-in plays its tone through OpenSL ES.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>

#include "runtime/entry/host_main.h"
#include "support/standin_game.h"

namespace {

int g_click_x = 0, g_click_y = 0;

void push_button(Uint32 type, Uint32 window) {
  SDL_Event e{};
  e.type = type;
  e.button.windowID = window;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = 1;
  e.button.x = g_click_x;
  e.button.y = g_click_y;
  SDL_PushEvent(&e);
}

void push_key(Uint32 type, SDL_Scancode scancode, Uint32 window) {
  SDL_Event e{};
  e.type = type;
  e.key.windowID = window;
  e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = scancode;
  e.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
  SDL_PushEvent(&e);
}

void on_render(int n) {
  SDL_Window* window = SDL_GetKeyboardFocus();
  const Uint32 id = window != nullptr ? SDL_GetWindowID(window) : 0;
  if (n == 5) push_button(SDL_MOUSEBUTTONDOWN, id);
  if (n == 7) push_button(SDL_MOUSEBUTTONUP, id);
  if (n == 20) {
    push_key(SDL_KEYDOWN, SDL_SCANCODE_F12, id);
    push_key(SDL_KEYUP, SDL_SCANCODE_F12, id);
  }
}

}  // namespace

int main(int argc, char** argv) {
  StandinGame game;
  game.tone = std::getenv("TRX_FIXTURE_TONE") != nullptr;
  const char* click = std::getenv("TRX_FIXTURE_CLICK");
  if (click != nullptr && std::sscanf(click, "%d,%d", &g_click_x, &g_click_y) == 2) game.on_render = on_render;
  return host_main(argc, argv);
}

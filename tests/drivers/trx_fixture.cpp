// The program with the stand-in game installed (support/standin_game.h):
// host_main runs exactly as in trx, on the stand-in library given as the
// developer run's game library. With TRX_FIXTURE_CLICK=x,y set, the stand-in
// pushes SDL events as a player would: a left click at window position
// (x, y) during its 5th to 7th renders, and F12 at its 20th. With
// TRX_FIXTURE_TONE set, the stand-in plays its tone through OpenSL ES. With
// TRX_FIXTURE_FATAL set, its 3rd render calls through the dispatcher, as the
// game's code would: "pending" a function that is not built yet (a pending
// entry of the stand-in's own), "nothing" an address that is no function.
// With TRX_FIXTURE_ZONE_MENU set, the stand-in keeps the game object behind
// the image word at 0x465268 with the field menu open in its config mode (8)
// and two touch zones, 101 at game (40, 100) and 102 at (240, 100), each
// 80 x 40, and polls the keys at the start of every render as the game does
// (the pad UI's frame flip). Its text table (the pointer at game + 0x4de00)
// holds "Confirm" as text 441 and "Back" as 440, the words of the A and B
// prompts; the first render logs the width the host's canvas measures for
// each at 14.56 pixels, the text size of a 720-high window's prompt bar.
// TRX_FIXTURE_ZONE_MENU=help opens the help screen's page list (menu mode
// 11) in its place; TRX_FIXTURE_ZONE_MENU=drawn also draws the two zones in
// the game picture (StandinGame::picture_rects).
// With TRX_FIXTURE_WIDE set, it also draws its quad past the picture's left
// edge (StandinGame::wide_quad).
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/canvas.h"
#include "runtime/entry/host_main.h"
#include "runtime/guest.h"
#include "runtime/image.h"
#include "runtime/log.h"
#include "runtime/padui_frame.h"
#include "support/standin_game.h"

namespace {

constexpr uint64_t kPendingOffset = 0x419f00;
void fixture_pending(GuestContext* ctx, uint64_t guest_target);
GUEST_PENDING(fixture_pending, kPendingOffset, "Fixture::NotBuiltYet()");

const char* g_fatal = nullptr;

void call_into_nothing_or_pending(int n) {
  if (n != 3) return;
  const uint64_t offset = std::strcmp(g_fatal, "pending") == 0 ? kPendingOffset : kPendingOffset + 4;
  const uint64_t args[1] = {0};
  guest_call(guest_current_context(), guest_image_base() + offset, 1, args);
}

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

// The application object and its GameClass, in host memory (guest
// addresses are host addresses).
alignas(16) uint8_t g_app[64];
alignas(16) uint8_t g_game[0x80000];
// The menu's zones {id, x, y, w, h}.
constexpr int32_t kZones[2][5] = {{101, 40, 100, 80, 40}, {102, 240, 100, 80, 40}};
// The game's text table: a pointer per text id 0..595.
uint64_t g_texts[596];
const struct {
  int id;
  const char* text;
} kTexts[] = {{441, "Confirm"}, {440, "Back"}};

template <typename T>
void put(uint8_t* at, T v) {
  std::memcpy(at, &v, sizeof v);
}

void keep_zone_menu(int n) {
  if (n == 1) {
    put<uint64_t>(g_app, reinterpret_cast<uint64_t>(g_game));
    put<uint64_t>(guest_image.base + 0x465268, reinterpret_cast<uint64_t>(g_app));
    put<int32_t>(g_game + 0x175f8, 3);
    g_game[0x34460] = 1;
    // "help": the help screen's page list (mode 11, help state 0, page 0).
    const char* menu = std::getenv("TRX_FIXTURE_ZONE_MENU");
    put<int32_t>(g_game + 0x34470, std::strcmp(menu, "help") == 0 ? 11 : 8);
    for (int i = 0; i < 2; ++i) std::memcpy(g_game + 0x34d04 + 24 * i, kZones[i], sizeof kZones[i]);
    put<uint64_t>(g_game + 0x4de00, reinterpret_cast<uint64_t>(g_texts));
    for (const auto& t : kTexts) {
      g_texts[t.id] = reinterpret_cast<uint64_t>(t.text);
      log_printf("fixture: text %d \"%s\" %d wide\n", t.id, t.text, canvas_text_width(14.56f, t.text));
    }
  }
  padui_frame_flip();
}

}  // namespace

int main(int argc, char** argv) {
  StandinGame game({{kPendingOffset, fixture_pending}});
  game.tone = std::getenv("TRX_FIXTURE_TONE") != nullptr;
  game.wide_quad = std::getenv("TRX_FIXTURE_WIDE") != nullptr;
  const char* click = std::getenv("TRX_FIXTURE_CLICK");
  if (click != nullptr && std::sscanf(click, "%d,%d", &g_click_x, &g_click_y) == 2) game.on_render = on_render;
  g_fatal = std::getenv("TRX_FIXTURE_FATAL");
  if (g_fatal != nullptr) game.on_render = call_into_nothing_or_pending;
  if (const char* menu = std::getenv("TRX_FIXTURE_ZONE_MENU")) {
    game.on_render = keep_zone_menu;
    if (std::strcmp(menu, "drawn") == 0)
      for (const auto& z : kZones) game.picture_rects.push_back({float(z[1]), float(z[2]), float(z[3]), float(z[4])});
  }
  return host_main(argc, argv);
}

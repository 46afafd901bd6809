// App, the thin shell between the main scene and the game object: it owns
// the game object and the game's font, keeps the screen ratios that layout
// code reads, carries the key words for the next logic step and wraps every
// update and draw in the per-frame memory list. One App exists, reached
// through the game's global g_App (the image word at kGameClassPointer; the
// game's code finds that word through its address at 0x45ca58).
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/core/top/game_class.h"
#include "runtime/game_object.h"
#include "runtime/guest.h"
#include "runtime/image.h"

struct App {
  uint64_t game;                    // GameClass*; null until initApp succeeds
  uint64_t font;                    // KelFont*; null until initFont
  int32_t font_width, font_height;  // destination size when the font was built
  uint64_t graphics;                // KelGraphics3D* of the current run or draw
  uint8_t reserved0[4];
  uint32_t key_state;          // held keys for the next logic step
  uint32_t key_trigger;        // pressed keys; 0x400000 is the back key
  uint32_t key_state_extra;    // OR-ed into the pair above by every key update,
  uint32_t key_trigger_extra;  // then cleared
  uint8_t debug_print;
  uint8_t pad0[3];
  uint64_t use_memory_size;
  uint64_t free_memory_size;
  float screen_ratio[2];  // viewport width / 640, height / 384
  uint8_t scaled_up;      // either ratio above 1
  uint8_t pad1[3];
  float screen_scale;  // the smaller ratio
  float screen_ratio_adjust[2];
  char error_text[128];  // the two message buffers, each with the stream it was meant for
  uint64_t error_stream;
  char message_text[128];
  uint64_t message_stream;
};
static_assert(offsetof(App, game) == 0);
static_assert(offsetof(App, font) == 8);
static_assert(offsetof(App, font_width) == 16);
static_assert(offsetof(App, graphics) == 24);
static_assert(offsetof(App, key_state) == 36);
static_assert(offsetof(App, key_trigger) == 40);
static_assert(offsetof(App, key_state_extra) == 0x2c);
static_assert(offsetof(App, key_trigger_extra) == 0x30);
static_assert(offsetof(App, debug_print) == 52);
static_assert(offsetof(App, use_memory_size) == 56);
static_assert(offsetof(App, free_memory_size) == 64);
static_assert(offsetof(App, screen_ratio) == 72);
static_assert(offsetof(App, scaled_up) == 80);
static_assert(offsetof(App, screen_scale) == 84);
static_assert(offsetof(App, screen_ratio_adjust) == 88);
static_assert(offsetof(App, error_text) == 96);
static_assert(offsetof(App, error_stream) == 224);
static_assert(offsetof(App, message_text) == 232);
static_assert(offsetof(App, message_stream) == 360);
static_assert(sizeof(App) == 368);

// g_App: the App's guest address, 0 before MainScene::Initialize made it.
inline uint64_t app_address() { return guest_read<uint64_t>(guest_image_addr(kGameClassPointer)); }
inline App* app_object() { return guest_ptr<App>(app_address()); }
// The game object of g_App, as the game's code reaches it (g_App->game).
inline uint64_t game_address() { return app_object()->game; }
inline GameClass* game_object() { return guest_ptr<GameClass>(game_address()); }

// Interim stand-ins of the game object and application records (replaced by
// their owners' definitions).
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/engine/resource/file_manager.h"
#include "runtime/image.h"

// Lays out the application and the game object as plain records that point at each other by 64-bit
// guest address instead of C++ pointer, and finds the application through a pointer slot in the
// guest image. The init and release functions here only stop with a fatal error.
constexpr int32_t kAppTextSize = 128;
constexpr int32_t kGameTextBufferSize = 512;

struct App {
  uint64_t game;
  uint64_t font;
  int32_t fontWidth, fontHeight;
  uint64_t graphics;
  uint32_t keyState;
  uint8_t body[0x6c];
  char errorText[kAppTextSize];
  uint64_t errorStream;
  char messageText[kAppTextSize];
  uint64_t messageStream;
};

struct GameClass {
  uint64_t app;
  int32_t gameVariant;
  int32_t language;
  uint32_t color;
  uint32_t pad0;
  uint64_t graphics;
  KelFileManager fileManager;
  char textBuffer[kGameTextBufferSize];
};

constexpr uint64_t kAppPointerOffset = 0x465268;
// Reads the slot anew on each call, so a rewritten pointer counts at once.
inline uint64_t app_address() { return guest_read<uint64_t>(guest_image_addr(kAppPointerOffset)); }

enum class TopRole : int { kNumberTextFormat };
uint64_t top_role(TopRole role);

inline void GameClass_init(GuestContext*, uint64_t = 0) { guest_fatal("GameClass::init not built yet"); }
inline void GameClass_release(GuestContext*, uint64_t = 0) { guest_fatal("GameClass::release not built yet"); }

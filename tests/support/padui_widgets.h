// A widget of the game's widget kit as the pad UI reads it, written at a
// guest address (host memory): its virtual table, id, the enabled, visible
// and active bytes, and its rectangle. Shared by the pad UI's tests and
// benchmark.
#pragma once

#include <cstdint>
#include <cstring>

template <typename T>
inline void padui_put(uint64_t at, T v) {
  std::memcpy(reinterpret_cast<void*>(at), &v, sizeof v);
}

inline void padui_widget_write(uint64_t at, uint64_t vtable, float x, float y, float w, float h, int32_t id) {
  padui_put<uint64_t>(at, vtable);
  padui_put<int32_t>(at + 0x08, id);
  padui_put<uint8_t>(at + 0x0c, 1);
  padui_put<uint8_t>(at + 0x0d, 1);
  padui_put<uint8_t>(at + 0x14, 1);
  padui_put<float>(at + 0x28, x);
  padui_put<float>(at + 0x2c, y);
  padui_put<float>(at + 0x30, w);
  padui_put<float>(at + 0x34, h);
}

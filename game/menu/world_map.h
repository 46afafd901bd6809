// The world-map screen's place record (menu mode 16): one per listed event
// of the current map, in the array at MenuClass::world_map_places.
#pragma once

#include <cstddef>
#include <cstdint>

struct WorldMapPlace {
  uint8_t in_use;  // 1 = record filled
  uint8_t pad0[3];
  int32_t kind;    // place kind, byte 47 of the event header (2 and 3 are listed)
  int32_t name;    // story message number
  int32_t cell_x;  // the event's cell
  int32_t cell_y;
  int32_t width;  // cells; 1 unless the event is a fixed one
  int32_t height;
  int32_t order;  // list order, unsigned 16 bits
};
static_assert(offsetof(WorldMapPlace, kind) == 4);
static_assert(offsetof(WorldMapPlace, name) == 8);
static_assert(offsetof(WorldMapPlace, cell_x) == 12);
static_assert(offsetof(WorldMapPlace, cell_y) == 16);
static_assert(offsetof(WorldMapPlace, width) == 20);
static_assert(offsetof(WorldMapPlace, height) == 24);
static_assert(offsetof(WorldMapPlace, order) == 28);
static_assert(sizeof(WorldMapPlace) == 32);

namespace world_map {

// The map area's side and the image's border, in screen units and image pixels.
constexpr float kArea = 384.0f;
constexpr int32_t kBorder = 18;
constexpr float kZoomMin = 1.0f, kZoomMax = 3.5f;

// The screen point of cell (cx, cy) for an image of w x h pixels holding a
// map of cells_w x cells_h cells, at position (px, py) and zoom (zx, zy).
struct Geometry {
  float image_w, image_h;
  float cell_w, cell_h;  // image pixels per cell
  float scale_x, scale_y;
  float pos_x, pos_y;
};
// False when the image or the map gives no usable cell size (a side of 36
// pixels or less, a map without cells).
bool geometry(int32_t w, int32_t h, int32_t cells_w, int32_t cells_h, float zx, float zy, float px, float py,
              Geometry* out);
float screen_x(const Geometry& g, int32_t cx);
float screen_y(const Geometry& g, int32_t cy);

}  // namespace world_map

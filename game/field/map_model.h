// The loaded map's model as the field's queries see it: the layer records,
// the chip attribute rows by chip id and the chip animation frame.
#pragma once

#include <cstdint>

#include "game/field/field_class.h"
#include "game/field/map_records.h"
#include "runtime/arith.h"
#include "runtime/guest.h"

namespace field_map {

inline FieldClass* field_at(uint64_t self) { return guest_ptr<FieldClass>(self); }

// The layer record, null for an invalid layer.
inline FieldMapLayer* layer_of(const FieldClass* f, int32_t layer) {
  if (layer < 0 || layer >= f->layer_count || f->layers == 0) return nullptr;
  return guest_ptr<FieldMapLayer>(f->layers) + layer;
}

// The cell a step of (dx, dy) from (x, y) reaches: wrapped on an existing
// layer that loops.
struct MapCell {
  int32_t x, y;
};
inline MapCell step_cell(const FieldClass* f, int32_t layer, int32_t x, int32_t y, int32_t dx, int32_t dy) {
  MapCell t{arm::add(x, dx), arm::add(y, dy)};
  const FieldMapLayer* l = layer_of(f, layer);
  if (l != nullptr && l->loop_x != 0) t.x = arm::rem(arm::add(arm::add(f->map_width, x), dx), f->map_width);
  if (l != nullptr && l->loop_y != 0) t.y = arm::rem(arm::add(arm::add(f->map_height, y), dy), f->map_height);
  return t;
}

// The chip id of a cell, 0 outside the map, on an invalid layer or a layer
// without cells.
inline int32_t chip_of_cell(const FieldClass* f, int32_t layer, int32_t x, int32_t y) {
  const FieldMapLayer* l = layer_of(f, layer);
  if (l == nullptr || x < 0 || y < 0 || x >= f->map_width || y >= f->map_height || l->has_cells == 0 || l->cells == 0)
    return 0;
  const int64_t at = int64_t{y} * f->map_width + x;
  return guest_read<uint16_t>(l->cells + 2 * static_cast<uint64_t>(at));
}

// The attribute row of chip id c; null when its slot has no table (no chip
// image in the slot, or a slot byte above 1).
inline int32_t* row_of_chip(const FieldClass* f, int32_t chip) {
  const int32_t slot = chip >> 8;
  if (slot < 0 || slot >= 2 || f->chip_table == 0) return nullptr;
  const uint64_t table = guest_read<uint64_t>(f->chip_table + 8 * static_cast<uint64_t>(slot));
  if (table == 0) return nullptr;
  return guest_ptr<int32_t>(guest_read<uint64_t>(table + 8 * static_cast<uint64_t>(chip & 0xFF)));
}

// The system record's chip animation speed of a speed index (0 outside the
// record).
int32_t chip_speed(const FieldClass* f, int32_t index);

// The frame chip of an attribute row at the field's Main-mode step count.
int32_t frame_chip(const FieldClass* f, const int32_t* row);

}  // namespace field_map

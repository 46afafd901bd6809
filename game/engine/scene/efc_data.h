// KelEfcData, the binding of one effect data blob (little-endian): layers of
// key-framed tracks evaluated at a time into one KeyFrameParam per layer;
// the per-layer reference slots and the event record the evaluation fills.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/math/math_types.h"

// An anchor key's value: which point each axis is placed at, and where the
// point sits in its size (0 left or top edge, 1 centre, 2 right or bottom).
struct AnchorData {
  int8_t x_anchor, x_align, y_anchor, y_align;
};
static_assert(sizeof(AnchorData) == 4);

struct KelEfcData {
  bool owns_data;  // loaded by SetDataForFile: freed with the binding
  uint8_t pad0[7];
  uint64_t data;  // the blob; 0 = empty
  uint32_t effect_length;
  uint32_t layer_count;
  uint64_t layer_table, track_table, key_table, loop_table;
  // Header words 13 to 19, in their order.
  uint64_t anchor_table, position_table, orbit_table, rotation_table, scale_table, color_table, blend_table;
  uint64_t event_color_table;   // header word 20
  uint64_t event_number_table;  // header word 22
  int32_t env_preset_count;     // the count at header word 23
  uint32_t pad1;
  uint64_t env_presets;  // word 23 + 4; 0 when the count is below 1
  // Copied from the control by every SetViewParam.
  uint64_t base_obj, target_obj;  // KelObjCtrl*
  vector3 base_pos, target_pos;
  int32_t screen_width, screen_height;
};
static_assert(offsetof(KelEfcData, data) == 8);
static_assert(offsetof(KelEfcData, effect_length) == 16);
static_assert(offsetof(KelEfcData, layer_table) == 24);
static_assert(offsetof(KelEfcData, anchor_table) == 56);
static_assert(offsetof(KelEfcData, blend_table) == 104);
static_assert(offsetof(KelEfcData, env_preset_count) == 128);
static_assert(offsetof(KelEfcData, base_obj) == 144);
static_assert(offsetof(KelEfcData, screen_width) == 184);
static_assert(sizeof(KelEfcData) == 192);

// One layer's evaluated parameters.
struct KeyFrameParam {
  uint8_t content[64];  // the layer's content record (kind 0)
  AnchorData anchor;    // kind 1
  vector3 position;     // kind 2
  float orbit_angle;    // kind 3, degrees
  vector2 orbit_radius;
  float rotation;      // kind 4, degrees
  vector3 scale;       // kind 5
  color4f color;       // kind 6
  int32_t blend_mode;  // kind 7
  uint8_t unused[16];
  float content_time;       // the track time the content was last evaluated at
  float content_key_time;   // the time of the content key in force
  vector3 anchor_position;  // the anchor's point, screen-centred
  vector3 world_position;   // position plus the orbit offset
  bool anchor_set;
  uint8_t pad[3];
};
static_assert(offsetof(KeyFrameParam, anchor) == 64);
static_assert(offsetof(KeyFrameParam, position) == 68);
static_assert(offsetof(KeyFrameParam, orbit_radius) == 84);
static_assert(offsetof(KeyFrameParam, color) == 108);
static_assert(offsetof(KeyFrameParam, blend_mode) == 124);
static_assert(offsetof(KeyFrameParam, content_time) == 144);
static_assert(offsetof(KeyFrameParam, anchor_position) == 152);
static_assert(offsetof(KeyFrameParam, world_position) == 164);
static_assert(offsetof(KeyFrameParam, anchor_set) == 176);
static_assert(sizeof(KeyFrameParam) == 180);

// One reference slot per layer.
struct EfcRefObj {
  uint64_t image;   // KelTexture*: content type 1
  uint64_t anime;   // KelAnmCtrl*: types 2 and 3
  uint64_t effect;  // KelEfcCtrl*: type 4
  uint64_t object;  // KelObjCtrl*: the scene object the layer drives
};
static_assert(sizeof(EfcRefObj) == 32);

// What the effects raise for the scene that owns the record.
struct KelEfcEventCtrl {
  uint8_t flag_a;
  uint8_t pad0[3];
  int32_t word;
  uint8_t flag_b;
  uint8_t pad1[3];
  color4f color;
  bool tint_set;
  uint8_t pad2[3];
  color4f tint;
  bool event_set;
  uint8_t pad3[3];
  int32_t event_number;
};
static_assert(offsetof(KelEfcEventCtrl, color) == 12);
static_assert(offsetof(KelEfcEventCtrl, tint_set) == 28);
static_assert(offsetof(KelEfcEventCtrl, tint) == 32);
static_assert(offsetof(KelEfcEventCtrl, event_set) == 48);
static_assert(offsetof(KelEfcEventCtrl, event_number) == 52);
static_assert(sizeof(KelEfcEventCtrl) == 56);

// The blob's records.
namespace efc_blob {
constexpr uint64_t kHeaderWords = 24, kHeaderSize = 4 * kHeaderWords, kInfoSize = 8, kLayerSize = 16, kTrackSize = 10,
                   kKeySize = 6, kLoopSize = 6, kEventColorSize = 8, kEventNumberSize = 2, kPresetSize = 36;
// Header words.
enum : int {
  kInfo = 0,
  kLayers = 1,
  kTracks = 2,
  kKeys = 3,
  kLoops = 4,
  kFirstParameterTable = 13,  // anchor; the other parameters follow up to word 19
  kLastParameterTable = 19,
  kEventColors = 20,
  kEventNumbers = 22,
  kPresets = 23,
};
// Layer kinds.
enum : uint16_t { kKeyFrameLayer = 0, kEventLayer = 1 };
// Content types.
enum : int16_t { kImage = 1, kAnime = 2, kObject = 3, kEffect = 4, kRect = 5, kNone = 6, kCircle = 7 };
// Parameter kinds with a fixed meaning; 2 to 7 follow the provider's pairing.
enum : int { kContentKind = 0, kAnchorKind = 1, kKinds = 8 };
// Tracks of the event layer.
enum : int { kEventNumberTrack = 1, kEventTintTrack = 3 };
// The bytes of a content type's record (0: none).
constexpr uint64_t content_size(int type) {
  switch (type) {
    case kImage:
    case kCircle:
      return 24;
    case kAnime:
    case kObject:
    case kEffect:
      return 16;
    case kRect:
      return 20;
    default:
      return 0;
  }
}
// The bytes of a value record of the parameter at header word 13..19.
constexpr uint64_t parameter_size(int word) {
  constexpr uint64_t sizes[] = {4, 12, 12, 4, 12, 16, 4};
  return word >= kFirstParameterTable && word <= kLastParameterTable ? sizes[word - kFirstParameterTable] : 0;
}
}  // namespace efc_blob

// The effect data's readers and evaluation steps that its drawing and its
// controls share (efc_data.cpp).
#pragma once

#include <cstdint>

#include "game/engine/scene/efc_data.h"
#include "game/math/math_types.h"

namespace efc {

// The blob's values, all little-endian.
int16_t le16(uint64_t at);
uint16_t le16u(uint64_t at);
int32_t le32(uint64_t at);
uint32_t le32u(uint64_t at);

struct Layer {
  uint16_t kind;
  int16_t content_type;
  int16_t track_count;
  int16_t first_track;
  uint16_t child;
};
struct Track {
  int16_t key_count, first_key, loop_count, first_loop;
};
struct Key {
  int16_t time;
  uint16_t interpolation;
  int16_t value;
};

// The table a header word names.
uint64_t header_table(uint64_t data, int word);
// The header word of a content type's table, and of a parameter kind's (0 none).
int content_word(int type);
int kind_word(int kind);
// The binding's table of the parameter at header word 13..19 (0 none).
uint64_t parameter_table(const KelEfcData* d, int word);

Layer layer_of(const KelEfcData* d, int64_t i);
Track track_of(const KelEfcData* d, int64_t track);
Key key_of(const KelEfcData* d, int64_t key);
uint64_t record(uint64_t table, int64_t index, uint64_t size);

// GetLoopTime, GetKeyIndex and CalcAnchorPosition.
int32_t loop_time(const KelEfcData* d, int32_t track, int32_t t);
int32_t key_index(const KelEfcData* d, int32_t track, int32_t t);
vector3 anchor_position(const KelEfcData* d, AnchorData a);
// InitKeyFrameParam.
void init_param(KeyFrameParam* p);
// SetKeyViewParam and SetKeyViewInterpolateParam.
void set_key(const KelEfcData* d, KeyFrameParam* p, int type, int kind, int32_t key);
void interpolate(const KelEfcData* d, KeyFrameParam* p, const Layer& layer, int kind, int32_t key, int32_t t);

}  // namespace efc

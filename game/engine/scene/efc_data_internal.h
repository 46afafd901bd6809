// The effect data's readers and evaluation steps that its drawing and its
// controls share (efc_data.cpp).
#pragma once

#include <cstdint>

#include "game/engine/scene/efc_data.h"
#include "game/math/math_types.h"
#include "runtime/guest.h"

namespace efc {

// The blob's values, all little-endian.
inline int16_t le16(uint64_t at) { return guest_read<int16_t>(at); }
inline uint16_t le16u(uint64_t at) { return guest_read<uint16_t>(at); }
inline int32_t le32(uint64_t at) { return guest_read<int32_t>(at); }
inline uint32_t le32u(uint64_t at) { return guest_read<uint32_t>(at); }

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
inline uint64_t header_table(uint64_t data, int word) {
  return data + static_cast<uint64_t>(static_cast<int64_t>(le32(data + 4ull * static_cast<uint64_t>(word))));
}
// The header word of a content type's table, and of a parameter kind's (0 none).
int content_word(int type);
int kind_word(int kind);
// The binding's table of the parameter at header word 13..19 (0 none).
uint64_t parameter_table(const KelEfcData* d, int word);

inline uint64_t record(uint64_t table, int64_t index, uint64_t size) {
  return table + static_cast<uint64_t>(index) * size;
}
inline Layer layer_of(const KelEfcData* d, int64_t i) {
  const uint64_t at = record(d->layer_table, i, efc_blob::kLayerSize);
  return {le16u(at), le16(at + 2), le16(at + 8), le16(at + 10), le16u(at + 12)};
}
inline Track track_of(const KelEfcData* d, int64_t track) {
  const uint64_t at = record(d->track_table, track, efc_blob::kTrackSize);
  return {le16(at + 2), le16(at + 4), le16(at + 6), le16(at + 8)};
}
inline Key key_of(const KelEfcData* d, int64_t key) {
  const uint64_t at = record(d->key_table, key, efc_blob::kKeySize);
  return {le16(at), le16u(at + 2), le16(at + 4)};
}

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

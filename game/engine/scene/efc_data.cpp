// KelEfcData: an effect data blob's layers of key-framed tracks evaluated at
// a time. Each track is folded by its loop records, its key in force found
// by binary search, its value copied into the layer's KeyFrameParam and,
// toward the next key, interpolated (one fused multiply-add a component);
// anchors place points on the screen or at the anchor objects, orbits move
// the position, object layers drive their scene objects, and the event layer
// raises a tint and event numbers.
//
// Safe form: a blob whose extent is known (a loaded file, or the data of a
// live tracked game allocation) is checked when it is bound. Every header
// offset read, the info record, the layer table, each evaluated layer's
// track range, each track's key and loop ranges, every key's value record in
// the table of its kind (and the record after it where the key interpolates
// toward it) and the presets must lie inside, else the binding is empty
// (SetDataForFile: false). A blob outside the memory lists is trusted as the
// game trusts it.
#include "game/engine/scene/efc_data.h"

#include <cstdint>
#include <cstring>

#include "game/engine/graphics/graphics_calls.h"
#include "game/engine/platform/bytearray.h"
#include "game/engine/platform/files.guest.h"
#include "game/engine/resource/file_manager.guest.h"
#include "game/engine/scene/efc_ctrl.h"
#include "game/engine/scene/efc_data.guest.h"
#include "game/engine/scene/efc_data_internal.h"
#include "game/engine/scene/obj_ctrl.guest.h"
#include "game/engine/scene/obj_ctrl.h"
#include "game/engine/scene/scene_provider.h"
#include "game/engine/scene/tracked_block.h"
#include "game/math/colours.guest.h"
#include "game/math/guest_math.h"
#include "game/math/rect.guest.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"

using namespace engine;
using namespace efc_blob;

namespace efc {

// Zero means that the type has no value table: set_key and interpolate return on it and the bind
// check skips it. Types outside 0..kKinds-1 give zero without a read of the byte table.
int content_word(int type) {
  return type >= 0 && type < kKinds ? guest_read<uint8_t>(scene_role(SceneRole::kEfcContentWords) + type) : 0;
}
// The anchor's word is fixed in code; kinds above it up to kKinds - 1 come from a byte table. Zero
// stands for a kind with no parameter, on which set_key leaves the param alone.
int kind_word(int kind) {
  if (kind == kAnchorKind) return kFirstParameterTable;
  if (kind <= kAnchorKind || kind >= kKinds) return 0;
  return guest_read<uint8_t>(scene_role(SceneRole::kEfcKindWords) + kind);
}

// The words follow the order of the `tables` array in bind_fields, where entry w holds header word
// 13 + w. A table added or moved in one place has to be changed in the other.
uint64_t parameter_table(const KelEfcData* d, int word) {
  switch (word) {
    case 13:
      return d->anchor_table;
    case 14:
      return d->position_table;
    case 15:
      return d->orbit_table;
    case 16:
      return d->rotation_table;
    case 17:
      return d->scale_table;
    case 18:
      return d->color_table;
    case 19:
      return d->blend_table;
    default:
      return 0;
  }
}

// Each record folds the time the record before it left, so their order matters. With start 10, end
// 30 and limit 0, t = 75 becomes 10 + (75 - 10) % 20 = 15. With limit 60 the same t is past the
// limit and stays 75.
int32_t loop_time(const KelEfcData* d, int32_t track, int32_t t) {
  const Track tr = track_of(d, track);
  for (int32_t k = 0; k < tr.loop_count; ++k) {
    const uint64_t at = record(d->loop_table, static_cast<int64_t>(tr.first_loop) + k, kLoopSize);
    const int32_t start = le16(at), end = le16(at + 2), limit = le16(at + 4);
    // Ending here relies on the records being sorted by start. It also keeps t - start from going
    // negative in the remainder below.
    if (start > t) break;
    // An empty or reversed span is passed over, since its length would be a zero or negative
    // divisor.
    if (end <= start) continue;
    if (limit <= 0 || t <= limit) t = arm::add(start, arm::rem(arm::sub(t, start), arm::sub(end, start)));
  }
  return t;
}

// Finds the last key whose time is not after t, as an index into the whole key table and not into
// the track. With first key 5 and times 0, 10, 20, t = 15 probes key 6, then key 7, and returns 6.
// The keys must be sorted by time; of several keys at exactly t, the one probed first wins.
int32_t key_index(const KelEfcData* d, int32_t track, int32_t t) {
  const Track tr = track_of(d, track);
  const int32_t first = tr.first_key;
  int32_t lo = first, hi = first + tr.key_count;
  while (lo < hi) {
    const int32_t mid = arm::div(lo + hi, 2);
    const int32_t at = key_of(d, mid).time;
    if (at == t) return mid;
    if (at > t)
      hi = mid;
    else
      lo = mid + 1;
  }
  // The low end never moved when the track is empty or its keys all lie after t. Callers take -1
  // as "no key in force" and leave the defaults.
  return lo == first ? -1 : lo - 1;
}

namespace {
// One axis of an anchor: the point and the size a value names.
void anchor_axis(const KelEfcData* d, uint64_t table, int8_t value, bool y, float* point, float* size) {
  *point = *size = 0;
  // The table is read for values 0 to 6; other values leave point and size at zero.
  if (value < 0 || value > 6) return;
  auto of = [y](const vector3& v) { return y ? v.y : v.x; };
  auto object_size = [y](uint64_t o) {
    return y ? guest_ptr<KelObjCtrl>(o)->anchor_height : guest_ptr<KelObjCtrl>(o)->anchor_width;
  };
  const int32_t extent = y ? d->screen_height : d->screen_width;
  switch (guest_read<uint8_t>(table + static_cast<uint64_t>(value))) {
    // The point is the middle of the screen and the size its full extent, so 1280 gives 640 and
    // 1280.
    case kAnchorScreen:
      *point = static_cast<float>(arm::div(extent, 2));
      *size = static_cast<float>(extent);
      break;
    // With no object, point and size stay zero, which anchor_position turns into minus half the
    // screen extent.
    case kAnchorBaseLive:
      if (d->base_obj == 0) return;
      *point = of(guest_ptr<KelObjCtrl>(d->base_obj)->base_position);
      *size = object_size(d->base_obj);
      break;
    case kAnchorTargetLive:
      if (d->target_obj == 0) return;
      *point = of(guest_ptr<KelObjCtrl>(d->target_obj)->base_position);
      *size = object_size(d->target_obj);
      break;
    // The recorded cases take the point from the binding but still read the size from the object,
    // so they need the object as well.
    case kAnchorBaseRecorded:
      if (d->base_obj == 0) return;
      *point = of(d->base_pos);
      *size = object_size(d->base_obj);
      break;
    case kAnchorTargetRecorded:
      if (d->target_obj == 0) return;
      *point = of(d->target_pos);
      *size = object_size(d->target_obj);
      break;
    default:
      break;
  }
}

}  // namespace

// The result is relative to the screen centre. Alignment 0, 1 or 2 moves the point by minus half,
// none or plus half of the size: on a screen 1280 wide, the screen anchor gives -640, 0 or 640. An
// object at x 400 with width 100 and alignment 2 gives -640 + 400 + 50 = -190.
vector3 anchor_position(const KelEfcData* d, AnchorData a) {
  float ax, sx, ay, sy;
  anchor_axis(d, scene_role(SceneRole::kEfcAnchorX), a.x_anchor, false, &ax, &sx);
  anchor_axis(d, scene_role(SceneRole::kEfcAnchorY), a.y_anchor, true, &ay, &sy);
  const float x = static_cast<float>(-arm::div(d->screen_width, 2)) + ax +
                  sx * static_cast<float>(static_cast<int32_t>(a.x_align) - 1) * 0.5f;
  const float y = static_cast<float>(-arm::div(d->screen_height, 2)) + ay +
                  sy * static_cast<float>(static_cast<int32_t>(a.y_align) - 1) * 0.5f;
  return {x, y, 0};
}

// These values stand for every kind without a key in force, so view_param runs this before it
// applies a layer's tracks. content_key_time is left alone; view_param writes it together with
// content_time.
void init_param(KeyFrameParam* p) {
  std::memset(p->content, 0, sizeof p->content);
  p->anchor = {0, 1, 0, 1};
  p->position = guest_read<vector3>(scene_role(SceneRole::kEfcResetPosition));
  p->orbit_angle = 0;
  p->orbit_radius = guest_read<vector2>(scene_role(SceneRole::kEfcResetOrbitRadius));
  p->rotation = 0;
  p->scale = guest_read<vector3>(scene_role(SceneRole::kEfcResetScale));
  p->color = {1, 1, 1, 1};
  p->blend_mode = 1;
  p->content_time = 0;
  // A zero anchor position makes a layer without an anchor key add nothing when drive_object sums
  // the offsets.
  p->anchor_position = {0, 0, 0};
  p->world_position = {0, 0, 0};
  p->anchor_set = false;
}

namespace {

// The parameter of header word 13..19 from its value record.
void set_parameter(const KelEfcData* d, KeyFrameParam* p, int word, uint64_t at) {
  // The record layouts here must agree with parameter_size and with the float runs that
  // parameter_floats hands out.
  switch (word) {
    case 13:
      p->anchor = guest_read<AnchorData>(at);
      // The point is worked out at once from the screen size and objects held in the binding, so
      // view_param fills those in before any key is applied.
      p->anchor_position = anchor_position(d, p->anchor);
      p->anchor_set = true;
      break;
    case 14:
      p->position = guest_read<vector3>(at);
      break;
    // The record is three floats: the angle, then the two radii from byte 4.
    case 15:
      p->orbit_angle = guest_read<float>(at);
      p->orbit_radius = guest_read<vector2>(at + 4);
      break;
    case 16:
      p->rotation = guest_read<float>(at);
      break;
    case 17:
      p->scale = guest_read<vector3>(at);
      break;
    case 18:
      p->color = guest_read<color4f>(at);
      break;
    case 19:
      p->blend_mode = guest_read<int32_t>(at);
      break;
    default:
      break;
  }
}

// Where the floats of the parameter of word 14..18 live, and how many.
float* parameter_floats(KeyFrameParam* p, int word, int* n) {
  // Each run must lie contiguous in KeyFrameParam and in the same order as in the value record,
  // since interpolate walks both with one index. Words 13 and 19 give null: the anchor is blended
  // as a computed point, and the blend mode is an integer that holds its key's value.
  switch (word) {
    case 14:
      *n = 3;
      return &p->position.x;
    case 15:
      *n = 3;
      // Counting three floats from the angle relies on orbit_radius following orbit_angle directly
      // in KeyFrameParam.
      return &p->orbit_angle;
    case 16:
      *n = 1;
      return &p->rotation;
    case 17:
      *n = 3;
      return &p->scale.x;
    case 18:
      *n = 4;
      return &p->color.r;
    default:
      *n = 0;
      return nullptr;
  }
}

// The difference is rounded, then the product and the sum round once together. At f = 0 the result
// is `from`; at f = 1 it can miss `to` by that first rounding.
float lerp(float from, float to, float f) { return gmath::fused(to - from, f, from); }

}  // namespace

// `key` is an absolute index as key_index returns it, and must not be -1. Content is copied as raw
// bytes whose layout depends on the layer's content type, while the other kinds go through
// set_parameter. Interpolation starts from what this leaves in the param.
void set_key(const KelEfcData* d, KeyFrameParam* p, int type, int kind, int32_t key) {
  const int64_t value = key_of(d, key).value;
  if (kind == kContentKind) {
    const int word = content_word(type);
    const uint64_t size = content_size(type);
    // A type without a table or record size leaves the content bytes as init_param zeroed them.
    if (word == 0 || size == 0) return;
    std::memcpy(p->content, guest_ptr<uint8_t>(record(header_table(d->data, word), value, size)), size);
    return;
  }
  const int word = kind_word(kind);
  if (word == 0) return;
  set_parameter(d, p, word, record(parameter_table(d, word), value, parameter_size(word)));
}

// Must follow set_key for the same key: the content and anchor branches blend from the values
// already in the param and overwrite them, so a second call would blend twice. The remaining
// parameters are read from the table instead.
void interpolate(const KelEfcData* d, KeyFrameParam* p, const Layer& layer, int kind, int32_t key, int32_t t) {
  const Key k = key_of(d, key);
  // Only mode 1 blends here; a key with another mode holds its value until the next key.
  if (k.interpolation != 1) return;
  // The next key must be the track's own.
  const Track tr = track_of(d, static_cast<int64_t>(layer.first_track) + kind);
  if (static_cast<int64_t>(key) + 1 >= static_cast<int64_t>(tr.first_key) + tr.key_count) return;
  const Key next = key_of(d, static_cast<int64_t>(key) + 1);
  // Keys at 10 and 30 with t = 15 give 5 / 20 = 0.25. In view_param t lies after this key and, for
  // sorted keys, before the next, so the divisor is positive.
  const float f = (static_cast<float>(t) - static_cast<float>(k.time)) /
                  (static_cast<float>(next.time) - static_cast<float>(k.time));
  if (kind == kContentKind) {
    const int word = content_word(layer.content_type);
    const uint64_t size = content_size(layer.content_type);
    if (word == 0 || size == 0) return;
    const uint64_t to = record(header_table(d->data, word), next.value, size);
    // Only rectangles and circles blend their content; other types step from key to key.
    if (layer.content_type == kRect) {
      // The three floats at bytes 8, 12 and 16 move; the remaining bytes keep the values of the
      // key in force.
      for (int c = 0; c < 3; ++c) {
        float v;
        std::memcpy(&v, p->content + 8 + 4 * c, 4);
        v = lerp(v, guest_read<float>(to + 8 + 4ull * c), f);
        std::memcpy(p->content + 8 + 4 * c, &v, 4);
      }
    } else if (layer.content_type == kCircle) {
      float radius, centre, rim;
      int32_t segments;
      std::memcpy(&radius, p->content + 8, 4);
      std::memcpy(&segments, p->content + 12, 4);
      std::memcpy(&centre, p->content + 16, 4);
      std::memcpy(&rim, p->content + 20, 4);
      radius = lerp(radius, guest_read<float>(to + 8), f);
      // The segment count is an integer, so it is blended as a float and converted back: from 8
      // toward 16 at f = 0.25 gives 10.
      segments = arm::f2i(lerp(static_cast<float>(segments), static_cast<float>(guest_read<int32_t>(to + 12)), f));
      centre = lerp(centre, guest_read<float>(to + 16), f);
      rim = lerp(rim, guest_read<float>(to + 20), f);
      std::memcpy(p->content + 8, &radius, 4);
      std::memcpy(p->content + 12, &segments, 4);
      std::memcpy(p->content + 16, &centre, 4);
      std::memcpy(p->content + 20, &rim, 4);
    }
    return;
  }
  const int word = kind_word(kind);
  if (word == kFirstParameterTable) {
    // The next key's anchor is resolved to a point first and the two points are blended, which
    // lets the anchors name different objects or alignments. The param's `anchor` field stays that
    // of the current key.
    const vector3 to = anchor_position(d, guest_read<AnchorData>(record(d->anchor_table, next.value, 4)));
    vector3& a = p->anchor_position;
    a = {lerp(a.x, to.x, f), lerp(a.y, to.y, f), lerp(a.z, to.z, f)};
    return;
  }
  int n = 0;
  float* out = parameter_floats(p, word, &n);
  if (out == nullptr) return;
  const uint64_t size = parameter_size(word);
  // The target is the record directly after this key's own, not the one the next key's value
  // names. layer_fits admits that extra record through `reads_next`.
  const uint64_t from = record(parameter_table(d, word), k.value, size);
  for (int c = 0; c < n; ++c)
    out[c] = lerp(guest_read<float>(from + 4ull * c), guest_read<float>(from + size + 4ull * c), f);
}

}  // namespace efc

using namespace efc;

namespace {

KelEfcData* efc_of(uint64_t self) { return guest_ptr<KelEfcData>(self); }

// Counts and tables to zero; the anchor fields stay.
void clear(KelEfcData* d) {
  // Frees nothing, so Release has to free owned data before it comes here.
  d->owns_data = false;
  d->data = 0;
  d->effect_length = d->layer_count = 0;
  d->layer_table = d->track_table = d->key_table = d->loop_table = 0;
  d->anchor_table = d->position_table = d->orbit_table = d->rotation_table = d->scale_table = d->color_table =
      d->blend_table = 0;
  d->event_color_table = d->event_number_table = 0;
  d->env_preset_count = 0;
  d->env_presets = 0;
}

// The counts and tables from the header of the blob at `data`.
void bind_fields(KelEfcData* d, uint64_t data) {
  // Every offset is used as found, so bind_checked tests them before calling this. Ownership is
  // not touched; the callers set owns_data themselves.
  d->data = data;
  const uint64_t info = header_table(data, kInfo);
  d->effect_length = le32u(info);
  d->layer_count = le32u(info + 4);
  d->layer_table = header_table(data, kLayers);
  d->track_table = header_table(data, kTracks);
  d->key_table = header_table(data, kKeys);
  d->loop_table = header_table(data, kLoops);
  uint64_t* tables[7] = {&d->anchor_table, &d->position_table, &d->orbit_table, &d->rotation_table,
                         &d->scale_table,  &d->color_table,    &d->blend_table};
  for (int w = 0; w < 7; ++w) *tables[w] = header_table(data, kFirstParameterTable + w);
  d->event_color_table = header_table(data, kEventColors);
  d->event_number_table = header_table(data, kEventNumbers);
  const uint64_t presets = header_table(data, kPresets);
  // The presets begin with a 4-byte count and the records follow it. A count below 1 leaves the
  // pointer zero.
  d->env_preset_count = le32(presets);
  d->env_presets = d->env_preset_count >= 1 ? presets + 4 : 0;
}

// ---- The bind-time check ----

struct Extent {
  // A half-open range: for a loaded file, `end` is the start plus the size.
  uint64_t begin, end;
  bool holds(uint64_t table, int64_t first, int64_t count, uint64_t size) const {
    return records_inside(begin, end, table, first, count, size);
  }
};

// The value records one key reads (value index + 1 too when `toward_next`).
bool value_fits(const Extent& e, uint64_t table, int64_t value, uint64_t size, bool toward_next) {
  // Size zero marks a track whose values are not read, so its keys' value indices do not matter.
  return size == 0 || e.holds(table, value, toward_next ? 2 : 1, size);
}

// The tracks of layer i and what their keys read.
bool layer_fits(const KelEfcData& d, const Extent& e, int64_t i) {
  // Must accept every read that view_param makes for this layer, so a new read there needs a
  // matching test here. The layer table's range has to be checked beforehand.
  const Layer l = layer_of(&d, i);
  // Events are raised from layer 0 alone, so an event layer at another index is skipped by
  // evaluation and needs no check.
  const bool key_frames = l.kind == kKeyFrameLayer, events = i == 0 && l.kind == kEventLayer;
  if (!key_frames && !events) return true;
  // The ranges are tested from the outside in: tracks before track_of reads one, then keys and
  // loops before key_of does.
  if (!e.holds(d.track_table, l.first_track, l.track_count, kTrackSize)) return false;
  for (int k = 0; k < l.track_count; ++k) {
    const Track t = track_of(&d, static_cast<int64_t>(l.first_track) + k);
    if (!e.holds(d.key_table, t.first_key, t.key_count, kKeySize) ||
        !e.holds(d.loop_table, t.first_loop, t.loop_count, kLoopSize))
      return false;
    // The table and record size of this track's values, and whether an
    // interpolating key reads the record after its own.
    uint64_t table = 0, size = 0;
    bool reads_next = false;
    if (events) {
      if (k == kEventTintTrack) table = d.event_color_table, size = kEventColorSize;
      if (k == kEventNumberTrack) table = d.event_number_table, size = kEventNumberSize;
    } else if (k == kContentKind) {
      // An interpolating content key reads the record its next key names. That key is in the same
      // track and gets its own pass below, so no extra record is asked for.
      const int word = content_word(l.content_type);
      if (word != 0) table = header_table(d.data, word), size = content_size(l.content_type);
    } else {
      const int word = kind_word(k);
      table = parameter_table(&d, word);
      size = parameter_size(word);
      // Holds for words 14 to 18, the ones parameter_floats serves. The anchor reads the record
      // its next key names, and the blend mode does not interpolate.
      reads_next = word > kFirstParameterTable && word < kLastParameterTable;
    }
    for (int j = 0; j < t.key_count; ++j) {
      const Key key = key_of(&d, static_cast<int64_t>(t.first_key) + j);
      // The same conditions as in interpolate. The last key has nothing to move toward, so its
      // value may be the table's last record.
      const bool toward_next = reads_next && key.interpolation == 1 && j + 1 < t.key_count;
      if (!value_fits(e, table, key.value, size, toward_next)) return false;
    }
  }
  return true;
}

// Whether the blob at `data` lies inside `e` as far as evaluation and drawing
// read it; fills the binding's fields on the way.
bool bind_checked(KelEfcData& d, uint64_t data, const Extent& e) {
  // The two comparisons come first so that the subtraction cannot wrap. The header must be whole
  // before any offset in it is read.
  if (data < e.begin || data > e.end || e.end - data < kHeaderSize) return false;
  const int words[] = {kInfo, kLayers, kTracks, kKeys, kLoops, kEventColors, kEventNumbers, kPresets};
  // An offset equal to the remaining size is accepted, as an empty table may start at the very
  // end; the record checks still refuse reads there.
  auto offset_fits = [&](int w) {
    const int64_t off = le32(data + 4ull * static_cast<uint64_t>(w));
    return off >= 0 && static_cast<uint64_t>(off) <= e.end - data;
  };
  for (int w : words)
    if (!offset_fits(w)) return false;
  for (int w = kFirstParameterTable; w <= kLastParameterTable; ++w)
    if (!offset_fits(w)) return false;
  for (int type = 0; type < kKinds; ++type)
    if (content_word(type) != 0 && !offset_fits(content_word(type))) return false;
  // bind_fields reads the info record and the preset count straight away, so both must be inside
  // before it runs.
  if (!e.holds(header_table(data, kInfo), 0, 1, kInfoSize) || !e.holds(header_table(data, kPresets), 0, 1, 4))
    return false;
  // From here on `d` is filled even when a later check fails. That is why the callers pass a copy
  // and store it only on success.
  bind_fields(&d, data);
  if (!e.holds(d.env_presets, 0, d.env_preset_count, kPresetSize) ||
      !e.holds(d.layer_table, 0, d.layer_count, kLayerSize))
    return false;
  for (int64_t i = 0; i < d.layer_count; ++i)
    if (!layer_fits(d, e, i)) return false;
  return true;
}

// ---- Evaluation ----

// A scene object following layer i: placed back in top-left screen
// coordinates, tinted, turned and scaled; an object layer's animation.
void drive_object(GuestFrame& frame, GuestContext* ctx, const KelEfcData* d, uint64_t object, const Layer& l,
                  const KeyFrameParam& p, const KeyFrameParam& parent, bool no_anchor) {
  // Positions are summed relative to the screen centre and shifted to the top left at the end: x =
  // 0 on a screen 1280 wide becomes 640.
  vector3 at = p.world_position;
  if (!no_anchor) at = {at.x + p.anchor_position.x, at.y + p.anchor_position.y, at.z + p.anchor_position.z};
  // A child layer is placed relative to its parent, so it adds both the parent's anchor and its
  // world position.
  if (l.child != 0) {
    at = {at.x + parent.anchor_position.x, at.y + parent.anchor_position.y, at.z + parent.anchor_position.z};
    at = {at.x + parent.world_position.x, at.y + parent.world_position.y, at.z + parent.world_position.z};
  }
  at.z = 0;
  at.x += static_cast<float>(arm::div(d->screen_width, 2));
  at.y += static_cast<float>(arm::div(d->screen_height, 2));
  KelObjCtrl* o = guest_ptr<KelObjCtrl>(object);
  o->position = at;
  o->color = p.color;
  o->rotation = p.rotation;
  o->scale = p.scale;
  // Other content types only move, tint, turn and scale their object; the content bytes read below
  // have this layout for object layers alone.
  if (l.content_type != kObject) return;
  // Time mode 0 plays on from the start frame: start 5, content time 30, key time 10 and rate 0.5
  // give 5 + 20 * 0.5 = 15. Any other mode stays on the start frame.
  uint32_t visible;
  uint16_t time_mode;
  int16_t anime, start, flip;
  float rate;
  std::memcpy(&visible, p.content, 4);
  std::memcpy(&time_mode, p.content + 4, 2);
  std::memcpy(&anime, p.content + 6, 2);
  std::memcpy(&start, p.content + 8, 2);
  std::memcpy(&flip, p.content + 10, 2);
  std::memcpy(&rate, p.content + 12, 4);
  KelAnmCtrl& a = o->anime;
  a.visible = visible == 1;
  a.anime_id = anime;
  // The product rounded before the sum.
  a.time = time_mode == 0 ? static_cast<float>(start) + (p.content_time - p.content_key_time) * rate
                          : static_cast<float>(start);
  // A mirrored object inverts the lowest bit of the flip, so 0 becomes 1 and 1 becomes 0.
  const int32_t f = o->mirrored != 0 ? flip ^ 1 : flip;
  o->flip = f;
  a.flip = f;
  // Called last, after position, animation and flip are stored, and skipped for an object that is
  // not visible.
  if (visible == 1) call_args(frame, ctx, KelObjCtrl_UpdateParam, {object});
}

// The event layer's tint and event number at time t.
void raise_events(GuestFrame& frame, GuestContext* ctx, const KelEfcData* d, uint64_t events, int32_t t,
                  uint64_t scratch) {
  // The caller has made sure that layer 0 exists and is an event layer. The flags are set here and
  // never cleared, so resetting them between evaluations is up to the owner of the event control.
  const Layer l = layer_of(d, 0);
  for (int n = 0; n < l.track_count; ++n) {
    const int32_t track = l.first_track + n;
    const int32_t tk = loop_time(d, track, t);
    const int32_t key = key_index(d, track, tk);
    if (key < 0) continue;
    const Key k = key_of(d, key);
    if (n == kEventTintTrack) {
      const uint64_t at = record(d->event_color_table, k.value, kEventColorSize);
      // Only a record whose first word is 0 raises a tint; the packed colour is in its second
      // word.
      if (le32u(at) != 0) continue;
      call_args(frame, ctx, color4f_FromRGBA, {scratch, le32u(at + 4)});
      // Copied out at once, because the conversion of the next key's colour writes to the same
      // scratch space.
      color4f tint = guest_read<color4f>(scratch);
      const Track tr = track_of(d, track);
      if (k.interpolation != 0 && tk > k.time && key + 1 < tr.first_key + tr.key_count) {
        const Key next = key_of(d, key + 1);
        const float f = (static_cast<float>(tk) - static_cast<float>(k.time)) /
                        (static_cast<float>(next.time) - static_cast<float>(k.time));
        call_args(frame, ctx, color4f_FromRGBA,
                  {scratch, le32u(record(d->event_color_table, next.value, kEventColorSize) + 4)});
        const color4f to = guest_read<color4f>(scratch);
        tint = {lerp(tint.r, to.r, f), lerp(tint.g, to.g, f), lerp(tint.b, to.b, f), lerp(tint.a, to.a, f)};
      }
      KelEfcEventCtrl* e = guest_ptr<KelEfcEventCtrl>(events);
      // The tint is raised on each evaluation while its key is in force, unlike the event number.
      e->tint_set = true;
      e->tint = tint;
    } else if (n == kEventNumberTrack && k.time == tk) {
      // Raised only when the folded time equals the key's time: a key at 40 raises its number at
      // 40 and nothing at 41. Inside a loop it comes up again on each round that reaches that
      // time.
      KelEfcEventCtrl* e = guest_ptr<KelEfcEventCtrl>(events);
      e->event_set = true;
      e->event_number = le16(record(d->event_number_table, k.value, kEventNumberSize));
    }
  }
}

void view_param(GuestContext* ctx, GuestCaller caller, uint64_t self, uint64_t params, int32_t t, uint64_t control,
                uint64_t events, bool no_anchor) {
  GuestFrame frame(ctx, caller, 16 + 16);
  const uint64_t scratch = frame.local(0);
  KelEfcData* d = efc_of(self);
  // The anchor inputs are copied into the binding before any layer is evaluated, since
  // anchor_position reads them there. Without a control they are all zero, so every anchor
  // resolves to the origin.
  if (control != 0) {
    const KelEfcCtrl* c = guest_ptr<KelEfcCtrl>(control);
    d->base_obj = c->base_obj;
    d->target_obj = c->target_obj;
    d->base_pos = c->base_pos;
    d->target_pos = c->target_pos;
    d->screen_width = c->screen_width;
    d->screen_height = c->screen_height;
  } else {
    d->base_obj = d->target_obj = 0;
    d->base_pos = d->target_pos = {0, 0, 0};
    d->screen_width = d->screen_height = 0;
  }
  KeyFrameParam parent;
  std::memset(&parent, 0, sizeof parent);
  // Children that come before any parent layer are placed against these defaults.
  init_param(&parent);
  for (int64_t i = 0; i < efc_of(self)->layer_count; ++i) {
    d = efc_of(self);
    const Layer l = layer_of(d, i);
    // Other layers leave their entry in `params` as it was.
    if (l.kind != kKeyFrameLayer) continue;
    // Entries are indexed by layer number, skipped layers included, so the array needs room for
    // layer_count entries.
    KeyFrameParam* p = guest_ptr<KeyFrameParam>(params + static_cast<uint64_t>(i) * sizeof(KeyFrameParam));
    init_param(p);
    bool shows = false;
    // A track's place within the layer is its parameter kind, so k serves both as the track offset
    // and as the kind.
    for (int k = 0; k < l.track_count; ++k) {
      // Skipping the track keeps anchor_position at zero and anchor_set false.
      if (k == kAnchorKind && no_anchor) continue;
      const int32_t track = l.first_track + k;
      // Each track folds the time by its own loops, so at one t the tracks of a layer can stand at
      // different times.
      const int32_t tk = loop_time(d, track, t);
      const int32_t key = key_index(d, track, tk);
      if (key < 0) continue;
      set_key(d, p, l.content_type, k, key);
      const Key kf = key_of(d, key);
      const Track tr = track_of(d, track);
      // At exactly the key's time its value stands unblended, and the last key of a track holds.
      if (kf.interpolation != 0 && tk > kf.time && key + 1 < tr.first_key + tr.key_count)
        interpolate(d, p, l, k, key, tk);
      if (k == kContentKind) {
        // Both times are in the content track's folded time; drive_object takes their difference
        // as the time since the key began.
        p->content_time = static_cast<float>(tk);
        p->content_key_time = static_cast<float>(kf.time);
        shows = true;
      }
    }
    // The orbit is added to a copy, so `position` keeps the keyed value.
    p->world_position = p->position;
    if (p->orbit_radius.x != 0) {
      call_args_float(frame, ctx, CosToDeg, {}, {p->orbit_angle});
      p->world_position.x = gmath::fused(guest_float(ctx, 0), p->orbit_radius.x, p->world_position.x);
    }
    if (p->orbit_radius.y != 0) {
      call_args_float(frame, ctx, SinToDeg, {}, {p->orbit_angle});
      // The sine is negated: where cosine is 0 and sine is 1, radii of 50 move the point by 0 in x
      // and -50 in y.
      p->world_position.y = gmath::fused(gmath::neg(guest_float(ctx, 0)), p->orbit_radius.y, p->world_position.y);
    }
    // A layer with no content key in force leaves its object untouched.
    if (shows && control != 0 && guest_ptr<KelEfcCtrl>(control)->refs != 0) {
      const uint64_t object =
          guest_ptr<EfcRefObj>(guest_ptr<KelEfcCtrl>(control)->refs + static_cast<uint64_t>(i) * sizeof(EfcRefObj))
              ->object;
      if (object != 0) drive_object(frame, ctx, efc_of(self), object, l, *p, parent, no_anchor);
    }
    // The latest layer that is not a child becomes the parent of the children after it, even if it
    // shows nothing. Children are never copied here, so nesting is one level deep.
    if (l.child == 0) std::memcpy(&parent, p, sizeof parent);
  }
  d = efc_of(self);
  // Events come after the layers and from the unfolded t, which raise_events folds for each track.
  if (events != 0 && d->layer_count >= 1 && layer_of(d, 0).kind == kEventLayer)
    raise_events(frame, ctx, d, events, t, scratch);
}

// Binds the blob at `data` checked against `e`; an empty binding when it
// does not fit.
bool bind(KelEfcData* d, uint64_t data, const Extent& e) {
  // The check works on a copy, so the binding changes in one step or is emptied.
  KelEfcData checked = *d;
  if (bind_checked(checked, data, e)) {
    // The bytes belong to the caller, so Release must not free them.
    checked.owns_data = false;
    *d = checked;
    return true;
  }
  clear(d);
  return false;
}

}  // namespace

GUEST_NAMED(KelEfcData_Initialize, "KelEfcData::Initialize()") { clear(efc_of(guest_pointer(ctx, 0))); }

GUEST_NAMED(KelEfcData_Release, "KelEfcData::Release()") {
  const uint64_t self = guest_pointer(ctx, 0);
  // Only data loaded through SetDataForFile is owned. The clear below resets both fields, so a
  // second Release frees nothing.
  if (efc_of(self)->owns_data && efc_of(self)->data != 0) {
    GuestFrame frame(ctx, kPlace, 16);
    call_game_free(frame, ctx, efc_of(self)->data);
  }
  clear(efc_of(self));
}

GUEST_NAMED(KelEfcData_SetData, "KelEfcData::SetData(char*, int)") {
  const uint64_t self = guest_pointer(ctx, 0), buffer = guest_pointer(ctx, 1);
  // The offset is sign-extended before the sum. Header offsets count from `data`, while the extent
  // starts at `buffer`, so a negative offset fails the check.
  const uint64_t data = buffer + static_cast<uint64_t>(static_cast<int64_t>(guest_int(ctx, 2)));
  KelEfcData* d = efc_of(self);
  // Zero means that the buffer's extent is not known, and the blob is then bound without the
  // checks.
  const uint64_t end = tracked_block_end(buffer);
  if (end != 0) {
    bind(d, data, {buffer, end});
    return;
  }
  d->owns_data = false;
  bind_fields(d, data);
}

// A file that cannot be loaded, or whose blob does not fit its size, leaves
// the binding as it was.
GUEST_NAMED(KelEfcData_SetDataForFile, "KelEfcData::SetDataForFile(char const*, KelFileManager*)") {
  const uint64_t self = guest_pointer(ctx, 0), name = guest_pointer(ctx, 1), files = guest_pointer(ctx, 2);
  GuestFrame frame(ctx, kPlace, 16);
  if (files != 0)
    call_args(frame, ctx, KelFileManager_LoadFile, {files, name});
  else
    call_args(frame, ctx, loadFile, {name, 0});
  const bytearray b = guest_bytearray_result(ctx);
  if (b.data == 0) {
    guest_return_bool(ctx, false);
    return;
  }
  // A negative size counts as empty, which then fails the header check.
  const uint64_t size = b.size > 0 ? static_cast<uint64_t>(b.size) : 0;
  KelEfcData checked = *efc_of(self);
  if (!bind_checked(checked, b.data, {b.data, b.data + size})) {
    // The binding did not take the loaded block, so it is freed here.
    call_game_free(frame, ctx, b.data);
    guest_return_bool(ctx, false);
    return;
  }
  // Ownership passes to the binding, and Release frees the block later.
  checked.owns_data = true;
  *efc_of(self) = checked;
  guest_return_bool(ctx, true);
}

GUEST_NAMED(KelEfcData_GetLoopTime, "KelEfcData::GetLoopTime(int, int)") {
  guest_return_int(ctx, loop_time(efc_of(guest_pointer(ctx, 0)), guest_int(ctx, 1), guest_int(ctx, 2)));
}

GUEST_NAMED(KelEfcData_GetKeyIndex, "KelEfcData::GetKeyIndex(int, int)") {
  guest_return_int(ctx, key_index(efc_of(guest_pointer(ctx, 0)), guest_int(ctx, 1), guest_int(ctx, 2)));
}

// The anchor by value in w1; the point by value in s0..s2.
GUEST_NAMED(KelEfcData_CalcAnchorPosition, "KelEfcData::CalcAnchorPosition(KelEfcData::AnchorData)") {
  // The four bytes of the struct arrive packed in one register and are copied out as they lie.
  const uint32_t v = guest_uint(ctx, 1);
  AnchorData a;
  std::memcpy(&a, &v, sizeof a);
  const vector3 p = anchor_position(efc_of(guest_pointer(ctx, 0)), a);
  guest_return_vector(ctx, p.x, p.y, p.z);
}

GUEST_NAMED(KelEfcData_InitKeyFrameParam, "KelEfcData::InitKeyFrameParam(KelEfcData::KeyFrameParam&)") {
  // The param is the first argument; no effect data object is passed.
  init_param(guest_ptr<KeyFrameParam>(guest_pointer(ctx, 0)));
}

GUEST_NAMED(KelEfcData_CopyKeyFrameParam,
            "KelEfcData::CopyKeyFrameParam(KelEfcData::KeyFrameParam&, KelEfcData::KeyFrameParam const&)") {
  // memmove allows source and destination to be the same param.
  std::memmove(guest_ptr<uint8_t>(guest_pointer(ctx, 0)), guest_ptr<uint8_t>(guest_pointer(ctx, 1)),
               sizeof(KeyFrameParam));
}

GUEST_NAMED(KelEfcData_SetKeyViewParam, "KelEfcData::SetKeyViewParam(KelEfcData::KeyFrameParam&, int, int, int)") {
  set_key(efc_of(guest_pointer(ctx, 0)), guest_ptr<KeyFrameParam>(guest_pointer(ctx, 1)), guest_int(ctx, 2),
          guest_int(ctx, 3), guest_int(ctx, 4));
}

GUEST_NAMED(KelEfcData_SetKeyViewInterpolateParam,
            "KelEfcData::SetKeyViewInterpolateParam(KelEfcData::KeyFrameParam&, KelEfcData::Layer&, int, int, int)") {
  const uint64_t at = guest_pointer(ctx, 2);
  // The layer is decoded field by field because the host Layer does not mirror the record: bytes 4
  // to 7 are passed over.
  const Layer layer{le16u(at), le16(at + 2), le16(at + 8), le16(at + 10), le16u(at + 12)};
  interpolate(efc_of(guest_pointer(ctx, 0)), guest_ptr<KeyFrameParam>(guest_pointer(ctx, 1)), layer, guest_int(ctx, 3),
              guest_int(ctx, 4), guest_int(ctx, 5));
}

// x0 this, x1 params, w2 time, x3 control, x4 events, w5 noAnchor.
GUEST_NAMED(KelEfcData_SetViewParam,
            "KelEfcData::SetViewParam(KelEfcData::KeyFrameParam*, int, KelEfcCtrl*, KelEfcEventCtrl*, bool)") {
  // Only the low byte of the register carries the bool, so the upper bits are masked off.
  view_param(ctx, kPlace, guest_pointer(ctx, 0), guest_pointer(ctx, 1), guest_int(ctx, 2), guest_pointer(ctx, 3),
             guest_pointer(ctx, 4), (guest_uint(ctx, 5) & 0xff) != 0);
}

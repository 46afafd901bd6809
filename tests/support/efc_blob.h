// Builds effect data blobs (little-endian): the 24-word header, the info
// record, the layer, track, key and loop tables, the content tables, the
// value tables of the parameters and events, and the environment presets, in
// that order. The place of every table is kept (`word[n]`, the offset header
// word n holds) so that a test can break one.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace efc_test {

struct Key {
  int16_t time;
  uint16_t interpolation;  // 1 linear toward the next key
  int16_t value;           // index in the table of the track's kind
};
struct Loop {
  int16_t start, end, limit;
};
struct Track {
  std::vector<Key> keys;
  std::vector<Loop> loops = {};
};
struct Layer {
  uint16_t kind = 0;  // 0 key frames, 1 events
  int16_t content_type = 6;
  uint16_t child = 0;
  std::vector<Track> tracks;  // track k is parameter kind k
  int16_t a = 0, b = 0;       // the two numbers at bytes 4 and 6, which the game's code gives meaning
};
struct Anchor {
  int8_t x_anchor, x_align, y_anchor, y_align;
};
struct Vec3 {
  float x, y, z;
};
struct Colour {
  float r, g, b, a;
};
struct EventColour {
  uint32_t kind, rgba;
};
struct Preset {
  int32_t mode;
  Colour env, add;
};

// Content records, as raw bytes.
using Record = std::vector<uint8_t>;
template <typename... T>
Record record(T... fields) {
  Record r;
  (
      [&] {
        const size_t at = r.size();
        r.resize(at + sizeof fields);
        std::memcpy(r.data() + at, &fields, sizeof fields);
      }(),
      ...);
  return r;
}
inline Record image(uint32_t visible, float u, float v, float w, float h, int32_t transform = 0) {
  return record(visible, u, v, w, h, transform);
}
inline Record anime(uint32_t visible, uint16_t time_mode, int16_t number, int16_t start, int16_t flip, float rate) {
  return record(visible, time_mode, number, start, flip, rate);
}
inline Record nested(uint32_t visible, uint16_t time_mode, int16_t flip, int32_t start, float rate) {
  return record(visible, time_mode, flip, start, rate);
}
inline Record rect(uint32_t visible, uint32_t filled, float w, float h, float extra = 0) {
  return record(visible, filled, w, h, extra);
}
inline Record circle(uint32_t visible, uint32_t filled, float radius, int32_t segments, float centre, float rim) {
  return record(visible, filled, radius, segments, centre, rim);
}

struct Effect {
  uint32_t length = 30;
  std::vector<Layer> layers;
  // Content tables: images (word 6), animations and objects (8), nested
  // effects (9), rectangles (10), circles (12).
  std::vector<Record> images, animes, nesteds, rects, circles;
  std::vector<Anchor> anchors;
  std::vector<Vec3> positions;
  std::vector<Vec3> orbits;  // angle, radius x, radius y
  std::vector<float> rotations;
  std::vector<Vec3> scales;
  std::vector<Colour> colours;
  std::vector<int32_t> blends;
  std::vector<EventColour> event_colours;
  std::vector<int16_t> event_numbers;
  std::vector<Preset> presets;
};

struct Blob {
  std::vector<uint8_t> bytes;
  std::array<uint32_t, 24> word{};  // the header
  uint32_t layers = 0, tracks = 0, keys = 0, loops = 0;

  template <typename T>
  void put(uint32_t at, T v) {
    std::memcpy(bytes.data() + at, &v, sizeof v);
  }
  template <typename T>
  T get(uint32_t at) const {
    T v;
    std::memcpy(&v, bytes.data() + at, sizeof v);
    return v;
  }
  // Where layer i's record, track t's and key k's (table indices) begin.
  uint32_t layer(uint32_t i) const { return layers + 16 * i; }
  uint32_t track(uint32_t t) const { return tracks + 10 * t; }
  uint32_t key(uint32_t k) const { return keys + 6 * k; }
};

inline Blob build(const Effect& e) {
  Blob b;
  auto append = [&b](const void* p, size_t n) {
    const uint32_t at = static_cast<uint32_t>(b.bytes.size());
    b.bytes.resize(at + n);
    if (n != 0) std::memcpy(b.bytes.data() + at, p, n);
    return at;
  };
  auto value = [&append](auto v) { return append(&v, sizeof v); };
  b.bytes.assign(96, 0);
  b.word[0] = value(e.length);
  value(static_cast<uint32_t>(e.layers.size()));
  // Layers, then their tracks, keys and loops, each table in layer order.
  std::vector<uint8_t> tracks, keys, loops;
  int16_t track_n = 0, key_n = 0, loop_n = 0;
  b.layers = b.word[1] = static_cast<uint32_t>(b.bytes.size());
  for (const Layer& l : e.layers) {
    uint8_t rec[16] = {};
    const int16_t count = static_cast<int16_t>(l.tracks.size());
    std::memcpy(rec, &l.kind, 2);
    std::memcpy(rec + 2, &l.content_type, 2);
    std::memcpy(rec + 4, &l.a, 2);
    std::memcpy(rec + 6, &l.b, 2);
    std::memcpy(rec + 8, &count, 2);
    std::memcpy(rec + 10, &track_n, 2);
    std::memcpy(rec + 12, &l.child, 2);
    append(rec, 16);
    for (const Track& t : l.tracks) {
      uint8_t tr[10] = {};
      const int16_t kc = static_cast<int16_t>(t.keys.size()), lc = static_cast<int16_t>(t.loops.size());
      std::memcpy(tr + 2, &kc, 2);
      std::memcpy(tr + 4, &key_n, 2);
      std::memcpy(tr + 6, &lc, 2);
      std::memcpy(tr + 8, &loop_n, 2);
      tracks.insert(tracks.end(), tr, tr + 10);
      for (const Key& k : t.keys) {
        uint8_t kr[6];
        std::memcpy(kr, &k.time, 2);
        std::memcpy(kr + 2, &k.interpolation, 2);
        std::memcpy(kr + 4, &k.value, 2);
        keys.insert(keys.end(), kr, kr + 6);
      }
      for (const Loop& l : t.loops) {
        uint8_t lr[6];
        std::memcpy(lr, &l.start, 2);
        std::memcpy(lr + 2, &l.end, 2);
        std::memcpy(lr + 4, &l.limit, 2);
        loops.insert(loops.end(), lr, lr + 6);
      }
      key_n = static_cast<int16_t>(key_n + kc);
      loop_n = static_cast<int16_t>(loop_n + lc);
    }
    track_n = static_cast<int16_t>(track_n + count);
  }
  b.tracks = b.word[2] = append(tracks.data(), tracks.size());
  b.keys = b.word[3] = append(keys.data(), keys.size());
  b.loops = b.word[4] = append(loops.data(), loops.size());
  auto records = [&append, &b](const std::vector<Record>& rs) {
    const uint32_t at = static_cast<uint32_t>(b.bytes.size());
    for (const Record& r : rs) append(r.data(), r.size());
    return at;
  };
  b.word[6] = records(e.images);
  b.word[8] = records(e.animes);
  b.word[9] = records(e.nesteds);
  b.word[10] = records(e.rects);
  b.word[12] = records(e.circles);
  b.word[13] = append(e.anchors.data(), e.anchors.size() * sizeof(Anchor));
  b.word[14] = append(e.positions.data(), e.positions.size() * sizeof(Vec3));
  b.word[15] = append(e.orbits.data(), e.orbits.size() * sizeof(Vec3));
  b.word[16] = append(e.rotations.data(), e.rotations.size() * sizeof(float));
  b.word[17] = append(e.scales.data(), e.scales.size() * sizeof(Vec3));
  b.word[18] = append(e.colours.data(), e.colours.size() * sizeof(Colour));
  b.word[19] = append(e.blends.data(), e.blends.size() * sizeof(int32_t));
  b.word[20] = append(e.event_colours.data(), e.event_colours.size() * sizeof(EventColour));
  b.word[22] = append(e.event_numbers.data(), e.event_numbers.size() * sizeof(int16_t));
  b.word[23] = value(static_cast<uint32_t>(e.presets.size()));
  append(e.presets.data(), e.presets.size() * sizeof(Preset));
  for (int w = 0; w < 24; ++w) b.put<uint32_t>(4 * static_cast<uint32_t>(w), b.word[w]);
  return b;
}

// A solid square: one rectangle layer of `size` units in one colour,
// centred at (x, y), shown from time 0 for the whole `length`.
inline Effect solid_square(float x, float y, float size, Colour colour, uint32_t length) {
  Effect e;
  e.length = length;
  Layer l;
  l.content_type = 5;  // a rectangle
  l.tracks.resize(7);
  l.tracks[0] = Track{{{0, 0, 0}}};
  l.tracks[2] = Track{{{0, 0, 0}}};
  l.tracks[6] = Track{{{0, 0, 0}}};
  e.layers = {l};
  e.positions = {{x, y, 0}};
  e.colours = {colour};
  e.rects = {rect(1, 1, size, size)};
  return e;
}

}  // namespace efc_test

// Builds the battle's data packs: two-level packs (a count, then offsets of
// records from the pack's start; each record a count, then offsets of its
// entries from the record's start; words little-endian) of effect blobs
// (efc_blob.h) or animation blobs (anm_blob.h), and the weapon-animation
// table (a big-endian count, then 16-byte entries of weapon kind + 1). The
// places of every word are kept so that a test can break one.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "support/anm_blob.h"
#include "support/efc_blob.h"

namespace battle_test {

struct Pack {
  std::vector<uint8_t> bytes;
  std::vector<uint32_t> records;               // each record's offset from the pack's start
  std::vector<std::vector<uint32_t>> entries;  // each entry's offset from the pack's start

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
  // Where the words are: the pack's count, record r's offset, record r's
  // count and the offset of its entry e.
  static uint32_t count_word() { return 0; }
  static uint32_t record_word(uint32_t r) { return 4 + 4 * r; }
  uint32_t entry_count_word(uint32_t r) const { return records[r]; }
  uint32_t entry_word(uint32_t r, uint32_t e) const { return records[r] + 4 + 4 * e; }
};

using Bytes = std::vector<uint8_t>;

inline Pack two_level(const std::vector<std::vector<Bytes>>& records) {
  Pack p;
  auto w32 = [&p](uint32_t at, uint32_t v) { std::memcpy(p.bytes.data() + at, &v, 4); };
  p.bytes.assign(4 + 4 * records.size(), 0);
  w32(0, static_cast<uint32_t>(records.size()));
  for (size_t r = 0; r < records.size(); ++r) {
    const uint32_t at = static_cast<uint32_t>(p.bytes.size());
    p.records.push_back(at);
    p.entries.emplace_back();
    w32(4 + 4 * static_cast<uint32_t>(r), at);
    p.bytes.resize(at + 4 + 4 * records[r].size(), 0);
    w32(at, static_cast<uint32_t>(records[r].size()));
    for (size_t e = 0; e < records[r].size(); ++e) {
      // Entries start on 4-byte boundaries.
      p.bytes.resize((p.bytes.size() + 3) & ~size_t{3}, 0);
      const uint32_t entry = static_cast<uint32_t>(p.bytes.size());
      p.entries[r].push_back(entry);
      w32(at + 4 + 4 * static_cast<uint32_t>(e), entry - at);
      p.bytes.insert(p.bytes.end(), records[r][e].begin(), records[r][e].end());
    }
  }
  return p;
}

inline Pack effect_pack(const std::vector<std::vector<efc_test::Effect>>& groups) {
  std::vector<std::vector<Bytes>> r;
  for (const auto& g : groups) {
    r.emplace_back();
    for (const efc_test::Effect& e : g) r.back().push_back(efc_test::build(e).bytes);
  }
  return two_level(r);
}

inline Pack anime_pack(const std::vector<std::vector<anm_test::Blob>>& sections) {
  std::vector<std::vector<Bytes>> r;
  for (const auto& s : sections) {
    r.emplace_back();
    for (const anm_test::Blob& b : s) r.back().push_back(b.bytes);
  }
  return two_level(r);
}

// An animation of one 4 x 4 part whose image table lists {p, q} per image.
inline anm_test::Blob anime_with_images(const std::vector<std::pair<int16_t, int16_t>>& images) {
  std::vector<int16_t> q;
  for (const auto& i : images) q.push_back(i.second);
  anm_test::Blob b = anm_test::build(q, {{0, 0, 0, 4, 4}}, {anm_test::Anime{{{1, {{0, 0, 0}}}}, {}}});
  for (size_t k = 0; k < images.size(); ++k) b.put<int16_t>(b.info + 8 + 4 * static_cast<uint32_t>(k), images[k].first);
  return b;
}

// The weapon-animation table: the count (big-endian s16), then the entries.
inline Bytes weapon_table(const std::vector<std::array<uint8_t, 16>>& entries, int16_t count) {
  Bytes b{static_cast<uint8_t>(static_cast<uint16_t>(count) >> 8), static_cast<uint8_t>(count & 0xff)};
  for (const auto& e : entries) b.insert(b.end(), e.begin(), e.end());
  return b;
}
inline Bytes weapon_table(const std::vector<std::array<uint8_t, 16>>& entries) {
  return weapon_table(entries, static_cast<int16_t>(entries.size()));
}

// A resource layer of an effect: kind, a and b, no tracks.
inline efc_test::Layer resource(int16_t kind, int16_t a, int16_t b, uint16_t mark = 0) {
  efc_test::Layer l;
  l.kind = mark;
  l.content_type = kind;
  l.a = a;
  l.b = b;
  return l;
}

// An effect of an event layer, then `images` image layers of animation
// `anime`, each an animation control at x = 16 per layer (the number and
// word effects of the result display).
inline efc_test::Effect display_effect(int images, uint32_t length, int16_t anime) {
  std::vector<efc_test::Layer> layers;
  efc_test::Layer events;
  events.kind = 1;
  layers.push_back(events);
  efc_test::Effect e;
  for (int i = 0; i < images; ++i) {
    efc_test::Layer l = resource(anime, 6, 0);
    l.tracks = {efc_test::Track{{{0, 0, 0}}}, efc_test::Track{}, efc_test::Track{{{0, 0, static_cast<int16_t>(i)}}}};
    layers.push_back(l);
    e.positions.push_back({16.0f * static_cast<float>(i + 1), 0.0f, 0.0f});
  }
  e.length = length;
  e.layers = layers;
  e.animes = {efc_test::anime(1, 1, 0, 0, 0, 1.0f)};
  return e;
}

// The effectpack fuzzer's input: the effect pack's and the animation pack's
// sizes (u32 each), the two packs, then the weapon-animation table.
inline Bytes fuzz_input(const Bytes& effects, const Bytes& animes, const Bytes& weapons) {
  Bytes b(8 + effects.size() + animes.size() + weapons.size(), 0);
  const uint32_t n[2] = {static_cast<uint32_t>(effects.size()), static_cast<uint32_t>(animes.size())};
  std::memcpy(b.data(), n, 8);
  std::copy(effects.begin(), effects.end(), b.begin() + 8);
  std::copy(animes.begin(), animes.end(), b.begin() + 8 + static_cast<ptrdiff_t>(effects.size()));
  std::copy(weapons.begin(), weapons.end(), b.end() - static_cast<ptrdiff_t>(weapons.size()));
  return b;
}

// An effect of these layers and length.
inline efc_test::Effect effect(std::vector<efc_test::Layer> layers, uint32_t length = 30) {
  efc_test::Effect e;
  e.length = length;
  e.layers = std::move(layers);
  return e;
}

// An effect pack of `effects` effect numbers with `variants` variants each,
// every effect empty and telling itself apart by its length (1000 + 100 x
// number + variant), with `presets` presets.
inline Pack numbered_effect_pack(int effects, int variants, int presets) {
  std::vector<std::vector<efc_test::Effect>> groups;
  for (int e = 0; e < effects; ++e) {
    std::vector<efc_test::Effect> group;
    for (int v = 0; v < variants; ++v) {
      efc_test::Effect x = effect({}, static_cast<uint32_t>(1000 + 100 * e + v));
      x.presets.resize(static_cast<size_t>(presets));
      group.push_back(x);
    }
    groups.push_back(group);
  }
  return effect_pack(groups);
}

}  // namespace battle_test

// Builds animation data blobs (little-endian): the header, the info record
// with its texture references, and the part, animation, loop, frame and cell
// tables, in that order. The places of the pieces are kept so that a test
// can break one.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace anm_test {

// Describes an animation set as plain structs and flattens it into one byte vector. Frames own
// their cells and animations own their frames and loops, while build() spreads these into shared
// tables and replaces the nesting with a count and a first index. It sizes the tables first, then
// fills them in the same nested order, so the indexes agree with the positions. The returned Blob
// keeps the table offsets beside the bytes, for later reads and patches through get and put.
struct Part {
  int16_t texture, u, v, w, h;
};
struct Cell {
  int16_t part, x, y;
  int16_t transform = 0;
  uint32_t color = 0xFFFFFFFFu;
  float rotation = 0;
};
struct Frame {
  int16_t duration;
  std::vector<Cell> cells;
};
struct Loop {
  int16_t start, end, limit;
};
struct Anime {
  std::vector<Frame> frames;
  std::vector<Loop> loops;
};

struct Blob {
  std::vector<uint8_t> bytes;
  // Offsets of the tables and of each animation's record.
  uint32_t info = 0, parts = 0, animes = 0, loops = 0, frames = 0, cells = 0;

  // T sets how many bytes are overwritten, so name it when patching: a bare literal is an int and
  // would also overwrite the field after a 16-bit one. Nothing checks the range; at + sizeof(T)
  // must stay within bytes.
  template <typename T>
  void put(uint32_t at, T v) {
    // Copied bytewise because fields may be unaligned: with one texture and one part the animation
    // table starts at 46.
    std::memcpy(bytes.data() + at, &v, sizeof v);
  }
  template <typename T>
  T get(uint32_t at) const {
    T v;
    std::memcpy(&v, bytes.data() + at, sizeof v);
    return v;
  }
};

inline Blob build(const std::vector<int16_t>& textures, const std::vector<Part>& parts,
                  const std::vector<Anime>& animes) {
  Blob b;
  // Totals over all animations are needed first, since each table's offset depends on the sizes of
  // those before it.
  size_t loop_n = 0, frame_n = 0, cell_n = 0;
  for (const Anime& a : animes) {
    loop_n += a.loops.size();
    frame_n += a.frames.size();
    for (const Frame& f : a.frames) cell_n += f.cells.size();
  }
  // The info record follows the six 4-byte header words. With 2 textures, 3 parts, 1 animation, 1
  // loop and 2 frames, the tables start at 40, 70, 86, 92 and 108.
  b.info = 24;
  b.parts = b.info + 8 + 4 * static_cast<uint32_t>(textures.size());
  b.animes = b.parts + 10 * static_cast<uint32_t>(parts.size());
  b.loops = b.animes + 16 * static_cast<uint32_t>(animes.size());
  b.frames = b.loops + 6 * static_cast<uint32_t>(loop_n);
  b.cells = b.frames + 8 * static_cast<uint32_t>(frame_n);
  // Zero filling matters: bytes that no put reaches, such as 6 to 9 of a cell, stay zero.
  b.bytes.assign(b.cells + 20 * cell_n, 0);
  const uint32_t header[6] = {b.info, b.parts, b.animes, b.loops, b.frames, b.cells};
  for (int k = 0; k < 6; ++k) b.put<uint32_t>(4 * k, header[k]);
  b.put<uint32_t>(b.info, static_cast<uint32_t>(animes.size()));
  b.put<int16_t>(b.info + 4, static_cast<int16_t>(parts.size()));
  b.put<int16_t>(b.info + 6, static_cast<int16_t>(textures.size()));
  // A reference takes 4 bytes, with the texture number in the upper two.
  for (size_t k = 0; k < textures.size(); ++k) b.put<int16_t>(b.info + 8 + 4 * k + 2, textures[k]);
  for (size_t k = 0; k < parts.size(); ++k) {
    const Part& p = parts[k];
    const int16_t v[5] = {p.texture, p.u, p.v, p.w, p.h};
    for (int j = 0; j < 5; ++j) b.put<int16_t>(b.parts + 10 * k + 2 * j, v[j]);
  }
  // These run on across animations and are never reset: if the first animation has 2 frames, the
  // second one's record stores 2 as its first frame. They are entry indexes, unlike the header's
  // byte offsets.
  uint32_t loop_i = 0, frame_i = 0, cell_i = 0;
  for (size_t n = 0; n < animes.size(); ++n) {
    const Anime& a = animes[n];
    const uint32_t at = b.animes + 16 * static_cast<uint32_t>(n);
    b.put<uint32_t>(at, static_cast<uint32_t>(a.frames.size()));
    b.put<int32_t>(at + 4, static_cast<int32_t>(frame_i));
    b.put<int32_t>(at + 8, static_cast<int32_t>(a.loops.size()));
    b.put<int32_t>(at + 12, static_cast<int32_t>(loop_i));
    for (const Loop& l : a.loops) {
      const uint32_t lp = b.loops + 6 * loop_i++;
      b.put<int16_t>(lp, l.start);
      b.put<int16_t>(lp + 2, l.end);
      b.put<int16_t>(lp + 4, l.limit);
    }
    for (const Frame& f : a.frames) {
      const uint32_t fp = b.frames + 8 * frame_i++;
      b.put<int16_t>(fp, f.duration);
      b.put<int16_t>(fp + 2, static_cast<int16_t>(f.cells.size()));
      b.put<int32_t>(fp + 4, static_cast<int32_t>(cell_i));
      for (const Cell& c : f.cells) {
        const uint32_t cp = b.cells + 20 * cell_i++;
        b.put<int16_t>(cp, c.part);
        b.put<int16_t>(cp + 2, c.x);
        b.put<int16_t>(cp + 4, c.y);
        b.put<int16_t>(cp + 10, c.transform);
        b.put<uint32_t>(cp + 12, c.color);
        b.put<float>(cp + 16, c.rotation);
      }
    }
  }
  return b;
}

}  // namespace anm_test

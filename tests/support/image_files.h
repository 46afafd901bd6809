// The game's image files for the tests that load them: real PNG files from
// stb_image_write, IN files (a 4-byte header before a PNG) and ICP files (a
// 12-byte header before a PNG that carries the palette-and-index stream).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

inline std::string png_of(int w, int h, const std::vector<uint8_t>& rgba) {
  std::string out;
  stbi_write_png_to_func(
      [](void* c, void* data, int size) { static_cast<std::string*>(c)->append(static_cast<char*>(data), size); }, &out,
      w, h, 4, rgba.data(), w * 4);
  return out;
}

inline std::string in_file(uint8_t flags, const std::string& png) { return std::string("IN?") + char(flags) + png; }

inline std::string le16(int v) { return {char(v & 0xff), char((v >> 8) & 0xff)}; }

// An ICP stream (from its byte 4 on: the palette, then the indices) in an
// encoded image: its first pixel the channel map (R carries stream byte 0,
// G byte 1, B byte 2, alpha nothing), three stream bytes a pixel.
inline std::string icp_png(const std::vector<uint8_t>& stream_from_4, uint8_t map_r = 0, uint8_t map_g = 1,
                           uint8_t map_b = 2) {
  std::vector<uint8_t> stream = {map_r, map_g, map_b, 0x99};
  stream.insert(stream.end(), stream_from_4.begin(), stream_from_4.end());
  const size_t pixels = (stream.size() + 2) / 3;
  const int w = 16, h = static_cast<int>((pixels + w - 1) / w);
  stream.resize(static_cast<size_t>(w) * h * 3, 0);
  std::vector<uint8_t> rgba;
  for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i)
    rgba.insert(rgba.end(), {stream[3 * i], stream[3 * i + 1], stream[3 * i + 2], 0x80});
  return png_of(w, h, rgba);
}
inline std::string icp_file(uint8_t flags, int iw, int ih, int tw, int th, const std::string& png) {
  return std::string("ICP") + char(flags) + le16(iw) + le16(ih) + le16(tw) + le16(th) + png;
}
// A palette where colour k is (k, 255 - k, k / 2, 200 + k % 50), and indices.
inline std::vector<uint8_t> palette_and_indices(int tw, int th) {
  std::vector<uint8_t> s;
  for (int k = 0; k < 256; ++k)
    s.insert(s.end(), {static_cast<uint8_t>(k), static_cast<uint8_t>(255 - k), static_cast<uint8_t>(k / 2),
                       static_cast<uint8_t>(200 + k % 50)});
  for (int i = 0; i < tw * th; ++i) s.push_back(static_cast<uint8_t>(i * 7 + 3));
  return s;
}

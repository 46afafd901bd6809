// A stand-in for the Java side's font rasteriser (runtime/java_methods.h's
// JavaFontRasteriser), for benchmarks and fuzz targets that need glyphs but
// not their look: square cells of the host's height for a size,
// ceil(size * 75 / 64) pixels, cut to the cell limit, with the advance and
// the coverage its user chooses.
#pragma once

#include <cstdint>

inline int stand_in_font_height(float size) {
  const float h = size * 75.0f / 64.0f;
  const int n = static_cast<int>(h);
  return n < h ? n + 1 : n;
}

// A drawFont answer in `out` as the rasteriser gives it (the advance, the
// side n, then n x n coverage words, coverage(i) for word i): n, or -1 when
// out_count words cannot hold it.
template <typename Coverage>
int stand_in_font_cell(uint32_t advance, float size, int limit, uint32_t* out, int64_t out_count, Coverage coverage) {
  int n = stand_in_font_height(size);
  if (limit > 0 && limit < n) n = limit;
  if (n < 2) n = 1;
  const int64_t words = int64_t{n} * n + 2;
  if (out_count < words) return -1;
  out[0] = advance;
  out[1] = static_cast<uint32_t>(n);
  for (int64_t i = 2; i < words; ++i) out[i] = coverage(i);
  return n;
}

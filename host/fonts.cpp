#include "host/fonts.h"

#include <stb/stb_truetype.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "runtime/arith.h"
#include "runtime/copy_cut.h"
#include "runtime/host_layer.h"
#include "runtime/java_state.h"
#include "runtime/log.h"

namespace {

using FontBytes = std::shared_ptr<const std::vector<unsigned char>>;

struct FontFace {
  stbtt_fontinfo info;
  FontBytes bytes;
  bool usable = false;
};

const char* const kFaceFiles[5] = {"NotoSans-Regular.ttf", "NotoSansJP-Regular.otf", "NotoSansSC-Regular.otf",
                                   "NotoSansTC-Regular.otf", "NotoSansKR-Regular.otf"};
// Where a fallback face's own file is absent: its face of the Noto Sans CJK
// collection (Debian's fonts-noto-cjk), in the same folder, found by family.
constexpr const char* kCollectionFile = "NotoSansCJK-Regular.ttc";
const char* const kCollectionFaces[5] = {nullptr, "Noto Sans CJK JP", "Noto Sans CJK SC", "Noto Sans CJK TC",
                                         "Noto Sans CJK KR"};

struct Fonts {
  bool set_up = false;
  FontFace faces[5];
  char folder[1024] = "";
  int fallback_order[4] = {0, 1, 2, 3};
  bool attempted[4] = {};
  bool collection_read = false;
  FontBytes collection;  // null when absent or unreadable
};

Fonts& F() {
  static Fonts fonts;
  return fonts;
}

// The whole file, or null.
FontBytes read_file(const char* path) {
  FontBytes out;
  if (FILE* fp = std::fopen(path, "rb")) {
    if (std::fseek(fp, 0, SEEK_END) == 0) {
      long size = std::ftell(fp);
      if (size > 0 && std::fseek(fp, 0, SEEK_SET) == 0) {
        auto bytes = std::make_shared<std::vector<unsigned char>>(static_cast<size_t>(size));
        if (std::fread(bytes->data(), 1, bytes->size(), fp) == bytes->size()) out = std::move(bytes);
      }
    }
    std::fclose(fp);
  }
  return out;
}

// Makes the face from the font at `offset` of the bytes (-1: none).
bool face_init(FontFace& ff, FontBytes bytes, int offset) {
  ff.usable = bytes != nullptr && offset >= 0 && stbtt_InitFont(&ff.info, bytes->data(), offset) != 0;
  ff.bytes = ff.usable ? std::move(bytes) : nullptr;
  return ff.usable;
}

// A fallback face from the collection, read once and shared by its faces.
bool collection_load(int face) {
  Fonts& f = F();
  if (!f.collection_read) {
    f.collection_read = true;
    char path[1200];
    std::snprintf(path, sizeof path, "%s/%s", f.folder, kCollectionFile);
    f.collection = read_file(path);
  }
  if (f.collection == nullptr) return false;
  const int offset = stbtt_FindMatchingFont(f.collection->data(), kCollectionFaces[face], STBTT_MACSTYLE_NONE);
  return face_init(f.faces[face], f.collection, offset);
}

void fallback_load(int fallback) {
  Fonts& f = F();
  f.attempted[fallback] = true;
  const int face = kFontJapanese + fallback;
  if (!font_load(face, f.folder, kFaceFiles[face])) collection_load(face);
}

// The face a game language's own text needs beside the main face
// (kFontMain: that one alone).
int language_face(int language) {
  switch (language) {
    case 0:
      return kFontJapanese;
    case 6:
      return kFontSimplifiedChinese;
    case 7:
      return kFontTraditionalChinese;
    case 8:
      return kFontKorean;
    default:
      return kFontMain;
  }
}

void set_up() {
  Fonts& f = F();
  f.set_up = true;
  if (const char* env = std::getenv("TRX_FONTS")) {
    copy_cut(f.folder, sizeof f.folder, env);
  } else {
    char exe[1024];
    host_program_path(exe, sizeof exe);
    if (char* slash = std::strrchr(exe, '/')) *slash = '\0';
    int n = std::snprintf(f.folder, sizeof f.folder, "%s/deps/fonts", exe);
    if (n < 0 || static_cast<size_t>(n) >= sizeof f.folder) f.folder[0] = '\0';  // no folder rather than a cut one
  }
  if (!font_load(kFontMain, f.folder, kFaceFiles[kFontMain]))
    log_printf("[font] cannot load %s/%s: text will be blank\n", f.folder, kFaceFiles[kFontMain]);
  static const int kOrders[][4] = {{0, 1, 2, 3}, {1, 0, 2, 3}, {2, 0, 1, 3}, {3, 0, 1, 2}};
  // The language's own face first (Japanese for the others).
  const int needed = language_face(java_font_language());
  const int* order = kOrders[needed == kFontMain ? 0 : needed - kFontJapanese];
  std::memcpy(f.fallback_order, order, sizeof f.fallback_order);
  fallback_load(f.fallback_order[0]);
  // Only the face the language needs is worth a line: the others serve a
  // few names of other languages (the settings menu's language row).
  if (needed != kFontMain && !f.faces[needed].usable)
    log_printf("[font] cannot load %s/%s (nor %s of %s): text will be blank\n", f.folder, kFaceFiles[needed],
               kCollectionFaces[needed], kCollectionFile);
}

// One code point from at most length bytes; 65533 for anything malformed.
uint32_t decode_first(const unsigned char* s, int64_t length) {
  if (length < 1) return 0;
  unsigned c = s[0];
  if (c < 0x80) return c;
  if ((c & 0xe0) == 0xc0 && length >= 2) return (c & 0x1f) << 6 | (s[1] & 0x3f);
  if ((c & 0xf0) == 0xe0 && length >= 3) return (c & 0x0f) << 12 | (s[1] & 0x3f) << 6 | (s[2] & 0x3f);
  if ((c & 0xf8) == 0xf0 && length >= 4)
    return (c & 0x07) << 18 | (s[1] & 0x3f) << 12 | (s[2] & 0x3f) << 6 | (s[3] & 0x3f);
  return 65533;
}

}  // namespace

// In double the product is exact, so sizes just above a multiple of 64/75 round up.
// Not-a-number gives 0 and sizes beyond the int range saturate.
int font_height(float size) { return arm::d2i(std::ceil(static_cast<double>(size) * 1.171875)); }

bool font_load(int face, const char* folder, const char* file) {
  char path[1200];
  std::snprintf(path, sizeof path, "%s/%s", folder, file);
  FontBytes bytes = read_file(path);
  const int offset = bytes != nullptr ? stbtt_GetFontOffsetForIndex(bytes->data(), 0) : -1;
  return face_init(F().faces[face], std::move(bytes), offset);
}

int font_draw_text(const char* text, int64_t length, float size, int limit, uint32_t* out, int64_t out_count) {
  int n = font_height(size);
  if (limit > 0 && limit < n) n = limit;
  if (n < 2) n = 1;
  int64_t words = int64_t{n} * n + 2;
  if (out_count < words) return -1;
  std::memset(out, 0, static_cast<size_t>(words) * 4);
  out[1] = static_cast<uint32_t>(n);

  Fonts& f = F();
  if (!f.set_up) set_up();
  uint32_t cp =
      decode_first(reinterpret_cast<const unsigned char*>(text != nullptr ? text : ""), text != nullptr ? length : 0);

  if (!std::isfinite(size)) return n;  // nothing to rasterise at an infinite or undefined size

  FontFace* face = nullptr;
  int glyph = 0;
  if (f.faces[kFontMain].usable && (glyph = stbtt_FindGlyphIndex(&f.faces[kFontMain].info, int(cp))) != 0) {
    face = &f.faces[kFontMain];
  } else {
    for (int fallback : f.fallback_order) {
      if (!f.attempted[fallback]) fallback_load(fallback);
      FontFace& candidate = f.faces[kFontJapanese + fallback];
      if (candidate.usable && (glyph = stbtt_FindGlyphIndex(&candidate.info, int(cp))) != 0) {
        face = &candidate;
        break;
      }
    }
    if (face == nullptr && f.faces[kFontMain].usable) {
      face = &f.faces[kFontMain];
      glyph = 0;
    }
  }
  if (face == nullptr) return n;

  float scale = stbtt_ScaleForMappingEmToPixels(&face->info, size);
  int advance = 0, bearing = 0;
  stbtt_GetGlyphHMetrics(&face->info, glyph, &advance, &bearing);
  out[0] = static_cast<uint32_t>(static_cast<int>(advance * scale));
  if (cp == 0x20 || cp == 0x3000) return n;

  double a = static_cast<double>(size) * 0.927734;
  int b = static_cast<int>(std::floor(a));
  auto shift = static_cast<float>(a - b);
  int x0, y0, x1, y1;
  stbtt_GetGlyphBitmapBoxSubpixel(&face->info, glyph, scale, scale, 0.0f, shift, &x0, &y0, &x1, &y1);
  int w = x1 - x0, h = y1 - y0;
  if (w <= 0 || h <= 0) return n;
  std::vector<unsigned char> bitmap(static_cast<size_t>(w) * h);
  stbtt_MakeGlyphBitmapSubpixel(&face->info, bitmap.data(), w, h, w, scale, scale, 0.0f, shift, glyph);
  for (int j = 0; j < h; ++j) {
    int row = b + y0 + j;
    if (row < 0 || row >= n) continue;
    for (int i = 0; i < w; ++i) {
      int col = x0 + i;
      unsigned char c = bitmap[static_cast<size_t>(j) * w + i];
      if (c != 0 && col >= 0 && col < n) out[2 + static_cast<size_t>(row) * n + col] = uint32_t{c} << 24;
    }
  }
  return n;
}

void font_reset_for_tests() { F() = Fonts{}; }

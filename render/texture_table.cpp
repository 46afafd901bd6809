/*
 * Converts the pixels of GL texture uploads to RGBA8 and keeps one record per texture name,
 * together with the GPU objects made for it. The two upload entry points check level, size and
 * format first, and only then fetch the bound name's record, set its map_sheet flag and call
 * texture_store. That call classifies the image, passes it to the dump and hands it to the
 * upscaler; texture_upload_gpu is the step that writes texels through the installed back end. The
 * table, back end pointer, flags and conversion buffers are process-wide and unlocked.
 */
#include "render/texture_table.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "render/gl_context.h"
#include "render/gl_enums.h"
#include "render/gl_trace.h"
#include "render/texture_dump.h"
#include "render/upscale.h"
#include "runtime/log.h"

namespace {

// Borrowed, not owned: the struct must outlive its installation, since record destructors call
// through it too.
const TextureGpuBackend* g_backend = nullptr;
// Stays as set until the next gl_set_map_sheet_upload call. Paletted uploads copy it into the
// record; glTexImage2D uploads clear the record's tag whatever it says.
bool g_map_sheet_upload = false;
bool g_host_upload = false;

// Largest upload accepted: 2 GiB of RGBA8 texels (a GL size beyond any
// texture the game makes; guards the size arithmetic).
constexpr uint64_t kMaxUploadBytes = uint64_t{1} << 31;

// Compared in texture_store with image_hash of a 512 x 512 RGBA upload; a match sets
// special_image, which makes the image an upscale candidate.
constexpr uint64_t kSpecialHashes[2] = {0xbbcc4f365bb9f5d7ull, 0x9c3dcfa220539389ull};

TextureTable& table_storage() {
  static TextureTable table;
  return table;
}

}  // namespace

void gl_log(const char* format, ...) {
  char buf[2048];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  if (n < 0) return;
  // vsnprintf returns the length without the terminator: 2047 still fits the buffer, 2048 does
  // not.
  if (static_cast<size_t>(n) < sizeof buf) {
    log_printf("[gl1] %s", buf);
    return;
  }
  std::string big(static_cast<size_t>(n) + 1, '\0');
  // The first vsnprintf used up args, so the list has to be started again for the second pass.
  va_start(args, format);
  std::vsnprintf(big.data(), big.size(), format, args);
  va_end(args);
  log_printf("[gl1] %s", big.c_str());
}

// ---- Records and GPU seam ---------------------------------------------------

TextureRecord::~TextureRecord() { texture_release_gpu(*this); }

// The default member initialisers run first, so the assignment finds null handles and has nothing
// to release.
TextureRecord::TextureRecord(TextureRecord&& o) noexcept { *this = std::move(o); }

TextureRecord& TextureRecord::operator=(TextureRecord&& o) noexcept {
  if (this == &o) return *this;
  texture_release_gpu(*this);
  width = o.width;
  height = o.height;
  gpu_width = o.gpu_width;
  gpu_height = o.gpu_height;
  pixels = std::move(o.pixels);
  upscaled_hash = o.upscaled_hash;
  gpu_scale = o.gpu_scale;
  pending_scale = o.pending_scale;
  pending_hash = o.pending_hash;
  format = o.format;
  min_filter = o.min_filter;
  mag_filter = o.mag_filter;
  wrap_s = o.wrap_s;
  wrap_t = o.wrap_t;
  gpu_texture = o.gpu_texture;
  gpu_view = o.gpu_view;
  bind_group = o.bind_group;
  // Ownership has moved: without these nulls the source's destructor would release the same
  // handles again.
  o.gpu_texture = nullptr;
  o.gpu_view = nullptr;
  o.bind_group = nullptr;
  host_texture = o.host_texture;
  map_sheet = o.map_sheet;
  special_image = o.special_image;
  edge_color = o.edge_color;
  return *this;
}

void texture_set_gpu_backend(const TextureGpuBackend* backend) { g_backend = backend; }
const TextureGpuBackend* texture_gpu_backend() { return g_backend; }
bool texture_gpu_ready() {
  return g_backend != nullptr && g_backend->device_ready != nullptr && g_backend->device_ready();
}

void texture_drop_bind_group(TextureRecord& r) {
  if (r.bind_group != nullptr && g_backend != nullptr && g_backend->release_bind_group != nullptr)
    g_backend->release_bind_group(r.bind_group);
  r.bind_group = nullptr;
}

static void release_view(TextureRecord& r) {
  if (r.gpu_view != nullptr && g_backend != nullptr && g_backend->release_view != nullptr)
    g_backend->release_view(r.gpu_view);
  r.gpu_view = nullptr;
}

static void release_texture(TextureRecord& r) {
  if (r.gpu_texture != nullptr && g_backend != nullptr && g_backend->release_texture != nullptr)
    g_backend->release_texture(r.gpu_texture);
  r.gpu_texture = nullptr;
}

void texture_release_gpu(TextureRecord& r) {
  texture_drop_bind_group(r);
  release_view(r);
  release_texture(r);
  // clear() would keep the capacity; swapping with an empty temporary gives the memory back.
  std::vector<uint8_t>().swap(r.pixels);
}

TextureTable& texture_table() { return table_storage(); }

// References into an unordered_map survive rehashing, so the result stays valid until that name is
// erased or the table cleared.
TextureRecord& texture_record_for(uint32_t name) { return table_storage()[name]; }

TextureRecord* texture_find(uint32_t name) {
  auto& t = table_storage();
  auto it = t.find(name);
  return it == t.end() ? nullptr : &it->second;
}

// Erasing runs ~TextureRecord, which releases the GPU objects.
bool texture_delete(uint32_t name) { return table_storage().erase(name) != 0; }

void texture_table_clear() { table_storage().clear(); }

// ---- Sampling state ---------------------------------------------------------

void gl_ctx_tex_parameter(uint32_t, uint32_t pname, int32_t value) {
  // The target argument is ignored. The record is fetched before pname is looked at, so even an
  // unsupported parameter creates one with defaults.
  TextureRecord& r = texture_record_for(gl_context.bound_texture);
  uint32_t v = static_cast<uint32_t>(value);
  switch (pname) {
    case gl::TEXTURE_MAG_FILTER:
      r.mag_filter = v;
      break;
    case gl::TEXTURE_MIN_FILTER:
      r.min_filter = v;
      break;
    case gl::TEXTURE_WRAP_S:
      r.wrap_s = v;
      break;
    case gl::TEXTURE_WRAP_T:
      r.wrap_t = v;
      break;
    default:
      return;
  }
  texture_drop_bind_group(r);
}

// ---- Uploads ----------------------------------------------------------------

void gl_set_map_sheet_upload(int flag) { g_map_sheet_upload = flag != 0; }
bool gl_map_sheet_upload() { return g_map_sheet_upload; }
void gl_set_host_upload(bool on) { g_host_upload = on; }
bool gl_host_upload() { return g_host_upload; }

static bool upload_size_ok(int32_t width, int32_t height) {
  // Needs positive sizes, as a negative one would turn into a huge unsigned number. Two int32_t
  // maxima times 4 stay below 2^64, so the product cannot wrap; 16384 x 32768 gives exactly 2^31
  // and is accepted.
  return static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4 <= kMaxUploadBytes;
}

// Scales 0..31 to 0..255, rounding down: 1 gives 8, 16 gives 131, 31 gives 255.
static inline uint8_t expand5(uint32_t x) { return static_cast<uint8_t>(x * 255 / 31); }
static inline uint8_t expand6(uint32_t x) { return static_cast<uint8_t>(x * 255 / 63); }

// Bytes per texel of an unsigned-byte upload; 0 for a format without one.
static int byte_texel_size(uint32_t format) {
  switch (format) {
    case gl::ALPHA:
    case gl::LUMINANCE:
      return 1;
    case gl::LUMINANCE_ALPHA:
      return 2;
    case gl::RGB:
      return 3;
    case gl::RGBA:
      return 4;
    default:
      return 0;
  }
}

uint64_t texture_upload_bytes(int32_t width, int32_t height, uint32_t format, uint32_t type) {
  if (width <= 0 || height <= 0) return 0;
  const uint64_t w = static_cast<uint64_t>(width), h = static_cast<uint64_t>(height);
  if (type == gl::UNSIGNED_BYTE) {
    const uint64_t bpp = static_cast<uint64_t>(byte_texel_size(format));
    if (bpp == 0) return 0;
    // Rows round up to a multiple of 4 except the last: 3 x 2 RGB has 9-byte rows, so 12 * 1 + 9 =
    // 21.
    return ((w * bpp + 3) & ~uint64_t{3}) * (h - 1) + w * bpp;
  }
  if (type == gl::UNSIGNED_SHORT_4_4_4_4 || type == gl::UNSIGNED_SHORT_5_5_5_1 || type == gl::UNSIGNED_SHORT_5_6_5)
    return w * h * 2;
  return 0;
}

// The caller guarantees positive sizes and, for non-null data, at least texture_upload_bytes
// readable bytes. recorded_format is written even when the result is false.
bool texture_convert_upload(int32_t width, int32_t height, uint32_t format, uint32_t type, const uint8_t* data,
                            std::vector<uint8_t>& out, uint32_t& recorded_format) {
  size_t texels = static_cast<size_t>(width) * static_cast<size_t>(height);
  // A packed 16-bit type fixes the recorded format by itself; the format argument counts only for
  // other types.
  switch (type) {
    case gl::UNSIGNED_SHORT_5_6_5:
      recorded_format = gl::RGB;
      break;
    case gl::UNSIGNED_SHORT_4_4_4_4:
    case gl::UNSIGNED_SHORT_5_5_5_1:
      recorded_format = gl::RGBA;
      break;
    default:
      recorded_format = format;
      break;
  }
  // Comes before the format checks, so an upload without data succeeds even for an unknown format
  // or type.
  if (data == nullptr) {
    out.assign(texels * 4, 0);
    return true;
  }
  if (type == gl::UNSIGNED_BYTE) {
    const int bpp = byte_texel_size(format);
    if (bpp == 0) return false;
    size_t stride = (static_cast<size_t>(width) * bpp + 3) & ~size_t{3};
    out.resize(texels * 4);
    uint8_t* d = out.data();
    for (int32_t y = 0; y < height; ++y) {
      const uint8_t* s = data + stride * static_cast<size_t>(y);
      for (int32_t x = 0; x < width; ++x, d += 4) {
        switch (format) {
          case gl::ALPHA:
            d[0] = d[1] = d[2] = 255;
            d[3] = s[0];
            s += 1;
            break;
          case gl::LUMINANCE:
            d[0] = d[1] = d[2] = s[0];
            d[3] = 255;
            s += 1;
            break;
          case gl::LUMINANCE_ALPHA:
            d[0] = d[1] = d[2] = s[0];
            d[3] = s[1];
            s += 2;
            break;
          case gl::RGB:
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
            d[3] = 255;
            s += 3;
            break;
          // Only RGBA gets here, since unknown formats have already returned with a texel size of
          // 0.
          default:
            std::memcpy(d, s, 4);
            s += 4;
            break;
        }
      }
    }
    return true;
  }
  if (type != gl::UNSIGNED_SHORT_4_4_4_4 && type != gl::UNSIGNED_SHORT_5_5_5_1 && type != gl::UNSIGNED_SHORT_5_6_5)
    return false;
  out.resize(texels * 4);
  uint8_t* d = out.data();
  for (size_t i = 0; i < texels; ++i, d += 4) {
    uint16_t v;
    // memcpy because data need not be 2-byte aligned; the value is taken in host byte order.
    std::memcpy(&v, data + 2 * i, 2);
    switch (type) {
      case gl::UNSIGNED_SHORT_4_4_4_4:
        // 15 * 17 = 255, so a nibble is simply repeated: 0x1234 becomes 0x11, 0x22, 0x33, 0x44.
        d[0] = static_cast<uint8_t>(((v >> 12) & 15) * 17);
        d[1] = static_cast<uint8_t>(((v >> 8) & 15) * 17);
        d[2] = static_cast<uint8_t>(((v >> 4) & 15) * 17);
        d[3] = static_cast<uint8_t>((v & 15) * 17);
        break;
      case gl::UNSIGNED_SHORT_5_5_5_1:
        d[0] = expand5((v >> 11) & 31);
        d[1] = expand5((v >> 6) & 31);
        d[2] = expand5((v >> 1) & 31);
        d[3] = (v & 1) ? 255 : 0;
        break;
      default:
        d[0] = expand5((v >> 11) & 31);
        d[1] = expand6((v >> 5) & 63);
        d[2] = expand5(v & 31);
        d[3] = 255;
        break;
    }
  }
  return true;
}

void gl_ctx_tex_image(int32_t level, int32_t width, int32_t height, uint32_t format, uint32_t type,
                      const uint8_t* data) {
  if (level != 0 || width <= 0 || height <= 0) return;
  if (!upload_size_ok(width, height)) {
    gl_log("glTexImage2D: size %dx%d too large\n", width, height);
    return;
  }
  // Reused by the next upload, so whoever needs the texels after this call must copy them.
  static std::vector<uint8_t> buffer;
  uint32_t recorded = format;
  if (!texture_convert_upload(width, height, format, type, data, buffer, recorded)) {
    gl_log("glTexImage2D: unhandled format %#x type %#x\n", format, type);
    return;
  }
  // Fetched only after the conversion worked, so a refused upload neither changes nor creates a
  // record.
  uint32_t name = gl_context.bound_texture;
  TextureRecord& r = texture_record_for(name);
  r.map_sheet = 0;
  texture_store(r, name, width, height, recorded, buffer.data());
}

void gl_ctx_compressed_tex_image(int32_t level, uint32_t internal_format, int32_t width, int32_t height,
                                 int32_t image_size, const uint8_t* data) {
  if (level != 0 || width <= 0 || height <= 0 || data == nullptr) return;
  if (internal_format != gl::PALETTE8_RGBA8_OES) {
    gl_log("glCompressedTexImage2D: unhandled format %#x\n", internal_format);
    return;
  }
  // 256 palette entries of 4 bytes come first, then one index byte per texel: 3 x 2 needs 1024 + 6
  // = 1030 bytes. The product is taken in 64 bits because it can exceed int32_t.
  if (static_cast<int64_t>(image_size) < static_cast<int64_t>(width) * height + 1024) {
    gl_log("glCompressedTexImage2D: short data (%d for %dx%d)\n", image_size, width, height);
    return;
  }
  // image_size bounds width x height here, so the sizes are small enough.
  size_t texels = static_cast<size_t>(width) * static_cast<size_t>(height);
  static std::vector<uint8_t> buffer;
  buffer.resize(texels * 4);
  const uint8_t* palette = data;
  const uint8_t* index = data + 1024;
  for (size_t i = 0; i < texels; ++i) std::memcpy(&buffer[4 * i], palette + 4 * index[i], 4);
  uint32_t name = gl_context.bound_texture;
  TextureRecord& r = texture_record_for(name);
  // Must precede texture_store, which reads the tag to choose between hashing a 512 x 512 image
  // and accepting it as a sheet.
  r.map_sheet = g_map_sheet_upload ? 1 : 0;
  texture_store(r, name, width, height, gl::RGBA, buffer.data());
  if (g_map_sheet_upload && std::getenv("TRX_MAPSEAM_LOG") != nullptr)
    log_printf("mapseam: map sheet tagged: tex %u %dx%d\n", name, width, height);
}

// ---- Storing ----------------------------------------------------------------

static uint32_t top_rows_colour(const uint8_t* rgba, int32_t width, int32_t height) {
  if (height <= 0 || width <= 0) return 0;
  int32_t rows = height < 4 ? height : 4;
  uint64_t sum[3] = {0, 0, 0}, count = 0;
  const uint8_t* p = rgba;
  for (int64_t i = 0, n = static_cast<int64_t>(rows) * width; i < n; ++i, p += 4) {
    // Fully transparent texels have no visible colour and would skew the average; any other alpha
    // counts with full weight.
    if (p[3] == 0) continue;
    sum[0] += p[0];
    sum[1] += p[1];
    sum[2] += p[2];
    ++count;
  }
  // Unambiguous as "none", because a real average always has 0xFF in its low byte.
  if (count == 0) return 0;
  return static_cast<uint32_t>(sum[0] / count) << 24 | static_cast<uint32_t>(sum[1] / count) << 16 |
         static_cast<uint32_t>(sum[2] / count) << 8 | 0xFFu;
}

// Fills in size, format and flags before the dump and the upscaler are given the record.
// host_texture and map_sheet are inputs that must already be right.
void texture_store(TextureRecord& r, uint32_t name, int32_t width, int32_t height, uint32_t format,
                   const uint8_t* rgba) {
  r.format = format;
  r.width = width;
  r.height = height;
  r.edge_color = top_rows_colour(rgba, width, height);

  bool host = g_host_upload;
  r.special_image = 0;
  if (!host && width == 512 && height == 512 && format == gl::RGBA && !r.host_texture && !r.map_sheet) {
    uint64_t h = image_hash(rgba, 512, 512);
    r.special_image = (h == kSpecialHashes[0] || h == kSpecialHashes[1]) ? 1 : 0;
  }

  bool candidate = false;
  if (!host && format == gl::RGBA && !r.host_texture) {
    // Sprites up to 256 x 512 qualify by size; 512 x 512 qualifies only as a map sheet or a
    // recognised image.
    candidate = (width >= 2 && width <= 256 && height >= 2 && height <= 512) ||
                (width == 512 && height == 512 && r.map_sheet) || r.special_image;
  }

  texture_dump_store(r, name, rgba, !host && !r.host_texture);

  // A copy is needed because rgba usually lies in an upload buffer that the next upload
  // overwrites. Otherwise the copy of an earlier image is freed, so stale pixels never remain.
  if (candidate)
    r.pixels.assign(rgba, rgba + static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  else
    std::vector<uint8_t>().swap(r.pixels);

  upscale_submit_texture(r, rgba, name);
}

uint32_t gl_texture_edge_color(uint32_t name) {
  const TextureRecord* r = texture_find(name);
  return r != nullptr ? r->edge_color : 0;
}

void texture_upload_gpu(TextureRecord& r, const uint8_t* image, int32_t scale, uint64_t hash) {
  int32_t w = r.width * scale, h = r.height * scale;
  // Without a device the record gets its scale-1 size and stops waiting for an upscale; no texels
  // reach the GPU.
  if (!texture_gpu_ready()) {
    r.gpu_width = r.width;
    r.gpu_height = r.height;
    r.pending_scale = 0;
    return;
  }
  // A texture of the right size is rewritten in place. Going from 2 x 8 at scale 1 to scale 2
  // needs 4 x 16, so that one is replaced.
  if (r.gpu_texture == nullptr || r.gpu_width != w || r.gpu_height != h) {
    WGPUTexture tex = nullptr;
    WGPUTextureView view = nullptr;
    if (g_backend->create_texture != nullptr) g_backend->create_texture(w, h, &tex, &view);
    texture_drop_bind_group(r);
    release_view(r);
    release_texture(r);
    r.gpu_texture = tex;
    r.gpu_view = view;
    r.gpu_width = w;
    r.gpu_height = h;
  }
  if (r.gpu_texture != nullptr && g_backend->write_texture != nullptr)
    g_backend->write_texture(r.gpu_texture, image, w, h);
  r.gpu_scale = scale;
  r.upscaled_hash = scale >= 2 ? hash : 0;
  // Needed for the in-place case too, where the branch above did not drop the bind group.
  texture_drop_bind_group(r);
}

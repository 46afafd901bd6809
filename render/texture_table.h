// The texture table: one TextureRecord per texture name, the uploads that
// fill it (converted to RGBA8), and the seam through which the GPU back end
// creates and writes the WebGPU textures.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

// WebGPU handles as webgpu.h declares them (opaque pointers).
typedef struct WGPUTextureImpl* WGPUTexture;
typedef struct WGPUTextureViewImpl* WGPUTextureView;
typedef struct WGPUBindGroupImpl* WGPUBindGroup;

struct TextureRecord {
  int32_t width = 0;  // texels of the last level-0 upload
  int32_t height = 0;
  int32_t gpu_width = 0;  // size of the WebGPU texture (width x gpu_scale)
  int32_t gpu_height = 0;
  std::vector<uint8_t> pixels;  // RGBA8 copy, kept only for upscale candidates
  uint64_t upscaled_hash = 0;   // key hash of the upscaled image on the GPU; 0 at scale 1
  int32_t gpu_scale = 1;
  int32_t pending_scale = 0;  // scale of the upscale waited for; 0 = none
  uint64_t pending_hash = 0;
  uint32_t format = 0x1908;      // GL_RGBA
  uint32_t min_filter = 0x2702;  // GL_NEAREST_MIPMAP_LINEAR
  uint32_t mag_filter = 0x2601;  // GL_LINEAR
  uint32_t wrap_s = 0x2901;      // GL_REPEAT
  uint32_t wrap_t = 0x2901;
  WGPUTexture gpu_texture = nullptr;   // owned
  WGPUTextureView gpu_view = nullptr;  // owned, the default view of gpu_texture
  WGPUBindGroup bind_group = nullptr;  // owned cache of the pass recorder
  uint8_t host_texture = 0;            // overlay image or map-layer target: never kept, dumped or upscaled
  uint8_t map_sheet = 0;               // the last upload was a map chip sheet
  uint8_t special_image = 0;           // one of the two recognised 512 x 512 images
  uint32_t edge_color = 0;             // average of the top rows, R<<24|G<<16|B<<8|0xFF; 0 = none

  TextureRecord() = default;
  ~TextureRecord();  // releases the GPU objects through the back end
  TextureRecord(const TextureRecord&) = delete;
  TextureRecord& operator=(const TextureRecord&) = delete;
  TextureRecord(TextureRecord&& other) noexcept;
  TextureRecord& operator=(TextureRecord&& other) noexcept;
};

// What the GPU back end installs so that uploads reach WebGPU. Every member
// may be null; with no back end (or device_ready answering false) an upload
// only records the sizes.
struct TextureGpuBackend {
  // Whether the WebGPU device exists.
  bool (*device_ready)();
  // A 2-D RGBA8Unorm texture of w x h texels (copy destination and texture
  // binding, one mip, one sample) and its default view.
  void (*create_texture)(int32_t w, int32_t h, WGPUTexture* texture, WGPUTextureView* view);
  // Writes w x h RGBA8 texels (w x 4 bytes a row) to mip 0 at the origin.
  void (*write_texture)(WGPUTexture texture, const uint8_t* rgba, int32_t w, int32_t h);
  void (*release_texture)(WGPUTexture texture);
  void (*release_view)(WGPUTextureView view);
  void (*release_bind_group)(WGPUBindGroup group);
};
// Installs the back end (null: none). The table keeps the pointer.
void texture_set_gpu_backend(const TextureGpuBackend* backend);
const TextureGpuBackend* texture_gpu_backend();
bool texture_gpu_ready();

// The table (name -> record); its iteration order carries no meaning.
using TextureTable = std::unordered_map<uint32_t, TextureRecord>;
TextureTable& texture_table();
// Find or create with the defaults.
TextureRecord& texture_record_for(uint32_t name);
// Find without creating; null when the name has no record.
TextureRecord* texture_find(uint32_t name);
// Removes the record of a name (releasing its GPU objects); false when none.
bool texture_delete(uint32_t name);
// Removes every record (shutdown, tests).
void texture_table_clear();

// Releases and clears the cached bind group.
void texture_drop_bind_group(TextureRecord& record);
// Releases bind group, view and texture (in that order) and frees pixels.
void texture_release_gpu(TextureRecord& record);

void gl_ctx_tex_parameter(uint32_t target, uint32_t pname, int32_t value);
void gl_ctx_tex_image(int32_t level, int32_t width, int32_t height, uint32_t format, uint32_t type,
                      const uint8_t* data);
void gl_ctx_compressed_tex_image(int32_t level, uint32_t internal_format, int32_t width, int32_t height,
                                 int32_t image_size, const uint8_t* data);
void gl_set_map_sheet_upload(int flag);
bool gl_map_sheet_upload();
// Raised by the overlay image draw around its own upload.
void gl_set_host_upload(bool on);
bool gl_host_upload();

// Records a converted image in a record and hands it to the upscaler.
void texture_store(TextureRecord& record, uint32_t name, int32_t width, int32_t height, uint32_t format,
                   const uint8_t* rgba);
// edge_color of a name's record, 0 without one (never creates a record).
uint32_t gl_texture_edge_color(uint32_t name);
// Puts (width x scale) x (height x scale) RGBA8 texels on the GPU.
void texture_upload_gpu(TextureRecord& record, const uint8_t* image, int32_t scale, uint64_t hash);

// The bytes a glTexImage2D upload's pixels span for texture_convert_upload:
// byte texels in rows padded to 4 bytes (the last row unpadded), 16-bit
// texels packed; 0 for a width or height below 1 and for a format and type
// it does not handle (it reads nothing then).
uint64_t texture_upload_bytes(int32_t width, int32_t height, uint32_t format, uint32_t type);

// Conversion of a glTexImage2D upload to RGBA8: false (and out untouched)
// for a format/type that is not handled. recorded_format receives the
// format the record keeps.
bool texture_convert_upload(int32_t width, int32_t height, uint32_t format, uint32_t type, const uint8_t* data,
                            std::vector<uint8_t>& out, uint32_t& recorded_format);

// The renderer's log: "[gl1] " and the message on standard error.
void gl_log(const char* format, ...) __attribute__((format(printf, 1, 2)));

/*
 * Writes textures as numbered PNG files into the folder named by TRX_TEXDUMP and logs what each
 * one is. The variable is read at the first store call and remembered; without a folder a store
 * returns at once. The running number keeps file names distinct.
 */
#include "render/texture_dump.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "render/gl_enums.h"
#include "render/gl_trace.h"
#include "render/texture_table.h"
#include "render/upscale.h"

// The PNG encoder, private to this file.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace {
// Once set, later changes of the environment are ignored until the reset.
bool g_read = false;
std::string g_folder;
int g_counter = 0;
}  // namespace

bool texture_write_png(const char* path, const uint8_t* pixels, int32_t width, int32_t height, int channels) {
  int len = 0;
  // The encoder allocates the buffer, hence the STBIW_FREE below.
  unsigned char* png = stbi_write_png_to_mem(pixels, width * channels, width, height, channels, &len);
  if (png == nullptr) return false;
  bool ok = false;
  if (FILE* f = std::fopen(path, "wb")) {
    ok = std::fwrite(png, 1, static_cast<size_t>(len), f) == static_cast<size_t>(len);
    // fclose stands first so that it runs even after a short write.
    ok = std::fclose(f) == 0 && ok;
  }
  STBIW_FREE(png);
  return ok;
}

void texture_dump_store(const TextureRecord& r, uint32_t name, const uint8_t* rgba, bool dumpable) {
  if (!g_read) {
    g_read = true;
    const char* v = std::getenv("TRX_TEXDUMP");
    g_folder = v != nullptr ? v : "";
  }
  if (g_folder.empty() || !dumpable) return;
  int n = g_counter++;
  char path[4096];
  int len = std::snprintf(path, sizeof path, "%s/%04d_%u_%dx%d.png", g_folder.c_str(), n, name, r.width, r.height);
  // A path that was cut off would name the wrong file.
  if (len < 0 || static_cast<size_t>(len) >= sizeof path) return;
  texture_write_png(path, rgba, r.width, r.height, 4);
  int size_cand = (r.width >= 2 && r.width <= 256 && r.height >= 2 && r.height <= 512) ? 1 : 0;
  // -1 means not tested: the colour test runs only for RGBA.
  int eligible = r.format == gl::RGBA ? (upscale_colour_test(rgba, r.width, r.height) ? 1 : 0) : -1;
  gl_log("texdump: %s frame %d fmt %#x map_sheet %d size_cand %d eligible %d hash %016llx\n", path,
         gl_render_frame_number(), r.format, r.map_sheet, size_cand, eligible,
         static_cast<unsigned long long>(image_hash(rgba, r.width, r.height)));
}

void texture_dump_reset_for_tests() {
  g_read = false;
  g_folder.clear();
  g_counter = 0;
}

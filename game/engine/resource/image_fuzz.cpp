// Loads arbitrary bytes as an IN or ICP image buffer through the real
// decoder (the Java side's loadTexture) into a texture, uploads it through
// the renderer's texture table, makes it again as after a context loss and
// releases it; the same bytes go through the ICP unpacking. No crash, no
// sanitizer report, no leak; a texture that loaded has a power-of-two size
// at least its image's.
#include <stb/stb_image.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "game/engine/platform/bytearray.h"
#include "game/engine/resource/texture.guest.h"
#include "game/engine/resource/texture.h"
#include "render/gl_context.h"
#include "render/texture_table.h"
#include "tests/support/engine_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FuzzEngine e;
  if (size > 1 << 20) return 0;
  // The decoder allocates what an image's header declares: images of more
  // than 4 Mi pixels would only measure that, so they are not tried.
  const size_t header = size >= 3 && data[0] == 'I' && data[1] == 'C' && data[2] == 'P' ? 12 : 4;
  int w = 0, h = 0, channels = 0;
  if (size > header && stbi_info_from_memory(data + header, static_cast<int>(size - header), &w, &h, &channels) &&
      int64_t{w} * h > (1 << 22))
    return 0;
  // The PNG decoder also allocates what an IDAT chunk's length declares
  // before reading it; chunks longer than the input are not tried either.
  if (size >= header + 8 && std::memcmp(data + header, "\x89PNG", 4) == 0) {
    for (size_t at = header + 8; at + 8 <= size;) {
      const uint32_t length = uint32_t{data[at]} << 24 | uint32_t{data[at + 1]} << 16 | uint32_t{data[at + 2]} << 8 |
                              uint32_t{data[at + 3]};
      if (length > size - at - 8) return 0;
      at += size_t{length} + 12;
    }
  }
  e.begin();
  std::vector<uint8_t> bytes(data, data + size);
  bytearray b{guest_addr(bytes.data()), static_cast<int32_t>(size), true, {}};
  std::vector<uint64_t> texture(15, 0);
  const uint64_t t = guest_addr(texture.data());
  e.call(KelTexture_Initialize, {t});
  const bool loaded = (e.call(KelTexture_LoadTextureFromICPBuffer, {t, guest_addr(&b)}) & 0xff) != 0;
  const auto* k = reinterpret_cast<const KelTexture*>(texture.data());
  if (loaded) {
    auto pow2 = [](int32_t v) { return v > 0 && (v & (v - 1)) == 0; };
    if (k->format != kTexturePaletted && (!pow2(k->texture_width) || !pow2(k->texture_height) ||
                                          k->texture_width < k->image_width || k->texture_height < k->image_height))
      std::abort();
    gl_ctx_delete_textures(1, &k->texture_name);
    e.call(KelTexture_ReCreateCheck, {t});
  }
  e.call(KelTexture_Release, {t});
  std::vector<uint8_t> out(size / 4 * 3 + 1);
  e.call(UnpackICPBytes, {guest_addr(out.data()), guest_addr(bytes.data()), static_cast<uint32_t>(size)});
  texture_table_clear();
  gl_ctx_reset_for_tests();
  e.end();
  return 0;
}

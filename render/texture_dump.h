// TRX_TEXDUMP: every texture upload written as a PNG.
#pragma once

#include <cstdint>

struct TextureRecord;

// Dumps one stored upload when TRX_TEXDUMP names a folder (read once).
void texture_dump_store(const TextureRecord& record, uint32_t name, const uint8_t* rgba);
// Encodes RGBA8 (or RGB8 with channels 3) as PNG into a file; false on failure.
bool texture_write_png(const char* path, const uint8_t* pixels, int32_t width, int32_t height,
                       int channels);
// Reads TRX_TEXDUMP again at the next store, and restarts the counter (tests).
void texture_dump_reset_for_tests();

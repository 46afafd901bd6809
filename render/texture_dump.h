// TRX_TEXDUMP: every texture upload written as a PNG.
#pragma once

#include <cstdint>

struct TextureRecord;

// Called for every stored upload: dumps it when TRX_TEXDUMP names a folder
// (read once, at the first store) and the upload is dumpable (not a host
// upload, not a host texture).
void texture_dump_store(const TextureRecord& record, uint32_t name, const uint8_t* rgba, bool dumpable);
// Encodes RGBA8 (or RGB8 with channels 3) as PNG into a file; false on failure.
bool texture_write_png(const char* path, const uint8_t* pixels, int32_t width, int32_t height, int channels);
// Reads TRX_TEXDUMP again at the next store, and restarts the counter (tests).
void texture_dump_reset_for_tests();

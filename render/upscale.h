// The upscaler's entry points used by the texture table.
#pragma once

#include <cstdint>

struct TextureRecord;

// Puts the image, or an upscaled image, on the GPU after every upload.
void upscale_submit_texture(TextureRecord& record, const uint8_t* rgba, uint32_t name);
// Content hash of an RGBA8 image.
uint64_t image_hash(const uint8_t* rgba, int32_t width, int32_t height);
// The pixel-art test: a few distinct colours, enough transparency, little
// semi-transparency.
bool upscale_colour_test(const uint8_t* rgba, int32_t width, int32_t height);

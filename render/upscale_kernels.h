// The pixel-art kernels of the upscaler. Each reads a tightly packed RGBA8
// source of width x height texels (width, height >= 1) and writes every texel
// of a (width x factor) x (height x factor) destination. No state is kept
// between calls; they run on the upscale worker.
#pragma once

#include <cstddef>
#include <cstdint>

struct UpscaleJob;

void scale2x(const uint8_t* src, int32_t width, int32_t height, uint8_t* dst);
void scale3x(const uint8_t* src, int32_t width, int32_t height, uint8_t* dst);
// The xBR-style 2x kernel on premultiplied colours; xbr4x applies it twice.
void xbr2x(const uint8_t* src, int32_t width, int32_t height, uint8_t* dst);
void xbr4x(const uint8_t* src, int32_t width, int32_t height, uint8_t* dst);
// The xBRZ front end (factor 3 or 4). Without a scaler (this build) it runs
// the built-in kernel of the same factor.
void xbrz_scale_rgba(int32_t factor, const uint8_t* src, int32_t width, int32_t height, uint8_t* dst);

// By the job's xBRZ flag and scale: xBRZ, scale3x, scale2x, else xbr4x.
void upscale_run_kernel(const UpscaleJob& job, const uint8_t* src, int32_t width, int32_t height, uint8_t* dst);
// The whole job: one piece, or cell by cell for a map sheet. dst holds
// (width x scale) x (height x scale) texels.
void upscale_scale_job(const UpscaleJob& job, uint8_t* dst);

// ---- The xBRZ scaler entry ------------------------------------------------------

enum class XbrzColourFormat { kRgb, kArgb };
struct XbrzConfig {
  double luminance_weight = 1.0;
  double equal_colour_tolerance = 30.0;
  double centre_direction_bias = 4.0;
  double dominant_direction_threshold = 3.6;
  double steep_direction_threshold = 2.2;
};
// The library's scale function: factor, source, target, source size, colour
// format, configuration, and the range of source rows [y_first, y_last).
using XbrzScaleFn = void (*)(size_t factor, const uint32_t* src, uint32_t* trg, int32_t src_width, int32_t src_height,
                             XbrzColourFormat format, const XbrzConfig& config, int32_t y_first, int32_t y_last);
// The scaler in use; null in this build, which does not contain xBRZ.
XbrzScaleFn upscale_xbrz_scaler();
void upscale_set_xbrz_scaler(XbrzScaleFn scaler);

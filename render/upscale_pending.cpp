// The upscaler's entry point for uploads until the upscale cache and worker
// exist: every upload is shown at scale 1 (the behaviour of mode "off").
#include "render/texture_table.h"
#include "render/upscale.h"

void upscale_submit_texture(TextureRecord& r, const uint8_t* rgba, uint32_t) {
  if (!texture_gpu_ready()) {
    r.gpu_width = r.width;
    r.gpu_height = r.height;
    r.pending_scale = 0;
    return;
  }
  r.pending_scale = 0;
  texture_upload_gpu(r, rgba, 1, 0);
}

#include "host/runtime_seams.h"

#include "enhance/tweak_clock_seam.h"
#include "host/fonts.h"
#include "host/save_write.h"
#include "runtime/java_methods.h"
#include "runtime/libc_shims.h"
#include "runtime/libc_time.h"

namespace {

constexpr JavaFontRasteriser kFonts{font_height, font_draw_text};
constexpr LibcFileHooks kSafeWrites{save_fopen, save_fclose};

}  // namespace

void host_runtime_seams_install() {
  java_font_rasteriser_set(&kFonts);
  libc_file_hooks_set(&kSafeWrites);
  libc_clock_offset_source_set(tweak_clock_offset);
}

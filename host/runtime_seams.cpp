#include "host/runtime_seams.h"

#include "enhance/ctrlui_input.h"
#include "enhance/tweak_clock_seam.h"
#include "host/fonts.h"
#include "host/save_write.h"
#include "runtime/input_seams.h"
#include "runtime/java_methods.h"
#include "runtime/libc_shims.h"
#include "runtime/libc_time.h"

namespace {

constexpr JavaFontRasteriser kFonts{font_height, font_draw_text};
constexpr LibcFileHooks kSafeWrites{save_fopen, save_fclose};
const InputCtrlUiSeams kCtrlUi{ctrlui_on_pad_input, ctrlui_on_touch_input, &pad_modal_handler,
                               padui_picture_shift_y_now};

}  // namespace

void host_runtime_seams_install() {
  java_font_rasteriser_set(&kFonts);
  libc_file_hooks_set(&kSafeWrites);
  libc_clock_offset_source_set(tweak_clock_offset);
  input_ctrlui_seams_set(&kCtrlUi);
}

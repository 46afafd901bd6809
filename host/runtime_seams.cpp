/*
 * Connects the runtime to the host and enhancement code through tables of function pointers, so
 * the runtime calls upwards without naming those functions. One call hands over the tables and
 * runs the installers that register their own hooks.
 */
#include "host/runtime_seams.h"

#include "enhance/ctrlui_input.h"
#include "enhance/hook_dispatchers.h"
#include "enhance/langpack.h"
#include "enhance/langpack_data_end.h"
#include "enhance/padui_scene.h"
#include "enhance/tweak_clock.h"
#include "enhance/tweak_play_time.h"
#include "enhance/tweak_rules.h"
#include "host/datadir_saves.h"
#include "host/fonts.h"
#include "host/save_checks.h"
#include "host/save_write.h"
#include "runtime/enh_hook_game.h"
#include "runtime/guest.h"
#include "runtime/input_seams.h"
#include "runtime/java_methods.h"
#include "runtime/libc_shims.h"
#include "runtime/libc_time.h"
#include "runtime/opensl.h"

namespace {

// The tables live at namespace scope because their addresses are handed out. Their values are
// matched to fields by position, so the order must follow each struct.
constexpr JavaFontRasteriser kFonts{font_height, font_draw_text};
constexpr LibcFileHooks kSafeWrites{save_fopen, save_fclose};
// The address of pad_modal_handler is passed, not its value, so handlers set later are seen as
// well.
const InputCtrlUiSeams kCtrlUi{ctrlui_on_pad_input, ctrlui_on_touch_input, &pad_modal_handler,
                               padui_picture_shift_y_now};
constexpr EnhHookGameSeams kGameHooks{langpack_active,          langpack_translate_block, tweak_is_rules_site,
                                      tweak_rules_hook,         save_read_check,          save_check_slots,
                                      langpack_message_data_end};
constexpr TweakBinding kSpeed{tweak_host_clock_ns, tweak_play_time_read, tweak_play_time_write, sl_mute_set,
                              padui_game_scene};

}  // namespace

void host_runtime_seams_install() {
  java_font_rasteriser_set(&kFonts);
  libc_file_hooks_set(&kSafeWrites);
  tweak_binding_install(&kSpeed);
  libc_clock_offset_source_set(tweak_clock_offset);
  input_ctrlui_seams_set(&kCtrlUi);
  enh_hook_game_seams_set(&kGameHooks);
  enh_hook_dispatchers_install();
  datadir_save_steps_install();
  guest_fatal_report_set(guest_fatal_box);
}

#include "engine113/enh_install113.h"

#include <cstdlib>

#include "engine113/guest_memory.h"
#include "engine113/hooks.h"
#include "engine113/padui_hooks113.h"
#include "engine113/textfit113.h"
#include "engine113/tweak_rules113.h"
#include "runtime/log.h"

namespace {

// Rows of the battle list the installer does something just before.
constexpr uint32_t kTouchRectRow = 0x7be7e, kEnemyParamRow = 0x917ac, kMoveSlideRow = 0xdc5d8;

#if TRX_TEST_HOOKS
const EnhRowLists113* g_test_lists = nullptr;
#endif

void install(std::span<const EnhHookRow113> rows) {
  const bool log = g_wide113.enh_log;
  for (const EnhHookRow113& row : rows) {
    // The touch-rectangle row (just before) owns its point when it was hooked.
    if (row.offset == kEnemyParamRow && jit_hook_index(kGuestLibraryBase + kTouchRectRow) >= 0)
      ctrlui_touch_rect_owned_set_113();
    if (row.offset == kMoveSlideRow) log_test_hook_ignored("TRX113_TEST_SLIDE");
    if (row.log_only && !log) continue;
    enh_hook_row_install_113(row);
  }
}

}  // namespace

EnhRowLists113 enh_row_lists_113() {
#if TRX_TEST_HOOKS
  if (g_test_lists != nullptr) return *g_test_lists;
#endif
  return {enh_langpack_rows_113(), enh_additem_rows_113(), enh_field_rows_113(), enh_battle_rows_113()};
}

void enh_install_hooks() {
  const EnhRowLists113 lists = enh_row_lists_113();
  tweak_install_rule_hooks();
  textfit_install_hooks();
  install(lists.langpack);
  install(textfit_saveinfo_rows_113());
  install(lists.additem);
  install(textfit_scope_rows_113());
  WideState113& w = g_wide113;
  w.enh_log = std::getenv("TRX113_ENH_LOG") != nullptr;
  w.hooks_installed = true;
  enh_widescreen_parse_113();
  install(lists.field);
  install(lists.battle);
  log_test_hook_ignored("TRX113_TEST_SLIDE");  // once per run: a no-op when the slide row told it
}

#if TRX_TEST_HOOKS
void enh_row_lists_set_for_tests_113(const EnhRowLists113* lists) { g_test_lists = lists; }
#endif

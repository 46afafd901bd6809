// The ui11 menu pages on 1.1.3: the rows per page of a list control.
#include <cstdlib>

#include "engine113/cui113.h"
#include "engine113/textfit113.h"
#include "enhance/ui11_rows.h"
#include "runtime/log.h"

namespace {

struct Ui11State113 {
  int32_t env_rows = -2;
  int32_t page_logged = -1;
  bool pending_logged = false;
};
Ui11State113 g_ui11_113;

bool log_on() { return std::getenv("TRX_UI11_LOG") != nullptr; }

}  // namespace

int ui11_page_rows_113(uint32_t list) {
  const int32_t page = list != 0 ? cui_load<int32_t>(uint64_t{list} + 0x10) : 0;
  if (log_on() && page != g_ui11_113.page_logged) log_printf("ui11: menu page %d\n", page);
  g_ui11_113.page_logged = page;
  return ui11_rows_for_page(&g_ui11_113.env_rows, page);
}

// The title, list-page and scroll-arrow cases are not attached to 1.1.3 yet:
// every site runs as the game has it.
int ui11_hook_113(GuestContext113*, uint64_t) {
  if (!g_ui11_113.pending_logged) {
    g_ui11_113.pending_logged = true;
    log_printf("ui11: the menu pages are not built on 1.1.3 yet; sites run unchanged\n");
  }
  return 0;
}

#if TRX_TEST_HOOKS
void ui11_reset_for_tests_113() { g_ui11_113 = Ui11State113{}; }
#endif

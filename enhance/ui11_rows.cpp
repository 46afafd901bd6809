/*
 * Chooses a page's row count from an environment override, read once, or else from a table by
 * page.
 */
#include "enhance/ui11_rows.h"

#include <algorithm>
#include <cstdlib>

int ui11_rows_for_page(int32_t* env, int32_t page) {
  if (*env == -2) {
    const char* v = std::getenv("TRX_UI11_G");
    *env = v != nullptr ? std::max(0, std::atoi(v)) : -1;
  }
  // An override applies to all pages alike; text that is no number counts as 0.
  if (*env >= 0) return *env;
  static constexpr int kRows[] = {3, 5, 4, 3};
  return page >= 2 && page <= 5 ? kRows[page - 2] : 0;
}

// Stand-in for the field-side enhancement handlers' rows until they exist:
// no rows. Delete this file when they land.
#include "engine113/wide113.h"

std::span<const EnhHookRow113> enh_langpack_rows_113() { return {}; }
std::span<const EnhHookRow113> enh_field_rows_113() { return {}; }

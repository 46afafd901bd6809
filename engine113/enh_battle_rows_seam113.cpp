// Stand-in for the battle, menu and world-map handlers' rows until they
// exist: no rows. Delete this file when they land.
#include "engine113/wide113.h"

std::span<const EnhHookRow113> enh_additem_rows_113() { return {}; }
std::span<const EnhHookRow113> enh_battle_rows_113() { return {}; }

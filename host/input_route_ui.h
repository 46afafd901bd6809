// The host screens the input router reaches: the settings menu, the text
// entry, the window, the data-folder move and the rule tweaks' fast-forward
// and run hold, the same table for both engines.
#pragma once

#include "runtime/input_router.h"

extern const InputRouteUi kInputRouteHostUi;

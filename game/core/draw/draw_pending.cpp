// The game object's drawing functions that the draw-command registry's
// replay calls, not built yet.
#include "game/core/draw/draw_pending.guest.h"

GUEST_PENDING(GameClass_DrawLayoutData, 0x3e82a0, "GameClass::DrawLayoutData(KelGraphics3D*, int, int, int)");

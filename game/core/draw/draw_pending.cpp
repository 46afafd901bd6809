// The game object's drawing functions that the draw-command registry's
// replay calls, not built yet.
#include "game/core/draw/draw_pending.guest.h"

GUEST_NAMED_PENDING(GameClass_SetColor, "GameClass::SetColor(KelGraphics3D*, int)");
GUEST_NAMED_PENDING(GameClass_DrawString_graphics, "GameClass::DrawString(char const*, int, int, int)");
GUEST_NAMED_PENDING(GameClass_DrawStringMultiLine_graphics,
                    "GameClass::DrawStringMultiLine(char const*, int, int, int, int)");
GUEST_PENDING(GameClass_DrawWindow, 0x3e1998, "GameClass::DrawWindow(KelGraphics3D*, int, int, int, int, int)");
GUEST_PENDING(GameClass_DrawLayoutData, 0x3e82a0, "GameClass::DrawLayoutData(KelGraphics3D*, int, int, int)");

// Functions the drawing kit calls whose translated code is not built yet:
// the sprite-command registry. Each stops the
// program when reached; building the function in its own area replaces its
// line here.
#include "game/core/draw/kit_pending.guest.h"

GUEST_NAMED_PENDING(SpriteClass_ImgUVSet, "SpriteClass::ImgUVSet(int, int, int, int, int, int, int, int, int, int)");
GUEST_NAMED_PENDING(SpriteClass_Draw, "SpriteClass::Draw(KelGraphics3D*, KelTexture*)");

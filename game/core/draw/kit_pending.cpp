// Functions the drawing kit calls whose translated code is not built yet:
// the game object's drawing and string shims, the text formatting of the
// message substitutions and the sprite-command registry. Each stops the
// program when reached; building the function in its own area replaces its
// line here.
#include "game/core/draw/kit_pending.guest.h"

GUEST_PENDING(GameClass_drawString, 0x3ad634, "GameClass::drawString(char*, int, int)");
GUEST_NAMED_PENDING(GameClass_stringWidth, "GameClass::stringWidth(char*)");
GUEST_NAMED_PENDING(GameClass_setColor, "GameClass::setColor(int)");
GUEST_NAMED_PENDING(GameClass_fillRect, "GameClass::fillRect(int, int, int, int)");
GUEST_NAMED_PENDING(GameClass_drawLine, "GameClass::drawLine(int, int, int, int)");
GUEST_NAMED_PENDING(GameClass_sprintf, "GameClass::_sprintf(char const*, ...)");
GUEST_NAMED_PENDING(replace, "replace(char*, char, char)");
GUEST_NAMED_PENDING(FormatToBuffer, "FormatToBuffer(char*, int, char const*, ...)");
GUEST_NAMED_PENDING(SpriteClass_ImgUVSet, "SpriteClass::ImgUVSet(int, int, int, int, int, int, int, int, int, int)");
GUEST_NAMED_PENDING(SpriteClass_Draw, "SpriteClass::Draw(KelGraphics3D*, KelTexture*)");

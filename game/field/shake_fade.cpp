// The field's screen shake (wave forms under a rising, steady or falling
// envelope) and its fade, wipe and flash.
#include "game/field/shake_fade.h"

#include "game/field/shake_fade.guest.h"

GUEST_NAMED_PENDING(FieldClass_ScriptShake, "FieldClass::ScriptShake(char*)");
GUEST_NAMED_PENDING(FieldClass_MoveShake, "FieldClass::MoveShake()");
GUEST_NAMED_PENDING(FieldClass_SetFade, "FieldClass::SetFade(int, int, int, int)");
GUEST_NAMED_PENDING(FieldClass_MoveFade, "FieldClass::MoveFade()");
GUEST_NAMED_PENDING(FieldClass_DrawFade, "FieldClass::DrawFade(KelGraphics3D*, int*)");

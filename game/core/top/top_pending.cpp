// Functions of the game top level that App and the game object call before
// they are built.
#include "game/core/top/top_pending.guest.h"

GUEST_NAMED_PENDING(GameClass_run, "GameClass::run(KelGraphics3D*)");
GUEST_NAMED_PENDING(GameClass_draw, "GameClass::draw(KelGraphics3D*, bool)");
GUEST_NAMED_PENDING(GameClass_TitleSceneEnd, "GameClass::TitleSceneEnd()");
GUEST_NAMED_PENDING(GameClass_StartDialog, "GameClass::StartDialog(int, char const*, char const*, int, int, bool)");
GUEST_NAMED_PENDING(GameClass_SetRemainDialog, "GameClass::SetRemainDialog(bool)");

// Functions of the game top level that App and the game object call before
// they are built.
#include "game/core/top/top_pending.guest.h"

GUEST_NAMED_PENDING(GameClass_TitleSceneEnd, "GameClass::TitleSceneEnd()");
GUEST_NAMED_PENDING(GameClass_TitleSceneInit, "GameClass::TitleSceneInit()");
GUEST_NAMED_PENDING(GameClass_TitleScene, "GameClass::TitleScene()");
GUEST_PENDING(GameClass_TitleSceneDraw, 0x3db8f4, "GameClass::TitleSceneDraw(KelGraphics3D*)");

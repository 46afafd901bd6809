// Functions of the save scene that the game object calls before they are
// built.
#include "game/core/save/save_pending.guest.h"

GUEST_NAMED_PENDING(GameClass_EndSaveScene, "GameClass::EndSaveScene()");
GUEST_NAMED_PENDING(GameClass_SaveSceneExec, "GameClass::SaveSceneExec()");
GUEST_NAMED_PENDING(GameClass_SaveSceneDraw, "GameClass::SaveSceneDraw(KelGraphics3D*)");
GUEST_NAMED_PENDING(GameClass_StartSaveScene, "GameClass::StartSaveScene(int)");

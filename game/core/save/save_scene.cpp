// The save scene of the game object.
#include "game/core/save/save_scene.guest.h"
#include "game/core/top/app.h"

// Whether the save scene is open.
GUEST_NAMED(GameClass_IsSaveSceneExec, "GameClass::IsSaveSceneExec()") {
  guest_return_bool(ctx, guest_ptr<GameClass>(guest_pointer(ctx, 0))->save_scene_open != 0);
}

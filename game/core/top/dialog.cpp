// The game object's shared modal dialog.
#include "game/core/top/app.h"
#include "game/core/top/dialog.guest.h"

// Whether the dialog is open.
GUEST_NAMED(GameClass_IsDialogExec, "GameClass::IsDialogExec()") {
  guest_return_bool(ctx, guest_ptr<GameClass>(guest_pointer(ctx, 0))->dialog_open != 0);
}

// The touch buttons that event scripts put on the field screen: adding,
// updating and removing them, and their per-step sync with the field's own
// controls. Their reset and release are the field's state resets.
#include "game/field/script_buttons.guest.h"

GUEST_PENDING(FieldClass_AddScriptButton, 0x3d5c54,
              "FieldClass::AddScriptButton(int, char const*, int, int, int, int, bool, bool)");
GUEST_NAMED_PENDING(FieldClass_RemoveScriptButton, "FieldClass::RemoveScriptButton(int)");
GUEST_NAMED_PENDING(FieldClass_SyncScriptButton, "FieldClass::SyncScriptButton()");
GUEST_NAMED_PENDING(FieldClass_IsScriptButtonSelectPushEnable, "FieldClass::IsScriptButtonSelectPushEnable()");

// Whether dialogs are switched off: TRX_NO_DIALOGS or TRX_NO_ERROR_BOX set
// (and not "0"). Shared with the 1.1.3 engine through the safe-write layer.
#pragma once

int dialog_disabled();

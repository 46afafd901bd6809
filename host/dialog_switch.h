// Whether the host may show dialogs and message boxes.
#pragma once

// 1 when TRX_NO_DIALOGS or TRX_NO_ERROR_BOX is set (to anything but "" or
// "0"): no dialog or message box is shown, each answers as if cancelled.
int dialog_disabled();

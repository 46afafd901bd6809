// Whether a newly added gamepad may be opened, asked with SDL2's device
// index (the controller-added event carries one): the instance id, whether
// it is a virtual pad, and its name come from SDL (input_gamepad_allowed_pad
// decides). A device index SDL does not know gives 0.
#pragma once

int input_gamepad_allowed(int device_index);

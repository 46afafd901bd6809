// Functions of the field that the field's code calls before they are built.
#include "game/field/field_pending.guest.h"

// What the sprite list draws of the effect controls before they are built;
// building the effect control replaces this line.
#include "game/engine/scene/sprite_pending.guest.h"

GUEST_PENDING(KelEfcCtrl_Draw, 0x36cd44, "KelEfcCtrl::Draw(KelGraphics3D&, matrix44*)");

// KelSprite's reset: an entry holds nothing of its own.
#include "game/engine/scene/sprite.h"

#include "game/engine/scene/sprite.guest.h"

GUEST_NAMED(KelSprite_Initialize, "KelSprite::Initialize()") {}
GUEST_NAMED(KelSprite_Finalize, "KelSprite::Finalize()") {}

// The effect controls' pool, which waits for the effect control's record
// and reset; building them replaces these lines.
#include "game/engine/scene/scene_pending.guest.h"

GUEST_NAMED_PENDING(KelObjectAllocater_KelEfcCtrl_Create, "KelObjectAllocater<KelEfcCtrl>::Create(int)");
GUEST_NAMED_PENDING(KelObjectAllocater_KelEfcCtrl_Alloc, "KelObjectAllocater<KelEfcCtrl>::Alloc()");
GUEST_NAMED_PENDING(KelObjectAllocater_KelEfcCtrl_Free, "KelObjectAllocater<KelEfcCtrl>::Free(KelEfcCtrl*)");
GUEST_NAMED_PENDING(KelObjectAllocater_KelEfcCtrl_Release, "KelObjectAllocater<KelEfcCtrl>::Release()");

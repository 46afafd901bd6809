// Functions of the engine's readers (binary readers, Part of the resources
// and text subsystem) that its virtual tables name and that are not built
// yet; building each replaces its line here.
#include "game/engine/resource/resource_pending.guest.h"

GUEST_NAMED_PENDING(KelFileReader_Read, "KelFileReader::Read(void*, int)");
GUEST_NAMED_PENDING(KelFileReader_Seek, "KelFileReader::Seek(int, int)");
GUEST_NAMED_PENDING(KelFileReader_Close, "KelFileReader::Close()");
GUEST_NAMED_PENDING(KelMemoryReader_Read, "KelMemoryReader::Read(void*, int)");
GUEST_NAMED_PENDING(KelMemoryReader_Seek, "KelMemoryReader::Seek(int, int)");
GUEST_NAMED_PENDING(KelMemoryReader_Close, "KelMemoryReader::Close()");

// Game functions the runtime calls (by address, through guest_call) whose
// translated code is not built yet. Each stops the program when reached;
// building the function in its own area replaces its line here (the
// registry refuses the duplicate offset until then). The C names of the
// game's vorbisfile functions carry a prefix: the host's libvorbisfile
// has the plain ones.
#include "runtime/game_pending.guest.h"

GUEST_PENDING(SoundCtrlClass_Suspend, 0x419f3c, "SoundCtrlClass::Suspend");
GUEST_PENDING(SoundCtrlClass_Resume, 0x419f7c, "SoundCtrlClass::Resume");
GUEST_PENDING(KelOggFileReader_Read, 0x375e6c, "KelOggFileReader::Read");
GUEST_PENDING(guest_ov_read, 0x361938, "ov_read");
GUEST_PENDING(guest_ov_pcm_seek, 0x35f878, "ov_pcm_seek");

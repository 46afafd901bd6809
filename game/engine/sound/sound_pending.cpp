// Functions of the sound decoders that their virtual tables name and that
// are not built yet; building each replaces its line here.
// KelOggFileReader::Read (0x375e6c) is pending in runtime/game_pending.cpp,
// which the Ogg read-ahead calls.
#include "game/engine/sound/sound_pending.guest.h"

GUEST_NAMED_PENDING(KelWavFileReader_Initialize, "KelWavFileReader::Initialize()");
GUEST_NAMED_PENDING(KelWavFileReader_Release, "KelWavFileReader::Release()");
GUEST_NAMED_PENDING(KelWavFileReader_Open_reader, "KelWavFileReader::Open(KelBinaryReader*, int)");
GUEST_NAMED_PENDING(KelWavFileReader_Open_name, "KelWavFileReader::Open(char const*, int)");
GUEST_NAMED_PENDING(KelWavFileReader_Read, "KelWavFileReader::Read(char*, int, int)");
GUEST_NAMED_PENDING(KelWavFileReader_Close, "KelWavFileReader::Close()");
GUEST_NAMED_PENDING(KelWavFileReader_Seek, "KelWavFileReader::Seek(int)");
GUEST_NAMED_PENDING(KelWavFileReader_Tell, "KelWavFileReader::Tell()");

GUEST_PENDING(KelOggFileReader_Initialize, 0x375b38, "KelOggFileReader::Initialize()");
GUEST_PENDING(KelOggFileReader_Release, 0x375b98, "KelOggFileReader::Release()");
GUEST_PENDING(KelOggFileReader_Open_reader, 0x375bcc, "KelOggFileReader::Open(KelBinaryReader*, int)");
GUEST_PENDING(KelOggFileReader_Open_name, 0x375dd0, "KelOggFileReader::Open(char const*, int)");
GUEST_PENDING(KelOggFileReader_Close, 0x375f88, "KelOggFileReader::Close()");
GUEST_NAMED_PENDING(KelOggFileReader_Seek, "KelOggFileReader::Seek(int)");
GUEST_NAMED_PENDING(KelOggFileReader_Tell, "KelOggFileReader::Tell()");

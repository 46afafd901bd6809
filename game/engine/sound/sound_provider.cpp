// The values of the roles of this provider, each with its role, its users and the
// chosen value, and the decoders' virtual tables in the game's slot order.
//
// The two loop-table files and the two sound-file formats are names in the
// game's file table that the game's data does not give: the chosen names follow the
// shape the sound controller needs (a kind and an id in each sound file
// name) and have to match the player's pack to find its files.
#include "game/engine/sound/sound_provider.h"

#include <iterator>

#include "game/engine/sound/ogg_reader.guest.h"
#include "game/engine/sound/sound_readers.guest.h"

namespace {

// SL_ENGINEOPTION_THREADSAFE on, SL_ENGINEOPTION_LOSSOFCONTROL off.
constexpr uint32_t kEngineOptions[4] = {1, 1, 2, 0};
// The engine keeps at most six blocks queued.
constexpr uint32_t kQueueBufferCount = 6;
constexpr uint32_t kPcmContainerSize = 16;
constexpr uint32_t kPcmChannelMask = 3;  // front left and front right
constexpr uint32_t kPlayerRequired[3] = {1, 1, 1};
constexpr uint32_t kAndroidSimpleBufferQueue = 0;
// Type 0 (sound effects) by the automatic rule, 1 whole, 2 and 3 (music) streamed.
constexpr int32_t kLoadModes[4] = {kLoadAutomatic, kLoadWhole, kLoadStream, kLoadStream};
// Every Open overwrites the format fields; position and start trim start at 0.
constexpr int32_t kDecoderInitial[8] = {};
constexpr int32_t kSoundParameter = 0;

const EngineRole kRoles[] = {
    {"engine options", "KelSoundManager::Create", nullptr, kEngineOptions, sizeof kEngineOptions},
    engine_value("buffer queue count", "KelSoundManager's players", kQueueBufferCount),
    engine_value("PCM container size", "KelSoundManager's players", kPcmContainerSize),
    engine_value("PCM channel mask", "KelSoundManager's players", kPcmChannelMask),
    {"player required flags", "KelSoundManager's players", nullptr, kPlayerRequired, sizeof kPlayerRequired},
    engine_value("buffer queue interface", "KelSoundManager's players", kAndroidSimpleBufferQueue),
    {"load mode table", "KelSoundManager::LoadSoundData", nullptr, kLoadModes, sizeof kLoadModes},
    {"decoder initial values", "KelWavFileReader, KelOggFileReader", nullptr, kDecoderInitial, sizeof kDecoderInitial},
    engine_text("BGM loop file", "SoundCtrlClass::ReadResourceSound", "sound/bgm_loop.dat"),
    engine_text("SE loop file", "SoundCtrlClass::ReadResourceSound", "sound/se_loop.dat"),
    engine_text("sound file format", "SoundCtrlClass's requests", "sound/snd%02d_%03d"),
    engine_text("alternative music file format", "SoundCtrlClass's music requests", "sound/snd%02d_%03d_alt"),
    engine_value("sound parameter", "SoundCtrlClass, KelSoundDataManager::LoadSoundData", kSoundParameter),
};
static_assert(std::size(kRoles) == static_cast<size_t>(SoundRole::kCount));

}  // namespace

EngineProvider& sound_provider() {
  static EngineProvider provider("sound", kRoles, static_cast<int>(std::size(kRoles)),
                                 {
                                     {"KelWavFileReader",
                                      "KelSoundDataReader::Open",
                                      "_ZTV16KelWavFileReader",
                                      {KelWavFileReader_Initialize, KelSoundFileReader_Release,
                                       KelWavFileReader_Open_reader, KelWavFileReader_Open_name, KelWavFileReader_Read,
                                       KelWavFileReader_Close, KelSoundFileReader_Seek, KelSoundFileReader_Tell}},
                                     {"KelOggFileReader",
                                      "KelSoundDataReader::Open",
                                      "_ZTV16KelOggFileReader",
                                      {KelOggFileReader_Initialize, KelOggFileReader_Release,
                                       KelOggFileReader_Open_reader, KelOggFileReader_Open_name, KelOggFileReader_Read,
                                       KelOggFileReader_Close, KelSoundFileReader_Seek, KelSoundFileReader_Tell}},
                                 });
  return provider;
}

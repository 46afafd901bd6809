// The values of the roles of this provider. Each is given with its role, its users
// and the chosen value; none has a symbol in the game's library, so the chosen values
// serve with every library.
#include "game/engine/platform/platform_provider.h"

#include <cstdint>
#include <iterator>

namespace {

// Blend modes 0..7: mode 0 is GL's starting state (blending off) and mode 1,
// which every frame of the game selects, the ordinary alpha blend; modes 2..6
// take the other configurations in the order the drawing object lists them,
// and mode 7 the alpha blend again.
constexpr uint8_t kBlendModes[8] = {kBlendOff,    kBlendAlpha,     kBlendAdditive, kBlendMultiply,
                                    kBlendInvert, kBlendInvertAdd, kBlendScreen,   kBlendAlpha};
// Adds nothing to a texture's colour.
constexpr float kAddColor[4] = {0, 0, 0, 0};
// Codes 1..3 the transforms that keep w by h, codes 4..7 the four that
// occupy h by w (as the anchoring rule requires). Read as bits, code 1 mirrors
// left-right, 2 top-bottom and 4 exchanges the axes first (the main diagonal
// mirror), so that 3 is the half turn, 5 the quarter turn clockwise, 6 the
// anticlockwise one and 7 the other diagonal.
constexpr uint8_t kTransforms[7] = {kTransformMirrorLeftRight,    kTransformMirrorTopBottom,
                                    kTransformHalfTurn,           kTransformMirrorMainDiagonal,
                                    kTransformQuarterClockwise,   kTransformQuarterAnticlockwise,
                                    kTransformMirrorOtherDiagonal};
// (z0, w0) = (0, 1): the point on the plane z = 0, in homogeneous form.
constexpr float kProjectionZW[2] = {0, 1};
// Java language numbers 0..8 (0 Japanese, 1 English, 2 French, 5 Spanish,
// 6 and 7 Chinese, 8 Korean) are the game's language types of the same
// number, whose line-breaking rules (Part of the font's text drawing) fit
// those languages: 0, 6, 7 and 8 break between characters, 2 with the French
// rules, the others between words.
constexpr int32_t kLanguages[9] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
constexpr uint64_t kNoGlobal = 0;

const EngineRole kRoles[] = {
    {"blend mode table", "KelGraphics3D::SetBlendMode", nullptr, kBlendModes, sizeof kBlendModes},
    {"add colour", "KelGraphics3D construction, KelGraphics3D::ResetEnvColorMode", nullptr, kAddColor,
     sizeof kAddColor},
    {"transform code table", "KelGraphics3D::CalcImageDrawPosition, DrawImageEx, SetImagePrimitiveEx", nullptr,
     kTransforms, sizeof kTransforms},
    {"projection z and w", "KelGraphics3D::DrawString, DrawStringR, Project", nullptr, kProjectionZW,
     sizeof kProjectionZW},
    engine_text("DrawNumber zero flag", "KelGraphics3D::DrawNumber", "0"),
    engine_text("DrawNumber width format", "KelGraphics3D::DrawNumber", "%d"),
    engine_text("DrawNumber conversion", "KelGraphics3D::DrawNumber", "d"),
    engine_text("URL format", "KelHttpConnection::StartConnect", "%s/%s"),
    engine_text("http2data method", "KelHttpConnection::StartConnect", "http2data"),
    engine_text("http2data_c method", "KelHttpConnection::StartConnect", "http2data_c"),
    engine_text("http2data signature", "KelHttpConnection::StartConnect", "(Ljava/lang/String;Ljava/lang/String;)V"),
    engine_text("isConnecting method", "KelHttpConnection::UpdateConnect", "isConnecting"),
    engine_text("isConnectSuccess method", "KelHttpConnection::UpdateConnect", "isConnectSuccess"),
    engine_text("boolean query signature", "KelHttpConnection::UpdateConnect, QueryJavaFlag", "()Z"),
    engine_text("HTTP response getter", "KelHttpConnection::UpdateConnect", "getHttpResponse"),
    engine_text("byte array getter signature",
                "KelHttpConnection::UpdateConnect, GetUUID, GetVersionCode, GetBinaryCode, SetSaveDirectory, "
                "SetStorageDirectory",
                "()[B"),
    {"language table", "GetLanguageType", nullptr, kLanguages, sizeof kLanguages},
    engine_text("identity file name", "GetUUID, CreateUUIDFile", "uuid.dat"),
    engine_text("getLanguage method", "GetLanguageType", "getLanguage"),
    engine_text("int getter signature", "GetLanguageType", "()I"),
    engine_text("getFreeMemory method", "getFreeMemorySize, getUseMemorySize", "getFreeMemory"),
    engine_text("getTotalMemory method", "getUseMemorySize", "getTotalMemory"),
    engine_text("long getter signature", "getFreeMemorySize, getUseMemorySize", "()J"),
    engine_text("CreateUUID method", "GetUUID", "CreateUUID"),
    engine_text("GetVersionCode method", "GetVersionCode", "GetVersionCode"),
    engine_text("GetBinaryCode method", "GetBinaryCode", "GetBinaryCode"),
    engine_text("clipboard method", "SetClipBoard", "setClipBoard"),
    engine_text("clipboard signature", "SetClipBoard", "(Ljava/lang/String;)Z"),
    engine_text("path separator", "the file functions of the save and storage folders", "/"),
    engine_text("fopen read mode", "loadSaveFile, getSaveFileSize, isSaveFileExist, loadFile, isStorageFileExist",
                "rb"),
    engine_text("fopen write mode", "makeSaveFile, saveFile", "wb"),
    engine_text("fopen update mode", "saveFile at an offset", "r+b"),
    engine_text("data path method", "SetSaveDirectory", "getDataPathBytes"),
    engine_text("storage path method", "SetStorageDirectory", "getStoragePathBytes"),
    engine_text("QueryJavaFlag method", "QueryJavaFlag", "isJavaFlag"),
    {"JNI environment global", "every Java call of the engine, GetJNIEnv", "g_JniEnv", &kNoGlobal, sizeof kNoGlobal},
    {"activity class global", "every Java call of the engine", "g_ActivityClass", &kNoGlobal, sizeof kNoGlobal},
};
static_assert(std::size(kRoles) == static_cast<size_t>(PlatformRole::kCount));

}  // namespace

EngineProvider& platform_provider() {
  static EngineProvider provider("graphics and platform", kRoles, static_cast<int>(std::size(kRoles)));
  return provider;
}

uint64_t engine_jni_env() { return guest_read<uint64_t>(platform_role(PlatformRole::kJniEnv)); }
uint64_t engine_activity_class() { return guest_read<uint64_t>(platform_role(PlatformRole::kActivityClass)); }

void engine_jni_globals_set(uint64_t env, uint64_t activity_class) {
  guest_write<uint64_t>(platform_role(PlatformRole::kJniEnv), env);
  guest_write<uint64_t>(platform_role(PlatformRole::kActivityClass), activity_class);
}

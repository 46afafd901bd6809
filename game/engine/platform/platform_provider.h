// The provider of the engine's graphics and platform: the
// constants and texts of the game's data that the game code reads by role, not by place, and the
// two JNI globals the game's JNI init entry sets (game/engine/provider.h).
#pragma once

#include <cstdint>

#include "game/engine/provider.h"

enum class PlatformRole : int {
  // Graphics.
  kBlendModeTable,  // 8 bytes: blend mode 0..7 -> GL configuration (kBlend*)
  kAddColor,        // color4f: KelGraphics3D's addColor at construction and ResetEnvColorMode
  kTransformTable,  // 7 bytes: transform code 1..7 -> placement row (kTransform*)
  kProjectionZW,    // two floats: the (z0, w0) of a 2-D point before projection
  kNumberZeroFlag,  // DrawNumber's format pieces
  kNumberWidthFormat,
  kNumberConversion,
  // HTTP.
  kUrlFormat,
  kHttpSendMethod,     // request method 1
  kHttpSendCMethod,    // request method 2
  kHttpSendSignature,  // http2data and http2data_c
  kConnectingMethod,
  kConnectSuccessMethod,
  kBooleanSignature,  // isConnecting, isConnectSuccess, the QueryJavaFlag method
  kHttpResponseGetter,
  kByteArraySignature,  // every static method without arguments returning a byte array
  // Platform functions.
  kLanguageTable,  // 9 int32: Java language number -> the game's language type
  kIdentityFile,
  kLanguageMethod,
  kIntSignature,  // getLanguage
  kFreeMemoryMethod,
  kTotalMemoryMethod,
  kLongSignature,  // getFreeMemory, getTotalMemory
  kIdentityMethod,
  kVersionMethod,
  kBinaryCodeMethod,
  kClipboardMethod,
  kClipboardSignature,
  // Files.
  kPathSeparator,
  kModeRead,
  kModeWrite,
  kModeUpdate,
  kDataPathMethod,
  kStoragePathMethod,
  // Byte buffers and utilities.
  kQueryJavaFlagMethod,
  // The globals the game's JNI init entry sets (8 bytes each, 0 at start).
  kJniEnv,
  kActivityClass,
  kCount,
};

// Configurations of KelGraphics3D::SetBlendMode (the blend mode table's entries).
enum : uint8_t { kBlendOff, kBlendAlpha, kBlendAdditive, kBlendMultiply, kBlendInvert, kBlendInvertAdd, kBlendScreen };
// Placement rows of the image transforms (the transform table's entries).
enum : uint8_t {
  kTransformMirrorLeftRight = 1,
  kTransformMirrorTopBottom,
  kTransformHalfTurn,
  kTransformQuarterAnticlockwise,
  kTransformQuarterClockwise,
  kTransformMirrorMainDiagonal,
  kTransformMirrorOtherDiagonal,
};

EngineProvider& platform_provider();
// The guest address of a role's value.
inline uint64_t platform_role(PlatformRole r) { return platform_provider().role(static_cast<int>(r)); }

// The JNI environment pointer and the activity class reference the game's
// JNI init entry stored, which every Java call of the engine reads.
uint64_t engine_jni_env();
uint64_t engine_activity_class();
// The init entry's two stores (the game's top level, and the engine's tests).
void engine_jni_globals_set(uint64_t env, uint64_t activity_class);

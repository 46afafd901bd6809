// The provider of the engine's scene objects: the constants and
// tables of the game's data that the game code reads by role, not by place
// (game/engine/provider.h).
#pragma once

#include <cstdint>

#include "game/engine/provider.h"

enum class SceneRole : int {
  kRotationAxis,      // vector3: the axis cells, animation controls and effect layers rotate about
  kAnmResetScale2,    // vector3
  kAnmResetRotation,  // float
  kAnmResetValue,     // 32 bits: the value before speed
  kAnmResetSpeed,     // float
  kEfcAnchorX,        // 7 bytes: anchor value 0..6 -> anchor behaviour (kAnchor*)
  kEfcAnchorY,
  kEfcResetPosition,     // vector3
  kEfcResetOrbitRadius,  // vector2
  kEfcResetScale,        // vector3
  kEfcContentWords,      // 8 bytes: content type 0..7 -> header word of its content table (0 none)
  kEfcKindWords,         // 8 bytes: parameter kind 0..7 -> header word of its value table (0 none)
  kEfcCtrlResetTime,     // float
  kEfcCtrlResetSpeed,    // float
  kObjRotationScale,     // 4 floats: rotation, then scale x, y, z
  kParticleLimits,       // 6 floats: (min, max) general, scale, colour
  kSpriteDrawTypes,      // 3 int32: the record types that draw a window, a line, nothing
  kPaletteChangeTable,   // 9 bytes: SetPaletteChange kind -1..7 -> treatment (kPalette*)
  kEfcObjectLayerDraws,  // int32: 1 when a type-3 layer also draws its anime slot
  kCount,
};

// Behaviours of an effect anchor value.
enum : uint8_t { kAnchorScreen, kAnchorBaseLive, kAnchorTargetLive, kAnchorBaseRecorded, kAnchorTargetRecorded };
// Treatments of SetPaletteChange's target colours: (a) .. (d).
enum : uint8_t { kPaletteBlendWithAdd, kPaletteBlend, kPaletteStart, kPaletteKeep };

EngineProvider& scene_provider();
inline uint64_t scene_role(SceneRole r) { return scene_provider().role(static_cast<int>(r)); }

// The values of the roles of this provider, each with its role, its users and the
// chosen value.
#include "game/engine/scene/scene_provider.h"

#include <cfloat>
#include <iterator>

namespace {

// The screen's normal: rotations turn in the plane of the screen.
constexpr float kRotationAxis[3] = {0, 0, 1};
// Resets that leave an animation unscaled, unrotated and running at speed 1.
constexpr float kUnitScale[3] = {1, 1, 1};
constexpr float kZero = 0.0f, kOne = 1.0f;
constexpr uint32_t kZeroWord = 0;
// Anchor value 0 (the key frames' default, with alignment 1) is the screen's
// centre; 1 to 4 the four object behaviours; 5 and 6 the screen again.
constexpr uint8_t kAnchors[7] = {kAnchorScreen,         kAnchorBaseLive, kAnchorTargetLive, kAnchorBaseRecorded,
                                 kAnchorTargetRecorded, kAnchorScreen,   kAnchorScreen};
constexpr float kZeroVector3[3] = {0, 0, 0};
constexpr float kZeroVector2[2] = {0, 0};
// The effect header's words in their order: content types 1..5 and 7 read
// words 6, 8, 8, 9, 10 and 12 (types 2 and 3 share the animation record; 6
// has no content); parameter kinds 1..7 read words 13..19.
constexpr uint8_t kContentWords[8] = {0, 6, 8, 8, 9, 10, 0, 12};
constexpr uint8_t kKindWords[8] = {0, 13, 14, 15, 16, 17, 18, 19};
constexpr float kObjRotationScale[4] = {0, 1, 1, 1};
// Position, rotation and force, and scale, never bound; colour 0..1.
constexpr float kParticleLimits[6] = {-FLT_MAX, FLT_MAX, -FLT_MAX, FLT_MAX, 0, 1};
constexpr int32_t kSpriteDrawTypes[3] = {6, 8, 9};
// Kind -1 restores the starting colours, 0 blends with an add colour, 1
// blends with the default add colour; 2 to 7 keep the target colours.
constexpr uint8_t kPaletteChanges[9] = {kPaletteStart, kPaletteBlendWithAdd, kPaletteBlend, kPaletteKeep, kPaletteKeep,
                                        kPaletteKeep,  kPaletteKeep,         kPaletteKeep,  kPaletteKeep};
// A scene object is drawn by its own manager only.
constexpr int32_t kObjectLayerDraws = 0;

const EngineRole kRoles[] = {
    {"rotation axis", "KelAnmData's cells, KelAnmCtrl, KelEfcData's layers", nullptr, kRotationAxis,
     sizeof kRotationAxis},
    {"animation reset scale2", "KelAnmCtrl::Initialize", nullptr, kUnitScale, sizeof kUnitScale},
    engine_value("animation reset rotation", "KelAnmCtrl::Initialize", kZero),
    engine_value("animation reset value", "KelAnmCtrl::Initialize", kZeroWord),
    engine_value("animation reset speed", "KelAnmCtrl::Initialize", kOne),
    {"effect x anchor table", "KelEfcData::CalcAnchorPosition", nullptr, kAnchors, sizeof kAnchors},
    {"effect y anchor table", "KelEfcData::CalcAnchorPosition", nullptr, kAnchors, sizeof kAnchors},
    {"effect reset position", "KelEfcData::InitKeyFrameParam", nullptr, kZeroVector3, sizeof kZeroVector3},
    {"effect reset orbit radius", "KelEfcData::InitKeyFrameParam", nullptr, kZeroVector2, sizeof kZeroVector2},
    {"effect reset scale", "KelEfcData::InitKeyFrameParam", nullptr, kUnitScale, sizeof kUnitScale},
    {"effect content tables", "KelEfcData::SetKeyViewParam", nullptr, kContentWords, sizeof kContentWords},
    {"effect parameter tables", "KelEfcData::SetKeyViewParam", nullptr, kKindWords, sizeof kKindWords},
    engine_value("effect control reset time", "KelEfcCtrl::Initialize", kZero),
    engine_value("effect control reset speed", "KelEfcCtrl::Initialize", kOne),
    {"object rotation and scale", "KelObjCtrl::Initialize", nullptr, kObjRotationScale, sizeof kObjRotationScale},
    {"particle limit pairs", "KelParticle's values", nullptr, kParticleLimits, sizeof kParticleLimits},
    {"sprite draw types", "SpriteClass::Draw", nullptr, kSpriteDrawTypes, sizeof kSpriteDrawTypes},
    {"palette change table", "PaletteCtrlClass::SetPaletteChange", nullptr, kPaletteChanges, sizeof kPaletteChanges},
    engine_value("effect object layers draw", "KelEfcData's drawing", kObjectLayerDraws),
};
static_assert(std::size(kRoles) == static_cast<size_t>(SceneRole::kCount));

}  // namespace

EngineProvider& scene_provider() {
  static EngineProvider provider("scene objects", kRoles, static_cast<int>(std::size(kRoles)));
  return provider;
}

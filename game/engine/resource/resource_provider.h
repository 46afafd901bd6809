// The provider of the engine's resources and text: the texts of
// the game's data that the game code reads by role, not by place, and the virtual tables of the
// readers (game/engine/provider.h).
#pragma once

#include <cstdint>

#include "game/engine/provider.h"

enum class ResourceRole : int {
  kLoadAssetMethod,  // KelFileReader's fetch of a pack range
  kLoadAssetSignature,
  kPackNameMethod,  // the pack file's name (the game top level's file set-up)
  kByteArraySignature,
  kLoadTextureMethod,  // PNG decoding of KelTexture
  kLoadTextureSignature,
  kTextureDefaultFormat,    // int32: KelTexture's format at construction
  kTextureDefaultEnvMode,   // int32: KelTexture's envMode at construction
  kTextureDefaultAddColor,  // color4f: the engine's default add colour
  kFontHeightMethod,
  kFontHeightSignature,
  kDrawFontMethod,
  kDrawFontSignature,
  kEditTextMethod,  // KelTextInputControl
  kEditTextSignature,
  kEditTextExecMethod,
  kBooleanSignature,
  kGetEditTextMethod,
  kGetEditTextSignature,
  kCount,
};

enum class ResourceVtable : int { kFileReader, kMemoryReader, kCount };

EngineProvider& resource_provider();
inline uint64_t resource_role(ResourceRole r) { return resource_provider().role(static_cast<int>(r)); }
// The address point of a reader's virtual table (what its constructor stores).
inline uint64_t resource_vtable(ResourceVtable v) { return resource_provider().vtable(static_cast<int>(v)); }

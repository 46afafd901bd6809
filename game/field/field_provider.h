// The provider of the field scene, map and characters: the tables of the
// game's data that the field code reads by role, not by place
// (game/engine/provider.h).
#pragma once

#include <cstdint>

#include "game/engine/provider.h"

enum class FieldRole : int {
  kSaveFlagKinds,        // int32[4]: the flag kinds of the save block, in order
  kSaveVariableKinds,    // int32[3]: the variable kinds of the save block, in order
  kCharaWordWidths,      // int32[50][2]: per chara word, its width code and option
  kChipImageName,        // text: a chip image's file name from its id and variant
  kChipImageNameById,    // text: the same from the id alone (no file of the variant)
  kChipAttributeName,    // text: the chip attribute file's name
  kChipAttributeShifts,  // int32[6]: shifts of the attribute word for row ints 3-8 (negative: right, unsigned)
  kChipAttributeMasks,   // uint32[6]: the masks after them
  kCharaFloorTable,      // int32[256]: floor attribute word by cell attribute byte
  kCharaDirTable,        // int32[8]: the facing 0-3 of each direction value 0-7
  kCount,
};

constexpr int kSaveFlagKindCount = 4;
constexpr int kSaveVariableKindCount = 3;
constexpr int kCharaWords = 50;
constexpr int kChipAttributeFields = 6;
constexpr int kFloorTableSize = 256;
constexpr int kCharaDirEntries = 8;

EngineProvider& field_provider();
inline uint64_t field_role(FieldRole r) { return field_provider().role(static_cast<int>(r)); }

// The values of the field's roles, each with its role, its users and the
// chosen value.
//
// The save block's kinds, for the kind-to-area tables that give kind k the
// k-th area (F1..F5, V1..V5): the flag kinds 2, 1, 3, 4 and the variable
// kinds 2, 3, 4. The second entry of each table, kept once, is a shared
// area (F2, V4); the others are the per-slot areas (F3, F4, F5; V3, V5),
// kept for every slot. Flag kind 0 and variable kinds 0 and 1 (shared
// scratch areas that a load or a resume clears) are not kept. At the
// areas' capacities the block is 3,017 bytes.
//
// The chara words' widths keep each word in the fewest bytes its values
// need (code 0: a byte, 1: 16 bits, 2: 32 bits, 3: not kept; option 1 reads
// a byte zero-extended): 70 bytes a chara, so that 64 charas, their command
// lists and the look index end before the suspend record's check byte.
//
// Chip images are "map/chip%03d_%02d" by id and variant, "map/chip%03d" by id
// alone; the attribute file is "map/chipattr.bin". The attribute word holds,
// above its pass byte, the animated bit 8, the mode in bits 9-10, the frame
// count in bits 11-15, the speed index in bits 16-18 and two further fields
// in bits 19-23 and 24-27 (the minimap class takes bits 28-31). The floor
// table gives attribute byte k (1-24) floor bit k - 1, byte 0 and bytes above
// 24 no floor bits (the chip's own floor bits then apply).
#include "game/field/field_provider.h"

#include <iterator>

namespace {

constexpr int32_t kFlagKinds[kSaveFlagKindCount] = {2, 1, 3, 4};
constexpr int32_t kVariableKinds[kSaveVariableKindCount] = {2, 3, 4};

constexpr int32_t kByte = 0, kHalf = 1, kWord = 2, kNone = 3;
constexpr int32_t kWidths[kCharaWords][2] = {
    {kHalf, 0},  // EventId
    {kByte, 0},  // ImageSlot (-1 none)
    {kByte, 0},  // Layer
    {kHalf, 0},  // CellX
    {kHalf, 0},  // CellY
    {kHalf, 0},  // PixelZ
    {kByte, 0},  // MappedDir
    {kHalf, 0},  // AnimeId
    {kByte, 0},  // JumpDz
    {kHalf, 0},  // JumpHeight
    {kByte, 0},  // SpareParam
    {kByte, 0},  // AnimeSpeedCode
    {kByte, 0},  // SpeedCode (-1, -2 the player's)
    {kHalf, 0},  // DrawOffsetX
    {kHalf, 0},  // DrawOffsetY
    {kByte, 0},  // MoveType
    {kByte, 0},  // FrequencyCode
    {kHalf, 0},  // ActionFrame
    {kWord, 0},  // Flags (bit 15 used)
    {kHalf, 0},  // EventIndex
    {kByte, 1},  // Slot 0-63
    {kHalf, 0},  // PixelX
    {kHalf, 0},  // PixelY
    {kByte, 0},  // MoveDir
    {kByte, 0},  // FaceDir
    {kByte, 0},  // ShownDir
    {kHalf, 0},  // ActionLength
    {kByte, 1},  // AlphaLevel
    {kHalf, 0},  // EventActionId
    {kByte, 0},  // State
    {kByte, 0},  // ActionType
    {kByte, 0},  // PrevActionType
    {kByte, 0},  // ActionParam
    {kByte, 1},  // CommandCursor
    {kByte, 1},  // CommandCount
    {kByte, 0},  // JumpDx
    {kByte, 0},  // JumpDy
    {kByte, 0},  // JumpTurns
    {kWord, 0},  // Position
    {kByte, 0},  // ImageKind
    {kHalf, 0},  // AnimeBase
    {kByte, 0},  // DefaultSpeedCode
    {kByte, 0},  // DefaultFrequencyCode
    {kHalf, 0},  // AnimeSet
    {kByte, 0},  // AnimeType
    {kHalf, 0},  // AnimeType2
    {kByte, 0},  // BaseSpeedCode
    {kNone, 0},  // reserved
    {kNone, 0}, {kNone, 0},
};

constexpr int32_t chara_bytes() {
  int32_t n = 0;
  for (const auto& w : kWidths) n += w[0] == kByte ? 1 : w[0] == kHalf ? 2 : w[0] == kWord ? 4 : 0;
  return n;
}
static_assert(chara_bytes() <= 92, "64 charas, their command lists and the look index fit 8,000 bytes");

constexpr int32_t kChipShifts[kChipAttributeFields] = {-8, -9, -11, -16, -19, -24};
constexpr uint32_t kChipMasks[kChipAttributeFields] = {0x1, 0x3, 0x1F, 0x7, 0x1F, 0xF};

struct FloorTable {
  int32_t v[kFloorTableSize];
};
constexpr FloorTable floor_table() {
  FloorTable t{};
  for (int k = 1; k <= 24; ++k) t.v[k] = static_cast<int32_t>(1u << (k - 1));
  return t;
}
constexpr FloorTable kFloorTable = floor_table();
constexpr int32_t kDirTable[kCharaDirEntries] = {0, 1, 2, 3, 0, 0, 1, 1};

const EngineRole kRoles[] = {
    engine_value("save flag kinds", "FieldClass::SaveData, FieldClass::LoadData", kFlagKinds),
    engine_value("save variable kinds", "FieldClass::SaveData, FieldClass::LoadData", kVariableKinds),
    engine_value("chara word widths", "FieldClass::SaveResumeData, FieldClass::LoadResumeData", kWidths),
    engine_text("chip image name", "FieldClass::LoadChipImage", "map/chip%03d_%02d"),
    engine_text("chip image name by id", "FieldClass::LoadChipImage (no file of the variant)", "map/chip%03d"),
    engine_text("chip attribute file name", "FieldClass::LoadMap", "map/chipattr.bin"),
    engine_value("chip attribute shifts", "FieldClass::LoadChipAttribute", kChipShifts),
    engine_value("chip attribute masks", "FieldClass::LoadChipAttribute", kChipMasks),
    engine_value("chara floor table", "FieldClass::GetLayerAttributeOfPosition", kFloorTable),
    engine_value("CharaDirTable", "FieldClass::InitEventDataOfChara", kDirTable),
};
static_assert(std::size(kRoles) == static_cast<size_t>(FieldRole::kCount));

}  // namespace

EngineProvider& field_provider() {
  static EngineProvider provider("field scene", kRoles, static_cast<int>(std::size(kRoles)));
  return provider;
}

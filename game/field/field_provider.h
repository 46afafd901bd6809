// The provider of the field scene, map and characters: the tables of the
// game's data that the field code reads by role, not by place
// (game/engine/provider.h).
#pragma once

#include <cstdint>

#include "game/engine/provider.h"

enum class FieldRole : int {
  kSaveFlagKinds,          // int32[4]: the flag kinds of the save block, in order
  kSaveVariableKinds,      // int32[3]: the variable kinds of the save block, in order
  kCharaWordWidths,        // int32[50][2]: per chara word, its width code and option
  kChipImageName,          // text: a chip image's file name from its id and variant
  kChipImageNameById,      // text: the same from the id alone (no file of the variant)
  kChipAttributeName,      // text: the chip attribute file's name
  kChipAttributeShifts,    // int32[6]: shifts of the attribute word for row ints 3-8 (negative: right, unsigned)
  kChipAttributeMasks,     // uint32[6]: the masks after them
  kCharaFloorTable,        // int32[256]: floor attribute word by cell attribute byte
  kViewSize,               // float[2]: the field view's width and height
  kCharaDirTable,          // int32[8]: the facing 0-3 of each direction value 0-7
  kCharaCommandTable,      // {int32 code, uint32 info}[68]: the chara commands
  kCharaCommandFlagTable,  // int32[8]: the flag masks of the flag commands
  kCharaTurnTable,         // int32[4][2]: per facing, the facing one turn either way
  kCharaDirCodeTable,      // uint8[11]: computation of the direction codes 8-18
  kCharaOperationTable,    // uint8[4]: change of the operation values 1-4
  kCharaActionAnimeKind,   // int32[16]: the animation kind 0-5 of each action type 0-15
  kCharaImageKindTable,    // uint8[rows][9]: animation numbers per image kind
  kCharaStateEntryTable,   // uint8[5]: the entry step of the states 1-5
  kModeNames,              // {uint32 word, char name[20]}[]: the mode words' debug names
  kModeNameOther,          // char[]: the debug name of any other mode word
  kCharaMoveTable,         // int32[16]: the cell step of each direction value 0-7, dx then dy
  kCharaTurnCountTable,    // int32[6]: the jump turn-count change of the command codes 20-25
  kViewFactors,            // float[2]: (K0, K1), the App's view size times these over its scale
  kViewScales,             // float[2]: the 2D and the 3D view scale
  kMapNameMarker,          // text: where the map-name banner cuts the map's name
  kWadingPoint,            // float[2]: the line in a chara's drawing space below which it wades
  kSceneDrawBodies,        // int32[16]: the draw body of each field mode index
  kEntryMemberText,        // text: the debug text of an entry member outside 0-23
  kModeHandlers,           // uint8[17]: the FieldModeHandler of each mode index 0-16
  kEndScenes,              // int32[4]: the scene each end kind 0-3 leaves to
  kPauseOpenings,          // uint8[8]: the FieldPauseOpening of each menu-pause sub-step 0-7
  kPauseMenuKinds,         // int32[8]: the menu mode of the field-menu opening, by sub-step & 7
  kPauseOpenPair,          // int32[2]: (phase, steps) when the menu pause opens
  kPauseReturnPair,        // int32[2]: (phase, steps) on the return from the menu
  kPauseCountdown,         // int32[2]: (remaining, total) of the post-menu countdown
  kResumeTrigger,          // int32[2]: (type, value) queued when a suspended game resumes
  kMenuReturnTrigger,      // int32[2]: (type, value) queued on the return from the menu
  kBattleReturnTrigger,    // int32[2]: (type, value) queued on the return from a battle
  kScenePauseEndTrigger,   // int32[2]: (type, value) queued when a scene pause ends
  kCharaStateHandlers,     // uint8[8]: the FieldCharaHandler of each chara state 0-7
  kPadDirTable,            // uint32[8]: the walk bit of each slide-pad direction 1-8 (entry d - 1)
  kPadSubDirTable,         // uint32[8]: the walk bit of a diagonal's other axis (entry e)
  kCharaPadDirTable,       // int32[8]: the control direction of the pad's main direction d (entry d - 1)
  kCharaPadSubDirTable,    // int32[8]: the control direction of a corner's second direction s (entry s - 1)
  kStepEndTrigger,         // int32: the value of trigger 19 queued when the player's walk step ends
  kCount,
};

constexpr int kSaveFlagKindCount = 4;
constexpr int kSaveVariableKindCount = 3;
constexpr int kCharaWords = 50;
constexpr int kChipAttributeFields = 6;
constexpr int kFloorTableSize = 256;
constexpr int kCharaTurnCodes = 6;  // the turn commands 20-25 of a jump path
constexpr int kCharaCommands = 68;
constexpr int kCharaActionTypes = 16;  // the info word's four bits
constexpr int kCharaImageKinds = 8;    // rows of the image-kind table (one more pads the last)
constexpr int kModeNameCount = 35;
constexpr int kModeIndexCount = 17;  // mode indexes 0-16 have a table entry
constexpr int kEndKinds = 4;
constexpr int kPauseSubSteps = 8;

// The handlers of the mode-index table.
enum FieldModeHandler : uint8_t {
  kModeNoHandler,
  kModeInitHandler,
  kModeMainHandler,
  kModeMenuPauseHandler,
  kModeBattlePauseHandler,
  kModeScenePauseHandler,
  kModeEndHandler,
};
constexpr uint32_t kCharaStates = 8;  // chara states 0-7 have a handler entry
// The handlers of the chara-state table.
enum FieldCharaHandler : uint8_t {
  kCharaNoHandler,
  kCharaWaitHandler,
  kCharaAutoHandler,
  kCharaControlHandler,
  kCharaEventHandler,
  kCharaHiddenHandler,
};
// The openings of the menu pause.
enum FieldPauseOpening : uint8_t { kOpenFieldMenu, kOpenSaveScene, kOpenSaveSceneLoad, kOpenWorldMap };

// An entry of the chara command table: its code and info word.
struct CharaCommandEntry {
  int32_t code;
  uint32_t info;
};
static_assert(sizeof(CharaCommandEntry) == 8);

// Computations of the direction codes 8-18 (the direction-code table's values).
enum CharaDirComputation : uint8_t {
  kDirKeep,
  kDirSame,
  kDirReverse,
  kDirTurnOne,
  kDirTurnOther,
  kDirTurnEither,
  kDirRandomThree,
  kDirToward,
  kDirAway,
};
// Changes of the frequency and speed operations 1-4 (the operation table's
// values; operation 0 always raises by one step).
enum CharaOperation : uint8_t { kOpLower, kOpDefault, kOpHighest, kOpLowest };
// Entry steps of the chara states (the state-entry table's values).
enum CharaStateEntry : uint8_t { kEntryStand, kEntryAutoWait, kEntryNextCommand, kEntryHiddenStand, kEntryNone };

struct FieldModeName {
  uint32_t word;
  char name[20];
};
static_assert(sizeof(FieldModeName) == 24);
constexpr int kCharaDirEntries = 8;

EngineProvider& field_provider();
inline uint64_t field_role(FieldRole r) { return field_provider().role(static_cast<int>(r)); }

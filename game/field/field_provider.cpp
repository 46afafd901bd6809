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
// The view pair is the logical screen, 640 x 384.
//
// The chara tables: directions 0-3 face themselves and 4-7 (the corners
// up-left, up-right, down-left, down-right) their vertical facing. The
// command table puts the walks 0-3 and the turns 16-19 at positions 0-7,
// the walks toward, away from the player and ahead at 8-10 (the positions
// whose refusal turns the chara), the waits 11 and 69, the stands 144 and
// 145, the computed turns 20-26, the corner walks 4-7, the rise and sink
// 30 and 31, the frequency, speed and alpha steps, the jumps 46-50 at
// positions 46-50 (50 without an arc) and the jump path's end 51, and the
// flag commands 52-65 at positions 52-65 (even codes set, odd codes clear
// masks 1-7 of the flag table; mask 0, which an absent code sets, is
// empty). Moves and turns keep the frequency, speed and alpha. Turning
// one way is clockwise; the jump path's turn commands 20-25 count one, two
// and three quarter turns, clockwise negative. The move table steps up
// (0, -1), down, left, right and the corners in the order of the direction
// values. The state-entry table gives states 1 and 3 the
// stand, 2 the automatic wait, 4 the next command and 5 the hidden stand.
// The image-kind rows put the walk, rise-and-sink and jump bases at bytes
// 4-6 and the facing offsets 0-3 at bytes 7-8 and the next row's 0-1 (one
// row past the last pads it).
// The entry member text, the debug text of an entry mask change refused for
// a member outside 0-23, names the member number.
//
// The mode machine: indexes 1 Init, 2 Main, 3 MenuPause, 4 BattlePause, 6
// ScenePause and 16 End have their handlers, the others none; every end kind
// leaves to the title scene. The menu pause opens the field menu for
// sub-steps 0-4 (menu modes: the main menu, its save screen, the formation,
// the name input, the shop), the save scene in mode 0 for 5 and in mode 5
// for 6, and the world map (menu mode 16) for 7. It opens at phase 1 step 0
// and returns at phase 2 step 0, with a post-menu countdown of 10 steps.
// The resume, menu-return, battle-return and scene-pause-end triggers are
// types 12, 13, 15 and 17 with value 0 (types no other producer queues).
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
constexpr float kViewSize[2] = {640.0f, 384.0f};
constexpr int32_t kDirTable[kCharaDirEntries] = {0, 1, 2, 3, 0, 0, 1, 1};

// Info word fields; 15 keeps the frequency, speed and alpha.
constexpr uint32_t kKeep = 15;
constexpr uint32_t info(uint32_t type, uint32_t dir, uint32_t param = 0, uint32_t freq = kKeep, uint32_t speed = kKeep,
                        uint32_t alpha = kKeep) {
  return type | dir << 4 | param << 12 | freq << 16 | speed << 20 | alpha << 24;
}
constexpr uint32_t flag_info(uint32_t index, bool clear) { return info(0, 8) | (clear ? 1u : 0u) << 28 | index << 29; }
constexpr uint32_t kStand = 1, kWalk = 2, kWait = 3, kJump = 4, kWait5 = 5, kWait6 = 6, kRise = 7, kSink = 8;
// Direction codes 8-18.
constexpr uint32_t kKeepDir = 8, kSameDir = 9, kReverseDir = 10, kTurnOne = 11, kTurnOther = 12, kTurnEither = 13,
                   kRandomThree = 14, kToward = 15, kAway = 16;

constexpr CharaCommandEntry kCommands[kCharaCommands] = {
    {0, info(kWalk, 0)},
    {1, info(kWalk, 1)},
    {2, info(kWalk, 2)},
    {3, info(kWalk, 3)},
    {16, info(kStand, 0)},
    {17, info(kStand, 1)},
    {18, info(kStand, 2)},
    {19, info(kStand, 3)},
    {8, info(kWalk, kToward)},
    {9, info(kWalk, kAway)},
    {10, info(kWalk, kSameDir)},
    {11, info(kWait, kKeepDir)},
    {69, info(kWait5, kKeepDir)},
    {144, info(kStand, kKeepDir)},
    {145, info(kStand, kKeepDir)},
    {20, info(kStand, kTurnOne)},
    {21, info(kStand, kTurnOther)},
    {22, info(kStand, kTurnEither)},
    {23, info(kStand, kReverseDir)},
    {24, info(kStand, kToward)},
    {25, info(kStand, kAway)},
    {26, info(kStand, kRandomThree)},
    {4, info(kWalk, 4)},
    {5, info(kWalk, 5)},
    {6, info(kWalk, 6)},
    {7, info(kWalk, 7)},
    {12, info(kWalk, kRandomThree)},
    {30, info(kRise, kKeepDir)},
    {31, info(kSink, kKeepDir)},
    {36, info(0, kKeepDir, 0, 0)},
    {37, info(0, kKeepDir, 0, 1)},
    {38, info(0, kKeepDir, 0, 2)},
    {39, info(0, kKeepDir, 0, 3)},
    {40, info(0, kKeepDir, 0, 4)},
    {41, info(0, kKeepDir, 0, kKeep, 0)},
    {42, info(0, kKeepDir, 0, kKeep, 1)},
    {43, info(0, kKeepDir, 0, kKeep, 2)},
    {44, info(0, kKeepDir, 0, kKeep, 3)},
    {45, info(0, kKeepDir, 0, kKeep, 4)},
    {70, info(0, kKeepDir, 0, kKeep, kKeep, 0)},
    {71, info(0, kKeepDir, 0, kKeep, kKeep, 1)},
    {72, info(0, kKeepDir, 0, kKeep, kKeep, 2)},
    {73, info(0, kKeepDir, 0, kKeep, kKeep, 3)},
    {13, info(kWait6, kKeepDir)},
    {14, info(kWait, kSameDir)},
    {15, info(kStand, kSameDir)},
    {46, info(kJump, kKeepDir, 0)},
    {47, info(kJump, kKeepDir, 1)},
    {48, info(kJump, kKeepDir, 2)},
    {49, info(kJump, kKeepDir, 3)},
    {50, info(kJump, kKeepDir, 0)},
    {51, info(0, kKeepDir)},
    {52, flag_info(1, false)},
    {53, flag_info(1, true)},
    {54, flag_info(2, false)},
    {55, flag_info(2, true)},
    {56, flag_info(3, false)},
    {57, flag_info(3, true)},
    {58, flag_info(4, false)},
    {59, flag_info(4, true)},
    {60, flag_info(5, false)},
    {61, flag_info(5, true)},
    {62, flag_info(6, false)},
    {63, flag_info(6, true)},
    {64, flag_info(7, false)},
    {65, flag_info(7, true)},
    {66, info(kWalk, kKeepDir)},
    {67, info(0, kKeepDir, 0, kKeep, kKeep, 3)},
};

// Face select, animate, shadow, fixed direction, fixed animation, skip
// invalid, keep frame.
constexpr int32_t kFlagMasks[8] = {0, 0x0001, 0x0002, 0x0008, 0x0100, 0x0200, 0x2000, 0x0010};
// Per facing 0-3: clockwise, then counter-clockwise.
constexpr int32_t kTurns[4][2] = {{3, 2}, {2, 3}, {0, 1}, {1, 0}};
constexpr uint8_t kDirCodes[11] = {kDirKeep,        kDirSame,   kDirReverse, kDirTurnOne, kDirTurnOther, kDirTurnEither,
                                   kDirRandomThree, kDirToward, kDirAway,    kDirSame,    kDirKeep};
constexpr uint8_t kOperations[4] = {kOpLower, kOpDefault, kOpHighest, kOpLowest};
// Stand, walk, the waits and the jump by kind; rise and sink kind 3; the
// types 9-15 an action field can hold, none.
constexpr int32_t kActionAnimeKinds[kCharaActionTypes] = {0, 1, 2, 1, 4, 1, 1, 3, 3};

struct ImageKinds {
  uint8_t rows[kCharaImageKinds + 1][9] = {};
  constexpr ImageKinds() {
    for (int r = 0; r <= kCharaImageKinds; ++r) {
      const uint8_t top = static_cast<uint8_t>(1 + 16 * r);
      const uint8_t row[9] = {
          2, 3, 0, top, static_cast<uint8_t>(top + 4), static_cast<uint8_t>(top + 8), static_cast<uint8_t>(top + 12),
          0, 1};
      for (int i = 0; i < 9; ++i) rows[r][i] = row[i];
    }
  }
};
constexpr ImageKinds kImageKinds;
// Up, down, left, right, then the corners up-left, up-right, down-left,
// down-right: the x steps, then the y steps.
constexpr int32_t kMoveSteps[2 * kCharaDirEntries] = {0, 0, -1, 1, -1, 1, -1, 1, -1, 1, 0, 0, -1, -1, 1, 1};
// The jump path's turn commands 20-25: one quarter turn, two, three, each
// way (clockwise negative).
constexpr int32_t kTurnCounts[kCharaTurnCodes] = {-1, 1, -2, 2, -3, 3};

constexpr uint8_t kStateEntries[5] = {kEntryStand, kEntryAutoWait, kEntryStand, kEntryNextCommand, kEntryHiddenStand};

constexpr FieldModeName kModeNameTable[kModeNameCount] = {
    {0x0, "NONE"},
    {0x10000, "INIT_SELECT"},
    {0x10001, "INIT_LOAD"},
    {0x10002, "INIT_CONTINUE"},
    {0x10003, "INIT_RELOAD"},
    {0x20000, "MAIN"},
    {0x20100, "MAIN_EVENT_WAIT"},
    {0x20101, "MAIN_SELECT"},
    {0x20102, "MAIN_EVENT_CANCEL"},
    {0x21000, "MAIN_END"},
    {0x30000, "MENU"},
    {0x30001, "MENU_1"},
    {0x30002, "MENU_2"},
    {0x30003, "MENU_NAME_INPUT"},
    {0x30004, "MENU_4"},
    {0x30005, "MENU_SAVE"},
    {0x30006, "MENU_6"},
    {0x30100, "MENU_RUN"},
    {0x31000, "MENU_RETURN"},
    {0x40000, "BATTLE"},
    {0x40001, "BATTLE_CHECK"},
    {0x40002, "BATTLE_EFFECT"},
    {0x40003, "BATTLE_3"},
    {0x40004, "BATTLE_START"},
    {0x40100, "BATTLE_RUN"},
    {0x41000, "BATTLE_RETURN"},
    {0x60000, "SCENE_BGM_WAIT"},
    {0x60001, "SCENE_MESSAGE_WAIT"},
    {0x60100, "SCENE_WAIT"},
    {0x61000, "SCENE_END"},
    {0x100000, "END"},
    {0x100001, "END_1"},
    {0x100002, "END_2"},
    {0x100003, "END_3"},
    {0x101000, "END_WIPE"},
};

// The App's pair is viewport / 640 and viewport / 384, its scale the smaller
// ratio: times the logical screen they give the view in game units (640 x
// 384 on a screen of that shape, wider on a wider one).
constexpr float kViewFactors[2] = {640.0f, 384.0f};
constexpr float kViewScales[2] = {1.0f, 1.0f};
constexpr float kWadingPoint[2] = {0.0f, 8.0f};
// The draw body of mode index (word - 0x10000) >> 16 of the mode words
// 0x10000-0x10FFFF: 0 none, 1 the field picture, 2 the menu pause's, 3 the
// battle pause's, 4 the drawn fade alone. Init (0) and End (15) fade, Main
// (1) and the scene pause (5) draw the field.
constexpr uint8_t kModeHandlers[kModeIndexCount] = {
    kModeNoHandler, kModeInitHandler,       kModeMainHandler, kModeMenuPauseHandler, kModeBattlePauseHandler,
    kModeNoHandler, kModeScenePauseHandler, kModeNoHandler,   kModeNoHandler,        kModeNoHandler,
    kModeNoHandler, kModeNoHandler,         kModeNoHandler,   kModeNoHandler,        kModeNoHandler,
    kModeNoHandler, kModeEndHandler};
constexpr int32_t kEndScenes[kEndKinds] = {1, 1, 1, 1};  // the title
constexpr uint8_t kPauseOpenings[kPauseSubSteps] = {kOpenFieldMenu, kOpenFieldMenu, kOpenFieldMenu,     kOpenFieldMenu,
                                                    kOpenFieldMenu, kOpenSaveScene, kOpenSaveSceneLoad, kOpenWorldMap};
// The main menu, its save screen, the formation, the name input, the shop;
// the last three are not reached through this opening.
constexpr int32_t kPauseMenuKinds[kPauseSubSteps] = {0, 10, 7, 15, 13, 0, 0, 16};
constexpr int32_t kPauseOpenPair[2] = {1, 0};
constexpr int32_t kPauseReturnPair[2] = {2, 0};
constexpr int32_t kPauseCountdown[2] = {10, 10};
constexpr int32_t kResumeTrigger[2] = {12, 0};
constexpr int32_t kMenuReturnTrigger[2] = {13, 0};
constexpr int32_t kBattleReturnTrigger[2] = {15, 0};
constexpr int32_t kScenePauseEndTrigger[2] = {17, 0};
// States 1 wait, 2 automatic, 3 player control, 4 event, 5 hidden.
constexpr uint8_t kCharaStateHandlers[kCharaStates] = {kCharaNoHandler,      kCharaWaitHandler,  kCharaAutoHandler,
                                                       kCharaControlHandler, kCharaEventHandler, kCharaHiddenHandler,
                                                       kCharaNoHandler,      kCharaNoHandler};
// Pad direction 1 up, 2 down, 4 left, 8 right; the walk bits 0x20000 up,
// 0x80000 down, 0x10000 left, 0x40000 right.
constexpr uint32_t kPadDirTable[8] = {0x20000, 0x80000, 0, 0x10000, 0, 0, 0, 0x40000};
// The player's control directions are the pad's codes.
constexpr int32_t kCharaPadDirTable[8] = {1, 2, 3, 4, 5, 6, 7, 8};
constexpr int32_t kStepEndTrigger = 0;  // IsPlayerMoveEnd asks CheckTrigger(19, 0)
constexpr int32_t kSceneDrawBodies[16] = {4, 1, 2, 3, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4};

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
    engine_value("view size", "FieldClass::Initialize", kViewSize),
    engine_value("CharaDirTable", "FieldClass::SetCharaPosition, SetCharaDir, SetCharaAction, CommandToMoveDir",
                 kDirTable),
    engine_value("CharaCommandTable", "FieldClass::SetCharaCommand and the Command... functions", kCommands),
    engine_value("CharaCommandFlagTable", "FieldClass::SetCharaCommand", kFlagMasks),
    engine_value("CharaTurnTable", "FieldClass::CommandToMoveDir, MoveCharaActionOfJump", kTurns),
    engine_value("direction-code table", "FieldClass::CommandToMoveDir", kDirCodes),
    engine_value("operation table", "FieldClass::CommandToFrequency, FieldClass::CommandToSpeed", kOperations),
    engine_value("CharaActionAnimeKind", "FieldClass::SetCharaAction", kActionAnimeKinds),
    engine_value("CharaImageKindTable", "FieldClass::SetCharaAction", kImageKinds.rows),
    engine_value("state-entry table", "FieldClass::SetCharaState", kStateEntries),
    engine_value("mode names", "FieldClass::GetModeName", kModeNameTable),
    engine_text("other mode name", "FieldClass::GetModeName", "UNKNOWN"),
    engine_value("CharaMoveTable", "FieldClass::GetAfterPositionOfWalk, MoveCharaActionOfWalk, GetPassFlags",
                 kMoveSteps),
    engine_value("CharaTurnCountTable", "FieldClass::CommandToTurnCount", kTurnCounts),
    engine_value("view factors", "FieldClass::SceneDraw", kViewFactors),
    engine_value("view scales", "FieldClass::SceneDraw", kViewScales),
    engine_text("map name marker", "FieldClass::DrawMapName", "|"),
    engine_value("wading point", "FieldClass::DrawChara", kWadingPoint),
    engine_value("scene draw bodies", "FieldClass::SceneDraw", kSceneDrawBodies),
    engine_text("entry member text", "FieldClass::AddEntryPartyMember", "AddEntryPartyMember: member %d"),
    engine_value("mode handlers", "FieldClass::SceneMain", kModeHandlers),
    engine_value("end scenes", "FieldClass::ModeEnd", kEndScenes),
    engine_value("pause openings", "FieldClass::ModeMenuPause", kPauseOpenings),
    engine_value("pause menu kinds", "FieldClass::ModeMenuPause", kPauseMenuKinds),
    engine_value("pause open pair", "FieldClass::ModeMenuPause", kPauseOpenPair),
    engine_value("pause return pair", "FieldClass::ModeMenuPause", kPauseReturnPair),
    engine_value("pause countdown", "FieldClass::ModeMenuPause", kPauseCountdown),
    engine_value("resume trigger", "FieldClass::ModeInit", kResumeTrigger),
    engine_value("menu return trigger", "FieldClass::ModeMenuPause", kMenuReturnTrigger),
    engine_value("battle return trigger", "FieldClass::ModeBattlePause", kBattleReturnTrigger),
    engine_value("scene pause end trigger", "FieldClass::ModeScenePause", kScenePauseEndTrigger),
    engine_value("chara state handlers", "FieldClass::MoveChara", kCharaStateHandlers),
    engine_value("pad direction table", "FieldClass::MoveMainProcess (system menu)", kPadDirTable),
    engine_value("pad sub-direction table", "FieldClass::MoveMainProcess (system menu)", kPadDirTable),
    engine_value("CharaPadDirTable", "FieldClass::MoveCharaControl", kCharaPadDirTable),
    engine_value("CharaPadSubDirTable", "FieldClass::MoveCharaControl", kCharaPadDirTable),
    engine_value("step-end trigger value", "FieldClass::MoveCharaControl", kStepEndTrigger),
};
static_assert(std::size(kRoles) == static_cast<size_t>(FieldRole::kCount));

}  // namespace

EngineProvider& field_provider() {
  static EngineProvider provider("field scene", kRoles, static_cast<int>(std::size(kRoles)));
  return provider;
}

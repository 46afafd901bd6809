// Tables and constants of the field that the game library keeps in its
// read-only data: image offsets, read at run time from the loaded image.
#pragma once

#include <cstdint>

namespace field_image {

// ---- The event runtime and the script interpreter ----------------------------------------

// Byte tables of the runtime's switches and the code their values pick.
constexpr uint64_t kBootTests = 0x31938a;  // 8 bytes, boot condition - 1
constexpr uint64_t kBootTestCode = 0x3d1b9c;
constexpr uint64_t kStepHandlers = 0x319392;  // 6 bytes, step 0-5
constexpr uint64_t kStepHandlerCode = 0x3d24b4;
constexpr uint64_t kObserveBits = 0x319398;      // 22 bytes, opcode - 3
constexpr uint64_t kNextLineActions = 0x3193ae;  // 5 bytes, action 0-4
constexpr uint64_t kCommandTable = 0x3193b4;     // 172 u16 entries
constexpr uint64_t kCommandCode = 0x3d2990;

constexpr int32_t kBootConditions = 8;
constexpr int32_t kSteps = 6;
constexpr int32_t kObserveOpcodes = 22, kFirstObserveOpcode = 3;
constexpr int32_t kNextLineActionCount = 5;

// Values of the boot-condition test table.
enum : uint8_t {
  kBootTrigger30 = 0,
  kBootTrigger25 = 7,
  kBootTrigger26 = 14,
  kBootAppear = 21,
  kBootAppearToo = 45,
  kBootTrigger27 = 69,
  kBootTrigger28 = 76,
  kBootTrigger29 = 83,
};
// Values of the step table.
enum : uint8_t {
  kStepStart = 0,
  kStepRun = 11,
  kStepWait = 16,
  kStepCallMade = 37,
  kStepEnded = 48,
  kStepWaitSet = 65,
};
// Values of the observe-bits table: the appear-condition bits they select.
enum : uint8_t {
  kObserveMembers = 0,
  kObserveNone = 16,
  kObserveVariable = 27,
  kObserveFlags = 101,
  kObserveTimer = 105,
  kObserveItem = 108,
};
// Values of the next-line action table.
enum : uint8_t {
  kLineNegative = 0,
  kLinePositive = 5,
  kLineNext = 7,
  kLineEnd = 10,
  kLineKeep = 14,
};

// Diagnostic formats and strings.
constexpr uint64_t kStackFullFormat = 0x71926;       // the event
constexpr uint64_t kStackFullRecord = 0x71947;       // script, id, step, line
constexpr uint64_t kStackFullKind = 0x711dc;         // one of the two strings
constexpr uint64_t kParallelString = 0x70352;        // parallel non-zero
constexpr uint64_t kSyncString = 0x704b6;            // parallel zero
constexpr uint64_t kUnknownCommandFormat = 0x7358d;  // the opcode

// 8-byte constants of the flow commands (wait or mode pairs) and the
// 16-byte preset.
constexpr uint64_t kExitAction = 0x6f338;     // action, positive line
constexpr uint64_t kActionWait = 0x6f350;     // wait, wait kind
constexpr uint64_t kKeyWait = 0x6f3d0;        // wait, wait kind
constexpr uint64_t kSoundWait = 0x6f3e8;      // wait parameter, mode change
constexpr uint64_t kNoModeChange = 0x6f420;   // mode change, mode
constexpr uint64_t kPartyEditMode = 0x6f460;  // mode, force
constexpr uint64_t kWorldMapMode = 0x6f598;   // mode, force
constexpr uint64_t kQuitTitleMode = 0x6f5d0;  // mode change, mode
constexpr uint64_t kSaveMode = 0x6f5d8;       // mode, force
constexpr uint64_t kGameClearMode = 0x6f780;  // mode, force
constexpr uint64_t kPresetRequest = 0x6fb90;  // wait, kind, parameter, mode change

// 8-byte wait pairs (wait, wait kind) and mode pairs (mode, force), and
// the 16-byte presets (wait, wait kind, wait parameter, mode change) of the
// chara, view and presentation commands.
constexpr uint64_t kPaletteWait = 0x6f358;    // wait, wait kind: a palette slot
constexpr uint64_t kMessageMode = 0x6f390;    // mode, force: the window waited for
constexpr uint64_t kShopMode = 0x6f428;       // mode, force
constexpr uint64_t kHelpMode = 0x6f498;       // mode, force
constexpr uint64_t kChoiceMode = 0x6f4d8;     // mode, force
constexpr uint64_t kNoMode = 0x6f540;         // mode, force
constexpr uint64_t kBattleMode = 0x6f670;     // mode, force
constexpr uint64_t kNameInputMode = 0x6f6f8;  // mode, force
constexpr uint64_t kMusicFadeWait = 0x6f700;  // wait, wait kind
constexpr uint64_t kEffectWait = 0x6f740;     // wait, wait kind: an effect slot
constexpr uint64_t kZoomPreset = 0x6f860;
constexpr uint64_t kEncountPreset = 0x6f870;
constexpr uint64_t kObliquePreset = 0x6f8e0;
constexpr uint64_t kSentencePreset = 0x6f920;
constexpr uint64_t kShakePreset = 0x6f9e0;
constexpr uint64_t kMessagePreset = 0x6f9f0;
constexpr uint64_t kFlashPreset = 0x6fac0;
constexpr uint64_t kDivergePreset = 0x6fb40;
constexpr uint64_t kYesNoPreset = 0x6fb50;
constexpr uint64_t kFadePreset = 0x6fb60;

// The map-flags command's ten flag masks.
constexpr uint64_t kMapFlagMasks = 0x319524;
constexpr int32_t kMapFlagMaskCount = 10;

// ---- References, conditions and event queries ----------------------------------------------

namespace references {

// Byte tables of the switches.
constexpr uint64_t kKindTable = 0x319247;         // 19 reference kinds
constexpr uint64_t kFlagKinds = 0x31925a;         // GetReference's flag kinds
constexpr uint64_t kFlagKindsOwn = 0x319277;      // GetReferenceFlag's
constexpr uint64_t kCharaSubs = 0x31929c;         // 8
constexpr uint64_t kCharaValues = 0x3192ae;       // 17 halfwords
constexpr uint64_t kCharaEquip = 0x3192a9;        // 5
constexpr uint64_t kCharaEquipBits = 0x3192a4;    // 5
constexpr uint64_t kPartySubs = 0x3192d0;         // 8
constexpr uint64_t kPlayerValues = 0x3192d8;      // 6
constexpr uint64_t kEventSubs = 0x3192de;         // 5
constexpr uint64_t kEventCharaValues = 0x3192e3;  // 4
constexpr uint64_t kEventPositions = 0x3192e7;    // 23
constexpr uint64_t kEventValues = 0x3192fe;       // 12
constexpr uint64_t kItemSubs = 0x31930a;          // 7
constexpr uint64_t kItemValues = 0x319311;        // 9
constexpr uint64_t kBattleSubs = 0x31931a;        // 4
constexpr uint64_t kBattlePositions = 0x31931e;   // 4
constexpr uint64_t kEtcSubs = 0x319322;           // 5
constexpr uint64_t kEtcInputs = 0x319327;         // 6
constexpr uint64_t kClockValues = 0x31932d;       // 6
constexpr uint64_t kCellSubs = 0x319333;          // 7
constexpr uint64_t kMapValues = 0x31933a;         // 12
constexpr uint64_t kMapInfoValues = 0x31922e;     // 16

// Words and tables of the image.
constexpr uint64_t kConstantsWord = 0x45cb40;
constexpr uint64_t kDirectionsWord = 0x45caf0;  // 8 x steps, then 8 y steps
constexpr uint64_t kKeyMasksWord = 0x45cb20, kKeyBitsWord = 0x45cb28;
constexpr uint64_t kEtcTable = 0x3195d8;  // 10 u32
constexpr uint64_t kReferenceNames = 0x3194cc;

// Diagnostic formats.
constexpr uint64_t kKindFormat = 0x7237f, kKindFormat2 = 0x70e83;
constexpr uint64_t kCharaFormat = 0x7004b, kPartyFormat = 0x70c3a, kEtcFormat = 0x716f5;
constexpr uint64_t kCellFormat = 0x7269f, kEventFormat = 0x71157, kItemFormat = 0x70505;
constexpr uint64_t kBattleFormat = 0x70c78, kMapFormat = 0x73365, kMapInfoFormat = 0x70c16;
constexpr uint64_t kFlagFormat = 0x730fd;

}  // namespace references

namespace conditions {

// Byte tables of the condition and calculation switches and the flag kinds
// of the flag command's three operations.
constexpr uint64_t kIfOperators = 0x31923e;       // 9 entries
constexpr uint64_t kCompareOperators = 0x31925f;  // 9
constexpr uint64_t kFlagToggle = 0x319268, kFlagClear = 0x31926d, kFlagSet = 0x319272;
constexpr uint64_t kVariableOperators = 0x31927c;  // 9
constexpr uint64_t kSystemStores = 0x319285;       // 8
constexpr uint64_t kVariableStores = 0x31928d;     // 5
constexpr uint64_t kCalcOperators = 0x319292;      // 9
constexpr uint64_t kCompareFormat = 0x72971, kCalcFormat = 0x724f6, kFlagOpFormat = 0x70977, kFlagFormat = 0x730fd;

}  // namespace conditions

namespace queries {

// Relative-offset name tables.
constexpr uint64_t kBootNames = 0x3195c0, kCommandNames = 0x3195e4;

}  // namespace queries

namespace members {

constexpr uint64_t kCodeTable = 0x31920b;  // 35 entries, one per member data code
constexpr uint64_t kCodeFormat = 0x72d8f;  // a code above 34

}  // namespace members

// ---- The story state commands ---------------------------------------------------------------

// Diagnostic formats.
constexpr uint64_t kJobMemberFormat = 0x7279c;     // JOB_CHANGE: a member outside 0-23
constexpr uint64_t kJobUnlearnedFormat = 0x71abe;  // JOB_CHANGE: a job the party has not learned
constexpr uint64_t kEquipMemberFormat = 0x71da5;   // EQUIP: a member outside 0-23

// ---- The chara, map, view and presentation commands ---------------------------------------

// EVENT_ANIME_CHANGE's source switch: four u16 entries, source 0-3, and the
// handlers their values pick.
constexpr uint64_t kAnimeSources = 0x31951a;
constexpr int32_t kAnimeSourceCount = 4;
enum : uint16_t {
  kAnimeGiven = 0,
  kAnimeMember = 18,
  kAnimeParty = 41,
  kAnimeChara = 63,
};

// The word holding the address of PALETTE's s32 target table (by b[1]).
constexpr uint64_t kPaletteTargetsWord = 0x45cb50;

// ENCOUNT's battle flags of encounter types 1-3: three u32.
constexpr uint64_t kEncountTypeFlags = 0x318f94;
constexpr int32_t kEncountTypes = 3;

// Diagnostic formats: a chara id that no chara has.
constexpr uint64_t kSpeedCharaFormat = 0x727c9;    // CHARA_SPEED
constexpr uint64_t kVisibleCharaFormat = 0x71965;  // CHARA_VISIBLE
constexpr uint64_t kHitCharaFormat = 0x71ae8;      // CHARA_HIT
constexpr uint64_t kOffsetCharaFormat = 0x700bb;   // CHARA_OFFSET_X and _Y
constexpr uint64_t kParamCharaFormat = 0x73155;    // CHARA_PARAM_CHANGE

// ---- The shake -------------------------------------------------------------------------------

namespace shake {

// The wave form's byte table (form 0-3) and the code its values pick.
constexpr uint64_t kWaveForms = 0x31901b;
constexpr uint64_t kWaveFormCode = 0x3c5b74;
constexpr uint32_t kWaveFormCount = 4;

// Values of the wave-form table.
enum : uint8_t {
  kWaveTriangle = 0,
  kWaveParabola = 27,
  kWaveRandom = 43,
  kWaveSine = 62,
};

}  // namespace shake
// ---- Field effects -------------------------------------------------------------------------

namespace effects {

constexpr uint64_t kAnchorSize = 0x6f450;    // 8 bytes: an anchor object control's width and height
constexpr uint64_t kLanguageIds = 0x319024;  // kind-7 effect ids: 13 rows of an id per language
constexpr int32_t kLanguageRows = 13;

}  // namespace effects

}  // namespace field_image

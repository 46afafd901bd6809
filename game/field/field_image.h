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

// The map-flags command's ten flag masks.
constexpr uint64_t kMapFlagMasks = 0x319524;
constexpr int32_t kMapFlagMaskCount = 10;

}  // namespace field_image

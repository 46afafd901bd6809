// What the rule, level-cap and cheat hooks on 1.1.3 share: the 1.1.3 game's
// memory they read at fixed offsets, checked guest access, and the call of
// a hooked game function from inside its own hook.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "engine113/guest_memory.h"
#include "engine113/jit.h"
#include "engine113/log113.h"

namespace tweak113 {

// GameClass fields (offsets from the instance).
constexpr uint32_t kScene = 0x166DC;                                    // i32: 3 the field, 4 battle
constexpr uint32_t kOverlays[] = {0x3204C, 0x48938, 0x48544, 0x48A58};  // bytes: menu, dialog, overlay, save scene
constexpr uint32_t kBusyCounters[] = {0x3EF58, 0x3EF5C};                // i32, positive while something runs
constexpr uint32_t kMoneySlot = 0x207A8, kMoney = 0x20500;              // i32 index; i32 money by index
constexpr uint32_t kPartySet = 0x2049C, kPartyIds = 0x204A0;            // i32 0..2; i32 [3][8] member ids
constexpr uint32_t kMembers = 0x19208, kMemberSize = 1220;              // MEMBER_STATUS by member id
constexpr uint32_t kLevelTable = 0x20474;                               // pointer
constexpr uint32_t kOwnRates = 0x15D8C;                                 // i32 EXP, Gold, AP percent
constexpr uint32_t kFieldObject = 0x40474, kWalkFrames = 0x11E;         // pointer; its byte: walking frames per step
constexpr int32_t kParties = 3, kPartySlots = 8, kMemberIds = 24, kMoneySlots = 3;

// MEMBER_STATUS fields.
constexpr uint32_t kMemberExp = 0x38, kMemberHp = 0x118, kMemberMp = 0x11C, kMemberMaxHp = 0x1F0, kMemberMaxMp = 0x1F4;

// BattleClass fields.
constexpr uint32_t kBattlers = 0x180, kBattlerSize = 0x780, kPartyEnd = 0x26FF;
constexpr int kPartyBattlers = 5, kBattlerCount = 13;
constexpr uint32_t kEndFlags = 0x737C;  // bit 0x2: losing continues the story
constexpr uint32_t kTotals = 0x73AC;    // i32 EXP, Gold, AP won
constexpr uint32_t kScriptContext = 0x7614, kContextBattler = 0x7630, kContextSize = 44;
constexpr int32_t kScriptContexts = 32;

// BTLACT fields.
constexpr uint32_t kSlot = 0x04, kSide = 0x10, kMaxHp = 0x28, kHp = 0x2C, kMaxMp = 0x30, kStatus = 0xB0,
                   kDeathFlags = 0xB8, kPending = 0xC4, kPending2 = 0xC8, kAdding = 0xDC, kAdding2 = 0xE0,
                   kStoneCount = 0x1EC;
constexpr uint32_t kKnockOut = 0x81C0, kSlowStone = 0x100, kInstantDeath = 0x10000;

// FieldClass fields.
constexpr uint32_t kCharacters = 0xBC4, kCharacterSize = 200;
constexpr int kCharacterCount = 64;
constexpr uint32_t kVariables = 0xC894, kLayerCount = 0xBF28, kLayers = 0xBF2C, kLayerSize = 28;
constexpr int kLayersExamined = 64;

constexpr uint32_t kLibrary = 0x10000000;

template <typename T>
T at(uint32_t object, uint32_t offset) {
  return guest_load_113<T>(object + offset, "rule hook");
}
template <typename T>
void put(uint32_t object, uint32_t offset, T value) {
  guest_store_113<T>(object + offset, value, "rule hook");
}
inline int32_t reg(const GuestContext113* ctx, int n) { return static_cast<int32_t>(ctx->r[n]); }

// The records as enhance/tweak_rules_common.h reads them.
struct Binding {
  using Addr = uint32_t;
  template <typename T>
  static T at(uint32_t object, uint32_t offset) {
    return tweak113::at<T>(object, offset);
  }
  template <typename T>
  static void put(uint32_t object, uint32_t offset, T value) {
    tweak113::put<T>(object, offset, value);
  }
  template <typename... A>
  static void log(const char* format, A... args) {
    if constexpr (sizeof...(A) == 0)
      log_printf_113("%s", format);
    else
      log_printf_113(format, args...);
  }
  static constexpr uint32_t kScene = tweak113::kScene, kMoneySlot = tweak113::kMoneySlot, kMoney = tweak113::kMoney,
                            kPartySet = tweak113::kPartySet, kPartyIds = tweak113::kPartyIds,
                            kMembers = tweak113::kMembers, kMemberSize = tweak113::kMemberSize,
                            kMemberHp = tweak113::kMemberHp, kMemberMp = tweak113::kMemberMp,
                            kMemberMaxHp = tweak113::kMemberMaxHp, kMemberMaxMp = tweak113::kMemberMaxMp;
  static constexpr const uint32_t (&kOverlays)[4] = tweak113::kOverlays;
  static constexpr const uint32_t (&kBusyCounters)[2] = tweak113::kBusyCounters;
  static constexpr int32_t kParties = tweak113::kParties, kPartySlots = tweak113::kPartySlots,
                           kMemberIds = tweak113::kMemberIds, kMoneySlots = tweak113::kMoneySlots;
  static constexpr uint32_t kBattlers = tweak113::kBattlers, kBattlerSize = tweak113::kBattlerSize,
                            kEndFlags = tweak113::kEndFlags, kMaxHp = tweak113::kMaxHp, kHp = tweak113::kHp,
                            kStatus = tweak113::kStatus, kStoneCount = tweak113::kStoneCount;
  static constexpr int kPartyBattlers = tweak113::kPartyBattlers, kBattlerCount = tweak113::kBattlerCount;
  static constexpr uint32_t kKnockOut = tweak113::kKnockOut, kSlowStone = tweak113::kSlowStone;
  static constexpr auto kPending = tweak113::kPending, kSide = tweak113::kSide, kOwnRates = tweak113::kOwnRates,
                        kTotals = tweak113::kTotals, kFieldObject = tweak113::kFieldObject,
                        kWalkFrames = tweak113::kWalkFrames, kScriptContext = tweak113::kScriptContext,
                        kContextBattler = tweak113::kContextBattler, kContextSize = tweak113::kContextSize;
  static constexpr int32_t kScriptContexts = tweak113::kScriptContexts;
  static constexpr auto kLayerCount = tweak113::kLayerCount, kLayers = tweak113::kLayers,
                        kLayerSize = tweak113::kLayerSize, kCharacters = tweak113::kCharacters,
                        kCharacterSize = tweak113::kCharacterSize;
  static constexpr int kCharacterCount = tweak113::kCharacterCount;
};

// The hooked game function at `address` run once (Thumb) under `reentry`
// with the arguments given; its r0.
uint32_t call_hooked(GuestContext113* ctx, uint32_t address, bool& reentry, std::initializer_list<uint32_t> args);

}  // namespace tweak113

// The level-cap sites, each checked for its Thumb form (tweak_level113.cpp;
// the first part of tweak_install_rule_hooks).
void tweak_install_level_hooks();
#if TRX_TEST_HOOKS
void tweak113_level_reset_for_tests();
#endif

// What the rule, level-cap and cheat hooks share: the game's memory they read
// at fixed offsets, their log switches, and the re-run of a hooked game
// function from inside its own entry hook.
#pragma once

#include <cstdint>

#include "enhance/tweak_logs.h"
#include "runtime/guest.h"
#include "runtime/log.h"

namespace tweak_game {

// GameClass fields (offsets from the instance).
constexpr uint64_t kOwnRates = 0x169d4;  // i32 EXP, Gold, AP percent
constexpr uint64_t kScene = 0x175f8;     // i32: 3 the field, 4 battle
constexpr uint64_t kMembers = 0x1a180;   // MEMBER_STATUS by member id
constexpr uint64_t kMemberSize = 1220;
constexpr uint64_t kLevelTable = 0x213f8;   // pointer
constexpr uint64_t kStoryWords = 0x19fd8;   // where LoadBootData's x25 points after storing the table
constexpr uint64_t kPartySet = 0x21424;     // i32 active party 0..2
constexpr uint64_t kPartyIds = 0x21428;     // i32 [3][8] member ids
constexpr uint64_t kMoney = 0x21488;        // i32 [3]
constexpr uint64_t kMoneySlot = 0x21730;    // i32 index of the money in use
constexpr uint64_t kFieldObject = 0x44c90;  // pointer; its byte +0x11e: walking frames per step
constexpr uint64_t kWalkFrames = 0x11e;
constexpr uint64_t kOverlays[] = {0x34460, 0x4def0, 0x4d968, 0x4e0c8};  // bytes: menu, dialog, blocking, save scene
constexpr uint64_t kBusyCounters[] = {0x43538, 0x4353c};                // i32, positive while something runs
constexpr int32_t kParties = 3, kPartySlots = 8, kMemberIds = 24, kMoneySlots = 3;

// MEMBER_STATUS fields.
constexpr uint64_t kMemberExp = 0x38, kMemberHp = 0x118, kMemberMp = 0x11c, kMemberMaxHp = 0x1f0, kMemberMaxMp = 0x1f4;

// BattleClass fields.
constexpr uint64_t kBattlers = 0x1a8, kBattlerSize = 0x840;
constexpr int kPartyBattlers = 5, kBattlerCount = 13;
constexpr uint64_t kEndFlags = 0x7dd4;       // bit 0x2: losing continues the story
constexpr uint64_t kTotals = 0x7e04;         // i32 EXP, Gold, AP won
constexpr uint64_t kScriptContext = 0x81c0;  // i32 the current battle-script context
constexpr uint64_t kContextBattler = 0x81dc, kContextSize = 44;
constexpr int32_t kScriptContexts = 32;

// BTLACT fields.
constexpr uint64_t kSide = 0x14, kMaxHp = 0x2c, kHp = 0x30, kMaxMp = 0x34, kStatus = 0xb4, kDeathFlags = 0xbc,
                   kStatusByte = 0xbe, kPending = 0xc8, kPending2 = 0xcc, kAdding = 0xe0, kAdding2 = 0xe4,
                   kStoneCount = 0x1f8;
constexpr uint32_t kKnockOut = 0x81c0, kSlowStone = 0x100, kInstantDeath = 0x10000;

// FieldClass fields.
constexpr uint64_t kCharacters = 0xc68, kCharacterSize = 200;
constexpr int kCharacterCount = 64;
constexpr uint64_t kVariables = 0xe9ac, kMapNumber = 0xdc10, kLayerCount = 0xdc38, kLayers = 0xdc40, kLayerSize = 40;
constexpr int kLayersExamined = 64;

template <typename T>
T at(uint64_t object, uint64_t offset) {
  return guest_read<T>(object + offset);
}
template <typename T>
void put(uint64_t object, uint64_t offset, T value) {
  guest_write<T>(object + offset, value);
}

// The records as enhance/tweak_rules_common.h reads them.
struct Binding {
  using Addr = uint64_t;
  template <typename T>
  static T at(uint64_t object, uint64_t offset) {
    return guest_read<T>(object + offset);
  }
  template <typename T>
  static void put(uint64_t object, uint64_t offset, T value) {
    guest_write<T>(object + offset, value);
  }
  template <typename... A>
  static void log(const char* format, A... args) {
    if constexpr (sizeof...(A) == 0)
      log_printf("%s", format);
    else
      log_printf(format, args...);
  }
  static constexpr uint64_t kScene = tweak_game::kScene, kMoneySlot = tweak_game::kMoneySlot,
                            kMoney = tweak_game::kMoney, kPartySet = tweak_game::kPartySet,
                            kPartyIds = tweak_game::kPartyIds, kMembers = tweak_game::kMembers,
                            kMemberSize = tweak_game::kMemberSize, kMemberHp = tweak_game::kMemberHp,
                            kMemberMp = tweak_game::kMemberMp, kMemberMaxHp = tweak_game::kMemberMaxHp,
                            kMemberMaxMp = tweak_game::kMemberMaxMp;
  static constexpr const uint64_t (&kOverlays)[4] = tweak_game::kOverlays;
  static constexpr const uint64_t (&kBusyCounters)[2] = tweak_game::kBusyCounters;
  static constexpr int32_t kParties = tweak_game::kParties, kPartySlots = tweak_game::kPartySlots,
                           kMemberIds = tweak_game::kMemberIds, kMoneySlots = tweak_game::kMoneySlots;
  static constexpr uint64_t kBattlers = tweak_game::kBattlers, kBattlerSize = tweak_game::kBattlerSize,
                            kEndFlags = tweak_game::kEndFlags, kMaxHp = tweak_game::kMaxHp, kHp = tweak_game::kHp,
                            kStatus = tweak_game::kStatus, kStoneCount = tweak_game::kStoneCount;
  static constexpr int kPartyBattlers = tweak_game::kPartyBattlers, kBattlerCount = tweak_game::kBattlerCount;
  static constexpr uint32_t kKnockOut = tweak_game::kKnockOut, kSlowStone = tweak_game::kSlowStone;
  static constexpr auto kPending = tweak_game::kPending, kSide = tweak_game::kSide, kOwnRates = tweak_game::kOwnRates,
                        kTotals = tweak_game::kTotals, kFieldObject = tweak_game::kFieldObject,
                        kWalkFrames = tweak_game::kWalkFrames, kScriptContext = tweak_game::kScriptContext,
                        kContextBattler = tweak_game::kContextBattler, kContextSize = tweak_game::kContextSize;
  static constexpr int32_t kScriptContexts = tweak_game::kScriptContexts;
  static constexpr auto kLayerCount = tweak_game::kLayerCount, kLayers = tweak_game::kLayers,
                        kLayerSize = tweak_game::kLayerSize, kCharacters = tweak_game::kCharacters,
                        kCharacterSize = tweak_game::kCharacterSize;
  static constexpr int kCharacterCount = tweak_game::kCharacterCount;
};

// The game's log switches (enhance/tweak_logs.h).
using Log = TweakLog;
inline bool log_on(Log which) { return tweak_log_on(which); }
inline void log_switches_reset() { tweak_log_switches_reset(); }

// Re-runs the game function whose entry hook is running: x30 is kept and the
// group's re-entry flag set while the game's body runs, both put back when a
// C++ exception (the game's throw) passes.
class Rerun {
 public:
  Rerun(GuestContext* ctx, bool& reentry) : ctx_(ctx), reentry_(reentry), return_address_(ctx->x[30]) {
    reentry_ = true;
  }
  ~Rerun() {
    ctx_->x[30] = return_address_;
    reentry_ = false;
  }
  Rerun(const Rerun&) = delete;
  Rerun& operator=(const Rerun&) = delete;
  void run(uint64_t site);

 private:
  GuestContext* ctx_;
  bool& reentry_;
  uint64_t return_address_;
};

// The game function at `site` run once under `reentry`.
void rerun(GuestContext* ctx, bool& reentry, uint64_t site);

}  // namespace tweak_game

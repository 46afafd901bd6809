// The battle script's running contexts and the battle-script buffer's
// layout: a little-endian section word per kind at 4 + 4 x kind, per script
// number a big-endian offset from the section, and at each script an 8-byte
// header of four s16 entry words (each relative to its own place) before the
// body.
#pragma once

#include <cstddef>
#include <cstdint>

// One running script, 32 stacked in the battle object.
struct BattleScriptContext {
  int32_t kind;      // script kind (section)
  int32_t entry;     // the entry the caller asked for (4 stays 4 when entry 2 runs)
  int32_t serial;    // action serial taken when it opened
  int32_t ownerId;   // battler the script was started for
  int32_t actorId;   // battler the operations act on; outside 0-12 none
  int32_t position;  // buffer offset of the next instruction; 0 nothing left
  int32_t opcode;    // of the instruction being run; 255 before the first
  int32_t foundIdA;  // search results, starting as the owner
  int32_t foundIdB;
  int32_t presetTargetKind;  // -1 none
  int32_t presetTargetId;    // -1 none
};
static_assert(offsetof(BattleScriptContext, kind) == 0);
static_assert(offsetof(BattleScriptContext, entry) == 4);
static_assert(offsetof(BattleScriptContext, serial) == 8);
static_assert(offsetof(BattleScriptContext, ownerId) == 12);
static_assert(offsetof(BattleScriptContext, actorId) == 16);
static_assert(offsetof(BattleScriptContext, position) == 20);
static_assert(offsetof(BattleScriptContext, opcode) == 24);
static_assert(offsetof(BattleScriptContext, foundIdA) == 28);
static_assert(offsetof(BattleScriptContext, foundIdB) == 32);
static_assert(offsetof(BattleScriptContext, presetTargetKind) == 36);
static_assert(offsetof(BattleScriptContext, presetTargetId) == 40);
static_assert(sizeof(BattleScriptContext) == 44);

constexpr int32_t kScriptContexts = 32;
constexpr int32_t kScriptFlags = 128;
constexpr int32_t kScriptVariables = 128;

// Entries of a script: 0-3 read from the header; 4 (the turn) and 100 (the
// timed event) begin at the body.
constexpr int32_t kScriptHeaderBytes = 8;
constexpr int32_t kScriptEntryTurn = 4;
constexpr int32_t kScriptEntryTurnUnderStatus = 2;
constexpr int32_t kScriptEntryTimed = 100;

// The buffer offset where `entry` of script `number` of `kind` starts, -1
// when the buffer (data, size bytes) does not hold it.
int64_t battle_script_entry_start(uint64_t data, int64_t size, int32_t kind, int32_t number, int32_t entry);

// What the battle script's operations share: the battle object and its
// running context, the actor (the battler of the context's actorId), the
// record's words by offset, ableness, and the dispatch through the byte
// tables of the game library that choose a handler by its entry value.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/battle/battle_class.h"
#include "game/battle/battle_script.h"
#include "game/core/state/btlact.h"
#include "runtime/guest.h"
#include "runtime/image.h"

inline BattleClass* battle_of(uint64_t self) { return guest_ptr<BattleClass>(self); }

inline int32_t& btl_word(BTLACT* b, size_t offset) {
  return *reinterpret_cast<int32_t*>(reinterpret_cast<uint8_t*>(b) + offset);
}
inline uint8_t& btl_byte(BTLACT* b, size_t offset) { return reinterpret_cast<uint8_t*>(b)[offset]; }

inline bool battler_id_valid(int32_t id) { return id >= 0 && id < kBattlers; }

// The running context, null while none runs.
inline BattleScriptContext* script_current(BattleClass* b) {
  const int32_t i = b->script_context;
  return i >= 0 && i < kScriptContexts ? &b->script_contexts[i] : nullptr;
}

// The actor's record address, 0 when there is none.
inline uint64_t script_actor_addr(uint64_t self) {
  BattleClass* b = battle_of(self);
  const BattleScriptContext* c = script_current(b);
  if (c == nullptr || !battler_id_valid(c->actorId)) return 0;
  return guest_addr(&b->act[c->actorId]);
}
inline BTLACT* script_actor(uint64_t self) { return guest_ptr<BTLACT>(script_actor_addr(self)); }

// In use, neither stone nor down (the low byte of status0 below 64).
inline bool battler_able(const BTLACT& a) { return a.in_use != 0 && (a.status[0] & 0xffu) < 64; }

// The entry value of element `index` of the byte table at image offset
// `table`.
inline uint32_t script_table_entry(uint64_t table, uint32_t index) {
  return guest_read<uint8_t>(guest_image_addr(table + index));
}

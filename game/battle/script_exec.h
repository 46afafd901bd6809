// What the battle script interpreter's instruction families share: one
// instruction being run (its place, the buffer's extent, bounded operand
// reads), its outcome, and the calls the instructions make.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "game/battle/battle_class.h"
#include "game/battle/script_ops.h"
#include "game/engine/resource/resource_calls.h"
#include "runtime/guest.h"
#include "runtime/guest_frame.h"

namespace script_exec {

// How an instruction leaves the run.
enum class Outcome {
  kContinue,  // the next instruction runs in the same call
  kStop,      // the call returns the run's result flag
  kStopTrue,  // the call returns true
  kEnd,       // the context is popped and the call returns false
  kAction,    // BSC_SetAction decides (true stops the run with true)
};

// The instruction at `p` of the buffer (data, size bytes).
struct Step {
  GuestFrame& frame;
  GuestContext* ctx;
  uint64_t self;
  uint64_t data;
  int64_t size;
  int64_t p;
  int64_t next = 0;  // where the run goes on
  bool short_read = false;
  int32_t action_kind = 0, action_id = 0;  // the request of an action outcome

  BattleClass* battle() const { return battle_of(self); }
  BattleScriptContext* context() const { return script_current(battle()); }

  // The instruction's `len` bytes lie inside the buffer; false marks a read
  // past its end.
  bool need(int64_t len) {
    if (p + len > size) short_read = true;
    return !short_read;
  }
  uint8_t u8(int64_t k) const { return guest_read<uint8_t>(data + static_cast<uint64_t>(p + k)); }
  int8_t s8(int64_t k) const { return static_cast<int8_t>(u8(k)); }
  int16_t s16(int64_t k) const { return static_cast<int16_t>(static_cast<uint16_t>(u8(k) << 8 | u8(k + 1))); }
  int32_t s32(int64_t k) const {
    return static_cast<int32_t>(static_cast<uint32_t>(u8(k)) << 24 | static_cast<uint32_t>(u8(k + 1)) << 16 |
                                static_cast<uint32_t>(u8(k + 2)) << 8 | u8(k + 3));
  }
  // A variable of the script; 0 outside 0-127.
  int32_t var(int32_t w) const { return w >= 0 && w < kScriptVariables ? battle()->script_variables[w] : 0; }
  // Operand w, or the variable it names when `use_var`.
  int32_t value_or_var(bool use_var, int32_t w) const { return use_var ? var(w) : w; }

  uint64_t call(GuestFn fn, std::initializer_list<uint64_t> args) { return engine::call_args(frame, ctx, fn, args); }
  bool ask(GuestFn fn, std::initializer_list<uint64_t> args) { return (call(fn, args) & 0xff) != 0; }

  // Battler records: the actor, the context's battlers by id; 0 for none.
  uint64_t battler(int32_t id) const { return battler_id_valid(id) ? guest_addr(&battle()->act[id]) : 0; }
  uint64_t actor() const { return script_actor_addr(self); }
  uint64_t owner() const {
    const BattleScriptContext* c = context();
    return c != nullptr ? battler(c->ownerId) : 0;
  }
  uint64_t found(bool b) const {
    const BattleScriptContext* c = context();
    return c != nullptr ? battler(b ? c->foundIdB : c->foundIdA) : 0;
  }

  Outcome go(int64_t len, Outcome o = Outcome::kContinue) {
    next = p + len;
    return o;
  }
};

inline uint32_t w(int32_t v) { return static_cast<uint32_t>(v); }

// The u16 entry value of element `index` of the table at image offset `table`.
inline uint32_t u16_entry(uint64_t table, uint32_t index) {
  return guest_read<uint16_t>(guest_image_addr(table + 2ull * index));
}

// The game library's colour table (pointer at 0x45ca78), element `index`;
// 0 when the element does not lie inside the image.
uint32_t colour_at(uint32_t index);

// The presentation instructions (messages, sound, screen, battler display);
// false when `entry` is none of theirs.
bool presentation_instruction(Step& s, uint32_t entry, Outcome* out);

}  // namespace script_exec

// The event command handlers that FieldClass::MoveScript dispatches to, one
// table entry per opcode 0-171 (script_table.cpp). A command family installs
// its handlers by naming them in its opcodes' entries; every entry has one.
//
// A handler runs inside MoveScript's frame: x19 holds the field, x20 the
// line, x21 the command record, preserved across the calls it makes.
#pragma once

#include <cstdint>

#include "game/field/field_class.h"
#include "game/field/script_line.h"
#include "runtime/guest_frame.h"

struct ScriptCommand {
  GuestFrame& frame;
  GuestContext* ctx;
  ScriptLine line;  // the operands, bounded by the line's copy
  int32_t opcode;

  uint64_t field() const { return ctx->x[19]; }
  uint64_t line_address() const { return ctx->x[20]; }
  uint64_t registry() const { return ctx->x[21]; }
  FieldClass* f() const { return guest_ptr<FieldClass>(ctx->x[19]); }
  FieldEventRegistry* r() const { return guest_ptr<FieldEventRegistry>(ctx->x[21]); }
};

using ScriptHandler = void (*)(ScriptCommand&);

struct ScriptCommandEntry {
  const char* name;  // the command's name; null for an opcode without one
  ScriptHandler handler;
};

constexpr int32_t kScriptOpcodes = 172;

// The entry of opcode 0-171.
const ScriptCommandEntry& script_command(int32_t opcode);

// The default handler: the unknown-command diagnostic with the opcode; the
// line counts as done.
void script_command_default(ScriptCommand& c);
// A marker: nothing happens; the next line.
void script_command_none(ScriptCommand& c);

// Shared ways of filling the command record.
//
// Operands P0.. of the line through ReadScriptVariableParamsOfShort (the mask
// byte at `pos`, `count` 16-bit operands after it), held in the script work
// parameters; returns them.
const int32_t* script_operands(ScriptCommand& c, int32_t pos, int32_t count);
// Wait request: wait and kind from the 8-byte constant at image offset
// `kind_constant`, the parameter, mode change and mode from the no-mode
// constant, force 0.
void script_wait_request(ScriptCommand& c, uint64_t kind_constant, int32_t parameter);
// The same with the immediate pair wait 1 and `kind`.
void script_wait_request_kind(ScriptCommand& c, int32_t kind, int32_t parameter);
// Preset request: wait, kind, parameter and mode change from the 16-byte
// constant at `preset_constant`, mode and force from the 8-byte constant at
// `mode_constant` (image offsets).
void script_preset_request(ScriptCommand& c, uint64_t preset_constant, uint64_t mode_constant);

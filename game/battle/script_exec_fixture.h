// The battle script interpreter's tests: the turn flow's fixture with a
// script buffer built from one body (script 0 of kinds 0 and 1, every
// header entry at its start), the opcode table of the instructions the test
// emits, the library's nested tables written with entry values of the
// test's choosing, a colour table inside the image, and the value kinds 1
// and 2 reading a variable and a constant (kind 1 also writing a variable).
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>

#include "game/battle/battle_script.guest.h"
#include "game/battle/script_exec.guest.h"
#include "game/battle/turn_flow_fixture.h"
#include "support/bscript_builder.h"

class ScriptExecTest : public TurnFlowTest {
 protected:
  static constexpr uint64_t kColourTableWord = 0x45ca78, kColours = 0x458000;
  static constexpr uint64_t kGetValueKinds = 0x318551, kSetValueKinds = 0x318558;
  static constexpr uint32_t kVariable = 1, kConstant = 2;  // value kinds
  static constexpr int kOwner = 6;

  void SetUp() override {
    TurnFlowTest::SetUp();
    for (uint32_t c = 0; c < 16; ++c) image().write<uint32_t>(kColours + 4 * c, 0x11223300u + c);
    image().write<uint64_t>(kColourTableWord, guest_image_addr(kColours));
    image().write<uint8_t>(kGetValueKinds + kVariable, 0);
    image().write<uint8_t>(kGetValueKinds + kConstant, 80);
    image().write<uint8_t>(kSetValueKinds + kVariable - 1, 10);
    fighter(kOwner);
  }

  // Element i of the u16 table at `table` holds entries[i].
  void u16_table(uint64_t table, std::initializer_list<uint16_t> entries) {
    uint64_t i = 0;
    for (uint16_t e : entries) image().write<uint16_t>(table + 2 * i++, e);
  }
  void u8_table(uint64_t table, std::initializer_list<uint8_t> entries) {
    uint64_t i = 0;
    for (uint8_t e : entries) image().write<uint8_t>(table + i++, e);
  }

  bscript::Code code() { return bscript::Code(&ops_); }
  // Script 0 of kinds 0 and 1 is `body` (each entry starting at it), script
  // 1 of kind 0 is `second`.
  void load(const bscript::Code& body, const bscript::Code* second = nullptr) {
    first_.body = body.bytes();
    second_.body = second != nullptr ? second->bytes() : std::vector<uint8_t>{0};
    for (int i = 0; i < 4; ++i) first_.entries[i] = second_.entries[i] = 0;
    file_ = bscript::build({{&first_, &second_}, {&first_}});
    use_scripts(file_);
    ops_.write(image());
  }
  bool open(int owner = kOwner, int32_t entry = 100, int32_t kind = 0, int32_t number = 0) {
    return yes(BattleClass_StartBattleScript, {self(), w(kind), act_addr(owner), w(entry), w(number)});
  }
  bool exec() { return yes(BattleClass_BattleScriptExec, {self()}); }
  // `body` loaded and opened for `owner` as the only context.
  bool opened(const bscript::Code& body, int owner = kOwner) {
    load(body);
    battle().script_context = -1;
    return open(owner);
  }
  // `body` opened for the owner and run once.
  bool run(const bscript::Code& body, int32_t entry = 100, int32_t kind = 0) {
    load(body);
    battle().script_context = -1;
    EXPECT_TRUE(open(kOwner, entry, kind));
    return exec();
  }
  BattleScriptContext& context(int i = 0) { return battle().script_contexts[i]; }
  int32_t& var(int i) { return battle().script_variables[i]; }
  // Where instruction k of script 0 (kind 0) begins, given the body's
  // instruction lengths before it.
  int32_t body_at(int32_t offset) { return static_cast<int32_t>(file_.body_at(0, 0)) + offset; }

  bscript::Opcodes ops_;
  bscript::Script first_, second_;
  bscript::File file_;
};

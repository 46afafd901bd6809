// The tests of a battler's state over time: the battlers' fixture with the
// timed statuses' handler table at 0x318107 (kinds mapped to handlers in an
// order of their own), the element colour tables, a battle script buffer the
// test builds, and battlers set up in use with their HP, MP and stats.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "game/battle/battler_params.guest.h"
#include "game/battle/battler_timers.guest.h"
#include "game/battle/battlers_fixture.h"
#include "game/engine/resource/texture.h"
#include "support/bscript_builder.h"

class BattlerTimersTest : public BattlersTest {
 protected:
  static constexpr uint64_t kIntervalTable = 0x318107;
  static constexpr uint64_t kColourIndexes = 0x79820, kColourTableWord = 0x45ca78;
  static constexpr int32_t kUnit = 30;
  // Handler entry values of the interval table.
  enum : uint8_t {
    kSpeed = 0,
    kStop = 13,
    kGain = 21,
    kDrain = 66,
    kRate0 = 110,
    kRate1 = 123,
    kRate2 = 136,
    kBit20 = 149,
    kBit8 = 157,
    kBit10 = 165,
    kCountdown = 175,
    kNothing = 186,
  };
  // Kinds 1-17 and the handler each takes here.
  static constexpr std::array<uint8_t, 17> kKinds = {kRate1,   kSpeed,   kBit8,    kStop,    kRate2,     kGain,
                                                     kBit10,   kDrain,   kRate0,   kBit20,   kCountdown, kNothing,
                                                     kNothing, kNothing, kNothing, kNothing, kNothing};
  static int kind_of(uint8_t entry) {
    for (size_t k = 0; k < kKinds.size(); ++k)
      if (kKinds[k] == entry) return static_cast<int>(k) + 1;
    return 0;
  }

  void SetUp() override {
    BattlersTest::SetUp();
    for (size_t k = 0; k < kKinds.size(); ++k) image().write<uint8_t>(kIntervalTable + k, kKinds[k]);
    // Element i takes colour 7 - i of the table.
    for (uint64_t i = 0; i < 8; ++i) image().write<int32_t>(kColourIndexes + 4 * i, static_cast<int32_t>(7 - i));
    for (uint32_t c = 0; c < 8; ++c) colours_[c] = 0x10203000u + c;
    image().write<uint64_t>(kColourTableWord, guest_addr(colours_.data()));
    battle().time_unit = kUnit;
    battle().party_speed = 10;
  }

  // Battler i in use on its side with the given HP and MP (maxima 100 unless
  // set), speed as the party's average and a normal gauge rate.
  BTLACT& battler(int i, int32_t hp = 100, int32_t max_hp = 100) {
    reset(i);
    BTLACT& b = act(i);
    b.in_use = 1;
    b.side = i < 5 ? 0 : 1;
    b.unit_no = i < 5 ? i : 0;
    b.max_hp = max_hp;
    b.hp = hp;
    b.max_mp = b.mp = 100;
    b.speed = 10;
    b.atb_rate = 16;
    return b;
  }
  int32_t& timer(int i, int k) { return at(i, 432 + 4 * static_cast<size_t>(k)); }
  uint8_t& byte(int i, size_t offset) { return reinterpret_cast<uint8_t*>(&act(i))[offset]; }
  int32_t& side_field(int side, int k) { return reinterpret_cast<int32_t*>(battle().field_param)[6 * side + k]; }
  int32_t& field_tick(int k) { return reinterpret_cast<int32_t*>(battle().field_param)[12 + k]; }

  bool step() { return (call(BattleClass_CheckChrStatusInterval, {self()}) & 0xff) != 0; }
  int32_t interval(int i, int kind) {
    return static_cast<int32_t>(call(BattleClass_CheckMagicStatusInterval, {self(), act_addr(i), w(kind)}));
  }

  // The battle script buffer holds `file`.
  void use_scripts(const bscript::File& file) {
    buffer_ = file.bytes;
    bytearray& b = game().battle_script_buffer.buffer;
    b.data = guest_addr(buffer_.data());
    b.size = static_cast<int32_t>(buffer_.size());
  }
  // Texture 12 as loaded (its GL name set) or not.
  void background_loaded(bool on) { texture(12).texture_name = on ? 77 : 0; }

  std::array<uint32_t, 8> colours_{};
  std::vector<uint8_t> buffer_;
};

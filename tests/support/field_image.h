// The field event tables of the game library, written into a test's
// synthetic image: the appear-condition block sizes and test tables, the
// opcode table of the observe rule, the wait and trigger tables, the wait
// masks, the key tables, the trigger constants and the direction table of
// the touch-to-chara rule.
//
// Wait kinds (one assignment, shared by the tests of the waits and of the
// commands that set them):
//
//   kind  per frame        ends on trigger      how a matching trigger ends it
//   1     countdown        1 (wait time)        at once
//   2     key push         2 (key push)         value == parameter (the keys)
//   3     -                3 (key trigger)      value == parameter
//   4     -                7 (select end)       choice redirect, then ends
//   5     -                16 (effect end)      value == parameter
//   6     palette change   14 (palette end)     value == parameter (the slot)
//   7     actor action     21 (actor end)       value == parameter (the actor)
//   8     music            kBgmEnd's type       at once
//   9     countdown, then  kTimeUp's type       at once
//          kTimeUp
//   10    key push         2 (key push)         masked variable, ends when non-zero
//   11    -                1 (wait time)        value == word 0 of the record
//   12-18 -                1                    at once
//   19    -                19 (player move end) any
//   20    -                20 (chara move end)  any
//   21    -                21 (actor end)       any
//   22    -                16 (effect end)      any
//   23    (none)           1 (wait time)        any
//
// The opcode table of the observe rule holds the tested bits themselves
// (0x10, 0x4, 0x3, 0x20, 0x8 or 0); the block-to-test table holds the test
// numbers 0 (flag), 0, 1 (variable), 2 (item), 3 (member), 4 (timer).
#pragma once

#include <array>
#include <cstdint>

#include "support/synthetic_image.h"

namespace fieldimage {

// Image offsets.
constexpr uint64_t kBlockSizeWord = 0x45cb48, kBlockTests = 0x319346;
constexpr uint64_t kFlagKinds = 0x31935b, kFlagKindsCopy = 0x319360;
constexpr uint64_t kVariableOperators = 0x319352, kVariableOperatorsCopy = 0x319365;
constexpr uint64_t kTimerOperators = 0x31934c, kTimerOperatorsCopy = 0x31936e;
constexpr uint64_t kOpcodeBits = 0x319374;
constexpr uint64_t kFrameHandlers = 0x3188e8, kEndHandlers = 0x3188d6, kExpectedTypesWord = 0x45cb18;
constexpr uint64_t kMasksLow = 0x6f7f0, kMasksHigh = 0x6f9b0;
constexpr uint64_t kKeyMasksWord = 0x45cb20, kKeyBitsWord = 0x45cb28;
constexpr uint64_t kTimeUpEntry = 0x6f728, kBgmEndEntry = 0x6f538;
constexpr uint64_t kTurnTable = 0x797e0;

// Trigger types of the two constant entries.
constexpr int32_t kTimeUp = 30, kBgmEnd = 31;

// Key masks (GameClass::KeyState) and the result bits they raise: index 4
// is the touch key.
constexpr uint32_t kKeyMasks[8] = {0x1, 0x2, 0x4, 0x8, 0x10, 0x20, 0x40, 0x80};
constexpr uint32_t kKeyBits[8] = {0x1, 0x2, 0x4, 0x8, 0x10, 0x20, 0x40, 0x80};

// The eight wait masks, one bit each: a masked-variable wait keeps the
// trigger value's bits that its selector (bits 0-7) names.
constexpr uint32_t kMasks[8] = {0x1, 0x2, 0x4, 0x8, 0x10, 0x20, 0x40, 0x80};

struct FieldImage {
  std::array<uint32_t, 6> block_sizes{4, 4, 8, 2, 2, 5};
  std::array<int32_t, 24> expected{0, 1, 2, 3, 7, 16, 14, 21, kBgmEnd, kTimeUp, 2,  1,
                                   1, 1, 1, 1, 1, 1,  1,  19, 20,      21,      16, 1};
  std::array<uint32_t, 8> key_masks{};
  std::array<uint32_t, 8> key_bits{};
  std::array<int32_t, 8> turns{0, 1, 2, 3, 0, 1, 2, 3};

  // Writes every table; the words point into this object, which must live
  // as long as the image is used.
  void install(SyntheticImage& image) {
    image.write<uint64_t>(kBlockSizeWord, reinterpret_cast<uint64_t>(block_sizes.data()));
    const uint8_t tests[6] = {0, 0, 1, 2, 3, 4};
    image.write_table(kBlockTests, tests);
    const uint8_t flags[5] = {0, 96, 93, 100, 105};  // F1, F2, F3, F4, F5
    image.write_table(kFlagKinds, flags);
    image.write_table(kFlagKindsCopy, flags);
    const uint8_t variable[9] = {0, 98, 104, 110, 116, 122, 128, 134, 98};
    image.write_table(kVariableOperators, variable);
    image.write_table(kVariableOperatorsCopy, variable);
    const uint8_t timer[6] = {0, 33, 35, 38, 41, 44};
    image.write_table(kTimerOperators, timer);
    image.write_table(kTimerOperatorsCopy, timer);
    // Opcodes 3-24: party (3-4), variables (5-8), flags (9-12), the timer
    // (13), items (14-15), nothing for the rest.
    uint8_t opcodes[22] = {};
    for (int k = 0; k < 22; ++k) {
      const int op = k + 3;
      opcodes[k] = op <= 4 ? 0x10 : op <= 8 ? 0x4 : op <= 12 ? 0x3 : op == 13 ? 0x20 : op <= 15 ? 0x8 : 0;
    }
    image.write_table(kOpcodeBits, opcodes);
    const uint8_t frame[22] = {0,   16,  147, 147, 147, 38,  58,  77,  21,  16,  147,
                               147, 147, 147, 147, 147, 147, 147, 147, 147, 147, 147};
    image.write_table(kFrameHandlers, frame);
    const uint8_t end[18] = {0, 20, 20, 25, 20, 20, 20, 0, 0, 34, 32, 0, 0, 0, 0, 0, 0, 0};
    image.write_table(kEndHandlers, end);
    image.write<uint64_t>(kExpectedTypesWord, reinterpret_cast<uint64_t>(expected.data()));
    for (int k = 0; k < 8; ++k) {
      key_masks[k] = kKeyMasks[k];
      key_bits[k] = kKeyBits[k];
    }
    image.write<uint64_t>(kKeyMasksWord, reinterpret_cast<uint64_t>(key_masks.data()));
    image.write<uint64_t>(kKeyBitsWord, reinterpret_cast<uint64_t>(key_bits.data()));
    image.write_bytes(kMasksLow, kMasks, 16);
    image.write_bytes(kMasksHigh, kMasks + 4, 16);
    const int32_t time_up[2] = {kTimeUp, 0}, bgm_end[2] = {kBgmEnd, 0};
    image.write_table(kTimeUpEntry, time_up);
    image.write_table(kBgmEndEntry, bgm_end);
    image.write_bytes(kTurnTable, turns.data(), sizeof(int32_t) * turns.size());
  }
};

}  // namespace fieldimage

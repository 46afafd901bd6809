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
#include <cstring>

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

  // Writes every table into the image at `base`; the words point into this
  // object, which must live as long as the image is used.
  void install(uint8_t* base) {
    auto write = [base](uint64_t offset, const void* data, size_t n) { std::memcpy(base + offset, data, n); };
    auto word = [&](uint64_t offset, const void* p) {
      const uint64_t a = reinterpret_cast<uint64_t>(p);
      write(offset, &a, 8);
    };
    word(kBlockSizeWord, block_sizes.data());
    const uint8_t tests[6] = {0, 0, 1, 2, 3, 4};
    write(kBlockTests, tests, sizeof tests);
    const uint8_t flags[5] = {0, 96, 93, 100, 105};  // F1, F2, F3, F4, F5
    write(kFlagKinds, flags, sizeof flags);
    write(kFlagKindsCopy, flags, sizeof flags);
    const uint8_t variable[9] = {0, 98, 104, 110, 116, 122, 128, 134, 98};
    write(kVariableOperators, variable, sizeof variable);
    write(kVariableOperatorsCopy, variable, sizeof variable);
    const uint8_t timer[6] = {0, 33, 35, 38, 41, 44};
    write(kTimerOperators, timer, sizeof timer);
    write(kTimerOperatorsCopy, timer, sizeof timer);
    // Opcodes 3-24: party (3-4), variables (5-8), flags (9-12), the timer
    // (13), items (14-15), nothing for the rest.
    uint8_t opcodes[22] = {};
    for (int k = 0; k < 22; ++k) {
      const int op = k + 3;
      opcodes[k] = op <= 4 ? 0x10 : op <= 8 ? 0x4 : op <= 12 ? 0x3 : op == 13 ? 0x20 : op <= 15 ? 0x8 : 0;
    }
    write(kOpcodeBits, opcodes, sizeof opcodes);
    const uint8_t frame[22] = {0,   16,  147, 147, 147, 38,  58,  77,  21,  16,  147,
                               147, 147, 147, 147, 147, 147, 147, 147, 147, 147, 147};
    write(kFrameHandlers, frame, sizeof frame);
    const uint8_t end[18] = {0, 20, 20, 25, 20, 20, 20, 0, 0, 34, 32, 0, 0, 0, 0, 0, 0, 0};
    write(kEndHandlers, end, sizeof end);
    word(kExpectedTypesWord, expected.data());
    for (int k = 0; k < 8; ++k) {
      key_masks[k] = kKeyMasks[k];
      key_bits[k] = kKeyBits[k];
    }
    word(kKeyMasksWord, key_masks.data());
    word(kKeyBitsWord, key_bits.data());
    write(kMasksLow, kMasks, 16);
    write(kMasksHigh, kMasks + 4, 16);
    const int32_t time_up[2] = {kTimeUp, 0}, bgm_end[2] = {kBgmEnd, 0};
    write(kTimeUpEntry, time_up, sizeof time_up);
    write(kBgmEndEntry, bgm_end, sizeof bgm_end);
    write(kTurnTable, turns.data(), sizeof(int32_t) * turns.size());
  }
  void install(SyntheticImage& image) { install(reinterpret_cast<uint8_t*>(image.base())); }
};

}  // namespace fieldimage

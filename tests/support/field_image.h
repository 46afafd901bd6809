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
//   8     -                9 (message closed)   at once
//   9     countdown, then  kTimeUp's type       at once
//          kTimeUp
//   10    key push         2 (key push)         masked variable, ends when non-zero
//   11    -                1 (wait time)        value == word 0 of the record
//   12-18 -                1                    at once
//   19    -                19 (player move end) any
//   20    -                20 (chara move end)  any
//   21    -                21 (actor end)       any
//   22    music            kBgmEnd's type       any
//   23    (none)           1 (wait time)        any
//
// The opcode table of the observe rule holds the tested bits themselves
// (0x10, 0x4, 0x3, 0x20, 0x8 or 0); the block-to-test table holds the test
// numbers 0 (flag), 0, 1 (variable), 2 (item), 3 (member), 4 (timer).
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>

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

// The event runtime's tables and constants.
constexpr uint64_t kBootTests = 0x31938a, kStepHandlers = 0x319392, kScriptObserveBits = 0x319398;
constexpr uint64_t kNextLineActions = 0x3193ae, kMapFlagMasks = 0x319524;
constexpr uint64_t kExitAction = 0x6f338, kActionWait = 0x6f350, kKeyWait = 0x6f3d0, kSoundWait = 0x6f3e8;
constexpr uint64_t kNoModeChange = 0x6f420, kPartyEditMode = 0x6f460, kWorldMapMode = 0x6f598;
constexpr uint64_t kQuitTitleMode = 0x6f5d0, kSaveMode = 0x6f5d8, kGameClearMode = 0x6f780, kPresetRequest = 0x6fb90;
constexpr int32_t kActionEnd = 2, kActionKeep = 4;
constexpr int32_t kActionWaitKind = 7, kKeyWaitKind = 10, kPresetWaitKind = 23;
// Mode words of the preset requests (menu screens keep the field, the
// game-clear scene and the title leave it).
constexpr uint32_t kPartyEditWord = 0x30002, kWorldMapWord = 0x30003, kSaveWord = 0x30001;
constexpr uint32_t kGameClearWord = 0x80000, kTitleWord = 0x90000;
// The chara, view and presentation commands' waits, presets and tables.
constexpr uint64_t kPaletteWait = 0x6f358, kMessageMode = 0x6f390, kShopMode = 0x6f428, kHelpMode = 0x6f498;
constexpr uint64_t kChoiceMode = 0x6f4d8, kNoMode = 0x6f540, kBattleMode = 0x6f670, kNameInputMode = 0x6f6f8;
constexpr uint64_t kMusicFadeWait = 0x6f700, kEffectWait = 0x6f740, kZoomPreset = 0x6f860, kEncountPreset = 0x6f870;
constexpr uint64_t kObliquePreset = 0x6f8e0, kSentencePreset = 0x6f920, kShakePreset = 0x6f9e0;
constexpr uint64_t kMessagePreset = 0x6f9f0, kFlashPreset = 0x6fac0, kDivergePreset = 0x6fb40;
constexpr uint64_t kYesNoPreset = 0x6fb50, kFadePreset = 0x6fb60;
constexpr uint64_t kAnimeSources = 0x31951a, kEncountTypeFlags = 0x318f94, kPaletteTargetsWord = 0x45cb50;
constexpr int32_t kPaletteWaitKind = 6, kEffectWaitKind = 5, kMessageWaitKind = 8, kChoiceWaitKind = 4;
constexpr int32_t kSentenceWaitKind = 12, kFadeWaitKind = 13, kFlashWaitKind = 14, kShakeWaitKind = 15;
constexpr int32_t kObliqueWaitKind = 16, kZoomWaitKind = 17, kBattleWaitKind = 18;
constexpr uint32_t kChoiceWord = 0x20101, kShopWord = 0x30004, kNameInputWord = 0x30003, kHelpWord = 0x30005;
constexpr uint32_t kBattleWord = 0x40000;
constexpr uint8_t kAnimeFromChara = 0, kAnimeFromValues = 1, kAnimeFromMember = 2, kAnimeFromSlot = 3;
constexpr uint16_t kAnimeGivenHandler = 0, kAnimeMemberHandler = 18, kAnimePartyHandler = 41, kAnimeCharaHandler = 63;
constexpr int32_t kMapFlags[10] = {0x1, 0x2, 0x4, 0x10, 0x20, 0x40, 0x80, 0x100, 0x200, 0x2000};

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
  std::array<int32_t, 24> expected{0, 1, 2, 3, 7, 16, 14, 21, 9,  kTimeUp, 2,       1,
                                   1, 1, 1, 1, 1, 1,  1,  19, 20, 21,      kBgmEnd, 1};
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
    const uint8_t frame[22] = {0,   16,  147, 147, 147, 38,  58,  147, 21,  16,  147,
                               147, 147, 147, 147, 147, 147, 147, 147, 147, 147, 77};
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
    install_script_tables(base);
  }
  void install(SyntheticImage& image) { install(reinterpret_cast<uint8_t*>(image.base())); }

  // ---- The event runtime and the script interpreter ----
  //
  // Boot conditions 1-8: triggers 25 and 26, the appear test, trigger 27,
  // the appear test (5, parallel), triggers 28, 29 and 30. Steps 0-5:
  // start, run, wait set, wait, call made, ended. Next-line actions 0-4:
  // the negative line, the positive line, the end (EXIT), the next line, the
  // line kept. Observe rule: VARIABLE 0x4, FLAG 0x3, TIMER 0x20, ITEM_ADD
  // 0x8, ENTRY_SET, PARTY_SET and MEMBER_ENTRY 0x10.
  static void install_script_tables(uint8_t* base) {
    auto write = [base](uint64_t offset, const void* data, size_t n) { std::memcpy(base + offset, data, n); };
    const uint8_t boot[8] = {7, 14, 21, 69, 45, 76, 83, 0};
    write(kBootTests, boot, sizeof boot);
    const uint8_t steps[6] = {0, 11, 65, 16, 37, 48};
    write(kStepHandlers, steps, sizeof steps);
    uint8_t observe[22];
    for (int k = 0; k < 22; ++k) {
      const int op = k + 3;
      observe[k] = op == 3                              ? 27
                   : op == 4                            ? 101
                   : op == 6                            ? 105
                   : op == 8                            ? 108
                   : (op == 20 || op == 23 || op == 24) ? 0
                                                        : 16;
    }
    write(kScriptObserveBits, observe, sizeof observe);
    const uint8_t actions[5] = {0, 5, 10, 7, 14};
    write(kNextLineActions, actions, sizeof actions);
    auto pair = [&](uint64_t offset, int32_t a, int32_t b) {
      const int32_t v[2] = {a, b};
      write(offset, v, sizeof v);
    };
    pair(kExitAction, kActionEnd, 0);
    pair(kActionWait, 1, kActionWaitKind);
    pair(kKeyWait, 1, kKeyWaitKind);
    pair(kSoundWait, 0, 1);
    pair(kNoModeChange, 0, 0);
    const int32_t preset[4] = {1, kPresetWaitKind, 0, 1};
    write(kPresetRequest, preset, sizeof preset);
    pair(kPartyEditMode, kPartyEditWord, 0);
    pair(kWorldMapMode, kWorldMapWord, 0);
    pair(kSaveMode, kSaveWord, 0);
    pair(kGameClearMode, kGameClearWord, 0);
    pair(kQuitTitleMode, 1, kTitleWord);
    write(kMapFlagMasks, kMapFlags, sizeof kMapFlags);
    install_command_tables(base);
  }

  // ---- The chara, view and presentation commands ----
  //
  // Their waits: the palette slot (kind 6, trigger 14), the effect's end
  // (kind 5, trigger 16), the music fade (kind 1, a countdown). Their
  // presets: the message window (kind 8, trigger 9), the choices (kind 4 in
  // the field's choice mode), and one kind each of 12-18 for the sentence,
  // the fade, the flash, the shake, the tilt, the zoom and the battle. The
  // anime sources 0-3 (not in their handlers' order): a chara, the given
  // values, a member, a party slot; encounter types 1-3 add 0x100, 0x200,
  // 0x400.
  static void install_command_tables(uint8_t* base) {
    auto write = [base](uint64_t offset, const void* data, size_t n) { std::memcpy(base + offset, data, n); };
    auto pair = [&](uint64_t offset, int32_t a, int32_t b) {
      const int32_t v[2] = {a, b};
      write(offset, v, sizeof v);
    };
    auto quad = [&](uint64_t offset, int32_t wait, int32_t kind, int32_t mode_change) {
      const int32_t v[4] = {wait, kind, 0, mode_change};
      write(offset, v, sizeof v);
    };
    pair(kPaletteWait, 1, kPaletteWaitKind);
    pair(kEffectWait, 1, kEffectWaitKind);
    pair(kMusicFadeWait, 1, 1);
    pair(kMessageMode, 0, 0);
    pair(kNoMode, 0, 0);
    pair(kChoiceMode, static_cast<int32_t>(kChoiceWord), 0);
    pair(kShopMode, static_cast<int32_t>(kShopWord), 0);
    pair(kHelpMode, static_cast<int32_t>(kHelpWord), 0);
    pair(kNameInputMode, static_cast<int32_t>(kNameInputWord), 0);
    pair(kBattleMode, static_cast<int32_t>(kBattleWord), 0);
    quad(kMessagePreset, 1, kMessageWaitKind, 0);
    quad(kYesNoPreset, 1, kChoiceWaitKind, 1);
    quad(kDivergePreset, 1, kChoiceWaitKind, 1);
    quad(kSentencePreset, 1, kSentenceWaitKind, 0);
    quad(kFadePreset, 1, kFadeWaitKind, 0);
    quad(kFlashPreset, 1, kFlashWaitKind, 0);
    quad(kShakePreset, 1, kShakeWaitKind, 0);
    quad(kObliquePreset, 1, kObliqueWaitKind, 0);
    quad(kZoomPreset, 1, kZoomWaitKind, 0);
    quad(kEncountPreset, 1, kBattleWaitKind, 1);
    const uint16_t sources[4] = {kAnimeCharaHandler, kAnimeGivenHandler, kAnimeMemberHandler, kAnimePartyHandler};
    write(kAnimeSources, sources, sizeof sources);
    const uint32_t types[3] = {0x100, 0x200, 0x400};
    write(kEncountTypeFlags, types, sizeof types);
  }
};

}  // namespace fieldimage

namespace fieldimage {

// The reference and condition tables: every byte table holds the handler
// values in the order their handlers are listed (entry i the i-th handler),
// with these choices where a table has more entries than handlers:
//
//   reference kinds     0 constant, 1 flag, 2 bool, 3 chara, 4 party, 5 etc,
//                       6 map cell, 7 random, 8 variable, 9 event, 10 item,
//                       11 battle, 12 bad, 13 position, 14 map,
//                       15 encounter word, 16 literal, 17-18 bad
//   flag kinds          0-4: F1, F2, F3, F4, F5 (as the flag store's tables)
//   variable kinds      0-4: V1, V2, V3, V4, V5
//   system value stores 0 story part, 1 slot, 2-4 the field words +58468,
//                       +58472, +58476, 5 the save-menu switch, 6-7 nothing
//   operator 8          == (comparisons)
//   calculations 0-8    +, -, *, /, remainder, &, |, the value, ^
//   key inputs          0-2 the keys by test 0-2, 3 the save scene's result,
//                       4 the scene effects, 5 the script button
//   event positions     0 x, 1 y, 2 layer, 3 direction, 4 packed, 5-8 the
//                       four neighbours, 9-12 the cell in directions 0-3,
//                       13-16 x after x steps 0-3, 17-20 y after y steps
//                       0-3, 21 layer 0, 22 direction ^ 1
//
// The direction table: 0 up, 1 right, 2 down, 3 left, 4-7 the diagonals.
constexpr uint64_t kReferenceKinds = 0x319247, kReferenceFlagKinds = 0x31925a, kIfOperators = 0x31923e;
constexpr uint64_t kConstantsWord = 0x45cb40, kDirectionsWord = 0x45caf0, kEtcTable = 0x3195d8;
constexpr uint64_t kReferenceNames = 0x3194cc, kBootNames = 0x3195c0, kCommandNames = 0x3195e4;
constexpr uint64_t kNameFallback = 0x71ef5;
constexpr uint64_t kConstantsAt = 0x5ff000;  // the constant table, inside the synthetic image
constexpr uint32_t kConstantCount = 16;

constexpr int32_t kDirX[8] = {0, 1, 0, -1, 1, 1, -1, -1};
constexpr int32_t kDirY[8] = {-1, 0, 1, 0, -1, 1, 1, -1};

struct ReferenceImage {
  static constexpr uint32_t constant(uint32_t k) { return 0x1000u + 3u * k; }
  std::array<int32_t, 16> directions{};
  std::array<uint32_t, 10> etc{};

  void install(SyntheticImage& image) {
    auto bytes = [&](uint64_t at, std::initializer_list<uint8_t> v) {
      uint64_t k = 0;
      for (uint8_t b : v) image.write<uint8_t>(at + k++, b);
    };
    bytes(kReferenceKinds, {0, 4, 20, 23, 31, 39, 47, 55, 71, 78, 86, 94, 102, 122, 125, 133, 177, 102, 102});
    bytes(kReferenceFlagKinds, {0, 142, 139, 146, 151});
    bytes(0x319277, {0, 23, 20, 27, 32});  // GetReferenceFlag
    bytes(0x31920b, {13, 0,  25,  33,  37,  41,  45,  49,  53,  57,  61,  65,  69,  73,  77,  81,  85, 89,
                     93, 97, 108, 115, 126, 130, 134, 138, 142, 149, 156, 160, 166, 174, 182, 190, 198});
    bytes(0x31929c, {0, 15, 32, 53, 65, 86, 96, 111});  // chara sub-kinds
    for (uint64_t k = 0; k < 17; ++k) image.write<uint16_t>(0x3192ae + 2 * k, k == 0 ? 0 : 350 + 12 * k);
    bytes(0x3192a9, {0, 131, 143, 155, 167});
    bytes(0x3192a4, {0, 136, 148, 160, 172});
    bytes(0x3192d0, {0, 2, 12, 23, 40, 47, 54, 62});  // party sub-kinds
    bytes(0x3192d8, {0, 60, 63, 66, 69, 72});
    bytes(0x319322, {0, 11, 19, 65, 80});  // etc sub-kinds
    bytes(0x319327, {0, 0, 0, 75, 149, 154});
    bytes(0x31932d, {0, 103, 112, 130, 77, 147});
    bytes(0x319333, {0, 14, 22, 26, 30, 34, 38});  // map cell sub-kinds
    bytes(0x3192de, {0, 13, 22, 26, 45});          // event sub-kinds
    bytes(0x3192fe, {0, 152, 156, 166, 174, 184, 194, 204, 214, 226, 237, 244});
    bytes(0x3192e7, {158, 177, 179, 181, 174, 0, 0, 0, 0, 24, 24, 24, 24, 41, 41, 41, 41, 53, 53, 53, 53, 183, 186});
    bytes(0x3192e3, {0, 112, 114, 116});
    bytes(0x31930a, {0, 4, 6, 13, 27, 32, 53});  // item sub-kinds
    bytes(0x319311, {0, 18, 20, 22, 24, 26, 28, 30, 32});
    bytes(0x31931a, {0, 14, 27, 65});  // battle sub-kinds
    bytes(0x31931e, {0, 52, 61, 70});
    bytes(0x31933a, {0, 22, 25, 28, 31, 34, 37, 46, 49, 52, 55, 58});  // map values
    bytes(0x31922e, {0, 11, 14, 17, 20, 23, 26, 29, 32, 35, 46, 49, 52, 55, 58, 61});
    bytes(kIfOperators, {0, 18, 21, 24, 27, 30, 40, 43, 18});
    bytes(0x31925f, {0, 17, 20, 23, 26, 29, 32, 34, 17});  // CompareReferenceValue
    bytes(0x31926d, {0, 89, 86, 92, 97});                  // clear
    bytes(0x319272, {0, 90, 87, 93, 98});                  // set
    bytes(0x319268, {0, 127, 157, 130, 135});              // toggle
    bytes(0x31927c, {0, 4, 8, 12, 17, 59, 63, 64, 75});    // SetReferenceVariable
    bytes(0x319285, {0, 50, 54, 58, 56, 60, 43, 43});
    bytes(0x31928d, {0, 11, 6, 13, 16});
    bytes(0x319292, {0, 2, 4, 6, 9, 28, 30, 33, 32});  // CalcReferenceValue
    for (uint32_t k = 0; k < kConstantCount; ++k) image.write<uint32_t>(kConstantsAt + 4 * k, constant(k));
    for (size_t k = 0; k < 8; ++k) {
      directions[k] = kDirX[k];
      directions[8 + k] = kDirY[k];
    }
    for (size_t k = 0; k < etc.size(); ++k) etc[k] = 500u + 7u * static_cast<uint32_t>(k);
    image.write<uint64_t>(kConstantsWord, image.addr(kConstantsAt));
    image.write<uint64_t>(kDirectionsWord, reinterpret_cast<uint64_t>(directions.data()));
    for (size_t k = 0; k < etc.size(); ++k) image.write<uint32_t>(kEtcTable + 4 * k, etc[k]);
  }
};

// A relative-offset name table at `table` naming entries "<prefix><i>",
// the strings at `strings`. The boot-condition names' last three entries
// share their place with the etc table, and the command names' first seven
// with its rest: a test writes one of them.
inline void write_name_table(SyntheticImage& image, uint64_t table, const char* prefix, int count, uint64_t strings) {
  uint64_t at = strings;
  for (int i = 0; i < count; ++i) {
    const std::string name = prefix + std::to_string(i);
    image.write<int32_t>(table + 4 * static_cast<uint64_t>(i), static_cast<int32_t>(at - table));
    image.write_bytes(at, name.c_str(), name.size() + 1);
    at += name.size() + 1;
  }
}

}  // namespace fieldimage

// ---- The shake's wave forms.
namespace fieldimage {

constexpr uint64_t kShakeForms = 0x31901b;
// The handler values of the wave-form table and the forms the tests give
// them (not in the handlers' order, so that a form is never its handler).
constexpr uint8_t kTriangleHandler = 0, kParabolaHandler = 27, kRandomHandler = 43, kSineHandler = 62;
constexpr uint8_t kSineForm = 0, kTriangleForm = 1, kParabolaForm = 2, kRandomForm = 3;

inline void write_shake_forms(SyntheticImage& image) {
  const uint8_t forms[4] = {kSineHandler, kTriangleHandler, kParabolaHandler, kRandomHandler};
  image.write_bytes(kShakeForms, forms, sizeof forms);
}

}  // namespace fieldimage

// The controller look on the 1.1.3 game: the accessors over every location
// code, and the shared decisions on the 1.1.3 registers, offsets and state
// where 1.1.3 differs from 1.2.0.
#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine113/ctrlui_hook113.h"
#include "engine113/cui113.h"
#include "engine113/guest_memory.h"
#include "engine113/testdata/guest_fixture.h"
#include "enhance/ctrlui_state.h"

namespace {

// A copy of the thread's context whose sp lies 64 KiB below its stack top
// (stack words zeroed), and a GameClass in battle with the look active.
class Ctrlui113 : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(guest_memory_init(), 0);
    ctx_ = *guest_fixture::context();
    ctx_.r[13] = guest_fixture::context()->r[13] - 0x10000;
    std::memset(guest_memory_base() + ctx_.r[13], 0, 0x400);
    cui_maps_clear();
    ctrlui_reset_for_tests();
    ctrlui_reset_113_for_tests();
    app_ = alloc(0x40);
    game_ = alloc(0x50000);
  }
  void TearDown() override {
    cui_maps_clear();
    cui_store<uint32_t>(kCuiAppWord113, 0);
    for (uint32_t b : blocks_) guest_heap_free(b);
    ctrlui_reset_for_tests();
    ctrlui_reset_113_for_tests();
    unsetenv("TRX_PARTY_K");
  }
  uint32_t alloc(uint32_t size) {
    const uint32_t a = guest_heap_calloc(1, size);
    blocks_.push_back(a);
    return a;
  }
  void game_up(int scene) {
    cui_store<uint32_t>(kCuiAppWord113, app_);
    cui_store<uint32_t>(app_, game_);
    cui_store<int32_t>(uint64_t{game_} + 0x166dc, scene);
  }
  // The look on without the frame step (which would install the hooks).
  static void look_on() {
    g_ctrlui.mode = 2;
    ASSERT_EQ(ctrlui_active(), 1);
  }
  uint32_t stack(uint32_t offset) const { return cui_load<uint32_t>(uint64_t{ctx_.r[13]} + offset); }
  void set_stack(uint32_t offset, uint32_t v) { cui_store<uint32_t>(uint64_t{ctx_.r[13]} + offset, v); }

  GuestContext113 ctx_{};
  uint32_t app_ = 0, game_ = 0;
  std::vector<uint32_t> blocks_;
};

// ---- Accessors -------------------------------------------------------------------------

TEST_F(Ctrlui113, ArgumentMapReachesEveryLocationCode) {
  struct Case {
    int code;
    int reg;          // the register it names, or -1
    uint32_t offset;  // else the stack offset, or ~0 for none
  };
  std::vector<Case> cases;
  for (int c = 0; c <= 3; ++c) cases.push_back({c, c, 0});
  for (int c = 4; c <= 31; ++c) cases.push_back({c, -1, 4u * uint32_t(c - 4)});
  for (int c = 32; c <= 47; ++c) cases.push_back({c, c - 32, 0});
  for (int c : {48, 60, 126}) cases.push_back({c, -1, ~0u});
  for (const Case& k : cases) {
    SCOPED_TRACE(k.code);
    cui_maps_clear();
    cui_maps().arg[3] = static_cast<int8_t>(k.code + 1);
    const GuestContext113 before = ctx_;
    std::vector<uint8_t> words(guest_memory_base() + ctx_.r[13], guest_memory_base() + ctx_.r[13] + 0x80);
    cui_arg_write(&ctx_, 3, 0xa5a50000u + uint32_t(k.code));
    const uint32_t expect = k.reg < 0 && k.offset == ~0u ? 0 : 0xa5a50000u + uint32_t(k.code);
    EXPECT_EQ(cui_arg_read(&ctx_, 3), expect);
    if (k.reg >= 0) {
      EXPECT_EQ(ctx_.r[k.reg], expect);
    } else if (k.offset != ~0u) {
      EXPECT_EQ(stack(k.offset), expect);
    } else {
      EXPECT_EQ(std::memcmp(ctx_.r, before.r, sizeof ctx_.r), 0) << "dropped";
      EXPECT_EQ(std::memcmp(words.data(), guest_memory_base() + ctx_.r[13], words.size()), 0) << "dropped";
    }
    cui_arg_write_float(&ctx_, 3, 1.5f);
    EXPECT_EQ(cui_arg_read(&ctx_, 3), expect == 0 ? 0 : std::bit_cast<uint32_t>(1.5f));
    ctx_ = before;
    std::memcpy(guest_memory_base() + ctx_.r[13], words.data(), words.size());
  }
  // Without a map entry slot n is code n: slot 8 is the fifth stacked word.
  cui_maps_clear();
  set_stack(16, 0x88);
  EXPECT_EQ(cui_arg_read(&ctx_, 8), 0x88u);
}

TEST_F(Ctrlui113, RegisterMapReachesEveryLocationCode) {
  for (int code = 0; code <= 126; ++code) {
    SCOPED_TRACE(code);
    cui_maps_clear();
    cui_maps().reg[21] = static_cast<int8_t>(code + 1);
    const GuestContext113 before = ctx_;
    std::vector<uint8_t> words(guest_memory_base() + ctx_.r[13], guest_memory_base() + ctx_.r[13] + 0x100);
    const uint32_t v = 0x5a5a0000u + uint32_t(code);
    cui_reg_write(&ctx_, 21, v);
    if (code <= 15) {
      EXPECT_EQ(ctx_.r[code], v);
      EXPECT_EQ(cui_reg_read(&ctx_, 21), v);
    } else if (code >= 32 && code <= 95) {
      EXPECT_EQ(stack(4u * uint32_t(code - 32)), v);
      EXPECT_EQ(cui_reg_read(&ctx_, 21), v);
    } else if (code >= 96 && code <= 99) {
      EXPECT_EQ(cui_maps().scratch[code - 96], v);
      EXPECT_EQ(cui_reg_read(&ctx_, 21), v);
    } else {
      EXPECT_EQ(cui_reg_read(&ctx_, 21), 0u);
      EXPECT_EQ(std::memcmp(ctx_.r, before.r, sizeof ctx_.r), 0);
      EXPECT_EQ(std::memcmp(words.data(), guest_memory_base() + ctx_.r[13], words.size()), 0);
    }
    ctx_ = before;
    std::memcpy(guest_memory_base() + ctx_.r[13], words.data(), words.size());
  }
}

// A row that maps x21 reaches the list control; the same point with x21
// left unmapped (the same number, no 1.1.3 register) reads 0, and the
// decision does nothing.
TEST_F(Ctrlui113, AnUnmappedRegisterAboveFifteenReadsZeroAndTheDecisionDoesNothing) {
  game_up(4);
  look_on();
  const uint32_t list = alloc(0x200);
  for (const bool mapped : {false, true}) {
    SCOPED_TRACE(mapped);
    cui_maps_clear();
    if (mapped) cui_maps().reg[21] = 5 + 1;  // r5
    ctx_.r[5] = list;
    const GuestContext113 before = ctx_;
    EXPECT_EQ(cui_reg_read(&ctx_, 21), mapped ? list : 0u);
    cui_reg_write(&ctx_, 22, 0x1234);  // never mapped: dropped
    EXPECT_EQ(std::memcmp(ctx_.r, before.r, sizeof ctx_.r), 0);
    ctrlui_hook_113(&ctx_, 0x3971e8);  // InitTargetCursor: the band on the right
    EXPECT_EQ(g_ctrlui_hook_113.target_list, mapped ? list : 0u);
    EXPECT_EQ(g_ctrlui_band_113.band_window, mapped ? list : 0u);
    EXPECT_EQ(cui_load<float>(uint64_t{list} + 0x20), mapped ? 255.0f : 0.0f) << "the band's y (item y at + 0x20)";
  }
}

// ---- Where 1.1.3 differs --------------------------------------------------------------

TEST_F(Ctrlui113, WindowColourFourthCornerGoesToTheFifthStackedWord) {
  game_up(3);
  look_on();
  g_ctrlui.window_colour = 31 << 10;  // pure red
  set_stack(4, 0x3050a0ffu);          // slot 5: the game's first colour, alpha 0xff
  ctrlui_hook_113(&ctx_, 0x3e1a8c);
  EXPECT_EQ(stack(4), 0xff0000ffu) << "100 %";
  EXPECT_EQ(stack(8), 0xff0000ffu);
  EXPECT_EQ(stack(12), 0x8c0000ffu) << "55 %";
  EXPECT_EQ(stack(16), 0x8c0000ffu) << "the fourth corner: argument slot 8, sp + 16";
  EXPECT_EQ(stack(0), 0u) << "the 1.2.0 stack word [sp] stays";
}

TEST_F(Ctrlui113, PartyNoteRecordIsR1PlusR2LessTheXOffsetAndTheShiftGoesToItsRegister) {
  game_up(4);
  look_on();
  setenv("TRX_PARTY_K", "7", 1);
  const uint32_t battler = alloc(0x800);
  ctx_.r[1] = battler + 0x500;
  ctx_.r[2] = 0xec;           // r1 + r2 - 0x5ec = battler
  cui_maps().reg[8] = 0 + 1;  // x8 is r0 at 0x39b700
  ctx_.r[0] = 100;
  ctrlui_hook_113(&ctx_, 0x39b700);
  EXPECT_EQ(g_ctrlui_band_113.shift_records[0], battler);
  EXPECT_EQ(g_ctrlui_band_113.shift_applied, 7);
  EXPECT_EQ(ctx_.r[0], 107u) << "register 8 grows by the shift";
  // Row 70's key is a third MoveActionPos point: x9 grows by the shift.
  cui_maps_clear();
  cui_maps().reg[9] = 3 + 1;
  ctx_.r[3] = 40;
  ctrlui_hook_113(&ctx_, 0x3a3c30);
  EXPECT_EQ(ctx_.r[3], 47u);
  ctrlui_hook_113(&ctx_, 0x3a3c34);  // no point
  EXPECT_EQ(ctx_.r[3], 47u);
}

// The party shift moves a noted battler's base x (+ 0x5ec) and its sprite's
// four position floats (+ 0x10, + 0x1c, + 0x138, + 0x144; the 4-byte sprite
// address at + 0x5f8), not while the sprite is busy (+ 0x12c).
TEST_F(Ctrlui113, PartyShiftMovesThe113BattlerAndItsSpriteUnlessBusy) {
  game_up(4);
  look_on();
  const uint32_t battler = alloc(0x800), sprite = alloc(0x200);
  cui_store<uint32_t>(uint64_t{battler} + 0x5f8, sprite);
  cui_store<int32_t>(uint64_t{battler} + 0x5ec, 400);
  for (uint32_t f : {0x10u, 0x1cu, 0x138u, 0x144u}) cui_store<float>(uint64_t{sprite} + f, 100.0f);
  ctrlui_rules::note_window(ctrlui_binding_113(), battler);
  setenv("TRX_PARTY_K", "12", 1);
  cui_store<uint8_t>(uint64_t{sprite} + 0x12c, 1);
  ctrlui_party_shift_apply_113();
  EXPECT_EQ(cui_load<int32_t>(uint64_t{battler} + 0x5ec), 400) << "busy: later";
  cui_store<uint8_t>(uint64_t{sprite} + 0x12c, 0);
  ctrlui_party_shift_apply_113();
  EXPECT_EQ(cui_load<int32_t>(uint64_t{battler} + 0x5ec), 412);
  for (uint32_t f : {0x10u, 0x1cu, 0x138u, 0x144u}) EXPECT_EQ(cui_load<float>(uint64_t{sprite} + f), 112.0f) << f;
  EXPECT_EQ(g_ctrlui_band_113.shift_applied, 12);
}

TEST_F(Ctrlui113, BandRowsFollowThe113PartyCountVariable) {
  const uint32_t count = alloc(4);
  struct Case {
    bool word;
    int32_t value;
    int rows, height;
  };
  const Case cases[] = {{false, 3, 5, 21}, {true, 0, 5, 21}, {true, 6, 5, 21},
                        {true, 5, 5, 21},  {true, 4, 4, 26}, {true, 1, 1, 26}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.value);
    cui_store<uint32_t>(0x10289750, k.word ? count : 0);
    cui_store<int32_t>(count, k.value);
    int rows = 0, height = 0;
    ctrlui_rules::band_rows(ctrlui_binding_113(), &rows, &height);
    EXPECT_EQ(rows, k.rows);
    EXPECT_EQ(height, k.height);
  }
  cui_store<uint32_t>(0x10289750, 0);
}

// The window icons on the 1.1.3 records: 20-byte row entries (number + 0xc,
// icon + 0x10) and 80-byte magic records (kind + 0x10, icon + 0x11), no
// record count beside the table.
TEST_F(Ctrlui113, WindowIconsComeFromThe113MagicRecordsAndGoBackOnRestore) {
  game_up(4);
  const uint32_t magic = alloc(80 * 8), list = alloc(0x200), entries = alloc(20 * 4);
  cui_store<uint32_t>(uint64_t{game_} + 0x31ff8, magic);
  cui_store<int32_t>(uint64_t{game_} + 0x4690c, 2);  // icons in the list
  const struct { uint8_t kind, icon; } records[8] = {{}, {1, 9}, {2, 0}, {3, 7}, {2, 5}};
  for (uint32_t n = 0; n < 8; ++n) {
    cui_store<uint8_t>(uint64_t{magic} + 80 * n + 0x10, records[n].kind);
    cui_store<uint8_t>(uint64_t{magic} + 80 * n + 0x11, records[n].icon);
  }
  const int32_t numbers[4] = {1, 2, 3, 4};
  for (uint32_t i = 0; i < 4; ++i) {
    cui_store<int32_t>(uint64_t{entries} + 20 * i + 0xc, numbers[i]);
    cui_store<int32_t>(uint64_t{entries} + 20 * i + 0x10, 0x55);
  }
  cui_store<int32_t>(uint64_t{list} + 0xb0, 4);
  cui_store<uint32_t>(uint64_t{list} + 0xb4, entries);
  cui_store<float>(uint64_t{list} + 0x1c, 50.0f);
  const auto icons = [&] {
    std::vector<int32_t> out;
    for (uint32_t i = 0; i < 4; ++i) out.push_back(cui_load<int32_t>(uint64_t{entries} + 20 * i + 0x10));
    return out;
  };
  ctrlui_window_place_113(list);
  EXPECT_EQ(icons(), (std::vector<int32_t>{9, -1, -1, 5})) << "kind 1 or 2 with an icon";
  EXPECT_EQ(cui_load<float>(uint64_t{list} + 0x1c), 54.0f) << "x + 4 at + 0x1c";
  EXPECT_EQ(cui_load<float>(uint64_t{list} + 0x28), 109.0f) << "height at + 0x28";
  ctrlui_window_restore_113(list);
  EXPECT_EQ(icons(), (std::vector<int32_t>{-1, -1, -1, -1}));
  EXPECT_EQ(cui_load<float>(uint64_t{list} + 0x1c), 50.0f);
}

TEST_F(Ctrlui113, WithTheGameNotUpEveryHookLeavesTheContext) {
  // With the game not up every point and draw entry leaves the context as it was.
  look_on();
  const std::vector<uint8_t> words(guest_memory_base() + ctx_.r[13], guest_memory_base() + ctx_.r[13] + 0x100);
  for (int i = 0; i < 13; ++i) ctx_.r[i] = 0x1000u * uint32_t(i + 1);
  const GuestContext113 before = ctx_;
  for (const uint64_t site : {0x3e1a8cull, 0x39b700ull, 0x3971e8ull, 0x3f4980ull, 0x3f4f8cull, 0x418c38ull, 0x387b18ull,
                              0x388330ull, 0x385278ull, 0x3dbd20ull, 0x40c268ull})
    ctrlui_hook_113(&ctx_, site);
  for (const uint64_t draw : {0x4138e4ull, 0x3ac178ull, 0x3ae7fcull, 0x40f06cull, 0x419458ull, 0x397850ull})
    EXPECT_EQ(ctrlui_draw_hook_113(&ctx_, draw), 0);
  EXPECT_EQ(std::memcmp(ctx_.r, before.r, sizeof ctx_.r), 0);
  EXPECT_EQ(std::memcmp(words.data(), guest_memory_base() + ctx_.r[13], words.size()), 0);
  // The app object up but its GameClass word 0: the same.
  cui_store<uint32_t>(kCuiAppWord113, app_);
  for (const uint64_t draw : {0x40f06cull, 0x397850ull}) EXPECT_EQ(ctrlui_draw_hook_113(&ctx_, draw), 0);
  ctrlui_hook_113(&ctx_, 0x3e1a8c);
  EXPECT_EQ(std::memcmp(ctx_.r, before.r, sizeof ctx_.r), 0);
  // With the game up, a plain draw skip answers 1.
  game_up(3);
  EXPECT_EQ(ctrlui_draw_hook_113(&ctx_, 0x40f06c), 1) << "DrawLR is never drawn";
}

}  // namespace

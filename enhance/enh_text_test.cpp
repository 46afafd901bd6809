// The wide-text hooks on the message window's fixture: field and battle
// messages opened by the game's own functions at 16:9 (width, reflow, page
// starts and pads), the window's sites, all-or-nothing line rebuilds under
// failing game allocations, the enemy shift and scripted moves, the battle
// draw's translate and limited widening in the renderer's layout state,
// touches, cards, scroll limits through the game's scroll functions,
// widgets, the world map's bands at the frame lists, and the title hook.
#include "enhance/enh_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "enhance/ctrlui_state.h"
#include "enhance/hook_dispatchers.h"
#include "enhance/wide_state.h"
#include "game/battle/battle_messages.guest.h"
#include "game/battle/battle_messages.h"
#include "game/core/draw/strings.guest.h"
#include "game/core/draw/windows.guest.h"
#include "game/engine/graphics/shapes.guest.h"
#include "game/engine/platform/memory_lists.guest.h"
#include "game/field/map_records.h"
#include "game/field/map_scroll.guest.h"
#include "game/field/message_window.guest.h"
#include "game/field/message_window_fixture.h"
#include "render/layout.h"
#include "runtime/guest_hooks.h"

namespace {

using message_test::MessageWindowTest;

// Game allocations through the dispatch map: the n-th and later fail.
int g_alloc_budget = -1;
void budget_malloc(GuestContext* ctx, uint64_t target) {
  if (g_alloc_budget == 0) {
    guest_return_pointer(ctx, 0);
    return;
  }
  if (g_alloc_budget > 0) --g_alloc_budget;
  MALLOC_(ctx, target);
}
void plain_free(GuestContext* ctx, uint64_t target) { FREE_(ctx, target); }
const GuestFunctionEntry kAllocMap[] = {{0x376508, plain_free}, {0x376514, budget_malloc}};

struct Box {
  float x, y, w, h;
  bool operator==(const Box&) const = default;
};

class EnhTextTest : public MessageWindowTest {
 protected:
  void SetUp() override {
    MessageWindowTest::SetUp();
    enh_wide_reset_for_tests();
    enh_text_reset_for_tests();
    ctrlui_reset_for_tests();
    gl_layout_reset_for_tests();
    guest_hook_install(GuestHook::kEnhText, enh_text_hook);
    prepare("abcdefz :R");
  }
  void TearDown() override {
    guest_set_dispatch_maps(nullptr);
    g_alloc_budget = -1;
    guest_hook_install(GuestHook::kEnhText, nullptr);
    enh_wide_reset_for_tests();
    enh_text_reset_for_tests();
    ctrlui_reset_for_tests();
    gl_layout_reset_for_tests();
    MessageWindowTest::TearDown();
  }

  // The canvas of a window size at an aspect, as enh_frame stores it.
  void canvas(float aspect, int w, int h) { enh_wide_canvas_store(g_wide, enh_wide_canvas(aspect, w, h)); }
  void wide16() { canvas(16.0f / 9.0f, 1920, 1080); }  // m 22, M 22
  void wide21() { canvas(7.0f / 3.0f, 2560, 1080); }   // m 22, M 128
  void tall() { canvas(-1.0f, 1280, 1024); }           // y 64

  // One site with the registers given.
  void site(uint64_t pc) { enh_text_hook(ctx(), pc); }
  int32_t w(int n) { return guest_int(ctx(), n); }

  // Allocations fail from the n-th on (-1: none do).
  void fail_from(int n) {
    g_alloc_budget = n;
    static const GuestDispatchMaps maps{kAllocMap, std::size(kAllocMap), nullptr, 0};
    guest_set_dispatch_maps(&maps);
  }

  void open_message(uint32_t flags = 6) {
    call_stack(FieldClass_SetMessage, {field_addr(), 0, 0, 1, 0, 4, 0, flags}, {0, 0});
  }
  std::vector<std::string> field_lines() {
    std::vector<std::string> out;
    for (int32_t i = 0; i < message().line_count; ++i)
      out.emplace_back(guest_ptr<const char>(guest_read<uint64_t>(message().lines + 8ull * i)));
    return out;
  }
  BattleClass& battle() { return gc()->battle; }
  uint64_t bc() { return guest_addr(&gc()->battle); }
  std::vector<std::string> battle_lines() {
    const BottomMessageWork& m = *bottom_message_of(bc());
    std::vector<std::string> out;
    for (int32_t i = 0; i < m.line_count; ++i)
      out.emplace_back(guest_ptr<const char>(guest_read<uint64_t>(m.lines + 8ull * i)));
    return out;
  }
  // A line table of game allocations.
  uint64_t table_of(const std::vector<std::string>& lines) {
    const uint64_t t = call(MALLOC_, {8 * lines.size()});
    for (size_t i = 0; i < lines.size(); ++i) guest_write<uint64_t>(t + 8 * i, call(STRDUP_, {text(lines[i])}));
    return t;
  }
  int32_t blocks() { return memory_lists().block_count; }
  // The bounding box of each draw since the lists were cleared.
  static std::vector<Box> boxes() {
    std::vector<Box> out;
    for (const DrawRecord& d : gl_frame.draws) {
      float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
      for (uint32_t k = 0; k < d.count; ++k) {
        const float* p = gl_frame.vertices[d.first + k].pos;
        x0 = std::min(x0, p[0]), y0 = std::min(y0, p[1]), x1 = std::max(x1, p[0]), y1 = std::max(y1, p[1]);
      }
      out.push_back({x0, y0, x1 - x0, y1 - y0});
    }
    return out;
  }
  uint64_t battler(int i) { return bc() + 0x1a8 + 2112ull * static_cast<uint64_t>(i); }
};

// ---- Field messages ----------------------------------------------------------------------------

// At 16:9 the window's text is split at 600 units and its hard line breaks
// joined; without widening the shift stays -1, the game's width (396) and
// breaks stay, and the hooks' switch follows the settings alone again.
TEST_F(EnhTextTest, FieldMessageOpensAtTheWideWidth) {
  gc()->language = 1;
  std::string wide_line;
  while (width(wide_line + "abcdef ") < 500) wide_line += "abcdef ";
  wide_line += "abc";
  ASSERT_GT(width(wide_line), 396);
  ASSERT_LT(width(wide_line), 600);
  story({{wide_line, ""}, {"ab cd\nef", ""}});
  wide16();
  guest_hook_switch_set(kHookSwitchEnhance, true);
  open_message();
  EXPECT_EQ(g_enh_text.field_shift, 22);
  EXPECT_EQ(field_lines(), std::vector<std::string>{wide_line}) << "one line at width 600";
  EXPECT_TRUE(guest_hook_switch_on(kHookSwitchEnhance)) << "the shift keeps the hooks on";
  call_stack(FieldClass_SetMessage, {field_addr(), 0, 1, 1, 0, 4, 0, 6}, {0, 0});
  EXPECT_EQ(field_lines(), std::vector<std::string>{"ab cd ef"}) << "the line break joined";

  enh_wide_canvas_store(g_wide, WideCanvas{});
  open_message();
  EXPECT_EQ(g_enh_text.field_shift, -1);
  EXPECT_GT(message().line_count, 1) << "split at the game's 396";
  EXPECT_FALSE(guest_hook_switch_on(kHookSwitchEnhance)) << "no setting asks for the hooks";
  guest_hook_switch_set(kHookSwitchEnhance, true);
  call_stack(FieldClass_SetMessage, {field_addr(), 0, 1, 1, 0, 4, 0, 6}, {0, 0});
  EXPECT_EQ(field_lines(), (std::vector<std::string>{"ab cd", "ef"}));
}

// A paragraph that started a page keeps starting one after the reflow: its
// blank line becomes page pads. Flag bit 0 keeps the lines as they are.
TEST_F(EnhTextTest, FieldMessagePageStartsAndPads) {
  story({{"aa\nbb\n\ndd", ""}});
  wide16();
  guest_hook_switch_set(kHookSwitchEnhance, true);
  open_message();
  EXPECT_EQ(field_lines(), (std::vector<std::string>{"aa bb", "", "", "dd"})) << "dd starts page 2 of 3 lines";
  open_message(7);
  EXPECT_EQ(field_lines(), (std::vector<std::string>{"aa bb", "\n", "dd"})) << "the game keeps a blank line's break";
  guest_hook_switch_set(kHookSwitchEnhance, false);
}

// The drawing sites at 16:9: the window 684 units wide from 22 further
// left, the alignment width 600, texts 102 units further left; every site
// does nothing with the shift at -1.
TEST_F(EnhTextTest, FieldMessageWindowSites) {
  struct Case {
    uint64_t pc;
    char kind;  // 'x' a w register, 's' a float
    int reg;
    int32_t in, out;
  };
  const std::vector<Case> cases = {
      {0x3c4abc, 'x', 23, 100, 122}, {0x3c527c, 's', 0, 544, 646}, {0x3c57d4, 's', 0, 544, 646},
      {0x3c535c, 'x', 2, 80, -22},   {0x3c5398, 'x', 3, 160, 58},  {0x3c5434, 'x', 2, 80, -22},
      {0x3c5434, 'x', 4, 480, 684},  {0x3c5818, 'x', 2, 80, -22},  {0x3c5818, 'x', 4, 480, 684},
      {0x3c548c, 'x', 1, 82, -20},   {0x3c548c, 'x', 3, 476, 680}, {0x3c556c, 'x', 23, 396, 600},
      {0x3c556c, 'x', 22, 397, 601}, {0x3c5590, 'x', 3, 122, 20},  {0x3c5614, 'x', 8, 396, 600},
      {0x3c5614, 'x', 9, 397, 601},  {0x3c563c, 'x', 22, 122, 20},
  };
  for (int32_t shift : {22, -1}) {
    g_enh_text.field_shift = shift;
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << std::hex << c.pc << " shift " << std::dec << shift);
      if (c.kind == 's')
        guest_set_float(ctx(), c.reg, static_cast<float>(c.in));
      else
        guest_set_word(ctx(), c.reg, static_cast<uint32_t>(c.in));
      site(c.pc);
      const int32_t now = c.kind == 's' ? static_cast<int32_t>(guest_float(ctx(), c.reg)) : w(c.reg);
      EXPECT_EQ(now, shift < 0 ? c.in : c.out);
    }
  }
  // The typed line's copy goes to the zeroed 1,024-byte buffer.
  g_enh_text.field_shift = 22;
  g_enh_text.draw_text[5] = 'q';
  ctx()->x[0] = 0x1234;
  ctx()->x[2] = 5000;
  ctx()->x[3] = 128;
  site(0x3c5680);
  EXPECT_EQ(ctx()->x[0], guest_addr(g_enh_text.draw_text));
  EXPECT_EQ(ctx()->x[2], 1023u);
  EXPECT_EQ(ctx()->x[3], 1024u);
  EXPECT_EQ(g_enh_text.draw_text[5], 0);
  ctx()->x[2] = 0x55;
  site(0x3c568c);
  EXPECT_EQ(ctx()->x[2], guest_addr(g_enh_text.draw_text));
  ctx()->x[2] = 0x55;
  site(0x3c568c);
  EXPECT_EQ(ctx()->x[2], 0x55u) << "handed once per copy";
}

// The whole window drawn by the game at 16:9: (-22, 292, 684, 92), its
// lines 102 units further left.
TEST_F(EnhTextTest, FieldMessageWindowDrawnWide) {
  install({"abc"}, 3);
  message().position = 1;
  message().page_lines = 1;
  g_enh_text.field_shift = 22;
  guest_hook_switch_set(kHookSwitchEnhance, true);
  const Vertices drawn = vertices([&] { call(FieldClass_DrawMessageText, {field_addr(), self(), 0, 292}); });
  guest_hook_switch_set(kHookSwitchEnhance, false);
  EXPECT_EQ(drawn, reference([&] {
              call(GameClass_DrawWindow, {game(), self(), word(-22), 292, 684, 92, 200});
              set_size(20);
              call(GameClass_SetColor, {game(), self(), 0xffffffffu});
              call(GameClass_DrawString, {game(), self(), text("abc"), 20, 304, 9});
              set_size(16);
            }));
}

// A rebuild that cannot allocate all its blocks leaves the message as it
// was and frees what it made; 1 and 256 lines are left alone.
TEST_F(EnhTextTest, FieldLineRebuildsAreAllOrNothing) {
  g_enh_text.field_shift = 22;
  g_enh_text.mark_count = 1;
  g_enh_text.marks[0] = 1;
  const std::vector<std::string> lines = {"aa", "", "dd"};  // becomes aa, -, -, dd
  for (int budget : {0, 1, 2}) {
    SCOPED_TRACE(budget);
    install(lines, 3);
    const uint64_t table = message().lines;
    const int32_t before = blocks();
    fail_from(budget);
    ctx()->x[20] = field_addr();
    ctx()->x[21] = ctx()->x[28] = 3;
    ctx()->x[25] = 6;
    site(0x3c471c);
    guest_set_dispatch_maps(nullptr);
    EXPECT_EQ(message().lines, table);
    EXPECT_EQ(w(21), 3);
    EXPECT_EQ(field_lines(), lines);
    EXPECT_EQ(blocks(), before) << "nothing new kept";
  }
  fail_from(-1);
  site(0x3c471c);
  guest_set_dispatch_maps(nullptr);
  EXPECT_EQ(w(21), 4);
  EXPECT_EQ(w(28), 4);
  message().line_count = 4;
  EXPECT_EQ(field_lines(), (std::vector<std::string>{"aa", "", "", "dd"}));
  // Carrying the previous page's 3 lines over, the game's table holds 3
  // slots past the lines: the new one does too.
  install(lines, 3);
  ctx()->x[21] = 3;
  ctx()->x[28] = 6;
  site(0x3c471c);
  EXPECT_EQ(w(21), 4);
  EXPECT_EQ(w(28), 7);
  int32_t size = 0;
  ASSERT_TRUE(memory_block_tracked(message().lines, &size));
  EXPECT_EQ(size, 7 * 8);

  for (size_t n : {size_t{1}, size_t{256}}) {
    SCOPED_TRACE(n);
    std::vector<std::string> many(n, "a");
    if (n > 2) many[1] = "";
    install(many, 3);
    const uint64_t table = message().lines, first = guest_read<uint64_t>(table);
    ctx()->x[21] = ctx()->x[28] = n;
    site(0x3c471c);
    EXPECT_EQ(message().lines, table);
    EXPECT_EQ(guest_read<uint64_t>(table), first);
    EXPECT_EQ(w(21), static_cast<int32_t>(n));
  }
}

// ---- Battle messages ---------------------------------------------------------------------------

TEST_F(EnhTextTest, BattleMessageWidthAndReflow) {
  wide16();
  guest_hook_switch_set(kHookSwitchEnhance, true);
  call(BattleClass_StartBottomMessage, {bc(), text("ab cd\nef")});
  EXPECT_EQ(g_enh_text.battle_shift, 22);
  EXPECT_EQ(battle_lines(), std::vector<std::string>{"ab cd ef"});
  guest_hook_switch_set(kHookSwitchEnhance, false);

  // The width: (530 + 44) x size / 20 x 0.98.
  const uint64_t font = call(MALLOC_, {32});
  struct Case {
    float size;
    uint64_t font;
    int32_t x3, want;
  };
  const std::vector<Case> cases = {
      {20, font, -1, 562}, {40, font, -1, 1125}, {4, font, -1, 112}, {80, font, -1, 2250},
      {90, font, -1, 562}, {2, font, -1, 562},   {20, 0, -1, 562},   {20, font, 300, 300},
  };
  for (uint64_t pc : {0x397d24u, 0x397d50u})
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << std::hex << pc << std::dec << " size " << c.size << " x3 " << c.x3);
      guest_write<float>(font + 0x10, c.size);
      ctx()->x[1] = c.font;
      guest_set_word(ctx(), 3, static_cast<uint32_t>(c.x3));
      site(pc);
      EXPECT_EQ(w(3), c.want);
    }
  g_enh_text.battle_shift = -1;
  guest_set_word(ctx(), 3, static_cast<uint32_t>(-1));
  site(0x397d24);
  EXPECT_EQ(w(3), -1) << "without a shift";
  call(FREE_, {font});
}

// Speaker lines start a page of 4; a failed allocation keeps the old array.
TEST_F(EnhTextTest, BattleLinesPaddedToPageStarts) {
  g_enh_text.battle_shift = 22;
  const std::vector<std::string> lines = {"ab", "Rai:", "cd"};
  const std::vector<std::string> padded = {"ab", "", "", "", "Rai:", "cd"};
  BottomMessageWork& m = *bottom_message_of(bc());
  ctx()->x[20] = bc();
  for (int budget : {0, 1, 3}) {
    SCOPED_TRACE(budget);
    m.lines = table_of(lines);
    m.line_count = 3;
    const uint64_t table = m.lines;
    const int32_t before = blocks();
    fail_from(budget);
    site(0x397d54);
    guest_set_dispatch_maps(nullptr);
    EXPECT_EQ(m.lines, table);
    EXPECT_EQ(battle_lines(), lines);
    EXPECT_EQ(blocks(), before);
    for (int i = 0; i < 3; ++i) call(FREE_, {guest_read<uint64_t>(table + 8ull * i)});
    call(FREE_, {table});
  }
  m.lines = table_of(lines);
  m.line_count = 3;
  const int32_t before = blocks();
  site(0x397d54);
  EXPECT_EQ(battle_lines(), padded);
  EXPECT_EQ(blocks(), before + 3) << "three empty lines; the old array freed, a new one made";
}

TEST_F(EnhTextTest, BattleMessageDrawSites) {
  wide16();
  g_enh_text.battle_shift = 22;
  for (uint64_t pc : {0x38757cu, 0x3875b4u, 0x3875ecu, 0x387624u}) {
    guest_set_word(ctx(), 3, 120);
    site(pc);
    EXPECT_EQ(w(3), 18);
    guest_set_word(ctx(), 3, 121);
    site(pc);
    EXPECT_EQ(w(3), 121);
  }
  guest_set_float(ctx(), 0, 580.0f);
  site(0x3876b8);
  EXPECT_EQ(guest_float(ctx(), 0), 602.0f);
  g_enh_text.battle_shift = -1;
  guest_set_word(ctx(), 3, 120);
  site(0x38757c);
  EXPECT_EQ(w(3), 120);
  guest_set_float(ctx(), 0, 580.0f);
  site(0x3876b8);
  EXPECT_EQ(guest_float(ctx(), 0), 580.0f);
}

// ---- Battle scene and enemies ------------------------------------------------------------------

TEST_F(EnhTextTest, EnemiesShiftAtInitBtlAndScriptMoves) {
  wide21();
  uint8_t* raw = reinterpret_cast<uint8_t*>(&battle());
  auto at = [&](uint64_t off) { return guest_addr(raw + off); };
  guest_write<int32_t>(at(0x6cec), 1);
  guest_write<int32_t>(at(0x6cf0), 7);  // kind
  guest_write<int32_t>(at(0x6cf4), 20);
  guest_write<int32_t>(battler(0) + 0x14, 0);
  guest_write<int32_t>(battler(0) + 0x63c, 100);
  guest_write<int32_t>(battler(5) + 0x14, 1);
  guest_write<int32_t>(battler(5) + 0x63c, 300);
  ctx()->x[20] = bc();
  site(0x39b4b8);
  EXPECT_EQ(g_wide.enemy.shift, 140) << "min(20 + 128 - 8, 168)";
  ctx()->x[19] = bc();
  site(0x383fe8);
  EXPECT_EQ(guest_read<int32_t>(battler(5) + 0x63c), 160);
  EXPECT_EQ(guest_read<int32_t>(battler(0) + 0x63c), 100);
  EXPECT_EQ(g_wide.enemy.battle, bc());
  EXPECT_EQ(g_wide.enemy.base_x[5], 160);
  EXPECT_EQ(g_wide.enemy.base_x[0], 100);

  struct Move {
    uint64_t pc;
    int battler_reg, x_reg;
  };
  for (const Move& mv : {Move{0x38c790, 24, 22}, Move{0x38e518, 22, 23}})
    for (int b : {5, 0}) {
      ctx()->x[mv.battler_reg] = battler(b);
      guest_set_word(ctx(), mv.x_reg, 200);
      site(mv.pc);
      EXPECT_EQ(w(mv.x_reg), b == 5 ? 60 : 200) << std::hex << mv.pc;
    }
  guest_set_word(ctx(), 0, 6);
  site(0x397934);
  EXPECT_EQ(w(0), 6 - 140);

  // The party on the left: no shift, the base x recorded as it is.
  guest_write<uint8_t>(at(0x7de8), 4);
  ctx()->x[20] = bc();
  site(0x39b4b8);
  ctx()->x[19] = bc();
  site(0x383fe8);
  EXPECT_EQ(g_wide.enemy.shift, 0);
  EXPECT_EQ(guest_read<int32_t>(battler(5) + 0x63c), 160);
  guest_set_word(ctx(), 0, 6);
  site(0x397934);
  EXPECT_EQ(w(0), 6);
  ctx()->x[24] = battler(5);
  guest_set_word(ctx(), 22, 200);
  site(0x38c790);
  EXPECT_EQ(w(22), 200);
}

// The bottom message drawn y units lower, popped before the widgets; at 21:9
// the frame widening limited to 16:9 for what follows and restored at
// + 0x1e0.
TEST_F(EnhTextTest, BattleDrawTranslateAndLimitedWidening) {
  tall();
  ctrlui_settings_apply(2, 0);
  ctx()->x[19] = self();
  site(0x38540c);
  EXPECT_EQ(g().stack_depth, 1);
  EXPECT_EQ(g_wide.battle_translate, 64.0f);
  EXPECT_TRUE(g_wide.battle_draw_look);
  gl_frame_clear_lists();
  call(KelGraphics3D_FillRect, {self(), 0, 0, 10, 10});
  EXPECT_EQ(boxes(), (std::vector<Box>{{0, 64, 10, 10}}));
  site(0x385548);
  EXPECT_EQ(g().stack_depth, 1) << "one translate at a time";
  site(0x385418);
  EXPECT_EQ(g().stack_depth, 0);
  EXPECT_EQ(g_wide.battle_translate, 0.0f);
  EXPECT_FALSE(g_wide.battle_draw_look);
  EXPECT_EQ(gl_layout_state().frame_widen_x, 0.0f) << "no wider canvas: nothing limited";

  wide21();
  gl_set_frame_widen_x(896.0f / 640.0f);
  site(0x38540c);
  EXPECT_EQ(g().stack_depth, 0) << "no y margin";
  site(0x385418);
  EXPECT_FLOAT_EQ(gl_layout_state().frame_widen_x, 684.0f / 640.0f);
  site(0x385424);
  EXPECT_FLOAT_EQ(gl_layout_state().frame_widen_x, 896.0f / 640.0f);
  gl_set_frame_widen_x(1.2f);
  site(0x385424);
  EXPECT_FLOAT_EQ(gl_layout_state().frame_widen_x, 1.2f) << "restored once";
}

// ---- Touch and scroll --------------------------------------------------------------------------

TEST_F(EnhTextTest, CardTouchesInAWiderView) {
  guest_set_float(ctx(), 0, 500.0f);
  guest_set_float(ctx(), 1, 960.0f);
  site(0x3c2974);
  EXPECT_EQ(g_enh_text.card_offset, 160.0f);
  EXPECT_EQ(guest_float(ctx(), 1), 1.0f);
  guest_set_float(ctx(), 1, 640.0f);
  site(0x3c297c);
  EXPECT_EQ(guest_float(ctx(), 0), 340.0f);
  EXPECT_EQ(guest_float(ctx(), 1), 1.0f);
  // A view of 640 changes nothing.
  guest_set_float(ctx(), 0, 500.0f);
  guest_set_float(ctx(), 1, 640.0f);
  site(0x3c2974);
  site(0x3c297c);
  EXPECT_EQ(guest_float(ctx(), 0), 500.0f);
  EXPECT_EQ(guest_float(ctx(), 1), 640.0f);
  // Heights: above 384.5 the y is taken into the taller view.
  guest_set_float(ctx(), 0, 300.0f);
  guest_set_float(ctx(), 12, 512.0f);
  site(0x3c29bc);
  EXPECT_FLOAT_EQ(guest_float(ctx(), 0), (128.0f * -0.5f + 300.0f * 512.0f) / 384.0f);
  guest_set_float(ctx(), 0, 300.0f);
  guest_set_float(ctx(), 12, 384.0f);
  site(0x3c29bc);
  EXPECT_EQ(guest_float(ctx(), 0), 300.0f);
}

// The scroll of a map in a 684-unit view through the game's scroll
// functions: a map wider than the view scrolls to its edge, one narrower is
// centred.
TEST_F(EnhTextTest, ScrollLimitsCoverTheView) {
  FieldClass& f = field();
  std::vector<FieldMapLayer> layers(1);
  f.layers = guest_addr(layers.data());
  f.view_width = 684.0f;
  f.view_height = 384.0f;
  f.scroll_clamp = 1;
  f.map_height = 12;
  guest_hook_switch_set(kHookSwitchEnhance, true);
  // Rate 0: the fixed scroll.
  for (auto [tiles, want] : {std::pair{20, -22}, std::pair{30, 138}}) {
    f.map_width = tiles;
    EXPECT_EQ(static_cast<int32_t>(call(FieldClass_GetScrollPosX, {field_addr(), 0})), want) << tiles;
  }
  f.map_width = 20;
  guest_hook_switch_set(kHookSwitchEnhance, false);
  EXPECT_EQ(static_cast<int32_t>(call(FieldClass_GetScrollPosX, {field_addr(), 0})), (20 - 21) * 16);
  // The clamp's limit at its site.
  ctx()->x[21] = field_addr() + offsetof(FieldClass, map_width);
  for (auto [tiles, limit, normal] : {std::tuple{20, -44, 0u}, std::tuple{30, 276, 1u}}) {
    guest_set_word(ctx(), 23, static_cast<uint32_t>(tiles));
    ctx()->x[19] = 0;
    site(0x3c8b84);
    EXPECT_EQ(static_cast<int64_t>(ctx()->x[19]), limit);
    EXPECT_EQ(ctx()->x[9], normal);
  }
}

TEST_F(EnhTextTest, TouchHitsAreLoggedWithVerbose) {
  KelTouchPanel& t = panel_state();
  t.rects[0] = TouchRect{42, 0, 10, 20, 30, 40};
  ctx()->x[0] = touch_panel();
  ctx()->x[10] = 0;
  guest_set_float(ctx(), 0, 12.5f);
  guest_set_float(ctx(), 1, 25.0f);
  testing::internal::CaptureStderr();
  site(0x37fc94);
  g_wide.verbose = true;
  site(0x37fc94);
  site(0x37fb84);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(log,
            "enh: touch hit start 12.5 25 rect 10 20 30 40 id 42\n"
            "enh: touch hit 12.5 25 rect 10 20 30 40 id 42\n");
  EXPECT_EQ(ctx()->x[0], touch_panel()) << "the registers stay";
}

// The test-only switches print their notice once, whatever the build; the
// verbose lines name what the battle and the field messages did.
TEST_F(EnhTextTest, NoticesAndVerboseLines) {
  setenv("TRX_TEST_BTLBG", "1", 1);
  setenv("TRX_TEST_BMSG_FILE", "x", 1);
  wide16();
  g_wide.verbose = true;
  testing::internal::CaptureStderr();
  guest_set_word(ctx(), 3, 12);
  guest_set_word(ctx(), 4, 2);
  site(0x384018);
  site(0x384018);
  ctx()->x[1] = text("ab\ncd");
  site(0x397c48);
  ctx()->x[1] = 0;
  site(0x397c48);
  const std::string log = testing::internal::GetCapturedStderr();
  unsetenv("TRX_TEST_BTLBG");
  unsetenv("TRX_TEST_BMSG_FILE");
  EXPECT_EQ(log,
            "TRX_TEST_BTLBG ignored: this build has no test hooks (TRX_TEST_HOOKS=OFF)\n"
            "enh: battle bg id 12 variant 2\n"
            "enh: battle bg id 12 variant 2\n"
            "TRX_TEST_BMSG_FILE ignored: this build has no test hooks (TRX_TEST_HOOKS=OFF)\n"
            "widetext: battle message reflowed, dx 22\n");
  EXPECT_EQ(g_enh_text.battle_shift, -1) << "no text, no shift";
}

// ---- Menus, windows and the world map ----------------------------------------------------------

TEST_F(EnhTextTest, WidgetsAtTheEdgesMove) {
  wide16();
  g_wide.canvas_height = 512.0f;  // both margins: m 22, y 64
  ASSERT_EQ(enh_wide_margin_x(), 22);
  ASSERT_EQ(enh_wide_margin_y(), 64);
  guest_hook_switch_set(kHookSwitchEnhance, true);
  const uint64_t menu = guest_addr(&gc()->menu);
  struct Case {
    int32_t id, flags, x, w, y, h;
    int32_t want_x, want_y;
  };
  const std::vector<Case> cases = {
      {100, 1, 8, 50, 100, 20, -14, 100},   {100, 1, 9, 50, 100, 20, 9, 100},     {100, 2, 580, 44, 100, 20, 602, 100},
      {100, 2, 579, 44, 100, 20, 579, 100}, {100, 1, 200, 50, 300, 76, 200, 364}, {100, 1, 200, 50, 8, 56, 200, -56},
      {100, 1, 200, 50, 9, 55, 200, 9},     {100, 0, 8, 50, 8, 20, 8, 8},         {322, 1, 8, 50, 8, 20, 8, 8},
      {402, 1, 8, 50, 8, 20, 8, 8},         {51, 1, 8, 50, 8, 20, 8, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "id " << c.id << " x " << c.x << " y " << c.y);
    enh_wide_reset_for_tests();
    wide16();
    g_wide.canvas_height = 512.0f;
    ctx()->x[8] = menu + 24;
    guest_set_word(ctx(), 19, static_cast<uint32_t>(c.flags));
    guest_set_word(ctx(), 20, static_cast<uint32_t>(c.id));
    guest_set_word(ctx(), 22, static_cast<uint32_t>(c.x));
    guest_set_word(ctx(), 23, static_cast<uint32_t>(c.y));
    guest_set_word(ctx(), 24, static_cast<uint32_t>(c.w));
    guest_set_word(ctx(), 0, static_cast<uint32_t>(c.h));
    site(0x406624);
    EXPECT_EQ(w(22), c.want_x);
    EXPECT_EQ(w(23), c.want_y);
    // A move is recorded for the resync at the entry's x or y.
    const uint64_t xp = menu + 24 + 0x8a8, yp = menu + 24 + 0x8ac;
    bool x_recorded = false, y_recorded = false;
    for (const WideResyncValue& v : g_wide.values) {
      if (v.pointer == xp) x_recorded = v.unshifted == c.x && v.written == c.want_x && v.axis == 0;
      if (v.pointer == yp) y_recorded = v.unshifted == c.y && v.written == c.want_y && v.axis == 1;
    }
    EXPECT_EQ(x_recorded, c.want_x != c.x);
    EXPECT_EQ(y_recorded, c.want_y != c.y);
  }
  guest_hook_switch_set(kHookSwitchEnhance, false);
}

TEST_F(EnhTextTest, MenuAndWindowSites) {
  wide21();  // m 22, M 128
  struct Case {
    uint64_t pc;
    char kind;
    int reg;
    float in, out;
  };
  const std::vector<Case> cases = {
      {0x3ca9f8, 'x', 2, 40, 18},          {0x3caa40, 'x', 3, 162, 140},
      {0x3ca79c, 'x', 21, 279, 279},       {0x3ca79c, 'x', 21, 300, 301},
      {0x3ca79c, 'x', 21, 558, 580},       {0x3e8334, 'x', 15, 0xfff0, -16},
      {0x3e8334, 'x', 15, 0x7ff0, 0x7ff0}, {0x403408, 's', 0, 100, 122},
      {0x40fda8, 'x', 26, 80, 102},        {0x384304, 's', 0, 480, 502},
      {0x384840, 's', 0, 586, 608},        {0x4021bc, 's', 0, 50, 72},
      {0x402564, 's', 0, 50, 72},          {0x4135a8, 's', 0, 0, -128},
      {0x4135a8, 's', 2, 640, 896},        {0x4135a8, 's', 1, 0, 0},
  };
  ctx()->x[20] = 0;
  ctx()->x[2] = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.pc << std::dec << " reg " << c.reg);
    if (c.kind == 's')
      guest_set_float(ctx(), c.reg, c.in);
    else
      guest_set_word(ctx(), c.reg, static_cast<uint32_t>(static_cast<int32_t>(c.in)));
    site(c.pc);
    if (c.kind == 's')
      EXPECT_EQ(guest_float(ctx(), c.reg), c.out);
    else
      EXPECT_EQ(w(c.reg), static_cast<int32_t>(c.out));
  }
  // The world map's clip from x 0 starts 22 left.
  ctx()->x[2] = 0;
  guest_set_word(ctx(), 1, 0);
  site(0x40f6f0);
  EXPECT_EQ(w(1), -22);
  // The timer's object shown small keeps the game's x.
  std::vector<int32_t> timer = {8, 0, 5};
  ctx()->x[20] = guest_addr(timer.data());
  guest_set_word(ctx(), 21, 300);
  site(0x3ca79c);
  EXPECT_EQ(w(21), 300);
  // The slide pad's right limit follows a widened pad.
  std::vector<float> pad(16, 0.0f);
  ctx()->x[19] = guest_addr(pad.data());
  for (auto [width, want] : {std::pair{640.0f, 1.0f}, std::pair{896.0f, 914.0f}}) {
    pad[0x30 / 4] = width;
    guest_set_word(ctx(), 8, std::bit_cast<uint32_t>(1.0f));
    site(0x419368);
    EXPECT_EQ(std::bit_cast<float>(static_cast<uint32_t>(ctx()->x[8])), want);
  }
}

// The world map at m 22, M 128: the gap between map and list, the outer
// bands of 106 units, the list 22 to the right, the map drawn 22 left.
TEST_F(EnhTextTest, WorldMapBandsAndShift) {
  wide21();
  ctx()->x[19] = self();
  gl_frame_clear_lists();
  guest_set_word(ctx(), 2, 388);
  site(0x40fc64);
  EXPECT_EQ(w(2), 410);
  EXPECT_EQ(boxes(), (std::vector<Box>{{362, 0, 48, 384}, {-128, 0, 106, 384}, {662, 0, 106, 384}}));
  site(0x40f6f8);
  EXPECT_EQ(g().stack_depth, 1);
  gl_frame_clear_lists();
  call(KelGraphics3D_FillRect, {self(), 0, 0, 10, 10});
  EXPECT_EQ(boxes(), (std::vector<Box>{{-22, 0, 10, 10}}));
  site(0x40fc54);
  EXPECT_EQ(g().stack_depth, 0);
  site(0x40fc54);
  EXPECT_EQ(g().stack_depth, 0) << "popped once";
  // A taller canvas: bands above and below.
  enh_wide_reset_for_tests();
  tall();
  gl_frame_clear_lists();
  site(0x40fc64);
  EXPECT_EQ(boxes(), (std::vector<Box>{{0, -64, 640, 64}, {0, 384, 640, 64}}));
}

TEST_F(EnhTextTest, TitleCornerButtonGoes) {
  guest_set_float(ctx(), 0, 572.0f);
  enh_title_hook(ctx(), 0x3dbe7c);
  EXPECT_EQ(guest_float(ctx(), 0), -1000.0f);
  guest_set_float(ctx(), 2, 572.0f);
  enh_title_hook(ctx(), 0x3daf30);
  EXPECT_EQ(guest_float(ctx(), 2), 1.0e9f);
  guest_set_float(ctx(), 0, 572.0f);
  enh_title_hook(ctx(), 0x3daf34);
  EXPECT_EQ(guest_float(ctx(), 0), 572.0f);
}

}  // namespace

// The target cursor: its place over a battler's box (the 48 minimum width,
// the left bound, the sway by counter and id, the enemy shift, an enemy kept
// in place at its home), the mirrored layout, the battlers that get none,
// its hook sites, and the cursor's and the command marker's places bit for
// bit against the AArch64 reference.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "game/battle/battle_class.h"
#include "game/battle/battle_draw.guest.h"
#include "game/battle/battle_draw_fixture.h"
#include "game/battle/target_cursors.guest.h"
#include "game/core/draw/strings.guest.h"
#include "support/aarch64_reference.h"

namespace {

// Drives BattleClass_DrawTargetCursor through a single battler record and compares the emitted
// vertices with those that GameClass_DrawCursor gives at the expected place. battler() fills the
// record and the one shared scene object, cursor_of() draws the cursor under test, and hand()
// supplies the wanted drawing. As every battler points at the same object, only one can be placed
// at a time, so the table tests clear the battlers before each case. The last test feeds raw float
// bits to the reference and measures the hand from its drawn corner.
class TargetCursorTest : public BattleDrawFixture {
 protected:
  // Battler id on the fixture's object: box width w, drawn at (x, y), home
  // at (hx, hy).
  BTLACT& battler(int id, int32_t side, float w, float x, float y, float hx = 0.0f, float hy = 0.0f) {
    // The whole record is zeroed first, so status words, side and flags of an earlier case can't
    // leak into this one. Callers set the status words afterwards through the returned reference.
    BTLACT& b = battle().act[id];
    std::memset(static_cast<void*>(&b), 0, sizeof b);
    b.in_use = 1;
    b.id = id;
    b.side = side;
    b.object = guest_addr(&object_);
    object_.base_position = {hx, hy, 0.0f};
    object_.anime.image_rect = {0.0f, 0.0f, w, 16.0f};
    object_.anime.position = {x, y, 0.0f};
    return b;
  }
  void cursor_of(int32_t id, int32_t alpha) { call(BattleClass_DrawTargetCursor, {bc(), word(id), word(alpha)}); }
  // want_x and want_y in the tables are arguments to the hand's own draw call, not screen corners,
  // so they already hold the hand's offset from the box: 14 to the left and 12 up.
  Vertices hand(int32_t x, int32_t y, uint32_t flip, int32_t alpha) {
    return reference([&] { call(GameClass_DrawCursor, {game(), word(x), word(y), flip, word(alpha)}); });
  }
};

TEST_F(TargetCursorTest, PlaceOverTheBattler) {
  // Narrow box: width 32 becomes 48, left is 100 - 24 = 76, x is 76 - 14 = 62 and y is 200 - 12 =
  // 188. The sway adds (counter + id) / 4 modulo 4, so counter 13 with id 3 gives 4, which wraps
  // to 0. The enemy at 300 gets 300 - 24 - 14 + 8 and a sway of 6 / 4 = 1, hence 271. Kept in
  // place, it uses neither width nor sway: 250 + 8 - 14 = 244.
  const struct {
    std::string what;
    int id;
    int32_t side;
    uint32_t status1;
    float w, x, y, hx, hy;
    int32_t counter;
    // Only the exact value 4 mirrors: 5 contains the same bit and still gives the plain place.
    // Mirrored x is 474 less the plain x, so 62 becomes 412 and 244 becomes 230.
    uint32_t flags;
    int32_t want_x, want_y;
    uint32_t flip;
  } cases[] = {
      {"narrow box widened to 48", 0, 0, 0, 32.0f, 100.0f, 200.0f, 0, 0, 0, 0, 62, 188, 0},
      {"sway: (counter + id) / 4 = 1", 2, 0, 0, 32.0f, 100.0f, 200.0f, 0, 0, 5, 0, 63, 188, 0},
      {"sway wraps after 3", 3, 0, 0, 32.0f, 100.0f, 200.0f, 0, 0, 13, 0, 62, 188, 0},
      {"sway 3", 1, 0, 0, 32.0f, 100.0f, 200.0f, 0, 0, 14, 0, 65, 188, 0},
      {"wide box truncated", 0, 0, 0, 80.7f, 100.0f, 200.0f, 0, 0, 0, 0, 46, 188, 0},
      {"odd width halved towards zero", 0, 0, 0, 51.0f, 100.0f, 200.0f, 0, 0, 0, 0, 61, 188, 0},
      {"fractions truncated", 0, 0, 0, 32.0f, 90.5f, 200.9f, 0, 0, 0, 0, 52, 188, 0},
      {"left bound 6", 0, 0, 0, 32.0f, 20.0f, 200.0f, 0, 0, 0, 0, -8, 188, 0},
      {"enemy shifted by 8", 6, 1, 0, 32.0f, 300.0f, 120.0f, 0, 0, 0, 0, 271, 108, 0},
      {"enemy kept in place: home + 8", 6, 1, 0x400, 32.0f, 300.0f, 120.0f, 250.9f, 150.7f, 7, 0, 244, 138, 0},
      {"sway by the id as well", 1, 0, 0, 32.0f, 100.0f, 200.0f, 0, 0, 3, 0, 63, 188, 0},
      {"mirrored", 0, 0, 0, 32.0f, 100.0f, 200.0f, 0, 0, 0, 4, 412, 188, 1},
      {"mirrored enemy at home", 6, 1, 0x400, 32.0f, 300.0f, 120.0f, 250.9f, 150.7f, 0, 4, 230, 138, 1},
      {"other layout bits", 0, 0, 0, 32.0f, 100.0f, 200.0f, 0, 0, 0, 5, 62, 188, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    clear_battlers();
    battler(c.id, c.side, c.w, c.x, c.y, c.hx, c.hy).status[1] = c.status1;
    battle().frame_counter = c.counter;
    battle().battle_flags = c.flags;
    EXPECT_EQ(vertices([&] { cursor_of(c.id, 200); }), hand(c.want_x, c.want_y, c.flip, 200));
  }
}

TEST_F(TargetCursorTest, BattlersWithoutCursor) {
  const struct {
    std::string what;
    int id;
    int32_t side;
    // For an enemy only the low byte of status0 counts: 0x13f has the low byte 63 and still gets a
    // cursor, while 0x40 is 64 and gets none. For a player status0 is ignored and the bits 0x400
    // and 0x20000 of status1 decide.
    uint32_t status0, status1;
    int32_t alpha;
    bool drawn;
  } cases[] = {
      {"alpha 0", 0, 0, 0, 0, 0, false},
      {"enemy low byte 64", 6, 1, 0x40, 0, 255, false},
      {"enemy low byte 63", 6, 1, 0x13f, 0, 255, true},
      {"enemy status1 0x20000", 6, 1, 0, 0x20000, 255, true},
      {"player status1 0x400", 0, 0, 0, 0x400, 255, false},
      {"player status1 0x20000", 0, 0, 0, 0x20000, 255, false},
      {"player low byte 64", 0, 0, 0x40, 0, 255, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    clear_battlers();
    BTLACT& b = battler(c.id, c.side, 32.0f, 100.0f, 200.0f);
    b.status[0] = c.status0, b.status[1] = c.status1;
    EXPECT_EQ(vertices([&] { cursor_of(c.id, c.alpha); }).empty(), !c.drawn);
  }
  clear_battlers();
  // battler() sets up a drawable player again before each single field is cleared, so each check
  // fails the draw for one reason only.
  battler(0, 0, 32.0f, 100.0f, 200.0f).object = 0;
  EXPECT_TRUE(vertices([&] { cursor_of(0, 255); }).empty()) << "no scene object";
  battler(0, 0, 32.0f, 100.0f, 200.0f).in_use = 0;
  EXPECT_TRUE(vertices([&] { cursor_of(0, 255); }).empty()) << "not in use";
  // Ids just outside the records on both sides, and one far beyond them, must draw nothing.
  for (const int32_t id : {-1, 13, 1000}) EXPECT_TRUE(vertices([&] { cursor_of(id, 255); }).empty()) << id;
}

// The entry site answering nonzero draws no cursor; the left-bound site's
// bound and width are used as the hook leaves them; switched off, neither
// site is reached.
TEST_F(TargetCursorTest, HookSites) {
  battler(0, 0, 32.0f, 100.0f, 200.0f);
  const Vertices plain = hand(62, 188, 0, 255);
  // The site's first register holds the left bound. Adding 100 turns 6 into 106, which exceeds the
  // box's left edge of 76, so the hand goes to 106 - 14 = 92 once the site is live.
  add_at(0x397934, 0, 100);  // bound 106
  answer_at(0x397850);
  EXPECT_EQ(vertices([&] { cursor_of(0, 255); }), plain) << "switched off";
  EXPECT_TRUE(recorded().empty());
  // The two sites hang on different switches: this one enables the entry site, kHookSwitchEnhance
  // the left-bound site. Each is tested with the other switched off.
  guest_hook_switch_set(kHookSwitchCtrlUi, true);
  EXPECT_TRUE(vertices([&] { cursor_of(0, 255); }).empty());
  guest_hook_switch_set(kHookSwitchCtrlUi, false);
  answer_at(0);
  guest_hook_switch_set(kHookSwitchEnhance, true);
  EXPECT_EQ(vertices([&] { cursor_of(0, 255); }), hand(92, 188, 0, 255));
  clear_edits();
  // The second register holds the width, 48 + 40 = 88 here, so left is 100 - 44 = 56 and the
  // hand's x is 42.
  add_at(0x397934, 1, 40);  // width 88: left 56
  EXPECT_EQ(vertices([&] { cursor_of(0, 255); }), hand(42, 188, 0, 255));
  clear_edits();
  // The recorded registers are the values that reached the site, before the edit: 6 and 48,
  // although the last draw used 88.
  const std::vector<Seen> s = at(0x397934);
  ASSERT_FALSE(s.empty());
  EXPECT_EQ(static_cast<int32_t>(s.back().x[0]), 6);
  EXPECT_EQ(static_cast<int32_t>(s.back().x[1]), 48);
}

}  // namespace

#ifndef TRX_BATTLE_DRAW_REF
// A build that names no reference still compiles; the test below then skips with the reason that
// missing() returns.
#define TRX_BATTLE_DRAW_REF nullptr
#endif

namespace {

// The hand cursor's place (the hand's top-left corner less that of a hand
// drawn at 0, 0 with the same flip) and the marker's arguments, over
// fractional, negative, NaN and saturating positions, plain and mirrored.
TEST_F(TargetCursorTest, CursorAndMarkerAgainstTheReference) {
  Aarch64Reference ref(TRX_BATTLE_DRAW_REF);
  if (const char* why = ref.missing()) GTEST_SKIP() << why;
  auto f = [](float v) { return std::bit_cast<uint32_t>(v); };
  auto u = [](int32_t v) { return static_cast<uint32_t>(v); };
  // NaN stands for a hand that drew nothing, so a failed measurement can't pass for a real corner.
  auto hand_corner = [&](int32_t x, int32_t y, uint32_t flip) {
    gl_frame_clear_lists();
    call(GameClass_DrawCursor, {game(), word(x), word(y), flip, 255});
    return gl_frame.draws.empty() ? std::array<float, 2>{NAN, NAN} : corner(gl_frame.draws[0]);
  };
  // The flipped hand has its own corner at 0, 0, so each layout needs its own base to be
  // subtracted.
  const std::array<float, 2> base[2] = {hand_corner(0, 0, 0), hand_corner(0, 0, 1)};
  const float nan = std::nanf("");
  const struct {
    float w, x, y, hx, hy;
  } places[] = {
      {32.0f, 100.0f, 200.0f, 90.0f, 150.0f},   {80.7f, 100.5f, 200.9f, 250.9f, 150.7f},
      {51.0f, 20.25f, -3.5f, -7.75f, -0.5f},    {47.99f, -100.0f, 0.0f, 0.0f, 1e6f},
      {nan, nan, 180.5f, nan, 12.0f},           {1e6f, 300.0f, 120.0f, 640.5f, 384.25f},
      {-20.0f, 5.9f, 16777216.0f, 1e5f, -1e5f},
  };
  // Two players and two enemies; with the counters they also cover the wrap, as 0xfffffffe is -2
  // when signed and the sum is -2 for id 0 but 1 for id 3.
  const int ids[] = {0, 3, 6, 12};
  for (const auto& p : places)
    for (const int id : ids)
      for (const bool kept : {false, true})
        for (const uint32_t counter : {0u, 5u, 14u, 0xfffffffeu})
          for (const bool mirrored : {false, true}) {
            const int32_t side = id >= 5 ? 1 : 0;
            if (kept && side == 0) continue;  // a player kept in place has no cursor
            clear_battlers();
            battler(id, side, p.w, p.x, p.y, p.hx, p.hy).status[1] = kept ? 0x400u : 0u;
            battle().frame_counter = static_cast<int32_t>(counter);
            battle().battle_flags = mirrored ? 4u : 0u;
            gl_frame_clear_lists();
            cursor_of(id, 255);
            std::vector<uint32_t> got;
            // The result stays empty unless exactly one draw came out, so a missing or doubled
            // cursor shows up as a wrong row.
            if (gl_frame.draws.size() == 1) {
              const std::array<float, 2> c = corner(gl_frame.draws[0]), b = base[mirrored ? 1 : 0];
              got = {f(c[0] - b[0]), f(c[1] - b[1]), mirrored ? 1u : 0u};
            }
            // Inputs go in as bit patterns, which keeps NaN and fractions exact. The lambda copies
            // the result because the vector ends with this iteration.
            ref.add_floats(Aarch64Reference::line("cursor", {u(id), u(side), kept ? 1u : 0u, f(p.w), f(p.x), f(p.y),
                                                             f(p.hx), f(p.hy), counter, mirrored ? 1u : 0u}),
                           [got] { return got; });
          }
  const struct {
    float x, y, ax, ay;
  } marks[] = {
      {60.7f, 150.9f, 10.0f, 20.0f}, {-30.5f, 150.0f, 0.25f, -0.5f}, {1e10f, -1e10f, 0.0f, 0.0f},
      {nan, 12.5f, 3.0f, nan},       {0.3f, 0.3f, 0.7f, 0.7f},       {2147483520.0f, 0.0f, 1000.0f, -2.5f},
  };
  for (const auto& m : marks)
    for (const bool mirrored : {false, true}) {
      menu_on(0, m.x, m.y);
      menu_object_.anime.offset = {m.ax, m.ay, 0.0f};
      battle().battle_flags = mirrored ? 4u : 0u;
      // The marker is drawn with this switch on and read from the recorded sprites, not from
      // vertices, so its arguments are compared before any hand offset is applied.
      guest_hook_switch_set(kHookSwitchCtrlUi, true);
      record_sprites(true);
      call(BattleClass_DrawMenuBattlerMarker, {bc(), self()});
      record_sprites(false);
      guest_hook_switch_set(kHookSwitchCtrlUi, false);
      std::vector<uint32_t> got;
      if (cursor().size() == 1) got = {f(cursor()[0].x), f(cursor()[0].y), cursor()[0].flip};
      ref.add_floats(Aarch64Reference::line("marker", {f(m.x), f(m.y), f(m.ax), f(m.ay), mirrored ? 1u : 0u}),
                     [got] { return got; });
    }
  battle().battle_flags = 0;
  ref.check();
}

}  // namespace

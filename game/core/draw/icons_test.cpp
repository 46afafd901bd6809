// The interface icons and animations of the game object's interface
// animation set: each drawing matches the engine call it stands for at the
// renderer's frame lists, on the set and texture list the function names;
// the battle icon consults the layout and controller-look hooks first.
#include <array>
#include <cstring>
#include <vector>

#include "game/core/draw/chara_model.guest.h"
#include "game/core/draw/draw_kit_fixture.h"
#include "game/engine/scene/anm_data.guest.h"
#include "support/anm_blob.h"

namespace {

// Each check runs a drawing twice, once through the engine call and once through the game
// function, and compares the vertices left in the renderer's frame lists. The four sets differ in
// part width and placement, so a function that picks the wrong set yields other vertices. Blobs,
// sets, controls and texture lists are members because the game object and the controls hold raw
// addresses into them for the length of a test.
class IconTest : public DrawKitTest {
 protected:
  void SetUp() override {
    DrawKitTest::SetUp();
    for (int k = 0; k < 4; ++k) {
      // Set k: one part of width 8 + 4k on texture k % 2; animation 0 of
      // two frames placing it at (10k, 0) and (0, 5 + k); animation 1 the same.
      const int16_t w = static_cast<int16_t>(8 + 4 * k);
      // Set 1, for example, is 12 wide and sits at (10, 0) in frame 0 and (0, 6) in frame 1; set 3
      // is 20 wide and sits at (30, 0) and (0, 8).
      const anm_test::Anime a{{{1, {{0, static_cast<int16_t>(10 * k), 0}}}, {1, {{0, 0, static_cast<int16_t>(5 + k)}}}},
                              {}};
      blobs_[k] = anm_test::build({0, 1}, {{static_cast<int16_t>(k % 2), 1, 2, w, 6}}, {a, a});
      sets_[k] = {};
      call(KelAnmData_SetData, {guest_addr(&sets_[k]), guest_addr(blobs_[k].bytes.data()), 0});
      ctrls_[k] = {};
      // The list order flips with k % 2 just as the part's texture number does, so a set drawn
      // with its own list lands on textures_[1]: for k = 1 the part asks for index 1, which is
      // textures_[2 - 1]. Pairing a set with a list of the other parity would pick textures_[2].
      lists_[k] = {guest_addr(&textures_[1 + k % 2]), guest_addr(&textures_[2 - k % 2])};
      ctrls_[k].image_list = guest_addr(lists_[k].data());
      ctrls_[k].image_count = 2;
    }
    // The game object gets the start of both arrays, so set k and control k must stay at the same
    // index.
    gc()->ui_anm_data = guest_addr(sets_.data());
    gc()->ui_anm_ctrl = guest_addr(ctrls_.data());
  }

  template <typename F>
  std::vector<FrameVertex> drawn(F draw) {
    // The lists are emptied first so that the result holds this drawing alone. It is returned as a
    // copy because the next call clears the same lists.
    gl_frame_clear_lists();
    draw();
    return {gl_frame.vertices.begin(), gl_frame.vertices.end()};
  }
  static bool same(const std::vector<FrameVertex>& a, const std::vector<FrameVertex>& b) {
    // The sizes are compared first, which keeps memcmp inside both buffers. The match is bit for
    // bit, with no tolerance on the floats, and two empty drawings count as equal, so callers
    // check separately that something was drawn.
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(FrameVertex)) == 0;
  }
  // KelAnmData::Draw of set k with its control's list, as the reference.
  std::vector<FrameVertex> engine_anime(int k, int32_t anime, int32_t frame, float x, float y, int32_t param,
                                        uint32_t colour) {
    // The position lives on this frame and is passed by address; that holds because drawn runs the
    // lambda before returning.
    vector3 p{x, y, 0.0f};
    return drawn([&] {
      call(KelAnmData_Draw, {guest_addr(&sets_[k]), self(), ctrls_[k].image_list, static_cast<uint32_t>(anime),
                             static_cast<uint32_t>(frame), guest_addr(&p), static_cast<uint32_t>(param), colour});
    });
  }

  std::array<anm_test::Blob, 4> blobs_;
  std::array<KelAnmData, 4> sets_{};
  std::array<KelAnmCtrl, 4> ctrls_{};
  std::array<std::array<uint64_t, 2>, 4> lists_{};
};

TEST_F(IconTest, IconRectIsTheCellOfSetZero) {
  // The outputs start at -1, a value the expected rectangle does not contain, so an output that
  // was not written shows up.
  int32_t r[4] = {-1, -1, -1, -1};
  call(GameClass_GetIconRect, {game(), 0, guest_addr(&r[0]), guest_addr(&r[1]), guest_addr(&r[2]), guest_addr(&r[3])});
  EXPECT_EQ(std::vector<int32_t>(r, r + 4), (std::vector<int32_t>{1, 2, 8, 6}));
  // A cell outside the set leaves them.
  r[0] = 77;
  // Set 0 has a single part, so cell 5 does not exist.
  call(GameClass_GetIconRect, {game(), 5, guest_addr(&r[0]), guest_addr(&r[1]), guest_addr(&r[2]), guest_addr(&r[3])});
  EXPECT_EQ(r[0], 77);
}

TEST_F(IconTest, DrawIconExAtWholeNumbers) {
  struct Case {
    float x, y;
    int32_t px, py;
  } cases[] = {{12.9f, 7.2f, 12, 7}, {-3.7f, 0.5f, -3, 0}, {5e9f, -5e9f, INT32_MAX, INT32_MIN}};
  // The coordinates are cut toward zero, so -3.7 becomes -3 and not -4, and values beyond the
  // 32-bit range stick at its ends, as with 5e9 and INT32_MAX.
  for (const Case& c : cases) {
    const auto want = drawn([&] {
      // The first eight integer arguments travel in registers and the rest on the stack, hence the
      // second list.
      call_stack(KelAnmData_DrawUVDataEx,
                 {guest_addr(&sets_[0]), self(), ctrls_[0].image_list, 0, static_cast<uint32_t>(c.px),
                  static_cast<uint32_t>(c.py), 16, 12},
                 {9, 0, 0x11223380u});
    });
    const auto got = drawn([&] {
      // The alpha argument replaces the low byte of the colour: 0x112233FF with 0x80 must match
      // the 0x11223380 given to the engine. The float coordinates have registers of their own and
      // do not use up integer ones.
      call_stack(GameClass_DrawIconEx, {game(), self(), 0, 16, 12, 9, 0, 0x80}, {0x112233FFu}, {c.x, c.y});
    });
    // Without this, two empty drawings would pass the comparison below.
    if (c.px == 12) {
      EXPECT_FALSE(got.empty());
    }
    EXPECT_TRUE(same(got, want)) << c.x << ", " << c.y;
  }
}

TEST_F(IconTest, AnimationsOfTheirSets) {
  struct Case {
    const char* name;
    GuestFn fn;
    int set;
    bool colour_arg;
  } cases[] = {{"DrawIconAnime", GameClass_DrawIconAnime, 0, true},
               {"DrawBtlIconAnime", GameClass_DrawBtlIconAnime, 1, false},
               {"DrawBtlStatusAnime", GameClass_DrawBtlStatusAnime, 3, false}};
  for (const Case& c : cases) {
    for (int32_t frame : {0, 1}) {
      // DrawIconAnime puts its alpha 0xC0 into the colour it is given, while the two battle
      // drawings have no colour argument and use white with alpha 0x40.
      const uint32_t colour = c.colour_arg ? 0x336699C0u : 0xFFFFFF40u;
      const auto want = engine_anime(c.set, 0, frame, 30.5f, 40.25f, 1, colour);
      ASSERT_FALSE(want.empty()) << c.name;
      const auto got = drawn([&] {
        if (c.colour_arg) {  // x4 unused, w5 param, w6 alpha, w7 colour
          call(c.fn, {game(), self(), 0, static_cast<uint32_t>(frame), 99, 1, 0xC0, 0x336699FFu}, {30.5f, 40.25f});
        } else {  // w4 param, w5 alpha
          call(c.fn, {game(), self(), 0, static_cast<uint32_t>(frame), 1, 0x40}, {30.5f, 40.25f});
        }
      });
      EXPECT_TRUE(same(got, want)) << c.name << " frame " << frame;
      // Another set's drawing differs: the set is the one named.
      const int other = c.set == 1 ? 3 : 1;
      EXPECT_FALSE(same(got, engine_anime(other, 0, frame, 30.5f, 40.25f, 1, colour))) << c.name;
    }
  }
}

// The registers a hook saw on its last call, how often it ran, and the answer it is to give back.
struct HookSeen {
  uint64_t site = 0, x1 = 0, x2 = 0, x4 = 0;
  float s0 = 0, s1 = 0;
  int calls = 0, answer = 0;
};
// The hook lambdas capture nothing, so what they see goes through these globals.
HookSeen layout_seen, ctrlui_seen;

int watch(HookSeen& seen, GuestContext* c, uint64_t at) {
  seen.site = at;
  seen.x1 = c->x[1];
  // x2 and x4 carry 32-bit integers, whose upper register halves mean nothing, so they are masked;
  // x1 is a pointer and is kept whole.
  seen.x2 = c->x[2] & 0xFFFFFFFFu;
  seen.x4 = c->x[4] & 0xFFFFFFFFu;
  seen.s0 = guest_float(c, 0);
  seen.s1 = guest_float(c, 1);
  ++seen.calls;
  return seen.answer;
}

TEST_F(IconTest, BattleIconHooks) {
  guest_hook_install(GuestHook::kEnhLayout, [](GuestContext* c, uint64_t at) { return watch(layout_seen, c, at); });
  guest_hook_install(GuestHook::kCtrlUiDraw, [](GuestContext* c, uint64_t at) { return watch(ctrlui_seen, c, at); });
  auto draw = [&] {
    return drawn([&] { call(GameClass_DrawBtlIconAnime, {game(), self(), 1, 0, 6, 0xFF}, {17.0f, 23.0f}); });
  };
  // The layout hook is asked first, and a nonzero answer ends the call before the controller-look
  // hook runs, giving counts 1 and 0. A hook whose switch is off is not asked, whatever answer it
  // has ready. The last case answers 2 to show that nonzero, not just 1, suppresses the drawing.
  struct Case {
    const char* name;
    bool enhance, ctrlui;
    int layout_answer, ctrlui_answer;
    int layout_calls, ctrlui_calls;
    bool draws;
  } cases[] = {
      {"both switches off", false, false, 1, 1, 0, 0, true},      {"layout answers", true, true, 1, 1, 1, 0, false},
      {"controller look answers", true, true, 0, 1, 1, 1, false}, {"both answer 0", true, true, 0, 0, 1, 1, true},
      {"controller look alone", false, true, 1, 2, 0, 1, false},
  };
  for (const Case& c : cases) {
    // The reset also zeroes the answer, so the answers must be set after it.
    layout_seen = {};
    ctrlui_seen = {};
    layout_seen.answer = c.layout_answer;
    ctrlui_seen.answer = c.ctrlui_answer;
    guest_hook_switch_set(kHookSwitchEnhance, c.enhance);
    guest_hook_switch_set(kHookSwitchCtrlUi, c.ctrlui);
    const auto got = draw();
    EXPECT_EQ(layout_seen.calls, c.layout_calls) << c.name;
    EXPECT_EQ(ctrlui_seen.calls, c.ctrlui_calls) << c.name;
    EXPECT_EQ(!got.empty(), c.draws) << c.name;
    for (const HookSeen* s : {&layout_seen, &ctrlui_seen}) {
      // A hook that did not run has zeros in its fields, which would fail the checks below.
      if (s->calls == 0) continue;
      EXPECT_EQ(s->site, 0x3f3a04u) << c.name;
      EXPECT_EQ(s->x1, self()) << c.name;
      EXPECT_EQ(s->x2, 1u) << c.name << ": the icon";
      EXPECT_EQ(s->x4, 6u) << c.name;
      EXPECT_EQ(s->s0, 17.0f) << c.name;
      EXPECT_EQ(s->s1, 23.0f) << c.name;
    }
  }
  // The last case leaves an answer of 2 behind; with the switch still on, that could suppress
  // DrawBtlIconAnime in another test.
  guest_hook_switch_set(kHookSwitchEnhance, false);
  guest_hook_switch_set(kHookSwitchCtrlUi, false);
}

}  // namespace

// The frame drawing and the screen wipe: the three screens of a frame (black
// during a resume, white or the download screen during the boot, the game
// screen), the queued sprite commands drawn once, the fades' alpha, the
// curtains bit for bit against an AArch64 reference, and the wipe's
// timelines through the logic steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "game/core/ctrl/sprite_ctrl.guest.h"
#include "game/core/top/frame_draw.guest.h"
#include "game/core/top/game_step.guest.h"
#include "render/frame_lists.h"
#include "support/aarch64_reference.h"
#include "support/drawing_fixture.h"
#include "support/game_object_fixture.h"

namespace {

// A draw's vertical extent and the alpha at its top and bottom.
struct Band {
  float top, bottom;
  float top_alpha, bottom_alpha;
  float red;
};

class FrameDraw : public GameObjectOver<DrawingTest> {
 protected:
  void SetUp() override {
    GameObjectOver<DrawingTest>::SetUp();
    start_memory_lists();
    game().graphics = self();
    call(SpriteClass_Init, {guest_addr(&game().sprite)});
    game().scene = 2;
  }
  void TearDown() override {
    call(SpriteClass_Reset, {guest_addr(&game().sprite)});
    GameObjectOver<DrawingTest>::TearDown();
  }
  // The draws of the frame but the view's clears (a quad over the whole
  // clip space).
  std::vector<Band> bands() {
    std::vector<Band> out;
    for (const DrawRecord& d : gl_frame.draws) {
      bool clear = true;
      for (uint32_t i = d.first; i < d.first + d.count; ++i)
        clear = clear && std::abs(gl_frame.vertices[i].pos[0]) <= 1 && std::abs(gl_frame.vertices[i].pos[1]) <= 1;
      if (clear) continue;
      Band b{1e9f, -1e9f, 0, 0, 0};
      for (uint32_t i = d.first; i < d.first + d.count; ++i) {
        const FrameVertex& v = gl_frame.vertices[i];
        if (v.pos[1] < b.top) b.top = v.pos[1], b.top_alpha = v.col[3];
        if (v.pos[1] > b.bottom) b.bottom = v.pos[1], b.bottom_alpha = v.col[3];
        b.red = v.col[0];
      }
      out.push_back(b);
    }
    return out;
  }
  void wipe(int32_t kind, int32_t counter, int32_t duration, bool first) {
    gl_frame_clear_lists();
    call(GameClass_DrawWipe, {game_addr(), self(), static_cast<uint32_t>(kind), static_cast<uint32_t>(counter),
                              static_cast<uint32_t>(duration), first ? 1u : 0u});
  }
  bool draw(bool flag) {
    gl_frame_clear_lists();
    return (call(GameClass_draw, {game_addr(), self(), flag ? 1u : 0u}) & 0xff) != 0;
  }
};

TEST_F(FrameDraw, TheScreensOfAFrame) {
  struct Case {
    const char* name;
    uint8_t resume, boot_done;
    int32_t boot_step;
    bool flag;
    uint8_t draw_request;
    bool result;
    uint32_t colour;  // of the whole-screen fill, 0 for none
  };
  const Case cases[] = {
      {"a resume", 1, 1, 0, true, 0, true, 0x000000FF},
      {"a resume in the boot", 1, 0, 6, true, 0, true, 0x000000FF},
      {"the boot", 0, 0, 2, true, 0, false, 0xFFFFFFFF},
      {"the download step", 0, 0, 6, true, 0, true, 0xFFFFFFFF},
      {"the game", 0, 1, 8, true, 0, true, 0},
      {"the game without the flag", 0, 1, 8, false, 0, false, 0},
      {"a title step's request", 0, 1, 8, false, 1, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    game().resume_pending = c.resume;
    game().boot_done = c.boot_done;
    game().boot_step = c.boot_step;
    game().draw_request = c.draw_request;
    g().clear_color = 0x11223344;
    EXPECT_EQ(draw(c.flag), c.result);
    const std::vector<Band> drawn = bands();
    if (c.colour == 0) {
      EXPECT_TRUE(drawn.empty());
    } else {
      ASSERT_EQ(drawn.size(), 1u);
      EXPECT_EQ(drawn[0].top, 0.0f);
      EXPECT_EQ(drawn[0].bottom, 384.0f);
      EXPECT_EQ(drawn[0].red, c.colour == 0xFFFFFFFF ? 1.0f : 0.0f);
    }
    const bool cleared = c.result || c.boot_done == 0;
    EXPECT_EQ(g().clear_color, cleared ? 0x000000FFu : 0x11223344u);
  }
}

TEST_F(FrameDraw, QueuedSpritesAreDrawnOnceOverASceneWithoutDrawing) {
  game().boot_done = 1;
  for (int32_t scene : {2, 5, 6, -1}) {
    SCOPED_TRACE(scene);
    game().scene = scene;
    call(SpriteClass_BoxFSet, {guest_addr(&game().sprite), 0, 0, 640, 384, 0, 255});
    EXPECT_TRUE(draw(true));
    EXPECT_EQ(bands().size(), 1u);
    EXPECT_EQ(static_cast<int32_t>(call(SpriteClass_GetRegistry, {guest_addr(&game().sprite)})), -1);
    EXPECT_TRUE(draw(true));
    EXPECT_TRUE(bands().empty());
  }
}

TEST_F(FrameDraw, TheWipeIsDrawnOverTheScene) {
  game().boot_done = 1;
  call(GameClass_SetWipe, {game_addr(), 5, 2, 1});
  game().wipe_counter = 5;
  EXPECT_TRUE(draw(true));
  const std::vector<Band> drawn = bands();
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_FLOAT_EQ(drawn[0].top_alpha, 127.0f / 255.0f);  // black at 5 of 10 steps
  EXPECT_EQ(drawn[0].red, 0.0f);
}

TEST_F(FrameDraw, FadesCoverByTheProgress) {
  struct Case {
    const char* name;
    int32_t kind, counter, duration;
    bool first;
    int alpha;  // -1: nothing drawn
    float red;
  };
  const Case cases[] = {
      {"white after four of ten steps", 1, 4, 10, true, 102, 1.0f},
      {"white uncovering", 1, 4, 10, false, 153, 1.0f},
      {"white of no duration", 1, 0, 0, true, 0, 1.0f},
      {"black at the end", 2, 10, 10, true, 255, 0.0f},
      {"black half way", 2, 5, 10, true, 127, 0.0f},
      {"kind 3", 3, 4, 10, true, -1, 0},
      {"a kind outside 0-3", 7, 4, 10, true, -1, 0},
      {"a negative kind", -1, 4, 10, true, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    wipe(c.kind, c.counter, c.duration, c.first);
    const std::vector<Band> drawn = bands();
    if (c.alpha < 0) {
      EXPECT_TRUE(drawn.empty());
      continue;
    }
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_FLOAT_EQ(drawn[0].top_alpha, static_cast<float>(c.alpha) / 255.0f);
    EXPECT_EQ(drawn[0].red, c.red);
  }
}

TEST_F(FrameDraw, CurtainsAtTheirEndsAndHalfWay) {
  wipe(0, 0, 12, true);  // open: the two edge bands, almost wholly off screen
  std::vector<Band> drawn = bands();
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(drawn[0].top, -77.0f);
  EXPECT_EQ(drawn[1].top, 382.0f);
  EXPECT_EQ(drawn[0].top_alpha, 1.0f);
  EXPECT_EQ(drawn[0].bottom_alpha, 0.0f);
  EXPECT_EQ(drawn[1].top_alpha, 0.0f);
  EXPECT_EQ(drawn[1].bottom_alpha, 1.0f);
  wipe(0, 12, 12, true);  // closed: black from -1 to 192 and 191 to 384
  drawn = bands();
  ASSERT_EQ(drawn.size(), 4u);
  EXPECT_EQ(drawn[0].top, -1.0f);
  EXPECT_EQ(drawn[0].bottom, 193.0f);
  EXPECT_EQ(drawn[2].top, 191.0f);
  EXPECT_EQ(drawn[2].bottom, 385.0f);
}

// Bit for bit against the reference on AArch64 (under qemu): every progress
// of the kind-0 duration, both phases, and other durations at 0, half and
// the whole.
TEST_F(FrameDraw, CurtainsMatchTheAArch64Reference) {
  Aarch64Reference ref(TRX_WIPE_REF);
  if (const char* why = ref.missing()) GTEST_SKIP() << why;
  struct Progress {
    int32_t counter, duration;
    bool first;
  };
  std::vector<Progress> cases;
  for (int32_t c = 0; c <= 12; ++c) cases.push_back({c, 12, true}), cases.push_back({c, 12, false});
  for (int32_t d : {1, 3, 7, 10, 25, 60, 99, 1000})
    for (int32_t c : {0, d / 2, d}) cases.push_back({c, d, true});
  for (const Progress& p : cases) {
    const int32_t progress = p.first ? p.counter : p.duration - p.counter;
    ref.add_ints(
        Aarch64Reference::line("curtain", {static_cast<uint32_t>(progress), static_cast<uint32_t>(p.duration)}),
        [=, this] {
          wipe(0, p.counter, p.duration, p.first);
          const std::vector<Band> drawn = bands();
          std::vector<uint32_t> words{static_cast<uint32_t>(drawn.size())};
          for (const Band& b : drawn) {
            words.push_back(static_cast<uint32_t>(static_cast<int32_t>(b.top)));
            words.push_back(static_cast<uint32_t>(static_cast<int32_t>(b.bottom)));
          }
          return words;
        });
  }
  ref.check();
}

// The wipe through the logic steps, MainFunc then ChangeMainFunc, from scene
// 2 (its step function is nothing; the steps past the wipe are counted).
class WipeTimeline : public GameObjectTest {
 protected:
  void SetUp() override {
    GameObjectTest::SetUp();
    init_app();
    game().scene = game().next_scene = game().previous_scene = 2;
  }
  void TearDown() override {
    game().scene = 2;
    GameObjectTest::TearDown();
  }
  void step() {
    call(GameClass_MainFunc, {game_addr()});
    call(GameClass_ChangeMainFunc, {game_addr()});
  }
};

TEST_F(WipeTimeline, ChangesAndTheFirstStepOfTheNewScene) {
  struct Case {
    const char* name;
    int32_t target, first_kind, second_kind;
    int change_step;  // 0: the scene stays
    int first_run;    // the first step that gets past the wipe
    bool ended;       // the scene was ended (and started again)
  };
  // Kind 0 lasts 12 steps, kinds 1 and 2 10, kind 3 none.
  const Case cases[] = {
      {"curtains both ways", 5, 0, 0, 12, 26, true},
      {"curtains, then none", 5, 0, 3, 12, 13, true},
      {"a fade over the same scene", 2, 1, 1, 0, 22, false},
      {"no wipe to the same scene", 2, 3, 3, 1, 1, true},
      {"kinds outside 0-3", 5, 7, 7, 1, 4, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    game().scene = game().next_scene = 2;
    game().previous_scene = 9;  // changed only by an applied change
    game().wipe_active = 0;
    game().dialog_remain = 1;
    call(GameClass_SetWipe, {game_addr(), static_cast<uint32_t>(c.target), static_cast<uint32_t>(c.first_kind),
                             static_cast<uint32_t>(c.second_kind)});
    int change = 0, first_run = 0;
    for (int s = 1; s <= 40 && first_run == 0; ++s) {
      const uint32_t before = game().main_func_count;
      step();
      if (change == 0 && game().previous_scene != 9) change = s;
      if (game().main_func_count != before) first_run = s;
    }
    EXPECT_EQ(change, c.change_step);
    EXPECT_EQ(first_run, c.first_run);
    EXPECT_EQ(game().scene, c.target);
    EXPECT_EQ(game().dialog_remain, c.ended ? 0 : 1);
    EXPECT_EQ(game().wipe_active, 0);
  }
}

TEST_F(WipeTimeline, ASecondWipeRestartsTheFirst) {
  call(GameClass_SetWipe, {game_addr(), 5, 0, 0});
  for (int s = 0; s < 5; ++s) step();
  call(GameClass_SetWipe, {game_addr(), 5, 1, 3});
  EXPECT_EQ(game().wipe_counter, 0);
  EXPECT_EQ(game().wipe_phase, 0);
  int change = 0;
  for (int s = 1; s <= 12 && change == 0; ++s) {
    step();
    if (game().scene == 5) change = s;
  }
  EXPECT_EQ(change, 10);
}

}  // namespace

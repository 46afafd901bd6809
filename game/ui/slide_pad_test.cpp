// The slide pad: its directions, dead band and strength against the AArch64
// reference, its four types step by step through the field's widget, and
// its drawing at the frame lists.
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "game/ui/slide_pad_fixture.h"
#include "support/aarch64_reference.h"

namespace {

#ifdef TRX_SLIDE_PAD_REF
const char* const kSlidePadRef = TRX_SLIDE_PAD_REF;
#else
const char* const kSlidePadRef = nullptr;
#endif

// The offset at radius r whose angle rounds up to the whole degree a.
vector2 at_degree(int a, float r = 40.0f) {
  const double rad = (a - 0.5) * 3.14159265358979323846 / 180.0;
  return {static_cast<float>(r * std::sin(rad)), static_cast<float>(r * std::cos(rad))};
}

// The direction and corner boundaries, the dead band's edge and the fixed
// pad's reach, bit for bit with the AArch64 reference; the codes as the
// field reads them.
TEST_F(PadTest, DirectionsAgainstTheReference) {
  struct Case {
    const char* what;
    int32_t type;
    float scale;
    vector2 d;
    int32_t code, corner;  // -1: whatever the reference gives
  };
  std::vector<Case> cases = {
      {"44", 0, 1.0f, at_degree(44), 2, 10},
      {"45", 0, 1.0f, at_degree(45), 8, 10},
      {"134", 0, 1.0f, at_degree(134), 8, 9},
      {"135", 0, 1.0f, at_degree(135), 1, 9},
      {"224", 0, 1.0f, at_degree(224), 1, 5},
      {"225", 0, 1.0f, at_degree(225), 4, 5},
      {"315", 0, 1.0f, at_degree(315), 4, 6},
      {"316", 0, 1.0f, at_degree(316), 2, 6},
      {"19", 0, 1.0f, at_degree(19), 2, 0},
      {"20", 0, 1.0f, at_degree(20), 2, 10},
      {"70", 0, 1.0f, at_degree(70), 8, 10},
      {"71", 0, 1.0f, at_degree(71), 8, 0},
      {"0", 0, 1.0f, {0.0f, 30.0f}, 2, 0},
      {"180", 0, 1.0f, {0.0f, -30.0f}, 1, 0},
      {"diagonal", 0, 1.0f, {1.0f, 1.0f}, 0, 10},
      {"band edge", 0, 1.0f, {0.0f, 8.0f}, 2, 0},
      {"inside the band", 0, 1.0f, {0.0f, 7.999f}, 0, 0},
      {"band edge at scale 2", 0, 2.0f, {4.0f, 0.0f}, 8, -1},
      {"inside at scale 2", 0, 2.0f, {0.0f, -3.99f}, 0, -1},
      {"type 2 at S", 2, 1.0f, {0.0f, kSize}, 0, 0},
      {"type 2 below S", 2, 1.0f, {0.0f, 127.99f}, 2, 0},
      {"type 0 at S", 0, 1.0f, {0.0f, kSize}, 2, 0},
      {"far", 1, 1.0f, {-500.0f, 3.0f}, 4, -1},
      {"centre", 1, 1.0f, {0.0f, 0.0f}, 0, 0},
  };
  Aarch64Reference ref(kSlidePadRef);
  const uint64_t p = new_pad();
  for (const Case& c : cases) {
    const auto run = [&, c] {
      set_type(c.type);
      steer(p, c.d.x, c.d.y);
      pad(p)->scale = c.scale;
      float strength = 0.0f;
      const int32_t code = dir(p, &strength);
      const int32_t corner = sub_dir(p);
      EXPECT_EQ(code, c.code == -1 ? code : c.code) << c.what;
      EXPECT_EQ(corner, c.corner == -1 ? corner : c.corner) << c.what;
      if (code == 0) {
        EXPECT_EQ(strength, 0.0f) << c.what << ": no strength without a direction";
      }
      Aarch64Reference::Result r;
      r.push(static_cast<uint32_t>(code), true);
      r.push(std::bit_cast<uint32_t>(strength), true);
      r.push(static_cast<uint32_t>(corner), true);
      return r;
    };
    run();
    ref.add(Aarch64Reference::line("pad", {std::bit_cast<uint32_t>(kSize), std::bit_cast<uint32_t>(kSize),
                                           std::bit_cast<uint32_t>(c.scale), static_cast<uint32_t>(c.type),
                                           std::bit_cast<uint32_t>(c.d.x), std::bit_cast<uint32_t>(c.d.y)}),
            run);
  }
  if (const char* why = ref.missing()) GTEST_SKIP() << why;
  ref.check();
  delete_item(p);
}

// The strength is the distance over S / scale, unclamped; a null pointer
// gets nothing; without the finger on it or without tracking the pad
// answers 0.
TEST_F(PadTest, StrengthAndTheSteeringState) {
  const uint64_t p = new_pad();
  float strength = 0.0f;
  steer(p, 0.0f, 64.0f);
  EXPECT_EQ(dir(p, &strength), 2);
  EXPECT_EQ(strength, 0.5f);
  steer(p, 0.0f, 256.0f);
  pad(p)->scale = 2.0f;
  EXPECT_EQ(dir(p, &strength), 2);
  EXPECT_EQ(strength, 4.0f);
  EXPECT_EQ(dir(p, nullptr), 2);
  struct Case {
    uint8_t active, tracking;
  } cases[] = {{0, 1}, {1, 0}, {0, 0}};
  for (const Case& c : cases) {
    steer(p, 50.0f, 50.0f);
    item(p)->active = c.active;
    pad(p)->tracking = c.tracking;
    strength = -1.0f;
    EXPECT_EQ(dir(p, &strength), 0);
    EXPECT_EQ(strength, -1.0f);
    EXPECT_EQ(sub_dir(p), 0);
  }
  call(JobsMenuSlidePad_GetPadSize, {p});
  EXPECT_EQ(s0(), kSize);
  delete_item(p);
}

// Types 0 and 3 through the field's widget: a press places the centre, a
// press near a shown centre keeps it, the dead band holds back the first
// direction, a slide marks the touch and a release without one taps.
TEST_F(PadTest, FloatingPadTouches) {
  for (int32_t type : {0, 3}) {
    set_type(type);
    const uint64_t w = new_widget();
    const uint64_t p = new_pad();
    add(w, p);
    down(300.0f, 200.0f);
    step(w);
    EXPECT_EQ(pad(p)->centre.x, 300.0f);
    EXPECT_EQ(pad(p)->centre.y, 200.0f);
    EXPECT_EQ(pad(p)->shown, 1);
    EXPECT_EQ(pad(p)->tracking, 1);
    move(300.0f, 207.0f);
    step(w);
    EXPECT_EQ(pad(p)->slid, 0) << "inside the dead band";
    move(300.0f, 240.0f);
    step(w);
    EXPECT_EQ(pad(p)->slid, 1);
    up();
    step(w);
    EXPECT_EQ(widget(w)->result_kind, 0) << "a slide is no tap";
    EXPECT_EQ(pad(p)->tracking, 0);
    // A press within max(W, H) / 2 of the shown centre keeps it.
    tap(w, 360.0f, 200.0f);
    EXPECT_EQ(pad(p)->centre.x, 300.0f) << type;
    EXPECT_EQ(widget(w)->result_kind, 1);
    EXPECT_EQ(widget(w)->result_id, 1);
    EXPECT_EQ(widget(w)->result_value, 0);
    // Farther away it moves.
    tap(w, 365.0f, 200.0f);
    EXPECT_EQ(pad(p)->centre.x, 365.0f) << type;
    destroy_widget(w);
  }
}

// Type 1 places the centre at every press, shows the pad once a direction
// comes and knows no dead band before it; other types ignore touches.
TEST_F(PadTest, OtherTypesTouches) {
  set_type(1);
  const uint64_t w = new_widget();
  const uint64_t p = new_pad();
  add(w, p);
  down(300.0f, 200.0f);
  step(w);
  EXPECT_EQ(pad(p)->shown, 0);
  EXPECT_EQ(pad(p)->tracking, 1);
  move(300.0f, 209.0f);
  step(w);
  EXPECT_EQ(pad(p)->shown, 1);
  EXPECT_EQ(pad(p)->slid, 1);
  up();
  step(w);
  tap(w, 100.0f, 100.0f);
  EXPECT_EQ(pad(p)->centre.x, 100.0f);
  EXPECT_EQ(widget(w)->result_kind, 1);
  set_type(7);
  pad(p)->shown = 0;
  pad(p)->tracking = 0;
  tap(w, 200.0f, 150.0f, {{260.0f, 150.0f}});
  EXPECT_EQ(pad(p)->centre.x, 100.0f);
  EXPECT_EQ(pad(p)->shown, 0);
  EXPECT_EQ(pad(p)->tracking, 0);
  destroy_widget(w);
}

// Update step by step: the idle time grows by 30 over the frame time value,
// type 0 hides at the hide time and type 3 never does, type 2 sits in the
// lower left corner, the centre is kept on screen.
TEST_F(PadTest, UpdateSteps) {
  const uint64_t p = new_pad();
  pad(p)->shown = 1;
  pad(p)->centre = {300.0f, 200.0f};
  for (int k = 0; k < 89; ++k) update(p);
  EXPECT_EQ(pad(p)->idle_time, 89.0f);
  EXPECT_EQ(pad(p)->shown, 1);
  update(p);
  EXPECT_EQ(pad(p)->shown, 0) << "hidden at the hide time";
  set_type(3);
  pad(p)->shown = 1;
  for (int k = 0; k < 50; ++k) update(p);
  EXPECT_EQ(pad(p)->shown, 1);
  // Active: the idle time restarts and the pad stays where it is.
  item(p)->active = 1;
  pad(p)->centre = {-50.0f, 900.0f};
  update(p);
  EXPECT_EQ(pad(p)->idle_time, 0.0f);
  EXPECT_EQ(pad(p)->centre.x, -50.0f);
  item(p)->active = 0;
  gc()->step_time_add = 15;
  update(p);
  EXPECT_EQ(pad(p)->idle_time, 2.0f);
  // The edge clamp: 18 pixels over each edge at most.
  struct Clamp {
    vector2 from, to;
  } clamps[] = {{{0.0f, 0.0f}, {46.0f, 46.0f}},
                {{700.0f, 500.0f}, {594.0f, 338.0f}},
                {{46.0f, 338.0f}, {46.0f, 338.0f}},
                {{300.0f, 45.0f}, {300.0f, 46.0f}}};
  for (const Clamp& c : clamps) {
    pad(p)->centre = c.from;
    update(p);
    EXPECT_EQ(pad(p)->centre.x, c.to.x) << c.from.x << ", " << c.from.y;
    EXPECT_EQ(pad(p)->centre.y, c.to.y) << c.from.x << ", " << c.from.y;
  }
  // Tracking frames count while tracking.
  pad(p)->tracking = 1;
  update(p);
  update(p);
  EXPECT_EQ(pad(p)->track_frames, 2);
  pad(p)->tracking = 0;
  update(p);
  EXPECT_EQ(pad(p)->track_frames, 0);
  // Type 2: the fixed centre, always tracking; slid kept while pressed.
  set_type(2);
  pad(p)->slid = 1;
  item(p)->pressed = 1;
  update(p);
  EXPECT_EQ(pad(p)->centre.x, 60.0f);
  EXPECT_EQ(pad(p)->centre.y, 324.0f);
  EXPECT_EQ(pad(p)->shown, 1);
  EXPECT_EQ(pad(p)->tracking, 1);
  EXPECT_EQ(pad(p)->slid, 1);
  item(p)->pressed = 0;
  update(p);
  EXPECT_EQ(pad(p)->slid, 0);
  delete_item(p);
}

// The widescreen hook may move the right-hand limit it sees in x8.
TEST_F(PadTest, RightLimitHook) {
  const uint64_t p = new_pad();
  static uint64_t seen_pad;
  seen_pad = 0;
  guest_hook_install(GuestHook::kEnhText, [](GuestContext* c, uint64_t site) {
    if (site != 0x419368) return 0;
    seen_pad = c->x[19];
    EXPECT_EQ(static_cast<uint32_t>(c->x[8]), std::bit_cast<uint32_t>(658.0f));
    c->x[8] = std::bit_cast<uint32_t>(800.0f);
    return 0;
  });
  pad(p)->centre = {780.0f, 200.0f};
  guest_hook_switch_set(kHookSwitchEnhance, true);
  update(p);
  guest_hook_switch_set(kHookSwitchEnhance, false);
  EXPECT_EQ(seen_pad, p);
  EXPECT_EQ(pad(p)->centre.x, 736.0f);
  delete_item(p);
}

// What the pad draws: the fading base and resting knob, the highlight of
// each direction, the knob clamped to its circle, the knob at the centre
// under a second finger, and nothing when hidden.
TEST_F(PadTest, Drawing) {
  const uint64_t p = new_pad();
  pad(p)->shown = 1;
  pad(p)->centre = {200.0f, 200.0f};
  // Type 0 idle: alpha 106 up to two thirds of the hide time, then down to 0.
  struct Fade {
    float idle;
    uint32_t alpha;
  } fades[] = {{0.0f, 106}, {60.0f, 106}, {61.0f, 102}, {75.0f, 53}, {89.5f, 3}, {200.0f, 0}};
  for (const Fade& f : fades) {
    pad(p)->idle_time = f.idle;
    EXPECT_EQ(draw(p),
              expected({200.0f, 200.0f}, {{0, 0, {}, 0xFFFFFF00u | f.alpha}, {1, 0, {}, 0xC8C8C800u | f.alpha}}))
        << f.idle;
  }
  // Types 2 and 3 rest grey at alpha 160 whatever the base's alpha.
  for (int32_t type : {2, 3}) {
    set_type(type);
    pad(p)->idle_time = 80.0f;
    EXPECT_EQ(draw(p), expected({200.0f, 200.0f}, {{0, 0, {}, 0xFFFFFF6Au}, {1, 0, {}, 0xC8C8C8A0u}})) << type;
  }
  set_type(0);
  // Active: the direction's highlight, the knob at the finger.
  item(p)->active = 1;
  pad(p)->tracking = 1;
  struct Steer {
    vector2 d;
    int32_t highlight;
    vector3 knob;
  } steers[] = {{{0.0f, -30.0f}, 1, {0.0f, -30.0f, 0.0f}},
                {{0.0f, 30.0f}, 2, {0.0f, 30.0f, 0.0f}},
                {{-30.0f, 0.0f}, 3, {-30.0f, 0.0f, 0.0f}},
                {{100.0f, 0.0f}, 4, {46.0f, 0.0f, 0.0f}}};
  for (const Steer& s : steers) {
    item(p)->cur_point = {200.0f + s.d.x, 200.0f + s.d.y};
    EXPECT_EQ(draw(p),
              expected({200.0f, 200.0f},
                       {{0, 0, {}, 0xFFFFFFA0u}, {0, s.highlight, {}, 0xFFFFFFA0u}, {1, 0, s.knob, 0xFFFFFFA0u}}))
        << s.highlight;
  }
  // Within the dead band no highlight; on the centre the knob is there too.
  item(p)->cur_point = {200.0f, 200.0f};
  EXPECT_EQ(draw(p), expected({200.0f, 200.0f}, {{0, 0, {}, 0xFFFFFFA0u}, {1, 0, {}, 0xFFFFFFA0u}}));
  // A second finger: the knob rests at the centre.
  item(p)->cur_point = {260.0f, 200.0f};
  panel_state().held[1] = true;
  EXPECT_EQ(draw(p), expected({200.0f, 200.0f}, {{0, 0, {}, 0xFFFFFFA0u}, {1, 0, {}, 0xC8C8C8A0u}}));
  panel_state().held[1] = false;
  // Type 2 with the finger at S or more: the base alone.
  set_type(2);
  item(p)->cur_point = {200.0f, 328.0f};
  EXPECT_EQ(draw(p), expected({200.0f, 200.0f}, {{0, 0, {}, 0xFFFFFFA0u}}));
  // Hidden, or type 1 without the finger: nothing.
  pad(p)->shown = 0;
  EXPECT_TRUE(draw(p).empty());
  pad(p)->shown = 1;
  set_type(1);
  item(p)->active = 0;
  EXPECT_TRUE(draw(p).empty());
  // The controller look's draw hook can replace the whole draw.
  set_type(0);
  guest_hook_install(GuestHook::kCtrlUiDraw, [](GuestContext*, uint64_t site) { return site == 0x419458 ? 1 : 0; });
  guest_hook_switch_set(kHookSwitchCtrlUi, true);
  EXPECT_TRUE(draw(p).empty());
  guest_hook_switch_set(kHookSwitchCtrlUi, false);
  delete_item(p);
}

}  // namespace

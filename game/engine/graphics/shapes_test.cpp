// The drawing object's texture binding, primitives and shapes, observed where
// the renderer reads them: its frame lists (vertices, colours, draws) and GL
// state, and the GL calls in the trace.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "game/engine/graphics/shapes.guest.h"
#include "game/engine/platform/memory_lists.guest.h"
#include "game/engine/platform/memory_lists.h"
#include "game/engine/scene/primitive.guest.h"
#include "game/engine/scene/primitive.h"
#include "runtime/guest_hooks.h"
#include "support/aarch64_reference.h"
#include "support/drawing_fixture.h"

#ifndef TRX_DRAWING_REF
// The build may define this as the location of the reference program. Otherwise the last test
// hands a null pointer to Aarch64Reference, whose missing() decides whether that test is skipped.
#define TRX_DRAWING_REF nullptr
#endif

namespace {

using XY = std::vector<std::array<float, 2>>;

// Formats a guest address the way the GL trace shows pointers: translated to a host pointer first,
// then printed with %p. Comparing against the raw guest value would not match the traced calls.
std::string pointer(uint64_t p) {
  char text[32];
  std::snprintf(text, sizeof text, "%p", guest_ptr<void>(p));
  return text;
}

// Common ground for the tests here: a known drawing colour, calls that spill arguments to the
// guest stack, allocation tracking on request, and checks on recorded colours and draws.
class ShapesTest : public DrawingTest {
 protected:
  void SetUp() override {
    DrawingTest::SetUp();
    // Four different channel bytes, so a swapped channel or a colour taken from elsewhere shows up
    // in expect_colour.
    g().color = 0x336699cc;
  }
  // A call with arguments past the eighth on the guest stack, one 8-byte slot each.
  void call_stack(GuestFn fn, std::initializer_list<uint64_t> x, std::initializer_list<float> s,
                  std::initializer_list<uint64_t> stack) {
    // AArch64 wants sp on a 16-byte boundary, so the slots are rounded up: one argument takes 8
    // bytes and moves sp by 16, three take 24 and move it by 32.
    ctx()->sp -= 16 * ((stack.size() * 8 + 15) / 16);
    uint64_t at = ctx()->sp;
    for (uint64_t v : stack) {
      guest_write<uint64_t>(at, v);
      at += 8;
    }
    call(fn, x, s);
    // Gives back exactly what was taken above. The two expressions must stay the same, or the
    // guest stack pointer drifts with each call.
    ctx()->sp += 16 * ((stack.size() * 8 + 15) / 16);
  }
  // Memory control on, for counting the blocks the drawing allocates.
  void track_memory() {
    call(startMemoryCtrlUse);
    call(initMemoryList);
    // This pair leaves no block behind. The tests read their own baselines of block_count and
    // serial after it, so only differences from those baselines count.
    call(FREE_, {call(MALLOC_, {1})});
  }
  // Red sits in the highest byte: the shift runs 24, 16, 8, 0. For 0x336699cc the expected floats
  // are 0.2, 0.4, 0.6 and 0.8.
  static void expect_colour(const FrameVertex& v, uint32_t rgba) {
    for (int k = 0; k < 4; ++k)
      EXPECT_FLOAT_EQ(v.col[k], static_cast<float>((rgba >> (24 - 8 * k)) & 0xff) / 255.0f) << k;
  }
  // The only draw of the frame lists.
  static const DrawRecord& only_draw() {
    // EXPECT is used because ASSERT cannot appear in a function that returns a value. The returned
    // reference points into the frame lists and is stale once they are cleared.
    EXPECT_EQ(gl_frame.draws.size(), 1u);
    return gl_frame.draws.back();
  }
};

// Each shape as the renderer records it: the vertices in the shape's order,
// the drawing colour unless the shape has per-vertex colours, texturing off.
TEST_F(ShapesTest, ShapesReachTheRendererInTheirVertexOrder) {
  const vector3 a{1, 2, 0}, b{3, 4, 0}, c{5, 6, 0};
  constexpr uint32_t kNoArray = 0;
  struct Case {
    const char* what;
    std::function<void()> draw;
    uint32_t mode;
    XY want;
    std::vector<uint32_t> colours = {};  // per vertex; empty: the drawing colour
  };
  const Case cases[] = {
      {"FillRect(10, 20, 30, 40)",
       [&] {
         // The last two arguments are a width and a height: the right edge is 10 + 30 = 40 and the
         // bottom 20 + 40 = 60. The strip order is top left, top right, bottom left, bottom right.
         call(KelGraphics3D_FillRect, {self(), 10, 20, 30, 40});
       },
       gl::TRIANGLE_STRIP,
       {{10, 20}, {40, 20}, {10, 60}, {40, 60}}},
      {"FillRect sums in 32 bits, then converted",
       [&] {
         // 16777217 is 2^24 + 1, which a float cannot hold, so the left edge rounds to 16777216,
         // while the integer sum 16777218 is exact. 0x7fffffff + 1 wraps to the lowest int, hence
         // the negative bottom edge.
         call(KelGraphics3D_FillRect, {self(), 16777217, 0x7fffffff, 1, 1});
       },
       gl::TRIANGLE_STRIP,
       {{16777216, 2147483648.0f}, {16777218, 2147483648.0f}, {16777216, -2147483648.0f}, {16777218, -2147483648.0f}}},
      {"FillRect with corner colours, the last on the stack",
       [&] {
         // The object, four coordinates and three colours fill the eight integer registers, so the
         // fourth colour is the first argument to land on the stack.
         call_stack(KelGraphics3D_FillRect_colours, {self(), 10, 20, 30, 40, 0xff000080, 0x00ff0040, 0x0000ff20}, {},
                    {0x10203040});
       },
       gl::TRIANGLE_STRIP,
       {{10, 20}, {40, 20}, {10, 60}, {40, 60}},
       {0xff000080, 0x00ff0040, 0x0000ff20, 0x10203040}},
      {"DrawRect: the quarter offsets",
       [&] {
         // Each edge moves a quarter inward: left is 0 + 0.25, right is 0 + 10 - 0.25 = 9.75. The
         // loop goes round the corners, unlike the zigzag order of a filled strip.
         call(KelGraphics3D_DrawRect, {self(), 0, 0, 10, 10});
       },
       gl::LINE_LOOP,
       {{0.25f, 0.25f}, {9.75f, 0.25f}, {9.75f, 9.75f}, {0.25f, 9.75f}}},
      {"DrawRect converts first",
       [&] {
         // Here the float comes before the sum: 16777217 becomes 16777216, and adding 1 rounds
         // back to 16777216, so both vertical edges coincide. An integer sum, as in FillRect,
         // would put the right edge at 16777218.
         call(KelGraphics3D_DrawRect, {self(), 16777217, 0, 1, 4});
       },
       gl::LINE_LOOP,
       {{16777216, 0.25f}, {16777216, 0.25f}, {16777216, 3.75f}, {16777216, 3.75f}}},
      {"DrawPoint",
       [&] {
         call(KelGraphics3D_DrawPoint, {self()}, {7, 8, 0});
       },
       gl::POINTS,
       {{7, 8}}},
      {"DrawLine of ints",
       [&] {
         call(KelGraphics3D_DrawLine_int, {self(), 1, 2, 30, 40});
       },
       gl::LINES,
       {{1, 2}, {30, 40}}},
      {"DrawLine of floats",
       [&] {
         call(KelGraphics3D_DrawLine_float, {self()}, {1.5f, 2.5f, 0, 3.5f, 4.5f, 0});
       },
       gl::LINES,
       {{1.5f, 2.5f}, {3.5f, 4.5f}}},
      {"DrawLine of vectors",
       [&] {
         call(KelGraphics3D_DrawLine_vector3, {self(), guest_addr(&a), guest_addr(&b)});
       },
       gl::LINES,
       {{1, 2}, {3, 4}}},
      {"DrawLine of vectors with colours",
       [&] {
         call(KelGraphics3D_DrawLine_colours, {self(), guest_addr(&a), guest_addr(&b), 0x11223344, 0xaabbccdd});
       },
       gl::LINES,
       {{1, 2}, {3, 4}},
       {0x11223344, 0xaabbccdd}},
      {"FillTriangle",
       [&] {
         // A strip of three vertices is a single triangle, so the given order is kept.
         call(KelGraphics3D_FillTriangle, {self(), guest_addr(&a), guest_addr(&b), guest_addr(&c)});
       },
       gl::TRIANGLE_STRIP,
       {{1, 2}, {3, 4}, {5, 6}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    gl_frame_clear_lists();
    // Stale state is planted before each shape: texturing on, and a colour array enabled with a
    // null pointer. A shape must switch these off or set its own pointer; inherited state would
    // show in the recorded texture or colours.
    gl_context.texture_2d = 1;
    gl_context.color_array.enabled = 1;
    gl_context.color_array.pointer = kNoArray;
    k.draw();
    const DrawRecord& d = only_draw();
    EXPECT_EQ(d.texture, -1) << "texturing off";
    const std::vector<FrameVertex> v = submitted(d, k.mode);
    EXPECT_EQ(positions(v), k.want);
    for (size_t i = 0; i < v.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(v[i].pos[2], 0.5f) << "z 0";
      // A case without colours must take the drawing colour for each vertex, which also proves the
      // planted colour array was not used.
      expect_colour(v[i], k.colours.empty() ? g().color : k.colours[i]);
    }
    // State left behind by a shape: texturing off, vertex array on, and the colour array on only
    // after a shape with its own colours. The coloured circles and ellipses tested further down
    // differ, as they disable it again.
    EXPECT_EQ(gl_context.texture_2d, 0);
    EXPECT_EQ(gl_context.vertex_array.enabled, 1);
    EXPECT_EQ(gl_context.color_array.enabled, k.colours.empty() ? 0 : 1) << "a colour array is left enabled";
  }
}

// The fan's rim every 22.5 degrees whatever the count; the ellipse from its
// start to its end angle; the loop's at 360 / n.
TEST_F(ShapesTest, CirclesAndEllipses) {
  // One circle or ellipse with its expected rim given as angles. The centre is not in the list of
  // angles, but the closing vertex of a fan is, as a repeat of the first angle.
  struct Case {
    const char* what;
    std::function<void()> draw;
    uint32_t mode;
    float cx, cy, rx, ry;
    std::vector<double> degrees;   // of the vertices after the centre (of all of them for a loop)
    uint32_t centre = 0, rim = 0;  // per-vertex colours; 0, 0: the drawing colour
  };
  // Sixteen rim angles 22.5 degrees apart, and 0 once more for the vertex that closes the fan.
  const std::vector<double> sixteen = {0,     22.5, 45,    67.5, 90,    112.5, 135,   157.5, 180,
                                       202.5, 225,  247.5, 270,  292.5, 315,   337.5, 0};
  const Case cases[] = {
      {"FillCircle with 8: half a disc",
       [&] {
         // The step is fixed at 22.5 degrees, so eight rim vertices reach only 157.5. The closing
         // vertex then returns to 0, which leaves half a disc.
         call(KelGraphics3D_FillCircle, {self(), 320, 192, 8}, {50});
       },
       gl::TRIANGLE_FAN,
       320,
       192,
       50,
       50,
       {0, 22.5, 45, 67.5, 90, 112.5, 135, 157.5, 0}},
      {"FillCircle with 16: the whole disc",
       [&] {
         call(KelGraphics3D_FillCircle, {self(), 320, 192, 16}, {50});
       },
       gl::TRIANGLE_FAN, 320, 192, 50, 50, sixteen},
      {"FillCircle with two colours and 16",
       [&] {
         call(KelGraphics3D_FillCircle_colours, {self(), 320, 192, 0xff0000ff, 0x0000ff40, 16}, {60});
       },
       gl::TRIANGLE_FAN, 320, 192, 60, 60, sixteen, 0xff0000ff, 0x0000ff40},
      {"FillEllipse 0 to 90 with 4",
       [&] {
         // The horizontal radius goes in a float register and the vertical one is an integer
         // argument. The count is the ninth integer argument and so goes on the stack. Four rim
         // vertices span three steps: (90 - 0) / (4 - 1) = 30 degrees.
         call_stack(KelGraphics3D_FillEllipse_arc, {self(), 100, 50, 20, 0, 90, 0x102030ff, 0x40506070}, {80}, {4});
       },
       gl::TRIANGLE_FAN,
       100,
       50,
       80,
       20,
       {0, 30, 60, 90, 0},
       0x102030ff,
       0x40506070},
      {"FillEllipse with 1: at the start angle",
       [&] {
         // A count of 1 makes n - 1 zero, so no step can be derived from it. The expected result
         // is one rim vertex at the start angle, repeated as the closing vertex.
         call_stack(KelGraphics3D_FillEllipse_arc, {self(), 100, 50, 20, 45, 90, 0x102030ff, 0x40506070}, {80}, {1});
       },
       gl::TRIANGLE_FAN,
       100,
       50,
       80,
       20,
       {45, 45},
       0x102030ff,
       0x40506070},
      {"FillEllipse with the whole turn: 0 to 360 in steps of 360 / (n - 1)",
       [&] {
         // With 5 the step is 360 / 4 = 90 degrees, so the rim has a vertex at 360 as well as at
         // 0, and the closing vertex follows it. Seven integer arguments fit the registers, so
         // nothing goes on the stack.
         call(KelGraphics3D_FillEllipse, {self(), 100, 50, 20, 0x102030ff, 0x40506070, 5}, {80});
       },
       gl::TRIANGLE_FAN,
       100,
       50,
       80,
       20,
       {0, 90, 180, 270, 360, 0},
       0x102030ff,
       0x40506070},
      {"DrawCircle with 6: the hexagon",
       [&] {
         // A line loop joins its last vertex to the first by itself, so there is neither a centre
         // nor a closing vertex: six angles, 360 / 6 = 60 degrees apart.
         call(KelGraphics3D_DrawCircle, {self(), 200, 100, 6}, {30});
       },
       gl::LINE_LOOP,
       200,
       100,
       30,
       30,
       {0, 60, 120, 180, 240, 300}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    gl_frame_clear_lists();
    k.draw();
    const std::vector<FrameVertex> v = submitted(only_draw(), k.mode);
    const bool fan = k.mode == gl::TRIANGLE_FAN;
    // This must stop the test on a mismatch, because the loop below indexes v by the list of
    // angles. A fan has one vertex more than the list, its centre.
    ASSERT_EQ(v.size(), k.degrees.size() + (fan ? 1 : 0));
    if (fan) {
      EXPECT_EQ(v[0].pos[0], k.cx);
      EXPECT_EQ(v[0].pos[1], k.cy);
    }
    for (size_t i = 0; i < k.degrees.size(); ++i) {
      SCOPED_TRACE(k.degrees[i]);
      const FrameVertex& r = v[i + (fan ? 1 : 0)];
      // One table step is 0.125 degrees, about 0.00218 radians, so being off by one entry moves a
      // coordinate by at most about 0.00218 times the radius. For radius 50 that is 0.109, inside
      // the tolerance of 0.125.
      const double t = k.degrees[i] * M_PI / 180;
      // Within the table's step of 1/8 degree.
      EXPECT_NEAR(r.pos[0], k.cx + k.rx * std::cos(t), 2.5e-3 * k.rx);
      EXPECT_NEAR(r.pos[1], k.cy + k.ry * std::sin(t), 2.5e-3 * k.ry);
      if (k.centre != 0 || k.rim != 0) expect_colour(r, k.rim);
    }
    // Two zero colours mark a case drawn in the drawing colour, so a real case needs at least one
    // nonzero colour. The coloured fans have their first colour at the centre and the second along
    // the whole rim.
    if (k.centre != 0 || k.rim != 0) {
      expect_colour(v[0], k.centre);
      EXPECT_EQ(gl_context.color_array.enabled, 0) << "the colour array is disabled again";
    } else {
      for (const FrameVertex& r : v) expect_colour(r, g().color);
    }
    if (fan) {
      // Whole vertices are compared byte for byte, not just within a tolerance. After a full-turn
      // ellipse the closing vertex must therefore equal the vertex at 0 exactly, not merely lie
      // near the one at 360.
      EXPECT_EQ(std::memcmp(&v.back(), &v[1], sizeof(FrameVertex)), 0) << "closed by the first rim vertex";
    }
  }
}

// A segment count below 0, or one whose arrays do not fit an int, draws and
// allocates nothing; 0 still makes the arrays and the draw call.
TEST_F(ShapesTest, SegmentCountsFromEffectData) {
  // Must come before the counters are read, since block_count and serial are what show whether a
  // shape allocated.
  track_memory();
  struct Shape {
    const char* what;
    std::function<void(int32_t)> draw;
    int32_t first_too_big;  // the smallest count whose arrays do not fit
  };
  const Shape shapes[] = {
      {"DrawCircle",
       [&](int32_t n) {
         // Twelve bytes a vertex: 178956970 x 12 = 2147483640 still fits an int, while 178956971 x
         // 12 = 2147483652 is past the limit of 2147483647.
         call(KelGraphics3D_DrawCircle, {self(), 1, 2, static_cast<uint32_t>(n)}, {3});
       },
       178956971},  // n x 12
      {"FillCircle",
       [&](int32_t n) {
         // The centre and the closing vertex add two to the count, so the limit falls two lower
         // than for the loop.
         call(KelGraphics3D_FillCircle, {self(), 1, 2, static_cast<uint32_t>(n)}, {3});
       },
       178956969},  // (n + 2) x 12
      {"FillCircle with colours",
       [&](int32_t n) {
         // Vertices with colours take 16 bytes here, so the product reaches the int limit sooner:
         // 134217728 x 16 is exactly 2^31, one more than the largest int.
         call(KelGraphics3D_FillCircle_colours, {self(), 1, 2, 0xffffffff, 0xffffffff, static_cast<uint32_t>(n)}, {3});
       },
       134217726},  // (n + 2) x 16
      {"FillEllipse",
       [&](int32_t n) {
         call(KelGraphics3D_FillEllipse, {self(), 1, 2, 3, 0xffffffff, 0xffffffff, static_cast<uint32_t>(n)}, {3});
       },
       134217726},
      {"FillEllipse of an arc",
       [&](int32_t n) {
         call_stack(KelGraphics3D_FillEllipse_arc, {self(), 1, 2, 3, 0, 90, 0xffffffff, 0xffffffff}, {3},
                    {static_cast<uint32_t>(n)});
       },
       134217726},
  };
  for (const Shape& s : shapes) {
    SCOPED_TRACE(s.what);
    // Covers just below zero, the lowest int, the first count over the limit and the highest int.
    // For the last, adding 2 in 32 bits would already overflow, so a check made on the finished
    // product alone would not be enough.
    for (int32_t n :
         {-1, -2, -100, std::numeric_limits<int32_t>::min(), s.first_too_big, std::numeric_limits<int32_t>::max()}) {
      SCOPED_TRACE(n);
      // The two counters catch different things: block_count returns to its old value when a block
      // is freed, while serial has still moved on. An allocation that was undone again would show
      // only in serial.
      const int32_t blocks = memory_lists().block_count, serial = memory_lists().serial;
      EXPECT_TRUE(gl_calls([&] { s.draw(n); }).empty());
      EXPECT_EQ(memory_lists().serial, serial) << "nothing allocated";
      EXPECT_EQ(memory_lists().block_count, blocks);
    }
    // 0: the arrays are made and freed and the draw is called with its count.
    const int32_t serial = memory_lists().serial, blocks = memory_lists().block_count;
    // Only the names are kept, since the vertex count passed for 0 differs between shapes. The
    // exact arguments of two of them are checked below.
    const Lines calls = names(gl_calls([&] { s.draw(0); }));
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "glDrawArrays"), 1);
    EXPECT_GT(memory_lists().serial, serial);
    EXPECT_EQ(memory_lists().block_count, blocks) << "freed again";
  }
  // With no rim vertex the fan draws its centre and closing vertex only:
  // nothing reaches the frame; the loop draws 0 vertices.
  EXPECT_EQ(gl_calls([&] {
              call(KelGraphics3D_FillCircle, {self(), 1, 2, 0}, {3});
            }).back(),
            "glDrawArrays(0x6, 0, 2)");
  // The loop passes n itself, so its draw call has a count of 0.
  EXPECT_EQ(gl_calls([&] {
              call(KelGraphics3D_DrawCircle, {self(), 1, 2, 0}, {3});
            }).back(),
            "glDrawArrays(0x2, 0, 0)");
  // The frame lists are not cleared anywhere in this test, so this also covers each draw call with
  // a count of 0 made in the loop above.
  EXPECT_TRUE(gl_frame.draws.empty());
}

// Both FillRect forms call the layout hook first, behind the enhancements'
// switch; nonzero draws nothing, and the method reads its arguments after it.
TEST_F(ShapesTest, FillRectLayoutHook) {
  // The hook captures nothing and reports through static variables. They keep their values between
  // cases, which is why the call counter is set back to 0 for each form.
  static uint64_t site;
  static int answer;
  static int calls;
  guest_hook_install(GuestHook::kEnhLayout, [](GuestContext* c, uint64_t at) {
    site = at;
    ++calls;
    // x1 holds the rectangle's left edge, after the object in x0. Changing it here shows whether
    // the method reads its arguments before or after the hook.
    c->x[1] = 100;  // a moved rectangle
    return answer;
  });
  struct Case {
    GuestFn fn;
    uint64_t site;
  };
  // The hook receives a different address from each form, which tells the two callers apart.
  for (const Case& k : {Case{KelGraphics3D_FillRect, 0x372c4c}, Case{KelGraphics3D_FillRect_colours, 0x372d44}}) {
    SCOPED_TRACE(k.site);
    auto fill = [&] {
      // Both forms get the same arguments. The plain FillRect takes only the first five, so the
      // colours do not matter to it.
      call_stack(k.fn, {self(), 10, 20, 30, 40, 0xffffffff, 0xffffffff, 0xffffffff}, {}, {0xffffffff});
    };
    // Switched off: no call, the rectangle as given.
    calls = 0;
    // Set explicitly for each form, because the previous pass through the loop leaves the switch
    // on.
    guest_hook_switch_set(kHookSwitchEnhance, false);
    gl_frame_clear_lists();
    fill();
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(submitted(only_draw(), gl::TRIANGLE_STRIP)[0].pos[0], 10);
    // On, answering 0: drawn with the registers the hook left.
    guest_hook_switch_set(kHookSwitchEnhance, true);
    answer = 0;
    gl_frame_clear_lists();
    fill();
    EXPECT_EQ(site, k.site);
    // 100 instead of 10: the value the hook wrote into x1 is the one drawn.
    EXPECT_EQ(submitted(only_draw(), gl::TRIANGLE_STRIP)[0].pos[0], 100);
    // On, answering 1: no GL call at all.
    answer = 1;
    EXPECT_TRUE(gl_calls(fill).empty());
    // One call with answer 0 and one with answer 1. The fill made with the switch off added none.
    EXPECT_EQ(calls, 2);
  }
}

// Checks the calls that set screen-wide state: line width, clearing the view and the stored
// rectangle.
TEST_F(ShapesTest, ScreenState) {
  // A width passed in, the destination scale, and the GL call expected. Only widths above 1 are
  // scaled: 2 x 3 = 6 and 2 x 1.5 = 3, while 1 and 0.5 go through unchanged. NaN gives nan whether
  // it is scaled or not.
  struct Width {
    float w, scale;
    std::string want;
  };
  const Width widths[] = {
      {1.0f, 3, "glLineWidth(1)"},  // whatever the destination scale
      {2.0f, 3, "glLineWidth(6)"},    {0.5f, 3, "glLineWidth(0.5)"},
      {2.0f, 1.5f, "glLineWidth(3)"}, {std::numeric_limits<float>::quiet_NaN(), 3, "glLineWidth(nan)"},
  };
  for (const Width& w : widths) {
    g().dest_scale_max = w.scale;
    EXPECT_EQ(gl_calls([&] { call(KelGraphics3D_SetLineWidth, {self()}, {w.w}); }), Lines{w.want}) << w.w;
  }

  // The clear colour is packed with red highest: 0x80 / 255 = 0.501961, down to 0x10 / 255 =
  // 0.0627451 for alpha. The mask 0x4100 in the expected call is the colour buffer bit and the
  // depth buffer bit together.
  g().clear_color = 0x80402010;
  EXPECT_EQ(gl_calls([&] { call(KelGraphics3D_ClearView, {self()}); }),
            (Lines{"glClearColor(0.501961, 0.25098, 0.12549, 0.0627451)", "glClear(0x4100)"}));
  EXPECT_FLOAT_EQ(gl_context.clear_color[0], 0x80 / 255.0f);
  EXPECT_FLOAT_EQ(gl_context.clear_color[3], 0x10 / 255.0f);

  // Neither method may touch GL. 0xfffffffd is -3 as a signed 32-bit value and must be stored as
  // it is, neither clamped nor made positive.
  EXPECT_TRUE(gl_calls([&] {
                call(KelGraphics3D_SetRect, {self(), 1, 2, 0xfffffffd, 4});
                call(KelGraphics3D_UnusedShapeNothing, {self()});
              }).empty());
  EXPECT_EQ(g().rect[0], 1);
  EXPECT_EQ(g().rect[2], -3);
  EXPECT_EQ(g().rect[3], 4);
}

// The tint of BindTexture by colour mode, at GL: the environment mode and
// colour, and the colour. glTexEnvi only when the mode changes.
TEST_F(ShapesTest, BindTextureTints) {
  // These values are chosen so that the sums and products are exact or nearly so. The texture's
  // colour times the passed colour is 0.25, 0.25, 0.25 with alpha 0.8 x 0.5 = 0.4, the starting
  // point for the cases below.
  KelTexture t = texture(4, 4, 4, 4);
  t.color = {0.5f, 0.25f, 1, 0.5f};
  t.add_color = {0.25f, 0.75f, 0, 0};
  const color4f col{0.5f, 1, 0.25f, 0.8f};
  struct Case {
    const char* what;
    int32_t mode;
    color4f env;
    // The texture's own mode decides the result only in colour mode 0. Modes 1 and 2 are expected
    // to use GL_BLEND even with a GL_MODULATE texture.
    int32_t tex_mode;
    color4f add;      // the drawing object's add colour
    bool blend;       // GL_BLEND: glTexEnvfv of the tint, the colour the add colour
    float tint[3];    // the environment colour
    // When blending, red, green and blue are the texture's add colour plus the drawing object's,
    // capped at 1: 0.75 + 0.5 gives 1. Alpha is still the multiplied 0.4. Without blending this is
    // the multiplied colour itself.
    float colour[4];  // glColor4f
  };
  // Mode 1 moves each channel from the multiplied colour toward the environment colour: 0.25 + (1
  // - 0.25) x 0.5 = 0.625 for red. Mode 2 adds them and raises the sum to at least 1: 0.5 + 0.25
  // becomes 1, while 4 + 0.25 stays 4.25.
  const Case cases[] = {
      {"mode 0, the texture's GL_MODULATE: the multiplied colour",
       0,
       {1, 1, 1, 1},
       static_cast<int32_t>(gl::MODULATE),
       {0, 0, 0, 0},
       false,
       {},
       {0.25f, 0.25f, 0.25f, 0.4f}},
      {"mode 0, the texture's GL_BLEND (a palette texture): the multiplied colour as tint",
       0,
       {1, 1, 1, 1},
       static_cast<int32_t>(gl::BLEND),
       {0.5f, 0.5f, 0, 0},
       true,
       {0.25f, 0.25f, 0.25f},
       {0.75f, 1, 0, 0.4f}},
      {"mode 1: toward the environment colour by its alpha, at most 1",
       1,
       {1, 0, 0.5f, 0.5f},
       static_cast<int32_t>(gl::MODULATE),
       {0, 0, 0, 0},
       true,
       {0.625f, 0.125f, 0.375f},
       {0.25f, 0.75f, 0, 0.4f}},
      {"mode 1 with a full-strength white: 1",
       1,
       {1, 1, 1, 1},
       static_cast<int32_t>(gl::MODULATE),
       {0, 0, 0, 0},
       true,
       {1, 1, 1},
       {0.25f, 0.75f, 0, 0.4f}},
      {"mode 2: the environment colour added, at least 1",
       2,
       {0.5f, 0.25f, 0, 0.5f},
       static_cast<int32_t>(gl::MODULATE),
       {0, 0.5f, 0, 0},
       true,
       {1, 1, 1},
       {0.25f, 1, 0, 0.4f}},
      {"mode 2 above 1 stays above",
       2,
       {1, 4, 0, 1},
       static_cast<int32_t>(gl::MODULATE),
       {0, 0, 0, 0},
       true,
       {1.25f, 4.25f, 1},
       {0.25f, 0.75f, 0, 0.4f}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    g().env_color_mode = k.mode;
    g().env_color = k.env;
    g().add_color = k.add;
    // -1 matches no GL mode, so the first bind has to issue glTexEnvi whatever an earlier case
    // left in the cache.
    g().tex_env_mode = -1;
    t.env_mode = k.tex_mode;
    // -7 is a value no case computes, so finding it afterwards proves that the environment colour
    // was not written.
    gl_context.tex_env_color[0] = gl_context.tex_env_color[1] = gl_context.tex_env_color[2] = -7;
    const Lines calls = names(gl_calls([&] {
      call(KelGraphics3D_BindTexture_color, {self(), guest_addr(&t), guest_addr(&col)});
    }));
    EXPECT_EQ(calls, k.blend ? (Lines{"glBindTexture", "glTexEnvi", "glTexEnvfv", "glColor4f"})
                             : (Lines{"glBindTexture", "glTexEnvi", "glColor4f"}));
    EXPECT_EQ(g().bound_texture, t.texture_name);
    EXPECT_EQ(gl_context.bound_texture, t.texture_name);
    // The object's cached mode and GL's actual mode must agree. If they parted, a later bind would
    // skip a glTexEnvi that is needed.
    EXPECT_EQ(g().tex_env_mode, k.blend ? static_cast<int32_t>(gl::BLEND) : k.tex_mode);
    EXPECT_EQ(gl_context.tex_env_mode, static_cast<uint32_t>(g().tex_env_mode));
    for (int c = 0; c < 3; ++c) EXPECT_FLOAT_EQ(gl_context.tex_env_color[c], k.blend ? k.tint[c] : -7) << c;
    if (k.blend) {
      EXPECT_EQ(gl_context.tex_env_color[3], 1);
    }
    for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(gl_context.color[c], k.colour[c]) << c;
    EXPECT_EQ(t.add_color.r, 0.25f) << "the texture's add colour is not changed";
    // Bound again: the mode is cached.
    EXPECT_EQ(names(gl_calls([&] {
                call(KelGraphics3D_BindTexture_color, {self(), guest_addr(&t), guest_addr(&col)});
              }))[1],
              k.blend ? "glTexEnvfv" : "glColor4f");
  }

  // A texture without a GL name is bound and recorded, nothing else.
  KelTexture none{};
  // Starts from a nonzero name, so the 0 found afterwards must have been recorded by the bind.
  g().bound_texture = 99;
  EXPECT_EQ(gl_calls([&] {
              call(KelGraphics3D_BindTexture_color, {self(), guest_addr(&none), guest_addr(&col)});
            }),
            Lines{"glBindTexture(0xde1, 0)"});
  EXPECT_EQ(g().bound_texture, 0u);

  // SetTexEnvModulate: one call from another mode, none at GL_MODULATE.
  g().tex_env_mode = static_cast<int32_t>(gl::BLEND);
  // The arguments are GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE and GL_MODULATE, the last printed in
  // decimal (8448 is 0x2100). The repeat is silent because the cached mode already matches.
  EXPECT_EQ(gl_calls([&] { call(KelGraphics3D_SetTexEnvModulate, {self()}); }),
            Lines{"glTexEnvi(0x2300, 0x2200, 8448)"});
  EXPECT_TRUE(gl_calls([&] { call(KelGraphics3D_SetTexEnvModulate, {self()}); }).empty());
}

// DrawPrimitive draws the shortest of the enabled arrays, also 0 vertices.
TEST_F(ShapesTest, DrawPrimitiveCountsTheShortestArray) {
  KelPrimitive p{};
  call(KelPrimitive_ctor, {guest_addr(&p)});
  // The flags enable optional arrays: 1 texture coordinates, 2 colours, 4 normals. The vertices
  // always count. With flags 0 the shorter arrays are ignored and all 10 vertices are drawn; with
  // 7 the minimum of 9, 8, 7 and 6 is 6.
  struct Case {
    int32_t flags, vertices, tex_coords, colours, normals;
    int32_t drawn;
  };
  const Case cases[] = {
      {1, 10, 6, 0, 0, 6}, {0, 10, 6, 3, 2, 10}, {2, 5, 0, 3, 0, 3},
      {4, 5, 0, 0, 4, 4},  {7, 9, 8, 7, 6, 6},   {1, 3, 0, 0, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << "flags " << k.flags << " vertices " << k.vertices);
    // Init gets all three flags, which are then narrowed by hand. The disabled arrays are still
    // filled, so a count taken from one of them would show up as a wrong draw.
    call(KelPrimitive_Init, {guest_addr(&p), gl::TRIANGLES, 7, 12});
    p.flags = k.flags;
    for (int i = 0; i < k.vertices; ++i) call(KelPrimitive_Vertex3f, {guest_addr(&p)}, {float(i), float(2 * i), 0});
    for (int i = 0; i < k.tex_coords; ++i) call(KelPrimitive_TexCoord2f, {guest_addr(&p)}, {0, 0});
    for (int i = 0; i < k.colours; ++i) call(KelPrimitive_Color4ub, {guest_addr(&p), 255, 0, 0, 255});
    for (int i = 0; i < k.normals; ++i) call(KelPrimitive_Normal3f, {guest_addr(&p)}, {0, 0, 1});
    const Lines calls = gl_calls([&] { call(KelGraphics3D_DrawPrimitive, {self(), guest_addr(&p)}); });
    EXPECT_NE(std::find(calls.begin(), calls.end(), "glDrawArrays(0x4, 0, " + std::to_string(k.drawn) + ")"),
              calls.end());
  }
  call(KelPrimitive_Release, {guest_addr(&p)});

  // Textured with colours: bound with the primitive's colour, drawn with its
  // byte colours; afterwards only the vertex array is enabled.
  KelTexture t = texture(2, 2, 2, 2);
  call(KelPrimitive_Init, {guest_addr(&p), gl::TRIANGLES, 3, 3});
  p.texture = guest_addr(&t);
  // Differs from the alpha of 255 in the byte colours, so the last check can tell the primitive's
  // own colour from the array's.
  p.color[3] = 0.5f;
  // The same numbers serve as position and texture coordinate, so vertex 1 must arrive with u = 1.
  const float xy[3][2] = {{0, 0}, {1, 0}, {0, 1}};
  for (const auto& v : xy) {
    call(KelPrimitive_Vertex3f, {guest_addr(&p)}, {v[0], v[1], 0});
    call(KelPrimitive_TexCoord2f, {guest_addr(&p)}, {v[0], v[1]});
    call(KelPrimitive_Color4ub, {guest_addr(&p), 255, 128, 0, 255});
  }
  // With GL_MODULATE already cached, the bind needs no glTexEnvi to set that mode. An extra call
  // would shift the trace, and the checks below pick calls by fixed position.
  g().tex_env_mode = static_cast<int32_t>(gl::MODULATE);
  gl_frame_clear_lists();
  const Lines calls = gl_calls([&] { call(KelGraphics3D_DrawPrimitive, {self(), guest_addr(&p)}); });
  EXPECT_EQ(calls[0], "glEnable(0xde1)");
  EXPECT_EQ(calls[3], "glEnableClientState(0x8074)");
  EXPECT_EQ(calls[4], "glVertexPointer(3, 0x1406, 0, " + pointer(p.vertices) + ")");
  EXPECT_EQ(calls[6], "glColorPointer(4, 0x1401, 0, " + pointer(p.colors) + ")");
  const DrawRecord& d = only_draw();
  EXPECT_EQ(d.texture, static_cast<int32_t>(t.texture_name));
  const std::vector<FrameVertex> v = submitted(d, gl::TRIANGLES);
  ASSERT_EQ(v.size(), 3u);
  EXPECT_EQ(v[1].uv[0], 1);
  expect_colour(v[2], 0xff8000ff);
  EXPECT_EQ(gl_context.texture_2d, 0);
  EXPECT_EQ(gl_context.vertex_array.enabled, 1);
  // The enabled flags are 0 or 1, so a sum of 0 means that none of the three optional arrays was
  // left on.
  EXPECT_EQ(gl_context.color_array.enabled + gl_context.texcoord_array.enabled + gl_context.normal_array.enabled, 0);
  EXPECT_EQ(gl_context.color[3], 0.5f) << "the primitive's colour";
  call(KelPrimitive_Release, {guest_addr(&p)});
}

// Follows one element primitive from filling through begin, draw and end. The order matters: begin
// sets the vertex pointer that the element draws then read through their indices.
TEST_F(ShapesTest, ElementPrimitiveDraws) {
  track_memory();
  KelElementPrimitive e{};
  call(KelElementPrimitive_ctor, {guest_addr(&e)});
  // Two index lists are made, so that an empty one and a filled one can be compared. Flags of 0
  // leave out the optional arrays.
  call(KelElementPrimitive_Init, {guest_addr(&e), 2, gl::TRIANGLES, 0, 12});
  // Fills list 1 only. The four numbers are two opposite corners, (10, 20) and (30, 40), not a
  // corner and a size as in FillRect.
  call(KelElementPrimitive_SetRectVertex, {guest_addr(&e), 1}, {10, 20, 30, 40, 0});
  const Lines begin = names(gl_calls([&] { call(KelGraphics3D_BeginElementsPrimitive, {self(), guest_addr(&e)}); }));
  EXPECT_EQ(begin, (Lines{"glEnableClientState", "glVertexPointer", "glDisableClientState", "glDisableClientState",
                          "glDisableClientState"}));
  // List 0 is empty: no call; list 1 draws its two triangles.
  EXPECT_TRUE(gl_calls([&] { call(KelGraphics3D_DrawElementsPrimitive, {self(), guest_addr(&e), 0}); }).empty());
  // Both functions must issue the same draw for the same list. The frame lists are cleared in
  // between so that each is seen alone.
  for (GuestFn fn : {KelGraphics3D_DrawElementsPrimitive, KelGraphics3D_DrawElementsList}) {
    gl_frame_clear_lists();
    // index_lists is an array of 8-byte guest addresses, one per list. The draw must pass the
    // address of list 1 itself, with 6 indices of type unsigned short.
    const uint64_t list = guest_ptr<uint64_t>(e.index_lists)[1];
    EXPECT_EQ(gl_calls([&] {
                call(fn, {self(), guest_addr(&e), 1});
              }),
              Lines{"glDrawElements(0x4, 6, 0x1403, " + pointer(list) + ")"});
    EXPECT_EQ(positions(submitted(only_draw(), gl::TRIANGLES)),
              (XY{{10, 20}, {30, 20}, {10, 40}, {30, 20}, {30, 40}, {10, 40}}));
  }
  // Colours, texture coordinates and normals are switched off in that order. The vertex array is
  // not touched, so it stays enabled as the other drawing calls leave it.
  EXPECT_EQ(gl_calls([&] {
              call(KelGraphics3D_EndElementsPrimitive, {self(), guest_addr(&e)});
            }),
            (Lines{"glDisableClientState(0x8076)", "glDisableClientState(0x8078)", "glDisableClientState(0x8075)"}));
  call(KelElementPrimitive_Release, {guest_addr(&e)});
}

// Begin .. End: the shortest enabled array decides the draw; End frees the
// arrays with or without a draw.
TEST_F(ShapesTest, ImmediateBuilder) {
  track_memory();
  // What is appended between Begin and End for one format, and the count End should draw. Format
  // bits: 1 texture coordinates, 2 colours, 4 normals.
  struct Case {
    const char* what;
    int32_t format;
    int vertices, colours, tex_coords;
    int32_t drawn;  // 0: no glDrawArrays
  };
  // Format 2 with 4 vertices and 3 colours draws 3. Format 1 with no coordinates draws nothing,
  // although it has 4 vertices. Seven appends of each kind with a capacity of 5 draw 5.
  const Case cases[] = {
      {"End without vertices", 7, 0, 0, 0, 0},     {"vertices only", 0, 3, 0, 0, 3},
      {"colours shorten the draw", 2, 4, 3, 0, 3}, {"missing coordinates: no draw", 1, 4, 0, 0, 0},
      {"up to the capacity of 5", 3, 7, 7, 7, 5},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Taken before Begin, so the check after End covers all the arrays that Begin made for this
    // format.
    const int32_t blocks = memory_lists().block_count;
    call(KelGraphics3D_SetVertexFormat, {self(), static_cast<uint32_t>(k.format)});
    call(KelGraphics3D_Begin, {self(), gl::TRIANGLE_FAN, 5});
    EXPECT_EQ(g().builder_mode, static_cast<int32_t>(gl::TRIANGLE_FAN));
    EXPECT_EQ(g().builder_capacity, 5);
    // Begin makes an optional array only when its format bit is set; otherwise the pointer stays
    // 0.
    EXPECT_EQ(g().builder_colors != 0, (k.format & 2) != 0);
    EXPECT_EQ(g().builder_tex_coords != 0, (k.format & 1) != 0);
    EXPECT_EQ(g().builder_normals != 0, (k.format & 4) != 0);
    const vector3 v{1, 2, 0};
    // Alternates between the float and the vector form, which must append to the same array and
    // share one count.
    for (int i = 0; i < k.vertices; ++i)
      i % 2 == 0 ? call(KelGraphics3D_Vertex3f, {self()}, {float(i), float(i), 0})
                 : call(KelGraphics3D_Vertex3fv, {self(), guest_addr(&v)});
    // 0x1ff has nine bits; only the low byte, 0xff, may reach the array.
    for (int i = 0; i < k.colours; ++i) call(KelGraphics3D_Color4ub, {self(), 0x1ff, 0, 0, 255});
    for (int i = 0; i < k.tex_coords; ++i) call(KelGraphics3D_TexCoord2f, {self()}, {0, 0});
    // Appends past the capacity are dropped: seven vertices leave the count at 5.
    EXPECT_EQ(g().builder_vertex_count, std::min(k.vertices, 5));
    if (k.colours > 0) {
      EXPECT_EQ(guest_ptr<uint8_t>(g().builder_colors)[0], 0xff) << "the low 8 bits";
    }
    const Lines calls = gl_calls([&] { call(KelGraphics3D_End, {self()}); });
    const std::string draw = "glDrawArrays(0x6, 0, " + std::to_string(k.drawn) + ")";
    // Two counts are needed. This one finds the draw with the right number of vertices; the one
    // below rules out a further draw with any other number, which also covers the cases that draw
    // nothing.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), draw), k.drawn > 0 ? 1 : 0);
    const Lines called = names(calls);
    EXPECT_EQ(std::count(called.begin(), called.end(), "glDrawArrays"), k.drawn > 0 ? 1 : 0);
    EXPECT_TRUE(g().builder_vertices == 0 && g().builder_colors == 0 && g().builder_tex_coords == 0 &&
                g().builder_normals == 0);
    EXPECT_EQ(memory_lists().block_count, blocks) << "the arrays are freed";
    EXPECT_EQ(gl_context.texcoord_array.enabled + gl_context.normal_array.enabled, 0);
    EXPECT_EQ(gl_context.color_array.enabled, (k.format & 2) != 0 ? 1 : 0) << "the colour array is left as it is";
  }
  call(KelGraphics3D_ResetVertexFormat, {self()});
  EXPECT_EQ(g().vertex_format, 0);
  // Appends after End go nowhere (End keeps the counts).
  const int32_t count = g().builder_vertex_count;
  call(KelGraphics3D_Vertex3f, {self()}, {1, 2, 3});
  call(KelGraphics3D_Normal3f, {self()}, {1, 2, 3});
  EXPECT_EQ(g().builder_vertex_count, count);
}

// Checks the thin calls that hand client arrays to GL, then a draw that uses the pointers they
// set.
TEST_F(ShapesTest, ClientArrayCalls) {
  // Three vertices of three floats. The same buffer also stands in for texture coordinates and
  // normals, where only the address passed on is checked.
  static const float xyz[9] = {0, 0, 0, 10, 0, 0, 0, 10, 0};
  static const uint8_t rgba[12] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255};
  EXPECT_EQ(gl_calls([&] {
              call(KelGraphics3D_SetVertexPointer, {self(), guest_addr(xyz)});
              call(KelGraphics3D_SetColorPointer, {self(), guest_addr(rgba)});
              call(KelGraphics3D_SetTexCoordPointer, {self(), guest_addr(xyz)});
              call(KelGraphics3D_SetNormalPointer, {self(), guest_addr(xyz)});
            }),
            (Lines{"glVertexPointer(3, 0x1406, 0, " + pointer(guest_addr(xyz)) + ")",
                   "glColorPointer(4, 0x1401, 0, " + pointer(guest_addr(rgba)) + ")",
                   "glTexCoordPointer(2, 0x1406, 0, " + pointer(guest_addr(xyz)) + ")",
                   "glNormalPointer(0x1406, 0, " + pointer(guest_addr(xyz)) + ")"}));
  // DrawArrays enables the arrays of the format around the draw.
  call(KelGraphics3D_SetVertexFormat, {self(), 2});
  gl_frame_clear_lists();
  // Format 2 enables the colours only. DrawArrays sets no pointers itself, so the ones given above
  // must still be in place. Afterwards the three optional arrays are disabled and the vertex array
  // stays on.
  EXPECT_EQ(gl_calls([&] {
              call(KelGraphics3D_DrawArrays, {self(), gl::TRIANGLES, 3});
            }),
            (Lines{"glEnableClientState(0x8074)", "glEnableClientState(0x8076)", "glDisableClientState(0x8078)",
                   "glDisableClientState(0x8075)", "glDrawArrays(0x4, 0, 3)", "glDisableClientState(0x8076)",
                   "glDisableClientState(0x8078)", "glDisableClientState(0x8075)"}));
  const std::vector<FrameVertex> v = submitted(only_draw(), gl::TRIANGLES);
  EXPECT_EQ(positions(v), (XY{{0, 0}, {10, 0}, {0, 10}}));
  // The second group of four bytes: green with full alpha.
  expect_colour(v[1], 0x00ff00ff);
}

// Circle, fan and ellipse vertices as the renderer receives them, and the
// tint colours at GL, bit for bit against their reference forms on AArch64
// (under qemu), on a sine table whose entries each show their index.
TEST_F(ShapesTest, CirclesAndTintsMatchTheAArch64Reference) {
  Aarch64Reference ref(TRX_DRAWING_REF);
  if (const char* why = ref.missing()) GTEST_SKIP() << why;
  // Entries are 1/8 degree apart. The added k x 2^-14 separates entries whose sines are equal: 100
  // and 1340 share a sine, but their offsets are about 0.006 and 0.082. Reading the wrong entry
  // therefore changes the result.
  auto entry = [](int k) { return static_cast<float>(std::sin(k * M_PI / 1440.0)) + static_cast<float>(k) * 0x1p-14f; };
  write_sine_table(entry);
  std::vector<uint32_t> table;
  // The reference gets the very bits that were written to the table on this side. Rounding the
  // entries differently would make the results differ for reasons outside the drawing code.
  for (int k = 0; k < gmath::kSineTableEntries; ++k) table.push_back(std::bit_cast<uint32_t>(entry(k)));
  ref.memory(gmath::kSineTableOffset, table);
  // The fixed seed gives the same cases on each run, so a failure can be repeated.
  std::mt19937 rng(23);
  auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
  auto between = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  auto bits = [](float f) { return std::bit_cast<uint32_t>(f); };
  // Keeps the bit pattern of a negative int: -1 becomes 0xffffffff.
  auto w = [](int32_t i) { return static_cast<uint32_t>(i); };
  // Colour channels: mostly 0..1, some beyond, some special.
  auto channel = [&]() -> float {
    static const float specials[] = {0.0f,
                                     1.0f,
                                     -0.0f,
                                     0.5f,
                                     2.0f,
                                     -1.0f,
                                     std::numeric_limits<float>::infinity(),
                                     std::numeric_limits<float>::quiet_NaN()};
    // Out of ten values, 0 picks a special, 1 to 7 give a channel in the normal range, and 8 and 9
    // go beyond it on both sides, where the limits at 1 take effect.
    const int r = between(0, 9);
    if (r == 0) return specials[between(0, 7)];
    if (r < 8) return uniform(0, 1);
    return uniform(-1, 3);
  };

  // The vertices' x, y and z of the one draw `fn` makes.
  auto drawn = [this](uint32_t mode, const std::function<void()>& fn) {
    gl_frame_clear_lists();
    fn();
    std::vector<uint32_t> out;
    // Anything but exactly one draw yields no numbers, rather than the vertices of some other
    // draw.
    if (gl_frame.draws.size() != 1) return out;
    // The third number is 0 for the expected depth and 0xdead for any other, so a wrong z cannot
    // pass as a match.
    for (const FrameVertex& v : submitted(gl_frame.draws[0], mode))
      out.insert(out.end(), {std::bit_cast<uint32_t>(v.pos[0]), std::bit_cast<uint32_t>(v.pos[1]),
                             v.pos[2] == 0.5f ? 0u : 0xdeadu});  // z 0 becomes 0.5
    return out;
  };
  for (int i = 0; i < 300; ++i) {
    const int32_t cx = between(-1000, 1000), cy = between(-1000, 1000);
    // Each tenth circle or ellipse gets a radius between -50 and 0, so mirrored shapes are
    // compared too.
    const float r = i % 10 == 0 ? uniform(-50, 0) : uniform(0.1f, 600);
    const int kind = i % 3;
    if (kind == 0) {
      const int32_t n = between(3, 48);
      // The closure copies this iteration's values, which are gone once the iteration ends.
      ref.add_floats(Aarch64Reference::line("loop", {w(cx), w(cy), bits(r), w(n)}), [=, this] {
        return drawn(gl::LINE_LOOP, [&] { call(KelGraphics3D_DrawCircle, {self(), w(cx), w(cy), w(n)}, {r}); });
      });
    } else if (kind == 1) {
      const int32_t n = between(1, 40);
      // Both forms are held to the same reference line, since colours play no part in the
      // positions collected by drawn.
      const bool coloured = i % 2 == 0;
      ref.add_floats(Aarch64Reference::line("fan", {w(cx), w(cy), bits(r), w(n)}), [=, this] {
        return drawn(gl::TRIANGLE_FAN, [&] {
          if (coloured)
            call(KelGraphics3D_FillCircle_colours, {self(), w(cx), w(cy), 0xffffffff, 0x80808080, w(n)}, {r});
          else
            call(KelGraphics3D_FillCircle, {self(), w(cx), w(cy), w(n)}, {r});
        });
      });
    } else {
      // The count starts at 1 to include the case without a step, and the vertical radius may be
      // negative.
      const int32_t n = between(1, 40), ry = between(-300, 300);
      // The angles reach two turns either way and may run backwards. Where i is a multiple of 7
      // the arc has no length, so all rim vertices share one angle.
      const int32_t start = between(-720, 720), end = i % 7 == 0 ? start : between(-720, 720);
      ref.add_floats(
          Aarch64Reference::line("ellipse", {w(cx), w(cy), bits(r), w(ry), w(start), w(end), w(n)}), [=, this] {
            return drawn(gl::TRIANGLE_FAN, [&] {
              call_stack(KelGraphics3D_FillEllipse_arc,
                         {self(), w(cx), w(cy), w(ry), w(start), w(end), 0xffffffff, 0x80808080}, {r}, {w(n)});
            });
          });
    }
  }
  KelTexture t = texture(2, 2, 2, 2);
  for (int i = 0; i < 600; ++i) {
    const int32_t mode = i % 3;
    // 3 and 5 have no common factor, so each colour mode meets both texture modes; the pattern
    // repeats every 15 cases.
    const bool texblend = i % 5 == 0;
    std::array<float, 4> e, col, mul, tadd, add;
    for (auto* c : {&e, &col, &mul, &tadd, &add})
      for (float& f : *c) f = channel();
    // The reference receives the mode, the blend flag and then five colours of four floats each.
    // The order must stay environment, passed, texture, texture add and drawing add colour.
    std::vector<uint32_t> in = {w(mode), texblend ? 1u : 0u};
    for (auto* c : {&e, &col, &mul, &tadd, &add})
      for (float f : *c) in.push_back(bits(f));
    // The numbers are copied, but the texture is shared by reference and rewritten for each case.
    // It is declared outside the loop, so it lives until the check at the end.
    ref.add(Aarch64Reference::line("tint", in), [=, this, &t] {
      g().env_color_mode = mode;
      g().env_color = {e[0], e[1], e[2], e[3]};
      g().add_color = {add[0], add[1], add[2], add[3]};
      t.env_mode = static_cast<int32_t>(texblend ? gl::BLEND : gl::MODULATE);
      t.color = {mul[0], mul[1], mul[2], mul[3]};
      t.add_color = {tadd[0], tadd[1], tadd[2], tadd[3]};
      const color4f c{col[0], col[1], col[2], col[3]};
      // A tint left by an earlier case must not pass for this one's.
      std::fill(std::begin(gl_context.tex_env_color), std::end(gl_context.tex_env_color), 0.0f);
      call(KelGraphics3D_BindTexture_color, {self(), guest_addr(&t), guest_addr(&c)});
      // The cached mode is not reset between cases, as only the resulting state is compared here,
      // not the calls made to reach it.
      const bool blend = g().tex_env_mode == static_cast<int32_t>(gl::BLEND);
      Aarch64Reference::Result out;
      out.push(blend ? 1u : 0u, true);
      // Without blending the tint is not part of the result, so zeros take its place and the
      // number of values stays the same.
      for (int k = 0; k < 3; ++k) out.push(blend ? std::bit_cast<uint32_t>(gl_context.tex_env_color[k]) : 0, false);
      for (int k = 0; k < 4; ++k) out.push(std::bit_cast<uint32_t>(gl_context.color[k]), false);
      return out;
    });
  }
  ref.check(5);
}

}  // namespace

// GL call sequences made through the GLES entry points, checked byte for
// byte against the frame lists they must produce.
#include <array>
#include <cmath>
#include <functional>

#include "support/frame_lists_expect.h"
#include "support/gl_harness.h"

namespace {

// Builds an expected vertex from a zeroed record. The position is the one after all mapping, with
// depth already moved from -1..1 to 0..1, which is why so many cases below expect z = 0.5 for an
// input z of 0.
FrameVertex V(std::array<float, 4> pos, std::array<float, 4> col, std::array<float, 2> uv = {0, 0}) {
  FrameVertex v{};
  std::memcpy(v.pos, pos.data(), sizeof v.pos);
  std::memcpy(v.col, col.data(), sizeof v.col);
  v.uv[0] = uv[0];
  v.uv[1] = uv[1];
  return v;
}

// The extra entry of a fogged vertex.
FrameVertexExtra X(float fog) { return FrameVertexExtra{fog, {0, 0, 0, 0}}; }

// A draw reading the extra list from entry `first`.
std::function<void(DrawRecord&)> with_extras(uint32_t first, std::function<void(DrawRecord&)> f = nullptr) {
  // `first` and `f` are captured by value because the returned function outlives this call. `f`
  // runs last, so it can add to the extras fields or override them.
  return [first, f](DrawRecord& d) {
    d.extras = 1;
    d.extra_first = first;
    if (f) f(d);
  };
}

// The baseline is the uniform of a draw with default state. The 7 is what must be recorded while
// the alpha test is off, as the last draw of the AlphaTest case shows; `f` then changes only what
// a case sets differently.
UniformRecord U(std::function<void(UniformRecord&)> f = nullptr) {
  UniformRecord u{};
  u.alpha_func = 7;
  if (f) f(u);
  return u;
}

// `first` and `count` are in assembled vertices, not in the elements passed to GL, and `uniform`
// is an index into the uniform list. The clip is x, y, width, height with y counted down from the
// top, unlike the GL scissor and viewport boxes.
DrawRecord D(uint32_t first, uint32_t count, uint32_t uniform, std::array<int32_t, 4> clip,
             std::function<void(DrawRecord&)> f = nullptr) {
  return expected_draw(first, count, uniform, clip, f);
}

constexpr std::array<int32_t, 4> kFull = {0, 0, 640, 384};

// One table row: `calls` drives the harness, and `expected` builds the lists that must come out.
// Both are functions, so nothing touches GL state or builds records until the row's own test runs.
struct Sequence {
  const char* name;
  std::function<void(GlHarness&)> calls;
  std::function<FrameLists()> expected;
};

// Test names show a sequence by its name, not as raw bytes.
void PrintTo(const Sequence& s, std::ostream* os) { *os << s.name; }

// The fixture is itself the GlHarness, so the test body can hand `*this` to a row's `calls`.
class DrawSequence : public GlHarness, public ::testing::WithParamInterface<Sequence> {};

// The game's usual set-up before a 2D draw.
void begin_2d(GlHarness& h) {
  h.gl("glViewport", {0, 0, 640, 384});
  h.gl("glMatrixMode", {gl::PROJECTION});
  h.gl("glLoadIdentity");
  // The modelview mode is selected last and stays selected, so a glTranslatef or glPushMatrix that
  // follows begin_2d works on the modelview stack unless the case changes the mode.
  h.gl("glMatrixMode", {gl::MODELVIEW});
  h.gl("glLoadIdentity");
  h.gl("glEnableClientState", {gl::VERTEX_ARRAY});
}

// Corners in strip order, half the size of clip space. The data lives at file scope because
// glVertexPointer is given only its address, and the elements are read later, at the draw.
const float kQuad[8] = {-0.5f, -0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f};
const float kPoint3[3] = {0, 0, 0};

const Sequence kSequences[] = {
    {"TexturedColouredQuad",
     [](GlHarness& h) {
       static const uint8_t cols[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 0};
       static const float uvs[8] = {0, 0, 1, 0, 0, 1, 1, 1};
       static const uint8_t pixels[16] = {};
       static uint32_t name = 0;
       begin_2d(h);
       // glGenTextures writes the name through the pointer, so the bind has to be a separate,
       // later call that reads it. The expected draw relies on the first generated name being 1.
       h.gl("glGenTextures", {1, h.a(&name)});
       h.gl("glBindTexture", {gl::TEXTURE_2D, name});
       // The pixel pointer is the ninth argument. It goes in the third list because the first list
       // holds only the eight that fit in integer registers; the second list, for floats, stays
       // empty.
       h.gl("glTexImage2D", {gl::TEXTURE_2D, 0, gl::RGBA, 2, 2, 0, gl::RGBA, gl::UNSIGNED_BYTE}, {}, {h.a(pixels)});
       h.gl("glEnable", {gl::TEXTURE_2D});
       h.gl("glEnable", {gl::BLEND});
       h.gl("glBlendFunc", {gl::SRC_ALPHA, gl::ONE_MINUS_SRC_ALPHA});
       h.gl("glTexEnvi", {gl::TEXTURE_ENV, gl::TEXTURE_ENV_MODE, gl::MODULATE});
       h.gl("glEnableClientState", {gl::COLOR_ARRAY});
       h.gl("glEnableClientState", {gl::TEXTURE_COORD_ARRAY});
       h.gl("glVertexPointer", {2, gl::FLOAT, 0, h.a(kQuad)});
       h.gl("glColorPointer", {4, gl::UNSIGNED_BYTE, 0, h.a(cols)});
       h.gl("glTexCoordPointer", {2, gl::FLOAT, 0, h.a(uvs)});
       h.gl("glDrawArrays", {gl::TRIANGLE_STRIP, 0, 4});
     },
     [] {
       FrameVertex v0 = V({-0.5f, -0.5f, 0.5f, 1}, {1, 0, 0, 1}, {0, 0});
       FrameVertex v1 = V({0.5f, -0.5f, 0.5f, 1}, {0, 1, 0, 1}, {1, 0});
       FrameVertex v2 = V({-0.5f, 0.5f, 0.5f, 1}, {0, 0, 1, 1}, {0, 1});
       FrameVertex v3 = V({0.5f, 0.5f, 0.5f, 1}, {1, 1, 1, 0}, {1, 1});
       // A strip of four becomes two separate triangles, 0 1 2 and 2 1 3. The second one swaps its
       // first two corners so that both keep the same winding.
       return FrameLists{
           {v0, v1, v2, v2, v1, v3}, {U([](UniformRecord& u) { u.tex_on = 1; })}, {D(0, 6, 0, kFull, [](DrawRecord& d) {
             d.blend = 1;
             d.blend_src = gl::SRC_ALPHA;
             d.blend_dst = gl::ONE_MINUS_SRC_ALPHA;
             d.texture = 1;
           })}};
     }},
    {"ModelviewPushTranslatePop",
     [](GlHarness& h) {
       begin_2d(h);
       h.gl("glColor4f", {}, {0.5f, 0.25f, 1.0f, 0.75f});
       h.gl("glVertexPointer", {3, gl::FLOAT, 0, h.a(kPoint3)});
       h.gl("glPushMatrix");
       h.gl("glTranslatef", {}, {0.25f, 0.5f, 0.0f});
       // The two translations add up: x = 0.25 + 0.25 = 0.5 and y = 0.5. After the pop the same
       // point must land at the origin again.
       h.gl("glTranslatef", {}, {0.25f, 0.0f, 0.0f});
       h.gl("glDrawArrays", {gl::POINTS, 0, 1});
       h.gl("glPopMatrix");
       h.gl("glDrawArrays", {gl::POINTS, 0, 1});
     },
     [] {
       std::array<float, 4> c = {0.5f, 0.25f, 1.0f, 0.75f};
       auto pts = [](DrawRecord& d) { d.topology = kTopologyPoints; };
       // Vertices are transformed and coloured when the draw is made, so a matrix change between
       // draws shows up in the positions and not in the uniform. Both draws therefore share
       // uniform 0.
       return FrameLists{{V({0.5f, 0.5f, 0.5f, 1}, c), V({0, 0, 0.5f, 1}, c)},
                         {U()},
                         {D(0, 1, 0, kFull, pts), D(1, 1, 0, kFull, pts)}};
     }},
    {"ProjectionMatrixAndDepthState",
     [](GlHarness& h) {
       static const float proj[16] = {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
       // Matrices are column-major, so the last four numbers are the translation: 0.5 in x and
       // -0.5 in z.
       static const float view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.5f, 0, -0.5f, 1};
       static const float tri[9] = {1, 1, 0, -1, 1, 0, 1, -1, 0};
       begin_2d(h);
       h.gl("glMatrixMode", {gl::PROJECTION});
       h.gl("glLoadMatrixf", {h.a(proj)});
       h.gl("glMatrixMode", {gl::MODELVIEW});
       h.gl("glLoadMatrixf", {h.a(view)});
       h.gl("glEnable", {gl::DEPTH_TEST});
       h.gl("glDepthFunc", {gl::LEQUAL});
       h.gl("glDepthMask", {0x100});  // only the low byte counts: false
       h.gl("glVertexPointer", {3, gl::FLOAT, 0, h.a(tri)});
       h.gl("glDrawArrays", {gl::TRIANGLES, 0, 3});
       h.gl("glDepthFunc", {gl::GREATER});
       h.gl("glDepthMask", {1});
       h.gl("glDrawArrays", {gl::TRIANGLES, 0, 3});
       h.gl("glDisable", {gl::DEPTH_TEST});
       h.gl("glDrawArrays", {gl::TRIANGLES, 0, 3});
     },
     [] {
       // clip = P x MV x p: x' = 0.5 (x + 0.5), y' = 0.5 y, z' = -0.5; depth (z' + 1) / 2.
       std::array<float, 4> w = {1, 1, 1, 1};
       // For the first vertex, (1, 1, 0): x = 0.5 * (1 + 0.5) = 0.75, y = 0.5 * 1 = 0.5, and depth
       // = (-0.5 + 1) / 2 = 0.25.
       FrameVertex a = V({0.75f, 0.5f, 0.25f, 1}, w), b = V({-0.25f, 0.5f, 0.25f, 1}, w),
                   c = V({0.75f, -0.5f, 0.25f, 1}, w);
       // Depth state is kept in the draw record, so three draws with different depth settings
       // still share one uniform. The third expects no depth write although the mask is still
       // true, because switching the depth test off switches writes off too.
       return FrameLists{{a, b, c, a, b, c, a, b, c},
                         {U()},
                         {D(0, 3, 0, kFull, [](DrawRecord& d) { d.depth_compare = 3; }),
                          D(3, 3, 0, kFull,
                            [](DrawRecord& d) {
                              d.depth_compare = 4;
                              d.depth_write = 1;
                            }),
                          D(6, 3, 0, kFull)}};
     }},
    {"ViewportMappingAndClip",
     [](GlHarness& h) {
       static const float pts[4] = {0, 0, 1, 1};
       begin_2d(h);
       h.gl("glViewport", {320, 192, 320, 192});
       h.gl("glVertexPointer", {2, gl::FLOAT, 0, h.a(pts)});
       h.gl("glDrawArrays", {gl::LINES, 0, 2});
     },
     [] {
       std::array<float, 4> w = {1, 1, 1, 1};
       // The viewport is the upper right quarter, as GL counts y from the bottom. Point (0, 0)
       // falls on its centre, pixel (480, 288), which is 480 / 640 * 2 - 1 = 0.5 in x and likewise
       // 0.5 in y. Counted from the top, the clip's y is 384 - 192 - 192 = 0.
       return FrameLists{{V({0.5f, 0.5f, 0.5f, 1}, w), V({1, 1, 0.5f, 1}, w)},
                         {U()},
                         {D(0, 2, 0, {320, 0, 320, 192}, [](DrawRecord& d) { d.topology = kTopologyLines; })}};
     }},
    {"ScissorBoxAndScissorOutsideViewport",
     [](GlHarness& h) {
       begin_2d(h);
       h.gl("glVertexPointer", {2, gl::FLOAT, 0, h.a(kQuad)});
       h.gl("glEnable", {gl::SCISSOR_TEST});
       // Seen from the top, this box starts at 384 - 20 - 40 = 324, the y expected in the first
       // draw's clip.
       h.gl("glScissor", {10, 20, 30, 40});
       h.gl("glDrawArrays", {gl::TRIANGLE_STRIP, 0, 4});
       // The box starts at x = 700, beyond the 640 wide viewport, so nothing is left to draw. The
       // environment mode changes before this dropped draw, so that its uniform differs from the
       // first one and can be told apart in the list.
       h.gl("glScissor", {700, 0, 10, 10});
       h.gl("glTexEnvi", {gl::TEXTURE_ENV, gl::TEXTURE_ENV_MODE, gl::ADD});
       h.gl("glDrawArrays", {gl::TRIANGLE_STRIP, 0, 4});
       h.gl("glDisable", {gl::SCISSOR_TEST});
       h.gl("glDrawArrays", {gl::TRIANGLE_STRIP, 0, 4});
     },
     [] {
       std::array<float, 4> w = {1, 1, 1, 1};
       FrameVertex v0 = V({-0.5f, -0.5f, 0.5f, 1}, w), v1 = V({0.5f, -0.5f, 0.5f, 1}, w),
                   v2 = V({-0.5f, 0.5f, 0.5f, 1}, w), v3 = V({0.5f, 0.5f, 0.5f, 1}, w);
       // The dropped draw leaves its uniform; the third draw reuses it.
       return FrameLists{{v0, v1, v2, v2, v1, v3, v0, v1, v2, v2, v1, v3},
                         {U(), U([](UniformRecord& u) { u.env_mode = kEnvAdd; })},
                         {D(0, 6, 0, {10, 324, 30, 40}), D(6, 6, 1, kFull)}};
     }},
    {"AlphaTest",
     [](GlHarness& h) {
       begin_2d(h);
       h.gl("glVertexPointer", {3, gl::FLOAT, 0, h.a(kPoint3)});
       h.gl("glEnable", {gl::ALPHA_TEST});
       // The reference is clamped to 0..1, so 1.5 must be recorded as 1.0.
       h.gl("glAlphaFunc", {gl::GREATER}, {1.5f});
       h.gl("glDrawArrays", {gl::POINTS, 0, 1});
       h.gl("glAlphaFunc", {gl::GEQUAL}, {0.5f});
       h.gl("glDrawArrays", {gl::POINTS, 0, 1});
       h.gl("glDisable", {gl::ALPHA_TEST});
       h.gl("glDrawArrays", {gl::POINTS, 0, 1});
     },
     [] {
       std::array<float, 4> w = {1, 1, 1, 1};
       FrameVertex p = V({0, 0, 0.5f, 1}, w);
       auto pts = [](DrawRecord& d) { d.topology = kTopologyPoints; };
       // Switching the test off resets only the function, to 7. The last reference, 0.5, stays in
       // the uniform, so the third draw can share neither the second draw's record nor a default
       // one.
       return FrameLists{{p, p, p},
                         {U([](UniformRecord& u) {
                            u.alpha_func = 4;
                            u.alpha_ref = 1.0f;
                          }),
                          U([](UniformRecord& u) {
                            u.alpha_func = 6;
                            u.alpha_ref = 0.5f;
                          }),
                          U([](UniformRecord& u) { u.alpha_ref = 0.5f; })},
                         {D(0, 1, 0, kFull, pts), D(1, 1, 1, kFull, pts), D(2, 1, 2, kFull, pts)}};
     }},
    {"TextureEnvironmentModes",
     [](GlHarness& h) {
       static const float envc[4] = {0.25f, 0.5f, 0.75f, 1.0f};
       static const float replace = 7681.0f;
       begin_2d(h);
       h.gl("glVertexPointer", {3, gl::FLOAT, 0, h.a(kPoint3)});
       h.gl("glTexEnvfv", {gl::TEXTURE_ENV, gl::TEXTURE_ENV_COLOR, h.a(envc)});
       // The last value is no known mode and must act like MODULATE.
       for (uint32_t mode : {gl::REPLACE, gl::DECAL, gl::BLEND, gl::ADD, gl::MODULATE, 0x1234u}) {
         h.gl("glTexEnvi", {gl::TEXTURE_ENV, gl::TEXTURE_ENV_MODE, mode});
         h.gl("glDrawArrays", {gl::POINTS, 0, 1});
       }
       // The vector form reads the mode as a float through a pointer, so the enum value is stored
       // as one here.
       h.gl("glTexEnvfv", {gl::TEXTURE_ENV, gl::TEXTURE_ENV_MODE, h.a(&replace)});
       h.gl("glTexEnvi", {0x1234, gl::TEXTURE_ENV_MODE, gl::ADD});  // not the environment: ignored
       h.gl("glDrawArrays", {gl::POINTS, 0, 1});
     },
     [] {
       std::array<float, 4> w = {1, 1, 1, 1};
       FrameVertex p = V({0, 0, 0.5f, 1}, w);
       auto env = [](uint32_t m) {
         return U([m](UniformRecord& u) {
           u.env_color[0] = 0.25f;
           u.env_color[1] = 0.5f;
           u.env_color[2] = 0.75f;
           u.env_color[3] = 1.0f;
           u.env_mode = m;
         });
       };
       auto pts = [](DrawRecord& d) { d.topology = kTopologyPoints; };
       FrameLists f;
       f.vertices.assign(7, p);
       f.uniforms = {env(kEnvReplace), env(kEnvDecal),    env(kEnvBlend),
                     env(kEnvAdd),     env(kEnvModulate), env(kEnvReplace)};
       // A uniform is reused only when it equals the one recorded just before it. The seventh draw
       // is back in replace mode, but it gets a new record, 5, although record 0 holds the same
       // values.
       uint32_t uniform_of[7] = {0, 1, 2, 3, 4, 4, 5};  // MODULATE then unknown share one
       for (uint32_t i = 0; i < 7; ++i) f.draws.push_back(D(i, 1, uniform_of[i], kFull, pts));
       return f;
     }},
    {"LinearFogAndColour",
     [](GlHarness& h) {
       // With identity matrices the eye distance is just -z, giving distances 1 and 4.
       static const float line[6] = {0, 0, -1, 0, 0, -4};
       static const float fogc[4] = {0.5f, 0.5f, 0.5f, 1};
       begin_2d(h);
       h.gl("glEnable", {gl::FOG});
       h.gl("glFogf", {gl::FOG_MODE}, {9729.0f});
       h.gl("glFogf", {gl::FOG_START}, {0.0f});
       h.gl("glFogf", {gl::FOG_END}, {2.0f});
       h.gl("glFogfv", {gl::FOG_COLOR, h.a(fogc)});
       h.gl("glVertexPointer", {3, gl::FLOAT, 0, h.a(line)});
       h.gl("glDrawArrays", {gl::LINES, 0, 2});
       h.gl("glFogf", {gl::FOG_MODE}, {2048.0f});  // GL_EXP, density 1
       h.gl("glDrawArrays", {gl::LINES, 0, 2});
     },
     [] {
       std::array<float, 4> w = {1, 1, 1, 1};
       auto lines = [](DrawRecord& d) { d.topology = kTopologyLines; };
       UniformRecord u = U([](UniformRecord& u) {
         u.flags = kUniformFog;
         u.fog_color[0] = u.fog_color[1] = u.fog_color[2] = 0.5f;
         u.fog_color[3] = 1;
       });
       // Eye distances 1 and 4: linear (2 - d) / 2 clamped; exp(-d).
       return FrameLists{{V({0, 0, 0, 1}, w), V({0, 0, -1.5f, 1}, w), V({0, 0, 0, 1}, w), V({0, 0, -1.5f, 1}, w)},
                         {u},
                         {D(0, 2, 0, kFull, with_extras(0, lines)), D(2, 2, 0, kFull, with_extras(2, lines))},
                         {X(0.5f), X(0.0f), X(std::exp(-1.0f)), X(std::exp(-4.0f))}};
     }},
    // A fogged strip's extra entries follow its assembly; a dropped fogged
    // draw takes its entries out; a draw without fog has none.
    {"FoggedStripDroppedDrawAndPlainDraw",
     [](GlHarness& h) {
       static const float strip[12] = {-0.5f, -0.5f, 0, 0.5f, -0.5f, -1, -0.5f, 0.5f, -2, 0.5f, 0.5f, -0.5f};
       begin_2d(h);
       h.gl("glEnable", {gl::FOG});
       h.gl("glFogf", {gl::FOG_MODE}, {9729.0f});
       h.gl("glFogf", {gl::FOG_START}, {0.0f});
       h.gl("glFogf", {gl::FOG_END}, {2.0f});
       h.gl("glVertexPointer", {3, gl::FLOAT, 0, h.a(strip)});
       h.gl("glDrawArrays", {gl::TRIANGLE_STRIP, 0, 4});
       h.gl("glEnable", {gl::SCISSOR_TEST});
       h.gl("glScissor", {700, 0, 10, 10});
       // These two dropped draws would add three and six vertices. Their vertices and extra
       // entries must both be removed, or the `first` and `extra_first` of later draws would point
       // at the wrong entries.
       h.gl("glDrawArrays", {gl::TRIANGLES, 0, 3});
       h.gl("glDrawArrays", {gl::TRIANGLE_STRIP, 0, 4});
       h.gl("glDisable", {gl::SCISSOR_TEST});
       h.gl("glDisable", {gl::FOG});
       h.gl("glDrawArrays", {gl::TRIANGLE_STRIP, 0, 4});
     },
     [] {
       std::array<float, 4> w = {1, 1, 1, 1};
       // Eye distances 0, 1, 2 and 0.5: fog (2 - d) / 2.
       FrameVertex v0 = V({-0.5f, -0.5f, 0.5f, 1}, w), v1 = V({0.5f, -0.5f, 0, 1}, w),
                   v2 = V({-0.5f, 0.5f, -0.5f, 1}, w), v3 = V({0.5f, 0.5f, 0.25f, 1}, w);
       const FrameVertexExtra x0 = X(1.0f), x1 = X(0.5f), x2 = X(0.0f), x3 = X(0.75f);
       UniformRecord fogged = U([](UniformRecord& u) { u.flags = kUniformFog; });
       // The extra list repeats the strip order 0 1 2 2 1 3 and ends at six entries, while the
       // vertex list goes on to twelve: the last draw has fog off and reads no extras.
       return FrameLists{{v0, v1, v2, v2, v1, v3, v0, v1, v2, v2, v1, v3},
                         {fogged, U()},
                         {D(0, 6, 0, kFull, with_extras(0)), D(6, 6, 1, kFull)},
                         {x0, x1, x2, x2, x1, x3}};
     }},
    {"ClearsOrderedWithDraws",
     [](GlHarness& h) {
       begin_2d(h);
       h.gl("glVertexPointer", {3, gl::FLOAT, 0, h.a(kPoint3)});
       h.gl("glClearColor", {}, {0.25f, 0.5f, 0.75f, 1.0f});
       h.gl("glTexEnvi", {gl::TEXTURE_ENV, gl::TEXTURE_ENV_MODE, gl::REPLACE});
       h.gl("glDrawArrays", {gl::POINTS, 0, 1});
       h.gl("glClear", {gl::COLOR_BUFFER_BIT | gl::DEPTH_BUFFER_BIT});
       h.gl("glDrawArrays", {gl::POINTS, 0, 1});
       h.gl("glClear", {gl::DEPTH_BUFFER_BIT});
       h.gl("glClear", {gl::STENCIL_BUFFER_BIT});  // records nothing
     },
     [] {
       std::array<float, 4> w = {1, 1, 1, 1}, cc = {0.25f, 0.5f, 0.75f, 1.0f};
       FrameVertex p = V({0, 0, 0.5f, 1}, w);
       // A clear is recorded as a quad of two triangles over the whole target, at depth 1, the far
       // end, in the clear colour. The depth-only clear carries the same colour but must not write
       // it.
       std::vector<FrameVertex> quad = {V({-1, -1, 1, 1}, cc), V({1, -1, 1, 1}, cc), V({1, 1, 1, 1}, cc),
                                        V({-1, -1, 1, 1}, cc), V({1, 1, 1, 1}, cc),  V({-1, 1, 1, 1}, cc)};
       FrameLists f;
       f.vertices.push_back(p);
       f.vertices.insert(f.vertices.end(), quad.begin(), quad.end());
       f.vertices.push_back(p);
       f.vertices.insert(f.vertices.end(), quad.begin(), quad.end());
       UniformRecord r = U([](UniformRecord& u) { u.env_mode = kEnvReplace; });
       f.uniforms = {r, U(), r, U()};  // the clear's uniform splits the two draws
       auto pts = [](DrawRecord& d) { d.topology = kTopologyPoints; };
       // The vertex ranges follow the call order: a point at 0, a clear at 1..6, a point at 7 and
       // a clear at 8..13. Keeping clears in the draw list is what preserves their order among the
       // draws.
       f.draws = {D(0, 1, 0, kFull, pts), D(1, 6, 1, kFull, [](DrawRecord& d) { d.depth_write = 1; }),
                  D(7, 1, 2, kFull, pts), D(8, 6, 3, kFull, [](DrawRecord& d) {
                    d.depth_write = 1;
                    d.color_write = 0;
                  })};
       return f;
     }},
    {"DrawElementsIndexWidths",
     [](GlHarness& h) {
       static const float pts[6] = {0, 0, 0.5f, 0, 0, 0.5f};
       static const uint8_t i8[3] = {2, 1, 0};
       static const uint16_t i16[3] = {1, 2, 0};
       // The repeated index makes a triangle without area; it must still be recorded with all
       // three vertices.
       static const uint32_t i32[3] = {0, 0, 2};
       begin_2d(h);
       h.gl("glVertexPointer", {2, gl::FLOAT, 0, h.a(pts)});
       h.gl("glDrawElements", {gl::TRIANGLES, 3, gl::UNSIGNED_BYTE, h.a(i8)});
       h.gl("glDrawElements", {gl::TRIANGLES, 3, gl::UNSIGNED_SHORT, h.a(i16)});
       h.gl("glDrawElements", {gl::TRIANGLES, 3, gl::UNSIGNED_INT, h.a(i32)});
       h.gl("glDrawElements", {gl::TRIANGLES, 3, gl::FLOAT, h.a(i32)});    // unknown type
       h.gl("glDrawElements", {gl::TRIANGLES, 3, gl::UNSIGNED_SHORT, 0});  // no indices
     },
     [] {
       std::array<float, 4> w = {1, 1, 1, 1};
       FrameVertex p[3] = {V({0, 0, 0.5f, 1}, w), V({0.5f, 0, 0.5f, 1}, w), V({0, 0.5f, 0.5f, 1}, w)};
       // Indices are resolved when the draw is made: each one appends a full copy of its vertex,
       // so the lists hold no index data. The two calls with an unknown type or no indices add
       // nothing, not even a draw record.
       return FrameLists{{p[2], p[1], p[0], p[1], p[2], p[0], p[0], p[0], p[2]},
                         {U()},
                         {D(0, 3, 0, kFull), D(3, 3, 0, kFull), D(6, 3, 0, kFull)}};
     }},
    {"TextureMatrixAndStack",
     [](GlHarness& h) {
       static const float uv[2] = {0.25f, 0.5f};
       static const float proj_q[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2};  // q' = 2 q
       begin_2d(h);
       h.gl("glEnableClientState", {gl::TEXTURE_COORD_ARRAY});
       h.gl("glVertexPointer", {3, gl::FLOAT, 0, h.a(kPoint3)});
       h.gl("glTexCoordPointer", {2, gl::FLOAT, 0, h.a(uv)});
       h.gl("glMatrixMode", {gl::TEXTURE});
       h.gl("glPushMatrix");
       h.gl("glTranslatef", {}, {0.5f, 0, 0});
       h.gl("glDrawArrays", {gl::POINTS, 0, 1});
       h.gl("glLoadMatrixf", {h.a(proj_q)});
       h.gl("glDrawArrays", {gl::POINTS, 0, 1});
       h.gl("glPopMatrix");
       h.gl("glDrawArrays", {gl::POINTS, 0, 1});
       h.gl("glMatrixMode", {0x1234});  // unknown mode: the modelview stack
       h.gl("glTranslatef", {}, {0.5f, 0, 0});
       h.gl("glDrawArrays", {gl::POINTS, 0, 1});
     },
     [] {
       std::array<float, 4> w = {1, 1, 1, 1};
       auto pts = [](DrawRecord& d) { d.topology = kTopologyPoints; };
       // The texture matrix is applied to each vertex, so one uniform serves all four draws. The
       // translation gives s = 0.25 + 0.5 = 0.75. The loaded matrix doubles q, so s and t are
       // halved to 0.125 and 0.25. After the pop the input values return, and the last translation
       // moves the position instead.
       return FrameLists{
           {V({0, 0, 0.5f, 1}, w, {0.75f, 0.5f}), V({0, 0, 0.5f, 1}, w, {0.125f, 0.25f}),
            V({0, 0, 0.5f, 1}, w, {0.25f, 0.5f}), V({0.5f, 0, 0.5f, 1}, w, {0.25f, 0.5f})},
           {U()},
           {D(0, 1, 0, kFull, pts), D(1, 1, 0, kFull, pts), D(2, 1, 0, kFull, pts), D(3, 1, 0, kFull, pts)}};
     }},
};

TEST_P(DrawSequence, ProducesTheFrameLists) {
  // The fake GPU has to be in place before the calls run, since a row may upload a texture, and
  // `tex_on` is expected only for a texture that exists on the GPU.
  use_fake_gpu();
  GetParam().calls(*this);
  expect_frame(GetParam().expected());
}

// The row's name becomes part of the test name, so it must be unique in the table and use only
// characters that GoogleTest accepts there: letters and digits.
INSTANTIATE_TEST_SUITE_P(Gl, DrawSequence, ::testing::ValuesIn(kSequences),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Client-array types --------------------------------------------------------

using DrawTest = GlHarness;

// The same bytes are fed to both the colour and the texture coordinate array. `normalised` is the
// colour they must give, with integer types scaled to the unit range; `plain` is the value without
// scaling.
struct ArrayCase {
  const char* name;
  uint32_t type;
  int32_t size;
  std::vector<uint8_t> bytes;  // one element
  std::array<float, 4> normalised;
  std::array<float, 4> plain;
};

// Copies the elements in their own memory layout, so the draw reads them as it would read a client
// array of type T.
template <typename T>
std::vector<uint8_t> bytes_of(std::initializer_list<T> v) {
  std::vector<uint8_t> out(v.size() * sizeof(T));
  std::memcpy(out.data(), std::data(v), out.size());
  return out;
}

TEST_F(DrawTest, ColourAndTexcoordArraysOfEachType) {
  // Components the array does not supply come from (0, 0, 0, 1), hence alpha 1 for size 3. Signed
  // types divide by their largest value and stop at -1: -128 / 127 is below -1 and must give
  // exactly -1. Fixed point divides by 65536 in both columns, so 32768 is 0.5. An unknown type
  // gives zero in all four components, while size 0 still gets the default 1 in the last.
  const ArrayCase cases[] = {
      {"byte", gl::BYTE, 4, bytes_of<int8_t>({127, -128, 0, 64}), {1, -1, 0, 64 / 127.0f}, {127, -128, 0, 64}},
      {"ubyte size 3", gl::UNSIGNED_BYTE, 3, bytes_of<uint8_t>({255, 0, 51}), {1, 0, 51 / 255.0f, 1}, {255, 0, 51, 1}},
      {"short", gl::SHORT, 2, bytes_of<int16_t>({-32768, 16384}), {-1, 16384 / 32767.0f, 0, 1}, {-32768, 16384, 0, 1}},
      {"ushort",
       gl::UNSIGNED_SHORT,
       4,
       bytes_of<uint16_t>({65535, 0, 13107, 1}),
       {1, 0, 13107 / 65535.0f, 1 / 65535.0f},
       {65535, 0, 13107, 1}},
      {"float", gl::FLOAT, 4, bytes_of<float>({0.25f, 2.0f, -1.0f, 0.5f}), {0.25f, 2, -1, 0.5f}, {0.25f, 2, -1, 0.5f}},
      {"fixed", gl::FIXED, 2, bytes_of<int32_t>({32768, -65536}), {0.5f, -1, 0, 1}, {0.5f, -1, 0, 1}},
      {"unknown type", 0x1234, 4, bytes_of<float>({1, 1, 1, 1}), {0, 0, 0, 0}, {0, 0, 0, 0}},
      {"size 0", gl::FLOAT, 0, bytes_of<float>({1, 1, 1, 1}), {0, 0, 0, 1}, {0, 0, 0, 1}},
  };
  for (const ArrayCase& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();  // each case starts from a fresh harness
    SetUp();
    begin_2d(*this);
    gl("glVertexPointer", {3, gl::FLOAT, 0, a(kPoint3)});
    gl("glEnableClientState", {gl::COLOR_ARRAY});
    gl("glColorPointer", {static_cast<uint64_t>(c.size), c.type, 0, a(c.bytes.data())});
    gl("glEnableClientState", {gl::TEXTURE_COORD_ARRAY});
    gl("glTexCoordPointer", {static_cast<uint64_t>(c.size), c.type, 0, a(c.bytes.data())});
    gl("glDrawArrays", {gl::POINTS, 0, 1});
    ASSERT_EQ(gl_frame.vertices.size(), 1u);
    const FrameVertex& v = gl_frame.vertices[0];
    for (int k = 0; k < 4; ++k) EXPECT_EQ(v.col[k], c.normalised[k]) << "col " << k;
    // Only the first two components reach the vertex, and a fourth one in the array is not used as
    // a divisor: the float case has 0.5 there and still expects 0.25 and 2.
    EXPECT_EQ(v.uv[0], c.plain[0]);
    EXPECT_EQ(v.uv[1], c.plain[1]);
  }
}

TEST_F(DrawTest, StridedArraysReadEveryNthElement) {
  // Interleaved x, y, r, g, b, a floats (24 bytes a vertex).
  const float inter[12] = {0.25f, 0.5f, 1, 0, 0, 1, -0.25f, -0.5f, 0, 1, 0, 0.5f};
  begin_2d(*this);
  gl("glEnableClientState", {gl::COLOR_ARRAY});
  gl("glVertexPointer", {2, gl::FLOAT, 24, a(inter)});
  // Colour starts two floats into each vertex. With a stride of 24 bytes, element 1 begins at
  // inter[6] for the position and inter[8] for the colour.
  gl("glColorPointer", {4, gl::FLOAT, 24, a(inter + 2)});
  gl("glDrawArrays", {gl::LINES, 0, 2});
  FrameLists want{{V({0.25f, 0.5f, 0.5f, 1}, {1, 0, 0, 1}), V({-0.25f, -0.5f, 0.5f, 1}, {0, 1, 0, 0.5f})},
                  {U()},
                  {D(0, 2, 0, kFull, [](DrawRecord& d) { d.topology = kTopologyLines; })}};
  expect_frame(want);
}

// ---- Primitive assembly ----------------------------------------------------------

TEST_F(DrawTest, PrimitiveAssemblyOrder) {
  struct Case {
    const char* name;
    uint32_t mode;
    int32_t count;
    std::vector<int> order;  // element indices appended
    uint8_t topology;
  };
  // Leftover elements are dropped: five line elements give two lines, and seven triangle elements
  // give two triangles. A loop of two is not closed, as that would repeat the same line. In a
  // strip every second triangle swaps its first two corners, while a fan starts each triangle from
  // element 0. The topology in the rows with an empty order is not checked.
  const Case cases[] = {
      {"points", gl::POINTS, 3, {0, 1, 2}, kTopologyPoints},
      {"lines odd count", gl::LINES, 5, {0, 1, 2, 3}, kTopologyLines},
      {"line strip", gl::LINE_STRIP, 3, {0, 1, 1, 2}, kTopologyLines},
      {"line loop of 2", gl::LINE_LOOP, 2, {0, 1}, kTopologyLines},
      {"line loop of 4", gl::LINE_LOOP, 4, {0, 1, 1, 2, 2, 3, 3, 0}, kTopologyLines},
      {"triangles", gl::TRIANGLES, 7, {0, 1, 2, 3, 4, 5}, kTopologyTriangles},
      {"strip of 5", gl::TRIANGLE_STRIP, 5, {0, 1, 2, 2, 1, 3, 2, 3, 4}, kTopologyTriangles},
      {"fan of 5", gl::TRIANGLE_FAN, 5, {0, 1, 2, 0, 2, 3, 0, 3, 4}, kTopologyTriangles},
      {"fan of 2", gl::TRIANGLE_FAN, 2, {}, 0},
      {"triangles of 2", gl::TRIANGLES, 2, {}, 0},
      {"unknown mode", 7, 4, {}, 0},
      {"count 0", gl::TRIANGLES, 0, {}, 0},
  };
  float xs[16];
  // Element i sits at x = i, and begin_2d leaves x unchanged, so the x of a recorded vertex tells
  // which element it came from. There are eight elements, enough for the largest count, 7.
  for (int i = 0; i < 8; ++i) xs[2 * i] = static_cast<float>(i), xs[2 * i + 1] = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gl_frame_clear_lists();
    begin_2d(*this);
    gl("glVertexPointer", {2, gl::FLOAT, 0, a(xs)});
    gl("glDrawArrays", {c.mode, 0, static_cast<uint64_t>(c.count)});
    ASSERT_EQ(gl_frame.vertices.size(), c.order.size());
    for (size_t i = 0; i < c.order.size(); ++i) EXPECT_EQ(gl_frame.vertices[i].pos[0], c.order[i]);
    if (c.order.empty()) {
      EXPECT_TRUE(gl_frame.draws.empty());
      // A draw that assembles nothing must not leave a uniform either. That differs from a draw
      // dropped by its clip rectangle, whose uniform stays in the list.
      EXPECT_TRUE(gl_frame.uniforms.empty());
    } else {
      ASSERT_EQ(gl_frame.draws.size(), 1u);
      EXPECT_EQ(gl_frame.draws[0].topology, c.topology);
      // The recorded count is the number of vertices after assembly: a strip of 5 is recorded as
      // 9.
      EXPECT_EQ(gl_frame.draws[0].count, c.order.size());
    }
  }
}

// Checks the two conditions apart: first a valid pointer with the array disabled, then an enabled
// array with a null pointer.
TEST_F(DrawTest, NothingIsDrawnWithoutAVertexArray) {
  begin_2d(*this);
  gl("glVertexPointer", {2, gl::FLOAT, 0, a(kQuad)});
  gl("glDisableClientState", {gl::VERTEX_ARRAY});
  gl("glDrawArrays", {gl::TRIANGLE_STRIP, 0, 4});
  gl("glEnableClientState", {gl::VERTEX_ARRAY});
  gl("glVertexPointer", {2, gl::FLOAT, 0, 0});
  gl("glDrawArrays", {gl::TRIANGLE_STRIP, 0, 4});
  EXPECT_TRUE(gl_frame.vertices.empty());
  EXPECT_TRUE(gl_frame.draws.empty());
}

// ---- Pipeline key ------------------------------------------------------------------

TEST_F(DrawTest, BlendAndDepthFoldIntoThePipelineKey) {
  struct Case {
    bool blend;
    uint32_t src, dst;
    bool depth;
    uint32_t func;
    uint32_t mask;
    uint8_t key[kPipelineKeyBytes];
  };
  // The key shows the blend switch in byte 0, the depth compare in byte 2, the depth write in byte
  // 3 and the two blend factors in bytes 6 to 9, low byte first, so 0x0302 is stored as 02 03.
  // State that is switched off is folded to fixed values: zero factors without blending, compare 7
  // and no write without the depth test. Draws that differ only in unused state then get the same
  // key.
  const Case cases[] = {
      {false, gl::SRC_ALPHA, gl::ONE, false, gl::LEQUAL, 1, {0, 0, 7, 0, 1, 0, 0, 0, 0, 0}},
      {true, gl::SRC_ALPHA, gl::ONE_MINUS_SRC_ALPHA, false, gl::LESS, 1, {1, 0, 7, 0, 1, 0, 0x02, 0x03, 0x03, 0x03}},
      {true, gl::ONE, gl::ONE, true, gl::LESS, 1, {1, 0, 1, 1, 1, 0, 1, 0, 1, 0}},
      {false, gl::ONE, gl::ONE, true, gl::ALWAYS, 0, {0, 0, 7, 0, 1, 0, 0, 0, 0, 0}},
      {false, gl::ONE, gl::ONE, true, gl::NEVER, 1, {0, 0, 0, 1, 1, 0, 0, 0, 0, 0}},
      {true, gl::DST_ALPHA, gl::ZERO, true, gl::EQUAL, 0, {1, 0, 2, 0, 1, 0, 0x04, 0x03, 0, 0}},
      // A depth function that is no compare function never reaches the GPU.
      {false, gl::ONE, gl::ONE, true, 0x1234, 1, {0, 0, 7, 1, 1, 0, 0, 0, 0, 0}},
  };
  begin_2d(*this);
  gl("glVertexPointer", {2, gl::FLOAT, 0, a(kQuad)});
  for (const Case& c : cases) {
    gl_frame_clear_lists();
    gl(c.blend ? "glEnable" : "glDisable", {gl::BLEND});
    gl("glBlendFunc", {c.src, c.dst});
    gl(c.depth ? "glEnable" : "glDisable", {gl::DEPTH_TEST});
    gl("glDepthFunc", {c.func});
    gl("glDepthMask", {c.mask});
    gl("glDrawArrays", {gl::TRIANGLES, 0, 3});
    ASSERT_EQ(gl_frame.draws.size(), 1u);
    // Compares the leading bytes of the record directly, so the key fields must stay at the front
    // of DrawRecord and in this order.
    EXPECT_EQ(std::memcmp(&gl_frame.draws[0], c.key, kPipelineKeyBytes), 0) << show(gl_frame.draws[0]);
  }
}

// ---- Clip rectangles -------------------------------------------------------------

TEST_F(DrawTest, ClipRectangleIntoTheFrameTarget) {
  // `dw` x `dh` is the drawable and `tw` x `th` the target rendered into. The viewport and scissor
  // box are in drawable pixels from the bottom left; `clip` is in target pixels from the top left.
  struct Case {
    const char* name;
    int32_t dw, dh, tw, th;
    std::array<int32_t, 4> viewport;
    bool scissor;
    std::array<int32_t, 4> box;
    std::array<int32_t, 4> clip;
  };
  // The box is cut to the viewport and drawable, flipped, then scaled. In the first row the top
  // edge is 600 - 20 - 40 = 540, doubled to 1080. Edges are rounded, not sizes: at half size the
  // scissor's y edges 380 and 383 become 190 and 191.5, rounded to 192, so the height is 2. In the
  // last row the right edge 300 becomes 301.5, rounded to 302, and the width is 302 - 101 = 201.
  const Case cases[] = {
      {"supersampled scissor", 1000, 600, 2000, 1200, {0, 0, 1000, 600}, true, {10, 20, 30, 40}, {20, 1080, 60, 80}},
      {"viewport limits", 640, 384, 640, 384, {-10, -20, 100, 50}, false, {}, {0, 354, 90, 30}},
      {"viewport beyond the drawable", 640, 384, 640, 384, {600, 300, 100, 100}, false, {}, {600, 0, 40, 84}},
      {"empty scissor", 640, 384, 640, 384, {0, 0, 640, 384}, true, {5, 5, 0, 10}, {5, 369, 0, 10}},
      {"half-size target", 640, 384, 320, 192, {0, 0, 640, 384}, true, {1, 1, 3, 3}, {1, 190, 1, 2}},
      // 100 x 603 / 600 = 100.5 exactly, rounded away from zero.
      {"odd target ratio rounds exact halves up",
       600,
       384,
       603,
       384,
       {0, 0, 600, 384},
       true,
       {100, 0, 200, 384},
       {101, 0, 201, 384}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set_drawable(c.dw, c.dh, c.tw, c.th);
    // The casts carry negative origins in a 64-bit argument: the low 32 bits of the widened -10
    // are still -10 when read as a signed 32-bit value.
    gl("glViewport", {static_cast<uint64_t>(c.viewport[0]), static_cast<uint64_t>(c.viewport[1]),
                      static_cast<uint64_t>(c.viewport[2]), static_cast<uint64_t>(c.viewport[3])});
    gl(c.scissor ? "glEnable" : "glDisable", {gl::SCISSOR_TEST});
    gl("glScissor", {static_cast<uint64_t>(c.box[0]), static_cast<uint64_t>(c.box[1]), static_cast<uint64_t>(c.box[2]),
                     static_cast<uint64_t>(c.box[3])});
    GlRect r = gl_clip_rect(true);
    EXPECT_EQ(r.x, c.clip[0]);
    EXPECT_EQ(r.y, c.clip[1]);
    EXPECT_EQ(r.w, c.clip[2]);
    EXPECT_EQ(r.h, c.clip[3]);
  }
}

TEST_F(DrawTest, OverlayDrawsStayInDrawablePixelsAndIgnoreTheSkipFlag) {
  set_drawable(1000, 600, 2000, 1200);
  gl("glViewport", {0, 0, 1000, 600});
  gl("glEnableClientState", {gl::VERTEX_ARRAY});
  gl("glVertexPointer", {2, gl::FLOAT, 0, a(kQuad)});
  gl_set_skip_game_draws(1);
  gl("glDrawArrays", {gl::TRIANGLE_STRIP, 0, 4});
  EXPECT_TRUE(gl_frame.vertices.empty()) << "a game draw is skipped";
  gl("glClear", {gl::COLOR_BUFFER_BIT});
  ASSERT_EQ(gl_frame.draws.size(), 1u) << "a clear is no draw";
  EXPECT_EQ(gl_frame.draws[0].clip_w, 2000);

  // Draws whose index is at or past gl_overlay_start count as overlay draws. Setting it to the
  // current list size makes the next draw the first of them: it is recorded although the skip flag
  // is still set, and its clip is not scaled to the 2000 x 1200 target.
  gl_overlay_start = static_cast<int64_t>(gl_frame.draws.size());
  gl("glDrawArrays", {gl::TRIANGLE_STRIP, 0, 4});
  ASSERT_EQ(gl_frame.draws.size(), 2u);
  EXPECT_EQ(gl_frame.draws[1].clip_w, 1000);
  EXPECT_EQ(gl_frame.draws[1].clip_h, 600);
  // Game draws are switched on again, so the flag does not carry over into what runs next.
  gl_set_skip_game_draws(0);
}

TEST_F(DrawTest, ClearUnderAZeroScissorRecordsNothing) {
  gl("glEnable", {gl::SCISSOR_TEST});
  gl("glScissor", {0, 0, 0, 0});
  gl("glClear", {gl::COLOR_BUFFER_BIT});
  EXPECT_TRUE(gl_frame.vertices.empty());
  EXPECT_TRUE(gl_frame.draws.empty());
  // The uniform is recorded before the empty clip rectangle drops the clear, the same order as for
  // a dropped draw.
  EXPECT_EQ(gl_frame.uniforms.size(), 1u);  // the uniform stays
}

TEST_F(DrawTest, ViewportIsRestoredAndRecordsAreComplete) {
  begin_2d(*this);
  gl("glVertexPointer", {2, gl::FLOAT, 0, a(kQuad)});
  gl("glDrawArrays", {gl::TRIANGLE_STRIP, 0, 4});
  // This has to be a copy, because gl_frame is the live list. The state calls below make no draw,
  // so the recorded frame must still match the copy; a record that only referred to current state
  // would change with them.
  FrameLists before = gl_frame;
  gl("glColor4f", {}, {0, 0, 0, 0});
  gl("glEnable", {gl::BLEND});
  gl("glTexEnvi", {gl::TEXTURE_ENV, gl::TEXTURE_ENV_MODE, gl::REPLACE});
  expect_frame(before);
  EXPECT_EQ(gl_context.viewport[2], 640);
}

// ---- Texture flags in the uniform ----------------------------------------------------

TEST_F(DrawTest, TextureFlagsAndSharpBilinear) {
  use_fake_gpu();
  struct Case {
    const char* name;
    uint32_t format;
    uint32_t filter;
    uint32_t mag;
    bool host;
    uint32_t flags;
  };
  // The sharp flag needs all three: filter 1, a LINEAR magnification filter and a texture that is
  // not a host texture. RGB and LUMINANCE have no alpha channel and get the opaque flag;
  // LUMINANCE_ALPHA has one and gets none.
  const Case cases[] = {
      {"rgba original", gl::RGBA, 0, gl::LINEAR, false, 0},
      {"alpha", gl::ALPHA, 0, gl::LINEAR, false, kUniformAlphaTexture},
      {"rgb", gl::RGB, 0, gl::LINEAR, false, kUniformOpaqueTexture},
      {"luminance", gl::LUMINANCE, 0, gl::LINEAR, false, kUniformOpaqueTexture},
      {"luminance alpha", gl::LUMINANCE_ALPHA, 0, gl::LINEAR, false, 0},
      {"sharp linear", gl::RGBA, 1, gl::LINEAR, false, kUniformSharpBilinear},
      {"sharp nearest", gl::RGBA, 1, gl::NEAREST, false, 0},
      {"sharp host texture", gl::RGBA, 1, gl::LINEAR, true, 0},
  };
  // Sized for four bytes a pixel, the widest format in the table, so the narrower formats can read
  // from the same buffer.
  static const uint8_t pixels[6 * 2 * 4] = {};
  begin_2d(*this);
  gl("glVertexPointer", {3, gl::FLOAT, 0, a(kPoint3)});
  gl("glEnable", {gl::TEXTURE_2D});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gl_frame_clear_lists();
    gpu_presentation.filter = c.filter;
    gl("glBindTexture", {gl::TEXTURE_2D, 5});
    // Texture 5 is shared by the cases, so its host mark is written in each one, also when it is
    // 0; otherwise a mark could stay on from an earlier case.
    texture_record_for(5).host_texture = c.host ? 1 : 0;
    gl("glTexParameteri", {gl::TEXTURE_2D, gl::TEXTURE_MAG_FILTER, c.mag});
    gl("glTexImage2D", {gl::TEXTURE_2D, 0, c.format, 6, 2, 0, c.format, gl::UNSIGNED_BYTE}, {}, {a(pixels)});
    gl("glDrawArrays", {gl::POINTS, 0, 1});
    ASSERT_EQ(gl_frame.uniforms.size(), 1u);
    const UniformRecord& u = gl_frame.uniforms[0];
    EXPECT_EQ(u.tex_on, 1u);
    EXPECT_EQ(u.flags, c.flags);
    bool sharp = (c.flags & kUniformSharpBilinear) != 0;
    // The texture size is put in the uniform only when sharp filtering uses it. It stays zero
    // otherwise, so a mere difference in size does not make two uniforms unequal.
    EXPECT_EQ(u.tex_w, sharp ? 6.0f : 0.0f);
    EXPECT_EQ(u.tex_h, sharp ? 2.0f : 0.0f);
    EXPECT_EQ(gl_frame.draws[0].texture, 5);
  }
  // TEXTURE_2D on but the bound name has no GPU texture: texture field kept, nothing sampled.
  gl_frame_clear_lists();
  gl("glBindTexture", {gl::TEXTURE_2D, 9});
  gl("glDrawArrays", {gl::POINTS, 0, 1});
  EXPECT_EQ(gl_frame.uniforms[0].tex_on, 0u);
  EXPECT_EQ(gl_frame.draws[0].texture, 9);
}

TEST_F(DrawTest, HostTextureNamesAreNegative) {
  use_fake_gpu();
  static const uint8_t pixels[4] = {1, 2, 3, 4};
  begin_2d(*this);
  gl("glVertexPointer", {3, gl::FLOAT, 0, a(kPoint3)});
  gl("glEnable", {gl::TEXTURE_2D});
  // Host textures are bound through the context functions directly. The name -16 travels as an
  // unsigned 32-bit value, and the draw record must give it back as a signed one.
  gl_ctx_bind_texture(gl::TEXTURE_2D, static_cast<uint32_t>(-16));
  gl_ctx_tex_image(0, 1, 1, gl::RGBA, gl::UNSIGNED_BYTE, pixels);
  gl("glDrawArrays", {gl::POINTS, 0, 1});
  ASSERT_EQ(gl_frame.draws.size(), 1u);
  EXPECT_EQ(gl_frame.draws[0].texture, -16);
  EXPECT_EQ(gl_frame.uniforms[0].tex_on, 1u);
}

TEST_F(DrawTest, CentreVertexAndMappingTerms) {
  set_drawable(800, 600);
  gl("glViewport", {100, 50, 400, 300});
  gl("glEnableClientState", {gl::VERTEX_ARRAY});
  gl("glVertexPointer", {3, gl::FLOAT, 0, a(kPoint3)});
  gl("glDrawArrays", {gl::POINTS, 0, 1});
  ASSERT_EQ(gl_frame.vertices.size(), 1u);
  // sx = 0.5, ox = (200 + 400) / 800 - 1, sy = 0.5, oy = (100 + 300) / 600 - 1.
  float ox = 600.0f / 800.0f - 1.0f, oy = 400.0f / 600.0f - 1.0f;
  EXPECT_EQ(gl_frame.vertices[0].pos[0], ox);
  EXPECT_EQ(gl_frame.vertices[0].pos[1], oy);
  EXPECT_EQ(gl_frame.vertices[0].pos[2], 0.5f);
  EXPECT_EQ(gl_last_mapping.sx, 0.5f);
  EXPECT_EQ(gl_last_mapping.ox, ox);
  EXPECT_EQ(gl_last_mapping.sy, 0.5f);
  EXPECT_EQ(gl_last_mapping.oy, oy);
  // With identity matrices the combined matrix is the identity too, so its scale term is 1 and its
  // offset term 0.
  EXPECT_EQ(gl_last_mapping.c00, 1.0f);
  EXPECT_EQ(gl_last_mapping.c13, 0.0f);
}

// ---- Draw trace -----------------------------------------------------------------------

TEST_F(DrawTest, TracedFrameLogsEachDraw) {
  static const float xs[6] = {0, 0, 0.5f, 0, 0, 0.5f};
  begin_2d(*this);
  gl("glVertexPointer", {2, gl::FLOAT, 0, a(xs)});
  gl_frame_traced = true;
  testing::internal::CaptureStderr();
  gl("glDrawArrays", {gl::TRIANGLES, 0, 3});
  std::string log = testing::internal::GetCapturedStderr();
  gl_frame_traced = false;
  // The first element is logged on the line with the draw's state, the others on lines of their
  // own. Positions are logged after mapping, so z = 0 appears as 0.500. The comparison is exact:
  // any change to the log format must be made here as well.
  EXPECT_EQ(log,
            "[gl1] draw 0: mode 4 n 3 tex -1(0x0 fmt 0) env 0x2100 envc 0.000 0.000 0.000 0.000 blend 0 0/0 "
            "depth 7/0 sc 0,0 640x384 v0 pos 0.000 0.000 0.500 1.000 uv 0.000 0.000 col 1.00 1.00 1.00 1.00\n"
            "[gl1]     in1 pos 0.500 0.000 0.500 1.000 uv 0.000 0.000 col 1.00 1.00 1.00 1.00\n"
            "[gl1]     in2 pos 0.000 0.500 0.500 1.000 uv 0.000 0.000 col 1.00 1.00 1.00 1.00\n");
  testing::internal::CaptureStderr();
  gl("glDrawArrays", {gl::TRIANGLES, 0, 3});
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "untraced frames log nothing";
}

TEST_F(DrawTest, TracedIncompleteTrianglesLogEveryElementAndKeepTheWholeOnes) {
  static const float xs[8] = {0, 0, 0.5f, 0, 0, 0.5f, 0.25f, 0.25f};
  begin_2d(*this);
  gl("glVertexPointer", {2, gl::FLOAT, 0, a(xs)});
  gl_frame_traced = true;
  testing::internal::CaptureStderr();
  gl("glDrawArrays", {gl::TRIANGLES, 0, 4});
  std::string log = testing::internal::GetCapturedStderr();
  // Tracing is switched off before the checks, because a failing ASSERT leaves the test at once
  // and would otherwise leave it on.
  gl_frame_traced = false;
  EXPECT_NE(log.find("draw 0: mode 4 n 4 "), std::string::npos) << log;
  EXPECT_NE(log.find("    in3 pos 0.250 0.250 0.500 1.000 "), std::string::npos) << "the 4th element is logged too";
  ASSERT_EQ(gl_frame.draws.size(), 1u);
  // Four elements make one whole triangle. The fourth is still transformed for the log, but must
  // then be taken out of the vertex list.
  EXPECT_EQ(gl_frame.draws[0].count, 3u);
  EXPECT_EQ(gl_frame.vertices.size(), 3u) << "the incomplete triangle's element is not kept";
  gl("glDrawArrays", {gl::TRIANGLES, 1, 3});
  ASSERT_EQ(gl_frame.draws.size(), 2u);
  // This draw starts at element 1, whose x is 0.5. Finding it at vertex 3 shows that the leftover
  // element of the previous draw takes up no place in the list.
  EXPECT_EQ(gl_frame.draws[1].first, 3u);
  EXPECT_EQ(gl_frame.vertices[3].pos[0], 0.5f) << "the next draw starts where the whole triangles end";
}

}  // namespace

/*
 * Checks colour arithmetic, packing and the HSB and YIQ conversions by calling the guest functions
 * directly. The tests put object addresses and ints in the x registers and float arguments in the
 * float registers, run the function, then look at the object or at x0. Functions that return a
 * packed word leave it in x0, so the address of this has to be set again before the next call.
 * Some tests also write to the image or read its globals, because the shift counts and the last
 * YIQ inputs live there. Float results are often compared bit by bit, so expected values must be
 * computed with the same roundings as the code.
 */
#include "game/math/colours.guest.h"
#include "game/math/math_test_support.h"

namespace mathtest {
namespace {

class ColourTest : public MathTest {};

TEST_F(ColourTest, ByteColourArithmetic) {
  struct Case {
    GuestFn fn;
    color4b a, b;
    // Loaded for every case, though only the float forms use it; in the same way b matters only to
    // the forms that take a second colour.
    float f;
    color4b want;
  } cases[] = {
      {color4b_Add, {200, 100, 0, 255}, {100, 100, 0, 1}, 0, {255, 200, 0, 255}},
      {color4b_Sub, {10, 20, 30, 40}, {20, 10, 40, 40}, 0, {0, 10, 0, 0}},
      {color4b_Mul, {255, 128, 1, 0}, {255, 255, 254, 255}, 0, {255, 128, 0, 0}},
      {color4b_Mul_float, {100, 200, 0, 1}, {}, 1.5f, {150, 255, 0, 1}},
      {color4b_Mul_float, {100, 200, 0, 1}, {}, -1.0f, {0, 0, 0, 0}},
      {color4b_Mul_float, {100, 200, 0, 1}, {}, kNaN, {0, 0, 0, 0}},
      {color4b_Div, {100, 201, 0, 3}, {}, 2.0f, {50, 100, 0, 1}},
      {color4b_Div, {100, 201, 0, 3}, {}, 0.0f, {255, 255, 0, 255}},  // 0 / 0 is NaN: 0
      {color4b_Div, {100, 201, 0, 3}, {}, -0.0f, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    color4b* a = obj(c.a);
    ctx()->x[0] = addr(a);
    ctx()->x[1] = addr(obj(c.b));
    set_floats({c.f});
    c.fn(ctx(), 0);
    EXPECT_EQ(a->r, c.want.r);
    EXPECT_EQ(a->g, c.want.g);
    EXPECT_EQ(a->b, c.want.b);
    EXPECT_EQ(a->a, c.want.a);
  }
  // The float forms take no second colour: x1 holds no pointer and is not read.
  for (GuestFn fn : {color4b_Mul_float, color4b_Div}) {
    color4b* a = obj(color4b{100, 200, 0, 1});
    ctx()->x[0] = addr(a);
    ctx()->x[1] = 8;  // no readable memory there
    set_floats({2.0f});
    fn(ctx(), 0);
    EXPECT_EQ(a->r, fn == color4b_Div ? 50 : 200);
    EXPECT_EQ(a->g, fn == color4b_Div ? 100 : 255);
  }
  // other may be this.
  color4b* self = obj(color4b{100, 200, 3, 0});
  // Adding the colour to itself: 200 + 200 = 400 clamps to 255, and 3 + 3 gives 6.
  ctx()->x[0] = ctx()->x[1] = addr(self);
  color4b_Add(ctx());
  EXPECT_EQ(self->r, 200);
  EXPECT_EQ(self->g, 255);
  EXPECT_EQ(self->b, 6);
}

TEST_F(ColourTest, Packing) {
  color4b* c = obj(color4b{17, 34, 51, 68});
  ctx()->x[0] = addr(c);
  color4b_ToRGBA(ctx());
  // Compares the whole 64-bit register, so the upper half must be zero too.
  EXPECT_EQ(ctx()->x[0], 0x11223344u);

  // The nines are no possible result, so a field that is not written would show.
  color4f* f = obj(color4f{9, 9, 9, 9});
  ctx()->x[0] = addr(f);
  // The upper half is filled with ones to prove that only the low 32 bits of the argument count.
  ctx()->x[1] = 0xffffffff11223344ull;
  color4f_FromRGBA(ctx());
  EXPECT_EQ(ctx()->x[0], addr(f));
  EXPECT_BITS(f->r, 17.0f / 255.0f);
  EXPECT_BITS(f->g, 34.0f / 255.0f);
  EXPECT_BITS(f->b, 51.0f / 255.0f);
  EXPECT_BITS(f->a, 68.0f / 255.0f);
  EXPECT_NE(bits(f->b), bits(51.0f * (1.0f / 255.0f)));  // a true division

  struct Case {
    color4f in;
    // The wanted words include the spill of unclamped channels: alpha 1.5 becomes 382 = 0x17E and
    // reaches the blue byte, and green -1 shifted left by 16 fills the red byte as well.
    uint32_t want;
  } cases[] = {
      {{1, 1, 1, 1}, 0xFFFFFFFF}, {{0.5f, 0, 0, 1}, 0x7F0000FF}, {{0, 0, 0, 1.5f}, 0x0000017E},
      {{0, 0, 0, 0}, 0},          {{kNaN, 0, 0, 0}, 0},          {{0, -1.0f / 255.0f, 0, 0}, 0xFFFF0000},
  };
  for (const Case& k : cases) {
    ctx()->x[0] = addr(obj(k.in));
    color4f_ToRGBA(ctx());
    EXPECT_EQ(ctx()->x[0], k.want) << std::hex << k.want;
  }
}

TEST_F(ColourTest, PackingShiftsComeFromTheImage) {
  image().write(img::kUnpackShifts, std::array<int32_t, 2>{-8, -16});  // g and b swapped
  color4f* f = obj(color4f{});
  ctx()->x[0] = addr(f);
  ctx()->x[1] = 0x11223344u;
  color4f_FromRGBA(ctx());
  // With a count of -8, green is taken from the byte 0x33 = 51, where blue normally sits.
  EXPECT_BITS(f->g, 51.0f / 255.0f);
  EXPECT_BITS(f->b, 34.0f / 255.0f);
  image().write(img::kPackShifts, std::array<int32_t, 2>{8, 16});
  ctx()->x[0] = addr(obj(color4f{0, 1, 0, 0}));
  color4f_ToRGBA(ctx());
  // Green 1 becomes 255 and is now shifted left by 8 only, into blue's usual place.
  EXPECT_EQ(ctx()->x[0], 0x0000FF00u);
}

TEST_F(ColourTest, FloatColourClamps) {
  const float nan = from_bits(0x7fc00005);
  color4f* a = obj(color4f{0.75f, 0.25f, nan, -0.5f});
  ctx()->x[0] = addr(a);
  ctx()->x[1] = addr(obj(color4f{0.5f, 0.25f, 0, 0}));
  color4f_Add(ctx());
  EXPECT_EQ(a->r, 1.0f);
  EXPECT_EQ(a->g, 0.5f);
  EXPECT_TRUE(std::isnan(a->b));  // MATH_MINF(1, NaN) is the NaN
  EXPECT_EQ(a->a, -0.5f);         // no lower bound

  color4f* s = obj(color4f{0.25f, 0.0f, 3.0f, kInf});
  ctx()->x[0] = addr(s);
  ctx()->x[1] = addr(obj(color4f{0.5f, 0.0f, 1.0f, kInf}));
  color4f_Sub(ctx());
  EXPECT_BITS(s->r, 0.0f);
  EXPECT_BITS(s->g, 0.0f);  // 0 - 0 = +0
  EXPECT_EQ(s->b, 2.0f);    // no upper bound
  // Infinity minus infinity is NaN, and MATH_MAXF(0, NaN) hands it on.
  EXPECT_TRUE(std::isnan(s->a));
  color4f* z = obj(color4f{-0.0f, 0, 0, 0});
  ctx()->x[0] = addr(z);
  ctx()->x[1] = addr(obj(color4f{0.0f, 0, 0, 0}));
  color4f_Sub(ctx());
  EXPECT_BITS(z->r, -0.0f);  // -0 - 0 = -0, kept by MATH_MAXF(0, d)
}

class HsbTest : public MathTest {
 protected:
  HSBColor set_rgb(int32_t r, int32_t g, int32_t b) {
    HSBColor* c = obj(HSBColor{});
    ctx()->x[0] = addr(c);
    // The cast to unsigned keeps a negative int from filling the upper half of the register with
    // sign bits.
    ctx()->x[1] = static_cast<uint32_t>(r);
    ctx()->x[2] = static_cast<uint32_t>(g);
    ctx()->x[3] = static_cast<uint32_t>(b);
    HSBColor_SetRGBColor(ctx());
    return *c;
  }
  HSBColor build(float h, float s, float b) {
    // The channels start at -1, which no case expects, so a channel left unwritten would fail.
    HSBColor* c = obj(HSBColor{h, s, b, -1, -1, -1});
    ctx()->x[0] = addr(c);
    HSBColor_BuildRGBColor(ctx());
    return *c;
  }
};

TEST_F(HsbTest, RgbToHsb) {
  struct Case {
    int32_t r, g, b;
    float hue, sat, bri;
  } cases[] = {
      {255, 0, 0, 0, 255, 255},
      {0, 255, 0, 120, 255, 255},
      {0, 0, 255, 240, 255, 255},
      {255, 0, 255, 300, 255, 255},
      {255, 255, 0, 60, 255, 255},
      {0, 255, 255, 180, 255, 255},
      {0, 0, 0, 0, 0, 0},
      {128, 128, 128, 0, 0, 128},
      {255, 255, 255, 0, 0, 255},
      {255, 128, 0, (128.0f / 255.0f) * 60.0f, 255, 255},
      {255, 0, 128, std::fmaf(127.0f / 255.0f, 60.0f, 300.0f), 255, 255},
      {100, 50, 200, std::fmaf(50.0f / 150.0f, 60.0f, 240.0f), (150.0f * 255.0f) / 200.0f, 200},
  };
  for (const Case& c : cases) {
    const HSBColor h = set_rgb(c.r, c.g, c.b);
    // Bitwise equality holds only if the expected hue uses a fused multiply-add wherever the code
    // does; rounding the product separately could change the last bit.
    EXPECT_BITS(h.hue, c.hue);
    EXPECT_BITS(h.saturation, c.sat);
    EXPECT_BITS(h.brightness, c.bri);
    EXPECT_EQ(h.r, c.r);
    EXPECT_EQ(h.g, c.g);
    EXPECT_EQ(h.b, c.b);
  }
}

TEST_F(HsbTest, HsbToRgb) {
  struct Case {
    float h, s, b;
    int32_t r, g, bl;
  } cases[] = {
      {200, 128, 200, 100, 167, 200}, {0, 128, 300, 255, 150, 150},  // r clamped
      {0, 0, 300, 300, 300, 300},     {0, -0.0f, 300, 300, 300, 300}, {0, 0, -5, 0, 0, 0},
      {0, 255, 255, 255, 0, 0},       {360, 255, 255, 255, 0, 0},     {359.9f, 255, 255, 255, 0, 5},
      {-30, 255, 255, 255, 0, 0},     {720, 255, 255, 255, 0, 0},     {60, 255, 255, 255, 255, 0},
      {kNaN, 255, 255, 255, 0, 0},    {180, 255, 128, 0, 128, 128},
  };
  // Hue 359.9 is cut to 359: the ramp for 59 is 59 * 255 / 60 = 250, so blue is 255 - 250 = 5. For
  // hue 180 at brightness 128 the ramp is 0, so green and blue both equal 128.
  for (const Case& c : cases) {
    const HSBColor h = build(c.h, c.s, c.b);
    EXPECT_EQ(h.r, c.r) << c.h << " " << c.s << " " << c.b;
    EXPECT_EQ(h.g, c.g) << c.h;
    EXPECT_EQ(h.b, c.bl) << c.h;
  }
}

TEST_F(HsbTest, RoundTripsAtTheBoundaries) {
  const int32_t colours[][3] = {{255, 0, 0},   {0, 255, 0}, {0, 0, 255},     {255, 255, 0},  {0, 255, 255},
                                {255, 0, 255}, {0, 0, 0},   {255, 255, 255}, {128, 128, 128}};
  // These colours have whole hues and saturations, so truncation loses nothing. Others need not
  // come back exactly: (255, 128, 0) has a hue just above 30, which is cut to 30 and gives green
  // 127.
  for (const auto& rgb : colours) {
    const HSBColor h = set_rgb(rgb[0], rgb[1], rgb[2]);
    const HSBColor back = build(h.hue, h.saturation, h.brightness);
    EXPECT_EQ(back.r, rgb[0]);
    EXPECT_EQ(back.g, rgb[1]);
    EXPECT_EQ(back.b, rgb[2]);
  }
}

class YiqTest : public MathTest {
 protected:
  uint32_t to_rgba(YIQColor c) {
    ctx()->x[0] = addr(obj(c));
    YIQColor_ToRGBA(ctx());
    // The packed colour must come back zero-extended; the cast below would hide stray upper bits.
    EXPECT_EQ(ctx()->x[0] >> 32, 0u);
    return static_cast<uint32_t>(ctx()->x[0]);
  }
  // Index 0 is the last red, 1 green and 2 blue. The ints lie side by side and are read here
  // directly, while the code reaches them through its pointer slots.
  int32_t global(int i) { return image().read<int32_t>(img::kYiqGlobals + 4 * i); }
};

TEST_F(YiqTest, ToRgba) {
  struct Case {
    YIQColor c;
    uint32_t want;
  } cases[] = {
      {{65280, 0, 0}, 0xFFFFFFFF},
      {{0, 0, 0}, 0x000000FF},
      {{-65280, 0, 0}, 0x000000FF},
      {{32768, 0, 0}, 0x808080FF},
      {{0, 256, 0}, 0x000000FF},   // R = 62720 >> 16 = 0; G and B negative, clamped to 0
      {{0, -256, 0}, 0x000001FF},  // R negative; G = 17920 >> 16 = 0; B = 72704 >> 16 = 1
      // (32768 << 8) + 64 * 245 = 8404288 -> 128; - 64 * 70 -> 127; - 64 * 284 -> 127
      {{32768, 64, 0}, 0x807F7FFF},
      // y << 8 wraps: 2^24 << 8 is 0, 2^23 << 8 is INT_MIN (negative, clamped to 0)
      {{0x01000000, 0, 0}, 0x000000FF},
      {{0x00800000, 0, 0}, 0x000000FF},
  };
  for (const Case& c : cases) EXPECT_EQ(to_rgba(c.c), c.want) << c.c.y << " " << c.c.i << " " << c.c.q;
}

TEST_F(YiqTest, FromRgbAndRoundTrips) {
  YIQColor* c = obj(YIQColor{});
  ctx()->x[0] = addr(c);
  ctx()->x[1] = 255, ctx()->x[2] = 255, ctx()->x[3] = 255;
  YIQColor_SetRGBColor(ctx());
  EXPECT_EQ(ctx()->x[0], addr(c));
  // 255 * (77 + 150 + 29) = 255 * 256. The weights of i and of q each add up to 0, so white has
  // neither.
  EXPECT_EQ(c->y, 65280);
  EXPECT_EQ(c->i, 0);
  EXPECT_EQ(c->q, 0);
  EXPECT_EQ(to_rgba(*c), 0xFFFFFFFFu);

  ctx()->x[0] = addr(c);
  ctx()->x[1] = 0xff000000u;  // red, alpha ignored
  YIQColor_FromRGBA(ctx());
  // With green and blue at 0 only the red weights remain, so these lines pin down each one alone.
  EXPECT_EQ(c->y, 255 * 77);
  EXPECT_EQ(c->i, 255 * 153);
  EXPECT_EQ(c->q, 54 * 255);
  EXPECT_EQ(global(0), 255);
  EXPECT_EQ(global(1), 0);
  EXPECT_EQ(global(2), 0);

  ctx()->x[0] = addr(c);
  // Three different channel values, so a mix-up of channels or weights would show: y = 7424, i =
  // -3776 and q = 416.
  ctx()->x[1] = 0x102030ffu;
  YIQColor_FromRGBA(ctx());
  EXPECT_EQ(global(0), 0x10);
  EXPECT_EQ(global(1), 0x20);
  EXPECT_EQ(global(2), 0x30);
  EXPECT_EQ(c->y, 0x10 * 77 + 0x20 * 150 + 0x30 * 29);
  EXPECT_EQ(c->i, 0x10 * 153 - 0x20 * 70 - 0x30 * 83);
  EXPECT_EQ(c->q, 54 * 0x10 - 134 * 0x20 + 80 * 0x30);

  ctx()->x[0] = addr(c);
  ctx()->x[1] = 0, ctx()->x[2] = 0, ctx()->x[3] = 0;
  YIQColor_SetRGBColor(ctx());
  // Black has y, i and q all 0, yet the packed word is not 0 because alpha is set to 255.
  EXPECT_EQ(to_rgba(*c), 0x000000FFu);
}

}  // namespace
}  // namespace mathtest

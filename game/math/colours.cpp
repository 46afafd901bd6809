// color4b, color4f, HSBColor and YIQColor.
//
// Clamping goes through the engine's MATH_MIN/MAX/MINF/MAXF as guest calls,
// in the order the game makes them: their argument order decides ties and
// NaN.
#include "game/math/colours.guest.h"
#include "game/math/guest_math.h"
#include "game/math/math_calls.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"

using namespace gmath;

namespace {

// Shift counts the colour packings keep in the image: two 32-bit lanes of a
// vector shift (a negative count shifts right).
constexpr uint64_t kUnpackShifts = 0x6f798;  // right by 16 and by 8
constexpr uint64_t kPackShifts = 0x6f6b8;    // left by 16 and by 8

// YIQ: (luma, in-phase) coefficient pairs for red, green and blue.
constexpr uint64_t kYiqRed = 0x6f370;
constexpr uint64_t kYiqGreen = 0x6f5f8;
constexpr uint64_t kYiqBlue = 0x6f4f0;
// Global-offset-table slots of the three ints the YIQ conversions set.
constexpr uint64_t kYiqLastRedSlot = 0x45c958;
constexpr uint64_t kYiqLastGreenSlot = 0x45c960;
constexpr uint64_t kYiqLastBlueSlot = 0x45c968;

// USHL of one 32-bit lane by the signed low byte of `count`.
uint32_t vector_shift(uint32_t v, uint32_t count) {
  // Only the low byte of the count matters, taken as signed: a count word of -8 (0xFFFFFFF8) gives
  // n = -8, a right shift by 8.
  const int8_t n = static_cast<int8_t>(count & 0xff);
  // Leaves early because C++ gives no meaning to shifting a 32-bit value by 32 or more, while the
  // vector instruction then yields 0.
  if (n >= 32 || n <= -32) return 0;
  return n >= 0 ? v << n : v >> -n;
}
// The word is read from the image on every call and not cached, so a changed table takes effect at
// once. Lane 0 of a shift pair serves green, lane 1 blue.
uint32_t image_word(uint64_t offset, int lane) { return guest_read<uint32_t>(guest_image_addr(offset + 4 * lane)); }

// MATH_MIN(255, MATH_MAX(0, v)).
int32_t clampb(GuestFrame& frame, GuestContext* ctx, int32_t v) {
  // The lower bound is applied first: -20 becomes 0 and stays 0, 300 passes the first call and
  // becomes 255 in the second.
  return call_min(frame, ctx, 255, call_max(frame, ctx, 0, v));
}
// MATH_MAX(0, MATH_MIN(255, v)).
int32_t clampr(GuestFrame& frame, GuestContext* ctx, int32_t v) {
  // For ints this gives the same result as clampb; what differs is the order in which the two
  // guest calls are made.
  return call_max(frame, ctx, 0, call_min(frame, ctx, 255, v));
}

// Each byte channel of this from the same channel of this and of the
// color4b at x1.
template <typename F>
void color4b_each(GuestContext* ctx, uint64_t entry, F channel) {
  GuestFrame frame(ctx, entry, 48);
  // Both pointers are taken before the first guest call, since the AArch64 calling convention lets
  // a call overwrite x0 and x1.
  const uint64_t self = guest_pointer(ctx, 0);
  const uint64_t other = guest_pointer(ctx, 1);
  for (int i = 0; i < 4; ++i) {
    // Both bytes of a channel are read before that channel is written, so the other colour may be
    // this one.
    const int32_t c = guest_read<uint8_t>(self + i);
    const int32_t o = guest_read<uint8_t>(other + i);
    const int32_t v = clampb(frame, ctx, channel(c, o));
    guest_write<uint8_t>(self + i, static_cast<uint8_t>(v));
  }
}
// Each byte channel of this from that channel alone (the float forms: x1 is
// no argument there and is not read).
template <typename F>
void color4b_each_scaled(GuestContext* ctx, uint64_t entry, F channel) {
  GuestFrame frame(ctx, entry, 48);
  const uint64_t self = guest_pointer(ctx, 0);
  for (int i = 0; i < 4; ++i) {
    const int32_t c = guest_read<uint8_t>(self + i);
    // The lambda has already converted to int, so the clamp sees a whole number: 200 * 1.5 = 300
    // ends as 255.
    const int32_t v = clampb(frame, ctx, channel(c));
    guest_write<uint8_t>(self + i, static_cast<uint8_t>(v));
  }
}

// Nothing is masked, so a channel outside 0..255 spills into the fields above its own: g = 256
// shifted left by 16 sets the lowest bit of red. Callers that need clean fields must clamp first.
uint32_t pack(int32_t r, int32_t g, int32_t b, int32_t a, uint32_t shift_g, uint32_t shift_b) {
  return (static_cast<uint32_t>(r) << 24) | vector_shift(static_cast<uint32_t>(g), shift_g) |
         vector_shift(static_cast<uint32_t>(b), shift_b) | static_cast<uint32_t>(a);
}

// r, g, b of a packed colour: unsigned shifts, alpha ignored.
struct Rgb {
  int32_t r, g, b;
};
// The shifts are constants here, unlike those of color4f::FromRGBA, which come from the image.
// 0x102030ff gives 16, 32 and 48.
Rgb unpack_rgb(uint32_t v) {
  return {static_cast<int32_t>(v >> 24), static_cast<int32_t>((v >> 16) & 255), static_cast<int32_t>((v >> 8) & 255)};
}

// The YIQ fields of r, g, b; the three globals get r, g, b.
void yiq_from_rgb(uint64_t self, Rgb c) {
  using arm::add;
  using arm::mul;
  // Coefficients are read as signed, because the green and blue in-phase ones are negative.
  auto lane = [](uint64_t off, int k) { return static_cast<int32_t>(image_word(off, k)); };
  // Luma is kept in 256ths: the image's weights 77, 150 and 29 add up to 256, so white gives 255 *
  // 256 = 65280.
  const int32_t y = add(add(mul(c.r, lane(kYiqRed, 0)), mul(c.g, lane(kYiqGreen, 0))), mul(c.b, lane(kYiqBlue, 0)));
  const int32_t i = add(add(mul(c.r, lane(kYiqRed, 1)), mul(c.g, lane(kYiqGreen, 1))), mul(c.b, lane(kYiqBlue, 1)));
  // 54 - 134 + 80 = 0, so any grey has q = 0.
  const int32_t q = add(arm::sub(mul(54, c.r), mul(134, c.g)), mul(80, c.b));
  // A slot holds the address of its int, not the int: the pointer is loaded first and the channel
  // stored through it.
  guest_write<int32_t>(guest_read<uint64_t>(guest_image_addr(kYiqLastRedSlot)), c.r);
  guest_write<int32_t>(guest_read<uint64_t>(guest_image_addr(kYiqLastGreenSlot)), c.g);
  guest_write<int32_t>(guest_read<uint64_t>(guest_image_addr(kYiqLastBlueSlot)), c.b);
  guest_write<YIQColor>(self, YIQColor{y, i, q});
}

}  // namespace

// ---- color4b ----

GUEST_FUNCTION(color4b_operator_assign, 0x367180, "color4b::operator=(color4b const&)") {
  copy_block<4>(guest_pointer(ctx, 0), guest_pointer(ctx, 1));
}

GUEST_FUNCTION(color4b_Add, 0x36718c, "color4b::Add(color4b const&)") {
  color4b_each(ctx, kOffset, [](int32_t c, int32_t o) { return c + o; });
}

GUEST_FUNCTION(color4b_Sub, 0x36723c, "color4b::Sub(color4b const&)") {
  // The difference is formed in 32-bit ints, so 10 - 20 is -10 and clamps to 0 instead of wrapping
  // as a byte.
  color4b_each(ctx, kOffset, [](int32_t c, int32_t o) { return c - o; });
}

GUEST_FUNCTION(color4b_Mul, 0x3672ec, "color4b::Mul(color4b const&)") {
  // 255 acts as one: 128 * 255 / 255 stays 128. The division truncates, so 1 * 254 / 255 is 0. The
  // quotient of two bytes cannot leave 0..255, so the clamp never changes it.
  color4b_each(ctx, kOffset, [](int32_t c, int32_t o) { return (c * o) / 255; });
}

GUEST_FUNCTION(color4b_Mul_float, 0x3673c8, "color4b::Mul(float)") {
  const float f = guest_float(ctx, 0);
  color4b_each_scaled(ctx, kOffset, [f](int32_t c) { return arm::f2i(static_cast<float>(c) * f); });
}

GUEST_FUNCTION(color4b_Div, 0x367490, "color4b::Div(float)") {
  const float f = guest_float(ctx, 0);
  // A zero divisor needs no test: a nonzero channel gives an infinity, which f2i saturates and the
  // clamp brings to 255 or 0 by its sign, and 0 / 0 is NaN, which becomes 0.
  color4b_each_scaled(ctx, kOffset, [f](int32_t c) { return arm::f2i(static_cast<float>(c) / f); });
}

GUEST_FUNCTION(color4b_ToRGBA, 0x367558, "color4b::ToRGBA()") {
  const color4b c = guest_read<color4b>(guest_pointer(ctx, 0));
  guest_return_word(
      ctx, static_cast<uint32_t>(c.r) << 24 | static_cast<uint32_t>(c.g) << 16 | static_cast<uint32_t>(c.b) << 8 | c.a);
}

// ---- color4f ----

GUEST_FUNCTION(color4f_Add, 0x367564, "color4f::Add(color4f const&)") {
  GuestFrame frame(ctx, kOffset, 48);
  const uint64_t self = guest_pointer(ctx, 0), other = guest_pointer(ctx, 1);
  for (int i = 0; i < 4; ++i) {
    const float sum = guest_read<float>(self + 4 * i) + guest_read<float>(other + 4 * i);
    // Only the upper bound is enforced: 0.75 + 0.5 is cut to 1, but a negative sum is stored as it
    // is.
    guest_write<float>(self + 4 * i, call_minf(frame, ctx, 1.0f, sum));
  }
}

GUEST_FUNCTION(color4f_Sub, 0x3675e4, "color4f::Sub(color4f const&)") {
  GuestFrame frame(ctx, kOffset, 48);
  const uint64_t self = guest_pointer(ctx, 0), other = guest_pointer(ctx, 1);
  for (int i = 0; i < 4; ++i) {
    const float d = guest_read<float>(self + 4 * i) - guest_read<float>(other + 4 * i);
    // Only the lower bound is enforced: 0.25 - 0.5 becomes 0, while 3 - 1 is stored as 2.
    guest_write<float>(self + 4 * i, call_maxf(frame, ctx, 0.0f, d));
  }
}

GUEST_FUNCTION(color4f_FromRGBA, 0x367664, "color4f::FromRGBA(int)") {
  // Taken as unsigned so that the shift by 24 brings in zeros when red is 128 or more.
  const uint32_t v = guest_uint(ctx, 1);
  const uint64_t self = guest_pointer(ctx, 0);
  const float r = static_cast<float>(v >> 24) / 255.0f;
  // The mask drops the red bits left above green: 0x11223344 shifted right by 16 is 0x1122, and &
  // 255 leaves 0x22.
  const float g = static_cast<float>(vector_shift(v, image_word(kUnpackShifts, 0)) & 255) / 255.0f;
  const float b = static_cast<float>(vector_shift(v, image_word(kUnpackShifts, 1)) & 255) / 255.0f;
  const float a = static_cast<float>(v & 255) / 255.0f;
  guest_write<float>(self, r);
  st_pair(self + 4, g, b);
  guest_write<float>(self + 12, a);
}

GUEST_FUNCTION(color4f_ToRGBA, 0x3676b8, "color4f::ToRGBA()") {
  const color4f c = guest_read<color4f>(guest_pointer(ctx, 0));
  // Scaling truncates and does not clamp: 0.5 * 255 = 127.5 packs as 127.
  const int32_t r = arm::f2i(c.r * 255.0f), g = arm::f2i(c.g * 255.0f);
  const int32_t b = arm::f2i(c.b * 255.0f), a = arm::f2i(c.a * 255.0f);
  guest_return_word(ctx, pack(r, g, b, a, image_word(kPackShifts, 0), image_word(kPackShifts, 1)));
}

// ---- HSBColor ----

GUEST_FUNCTION(HSBColor_SetRGBColor, 0x36770c, "HSBColor::SetRGBColor(int, int, int)") {
  using arm::sub;
  GuestFrame frame(ctx, kOffset, 64);
  const uint64_t self = guest_pointer(ctx, 0);
  const int32_t r = guest_int(ctx, 1), g = guest_int(ctx, 2), b = guest_int(ctx, 3);
  // The inputs are stored unclamped, and the hue is computed from these same ints.
  guest_write<int32_t>(self + 12, r);
  guest_write<int32_t>(self + 16, g);
  guest_write<int32_t>(self + 20, b);
  const int32_t mx = call_max(frame, ctx, call_max(frame, ctx, r, g), b);
  const int32_t mn = call_min(frame, ctx, call_min(frame, ctx, r, g), b);
  auto f = [](int32_t i) { return static_cast<float>(i); };
  const float d = f(sub(mx, mn));
  float hue;
  // Greys are settled first, since d is 0 for them and the divisions below would be 0 / 0.
  if (mx == mn) {
    hue = 0.0f;
  } else if (mx != g && mx != b) {
    // Red alone is the maximum. With green lowest the hue runs up from 300: (255, 0, 128) gives
    // 300 + 60 * 127 / 255. With blue lowest it runs from 0: (255, 128, 0) gives 60 * 128 / 255.
    // When green and blue tie, the second form applies and gives 0, not 360.
    hue = mn != b ? fused(f(sub(mx, b)) / d, 60.0f, 300.0f) : (f(sub(g, b)) / f(sub(mx, b))) * 60.0f;
  } else if (mx != g) {
    // Blue is the maximum, perhaps tied with red. (100, 50, 200) has green lowest: 240 + 60 * 50 /
    // 150 = 260. Pure blue takes the form below, since red is lowest too: 180 + 60 = 240.
    hue = mn != r ? fused(f(sub(r, mn)) / f(sub(b, mn)), 60.0f, 240.0f)
                  : fused(f(sub(b, g)) / f(sub(b, r)), 60.0f, 180.0f);
  } else {
    // Green is the maximum, and its ties with red or blue land here as well: cyan gives 120 + 60 =
    // 180, yellow 60 + 0 = 60.
    hue = mn != b ? fused(f(sub(b, mn)) / f(sub(g, mn)), 60.0f, 120.0f)
                  : fused(f(sub(g, r)) / f(sub(g, b)), 60.0f, 60.0f);
  }
  float saturation = 0.0f, brightness = 0.0f;
  // A maximum of 0 would divide by zero, so black keeps saturation and brightness at 0.
  if (mx != 0) {
    saturation = (d * 255.0f) / f(mx);
    brightness = f(mx);
  }
  guest_write<float>(self, hue);
  guest_write<float>(self + 4, saturation);
  guest_write<float>(self + 8, brightness);
}

GUEST_FUNCTION(HSBColor_BuildRGBColor, 0x367884, "HSBColor::BuildRGBColor()") {
  using arm::div;
  using arm::mul;
  using arm::sub;
  GuestFrame frame(ctx, kOffset, 64);
  const uint64_t self = guest_pointer(ctx, 0);
  const HSBColor c = guest_read<HSBColor>(self);
  // Also true for -0. The hue is ignored, and the grey has no upper bound: brightness 300 gives
  // 300 in all three channels.
  if (c.saturation == 0.0f) {
    const int32_t v = call_max(frame, ctx, 0, arm::f2i(c.brightness));
    guest_write<int32_t>(self + 12, v);
    guest_write<int32_t>(self + 16, v);
    guest_write<int32_t>(self + 20, v);
    return;
  }
  // Fractions are dropped before the sector is chosen, so hue 359.9 counts as 359; a NaN hue
  // counts as 0.
  const int32_t V = arm::f2i(c.brightness), S = arm::f2i(c.saturation), H = arm::f2i(c.hue);
  // C is the spread between the highest and lowest channel, and m the lowest: S = 128, V = 200
  // give C = 100 and m = 100.
  const int32_t C = div(mul(S, V), 255);
  const int32_t m = sub(V, C);
  // The part of C a hue h into its 60-degree sector gives.
  auto ramp = [C](int32_t h) { return div(mul(h, C), 60); };
  int32_t r, g, b;
  // The hue is not wrapped to 0..359: a negative one falls into this first sector and one of 360
  // or more into the last.
  if (H < 60) {
    r = V, g = arm::add(m, ramp(H)), b = m;
  } else if (H < 120) {
    r = sub(V, ramp(sub(H, 60))), g = V, b = m;
  } else if (H < 180) {
    r = m, g = V, b = arm::add(m, ramp(sub(H, 120)));
  } else if (H < 240) {
    // With C = m = 100, V = 200 and H = 200, ramp(20) is 33, so the colour is (100, 167, 200).
    r = m, g = sub(V, ramp(sub(H, 180))), b = V;
  } else if (H < 300) {
    r = arm::add(m, ramp(sub(H, 240))), g = m, b = V;
  } else {
    r = V, g = m, b = sub(V, ramp(sub(H, 300)));
  }
  // Needed because V may exceed 255 and an out-of-range hue can push a ramp below 0 or past V.
  guest_write<int32_t>(self + 12, clampb(frame, ctx, r));
  guest_write<int32_t>(self + 16, clampb(frame, ctx, g));
  guest_write<int32_t>(self + 20, clampb(frame, ctx, b));
}

// ---- YIQColor ----

GUEST_FUNCTION(YIQColor_SetRGBColor, 0x367a94, "YIQColor::SetRGBColor(int, int, int)") {
  yiq_from_rgb(guest_pointer(ctx, 0), Rgb{guest_int(ctx, 1), guest_int(ctx, 2), guest_int(ctx, 3)});
}

GUEST_FUNCTION(YIQColor_FromRGBA, 0x367b0c, "YIQColor::FromRGBA(int)") {
  yiq_from_rgb(guest_pointer(ctx, 0), unpack_rgb(guest_uint(ctx, 1)));
}

GUEST_FUNCTION(YIQColor_ToRGBA, 0x367b90, "YIQColor::ToRGBA()") {
  using arm::add;
  using arm::mul;
  using arm::sub;
  GuestFrame frame(ctx, kOffset, 48);
  const YIQColor c = guest_read<YIQColor>(guest_pointer(ctx, 0));
  // Luma is in 256ths and the products below in 65536ths, so y moves up 8 bits to match.
  const int32_t y8 = arm::shl(c.y, 8);
  // The shift keeps the sign, so a negative sum stays negative and clampr turns it into 0.
  const int32_t R = clampr(frame, ctx, arm::shr(add(add(y8, mul(c.i, 245)), mul(c.q, 159)), 16));
  const int32_t G = clampr(frame, ctx, arm::shr(sub(sub(y8, mul(c.i, 70)), mul(c.q, 166)), 16));
  const int32_t B = clampr(frame, ctx, arm::shr(add(sub(y8, mul(c.i, 284)), mul(c.q, 436)), 16));
  // Alpha is a fixed 255, because the YIQ fields carry none.
  guest_return_word(
      ctx, static_cast<uint32_t>(R) << 24 | static_cast<uint32_t>(G) << 16 | static_cast<uint32_t>(B) << 8 | 0xFF);
}

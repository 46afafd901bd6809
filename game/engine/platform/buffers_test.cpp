/*
 * Checks the byte-buffer, read-cursor, string, colour and quad functions by calling them with
 * guest registers and host memory. Most tests are tables of cases that pair input bytes or values
 * with the exact result expected. The cursor is process-wide state, so cursor tests call
 * SetReadBuff first and then follow the position after each read. String tests also watch the
 * allocator's block count to see which copies stay allocated. The colour blends are compared with
 * an AArch64 reference where one is available, and the quad is checked both as a GL call sequence
 * and as recorded vertices.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "game/engine/platform/buffers.guest.h"
#include "game/engine/platform/memory_lists.guest.h"
#include "render/gl_context.h"
#include "render/gl_enums.h"
#include "support/aarch64_reference.h"
#include "support/engine_fixture.h"

#ifndef TRX_COLOUR_REF
// The build may define this; otherwise the reference comparison below receives a null pointer.
#define TRX_COLOUR_REF nullptr
#endif

namespace {

// Prepares the memory lists before each test, because the string functions return newly allocated
// copies. The set-up makes an allocation of its own, so tests compare block counts with a baseline
// taken beforehand instead of with fixed numbers.
class BuffersTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    call(startMemoryCtrlUse);
    call(initMemoryList);
    call(MALLOC_, {1});
  }
  // Reads the state directly instead of calling GetReadBuffPosition, so the result registers of
  // the function under test are left as they were.
  int32_t position() const { return platform_state().cursor_position; }
  // Reads up to the terminator, so comparing the text also shows that the copy is terminated in
  // the right place.
  std::string text_at(uint64_t p) const { return guest_ptr<const char>(p); }
};

TEST_F(BuffersTest, NumbersAtAnOffset) {
  struct Case {
    const char* what;
    GuestFn fn;
    std::vector<uint8_t> bytes;
    int32_t off;
    uint32_t want;
  };
  // In the word readers only the high byte carries the sign: FF FE is -1 * 256 + 254 = -2, while
  // 01 FF is 1 * 256 + 255 = 0x1ff. The little-endian cases hold the same numbers with the bytes
  // swapped.
  const Case cases[] = {
      {"byte", GetBuffToByte, {0x00, 0xfe}, 1, 0xfe},
      {"word FF FE", GetBuffToWord, {0xff, 0xfe}, 0, static_cast<uint32_t>(-2)},
      {"word 01 FF", GetBuffToWord, {0x01, 0xff}, 0, 0x1ff},
      {"word 80 00", GetBuffToWord, {0x80, 0x00}, 0, static_cast<uint32_t>(-32768)},
      {"word little FE FF", GetBuffToWordLittle, {0xfe, 0xff}, 0, static_cast<uint32_t>(-2)},
      {"word little FF 01", GetBuffToWordLittle, {0xff, 0x01}, 0, 0x1ff},
      {"long", GetBuffToLong, {0, 0x12, 0x34, 0x56, 0x78}, 1, 0x12345678},
      {"long little", GetBuffToLongLittle, {0x12, 0x34, 0x56, 0x78}, 0, 0x78563412},
      {"long FF..", GetBuffToLong, {0xff, 0xff, 0xff, 0xfe}, 0, 0xfffffffe},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> b = c.bytes;
    // The registers are filled by hand so that the upper half of x1 can hold ones; a function that
    // used all 64 bits as the offset would read far outside the buffer.
    ctx_->x[1] = 0xffffffff00000000ull | static_cast<uint32_t>(c.off);  // only w1 is the offset
    ctx_->x[0] = guest_addr(b.data());
    c.fn(ctx_, 0);
    EXPECT_EQ(ctx_->x[0], c.want);  // w0, the upper half zero
  }
  // A negative offset reaches back.
  const uint8_t back[3] = {0x12, 0x34, 0x99};
  // The base is the third byte, so offset -2 lands on 0x12. The 0x99 at the base itself must not
  // show up in the result.
  EXPECT_EQ(call(GetBuffToWord, {guest_addr(back + 2), static_cast<uint32_t>(-2)}), 0x1234u);
  // The float: a big-endian bit pattern.
  const uint8_t f[4] = {0x40, 0x49, 0x0f, 0xdb};
  call(GetBuffToFloat, {guest_addr(f), 0});
  // Compares bit patterns, not float values, so a change in any bit is noticed.
  EXPECT_EQ(std::bit_cast<uint32_t>(s0()), 0x40490fdbu);
}

// The buffers are filled with 0xee and written from an inner offset, so a byte written before the
// target, or past it where room remains, shows as a changed filler. Values wider than the field
// lose their upper bits: 0xabcd1234 is stored as 12 34.
TEST_F(BuffersTest, WritesAtAnOffset) {
  struct Case {
    const char* what;
    GuestFn fn;
    uint32_t value;
    std::vector<uint8_t> want;
  };
  const Case cases[] = {
      {"word", SetWordToBuff, 0x1234, {0xee, 0x12, 0x34, 0xee, 0xee}},
      {"word of a wider value", SetWordToBuff, 0xabcd1234, {0xee, 0x12, 0x34, 0xee, 0xee}},
      {"int24", SetInt24ToBuff, 0x123456, {0xee, 0x12, 0x34, 0x56, 0xee}},
      {"long", SetLongToBuff, 0x89abcdef, {0xee, 0x89, 0xab, 0xcd, 0xef}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> b(5, 0xee);
    call(c.fn, {c.value, guest_addr(b.data()), 1});
    EXPECT_EQ(b, c.want);
  }
  std::vector<uint8_t> b(8, 0xee);
  // The length byte goes to index 2 and the text to 3 to 5; index 6 keeps its filler.
  call(SetStringToBuff, {text("ABC"), guest_addr(b.data()), 2});
  EXPECT_EQ(b, (std::vector<uint8_t>{0xee, 0xee, 3, 'A', 'B', 'C', 0xee, 0xee}));  // no terminator
}

TEST_F(BuffersTest, TheReadCursor) {
  // Each case sets the cursor on its bytes at position 1 and reads once.
  struct Case {
    const char* what;
    GuestFn fn;
    std::vector<uint8_t> bytes;
    uint32_t want;
    // How far the cursor must advance: the size of the value read.
    int32_t moved;
  };
  // The cursor's short readers do not extend the sign, unlike GetBuffToWord: FF FE in big-endian
  // order is 65534 here and -2 there.
  const Case cases[] = {
      {"byte", ReadBuffByte, {0x9c}, 0x9c, 1},
      {"char", ReadBuffChar, {0xff}, 0xff, 1},
      {"short little", ReadBuffShort, {0xfe, 0xff}, 0xfffe, 2},
      {"short big FF FE", ReadBuffShortBig, {0xff, 0xfe}, 65534, 2},
      {"int little", ReadBuffInt, {0x78, 0x56, 0x34, 0x12}, 0x12345678, 4},
      {"int big", ReadBuffIntBig, {0x12, 0x34, 0x56, 0x78}, 0x12345678, 4},
      {"float little", ReadBuffFloat, {0x00, 0x00, 0x80, 0x3f}, 0x3f800000, 4},
      {"float big", ReadBuffFloatBig, {0x3f, 0x80, 0x00, 0x00}, 0x3f800000, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The leading 0xaa is at position 0, so a reader that ignored the start position would return
    // a wrong value.
    std::vector<uint8_t> b = {0xaa};
    b.insert(b.end(), c.bytes.begin(), c.bytes.end());
    EXPECT_EQ(call(SetReadBuff, {guest_addr(b.data()), 1}), 1u);
    c.fn(ctx_, 0);
    // Float readers answer in s0 and the others in w0, so the register to compare depends on the
    // function.
    const bool is_float = c.fn == ReadBuffFloat || c.fn == ReadBuffFloatBig;
    EXPECT_EQ(is_float ? std::bit_cast<uint32_t>(s0()) : static_cast<uint32_t>(ctx_->x[0]), c.want);
    EXPECT_EQ(position(), 1 + c.moved);
    // Without a buffer: 0, and the position stays.
    EXPECT_EQ(call(ClearReadBuff), 0xffffffffu);
    // Both result registers get nonzero values first, so the 0 expected below must have been
    // written by the reader and cannot be left over.
    ctx_->x[0] = 77;
    guest_set_float(ctx_, 0, 5.0f);
    c.fn(ctx_, 0);
    EXPECT_EQ(is_float ? std::bit_cast<uint32_t>(s0()) : static_cast<uint32_t>(ctx_->x[0]), 0u);
    EXPECT_EQ(position(), -1);
  }
  // Position, pointer and skips.
  std::vector<uint8_t> b(16, 0);
  // From 3, a skip of 5 gives 8 and a skip of -6 gives 2; skips are signed and may go back.
  call(SetReadBuff, {guest_addr(b.data()), 3});
  call(SkipReadBuff, {5});
  EXPECT_EQ(call(GetReadBuffPosition), 8u);
  EXPECT_EQ(call(GetReadBuffPointer), guest_addr(b.data() + 8));
  call(SkipReadBuff, {static_cast<uint32_t>(-6)});
  EXPECT_EQ(position(), 2);
  call(ClearReadBuff);
  call(SkipReadBuff, {5});  // no buffer: no move
  EXPECT_EQ(position(), -1);
}

TEST_F(BuffersTest, StringsAtTheCursorAndAtAnOffset) {
  const int32_t blocks = memory_lists().block_count;
  // Layout: a length-byte string at 0, a string with a 16-bit length at 4, the negative length FF
  // FE at 8, a stray Z at 10 and an empty length-byte string at 11.
  std::vector<uint8_t> b = {0x03, 'A', 'B', 'C', 0x00, 0x02, 'A', 'B', 0xff, 0xfe, 'Z', 0x00, 'x'};
  call(SetReadBuff, {guest_addr(b.data()), 0});
  EXPECT_EQ(text_at(call(ReadBuffString)), "ABC");
  EXPECT_EQ(position(), 4);
  call(SetReadBuff, {guest_addr(b.data()), 0});
  EXPECT_EQ(call(SkipBuffString), 4u);
  EXPECT_EQ(memory_lists().block_count, blocks + 1);  // the skip allocates nothing
  EXPECT_EQ(text_at(call(ReadBuffString2)), "AB");
  // The cursor was at 4: two length bytes and two characters bring it to 8.
  EXPECT_EQ(position(), 8);
  // A negative length: an empty string, past the length field only.
  EXPECT_EQ(text_at(call(ReadBuffString2)), "");
  // FF FE is -2 as a signed 16-bit number and is treated as length 0, so the cursor moves from 8
  // to 10 and the Z is not consumed.
  EXPECT_EQ(position(), 10);
  // A zero length.
  call(SetReadBuff, {guest_addr(b.data()), 11});
  EXPECT_EQ(text_at(call(ReadBuffString)), "");
  // Even an empty string consumes its length byte, so 11 becomes 12.
  EXPECT_EQ(position(), 12);
  // The UTF-8 form: a second copy; the first is freed.
  call(SetReadBuff, {guest_addr(b.data()), 0});
  const int32_t before = memory_lists().block_count;
  EXPECT_EQ(text_at(call(ReadBuffStringUTF8)), "ABC");
  // Two copies are made and one is freed, which leaves a net gain of one block.
  EXPECT_EQ(memory_lists().block_count, before + 1);
  // At an offset.
  const uint64_t copy = call(GetBuffToString, {guest_addr(b.data()), 0});
  EXPECT_EQ(text_at(copy), "ABC");
  // The block header lies directly before the returned address. Its size of 4 is three characters
  // and the terminator.
  EXPECT_EQ(guest_ptr<MemoryBlockHeader>(copy - kMemoryBlockHeaderSize)->size, 4);
}

TEST_F(BuffersTest, CopyStringAndAtoi) {
  const uint64_t copy = call(CopyString, {text("copied")});
  EXPECT_EQ(text_at(copy), "copied");
  EXPECT_EQ(guest_ptr<MemoryBlockHeader>(copy - kMemoryBlockHeaderSize)->size, 7);
  struct Case {
    const char* text;
    int32_t want;
  };
  // Parsing stops at the first character that is not a digit, so a sign or a blank at the start
  // gives 0. Wrapping at each step yields the same number as reducing the whole value modulo 2^32:
  // 99999999999 becomes 1215752191.
  const Case cases[] = {{"123abc", 123},
                        {"-5", 0},
                        {" 7", 0},
                        {"", 0},
                        {"0042", 42},
                        {"2147483647", INT32_MAX},
                        {"2147483648", INT32_MIN},  // wraps
                        {"99999999999", static_cast<int32_t>(static_cast<uint32_t>(99999999999ull))}};
  for (const Case& c : cases) EXPECT_EQ(static_cast<int32_t>(call(ATOI, {text(c.text)})), c.want) << c.text;
  // A null pointer gives 0 without being read.
  EXPECT_EQ(call(ATOI, {0}), 0u);
}

TEST_F(BuffersTest, ColourBlendsAtTheEndsAndBeyond) {
  // The fixed seed makes every run use the same colours, so a failure can be repeated.
  std::mt19937 rng(3);
  for (int i = 0; i < 200; ++i) {
    const uint32_t c1 = rng(), c2 = rng();
    // At the ends the blend is exact, because channel values are small integers that a float holds
    // without rounding.
    EXPECT_EQ(call(LerpColor, {c1, c2}, {0.0f}), c1);
    EXPECT_EQ(call(LerpColor, {c1, c2}, {1.0f}), c2);
    EXPECT_EQ(call(CrossFadeColor, {c1, c2}, {0.0f, 0.0f}), c1);  // w = 1, t = 0
  }
  // Channels limited to 0..255 beyond the range of t, each on its own.
  EXPECT_EQ(call(LerpColor, {0x00ff10f0, 0xff00f010}, {2.0f}), 0xff00ff00u);
  // Worked at t = -1: red is 0 - 255, limited to 0; green is 255 + 255, limited to 255; blue is 16
  // - 224, limited to 0; alpha is 240 + 224, limited to 255.
  EXPECT_EQ(call(LerpColor, {0x00ff10f0, 0xff00f010}, {-1.0f}), 0x00ff00ffu);
  EXPECT_EQ(call(LerpColor, {0x00000000, 0xffffffff}, {std::numeric_limits<float>::quiet_NaN()}), 0u);
  EXPECT_EQ(call(LerpColor, {0x00000000, 0xffffffff}, {0.5f}), 0x7f7f7f7fu);  // 127.5 toward zero
  // CrossFadeColor: w = max(0, 1 - t - s) / (1 - s).
  EXPECT_EQ(call(CrossFadeColor, {0xc8c8c8c8, 0x64646464}, {0.5f, 0.0f}), 0x96969696u);   // 100 + 50
  // With t = s = 0.5 nothing of the first colour remains, and 100 * 0.5 = 50 is 0x32.
  EXPECT_EQ(call(CrossFadeColor, {0xc8c8c8c8, 0x64646464}, {0.5f, 0.5f}), 0x32323232u);   // w = 0
  // Here w = 1.1 / 2 = 0.55, so the two weights add up to more than 1 and the sum of 290 has to be
  // limited.
  EXPECT_EQ(call(CrossFadeColor, {0xc8c8c8c8, 0xc8c8c8c8}, {0.9f, -1.0f}), 0xffffffffu);  // 110 + 180, limited
}

// LerpColor and CrossFadeColor bit for bit against their reference forms on
// AArch64 (under qemu).
TEST_F(BuffersTest, ColourBlendsMatchTheAArch64Reference) {
  Aarch64Reference ref(TRX_COLOUR_REF);
  // Without a usable reference the test is skipped with the reason, so it does not count as a
  // failure.
  if (const char* why = ref.missing()) GTEST_SKIP() << why;
  std::mt19937 rng(17);
  // Makes one 32-bit input. Kind 0 is any colour; otherwise it is the bits of a float: about three
  // in ten are special values, five in ten lie between 0 and 1, and two in ten between -3 and 3.
  // Passing bits keeps -0 and NaN intact on the way to the reference.
  auto word = [&](int kind) -> uint32_t {
    static const float specials[] = {0.0f,
                                     -0.0f,
                                     1.0f,
                                     0.5f,
                                     0.25f,
                                     0.75f,
                                     1.0f / 3,
                                     2.0f / 3,
                                     0.999f,
                                     1e-6f,
                                     -0.5f,
                                     1.5f,
                                     2.0f,
                                     -1.0f,
                                     1e30f,
                                     -1e30f,
                                     std::numeric_limits<float>::infinity(),
                                     std::numeric_limits<float>::quiet_NaN()};
    if (kind == 0) return rng();  // a colour
    const int r = static_cast<int>(rng() % 10);
    if (r < 3) return std::bit_cast<uint32_t>(specials[rng() % std::size(specials)]);
    if (r < 8) return std::bit_cast<uint32_t>(std::uniform_real_distribution<float>(0.0f, 1.0f)(rng));
    return std::bit_cast<uint32_t>(std::uniform_real_distribution<float>(-3.0f, 3.0f)(rng));
  };
  // Pairs a line of input for the reference with a function that computes the same case here. The
  // function captures its values by copy, so it stays valid after this call has returned.
  auto add = [&](bool cross, uint32_t c1, uint32_t c2, uint32_t t, uint32_t s) {
    if (cross)
      ref.add_ints(Aarch64Reference::line("cross", {c1, c2, t, s}), [=, this] {
        return std::vector<uint32_t>{
            static_cast<uint32_t>(call(CrossFadeColor, {c1, c2}, {std::bit_cast<float>(t), std::bit_cast<float>(s)}))};
      });
    else
      ref.add_ints(Aarch64Reference::line("lerp", {c1, c2, t}), [=, this] {
        return std::vector<uint32_t>{static_cast<uint32_t>(call(LerpColor, {c1, c2}, {std::bit_cast<float>(t)}))};
      });
  };
  for (int i = 0; i < 4000; ++i) {
    // Separate initialisers fix the order of the random draws, so the sequence of cases is
    // repeatable. A value for s is drawn even for LerpColor, which does not use it.
    const uint32_t c1 = word(0), c2 = word(0), t = word(1), s = word(1);
    add(i % 2 == 1, c1, c2, t, s);
  }
  // With s = 1 the divisor is 0 and the clamped numerator is 0 as well, so w is a NaN and each
  // channel converts to 0.
  add(true, 0xffffffff, 0x80808080, std::bit_cast<uint32_t>(0.25f), std::bit_cast<uint32_t>(1.0f));
  ref.check(5);
}

// Through HSBColor: a colour comes back as the HSB round trip gives it, with
// its alpha; channels beyond 255 (a grey brightened, which HSBColor leaves
// unclamped) are limited to 255.
TEST_F(BuffersTest, ScaleColorBrightnessKeepsAlpha) {
  struct Case {
    uint32_t colour;
    float k;
    uint32_t want;
  };
  // Black keeps its alpha at k = 0. The grey 0xc0 doubled is 384, which is limited to 255, and 255
  // * 0.5 = 127.5 is cut to 0x7f.
  const Case cases[] = {{0x804020aa, 1.0f, 0x804021aa},  // the integer HSB round trip of (128, 64, 32)
                        {0x804020aa, 0.0f, 0x000000aa},
                        {0x40404011, 2.0f, 0x80808011},
                        {0xc0c0c000, 2.0f, 0xffffff00},
                        {0xff000001, 0.5f, 0x7f000001}};
  for (const Case& c : cases)
    EXPECT_EQ(call(ScaleColorBrightness, {c.colour}, {c.k}), c.want) << std::hex << c.colour << " x " << c.k;
}

// The quad through the GL ES shims: in the frame lists as the renderer
// records it, and the calls in the game's order.
TEST_F(BuffersTest, DrawTextureQuadDrawsOneQuadThroughGl) {
  static uint32_t name = 0;
  static const uint8_t pixels[16] = {};
  gl("glViewport", {0, 0, 640, 384});
  gl("glGenTextures", {1, a(&name)});
  gl("glBindTexture", {gl::TEXTURE_2D, name});
  gl("glTexImage2D", {gl::TEXTURE_2D, 0, gl::RGBA, 2, 2, 0, gl::RGBA, gl::UNSIGNED_BYTE}, {}, {a(pixels)});
  // Unbinds the texture, so the one found in the draw record must have been bound by
  // DrawTextureQuad itself.
  gl("glBindTexture", {gl::TEXTURE_2D, 0});
  // Clears the frame lists and then starts the trace, so the texture set-up appears in neither.
  gl_frame_clear_lists();
  trace_gl_calls();
  // The floats are left, top, right, bottom, followed by the texture coordinates of the left, top,
  // right and bottom edges in the same order.
  call(DrawTextureQuad, {name, 0x336699cc}, {-0.5f, 0.75f, 0.25f, -0.25f, 0.125f, 0.0f, 0.875f, 1.0f});
  auto pointer = [](const void* p) {
    char text[32];
    std::snprintf(text, sizeof text, "%p", p);
    return std::string(text);
  };
  const PlatformState& st = platform_state();
  EXPECT_EQ(traced_gl_calls(),
            (std::vector<std::string>{
                "glEnable(0xde1)", "glBindTexture(0xde1, " + std::to_string(name) + ")",
                "glVertexPointer(3, 0x1406, 0, " + pointer(st.quad_vertices) + ")", "glEnableClientState(0x8074)",
                "glColorPointer(4, 0x1401, 0, " + pointer(st.quad_colours) + ")", "glEnableClientState(0x8076)",
                "glTexCoordPointer(2, 0x1406, 0, " + pointer(st.quad_tex_coords) + ")", "glEnableClientState(0x8078)",
                "glDrawArrays(0x5, 0, 4)", "glDisableClientState(0x8078)", "glDisableClientState(0x8076)",
                "glDisable(0xde1)"}));

  // Stops the test here if the count is wrong, since the next line takes the first record.
  ASSERT_EQ(gl_frame.draws.size(), 1u);
  const DrawRecord& d = gl_frame.draws[0];
  EXPECT_EQ(d.texture, static_cast<int32_t>(name));
  EXPECT_EQ(d.topology, kTopologyTriangles);
  // The four-vertex strip is recorded as two separate triangles, hence six vertices.
  EXPECT_EQ(d.count, 6u);
  EXPECT_EQ(gl_frame.uniforms[d.uniform].tex_on, 1u);
  // The strip's corners: (left, top), (right, top), (left, bottom), (right, bottom).
  const float corners[4][4] = {{-0.5f, 0.75f, 0.125f, 0.0f},
                               {0.25f, 0.75f, 0.875f, 0.0f},
                               {-0.5f, -0.25f, 0.125f, 1.0f},
                               {0.25f, -0.25f, 0.875f, 1.0f}};
  // Strip corners for the two triangles. The second starts 2, 1 instead of 1, 2, which keeps both
  // triangles wound the same way.
  const int order[6] = {0, 1, 2, 2, 1, 3};
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    const FrameVertex& v = gl_frame.vertices[d.first + i];
    const float* c = corners[order[i]];
    EXPECT_FLOAT_EQ(v.pos[0], c[0]);
    EXPECT_FLOAT_EQ(v.pos[1], c[1]);
    EXPECT_FLOAT_EQ(v.uv[0], c[2]);
    EXPECT_FLOAT_EQ(v.uv[1], c[3]);
    // Colour bytes arrive scaled to 0 .. 1, so 0x33 is 51 / 255 = 0.2; the channels keep the order
    // red, green, blue, alpha.
    EXPECT_FLOAT_EQ(v.col[0], 0x33 / 255.0f);
    EXPECT_FLOAT_EQ(v.col[1], 0x66 / 255.0f);
    EXPECT_FLOAT_EQ(v.col[2], 0x99 / 255.0f);
    EXPECT_FLOAT_EQ(v.col[3], 0xcc / 255.0f);
  }
  // Afterwards only the vertex array stays enabled.
  EXPECT_EQ(gl_context.texture_2d, 0);
  EXPECT_EQ(gl_context.vertex_array.enabled, 1);
  EXPECT_EQ(gl_context.color_array.enabled, 0);
  EXPECT_EQ(gl_context.texcoord_array.enabled, 0);
  // The arrays are static: still valid after the call.
  EXPECT_EQ(gl_context.vertex_array.pointer, guest_addr(platform_state().quad_vertices));
  // Index 15 is channel 3 of vertex 3, so the alpha value has reached the last corner too.
  EXPECT_EQ(platform_state().quad_colours[15], 0xcc);
}

TEST_F(BuffersTest, JavaQueryAndTheJniEnvironment) {
  EXPECT_EQ(call(GetJNIEnv), jni_env());
  // Capturing has to begin before the call, because the message is written to stderr while the
  // call runs.
  testing::internal::CaptureStderr();
  EXPECT_EQ(call(QueryJavaFlag), 0u);  // the host has no version of the method: false
  const std::string log = testing::internal::GetCapturedStderr();
  // The log line shows that the query really went through the Java call layer; the returned 0
  // alone would not prove it.
  EXPECT_NE(log.find("[java] isJavaFlag()Z: no host version yet (returns 0)"), std::string::npos) << log;
}

}  // namespace

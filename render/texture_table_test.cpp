// Texture uploads and their conversion to RGBA8, the records' bookkeeping,
// the map-sheet test, the GPU seam and the dumps.
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "render/upscale.h"
#include "support/gl_harness.h"
#include "support/synthetic_image.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace {

using Bytes = std::vector<uint8_t>;

// Copies the values in host byte order, the same order in which the conversion reads 16-bit
// texels.
template <typename T>
Bytes raw(std::initializer_list<T> v) {
  Bytes out(v.size() * sizeof(T));
  std::memcpy(out.data(), std::data(v), out.size());
  return out;
}

// Drives the GL entry points by name, as the guest would, with texture 7 bound and a fake GPU
// behind the table. Tests then compare the record and the texels that reached the fake.
class TextureTest : public GlHarness {
 public:
  void SetUp() override {
    GlHarness::SetUp();
    // Has to be in place before the first upload, or texture_upload_gpu would only record sizes
    // and gpu_texels would have nothing to return.
    use_fake_gpu();
    gl("glBindTexture", {gl::TEXTURE_2D, 7});
  }
  // Negative sizes are widened to 64 bits and passed on, so the tests can send them. The pixel
  // pointer is the ninth argument; AArch64 passes only eight integer arguments in registers, hence
  // its separate list.
  void tex_image(int32_t level, int32_t w, int32_t h, uint32_t format, uint32_t type, const void* data) {
    gl("glTexImage2D",
       {gl::TEXTURE_2D, static_cast<uint64_t>(level), format, static_cast<uint64_t>(w), static_cast<uint64_t>(h), 0,
        format, type},
       {}, {a(data)});
  }
  // Takes the size explicitly instead of deriving it, so that a test can claim fewer bytes than
  // the image needs. Its eight arguments need no second list.
  void compressed(int32_t level, uint32_t ifmt, int32_t w, int32_t h, int32_t size, const void* data) {
    gl("glCompressedTexImage2D", {gl::TEXTURE_2D, static_cast<uint64_t>(level), ifmt, static_cast<uint64_t>(w),
                                  static_cast<uint64_t>(h), 0, static_cast<uint64_t>(size), a(data)});
  }
  // Dereferences without a check, so texture 7 must have a record. Do not use it after deleting
  // the texture.
  TextureRecord& rec() { return *texture_find(7); }
  // Returns an empty vector when the record has no texture in the fake, which then fails a
  // comparison instead of crashing.
  Bytes gpu_texels() {
    const FakeGpu::Tex* t = gpu_.texture_of(rec());
    return t != nullptr ? t->texels : Bytes{};
  }
};

// One upload and its expected result: src holds the raw bytes including row padding, rgba the
// converted texels, and recorded the format the record must keep.
struct Conversion {
  const char* name;
  int32_t w, h;
  uint32_t format, type;
  Bytes src;
  Bytes rgba;
  uint32_t recorded;
};

// Covers each handled format and type. Odd widths show the row rule: byte texels are padded to 4
// bytes a row, packed 16-bit texels are not. Padding bytes hold 0xEE, so reading one as a texel
// shows up in the result.
TEST_F(TextureTest, UploadConversionsToRgba8) {
  const uint8_t X = 0xEE;  // row padding, never read
  const Conversion cases[] = {
      {"alpha, odd width pads rows to 4",
       3,
       2,
       gl::ALPHA,
       gl::UNSIGNED_BYTE,
       {10, 20, 30, X, 40, 50, 60, X},
       {255, 255, 255, 10, 255, 255, 255, 20, 255, 255, 255, 30,
        255, 255, 255, 40, 255, 255, 255, 50, 255, 255, 255, 60},
       gl::ALPHA},
      {"luminance 1 wide",
       1,
       2,
       gl::LUMINANCE,
       gl::UNSIGNED_BYTE,
       {7, X, X, X, 9},
       {7, 7, 7, 255, 9, 9, 9, 255},
       gl::LUMINANCE},
      {"luminance alpha 3 wide",
       3,
       2,
       gl::LUMINANCE_ALPHA,
       gl::UNSIGNED_BYTE,
       {1, 2, 3, 4, 5, 6, X, X, 7, 8, 9, 10, 11, 12},
       {1, 1, 1, 2, 3, 3, 3, 4, 5, 5, 5, 6, 7, 7, 7, 8, 9, 9, 9, 10, 11, 11, 11, 12},
       gl::LUMINANCE_ALPHA},
      {"rgb 3 wide reads rows 12 bytes apart",
       3,
       2,
       gl::RGB,
       gl::UNSIGNED_BYTE,
       {1, 2, 3, 4, 5, 6, 7, 8, 9, X, X, X, 11, 12, 13, 14, 15, 16, 17, 18, 19},
       {1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 11, 12, 13, 255, 14, 15, 16, 255, 17, 18, 19, 255},
       gl::RGB},
      {"rgba", 2, 1, gl::RGBA, gl::UNSIGNED_BYTE, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8}, gl::RGBA},
      {"4444 unpadded, format argument ignored",
       3,
       1,
       gl::RGB,
       gl::UNSIGNED_SHORT_4_4_4_4,
       raw<uint16_t>({0x1234, 0xF0F0, 0x000F}),
       {0x11, 0x22, 0x33, 0x44, 255, 0, 255, 0, 0, 0, 0, 255},
       gl::RGBA},
      {"5551",
       3,
       1,
       gl::RGBA,
       gl::UNSIGNED_SHORT_5_5_5_1,
       raw<uint16_t>({0xFFFF, 0x0842, 0x0001}),
       {255, 255, 255, 255, 8, 8, 8, 0, 0, 0, 0, 255},
       gl::RGBA},
      {"565 recorded as RGB",
       3,
       1,
       gl::RGBA,
       gl::UNSIGNED_SHORT_5_6_5,
       raw<uint16_t>({0xF800, 0x07E0, 0x0821}),
       {255, 0, 0, 255, 0, 255, 0, 255, 8, 4, 8, 255},
       gl::RGB},
      {"565 odd width 3x2 without row padding",
       3,
       2,
       gl::RGB,
       gl::UNSIGNED_SHORT_5_6_5,
       raw<uint16_t>({0, 0, 0, 0x001F, 0, 0}),
       {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 0, 0, 0, 255, 0, 0, 0, 255},
       gl::RGB},
  };
  // The cases share texture 7, so each one also has to replace the size, format and texels left by
  // the case before it.
  for (const Conversion& c : cases) {
    SCOPED_TRACE(c.name);
    tex_image(0, c.w, c.h, c.format, c.type, c.src.data());
    EXPECT_EQ(gpu_texels(), c.rgba);
    EXPECT_EQ(rec().format, c.recorded);
    EXPECT_EQ(rec().width, c.w);
    EXPECT_EQ(rec().height, c.h);
  }
  EXPECT_EQ(gpu_.error, "");
}

// The span an upload reads, for the callers that check guest pointers: a
// buffer of exactly that size converts (ASan builds see any read past it),
// and the last byte is part of the last texel.
TEST_F(TextureTest, UploadBytesAreWhatTheConversionReads) {
  // The expected spans are written as full rows plus the last one: 5 x 3 ALPHA is 8 + 8 + 5 = 21
  // bytes, while the packed 3 x 3 is simply 9 * 2 = 18.
  const struct {
    int32_t w, h;
    uint32_t format, type;
    uint64_t bytes;
  } cases[] = {
      {3, 2, gl::RGB, gl::UNSIGNED_BYTE, 12 + 9},  // rows of 9 bytes padded to 12, the last unpadded
      {5, 3, gl::ALPHA, gl::UNSIGNED_BYTE, 8 + 8 + 5},     {3, 1, gl::LUMINANCE_ALPHA, gl::UNSIGNED_BYTE, 6},
      {1, 4, gl::LUMINANCE, gl::UNSIGNED_BYTE, 3 * 4 + 1}, {4, 4, gl::RGBA, gl::UNSIGNED_BYTE, 64},
      {3, 3, gl::RGB, gl::UNSIGNED_SHORT_5_6_5, 18},       {2, 3, gl::RGBA, gl::UNSIGNED_SHORT_4_4_4_4, 12},
      {1, 1, gl::RGBA, gl::UNSIGNED_SHORT_5_5_5_1, 2},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::to_string(k.w) + "x" + std::to_string(k.h));
    // An assertion, not an expectation: the buffer below gets this size, and back() needs it to be
    // non-zero.
    ASSERT_EQ(texture_upload_bytes(k.w, k.h, k.format, k.type), k.bytes);
    Bytes data(k.bytes, 0);
    data.back() = 0xFF;
    Bytes out;
    uint32_t recorded = 0;
    ASSERT_TRUE(texture_convert_upload(k.w, k.h, k.format, k.type, data.data(), out, recorded));
    // Converts twice with only the last byte changed from 0xFF to 0. If the span were counted too
    // long, that byte would be padding and both results would be equal.
    Bytes before = out;
    data.back() = 0;
    ASSERT_TRUE(texture_convert_upload(k.w, k.h, k.format, k.type, data.data(), out, recorded));
    EXPECT_NE(out, before) << "the last byte reaches a texel";
  }
  EXPECT_EQ(texture_upload_bytes(4, 4, gl::RGBA, gl::FLOAT), 0u) << "not handled: nothing read";
  EXPECT_EQ(texture_upload_bytes(4, 4, 0x1234, gl::UNSIGNED_BYTE), 0u);
  EXPECT_EQ(texture_upload_bytes(0, 4, gl::RGBA, gl::UNSIGNED_BYTE), 0u);
  EXPECT_EQ(texture_upload_bytes(4, -1, gl::RGBA, gl::UNSIGNED_BYTE), 0u);
  // 65536 * 65536 * 4 is 2^34; in 32 bits the product would wrap to 0 and look like an upload that
  // reads nothing.
  EXPECT_EQ(texture_upload_bytes(65536, 65536, gl::RGBA, gl::UNSIGNED_BYTE), uint64_t{1} << 34) << "in 64 bits";
}

// Null data skips the format check, so an unknown format and a float type succeed here although
// they are refused with data. The recorded format still follows the type: 565 gives RGB and 4444
// gives RGBA.
TEST_F(TextureTest, NullDataGivesTransparentBlackWhateverTheFormat) {
  struct Case {
    uint32_t format, type, recorded;
  };
  for (Case c : {Case{gl::RGB, gl::UNSIGNED_BYTE, gl::RGB}, Case{0x1234, gl::UNSIGNED_BYTE, 0x1234},
                 Case{gl::RGBA, gl::FLOAT, gl::RGBA}, Case{gl::RGBA, gl::UNSIGNED_SHORT_5_6_5, gl::RGB},
                 Case{gl::RGB, gl::UNSIGNED_SHORT_4_4_4_4, gl::RGBA}}) {
    // Filling the texture with 0xFF first makes sure that the zeros read back were written by the
    // null upload and not left from the case before.
    const Bytes ones(3 * 2 * 4, 0xFF);
    tex_image(0, 3, 2, gl::RGBA, gl::UNSIGNED_BYTE, ones.data());
    tex_image(0, 3, 2, c.format, c.type, nullptr);
    EXPECT_EQ(gpu_texels(), Bytes(24, 0)) << std::hex << c.format << " " << c.type;
    EXPECT_EQ(rec().format, c.recorded);
  }
}

// Each refused call must leave size, texels and write count alone. Bad formats, oversized images
// and short data also log one line; other levels, empty sizes and missing palette data are ignored
// silently.
TEST_F(TextureTest, RefusedUploadsLeaveTheTextureAsItWas) {
  const Bytes img = {1, 2, 3, 4};
  tex_image(0, 1, 1, gl::RGBA, gl::UNSIGNED_BYTE, img.data());
  // Taken after the valid upload, so a refused call that wrote identical texels would still be
  // noticed.
  int writes = gpu_.writes;
  struct Case {
    const char* name;
    std::function<void()> call;
    const char* log;
  };
  const Bytes data(64, 9);
  const Case cases[] = {
      {"unknown format", [&] { tex_image(0, 2, 2, 0x1234, gl::UNSIGNED_BYTE, data.data()); },
       "[gl1] glTexImage2D: unhandled format 0x1234 type 0x1401\n"},
      {"float type", [&] { tex_image(0, 2, 2, gl::RGBA, gl::FLOAT, data.data()); },
       "[gl1] glTexImage2D: unhandled format 0x1908 type 0x1406\n"},
      {"level 1", [&] { tex_image(1, 2, 2, gl::RGBA, gl::UNSIGNED_BYTE, data.data()); }, ""},
      {"width 0", [&] { tex_image(0, 0, 2, gl::RGBA, gl::UNSIGNED_BYTE, data.data()); }, ""},
      {"negative height", [&] { tex_image(0, 2, -1, gl::RGBA, gl::UNSIGNED_BYTE, data.data()); }, ""},
      {"size beyond any texture", [&] { tex_image(0, 0x40000, 0x40000, gl::RGBA, gl::UNSIGNED_BYTE, data.data()); },
       "[gl1] glTexImage2D: size 262144x262144 too large\n"},
      {"paletted level 1", [&] { compressed(1, gl::PALETTE8_RGBA8_OES, 2, 2, 1028, data.data()); }, ""},
      {"paletted without data", [&] { compressed(0, gl::PALETTE8_RGBA8_OES, 2, 2, 1028, nullptr); }, ""},
      {"paletted other format", [&] { compressed(0, 0x8B90, 2, 2, 1028, data.data()); },
       "[gl1] glCompressedTexImage2D: unhandled format 0x8b90\n"},
      {"paletted short by one", [&] { compressed(0, gl::PALETTE8_RGBA8_OES, 3, 2, 1029, data.data()); },
       "[gl1] glCompressedTexImage2D: short data (1029 for 3x2)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::internal::CaptureStderr();
    c.call();
    // Compared exactly, so the silent cases fail if they log anything at all.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.log);
    EXPECT_EQ(rec().width, 1);
    EXPECT_EQ(rec().height, 1);
    EXPECT_EQ(gpu_texels(), img);
    EXPECT_EQ(gpu_.writes, writes);
  }
}

TEST_F(TextureTest, PalettedUpload) {
  Bytes data(1024 + 6, 0);
  // Each palette entry is distinct: entry i is (i, 255 - i, 7, 3 * i mod 256), so entry 128 is
  // (128, 127, 7, 128). A wrong index or a swapped channel changes the result.
  for (int i = 0; i < 256; ++i) {
    data[4 * i] = static_cast<uint8_t>(i);
    data[4 * i + 1] = static_cast<uint8_t>(255 - i);
    data[4 * i + 2] = 7;
    data[4 * i + 3] = static_cast<uint8_t>(i * 3);
  }
  // Includes the first and last entries and a repeated one.
  const uint8_t idx[6] = {0, 1, 255, 3, 3, 128};
  std::memcpy(&data[1024], idx, 6);
  compressed(0, gl::PALETTE8_RGBA8_OES, 3, 2, 1024 + 6, data.data());  // exactly enough
  Bytes want;
  for (uint8_t i : idx) want.insert(want.end(), &data[4 * i], &data[4 * i] + 4);
  EXPECT_EQ(gpu_texels(), want);
  EXPECT_EQ(rec().format, gl::RGBA);
  // The call does not come from the chip loader, so the sheet tag stays off.
  EXPECT_EQ(rec().map_sheet, 0);
}

// The edge colour averages at most the first four rows, leaves out texels with alpha 0 and rounds
// down. The cases cover a short image, a tall one, an empty top band and a partly transparent row.
TEST_F(TextureTest, EdgeColourOfTheTopRows) {
  struct Case {
    const char* name;
    int32_t h;
    std::function<void(Bytes&, int32_t)> fill;  // 2 texels a row
    uint32_t edge;
  };
  auto px = [](Bytes& b, int i, uint8_t r, uint8_t g, uint8_t bl, uint8_t a) {
    b[4 * i] = r, b[4 * i + 1] = g, b[4 * i + 2] = bl, b[4 * i + 3] = a;
  };
  const Case cases[] = {
      {"height 2 averages rows 0 and 1", 2,
       [&](Bytes& b, int32_t) {
         px(b, 0, 10, 20, 30, 255), px(b, 1, 11, 20, 30, 1), px(b, 2, 10, 20, 31, 255), px(b, 3, 10, 21, 30, 9);
       },
       0x0A141EFFu},  // (41 / 4, 81 / 4, 121 / 4) rounded down
      {"height 100 uses rows 0 to 3", 100,
       [&](Bytes& b, int32_t h) {
         // Everything is painted one colour, then the first 8 texels, which are rows 0 to 3 at two
         // texels a row, get another. Only the second colour may appear in the average.
         for (int i = 0; i < 2 * h; ++i) px(b, i, 200, 100, 50, 255);
         for (int i = 0; i < 8; ++i) px(b, i, 2, 4, 6, 255);
       },
       0x020406FFu},
      {"transparent top band", 6,
       [&](Bytes& b, int32_t h) {
         // Starts at texel 8, the beginning of row 4, so the opaque part lies just below the rows
         // that are averaged.
         for (int i = 8; i < 2 * h; ++i) px(b, i, 200, 100, 50, 255);
       },
       0u},
      {"alpha-free texels skipped", 1, [&](Bytes& b, int32_t) { px(b, 0, 255, 0, 0, 0), px(b, 1, 0, 0, 255, 128); },
       0x0000FFFFu},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts as all zeros, so texels that fill does not paint are transparent.
    Bytes b(static_cast<size_t>(2 * c.h * 4), 0);
    c.fill(b, c.h);
    tex_image(0, 2, c.h, gl::RGBA, gl::UNSIGNED_BYTE, b.data());
    EXPECT_EQ(rec().edge_color, c.edge);
    EXPECT_EQ(gl_texture_edge_color(7), c.edge);
  }
  EXPECT_EQ(gl_texture_edge_color(99), 0u);
  EXPECT_EQ(texture_find(99), nullptr) << "the lookup creates no record";
}

// Checks both sides of the size limits: 256 x 512 keeps a copy, 257 x 64 and 2 x 513 do not.
// Format and the two host flags rule out a 16 x 16 image that would otherwise qualify.
TEST_F(TextureTest, UpscaleCandidatesKeepTheirPixels) {
  struct Case {
    const char* name;
    uint32_t format;
    int32_t w, h;
    bool host_upload, host_texture;
    bool candidate;
  };
  const Case cases[] = {
      {"257 x 64", gl::RGBA, 257, 64, false, false, false},
      {"256 x 512", gl::RGBA, 256, 512, false, false, true},
      {"2 x 2", gl::RGBA, 2, 2, false, false, true},
      {"1 x 64", gl::RGBA, 1, 64, false, false, false},
      {"2 x 513", gl::RGBA, 2, 513, false, false, false},
      {"512 x 512 not a map sheet", gl::RGBA, 512, 512, false, false, false},
      {"rgb sprite", gl::RGB, 16, 16, false, false, false},
      {"host upload", gl::RGBA, 16, 16, true, false, false},
      {"host texture", gl::RGBA, 16, 16, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes b(static_cast<size_t>(c.w) * c.h * 4, 0x80);
    // Set for each case because the field belongs to the record and an upload does not reset it.
    rec().host_texture = c.host_texture ? 1 : 0;
    gl_set_host_upload(c.host_upload);
    tex_image(0, c.w, c.h, c.format, gl::UNSIGNED_BYTE, b.data());
    // The flag is process-wide and would otherwise also exclude the cases that follow.
    gl_set_host_upload(false);
    // Kept pixels must also disappear again: 1 x 64 follows the candidate 2 x 2 on the same
    // texture, so its empty vector shows that the old copy was freed.
    EXPECT_EQ(!rec().pixels.empty(), c.candidate);
    if (c.candidate) {
      EXPECT_EQ(rec().pixels, b);
    }
    EXPECT_EQ(rec().special_image, 0);
  }
}

// ---- Map-sheet tagging ------------------------------------------------------------

class MapSheetTest : public TextureTest {
 public:
  SyntheticImage image_;
  // A 1024-byte palette followed by 512 x 512 index bytes, all with the value 3. The content is
  // irrelevant to the tag, which depends on the caller.
  Bytes sheet_ = Bytes(1024 + 512 * 512, 3);

  // Sets the link register x30 and the frame pointer x29 before the upload, since the tag is
  // decided from the return address and the saved frame records.
  void upload_from(uint64_t x30, uint64_t x29) {
    ctx_->x[30] = x30;
    ctx_->x[29] = x29;
    compressed(0, gl::PALETTE8_RGBA8_OES, 512, 512, static_cast<int32_t>(sheet_.size()), sheet_.data());
  }
  // Builds a chain of n frame records on the guest stack; the last one's
  // saved return address is lr.
  uint64_t frames(int n, uint64_t lr) {
    // Starts 4096 bytes below the stack end, rounded down to 16. Each further record lies 16 bytes
    // lower, so frames(3, lr) uses base, base - 16 and base - 32, and the last one has a zero
    // link.
    uint64_t base = (reinterpret_cast<uint64_t>(ctx_->stack_end) - 4096) & ~uint64_t{15};
    for (int i = 0; i < n; ++i) {
      uint64_t fp = base - 16 * static_cast<uint64_t>(i);
      guest_write<uint64_t>(fp, i + 1 < n ? fp - 16 : 0);
      // An AArch64 frame record holds the next frame pointer and, 8 bytes on, the return address.
      // All but the last point outside the loader, so only the last can produce a match.
      guest_write<uint64_t>(fp + 8, i + 1 < n ? image_.addr(0x100000) : lr);
    }
    return base;
  }
};

// The upload counts as a sheet when its return address, or one saved in the first seven frame
// records, lies from 0x3bb5e0 up to but not including 0x3bb768 in the image. The last three cases
// hand in frame pointers that must be rejected rather than followed.
TEST_F(MapSheetTest, ChipLoaderCallerTagsTheSheet) {
  struct Case {
    const char* name;
    // Registers are computed by a function because frames writes the chain to the guest stack,
    // which must happen right before that case's upload.
    std::function<std::pair<uint64_t, uint64_t>(MapSheetTest&)> regs;
    bool map_sheet;
  };
  const Case cases[] = {
      {"return address at the loader's start",
       [](MapSheetTest& t) { return std::make_pair(t.image_.addr(0x3bb5e0), uint64_t{0}); }, true},
      {"return address at its last word",
       [](MapSheetTest& t) { return std::make_pair(t.image_.addr(0x3bb764), uint64_t{0}); }, true},
      {"return address just past it",
       [](MapSheetTest& t) { return std::make_pair(t.image_.addr(0x3bb768), uint64_t{0}); }, false},
      {"return address just before it",
       [](MapSheetTest& t) { return std::make_pair(t.image_.addr(0x3bb5dc), uint64_t{0}); }, false},
      {"saved in the third frame record",
       [](MapSheetTest& t) { return std::make_pair(t.image_.addr(0x200000), t.frames(3, t.image_.addr(0x3bb600))); },
       true},
      {"saved in the seventh frame record",
       [](MapSheetTest& t) { return std::make_pair(t.image_.addr(0x200000), t.frames(7, t.image_.addr(0x3bb600))); },
       true},
      {"saved in the eighth frame record",
       [](MapSheetTest& t) { return std::make_pair(t.image_.addr(0x200000), t.frames(8, t.image_.addr(0x3bb600))); },
       false},
      {"frame pointer below 4096",
       [](MapSheetTest& t) { return std::make_pair(t.image_.addr(0x200000), uint64_t{2048}); }, false},
      {"misaligned frame pointer",
       [](MapSheetTest& t) {
         return std::make_pair(t.image_.addr(0x200000), t.frames(1, t.image_.addr(0x3bb600)) + 4);
       },
       false},
      {"frame pointer off the guest stack",
       [](MapSheetTest& t) { return std::make_pair(t.image_.addr(0x200000), t.image_.addr(0x1000)); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto [x30, x29] = c.regs(*this);
    upload_from(x30, x29);
    EXPECT_EQ(rec().map_sheet, c.map_sheet ? 1 : 0);
    // The same 512 x 512 upload serves every case, so the kept copy depends on the tag alone.
    EXPECT_EQ(!rec().pixels.empty(), c.map_sheet) << "a 512 x 512 sheet is a candidate only as a map sheet";
    // The process-wide flag keeps the verdict of the last paletted upload, so a negative case also
    // has to lower it.
    EXPECT_EQ(gl_map_sheet_upload(), c.map_sheet);
  }
  // A plain upload clears the tag.
  upload_from(image_.addr(0x3bb600), 0);
  const Bytes px(4, 1);
  tex_image(0, 1, 1, gl::RGBA, gl::UNSIGNED_BYTE, px.data());
  EXPECT_EQ(rec().map_sheet, 0);
}

// Two sheets are uploaded but only the first comes from the loader, so exactly one line is
// expected.
TEST_F(MapSheetTest, MapSeamLogNamesTheTaggedSheet) {
  // The variable is looked up at each tagged upload, so setting it here takes effect at once.
  setenv("TRX_MAPSEAM_LOG", "1", 1);
  testing::internal::CaptureStderr();
  upload_from(image_.addr(0x3bb600), 0);
  upload_from(image_.addr(0x100000), 0);
  std::string log = testing::internal::GetCapturedStderr();
  unsetenv("TRX_MAPSEAM_LOG");
  EXPECT_EQ(log, "mapseam: map sheet tagged: tex 7 512x512\n");
}

// ---- Sampling state and the GPU seam -------------------------------------------------

TEST_F(TextureTest, ParametersDropTheBindGroup) {
  // The four supported parameters drop the cached bind group even if the value does not change; an
  // unsupported one leaves it in place.
  struct Case {
    uint32_t pname;
    int32_t value;
    bool drops;
  };
  const Case cases[] = {
      {gl::TEXTURE_MAG_FILTER, gl::NEAREST, true},
      {gl::TEXTURE_MIN_FILTER, gl::LINEAR, true},
      {gl::TEXTURE_WRAP_S, gl::REPEAT, true},  // unchanged value: dropped all the same
      {gl::TEXTURE_WRAP_T, gl::CLAMP_TO_EDGE, true},
      {0x813A /* MIN_LOD */, 0, false},
      {0x1234, 5, false},
  };
  for (const Case& c : cases) {
    // An arbitrary non-null value stands in for a cached bind group; the fake only has to count
    // its release.
    rec().bind_group = reinterpret_cast<WGPUBindGroup>(uintptr_t{0x77});
    int before = gpu_.bind_group_releases;
    gl("glTexParameteri", {gl::TEXTURE_2D, c.pname, static_cast<uint64_t>(c.value)});
    EXPECT_EQ(rec().bind_group == nullptr, c.drops) << std::hex << c.pname;
    EXPECT_EQ(gpu_.bind_group_releases - before, c.drops ? 1 : 0);
  }
  EXPECT_EQ(rec().mag_filter, gl::NEAREST);
  EXPECT_EQ(rec().min_filter, gl::LINEAR);
  EXPECT_EQ(rec().wrap_s, gl::REPEAT);
  EXPECT_EQ(rec().wrap_t, gl::CLAMP_TO_EDGE);
  // The unsupported cases left the made-up handle in the record; clearing it keeps a later release
  // from being handed that value.
  rec().bind_group = nullptr;

  // A parameter with nothing bound gives name 0 a record.
  gl("glBindTexture", {gl::TEXTURE_2D, 0});
  // MIN_LOD is ignored, yet the record is created first, so name 0 now exists with the GL
  // defaults.
  gl("glTexParameteri", {gl::TEXTURE_2D, 0x813A, 0});
  ASSERT_NE(texture_find(0), nullptr);
  EXPECT_EQ(texture_find(0)->min_filter, gl::NEAREST_MIPMAP_LINEAR);
  EXPECT_EQ(texture_find(0)->mag_filter, gl::LINEAR);
  EXPECT_EQ(texture_find(0)->wrap_s, gl::REPEAT);
}

// Follows one texture through reuse, a size change, an upscaled image and deletion, counting what
// the fake creates and releases on the way.
TEST_F(TextureTest, GpuTextureIsRecreatedOnlyWhenTheSizeChanges) {
  // 4 x 4 and 2 x 8 have the same number of texels, so a comparison by byte count alone would miss
  // the change.
  const Bytes a4(4 * 4 * 4, 1), b4(4 * 4 * 4, 2), c2(2 * 8 * 4, 3);
  tex_image(0, 4, 4, gl::RGBA, gl::UNSIGNED_BYTE, a4.data());
  EXPECT_EQ(gpu_.creates, 1);
  WGPUTexture first = rec().gpu_texture;
  // Shows that the cached bind group goes even when the texture itself is kept.
  rec().bind_group = reinterpret_cast<WGPUBindGroup>(uintptr_t{0x99});
  tex_image(0, 4, 4, gl::RGBA, gl::UNSIGNED_BYTE, b4.data());
  EXPECT_EQ(gpu_.creates, 1);
  EXPECT_EQ(rec().gpu_texture, first);
  EXPECT_EQ(gpu_texels(), b4);
  EXPECT_EQ(rec().bind_group, nullptr) << "the next draw binds the new image";
  tex_image(0, 2, 8, gl::RGBA, gl::UNSIGNED_BYTE, c2.data());
  EXPECT_EQ(gpu_.creates, 2);
  EXPECT_EQ(gpu_.texture_releases, 1);
  EXPECT_EQ(gpu_.view_releases, 1);
  EXPECT_EQ(gpu_texels(), c2);
  EXPECT_EQ(rec().gpu_width, 2);
  EXPECT_EQ(rec().gpu_height, 8);
  EXPECT_EQ(rec().gpu_scale, 1);

  // An upscaled image: (width x scale) x (height x scale) texels.
  const Bytes up(4 * 16 * 4, 5);
  // Calls the seam directly. The record is still 2 x 8, so scale 2 asks for 4 x 16 texels, which
  // is what up holds; the hash is kept because the scale is at least 2.
  texture_upload_gpu(rec(), up.data(), 2, 0xabc);
  EXPECT_EQ(rec().gpu_width, 4);
  EXPECT_EQ(rec().gpu_height, 16);
  EXPECT_EQ(rec().gpu_scale, 2);
  EXPECT_EQ(rec().upscaled_hash, 0xabcu);
  EXPECT_EQ(gpu_texels(), up);
  EXPECT_EQ(gpu_.error, "") << "no write ever outside the texture";

  uint32_t name = 7;
  gl("glDeleteTextures", {1, a(&name)});
  EXPECT_EQ(texture_find(7), nullptr);
  // Deleting the name runs the record's destructor, so neither a texture nor a view may be left in
  // the fake.
  EXPECT_TRUE(gpu_.textures.empty());
  EXPECT_TRUE(gpu_.views.empty());
}

// Covers both ways of having no GPU: a back end whose device is not ready, and none at all. Either
// way the upload succeeds and the GPU size equals the image size.
TEST_F(TextureTest, BeforeTheDeviceOnlySizesAreRecorded) {
  gpu_.ready = false;
  const Bytes img(3 * 5 * 4, 1);
  tex_image(0, 3, 5, gl::RGBA, gl::UNSIGNED_BYTE, img.data());
  EXPECT_EQ(gpu_.creates, 0);
  EXPECT_EQ(rec().gpu_texture, nullptr);
  EXPECT_EQ(rec().gpu_width, 3);
  EXPECT_EQ(rec().gpu_height, 5);
  EXPECT_EQ(rec().pending_scale, 0);
  texture_set_gpu_backend(nullptr);
  // 6 x 2 needs 48 bytes, which the 60-byte buffer of the 3 x 5 image covers.
  tex_image(0, 6, 2, gl::RGBA, gl::UNSIGNED_BYTE, img.data());
  EXPECT_EQ(rec().gpu_width, 6);
}

// ---- Dumps ----------------------------------------------------------------------------

class DumpTest : public TextureTest {
 public:
  // A new folder for each test, so file numbers and file counts start from an empty directory.
  std::filesystem::path dir_;
  void SetUp() override {
    TextureTest::SetUp();
    // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
    // string literal.
    char tmpl[] = "/tmp/trx-texdump-XXXXXX";
    dir_ = mkdtemp(tmpl);
  }
  void TearDown() override {
    std::filesystem::remove_all(dir_);
    unsetenv("TRX_TEXDUMP");
    unsetenv("TRX_DUMP_TEX");
    // The dump folder is remembered after the first store. The reset has to follow unsetenv, so
    // that the next test reads the environment afresh and numbers its files from 0.
    texture_dump_reset_for_tests();
    TextureTest::TearDown();
  }
};

// File names are made of a running number, the texture name and the size. The number advances only
// for dumped uploads: the host upload in the middle leaves no gap between 0000 and 0001.
TEST_F(DumpTest, TexdumpWritesPngs) {
  setenv("TRX_TEXDUMP", dir_.c_str(), 1);
  const Bytes img = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150, 160};
  testing::internal::CaptureStderr();
  tex_image(0, 2, 2, gl::RGBA, gl::UNSIGNED_BYTE, img.data());
  gl_set_host_upload(true);
  tex_image(0, 2, 2, gl::RGBA, gl::UNSIGNED_BYTE, img.data());  // host uploads are not dumped
  gl_set_host_upload(false);
  // One RGB texel takes the first three bytes of img and gets alpha 255, so the expected hash
  // below is that of {10, 20, 30, 255}.
  tex_image(0, 1, 1, gl::RGB, gl::UNSIGNED_BYTE, img.data());
  std::string log = testing::internal::GetCapturedStderr();

  std::string png = (dir_ / "0000_7_2x2.png").string();
  char want[512];
  std::snprintf(
      want, sizeof want,
      "[gl1] texdump: %s frame 0 fmt 0x1908 map_sheet 0 size_cand 1 eligible 0 hash %016llx\n"
      "[gl1] texdump: %s/0001_7_1x1.png frame 0 fmt 0x1907 map_sheet 0 size_cand 0 eligible -1 hash %016llx\n",
      png.c_str(), static_cast<unsigned long long>(image_hash(img.data(), 2, 2)), dir_.c_str(),
      static_cast<unsigned long long>(image_hash(Bytes{10, 20, 30, 255}.data(), 1, 1)));
  EXPECT_EQ(log, want);
  int w = 0, h = 0, n = 0;
  // Decoding with a separate library checks the file itself. n reports the channels stored in the
  // file, whatever number was requested, so it proves that alpha was written.
  uint8_t* decoded = stbi_load(png.c_str(), &w, &h, &n, 4);
  ASSERT_NE(decoded, nullptr);
  EXPECT_EQ(w, 2);
  EXPECT_EQ(h, 2);
  EXPECT_EQ(n, 4);
  EXPECT_EQ(Bytes(decoded, decoded + 16), img);
  stbi_image_free(decoded);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "0002_7_1x1.png"));
}

// This dump sees the upload as passed in, before conversion: RGB stays three bytes a texel and
// level 1 is written although the table ignores it. Only byte RGB and RGBA with data produce a
// file.
TEST_F(DumpTest, DumpTexWritesByteRgbAndRgbaAsPam) {
  setenv("TRX_DUMP_TEX", dir_.c_str(), 1);
  const Bytes img = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  tex_image(0, 2, 1, gl::RGB, gl::UNSIGNED_BYTE, img.data());            // tex000, RGB
  tex_image(0, 2, 1, gl::LUMINANCE, gl::UNSIGNED_BYTE, img.data());      // not dumped
  tex_image(1, 1, 2, gl::RGBA, gl::UNSIGNED_BYTE, img.data());           // tex002, level 1 too
  tex_image(0, 2, 1, gl::RGBA, gl::UNSIGNED_SHORT_4_4_4_4, img.data());  // not dumped
  tex_image(0, 2, 1, gl::RGBA, gl::UNSIGNED_BYTE, nullptr);              // not dumped
  // The counter advances for skipped uploads as well, which is why the second file is tex002 and
  // not tex001.
  EXPECT_EQ(gl_dump_tex_counter(), 5u);
  // Gives an empty string when the file cannot be opened, so a missing dump fails the comparison.
  auto read = [](const std::filesystem::path& p) {
    std::string s;
    if (FILE* f = std::fopen(p.c_str(), "rb")) {
      char buf[256];
      size_t n;
      while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
      std::fclose(f);
    }
    return s;
  };
  EXPECT_EQ(read(dir_ / "tex000_2x1.pam"),
            std::string("P7\nWIDTH 2\nHEIGHT 1\nDEPTH 3\nMAXVAL 255\nTUPLTYPE RGB\nENDHDR\n") +
                std::string(img.begin(), img.begin() + 6));
  EXPECT_EQ(read(dir_ / "tex002_1x2.pam"),
            std::string("P7\nWIDTH 1\nHEIGHT 2\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n") +
                std::string(img.begin(), img.begin() + 8));
  size_t files = 0;
  for (auto& e : std::filesystem::directory_iterator(dir_)) (void)e, ++files;
  EXPECT_EQ(files, 2u);
}

// ---- Image hash and the pixel-art test ----------------------------------------------------

TEST(ImageHash, KnownValues) {
  // 24 bytes are enough for a 3 x 2 image; the 2 x 2 case uses the first 16 of them.
  Bytes seq(24);
  for (int i = 0; i < 24; ++i) seq[i] = static_cast<uint8_t>(i);
  const uint8_t one[4] = {1, 2, 3, 4};
  EXPECT_EQ(image_hash(one, 1, 1), 0x043fc8be54e871ecull);         // under 16 bytes
  EXPECT_EQ(image_hash(seq.data(), 2, 2), 0x856d56543ad850e1ull);  // one block
  EXPECT_EQ(image_hash(seq.data(), 3, 2), 0x39dcfdd139e2a154ull);  // a block and 8 bytes
  // Both calls hash the same 24 bytes, so only the swapped width and height can make the results
  // differ.
  EXPECT_NE(image_hash(seq.data(), 2, 3), image_hash(seq.data(), 3, 2)) << "the size is part of the key";
}

TEST(UpscaleColourTest, PixelArtVerdicts) {
  // Builds n texels in order: transparent zeros first, then semi-transparent ones with alpha 0x80,
  // then opaque ones. i % colours sets the low bits, so colours bounds the number of distinct
  // values in each visible group.
  auto image = [](int n, int transparent, int semi, int colours) {
    Bytes b(static_cast<size_t>(n) * 4);
    for (int i = 0; i < n; ++i) {
      uint32_t v;
      if (i < transparent)
        v = 0;
      else if (i < transparent + semi)
        v = 0x80000000u | static_cast<uint32_t>(i % colours);
      else
        v = 0xFF000000u | static_cast<uint32_t>(i % colours);
      std::memcpy(&b[4 * static_cast<size_t>(i)], &v, 4);
    }
    return b;
  };
  struct Case {
    const char* name;
    int n, transparent, semi, colours;
    bool pass;
  };
  // Each limit is tested from both sides. 10 transparent texels in 100 pass and 9 fail; 30
  // semi-transparent pass and 31 fail. In the 4096 case the opaque texels cover 4095 values and
  // the transparent zero adds one more.
  const Case cases[] = {
      {"sprite", 100, 10, 30, 8, true},
      {"9 % transparent", 100, 9, 0, 8, false},
      {"31 % semi", 100, 10, 31, 8, false},
      {"one colour", 100, 100, 0, 1, false},
      {"4096 colours", 8192, 4096, 0, 4095, true},
      {"4097 colours", 8192, 2048, 0, 4097, false},
      // The count stops past 4096: the set of 16,384 slots never fills.
      {"more colours than the set has slots", 40000, 10000, 0, 30000, false},
  };
  for (const Case& c : cases) {
    Bytes b = image(c.n, c.transparent, c.semi, c.colours);
    // The image is passed as a single row of n texels, since the cases vary only in which texel
    // values occur and how often.
    EXPECT_EQ(upscale_colour_test(b.data(), c.n, 1), c.pass) << c.name;
  }
}

}  // namespace

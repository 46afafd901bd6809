/*
 * Drives the texture entry points through the fixture's call helper and checks each result in
 * three places: the fields of the KelTexture record, the pixel copy in guest memory, and the
 * texels the fake GPU holds for the GL name. The fixture prepares storage and the memory lists
 * before a test, hands out initialised records through new_texture, and releases them before the
 * base fixture goes down. Image inputs are built in the test from a known pattern or palette
 * stream, so the expected bytes can be computed beside the call. Several tests also compare the
 * memory-list block count around a call, which is how a leaked or missing allocation shows.
 */
#include "game/engine/resource/texture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "game/engine/platform/bytearray.h"
#include "game/engine/platform/files.guest.h"
#include "game/engine/platform/memory_lists.guest.h"
#include "game/engine/resource/file_manager.guest.h"
#include "game/engine/resource/texture.guest.h"
#include "render/gles_entry.guest.h"
#include "runtime/jni.h"
#include "support/engine_fixture.h"
#include "support/image_files.h"
#include "support/pack_builder.h"
#include "support/test_files.h"

namespace {

// A w x h picture whose texel (x, y) is (x, y, x + y, 255 - x).
std::vector<uint8_t> pattern(int w, int h) {
  std::vector<uint8_t> v;
  // Rows run top to bottom without padding, so texel (x, y) starts at byte 4 * (y * w + x); in a
  // picture 4 wide, texel (1, 2) starts at byte 36. The offset arithmetic in the paste tests
  // relies on this layout.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      v.insert(v.end(), {static_cast<uint8_t>(x), static_cast<uint8_t>(y), static_cast<uint8_t>(x + y),
                         static_cast<uint8_t>(255 - x)});
  return v;
}

// Owns the host memory behind each guest address it hands out. Records and byte-array headers live
// until the fixture object is destroyed, so tests may keep the returned addresses to their end.
class TextureTest : public EngineTest {
 protected:
  void SetUp() override {
    // The base part has to come first: the guest calls below run on what it sets up, and the
    // memory lists must exist before a texture allocates its pixel copy or name.
    EngineTest::SetUp();
    call(SetStorageDirectory);
    call(startMemoryCtrlUse);
    call(initMemoryList);
    // Only the path is given here. The test that reads from the pack writes main.obb later, in its
    // own body.
    java_data_file_set((root_ / "main.obb").c_str());
  }
  void TearDown() override {
    // Runs before the base teardown because Release frees guest blocks and deletes GL names. It
    // also reaches records that were never loaded or were already released by the test, so Release
    // has to accept a record that holds nothing.
    for (auto& t : textures_) call(KelTexture_Release, {guest_addr(t.data())});
    EngineTest::TearDown();
  }

  uint64_t new_texture() {
    // The 15 eight-byte words start as 0x77 bytes, not zeros, so a field that Initialize forgot
    // would show up as a wrong value in the checks for zero.
    textures_.emplace_back(15, 0x7777777777777777ull);
    const uint64_t t = guest_addr(textures_.back().data());
    call(KelTexture_Initialize, {t});
    return t;
  }
  // The reference points into the live record, not at a snapshot. A test that holds it across a
  // call, as InitializeAndRelease does across Release, sees the new values.
  static const KelTexture& T(uint64_t t) { return *guest_ptr<KelTexture>(t); }
  uint64_t bytes_ref(const std::string& s) {
    // The string is copied first, so a temporary may be passed. The length comes from the string's
    // size and not from a terminator, which keeps zero bytes inside image data.
    texts_.push_back(s);
    refs_.push_back(bytearray{guest_addr(texts_.back().data()), static_cast<int32_t>(s.size()), true, {}});
    return guest_addr(&refs_.back());
  }
  // A bool result fills only the low byte of x0 under the AArch64 calling convention; the bits
  // above it may hold leftovers, so comparing the whole register could read false as true.
  bool ok(uint64_t x0) { return (x0 & 0xff) != 0; }

  // The RGBA8 texels the renderer holds for a GL name.
  std::vector<uint8_t> gpu_texels(uint32_t name) {
    TextureRecord* r = texture_find(name);
    // An unknown name gives an empty vector instead of a crash, so a comparison with real texels
    // simply fails. Two empty results would compare equal, though, which is why
    // ReCreateCheckAfterAContextLoss first asserts that its texels are not empty.
    if (r == nullptr) return {};
    const FakeGpu::Tex* g = gpu_.texture_of(*r);
    return g != nullptr ? g->texels : std::vector<uint8_t>{};
  }
  std::vector<uint8_t> pixel_copy(uint64_t t) {
    const KelTexture& k = T(t);
    const uint8_t* p = guest_ptr<const uint8_t>(k.pixels);
    // Sized by the texture, not the image: a 100 x 30 picture in a 128 x 32 texture gives 16,384
    // bytes. Use it only on a record with a non-null RGBA copy, since a paletted copy is laid out
    // differently.
    return std::vector<uint8_t>(p, p + size_t{4} * k.texture_width * k.texture_height);
  }

  // A deque leaves its existing elements in place when one is added at the end. With a vector,
  // growing could move the byte-array headers in refs_ and leave guest addresses already handed
  // out dangling.
  std::deque<std::vector<uint64_t>> textures_;
  std::deque<bytearray> refs_;
};

// PNG files: the image at the top left of a power-of-two texture, zeros
// around it, in the pixel copy and in the renderer's texture.
TEST_F(TextureTest, PngFilesBecomePowerOfTwoTextures) {
  // The image size w x h, then the texture size tw x th expected for it.
  struct Case {
    int w, h, tw, th;
  };
  // Each side is rounded up by itself: 100 becomes 128, 30 becomes 32 and 3 becomes 4, while 64
  // stays. A side of 1 becomes 2, the one power of two here that does not stay as it is.
  for (const Case& c : {Case{100, 30, 128, 32}, Case{1, 1, 2, 2}, Case{64, 3, 64, 4}}) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
    const std::vector<uint8_t> image = pattern(c.w, c.h);
    write_file(storage_path("pic.png"), png_of(c.w, c.h, image));
    const uint64_t t = new_texture();
    // The last argument 0 means no file manager, so the name is looked up in the storage directory
    // where the file was just written.
    ASSERT_TRUE(ok(call(KelTexture_LoadTextureFromPNGFile, {t, text("pic.png"), 0})));
    const KelTexture& k = T(t);
    EXPECT_EQ(k.image_width, c.w);
    EXPECT_EQ(k.image_height, c.h);
    EXPECT_EQ(k.texture_width, c.tw);
    EXPECT_EQ(k.texture_height, c.th);
    EXPECT_TRUE(k.generated);
    EXPECT_EQ(k.format, kTextureRgba);
    EXPECT_EQ(k.min_filter, static_cast<int32_t>(gl::LINEAR));
    EXPECT_STREQ(guest_ptr<const char>(k.file_name), "pic.png");
    std::vector<uint8_t> want(size_t{4} * c.tw * c.th, 0);
    // Rows are placed one at a time because the strides differ: for 100 x 30, row 1 starts at byte
    // 400 of the image but at byte 512 of the texture. Bytes past column 99 or row 29 stay zero.
    for (int y = 0; y < c.h; ++y) std::memcpy(&want[4 * y * c.tw], &image[4 * y * c.w], 4 * c.w);
    EXPECT_EQ(pixel_copy(t), want);
    EXPECT_EQ(gpu_texels(k.texture_name), want);
    const TextureRecord* r = texture_find(k.texture_name);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->wrap_s, gl::CLAMP_TO_EDGE);
    EXPECT_EQ(r->min_filter, gl::LINEAR);
  }
}

// The file comes through the file manager when one is given; a null name or
// a missing file fails, with no name kept.
TEST_F(TextureTest, FileLoadersReadThroughTheFileManager) {
  const std::string png = png_of(3, 2, pattern(3, 2));
  const Pack p = pack_build({{"img/a.png", png}, {"img/b.in", in_file(1, png)}}, true, 2);
  // The value used to scramble the pack must be the one passed to SetFileInfo_ModeOnePack below,
  // or the entries could not be read back.
  const std::vector<uint8_t> bytes = p.scrambled(0x42);
  write_file(root_ / "main.obb", std::string(bytes.begin(), bytes.end()));
  std::vector<uint64_t> files(10, 0);
  call(KelFileManager_Initialize, {guest_addr(files.data())});
  ASSERT_TRUE(ok(call(KelFileManager_SetFileInfo_ModeOnePack, {guest_addr(files.data()), text("main.obb"), 1, 0x42})));

  // One record serves all four loads that follow, so a load over an already loaded texture is
  // covered as well.
  const uint64_t t = new_texture();
  ASSERT_TRUE(ok(call(KelTexture_LoadTextureFromPNGFile, {t, text("img/a.png"), guest_addr(files.data())})));
  // The image is 3 wide and rounds up to 4.
  EXPECT_EQ(T(t).texture_width, 4);
  ASSERT_TRUE(ok(call(KelTexture_LoadTextureFromICPFile, {t, text("img/b.in"), guest_addr(files.data())})));
  EXPECT_EQ(T(t).nearest_flag, 1);
  EXPECT_STREQ(guest_ptr<const char>(T(t).file_name), "img/b.in");
  // The null name is tried with the file manager and the missing file without one, so both routes
  // have a failing load.
  EXPECT_FALSE(ok(call(KelTexture_LoadTextureFromPNGFile, {t, 0, guest_addr(files.data())})));
  EXPECT_FALSE(ok(call(KelTexture_LoadTextureFromICPFile, {t, text("missing.icp"), 0})));
  // The texture held a good image before these failures. A zero name and a null file name show
  // that a failed load leaves the record released and does not keep the earlier picture.
  EXPECT_EQ(T(t).texture_name, 0u);
  EXPECT_EQ(T(t).file_name, 0u);
  // TearDown covers textures only, so the test gives back its file manager itself.
  call(KelFileManager_Release, {guest_addr(files.data())});
}

// IN images: any third byte; the flag byte's bit 0 is the nearest flag. The
// magic decides on the first bytes only.
TEST_F(TextureTest, InImagesAndTheMagic) {
  const std::string png = png_of(5, 5, pattern(5, 5));
  // The bytes to load, whether the load succeeds, and the nearest flag expected afterwards, which
  // is 0 for the failing cases.
  struct Case {
    const char* what;
    std::string data;
    bool loads;
    uint8_t nearest;
  };
  // Flags 1 and 3 have bit 0 set and give nearest 1; flags 2 gives 0. The short cases end inside
  // the header: "IN?" has three bytes and no flag byte, so the length has to be checked before the
  // flag is read.
  const Case cases[] = {
      {"IN, flags 1", in_file(1, png), true, 1},
      {"IN, flags 2", in_file(2, png), true, 0},
      {"IN with another third byte", std::string("IN\xff") + char(3) + png, true, 1},
      {"IC without P", std::string("ICX") + std::string(9, '\0') + png, false, 0},
      {"not an image", std::string("PNG") + png, false, 0},
      {"IN cut before its flags", "IN?", false, 0},
      {"ICP cut in its header", "ICP\x01\x02", false, 0},
      {"empty", "", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh record for each case, so a flag or GL name left by an earlier load cannot make a
    // later case pass.
    const uint64_t t = new_texture();
    EXPECT_EQ(ok(call(KelTexture_LoadTextureFromICPBuffer, {t, bytes_ref(c.data)})), c.loads);
    EXPECT_EQ(T(t).nearest_flag, c.nearest);
    EXPECT_EQ(T(t).texture_name != 0, c.loads);
    if (c.loads) {
      EXPECT_EQ(T(t).format, kTextureRgba);
      // The 5 x 5 image lands in a texture 8 wide, so IN images get the same power-of-two rounding
      // as PNG files.
      EXPECT_EQ(T(t).texture_width, 8);
      EXPECT_EQ(T(t).image_width, 5);
    }
  }
}

// ICP: the stream's palette and indices uploaded as a paletted texture from
// stream byte 4, texture width x height + 1,024 bytes; the renderer holds
// the expanded colours.
TEST_F(TextureTest, IcpImagesUploadTheirPaletteAndIndices) {
  const int tw = 8, th = 4;
  // The stream is a palette of 256 four-byte colours, 1,024 bytes, followed by one index byte for
  // each texel: 8 x 4 gives 32 indices and 1,056 bytes in all.
  const std::vector<uint8_t> stream = palette_and_indices(tw, th);
  const uint64_t t = new_texture();
  // Tracing has to be on before the load, because the upload happens inside it.
  trace_gl_calls();
  ASSERT_TRUE(
      ok(call(KelTexture_LoadTextureFromICPBuffer, {t, bytes_ref(icp_file(1, 6, 3, tw, th, icp_png(stream)))})));
  const std::vector<std::string> calls = traced_gl_calls();
  const KelTexture& k = T(t);
  EXPECT_EQ(k.format, kTexturePaletted);
  EXPECT_EQ(k.image_width, 6);
  EXPECT_EQ(k.image_height, 3);
  EXPECT_EQ(k.texture_width, tw);
  EXPECT_EQ(k.texture_height, th);
  // The nearest flag comes from the first argument of icp_file, 1 here.
  EXPECT_EQ(k.nearest_flag, 1);
  // The palette begins at byte 4 of the pixel copy; the four bytes before it are not part of the
  // picture. The upload pointer expected below has the same offset.
  EXPECT_EQ(std::memcmp(guest_ptr<const uint8_t>(k.pixels) + 4, stream.data(), stream.size()), 0);
  char line[128];
  // The size in the expected call is 8 * 4 + 1,024 = 1,056 bytes, exactly the stream. The traced
  // line must match in full, pointer included, so this fails if the upload starts at the wrong
  // byte.
  std::snprintf(line, sizeof line, "glCompressedTexImage2D(0xde1, 0, 0x8b96, %dx%d, 0, %d, %p)", tw, th, tw * th + 1024,
                guest_ptr<void>(k.pixels + 4));
  EXPECT_NE(std::find(calls.begin(), calls.end(), line), calls.end()) << line;
  std::vector<uint8_t> want;
  // Expands the picture by hand: index 3, for example, picks palette bytes 12 to 15. An index is
  // one byte, so the largest, 255, ends exactly at byte 1,024 and never runs into the indices.
  for (int i = 0; i < tw * th; ++i) {
    const uint8_t index = stream[1024 + i];
    want.insert(want.end(), stream.begin() + 4 * index, stream.begin() + 4 * index + 4);
  }
  EXPECT_EQ(gpu_texels(k.texture_name), want);
}

// ICP images the renderer would read past, and channel maps the game leaves
// open, are refused; the texture ends released.
TEST_F(TextureTest, IcpImagesThatAreRefused) {
  const std::vector<uint8_t> stream = palette_and_indices(8, 4);
  struct Case {
    const char* what;
    std::string data;
  };
  // The header sizes act as signed 16-bit numbers: 0xffff is -1 and 0x8000 is -32,768. A 64 x 64
  // texture would need 4,096 + 1,024 = 5,120 bytes while the stream has 1,056. A channel may name
  // stream byte 0, 1 or 2 of a pixel, so 3 is the first value refused.
  const Case cases[] = {
      {"image width 0", icp_file(0, 0, 3, 8, 4, icp_png(stream))},
      {"image height negative", icp_file(0, 6, 0xffff, 8, 4, icp_png(stream))},
      {"texture width 0", icp_file(0, 6, 3, 0, 4, icp_png(stream))},
      {"texture height negative", icp_file(0, 6, 3, 8, 0x8000, icp_png(stream))},
      {"an upload past the stream", icp_file(0, 6, 3, 64, 64, icp_png(stream))},
      {"a channel naming 3", icp_file(0, 6, 3, 8, 4, icp_png(stream, 0, 1, 3))},
      {"a channel naming 127", icp_file(0, 6, 3, 8, 4, icp_png(stream, 127, 1, 2))},
      {"an image that does not decode", icp_file(0, 6, 3, 8, 4, "not a png")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const uint64_t t = new_texture();
    // Counted after the record is initialised and before the load, so the difference covers only
    // what the refused load allocated.
    const int32_t blocks = memory_lists().block_count;
    EXPECT_FALSE(ok(call(KelTexture_LoadTextureFromICPBuffer, {t, bytes_ref(c.data)})));
    EXPECT_EQ(T(t).texture_name, 0u);
    EXPECT_EQ(T(t).pixels, 0u);
    EXPECT_EQ(memory_lists().block_count, blocks) << "no stream left behind";
  }
}

// Each four-byte input pixel yields up to three stream bytes, and the first pixel is itself the
// channel map. That pixel is unpacked like the others: {2, 0x80, 0, 1} read through its own map
// gives 0, 1, 2, and {10, 11, 12, 13} gives 12, 13, 10.
TEST_F(TextureTest, IcpUnpacking) {
  // Channel map: byte 0 carries stream byte 2, byte 1 nothing, byte 2 byte 0,
  // byte 3 byte 1.
  const uint8_t in[] = {2, 0x80, 0, 1, 10, 11, 12, 13, 20, 21, 22, 23, 30, 31};
  struct Case {
    const char* what;
    int32_t size;
    std::vector<uint8_t> map;
    std::vector<uint8_t> want;
  };
  // Size 14 holds three whole pixels, so the bytes 30 and 31 are ignored. With the map {0, 0, 1,
  // 2}, bytes 10 and 11 both go to stream byte 0 and the later one, 11, stays. Size 3 and a map
  // naming 5 write nothing at all.
  const Case cases[] = {
      {"three pixels", 12, {}, {0, 1, 2, 12, 13, 10, 22, 23, 20, 0xee}},
      {"whole pixels only", 14, {}, {0, 1, 2, 12, 13, 10, 22, 23, 20, 0xee}},
      {"no whole pixel", 3, {}, {0xee, 0xee, 0xee}},
      {"a map naming 5", 12, {5, 0x80, 0, 1}, {0xee, 0xee, 0xee}},
      {"a map naming a stream byte twice: the later channel's byte", 8, {0, 0, 1, 2}, {0, 1, 2, 11, 12, 13, 0xee}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> input(in, in + sizeof in);
    // A case's own map replaces the first four input bytes, which also changes the first unpacked
    // pixel, since map and pixel are the same bytes.
    if (!c.map.empty()) std::copy(c.map.begin(), c.map.end(), input.begin());
    // The 0xee filling marks bytes that were not written; where the expected output ends in 0xee,
    // the check also proves that nothing is stored past the last pixel.
    std::vector<uint8_t> out(c.want.size(), 0xee);
    call(UnpackICPBytes, {guest_addr(out.data()), guest_addr(input.data()), static_cast<uint32_t>(c.size)});
    EXPECT_EQ(out, c.want);
  }
}

// The Java side's answer taken apart: sizes not positive, an answer shorter
// than its pixels, a texture whose byte count does not fit an int.
TEST_F(TextureTest, DecodedAnswersThatDoNotAddUpFail) {
  // The answer array starts with width and height, and the pixels follow, one int each.
  struct Case {
    const char* what;
    std::vector<int32_t> answer;
    int32_t claimed_length;  // the array's length as GetArrayLength answers it
  };
  // 2 x 2 needs four pixels and the answer has three. For 40000 x 40000 the claimed length covers
  // the 1,600,000,000 pixels, so only the byte count can stop it: at four bytes a pixel that is
  // already 6,400,000,000. The real array holds three ints, so the refusal must come before pixels
  // are read.
  const Case cases[] = {
      {"width 0", {0, 4}, 2},
      {"height negative", {3, -1, 0}, 3},
      {"fewer pixels than width x height", {2, 2, 1, 2, 3}, 5},
      {"no sizes", {7}, 1},
      {"a texture of more than 2 GiB", {40000, 40000, 0}, 2000000000},
  };
  // Static because the replacement below is a lambda without captures, which can reach this
  // variable only if it has static storage. Each case then swaps in its own array.
  static JniObject* answer = nullptr;
  const uint64_t table = jni_env_table();
  // Entry 114 of the table of eight-byte pointers, at byte 912, is replaced so that the decoders
  // receive the prepared array as the Java side's answer. The old entry is kept for the end of the
  // test.
  const uint64_t saved = guest_read<uint64_t>(table + 8 * 114);
  guest_write<uint64_t>(table + 8 * 114,
                        guest_thunk_for([](GuestContext* c, uint64_t) { c->x[0] = guest_addr(answer); }, "answer"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    answer = jni_int_array_new(static_cast<int64_t>(c.answer.size()));
    std::memcpy(answer->data, c.answer.data(), 4 * c.answer.size());
    const int32_t length = answer->length;
    // Only the length field is raised or kept; the storage stays the size of the prepared data.
    // The true length goes back at the end of the case.
    answer->length = c.claimed_length;
    int32_t sizes[4] = {-7, -7, -7, -7};
    const uint64_t data = bytes_ref("anything");
    EXPECT_EQ(call(LoadImageBuffer,
                   {data, guest_addr(&sizes[0]), guest_addr(&sizes[1]), guest_addr(&sizes[2]), guest_addr(&sizes[3])}),
              0u);
    EXPECT_EQ(call(LoadICPDataBuffer, {data, guest_addr(&sizes[0])}), 0u);
    answer->length = length;
  }
  // Without this, later decodes through the same table would still get the last case's array. The
  // loop uses EXPECT and not ASSERT, so a failing case cannot return before the entry is restored.
  guest_write<uint64_t>(table + 8 * 114, saved);
}

TEST_F(TextureTest, LoadIcpDataBufferKeepsTheLastQuarterZero) {
  // A 2 x 2 picture: 1,024 palette bytes and 4 indices, 1,028 in all.
  const std::vector<uint8_t> stream = palette_and_indices(2, 2);
  const uint64_t data = bytes_ref(icp_png(stream));
  int32_t size = 0;
  const uint64_t out = call(LoadICPDataBuffer, {data, guest_addr(&size)});
  ASSERT_NE(out, 0u);
  // The encoded image holds the 4 + 1,024 + 4 stream bytes, 3 a pixel, in rows of 16 pixels.
  const int32_t pixels = 16 * ((static_cast<int32_t>(4 + stream.size() + 2) / 3 + 15) / 16);
  // Worked through: (4 + 1,028 + 2) / 3 = 344 pixels, rounded up to 22 rows of 16 = 352, so the
  // size is 1,408 bytes. It counts the four-byte pixels, not the unpacked stream.
  EXPECT_EQ(size, pixels * 4);
  const uint8_t* p = guest_ptr<const uint8_t>(out);
  EXPECT_EQ(std::memcmp(p + 4, stream.data(), stream.size()), 0);
  // Four bytes a pixel shrink to three, so 352 pixels fill 1,056 bytes and the rest, up to 1,408,
  // has to read as zero.
  for (int32_t i = size / 4 * 3; i < size; ++i) EXPECT_EQ(p[i], 0) << i;
  // The returned buffer belongs to the caller, and no texture holds it, so the test frees it.
  call(FREE_, {out});
}

TEST_F(TextureTest, CreatingTextures) {
  const uint64_t a = new_texture();
  // Creation by size rounds up as the loaders do, 100 x 3 to 128 x 4, keeps the requested size as
  // the image size, and starts both the copy and the GL texture at zero.
  ASSERT_TRUE(ok(call(KelTexture_CreateTexture_size, {a, 100, 3})));
  EXPECT_EQ(T(a).texture_width, 128);
  EXPECT_EQ(T(a).texture_height, 4);
  EXPECT_EQ(T(a).image_width, 100);
  EXPECT_EQ(pixel_copy(a), std::vector<uint8_t>(128 * 4 * 4, 0));
  EXPECT_EQ(gpu_texels(T(a).texture_name), std::vector<uint8_t>(128 * 4 * 4, 0));

  const std::vector<uint8_t> rgba = pattern(3, 2);
  const uint64_t b = new_texture();
  // Creation from pixels does not round: 3 x 2 stays 3 x 2. The texels go only to the renderer, so
  // later operations that need a pixel copy fail on such a texture.
  ASSERT_TRUE(ok(call(KelTexture_CreateTexture_pixels, {b, guest_addr(rgba.data()), 3, 2})));
  EXPECT_EQ(T(b).texture_width, 3);
  EXPECT_EQ(T(b).image_height, 2);
  EXPECT_EQ(T(b).pixels, 0u) << "no pixel copy";
  EXPECT_EQ(gpu_texels(T(b).texture_name), rgba);

  const uint64_t c = new_texture();
  ASSERT_TRUE(ok(call(KelTexture_CreateTexture, {c})));
  EXPECT_TRUE(T(c).generated);
  EXPECT_NE(T(c).texture_name, 0u);
  EXPECT_EQ(T(c).pixels, 0u);

  // Creating again releases first: the old GL texture goes.
  const uint32_t old = T(a).texture_name;
  // The old name is read before this call, because the record holds the new one afterwards.
  ASSERT_TRUE(ok(call(KelTexture_CreateTexture_size, {a, 2, 2})));
  EXPECT_FALSE(gl_ctx_is_texture(old));
  EXPECT_NE(T(a).texture_name, old);
}

TEST_F(TextureTest, CopiesAndPastes) {
  const std::vector<uint8_t> image = pattern(4, 4);
  write_file(storage_path("p.png"), png_of(4, 4, image));
  const uint64_t src = new_texture();
  ASSERT_TRUE(ok(call(KelTexture_LoadTextureFromPNGFile, {src, text("p.png"), 0})));
  const uint64_t copy = new_texture();
  ASSERT_TRUE(ok(call(KelTexture_CopyTexture, {copy, src})));
  EXPECT_EQ(pixel_copy(copy), image);
  EXPECT_EQ(gpu_texels(T(copy).texture_name), image);
  // The copy has its own pixel block. Sharing one would make the two releases in TearDown free it
  // twice.
  EXPECT_NE(T(copy).pixels, T(src).pixels);

  // CopyImage into a larger texture: one block of the smaller sizes.
  const uint64_t big = new_texture();
  ASSERT_TRUE(ok(call(KelTexture_CreateTexture_size, {big, 8, 8})));
  ASSERT_TRUE(ok(call(KelTexture_CopyImage, {big, src})));
  std::vector<uint8_t> want(8 * 8 * 4, 0);
  // The 4 x 4 source is 64 bytes and goes over in one run. Rows of the 8-wide destination take 32
  // bytes, so it fills rows 0 and 1, not a 4 x 4 corner.
  std::memcpy(want.data(), image.data(), image.size());
  EXPECT_EQ(pixel_copy(big), want);
  EXPECT_EQ(gpu_texels(T(big).texture_name), want);

  // Failures: no source, a source without a pixel copy or a paletted one, a
  // destination without a name.
  const std::vector<uint8_t> rgba = pattern(2, 2);
  const uint64_t bare = new_texture();
  ASSERT_TRUE(ok(call(KelTexture_CreateTexture_pixels, {bare, guest_addr(rgba.data()), 2, 2})));
  const uint64_t paletted = new_texture();
  ASSERT_TRUE(ok(call(KelTexture_LoadTextureFromICPBuffer,
                      {paletted, bytes_ref(icp_file(0, 8, 4, 8, 4, icp_png(palette_and_indices(8, 4))))})));
  const uint64_t fresh = new_texture();
  // Zero stands for no source; the others are a texture created from pixels, a paletted one and a
  // record that was only initialised. Both copy calls must refuse each of them.
  for (uint64_t s : {uint64_t{0}, bare, paletted, fresh}) {
    EXPECT_FALSE(ok(call(KelTexture_CopyImage, {big, s}))) << s;
    EXPECT_FALSE(ok(call(KelTexture_CopyTexture, {copy, s}))) << s;
  }
  EXPECT_FALSE(ok(call(KelTexture_CopyImage, {fresh, src})));
}

// SetImage2D pastes a rectangle cut at the image size and uploads the whole
// copy; a texture with a pixel copy but no GL name is left alone.
TEST_F(TextureTest, SetImage2DPastesARectangle) {
  const uint64_t t = new_texture();
  ASSERT_TRUE(ok(call(KelTexture_CreateTexture_size, {t, 6, 5})));  // 8 x 8
  const std::vector<uint8_t> src = pattern(4, 4);
  // Sets the registers up by hand because the call has ten arguments: the first eight go in x0 to
  // x7, and the last two, the source's width and height, go on the stack in eight-byte slots.
  // Sixteen bytes keep the stack pointer aligned.
  auto paste = [&](int dx, int dy, int w, int h, int sx, int sy, int sw, int sh) {
    uint32_t args[] = {static_cast<uint32_t>(dx), static_cast<uint32_t>(dy), static_cast<uint32_t>(w),
                       static_cast<uint32_t>(h),  static_cast<uint32_t>(sx), static_cast<uint32_t>(sy)};
    gl_frame_discard();
    for (int i = 0; i < 6; ++i) ctx_->x[2 + i] = args[i];
    ctx_->x[0] = t;
    ctx_->x[1] = guest_addr(src.data());
    const uint64_t sp = ctx_->sp;
    ctx_->sp -= 16;
    guest_write<uint64_t>(ctx_->sp, static_cast<uint32_t>(sw));
    guest_write<uint64_t>(ctx_->sp + 8, static_cast<uint32_t>(sh));
    ctx_->x[30] = kReturnMarker;
    KelTexture_SetImage2D(ctx_, 0);
    // The callee must leave the stack arguments where they are; removing them is the caller's
    // work, done on the next line.
    EXPECT_EQ(ctx_->sp, sp - 16);
    ctx_->sp = sp;
  };
  // From source (1, 1), 3 x 3 at (4, 3): cut at the image's 6 x 5.
  paste(4, 3, 3, 3, 1, 1, 4, 4);
  // The rectangle would cover columns 4 to 6 and rows 3 to 5, but a 6 x 5 image ends at column 5
  // and row 4, so 2 x 2 texels remain. Texel (4, 3) comes from source (1, 1) and (5, 4) from
  // source (2, 2), although the 8 x 8 texture has room for more.
  std::vector<uint8_t> want(8 * 8 * 4, 0);
  for (int y = 3; y < 5; ++y)
    for (int x = 4; x < 6; ++x) std::memcpy(&want[4 * (y * 8 + x)], &src[4 * ((y - 2) * 4 + (x - 3))], 4);
  EXPECT_EQ(pixel_copy(t), want);
  EXPECT_EQ(gpu_texels(T(t).texture_name), want);
  // A destination right of the image copies nothing but still uploads.
  const int writes = gpu_.writes;
  // Column 7 lies inside the 8-wide texture but outside the 6-wide image, which again shows that
  // the image size sets the limit.
  paste(7, 0, 2, 2, 0, 0, 4, 4);
  EXPECT_EQ(pixel_copy(t), want);
  EXPECT_GT(gpu_.writes, writes);
  // No GL name but a pixel copy: nothing at all.
  const uint32_t name = T(t).texture_name;
  // Clears the name behind the API's back to get a record with pixels but no GL texture. The real
  // name is put back below, so the later checks and the release in TearDown still find the GL
  // texture.
  guest_ptr<KelTexture>(t)->texture_name = 0;
  const int before = gpu_.writes;
  paste(0, 0, 4, 4, 0, 0, 4, 4);
  call(KelTexture_Flush, {t});
  EXPECT_EQ(pixel_copy(t), want);
  EXPECT_EQ(gpu_.writes, before);
  guest_ptr<KelTexture>(t)->texture_name = name;

  // The decoded form pastes a whole encoded image at (x, y).
  call(KelTexture_SetImage2D_bytes, {t, bytes_ref(png_of(4, 4, src)), 1, 2, 0});
  // At (1, 2) the four columns fit, but only rows 2 to 4 lie in the image, so the source's last
  // row is dropped.
  for (int y = 2; y < 5; ++y)
    for (int x = 1; x < 5; ++x) std::memcpy(&want[4 * (y * 8 + x)], &src[4 * ((y - 2) * 4 + (x - 1))], 4);
  EXPECT_EQ(pixel_copy(t), want);

  // Flush uploads the copy again.
  std::memset(guest_ptr<uint8_t>(T(t).pixels), 9, 4);
  // The bytes were changed directly in the pixel copy, which does not reach the renderer by
  // itself; the 9 read below arrives through this call.
  call(KelTexture_Flush, {t});
  EXPECT_EQ(gpu_texels(T(t).texture_name)[0], 9);
}

TEST_F(TextureTest, FiltersAndWrapsActOnTheBoundTexture) {
  const uint64_t t = new_texture();
  ASSERT_TRUE(ok(call(KelTexture_CreateTexture_size, {t, 4, 4})));
  // The filter and wrap calls set parameters on whatever texture is bound, so the bind has to come
  // first for the record r to show the changes.
  call(KelTexture_Bind, {t});
  EXPECT_EQ(gl_context.bound_texture, T(t).texture_name);
  const TextureRecord* r = texture_find(T(t).texture_name);
  ASSERT_NE(r, nullptr);
  call(KelTexture_SetInterpolateFilter, {t, gl::NEAREST, gl::LINEAR});
  EXPECT_EQ(r->min_filter, gl::NEAREST);
  EXPECT_EQ(r->mag_filter, gl::LINEAR);
  EXPECT_EQ(T(t).min_filter, static_cast<int32_t>(gl::NEAREST));
  // SetInterpolateFilter both stores the filters and applies them, while this call only applies
  // them. That lets ApplyInterpolateFilter bring back the stored pair, NEAREST and LINEAR,
  // afterwards.
  call(KelTexture_ChangeInterpolateFilter, {t, gl::LINEAR, gl::NEAREST});
  EXPECT_EQ(r->min_filter, gl::LINEAR);
  EXPECT_EQ(T(t).min_filter, static_cast<int32_t>(gl::NEAREST)) << "not stored";
  call(KelTexture_ApplyInterpolateFilter, {t});
  EXPECT_EQ(r->min_filter, gl::NEAREST);
  EXPECT_EQ(r->mag_filter, gl::LINEAR);
  call(KelTexture_SetWrapMode, {t, gl::REPEAT, gl::CLAMP_TO_EDGE});
  EXPECT_EQ(r->wrap_s, gl::REPEAT);
  EXPECT_EQ(r->wrap_t, gl::CLAMP_TO_EDGE);
}

// Defaults: format 0, GL_MODULATE, white, an add colour that adds nothing.
// Release gives back the GL texture and the copies and keeps the manager's
// fields.
TEST_F(TextureTest, InitializeAndRelease) {
  const uint64_t t = new_texture();
  const KelTexture& k = T(t);
  EXPECT_EQ(k.format, 0);
  EXPECT_EQ(k.env_mode, 0x2100);
  EXPECT_EQ(k.color.r, 1.0f);
  EXPECT_EQ(k.color.a, 1.0f);
  EXPECT_EQ(k.add_color.r, 0.0f);
  EXPECT_EQ(k.add_color.a, 0.0f);
  EXPECT_EQ(k.index, 0);
  EXPECT_EQ(k.owner, 0u);

  write_file(storage_path("p.png"), png_of(2, 2, pattern(2, 2)));
  ASSERT_TRUE(ok(call(KelTexture_LoadTextureFromPNGFile, {t, text("p.png"), 0})));
  // Non-zero values, each different, so that a Release that cleared or mixed up these fields would
  // be seen.
  guest_ptr<KelTexture>(t)->index = 17;
  guest_ptr<KelTexture>(t)->reference_id = 5;
  guest_ptr<KelTexture>(t)->reference_count = 2;
  guest_ptr<KelTexture>(t)->owner = 0x1234;
  const uint32_t name = k.texture_name;
  // Counted after the load, when the record owns two blocks, so Release must lower the count by
  // exactly two.
  const int32_t blocks = memory_lists().block_count;
  call(KelTexture_Release, {t});
  EXPECT_FALSE(gl_ctx_is_texture(name));
  EXPECT_EQ(memory_lists().block_count, blocks - 2) << "the pixel copy and the name";
  EXPECT_EQ(k.texture_name, 0u);
  EXPECT_FALSE(k.generated);
  EXPECT_EQ(k.pixels, 0u);
  EXPECT_EQ(k.texture_width, 0);
  EXPECT_EQ(k.index, 17);
  EXPECT_EQ(k.reference_id, 5);
  EXPECT_EQ(k.reference_count, 2);
  EXPECT_EQ(k.owner, 0x1234u);
  call(KelTexture_InitReferenceWork, {t});
  EXPECT_EQ(k.reference_id, 0);
  EXPECT_EQ(k.reference_count, 0);
}

// After a context loss the record's name no longer names a texture:
// ReCreateCheck makes a new one from the pixel copy (RGBA or paletted);
// with a valid name it does nothing.
TEST_F(TextureTest, ReCreateCheckAfterAContextLoss) {
  write_file(storage_path("p.png"), png_of(3, 3, pattern(3, 3)));
  const uint64_t rgba = new_texture();
  ASSERT_TRUE(ok(call(KelTexture_LoadTextureFromPNGFile, {rgba, text("p.png"), 0})));
  const uint64_t paletted = new_texture();
  ASSERT_TRUE(ok(call(KelTexture_LoadTextureFromICPBuffer,
                      {paletted, bytes_ref(icp_file(0, 8, 4, 8, 4, icp_png(palette_and_indices(8, 4))))})));
  // Gives the paletted texture a filter other than LINEAR, so the check at the end of the loop can
  // tell the record's stored filter from the one PNG loading sets.
  call(KelTexture_SetInterpolateFilter, {paletted, gl::NEAREST, gl::NEAREST});
  for (uint64_t t : {rgba, paletted}) {
    SCOPED_TRACE(t == rgba ? "rgba" : "paletted");
    const uint32_t old = T(t).texture_name;
    const std::vector<uint8_t> texels = gpu_texels(old);
    ASSERT_FALSE(texels.empty());
    EXPECT_TRUE(ok(call(KelTexture_ReCreateCheck, {t})));
    EXPECT_EQ(T(t).texture_name, old) << "a valid name is kept";
    // Deletes the GL texture through the name inside the record. GL does not write to that field,
    // so the record keeps a number that names nothing, as it does after a context loss.
    call(glDeleteTextures, {1, t + offsetof(KelTexture, texture_name)});
    ASSERT_FALSE(gl_ctx_is_texture(old));
    EXPECT_TRUE(ok(call(KelTexture_ReCreateCheck, {t})));
    const uint32_t now = T(t).texture_name;
    EXPECT_NE(now, old);
    EXPECT_TRUE(gl_ctx_is_texture(now));
    // Equal texels show that the pixel copy was enough to rebuild the picture; for the paletted
    // texture this includes expanding its palette again.
    EXPECT_EQ(gpu_texels(now), texels);
    EXPECT_EQ(texture_find(now)->min_filter, static_cast<uint32_t>(T(t).min_filter));
  }
  // Without a pixel copy there is nothing to make again.
  const std::vector<uint8_t> raw = pattern(2, 2);
  const uint64_t bare = new_texture();
  ASSERT_TRUE(ok(call(KelTexture_CreateTexture_pixels, {bare, guest_addr(raw.data()), 2, 2})));
  const uint32_t old = T(bare).texture_name;
  call(glDeleteTextures, {1, bare + offsetof(KelTexture, texture_name)});
  // Calls ReCreate directly, without the check for a valid name. It reports success, yet the
  // record keeps its dead name, so a true result does not mean that the texture can be drawn.
  EXPECT_TRUE(ok(call(KelTexture_ReCreate, {bare})));
  EXPECT_EQ(T(bare).texture_name, old);
}

}  // namespace

// KelAnmData and KelAnmCtrl on blobs from the test suite's builder: loop
// records, frame lookup, a frame's cells at the renderer (corners, texture
// coordinates, tints, skipped cells, the half-texel inset), the bounding
// rectangle, the part sizes, broken blobs in tracked memory bound empty; the
// animation control's operations and the manager's walks.
#include "game/engine/scene/anm_data.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "game/engine/graphics/images.guest.h"
#include "game/engine/platform/memory_lists.guest.h"
#include "game/engine/scene/anm_ctrl.guest.h"
#include "game/engine/scene/anm_ctrl.h"
#include "game/engine/scene/anm_data.guest.h"
#include "game/engine/scene/scene_pool.guest.h"
#include "support/anm_blob.h"
#include "support/drawing_fixture.h"

namespace {

using anm_test::Anime;
using anm_test::Blob;
using anm_test::Cell;
using anm_test::Frame;
using anm_test::Loop;
using anm_test::Part;

// Sets up the drawing object and the memory lists, and wraps the binding's calls so that tests can
// pass plain values and read plain results. Tests choose between untracked and tracked to decide
// which way SetData binds a blob: taken as it is, or checked against the extent of its allocation.
class AnmTest : public DrawingTest {
 protected:
  void SetUp() override {
    DrawingTest::SetUp();
    call(startMemoryCtrlUse);
    // The first tracked allocation initialises the lists (and empties the
    // type stack).
    call(FREE_, {call(MALLOC_, {1})});
  }

  // The blob in memory outside the memory lists, with room in front of it
  // (the binding looks for a block header there).
  uint64_t untracked(const Blob& b) {
    // The 64 zero bytes cannot pass for the header of this buffer, because a header must hold the
    // buffer's own address. SetData therefore skips the range checks for every blob made here.
    blobs_.emplace_back(64, 0);
    blobs_.back().insert(blobs_.back().end(), b.bytes.begin(), b.bytes.end());
    return guest_addr(blobs_.back().data()) + 64;
  }
  // The blob in a game allocation of its own size (less `short_by`).
  uint64_t tracked(const Blob& b, size_t short_by = 0) {
    // The requested size becomes the extent that SetData checks against, so a short_by of 1 cuts
    // the last byte off both the allocation and the copy.
    const uint64_t p = call(MALLOC_, {static_cast<uint32_t>(b.bytes.size() - short_by)});
    std::memcpy(guest_ptr<uint8_t>(p), b.bytes.data(), b.bytes.size() - short_by);
    return p;
  }
  // The binding starts zeroed, so texel_inset is false until a test sets it. Returning it by value
  // is fine, since its table fields are addresses inside the blob and not inside the struct.
  KelAnmData bind(uint64_t buffer, int32_t offset = 0) {
    KelAnmData d{};
    call(KelAnmData_SetData, {guest_addr(&d), buffer, static_cast<uint32_t>(offset)});
    return d;
  }
  // A negative animation or time travels as its 32-bit pattern, and w0 reads the low half of the
  // result register.
  int32_t loop_time(KelAnmData& d, int32_t anime, int32_t t) {
    call(KelAnmData_GetLoopTime, {guest_addr(&d), static_cast<uint32_t>(anime), static_cast<uint32_t>(t)});
    return w0();
  }
  int32_t frame_index(KelAnmData& d, int32_t anime, int32_t t) {
    call(KelAnmData_GetFrameIndex, {guest_addr(&d), static_cast<uint32_t>(anime), static_cast<uint32_t>(t)});
    return w0();
  }
  // The rectangle comes back by value in the first four float registers as x, y, width and height,
  // so they have to be read before another call overwrites them.
  std::array<float, 4> rect(KelAnmData& d, int32_t anime) {
    call(KelAnmData_GetAnimeRect, {guest_addr(&d), static_cast<uint32_t>(anime)});
    return {guest_float(ctx(), 0), guest_float(ctx(), 1), guest_float(ctx(), 2), guest_float(ctx(), 3)};
  }
  // The position is a by-value parameter whose address is handed over, which holds because the
  // call reads it before returning.
  void draw(KelAnmData& d, const uint64_t* list, int32_t anime, int32_t time, vector3 at = {0, 0, 0}, int32_t flip = 0,
            uint32_t color = 0xFFFFFFFFu) {
    call(KelAnmData_Draw, {guest_addr(&d), self(), guest_addr(list), static_cast<uint32_t>(anime),
                           static_cast<uint32_t>(time), guest_addr(&at), static_cast<uint32_t>(flip), color});
  }
  // The x of the first corner of every draw.
  static std::vector<float> drawn_x() {
    // Draws are recorded in the order of the cells, so comparing this list with an expected one
    // checks which cells were drawn and also their order.
    std::vector<float> xs;
    for (const DrawRecord& d : gl_frame.draws) xs.push_back(submitted(d, gl::TRIANGLE_STRIP)[0].pos[0]);
    return xs;
  }
  void expect_matrix_back() {
    // Depth 0 means that each push met its pop. The indices divisible by 5 are 0, 5, 10 and 15,
    // the diagonal, so the loop expects the identity matrix; a translation left behind would shift
    // every later draw.
    EXPECT_EQ(g().stack_depth, 0);
    for (int k = 0; k < 16; ++k) EXPECT_EQ(g().matrix[0].m[k], k % 5 == 0 ? 1.0f : 0.0f) << k;
  }

  // Keeps the untracked blobs alive for the whole test, as bindings hold raw addresses into them.
  // Adding a blob may move the inner vectors, but their heap buffers stay where they are, so
  // earlier addresses remain valid.
  std::vector<std::vector<uint8_t>> blobs_;
};

// One cell per frame at x = 10 x the frame's number, 1 texel part.
Anime frames_of(std::vector<int16_t> durations, std::vector<Loop> loops = {}) {
  Anime a;
  // The x position names the frame, so a draw at x 20 can only be frame 2 and tests can read the
  // chosen frame off the renderer.
  for (size_t k = 0; k < durations.size(); ++k)
    a.frames.push_back({durations[k], {Cell{0, static_cast<int16_t>(10 * k), 0}}});
  a.loops = std::move(loops);
  return a;
}

TEST_F(AnmTest, LoopRecordsFoldTheTime) {
  // Each loop record is {start, end, limit}; a limit of 0 or less means no limit. The frames play
  // no part here and only make the animations well formed.
  const Blob b = anm_test::build({0}, {{0, 0, 0, 1, 1}},
                                 {frames_of({1}, {{0, 8, 0}}), frames_of({1}, {{8, 16, 40}, {50, 60, 0}}),
                                  frames_of({1}, {{0, 8, 0}, {5, 6, 0}}), frames_of({1}, {{10, 10, 0}, {12, 14, 0}})});
  KelAnmData d = bind(untracked(b));
  struct Case {
    int32_t anime, time, want;
    const char* what;
  };
  // A fold is start + (time - start) % (end - start). For {8, 16, 40}, time 30 gives 8 + 22 % 8 =
  // 14 and time 40 gives 8 + 32 % 8 = 8. Time 65 is past that limit and goes on unchanged to {50,
  // 60, 0}, giving 50 + 15 % 10 = 55. Records are applied in order, each to the result of the one
  // before, and the walk ends at the first start beyond the current time.
  const Case cases[] = {
      {0, 20, 4, "{0, 8, 0} loops for ever"},
      {0, 7, 7, "inside the range"},
      {0, -3, -3, "before the first start"},
      {1, 30, 14, "{8, 16, 40}: 30 folds"},
      {1, 40, 8, "at the limit it still folds"},
      {1, 41, 41, "past the limit: left, and 50 lies beyond"},
      {1, 65, 55, "the later record folds what the first left"},
      {2, 20, 4, "a later record whose start lies beyond the folded time is not applied"},
      {3, 13, 13, "an empty range is skipped, the next applies"},
      {3, 15, 13, "the next record folds"},
  };
  for (const Case& c : cases) EXPECT_EQ(loop_time(d, c.anime, c.time), c.want) << c.what;
}

// Covers both ends of the lookup: a negative time gives frame 0, and a time past the total stays
// on the last frame, because without a loop record nothing folds it back.
TEST_F(AnmTest, FrameLookupHoldsTheLastFrame) {
  const Blob b = anm_test::build({0}, {{0, 0, 0, 1, 1}}, {frames_of({3, 3, 3}), frames_of({5})});
  KelAnmData d = bind(untracked(b));
  // Durations are subtracted until the time turns negative. Time 5 goes to 2 and then -1, so frame
  // 1; time 6 goes to 3 and then 0, which is not negative, so the lookup falls through to frame 2.
  // The boundary thus belongs to the later frame.
  const std::pair<int32_t, int32_t> times[] = {{0, 0}, {2, 0}, {3, 1}, {5, 1}, {6, 2}, {100, 2}, {-1, 0}};
  for (auto [t, want] : times) EXPECT_EQ(frame_index(d, 0, t), want) << t;
  // An animation with fewer than two frames answers 0 without looking at the duration.
  EXPECT_EQ(frame_index(d, 1, 50), 0) << "one frame";
  // Draw: the loop time and then the frame, at the frame's cell.
  const KelTexture t = texture(4, 4, 4, 4);
  const uint64_t list[1] = {guest_addr(&t)};
  for (auto [time, frame] : times) {
    gl_frame_clear_lists();
    draw(d, list, 0, time);
    // With no loop records the loop step leaves the time alone, so the drawn x has to agree with
    // the direct lookup above.
    EXPECT_EQ(drawn_x(), std::vector<float>{10.0f * frame}) << time;
  }
}

// Three cells of one frame in table order: texture 1 (list slot null) is
// skipped, a part past the table and a negative part too; the rest drawn at
// the position, each cell's corners, texture coordinates and tint.
TEST_F(AnmTest, FrameCellsAtTheRenderer) {
  Anime a;
  a.frames.push_back({1,
                      {Cell{0, 10, 20, 0, 0xFF0000FFu}, Cell{1, 0, 0}, Cell{2, 30, 5, 0, 0x336699FFu}, Cell{3, 0, 0},
                       Cell{-1, 0, 0}, Cell{4, 0, 0}}});
  // Parts 3 and 4 are inside the table of five; what rules them out is their texture index, 3 and
  // -1, against three textures. The cell with part -1 fails earlier, on the part number itself. Of
  // the six cells only the first and third can draw.
  const Blob b = anm_test::build(
      {0, 1, 2}, {{0, 2, 4, 8, 4}, {1, 0, 0, 4, 4}, {0, 8, 0, 4, 8}, {3, 0, 0, 2, 2}, {-1, 0, 0, 2, 2}}, {a});
  KelAnmData d = bind(untracked(b));
  const KelTexture t = texture(16, 16, 16, 16);
  const uint64_t list[3] = {guest_addr(&t), 0, guest_addr(&t)};
  struct Case {
    uint32_t color;
    bool inset;
    uint32_t want_first, want_second;
  };
  // Worked for 0x336699FF under 0x80808080: 0x33 is 51, and 51 x 128 / 255 = 25.6 becomes 25, or
  // 0x19; 0x66 gives 51.2, so 0x33; 0x99 gives 76.8, so 0x4C. White is the one colour that skips
  // the multiplication, which is why 0xFFFFFFFE has a row of its own.
  const Case cases[] = {
      {0xFFFFFFFFu, false, 0xFF0000FFu, 0x336699FFu},
      {0x80808080u, false, 0x80000080u, 0x19334C80u},  // a x b / 255 rounded down
      {0xFFFFFFFEu, false, 0xFF0000FEu, 0x336699FEu},  // any other value tints
      {0xFFFFFFFFu, true, 0xFF0000FFu, 0x336699FFu},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.color);
    // The flag is read from the binding at draw time, so it can be switched between draws without
    // binding the blob again.
    d.texel_inset = c.inset;
    gl_frame_clear_lists();
    draw(d, list, 0, 0, {100, 50, 0}, 0, c.color);
    expect_matrix_back();
    ASSERT_EQ(gl_frame.draws.size(), 2u) << "the null slot, the part past the table and the negative part skipped";
    const std::vector<FrameVertex> first = submitted(gl_frame.draws[0], gl::TRIANGLE_STRIP);
    const std::vector<FrameVertex> second = submitted(gl_frame.draws[1], gl::TRIANGLE_STRIP);
    // The strip's corners run top left, top right, bottom left, bottom right. The first cell
    // starts at (100 + 10, 50 + 20) and takes its part's size of 8 x 4; the second starts at (130,
    // 55) and is 4 x 8. The inset changes only the source rectangle, so these hold for all rows.
    EXPECT_EQ(positions(first), (std::vector<std::array<float, 2>>{{110, 70}, {118, 70}, {110, 74}, {118, 74}}));
    EXPECT_EQ(positions(second), (std::vector<std::array<float, 2>>{{130, 55}, {134, 55}, {130, 63}, {134, 63}}));
    // Part 0 is (2, 4, 8, 4) of a 16 x 16 texture; the inset moves the
    // edges in by half a texel, which the texture coordinates truncate.
    const float right = c.inset ? 9 : 10, bottom = c.inset ? 7 : 8;
    // With the inset the source starts at (2.5, 4.5) and measures 7 x 3, so its far corner is
    // (9.5, 7.5), which truncates to 9 and 7. The near corner truncates back to 2 and 4, the same
    // as without the inset.
    EXPECT_EQ(first[0].uv[0], 2 / 16.0f);
    EXPECT_EQ(first[0].uv[1], 4 / 16.0f);
    EXPECT_EQ(first[3].uv[0], right / 16.0f);
    EXPECT_EQ(first[3].uv[1], bottom / 16.0f);
    // Packs the float channels back into 0xRRGGBBAA. Rounding is needed because a byte divided by
    // 255 and multiplied again can land just below the whole number.
    auto colour = [](const FrameVertex& v) {
      uint32_t out = 0;
      for (int k = 0; k < 4; ++k) out = out << 8 | static_cast<uint32_t>(std::lround(v.col[k] * 255));
      return out;
    };
    EXPECT_EQ(colour(first[0]), c.want_first);
    EXPECT_EQ(colour(second[0]), c.want_second);
  }
  // An animation number outside the table draws nothing.
  gl_frame_clear_lists();
  // The table holds one animation, so 1 is the first number past it. Both calls return before the
  // first matrix push.
  draw(d, list, 1, 0);
  draw(d, list, -1, 0);
  EXPECT_TRUE(gl_frame.draws.empty());
}

// With one texture the list holds texture 0 alone: the cells of texture 0
// are drawn as with the list form, those of texture 1 skipped.
TEST_F(AnmTest, OneTextureDrawHoldsTextureZeroOnly) {
  Anime a;
  a.frames.push_back({1, {Cell{0, 0, 0}, Cell{1, 20, 0}, Cell{0, 40, 0}}});
  const Blob b = anm_test::build({0, 1}, {{0, 0, 0, 2, 2}, {1, 0, 0, 2, 2}}, {a});
  KelAnmData d = bind(untracked(b));
  const KelTexture t = texture(4, 4, 4, 4);
  const vector3 at{5, 6, 0};
  // Both slots hold the same texture, so the list form draws all three cells. Any cell missing
  // from the second call is then due to the length of its list alone.
  const uint64_t list[2] = {guest_addr(&t), guest_addr(&t)};
  draw(d, list, 0, 0, at);
  EXPECT_EQ(drawn_x(), (std::vector<float>{5, 25, 45})) << "the list form";
  gl_frame_clear_lists();
  // The middle cell's texture 1 passes the test against the blob's count of 2 and is stopped only
  // by the list length of 1; reading slot 1 would go past the single entry on the stack.
  call(KelAnmData_Draw_texture, {guest_addr(&d), self(), guest_addr(&t), 0, 0, guest_addr(&at), 0, 0xFFFFFFFFu});
  expect_matrix_back();
  EXPECT_EQ(drawn_x(), (std::vector<float>{5, 45}));
}

TEST_F(AnmTest, AnimeRectAndPartSizes) {
  Anime cells;
  cells.frames.push_back({1, {Cell{0, -5, 3}, Cell{1, 20, -7}}});
  cells.frames.push_back({1, {Cell{0, 2, 40, 0, 0, 90}}});  // rotation ignored
  Anime none;
  none.frames.push_back({1, {Cell{2, 0, 0}, Cell{-1, 0, 0}}});
  const Blob b = anm_test::build({0}, {{0, 0, 0, 10, 6}, {0, 0, 0, 4, 4}, {1, 0, 0, 9, 9}}, {cells, none});
  KelAnmData d = bind(untracked(b));
  // The box covers the cells of all frames. In x the cells span -5 to 5, 20 to 24 and 2 to 12, so
  // -5 to 24, a width of 29. In y they span 3 to 9, -7 to -3 and 40 to 46, so -7 to 46, a height
  // of 53.
  EXPECT_EQ(rect(d, 0), (std::array<float, 4>{-5, -7, 29, 53}));
  const float big = std::bit_cast<float>(0x7F7FFFEEu), inf = std::numeric_limits<float>::infinity();
  // With no cell to narrow it, the minimum stays at big and the maximum at -big, and -big - big
  // overflows to minus infinity. Callers therefore get a different answer for an animation with
  // nothing drawable than the zero rectangle of a number outside the table.
  EXPECT_EQ(rect(d, 1), (std::array<float, 4>{big, big, -inf, -inf})) << "no drawable cells";
  EXPECT_EQ(rect(d, -1), (std::array<float, 4>{0, 0, 0, 0}));
  EXPECT_EQ(rect(d, 2), (std::array<float, 4>{0, 0, 0, 0})) << "animeCount";

  // The -9 entries are markers: a refused part number must leave all four outputs as they were, so
  // the caller has to look at the returned flag.
  std::array<int32_t, 4> out = {-9, -9, -9, -9};
  auto size = [&](int32_t part) {
    call(KelAnmData_GetUVDataSize, {guest_addr(&d), static_cast<uint32_t>(part), guest_addr(&out[0]),
                                    guest_addr(&out[1]), guest_addr(&out[2]), guest_addr(&out[3])});
    return w0();
  };
  EXPECT_EQ(size(3), 0) << "partCount";
  EXPECT_EQ(size(-1), 0);
  EXPECT_EQ(out, (std::array<int32_t, 4>{-9, -9, -9, -9})) << "untouched";
  EXPECT_EQ(size(1), 1);
  EXPECT_EQ(out, (std::array<int32_t, 4>{0, 0, 4, 4}));
}

// A part drawn at a position, with both texture-list forms, and stretched by
// DrawUVDataEx: each draw as PushMatrix, Translate, DrawImageEx with the
// part's source rectangle and the anchor, transform and colour arguments,
// PopMatrix make it (vertices, texture coordinates and colours at the
// renderer), whatever texelInset says. A part outside the table, one whose
// texture index lies outside the list, or whose slot is null draws nothing.
TEST_F(AnmTest, DrawUVData) {
  // Part 0 is the only one that can draw. Part 1 points to the list's null slot, part 2 to texture
  // 2 of a two-texture blob, and part 3 to texture -1.
  const Blob b = anm_test::build({0, 1}, {{0, 4, 0, 4, 2}, {1, 0, 0, 4, 4}, {2, 0, 0, 2, 2}, {-1, 0, 0, 2, 2}}, {});
  KelAnmData d = bind(untracked(b));
  const KelTexture t = texture(8, 8, 8, 8);
  const uint64_t list[2] = {guest_addr(&t), 0};
  const vector3 at{10, 20, 0};
  auto uv_data = [&](int32_t part, int32_t anchor, int32_t transform, uint32_t colour) {
    call(KelAnmData_DrawUVData, {guest_addr(&d), self(), guest_addr(list), static_cast<uint32_t>(part), guest_addr(&at),
                                 static_cast<uint32_t>(anchor), static_cast<uint32_t>(transform), colour});
  };
  auto uv_data_one = [&](int32_t part, int32_t anchor, int32_t transform, uint32_t colour) {
    call(KelAnmData_DrawUVData_texture,
         {guest_addr(&d), self(), guest_addr(&t), static_cast<uint32_t>(part), guest_addr(&at),
          static_cast<uint32_t>(anchor), static_cast<uint32_t>(transform), colour});
  };
  auto uv_data_ex = [&](int32_t part, int32_t anchor, int32_t transform, uint32_t colour) {
    // The last three arguments go into 8-byte stack slots, which the function reads at sp, sp + 8
    // and sp + 16. They need 24 bytes; 32 keeps sp aligned to 16. The context is shared by later
    // calls, so sp must be put back afterwards.
    ctx()->sp -= 32;
    guest_write<uint64_t>(ctx()->sp, static_cast<uint32_t>(anchor));
    guest_write<uint64_t>(ctx()->sp + 8, static_cast<uint32_t>(transform));
    guest_write<uint64_t>(ctx()->sp + 16, colour);
    call(KelAnmData_DrawUVDataEx,
         {guest_addr(&d), self(), guest_addr(list), static_cast<uint32_t>(part), 30, 40, 16, 8});
    ctx()->sp += 32;
  };
  // The same draw made by hand: part 0 is (4, 0, 4, 2).
  auto by_hand = [&](float x, float y, float w, float h, int32_t anchor, int32_t transform, uint32_t colour) {
    // Serves as the reference: if DrawImageEx changes, both sides of the comparison change
    // together, and the cases below keep testing only how the arguments are passed on.
    call(KelGraphics3D_PushMatrix, {self()});
    call(KelGraphics3D_Translate, {self()}, {x, y, 0});
    call(KelGraphics3D_DrawImageEx,
         {self(), guest_addr(&t), static_cast<uint32_t>(transform), colour, static_cast<uint32_t>(anchor)},
         {0, 0, w, h, 4, 0, 4, 2});
    call(KelGraphics3D_PopMatrix, {self()});
  };
  auto one_draw = [&](const std::function<void()>& fn) {
    gl_frame_clear_lists();
    fn();
    expect_matrix_back();
    // An EXPECT is used since an ASSERT cannot return from a lambda with a result. When the count
    // is wrong, the empty vector makes the caller's size check fail instead of indexing a missing
    // draw.
    EXPECT_EQ(gl_frame.draws.size(), 1u);
    return gl_frame.draws.size() == 1 ? submitted(gl_frame.draws[0], gl::TRIANGLE_STRIP) : std::vector<FrameVertex>{};
  };
  auto same = [](const std::vector<FrameVertex>& got, const std::vector<FrameVertex>& want) {
    // An ASSERT is possible here because the lambda returns nothing; it leaves only the lambda,
    // which is enough to keep the loop within both vectors. The loop then compares bytes, so even
    // 0.0 against -0.0 would count as a difference.
    ASSERT_EQ(got.size(), want.size());
    for (size_t k = 0; k < want.size(); ++k)
      EXPECT_EQ(std::memcmp(&got[k], &want[k], sizeof(FrameVertex)), 0) << "vertex " << k;
  };

  // At the renderer: the corners from the position, the part's texels of
  // the 8 x 8 texture, the colour.
  const std::vector<FrameVertex> plain = one_draw([&] { uv_data(0, 9, 0, 0x80FF4020u); });
  ASSERT_EQ(plain.size(), 4u);
  // The corners are (10, 20) plus the part's own 4 x 2. The source from (4, 0) to (8, 2) in an 8 x
  // 8 texture gives the coordinates 0.5, 0, 1 and 0.25 checked next.
  EXPECT_EQ(positions(plain), (std::vector<std::array<float, 2>>{{10, 20}, {14, 20}, {10, 22}, {14, 22}}));
  EXPECT_EQ((std::array<float, 4>{plain[0].uv[0], plain[0].uv[1], plain[3].uv[0], plain[3].uv[1]}),
            (std::array<float, 4>{0.5f, 0, 1, 0.25f}));
  EXPECT_EQ((std::array<long, 4>{std::lround(plain[0].col[0] * 255), std::lround(plain[0].col[1] * 255),
                                 std::lround(plain[0].col[2] * 255), std::lround(plain[0].col[3] * 255)}),
            (std::array<long, 4>{0x80, 0xFF, 0x40, 0x20}));
  const std::vector<FrameVertex> ex = one_draw([&] { uv_data_ex(0, 9, 0, 0xFFFFFFFFu); });
  ASSERT_EQ(ex.size(), 4u);
  EXPECT_EQ(positions(ex), (std::vector<std::array<float, 2>>{{30, 40}, {46, 40}, {30, 48}, {46, 48}}));
  EXPECT_EQ((std::array<float, 4>{ex[0].uv[0], ex[0].uv[1], ex[3].uv[0], ex[3].uv[1]}),
            (std::array<float, 4>{0.5f, 0, 1, 0.25f}))
      << "the part's own source rectangle, stretched";

  // Anchor, transform and colour reach DrawImageEx as given.
  struct Case {
    int32_t anchor, transform;
    uint32_t colour;
    bool inset;
  };
  // The last row sets the inset and still expects the uninset reference, since the part-drawing
  // path does not read that flag.
  const Case cases[] = {{9, 0, 0xFFFFFFFFu, false},
                        {2 | 16, 0, 0x80FF4020u, false},
                        {9, 1, 0x12345678u, false},
                        {4 | 32, 5, 0xFFFFFFFEu, false},
                        {9, 0, 0xFFFFFFFFu, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.anchor << " " << c.transform << " " << c.colour << " " << c.inset);
    d.texel_inset = c.inset;
    const std::vector<FrameVertex> want = one_draw([&] { by_hand(10, 20, 4, 2, c.anchor, c.transform, c.colour); });
    same(one_draw([&] { uv_data(0, c.anchor, c.transform, c.colour); }), want);
    same(one_draw([&] { uv_data_one(0, c.anchor, c.transform, c.colour); }), want);
    // The stretched form uses the place and size fixed in its helper, so it needs a reference of
    // its own.
    same(one_draw([&] { uv_data_ex(0, c.anchor, c.transform, c.colour); }),
         one_draw([&] { by_hand(30, 40, 16, 8, c.anchor, c.transform, c.colour); }));
  }
  d.texel_inset = false;

  // Nothing drawn: the null slot (part 1), texture index textureCount (part
  // 2) and -1 (part 3), parts -1 and partCount; with one texture, a part of
  // texture 1.
  gl_frame_clear_lists();
  // The table has four parts, so 4 is the first number past it.
  for (int32_t part : {1, 2, 3, 4, -1}) {
    uv_data(part, 9, 0, 0xFFFFFFFFu);
    uv_data_ex(part, 9, 0, 0xFFFFFFFFu);
  }
  // Part 1 returns early because its texture is not 0. Part 4 is outside the table, so its record
  // is not read for that test, and the call goes on to the common bounds check, which refuses it.
  uv_data_one(1, 9, 0, 0xFFFFFFFFu);
  uv_data_one(4, 9, 0, 0xFFFFFFFFu);
  expect_matrix_back();
  EXPECT_TRUE(gl_frame.draws.empty());
}

// Binding keeps texelInset, and so does copying a binding.
TEST_F(AnmTest, BindingKeepsTexelInset) {
  const Blob b = anm_test::build({0}, {{0, 0, 0, 1, 1}}, {frames_of({1})});
  KelAnmData d{};
  // The blob carries no such flag; it belongs to the control of the drawing and has to survive
  // SetData replacing the other fields.
  d.texel_inset = true;
  call(KelAnmData_SetData, {guest_addr(&d), untracked(b), 0});
  EXPECT_TRUE(d.texel_inset);
  EXPECT_EQ(d.anime_count, 1);
  KelAnmData copy{};
  call(KelAnmData_CopyData, {guest_addr(&copy), guest_addr(&d)});
  // The flag kept is the target's own: false here, although the source has true.
  EXPECT_FALSE(copy.texel_inset);
  EXPECT_EQ(copy.data, d.data);
  EXPECT_EQ(copy.cell_table, d.cell_table);
}

// In a game allocation, every offset, record and range must lie inside the
// block: each broken blob binds empty, draws nothing and has a zero
// rectangle; the whole blob, also at an offset inside its block, binds.
TEST_F(AnmTest, BrokenBlobsInTrackedMemoryBindEmpty) {
  // Two frames share a table of three cells, the first taking cells 0 and 1 and the second cell 2.
  // Their durations add up to 4, the end of the loop.
  Anime a;
  a.frames.push_back({2, {Cell{0, 1, 1}, Cell{0, 2, 2}}});
  a.frames.push_back({2, {Cell{0, 3, 3}}});
  a.loops.push_back({0, 4, 0});
  const Blob good = anm_test::build({0}, {{0, 0, 0, 2, 2}}, {a});
  const KelTexture t = texture(4, 4, 4, 4);
  const uint64_t list[1] = {guest_addr(&t)};

  struct Case {
    const char* what;
    std::function<void(Blob&)> brk;
    size_t short_by;
  };
  // Each entry damages one value at its byte offset: header words are 4 bytes apart, so 4 * 5 is
  // the cell table's offset and 4 * 2 the animation table's. The cell range case raises the second
  // frame's count to 2, asking for cells 2 and 3 of three. The huge first frame checks that the
  // range test does not overflow, as it compares against the remaining room instead of adding.
  const Case cases[] = {
      {"a header offset past the end", [](Blob& b) { b.put<int32_t>(4 * 5, 100000); }, 0},
      {"a negative header offset", [](Blob& b) { b.put<int32_t>(4 * 2, -8); }, 0},
      {"the info record past the end", [](Blob& b) { b.put<uint32_t>(0, static_cast<uint32_t>(b.bytes.size() - 4)); },
       0},
      {"more animations than the table holds", [](Blob& b) { b.put<uint32_t>(b.info, 1000); }, 0},
      {"more parts than the table holds", [](Blob& b) { b.put<int16_t>(b.info + 4, 30000); }, 0},
      {"more texture references than fit", [](Blob& b) { b.put<int16_t>(b.info + 6, 30000); }, 0},
      {"a frame range past the end", [](Blob& b) { b.put<uint32_t>(b.animes, 500); }, 0},
      {"a negative first frame", [](Blob& b) { b.put<int32_t>(b.animes + 4, -1); }, 0},
      {"a huge first frame", [](Blob& b) { b.put<int32_t>(b.animes + 4, 0x7FFFFFFF); }, 0},
      {"a loop range past the end", [](Blob& b) { b.put<int32_t>(b.animes + 8, 100000); }, 0},
      {"a negative first loop", [](Blob& b) { b.put<int32_t>(b.animes + 12, -2); }, 0},
      {"a cell range past the end", [](Blob& b) { b.put<int16_t>(b.frames + 8 + 2, 2); }, 0},
      {"a negative first cell", [](Blob& b) { b.put<int32_t>(b.frames + 4, -1); }, 0},
      {"the block ends inside the last cell", [](Blob&) {}, 1},
      {"the block ends inside the header", [](Blob& b) { b.bytes.resize(20); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case starts from a fresh copy, so damage does not carry over and each refusal has a
    // single cause.
    Blob b = good;
    c.brk(b);
    KelAnmData d = bind(tracked(b, c.short_by));
    // A failed check leaves nothing half filled. The zero counts are what make the draw and the
    // rectangle below return before they touch a table address.
    EXPECT_EQ(d.data, 0u);
    EXPECT_EQ(d.anime_count, 0);
    EXPECT_EQ(d.part_count, 0);
    EXPECT_EQ(d.cell_table, 0u);
    gl_frame_clear_lists();
    draw(d, list, 0, 0);
    EXPECT_TRUE(gl_frame.draws.empty());
    EXPECT_EQ(rect(d, 0), (std::array<float, 4>{0, 0, 0, 0}));
  }
  // Whole, and at an offset inside its block: bound and drawn.
  for (int32_t offset : {0, 12}) {
    Blob b;
    b.bytes.assign(static_cast<size_t>(offset), 0xEE);
    b.bytes.insert(b.bytes.end(), good.bytes.begin(), good.bytes.end());
    // Table offsets count from the start of the blob, so the filler in front does not disturb
    // them. The block is still found through the buffer's address, which is why the offset is
    // passed separately and not added to the buffer.
    const uint64_t buffer = tracked(b);
    KelAnmData d = bind(buffer, offset);
    EXPECT_EQ(d.data, buffer + static_cast<uint64_t>(offset));
    EXPECT_EQ(d.anime_count, 1);
    gl_frame_clear_lists();
    draw(d, list, 0, 5);  // folds to 1: frame 0
    EXPECT_EQ(drawn_x(), (std::vector<float>{1, 2}));
  }
  // An offset that puts the blob's header past its block.
  KelAnmData d = bind(tracked(good), static_cast<int32_t>(good.bytes.size()) - 8);
  // Only 8 bytes of the block follow that offset, fewer than the 24 of the header, so binding
  // stops before it reads a table offset.
  EXPECT_EQ(d.data, 0u);
}

// ---- KelAnmCtrl ----

class AnmCtrlTest : public AnmTest {
 protected:
  void SetUp() override {
    AnmTest::SetUp();
    // Animation 0: frames of 1 at x 0, 10, 20, 30; animation 1: x 100.
    Anime one;
    // An x that no frame of animation 0 uses, so one draw tells which animation was chosen.
    one.frames.push_back({1, {Cell{0, 100, 0}}});
    blob_ = untracked(anm_test::build({0}, {{0, 0, 0, 2, 2}}, {frames_of({1, 1, 1, 1}), one}));
    // Controls store this texture's address in their image lists, so it is a member and outlives
    // the controls of a test.
    tex_ = texture(4, 4, 4, 4);
  }
  KelAnmCtrl control() {
    KelAnmCtrl c{};
    // Filling the struct with 0x5a first means a field reads as reset only if Initialize wrote it,
    // and the fields it leaves alone can be recognised.
    std::memset(&c, 0x5a, sizeof c);
    call(KelAnmCtrl_Initialize, {guest_addr(&c)});
    return c;
  }
  void bound(KelAnmCtrl& c) {
    // The data has to come first. A fresh control is in image mode, where SetImageList puts the
    // texture into a one-entry list whatever the index; with data bound, the index is held against
    // the blob's texture count.
    call(KelAnmCtrl_SetAnimeData, {guest_addr(&c), blob_, 0});
    call(KelAnmCtrl_SetImageList, {guest_addr(&c), 0, guest_addr(&tex_)});
  }
  // Hides the base fixture's draw for bindings, so within these tests a draw goes through the
  // control's own state.
  std::vector<float> draw(KelAnmCtrl& c) {
    gl_frame_clear_lists();
    call(KelAnmCtrl_Draw, {guest_addr(&c), self()});
    expect_matrix_back();
    return drawn_x();
  }
  // The image list is a block of the memory lists and the struct has no destructor, so each bound
  // control needs this call.
  void release(KelAnmCtrl& c) { call(KelAnmCtrl_Release, {guest_addr(&c)}); }

  uint64_t blob_ = 0;
  KelTexture tex_{};
};

TEST_F(AnmCtrlTest, ResetValues) {
  KelAnmCtrl c = control();
  EXPECT_TRUE(c.playing && c.release_images && c.visible);
  EXPECT_EQ(c.draw_mode, kAnmDrawImage);
  EXPECT_EQ(c.image_list, 0u);
  EXPECT_EQ(c.color, 0xFFFFFFFFu);
  EXPECT_EQ(c.scale2.x, 1.0f);
  EXPECT_EQ(c.rotation, 0.0f);
  EXPECT_EQ(c.speed, 1.0f);
  EXPECT_EQ(c.spare_word, 0u);
  EXPECT_EQ(c.anime_id_override, -1);
  EXPECT_EQ(c.anm_data.data, 0u);
  EXPECT_EQ(c.allocated, 0x5a) << "the header is not touched";
  // Compared as bits, to check the fill pattern itself and not a float value. Image mode callers
  // must therefore set the rectangle themselves.
  EXPECT_EQ(std::bit_cast<uint32_t>(c.image_rect.x), 0x5a5a5a5au) << "imageRect is not reset";
}

TEST_F(AnmCtrlTest, Operations) {
  struct Case {
    const char* what;
    std::function<void(KelAnmCtrl&)> act;
    std::vector<float> want;
  };
  // Every entry starts from a freshly bound control at animation 0, time 0, position 0, and lists
  // the x of each expected draw. For animation 0 that x is ten times the frame number, so {20}
  // means time 2.
  const Case cases[] = {
      {"bound: animation 0 at time 0", [](KelAnmCtrl&) {}, {0}},
      {"SetAnimeID restarts the time; the next Exec makes it speed",
       [&](KelAnmCtrl& c) {
         c.time = 3;
         call(KelAnmCtrl_SetAnimeID, {guest_addr(&c), 0});
         EXPECT_EQ(c.time, 0.0f);
         c.speed = 2;
         // Exec adds the speed to the time: 0 + 2 = 2, the third frame, drawn at x 20.
         call(KelAnmCtrl_Exec, {guest_addr(&c)});
         EXPECT_EQ(c.time, 2.0f);
       },
       {20}},
      {"playing clear keeps the time and still draws",
       [&](KelAnmCtrl& c) {
         c.playing = false;
         c.time = 1;
         for (int k = 0; k < 3; ++k) call(KelAnmCtrl_Exec, {guest_addr(&c)});
         EXPECT_EQ(c.time, 1.0f);
       },
       {10}},
      {"override -1 draws animeId", [](KelAnmCtrl& c) { c.anime_id = 1; }, {100}},
      {"override 0 draws animation 0", [](KelAnmCtrl& c) { c.anime_id = 1, c.anime_id_override = 0; }, {0}},
      {"time 2.9 draws as 2", [](KelAnmCtrl& c) { c.time = 2.9f; }, {20}},
      {"time -0.5 draws as 0", [](KelAnmCtrl& c) { c.time = -0.5f; }, {0}},
      {"NaN time draws as 0", [](KelAnmCtrl& c) { c.time = std::numeric_limits<float>::quiet_NaN(); }, {0}},
      {"position plus offset",
       [](KelAnmCtrl& c) {
         c.position = {5, 0, 0}, c.offset = {2, 0, 9};
       },
       {7}},
      {"invisible draws nothing", [](KelAnmCtrl& c) { c.visible = false; }, {}},
      {"SetImageList -1 changes nothing",
       [&](KelAnmCtrl& c) {
         call(KelAnmCtrl_SetImageList, {guest_addr(&c), static_cast<uint32_t>(-1), 0});
       },
       {0}},
      {"SetImageList past the texture count changes nothing",
       [&](KelAnmCtrl& c) {
         call(KelAnmCtrl_SetImageList, {guest_addr(&c), 1, 0});
       },
       {0}},
      {"a null slot draws nothing",
       [&](KelAnmCtrl& c) {
         // A null texture at a valid index is stored, unlike the calls with a bad index, and the
         // cell that uses the slot is then skipped.
         call(KelAnmCtrl_SetImageList, {guest_addr(&c), 0, 0});
       },
       {}},
      {"other draw modes draw nothing", [](KelAnmCtrl& c) { c.draw_mode = 2; }, {}},
      {"SetAnimeData(null): image mode without an image draws nothing",
       [&](KelAnmCtrl& c) {
         call(KelAnmCtrl_SetAnimeData, {guest_addr(&c), 0, 0});
         EXPECT_EQ(c.draw_mode, kAnmDrawImage);
         EXPECT_EQ(c.image_list, 0u);
       },
       {}},
      {"SetAnimeData(KelAnmData* null) too",
       [&](KelAnmCtrl& c) {
         call(KelAnmCtrl_SetAnimeData_data, {guest_addr(&c), 0});
       },
       {}},
      {"image mode: index 5 fills entry 0, drawn centred",
       [&](KelAnmCtrl& c) {
         call(KelAnmCtrl_SetAnimeData, {guest_addr(&c), 0, 0});
         // Initialize leaves this field alone, so it still holds the fill pattern here. The 4-wide
         // rectangle is centred on position 0, which puts its first corner at x -2.
         c.image_rect = {0, 0, 4, 2};
         call(KelAnmCtrl_SetImageList, {guest_addr(&c), 5, guest_addr(&tex_)});
         EXPECT_EQ(c.image_count, 1);
         EXPECT_EQ(guest_read<uint64_t>(c.image_list), guest_addr(&tex_));
       },
       {-2}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    KelAnmCtrl c = control();
    bound(c);
    k.act(c);
    EXPECT_EQ(draw(c), k.want);
    release(c);
    EXPECT_EQ(c.image_list, 0u);
  }
}

TEST_F(AnmCtrlTest, ImageListsLiveInType10AndCopiesAreSeparate) {
  KelAnmCtrl a = control();
  // Taken before any image list exists; the comparison at the end then shows whether the three
  // releases gave back every block.
  const int32_t before = memory_lists().block_count;
  // Sets a current type other than 10, so that a type left pushed by the list's allocation would
  // show in the next check.
  call(setMemoryListType, {4});
  bound(a);
  EXPECT_EQ(memory_lists().current, 4) << "type 10 pushed and popped";
  EXPECT_EQ(guest_read<MemoryBlockHeader>(a.image_list - kMemoryBlockHeaderSize).type, kAnmImageListMemoryType);
  a.position = {3, 0, 0};
  // Time 1 selects the frame at x 10, and with the position's 3 each draw lands at 13. The copies
  // below reach that value only if they carry over both the position and the time.
  a.time = 1;
  KelAnmCtrl b = control();
  call(KelAnmCtrl_CopyAnimeData, {guest_addr(&b), guest_addr(&a)});
  EXPECT_NE(b.image_list, a.image_list);
  EXPECT_EQ(b.image_count, a.image_count);
  EXPECT_EQ(draw(b), (std::vector<float>{13}));
  // Clearing a slot in one control and drawing the other tells separate lists from a shared one;
  // the two calls after it do the same in the other direction.
  call(KelAnmCtrl_SetImageList, {guest_addr(&b), 0, 0});
  EXPECT_EQ(draw(a), (std::vector<float>{13})) << "the source keeps its texture";
  call(KelAnmCtrl_SetImageList, {guest_addr(&b), 0, guest_addr(&tex_)});
  call(KelAnmCtrl_SetImageList, {guest_addr(&a), 0, 0});
  EXPECT_EQ(draw(b), (std::vector<float>{13})) << "and the copy its own";
  KelAnmCtrl p = control();
  call(KelAnmCtrl_SetParentData, {guest_addr(&p), guest_addr(&b)});
  EXPECT_EQ(draw(p), (std::vector<float>{13}));
  for (KelAnmCtrl* c : {&a, &b, &p}) release(*c);
  EXPECT_EQ(memory_lists().block_count, before);
  // Undoes the type set at the top, so that the test does not leave it current.
  call(resetMemoryListType);
}

// The manager advances and draws the managed controls of its active list.
TEST_F(AnmCtrlTest, ManagerSkipsUnmanagedControls) {
  KelObjectAllocater pool{};
  call(KelObjectAllocater_KelAnmCtrl_Create, {guest_addr(&pool), 3});
  std::vector<KelAnmCtrl*> c;
  for (int k = 0; k < 3; ++k) {
    c.push_back(guest_ptr<KelAnmCtrl>(call(KelObjectAllocater_KelAnmCtrl_Alloc, {guest_addr(&pool)})));
    bound(*c.back());
    // Places 1000 apart show in the drawn x which control a draw came from.
    c.back()->position = {1000.0f * k, 0, 0};
  }
  // The two controls are held back in different ways: clearing managed takes this one out of both
  // manager walks, while clearing playing on the next stops only its time.
  c[1]->managed = 0;
  c[2]->playing = false;
  call(KelAnmManager_Exec, {guest_addr(&pool)});
  EXPECT_EQ(c[0]->time, 1.0f);
  EXPECT_EQ(c[1]->time, 0.0f);
  EXPECT_EQ(c[2]->time, 0.0f);
  gl_frame_clear_lists();
  call(KelAnmManager_Draw, {guest_addr(&pool), self()});
  // The first control has moved on to frame 1, x 10. The third is still on frame 0 but is drawn at
  // its position, 2000. Nothing appears near 1000.
  EXPECT_EQ(drawn_x(), (std::vector<float>{10, 2000}));
  // Its own operations still work.
  call(KelAnmCtrl_Exec, {guest_addr(c[1])});
  EXPECT_EQ(c[1]->time, 1.0f);
  call(KelAnmManager_ResetList, {guest_addr(&pool)});
  EXPECT_EQ(pool.head, guest_addr(c[0]));
  EXPECT_EQ(pool.tail, 0u);
  EXPECT_EQ(pool.count, 0);
  // ResetList has cleared the count although the three controls still hold image lists, so the
  // number is put back before the pool is released.
  pool.count = 3;
  call(KelObjectAllocater_KelAnmCtrl_Release, {guest_addr(&pool)});
}

}  // namespace

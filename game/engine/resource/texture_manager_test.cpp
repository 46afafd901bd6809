/*
 * Runs the texture manager's calls against a fake GPU and checks both the records in game memory
 * and the GL textures behind them. Each test creates a table, gives some records an image through
 * the shared fixture, then drives the manager and compares names, user counts and texels. The
 * tests cover table lookup, the reference-work range, sharing by id, loss of the GL context, and
 * the final release. The manager must be initialised before its other calls and is released before
 * the engine fixture goes down.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/engine/platform/files.guest.h"
#include "game/engine/platform/memory_lists.guest.h"
#include "game/engine/resource/texture.guest.h"
#include "game/engine/resource/texture.h"
#include "game/engine/resource/texture_manager.guest.h"
#include "render/gles_entry.guest.h"
#include "support/engine_fixture.h"

namespace {

class TextureManagerTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    call(startMemoryCtrlUse);
    call(initMemoryList);
    // Initialize has to come before any other manager call, because manager_ starts with a nonzero
    // pointer and count that Release would walk as a real table.
    call(KelTextureManager_Initialize, {m()});
  }
  void TearDown() override {
    // This also runs after a test that has already released the manager; the count is then 0 and
    // the pointer null, so nothing is freed twice.
    call(KelTextureManager_Release, {m()});
    EngineTest::TearDown();
  }
  uint64_t m() { return guest_addr(&manager_); }
  uint64_t get(int32_t n) { return call(KelTextureManager_Get, {m(), static_cast<uint32_t>(n)}); }
  // Reads the record directly, without the range check and without the owner write that get()
  // performs, so a test can inspect or alter a record undisturbed. Valid only between Create and
  // Release.
  KelTexture& T(int32_t n) { return guest_ptr<KelTexture>(manager_.textures)[n]; }
  // Texture n with a w x h image of one colour and its pixel copy.
  void fill(int32_t n, int32_t w, int32_t h) {
    // Only the low byte of the returned word is compared. A failed assertion leaves fill alone,
    // not the test that called it.
    ASSERT_EQ(call(KelTexture_CreateTexture_size, {get(n), static_cast<uint32_t>(w), static_cast<uint32_t>(h)}) & 0xff,
              1u);
    uint8_t* p = guest_ptr<uint8_t>(T(n).pixels);
    // Bytes count up from n and wrap at 256, so textures with different numbers differ in content.
    // The loop covers the texture size, not the image size: a 3 x 2 image in a 4 x 2 texture takes
    // 32 bytes.
    for (int32_t i = 0; i < 4 * T(n).texture_width * T(n).texture_height; ++i) p[i] = static_cast<uint8_t>(n + i);
    call(KelTexture_Flush, {get(n)});
  }
  // The texels held by the fake GPU, or an empty vector when the name is not known. Two empty
  // results compare equal, so a match proves survival only together with a check that the name is
  // live.
  std::vector<uint8_t> gpu_texels(uint32_t name) {
    TextureRecord* r = texture_find(name);
    const FakeGpu::Tex* g = r != nullptr ? gpu_.texture_of(*r) : nullptr;
    return g != nullptr ? g->texels : std::vector<uint8_t>{};
  }

  // Nonzero filler makes the writes of Initialize visible in the first test.
  KelTextureManager manager_{0x5555, 0x5555, 0x5555, 0x5555, 0};
};

TEST_F(TextureManagerTest, TheTableAndGet) {
  EXPECT_EQ(manager_.textures, 0u);
  EXPECT_EQ(manager_.texture_count, 0);
  EXPECT_EQ(manager_.reference_first, -1);
  EXPECT_EQ(manager_.reference_last, -1);
  const int32_t blocks = memory_lists().block_count;
  call(KelTextureManager_Create, {m(), 512});
  EXPECT_EQ(memory_lists().block_count, blocks) << "ordinary array new, not a memory list";
  ASSERT_EQ(manager_.texture_count, 512);
  for (int32_t i : {0, 1, 300, 511}) {
    EXPECT_EQ(T(i).index, i);
    EXPECT_EQ(T(i).owner, m());
    EXPECT_EQ(T(i).env_mode, 0x2100);
    EXPECT_EQ(T(i).reference_count, 0);
  }
  EXPECT_EQ(get(-1), 0u);
  EXPECT_EQ(get(512), 0u);
  T(0).owner = 0;
  EXPECT_EQ(get(0), guest_addr(&T(0)));
  EXPECT_EQ(T(0).owner, m());
  EXPECT_EQ(get(511), guest_addr(&T(511)));
}

TEST_F(TextureManagerTest, TheReferenceWorkRange) {
  call(KelTextureManager_Create, {m(), 512});
  struct Case {
    int32_t first, last, want_first, want_last;
  };
  // With 512 records, 35..512 is cut to 35..511 and -5..3 becomes 0..3. 10..5 is stored as it
  // stands and is empty, while 0..0 holds one texture because both ends are inclusive.
  for (const Case& c : {Case{35, 512, 35, 511}, Case{-5, 3, 0, 3}, Case{10, 5, 10, 5}, Case{0, 0, 0, 0}}) {
    SCOPED_TRACE(testing::Message() << c.first << ".." << c.last);
    // Every texture of the range is released and freed, whatever its count.
    fill(c.want_first, 4, 4);
    T(c.want_first).reference_count = 3;
    T(c.want_first).reference_id = 9;
    call(KelTextureManager_InitReferenceWork, {m(), static_cast<uint32_t>(c.first), static_cast<uint32_t>(c.last)});
    EXPECT_EQ(manager_.reference_first, c.want_first);
    EXPECT_EQ(manager_.reference_last, c.want_last);
    const bool inside = c.want_first <= c.want_last;
    EXPECT_EQ(T(c.want_first).texture_name == 0, inside);
    EXPECT_EQ(T(c.want_first).reference_count, inside ? 0 : 3);
    if (!inside) {
      EXPECT_EQ(call(KelTextureManager_AllocReferenceWork, {m(), 1}), 0u);
      // Record 10 still carries id 9 with three users here, so a null result comes from the range
      // and not from a missing id.
      EXPECT_EQ(call(KelTextureManager_GetReferenceWork, {m(), 9}), 0u) << "an empty range finds nothing";
    }
    // The empty range leaves its image in place, so it is released here.
    call(KelTexture_Release, {get(c.want_first)});
  }
}

// Taking, finding and giving back reference-work textures, as sequences.
TEST_F(TextureManagerTest, ReferenceWorkByIdAndUsers) {
  enum Op { kAlloc, kGet, kFree };
  struct Step {
    Op op;
    int32_t arg;   // an id, or for kFree the texture index
    int32_t want;  // the texture index handed out (-1: null), or for kFree its count afterwards
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
  };
  // The range is 2..4 in every case. In the second, one alloc and two gets bring the count to 3,
  // and the frees take it to 2, 1 and 0. A freed record has id 0, so asking for id 0 shows that
  // Get also demands a user.
  const Case cases[] = {
      {"the same id twice takes two textures; Get finds the first",
       {{kAlloc, 7, 2}, {kAlloc, 7, 3}, {kGet, 7, 2}, {kGet, 8, -1}}},
      {"released only by the last user",
       {{kAlloc, 5, 2}, {kGet, 5, 2}, {kGet, 5, 2}, {kFree, 2, 2}, {kFree, 2, 1}, {kFree, 2, 0}, {kGet, 5, -1}}},
      {"a freed texture is taken again first", {{kAlloc, 1, 2}, {kAlloc, 2, 3}, {kFree, 2, 0}, {kAlloc, 3, 2}}},
      {"the range runs out", {{kAlloc, 1, 2}, {kAlloc, 1, 3}, {kAlloc, 1, 4}, {kAlloc, 1, -1}}},
      {"a free texture is not found by its old id", {{kAlloc, 4, 2}, {kFree, 2, 0}, {kGet, 4, -1}, {kGet, 0, -1}}},
      {"giving back a texture nobody took does nothing", {{kFree, 3, 0}, {kFree, 3, 0}, {kAlloc, 6, 2}}},
  };
  call(KelTextureManager_Create, {m(), 8});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Frees whatever the previous case left taken, so that every case starts with three free
    // textures.
    call(KelTextureManager_InitReferenceWork, {m(), 2, 4});
    for (int32_t i = 2; i <= 4; ++i) fill(i, 2, 2);
    for (const Step& s : c.steps) {
      if (s.op == kFree) {
        // Name and count are read before the call, since the last free clears both.
        const uint32_t name = T(s.arg).texture_name;
        const int32_t before = T(s.arg).reference_count;
        call(KelTextureManager_FreeReferenceWork, {m(), guest_addr(&T(s.arg))});
        EXPECT_EQ(T(s.arg).reference_count, s.want);
        // Released when the last user went; a texture nobody took keeps its image.
        EXPECT_EQ(T(s.arg).texture_name == 0, before == 1);
        if (before <= 0) {
          EXPECT_EQ(T(s.arg).texture_name, name);
        }
        continue;
      }
      const uint64_t got =
          call(s.op == kAlloc ? KelTextureManager_AllocReferenceWork : KelTextureManager_GetReferenceWork,
               {m(), static_cast<uint32_t>(s.arg)});
      EXPECT_EQ(got, s.want < 0 ? 0 : guest_addr(&T(s.want))) << (s.op == kAlloc ? "alloc " : "get ") << s.arg;
      if (got != 0) {
        EXPECT_EQ(guest_ptr<KelTexture>(got)->reference_id, s.arg);
        EXPECT_EQ(guest_ptr<KelTexture>(got)->owner, m());
      }
    }
  }
  // An ordinary texture outside the range, given back as the effect manager
  // gives back every texture whose owner is set, keeps its image.
  fill(6, 2, 2);
  call(KelTextureManager_FreeReferenceWork, {m(), get(6)});
  EXPECT_NE(T(6).texture_name, 0u);
  // A null texture must be turned away before its count is read.
  call(KelTextureManager_FreeReferenceWork, {m(), 0});
}

// A context loss: SuspendRelease deletes every GL texture and the records
// keep their names and sizes; ReCreateCheck makes new names the state
// tracker knows, with the same texels; ReCreate starts at its index.
TEST_F(TextureManagerTest, SuspendAndRecreate) {
  call(KelTextureManager_Create, {m(), 6});
  // Records 0, 3 and 5 stay without a GL name, so the loops also pass over empty records.
  for (int32_t i : {1, 2, 4}) fill(i, 3, 2);
  std::vector<uint32_t> names;
  std::vector<std::vector<uint8_t>> texels;
  for (int32_t i = 0; i < 6; ++i) {
    names.push_back(T(i).texture_name);
    texels.push_back(gpu_texels(T(i).texture_name));
  }
  call(KelTextureManager_SuspendRelease, {m()});
  for (int32_t i = 0; i < 6; ++i) {
    EXPECT_EQ(T(i).texture_name, names[i]);
    if (names[i] != 0) {
      EXPECT_FALSE(gl_ctx_is_texture(names[i]));
    }
  }
  EXPECT_EQ(get(2), guest_addr(&T(2)));
  EXPECT_EQ(T(2).image_width, 3);
  EXPECT_EQ(T(2).texture_width, 4);

  // ReCreate from index 2: textures 2 and 4 come back, 1 stays lost.
  EXPECT_EQ(call(KelTextureManager_ReCreate, {m(), 2}), 6u);
  // Record 1 lies before the start index and keeps its stale, nonzero name.
  EXPECT_EQ(T(1).texture_name, names[1]);
  for (int32_t i : {2, 4}) {
    EXPECT_NE(T(i).texture_name, names[i]);
    EXPECT_TRUE(gl_ctx_is_texture(T(i).texture_name));
    EXPECT_EQ(gpu_texels(T(i).texture_name), texels[i]);
  }
  // ReCreateCheck mends the one still lost and leaves the others.
  const uint32_t two = T(2).texture_name;
  call(KelTextureManager_ReCreateCheck, {m()});
  EXPECT_EQ(T(2).texture_name, two);
  EXPECT_NE(T(1).texture_name, names[1]);
  EXPECT_TRUE(gl_ctx_is_texture(T(1).texture_name));
  EXPECT_EQ(gpu_texels(T(1).texture_name), texels[1]);
  // A record that never had an image must not gain a name.
  EXPECT_EQ(T(0).texture_name, 0u);
  EXPECT_EQ(gl_context.texture_2d, 1);
}

TEST_F(TextureManagerTest, ReleaseGivesBackEverything) {
  call(KelTextureManager_Create, {m(), 4});
  fill(3, 2, 2);
  T(3).reference_count = 2;
  T(3).reference_id = 4;
  const uint32_t name = T(3).texture_name;
  const int32_t blocks = memory_lists().block_count;
  call(KelTextureManager_Release, {m()});
  EXPECT_FALSE(gl_ctx_is_texture(name));
  // The one block given back is the pixel copy of texture 3; the table itself is not counted in
  // the memory lists.
  EXPECT_EQ(memory_lists().block_count, blocks - 1);
  EXPECT_EQ(manager_.texture_count, 0);
  EXPECT_EQ(manager_.textures, 0u);
  EXPECT_EQ(get(0), 0u);
}

}  // namespace

// Character images and job models on the game object as App::initApp builds
// it, images served from the game's pack: the model rules, the key that
// makes a repeated call free, the image name fallbacks and the model file's
// checks.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "game/core/draw/chara_model.guest.h"
#include "game/core/draw/model_file.guest.h"
#include "game/core/top/game_accessors.guest.h"
#include "game/engine/platform/files.guest.h"
#include "game/engine/platform/memory_lists.guest.h"
#include "game/engine/resource/file_manager.guest.h"
#include "game/engine/scene/anm_ctrl.guest.h"
#include "game/engine/scene/anm_ctrl.h"
#include "render/texture_table.h"
#include "support/anm_blob.h"
#include "support/game_object_fixture.h"
#include "support/gl_harness.h"
#include "support/image_files.h"
#include "support/pack_builder.h"
#include "support/served_images.h"
#include "support/test_files.h"

namespace {

// Where color4f::FromRGBA reads its two shift counts (right by 16, by 8).
constexpr uint64_t kUnpackShifts = 0x6f798;
// Slot the tests load into, except the alternate-name checks, which use slot 4.
constexpr int32_t kSlot = 11;

int& uploads() { return texture_uploads(); }

// The fixture owns the job table and the animation control; guest code gets them as raw addresses.
// jobs_ must therefore keep its size once SetUp has stored its data pointer in the game object,
// since a reallocation would leave job_table dangling.
class CharaModelTest : public ServedImagesOver<GameObjectTest> {
 protected:
  void SetUp() override {
    GameObjectTest::SetUp();
    // A negative count stands for a right shift, hence -16 and -8.
    image().write(kUnpackShifts, std::array<int32_t, 2>{-16, -8});
    call(SetStorageDirectory);
    init_app();
    texture_set_gpu_backend(counting_gpu());
    // Cleared after init_app and the backend switch, so a test counts its own uploads from zero.
    uploads() = 0;
    // Five zeroed records: a test fills in the ones it needs, and a zero model_job means the job
    // has no model, so the member's defaults apply.
    jobs_.assign(5, JOB_DATA{});
    game().job_table = guest_addr(jobs_.data());
    game().job_count = 5;
    std::memset(&anm_, 0, sizeof anm_);
    call(KelAnmCtrl_Initialize, {anm_addr()});
    // Two different ratios, neither of them 1, so that a swapped or skipped axis shows up in the
    // scale checks.
    app().screen_ratio_adjust[0] = 1.25f;
    app().screen_ratio_adjust[1] = 0.75f;
  }

  // The model file in a tracked block: its words as given.
  uint64_t model_file(const std::vector<uint8_t>& bytes) {
    // The block comes from the game's own MALLOC_ because the model reader binds nothing from
    // memory outside the tracked blocks. Each call replaces battle_anime_pack, and the earlier
    // block is not freed here.
    const uint64_t block = call(MALLOC_, {bytes.size()});
    std::memcpy(guest_ptr<uint8_t>(block), bytes.data(), bytes.size());
    game().battle_anime_pack = block;
    return block;
  }
  // One section of `entries` animations (one blob each, after the table).
  // Returns the offsets from the file's start of each animation.
  std::vector<uint32_t> standard_model(int entries) {
    // File layout: the section count, one offset per section from the file's start, then each
    // section as an entry count, entry offsets from the section's start, and the animation blobs.
    const anm_test::Blob blob = anm_test::build({0}, {{0, 0, 0, 4, 4}}, {anm_test::Anime{{{1, {{0, 0, 0}}}}, {}}});
    std::vector<uint8_t> b;
    auto w32 = [&](uint32_t v) {
      for (int k = 0; k < 4; ++k) b.push_back(static_cast<uint8_t>(v >> (8 * k)));
    };
    // The one section starts at byte 8, after two words. With 10 entries its header takes 4 + 40 =
    // 44 bytes, so the first blob lies at 44 within the section and at 52 within the file.
    const uint32_t base = 8, table = 4 + 4 * static_cast<uint32_t>(entries);
    w32(1);
    w32(base);
    w32(static_cast<uint32_t>(entries));
    std::vector<uint32_t> starts;
    for (int e = 0; e < entries; ++e) {
      const uint32_t at = table + static_cast<uint32_t>(e * blob.bytes.size());
      w32(at);
      // The file stores the offset relative to the section; the returned list adds the base so
      // that a test can compare it with a bound address.
      starts.push_back(base + at);
    }
    for (int e = 0; e < entries; ++e) b.insert(b.end(), blob.bytes.begin(), blob.bytes.end());
    model_file(b);
    return starts;
  }

  MEMBER_STATUS& member() { return game().members[1]; }
  uint64_t anm_addr() { return guest_addr(&anm_); }
  // Address of the animation data the control is bound to; 0 when nothing was bound.
  uint64_t bound() const { return anm_.anm_data.data; }
  uint64_t slot_texture() { return call(GetTexture, {kSlot}); }
  // The vertices the control's figure draws (animation 0) on a 640 x 384 view.
  size_t figure_vertices() {
    KelGraphics3D& g = make_graphics(640, 384);
    // Cleared first, so the count covers this one draw. SetAnimeID selects animation 0 within the
    // bound blob, which is separate from the pose that chose the blob.
    gl_frame_clear_lists();
    call(KelAnmCtrl_SetAnimeID, {anm_addr(), 0});
    call(KelAnmCtrl_Draw, {anm_addr(), guest_addr(&g)});
    return gl_frame.vertices.size();
  }
  // ReadPlayerJobModel with standPose in the first stack slot.
  uint32_t read_model(uint32_t key, bool keep, bool use_job, int32_t flags, bool stand) {
    // The eight register arguments are used up, so standPose goes on the stack. The pointer moves
    // by 16 to keep the alignment AArch64 demands and is moved back after the call.
    ctx()->sp -= 16;
    guest_write<uint64_t>(ctx()->sp, stand ? 1 : 0);
    const uint64_t r = call(GameClass_ReadPlayerJobModel, {game_addr(), guest_addr(&member()), anm_addr(), kSlot, key,
                                                           keep, use_job, static_cast<uint32_t>(flags)});
    ctx()->sp += 16;
    return static_cast<uint32_t>(r);
  }
  std::array<int32_t, 3> param(bool keep, bool use_job, int32_t flags, bool stand) {
    // Starts at -7, a value no case expects, so an output the call leaves unwritten fails the
    // comparison.
    std::array<int32_t, 3> out{-7, -7, -7};  // kind, job, variant
    ctx()->sp -= 16;
    guest_write<uint64_t>(ctx()->sp, stand ? 1 : 0);
    call(GameClass_GetPlayerJobModelParam,
         {game_addr(), guest_addr(&member()), guest_addr(&out[0]), guest_addr(&out[1]), guest_addr(&out[2]), keep,
          use_job, static_cast<uint32_t>(flags)});
    ctx()->sp += 16;
    return out;
  }
  bool load(int32_t slot, int32_t job, int32_t variant, bool pose_name) {
    // A bool result defines just the low byte of the register, so the rest is masked off.
    return (call(GameClass_LoadCharaImage, {game_addr(), static_cast<uint32_t>(slot), static_cast<uint32_t>(job),
                                            static_cast<uint32_t>(variant), pose_name}) &
            0xff) != 0;
  }
  std::string loaded_name(int32_t slot) {
    const KelTexture& t = *guest_ptr<KelTexture>(call(GetTexture, {static_cast<uint32_t>(slot)}));
    // An empty string means the slot holds no image; the format is tested first, as holds_image
    // does.
    return t.format != 0 && t.file_name != 0 ? guest_ptr<const char>(t.file_name) : "";
  }

  std::vector<JOB_DATA> jobs_;
  KelAnmCtrl anm_{};
};

// Every source field has its own value, so a result shows which rule produced it. For example, job
// 3 and character 1 give model 50 and pose 8 from the record, while the variant 7 still comes from
// model_extra.
TEST_F(CharaModelTest, ModelRules) {
  MEMBER_STATUS& m = member();
  m.model_extra = 7;
  m.summary_index = 30;
  m.summary_byte = 4;
  m.default_pose = 2;
  m.model_job = 40;
  m.model_variant = 5;
  m.model_pose = 6;
  m.chara = 1;
  m.job = 3;
  jobs_[3].model_job[1] = 50;
  jobs_[3].model_pose[1] = 8;
  // Character 3 must skip the record altogether: the nonzero 11 would otherwise pass for a model
  // number, and the case expects the defaults {2, 30, 4}.
  jobs_[3].model_pose[0] = 11;  // what a fourth character entry would read
  struct Case {
    const char* name;
    uint8_t override_set, chara, job;
    bool keep, use_job;
    int32_t flags;
    bool stand;
    std::array<int32_t, 3> kind_job_variant;
  } cases[] = {
      {"flag 0x20", 1, 1, 3, false, true, 0x20, false, {3, 2, 7}},
      {"flag 0x20 before 0x10", 0, 1, 3, false, true, 0x30, false, {3, 2, 7}},
      {"flag 0x10", 1, 1, 3, false, true, 0x10, false, {0, 4, 7}},
      {"flag rules keep their pose", 0, 1, 3, false, true, 0x20, true, {3, 2, 7}},
      {"override before the job record", 1, 1, 3, false, true, 0, false, {6, 40, 5}},
      {"override, stand pose", 1, 1, 3, false, true, 0, true, {9, 40, 5}},
      {"job record", 0, 1, 3, false, true, 0, false, {8, 50, 7}},
      {"job record, stand pose", 0, 1, 3, false, true, 0, true, {9, 50, 7}},
      {"0x80 with keepMember: own defaults", 0, 1, 3, true, true, 0x80, false, {2, 30, 4}},
      {"0x80 alone: job record", 0, 1, 3, false, true, 0x80, false, {8, 50, 7}},
      {"keepMember alone: job record", 0, 1, 3, true, true, 0, false, {8, 50, 7}},
      {"no job record asked", 0, 1, 3, false, false, 0, false, {2, 30, 4}},
      {"a job without a model", 0, 1, 4, false, true, 0, false, {2, 30, 4}},
      {"a job outside the table", 0, 1, 9, false, true, 0, false, {2, 30, 4}},
      {"character outside 0-2", 0, 3, 3, false, true, 0, false, {2, 30, 4}},
      {"defaults, stand pose", 0, 1, 3, false, false, 0, true, {9, 30, 4}},
  };
  // Only these three member fields change per case; the values set above stay in force for all of
  // them.
  for (const Case& c : cases) {
    m.model_override = c.override_set;
    m.chara = c.chara;
    m.job = c.job;
    EXPECT_EQ(param(c.keep, c.use_job, c.flags, c.stand), c.kind_job_variant) << c.name;
  }
  // The default job is read as signed 16 bits.
  m.model_override = 0;
  m.summary_index = 0xFFFE;
  // Element 1 is the job: 0xFFFE cast to int16_t gives -2.
  EXPECT_EQ(param(false, false, 0, false)[1], -2);
}

TEST_F(CharaModelTest, KeyMakesARepeatedCallFree) {
  serve({"chr/job040_05", "chr/pose040_05"});
  // Ten entries, because the stand pose at the end needs entry 9.
  const std::vector<uint32_t> starts = standard_model(10);
  MEMBER_STATUS& m = member();
  m.model_override = 1;
  m.model_job = 40;
  m.model_variant = 5;
  m.model_pose = 1;

  const uint32_t key = read_model(0, false, false, 0, false);
  // Pose 1 in the top byte, variant 5 in the next, and job 40 = 0x28 in the low half. The key 0
  // passed in differs, so the load runs.
  EXPECT_EQ(key, 0x01050028u);
  EXPECT_EQ(uploads(), 1);
  EXPECT_EQ(loaded_name(kSlot), "chr/job040_05");
  EXPECT_EQ(bound(), game().battle_anime_pack + starts[1]) << "entry 1 + pose of section 0";
  EXPECT_EQ(anm_.scale.x, 1.25f);
  EXPECT_EQ(anm_.scale.y, 0.75f);
  ASSERT_NE(anm_.image_list, 0u);
  EXPECT_EQ(guest_read<uint64_t>(anm_.image_list), slot_texture());
  EXPECT_GT(figure_vertices(), 0u) << "the figure drawn with the slot's image";

  // The returned key again: nothing loads, nothing changes.
  anm_.scale.x = 3.0f;
  EXPECT_EQ(read_model(key, false, false, 0, false), key);
  EXPECT_EQ(uploads(), 1);
  // A reload would have put 1.25 back, so the surviving 3.0 proves that the early return was
  // taken.
  EXPECT_EQ(anm_.scale.x, 3.0f);

  // The stand pose loads the pose image and animation 9.
  EXPECT_EQ(read_model(key, false, false, 0, true), 0x09050028u);
  // Job and variant are unchanged; the pose byte alone makes the key differ and forces a second
  // upload.
  EXPECT_EQ(uploads(), 2);
  EXPECT_EQ(loaded_name(kSlot), "chr/pose040_05");
  EXPECT_EQ(bound(), game().battle_anime_pack + starts[9]);
}

// Format B names job and variant, format C the job with variant 0. Job 41 variant 3 has no file of
// its own and ends at chr/job041_00; the pose name has no such fallback and fails even though that
// file is served.
TEST_F(CharaModelTest, ImageNameFallbacks) {
  serve({"chr/job041_00", "chr/alt003_04", "chr/alt005"});
  struct Case {
    const char* name;
    int32_t job, variant;
    bool pose_name, loads;
    const char* file;
  } cases[] = {
      {"format B missing falls back to C", 41, 3, false, true, "chr/job041_00"},
      {"format B itself", 41, 0, false, true, "chr/job041_00"},
      {"no pose image", 41, 0, true, false, ""},
      {"neither B nor C", 42, 1, false, false, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(load(kSlot, c.job, c.variant, c.pose_name), c.loads) << c.name;
    // The slot is reused, so the empty name after a failed case also shows that the image of the
    // case before is gone.
    EXPECT_EQ(loaded_name(kSlot), c.file) << c.name;
    // The check variant passes its arguments on to LoadCharaImage, so it really loads again and
    // must give the same answer.
    EXPECT_EQ((call(GameClass_LoadCharaImageCheck,
                    {game_addr(), kSlot, static_cast<uint32_t>(c.job), static_cast<uint32_t>(c.variant), c.pose_name}) &
               0xff) != 0,
              c.loads)
        << c.name;
  }
  EXPECT_EQ(call(GameClass_LoadCharaImageAlt, {game_addr(), 4, 3, 4}) & 0xff, 1u);
  EXPECT_EQ(loaded_name(4), "chr/alt003_04");
  // chr/alt005_09 is not served, so the name without a variant is tried and found.
  EXPECT_EQ(call(GameClass_LoadCharaImageAlt, {game_addr(), 4, 5, 9}) & 0xff, 1u);
  EXPECT_EQ(loaded_name(4), "chr/alt005");
  EXPECT_EQ(call(GameClass_LoadCharaImageAlt, {game_addr(), 4, 6, 9}) & 0xff, 0u);

  // Both names missing: the control still gets the slot's texture, no
  // animation data, and the new key.
  standard_model(4);
  MEMBER_STATUS& m = member();
  m.summary_index = 42;
  m.summary_byte = 1;
  m.default_pose = 0;
  // The key comes back even though no image loaded, so a caller that passes it in again does not
  // retry the load.
  EXPECT_EQ(read_model(0, false, false, 0, false), 0x00010000u | 42u);
  // Binding the animation depends on the slot holding an image, so a missing image leaves the
  // control without data.
  EXPECT_EQ(bound(), 0u);
  EXPECT_EQ(loaded_name(kSlot), "");
  EXPECT_EQ(figure_vertices(), 0u);
}

TEST_F(CharaModelTest, ModelFileChecks) {
  serve({"chr/job040_05"});
  MEMBER_STATUS& m = member();
  m.model_override = 1;
  m.model_job = 40;
  m.model_variant = 5;
  m.model_pose = 2;
  auto le = [](std::initializer_list<uint32_t> words) {
    std::vector<uint8_t> b;
    for (uint32_t v : words)
      for (int k = 0; k < 4; ++k) b.push_back(static_cast<uint8_t>(v >> (8 * k)));
    return b;
  };
  // Pose 2 asks for entry 2 of section 0. In {1, 8, 2, 16, 16} the section has just entries 0 and
  // 1; in {1, 8, 5, 16} the word for entry 2 would lie at 8 + 4 + 2 * 4 = 20, beyond the 16-byte
  // file.
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
  } cases[] = {
      {"no sections", le({0, 8})},
      {"negative section count", le({0x80000000u, 8})},
      {"entries below the pose", le({1, 8, 2, 16, 16})},
      {"section offset past the end", le({1, 0x1000})},
      {"negative section offset", le({1, 0xFFFFFFF0u})},
      {"entry word past the end", le({1, 8, 5, 16})},
      {"entry offset past the end", le({1, 8, 5, 16, 16, 0x7FFFFFF0u})},
      {"too short for its count", {1, 0, 0}},
  };
  for (const Case& c : cases) {
    // Reset each round, so that no round's result depends on the one before.
    call(KelAnmCtrl_Initialize, {anm_addr()});
    model_file(c.file);
    // A rejected model file affects the binding alone: the image still loads, the key is still the
    // new one, and the control still gets the slot's texture.
    EXPECT_EQ(read_model(0, false, false, 0, false), 0x02050028u) << c.name;
    EXPECT_EQ(bound(), 0u) << c.name;
    EXPECT_EQ(guest_read<uint64_t>(anm_.image_list), slot_texture()) << c.name;
  }
  // A file that is no tracked block binds nothing either.
  std::vector<uint8_t> loose = le({1, 8, 5, 24, 24, 24, 24, 24});
  game().battle_anime_pack = guest_addr(loose.data());
  call(KelAnmCtrl_Initialize, {anm_addr()});
  read_model(0, false, false, 0, false);
  EXPECT_EQ(bound(), 0u);
}

TEST_F(CharaModelTest, SetPlayerModelAnime) {
  // Two sections: the second with one animation.
  const anm_test::Blob blob = anm_test::build({0}, {{0, 0, 0, 4, 4}}, {anm_test::Anime{{{1, {{0, 0, 0}}}}, {}}});
  std::vector<uint8_t> b;
  auto w32 = [&](uint32_t v) {
    for (int k = 0; k < 4; ++k) b.push_back(static_cast<uint8_t>(v >> (8 * k)));
  };
  // Three header words put section 0 at byte 12, where its zero count is its only word, and
  // section 1 at 16. Its single entry has offset 8, so the blob starts at 16 + 8 = 24, the address
  // the last case expects.
  w32(2);
  w32(12);  // section 0: no entries
  w32(16);  // section 1
  w32(0);
  w32(1);
  w32(8);
  b.insert(b.end(), blob.bytes.begin(), blob.bytes.end());
  const uint64_t file = model_file(b);
  struct Case {
    int32_t section, entry;
    uint64_t bound;
  } cases[] = {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {-1, 0, 0}, {1, -1, 0}, {1, 0, file + 24}};
  // The cases take each index at its count and at -1; only section 1, entry 0 exists and binds.
  for (const Case& c : cases) {
    call(KelAnmCtrl_Initialize, {anm_addr()});
    call(GameClass_SetPlayerModelAnime,
         {game_addr(), anm_addr(), static_cast<uint32_t>(c.section), static_cast<uint32_t>(c.entry)});
    EXPECT_EQ(bound(), c.bound) << c.section << " " << c.entry;
  }
}

}  // namespace

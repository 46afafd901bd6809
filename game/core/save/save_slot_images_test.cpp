// The save scene's figure cache on the game object as App::initApp builds it,
// images served from the game's pack: sharing by key, release on a delete,
// the suspend record sharing slot 0's places, one load at a time, a full
// cache and a missing image; the slot page's member list; the chapter
// title lines.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "game/core/save/save_scene.guest.h"
#include "game/core/save/save_slot_images.guest.h"
#include "game/core/top/game_accessors.guest.h"
#include "game/core/top/top_provider.h"
#include "game/engine/platform/files.guest.h"
#include "game/engine/platform/memory_lists.guest.h"
#include "game/engine/resource/file_manager.guest.h"
#include "game/ui/menu_item.h"
#include "render/texture_table.h"
#include "support/game_data_builder.h"
#include "support/game_object_fixture.h"
#include "support/served_images.h"

namespace {

// Drives the guest functions on a real game object and checks the cache tables directly. The
// fixture opens the save scene with every member place empty; a test then serves the images it
// needs, fills places through member() and calls read(). The small accessors expose the user count
// and key of a cache entry and the index and key of a place. The upload counter tells a shared
// image from one loaded again. The list and title tests use the same fixture but look at widget
// items and returned strings.
constexpr uint64_t kRowsPerPage = 0x465138;

// Opens the save scene before each test and closes it afterwards, so a test starts with an unused
// cache.
class SlotImagesTest : public ServedImagesOver<GameObjectTest> {
 protected:
  void SetUp() override {
    GameObjectTest::SetUp();
    call(SetStorageDirectory);
    init_app();
    // The counting backend stands in for the GPU, and the count is set to 0 after init_app so that
    // only a test's own uploads show.
    texture_set_gpu_backend(counting_gpu());
    texture_uploads() = 0;
    // layout_ is a member because the game keeps a pointer into its data for the whole test.
    layout_ = gamedata::layout_file(gamedata::save_scene_layout());
    game().layout_table = guest_addr(layout_.data());
    // Four rows per page is what the list test's row height of 80 and its four visible rows rest
    // on.
    image().write(kRowsPerPage, int32_t{4});
    call(setMemoryListType, {0});
    game().save_scene_mode = 2;  // a mode that reads no save: the widgets and the cleared cache
    method(GameClass_InitSaveScene);
    for (auto& slot : game().member_blocks)
      for (MEMBER_STATUS& m : slot) m.id = -1;
  }
  void TearDown() override {
    // The scene has to end while the game object still exists, so this comes before the base
    // TearDown.
    method(GameClass_EndSaveScene);
    GameObjectTest::TearDown();
  }
  // Puts the game object in front of the arguments, as the guest functions expect it in the first
  // register.
  uint64_t method(GuestFn fn, std::initializer_list<uint64_t> args = {}) {
    std::vector<uint64_t> x{game_addr()};
    x.insert(x.end(), args.begin(), args.end());
    return call_with(fn, x);
  }
  // Place k of slot s holds member `id` whose current record shows (job, variant).
  void member(int s, int k, int8_t id, uint16_t job, uint8_t variant) {
    // Job and variant go into the live record only; the slot's own block receives them when read()
    // copies them over.
    MEMBER_STATUS& m = game().member_blocks[s][k];
    m.id = id;
    game().members[id].summary_index = job;
    game().members[id].summary_byte = variant;
  }
  // The guest result is a bool, so only the low byte of the returned register is compared.
  bool read(int slot, bool one_at_a_time = false, bool load = true) {
    return (method(GameClass_ReadSaveSceneSlotImage, {static_cast<uint32_t>(slot), 0, one_at_a_time, load}) & 0xff) !=
           0;
  }
  // Mirrors the packing in Images::read: key(5, 1) is 0x9010005.
  static int32_t key(int job, int variant) { return 0x9000000 | variant << 16 | job; }
  int32_t ref(int e) { return game().save_slot_image_ref[e]; }
  int32_t cache_key(int e) { return game().save_slot_image_key[e]; }
  int32_t index(int p) { return game().save_slot_image_index[p]; }
  int32_t model(int p) { return game().save_slot_model_key[p]; }
  // Asks the texture table itself rather than the cache, so it shows whether an image was really
  // disposed of.
  bool holds(int e) {
    const uint64_t t = call(GetTexture, {static_cast<uint32_t>(392 + e)});
    return t != 0 && guest_ptr<KelTexture>(t)->format != 0;
  }

  std::vector<uint8_t> layout_;
};

TEST_F(SlotImagesTest, SlotsShowingOneFigureShareItsImageUntilTheLastLeaves) {
  // A single file is enough, since both slots show job 5 with variant 1.
  serve({"core/face005_01.icp"});
  member(0, 0, 2, 5, 1);
  member(1, 0, 2, 5, 1);
  EXPECT_FALSE(read(0));
  EXPECT_FALSE(read(1));
  EXPECT_EQ(texture_uploads(), 1) << "loaded once";
  EXPECT_EQ(index(0), 0);
  EXPECT_EQ(index(8), 0) << "slot 1's first place";
  EXPECT_EQ(ref(0), 2);
  EXPECT_EQ(cache_key(0), key(5, 1));
  EXPECT_EQ(model(8), key(5, 1));
  EXPECT_TRUE(holds(0));
  // Slot 1 deleted: its place empties and the image stays for slot 0.
  game().member_blocks[1][0].id = -1;
  // Nothing is released until the slot is read again; it is read() that notices the id of -1.
  read(1);
  EXPECT_EQ(ref(0), 1);
  EXPECT_EQ(index(8), -1);
  EXPECT_EQ(model(8), 0);
  EXPECT_TRUE(holds(0));
  game().member_blocks[0][0].id = -1;
  read(0);
  EXPECT_EQ(ref(0), 0);
  EXPECT_EQ(cache_key(0), -1);
  EXPECT_FALSE(holds(0)) << "disposed with its last user";
}

TEST_F(SlotImagesTest, TheSuspendRecordTakesOverSlotZerosPlaces) {
  serve({"core/face005_01.icp", "core/face006_00.icp"});
  member(0, 0, 2, 5, 1);
  // Slot 15 shows its first member in place 0, the place slot 0 has just filled.
  member(15, 0, 3, 6, 0);
  read(0);
  EXPECT_EQ(model(0), key(5, 1));
  read(15);
  EXPECT_EQ(model(0), key(6, 0)) << "place 0 reloaded for the suspend record";
  EXPECT_EQ(index(0), 0) << "slot 0's image released, its entry taken again";
  EXPECT_EQ(cache_key(0), key(6, 0));
  EXPECT_EQ(ref(0), 1);
  EXPECT_EQ(ref(1), 0);
  read(0);
  EXPECT_EQ(model(0), key(5, 1)) << "and back";
  // Three uploads: job 5, job 6, then job 5 again, because its image lost its last user when the
  // suspend record took the place.
  EXPECT_EQ(texture_uploads(), 3);
}

TEST_F(SlotImagesTest, TheAppearanceComesFromTheCurrentMemberUnlessTheModelIsOverridden) {
  serve({"core/face007_02.icp", "core/face009_03.icp"});
  member(0, 0, 4, 7, 2);
  // The live record says job 1, variant 1, for which no image is served; the override to job 9,
  // variant 3 must win.
  member(0, 1, 5, 1, 1);
  MEMBER_STATUS& over = game().member_blocks[0][1];
  over.model_override = 1;
  over.model_job = 9;
  over.model_variant = 3;
  game().member_blocks[0][0].summary_index = 99;  // stale: the current record wins
  read(0);
  EXPECT_EQ(game().member_blocks[0][0].summary_index, 7);
  EXPECT_EQ(model(0), key(7, 2));
  EXPECT_EQ(model(1), key(9, 3));
}

TEST_F(SlotImagesTest, OneImageIsLoadedAtATimeAndNoneWithoutLoad) {
  serve({"core/face001_00.icp", "core/face002_00.icp", "core/face003_00.icp"});
  for (int k = 0; k < 3; ++k) member(4, k, static_cast<int8_t>(k), static_cast<uint16_t>(k + 1), 0);
  EXPECT_FALSE(read(4, true, false)) << "no load allowed";
  EXPECT_EQ(texture_uploads(), 0);
  // Slot 4 starts at place 4 * 8 = 32. A key of 0 means the place was not recorded as done, so the
  // next call can still load it.
  EXPECT_EQ(model(32), 0) << "left for later";
  // Each pass skips the places already showing their figure and loads the next one, so three
  // members take three calls.
  for (int n = 1; n <= 3; ++n) {
    EXPECT_TRUE(read(4, true, true)) << "stopped after one new image";
    EXPECT_EQ(texture_uploads(), n);
  }
  EXPECT_FALSE(read(4, true, true)) << "nothing left to load";
  EXPECT_EQ(texture_uploads(), 3);
}

TEST_F(SlotImagesTest, AFullCacheAndAMissingImageLeaveThePlaceWithoutOne) {
  serve({"core/face005_01.icp"});
  const struct {
    const char* what;
    bool full;
    uint16_t job;
    // For a missing image the free entry 0 is still returned but gains no user; for a full cache
    // there is no entry, hence -1.
    int32_t want_entry, want_ref;
  } cases[] = {{"missing image", false, 8, 0, 0}, {"full cache", true, 5, -1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    method(GameClass_EndSaveScene);  // the cache as a new opening leaves it
    method(GameClass_InitSaveScene);
    if (c.full)
      for (int e = 0; e < 120; ++e) game().save_slot_image_ref[e] = 1;
    member(2, 0, 1, c.job, 1);
    read(2);
    EXPECT_EQ(index(16), c.want_entry);
    EXPECT_EQ(model(16), key(c.job, 1)) << "recorded, so not retried";
    if (!c.full) {
      EXPECT_EQ(ref(0), c.want_ref) << "the entry stays free";
    }
    // The second read must not upload again: the key recorded for the place already matches.
    const int uploads = texture_uploads();
    read(2);
    EXPECT_EQ(texture_uploads(), uploads);
    EXPECT_EQ(method(GameClass_LoadSaveSceneSlotImage, {static_cast<uint32_t>(key(c.job, 1)), c.job, 1}) & 0xffffffff,
              static_cast<uint32_t>(c.full ? -1 : 0));
    // The made-up counts are cleared so that the next case and TearDown do not meet entries
    // without real users.
    for (int e = 0; e < 120; ++e) game().save_slot_image_ref[e] = 0;
  }
}

TEST_F(SlotImagesTest, TheSlotPageListsEightPlacesWithTheFirstPageShown) {
  member(3, 0, 1, 5, 1);
  // Place 6 lies beyond the first page, and the gap before it checks that empty places keep their
  // rows.
  member(3, 6, 2, 5, 1);
  method(GameClass_UpdateSaveInfoWidget, {3});
  const MenuWidget& w = *guest_ptr<MenuWidget>(game().save_scene_widget[1]);
  ASSERT_EQ(w.items.count, 1);
  const uint64_t list = guest_ptr<MenuItemNode>(w.items.head)->item;
  const JobsMenuItemListControl& l = *guest_ptr<JobsMenuItemListControl>(list);
  const MenuItem& li = *guest_ptr<MenuItem>(list);
  ASSERT_EQ(l.item_count, 8);
  // Layout entry 42: (16, 40) 300 x 326; rows of (326 - 6) / 4.
  EXPECT_EQ(li.x, 19.0f);
  EXPECT_EQ(li.y, 43.0f);
  EXPECT_EQ(li.w, 294.0f);
  EXPECT_EQ(li.h, 320.0f);
  // Members in places 0 and 6 make the content seven rows high, although eight rows exist.
  EXPECT_EQ(li.content_size.y, 7 * 80.0f) << "one past the last filled place";
  EXPECT_EQ(l.show_scroll_arrows, 0);
  for (int k = 0; k < 8; ++k) {
    SCOPED_TRACE(k);
    const uint64_t it = guest_read<uint64_t>(l.items + 8ull * k);
    const MenuItem& item = *guest_ptr<MenuItem>(it);
    const JobsMenuMemberInfoItem& mi = *guest_ptr<JobsMenuMemberInfoItem>(it);
    EXPECT_EQ(item.y, 80.0f * k);
    EXPECT_EQ(item.h, 80.0f);
    EXPECT_EQ(item.visible, k < 4 ? 1 : 0);
    EXPECT_EQ(item.active, 0);
    const bool filled = k == 0 || k == 6;
    EXPECT_EQ(mi.member, filled ? guest_addr(&game().member_blocks[3][k]) : 0u);
    // Slot 3 starts at place 3 * 8 = 24, so row k uses control 24 + k.
    EXPECT_EQ(mi.anm_ctrl, filled ? guest_addr(&game().save_slot_anm[24 + k]) : 0u);
  }
  method(GameClass_UpdateSaveInfoWidget, {3});
  EXPECT_EQ(w.items.count, 1) << "rebuilt, not added to";
}

TEST_F(SlotImagesTest, ChapterTitleLines) {
  std::vector<std::string> titles{"Dawn", "Dusk", "Same"}, subs{"", "Night", "Same"};
  // The game gets the addresses of these tables and strings, so the vectors must stay unchanged
  // while the titles are read.
  std::vector<uint64_t> t, s;
  for (size_t i = 0; i < titles.size(); ++i) {
    t.push_back(guest_addr(titles[i].data()));
    s.push_back(guest_addr(subs[i].data()));
  }
  game().story_count = 3;
  game().story_text1 = guest_addr(t.data());
  game().story_text2 = guest_addr(s.data());
  std::vector<int32_t> order{2, 0, 1};
  game().story_order = guest_addr(order.data());
  uint32_t* bits = guest_ptr<uint32_t>(top_role(TopRole::kStorySubtitleBits));
  const uint32_t kept = bits[0];
  const struct {
    int chapter;
    uint32_t bits;
    // Bit n of the word belongs to chapter n: the value 2 switches on the subtitle of chapter 1,
    // and 4 that of chapter 2.
    const char* want;
  } cases[] = {{0, 0, "Dawn"}, {1, 0, "Dusk"}, {1, 2, "Dusk Night"}, {0, 1, "Dawn"},
               {2, 4, "Same"}, {3, 7, ""},     {-1, 7, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chapter);
    bits[0] = c.bits;
    const uint64_t out = method(GameClass_CreateStoryTitleAll, {static_cast<uint32_t>(c.chapter)});
    EXPECT_STREQ(guest_ptr<const char>(out), c.want);
  }
  bits[0] = kept;
  EXPECT_STREQ(guest_ptr<const char>(method(GameClass_GetStoryTitle, {1})), "Dusk");
  EXPECT_STREQ(guest_ptr<const char>(method(GameClass_GetStoryTitle, {3})), "");
  // Position 0 of the order 2, 0, 1 is chapter 2, whose title is Same.
  EXPECT_STREQ(guest_ptr<const char>(method(GameClass_GetStoryTitleIndexed, {0})), "Same");
  EXPECT_STREQ(guest_ptr<const char>(method(GameClass_GetStoryTitleIndexed, {3})), "");
  EXPECT_EQ(method(GameClass_GetSaveMemberOffset, {5}), 5u * 209u);
}

}  // namespace

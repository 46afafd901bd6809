// The save scene's drawing at the frame lists, over the menus' drawing kit
// with the data set's save-scene layout and messages: the rows skipped and
// clipped at the list's top, the leader's HP colours, the chapter label's
// bounds, the list's gradient, the place name on the slot page, the fade
// and the save-info hook sites.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "game/core/save/save_scene.guest.h"
#include "game/core/save/save_scene_draw.guest.h"
#include "game/core/save/save_scene_draw_fixture.h"

namespace {

// Colours are compared as whole 0 to 255 components, so the tests can demand exact equality
// without a float tolerance.
struct Rgba {
  int r, g, b, a;
  bool operator==(const Rgba&) const = default;
};
Rgba rgba_of(const FrameVertex& v) {
  // Rounding, not truncation, is what brings a byte back: 242 / 255 * 255 may land just under 242
  // as a float, and a plain cast would then give 241.
  auto c = [](float f) { return static_cast<int>(std::lround(f * 255.0f)); };
  return {c(v.col[0]), c(v.col[1]), c(v.col[2]), c(v.col[3])};
}

class SaveSceneDrawTest : public SaveSceneDrawKit {
 protected:
  void SetUp() override {
    SaveSceneDrawKit::SetUp();
    use_save_scene_data();
    gc()->save_scene_cursor = 14;
    guest_write<int32_t>(guest_image_addr(0x465138), 4);
    map_texts_ = {"", "Harbour", "A very long name of a place far beyond the window's width"};
    // The addresses are taken only once map_texts_ is complete, since growing the vector would
    // move the strings. The tests select a name by its index here: 1 fits its window and 2 does
    // not.
    for (std::string& t : map_texts_) map_names_.push_back(guest_addr(t.data()));
    gc()->map_names.entries = guest_addr(map_names_.data());
    gc()->map_names.count = static_cast<int32_t>(map_names_.size());
  }
  // Slot s used, its leader (place 0) with this HP of 80.
  void used(int s, int32_t hp) {
    // Only place 0 gets a member; the kit left the other places at id -1. Calling this again for
    // the same slot just overwrites the HP, which the HP test relies on.
    gc()->save_slot_summary[s].used = 1;
    gc()->save_slot_summary[s].place = 1;
    MEMBER_STATUS& m = gc()->member_blocks[s][0];
    m.id = 1;
    m.hp = hp;
    m.max_hp = 80;
    std::strcpy(m.name, "Ann");
  }
  // Only the low byte of the guest's return value carries the bool, so the rest is masked off
  // before the test.
  bool row(int slot) { return (call(GameClass_DrawSaveSlot, {game(), static_cast<uint32_t>(slot), 0}) & 0xff) != 0; }
  // The colour of the first vertex drawn inside the rectangle (x, y, w, h).
  static std::optional<Rgba> colour_in(const Frame& f, float x, float y, float w, float h) {
    // Vertices are searched in drawing order with all four edges included. An empty result means
    // that nothing was drawn there, which the chapter test uses as its sign of a missing label.
    for (const FrameVertex& v : f.vertices)
      if (v.pos[0] >= x && v.pos[0] <= x + w && v.pos[1] >= y && v.pos[1] <= y + h) return rgba_of(v);
    return std::nullopt;
  }
  // Looks at the whole width of the band y0 to y1, so text that began left of its window would be
  // noticed too. Returns 1e9 when no vertex falls in the band.
  static float left_of(const Frame& f, float y0, float y1) {
    float left = 1e9f;
    for (const FrameVertex& v : f.vertices)
      if (v.pos[1] >= y0 && v.pos[1] <= y1) left = std::min(left, v.pos[0]);
    return left;
  }

  // The guest structures hold raw addresses into both vectors, so they are members that live
  // through every draw of the test.
  std::vector<std::string> map_texts_;
  std::vector<uint64_t> map_names_;
};

TEST_F(SaveSceneDrawTest, RowsAboveTheListTopAreSkippedFromOneRowHeightUp) {
  used(1, 80);
  // Slot 1 sits at y = 88 - scroll. 177 gives -89, more than a row height above zero, and is
  // skipped, while 176 gives -88 and is still drawn. At the bottom, -263 gives 351 and is drawn,
  // but -264 gives 352, the list's height, and is not.
  const struct {
    int32_t scroll;
    bool drawn;
  } cases[] = {{177, false}, {176, true}, {0, true}, {-263, true}, {-264, false}};  // y = 88 - scroll
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scroll);
    menu().scroll_pos = c.scroll;
    const Frame f = drawn([&] { row(1); });
    EXPECT_EQ(!f.draws.empty(), c.drawn);
  }
  // Inside the list the rows are clipped to its area; the cursor's row
  // (slot 1) shows its marker.
  menu().scroll_pos = 176;
  gc()->save_scene_cursor = 1;
  const Frame f = drawn([&] { call(GameClass_DrawSaveSlotList, {game()}); });
  bool clipped = false;
  for (const DrawRecord& d : f.draws) clipped = clipped || (d.clip_y == 26 && d.clip_h == 352 && d.clip_w == 640);
  EXPECT_TRUE(clipped);
}

// The limit is max_hp / 8: with 80 that is 10, so 10 is still orange and 11 is already white. Zero
// has its own colour and must not fall into the orange case.
TEST_F(SaveSceneDrawTest, TheLeadersHpEntryIsRedAtZeroAndOrangeUpToAnEighth) {
  const struct {
    int32_t hp;
    Rgba want;
  } cases[] = {{0, {255, 0, 0, 255}}, {10, {0xf2, 0x65, 0x22, 255}}, {11, {255, 255, 255, 255}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hp);
    used(0, c.hp);
    menu().scroll_pos = 0;
    const Frame f = drawn([&] { row(0); });
    const std::optional<Rgba> got = colour_in(f, 280, 52, 40, 16);  // entry 301
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, c.want);
    const std::optional<Rgba> name = colour_in(f, 280, 32, 80, 16);  // entry 294: white whatever the HP
    ASSERT_TRUE(name.has_value());
    EXPECT_EQ(*name, (Rgba{255, 255, 255, 255}));
  }
}

// With story_count at 2 the table's indices are 0 and 1, so chapter 2 is the first one past the
// end and -5 lies before the start. Chapter 0 with story_word 2 still has to show a label.
TEST_F(SaveSceneDrawTest, AChapterOutsideTheStoryTableDrawsAnEmptyLabel) {
  std::vector<std::string> labels{"Prologue", "Act One"};
  std::vector<uint64_t> l{guest_addr(labels[0].data()), guest_addr(labels[1].data())};
  gc()->story_count = 2;
  gc()->story_text0 = guest_addr(l.data());
  used(0, 80);
  menu().scroll_pos = 0;
  const struct {
    int32_t chapter, story_word;
    bool label;
  } cases[] = {{1, 0, true}, {0, 2, true}, {2, 0, false}, {-5, 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chapter);
    gc()->save_slot_summary[0].chapter = c.chapter;
    gc()->save_slot_summary[0].story_word = c.story_word;
    const Frame f = drawn([&] { row(0); });
    EXPECT_EQ(colour_in(f, 140, 32, 120, 16).has_value(), c.label);  // entry 291
  }
}

TEST_F(SaveSceneDrawTest, TheListsBackgroundRunsFromTheEdgesToTheMiddle) {
  gc()->save_scene_state = 0;
  const Frame f = drawn([&] { call(GameClass_DrawSaveSlotList, {game()}); });
  ASSERT_GE(f.draws.size(), 2u);
  const Rgba edge{24, 32, 56, 255}, middle{80, 92, 156, 255};
  // The first two draws are the left and right halves. Vertices on the screen's outer side must
  // have the edge colour and all others the middle colour; the blend between them comes from
  // interpolation, for example (52, 62, 106) at x = 160.
  for (int half = 0; half < 2; ++half) {
    const DrawRecord& d = f.draws[static_cast<size_t>(half)];
    ASSERT_GE(d.count, 4u);
    for (uint32_t k = 0; k < d.count; ++k) {
      const FrameVertex& v = f.vertices[d.first + k];
      const bool at_edge = half == 0 ? v.pos[0] < 1.0f : v.pos[0] > 639.0f;
      EXPECT_EQ(rgba_of(v), at_edge ? edge : middle) << "half " << half << " vertex " << k;
    }
  }
}

// Centring puts a name at 340 + (200 - width) / 2. A name 240 wide would then start at 320,
// outside its window, so one that is too wide has to start at 340 instead.
TEST_F(SaveSceneDrawTest, APlaceNameWiderThanItsWindowStartsAtTheLeft) {
  const struct {
    int32_t place;
    bool centred;
  } cases[] = {{1, true}, {2, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.place);
    gc()->save_slot_summary[3].place = c.place;
    const Frame f = drawn([&] { call(GameClass_DrawSaveSlotInfo, {game(), self(), 3}); });
    const float left = left_of(f, 150, 170);  // the rectangle of entry 330: (340, 150) 200 x 20
    if (c.centred) {
      EXPECT_GT(left, 340.5f);
    } else {
      EXPECT_NEAR(left, 340.0f, 0.5f);
    }
  }
}

// Phase 0 fades in with alpha 255 * (7 - frame) / 7 rounded down, so frame 1 gives 218 and frame 6
// gives 36. Phase 2 runs the other way and stays at 255 past frame 7, as frame 9 shows. Phase 1
// has no overlay.
TEST_F(SaveSceneDrawTest, TheFadeIsBlackWithTheFrameCountersAlpha) {
  const struct {
    int32_t phase, frame, alpha;
  } cases[] = {{0, 0, 255}, {0, 1, 218}, {0, 6, 36}, {0, 7, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 36}, {2, 9, 255}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.phase << " " << c.frame);
    gc()->save_scene_phase = c.phase;
    gc()->save_scene_frame = c.frame;
    gc()->save_scene_state = 0;
    const Frame f = drawn([&] { call(GameClass_SaveSceneDraw, {game(), self()}); });
    ASSERT_FALSE(f.draws.empty());
    // The overlay must be the last draw to cover everything else. At alpha 0 the last draw must
    // not fill the screen, which shows that the overlay is left out and not drawn transparent.
    const DrawRecord& last = f.draws.back();
    const std::array<int, 4> r = bounds(last.first, last.count);
    const bool full = r == std::array<int, 4>{0, 0, 640, 384};
    EXPECT_EQ(full, c.alpha > 0) << "the overlay";
    if (c.alpha > 0) {
      EXPECT_EQ(rgba_of(f.vertices[last.first]), (Rgba{0, 0, 0, c.alpha}));
    }
  }
}

TEST_F(SaveSceneDrawTest, TheSlotPageMarksItsMemberListForTheSaveInfoHook) {
  // Static because the hook is a lambda without captures and can reach only static storage; it is
  // cleared as it would keep its entries if the test ran again in the same process.
  static std::vector<uint64_t> seen;
  seen.clear();
  guest_hook_install(GuestHook::kSaveInfo, [](GuestContext*, uint64_t site) {
    seen.push_back(site);
    return 0;
  });
  gc()->save_scene_mode = 0;
  gc()->save_scene_state = 10;
  call(GameClass_DrawSaveSlotInfo, {game(), self(), 2});
  EXPECT_EQ(seen, (std::vector<uint64_t>{0x3ee8bc, 0x3ee8c0}));
}

}  // namespace

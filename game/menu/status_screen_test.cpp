// The status screen on the member screens' fixture: the page turned by its
// keys and button, and the two pages observed at the layout draws (their
// colour, substitutions and offsets), the member's animation, the hook
// points of the page-1 frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/engine/scene/anm_ctrl.h"
#include "game/menu/member_screen_fixture.h"
#include "game/menu/menu_modes.guest.h"
#include "game/menu/status_screen.guest.h"

namespace {

constexpr uint32_t kForward = 0x10010, kBackward = 0x40040;
constexpr uint32_t kYellow = 0xffff00ffu, kGreen = 0x00ff00ffu, kRed = 0xff0000ffu, kOrange = 0xf26522ffu;
constexpr uint32_t kLightBlue = 0x00e9ffffu;
constexpr uint64_t kSlotFrameSite = 0x40ecb4, kCommandFrameSite = 0x40ef58;

class StatusScreenTest : public MemberScreenTest {
 protected:
  void open(int32_t slot = 0) { open_screen(kMenuStatus, slot); }
  std::vector<LayoutSeen> draw(int32_t slot = 0) {
    return layouts([&] {
      on_menu(MenuClass_DrawStatus,
              {self(), guest_addr(&member(gc()->party_ids[0][slot])), static_cast<uint32_t>(slot)});
    });
  }
  int32_t anime(int32_t slot) { return guest_ptr<KelAnmCtrl>(menu().anm_ctrl[slot])->anime_id; }
  bool has_widget(int32_t id) {
    for (const MenuWidgetEntry& w : menu().widget)
      if (w.id == id) return true;
    return false;
  }
};

// Both keys and both page buttons turn the page either way, with sound 1
// and the other page's button.
TEST_F(StatusScreenTest, TurningThePage) {
  open();
  const struct {
    int32_t from;
    uint32_t trigger;
    int32_t release;
  } cases[] = {{0, kForward, 0}, {1, kForward, 0}, {0, kBackward, 0}, {1, kBackward, 0}, {0, 0, 400}, {1, 0, 392}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " " << c.trigger << " " << c.release);
    menu().status_page = c.from;
    EXPECT_EQ(direct(MenuClass_StatusFunc, c.trigger, 0, 0, c.release), 1);
    EXPECT_EQ(menu().status_page, 1 - c.from);
    EXPECT_TRUE(has_widget(c.from == 0 ? 392 : 400));
    EXPECT_FALSE(has_widget(c.from == 0 ? 400 : 392));
    EXPECT_EQ(gc()->reserve_soft[1], 1);
  }
  menu().status_page = 0;
  EXPECT_EQ(direct(MenuClass_StatusFunc), 0);
  EXPECT_EQ(menu().status_page, 0) << "no page key";
  menu().sub_state = 1;
  EXPECT_EQ(direct(MenuClass_StatusFunc, kForward), 0);
  EXPECT_EQ(menu().status_page, 0) << "only sub-state 0 turns";
}

// The member's animation and the HP colour by HP and condition.
TEST_F(StatusScreenTest, AnimationAndHpColour) {
  open();
  MEMBER_STATUS& m = member(0);
  m.max_hp = 403;
  const int32_t eighth = 50;
  const struct {
    const char* name;
    int32_t hp;
    uint32_t condition;
    int32_t anime;
    uint32_t colour;
  } cases[] = {
      {"knocked out at 0 HP", 0, 0x80, 9, kRed},          {"0 HP", 0, 0, 9, kRed},
      {"knocked out with HP", m.max_hp, 0x80, 9, kWhite}, {"an eighth", eighth, 0, 3, kOrange},
      {"above an eighth", eighth + 1, 0, 0, kWhite},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m.hp = c.hp;
    m.condition = c.condition;
    const std::vector<LayoutSeen> l = draw();
    EXPECT_EQ(anime(0), c.anime);
    for (int32_t e : {233, 234}) {
      const LayoutSeen* s = find(l, e);
      ASSERT_NE(s, nullptr) << e;
      EXPECT_EQ(s->colour, c.colour) << e;
    }
  }
}

// Page 0's entries: the stats green or red against the value before the
// job's share, the labels light blue, the job's value, and the job block by
// the level in the job.
TEST_F(StatusScreenTest, PageZero) {
  open();
  MEMBER_STATUS& m = member(0);
  m.stat[0] = 30;
  m.job_stat[2] = 20;  // 28 bytes before stat 0: higher
  m.stat[1] = 10;
  m.job_stat[3] = 20;  // lower
  m.stat[2] = m.job_stat[4] = 7;
  m.job_level[1] = 5;
  m.job_level_max[1] = 20;
  std::vector<LayoutSeen> l = draw();
  const auto colour_of = [&](int32_t e) {
    const LayoutSeen* s = find(l, e);
    return s != nullptr ? s->colour : 0u;
  };
  EXPECT_EQ(colour_of(242), kGreen);
  EXPECT_EQ(colour_of(243), kGreen);
  EXPECT_EQ(colour_of(244), kRed);
  EXPECT_EQ(colour_of(246), kWhite);
  EXPECT_EQ(colour_of(220), kLightBlue);
  EXPECT_EQ(colour_of(213), kWhite);
  const LayoutSeen* job = find(l, 221);
  ASSERT_NE(job, nullptr);
  EXPECT_EQ(job->value, 0x7fffff) << "the job record's word +0x18";
  const LayoutSeen* level = find(l, 232);
  ASSERT_NE(level, nullptr);
  EXPECT_EQ(level->value, 5);
  EXPECT_EQ(level->message, "m91");
  EXPECT_EQ(colour_of(225), kGrey) << "the level cap at 20";
  std::vector<int32_t> shown = ids(l);
  const std::vector<int32_t> block(std::find(shown.begin(), shown.end(), 222),
                                   std::find(shown.begin(), shown.end(), 227));
  EXPECT_EQ(block, (std::vector<int32_t>{222, 223, 224, 225}));

  m.job_level_max[1] = 10;
  l = draw();
  EXPECT_EQ(colour_of(225), kLightBlue);

  // Level 20 in the job: entry 263 in yellow instead of 223-225.
  m.job_level[1] = 20;
  l = draw();
  EXPECT_EQ(colour_of(263), kYellow);
  EXPECT_EQ(find(l, 223), nullptr);
  EXPECT_EQ(find(l, 225), nullptr);

  // No job levels: 226, and no level entries.
  guest_ptr<JOB_DATA>(gc()->job_table)[1].flags = 0;
  m.job_level[1] = 5;
  l = draw();
  EXPECT_NE(find(l, 226), nullptr);
  EXPECT_EQ(find(l, 223), nullptr);
  EXPECT_EQ(find(l, 231), nullptr);
  EXPECT_EQ(find(l, 232), nullptr);
  // A job past the 20 levels has none.
  m.job = 30;
  l = draw();
  EXPECT_EQ(find(l, 232), nullptr);
  EXPECT_EQ(find(l, 221)->value, 0) << "no record";
}

// Page 1: a two-handed weapon in slot 0 labels it with message 73 and
// greys slot 1; locked slots are grey; the items by id, 20 apart; a member
// without commands shows the heading and eleven empty frames.
TEST_F(StatusScreenTest, PageOne) {
  open();
  wear(0, {kGreatsword, 0, kHelm, 0, 999});
  member(0).equip_lock = 1u << 3;
  member(0).command_count = 0;
  member(0).innate_count = 0;
  member(0).slot_count = 1;  // one empty ability slot
  member(0).slot[0] = 0;
  menu().status_page = 1;
  const std::vector<LayoutSeen> l = draw();
  // The ability window below the equipment area (277: y 80, height 110).
  const std::vector<const MenuHookSeen*> ability = seen_at(0x4105a8);
  ASSERT_EQ(ability.size(), 1u);
  EXPECT_EQ(static_cast<int32_t>(ability[0]->x[2]), 20 + 116);
  EXPECT_EQ(static_cast<int32_t>(ability[0]->x[3]), 80 + 110 + 16 + 2);
  EXPECT_EQ(static_cast<int32_t>(ability[0]->x[5]), 20) << "compact rows";
  const struct {
    int32_t entry;
    const char* message;
    uint32_t colour;
  } labels[] = {
      {271, "m73", kWhite}, {272, "m75", kGrey}, {273, "m76", kWhite}, {274, "m77", kGrey}, {275, "m78", kWhite}};
  for (const auto& c : labels) {
    const LayoutSeen* s = find(l, c.entry);
    ASSERT_NE(s, nullptr) << c.entry;
    EXPECT_EQ(s->message, c.message) << c.entry;
    EXPECT_EQ(s->colour, c.colour) << c.entry;
  }
  std::vector<int32_t> items;
  for (const LayoutSeen& s : l)
    if (s.id == 276) items.push_back(s.value), items.push_back(s.dy);
  EXPECT_EQ(items, (std::vector<int32_t>{kGreatsword, 0, kHelm, 40})) << "id 999 is no item";
  const std::vector<const MenuHookSeen*> slots = seen_at(kSlotFrameSite);
  ASSERT_EQ(slots.size(), 5u);
  EXPECT_EQ(static_cast<int32_t>(slots[2]->x[2]), 136);
  EXPECT_EQ(static_cast<int32_t>(slots[2]->x[3]), 122);
  const std::vector<const MenuHookSeen*> frames = seen_at(kCommandFrameSite);
  ASSERT_EQ(frames.size(), 11u);
  EXPECT_EQ(static_cast<int32_t>(frames[10]->x[3]), 80 + 18 + 200);
  EXPECT_EQ(static_cast<int32_t>(frames[10]->x[4]), 236);
  EXPECT_EQ(find(l, 213), nullptr) << "page 0's entries are not drawn";
}

// An empty party slot shows the frame and the title without a member.
TEST_F(StatusScreenTest, AnEmptySlot) {
  open();
  menu().current_member = 5;
  const std::vector<LayoutSeen> l = layouts([this] { on_menu(MenuClass_DrawMenu, {self()}); });
  EXPECT_EQ(ids(l), (std::vector<int32_t>{208, 210}));
}

// The slide moves every entry but the page title.
TEST_F(StatusScreenTest, TheSlideMovesAllButTheTitle) {
  open();
  menu().slide_offset = -160;
  for (int32_t page : {0, 1}) {
    SCOPED_TRACE(page);
    menu().status_page = page;
    const std::vector<LayoutSeen> l = draw();
    ASSERT_GT(l.size(), 10u);
    for (const LayoutSeen& s : l) EXPECT_EQ(s.dx, s.id == 210 ? 0 : -160) << s.id;
    const LayoutSeen* title = find(l, 210);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->message, page == 0 ? "m151" : "m152");
  }
  const std::vector<const MenuHookSeen*> frames = seen_at(kCommandFrameSite);
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(static_cast<int32_t>(frames[0]->x[2]), 380 + 2 - 160);
}

}  // namespace

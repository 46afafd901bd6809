// The member panels over a layout table whose entries are system-message
// texts (entry n shows message n): which entries draw, in which colour (the
// game's colour at the text hook before each draw), the figure's pose and
// place, and the condition icons at the frame lists.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "game/core/data/rom_reader.h"
#include "game/core/draw/draw_kit_fixture.h"
#include "game/core/draw/member_panel.guest.h"
#include "game/engine/scene/anm_ctrl.guest.h"
#include "game/engine/scene/anm_ctrl.h"
#include "runtime/guest_hooks.h"
#include "runtime/hook_switches.h"
#include "support/game_data_builder.h"

namespace {

// Runs the panel functions on a made-up layout and checks what reaches the text hook, the figure
// control and the frame's draw list. Each text entry prints its own number, so the hook can turn
// the text back into an entry and note the colour in force. The records are globals that the hooks
// fill, and they must be cleared before each panel whose output is compared.
struct Drawn {
  int entry;
  uint32_t colour;
};
std::vector<Drawn> g_drawn;
// What the layout hook answers for the full panel: 0 lets the game draw it, 1 replaces it.
int g_panel_result = 0;

int text_hook(GuestContext* ctx, uint64_t site) {
  // Other text sites pass unrecorded, so an entry is noted at one point of its drawing only.
  if (site == 0x3e8500) {
    const std::string text = guest_ptr<const char>(guest_pointer(ctx, 2));
    g_drawn.push_back({std::stoi(text), guest_ptr<GameClass>(guest_pointer(ctx, 0))->color});
  }
  return 0;
}
int layout_hook(GuestContext*, uint64_t site) { return site == 0x3ef3f0 ? g_panel_result : 0; }

class MemberPanelTest : public DrawKitTest {
 protected:
  void SetUp() override {
    DrawKitTest::SetUp();
    for (int n = 0; n < 40; ++n) names_.push_back(std::to_string(n));
    // Addresses are taken only once names_ is complete: a growing vector moves its strings, and
    // short ones may hold their characters inside the moved object.
    for (const std::string& s : names_) entries_.push_back(guest_addr(s.c_str()));
    gc()->system_messages.entries = guest_addr(entries_.data());
    gc()->system_messages.count = static_cast<int32_t>(entries_.size());
    std::vector<gamedata::LayoutEntry> layout;
    // Entries 22 and 35 are then replaced by figure entries, which print no text and so do not
    // appear in g_drawn.
    for (int n = 0; n < 36; ++n) layout.push_back({1, static_cast<int16_t>(n), 0, 0, 0, 0, 0, 0, 0});
    layout[22] = {9, 0, 0, 0, 0, 0, 0, 0, 0};  // the figure: substitution animation 0
    layout[35] = {9, 0, 0, 0, 0, 0, 0, 0, 0};
    // The game object keeps only the address of these bytes, so they live in the fixture and not
    // in a local.
    file_ = gamedata::layout_file(layout);
    gc()->layout_table = guest_addr(file_.data());
    // Each cell gets its own width, 3 for cell 150 up to 8 for cell 155, by which icons() tells
    // them apart.
    for (int k = 0; k < 6; ++k) cell(150 + k, 1, 0, 0, static_cast<int16_t>(3 + k), 4);
    call(KelAnmCtrl_Initialize, {guest_addr(&figure_)});
    g_drawn.clear();
    g_panel_result = 0;
    guest_hook_install(GuestHook::kEnhText, text_hook);
    guest_hook_install(GuestHook::kEnhLayout, layout_hook);
    guest_hook_switch_set(kHookSwitchEnhance, true);
    // Puts the low HP limit at 100.
    member_.max_hp = 800;
    member_.hp = 800;
    member_.job = 2;
  }
  void TearDown() override {
    // The switch is not part of the fixture object, so it would stay on for later tests.
    guest_hook_switch_set(kHookSwitchEnhance, false);
    DrawKitTest::TearDown();
  }
  void panel(int page, bool with_figure = true) {
    g_drawn.clear();
    gl_frame_clear_lists();
    call(GameClass_DrawMemberInfo,
         {game(), guest_addr(&member_), with_figure ? guest_addr(&figure_) : 0, 40, 100, static_cast<uint32_t>(page)});
  }
  std::vector<int> entries() const {
    std::vector<int> out;
    for (const Drawn& d : g_drawn) out.push_back(d.entry);
    return out;
  }
  uint32_t colour_of(int entry) const {
    for (const Drawn& d : g_drawn)
      if (d.entry == entry) return d.colour;
    // No test expects colour 0, so an entry that was not drawn fails the comparison.
    return 0;
  }
  // The draws of cells 150-155 (sizes 3-8 by 4): cell and place.
  std::vector<std::array<int, 3>> icons() {
    std::vector<std::array<int, 3>> out;
    for (const DrawRecord& d : gl_frame.draws) {
      const std::array<int, 4> r = bounds(d.first, d.count);
      // A draw 5 wide and 4 high is read as cell 152; draws of other sizes, such as the window
      // frames, are passed over.
      if (r[3] == 4 && r[2] >= 3 && r[2] <= 8) out.push_back({150 + r[2] - 3, r[0], r[1]});
    }
    return out;
  }

  std::vector<std::string> names_;
  std::vector<uint64_t> entries_;
  std::vector<uint8_t> file_;
  MEMBER_STATUS member_{};
  KelAnmCtrl figure_{};
};

TEST_F(MemberPanelTest, HpColourAndPose) {
  struct Case {
    int32_t hp;
    uint32_t condition, colour;
    int32_t pose;
  };
  // The rows at 101 and 100 stand on either side of the limit, and the last shows the condition
  // bit changing the pose but not the colour.
  for (const Case& c : std::vector<Case>{{800, 0, 0xffffffff, 0},
                                         {101, 0, 0xffffffff, 0},
                                         {100, 0, 0xf26522ff, 3},  // max HP / 8
                                         {0, 0, 0xff0000ff, 9},
                                         {800, 0x80, 0xffffffff, 9}}) {
    member_.hp = c.hp;
    member_.condition = c.condition;
    panel(0);
    EXPECT_EQ(entries(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})) << c.hp;
    EXPECT_EQ(colour_of(6), c.colour) << c.hp;
    EXPECT_EQ(colour_of(5), 0xffffffffu);
    EXPECT_EQ(colour_of(7), 0xffffffffu);
    EXPECT_EQ(figure_.anime_id, c.pose) << c.hp;
    // Both slots still point at the member and the figure after the panel returns.
    EXPECT_EQ(gc()->user_member, guest_addr(&member_));
    EXPECT_EQ(gc()->user_animation[0], guest_addr(&figure_));
  }
}

TEST_F(MemberPanelTest, JobPageOfAMaster) {
  panel(1);
  EXPECT_EQ(entries(), (std::vector<int>{1, 2, 3, 4, 13, 14, 15, 16, 18, 19, 20, 21}));
  // The level is set at index 2 because SetUp gives the member job 2; entry 17 then takes the
  // place of 14 to 16.
  member_.job_flags = 1;
  member_.job_level[2] = 20;
  panel(1);
  EXPECT_EQ(entries(), (std::vector<int>{1, 2, 3, 4, 13, 17, 18, 19, 20, 21}));
  EXPECT_EQ(colour_of(17), 0xffff00ffu);
  EXPECT_EQ(colour_of(18), 0xffffffffu);
  panel(2);
  EXPECT_EQ(entries(), (std::vector<int>{1, 2, 3, 4}));
  // With this answer even page 0, which otherwise prints twelve entries, must leave both records
  // empty.
  g_panel_result = 1;
  panel(0);
  EXPECT_TRUE(entries().empty()) << "the host draws the panel";
  EXPECT_TRUE(gl_frame.draws.empty());
}

// The figure's window and the figure 16 units right per battle row step.
TEST_F(MemberPanelTest, FigureFollowsTheBattleRow) {
  std::vector<std::array<float, 2>> places;
  for (int mark : {0, 1}) {
    member_.battle_mark = mark;
    // A place the panel does not produce, so a figure that was never drawn can be told from one
    // drawn at 0.
    figure_.position = {-1, -1, 0};
    panel(0);
    places.push_back({figure_.position.x, figure_.position.y});
  }
  // The panel is at x = 40, yet the figure is at 0: only y comes from the panel.
  EXPECT_EQ(places[0], (std::array<float, 2>{0, 100}));
  EXPECT_EQ(places[1], (std::array<float, 2>{16, 100}));
  figure_.position = {-1, -1, 0};
  panel(0, false);
  EXPECT_EQ(figure_.position.x, -1.0f) << "no figure";
}

TEST_F(MemberPanelTest, ConditionIconsInARowAndInAGrid) {
  member_.condition = 0x80 | 0x01 | 0x08;  // table entries 0, 2 and 5
  panel(0, false);
  // The row starts at 40 + 96 = 136 and steps by 16, so icons 0, 2 and 5 keep the gaps of those
  // not shown.
  EXPECT_EQ(icons(), (std::vector<std::array<int, 3>>{{150, 136, 148}, {152, 168, 148}, {155, 216, 148}}));
  g_drawn.clear();
  gl_frame_clear_lists();
  call(GameClass_DrawMemberInfoSub, {game(), guest_addr(&member_), guest_addr(&figure_), 40, 100});
  // Icons 2 and 5 share column 2 at 40 + 144 + 32 = 216, one row of 22 apart.
  EXPECT_EQ(icons(), (std::vector<std::array<int, 3>>{{150, 184, 108}, {152, 216, 108}, {155, 216, 130}}));
  std::vector<int> want;
  for (int n = 23; n <= 34; ++n) want.push_back(n);
  EXPECT_EQ(entries(), want);
  // The figure is drawn at x itself, without the 30 added for the text entries.
  EXPECT_EQ(figure_.position.x, 40.0f);
  // With the condition cleared, pose 9 below can come only from the zero HP.
  member_.condition = 0;
  member_.hp = 0;
  g_drawn.clear();
  gl_frame_clear_lists();
  call(GameClass_DrawMemberInfoSub2, {game(), guest_addr(&member_), guest_addr(&figure_), 40, 100});
  EXPECT_TRUE(icons().empty());
  EXPECT_EQ(colour_of(28), 0xff0000ffu);
  EXPECT_EQ(figure_.anime_id, 9);
}

}  // namespace

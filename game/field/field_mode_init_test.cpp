// Mode Init's step on a builder map served as the story's data pack: per
// start kind the flags and variables it resets, the map it loads, kind 2's
// resume trigger, the published start kind, the controls reset only without
// a held touch, the music fade cancelled and Main requested.
#include <gtest/gtest.h>

#include <vector>

#include "game/engine/graphics/touch_panel.h"
#include "game/field/field_flags_fixture.h"
#include "game/field/field_mode.guest.h"
#include "game/field/map_fixture.h"
#include "game/ui/menu_item.h"
#include "game/ui/menu_widget.guest.h"

namespace {

using namespace mapdata;

constexpr int32_t kMapId = 12;
constexpr uint8_t kStartKindVariable = 20;

class ModeInitTest : public MapTest {
 protected:
  bool with_app() const override { return true; }
  void SetUp() override {
    MapTest::SetUp();
    prepare_loads();
    write_field_flag_tables(image(), flag_sizes_, variable_sizes_);
    system()[39] = kStartKindVariable;
    Map m;
    m.width = 6;
    m.height = 5;
    m.layers = {cell_layer(6, 5)};
    m.start_x = 4;
    m.start_y = 3;
    m.chip_id[0] = 2;
    m.chip_id[1] = 3;
    serve({{kMapId, build(m).bytes}});
    make_view_graphics(640, 384);
    widget_ = call(MALLOC_, {sizeof(MenuWidget)});
    call(MenuWidget_ctor, {widget_});
    call(MenuWidget_Initialize, {widget_});
    field().widget = widget_;
    field().slide_pad = guest_addr(pad_.data());
    field().pad_buttons[0] = guest_addr(buttons_[0].data());
    field().pad_buttons[1] = guest_addr(buttons_[1].data());
  }
  void TearDown() override {
    field().widget = field().slide_pad = 0;
    call(MenuWidget_dtor, {widget_});
    call(FREE_, {widget_});
    MapTest::TearDown();
  }
  JobsMenuSlidePad& pad() { return *reinterpret_cast<JobsMenuSlidePad*>(pad_.data()); }
  KelTouchPanel& panel() { return *guest_ptr<KelTouchPanel>(guest_addr(&view_of_graphics()->touch_panel)); }
  KelView* view_of_graphics() { return guest_ptr<KelView>(graphics_state().view); }

  uint32_t flag_sizes_[5] = {4, 3, 16, 16, 1};
  uint32_t variable_sizes_[5] = {128, 32, 80, 24, 8};
  uint64_t widget_ = 0;
  std::vector<uint8_t> pad_ = std::vector<uint8_t>(sizeof(JobsMenuSlidePad), 0);
  std::vector<uint8_t> buttons_[2] = {std::vector<uint8_t>(sizeof(JobsMenuButton), 0),
                                      std::vector<uint8_t>(sizeof(JobsMenuButton), 0)};
};

TEST_F(ModeInitTest, EachStartKind) {
  struct Case {
    uint32_t kind;
    bool loads;
    // Kept (true) or cleared: flag kinds 0 and 2, variable kinds 0, 2 and 3.
    bool f0, f2, v0, v2, v3;
    bool resume_trigger;
  };
  const Case cases[] = {
      {0, true, true, false, true, false, false, false},  // a map change
      {1, true, false, true, false, false, true, false},  // a loaded save
      {2, true, false, true, false, false, true, true},   // a resumed suspend
      {3, true, true, true, true, false, true, false},    // a reload
      {7, false, true, true, true, true, true, false},    // not a start kind: nothing loaded
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    FieldClass& f = field();
    f.current_map = 0;
    f.map_change = FieldMapChangeRecord{kMapId, -1, 0, 0, 0, c.kind == 2 ? 1 : 0};
    f.flags_f1[0] = f.flags_f3[0][0] = 1;
    f.vars_v1[0] = f.vars_v3[0][0] = f.vars_v4[0] = 5;
    f.trigger_count = 0;
    f.touch_handled = 1;
    f.battle_map = 8;
    game().sound_ctrl.fade_mode = 2;
    f.mode = f.next_mode = 0x10000 + c.kind;
    call(FieldClass_ModeInit, {field_addr()});
    EXPECT_EQ(f.current_map, c.loads ? kMapId : 0);
    EXPECT_EQ(f.flags_f1[0] != 0, c.f0);
    EXPECT_EQ(f.flags_f3[0][0] != 0, c.f2);
    EXPECT_EQ(f.vars_v1[0] != 0, c.v0);
    EXPECT_EQ(f.vars_v3[0][0] != 0, c.v2);
    EXPECT_EQ(f.vars_v4[0] != 0, c.v3);
    EXPECT_EQ(f.vars_v1[kStartKindVariable], static_cast<int32_t>(c.kind)) << "the start kind published";
    bool resumed = false;
    for (int32_t i = 0; i < f.trigger_count; ++i) resumed |= f.triggers[i].type == 12 && f.triggers[i].value == 0;
    EXPECT_EQ(resumed, c.resume_trigger);
    EXPECT_EQ(f.touch_handled, 0);
    EXPECT_EQ(f.battle_map, -1);
    EXPECT_EQ(game().sound_ctrl.fade_mode, -1) << "the music fade cancelled";
    EXPECT_EQ(f.button_delay, 10) << "the buttons hidden with delay 5";
    EXPECT_EQ(f.next_mode, 0x20000u);
  }
}

// The controls are released only while no touch is held; the buttons are
// hidden and the tap used up either way.
TEST_F(ModeInitTest, ControlsResetWithoutAHeldTouch) {
  for (const bool held : {false, true}) {
    SCOPED_TRACE(held);
    pad().shown = pad().slid = 1;
    panel().held[0] = held;
    panel().latched[0] = true;
    field().mode = field().next_mode = 0x10003;
    field().map_change = FieldMapChangeRecord{kMapId, -1, 0, 0, 0, 0};
    call(FieldClass_ModeInit, {field_addr()});
    EXPECT_EQ(pad().shown, held ? 1 : 0);
    EXPECT_EQ(pad().slid, held ? 1 : 0);
    EXPECT_FALSE(panel().latched[0]);
  }
}

}  // namespace

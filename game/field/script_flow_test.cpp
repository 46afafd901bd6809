// The flow, wait and scene commands as MoveScript runs them on a line of a
// loaded event: the command record each leaves, and the field and game
// words the map, menu, teleport and game-clear commands change.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "game/field/event_runtime_fixture.h"
#include "game/field/field_image.h"
#include "game/field/map_records.h"
#include "support/rand_script.h"

namespace {

using events::EventBuilder;
namespace L = events::lines;
namespace F = fieldimage;

// The words +16 to +64 of the command record.
struct Words {
  // The field order matters: the aggregate initialisers below and words_of() fill these by
  // position.
  int32_t action, positive, negative;
  int32_t call, call_event, call_line, call_extra;
  int32_t wait, kind, param;
  int32_t mode_change, mode, force;
  bool operator==(const Words&) const = default;
};
// Lets a failed EXPECT_EQ print both records by field. The mode is shown in hex, and the stream is
// put back to decimal for the force word after it.
std::ostream& operator<<(std::ostream& o, const Words& w) {
  return o << "{action " << w.action << " +" << w.positive << " -" << w.negative << ", call " << w.call << " "
           << w.call_event << " " << w.call_line << " " << w.call_extra << ", wait " << w.wait << " " << w.kind << " "
           << w.param << ", mode " << w.mode_change << " " << std::hex << w.mode << std::dec << " " << w.force << "}";
}
Words words_of(const FieldEventRegistry& r) {
  return {r.action, r.positive_line, r.negative_line, r.call,        r.call_event, r.call_line, r.call_extra,
          r.wait,   r.wait_kind,     r.wait_param,    r.mode_change, r.mode,       r.force};
}
// The preset action 3 and nothing else.
constexpr Words kNext{3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
// Action 1 with the target as the positive line; the other words stay 0.
Words jump(int32_t line) { return {1, line, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}; }
// Keeps the preset action 3 and asks for a wait without a mode change, so the last three words are
// 0.
Words wait(int32_t kind, int32_t param) { return {3, 0, 0, 0, 0, 0, 0, 1, kind, param, 0, 0, 0}; }
// A wait of the preset kind together with a mode change, not forced. The scene commands differ
// only in the mode word.
Words preset(uint32_t mode) {
  return {3, 0, 0, 0, 0, 0, 0, 1, F::kPresetWaitKind, 0, 1, static_cast<int32_t>(mode), 0};
}

class ScriptFlowTest : public field_test::EventRuntimeTest {
 protected:
  // Line 0 of a map event (id 5) run by MoveScript as MoveEventScript runs
  // it; the record it leaves.
  Words run(const L::Line& line, const std::vector<mapdata::Event>& common = {}) {
    // The second line, a comment, gives the event a line after the one under test. Common events
    // are indexed after the map's own: event 5 has index 0 and the first common event index 1.
    events({EventBuilder::area(5, 0, 0).line(line).line(L::comment())}, common);
    FieldEventRegistry& r = field().registry;
    // The record is cleared before each run, so a nonzero word in the result other than the preset
    // action was written by the command.
    r = FieldEventRegistry{};
    r.script = 0;
    r.owner = 0;
    r.id = 5;
    r.line = 0;
    // Action 3 is set before the command runs, so a handler that leaves the record alone yields
    // kNext.
    r.action = 3;
    on_field(FieldClass_MoveScript, {line_at(0, 0), guest_addr(&r)});
    return words_of(r);
  }
};

TEST_F(ScriptFlowTest, CommandRecords) {
  // With map event 5 at index 0, 700 is index 1 and 701 index 2, the call_event expected from the
  // CALL row. Id 999 is absent on purpose.
  const std::vector<mapdata::Event> common{EventBuilder::area(700, 0, 0).line(L::comment()),
                                           EventBuilder::area(701, 0, 0).line(L::comment())};
  struct Case {
    const char* what;
    L::Line line;
    Words want;
    std::vector<std::pair<int32_t, int32_t>> draws;  // Rand's n and result
  };
  const Case cases[] = {
      {"GOTO", L::go_to(12), jump(12), {}},
      {"GOTO a negative line", L::go_to(-2), jump(-2), {}},
      {"GOTO_RANDOM n 0: no draw, the first line", L::goto_random(0, {7, 8}), jump(7), {}},
      {"GOTO_RANDOM n 3: draw 2", L::goto_random(3, {4, 5, 6}), jump(6), {{3, 2}}},
      {"GOTO_RANDOM n 3: draw 0", L::goto_random(3, {4, 5, 6}), jump(4), {{3, 0}}},
      {"GOTO_RANDOM past its list reads 0", L::goto_random(3, {4}), jump(0), {{3, 1}}},
      {"CALL of a common event", L::call(701, 3), {3, 0, 0, 1, 2, 3, 0, 0, 0, 0, 0, 0, 0}, {}},
      {"CALL of an unknown id calls nothing", L::call(999, 3), kNext, {}},
      {"EXIT", L::exit(), {F::kActionEnd, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {}},
      {"WAIT", L::wait(45), wait(1, 45), {}},
      {"KEY_INPUT", L::key_input(0x05000302), wait(F::kKeyWaitKind, 0x05000302), {}},
      {"CHARA_ACTION_WAIT without an action", L::chara_action_wait(), kNext, {}},
      {"SOUND_WAIT 0", L::sound_wait(0), {3, 0, 0, 0, 0, 0, 0, 1, 22, 0, 1, 0x20100, 1}, {}},
      {"SOUND_WAIT 1", L::sound_wait(1), {3, 0, 0, 0, 0, 0, 0, 1, 23, 0, 1, 0x60000, 1}, {}},
      {"PARTY_EDIT", L::party_edit(), preset(F::kPartyEditWord), {}},
      {"SAVE", L::save(), preset(F::kSaveWord), {}},
      {"VIEW_WORLD_MAP", L::world_map(), preset(F::kWorldMapWord), {}},
      {"QUIT_TITLE", L::quit_title(), {3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, static_cast<int32_t>(F::kTitleWord), 1}, {}},
      {"WEB_CONNECT", L::web_connect("http://x"), kNext, {}},
      {"TELEPORT", L::teleport(0, {1, 2, 3, 4}), kNext, {}},
      {"COMMENT", L::comment(), kNext, {}},
      {"LABEL", L::label(), kNext, {}},
  };
  for (const Case& c : cases) {
    // A new script for each case, so draws left over from one case cannot serve the next.
    RandScript rand;
    for (auto [n, r] : c.draws) rand.draw(n, r);
    EXPECT_EQ(run(c.line, common), c.want) << c.what;
  }
}

// The script of draws fails a run that draws more, fewer or other draws.
TEST_F(ScriptFlowTest, TheRandScriptHoldsEveryDraw) {
  // Exactly one nonfatal failure containing the given text must occur. The block ends the
  // RandScript's lifetime inside the checked statement, so a complaint about unused draws is
  // caught there too.
  EXPECT_NONFATAL_FAILURE(
      {
        RandScript rand;
        run(L::goto_random(3, {4, 5, 6}));
      },
      "an unscripted draw of Rand(3)");
  EXPECT_NONFATAL_FAILURE(
      {
        RandScript rand;
        rand.draw(3, 1);
        run(L::goto_random(0, {4}));
      },
      "1 scripted draw(s) not made");
  // The draw is scripted for n 4 but the line asks for Rand(3), so a wrong n fails even when the
  // number of draws is right.
  EXPECT_NONFATAL_FAILURE(
      {
        RandScript rand;
        rand.draw(4, 1);
        run(L::goto_random(3, {4, 5, 6}));
      },
      "draw 1");
}

TEST_F(ScriptFlowTest, CallOperandsFromScriptVariables) {
  const std::vector<mapdata::Event> common{EventBuilder::area(700, 0, 0).line(L::comment())};
  field().vars_v2[4] = 700;
  field().vars_v2[6] = 9;
  EXPECT_EQ(run(L::call(4, 6, 0x03), common), (Words{3, 0, 0, 1, 1, 9, 0, 0, 0, 0, 0, 0, 0}));
  // The work parameters hold the resolved values, not the variable numbers written in the line.
  EXPECT_EQ(field().script_params[0], 700);
  EXPECT_EQ(field().script_params[1], 9);
  field().vars_v2[4] = 700;
  EXPECT_EQ(run(L::call(4, 6, 0x01), common), (Words{3, 0, 0, 1, 1, 6, 0, 0, 0, 0, 0, 0, 0})) << "the line as written";
}

TEST_F(ScriptFlowTest, CharaActionWaitWhileTheEventsActionRuns) {
  FieldChara& c = place(1, 1, 1, field_test::kSolidShownActive | 0x800);
  // Matches the record id 5 that run() sets. The command waits only for an action belonging to its
  // own event, so id 6 below gives no wait.
  c.event_action_id = 5;
  c.state = kCharaEvent;
  EXPECT_EQ(run(L::chara_action_wait()), wait(F::kActionWaitKind, 5));
  c.event_action_id = 6;
  EXPECT_EQ(run(L::chara_action_wait()), kNext) << "another event's action";
}

TEST_F(ScriptFlowTest, SoundWaitRestartsTheScenePause) {
  // Any nonzero start value would do; it shows that the command itself resets the counter.
  field().scene_pause_steps = 17;
  run(L::sound_wait(1));
  EXPECT_EQ(field().scene_pause_steps, 0);
}

TEST_F(ScriptFlowTest, TeleportAndGameClearWords) {
  // Mask 0x01 makes P0 the number of a V2 variable, so 3 turns into 41 while the other operands
  // stay literal.
  field().vars_v2[3] = 41;
  run(L::teleport(0x01, {3, 2, 7, 8}));
  EXPECT_EQ(game().teleport[0], 41) << "P0 from V2";
  // The words are stored in the order P0, P2, P3, P1, so the operands 2, 7, 8 end up as 7, 8, 2.
  EXPECT_EQ(game().teleport[1], 7) << "P2";
  EXPECT_EQ(game().teleport[2], 8) << "P3";
  EXPECT_EQ(game().teleport[3], 2) << "P1";
  // The character has to exist before GAME_CLEAR, which moves it: operands P2 and P3 become its
  // cell, here (2, 3).
  place(0, 0, 0);
  EXPECT_EQ(run(L::game_clear(0, {23, 0, 2, 3, 1})), preset(F::kGameClearWord));
  EXPECT_EQ(field().current_map, 23);
  EXPECT_EQ(chara(0).cell_x, 2);
  EXPECT_EQ(chara(0).cell_y, 3);
}

TEST_F(ScriptFlowTest, MapChangeAsksForTheMapAndTheTouchBytes) {
  struct Case {
    uint8_t before, after_second;
  };
  // The 7 is a marker. With byte 1 set, byte 2 must become 1; with byte 1 clear, the marker must
  // survive.
  for (const Case c : {Case{1, 1}, Case{0, 7}}) {
    field().player_control[1] = c.before;
    field().player_control[2] = 7;
    // The record stays at kNext because the request is held in the field's map_change, not in the
    // record's mode words.
    EXPECT_EQ(run(L::map_change(0, {14, 1, 2, 3, 0})), kNext);
    EXPECT_EQ(field().map_change.map, 14);
    EXPECT_EQ(field().map_change.layer, 1);
    EXPECT_EQ(field().player_control[1], 0);
    EXPECT_EQ(field().player_control[2], c.after_second);
  }
}

TEST_F(ScriptFlowTest, MapFlagsAndTheirCopies) {
  // Both must hold before anything else, since the layer() helper forms record addresses without
  // checking them.
  ASSERT_NE(field().layers, 0u);
  ASSERT_EQ(field().layer_count, 2);
  auto layer = [&](int n) {
    return guest_ptr<FieldMapLayer>(field().layers + sizeof(FieldMapLayer) * static_cast<uint64_t>(n));
  };
  struct Case {
    const char* what;
    uint32_t flags_before;
    int32_t change, values;
    uint32_t flags_after;
    // An empty value means the command must leave that layer's rates at the 5 written before the
    // run.
    std::optional<std::pair<int32_t, int32_t>> rates0, rates1;
  };
  // Rows give change as table positions and values as flag masks. In the first, 0x8000 survives
  // because no change bit selects it. In the last, entry 0x10 sets layer 0 to 16 and the later
  // entry 0x20 sets it to 8; value bits 0x400, 0x800 and 0x1000 match no entry, so 0x3ff7 ends as
  // 0x23f7.
  const Case cases[] = {
      {"0x0003, 0x0001: entry 0 set, entry 1 cleared", 0x2 | 0x8000, 0x0003, 0x0001, 0x1 | 0x8000, std::nullopt,
       std::nullopt},
      {"0x20 clear: (16, 16)", 0x20, 0x0010, 0, 0, std::pair{16, 16}, std::nullopt},
      {"0x20 set: (8, 8)", 0, 0x0010, 0x20, 0x20, std::pair{8, 8}, std::nullopt},
      {"0x10 set: (16, 16)", 0, 0x0008, 0x10, 0x10, std::pair{16, 16}, std::nullopt},
      {"0x10 clear: (0, 0)", 0x10, 0x0008, 0, 0, std::pair{0, 0}, std::nullopt},
      {"0x40 set: layer 1 (16, 16)", 0, 0x0020, 0x40, 0x40, std::nullopt, std::pair{16, 16}},
      {"0x40 clear: layer 1 (0, 0)", 0x40, 0x0020, 0, 0, std::nullopt, std::pair{0, 0}},
      {"bits 10-15 select nothing", 0x4, 0xfc00, 0, 0x4, std::nullopt, std::nullopt},
      {"all ten in order", 0, 0x03ff, 0x3ff7, 0x23f7, std::pair{8, 8}, std::pair{16, 16}},
  };

  for (const Case& c : cases) {
    // The steps of run() are written out here so that flags and rates are set after the events are
    // loaded and before the line runs.
    events({EventBuilder::area(5, 0, 0).line(L::map_flags(c.change, c.values))});
    // 5 is none of the rates the command writes (0, 8 and 16), so an untouched layer can be told
    // from a written one.
    for (int n = 0; n < 2; ++n) layer(n)->rate_x = layer(n)->rate_y = 5;
    field().map_flags = c.flags_before;
    FieldEventRegistry& r = field().registry;
    r = FieldEventRegistry{};
    r.script = r.owner = 0;
    r.action = 3;
    on_field(FieldClass_MoveScript, {line_at(0, 0), guest_addr(&r)});
    EXPECT_EQ(field().map_flags, c.flags_after) << c.what;
    const auto rates0 = c.rates0.value_or(std::pair{5, 5}), rates1 = c.rates1.value_or(std::pair{5, 5});
    EXPECT_EQ(layer(0)->rate_x, rates0.first) << c.what;
    EXPECT_EQ(layer(0)->rate_y, rates0.second) << c.what;
    EXPECT_EQ(layer(1)->rate_x, rates1.first) << c.what;
    EXPECT_EQ(layer(1)->rate_y, rates1.second) << c.what;
  }
  // The copies follow their flags (the table's entry 0 made each flag).
  struct Copy {
    uint32_t flag;
    std::function<int32_t()> copy;
  };
  // Each lambda reads the field when called, after the run, and widens the narrower members to one
  // return type.
  const Copy copies[] = {{0x4, [&] { return field().layer_split; }},
                         {0x80, [&] { return int32_t{field().scroll_clamp}; }},
                         {0x100, [&] { return int32_t{field().teleport_allowed}; }},
                         {0x200, [&] { return int32_t{field().minimap_flag}; }},
                         {0x800, [&] { return int32_t{field().item_block}; }},
                         {0x1000, [&] { return int32_t{field().look_offset}; }},
                         {0x2000, [&] { return int32_t{field().event_start_hold}; }}};
  for (const Copy& c : copies) {
    // With the flag's mask written into entry 0, change bit 0 selects it, so flags can be tested
    // whatever entries the table normally holds.
    image().write(field_image::kMapFlagMasks, static_cast<int32_t>(c.flag));
    // Set comes first, so the clearing run starts from a copy of 1 and must bring it back to 0.
    for (bool on : {true, false}) {
      run(L::map_flags(1, on ? static_cast<int32_t>(c.flag) : 0));
      EXPECT_EQ(c.copy(), on ? 1 : 0) << std::hex << c.flag;
    }
  }
  // A one-layer map: layer 1's rates are not written.
  image().write(field_image::kMapFlagMasks, int32_t{0x40});
  events({EventBuilder::area(5, 0, 0).line(L::map_flags(1, 0x40))});
  // Only the count is lowered. The second layer record stays in memory, so the test can still read
  // it to see that it was not written.
  field().layer_count = 1;
  layer(1)->rate_x = 5;
  FieldEventRegistry& r = field().registry;
  on_field(FieldClass_MoveScript, {line_at(0, 0), guest_addr(&r)});
  // The flag itself still changes; only the write to the absent layer is skipped.
  EXPECT_EQ(field().map_flags & 0x40, 0x40u);
  EXPECT_EQ(layer(1)->rate_x, 5);
  // Restores the count that matches the two layer records.
  field().layer_count = 2;
}

TEST_F(ScriptFlowTest, MenuFlagsChangeElevenBits) {
  struct Case {
    const char* what;
    uint32_t before;
    // Named bits take effect only from 0 to 10. Change 0x0801 names bits 0 and 11, so values
    // 0x0fff set bit 0 alone; change 0x07ff with values 0 clears the low eleven bits and leaves
    // 0xfffff800.
    int32_t values, change;
    uint32_t after;
  };
  const Case cases[] = {
      {"0x0801 changes bit 0 only", 0, 0x0fff, 0x0801, 0x1},
      {"clearing", 0xffffffff, 0, 0x07ff, 0xfffff800},
      {"bit 11 and above never", 0x800, 0, 0xffff, 0x800},
      {"each named bit takes its value", 0x5, 0x2, 0x3, 0x6},
  };
  for (const Case& c : cases) {
    game().menu.menu_change_flags = c.before;
    run(L::menu_flags(c.values, c.change));
    EXPECT_EQ(game().menu.menu_change_flags, c.after) << c.what;
  }
}

}  // namespace

// The chara, map and view commands as MoveScript runs them on a line of a
// loaded event: one table of command lines and what each leaves on the
// charas, the map's cells and scroll, the map settings and the view; then
// the commands that make the event wait, through MoveEvent.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/field/chara_commands.guest.h"
#include "game/field/event_runtime_fixture.h"
#include "game/field/map_records.h"

namespace {

using events::EventBuilder;
namespace L = events::lines;
namespace F = fieldimage;
using field_test::SystemBytes;

// Cells run from 0 to 39 in x and 0 to 3 in y, so the clamp in CHARA_POSITION shows as kMapW - 1
// and kMapH - 1, and cell (x, y) has index y * 40 + x.
constexpr int kMapW = 40, kMapH = 4;
// run() gives this id both to the event area and to the registry; CHARA_ACTION passes the
// registry's id on as the owner of the action, and trigger 21 later carries it back.
constexpr int32_t kEventId = 5;

using Line = L::Bytes;

// Gives each test a small three-layer map, three placed charas and known script variables, and
// runs a single command line through MoveScript. Tests that need the waiting and resuming of an
// event load their own events and step them instead.
class ScriptCharasTest : public field_test::EventRuntimeTest {
 protected:
  // The base set-up comes first because everything below writes into the field, game and image it
  // prepares. The map must be built before layer() is used, since that reads the field's layer
  // pointer.
  void SetUp() override {
    EventRuntimeTest::SetUp();
    const std::string row(kMapW, '.');
    build_map({{row, row, row, row}, {row, row, row, row}, {row, row, row, row}});
    // Layer 1 also holds attribute bytes.
    FieldMapLayer* l = layer(1);
    // Only layer 1 gets attribute bytes: MAP_WRITE to layer 4 (4 mod 3 = 1) can then write, while
    // layer 3 (3 mod 3 = 0) must be skipped. The handler asks IsLayerAttributeEnable and also
    // tests the floors pointer, so both are set.
    l->has_attributes = 1;
    l->floors = call(MALLOC_, {kMapW * kMapH});
    // Allocated memory has no defined content, and the checks compare untouched attribute bytes
    // with 0.
    for (int i = 0; i < kMapW * kMapH; ++i) guest_write<uint8_t>(l->floors + static_cast<uint64_t>(i), 0);
    // One record for each of the three layers; MAP_SCROLL returns without writing when this
    // pointer is 0.
    field().scroll_infos = call(MALLOC_, {3 * sizeof(FieldScrollInfo)});
    for (int i = 0; i < 3; ++i) guest_ptr<FieldScrollInfo>(field().scroll_infos)[i] = FieldScrollInfo{};
    // Each variable gets its own value, so a check can tell which one an indirect operand read,
    // and V2[i] cannot be mistaken for the index i itself.
    for (int i = 0; i < 32; ++i) field().vars_v2[i] = 200 + i;
    game().chara_anime_table = load(mapdata::chara_anime_table());
    // Stand for the diagnostic formats that the handlers pass to GameClass_sprintf when an id has
    // no chara. The lengths count the closing zero: "speed %d" is 8 characters, so 9 bytes. The
    // different words show which handler reported.
    image().write_bytes(0x727c9, "speed %d", 9);
    image().write_bytes(0x71965, "visible %d", 11);
    image().write_bytes(0x71ae8, "hit %d", 7);
    image().write_bytes(0x700bb, "offset %d", 10);
    image().write_bytes(0x73155, "param %d", 9);
    // The player, the chara most commands act on, and the chara that serves as a source for
    // animation changes. Chara 3 starts at x 4, which the walking test counts from.
    place(0, 1, 1);
    place(3, 4, 2);
    place(6, 9, 3);
  }
  FieldMapLayer* layer(int k) { return guest_ptr<FieldMapLayer>(field().layers) + k; }
  // Same cell index as MAP_WRITE, two bytes a cell: (3, 1) is cell 43, at byte 86.
  uint16_t chip(int k, int x, int y) { return guest_read<uint16_t>(layer(k)->cells + 2 * (y * kMapW + x)); }
  // One byte a cell, so the index is also the byte offset: (10, 2) is byte 90.
  uint8_t attribute(int k, int x, int y) { return guest_read<uint8_t>(layer(k)->floors + (y * kMapW + x)); }
  FieldScrollInfo& scroll(int k) { return guest_ptr<FieldScrollInfo>(field().scroll_infos)[k]; }
  // Event id 100 + n is chara record n (the player is record 0).
  static int id(int n) { return n == 0 ? SystemBytes::kPlayerEventId : 100 + n; }

  // Line 0 of event kEventId run by MoveScript as MoveEventScript runs it.
  void run(const L::Line& line) {
    events({EventBuilder::area(kEventId, 0, 0).line(line).line(L::comment())});
    FieldEventRegistry& r = field().registry;
    // Clearing the whole record keeps a wait or mode change left by an earlier line from showing
    // up in the checks of the next one.
    r = FieldEventRegistry{};
    r.script = 0;
    r.owner = 0;
    r.id = kEventId;
    r.line = 0;
    r.action = 3;
    on_field(FieldClass_MoveScript, {line_at(0, 0), guest_addr(&r)});
  }
  // Reads up to the first zero byte, so setting text_buffer[0] to 0 is enough to empty it.
  std::string text() { return guest_ptr<const char>(guest_addr(game().text_buffer)); }
};

// The cases share one fixture and run in table order, so state carries over: the MAP_SCROLL case
// for a missing layer expects the speed that the case before it left on layer 1. Keep such
// neighbours together when adding or moving cases.
TEST_F(ScriptCharasTest, CommandLinesAndWhatTheyLeave) {
  struct Case {
    const char* what;
    // May be null when the case needs no preparation; the loop tests it before calling.
    std::function<void()> before;
    Line line;
    std::function<void()> check;
  };
  // The lambdas capture these references by reference, so each check reads the values as they are
  // after the line has run.
  FieldClass& f = field();
  GameClass& g = game();
  FieldChara& c3 = chara(3);
  FieldChara& player = chara(0);
  const Case cases[] = {
      {"MAP_NAME with a message", [&] { f.map_no = 1, f.map_name_flag = 0; }, Line(2).u8(1).w(44),
       [&] {
         EXPECT_EQ(f.map_no, 44);
         EXPECT_EQ(f.map_name_flag, 1);
       }},
      {"MAP_NAME without one keeps the message", [&] { f.map_no = 1, f.map_name_flag = 0; }, Line(2).u8(0).w(44),
       [&] {
         EXPECT_EQ(f.map_no, 1);
         // The flag is raised whatever the first operand says; that byte only decides whether
         // map_no is replaced.
         EXPECT_EQ(f.map_name_flag, 1);
       }},
      {"LOOK_CHARA_CHANGE to chara 3", [&] { f.look_index = 0; }, Line(27).u8(0).u8(id(3)),
       [&] {
         EXPECT_EQ(f.look_index, 3);
         // The handler stores the resolved id in P0 before it looks for the chara.
         EXPECT_EQ(f.script_params[0], id(3));
       }},
      {"LOOK_CHARA_CHANGE indirect, no such chara", [&] { f.look_index = 0, f.vars_v2[2] = 999; }, Line(27).u8(1).u8(2),
       [&] { EXPECT_EQ(f.look_index, 0); }},
      {"CHARA_SPEED 0xFF", [&] { c3.speed_code = 3; }, Line(31).u8(id(3)).u8(0xFF),
       [&] { EXPECT_EQ(c3.speed_code, -1); }},
      {"CHARA_SPEED 0x90", [&] { c3.speed_code = 3; }, Line(31).u8(id(3)).u8(0x90),
       [&] { EXPECT_EQ(c3.speed_code, 0x90); }},
      {"CHARA_SPEED 3 with a minimum of 4", [&] { system()[50] = 4, c3.speed_code = 0; }, Line(31).u8(id(3)).u8(3),
       [&] {
         EXPECT_EQ(c3.speed_code, 4);
         // Left at 4, the minimum would raise the player's speed code 2 in a later case to 4 and
         // so give other frames.
         system()[50] = SystemBytes::kLowestSpeed;
       }},
      {"CHARA_SPEED 9 above the bound", [&] { c3.speed_code = 0; }, Line(31).u8(id(3)).u8(9),
       [&] { EXPECT_EQ(c3.speed_code, SystemBytes::kSpeedBound - 1); }},
      {"CHARA_SPEED 0xFF of the player: the walking speed", [&] { g.player_anime_speed = 0; },
       Line(31).u8(id(0)).u8(0xFF),
       [&] {
         EXPECT_EQ(player.speed_code, -1);
         EXPECT_EQ(g.player_anime_speed, SystemBytes::kFixedSpeed0) << "system byte 286";
       }},
      {"CHARA_SPEED 2 of the player: its frames", [&] { g.player_anime_speed = 0; }, Line(31).u8(id(0)).u8(2),
       [&] { EXPECT_EQ(g.player_anime_speed, SystemBytes::kSpeedFrames[2]); }},
      {"CHARA_SPEED of no chara: the diagnostic", [&] { player.speed_code = 3; }, Line(31).u8(55).u8(2),
       [&] {
         EXPECT_EQ(text(), "speed 55");
         // The handler returns after the diagnostic, so an unknown id must not fall back to the
         // player's record.
         EXPECT_EQ(player.speed_code, 3);
       }},
      {"CHARA_POSITION given 0x06, x 200 on 40 cells", [&] { c3.layer = 1, c3.move_dir = 2, c3.pixel_z = 64; },
       Line(32).u8(0x06).u8(0).u8(id(3)).u8(0).u8(200).u8(1).u8(0).u8(0),
       [&] {
         // Given 0x06 has bits 1 and 2 set, so only x and y come from the line; x 200 is cut to
         // min(200, 39) = 39.
         EXPECT_EQ(c3.cell_x, kMapW - 1);
         EXPECT_EQ(c3.cell_y, 1);
         EXPECT_EQ(c3.layer, 1) << "its own layer";
         EXPECT_EQ(c3.move_dir, 2) << "its own direction";
         // The height goes through cells and back: 64 / 32 = 2 is passed on, and 2 cells are 64
         // pixels again.
         EXPECT_EQ(c3.pixel_z, 64) << "its own height";
         // Clamping works on local copies, so the work parameter still holds the operand as read.
         EXPECT_EQ(f.script_params[2], 200);
       }},
      {"CHARA_POSITION every operand, x and y indirect", [&] { f.vars_v2[1] = 12, f.vars_v2[2] = 9; },
       Line(32).u8(0x1F).u8(0x0C).u8(id(3)).u8(0).u8(1).u8(2).u8(3).u8(2),
       [&] {
         // Mask 0x0C has bits 2 and 3 set, which are P2 and P3: the bytes 1 and 2 are read as
         // V2[1] = 12 and V2[2] = 9.
         EXPECT_EQ(c3.cell_x, 12);
         EXPECT_EQ(c3.cell_y, kMapH - 1) << "9 kept inside the map";
         EXPECT_EQ(c3.layer, 0);
         EXPECT_EQ(c3.move_dir, 3);
         EXPECT_EQ(c3.pixel_z, 64);
       }},
      {"CHARA_POSITION of no chara moves nothing", [&] { c3.cell_x = 4; },
       Line(32).u8(0x1F).u8(0).u8(88).u8(0).u8(1).u8(1).u8(0).u8(0), [&] { EXPECT_EQ(c3.cell_x, 4); }},
      {"CHARA_VISIBLE off", [&] { c3.flags |= 0x400; }, Line(33).u8(id(3)).u8(0),
       [&] { EXPECT_EQ(c3.flags & 0x400, 0u); }},
      {"CHARA_VISIBLE on", [&] { c3.flags &= ~0x400u; }, Line(33).u8(id(3)).u8(1),
       [&] { EXPECT_EQ(c3.flags & 0x400, 0x400u); }},
      {"CHARA_VISIBLE of no chara", nullptr, Line(33).u8(66).u8(1), [&] { EXPECT_EQ(text(), "visible 66"); }},
      {"CHARA_HIT off", [&] { c3.flags |= 0x40; }, Line(36).u8(id(3)).u8(0), [&] { EXPECT_EQ(c3.flags & 0x40, 0u); }},
      {"CHARA_HIT of no chara", nullptr, Line(36).u8(67).u8(1), [&] { EXPECT_EQ(text(), "hit 67"); }},
      {"CHARA_OFFSET_X -12", nullptr, Line(34).u8(id(3)).w(-12),
       [&] {
         EXPECT_EQ(c3.draw_offset_x, -12);
         EXPECT_EQ(c3.draw_offset_y, 0);
       }},
      {"CHARA_OFFSET_Y 30", nullptr, Line(35).u8(id(3)).w(30), [&] { EXPECT_EQ(c3.draw_offset_y, 30); }},
      {"CHARA_OFFSET_Y of no chara", nullptr, Line(35).u8(68).w(30), [&] { EXPECT_EQ(text(), "offset 68"); }},
      {"CHARA_PARAM_CHANGE f 0x102", [&] { c3.flags |= 0x1, c3.speed_code = 3; },
       Line(122).u8(0).u8(id(3)).d(0x102).u8(5),
       [&] {
         // In 0x102 bit 8 selects flag 0x1, bit 19 holds its new value 0, and bit 1 takes one byte
         // for the speed code.
         EXPECT_EQ(c3.flags & 0x1, 0u) << "bit 19 clear";
         // Stored as written, without the range limits that CHARA_SPEED applies.
         EXPECT_EQ(c3.speed_code, 5) << "the byte at offset 7";
       }},
      {"CHARA_PARAM_CHANGE flags 0x4 and 0x400 set, bytes of bits 0, 5 and 7",
       [&] { c3.flags &= ~0x404u, c3.move_type = 0; },
       Line(122).u8(0).u8(id(3)).d((0x404 << 8) | (0x404 << 19) | 0xA1).u8(7).u8(8).u8(9),
       [&] {
         // Shifted by 8, 0x404 selects flags n = 2 and n = 10; shifted by 19, it supplies the
         // value 1 for both.
         EXPECT_EQ(c3.flags & 0x404, 0x404u);
         // 0xA1 has bits 0, 5 and 7 set. Bytes are taken in rising bit order and a clear bit takes
         // none, so 7, 8 and 9 go to move type, spare parameter and alpha level.
         EXPECT_EQ(c3.move_type, 7);
         EXPECT_EQ(c3.spare_param, 8);
         EXPECT_EQ(c3.alpha_level, 9);
       }},
      {"CHARA_PARAM_CHANGE indirect id of no chara", [&] { f.vars_v2[4] = 70; }, Line(122).u8(1).u8(4).d(0x102).u8(5),
       [&] { EXPECT_EQ(text(), "param 70"); }},
      {"MAP_WRITE layer 2: its 16-bit chips", nullptr, Line(47).u8(2).u8(1).u8(0).u8(0).w(2).w(3).w(1).w(0x1234),
       [&] {
         EXPECT_EQ(chip(2, 3, 1), 0x1234);
         EXPECT_EQ(chip(2, 4, 1), 0x1234);
         EXPECT_NE(chip(1, 3, 1), 0x1234);
         EXPECT_NE(chip(0, 3, 1), 0x1234);
       }},
      {"MAP_WRITE layer 2 without cells: nothing", [&] { layer(2)->has_cells = 0; },
       Line(47).u8(1).u8(1).u8(0).u8(0).w(2).w(8).w(1).w(0x4321),
       [&] {
         // The cell memory stays in place while has_cells is 0, so the skip comes from
         // IsLayerEnable and not from the null test on the cells. The flag is put back for later
         // cases.
         layer(2)->has_cells = 1;
         EXPECT_NE(chip(2, 8, 1), 0x4321);
       }},
      {"MAP_WRITE layer 1 chips, 2 x 2", nullptr, Line(47).u8(2).u8(2).u8(0).u8(0).w(1).w(3).w(1).w(0x1234),
       [&] {
         for (int y = 1; y <= 2; ++y)
           for (int x = 3; x <= 4; ++x) EXPECT_EQ(chip(1, x, y), 0x1234) << x << "," << y;
         EXPECT_NE(chip(1, 5, 1), 0x1234);
         EXPECT_NE(chip(1, 3, 3), 0x1234);
         EXPECT_NE(chip(0, 3, 1), 0x1234) << "layer 0 untouched";
       }},
      {"MAP_WRITE layer 4: attribute bytes of layer 1", nullptr,
       Line(47).u8(3).u8(1).u8(0).u8(0).w(4).w(10).w(2).w(0x1AB),
       [&] {
         // The value is cut to its low byte, 0x1AB to 0xAB.
         for (int x = 10; x <= 12; ++x) EXPECT_EQ(attribute(1, x, 2), 0xAB) << x;
         EXPECT_EQ(attribute(1, 13, 2), 0);
         EXPECT_NE(chip(1, 10, 2), 0x1AB);
       }},
      {"MAP_WRITE layer 3: layer 0 has no attribute bytes", nullptr,
       Line(47).u8(1).u8(1).u8(0).u8(0).w(3).w(20).w(2).w(0x55), [&] { EXPECT_EQ(attribute(1, 20, 2), 0); }},
      {"MAP_WRITE past the map's edges writes the cells inside", nullptr,
       Line(47).u8(4).u8(3).u8(0).u8(0x02).w(1).w(5).w(2).w(0x77),
       [&] {
         EXPECT_EQ(f.script_params[1], 205) << "x from V2[5]";
         for (int x = 205; x < kMapW; ++x) EXPECT_EQ(chip(1, x % kMapW, 2), chip(1, 0, 0));
       }},
      {"MAP_WRITE x -1, width 2: only x 0", nullptr, Line(47).u8(2).u8(1).u8(0).u8(0).w(1).w(-1).w(0).w(0x88),
       [&] {
         // Column -1 is dropped before a cell index is formed, so only the second column of the
         // rectangle lands on the map.
         EXPECT_EQ(chip(1, 0, 0), 0x88);
         EXPECT_NE(chip(1, kMapW - 1, 0), 0x88) << "no wrap to the row above";
       }},
      {"MAP_SCROLL -1.0 and 0 on layer 1", nullptr, Line(46).u8(1).u8(0xFF).u8(0).u8(2).u8(0x80),
       [&] {
         // The whole part is signed: 0xFF is -1, and -1 << 12 is -4096, one pixel a step
         // backwards.
         EXPECT_EQ(scroll(1).speed_x, -4096);
         // 8192 + 2048 = 10240, or 2.5 pixels a step.
         EXPECT_EQ(scroll(1).speed_y, (2 << 12) | (0x80 << 4));
         EXPECT_EQ(scroll(0).speed_x, 0);
       }},
      {"MAP_SCROLL of a layer the map has not", nullptr, Line(46).u8(3).u8(1).u8(0).u8(1).u8(0),
       [&] {
         EXPECT_EQ(scroll(0).speed_x, 0);
         // Still the speed from the case before.
         EXPECT_EQ(scroll(1).speed_x, -4096);
         EXPECT_EQ(scroll(2).speed_x, 0);
       }},
      {"ENCOUNT_BGM_CHANGE", nullptr, Line(57).u8(17), [&] { EXPECT_EQ(f.map_param2[0], 17); }},
      {"ENCOUNT_RATIO_CHANGE", nullptr, Line(58).u8(250), [&] { EXPECT_EQ(f.map_param7[0], 250); }},
      {"FOG_CONTROL", nullptr, Line(110).d(static_cast<int>(0x80402010u)),
       [&] { EXPECT_EQ(f.fog_colour, 0x80402010u); }},
      {"VIEW_MODE_CHANGE requests the other view", [&] { f.view_mode = 0, f.requested_view_mode = 0; }, Line(66),
       [&] { EXPECT_EQ(f.requested_view_mode, 1); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Without this, a diagnostic from an earlier case could satisfy a later check.
    game().text_buffer[0] = 0;
    if (k.before) k.before();
    run(k.line.b);
    k.check();
    const FieldEventRegistry& r = field().registry;
    // None of the commands in this table may hold up the event or change its mode.
    EXPECT_EQ(r.wait, 0);
    EXPECT_EQ(r.mode_change, 0);
  }
}

// The animation change from each source, the change set keeping the
// chara's own set, image, palette or type.
TEST_F(ScriptCharasTest, EventAnimeChangeFromEachSource) {
  struct Case {
    const char* what;
    uint8_t source, change, mask;
    // The first operand after the id: a set number, a member number, a party slot or an event id,
    // depending on the source.
    int32_t v1;
    int32_t set, image, palette, type;
  };
  // Chara 3's own: set 2, image 30, palette 1, type 5; chara 6: set 4,
  // image 60, palette 2, type 9; member 7 and party slot 1 (member 9).
  MEMBER_STATUS& m7 = game().members[7];
  // A member supplies the set, image and palette from these three fields; the type stays the
  // chara's own, hence 5 in the member and party rows.
  m7.start_byte = 6, m7.summary_index = 70, m7.summary_byte = 3;
  MEMBER_STATUS& m9 = game().members[9];
  m9.start_byte = 8, m9.summary_index = 90, m9.summary_byte = 0;
  game().party_ids[game().party_set][1] = 9;
  // Empties slot 5 for the last of the lines that must change nothing.
  game().party_ids[game().party_set][5] = -1;
  const Case cases[] = {
      {"the given values", F::kAnimeFromValues, 0x0F, 0, 11, 11, 12, 13, 14},
      {"the given values, set and type only", F::kAnimeFromValues, 0x09, 0, 11, 11, 30, 1, 14},
      {"member 7", F::kAnimeFromMember, 0x0F, 0, 7, 6, 70, 3, 5},
      {"member from V2", F::kAnimeFromMember, 0x0F, 0x02, 3, 6, 70, 3, 5},
      {"party slot 1", F::kAnimeFromSlot, 0x0F, 0, 1, 8, 90, 0, 5},
      {"chara 6", F::kAnimeFromChara, 0x0F, 0, id(6), 4, 60, 2, 9},
      {"chara 6, image only", F::kAnimeFromChara, 0x02, 0, id(6), 2, 60, 1, 5},
      {"a source above 3: zeros", 4, 0x0F, 0, 0, 0, 0, 0, 0},
  };
  field().vars_v2[3] = 7;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    FieldChara& c = chara(3);
    // Each run replaces the image, so both charas are put back to their own values before every
    // case.
    on_chara(FieldClass_LoadCharaImage, 3, {30, 1});
    c.anime_set = 2, c.anime_id = 5;
    FieldChara& c6 = chara(6);
    on_chara(FieldClass_LoadCharaImage, 6, {60, 2});
    c6.anime_set = 4, c6.anime_id = 9;
    run(Line(90).u8(k.source).u8(k.change).u8(k.mask).u8(id(3)).u8(k.v1).u8(12).u8(13).u8(14).b);
    // A negative slot would index before the image table, so the case stops here.
    ASSERT_GE(c.image_slot, 0);
    EXPECT_EQ(field().chara_images[c.image_slot].image, k.image);
    EXPECT_EQ(field().chara_images[c.image_slot].palette, k.palette);
    EXPECT_EQ(c.anime_set, k.set);
    EXPECT_EQ(c.anime_id, k.type);
    // Types from 1 up come in groups of four, one for each direction: type 14 gives (14 - 1) % 4 =
    // 1 and base 13, type 5 gives direction 0 and base 5. Type 0 stands apart with direction 0.
    const int32_t dir = k.type == 0 ? 0 : (k.type - 1) % 4;
    EXPECT_EQ(c.face_dir, dir);
    EXPECT_EQ(c.shown_dir, dir);
    EXPECT_EQ(c.anime_base, k.type - dir);
    EXPECT_EQ(field().script_params[0], id(3));
  }
  // An id no chara has, a member outside 0-23, an empty party slot: nothing.
  for (const Line& l : {Line(90).u8(F::kAnimeFromValues).u8(0x0F).u8(0).u8(44).u8(1).u8(2).u8(3).u8(4),
                        Line(90).u8(F::kAnimeFromMember).u8(0x0F).u8(0).u8(id(3)).u8(24).u8(0).u8(0).u8(0),
                        Line(90).u8(F::kAnimeFromSlot).u8(0x0F).u8(0).u8(id(3)).u8(5).u8(0).u8(0).u8(0)}) {
    // Byte 0 is the opcode, so byte 1 names the source in a failure message.
    SCOPED_TRACE(static_cast<int>(l.b[1]));
    on_chara(FieldClass_LoadCharaImage, 3, {30, 1});
    chara(3).anime_set = 2;
    run(l.b);
    // The handler returns before LoadCharaImage, so neither image nor set may change.
    EXPECT_EQ(field().chara_images[chara(3).image_slot].image, 30);
    EXPECT_EQ(chara(3).anime_set, 2);
  }
}

// CHARA_ACTION lists the commands for the chara; CHARA_ACTION_WAIT waits
// until the action ends on trigger 21, then the script goes on.
TEST_F(ScriptCharasTest, CharaActionThenItsWaitEndsOnTrigger21) {
  FieldChara& c = chara(3);
  events({EventBuilder::area(kEventId, 0, 0)
              .line(Line(104).u8(id(3)).u8(2).u8(0x01).u8(2).u8(3).u8(3).b)
              .line(L::chara_action_wait())
              .line(L::comment())
              .line(L::wait(50))});
  push(0, 0, 0, 0, 0);
  step();
  EXPECT_EQ(c.event_action_id, kEventId);
  EXPECT_EQ(c.command_count, 2);
  EXPECT_EQ(command_list(3)[0], 3);
  EXPECT_EQ(command_list(3)[1], 3);
  EXPECT_EQ(c.flags & 0x1000, 0x1000u) << "flags & 3 << 12";
  // Both the action and its wait ran in one step, and the record already points past the wait
  // line.
  EXPECT_EQ(record(0, 0).line, 2);
  EXPECT_EQ(wait_kind(0), F::kActionWaitKind);
  bool seen = false;
  // The limit ends the loop if the wait never does; the checks below then fail instead of the test
  // hanging.
  for (int k = 0; k < 200 && record(0, 0).line == 2; ++k) {
    // Emptied each round, so the triggers seen below belong to this round.
    clear_triggers();
    on_chara(FieldClass_MoveCharaEvent, 3);
    step();
    for (int t = 0; t < field().trigger_count; ++t)
      seen = seen || (field().triggers[t].type == 21 && field().triggers[t].value == kEventId);
  }
  EXPECT_TRUE(seen) << "trigger 21 with the event id";
  EXPECT_EQ(c.cell_x, 6) << "two steps right";
  EXPECT_EQ(record(0, 0).line, 4) << "past the comment, waiting at WAIT";

  // More than 32 commands: the list holds 32.
  Line many(104);
  many.u8(id(3)).u8(0).u8(0).u8(40);
  // The commands beyond the limit differ from the rest, so a 99 in a list would show that one was
  // stored.
  for (int k = 0; k < 40; ++k) many.u8(k < 32 ? 3 : 99);
  command_list(4)[0] = 77;  // the next chara's list
  run(many.b);
  EXPECT_EQ(c.command_count, 32);
  EXPECT_EQ(command_list(3)[31], 3);
  EXPECT_EQ(command_list(4)[0], 77);
  // No such chara: nothing.
  c.command_count = 0;
  run(Line(104).u8(45).u8(0).u8(0).u8(1).u8(3).b);
  EXPECT_EQ(c.command_count, 0);
}

// OBLIQUE and MAP_ZOOM wait only when asked and while the view moves.
TEST_F(ScriptCharasTest, ObliqueAndZoomWaitWhileTheViewMoves) {
  struct Case {
    const char* what;
    Line line;
    // 0 when the event must go on without waiting.
    int32_t wait_kind;
  };
  const Case cases[] = {
      {"OBLIQUE with wait", Line(67).u8(40).w(10).u8(1), F::kObliqueWaitKind},
      {"OBLIQUE without wait", Line(67).u8(40).w(10).u8(0), 0},
      {"OBLIQUE in 0 steps: no wait", Line(67).u8(40).w(0).u8(1), 0},
      {"MAP_ZOOM with wait", Line(114).u8(8).w(10).u8(1), F::kZoomWaitKind},
      {"MAP_ZOOM without wait", Line(114).u8(8).w(10).u8(0), 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Each case starts from a view at rest; movement left by the case before would make the
    // zero-step OBLIQUE wait.
    field().oblique = {};
    field().map_zoom = {};
    field().map_zoom.value = 2048;
    run(k.line.b);
    EXPECT_EQ(field().registry.wait, k.wait_kind != 0 ? 1 : 0);
    EXPECT_EQ(field().registry.wait_kind, k.wait_kind);
  }
  // The last case asked for no wait, yet its zoom was started with all 10 steps.
  EXPECT_EQ(field().map_zoom.steps, 10);
}

}  // namespace

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <vector>

#include "game/engine/scene/anm_ctrl.guest.h"
#include "game/engine/scene/anm_ctrl.h"
#include "game/engine/scene/efc_ctrl.h"
#include "game/field/event_tables.guest.h"
#include "game/field/field_object.guest.h"
#include "game/field/field_object_fixture.h"
#include "game/field/field_position.guest.h"
#include "support/efc_blob.h"

namespace {

using mapdata::Event;

// Initialize on a record of 0xA5 (the controls it releases and the arrays
// it frees set up as a field holds them): each field it writes, before and
// after. Words it does not name keep 0xA5.
TEST_F(FieldObjectTest, InitializeWritesEachOfItsFields) {
  std::memset(&field(), 0xA5, sizeof(FieldClass));
  field().shared_anime = field().shared_effects = 0;
  for (KelAnmCtrl& c : field().chara_anime) call(KelAnmCtrl_Initialize, {guest_addr(&c)});
  on_field(FieldClass_Initialize);
  const FieldClass& f = field();
  auto word = [&](size_t at) { return guest_read<uint32_t>(field_addr() + at); };
  auto byte = [&](size_t at) { return uint32_t{guest_read<uint8_t>(field_addr() + at)}; };
  auto ptr = [&](size_t at) { return guest_read<uint64_t>(field_addr() + at); };
  struct Case {
    const char* what;
    uint64_t got, want;
  };
  const Case cases[] = {
      {"battle-return map", word(offsetof(FieldClass, battle_map)), 0xFFFFFFFF},
      {"map change map", word(offsetof(FieldClass, map_change.map)), 0},
      {"map change resume", word(offsetof(FieldClass, map_change.resume)), 0},
      {"system data", f.system_data, system_},
      {"image-kind table", f.image_kind_table, game().field_table},
      {"mode", f.mode, 0},
      {"previous mode", f.prev_mode, 0},
      {"requested mode", f.next_mode, 0},
      {"steps in Main", uint32_t(f.main_steps), 0},
      {"effect slot state", f.effect_slots[12].state, 0},
      {"effect object", f.effect_objects[12], 0},
      {"encounter kind", uint32_t(f.encount_kind), 0},
      {"encounter length", uint32_t(f.encount_length), 15},
      {"encounter second length", uint32_t(f.encount_flags), 8},
      {"encounter effect", f.encount_effect, 0},
      {"timer flags", f.state_byte, 0},
      {"timer", uint32_t(f.timer_count), 0},
      {"fade", uint32_t(f.fade.flash_countdown), 0},
      {"shake envelope", uint32_t(f.shake.envelope), 0xFFFFFFFF},
      {"shake targets", f.shake.targets[2], 0},
      {"shadow control", uint32_t(f.shadow_anime[63].anime_id), 0},
      {"resource slot 15 number", uint32_t(f.resource_slots[15].slot), 15},
      {"resource slot 15 count", uint32_t(f.resource_slots[15].loaded), 0},
      {"shared animations", uint32_t(f.shared_anime_count), 0},
      {"event count", uint32_t(f.event_count), 0},
      {"command record script", uint32_t(f.registry.script), 0xFFFFFFFF},
      {"command record force", uint32_t(f.registry.force), 0},
      {"observe word", f.observe_word, 0},
      {"trigger count", uint32_t(f.trigger_count), 0},
      {"trigger 31", uint32_t(f.triggers[31].value), 0},
      {"common events (an empty entry)", uint32_t(f.common_event_count), 0},
      {"layers", f.layers, 0},
      {"byte before the map-name flag", byte(1456), 0},
      {"map-name flag", byte(1457), 0},
      {"default map-name flag", byte(1458), 0xA5},
      {"encounter zones", f.encounter_zones, 0},
      {"map parameter 7 default", uint32_t(f.map_param7[1]), 0},
      {"map parameter 2 default", uint32_t(f.map_param2[1]), 0},
      {"view mode", uint32_t(f.view_mode), 0},
      {"requested view mode", uint32_t(f.requested_view_mode), 0},
      {"chip image 1", uint32_t(f.chip_images[1].image), 0xFFFFFFFF},
      {"chip image 1 words", uint32_t(f.chip_images[1].words[2]), 0},
      {"chip attribute headers", word(offsetof(FieldClass, chip_attr_headers) + 28), 0},
      {"chip table", f.chip_table, 0},
      {"map flags", f.map_flags, 0},
      {"current map", uint32_t(f.current_map), 0},
      {"map colour", uint32_t(f.map_colour), 0},
      {"map name", uint32_t(f.map_no), 0},
      {"zone count", uint32_t(f.encounter_count), 0},
      {"layer count", uint32_t(f.layer_count), 0},
      {"map parameter 1 default", uint32_t(f.map_param1[1]), 0},
      {"camera distance", std::bit_cast<uint32_t>(f.camera_distance), std::bit_cast<uint32_t>(386.0f)},
      {"second distance", std::bit_cast<uint32_t>(f.camera_distance2), std::bit_cast<uint32_t>(386.0f)},
      {"followed-chara height", uint32_t(f.follow_height), 0},
      {"the int after it", word(offsetof(FieldClass, follow_height) + 4), 0},
      {"colour word (bytes 165-167)", f.fog_colour, 0x112233FF},
      {"the 64 bytes after it, first", word(offsetof(FieldClass, fog_colour) + 4), 0},
      {"the 64 bytes after it, last", word(offsetof(FieldClass, fog_colour) + 64), 0},
      {"oblique angle (byte 156)", uint32_t(f.oblique.value), 30},
      {"zoom factor (word 163)", uint32_t(f.map_zoom.value), 0x1234},
      {"the word after it", uint32_t(f.map_zoom.start), 0},
      {"after that, untouched", uint32_t(f.map_zoom.target), 0xA5A5A5A5},
      {"minimap texture", uint32_t(f.minimap_texture), 0},
      {"minimap opacity", uint32_t(f.minimap_opacity), 70},
      {"minimap left", uint32_t(f.minimap_window[0]), 12},
      {"minimap top, kept", uint32_t(f.minimap_window[1]), 0xA5A5A5A5},
      {"far layer 2", f.far_layers[2] != 0, 1},
      {"far offsets", uint32_t(f.far_offset_y[2]), 0},
      {"far present, kept", byte(offsetof(FieldClass, far_present)), 0xA5},
      {"layer animation", f.bg_control != 0, 1},
      {"layer animation offsets", uint32_t(f.bg_offset_y), 0},
      {"screen filter", uint32_t(f.filter_kind), 0},
      {"screen filter colour, kept", f.filter_colour, 0xA5A5A5A5},
      {"player", f.player_chara, guest_addr(&f.charas[0])},
      {"player control", f.player_anime, guest_addr(&f.chara_anime[0])},
      {"player state", uint32_t(f.charas[0].state), 3},
      {"player event id (byte 11)", uint32_t(f.charas[0].event_id), 9},
      {"message state", uint32_t(f.message.state), 0},
      {"message line table", ptr(offsetof(FieldClass, message.lines)), 0},
      {"message flags", f.message.flags, 6},
      {"choice", uint32_t(f.select.choices[5][1]), 0},
      {"sentence mode", f.sentence_mode, 0},
      {"sentence slot 15", uint32_t(f.sentences[15].index), 15},
      {"sentence lines", f.sentence_lines[15], 0},
      {"script button 7 id", uint32_t(f.script_ids[7]), 0xFFFFFFFF},
      {"script button 7", f.script_buttons[7], 0},
      {"suspend-saved flag", f.suspend_saved, 0},
      {"countdown flag", f.countdown_on, 0},
      {"countdown", uint32_t(f.countdown_total), 0},
      {"spare mode word", uint32_t(f.mode_spare), 0},
      {"view width", std::bit_cast<uint32_t>(f.view_width), std::bit_cast<uint32_t>(640.0f)},
      {"view height", std::bit_cast<uint32_t>(f.view_height), std::bit_cast<uint32_t>(384.0f)},
      {"controls, kept", f.widget, 0xA5A5A5A5A5A5A5A5},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
  for (int k = 1; k < 64; ++k) {
    const FieldChara& c = f.charas[k];
    EXPECT_EQ(c.event_id, -1) << k;
    EXPECT_EQ(c.slot, k);
    EXPECT_EQ(c.speed_code, 3);
    EXPECT_EQ(c.frequency_code, 4);
    EXPECT_EQ(c.anime_speed_code, 5);
    EXPECT_EQ(c.spare_param, 6);
    EXPECT_EQ(c.alpha_level, 7);
    EXPECT_EQ(c.flags, 0x443u);
    EXPECT_EQ(c.face_dir, 1);
    EXPECT_EQ(c.pixel_x, 16);
  }
}

}  // namespace

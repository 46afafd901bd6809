// The game object's layout as the other subsystems and the host address it:
// a distinct pattern written at each offset they name, read back through the
// record's fields; the App's words as the pad UI and the battle reach them.
#include "game/core/top/game_class.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "game/core/top/app.h"

namespace {

// Copies the object's bytes into the low end of a zeroed word, so fields of different types
// compare as plain integers. Taking a reference and copying bytes means the value is not loaded as
// its own type, so a pattern that makes no valid pointer, bool or enum does no harm, and a signed
// field is not sign-extended.
template <typename T>
uint64_t bits_of(const T& v) {
  // Keeps the copy inside out. Because FIELD runs each expression through here, it also limits
  // every case's width to eight bytes, which the shift in check_layout relies on.
  static_assert(sizeof(T) <= 8);
  // Bytes above sizeof(T) must stay zero, since the expected pattern is zero there too.
  uint64_t out = 0;
  std::memcpy(&out, &v, sizeof(T));
  return out;
}

// One field to check in record type R. FIELD fills the members by position, so their order here
// must match the macro's.
template <typename R>
struct FieldCase {
  const char* name;
  uint64_t offset;
  // A plain function pointer is enough because FIELD's lambda captures nothing; the field
  // expression is compiled into its body.
  uint64_t (*read)(const R&);
  // Size of the field as declared, so a field that changes width changes how many bytes are
  // written and compared.
  size_t width;
};

// Builds a case from one expression used three ways: as text for failure messages, as the access
// in the reader and, unevaluated, for its size. It may be a nested path such as
// members[23].max_mp, but not a bit-field, which has no sizeof.
#define FIELD(R, off, expr)                                                                 \
  FieldCase<R> {                                                                            \
#expr, off, [](const R& r) { return bits_of(r.expr); }, sizeof(std::declval <R>().expr) \
  }
#define GAME(off, expr) FIELD(GameClass, off, expr)

// Writes pattern i at every case's offset, then reads every field back.
template <typename R>
void check_layout(const std::vector<FieldCase<R>>& cases) {
  // GameClass has fields past byte 507,000, so the record goes on the heap rather than the stack.
  // It is destroyed with patterns still in its pointer fields, so R's destructor must not follow
  // them.
  auto record = std::make_unique<R>();
  // Clears whatever the constructor set, so a field that misses its offset reads zeros or another
  // case's bytes, not a default value.
  std::memset(record.get(), 0, sizeof(R));
  auto* bytes = reinterpret_cast<uint8_t*>(record.get());
  std::vector<uint64_t> patterns;
  for (size_t i = 0; i < cases.size(); ++i) {
    uint64_t p = 0;
    // Each byte gets its top bit set, so none can be mistaken for the zeroed background. For a
    // four-byte field at index 2, the sums 27, 32, 37 and 42 become 0x9b, 0xa0, 0xa5 and 0xaa,
    // giving 0xaaa5a09b.
    for (size_t k = 0; k < cases[i].width; ++k) p |= uint64_t{((i * 13 + k * 5 + 1) & 0xff) | 0x80} << (8 * k);
    patterns.push_back(p);
    // Stops before the copy below could write past the record, which also catches a record that
    // has become too short.
    ASSERT_LE(cases[i].offset + cases[i].width, sizeof(R)) << cases[i].name;
    // Takes the first width bytes of p, which are its low ones on a little-endian machine; bits_of
    // fills its word the same way.
    std::memcpy(bytes + cases[i].offset, &p, cases[i].width);
  }
  // Reading waits until every pattern is written, so a case whose bytes overlap a later one shows
  // up as a mismatch. EXPECT lets the loop go on and report all the wrong fields in one run.
  for (size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(cases[i].read(*record), patterns[i]) << cases[i].name << " at +" << cases[i].offset;
}

TEST(GameClassLayout, FieldsAtTheOffsetsOtherSubsystemsUse) {
  // Offsets count from the start of GameClass, and sums show the nesting: base of the sub-object,
  // then index times stride, then the field. For example, 106880 + 1220 + 48 is members[1].id,
  // with members at 106880 (also written 0x1a180) and 1220 bytes per entry. Checking a high index
  // such as members[23] or field.charas[63] pins the stride, as an error of one byte per entry
  // would be multiplied by the index. Cases need not be in ascending order, but they must not
  // overlap.
  check_layout<GameClass>({
      GAME(0, app),
      GAME(8, game_variant),
      GAME(12, language),
      GAME(28, step_repeat),
      GAME(176, sound_ctrl.request[0]),
      GAME(384, palette_ctrl.slot[0].flags),
      GAME(392, palette_ctrl.slot[0].counter),
      GAME(70016, sprite.last),
      GAME(92616, draw_request),
      GAME(92620, player_anime_speed),
      GAME(0x169d4, exp_rate),
      GAME(0x169d4 - 4, drop_rate0),
      GAME(0x169d8, money_rate),
      GAME(0x169dc, jp_rate),
      GAME(0x169e8, title_items),
      GAME(0x169f8, title_cursor[0]),
      GAME(0x169fc, title_cursor[1]),
      GAME(0x16a0c, title_selected),
      GAME(0x172f8, graphics),
      GAME(95288, efc_manager.head),
      GAME(0x17540, frame_counter),
      GAME(95560, key_trigger),
      GAME(95592, main_func_count),
      GAME(0x175f8, scene),
      GAME(95752, battle_return_scene),
      GAME(0x17634, title_state),
      GAME(95800, scene_counter),
      GAME(95804, scene_fade),
      GAME(95824, temp_kind),
      GAME(0x17654, temp_count),
      GAME(95852, temp_entries[0]),
      GAME(98412, temp_icons[0]),
      GAME(99692, temp_select_bits[0]),
      GAME(99772, temp_param),
      GAME(99776, sort_keys[0]),
      GAME(104896, sort_stack[0]),
      GAME(106180, shop_type),
      GAME(106196, shop_byte_c),
      GAME(106200, shop_goods[0]),
      GAME(0x19fe0, story_no),
      GAME(0x1a130, play_time_ms),
      GAME(106828, config[5]),
      GAME(106840, config[8]),
      GAME(106844, minimap_setting),
      GAME(106868, flags_kind5),
      GAME(106876, member_count),
      GAME(106880, members[0].name[0]),
      GAME(106880 + 1220 + 48, members[1].id),
      GAME(0x1a180 + 0x38, members[0].exp),
      GAME(0x1a180 + 23 * 1220 + 0x1f4, members[23].max_mp),
      GAME(136160, default_names.entries),
      GAME(0x213f8, level_table),
      GAME(136224, bag_sort_order),
      GAME(0x21424, party_set),
      GAME(0x21428 + 32 * 2 + 4 * 3, party_ids[2][3]),
      GAME(0x21488 + 4, money[1]),
      GAME(136340 + 32, spell_bits[1][0]),
      GAME(136484, job_bits),
      GAME(136488, select_ability_count),
      GAME(136492, select_ability_ids[0]),
      GAME(137004, party_entry[0]),
      GAME(0x21730, item_bag),
      GAME(152376, bag_counts),
      GAME(152384, bag_order),
      GAME(152392, teleport[0]),
      GAME(152404, teleport[3]),
      GAME(152448 + 38, items[0].equip_flags),
      GAME(0x343c0, mgc_table),
      GAME(214064, command_list_count),
      GAME(214072, command_list_flags),
      GAME(214080, command_list_ids),
      GAME(0x34460, menu.is_open),
      GAME(0x34470, menu.battle_menu_mode),
      GAME(214140, menu.menu_change_flags),
      GAME(0x34490, menu.selected_member),
      GAME(0x34498, menu.selected_row),
      GAME(0x344a0, menu.target_mode),
      GAME(0x34714, menu.target_kind),
      GAME(0x34460 + 720, menu.ability_sort_mode),
      GAME(0x34460 + 724, menu.equip_sort_mode),
      GAME(0x35078, menu.target_list),
      GAME(0x350d0, field.state_byte),
      GAME(0x350d0 + 2840, field.resource_slots[0].slot),
      GAME(0x350d0 + 0xc68, field.charas[0].event_id),
      GAME(0x350d0 + 0xc68 + 63 * 200 + 72, field.charas[63].flags),
      GAME(0x350d0 + 39528, field.player_chara),
      GAME(0x350d0 + 39544 + 12 * 63, field.chara_images[63].image),
      GAME(0x350d0 + 55984, field.chip_images[0].image),
      GAME(0x350d0 + 56000, field.chip_images[1].image),
      GAME(0x350d0 + 0xdc10, field.current_map),
      GAME(218756, field.map_no),
      GAME(273665, field.item_block),
      GAME(0x43534, field.scenario_no),
      GAME(0x43538, field.run_counter[0]),
      GAME(0x4353c, field.run_counter[1]),
      GAME(281744, field.system_data),
      GAME(0x44cb0, field.slide_pad),
      GAME(0x44cb8, field.pad_buttons[0]),
      GAME(0x44cc0, field.pad_buttons[1]),
      GAME(0x44cd8, field.list_control),
      GAME(0x44d80, battle.step_counter),
      GAME(0x44d80 + 0xe4, battle.bg_shake[0]),
      GAME(0x44f28, battle.act[0].in_use),
      GAME(0x44f28 + 12 * 2112 + 4, battle.act[12].id),
      GAME(0x45570, battle.act[0].object),
      GAME(0x45570 + 5 * 2112, battle.act[5].object),
      GAME(0x44d80 + 0x6cec, battle.appear_count),
      GAME(0x44d80 + 0x6cf0, battle.appear[0][0]),
      GAME(0x4bb8d, battle.menu_open),
      GAME(0x4bb98, battle.menu_state),
      GAME(0x4bba0, battle.menu_battler),
      GAME(0x4bbb8, battle.widget),
      GAME(0x4bbc0, battle.side_list),
      GAME(0x4bbd0, battle.command_lists),
      GAME(0x4c9cc, battle.target_select),
      GAME(0x4c9d4, battle.target_group),
      GAME(0x4c9ed, battle.top_message[0]),
      GAME(0x4caf4, battle.top_message_word),
      GAME(0x44d80 + 0x7dd4, battle.end_flags),
      GAME(0x44d80 + 0x7de8, battle.battle_flags),
      GAME(314220, battle.state_flags),
      GAME(0x44d80 + 0x7e04, battle.exp_won),
      GAME(0x44d80 + 0x7e08, battle.money_won),
      GAME(0x44d80 + 0x7e0c, battle.jp_won),
      GAME(281984 + 35760, battle.end_mode),
      GAME(0x4d968, field_blocking),
      GAME(318920, job_count),
      GAME(318928, job_table),
      GAME(0x4de00, system_messages.entries),
      GAME(319028, help_small_font_column),
      GAME(0x4de60, layout_table),
      GAME(0x4de60 + 16, chara_anime_table),
      GAME(0x4de60 + 24, field_resource1),
      GAME(0x4de60 + 32, field_resource2),
      GAME(0x4de60 + 56, field_table),
      GAME(319112, system_data_source),
      GAME(319136, battle_anime_pack),
      GAME(319144, battle_effect_pack),
      GAME(319152, menu_result_flags),
      GAME(319156, memory[0]),
      GAME(319172, memory[4]),
      GAME(0x4dee8, dialog_widget),
      GAME(0x4def0, dialog_open),
      GAME(319288, battle_script_buffer.name),
      GAME(319352, weapon_anime_table),
      GAME(0x4e0c8, save_scene_open),
      GAME(0x4e0ec, save_scene_state),
      GAME(0x4e0f8, save_scene_variant),
      GAME(320900, member_blocks[0][0].name[0]),
      GAME(320900 + 9760, member_blocks[1][0].name[0]),
      GAME(507856, help_column_count),
      GAME(507864, help_row_counts),
  });
}

// Battler fields at the offsets the battle code and its drawing use.
TEST(GameClassLayout, BattlerRecordFields) {
#define ACT(off, expr) FIELD(BTLACT, off, expr)
  // These offsets count from the start of one battler and must agree with the battle.act cases
  // above. There act[0] starts at 0x44f28 and its object is at 0x45570, a difference of 1608, the
  // offset given for object here. Entries in that array are 2112 bytes apart, so growing this
  // record also moves every later battler and whatever follows them in GameClass.
  check_layout<BTLACT>({
      ACT(0, in_use),
      ACT(4, id),
      ACT(8, member),
      ACT(16, unit_no),
      ACT(20, side),
      ACT(28, model[0]),
      ACT(40, level),
      ACT(48, hp),
      ACT(104, speed),
      ACT(160, row),
      ACT(168, action_rate),
      ACT(180, status[0]),
      ACT(192, status[3]),
      ACT(312, atb_rate),
      ACT(316, wait_rate),
      ACT(332, status_interval[0]),
      ACT(380, effect_id),
      ACT(392, wait_effect),
      ACT(400, wait_effect_data),
      ACT(432, magic_status[0]),
      ACT(1032, atb_count),
      ACT(1036, atb_wait),
      ACT(1284, action_busy),
      ACT(1288, action_stack[0].action),
      ACT(1544, action_index),
      ACT(1576, flags[0]),
      ACT(1596, base_x),
      ACT(1600, base_y),
      ACT(1608, object),
      ACT(1616, anim[0].allocated),
      ACT(1856, anim[1].allocated),
      ACT(2096, transform_kind),
      ACT(2100, shown),
      ACT(2104, shown_param),
      ACT(2108, effect_flag),
      ACT(2109, shake_follow),
  });
#undef ACT
}

// The application object as the pad UI and the battle's key function reach it.
TEST(GameClassLayout, AppWords) {
#define APP(off, expr) FIELD(App, off, expr)
  // Hex and decimal offsets are mixed: 0x2c is 44 and 0x30 is 48, so key_state_extra has four
  // bytes before key_trigger_extra begins.
  check_layout<App>({
      APP(0, game),
      APP(8, font),
      APP(24, graphics),
      APP(0x2c, key_state_extra),
      APP(0x30, key_trigger_extra),
      APP(72, screen_ratio[0]),
      APP(84, screen_scale),
  });
#undef APP
}

}  // namespace

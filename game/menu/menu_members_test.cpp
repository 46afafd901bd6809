// The menu's members reached through the library's data: the help state's
// reset, command names by kind, the model reload over every member record
// and the magic bit test.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/core/data/data_tables.h"
#include "game/core/state/member_status.h"
#include "game/core/top/game_class.h"
#include "game/engine/scene/anm_ctrl.h"
#include "game/menu/menu_class.h"
#include "game/menu/menu_members.guest.h"
#include "game/menu/menu_modes.guest.h"
#include "support/menu_fixture.h"

namespace {

class MenuMembersTest : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    library_ints(0, 4);
    party({});
  }
};

TEST_F(MenuMembersTest, ClearHelpState) {
  MenuClass& m = menu();
  m.help_mode = 2;
  m.help_mode_next = 1;
  m.help_column = 7;
  m.help_page = 3;
  m.help_return_mode = 8;
  m.help_from_list = 0;
  m.help_list_top = 4;
  m.widget[0].id = 55;  // the word after the help state
  on_menu(MenuClass_ClearHelpState);
  EXPECT_EQ(m.help_mode | m.help_mode_next | m.help_column | m.help_page | m.help_return_mode | m.help_list_top, 0);
  EXPECT_EQ(m.help_from_list, 1);
  EXPECT_EQ(m.widget[0].id, 55);
  EXPECT_EQ(m.memory_items_used, 0);
}

// Kind 1 a command ability's name, kind 2 a magic's, any other kind and an
// id outside the tables the library's constant text.
TEST_F(MenuMembersTest, GetCommandName) {
  const char* constant = "-";
  image().write_bytes(0x72d67, constant, 2);
  const std::string names[] = {"Fight", "Item", "Steal", "Fire", "Blizzard"};
  std::vector<COMMANDABILITY_DATA> commands(3);
  std::vector<MGC_DATA> magic(2);
  for (int i = 0; i < 3; ++i) commands[i].name = guest_addr(names[i].c_str());
  for (int i = 0; i < 2; ++i) magic[i].name = guest_addr(names[3 + i].c_str());
  gc()->command_ability_data = guest_addr(commands.data());
  gc()->command_ability_count = 3;
  gc()->mgc_table = guest_addr(magic.data());
  gc()->magic_count = 2;
  struct Case {
    int32_t kind, id;
    std::string want;  // "" the constant text
  };
  const Case cases[] = {{1, 0, "Fight"}, {1, 2, "Steal"}, {2, 1, "Blizzard"}, {2, 0, "Fire"}, {0, 1, ""},
                        {3, 0, ""},      {-1, 0, ""},     {1, 3, ""},         {2, 2, ""},     {1, -1, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + " " + std::to_string(c.id));
    const uint64_t text = on_menu(MenuClass_GetCommandName, {w(c.kind), w(c.id)});
    if (c.want.empty())
      EXPECT_EQ(text, image().addr(0x72d67));
    else
      EXPECT_EQ(std::string(guest_ptr<const char>(text)), c.want);
  }
  gc()->command_ability_data = gc()->mgc_table = 0;
  gc()->command_ability_count = gc()->magic_count = 0;
}

// Every one of the 24 records is reloaded into its own control and picture
// slot with its remembered key; the picture index is set for the party's
// eight only; each control ends on animation 0.
TEST_F(MenuMembersTest, ReloadMemberModels) {
  open_menu(kMenuNoScreen);
  MenuClass& m = menu();
  for (int i = 0; i < 8; ++i) m.member_anm_index[i] = 99;
  for (int a = 0; a < 24; ++a) {
    m.member_model_key[a] = -1;
    guest_ptr<KelAnmCtrl>(m.anm_ctrl[a])->anime_id = 5;
    guest_ptr<KelAnmCtrl>(m.anm_ctrl[a])->time = 9.0f;
  }
  on_menu(MenuClass_ReloadMemberModels);
  for (int a = 0; a < 24; ++a) {
    SCOPED_TRACE(a);
    EXPECT_NE(m.member_model_key[a], -1);
    const KelAnmCtrl* anm = guest_ptr<KelAnmCtrl>(m.anm_ctrl[a]);
    EXPECT_EQ(anm->anime_id, 0);
    EXPECT_EQ(anm->time, 0.0f);
  }
  for (int i = 0; i < 8; ++i) EXPECT_EQ(m.member_anm_index[i], i);
  // Again with the keys kept: the same keys.
  std::vector<int32_t> keys(m.member_model_key, m.member_model_key + 24);
  on_menu(MenuClass_ReloadMemberModels);
  EXPECT_EQ(std::vector<int32_t>(m.member_model_key, m.member_model_key + 24), keys);
  // The next word after the eight indexes is not touched.
  EXPECT_EQ(m.job_current_index, 0);
  on_menu(MenuClass_MenuEnd);
}

// Bit (b[17] - 1) of the member's word for school b[16], the count taken
// modulo 32: level 0 reads bit 31, which is the word's sign.
TEST_F(MenuMembersTest, TestRecordBit) {
  MEMBER_STATUS& member = gc()->members[2];
  struct Case {
    int16_t word;
    uint8_t school, level;
    bool want;
  };
  const Case cases[] = {
      {0x0001, 1, 1, true},   {0x0002, 1, 1, false},
      {0x0002, 1, 2, true},   {static_cast<int16_t>(0x8000), 0, 16, true},
      {0x7fff, 0, 16, false}, {static_cast<int16_t>(0x8000), 3, 0, true},
      {0x7fff, 3, 0, false},  {0x0001, 3, 33, true},
      {0x0004, 2, 3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.school) + " " + std::to_string(c.level));
    std::memset(member.magic_level_mask, 0, sizeof member.magic_level_mask);
    member.magic_level_mask[c.school] = static_cast<uint16_t>(c.word);
    uint8_t magic[88] = {};
    magic[16] = c.school;
    magic[17] = c.level;
    const uint64_t r = on_menu(MenuClass_TestRecordBit, {guest_addr(&member), guest_addr(magic)});
    EXPECT_EQ(r, c.want ? 1u : 0u);
  }
}

}  // namespace

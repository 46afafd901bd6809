// The field's story texts: story and system messages by number, the speaker
// names, the message window's words, and the name input's set-up with the
// menu data it leaves.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "game/engine/platform/memory_lists.guest.h"
#include "game/engine/platform/memory_lists.h"
#include "game/field/field_messages.guest.h"
#include "game/field/script_interpreter.guest.h"
#include "game/menu/menu_class.h"
#include "game/menu/name_input.guest.h"
#include "runtime/guest_hooks.h"
#include "support/field_image.h"
#include "support/game_object_fixture.h"

namespace {

constexpr uint64_t kFixedSpeakerName = 0x72d67;

class StoryTextsTest : public GameObjectTest {
 protected:
  void SetUp() override {
    GameObjectTest::SetUp();
    start_memory_lists();
    image().write_bytes(kFixedSpeakerName, "???", 4);
    system_ = {text("sys0"), text("sys1"), text("sys2"), text("sys3"), text("sys4"), text("system five")};
    game().system_messages.entries = guest_addr(system_.data());
    game().system_messages.count = static_cast<int32_t>(system_.size());
  }
  uint64_t field_addr() { return guest_addr(&game().field); }
  // A story list as the game allocates it: n pointers in one game block.
  uint64_t list(const std::vector<std::string>& texts) {
    const uint64_t block = call(MALLOC_, {8 * texts.size()});
    for (size_t i = 0; i < texts.size(); ++i) guest_write<uint64_t>(block + 8 * i, text(texts[i]));
    return block;
  }
  void install(const std::vector<std::string>& texts, const std::vector<std::string>& names) {
    call(FieldClass_SetMessageList, {field_addr(), list(texts), list(names)});
  }
  std::string str(uint64_t p) const { return p != 0 ? guest_ptr<const char>(p) : "<null>"; }
  std::string on_field(GuestFn fn, std::initializer_list<int32_t> args) {
    std::vector<uint64_t> x{field_addr()};
    for (int32_t a : args) x.push_back(static_cast<uint32_t>(a));
    return str(call_with(fn, x));
  }
  std::vector<uint64_t> system_;
};

// Story and system texts by table and number; numbers outside the installed
// list, and no list at all, read as empty texts.
TEST_F(StoryTextsTest, MessagesByNumber) {
  struct Case {
    const char* what;
    bool installed;
    GuestFn fn;
    std::vector<int32_t> args;
    std::string want;
  };
  const Case cases[] = {
      {"system message 5 without a story list", false, FieldClass_GetMessageData_table, {1, 5}, "system five"},
      {"story message without a list", false, FieldClass_GetMessageData, {0}, ""},
      {"story speaker without a list", false, FieldClass_GetMessageNameData, {0, 0}, ""},
      {"story message 2", true, FieldClass_GetMessageData, {2}, "third"},
      {"story message 1 by table 0", true, FieldClass_GetMessageData_table, {0, 1}, "second"},
      {"speaker of story message 1", true, FieldClass_GetMessageNameData, {0, 1}, "Bob"},
      {"past the list", true, FieldClass_GetMessageData, {3}, ""},
      {"past the list by table 0", true, FieldClass_GetMessageData_table, {0, 3}, ""},
      {"negative number", true, FieldClass_GetMessageData, {-1}, ""},
      {"speaker past the list", true, FieldClass_GetMessageNameData, {0, 3}, ""},
      {"system message through the table", true, FieldClass_GetMessageData_table, {7, 0}, "sys0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.installed)
      install({"first", "second", "third"}, {"Ann", "Bob", "Cy"});
    else
      call(FieldClass_SetMessageList, {field_addr(), 0, 0});
    std::vector<uint64_t> x{field_addr()};
    for (int32_t a : c.args) x.push_back(static_cast<uint32_t>(a));
    EXPECT_EQ(str(call_with(c.fn, x)), c.want);
  }
}

// A list that is not a game allocation has no entries the code may trust.
TEST_F(StoryTextsTest, UntrackedListReadsEmpty) {
  std::vector<uint64_t> texts{text("loose")};
  call(FieldClass_SetMessageList, {field_addr(), guest_addr(texts.data()), guest_addr(texts.data())});
  EXPECT_EQ(on_field(FieldClass_GetMessageData, {0}), "");
}

// The fixed speaker of system messages is a new copy at every call.
TEST_F(StoryTextsTest, FixedSpeakerIsCopiedEachCall) {
  const uint64_t a = call(FieldClass_GetMessageNameData, {field_addr(), 1, 4});
  const uint64_t b = call(FieldClass_GetMessageNameData, {field_addr(), 1, 9});
  EXPECT_EQ(str(a), "???");
  EXPECT_EQ(str(b), "???");
  EXPECT_NE(a, b);
  EXPECT_NE(a, image().addr(kFixedSpeakerName));
}

TEST_F(StoryTextsTest, MessageWindowWords) {
  game().field.message.flags = 0x01;
  call(FieldClass_SetMessageFlags, {field_addr(), 4, 1});
  call(FieldClass_SetMessageFlags, {field_addr(), 1, 0});
  EXPECT_EQ(game().field.message.flags, 4u);
  EXPECT_EQ(call(FieldClass_IsMessageFlags, {field_addr(), 5}) & 0xFF, 1u);
  EXPECT_EQ(call(FieldClass_IsMessageFlags, {field_addr(), 3}) & 0xFF, 0u);
  call(FieldClass_SetMessageNextMode, {field_addr(), 7});
  EXPECT_EQ(game().field.message.requested_state, 7);
}

// The menu's name-input data: the edited text cut to 36 bytes at a whole
// UTF-8 character, copies of the reset text and the caption in memory
// list 6, the member and the value as given.
TEST_F(StoryTextsTest, NameInputData) {
  const std::string e_acute = "\xC3\xA9";
  struct Case {
    const char* what;
    std::string text, want;
  };
  const Case cases[] = {
      {"short", "Luca", "Luca"},
      {"36 bytes", std::string(36, 'a'), std::string(36, 'a')},
      {"40 bytes", std::string(40, 'b'), std::string(36, 'b')},
      {"a two-byte character across byte 36", std::string(35, 'c') + e_acute + "d", std::string(35, 'c')},
      {"a two-byte character ending at byte 36", std::string(34, 'c') + e_acute + "d", std::string(34, 'c') + e_acute},
  };
  MenuClass& menu = game().menu;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const uint64_t reset = text("reset"), caption = text("caption");
    call(MenuClass_Set_NameInputData, {guest_addr(&menu), text(c.text), reset, 5, 9, caption});
    EXPECT_EQ(std::string(menu.name_input_text), c.want);
    EXPECT_EQ(str(menu.name_input_reset), "reset");
    EXPECT_EQ(str(menu.name_input_caption), "caption");
    EXPECT_NE(menu.name_input_reset, reset) << "a copy";
    EXPECT_NE(menu.name_input_caption, caption) << "a copy";
    for (uint64_t copy : {menu.name_input_reset, menu.name_input_caption}) {
      ASSERT_TRUE(memory_block_tracked(copy));
      EXPECT_EQ(guest_read<MemoryBlockHeader>(copy - kMemoryBlockHeaderSize).type, 6) << "memory list 6";
    }
    EXPECT_EQ(menu.name_input_member, 5);
    EXPECT_EQ(menu.name_input_param, 9);
  }
}

// SetMenuNameInput: member 2's name back to its default, the name message
// expanded before and after that, the title; members outside 0-23 change
// nothing. Default names are cut at 47 bytes on a whole character.
TEST_F(StoryTextsTest, MenuNameInput) {
  const std::string long_name = std::string(46, 'n') + "\xC3\xA9" + "zz";
  std::vector<uint64_t> names{text("Zero"), text("One"), text("Tomo"), text(long_name)};
  game().default_names.entries = guest_addr(names.data());
  game().default_names.count = static_cast<int32_t>(names.size());
  install({"Title", "Name <cha2>", "other"}, {"", "", ""});
  std::snprintf(game().members[2].name, sizeof game().members[2].name, "%s", "Old");
  game().members[2].id = 2;
  MenuClass& menu = game().menu;

  call(FieldClass_SetMenuNameInput, {field_addr(), 0, 1, 2, 7});
  EXPECT_STREQ(game().members[2].name, "Tomo");
  EXPECT_EQ(menu.name_input_member, 2);
  EXPECT_EQ(menu.name_input_param, 7);
  EXPECT_EQ(str(menu.name_input_caption), "Title");
  EXPECT_EQ(std::string(menu.name_input_text), "Name Old") << "expanded before the reset";
  EXPECT_EQ(str(menu.name_input_reset), "Name Tomo") << "expanded after the reset";

  call(FieldClass_SetMenuNameInput, {field_addr(), 0, 1, 3, 0});
  EXPECT_EQ(std::string(game().members[3].name), std::string(46, 'n')) << "47 bytes would split the character";

  std::snprintf(game().members[2].name, sizeof game().members[2].name, "%s", "Kept");
  menu.name_input_member = 2;
  for (int32_t member : {24, -1}) {
    call(FieldClass_SetMenuNameInput, {field_addr(), 0, 1, static_cast<uint32_t>(member), 5});
    EXPECT_EQ(menu.name_input_member, 2) << member;
    EXPECT_STREQ(game().members[2].name, "Kept");
  }
}

// The event script's NAME_INPUT command: the name input set up for the
// member and the field asked for its screen; a member outside 0-23 sets up
// nothing and asks for no screen.
TEST_F(StoryTextsTest, NameInputCommandLines) {
  fieldimage::FieldImage::install_script_tables(reinterpret_cast<uint8_t*>(image().base()));
  std::vector<uint64_t> names{text("Zero"), text("One"), text("Tomo")};
  game().default_names.entries = guest_addr(names.data());
  game().default_names.count = static_cast<int32_t>(names.size());
  install({"Title", "Name <cha2>"}, {"", ""});
  MenuClass& menu = game().menu;
  auto run = [&](uint8_t member, uint8_t value) {
    std::vector<uint8_t> line{108, 0, 0, 0, 1, member, value, 0};
    FieldEventRegistry& r = game().field.registry;
    r = FieldEventRegistry{};
    r.action = 3;
    call(FieldClass_MoveScript, {field_addr(), guest_addr(line.data()), guest_addr(&r)});
    return r;
  };
  FieldEventRegistry r = run(2, 7);
  EXPECT_STREQ(game().members[2].name, "Tomo");
  EXPECT_EQ(menu.name_input_member, 2);
  EXPECT_EQ(menu.name_input_param, 7);
  EXPECT_EQ(str(menu.name_input_caption), "Title");
  EXPECT_EQ(r.wait, 1);
  EXPECT_EQ(r.mode_change, 1);
  EXPECT_EQ(static_cast<uint32_t>(r.mode), fieldimage::kNameInputWord);
  r = run(24, 5);
  EXPECT_EQ(menu.name_input_member, 2);
  EXPECT_EQ(r.wait, 0);
  EXPECT_EQ(r.mode_change, 0);
}

}  // namespace

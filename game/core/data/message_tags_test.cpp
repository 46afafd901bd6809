/*
 * Checks how message tags expand into text, and how a flag mask becomes a row of icons. The tag
 * tests share one fixture that fills the game object's tables with numbered names such as item7 or
 * sys12, so each expected string shows which entry was read. A test then sets user values,
 * messages or a member, calls the game method and compares the text it gives back. The game object
 * holds addresses into the fixture's own strings and vectors, so these must stay in place while a
 * test runs, and a changed string has its address stored again. The icon tests draw into the frame
 * lists and compare the rectangles found there.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/core/data/data_test_fixture.h"
#include "game/core/data/message_tables.guest.h"
#include "game/core/data/message_tags.guest.h"
#include "game/core/draw/draw_kit_fixture.h"
#include "render/frame_lists.h"
#include "runtime/rule_limits.h"
#include "support/page_end.h"

namespace {

class MessageTagsTest : public DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    // Selects list 2 for what the tests allocate. LinesAndTheirExpansion later checks that an
    // expanded line is tracked with this type.
    call(setMemoryListType, {2});
    for (int i = 0; i < 4; ++i) {
      std::snprintf(game().members[i].name, sizeof game().members[i].name, "member%d", i);
    }
    // The vector gets its full size before any address is taken. Growing it later would move the
    // strings, and short ones keep their characters inside the string object, so stored addresses
    // would go stale. Ids run from 0 to 639, which makes 640 the first one outside.
    item_names_.resize(640);
    for (int i = 0; i < 640; ++i) {
      item_names_[static_cast<size_t>(i)] = "item" + std::to_string(i);
      game().items[i].name = guest_addr(item_names_[static_cast<size_t>(i)].c_str());
    }
    jobs_.assign(3, JOB_DATA{});
    job_names_ = {"knight", "freelancer", "monk"};
    for (size_t j = 0; j < jobs_.size(); ++j) jobs_[j].name = guest_addr(job_names_[j].c_str());
    game().job_table = guest_addr(jobs_.data());
    game().job_count = 3;
    game().party_set = 0;
    // Slots start as -1, meaning nobody, and only slot 0 then names member 2. That is why pty0
    // reads member2 while pty1 reads nothing.
    for (int32_t& id : game().party_ids[0]) id = -1;
    game().party_ids[0][0] = 2;
    // Texts are completed in one loop and their addresses taken in the next, since push_back may
    // move the strings already stored.
    for (int i = 0; i < 200; ++i) system_texts_.push_back("sys" + std::to_string(i));
    for (const std::string& t : system_texts_) system_entries_.push_back(guest_addr(t.c_str()));
    game().system_messages.entries = guest_addr(system_entries_.data());
    game().system_messages.count = static_cast<int32_t>(system_entries_.size());
  }
  std::string expand(const std::string& s) { return text_at(method(GameClass_StrParseMessageOneLine, {text(s)})); }
  std::string field(int k) { return text_at(method(GameClass_GetUserMemberString, {uint32_t(k)})); }

  std::vector<std::string> item_names_, job_names_, system_texts_;
  std::vector<uint64_t> system_entries_;
  std::vector<JOB_DATA> jobs_;
};

TEST_F(MessageTagsTest, TagsExpandInTheirText) {
  // Value 15 is shown as a number, while values 0 and 1 serve as indexes inside other tags: 7
  // leads to item7, and 640 lies just past the last item.
  method(GameClass_SetUserValue, {15, 150});
  method(GameClass_SetUserValue, {0, 7});
  method(GameClass_SetUserValue, {1, 640});
  method(GameClass_SetUserMessage, {2, text("a <cha1> kept")});
  struct Case {
    const char* text;
    const char* expected;
  };
  for (const Case& c : std::vector<Case>{
           {"no tags here", "no tags here"},
           {"", ""},
           {"<usv15>", "150"},
           {"got <usv15> gil", "got 150 gil"},
           {"<ite<usv0>>", "item7"},
           {"[<ite<usv0>x9>]", "[item7]"},  // what follows the inner tag is dropped
           {"<qqq5>!", "!"},                // no kind name
           {"<ite640>", ""},
           {"<ite<usv1>>", ""},
           {"<ite-1>", "item0"},  // no digits: ATOI gives 0
           {"<cha3", ""},         // unclosed: nothing, and the text ends
           {"ab<cha3", "ab"},
           {"x<ite<usv0", "x"},
           {"<cha1><cha2>", "member1member2"},
           {"<cha24>", ""},
           {"<pty0>/<pty1>", "member2/"},  // slot 1 holds -1
           {"<job2>", "monk"},
           {"<job3>", ""},
           {"<mgc0><cmd0><pas0>", ""},   // empty tables
           {"<usm2>", "a <cha1> kept"},  // not expanded again
           {"<usm3>", ""},               // never set
           {"<usm16>", ""},
           {"<usv16>", ""},
           {"a>b", "a>b"},
       }) {
    EXPECT_EQ(expand(c.text), c.expected) << c.text;
  }
}

// A field variable of kind 2 names the member: variable 0 = 4 gives member 4.
// With the image's kind tables zero, kind 2 addresses the first area.
TEST_F(MessageTagsTest, FieldVariablesInTags) {
  // The image keeps only the address of this local array, so the array has to outlive the
  // expansions below.
  uint32_t sizes[5] = {8, 8, 8, 8, 8};
  image().write(0x45cb38, guest_addr(sizes));
  std::snprintf(game().members[4].name, sizeof game().members[4].name, "member4");
  game().field.vars_v1[0] = 4;
  game().field.vars_v1[1] = 25;
  EXPECT_EQ(expand("<cha<tmp0>>"), "member4");
  EXPECT_EQ(expand("<tmp0>"), "4");
  EXPECT_EQ(expand("<cha<tmp1>>"), "");
  // With a size of 8 the valid indexes are 0 to 7. Index 8 still yields the text of a number, 0,
  // unlike usv16, which yields no text.
  EXPECT_EQ(expand("<tmp8>"), "0") << "past the kind's size";
  // Drops the address before the array goes out of scope. The checks above are EXPECTs, so this
  // line is reached even when one fails.
  image().write(0x45cb38, uint64_t{0});
}

TEST_F(MessageTagsTest, JoinsStayWithinTheTextBuffer) {
  // The tag lies wholly behind the cut: 511 characters and a terminating zero make 512 bytes, and
  // the 600 letters alone exceed that.
  const std::string long_text = std::string(600, 'a') + "<usv15>";
  const std::string out = expand(long_text);
  EXPECT_EQ(out.size(), 511u);
  EXPECT_EQ(out, std::string(511, 'a'));
  std::string nested;
  for (int i = 0; i < 200; ++i) nested += "<ite";
  nested += "0";
  nested += std::string(200, '>');
  EXPECT_EQ(expand(nested), "item0") << "the tags nested too deep expand to nothing, read as number 0";
}

TEST_F(MessageTagsTest, AnUnclosedTagAtThePageEndReadsNoFurther) {
  PageEnd page;
  ASSERT_TRUE(page.ok());
  EXPECT_EQ(text_at(method(GameClass_StrParseMessageOneLine, {page.place("ab<ite<cha1")})), "ab");
}

TEST_F(MessageTagsTest, LinesAndTheirExpansion) {
  const uint64_t s = text("one <cha0>\ntwo <usv15>\nthree");
  method(GameClass_SetUserValue, {15, 4});
  EXPECT_EQ(text_at(method(GameClass_StrParseLine, {s, 0})), "one member0");
  // Offset 11 is the start of the second line: "one " takes 4 characters, the tag 6 and the line
  // break 1.
  EXPECT_EQ(text_at(method(GameClass_StrParseLine, {s, 11})), "two 4");
  // One slot more than the text has lines, so that a fourth line written by mistake would show in
  // the last slot.
  std::vector<uint64_t> lines(4, 0);
  method(GameClass_StrParseMessage, {s, 0, guest_addr(lines.data())});
  EXPECT_EQ(text_at(lines[0]) + "|" + text_at(lines[1]) + "|" + text_at(lines[2]), "one member0|two 4|three");
  EXPECT_EQ(lines[3], 0u);
  EXPECT_EQ(tracked_type(lines[0]), 2) << "in the current list";
  // The search counts nesting: the bracket at 4 closes the one opened at 2, so the end for the
  // starting level is the one at 6. Without a closing bracket the result is the text's length.
  EXPECT_EQ(method(GameClass_StrGetTagEnd, {text("ab<c>d>"), 0}), 6u);
  EXPECT_EQ(method(GameClass_StrGetTagEnd, {text("abc"), 0}), 3u);
  // The leading x shows that a kind name need not stand at the start of the text.
  EXPECT_EQ(static_cast<int32_t>(method(GameClass_StrRegularToType, {text("xusv")})), 10);
  EXPECT_EQ(static_cast<int32_t>(method(GameClass_StrRegularToType, {text("bsv")})), 3);
  EXPECT_EQ(static_cast<int32_t>(method(GameClass_StrRegularToType, {text("blv")})), 11);
  EXPECT_EQ(static_cast<int32_t>(method(GameClass_StrRegularToType, {text("zz")})), -1);
  EXPECT_EQ(method(GameClass_StrGetRegularNumber, {text("ite42x"), 5}), 42u);
  EXPECT_EQ(text_at(method(GameClass_StrGetRegularName, {12, 0})), "");
}

TEST_F(MessageTagsTest, SystemMessagesAreExpandedAndBounded) {
  system_texts_[5] = "hi <cha1>";
  // Assigning a new text may move the characters, so the entry takes the address again.
  system_entries_[5] = guest_addr(system_texts_[5].c_str());
  EXPECT_EQ(text_at(method(GameClass_GetSystemMessage, {5})), "hi member1");
  // The fixture has entries 0 to 199, so 200 is the first index outside.
  EXPECT_EQ(text_at(method(GameClass_GetSystemMessage, {200})), "");
  EXPECT_EQ(text_at(method(GameClass_GetSystemMessage, {uint32_t(-1)})), "");
}

// A member built by hand: each field's text.
TEST_F(MessageTagsTest, MemberFieldsAsText) {
  EXPECT_EQ(field(0), "") << "no member yet";
  MEMBER_STATUS m{};
  std::strcpy(m.name, "Bart");
  m.job = 0;
  // Levels are stored from 0 and shown from 1: 41 appears as 42 in field 2.
  m.level = 41;
  m.hp = 320;
  m.mp = 45;
  m.max_hp = 400;
  m.max_mp = 60;
  m.exp = 12345;
  m.jp = 77;
  m.job_level[0] = 3;
  m.job_level_max[0] = 10;
  m.job_ap[0] = 25;
  m.job_level[2] = 20;  // job 2 (the substitution value's) mastered
  m.job_level_max[2] = 20;
  m.job_ap[2] = 5;
  // Twelve consecutive ints laid over the member from stat[3] on. The first nine appear as fields
  // 24 to 32, the last three as fields 33 to 35.
  const int32_t derived[12] = {31, 32, 33, 34, 35, 36, 37, 38, 39, 0x00050004, 0x00070006, 0x00090008};
  std::memcpy(&m.stat[3], derived, sizeof derived);
  m.stat[0] = 151;  // shown halved above 100: 100 + 51 / 2 = 125
  // Levels 1-150: entry L needs 500 x L EXP; the other columns differ from it.
  std::vector<gamedata::Level> levels;
  for (int l = 0; l < 150; ++l)
    levels.push_back({static_cast<int16_t>(7 * l), static_cast<int16_t>(3 * l), static_cast<uint8_t>(l),
                      static_cast<uint32_t>(500 * l)});
  game().level_table = load(gamedata::level_section(levels).bytes);
  // Jobs 0 and 2 get the flag, while job 1 keeps 0 and so counts as a job without job levels
  // further down.
  jobs_[0].flags = 1;
  jobs_[2].flags = 1;
  // Indexed by the job level, 3 here. With 25 AP held, field 19 shows 40, field 21 the missing 15
  // and field 22 both numbers.
  jobs_[0].ap_table[3] = 40;
  method(GameClass_SetUserMember, {guest_addr(&m)});
  // User value 0 picks the job that fields such as 12, 14 and 16 describe, whereas 11, 13 and 15
  // follow the member's own job.
  method(GameClass_SetUserValue, {0, 2});
  system_texts_[3] = "AP";
  system_texts_[12] = "--";
  system_texts_[105] = "MASTER";
  for (int n : {3, 12, 105})
    system_entries_[static_cast<size_t>(n)] = guest_addr(system_texts_[static_cast<size_t>(n)].c_str());
  const std::vector<std::pair<int, std::string>> expected = {
      {0, "Bart"},
      {1, "knight"},
      {2, "42"},
      {3, "320"},
      {4, "45"},
      {5, "400"},
      {6, "60"},
      {7, "12345"},
      {8, "8655"},  // entry 42's 21000 - 12345
      {9, "171"},   // 42 / 4 + 33 + 125 + 3
      {10, "77"},
      {11, "3"},
      {12, "MASTER"},
      {13, "10"},
      {14, "20"},
      {15, "3/20"},
      {16, "20/20"},
      {17, "25"},
      {18, "---"},
      {19, "40"},
      {20, "---"},
      {21, "15"},
      {22, "25AP40"},
      {23, "--AP--"},
      {24, "31"},
      {25, "32"},
      {26, "33"},
      {27, "34"},
      {28, "35"},
      {29, "36"},
      {30, "37"},
      {31, "38"},
      {32, "39"},
      {33, std::to_string(0x00050004)},
      {34, std::to_string(0x00070006)},
      {35, std::to_string(0x00090008)},
      {36, ""},
      {-1, ""},
  };
  for (const auto& [k, want] : expected) EXPECT_EQ(field(k), want) << "field " << k;
  // Fields 33-35: the words after the hand pairs.
  m.hand_status[0] = 1;
  // The game reads the member through its address, so this change shows without another
  // SetUserMember. The two 16-bit values share one int, the first in the low half: 2 and 1 give
  // 0x00020001.
  m.hand_status[1] = 2;
  EXPECT_EQ(field(35), std::to_string(0x00020001));

  // Job 1 has no job levels: its level reads the master text only for a
  // member in the job system with job level 20 there.
  method(GameClass_SetUserValue, {0, 1});
  EXPECT_EQ(field(12), "-");
  EXPECT_EQ(field(14), "-");
  EXPECT_EQ(field(16), "---");
  m.job_flags = 1;
  m.job_level[1] = 20;
  EXPECT_EQ(field(12), "MASTER");

  // EXP to the next level: system message 119 from the level-cap index on,
  // below it entry level + 1's EXP less the member's; the attack shown adds
  // (level + 1) / 4 to the 33 + 125 + 3 = 161 above.
  system_texts_[119] = "MAX";
  system_entries_[119] = guest_addr(system_texts_[119].c_str());
  // The cap decides before the table is read: at level 149 the next entry would be 150, but the
  // table ends at 149.
  struct CapCase {
    int32_t cap, level;
    const char *to_next, *attack;
  };
  for (const CapCase& c : std::vector<CapCase>{
           {98, 98, "MAX", "185"},      // 99 / 4 + 161
           {98, 97, "36655", "185"},    // 49000 - 12345; 98 / 4 + 161
           {149, 149, "MAX", "198"},    // 150 / 4 + 161
           {149, 148, "62155", "198"},  // 74500 - 12345; 149 / 4 + 161
           {149, 98, "37155", "185"},   // 49500 - 12345
           {149, 200, "MAX", "211"},    // 201 / 4 + 161
       }) {
    // The limit is bound by address, so this copy must live through both reads below.
    int32_t cap = c.cap;
    rule_limits_bind({&cap, nullptr, nullptr});
    m.level = static_cast<uint8_t>(c.level);
    EXPECT_EQ(field(8), c.to_next) << c.cap << " " << c.level;
    EXPECT_EQ(field(9), c.attack) << c.cap << " " << c.level;
  }
  // Unbinds the limit, whose variable ended with the loop.
  rule_limits_bind({nullptr, nullptr, nullptr});
}

// Mask 5: icon 60 at x, icon 64 16 to the right; clear bits take no room.
class FlagIconsTest : public DrawKitTest {};

TEST_F(FlagIconsTest, OneIconPerSetBit) {
  // Cells 60 + 2b of texture 1, each a size of its own so the draws tell them apart.
  for (int b = 0; b < 22; ++b) cell(60 + 2 * b, 1, 0, 0, static_cast<int16_t>(2 + b), 6);
  // Cell widths are 2 plus the bit number, so mask 5 gives widths 2 and 4, and bit 21 gives 23.
  // That last icon sits at x 30 although 21 clear bits precede it.
  struct Case {
    uint32_t mask;
    std::vector<std::array<int, 4>> rects;
  };
  for (const Case& c : std::vector<Case>{
           {5, {{30, 40, 2, 6}, {46, 40, 4, 6}}},
           {0, {}},
           {1u << 21 | 1u << 22 | 1u << 31, {{30, 40, 23, 6}}},  // bits above 21 draw nothing
       }) {
    SCOPED_TRACE(c.mask);
    // Empties the lists so that draws of the previous mask are not counted again.
    gl_frame_clear_lists();
    call(GameClass_DrawFlagIcons, {game(), self(), c.mask, 30, 40});
    std::vector<std::array<int, 4>> rects;
    for (const DrawRecord& d : gl_frame.draws) {
      rects.push_back(bounds(d.first, d.count));
      EXPECT_EQ(d.texture, static_cast<int32_t>(name(2)));
    }
    // Comparing whole lists also checks the number and order of the icons, including none for mask
    // 0.
    EXPECT_EQ(rects, c.rects);
  }
}

}  // namespace

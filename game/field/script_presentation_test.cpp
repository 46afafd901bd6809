// The presentation commands as MoveScript runs them: one table of message
// and choice lines with the window, the choice record and the command
// record each leaves; one of the screen commands (sentences, flash, fade,
// shake, money window, screen filter) with the field words and the waits.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "game/core/top/game_class.h"
#include "game/field/message_window.guest.h"
#include "game/field/message_window_fixture.h"
#include "game/field/script_interpreter.guest.h"
#include "game/field/sentences.guest.h"
#include "support/event_builder.h"
#include "support/field_image.h"

namespace message_test {
namespace {

namespace F = fieldimage;
using S = SystemBytes;
// The choice cases expect kLine + 1, here 8, as the target of an answer that just goes on to the
// next line.
constexpr int32_t kLine = 7;  // the executed line

using Line = events::lines::Bytes;

// The wait and mode words of the command record.
struct Request {
  int32_t wait, kind, mode_change;
  // Held unsigned so that it compares directly with the choice word and prints as plain hex
  // digits.
  uint32_t mode;
  // All four words are compared, so a case that expects kNone also fails on a stray mode change.
  bool operator==(const Request&) const = default;
};
// GoogleTest prints a failed comparison through this operator; without it the record would appear
// as raw bytes.
std::ostream& operator<<(std::ostream& o, const Request& r) {
  return o << "{wait " << r.wait << " kind " << r.kind << " mode " << r.mode_change << " " << std::hex << r.mode
           << std::dec << "}";
}
constexpr Request kNone{0, 0, 0, 0};
// The mode words stay 0 here, which is why the choice cases, which also change the mode, spell out
// all four values.
Request waits(int32_t kind) { return {1, kind, 0, 0}; }

// Each run() sends one command line through FieldClass_MoveScript and returns the request left in
// the registry; the other effects are read from the live field afterwards. The rows of a table
// share one field, so what an earlier row leaves behind is still there for the next unless the
// loop resets it.
class ScriptPresentationTest : public MessageWindowTest {
 protected:
  void SetUp() override {
    MessageWindowTest::SetUp();
    gc()->language = 1;
    auto* base = reinterpret_cast<uint8_t*>(image().base());
    F::FieldImage::install_script_tables(base);
    call(FieldClass_InitSentence, {field_addr()});
    call(FieldClass_InitSentenceInfo, {field_addr()});
    // The position in this list is the message number used in the command lines: 1 shows "Story
    // one", and 2, 3 and 4 are the options of DIVERGE.
    story({{"Story zero", "Ann"}, {"Story one", ""}, {"Left", ""}, {"Right", ""}, {"Up", ""}, {"Down", ""}});
    // Story message 3 is "Right", so the same number with a different text shows which list
    // MESSAGE read.
    messages_[3] = text("System three");
  }
  // The releases come before the base teardown because they still work on the field.
  void TearDown() override {
    call(FieldClass_ReleaseSentence, {field_addr()});
    call(FieldClass_ReleaseMessageInfo, {field_addr()});
    MessageWindowTest::TearDown();
  }
  // The line run at line kLine of event 0; the request it leaves.
  Request run(const Line& line) {
    line_ = line.b;
    // The terminator is added before the address is taken below, since push_back may move the
    // bytes.
    line_.push_back(0);
    FieldEventRegistry& r = field().registry;
    // This overwrites the field's own registry through the reference, so no wait or mode word of
    // the previous line can pass for a result of this one.
    r = FieldEventRegistry{};
    r.script = 0;
    r.owner = 0;
    r.id = 5;
    r.line = kLine;
    r.action = 3;
    call(FieldClass_MoveScript, {field_addr(), guest_addr(line_.data()), guest_addr(&r)});
    return {r.wait, r.wait_kind, r.mode_change, static_cast<uint32_t>(r.mode)};
  }
  // The window holds a guest address of an array of 8-byte pointers, so line i is found at lines +
  // 8 * i. The texts are copied out, and a count of 0 gives an empty list.
  std::vector<std::string> lines() {
    std::vector<std::string> out;
    for (int i = 0; i < message().line_count; ++i)
      out.emplace_back(guest_ptr<const char>(guest_read<uint64_t>(message().lines + 8 * static_cast<uint64_t>(i))));
    return out;
  }
  // Each pair is a message number and the line to jump to. The cases ask for one pair more than
  // the count, to see the entry stored behind the last answer.
  std::vector<std::array<int32_t, 2>> choices(int n) {
    std::vector<std::array<int32_t, 2>> out;
    for (int i = 0; i < n; ++i) out.push_back({field().select.choices[i][0], field().select.choices[i][1]});
    return out;
  }

  // A member rather than a local, so the bytes whose address the guest receives stay in place
  // until the next run.
  std::vector<uint8_t> line_;
};

using Choices = std::vector<std::array<int32_t, 2>>;

TEST_F(ScriptPresentationTest, MessageAndChoiceLines) {
  struct Case {
    const char* what;
    Line line;
    Request want;
    std::function<void()> check;
  };
  // Both references name the live field objects, so the checks read what the command has just
  // written; the reset in the loop assigns in place and keeps them valid.
  FieldMessageInfo& m = message();
  FieldSelectInfo& s = field().select;
  const Case cases[] = {
      {"MESSAGE style 0x10, speed 0: a story message at the bottom, no wait", Line(0).w(1).u8(0).w(0).u8(0x10).u8(0),
       kNone,
       [&] {
         EXPECT_EQ(lines(), (std::vector<std::string>{"Story one"}));
         EXPECT_EQ(m.position, 1);
         EXPECT_EQ(m.speed, S::kInstantSpeed) << "the default speed";
         // Layout 0 leaves both bits unshifted. Layout 4 below shifts them by one (32 + 2 = 34)
         // and layout 8 by two (64 + 4 = 68).
         EXPECT_EQ(m.layout_flags, 16u | 1u);
         EXPECT_EQ(m.flags, 0u);
       }},
      {"MESSAGE style 0x50 waits for the window", Line(0).w(1).u8(0).w(0).u8(0x50).u8(0), waits(F::kMessageWaitKind),
       [&] { EXPECT_EQ(lines(), (std::vector<std::string>{"Story one"})); }},
      {"MESSAGE of the system list, at the top, speed 9, hold 30, layout 4",
       Line(0).w(3).u8(9).w(30).u8(0x08 | 0x20 | 0x02).u8(4), kNone,
       [&] {
         EXPECT_EQ(lines(), (std::vector<std::string>{"System three"}));
         EXPECT_EQ(m.position, 0);
         EXPECT_EQ(m.speed, 4) << "9 >> 1";
         EXPECT_EQ(m.hold, 30);
         EXPECT_EQ(m.layout_flags, 34u) << "(16 << 1) | (1 << 1)";
         EXPECT_EQ(m.flags, 2u | 4u);
       }},
      {"MESSAGE layout 8", Line(0).w(1).u8(2).w(0).u8(0x10).u8(8), kNone,
       [&] { EXPECT_EQ(m.layout_flags, (16u << 2) | (1u << 2)); }},
      {"YES_NO with no at line 12",
       Line(59).w(0).u8(0x0A).w(12),
       {1, F::kChoiceWaitKind, 1, F::kChoiceWord},
       [&] {
         EXPECT_EQ(s.source, 0);
         // The flags byte 0x0A is 8 + 2, so bits 1 and 3 are both set.
         EXPECT_EQ(s.selected, 1) << "flags bit 1";
         EXPECT_EQ(s.cancel, 1) << "flags bit 3";
         EXPECT_EQ(s.count, 2);
         EXPECT_EQ(choices(3), (Choices{{0, kLine + 1}, {0, 12}, {0, 12}}));
         EXPECT_EQ(lines(), (std::vector<std::string>{"Story zero"}));
         EXPECT_NE(field().list_control, 0u) << "the choice list";
         EXPECT_EQ(gc()->key_trigger, 0u);
       }},
      {"DIVERGE of 3",
       Line(60).u8(0x02).u8(3).w(2).w(20).w(3).w(30).w(4).w(40),
       {1, F::kChoiceWaitKind, 1, F::kChoiceWord},
       [&] {
         EXPECT_EQ(s.source, 1);
         EXPECT_EQ(s.count, 3);
         EXPECT_EQ(s.cancel, 1);
         EXPECT_EQ(choices(4), (Choices{{2, 20}, {3, 30}, {4, 40}, {-1, kLine + 1}}));
         EXPECT_EQ(m.position, 0);
       }},
      {"DIVERGE of 9 keeps five",
       [] {
         Line l(60);
         l.u8(1).u8(9);
         for (int k = 0; k < 9; ++k) l.w(k).w(50 + k);
         return l;
       }(),
       {1, F::kChoiceWaitKind, 1, F::kChoiceWord},
       [&] {
         EXPECT_EQ(s.count, 5);
         EXPECT_EQ(s.cancel, 0);
         EXPECT_EQ(choices(6), (Choices{{0, 50}, {1, 51}, {2, 52}, {3, 53}, {4, 54}, {-1, kLine + 1}}));
         EXPECT_EQ(m.position, 1);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Nonzero beforehand, so that the YES_NO check for 0 proves that the command cleared it.
    gc()->key_trigger = 0x30;
    field().select = FieldSelectInfo{};
    EXPECT_EQ(run(c.line), c.want);
    c.check();
  }
}

TEST_F(ScriptPresentationTest, ScreenCommandLines) {
  struct Case {
    const char* what;
    std::function<void()> before;
    Line line;
    Request want;
    std::function<void()> check;
  };
  FieldClass& f = field();
  auto sentence = [](int wait) {
    Line l(1);
    l.w(0).w(2).w(3).u8(0).u8(0).u8(0).w(10).w(20).w(300).w(60).u8(wait);
    for (int k = 0; k < 6; ++k) l.u8(255);
    return l;
  };
  // The order of the rows matters: the first sentence still holds slot 0 when the second runs, so
  // the second is checked in slot 1.
  const Case cases[] = {
      {"SENTENCE without its wait bit", nullptr, sentence(0), kNone,
       [&] {
         EXPECT_EQ(f.sentences[0].state, 1) << "appearing";
         EXPECT_EQ(f.sentences[0].flags & 1, 0u);
       }},
      {"SENTENCE that waits", nullptr, sentence(1), waits(F::kSentenceWaitKind),
       [&] { EXPECT_EQ(f.sentences[1].flags & 1, 1u); }},
      {"FLASH -3", nullptr, Line(43).u8(0x11).u8(0x22).u8(0x33).u8(0xFD), waits(F::kFlashWaitKind),
       [&] {
         // The line gives three colour bytes; the low byte 0xFF is filled in by the command.
         EXPECT_EQ(f.fade.flash_colour, 0x112233FFu);
         // The byte 0xFD is -3 when read as signed, and the countdown is twice that.
         EXPECT_EQ(f.fade.flash_countdown, -6);
       }},
      {"FADE with wait", nullptr, Line(42).u8(1).u8(0).u8(0x10).u8(0x20).u8(0x30).u8(0x80).w(12).u8(1),
       waits(F::kFadeWaitKind),
       [&] {
         EXPECT_EQ(f.fade.colour, 0x10203080u);
         EXPECT_EQ(f.fade.steps, 12);
         EXPECT_EQ(f.fade.direction, 1);
       }},
      {"FADE without", nullptr, Line(42).u8(0).u8(0).u8(0).u8(0).u8(0).u8(255).w(5).u8(0), kNone,
       [&] { EXPECT_EQ(f.fade.steps, 5); }},
      {"SHAKE with its wait", nullptr, Line(44).u8(1).u8(0).w(20).u8(4).w(3).u8(0).w(0).u8(1).u8(0).u8(0),
       waits(F::kShakeWaitKind), [&] { EXPECT_EQ(f.shake.wait, 1); }},
      {"SHAKE without", nullptr, Line(44).u8(1).u8(0).w(20).u8(4).w(3).u8(0).w(0).u8(0).u8(0).u8(0), kNone,
       [&] { EXPECT_EQ(f.shake.wait, 0); }},
      {"EXTRA_OBJ on", [&] { f.money_window_shown = 0; }, Line(48).u8(7), kNone,
       [&] { EXPECT_EQ(f.money_window_shown, 1); }},
      {"WINDOW_CLOSE", [&] { f.money_window_shown = 1, f.map_name_flag = 1, message().state = 3; }, Line(49), kNone,
       [&] {
         EXPECT_EQ(f.money_window_shown, 0);
         EXPECT_EQ(f.map_name_flag, 0);
         EXPECT_EQ(message().requested_state, 0) << "the window asked to close";
       }},
      {"SCREEN_FILTER's fields", nullptr,
       Line(150).u8(3).d(static_cast<int>(0x80FF4020u)).f(0.75f).u8(2).u8(0).w(9).d(-77).f(-1.5f), kNone,
       [&] {
         EXPECT_EQ(f.filter_kind, 3);
         EXPECT_EQ(f.filter_colour, 0x80FF4020u);
         EXPECT_EQ(f.filter_level, 0.75f);
         // Switches are stored as 0 or 1: the 2 in the line becomes 1, the 0 stays 0, and the 9
         // becomes 1 in filter_switch2.
         EXPECT_EQ(f.filter_switch[0], 1);
         EXPECT_EQ(f.filter_switch[1], 0);
         EXPECT_EQ(f.filter_switch2, 1);
         EXPECT_EQ(f.filter_value, -77);
         EXPECT_EQ(f.filter_level2, -1.5f);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Calling an empty std::function throws, so rows with nullptr here must be skipped.
    if (c.before) c.before();
    EXPECT_EQ(run(c.line), c.want);
    c.check();
  }
}

}  // namespace
}  // namespace message_test

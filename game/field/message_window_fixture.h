// The message window's, sentences' and overlays' tests: the widget kit's game
// object with its created font (also the App's measuring font), the field's
// system record, the game library's tables of the message states, typing
// speeds and sentence states, the system messages the window and the timer
// use, the choice widget, and message lines installed as the window keeps
// them.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "game/engine/platform/memory_lists.guest.h"
#include "game/engine/text/font_text.guest.h"
#include "game/field/field_class.h"
#include "game/field/field_messages.guest.h"
#include "game/field/field_object.guest.h"
#include "game/field/field_states.guest.h"
#include "game/field/map_load.guest.h"
#include "game/ui/ui_provider.h"
#include "game/ui/widget_fixture.h"
#include "runtime/hook_switches.h"

namespace message_test {

// The SystemData bytes the tests run with.
struct SystemBytes {
  static constexpr uint8_t kBlinkMask = 8, kPageDelay = 4, kScrollSteps = 5, kInstantSpeed = 1, kLinesPerPage = 3;
};

// The game library's tables of the message states, typing speeds and
// sentence states, and the choice list's cell height and text x.
constexpr uint64_t kStateTable = 0x31900c, kSpeedTable = 0x319016, kSentenceTable = 0x31901f;
constexpr uint64_t kListCellWords = 0x6f418;
constexpr std::array<uint16_t, 5> kStates{0, 46, 63, 262, 81};
constexpr std::array<uint8_t, 5> kSpeeds{0, 93, 98, 108, 112};
constexpr std::array<uint8_t, 4> kSentences{0, 26, 39, 77};
constexpr std::array<float, 2> kListCells{48.0f, 12.0f};

class MessageWindowTest : public WidgetTest {
 protected:
  static constexpr uint64_t kEmptyText = 0x72d67, kListVtableWord = 0x45ca70;
  static constexpr uint64_t kMoneyFormat = 0x70971;

  void SetUp() override {
    WidgetTest::SetUp();
    app_.font = font_;
    system_.assign(400, 0);
    system_[107] = SystemBytes::kBlinkMask;
    system_[108] = SystemBytes::kPageDelay;
    system_[109] = SystemBytes::kScrollSteps;
    system_[110] = SystemBytes::kInstantSpeed;
    system_[112] = SystemBytes::kLinesPerPage;
    field().system_data = guest_addr(system_.data());
    image().write(kStateTable, kStates);
    image().write(kSpeedTable, kSpeeds);
    image().write(kSentenceTable, kSentences);
    image().write(kEmptyText, std::array<char, 1>{0});
    image().write(kListCellWords, kListCells);
    image().write(kListVtableWord, ui_vtable(UiVtable::kJobsMenuListControl) - 16);
    image().write(kMoneyFormat, std::array<char, 5>{'%', 'd', '%', 's', 0});
    messages_.assign(240, 0);
    messages_[1] = text("Yes");
    messages_[2] = text("No, not now");
    messages_[5] = text(":");
    messages_[203] = text(" G");
    for (int d = 0; d < 10; ++d) messages_[230 + d] = text(std::string(1, static_cast<char>('0' + d)));
    gc()->system_messages.entries = guest_addr(messages_.data());
    gc()->system_messages.count = static_cast<int32_t>(messages_.size());
    field().choice_widget = new_widget();
    call(FieldClass_InitMessageInfo, {field_addr()});
    call(FieldClass_InitSelectInfo, {field_addr()});
  }
  void TearDown() override {
    call(FieldClass_ReleaseMessageInfo, {field_addr()});
    guest_hook_switch_set(kHookSwitchEnhance | kHookSwitchCtrlUi, false);
    WidgetTest::TearDown();
  }

  FieldClass& field() { return gc()->field; }
  FieldMessageInfo& message() { return gc()->field.message; }
  uint64_t field_addr() { return guest_addr(&gc()->field); }

  // The window's lines as SetMessage leaves them: one game allocation per
  // line and the table, the state reset to `state` with the window's words.
  void install(const std::vector<std::string>& lines, int32_t state, uint32_t flags = 6, int32_t speed = 4) {
    call(FieldClass_ReleaseMessageInfo, {field_addr()});
    const uint64_t table = call(MALLOC_, {8 * std::max<uint64_t>(lines.size(), 1)});
    for (size_t i = 0; i < lines.size(); ++i) guest_write<uint64_t>(table + 8 * i, call(STRDUP_, {text(lines[i])}));
    FieldMessageInfo& m = message();
    m.lines = table;
    m.line_count = static_cast<int32_t>(lines.size());
    m.state = m.requested_state = state;
    m.flags = flags;
    m.speed = speed;
    m.page = m.page_lines = m.shown_bytes = m.step = m.hold = 0;
  }
  // Story messages n: texts and speakers, in game allocations as the game
  // state installs them.
  void story(const std::vector<std::pair<std::string, std::string>>& entries) {
    const uint64_t texts = call(MALLOC_, {8 * entries.size()}), names = call(MALLOC_, {8 * entries.size()});
    for (size_t i = 0; i < entries.size(); ++i) {
      guest_write<uint64_t>(texts + 8 * i, text(entries[i].first));
      guest_write<uint64_t>(names + 8 * i, text(entries[i].second));
    }
    call(FieldClass_SetMessageList, {field_addr(), texts, names});
  }
  void set_name(const std::string& name) { message().name = call(STRDUP_, {text(name)}); }
  // The field's trigger queue, in order.
  std::vector<std::array<int32_t, 2>> triggers() {
    std::vector<std::array<int32_t, 2>> out;
    for (int i = 0; i < field().trigger_count; ++i)
      out.push_back({field().triggers[i].type, field().triggers[i].value});
    return out;
  }
  int32_t width(const std::string& s) { return static_cast<int32_t>(call(KelFont_GetStringWidth, {font_, text(s)})); }

  std::vector<uint8_t> system_;
  std::vector<uint64_t> messages_;
};

}  // namespace message_test

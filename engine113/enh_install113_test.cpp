// The enhancement installer on the stand-in library: every address of its
// table once and in the table's order, the rows only the enhancement log
// adds, the point it shares with the diagnostics, the touch-rectangle point
// it takes from the controller look, and a row outside the library's code.
// Hooks stay for the life of a process: each case runs in a child.
#include "engine113/enh_install113.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine113/ctrlui_hook113.h"
#include "engine113/guest_memory.h"
#include "engine113/hooks.h"
#include "engine113/padui_hooks113.h"
#include "engine113/testdata/guest_fixture.h"
#include "engine113/testdata/media_fixture.h"
#include "engine113/trace_hooks113.h"
#include "enhance/ctrlui_state.h"

namespace {

// The table: offset, pre-hook, behind the gate, enhancement log only, name.
struct Row {
  // Offset from kGuestLibraryBase: the row 0x7BE7E is the hook that a test below looks up at
  // 0x1007BE7E.
  uint32_t offset;
  // pre outranks gated, and gated outranks neither: the three flags pick which one handler pointer
  // a row must carry. A log_only row can be gated as well, as the two abs rows of the field table
  // are.
  bool pre, gated, log_only;
  // Compared with strcmp against both the handler's row and the installed hook, so a name changed
  // in a handler file must change here letter for letter.
  const char* name;
};
constexpr const char* kWideBox = "FieldClass message (wide box)";
constexpr const char* kFrameOnly = "FieldClass message (frame only)";
constexpr const char* kBattleText = "StartBottomMessage / BottomMsgDraw(wide text)";
constexpr const char* kOff = "battle MenuWidget::Draw call: translate off(ws)";
constexpr const char* kOn = "battle MenuWidget::Draw return: translate on(ws)";
constexpr const char* kMapTouch = "ExecWorldMap touch(ws)";

const std::vector<Row> kLangpack = {{0xBFBAC, false, false, false, "GameClass::LoadMessageData_UTF8(langpack)"}};
// No list of the test replaces these rows: the installer takes them straight from
// textfit_saveinfo_rows_113(), so check_hooks compares them with the real ones in every run.
const std::vector<Row> kSaveInfo = {
    {0xCBC9E, false, false, false, "DrawSaveSlotInfo: member list draw (backlog #2)"},
    {0xCBCA2, false, false, false, "DrawSaveSlotInfo: after the member list"},
    {0xD190A, false, false, false, "JobsMenuItemListControl::Draw: down arrow (backlog #2)"},
};
const std::vector<Row> kAddItem = {{0xE9438, false, false, false, "MenuWidget::AddItem(ws)"}};
// Also the text-fit code's own rows. They come after AddItem, which is why they stand apart from
// the save-info rows.
const std::vector<Row> kScopes = {
    {0xE1BCC, false, false, false, "MenuClass::DrawMainMenu(ws)"},
    {0xD2A64, false, false, false, "MenuClass::InitMenuItemCtrl(ws)"},
    {0xCC554, false, false, false, "GameClass::DrawMemberInfo(ws)"},
};
// Built by a lambda that is called at once, so that runs of points sharing a name and flags can be
// loops while the finished table stays const. The sequence is that of installation, not of
// addresses: 0xACF88 comes before 0xACF52.
const std::vector<Row> kField = [] {
  std::vector<Row> rows = {{0x8183A, false, false, false, "DrawMenuActCursor: the turn marker (BACKLOG #10)"},
                           {0x8183E, false, false, false, "DrawMenuActCursor: after the turn marker"}};
  for (uint32_t at :
       {0xADE92u, 0xADF12u, 0xADF3Eu, 0xADF70u, 0xAE950u, 0xAEA54u, 0xAEE30u, 0xAED74u, 0xAEA94u, 0xAEE60u, 0xAEAE8u,
        0xAEBF2u, 0xAEC92u, 0xAEC32u, 0xAECD6u, 0xAECF6u, 0xAED12u, 0xAE27Cu, 0xAE9F8u})
    rows.push_back({at, false, false, false, kWideBox});
  // Pre-hooks, each 4 bytes past a wide-box point of the loop above: 0xAE9F8, 0xAEA94 and 0xAEE60.
  // They observe and replace nothing, so check_hooks looks at their pre pointer, not at a
  // replacement.
  for (uint32_t at : {0xAE9FCu, 0xAEA98u, 0xAEE64u}) rows.push_back({at, true, false, false, kFrameOnly});
  for (uint32_t at : {0x8F18Au, 0x8F1E0u, 0x8F204u, 0x8F208u, 0x81696u, 0x8174Au})
    rows.push_back({at, false, true, false, kBattleText});
  const std::vector<Row> more = {
      {0xA9FFC, false, true, false, "FieldClass::DrawMapField(ws)"},
      {0x76F24, false, true, false, "KelPrimitive::Init(ws)"},
      {0x767A8, false, true, false, "KelObjCtrl::Draw(field zoom)"},
      {0x6F20E, false, true, false, "KelEfcCtrl::Draw(field zoom)"},
      {0x7387C, false, true, false, "KelGraphics3D::FillRect5(ws)"},
      {0x73944, false, true, false, "KelGraphics3D::FillRect8(ws)"},
      {0xA08C4, false, true, false, "FieldClass::FieldSceneInit(ws)"},
      {0xB2378, false, true, false, "FieldClass::DrawMoneyWindow(ws)"},
      {0xB2422, false, true, false, "DrawMoneyWindow+DrawWindow(ws)"},
      {0xB2456, false, true, false, "DrawMoneyWindow+DrawString(ws)"},
      {0xB27AC, false, true, false, "FieldClass::DrawMiniMap(ws)"},
      {0xB1660, false, true, false, "FieldClass::DrawFar(ws)"},
      {0xBA1D4, false, true, false, "FieldClass::AddScriptButton(ws)"},
      {0xEF634, false, true, false, "SpriteClass::BoxFSet(ws)"},
      {0xB0E66, false, true, false, "GetScrollPosX+GetScrollPosition(ws)"},
      {0xB0F4A, false, true, false, "GetScrollPosY+GetScrollPosition(ws)"},
      {0xACF2E, false, true, false, "SetTriggerKeyPush+fdiv(ws)"},
      {0xACF34, false, true, false, "SetTriggerKeyPush+fmul(ws)"},
      {0xACF88, false, true, false, "SetTriggerKeyPush+fdiv y(ws)"},
      {0xACF52, false, true, true, "SetTriggerKeyPush+abs x(log)"},
      {0xACFB0, false, true, true, "SetTriggerKeyPush+abs y(log)"},
      {0xEDF36, false, true, false, "JobsMenuSlidePad::Update(ws)"},
      {0xB222C, false, true, false, "FieldClass::DrawTimer(ws)"},
  };
  rows.insert(rows.end(), more.begin(), more.end());
  return rows;
}();
const std::vector<Row> kBattle = [] {
  std::vector<Row> rows = {
      {0x80FCC, false, true, false, "DrawBtlBg+DrawImageEx(ws)"},
      {0x7F8E8, false, true, false, "BattleClass::BattleSceneDraw(ws)"},
      {0x7DE68, false, true, false, "BattleClass::BattleSceneInit(ws)"},
      {0x8BD48, false, true, false, "BattleClass::SetBtlPlayerCommand(ws)"},
      {0x8E6A4, false, true, false, "BattleClass::InitTargetCursor(ws)"},
      {0xC2C10, false, true, false, "GameClass::DrawWindow(ws)"},
      {0x7F00E, false, true, false, "BattleMain+586.0 a(ws)"},
      {0x7EFB8, false, true, false, "BattleMain+480.0 a(ws)"},
      {0x7F09C, false, true, false, "BattleMain+586.0 b(ws)"},
      {0x7EFFA, false, true, false, "BattleMain+480.0 b(ws)"},
      {0x7FCC4, false, true, false, "BattleDraw+BottomMsgDraw push(ws)"},
      {0x7FD28, false, true, false, "BattleDraw+windows push(ws)"},
      {0x7FCD0, false, true, false, "BattleDraw+MenuWidget::Draw pop(ws)"},
      {0x7FCDC, false, true, false, "BattleDraw: after the drawer draw, canvas clip back(ws)"},
  };
  // Each address gives two rows, the call and the point 4 bytes on where it returns: 0x8273C turns
  // the translate off and 0x82740 turns it on again. The pair has to stay together and in this
  // sequence to match the installed order.
  for (uint32_t at : {0x8273Cu, 0x8E17Cu, 0x8E1D6u, 0x8E246u, 0x8E2CAu, 0x8DFE2u}) {
    rows.push_back({at, false, true, false, kOff});
    rows.push_back({at + 4, false, true, false, kOn});
  }
  // SetTouchRect has to stay ahead of SetBtlEnemyParam. On reaching 0x917AC the installer asks
  // whether 0x7BE7E is already hooked, and only then claims that point from the controller look.
  // The MoveSlide row, 0xDC5D8, also has a side effect there: it brings out the notice for
  // TRX113_TEST_SLIDE.
  const std::vector<Row> more = {
      {0x8A470, false, true, false, "BattleClass::StartBattleMenuSkill(ws)"},
      {0x8AFBC, false, true, false, "BattleClass::StartBattleMenuEquipChange(ws)"},
      {0x7BE7E, false, false, false, "KelTouchPanel::SetTouchRect(ws)"},
      {0x917AC, false, true, false, "SetBtlEnemyParam(ws)"},
      {0x7ECB6, false, true, false, "InitBtl+InitBtlStatus(ws)"},
      {0x87300, false, true, false, "BattleScriptExec mode 3(ws)"},
      {0x864D8, false, true, false, "BattleScriptExec mode 2(ws)"},
      {0x8EECC, false, true, false, "DrawTargetCursor(ws)"},
      {0xDEE70, false, true, false, "MenuClass::AddWidget(ws)"},
      {0xDC5D8, false, true, false, "MenuClass::MoveSlide(ws)"},
      {0xC74C8, false, true, false, "GameClass::DrawLayoutData(ws)"},
      {0xE5F6E, false, true, false, "DrawWorldMap+SetScissor(ws)"},
      {0xE5F76, false, true, false, "DrawWorldMap+PushMatrix(ws)"},
      {0xE66A2, false, true, false, "DrawWorldMap+ResetScissor(ws)"},
      {0xE66CC, false, true, false, "DrawWorldMap+DrawWindow(ws)"},
      {0xE66D0, false, true, false, "DrawWorldMap+after DrawWindow(ws)"},
      {0xE678A, false, true, false, "DrawPlayerIconList(ws)"},
      {0xDC844, false, true, false, "CalcPlayerIconTapIndex+SetTouchRect(ws)"},
  };
  rows.insert(rows.end(), more.begin(), more.end());
  // These world-map touch points are not gated, unlike the rows around them, so their hooks must
  // hold the handler itself and not enh_ws_gate_113.
  for (uint32_t at : {0xDB8B0u, 0xDB8DAu, 0xDB982u, 0xDBD14u, 0xDBD2Eu, 0xDBD5Cu, 0xDBD72u})
    rows.push_back({at, false, false, false, kMapTouch});
  rows.push_back({0xD43E0, false, true, false, "MenuClass::SetWorldMapParam(ws)"});
  rows.push_back({0xE7CD8, false, true, false, "MenuClass::CreateWorldMapPlaceList(ws)"});
  return rows;
}();

// Stand-in handlers for lists that have no rows yet.
int run_original(GuestContext113*, uint32_t, uint64_t) { return kJitHookRunOriginal; }
// The gated handler type has no third argument, so run_original cannot serve for both kinds.
int run_original_gated(GuestContext113*, uint32_t) { return kJitHookRunOriginal; }
void observe(GuestContext113*, uint32_t, uint64_t) {}

// A handler list's rows compared with its part of the table: the real rows
// when the handler file gives any, else rows made from the table.
struct List {
  // Backing store for rows when the handler file gives none. It must not grow or go away while
  // rows is in use, because the span only points into it.
  std::vector<EnhHookRow113> made;
  std::span<const EnhHookRow113> rows;
};
// Returns the differences as text, one line each, or an empty string when the list agrees with the
// table; lists() joins the results.
std::string take(List& list, std::span<const EnhHookRow113> real, const std::vector<Row>& table, const char* what) {
  // With made rows the test still proves the installer's order, flags and names, but says nothing
  // about real handlers.
  if (real.empty()) {
    for (const Row& r : table)
      list.made.push_back({r.offset, r.pre, r.gated, r.log_only, r.name, r.pre || r.gated ? nullptr : run_original,
                           r.pre ? observe : nullptr, r.gated ? run_original_gated : nullptr, 0});
    // Taken after the loop, since push_back may move the vector's storage and leave an earlier
    // span dangling.
    list.rows = list.made;
    return "";
  }
  // Set before the comparison, so rows that differ from the table are still installed and
  // check_hooks can report on them too.
  list.rows = real;
  // Returning here also keeps the loop below from indexing past the end of a shorter real list.
  if (real.size() != table.size())
    return std::string(what) + ": " + std::to_string(real.size()) + " rows, the table has " +
           std::to_string(table.size()) + "\n";
  std::string errors;
  for (size_t i = 0; i < table.size(); ++i) {
    const EnhHookRow113& r = real[i];
    const Row& t = table[i];
    // Besides the plain fields, the handler pointer that belongs to the row's kind must be set:
    // pre_fn for a pre-hook, else gated_fn behind the gate, else replace_fn. The other two
    // pointers are not looked at.
    if (r.offset != t.offset || r.pre != t.pre || r.gated != t.gated || r.log_only != t.log_only ||
        std::strcmp(r.name, t.name) != 0 ||
        (r.pre     ? r.pre_fn == nullptr
         : r.gated ? r.gated_fn == nullptr
                   : r.replace_fn == nullptr)) {
      char line[256];
      std::snprintf(line, sizeof line, "%s row %zu: %#x %s\n", what, i, r.offset, r.name);
      errors += line;
    }
  }
  return errors;
}

struct Lists {
  List langpack, additem, field, battle;
  EnhRowLists113 spans;
  std::string errors;
};
// Sets the installer's lists (in a child process).
Lists& lists() {
  // Static because the installer keeps a pointer to l.spans, and those spans point into the lists
  // held here. Call it once per process: a second call would append the made rows again.
  static Lists l;
  l.errors = take(l.langpack, enh_langpack_rows_113(), kLangpack, "language pack") +
             take(l.additem, enh_additem_rows_113(), kAddItem, "AddItem") +
             take(l.field, enh_field_rows_113(), kField, "field") +
             take(l.battle, enh_battle_rows_113(), kBattle, "battle");
  // The sequence is that of the members of EnhRowLists113: langpack, additem, field, battle.
  l.spans = {l.langpack.rows, l.additem.rows, l.field.rows, l.battle.rows};
  enh_row_lists_set_for_tests_113(&l.spans);
  return l;
}

// The table in installation order, with or without the log's rows.
std::vector<Row> table(bool log) {
  std::vector<Row> all;
  // Mirrors the install() calls of enh_install_hooks, with the text-fit parts between the handler
  // lists. A block moved there has to move here as well, or check_hooks reports its rows as out of
  // order.
  for (const auto* part : {&kLangpack, &kSaveInfo, &kAddItem, &kScopes, &kField, &kBattle})
    for (const Row& r : *part)
      if (log || !r.log_only) all.push_back(r);
  return all;
}

// What the hook table holds for the table: each address once, in order,
// with its name and kind; the log rows absent without the log; rows at
// addresses that are no code of the loaded library absent.
std::string check_hooks(bool log) {
  std::string errors;
  // Starts below the first possible index, so a hook at index 0 counts as in order.
  int32_t last = -1;
  // Walks the full table even without the log, because the log rows then have to be visited to
  // prove that they are absent.
  for (const Row& r : table(true)) {
    const uint32_t at = kGuestLibraryBase + r.offset;
    const int32_t index = jit_hook_index(at);
    char line[256];
    if (r.log_only && !log) {
      // The comma makes both the formatting and the append depend on the condition.
      if (index >= 0) std::snprintf(line, sizeof line, "%#x hooked without the log\n", r.offset), errors += line;
      continue;
    }
    if (!jit_code_readable(at)) {  // not code in this library: left out
      if (index >= 0) std::snprintf(line, sizeof line, "%#x hooked outside the code\n", r.offset), errors += line;
      continue;
    }
    if (index < 0) {
      std::snprintf(line, sizeof line, "%#x %s not hooked\n", r.offset, r.name);
      errors += line;
      continue;
    }
    const JitHook* h = jit_hook_at(static_cast<uint32_t>(index));
    // Only a rising index is asked for, not the next one, so hooks from other installers may lie
    // between.
    if (index <= last || std::strcmp(h->name, r.name) != 0 || (r.pre ? h->pre == nullptr : h->replacement == nullptr)) {
      std::snprintf(line, sizeof line, "%#x: index %d after %d, name %s\n", r.offset, index, last, h->name);
      errors += line;
    }
    // A gated row's own function never shows in the hook table: the shared gate stands there as
    // the replacement.
    if (r.gated && h->replacement != enh_ws_gate_113) errors += std::string(r.name) + ": not behind the gate\n";
    // Also moved on after a mismatch, so one misplaced row does not flag all that follow. With
    // indexes 5, 9, 7, 8 only the 7 is reported, and the 8 is then compared with 7.
    last = index;
  }
  return errors;
}

class EnhInstall113DeathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!guest_fixture::kAvailable) GTEST_SKIP() << "no guest-code fixture";
    // In this style the child starts the test program afresh instead of continuing from a fork, so
    // it does not inherit hooks or threads from the parent.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
  }
};

TEST_F(EnhInstall113DeathTest, EachAddressOfTheTableOnceInOrder) {
  // Two children, since the log switch is read once during installation and hooks cannot be taken
  // out again.
  for (bool log : {false, true}) {
    SCOPED_TRACE(log ? "with the enhancement log" : "without the log");
    // The variable is set to an empty text on purpose: the installer asks only whether it exists.
    // lists() must run before enh_install_hooks, which fetches the lists at its start. Exit code 2
    // means the media did not load, 1 that a check failed; the empty brackets in the pattern stand
    // for no error text.
    EXPECT_EXIT(
        {
          if (!media_fixture::load()) std::_Exit(2);
          if (log)
            setenv("TRX113_ENH_LOG", "", 1);
          else
            unsetenv("TRX113_ENH_LOG");
          Lists& l = lists();
          enh_install_hooks();
          const std::string errors = l.errors + check_hooks(log);
          std::fprintf(stderr, "[%s]\n", errors.c_str());
          std::_Exit(errors.empty() && g_wide113.hooks_installed && g_wide113.enh_log == log ? 0 : 1);
        },
        testing::ExitedWithCode(0), "\\[\\]");
  }
}

// The rule hooks and text-fit hooks come first: the rule hook at
// MoveCharaControl takes the diagnostics' pre-function with it.
TEST_F(EnhInstall113DeathTest, TheRuleAndDiagnosticHooksShareMoveCharaControl) {
  // The diagnostics are installed first, so their pre-function is already at the address when the
  // rule hook arrives. The three ones say that the hook has a replacement, that it kept
  // trace_position_113 as chained_pre, and that a text-fit hook has a lower index than the first
  // table row, although its address is higher.
  EXPECT_EXIT(
      {
        if (!media_fixture::load()) std::_Exit(2);
        lists();
        setenv("TRX113_HOOKS", "pos", 1);
        script_install_trace_hooks();
        enh_install_hooks();
        const JitHook* h = jit_hook_at(static_cast<uint32_t>(jit_hook_index(0x100A5AB8)));
        const int32_t first_text_fit = jit_hook_index(kGuestLibraryBase + 0xc7444);
        const int32_t first_table = jit_hook_index(kGuestLibraryBase + 0xBFBAC);
        std::fprintf(stderr, "[%s %d %d %d]\n", h->name, h->replacement != nullptr,
                     h->chained_pre == trace_position_113, first_text_fit < first_table);
        std::_Exit(0);
      },
      testing::ExitedWithCode(0), "\\[FieldClass::MoveCharaControl\\(run\\) 1 1 1\\]");
}

// 0x7BE7E belongs to the table: the controller look's installer leaves it
// out.
TEST_F(EnhInstall113DeathTest, TheTouchRectanglePointIsTheTables) {
  // The enhancement installer must run before padui_install_hooks, because the claim on the point
  // is made while the battle rows go in. The name printed last shows whose hook ended up there.
  EXPECT_EXIT(
      {
        if (!media_fixture::load()) std::_Exit(2);
        lists();
        enh_install_hooks();
        ctrlui_settings_apply(2, 0);
        padui_install_hooks();
        std::fprintf(stderr, "[%d %s]\n", ctrlui_site_points_hooked_113(), jit_hook_name(0x1007BE7E));
        std::_Exit(0);
      },
      testing::ExitedWithCode(0), "\\[133 KelTouchPanel::SetTouchRect\\(ws\\)\\]");
}

// The table's handler there runs the controller look's rows of the point on
// every call, also with widescreen off.
TEST_F(EnhInstall113DeathTest, TheTouchRectangleHandlerRunsTheLooksRowsWithWidescreenOff) {
  // The made row for this point only returns kJitHookRunOriginal and would never reach the look's
  // rows, so there is nothing to test without real handlers.
  if (enh_battle_rows_113().empty()) GTEST_SKIP() << "the battle handlers give no rows yet";
  // Calls the hook's replacement directly instead of running guest code. The call record is
  // cleared just before, so the count of 1 comes from this one call, and the site is read only
  // when a call was recorded.
  EXPECT_EXIT(
      {
        if (!media_fixture::load()) std::_Exit(2);
        lists();
        unsetenv("TRX113_WIDESCREEN");
        enh_install_hooks();
        ctrlui_settings_apply(2, 0);
        padui_install_hooks();
        const JitHook* h = jit_hook_at(static_cast<uint32_t>(jit_hook_index(0x1007BE7E)));
        GuestContext113* ctx = media_fixture::context();
        ctrlui_hook_calls_clear_113();
        const int result = h->replacement(ctx, h->address, h->value);
        int count = 0;
        const CtrlUiHookCall113* calls = ctrlui_hook_calls_113(&count);
        std::fprintf(stderr, "[widescreen %d, result %d, calls %d, site %#llx]\n", g_wide113.widescreen_on, result,
                     count, count > 0 ? static_cast<unsigned long long>(calls[0].site) : 0ull);
        std::_Exit(0);
      },
      testing::ExitedWithCode(0), "\\[widescreen 0, result 0, calls 1, site 0x37f984\\]");
}

// The two test-only switches of this build only print their notice: the
// slide's once at installation, the field's at the first frame.
TEST_F(EnhInstall113DeathTest, TheTestSwitchesPrintTheirNoticeOnce) {
  // The installer asks for the slide notice twice, at the MoveSlide row and at its end. Two frames
  // are run so that a repeated field notice would show: the pattern ends with the first one and
  // lets nothing follow.
  EXPECT_EXIT(
      {
        if (!media_fixture::load()) std::_Exit(2);
        lists();
        setenv("TRX113_TEST_SLIDE", "1", 1);
        setenv("TRX113_TEST_FIELD", "1", 1);
        enh_install_hooks();
        std::fprintf(stderr, "[installed]\n");
        enh_frame_113();
        enh_frame_113();
        std::_Exit(0);
      },
      testing::ExitedWithCode(0),
      "TRX113_TEST_SLIDE ignored: this build has no test hooks \\(TRX_TEST_HOOKS=OFF\\)\n"
      ".*\\[installed\\]\n"
      "TRX113_TEST_FIELD ignored: this build has no test hooks \\(TRX_TEST_HOOKS=OFF\\)\n$");
}

// Complete apart from its offset, with a gated handler to match its gated flag, so the address
// alone is the reason it is left out.
const EnhHookRow113 kElsewhere{0x3F00000, false, true, false, "elsewhere(ws)", nullptr, nullptr, run_original_gated, 0};
TEST_F(EnhInstall113DeathTest, ARowOutsideTheLibrarysCodeIsLoggedAndLeftOut) {
  // Installs the single row directly, without the lists or the installer. The -1 is what
  // jit_hook_index gives for an address with no hook; check_hooks allows for the same skipping
  // through jit_code_readable.
  EXPECT_EXIT(
      {
        if (!media_fixture::load()) std::_Exit(2);
        enh_hook_row_install_113(kElsewhere);
        std::fprintf(stderr, "[%d]\n", jit_hook_index(kGuestLibraryBase + 0x3F00000));
        std::_Exit(0);
      },
      testing::ExitedWithCode(0),
      "enh: elsewhere\\(ws\\) at 0x3f00000 lies outside the library's code; not hooked\n.*\\[-1\\]");
}

}  // namespace

// The values of subsystem 9's roles, each with its role, its users and the
// chosen value; none has a symbol the Parts name, so the chosen values serve
// with every library.
#include "game/core/state/state_provider.h"

#include <array>
#include <iterator>

namespace {

// ---- The data reader and the data tables ---------------------------------------------

// A map without a name shows none.
constexpr char kMapNameDefault[] = "";
// Entry i is i: each index byte of a start block stands for itself, and every
// byte value selects an entry inside the table.
constexpr std::array<int32_t, 256> kStartParamTable = [] {
  std::array<int32_t, 256> t{};
  for (int i = 0; i < 256; ++i) t[i] = i;
  return t;
}();

// ---- The message tables and the tags ----------------------------------------------------

// Names of four letters and a terminator each, by kind number: field variable,
// substitution text, job, battle value (kind 6), party member, item, magic,
// member, command ability, passive ability, substitution value, battle value
// (kind 3).
constexpr char kTagKindNames[48] = "tmp\0usm\0job\0bsv\0pty\0ite\0mgc\0cha\0cmd\0pas\0usv\0blv";

// ---- The layout table ---------------------------------------------------------------------

// Sixty-four 16 x 16 pictures in rows of sixteen on texture-manager entry 1.
constexpr std::array<std::array<int32_t, 4>, 64> kInterfaceRects = [] {
  std::array<std::array<int32_t, 4>, 64> t{};
  for (int i = 0; i < 64; ++i) t[i] = {16 * (i % 16), 16 * (i / 16), 16, 16};
  return t;
}();
// One icon cell per item kind, after the status icons' cells (60-103).
constexpr std::array<int32_t, 32> kItemKindIcons = [] {
  std::array<int32_t, 32> t{};
  for (int k = 0; k < 32; ++k) t[k] = 110 + k;
  return t;
}();

// ---- The member panel ---------------------------------------------------------------------

// KO, stone, then four further conditions; cells after the item kinds' icons.
constexpr std::array<std::array<uint32_t, 2>, 6> kConditionIcons = {
    {{0x80, 150}, {0x40, 151}, {0x01, 152}, {0x02, 153}, {0x04, 154}, {0x08, 155}}};

const EngineRole kRoles[] = {
    // The data reader and the data tables.
    engine_text("default map name", "GameClass::GetMapName", kMapNameDefault),
    engine_value("start parameter table", "GameClass::LoadScenarioData (start_param11)", kStartParamTable),
    // ---- the drawing kit ----
    engine_text("minutes format", "GameClass::DrawPlayTime", "%02d"),
    engine_text("join format", "GameClass::MesCut, GameClass::SplitStringJoin", "%s%s"),
    // ---- end of the drawing kit ----
    // The message tables and the tags.
    engine_text("message file name", "GameClass::LoadMessageData", "message.bin"),
    engine_text("story message file format", "GameClass::ReadStoryMessageData", "message_story%03d.bin"),
    engine_text("empty text", "GameClass::SettingMessageData, GameClass::GetSystemMessage, the tags", ""),
    engine_value("tag kind names", "GameClass::StrRegularToType, GameClass::StrGetRegularNumber", kTagKindNames),
    engine_text("tag opening characters", "GameClass::StrGetTagEnd", "<"),
    engine_text("tag closing characters", "GameClass::StrGetTagEnd", ">"),
    engine_text("tag number format", "GameClass::StrGetRegularName, GameClass::GetUserMemberString", "%d"),
    engine_text("no value text", "GameClass::GetUserMemberString (T1)", "---"),
    engine_text("no job level text", "GameClass::GetUserMemberString (T2)", "-"),
    engine_text("job level format", "GameClass::GetUserMemberString (job level out of 20)", "%d/%d"),
    engine_text("AP done format", "GameClass::GetUserMemberString (AP progress at the cap)", "%s%s%s"),
    engine_text("AP progress format", "GameClass::GetUserMemberString (AP progress)", "%d%s%d"),
    // The layout table.
    engine_value("interface rectangles", "GameClass::DrawLayoutData (interface picture), GameClass::DrawLayoutImage",
                 kInterfaceRects),
    engine_value("item kind icons", "GameClass::DrawLayoutData (item)", kItemKindIcons),
    // The member panel.
    engine_value("condition icons", "GameClass::DrawMemberInfo, GameClass::DrawMemberInfoSub", kConditionIcons),
};
static_assert(std::size(kRoles) == static_cast<size_t>(StateRole::kCount));

}  // namespace

EngineProvider& state_provider() {
  static EngineProvider provider("game state", kRoles, static_cast<int>(std::size(kRoles)));
  return provider;
}

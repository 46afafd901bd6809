// The values of the roles of this provider, each with its role, its users and
// the chosen value. File names follow the game data's: ICP images under btl/,
// numbered by the values they are formed from.
#include "game/battle/battle_provider.h"

#include <cstddef>
#include <iterator>

#include "game/core/data/data_tables.h"
#include "game/core/state/member_status.h"

namespace {

// A new effect control's screen extent: the logical screen.
constexpr int32_t kEffectStartPair[2] = {640, 384};
// The item record's two signed 16-bit words after its effect value.
constexpr int32_t kItemWeaponFields[2] = {static_cast<int32_t>(offsetof(ITEM_DATA, param6)),
                                          static_cast<int32_t>(offsetof(ITEM_DATA, param6) + 2)};

// The item's s16 word just before the weapon fields.
constexpr int32_t kItemScriptValueField[1] = {static_cast<int32_t>(offsetof(ITEM_DATA, effect_value))};
// The enemy record's type byte (the byte after its level), its money (the
// word the drops read), its flag byte (byte 37, whose bits 1 and 2 the first
// strike reads) and the item its taking actions obtain (the s16 after the
// drop items).
constexpr int32_t kEnemyScriptFields[4] = {static_cast<int32_t>(offsetof(ENEMY_DATA, param2)),
                                           static_cast<int32_t>(offsetof(ENEMY_DATA, param5)), 37,
                                           static_cast<int32_t>(offsetof(ENEMY_DATA, param15))};

// The entry values of the timed-status switch's 18 handlers in code order
// (the byte table at image offset 0x318503 maps each status to one of them).
constexpr int32_t kMagicStatusHandlers[18] = {0,  6,  12, 18, 30,  38,  44,  50,  56,
                                              64, 72, 80, 92, 100, 106, 112, 118, 126};

// The magic record's effect kind, value and time (the second, fifth and
// sixth of the ten s16 effect words) and its element byte (the byte after
// the timed-status word).
constexpr int32_t kMagicFieldFields[4] = {
    static_cast<int32_t>(offsetof(MGC_DATA, value) + 2), static_cast<int32_t>(offsetof(MGC_DATA, value) + 8),
    static_cast<int32_t>(offsetof(MGC_DATA, value) + 10), static_cast<int32_t>(offsetof(MGC_DATA, param6))};
// The magic record's field parameter bits and reference target (the seventh
// and third s16 effect words) and its flags (the u16 after the status bits).
constexpr int32_t kMagicFieldParamFields[3] = {static_cast<int32_t>(offsetof(MGC_DATA, value) + 12),
                                               static_cast<int32_t>(offsetof(MGC_DATA, value) + 4),
                                               static_cast<int32_t>(offsetof(MGC_DATA, param8))};
// The command ability's s16 after its pose byte.
constexpr int32_t kCommandBlockField[1] = {static_cast<int32_t>(offsetof(COMMANDABILITY_DATA, param5))};

// The command ability's words in the record's order after the name and help
// pointers: charge percent, charge flags, wait percent, pose; the blocking
// bits (+24) are followed by the weapon kinds, target flags, list flags,
// the item-list byte (the low byte of the word at +32), the command flags
// (+36, the word the menu step reads), the command kind and the battle
// script number (+40, 1-based).
constexpr int32_t kCommandTurnFields[11] = {static_cast<int32_t>(offsetof(COMMANDABILITY_DATA, param1)),
                                            static_cast<int32_t>(offsetof(COMMANDABILITY_DATA, param2)),
                                            static_cast<int32_t>(offsetof(COMMANDABILITY_DATA, param3)),
                                            static_cast<int32_t>(offsetof(COMMANDABILITY_DATA, param4)),
                                            static_cast<int32_t>(offsetof(COMMANDABILITY_DATA, param6)),
                                            static_cast<int32_t>(offsetof(COMMANDABILITY_DATA, param7)),
                                            static_cast<int32_t>(offsetof(COMMANDABILITY_DATA, command_flags)),
                                            static_cast<int32_t>(offsetof(COMMANDABILITY_DATA, magic_category)),
                                            static_cast<int32_t>(offsetof(COMMANDABILITY_DATA, param8)),
                                            static_cast<int32_t>(offsetof(COMMANDABILITY_DATA, param9)),
                                            static_cast<int32_t>(offsetof(COMMANDABILITY_DATA, param10))};
// The magic's category byte (its type), the cost kind the MP cost reads, and
// the two words and byte after the cost and hit rate: charge percent, then
// (after the wait percent) the use flags; the target byte after the magic's
// flags word. The item's target byte follows its power byte.
constexpr int32_t kMagicTurnFields[6] = {
    static_cast<int32_t>(offsetof(MGC_DATA, category)), static_cast<int32_t>(offsetof(MGC_DATA, param2)),
    static_cast<int32_t>(offsetof(MGC_DATA, param4)),   static_cast<int32_t>(offsetof(MGC_DATA, use_flags)),
    static_cast<int32_t>(offsetof(MGC_DATA, param9)),   static_cast<int32_t>(offsetof(ITEM_DATA, param5))};
// The counter rate and the charge cut among the member's battle values: the
// counter rate in the record's order before the cover chance and the HP
// absorb and MP gain rates (5, 6), the charge cut a value that no other rule
// reads and that abilities and equipment can give (not 0).
constexpr int32_t kMemberTurnValues[2] = {3, 2};

// The magic record's fields for the hit, damage and effect rules, in the
// order of MagicFields: the type byte, the cost and hit-rate bytes after the
// cost kind, the use flags; the first six s16 effect words (class, kind,
// reference target, formula, value, time); the s16 after the effect words
// (the status value) and the ninth effect word (the special kind); the u32
// of the effect words (the timed statuses); the element byte, the status
// kind byte and the status bits before the flags word; the three effect ids
// and their start bytes; the palette colour byte and the effect flags word.
constexpr int32_t kMagicRuleFields[25] = {
    static_cast<int32_t>(offsetof(MGC_DATA, category)),       static_cast<int32_t>(offsetof(MGC_DATA, mp_cost)),
    static_cast<int32_t>(offsetof(MGC_DATA, param3)),         static_cast<int32_t>(offsetof(MGC_DATA, use_flags)),
    static_cast<int32_t>(offsetof(MGC_DATA, value)),          static_cast<int32_t>(offsetof(MGC_DATA, value) + 2),
    static_cast<int32_t>(offsetof(MGC_DATA, value) + 4),      static_cast<int32_t>(offsetof(MGC_DATA, value) + 6),
    static_cast<int32_t>(offsetof(MGC_DATA, value) + 8),      static_cast<int32_t>(offsetof(MGC_DATA, value) + 10),
    static_cast<int32_t>(offsetof(MGC_DATA, value_word)),     static_cast<int32_t>(offsetof(MGC_DATA, value) + 16),
    static_cast<int32_t>(offsetof(MGC_DATA, value_long)),     static_cast<int32_t>(offsetof(MGC_DATA, param6)),
    static_cast<int32_t>(offsetof(MGC_DATA, condition_byte)), static_cast<int32_t>(offsetof(MGC_DATA, condition_mask)),
    static_cast<int32_t>(offsetof(MGC_DATA, param8)),         static_cast<int32_t>(offsetof(MGC_DATA, pair_value)),
    static_cast<int32_t>(offsetof(MGC_DATA, pair_value) + 2), static_cast<int32_t>(offsetof(MGC_DATA, pair_value) + 4),
    static_cast<int32_t>(offsetof(MGC_DATA, pair_byte)),      static_cast<int32_t>(offsetof(MGC_DATA, pair_byte) + 1),
    static_cast<int32_t>(offsetof(MGC_DATA, pair_byte) + 2),  static_cast<int32_t>(offsetof(MGC_DATA, param10)),
    static_cast<int32_t>(offsetof(MGC_DATA, param11)),
};
// The item's power byte (before its target byte) and the four s16 words after
// the weapon image, then the s16 word before the job bits.
constexpr int32_t kItemMagicFields[6] = {
    static_cast<int32_t>(offsetof(ITEM_DATA, param4)),     static_cast<int32_t>(offsetof(ITEM_DATA, param6) + 4),
    static_cast<int32_t>(offsetof(ITEM_DATA, param6) + 6), static_cast<int32_t>(offsetof(ITEM_DATA, param6) + 8),
    static_cast<int32_t>(offsetof(ITEM_DATA, param7)),     static_cast<int32_t>(offsetof(ITEM_DATA, param8))};
// One: the command list's rows of 216 / (1 + 5) = 36 units, the sub-lists'
// of 212 / 6 and the equipment list's of 169 / 5.
constexpr int32_t kListRowParameter[1] = {1};
// The command list on the left of the field, six rows of 36 under the top line.
constexpr float kCommandListRect[4] = {4.0f, 56.0f, 136.0f, 216.0f};
// The skill and item lists under the top line, across the field; the
// equipment list below the two hands' row.
constexpr float kSubListRect[4] = {8.0f, 60.0f, 588.0f, 208.0f};
constexpr float kEquipListRect[4] = {8.0f, 99.0f, 588.0f, 165.0f};
// A list in its window.
constexpr int32_t kSubListStyle[1] = {1};
// The buttons' own font size and text colour (MenuItem's defaults).
constexpr int32_t kBackButtonColours[2] = {-1, -1};
// The critical hit's flash over the background: white.
constexpr int32_t kCriticalFlashColour[1] = {static_cast<int32_t>(0xffffff00u)};
// The two u16 words after the item's use flags: the magic it is used as
// under command flag 0x100 and under 0x200.
constexpr int32_t kItemUseMagicFields[2] = {static_cast<int32_t>(offsetof(ITEM_DATA, flag_word2)),
                                            static_cast<int32_t>(offsetof(ITEM_DATA, flag_word3))};
// The magic's wait percent (the s16 after its charge percent), its script
// number (the last of the ten effect words), its wait effect and parameter
// (the fourth of the effect id words and of their start bytes) and the three
// fade bytes after the palette colour; the item's u16 after its passive
// ability, the magic it casts under its own name.
constexpr int32_t kMagicActionFields[8] = {
    static_cast<int32_t>(offsetof(MGC_DATA, param5)),         static_cast<int32_t>(offsetof(MGC_DATA, value) + 18),
    static_cast<int32_t>(offsetof(MGC_DATA, pair_value) + 6), static_cast<int32_t>(offsetof(MGC_DATA, pair_byte) + 3),
    static_cast<int32_t>(offsetof(MGC_DATA, param10) + 1),    static_cast<int32_t>(offsetof(MGC_DATA, param10) + 2),
    static_cast<int32_t>(offsetof(MGC_DATA, param10) + 3),    static_cast<int32_t>(offsetof(ITEM_DATA, param2))};

const EngineRole kRoles[] = {
    engine_value("effect control start pair", "BattleClass::EffectPlay (a new control's +272)", kEffectStartPair),
    engine_text("reference image name format", "BattleClass::EffectPlay (reference images below 512)", "btl/ref%03d"),
    engine_text("battle background name format", "BattleClass::ReadBtlBgImage", "btl/bg%02d_%02d"),
    engine_text("battle image name format", "BattleClass::ReadBattleICPImage", "btl/img%02d_%02d_%02d"),
    engine_value("item weapon animation fields", "BattleClass::EffectPlay (weapon records)", kItemWeaponFields),
    engine_value("timed status handler values", "BattleClass::SetMagicStatus", kMagicStatusHandlers),
    engine_value("item script value field", "BattleClass::BSC_GetItemValue (selector 1)", kItemScriptValueField),
    engine_value("enemy script fields", "BattleClass::BSC_GetParamValue (enemy type, money, flag byte, item)",
                 kEnemyScriptFields),
    engine_text("party window number format",
                "BattleClass::DrawPlayerParamWindow, DrawPlayerParamWindowTargetMode (HP, maximum HP, MP)", "%d"),
    engine_text("party window HP separator",
                "BattleClass::DrawPlayerParamWindow, DrawPlayerParamWindowTargetMode (between HP and maximum HP)", "/"),

    engine_value("magic field element fields", "BattleClass::CalcActivateParam, BattleClass::ReflectionDamageOne",
                 kMagicFieldFields),
    engine_value("magic field parameter fields", "BattleClass::CalcBattleFieldParam", kMagicFieldParamFields),
    engine_value("command block field", "BattleClass::IsCommandBlocked", kCommandBlockField),
    engine_value("command turn fields",
                 "BattleClass::SetCommand, IsAbilityUse, CheckPlayerAutoCommand, SetAutoModeCommand, BSC_SetAction",
                 kCommandTurnFields),
    engine_value("magic turn fields", "BattleClass::SetCommand, IsMagicUse, IsMagicCostEnough, BSC_SetAction",
                 kMagicTurnFields),
    engine_value("member turn values", "BattleClass::CheckCounter (counter rate), SetCommand (charge cut)",
                 kMemberTurnValues),
    engine_value("magic rule fields",
                 "BattleClass::IsMagicHit, CalcMagicDmg, SetMagicDamage, SetMagicTarget, PlayTargetMagicEffect",
                 kMagicRuleFields),
    engine_value("item magic fields", "BattleClass::CalcMagicDmg (item power), PlayAttackMotion, PlayThrowItemEffect",
                 kItemMagicFields),
    engine_value("menu list row parameter",
                 "BattleClass::SetBtlPlayerCommand, StartBattleMenuSkill, StartBattleMenuEquipChange, InitTargetCursor",
                 kListRowParameter),
    engine_value("command list rectangle", "BattleClass::SetBtlPlayerCommand", kCommandListRect),
    engine_value("sub-list rectangle", "BattleClass::StartBattleMenuSkill", kSubListRect),
    engine_value("sub-list style", "BattleClass::StartBattleMenuSkill, StartBattleMenuEquipChange", kSubListStyle),
    engine_value("equipment list rectangle", "BattleClass::StartBattleMenuEquipChange", kEquipListRect),
    engine_value("list back button colours", "BattleClass::StartBattleMenuSkill, StartBattleMenuEquipChange",
                 kBackButtonColours),
    engine_value("item use magic fields", "BattleClass::SelectItem (input kinds 3 and 4)", kItemUseMagicFields),
    engine_text("victory window number format", "BattleClass::BattleScaduleWinDraw (money, experience, AP)", "%d"),
    engine_text("skill information number format", "BattleClass::DrawSkillInfoWindow (MP, cost)", "%d"),
    engine_value("critical flash colour", "BattleClass::ChrActionAttack (the background layer's tint)",
                 kCriticalFlashColour),
    engine_value("magic action fields",
                 "BattleClass::ChrActionMagic (wait, script, wait effect, the item's magic), ChrActionPlayMagicEffect "
                 "(fade)",
                 kMagicActionFields),
};
static_assert(std::size(kRoles) == static_cast<size_t>(BattleRole::kCount));

}  // namespace

EngineProvider& battle_provider() {
  static EngineProvider provider("battle", kRoles, static_cast<int>(std::size(kRoles)));
  return provider;
}

// The provider of the battle: the constants and texts of the game's data that
// the battle code reads by role, not by place (game/engine/provider.h).
#pragma once

#include <cstdint>

#include "game/engine/provider.h"
#include "runtime/guest_access.h"

enum class BattleRole : int {
  kEffectStartPair,       // int32[2]: the pair every new effect control starts with (screen width, height)
  kReferenceImageName,    // printf, one int: a reference image's file name (EffectPlay)
  kBackgroundName,        // printf, two ints: the battle background's file name (ReadBtlBgImage)
  kBattleIcpName,         // printf, three ints: ReadBattleICPImage's file name
  kItemWeaponFields,      // int32[2]: byte offsets in ITEM_DATA of the weapon animation kind and weapon image
  kMagicStatusHandlers,   // int32[18]: the entry values of SetMagicStatus's handlers, in code order
  kItemScriptValueField,  // int32[1]: byte offset in ITEM_DATA of the s16 value the battle script reads
  kEnemyScriptFields,     // int32[4]: byte offsets in ENEMY_DATA of the type byte, the money word, the flag byte
                          // and the s16 item taken (BSC_GetParamValue)
  kWindowNumberFormat,    // printf, one int: the party window's HP, maximum HP and MP
  kHpSeparator,           // text between HP and maximum HP in the party windows

  kMagicFieldFields,       // int32[4]: byte offsets in MGC_DATA of the s16 effect kind, effect value and effect
                           // time and the u8 element bits (CalcActivateParam, the element shift)
  kMagicFieldParamFields,  // int32[3]: byte offsets in MGC_DATA of the s16 field parameter bits, the u16
                           // reference target and the u16 flags (CalcBattleFieldParam)
  kCommandBlockField,      // int32[1]: byte offset in COMMANDABILITY_DATA of the s16 blocking status bits
  kCommandTurnFields,      // int32[11]: byte offsets in COMMANDABILITY_DATA of the s16 charge percent, u8 charge
                           // flags, s16 wait percent, u8 pose, s16 weapon kinds, u8 target flags, u16 list flags,
                           // u8 item-list flag, u16 command flags, u8 command kind and s16 script number
  kMagicTurnFields,        // int32[6]: byte offsets in MGC_DATA of the u8 magic type, u8 cost kind, s16 charge
                           // percent, u8 magic flags and u8 target flags, then in ITEM_DATA of the u8 target
                           // flags
  kMemberTurnValues,       // int32[2]: indices in the member's 32 battle values of the counter rate and the
                           // charge cut
  kMagicRuleFields,        // int32[25]: byte offsets in MGC_DATA of the fields the magic rules and pictures read
                           // (MagicFields in game/battle/magic_rules.h, in its order)
  kItemMagicFields,        // int32[6]: byte offsets in ITEM_DATA of the u8 item power, the s16 throw effect,
                           // throw hit effect, motion group, hit effect and hit effect start frame
  kListRowParameter,       // int32[1]: the row count term of the command menu's row heights
  kCommandListRect,        // float[4]: the command list's rectangle (x, y, width, height)
  kSubListRect,            // float[4]: the skill and item lists' rectangle
  kSubListStyle,           // int32[1]: the frame style of the skill, item and equipment lists
  kEquipListRect,          // float[4]: the equipment change list's rectangle
  kBackButtonColours,      // int32[2]: the back button's font size and text colour in the lists
  kItemUseMagicFields,     // int32[2]: byte offsets in ITEM_DATA of the u16 magic ids an item is used as
  kResultNumberFormat,     // printf, one int: the victory window's money, experience and AP
  kSkillInfoNumberFormat,  // printf, one int: the skill information's MP and cost
  kCriticalFlashColour,    // int32[1]: the tint of the critical hit's flash, packed 0xRRGGBB00
  kMagicActionFields,      // int32[8]: byte offsets in MGC_DATA of the s16 wait percent, s16 script number, s16
                           // wait effect, u8 wait effect parameter, u8 fade colour, u8 fade mode and u8 fade
                           // steps, then in ITEM_DATA of the u16 magic an item casts as itself (ChrActionMagic)
  kCount,
};

EngineProvider& battle_provider();
inline uint64_t battle_role(BattleRole r) { return battle_provider().role(static_cast<int>(r)); }
// Byte offset in the enemy record of script field k (type, money, flag
// byte, item).
inline int32_t enemy_script_field(int k) { return guest_ptr<int32_t>(battle_role(BattleRole::kEnemyScriptFields))[k]; }

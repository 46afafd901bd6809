/*
 * Answers whether an address is one of a fixed set of battle and field code sites, by a lookup in
 * a constant table that needs no setup.
 */
#include <algorithm>
#include <iterator>

#include "enhance/tweak_rules.h"

namespace {

// Sorted.
constexpr uint64_t kRulesSites[] = {
    0x389d34,  // BattleClass::DeadBtlCharacter
    0x38a760,  // BattleClass::AddSlowlyStone
    0x399ac8,  // BattleClass::InitBtlStatus
    0x39c4f8,  // BattleClass::AddEnemyDropData
    0x39c950,  // BattleClass::AddDropExp
    0x39c9ac,  // BattleClass::AddDropGold
    0x39ca08,  // BattleClass::AddDropAP
    0x39f1fc,  // BattleClass::SetNormalPhysicAttack
    0x39fd44,  // BattleClass::SetNormalMagicAttack
    0x3a1314,  // BattleClass::SetMagicDamage
    0x3a2904,  // BattleClass::ReflectionDamageOne
    0x3ab008,  // BattleClass::BSC_SetParamValue
    0x3b780c,  // FieldClass::MoveCharaControl
    0x3ba3f0,  // FieldClass::CalcCharaAnimeSpeed
    0x3bb03c,  // FieldClass::LoadMapInfo
    0x3cf588,  // FieldClass::GetReferenceMap
    0x3d292c,  // FieldClass::MoveScript
};
// Adding or dropping an entry stops the build here until the count is changed too.
static_assert(std::size(kRulesSites) == 17);

}  // namespace

bool tweak_is_rules_site(uint64_t site) {
  // The search relies on ascending order; an entry out of place could make listed sites miss.
  return std::binary_search(std::begin(kRulesSites), std::end(kRulesSites), site);
}

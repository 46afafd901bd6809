// MEMBER_STATUS, one character of the story: identity, job, equipment, the
// kept state that the save holds and the values derived from job, level,
// equipment and abilities. The game object holds 24 of them, by member id.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int32_t kMemberRecords = 24;
constexpr int32_t kMemberJobs = 20;

struct MEMBER_STATUS {
  char name[48];  // zero-terminated
  int8_t id;      // the record's own member id; 0xFF marks an empty record
  uint8_t chara;  // character index into a job record's per-character entries
  uint8_t job_mask;
  uint8_t main_hand;
  uint8_t job;
  uint8_t pad0[3];
  uint32_t exp;
  int16_t max_hp_up, max_mp_up;
  int16_t max_hp_up2, max_mp_up2;
  int16_t stat_up[5];
  int16_t equip[5];  // item ids; slots 0 and 1 the hands
  uint32_t equip_lock;
  uint8_t learn_magic[32];    // bit m % 8 of byte m / 8
  uint8_t learn_ability[16];  // the same packing
  int32_t start_word;
  uint8_t reserved0[32];
  uint8_t model_override;  // the three fields below choose the figure
  uint8_t pad1;
  int16_t model_job;
  uint8_t model_variant;
  uint8_t model_pose;
  uint16_t summary_index;  // default model job
  uint8_t summary_byte;    // default model variant
  uint8_t start_byte;      // the field animation set
  uint8_t default_pose;
  uint8_t model_extra;
  uint32_t job_flags;  // bit 0: takes part in the job system
  int32_t jp;
  int8_t job_level[kMemberJobs];
  int8_t job_level_max[kMemberJobs];
  uint16_t job_ap[kMemberJobs];
  uint8_t level;  // level minus 1
  uint8_t pad2[3];
  int32_t hp;
  int32_t mp;
  uint32_t condition;  // 0x80 KO, 0x40 stone
  uint32_t guard_flags;
  uint32_t equip_kinds;
  uint32_t rule_flags;
  uint32_t passive_attr;
  int32_t battle_mark;  // the battle row
  int32_t effect[32];
  int32_t base_stat[7];
  int32_t job_stat[7];
  int32_t max_hp;
  int32_t max_mp;
  int32_t stat[5];
  int32_t attack_total;
  int32_t attack;
  int32_t defence[4];
  uint16_t hand_attack[2];
  uint16_t hand_hit[2];
  uint16_t hand_element[2];
  uint16_t hand_status[2];
  uint16_t hand_flags[2];
  uint16_t hand_type[2];
  int16_t hand_item[2];  // -1 no weapon
  uint16_t hand_kind[2];
  uint16_t weapon_element;
  uint16_t armour_element[4];
  uint16_t weapon_status;
  uint16_t armour_status;
  uint16_t pad3;
  int32_t weapon_flags;
  int32_t armour_flags;
  uint32_t equip_attr;
  uint16_t use_magic_count[20];
  uint8_t reserved1[4];
  uint16_t magic_level_mask[20];  // bit l - 1 = level l usable
  uint8_t use_magic[64];
  uint16_t innate_count;
  int16_t innate[6];
  int16_t slot_count;
  int16_t slot[6];  // an ability's head slot holds its id, further slots -1, -2 ...
  int16_t passive_count;
  int16_t passive[128];
  uint16_t command_count;
  uint16_t command[64];
  uint16_t battle_command;  // 0xFFFF none
  uint16_t pad4;
  int32_t battle_word;
  int32_t battle_target;  // -1 none
  uint8_t battle_memory[12];
  uint16_t cursor_memory[12];
};
static_assert(offsetof(MEMBER_STATUS, id) == 48);
static_assert(offsetof(MEMBER_STATUS, chara) == 49);
static_assert(offsetof(MEMBER_STATUS, job_mask) == 50);
static_assert(offsetof(MEMBER_STATUS, main_hand) == 51);
static_assert(offsetof(MEMBER_STATUS, job) == 52);
static_assert(offsetof(MEMBER_STATUS, exp) == 0x38);
static_assert(offsetof(MEMBER_STATUS, equip) == 78);
static_assert(offsetof(MEMBER_STATUS, equip_lock) == 88);
static_assert(offsetof(MEMBER_STATUS, reserved0) == 144);
static_assert(offsetof(MEMBER_STATUS, model_override) == 176);
static_assert(offsetof(MEMBER_STATUS, model_job) == 178);
static_assert(offsetof(MEMBER_STATUS, model_variant) == 180);
static_assert(offsetof(MEMBER_STATUS, model_pose) == 181);
static_assert(offsetof(MEMBER_STATUS, summary_index) == 182);
static_assert(offsetof(MEMBER_STATUS, summary_byte) == 184);
static_assert(offsetof(MEMBER_STATUS, start_byte) == 185);
static_assert(offsetof(MEMBER_STATUS, default_pose) == 186);
static_assert(offsetof(MEMBER_STATUS, model_extra) == 187);
static_assert(offsetof(MEMBER_STATUS, job_flags) == 188);
static_assert(offsetof(MEMBER_STATUS, jp) == 192);
static_assert(offsetof(MEMBER_STATUS, job_level) == 196);
static_assert(offsetof(MEMBER_STATUS, job_level_max) == 216);
static_assert(offsetof(MEMBER_STATUS, job_ap) == 236);
static_assert(offsetof(MEMBER_STATUS, level) == 276);
static_assert(offsetof(MEMBER_STATUS, hp) == 0x118);
static_assert(offsetof(MEMBER_STATUS, mp) == 0x11c);
static_assert(offsetof(MEMBER_STATUS, condition) == 288);
static_assert(offsetof(MEMBER_STATUS, equip_kinds) == 296);
static_assert(offsetof(MEMBER_STATUS, rule_flags) == 300);
static_assert(offsetof(MEMBER_STATUS, battle_mark) == 308);
static_assert(offsetof(MEMBER_STATUS, effect) == 312);
static_assert(offsetof(MEMBER_STATUS, max_hp) == 0x1f0);
static_assert(offsetof(MEMBER_STATUS, max_mp) == 0x1f4);
static_assert(offsetof(MEMBER_STATUS, stat) == 504);
static_assert(offsetof(MEMBER_STATUS, attack_total) == 524);
static_assert(offsetof(MEMBER_STATUS, defence) == 532);
static_assert(offsetof(MEMBER_STATUS, hand_attack) == 548);
static_assert(offsetof(MEMBER_STATUS, weapon_flags) == 596);
static_assert(offsetof(MEMBER_STATUS, use_magic_count) == 608);
static_assert(offsetof(MEMBER_STATUS, reserved1) == 648);
static_assert(offsetof(MEMBER_STATUS, magic_level_mask) == 652);
static_assert(offsetof(MEMBER_STATUS, use_magic) == 692);
static_assert(offsetof(MEMBER_STATUS, innate_count) == 756);
static_assert(offsetof(MEMBER_STATUS, slot_count) == 770);
static_assert(offsetof(MEMBER_STATUS, slot) == 772);
static_assert(offsetof(MEMBER_STATUS, passive_count) == 784);
static_assert(offsetof(MEMBER_STATUS, command_count) == 1042);
static_assert(offsetof(MEMBER_STATUS, battle_command) == 1172);
static_assert(offsetof(MEMBER_STATUS, battle_target) == 1180);
static_assert(offsetof(MEMBER_STATUS, battle_memory) == 1184);
static_assert(offsetof(MEMBER_STATUS, cursor_memory) == 1196);
static_assert(sizeof(MEMBER_STATUS) == 1220);

// Entries of the member's battle values (`effect`, +312) that the physical
// rules read: the percentages of physical damage dealt recovered as HP and of
// physical damage taken from enemies recovered as MP, the percent points on
// physical and magic damage dealt, and the attack bonuses scaled by HP left
// and HP lost. The cover rule reads the cover chance, the value after the
// counter rate and before the HP absorb rate.
enum : int {
  kMemberCoverChance = 4,
  kMemberHpAbsorbRate = 5,
  kMemberMpGainRate = 6,
  kMemberPhysicRevision = 19,
  kMemberMagicRevision = 20,
  kMemberAttackUpAtHighHp = 24,
  kMemberAttackUpAtLowHp = 25,
};
// The fusion block flags (u8; bit 1 blocks fusion): the battle's view of the
// record lists them after the override look (+181) and before the level
// (+276); the one flag byte in that span is the start data's job flag byte
// (bit 0 the job system), whose low byte they are.
constexpr size_t kMemberFusionBlockFlags = 188;
static_assert(offsetof(MEMBER_STATUS, job_flags) == kMemberFusionBlockFlags);
// Equipment-rule bit of the member (+300): back-row attacks keep their
// full strength.
constexpr uint32_t kMemberRuleFullBackRow = 0x10;
// The attack parameters of the hands, from the span after the defences:
// per hand (s16 x 2 each) attack, accuracy, element, killer races, status
// and its chance; then the attribute words (s16 x 8: element first, killer
// races sixth) and the inflicted status of both hands with its chance.
constexpr size_t kMemberTotalAttack = 524, kMemberTotalAccuracy = 528;
constexpr size_t kMemberHandAttack = 548, kMemberHandAccuracy = 552, kMemberHandElement = 556;
constexpr size_t kMemberHandKillerRaces = 560, kMemberHandStatus = 564, kMemberHandStatusChance = 568;
constexpr size_t kMemberAttributeWords = 572, kMemberTotalStatus = 588, kMemberTotalStatusChance = 592;
static_assert(offsetof(MEMBER_STATUS, attack_total) == kMemberTotalAttack);
static_assert(offsetof(MEMBER_STATUS, attack) == kMemberTotalAccuracy);
static_assert(offsetof(MEMBER_STATUS, hand_attack) == kMemberHandAttack);
static_assert(offsetof(MEMBER_STATUS, hand_hit) == kMemberHandAccuracy);
static_assert(offsetof(MEMBER_STATUS, hand_element) == kMemberHandElement);
static_assert(offsetof(MEMBER_STATUS, hand_status) == kMemberHandKillerRaces);
static_assert(offsetof(MEMBER_STATUS, hand_flags) == kMemberHandStatus);
static_assert(offsetof(MEMBER_STATUS, hand_type) == kMemberHandStatusChance);
static_assert(offsetof(MEMBER_STATUS, hand_item) == kMemberAttributeWords);

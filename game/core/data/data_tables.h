// The in-memory records of the master data's tables: items, magic, jobs,
// command and passive abilities, fusions and enemies. Each record's fields
// are in file order with natural alignment; the padding is written out.
#pragma once

#include <cstddef>
#include <cstdint>

// The array has this length whatever the file holds. A file of 3 records leaves ids 3..639 with
// kind 25, and one of 700 fills ids 0..639 and drops the rest. Another member of the game object
// follows the array, so writing record 640 would overwrite that member.
constexpr int kItemCount = 640;  // item ids 0..639, held inside the game object

// The file packs a record's 54 fixed bytes without gaps, big-endian, so a member's offset here
// says nothing about its place in the file. Each pad member is named after its own offset, as
// pad45 is at byte 45, and stays zero after a load. The loader fills neither name nor help from
// the fixed part.
struct ITEM_DATA {
  uint64_t name;  // char*: the name text (message tables)
  uint64_t help;  // char*: the help text
  uint8_t kind;   // 1..15 weapons, 16..23 armour and shields, 25 never kept in a bag
  uint8_t pad17[3];
  uint32_t price;
  uint8_t param1;
  uint8_t passive_ability;
  uint16_t param2;
  uint16_t param3;
  uint8_t param4;
  uint8_t param5;
  uint16_t use_flags;
  uint16_t flag_word2;
  uint16_t flag_word3;
  uint16_t equip_flags;
  // Two separate bytes in memory that are both filled from file byte 21. Changing one later does
  // not change the other.
  uint8_t element;           // the same byte as element_guard[0]
  uint8_t element_guard[4];  // four element masks of armour
  uint8_t pad45;
  uint16_t flags;
  uint8_t type;
  uint8_t status;
  uint8_t pad50[2];
  // The file keeps the low 16 bits first and the high byte after them: bytes 12 34 56 (hex) give
  // 0x561234. The top byte of the word stays zero.
  uint32_t attr;  // 24 bits
  // Each entry comes from a single unsigned file byte, so a loaded value lies in 0..255 although
  // the member has 16 bits.
  uint16_t power[4];
  // Each entry comes from one signed file byte and is sign-extended: 0xFE in the file becomes -2
  // here. A loaded value lies in -128..127.
  int16_t stat_up[5];
  uint16_t effect;
  uint16_t effect_value;
  uint16_t param6[5];
  uint16_t param7;
  int16_t param8;
  // Built in the same byte order as attr, with the high byte last in the file.
  uint32_t equip_jobs;  // 24 bits; 0 = any job
};
// Records are found as base + id * 96, so item 639 starts 61344 bytes into the table. A change of
// size would shift each record after the first, which is why the size and offsets are pinned at
// compile time.
static_assert(sizeof(ITEM_DATA) == 96);
static_assert(offsetof(ITEM_DATA, help) == 8);
static_assert(offsetof(ITEM_DATA, kind) == 16);
static_assert(offsetof(ITEM_DATA, price) == 20);
static_assert(offsetof(ITEM_DATA, param1) == 24);
static_assert(offsetof(ITEM_DATA, param2) == 26);
static_assert(offsetof(ITEM_DATA, param3) == 28);
static_assert(offsetof(ITEM_DATA, use_flags) == 32);
static_assert(offsetof(ITEM_DATA, equip_flags) == 38);
static_assert(offsetof(ITEM_DATA, element) == 40);
static_assert(offsetof(ITEM_DATA, element_guard) == 41);
static_assert(offsetof(ITEM_DATA, flags) == 46);
static_assert(offsetof(ITEM_DATA, status) == 49);
static_assert(offsetof(ITEM_DATA, attr) == 52);
static_assert(offsetof(ITEM_DATA, power) == 56);
static_assert(offsetof(ITEM_DATA, stat_up) == 64);
static_assert(offsetof(ITEM_DATA, effect) == 74);
static_assert(offsetof(ITEM_DATA, param6) == 78);
static_assert(offsetof(ITEM_DATA, param8) == 90);
static_assert(offsetof(ITEM_DATA, equip_jobs) == 92);

struct MGC_DATA {
  uint64_t name;
  uint64_t help;
  uint8_t category;  // 0..19
  uint8_t level;     // 0 = always usable
  uint8_t pad18[2];
  uint32_t param1;
  uint8_t param2;
  uint8_t mp_cost;
  uint8_t param3;
  uint8_t pad27;
  uint16_t param4;
  uint16_t param5;
  uint8_t use_flags;
  uint8_t pad33;
  // Entries 0..6 come from seven consecutive file bytes and entries 8 and 9 from two later ones,
  // each widened from one byte. The four bytes between the two runs go to value_long, so the array
  // can't be filled in one loop. Entry 7 stays zero.
  uint16_t value[10];  // entry 7 is never loaded; entry 9 the effect kind
  uint16_t value_word;
  uint32_t value_long;
  uint8_t param6;
  uint8_t param7;
  uint8_t condition_byte;
  uint8_t pad63;
  uint16_t condition_mask;
  uint16_t param8;
  uint8_t param9;
  uint8_t pad69;
  // pair_value[k] belongs with pair_byte[k]: the file stores them side by side, while memory
  // splits them into two arrays. Entries 0..2 are two bytes wide in the file, but entry 3 is a
  // single byte and so is at most 255.
  uint16_t pair_value[4];
  uint8_t pair_byte[4];
  uint8_t param10[4];
  uint16_t param11;
};
static_assert(sizeof(MGC_DATA) == 88);
static_assert(offsetof(MGC_DATA, category) == 16);
static_assert(offsetof(MGC_DATA, level) == 17);
static_assert(offsetof(MGC_DATA, param1) == 20);
static_assert(offsetof(MGC_DATA, param2) == 24);
static_assert(offsetof(MGC_DATA, mp_cost) == 25);
static_assert(offsetof(MGC_DATA, use_flags) == 32);
static_assert(offsetof(MGC_DATA, value) == 34);
static_assert(offsetof(MGC_DATA, value_word) == 54);
static_assert(offsetof(MGC_DATA, value_long) == 56);
static_assert(offsetof(MGC_DATA, condition_mask) == 64);
static_assert(offsetof(MGC_DATA, param9) == 68);
static_assert(offsetof(MGC_DATA, pair_value) == 70);
static_assert(offsetof(MGC_DATA, pair_byte) == 78);
static_assert(offsetof(MGC_DATA, param10) == 82);
static_assert(offsetof(MGC_DATA, param11) == 86);

// Sizes three parallel arrays of JOB_DATA, where index k of each describes the same level. In the
// file a level is one group of five bytes: two of ap_table, one of reward_kind, two of
// reward_value. With 20 levels the arrays start at 44, 84 and 104 and end at 144, so another count
// breaks the offsets asserted below.
constexpr int kJobLevels = 20;

struct JOB_DATA {
  uint64_t name;
  uint64_t help;
  uint8_t member_mask;
  uint8_t model_job[3];   // entry 2 not loaded
  uint8_t model_pose[3];  // entry 2 not loaded
  uint8_t pad23;
  uint32_t equip_kinds;
  uint8_t equip_group;
  uint8_t hp_rate;
  uint8_t mp_rate;
  uint8_t stat_rate[5];
  uint8_t slots;
  uint8_t innate_ability[6];
  uint8_t pad43;
  int16_t ap_table[kJobLevels];
  uint8_t reward_kind[kJobLevels];
  int16_t reward_value[kJobLevels];
  uint8_t param1;
  uint8_t flags;
  // Rounds the record up from 146 to 152 bytes, the next multiple of 8, so that the eight-byte
  // name of the following record stays aligned.
  uint8_t pad146[6];
};
static_assert(sizeof(JOB_DATA) == 152);
static_assert(offsetof(JOB_DATA, member_mask) == 16);
static_assert(offsetof(JOB_DATA, model_job) == 17);
static_assert(offsetof(JOB_DATA, model_pose) == 20);
static_assert(offsetof(JOB_DATA, equip_kinds) == 24);
static_assert(offsetof(JOB_DATA, equip_group) == 28);
static_assert(offsetof(JOB_DATA, stat_rate) == 31);
static_assert(offsetof(JOB_DATA, slots) == 36);
static_assert(offsetof(JOB_DATA, innate_ability) == 37);
static_assert(offsetof(JOB_DATA, ap_table) == 44);
static_assert(offsetof(JOB_DATA, reward_kind) == 84);
static_assert(offsetof(JOB_DATA, reward_value) == 104);
static_assert(offsetof(JOB_DATA, param1) == 144);
static_assert(offsetof(JOB_DATA, flags) == 145);

// File order and member order agree here, and only the padding makes the offsets differ: param3 is
// at file byte 3 of the fixed part but at offset 20 here. The number of these records also sizes
// the game's two command lists.
struct COMMANDABILITY_DATA {
  uint64_t name;
  uint64_t help;
  uint16_t param1;
  uint8_t param2;
  uint8_t pad19;
  uint16_t param3;
  uint8_t param4;
  uint8_t pad23;
  uint16_t param5;
  uint16_t param6;
  uint8_t param7;
  uint8_t pad29;
  uint16_t command_flags;
  uint32_t magic_category;
  uint16_t param8;
  uint8_t param9;
  uint8_t pad39;
  uint16_t param10;
  uint8_t member_mask;  // 0 = all
  uint8_t order;
  uint8_t flags;
  uint8_t pad45[3];
};
static_assert(sizeof(COMMANDABILITY_DATA) == 48);
static_assert(offsetof(COMMANDABILITY_DATA, param1) == 16);
static_assert(offsetof(COMMANDABILITY_DATA, param3) == 20);
static_assert(offsetof(COMMANDABILITY_DATA, param5) == 24);
static_assert(offsetof(COMMANDABILITY_DATA, command_flags) == 30);
static_assert(offsetof(COMMANDABILITY_DATA, magic_category) == 32);
static_assert(offsetof(COMMANDABILITY_DATA, param8) == 36);
static_assert(offsetof(COMMANDABILITY_DATA, param10) == 40);
static_assert(offsetof(COMMANDABILITY_DATA, member_mask) == 42);
static_assert(offsetof(COMMANDABILITY_DATA, flags) == 44);

struct PASSIVEABILITY_DATA {
  uint64_t name;
  uint64_t help;
  uint8_t slot_size;
  uint8_t stat_mask;
  uint8_t stat_add;
  uint8_t stat_rate;
  uint8_t group;
  uint8_t rank;
  uint8_t command;
  uint8_t pad23;
  uint16_t magic_level;
  uint8_t pad26[2];
  uint32_t equip_kinds;
  int16_t guard;
  int16_t rule;
  uint8_t attr;
  // effect[k] goes with effect_value[k]. The file alternates them, effect 0, value 0, effect 1,
  // value 1, so copying four bytes straight across would mix the two arrays.
  uint8_t effect[2];
  uint8_t effect_value[2];
  uint8_t menu_order;
  uint8_t menu_kind;
  uint8_t pad43[5];
};
static_assert(sizeof(PASSIVEABILITY_DATA) == 48);
static_assert(offsetof(PASSIVEABILITY_DATA, slot_size) == 16);
static_assert(offsetof(PASSIVEABILITY_DATA, command) == 22);
static_assert(offsetof(PASSIVEABILITY_DATA, magic_level) == 24);
static_assert(offsetof(PASSIVEABILITY_DATA, equip_kinds) == 28);
static_assert(offsetof(PASSIVEABILITY_DATA, guard) == 32);
static_assert(offsetof(PASSIVEABILITY_DATA, rule) == 34);
static_assert(offsetof(PASSIVEABILITY_DATA, attr) == 36);
static_assert(offsetof(PASSIVEABILITY_DATA, effect) == 37);
static_assert(offsetof(PASSIVEABILITY_DATA, effect_value) == 39);
static_assert(offsetof(PASSIVEABILITY_DATA, menu_kind) == 42);

// One of the two actions a fusion combines: kind 1 an ability, 2 a magic.
struct FUSION_PART {
  uint16_t kind;
  int16_t id;
};
struct FUSION_DATA {
  // The key of the lookup by magic, which returns the lowest record when two share a magic. It is
  // signed: a record holding -2 is found with -2 and not with 0xfffe.
  int16_t magic;
  uint8_t rate;  // out of 256
  uint8_t pad3;
  FUSION_PART part[2];
};
static_assert(sizeof(FUSION_DATA) == 12);
static_assert(offsetof(FUSION_DATA, rate) == 2);
static_assert(offsetof(FUSION_DATA, part) == 4);
static_assert(offsetof(FUSION_DATA, part[1].id) == 10);

// Unlike the other named records this one has no help text, so its loaded fields start at offset
// 8. An enemy marked absent in the file keeps its place in the table as a record of zeros, so ids
// after it do not move.
struct ENEMY_DATA {
  uint64_t name;
  uint8_t param1;
  uint8_t param2;
  uint8_t pad10[2];
  uint32_t param3;
  uint32_t param4;
  uint32_t param5;
  uint8_t param6;
  uint8_t param7[18];
  uint8_t pad43;
  uint16_t param8;
  uint8_t param9;
  uint8_t pad47;
  uint16_t param10;
  uint8_t pad50[2];
  uint32_t param11;
  uint32_t param12;
  // Interleaved with param14 in the file: param13[0] comes alone, then param13[k + 1] stands
  // directly before param14[k] for k = 0..2.
  uint8_t param13[4];
  uint16_t param14[3];
  uint16_t param15;
  uint8_t param16;
  uint8_t param17;
  uint16_t param18;
  uint16_t param19;
  uint8_t pad78[2];
};
static_assert(sizeof(ENEMY_DATA) == 80);
static_assert(offsetof(ENEMY_DATA, param1) == 8);
static_assert(offsetof(ENEMY_DATA, param3) == 12);
static_assert(offsetof(ENEMY_DATA, param6) == 24);
static_assert(offsetof(ENEMY_DATA, param7) == 25);
static_assert(offsetof(ENEMY_DATA, param8) == 44);
static_assert(offsetof(ENEMY_DATA, param9) == 46);
static_assert(offsetof(ENEMY_DATA, param10) == 48);
static_assert(offsetof(ENEMY_DATA, param11) == 52);
static_assert(offsetof(ENEMY_DATA, param12) == 56);
static_assert(offsetof(ENEMY_DATA, param13) == 60);
static_assert(offsetof(ENEMY_DATA, param14) == 64);
static_assert(offsetof(ENEMY_DATA, param15) == 70);
static_assert(offsetof(ENEMY_DATA, param16) == 72);
static_assert(offsetof(ENEMY_DATA, param19) == 76);

// Header bytes of the master data file: the little-endian offset of each table.
enum MasterSection : int32_t {
  // The values are byte positions of four-byte words, not indices, so they step by 4. The words at
  // 0, 44, 52 and 60 have no name here.
  kMasterStory = 4,
  kMasterMagic = 8,
  kMasterPassive = 12,
  kMasterCommand = 16,
  kMasterItems = 20,
  kMasterJobs = 24,
  kMasterFusions = 28,
  kMasterLevels = 32,
  kMasterEnemies = 36,
  kMasterMagicLinks = 40,
  kMasterWeaponAnimes = 48,
  kMasterFieldTable = 56,
  // The length of the header in bytes, 16 words of four, and not the position of an offset word
  // like the values above.
  kMasterHeaderSize = 64,
};

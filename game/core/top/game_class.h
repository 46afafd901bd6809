// GameClass: the one game object (only the groups built so far).
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/core/data/data_tables.h"
#include "game/core/data/rom_reader.h"
#include "game/engine/text/local_strings.h"

struct GameClass {
  uint8_t reserved0[106440];
  GameRomReader romReader;
  uint8_t reserved106456[4];
  // The story-part table.
  int32_t storyCount;
  int32_t storyNo;
  int32_t storyReached;
  int32_t storyLoadedNo;
  uint8_t pad106476[4];
  uint64_t storyText1;  // char*[storyCount]
  uint64_t storyText2;
  uint64_t storyText0;
  uint64_t storySlot;   // s32[storyCount]
  uint64_t storyOrder;  // s32[storyCount]
  int32_t startParam11[2];
  int32_t startParam12[3];
  int32_t startParam13[3][2];
  int32_t startParam8[8];
  int32_t startParam7;
  int32_t startParam1;
  int32_t startParam9;
  int32_t startParam10;
  int32_t startLevelCap;
  int32_t startParam6;
  int32_t startJobLevelMax;
  int32_t startParam4;
  int32_t startParam5;
  int32_t startMember0;
  int32_t startMember1;
  int32_t startPartySet;
  int32_t startItemBag;
  int32_t storyFlags;
  uint32_t storyMaskHigh;
  uint32_t storyMaskLow;
  uint8_t pad106660[4];
  uint64_t storyValueA;  // s32[storyCount]
  uint64_t storyValueB;
  uint64_t storyValueC;
  uint64_t storyTable;
  int32_t startParam2;
  int32_t startParam3;
  uint64_t storyLongA;
  uint64_t storyLongB;
  uint64_t storyByteC;
  uint8_t reserved106728[152448 - 106728];
  // The data tables.
  ITEM_DATA itemData[kItemCount];
  uint64_t enemyData;  // ENEMY_DATA[enemyCount]
  int32_t enemyCount;
  uint8_t reserved213900[213952 - 213900];
  uint64_t magicData;  // MGC_DATA[magicCount]
  int32_t magicCount;
  int32_t commandAbilityCount;
  uint64_t commandAbilityData;  // COMMANDABILITY_DATA[commandAbilityCount]
  int32_t passiveAbilityCount;
  uint8_t pad213980[4];
  uint64_t passiveAbilityData;  // PASSIVEABILITY_DATA[passiveAbilityCount]
  int32_t fusionCount;
  uint8_t pad213996[4];
  uint64_t fusionData;  // FUSION_DATA[fusionCount]
  MyLocalStringArray mapNames;  // the map names of the message tables
  uint8_t reserved214032[214072 - 214032];
  uint64_t menuCommandActive;  // u8[commandAbilityCount]
  uint64_t menuCommandList;    // s32[commandAbilityCount]
  uint8_t reserved214088[217296 - 214088];
  uint8_t field[281984 - 217296];  // FieldClass
  uint8_t reserved281984[318920 - 281984];
  int32_t jobCount;
  uint8_t pad318924[4];
  uint64_t jobData;  // JOB_DATA[jobCount]
  uint8_t reserved318936[507872 - 318936];
};
static_assert(offsetof(GameClass, storyNo) == 0x19fe0);
static_assert(offsetof(GameClass, storyText1) == 106480);
static_assert(offsetof(GameClass, storyValueA) == 106664);
static_assert(offsetof(GameClass, itemData) == 152448);
static_assert(offsetof(GameClass, magicData) == 213952);
static_assert(offsetof(GameClass, menuCommandActive) == 214072);
static_assert(offsetof(GameClass, menuCommandList) == 214080);
static_assert(offsetof(GameClass, field) == 217296);
static_assert(offsetof(GameClass, jobCount) == 318920);
static_assert(offsetof(GameClass, jobData) == 318928);

// FieldClass words the story table sets.
constexpr uint64_t kFieldBaseSlot = 58480;
constexpr uint64_t kFieldScenarioSlot = 58484;

// The provider of the game state and data: the constants, texts and tables
// of the game's data that the game code reads by role, not by place
// (game/engine/provider.h).
#pragma once

#include <cstdint>

#include "game/engine/provider.h"

enum class StateRole : int {
  // The data reader and the data tables.
  kMapNameDefault,   // text: GetMapName's name for index 0 and indices outside the map names
  kStartParamTable,  // 256 int32: the values the story table's start-block index bytes select
  // ---- the drawing kit ----
  kMinutesFormat,  // printf, (minutes): the play time's minutes
  kJoinFormat,     // printf, (text, text): the second right after the first
  // ---- end of the drawing kit ----
  // Item bags and money.
  kDungeonStart,  // 4 int32: the event script's four dungeon values at their start
  // Character images.
  kCharaPoseName,     // printf, (job, variant): format A, a pose image
  kCharaJobName,      // printf, (job, variant): format B, a job image
  kCharaJobBaseName,  // printf, (job, 0): format C, format B's fallback
  kCharaAltName,      // printf, (a, b): format D
  kCharaAltBaseName,  // printf, (a): format E, format D's fallback
  // The message tables and the tags.
  kMessageFileName,     // text: the message file's name
  kStoryMessageFormat,  // printf, (story part): a story part's message file name
  kEmptyText,           // text: what an entry outside its message table reads as
  kTagKindNames,        // 12 x char[4]: the tag kinds' names in kind order
  kTagOpenChars,        // text: the characters that open a tag
  kTagCloseChars,       // text: the characters that close a tag
  kNumberFormat,        // printf, (int): a number in a tag's expansion
  kFixedText1,          // text: a member field with no value (T1)
  kFixedText2,          // text: a job without job levels (T2)
  kJobLevelFormat,      // printf, (level, 20): job level out of 20
  kApDoneFormat,        // printf, (text, text, text): AP progress of a job at its cap
  kApProgressFormat,    // printf, (ap, text, next): AP progress of a job
  // The layout table.
  kInterfaceRects,  // int32[64][4]: u, v, width, height of the interface pictures (texture-manager entry 1)
  kItemKindIcons,   // int32[32]: the interface UV cell of each item kind's icon
  // The member panel.
  kConditionIcons,  // 6 x {uint32 condition mask, uint32 interface cell}
  // Member rules.
  kSineTable,  // 65 int16: GetSin's quarter wave, entry i = sine of i / 256 of a turn
  // The new game.
  kStartDataFileName,  // text: the start data file's name
  kConfigStart,        // 4 int32: config[5..8] of a new game
  // The master data.
  kLevelTableMethod,     // text: the activity's static method given the level table
  kLevelTableSignature,  // text: its signature, a byte array in, nothing out
  kMasterFileName,       // text: the master data file
  kLayoutFileName,       // text: the resource files, in their load order
  kFieldDataFileName,
  kCharaAnimeFileName,
  kFieldResource1FileName,
  kFieldResource2FileName,
  kModelFileName,
  kEffectFileName,
  kDropRates,          // 4 int32: dropRate, percent
  kBattleBuffer0Name,  // text: the battle buffers' files
  kBattleBuffer1Name,
  kBattleBuffer2Name,
  // The story data.
  kStoryFileFormat,  // printf, (story part): a story part's story data file name
  kMapPackFormat,    // printf, (story part, pack): a data pack's file name
  // (further roles follow)
  kCount,
};

// Entries of kItemKindIcons: kinds from 32 on have no icon.
constexpr int32_t kItemKindIconCount = 32;

EngineProvider& state_provider();
inline uint64_t state_role(StateRole r) { return state_provider().role(static_cast<int>(r)); }

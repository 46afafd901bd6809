// The provider of the game top level: the constants and tables
// of the game's data that the game code reads by role, not by place (game/engine/provider.h).
#pragma once

#include <cstdint>

#include "game/engine/provider.h"

enum class TopRole : int {
  kLanguageOutcomes,   // int32[9]: outcome of each language 0-8 (LanguageOutcome)
  kFontLanguages,      // int32[6]: font language of each language index 0-5
  kLogicalScreen,      // float[2]: the logical screen's width and height
  kBattlerWaitTimers,  // int32[4]: BTLACT waitRate and statusTimer[3] after Init
  kBattlerIntervals,   // int32[2]: BTLACT statusInterval after Init
  kBattlerHandItems,   // int32[2]: BTLACT handItem after Init
  kBattlerHandAttrs,   // int32[2]: BTLACT handAttr after Init
  kNumberTextFormat,   // printf, two ints: FormatNumberText, FormatFixedText
  kBootIdentFile,      // text: the identification file's name
  kBootIcpPattern,     // printf, one int: the ICP images of slots 1-4 (0-3)
  kBootPngNames,       // char[6][32]: the PNG images of slots 7, 8, 9, 10, 11, 13
  kBootAnimationFile,  // text: the interface animation file's name
  kBootNotice,         // text: the notice of language 0
  kBootErrorMessage,   // text: the error scene's message when the master data fails
  kBootWipe,           // int32[6]: the boot wipe's phase, state, two kinds, counter, scene
  // The entry points and the main scene.
  kActivityClassName,       // FindClass's name of the activity class
  kKeyEventMethod,          // getKeyEvent
  kIntGetterSignature,      // "()I": getKeyEvent, GetFileCode, the download counts
  kBackButtonMethod,        // assignBackButton
  kBooleanSetterSignature,  // "(Z)V": assignBackButton
  kUpdateInterval,          // double, ms between paced updates
  kEarlyTolerance,          // double, ms an update may come early
  kExceptionClass,          // the class render raises a caught int as
  kExceptionFormat,         // printf of the caught int
  kStringBridgeMethod,      // CallActivityStringMethod's method and signature
  kStringBridgeSignature,
  kIntBridgeMethod,  // CallActivityIntMethod's method and signature
  kIntBridgeSignature,
  kView,  // the globals of the entry points (8, 8, 4, 4, 4 bytes; 0 at start)
  kMainScene,
  kSurfaceWidth,
  kSurfaceHeight,
  kRenderCount,
  // The boot steps.
  kBootStepOrder,  // int32[6]: the step (BootStep) run at boot step index 0-5
  kSaveMagic,      // the save file's first four bytes
  kFileCodeMethod,
  // The screen wipe.
  kWipeDurations,  // int32[4]: logic steps of a phase of wipe kind 0-3
  // The download and error scenes.
  kDownloadQueryFirst,  // boolean, asked every step, answer unused
  kDownloadSuccessMethod,
  kDownloadRunningMethod,
  kDownloadQueryLast,  // boolean, asked every step, answer unused
  kDownloadCountMethod,
  kDownloadCountMaxMethod,
  kFileCheckMethod,
  kFileCheckCountMethod,
  kFileCheckMaxMethod,
  kBooleanGetterSignature,  // "()Z": the boolean queries
  kRawResourceMethod,
  kRawResourceSignature,
  kDownloadSpeeds,        // float[8]: distance per step of each character
  kDownloadHeights,       // float[8]: the y each character walks at
  kDownloadDirection,     // vector2: the starting direction of every character
  kDownloadAnimeSpeeds,   // float[8]: each character's animation speed
  kDownloadDots,          // char[6][8]: the progress dots
  kFileCheckFormat,       // printf, the dots
  kFileCheckCountFormat,  // printf, two ints
  kDownloadFormat,        // printf, the dots
  kDownloadCountFormat,   // printf, two ints
  kErrorSoftButtons,      // int32[2]: the error scene's soft-button pair
  kSaveFileName,          // text: the save file of every save-file access
  kSaveTextTable,         // char[64]: EncodeSaveText's characters
  // The save scene.
  kSaveSceneWidgetSets,     // int32[31]: the widget set (SaveSceneSet) of states 0-30
  kSaveScenePages,          // int32[101]: the page (SaveScenePage) of states 0-100
  kSaveSceneSoftButtons,    // int32[2]: the soft-button pair of the list and slot pages
  kSaveSceneFadeInEnd,      // int32[2]: phase and frame when the fade-in ends
  kSaveSceneFadeOutStart,   // int32[2]: phase and frame when the fade-out begins
  kSaveSceneLoadWipe,       // int32[6]: the wipe after a load: phase, state, two kinds, counter, scene
  kSaveSceneActions,        // int32[6]: the slot page's action (SaveSceneAction) of modes 0-5
  kSaveSceneHelpLines,      // int32[6]: the list's help line (SaveSceneHelp) of modes 0-5
  kSaveSceneHelpJoin,       // printf, two texts: the joined help line
  kSaveScenePrompts,        // int32[6]: the slot page's prompt message of modes 0-5
  kSaveSlotLabelFormat,     // printf, a text and an int: a slot's label
  kSaveSlotPlaceSeparator,  // text: the line break a place name is split at
  kSaveSlotMarker,          // int32[4]: marker cells (two), x and y from entry 288
  kSaveSlotImageName,       // printf, two ints: a slot figure's image
  kStoryTitleOne,           // printf, one text: a chapter's title line
  kStoryTitleTwo,           // printf, two texts: title and subtitle
  kStorySubtitleBits,       // uint32[8]: bit n: chapter n shows its subtitle
  // The modal dialog and the number input.
  kDialogButtonPair,  // int32[2]: each dialog button's press sound and the setting after it
  kInputSoftButtons,  // int32[2]: the number input's soft-button pair
  kInputDigitFormat,  // printf, one int: a digit of the number input
  // The title scene.
  kTitleCaptions,       // int32[15]: the system message of choice id 0-14
  kTitleActions,        // int32[15]: the action (TitleAction) of choice id 0-14
  kTitleCornerImage,    // text: the corner button's picture
  kTitlePresetFile,     // text: the preset-party file
  kTitlePlateY,         // int32: the y of the caption plate's cell
  kTitleSoftButtons,    // int32[2]: the title menu's soft-button pair
  kTitleExchangeStart,  // the activity's data-exchange start method
  kTitleExchangeBusy,   // its busy query
  kVoidSignature,       // "()V": the exchange start
  kPresetStart,         // uint8: the preset-party start byte (game storage)
  kCount,
};

// The seven outcomes of a language number: (game language, font language),
// `n` standing for the language number itself.
enum LanguageOutcome : int32_t {
  kLanguage2Font2 = 0,  // (2, 2)
  kLanguage3FontN = 1,  // (3, n)
  kLanguage4FontN = 2,  // (4, n)
  kLanguage5FontN = 3,  // (5, n)
  kLanguageNFontN = 4,  // (n, n)
  kLanguage1FontN = 5,  // (1, n)
  kLanguage1Font = 6,   // (1, the font unchanged)
};

// The six boot steps that may run in any order (the step table's entries).
enum BootStep : int32_t {
  kBootLanguage = 0,
  kBootUuidFile = 1,
  kBootSaveFile = 2,
  kBootSystemBlock = 3,
  kBootSaveMagic = 4,
  kBootNothing = 5,
};

// The save scene's widget sets (UpdateSaveSceneMode), pages (SaveSceneDraw),
// slot page actions and help lines, as the tables name them.
enum SaveSceneSet : int32_t { kSetList = 0, kSetSlot = 1, kSetSlotGreyed = 2, kSetSlotContents = 3, kSetNone = 4 };
enum SaveScenePage : int32_t { kPageList = 0, kPageSlot = 1, kPageNone = 2 };
enum SaveSceneAction : int32_t { kActionNone = 0, kActionSave = 1, kActionLoad = 2, kActionResume = 3 };
enum SaveSceneHelp : int32_t { kHelpEmpty = 0, kHelpMessage485 = 1, kHelpMessage486 = 2, kHelpJoined = 3 };

// The actions of the title's choices.
enum TitleAction : int32_t {
  kTitleNoAction = 0,
  kTitleNewGame = 1,
  kTitleLoad = 2,
  kTitleResume = 3,
  kTitlePresetParty = 4,
  kTitleHelp = 5,
};
constexpr int32_t kTitleChoiceIds = 15;

// Virtual tables of the provider.
enum class TopVtable : int { kMainScene };

EngineProvider& top_provider();
inline uint64_t top_vtable(TopVtable v) { return top_provider().vtable(static_cast<int>(v)); }
inline uint64_t top_role(TopRole r) { return top_provider().role(static_cast<int>(r)); }

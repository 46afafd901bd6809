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

EngineProvider& top_provider();
inline uint64_t top_role(TopRole r) { return top_provider().role(static_cast<int>(r)); }

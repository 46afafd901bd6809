// The host's main face (DejaVu Sans standing in for Noto Sans) in a font
// folder of a test's own, named by TRX_FONTS, with the CJK collection when a
// test adds it. For the tests that link the host's fonts.
#pragma once

#include <cstdlib>
#include <filesystem>

#include "host/fonts.h"

inline constexpr const char* kStandInFace = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Makes `folder` (emptied first) with the main face, points TRX_FONTS at it
// and forgets the fonts loaded so far.
inline void stand_in_fonts_make(const std::filesystem::path& folder) {
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  std::filesystem::create_symlink(kStandInFace, folder / "NotoSans-Regular.ttf");
  setenv("TRX_FONTS", folder.c_str(), 1);
  font_reset_for_tests();
}

// Debian's Noto Sans CJK collection (fonts-noto-cjk), which serves the
// fallback faces.
inline constexpr const char* kStandInCjkCollection = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

// Adds the collection to a folder of stand_in_fonts_make and forgets the
// fonts loaded so far; false when it is not installed.
inline bool stand_in_fonts_add_cjk(const std::filesystem::path& folder) {
  if (!std::filesystem::exists(kStandInCjkCollection)) return false;
  std::filesystem::create_symlink(kStandInCjkCollection, folder / "NotoSansCJK-Regular.ttc");
  font_reset_for_tests();
  return true;
}

// Unsets TRX_FONTS and forgets the fonts; the folder is its owner's to remove.
inline void stand_in_fonts_drop() {
  unsetenv("TRX_FONTS");
  font_reset_for_tests();
}

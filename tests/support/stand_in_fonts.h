// The host's main face (DejaVu Sans standing in for Noto Sans) in a font
// folder of a test's own, named by TRX_FONTS. For the tests that link the
// host's fonts.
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

// Unsets TRX_FONTS and forgets the fonts; the folder is its owner's to remove.
inline void stand_in_fonts_drop() {
  unsetenv("TRX_FONTS");
  font_reset_for_tests();
}

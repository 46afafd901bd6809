// The configuration screen's option groups: the game object's value each
// one sets and its choice ids [first, end), a value being the position of
// the chosen id in its group. The pages show them by index.
#pragma once

#include <algorithm>
#include <cstdint>

namespace menu {

struct ConfigOption {
  uint64_t value;  // offset of the s32 value in the game object
  int32_t first, end;
};
constexpr int kConfigOptions = 8;
constexpr ConfigOption kConfigOptionTable[kConfigOptions] = {{106816, 436, 439}, {106844, 439, 441}, {106828, 441, 443},
                                                             {106840, 443, 445}, {106832, 445, 451}, {106836, 451, 457},
                                                             {106824, 461, 463}, {106820, 463, 465}};

// A stored volume as the bars show it: a save's value within 0-100.
inline int32_t bar_volume(int32_t stored) { return std::clamp(stored, 0, 100); }

}  // namespace menu
